// Helpers shared by the desktop dialogs.
#include "DialogSupport.h"

std::string ToUtf8(const wxString& s) {
    wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

wxString FromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

void EndDialogOnce(wxDialog* dlg, int code) {
    if (dlg->IsModal()) {
        dlg->EndModal(code);
    } else {
        dlg->SetReturnCode(code);
        dlg->Hide();
    }
}
