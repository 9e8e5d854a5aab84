// The viewer's camera, colour table and keyboard commands, apart from drawing.

#include "ViewerState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "FolderState.h"
#include "ProjectFiles.h"
#include "RoomLoading.h"
#include "ScopedEnv.h"
#include "TRoom.h"
#include "util.h"

namespace {

const std::string kShoebox = std::string(ORVEX_SOURCE_DIR) + "/examples/shoebox/shoebox.txt";

// The example project copied into a fresh folder and loaded.
class ViewerOnShoebox : public ::testing::Test {
protected:
    // SetUp loads the example into a heap room and computes its centre before ViewerStart, so the
    // start camera can aim at (3, 2, 1.5). Loading prints, so its standard output is captured and
    // discarded.
    void SetUp() override {
        project = folder.File("shoebox.txt");
        WriteTextFile(project, ReadTextFile(kShoebox));
        room = new TRoom();
        ::testing::internal::CaptureStdout();
        LoadWholeProject(*room, project);
        room->GetCenter();
        ::testing::internal::GetCapturedStdout();
        ViewerStart(v, room);
    }
    // The room handed to ViewerStart is deleted through v.room, not through the fixture's room
    // pointer. Its standard output is captured so that what it prints while being destroyed stays
    // out of the test log.
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        delete v.room;
        ::testing::internal::GetCapturedStdout();
    }
    // Each character goes to ViewerKey as an unsigned char. The flush moves buffered printf output
    // into the capture before it is read, so the returned text is exactly what these keys printed.
    std::string Press(const std::string& keys) {
        ::testing::internal::CaptureStdout();
        for (char k : keys) ViewerKey(v, (unsigned char)k);
        fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
    TempFolder folder;
    std::string project;
    TRoom* room = nullptr;
    ViewerState v;
};

TEST_F(ViewerOnShoebox, StartsLookingAtTheRoomCentreFromItsStartAngles) {
    EXPECT_NEAR(v.a, 57.0 * M_PI / 180.0, 1e-12);
    EXPECT_NEAR(v.b, 39.0 * M_PI / 180.0, 1e-12);
    // The diagonal of the 6 x 4 x 3 box is sqrt(61) ≈ 7.81, half of it widened by 1.1 is ≈ 4.30,
    // and over tan 15° ≈ 0.268 that gives d ≈ 16.0.
    const double L = sqrt(6.0 * 6.0 + 4.0 * 4.0 + 3.0 * 3.0);  // the box of planes, sources and receivers
    EXPECT_NEAR(v.d, (1.1 * L / 2.0) / tan(15.0 * M_PI / 180.0), 1e-5);
    EXPECT_DOUBLE_EQ(v.c.x, 3.0);
    EXPECT_DOUBLE_EQ(v.c.y, 2.0);
    EXPECT_DOUBLE_EQ(v.c.z, 1.5);
    // The zoom step of 0.4 is the change in d that one '+' or '-' makes in the next test.
    EXPECT_NEAR(ZoomStep(v), 0.4, 1e-12);
    EXPECT_EQ(v.pintura, 1);
    EXPECT_EQ(v.bgrcolor, 0);
    ASSERT_EQ(v.colors.size(), 2u);
    // WALLS 200 200 180
    EXPECT_FLOAT_EQ(v.colors[0][0], 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(v.colors[0][2], 180.0f / 255.0f);

    v.w = 1024;
    v.h = 768;
    ViewerProjection p = ViewerCamera(v);
    EXPECT_DOUBLE_EQ(p.aspect, 1024.0 / 768.0);
    // The vertical field of view is 0.5 rad given in degrees, ≈ 28.65.
    EXPECT_NEAR(p.fovyDegrees, 0.5 * 180.0 / M_PI, 1e-12);
    // The eye o lies d from the centre. Up is a unit vector at right angles to the line of sight
    // and points upwards (z > 0).
    TVector sight(v.c.x - v.o.x, v.c.y - v.o.y, v.c.z - v.o.z);
    EXPECT_NEAR(sqrt(sight * sight), v.d, 1e-9);
    EXPECT_NEAR(v.Up * v.Up, 1.0, 1e-12);
    EXPECT_NEAR(v.Up * sight, 0.0, 1e-9);
    EXPECT_GT(v.Up.z, 0.0);
    EXPECT_GT(p.zNear, 0.0);
    EXPECT_GT(p.zFar, v.d);
}

TEST_F(ViewerOnShoebox, CameraKeysTurnAndZoom) {
    const double a0 = v.a, b0 = v.b, d0 = v.d, step3 = 3.0 * M_PI / 180.0;
    struct Case {
        const char* keys;
        double da, db, dd;
    } cases[] = {
        {"4", step3, 0, 0}, {"d", step3, 0, 0}, {"6", -step3, 0, 0}, {"a", -step3, 0, 0},
        {"8", 0, step3, 0}, {"w", 0, step3, 0}, {"2", 0, -step3, 0}, {"x", 0, -step3, 0},
        {"+", 0, 0, -0.4},  {"-", 0, 0, 0.4},   {"++-", 0, 0, -0.4}, {"dddd", 4 * step3, 0, 0},
    };
    // a, b and d are reset before each case, so each key string's change is measured on its own.
    // For example, "++-" nets one step in (-0.4), and "dddd" adds up to 12°.
    for (const Case& c : cases) {
        v.a = a0;
        v.b = b0;
        v.d = d0;
        Press(c.keys);
        EXPECT_NEAR(v.a - a0, c.da, 1e-12) << c.keys;
        EXPECT_NEAR(v.b - b0, c.db, 1e-12) << c.keys;
        EXPECT_NEAR(v.d - d0, c.dd, 1e-12) << c.keys;
    }
}

TEST_F(ViewerOnShoebox, NearPlaneStaysInFrontOfTheEyeWhenZoomedThrough) {
    // d starts below one zoom step, so the presses can carry the eye to the centre or past it. The
    // projection must still keep zNear positive and zFar beyond it.
    v.d = 0.2;
    for (int k = 0; k < 3; k++) {
        Press("+");
        ViewerProjection p = ViewerCamera(v);
        EXPECT_GT(p.zNear, 0.0) << v.d;
        EXPECT_GT(p.zFar, p.zNear) << v.d;
    }
}

TEST_F(ViewerOnShoebox, DisplaySwitchKeys) {
    Press("b");
    EXPECT_EQ(v.bgrcolor, 1);
    Press("b");
    EXPECT_EQ(v.bgrcolor, 0);
    Press("p");
    EXPECT_EQ(v.pintura, 0);
    Press("v");  // single-plane view switches the fill back on
    EXPECT_EQ(v.ViewSinglePlane, 1);
    EXPECT_EQ(v.pintura, 1);
    Press("t");
    EXPECT_EQ(v.ViewTriangles, 1);
    const unsigned triangles = room->plane[0]->NumTriang;
    ASSERT_EQ(triangles, 2u);
    // The plane has 2 triangles, so 'y' steps activeTriangle 0 → 1 → 0 → 1, wrapping at the
    // triangle count.
    Press("yy");
    EXPECT_EQ(v.activeTriangle, 0);
    Press("y");
    EXPECT_EQ(v.activeTriangle, 1);
}

TEST_F(ViewerOnShoebox, PlaneKeysStepThroughThePlanesAndPrintTheirLayers) {
    // Planes are printed numbered from 1 while activeplane counts from 0. 'n' moves from plane 0
    // to plane 1 (printed "2"), and 'm' moves back.
    EXPECT_EQ(Press("n"), "2 - layer WALLS\n");
    EXPECT_EQ(Press("m"), "1 - layer FLOOR\n");
    EXPECT_EQ(Press("m"), "6 - layer WALLS\n");  // below the first: the last
    EXPECT_EQ(v.activeplane, 5);
    EXPECT_EQ(Press("n"), "1 - layer FLOOR\n");  // past the last: the first
    EXPECT_EQ(v.activeplane, 0);
}

TEST_F(ViewerOnShoebox, InvertKeyActsInSinglePlaneViewOnly) {
    const TVector n0 = room->plane[1]->normal;
    // 'n' selects plane 1. The 'i' that follows it is ignored because single-plane view is still
    // off.
    Press("ni");
    EXPECT_TRUE(room->plane[1]->normal == n0) << "outside single-plane view";
    Press("v");
    Press("i");
    const TVector n1 = room->plane[1]->normal;
    // A dot product of -1 with the old normal means the normal was reversed exactly. The triangle
    // count stays 2, and a second 'i' restores the original normal.
    EXPECT_NEAR(n1 * n0, -1.0, 1e-6);
    EXPECT_EQ(room->plane[1]->NumTriang, 2u);
    Press("i");
    EXPECT_NEAR(room->plane[1]->normal * n0, 1.0, 1e-6);
}

TEST_F(ViewerOnShoebox, LostRayKeyReadsOnceThenToggles) {
    // No lost-ray file yet: nothing is shown, but the rays count as read.
    std::string out = Press("l");
    // The first 'l' sets RaysLoad even when no file is found. Later presses only toggle the shown
    // flag between 1 and 0.
    EXPECT_NE(out.find("view lost rays = 1\n"), std::string::npos) << out;
    EXPECT_EQ(v.RaysLoad, 1);
    EXPECT_EQ(room->NumLostRays, 0u);

    // A file that appears later is not read: only the first press reads.
    WriteTextFile(folder.File("LostRays.txt"), "1 1 1 1 0 0 2 1\n");
    EXPECT_EQ(Press("l"), "view lost rays = 0\n");
    EXPECT_EQ(Press("l"), "view lost rays = 1\n");
    EXPECT_EQ(room->NumLostRays, 0u);
}

TEST_F(ViewerOnShoebox, LostRayKeyReadsTheProjectsLostRays) {
    WriteTextFile(folder.File("LostRays.txt"), "1 1 1 2 0 0 2 1\n0.5 0.5 0.5 0 0 3 5 1\n");
    // Another project's results: its lost rays are not read.
    WriteTextFile(folder.File("RESULTS-INFO.txt"), "RESULTS OF A PROJECT\nPROJECT = mod2.txt\nSOURCES = 1 RECEIVERS = 2\n");
    // The record names mod2.txt, so the lost rays are refused, but the view flag is still switched
    // on.
    EXPECT_EQ(Press("l"),
              "The lost rays in the project folder are those of another project (mod2.txt): they are not shown.\n"
              "view lost rays = 1\n");
    EXPECT_EQ(room->NumLostRays, 0u);
    // Restarting the viewer lets the next 'l' read again, this time against a record that names
    // this project with its own source and receiver counts.
    ViewerStart(v, room);
    WriteTextFile(folder.File("RESULTS-INFO.txt"), "RESULTS OF A PROJECT\nPROJECT = shoebox.txt\nSOURCES = " +
                                                       std::to_string(room->NumSources) + " RECEIVERS = " +
                                                       std::to_string(room->NumReceivers) + "\n");
    EXPECT_EQ(Press("l"), "view lost rays = 1\n");
    ASSERT_EQ(room->NumLostRays, 2u);
    // 5 is the larger of the two lines' seventh fields, 2 and 5.
    EXPECT_EQ(room->MaxLostRaysRef, 5);
    EXPECT_NEAR(room->lostRays[1]->v.z, 1.0, 1e-12);
}

// The run key runs the room on the calling thread and acts on how the run
// ended: a whole run saves its results in the project folder; a run that
// fails (its clustering work folder cannot be made), also one whose failure
// is answered with a throw that is not a std::exception, is told and leaves
// the folder as it was.
TEST_F(ViewerOnShoebox, RunKeySavesTheResultsOfAWholeRunOnly) {
    struct NotStandard {};
    // The flag is static so that the lambda, which has no captures, can read and clear it.
    static bool throwOnFailure;
    struct Case {
        const char* what;
        bool workFolderFails;
        bool throwOnFailure;
        TRoom::RunOutcome outcome;
    } cases[] = {
        {"failed", true, false, TRoom::RunOutcome::Failed},
        {"failed, its report answered with a throw", true, true, TRoom::RunOutcome::Failed},
        {"whole", false, false, TRoom::RunOutcome::Completed},
    };
    const std::string plain = folder.File("plain");
    WriteTextFile(plain, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With APPDATA naming a plain file, the clustering work folder cannot be made, so the run
        // fails. The project folder is used otherwise.
        ScopedEnv appdata("APPDATA", c.workFolderFails ? plain.c_str() : folder.Path().c_str());
        throwOnFailure = c.throwOnFailure;
        // The handler throws a non-standard type once, on the failure message, and clears the flag
        // as it does. A cleared flag afterwards proves that the failure was reported.
        ErrorMessageHandler previous = SetErrorMessageHandler([](const char* text) {
            if (throwOnFailure && std::string(text).find("The simulation failed") != std::string::npos) {
                throwOnFailure = false;
                throw NotStandard{};
            }
        });
        const auto before = FolderSnapshot(folder.Path());
        Press("r");
        SetErrorMessageHandler(previous);
        EXPECT_EQ(room->Outcome(), c.outcome);
        EXPECT_FALSE(throwOnFailure) << "the failure was told";
        if (c.outcome == TRoom::RunOutcome::Completed) {
            EXPECT_TRUE(std::filesystem::exists(folder.File("S001-R001.txt")));
        } else {
            EXPECT_TRUE(FolderSnapshot(folder.Path()) == before);
        }
    }
}

TEST_F(ViewerOnShoebox, QuitKeyDeletesTheRoomAndEndsTheProcess) {
    // EXPECT_EXIT runs 'q' in a death-test child, so the process exit ends only that child, which
    // must exit with code 0.
    EXPECT_EXIT(
        {
            ViewerKey(v, 'q');
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ViewerWithoutPlanes, PlaneKeysDoNothing) {
    TRoom room;
    ViewerState v;
    ViewerStart(v, &room);
    ::testing::internal::CaptureStdout();
    // With no planes, none of these keys prints anything and both indices stay 0. 'v' still
    // switches single-plane view on, and the camera stays finite for an empty box.
    for (char k : std::string("nmyvi4+bt")) ViewerKey(v, (unsigned char)k);
    fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(v.activeplane, 0);
    EXPECT_EQ(v.activeTriangle, 0);
    EXPECT_EQ(v.ViewSinglePlane, 1);
    ViewerProjection p = ViewerCamera(v);
    EXPECT_GT(p.zNear, 0.0);
    EXPECT_TRUE(std::isfinite(v.Up.x) && std::isfinite(v.Up.z));
}

TEST(ViewerColors, LayersWithoutColourTakeWrappedIndexColours) {
    TRoom room;
    // Only layer 3 is given a colour. The expected values of the other layers are components
    // reduced modulo the layer count 30 and divided by 30, so each falls in [0, 1).
    for (int i = 0; i < 30; i++) {
        TPlaneLayer layer(("L" + std::to_string(i)).c_str());
        if (i == 3) layer.SetColor(255, 0, 51);
        room.AddPlaneLayer(layer);
    }
    auto colors = LayerColors(room);
    ASSERT_EQ(colors.size(), 30u);
    struct Case {
        int layer;
        float r, g, b;
    } cases[] = {
        {0, 10.0f / 30, 0.0f, 10.0f / 30},  // 250 % 30, 150 % 30, 100 % 30
        {26, 0.6f, 0.4f, 0.4f},             // (25 - 26) * 4 wraps to 4294967292; % 30 = 12
        {3, 1.0f, 0.0f, 0.2f},              // its own colour
        {29, 0.4f, 0.1f, 0.0f},              // (25 - 29) * 4 wraps to 4294967280, a multiple of 30
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(colors[c.layer][0], c.r, 1e-6) << c.layer;
        EXPECT_NEAR(colors[c.layer][1], c.g, 1e-6) << c.layer;
        EXPECT_NEAR(colors[c.layer][2], c.b, 1e-6) << c.layer;
    }
}

TEST(ViewerColors, LostRayColourByReflections) {
    struct Case {
        unsigned k;
        int K;
        float r, g, b;
    } cases[] = {
        {0, 4, 1.0f, 0.0f, 0.0f},
        {3, 6, 0.9f, 1.0f, 3.0f},
        {4, 4, 0.8f, 0.0f, 0.0f},
        {2, 0, 1.0f, 0.0f, 2.0f},  // no reflection count to scale by
    };
    for (const Case& c : cases) {
        auto rgb = LostRayColor(c.k, c.K);
        EXPECT_NEAR(rgb[0], c.r, 1e-6) << c.k << "/" << c.K;
        EXPECT_EQ(rgb[1], c.g);
        EXPECT_EQ(rgb[2], c.b);
    }
}

}  // namespace
