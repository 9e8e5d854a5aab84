#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "ConcertHall.h"
#include "MathFunctions.h"
#include "PlaneIndex.h"
#include "RayLegs.h"
#include "ShoeBox.h"
#include "SimulationRoom.h"
#include "TestTempDir.h"
#include "TRoom.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// The outline of an L-shaped room: 8 x 8 m less its 4 x 4 m quarter at x,
// y > 4.
std::vector<std::pair<double, double>> LOutline() { return {{0, 0}, {8, 0}, {8, 4}, {4, 4}, {4, 8}, {0, 8}}; }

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
// meets the other at its start. At a corner it meets there only a plane it
// heads out through, away from the side it came from: a ray turned on y = 0
// and then on the floor moves back into the room from y = 0 and turns next
// on x = 0, not on y = 0 once more.
TEST(PlaneIndex, RaysSlippingPastAnEdgeOrACornerMeetOneOfItsPlanes) {
    TRoom room;
    BuildShoeBox(room, 6, 4, 3, 0.1f, 0.1f);  // floor, ceiling, y = 0, y = 4, x = 0, x = 6
    PlaneIndex index;
    index.Build(room.plane, room.NumPlanes);
    const unsigned none = room.NumPlanes;
    const double e = 1e-12;  // outside the planes, well within SamePoint()
    // Into the corner at the origin from the centre of the box, ending a
    // rounding error off it.
    const TPoint3D centre = P(3, 2, 1.5);
    const TPoint3D corner = P(2e-15, -2e-15, 4e-16);
    const TPoint3D onWallY0 = P(3, 0, 1.5);
    struct Case {
        const char* name;
        TPoint3D start;
        TVector dir;
        unsigned leftPlane;
        const TPoint3D* from;  // where the ray came from
        int expected;          // the plane of the edge met (-1 none)
        double distance;       // its distance from the start
    };
    const TPoint3D towardsX6 = P(5.2, 3.45, 1.06), towardsX0 = P(3, 2, 0.9), below = P(3, 2, 1);
    const Case cases[] = {
        {"floor and wall x = 0: the lower index", centre, TVector(-3 - e, 0, -1.5 - e), none, nullptr, 0,
         std::sqrt(9 + 2.25)},
        {"corner of ceiling, y = 4 and x = 6", centre, TVector(3 + e, 2 + e, 1.5 + e), none, nullptr, 1,
         std::sqrt(9 + 4 + 2.25)},
        {"turned on x = 6 at its edge, out through y = 4", P(6, 4, 0.9), TVector(-0.8, 0.55, -0.16), 5, &towardsX6,
         3, 0.0},
        {"the same, where it came from unknown", P(6, 4, 0.9), TVector(-0.8, 0.55, -0.16), 5, nullptr, 3, 0.0},
        {"turned on x = 0 at a corner, into the room: the far edge", P(0, 0, 0.3), TVector(6 + e, 4 + e, 1.2), 4,
         &towardsX0, 3, std::sqrt(36 + 16 + 1.44)},
        {"far from every plane", centre, TVector(0, 0, 2), 1, &below, -1, 0.0},
        {"corner, turned on y = 0: out through the floor and x = 0, the lower index", corner,
         TVector(-3, 2, -1.5), 2, &centre, 0, 0.0},
        {"corner, then on the floor: back from y = 0, out through x = 0", corner, TVector(-3, 2, 1.5), 0, &centre,
         4, 0.0},
        {"corner, then on x = 0: out through the floor", corner, TVector(3, 2, -1.5), 4, &centre, 0, 0.0},
        {"corner, turned on all three: none there, the far corner's lowest index", corner, TVector(3, 2, 1.5), 0,
         &centre, 1, std::sqrt(36 + 16 + 9)},
        {"came from a point of y = 0: its side unknown, x = 0 first", corner, TVector(-3, 2, 1.5), 0, &onWallY0, 4,
         0.0},
        {"where it came from unknown: the lower index of the planes there", corner, TVector(-3, 2, 1.5), 0, nullptr,
         2, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TVector dir = c.dir;
        TPoint3D hit;
        double d = 0.0;
        const int found = index.NearestAtEdge(dir, c.start, c.leftPlane, c.from, hit, d);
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
    const TPoint3D above = P(1.5, 1.4, 1);
    EXPECT_EQ(index.NearestAtEdge(TVector(0.5, 0.3, -1), P(2, 2, 0), 0, &above, hit, d), -1);
}

// Knowing where a ray came from, the nearest-plane search tells the planes
// through its start apart: one the ray heads out through is met there, even
// where rounding puts the crossing behind the start or just past the
// plane's outline, and one it crosses back into the room is not met.
TEST(PlaneIndex, PlanesThroughTheStartAreMetOnlyWhereTheRayHeadsOut) {
    TRoom room;
    BuildShoeBox(room, 6, 4, 3, 0.1f, 0.1f);  // floor, ceiling, y = 0, y = 4, x = 0, x = 6
    PlaneIndex box;
    box.Build(room.plane, room.NumPlanes);
    // The L-shaped room of the outline (0, 0), (8, 0), (8, 4), (4, 4), (4, 8),
    // (0, 8), 3 m high: 0 floor, 1 ceiling, then the walls along the outline
    // (2 y = 0, 3 x = 8, 4 y = 4 from x = 4 to 8, 5 x = 4 from y = 4 to 8, ...).
    TRoom lroom;
    BuildShoeBox(lroom, 1, 1, 1, 0.1f, 0.1f);
    ReplaceByPrism(lroom, LOutline(), 3);
    PlaneIndex lindex;
    lindex.Build(lroom.plane, lroom.NumPlanes);

    const TPoint3D centre = P(3, 2, 1.5);
    // Reflected on the floor exactly at its edge with the wall y = 4 of the
    // L's inner corner, heading out through that wall: without knowing
    // where the ray came from the search passes the wall at the start and
    // meets the back of the wall x = 4 beyond it.
    const TPoint3D inL = P(7.06, 2.84, 0.85);
    const TPoint3D edge = P(5, 4, 0);
    const TVector outThroughY4 = TVector(-0.82, 0.46, 0.34);
    // Turned on all three planes of the box's corner at the origin, from a
    // start a rounding error beyond y = 0, back into the room.
    const TPoint3D beyond = P(4e-15, -1e-15, 2e-15);
    struct Case {
        const char* name;
        const PlaneIndex& index;
        TPoint3D start;
        TVector dir;
        unsigned leftPlane;
        const TPoint3D* from;
        int expected;
        double distance;  // in lengths of dir (-1: a rounding error)
    };
    const Case cases[] = {
        {"L: out through the wall at the start", lindex, edge, outThroughY4, 0, &inL, 4, 0.0},
        {"L: where it came from unknown, the back of the wall beyond", lindex, edge, outThroughY4, 0, nullptr, 5,
         1.0 / 0.82},
        {"corner: back into the room past y = 0, on to x = 6", box, beyond, TVector(3, 1.9, 1.3), 4, &centre, 5, 2.0},
        {"corner: where it came from unknown, y = 0 there", box, beyond, TVector(3, 1.9, 1.3), 4, nullptr, 2, -1},
        {"corner: heading out through y = 0 there", box, P(4e-15, 1e-15, 2e-15), TVector(3, -2, 1.5), 4, &centre, 2,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPoint3D hit;
        double d = 0.0;
        EXPECT_EQ(c.index.Nearest(c.dir, c.start, c.leftPlane, c.from, hit, d), c.expected);
        if (c.distance < 0)
            EXPECT_LT(d, 1e-14);
        else
            EXPECT_NEAR(d, c.distance * c.dir.Module(), 1e-9);
    }
}

namespace {

// The leg loop's rules for a bare specular ray: reflections only, at most
// `most` of them; `lost` tells whether the ray left the room.
struct SpecularOnly {
    const TRoom& room;
    unsigned most;
    bool lost = false;
    void Receive(const Raio_st&, unsigned) {}
    int Accept(int P, unsigned) const { return P; }
    void Record(const Raio_st&, unsigned, int, double) {}
    void Reflect(Raio_st& ray, int P, const TPoint3D& hit, unsigned, const TPoint3D&) {
        room.PlaneInteraction(P, ray, hit, nullptr);
    }
    void Met(int) {}
    bool Stop(const Raio_st&, unsigned n, int P) {
        lost = P < 0;
        return lost || n >= most;
    }
};

}  // namespace

// Rays sent from points inside closed rooms straight at every corner of
// their planes and at points along every edge stay in the room over 200
// reflections each, where the edges and corners lie in the middle of a
// panelled wall, at the inner corner of an L or at the obtuse and acute
// edges of a prism.
TEST(PlaneIndex, RaysRunningIntoEdgesAndCornersStayInClosedRooms) {
    enum Shape { kBox, kPanels, kL, kPentagon };
    const struct {
        const char* name;
        Shape shape;
        std::vector<TPoint3D> sources;
    } rooms[] = {
        {"6 x 4 x 3 m box", kBox, {P(3, 2, 1.5), P(1.1, 2.9, 0.7), P(4.6, 0.8, 2.3)}},
        {"the box of 96 panels", kPanels, {P(3, 2, 1.5), P(1.1, 2.9, 0.7)}},
        {"L-shaped room", kL, {P(2, 2, 1.5), P(7.06, 2.84, 0.85), P(2.1, 6.5, 0.95)}},
        {"pentagonal prism", kPentagon, {P(0, 0, 1.5), P(1, 0.5, 1.2), P(-1.5, -1.2, 2.6)}},
    };
    for (const auto& c : rooms) {
        SCOPED_TRACE(c.name);
        TestTempDir dir;
        TRoom room;
        SimulationSetup setup;
        setup.X = 6, setup.Y = 4, setup.Z = 3;
        setup.panels = c.shape == kPanels ? 4 : 1;
        BuildSimulationRoom(room, setup, dir.Path());
        if (c.shape == kL) ReplaceByPrism(room, LOutline(), 3);
        if (c.shape == kPentagon) {
            std::vector<std::pair<double, double>> outline;
            for (int k = 0; k < 5; k++) outline.push_back({4 * std::cos(k * 0.4 * M_PI), 4 * std::sin(k * 0.4 * M_PI)});
            ReplaceByPrism(room, outline, 3);
        }
        PlaneIndex index;
        index.Build(room.plane, room.NumPlanes);
        std::vector<TPoint3D> targets;
        for (unsigned p = 0; p < room.NumPlanes; p++) {
            const TPlane& pl = *room.plane[p];
            for (unsigned v = 0; v < pl.NumVert; v++) {
                const TPoint3D a = pl.GetVertex((int)v), b = pl.GetVertex((int)((v + 1) % pl.NumVert));
                for (double t : {0.0, 0.25, 1.0 / 3.0, 0.5})
                    targets.push_back(P(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)));
            }
        }
        unsigned lost = 0;
        for (const TPoint3D& source : c.sources)
            for (const TPoint3D& target : targets) {
                Raio_st ray(room.NumBands);
                ray.p = source;
                ray.v = Normal(TVector(target - source));
                SpecularOnly rules{room, 200};
                FollowRay(index, ray, rules);
                if (rules.lost && ++lost <= 3)
                    ADD_FAILURE() << "from (" << source.x << ", " << source.y << ", " << source.z << ") to ("
                                  << target.x << ", " << target.y << ", " << target.z << ")";
            }
        EXPECT_EQ(lost, 0u) << "of " << c.sources.size() * targets.size();
    }
}

namespace {

// The leg loop's rules for a ray that notes, at every reflection, whether
// it stands in a space it may not reach, or scatters energy into one: `cell`
// numbers the closed spaces of a room (-1 on a plane between two of them)
// and `probes` holds a point of each; `opening` tells whether a point of the
// plane x = 5 lies in an opening of it, through which alone rays may cross
// it. `local` turns room coordinates into those of cell, probes and opening.
struct StaysOnItsSide {
    TRoom& room;
    const std::function<int(TPoint3D)>& cell;
    const std::vector<TPoint3D>& probes;
    const std::function<bool(double, double)>& opening;
    const std::function<TPoint3D(TPoint3D)>& world;  // local coordinates to the room's
    const std::function<TPoint3D(TPoint3D)>& local;
    int start;
    TPoint3D last;         // the last point off the plane x = 5
    bool onPlane = false;  // the ray met x = 5 since `last`, at `there`
    TPoint3D there = TPoint3D();
    bool crossed = false, scattered = false, lost = false;
    void Receive(const Raio_st&, unsigned) {}
    int Accept(int P, unsigned) const { return P; }
    void Record(const Raio_st&, unsigned, int, double) {}
    void Reflect(Raio_st& ray, int plane, const TPoint3D& hit, unsigned, const TPoint3D& from) {
        room.PlaneInteraction(plane, ray, hit, nullptr);
        for (const TPoint3D& probe : probes)
            if (cell(probe) != start && room.ScatterReaches((unsigned)plane, hit, ray.v, world(probe), &from))
                scattered = true;
        const TPoint3D q = local(hit);
        const int c = cell(q);
        if (c >= 0 && c != start) crossed = true;
        if (!opening) return;
        const double tol = 1e-6;
        if (std::fabs(q.x - 5) <= tol) {
            if (!onPlane) there = q;
            onPlane = true;
            return;
        }
        if ((q.x > 5) != (last.x > 5)) {
            TPoint3D at = there;
            if (!onPlane) {
                const double t = (5 - last.x) / (q.x - last.x);
                at = P(5, last.y + t * (q.y - last.y), last.z + t * (q.z - last.z));
            }
            if (!opening(at.y, at.z)) crossed = true;
        }
        last = q;
        onPlane = false;
    }
    void Met(int) {}
    bool Stop(const Raio_st&, unsigned n, int P) {
        lost = P < 0;
        return lost || crossed || n >= 60;
    }
};

// The room turned about z by 0.5 rad and then about x by 0.3 rad (sign 1),
// or back (sign -1).
TPoint3D Turned(TPoint3D p, double sign) {
    const double a = sign * 0.5, b = sign * 0.3;
    if (sign > 0) {
        const TPoint3D q = P(p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a), p.z);
        return P(q.x, q.y * std::cos(b) - q.z * std::sin(b), q.y * std::sin(b) + q.z * std::cos(b));
    }
    const TPoint3D q = P(p.x, p.y * std::cos(b) - p.z * std::sin(b), p.y * std::sin(b) + p.z * std::cos(b));
    return P(q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a), q.z);
}

// Part of a partition x = 5 facing +x.
std::vector<TPoint3D> Partition(double y0, double y1, double z0, double z1) {
    return {P(5, y0, z0), P(5, y1, z0), P(5, y1, z1), P(5, y0, z1)};
}

// A room of the 10 x 4 x 3 m box's six walls and the faces `more`, each
// corner placed by `world`.
void BuildBoxWith(TRoom& room, const std::vector<std::vector<TPoint3D>>& more,
                  const std::function<TPoint3D(TPoint3D)>& world) {
    BuildShoeBox(room, 10, 4, 3, 0.1f, 0.1f);
    std::vector<std::vector<TPoint3D>> faces;
    for (unsigned p = 0; p < room.NumPlanes; p++) {
        faces.emplace_back();
        for (unsigned v = 0; v < room.plane[p]->NumVert; v++) faces.back().push_back(room.plane[p]->GetVertex((int)v));
    }
    faces.insert(faces.end(), more.begin(), more.end());
    room.DeletePlanes();
    for (const auto& f : faces) {
        std::vector<TPoint3D> g;
        for (const TPoint3D& v : f) g.push_back(world(v));
        TPlane pl = MakePlane(g);
        room.AddPlane(&pl);
    }
}

}  // namespace

// Rays sent from both sides of a partition straight at the edges where it
// meets the walls, the floor and the ceiling, at the corners where it meets
// two of them and at the mirror images of those edges in the outer walls
// (so that they run into them after a reflection) stay on their side of it
// and scatter nothing into the room beyond: in a 10 x 4 x 3 m room split at
// x = 5 by a partition of either orientation, drawn as one plane, as two
// faces back to back or as panels, with a second partition meeting the
// first (a T), with a floor slab between two storeys, turned off the axes,
// and with a door, through which alone rays pass.
TEST(PlaneIndex, RaysRunningIntoTheEdgesOfAPartitionStayOnItsSide) {
    enum Kind { kPlus, kMinus, kBackToBack, kPanels, kT, kSlab, kTurned, kTurnedPanels, kDoor };
    const struct {
        const char* name;
        Kind kind;
    } rooms[] = {
        {"partition facing +x", kPlus},
        {"partition facing -x", kMinus},
        {"partition of two faces back to back", kBackToBack},
        {"partition of 2 x 2 panels", kPanels},
        {"a second partition y = 2 meeting the first in a T", kT},
        {"a floor slab at z = 1.5 meeting the four walls", kSlab},
        {"partition, the room turned off the axes", kTurned},
        {"partition of 2 x 2 panels, the room turned off the axes", kTurnedPanels},
        {"partition with a door", kDoor},
    };
    const double tol = 1e-6;
    for (const auto& c : rooms) {
        SCOPED_TRACE(c.name);
        const bool turned = c.kind == kTurned || c.kind == kTurnedPanels;
        const std::function<TPoint3D(TPoint3D)> world = [&](TPoint3D p) { return turned ? Turned(p, 1.0) : p; };
        const std::function<TPoint3D(TPoint3D)> local = [&](TPoint3D p) { return turned ? Turned(p, -1.0) : p; };
        std::vector<std::vector<TPoint3D>> faces;
        auto partition = Partition;
        auto reversed = [](std::vector<TPoint3D> f) {
            std::reverse(f.begin(), f.end());
            return f;
        };
        // The edges that rays are sent at.
        std::vector<std::pair<TPoint3D, TPoint3D>> edges = {
            {P(5, 0, 3), P(5, 4, 3)}, {P(5, 0, 0), P(5, 4, 0)}, {P(5, 0, 0), P(5, 0, 3)}, {P(5, 4, 0), P(5, 4, 3)}};
        std::function<int(TPoint3D)> cell = [&](TPoint3D p) { return p.x < 5 - tol ? 0 : p.x > 5 + tol ? 1 : -1; };
        std::vector<TPoint3D> probes = {P(2.5, 2, 1.5), P(7.5, 2, 1.5)};
        std::function<bool(double, double)> opening;
        switch (c.kind) {
            case kPlus:
            case kTurned:
                faces.push_back(partition(0, 4, 0, 3));
                break;
            case kMinus:
                faces.push_back(reversed(partition(0, 4, 0, 3)));
                break;
            case kBackToBack:
                faces.push_back(partition(0, 4, 0, 3));
                faces.push_back(reversed(partition(0, 4, 0, 3)));
                break;
            case kPanels:
            case kTurnedPanels:
                for (double y : {0.0, 2.0})
                    for (double z : {0.0, 1.5}) faces.push_back(partition(y, y + 2, z, z + 1.5));
                edges.push_back({P(5, 2, 0), P(5, 2, 3)});
                edges.push_back({P(5, 0, 1.5), P(5, 4, 1.5)});
                break;
            case kT:
                faces.push_back(partition(0, 4, 0, 3));
                faces.push_back({P(5, 2, 0), P(5, 2, 3), P(10, 2, 3), P(10, 2, 0)});
                edges.push_back({P(5, 2, 0), P(5, 2, 3)});
                edges.push_back({P(5, 2, 3), P(10, 2, 3)});
                edges.push_back({P(5, 2, 0), P(10, 2, 0)});
                edges.push_back({P(10, 2, 0), P(10, 2, 3)});
                cell = [&](TPoint3D p) {
                    if (p.x < 5 - tol) return 0;
                    if (p.x <= 5 + tol) return -1;
                    return p.y < 2 - tol ? 1 : p.y > 2 + tol ? 2 : -1;
                };
                probes = {P(2.5, 2, 1.5), P(7.5, 1, 1.5), P(7.5, 3, 1.5)};
                break;
            case kSlab:
                faces.push_back({P(0, 0, 1.5), P(10, 0, 1.5), P(10, 4, 1.5), P(0, 4, 1.5)});
                edges = {{P(0, 0, 1.5), P(10, 0, 1.5)}, {P(10, 0, 1.5), P(10, 4, 1.5)},
                         {P(10, 4, 1.5), P(0, 4, 1.5)}, {P(0, 4, 1.5), P(0, 0, 1.5)}};
                cell = [&](TPoint3D p) { return p.z < 1.5 - tol ? 0 : p.z > 1.5 + tol ? 1 : -1; };
                probes = {P(5, 2, 0.75), P(5, 2, 2.25)};
                break;
            case kDoor:
                // A door 1 m wide and 2.1 m high in the middle of the partition.
                faces.push_back(partition(0, 1.5, 0, 3));
                faces.push_back(partition(2.5, 4, 0, 3));
                faces.push_back(partition(1.5, 2.5, 2.1, 3));
                edges.push_back({P(5, 1.5, 0), P(5, 1.5, 2.1)});
                edges.push_back({P(5, 2.5, 0), P(5, 2.5, 2.1)});
                edges.push_back({P(5, 1.5, 2.1), P(5, 2.5, 2.1)});
                cell = [](TPoint3D) { return 0; };
                probes.clear();
                opening = [&](double y, double z) { return y >= 1.5 - tol && y <= 2.5 + tol && z <= 2.1 + tol; };
                break;
        }
        TRoom room;
        BuildBoxWith(room, faces, world);
        room.IndexPlanes();  // for the scattered energy
        PlaneIndex index;
        index.Build(room.plane, room.NumPlanes);

        // Targets: points along each edge and their mirror images in the
        // floor, the ceiling and the outer walls.
        std::vector<TPoint3D> targets;
        for (const auto& e : edges)
            for (double t : {0.0, 0.1, 0.25, 1.0 / 3.0, 0.5, 0.7, 0.9, 1.0}) {
                const TPoint3D q = P(e.first.x + t * (e.second.x - e.first.x), e.first.y + t * (e.second.y - e.first.y),
                                     e.first.z + t * (e.second.z - e.first.z));
                for (const TPoint3D& image : {q, P(q.x, q.y, -q.z), P(q.x, q.y, 6 - q.z), P(q.x, -q.y, q.z),
                                              P(q.x, 8 - q.y, q.z), P(-q.x, q.y, q.z), P(20 - q.x, q.y, q.z)})
                    targets.push_back(image);
            }
        // Sources on both sides at these distances across the partition (or
        // the slab), among them (2, 2, 1.5), whose geodesic ray (2, 0, 1)/sqrt(5)
        // meets the partition's edge with the ceiling exactly.
        std::vector<TPoint3D> sources;
        for (double across : {1.0, 2.0, 3.7, 4.6, 5.5, 7.3, 9.1})
            for (const auto& yz : {std::make_pair(2.0, 1.5), std::make_pair(1.1, 0.7), std::make_pair(3.2, 2.4),
                                   std::make_pair(0.4, 1.3)}) {
                const TPoint3D s = c.kind == kSlab ? P(yz.second * 3, yz.first, across * 0.3)
                                                   : P(across, yz.first, yz.second);
                if (cell(s) >= 0) sources.push_back(s);  // not on the second partition of the T
            }
        unsigned crossed = 0, scattered = 0, lost = 0, rays = 0;
        auto follow = [&](TPoint3D source, TVector dir) {
            Raio_st ray(room.NumBands);
            ray.p = world(source);
            ray.v = dir;
            StaysOnItsSide rules{room, cell, probes, opening, world, local, cell(source), source};
            FollowRay(index, ray, rules);
            rays++;
            if ((rules.crossed || rules.scattered) && crossed + scattered < 3)
                ADD_FAILURE() << (rules.crossed ? "crossed" : "scattered") << " from (" << source.x << ", "
                              << source.y << ", " << source.z << ") along (" << dir.x << ", " << dir.y << ", "
                              << dir.z << ")";
            if (rules.crossed) crossed++;
            if (rules.scattered) scattered++;
            if (rules.lost) lost++;
        };
        if (c.kind != kSlab) follow(P(2, 2, 1.5), Normal(TVector(world(P(2, 0, 1)) - world(P(0, 0, 0)))));
        for (const TPoint3D& source : sources)
            for (const TPoint3D& target : targets) follow(source, Normal(TVector(world(target) - world(source))));
        EXPECT_EQ(crossed, 0u) << "of " << rays;
        EXPECT_EQ(scattered, 0u) << "of " << rays;
        EXPECT_EQ(lost, 0u) << "of " << rays;
    }
}

// A way that leaves a point at an edge goes through a plane meeting there
// when it heads out of the side it came from and both the way there and the
// way on pass in front of and behind the plane's outline (or of two panels
// lying in one plane): not when it turns back, only passes an edge of the
// outline (the inner corner of an L, the jamb of a door), or came from a
// point on the plane itself.
TEST(PlaneIndex, WaysLeavingAnEdgeThroughAPlaneAreToldFromWaysPastIt) {
    const std::function<TPoint3D(TPoint3D)> same = [](TPoint3D p) { return p; };
    TRoom split, panels, door, lroom;
    BuildBoxWith(split, {Partition(0, 4, 0, 3)}, same);
    std::vector<std::vector<TPoint3D>> four, jambs = {Partition(0, 1.5, 0, 3), Partition(2.5, 4, 0, 3),
                                                       Partition(1.5, 2.5, 2.1, 3)};
    for (double y : {0.0, 2.0})
        for (double z : {0.0, 1.5}) four.push_back(Partition(y, y + 2, z, z + 1.5));
    BuildBoxWith(panels, four, same);
    BuildBoxWith(door, jambs, same);
    BuildShoeBox(lroom, 1, 1, 1, 0.1f, 0.1f);
    ReplaceByPrism(lroom, LOutline(), 3);
    PlaneIndex a, b, c, d;
    a.Build(split.plane, split.NumPlanes);
    b.Build(panels.plane, panels.NumPlanes);
    c.Build(door.plane, door.NumPlanes);
    d.Build(lroom.plane, lroom.NumPlanes);
    // Where the geodesic ray (2, 0, 1)/sqrt(5) from (2, 2, 1.5) reflects on
    // the ceiling, a rounding error past the partition.
    const TPoint3D edge = P(5.0000000000000009, 2, 3.0000000000000004);
    const struct {
        const char* name;
        const PlaneIndex& index;
        TPoint3D pos, from;
        TVector dir;
        bool through;
    } cases[] = {
        {"from the ceiling on into the room beyond the partition", a, edge, P(2, 2, 1.5), TVector(2, 0, -1), true},
        {"turned back into its room", a, edge, P(2, 2, 1.5), TVector(-2, 0, -1), false},
        {"came from a point of the partition's plane", a, edge, P(5, 1, 1.5), TVector(2, 0, -1), false},
        {"in front of the upper panel, behind the lower one", b, P(5, 4, 1.5), P(1, 3, 3), TVector(4, -1, -1.5), true},
        {"from the floor at a door's jamb, behind the partition", c, P(5, 1.5, 0), P(2, 1, 1.5),
         TVector(2, -0.25, 1), true},
        {"from the floor at a door's jamb, through the door", c, P(5, 1.5, 0), P(2, 1, 1.5), TVector(2, 1, 1), false},
        {"from the floor at the L's inner corner, into its other arm", d, P(4, 4, 0), P(2, 6, 1.5),
         TVector(1, -1, 1), false},
        {"from the floor at the L's inner corner, out behind its wall", d, P(4, 4, 0), P(2, 6, 1.5),
         TVector(1, 1, 1), true},
    };
    for (const auto& k : cases) EXPECT_EQ(k.index.GoesThrough(k.dir, k.pos, k.from), k.through) << k.name;
}

// A ray that crosses a partition exactly on a seam between two of its
// triangles, or between two of its panels, where rounding can put the
// crossing outside both, meets the partition instead of going on to the
// wall beyond, and the visibility test does not see through the seam: the
// room is turned off the axes, so that the points of the seams round.
TEST(PlaneIndex, RaysThroughASeamOfAPartitionMeetIt) {
    const struct {
        const char* name;
        bool panels;
    } cases[] = {{"one plane, on the seam of its two triangles", false}, {"2 x 2 panels, on every seam", true}};
    const std::function<TPoint3D(TPoint3D)> world = [](TPoint3D p) { return Turned(p, 1.0); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<TPoint3D>> partition;
        if (c.panels) {
            for (double y : {0.0, 2.0})
                for (double z : {0.0, 1.5}) partition.push_back(Partition(y, y + 2, z, z + 1.5));
        } else {
            partition.push_back(Partition(0, 4, 0, 3));
        }
        TRoom room;
        BuildBoxWith(room, partition, world);
        const unsigned first = room.NumPlanes - (unsigned)partition.size();  // the partition's planes
        PlaneIndex index;
        index.Build(room.plane, room.NumPlanes);
        // The seams: the triangles' edges that do not lie on the partition's outline.
        std::vector<std::pair<TPoint3D, TPoint3D>> seams;
        for (unsigned p = first; p < room.NumPlanes; p++)
            for (unsigned t = 0; t < room.plane[p]->NumTriang; t++) {
                const TTriangle& tr = room.plane[p]->triangulo[t];
                const TPoint3D v[3] = {tr.p0, tr.p1, tr.p2};
                for (int k = 0; k < 3; k++) {
                    const TPoint3D a = v[k], b = v[(k + 1) % 3];
                    const TPoint3D m = Turned(P((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2), -1.0);
                    const bool outline = std::fabs(m.y) < 1e-9 || std::fabs(m.y - 4) < 1e-9 ||
                                         std::fabs(m.z) < 1e-9 || std::fabs(m.z - 3) < 1e-9;
                    if (!outline) seams.push_back({a, b});
                }
            }
        ASSERT_FALSE(seams.empty());
        unsigned rays = 0, slipped = 0, missed = 0, seen = 0;
        for (const TPoint3D& s : {P(1, 2, 1.5), P(2.5, 1, 0.5), P(3, 3.5, 2.5), P(4.5, 0.5, 2.8)}) {
            const TPoint3D source = world(s);
            for (const auto& seam : seams)
                for (int k = 1; k < 200; k++) {
                    const double a = k / 200.0;
                    const TPoint3D on = seam.first + (seam.second - seam.first) * a;
                    const TVector dir = Normal(TVector(on - source));
                    TPoint3D hit;
                    double d = 0.0;
                    rays++;
                    // A test of every plane in turn slips through some seams...
                    if (NearestByEveryPlane(room, dir, source, room.NumPlanes, hit, d) < (int)first) slipped++;
                    // ... the index meets the partition there.
                    // ... the index meets the partition there; where no plane lies
                    // beyond, it leaves the seam to the edge search, as the leg
                    // loop asks it.
                    int met = index.Nearest(dir, source, room.NumPlanes, hit, d);
                    if (met < 0) met = index.NearestAtEdge(dir, source, room.NumPlanes, nullptr, hit, d);
                    if (met < (int)first) missed++;
                    const TPoint3D beyond = source + (on - source) * 2.0;
                    if (!index.Blocked(source, beyond, room.NumPlanes)) seen++;
                }
        }
        EXPECT_GT(slipped, 0u) << "of " << rays << ": no ray met a seam's rounding";
        EXPECT_EQ(missed, 0u) << "of " << rays;
        EXPECT_EQ(seen, 0u) << "of " << rays;
    }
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
            // A corner of the outline where triangles meet, which rounding
            // puts outside each of them, lies on the seam between them: the
            // index's visibility test finds it hidden.
            const bool corner = &p - points.data() < (std::ptrdiff_t)outline.size();
            const bool hidden = HiddenByEveryPlane(room, from, to, room.NumPlanes);
            if (!corner || hidden) {
                EXPECT_EQ(index.Blocked(from, to, room.NumPlanes), hidden);
            }
        }
        // Both answers occur.
        EXPECT_GT(inside, points.size() / 4);
        EXPECT_LT(inside, points.size());
    }
}
