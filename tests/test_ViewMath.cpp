#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ViewMath.h"

namespace {

TEST(ViewMath, DefaultsAndWheelSteps) {
    EXPECT_NEAR(ViewDefaultDistance(), 27.990381056766578, 1e-9);
    EXPECT_DOUBLE_EQ(kViewDefaultAlpha, 3.9269908169872414);
    EXPECT_DOUBLE_EQ(kViewDefaultBeta, 0.6981317007977318);
    struct Case {
        double d;
        bool closer;
        double want;
    } cases[] = {
        {27.990381, true, 27.190381},  // one notch at the defaults: 0.8 m
        {27.990381, false, 28.790381},
        {0.5, true, kViewMinDistance},  // never through the look-at point
        {1.0, true, 0.2},
        {kViewMinDistance, true, kViewMinDistance},
        {kViewMinDistance, false, kViewMinDistance + 0.8},
    };
    for (const Case& c : cases) EXPECT_NEAR(ViewZoomDistance(c.d, 0.2, 0.5, c.closer), c.want, 1e-12) << c.d;
    // Zooming in without end keeps a positive distance and a valid projection.
    double d = ViewDefaultDistance();
    for (int i = 0; i < 100; i++) d = ViewZoomDistance(d, 0.2, 0.5, true);
    ViewCamera cam = ViewComputeCamera(TPoint3D(), d, kViewDefaultAlpha, kViewDefaultBeta, 0.5, 0.2, 40, 640, 480);
    EXPECT_GT(cam.zNear, 0.0);
    EXPECT_GT(cam.zFar, cam.zNear);
    EXPECT_NEAR(Module(cam.up), 1.0, 1e-12);
}

TEST(ViewMath, AnglesWrapIntoZeroTo360) {
    struct Case {
        int in, out;
    } cases[] = {{0, 0}, {359, 359}, {360, 360}, {361, 1}, {720, 360}, {721, 1},
                 {-1, 359}, {-360, 0}, {-361, 359}, {-720, 0}, {100000, 280}};
    for (const Case& c : cases) {
        int a = c.in;
        ViewNormalizeAngle(a);
        EXPECT_EQ(a, c.out) << c.in;
    }
}

TEST(ViewMath, FirstDragTakesTheAngleFromTheCounter) {
    // Counter 0 at construction: a downward drag of 3 pixels gives -6, which
    // wraps to 354 units, 5.9 rad of elevation.
    int xRot = 0;
    double beta = kViewDefaultBeta;
    EXPECT_TRUE(ViewSetRotation(xRot, xRot - 2 * 3, beta));
    EXPECT_EQ(xRot, 354);
    EXPECT_DOUBLE_EQ(beta, 5.9);
    // No change of the counter leaves the angle alone.
    beta = 1.0;
    EXPECT_FALSE(ViewSetRotation(xRot, 354 + 360, beta));
    EXPECT_DOUBLE_EQ(beta, 1.0);
}

TEST(ViewMath, CameraOrbitsTheTarget) {
    const TPoint3D target = TPoint3D::Make(1, 2, 3);
    const double d = 10;
    struct Case {
        double alpha, beta;
    } cases[] = {{kViewDefaultAlpha, kViewDefaultBeta}, {0, 0}, {M_PI / 2, 0.3}, {1.0, -1.2}, {2.0, M_PI / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        ViewCamera cam = ViewComputeCamera(target, d, c.alpha, c.beta, 0.5, 0.2, 40, 800, 400);
        TVector toEye(cam.viewpt - target);
        EXPECT_NEAR(Module(toEye), d, 1e-12);
        EXPECT_NEAR(toEye.z, d * std::sin(c.beta), 1e-12);
        EXPECT_NEAR(std::atan2(toEye.y, toEye.x), std::remainder(c.alpha, 2 * M_PI), c.beta == M_PI / 2 ? 10 : 1e-9);
        // Up: a unit vector square to the line of sight, pointing upwards
        // while the eye is below the pole.
        EXPECT_NEAR(Module(cam.up), 1.0, 1e-12);
        EXPECT_NEAR(cam.up * toEye, 0.0, 1e-9);
        if (std::fabs(c.beta) < 1.5) {
            EXPECT_GT(cam.up.z, 0.0);
        }
        EXPECT_DOUBLE_EQ(cam.aspect, 2.0);
    }
    // Projection at the defaults around the origin: bound sqrt(3)*8.
    ViewCamera cam =
        ViewComputeCamera(TPoint3D(), ViewDefaultDistance(), kViewDefaultAlpha, kViewDefaultBeta, 0.5, 0.2, 40, 4, 3);
    EXPECT_NEAR(cam.db, std::sqrt(3.0) * 8, 1e-12);
    EXPECT_NEAR(cam.zNear, ViewDefaultDistance() - cam.db, 1e-12);
    EXPECT_NEAR(cam.zFar, ViewDefaultDistance() + cam.db, 1e-12);
    EXPECT_NEAR(cam.fovyDeg, 28.64788975654116, 1e-9);
    // An eye inside the scene bound keeps a near plane at 1 % of its distance.
    cam = ViewComputeCamera(TPoint3D(), 5, 0, 0, 0.5, 0.2, 40, 4, 3);
    EXPECT_NEAR(cam.zNear, 0.05, 1e-12);
}

TEST(ViewMath, SceneBoxCentre) {
    ViewBox box;
    EXPECT_EQ(box.Center(), TPoint3D());
    box.Add(TPoint3D::Make(1, 2, 3));
    EXPECT_EQ(box.Center(), TPoint3D::Make(1, 2, 3));
    box.Add(TPoint3D::Make(-3, 10, 3));
    box.Add(TPoint3D::Make(5, 4, 6));
    EXPECT_EQ(box.Center(), TPoint3D::Make(1, 6, 4.5));
}

TEST(ViewMath, AspectOfAnEmptyWindowIsFinite) {
    struct Case {
        int w, h;
        double want;
    } cases[] = {{640, 480, 640.0 / 480}, {640, 0, 640}, {640, -5, 640}, {0, 0, 1}, {-3, 10, 0.1}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ViewAspect(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(ViewMath, ColourTable) {
    // Four layers without colour and one with: generated values may lie
    // outside [0, 1] and are kept as they are.
    const int cor[5][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, 0, 0}, {-1, -1, -1}, {255, 51, 0}};
    std::vector<ViewColor> t = ViewColorTable(cor, 4);
    ASSERT_EQ(t.size(), 4u);
    struct Case {
        unsigned i;
        float r, g, b;
    } cases[] = {{0, 62.5f, 37.5f, 25.0f}, {1, -62.5f, -75.0f, 25.0f}, {2, 62.5f, -37.5f, 25.0f}, {3, -62.5f, 0.0f, 25.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(t[c.i].r, c.r) << c.i;
        EXPECT_FLOAT_EQ(t[c.i].g, c.g) << c.i;
        EXPECT_FLOAT_EQ(t[c.i].b, c.b) << c.i;
    }
    ViewColor own = ViewLayerColor(4, 5, cor[4]);
    EXPECT_FLOAT_EQ(own.r, 1.0f);
    EXPECT_FLOAT_EQ(own.g, 0.2f);
    EXPECT_FLOAT_EQ(own.b, 0.0f);
    // The all-planes fill takes the layer colour as it is, also without colour.
    ViewColor fill = ViewPlaneFillColor(cor[0]);
    EXPECT_FLOAT_EQ(fill.r, -1.0f / 255.0f);
    EXPECT_TRUE(ViewColorTable(cor, 0).empty());
}

TEST(ViewMath, TriangleShadesAndLostRayColours) {
    EXPECT_FLOAT_EQ(ViewTriangleShade(0, 3), 0.25f);
    EXPECT_FLOAT_EQ(ViewTriangleShade(2, 3), 0.75f);
    struct Case {
        unsigned k;
        int K;
        float r, g, b;
    } cases[] = {{0, 4, 1.0f, 0, 0}, {1, 4, 0.95f, 1, 1}, {2, 4, 0.9f, 0, 2},
                 {4, 4, 0.8f, 0, 0}, {3, 4, 0.85f, 1, 3}, {0, 0, 1.0f, 0, 0}};  // K of 0: every ray has 0 reflections
    for (const Case& c : cases) {
        ViewColor v = ViewLostRayColor(c.k, c.K);
        EXPECT_FLOAT_EQ(v.r, c.r) << c.k << "/" << c.K;
        EXPECT_FLOAT_EQ(v.g, c.g);
        EXPECT_FLOAT_EQ(v.b, c.b);
        EXPECT_TRUE(std::isfinite(v.r));
    }
}

// Names of sources and receivers placed on a 640 x 480 view: every box
// wholly inside the view and apart from every other box (a few pixels
// between them), whether the markers lie apart, at one point or at the
// view's edges and corners.
TEST(ViewMath, NamesStayInsideTheViewAndApart) {
    const int W = 640, H = 480;
    auto spot = [](double x, double y, double r = 8.0) { return ViewLabelSpot{x, y, r, 44, 23}; };
    struct Case {
        const char* what;
        std::vector<ViewLabelSpot> spots;
    } cases[] = {
        {"one marker", {spot(300, 200)}},
        {"a source and a receiver at one point", {spot(300, 200, 4), spot(300, 200, 10)}},
        {"six at one point", {spot(300, 200), spot(300, 200), spot(300, 200), spot(300, 200), spot(300, 200),
                              spot(300, 200)}},
        {"two a few pixels apart", {spot(300, 200), spot(306, 203)}},
        {"corners", {spot(0, 0), spot(W, 0), spot(0, H), spot(W, H), spot(W - 2, H - 2), spot(1, 1)}},
        {"edges", {spot(W / 2, 0), spot(W / 2, H), spot(0, H / 2), spot(W, H / 2), spot(W - 5, 100)}},
        {"a row", {}},
        {"a large marker at the top", {spot(320, 5, 60)}},
    };
    for (int i = 0; i < 12; i++) cases[6].spots.push_back(spot(100 + 12 * i, 240));
    for (const Case& c : cases) {
        const std::vector<ViewLabelPlace> p = ViewPlaceLabels(c.spots, W, H);
        ASSERT_EQ(p.size(), c.spots.size()) << c.what;
        for (size_t i = 0; i < p.size(); i++) {
            const ViewLabelSpot& s = c.spots[i];
            EXPECT_GE(p[i].x, 0) << c.what << " " << i;
            EXPECT_GE(p[i].y, 0) << c.what << " " << i;
            EXPECT_LE(p[i].x + s.width, W) << c.what << " " << i;
            EXPECT_LE(p[i].y + s.height, H) << c.what << " " << i;
            for (size_t j = 0; j < i; j++) {
                const ViewLabelSpot& t = c.spots[j];
                const bool apart = p[i].x >= p[j].x + t.width + 2 || p[j].x >= p[i].x + s.width + 2 ||
                                   p[i].y >= p[j].y + t.height + 2 || p[j].y >= p[i].y + s.height + 2;
                EXPECT_TRUE(apart) << c.what << ": names " << j << " and " << i << " at " << p[j].x << "," << p[j].y
                                   << " and " << p[i].x << "," << p[i].y;
            }
        }
    }
}

// Where there is room a name stands above and to the right of its marker,
// clear of it; a name that meets another marker there goes to another side;
// a name wider than the view starts at its left edge.
TEST(ViewMath, NamesStandBesideTheirMarkers) {
    const std::vector<ViewLabelPlace> one = ViewPlaceLabels({ViewLabelSpot{300, 200, 10, 44, 23}}, 640, 480);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_GE(one[0].x, 300 + 7);
    EXPECT_LE(one[0].x, 300 + 15);
    EXPECT_LE(one[0].y + 23, 200 - 7);
    EXPECT_GE(one[0].y + 23, 200 - 15);

    // A receiver above and to the right of a source: the source's name goes
    // elsewhere and covers neither marker.
    const std::vector<ViewLabelSpot> pair = {ViewLabelSpot{300, 200, 4, 44, 23}, ViewLabelSpot{325, 180, 10, 44, 23}};
    const std::vector<ViewLabelPlace> p = ViewPlaceLabels(pair, 640, 480);
    for (size_t i = 0; i < 2; i++)
        for (const ViewLabelSpot& m : pair) {
            const bool covers = m.x >= p[i].x && m.x <= p[i].x + 44 && m.y >= p[i].y && m.y <= p[i].y + 23;
            EXPECT_FALSE(covers) << "name " << i << " covers the marker at " << m.x << "," << m.y;
        }

    const std::vector<ViewLabelPlace> wide = ViewPlaceLabels({ViewLabelSpot{50, 50, 5, 800, 23}}, 640, 480);
    EXPECT_EQ(wide[0].x, 0);
    EXPECT_TRUE(ViewPlaceLabels({}, 640, 480).empty());
}

}  // namespace
