#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

#include <wx/notebook.h>

#include "GLCanvasSupport.h"
#include "GLPane.h"
#include "GuiTest.h"
#include "TRoom.h"
#include "ViewMath.h"
#include "ViewPixels.h"

namespace {

const int kW = 480, kH = 360;

// A 10 m x 10 m square at height z over the floor's outline, on a new layer
// of the given colour.
void AddSquare(TRoom& room, const char* layer, int r, int g, int b, float z) {
    TPlaneLayer l(layer);
    l.SetColor(r, g, b);
    room.AddPlaneLayer(l);
    TPoint3D v[4] = {TPoint3D(0, 0, z), TPoint3D(10, 0, z), TPoint3D(10, 10, z), TPoint3D(0, 10, z)};
    TPlane square(4, v);
    square.LayerID = (int)room.NumPlaneLayers - 1;
    room.AddPlane(&square);
}

// A known room: a 10 m x 10 m floor in blue, a red source above its middle
// and a green receiver in a corner.
std::unique_ptr<TRoom> KnownRoom() {
    auto room = std::make_unique<TRoom>();
    AddSquare(*room, "FLOOR", 0, 0, 255, 0.0f);
    TSource src(TPoint3D(5, 5, 1), 1.0f, 0, 100, 0.0, 0.0, 9, "NONE");
    room->AddSource(&src);
    TReceiver rec(TPoint3D(2, 8, 1.5f), 0.5, 0.0, 0);
    room->AddReceiver(&rec);
    return room;
}

class RoomView : public GuiTest {
protected:
    GL_Window* pane = nullptr;
    std::unique_ptr<TRoom> room;
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        MakeFrame(kW, kH);
        pane = new GL_Window(0.0f, frame, OrvexCanvasAttributes(), wxID_ANY, wxDefaultPosition, wxSize(kW, kH));
        frame->Show();
        ASSERT_TRUE(GuiWaitShown(pane));
        room = KnownRoom();
    }
    void TearDown() override {
        GuiTest::TearDown();  // the canvas goes before the room it shows
        room.reset();
    }
    GuiPixels Render() {
        EXPECT_TRUE(pane->RenderFrame());
        wxSize s = pane->GetClientSize();
        return GuiReadBackBuffer(s.x, s.y);
    }
    // Window pixel (origin top left) of a world point in the frame just rendered.
    wxPoint Project(double x, double y, double z) { return ViewPixelOf(x, y, z, pane->GetClientSize().y); }
};

TEST_F(RoomView, DrawsAKnownRoom) {
    pane->SetRoom(room.get());
    GuiPixels px = Render();
    // DrawRoom off: the background only.
    EXPECT_FALSE(Dominant(px, Project(5, 5, 1), Red));
    pane->view.DrawRoom = true;
    px = Render();
    EXPECT_TRUE(px.AtView(2, 2)[0] == 255 && px.AtView(2, 2)[1] == 255 && px.AtView(2, 2)[2] == 255);
    EXPECT_TRUE(Dominant(px, Project(5, 5, 1), Red));    // the source
    EXPECT_TRUE(Dominant(px, Project(2, 8, 1.5), Green));  // the receiver
    EXPECT_TRUE(Dominant(px, Project(8, 2, 0), Blue));   // the floor in its layer colour
    EXPECT_TRUE(Dominant(px, Project(2, 3, 0), Blue));
    // The camera looks at the room's centre.
    EXPECT_NEAR(pane->view.target.x, 5.0, 1e-9);
    EXPECT_NEAR(pane->view.target.y, 5.0, 1e-9);
    // Hiding sources takes the red sphere away.
    pane->view.drawSources = false;
    px = Render();
    EXPECT_FALSE(Dominant(px, Project(5, 5, 1), Red));
    EXPECT_EQ(GuiAssertionCount(), 0);
}

TEST_F(RoomView, InnerPlanesShowFromBelowOuterPlanesDoNot) {
    pane->SetRoom(room.get());
    pane->view.DrawRoom = true;
    pane->view.drawSources = pane->view.drawReceivers = false;
    pane->view.beta = -0.5;  // the eye under the floor
    GuiPixels px = Render();
    EXPECT_TRUE(Dominant(px, Project(8, 2, 0), Blue));
    room->plane[0]->IsExternal = true;
    px = Render();
    EXPECT_FALSE(Dominant(px, Project(8, 2, 0), Blue));
}

// The examples' rooms seen from the default camera, with their planes as
// the files give them and all turned over: the hall's face out of the room,
// the shoebox's into it. Every source and receiver inside shows, whichever
// way the walls face, and so does a wall behind them; so do their names.
class ExampleRoomView : public RoomView, public ::testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(ExampleRoomView, TheInsideShowsWhicheverWayThePlanesFace) {
    const std::string name = std::get<0>(GetParam());
    const bool turned = std::get<1>(GetParam());
    room = std::make_unique<TRoom>();
    room->Load((std::string(ORVEX_SOURCE_DIR) + "/examples/" + name + "/" + name + ".txt").c_str(),
               TRoom::LoadParts::Whole);
    ASSERT_GT(room->NumPlanes, 0u);
    room->GetExternalPlanes();  // as the window does once it has loaded a project
    if (turned)
        for (unsigned p = 0; p < room->NumPlanes; p++) {  // as the plane browser's "Invert" does
            room->plane[p]->InvertSequence();
            room->plane[p]->Tecelagem();
        }
    pane->SetRoom(room.get());
    pane->view.SetDefaultViewOptions();
    pane->view.DrawRoom = true;
    pane->view.drawSourceIDs = pane->view.drawReceiverIDs = false;
    GuiPixels px = Render();
    for (unsigned i = 0; i < room->NumSources; i++) {
        const TPoint3D& at = room->source[i]->Position;
        EXPECT_TRUE(Dominant(px, Project(at.x, at.y, at.z), Red)) << name << " source " << i + 1;
    }
    for (unsigned i = 0; i < room->NumReceivers; i++) {
        const TPoint3D& at = room->receiver[i]->Position;
        EXPECT_TRUE(Dominant(px, Project(at.x, at.y, at.z), Green)) << name << " receiver " << i + 1;
    }
    const std::string picture = std::string(ORVEX_BINARY_DIR "/view_") + name + (turned ? "_turned" : "") + ".ppm";
    EXPECT_TRUE(GuiSavePpm(px, picture.c_str()));
    // With their names (the hall's source and last receiver stand behind
    // the stage reflector and the balcony front): every name drawn whole
    // over the model, inside the view and apart from the others.
    pane->view.drawSourceIDs = pane->view.drawReceiverIDs = true;
    px = Render();
    ExpectNamesReadable(px, *pane, room->NumSources + room->NumReceivers, name);
    const std::string named = std::string(ORVEX_BINARY_DIR "/view_") + name + (turned ? "_turned" : "") + "_names.ppm";
    EXPECT_TRUE(GuiSavePpm(px, named.c_str()));
    EXPECT_EQ(GuiAssertionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRoomView,
                         ::testing::Combine(::testing::Values("hall", "shoebox"), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, bool>>& info) {
                             return std::string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "Turned" : "");
                         });

TEST_F(RoomView, SinglePlaneModeAndAStaleColourTableDrawSafely) {
    pane->SetRoom(room.get());
    pane->view.DrawRoom = true;
    pane->view.ViewSinglePlane = 1;
    GuiPixels px = Render();
    EXPECT_TRUE(Tinted(px, Project(8, 2, 0)));
    // Triangles shaded darker, still orange over the white.
    pane->view.ViewTriangles = 1;
    px = Render();
    const wxPoint at = Project(7, 1, 0);  // off the triangles' outlines
    const unsigned char* p = px.AtView(at.x, at.y);
    EXPECT_GT(p[0] - p[2], 20) << (int)p[0] << " " << (int)p[1] << " " << (int)p[2];
    EXPECT_LT(p[1], 240);
    // A plane on a layer that the colour table does not know yet, and an
    // active plane past the last one, are passed over.
    TPlaneLayer wall("WALL");
    room->AddPlaneLayer(wall);
    room->plane[0]->LayerID = 1;
    Render();
    pane->view.activeplane = 7;
    Render();
    pane->view.ViewSinglePlane = 0;
    room->plane[0]->LayerID = -1;
    Render();
    pane->SetRoom(nullptr);
    Render();
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// A yellow panel 2 m above the floor hides the source and a receiver put at
// the source's place from the default camera. Their names are drawn over
// the panel, each in its own box, apart from each other and inside the view;
// a name switched off is not drawn.
TEST_F(RoomView, NamesShowOverPlanesInFrontAndApartAtOnePlace) {
    AddSquare(*room, "PANEL", 255, 255, 0, 2.0f);
    room->receiver[0]->Position = room->source[0]->Position;
    pane->SetRoom(room.get());
    pane->view.DrawRoom = true;
    GuiPixels px = Render();
    // The panel hides both markers.
    const wxPoint at = Project(5, 5, 1);
    EXPECT_FALSE(Dominant(px, at, Red));
    EXPECT_FALSE(Dominant(px, at, Green));
    ASSERT_EQ(pane->labels.size(), 2u);
    EXPECT_EQ(pane->labels[0].text, "S01");
    EXPECT_EQ(pane->labels[1].text, "R01");
    // Dark on a light box over the yellow panel, beside the markers, apart.
    ExpectNamesReadable(px, *pane, 2, "panel");
    // Without the sources' names only the receiver's is drawn.
    pane->view.drawSourceIDs = false;
    px = Render();
    ASSERT_EQ(pane->labels.size(), 1u);
    EXPECT_EQ(pane->labels[0].text, "R01");
    EXPECT_TRUE(pane->drawnLabels[0].shown);
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// As the eye comes closer, the receiver in the corner of the floor reaches
// the edge of the view and passes it: its name stays whole inside the view
// while the receiver is in it, and is not drawn once it has left.
TEST_F(RoomView, NamesAtTheEdgeOfTheViewAreNotCut) {
    pane->SetRoom(room.get());
    pane->view.DrawRoom = true;
    pane->view.drawSourceIDs = false;
    const wxSize size = pane->GetClientSize();
    bool nearEdge = false, left = false;
    for (double d = pane->view.d; d > 2.0 && !left; d -= 0.25) {
        pane->view.d = d;
        const GuiPixels px = Render();
        const wxPoint at = Project(2, 8, 1.5);
        ASSERT_EQ(pane->drawnLabels.size(), 1u);
        const ViewDrawnLabel& l = pane->drawnLabels[0];
        const bool inView = at.x >= 0 && at.y >= 0 && at.x < size.x && at.y < size.y;
        if (!inView) {
            left = true;
            EXPECT_FALSE(l.shown) << d;
            continue;
        }
        ASSERT_TRUE(l.shown) << d;
        EXPECT_TRUE(wxRect(size).Contains(wxRect(l.x, l.y, l.width, l.height))) << d << ": " << l.x << "," << l.y;
        EXPECT_GE(InkIn(px, l).dark, 25) << d;
        if (at.x < l.width || at.y < l.height || at.x > size.x - l.width || at.y > size.y - l.height) nearEdge = true;
    }
    EXPECT_TRUE(nearEdge);
    EXPECT_TRUE(left);
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// The active plane is seen through: the floor shows its tint from above and
// from below, whichever way its normal faces, and a ceiling over the room
// leaves the receiver under it in view, while the part of the ceiling with
// nothing behind it is tinted.
TEST_F(RoomView, TheActivePlaneIsSeenThroughFromEitherSide) {
    AddSquare(*room, "CEILING", 0, 0, 255, 3.0f);
    pane->SetRoom(room.get());
    pane->view.DrawRoom = true;
    pane->view.ViewSinglePlane = 1;
    pane->view.drawSources = false;
    pane->view.drawReceiverIDs = false;
    struct Case {
        int plane;
        double beta;  // the eye above the floor, or under it
        const char* what;
    } cases[] = {{0, kViewDefaultBeta, "floor from above"}, {0, -0.5, "floor from below"},
                 {1, kViewDefaultBeta, "ceiling from above"}};
    for (const Case& c : cases) {
        pane->view.activeplane = c.plane;
        pane->view.beta = c.beta;
        const GuiPixels px = Render();
        const double z = c.plane == 0 ? 0.0 : 3.0;
        EXPECT_TRUE(Tinted(px, Project(8, 2, z))) << c.what;
        if (c.plane == 1) {
            EXPECT_TRUE(Dominant(px, Project(2, 8, 1.5), Green)) << c.what;
        }
        // Flipped over, the plane shows the same.
        room->plane[c.plane]->InvertSequence();
        room->plane[c.plane]->Tecelagem();
        EXPECT_TRUE(Tinted(Render(), Project(8, 2, z))) << c.what << ", turned over";
        room->plane[c.plane]->InvertSequence();
        room->plane[c.plane]->Tecelagem();
    }
    EXPECT_TRUE(GuiSavePpm(Render(), ORVEX_BINARY_DIR "/view_active_ceiling.ppm"));
    EXPECT_EQ(GuiAssertionCount(), 0);
}

TEST_F(RoomView, LostRaysAreDrawnOnRequest) {
    pane->SetRoom(room.get());
    pane->view.DrawRoom = true;
    pane->view.drawSources = pane->view.drawReceivers = false;
    room->CreateLostRays(1);
    room->lostRays[0]->p = TPoint3D(8, 8, 2);
    room->lostRays[0]->v = TVector(0, 0, 1);
    room->lostRays[0]->reflections = 0;
    room->MaxLostRaysRef = 0;  // no lost ray was reflected: red, not 0/0
    GuiPixels px = Render();
    EXPECT_FALSE(Dominant(px, Project(8, 8, 4), Red));
    pane->view.DrawLostRays = 1;
    px = Render();
    EXPECT_TRUE(Dominant(px, Project(8, 8, 4), Red));
    EXPECT_EQ(GuiAssertionCount(), 0);
}

TEST_F(RoomView, MouseTurnsPansZoomsAndResets) {
    pane->SetRoom(room.get());
    pane->view.DrawRoom = true;
    auto send = [&](wxEventType type, int x, int y, bool left, bool right) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        e.m_leftDown = left;
        e.m_rightDown = right;
        pane->GetEventHandler()->ProcessEvent(e);
    };
    // The first left drag takes the angles from the counters: a downward
    // move of 3 pixels gives 354 units, 5.9 rad of elevation.
    send(wxEVT_LEFT_DOWN, 100, 100, true, false);
    send(wxEVT_MOTION, 100, 103, true, false);
    EXPECT_EQ(pane->xRot, 354);
    EXPECT_DOUBLE_EQ(pane->view.beta, 5.9);
    EXPECT_DOUBLE_EQ(pane->view.alpha, kViewDefaultAlpha);
    send(wxEVT_MOTION, 110, 103, true, false);
    EXPECT_EQ(pane->yRot, 20);
    EXPECT_DOUBLE_EQ(pane->view.alpha, 20 / 60.0);
    // Right drag: one metre per pixel.
    send(wxEVT_MOTION, 113, 101, false, true);
    EXPECT_FLOAT_EQ(pane->pan_x, 3.0f);
    EXPECT_FLOAT_EQ(pane->pan_y, -2.0f);
    // Wheel: 0.8 m a notch; a rotation of 0 moves the eye away.
    const double d0 = pane->view.d;
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    pane->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_NEAR(pane->view.d, d0 - 0.8, 1e-9);
    wheel.m_wheelRotation = 0;
    pane->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_NEAR(pane->view.d, d0, 1e-9);
    // Zooming in for long keeps the eye off the look-at point and the frame drawable.
    wheel.m_wheelRotation = 120;
    for (int i = 0; i < 60; i++) pane->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_GE(pane->view.d, kViewMinDistance);
    Render();
    // Double click: camera and fill options back to their defaults.
    pane->view.pintura = 0;
    send(wxEVT_LEFT_DCLICK, 0, 0, false, false);
    EXPECT_DOUBLE_EQ(pane->view.beta, kViewDefaultBeta);
    EXPECT_NEAR(pane->view.d, ViewRoomDistance(room->GetMaxRoomLength()), 1e-9);
    EXPECT_EQ(pane->view.pintura, 1);
    // A resize resets the camera too but keeps the pan, also at a height of 0.
    pane->view.alpha = 1.0;
    wxSizeEvent size(wxSize(200, 0));
    pane->GetEventHandler()->ProcessEvent(size);
    EXPECT_DOUBLE_EQ(pane->view.alpha, kViewDefaultAlpha);
    EXPECT_FLOAT_EQ(pane->pan_x, 3.0f);
    pane->draw();
    GuiPump();
    EXPECT_EQ(GuiAssertionCount(), 0);
}

TEST_F(RoomView, IdleDrawsOnceWithoutAskingForMoreIdleEvents) {
    pane->SetRoom(room.get());
    pane->view.DrawRoom = true;
    wxIdleEvent idle;
    pane->GetEventHandler()->ProcessEvent(idle);
    EXPECT_FALSE(idle.MoreRequested());
}

TEST_F(RoomView, HiddenNotebookPageAndDestructionLeaveTheProgramRunning) {
    wxNotebook* book = new wxNotebook(frame, wxID_ANY);
    wxPanel* first = new wxPanel(book);
    wxPanel* second = new wxPanel(book);
    book->AddPage(first, wxT("first"), true);
    book->AddPage(second, wxT("second"), false);
    GL_Window* hidden = new GL_Window(0.0f, second, OrvexCanvasAttributes(), wxID_ANY, wxDefaultPosition,
                                      wxSize(100, 100));
    hidden->SetRoom(room.get());
    hidden->view.DrawRoom = true;
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame->GetSizer()->Add(book, 1, wxEXPAND);
    pane->Hide();
    frame->Layout();
    GuiPump(10);
    EXPECT_FALSE(hidden->IsShownOnScreen());
    EXPECT_FALSE(hidden->RenderFrame());
    hidden->draw();
    GuiPump(5);
    // Destroying a view ends neither the program nor the other views.
    hidden->Destroy();
    GuiPump(3);
    pane->Show();
    ASSERT_TRUE(GuiWaitShown(pane));
    EXPECT_TRUE(pane->RenderFrame());
    EXPECT_EQ(GuiAssertionCount(), 0);
}

}  // namespace
