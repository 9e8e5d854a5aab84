#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include <wx/log.h>

#include "CapturedErrors.h"
#include "DialogTest.h"
#include "GLPane.h"
#include "GuiTest.h"
#include "RoomDesigner.h"
#include "ScopedTmpDir.h"
#include "TRoom.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

// Counts the error messages logged while alive.
class LogCount : public wxLog {
public:
    LogCount() : previous_(wxLog::SetActiveTarget(this)) {}
    ~LogCount() override { wxLog::SetActiveTarget(previous_); }
    int errors = 0;

protected:
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Warning) errors++;
    }

private:
    wxLog* previous_;
};

unsigned CountPlaneLines(const std::string& text) {
    size_t from = text.find("<PLANES>\n"), to = text.find("</PLANES>");
    unsigned n = 0;
    for (size_t i = from; i < to; i++)
        if (text[i] == '\n') n++;
    return n - 1;
}

class RoomDesignerTest : public GuiTest {
protected:
    RoomDesigner* dlg = nullptr;
    int logged = 0;
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        MakeFrame(300, 200);
        LogCount log;
        dlg = new RoomDesigner(frame, -1);
        logged = log.errors;
    }
    void Type(int field, double value) {
        dlg->SpinCtrl[field]->SetValue(value);
        wxCommandEvent ev(wxEVT_TEXT, dlg->SpinCtrl[field]->GetId());
        ev.SetEventObject(dlg->SpinCtrl[field]);
        dlg->SpinCtrl[field]->GetEventHandler()->ProcessEvent(ev);
    }
    // "Apply" leaves the dialog open (it refused the hall); "Cancel" then
    // ends it with 0.
    void ExpectApplyRefused() {
        bool openAfterApply = false;
        int rc = RunModal(
            dlg,
            [this, &openAfterApply] {
                Click(dlg->Button1);
                openAfterApply = dlg->IsModal();
            },
            [this] { Click(dlg->Button2); });
        EXPECT_TRUE(openAfterApply);
        EXPECT_EQ(0, rc);
    }
};

// The dialog opens with the default hall in its preview and its picture,
// logging nothing.
TEST_F(RoomDesignerTest, OpensWithTheDefaultHallInItsPreview) {
    const double defaults[9] = {3, 4, 5, 6, 8, 3, 1, 5, 1.5};
    const char* labels[9] = {"L1", "L", "L2", "W1", "W", "W2", "H1", "H", "H2"};
    for (int i = 0; i < 9; i++) {
        EXPECT_DOUBLE_EQ(defaults[i], dlg->SpinCtrl[i]->GetValue()) << i;
        EXPECT_EQ(labels[i], dlg->StaticText[i]->GetLabel()) << i;
    }
    ASSERT_EQ(17u, dlg->room->NumPlanes);
    EXPECT_EQ(3u, dlg->room->NumPlaneLayers);
    EXPECT_EQ(dlg->room, dlg->MyGLCanvas->sala);
    EXPECT_TRUE(dlg->MyGLCanvas->view.DrawRoom);
    EXPECT_DOUBLE_EQ(6.0, dlg->MyGLCanvas->view.target.x);
    EXPECT_DOUBLE_EQ(2.5, dlg->MyGLCanvas->view.target.z);
    // The picture of the source tree, found from the build folder.
    EXPECT_EQ(0, logged);
    ASSERT_TRUE(dlg->StaticBitmap1->GetBitmap().IsOk()) << RoomDesigner::PictureFile();
    EXPECT_EQ(wxSize(300, 360), dlg->StaticBitmap1->GetBitmap().GetSize());

    dlg->Show();
    ASSERT_TRUE(GuiWaitShown(dlg->MyGLCanvas));
    EXPECT_TRUE(dlg->MyGLCanvas->RenderFrame());

    // Every edit rebuilds the hall at once.
    Type(0, 0.0);  // L1 = 0: the first part's floor, ceiling and sides collapse
    for (unsigned i = 0; i < 17; i++) EXPECT_EQ(i >= 1 && i <= 4, dlg->room->plane[i]->NumVert < 3) << i;
    EXPECT_FLOAT_EQ(0.0f, dlg->L1);
    EXPECT_DOUBLE_EQ(4.5, dlg->MyGLCanvas->view.target.x);
    EXPECT_TRUE(dlg->MyGLCanvas->RenderFrame());
    dlg->Hide();
}

// Without a readable picture (none, or a damaged file) the dialog leaves
// the place empty and logs nothing.
TEST_F(RoomDesignerTest, AMissingPictureLeavesItsPlaceEmptyWithoutAMessage) {
    for (const char* content : {"", "BM not really a bitmap"}) {
        TestTempDir folder;
        if (*content) folder.File("sala_std01.bmp", content);
        RoomDesigner::PictureFolder = wxString::FromUTF8(folder.Path().c_str());
        LogCount log;
        RoomDesigner* other = new RoomDesigner(frame, -1);
        RoomDesigner::PictureFolder.clear();
        EXPECT_EQ(0, log.errors) << content;
        EXPECT_FALSE(other->StaticBitmap1->GetBitmap().IsOk()) << content;
        // The place keeps the picture's size.
        EXPECT_GE(other->StaticBitmap1->GetSize().x, 300) << content;
        EXPECT_GE(other->StaticBitmap1->GetSize().y, 360) << content;
        EXPECT_EQ(17u, other->room->NumPlanes);
        other->Destroy();
        GuiPump(2);
    }
}

// Started from "/", Apply writes the hall into a private folder only and
// returns OK; the folder goes with the hand-over object.
TEST_F(RoomDesignerTest, ApplyWritesTheHallIntoAPrivateFolderOnly) {
    TestTempDir tmp;
    const bool rootHadFile = fs::exists("/Temporary.txt");
    ScopedTmpDir scope(tmp.Path(), "/");
    Type(6, 0.0);  // H1 = 0: the step wall below the first part's floor collapses
    int rc = RunModal(dlg, [this] { Click(dlg->Button1); }, [this] { Click(dlg->Button2); });
    ASSERT_EQ(wxID_OK, rc) << dlg->LastProblem();
    std::unique_ptr<HandOverFile> file = dlg->TakeHandOver();
    ASSERT_TRUE(file);
    EXPECT_EQ(fs::path(tmp.Path()), fs::path(file->Folder()).parent_path());
    std::string text = TestTempDir::Read(file->Path());
    EXPECT_EQ(16u, CountPlaneLines(text));
    EXPECT_NE(std::string::npos, text.find("\n4 0.00 3.00 0.00 0.00 3.00 5.00 0.00 -3.00 5.00 0.00 -3.00 0.00 Walls\n"));
    if (!rootHadFile) {
        EXPECT_FALSE(fs::exists("/Temporary.txt"));
    }
    file.reset();
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

// A floor above the ceiling is refused at Apply with the reason and the
// dialog stays open (while typing, the engine's reports about the preview's
// broken planes are not shown); "Cancel" ends it with 0 and writes nothing.
TEST_F(RoomDesignerTest, AFloorAboveTheCeilingKeepsTheDialogOpen) {
    TestTempDir tmp;
    ScopedTmpDir scope(tmp.Path());
    {
        CapturedErrors errors;
        Type(8, 7.0);  // H2 above H: the preview's broken planes raise no box
        EXPECT_EQ(0, errors.Count()) << errors.Last();
    }
    ExpectApplyRefused();
    EXPECT_TRUE(dlg->LastProblem().Contains("H2 = 7.00")) << dlg->LastProblem();
    EXPECT_FALSE(dlg->TakeHandOver());
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

// The dialog says what it is, its preview shows a tall hall whole, and a
// part of length 0 is refused at Apply with the reason.
TEST_F(RoomDesignerTest, ATallHallFillsThePreviewAndALengthOf0IsRefused) {
    EXPECT_EQ(wxT("Standard Rooms"), dlg->GetTitle());
    dlg->Show();
    ASSERT_TRUE(GuiWaitShown(dlg->MyGLCanvas));
    Type(7, 100.0);  // H = 100 m
    ASSERT_TRUE(dlg->MyGLCanvas->RenderFrame());
    GLdouble mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    double top = 1e9, bottom = -1e9;
    for (unsigned p = 0; p < dlg->room->NumPlanes; p++)
        for (unsigned v = 0; v < dlg->room->plane[p]->NumVert; v++) {
            const TPoint3D c = dlg->room->plane[p]->GetVertex((int)v);
            GLdouble x, y, z;
            ASSERT_TRUE(gluProject(c.x, c.y, c.z, mv, pr, vp, &x, &y, &z));
            // Every corner within the preview, in front of the eye.
            EXPECT_GE(x, vp[0]);
            EXPECT_LE(x, vp[0] + vp[2]);
            EXPECT_GE(y, vp[1]);
            EXPECT_LE(y, vp[1] + vp[3]);
            EXPECT_GT(z, 0.0);
            EXPECT_LT(z, 1.0);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_GT(bottom - top, 0.4 * vp[3]) << "the hall is a sliver of the preview";

    TestTempDir tmp;
    ScopedTmpDir scope(tmp.Path());
    Type(0, 0.0);  // L1 = 0
    ExpectApplyRefused();
    EXPECT_TRUE(dlg->LastProblem().Contains("(L1) must be greater than 0 m")) << dlg->LastProblem();
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

}  // namespace
