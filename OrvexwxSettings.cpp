// The setting fields and option boxes of the "Simulation" page.

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <wx/msgdlg.h>

#include "GeodesicCount.h"
#include "OrvexwxMain.h"
#include "TRoom.h"
#include "TSource.h"

namespace {

// The eight fields, in the order in which a full pass writes them.
enum Setting { kDuration, kRate, kRays, kHumidity, kPressure, kTemperature, kDecay, kReflections, kSettings };

struct SettingField {
    wxTextCtrl* OrvexwxFrame::*control;
    const char* label;  // as beside the field
};
static_assert(kSettings == 8, "OrvexwxFrame::FieldRefusals holds one refusal per setting field");
const SettingField kFields[kSettings] = {
    {&OrvexwxFrame::input_irduration, "IR Duration (s)"},   {&OrvexwxFrame::input_samplerate, "Sample Rate (Hz)"},
    {&OrvexwxFrame::input_numrays, "Number of Rays"},       {&OrvexwxFrame::input_humidity, "Humidity (%)"},
    {&OrvexwxFrame::input_pressure, "Pressure (atm)"},      {&OrvexwxFrame::input_temperature, "Temperature (C)"},
    {&OrvexwxFrame::input_stopdecay, "Energy Decay (dB)"},  {&OrvexwxFrame::input_maxreflex, "Max. Reflections"},
};

// What a field's text gives its setting: nothing (the text does not begin
// with a number), a value, or the reason why the room cannot take it.
struct FieldReading {
    bool number = false;  // the text begins with a number
    bool hasValue = false;
    double value = 0.0;
    bool refused = false;  // a number the room cannot take, or text that is none
    wxString why;          // for a number: why the room cannot take it
};

// A text without a number that typing passes through on the way to one
// (the field emptied, a sign, a point): not told while it is typed.
bool MayBecomeNumber(const wxString& text) {
    wxString t = text;
    t.Trim(false);
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.Remove(0, 1);
    return t.empty() || t == wxT(".");
}

// The decimal number at the start of a text: leading blanks and a plus sign
// are allowed, a point is the decimal separator, whatever follows is ignored.
// False when the text does not begin with a number; infinite when the number
// is beyond the range of a double.
bool LeadingNumber(const wxString& text, double& value) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    const char* p = bytes.data();
    const char* end = p + std::strlen(p);
    while (p < end && (*p == ' ' || *p == '\t')) p++;
    if (p < end && *p == '+' && p + 1 < end && p[1] != '-') p++;
    const std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
    if (r.ptr == p) return false;
    if (r.ec == std::errc::result_out_of_range) value = HUGE_VAL;
    return true;
}

// Why the room cannot take value for setting s ("" when it can).
wxString SettingRefusal(const TRoom& room, int s, double v) {
    if (!std::isfinite(v)) return wxT("the value is not a finite number");
    // The rules of a project file's settings.
    switch (s) {
        case kDuration:
            switch (TRoom::FitOfDuration(v > FLT_MAX ? HUGE_VALF : (float)v, room.FSample)) {
                case TRoom::DurationFit::TooShort:
                    return wxString::Format(wxT("the duration must be one sample (1/%1.0f s) at least"), room.FSample);
                case TRoom::DurationFit::TooLong: return wxT("the duration is too long for the sample rate");
                default: return wxEmptyString;
            }
        case kRate:
            if (!(v <= FLT_MAX && TRoom::SampleRateSupported((float)v))) return wxT("the rate must be 44100 or 48000 Hz");
            return wxEmptyString;
        case kRays:
            // A project file holds a positive count for every source.
            if (!(v >= 1.0 && v < 4294967296.0)) return wxT("the count must be from 1 to 4294967295");
            return wxEmptyString;
        case kDecay:
            if (std::fabs(v) > FLT_MAX) return wxT("the value is out of range");
            if (!TRoom::StopDecayValid((float)v)) return wxT("the decay must be below 0 dB");
            return wxEmptyString;
        // The air as a project file may hold it: other values would be
        // refused when the saved project is opened again.
        case kHumidity:
            if (!TRoom::HumidityValid((float)v)) return wxT("the humidity must be from 0 to 100 %");
            return wxEmptyString;
        case kPressure:
            if (!(v <= FLT_MAX && TRoom::PressureValid((float)v))) return wxT("the pressure must be above 0 atm");
            return wxEmptyString;
        case kTemperature:
            if (!(v <= FLT_MAX && TRoom::TemperatureValid((float)v)))
                return wxT("the temperature must be above -273.15 degrees C");
            return wxEmptyString;
        case kReflections:
            if (!(v > -2147483649.0 && v < 2147483648.0))
                return wxT("the count must be from -2147483648 to 2147483647");
            return wxEmptyString;
        default:
            return wxEmptyString;
    }
}

// The setting as its field shows it when filled from the room.
wxString SettingText(TRoom& room, int s);

FieldReading ReadField(const TRoom& room, int s, const wxTextCtrl* field) {
    FieldReading r;
    if (!LeadingNumber(field->GetValue(), r.value)) {
        r.refused = !MayBecomeNumber(field->GetValue());
        return r;
    }
    r.number = true;
    r.why = SettingRefusal(room, s, r.value);
    r.refused = !r.why.empty();
    r.hasValue = !r.refused;
    return r;
}

// What the user is told of a refused text: the room keeps its setting, which
// the field shows again (at once with shownAgain, else once it is left).
wxString RefusalText(TRoom& room, int s, const wxString& typed, const FieldReading& r, bool shownAgain) {
    const wxString what = r.number ? wxString::Format(wxT("\"%s\" is refused (%s)"), typed, r.why)
                                   : wxString::Format(wxT("\"%s\" is not a number"), typed);
    return wxString::Format(wxT("%s: %s; the room keeps %s%s"), kFields[s].label, what, SettingText(room, s),
                            shownAgain ? wxT(", which the field shows again") : wxT(" (the field shows it again when left)"));
}

// The room's duration as its field shows it: "%1.1f", unless that reads back
// longer than the room's duration (2.96 s would show "3.0", which the room
// refuses while it holds results); then as many decimals as it takes to read
// back as the room's duration.
wxString DurationText(const TRoom& room) {
    const float t = room.GetMaxTime();
    wxString text = wxString::Format(wxT("%1.1f"), t);
    double back;
    if (!std::isfinite(t) || !LeadingNumber(text, back) || (float)back <= t) return text;
    for (int digits = 2; digits <= 9; digits++) {
        text = wxString::Format(wxT("%1.*f"), digits, t);
        if (LeadingNumber(text, back) && (float)back == t) return text;
    }
    return wxString::Format(wxT("%.9g"), t);  // reads back as the same float
}

wxString SettingText(TRoom& room, int s) {
    switch (s) {
        case kDuration: return DurationText(room);
        case kRate: return wxString::Format(wxT("%1.0f"), room.FSample);
        case kRays: return wxString::Format(wxT("%u"), room.GetNumRays());
        case kHumidity: return wxString::Format(wxT("%1.1f"), room.Humidity);
        case kPressure: return wxString::Format(wxT("%1.1f"), room.Pressure);
        case kTemperature: return wxString::Format(wxT("%1.1f"), room.Temperature);
        case kDecay: return wxString::Format(wxT("%1.1f"), room.StopDecay);
        case kReflections: return wxString::Format(wxT("%d"), room.MaxRayTracReflections);
        default: return wxEmptyString;
    }
}

// What Save writes of the settings: the setup sections and the sources' ray
// counts (the "Number of Rays" of the project).
std::string SavedSettings(const TRoom& room) {
    std::string text = room.SetupText();
    for (unsigned i = 0; i < room.NumSources; i++) text += " " + std::to_string(room.source[i]->GetNumRays());
    return text;
}

}  // namespace

bool OrvexwxFrame::HoldsProjectResults() const {
    return sala != nullptr && sala->ResultsCreated && ResultsFromThisProject;
}

void OrvexwxFrame::GiveSourcesTheRayCount() {
    for (unsigned i = 0; i < sala->NumSources; i++) sala->source[i]->SetNumRays(sala->GetNumRays());
}

bool OrvexwxFrame::SetDuration(float seconds) {
    if (sala->LengthensResults(seconds)) {
        // The result matrix holds responses of the current length. Results
        // of this project are given up only when the user says so; others
        // (an interrupted or failed run's, another project's) are not worth
        // keeping from a longer duration.
        if (HoldsProjectResults()) {
            const wxString now = DurationText(*sala);
            const wxString asked = wxString::Format(wxT("%g"), seconds);
            wxMessageDialog ask(
                this,
                wxString::Format(_("The results of this project hold impulse responses of %s s, which cannot be "
                                   "lengthened.\nTo compute %s s, the results are put aside: the plots are emptied "
                                   "and Start Simulation computes them anew (the saved result files stay in the "
                                   "project folder until then).\nLengthen the impulse responses to %s s?"),
                                 now, asked, asked),
                _("Question"), wxOK | wxCANCEL | wxICON_QUESTION);
            if (ask.ShowModal() != wxID_OK) return false;
        }
        PutResultsAside();
    }
    return sala->SetMaxTime(seconds) >= 0.0f;
}

void OrvexwxFrame::BeginSettingEdit(int s) {
    SettingEdit& e = SettingEdits[s];
    if (e.open) return;
    e.open = true;
    e.maxLength = sala->MaxLength;
    e.rate = sala->FSample;
    e.rays = sala->GetNumRays();
    e.clusterOrder = sala->ClusterOrderGlobal;
    e.sourceRays.clear();
    for (unsigned i = 0; i < sala->NumSources; i++) e.sourceRays.push_back(sala->source[i]->GetNumRays());
    e.humidity = sala->Humidity;
    e.pressure = sala->Pressure;
    e.temperature = sala->Temperature;
    e.decay = sala->StopDecay;
    e.reflections = sala->MaxRayTracReflections;
    e.projectStatus = ProjectStatus;
    e.saved = SavedSettings(*sala);
    e.marks = ModifiedMarks;
}

void OrvexwxFrame::RestoreSetting(int s) {
    const SettingEdit& e = SettingEdits[s];
    if (!e.open) return;
    switch (s) {
        case kDuration:
            // The length in samples the room had: results made since hold
            // responses at least that long.
            sala->MaxLength = e.maxLength;
            break;
        case kRate: sala->FSample = e.rate; break;
        case kRays:
            sala->SetNumRays(e.rays);
            sala->ClusterOrderGlobal = e.clusterOrder;
            if (e.sourceRays.size() == sala->NumSources)
                for (unsigned i = 0; i < sala->NumSources; i++) sala->source[i]->SetNumRays(e.sourceRays[i]);
            break;
        case kHumidity: sala->Humidity = e.humidity; break;
        case kPressure: sala->Pressure = e.pressure; break;
        case kTemperature: sala->Temperature = e.temperature; break;
        case kDecay: sala->StopDecay = e.decay; break;
        case kReflections: sala->MaxRayTracReflections = e.reflections; break;
        default: break;
    }
}

void OrvexwxFrame::EndSettingEdits() {
    for (SettingEdit& e : SettingEdits) e.open = false;
}

bool OrvexwxFrame::ApplySettingField(int s, wxString* refusal, bool showRoomValue) {
    wxTextCtrl* field = this->*kFields[s].control;
    const wxString typed = field->GetValue();
    const FieldReading r = ReadField(*sala, s, field);
    // A text without a number, or with one that the room cannot take, leaves
    // the setting as it was before the edit; where the field is done with,
    // it shows that setting again, and nothing is left to retype.
    if (!r.hasValue) RestoreSetting(s);
    if (!r.hasValue && showRoomValue) field->ChangeValue(SettingText(*sala, s));
    if (r.refused) {
        const wxString told = RefusalText(*sala, s, typed, r, showRoomValue);
        FieldRefusals[s] = showRoomValue ? wxString() : told;
        if (refusal != nullptr) *refusal = told;
        return false;
    }
    if (!r.hasValue) return true;
    const double v = r.value;
    switch (s) {
        case kDuration:
            // The room converts the duration with its current sample rate. A
            // longer one than its results hold is taken only once the
            // results are put aside; otherwise the field shows the room's
            // duration again, without a new text event.
            if (!SetDuration((float)v)) field->ChangeValue(DurationText(*sala));
            break;
        case kRate:
            sala->FSample = (float)v;
            break;
        case kRays:
            // The count is the project's: its sources take it at once, so
            // that Save writes it and a new source gets it.
            sala->SetNumRays((unsigned int)v);
            sala->ClusterOrderGlobal = -1;
            GiveSourcesTheRayCount();
            break;
        case kHumidity:
            sala->Humidity = v;
            break;
        case kPressure:
            sala->Pressure = v;
            break;
        case kTemperature:
            sala->Temperature = v;
            break;
        case kDecay:
            sala->StopDecay = (float)v;
            break;
        case kReflections:
            sala->MaxRayTracReflections = (int)v;
            break;
        default:
            break;
    }
    return true;
}

wxString OrvexwxFrame::FirstSettingRefusal() const {
    for (int s = 0; s < kSettings; s++) {
        const wxTextCtrl* field = this->*kFields[s].control;
        const FieldReading r = ReadField(*sala, s, field);
        if (r.refused) return RefusalText(*sala, s, field->GetValue(), r, false);
    }
    return PendingRefusal();
}

wxString OrvexwxFrame::PendingRefusal() const {
    for (const wxString& refusal : FieldRefusals)
        if (!refusal.empty()) return refusal;
    return wxEmptyString;
}

void OrvexwxFrame::ShowSettingRefusal(const wxString& refusal) {
    if (!refusal.empty()) {
        // What the bar said (of the results put aside, say) is still true
        // once the field is mended.
        if (!SettingRefusalShown) StatusUnderRefusal = StatusBar1->GetStatusText();
        StatusBar1->SetStatusText(refusal);
        SettingRefusalShown = true;
    } else if (SettingRefusalShown) {
        StatusBar1->SetStatusText(StatusUnderRefusal);
        StatusUnderRefusal.clear();
        SettingRefusalShown = false;
    }
}

void OrvexwxFrame::ShowStatus(const wxString& text) {
    // A refused setting stays told until its field is mended.
    const wxString pending = PendingRefusal();
    StatusUnderRefusal = pending.empty() ? wxString() : text;
    if (pending.empty()) {
        StatusBar1->SetStatusText(text);
        SettingRefusalShown = false;
        return;
    }
    StatusBar1->SetStatusText(text.empty() ? pending : text + wxT(" | ") + pending);
    SettingRefusalShown = true;
}

void OrvexwxFrame::ForgetLastRun() {
    ShowStatus(wxEmptyString);
    progress->SetValue(0);
}

void OrvexwxFrame::OnSettingFieldText(wxCommandEvent& event) {
    // A field written while the fields are being applied (the engine's error
    // box runs an event loop) must not start another pass.
    if (sala == nullptr || ApplyingSettings) return;
    if (EnableInterfaceUpdate) {
        ApplyingSettings = true;
        const std::string before = SavedSettings(*sala);
        for (int s = 0; s < kSettings; s++) {
            wxTextCtrl* field = this->*kFields[s].control;
            if (field->GetId() != event.GetId()) continue;
            BeginSettingEdit(s);
            // A typed value mends an earlier refusal of the field; typing on
            // to a text without a number ("-", "") does not.
            if (ReadField(*sala, s, field).hasValue) FieldRefusals[s].clear();
            ApplySettingField(s, nullptr, false);
            SettingEdit& e = SettingEdits[s];
            const std::string now = SavedSettings(*sala);
            if (now == e.saved && ModifiedMarks == e.marks) {
                // Back where the edit began, with no other change since: the
                // project is as it was then.
                if (ProjectStatus != e.projectStatus) {
                    ProjectStatus = e.projectStatus;
                    AdjustTitle();
                }
                // So are the results: those the edit put aside come back,
                // and those it brought back (an earlier value typed in the
                // same edit) go aside again.
                PutAsideChangedResults();
            } else if (now != before) {
                MarkModified();
                e.marks = ModifiedMarks;
            }
        }
        ApplyingSettings = false;
        // Typing passes through values the room cannot take ("-" before
        // "-5", "0" before "0.5"): the reason is shown, not a box.
        ShowSettingRefusal(FirstSettingRefusal());
    }
    EchoSettings();
}

void OrvexwxFrame::BindSettingFieldFocus(bool bind) {
    // Focus events do not rise to the frame: bound on each field.
    for (int s = 0; s < kSettings; s++) {
        wxTextCtrl* field = this->*kFields[s].control;
        if (field == nullptr) continue;
        if (bind)
            field->Bind(wxEVT_KILL_FOCUS, &OrvexwxFrame::OnSettingFieldLeft, this);
        else
            field->Unbind(wxEVT_KILL_FOCUS, &OrvexwxFrame::OnSettingFieldLeft, this);
    }
}

void OrvexwxFrame::OnSettingFieldLeft(wxFocusEvent& event) {
    event.Skip();
    if (sala == nullptr || ApplyingSettings || !EnableInterfaceUpdate) return;
    // A field left without a number, or with one that the room cannot
    // take, shows what the room holds, the setting from before the edit;
    // the status bar says so. The edit ends.
    wxString told;
    for (int s = 0; s < kSettings; s++) {
        wxTextCtrl* field = this->*kFields[s].control;
        if (field->GetId() != event.GetId()) continue;
        if (!ReadField(*sala, s, field).hasValue) ApplySettingField(s, &told, true);
        SettingEdits[s].open = false;
    }
    const wxString pending = PendingRefusal();
    ShowSettingRefusal(pending.empty() ? told : pending);
}

bool OrvexwxFrame::UpdateRoomFromInterface(wxString* refusal) {
    if (sala == nullptr || ApplyingSettings) return true;
    bool taken = true;
    if (EnableInterfaceUpdate) {
        ApplyingSettings = true;
        // The fields that hold a refused text are told; each shows the
        // setting from before its edit again, so that nothing is left to
        // retype.
        wxString told;
        for (int s = 0; s < kSettings; s++) {
            wxString why;
            if (!ApplySettingField(s, &why, true)) told += (told.empty() ? wxT("") : wxT("\n")) + why;
        }
        EndSettingEdits();
        ApplyOptionBoxes();
        ApplyingSettings = false;
        taken = told.empty();
        ShowSettingRefusal(told.BeforeFirst('\n'));
        if (refusal != nullptr) *refusal = told;
    }
    EchoSettings();
    return taken;
}

bool OrvexwxFrame::TakeSettingsOrTell() {
    wxString refusal;
    if (UpdateRoomFromInterface(&refusal)) return true;
    wxMessageBox(refusal, _("Error"), wxOK | wxICON_ERROR | wxCENTRE, this);
    return false;
}

void OrvexwxFrame::ApplyOptionBoxes() {
    sala->DiffuseProcessing = CheckBox1->GetValue() ? 1 : 0;
    sala->SaveLateRaysFlag = CheckBox2->GetValue() ? 1 : 0;
    sala->ArtificialTailFlag = CheckBox3->GetValue();
    sala->SaveDiffuseRaysFlag = CheckBox4->GetValue() ? 1 : 0;
    sala->AuralizationFlag = CheckBox5->GetValue();
}

void OrvexwxFrame::OnOptionBoxClick(wxCommandEvent&) {
    // The boxes are disabled while a run uses the room.
    if (sala == nullptr || ApplyingSettings || !EnableInterfaceUpdate) return;
    const std::string before = sala->SetupText();
    ApplyOptionBoxes();
    if (sala->SetupText() != before) MarkModified();
}

void OrvexwxFrame::EchoSettings() {
    textinfo->Clear();
    textinfo->AppendText(wxString::Format(wxT("Temperature = %1.2f\n"), sala->Temperature));
    textinfo->AppendText(wxString::Format(wxT("Humidity = %1.2f\n"), sala->Humidity));
    textinfo->AppendText(wxString::Format(wxT("Pressure = %1.2f\n"), sala->Pressure));
    textinfo->AppendText(wxString::Format(wxT("Sample Rate = %1.2f\n"), sala->FSample));
    textinfo->AppendText(wxString::Format(wxT("Max. Time = %1.2f\n"), sala->GetMaxTime()));
    textinfo->AppendText(wxString::Format(wxT("Max. Reflections = %d\n"), sala->MaxRayTracReflections));
    textinfo->AppendText(wxString::Format(wxT("Stop Decay = %1.2f\n"), sala->StopDecay));
    textinfo->AppendText(wxString::Format(wxT("Num Rays = %d\n"), (int)sala->GetNumRays()));
}

void OrvexwxFrame::FillEnvironmentFields() {
    EnableInterfaceUpdate = false;
    // The fields show the room's values: no earlier refusal or edit stands.
    for (wxString& refusal : FieldRefusals) refusal.clear();
    EndSettingEdits();
    for (int s = 0; s < kSettings; s++) (this->*kFields[s].control)->SetValue(SettingText(*sala, s));
    input_samplerate->Disable();
    CheckBox1->SetValue(sala->DiffuseProcessing != 0);
    CheckBox2->SetValue(sala->SaveLateRaysFlag != 0);
    CheckBox3->SetValue(sala->ArtificialTailFlag);
    CheckBox4->SetValue(sala->SaveDiffuseRaysFlag != 0);
    CheckBox5->SetValue(sala->AuralizationFlag);
    EnableInterfaceUpdate = true;
    // A loaded value the room could not take back is told at once.
    ShowSettingRefusal(FirstSettingRefusal());
}

wxString OrvexwxFrame::ShowRayCountInUse(bool tell) {
    if (sala == nullptr || sala->NumSources == 0) return wxEmptyString;
    // The sources trace a count of the ray pattern: the typed count rounded
    // by its square root, which is mostly the nearest one.
    const unsigned typed = sala->GetNumRays();
    const unsigned used = sala->source[0]->GetNumRays();
    sala->SetNumRays(used);
    const wxString shown = input_numrays->GetValue();
    const wxString text = wxString::Format(wxT("%u"), used);
    if (shown == text) return wxEmptyString;
    input_numrays->ChangeValue(text);
    if (!tell) return wxEmptyString;
    const unsigned nearest = NearestGeodesicCount(typed);
    const wxString told =
        nearest == used
            ? wxString::Format(_("Number of Rays: %s is traced as %u, the nearest count of the ray pattern"), shown,
                               used)
            : wxString::Format(_("Number of Rays: %s is traced as %u, the count of the ray pattern it rounds to "
                                 "(the nearest count of the pattern is %u)"),
                               shown, used, nearest);
    ShowStatus(told);
    return told;
}

void OrvexwxFrame::InterfaceControls(bool enable) {
    wxWindow* controls[] = {input_temperature, input_pressure, input_humidity, input_irduration, input_stopdecay,
                            input_maxreflex,   input_numrays,  CheckBox1,      CheckBox2,        CheckBox3,
                            CheckBox4,         CheckBox5};
    for (wxWindow* w : controls) w->Enable(enable);
    input_samplerate->Disable();
}
