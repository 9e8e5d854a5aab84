// Closed surfaces judged by their edges beside the other planes of a room:
// solids drawn closed on the floor of a room drawn closed, columns, seat
// blocks, a fine mesh beside a panel, a hall whose faces meet only to a
// millimetre and a half; turned, tilted, written with 4 to 6 decimals and
// moved far from the origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "JudgedRooms.h"
#include "RoomCutting.h"
#include "RoomEnclosure.h"
#include "RoomShapes.h"
#include "ShoeBox.h"
#include "TRoom.h"

namespace {

using Placement = TRoom::Placement;
TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// Where a room is drawn and how its coordinates are written: turned about
// z, tilted about x, moved, each coordinate rounded to `decimals` (0: kept
// to the bit).
struct Drawing {
    double turn, tilt;
    double away;
    int decimals;
    std::string Text() const {
        return "turned " + std::to_string((int)turn) + " deg, tilted " + std::to_string((int)tilt) + " deg, " +
               std::to_string((int)away) + " m away, " + (decimals ? std::to_string(decimals) + " decimals" : "exact");
    }
    TPoint3D Of(const TPoint3D& p) const {
        const double a = turn * M_PI / 180, b = tilt * M_PI / 180;
        const double x = p.x * std::cos(a) - p.y * std::sin(a), y = p.x * std::sin(a) + p.y * std::cos(a);
        const double y2 = y * std::cos(b) - p.z * std::sin(b), z2 = y * std::sin(b) + p.z * std::cos(b);
        TPoint3D q = P(x + 0.6 * away, y2 + 0.8 * away, z2 + 0.125);
        if (decimals > 0) {
            const double f = std::pow(10.0, decimals);
            q = P(std::round(q.x * f) / f, std::round(q.y * f) / f, std::round(q.z * f) / f);
        }
        return q;
    }
    std::vector<Poly> Of(const std::vector<Poly>& planes) const {
        std::vector<Poly> out = planes;
        for (Poly& q : out)
            for (TPoint3D& c : q) c = Of(c);
        return out;
    }
};

// Each polygon as two or more triangles, fanned from its first corner.
std::vector<Poly> TrianglesOf(const std::vector<Poly>& planes) {
    std::vector<Poly> out;
    for (const Poly& q : planes)
        for (size_t k = 1; k + 1 < q.size(); k++) out.push_back({q[0], q[k], q[k + 1]});
    return out;
}

// The drawings every room of the table is judged in.
std::vector<Drawing> Drawings() {
    std::vector<Drawing> d = {{0, 0, 0, 0}};
    for (int decimals : {6, 5, 4}) {
        d.push_back({23, 0, 0, decimals});
        d.push_back({37, 11, 0, decimals});
        d.push_back({37, 11, 10000, decimals});
    }
    return d;
}

struct Room {
    std::string name;
    std::vector<Poly> planes;
    TPoint3D source;
    double volume;
    std::vector<std::pair<TPoint3D, Placement>> points;
};

// A hall of 2 400 m3 with rows of seat blocks drawn closed on its floor.
Room SeatBlocks() {
    Room r{"seat blocks drawn closed", Box(0, 0, 0, 20, 15, 8), P(10, 13, 4), 2400, {}};
    for (int row = 0; row < 6; row++)
        for (int k = 0; k < 4; k++) {
            const double x = 2 + 4 * k, y = 2 + 1.5 * row;
            r.planes = Join(r.planes, Box(x, y, 0, x + 3, y + 0.5, 0.45));
            r.volume -= 3 * 0.5 * 0.45;
        }
    r.points = {{P(3.5, 2.25, 0.2), Placement::Apart}, {P(3.5, 2.9, 0.2), Placement::Inside},
                {P(10, 7, 8.5), Placement::Outside}};
    return r;
}

// An ellipsoid of about `triangles` triangles, and a 2 x 1 m panel beside it.
Room MeshAndPanel(unsigned triangles) {
    const TPoint3D c = P(9, 6, 4);
    const std::vector<Poly> mesh = RegularEllipsoid(9, 6, 4, c, triangles);
    const double x = 18.5;
    Room r{"mesh of " + std::to_string(mesh.size()) + " triangles and a panel",
           Join(mesh, {{P(x, 5, 1), P(x, 7, 1), P(x, 7, 2), P(x, 5, 2)}}),
           P(9, 6, 4),
           MeshVolume(mesh, c),
           {{P(19, 6, 1.5), Placement::Outside}, {P(9, 6, 9), Placement::Outside}, {P(12, 7, 2), Placement::Inside}}};
    return r;
}

std::vector<Room> Rooms() {
    std::vector<Room> rooms;
    rooms.push_back({"block on the floor",
                     Join(Box(0, 0, 0, 10, 10, 5), Box(2, 2, 0, 8, 8, 3)),
                     P(1, 1, 4),
                     392,
                     {{P(5, 5, 1.5), Placement::Apart}, {P(5, 5, 4), Placement::Inside}, {P(5, 5, 5.5), Placement::Outside},
                      {P(11, 5, 1.5), Placement::Outside}}});
    std::vector<Poly> columns = Box(0, 0, 0, 12, 8, 4);
    for (double x : {3.0, 8.5})
        for (double y : {2.0, 5.5}) columns = Join(columns, Box(x, y, 0, x + 0.5, y + 0.5, 4));
    rooms.push_back({"columns drawn closed",
                     columns,
                     P(1, 1, 2),
                     380,
                     {{P(3.25, 2.25, 2), Placement::Apart}, {P(6, 4, 2), Placement::Inside}, {P(6, -1, 2), Placement::Outside}}});
    rooms.push_back(SeatBlocks());
    rooms.push_back({"panels hanging in a room drawn closed",
                     Join(Box(0, 0, 0, 10, 8, 6),
                          {{P(2, 2, 4), P(6, 2, 4), P(6, 5, 4.5), P(2, 5, 4.5)}, {P(7, 1, 1), P(9, 1, 1), P(9, 1, 3), P(7, 1, 3)}}),
                     P(1, 1, 1),
                     480,
                     {{P(4, 3, 5), Placement::Inside}, {P(4, 3, 3), Placement::Inside}, {P(4, 3, 6.5), Placement::Outside}}});
    rooms.push_back(MeshAndPanel(4000));
    return rooms;
}

struct Verdict {
    bool closed = false;
    double volume = 0.0;
    Placement source = Placement::Open;
    std::vector<Placement> points;
};

Verdict Judge(const std::vector<Poly>& planes, const TPoint3D& source, const std::vector<TPoint3D>& points) {
    TRoom room;
    BuildShapeRoom(room, planes, 0, source);
    Verdict v;
    v.closed = room.IsClosed();
    v.volume = room.CalculateVolumeGeometry();
    v.source = room.PlaceOf(source);
    for (const TPoint3D& p : points) v.points.push_back(room.PlaceOf(p));
    return v;
}

void ExpectJudged(const Room& r, const Drawing& d) {
    const std::string what = r.name + " | " + d.Text();
    std::vector<TPoint3D> points;
    for (const auto& p : r.points) points.push_back(d.Of(p.first));
    const Verdict v = Judge(d.Of(r.planes), d.Of(r.source), points);
    EXPECT_TRUE(v.closed) << what;
    EXPECT_NEAR(v.volume, r.volume, 1e-4 * r.volume + 0.01) << what;
    EXPECT_EQ(v.source, Placement::Inside) << what << ": the source";
    for (size_t k = 0; k < points.size(); k++)
        EXPECT_EQ(v.points[k], r.points[k].second)
            << what << ": at " << r.points[k].first.x << " " << r.points[k].first.y << " " << r.points[k].first.z << " "
            << PlacementName(v.points[k]);
}

}  // namespace

// Each room of the table, drawn exactly, turned in plan, turned and tilted,
// near the origin and 10 km away, written with 6, 5 and 4 decimals: closed,
// with its volume, and its points where they stand in the room drawn
// exactly; a point in a solid drawn closed is apart from the room.
TEST(ClosedParts, SolidsDrawnClosedBesideOtherPlanesAreJudgedByTheirEdges) {
    for (const Room& r : Rooms())
        for (const Drawing& d : Drawings()) ExpectJudged(r, d);
}

// A mesh of 39 600 triangles beside a panel reads its own volume, closed,
// and a point outside it is outside.
TEST(ClosedParts, AFineMeshBesideAPanelIsClosedWithItsOwnVolume) {
    const Room r = MeshAndPanel(39600);
    ASSERT_GT(r.planes.size(), 39000u);
    for (const Drawing& d : {Drawing{0, 0, 0, 0}, Drawing{37, 11, 10000, 5}}) ExpectJudged(r, d);
}

// A measured hall of 3 600 polygons whose neighbours meet only to about
// 1.5 mm: planar panels each up to 0.7 mm off its face, its corners up to
// 0.35 mm off along it; or triangles each of whose corners is up to 0.75
// mm off. Closed, with its volume to 1 %, and a point 4 m outside it is
// outside.
TEST(ClosedParts, AHallWhoseFacesMeetToAMillimetreAndAHalfIsClosed) {
    for (bool triangles : {false, true}) {
        std::vector<Poly> hall = PanelledBox(30, 20, 10, triangles ? 1.1 : 0.78);
        if (triangles) hall = TrianglesOf(hall);
        ASSERT_GT(hall.size(), 3500u);
        CutRandom random(7);
        auto jitter = [&random](double by) {
            double x, y, z;
            do {
                x = random.Uniform(-1, 1), y = random.Uniform(-1, 1), z = random.Uniform(-1, 1);
            } while (x * x + y * y + z * z > 1);
            return TVector(by * x, by * y, by * z);
        };
        for (Poly& q : hall) {
            const TVector n = Normal(TVector(q[1] - q[0]) / TVector(q[2] - q[0]));
            const double off = triangles ? 0.0 : random.Uniform(-0.0007, 0.0007);
            for (TPoint3D& c : q) {
                TVector by = jitter(triangles ? 0.00075 : 0.00035);
                if (!triangles) by = by - n * (by * n) + n * off;
                c = c + TPoint3D::Make(by.x, by.y, by.z);
            }
        }
        for (const Drawing& d : {Drawing{0, 0, 0, 0}, Drawing{37, 11, 10000, 5}}) {
            const std::string what = std::string(triangles ? "triangles" : "panels") + " | " + d.Text();
            const Verdict v = Judge(d.Of(hall), d.Of(P(15, 10, 5)), {d.Of(P(34, 10, 5))});
            EXPECT_TRUE(v.closed) << what;
            EXPECT_NEAR(v.volume, 6000, 60) << what;
            EXPECT_EQ(v.source, Placement::Inside) << what;
            EXPECT_EQ(v.points[0], Placement::Outside) << what;
        }
    }
}

// A box whose wall meets its floor along a zigzag of 50 000 corners a
// millimetre deep is closed, drawn exactly and turned far away.
TEST(ClosedParts, ARoomWithAZigzagOfFiftyThousandCornersIsClosed) {
    for (const Drawing& d : {Drawing{0, 0, 0, 0}, Drawing{37, 0, 10000, 6}}) {
        const Verdict v = Judge(d.Of(ZigzagFloorBox(6, 4, 3, 50000, 0.001)), d.Of(P(3, 2, 1.5)), {d.Of(P(3, -1, 1.5))});
        EXPECT_TRUE(v.closed) << d.Text();
        EXPECT_NEAR(v.volume, 72, 0.1) << d.Text();
        EXPECT_EQ(v.points[0], Placement::Outside) << d.Text();
    }
}

// The faces of a fine closed mesh are told which way they face by its
// edges: none of a box of 40 000 triangles facing in is said to face out,
// and every face of the same box facing out is.
TEST(ClosedParts, TheFacesOfAClosedMeshFaceOutAsItsEdgesTell) {
    std::vector<Poly> in = TriangleGridBox(5, 7, 3, 40000), out;
    for (Poly& q : in) {
        const TVector n = TVector(q[1] - q[0]) / TVector(q[2] - q[0]);
        if (TVector(q[0] - P(2.5, 3.5, 1.5)) * n > 0) std::reverse(q.begin(), q.end());
        out.push_back(Poly(q.rbegin(), q.rend()));
    }
    for (bool facingOut : {false, true}) {
        TRoom room;
        BuildShapeRoom(room, facingOut ? out : in, 0, P(2.5, 3.5, 1.5));
        fflush(stdout);
        testing::internal::CaptureStdout();
        room.GetExternalPlanes();
        fflush(stdout);
        const std::string text = testing::internal::GetCapturedStdout();
        unsigned external = 0, named = 0;
        for (unsigned i = 0; i < room.NumPlanes; i++) {
            external += room.plane[i]->IsExternal;
            named += room.plane[i]->FacesOut;
        }
        EXPECT_GT(external, 1000u);
        EXPECT_EQ(named, facingOut ? external : 0u) << facingOut;
        EXPECT_EQ(text.find("face out") != std::string::npos, facingOut) << text.substr(0, 300);
    }
}
