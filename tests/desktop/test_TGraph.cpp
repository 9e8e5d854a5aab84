/*
 * Checks that TGraph builds its points and x/y extents from each kind of constructor, that copying
 * from a pointer gives its own point buffer but resets colour to red and view state to visible,
 * and that SetData replaces the points and recomputes the extents.
 */
#include <gtest/gtest.h>

#include <limits>

#include "TGraph.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

TEST(TGraph, ConstructorsStorePointsAndExtents) {
    const float y[] = {3.0f, -1.0f, 2.0f};
    const float x[] = {0.5f, 0.25f, 2.0f};
    // With y only, the index becomes x, so y[1] = -1 gives point (1, -1, 0); the count 2u gives
    // two points at the origin.
    TGraph fromY(y, 3), fromXY(x, y, 3), zeros(2u);
    EXPECT_EQ(fromY.GetData(1), TPoint3D(1.0f, -1.0f, 0.0f));
    EXPECT_EQ(fromXY.GetData(2), TPoint3D(2.0f, 2.0f, 0.0f));
    EXPECT_EQ(zeros.GetData(1), TPoint3D());
    EXPECT_EQ(fromY.GetData(3), TPoint3D());  // beyond the last point
    struct Case {
        const TGraph& g;
        double xmin, xmax, ymin, ymax;
    } cases[] = {{fromY, 0, 2, -1, 3}, {fromXY, 0.25, 2, -1, 3}, {zeros, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.g.GetXmin(), c.xmin);
        EXPECT_EQ(c.g.GetXmax(), c.xmax);
        EXPECT_EQ(c.g.GetYmin(), c.ymin);
        EXPECT_EQ(c.g.GetYmax(), c.ymax);
    }
    TGraph none(y, 0);
    EXPECT_EQ(none.GetLength(), 0u);
    // With no points, the minimum stays at plus infinity and the maximum at minus infinity.
    EXPECT_EQ(none.GetXmin(), kInf);
    EXPECT_EQ(none.GetYmax(), -kInf);
    TGraph def;
    EXPECT_EQ(def.GetXmax(), 1.7976931348623158e307);
    EXPECT_EQ(def.GetYmin(), -1.7976931348623158e307);
}

TEST(TGraph, CopyOfAColouredHiddenCurveIsRedAndVisible) {
    const float y[] = {1.0f, 2.0f};
    TGraph g(y, 2);
    g.SetColor(0.0f, 0.5f, 1.0f);
    g.SetViewState(false);
    TGraph copy(&g);
    EXPECT_EQ(copy.GetColor(), TPoint3D(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(copy.GetViewState());
    EXPECT_EQ(copy.GetLength(), 2u);
    EXPECT_EQ(copy.GetData(1), g.GetData(1));
    // The copy holds its own point buffer, not the source's pointer.
    EXPECT_NE(copy.data, g.data);
}

TEST(TGraph, SetDataReplacesThePointsAndIgnoresInfiniteValuesInTheExtents) {
    TGraph g(3u);
    // A decay curve: minus infinity once no energy is left.
    TPoint3D p[] = {TPoint3D::Make(0, 0, 0), TPoint3D::Make(1, -60, 0), TPoint3D::Make(2, -kInf, 0),
                    TPoint3D::Make(3, -kInf, 0)};
    g.SetData(p, 4);
    EXPECT_EQ(g.GetLength(), 4u);
    // The -infinity values are skipped for Ymin, so it is -60, but their x = 3 still sets Xmax.
    EXPECT_EQ(g.GetYmin(), -60.0);
    EXPECT_EQ(g.GetXmax(), 3.0);
    g.SetData(p, 1);
    EXPECT_EQ(g.GetLength(), 1u);
    EXPECT_EQ(g.GetYmin(), 0.0);
    g.SetData(p, -2);  // a negative count stores nothing
    EXPECT_EQ(g.GetLength(), 0u);
}

}  // namespace
