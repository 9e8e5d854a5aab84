#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CapturedErrors.h"
#include "ConcertHall.h"
#include "RoomEnclosure.h"
#include "JudgedRooms.h"
#include "RoomShapes.h"
#include "ShoeBox.h"
#include "TRoom.h"
#include "TSource.h"

namespace {

using Placement = TRoom::Placement;
TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

}  // namespace

// A turn about an oblique axis and a shift: no plane of the room then lies
// along an axis.
TPoint3D Turned(const TPoint3D& p) {
    const double a = 0.4, b = -0.7, c = 1.1;
    const double x1 = p.x, y1 = p.y * std::cos(a) - p.z * std::sin(a), z1 = p.y * std::sin(a) + p.z * std::cos(a);
    const double x2 = x1 * std::cos(b) + z1 * std::sin(b), z2 = -x1 * std::sin(b) + z1 * std::cos(b);
    const double x3 = x2 * std::cos(c) - y1 * std::sin(c), y3 = x2 * std::sin(c) + y1 * std::cos(c);
    return P(x3 + 103.25, y3 - 41.5, z2 + 7.125);
}

TEST(RoomEnclosure, RoomsOfAnyShapeAreClosedWithTheirTrueVolumeWhateverTheirNormals) {
    for (const JudgedRoom& s : JudgedRooms())
        for (int flip : {0, 1, 2, 3})
            for (bool turn : {false, true}) {
                auto place = [turn](const TPoint3D& p) { return turn ? Turned(p) : p; };
                std::vector<Poly> planes = s.planes;
                for (Poly& q : planes)
                    for (TPoint3D& v : q) v = place(v);
                TRoom room;
                BuildShapeRoom(room, planes, flip, place(s.source));
                const std::string what = std::string(s.name) + ", every " + std::to_string(flip) + "th plane turned" +
                                         (turn ? ", the room turned" : "");
                EXPECT_EQ(room.IsClosed(), s.closed) << what;
                EXPECT_EQ(room.VolumeNotice().empty(), s.closed) << what;
                if (s.closed) {
                    EXPECT_NEAR(room.CalculateVolumeGeometry(), s.volume, 1e-9 * s.volume) << what;
                    EXPECT_EQ(room.PlaceOf(place(s.source)), Placement::Inside) << what;
                }
                for (const auto& [p, expected] : s.points)
                    EXPECT_EQ(room.PlaceOf(place(p)), expected) << what << " at " << p.x << " " << p.y << " " << p.z;
            }
}

TEST(RoomEnclosure, PlanesBoundTheClosedSpaceFromTheSideTheyFaceIt) {
    // The U: every plane bounds it; the walls' normals point out, the
    // floor's points in, and so does the ceiling's, turned over.
    std::vector<Poly> planes = Prism(kUOutline, 0, 3);
    std::reverse(planes[1].begin(), planes[1].end());
    std::vector<TPlane> owned;
    for (const Poly& q : planes) owned.push_back(MakePlane(q));
    // A panel hung inside and a reflector outside, beyond the notch.
    owned.push_back(MakePlane({P(1, 1, 2), P(3, 1, 2), P(3, 2, 2.5)}));
    owned.push_back(MakePlane({P(5, 12, 0), P(7, 12, 0), P(7, 12, 3)}));
    std::vector<TPlane*> pointers;
    for (TPlane& pl : owned) pointers.push_back(&pl);
    RoomEnclosure e;
    e.Build(pointers.data(), (unsigned)pointers.size());
    ASSERT_EQ(e.Spaces(), 1u);
    const std::vector<char> u = {1};
    for (unsigned i = 0; i < planes.size(); i++)
        EXPECT_EQ(e.SidesFacing(i, u), i >= 2 ? RoomEnclosure::kBack : RoomEnclosure::kFront) << i;
    // The panel faces the U on both sides, the reflector on neither.
    const unsigned inner = (unsigned)planes.size(), outer = inner + 1;
    EXPECT_EQ(e.SidesFacing(inner, u), RoomEnclosure::kFront | RoomEnclosure::kBack);
    EXPECT_EQ(e.SidesFacing(outer, u), 0);
    // Beside the outer reflector a point is outside, seeing a plane with the
    // outside on both sides; in the notch it sees only the U.
    const RoomEnclosure::Location beside = e.Locate(P(6, 11, 1)), notch = e.Locate(P(6, 5, 1)),
                                  in = e.Locate(P(2, 5, 1));
    EXPECT_EQ(beside.space, RoomEnclosure::kOutside);
    EXPECT_TRUE(beside.open);
    EXPECT_EQ(notch.space, RoomEnclosure::kOutside);
    EXPECT_FALSE(notch.open);
    EXPECT_EQ(in.space, 0u);
    EXPECT_DOUBLE_EQ(e.SpaceVolume(0), 276.0);

    // No planes: nothing is closed.
    RoomEnclosure none;
    none.Build(nullptr, 0);
    EXPECT_FALSE(none.Encloses());
    EXPECT_EQ(none.Locate(P(0, 0, 0)).space, RoomEnclosure::kOutside);
}

TEST(RoomEnclosure, APlaneDrawnTwiceBoundsTheVolumeOnce) {
    std::vector<Poly> planes = Box(0, 0, 0, 6, 4, 3);
    Poly again = planes[2];
    std::reverse(again.begin(), again.end());
    planes.push_back(again);
    planes.push_back(planes[0]);
    TRoom room;
    BuildShapeRoom(room, planes, 0, P(1, 1, 1));
    EXPECT_TRUE(room.IsClosed());
    EXPECT_NEAR(room.CalculateVolumeGeometry(), 72.0, 1e-9);
}

// A wall drawn around a triangle whose edges are all shorter than the
// tolerance (as meshes exported from modelling programs have them): the
// triangle's sides, too small to be joined to those around it, close no
// space of their own; the room stays one space with its volume, upright or
// turned off the axes.
TEST(RoomEnclosure, ATriangleTooSmallToJoinClosesNoSpaceOfItsOwn) {
    // The wall y = 0 of a 6 x 4 x 3 m box cut around the triangle a b c
    // (x, z) of 1.2 mm sides at its middle.
    const double a[2] = {3, 1.5}, b[2] = {3.0012, 1.5}, c[2] = {3, 1.5012};
    auto w = [](const double* q) { return P(q[0], 0, q[1]); };
    std::vector<Poly> planes = Without(Box(0, 0, 0, 6, 4, 3), {2});
    planes.push_back({P(0, 0, 0), P(6, 0, 0), w(b), w(a)});
    planes.push_back({P(6, 0, 0), P(6, 0, 3), w(c), w(b)});
    planes.push_back({P(6, 0, 3), P(0, 0, 3), w(c)});
    planes.push_back({P(0, 0, 3), P(0, 0, 0), w(a), w(c)});
    planes.push_back({w(a), w(b), w(c)});
    for (bool turn : {false, true}) {
        std::vector<TPlane> owned;
        for (Poly q : planes) {
            if (turn)
                for (TPoint3D& v : q) v = Turned(v);
            owned.push_back(MakePlane(q));
        }
        std::vector<TPlane*> pointers;
        for (TPlane& pl : owned) pointers.push_back(&pl);
        RoomEnclosure e;
        e.Build(pointers.data(), (unsigned)pointers.size());
        ASSERT_EQ(e.Spaces(), 1u) << turn;
        // The triangle itself is left out: its area (0.7 mm2) times its
        // distance from the origin (about 100 m turned) over 3.
        EXPECT_NEAR(e.SpaceVolume(0), 72.0, 1e-4) << turn;
        EXPECT_NEAR(e.Volume({1}), 72.0, 1e-4) << turn;
        EXPECT_EQ(e.Locate(turn ? Turned(P(3, 0.5, 1.5)) : P(3, 0.5, 1.5)).space, 0u) << turn;
    }
}

// The tolerance is what drawings need, whatever the size of the room: a
// gap up to 2 mm closes (walls drawn a hair above the floor or through it,
// corners a hair apart), a wider one is found, in a 6 m room as in a 150 m
// arena. Drawn imprecisely, solids standing in the room stay solids.
TEST(RoomEnclosure, GapsWiderThanTwoMillimetresAreFoundAndDrawingsAHairOffStayClosed) {
    struct Case {
        const char* room;
        std::vector<Poly> planes;
        TPoint3D source;
        bool closed;
        double volume;
    } cases[] = {
        {"walls 1 mm above the floor", WallsAboveTheFloorBox(0.001), P(1.5, 2, 1.5), true, 72},
        {"walls 1 mm through the floor", WallsAboveTheFloorBox(-0.001), P(1.5, 2, 1.5), true, 72},
        {"walls 3 mm above the floor", WallsAboveTheFloorBox(0.003), P(1.5, 2, 1.5), false, 0},
        {"arena with a 1 mm slit", ArenaWithASlit(0.001), P(75, 50, 10), true, 450000},
        {"arena with a 3 mm slit", ArenaWithASlit(0.003), P(75, 50, 10), false, 0},
        // A hole among panels laid around it, within the tolerance and a
        // little wider: the corners of the panels beside it come within the
        // tolerance of the middle of its sides, but not of all of them.
        {"ceiling of panels around a 1 mm hole", PinwheelCeilingBox(6, 4, 3, 0.001, false), P(1.5, 2, 1.5), true, 72},
        {"ceiling of panels around a 3 mm hole", PinwheelCeilingBox(6, 4, 3, 0.003, false), P(1.5, 2, 1.5), false, 0},
    };
    for (const Case& c : cases) {
        TRoom room;
        BuildShapeRoom(room, c.planes, 0, c.source);
        EXPECT_EQ(room.IsClosed(), c.closed) << c.room;
        // The faces stand a millimetre off: so does the volume, by that
        // much of their area.
        if (c.closed) {
            EXPECT_NEAR(room.CalculateVolumeGeometry(), c.volume, 0.001 * room.CalculateArea()) << c.room;
        }
    }

    // Two seat blocks of five faces in a 10 x 8 x 4 m room, every corner of
    // every face moved by up to 0.3 mm (each face then flattened on its
    // own: edges no longer meet exactly).
    for (unsigned seed = 0; seed < 5; seed++) {
        std::mt19937 rng(seed);
        auto shake = [&rng]() { return 0.0003 * (2.0 * (rng() / 4294967296.0) - 1.0); };
        std::vector<Poly> planes = Join(Box(0, 0, 0, 10, 8, 4), Join(Without(Box(2, 2, 0, 2.8, 4, 0.9), {0}),
                                                                    Without(Box(2, 4.3, 0, 2.8, 6.3, 0.9), {0})));
        for (Poly& q : planes)
            for (TPoint3D& v : q) v = P(v.x + shake(), v.y + shake(), v.z + shake());
        TRoom room;
        BuildShapeRoom(room, planes, 0, P(6, 6, 1.5));
        EXPECT_TRUE(room.IsClosed()) << seed;
        EXPECT_NEAR(room.CalculateVolumeGeometry(), 320 - 2 * 0.8 * 2 * 0.9, 0.1) << seed;
        EXPECT_EQ(room.PlaceOf(P(2.4, 3, 0.5)), Placement::Apart) << seed;
        EXPECT_EQ(room.PlaceOf(P(2.4, 5, 0.5)), Placement::Apart) << seed;
        EXPECT_EQ(room.PlaceOf(P(2.4, 4.15, 0.5)), Placement::Inside) << seed;
    }
}

// An open seat block (drawn without its bottom) on the floor, the outline
// of its top notched beside one side: three corners up to 8 micrometres in
// from the side's top edge over 5 mm, as filling the crack of a needle an
// exporter dropped leaves it, and the same notch 10 and 50 times as deep
// (still well within the tolerance). The lines of the notch's edges, run on
// across the top, cut from it pieces that the outline bounds only in part,
// one of them running on past the outline's corner: the block's inside
// reached the air along their edges (198.04 m3 for 196.75, trusted).
TEST(RoomEnclosure, AnOpenBlockWhoseTopIsNotchedBesideASideKeepsItsInside) {
    const double floor = -2.536517, h = -1.667185;
    const double drawn[7][2] = {{1.183940, -0.238781}, {1.212309, -0.221661}, {1.217152, -0.218730},
                                {1.217156, -0.218736}, {2.608335, 0.620772},  {2.147199, 1.384937},
                                {0.722804, 0.525384}};
    for (const double deeper : {1.0, 10.0, 50.0})
        for (const double far : {0.0, 10000.0}) {
            const std::string what = "notch x" + std::to_string((int)deeper) + (far > 0.0 ? ", 10 km away" : "");
            auto at = [far](double x, double y, double z) { return P(x + far, y - 0.3 * far, z); };
            // The notch's corners (1 to 3) moved off the line of the side
            // (from corner 0 to corner 4) `deeper` times as far.
            double top[7][2];
            std::copy(&drawn[0][0], &drawn[0][0] + 14, &top[0][0]);
            const double ux = drawn[4][0] - drawn[0][0], uy = drawn[4][1] - drawn[0][1], l = std::hypot(ux, uy);
            for (int k = 1; k <= 3; k++) {
                const double off = ((drawn[k][1] - drawn[0][1]) * ux - (drawn[k][0] - drawn[0][0]) * uy) / l;
                top[k][0] -= (deeper - 1.0) * off * uy / l;
                top[k][1] += (deeper - 1.0) * off * ux / l;
            }
            std::vector<Poly> planes = Box(-3 + far, -3 - 0.3 * far, floor, 5 + far, 4 - 0.3 * far, 1);
            Poly lid;
            double area = 0.0;
            for (int k = 0; k < 7; k++) {
                lid.push_back(at(top[k][0], top[k][1], h));
                area += 0.5 * (top[k][0] * top[(k + 1) % 7][1] - top[(k + 1) % 7][0] * top[k][1]);
            }
            planes.push_back(lid);
            const int corners[4] = {0, 4, 5, 6};
            for (int k = 0; k < 4; k++) {
                const double *a = top[corners[k]], *b = top[corners[(k + 1) % 4]];
                planes.push_back({at(a[0], a[1], h), at(a[0], a[1], floor), at(b[0], b[1], floor), at(b[0], b[1], h)});
            }
            TRoom room;
            BuildShapeRoom(room, planes, 0, at(-2, -2, 0));
            ASSERT_TRUE(room.IsClosed()) << what;
            EXPECT_NEAR(room.CalculateVolumeGeometry(), 8 * 7 * (1 - floor) - std::fabs(area) * (h - floor), 1e-3) << what;
            EXPECT_TRUE(room.VolumeTrusted()) << what;
            EXPECT_EQ(room.PlaceOf(at(1.6, 0.6, -2.1)), Placement::Apart) << what;
            EXPECT_EQ(room.PlaceOf(at(1.6, 0.6, -1.3)), Placement::Inside) << what;
        }
}

// Rooms built for other purposes: a concert hall of several hundred planes
// (balconies along three walls, pillars, seat blocks, reflectors) with its
// sources on the stage and receivers in the stalls and on a balcony.
TEST(RoomEnclosure, TheConcertHallIsClosedAroundItsSourcesAndReceivers) {
    TRoom room;
    BuildConcertHall(room, 0.1f, 0.1f);
    for (const TPoint3D& p : ConcertHallSources()) {
        TSource s(p, 0.01f, -1, 1000, 0, 0, room.NumBands, "NONE");
        room.AddSource(&s);
    }
    for (const TPoint3D& p : ConcertHallReceivers()) AddTestReceiver(room, p, 0.5);
    EXPECT_TRUE(room.IsClosed());
    EXPECT_EQ(room.VolumeNotice(), "");
    // Its air: the stage, 80 seat blocks, six balconies and six pillars are
    // solids.
    EXPECT_NEAR(room.CalculateVolumeGeometry(),
                32.0 * 20 * 12 - 6 * 14 * 1 - 80 * 0.8 * 2 * 0.9 - 2 * (2 * 22 * 2.5 + 3.5 * 15) * 0.5 - 6 * 0.6 * 0.6 * 5,
                1e-6);
    for (unsigned i = 0; i < room.NumSources; i++) EXPECT_EQ(room.PlaceOf(room.source[i]->Position), Placement::Inside);
    for (unsigned i = 0; i < room.NumReceivers; i++)
        EXPECT_EQ(room.PlaceOf(room.receiver[i]->Position), Placement::Inside);
    CapturedErrors errors;
    EXPECT_TRUE(room.CheckPlacements()) << errors.Last();
}
