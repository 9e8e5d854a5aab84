#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "ConcertHall.h"
#include "MathFunctions.h"
#include "PlaneIndex.h"
#include "ShoeBox.h"
#include "SimulationRoom.h"
#include "TestTempDir.h"
#include "TRoom.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

bool HiddenByEveryPlane(const TRoom& room, TPoint3D from, TPoint3D to, unsigned excluded) {
    const TVector u(to - from);
    TPoint3D hit;
    double d = 0.0;
    if (NearestByEveryPlane(room, u, from, excluded, hit, d) < 0) return false;
    return (float)u.Module() > (float)d;
}

// Follows a ray from pos along dir over up to 12 reflections, asking the
// index and a test of every plane for each leg; from the first reflection
// on, every leg starts on a plane, which is left out of the next search. A
// disagreement fails the test and ends the ray. seen(plane, start,
// direction, distance) is told every plane met; legs counts the searches.
template <class Seen>
void FollowAndCompare(const TRoom& room, const PlaneIndex& index, TPoint3D pos, TVector dir, unsigned& legs,
                      Seen seen) {
    unsigned excluded = room.NumPlanes;
    for (int leg = 0; leg < 12; leg++, legs++) {
        TPoint3D expectedHit, hit;
        double expectedDistance = 0.0, distance = 0.0;
        const int expected = NearestByEveryPlane(room, dir, pos, excluded, expectedHit, expectedDistance);
        const int found = index.Nearest(dir, pos, excluded, hit, distance);
        EXPECT_EQ(found, expected) << "leg " << leg;
        if (found != expected || found < 0) return;
        EXPECT_EQ(hit, expectedHit) << "leg " << leg;
        EXPECT_EQ(distance, expectedDistance) << "leg " << leg;
        if (hit != expectedHit || distance != expectedDistance) return;
        seen(found, pos, dir, distance);
        const TVector n = room.plane[found]->normal;
        dir = dir - n * (2.0 * (dir * n));
        pos = hit;
        excluded = (unsigned)found;
    }
}

// The concert hall with two planes that coincide with planes of the hall
// over part of their area: a patch of floor before the hall's planes (a
// lower index than the floor) and a patch of ceiling after them (a higher
// index than the ceiling). Rays that meet a patch meet two planes at exactly
// the same distance.
class HallIndex : public testing::Test {
protected:
    void SetUp() override {
        TPlane floorPatch = MakePlane({P(10, 4, 0), P(14, 4, 0), P(14, 9, 0), P(10, 9, 0)});
        room.AddPlane(&floorPatch);
        BuildConcertHall(room, 0.1f, 0.2f);
        TPlane ceilingPatch = MakePlane({P(2, 2, 12), P(2, 18, 12), P(30, 18, 12), P(30, 2, 12)});
        room.AddPlane(&ceilingPatch);
        index.Build(room.plane, room.NumPlanes);
    }
    TRoom room;
    PlaneIndex index;
};

}  // namespace

TEST_F(HallIndex, NearestIsTheSamePlaneAtTheSamePointAsATestOfEveryPlane) {
    ASSERT_GT(room.NumPlanes, 400u);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), in(0.0, 1.0);
    const TVector axes[6] = {TVector(1, 0, 0), TVector(-1, 0, 0), TVector(0, 1, 0),
                             TVector(0, -1, 0), TVector(0, 0, 1), TVector(0, 0, -1)};
    unsigned met = 0, ties = 0, legs = 0;
    for (int start = 0; start < 3000 && !HasFailure(); start++) {
        // Starts inside the hall and around it; directions of every kind,
        // some along the axes and some not of unit length.
        const bool outside = start % 5 == 0;
        TPoint3D pos = outside ? P(-8 + 48 * in(rng), -5 + 30 * in(rng), -3 + 18 * in(rng))
                               : P(0.5 + 31 * in(rng), 0.5 + 19 * in(rng), 0.2 + 11.6 * in(rng));
        TVector dir = start % 7 == 0 ? axes[start % 6] : TVector(unit(rng), unit(rng), unit(rng)) * (0.5 + in(rng));
        FollowAndCompare(room, index, pos, dir, legs, [&](int found, TPoint3D from, TVector way, double distance) {
            met++;
            if (found == 0 || found == 1 || found == (int)room.NumPlanes - 1 || found == 2) {
                TPoint3D h2;
                double d2 = 0.0;
                const unsigned other = found == 0 ? 1u : found == 1 ? 0u : found == 2 ? room.NumPlanes - 1 : 2u;
                if (NearestByEveryPlane(room, way, from, found, h2, d2) == (int)other && d2 == distance) ties++;
            }
        });
    }
    EXPECT_GT(met, 20000u);
    EXPECT_GT(ties, 50u) << "rays met the coinciding patches";
    EXPECT_GT(legs, met / 2);
}

TEST_F(HallIndex, BlockedAgreesWithTheNearestPlaneOfATestOfEveryPlane) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> in(0.0, 1.0);
    const std::vector<TPoint3D> receivers = ConcertHallReceivers();
    unsigned hidden = 0, visible = 0;
    for (int k = 0; k < 20000; k++) {
        TPoint3D from = P(0.5 + 31 * in(rng), 0.5 + 19 * in(rng), 0.2 + 11.6 * in(rng));
        unsigned excluded = room.NumPlanes;
        if (k % 2) {
            // From a point on a plane, that plane left out, as the tracer asks.
            TPoint3D hit;
            double d = 0.0;
            const TVector way(in(rng) - 0.5, in(rng) - 0.5, in(rng) - 0.5);
            const int p = NearestByEveryPlane(room, way, from, room.NumPlanes, hit, d);
            if (p < 0) continue;
            from = hit;
            excluded = (unsigned)p;
        }
        const TPoint3D to = k % 3 ? receivers[k % receivers.size()] : P(32 * in(rng), 20 * in(rng), 12 * in(rng));
        const bool expected = HiddenByEveryPlane(room, from, to, excluded);
        ASSERT_EQ(index.Blocked(from, to, excluded), expected) << k;
        (expected ? hidden : visible)++;
    }
    EXPECT_GT(hidden, 1000u);
    EXPECT_GT(visible, 1000u);
}

// Queries only read the index: four threads asking at once get what one
// thread gets.
TEST_F(HallIndex, ConcurrentQueriesGiveTheAnswersOfOneThread) {
    const std::vector<HallLeg> legs = ConcertHallLegs(room, 4000);
    const std::vector<TPoint3D> receivers = ConcertHallReceivers();
    struct Answer {
        int plane;
        TPoint3D hit;
        double distance;
        bool blocked;
    };
    auto ask = [&](std::vector<Answer>& out) {
        out.resize(legs.size());
        for (size_t k = 0; k < legs.size(); k++) {
            Answer& a = out[k];
            a.plane = index.Nearest(legs[k].dir, legs[k].pos, legs[k].excluded, a.hit, a.distance);
            a.blocked = index.Blocked(legs[k].pos, receivers[k % receivers.size()], legs[k].excluded);
        }
    };
    std::vector<Answer> alone;
    ask(alone);
    std::vector<std::vector<Answer>> together(4);
    std::vector<std::thread> threads;
    for (auto& out : together) threads.emplace_back(ask, std::ref(out));
    for (auto& t : threads) t.join();
    for (const auto& out : together)
        for (size_t k = 0; k < legs.size(); k++) {
            ASSERT_EQ(out[k].plane, alone[k].plane) << k;
            ASSERT_EQ(out[k].hit, alone[k].hit) << k;
            ASSERT_EQ(out[k].distance, alone[k].distance) << k;
            ASSERT_EQ(out[k].blocked, alone[k].blocked) << k;
        }
}

// Rooms where the index takes other ways: six planes tested straight, a box
// of 54 panels whose rays often cross the panels' shared edges and corners,
// and rays that start so far out that their first search tests every plane.
TEST(PlaneIndex, NearestAgreesWithATestOfEveryPlaneInOtherRooms) {
    enum Room { kBox, kPanels, kFarOut };
    const struct {
        Room room;
        unsigned minMet;
    } cases[] = {{kBox, 10000}, {kPanels, 10000}, {kFarOut, 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        TestTempDir dir;
        TRoom room;
        SimulationSetup setup;
        setup.X = 9, setup.Y = 6, setup.Z = 3;
        setup.panels = c.room == kPanels ? 3 : 1;
        setup.hall = c.room == kFarOut;
        BuildSimulationRoom(room, setup, dir.Path());
        PlaneIndex index;
        index.Build(room.plane, room.NumPlanes);
        const double X = c.room == kFarOut ? 32 : 9, Y = c.room == kFarOut ? 20 : 6, Z = c.room == kFarOut ? 12 : 3;
        std::mt19937 rng(99);
        std::uniform_real_distribution<double> unit(-1.0, 1.0), in(0.0, 1.0);
        std::uniform_int_distribution<int> third(1, 2);
        unsigned met = 0, legs = 0;
        for (int start = 0; start < 2000 && !::testing::Test::HasFailure(); start++) {
            TPoint3D pos = P(X * in(rng), Y * in(rng), Z * in(rng));
            TVector way(unit(rng), unit(rng), unit(rng));
            if (start % 3 == 0) {
                // Along an axis, on the lines where panels meet.
                pos = P(X * third(rng) / 3, Y * third(rng) / 3, Z * third(rng) / 3);
                way = TVector(0, 0, 0);
                (start % 2 ? way.x : start % 5 ? way.y : way.z) = start % 4 ? 1.0 : -1.0;
            }
            if (c.room == kFarOut) {
                // From 5 km away towards a point of the hall.
                const TVector towards = Normal(TVector(unit(rng), unit(rng), unit(rng)));
                way = towards * -1.0;
                pos = pos + VectorToPoint(towards * 5000.0);
            }
            FollowAndCompare(room, index, pos, way, legs, [&](int, TPoint3D, TVector, double) { met++; });
        }
        EXPECT_GT(met, c.minMet);
    }
}

TEST(PlaneIndex, EmptyIndexesAndDegenerateRays) {
    PlaneIndex none;
    TPoint3D hit;
    double d = 0.0;
    EXPECT_EQ(none.Nearest(TVector(1, 0, 0), P(0, 0, 0), 0, hit, d), -1);
    EXPECT_FALSE(none.Blocked(P(0, 0, 0), P(1, 0, 0), 0));

    TRoom room;
    BuildShoeBox(room, 10, 5, 4, 0.1f, 0.1f);
    TPlane line(3);  // three vertices at the origin: no triangle, never met
    room.AddPlane(&line);
    PlaneIndex index;
    index.Build(room.plane, room.NumPlanes);
    EXPECT_EQ(index.PlaneCount(), 7u);
    EXPECT_EQ(index.Nearest(TVector(0, 0, 0), P(5, 2, 2), 7, hit, d), -1);     // no direction
    EXPECT_FALSE(index.Blocked(P(5, 2, 2), P(5, 2, 2), 7));                    // no way
    EXPECT_EQ(index.Nearest(TVector(0, 0, -1), P(5, 2, 2), 7, hit, d), 0);     // the floor
    EXPECT_EQ(index.Nearest(TVector(0, 0, -1), P(5, 2, 2), 0, hit, d), -1);    // floor left out
    EXPECT_EQ(index.Nearest(TVector(0, 0, -1), P(5, 2, 9), 7, hit, d), 1);     // from above the ceiling
    EXPECT_TRUE(index.Blocked(P(5, 2, 2), P(5, 2, -1), 7));
    EXPECT_FALSE(index.Blocked(P(5, 2, 2), P(5, 2, 0), 7));                    // ends on the floor
    index.Clear();
    EXPECT_FALSE(index.Built());
    EXPECT_EQ(index.Nearest(TVector(0, 0, -1), P(5, 2, 2), 7, hit, d), -1);
}

// A ray that has just left a plane is not met again, a hair's breadth
// later, by a plane lying in the same plane through its start (a coplanar
// neighbour at their seam, or the plane drawn twice): it moves away from
// them. A plane across the one left (a corner) is still met there.
TEST(PlaneIndex, PlanesLyingInThePlaneJustLeftAreLeftOutAtTheStart) {
    TRoom room;
    BuildShoeBox(room, 10, 8, 4, 0.1f, 0.1f);  // 0 floor, 4 the wall x = 0
    // The floor once more as two panels meeting at x = 5 (6, 7), and a copy of the floor (8).
    TPlane left = MakePlane({P(0, 0, 0), P(0, 8, 0), P(5, 8, 0), P(5, 0, 0)});
    TPlane right = MakePlane({P(5, 0, 0), P(5, 8, 0), P(10, 8, 0), P(10, 0, 0)});
    TPlane copy(room.plane[0]);
    room.AddPlane(&left);
    room.AddPlane(&right);
    room.AddPlane(&copy);
    PlaneIndex index;
    index.Build(room.plane, room.NumPlanes);
    EXPECT_NEAR(index.SamePoint(), 1e-6 * std::sqrt(100.0 + 64.0 + 16.0), 1e-15);

    // Starts a rounding error below the floor's plane, as a computed hit point lies.
    const double below = -1e-13;
    struct Case {
        const char* name;
        TPoint3D start;
        TVector dir;
        unsigned leftPlane;
        int expected;  // plane met
    };
    const Case cases[] = {
        {"from panel 6 at the seam", P(5, 4, below), TVector(0.3, 0, 1), 6, 1},
        {"from panel 7 at the seam", P(5, 4, below), TVector(-0.3, 0, 1), 7, 1},
        {"from the floor, its copy and panels below", P(2, 3, below), TVector(0, 0.2, 1), 0, 1},
        {"from the copy", P(7, 3, below), TVector(0, 0.2, 1), 8, 1},
        {"nothing left: the floor's planes are met", P(2, 3, below), TVector(0, 0.2, 1), room.NumPlanes, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPoint3D hit;
        double d = 0.0;
        EXPECT_EQ(index.Nearest(c.dir, c.start, c.leftPlane, hit, d), c.expected);
        TPoint3D h2;
        double d2 = 0.0;
        EXPECT_EQ(NearestByEveryPlane(room, c.dir, c.start, c.leftPlane, h2, d2), c.expected);
        // Nor do they hide a receiver from the start.
        if (c.leftPlane < room.NumPlanes) {
            EXPECT_FALSE(index.Blocked(c.start, P(6, 4, 2), c.leftPlane));
        }
    }
    // Across the plane left: a ray leaving the floor a rounding error behind
    // the wall x = 0, towards it, meets the wall there.
    TPoint3D hit;
    double d = 0.0;
    EXPECT_EQ(index.Nearest(TVector(1, 0, 1), P(-1e-13, 4, 0), 0, hit, d), 4);
    EXPECT_LT(d, 1e-12);
    EXPECT_TRUE(index.Blocked(P(-1e-13, 4, 0), P(3, 4, 2), 0));
}

// A ray that runs exactly into an edge or a corner can pass, by rounding,
// just outside every plane there; the edge search then finds one of them,
// and a ray that has turned on one plane of an edge and still heads out
// meets the other at its start.
TEST(PlaneIndex, RaysSlippingPastAnEdgeOrACornerMeetOneOfItsPlanes) {
    TRoom room;
    BuildShoeBox(room, 6, 4, 3, 0.1f, 0.1f);  // floor, ceiling, y = 0, y = 4, x = 0, x = 6
    PlaneIndex index;
    index.Build(room.plane, room.NumPlanes);
    const unsigned none = room.NumPlanes;
    const double e = 1e-12;  // outside the planes, well within SamePoint()
    struct Case {
        const char* name;
        TPoint3D start;
        TPoint3D towards;
        unsigned leftPlane;
        int expected;       // the plane of the edge met (-1 none)
        double distance;    // its distance from the start
    };
    const Case cases[] = {
        {"floor and wall x = 0: the lower index", P(3, 2, 1.5), P(-e, 2, -e), none, 0, std::sqrt(9 + 2.25)},
        {"corner of ceiling, y = 4 and x = 6", P(3, 2, 1.5), P(6 + e, 4 + e, 3 + e), none, 1, std::sqrt(9 + 4 + 2.25)},
        {"turned on x = 6 at its edge, out through y = 4", P(6, 4, 0.9), P(5.2, 4.55, 0.74), 5, 3, 0.0},
        {"turned on x = 0 at a corner, into the room: the far edge", P(0, 0, 0.3), P(6 + e, 4 + e, 1.5), 4, 3,
         std::sqrt(36 + 16 + 1.44)},
        {"far from every plane", P(3, 2, 1.5), P(3, 2, 3.5), 1, -1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TVector dir(c.towards - c.start);
        TPoint3D hit;
        double d = 0.0;
        const int found = index.NearestAtEdge(dir, c.start, c.leftPlane, hit, d);
        EXPECT_EQ(found, c.expected);
        if (found < 0) continue;
        EXPECT_NEAR(d, c.distance, 1e-9);
        const double k = c.distance / dir.Module();
        EXPECT_NEAR(Module(hit - P(c.start.x + k * dir.x, c.start.y + k * dir.y, c.start.z + k * dir.z)), 0.0, 1e-9);
    }
    // The seam rule stays: a panel lying in the plane just left is not met
    // at the start, even by a ray that heads out there.
    TPlane panel = MakePlane({P(0, 0, 0), P(0, 4, 0), P(3, 4, 0), P(3, 0, 0)});
    room.AddPlane(&panel);  // 6, in the floor's plane
    index.Build(room.plane, room.NumPlanes);
    TPoint3D hit;
    double d = 0.0;
    EXPECT_EQ(index.NearestAtEdge(TVector(0.5, 0.3, -1), P(2, 2, 0), 0, hit, d), -1);
}

// The inside test of a plane of many triangles looks at the triangles of one
// cell of a grid: it must answer as a test of every triangle does, at random
// points, at the corners and on the edges of the outline.
TEST(PlaneIndex, InsideTestOfAPlaneOfManyTrianglesAgreesWithATestOfEveryTriangle) {
    struct Case {
        const char* name;
        unsigned teeth;     // corners along the jagged side
        double depth;       // of a tooth, m
        double tilt;        // rotation of the plane about the x axis, rad
    };
    const Case cases[] = {
        {"1 mm zigzag floor", 3000, 0.001, 0.0},
        {"comb of 0.5 m teeth", 600, 0.5, 0.0},
        {"1 mm zigzag, tilted", 3000, 0.001, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto at = [&](double x, double y) {
            return P(x, y * std::cos(c.tilt), y * std::sin(c.tilt) + 1.0);
        };
        std::vector<TPoint3D> outline;
        for (unsigned i = 0; i < c.teeth; i++)
            outline.push_back(at(6.0 * i / (c.teeth - 1), (i % 2 == 1 && i + 1 < c.teeth) ? c.depth : 0.0));
        outline.push_back(at(6, 4));
        outline.push_back(at(0, 4));
        TRoom room;
        TPlane plane = MakePlane(outline);
        room.AddPlane(&plane);
        ASSERT_GT(room.plane[0]->NumTriang, 100u);
        PlaneIndex index;
        index.Build(room.plane, room.NumPlanes);

        std::vector<TPoint3D> points(outline);
        for (size_t k = 0; k < outline.size(); k++) {
            const TPoint3D& a = outline[k];
            const TPoint3D& b = outline[(k + 1) % outline.size()];
            points.push_back(P((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));
        }
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> x(-0.01, 6.01), y(-0.01, 4.01), near(-0.002, 0.002);
        for (int k = 0; k < 20000; k++) points.push_back(at(x(rng), y(rng)));
        for (int k = 0; k < 20000; k++) points.push_back(at(x(rng), c.depth / 2 + near(rng)));
        const TVector n = room.plane[0]->normal;
        size_t inside = 0;
        for (const TPoint3D& p : points) {
            const TPoint3D from = P(p.x + n.x, p.y + n.y, p.z + n.z);
            TPoint3D h1, h2;
            double d1 = 0.0, d2 = 0.0;
            const int a = index.Nearest(n * -1.0, from, room.NumPlanes, h1, d1);
            const int b = NearestByEveryPlane(room, n * -1.0, from, room.NumPlanes, h2, d2);
            ASSERT_EQ(a, b) << p.x << " " << p.y << " " << p.z;
            if (a >= 0) inside++;
            const TPoint3D to = P(p.x - n.x, p.y - n.y, p.z - n.z);
            EXPECT_EQ(index.Blocked(from, to, room.NumPlanes), HiddenByEveryPlane(room, from, to, room.NumPlanes));
        }
        // Both answers occur.
        EXPECT_GT(inside, points.size() / 4);
        EXPECT_LT(inside, points.size());
    }
}
