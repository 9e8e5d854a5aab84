#ifndef ORVEX_ROOMDESIGNER_H
#define ORVEX_ROOMDESIGNER_H

// The room designer: a standard three-part hall built from nine dimensions,
// shown in its own 3-D preview while the dimensions are typed.
//
// Use by the main window: create one per request, ShowModal(); on wxID_OK,
// TakeHandOver() gives the hall's project file (its Path()) to load as the
// new project; the file's private folder goes when the returned object does.
// "Cancel" and the title-bar close write nothing.

#include <memory>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "HallDesign.h"
#include "HandOverFile.h"
#include "TPoint3D.h"

class GL_Window;
class TRoom;

class RoomDesigner : public wxDialog {
public:
    RoomDesigner(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    virtual ~RoomDesigner();

    // Field values into the nine dimensions.
    void UpdateLengths();
    // Rebuilds the room's planes from the dimensions and aims the preview at
    // the hall's centre.
    void UpdateRoom();
    // The value of a field (0 without one).
    double Text2Num(wxSpinCtrlDouble* field);
    HallDimensions Dimensions() const;
    // The project file written by the last "Apply" (nullptr when there is
    // none); the caller owns it from then on.
    std::unique_ptr<HandOverFile> TakeHandOver() { return std::move(handOver); }
    // The reason of the last refused "Apply" ("" after a success).
    const wxString& LastProblem() const { return lastProblem; }
    // The picture of the hall's views, "sala_std01.bmp": looked for in
    // PictureFolder when that is set, else next to the program, in its
    // "resources" folder, in "../resources" (a build folder inside the source
    // tree) and in "../share/orvex". "" when it is nowhere.
    static wxString PictureFile();
    static wxString PictureFolder;

    void OnTextCtrlChange(wxCommandEvent& event);
    void OnButton1Click(wxCommandEvent& event);
    void OnButton2Click(wxCommandEvent& event);
    void OnPanel1Paint(wxPaintEvent& event);

    wxButton* Button1;  // "Apply"
    wxButton* Button2;  // "Cancel"
    wxPanel* Panel1;
    wxStaticBitmap* StaticBitmap1;
    TRoom* room;  // owned
    wxSpinCtrlDouble* SpinCtrl[9];
    wxStaticText* StaticText[9];
    wxStaticBoxSizer* StaticBoxSizer_MP;
    wxFlexGridSizer* FlexGridSizer_MP;
    TPoint3D* vert;  // owned: the ten corners of the +y half
    int NumPlanes;
    int vseq[kHallNumPlanes][4];
    int layerSeg[kHallNumPlanes];
    GL_Window* MyGLCanvas;
    float L, L1, L2, W, W1, W2, H, H1, H2;

    static const long ID_STATICBITMAP1;
    static const long ID_PANEL1;
    static const long ID_BUTTON1;
    static const long ID_BUTTON2;
    static const long ID_SPINCTRL;

private:
    std::unique_ptr<HandOverFile> handOver;
    wxString lastProblem;

    wxDECLARE_EVENT_TABLE();
};

#endif
