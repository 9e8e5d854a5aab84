#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Sanitized.h"
#include "SurfaceUnion.h"

namespace {

double Area(const SurfaceOutline& p) {
    double a = 0.0;
    for (size_t k = 0; k < p.size(); k++) {
        const SurfacePoint &s = p[k], &t = p[(k + 1) % p.size()];
        a += s[0] * t[1] - t[0] * s[1];
    }
    return 0.5 * a;
}

// A fan from corner (0, 0) of the square [0, 2] x [0, 2] over `extra`
// vertices on its right edge, `step` apart from (2, 0) up.
std::vector<SurfaceTriangle> FannedSquare(int extra, double step) {
    std::vector<SurfacePoint> chain = {{2, 0}};
    for (int k = 1; k <= extra; k++) chain.push_back({2, k * step});
    chain.push_back({2, 2});
    std::vector<SurfaceTriangle> t;
    for (size_t k = 0; k + 1 < chain.size(); k++) t.push_back({SurfacePoint{0, 0}, chain[k], chain[k + 1]});
    t.push_back({SurfacePoint{0, 0}, SurfacePoint{2, 2}, SurfacePoint{0, 2}});
    return t;
}

// The triangles of a and of b.
std::vector<SurfaceTriangle> Join(std::vector<SurfaceTriangle> a, const std::vector<SurfaceTriangle>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    std::string name;
    std::vector<SurfaceTriangle> triangles;
    size_t outlines;      // outlines that come out
    double area;          // they cover together
    size_t mostCorners;   // of any of them
};

}  // namespace

TEST(SurfaceUnion, TrianglesOfAFaceGiveItsOutlineWhateverTheCut) {
    const double third = 2.0 / 3.0;
    const std::vector<Case> cases = {
        {"fan over 400 vertices 0.1 mm apart", FannedSquare(400, 1e-4), 1, 4.0, 4},
        {"fan over 1.6 mm spacing", FannedSquare(300, 1.6e-3), 1, 4.0, 4},
        // T-junction: the lower half one triangle, the upper cut at a vertex
        // on the shared diagonal that the lower one does not have.
        {"T-junction",
         {{SurfacePoint{0, 0}, SurfacePoint{2, 0}, SurfacePoint{2, 2}},
          {SurfacePoint{0, 0}, SurfacePoint{third * 2, third * 2}, SurfacePoint{0, 2}},
          {SurfacePoint{third * 2, third * 2}, SurfacePoint{2, 2}, SurfacePoint{0, 2}}},
         1, 4.0, 4},
        // A sliver 0.5 mm wide along the bottom edge, the rest of the square
        // beside it.
        {"sliver along an edge",
         {{SurfacePoint{0, 0}, SurfacePoint{2, 0}, SurfacePoint{2, 5e-4}},
          {SurfacePoint{0, 0}, SurfacePoint{2, 5e-4}, SurfacePoint{2, 2}},
          {SurfacePoint{0, 0}, SurfacePoint{2, 2}, SurfacePoint{0, 2}}},
         1, 4.0, 4},
        // Two halves a hair apart up to 1.5 m, joined above: a crack 0.2 mm
        // wide from the edge, which the surface closes over.
        {"crack thinner than the tolerance",
         {{SurfacePoint{0, 0}, SurfacePoint{1, 0}, SurfacePoint{1, 2}},
          {SurfacePoint{0, 0}, SurfacePoint{1, 2}, SurfacePoint{0, 2}},
          {SurfacePoint{1.0002, 0}, SurfacePoint{2, 0}, SurfacePoint{2, 2}},
          {SurfacePoint{1.0002, 0}, SurfacePoint{2, 2}, SurfacePoint{1.0002, 1.5}},
          {SurfacePoint{1.0002, 1.5}, SurfacePoint{2, 2}, SurfacePoint{1, 2}},
          {SurfacePoint{1.0002, 1.5}, SurfacePoint{1, 2}, SurfacePoint{1, 1.5}}},
         1, 4.0, 4},
        // Corners of the cut 0.8 mm and 0.3 mm from a true corner, on the
        // two edges that meet there: the corner stays where it is.
        {"cut beside a corner",
         {{SurfacePoint{0, 2}, SurfacePoint{0, 0}, SurfacePoint{2 - 8e-4, 0}},
          {SurfacePoint{0, 2}, SurfacePoint{2 - 8e-4, 0}, SurfacePoint{2, 0}},
          {SurfacePoint{0, 2}, SurfacePoint{2, 0}, SurfacePoint{2, 3e-4}},
          {SurfacePoint{0, 2}, SurfacePoint{2, 3e-4}, SurfacePoint{2, 2}}},
         1, 4.0, 4},
        // Triangles of no area add nothing.
        {"degenerate",
         {{SurfacePoint{0, 0}, SurfacePoint{1, 1}, SurfacePoint{2, 2}}}, 0, 0.0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<SurfaceOutline> out = JoinSurface(c.triangles, 1e-6, 1e-3);
        ASSERT_EQ(out.size(), c.outlines) << c.name;
        double area = 0.0;
        size_t most = 0;
        for (const SurfaceOutline& o : out) {
            EXPECT_GT(Area(o), 0.0) << c.name << ": counter-clockwise";
            area += Area(o);
            most = std::max(most, o.size());
        }
        EXPECT_NEAR(area, c.area, 1e-6) << c.name;
        EXPECT_LE(most, c.mostCorners) << c.name;
    }
}

TEST(SurfaceUnion, ASurfaceAroundAHoleIsCutThroughItAndAHairlineHoleIsClosed) {
    // A 4 x 4 square around a hole of side `hole` at its centre, of eight
    // triangles.
    auto ring = [](double hole) {
        const double a = 2 - hole / 2, b = 2 + hole / 2;
        const SurfacePoint o[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, i[4] = {{a, a}, {b, a}, {b, b}, {a, b}};
        std::vector<SurfaceTriangle> t;
        for (int k = 0; k < 4; k++) {
            t.push_back({o[k], o[(k + 1) % 4], i[(k + 1) % 4]});
            t.push_back({o[k], i[(k + 1) % 4], i[k]});
        }
        return t;
    };
    for (double hole : {1.0, 0.003}) {
        const std::vector<SurfaceOutline> out = JoinSurface(ring(hole), 1e-6, 1e-3);
        ASSERT_EQ(out.size(), 2u) << hole;
        double area = 0.0;
        for (const SurfaceOutline& o : out) area += Area(o);
        EXPECT_NEAR(area, 16.0 - hole * hole, 1e-9) << hole;
    }
    const std::vector<SurfaceOutline> closed = JoinSurface(ring(0.0004), 1e-6, 1e-3);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].size(), 4u);
}

// A 20 x 10 m wall around two 0.3 x 0.3 m openings side by side, of
// strips and pieces between the openings: the surface is cut through both,
// into simple outlines without holes that cover the wall less its openings.
TEST(SurfaceUnion, ASurfaceAroundTwoHolesIsCutThroughBoth) {
    std::vector<SurfaceTriangle> t;
    auto quad = [&t](SurfacePoint p, SurfacePoint q, SurfacePoint r, SurfacePoint s) {
        t.push_back({p, q, r});
        t.push_back({p, r, s});
    };
    quad({0, 0}, {20, 0}, {20, 5}, {0, 5});
    quad({0, 5.3}, {20, 5.3}, {20, 10}, {0, 10});
    quad({0, 5}, {6, 5}, {6, 5.3}, {0, 5.3});
    quad({6.3, 5}, {12, 5}, {12, 5.3}, {6.3, 5.3});
    quad({12.3, 5}, {20, 5}, {20, 5.3}, {12.3, 5.3});
    const std::vector<SurfaceOutline> out = JoinSurface(t, 1e-6, 1e-3);
    ASSERT_EQ(out.size(), 3u);
    double area = 0.0;
    for (const SurfaceOutline& o : out) {
        EXPECT_GT(Area(o), 0.0);
        area += Area(o);
    }
    EXPECT_NEAR(area, 200.0 - 2 * 0.09, 1e-9);
}

// A wall beside a door: the jamb one edge of the panel left of it, the
// lintel over the opening [1, 2] x [2, 3]. Whatever stands a hair past the
// jamb, the opening keeps its corner and the jamb stays straight to the
// floor (filling the strip between the jamb and a lintel's corner 0.12 mm
// past it made the jamb lean by that all the way down), and a crack left
// between the lintel's side and the panel closes.
TEST(SurfaceUnion, ACornerAHairPastAnOpeningsEdgeLeavesTheOpeningAsItIs) {
    using Q = SurfacePoint;
    // The panel [0, 1] x [0, 3], fanned from (0, 0) over a run at the
    // jamb's foot.
    std::vector<SurfaceTriangle> panel;
    const std::vector<Q> jamb = {{1, 0}, {1, 0.0007}, {1, 0.0028}, {1, 0.0382}, {1, 3}};
    for (size_t k = 0; k + 1 < jamb.size(); k++) panel.push_back({Q{0, 0}, jamb[k], jamb[k + 1]});
    panel.push_back({Q{0, 0}, Q{1, 3}, Q{0, 3}});
    // The panel fanned from the jamb's foot, with a needle of no area along
    // the jamb up to the lintel.
    const std::vector<SurfaceTriangle> fannedFromTheJamb = {
        {Q{1, 0}, Q{1, 2}, Q{1, 3}}, {Q{1, 0}, Q{1, 3}, Q{0, 3}}, {Q{1, 0}, Q{0, 3}, Q{0, 0}}};
    // The lintel fanned from its far top corner over its side, a corner at
    // (x, 2.5) (on the jamb's line, or 0.2 mm off it: a crack), and over its
    // underside from its corner (y, 2), by a corner 0.12 mm past the jamb
    // where y is on the jamb.
    auto lintel = [](double x, double y) {
        std::vector<SurfaceTriangle> t = {{Q{2, 3}, Q{1, 3}, Q{x, 2.5}}, {Q{2, 3}, Q{x, 2.5}, Q{y, 2}}};
        if (y < 1.00012) t.push_back({Q{2, 3}, Q{y, 2}, Q{1.00012, 2}}), y = 1.00012;
        t.push_back({Q{2, 3}, Q{y, 2}, Q{2, 2}});
        return t;
    };
    struct Wall {
        const char* name;
        std::vector<SurfaceTriangle> triangles;
    };
    const std::vector<Wall> walls = {
        {"a lintel's corner past the jamb", Join(panel, lintel(1, 1))},
        {"and a crack beside the lintel's side", Join(panel, lintel(1.0002, 1))},
        {"the panel fanned from the jamb's foot", Join(fannedFromTheJamb, lintel(1, 1))},
        {"the lintel's side leaning 0.2 mm past the jamb to its corner", Join(panel, lintel(1, 1.0002))},
    };
    for (const Wall& w : walls) {
        const std::vector<SurfaceOutline> out = JoinSurface(w.triangles, 1e-6, 1e-3);
        ASSERT_EQ(out.size(), 1u) << w.name;
        EXPECT_NEAR(Area(out[0]), 4.0, 1e-4) << w.name;
        bool corner = false;
        for (const SurfacePoint& q : out[0]) {
            corner = corner || (std::fabs(q[0] - 1.0) < 1e-12 && std::fabs(q[1] - 2.0) < 1e-12);
            // Below the lintel, nothing stands past the jamb.
            EXPECT_TRUE(q[1] > 2.0 - 1e-12 || q[0] < 1.0 + 1e-12) << w.name << ": (" << q[0] << ", " << q[1] << ")";
        }
        EXPECT_TRUE(corner) << w.name << ": the opening's corner";
        EXPECT_EQ(out[0].size(), 6u) << w.name;
    }
}

// The corners that rounding left along a straight edge (each a few
// micrometres off it) go; a step of a millimetre stays.
TEST(SurfaceUnion, RoundedCornersAlongAnEdgeGoAndRealStepsStay) {
    SurfaceOutline outline = {{0.0, 0.0}};
    for (int k = 1; k < 40; k++) outline.push_back({0.1 * k, k % 2 ? 4e-6 : -3e-6});
    outline.push_back({4.0, 0.0});
    outline.push_back({4.0, 3.0});
    outline.push_back({2.0, 3.0});
    outline.push_back({2.0, 3.001});
    outline.push_back({0.0, 3.001});
    DropStraightCorners(outline, 3.5e-5);
    const SurfaceOutline expected = {{0.0, 0.0}, {4.0, 0.0}, {4.0, 3.0}, {2.0, 3.0}, {2.0, 3.001}, {0.0, 3.001}};
    ASSERT_EQ(outline.size(), expected.size());
    for (size_t k = 0; k < expected.size(); k++) {
        EXPECT_EQ(outline[k][0], expected[k][0]) << k;
        EXPECT_EQ(outline[k][1], expected[k][1]) << k;
    }
}

// The triangles of a face of a cut, rounded dome, whose cracks along its
// edges fill with many slivers that overlap one another: the union of
// those is one the library's sweep of several sets at once fails on now
// and then, as its curves fall in memory (once in some 25 joins), which
// crashed the judgement. Joined over and over, it gives the same outline
// every time. A corner that is not a number leaves the surface as drawn.
TEST(SurfaceUnion, AFaceWhoseCracksFillWithOverlappingSliversIsJoinedEveryTime) {
    std::ifstream in(std::string(ORVEX_TEST_DATA) + "/judgement/dome_face_cut_and_rounded.txt");
    std::string line;
    while (in.peek() == '#') std::getline(in, line);
    auto number = [&in]() {
        std::string text;
        in >> text;
        return std::strtod(text.c_str(), nullptr);
    };
    const double within = number(), thin = number();
    const size_t count = (size_t)number();
    std::vector<SurfaceTriangle> t(count);
    double drawn = 0.0;
    for (SurfaceTriangle& tr : t) {
        for (SurfacePoint& q : tr) q = {number(), number()};
        drawn += std::fabs(Area({tr[0], tr[1], tr[2]}));
    }
    ASSERT_TRUE(in) << "the triangles are read whole";
    ASSERT_EQ(count, 99u);
    for (int k = 0; k < (kSanitized ? 3 : 12); k++) {
        const std::vector<SurfaceOutline> out = JoinSurface(t, within, thin);
        ASSERT_EQ(out.size(), 1u) << "join " << k;
        EXPECT_NEAR(Area(out[0]), drawn, 1e-3 * drawn) << "join " << k;
    }
    t[40][1][0] = std::nan("");
    EXPECT_TRUE(JoinSurface(t, within, thin).empty());
}
