#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include "../dxf_fixtures.h"
#include "BoxProject.h"
#include "FolderState.h"
#include "DialogCatcher.h"
#include "DAFFWriter.h"
#include "DialogTest.h"
#include "GLPane.h"
#include "GLPlot2D.h"
#include "GuiTest.h"
#include "ImportDialog.h"
#include "MainWindowTest.h"
#include "CapturedErrors.h"
#include "CommandDialogs.h"
#include "OrvexwxErrors.h"
#include "OrvexwxMain.h"
#include "ProjectFiles.h"
#include "RoomDesigner.h"
#include "ScopedTmpDir.h"
#include "TRoom.h"
#include "TestTempDir.h"
#include "util.h"

namespace {

// Two materials, two plane layers (one white, one without a colour), three
// planes, two source types (gains 0 dB and -3.0103 dB in band 0), one source
// type with a pattern whose name holds another pattern's name, a receiver
// type, one source and two receivers.
const char* const kProject =
    "<ENVIRONMENT>\nTEMPERATURE = 20.0\nPRESSURE = 1.0\nHUMIDITY = 50\n</ENVIRONMENT>\n"
    "<SIMULATION>\nMAX_TIME = 1.0\nSTOP_DECAY = -60\nSAMPLE_RATE = 44100\nMAX_RAYTRAC_REF = -1\n"
    "SAVE_LATE_RAYS = 0\nDIFFUSE_PROCESSING = 0\nSAVE_DIFFUSE_RAYS = 0\nARTIFICIAL_TAIL = 0\n"
    "AURALIZATION = 1\nCLUSTER_ORDER = -1\n</SIMULATION>\n"
    "<MATERIALS>\n"
    "PLASTER 0.10 0.10 0.08 0.05 0.04 0.04 0.05 0.05 0.05 0.10\n"
    "CARPET 0.02 0.05 0.10 0.25 0.45 0.60 0.65 0.65 0.657 0.20\n"
    "</MATERIALS>\n"
    "<LAYERS::PLANE>\nWALLS PLASTER 255 255 255\nFLOOR CARPET\n</LAYERS::PLANE>\n"
    "<PLANES>\n"
    "4 0 0 0 6 0 0 6 4 0 0 4 0 FLOOR\n"
    "4 0 0 3 0 4 3 6 4 3 6 0 3 WALLS\n"
    "3 0 0 0 0 0 3 6 0 3 WALLS\n"
    "</PLANES>\n"
    "<LAYERS::SOURCE>\nSPEAKER OMNI 0 0 0 0 0 0 0 0 0\nHORN OMNI2CARD -3.0103 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n"
    "<SOURCES>\n1.234 2.0 1.5 20000 10 45 94 HORN NONE\n</SOURCES>\n"
    "<LAYERS::RECEIVER>\nLISTENER CARDIOID\n</LAYERS::RECEIVER>\n"
    "<RECEIVERS>\n4.0 1.0 1.2 0.3 30 LISTENER\n4.5 3.0 1.2 0.3 0 LISTENER\n</RECEIVERS>\n";

std::vector<std::string> Row(wxGrid* g, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < g->GetNumberCols(); c++) cells.push_back(g->GetCellValue(row, c).ToStdString());
    return cells;
}

std::vector<std::string> ColumnLabels(wxGrid* g) {
    std::vector<std::string> labels;
    for (int c = 0; c < g->GetNumberCols(); c++) labels.push_back(g->GetColLabelValue(c).ToStdString());
    return labels;
}

class MainWindow : public MainWindowTest {
protected:
    void LoadFixture() {
        const std::string path = dir.File("hall.txt", kProject);
        win->LoadRoom(path.c_str());
        GuiPump(2);
    }
    // Sends the command event a control sends when the user changes it.
    void Send(wxWindow* control, wxEventType type) {
        wxCommandEvent ev(type, control->GetId());
        ev.SetEventObject(control);
        if (auto* c = dynamic_cast<wxChoice*>(control)) ev.SetInt(c->GetSelection());
        if (auto* b = dynamic_cast<wxCheckBox*>(control)) ev.SetInt(b->GetValue() ? 1 : 0);
        control->GetEventHandler()->ProcessEvent(ev);
    }
    void SendSpin(wxSpinCtrl* spin, int value) {
        spin->SetValue(value);
        wxSpinEvent ev(wxEVT_SPINCTRL, spin->GetId());
        ev.SetEventObject(spin);
        ev.SetPosition(value);
        spin->GetEventHandler()->ProcessEvent(ev);
    }
    void Press(wxButton* b) { Send(b, wxEVT_BUTTON); }
};

TEST_F(MainWindow, StartsUntitledWithEveryPageAndItsInitialControls) {
    EXPECT_EQ(win->GetTitle(), wxT("ORVEX - Untitled Project"));
    EXPECT_TRUE(win->HasFlag(wxMAXIMIZE));
    EXPECT_EQ(win->ProjectStatus, 0);
    ASSERT_NE(win->sala, nullptr);
    EXPECT_EQ(win->sala->NumPlanes + win->sala->NumSources + win->sala->NumReceivers, 0u);
    EXPECT_EQ(win->MyGLCanvas->sala, win->sala);

    const char* left[] = {"Simulation", "Geometry", "Sources", "Receivers"};
    const char* right[] = {"Visualization", "Time/Freq. Responses", "Acoustic Parameters"};
    ASSERT_EQ(win->Notebook1->GetPageCount(), 4u);
    ASSERT_EQ(win->Notebook2->GetPageCount(), 3u);
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(win->Notebook1->GetPageText(i), wxString(left[i]));
    for (size_t i = 0; i < 3; i++) EXPECT_EQ(win->Notebook2->GetPageText(i), wxString(right[i]));
    EXPECT_EQ(win->Notebook1->GetSelection(), 0);
    EXPECT_EQ(win->Notebook2->GetSelection(), 0);

    // Setting fields and option boxes.
    struct Field {
        wxTextCtrl* field;
        const char* text;
    } fields[] = {{win->input_temperature, "21.0"}, {win->input_pressure, "1.0"},  {win->input_humidity, "40.0"},
                  {win->input_samplerate, "44100"}, {win->input_irduration, "3.0"}, {win->input_maxreflex, "50"},
                  {win->input_stopdecay, "-60"},    {win->input_numrays, "20000"}};
    for (const Field& f : fields) {
        EXPECT_EQ(f.field->GetValue(), wxString(f.text));
        EXPECT_TRUE(f.field->IsEnabled()) << f.text;
    }
    wxCheckBox* boxes[] = {win->CheckBox1, win->CheckBox2, win->CheckBox3, win->CheckBox4, win->CheckBox5};
    for (int i = 0; i < 5; i++) EXPECT_EQ(boxes[i]->GetValue(), i == 2) << i;
    wxCheckBox* views[] = {win->CBView1, win->CBView2, win->CBView3, win->CBView4,
                           win->CBView5, win->CBView6, win->CBView7};
    const bool viewTicked[] = {true, true, false, false, true, true, false};
    for (int i = 0; i < 7; i++) EXPECT_EQ(views[i]->GetValue(), viewTicked[i]) << i;
    EXPECT_FALSE(win->textinfo->IsShown());
    EXPECT_EQ(win->progress->GetRange(), 100);
    EXPECT_EQ(win->Button1->GetLabel(), wxT("Start Simulation"));

    // Tables: headers, no rows.
    const std::vector<std::string> bands = {"63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};
    std::vector<std::string> mat = {"Name"};
    mat.insert(mat.end(), bands.begin(), bands.end());
    mat.push_back("scatt");
    EXPECT_EQ(ColumnLabels(win->MaterialGrid), mat);
    std::vector<std::string> srcl = {"Name", "Directivity"};
    srcl.insert(srcl.end(), bands.begin(), bands.end());
    EXPECT_EQ(ColumnLabels(win->SrcLayerGrid), srcl);
    EXPECT_EQ(ColumnLabels(win->SourceGrid),
              (std::vector<std::string>{"X", "Y", "Z", "Azim", "Elev", "SPL (1m)", "Source Type", "Sound File"}));
    EXPECT_EQ(ColumnLabels(win->ReceiverGrid),
              (std::vector<std::string>{"X", "Y", "Z", "Radius", "Azim", "Receiver Type"}));
    EXPECT_EQ(ColumnLabels(win->RecLayerGrid), (std::vector<std::string>{"Name", "Directivity"}));
    EXPECT_EQ(ColumnLabels(win->PlaneLayerGrid), (std::vector<std::string>{"Plane Layer", "Material", "Color"}));
    wxGrid* tables[] = {win->MaterialGrid, win->PlaneLayerGrid, win->SrcLayerGrid,
                        win->SourceGrid,   win->RecLayerGrid,   win->ReceiverGrid};
    for (wxGrid* g : tables) EXPECT_EQ(g->GetNumberRows(), 0);
    for (wxGrid* g : {win->SRPlotGrid, win->SRPlotParamGrid}) {
        EXPECT_EQ(g->GetNumberRows(), 0);
        EXPECT_EQ(g->GetNumberCols(), 1);
    }
    EXPECT_EQ(win->graphChoice->GetCount(), 5u);
    EXPECT_EQ(win->graphChoice->GetSelection(), 0);
    EXPECT_EQ(win->graphChoiceParam->GetCount(), 9u);
    EXPECT_EQ(win->graphChoiceParam->GetString(8), wxT("CenterTime (ms)"));
    EXPECT_EQ(win->graphChoiceParam->GetSelection(), 0);
    EXPECT_EQ(win->ListBoxLayer->GetCount(), 0u);

    // Enabled states: only the three "Add ... Type/Material" buttons.
    struct Button {
        wxButton* b;
        bool enabled;
    } buttons[] = {{win->BtnAddMaterial, true},    {win->BtnDelMaterial, false},  {win->BtnAddPlaneLayer, false},
                   {win->BtnDelPlaneLayer, false}, {win->BtnAddSrcLayer, true},   {win->BtnDelSrcLayer, false},
                   {win->BtnAddSource, false},     {win->BtnDelSource, false},    {win->BtnAddRecLayer, true},
                   {win->BtnDelRecLayer, false},   {win->BtnAddReceiver, false},  {win->BtnDelReceiver, false},
                   {win->Button1, false},          {win->BtnInvPlane, true}};
    for (const Button& b : buttons) EXPECT_EQ(b.b->IsEnabled(), b.enabled) << b.b->GetLabel();
    EXPECT_FALSE(win->SpinPlaneId->IsEnabled());
    EXPECT_FALSE(win->ListVertex->IsEnabled());
    EXPECT_FALSE(win->NumVertPlane->IsEnabled());
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// Without a window manager the frame takes the screen's work area on its
// own. Every control is at least as large as its content asks and every
// table column as wide as its label.
TEST_F(MainWindow, FillsTheScreenAndShowsEveryLabelWhole) {
    const wxRect area = wxGetClientDisplayRect();
    EXPECT_EQ(win->GetSize(), area.GetSize());
    EXPECT_GE(win->Notebook1->GetSize().x, area.width / 3);
    EXPECT_GE(win->Notebook2->GetSize().x, area.width / 3);
    LoadFixture();
    const std::function<void(wxWindow*)> check = [&check](wxWindow* w) {
        for (wxWindow* child : w->GetChildren()) {
            if (auto* g = dynamic_cast<wxGrid*>(child)) {
                const wxFont font = g->GetLabelFont();
                for (int c = 0; c < g->GetNumberCols(); c++) {
                    int width = 0, height = 0;
                    g->GetTextExtent(g->GetColLabelValue(c), &width, &height, nullptr, nullptr, &font);
                    EXPECT_GT(g->GetColSize(c), width) << g->GetName() << " " << g->GetColLabelValue(c);
                }
                continue;
            }
            if (dynamic_cast<wxButton*>(child) || dynamic_cast<wxSpinCtrl*>(child) ||
                dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxChoice*>(child) ||
                dynamic_cast<wxCheckBox*>(child)) {
                const wxSize best = child->GetBestSize(), size = child->GetSize();
                EXPECT_TRUE(size.x >= best.x && size.y >= best.y)
                    << child->GetClassInfo()->GetClassName() << " \"" << child->GetLabel() << "\" " << size.x << "x"
                    << size.y << " < " << best.x << "x" << best.y;
            }
            check(child);
        }
    };
    for (size_t i = 0; i < 4; i++) {
        win->Notebook1->SetSelection(i);
        GuiPumpUntil([&] { return win->Notebook1->GetPage(i)->IsShownOnScreen(); });
        check(win->Notebook1->GetPage(i));
    }
}

// Each page of the left notebook as the screen shows it, saved as a picture
// in the build folder (one picture a process: the screen is read once).
class MainWindowPicture : public MainWindow, public ::testing::WithParamInterface<int> {};

TEST_P(MainWindowPicture, SavedInTheBuildFolder) {
    const char* pages[] = {"main_window_simulation.png", "main_window_geometry.png", "main_window_sources.png",
                           "main_window_receivers.png"};
    LoadFixture();
    win->Notebook1->SetSelection(GetParam());
    GuiPump();
    EXPECT_TRUE(GuiSaveWindowPicture(win, std::string(ORVEX_BINARY_DIR "/") + pages[GetParam()]));
}

INSTANTIATE_TEST_SUITE_P(Pages, MainWindowPicture, ::testing::Range(0, 4));

TEST_F(MainWindow, MenusAndTheAboutBox) {
    wxMenuBar* bar = win->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    EXPECT_EQ(bar->GetMenuLabelText(0), wxT("File"));
    EXPECT_EQ(bar->GetMenuLabelText(1), wxT("Rooms"));
    EXPECT_EQ(bar->GetMenuLabelText(2), wxT("Help"));
    struct Item {
        long id;
        int key;
        int flags;
    } accels[] = {{5052, 'N', wxACCEL_CTRL}, {wxID_OPEN, 'O', wxACCEL_CTRL}, {wxID_SAVE, 'S', wxACCEL_CTRL},
                  {FILE_QUIT, WXK_F4, wxACCEL_ALT}, {HELP_ABOUT, WXK_F1, wxACCEL_NORMAL}};
    for (const Item& it : accels) {
        wxMenuItem* item = bar->FindItem((int)it.id);
        ASSERT_NE(item, nullptr) << it.id;
        wxAcceleratorEntry* acc = item->GetAccel();
        ASSERT_NE(acc, nullptr) << it.id;
        EXPECT_EQ(acc->GetKeyCode(), it.key) << it.id;
        EXPECT_EQ(acc->GetFlags(), it.flags) << it.id;
        delete acc;
    }

    DialogCatcher catcher;
    // F1 pressed on the window, from another page than the first.
    win->Notebook1->ChangeSelection(2);
    win->Raise();
    win->SetFocus();
    GuiPump(3);
    wxUIActionSimulator sim;
    sim.Char(WXK_F1);
    for (int i = 0; i < 50 && catcher.seen.empty(); i++) {
        GuiPump(1);
        wxMilliSleep(10);
    }
    RecordProperty("f1_key_reached_window", catcher.seen.empty() ? "no" : "yes");
    if (catcher.seen.empty()) {
        // No keyboard focus on this display: the accelerator's command itself.
        wxCommandEvent about(wxEVT_MENU, HELP_ABOUT);
        win->GetEventHandler()->ProcessEvent(about);
    }
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0].title, "ORVEX info");
    EXPECT_EQ(catcher.seen[0].message.rfind("Orvex Version 2.0 compiled on ", 0), 0u) << catcher.seen[0].message;
    EXPECT_NE(catcher.seen[0].message.find(compilation_date), std::string::npos);
    EXPECT_EQ(catcher.seen[0].message.back(), '\n');
    EXPECT_EQ(win->ProjectStatus, 0);
}

TEST_F(MainWindow, TitleFollowsTheProjectStatus) {
    LoadFixture();
    struct Case {
        int status;
        const char* title;
    } cases[] = {{0, "ORVEX - Untitled Project"}, {1, "ORVEX - hall.txt"}, {2, "ORVEX - hall.txt *modified"},
                 {7, "ORVEX - "}};
    EXPECT_EQ(win->GetTitle(), wxT("ORVEX - hall.txt"));
    for (const Case& c : cases) {
        win->ProjectStatus = c.status;
        win->AdjustTitle();
        EXPECT_EQ(win->GetTitle(), wxString(c.title)) << c.status;
    }
}

// A file that a reader refuses is told in a box; the window keeps the project
// it had, changed or not, with its tables and its title.
TEST_F(MainWindow, AProjectWithAFatalErrorLeavesTheWindowItsProjectAndTitle) {
    std::string broken = kProject;
    broken.replace(broken.find("WALLS PLASTER"), 13, "WALLS NOPE");
    const std::string path = dir.File("broken.txt", broken);
    for (bool changed : {false, true}) {
        LoadFixture();
        if (changed) {
            ASSERT_TRUE(EditCell(win->MaterialGrid, 0, 0, wxT("GYPSUM")));
            ASSERT_EQ(win->ProjectStatus, 2);
        }
        const TRoom* before = win->sala;
        const wxString title = win->GetTitle();
        const int status = win->ProjectStatus;
        DialogCatcher catcher;
        OrvexInstallErrorBox();
        EXPECT_FALSE(win->LoadRoom(path.c_str()));
        GuiPump(2);
        ASSERT_EQ(catcher.seen.size(), 1u) << changed;
        EXPECT_EQ(catcher.seen[0].message,
                  "Error: Material 'NOPE' associated to layer 'WALLS' was not found in the material list.");
        EXPECT_EQ(win->sala, before);
        EXPECT_EQ(win->MyGLCanvas->sala, before);
        EXPECT_EQ(win->sala->NumPlanes, 3u);
        EXPECT_EQ(win->sala->NumSources, 1u);
        EXPECT_EQ(win->ProjectStatus, status);
        EXPECT_EQ(win->GetTitle(), title);
        EXPECT_EQ(win->GetTitle(), changed ? wxT("ORVEX - hall.txt *modified") : wxT("ORVEX - hall.txt"));
        ASSERT_EQ(win->MaterialGrid->GetNumberRows(), 2);
        EXPECT_EQ(win->MaterialGrid->GetCellValue(0, 0), changed ? wxT("GYPSUM") : wxT("PLASTER"));
        EXPECT_EQ(win->sala->ProjectName, std::string("hall.txt"));
    }
}

TEST_F(MainWindow, LoadedProjectFillsTheTablesWithTheirTexts) {
    LoadFixture();
    ASSERT_EQ(win->sala->NumPlanes, 3u);

    ASSERT_EQ(win->MaterialGrid->GetNumberRows(), 2);
    // The coefficients as the file holds them (0.657 is not rounded).
    EXPECT_EQ(Row(win->MaterialGrid, 1), (std::vector<std::string>{"CARPET", "0.02", "0.05", "0.10", "0.25", "0.45",
                                                                    "0.60", "0.65", "0.65", "0.657", "0.20"}));
    ASSERT_EQ(win->PlaneLayerGrid->GetNumberRows(), 2);
    EXPECT_EQ(Row(win->PlaneLayerGrid, 0), (std::vector<std::string>{"WALLS", "PLASTER", ""}));
    EXPECT_EQ(Row(win->PlaneLayerGrid, 1), (std::vector<std::string>{"FLOOR", "CARPET", ""}));
    EXPECT_EQ(win->PlaneLayerGrid->GetCellBackgroundColour(0, 2), *wxWHITE);
    EXPECT_EQ(win->PlaneLayerGrid->GetCellBackgroundColour(1, 2), wxColour(200, 200, 200));
    EXPECT_TRUE(win->PlaneLayerGrid->IsReadOnly(0, 2));
    // A layer without a colour shows white too; components keep their low 8 bits.
    win->sala->planeLayer[1].SetColor(-1, -1, -1);
    win->sala->planeLayer[0].SetColor(256 + 10, 20, 30);
    win->FillPlaneLayerGrid();
    EXPECT_EQ(win->PlaneLayerGrid->GetCellBackgroundColour(1, 2), *wxWHITE);
    EXPECT_EQ(win->PlaneLayerGrid->GetCellBackgroundColour(0, 2), wxColour(10, 20, 30));

    ASSERT_EQ(win->SrcLayerGrid->GetNumberRows(), 2);
    EXPECT_EQ(Row(win->SrcLayerGrid, 1), (std::vector<std::string>{"HORN", "OMNI2CARD", "-3.01", "0.00", "0.00",
                                                                    "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(win->SrcLayerGrid->GetCellValue(0, 1), wxT("OMNI"));
    ASSERT_EQ(win->SourceGrid->GetNumberRows(), 1);
    EXPECT_EQ(Row(win->SourceGrid, 0),
              (std::vector<std::string>{"1.23", "2.00", "1.50", "10.00", "45.00", "94.00", "HORN", "NONE"}));
    EXPECT_FLOAT_EQ(win->sala->source[0]->Position.x, 1.234f);

    ASSERT_EQ(win->RecLayerGrid->GetNumberRows(), 1);
    EXPECT_EQ(Row(win->RecLayerGrid, 0), (std::vector<std::string>{"LISTENER", "CARDIOID"}));
    ASSERT_EQ(win->ReceiverGrid->GetNumberRows(), 2);
    EXPECT_EQ(Row(win->ReceiverGrid, 0),
              (std::vector<std::string>{"4.00", "1.00", "1.20", "0.30", "30.00", "LISTENER"}));

    // The pair grids: one row per source, one column per receiver.
    EXPECT_EQ(win->SRPlotGrid->GetNumberRows(), 1);
    EXPECT_EQ(win->SRPlotGrid->GetNumberCols(), 2);
    EXPECT_EQ(win->SRPlotGrid->GetColLabelValue(1), wxT("R02"));
    EXPECT_EQ(win->SRPlotGrid->GetRowLabelValue(0), wxT("S01"));
    EXPECT_EQ(win->SRPlotGrid->GetCellBackgroundColour(0, 0), wxColour(100, 100, 100));

    // Settings shown from the room.
    EXPECT_EQ(win->input_temperature->GetValue(), wxT("20.0"));
    EXPECT_EQ(win->input_irduration->GetValue(), wxT("1.0"));
    EXPECT_EQ(win->input_maxreflex->GetValue(), wxT("-1"));
    EXPECT_FALSE(win->input_samplerate->IsEnabled());
    EXPECT_TRUE(win->CheckBox5->GetValue());
    EXPECT_FALSE(win->CheckBox3->GetValue());
    EXPECT_EQ(win->ProjectStatus, 1);

    // The room's statistics were computed by the load.
    EXPECT_GT(win->sala->Area, 0.0);
    win->ShowRoomInfo();
    const wxString info = win->textinfo->GetValue();
    EXPECT_NE(info.Find(wxString::Format(wxT("Total Surface Area = %1.2f m2\n"), win->sala->Area)), wxNOT_FOUND);
    EXPECT_NE(info.Find(wxT("material [2] - CARPET\n")), wxNOT_FOUND);
    EXPECT_NE(info.Find(wxT("NumPlanes  = 3\nNumPlaneLayers  = 2\n")), wxNOT_FOUND);
    EXPECT_EQ(GuiAssertionCount(), 0);
}

TEST_F(MainWindow, EnabledStatesFollowTheCollections) {
    LoadFixture();
    struct Button {
        wxButton* b;
        bool enabled;
    } loaded[] = {{win->BtnAddMaterial, true},  {win->BtnDelMaterial, true},   {win->BtnAddPlaneLayer, true},
                  {win->BtnDelPlaneLayer, true}, {win->BtnAddSrcLayer, true},   {win->BtnDelSrcLayer, true},
                  {win->BtnAddSource, true},     {win->BtnDelSource, true},     {win->BtnAddRecLayer, true},
                  {win->BtnDelRecLayer, true},   {win->BtnAddReceiver, true},   {win->BtnDelReceiver, true},
                  {win->Button1, true}};
    for (const Button& b : loaded) EXPECT_EQ(b.b->IsEnabled(), b.enabled) << b.b->GetLabel();
    EXPECT_TRUE(win->PlaneLayerGrid->IsEnabled());
    EXPECT_TRUE(win->MyGLCanvas->view.DrawRoom);

    // Without sources the run cannot start and there is nothing to delete.
    win->sala->DeleteSources();
    win->FillSourceGrid();
    EXPECT_EQ(win->SourceGrid->GetNumberRows(), 0);
    EXPECT_FALSE(win->BtnDelSource->IsEnabled());
    EXPECT_TRUE(win->BtnAddSource->IsEnabled());
    EXPECT_FALSE(win->Button1->IsEnabled());
    EXPECT_FALSE(win->SRPlotGrid->IsEnabled());

    // A new project empties every table and leaves only the three Add buttons
    // of the first tables enabled, and the room is not drawn.
    wxCommandEvent fresh(wxEVT_MENU, 5052);
    win->GetEventHandler()->ProcessEvent(fresh);
    EXPECT_EQ(win->GetTitle(), wxT("ORVEX - Untitled Project"));
    EXPECT_EQ(win->ProjectStatus, 0);
    EXPECT_EQ(win->MaterialGrid->GetNumberRows(), 0);
    EXPECT_FALSE(win->PlaneLayerGrid->IsEnabled());
    const Button empty[] = {{win->BtnAddMaterial, true},   {win->BtnDelMaterial, false}, {win->BtnAddPlaneLayer, false},
                            {win->BtnDelPlaneLayer, false}, {win->BtnAddSrcLayer, true},  {win->BtnDelSrcLayer, false},
                            {win->BtnAddSource, false},     {win->BtnDelSource, false},   {win->BtnAddRecLayer, true},
                            {win->BtnDelRecLayer, false},   {win->BtnAddReceiver, false}, {win->BtnDelReceiver, false},
                            {win->Button1, false}};
    for (const Button& b : empty) EXPECT_EQ(b.b->IsEnabled(), b.enabled) << b.b->GetLabel();
    EXPECT_FALSE(win->MyGLCanvas->view.DrawRoom);
    EXPECT_FALSE(win->SpinPlaneId->IsEnabled());
    EXPECT_FALSE(win->ListBoxLayer->IsShown());
}

TEST_F(MainWindow, ChoiceCellsWithoutAnEntryShowNothing) {
    LoadFixture();
    struct Case {
        int index;
        const char* shown;
    } cases[] = {{-1, ""}, {0, "SPEAKER"}, {1, "HORN"}, {2, ""}, {1000, ""}};
    for (const Case& c : cases) {
        win->sala->source[0]->LayerID = c.index;
        win->FillSourceGrid();
        EXPECT_EQ(win->SourceGrid->GetCellValue(0, 6), wxString(c.shown)) << c.index;
    }
    win->sala->source[0]->LayerID = 1;
    win->sala->planeLayer[0].MatID = -1;
    win->sala->planeLayer[1].MatID = 2;
    win->FillPlaneLayerGrid();
    EXPECT_EQ(win->PlaneLayerGrid->GetCellValue(0, 1), wxT(""));
    EXPECT_EQ(win->PlaneLayerGrid->GetCellValue(1, 1), wxT(""));
}

// The browser's fields show the active plane and vertex at every step: after
// opening a project, after stepping the plane and after stepping the vertex.
TEST_F(MainWindow, PlaneBrowserStepsThroughPlanesAndVertices) {
    const auto shown = [this] {
        std::vector<std::string> v = {win->NumVertPlane->GetValue().utf8_string()};
        for (wxTextCtrl* field : win->vertex) v.push_back(field->GetValue().utf8_string());
        return v;
    };
    // What the fields show of vertex v of plane p of the room.
    const auto of = [this](unsigned p, int v) {
        const TPlane* plane = win->sala->plane[p];
        const TPoint3D q = plane->GetVertex(v);
        std::vector<std::string> out = {std::to_string(plane->NumVert)};
        for (double c : {(double)q.x, (double)q.y, (double)q.z})
            out.push_back(wxString::Format(wxT("%.2f"), c).utf8_string());
        return out;
    };
    win->vertex[0]->ChangeValue(wxT("stale"));
    LoadFixture();
    EXPECT_TRUE(win->SpinPlaneId->IsEnabled());
    EXPECT_EQ(win->SpinPlaneId->GetValue(), 1);
    EXPECT_EQ(win->SpinPlaneId->GetMax(), 3);
    EXPECT_EQ(win->ListVertex->GetMax(), 4);
    EXPECT_EQ(win->ListBoxLayer->GetCount(), 2u);
    EXPECT_EQ(win->ListBoxLayer->GetSelection(), 1);  // FLOOR
    EXPECT_EQ(shown(), of(0, 0));
    EXPECT_EQ(shown()[0], "4");

    SendSpin(win->ListVertex, 2);
    EXPECT_EQ(shown(), of(0, 1));
    SendSpin(win->SpinPlaneId, 2);
    EXPECT_EQ(win->ListVertex->GetValue(), 1);
    EXPECT_EQ(shown(), of(1, 0));
    EXPECT_NE(of(1, 0), of(0, 1)) << "the step is seen";

    SendSpin(win->SpinPlaneId, 3);
    EXPECT_EQ(win->MyGLCanvas->view.activeplane, 2);
    EXPECT_EQ(win->ListBoxLayer->GetSelection(), 0);
    EXPECT_EQ(win->ListVertex->GetMax(), 3);
    EXPECT_EQ(win->ListVertex->GetValue(), 1);
    EXPECT_EQ(win->NumVertPlane->GetValue(), wxT("3"));
    EXPECT_EQ(shown(), of(2, 0));
    EXPECT_EQ(win->ProjectStatus, 1);

    SendSpin(win->ListVertex, 3);
    const TPoint3D v = win->sala->plane[2]->GetVertex(2);
    EXPECT_EQ(win->vertex[0]->GetValue(), wxString::Format(wxT("%.2f"), v.x));
    EXPECT_EQ(win->vertex[2]->GetValue(), wxString::Format(wxT("%.2f"), v.z));
    EXPECT_EQ(win->ProjectStatus, 1) << "looking at a vertex changes nothing";
    for (wxTextCtrl* field : win->vertex) EXPECT_FALSE(field->IsEditable()) << "nothing reads the fields back";
    EXPECT_EQ(win->GetTitle(), wxT("ORVEX - hall.txt"));

    // Another project: its first plane, whatever the last one showed.
    std::string other = kProject;
    const std::string floor = "4 0 0 0 6 0 0 6 4 0 0 4 0 FLOOR";
    other.replace(other.find(floor), floor.size(), "3 1 2 0 5 2 0 5 3 0 FLOOR");
    const std::vector<std::string> before = shown();
    ASSERT_TRUE(win->LoadRoom(dir.File("other.txt", other).c_str()));
    EXPECT_EQ(win->SpinPlaneId->GetValue(), 1);
    EXPECT_EQ(shown(), of(0, 0));
    EXPECT_EQ(shown()[0], "3");
    EXPECT_NE(shown(), before);
    // Plane 2 of the new project, as a picture of the Geometry page.
    SendSpin(win->SpinPlaneId, 2);
    SendSpin(win->ListVertex, 3);
    EXPECT_EQ(shown(), of(1, 2));
    win->Notebook1->SetSelection(1);
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/plane_browser_after_open.png"));
    // A new project has no plane to show.
    wxCommandEvent fresh(wxEVT_MENU, 5052);
    win->GetEventHandler()->ProcessEvent(fresh);
    EXPECT_EQ(shown(), (std::vector<std::string>{"0", "", "", ""}));
}

// The X, Y and Z of the plane browser, which nothing reads back, look as
// the read-only "Vertexes:" field does and not as an editable field: their
// background as drawn is that of "Vertexes:", they take no cursor, and the
// coordinates they show are drawn. (Run alone: it reads the screen.)
TEST_F(MainWindow, TheVertexFieldsLookReadOnly) {
    LoadFixture();
    SendSpin(win->ListVertex, 2);
    win->Notebook1->SetSelection(1);
    const std::string file = ORVEX_BINARY_DIR "/plane_browser_read_only.png";
    for (wxTextCtrl* field : win->vertex) {
        EXPECT_FALSE(field->IsEnabled()) << "it takes the focus and its cursor";
        EXPECT_FALSE(field->IsEditable());
    }
    // The pixels are read from the screen (the test runs alone): while the
    // toolkit is still painting, the picture is taken again, for up to 5 s.
    const int attempts = 20;
    for (int attempt = 0; attempt < attempts; attempt++) {
        ASSERT_TRUE(GuiSaveWindowPicture(win, file));
        wxImage picture;
        ASSERT_TRUE(picture.LoadFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG));
        const wxPoint origin = win->GetScreenRect().GetTopLeft();
        // The commonest colour in a field as drawn (its background), and the
        // pixels clearly darker than it (its text).
        auto drawn = [&](wxWindow* field) {
            const wxRect r = field->GetScreenRect();
            std::map<unsigned long, int> count;
            std::vector<unsigned long> colours;
            for (int y = r.y - origin.y + 3; y < r.GetBottom() - origin.y - 2; y++)
                for (int x = r.x - origin.x + 3; x < r.GetRight() - origin.x - 2; x++)
                    if (x >= 0 && y >= 0 && x < picture.GetWidth() && y < picture.GetHeight()) {
                        const unsigned long c =
                            (picture.GetRed(x, y) << 16) | (picture.GetGreen(x, y) << 8) | picture.GetBlue(x, y);
                        count[c]++;
                        colours.push_back(c);
                    }
            unsigned long background = 0;
            int most = 0;
            for (const auto& k : count)
                if (k.second > most) most = k.second, background = k.first;
            auto luma = [](unsigned long c) { return ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255); };
            int ink = 0;
            for (unsigned long c : colours) ink += luma(c) + 150 < luma(background);
            return std::make_pair(background, ink);
        };
        const auto readOnly = drawn(win->NumVertPlane), editable = drawn(win->input_humidity);
        bool alike = readOnly.first != editable.first;
        for (wxTextCtrl* field : win->vertex)
            alike = alike && drawn(field).first == readOnly.first && drawn(field).second > 10;
        if (!alike && attempt + 1 < attempts) {
            wxMilliSleep(250);
            continue;
        }
        ASSERT_NE(readOnly.first, editable.first) << "the toolkit draws both alike";
        for (wxTextCtrl* field : win->vertex) {
            const auto seen = drawn(field);
            EXPECT_EQ(seen.first, readOnly.first) << std::hex << seen.first;
            EXPECT_GT(seen.second, 10) << "its coordinate is drawn: " << field->GetValue();
        }
        break;
    }
}

// A run that lost no ray is told as information, not as an error.
TEST_F(MainWindow, NoLostRaysIsInformation) {
    LoadFixture();
    // This project's run lost no ray; then the folder holds another
    // project's results, whose lost rays are not shown.
    WriteOwnResultsRecord();
    dir.File("LostRays.txt", "");
    DialogCatcher catcher;
    win->CBView7->SetValue(true);
    Send(win->CBView7, wxEVT_CHECKBOX);
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0].message, "No lost rays!");
    EXPECT_EQ(catcher.seen[0].title, "Lost rays");
    EXPECT_EQ(win->MyGLCanvas->view.DrawLostRays, 1);

    dir.File("RESULTS-INFO.txt", "RESULTS OF A PROJECT\nPROJECT = mod2.txt\nSOURCES = 1 RECEIVERS = 2\n");
    dir.File("LostRays.txt", "1.00 1.00 1.00 0.00 0.00 1.00 3 0\n");
    win->CBView7->SetValue(true);
    Send(win->CBView7, wxEVT_CHECKBOX);
    ASSERT_EQ(catcher.seen.size(), 2u);
    EXPECT_EQ(catcher.seen[1].message,
              "The lost rays in the project folder are those of another project (mod2.txt): they are not shown.");
    EXPECT_EQ(win->sala->NumLostRays, 0u);
}

// The View Options under the 3-D view, and the result selection under each
// plot, stay on screen when the window is as small as common laptop screens
// make it; the view keeps a usable size. The Visualization page is saved as a
// picture in the build folder.
class SmallWindow : public MainWindow, public ::testing::WithParamInterface<wxSize> {};

TEST_P(SmallWindow, ViewOptionsAndResultSelectionStayOnScreen) {
    LoadFixture();
    const wxSize size = GetParam();
    ResizeTo(size);
    ASSERT_EQ(win->GetSize(), size);
    for (int page = 2; page >= 0; page--) {
        win->Notebook2->SetSelection(page);
        const wxWindow* shownPage = win->Notebook2->GetPage(page);
        // The part of the window that the page shows.
        auto pageArea = [&] {
            return wxRect(win->ClientToScreen(wxPoint(0, 0)), win->GetClientSize()).Intersect(shownPage->GetScreenRect());
        };
        std::vector<wxWindow*> below;
        wxWindow* canvas;
        if (page == 0) {
            below = {win->CBView1, win->CBView2, win->CBView3, win->CBView4, win->CBView5, win->CBView6, win->CBView7};
            canvas = win->MyGLCanvas;
        } else {
            below = {page == 1 ? win->graphChoice : win->graphChoiceParam,
                     page == 1 ? (wxWindow*)win->SRPlotGrid : (wxWindow*)win->SRPlotParamGrid};
            canvas = page == 1 ? (wxWindow*)win->My2DPlot : (wxWindow*)win->PlotParam;
        }
        GuiPumpUntil([&] {
            if (!shownPage->IsShownOnScreen() || canvas->GetSize().y < 120 || canvas->GetSize().x < 120) return false;
            for (wxWindow* w : below)
                if (!pageArea().Contains(w->GetScreenRect()) || w->GetScreenRect().y < canvas->GetScreenRect().GetBottom())
                    return false;
            return true;
        });
        const wxRect area = pageArea();
        for (wxWindow* w : below) {
            const wxRect r = w->GetScreenRect();
            EXPECT_TRUE(area.Contains(r)) << page << " " << w->GetName() << " at " << r.x << "," << r.y << " "
                                          << r.width << "x" << r.height << " outside " << area.x << "," << area.y
                                          << " " << area.width << "x" << area.height;
            EXPECT_GE(r.y, canvas->GetScreenRect().GetBottom()) << page << " " << w->GetName();
        }
        EXPECT_GE(canvas->GetSize().y, 120) << page;
        EXPECT_GE(canvas->GetSize().x, 120) << page;
    }
    const std::string picture =
        std::string(ORVEX_BINARY_DIR) + wxString::Format("/visualization_%dx%d.png", size.x, size.y).ToStdString();
    EXPECT_TRUE(GuiSaveWindowPicture(win, picture));
}

INSTANTIATE_TEST_SUITE_P(Laptops, SmallWindow, ::testing::Values(wxSize(1366, 730), wxSize(1024, 700)),
                         [](const ::testing::TestParamInfo<wxSize>& info) {
                             return wxString::Format("W%dxH%d", info.param.x, info.param.y).ToStdString();
                         });

TEST_F(MainWindow, InvertTwiceRestoresTheVertexOrder) {
    LoadFixture();
    SendSpin(win->SpinPlaneId, 2);
    const TPlane* p = win->sala->plane[1];
    std::vector<TPoint3D> before;
    for (unsigned i = 0; i < p->NumVert; i++) before.push_back(p->GetVertex((int)i));
    const TVector n0 = p->normal;

    Press(win->BtnInvPlane);
    EXPECT_EQ(win->ProjectStatus, 2);
    EXPECT_NEAR(p->normal.x, -n0.x, 1e-6);
    EXPECT_NEAR(p->normal.z, -n0.z, 1e-6);
    EXPECT_FALSE(p->GetVertex(0).x == before[0].x && p->GetVertex(0).y == before[0].y &&
                 p->GetVertex(0).z == before[0].z);
    Press(win->BtnInvPlane);
    ASSERT_EQ(p->NumVert, before.size());
    for (unsigned i = 0; i < p->NumVert; i++) {
        EXPECT_FLOAT_EQ(p->GetVertex((int)i).x, before[i].x) << i;
        EXPECT_FLOAT_EQ(p->GetVertex((int)i).y, before[i].y) << i;
        EXPECT_FLOAT_EQ(p->GetVertex((int)i).z, before[i].z) << i;
    }
    EXPECT_NEAR(p->normal.z, n0.z, 1e-6);
    EXPECT_GT(p->GetNumTriangles(), 0u);
}

TEST_F(MainWindow, InvertLeavesAPlaneOfFewerThanThreeVerticesAlone) {
    LoadFixture();
    win->MyGLCanvas->view.DrawRoom = false;  // the view is not asked to draw these planes
    for (unsigned count : {0u, 2u}) {
        TPlane* small = new TPlane();
        for (unsigned i = 0; i < count; i++) small->AddVertex((double)i, 0.0, 0.0);
        small->LayerID = 0;
        delete win->sala->plane[2];
        win->sala->plane[2] = small;
        win->ProjectStatus = 1;
        SendSpin(win->SpinPlaneId, 3);
        Press(win->BtnInvPlane);
        EXPECT_EQ(small->NumVert, count);
        EXPECT_EQ(win->ProjectStatus, 1) << count;
        SendSpin(win->ListVertex, 1);  // no vertex to show: the fields stay
    }
}

TEST_F(MainWindow, LayerChangeMovesThePlaneCounts) {
    LoadFixture();
    TRoom* room = win->sala;
    ASSERT_EQ(room->planeLayer[0].NumPlanes, 2u);  // WALLS
    ASSERT_EQ(room->planeLayer[1].NumPlanes, 1u);  // FLOOR

    // The floor (plane 1 of the browser) goes to WALLS.
    win->ListBoxLayer->SetSelection(0);
    Send(win->ListBoxLayer, wxEVT_CHOICE);
    EXPECT_EQ(room->plane[0]->LayerID, 0);
    EXPECT_EQ(room->planeLayer[0].NumPlanes, 3u);
    EXPECT_EQ(room->planeLayer[1].NumPlanes, 0u);
    EXPECT_EQ(win->ProjectStatus, 2);
    // The same choice again moves nothing.
    Send(win->ListBoxLayer, wxEVT_CHOICE);
    EXPECT_EQ(room->planeLayer[0].NumPlanes, 3u);

    // Now FLOOR is unused and can go; WALLS cannot while planes use it.
    EXPECT_EQ(room->DelPlaneLayer(0), 0);
    EXPECT_EQ(room->NumPlaneLayers, 2u);
    EXPECT_EQ(room->DelPlaneLayer(1), 1);
    EXPECT_EQ(room->NumPlaneLayers, 1u);
    for (unsigned i = 0; i < room->NumPlanes; i++) EXPECT_EQ(room->plane[i]->LayerID, 0);

    // No selection changes nothing but the status.
    win->ProjectStatus = 1;
    win->ListBoxLayer->SetSelection(wxNOT_FOUND);
    Send(win->ListBoxLayer, wxEVT_CHOICE);
    EXPECT_EQ(room->plane[0]->LayerID, 0);
    EXPECT_EQ(room->planeLayer[0].NumPlanes, 3u);
}

TEST_F(MainWindow, ViewOptionsSwitchTheViewAndSomeShowTheGeometryPage) {
    struct Case {
        wxCheckBox* box;
        bool showsGeometry;
    } cases[] = {{win->CBView1, true}, {win->CBView2, true}, {win->CBView3, true},
                 {win->CBView4, true}, {win->CBView5, false}, {win->CBView6, false}};
    for (const Case& c : cases) {
        win->Notebook1->ChangeSelection(0);
        c.box->SetValue(!c.box->GetValue());
        Send(c.box, wxEVT_CHECKBOX);
        EXPECT_EQ(win->Notebook1->GetSelection(), c.showsGeometry ? 1 : 0) << c.box->GetLabel();
    }
    const ViewControl& v = win->MyGLCanvas->view;
    EXPECT_FALSE(v.drawSources);
    EXPECT_FALSE(v.drawReceivers);
    EXPECT_EQ(v.ViewSinglePlane, 1);
    EXPECT_EQ(v.ViewTriangles, 1);
    EXPECT_FALSE(v.drawSourceIDs);
    EXPECT_FALSE(v.drawReceiverIDs);
}

TEST_F(MainWindow, SettingFieldsWriteTheRoom) {
    struct Case {
        wxTextCtrl* field;
        const char* text;
        double expected;
        double (*read)(const TRoom&);
    } cases[] = {
        {win->input_temperature, "25", 25.0, [](const TRoom& r) { return r.Temperature; }},
        {win->input_temperature, "", 25.0, [](const TRoom& r) { return r.Temperature; }},
        {win->input_temperature, "-", 25.0, [](const TRoom& r) { return r.Temperature; }},
        {win->input_temperature, "12abc", 12.0, [](const TRoom& r) { return r.Temperature; }},
        {win->input_maxreflex, "2.7", 2.0, [](const TRoom& r) { return (double)r.MaxRayTracReflections; }},
        {win->input_maxreflex, "-1", -1.0, [](const TRoom& r) { return (double)r.MaxRayTracReflections; }},
        {win->input_numrays, "5000", 5000.0, [](const TRoom& r) { return (double)const_cast<TRoom&>(r).GetNumRays(); }},
        {win->input_numrays, "-5", 5000.0, [](const TRoom& r) { return (double)const_cast<TRoom&>(r).GetNumRays(); }},
        {win->input_samplerate, "0", 44100.0, [](const TRoom& r) { return (double)r.FSample; }},
        {win->input_irduration, "2.5", 2.5, [](const TRoom& r) { return (double)r.GetMaxTime(); }},
    };
    for (const Case& c : cases) {
        c.field->SetValue(c.text);  // raises the text event
        EXPECT_NEAR(c.read(*win->sala), c.expected, 1e-4) << c.text;
        // Leaving the field ends the edit: the next case is an edit of its own.
        wxFocusEvent left(wxEVT_KILL_FOCUS, c.field->GetId());
        left.SetEventObject(c.field);
        c.field->GetEventHandler()->ProcessEvent(left);
    }
    EXPECT_EQ(win->sala->ClusterOrderGlobal, -1);
    EXPECT_NE(win->textinfo->GetValue().Find(wxT("Temperature = 12.00\n")), wxNOT_FOUND);
    EXPECT_EQ(win->ProjectStatus, 2) << "the typed settings are changes to be saved";

    win->InterfaceControls(false);
    EXPECT_FALSE(win->input_temperature->IsEnabled());
    EXPECT_FALSE(win->CheckBox5->IsEnabled());
    win->InterfaceControls(true);
    EXPECT_TRUE(win->input_temperature->IsEnabled());
    EXPECT_FALSE(win->input_samplerate->IsEnabled());
}

TEST_F(MainWindow, ClosingAChangedProjectAsksAndCanBeCancelled) {
    LoadFixture();
    win->ProjectStatus = 2;
    DialogCatcher catcher;
    catcher.answer = wxID_CANCEL;
    EXPECT_FALSE(win->Close());
    GuiPump(2);
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0].title, "Question");
    EXPECT_TRUE(win->IsShown());

    // "No": the window goes without saving.
    catcher.answer = wxID_NO;
    EXPECT_TRUE(win->Close());
    win = nullptr;  // destroyed by the close handler
    GuiPump(3);
    EXPECT_EQ(catcher.seen.size(), 2u);
}

TEST_F(MainWindow, AnUnchangedProjectClosesWithoutAQuestion) {
    DialogCatcher catcher;
    EXPECT_TRUE(win->Close());
    win = nullptr;
    GuiPump(3);
    EXPECT_TRUE(catcher.seen.empty());
}

TEST_F(MainWindow, LostRaysAreReadOnceFromTheProjectFolder) {
    LoadFixture();
    DialogCatcher catcher;
    OrvexInstallErrorBox();
    // Never simulated: the missing file, then "No lost rays!".
    win->CBView7->SetValue(true);
    Send(win->CBView7, wxEVT_CHECKBOX);
    EXPECT_EQ(win->MyGLCanvas->view.DrawLostRays, 1);
    EXPECT_EQ(win->Notebook1->GetSelection(), 0);
    ASSERT_EQ(catcher.seen.size(), 2u);
    EXPECT_EQ(catcher.seen[0].title, "Error");
    EXPECT_NE(catcher.seen[0].message.find("LostRays.txt"), std::string::npos);
    EXPECT_EQ(catcher.seen[1].title, "Lost rays") << "information, not an error";
    EXPECT_EQ(catcher.seen[1].message, "No lost rays!");

    // With the files a run writes, the rays are read, and then kept.
    WriteOwnResultsRecord();
    dir.File("LostRays.txt", "1 2 3 0 0 1 4 0\n2 2 2 1 0 0 1 0\n");
    OrvexInstallErrorBox();
    catcher.seen.clear();
    win->CBView7->SetValue(false);
    Send(win->CBView7, wxEVT_CHECKBOX);
    win->CBView7->SetValue(true);
    Send(win->CBView7, wxEVT_CHECKBOX);
    SetErrorMessageHandler(nullptr);
    EXPECT_TRUE(catcher.seen.empty());
    EXPECT_EQ(win->sala->NumLostRays.load(), 2u);
    dir.File("LostRays.txt", "1 2 3 0 0 1 4 0\n");
    win->CBView7->SetValue(false);
    Send(win->CBView7, wxEVT_CHECKBOX);
    win->CBView7->SetValue(true);
    Send(win->CBView7, wxEVT_CHECKBOX);
    EXPECT_EQ(win->sala->NumLostRays.load(), 2u);
}

TEST_F(MainWindow, ErrorMessagesOfAnotherThreadAreShownByTheGuiThread) {
    DialogCatcher catcher;
    OrvexInstallErrorBox();
    std::thread worker([] { ErrorMessage("Ray file %s missing", "RAYS-S001-R001.txt"); });
    worker.join();
    EXPECT_TRUE(catcher.seen.empty());  // nothing shown from the worker itself
    for (int i = 0; i < 20 && catcher.seen.empty(); i++) GuiPump(1);
    SetErrorMessageHandler(nullptr);
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_TRUE(catcher.seen[0].onMainThread);
    EXPECT_EQ(catcher.seen[0].title, "Error");
    EXPECT_EQ(catcher.seen[0].message, "Ray file RAYS-S001-R001.txt missing");
}

}  // namespace

namespace {

using Table = std::vector<std::vector<std::string>>;

// The cell texts of the six model tables, in the order materials, plane
// layers, source types, sources, receiver types, receivers.
std::vector<Table> ModelTables(OrvexwxFrame* w) {
    std::vector<Table> tables;
    for (wxGrid* g : {w->MaterialGrid, w->PlaneLayerGrid, w->SrcLayerGrid, w->SourceGrid, w->RecLayerGrid,
                      w->ReceiverGrid}) {
        Table t;
        for (int r = 0; r < g->GetNumberRows(); r++) t.push_back(Row(g, r));
        tables.push_back(t);
    }
    return tables;
}

std::vector<std::string> Column(const Table& t, size_t c) {
    std::vector<std::string> out;
    for (const auto& row : t) out.push_back(row.at(c));
    return out;
}

class MenuCommands : public MainWindow {};

const std::string kDrawing = std::string(ORVEX_TEST_DATA) + "/import/small.dxf";

// The layers of small.dxf ("0", "Wall A", "Floor", "Speakers", "Mics") given
// their roles with the arrows, New Project or Append chosen, then Import.
void ImportSmallDrawing(wxDialog* d, bool append) {
    auto* dlg = static_cast<ImportDialog*>(d);
    SelectOnly(dlg->ListLayerAll, {3});
    Click(dlg->BitmapButton1);  // Speakers: sources
    SelectOnly(dlg->ListLayerAll, {3});
    Click(dlg->BitmapButton3);  // Mics: receivers
    SelectOnly(dlg->ListLayerAll, {1, 2});
    Click(dlg->BitmapButton5);  // Wall A, Floor: planes
    wxRadioButton* radio = append ? dlg->RadioButton2 : dlg->RadioButton1;
    radio->SetValue(true);
    wxCommandEvent pick(wxEVT_RADIOBUTTON, radio->GetId());
    pick.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(pick);
    Click(dlg->Button1);
}

TEST_F(MenuCommands, ImportLoadsANewProjectOrAppendsToTheOpenOne) {
    ScopedTmpDir scope(dir.Path(), dir.Path());  // hand-over folder and working directory
    const std::vector<std::string> dxfRows[] = {
        {"1.00", "1.50", "1.20", "0.00", "0.00", "94.00", "Speakers", "NONE"},
        {"3.00", "1.50", "1.20", "0.00", "0.00", "94.00", "Speakers", "NONE"},
    };
    const std::vector<std::string> dxfReceiver = {"2.00", "4.00", "1.50", "0.40", "0.00", "Mics"};

    // New project, from the untitled window.
    CommandDialogs dialogs;
    dialogs.paths = {kDrawing};
    dialogs.fill = [](wxDialog* d) { ImportSmallDrawing(d, false); };
    Choose("File", "Import");
    EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"Import from DXF file", "import"}));
    EXPECT_EQ(win->ProjectStatus, 2);
    EXPECT_EQ(win->GetTitle(), wxT("ORVEX - Temporary.txt *modified"));
    EXPECT_EQ(win->sala->NumPlanes, 3u);
    std::vector<Table> t = ModelTables(win);
    EXPECT_EQ(Column(t[0], 0), (std::vector<std::string>{"DEFAULT_MAT"}));
    EXPECT_EQ(t[1], (Table{{"Wall_A", "DEFAULT_MAT", ""}, {"Floor", "DEFAULT_MAT", ""}}));
    EXPECT_EQ(Column(t[2], 0), (std::vector<std::string>{"Speakers"}));
    EXPECT_EQ(t[3], (Table{dxfRows[0], dxfRows[1]}));
    EXPECT_EQ(t[4], (Table{{"Mics", "OMNI"}}));
    EXPECT_EQ(t[5], (Table{dxfReceiver}));
    EXPECT_TRUE(win->Button1->IsEnabled());
    EXPECT_TRUE(win->MyGLCanvas->view.DrawRoom);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Temporary.txt")) << "the hand-over file stays private";

    // Appended to an open project that holds results for its one source and
    // two receivers: the results go, the old rows stay, the new ones follow.
    LoadFixture();
    ASSERT_TRUE(win->sala->CreateResults());
    const std::vector<Table> before = ModelTables(win);
    dialogs.seen.clear();
    dialogs.paths = {kDrawing};
    dialogs.fill = [](wxDialog* d) { ImportSmallDrawing(d, true); };
    Choose("File", "Import");
    EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"Import from DXF file", "import"}));
    EXPECT_FALSE(win->sala->ResultsCreated) << "results made for the old source and receiver counts";
    EXPECT_EQ(win->ProjectStatus, 2);
    EXPECT_EQ(win->GetTitle(), wxT("ORVEX - hall.txt *modified"));
    EXPECT_EQ(win->sala->NumPlanes, 6u);
    t = ModelTables(win);
    const size_t added[6] = {1, 2, 1, 2, 1, 1};
    for (size_t k = 0; k < 6; k++) {
        ASSERT_EQ(t[k].size(), before[k].size() + added[k]) << k;
        EXPECT_EQ(Table(t[k].begin(), t[k].begin() + (long)before[k].size()), before[k]) << k;
    }
    EXPECT_EQ(t[0].back()[0], "DEFAULT_MAT");
    EXPECT_EQ(Table(t[1].end() - 2, t[1].end()), (Table{{"Wall_A", "DEFAULT_MAT", ""}, {"Floor", "DEFAULT_MAT", ""}}));
    EXPECT_EQ(t[2].back()[0], "Speakers");
    EXPECT_EQ(Table(t[3].end() - 2, t[3].end()), (Table{dxfRows[0], dxfRows[1]}));
    EXPECT_EQ(t[4].back(), (std::vector<std::string>{"Mics", "OMNI"}));
    EXPECT_EQ(t[5].back(), dxfReceiver);
    EXPECT_EQ(win->SRPlotGrid->GetNumberRows(), 3);
    EXPECT_EQ(win->SRPlotGrid->GetNumberCols(), 3);
    // A run can be prepared for the grown room.
    EXPECT_TRUE(win->sala->CreateResults());

    // A cancelled file dialog changes nothing, the status included.
    win->ProjectStatus = 1;
    TRoom* room = win->sala;
    dialogs.seen.clear();
    Choose("File", "Import");
    EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"Import from DXF file"}));
    EXPECT_EQ(win->sala, room);
    EXPECT_EQ(ModelTables(win), t);
    EXPECT_EQ(win->ProjectStatus, 1);
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// A drawing whose faces lie on layers its layer table does not list (only
// "0"): the dialog lists every layer used, and the drawing imports whole. A
// choice that gives no plane is refused in the dialog and the open project
// stays as it was.
TEST_F(MenuCommands, ImportListsLayersMissingFromTheTableAndRefusesAnEmptyRoom) {
    ScopedTmpDir scope(dir.Path(), dir.Path());
    const std::string drawing = dir.File("box.dxf", dxf::BoxOffTheLayerTable());
    const auto listed = [](wxListCtrl* list) {
        std::vector<std::string> names;
        for (long i = 0; i < list->GetItemCount(); i++) names.push_back(list->GetItemText(i).utf8_string());
        return names;
    };

    // Only "0" as plane layer: refused, the dialog stays for another choice.
    LoadFixture();
    TRoom* room = win->sala;
    const std::vector<Table> before = ModelTables(win);
    std::string problem;
    bool stayedOpen = false;
    {
        CommandDialogs dialogs;
        dialogs.paths = {drawing};
        dialogs.fill = [&](wxDialog* d) {
            auto* dlg = static_cast<ImportDialog*>(d);
            EXPECT_EQ(listed(dlg->ListLayerAll), (std::vector<std::string>{"0", "FLOOR", "CEILING", "WALLS"}));
            EXPECT_TRUE(GuiWaitShown(dlg));
            EXPECT_TRUE(GuiSaveWindowPicture(dlg, ORVEX_BINARY_DIR "/import_layers_missing_from_table.png"));
            SelectOnly(dlg->ListLayerAll, {0});
            Click(dlg->BitmapButton5);
            dlg->RadioButton1->SetValue(true);
            dlg->NewFile = true;
            Click(dlg->Button1);
            stayedOpen = dlg->IsModal();
            problem = dlg->LastProblem().utf8_string();
        };
        Choose("File", "Import");
    }
    EXPECT_TRUE(stayedOpen);
    EXPECT_NE(problem.find("no plane"), std::string::npos) << problem;
    EXPECT_EQ(win->sala, room);
    EXPECT_EQ(ModelTables(win), before);
    EXPECT_EQ(win->GetTitle(), wxT("ORVEX - hall.txt"));

    // The three layers of the faces: the room of six planes.
    CommandDialogs dialogs;
    dialogs.paths = {drawing};
    dialogs.fill = [](wxDialog* d) {
        auto* dlg = static_cast<ImportDialog*>(d);
        SelectOnly(dlg->ListLayerAll, {1, 2, 3});
        Click(dlg->BitmapButton5);
        Click(dlg->Button1);
    };
    Choose("File", "Import");
    EXPECT_NE(win->sala, room);
    EXPECT_EQ(win->sala->NumPlanes, 6u);
    EXPECT_EQ(Column(ModelTables(win)[1], 0), (std::vector<std::string>{"FLOOR", "CEILING", "WALLS"}));
    EXPECT_EQ(win->GetTitle(), wxT("ORVEX - Temporary.txt *modified"));
    EXPECT_GT(win->sala->Volume, 59.0);
}

// A drawing imported as a new project replaces a changed project only after
// the question: Cancel keeps the project and its changes.
TEST_F(MenuCommands, ImportAsANewProjectAsksBeforeReplacingAChangedOne) {
    ScopedTmpDir scope(dir.Path(), dir.Path());
    struct Case {
        int answer;
        bool replaced;
    } cases[] = {{wxID_CANCEL, false}, {wxID_NO, true}};
    for (const Case& c : cases) {
        LoadFixture();
        win->MarkModified();
        TRoom* room = win->sala;
        CommandDialogs dialogs;
        dialogs.answer = c.answer;
        dialogs.paths = {kDrawing};
        dialogs.fill = [](wxDialog* d) { ImportSmallDrawing(d, false); };
        Choose("File", "Import");
        EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"Import from DXF file", "import",
                                                          "The current project was changed.\nSave it?"}))
            << c.answer;
        EXPECT_EQ(win->sala != room, c.replaced) << c.answer;
        EXPECT_EQ(win->GetTitle(), c.replaced ? wxT("ORVEX - Temporary.txt *modified") : wxT("ORVEX - hall.txt *modified"))
            << c.answer;
    }
}

TEST_F(MenuCommands, StandardRoomsReplaceTheProjectOnlyWhenApplied) {
    ScopedTmpDir scope(dir.Path(), dir.Path());
    struct Case {
        bool apply;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        LoadFixture();
        TRoom* room = win->sala;
        const std::vector<Table> before = ModelTables(win);
        CommandDialogs dialogs;
        dialogs.fill = [&c](wxDialog* d) {
            auto* designer = static_cast<RoomDesigner*>(d);
            designer->SpinCtrl[1]->SetValue(10.0);  // L
            Click(c.apply ? designer->Button1 : designer->Button2);
        };
        Choose("Rooms", "Standard Rooms");
        EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"designer"})) << c.apply;
        if (!c.apply) {
            EXPECT_EQ(win->sala, room);
            EXPECT_EQ(ModelTables(win), before);
            EXPECT_EQ(win->ProjectStatus, 1);
            EXPECT_EQ(win->GetTitle(), wxT("ORVEX - hall.txt"));
            continue;
        }
        EXPECT_EQ(win->ProjectStatus, 2);
        EXPECT_EQ(win->GetTitle(), wxT("ORVEX - Temporary.txt *modified"));
        ASSERT_EQ(win->sala->NumPlanes, 17u);
        double length = 0.0;
        for (unsigned i = 0; i < win->sala->NumPlanes; i++)
            for (unsigned v = 0; v < win->sala->plane[i]->NumVert; v++)
                length = std::max(length, (double)win->sala->plane[i]->GetVertex((int)v).x);
        EXPECT_DOUBLE_EQ(length, 3.0 + 10.0 + 5.0) << "L1 + L + L2 with the typed L";
        const std::vector<Table> t = ModelTables(win);
        EXPECT_EQ(Column(t[0], 0), (std::vector<std::string>{"Absorptive_mat", "Generic_mat", "Reflective_mat"}));
        EXPECT_EQ(Column(t[1], 0), (std::vector<std::string>{"Walls", "Floor", "Ceiling"}));
        EXPECT_EQ(Column(t[1], 1), (std::vector<std::string>{"Generic_mat", "Absorptive_mat", "Reflective_mat"}));
        for (size_t k = 2; k < 6; k++) EXPECT_TRUE(t[k].empty()) << k;
        EXPECT_FALSE(win->Button1->IsEnabled());
        EXPECT_TRUE(win->MyGLCanvas->view.DrawRoom);
        EXPECT_EQ(win->MyGLCanvas->sala, win->sala);
    }
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// New, Open and Standard Rooms ask about a changed project only: answered
// Yes, a save dialog that is cancelled leaves the window and the project as
// they were; an unchanged project is replaced without a question.
TEST_F(MenuCommands, ReplacingCommandsAskOnlyWhenThereIsSomethingToLose) {
    ScopedTmpDir scope(dir.Path(), dir.Path());
    const char* question = "The current project was changed.\nSave it?";
    const auto apply = [](wxDialog* d) { Click(static_cast<RoomDesigner*>(d)->Button1); };
    struct Case {
        const char* menu;
        const char* item;
        std::vector<std::string> unchanged;  // the dialogs that an unchanged project sees
    } cases[] = {{"File", "New Project", {}},
                 {"File", "Open", {"Open Orvex Project file"}},
                 {"Rooms", "Standard Rooms", {"designer"}}};
    for (const Case& c : cases) {
        LoadFixture();
        ASSERT_TRUE(EditCell(win->MaterialGrid, 0, 0, wxT("GYPSUM")));
        TRoom* room = win->sala;
        const std::vector<Table> before = ModelTables(win);
        {
            CommandDialogs dialogs;
            dialogs.answer = wxID_YES;
            dialogs.fill = apply;
            Choose(c.menu, c.item);
            ASSERT_GE(dialogs.seen.size(), 2u) << c.item;
            EXPECT_EQ(dialogs.seen[dialogs.seen.size() - 2], question) << c.item;
            EXPECT_EQ(dialogs.seen.back(), "Save Orvex Project") << c.item;
        }
        EXPECT_EQ(win->sala, room) << c.item;
        EXPECT_EQ(ModelTables(win), before) << c.item;
        EXPECT_EQ(win->ProjectStatus, 2) << c.item;
        EXPECT_EQ(win->GetTitle(), wxT("ORVEX - hall.txt *modified")) << c.item;

        LoadFixture();
        CommandDialogs dialogs;
        dialogs.fill = apply;
        Choose(c.menu, c.item);
        EXPECT_EQ(dialogs.seen, c.unchanged) << c.item;
    }
}

// The save dialog opens in the project's folder, wherever the working
// directory is.
TEST_F(MenuCommands, SaveDialogOpensInTheProjectsFolder) {
    TestTempDir elsewhere;
    ScopedTmpDir scope(elsewhere.Path(), elsewhere.Path());
    LoadFixture();
    class FolderHook : public wxModalDialogHook {
    public:
        std::string folder;
        FolderHook() { Register(); }
        ~FolderHook() override { Unregister(); }

    protected:
        int Enter(wxDialog* dialog) override {
            if (auto* file = dynamic_cast<wxFileDialog*>(dialog)) folder = file->GetDirectory().utf8_string();
            return wxID_CANCEL;
        }
        void Exit(wxDialog*) override {}
    } hook;
    Choose("File", "Save");
    ASSERT_FALSE(hook.folder.empty());
    EXPECT_TRUE(std::filesystem::equivalent(hook.folder, dir.Path())) << hook.folder;
}

// After a drawing is imported as a new project, the Save dialog proposes
// to save it beside the drawing under the drawing's name, not as the
// hand-over file in the working folder.
TEST_F(MenuCommands, SaveProposesTheImportedDrawingsFolderAndName) {
    ScopedTmpDir scope(dir.Path(), dir.Path());  // hand-over folder and working directory
    TestTempDir drawings;
    const std::string drawing = drawings.File("small.dxf", TestTempDir::Read(kDrawing));
    {
        CommandDialogs dialogs;
        dialogs.paths = {drawing};
        dialogs.fill = [](wxDialog* d) { ImportSmallDrawing(d, false); };
        Choose("File", "Import");
    }
    ASSERT_EQ(win->sala->NumPlanes, 3u);
    class SaveHook : public wxModalDialogHook {
    public:
        std::string folder, name;
        SaveHook() { Register(); }
        ~SaveHook() override { Unregister(); }

    protected:
        int Enter(wxDialog* dialog) override {
            if (auto* file = dynamic_cast<wxFileDialog*>(dialog)) {
                folder = file->GetDirectory().utf8_string();
                name = file->GetFilename().utf8_string();
            }
            return wxID_CANCEL;
        }
        void Exit(wxDialog*) override {}
    } hook;
    Choose("File", "Save");
    ASSERT_FALSE(hook.folder.empty());
    EXPECT_TRUE(std::filesystem::equivalent(hook.folder, drawings.Path())) << hook.folder;
    EXPECT_EQ(hook.name, "small.txt");
}

// "Load ..." in a receiver type's directivity list opens a file dialog: a
// usable DAFF file becomes the type's directivity (named by its file name in
// the project's folder) and reaches its receivers; a file the program could
// not use is refused with the reason and changes nothing; Cancel changes
// nothing.
TEST_F(MenuCommands, LoadEntryOfAReceiverTypeTakesADAFFFile) {
    DAFFSpectrumFile head = DAFFSpectrumFile::Recipe();
    head.channels = 2;
    WriteDAFF(dir.File("head.daff"), BuildDAFF(head));
    DAFFSpectrumFile few = DAFFSpectrumFile::Recipe();
    few.frequencies = {125, 500, 1000, 2000, 16000};
    WriteDAFF(dir.File("few.daff"), BuildDAFF(few));
    struct Case {
        std::string file;  // "" cancels the dialog
        const char* shown;
        unsigned channels;
        const char* refusal;
    } cases[] = {
        {"", "CARDIOID", 1, nullptr},
        {dir.Path() + "/few.daff", "CARDIOID", 1, "Number of bands (5) in DAFF file is less than 9!. Aborting!"},
        {dir.Path() + "/head.daff", "head.daff", 2, nullptr},
    };
    for (const Case& c : cases) {
        LoadFixture();
        CommandDialogs dialogs;
        if (!c.file.empty()) dialogs.paths = {c.file};
        EXPECT_FALSE(EditCell(win->RecLayerGrid, 0, 1, kLoadDirectivity)) << "the entry itself is no directivity";
        GuiPump(3);
        ASSERT_GE(dialogs.seen.size(), 1u) << c.file;
        EXPECT_EQ(dialogs.seen[0], "Load directivity from DAFF file");
        EXPECT_EQ(win->RecLayerGrid->GetCellValue(0, 1), wxString::FromUTF8(c.shown)) << c.file;
        EXPECT_STREQ(win->sala->receiverLayer[0]->GetDirPatternName(), c.shown) << c.file;
        EXPECT_EQ(win->sala->receiver[1]->GetNumChannels(), c.channels) << c.file;
        EXPECT_EQ(win->ProjectStatus, c.refusal == nullptr && !c.file.empty() ? 2 : 1) << c.file;
        if (c.refusal != nullptr) {
            ASSERT_EQ(dialogs.seen.size(), 2u);
            EXPECT_EQ(dialogs.seen[1], c.refusal);
        }
    }
    // The saved project names the file.
    CommandDialogs saving;
    ASSERT_TRUE(win->SaveRoom((dir.Path() + "/hall.txt").c_str()));
    EXPECT_NE(TestTempDir::Read(dir.Path() + "/hall.txt").find("LISTENER head.daff\n"), std::string::npos);
}

// Open, Save and Open again from the menu: the tables show the same texts,
// and the saved file saves again to the same bytes.
TEST_F(MenuCommands, SavedProjectReopensWithTheSameTablesAndBytes) {
    const std::string original =
        dir.File("full.txt", TestTempDir::Read(std::string(ORVEX_TEST_DATA) + "/room/full.txt"));
    const std::string saved = dir.Path() + "/saved.txt", again = dir.Path() + "/again.txt";
    CommandDialogs dialogs;
    dialogs.paths = {original, saved, saved, again};
    Choose("File", "Open");
    ASSERT_EQ(win->ProjectStatus, 1);
    const std::vector<Table> opened = ModelTables(win);
    ASSERT_EQ(opened[3].size(), 2u);
    ASSERT_EQ(opened[5].size(), 2u);
    Choose("File", "Save");
    EXPECT_EQ(win->GetTitle(), wxT("ORVEX - saved.txt"));
    const std::string bytes = TestTempDir::Read(saved);
    ASSERT_FALSE(bytes.empty());

    Choose("File", "Open");
    EXPECT_EQ(win->ProjectStatus, 1);
    EXPECT_EQ(ModelTables(win), opened);
    Choose("File", "Save");
    EXPECT_EQ(TestTempDir::Read(again), bytes);
    EXPECT_TRUE(dialogs.paths.empty());
    const std::vector<std::string> expected = {
        "Open Orvex Project file", "Save Orvex Project", "File '" + saved + "' saved\n",
        "Open Orvex Project file", "Save Orvex Project", "File '" + again + "' saved\n"};
    EXPECT_EQ(dialogs.seen, expected);
}

// The error lines that the window logs (wxLogError), kept while alive.
class LoggedErrors : public wxLog {
public:
    std::vector<std::string> lines;
    LoggedErrors() : previous_(wxLog::SetActiveTarget(this)) {}
    ~LoggedErrors() override { wxLog::SetActiveTarget(previous_); }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Error) lines.push_back(msg.utf8_string());
    }

private:
    wxLog* previous_;
};

class ProjectUse : public MenuCommands {
protected:
    std::string LoadBox() {
        const std::string path = dir.File("box.txt", BoxProject());
        EXPECT_TRUE(win->LoadRoom(path.c_str()));
        GuiPump(2);
        return path;
    }
    void Press() {
        wxCommandEvent ev(wxEVT_BUTTON, win->Button1->GetId());
        ev.SetEventObject(win->Button1);
        win->Button1->GetEventHandler()->ProcessEvent(ev);
    }
    void Leave(wxTextCtrl* field) {
        wxFocusEvent left(wxEVT_KILL_FOCUS, field->GetId());
        left.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(left);
    }
    std::string Status() const { return win->StatusBar1->GetStatusText().utf8_string(); }
};

// Saving the hall of the examples keeps its five description lines above the
// first section, and the saved file saves again to the same bytes.
TEST_F(ProjectUse, SaveKeepsTheNotesAboveTheSections) {
    const std::string original = TestTempDir::Read(ORVEX_SOURCE_DIR "/examples/hall/hall.txt");
    const size_t first = original.find("<ENVIRONMENT>");
    ASSERT_NE(first, std::string::npos);
    const std::string notes = original.substr(0, first);
    ASSERT_EQ(std::count(notes.begin(), notes.end(), '\n'), 5);
    const std::string path = dir.File("hall.txt", original);
    ASSERT_TRUE(win->LoadRoom(path.c_str()));
    const std::vector<Table> opened = ModelTables(win);
    const std::string settings = win->sala->SetupText();
    DialogCatcher savedBox;
    ASSERT_TRUE(win->SaveRoom(path.c_str()));
    const std::string saved = TestTempDir::Read(path);
    EXPECT_EQ(saved.substr(0, first), notes);
    EXPECT_EQ(saved.substr(first, 13), "<ENVIRONMENT>");
    // The numbers stay as they were.
    ASSERT_TRUE(win->LoadRoom(path.c_str()));
    EXPECT_EQ(ModelTables(win), opened);
    EXPECT_EQ(win->sala->SetupText(), settings);
    ASSERT_TRUE(win->SaveRoom(path.c_str()));
    EXPECT_EQ(TestTempDir::Read(path), saved);
}

// File > Open takes only a project: a file with no section of a project (a
// result table, notes) is refused with a message, and the open
// project, its title and the refused file stay as they were; the examples
// open.
TEST_F(ProjectUse, OpenRefusesAFileWithoutAProjectSection) {
    const std::string path = LoadBox();
    const wxString title = win->GetTitle();
    TRoom* room = win->sala;
    const std::string tableText = "Parameter\t63\t125\t250\nT30 (s)\t1.20\t1.10\t0.90\nC80 (dB)\t-0.05\t0.30\t1.2\n";
    for (const std::string& refused : {dir.File("PARAMS-S001-R001.txt", tableText), dir.File("notes.txt", "Shoebox: notes on the room.\n")}) {
        DialogCatcher catcher;
        EXPECT_FALSE(win->OpenProjectFile(wxString::FromUTF8(refused.c_str())));
        ASSERT_EQ(catcher.seen.size(), 1u) << refused;
        EXPECT_EQ(catcher.seen[0].message.rfind("'" + refused + "' is not an Orvex project: it holds none of a "
                                                "project's sections", 0),
                  0u)
            << catcher.seen[0].message;
        EXPECT_EQ(win->sala, room);
        EXPECT_EQ(win->GetTitle(), title);
        EXPECT_EQ(win->ProjectStatus, 1);
        EXPECT_EQ(win->sala->ProjectName, "box.txt");
    }
    // Save writes the open project, not the refused table.
    DialogCatcher savedBox;
    ASSERT_TRUE(win->SaveRoom(path.c_str()));
    EXPECT_EQ(ReadTextFile(dir.Path() + "/PARAMS-S001-R001.txt"), tableText);

    for (const char* example : {"hall/hall.txt", "shoebox/shoebox.txt"}) {
        const std::string copy =
            dir.File(std::filesystem::path(example).filename().string(),
                     ReadTextFile(std::string(ORVEX_SOURCE_DIR "/examples/") + example));
        EXPECT_TRUE(win->OpenProjectFile(wxString::FromUTF8(copy.c_str()))) << example;
        EXPECT_GT(win->sala->NumPlanes, 0u) << example;
    }
}

// A changed project asks to be saved once before its run: the save's own
// box is the only one that says it was saved.
TEST_F(ProjectUse, AChangedProjectRunsAfterOneSavedBox) {
    const std::string path = LoadBox();
    win->input_numrays->SetValue(wxT("200"));
    ASSERT_EQ(win->ProjectStatus, 2);
    CommandDialogs dialogs;
    dialogs.paths = {path};
    Press();
    const std::vector<std::string> expected = {"Please save the project before simulating\n", "Save Orvex Project",
                                               "File '" + path + "' saved\n"};
    EXPECT_EQ(dialogs.seen, expected);
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    win->StopAndWaitForWorker();
    win->ShowRunEnded();
}

// Quitting during a run of a changed project, Yes to stopping it and to
// saving the project, then no file chosen: the window stays, and the stopped
// run ends as Stop ends it (its own folder goes, the status bar says so).
TEST_F(ProjectUse, QuitDuringARunWhoseSaveIsCancelledEndsTheRunAsStopDoes) {
    const std::string path = LoadBox();
    win->input_numrays->SetValue(wxT("20000"));
    {
        CommandDialogs save;
        save.paths = {path};
        Press();
    }
    ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
    win->ProjectStatus = 2;  // changed again
    CommandDialogs dialogs;
    dialogs.answer = wxID_YES;
    EXPECT_FALSE(win->Close(false));
    EXPECT_FALSE(wxPendingDelete.Member(win));
    EXPECT_EQ(win->RunState, OrvexwxFrame::RunIdle);
    EXPECT_TRUE(win->StatusBar1->GetStatusText().StartsWith(wxT("Simulation stopped by the user")))
        << win->StatusBar1->GetStatusText();
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind(".Orvex-run-", 0), 0u) << entry.path();
}

// New Project forgets a value the previous project's fields refused: Save
// goes on to its file dialog instead of refusing.
TEST_F(ProjectUse, NewProjectForgetsTheRefusedValuesOfTheLastOne) {
    LoadBox();
    win->input_humidity->SetValue(wxT("150"));
    GuiPump(2);
    const auto saveSees = [this] {
        CommandDialogs dialogs;
        dialogs.answer = wxID_NO;  // the changes are not saved; no file is chosen
        wxCommandEvent save(wxEVT_MENU, wxID_SAVE);
        win->GetEventHandler()->ProcessEvent(save);
        return dialogs.seen;
    };
    const std::vector<std::string> refused = saveSees();
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(std::count(refused.begin(), refused.end(), "Save Orvex Project"), 0) << "150 % is no humidity";
    {
        CommandDialogs dialogs;
        dialogs.answer = wxID_NO;
        wxCommandEvent fresh(wxEVT_MENU, 5052);
        win->GetEventHandler()->ProcessEvent(fresh);
    }
    const std::vector<std::string> after = saveSees();
    EXPECT_EQ(std::count(after.begin(), after.end(), "Save Orvex Project"), 1)
        << (after.empty() ? std::string() : after.front());
}

// A refused value ("abc", or a number out of range) leaves the room with the
// value from before the edit: once the field is left it shows that value
// again, the status bar says so, and Start and Save go on with it, with
// nothing to retype.
TEST_F(ProjectUse, ARefusedValueLeftIsToldAndNeedsNoRetyping) {
    struct Case {
        wxTextCtrl* OrvexwxFrame::*field;
        const char* refused;
        const char* told;   // the start of the refusal
        const char* shown;  // the room's value, shown once the field is left
    } cases[] = {
        {&OrvexwxFrame::input_humidity, "abc", "Humidity (%): \"abc\" is not a number; the room keeps 50.0", "50.0"},
        {&OrvexwxFrame::input_irduration, "-5", "IR Duration (s): \"-5\" is refused (the duration must be one sample",
         "0.2"},
        {&OrvexwxFrame::input_numrays, "1e10", "Number of Rays: \"1e10\" is refused", "92"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        const std::string path = LoadBox();
        wxTextCtrl* field = win->*c.field;
        field->SetValue(wxString::FromUTF8(c.refused));
        Leave(field);
        EXPECT_EQ(field->GetValue().utf8_string(), c.shown);
        EXPECT_EQ(Status().rfind(c.told, 0), 0u) << Status();
        EXPECT_NE(Status().find("which the field shows again"), std::string::npos) << Status();
        EXPECT_EQ(win->ProjectStatus, 1);

        CommandDialogs dialogs;
        dialogs.paths = {path};
        Choose("File", "Save");
        for (const std::string& seen : dialogs.seen) EXPECT_NE(seen.rfind(c.told, 0), 0u) << seen;
        EXPECT_EQ(win->ProjectStatus, 1);
        dialogs.seen.clear();
        // Other messages take the told refusal away.
        win->ShowStatus(wxT("Something else"));
        EXPECT_EQ(Status(), "Something else");
    }
}

// A save that the system refuses says why, in the words of the system.
TEST_F(ProjectUse, ARefusedSaveGivesTheSystemsReason) {
    const std::string path = LoadBox();
    win->input_temperature->SetValue(wxT("25"));
    const std::string before = TestTempDir::Read(path);
    const std::string inFile = dir.File("plain.txt", "not a folder\n") + "/box.txt";
    struct Case {
        std::string file;
        bool readOnlyFolder;
        std::string reason;
    } cases[] = {
        {path, true, "Permission denied"},
        {dir.Path() + "/new.txt", true, "Permission denied"},
        {inFile, false, "Not a directory"},
    };
    for (const Case& c : cases) {
        LoggedErrors errors;
        CommandDialogs dialogs;
        dialogs.paths = {c.file};
        {
            std::unique_ptr<ScopedReadOnlyFolder> readOnly;
            if (c.readOnlyFolder) readOnly.reset(new ScopedReadOnlyFolder(dir.Path()));
            // Save from the menu tests the chosen file first (the chooser
            // takes no file in a folder that is no folder); then the save
            // itself, past that test.
            if (c.readOnlyFolder) {
                EXPECT_FALSE(win->OpenSaveDlg()) << c.file;
            }
            EXPECT_FALSE(win->SaveRoom(c.file.c_str())) << c.file;
        }
        ASSERT_EQ(errors.lines.size(), c.readOnlyFolder ? 2u : 1u) << c.file;
        for (const std::string& line : errors.lines)
            EXPECT_NE(line.find(": " + c.reason), std::string::npos) << line;
        EXPECT_EQ(win->ProjectStatus, 2);
    }
    EXPECT_EQ(TestTempDir::Read(path), before);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/new.txt"));
}

// A save that does not put its file in place (a folder stands there) leaves
// the project as it was read: a refused receiver line still holds off the
// run, as it does until the project is saved.
TEST_F(ProjectUse, ASaveThatFailsKeepsTheRefusedElementLines) {
    const std::string path =
        dir.File("box.txt", BoxProject("LISTENER OMNI\n", "inf 1.0 1.2 0.3 0 LISTENER\n3.0 3.0 1.2 0.3 0 LISTENER\n"));
    ASSERT_TRUE(win->LoadRoom(path.c_str()));
    GuiPump(2);
    const std::string folder = dir.Path() + "/taken.txt";
    std::filesystem::create_directory(folder);
    {
        LoggedErrors errors;
        EXPECT_FALSE(win->SaveRoom(folder.c_str()));
    }
    CapturedErrors refused;
    EXPECT_FALSE(win->sala->CreateResults());
    EXPECT_TRUE(refused.Contains("Source or receiver lines were refused")) << refused.Last();
}

// After Rooms > Standard Rooms, or a drawing imported with planes only, the
// pair tables under the plots hold nothing of the project before.
TEST_F(ProjectUse, PairTablesShowOnlyTheOpenProject) {
    ScopedTmpDir scope(dir.Path(), dir.Path());
    struct Case {
        const char* menu;
        const char* item;
        std::function<void(wxDialog*)> fill;
    } cases[] = {
        {"Rooms", "Standard Rooms",
         [](wxDialog* d) { Click(static_cast<RoomDesigner*>(d)->Button1); }},
        {"File", "Import",
         [](wxDialog* d) {
             auto* dlg = static_cast<ImportDialog*>(d);
             SelectOnly(dlg->ListLayerAll, {1, 2});
             Click(dlg->BitmapButton5);
             Click(dlg->Button1);
         }},
    };
    for (const Case& c : cases) {
        LoadBox();
        ASSERT_EQ(win->SRPlotGrid->GetNumberRows(), 1);
        CommandDialogs dialogs;
        if (std::string(c.item) == "Import") dialogs.paths = {kDrawing};
        dialogs.fill = c.fill;
        Choose(c.menu, c.item);
        ASSERT_NE(win->ProjectStatus, 1) << c.item << ": the new project was not made";
        EXPECT_EQ(win->sala->NumSources, 0u) << c.item;
        for (wxGrid* g : {win->SRPlotGrid, win->SRPlotParamGrid}) {
            EXPECT_EQ(g->GetNumberRows(), 0) << c.item;
            EXPECT_EQ(g->GetNumberCols(), 0) << c.item;
        }
    }
}

}  // namespace
