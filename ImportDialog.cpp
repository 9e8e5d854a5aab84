// The DXF import dialog.
#include "ImportDialog.h"

#include "DialogSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/image.h>
#include <wx/settings.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

// Each id comes from wxNewId at static initialisation, so all differ; the constructor binds the
// handlers to them with Connect.
const long ImportDialog::ID_LISTCTRL1 = wxNewId();
const long ImportDialog::ID_LISTCTRL2 = wxNewId();
const long ImportDialog::ID_LISTCTRL3 = wxNewId();
const long ImportDialog::ID_LISTCTRL4 = wxNewId();
const long ImportDialog::ID_PANEL1 = wxNewId();
const long ImportDialog::ID_PANEL2 = wxNewId();
const long ImportDialog::ID_PANEL3 = wxNewId();
const long ImportDialog::ID_BITMAPBUTTON1 = wxNewId();
const long ImportDialog::ID_BITMAPBUTTON2 = wxNewId();
const long ImportDialog::ID_BITMAPBUTTON3 = wxNewId();
const long ImportDialog::ID_BITMAPBUTTON4 = wxNewId();
const long ImportDialog::ID_BITMAPBUTTON5 = wxNewId();
const long ImportDialog::ID_BITMAPBUTTON6 = wxNewId();
const long ImportDialog::ID_CHECKBOX2 = wxNewId();
const long ImportDialog::ID_CHECKBOX3 = wxNewId();
const long ImportDialog::ID_CHECKBOX4 = wxNewId();
const long ImportDialog::ID_RADIOBUTTON1 = wxNewId();
const long ImportDialog::ID_RADIOBUTTON2 = wxNewId();
const long ImportDialog::ID_BUTTON1 = wxNewId();
const long ImportDialog::ID_BUTTON2 = wxNewId();

// The table is empty: every handler is bound with Connect in the constructor.
wxBEGIN_EVENT_TABLE(ImportDialog, wxDialog)
wxEND_EVENT_TABLE()

namespace {

// An arrow of 16 x 16 pixels in the button text colour on a clear ground,
// pointing left or right: it does not depend on the icon theme having one.
wxBitmap ArrowBitmap(bool pointsLeft) {
    const int n = 16;
    wxImage image(n, n);
    image.InitAlpha();
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            // Pointing right: a shaft over the left half, a head whose height
            // shrinks to the tip at the right edge.
            const int dy = std::abs(2 * y - (n - 1));  // twice the distance from the middle row
            // The shaft covers dy 1 and 3, i.e. rows 6 to 9, in columns 1 to 7: four rows thick.
            const bool shaft = x >= 1 && x < 8 && dy <= 3;
            // At x 7 the head allows dy up to 15, every row; at x 14 only dy 1, rows 7 and 8,
            // which is the tip.
            const bool head = x >= 7 && x <= 14 && dy <= 2 * (14 - x) + 1;
            // Pointing left mirrors the column, so the tip lands in column 1.
            const int column = pointsLeft ? n - 1 - x : x;
            // Every pixel gets the ink colour; only the alpha decides what shows.
            image.SetRGB(column, y, ink.Red(), ink.Green(), ink.Blue());
            image.SetAlpha(column, y, shaft || head ? 255 : 0);
        }
    return wxBitmap(image);
}

wxBitmapButton* MakeArrow(wxWindow* parent, long id, bool pointsLeft, const char* name) {
    // 40 pixels high and as wide as the theme needs to show the whole arrow.
    wxBitmapButton* button = new wxBitmapButton(parent, id, ArrowBitmap(pointsLeft), wxDefaultPosition,
                                                wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, name);
    // The best size is read after creation, so the theme's padding is included; below 25 pixels
    // the width is raised to 25.
    button->SetMinSize(wxSize(std::max(25, button->GetBestSize().x), 40));
    return button;
}

// A layer name as shown: UTF-8 when it is valid UTF-8, else its bytes read
// as ISO-8859-1 (older drawings write 8-bit names).
wxString ShownName(const std::string& name) {
    wxString shown = FromUtf8(name);
    // An empty result from a non-empty name is taken as invalid UTF-8; ISO-8859-1 maps each byte
    // to one character, so the fall-back always yields text.
    if (shown.empty() && !name.empty()) shown = wxString(name.data(), wxConvISO8859_1, name.size());
    return shown;
}

}  // namespace

ImportDialog::ImportDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : NewFile(true), DragSrc(nullptr) {
    // The position and size arguments are ignored: the dialog is created at the default place and
    // then given a 1024 x 768 client area.
    Create(parent, id, _("Import DXF Drawing"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP);
    SetClientSize(wxSize(1024, 768));
    // One row of three columns: source and receiver lists, the middle panel, the plane list.
    wxFlexGridSizer* outer = new wxFlexGridSizer(1, 3, 0, 0);

    // Left: source and receiver layers.
    Panel1 = new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxSize(265, 512), wxTAB_TRAVERSAL, wxT("ID_PANEL1"));
    wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* srcBox = new wxStaticBoxSizer(wxVERTICAL, Panel1, _("Source Layers"));
    // The lists are in list mode: the names flow in columns, without a
    // header and without columns of their own.
    ListCtrl1 = new wxListCtrl(srcBox->GetStaticBox(), ID_LISTCTRL1, wxDefaultPosition, wxSize(200, 216),
                               wxLC_LIST, wxDefaultValidator, wxT("ID_LISTCTRL1"));
    srcBox->Add(ListCtrl1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    left->Add(srcBox, 1, wxALL | wxEXPAND, 5);
    wxStaticBoxSizer* recBox = new wxStaticBoxSizer(wxVERTICAL, Panel1, _("Receiver Layers"));
    ListCtrl2 = new wxListCtrl(recBox->GetStaticBox(), ID_LISTCTRL2, wxDefaultPosition, wxDefaultSize, wxLC_LIST,
                               wxDefaultValidator, wxT("ID_LISTCTRL2"));
    recBox->Add(ListCtrl2, 1, wxALL | wxEXPAND, 5);
    left->Add(recBox, 1, wxALL | wxEXPAND, 5);
    Panel1->SetSizer(left);
    outer->Add(Panel1, 1, wxALL | wxEXPAND, 5);

    // Middle: the arrows of the source and receiver lists, the drawing's
    // layers with the entity kinds, the arrows of the plane list.
    Panel2 = new wxPanel(this, ID_PANEL2, wxDefaultPosition, wxSize(350, 526), wxTAB_TRAVERSAL, wxT("ID_PANEL2"));
    wxFlexGridSizer* middle = new wxFlexGridSizer(1, 3, 0, 0);
    // Seven rows: a spacer, the two source arrows, a 141-pixel spacer, the two receiver arrows and
    // a stretch spacer.
    wxFlexGridSizer* arrowsLeft = new wxFlexGridSizer(7, 1, 0, 0);
    arrowsLeft->Add(25, 21, 1, wxALL, 5);
    // Each left arrow points at the list beside it and each right arrow back at the middle; their
    // handlers move the selected names between ListLayerAll and the side lists.
    BitmapButton1 = MakeArrow(Panel2, ID_BITMAPBUTTON1, true, "ID_BITMAPBUTTON1");
    arrowsLeft->Add(BitmapButton1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    BitmapButton2 = MakeArrow(Panel2, ID_BITMAPBUTTON2, false, "ID_BITMAPBUTTON2");
    arrowsLeft->Add(BitmapButton2, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    arrowsLeft->Add(25, 141, 1, wxALL, 5);
    BitmapButton3 = MakeArrow(Panel2, ID_BITMAPBUTTON3, true, "ID_BITMAPBUTTON3");
    arrowsLeft->Add(BitmapButton3, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    BitmapButton4 = MakeArrow(Panel2, ID_BITMAPBUTTON4, false, "ID_BITMAPBUTTON4");
    arrowsLeft->Add(BitmapButton4, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    arrowsLeft->AddStretchSpacer(1);
    middle->Add(arrowsLeft, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    wxFlexGridSizer* centre = new wxFlexGridSizer(2, 1, 0, 0);
    wxStaticBoxSizer* allBox = new wxStaticBoxSizer(wxVERTICAL, Panel2, _("DXF Layers"));
    ListCtrl3 = new wxListCtrl(allBox->GetStaticBox(), ID_LISTCTRL3, wxDefaultPosition, wxSize(200, 340), wxLC_LIST,
                               wxDefaultValidator, wxT("ID_LISTCTRL3"));
    allBox->Add(ListCtrl3, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    centre->Add(allBox, 1, wxALL | wxEXPAND, 5);
    wxStaticBoxSizer* kinds = new wxStaticBoxSizer(wxVERTICAL, Panel2, _("Object types"));
    CheckBox2 = new wxCheckBox(kinds->GetStaticBox(), ID_CHECKBOX2, _("3D Polyline"), wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, wxT("ID_CHECKBOX2"));
    CheckBox3 = new wxCheckBox(kinds->GetStaticBox(), ID_CHECKBOX3, _("3D Face"), wxDefaultPosition, wxDefaultSize,
                               0, wxDefaultValidator, wxT("ID_CHECKBOX3"));
    CheckBox4 = new wxCheckBox(kinds->GetStaticBox(), ID_CHECKBOX4, _("3D PolyFaceMesh"), wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, wxT("ID_CHECKBOX4"));
    // All three entity kinds start checked.
    for (wxCheckBox* box : {CheckBox2, CheckBox3, CheckBox4}) {
        box->SetValue(true);
        kinds->Add(box, 1, wxALL | wxEXPAND, 5);
    }
    centre->Add(kinds, 1, wxALL | wxEXPAND, 5);
    middle->Add(centre, 1, wxEXPAND, 0);

    wxFlexGridSizer* arrowsRight = new wxFlexGridSizer(4, 1, 0, 0);
    arrowsRight->Add(25, 21, 1, wxALL, 5);
    BitmapButton5 = MakeArrow(Panel2, ID_BITMAPBUTTON5, false, "ID_BITMAPBUTTON5");
    arrowsRight->Add(BitmapButton5, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    BitmapButton6 = MakeArrow(Panel2, ID_BITMAPBUTTON6, true, "ID_BITMAPBUTTON6");
    arrowsRight->Add(BitmapButton6, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    arrowsRight->AddStretchSpacer(1);
    middle->Add(arrowsRight, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    Panel2->SetSizer(middle);
    outer->Add(Panel2, 1, wxALL | wxEXPAND, 5);

    // Right: plane layers and the import choice.
    Panel3 = new wxPanel(this, ID_PANEL3, wxDefaultPosition, wxSize(261, 512), wxTAB_TRAVERSAL, wxT("ID_PANEL3"));
    wxFlexGridSizer* right = new wxFlexGridSizer(2, 1, 0, 0);
    wxStaticBoxSizer* planeBox = new wxStaticBoxSizer(wxVERTICAL, Panel3, _("Plane Layers"));
    ListCtrl4 = new wxListCtrl(planeBox->GetStaticBox(), ID_LISTCTRL4, wxDefaultPosition, wxSize(200, 340),
                               wxLC_LIST, wxDefaultValidator, wxT("ID_LISTCTRL4"));
    planeBox->Add(ListCtrl4, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    right->Add(planeBox, 1, wxALL | wxEXPAND, 5);
    wxStaticBoxSizer* importBox = new wxStaticBoxSizer(wxVERTICAL, Panel3, _("Import Project"));
    wxFlexGridSizer* choice = new wxFlexGridSizer(2, 2, 0, 0);
    RadioButton1 = new wxRadioButton(importBox->GetStaticBox(), ID_RADIOBUTTON1, _("New Project"), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP, wxDefaultValidator, wxT("ID_RADIOBUTTON1"));
    RadioButton2 = new wxRadioButton(importBox->GetStaticBox(), ID_RADIOBUTTON2, _("Append"), wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, wxT("ID_RADIOBUTTON2"));
    // wxRB_GROUP on the first button makes the two exclusive; New Project starts selected,
    // matching NewFile.
    RadioButton1->SetValue(true);
    Button1 = new wxButton(importBox->GetStaticBox(), ID_BUTTON1, _("Import"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, wxT("ID_BUTTON1"));
    Button2 = new wxButton(importBox->GetStaticBox(), ID_BUTTON2, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, wxT("ID_BUTTON2"));
    choice->Add(RadioButton1, 1, wxALL | wxEXPAND, 5);
    choice->Add(RadioButton2, 1, wxALL | wxEXPAND, 5);
    choice->Add(Button1, 1, wxALL | wxEXPAND, 5);
    choice->Add(Button2, 1, wxALL | wxEXPAND, 5);
    importBox->Add(choice, 1, wxALL | wxEXPAND, 5);
    right->Add(importBox, 1, wxALL | wxEXPAND, 5);
    Panel3->SetSizer(right);
    outer->Add(Panel3, 1, wxALL | wxEXPAND, 5);
    SetSizer(outer);
    outer->Layout();

    Connect(ID_BITMAPBUTTON1, wxEVT_BUTTON, wxCommandEventHandler(ImportDialog::OnBitmapButton1Click));
    Connect(ID_BITMAPBUTTON2, wxEVT_BUTTON, wxCommandEventHandler(ImportDialog::OnBitmapButton2Click));
    Connect(ID_BITMAPBUTTON3, wxEVT_BUTTON, wxCommandEventHandler(ImportDialog::OnBitmapButton3Click));
    Connect(ID_BITMAPBUTTON4, wxEVT_BUTTON, wxCommandEventHandler(ImportDialog::OnBitmapButton4Click));
    Connect(ID_BITMAPBUTTON5, wxEVT_BUTTON, wxCommandEventHandler(ImportDialog::OnBitmapButton5Click));
    Connect(ID_BITMAPBUTTON6, wxEVT_BUTTON, wxCommandEventHandler(ImportDialog::OnBitmapButton6Click));
    Connect(ID_RADIOBUTTON1, wxEVT_RADIOBUTTON, wxCommandEventHandler(ImportDialog::OnRadioButton1Select));
    Connect(ID_RADIOBUTTON2, wxEVT_RADIOBUTTON, wxCommandEventHandler(ImportDialog::OnRadioButton2Select));
    Connect(ID_BUTTON1, wxEVT_BUTTON, wxCommandEventHandler(ImportDialog::OnButton1Click));
    Connect(ID_BUTTON2, wxEVT_BUTTON, wxCommandEventHandler(ImportDialog::OnButton2Click));
    // Only the drawing's layer list starts drags; no drag handler is bound for the side lists.
    Connect(ID_LISTCTRL3, wxEVT_LIST_BEGIN_DRAG, wxListEventHandler(ImportDialog::OnDragInit));
}

ImportDialog::~ImportDialog() {}

void ImportDialog::Report(const wxString& text) {
    // The text is kept in lastProblem besides being logged; a later successful open or import
    // clears it.
    lastProblem = text;
    wxLogError("%s", text);
}

bool ImportDialog::OpenFile() {
    wxFileDialog chooser(this, _("Import from DXF file"), wxEmptyString, wxEmptyString, _("DXF files (*.dxf)|*.dxf"),
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancelling the chooser leaves the current file and lists untouched and returns false.
    if (chooser.ShowModal() == wxID_CANCEL) return false;
    // The chosen path goes through the same checks as a path given directly.
    return OpenFile(chooser.GetPath());
}

bool ImportDialog::OpenFile(const wxString& path) {
    const std::string file = ToUtf8(path);
    // Opening the file once first gives a plain cannot-open message before ReadImportLayers runs.
    FILE* probe = fopen(file.c_str(), "rb");
    if (!probe) {
        Report(wxString::Format("Cannot open file '%s'.", path));
        return false;
    }
    fclose(probe);
    std::vector<std::string> names;
    std::string error;
    // On a read failure the lists and the previous file name stay as they were.
    if (!ReadImportLayers(file, names, error)) {
        Report(FromUtf8(error));
        return false;
    }
    lastProblem.clear();
    // A new drawing drops any hand-over file prepared from the previous one.
    handOver.reset();
    ImportFileName = file;
    // All four lists are emptied, so no assignment from an earlier drawing carries over; every
    // layer starts in the middle list.
    for (wxListCtrl* list : {ListCtrl1, ListCtrl2, ListCtrl3, ListCtrl4}) list->DeleteAllItems();
    layerNames.clear();
    for (size_t i = 0; i < names.size(); i++) {
        wxString shown = ShownName(names[i]);
        // layerNames maps each shown name back to the drawing's own bytes.
        layerNames.emplace(shown, names[i]);
        ListCtrl3->InsertItem((long)i, shown);
    }
    return true;
}

void ImportDialog::MoveItems(wxListCtrl* from, wxListCtrl* to) {
    // Moved items are appended after the target's current last item, in their order in the source
    // list.
    const long first = to->GetItemCount();
    std::vector<long> selected;
    // Indices are collected first, since deleting while walking would shift the remaining
    // selection.
    for (long i = from->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = from->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selected.push_back(i);
    for (size_t k = 0; k < selected.size(); k++) to->InsertItem(first + (long)k, from->GetItemText(selected[k]));
    // Deleted from the highest index down so the lower ones stay valid: with 2 and 5 selected, 5
    // goes first, then 2.
    for (size_t k = selected.size(); k-- > 0;) from->DeleteItem(selected[k]);
}

std::vector<std::string> ImportDialog::DrawingNames(const wxListCtrl* list) const {
    std::vector<std::string> out;
    for (long i = 0; i < list->GetItemCount(); i++) {
        wxString shown = list->GetItemText(i);
        auto it = layerNames.find(shown);
        // A name not found in layerNames is passed on as its UTF-8 text.
        out.push_back(it != layerNames.end() ? it->second : ToUtf8(shown));
    }
    return out;
}

ImportChoice ImportDialog::CurrentChoice() const {
    ImportChoice c;
    c.sourceLayers = DrawingNames(ListCtrl1);
    c.receiverLayers = DrawingNames(ListCtrl2);
    c.planeLayers = DrawingNames(ListCtrl4);
    c.poly3D = CheckBox2->GetValue();
    c.face3D = CheckBox3->GetValue();
    c.polyFaceMesh = CheckBox4->GetValue();
    // The contents of the side lists, not their selection, make up the choice.
    c.newProject = MakesNewProject();
    return c;
}

// Each arrow moves all selected names, keeping their order, and leaves the unselected ones in
// place.
void ImportDialog::OnBitmapButton1Click(wxCommandEvent&) { MoveItems(ListLayerAll, ListLayerSrc); }
void ImportDialog::OnBitmapButton2Click(wxCommandEvent&) { MoveItems(ListLayerSrc, ListLayerAll); }
void ImportDialog::OnBitmapButton3Click(wxCommandEvent&) { MoveItems(ListLayerAll, ListLayerRec); }
void ImportDialog::OnBitmapButton4Click(wxCommandEvent&) { MoveItems(ListLayerRec, ListLayerAll); }
void ImportDialog::OnBitmapButton5Click(wxCommandEvent&) { MoveItems(ListLayerAll, ListLayerPlanes); }
void ImportDialog::OnBitmapButton6Click(wxCommandEvent&) { MoveItems(ListLayerPlanes, ListLayerAll); }
// NewFile follows the radio buttons; the choice itself takes the project mode from
// MakesNewProject.
void ImportDialog::OnRadioButton1Select(wxCommandEvent&) { NewFile = true; }
void ImportDialog::OnRadioButton2Select(wxCommandEvent&) { NewFile = false; }


void ImportDialog::OnButton1Click(wxCommandEvent&) {
    // The previous hand-over file is dropped at once, so a failed attempt leaves none.
    handOver.reset();
    ImportChoice choice = CurrentChoice();
    // Checked in order: the choice, the hand-over file, writing the project, then what the write
    // produced; any non-empty problem is reported and the handler returns.
    std::string problem = ImportChoiceProblem(choice);
    if (!problem.empty()) {
        Report(FromUtf8(problem));
        return;
    }
    auto file = std::make_unique<HandOverFile>();
    if (!file->Valid()) {
        Report(FromUtf8(file->Error()));
        return;
    }
    std::string error;
    ImportCounts counts;
    // counts receives what the write produced, which ImportYieldProblem then checks against the
    // choice.
    if (!WriteImportProject(ImportFileName, file->Path(), choice, error, &counts)) {
        Report(FromUtf8(error));
        return;
    }
    // The dialog stays open for another choice; the open project is kept.
    error = ImportYieldProblem(choice, counts);
    if (!error.empty()) {
        Report(FromUtf8(error));
        return;
    }
    lastProblem.clear();
    // The file is kept only after every check has passed; ownership moves into handOver before the
    // dialog ends with OK.
    handOver = std::move(file);
    EndDialogOnce(this, wxID_OK);
}

// Ends with the cancel code without touching the lists or handOver.
void ImportDialog::OnButton2Click(wxCommandEvent&) { EndDialogOnce(this, wxID_CANCEL); }

void ImportDialog::OnDragInit(wxListEvent& event) {
    // The list that started the drag is remembered for OnDropText, which moves its selected items.
    DragSrc = wxDynamicCast(event.GetEventObject(), wxListCtrl);
    if (!DragSrc) return;
    long item = event.GetIndex();
    // An index outside the list starts no drag.
    if (item < 0 || item >= DragSrc->GetItemCount()) return;
    wxTextDataObject text(DragSrc->GetItemText(item));
    wxDropSource source(text, DragSrc);
    // DoDragDrop runs the drag until it ends; the dragged text is one item's name, while the move
    // itself takes every selected item.
    source.DoDragDrop(0);
}

bool ImportDialog::OnDropText(wxCoord, wxCoord, const wxString&) {
    // A drop needs both lists known and different; dropping onto the list it came from moves
    // nothing.
    if (!DragSrc || !DropDst || DragSrc == DropDst) return false;
    MoveItems(DragSrc, DropDst);
    return true;
}

void ImportDialog::OnSelect(wxCommandEvent&) {}
