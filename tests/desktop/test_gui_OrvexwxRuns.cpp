#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/tooltip.h>

#include "BoxProject.h"
#include "CapturedErrors.h"
#include "CommandDialogs.h"
#include "DAFFWriter.h"
#include "DialogCatcher.h"
#include "FolderState.h"
#include "GLCanvasSupport.h"
#include "GLPane.h"
#include "GLPlot2D.h"
#include "OrvexwxErrors.h"
#include "GuiTest.h"
#include "MainWindowTest.h"
#include "OrvexwxMain.h"
#include "ProjectFiles.h"
#include "ResultCurves.h"
#include "ScopedEnv.h"
#include "TResult.h"
#include "TRoom.h"
#include "TestTempDir.h"
#include "util.h"

namespace {

// Every modal dialog is answered at once with the chosen button; the
// messages of the message boxes are kept.
class DialogAnswers : public wxModalDialogHook {
public:
    std::vector<std::string> messages;
    int answer = wxID_OK;
    DialogAnswers() { Register(); }
    ~DialogAnswers() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            messages.push_back(box->GetMessage().ToStdString());
        else
            messages.push_back(dialog->GetTitle().ToStdString());
        return answer;
    }
    void Exit(wxDialog*) override {}
};

class RunWindow : public MainWindowTest {
protected:
    void LoadBox() {
        win->LoadRoom(dir.File("box.txt", BoxProject()).c_str());
        UseRayCount(wxT("100"));
        GuiPump(2);
    }
    static void Click(wxButton* b) {
        wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
        ev.SetEventObject(b);
        b->GetEventHandler()->ProcessEvent(ev);
    }
    // "Start Simulation" and "Stop Simulation", pressed as a click that
    // arrives whatever the button's state (one queued before it changed).
    void Press() { Click(win->Button1); }
    void PressStop() { Click(win->BtnStop); }
    // Pumps events (the progress timer's ticks included) until the run is
    // idle again; a bounded number of rounds.
    bool PumpUntilIdle() {
        for (int i = 0; i < 1200 && win->RunState != OrvexwxFrame::RunIdle; i++) {
            GuiPump(1);
            wxMilliSleep(50);
        }
        return win->RunState == OrvexwxFrame::RunIdle;
    }
    bool ResultFile() const { return std::filesystem::exists(dir.Path() + "/S001-R001.txt"); }
    // Pumps events until the run's worker has ended; a bounded number of rounds.
    bool PumpUntilWorkerEnded() {
        for (int i = 0; i < 20000 && win->sala->WorkerActive(); i++) {
            GuiPump(1);
            wxMilliSleep(2);
        }
        return !win->sala->WorkerActive();
    }
    // One tick of the progress timer, without waiting for its interval.
    void Tick() { win->timer->Notify(); }
    // What the status bar says once a run of the project in dir has ended
    // whole: "Simulation finished", with the engine's note on the values
    // that its tables write as "-" (the box's responses of 0.2 s hold no
    // T60) and the MAX_TIME that would hold them, as the run's room
    // information holds the note.
    wxString Finished() const {
        const wxString note = NoteInOneLine();
        return note.empty() ? wxString(wxT("Simulation finished")) : wxT("Simulation finished, with remarks: ") + note;
    }
    // What it says when the project is opened again with those results
    // current: the same note as a remark of their run ("" without one).
    wxString Reopened() const {
        const wxString note = NoteInOneLine();
        return note.empty() ? wxString() : wxT("The saved results carry remarks of their run: ") + note;
    }
    // What the status bar says after said when the saved results are
    // shown again: the same remark.
    wxString ThenReopened(const wxString& said) const {
        const wxString reopened = Reopened();
        return reopened.empty() ? said : said + (said.EndsWith(wxT(".")) ? wxT(" ") : wxT(". ")) + reopened;
    }
    // The note's heading and its MAX_TIME line, as the status bar gives
    // it, and a word on values that no MAX_TIME gives ("" without a note).
    wxString NoteInOneLine() const {
        const std::string info = ReadTextFile(dir.Path() + "/SIM-INFO.txt");
        const size_t from = info.find("Values written as \"-\"");
        const bool never = info.find("\nNo MAX_TIME gives these values, written as \"-\": ") != std::string::npos;
        if (from == std::string::npos)
            return never ? wxString(wxT("No MAX_TIME gives some values written as \"-\" (see the report)."))
                         : wxString();
        const size_t maxTime = info.find("\nMAX_TIME = ", from) + 1;
        auto line = [&info](size_t at) { return wxString::FromUTF8(info.substr(at, info.find('\n', at) - at)); };
        return line(from) + wxT(" ") + line(maxTime) +
               (never ? wxT(" No MAX_TIME gives some others (see the report).") : wxT(""));
    }
    // The lines of that note ("" without one), one below the other.
    wxString Note() const {
        const std::string info = ReadTextFile(dir.Path() + "/SIM-INFO.txt");
        const size_t from = info.find("Values written as \"-\"");
        if (from == std::string::npos) return wxEmptyString;
        const size_t end = info.find("\n\n", from);
        return wxString::FromUTF8(info.substr(from, (end == std::string::npos ? info.size() - 1 : end) - from));
    }
    // What the report pane shows then: the note whole after the outcome, or
    // nothing (the pane closed).
    wxString FinishedReport() const {
        const wxString note = Note();
        return note.empty() ? wxString() : wxT("Simulation finished, with remarks:\n") + note;
    }
    wxString ReportShown() const { return win->ReportPane->IsShown() ? win->ReportText->GetValue() : wxString(); }
};

TEST_F(RunWindow, RunCompletesAndSavesItsResults) {
    LoadBox();
    ASSERT_EQ(win->ProjectStatus, 1);
    win->progress->SetValue(37);
    Press();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    EXPECT_FALSE(win->Button1->IsEnabled());
    EXPECT_TRUE(win->BtnStop->IsEnabled());
    EXPECT_EQ(win->BtnStop->GetLabel(), wxT("Stop Simulation"));
    EXPECT_FALSE(win->input_numrays->IsEnabled());
    EXPECT_LE(win->progress->GetValue(), 0) << "every run's progress starts from 0";
    // Changing the project is held off while the worker may use the room.
    TRoom* room = win->sala;
    wxCommandEvent none;
    DialogAnswers answers;
    win->OnNewProject(none);
    EXPECT_EQ(win->sala, room);

    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(win->progress->GetValue(), 100);
    EXPECT_EQ(win->Button1->GetLabel(), wxT("Start Simulation"));
    EXPECT_TRUE(win->Button1->IsEnabled());
    EXPECT_FALSE(win->BtnStop->IsEnabled());
    EXPECT_TRUE(win->input_numrays->IsEnabled());
    EXPECT_EQ(win->textinfo->GetValue(), wxT("Simulation finished"));
    EXPECT_EQ(win->StatusBar1->GetStatusText(), Finished());
    EXPECT_TRUE(ResultFile());
    EXPECT_EQ(win->Notebook2->GetSelection(), 1);

    // Opening the project again finds the saved responses of its one pair.
    win->Notebook2->ChangeSelection(0);
    win->LoadRoom((dir.Path() + "/box.txt").c_str());
    EXPECT_TRUE(win->sala->ResultsCreated);
    EXPECT_EQ(win->Notebook2->GetSelection(), 1);
    EXPECT_FALSE(win->sala->WorkerActive());
}

// Results of a project changed since they were computed are not shown as
// current: after the changed project is saved, and when it is opened again,
// the status bar says that they are out of date and when they were computed.
// A save without a change keeps them current.
TEST_F(RunWindow, ResultsOfAChangedProjectAreShownOutOfDate) {
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(win->StatusBar1->GetStatusText(), Finished());
    const std::string file = dir.Path() + "/box.txt";
    {
        DialogAnswers saving;
        ASSERT_TRUE(win->SaveRoom(file.c_str()));
    }
    EXPECT_EQ(win->StatusBar1->GetStatusText(), Reopened());
    ASSERT_TRUE(win->LoadRoom(file.c_str()));
    ASSERT_TRUE(win->sala->ResultsCreated);
    EXPECT_EQ(win->StatusBar1->GetStatusText(), Reopened());

    const wxString outOfDate = wxT("The results are out of date: they were computed on ");
    // An absorption changed in the file.
    const std::string original = ReadTextFile(file);
    std::string text = original;
    const size_t at = text.find("PLASTER 0.30 0.30 0.30");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 22, "PLASTER 0.30 0.30 0.20");
    WriteTextFile(file, text);
    ASSERT_TRUE(win->LoadRoom(file.c_str()));
    EXPECT_TRUE(win->StatusBar1->GetStatusText().StartsWith(outOfDate)) << win->StatusBar1->GetStatusText();
    EXPECT_TRUE(win->StatusBar1->GetStatusText().EndsWith(wxT(", and the project changed since then (materials).")))
        << win->StatusBar1->GetStatusText();
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/results_out_of_date.png"));

    // The ray count changed in the window and saved.
    WriteTextFile(file, original);
    ASSERT_TRUE(win->LoadRoom(file.c_str()));
    ASSERT_EQ(win->StatusBar1->GetStatusText(), Reopened());
    UseRayCount(wxT("300"));
    // Both are said: the count the sources trace, and that the results are
    // out of date.
    EXPECT_TRUE(win->StatusBar1->GetStatusText().StartsWith(wxT("Number of Rays: 300 is traced as ")))
        << win->StatusBar1->GetStatusText();
    EXPECT_NE(win->StatusBar1->GetStatusText().Find(outOfDate), wxNOT_FOUND) << win->StatusBar1->GetStatusText();
    EXPECT_TRUE(win->StatusBar1->GetStatusText().EndsWith(wxT("(sources)."))) << win->StatusBar1->GetStatusText();
}

// Opening another project after a run leaves nothing of the run on display:
// the status bar and the plots (their ranges included) start afresh.
TEST_F(RunWindow, AnotherProjectShowsNothingOfTheLastRun) {
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(win->StatusBar1->GetStatusText(), Finished());
    ASSERT_GT(win->My2DPlot->getNumGraphs(), 0u);
    ASSERT_EQ(win->progress->GetValue(), 100);
    const wxSize size = win->My2DPlot->GetSize();
    GL_Plot2D* fresh = new GL_Plot2D(0.0f, win->drawPanel, OrvexCanvasAttributes(), wxID_ANY, wxDefaultPosition, size);
    const TPoint3D freshX = fresh->GetXRange(), freshY = fresh->GetYRange();
    fresh->Destroy();
    ASSERT_NE(win->My2DPlot->GetYRange(), freshY);

    TestTempDir other;
    win->LoadRoom(other.File("other.txt", BoxProject()).c_str());
    EXPECT_EQ(win->StatusBar1->GetStatusText(), wxT(""));
    EXPECT_EQ(win->progress->GetValue(), 0) << "the gauge of the last run";
    EXPECT_FALSE(win->sala->ResultsCreated);
    for (GL_Plot2D* canvas : {win->My2DPlot, win->PlotParam}) {
        EXPECT_EQ(canvas->getNumGraphs(), 0u);
        EXPECT_EQ(canvas->GetYRange(), freshY);
    }
    // The responses' time axis spans the new project's responses, its
    // parameters' axis is as new.
    EXPECT_EQ(win->My2DPlot->GetXRange().x, 0.0);
    EXPECT_FLOAT_EQ((float)win->My2DPlot->GetXRange().y, (win->sala->MaxLength - 1) / win->sala->FSample);
    EXPECT_EQ(win->PlotParam->GetXRange(), freshX);
}

// The IR duration after runs: a stopped run's results are not worth keeping
// from a longer duration; a completed run's are this project's, and the
// question says how to go on.
TEST_F(RunWindow, LongerDurationAfterAStoppedAndAfterACompletedRun) {
    OrvexInstallErrorBox();
    LoadBox();
    Press();
    PressStop();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_TRUE(win->sala->ResultsCreated) << "the stopped run's matrix";
    DialogAnswers answers;
    win->input_irduration->SetValue(wxT("0.4"));
    EXPECT_TRUE(answers.messages.empty()) << answers.messages[0];
    EXPECT_NEAR(win->sala->GetMaxTime(), 0.4, 1e-6);
    EXPECT_EQ(win->input_irduration->GetValue(), wxT("0.4"));

    {
        DialogAnswers saving;
        ASSERT_TRUE(win->SaveRoom((dir.Path() + "/box.txt").c_str()));
    }
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(win->StatusBar1->GetStatusText(), Finished());
    answers.messages.clear();
    answers.answer = wxID_CANCEL;
    win->input_irduration->SetValue(wxT("0.8"));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].rfind("The results of this project hold impulse responses of 0.4 s", 0), 0u)
        << answers.messages[0];
    EXPECT_NEAR(win->sala->GetMaxTime(), 0.4, 1e-6);
    EXPECT_EQ(win->input_irduration->GetValue(), wxT("0.4"));
    EXPECT_GT(win->My2DPlot->getNumGraphs(), 0u);
    // The same after opening the project again, whose folder holds the results.
    win->LoadRoom((dir.Path() + "/box.txt").c_str());
    ASSERT_TRUE(win->sala->ResultsCreated);
    answers.messages.clear();
    answers.answer = wxID_OK;
    win->input_irduration->SetValue(wxT("0.8"));
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_NEAR(win->sala->GetMaxTime(), 0.8, 1e-6);
    EXPECT_FALSE(win->sala->ResultsCreated);
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u);
    SetErrorMessageHandler(nullptr);
}

TEST_F(RunWindow, InterruptedRunWaitsForItsWorkerAndSavesNothing) {
    LoadBox();
    for (int cycle = 0; cycle < 3; cycle++) {
        Press();
        ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
        PressStop();
        EXPECT_EQ(win->RunState, OrvexwxFrame::RunStopping);
        EXPECT_EQ(win->BtnStop->GetLabel(), wxT("Stopping"));
        EXPECT_FALSE(win->BtnStop->IsEnabled());
        EXPECT_FALSE(win->Button1->IsEnabled());
        Press();  // a press while stopping starts nothing
        PressStop();
        EXPECT_EQ(win->RunState, OrvexwxFrame::RunStopping);
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_FALSE(win->sala->WorkerActive());
        EXPECT_EQ(win->Button1->GetLabel(), wxT("Start Simulation"));
        EXPECT_TRUE(win->Button1->IsEnabled());
        EXPECT_NE(win->textinfo->GetValue(), wxT("Simulation finished"));
        EXPECT_FALSE(ResultFile());
    }
}

// A run whose clustering work folder cannot be made (APPDATA names a file)
// fails on the worker: the window stays, says so, and neither saves nor
// plots anything.
TEST_F(RunWindow, FailedRunKeepsTheWindowAndSavesNothing) {
    ScopedEnv appdata("APPDATA", dir.File("plain", "not a folder").c_str());
    CapturedErrors errors;
    LoadBox();
    Press();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(win->sala->LastRunFailed());
    EXPECT_TRUE(errors.Contains("The simulation failed: the clustering work folder cannot be made")) << errors.Last();
    EXPECT_EQ(win->textinfo->GetValue(), wxT("Simulation failed"));
    EXPECT_EQ(win->Button1->GetLabel(), wxT("Start Simulation"));
    EXPECT_TRUE(win->Button1->IsEnabled());
    EXPECT_TRUE(win->input_numrays->IsEnabled());
    EXPECT_FALSE(ResultFile());
    EXPECT_EQ(win->Notebook2->GetSelection(), 0) << "nothing plotted";
}

TEST_F(RunWindow, StartNeedsASavedProject) {
    DialogAnswers answers;
    Press();  // untitled
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Empty Project! Nothing to Simulate. Please save project first!");

    LoadBox();
    win->ProjectStatus = 2;
    answers.messages.clear();
    answers.answer = wxID_CANCEL;
    Press();
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Please save the project before simulating\n");
}

// The changed-project question: Cancel, and Yes with a save that does not
// happen, stop the command; No goes on without saving.
TEST_F(RunWindow, ChangedProjectQuestionDecidesWhetherNewProjectGoesOn) {
    struct Case {
        int answer;
        bool replaced;
    } cases[] = {{wxID_CANCEL, false}, {wxID_YES, false}, {wxID_NO, true}};
    for (const Case& c : cases) {
        LoadBox();
        win->ProjectStatus = 2;
        const std::string saved = TestTempDir::Read(dir.Path() + "/box.txt");
        DialogAnswers answers;
        answers.answer = c.answer;
        wxCommandEvent none;
        win->OnNewProject(none);
        EXPECT_FALSE(answers.messages.empty()) << c.answer;
        EXPECT_EQ(win->sala->NumPlanes == 0, c.replaced) << c.answer;
        EXPECT_EQ(win->ProjectStatus, c.replaced ? 0 : 2) << c.answer;
        EXPECT_EQ(TestTempDir::Read(dir.Path() + "/box.txt"), saved) << c.answer;
    }
}

TEST_F(RunWindow, SaveReplacesTheFileWholeAndKeepsTheOldOneOnFailure) {
    LoadBox();
    const std::string path = dir.Path() + "/box.txt";
    DialogAnswers answers;
    ASSERT_TRUE(win->SaveRoom(path.c_str()));
    const std::string first = TestTempDir::Read(path);
    EXPECT_NE(first.find("</PLANES>"), std::string::npos);
    // Loading the saved file and saving it again gives the same bytes.
    win->LoadRoom(path.c_str());
    ASSERT_TRUE(win->SaveRoom(path.c_str()));
    EXPECT_EQ(TestTempDir::Read(path), first);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0044, 0u) << "the project keeps ordinary permissions";
    EXPECT_EQ(win->sala->ProjectName, "box.txt");
    // A target that cannot be replaced (a folder) keeps what is there.
    const std::string folder = dir.Path() + "/taken.txt";
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(folder + "/inside");
    EXPECT_FALSE(win->SaveRoom(folder.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
    EXPECT_EQ(win->sala->ProjectName, "box.txt");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
    EXPECT_EQ(names.size(), 2u) << "no temporary file is left behind";
}

}  // namespace

namespace {

// "Quit" on a changed project: Cancel keeps the window and its changes, No
// closes it without asking again.
TEST_F(RunWindow, QuitAsksOnceAndCancelKeepsTheWindow) {
    LoadBox();
    win->ProjectStatus = 2;
    DialogAnswers answers;
    answers.answer = wxID_CANCEL;
    wxCommandEvent none;
    win->OnQuit(none);
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_FALSE(wxPendingDelete.Member(win));
    EXPECT_EQ(win->ProjectStatus, 2);

    answers.messages.clear();
    answers.answer = wxID_NO;
    win->OnQuit(none);
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(wxPendingDelete.Member(win)) << "the window is closing";
    GuiPump(2);
    win = nullptr;
}

}  // namespace

namespace {

// Closing the window during a run ends the run's worker before the room goes.
TEST_F(RunWindow, ClosingDuringARunEndsTheWorkerFirst) {
    LoadBox();
    UseRayCount(wxT("20000"));
    Press();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    TRoom* room = win->sala;
    DialogCatcher stopIt;
    stopIt.answer = wxID_YES;  // the question whether to stop the run
    EXPECT_TRUE(win->Close(false));
    ASSERT_EQ(stopIt.seen.size(), 1u);
    EXPECT_EQ(stopIt.seen[0].message, "A simulation is running.\nStop it and quit?");
    EXPECT_FALSE(room->WorkerActive());
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    GuiPump(2);
    win = nullptr;
}

}  // namespace

namespace {

// A hundred runs, each interrupted at another point (at once, after a round
// of events, in the response phase) or left to end: a press while the
// interrupted worker finishes starts nothing, and the next run starts as
// soon as the previous worker has ended and the timer has seen it.
TEST_F(RunWindow, HundredStartsAndStopsEachWaitForTheirWorker) {
    LoadBox();
    UseRayCount(wxT("40"));
    // The responses that the last finished run saved ("" before the first):
    // an interrupted run leaves them as they are.
    std::string saved;
    const auto savedNow = [&] { return ResultFile() ? TestTempDir::Read(dir.Path() + "/S001-R001.txt") : std::string(); };
    for (int cycle = 0; cycle < 100; cycle++) {
        Press();
        ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning) << cycle;
        // The test gives the timer's ticks itself, each at the point where it
        // wants one: a tick of the running timer would end a run that has
        // already finished while events are pumped.
        win->timer->Stop();
        if (cycle % 10 == 9) {  // left to end: saved
            ASSERT_TRUE(PumpUntilWorkerEnded()) << cycle;
            Tick();
            ASSERT_EQ(win->RunState, OrvexwxFrame::RunIdle) << cycle;
            EXPECT_EQ(win->textinfo->GetValue(), wxT("Simulation finished")) << cycle;
            EXPECT_TRUE(ResultFile()) << cycle;
            saved = savedNow();
            continue;
        }
        if (cycle % 3 == 1) GuiPump(1);
        if (cycle % 3 == 2) {
            for (int i = 0; i < 20000 && win->sala->PercentageStatus.load() < 50.0f && win->sala->WorkerActive(); i++)
                wxMilliSleep(1);
        }
        PressStop();
        ASSERT_EQ(win->RunState, OrvexwxFrame::RunStopping) << cycle;
        EXPECT_FALSE(win->Button1->IsEnabled()) << cycle;
        Press();  // ignored while the worker finishes
        PressStop();
        EXPECT_EQ(win->RunState, OrvexwxFrame::RunStopping) << cycle;
        ASSERT_TRUE(PumpUntilWorkerEnded()) << cycle;
        Tick();
        ASSERT_EQ(win->RunState, OrvexwxFrame::RunIdle) << cycle;
        EXPECT_EQ(win->Button1->GetLabel(), wxT("Start Simulation")) << cycle;
        EXPECT_TRUE(win->Button1->IsEnabled()) << cycle;
        EXPECT_TRUE(win->input_numrays->IsEnabled()) << cycle;
        EXPECT_EQ(savedNow(), saved) << cycle << ": an interrupted run saves nothing and removes nothing";
    }
    EXPECT_EQ(GuiAssertionCount(), 0);
}

}  // namespace

namespace {

// "Quit", or closing the window, while a run is on or while an interrupted
// run's worker finishes: the worker has ended before the window (and with it
// the room) goes.
TEST_F(RunWindow, QuitOrCloseDuringARunOrItsStopEndsTheWorkerFirst) {
    struct Case {
        bool stopFirst, viaQuit;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        if (win == nullptr) {
            win = new OrvexwxFrame(nullptr, wxID_ANY);
            win->Show();
            ASSERT_TRUE(GuiWaitShown(win));
        }
        LoadBox();
        UseRayCount(wxT("20000"));
        Press();
        ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
        if (c.stopFirst) PressStop();
        TRoom* room = win->sala;
        DialogCatcher stopIt;
        stopIt.answer = wxID_YES;  // the question whether to stop the run
        if (c.viaQuit) {
            wxCommandEvent quit(wxEVT_MENU, FILE_QUIT);
            win->GetEventHandler()->ProcessEvent(quit);
        } else {
            EXPECT_TRUE(win->Close(false));
        }
        EXPECT_TRUE(wxPendingDelete.Member(win)) << c.stopFirst << c.viaQuit;
        EXPECT_FALSE(room->WorkerActive()) << c.stopFirst << c.viaQuit;
        EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
        GuiPump(2);
        win = nullptr;
    }
}

}  // namespace

namespace {

// One source and eight receivers: eight pairs whose responses follow the
// tracing one after the other.
const char* const kEightReceivers =
    "0.5 3.0 1.2 0.3 0 LISTENER\n0.9 3.0 1.2 0.3 0 LISTENER\n1.3 3.0 1.2 0.3 0 LISTENER\n"
    "1.7 3.0 1.2 0.3 0 LISTENER\n2.1 3.0 1.2 0.3 0 LISTENER\n2.5 3.0 1.2 0.3 0 LISTENER\n"
    "2.9 3.0 1.2 0.3 0 LISTENER\n3.3 3.0 1.2 0.3 0 LISTENER\n";

class PairsRunWindow : public RunWindow {
protected:
    TRoom* StartEightPairs() {
        // Responses of 1 s, so that each pair takes a while.
        std::string project = BoxProject("LISTENER OMNI\n", kEightReceivers);
        project.replace(project.find("MAX_TIME = 0.2"), 14, "MAX_TIME = 1.0");
        win->LoadRoom(dir.File("pairs.txt", project).c_str());
        UseRayCount(wxT("20000"));
        GuiPump(2);
        Press();
        EXPECT_EQ(win->RunState, OrvexwxFrame::RunRunning);
        return win->sala;
    }
    static unsigned PairsWithResponses(TRoom* room) {
        unsigned n = 0;
        for (unsigned r = 0; r < room->NumReceivers; r++) n += room->spcresult[r][0]->ResponsesReady ? 1 : 0;
        return n;
    }
};

const wxString kStoppedText =
    wxT("Simulation stopped by the user: no results were saved, the project folder is as it was.");

// A stop during the tracing also stops the responses that the engine
// computes after an interrupted tracing: the worker ends after its current
// pair instead of computing all of them.
TEST_F(PairsRunWindow, StopDuringTheTracingEndsTheRunAfterOnePair) {
    CapturedErrors errors;
    TRoom* room = StartEightPairs();
    PressStop();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunStopping);
    // The timer's ticks come from the test, one a millisecond.
    win->timer->Stop();
    for (int i = 0; i < 60000 && win->RunState != OrvexwxFrame::RunIdle; i++) {
        Tick();
        wxMilliSleep(1);
    }
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    EXPECT_LT(PairsWithResponses(room), 8u);
    EXPECT_EQ(errors.Count(), 0) << "the user's own stop is no error: " << errors.Last();
    EXPECT_EQ(win->StatusBar1->GetStatusText(), kStoppedText);
    EXPECT_EQ(win->Button1->GetLabel(), wxT("Start Simulation"));
    EXPECT_TRUE(win->input_numrays->IsEnabled());
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/S001-R001.txt"));
}

// Closing the window during the tracing does not wait for every pair.
TEST_F(PairsRunWindow, ClosingDuringTheTracingEndsTheRunAfterOnePair) {
    CapturedErrors errors;
    TRoom* room = StartEightPairs();
    DialogCatcher stopIt;
    stopIt.answer = wxID_YES;  // the question whether to stop the run
    EXPECT_TRUE(win->Close(false));
    EXPECT_FALSE(room->WorkerActive());
    EXPECT_LT(PairsWithResponses(room), 8u);
    EXPECT_EQ(errors.Count(), 0) << errors.Last();
    GuiPump(3);
    win = nullptr;
}

// Quitting a changed project during a run: Yes ends the run before the save
// is offered; a save that does not happen keeps the window, idle.
TEST_F(PairsRunWindow, QuitWithSaveDuringARunEndsTheRunFirst) {
    CapturedErrors errors;
    DialogCatcher catcher;
    catcher.answer = wxID_YES;  // the question; the save dialog then gives no file
    TRoom* room = StartEightPairs();
    win->ProjectStatus = 2;
    wxCommandEvent quit(wxEVT_MENU, FILE_QUIT);
    win->GetEventHandler()->ProcessEvent(quit);
    EXPECT_FALSE(wxPendingDelete.Member(win));
    EXPECT_FALSE(room->WorkerActive());
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    EXPECT_EQ(win->Button1->GetLabel(), wxT("Start Simulation"));
    EXPECT_TRUE(win->Button1->IsEnabled());
    EXPECT_TRUE(win->input_numrays->IsEnabled());
    EXPECT_EQ(win->ProjectStatus, 2);
    GuiPump(3);
}

// A setting the room cannot take stops a save: the file keeps its bytes.
TEST_F(RunWindow, SaveStopsAtARefusedSetting) {
    LoadBox();
    const std::string path = dir.Path() + "/box.txt";
    const std::string before = TestTempDir::Read(path);
    DialogCatcher catcher;
    win->input_numrays->SetValue(wxT("-5"));
    EXPECT_FALSE(win->SaveRoom(path.c_str()));
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0].message,
              "Number of Rays: \"-5\" is refused (the count must be from 1 to 4294967295); the room keeps 92, which "
              "the field shows again");
    EXPECT_EQ(TestTempDir::Read(path), before);
}

}  // namespace

namespace {

// A lively box heard through a directivity whose responses last 2 s, with
// the late arrivals saved to the pair's ray file: the responses add such a
// response for each of some 36000 late arrivals, so the one pair takes far
// longer than 10 s when nothing stops it.
std::string LongPairProject(const TestTempDir& dir) {
    DAFFIRFile head = DAFFIRFile::Recipe(1);
    head.filterLength = 88200;
    head.grid.alphaPoints = 4;
    head.grid.betaPoints = 3;
    head.filter = [](const DAFFRecordInfo&, int, std::vector<float>& h) { h[0] = 1.0f; };
    const std::string headFile = dir.File("long.daff");
    EXPECT_TRUE(WriteDAFF(headFile, BuildDAFF(head)));
    std::string project = BoxProject("LISTENER " + headFile + "\n");
    for (auto [from, to] : {std::pair<std::string, std::string>{"MAX_TIME = 0.2", "MAX_TIME = 2.0"},
                            {"SAVE_LATE_RAYS = 0", "SAVE_LATE_RAYS = 1"},
                            {"PLASTER 0.30 0.30 0.30 0.30 0.30 0.30 0.30 0.30 0.30",
                             "PLASTER 0.10 0.10 0.10 0.10 0.10 0.10 0.10 0.10 0.10"}})
        project.replace(project.find(from), from.size(), to);
    return dir.File("long.txt", project);
}

// Stop while a long pair is computed: the worker ends at the next step of
// that pair, within seconds, and the status bar says that the user stopped
// the run; nothing is reported as an error and nothing is saved.
TEST_F(RunWindow, StopDuringALongPairEndsTheRunWithinSeconds) {
    win->LoadRoom(LongPairProject(dir).c_str());
    UseRayCount(wxT("20000"));
    GuiPump(2);
    CapturedErrors errors;
    DialogCatcher dialogs;
    Press();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    EXPECT_EQ(win->StatusBar1->GetStatusText(), wxT("Simulation running ..."));
    win->timer->Stop();  // the test gives the ticks itself
    TRoom* room = win->sala;
    for (int i = 0; i < 120000 && room->PercentageStatus.load() < 50.0f && room->WorkerActive(); i++)
        wxMilliSleep(1);
    ASSERT_TRUE(room->WorkerActive()) << "the responses are under way";

    PressStop();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunStopping);
    EXPECT_EQ(win->StatusBar1->GetStatusText(), wxT("Stopping the simulation ..."));
    for (int i = 0; i < 1000 && room->WorkerActive(); i++) wxMilliSleep(10);
    ASSERT_FALSE(room->WorkerActive()) << "the worker is still busy 10 s after the stop";
    Tick();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    EXPECT_FALSE(room->spcresult[0][0]->ResponsesReady);
    EXPECT_EQ(win->StatusBar1->GetStatusText(), kStoppedText);
    EXPECT_EQ(win->Button1->GetLabel(), wxT("Start Simulation"));
    EXPECT_EQ(errors.Count(), 0) << errors.Last();
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_FALSE(ResultFile());
}

}  // namespace

namespace {

const char* const kTwoReceivers = "3.0 3.0 1.2 0.3 0 LISTENER\n2.0 3.0 1.2 0.3 0 LISTENER\n";

// Results of a project are shown for that project only. "mod2.txt" (two
// receivers) is run to the end; the never-run "shoebox.txt" of the same
// folder, opened next, shows none of mod2's curves and says whose results
// the folder holds; a stopped run of it leaves mod2's results as they were,
// and the status bar says so.
TEST_F(RunWindow, AnotherProjectsResultsAreNotShownAndAStoppedRunKeepsThem) {
    CapturedErrors errors;
    const std::string mod2 = dir.File("mod2.txt", BoxProject("LISTENER OMNI\n", kTwoReceivers));
    win->LoadRoom(mod2.c_str());
    UseRayCount(wxT("100"));
    GuiPump(2);
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(win->textinfo->GetValue(), wxT("Simulation finished"));
    ASSERT_TRUE(std::filesystem::exists(dir.Path() + "/S001-R002.txt"));

    const std::string shoebox = dir.File("shoebox.txt", BoxProject("LISTENER OMNI\n", "1.5 2.5 1.0 0.3 0 LISTENER\n"));
    win->LoadRoom(shoebox.c_str());
    EXPECT_FALSE(win->sala->ResultsCreated);
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u) << "mod2's curves shown as shoebox's";
    EXPECT_EQ(win->PlotParam->getNumGraphs(), 0u);
    EXPECT_EQ(win->StatusBar1->GetStatusText(),
              wxT("The project folder holds the results of another project (mod2.txt): they are not shown."));
    GuiPump(3);
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/another_projects_results.png"));

    // A larger count, saved with the project (before the folder's state is
    // taken); the run is stopped.
    UseRayCount(wxT("20000"));
    GuiPump(2);
    const auto mod2Results = FolderSnapshot(dir.Path());
    DialogAnswers replace;  // the question whether to replace mod2's results
    replace.answer = wxID_YES;
    Press();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    ASSERT_EQ(replace.messages.size(), 1u);
    PressStop();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(win->StatusBar1->GetStatusText(),
              kStoppedText + wxT(" The project folder holds the results of another project (mod2.txt): they are "
                                 "not shown."));
    EXPECT_EQ(FolderSnapshot(dir.Path()), mod2Results) << "the stopped run changed the folder";

    // mod2.txt opened again shows its own results.
    win->LoadRoom(mod2.c_str());
    EXPECT_TRUE(win->sala->ResultsCreated);
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 2u);
    EXPECT_EQ(win->StatusBar1->GetStatusText(), Reopened());
    EXPECT_EQ(errors.Count(), 0) << errors.Last();
}

// Results without a whole record (an older version's, or a commit that a
// kill cut short) are shown, and the status bar says, in the words it uses
// for out-of-date results, that nothing tells where they come from: the
// record missing, cut, or random bytes. A save keeps saying so.
TEST_F(RunWindow, ResultsWithoutAWholeRecordAreShownAsOfUnknownOrigin) {
    const std::string file = dir.File("mod2.txt", BoxProject("LISTENER OMNI\n", kTwoReceivers));
    win->LoadRoom(file.c_str());
    UseRayCount(wxT("100"));
    GuiPump(2);
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(win->textinfo->GetValue(), wxT("Simulation finished"));
    const std::string record = dir.Path() + "/RESULTS-INFO.txt";
    const std::string whole = ReadTextFile(record);
    const wxString unknown =
        wxT("The results are out of date: they are of unknown origin (RESULTS-INFO.txt is missing or unreadable).");
    std::string noise;
    for (int k = 0; k < 300; k++) noise += (char)((k * 37 + 11) % 256);
    const struct {
        const char* record;
        std::string text;  // "" with no record
    } cases[] = {
        {"missing", ""},
        {"cut in its first line", whole.substr(0, 10)},
        {"cut in its fingerprint", whole.substr(0, whole.find("FINGERPRINT = ") + 20)},
        {"random bytes", noise},
    };
    for (const auto& c : cases) {
        CapturedErrors errors;
        std::filesystem::remove(record);
        if (!c.text.empty()) WriteTextFile(record, c.text);
        ASSERT_TRUE(win->LoadRoom(file.c_str())) << c.record;
        EXPECT_TRUE(win->sala->ResultsCreated) << c.record;
        EXPECT_EQ(win->My2DPlot->getNumGraphs(), 2u) << c.record;
        EXPECT_EQ(win->Notebook2->GetSelection(), 1) << c.record;
        EXPECT_EQ(win->StatusBar1->GetStatusText(), unknown) << c.record;
        EXPECT_TRUE(win->StatusBar1->IsShownOnScreen());
        EXPECT_EQ(errors.Count(), 0) << c.record << ": " << errors.Last();
    }
    GuiPump(3);
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/results_of_unknown_origin.png"));
    {
        DialogAnswers saving;
        ASSERT_TRUE(win->SaveRoom(file.c_str()));
    }
    EXPECT_TRUE(win->StatusBar1->GetStatusText().EndsWith(unknown)) << win->StatusBar1->GetStatusText();
    // The record back: the results are this project's and current again.
    WriteTextFile(record, whole);
    ASSERT_TRUE(win->LoadRoom(file.c_str()));
    EXPECT_EQ(win->StatusBar1->GetStatusText(), Reopened());
    EXPECT_TRUE(win->sala->ResultsCreated);
}

// A project folder that cannot be written: the run does not start, the
// window stays with its project, the error says why and the status bar that
// nothing changed; once the folder can be written the same project runs.
TEST_F(RunWindow, UnwritableProjectFolderKeepsTheWindowAndSaysWhy) {
    LoadBox();
    TRoom* room = win->sala;
    const auto before = FolderSnapshot(dir.Path());
    CapturedErrors errors;
    {
        ScopedReadOnlyFolder readOnly(dir.Path());
        Press();
    }
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    EXPECT_EQ(win->sala, room);
    EXPECT_EQ(win->ProjectStatus, 1);
    EXPECT_EQ(win->sala->NumPlanes, 6u);
    EXPECT_TRUE(errors.Contains(("The project folder " + dir.Path() +
                                 " cannot be written (Permission denied): nothing was started.")
                                    .c_str()))
        << errors.Last();
    EXPECT_EQ(win->StatusBar1->GetStatusText(), wxT("Simulation not started: the project folder is as it was."));
    EXPECT_EQ(win->Button1->GetLabel(), wxT("Start Simulation"));
    EXPECT_TRUE(win->Button1->IsEnabled());
    EXPECT_TRUE(win->input_numrays->IsEnabled());
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);

    Press();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(win->textinfo->GetValue(), wxT("Simulation finished"));
    EXPECT_TRUE(ResultFile());
}

// A result file that cannot take its place (a folder stands there): the
// window says which file and why, keeps its project, and the project folder
// keeps the results it held.
TEST_F(RunWindow, ResultThatCannotBeSavedKeepsTheWindowAndTheEarlierResults) {
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_TRUE(ResultFile());
    const std::string blocked = dir.Path() + "/S001-R001.txt";
    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
    TRoom* room = win->sala;
    const auto before = FolderSnapshot(dir.Path());
    CapturedErrors errors;
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(errors.Contains(("Impossivel abrir arquivo " + blocked + " para gravar (Is a directory)").c_str()))
        << errors.Last();
    EXPECT_EQ(win->textinfo->GetValue(),
              wxT("Simulation finished, but its results could not be saved: the project folder is as it was."));
    EXPECT_EQ(win->sala, room);
    EXPECT_EQ(win->ProjectStatus, 1);
    EXPECT_TRUE(win->Button1->IsEnabled());
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);
}

// Results that cannot be saved, as the user meets it: the engine's reasons
// come in one Error box, each once, shown while the status bar tells how
// the run ended, not that it is running.
TEST_F(RunWindow, ResultsThatCannotBeSavedAreToldInOneBox) {
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    const std::string blocked = dir.Path() + "/S001-R001.txt";
    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
    class Boxes : public wxModalDialogHook {
    public:
        explicit Boxes(wxStatusBar* bar) : bar_(bar) { Register(); }
        ~Boxes() override { Unregister(); }
        std::vector<std::pair<std::string, wxString>> seen;  // message, status bar meanwhile

    protected:
        int Enter(wxDialog* dialog) override {
            auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
            if (box == nullptr) return wxID_CANCEL;
            if (!seen.empty() && seen.back().first == box->GetMessage().ToStdString() && dialog == last_)
                return wxID_NONE;  // the same box through the hook again
            last_ = dialog;
            seen.emplace_back(box->GetMessage().ToStdString(), bar_->GetStatusText());
            return wxID_OK;
        }
        void Exit(wxDialog*) override {}

    private:
        wxStatusBar* bar_;
        wxDialog* last_ = nullptr;
    } boxes(win->StatusBar1);
    const ErrorMessageHandler previous = SetErrorMessageHandler(nullptr);
    OrvexInstallErrorBox();
    Press();
    const bool idle = PumpUntilIdle();
    GuiPump(5);
    SetErrorMessageHandler(previous);
    ASSERT_TRUE(idle);
    ASSERT_EQ(boxes.seen.size(), 1u);
    const std::string& message = boxes.seen[0].first;
    auto holds = [](const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; };
    EXPECT_TRUE(holds(message, "Impossivel abrir arquivo " + blocked + " para gravar (Is a directory)")) << message;
    // No line of it repeats another.
    std::vector<std::string> lines;
    for (size_t at = 0; at < message.size();) {
        const size_t end = std::min(message.find('\n', at), message.size());
        lines.push_back(message.substr(at, end - at));
        at = end + 1;
    }
    for (size_t i = 0; i < lines.size(); i++)
        for (size_t j = 0; j < lines.size(); j++)
            if (i != j && !lines[i].empty()) {
                EXPECT_FALSE(holds(lines[j], lines[i])) << message;
            }
    const wxString meanwhile = boxes.seen[0].second;
    EXPECT_FALSE(meanwhile.Contains(wxT("running"))) << meanwhile;
    EXPECT_TRUE(meanwhile.StartsWith(wxT("Simulation finished, but its results could not be saved"))) << meanwhile;
}

// A receiver outside the closed box: the start is refused, naming it; the
// window keeps its project and runs once the receiver is back inside.
TEST_F(RunWindow, AReceiverOutsideTheRoomIsRefusedAtTheStart) {
    win->LoadRoom(dir.File("box.txt", BoxProject("LISTENER OMNI\n", "5.0 3.0 1.2 0.3 0 LISTENER\n")).c_str());
    UseRayCount(wxT("100"));
    GuiPump(2);
    TRoom* room = win->sala;
    CapturedErrors errors;
    Press();
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    EXPECT_EQ(win->sala, room);
    EXPECT_EQ(win->sala->NumReceivers, 1u);
    EXPECT_TRUE(errors.Contains("Receiver 1 at (5.00, 3.00, 1.20) lies outside the room.")) << errors.Last();
    EXPECT_EQ(win->StatusBar1->GetStatusText(), wxT("Simulation not started: the project folder is as it was."));
    EXPECT_FALSE(ResultFile());

    win->sala->receiver[0]->Position = TPoint3D::Make(3.0, 3.0, 1.2);
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(win->textinfo->GetValue(), wxT("Simulation finished"));
    EXPECT_TRUE(ResultFile());
}

// The six planes of a closed block on the shoebox's floor, 1 x 1 m in plan
// under receiver 1 and `top` metres high, as lines of its project file.
std::string BlockUnderReceiver1(const std::string& top) {
    const std::string t = top;
    return "4 3.5 0.5 0 3.5 1.5 0 4.5 1.5 0 4.5 0.5 0 WALLS\n"
           "4 3.5 0.5 " + t + " 4.5 0.5 " + t + " 4.5 1.5 " + t + " 3.5 1.5 " + t + " WALLS\n"
           "4 3.5 0.5 0 4.5 0.5 0 4.5 0.5 " + t + " 3.5 0.5 " + t + " WALLS\n"
           "4 3.5 1.5 0 3.5 1.5 " + t + " 4.5 1.5 " + t + " 4.5 1.5 0 WALLS\n"
           "4 3.5 0.5 0 3.5 0.5 " + t + " 3.5 1.5 " + t + " 3.5 1.5 0 WALLS\n"
           "4 4.5 0.5 0 4.5 1.5 0 4.5 1.5 " + t + " 4.5 0.5 " + t + " WALLS\n";
}

// A receiver whose sphere reaches through the lid of a closed box into it is
// named, with the lid, in the report at the end of the run, which goes on.
TEST_F(RunWindow, AReceiverSphereReachingIntoAClosedBoxIsToldAtTheEnd) {
    std::string project = ReadTextFile(ORVEX_SOURCE_DIR "/examples/shoebox/shoebox.txt");
    // A closed 1 x 1 x 1 m box on the floor under receiver 1 (at 1.2 m,
    // radius 0.3 m): planes 7 to 12, its lid plane 8.
    const std::string box = BlockUnderReceiver1("1");
    ASSERT_NE(project.find("</PLANES>"), std::string::npos);
    project.insert(project.find("</PLANES>"), box);
    win->LoadRoom(dir.File("shoebox.txt", project).c_str());
    UseRayCount(wxT("500"));
    GuiPump(2);
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/S001-R002.txt"));
    GuiPump(5);
    const wxString report = win->ReportText->GetValue();
    EXPECT_TRUE(report.StartsWith(wxT("Simulation finished, with remarks:\n"))) << report;
    EXPECT_NE(report.Find(wxT("Warning: the sphere of receiver 1 at (4.00, 1.00, 1.20) (radius 0.30 m) reaches through "
                              "plane 8 into another closed space (1.00 m3)")),
              wxNOT_FOUND)
        << report;
}

// A receiver that no sound reached is named in the report at the end of the
// run, with where it may stand: here inside a closed block on the floor of
// a room without its ceiling, which the checks let through.
TEST_F(RunWindow, AReceiverThatNothingReachedIsNamedInTheReport) {
    std::string project = ReadTextFile(ORVEX_SOURCE_DIR "/examples/shoebox/shoebox.txt");
    const std::string ceiling = "4 0 0 3 0 4 3 6 4 3 6 0 3 WALLS\n";
    ASSERT_NE(project.find(ceiling), std::string::npos);
    project.erase(project.find(ceiling), ceiling.size());
    // A closed block of 1 x 1 x 2 m around receiver 1.
    const std::string block = BlockUnderReceiver1("2");
    project.insert(project.find("</PLANES>"), block);
    win->LoadRoom(dir.File("shoebox.txt", project).c_str());
    UseRayCount(wxT("500"));
    GuiPump(2);
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    GuiPump(5);
    const wxString report = win->ReportText->GetValue();
    EXPECT_TRUE(report.StartsWith(wxT("Simulation finished, with remarks:\n"))) << report;
    EXPECT_NE(report.Find(wxT("Warning: Receiver 1 at (4.00, 1.00, 1.20) was reached by nothing: no direct sound and "
                              "no arrival from any source. It may stand inside a solid, outside the room or behind "
                              "closed walls.")),
              wxNOT_FOUND)
        << report;
    EXPECT_EQ(report.Find(wxT("Receiver 2 at")), wxNOT_FOUND) << report;
}

// Fails the test unless w is shown on screen with a usable size, inside the
// window's client area (which a small screen holds whole).
void ExpectInView(wxWindow* w, wxFrame* frame, const char* what) {
    EXPECT_TRUE(w->IsShownOnScreen()) << what;
    const wxRect r = w->GetScreenRect();
    EXPECT_GE(r.width, 200) << what;
    EXPECT_GE(r.height, 40) << what;
    const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    EXPECT_TRUE(client.Contains(r)) << what << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height
                                    << " outside " << client.x << "," << client.y << " " << client.width << "x"
                                    << client.height;
    EXPECT_TRUE(wxRect(wxGetDisplaySize()).Contains(r)) << what;
}

// The shoebox of the examples without its ceiling runs. What the engine says
// at the end (the rays that left the room, a volume that cannot be trusted,
// a warning printed during the run) is shown whole in the report pane under
// the pages, in view on a 1024 x 700 screen, and begun in the status bar,
// whose tooltip holds the line whole; folded, the pane runs it on in one
// line. The project opened again tells the run's line in the same words.
// Close hides the pane; a closed room run next says nothing there.
TEST_F(RunWindow, ARoomThatLetsRaysOutIsToldAtTheEnd) {
    std::string project = ReadTextFile(ORVEX_SOURCE_DIR "/examples/shoebox/shoebox.txt");
    const std::string ceiling = "4 0 0 3 0 4 3 6 4 3 6 0 3 WALLS\n";
    ASSERT_NE(project.find(ceiling), std::string::npos);
    project.erase(project.find(ceiling), ceiling.size());
    ResizeTo(wxSize(1024, 700));
    win->LoadRoom(dir.File("shoebox.txt", project).c_str());
    UseRayCount(wxT("500"));
    GuiPump(2);
    EXPECT_FALSE(win->ReportPane->IsShown());
    Press();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    // A warning of the engine during the run, as its threads print them.
    utilPrintf("\nWarning: a remark of the engine during the run.\n");
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/S001-R002.txt"));
    GuiPump(5);
    const wxString report = win->ReportText->GetValue();
    EXPECT_TRUE(report.StartsWith(wxT("Simulation finished, with remarks:\n"))) << report;
    EXPECT_NE(report.Find(wxT(" rays (")), wxNOT_FOUND) << report;
    EXPECT_NE(report.Find(wxT("left the room: the room is not closed")), wxNOT_FOUND) << report;
    EXPECT_NE(report.Find(wxT("The volume from polygons cannot be trusted")), wxNOT_FOUND) << report;
    EXPECT_NE(report.Find(wxT("Warning: a remark of the engine during the run.")), wxNOT_FOUND) << report;
    ExpectInView(win->ReportText, win, "report");
    ExpectInView(win->Notebook2, win, "the pages above it");
    const wxString status = win->StatusBar1->GetStatusText();
    EXPECT_TRUE(status.StartsWith(wxT("Simulation finished, with remarks: "))) << status;
    EXPECT_NE(status.Find(wxT("left the room")), wxNOT_FOUND) << status;
    // The remark's count is the field's, with the rays aimed at the two
    // receivers said to come with it.
    ASSERT_EQ(win->input_numrays->GetValue(), wxT("492"));
    const wxString counted = wxT(" of 494 rays (");
    const wxString which = wxT(", the 492 of the ray pattern and 2 aimed at the receivers) left the room");
    for (const wxString& shown : {report, status}) {
        EXPECT_NE(shown.Find(counted), wxNOT_FOUND) << shown;
        EXPECT_NE(shown.Find(which), wxNOT_FOUND) << shown;
    }
    ASSERT_NE(win->StatusBar1->GetToolTip(), nullptr);
    EXPECT_EQ(win->StatusBar1->GetToolTip()->GetTip(), status);
    EXPECT_TRUE(win->textinfo->GetValue().StartsWith(wxT("Simulation finished\n")));
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/rays_left_the_room_1024x700.png"));

    // Folded, the pane's one line runs the report on with one blank after
    // its heading.
    wxCommandEvent fold(wxEVT_BUTTON, win->BtnFoldReport->GetId());
    fold.SetEventObject(win->BtnFoldReport);
    win->BtnFoldReport->GetEventHandler()->ProcessEvent(fold);
    ASSERT_TRUE(win->ReportSummary->IsShown());
    const wxString folded = win->ReportSummary->GetLabel();
    EXPECT_TRUE(folded.StartsWith(wxT("Simulation finished, with remarks: ") + report.AfterFirst(wxT('\n')).BeforeFirst(
                    wxT('\n'))))
        << folded;
    EXPECT_EQ(folded.Find(wxT(":  ")), wxNOT_FOUND) << folded;
    win->BtnFoldReport->GetEventHandler()->ProcessEvent(fold);

    // Opened again, the project's saved results tell the run's line word for word.
    wxString leak;
    for (const wxString& line : wxSplit(report, wxT('\n')))
        if (line.Find(wxT("left the room")) != wxNOT_FOUND) leak = line;
    ASSERT_TRUE(win->LoadRoom((dir.Path() + "/shoebox.txt").c_str()));
    GuiPump(2);
    const wxString reopened = win->ReportText->GetValue();
    EXPECT_NE(reopened.Find(wxT("\n") + leak + wxT("\n")), wxNOT_FOUND) << reopened << "\nnot the run's\n" << leak;
    EXPECT_EQ(win->StatusBar1->GetStatusText(), wxT("The saved results carry remarks of their run: ") + leak);

    wxCommandEvent close(wxEVT_BUTTON, win->BtnCloseReport->GetId());
    close.SetEventObject(win->BtnCloseReport);
    win->BtnCloseReport->GetEventHandler()->ProcessEvent(close);
    EXPECT_FALSE(win->ReportPane->IsShown());

    // The closed box says nothing more than its note on the values its
    // responses were too short for.
    win->LoadRoom(dir.File("box.txt", BoxProject()).c_str());
    UseRayCount(wxT("100"));
    DialogAnswers replace;  // the results of shoebox.txt in the folder go
    replace.answer = wxID_YES;
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(win->StatusBar1->GetStatusText(), Finished());
    EXPECT_EQ(ReportShown(), FinishedReport());
}

// Runs the project file with the engine as the console does and saves its
// results; stopped by the tracer's seam after ray `last` when it is given.
void RunAndSave(const std::string& file, long last = -1) {
    TRoom room;
    testing::internal::CaptureStdout();
    room.Load(file.c_str(), TRoom::LoadParts::Statistics);
    room.Threads = 1;
    if (last >= 0)
        room.RayEndHook = [&room, last](unsigned, unsigned RAY) {
            if ((long)RAY == last) room.StopSimulation();
        };
    const bool saved = room.CreateResults() && room.StartSimulation() && (room.WaitSimulation(), true) &&
                       room.SaveResults(true);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved);
}

// Results saved by a run carry the remarks of that run when their project
// is opened again: results that a stop cut short are partial (said first in
// the status bar), and every remark (the stop, the rays that left the room,
// a volume that cannot be trusted) stands in the report pane, in view on a
// 1024 x 700 screen. A save keeps the status bar's remark. A whole run's
// results say what that run saw; a record without remarks (the last
// version's) says nothing more.
TEST_F(RunWindow, ReopenedResultsTellTheRemarksOfTheirRun) {
    std::string open = ReadTextFile(ORVEX_SOURCE_DIR "/examples/shoebox/shoebox.txt");
    const std::string ceiling = "4 0 0 3 0 4 3 6 4 3 6 0 3 WALLS\n";
    ASSERT_NE(open.find(ceiling), std::string::npos);
    open.erase(open.find(ceiling), ceiling.size());
    open.replace(open.find(" 20000 "), 7, " 500 ");
    open.replace(open.find("MAX_TIME = 4.0"), 14, "MAX_TIME = 0.3");
    const std::string project = dir.File("open.txt", open);
    ResizeTo(wxSize(1024, 700));
    const wxString partial = wxT("The results are partial: the run was stopped after 300 of 494 rays (60.7 %). They "
                                 "are computed from the rays traced, spread over all directions: those of a coarser "
                                 "run of that many rays.");
    const wxString volume = EngineText(TRoom::UntrustedVolumeNotice()).Trim();

    RunAndSave(project, 299);
    CapturedErrors errors;
    ASSERT_TRUE(win->LoadRoom(project.c_str()));
    GuiPump(5);
    EXPECT_TRUE(win->sala->ResultsCreated);
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 2u);
    EXPECT_EQ(win->StatusBar1->GetStatusText(), partial);
    EXPECT_TRUE(win->StatusBar1->IsShownOnScreen());
    wxString report = win->ReportText->GetValue();
    const wxString heading = wxT("Remarks of the run that computed the saved results:\n");
    EXPECT_TRUE(report.StartsWith(heading + partial + wxT("\n"))) << report;
    EXPECT_NE(report.Find(wxT(" of 300 rays (")), wxNOT_FOUND) << report;
    EXPECT_NE(report.Find(wxT("left the room: the room is not closed")), wxNOT_FOUND) << report;
    EXPECT_TRUE(report.EndsWith(wxT("\n") + volume)) << report;
    ExpectInView(win->ReportText, win, "report");
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/partial_results_reopened_1024x700.png"));
    {
        DialogAnswers saving;
        ASSERT_TRUE(win->SaveRoom(project.c_str()));
    }
    EXPECT_NE(win->StatusBar1->GetStatusText().Find(partial), wxNOT_FOUND) << win->StatusBar1->GetStatusText();

    // A whole run of the same room: what it saw, without the stop.
    RunAndSave(project);
    ASSERT_TRUE(win->LoadRoom(project.c_str()));
    const wxString status = win->StatusBar1->GetStatusText();
    EXPECT_TRUE(status.StartsWith(wxT("The saved results carry remarks of their run: "))) << status;
    EXPECT_NE(status.Find(wxT(" of 494 rays (")), wxNOT_FOUND) << status;
    report = win->ReportText->GetValue();
    EXPECT_TRUE(report.StartsWith(heading)) << report;
    EXPECT_EQ(report.Find(wxT("partial")), wxNOT_FOUND) << report;
    EXPECT_TRUE(report.EndsWith(wxT("\n") + volume)) << report;

    // The same record without its remarks, as the last version wrote it.
    const std::string record = dir.Path() + "/RESULTS-INFO.txt";
    std::string text = ReadTextFile(record);
    const size_t at = text.find("RAYS TRACED = ");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, text.find("RAY FILES ") - at);
    WriteTextFile(record, text);
    ASSERT_TRUE(win->LoadRoom(project.c_str()));
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 2u);
    EXPECT_EQ(win->StatusBar1->GetStatusText(), wxT(""));
    EXPECT_FALSE(win->ReportPane->IsShown());
    EXPECT_EQ(errors.Count(), 0) << errors.Last();
}

// Results put aside by an edit take the remarks of their run out of the
// report pane with them: the pane says nothing of results not shown. The
// old value typed back brings both back.
TEST_F(RunWindow, ResultsPutAsideTakeTheRemarksOfTheirRunFromThePane) {
    std::string open = ReadTextFile(ORVEX_SOURCE_DIR "/examples/shoebox/shoebox.txt");
    const std::string ceiling = "4 0 0 3 0 4 3 6 4 3 6 0 3 WALLS\n";
    open.erase(open.find(ceiling), ceiling.size());
    open.replace(open.find(" 20000 "), 7, " 500 ");
    open.replace(open.find("MAX_TIME = 4.0"), 14, "MAX_TIME = 0.3");
    const std::string project = dir.File("open.txt", open);
    ResizeTo(wxSize(1024, 700));
    RunAndSave(project, 299);
    ASSERT_TRUE(win->LoadRoom(project.c_str()));
    const wxString heading = wxT("Remarks of the run that computed the saved results:");
    ASSERT_TRUE(win->ReportText->GetValue().Contains(heading)) << win->ReportText->GetValue();
    const wxString old = win->input_humidity->GetValue();
    win->input_humidity->SetValue(wxT("80"));
    GuiPump(2);
    EXPECT_FALSE(win->sala->ResultsCreated);
    EXPECT_FALSE(win->ReportPane->IsShown() && win->ReportText->GetValue().Contains(heading))
        << win->ReportText->GetValue();
    EXPECT_FALSE(win->ReportText->GetValue().Contains(wxT("The results are partial"))) << win->ReportText->GetValue();
    win->input_humidity->SetValue(old);
    GuiPump(2);
    EXPECT_TRUE(win->sala->ResultsCreated);
    EXPECT_TRUE(win->ReportPane->IsShownOnScreen());
    const wxString pane = win->ReportText->GetValue();
    const size_t first = pane.find(heading);
    EXPECT_TRUE(first != wxString::npos && pane.find(heading, first + 1) == wxString::npos) << "said once:\n" << pane;
}

// A mistyped MAX_TIME (40000 s): the buffers of the responses would not
// fit into the memory. The start is refused with the setting and the memory
// it would need; the window keeps its project.
TEST_F(RunWindow, ResponsesTooLongForTheMemoryAreRefusedAtTheStart) {
    const double physical = (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGESIZE);
    if (physical > 120.0 * 1073741824.0) GTEST_SKIP() << "this machine has the memory for it";
    std::string project = BoxProject();
    project.replace(project.find("MAX_TIME = 0.2"), 14, "MAX_TIME = 40000");
    win->LoadRoom(dir.File("box.txt", project).c_str());
    GuiPump(2);
    ASSERT_EQ(win->input_irduration->GetValue(), wxT("40000.0"));
    TRoom* room = win->sala;
    const auto before = FolderSnapshot(dir.Path());
    CapturedErrors errors;
    Press();
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    EXPECT_EQ(win->sala, room);
    EXPECT_EQ(win->ProjectStatus, 1);
    EXPECT_TRUE(errors.Contains("MAX_TIME = 40000.00 s is too long")) << errors.Last();
    EXPECT_TRUE(errors.Contains("GiB of memory")) << errors.Last();
    EXPECT_EQ(win->StatusBar1->GetStatusText(), wxT("Simulation not started: the project folder is as it was."));
    EXPECT_TRUE(win->Button1->IsEnabled());
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);
}

}  // namespace

namespace {

// Quit, or closing the window, during a run asks whether to stop it: No
// keeps the run going and the window open, and the run then ends as usual.
TEST_F(RunWindow, QuitDuringARunAsksAndNoKeepsItGoing) {
    LoadBox();
    for (bool viaQuit : {true, false}) {
        Press();
        ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
        DialogCatcher no;
        no.answer = wxID_NO;
        if (viaQuit) {
            wxCommandEvent quit(wxEVT_MENU, FILE_QUIT);
            win->GetEventHandler()->ProcessEvent(quit);
        } else {
            EXPECT_FALSE(win->Close(false));
        }
        ASSERT_EQ(no.seen.size(), 1u) << viaQuit;
        EXPECT_EQ(no.seen[0].message, "A simulation is running.\nStop it and quit?");
        EXPECT_FALSE(wxPendingDelete.Member(win));
        EXPECT_NE(win->RunState, OrvexwxFrame::RunIdle) << "the run goes on";
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_EQ(win->textinfo->GetValue(), wxT("Simulation finished"));
    }
}

// Stop shows again the results that the folder still holds (the plots and
// the pair tables as before the run), with the remark that they are out of
// date (the ray count changed since), and clears the gauge.
TEST_F(RunWindow, StopShowsTheSavedResultsAgainAndClearsTheGauge) {
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_TRUE(ResultFile());
    const unsigned curves = win->My2DPlot->getNumGraphs(), parameters = win->PlotParam->getNumGraphs();
    ASSERT_GT(curves, 0u);
    const wxColour shown = win->SRPlotGrid->GetCellBackgroundColour(0, 0);
    UseRayCount(wxT("20000"));
    Press();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u) << "the run's own results are on the way";
    PressStop();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(win->StatusBar1->GetStatusText().StartsWith(
        kStoppedText + wxT(" The results are out of date: they were computed on ")))
        << win->StatusBar1->GetStatusText();
    EXPECT_EQ(win->progress->GetValue(), 0);
    EXPECT_TRUE(win->sala->ResultsCreated);
    EXPECT_TRUE(win->HoldsProjectResults());
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), curves);
    EXPECT_EQ(win->PlotParam->getNumGraphs(), parameters);
    EXPECT_EQ(win->SRPlotGrid->GetCellBackgroundColour(0, 0), shown);
}

// "Number of Rays" shows the count that the sources trace once the project
// is saved and once a run has ended, with the status bar telling at Save.
TEST_F(RunWindow, TheRayCountFieldShowsTheCountInUse) {
    LoadBox();
    const unsigned traced = 299292;  // the pattern's count nearest 300000
    win->input_numrays->SetValue(wxT("300000"));
    DialogCatcher savedBox;
    ASSERT_TRUE(win->SaveRoom((dir.Path() + "/box.txt").c_str()));
    EXPECT_EQ(win->input_numrays->GetValue(), wxString::Format(wxT("%u"), traced));
    EXPECT_EQ(win->StatusBar1->GetStatusText(),
              wxString::Format(wxT("Number of Rays: 300000 is traced as %u, the nearest count of the ray pattern"),
                               traced));
    EXPECT_EQ(win->ProjectStatus, 1);

    // Typed again without a change of the sources' count, the project is not
    // changed and runs as it is; the field shows the count after the run.
    UseRayCount(wxT("100"));
    win->input_numrays->SetValue(wxT("95"));
    ASSERT_EQ(win->ProjectStatus, 1);
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(win->textinfo->GetValue(), wxT("Simulation finished"));
    EXPECT_EQ(win->input_numrays->GetValue(), wxT("92"));
    EXPECT_EQ(win->sala->GetNumRays(), 92u);
}

}  // namespace

namespace {

// A start that the folder refuses, and a stop, show again the results that
// the folder holds, with the remark that they are out of date when the
// project changed since; the gauge of the last run is cleared.
TEST_F(RunWindow, RefusedStartAndStopShowTheSavedResultsWithTheirRemark) {
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(win->progress->GetValue(), 100);
    const unsigned curves = win->My2DPlot->getNumGraphs();
    ASSERT_GT(curves, 0u);
    const wxColour shown = win->SRPlotGrid->GetCellBackgroundColour(0, 0);
    // One full stop between the outcome and the remark.
    const wxString outOfDate = wxT(" The results are out of date: they were computed on ");

    // Still current: the outcome, then the remark of the results shown again.
    CapturedErrors errors;
    {
        ScopedReadOnlyFolder readOnly(dir.Path());
        Press();
    }
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    EXPECT_EQ(errors.Count(), 1) << errors.Last();
    EXPECT_EQ(win->StatusBar1->GetStatusText(),
              ThenReopened(wxT("Simulation not started: the project folder is as it was.")));
    EXPECT_EQ(win->progress->GetValue(), 0);
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), curves);
    EXPECT_EQ(win->SRPlotGrid->GetCellBackgroundColour(0, 0), shown);
    EXPECT_TRUE(win->HoldsProjectResults());

    // A larger ray count, saved: the saved results are out of date.
    UseRayCount(wxT("20000"));
    for (bool stop : {false, true}) {
        if (stop) {
            Press();
            ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
            PressStop();
            ASSERT_TRUE(PumpUntilIdle());
        } else {
            ScopedReadOnlyFolder readOnly(dir.Path());
            Press();
        }
        const wxString status = win->StatusBar1->GetStatusText();
        const wxString outcome = stop ? kStoppedText : wxString(wxT("Simulation not started: the project folder is as it was."));
        EXPECT_TRUE(status.StartsWith(outcome + outOfDate)) << status;
        EXPECT_TRUE(status.EndsWith(wxT("(sources)."))) << status;
        EXPECT_EQ(win->progress->GetValue(), 0) << stop;
        EXPECT_EQ(win->My2DPlot->getNumGraphs(), curves) << stop;
        EXPECT_EQ(win->SRPlotGrid->GetCellBackgroundColour(0, 0), shown) << stop;
    }
}

// Saved responses that are missing or cannot be read are named with their
// pair: in the status bar and in the report pane, in view at 1024 x 700.
// The other pair is shown; with no pair readable nothing is.
TEST_F(RunWindow, MissingOrDamagedSavedResultsAreNamed) {
    const std::string project = dir.File("two.txt", BoxProject("LISTENER OMNI\n", kTwoReceivers));
    ResizeTo(wxSize(1024, 700));
    win->LoadRoom(project.c_str());
    UseRayCount(wxT("100"));
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    const std::string first = dir.Path() + "/S001-R001.txt", second = dir.Path() + "/S001-R002.txt";
    ASSERT_TRUE(std::filesystem::exists(second));

    std::filesystem::remove(first);
    std::filesystem::create_directory(first);
    ASSERT_TRUE(win->LoadRoom(project.c_str()));
    GuiPump(5);
    wxString status = win->StatusBar1->GetStatusText();
    EXPECT_EQ(status, ThenReopened(wxT("A saved response cannot be read, its pair is not shown: S001-R001.txt "
                                       "(source 1, receiver 1): a folder stands in the place of the file")));
    // The note of the results shown follows.
    EXPECT_EQ(win->ReportText->GetValue(),
              wxT("These saved responses cannot be read; their pairs are not shown:\nS001-R001.txt (source 1, "
                  "receiver 1): a folder stands in the place of the file") +
                  (Note().empty() ? wxString() : wxT("\nRemarks of the run that computed the saved results:\n") + Note()));
    ExpectInView(win->ReportText, win, "report");
    EXPECT_GT(win->My2DPlot->getNumGraphs(), 0u) << "the readable pair";
    // The unreadable pair's cell shows no curve colour.
    EXPECT_EQ(win->SRPlotGrid->GetCellBackgroundColour(0, 0), wxColour(100, 100, 100));
    EXPECT_NE(win->SRPlotGrid->GetCellBackgroundColour(0, 1), wxColour(100, 100, 100));
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/damaged_saved_results_1024x700.png"));

    // A file cut short.
    std::filesystem::remove(first);
    WriteTextFile(first, "0.5\n0.25\n");
    ASSERT_TRUE(win->LoadRoom(project.c_str()));
    status = win->StatusBar1->GetStatusText();
    EXPECT_TRUE(status.StartsWith(wxT("A saved response cannot be read, its pair is not shown: S001-R001.txt (source "
                                      "1, receiver 1): line 3: the file ends after 2 of ")))
        << status;

    // And the other one missing: no pair to show, both named.
    std::filesystem::remove(second);
    ASSERT_TRUE(win->LoadRoom(project.c_str()));
    status = win->StatusBar1->GetStatusText();
    EXPECT_TRUE(status.StartsWith(wxT("A saved response cannot be read, its pair is not shown: S001-R001.txt")))
        << status;
    EXPECT_TRUE(status.EndsWith(wxT(" (and 1 more)"))) << status;
    EXPECT_NE(win->ReportText->GetValue().Find(wxT("S001-R002.txt (source 1, receiver 2): the file is missing")),
              wxNOT_FOUND);
    ExpectInView(win->ReportText, win, "report");
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u);
    EXPECT_FALSE(win->sala->ResultsCreated);

    // Every response file gone, while the record says that they were
    // this project's.
    std::filesystem::remove(first);
    ASSERT_TRUE(win->LoadRoom(project.c_str()));
    EXPECT_EQ(win->StatusBar1->GetStatusText(),
              wxT("The saved results are not shown: a response file is missing, S001-R001.txt (source 1, receiver 1) "
                  "(and 1 more)"));
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u);

    // A project that was never run says nothing.
    std::filesystem::remove(dir.Path() + "/RESULTS-INFO.txt");
    ASSERT_TRUE(win->LoadRoom(project.c_str()));
    EXPECT_EQ(win->StatusBar1->GetStatusText(), wxT(""));
    EXPECT_FALSE(win->ReportPane->IsShown());
}

// One run per Start: a Stop that arrives once the run has ended (the click
// queued as it ended) starts nothing, and Start does nothing while a run is
// on.
TEST_F(RunWindow, AStopArrivingAfterTheEndStartsNothing) {
    LoadBox();
    Press();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    Press();  // a second Start during the run
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(win->StatusBar1->GetStatusText(), Finished());
    const std::string saved = ReadTextFile(dir.Path() + "/RESULTS-INFO.txt");
    PressStop();
    GuiPump(3);
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    EXPECT_FALSE(win->sala->WorkerActive());
    EXPECT_FALSE(win->BtnStop->IsEnabled());
    EXPECT_EQ(win->StatusBar1->GetStatusText(), Finished());
    EXPECT_EQ(ReadTextFile(dir.Path() + "/RESULTS-INFO.txt"), saved);
}

// A long status line, cut by the status bar at 1380 and at 1024 px, can be
// read whole in its tooltip; an empty line has none.
TEST_F(RunWindow, ALongStatusLineIsWholeInItsTooltip) {
    const wxString text =
        wxT("The results are out of date: they were computed on 2026-12-15 08:00:00 UTC, and the project changed "
            "since then (materials, sources, receivers, simulation settings, environment, planes). A second "
            "sentence follows it to the end.");
    for (int width : {1380, 1024}) {
        ResizeTo(wxSize(width, 700));
        win->ShowStatus(text);
        GuiPump(2);
        EXPECT_GT(win->StatusBar1->GetTextExtent(text).x, win->StatusBar1->GetSize().x) << width;
        ASSERT_NE(win->StatusBar1->GetToolTip(), nullptr) << width;
        EXPECT_EQ(win->StatusBar1->GetToolTip()->GetTip(), text) << width;
    }
    win->ShowStatus(wxEmptyString);
    EXPECT_EQ(win->StatusBar1->GetToolTip(), nullptr);
}

// Start stays disabled for a project without a source or a receiver, and
// its tooltip says what is missing.
TEST_F(RunWindow, StartSaysWhyItIsDisabled) {
    struct Case {
        const char* sources;
        const char* receivers;
        const char* why;
    } cases[] = {
        {"", "", "The project has no source and no receiver"},
        {"", "3.0 3.0 1.2 0.3 0 LISTENER\n", "The project has no source:"},
        {"1.0 1.0 1.5 100 0 0 0 SPEAKER NONE\n", "", "The project has no receiver:"},
        {"1.0 1.0 1.5 100 0 0 0 SPEAKER NONE\n", "3.0 3.0 1.2 0.3 0 LISTENER\n", nullptr},
    };
    for (const Case& c : cases) {
        std::string project = BoxProject("LISTENER OMNI\n", c.receivers);
        const std::string source = "1.0 1.0 1.5 100 0 0 0 SPEAKER NONE\n";
        project.replace(project.find(source), source.size(), c.sources);
        ASSERT_TRUE(win->LoadRoom(dir.File("box.txt", project).c_str()));
        EXPECT_EQ(win->Button1->IsEnabled(), c.why == nullptr) << c.sources << c.receivers;
        const wxToolTip* tip = win->Button1->GetToolTip();
        if (c.why == nullptr) {
            EXPECT_EQ(tip, nullptr);
        } else {
            ASSERT_NE(tip, nullptr) << c.why;
            EXPECT_TRUE(tip->GetTip().StartsWith(wxString::FromUTF8(c.why))) << tip->GetTip();
        }
    }
}

}  // namespace

namespace {

class ResultsWindow : public RunWindow {
protected:
    // The vertices that each curve of a canvas was drawn with, in a frame of
    // its page (1 responses, 2 parameters) brought to the front.
    std::vector<size_t> Drawn(GL_Plot2D* canvas, int page) {
        win->Notebook2->ChangeSelection(page);
        GuiPumpUntil([&] { return canvas->IsShownOnScreen(); });
        EXPECT_TRUE(canvas->RenderFrame()) << "page " << page << " not on screen";
        std::vector<size_t> n;
        for (unsigned g = 0; g < canvas->getNumGraphs(); g++) n.push_back(canvas->DrawnVertices(g));
        return n;
    }
    static void Select(wxChoice* choice, int item) {
        choice->SetSelection(item);
        wxCommandEvent ev(wxEVT_CHOICE, choice->GetId());
        ev.SetEventObject(choice);
        ev.SetInt(item);
        choice->GetEventHandler()->ProcessEvent(ev);
    }
    static void ClickCell(wxGrid* grid, int row, int col) {
        wxGridEvent ev(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, col);
        grid->GetEventHandler()->ProcessEvent(ev);
    }
    // Runs the project text as box.txt of dir at 100 rays, with no box
    // shown on the way; the project file.
    std::string RunBox(const std::string& text) {
        const std::string file = dir.File("box.txt", text);
        EXPECT_TRUE(win->LoadRoom(file.c_str()));
        UseRayCount(wxT("100"));
        DialogCatcher boxes;
        Press();
        EXPECT_TRUE(PumpUntilIdle());
        for (const auto& b : boxes.seen) ADD_FAILURE() << b.title << ": " << b.message;
        return file;
    }
    // The lines of a text from the one at from to the end of its block,
    // without their trailing blanks.
    static std::vector<wxString> BlockFrom(const std::string& text, size_t from) {
        std::vector<wxString> lines;
        for (size_t at = from; at < text.size() && text[at] != '\n';) {
            const size_t end = text.find('\n', at);
            wxString line = wxString::FromUTF8(text.substr(at, end - at));
            lines.push_back(line.Trim());
            at = end + 1;
        }
        return lines;
    }
    void Open(const std::string& project) {
        CommandDialogs dialogs;
        dialogs.paths.push_back(project);
        Choose("File", "Open");
    }
};

// A saved response cut short (to its first third: the direct sound stands
// in it), missing, or a folder in its place: its pair draws nothing in any
// view of either page and takes no part in the scale, its cell cannot be
// clicked into showing, and the intact pair is drawn. At 1024 x 700.
TEST_F(ResultsWindow, AnUnreadableResponseIsDrawnInNoViewAndHidesOnlyItsPair) {
    const std::string project = dir.File("two.txt", BoxProject("LISTENER OMNI\n", kTwoReceivers));
    ResizeTo(wxSize(1024, 700));
    Open(project);
    UseRayCount(wxT("100"));
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    const std::string first = dir.Path() + "/S001-R001.txt";
    const std::string whole = ReadTextFile(first);
    ASSERT_GT(whole.size(), 3000u);
    const struct {
        const char* what;
        std::function<void()> make;
        const char* why;  // what the status bar says of the pair
    } cases[] = {
        {"cut", [&] { WriteTextFile(first, whole.substr(0, whole.size() / 3)); }, ": line "},
        {"missing", [&] { std::filesystem::remove(first); }, ": the file is missing"},
        {"folder", [&] { std::filesystem::create_directory(first); }, ": a folder stands in the place of the file"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(first);
        c.make();
        CapturedErrors errors;
        Select(win->graphChoice, 0);
        Select(win->graphChoiceParam, 0);
        Open(project);
        EXPECT_EQ(errors.Count(), 0) << c.what << ": " << errors.Last();
        const wxString status = win->StatusBar1->GetStatusText();
        EXPECT_TRUE(status.StartsWith(wxT("A saved response cannot be read, its pair is not shown: S001-R001.txt "
                                          "(source 1, receiver 1)") +
                                      wxString::FromUTF8(c.why)))
            << c.what << ": " << status;
        EXPECT_TRUE(win->StatusBar1->IsShownOnScreen());
        ASSERT_EQ(win->My2DPlot->getNumGraphs(), 2u) << c.what;
        EXPECT_EQ(win->SRPlotGrid->GetCellBackgroundColour(0, 0), wxColour(100, 100, 100)) << c.what;
        EXPECT_NE(win->SRPlotGrid->GetCellBackgroundColour(0, 1), wxColour(100, 100, 100)) << c.what;

        // Every view of the responses: the second pair alone, and alone
        // setting the scale.
        for (int view = 0; view <= 4; view++) {
            Select(win->graphChoice, view);
            const std::vector<size_t> drawn = Drawn(win->My2DPlot, 1);
            ASSERT_EQ(drawn.size(), 2u);
            EXPECT_EQ(drawn[0], 0u) << c.what << ", view " << view;
            EXPECT_GT(drawn[1], 0u) << c.what << ", view " << view;
            const TGraph* intact = win->My2DPlot->graph[1];
            EXPECT_EQ((float)win->My2DPlot->MaxData.y, (float)intact->DataMax.y) << c.what << ", view " << view;
            if (view != 2 && view != 3) {  // the decays reach minus infinity
                EXPECT_EQ((float)win->My2DPlot->MinData.y, (float)intact->DataMin.y) << c.what << ", view " << view;
            }
            if (view == 0) {
                EXPECT_TRUE(GuiSaveWindowPicture(
                    win, std::string(ORVEX_BINARY_DIR) + "/unreadable_response_" + c.what + "_1024x700.png"));
            }
        }
        // Every parameter that the intact pair's response gives (a response
        // of 0.2 s gives no T60: its curve is left out as the table's "-").
        for (int p = 0; p < 9; p++) {
            Select(win->graphChoiceParam, p);
            const std::vector<size_t> drawn = Drawn(win->PlotParam, 2);
            ASSERT_EQ(drawn.size(), 2u);
            EXPECT_EQ(drawn[0], 0u) << c.what << ", parameter " << p;
            bool given = false;
            for (const TMonoParams& m : win->sala->spcresult[1][0]->Param)
                given = given || std::isfinite(ResultParameter(m, p));
            EXPECT_EQ(drawn[1] > 0, given) << c.what << ", parameter " << p;
        }
        EXPECT_EQ(win->SRPlotParamGrid->GetCellBackgroundColour(0, 0), wxColour(100, 100, 100)) << c.what;

        // A click on the unreadable pair's cell shows nothing; the intact
        // pair's cell hides and shows its curve.
        ClickCell(win->SRPlotGrid, 0, 0);
        EXPECT_EQ(win->SRPlotGrid->GetCellBackgroundColour(0, 0), wxColour(100, 100, 100)) << c.what;
        EXPECT_EQ(Drawn(win->My2DPlot, 1)[0], 0u) << c.what;
        ClickCell(win->SRPlotGrid, 0, 1);
        EXPECT_EQ(Drawn(win->My2DPlot, 1)[1], 0u) << c.what;
        ClickCell(win->SRPlotGrid, 0, 1);
        EXPECT_GT(Drawn(win->My2DPlot, 1)[1], 0u) << c.what;
    }
}

// Save As names another project file, while the results on display are the
// former file's. In the same folder they are hidden and the status bar says
// whose they are, as opening the saved file says; in an empty folder nothing
// is shown or said; in a folder whose results' record names the saved file,
// those are shown. A Start over another project's results asks first, naming
// it: No leaves the folder as it was, Yes runs and replaces them.
TEST_F(ResultsWindow, SaveAsShowsOnlyTheSavedProjectsResultsAndStartAsksBeforeReplacingOthers) {
    ResizeTo(wxSize(1024, 700));
    const std::string hall = dir.File("hall.txt", BoxProject("LISTENER OMNI\n", kTwoReceivers));
    Open(hall);
    UseRayCount(wxT("100"));
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    // The gauge told the run of the file saved away: Save As into an empty
    // folder empties it with the results.
    ASSERT_EQ(win->progress->GetValue(), 100);
    {
        TestTempDir fresh;
        CommandDialogs save;
        save.paths.push_back(fresh.Path() + "/hall.txt");
        Choose("File", "Save");
        EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u);
        EXPECT_EQ(win->progress->GetValue(), 0);
    }
    TestTempDir empty, copy;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        if (e.is_regular_file()) std::filesystem::copy_file(e.path(), copy.Path() + "/" + e.path().filename().string());
    const std::string other =
        "The project folder holds the results of another project (hall.txt): they are not shown.";
    const struct {
        const char* what;
        std::string path;
        size_t curves;
        wxString status;
    } cases[] = {
        {"the same folder, another name", dir.Path() + "/hall2.txt", 0, wxString::FromUTF8(other)},
        {"an empty folder", empty.Path() + "/hall.txt", 0, wxString()},
        {"a folder with the results of hall.txt", copy.Path() + "/hall.txt", 2, Reopened()},
    };
    for (const auto& c : cases) {
        Open(hall);
        ASSERT_EQ(win->My2DPlot->getNumGraphs(), 2u) << c.what;
        ASSERT_EQ(win->StatusBar1->GetStatusText(), Reopened()) << c.what;
        {
            CommandDialogs save;
            save.paths.push_back(c.path);
            Choose("File", "Save");
        }
        ASSERT_EQ(win->ProjectStatus, 1) << c.what;
        EXPECT_EQ(win->GetTitle(), wxT("ORVEX - ") + wxString::FromUTF8(std::filesystem::path(c.path).filename().c_str()));
        EXPECT_EQ(win->StatusBar1->GetStatusText(), c.status) << c.what;
        EXPECT_TRUE(win->StatusBar1->IsShownOnScreen());
        const std::vector<size_t> drawn = Drawn(win->My2DPlot, 1);
        EXPECT_EQ(drawn.size(), c.curves) << c.what;
        for (size_t n : drawn) EXPECT_GT(n, 0u) << c.what;
        EXPECT_EQ(win->PlotParam->getNumGraphs(), c.curves) << c.what;
        EXPECT_EQ(win->SRPlotGrid->GetCellBackgroundColour(0, 0) == wxColour(100, 100, 100), c.curves == 0) << c.what;
        if (c.curves == 0 && !c.status.empty()) {
            EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/save_as_another_projects_results_1024x700.png"));
        }
    }

    const std::string question =
        "The project folder holds the results of another project (hall.txt).\nThe simulation of hall2.txt replaces "
        "them. Start the simulation?";
    // Start straight after Save As asks before it replaces hall.txt's
    // results; No runs nothing.
    Open(hall);
    {
        CommandDialogs save;
        save.paths.push_back(dir.Path() + "/hall2.txt");
        Choose("File", "Save");
    }
    ASSERT_EQ(win->GetTitle(), wxT("ORVEX - hall2.txt"));
    // Start is asked the question, answered No: nothing runs, the folder stays.
    auto startAnsweredNo = [&] {
        const auto before = FolderSnapshot(dir.Path());
        CommandDialogs no;
        no.answer = wxID_NO;
        Press();
        ASSERT_EQ(no.seen.size(), 1u);
        EXPECT_EQ(no.seen[0], question);
        EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
        EXPECT_EQ(FolderSnapshot(dir.Path()), before) << "No changed the folder";
    };
    startAnsweredNo();

    // So it does for hall2.txt opened again, and saved again under its own
    // name.
    Open(dir.Path() + "/hall2.txt");
    ASSERT_EQ(win->StatusBar1->GetStatusText(), wxString::FromUTF8(other));
    {
        CommandDialogs save;  // saved again under its own name
        save.paths.push_back(dir.Path() + "/hall2.txt");
        Choose("File", "Save");
    }
    EXPECT_EQ(win->StatusBar1->GetStatusText(), wxString::FromUTF8(other)) << "still another project's results";
    startAnsweredNo();
    EXPECT_EQ(win->StatusBar1->GetStatusText(), wxString::FromUTF8(other));
    {
        CommandDialogs yes;
        yes.answer = wxID_YES;
        Press();
        ASSERT_EQ(yes.seen.size(), 1u);
        ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    }
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(win->StatusBar1->GetStatusText(), Finished());
    EXPECT_EQ(ReadTextFile(dir.Path() + "/RESULTS-INFO.txt").rfind("RESULTS OF A PROJECT\nPROJECT = hall2.txt\n", 0),
              0u);
    EXPECT_EQ(Drawn(win->My2DPlot, 1).size(), 2u);
    // Its own results are replaced without a question.
    CommandDialogs none;
    Press();
    EXPECT_TRUE(none.seen.empty());
    ASSERT_TRUE(PumpUntilIdle());
}


// Results on display whose remark the status bar shows (out of date), put
// aside by an edit that erases them: the status bar says so, and no more
// that they are out of date.
TEST_F(ResultsWindow, ResultsPutAsideTakeTheirRemarkAway) {
    const std::string project = dir.File("two.txt", BoxProject("LISTENER OMNI\n", kTwoReceivers));
    Open(project);
    UseRayCount(wxT("100"));
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    std::string text = ReadTextFile(project);
    const size_t at = text.find("PLASTER 0.30 0.30 0.30");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 22, "PLASTER 0.30 0.30 0.20");
    WriteTextFile(project, text);
    const struct {
        const char* what;
        wxButton* OrvexwxFrame::*button;
        wxGrid* OrvexwxFrame::*table;
    } cases[] = {
        {"Del Source", &OrvexwxFrame::BtnDelSource, &OrvexwxFrame::SourceGrid},
        {"Add Source", &OrvexwxFrame::BtnAddSource, nullptr},
        {"Del Receiver", &OrvexwxFrame::BtnDelReceiver, &OrvexwxFrame::ReceiverGrid},
        {"Add Receiver", &OrvexwxFrame::BtnAddReceiver, nullptr},
    };
    for (const auto& c : cases) {
        CommandDialogs dialogs;  // OK to every question; the changes are not saved
        dialogs.paths.push_back(project);
        Choose("File", "Open");
        ASSERT_TRUE(win->StatusBar1->GetStatusText().StartsWith(wxT("The results are out of date:"))) << c.what;
        ASSERT_EQ(win->My2DPlot->getNumGraphs(), 2u);
        if (c.table) (win->*c.table)->SetGridCursor(0, 0);
        Click(win->*c.button);
        EXPECT_EQ(win->StatusBar1->GetStatusText(),
                  wxT("The results were put aside: Start Simulation computes them anew (the result files stay in the "
                      "project folder until then)."))
            << c.what;
        EXPECT_TRUE(win->StatusBar1->IsShownOnScreen());
        EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u) << c.what;
        EXPECT_FALSE(win->sala->ResultsCreated) << c.what;
    }
}

}  // namespace

namespace {

// The run folders that a project folder holds.
std::vector<std::string> RunFoldersIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(TRoom::RunFolderPrefix(), 0) == 0) found.push_back(e.path().string());
    return found;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The room information belongs to the run's set: a stopped run's set (made
// as the console makes it, its information marked as partial) is replaced
// whole by the window's run to the end, which leaves no partial mark in
// SIM-INFO.txt or RESULTS-INFO.txt; a run at another humidity writes it anew.
TEST_F(ResultsWindow, ARunWritesTheRoomInformationWithItsResults) {
    const std::string file = dir.File("box.txt", BoxProject());
    {
        TRoom console;
        testing::internal::CaptureStdout();
        console.Load(file.c_str(), TRoom::LoadParts::Statistics);
        console.CalculateVolumeGeometry();
        console.CalculateArea();
        const std::string info = console.InfoText();
        console.SetNumRays(2000);
        for (unsigned i = 0; i < console.NumSources; i++) console.source[i]->SetNumRays(2000);
        console.RayEndHook = [&console](unsigned S, unsigned RAY) {
            if (S == 0 && RAY == 40) console.StopSimulation();
        };
        const bool ran = console.CreateResults() && console.StartSimulation();
        console.WaitSimulation();
        const bool saved = ran && console.Outcome() == TRoom::RunOutcome::StoppedWithResults &&
                           console.SaveRunInfo(info) && console.SaveResults(true);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(saved);
    }
    const std::string infoFile = dir.Path() + "/SIM-INFO.txt", record = dir.Path() + "/RESULTS-INFO.txt";
    ASSERT_TRUE(Holds(ReadTextFile(infoFile), "\nRUN:\nThe results are partial: ")) << ReadTextFile(infoFile);
    ASSERT_TRUE(Holds(ReadTextFile(record), " (STOPPED)\n")) << ReadTextFile(record);

    win->LoadRoom(file.c_str());
    UseRayCount(wxT("100"));
    ASSERT_TRUE(win->StatusBar1->GetStatusText().StartsWith(wxT("The results are partial: ")))
        << win->StatusBar1->GetStatusText();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(win->StatusBar1->GetStatusText(), Finished());
    for (const std::string& name : {infoFile, record}) {
        const std::string text = ReadTextFile(name);
        EXPECT_FALSE(Holds(text, "partial") || Holds(text, "STOPPED") || Holds(text, "RUN:")) << name << ":\n" << text;
    }
    EXPECT_TRUE(Holds(ReadTextFile(infoFile), "Humidity    = 50.00\n")) << ReadTextFile(infoFile);
    EXPECT_TRUE(RunFoldersIn(dir.Path()).empty());

    win->input_humidity->SetValue(wxT("80"));
    {
        DialogAnswers saving;
        ASSERT_TRUE(win->SaveRoom(file.c_str()));
    }
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(win->StatusBar1->GetStatusText(), Finished());
    const std::string info = ReadTextFile(infoFile);
    EXPECT_TRUE(Holds(info, "Humidity    = 80.00\n")) << info;
    EXPECT_FALSE(Holds(info, "RUN:")) << info;
}

// The first edit that changes what the results were computed from puts
// them aside at once, before any Save: the status bar says why, and neither
// plot draws a curve. An edit that changes nothing they depend on (a plane
// layer's colour) leaves them on display and the status bar as it was.
TEST_F(ResultsWindow, AnEditThatChangesTheResultsPutsThemAsideAtOnce) {
    ResizeTo(wxSize(1024, 700));
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    const std::string file = dir.Path() + "/box.txt";
    const struct {
        const char* what;
        std::function<void()> edit;
        const char* part;  // the part of the project said to have changed; nullptr: the results stay
    } cases[] = {
        {"humidity", [this] { win->input_humidity->SetValue(wxT("80")); }, "settings"},
        {"absorption", [this] { ASSERT_TRUE(EditCell(win->MaterialGrid, 0, 1, wxT("0.50"))); }, "materials"},
        {"colour",
         [this] {
             DialogAnswers answers;
             const int before = win->sala->planeLayer[0].cor[0];
             ClickCell(win->PlaneLayerGrid, 0, 2);
             ASSERT_EQ(answers.messages.size(), 1u);
             ASSERT_NE(win->sala->planeLayer[0].cor[0], before) << "the colour did not change";
         },
         nullptr},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(win->LoadRoom(file.c_str())) << c.what;
        ASSERT_EQ(win->StatusBar1->GetStatusText(), Reopened()) << c.what;
        ASSERT_GT(Drawn(win->My2DPlot, 1).size(), 0u) << c.what;
        // The window as it settles once the report pane has opened with the
        // note of the results (the plots' size then stays).
        std::vector<size_t> settled = Drawn(win->My2DPlot, 1);
        for (int i = 0; i < 20; i++) {
            GuiPump(2);
            wxMilliSleep(20);
            const std::vector<size_t> again = Drawn(win->My2DPlot, 1);
            if (again == settled && i >= 3) break;
            settled = again;
        }
        const std::vector<size_t> shown[2] = {Drawn(win->My2DPlot, 1), Drawn(win->PlotParam, 2)};
        c.edit();
        GuiPump(3);
        EXPECT_EQ(win->ProjectStatus, 2) << c.what;
        EXPECT_TRUE(win->GetTitle().EndsWith(wxT("*modified"))) << c.what << ": " << win->GetTitle();
        const wxString status = win->StatusBar1->GetStatusText();
        if (c.part == nullptr) {
            EXPECT_EQ(status, Reopened()) << c.what;
            EXPECT_TRUE(win->HoldsProjectResults()) << c.what;
            for (int page : {1, 2}) {
                GL_Plot2D* canvas = page == 1 ? win->My2DPlot : win->PlotParam;
                // What was drawn before the edit is drawn still (a parameter
                // that the response is too short to give draws no line).
                const std::vector<size_t> drawn = Drawn(canvas, page);
                ASSERT_EQ(drawn.size(), 1u) << c.what << " page " << page;
                EXPECT_EQ(drawn, shown[page - 1]) << c.what << " page " << page;
                if (page == 1) {
                    EXPECT_GT(drawn[0], 0u) << c.what;
                }
            }
        } else {
            EXPECT_EQ(status, wxString::Format(wxT("The results are out of date (%s changed since they were "
                                                   "computed): they were put aside, and Start Simulation computes "
                                                   "them anew."),
                                               c.part))
                << c.what;
            EXPECT_FALSE(win->sala->ResultsCreated) << c.what;
            for (int page : {1, 2}) {
                GL_Plot2D* canvas = page == 1 ? win->My2DPlot : win->PlotParam;
                EXPECT_TRUE(Drawn(canvas, page).empty()) << c.what << " page " << page;
            }
            EXPECT_TRUE(ResultFile()) << c.what << ": the result files stay";
        }
    }
}

// Responses of 0.1 s hold no T60 of the box: the engine's note on the values
// written as "-", with the MAX_TIME that would hold them, is relayed as
// the room information of the results holds it: in the status bar (with its
// MAX_TIME) and whole in the report pane, after the run and when the project
// is opened again; not when the project changed since.
TEST_F(ResultsWindow, ValuesWrittenAsADashAreToldWithTheLengthThatWouldHoldThem) {
    ResizeTo(wxSize(1024, 700));
    std::string text = BoxProject();
    text.replace(text.find("MAX_TIME = 0.2"), 14, "MAX_TIME = 0.1");
    const std::string file = RunBox(text);
    const std::string info = ReadTextFile(dir.Path() + "/SIM-INFO.txt");
    const size_t from = info.find("Values written as \"-\"");
    ASSERT_NE(from, std::string::npos) << info;
    const size_t maxTime = info.find("MAX_TIME = ", from);
    ASSERT_NE(maxTime, std::string::npos) << info;
    const wxString heading = wxString::FromUTF8(info.substr(from, info.find('\n', from) - from));
    const wxString wanted = wxString::FromUTF8(info.substr(maxTime, info.find('\n', maxTime) - maxTime));
    // Values that no MAX_TIME gives, when the run has some, are named after.
    const wxString never = info.find("\nNo MAX_TIME gives these values") == std::string::npos
                               ? wxString()
                               : wxString(wxT(" No MAX_TIME gives some others (see the report)."));
    // Every line of the note, as the engine wrote it.
    const std::vector<wxString> lines = BlockFrom(info, from);
    ASSERT_GE(lines.size(), 3u) << info;
    for (int opened = 0; opened < 2; opened++) {
        SCOPED_TRACE(opened ? "opened again" : "after the run");
        const wxString status = win->StatusBar1->GetStatusText();
        EXPECT_EQ(status, (opened ? wxT("The saved results carry remarks of their run: ")
                                  : wxT("Simulation finished, with remarks: ")) +
                              heading + wxT(" ") + wanted + never)
            << status;
        EXPECT_TRUE(win->StatusBar1->IsShownOnScreen());
        EXPECT_TRUE(win->ReportPane->IsShownOnScreen());
        const wxString pane = win->ReportText->GetValue();
        for (const wxString& line : lines) EXPECT_TRUE(pane.Contains(line)) << line << "\nnot in\n" << pane;
        EXPECT_GT(win->My2DPlot->getNumGraphs(), 0u);
        ASSERT_TRUE(win->LoadRoom(file.c_str()));
    }
    // Results that are out of date when the project is opened say that, and
    // not the note of the run that computed them.
    text.replace(text.find("HUMIDITY = 50"), 13, "HUMIDITY = 60");
    ASSERT_TRUE(win->LoadRoom(dir.File("box.txt", text).c_str()));
    const wxString status = win->StatusBar1->GetStatusText();
    EXPECT_TRUE(status.StartsWith(wxT("The results are out of date: they were computed on "))) << status;
    EXPECT_FALSE(status.Contains(heading)) << status;
}

// Values that no MAX_TIME gives (C80 above what the rays resolve at a
// STOP_DECAY of -15 or -25 dB) are relayed as the others: named in the
// status bar, whole in the report pane, after the run and when the project
// is opened again; alone (at -15 dB) or after the values a longer response
// would hold (at -25 dB, where the responses of 0.2 s hold no T60 in the
// low bands).
TEST_F(ResultsWindow, ValuesThatNoLengthGivesAreToldBesideTheOthers) {
    for (const char* decay : {"STOP_DECAY = -15", "STOP_DECAY = -25"}) {
        SCOPED_TRACE(decay);
        std::string text = BoxProject();
        text.replace(text.find("STOP_DECAY = -60"), 16, decay);
        const std::string file = RunBox(text);
        const std::string info = ReadTextFile(dir.Path() + "/SIM-INFO.txt");
        const size_t never = info.find("No MAX_TIME gives these values, written as \"-\": ");
        ASSERT_NE(never, std::string::npos) << info;
        const bool both = std::string(decay) == "STOP_DECAY = -25";
        ASSERT_EQ(info.find("Values written as \"-\"") != std::string::npos, both) << info;
        // The lines of the note on values no length gives, as the engine
        // wrote them: its heading and a line for each table.
        const std::vector<wxString> lines = BlockFrom(info, never);
        ASSERT_EQ(lines.size(), 4u) << info;
        EXPECT_EQ(lines[3].BeforeFirst(wxT(':')), wxT("  PARAMS-SALL-RALL.txt"));
        EXPECT_TRUE(lines[3].AfterFirst(wxT(':')).StartsWith(wxT(" C80 ("))) << lines[3];
        const wxString summary =
            both ? NoteInOneLine() : wxString(wxT("No MAX_TIME gives some values written as \"-\" (see the report)."));
        if (both) {
            EXPECT_TRUE(summary.StartsWith(wxT("Values written as \"-\": the responses end before they hold them. "
                                               "MAX_TIME = ")))
                << summary;
            EXPECT_TRUE(summary.EndsWith(wxT(". No MAX_TIME gives some others (see the report)."))) << summary;
        }
        for (int opened = 0; opened < 2; opened++) {
            SCOPED_TRACE(opened ? "opened again" : "after the run");
            EXPECT_EQ(win->StatusBar1->GetStatusText(), (opened ? wxT("The saved results carry remarks of their run: ")
                                                                : wxT("Simulation finished, with remarks: ")) +
                                                            summary);
            EXPECT_TRUE(win->ReportPane->IsShownOnScreen());
            const wxString pane = win->ReportText->GetValue();
            for (const wxString& line : lines) EXPECT_TRUE(pane.Contains(line)) << line << "\nnot in\n" << pane;
            if (both) {
                EXPECT_TRUE(pane.Contains(Note())) << Note() << "\nnot in\n" << pane;
            }
            EXPECT_GT(win->My2DPlot->getNumGraphs(), 0u);
            ASSERT_TRUE(win->LoadRoom(file.c_str()));
        }
    }
}

// Out-of-date results on display say so where they are drawn: a notice in
// red above each plot and a line in the report pane that stay while other
// messages replace the status line. After a Stop the saved results come
// back with that notice, as the status bar says. At 1024 x 700.
TEST_F(ResultsWindow, OutOfDateCurvesAreMarkedWhereTheyAreDrawn) {
    ResizeTo(wxSize(1024, 700));
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    const std::string file = dir.Path() + "/box.txt";
    // What each plot shows of the notice, on its page brought to the front.
    auto notice = [this](GL_Plot2D* canvas, int page) {
        win->Notebook2->ChangeSelection(page);
        GuiPumpUntil([&] { return canvas->IsShownOnScreen(); });
        EXPECT_TRUE(canvas->RenderFrame());
        const wxSize size = canvas->GetClientSize();
        const GuiPixels px = GuiReadBackBuffer(size.x, size.y);
        return std::make_pair(canvas->NoticeShown(), GuiRedInk(px, canvas->NoticeDrawn()));
    };
    // Current results: no notice.
    for (int page : {1, 2}) {
        const auto shown = notice(page == 1 ? win->My2DPlot : win->PlotParam, page);
        EXPECT_EQ(shown.first, "") << page;
        EXPECT_EQ(shown.second, 0) << page;
    }
    // The file's absorption changed since the run: opened, its results are out of date.
    std::string text = ReadTextFile(file);
    text.replace(text.find("PLASTER 0.30 0.30 0.30"), 22, "PLASTER 0.30 0.30 0.20");
    WriteTextFile(file, text);
    ASSERT_TRUE(win->LoadRoom(file.c_str()));
    ASSERT_TRUE(win->HoldsProjectResults());
    const wxString status = win->StatusBar1->GetStatusText();
    ASSERT_TRUE(status.StartsWith(wxT("The results are out of date: "))) << status;
    // Another message takes the status line; the marks stay.
    win->ShowStatus(wxT("Another message."));
    for (int page : {1, 2}) {
        const auto shown = notice(page == 1 ? win->My2DPlot : win->PlotParam, page);
        EXPECT_EQ(shown.first, "Out of date: the project changed since these results were computed (materials)")
            << page;
        EXPECT_GT(shown.second, 30) << page;
    }
    EXPECT_TRUE(win->ReportPane->IsShownOnScreen());
    EXPECT_TRUE(win->ReportText->GetValue().Contains(status)) << win->ReportText->GetValue();
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/results_marked_out_of_date_1024x700.png"));

    // A run started and stopped: the saved results, out of date, come back
    // marked so, as the status bar says.
    UseRayCount(wxT("20000"));
    Press();
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    EXPECT_EQ(notice(win->My2DPlot, 1).first, "");
    PressStop();
    ASSERT_TRUE(PumpUntilIdle());
    const wxString stopped = win->StatusBar1->GetStatusText();
    EXPECT_TRUE(stopped.StartsWith(kStoppedText + wxT(" The results are out of date: "))) << stopped;
    EXPECT_GT(win->My2DPlot->getNumGraphs(), 0u);
    const auto shown = notice(win->My2DPlot, 1);
    EXPECT_TRUE(wxString(shown.first).StartsWith(wxT("Out of date: the project changed since these results were computed")))
        << shown.first;
    EXPECT_GT(shown.second, 30);

    // Results that go take their marks with them.
    EXPECT_TRUE(EditCell(win->MaterialGrid, 0, 1, wxT("0.40")));
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u);
    EXPECT_EQ(notice(win->My2DPlot, 1).second, 0);
    EXPECT_FALSE(win->ReportText->GetValue().Contains(wxT("out of date: they were computed")))
        << win->ReportText->GetValue();
}

// The old value typed back: the results put aside by the edit are shown
// again as current (the room is what they were computed from), and the
// status bar, the pane and the plots agree, before and after Save; the
// gauge is cleared while they are aside. Typed back after the changed value
// was saved, the same. At 1024 x 700.
TEST_F(ResultsWindow, TheOldValueTypedBackShowsTheResultsAgain) {
    ResizeTo(wxSize(1024, 700));
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(win->progress->GetValue(), 100);
    const std::string file = dir.Path() + "/box.txt";
    const std::string computed = win->ShownResultsPrint;
    const wxString old = win->input_humidity->GetValue();
    auto drawn = [this](GL_Plot2D* canvas, int page) {
        win->Notebook2->ChangeSelection(page);
        GuiPumpUntil([&] { return canvas->IsShownOnScreen(); });
        EXPECT_TRUE(canvas->RenderFrame());
        size_t n = 0;
        for (unsigned g = 0; g < canvas->getNumGraphs(); g++) n += canvas->DrawnVertices(g);
        return n;
    };
    for (bool saveChange : {false, true}) {
        SCOPED_TRACE(saveChange ? "the change saved" : "the change not saved");
        win->input_humidity->SetValue(wxT("80"));
        GuiPump(2);
        EXPECT_FALSE(win->sala->ResultsCreated);
        EXPECT_EQ(drawn(win->My2DPlot, 1), 0u);
        EXPECT_EQ(win->progress->GetValue(), 0) << "the gauge of results put aside";
        if (saveChange) {
            DialogAnswers saving;
            ASSERT_TRUE(win->SaveRoom(file.c_str()));
            const wxString status = win->StatusBar1->GetStatusText();
            EXPECT_TRUE(status.Contains(wxT("out of date"))) << status;
            EXPECT_FALSE(status.Contains(wxT("carry remarks"))) << status;
        }
        win->input_humidity->SetValue(old);
        GuiPump(2);
        for (int saved = 0; saved < 2; saved++) {
            SCOPED_TRACE(saved ? "saved" : "typed back");
            ASSERT_TRUE(win->HoldsProjectResults());
            std::vector<std::string> changed;
            EXPECT_TRUE(win->sala->ChangesSince(computed, changed));
            EXPECT_TRUE(changed.empty()) << changed.size() << " parts changed, the first " << changed[0];
            const wxString status = win->StatusBar1->GetStatusText();
            EXPECT_FALSE(status.Contains(wxT("out of date"))) << status;
            if (!saved) {
                EXPECT_TRUE(status.StartsWith(wxT("The project is again as it was when its results were shown: "
                                                  "they are shown again")))
                    << status;
            }
            EXPECT_GT(drawn(win->My2DPlot, 1), 0u);
            EXPECT_GT(win->PlotParam->getNumGraphs(), 0u);  // T60: none in 0.2 s, nothing drawn
            EXPECT_EQ(win->My2DPlot->NoticeShown(), "");
            EXPECT_FALSE(win->ReportText->GetValue().Contains(wxT("out of date"))) << win->ReportText->GetValue();
            EXPECT_EQ(win->progress->GetValue(), 100) << "the gauge of the run whose results are shown again";
            if (!saved) {
                DialogAnswers saving;
                ASSERT_TRUE(win->SaveRoom(file.c_str()));
            }
        }
    }
}


// One edit of a field that types the value of the results back and then
// the changed value again: the results that come back leave the keyboard
// focus and the caret in the field, so that the keys that follow go on
// into it, whether the plots were in front or the 3-D view; those
// results go aside again, as at the first change, the status bar says so
// on the way, and nothing of them is drawn; typed back once more, they
// come back.
TEST_F(ResultsWindow, TheChangedValueTypedAgainInTheSameEditPutsTheResultsAsideAgain) {
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    wxTextCtrl* field = win->input_irduration;
    const wxString old = field->GetValue();
    // Key by key over the selected text, as the field changes under a
    // user's typing; what the status bar said on the way. A key that takes
    // the focus from the field to another window of the program is
    // counted (the window tests share one display: another program's
    // window may take the focus from them all).
    int focusTaken = 0;
    auto type = [this, field, &focusTaken](const wxString& text) {
        std::vector<wxString> said;
        for (size_t n = 0; n <= text.size(); n++) {
            const bool focused = wxWindow::FindFocus() == field;
            field->SetValue(text.Left(n));
            field->SetInsertionPointEnd();
            GuiPump(1);
            const wxWindow* focus = wxWindow::FindFocus();
            if (focused && focus != field && focus != nullptr) {
                ADD_FAILURE() << "\"" << text.Left(n) << "\" gave the focus to " << focus->GetName();
                focusTaken++;
            }
            said.push_back(win->StatusBar1->GetStatusText());
        }
        return said;
    };
    auto saidOne = [](const std::vector<wxString>& said, const wxString& start) {
        for (const wxString& s : said)
            if (s.StartsWith(start)) return true;
        return false;
    };
    win->Notebook1->ChangeSelection(0);
    // The user's keys go into the field (the plots looked at below take the
    // focus to themselves).
    auto focusField = [field] {
        field->SetFocus();
        GuiPumpUntil([&] { return wxWindow::FindFocus() == field; });
        ASSERT_EQ(wxWindow::FindFocus(), field);
    };
    DialogAnswers boxes;
    focusField();
    type(wxT("0.1"));
    wxFocusEvent left(wxEVT_KILL_FOCUS, field->GetId());
    left.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(left);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        // The plots in front, or the 3-D view.
        win->Notebook2->ChangeSelection(round == 0 ? 1 : 0);
        focusField();
        std::vector<wxString> said = type(old);
        EXPECT_TRUE(saidOne(said, wxT("The project is again as it was when its results were shown")))
            << said.back();
        EXPECT_EQ(win->progress->GetValue(), 100) << "the gauge of the run whose results are shown again";
        EXPECT_EQ(focusTaken, 0);
        // The caret where the typing left it, nothing selected for the next key to replace.
        EXPECT_EQ(field->GetStringSelection(), wxT(""));
        EXPECT_EQ(field->GetInsertionPoint(), field->GetLastPosition());
        ASSERT_EQ(Drawn(win->My2DPlot, 1).size(), 1u);
        EXPECT_GT(Drawn(win->My2DPlot, 1)[0], 0u);
        said = type(wxT("0.1"));
        EXPECT_FALSE(win->sala->ResultsCreated);
        EXPECT_TRUE(saidOne(said, wxT("The results are out of date (settings changed"))) << said.back();
        // The refusal of the "0" on the way is gone; what is said of the
        // results stays.
        EXPECT_TRUE(said.back().StartsWith(wxT("The results are out of date (settings changed"))) << said.back();
        EXPECT_FALSE(win->StatusBar1->GetStatusText().Contains(wxT("shown again")));
        EXPECT_TRUE(Drawn(win->My2DPlot, 1).empty());
        EXPECT_EQ(win->progress->GetValue(), 0);
    }
    for (const std::string& m : boxes.messages) ADD_FAILURE() << "a box: " << m;
}


// A longer duration typed key by key passes through "0", which is refused:
// once the field holds a value again, the status bar says again what it
// said under the refusal, that the results were put aside (the user gave
// them up for the longer responses: the old value typed back does not
// bring them back), as the gauge and the plots show.
TEST_F(ResultsWindow, ARefusalOnTheWayLeavesWhatTheStatusBarSaidOfTheResults) {
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    wxTextCtrl* field = win->input_irduration;
    const wxString old = field->GetValue();
    auto type = [field](const wxString& text) {
        for (size_t n = 0; n <= text.size(); n++) {
            field->SetValue(text.Left(n));
            field->SetInsertionPointEnd();
            GuiPump(1);
        }
    };
    const wxString aside = wxT("The results were put aside");
    DialogAnswers boxes;
    field->SetFocus();
    for (const wxString& typed : {wxString(wxT("0.3")), old, wxString(wxT("0.3"))}) {
        SCOPED_TRACE(typed);
        type(typed);
        const wxString status = win->StatusBar1->GetStatusText();
        EXPECT_TRUE(status.StartsWith(aside)) << status;
        EXPECT_EQ(win->progress->GetValue(), 0);
        EXPECT_FALSE(win->sala->ResultsCreated);
        EXPECT_TRUE(Drawn(win->My2DPlot, 1).empty());
        win->Notebook1->ChangeSelection(0);
        field->SetFocus();
    }
    // Asked once, whether to give up the results for longer responses.
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_NE(boxes.messages[0].find("cannot be lengthened"), std::string::npos) << boxes.messages[0];
}

// A set of results that cannot be put in place, in a project folder made
// read-only after the run's own folder was: the run's folder cannot be
// removed either. The status bar and the report pane name it and ask the
// user to remove it; nothing says that the folder is as it was. The next
// run removes it and saves its results.
TEST_F(ResultsWindow, AFolderThatCannotBeRemovedIsNamedAndTheNextRunRemovesIt) {
    ResizeTo(wxSize(1024, 700));
    LoadBox();
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(win->StatusBar1->GetStatusText(), Finished());
    const auto earlier = FolderSnapshot(dir.Path());

    std::unique_ptr<ScopedReadOnlyFolder> readOnly;
    win->sala->CommitStepHook = [&](unsigned step, const std::string&) {
        if (step == 0) readOnly.reset(new ScopedReadOnlyFolder(dir.Path()));
        return true;
    };
    CapturedErrors errors;
    Press();
    ASSERT_TRUE(PumpUntilIdle());
    readOnly.reset();
    win->sala->CommitStepHook = nullptr;
    const std::vector<std::string> left = RunFoldersIn(dir.Path());
    ASSERT_EQ(left.size(), 1u);
    const wxString status = win->StatusBar1->GetStatusText();
    EXPECT_TRUE(status.StartsWith(wxT("Simulation finished, but its results could not be saved: ")) &&
                status.Contains(wxString(left[0]) + wxT(" could not be removed (Permission denied): remove it.")))
        << status;
    EXPECT_FALSE(status.Contains(wxT("as it was"))) << status;
    EXPECT_TRUE(win->ReportPane->IsShownOnScreen());
    const wxString report = win->ReportText->GetValue();
    EXPECT_TRUE(report.Contains(wxT("The run's working folder ") + wxString(left[0]) +
                                wxT(" could not be removed (Permission denied): remove it.")))
        << report;
    EXPECT_TRUE(Holds(errors.Last(), left[0]) && !Holds(errors.Last(), "as it was")) << errors.Last();
    // The earlier results are still those of the folder, and shown.
    auto now = FolderSnapshot(dir.Path());
    now.erase(std::filesystem::path(left[0]).filename().string() + "/");
    EXPECT_TRUE(now == earlier);
    EXPECT_GT(win->My2DPlot->getNumGraphs(), 0u);

    Press();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(win->StatusBar1->GetStatusText(), Finished());
    EXPECT_TRUE(RunFoldersIn(dir.Path()).empty());
    EXPECT_EQ(ReportShown(), FinishedReport());
}

}  // namespace
