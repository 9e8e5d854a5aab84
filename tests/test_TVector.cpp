/*
 * Checks the small geometry types: TPoint3D construction, arithmetic, comparison and extrema,
 * TVector cross and dot products, normalisation and angles, and TDirection distance and equality.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathFunctions.h"
#include "TPoint3D.h"
#include "TVector.h"

TEST(TPoint3D, ConstructionArithmeticAndComparison) {
    TPoint3D o;
    EXPECT_EQ(o.x, 0.0);
    EXPECT_EQ(o.y, 0.0);
    EXPECT_EQ(o.z, 0.0);
    TPoint3D p(1.5f, 2.5f);
    EXPECT_EQ(p.z, 0.0);
    TPoint3D q = TPoint3D::Make(1, 2, 3) + TPoint3D::Make(1, 1, 1);
    EXPECT_EQ(q, TPoint3D::Make(2, 3, 4));
    EXPECT_EQ(q * 2.0, TPoint3D::Make(4, 6, 8));
    EXPECT_EQ(q / 2.0, TPoint3D::Make(1, 1.5, 2));
    // +0 and -0 are expected equal, and a NaN coordinate makes a point unequal to itself, as IEEE
    // comparison of each coordinate gives.
    EXPECT_EQ(TPoint3D::Make(0.0, 0, 0), TPoint3D::Make(-0.0, 0, 0));
    TPoint3D n = TPoint3D::Make(NAN, 0, 0);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    EXPECT_EQ(TPoint3D::Make(1, -5, 3).Max(), 3.0);
    EXPECT_EQ(TPoint3D::Make(1, -5, 3).Min(), -5.0);
    EXPECT_DOUBLE_EQ(Module(TPoint3D::Make(3, 4, 0)), 5.0);
}

TEST(TVector, ProductsAndNormalisation) {
    // / is the cross product and * the dot product: x cross y is z, and 1*4+2*5+3*6 = 32.
    EXPECT_EQ(TVector(1, 0, 0) / TVector(0, 1, 0), TVector(0, 0, 1));
    EXPECT_EQ(TVector(1, 2, 3) * TVector(4, 5, 6), 32.0);
    // Normal of a zero vector gives zero, while Normalize in place on a zero vector gives NaN.
    EXPECT_EQ(Normal(TVector()), TVector(0, 0, 0));
    TVector z;
    z.Normalize();
    EXPECT_TRUE(std::isnan(z.x));
    TVector v(3, 0, 4);
    EXPECT_DOUBLE_EQ(v.Module(), 5.0);
    EXPECT_EQ(Normal(v), TVector(0.6, 0, 0.8));
}

TEST(TVector, AngleIsClampedAgainstRounding) {
    EXPECT_DOUBLE_EQ(TVector(1, 0, 0).Angle(TVector(0, 2, 0)), 90.0);
    EXPECT_DOUBLE_EQ(TVector(1, 0, 0).Angle(TVector(-3, 0, 0)), 180.0);
    // A dot product that rounds just past 1 must not give NaN.
    TVector a(0.1, 0.2, 0.3);
    for (int i = 0; i < 1000; i++) {
        // b is (i+1) times a, so the true angle is 0 for every i.
        TVector b(0.1 * i + 0.1, 0.2 * i + 0.2, 0.3 * i + 0.3);
        double ang = a.Angle(b);
        EXPECT_FALSE(std::isnan(ang));
        EXPECT_NEAR(ang, 0.0, 1e-5);
    }
    EXPECT_TRUE(std::isnan(TVector().Angle(TVector(1, 0, 0))));
}

TEST(TDirection, DistanciaAndEquality) {
    TDirection a, b;
    a.Set(0, 0, 1);
    b.Set(90, 0, 1);
    EXPECT_NEAR(a.Distancia(b), 90.0f, 1e-4);
    EXPECT_FALSE(std::isnan(a.Distancia(a)));
    EXPECT_NEAR(a.Distancia(a), 0.0f, 1e-3);
    TDirection c;
    // a and c differ only in Set's third argument and are still expected to be equal.
    c.Set(0, 0, 5);
    EXPECT_TRUE(a == c);
}
