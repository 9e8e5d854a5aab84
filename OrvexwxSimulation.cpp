// Running a simulation from the main window, and keeping the room away from
// changes while the worker uses it.

#include <wx/msgdlg.h>

#include "OrvexwxMain.h"
#include "TRoom.h"

// A run counts as active until its worker has ended: after an interruption
// the run flag is already clear while the worker is still finishing.
bool OrvexwxFrame::SimulationActive() const {
    return sala != nullptr && (sala->IsRunning.load() || sala->WorkerActive());
}

void OrvexwxFrame::StopAndWaitForWorker() {
    if (timer != nullptr) timer->Stop();
    if (sala == nullptr) return;
    // Interrupting clears the run flag; the worker ends through that flag,
    // and the room may be changed or deleted only once it has ended.
    sala->StopSimulation();
    sala->WaitSimulation();
}

bool OrvexwxFrame::RefuseWhileRunning() {
    if (!SimulationActive()) return false;
    wxMessageBox(_("The simulation is running: stop it before changing the project."), _("Question"),
                 wxOK | wxCENTRE, this);
    return true;
}

void OrvexwxFrame::OnButton1Click(wxCommandEvent&) {
    wxMessageBox(_("Running a simulation from this window is not available in this version."), _("Question"),
                 wxOK | wxCENTRE, this);
}
