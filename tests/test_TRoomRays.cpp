#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "GeodesicCount.h"
#include "ProjectFiles.h"
#include "TRoom.h"

namespace {

std::vector<TVector> Directions(unsigned int count) {
    std::vector<TVector> dirs(count < 12 ? 12 : count, TVector(9, 9, 9));
    TRoom::CreateRaysDirections(count, dirs.data());
    return dirs;
}

double AngleDeg(const TVector& a, const TVector& b) {
    double c = (a * b) / (a.Module() * b.Module());
    if (c > 1.0) c = 1.0;
    return std::acos(c) * 180.0 / M_PI;
}

}  // namespace

TEST(RayDirections, CountRoundingFollowsTheGeodesicRule) {
    const std::vector<std::pair<unsigned, unsigned>> cases = {
        {65, 42}, {1002, 1002}, {100, 92}, {12, 12}, {42, 42}, {20000, 20252}, {10002, 10242}, {71, 42}, {72, 92},
        {12, 12}, {11, 2}};
    for (const auto& c : cases) EXPECT_EQ(TRoom::RoundRayCount(c.first), c.second) << c.first;
}

// The nearest count of the ray pattern, as the window names it: against
// every count of the pattern, also where the rounding by the square root
// gives the other neighbour (28 to 31 round to 12; 42 is nearer).
TEST(RayDirections, NearestGeodesicCountIsTheNearestOfAllCounts) {
    std::vector<unsigned> counts = {0u, 1u, 4294967295u, 4294841762u, 4294900000u};
    for (unsigned n = 0; n < 30000; n++) counts.push_back(n);
    for (unsigned n : counts) {
        unsigned long long best = 12;
        for (unsigned long long k = 1; 10 * k * k + 2 <= 0xFFFFFFFFull; k++) {
            const unsigned long long c = 10 * k * k + 2;
            const unsigned long long d = c > n ? c - n : n - c, bd = best > n ? best - n : n - best;
            if (d < bd) best = c;
            if (c > n) break;  // farther counts only grow apart
        }
        ASSERT_EQ(NearestGeodesicCount(n), best) << n;
    }
    EXPECT_EQ(NearestGeodesicCount(30), 42u);
    EXPECT_EQ(TRoom::RoundRayCount(30), 12u);
    EXPECT_EQ(NearestGeodesicCount(20000), 20252u);
}

TEST(RayDirections, GeodesicSetsAreDistinctUnitVectorsCoveringTheSphere) {
    // count, k, smallest angle between two directions (degrees)
    const std::vector<std::tuple<unsigned, unsigned, double>> cases = {
        {12, 1, 63.43}, {42, 2, 31.72}, {92, 3, -1}, {1002, 10, -1}};
    for (const auto& c : cases) {
        const unsigned n = std::get<0>(c), k = std::get<1>(c);
        ASSERT_EQ(n, 10 * k * k + 2);
        const std::vector<TVector> dirs = Directions(n);
        double smallest = 180.0;
        TVector sum;
        for (unsigned i = 0; i < n; i++) {
            EXPECT_NEAR(dirs[i].Module(), 1.0, 1e-12) << n << " #" << i;
            sum += dirs[i];
            for (unsigned j = i + 1; j < n; j++) smallest = std::min(smallest, AngleDeg(dirs[i], dirs[j]));
        }
        // Nearly even cover: no two directions closer than half the edge
        // angle of the icosahedron divided by k, and the set is balanced.
        EXPECT_GT(smallest, 63.43 / k / 2.0) << n;
        if (std::get<2>(c) > 0) {
            EXPECT_NEAR(smallest, std::get<2>(c), 0.01) << n;
        }
        EXPECT_NEAR(sum.Module() / n, 0.0, 0.02) << n;
    }
}

TEST(RayDirections, TheSetStartsWithTheIcosahedronAndTheFirstEdgeMidpoint) {
    const std::vector<TVector> dirs = Directions(42);
    const double S = 2.0 / std::sqrt(5.0), h = std::sqrt(5.0) / 5.0;
    EXPECT_EQ(dirs[0], TVector(0, 0, 1));
    EXPECT_EQ(dirs[11], TVector(0, 0, -1));
    for (int i = 1; i <= 5; i++) {
        EXPECT_NEAR(dirs[i].x, S * std::cos(i * 72.0 * M_PI / 180.0), 1e-12);
        EXPECT_NEAR(dirs[i].y, S * std::sin(i * 72.0 * M_PI / 180.0), 1e-12);
        EXPECT_NEAR(dirs[i].z, h, 1e-12);
        EXPECT_NEAR(dirs[5 + i].x, S * std::cos((i * 72.0 + 36.0) * M_PI / 180.0), 1e-12);
        EXPECT_NEAR(dirs[5 + i].y, S * std::sin((i * 72.0 + 36.0) * M_PI / 180.0), 1e-12);
        EXPECT_NEAR(dirs[5 + i].z, -h, 1e-12);
    }
    // Neighbouring vertices of the icosahedron are 63.43 degrees apart.
    EXPECT_NEAR(AngleDeg(dirs[0], dirs[1]), 63.4349, 1e-3);
    EXPECT_NEAR(AngleDeg(dirs[1], dirs[6]), 63.4349, 1e-3);
    EXPECT_NEAR(dirs[12].x, 0.162460, 1e-6);
    EXPECT_NEAR(dirs[12].y, 0.500000, 1e-6);
    EXPECT_NEAR(dirs[12].z, 0.850651, 1e-6);
    // The larger sets begin with the same twelve vertices.
    const std::vector<TVector> big = Directions(1002);
    for (int i = 0; i < 12; i++) EXPECT_EQ(big[i], dirs[i]) << i;
}

TEST(RayDirections, CountsBetweenTheRuleAndBelowTwelveAreTruncated) {
    // 65 gives trunc(sqrt(6.3)) = 2: 42 directions written, the rest untouched.
    std::vector<TVector> dirs(65, TVector(9, 9, 9));
    TRoom::CreateRaysDirections(65, dirs.data());
    EXPECT_NEAR(dirs[41].Module(), 1.0, 1e-12);
    EXPECT_EQ(dirs[42], TVector(9, 9, 9));
    // Fewer than 12 (even 0): the twelve vertices only.
    for (double n : {0.0, 5.0, 11.0}) {
        std::vector<TVector> few(13, TVector(9, 9, 9));
        TRoom::CreateRaysDirections(n, few.data());
        EXPECT_EQ(few[11], TVector(0, 0, -1));
        EXPECT_EQ(few[12], TVector(9, 9, 9));
    }
}

// Counts whose rounding goes up to the next set (q = 3 rounds to k = 2)
// still get only the largest set that fits in a table of that many entries.
TEST(RayDirections, ACountBetweenTwoSetsGetsTheSetThatFitsItsTable) {
    // count, directions written
    const std::vector<std::pair<double, unsigned>> cases = {
        {32, 12}, {41, 12}, {41.9, 12}, {42, 42}, {80, 42}, {150, 92}, {1001, 812}, {1002, 1002}};
    for (const auto& c : cases) {
        // Room to spare, so that a set too large shows instead of overrunning.
        std::vector<TVector> dirs(2 * (size_t)c.first + 64, TVector(9, 9, 9));
        TRoom::CreateRaysDirections(c.first, dirs.data());
        EXPECT_NEAR(dirs[c.second - 1].Module(), 1.0, 1e-12) << c.first;
        EXPECT_EQ(dirs[c.second], TVector(9, 9, 9)) << c.first;
    }
}

// The tracer writes its rounded count back into the source: both must round
// alike, apart from the source's smallest set of 12.
TEST(RayDirections, SourcesAndTheTracerRoundCountsAlike) {
    std::vector<unsigned> counts = {4294967295u, 4294967294u, 4294865762u, 4294865761u};
    for (unsigned n = 0; n < 25000; n++) counts.push_back(n);
    for (unsigned n : counts) {
        const unsigned traced = TRoom::RoundRayCount(n);
        ASSERT_EQ(TSource::GeodesicRayCount(n), std::max(traced, 12u)) << n;
        ASSERT_EQ(TRoom::RoundRayCount(traced), traced) << n;
    }
}

TEST(RayDirections, GravaRaiosWritesOneNumberedLinePerDirection) {
    TempFolder dir;
    TRoom room;
    room.SetNumRays(12);
    const std::vector<TVector> dirs = Directions(12);
    const std::string file = dir.File("rays.txt");
    room.GravaRaios(file.c_str(), dirs.data());
    const std::string text = ReadTextFile(file);
    EXPECT_EQ(text.rfind("1 0.000 0.000 1.000\n", 0), 0u);
    EXPECT_NE(text.find("\n2 0.276 0.851 0.447\n"), std::string::npos);
    EXPECT_NE(text.find("\n12 0.000 0.000 -1.000\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);

    ErrorLog log;
    room.GravaRaios(dir.File("missing/rays.txt").c_str(), dirs.data());
    EXPECT_FALSE(log.Messages().empty());
}

// The tracer takes a set's directions in an order whose every beginning
// covers the sphere: the first n of them leave no direction of the set
// farther from the nearest of them than 1.5 times the edge angle of a whole
// set of n, and they balance out. The set's own order (the vertices, then
// edge by edge and face by face) covers one region after the other.
TEST(RayDirections, EveryBeginningOfTheTracingOrderCoversTheSphere) {
    const unsigned count = 4842;
    const std::vector<TVector> dirs = Directions(count);
    const std::vector<unsigned int> order = TRoom::SpreadingOrder(dirs.data(), count);
    ASSERT_EQ(order.size(), count);
    std::vector<char> seen(count, 0);
    for (unsigned int i : order) {
        ASSERT_LT(i, count);
        EXPECT_FALSE(seen[i]) << i;
        seen[i] = 1;
    }
    // The directions of the set beyond the widest gap left by the first n.
    auto widestGap = [&](const std::vector<unsigned int>& taken, unsigned n) {
        double farthest = 1.0;  // cosine
        for (const TVector& d : dirs) {
            double nearest = -1.0;
            for (unsigned i = 0; i < n; i++) nearest = std::max(nearest, d * dirs[taken[i]]);
            farthest = std::min(farthest, nearest);
        }
        return std::acos(std::min(farthest, 1.0)) * 180.0 / M_PI;
    };
    std::vector<unsigned int> plain(count);
    for (unsigned i = 0; i < count; i++) plain[i] = i;
    for (unsigned n : {42u, 162u, 642u, 1000u, 2402u}) {
        const double edge = 63.43 / std::sqrt((n - 2) / 10.0);
        EXPECT_LT(widestGap(order, n), 1.5 * edge) << n;
        TVector sum;
        for (unsigned i = 0; i < n; i++) sum += dirs[order[i]];
        EXPECT_LT(sum.Module() / n, 0.06) << n;
        if (n >= 162) {
            EXPECT_GT(widestGap(plain, n), 1.5 * edge) << n << ": the set's own order";
        }
    }
}

// A large set is spread in blocks of neighbouring directions, each traced
// whole (rays that travel alike one after the other), and the blocks in an
// order whose every beginning still covers the sphere: the first n blocks
// leave no direction of the set farther from the nearest of their
// directions than 1.5 times the edge angle of a whole set of n directions.
TEST(RayDirections, ALargeSetIsSpreadInBlocksOfNeighbouringDirections) {
    const unsigned count = 250002;  // frequency 158
    const std::vector<TVector> dirs = Directions(count);
    const std::vector<unsigned int> order = TRoom::SpreadingOrder(dirs.data(), count);
    ASSERT_EQ(order.size(), count);
    std::vector<char> seen(count, 0);
    unsigned breaks = 0;
    for (size_t k = 0; k < order.size(); k++) {
        ASSERT_LT(order[k], count);
        ASSERT_FALSE(seen[order[k]]) << order[k];
        seen[order[k]] = 1;
        if (k > 0 && order[k] != order[k - 1] + 1) breaks++;
    }
    const unsigned size = (count + TRoom::kSpreadBlocks - 1) / TRoom::kSpreadBlocks;
    EXPECT_GE(size, 2u);
    EXPECT_LT(breaks, TRoom::kSpreadBlocks);
    for (unsigned n : {42u, 162u, 642u}) {
        double farthest = 1.0;  // cosine, over every 97th direction of the set
        for (unsigned d = 0; d < count; d += 97) {
            double nearest = -1.0;
            for (unsigned i = 0; i < n * size; i++) nearest = std::max(nearest, dirs[d] * dirs[order[i]]);
            farthest = std::min(farthest, nearest);
        }
        const double gap = std::acos(std::min(farthest, 1.0)) * 180.0 / M_PI;
        EXPECT_LT(gap, 1.5 * 63.43 / std::sqrt((n - 2) / 10.0)) << n << " blocks";
    }
}
