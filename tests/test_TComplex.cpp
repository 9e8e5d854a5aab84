/*
 * Checks TComplex arithmetic against hand-worked values: the operators, the product in its
 * four-multiplication, three-multiplication, pointer and raw two-double forms, signed addition,
 * division, the modulus, the in-place magnitude and the exponential with a float-rounded
 * magnitude.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TComplex.h"

TEST(TComplex, OperatorsAndProducts) {
    // (1 + 2i)(3 + 4i) = 3 + 4i + 6i + 8i² = -5 + 10i, which every product form must give.
    const TComplex a(1, 2), b(3, 4);
    struct Case {
        const char* what;
        TComplex got;
        double re, im;
    } cases[] = {
        {"sum", a + b, 4, 6},
        {"difference", a - b, -2, -2},
        {"scaled", a * 2.0, 2, 4},
        {"divided", b / 2.0, 1.5, 2},
        {"four-mult product", a * b, -5, 10},
        {"three-mult product (values)", ComplexMult(a, b), -5, 10},
        {"three-mult product (pointers)", ComplexMult(&a, &b), -5, 10},
        {"add mode +1", ComplexAdd(&a, &b, 1), 4, 6},
        {"add mode -1", ComplexAdd(&a, &b, -1), -2, -2},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.got.re, c.re) << c.what;
        EXPECT_DOUBLE_EQ(c.got.im, c.im) << c.what;
    }
    const TComplex p(-5, 10);
    // Dividing -5 + 10i by 3 + 4i undoes that product and gives back 1 + 2i; |3 + 4i| = sqrt(9 +
    // 16) = 5.
    const TComplex q = ComplexDivide(&p, &b);
    EXPECT_DOUBLE_EQ(q.re, 1);
    EXPECT_DOUBLE_EQ(q.im, 2);
    EXPECT_DOUBLE_EQ(b.Module(), 5.0);
    EXPECT_DOUBLE_EQ(ComplexModuleOf(b), 5.0);

    const double x[2] = {1, 2}, y[2] = {3, 4};
    const double* r = ComplexMult(x, y);
    EXPECT_DOUBLE_EQ(r[0], -5);
    EXPECT_DOUBLE_EQ(r[1], 10);

    TComplex s;
    s.Set(7, 8);
    TComplex t;
    t.Set(s);
    EXPECT_EQ(t.re, 7);
    EXPECT_EQ(t.im, 8);
}

TEST(TComplex, MagnitudeTouchesOnlyTheFirstHalf) {
    TComplex v[5] = {{3, 4}, {0, -2}, {5, 12}, {1, 1}, {6, 8}};
    // With a count of 5, only the first two entries become their modulus (3, 4 gives 5; 0, -2
    // gives 2) with an imaginary part of 0.
    ComplexMagnitude(5, v);
    EXPECT_EQ(v[0].re, 5);
    EXPECT_EQ(v[0].im, 0);
    EXPECT_EQ(v[1].re, 2);
    EXPECT_EQ(v[1].im, 0);
    EXPECT_EQ(v[2].re, 5);  // untouched
    EXPECT_EQ(v[2].im, 12);
}

TEST(TComplex, ExpCarriesSinglePrecisionMagnitude) {
    // cos(π/2) in double is about 6e-17, so the real part is tiny but not zero.
    const TComplex e = ComplexExp(TComplex(0, M_PI / 2));
    EXPECT_NEAR(e.re, 0.0, 1e-15);
    EXPECT_NE(e.re, 0.0);
    EXPECT_DOUBLE_EQ(e.im, 1.0);
    // e^1 is rounded to float before the products.
    const TComplex f = ComplexExp(TComplex(1.0, 0.0));
    EXPECT_EQ(f.re, (double)(float)std::exp(1.0));
    // The array form reads re then im: e^(1 + iπ) is about -e.
    const double z[2] = {1.0, M_PI};
    const TComplex g = ComplexExp(z);
    EXPECT_NEAR(g.re, -(double)(float)std::exp(1.0), 1e-12);
}
