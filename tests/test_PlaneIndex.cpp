#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ConcertHall.h"
#include "MathFunctions.h"
#include "PlaneIndex.h"
#include "ShoeBox.h"
#include "TRoom.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// The search as a test of every plane in index order: the reference that
// the index must agree with exactly.
int EveryPlane(const TRoom& room, TVector dir, TPoint3D pos, unsigned excluded, TPoint3D& hit, double& distance) {
    distance = 1.7976931348623158e+307;
    int found = -1;
    for (unsigned p = 0; p < room.NumPlanes; p++) {
        if (p == excluded) continue;
        const TPlane* pl = room.plane[p];
        if (pl->normal * dir == 0.0) continue;
        const TPoint3D h = IntersectionLineAndPlane(dir, pos, pl->normal, pl->GetVertex(0));
        const TVector ahead(h - pos);
        if (!(dir * ahead > 0.0)) continue;
        const double d = ahead.Module();
        if (d < distance && pl->Contains(h) >= 0) {
            distance = d;
            found = (int)p;
            hit = h;
        }
    }
    return found;
}

bool HiddenByEveryPlane(const TRoom& room, TPoint3D from, TPoint3D to, unsigned excluded) {
    const TVector u(to - from);
    TPoint3D hit;
    double d = 0.0;
    if (EveryPlane(room, u, from, excluded, hit, d) < 0) return false;
    return (float)u.Module() > (float)d;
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
    for (int start = 0; start < 3000; start++) {
        // Starts inside the hall and around it; directions of every kind,
        // some along the axes and some not of unit length.
        const bool outside = start % 5 == 0;
        TPoint3D pos = outside ? P(-8 + 48 * in(rng), -5 + 30 * in(rng), -3 + 18 * in(rng))
                               : P(0.5 + 31 * in(rng), 0.5 + 19 * in(rng), 0.2 + 11.6 * in(rng));
        TVector dir = start % 7 == 0 ? axes[start % 6] : TVector(unit(rng), unit(rng), unit(rng)) * (0.5 + in(rng));
        unsigned excluded = room.NumPlanes;
        // Follow the ray over several reflections: from then on every leg
        // starts on a plane, which is left out of the next search.
        for (int leg = 0; leg < 12; leg++, legs++) {
            TPoint3D expectedHit, hit;
            double expectedDistance = 0.0, distance = 0.0;
            const int expected = EveryPlane(room, dir, pos, excluded, expectedHit, expectedDistance);
            const int found = index.Nearest(dir, pos, excluded, hit, distance);
            ASSERT_EQ(found, expected) << "start " << start << " leg " << leg;
            if (found < 0) break;
            met++;
            ASSERT_EQ(hit, expectedHit) << "start " << start << " leg " << leg;
            ASSERT_EQ(distance, expectedDistance) << "start " << start << " leg " << leg;
            if (found == 0 || found == 1 || found == (int)room.NumPlanes - 1 || found == 2) {
                TPoint3D h2;
                double d2 = 0.0;
                const unsigned other = found == 0 ? 1u : found == 1 ? 0u : found == 2 ? room.NumPlanes - 1 : 2u;
                if (EveryPlane(room, dir, pos, found, h2, d2) == (int)other && d2 == distance) ties++;
            }
            const TVector n = room.plane[found]->normal;
            dir = dir - n * (2.0 * (dir * n));
            pos = hit;
            excluded = (unsigned)found;
        }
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
            const int p = EveryPlane(room, TVector(in(rng) - 0.5, in(rng) - 0.5, in(rng) - 0.5), from, room.NumPlanes,
                                     hit, d);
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
