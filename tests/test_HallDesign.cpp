/*
 * Tests the hall designer. HallSetupRoom gives a TRoom its materials and layers, HallBuildPlanes
 * fills it with 17 planes from a HallDimensions, and WriteHallProject saves it as a project text.
 * The written text is checked section by section through Section. It is then loaded back with
 * LoadWholeProject to measure area and volume and to test, by ray parity through Inside, that each
 * normal points into the enclosed space. Further cases cover dimensions that collapse planes,
 * dimensions that HallDimensionProblem refuses, and writing over an existing file.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "HallDesign.h"
#include "RoomLoading.h"
#include "TRoom.h"
#include "TestTempDir.h"
#include "TextLines.h"

namespace {

// The lines between "<TAG>" and "</TAG>".
std::vector<std::string> Section(const std::string& text, const std::string& tag) {
    // The opening tag turns copying on only after the check, and the closing tag breaks before it,
    // so neither tag is returned. Only the first section with that tag is read, and a missing
    // closing tag copies on to the end of the text.
    std::vector<std::string> lines = TextLines(text), out;
    bool in = false;
    for (const std::string& l : lines) {
        if (l == "</" + tag + ">") break;
        if (in) out.push_back(l);
        if (l == "<" + tag + ">") in = true;
    }
    return out;
}

// A room with the hall's materials and layers.
struct Hall {
    TRoom room;
    // Setup runs in the constructor, so every Hall has its materials and layers before
    // HallBuildPlanes is called on it.
    Hall() { HallSetupRoom(room); }
};

// Builds a fresh room from d, writes it as Temporary.txt in dir, flags a failed write with its
// error, and returns the file's text.
std::string WrittenHall(const HallDimensions& d, TestTempDir& dir) {
    Hall hall;
    HallBuildPlanes(hall.room, d);
    std::string path = dir.File("Temporary.txt"), error;
    EXPECT_TRUE(WriteHallProject(hall.room, path, error)) << error;
    return TestTempDir::Read(path);
}

// Whether the segment from p along dir (unbounded) crosses triangle a b c.
bool RayHitsTriangle(const TPoint3D& p, const TVector& dir, const TPoint3D& a, const TPoint3D& b,
                     const TPoint3D& c) {
    TVector e1(b.x - a.x, b.y - a.y, b.z - a.z), e2(c.x - a.x, c.y - a.y, c.z - a.z);
    TVector h = dir / e2;
    double det = e1 * h;
    // Möller–Trumbore test: a determinant near zero means dir runs parallel to the triangle, which
    // counts as no crossing.
    if (std::fabs(det) < 1e-12) return false;
    TVector s(p.x - a.x, p.y - a.y, p.z - a.z);
    double u = (s * h) / det;
    // u and v are barycentric coordinates; outside 0..1, or with u + v above 1, the crossing lies
    // off the triangle.
    if (u < 0 || u > 1) return false;
    TVector q = s / e1;
    double v = (dir * q) / det;
    if (v < 0 || u + v > 1) return false;
    // The distance along dir must be positive, so only crossings ahead of p count.
    return (e2 * q) / det > 0;
}

// Inside test by the parity of the crossings of a ray in a general direction.
bool Inside(const TRoom& room, const TPoint3D& p) {
    // The direction lies off every axis, so the ray is unlikely to run along a plane or through an
    // edge shared by two planes, where a crossing could be counted twice or missed.
    const TVector dir(0.1234, 0.5678, 0.8135);
    int crossings = 0;
    for (unsigned i = 0; i < room.NumPlanes; i++) {
        const TPlane* pl = room.plane[i];
        // Each plane is cut into a fan of triangles from vertex 0, which covers the polygon
        // exactly when it is convex.
        for (unsigned k = 1; k + 1 < pl->NumVert; k++)
            if (RayHitsTriangle(p, dir, pl->GetVertex(0), pl->GetVertex((int)k), pl->GetVertex((int)k + 1)))
                crossings++;
    }
    // An odd number of crossings means p is enclosed.
    return crossings % 2 == 1;
}

// Arithmetic mean of the corners. It lies on the plane, which is all the volume term needs, and
// inside a convex plane, which the in/out probes need.
TPoint3D VertexCentroid(const TPlane& pl) {
    TPoint3D c = TPoint3D::Make(0, 0, 0);
    for (unsigned k = 0; k < pl.NumVert; k++) c = c + pl.GetVertex((int)k);
    return c / (double)pl.NumVert;
}

TEST(HallDesign, DefaultHallFileHoldsTheLayersPlanesAndMaterials) {
    TestTempDir dir;
    std::string text = WrittenHall(HallDimensions(), dir);
    std::vector<std::string> planes = Section(text, "PLANES");
    // 17 planes in file order. The first is the wall at x = 0 and the last the wall at x = 12;
    // each line gives the corner count, the corners and the layer.
    ASSERT_EQ(17u, planes.size());
    EXPECT_EQ("4 0.00 3.00 1.00 0.00 3.00 5.00 0.00 -3.00 5.00 0.00 -3.00 1.00 Walls", planes[0]);
    EXPECT_EQ("4 12.00 1.50 1.50 12.00 -1.50 1.50 12.00 -1.50 5.00 12.00 1.50 5.00 Walls", planes[16]);
    EXPECT_EQ((std::vector<std::string>{"Walls Generic_mat", "Floor Absorptive_mat", "Ceiling Reflective_mat"}),
              Section(text, "LAYERS::PLANE"));
    EXPECT_EQ((std::vector<std::string>{"Walls 50 50 255", "Floor 0 128 255", "Ceiling 50 128 20"}),
              Section(text, "LAYERS::COLOR"));
    std::vector<std::string> materials = Section(text, "MATERIALS");
    ASSERT_EQ(3u, materials.size());
    EXPECT_EQ("Absorptive_mat 0.60 0.65 0.65 0.70 0.70 0.85 0.90 0.85 0.80 0.01", materials[0]);
    EXPECT_EQ("Reflective_mat 0.02 0.02 0.03 0.04 0.05 0.05 0.04 0.04 0.04 0.10", materials[2]);
    // The desktop's settings block comes first; no source or receiver section.
    EXPECT_EQ(0u, text.find("\n<ENVIRONMENT>\nTEMPERATURE = 20.0\n"));
    EXPECT_EQ(std::string::npos, text.find("SAVE_LATE_RAYS"));
    EXPECT_EQ(std::string::npos, text.find("SOURCE"));
    EXPECT_EQ(std::string::npos, text.find("RECEIVER"));
}

// Loaded as a project, the default hall is closed: 318.23 m2 of planes
// enclosing 352 m3, every normal facing into the hall.
TEST(HallDesign, DefaultHallLoadsClosedWithItsNormalsFacingTheRoom) {
    TestTempDir dir;
    WrittenHall(HallDimensions(), dir);
    TRoom room;
    LoadWholeProject(room, dir.File("Temporary.txt"));
    ASSERT_EQ(17u, room.NumPlanes);
    double area = 0.0, volume = 0.0;
    for (unsigned i = 0; i < room.NumPlanes; i++) {
        TPlane* pl = room.plane[i];
        double a = pl->PlaneArea();
        area += a;
        // Divergence theorem with inward normals: the sum is minus the volume.
        TPoint3D c = VertexCentroid(*pl);
        volume -= a * (c.x * pl->normal.x + c.y * pl->normal.y + c.z * pl->normal.z) / 3.0;
        // Probes 1 mm either side of the centroid along the normal: the one on the normal's side
        // must be enclosed, the other must not.
        TPoint3D in = c + TPoint3D::Make(pl->normal.x, pl->normal.y, pl->normal.z) * 1e-3;
        TPoint3D out = c - TPoint3D::Make(pl->normal.x, pl->normal.y, pl->normal.z) * 1e-3;
        EXPECT_TRUE(Inside(room, in)) << "plane " << i << " faces away from the room";
        EXPECT_FALSE(Inside(room, out)) << "plane " << i;
    }
    // Both the summed plane areas and the room's own CalculateArea must give 318.23 m2.
    EXPECT_NEAR(318.23, area, 0.005);
    EXPECT_NEAR(352.00, volume, 0.005);
    EXPECT_NEAR(318.23, room.CalculateArea(), 0.005);
}

// The room's own volume and closedness. The external-plane detection
// leaves the two small step walls beside the narrower first part (planes 5
// and 6, 4.5 m2 each, facing the middle part) unmarked; the volume does not
// depend on its marks.
TEST(HallDesign, EngineVolumeIsThatOfTheClosedHall) {
    TestTempDir dir;
    WrittenHall(HallDimensions(), dir);
    TRoom room;
    LoadWholeProject(room, dir.File("Temporary.txt"));
    // GetExternalPlanes prints to standard output; the capture keeps that out of the test log, and
    // the text is dropped.
    testing::internal::CaptureStdout();
    room.GetExternalPlanes();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(room.IsClosed());
    EXPECT_NEAR(352.00, room.CalculateVolumeGeometry(), 0.005);
}

TEST(HallDesign, DefaultHallSpansItsBoxAroundItsCentre) {
    Hall hall;
    HallBuildPlanes(hall.room, HallDimensions());
    ASSERT_EQ(17u, hall.room.NumPlanes);
    for (unsigned i = 0; i < hall.room.NumPlanes; i++) EXPECT_EQ(4u, hall.room.plane[i]->NumVert) << i;
    // The expected centre is the middle of the box x 0 to 12, y -3 to 3, z 0 to 5.
    TPoint3D c = hall.room.GetCenter();
    EXPECT_DOUBLE_EQ(6.0, c.x);
    EXPECT_DOUBLE_EQ(0.0, c.y);
    EXPECT_DOUBLE_EQ(2.5, c.z);
    // A rebuild replaces the planes.
    HallBuildPlanes(hall.room, HallDimensions());
    // The count is 17, not 34, so the old planes do not remain beside the new ones.
    EXPECT_EQ(17u, hall.room.NumPlanes);
}

// Dimensions that collapse planes: those planes keep fewer than three
// corners and are left out of the file; the others stay.
TEST(HallDesign, CollapsedPlanesAreLeftOut) {
    struct Case {
        const char* name;
        std::function<void(HallDimensions&)> change;
        std::set<unsigned> dropped;
    } cases[] = {
        {"L1 = 0", [](HallDimensions& d) { d.L1 = 0; }, {1, 2, 3, 4}},
        {"H1 = 0", [](HallDimensions& d) { d.H1 = 0; }, {7}},
        {"W1 = W", [](HallDimensions& d) { d.W1 = d.W; }, {5, 6}},
        {"all 0",
         [](HallDimensions& d) { d.L1 = d.L = d.L2 = d.W1 = d.W = d.W2 = d.H1 = d.H = d.H2 = 0; },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        HallDimensions d;
        c.change(d);
        Hall hall;
        HallBuildPlanes(hall.room, d);
        // Collapsed planes stay in the room with fewer than three corners, so NumPlanes is 17 in
        // every case; only the file omits them.
        ASSERT_EQ(17u, hall.room.NumPlanes) << c.name;
        std::set<unsigned> dropped;
        for (unsigned i = 0; i < 17; i++)
            if (hall.room.plane[i]->NumVert < 3) dropped.insert(i);
        EXPECT_EQ(c.dropped, dropped) << c.name;

        TestTempDir dir;
        std::string text = WrittenHall(d, dir);
        // One plane line fewer per dropped plane, yet the PLANES section is written even when all
        // 17 are gone.
        EXPECT_EQ(17u - c.dropped.size(), Section(text, "PLANES").size()) << c.name;
        EXPECT_NE(std::string::npos, text.find("<PLANES>\n")) << c.name;
    }
}

TEST(HallDesign, FlatPartsAndFloorsAtOrAboveTheCeilingAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::function<void(HallDimensions&)> change;
        const char* reason;  // nullptr: accepted
    } cases[] = {
        {"default", [](HallDimensions&) {}, nullptr},
        {"H1 above H", [](HallDimensions& d) { d.H1 = 6; }, "H1 = 6.00"},
        {"H2 above H", [](HallDimensions& d) { d.H2 = 5.5f; }, "H2 = 5.50"},
        {"low ceiling", [](HallDimensions& d) { d.H = 0.5f; }, "not below the ceiling (H = 0.50"},
        {"floor at the ceiling", [](HallDimensions& d) { d.H1 = d.H; }, "H1 = 5.00 m) is not below"},
        {"wide first part", [](HallDimensions& d) { d.W1 = 10; }, nullptr},
        {"level floors", [](HallDimensions& d) { d.H1 = d.H2 = 0; }, nullptr},
        {"first part of length 0", [](HallDimensions& d) { d.L1 = 0; }, "(L1) must be greater than 0 m"},
        {"middle part of length 0", [](HallDimensions& d) { d.L = 0; }, "(L) must be greater than 0 m"},
        {"end wall of width 0", [](HallDimensions& d) { d.W2 = 0; }, "(W2) must be greater than 0 m"},
        {"no ceiling height", [](HallDimensions& d) { d.H = 0; d.H1 = d.H2 = 0; }, "(H) must be greater than 0 m"},
        {"all 0", [](HallDimensions& d) { d.L1 = d.L = d.L2 = d.W1 = d.W = d.W2 = d.H1 = d.H = d.H2 = 0; },
         "(L1) must be greater than 0 m"},
    };
    // In the all-0 case the L1 message is the one returned, so L1 is checked before the other
    // dimensions. Each reason names the offending value with two decimals.
    for (const Case& c : cases) {
        HallDimensions d;
        c.change(d);
        // An empty string means accepted; otherwise only the presence of the case's fragment in
        // the message is checked.
        std::string problem = HallDimensionProblem(d);
        if (c.reason)
            EXPECT_NE(std::string::npos, problem.find(c.reason)) << c.name << ": " << problem;
        else
            EXPECT_EQ("", problem) << c.name;
    }
}

// Every write starts from an empty file; a file that cannot be written is
// reported.
TEST(HallDesign, WritingReplacesTheFileAndReportsFailures) {
    TestTempDir dir;
    WrittenHall(HallDimensions(), dir);
    HallDimensions shorter;
    shorter.L = 2;
    std::string text = WrittenHall(shorter, dir);
    // The second write leaves a single ENVIRONMENT block at the start and no 12.00 coordinate, so
    // the file was emptied first, not appended to.
    EXPECT_EQ(0u, text.find("\n<ENVIRONMENT>\n"));
    EXPECT_EQ(text.rfind("<ENVIRONMENT>"), text.find("<ENVIRONMENT>"));
    EXPECT_EQ(17u, Section(text, "PLANES").size());
    EXPECT_EQ(std::string::npos, text.find("12.00"));  // only the second hall, 10 m long
    // The last plane, the far wall, now stands at x = 10 instead of 12.
    EXPECT_EQ("4 10.00 1.50 1.50 10.00 -1.50 1.50 10.00 -1.50 5.00 10.00 1.50 5.00 Walls", Section(text, "PLANES")[16]);

    Hall hall;
    HallBuildPlanes(hall.room, HallDimensions());
    // The parent folder does not exist, so the write fails, and its error must name the path.
    std::string bad = dir.Path() + "/missing/Temporary.txt", error;
    EXPECT_FALSE(WriteHallProject(hall.room, bad, error));
    EXPECT_NE(std::string::npos, error.find(bad)) << error;
}

}  // namespace
