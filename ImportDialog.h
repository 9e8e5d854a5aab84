#ifndef ORVEX_IMPORTDIALOG_H
#define ORVEX_IMPORTDIALOG_H

// The DXF import dialog: the layers of a drawing are distributed over the
// source, receiver and plane roles, and "Import" writes the project file for
// the main window.
//
// Use by the main window: OpenFile(); only when it returns true, ShowModal();
// on wxID_OK, TakeHandOver() gives the written project file (its Path()),
// which is loaded as a new project when NewFile is true and appended to the
// open room otherwise; the private folder of the file goes when the returned
// object does. The dialog is kept and reused: the entity-kind boxes and the
// New/Append choice keep their state, the lists are refilled by OpenFile.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>

#include "HandOverFile.h"
#include "ImportWriter.h"

class ImportDialog : public wxDialog {
public:
    ImportDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    virtual ~ImportDialog();

    // Asks for a drawing and lists its layers; false when the user cancels or
    // the drawing cannot be read (reported).
    bool OpenFile();
    // Lists the layers of the drawing at path; false (reported, nothing
    // changed) when it cannot be read.
    bool OpenFile(const wxString& path);
    // Moves the selected names of from to the end of to, in their order.
    void MoveItems(wxListCtrl* from, wxListCtrl* to);
    // The choice that Import writes: the role lists and the entity kinds.
    ImportChoice CurrentChoice() const;
    // The project file of the last completed Import (nullptr when there is
    // none); the caller owns it from then on.
    std::unique_ptr<HandOverFile> TakeHandOver() { return std::move(handOver); }

    bool NewFile;                // true: "New Project", false: "Append"
    // False when the main window has no project to append to: the drawing
    // then becomes a new project whatever the choice.
    bool AppendAllowed = true;
    // Whether the drawing becomes a new project (rather than being appended).
    bool MakesNewProject() const { return NewFile || !AppendAllowed; }
    std::string ImportFileName;  // path of the chosen drawing

    wxListCtrl* ListCtrl1;
    wxListCtrl* ListCtrl2;
    wxListCtrl* ListCtrl3;
    wxListCtrl* ListCtrl4;
    wxListCtrl*& ListLayerSrc = ListCtrl1;
    wxListCtrl*& ListLayerRec = ListCtrl2;
    wxListCtrl*& ListLayerAll = ListCtrl3;
    wxListCtrl*& ListLayerPlanes = ListCtrl4;
    wxCheckBox* CheckBox2;
    wxCheckBox* CheckBox3;
    wxCheckBox* CheckBox4;
    wxRadioButton* RadioButton1;
    wxRadioButton* RadioButton2;
    wxButton* Button1;
    wxButton* Button2;
    wxBitmapButton* BitmapButton1;
    wxBitmapButton* BitmapButton2;
    wxBitmapButton* BitmapButton3;
    wxBitmapButton* BitmapButton4;
    wxBitmapButton* BitmapButton5;
    wxBitmapButton* BitmapButton6;
    wxPanel* Panel1;
    wxPanel* Panel2;
    wxPanel* Panel3;
    wxListCtrl* DragSrc;  // list of the last drag, not owned

    static const long ID_LISTCTRL1;
    static const long ID_LISTCTRL2;
    static const long ID_LISTCTRL3;
    static const long ID_LISTCTRL4;
    static const long ID_PANEL1;
    static const long ID_PANEL2;
    static const long ID_PANEL3;
    static const long ID_BITMAPBUTTON1;
    static const long ID_BITMAPBUTTON2;
    static const long ID_BITMAPBUTTON3;
    static const long ID_BITMAPBUTTON4;
    static const long ID_BITMAPBUTTON5;
    static const long ID_BITMAPBUTTON6;
    static const long ID_CHECKBOX2;
    static const long ID_CHECKBOX3;
    static const long ID_CHECKBOX4;
    static const long ID_RADIOBUTTON1;
    static const long ID_RADIOBUTTON2;
    static const long ID_BUTTON1;
    static const long ID_BUTTON2;

    void OnBitmapButton1Click(wxCommandEvent& event);
    void OnBitmapButton2Click(wxCommandEvent& event);
    void OnBitmapButton3Click(wxCommandEvent& event);
    void OnBitmapButton4Click(wxCommandEvent& event);
    void OnBitmapButton5Click(wxCommandEvent& event);
    void OnBitmapButton6Click(wxCommandEvent& event);
    void OnRadioButton1Select(wxCommandEvent& event);
    void OnRadioButton2Select(wxCommandEvent& event);
    void OnButton1Click(wxCommandEvent& event);
    void OnButton2Click(wxCommandEvent& event);
    void OnDragInit(wxListEvent& event);
    // Moves the selected names of the list of the last drag into the list
    // that receives the drop; nothing while no drag source or target is known.
    bool OnDropText(wxCoord x, wxCoord y, const wxString& data);
    void OnSelect(wxCommandEvent& event);

    // The reason of the last refused Import or OpenFile ("" after a success).
    const wxString& LastProblem() const { return lastProblem; }

private:
    std::unique_ptr<HandOverFile> handOver;
    wxListCtrl* DropDst = nullptr;
    wxString lastProblem;
    // The drawing's own bytes of each listed layer name.
    std::map<wxString, std::string> layerNames;

    std::vector<std::string> DrawingNames(const wxListCtrl* list) const;

    void Report(const wxString& text);

    wxDECLARE_EVENT_TABLE();
};

#endif
