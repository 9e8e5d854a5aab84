#ifndef ORVEX_DIALOGSUPPORT_H
#define ORVEX_DIALOGSUPPORT_H

// Small helpers that the desktop dialogs share.

#include <string>

#include <wx/dialog.h>
#include <wx/string.h>

// Paths and names between the engine (UTF-8 bytes) and toolkit strings.
std::string ToUtf8(const wxString& s);
wxString FromUtf8(const std::string& s);

// Ends the dialog's modal loop once with code (on GTK, hiding a modal dialog
// already ends it, with the cancel code, so the dialog is not hidden first);
// a dialog shown without a modal loop is hidden with code as its return code.
void EndDialogOnce(wxDialog* dlg, int code);

// Tells the user something in a modal box with an information icon and an
// OK button. The toolkit's own message box on GTK 3 shows no icon, whatever
// its style: this box draws its own.
void ShowInformationBox(wxWindow* parent, const wxString& message, const wxString& caption);

#endif
