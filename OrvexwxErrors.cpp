#include "OrvexwxErrors.h"

#include <string>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include "OrvexwxMain.h"
#include "util.h"

namespace {

void ShowErrorBox(const wxString& text) { wxMessageBox(text, wxT("Error"), wxOK | wxICON_ERROR | wxCENTRE, nullptr); }

void ErrorBoxHandler(const char* text) {
    if (wxThread::IsMain()) {
        ShowErrorBox(EngineText(text));
        return;
    }
    // The text also goes to standard error: the process may end before the
    // GUI thread gets to the box.
    utilPrintErrorLine(stderr, text);
    if (wxTheApp != nullptr) {
        const wxString copy = EngineText(text);
        wxTheApp->CallAfter([copy] { ShowErrorBox(copy); });
    }
}

}  // namespace

void OrvexInstallErrorBox() { SetErrorMessageHandler(&ErrorBoxHandler); }
