// Helpers shared by the desktop dialogs.
#include "DialogSupport.h"

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

std::string ToUtf8(const wxString& s) {
    // The buffer's own length is used rather than stopping at the first NUL, so embedded zero
    // characters keep all their bytes.
    wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

wxString FromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

void EndDialogOnce(wxDialog* dlg, int code) {
    // IsModal picks the path, so EndModal is called only inside a running modal loop.
    if (dlg->IsModal()) {
        dlg->EndModal(code);
    } else {
        dlg->SetReturnCode(code);
        dlg->Hide();
    }
}

void ShowInformationBox(wxWindow* parent, const wxString& message, const wxString& caption) {
    wxGenericMessageDialog box(parent, message, caption, wxOK | wxICON_INFORMATION | wxCENTRE);
    box.ShowModal();
}
