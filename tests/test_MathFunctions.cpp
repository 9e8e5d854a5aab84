/*
 * Tests the numeric helpers with values that can be checked by hand. It covers rounding,
 * line–plane intersection and distances, spherical conversions with top and front poles, a 3x3
 * inverse and base change, linear fits and dB decay fits, and small array tools. Degenerate
 * inputs, such as parallel lines, zero vectors, singular matrices and empty ranges, are checked
 * for their fixed results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MathFunctions.h"

namespace {
const double kPi = 3.141592653589793;
}

TEST(MathFunctions, RoundHalvesUp) {
    // Ties go upward: 2.5 gives 3 and -2.5 gives -2, while -2.6 still gives -3; 1e9 + 0.5 is exact
    // in double.
    struct { double in, out; } cases[] = {{2.5, 3}, {-2.5, -2}, {-2.6, -3}, {0.49, 0}, {1e9 + 0.5, 1e9 + 1}};
    for (auto c : cases) EXPECT_EQ(Round(c.in), c.out) << c.in;
}

TEST(MathFunctions, LinePlaneIntersectionAndDistances) {
    // The line from (1, 2, 10) along z meets the plane z = 0, given by normal (0, 0, 1) and point
    // (7, 7, 0), at (1, 2, 0).
    TPoint3D hit = IntersectionLineAndPlane(TVector(0, 0, 5), TPoint3D::Make(1, 2, 10), TVector(0, 0, 1),
                                            TPoint3D::Make(7, 7, 0));
    EXPECT_NEAR(hit.x, 1, 1e-12);
    EXPECT_NEAR(hit.y, 2, 1e-12);
    EXPECT_NEAR(hit.z, 0, 1e-12);
    // The line is not a ray: a start below the plane meets it too.
    hit = IntersectionLineAndPlane(TVector(0, 0, 5), TPoint3D::Make(1, 2, -3), TVector(0, 0, 2), TPoint3D::Make(7, 7, 0));
    EXPECT_NEAR(hit.z, 0, 1e-12);
    // An oblique line.
    hit = IntersectionLineAndPlane(TVector(1, 0, -1), TPoint3D::Make(0, 0, 1), TVector(0, 0, 1), TPoint3D());
    EXPECT_NEAR(hit.x, 1, 1e-12);
    EXPECT_NEAR(hit.z, 0, 1e-12);

    // The distance is signed and the normal's length does not matter: a point 2 below a plane
    // through the origin with normal (0, 0, 5) gives -2.
    EXPECT_DOUBLE_EQ(distPointToPlane(TPoint3D::Make(0, 0, -2), TPoint3D(), TVector(0, 0, 5)), -2.0);
    EXPECT_DOUBLE_EQ(dist2Points(TPoint3D::Make(1, 1, 1), TPoint3D::Make(4, 5, 1)), 5.0);

    // Perpendicular vectors make the parallel case, reported as -1.
    EXPECT_EQ(IntersectionDistance(TVector(0, 0, 1), TPoint3D(), TVector(1, 0, 0), TPoint3D()), -1.0);
    EXPECT_DOUBLE_EQ(IntersectionDistance(TVector(0, 0, 1), TPoint3D(), TVector(0, 0, -2), TPoint3D::Make(0, 0, 4)), 2.0);
    TPoint3D p = IntersectionPoint(TVector(0, 0, 1), TPoint3D::Make(5, 5, 1), TVector(1, 0, 0), TPoint3D());
    EXPECT_EQ(p, TPoint3D::Make(5, 5, 1));  // parallel: the plane point
}

TEST(MathFunctions, SphericalConversionsRoundTrip) {
    TDirection d = cart2sph(TVector(0, 0, 1));
    // Elevation is measured from the xy plane, so +z gives π/2, and -x gives azimuth π.
    EXPECT_NEAR(d.elev, kPi / 2, 1e-6);
    EXPECT_EQ(d.azim, 0.0f);
    EXPECT_EQ(d.raio, 1.0f);
    EXPECT_NEAR(cart2sph(TVector(-1, 0, 0)).azim, kPi, 1e-6);
    TVector v = sph2cart(kPi / 2, 0, 2);
    EXPECT_NEAR(v.x, 0, 1e-12);
    EXPECT_NEAR(v.y, 2, 1e-12);
    // The zero vector gives all zeros instead of undefined angles.
    TDirection zero = cart2sph(TVector());
    EXPECT_EQ(zero.elev, 0.0f);
    EXPECT_EQ(zero.azim, 0.0f);
    EXPECT_EQ(zero.raio, 0.0f);

    const TVector dirs[] = {{1, 2, 3}, {-1, 0.5, -2}, {0.3, -0.7, 0.1}, {0, -1, 0}};
    for (TVector in : dirs) {
        TVector out = sph2cart(cart2sph(in));
        EXPECT_NEAR(out.x, in.x, 1e-5);
        EXPECT_NEAR(out.y, in.y, 1e-5);
        EXPECT_NEAR(out.z, in.z, 1e-5);
        // Front-pole conversions are inverse to each other.
        TDirection fp = cart2sphFrontPole(in);
        EXPECT_GE(fp.azim, 0.0f);
        EXPECT_LE(fp.elev, kPi + 1e-6);
        TVector back = sph2cart(Front2TopPole(fp));
        EXPECT_NEAR(back.x, in.x, 1e-4);
        EXPECT_NEAR(back.y, in.y, 1e-4);
        EXPECT_NEAR(back.z, in.z, 1e-4);
    }
    // Front pole: +x is elevation 0.
    EXPECT_NEAR(cart2sphFrontPole(TVector(1, 0, 0)).elev, 0.0, 1e-6);
}

TEST(MathFunctions, InverseAndBaseChange) {
    // A has determinant 25, so A times its computed inverse must be the identity within float
    // error.
    float A[3][3] = {{2, 0, 1}, {1, 3, 0}, {0, 1, 4}};
    float AI[3][3];
    matrizInversa3x3(A, AI);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            float s = 0;
            for (int k = 0; k < 3; k++) s += A[i][k] * AI[k][j];
            EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6) << i << "," << j;
        }
    TPoint3D p = MudaBase(A, TPoint3D::Make(1, 1, 1));
    // MudaBase multiplies by A, so the all-ones point maps to the row sums of A: 3, 4 and 5.
    EXPECT_EQ(p, TPoint3D::Make(3, 4, 5));
    // Row 2 is twice row 1, so S is singular and the inverse holds non-finite values.
    float S[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 1, 1}};
    matrizInversa3x3(S, AI);
    EXPECT_FALSE(std::isfinite(AI[0][0]));
}

TEST(MathFunctions, LinearFits) {
    float y[] = {1, 3, 5};
    // Samples 1, 3, 5 at indices 0 to 2 fit intercept 1 (x) and slope 2 (y).
    TPoint3D f = LinearFitting(y, 0u, 3u);
    EXPECT_NEAR(f.x, 1, 1e-6);
    EXPECT_NEAR(f.y, 2, 1e-6);
    EXPECT_NEAR(f.z, 13.0 / 9.0, 1e-6);
    // Degenerate fits: no samples, or one sample.
    EXPECT_EQ(LinearFitting(y, 5u, 5u), TPoint3D::Make(0, 0, 5));
    EXPECT_EQ(LinearFitting(y, 1u, 2u), TPoint3D::Make(0, 0, 1));
    float xs[] = {0, 1, 2}, ys[] = {1, 3, 5};
    TPoint3D g = LinearFitting(xs, ys, 3);
    EXPECT_NEAR(g.y, 2, 1e-6);
    EXPECT_EQ(LinearFitting(xs, ys, 1), TPoint3D::Make(0, 0, 0));
    // Level fit of an exponential decay: 10 dB per sample.
    float e[] = {1, 0.1f, 0.01f, 0.001f, 0, -1};
    // 10·log10 of 1, 0.1, 0.01, 0.001 gives 0, -10, -20, -30, a line with intercept 0.
    TPoint3D l = GetLinearParameters(e, 0, 6);  // zero and negative samples skipped
    EXPECT_NEAR(l.x, 0, 1e-4);
    EXPECT_NEAR(l.y, -10, 1e-4);
    float zeros[4] = {0, 0, 0, 0};
    EXPECT_EQ(GetLinearParameters(zeros, 0, 4), TPoint3D::Make(0, 0, 2));
    float amp[] = {1, 0.1f, 0.01f};
    // The _Bir variant treats values as amplitudes, so a tenfold drop per sample is -20 dB.
    EXPECT_NEAR(GetLinearParameters_Bir(amp, 0, 3).y, -20, 1e-3);
}

TEST(MathFunctions, ArrayHelpers) {
    struct Case { std::vector<float> in, out; } flips[] = {{{1, 2, 3}, {3, 2, 1}}, {{1, 2, 3, 4}, {4, 3, 2, 1}}, {{}, {}}};
    for (auto& c : flips) {
        FlipVector(c.in.data(), (unsigned)c.in.size());
        EXPECT_EQ(c.in, c.out);
    }
    std::vector<float> m = {3, 3, 3, 3};
    // The window of 3 is divided by 3 even at the ends, where only two samples exist: (3 + 3) / 3
    // = 2.
    MovingAvgFilter(m.data(), 4, 3);
    EXPECT_EQ(m, (std::vector<float>{2, 3, 3, 2}));
    std::vector<float> m2 = {4, 0, 0, 0};
    MovingAvgFilter(m2.data(), 4, 2);  // even window: mean of x[k], x[k+1]
    EXPECT_EQ(m2, (std::vector<float>{2, 0, 0, 0}));

    std::vector<float> z = {0, 0};
    // All-zero input returns 1 as the scale and leaves the data unchanged.
    EXPECT_EQ(Normalize(z.data(), 2), 1.0f);
    EXPECT_EQ(z, (std::vector<float>{0, 0}));
    std::vector<float> n = {1, -4, 2};
    // The data is scaled by its largest magnitude, 4, which is returned; signs are kept.
    EXPECT_EQ(Normalize(n.data(), 3), 4.0f);
    EXPECT_EQ(n, (std::vector<float>{0.25f, -1, 0.5f}));

    // Unit cube corner tetrahedron: volume 1/6.
    EXPECT_NEAR(signedVolumeOfTriangle(TPoint3D::Make(1, 0, 0), TPoint3D::Make(0, 1, 0), TPoint3D::Make(0, 0, 1)),
                1.0 / 6.0, 1e-7);
    // Swapping two corners reverses the orientation and so the sign.
    EXPECT_NEAR(signedVolumeOfTriangle(TPoint3D::Make(0, 1, 0), TPoint3D::Make(1, 0, 0), TPoint3D::Make(0, 0, 1)),
                -1.0 / 6.0, 1e-7);
}
