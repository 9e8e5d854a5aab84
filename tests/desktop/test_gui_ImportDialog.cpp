#include <filesystem>
#include <string>
#include <vector>

#include "../dxf_fixtures.h"
#include "DialogTest.h"
#include "GuiTest.h"
#include "ImportDialog.h"
#include "ScopedTmpDir.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(ORVEX_TEST_DATA) + "/import/";

std::vector<std::string> Items(const wxListCtrl* list) {
    std::vector<std::string> out;
    for (long i = 0; i < list->GetItemCount(); i++) out.push_back(list->GetItemText(i).utf8_string());
    return out;
}

class ImportDialogTest : public GuiTest {
protected:
    ImportDialog* dlg = nullptr;
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        MakeFrame(300, 200);
        dlg = new ImportDialog(frame, wxID_ANY);
    }
    // Moves the names at the given positions of "DXF Layers" with an arrow.
    void Assign(std::initializer_list<long> items, wxWindow* arrow) {
        SelectOnly(dlg->ListLayerAll, items);
        Click(arrow);
    }
};

TEST_F(ImportDialogTest, ListsTheLayerTableAndMovesTheSelectedNames) {
    EXPECT_TRUE(dlg->NewFile);
    EXPECT_TRUE(dlg->CheckBox2->GetValue() && dlg->CheckBox3->GetValue() && dlg->CheckBox4->GetValue());
    ASSERT_TRUE(dlg->OpenFile(wxString::FromUTF8((kData + "small_crlf.dxf").c_str())));
    EXPECT_EQ((std::vector<std::string>{"0", "Wall A", "Floor", "Speakers", "Mics"}), Items(dlg->ListLayerAll));

    Assign({2}, dlg->BitmapButton5);  // "Floor" to the plane layers
    Assign({2, 0}, dlg->BitmapButton5);
    EXPECT_EQ((std::vector<std::string>{"Floor", "0", "Speakers"}), Items(dlg->ListLayerPlanes));
    EXPECT_EQ((std::vector<std::string>{"Wall A", "Mics"}), Items(dlg->ListLayerAll));
    SelectOnly(dlg->ListLayerAll, {});
    Click(dlg->BitmapButton1);  // nothing selected: nothing moves
    EXPECT_EQ(0, dlg->ListLayerSrc->GetItemCount());
    Assign({1}, dlg->BitmapButton3);
    EXPECT_EQ((std::vector<std::string>{"Mics"}), Items(dlg->ListLayerRec));
    SelectOnly(dlg->ListLayerPlanes, {1});
    Click(dlg->BitmapButton6);  // back to "DXF Layers", at its end
    EXPECT_EQ((std::vector<std::string>{"Wall A", "0"}), Items(dlg->ListLayerAll));

    // A drawing that cannot be opened changes nothing; another one empties
    // every list before listing its own layers.
    EXPECT_FALSE(dlg->OpenFile(wxT("/no/such/drawing.dxf")));
    EXPECT_TRUE(dlg->LastProblem().Contains("Cannot open file '/no/such/drawing.dxf'."));
    EXPECT_EQ(2, dlg->ListLayerPlanes->GetItemCount());
    dlg->CheckBox3->SetValue(false);
    ASSERT_TRUE(dlg->OpenFile(wxString::FromUTF8((kData + "small.dxf").c_str())));
    EXPECT_EQ(5, dlg->ListLayerAll->GetItemCount());
    EXPECT_EQ(0, dlg->ListLayerPlanes->GetItemCount() + dlg->ListLayerRec->GetItemCount());
    EXPECT_FALSE(dlg->CheckBox3->GetValue());
}

// The dialog has a title; its six buttons show arrows drawn the way they
// move (left into a role list, right back out of it for the left lists;
// the other way round on the right). The dialog is saved as a picture in
// the build folder (to look at).
TEST_F(ImportDialogTest, TitleAndArrowsTellWhatTheyDo) {
    EXPECT_FALSE(dlg->GetTitle().empty());
    const auto pixels = [](wxBitmapButton* b) {
        const wxImage image = b->GetBitmapLabel().ConvertToImage();
        EXPECT_TRUE(image.IsOk());
        return image;
    };
    // The head holds more of an arrow than the shaft: the half of the
    // picture with more ink is the side the arrow points to.
    const auto pointsLeft = [](const wxImage& image) {
        int left = 0, right = 0;
        for (int y = 0; y < image.GetHeight(); y++)
            for (int x = 0; x < image.GetWidth(); x++)
                if (image.HasAlpha() && image.GetAlpha(x, y) > 128) (2 * x < image.GetWidth() ? left : right)++;
        return left > right;
    };
    const struct {
        wxBitmapButton* button;
        bool left;
    } arrows[] = {{dlg->BitmapButton1, true},  {dlg->BitmapButton2, false}, {dlg->BitmapButton3, true},
                  {dlg->BitmapButton4, false}, {dlg->BitmapButton5, false}, {dlg->BitmapButton6, true}};
    for (const auto& a : arrows) {
        EXPECT_EQ(pointsLeft(pixels(a.button)), a.left) << a.button->GetName();
        EXPECT_GE(a.button->GetSize().x, a.button->GetBestSize().x) << a.button->GetName();
    }
    ASSERT_TRUE(dlg->OpenFile(wxString::FromUTF8((kData + "small_crlf.dxf").c_str())));
    dlg->Show();
    ASSERT_TRUE(GuiWaitShown(dlg));
    EXPECT_TRUE(GuiSaveWindowPicture(dlg, ORVEX_BINARY_DIR "/import_dialog.png"));
    dlg->Hide();
}

// Started from "/", Import writes its file only into a private folder under
// TMPDIR, returns OK, and the folder goes with the hand-over object.
TEST_F(ImportDialogTest, ImportWritesTheProjectIntoAPrivateFolderOnly) {
    TestTempDir tmp;
    const bool rootHadFile = fs::exists("/Temporary.txt");
    ScopedTmpDir scope(tmp.Path(), "/");
    ASSERT_TRUE(dlg->OpenFile(wxString::FromUTF8((kData + "small.dxf").c_str())));
    Assign({3}, dlg->BitmapButton1);     // Speakers
    Assign({3}, dlg->BitmapButton3);     // Mics
    Assign({1, 2}, dlg->BitmapButton5);  // Wall A, Floor
    int rc = RunModal(dlg, [this] { Click(dlg->Button1); }, [this] { Click(dlg->Button2); });
    ASSERT_EQ(wxID_OK, rc) << dlg->LastProblem();
    EXPECT_TRUE(dlg->NewFile);
    std::unique_ptr<HandOverFile> file = dlg->TakeHandOver();
    ASSERT_TRUE(file);
    EXPECT_FALSE(dlg->TakeHandOver());
    EXPECT_EQ(fs::path(tmp.Path()), fs::path(file->Folder()).parent_path());
    EXPECT_EQ(TestTempDir::Read(kData + "small_import.txt"), TestTempDir::Read(file->Path()));
    if (!rootHadFile) {
        EXPECT_FALSE(fs::exists("/Temporary.txt"));
    }
    file.reset();
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

// Paths and layer names beyond ASCII: the path is passed on as UTF-8, a
// UTF-8 layer name is shown as such and an 8-bit (ISO-8859-1) one by its
// letters; both reach the converters and the file as the drawing's own bytes.
TEST_F(ImportDialogTest, NamesAndPathsBeyondAsciiKeepTheirBytes) {
    TestTempDir tmp;
    ScopedTmpDir scope(tmp.Path());
    const std::string utf8Layer = "Parede \xc3\xa7", latinLayer = "Sala\xe9";
    fs::create_directories(tmp.Path() + "/projeto \xc3\xa7");
    std::string drawing = tmp.File("projeto \xc3\xa7/sala.dxf",
                                   dxf::Drawing({utf8Layer, latinLayer},
                                                dxf::Face(utf8Layer, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}) +
                                                    dxf::Face(latinLayer, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}})));
    ASSERT_TRUE(dlg->OpenFile(wxString::FromUTF8(drawing.c_str()))) << dlg->LastProblem();
    EXPECT_EQ(drawing, dlg->ImportFileName);
    ASSERT_EQ(2, dlg->ListLayerAll->GetItemCount());
    EXPECT_EQ(wxString::FromUTF8("Parede \xc3\xa7"), dlg->ListLayerAll->GetItemText(0));
    EXPECT_EQ(wxString::FromUTF8("Sala\xc3\xa9"), dlg->ListLayerAll->GetItemText(1));
    Assign({0, 1}, dlg->BitmapButton5);
    ASSERT_EQ(wxID_OK, RunModal(dlg, [this] { Click(dlg->Button1); }, [this] { Click(dlg->Button2); }))
        << dlg->LastProblem();
    std::unique_ptr<HandOverFile> file = dlg->TakeHandOver();
    ASSERT_TRUE(file);
    std::string text = TestTempDir::Read(file->Path());
    EXPECT_NE(std::string::npos, text.find("\nParede_\xc3\xa7 DEFAULT_MAT\nSala\xe9 DEFAULT_MAT\n")) << text;
    EXPECT_NE(std::string::npos, text.find("0.000 1.000 1.000 Sala\xe9\n")) << text;
    EXPECT_NE(std::string::npos, text.find("0.000 1.000 0.000 Parede_\xc3\xa7\n")) << text;
}

// Layers that the project would name alike are refused with the reason and
// the dialog stays open; "Cancel" then ends it without a file. "Append" is
// remembered.
TEST_F(ImportDialogTest, CollidingNamesKeepTheDialogOpenAndCancelWritesNothing) {
    TestTempDir tmp;
    ScopedTmpDir scope(tmp.Path());
    std::string drawing = tmp.File(
        "clash.dxf", dxf::Drawing({"Wall A", "Wall_A"}, dxf::Face("Wall A", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}})));
    ASSERT_TRUE(dlg->OpenFile(wxString::FromUTF8(drawing.c_str())));
    Assign({0, 1}, dlg->BitmapButton5);
    dlg->RadioButton2->SetValue(true);
    wxCommandEvent pick(wxEVT_RADIOBUTTON, ImportDialog::ID_RADIOBUTTON2);
    pick.SetEventObject(dlg->RadioButton2);
    dlg->RadioButton2->GetEventHandler()->ProcessEvent(pick);
    EXPECT_FALSE(dlg->NewFile);

    bool openAfterImport = false;
    int rc = RunModal(
        dlg,
        [this, &openAfterImport] {
            Click(dlg->Button1);
            openAfterImport = dlg->IsModal();
        },
        [this] { Click(dlg->Button2); });
    EXPECT_TRUE(openAfterImport);
    EXPECT_EQ(wxID_CANCEL, rc);
    EXPECT_TRUE(dlg->LastProblem().Contains("Wall_A")) << dlg->LastProblem();
    EXPECT_FALSE(dlg->TakeHandOver());
    EXPECT_EQ(1, std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()));  // the drawing
}

}  // namespace
