#ifndef IMPORTDIALOG_H
#define IMPORTDIALOG_H

#include <wx/dialog.h>

// The dialog that turns a DXF drawing into the hand-over project file. The
// main window keeps one, hidden, for its whole life.
class ImportDialog : public wxDialog {
public:
    bool NewFile;                 // true: "New Project", false: "Append"
    char ImportFileName[300];     // the chosen drawing

    ImportDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    virtual ~ImportDialog() {}
};

#endif
