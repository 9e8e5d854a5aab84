/*
 * Builds and runs the main window of the desktop program. The constructor creates the frame at the
 * screen's work area, then the menus, a one-field status bar whose tooltip repeats its text, the
 * pages, the timer and the import dialog; it binds the handlers and gives the GL canvas a new room
 * that the frame owns. The title follows ProjectStatus, and MarkModified is the one path that
 * turns an edit into the changed state, counting itself in ModifiedMarks. Closing asks about a
 * running simulation and then about unsaved changes, and waits for the worker before the frame
 * goes; the destructor detaches the canvas from the room before deleting it.
 */
#include "OrvexwxMain.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

#include "GLPane.h"
#include "GLPlot2D.h"
#include "ImportDialog.h"
#include "TRoom.h"

const long FILE_QUIT = wxID_EXIT;
const long HELP_ABOUT = wxID_ABOUT;
// The build fails if the toolkit's standard exit and about identifiers differ from these values.
static_assert(wxID_EXIT == 5006 && wxID_ABOUT == 5014, "standard menu identifiers");

const char* const compilation_date = __DATE__;
const char* const compilation_time = __TIME__;

wxString wxbuildinfo(wxbuildinfoformat format) {
    wxString info = wxT("wxWidgets 3.1.2");
    // The long format appends the platform and build suffixes to the short one.
    if (format == long_f) info << wxT("-Windows") << wxT("-Unicode build");
    return info;
}

namespace {
// The status bar cuts a long line to its width: its tooltip holds the line
// whole, whether cut or not (the toolkit's own tips are left off).
class StatusLine : public wxStatusBar {
public:
    using wxStatusBar::wxStatusBar;

protected:
    // The base class draws the field first; the tooltip is then kept equal to the field's text,
    // and an empty field has no tooltip at all rather than an empty one.
    void DoUpdateStatusText(int number) override {
        wxStatusBar::DoUpdateStatusText(number);
        const wxString text = GetStatusText(number);
        if (text.empty())
            UnsetToolTip();
        else
            SetToolTip(text);
    }
};
}  // namespace

wxString EngineText(const char* text) {
    // A null pointer and an empty string both give an empty wxString without any conversion being
    // tried.
    if (text == nullptr || *text == '\0') return wxString();
    wxString s = wxString::FromUTF8(text);
    // FromUTF8 yields an empty string for bytes that are not valid UTF-8, such as a lone 0xE9
    // byte, so the same bytes are read again as Latin-1, where every byte maps to one character.
    if (s.empty()) s = wxString(text, wxConvISO8859_1);
    return s;
}

const long OrvexwxFrame::ID_CHECKBOX1 = wxNewId();
const long OrvexwxFrame::ID_CHECKBOX2 = wxNewId();
const long OrvexwxFrame::ID_CHECKBOX3 = wxNewId();
const long OrvexwxFrame::ID_CHECKBOX4 = wxNewId();
const long OrvexwxFrame::ID_CHECKBOX5 = wxNewId();
const long OrvexwxFrame::ID_CBVIEW1 = wxNewId();
const long OrvexwxFrame::ID_CBVIEW2 = wxNewId();
const long OrvexwxFrame::ID_CBVIEW3 = wxNewId();
const long OrvexwxFrame::ID_CBVIEW4 = wxNewId();
const long OrvexwxFrame::ID_CBVIEW5 = wxNewId();
const long OrvexwxFrame::ID_CBVIEW6 = wxNewId();
const long OrvexwxFrame::ID_CBVIEW7 = wxNewId();
const long OrvexwxFrame::ID_BUTTON1 = wxNewId();
const long OrvexwxFrame::ID_BTN_INV = wxNewId();
const long OrvexwxFrame::ID_BTN_STOP = wxNewId();
const long OrvexwxFrame::ID_TEXTINFO = wxNewId();
const long OrvexwxFrame::ID_SpinPlaneId = wxNewId();
const long OrvexwxFrame::ID_TIMER = wxNewId();
const long OrvexwxFrame::ID_ADDMAT = wxNewId();
const long OrvexwxFrame::ID_DELMAT = wxNewId();
const long OrvexwxFrame::ID_ADDREC = wxNewId();
const long OrvexwxFrame::ID_DELREC = wxNewId();
const long OrvexwxFrame::ID_ADDSRC = wxNewId();
const long OrvexwxFrame::ID_DELSRC = wxNewId();
const long OrvexwxFrame::ID_ADDSRCLAYER = wxNewId();
const long OrvexwxFrame::ID_DELSRCLAYER = wxNewId();
const long OrvexwxFrame::ID_ADDRECLAYER = wxNewId();
const long OrvexwxFrame::ID_DELRECLAYER = wxNewId();
const long OrvexwxFrame::ID_MATGRID = wxNewId();
const long OrvexwxFrame::ID_LISTBOXLAYER = wxNewId();
const long OrvexwxFrame::ID_ROOM_DES = wxNewId();
const long OrvexwxFrame::ID_TEXT_IR_DUR = wxNewId();
const long OrvexwxFrame::ID_TEXT_TEMPERATURE = wxNewId();
const long OrvexwxFrame::ID_TEXT_PRESSURE = wxNewId();
const long OrvexwxFrame::ID_TEXT_HUMIDITY = wxNewId();
const long OrvexwxFrame::ID_TEXT_SRATE = wxNewId();
const long OrvexwxFrame::ID_TEXT_MAX_REF = wxNewId();
const long OrvexwxFrame::ID_TEXT_DECAY = wxNewId();
const long OrvexwxFrame::ID_TEXT_NUMRAYS = wxNewId();
const long OrvexwxFrame::ID_LISTVERTEX = wxNewId();
const long OrvexwxFrame::ID_SRCLGRID = wxNewId();
const long OrvexwxFrame::ID_RECLGRID = wxNewId();
const long OrvexwxFrame::ID_SRCGRID = wxNewId();
const long OrvexwxFrame::ID_RECGRID = wxNewId();
const long OrvexwxFrame::ID_PLANELGRID = wxNewId();
const long OrvexwxFrame::ID_ADDPLANELAYER = wxNewId();
const long OrvexwxFrame::ID_DELPLANELAYER = wxNewId();
const long OrvexwxFrame::ID_3DPLOT = wxNewId();
const long OrvexwxFrame::ID_2DPLOT = wxNewId();
const long OrvexwxFrame::ID_2DPARAM = wxNewId();
const long OrvexwxFrame::ID_SRPLOTCTR = wxNewId();
const long OrvexwxFrame::ID_SRPLOTCTRPARAM = wxNewId();
const long OrvexwxFrame::ID_GRAPHCHC = wxNewId();
const long OrvexwxFrame::ID_GRAPHCHCPARAM = wxNewId();

namespace {
const int kNewProjectId = 5052;
const int kImportId = 5051;
// Least size of the main window, pixels.
const int kMinFrameWidth = 800, kMinFrameHeight = 560;
}  // namespace

// Every pointer starts null, so the destructor's null test on MyGLCanvas and its deletes hold even
// for members the constructor has not set yet.
OrvexwxFrame::OrvexwxFrame(wxWindow* parent, wxWindowID)
    : sala(nullptr),
      ProjectStatus(0),
      MyGLCanvas(nullptr),
      My2DPlot(nullptr),
      PlotParam(nullptr),
      timer(nullptr),
      DXFFrame(nullptr),
      colorDlg(nullptr),
      LinScale(true),
      EnableInterfaceUpdate(true) {
    // The frame starts with the size of the screen's work area, which is the
    // maximised layout also where no window manager maximises it.
    const wxRect area = wxGetClientDisplayRect();
    Create(parent, wxID_ANY, wxEmptyString, area.GetPosition(), area.GetSize(), wxDEFAULT_FRAME_STYLE | wxMAXIMIZE);
    BuildMenus();
    // The toolkit's own status tips are masked out so the only tooltip is the one StatusLine sets.
    StatusBar1 = new StatusLine(this, wxID_ANY, wxSTB_DEFAULT_STYLE & ~wxSTB_SHOW_TIPS);
    int widths[1] = {-1};
    int styles[1] = {wxSB_NORMAL};
    // A width of -1 makes the single field stretch across the whole bar.
    StatusBar1->SetFieldsCount(1, widths);
    StatusBar1->SetStatusStyles(1, styles);
    SetStatusBar(StatusBar1);

    // The lines below use textinfo, the plane and vertex spins and MyGLCanvas, so the pages that
    // hold them are built before those lines run.
    BuildPages();
    // However a window manager restores the frame from its maximised state,
    // it keeps room for both notebooks and the controls of every page
    // (which scroll below their own sizes); it fits a 1024 x 700 screen.
    SetMinSize(wxSize(kMinFrameWidth, kMinFrameHeight));
    Centre(wxBOTH);
    Layout();
    // Hidden after Layout, so the sizers have placed it and can show it later without a new layout
    // pass.
    textinfo->Hide();

    // The timer sends ID_TIMER events to this frame; the frame owns it and deletes it in the
    // destructor.
    timer = new wxTimer(this, ID_TIMER);
    DXFFrame = new ImportDialog(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);

    // Binding comes after the controls and the timer exist, since BindEvents and the table and
    // plot binders attach to them.
    BindEvents();
    SpinPlaneId->Disable();
    ListVertex->Disable();

    // The frame owns the room; the canvas only receives the pointer and is detached again before
    // the room is deleted.
    sala = new TRoom();
    MyGLCanvas->SetRoom(sala);
    ProjectStatus = 0;
    AdjustTitle();
    Maximize(true);
}

OrvexwxFrame::~OrvexwxFrame() {
    // The close handler has already ended any run; this covers a frame
    // destroyed without closing.
    StopAndWaitForWorker();
    // The fields outlive this part of the frame: their focus must not reach it.
    BindSettingFieldFocus(false);
    // The timer is stopped by its own deletion before any later step could let it fire into a
    // half-destroyed frame.
    delete timer;
    timer = nullptr;
    // The toolkit's colour dialog does not go with the frame's children.
    delete colorDlg;
    colorDlg = nullptr;
    // The canvas stops drawing the room and loses its pointer first, so no paint after this point
    // reaches the room deleted below.
    if (MyGLCanvas != nullptr) {
        MyGLCanvas->view.DrawRoom = false;
        MyGLCanvas->SetRoom(nullptr);
    }
    delete sala;
    sala = nullptr;
}

void OrvexwxFrame::BuildMenus() {
    MenuBar1 = new wxMenuBar();
    Menu1 = new wxMenu();
    // Each item's identifier is the one BindEvents connects to a handler; the text after the tab
    // is the item's keyboard accelerator.
    MenuItem0 = new wxMenuItem(Menu1, kNewProjectId, _("New Project\tCtrl+N"), _("Starts New Project"), wxITEM_NORMAL);
    Menu1->Append(MenuItem0);
    Menu1->AppendSeparator();
    MenuItem1 = new wxMenuItem(Menu1, wxID_OPEN, _("Open\tCtrl+O"), _("Open Project File"), wxITEM_NORMAL);
    Menu1->Append(MenuItem1);
    MenuItem2 = new wxMenuItem(Menu1, kImportId, _("Import"), _("Import from DXF"), wxITEM_NORMAL);
    Menu1->Append(MenuItem2);
    Menu1->AppendSeparator();
    MenuItem3 = new wxMenuItem(Menu1, wxID_SAVE, _("Save\tCtrl+S"), _("Save Project"), wxITEM_NORMAL);
    Menu1->Append(MenuItem3);
    MenuItem3->Enable(true);
    Menu1->AppendSeparator();
    MenuItem4 = new wxMenuItem(Menu1, FILE_QUIT, _("Quit\tAlt-F4"), _("Quit the application"), wxITEM_NORMAL);
    Menu1->Append(MenuItem4);
    MenuBar1->Append(Menu1, _("&File"));

    Menu3 = new wxMenu();
    wxMenuItem* rooms = new wxMenuItem(Menu3, ID_ROOM_DES, _("Standard Rooms"), _("Create Standard Rooms"), wxITEM_NORMAL);
    Menu3->Append(rooms);
    MenuBar1->Append(Menu3, _("Rooms"));

    Menu2 = new wxMenu();
    MenuItem5 = new wxMenuItem(Menu2, HELP_ABOUT, _("About\tF1"), _("Show info about this application"), wxITEM_NORMAL);
    Menu2->Append(MenuItem5);
    MenuBar1->Append(Menu2, _("Help"));
    SetMenuBar(MenuBar1);
}

void OrvexwxFrame::BindEvents() {
    Connect(ID_BUTTON1, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnButton1Click));
    Connect(ID_BTN_STOP, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnStopClick));
    Connect(ID_TIMER, wxEVT_TIMER, wxTimerEventHandler(OrvexwxFrame::OnTimer));
    Connect(kImportId, wxEVT_MENU, wxCommandEventHandler(OrvexwxFrame::OnImportClicked));
    Connect(ID_ROOM_DES, wxEVT_MENU, wxCommandEventHandler(OrvexwxFrame::OpenRoomDesigner));
    Connect(ID_BTN_INV, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::InvertPlaneSequence));
    Connect(kNewProjectId, wxEVT_MENU, wxCommandEventHandler(OrvexwxFrame::OnNewProject));
    Connect(wxID_OPEN, wxEVT_MENU, wxCommandEventHandler(OrvexwxFrame::OnOpenFile));
    Connect(wxID_SAVE, wxEVT_MENU, wxCommandEventHandler(OrvexwxFrame::OnSaveFile));
    Connect(FILE_QUIT, wxEVT_MENU, wxCommandEventHandler(OrvexwxFrame::OnQuit));
    Connect(HELP_ABOUT, wxEVT_MENU, wxCommandEventHandler(OrvexwxFrame::OnAbout));
    Connect(ID_SpinPlaneId, wxEVT_SPINCTRL, wxSpinEventHandler(OrvexwxFrame::OnSpinPlaneChange));
    Connect(ID_CBVIEW1, wxEVT_CHECKBOX, wxCommandEventHandler(OrvexwxFrame::OnCBView1Click));
    Connect(ID_CBVIEW2, wxEVT_CHECKBOX, wxCommandEventHandler(OrvexwxFrame::OnCBView2Click));
    Connect(ID_CBVIEW3, wxEVT_CHECKBOX, wxCommandEventHandler(OrvexwxFrame::OnCBView3Click));
    Connect(ID_CBVIEW4, wxEVT_CHECKBOX, wxCommandEventHandler(OrvexwxFrame::OnCBView4Click));
    Connect(ID_CBVIEW5, wxEVT_CHECKBOX, wxCommandEventHandler(OrvexwxFrame::OnCBView5Click));
    Connect(ID_CBVIEW6, wxEVT_CHECKBOX, wxCommandEventHandler(OrvexwxFrame::OnCBView6Click));
    Connect(ID_CBVIEW7, wxEVT_CHECKBOX, wxCommandEventHandler(OrvexwxFrame::OnCBView7Click));
    Connect(ID_LISTBOXLAYER, wxEVT_CHOICE, wxCommandEventHandler(OrvexwxFrame::OnPlaneLayerChange));
    Connect(ID_LISTVERTEX, wxEVT_SPINCTRL, wxCommandEventHandler(OrvexwxFrame::OnVertexChange));
    // All eight setting fields share one text handler, which tells them apart by the event's
    // identifier.
    const long fields[] = {ID_TEXT_DECAY,   ID_TEXT_HUMIDITY, ID_TEXT_IR_DUR, ID_TEXT_MAX_REF,
                           ID_TEXT_NUMRAYS, ID_TEXT_PRESSURE, ID_TEXT_SRATE,  ID_TEXT_TEMPERATURE};
    // Bind takes the identifier as an int, while the frame's identifiers are stored as long
    // values.
    for (long id : fields) Bind(wxEVT_TEXT, &OrvexwxFrame::OnSettingFieldText, this, (int)id);
    BindSettingFieldFocus(true);
    // The five option boxes share one handler that writes all of them into the room together.
    for (long id : {ID_CHECKBOX1, ID_CHECKBOX2, ID_CHECKBOX3, ID_CHECKBOX4, ID_CHECKBOX5})
        Bind(wxEVT_CHECKBOX, &OrvexwxFrame::OnOptionBoxClick, this, (int)id);
    // Every way of closing, the title bar, Alt+F4 or Quit, reaches OnClose, which can veto the
    // close.
    Bind(wxEVT_CLOSE_WINDOW, &OrvexwxFrame::OnClose, this);
    BindPlotEvents();
    BindTableEvents();
}

void OrvexwxFrame::AdjustTitle() {
    wxString title = wxT("ORVEX - ");
    // Example: with ProjectStatus 2 and a project named "hall" the title reads "ORVEX - hall
    // *modified"; without a room the name part is empty, and any other status leaves just "ORVEX -
    // ".
    switch (ProjectStatus) {
        case 0:
            title << wxT("Untitled Project");
            break;
        case 1:
            title << EngineText(sala ? sala->ProjectName.c_str() : "");
            break;
        case 2:
            title << EngineText(sala ? sala->ProjectName.c_str() : "") << wxT(" *modified");
            break;
        default:
            break;
    }
    SetTitle(title);
}

wxString OrvexwxFrame::MarkModified() {
    // Open setting-field edits compare their stored mark count with this counter to learn whether
    // anything else changed the project during their edit.
    ModifiedMarks++;
    ProjectStatus = 2;
    AdjustTitle();
    // What the status bar said of the last edit is not true of this one.
    if (!EditNotice.empty()) {
        // The status bar is emptied only while it still begins with the notice, so a message shown
        // since then is kept.
        if (StatusBar1->GetStatusText().StartsWith(EditNotice)) ShowStatus(wxEmptyString);
        EditNotice.clear();
    }
    // The results put aside, if any, decide the returned status text; with none it is the empty
    // string.
    return PutAsideChangedResults();
}

void OrvexwxFrame::OnAbout(wxCommandEvent&) {
    wxString msg;
    msg << wxT("Orvex Version 2.0") << wxT(" compiled on ") << compilation_date << wxT(" (") << compilation_time
        << wxT(")") << wxT("\n");
    wxMessageBox(msg, _("ORVEX info"), wxOK | wxCENTRE, nullptr);
}

void OrvexwxFrame::OnEditorCreated(wxGridEditorCreatedEvent& event) {
    // Only editors of column 1 get the click hook; other columns' editors are left as they are.
    if (event.GetCol() != 1) return;
    wxLogMessage(wxT("Bool editor created."));
    if (wxControl* control = event.GetControl())
        control->Bind(wxEVT_LEFT_DOWN, &OrvexwxFrame::OnBoolEditorClicked, this);
}

void OrvexwxFrame::OnBoolCellLClick(wxGridEvent& event) {
    if (event.GetCol() == 1) wxLogMessage(wxT("Bool cell clicked."));
    // Skip lets the grid's own handling of the click go on after the log line.
    event.Skip();
}

void OrvexwxFrame::OnBoolEditorClicked(wxMouseEvent& event) {
    wxLogMessage(wxT("Bool editor clicked."));
    event.Skip();
}

bool OrvexwxFrame::ConfirmStopRun() {
    // No question is asked when neither the worker is active nor the run state has left RunIdle,
    // so a run that is still stopping also triggers the question.
    if (!SimulationActive() && RunState == RunIdle) return true;
    wxMessageDialog ask(this, _("A simulation is running.\nStop it and quit?"), _("Question"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    return ask.ShowModal() == wxID_YES;
}

void OrvexwxFrame::OnClose(wxCloseEvent& event) {
    // No keeps the run going and the window open.
    if (event.CanVeto() && !ConfirmStopRun()) {
        event.Veto();
        return;
    }
    // The run question comes first, so a user who keeps the run is not asked about saving the
    // project.
    if (event.CanVeto() && !ConfirmDiscardChanges()) {
        // Cancel, or a save that did not happen, keeps the window open.
        event.Veto();
        return;
    }
    // The worker must be done with the room before the frame deletes it.
    StopAndWaitForWorker();
    Destroy();
}
