// Running a simulation from the main window, and keeping the room away from
// changes while the worker uses it.

#include <wx/msgdlg.h>

#include "OrvexwxMain.h"
#include "TRoom.h"

bool OrvexwxFrame::SimulationActive() const { return sala != nullptr && sala->IsRunning.load(); }

void OrvexwxFrame::StopAndWaitForWorker() {
    if (timer != nullptr) timer->Stop();
    if (sala == nullptr) return;
    // Interrupting clears the run flag; the worker ends through that flag.
    sala->IsRunning = false;
    // No worker thread is started from this window yet, so there is none to
    // wait for; once runs start here, the room's wait for its worker goes here.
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
