/*
 * Checks TransformFFT, an in-place transform for power-of-two sizes, against FFTW, known spectra,
 * TransformDFT and its own inverse, then its refused sizes and the per-size twiddle cache. Mode 0
 * is forward and scaled by 1/fs, mode 1 is inverse and scaled by fs/n, so a forward then an
 * inverse pass returns the input.
 */
#include <gtest/gtest.h>
#include <fftw3.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "FFTWLock.h"
#include "TTransform.h"
#include "CapturedErrors.h"

namespace {
std::vector<TComplex> RandomSignal(unsigned n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<TComplex> v(n);
    for (auto& c : v) c = TComplex(d(gen), d(gen));
    return v;
}
}  // namespace

TEST(TransformFFT, MatchesFFTWWithItsScaling) {
    const double fs = 44100.0;
    for (unsigned n : {1u, 2u, 4u, 8u, 64u, 1024u, 4096u, 65536u}) {
        for (int mode : {0, 1}) {
            std::vector<TComplex> x = RandomSignal(n, n + mode);
            FFTWComplexBuffer ref(n, nullptr);
            for (unsigned i = 0; i < n; i++) {
                ref[i][0] = x[i].re;
                ref[i][1] = x[i].im;
            }
            FFTWPlan plan(n, ref.Get(), mode == 0 ? FFTW_FORWARD : FFTW_BACKWARD);
            plan.Execute();
            ASSERT_TRUE(TransformFFT(n, mode, fs, x.data()));
            // FFTW leaves both directions unscaled, so its output is scaled here to TransformFFT's
            // convention.
            const double scale = mode == 0 ? 1.0 / fs : fs / n;
            double maxRef = 0, maxErr = 0;
            for (unsigned i = 0; i < n; i++) {
                maxRef = std::max(maxRef, std::hypot(ref[i][0], ref[i][1]) * scale);
                maxErr = std::max(maxErr, std::hypot(x[i].re - ref[i][0] * scale, x[i].im - ref[i][1] * scale));
            }
            // The bound is relative to the largest scaled magnitude; the 1e-300 floor keeps it
            // positive.
            EXPECT_LE(maxErr, 1e-9 * std::max(maxRef, 1e-300)) << "n=" << n << " mode=" << mode;
        }
    }
}

TEST(TransformFFT, SmallKnownSpectraAndRoundTrip) {
    TComplex a[4] = {{1, 0}, {0, 0}, {0, 0}, {0, 0}};
    // With fs = 1 the forward scale is one: an impulse at 0 gives all ones, and one at 1 gives
    // e^(-2*pi*i*k/4), that is 1, -i, -1, i.
    ASSERT_TRUE(TransformFFT(4, 0, 1, a));
    for (const TComplex& c : a) {
        EXPECT_NEAR(c.re, 1, 1e-15);
        EXPECT_NEAR(c.im, 0, 1e-15);
    }
    TComplex b[4] = {{0, 0}, {1, 0}, {0, 0}, {0, 0}};
    ASSERT_TRUE(TransformFFT(4, 0, 1, b));
    const double expect[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(b[i].re, expect[i][0], 1e-15) << i;
        EXPECT_NEAR(b[i].im, expect[i][1], 1e-15) << i;
    }
    TComplex one[1] = {{3, -2}};
    // A single point is only scaled: (3 - 2i) / 2 = 1.5 - i.
    ASSERT_TRUE(TransformFFT(1, 0, 2.0, one));
    EXPECT_DOUBLE_EQ(one[0].re, 1.5);
    EXPECT_DOUBLE_EQ(one[0].im, -1.0);

    const std::vector<TComplex> orig = RandomSignal(512, 7);
    std::vector<TComplex> x = orig;
    ASSERT_TRUE(TransformFFT(512, 0, 48000.0, x.data()));
    ASSERT_TRUE(TransformFFT(512, 1, 48000.0, x.data()));
    for (unsigned i = 0; i < 512; i++) {
        EXPECT_NEAR(x[i].re, orig[i].re, 1e-12);
        EXPECT_NEAR(x[i].im, orig[i].im, 1e-12);
    }
}

TEST(TransformFFT, DirectTransformAgrees) {
    for (unsigned n : {1u, 16u, 128u}) {
        std::vector<TComplex> x = RandomSignal(n, 99), y = x, w(n);
        ASSERT_TRUE(TransformFFT(n, 0, 8000.0, x.data()));
        TransformDFT(n, 0, 8000.0, y.data(), w.data());
        for (unsigned i = 0; i < n; i++) {
            EXPECT_NEAR(x[i].re, y[i].re, 1e-12) << n;
            EXPECT_NEAR(x[i].im, y[i].im, 1e-12) << n;
        }
    }
}

TEST(TransformFFT, RefusesSizesOutsideTheCache) {
    CapturedErrors capture;
    // Zero, non-powers of two and the sizes past the cache are all refused. x holds only eight
    // values even for huge n, so the check that it is untouched shows nothing is read or written
    // before the refusal.
    for (unsigned n : {0u, 3u, 6u, 1000u, 1u << 20, 1u << 31}) {
        capture.Clear();
        TComplex x[8];
        for (auto& c : x) c = TComplex(1, 2);
        EXPECT_FALSE(TransformFFT(n, 0, 1.0, x)) << n;
        EXPECT_TRUE(capture.Contains("TransformFFT")) << n;
        for (auto& c : x) {
            EXPECT_EQ(c.re, 1);
            EXPECT_EQ(c.im, 2);
        }
    }
    EXPECT_EQ(TransformTwiddleCreate(20), -1);
    EXPECT_EQ(TransformTwiddleCreate(-1), -1);
}

TEST(TransformFFT, TwiddleCacheLifecycle) {
    TransformDestroyAllTwiddles();
    EXPECT_EQ(Used_Twiddles[5], 0);
    TComplex x[32];
    for (auto& c : x) c = TComplex(0, 0);
    ASSERT_TRUE(TransformFFT(32, 0, 1, x));
    // Slot 5 serves n = 32. The transform built it, so create finds it and returns 0, while after
    // a destroy it builds the table anew and returns 1.
    EXPECT_EQ(Used_Twiddles[5], 1);
    EXPECT_EQ(TransformTwiddleCreate(5), 0);
    // Tables hold W^i: forward e^(-2*pi*i*k/n), inverse its conjugate.
    EXPECT_NEAR(twiddle[5]->tw[8].re, 0.0, 1e-14);
    // For n = 32, entry 8 is e^(-i*pi/2) = -i, and it is +i in the inverse table.
    EXPECT_NEAR(twiddle[5]->tw[8].im, -1.0, 1e-14);
    EXPECT_NEAR(twiddle[5]->twi[8].im, 1.0, 1e-14);
    TransformTwiddleDestroy(5);
    EXPECT_EQ(Used_Twiddles[5], 0);
    EXPECT_EQ(twiddle[5], nullptr);
    EXPECT_EQ(TransformTwiddleCreate(5), 1);
    TransformDestroyAllTwiddles();
}
