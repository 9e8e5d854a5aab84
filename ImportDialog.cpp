#include "ImportDialog.h"

ImportDialog::ImportDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&) : NewFile(true) {
    ImportFileName[0] = '\0';
    Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP);
    SetClientSize(1024, 768);
}
