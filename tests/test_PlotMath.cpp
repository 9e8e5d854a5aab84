#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PlotMath.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

TPoint3D P(double x, double y) { return TPoint3D::Make(x, y, 0.0); }

std::vector<std::string> Texts(const std::vector<PlotLabel>& labels) {
    std::vector<std::string> out;
    for (const auto& l : labels) out.push_back(l.text);
    return out;
}

TEST(PlotMath, XLabelsScaleBelowASpanOfOne) {
    struct Case {
        double lo, hi;
        size_t count;
        const char* first;
        const char* last;
    } cases[] = {
        {0.0, 0.5, 20, "25.00", "500.00"},  // seconds shown as milliseconds
        {0.0, 1.0, 20, "0.05", "1.00"},     // a span of exactly 1 is not scaled
        {0.0, 20.0, 20, "1.00", "20.00"},
        {-10.0, 10.0, 20, "-9.00", "10.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hi);
        std::vector<std::string> t = Texts(PlotXLabels(c.lo, c.hi, 20));
        ASSERT_EQ(t.size(), c.count);
        EXPECT_EQ(t.front(), c.first);
        EXPECT_EQ(t.back(), c.last);
    }
    // Each label starts a fifth of a step before its value, in the band's middle height.
    std::vector<PlotLabel> l = PlotXLabels(0.0, 20.0, 20);
    EXPECT_FLOAT_EQ(l[0].x, 0.8f);
    EXPECT_FLOAT_EQ(l[0].y, 0.3f);
}

TEST(PlotMath, YLabelsOfPositiveValuesCarryABlankAndStartFurtherRight) {
    std::vector<PlotLabel> l = PlotYLabels(-10.0, 10.0, 20);
    ASSERT_EQ(l.size(), 20u);
    auto find = [&](const std::string& text) -> const PlotLabel* {
        for (const auto& x : l)
            if (x.text == text) return &x;
        return nullptr;
    };
    struct Case {
        const char* text;
        float x;
        float v;
    } cases[] = {{" 1.00", 0.2f, 1.0f}, {" 10.00", 0.2f, 10.0f}, {"0.00", 0.05f, 0.0f}, {"-9.00", 0.05f, -9.0f}};
    for (const Case& c : cases) {
        const PlotLabel* p = find(c.text);
        ASSERT_NE(p, nullptr) << c.text;
        EXPECT_FLOAT_EQ(p->x, c.x);
        EXPECT_FLOAT_EQ(p->y, c.v - 1.0f / 7.0f);
    }
    // y labels are never scaled, whatever the span.
    EXPECT_EQ(Texts(PlotYLabels(0.0, 0.5, 20)).back(), " 0.50");
}

TEST(PlotMath, TickBaseIsTheMultipleOfTheStepTowardZero) {
    PlotTicks t = PlotTickSpacing(1.25, 21.25, 20);  // step 1: base 1, at or below a positive minimum
    ASSERT_TRUE(t.valid);
    EXPECT_FLOAT_EQ(t.base, 1.0f);
    t = PlotTickSpacing(-1.25, 18.75, 20);  // base -1, at or above a negative minimum
    EXPECT_FLOAT_EQ(t.base, -1.0f);
    std::vector<float> pos = PlotTickPositions(t, 1, 3);
    EXPECT_EQ(pos, (std::vector<float>{0.0f, 1.0f, 2.0f}));
}

TEST(PlotMath, EmptyOrInfiniteSpansHaveNoTicks) {
    struct Case {
        double lo, hi;
        int count;
    } cases[] = {{0.0, 0.0, 20}, {1.0, 1.0, 20}, {-kInf, 0.0, 20}, {0.0, kInf, 20}, {0.0, 1.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        EXPECT_FALSE(PlotTickSpacing(c.lo, c.hi, c.count).valid);
        EXPECT_TRUE(PlotTickPositions(PlotTickSpacing(c.lo, c.hi, c.count), 0, 21).empty());
        EXPECT_TRUE(PlotXLabels(c.lo, c.hi, c.count).empty());
        EXPECT_TRUE(PlotYLabels(c.lo, c.hi, c.count).empty());
    }
}

TEST(PlotMath, ClampLimitsTheViewToTwiceTheDataSpanBeyondTheData) {
    const TPoint3D dmin = P(0, -1), dmax = P(10, 1);
    struct Case {
        TPoint3D cmin, cmax, wantMin, wantMax;
    } cases[] = {
        {P(2, -0.5), P(3, 0.5), P(2, -0.5), P(3, 0.5)},    // inside: unchanged
        {P(-100, -9), P(100, 9), P(-20, -5), P(30, 5)},    // far out: clamped
        {P(-20, -5), P(30, 5), P(-20, -5), P(30, 5)},      // exactly at the limits
        {P(40, 2), P(-40, -2), P(40, 2), P(-40, -2)},      // inverted corners are not reordered
    };
    for (const Case& c : cases) {
        TPoint3D a = c.cmin, b = c.cmax;
        PlotClampCrop(a, b, dmin, dmax);
        EXPECT_EQ(a, c.wantMin);
        EXPECT_EQ(b, c.wantMax);
    }
}

TEST(PlotMath, ZoomKeepsTheFixedPointInPlace) {
    const TPoint3D F = P(3, -2);
    for (double f : {1.5, 1.0 / 1.5, 4.0, 0.25, 1.0}) {
        SCOPED_TRACE(f);
        TPoint3D a = P(0, -4), b = P(10, 6);
        double rx = (F.x - a.x) / (b.x - a.x), ry = (F.y - a.y) / (b.y - a.y);
        PlotZoom(a, b, F, f, 2 * f);
        EXPECT_NEAR(b.x - a.x, 10 / f, 1e-12);
        EXPECT_NEAR(b.y - a.y, 10 / (2 * f), 1e-12);
        EXPECT_NEAR((F.x - a.x) / (b.x - a.x), rx, 1e-12);
        EXPECT_NEAR((F.y - a.y) / (b.y - a.y), ry, 1e-12);
    }
    // A factor of 0 or one that is not finite leaves its axis alone.
    TPoint3D a = P(0, 0), b = P(1, 1);
    PlotZoom(a, b, F, 0.0, kInf);
    EXPECT_EQ(a, P(0, 0));
    EXPECT_EQ(b, P(1, 1));
}

TEST(PlotMath, DragZoomFactorGrowsWithTheDistanceAndIsOneForAnEmptySpan) {
    struct Case {
        double d, span, want;
    } cases[] = {{0, 10, 1}, {5, 10, 2}, {-5, 10, 2}, {5, -10, 2}, {5, 0, 1}, {5, kInf, 1}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(PlotDragZoomFactor(c.d, c.span), c.want) << c.d << " " << c.span;
}

const PlotFrame kFrame{35, 25, 345, 255, 295};

TEST(PlotMath, ViewWorldRoundTrip) {
    struct Case {
        TPoint3D cmin, cmax;
    } cases[] = {{P(0, 0), P(345, 255)}, {P(0, -1), P(10, 1)}, {P(-0.3, 17), P(0.2, 90)}, {P(1e3, -5e-3), P(2e3, 5e-3)}};
    for (const Case& c : cases) {
        for (int px : {35, 36, 100, 200, 379}) {
            for (int py : {15, 100, 269}) {
                TPoint3D w = PlotViewToWorld(px, py, kFrame, c.cmin, c.cmax);
                int vx, vy;
                PlotWorldToView(w, kFrame, c.cmin, c.cmax, vx, vy);
                EXPECT_NEAR(vx, px, 1) << px;
                EXPECT_NEAR(vy, py, 1) << py;
            }
        }
    }
    // The corners of the plot area are the corners of the visible rectangle.
    TPoint3D bl = PlotViewToWorld(35, 295 - 25, kFrame, P(0, -1), P(10, 1));
    TPoint3D tr = PlotViewToWorld(35 + 345, 295 - 25 - 255, kFrame, P(0, -1), P(10, 1));
    EXPECT_EQ(bl, P(0, -1));
    EXPECT_EQ(tr, P(10, 1));
    int vx, vy;
    PlotWorldToView(P(5, 0), kFrame, P(0, 0), P(345, 255), vx, vy);
    EXPECT_EQ(vx, 40);
    EXPECT_EQ(vy, 270);
}

TEST(PlotMath, ViewWorldMappingOfDegenerateViewsStaysFinite) {
    int vx = -1, vy = -1;
    // No curve yet: x from 0 to 0, y from 1 to 1.
    PlotWorldToView(P(3, 4), kFrame, P(0, 1), P(0, 1), vx, vy);
    EXPECT_EQ(vx, 35);
    EXPECT_EQ(vy, 270);
    PlotWorldToView(P(kInf, 0), kFrame, P(0, 0), P(1, 1), vx, vy);
    EXPECT_EQ(vx, std::numeric_limits<int>::max());
    // A window too small for a plot area (first size event of height 0).
    PlotFrame tiny{35, 25, 0, -30, -5};
    TPoint3D w = PlotViewToWorld(10, 10, tiny, P(0, 0), P(1, 1));
    EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y));
}

TEST(PlotMath, PanBringsTheGrabbedPointBackUnderThePointer) {
    TPoint3D a = P(0, -1), b = P(10, 1);
    TPoint3D grabbed = PlotViewToWorld(100, 100, kFrame, a, b);
    for (auto step : {std::pair<int, int>{120, 90}, {60, 200}, {300, 30}}) {
        TPoint3D now = PlotViewToWorld(step.first, step.second, kFrame, a, b);
        PlotPan(a, b, now.x - grabbed.x, now.y - grabbed.y);
        TPoint3D under = PlotViewToWorld(step.first, step.second, kFrame, a, b);
        EXPECT_NEAR(under.x, grabbed.x, 1e-9);
        EXPECT_NEAR(under.y, grabbed.y, 1e-9);
    }
    EXPECT_NEAR(b.x - a.x, 10, 1e-9);
}

TEST(PlotMath, ExtentsCountOnlyFiniteCoordinates) {
    // A decay curve ends at minus infinity once no energy remains.
    std::vector<TPoint3D> p{P(0, 0), P(1, -30), P(2, -kInf), P(kInf, 5)};
    TPoint3D mn, mx;
    PlotFiniteExtents(p.data(), p.size(), mn, mx);
    EXPECT_EQ(mn, P(0, -30));
    EXPECT_EQ(mx, P(2, 5));
    PlotFiniteExtents(p.data(), 0, mn, mx);
    EXPECT_EQ(mn, P(kInf, kInf));
    EXPECT_EQ(mx, P(-kInf, -kInf));
}

TEST(PlotMath, MergedExtentsAreTheUnionOverCurves) {
    const double third = 1.0 / 3.0;
    TPoint3D mins[] = {P(third, 0), P(-third, 1), P(kInf, kInf)};
    TPoint3D maxs[] = {P(1, third), P(0.5, 2 + third), P(-kInf, -kInf)};
    TPoint3D dmin = P(7, 7), dmax = P(8, 8);
    EXPECT_TRUE(PlotMergeExtents(mins, maxs, 3, dmin, dmax));
    EXPECT_EQ(dmin.x, (double)(float)-third);  // later curves count in single precision
    EXPECT_EQ(dmin.y, 0.0);
    EXPECT_EQ(dmax.x, 1.0);
    EXPECT_EQ(dmax.y, (double)(float)(2 + third));
    // Curve 0 alone counts exactly.
    EXPECT_TRUE(PlotMergeExtents(mins, maxs, 1, dmin, dmax));
    EXPECT_EQ(dmin.x, third);
    // Curves without finite points keep the extents as they were.
    TPoint3D keepMin = P(-1, -2), keepMax = P(3, 4);
    EXPECT_TRUE(PlotMergeExtents(mins + 2, maxs + 2, 1, keepMin, keepMax));
    EXPECT_EQ(keepMin, P(-1, -2));
    EXPECT_EQ(keepMax, P(3, 4));
    EXPECT_FALSE(PlotMergeExtents(mins, maxs, 0, keepMin, keepMax));
}

TEST(PlotMath, ProjectionOfAFlatOrInfiniteInterval) {
    double lo, hi;
    EXPECT_TRUE(PlotProjectionInterval(2, 5, lo, hi));
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 5);
    EXPECT_TRUE(PlotProjectionInterval(3, 3, lo, hi));
    EXPECT_EQ(lo, 2.5);
    EXPECT_EQ(hi, 3.5);
    EXPECT_FALSE(PlotProjectionInterval(-kInf, 0, lo, hi));
}

}  // namespace
