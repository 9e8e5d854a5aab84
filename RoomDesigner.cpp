// The room designer.
#include "RoomDesigner.h"

#include <cstring>
#include <string>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "DialogSupport.h"
#include "GLCanvasSupport.h"
#include "GLPane.h"
#include "TRoom.h"
#include "ViewMath.h"
#include "util.h"

// The nine fields take consecutive ids from this base: field i gets ID_SPINCTRL + i in the
// constructor, e.g. the "W" field (i = 4) gets ID_SPINCTRL + 4.
const long RoomDesigner::ID_STATICBITMAP1 = wxNewId();
const long RoomDesigner::ID_PANEL1 = wxNewId();
const long RoomDesigner::ID_BUTTON1 = wxNewId();
const long RoomDesigner::ID_BUTTON2 = wxNewId();
const long RoomDesigner::ID_SPINCTRL = wxNewId();

// The table is empty: every handler is hooked up with Connect in the constructor.
wxBEGIN_EVENT_TABLE(RoomDesigner, wxDialog)
wxEND_EVENT_TABLE()

namespace {

// Pairs a label with a pointer to a HallDimensions member, so one loop can read each default as
// defaults.*member; the index order is the order of SpinCtrl and of the members array in
// UpdateLengths.
struct Field {
    const char* label;
    float HallDimensions::*member;
};

// The fields in their order: lengths, widths, heights.
const Field kFields[9] = {
    {"L1", &HallDimensions::L1}, {"L", &HallDimensions::L},   {"L2", &HallDimensions::L2},
    {"W1", &HallDimensions::W1}, {"W", &HallDimensions::W},   {"W2", &HallDimensions::W2},
    {"H1", &HallDimensions::H1}, {"H", &HallDimensions::H},   {"H2", &HallDimensions::H2},
};

// The picture as a bitmap; an empty bitmap when there is none or it cannot
// be read (no message: the place stays empty).
wxBitmap LoadPicture() {
    // An empty name means PictureFile found the file in none of its places.
    wxString file = RoomDesigner::PictureFile();
    if (file.empty()) return wxBitmap();
    // Keeps wx from logging the failed load while this object lives, so a missing or unreadable
    // picture shows no box.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(file, wxBITMAP_TYPE_ANY) || !image.IsOk()) return wxBitmap();
    return wxBitmap(image);
}

// Discards every message; QuietEngineMessages installs it while the planes are built.
void IgnoreEngineMessage(const char*) {}

// While alive, the engine's error messages are not shown: a hall typed half
// way (a floor passing the ceiling) has planes that cannot be triangulated,
// and a box for each of them at every keystroke would stop the typing. Apply
// states what is wrong with such dimensions.
class QuietEngineMessages {
public:
    // Stores the handler it replaces and puts it back on destruction, so nested objects restore
    // handlers in reverse order; copying is deleted so that only one object restores the stored
    // handler.
    QuietEngineMessages() : previous_(SetErrorMessageHandler(IgnoreEngineMessage)) {}
    ~QuietEngineMessages() { SetErrorMessageHandler(previous_); }
    QuietEngineMessages(const QuietEngineMessages&) = delete;
    QuietEngineMessages& operator=(const QuietEngineMessages&) = delete;

private:
    ErrorMessageHandler previous_;
};

}  // namespace

// Empty unless set by the caller, which makes PictureFile search near the executable.
wxString RoomDesigner::PictureFolder;

wxString RoomDesigner::PictureFile() {
    const wxString name = wxT("sala_std01.bmp");
    // A set folder is the only place tried: a picture missing there gives "" even if one lies next
    // to the program.
    if (!PictureFolder.empty()) {
        wxFileName f(PictureFolder, name);
        return f.FileExists() ? f.GetFullPath() : wxString();
    }
    const wxString exe = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    // The first existing file wins; "" tries the executable's own folder. Example: a program in
    // /opt/x/bin with no picture beside it or in its resources folders ends at
    // /opt/x/share/orvex/sala_std01.bmp.
    for (const char* rel : {"", "resources", "../resources", "../share/orvex"}) {
        wxFileName f(exe + wxT("/") + wxString::FromUTF8(rel), name);
        // Resolves "..", so the returned path is absolute and free of dots.
        f.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        if (f.FileExists()) return f.GetFullPath();
    }
    return wxEmptyString;
}

// The id, position and size passed in are not used: Create always gets wxID_ANY and default
// placement.
RoomDesigner::RoomDesigner(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
    : room(nullptr), vert(nullptr), NumPlanes(kHallNumPlanes), MyGLCanvas(nullptr) {
    // 1. The window and the plane table.
    Create(parent, wxID_ANY, _("Standard Rooms"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
           wxT("wxID_ANY"));
    // sizeof vseq is kHallNumPlanes x 4 ints, so the engine's corner and layer tables must have at
    // least these sizes.
    std::memcpy(vseq, kHallPlaneCorners, sizeof vseq);
    std::memcpy(layerSeg, kHallPlaneLayer, sizeof layerSeg);

    // 2. The picture, the 3-D model box with the buttons, the outer grid.
    wxBoxSizer* outer = new wxBoxSizer(wxHORIZONTAL);
    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
    wxFlexGridSizer* pictureColumn = new wxFlexGridSizer(2, 1, 0, 0);
    wxStaticBoxSizer* views = new wxStaticBoxSizer(wxVERTICAL, this, _("Orthographic Views"));
    // LoadPicture may give an empty bitmap, which leaves the place blank.
    StaticBitmap1 = new wxStaticBitmap(views->GetStaticBox(), ID_STATICBITMAP1, LoadPicture(), wxDefaultPosition,
                                       wxDefaultSize, 0, wxT("ID_STATICBITMAP1"));
    // The place keeps the picture's size when there is none to show.
    StaticBitmap1->SetMinSize(wxSize(300, 360));
    views->Add(StaticBitmap1, 1, wxALL | wxALIGN_CENTER, 5);
    pictureColumn->Add(views, 0, wxEXPAND, 0);
    grid->Add(pictureColumn, 1, wxALL | wxALIGN_CENTER, 5);

    wxStaticBoxSizer* model = new wxStaticBoxSizer(wxVERTICAL, this, _("3D Model"));
    wxFlexGridSizer* modelGrid = new wxFlexGridSizer(2, 1, 0, 0);
    Panel1 = new wxPanel(model->GetStaticBox(), ID_PANEL1, wxDefaultPosition, wxSize(438, 331), wxTAB_TRAVERSAL,
                         wxT("ID_PANEL1"));
    modelGrid->Add(Panel1, 1, wxALL, 5);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    Button1 = new wxButton(model->GetStaticBox(), ID_BUTTON1, _("Apply"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, wxT("ID_BUTTON1"));
    Button2 = new wxButton(model->GetStaticBox(), ID_BUTTON2, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, wxT("ID_BUTTON2"));
    buttons->Add(Button1, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    buttons->AddStretchSpacer(1);
    buttons->Add(Button2, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    modelGrid->Add(buttons, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    model->Add(modelGrid, 1, wxALL | wxALIGN_CENTER, 5);
    grid->Add(model, 1, wxALL | wxALIGN_CENTER, 5);
    outer->Add(grid, 1, wxALL | wxALIGN_CENTER, 5);
    SetSizer(outer);
    outer->Fit(this);
    outer->SetSizeHints(this);
    // Apply is connected only further down, after the nine fields exist; its handler reads all of
    // them.
    Connect(ID_BUTTON2, wxEVT_BUTTON, wxCommandEventHandler(RoomDesigner::OnButton2Click));

    // 3. The nine fields with their defaults, bound only afterwards so that
    // setting the defaults rebuilds nothing.
    StaticBoxSizer_MP = new wxStaticBoxSizer(wxVERTICAL, this, _("Model Parameters"));
    FlexGridSizer_MP = new wxFlexGridSizer(3, 6, 0, 0);
    const HallDimensions defaults;
    for (int i = 0; i < 9; i++) {
        StaticText[i] = new wxStaticText(StaticBoxSizer_MP->GetStaticBox(), wxID_ANY, wxT("L"), wxDefaultPosition,
                                         wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
        StaticText[i]->SetLabel(FromUtf8(kFields[i].label));
        // Range 0 to 1000 in steps of 0.5 with two decimals; the initial 0 is replaced by the
        // default just below.
        SpinCtrl[i] = new wxSpinCtrlDouble(StaticBoxSizer_MP->GetStaticBox(), ID_SPINCTRL + i, wxT("0"),
                                           wxDefaultPosition, wxDefaultSize, 0, 0.0, 1000.0, 0.0, 0.5,
                                           wxT("ID_SPINCTRL1"));
        SpinCtrl[i]->SetValue(defaults.*kFields[i].member);
        SpinCtrl[i]->SetDigits(2);
        // Typing and the spin arrows both reach OnTextCtrlChange, so each change rebuilds the
        // whole hall.
        SpinCtrl[i]->Connect(wxEVT_TEXT, wxCommandEventHandler(RoomDesigner::OnTextCtrlChange), nullptr, this);
        SpinCtrl[i]->Connect(wxEVT_SPINCTRLDOUBLE, wxCommandEventHandler(RoomDesigner::OnTextCtrlChange), nullptr,
                             this);
        FlexGridSizer_MP->Add(StaticText[i], 1, wxALL | wxALIGN_CENTER, 5);
        FlexGridSizer_MP->Add(SpinCtrl[i], 1, wxALL | wxALIGN_CENTER, 5);
    }

    // 4. The parameters box in the outer grid.
    StaticBoxSizer_MP->Add(FlexGridSizer_MP, 1, wxALL | wxSHAPED, 5);
    grid->Add(StaticBoxSizer_MP, 1, wxALL | wxALIGN_CENTER, 5);
    // Fitted again because the parameters box was added after the first fit.
    outer->Fit(this);
    outer->SetSizeHints(this);
    Connect(ID_BUTTON1, wxEVT_BUTTON, wxCommandEventHandler(RoomDesigner::OnButton1Click));

    // 5. The preview.
    MyGLCanvas = new GL_Window(0.0f, Panel1, OrvexCanvasAttributes(), ID_PANEL1, wxDefaultPosition,
                               Panel1->GetSize(), wxSUNKEN_BORDER, _("Room Viewer"));

    // 6.-8. The room with its materials and layers, the corners.
    room = new TRoom();
    // Buffer for the corner points that UpdateRoom fills through HallCornerPoints; freed in the
    // destructor.
    vert = new TPoint3D[10];
    HallSetupRoom(*room);

    // 9. The first hall.
    UpdateLengths();
    UpdateRoom();
    MyGLCanvas->SetRoom(room);
    MyGLCanvas->view.SetDefaultViewOptions();
    MyGLCanvas->view.DrawRoom = true;
}

RoomDesigner::~RoomDesigner() {
    // The preview (a child window, destroyed after this body) must not reach
    // the room once it is gone.
    if (MyGLCanvas) {
        MyGLCanvas->view.DrawRoom = false;
        MyGLCanvas->sala = nullptr;
    }
    // Both are owned by the dialog and freed only after the canvas has been cut loose above.
    delete room;
    delete[] vert;
}

// Copies the members, which hold the values of the last UpdateLengths and not necessarily the
// fields' current text.
HallDimensions RoomDesigner::Dimensions() const {
    HallDimensions d;
    d.L1 = L1;
    d.L = L;
    d.L2 = L2;
    d.W1 = W1;
    d.W = W;
    d.W2 = W2;
    d.H1 = H1;
    d.H = H;
    d.H2 = H2;
    return d;
}

// A null field gives 0.0 instead of a crash.
double RoomDesigner::Text2Num(wxSpinCtrlDouble* field) { return field ? field->GetValue() : 0.0; }

void RoomDesigner::UpdateLengths() {
    // Same order as kFields, so SpinCtrl[i] writes the member named by its label.
    float* members[9] = {&L1, &L, &L2, &W1, &W, &W2, &H1, &H, &H2};
    for (int i = 0; i < 9; i++) *members[i] = (float)SpinCtrl[i]->GetValue();
}

// Without a room nothing happens; without a canvas only the planes are rebuilt.
void RoomDesigner::UpdateRoom() {
    if (!room) return;
    // The preview stops drawing the room while its planes are replaced and resumes only once the
    // target and distance are set.
    if (MyGLCanvas) MyGLCanvas->view.DrawRoom = false;
    const HallDimensions d = Dimensions();
    HallCornerPoints(d, vert);
    {
        // Silences the engine for the plane build only; messages from other calls are still shown.
        QuietEngineMessages quiet;
        HallBuildPlanes(*room, d);
    }
    if (MyGLCanvas) {
        MyGLCanvas->view.target = room->GetCenter();
        // The preview shows the whole hall, however large it grows.
        MyGLCanvas->view.roomLength = room->GetMaxRoomLength();
        // A hall with no extent (length 0) falls back to the default distance instead of a
        // distance computed from zero.
        MyGLCanvas->view.d = MyGLCanvas->view.roomLength > 0.0f ? ViewRoomDistance(MyGLCanvas->view.roomLength)
                                                                : ViewDefaultDistance();
        MyGLCanvas->view.DrawRoom = true;
    }
}

void RoomDesigner::OnTextCtrlChange(wxCommandEvent&) {
    UpdateLengths();
    UpdateRoom();
}


// Drops any earlier hand-over, so a refused Apply leaves TakeHandOver returning nullptr.
void RoomDesigner::OnButton1Click(wxCommandEvent&) {
    handOver.reset();
    UpdateLengths();
    UpdateRoom();
    std::string problem = HallDimensionProblem(Dimensions());
    auto file = std::make_unique<HandOverFile>();
    // Each step runs only while no problem is known, so the first problem found is the one
    // reported.
    if (problem.empty() && !file->Valid()) problem = file->Error();
    if (problem.empty() && !WriteHallProject(*room, file->Path(), problem)) {
        // A failed write that gave no reason still gets a message.
        if (problem.empty()) problem = "The hall could not be written.";
    }
    if (!problem.empty()) {
        // Kept for LastProblem and logged; the dialog stays open for another try.
        lastProblem = FromUtf8(problem);
        wxLogError("%s", lastProblem);
        return;
    }
    lastProblem.clear();
    // The file reaches handOver only after a successful write.
    handOver = std::move(file);
    EndDialogOnce(this, wxID_OK);
}

// Ends with code 0, never wxID_OK, and writes nothing.
void RoomDesigner::OnButton2Click(wxCommandEvent&) { EndDialogOnce(this, 0); }

void RoomDesigner::OnPanel1Paint(wxPaintEvent&) {}
