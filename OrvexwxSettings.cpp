// The setting fields and option boxes of the "Simulation" page.

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "OrvexwxMain.h"
#include "TRoom.h"

namespace {

// The number at the start of a field's text (a point as the decimal
// separator; what follows it is ignored). False when the text does not begin
// with a number.
bool LeadingNumber(const wxTextCtrl* field, double& value) {
    const std::string text = field->GetValue().ToStdString();
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace

void OrvexwxFrame::UpdateRoomFromInterface() {
    if (sala == nullptr) return;
    if (EnableInterfaceUpdate) {
        double v;
        if (LeadingNumber(input_irduration, v) && sala->SetMaxTime((float)v) < 0.0f)
            input_irduration->SetValue(wxString::Format(wxT("%1.1f"), sala->GetMaxTime()));
        // A rate of zero or below would make every duration in samples meaningless.
        if (LeadingNumber(input_samplerate, v) && v > 0.0) sala->FSample = (float)v;
        if (LeadingNumber(input_numrays, v) && v >= 0.0 && v <= (double)UINT_MAX) {
            sala->SetNumRays((unsigned int)v);
            sala->ClusterOrderGlobal = -1;
        }
        if (LeadingNumber(input_humidity, v)) sala->Humidity = v;
        if (LeadingNumber(input_pressure, v)) sala->Pressure = v;
        if (LeadingNumber(input_temperature, v)) sala->Temperature = v;
        if (LeadingNumber(input_stopdecay, v)) sala->StopDecay = (float)v;
        if (LeadingNumber(input_maxreflex, v) && v > (double)INT_MIN - 1.0 && v < (double)INT_MAX + 1.0)
            sala->MaxRayTracReflections = (int)v;
        sala->DiffuseProcessing = CheckBox1->GetValue() ? 1 : 0;
        sala->SaveLateRaysFlag = CheckBox2->GetValue() ? 1 : 0;
        sala->ArtificialTailFlag = CheckBox3->GetValue();
        sala->SaveDiffuseRaysFlag = CheckBox4->GetValue() ? 1 : 0;
        sala->AuralizationFlag = CheckBox5->GetValue();
    }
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
    input_irduration->SetValue(wxString::Format(wxT("%1.1f"), sala->GetMaxTime()));
    input_samplerate->SetValue(wxString::Format(wxT("%1.0f"), sala->FSample));
    input_samplerate->Disable();
    input_numrays->SetValue(wxString::Format(wxT("%d"), (int)sala->GetNumRays()));
    input_humidity->SetValue(wxString::Format(wxT("%1.1f"), sala->Humidity));
    input_pressure->SetValue(wxString::Format(wxT("%1.1f"), sala->Pressure));
    input_temperature->SetValue(wxString::Format(wxT("%1.1f"), sala->Temperature));
    input_stopdecay->SetValue(wxString::Format(wxT("%1.1f"), sala->StopDecay));
    input_maxreflex->SetValue(wxString::Format(wxT("%d"), sala->MaxRayTracReflections));
    CheckBox1->SetValue(sala->DiffuseProcessing != 0);
    CheckBox2->SetValue(sala->SaveLateRaysFlag != 0);
    CheckBox3->SetValue(sala->ArtificialTailFlag);
    CheckBox4->SetValue(sala->SaveDiffuseRaysFlag != 0);
    CheckBox5->SetValue(sala->AuralizationFlag);
    EnableInterfaceUpdate = true;
}

void OrvexwxFrame::InterfaceControls(bool enable) {
    wxWindow* controls[] = {input_temperature, input_pressure, input_humidity, input_irduration, input_stopdecay,
                            input_maxreflex,   input_numrays,  CheckBox1,      CheckBox2,        CheckBox3,
                            CheckBox4,         CheckBox5};
    for (wxWindow* w : controls) w->Enable(enable);
    input_samplerate->Disable();
}
