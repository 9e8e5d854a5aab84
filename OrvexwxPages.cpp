// The two notebooks of the main window and every page, box and control on them.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "GLCanvasSupport.h"
#include "GLPane.h"
#include "GLPlot2D.h"
#include "OrvexwxMain.h"

namespace {

const int kStd = wxALL | wxEXPAND;  // with proportion 1 and a border of 10
// Least width and height of a notebook and of a canvas: below their first
// sizes, so that the boxes under a canvas stay on a small screen.
const int kMinPart = 120;
// Height of the report pane's text when it is not folded: four lines.
const int kReportHeight = 80;
// Least height of a plot page's table of pairs: its labels and three rows.
const int kPairTableHeight = 100;
wxString FoldLabel() { return _("Show less"); }
wxString UnfoldLabel() { return _("Show more"); }

// Label of octave band i: 63, 125, ..., 1k, ..., 16k.
wxString BandLabel(int i) {
    int f = (int)(1000.0 * std::pow(2.0, i - 4) + 0.5);
    if (f <= 999) return wxString::Format(wxT("%d"), f);
    return wxString::Format(wxT("%dk"), f / 1000);
}

wxPanel* NewPage(wxNotebook* book) {
    return new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
}

// A scrolled page that stays where it is when a table takes the focus: the
// toolkit would bring the table's cell area into view at the first click,
// moving the cells from under the pointer, so that the second click of a
// double-click edited the neighbouring cell. Other controls are still
// brought into view when they take the focus.
class ScrolledPage : public wxScrolledWindow {
public:
    explicit ScrolledPage(wxWindow* parent, const wxSize& size = wxDefaultSize)
        : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, size,
                           wxTAB_TRAVERSAL | wxNO_BORDER | wxHSCROLL | wxVSCROLL) {}

protected:
    bool ShouldScrollToChildOnFocus(wxWindow* child) override {
        for (wxWindow* w = child; w != nullptr && w != this; w = w->GetParent())
            if (dynamic_cast<wxGrid*>(w) != nullptr) return false;
        return wxScrolledWindow::ShouldScrollToChildOnFocus(child);
    }
};

// A page of the left notebook, or the part of one that scrolls: on a small
// screen it scrolls, so that every box and control stays reachable; its
// sizer gives the scrolled size. A part of a page is given a first size
// that holds its scroll bars until the page lays it out.
wxPanel* NewScrolledPage(wxWindow* parent, const wxSize& size = wxDefaultSize) {
    wxScrolledWindow* page = new ScrolledPage(parent, size);
    page->SetScrollRate(10, 10);
    return page;
}

wxGrid* NewGrid(wxWindow* parent, long id, const wxSize& size, int cols, const wxString& name) {
    wxGrid* g = new wxGrid(parent, id, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE, name);
    g->CreateGrid(0, cols);
    g->SetRowLabelSize(20);
    return g;
}

void SetupTable(wxGrid* g, wxGrid::wxGridSelectionModes mode) {
    g->SetSelectionMode(mode);
    g->EnableEditing(true);
    g->EnableGridLines(true);
    g->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
}

// A column is at least as wide as its label.
void Column(wxGrid* g, int col, const wxString& label, int width, bool isFloat) {
    g->SetColLabelValue(col, label);
    int textWidth = 0, textHeight = 0;
    const wxFont font = g->GetLabelFont();
    g->GetTextExtent(label, &textWidth, &textHeight, nullptr, nullptr, &font);
    g->SetColSize(col, std::max(width, textWidth + 12));
    if (isFloat) {
        // Shown as the room's text for the cell gives it (a float renderer
        // would round 0.999 to "1.00"); typed with as many decimals as the
        // user gives (the toolkit's float editor would refuse a third
        // decimal key by key).
        wxGridCellAttr* attr = new wxGridCellAttr;
        attr->SetEditor(new wxGridCellTextEditor);
        g->SetColAttr(col, attr);
    }
}

// The lines of a report run on in one line: a heading (a line that ends in
// ':') and what follows it stand one blank apart, other lines two; empty
// lines are left out.
wxString FoldedLine(const wxString& text) {
    wxString line;
    bool heading = false;
    for (const wxString& part : wxSplit(text, wxT('\n'), wxT('\0'))) {
        wxString piece = part;
        piece.Trim();
        if (piece.empty()) continue;
        if (!line.empty()) line += heading ? wxT(" ") : wxT("  ");
        line += piece;
        heading = piece.EndsWith(wxT(":"));
    }
    return line;
}

// A row holding the Add and Del buttons of a table.
wxBoxSizer* ButtonRow(wxWindow* parent, wxButton*& add, long addId, const wxString& addLabel, wxButton*& del,
                      long delId, const wxString& delLabel, bool addEnabled) {
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    // At least 120 pixels wide, wider for a longer label.
    add = new wxButton(parent, addId, addLabel);
    del = new wxButton(parent, delId, delLabel);
    for (wxButton* b : {add, del}) b->SetMinSize(wxSize(std::max(120, b->GetBestSize().x), -1));
    add->Enable(addEnabled);
    del->Enable(false);
    row->Add(add, 0, wxALL, 0);
    row->Add(del, 0, wxALL, 0);
    return row;
}

wxTextCtrl* SettingRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, long id,
                       const wxString& text, const wxString& name) {
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL, 0);
    wxTextCtrl* field = new wxTextCtrl(parent, id, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    grid->Add(field, 1, wxEXPAND, 0);
    return field;
}

wxCheckBox* Option(wxWindow* parent, wxSizer* sizer, long id, const wxString& label, bool checked) {
    wxCheckBox* box = new wxCheckBox(parent, id, label);
    box->SetValue(checked);
    sizer->Add(box, 0, wxALL, 0);
    return box;
}

// The tables were sized for the window before it is maximised: the page's
// column and the rows holding tables take the room the page has since.
void FillPage(wxFlexGridSizer* grid, std::initializer_list<int> tableRows) {
    grid->AddGrowableCol(0, 1);
    for (int r : tableRows) grid->AddGrowableRow((size_t)r, 1);
}

}  // namespace

void OrvexwxFrame::BuildPages() {
    const wxSize client = GetClientSize();
    const int leftWidth = (int)(client.x * 0.4);
    const int rightWidth = (int)(client.x * (1 - 0.4));
    const int canvasHeight = (int)(client.y * 0.7);

    wxBoxSizer* main = new wxBoxSizer(wxHORIZONTAL);
    Notebook1 = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(leftWidth, client.y));
    Notebook1->AddPage(BuildSimulationPage(Notebook1), _("Simulation"));
    Notebook1->AddPage(BuildGeometryPage(Notebook1, leftWidth), _("Geometry"));
    Notebook1->AddPage(BuildSourcesPage(Notebook1, leftWidth), _("Sources"));
    Notebook1->AddPage(BuildReceiversPage(Notebook1, leftWidth), _("Receivers"));

    Notebook2 = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(rightWidth, client.y));
    Notebook2->AddPage(BuildVisualizationPage(Notebook2, rightWidth, canvasHeight), _("Visualization"));
    Notebook2->AddPage(BuildPlotPage(Notebook2, rightWidth, canvasHeight, false), _("Time/Freq. Responses"));
    Notebook2->AddPage(BuildPlotPage(Notebook2, rightWidth, canvasHeight, true), _("Acoustic Parameters"));

    // The notebooks share the width 2 : 3 whatever the window's size: their
    // first sizes, taken from the screen, are no minimum (the window may be
    // smaller than the screen).
    Notebook1->SetMinSize(wxSize(kMinPart, kMinPart));
    Notebook2->SetMinSize(wxSize(kMinPart, kMinPart));
    main->Add(Notebook1, 2, kStd, 10);
    main->Add(1, 0, 0);
    main->Add(Notebook2, 3, kStd, 10);
    wxBoxSizer* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(main, 1, wxEXPAND, 0);
    BuildReportPane();
    outer->Add(ReportPane, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
    SetSizer(outer);
}

void OrvexwxFrame::BuildReportPane() {
    // Under both notebooks, whatever page is in front; hidden until there
    // is something to tell. Folded, it takes one line from the pages.
    ReportPane = new wxPanel(this, wxID_ANY);
    ReportPane->SetBackgroundColour(wxColour(255, 244, 200));
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    ReportText = new wxTextCtrl(ReportPane, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, kReportHeight),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP, wxDefaultValidator,
                                wxT("ID_REPORT"));
    ReportSummary = new wxStaticText(ReportPane, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxST_ELLIPSIZE_END | wxST_NO_AUTORESIZE, wxT("ID_REPORT_LINE"));
    ReportSummary->SetMinSize(wxSize(kMinPart, -1));
    // The report's lines run on in one line, cut at the pane's width; the
    // tooltip holds them whole.
    ReportSummary->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        const wxString text = ReportText->GetValue();
        event.SetText(FoldedLine(text));
        if (ReportSummary->GetToolTipText() != text) ReportSummary->SetToolTip(text);
    });
    ReportSummary->Hide();
    BtnFoldReport = new wxButton(ReportPane, wxID_ANY, FoldLabel());
    // As wide with either label: the Close button does not move.
    int width = 0;
    for (const wxString& label : {FoldLabel(), UnfoldLabel()}) {
        BtnFoldReport->SetLabel(label);
        width = std::max(width, BtnFoldReport->GetBestSize().x);
    }
    BtnFoldReport->SetLabel(FoldLabel());
    BtnFoldReport->SetMinSize(wxSize(width, -1));
    BtnFoldReport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FoldReport(!ReportFolded); });
    BtnCloseReport = new wxButton(ReportPane, wxID_ANY, _("Close"));
    BtnCloseReport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowReport(wxEmptyString); });
    row->Add(ReportText, 1, wxALL | wxEXPAND, 5);
    row->Add(ReportSummary, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    row->Add(BtnFoldReport, 0, wxTOP | wxBOTTOM | wxALIGN_TOP, 5);
    row->Add(BtnCloseReport, 0, wxALL | wxALIGN_TOP, 5);
    ReportPane->SetSizer(row);
    ReportPane->Hide();
}

void OrvexwxFrame::FoldReport(bool fold) {
    ReportFolded = fold;
    BtnFoldReport->SetLabel(fold ? UnfoldLabel() : FoldLabel());
    ReportText->Show(!fold);
    ReportSummary->Show(fold);
    if (fold) ReportSummary->UpdateWindowUI();
    ReportText->ShowPosition(0);
    Layout();
}

wxPanel* OrvexwxFrame::BuildSimulationPage(wxNotebook* book) {
    // The setting boxes scroll on a small screen; Start, Stop and the gauge
    // stay under them in view, whatever the window's height and whether
    // the report pane takes part of it.
    wxPanel* page = NewPage(book);
    wxPanel* settings = NewScrolledPage(page, wxSize(kMinPart, kMinPart));
    settings->SetMinSize(wxSize(kMinPart, kMinPart));
    // The three boxes one below the other: narrow enough for a small screen.
    wxBoxSizer* grid = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* env = new wxStaticBoxSizer(wxVERTICAL, settings, _("Environment Setup"));
    wxFlexGridSizer* envGrid = new wxFlexGridSizer(4, 2, 5, 5);
    input_temperature = SettingRow(env->GetStaticBox(), envGrid, _("Temperature (C)"), ID_TEXT_TEMPERATURE, wxT("21.0"), wxT("ID_TEXT_TEMPERATURE"));
    input_pressure = SettingRow(env->GetStaticBox(), envGrid, _("Pressure (atm)"), ID_TEXT_PRESSURE, wxT("1.0"), wxT("ID_TEXT_PRESSURE"));
    input_humidity = SettingRow(env->GetStaticBox(), envGrid, _("Humidity (%)"), ID_TEXT_HUMIDITY, wxT("40.0"), wxT("ID_TEXT_HUMIDITY"));
    input_samplerate = SettingRow(env->GetStaticBox(), envGrid, _("Sample Rate (Hz)"), ID_TEXT_SRATE, wxT("44100"), wxT("ID_TEXT_SRATE"));
    envGrid->AddGrowableCol(1);
    env->Add(envGrid, 1, wxEXPAND, 0);

    wxStaticBoxSizer* stop = new wxStaticBoxSizer(wxVERTICAL, settings, _("Raytracing Stop Criteria"));
    wxFlexGridSizer* stopGrid = new wxFlexGridSizer(5, 2, 3, 3);
    input_irduration = SettingRow(stop->GetStaticBox(), stopGrid, _("IR Duration (s)"), ID_TEXT_IR_DUR, wxT("3.0"), wxT("ID_TEXT_IR_DUR"));
    input_maxreflex = SettingRow(stop->GetStaticBox(), stopGrid, _("Max. Reflections"), ID_TEXT_MAX_REF, wxT("50"), wxT("ID_TEXT_MAX_REF"));
    input_stopdecay = SettingRow(stop->GetStaticBox(), stopGrid, _("Energy Decay (dB)"), ID_TEXT_DECAY, wxT("-60"), wxT("ID_TEXT_DECAY"));
    input_numrays = SettingRow(stop->GetStaticBox(), stopGrid, _("Number of Rays"), ID_TEXT_NUMRAYS, wxT("20000"), wxT("ID_TEXT_NUMRAYS"));
    stopGrid->AddGrowableCol(1);
    stop->Add(stopGrid, 1, wxEXPAND, 0);

    wxStaticBoxSizer* options = new wxStaticBoxSizer(wxVERTICAL, settings, _("General Options"));
    wxFlexGridSizer* optGrid = new wxFlexGridSizer(5, 1, 3, 3);
    wxWindow* ob = options->GetStaticBox();
    CheckBox1 = Option(ob, optGrid, ID_CHECKBOX1, _("Diffuse processing (slow)"), false);
    CheckBox2 = Option(ob, optGrid, ID_CHECKBOX2, _("Save late rays"), false);
    CheckBox3 = Option(ob, optGrid, ID_CHECKBOX3, _("Artificial Tail"), true);
    CheckBox4 = Option(ob, optGrid, ID_CHECKBOX4, _("Save diffuse rays"), false);
    CheckBox5 = Option(ob, optGrid, ID_CHECKBOX5, _("Auralization"), false);
    options->Add(optGrid, 1, kStd, 10);

    grid->Add(env, 0, wxLEFT | wxRIGHT | wxTOP, 15);
    grid->Add(stop, 0, wxLEFT | wxRIGHT | wxTOP, 15);
    grid->Add(options, 0, wxALL, 15);
    settings->SetSizer(grid);

    wxBoxSizer* run = new wxBoxSizer(wxVERTICAL);
    Button1 = new wxButton(page, ID_BUTTON1, _("Start Simulation"), wxDefaultPosition, wxSize(-1, 40), 0,
                           wxDefaultValidator, wxT("ID_BUTTON1"));
    Button1->Disable();
    progress = new wxGauge(page, wxID_ANY, 100, wxDefaultPosition, wxSize(280, 25), wxGA_HORIZONTAL,
                           wxDefaultValidator, wxT("PROGRESS_BAR"));
    textinfo = new wxTextCtrl(page, ID_TEXTINFO, wxT("Text"), wxDefaultPosition, wxSize(280, 250), wxTE_MULTILINE,
                              wxDefaultValidator, wxT("ID_TEXTINFO"));
    // Start and Stop are two buttons: a press on Stop that arrives as the
    // run ends finds Stop disabled and starts nothing.
    BtnStop = new wxButton(page, ID_BTN_STOP, _("Stop Simulation"), wxDefaultPosition, wxSize(-1, 40), 0,
                           wxDefaultValidator, wxT("ID_BTN_STOP"));
    BtnStop->Disable();
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(Button1, 0, wxRIGHT, 5);
    buttons->Add(BtnStop, 0, 0, 0);
    run->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    run->Add(progress, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 5);
    run->Add(textinfo, 0, wxALIGN_CENTER_HORIZONTAL, 0);

    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->Add(settings, 1, wxEXPAND, 0);
    column->Add(new wxStaticLine(page), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->Add(run, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    page->SetSizer(column);
    return page;
}

wxPanel* OrvexwxFrame::BuildGeometryPage(wxNotebook* book, int leftWidth) {
    wxPanel* page = NewScrolledPage(book);
    wxFlexGridSizer* grid = new wxFlexGridSizer(3, 1, 10, 10);

    wxStaticBoxSizer* planes = new wxStaticBoxSizer(wxVERTICAL, page, _("Planes"));
    wxWindow* pb = planes->GetStaticBox();
    wxFlexGridSizer* pg = new wxFlexGridSizer(2, 3, 5, 5);
    wxFlexGridSizer* c1 = new wxFlexGridSizer(1, 2, 5, 5);
    c1->Add(new wxStaticText(pb, wxID_ANY, _("Plane ID")), 0, wxALIGN_CENTER_VERTICAL);
    SpinPlaneId = new wxSpinCtrl(pb, ID_SpinPlaneId, wxT("0"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                 100, 0, wxT("ID_SpinPlaneId"));
    SpinPlaneId->SetValue(wxT("1"));
    c1->Add(SpinPlaneId);
    pg->Add(c1);
    pg->Add(10, 30);
    wxFlexGridSizer* c3 = new wxFlexGridSizer(1, 3, 3, 3);
    c3->Add(new wxStaticText(pb, wxID_ANY, _("Layer")), 0, wxALIGN_CENTER_VERTICAL);
    ListBoxLayer = new wxChoice(pb, ID_LISTBOXLAYER, wxDefaultPosition, wxSize(150, -1), 0, nullptr, 0,
                                wxDefaultValidator, wxT("ID_LISTBOXLAYER"));
    c3->Add(ListBoxLayer, 0, wxALIGN_CENTER_VERTICAL);
    BtnInvPlane = new wxButton(pb, ID_BTN_INV, _("Invert"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                               wxT("ID_BTN_INV"));
    c3->Add(BtnInvPlane, 0, wxALIGN_CENTER_VERTICAL);
    pg->Add(c3);
    wxFlexGridSizer* c4 = new wxFlexGridSizer(2, 2, 5, 5);
    c4->Add(new wxStaticText(pb, wxID_ANY, _("Vertex ID")), 0, wxALIGN_CENTER_VERTICAL);
    ListVertex = new wxSpinCtrl(pb, ID_LISTVERTEX, wxT("0"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                100, 0, wxT("ID_LISTVERTEX"));
    c4->Add(ListVertex);
    c4->Add(new wxStaticText(pb, wxID_ANY, _("Vertexes:")), 0, wxALIGN_CENTER_VERTICAL);
    NumVertPlane = new wxTextCtrl(pb, wxID_ANY, wxT("0"), wxDefaultPosition, wxSize(70, -1));
    NumVertPlane->Disable();
    c4->Add(NumVertPlane);
    pg->Add(c4);
    pg->Add(10, 30);
    wxFlexGridSizer* c6 = new wxFlexGridSizer(2, 3, 5, 5);
    const wxString axes[3] = {wxT("X"), wxT("Y"), wxT("Z")};
    for (int i = 0; i < 3; i++)
        c6->Add(new wxStaticText(pb, wxID_ANY, axes[i]), 0, wxALIGN_CENTER);
    for (int i = 0; i < 3; i++) {
        // They show a vertex; nothing reads them back: greyed as
        // "Vertexes:" is, without a cursor, so that none looks editable.
        vertex[i] = new wxTextCtrl(pb, wxID_ANY, wxT("0.00"), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
        vertex[i]->Disable();
        c6->Add(vertex[i], 0, wxALIGN_CENTER);
    }
    pg->Add(c6);
    planes->Add(pg, 0, 0, 0);

    wxStaticBoxSizer* mats = new wxStaticBoxSizer(wxVERTICAL, page, _("Material List"));
    wxWindow* mb = mats->GetStaticBox();
    mats->Add(ButtonRow(mb, BtnAddMaterial, ID_ADDMAT, _("Add Material"), BtnDelMaterial, ID_DELMAT,
                        _("Del Material"), true));
    MaterialGrid = NewGrid(mb, ID_MATGRID, wxSize(leftWidth - 20, 200), 11, wxT("materialgrid"));
    SetupTable(MaterialGrid, wxGrid::wxGridSelectRows);
    Column(MaterialGrid, 0, _("Name"), 190, false);
    // A coefficient column holds "0.999" whole.
    const int coefficient = std::max(36, MaterialGrid->GetTextExtent(wxT("0.999")).x + 10);
    for (int b = 0; b < 9; b++) Column(MaterialGrid, b + 1, BandLabel(b), coefficient, true);
    Column(MaterialGrid, 10, _("scatt"), coefficient, true);
    mats->Add(MaterialGrid, 1, wxEXPAND, 0);

    wxStaticBoxSizer* assoc = new wxStaticBoxSizer(wxVERTICAL, page, _("Material Association "));
    wxWindow* ab = assoc->GetStaticBox();
    assoc->Add(ButtonRow(ab, BtnAddPlaneLayer, ID_ADDPLANELAYER, _("Add Plane Layer"), BtnDelPlaneLayer,
                         ID_DELPLANELAYER, _("Del Plane Layer"), false));
    PlaneLayerGrid = NewGrid(ab, ID_PLANELGRID, wxSize(leftWidth - 20, 300), 3, wxT("planelayergrid"));
    PlaneLayerGrid->SetSelectionMode(wxGrid::wxGridSelectCells);
    Column(PlaneLayerGrid, 0, _("Plane Layer"), 255, false);
    Column(PlaneLayerGrid, 1, _("Material"), 255, false);
    Column(PlaneLayerGrid, 2, _("Color"), 40, false);
    assoc->Add(PlaneLayerGrid, 1, wxEXPAND, 0);

    grid->Add(planes, 1, kStd, 10);
    grid->Add(mats, 1, kStd, 10);
    grid->Add(assoc, 1, kStd, 10);
    FillPage(grid, {1, 2});
    page->SetSizer(grid);
    return page;
}

wxPanel* OrvexwxFrame::BuildSourcesPage(wxNotebook* book, int leftWidth) {
    wxPanel* page = NewScrolledPage(book);
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 1, 5, 5);

    wxStaticBoxSizer* types = new wxStaticBoxSizer(wxVERTICAL, page, _("Source Type"));
    wxWindow* tb = types->GetStaticBox();
    types->Add(ButtonRow(tb, BtnAddSrcLayer, ID_ADDSRCLAYER, _("Add Source Type"), BtnDelSrcLayer, ID_DELSRCLAYER,
                         _("Del Source Type"), true));
    SrcLayerGrid = NewGrid(tb, ID_SRCLGRID, wxSize(leftWidth - 20, 200), 11, wxT("sourcelayergrid"));
    SetupTable(SrcLayerGrid, wxGrid::wxGridSelectRows);
    Column(SrcLayerGrid, 0, _("Name"), 120, false);
    Column(SrcLayerGrid, 1, _("Directivity"), 120, false);
    for (int b = 0; b < 9; b++) Column(SrcLayerGrid, b + 2, BandLabel(b), 35, true);
    types->Add(SrcLayerGrid, 1, wxEXPAND, 0);

    wxStaticBoxSizer* sources = new wxStaticBoxSizer(wxVERTICAL, page, _("Sources"));
    wxWindow* sb = sources->GetStaticBox();
    sources->Add(ButtonRow(sb, BtnAddSource, ID_ADDSRC, _("Add Source"), BtnDelSource, ID_DELSRC, _("Del Source"),
                           false));
    SourceGrid = NewGrid(sb, ID_SRCGRID, wxSize(leftWidth - 20, 400), 8, wxT("sourcegrid"));
    SetupTable(SourceGrid, wxGrid::wxGridSelectRows);
    const wxString coords[5] = {wxT("X"), wxT("Y"), wxT("Z"), wxT("Azim"), wxT("Elev")};
    for (int c = 0; c < 5; c++) Column(SourceGrid, c, coords[c], 40, true);
    Column(SourceGrid, 5, _("SPL (1m)"), 60, false);
    Column(SourceGrid, 6, _("Source Type"), 110, false);
    Column(SourceGrid, 7, _("Sound File"), 180, false);
    sources->Add(SourceGrid, 1, wxEXPAND, 0);

    grid->Add(types, 1, kStd, 10);
    grid->Add(sources, 1, kStd, 10);
    FillPage(grid, {0, 1});
    page->SetSizer(grid);
    return page;
}

wxPanel* OrvexwxFrame::BuildReceiversPage(wxNotebook* book, int leftWidth) {
    wxPanel* page = NewScrolledPage(book);
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 1, 5, 5);

    wxStaticBoxSizer* types = new wxStaticBoxSizer(wxVERTICAL, page, _("Receiver Type"));
    wxWindow* tb = types->GetStaticBox();
    types->Add(ButtonRow(tb, BtnAddRecLayer, ID_ADDRECLAYER, _("Add Receiver Type"), BtnDelRecLayer, ID_DELRECLAYER,
                         _("Del Receiver Type"), true));
    RecLayerGrid = NewGrid(tb, ID_RECLGRID, wxSize(leftWidth - 20, 200), 2, wxT("receiverlayergrid"));
    SetupTable(RecLayerGrid, wxGrid::wxGridSelectRows);
    Column(RecLayerGrid, 0, _("Name"), 240, false);
    Column(RecLayerGrid, 1, _("Directivity"), 315, false);
    types->Add(RecLayerGrid, 1, wxEXPAND, 0);

    wxStaticBoxSizer* receivers = new wxStaticBoxSizer(wxVERTICAL, page, _("Receivers"));
    wxWindow* rb = receivers->GetStaticBox();
    receivers->Add(ButtonRow(rb, BtnAddReceiver, ID_ADDREC, _("Add Receiver"), BtnDelReceiver, ID_DELREC,
                             _("Del Receiver"), false));
    ReceiverGrid = NewGrid(rb, ID_RECGRID, wxSize(leftWidth - 20, 400), 6, wxT("receivergrid"));
    SetupTable(ReceiverGrid, wxGrid::wxGridSelectRows);
    Column(ReceiverGrid, 0, wxT("X"), 60, true);
    Column(ReceiverGrid, 1, wxT("Y"), 60, true);
    Column(ReceiverGrid, 2, wxT("Z"), 60, true);
    Column(ReceiverGrid, 3, _("Radius"), 60, true);
    Column(ReceiverGrid, 4, _("Azim"), 60, false);
    Column(ReceiverGrid, 5, _("Receiver Type"), 315, false);
    receivers->Add(ReceiverGrid, 1, wxEXPAND, 0);

    grid->Add(types, 1, kStd, 10);
    grid->Add(receivers, 1, kStd, 10);
    FillPage(grid, {0, 1});
    page->SetSizer(grid);
    return page;
}

wxPanel* OrvexwxFrame::BuildVisualizationPage(wxNotebook* book, int rightWidth, int canvasHeight) {
    wxPanel* page = NewPage(book);
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 1, 5, 5);
    MyGLCanvas = new GL_Window(0, page, OrvexCanvasAttributes(), ID_3DPLOT, wxDefaultPosition,
                               wxSize(rightWidth, canvasHeight), wxSUNKEN_BORDER, wxT("Visualization Control"));
    MyGLCanvas->SetMinSize(wxSize(kMinPart, kMinPart));
    grid->Add(MyGLCanvas, 1, wxEXPAND, 0);

    wxStaticBoxSizer* options = new wxStaticBoxSizer(wxHORIZONTAL, page, _("View Options"));
    wxWindow* ob = options->GetStaticBox();
    wxFlexGridSizer* og = new wxFlexGridSizer(4, 2, 5, 5);
    CBView1 = Option(ob, og, ID_CBVIEW1, _("Sources"), true);
    CBView2 = Option(ob, og, ID_CBVIEW2, _("Receivers"), true);
    CBView3 = Option(ob, og, ID_CBVIEW3, _("Active plane"), false);
    CBView4 = Option(ob, og, ID_CBVIEW4, _("Triangles"), false);
    CBView5 = Option(ob, og, ID_CBVIEW5, _("Src names"), true);
    CBView6 = Option(ob, og, ID_CBVIEW6, _("Rec names"), true);
    CBView7 = Option(ob, og, ID_CBVIEW7, _("Lost rays"), false);
    options->Add(og, 0, 0, 0);
    grid->Add(options, 1, kStd, 5);
    // The view takes the room that the maximised window gives the page.
    grid->AddGrowableRow(0, 1);
    grid->AddGrowableCol(0, 1);
    page->SetSizer(grid);
    return page;
}

wxPanel* OrvexwxFrame::BuildPlotPage(wxNotebook* book, int rightWidth, int canvasHeight, bool parameters) {
    wxPanel* page = NewPage(book);
    wxBoxSizer* box = new wxBoxSizer(wxVERTICAL);
    GL_Plot2D* canvas = new GL_Plot2D(0, page, OrvexCanvasAttributes(), parameters ? ID_2DPARAM : ID_2DPLOT,
                                      wxDefaultPosition, wxSize(rightWidth, canvasHeight), wxSUNKEN_BORDER,
                                      parameters ? wxT("ParamPlot") : wxT("ResponsePlot"));
    canvas->SetMinSize(wxSize(kMinPart, kMinPart));
    // The plot takes three parts of the height and the pairs' table one,
    // which shrinks to a few rows on a small screen (it scrolls).
    box->Add(canvas, 3, wxEXPAND, 0);

    wxStaticBoxSizer* selection = new wxStaticBoxSizer(wxVERTICAL, page, _("Result Selection"));
    wxWindow* sb = selection->GetStaticBox();
    wxArrayString items;
    if (parameters) {
        const wxChar* names[] = {wxT("T60 (s)"),  wxT("T30 (s)"),    wxT("T20 (s)"),    wxT("EDT (s)"),
                                 wxT("C80 (dB)"), wxT("D50 (%)"),    wxT("SPL_A (dB)"), wxT("SPL_Z (dB)"),
                                 wxT("CenterTime (ms)")};
        for (const wxChar* n : names) items.Add(n);
    } else {
        const wxChar* names[] = {wxT("Pressure (LIN scale)"), wxT("Pressure (LOG scale)"),
                                 wxT("Decay curve (LOG scale)"), wxT("Decay curve Normalized (LOG scale)"),
                                 wxT("Frequency Response (LOG scale)")};
        for (const wxChar* n : names) items.Add(n);
    }
    wxChoice* choice = new wxChoice(sb, parameters ? ID_GRAPHCHCPARAM : ID_GRAPHCHC, wxDefaultPosition,
                                    wxSize(250, -1), items);
    choice->SetSelection(0);
    selection->Add(choice, 0, wxALL, 2);
    wxGrid* pairs = new wxGrid(sb, parameters ? ID_SRPLOTCTRPARAM : ID_SRPLOTCTR, wxDefaultPosition,
                               wxSize(rightWidth - 20, 240), wxFULL_REPAINT_ON_RESIZE);
    pairs->SetMinSize(wxSize(kMinPart, kPairTableHeight));
    pairs->CreateGrid(0, 1);
    pairs->SetRowLabelSize(30);
    pairs->SetColLabelSize(20);
    pairs->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    // Inside the box's frame, which takes a pixel at each side and below.
    selection->Add(pairs, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2);
    box->Add(selection, 1, wxEXPAND, 0);
    page->SetSizer(box);

    if (parameters) {
        drawPanelParam = page;
        PlotParam = canvas;
        graphChoiceParam = choice;
        SRPlotParamGrid = pairs;
    } else {
        drawPanel = page;
        My2DPlot = canvas;
        graphChoice = choice;
        SRPlotGrid = pairs;
    }
    return page;
}
