/*
 * Checks TTriangle's derived values, equality and file output, and its two ways of cutting a
 * triangle, then TTetraedro's volume and solid angle. Split fans a triangle into equal parts from
 * the vertex opposite its longest edge. SplitByArea halves until every piece is within a limit.
 * Both fill an array the caller sizes. Edge A is p0-p1, B is p1-p2 and C is p2-p0, as the split
 * cases show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "TTriangle.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

void ExpectPoint(TPoint3D a, TPoint3D b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// WriteOnFile takes a FILE*, so the output goes to a temporary file that is rewound and read back.
std::string WriteToString(const std::vector<TTriangle>& tris) {
    FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    for (const TTriangle& t : tris) t.WriteOnFile(f);
    std::rewind(f);
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s += (char)c;
    std::fclose(f);
    return s;
}

}  // namespace

TEST(TTriangle, GeometryOfAKnownTriangle) {
    TTriangle t(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    EXPECT_FLOAT_EQ(t.area, 0.5f);
    ExpectPoint(t.center, P(1.0 / 3, 1.0 / 3, 0));
    EXPECT_EQ(t.TriangleNormal(), TVector(0, 0, 1));
    // Vertex indices wrap modulo three, so 3 gives p0 and 4 gives p1.
    EXPECT_EQ(t.GetVertex(4), t.p1);
    EXPECT_EQ(t.GetVertex(3), t.p0);
    t.InvertSequence();
    EXPECT_EQ(t.TriangleNormal(), TVector(0, 0, -1));
    EXPECT_FLOAT_EQ(t.area, 0.5f);

    const TPoint3D list[3] = {P(0, 0, 0), P(2, 0, 0), P(4, 0, 0)};
    // Collinear points give zero area and a zero normal, not a unit vector.
    TTriangle flat(list);
    EXPECT_EQ(flat.area, 0.0f);
    EXPECT_EQ(flat.TriangleNormal(), TVector(0, 0, 0));

    TTriangle fresh;
    EXPECT_EQ(fresh.area, 0.0f);
    EXPECT_EQ(fresh.center, P(0, 0, 0));
}

TEST(TTriangle, AssignmentKeepsAreaAndComparisonIsOrdered) {
    TTriangle a(P(0, 0, 0), P(2, 0, 0), P(0, 2, 0));
    TTriangle b;
    b = a;
    EXPECT_EQ(b, a);
    EXPECT_FLOAT_EQ(b.area, 2.0f);
    EXPECT_EQ(b.center, a.center);
    // The same points in rotated order compare unequal, so equality is vertex by vertex in order.
    TTriangle rotated(a.p1, a.p2, a.p0);
    EXPECT_NE(rotated, a);
    EXPECT_FALSE(rotated == a);
}

TEST(TTriangle, WriteOnFileHasNoLineEnd) {
    TTriangle a(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    TTriangle b(P(1.5, 2.25, -3), P(0, 0, 1), P(0.0006, 0, 0));
    // Values get three decimals, so 0.0006 prints as 0.001. Nothing follows the ninth value, so
    // the two triangles run together as 0.0001.500.
    EXPECT_EQ(WriteToString({a, b}),
              "0.000 0.000 0.000 1.000 0.000 0.000 0.000 1.000 0.000"
              "1.500 2.250 -3.000 0.000 0.000 1.000 0.001 0.000 0.000");
}

TEST(TTriangle, SplitCutsTheLongestEdge) {
    struct Case {
        const char* name;
        TTriangle tri;
        int parts;
        TPoint3D apex;
        std::vector<TPoint3D> division;  // P_0 .. P_parts
    };
    // In the first case the edges measure 3, sqrt(10) and 1, so B wins, p0 is the apex and p1 to
    // p2 is cut in thirds. In the second, A wins with length 4 and p2 is the apex.
    const std::vector<Case> cases = {
        {"edge B", TTriangle(P(0, 0, 0), P(3, 0, 0), P(0, 1, 0)), 3, P(0, 0, 0),
         {P(3, 0, 0), P(2, 1.0 / 3, 0), P(1, 2.0 / 3, 0), P(0, 1, 0)}},
        {"edge A", TTriangle(P(0, 0, 0), P(4, 0, 0), P(1, 1, 0)), 2, P(1, 1, 0),
         {P(0, 0, 0), P(2, 0, 0), P(4, 0, 0)}},
        {"equilateral: ties go to C", TTriangle(P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)), 2, P(0, 1, 0),
         {P(0, 0, 1), P(0.5, 0, 0.5), P(1, 0, 0)}},
        {"A and B tie: B", TTriangle(P(0, 0, 0), P(1, 3, 0), P(2, 0, 0)), 2, P(0, 0, 0),
         {P(1, 3, 0), P(1.5, 1.5, 0), P(2, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TTriangle> out(c.parts);
        c.tri.Split(c.parts, out.data());
        double sum = 0;
        for (int k = 0; k < c.parts; k++) {
            ExpectPoint(out[k].p0, c.apex);
            ExpectPoint(out[k].p1, c.division[k]);
            ExpectPoint(out[k].p2, c.division[k + 1]);
            // Same facing as the triangle they come from.
            TVector n = out[k].TriangleNormal();
            // A dot product of one between the normals shows each part faces like its parent.
            EXPECT_NEAR(n * c.tri.TriangleNormal(), 1.0, 1e-12);
            sum += TTriangle(out[k]).TriangleArea();
        }
        EXPECT_NEAR(sum, TTriangle(c.tri).TriangleArea(), 1e-12);
    }
    // Nothing is written for a part count below one.
    TTriangle untouched(P(9, 9, 9), P(9, 9, 9), P(9, 9, 9));
    TTriangle(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)).Split(0, &untouched);
    EXPECT_EQ(untouched.p0, P(9, 9, 9));
}

TEST(TTriangle, SplitByAreaHalvesUntilSmallEnough) {
    struct Case {
        const char* name;
        TTriangle tri;
        float minArea;
        unsigned count;  // 0: refused
    };
    // Halving doubles the count until a piece is within the limit. The 1 m2 triangle by 0.3 goes
    // 1, 0.5, 0.25 and gives 4; by 0.25 it also gives 4, so a piece equal to the limit fits. The
    // tilted 8 m2 triangle needs 128, as 8/64 = 0.125 still exceeds 0.1.
    const std::vector<Case> cases = {
        {"1 m2 by 0.3", TTriangle(P(0, 0, 0), P(2, 0, 0), P(0, 1, 0)), 0.3f, 4},
        {"1 m2 by 0.25", TTriangle(P(0, 0, 0), P(2, 0, 0), P(0, 1, 0)), 0.25f, 4},
        {"1 m2 by 1", TTriangle(P(0, 0, 0), P(2, 0, 0), P(0, 1, 0)), 1.0f, 1},
        {"1 m2 by 5", TTriangle(P(0, 0, 0), P(2, 0, 0), P(0, 1, 0)), 5.0f, 1},
        {"2 m2 by 0.5", TTriangle(P(0, 0, 0), P(2, 0, 0), P(0, 2, 0)), 0.5f, 4},
        {"tilted 8 m2 by 0.1", TTriangle(P(0, 0, 0), P(4, 0, 4), P(0, 2.828427, 0)), 0.1f, 128},
        {"degenerate", TTriangle(P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)), 0.1f, 1},
        {"zero limit", TTriangle(P(0, 0, 0), P(2, 0, 0), P(0, 1, 0)), 0.0f, 0},
        {"negative limit", TTriangle(P(0, 0, 0), P(2, 0, 0), P(0, 1, 0)), -1.0f, 0},
        {"NaN limit", TTriangle(P(0, 0, 0), P(2, 0, 0), P(0, 1, 0)), NAN, 0},
        {"too fine", TTriangle(P(0, 0, 0), P(2, 0, 0), P(0, 1, 0)), 1e-30f, 0},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const double total = c.tri.TriangleArea();
        // A zero, negative or NaN limit is refused with 0, as is 1e-30, which would need far too
        // many pieces.
        ASSERT_EQ(c.tri.SplitByAreaCount(c.minArea), c.count);
        std::vector<TTriangle> out(c.count + 1);
        // The slot after the last expected piece is preset, to show that SplitByArea writes no
        // further.
        out[c.count].Set(P(7, 7, 7), P(8, 7, 7), P(7, 8, 7));  // guard slot
        EXPECT_EQ(c.tri.SplitByArea(c.minArea, out.data()), c.count);
        EXPECT_EQ(out[c.count].p0, P(7, 7, 7));
        if (c.count == 0) continue;
        double sum = 0;
        for (unsigned i = 0; i < c.count; i++) {
            const double a = out[i].TriangleArea();
            EXPECT_NEAR(a, total / c.count, 1e-9);
            // With a limit above the whole area the one piece is the triangle itself, hence the
            // max.
            EXPECT_LE(a, std::max((double)c.minArea, total) + 1e-9);
            sum += a;
        }
        EXPECT_NEAR(sum, total, 1e-9);
    }
}

TEST(TTetraedro, VolumeAndSolidAngle) {
    const double pi = 3.14159265358979323846;
    TTriangle base(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    // Volume is unsigned: an apex below the base gives the same 1/6.
    EXPECT_NEAR(TTetraedro(P(0, 0, 1), base).Volume(), 1.0 / 6, 1e-7);
    EXPECT_NEAR(TTetraedro(P(0, 0, -1), base).Volume(), 1.0 / 6, 1e-7);
    // In the array form the last point is the apex; these base points are collinear, so the volume
    // is exactly zero.
    const TPoint3D flat[4] = {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(0, 0, 1)};
    EXPECT_EQ(TTetraedro(flat).Volume(), 0.0);

    // An octant seen from the origin covers an eighth of the sphere.
    const TPoint3D octant[4] = {P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(0, 0, 0)};
    EXPECT_NEAR(TTetraedro(octant).solidAngle(), 4 * pi / 8, 1e-12);
    // Seen from far away a small triangle covers about area / distance^2.
    const TPoint3D far[4] = {P(0, 0, 0), P(0.01, 0, 0), P(0, 0.01, 0), P(0, 0, 100)};
    // Here that is 0.5e-4 over 100^2, so 0.5e-8.
    EXPECT_NEAR(TTetraedro(far).solidAngle(), 0.5e-4 / 1e4, 1e-12);
    // Apex in the base plane, outside the triangle: nothing is subtended.
    const TPoint3D side[4] = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(5, 5, 0)};
    EXPECT_NEAR(TTetraedro(side).solidAngle(), 0.0, 1e-12);
}
