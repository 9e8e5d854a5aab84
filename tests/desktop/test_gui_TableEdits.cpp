#include <algorithm>
#include <string>

#include <wx/colordlg.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>

#include "CapturedErrors.h"
#include "CommandDialogs.h"
#include "DialogCatcher.h"
#include "DialogTest.h"
#include "EditProject.h"
#include "GuiTest.h"
#include "MainWindowTest.h"
#include "OrvexwxMain.h"
#include "TRoom.h"
#include "TestTempDir.h"

namespace {

class TableWindow : public MainWindowTest {
protected:
    CapturedErrors errors;

    void TearDown() override {
        // Some tests raise the run flag without a worker.
        if (win != nullptr && win->sala != nullptr) win->sala->IsRunning = false;
        MainWindowTest::TearDown();
    }
    void Load() {
        win->LoadRoom(dir.File("hall.txt", kEditProject).c_str());
        GuiPump(2);
        win->ProjectStatus = 1;
    }
    bool Edit(wxGrid* g, int row, int col, const wxString& text) { return EditCell(g, row, col, text); }
    // Whether the cell is drawn as its text as it stands, whole: the pixels
    // that its own renderer draws are those of the toolkit's plain text
    // renderer, not those of a number rounded on the way ("1.00" for
    // "0.999"), and the text fits the column.
    static bool DrawsItsText(wxGrid* g, int row, int col) {
        const wxGridCellAttrPtr attr = g->GetOrCreateCellAttrPtr(row, col);
        const wxSize size(g->GetColSize(col), g->GetRowSize(row));
        const wxFont font = attr->GetFont();
        int width = 0, height = 0;
        g->GetTextExtent(g->GetCellValue(row, col), &width, &height, nullptr, nullptr, &font);
        if (width + 4 > size.x) return false;
        auto picture = [&](wxGridCellRenderer& renderer) {
            wxBitmap bitmap(size);
            {
                wxMemoryDC dc(bitmap);
                dc.SetBackground(*wxWHITE_BRUSH);
                dc.Clear();
                renderer.Draw(*g, *attr, dc, wxRect(size), row, col, false);
            }
            return bitmap.ConvertToImage();
        };
        wxGridCellStringRenderer plain;
        const wxGridCellRendererPtr renderer(g->GetCellRenderer(row, col));
        const wxImage own = picture(*renderer), text = picture(plain);
        return own.IsOk() && text.IsOk() &&
               std::equal(own.GetData(), own.GetData() + 3 * size.x * size.y, text.GetData());
    }
    void LeftClick(wxGrid* g, int row, int col) {
        wxGridEvent ev(g->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, g, row, col);
        g->GetEventHandler()->ProcessEvent(ev);
    }
};

TEST_F(TableWindow, CellEditsReachTheRoomAndRefusedTextsGiveTheOldTextBack) {
    Load();
    DialogCatcher catcher;
    TRoom* room = win->sala;

    struct Case {
        wxGrid* grid;
        int row, col;
        const char* text;
        bool accepted;
        const char* shown;    // cell text afterwards: what the room holds
        const char* message;  // the window's message, if any
    } cases[] = {
        {win->MaterialGrid, 0, 1, "1.5", true, "0.999", ""},  // taken as 0.999, as a project file gives it
        {win->MaterialGrid, 1, 0, "PLASTER", false, "CARPET", "Duplicated material: PLASTER"},
        {win->SrcLayerGrid, 0, 0, "HORN", false, "SPEAKER", "Duplicated source type: HORN"},
        {win->SrcLayerGrid, 0, 3, "3", true, "3.00", ""},
        {win->SourceGrid, 0, 5, "94", true, "94.00", ""},  // the level of the stored power, rounded
        {win->SourceGrid, 0, 5, "inf", false, "94.00", "Not a finite number: inf"},
        {win->SourceGrid, 0, 7, "missing.wav", false, "NONE", ""},
        {win->ReceiverGrid, 0, 4, "nan", false, "30.00", "Not a finite number: nan"},
        {win->RecLayerGrid, 1, 1, "Load ...", false, "OMNI", ""},
        {win->PlaneLayerGrid, 0, 0, "Side walls", true, "Side_walls", ""},
    };
    for (const Case& c : cases) {
        catcher.seen.clear();
        win->ProjectStatus = 1;
        EXPECT_EQ(Edit(c.grid, c.row, c.col, c.text), c.accepted) << c.text;
        GuiPump(2);  // "Load ..." opens its file dialog afterwards; no file is given
        EXPECT_EQ(c.grid->GetCellValue(c.row, c.col), wxString(c.shown)) << c.text;
        EXPECT_EQ(win->ProjectStatus, c.accepted ? 2 : 1) << c.text;
        if (*c.message) {
            ASSERT_EQ(catcher.seen.size(), 1u) << c.text;
            EXPECT_EQ(catcher.seen[0].message, c.message);
        }
    }
    EXPECT_EQ(room->material[0]->abs[0], 0.999f);
    EXPECT_EQ(room->planeLayer[0].nome, "Side_walls");
    EXPECT_EQ(win->ListBoxLayer->GetString(0), wxT("Side_walls")) << "the browser's list follows the name";
    EXPECT_TRUE(errors.Contains("NOT FOUND"));

    // A type's new name reaches the source table, and its pattern the source.
    EXPECT_TRUE(Edit(win->SrcLayerGrid, 1, 0, "TRUMPET"));
    EXPECT_EQ(win->SourceGrid->GetCellValue(0, 6), wxT("TRUMPET"));
    EXPECT_TRUE(Edit(win->SrcLayerGrid, 1, 1, "OMNI"));
    EXPECT_STREQ(room->source[0]->directivity->GetPatternName(), "OMNI");
    // A material choice picks the material of that exact name.
    EXPECT_TRUE(Edit(win->PlaneLayerGrid, 1, 1, "PLASTER"));
    EXPECT_EQ(room->planeLayer[1].MatID, 0);
}

TEST_F(TableWindow, ColourCellOpensTheColourDialogAndOtherCellsDoNot) {
    Load();
    DialogCatcher catcher;
    TPlaneLayer& layer = win->sala->planeLayer[1];
    const int before[3] = {layer.cor[0], layer.cor[1], layer.cor[2]};

    // Clicks that change nothing leave the project unchanged.
    win->ProjectStatus = 1;
    catcher.answer = wxID_CANCEL;
    LeftClick(win->PlaneLayerGrid, 1, 2);
    EXPECT_EQ(catcher.seen.size(), 1u);
    for (int k = 0; k < 3; k++) EXPECT_EQ(layer.cor[k], before[k]);
    EXPECT_EQ(win->ProjectStatus, 1);

    LeftClick(win->PlaneLayerGrid, 1, 0);
    EXPECT_EQ(catcher.seen.size(), 1u) << "no dialog for the name cell";
    EXPECT_EQ(win->ProjectStatus, 1);

    catcher.answer = wxID_OK;
    LeftClick(win->PlaneLayerGrid, 1, 2);
    ASSERT_NE(win->colorDlg, nullptr);
    const wxColour chosen = win->colorDlg->GetColourData().GetColour();
    EXPECT_EQ(layer.cor[0], chosen.Red());
    EXPECT_EQ(layer.cor[1], chosen.Green());
    EXPECT_EQ(layer.cor[2], chosen.Blue());
    EXPECT_EQ(win->PlaneLayerGrid->GetCellBackgroundColour(1, 2), wxColour(chosen.Red(), chosen.Green(), chosen.Blue()));
    EXPECT_EQ(win->ProjectStatus, 2);
}

TEST_F(TableWindow, AddButtonsCreateDefaultElementsAndQuestionsGuardTheResults) {
    DialogCatcher catcher;
    TRoom* room = win->sala;
    Click(win->BtnAddPlaneLayer);
    EXPECT_EQ(room->NumPlaneLayers, 0u) << "a plane layer needs a material";
    EXPECT_EQ(catcher.seen.size(), 1u);

    for (wxButton* b : {win->BtnAddMaterial, win->BtnAddPlaneLayer, win->BtnAddRecLayer, win->BtnAddSrcLayer})
        Click(b);
    EXPECT_EQ(win->MaterialGrid->GetCellValue(0, 0), wxT("Material_01"));
    EXPECT_EQ(win->PlaneLayerGrid->GetCellValue(0, 0), wxT("PlaneLayer01"));
    EXPECT_EQ(win->PlaneLayerGrid->GetCellValue(0, 1), wxT("Material_01"));
    EXPECT_EQ(win->RecLayerGrid->GetCellValue(0, 0), wxT("RecType01"));
    EXPECT_EQ(win->RecLayerGrid->GetCellValue(0, 1), wxT("OMNI"));
    EXPECT_EQ(win->SrcLayerGrid->GetCellValue(0, 0), wxT("SrcType01"));
    EXPECT_TRUE(win->RecLayerGrid->IsInSelection(0, 0)) << "the new row is selected";
    EXPECT_EQ(win->ProjectStatus, 2);

    Click(win->BtnAddSource);
    Click(win->BtnAddReceiver);
    ASSERT_EQ(win->SourceGrid->GetNumberRows(), 1);
    EXPECT_EQ(win->SourceGrid->GetCellValue(0, 5), wxT("94.00"));
    EXPECT_EQ(win->SourceGrid->GetCellValue(0, 7), wxT("NONE"));
    ASSERT_EQ(win->ReceiverGrid->GetNumberRows(), 1);
    EXPECT_EQ(catcher.seen.size(), 1u) << "no question without results";

    // The question says what happens: the results in memory and the plots
    // go, the result files in the folder stay.
    const std::string after =
        ": the results are put aside and the plots are emptied. The result files stay in the project folder "
        "until the next simulation replaces them.\nContinue?";
    const std::string resultFile = dir.File("S001-R001.txt", "0.0\n");
    struct Case {
        wxButton* button;
        int answer;
        std::string question;
        unsigned sources, receivers;
        bool results;
    } cases[] = {
        {win->BtnDelReceiver, wxID_CANCEL, "Removing a receiver" + after, 1, 1, true},
        {win->BtnAddSource, wxID_CANCEL, "Adding a new source" + after, 1, 1, true},
        {win->BtnAddSource, wxID_OK, "Adding a new source" + after, 2, 1, false},
        {win->BtnAddReceiver, wxID_OK, "Adding a new receiver" + after, 2, 2, false},
        {win->BtnDelSource, wxID_OK, "Removing a source" + after, 1, 2, false},
        {win->BtnDelReceiver, wxID_OK, "Removing a receiver" + after, 1, 1, false},
    };
    for (const Case& c : cases) {
        room->ResultsCreated = true;
        win->SourceGrid->SetGridCursor(0, 0);
        win->ReceiverGrid->SetGridCursor(0, 0);
        catcher.seen.clear();
        catcher.answer = c.answer;
        Click(c.button);
        ASSERT_EQ(catcher.seen.size(), 1u) << c.question;
        EXPECT_EQ(catcher.seen[0].title, "Question");
        EXPECT_EQ(catcher.seen[0].message, c.question);
        EXPECT_EQ(room->NumSources, c.sources) << c.question;
        EXPECT_EQ(room->NumReceivers, c.receivers) << c.question;
        EXPECT_EQ(room->ResultsCreated, c.results) << c.question;
        EXPECT_EQ(win->SourceGrid->GetNumberRows(), (int)room->NumSources);
        EXPECT_EQ(TestTempDir::Read(resultFile), "0.0\n") << c.question;
    }
    room->ResultsCreated = false;
}

// A value stored as the nearest one of its range is shown so in its cell and
// told in the status bar until the next edit; a value within the range says
// nothing, and takes the last edit's note away. A material's coefficients are
// drawn as the project file holds them (0.999 as 0.999, not rounded to 1.00),
// also when the project is opened again.
TEST_F(TableWindow, LimitedValuesAreToldInTheStatusBar) {
    Load();
    DialogCatcher catcher;
    struct Case {
        wxGrid* grid;
        int col;
        const char* text;
        const char* shown;
        const char* told;
    } cases[] = {
        {win->ReceiverGrid, 3, "0.1", "0.20", "Receiver radius 0.1 was limited to 0.20 (from 0.20 to 0.90 m)"},
        {win->ReceiverGrid, 3, "2", "0.90", "Receiver radius 2 was limited to 0.90 (from 0.20 to 0.90 m)"},
        {win->ReceiverGrid, 3, "0.5", "0.50", ""},
        {win->MaterialGrid, 1, "1.5", "0.999",
         "Absorption coefficient 1.5 was limited to 0.999 (1.0 and more are taken as 0.999)"},
        {win->MaterialGrid, 2, "1", "0.999", "Absorption coefficient 1 was limited to 0.999 (1.0 and more are taken as 0.999)"},
        {win->MaterialGrid, 3, "0.999", "0.999", ""},
        {win->MaterialGrid, 4, "0.996", "0.996", ""},
        {win->MaterialGrid, 5, "0.994", "0.994", ""},
        {win->MaterialGrid, 6, "0.5", "0.50", ""},
        {win->MaterialGrid, 7, "0.125", "0.125", ""},
        {win->MaterialGrid, 10, "0.333", "0.333", ""},
        {win->MaterialGrid, 1, "0.25", "0.25", ""},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Edit(c.grid, 0, c.col, c.text)) << c.text;
        EXPECT_EQ(c.grid->GetCellValue(0, c.col), wxString(c.shown)) << c.text;
        EXPECT_TRUE(DrawsItsText(c.grid, 0, c.col)) << c.text;
        EXPECT_EQ(win->StatusBar1->GetStatusText(), wxString(c.told)) << c.text;
    }
    EXPECT_TRUE(catcher.seen.empty());
    // The file says what the cells say, and the cells say it again when the
    // project is opened anew.
    const std::string file = dir.Path() + "/hall.txt";
    ASSERT_TRUE(win->SaveRoom(file.c_str()));
    const std::string line = "\nPLASTER 0.25 0.999 0.999 0.996 0.994 0.50 0.125 ";
    EXPECT_NE(TestTempDir::Read(file).find(line), std::string::npos) << TestTempDir::Read(file);
    EXPECT_NE(TestTempDir::Read(file).find(" 0.333\n"), std::string::npos) << TestTempDir::Read(file);
    ASSERT_TRUE(win->LoadRoom(file.c_str()));
    const char* const reopened[] = {"0.25", "0.999", "0.999", "0.996", "0.994", "0.50", "0.125"};
    for (int col = 1; col <= 7; col++) {
        EXPECT_EQ(win->MaterialGrid->GetCellValue(0, col), wxString(reopened[col - 1])) << col;
        EXPECT_TRUE(DrawsItsText(win->MaterialGrid, 0, col)) << col;
    }
    EXPECT_EQ(win->MaterialGrid->GetCellValue(0, 10), wxT("0.333"));
    EXPECT_TRUE(DrawsItsText(win->MaterialGrid, 0, 10));
}

// The room's error box says why an element in use stays; the window adds no
// second box.
TEST_F(TableWindow, DeletingAnElementInUseShowsWhyOnceAndChangesNothing) {
    Load();
    DialogCatcher catcher;
    TRoom* room = win->sala;
    struct Case {
        wxGrid* grid;
        wxButton* button;
        const char* error;  // the room's
    } cases[] = {
        {win->PlaneLayerGrid, win->BtnDelPlaneLayer, "Layer WALLS cannot be removed because is associated to 1 plane(s)."},
        {win->RecLayerGrid, win->BtnDelRecLayer, "Layer LISTENER is in use by receiver 1"},
        {win->MaterialGrid, win->BtnDelMaterial, "associated with plane layer"},
    };
    for (const Case& c : cases) {
        catcher.seen.clear();
        errors.Clear();
        c.grid->SetGridCursor(0, 0);
        c.grid->SelectRow(0);
        Click(c.button);
        EXPECT_EQ(errors.Count(), 1) << c.error;
        EXPECT_TRUE(errors.Contains(c.error)) << errors.Last();
        EXPECT_TRUE(catcher.seen.empty()) << catcher.seen[0].message;
    }
    EXPECT_EQ(room->NumPlaneLayers, 2u);
    EXPECT_EQ(room->NumReceiverLayers, 2u);
    EXPECT_EQ(room->NumMaterials, 2u);
    EXPECT_EQ(win->PlaneLayerGrid->GetNumberRows(), 2);

    // Without a selected row the type buttons delete nothing.
    win->SrcLayerGrid->ClearSelection();
    win->ProjectStatus = 1;
    Click(win->BtnDelSrcLayer);
    EXPECT_EQ(room->NumSourceLayers, 2u);
    EXPECT_EQ(win->ProjectStatus, 1);
    // An unused type goes.
    win->SrcLayerGrid->SelectRow(0);
    Click(win->BtnDelSrcLayer);
    EXPECT_EQ(room->NumSourceLayers, 1u);
    EXPECT_EQ(win->ProjectStatus, 2);
}

// Types text into a cell as the keyboard does: the cell's editor opens, each
// character goes to its control (whose validator may refuse it) and is
// inserted when nothing refused it; closing the editor stores the text.
void TypeIntoCell(wxGrid* g, int row, int col, const wxString& text) {
    g->SetGridCursor(row, col);
    g->EnableCellEditControl();
    ASSERT_TRUE(g->IsCellEditControlShown());
    wxGridCellEditor* editor = g->GetCellEditor(row, col);
    auto* field = wxDynamicCast(editor->GetControl(), wxTextCtrl);
    ASSERT_NE(field, nullptr);
    field->ChangeValue(wxEmptyString);
    for (wxUniChar ch : text) {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = (int)ch.GetValue();
        key.m_uniChar = ch;
        key.SetEventObject(field);
        key.SetId(field->GetId());
        if (!field->GetEventHandler()->ProcessEvent(key)) field->WriteText(wxString(ch));
    }
    g->DisableCellEditControl();
    editor->DecRef();
}

// Coordinates show two decimals, a material's coefficients as the file
// holds them; a value typed with more decimals is kept whole by the room and
// in the saved file.
TEST_F(TableWindow, TypedDecimalsPastTheSecondAreKept) {
    Load();
    struct Case {
        wxGrid* grid;
        int page, row, col;
        const char* typed;
        const char* shown;
        double (*stored)(const TRoom&);
        double value;
    } cases[] = {
        {win->SourceGrid, 2, 0, 0, "1.234", "1.23", [](const TRoom& r) { return (double)r.source[0]->Position.x; }, 1.234},
        {win->SourceGrid, 2, 0, 1, "4.567", "4.57", [](const TRoom& r) { return (double)r.source[0]->Position.y; }, 4.567},
        {win->ReceiverGrid, 3, 0, 2, "1.255", "1.25", [](const TRoom& r) { return (double)r.receiver[0]->Position.z; },
         1.255},
        {win->MaterialGrid, 1, 0, 9, "0.657", "0.657", [](const TRoom& r) { return (double)r.material[0]->abs[8]; },
         0.657},
    };
    for (const Case& c : cases) {
        win->Notebook1->SetSelection(c.page);
        GuiPump(2);
        TypeIntoCell(c.grid, c.row, c.col, wxString::FromUTF8(c.typed));
        EXPECT_NEAR(c.stored(*win->sala), c.value, 1e-6) << c.typed;
        EXPECT_EQ(c.grid->GetCellValue(c.row, c.col), wxString::FromUTF8(c.shown)) << c.typed;
    }
    EXPECT_EQ(win->ProjectStatus, 2);
    DialogCatcher catcher;
    const std::string path = dir.Path() + "/hall.txt";
    ASSERT_TRUE(win->SaveRoom(path.c_str()));
    const std::string saved = TestTempDir::Read(path);
    EXPECT_NE(saved.find("<SOURCES>\n1.234 4.567 "), std::string::npos) << saved;
    EXPECT_NE(saved.find("0.657 "), std::string::npos) << saved;
}

// The receivers' radius has a column of its own, read and written like the
// others, kept within the radii a project file gives.
TEST_F(TableWindow, ReceiversRadiusIsShownAndEdited) {
    Load();
    EXPECT_EQ(win->ReceiverGrid->GetColLabelValue(3), wxT("Radius"));
    EXPECT_EQ(win->ReceiverGrid->GetCellValue(0, 3), wxT("0.30"));
    struct Case {
        const char* text;
        bool accepted;
        const char* shown;
        double radius;
    } cases[] = {{"0.5", true, "0.50", 0.5}, {"2", true, "0.90", 0.9}, {"0", true, "0.20", 0.2},
                 {"big", false, "0.20", 0.2}, {"0.35", true, "0.35", 0.35}};
    DialogCatcher catcher;
    for (const Case& c : cases) {
        win->ProjectStatus = 1;
        EXPECT_EQ(Edit(win->ReceiverGrid, 0, 3, c.text), c.accepted) << c.text;
        EXPECT_EQ(win->ReceiverGrid->GetCellValue(0, 3), wxString(c.shown)) << c.text;
        EXPECT_DOUBLE_EQ(win->sala->receiver[0]->Radius, c.radius) << c.text;
        EXPECT_FLOAT_EQ(win->sala->receiver[0]->GetReceiverFactor(), (float)(0.5641895835477563 / c.radius)) << c.text;
        EXPECT_EQ(win->ProjectStatus, c.accepted ? 2 : 1) << c.text;
    }
    const std::string path = dir.Path() + "/hall.txt";
    ASSERT_TRUE(win->SaveRoom(path.c_str()));
    EXPECT_NE(TestTempDir::Read(path).find("<RECEIVERS>\n4.00 1.00 1.20 0.35 30.0 LISTENER\n"), std::string::npos)
        << TestTempDir::Read(path);
    ASSERT_TRUE(win->LoadRoom(path.c_str()));
    EXPECT_EQ(win->ReceiverGrid->GetCellValue(0, 3), wxT("0.35"));
    EXPECT_EQ(win->ReceiverGrid->GetCellValue(0, 5), wxT("LISTENER"));
}

TEST_F(TableWindow, NothingChangesWhileARunIsOn) {
    Load();
    DialogCatcher catcher;
    catcher.shown = true;
    TRoom* room = win->sala;
    room->IsRunning = true;
    Click(win->BtnAddMaterial);
    win->SourceGrid->SetGridCursor(0, 0);
    Click(win->BtnDelSource);
    EXPECT_FALSE(Edit(win->MaterialGrid, 0, 1, "0.5"));
    EXPECT_EQ(win->MaterialGrid->GetCellValue(0, 1), wxT("0.10"));
    EXPECT_EQ(catcher.seen.size(), 3u) << "each refusal is told";
    // Told, not asked: the box is no question, and shows its information icon.
    for (const DialogCatcher::Seen& seen : catcher.seen) {
        EXPECT_EQ(seen.title, "Simulation running");
        EXPECT_EQ(seen.message, "The simulation is running: stop it before changing the project.");
        EXPECT_TRUE(seen.icon);
    }
    EXPECT_EQ(room->NumMaterials, 2u);
    EXPECT_EQ(room->NumSources, 1u);
    EXPECT_FLOAT_EQ(room->material[0]->abs[0], 0.10f);
    room->IsRunning = false;
}

}  // namespace

namespace {

// A project opened after another shows its tables from their first column,
// whatever sideways scroll the last one's had: the names stand whole at
// 1024 x 700.
TEST_F(TableWindow, AnOpenedProjectShowsItsTablesFromTheFirstColumn) {
    ResizeTo(wxSize(1024, 700));
    Load();
    win->Notebook1->ChangeSelection(1);  // "Geometry"
    GuiPumpUntil([&] { return win->MaterialGrid->IsShownOnScreen(); });
    wxGrid* const tables[] = {win->MaterialGrid, win->PlaneLayerGrid, win->SrcLayerGrid,
                              win->SourceGrid,   win->RecLayerGrid,   win->ReceiverGrid};
    for (wxGrid* g : tables) g->Scroll(1000, 0);
    ASSERT_GT(win->MaterialGrid->GetViewStart().x, 0) << "the material table is wider than its place";
    const std::string other = dir.File("other.txt", kEditProject);
    {
        CommandDialogs dialogs;
        dialogs.paths.push_back(other);
        Choose("File", "Open");
    }
    ASSERT_EQ(win->GetTitle(), wxT("ORVEX - other.txt"));
    GuiPump(3);
    for (wxGrid* g : tables) EXPECT_EQ(g->GetViewStart(), wxPoint(0, 0)) << g->GetName();
    // The first name's cell begins inside the table's visible part.
    const wxRect cell = win->MaterialGrid->CellToRect(0, 0);
    const wxPoint at = win->MaterialGrid->CalcScrolledPosition(cell.GetTopLeft());
    EXPECT_GE(at.x, 0);
    EXPECT_LE(at.x + cell.width, win->MaterialGrid->GetGridWindow()->GetClientSize().x);
    EXPECT_TRUE(win->MaterialGrid->IsShownOnScreen());
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/tables_from_the_first_column_1024x700.png"));
}

}  // namespace
