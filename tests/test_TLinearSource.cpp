/*
 * Checks that a linear source spreads point sources along a polyline at equal arc length, with
 * each point at power 105. The spacing comes either from a point count or from a distance between
 * points. A polyline with a repeated vertex is refused with one reported error per call, and the
 * points made before stay as they were.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CapturedErrors.h"
#include "TLinearSource.h"

namespace {
TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }
}  // namespace

// Two legs of 2 m each with 4 points: the step is 4/3 m. The third point lies at 8/3 m, which is
// 2/3 m past the corner, so (2, 2/3, 0). A count of 1 puts the single point at the end of the
// line. A single vertex gives only that vertex, whatever the count.
TEST(TLinearSource, PointsAreSpreadAtEqualArcLength) {
    struct Case {
        std::vector<TPoint3D> line;
        int count;
        std::vector<TPoint3D> expected;
    } cases[] = {
        {{P(1, 2, 3)}, 5, {P(1, 2, 3)}},
        {{P(0, 0, 0), P(10, 0, 0)}, 11, {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), P(4, 0, 0), P(5, 0, 0),
                                         P(6, 0, 0), P(7, 0, 0), P(8, 0, 0), P(9, 0, 0), P(10, 0, 0)}},
        // An L of 3 m + 1 m: the point after the corner is measured along the second leg.
        {{P(0, 0, 0), P(3, 0, 0), P(3, 1, 0)}, 5, {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), P(3, 1, 0)}},
        {{P(0, 0, 0), P(2, 0, 0), P(2, 2, 0)}, 3, {P(0, 0, 0), P(2, 0, 0), P(2, 2, 0)}},
        {{P(0, 0, 0), P(2, 0, 0), P(2, 2, 0)}, 4,
         {P(0, 0, 0), P(4.0 / 3, 0, 0), P(2, 2.0 / 3, 0), P(2, 2, 0)}},
        {{P(0, 0, 0), P(10, 0, 0)}, 1, {P(10, 0, 0)}},
    };
    for (const Case& c : cases) {
        TLinearSource ls;
        // Create returns the number of points it made, and that number is checked before src is
        // read.
        ASSERT_EQ(ls.Create((int)c.line.size(), c.line.data(), c.count), (int)c.expected.size());
        for (size_t k = 0; k < c.expected.size(); k++) {
            EXPECT_NEAR(ls.src[k].Position.x, c.expected[k].x, 1e-6) << c.count << " point " << k;
            EXPECT_NEAR(ls.src[k].Position.y, c.expected[k].y, 1e-6) << c.count << " point " << k;
            EXPECT_NEAR(ls.src[k].Position.z, c.expected[k].z, 1e-6) << c.count << " point " << k;
            EXPECT_EQ(ls.src[k].GetPower(), 105.0f);
        }
    }
}

TEST(TLinearSource, SpacingGivesTheCount) {
    TPoint3D line[2] = {P(0, 0, 0), P(10, 0, 0)};
    TLinearSource ls;
    // A float argument is taken as a spacing. Here 10 m at 2.5 m gives 5 points ending at x = 10,
    // and a spacing longer than the line gives a single point at its end.
    EXPECT_EQ(ls.Create(2, line, 2.5f), 5);
    EXPECT_NEAR(ls.src[4].Position.x, 10.0, 1e-9);
    EXPECT_EQ(ls.Create(2, line, 20.0f), 1);
    EXPECT_NEAR(ls.src[0].Position.x, 10.0, 1e-9);
    EXPECT_EQ(ls.Create(2, line, 0.0f), 1) << "a spacing of 0 changes nothing";
    ls.Destroy();
    EXPECT_EQ(ls.NumPointSources, 0);
    TLinearSource unused;  // destroying a source that never got points is safe
    // Constructing with a count sets NumPointSources without calling Create.
    TLinearSource counted(3);
    EXPECT_EQ(counted.NumPointSources, 3);
}

TEST(TLinearSource, RepeatedVertexIsRefusedAndKeepsThePoints) {
    TPoint3D line[3] = {P(0, 0, 0), P(1, 0, 0), P(1, 0, 0)};
    TLinearSource ls(2);
    CapturedErrors errors;
    // Both calls fail and return the 2 points that the constructor set.
    EXPECT_EQ(ls.Create(3, line, 4), 2);
    EXPECT_EQ(ls.Create(3, line, 0.25f), 2);
    EXPECT_EQ(errors.Count(), 2);
    EXPECT_TRUE(errors.Contains("Linear source with repeated vertexes!"));
    EXPECT_EQ(ls.NumPointSources, 2);
}
