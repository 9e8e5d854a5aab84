// Running a simulation from the main window, following it with the progress
// timer, and keeping the room away from changes while the worker uses it.

#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include <wx/msgdlg.h>

#include "DialogSupport.h"
#include "GLPane.h"
#include "GLPlot2D.h"
#include "OrvexwxErrors.h"
#include "OrvexwxMain.h"
#include "TRoom.h"
#include "util.h"

namespace {

// The toolkit gives a page brought to the front the keyboard focus, even
// the page already in front: a field that the user is typing in (a setting
// typed back to the results' value) keeps it, with its caret and
// selection, and the keys that follow go on into it.
void BringPageToFront(wxNotebook* book, int page) {
    wxWindow* typing = wxWindow::FindFocus();
    auto* entry = dynamic_cast<wxTextEntry*>(typing);
    long from = 0, to = 0;
    const long at = entry != nullptr ? entry->GetInsertionPoint() : 0;
    if (entry != nullptr) entry->GetSelection(&from, &to);
    if (book->GetSelection() != page) book->ChangeSelection(page);
    if (typing == nullptr || wxWindow::FindFocus() == typing || !typing->IsShownOnScreen()) return;
    typing->SetFocus();
    if (entry == nullptr) return;
    if (from != to)
        entry->SetSelection(from, to);
    else
        entry->SetInsertionPoint(at);
}
const wxString kStopLabel = wxT("Stop Simulation");
const wxString kStoppingLabel = wxT("Stopping");
const int kTimerInterval = 1000;  // ms
// While an interrupted run ends, the window looks for its end more often:
// the worker stops at the next step of its current pair.
const int kStoppingInterval = 100;  // ms

// The warnings that the engine prints during a run (on any of its threads)
// and while its results are saved, line by line.
class RunWarnings {
public:
    void Begin() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            partial_.clear();
            lines_.clear();
        }
        SetOutputObserver(&Observe);
    }
    // The warning lines seen since Begin, each once, in their order.
    std::vector<std::string> End() {
        SetOutputObserver(nullptr);
        std::lock_guard<std::mutex> lock(mutex_);
        Take();
        return std::move(lines_);
    }
    static RunWarnings& Instance() {
        static RunWarnings warnings;
        return warnings;
    }

private:
    static void Observe(const char* text, size_t length) {
        RunWarnings& w = Instance();
        std::lock_guard<std::mutex> lock(w.mutex_);
        for (size_t i = 0; i < length; i++) {
            if (text[i] == '\n' || text[i] == '\r')
                w.Take();
            else if (w.partial_.size() < 4096)
                w.partial_ += text[i];
        }
    }
    // Ends the line being read (under the lock).
    void Take() {
        const size_t start = partial_.find_first_not_of(" \t");
        if (start != std::string::npos && partial_.compare(start, 8, "Warning:") == 0) {
            const std::string line = partial_.substr(start);
            bool seen = false;
            for (const std::string& l : lines_) seen = seen || l == line;
            if (!seen && lines_.size() < 100) lines_.push_back(line);
        }
        partial_.clear();
    }
    std::mutex mutex_;
    std::string partial_;
    std::vector<std::string> lines_;
};

// The remarks of a run that ended: the engine's warnings, and for a
// completed run those its saved results carry (the share of rays that left
// the room, a volume that cannot be trusted).
wxString RunRemarks(const TRoom& room, bool completed) {
    wxString remarks;
    auto add = [&remarks](const std::string& line) {
        wxString text = EngineText(line.c_str());
        text.Trim();
        if (!text.empty()) remarks += (remarks.empty() ? wxT("") : wxT("\n")) + text;
    };
    if (completed)
        for (const std::string& line : TRoom::RemarkLines(room.LastRunRemarks())) add(line);
    for (const std::string& line : RunWarnings::Instance().End()) add(line);
    return remarks;
}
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
    RunWarnings::Instance().End();
    RunState = RunIdle;
}

void OrvexwxFrame::ShowRunEnded() {
    RunState = RunIdle;
    BtnStop->SetLabel(kStopLabel);
    BtnStop->Disable();
    EnableStart();
    InterfaceControls(true);
}

void OrvexwxFrame::EnableStart() {
    const bool sources = sala != nullptr && sala->NumSources > 0;
    const bool receivers = sala != nullptr && sala->NumReceivers > 0;
    Button1->Enable(sources && receivers && RunState == RunIdle && !SimulationActive());
    wxString missing;
    if (!sources && !receivers)
        missing = _("The project has no source and no receiver: add them on the Sources and Receivers pages to "
                    "simulate.");
    else if (!sources)
        missing = _("The project has no source: add one on the Sources page to simulate.");
    else if (!receivers)
        missing = _("The project has no receiver: add one on the Receivers page to simulate.");
    if (missing.empty())
        Button1->UnsetToolTip();
    else
        Button1->SetToolTip(missing);
}

bool OrvexwxFrame::RefuseWhileRunning() {
    if (!SimulationActive() && RunState == RunIdle) return false;
    ShowInformationBox(this, _("The simulation is running: stop it before changing the project."),
                       _("Simulation running"));
    return true;
}

void OrvexwxFrame::OnStopClick(wxCommandEvent&) {
    // Only a run that is on is stopped: a press queued while the run ended
    // does nothing.
    if (RunState != RunRunning) return;
    // Interrupt: nothing is written into the room and nothing is saved.
    // Both buttons stay disabled until the worker has ended; the timer goes
    // on polling for that end.
    sala->StopSimulation();
    RunState = RunStopping;
    BtnStop->SetLabel(kStoppingLabel);
    BtnStop->Disable();
    ShowStatus(_("Stopping the simulation ..."));
    timer->Start(kStoppingInterval, wxTIMER_CONTINUOUS);
}

void OrvexwxFrame::OnButton1Click(wxCommandEvent&) {
    // A run, or the end of a stopped one, is on: a press (one queued as the
    // button was disabled) starts nothing.
    if (RunState != RunIdle || SimulationActive()) return;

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
    // A run replaces the saved results of the project folder whole: those
    // of another project file only when the user says so.
    const std::string other = sala->SavedResultsProject();
    if (!other.empty() && other != sala->ProjectName) {
        wxMessageDialog ask(this,
                            wxString::Format(_("The project folder holds the results of another project (%s).\nThe "
                                               "simulation of %s replaces them. Start the simulation?"),
                                             EngineText(other), EngineText(sala->ProjectName)),
                            _("Question"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        if (ask.ShowModal() != wxID_YES) return;
    }

    GiveSourcesTheRayCount();
    // What was said of the last run or of the saved results goes.
    ShowReport(wxEmptyString);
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
    // The warnings from here on are the run's: a receiver's sphere that
    // reaches into another closed space, a working folder of an earlier run
    // that cannot be removed.
    RunWarnings::Instance().Begin();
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
        // The room as the run uses it; saved with its results.
        RunInfo = sala->InfoText();
        // Every run's progress starts from 0 (the worker only raises it).
        sala->PercentageStatus = 0.0f;
        progress->SetValue(0);
        started = sala->StartSimulation();
        if (!started) sala->ClearResults();
    }
    if (!started) {
        const wxString warnings = RunRemarks(*sala, false);
        ShowOutcomeAndSavedResults(_("Simulation not started: ") + EngineText(sala->ProjectFolderAfterDiscard()) +
                                   wxT("."));
        if (!warnings.empty()) ShowReport(warnings, true);
        return;
    }

    RunState = RunRunning;
    Button1->Disable();
    BtnStop->SetLabel(kStopLabel);
    BtnStop->Enable();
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
        RunWarnings::Instance().End();
        ShowStoppedRun();
        return;
    }

    progress->SetValue((int)sala->PercentageStatus.load());
    // The run is over: what the engine says while its results are saved
    // comes as one box, once the status bar tells how the run ended.
    ShowStatus(_("Simulation finished: saving its results ..."));
    ErrorBoxBatch oneBox;
    // The saved results of the project folder are shown again after a run
    // that brought none; the engine's warnings are shown in any case.
    wxString failure;
    switch (sala->Outcome()) {
        case TRoom::RunOutcome::Completed:
            break;
        case TRoom::RunOutcome::Failed:
            // The engine has reported why; the run's pairs hold no responses.
            failure = _("Simulation failed");
            break;
        case TRoom::RunOutcome::StoppedWithResults:
        case TRoom::RunOutcome::StoppedWithoutResults:
            // Stopped, though not by the user's Stop: saved no more than a
            // stop of the user's is.
            failure = _("Simulation not completed");
            break;
    }
    if (!failure.empty()) {
        sala->DiscardRunFiles();
        ShowReport(RunRemarks(*sala, false));
        ShowOutcomeAndSavedResults(failure);
        return;
    }
    try {
        // The room information goes with the results, in the same commit.
        bool saved = sala->SaveRunInfo(RunInfo);
        if (!saved)
            sala->DiscardRunFiles();
        else
            saved = sala->SaveResults();
        if (!saved) {
            // The engine has said which file and why.
            failure = _("Simulation finished, but its results could not be saved: ") +
                      EngineText(sala->ProjectFolderAfterDiscard()) + wxT(".");
        }
    } catch (const std::exception& e) {
        // Memory that ran out while the tables were computed, for one: the
        // window and the project stay.
        wxMessageBox(wxString::Format(_("The results could not be saved: %s"), EngineText(e.what())), _("Error"),
                     wxOK | wxICON_ERROR | wxCENTRE, this);
        failure = _("Simulation finished, but its results could not all be saved");
    }
    wxString remarks = RunRemarks(*sala, true);
    if (!failure.empty()) {
        ShowReport(remarks);
        ShowOutcomeAndSavedResults(failure);
        return;
    }
    ResultsFromThisProject = true;
    ShowRunResults();
    ShowRunOutcome(_("Simulation finished"));
    ShowRayCountInUse(false);
    // A room that lets many rays out, a volume that cannot be trusted, a
    // warning of the engine: told with the outcome, and whole in the report
    // pane; so are the values that the tables write as "-", with the
    // MAX_TIME that would hold them, as the engine has told them in the
    // run's room information.
    if (!remarks.empty()) textinfo->AppendText(wxT("\n") + remarks);
    const std::vector<std::string> note = ValuesLeftOutNote(*sala);
    wxString said = remarks.BeforeFirst(wxT('\n'));
    if (!note.empty()) {
        const wxString summary = ValuesLeftOutSummary(note);
        said = said.empty() ? summary : said + (said.EndsWith(wxT(".")) ? wxT(" ") : wxT(". ")) + summary;
        for (const std::string& line : note) {
            wxString text = EngineText(line);
            remarks += (remarks.empty() ? wxT("") : wxT("\n")) + text.Trim();
        }
    }
    if (!remarks.empty()) {
        ShowStatus(_("Simulation finished, with remarks: ") + said);
        ShowReport(_("Simulation finished, with remarks:\n") + remarks);
    }
    // The results are in place, but the run's emptied folder stayed.
    const wxString left = EngineText(sala->LeftRunFolderNotice());
    if (left.empty()) return;
    ShowStatus(_("Simulation finished. ") + left);
    ShowReport(left, !remarks.empty());
}

void OrvexwxFrame::ShowStoppedRun() {
    // The user's own stop: told as such. An interrupted run is neither saved
    // nor plotted, and its files go: the project folder keeps the results it
    // held before, which are shown again; the gauge is cleared.
    sala->DiscardRunFiles();
    ShowOutcomeAndSavedResults(_("Simulation stopped by the user: no results were saved, ") +
                               EngineText(sala->ProjectFolderAfterDiscard()) + wxT("."));
}

void OrvexwxFrame::ShowOutcomeAndSavedResults(const wxString& outcome) {
    progress->SetValue(0);
    textinfo->Clear();
    textinfo->AppendText(outcome);
    const wxString left = EngineText(sala->LeftRunFolderNotice());
    ShowSavedResults(outcome);
    // A working folder that the run could not remove is named in the
    // report pane too, with what to do.
    if (!left.empty()) ShowReport(left, true);
}

void OrvexwxFrame::ShowRunOutcome(const wxString& outcome) {
    textinfo->Clear();
    textinfo->AppendText(outcome);
    ShowStatus(outcome);
}

void OrvexwxFrame::ReportOnResults(const wxString& text) {
    if (text.empty()) return;
    ShowReport(text, true);
    ResultsReport.push_back(text);
}

void OrvexwxFrame::DropResultsReport() {
    if (ResultsReport.empty()) return;
    // Each piece said of the results goes from the pane, with its line end.
    wxString shown = ReportText->GetValue();
    for (const wxString& piece : ResultsReport) {
        // The last time it was said: what another report said stays.
        const size_t at = shown.rfind(piece);
        if (at == wxString::npos) continue;
        size_t from = at, length = piece.length();
        if (from + length < shown.length() && shown[from + length] == wxT('\n'))
            length++;
        else if (from > 0 && shown[from - 1] == wxT('\n'))
            from--, length++;
        shown.erase(from, length);
    }
    ResultsReport.clear();
    ShowReport(shown);
}

void OrvexwxFrame::ShowReport(const wxString& text, bool append) {
    // A report of its own replaces what the pane said of the results.
    if (!append) ResultsReport.clear();
    wxString shown = text;
    if (append && ReportPane->IsShown() && !ReportText->IsEmpty())
        shown = text.empty() ? ReportText->GetValue() : ReportText->GetValue() + wxT("\n") + text;
    ReportText->ChangeValue(shown);
    ReportText->ShowPosition(0);
    if (ReportPane->IsShown() != !shown.empty()) {
        ReportPane->Show(!shown.empty());
        Layout();
    }
}

void OrvexwxFrame::ShowRunResults() {
    ShownResultsPrint = TRoom::FingerprintText(sala->ResultFingerprint());
    AsideResultsPrint.clear();
    My2DPlot->SetNotice("");
    PlotParam->SetNotice("");
    BringPageToFront(Notebook2, 1);
    CreatePlotResults();
}
