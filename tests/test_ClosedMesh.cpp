// Whether planes as drawn are one closed surface, and the volume it closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ClosedMesh.h"
#include "DrawingPrecision.h"
#include "RoomCutting.h"
#include "RoomGenerator.h"
#include "RoomShapes.h"
#include "ShoeBox.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// The planes as written (into `planes`), split into closed surfaces with the
// precision their coordinates are written with, gaps up to 2 mm closed.
ClosedMesh SplitAsWritten(const std::vector<Poly>& written, std::vector<TPlane>& planes) {
    planes.clear();
    planes.reserve(written.size());
    for (const Poly& q : written) planes.push_back(MakePlane(q));
    std::vector<TPlane*> pointers;
    for (TPlane& pl : planes) pointers.push_back(&pl);
    const unsigned n = (unsigned)pointers.size();
    ClosedMesh mesh;
    mesh.Split(pointers.data(), n, 0.002, DrawingPrecision::Of(pointers.data(), n));
    return mesh;
}

struct Judged {
    bool closed = false;
    double volume = 0.0;
    // The volume from the planes each turned as Outward() says, about the
    // first corner and about the middle of the planes' box: the volume
    // itself when they all face out.
    double turnedOut[2] = {0.0, 0.0};
};

Judged Judge(const std::vector<Poly>& polys) {
    std::vector<TPlane> planes;
    planes.reserve(polys.size());
    for (const Poly& q : polys) planes.push_back(MakePlane(q));
    std::vector<TPlane*> pointers;
    for (TPlane& pl : planes) pointers.push_back(&pl);
    ClosedMesh mesh;
    Judged j;
    j.closed = mesh.Build(pointers.data(), (unsigned)pointers.size());
    if (!j.closed) return j;
    j.volume = mesh.Volume();
    TPoint3D lo = polys[0][0], hi = lo;
    for (const Poly& q : polys)
        for (const TPoint3D& c : q) {
            lo = P(std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z));
            hi = P(std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z));
        }
    const TPoint3D about[2] = {polys[0][0], (lo + hi) * 0.5};
    for (int k = 0; k < 2; k++)
        for (unsigned i = 0; i < planes.size(); i++) {
            const TPlane& pl = planes[i];
            for (unsigned t = 0; t < pl.NumTriang; t++) {
                const TTriangle& tr = pl.triangulo[t];
                const TVector a(tr.p0 - about[k]), b(tr.p1 - about[k]), c(tr.p2 - about[k]);
                // Each triangle turned as its plane's normal.
                const double v = (a * (b / c)) / 6.0;
                const bool alongNormal = ((b - a) / (c - a)) * pl.normal > 0.0;
                j.turnedOut[k] += mesh.Outward(i) * (alongNormal ? v : -v);
            }
        }
    return j;
}

std::vector<Poly> Reversed(std::vector<Poly> planes, size_t every) {
    for (size_t k = 0; k < planes.size(); k += every) std::reverse(planes[k].begin(), planes[k].end());
    return planes;
}

struct Case {
    std::string name;
    std::vector<Poly> planes;
    double volume;  // < 0: not one closed surface
};

}  // namespace

// Closed surfaces however they are drawn: whole faces, faces turned either
// way, cut as exporters cut them (fans, slivers, T-junctions), a wall of two
// panels against whole neighbours, a corner a few micrometres off, curved
// meshes, turned 10 km away. Each is closed with its volume, and each plane
// turned as Outward() says faces out of it.
TEST(ClosedMesh, ClosedSurfacesAreFoundWithTheirVolumeFacingOut) {
    const std::vector<Poly> box = Box(0, 0, 0, 10, 8, 6);
    std::vector<Poly> nudged = box;
    nudged[1][0] = nudged[1][0] + P(0.000004, -0.000003, 0.000002);
    const std::vector<Poly> hull = RandomEllipsoid(9, 6, 4, P(9, 6, 4), 2000, 1);
    const std::vector<Poly> twoPanels =
        Join(Without(box, {2}), {{P(0, 0, 0), P(4, 0, 0), P(4, 0, 6), P(0, 0, 6)}, {P(4, 0, 0), P(10, 0, 0), P(10, 0, 6), P(4, 0, 6)}});
    std::vector<Case> cases = {
        {"box", box, 480},
        {"box, every second face turned", Reversed(box, 2), 480},
        {"box, a corner 5 micrometres off", nudged, 480},
        {"box, a wall of two panels", twoPanels, 480},
        {"box and a plane of no area", Join(box, {{P(1, 1, 1), P(2, 2, 2), P(3, 3, 3)}}), 480},
        {"L", Prism({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 8}, {0, 8}}, 0, 3), 168},
        {"comb", Prism(kCombOutline, 0, 3), 528},
        {"duct hall", DuctHall(), 6000.108},
        {"hipped roof of triangles", TriangulatedRoom(), 8 * 6 * 3 + 8 * 6 * 2 / 3.0},
        {"random hull of 2000 triangles", hull, MeshVolume(hull, P(9, 6, 4))},
    };
    for (unsigned seed : {1u, 2u, 3u}) {
        cases.push_back({"box cut with seed " + std::to_string(seed), CutAsExported(box, seed), 480});
        cases.push_back({"comb cut with seed " + std::to_string(seed), CutAsExported(Prism(kCombOutline, 0, 3), seed), 528});
        cases.push_back({"duct hall cut with seed " + std::to_string(seed), CutAsExported(DuctHall(), seed), 6000.108});
    }
    const size_t here = cases.size();
    for (size_t k = 0; k < here; k++)
        cases.push_back({cases[k].name + ", turned 10 km away", TurnedFarAway().Of(cases[k].planes), cases[k].volume});
    for (const Case& c : cases) {
        const Judged j = Judge(c.planes);
        ASSERT_TRUE(j.closed) << c.name;
        EXPECT_NEAR(j.volume, c.volume, 1e-6 * c.volume) << c.name;
        EXPECT_NEAR(j.turnedOut[0], j.volume, 1e-6 * c.volume) << c.name;
        EXPECT_NEAR(j.turnedOut[1], j.volume, 1e-6 * c.volume) << c.name;
    }
}

// Planes that are not one closed surface: open, with a panel standing free
// or a structure apart, two rooms sharing a wall, a seat block laid on the
// floor, a wall off by more than the distances that join corners, a slit.
// The room judgement takes these as they are, to within its tolerance.
TEST(ClosedMesh, OtherPlanesAreNotOneClosedSurface) {
    const std::vector<Poly> box = Box(0, 0, 0, 10, 8, 6);
    std::vector<Poly> off = box;
    for (TPoint3D& c : off[3]) c = c + P(0.0002, 0, 0);
    // A second room touching the box along its edge x = 10, y = 8 only, its
    // floor and ceiling sloped; the two walls at x = 10 each drawn as two
    // panels meeting at the middle of that edge.
    const TPoint3D A = P(10, 8, 0), B = P(14, 8, -1), C = P(14, 12, -1), D = P(10, 12, 0), A2 = P(10, 8, 6),
                   B2 = P(14, 8, 7), C2 = P(14, 12, 7), D2 = P(10, 12, 6), mid = P(10, 8, 3);
    const std::vector<Poly> touching = Join(
        Without(box, {3}),
        {{A, D, C, B}, {A2, B2, C2, D2}, {A, B, B2, A2}, {B, C, C2, B2}, {C, D, D2, C2},
         {P(10, 0, 0), A, mid, P(10, 0, 3)}, {P(10, 0, 3), mid, A2, P(10, 0, 6)},
         {D, A, mid, P(10, 12, 3)}, {P(10, 12, 3), mid, A2, D2}});
    // A face and the same face bowed 5 micrometres out at one corner.
    const std::vector<Poly> pillow = {{P(0, 0, 0), P(10, 0, 0), P(10, 8, 0), P(0, 8, 0)},
                                      {P(0, 0, 0), P(0, 8, 0), P(10, 8, 0), P(10, 0, 0.000005)}};
    const std::vector<Case> cases = {
        {"two rooms touching along an edge", touching, -1},
        {"box with its ceiling drawn twice", Join(box, {box[1]}), -1},
        {"a face and the same face a hair apart", pillow, -1},
        {"box without its ceiling", Without(box, {1}), -1},
        {"box with a panel standing free", Join(box, {{P(2, 2, 4), P(6, 2, 4), P(6, 5, 4.5), P(2, 5, 4.5)}}), -1},
        {"box with a column apart", Join(box, Box(4, 4, 1, 5, 5, 2)), -1},
        {"two rooms sharing a wall", Join(box, Box(10, 0, 0, 20, 8, 6)), -1},
        {"box with a seat block on the floor", Join(box, Without(Box(2, 2, 0, 4, 6, 0.9), {0})), -1},
        {"box with a wall 0.2 mm out", off, -1},
        {"box with a 3 mm slit along a wall", Join(Without(box, {2}), {{P(0, 0, 0), P(10, 0, 0), P(10, 0, 5.997), P(0, 0, 5.997)}}), -1},
        {"box cut with seed 1, its ceiling's triangles gone", Join(CutAsExported(Without(box, {1}), 1), {}), -1},
    };
    for (const Case& c : cases) EXPECT_FALSE(Judge(c.planes).closed) << c.name;
    for (const Case& c : cases) EXPECT_FALSE(Judge(TurnedFarAway().Of(c.planes)).closed) << c.name << ", far";
    ClosedMesh none;
    EXPECT_FALSE(none.Build(nullptr, 0));
}

// A box whose wall y = 0 is two panels a slit of 1 or 1.5 mm apart (a gap
// the room closes over), cut as exporters cut, turned and written with 4
// decimals: one surface of 480 m3. An exporter's sliver along a panel's
// edge, its tip a millimetre or so off the edge, shares its sides with the
// face beside it; a piece of the edge that one plane alone had, cut at
// that tip, took those sides from the face and left two pieces alone for
// one (seeds 1, 10, 16, 30, 59 and 69 were called open).
TEST(ClosedMesh, AWallOfTwoPanelsASlitApartCutWithSliversIsOneSurface) {
    const std::vector<Poly> box = Box(0, 0, 0, 10, 8, 6);
    for (double slit : {0.001, 0.0015})
        for (unsigned seed : {1u, 10u, 16u, 30u, 59u, 69u}) {
            const std::vector<Poly> room = Join(Without(box, {2}), {{P(0, 0, 0), P(5, 0, 0), P(5, 0, 6), P(0, 0, 6)},
                                                                     {P(5 + slit, 0, 0), P(10, 0, 0), P(10, 0, 6), P(5 + slit, 0, 6)}});
            RoomPose pose;
            pose.turnDegrees = 17.0 + 11.0 * seed;
            pose.decimals = 4;
            std::vector<TPlane> planes;
            const ClosedMesh mesh = SplitAsWritten(pose.Of(CutAsExported(room, seed)), planes);
            const std::string what = std::to_string(slit * 1000) + " mm slit, cut with seed " + std::to_string(seed);
            ASSERT_EQ(mesh.Parts(), 1u) << what;
            EXPECT_NEAR(mesh.PartVolume(0), 480.0, 0.05) << what;
        }
}

// Two rooms that meet along an edge only, its line held by faces of both
// (one wall of each ends whole on it, the other two are drawn as two panels
// each), turned, written with four decimals, whole or cut as exporters cut
// them. Split at the drawing's distances, with the wider ones, a part may
// be either room or neither, never both as one surface with one of them
// turned inside out.
TEST(ClosedMesh, RoomsMeetingAlongAnEdgeAreNeverOneSurface) {
    const std::vector<Poly> box = Box(0, 0, 0, 10, 8, 6);
    const TPoint3D A = P(10, 8, 0), B = P(14, 8, -1), C = P(14, 12, -1), D = P(10, 12, 0), A2 = P(10, 8, 6),
                   B2 = P(14, 8, 7), C2 = P(14, 12, 7), D2 = P(10, 12, 6), mid = P(10, 8, 3);
    struct Rooms {
        const char* name;
        std::vector<Poly> planes;
        double volumes[2];
    };
    std::vector<Rooms> drawings = {
        {"a sloped room touching the box along x = 10, y = 8",
         Join(Without(box, {3}),
              {{A, D, C, B}, {A2, B2, C2, D2}, {A, B, B2, A2}, {B, C, C2, B2}, {C, D, D2, C2},
               {P(10, 0, 0), A, mid, P(10, 0, 3)}, {P(10, 0, 3), mid, A2, P(10, 0, 6)},
               {D, A, mid, P(10, 12, 3)}, {P(10, 12, 3), mid, A2, D2}}),
         {480, 112}},
        {"two boxes touching along an edge", Join(box, Box(10, 8, 0, 14, 12, 6)), {480, 96}},
    };
    // The same two boxes, each with a needle 1 or 1.5 mm wide on the line
    // they meet along, split at its middle: the two needles share their
    // edges on the line whole.
    for (double w : {0.001, 0.0015}) {
        const TPoint3D L0 = P(10, 8, 0), M = P(10, 8, 3), L1 = P(10, 8, 6), Q1 = P(10, 8 - w, 3), Q2 = P(10, 8 + w, 3);
        drawings.push_back({"two boxes touching along an edge, a needle of each on it",
                            Join(Join(Without(box, {3}), {{P(10, 0, 0), L0, Q1, L1, P(10, 0, 6)}, {L0, M, Q1}, {M, L1, Q1}}),
                                 Join(Without(Box(10, 8, 0, 14, 12, 6), {5}),
                                      {{P(10, 12, 0), L0, Q2, L1, P(10, 12, 6)}, {L0, M, Q2}, {M, L1, Q2}})),
                            {480, 96}});
    }
    // The same, with a crack of its own in the first box: its wall at y = 8
    // leans in by up to 0.5 to 1.5 mm at its far end, away from the line.
    for (double g : {0.0005, 0.001, 0.0015}) {
        const double w = 0.001;
        const TPoint3D L0 = P(10, 8, 0), M = P(10, 8, 3), L1 = P(10, 8, 6), Q1 = P(10, 8 - w, 3), Q2 = P(10, 8 + w, 3);
        drawings.push_back(
            {"two boxes touching along an edge, a needle of each on it, a crack in the first",
             Join(Join(Without(box, {3, 4}), {{L0, P(0, 8 - g, 0), P(0, 8 - g, 6), L1},
                                              {P(10, 0, 0), L0, Q1, L1, P(10, 0, 6)}, {L0, M, Q1}, {M, L1, Q1}}),
                  Join(Without(Box(10, 8, 0, 14, 12, 6), {5}),
                       {{P(10, 12, 0), L0, Q2, L1, P(10, 12, 6)}, {L0, M, Q2}, {M, L1, Q2}})),
             {480, 96}});
    }
    // Seeds 0 to 5 turned; and turned, tilted and moved far, seeds whose
    // rooms were once read as one surface, the sloped room inside out
    // (368 m3): the pieces along the line were split alike, the faces of
    // each room paired with their neighbours in the other's plane, and the
    // two sheets crossed; and seed 109, the two boxes as one surface (384
    // m3), where a needle of one box's face took the corner at each end of
    // the line and only three faces left either.
    const unsigned seeds[] = {0, 1, 2, 3, 4, 5, 68, 79, 83, 100, 109};
    for (const Rooms& r : drawings)
        for (unsigned seed : seeds) {
            RoomPose pose;
            pose.turnDegrees = 17.0 + 11.0 * seed;
            if (seed > 5) pose.tiltDegrees = 7.0 + 3.0 * seed, pose.shift = P(10000, 3000, 20);
            pose.decimals = 4;
            const std::vector<Poly> drawn = pose.Of(seed == 0 ? r.planes : CutAsExported(r.planes, seed));
            std::vector<TPlane> planes;
            const ClosedMesh mesh = SplitAsWritten(drawn, planes);
            for (unsigned p = 0; p < mesh.Parts(); p++) {
                const double v = mesh.PartVolume(p);
                EXPECT_TRUE(std::fabs(v - r.volumes[0]) < 0.01 || std::fabs(v - r.volumes[1]) < 0.01)
                    << r.name << ", " << (seed == 0 ? std::string("whole") : "cut with seed " + std::to_string(seed))
                    << ": a part of " << v << " m3";
            }
        }
}

// Needles folded onto one another (a strip under 2 mm wide drawn on both
// sides, lying on the floor) close nothing: the box around them is one
// surface of its own volume, whatever way they are turned, whole or cut (a
// strip's face lies on the floor facing the same way, and is no fold).
TEST(ClosedMesh, NeedlesFoldedOntoOneAnotherAddNoVolume) {
    const std::vector<Poly> strip = {{P(0, 0, 0), P(10, 0, 0), P(10, 0.0019, 0), P(0, 0.0019, 0)},
                                     {P(0, 0.0019, 0), P(10, 0.0019, 0), P(10, 0, 0), P(0, 0, 0)}};
    for (unsigned seed = 0; seed <= 3; seed++) {
        RoomPose pose;
        pose.turnDegrees = 23.0 + 7.0 * seed;
        pose.decimals = 4;
        const std::vector<Poly> room = Join(Box(0, 0, 0, 10, 8, 6), strip);
        const std::vector<Poly> drawn = pose.Of(seed == 0 ? room : CutAsExported(room, seed));
        std::vector<TPlane> planes;
        const ClosedMesh mesh = SplitAsWritten(drawn, planes);
        EXPECT_EQ(mesh.Parts(), 1u) << "seed " << seed;
        for (unsigned p = 0; p < mesh.Parts(); p++)
            EXPECT_NEAR(mesh.PartVolume(p), 480.0, 0.01) << "seed " << seed << ", part " << p;
    }
}

// A vault and a dome cut as exporters cut them, turned and tilted, and
// written with four decimals: their fans of slivers put corners up to a few
// tenths of a millimetre off the edges of the slivers beside them, and
// slivers narrower than that have no area once their corners are one.
// Split with the drawing's precision, each is one closed surface: every
// plane that counts is part of it or of no surface at all, and its volume
// is that of its drawn triangles, within what rounding moves.
TEST(ClosedMesh, CurvedRoomsCutAndWrittenWithFourDecimalsAreOneSurface) {
    struct Curved {
        const char* room;
        unsigned seed;
        bool tilted, far;
    };
    // The dome turned and tilted is cut into fans of needles from a corner
    // over runs of points at a small angle to them, their edges each shared
    // whole by two needles, with the run's points a hair off the needles
    // beside them. In the vault of seed 2 such a fan runs along the edge of
    // the face beside it, so that pieces of that edge are had by four and
    // more planes, and another fan lies on one line (needles of no area, as
    // in the dome of seed 5); in the vault of seed 3 both long edges of
    // needles are cut by the run's points, so that only the edges they
    // share whole tell their neighbours; in the dome of seed 2 a crack
    // between needles from one corner lies along several of them. In the
    // dome of seed 7 a face's edge is cut off as a sliver whose tip lies
    // 0.39 mm off the edge, beside a fan of the face below: the tip lies
    // within the join distance of the fan's edge and not of the sliver's,
    // so that the two edges are split apart, each into pieces of its own.
    // In the vault of seed 13, tilted, a corner of a fan lies on a needle's
    // edge 0.35 mm from its end, a hair further than the join distance, but
    // nearer than it along the edge: the edge was not split there, and the
    // needle was left once on the piece beside it, the face across from it
    // alone.
    for (const Curved& c : {Curved{"vault", 1, true, false}, Curved{"vault", 1, false, true}, Curved{"dome", 1, false, false},
                            Curved{"dome", 1, false, true}, Curved{"dome", 1, true, false}, Curved{"dome", 1, true, true},
                            Curved{"vault", 2, false, false}, Curved{"vault", 3, true, false}, Curved{"dome", 5, false, false},
                            Curved{"dome", 2, true, true}, Curved{"dome", 7, false, false}, Curved{"vault", 13, true, false}}) {
        const JudgedRoom room = RoomClasses()[(size_t)RoomClassIndex(c.room)].make(c.seed, 0);
        RoomVariant v;
        v.tilted = c.tilted, v.far = c.far, v.cut = true, v.decimals = 4;
        const JudgedRoom written = Written(room, v, c.seed);
        const std::string what = CaseName(RoomClasses()[(size_t)RoomClassIndex(c.room)], v, c.seed);
        std::vector<TPlane> planes;
        const ClosedMesh mesh = SplitAsWritten(written.planes, planes);
        const unsigned n = (unsigned)planes.size();
        ASSERT_EQ(mesh.Parts(), 1u) << what;
        for (unsigned i = 0; i < n; i++)
            EXPECT_TRUE(planes[i].NumTriang == 0 || mesh.PartOf(i) == 0 || mesh.Bare(i)) << what << ", plane " << i;
        EXPECT_NEAR(mesh.PartVolume(0), room.volume, 1e-4 * room.volume + 0.01) << what;
    }
}
