// Running a simulation from the main window, following it with the progress
// timer, and keeping the room away from changes while the worker uses it.

#include <exception>

#include <wx/msgdlg.h>

#include "GLPane.h"
#include "OrvexwxMain.h"
#include "TRoom.h"

namespace {
const wxString kStartLabel = wxT("Start Simulation");
const wxString kStopLabel = wxT("Stop Simulation");
const wxString kStoppingLabel = wxT("Stopping");
const int kTimerInterval = 1000;  // ms
// While an interrupted run ends, the window looks for its end more often:
// the worker stops at the next step of its current pair.
const int kStoppingInterval = 100;  // ms
}  // namespace

// A run counts as active until its worker has ended: after an interruption
// the run flag is already clear while the worker is still finishing.
bool OrvexwxFrame::SimulationActive() const {
    return sala != nullptr && (sala->IsRunning.load() || sala->WorkerActive());
}

void OrvexwxFrame::StopAndWaitForWorker() {
    if (timer != nullptr) timer->Stop();
    if (sala == nullptr) return;
    // Interrupting clears the run flag; the worker ends through that flag,
    // and the room may be changed or deleted only once it has ended. An
    // interruption during the tracing still lets the worker compute every
    // pair's responses, which sets the flag again: that phase is
    // interrupted too, so that the worker ends after its current pair.
    if (SimulationActive()) sala->StopSimulation();
    while (sala->WorkerActive()) {
        if (sala->IsRunning.load()) sala->StopSimulation();
        wxMilliSleep(5);
    }
    sala->WaitSimulation();
    RunState = RunIdle;
}

void OrvexwxFrame::ShowRunEnded() {
    RunState = RunIdle;
    Button1->SetLabel(kStartLabel);
    Button1->Enable(sala->NumSources > 0 && sala->NumReceivers > 0);
    InterfaceControls(true);
}

bool OrvexwxFrame::RefuseWhileRunning() {
    if (!SimulationActive() && RunState == RunIdle) return false;
    wxMessageBox(_("The simulation is running: stop it before changing the project."), _("Question"),
                 wxOK | wxCENTRE, this);
    return true;
}

void OrvexwxFrame::OnButton1Click(wxCommandEvent&) {
    if (RunState == RunStopping) return;  // the worker is finishing an interrupted run
    if (RunState == RunRunning) {
        // Interrupt: nothing is written into the room and nothing is saved.
        // The button stays disabled until the worker has ended; the timer
        // goes on polling for that end.
        sala->StopSimulation();
        RunState = RunStopping;
        Button1->SetLabel(kStoppingLabel);
        Button1->Disable();
        ShowStatus(_("Stopping the simulation ..."));
        timer->Start(kStoppingInterval, wxTIMER_CONTINUOUS);
        return;
    }
    if (SimulationActive()) return;

    // A setting field holds a value that the room cannot take.
    if (!TakeSettingsOrTell()) return;
    if (ProjectStatus == 0) {
        wxMessageBox(_("Empty Project! Nothing to Simulate. Please save project first!"), wxMessageBoxCaptionStr,
                     wxOK | wxCENTRE, nullptr);
        return;
    }
    if (ProjectStatus == 2) {
        // The save's own box is the one confirmation before the run.
        wxMessageDialog ask(this, _("Please save the project before simulating\n"), _("Question"), wxOK | wxCANCEL);
        if (ask.ShowModal() == wxID_CANCEL) return;
        if (!OpenSaveDlg() || ProjectStatus != 1) return;
    }
    sala->ShowInfo();
    if (!MyGLCanvas->view.DrawRoom || sala->NumSources == 0 || sala->NumReceivers == 0) return;

    GiveSourcesTheRayCount();
    if (sala->ResultsCreated) sala->ClearResults();
    // The new result matrix becomes the project's results when the run
    // completes. The curves on display belong to the results just erased;
    // the saved results of the project folder stay until the run saves its
    // own.
    ResultsFromThisProject = false;
    ClearPlots();
    // A run that cannot start (the engine's message says why: a folder that
    // cannot be written, responses too long for the memory, ...) leaves the
    // window and the project as they were.
    bool started = false;
    try {
        started = sala->CreateResults();
    } catch (const std::exception& e) {
        // The creation catches running out of memory itself; anything else
        // is told here.
        sala->ClearResults();
        wxMessageBox(wxString::Format(_("The simulation cannot start: %s"), EngineText(e.what())), _("Error"),
                     wxOK | wxICON_ERROR | wxCENTRE, this);
    }
    if (started) {
        // Every run's progress starts from 0 (the worker only raises it).
        sala->PercentageStatus = 0.0f;
        progress->SetValue(0);
        started = sala->StartSimulation();
        if (!started) sala->ClearResults();
    }
    if (!started) {
        ShowRunOutcome(_("Simulation not started: the project folder is as it was."));
        return;
    }

    RunState = RunRunning;
    Button1->SetLabel(kStopLabel);
    InterfaceControls(false);
    ShowStatus(_("Simulation running ..."));
    timer->Start(kTimerInterval, wxTIMER_CONTINUOUS);
}

void OrvexwxFrame::OnTimer(wxTimerEvent&) {
    if (RunState == RunIdle) {
        timer->Stop();
        return;
    }
    // An interrupted tracing is followed by the responses of every pair,
    // which set the run flag again: they are interrupted as well (the worker
    // ends after its current pair).
    if (RunState == RunStopping && sala->IsRunning.load()) sala->StopSimulation();
    const float percent = sala->PercentageStatus.load();
    if (RunState == RunRunning && sala->IsRunning.load()) {
        textinfo->Clear();
        textinfo->AppendText(wxString::Format(wxT("Percent = %1.2f"), percent));
        progress->SetValue((int)percent);
        if (percent == 100.0f) textinfo->AppendText(wxT("\ngetting IRs ... please wait!"));
        return;
    }
    // The run flag is down: the results are read only once the worker has
    // ended, so that its last writes are done.
    if (sala->WorkerActive()) return;
    sala->WaitSimulation();
    timer->Stop();
    const bool interrupted = RunState == RunStopping;
    ShowRunEnded();
    if (interrupted) {
        ShowStoppedRun();
        return;
    }

    progress->SetValue((int)sala->PercentageStatus.load());
    switch (sala->Outcome()) {
        case TRoom::RunOutcome::Completed:
            break;
        case TRoom::RunOutcome::Failed:
            // The engine has reported why; the run's pairs hold no responses.
            sala->DiscardRunFiles();
            ShowRunOutcome(_("Simulation failed"));
            return;
        case TRoom::RunOutcome::StoppedWithResults:
        case TRoom::RunOutcome::StoppedWithoutResults:
            // Stopped, though not by the user's Stop: saved no more than a
            // stop of the user's is.
            sala->DiscardRunFiles();
            ShowRunOutcome(_("Simulation not completed"));
            return;
    }
    try {
        if (!sala->SaveResults()) {
            // The engine has said which file and why.
            ShowRunOutcome(_("Simulation finished, but its results could not be saved: the project folder is as it "
                             "was."));
            return;
        }
    } catch (const std::exception& e) {
        // Memory that ran out while the tables were computed, for one: the
        // window and the project stay.
        wxMessageBox(wxString::Format(_("The results could not be saved: %s"), EngineText(e.what())), _("Error"),
                     wxOK | wxICON_ERROR | wxCENTRE, this);
        ShowRunOutcome(_("Simulation finished, but its results could not all be saved"));
        return;
    }
    ResultsFromThisProject = true;
    ShowRunResults();
    ShowRunOutcome(_("Simulation finished"));
    ShowRayCountInUse(false);
    // A room that lets many rays out is told so with the outcome.
    const std::string leak = sala->LeakNotice();
    if (!leak.empty()) textinfo->AppendText(wxT("\n") + EngineText(leak.c_str()));
}

void OrvexwxFrame::ShowStoppedRun() {
    // The user's own stop: told as such. An interrupted run is neither saved
    // nor plotted, and its files go: the project folder keeps the results it
    // held before, which are shown again; the gauge is cleared.
    sala->DiscardRunFiles();
    progress->SetValue(0);
    ShowSavedResults();
    ShowRunOutcome(_("Simulation stopped by the user: no results were saved, the project folder is as it was."));
}

void OrvexwxFrame::ShowRunOutcome(const wxString& outcome) {
    textinfo->Clear();
    textinfo->AppendText(outcome);
    ShowStatus(outcome);
}

void OrvexwxFrame::ShowRunResults() {
    Notebook2->ChangeSelection(1);
    CreatePlotResults();
}
