#include "OrvexwxErrors.h"

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include "OrvexwxMain.h"
#include "util.h"

namespace {

void ShowErrorBox(const wxString& text) { wxMessageBox(text, wxT("Error"), wxOK | wxICON_ERROR | wxCENTRE, nullptr); }

// The messages held by the live batches (GUI thread only).
int g_batches = 0;
std::vector<wxString> g_held;

void ErrorBoxHandler(const char* text) {
    if (wxThread::IsMain()) {
        if (g_batches > 0)
            g_held.push_back(EngineText(text));
        else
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

ErrorBoxBatch::ErrorBoxBatch() { g_batches++; }

ErrorBoxBatch::~ErrorBoxBatch() {
    if (--g_batches > 0) return;
    std::vector<wxString> held;
    held.swap(g_held);
    for (wxString& m : held) m.Trim().Trim(false);
    wxString text;
    for (size_t i = 0; i < held.size(); i++) {
        bool repeated = held[i].empty();
        for (size_t j = 0; j < held.size() && !repeated; j++)
            repeated = j != i && (held[j].Contains(held[i]) && (held[j] != held[i] || j < i));
        if (!repeated) text += (text.empty() ? wxT("") : wxT("\n")) + held[i];
    }
    if (!text.empty()) ShowErrorBox(text);
}
