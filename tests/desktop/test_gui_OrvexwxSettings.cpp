#include <functional>
#include <string>
#include <vector>

#include "CommandDialogs.h"
#include "DialogCatcher.h"
#include "EditProject.h"
#include "MainWindowTest.h"
#include "OrvexwxErrors.h"
#include "GLPlot2D.h"
#include "TSource.h"
#include "TestTempDir.h"
#include "util.h"

namespace {

class SettingsWindow : public MainWindowTest {
protected:
    void TearDown() override {
        SetErrorMessageHandler(nullptr);
        MainWindowTest::TearDown();
    }
    void Load(const std::string& project = kEditProject) {
        win->LoadRoom(dir.File("hall.txt", project).c_str());
        GuiPump(2);
    }
    // Typing into a field: the whole text changes, which raises its text event.
    static void Type(wxTextCtrl* field, const char* text) { field->SetValue(wxString::FromUTF8(text)); }
    // Typing key by key: every prefix of the text stands in the field in turn.
    static void TypeKeys(wxTextCtrl* field, const char* text) {
        const std::string t = text;
        for (size_t n = 1; n <= t.size(); n++) Type(field, t.substr(0, n).c_str());
    }
    // The focus leaves the field: its edit ends.
    static void Leave(wxTextCtrl* field) {
        wxFocusEvent left(wxEVT_KILL_FOCUS, field->GetId());
        left.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(left);
    }
    std::string Status() const { return win->StatusBar1->GetStatusText().utf8_string(); }
};

double Duration(TRoom& r) { return r.GetMaxTime(); }
double Rate(TRoom& r) { return r.FSample; }
double Rays(TRoom& r) { return r.GetNumRays(); }
double Humidity(TRoom& r) { return r.Humidity; }
double Pressure(TRoom& r) { return r.Pressure; }
double Temperature(TRoom& r) { return r.Temperature; }
double Decay(TRoom& r) { return r.StopDecay; }
double Reflections(TRoom& r) { return r.MaxRayTracReflections; }

TEST_F(SettingsWindow, TypedTextsAreWrittenIntoTheirOwnSettingOnly) {
    Load();
    win->sala->ClusterOrderGlobal = 3;
    DialogCatcher catcher;
    struct Case {
        wxTextCtrl* field;
        const char* text;
        double (*read)(TRoom&);
        double expected;
        const char* refusedAs;  // the field named in the status bar, or nullptr
    } cases[] = {
        {win->input_temperature, "25", Temperature, 25.0, nullptr},
        {win->input_temperature, "", Temperature, 25.0, nullptr},
        {win->input_temperature, "-", Temperature, 25.0, nullptr},
        {win->input_temperature, "12abc", Temperature, 12.0, nullptr},
        {win->input_temperature, "-300", Temperature, 12.0, "Temperature (C)"},
        {win->input_temperature, "12", Temperature, 12.0, nullptr},
        {win->input_humidity, " +55.5", Humidity, 55.5, nullptr},
        {win->input_humidity, "150", Humidity, 55.5, "Humidity (%)"},
        {win->input_humidity, "55.5", Humidity, 55.5, nullptr},
        {win->input_pressure, "0.9", Pressure, 0.9, nullptr},
        {win->input_pressure, "0", Pressure, 0.9, "Pressure (atm)"},
        // Above 0, but 0 once the room keeps it in single precision.
        {win->input_pressure, "1e-50", Pressure, 0.9, "Pressure (atm)"},
        {win->input_pressure, "0.9", Pressure, 0.9, nullptr},
        {win->input_temperature, "-273.1499999", Temperature, 12.0, "Temperature (C)"},
        {win->input_temperature, "12", Temperature, 12.0, nullptr},
        {win->input_stopdecay, "-45.5", Decay, -45.5, nullptr},
        {win->input_stopdecay, "1e999", Decay, -45.5, "Energy Decay (dB)"},
        // A fall: 0 dB and more would end every ray at its first reflection.
        {win->input_stopdecay, "60", Decay, -45.5, "Energy Decay (dB)"},
        {win->input_stopdecay, "0", Decay, -45.5, "Energy Decay (dB)"},
        {win->input_stopdecay, "-30", Decay, -30.0, nullptr},
        {win->input_numrays, "5000", Rays, 5000.0, nullptr},
        // A project file holds a positive count.
        {win->input_numrays, "0", Rays, 5000.0, "Number of Rays"},
        {win->input_numrays, "0.9", Rays, 5000.0, "Number of Rays"},
        {win->input_numrays, "2.9", Rays, 2.0, nullptr},
        {win->input_numrays, "-", Rays, 2.0, nullptr},
        {win->input_numrays, "-1", Rays, 2.0, "Number of Rays"},
        {win->input_numrays, "5000000000", Rays, 2.0, "Number of Rays"},
        {win->input_numrays, "20000", Rays, 20000.0, nullptr},
        {win->input_maxreflex, "-1", Reflections, -1.0, nullptr},
        {win->input_maxreflex, "2.7", Reflections, 2.0, nullptr},
        {win->input_maxreflex, "3e9", Reflections, 2.0, "Max. Reflections"},
        {win->input_maxreflex, "2", Reflections, 2.0, nullptr},
        {win->input_samplerate, "0", Rate, 44100.0, "Sample Rate (Hz)"},
        {win->input_samplerate, "22050", Rate, 44100.0, "Sample Rate (Hz)"},  // no band tables for it
        {win->input_samplerate, "48000", Rate, 48000.0, nullptr},
        {win->input_irduration, "0.5", Duration, 0.5, nullptr},
        {win->input_irduration, "0", Duration, 0.5, "IR Duration (s)"},
        {win->input_irduration, "-1", Duration, 0.5, "IR Duration (s)"},
        {win->input_irduration, "nan", Duration, 0.5, "IR Duration (s)"},
        {win->input_irduration, "1e6", Duration, 0.5, "IR Duration (s)"},  // beyond 2^32 samples
        {win->input_irduration, "0x2", Duration, 0.5, "IR Duration (s)"},  // decimal: reads 0
        {win->input_irduration, "0.00001", Duration, 0.5, "IR Duration (s)"},  // less than one sample
        {win->input_irduration, "0.25", Duration, 0.25, nullptr},
    };
    double (*const all[])(TRoom&) = {Duration, Rate, Rays, Humidity, Pressure, Temperature, Decay, Reflections};
    for (const Case& c : cases) {
        std::vector<double> before;
        for (auto read : all) before.push_back(read(*win->sala));
        Type(c.field, c.text);
        EXPECT_NEAR(c.read(*win->sala), c.expected, 1e-5) << c.text;
        for (size_t i = 0; i < before.size(); i++) {
            // The duration in seconds follows the rate; its samples do not change.
            if (all[i] == c.read || (c.read == Rate && all[i] == Duration)) continue;
            EXPECT_EQ(all[i](*win->sala), before[i]) << c.text << " changed setting " << i;
        }
        const std::string told = c.refusedAs == nullptr ? "" : std::string(c.refusedAs) + ": ";
        EXPECT_EQ(Status().substr(0, told.size()), told) << c.text << " -> " << Status();
        EXPECT_EQ(Status().empty(), told.empty()) << c.text << " -> " << Status();
        // Each case is an edit of its own.
        Leave(c.field);
    }
    EXPECT_TRUE(catcher.seen.empty());  // typing never opens a box
    EXPECT_EQ(win->sala->ClusterOrderGlobal, -1);
    EXPECT_EQ(win->ProjectStatus, 2) << "typed settings are changes to be saved";
    EXPECT_NE(win->textinfo->GetValue().Find(wxT("Temperature = 12.00\n")), wxNOT_FOUND);
    EXPECT_NE(win->textinfo->GetValue().Find(wxT("Max. Time = 0.25\n")), wxNOT_FOUND);

    // Typing in one field leaves settings changed behind the other fields'
    // backs alone, the option boxes included; the full pass writes them all.
    win->sala->Temperature = 33.0;
    win->CheckBox3->SetValue(!win->sala->ArtificialTailFlag);
    const bool tail = win->sala->ArtificialTailFlag;
    Type(win->input_humidity, "60");
    EXPECT_EQ(win->sala->Humidity, 60.0);
    EXPECT_EQ(win->sala->Temperature, 33.0);
    EXPECT_EQ(win->sala->ArtificialTailFlag, tail);
    wxString refusal = wxT("untouched");
    EXPECT_TRUE(win->UpdateRoomFromInterface(&refusal));
    EXPECT_TRUE(refusal.empty());
    EXPECT_EQ(win->sala->Temperature, 12.0);
    EXPECT_EQ(win->sala->ArtificialTailFlag, !tail);
    EXPECT_EQ(win->ProjectStatus, 2);
}

// An edit of a setting that the project file holds (the number of rays is
// the sources' count), or of an option box, marks the project changed, shows
// it in the title and makes quitting ask; the same value typed in another
// form and stepping through the vertices do not.
TEST_F(SettingsWindow, EditsOfWhatTheFileHoldsMakeQuitAsk) {
    const auto tick = [](wxCheckBox* box) {
        box->SetValue(!box->GetValue());
        wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
        ev.SetEventObject(box);
        ev.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(ev);
    };
    struct Case {
        const char* what;
        std::function<void()> edit;
        bool changes;
    } cases[] = {
        {"temperature", [this] { Type(win->input_temperature, "30"); }, true},
        {"temperature typed in another form", [this] { Type(win->input_temperature, "20.00"); }, false},
        {"temperature a hundredth away", [this] { Type(win->input_temperature, "20.01"); }, true},
        {"energy decay", [this] { Type(win->input_stopdecay, "-45"); }, true},
        {"number of rays", [this] { Type(win->input_numrays, "5000"); }, true},
        {"number of rays the sources trace already", [this] { Type(win->input_numrays, "20000"); }, false},
        {"auralization box", [this, tick] { tick(win->CheckBox5); }, true},
        {"vertex", [this] {
             win->ListVertex->SetValue(2);
             wxSpinEvent ev(wxEVT_SPINCTRL, win->ListVertex->GetId());
             ev.SetEventObject(win->ListVertex);
             win->ListVertex->GetEventHandler()->ProcessEvent(ev);
         }, false},
    };
    for (const Case& c : cases) {
        Load();
        ASSERT_EQ(win->ProjectStatus, 1);
        c.edit();
        EXPECT_EQ(win->ProjectStatus, c.changes ? 2 : 1) << c.what;
        EXPECT_EQ(win->GetTitle(), c.changes ? wxT("ORVEX - hall.txt *modified") : wxT("ORVEX - hall.txt")) << c.what;
        DialogCatcher catcher;
        catcher.answer = wxID_CANCEL;
        EXPECT_EQ(win->ConfirmDiscardChanges(), !c.changes) << c.what;
        EXPECT_EQ(catcher.seen.size(), c.changes ? 1u : 0u) << c.what;
    }

    // The typed temperature: "Quit" asks, and Cancel keeps the window.
    Load();
    Type(win->input_temperature, "30");
    DialogCatcher catcher;
    catcher.answer = wxID_CANCEL;
    wxCommandEvent quit(wxEVT_MENU, FILE_QUIT);
    win->GetEventHandler()->ProcessEvent(quit);
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0].message, "The current project was changed.\nSave it?");
    EXPECT_FALSE(wxPendingDelete.Member(win));
    EXPECT_EQ(win->sala->Temperature, 30.0);
}

TEST_F(SettingsWindow, AFieldTheRoomCannotTakeStopsTheStartWithOneBox) {
    Load();
    win->ProjectStatus = 1;
    DialogCatcher catcher;
    Type(win->input_numrays, "-");
    EXPECT_EQ(Status(), "");
    Type(win->input_numrays, "-5");
    EXPECT_EQ(Status().rfind("Number of Rays: ", 0), 0u) << Status();
    win->sala->Temperature = 33.0;

    wxCommandEvent press(wxEVT_BUTTON, win->Button1->GetId());
    press.SetEventObject(win->Button1);
    win->Button1->GetEventHandler()->ProcessEvent(press);
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0].title, "Error");
    EXPECT_EQ(catcher.seen[0].message, Status());
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    EXPECT_FALSE(win->sala->ResultsCreated);
    EXPECT_EQ(win->sala->GetNumRays(), TSource::GeodesicRayCount(20000)) << "what the source traces";
    EXPECT_EQ(win->sala->Temperature, 20.0);  // the other fields were written

    // A refusal in another field stays told while this one is put right.
    Type(win->input_irduration, "0");
    Type(win->input_numrays, "100");
    EXPECT_EQ(Status().rfind("IR Duration (s): ", 0), 0u) << Status();
    Type(win->input_irduration, "0.2");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(win->sala->GetNumRays(), 100u);
    EXPECT_EQ(catcher.seen.size(), 1u);
}

// Results that are not this project's (a result matrix that no completed run
// of this window and no opened project gave, as after a stopped run) do not
// hold the duration back: they are put aside without a question.
TEST_F(SettingsWindow, ALongerDurationPutsAsideResultsThatAreNotTheProjects) {
    Load();
    OrvexInstallErrorBox();
    DialogCatcher catcher;
    ASSERT_TRUE(win->sala->CreateResults());
    Type(win->input_irduration, "2.5");
    EXPECT_NEAR(win->sala->GetMaxTime(), 2.5, 1e-6);
    EXPECT_EQ(win->input_irduration->GetValue(), wxT("2.5"));
    EXPECT_FALSE(win->sala->ResultsCreated);
    EXPECT_TRUE(catcher.seen.empty());
    EXPECT_EQ(Status(), "");
    // Shorter ones keep the results.
    ASSERT_TRUE(win->sala->CreateResults());
    Type(win->input_irduration, "2");
    EXPECT_NEAR(win->sala->GetMaxTime(), 2.0, 1e-6);
    EXPECT_TRUE(win->sala->ResultsCreated);
    EXPECT_TRUE(catcher.seen.empty());
}

// Results of this project (here: those of the project's folder, found when
// it was opened) are put aside only after the question, which says how to
// go on; Cancel keeps them and the field shows the room's duration again.
TEST_F(SettingsWindow, ALongerDurationThanTheProjectsResultsAsksAndCancelKeepsThem) {
    Load();
    OrvexInstallErrorBox();
    DialogCatcher catcher;
    catcher.answer = wxID_CANCEL;
    Type(win->input_irduration, "2.96");
    ASSERT_TRUE(win->sala->CreateResults());
    ASSERT_TRUE(win->sala->ResultsCreated);
    win->ResultsFromThisProject = true;
    struct Step {
        const char* typed;
        const char* shown;  // the field afterwards
        float duration;     // the room's afterwards
        size_t boxes;       // error boxes so far
        bool fullPass;      // a full pass afterwards opens no further box
    } steps[] = {
        // "%1.1f" of 2.96 s reads "3.0", longer than the room's duration.
        {"3", "2.96", 2.96f, 1, true},
        {"5.5", "2.96", 2.96f, 2, false},
        {"1.5", "1.5", 1.5f, 2, false},  // shorter: taken
        {"2", "1.5", 1.5f, 3, true},
        {"1.44", "1.44", 1.44f, 3, false},
        {"1.5", "1.4", 1.44f, 4, false},  // one decimal when that is not longer
    };
    for (const Step& s : steps) {
        Type(win->input_irduration, s.typed);
        EXPECT_EQ(win->input_irduration->GetValue().utf8_string(), s.shown) << s.typed;
        EXPECT_NEAR(win->sala->GetMaxTime(), s.duration, 1e-5) << s.typed;
        ASSERT_EQ(catcher.seen.size(), s.boxes) << s.typed;
        if (s.fullPass) {
            EXPECT_TRUE(win->UpdateRoomFromInterface()) << s.typed;
            EXPECT_NEAR(win->sala->GetMaxTime(), s.duration, 1e-5) << s.typed;
            EXPECT_EQ(catcher.seen.size(), s.boxes) << s.typed;
        }
    }
    for (const auto& box : catcher.seen) {
        EXPECT_EQ(box.title, "Question");
        EXPECT_NE(box.message.find("cannot be lengthened"), std::string::npos) << box.message;
        EXPECT_NE(box.message.find("Start Simulation computes them anew"), std::string::npos) << box.message;
    }
    EXPECT_EQ(catcher.seen[0].message.rfind("The results of this project hold impulse responses of 2.96 s", 0), 0u)
        << catcher.seen[0].message;
    EXPECT_TRUE(win->sala->ResultsCreated);
    EXPECT_EQ(Status(), "");

    // OK puts them aside and takes the longer duration.
    catcher.answer = wxID_OK;
    Type(win->input_irduration, "3");
    EXPECT_EQ(catcher.seen.size(), 5u);
    EXPECT_NEAR(win->sala->GetMaxTime(), 3.0, 1e-6);
    EXPECT_EQ(win->input_irduration->GetValue(), wxT("3"));
    EXPECT_FALSE(win->sala->ResultsCreated);
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u);
}

// "Number of Rays" is the project's ray count: the sources take it at once,
// Save writes it, a new source gets it and the reopened project shows it.
TEST_F(SettingsWindow, TheTypedRayCountIsSavedAndGivenToNewSources) {
    Load();
    const unsigned loaded = TSource::GeodesicRayCount(20000);
    EXPECT_EQ(win->input_numrays->GetValue(), wxString::Format(wxT("%u"), loaded)) << "what the sources trace";
    Type(win->input_numrays, "1000000");
    const unsigned typed = TSource::GeodesicRayCount(1000000);
    EXPECT_EQ(win->sala->source[0]->GetNumRays(), typed);
    EXPECT_EQ(win->ProjectStatus, 2);
    EXPECT_EQ(win->GetTitle(), wxT("ORVEX - hall.txt *modified"));

    DialogCatcher catcher;
    wxCommandEvent add(wxEVT_BUTTON, win->BtnAddSource->GetId());
    add.SetEventObject(win->BtnAddSource);
    win->BtnAddSource->GetEventHandler()->ProcessEvent(add);
    ASSERT_EQ(win->sala->NumSources, 2u);
    EXPECT_EQ(win->sala->source[1]->GetNumRays(), typed);

    const std::string path = dir.Path() + "/hall.txt";
    ASSERT_TRUE(win->SaveRoom(path.c_str()));
    const std::string saved = TestTempDir::Read(path);
    const std::string count = " " + std::to_string(typed) + " ";
    size_t lines = 0;
    for (size_t at = saved.find(count); at != std::string::npos; at = saved.find(count, at + 1)) lines++;
    EXPECT_EQ(lines, 2u) << saved;

    ASSERT_TRUE(win->LoadRoom(path.c_str()));
    EXPECT_EQ(win->input_numrays->GetValue(), wxString::Format(wxT("%u"), typed));
    EXPECT_EQ(win->sala->GetNumRays(), typed);
    EXPECT_EQ(win->ProjectStatus, 1);
}

// "Number of Rays" takes what a project file holds: 0 is refused where the
// user looks, leaves the project unchanged and stops Save with its box. A
// typed count is traced as the count of the ray pattern it rounds to, which
// the status bar names at Save, with the nearest count of the pattern when
// that is another one.
TEST_F(SettingsWindow, TheRayCountIsPositiveAndItsRoundingIsToldTruly) {
    Load();
    ResizeTo(wxSize(1024, 700));
    const std::string path = dir.Path() + "/hall.txt";
    ASSERT_EQ(win->input_numrays->GetValue(), wxT("20252"));
    TypeKeys(win->input_numrays, "0");
    EXPECT_EQ(Status(),
              "Number of Rays: \"0\" is refused (the count must be from 1 to 4294967295); the room keeps 20252 (the "
              "field shows it again when left)");
    EXPECT_EQ(win->ProjectStatus, 1);
    EXPECT_EQ(win->sala->source[0]->GetNumRays(), 20252u);
    const std::string before = TestTempDir::Read(path);
    {
        CommandDialogs dialogs;
        dialogs.paths.push_back(path);
        Choose("File", "Save");
        ASSERT_EQ(dialogs.seen.size(), 1u) << "the box, and no save dialog";
        EXPECT_EQ(dialogs.seen[0],
                  "Number of Rays: \"0\" is refused (the count must be from 1 to 4294967295); the room keeps 20252, "
                  "which the field shows again");
    }
    EXPECT_EQ(TestTempDir::Read(path), before);
    EXPECT_EQ(win->input_numrays->GetValue(), wxT("20252"));

    const struct {
        const char* typed;
        const char* traced;
        const char* told;  // nullptr: not looked at
    } cases[] = {
        {"300000", "299292", "Number of Rays: 300000 is traced as 299292, the nearest count of the ray pattern"},
        {"5", "12", "Number of Rays: 5 is traced as 12, the nearest count of the ray pattern"},
        {"30", "12",
         "Number of Rays: 30 is traced as 12, the count of the ray pattern it rounds to (the nearest count of the "
         "pattern is 42)"},
        {"42", "42", nullptr},
    };
    for (const auto& c : cases) {
        TypeKeys(win->input_numrays, c.typed);
        CommandDialogs dialogs;
        dialogs.paths.push_back(path);
        Choose("File", "Save");
        EXPECT_EQ(win->ProjectStatus, 1) << c.typed;
        EXPECT_EQ(win->input_numrays->GetValue(), wxString::FromUTF8(c.traced)) << c.typed;
        if (c.told) {
            EXPECT_EQ(Status(), c.told) << c.typed;
        }
        EXPECT_TRUE(win->StatusBar1->IsShownOnScreen());
        EXPECT_NE(TestTempDir::Read(path).find(std::string(" ") + c.traced + " "), std::string::npos) << c.typed;
    }
}

// Text that is not a number is refused where the user looks (as other
// refused values are) and, once the field is left, the field shows what the
// room holds; Start and Save refuse it with their box.
TEST_F(SettingsWindow, TextThatIsNoNumberIsRefusedAndTheFieldShowsTheRoom) {
    Load();
    DialogCatcher catcher;
    Type(win->input_humidity, "abc");
    EXPECT_EQ(Status(), "Humidity (%): \"abc\" is not a number; the room keeps 50.0 (the field shows it again when left)");
    EXPECT_EQ(win->sala->Humidity, 50.0);
    EXPECT_EQ(win->ProjectStatus, 1);
    Leave(win->input_humidity);
    EXPECT_EQ(win->input_humidity->GetValue(), wxT("50.0"));
    EXPECT_EQ(Status(), "Humidity (%): \"abc\" is not a number; the room keeps 50.0, which the field shows again");
    EXPECT_TRUE(catcher.seen.empty());

    // Pressed with such a field, Start refuses with one box and the field
    // shows the room's value; an emptied field just shows it again.
    Type(win->input_temperature, "warm");
    Type(win->input_pressure, "");
    EXPECT_EQ(Status().rfind("Temperature (C): ", 0), 0u) << Status();
    wxCommandEvent press(wxEVT_BUTTON, win->Button1->GetId());
    press.SetEventObject(win->Button1);
    win->Button1->GetEventHandler()->ProcessEvent(press);
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0].title, "Error");
    EXPECT_EQ(catcher.seen[0].message.rfind("Temperature (C): \"warm\" is not a number", 0), 0u);
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    EXPECT_EQ(win->input_temperature->GetValue(), wxT("20.0"));
    EXPECT_EQ(win->input_pressure->GetValue(), wxT("1.0"));
    EXPECT_EQ(win->sala->Temperature, 20.0);
    EXPECT_EQ(win->ProjectStatus, 1);
}

// A refused text leaves the room with the value from before the edit, not
// with a prefix that typing passed through, and the project as changed as
// it was; left, the field shows that value, and nothing has to be retyped.
TEST_F(SettingsWindow, ARefusedTextLeavesTheValueFromBeforeTheEdit) {
    Load();
    ResizeTo(wxSize(1024, 700));
    DialogCatcher catcher;
    const unsigned rays = win->sala->GetNumRays();
    const wxString raysShown = win->input_numrays->GetValue();
    struct Case {
        wxTextCtrl* field;
        const char* keys;
        double (*read)(TRoom&);
        double before;
        const char* shownAfter;  // the field once left
        const char* told;        // the status bar while the text stands
    } cases[] = {
        {win->input_humidity, "300", Humidity, 50.0, "50.0",
         "Humidity (%): \"300\" is refused (the humidity must be from 0 to 100 %); the room keeps 50.0 (the field "
         "shows it again when left)"},
        {win->input_numrays, "1e10", Rays, (double)rays, nullptr,
         "Number of Rays: \"1e10\" is refused (the count must be from 1 to 4294967295); the room keeps "},
        {win->input_temperature, "-300", Temperature, 20.0, "20.0", "Temperature (C): \"-300\" is refused"},
        {win->input_irduration, "10000000", Duration, 1.0, "1.0", "IR Duration (s): \"10000000\" is refused"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(win->ProjectStatus, 1);
        TypeKeys(c.field, c.keys);
        EXPECT_NEAR(c.read(*win->sala), c.before, 1e-6) << c.keys;
        EXPECT_EQ(Status().rfind(c.told, 0), 0u) << c.keys << " -> " << Status();
        EXPECT_EQ(win->ProjectStatus, 1) << c.keys << ": no change to save";
        EXPECT_EQ(win->GetTitle(), wxT("ORVEX - hall.txt")) << c.keys;
        Leave(c.field);
        const wxString shown = c.shownAfter ? wxString::FromUTF8(c.shownAfter) : raysShown;
        EXPECT_EQ(c.field->GetValue(), shown) << c.keys;
        EXPECT_NE(Status().find("which the field shows again"), std::string::npos) << Status();
        // What the user sees: the status bar with the message, in view.
        EXPECT_TRUE(win->StatusBar1->IsShownOnScreen());
        EXPECT_LE(win->StatusBar1->GetScreenRect().GetBottom(), win->GetScreenRect().GetBottom());
    }
    EXPECT_EQ(win->sala->source[0]->GetNumRays(), rays);
    // Nothing holds off Start or Save: the fields show what the room holds.
    wxString refusal;
    EXPECT_TRUE(win->UpdateRoomFromInterface(&refusal)) << refusal;
    EXPECT_TRUE(catcher.seen.empty());

    // A valid value typed after a refused one is taken, and a refused one
    // after it falls back to the value from before this edit.
    TypeKeys(win->input_humidity, "60");
    EXPECT_EQ(win->sala->Humidity, 60.0);
    EXPECT_EQ(win->ProjectStatus, 2);
    Type(win->input_humidity, "600");
    EXPECT_EQ(win->sala->Humidity, 50.0);
    EXPECT_EQ(win->ProjectStatus, 1);

    // Start with a refused text: one box that says so; the field shows the
    // room's value, and the next Start takes the fields as they are.
    Type(win->input_humidity, "abc");
    EXPECT_FALSE(win->TakeSettingsOrTell());
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0].message,
              "Humidity (%): \"abc\" is not a number; the room keeps 50.0, which the field shows again");
    EXPECT_EQ(win->input_humidity->GetValue(), wxT("50.0"));
    EXPECT_TRUE(win->TakeSettingsOrTell());
    EXPECT_EQ(catcher.seen.size(), 1u);
}

TEST_F(SettingsWindow, FillingShowsTheRoomAndOnlyTheSettingsAreEnabledAndDisabled) {
    std::string project = kEditProject;
    for (auto [from, to] : {std::pair<const char*, const char*>{"TEMPERATURE = 20.0", "TEMPERATURE = 22.46"},
                            {"MAX_TIME = 1.0", "MAX_TIME = 0.74"},
                            {"SAMPLE_RATE = 44100", "SAMPLE_RATE = 48000"},
                            {"MAX_RAYTRAC_REF = -1", "MAX_RAYTRAC_REF = 12"}})
        project.replace(project.find(from), std::string(from).size(), to);
    Load(project);
    const struct {
        wxTextCtrl* field;
        const char* shown;
    } shown[] = {{win->input_irduration, "0.7"}, {win->input_samplerate, "48000"}, {win->input_numrays, "20252"},
                 {win->input_humidity, "50.0"},  {win->input_pressure, "1.0"},       {win->input_temperature, "22.5"},
                 {win->input_stopdecay, "-60.0"}, {win->input_maxreflex, "12"}};
    // The number of rays is the source's: its 20000 taken as the geodesic count.
    for (const auto& s : shown) EXPECT_EQ(s.field->GetValue().utf8_string(), s.shown);
    // Filling writes nothing back: the room keeps its 0.74 s and 22.46 degrees.
    EXPECT_NEAR(win->sala->GetMaxTime(), 0.74, 1e-4);
    EXPECT_NEAR(win->sala->Temperature, 22.46, 1e-5);
    EXPECT_TRUE(win->EnableInterfaceUpdate);
    EXPECT_FALSE(win->input_samplerate->IsEnabled());

    wxWindow* settings[] = {win->input_temperature, win->input_pressure, win->input_humidity, win->input_irduration,
                            win->input_stopdecay,   win->input_maxreflex, win->input_numrays, win->CheckBox1,
                            win->CheckBox2,         win->CheckBox3,      win->CheckBox4,     win->CheckBox5};
    wxWindow* others[] = {win->Button1, win->textinfo, win->SpinPlaneId, win->BtnAddMaterial, win->CBView1,
                          win->MaterialGrid};
    win->input_samplerate->Enable();
    std::vector<bool> before;
    for (wxWindow* w : others) before.push_back(w->IsEnabled());
    for (bool enable : {false, true}) {
        win->InterfaceControls(enable);
        for (wxWindow* w : settings) EXPECT_EQ(w->IsEnabled(), enable) << w->GetName() << " " << enable;
        EXPECT_FALSE(win->input_samplerate->IsEnabled()) << enable;
        for (size_t i = 0; i < before.size(); i++) EXPECT_EQ(others[i]->IsEnabled(), before[i]) << i;
    }
}

}  // namespace
