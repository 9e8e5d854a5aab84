/*
 * Checks the reverb building blocks against hand-computed results. A sparse-tap IIR filter is
 * compared with a direct-form recurrence, and the all-pass and comb sections with their impulse
 * responses and, for the all-pass, a flat magnitude. The comb delay, decay and pole formulas are
 * checked against each other, and the Moore reverberator's combs and impulse response against the
 * requested reverberation time. Filters keep state between Process calls, so each check uses a
 * fresh or reset filter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "TReverb.h"

namespace {
// Feeds 1 on the first call and 0 afterwards, so the result is the impulse response only if f
// starts from rest.
std::vector<float> Impulse(TAllPassFilter& f, unsigned n) {
    std::vector<float> h(n);
    for (unsigned i = 0; i < n; i++) h[i] = f.Process(i == 0 ? 1.0f : 0.0f);
    return h;
}
}  // namespace

TEST(TIIRFilter, DirectFormOneWithSparseTaps) {
    // y[n] = (x[n] + 0.5 x[n-2] - (-0.4 y[n-3] + 0.1 y[n-6])) / 2
    TIIRFilter f(2, 2, 3, 3);
    const float b[2] = {1.0f, 0.5f}, a[3] = {2.0f, -0.4f, 0.1f};
    // Set 0 holds the numerator and set 1 the denominator; the GetCoef checks below show it takes
    // the tap index first, then the set.
    f.SetCoefs(b, 0);
    f.SetCoefs(a, 1);
    EXPECT_EQ(f.GetCoef(1, 0), 0.5f);
    EXPECT_EQ(f.GetCoef(2, 1), 0.1f);
    std::vector<float> x(40), y(40, 0.0f);
    // Input cycles through -2, 0, 2, -1, 1: for n=1, 7 % 5 = 2 gives 0; for n=2, 14 % 5 = 4 gives
    // 2.
    for (int n = 0; n < 40; n++) x[n] = (float)((n * 7) % 5) - 2.0f;
    for (int n = 0; n < 40; n++) {
        // The reference treats samples before n=0 as zero, so the filter must start from an
        // all-zero history.
        double v = x[n] + (n >= 2 ? 0.5 * x[n - 2] : 0.0);
        v -= (n >= 3 ? -0.4 * y[n - 3] : 0.0) + (n >= 6 ? 0.1 * y[n - 6] : 0.0);
        y[n] = (float)(v / 2.0);
    }
    // The second pass must repeat the first exactly, so Reset has to clear both the input and the
    // output histories.
    for (int pass = 0; pass < 2; pass++) {
        for (int n = 0; n < 40; n++) EXPECT_NEAR(f.Process(x[n]), y[n], 1e-5) << "pass " << pass << " n " << n;
        f.Reset();
    }
}

TEST(ReverbSections, ImpulseResponsesAndZeroDelay) {
    TAllPassFilter ap(0.5f, 3);
    const std::vector<float> h = Impulse(ap, 7);
    // With gain 0.5 and delay 3, the response is 0.5 at n=0, then 1 - 0.25 = 0.75 at n=3, then
    // -0.5 * 0.75 = -0.375 at n=6.
    const float expect[7] = {0.5f, 0, 0, 0.75f, 0, 0, -0.375f};
    for (int i = 0; i < 7; i++) EXPECT_FLOAT_EQ(h[i], expect[i]) << i;

    // All-pass: unit magnitude at every frequency.
    TAllPassFilter ap2(0.5f, 3);
    const std::vector<float> longH = Impulse(ap2, 400);
    for (double f : {0.0, 0.1, 0.33, 0.5}) {
        std::complex<double> s = 0;
        // Evaluates the DFT at frequencies in cycles per sample. 400 samples hold about 133
        // echoes, each halving, so truncation is far below the tolerance.
        for (size_t n = 0; n < longH.size(); n++) s += (double)longH[n] * std::polar(1.0, -2 * M_PI * f * n);
        EXPECT_NEAR(std::abs(s), 1.0, 1e-5) << f;
    }

    TCombFilter comb(-0.7f, 2);
    // Echoes come every 2 samples, each the previous one times -0.7, and the one at n=0 is already
    // scaled by the gain.
    const float combExpect[5] = {-0.7f, 0, -0.49f, 0, -0.343f};
    for (int i = 0; i < 5; i++) EXPECT_NEAR(comb.Process(i == 0 ? 1.0f : 0.0f), combExpect[i], 1e-6) << i;
    EXPECT_EQ(comb.gain, -0.7f);

    // A zero delay is reported on stdout and raised to 1; the impulse comparison below shows it
    // then behaves exactly like delay 1.
    testing::internal::CaptureStdout();
    TAllPassFilter zero(0.3f, 0);
    TCombFilter zeroComb(0.3f, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("AllPassFilterCreate : Useless all-pass filter with ZERO DELAY!!! Setting to 1\n"),
              std::string::npos);
    EXPECT_NE(out.find("CombFilterCreate : Useless all-pass filter with ZERO DELAY!!! Setting to 1\n"),
              std::string::npos);
    EXPECT_EQ(zero.GetDelay(), 1u);
    EXPECT_EQ(zeroComb.GetDelay(), 1u);
    TAllPassFilter one(0.3f, 1);
    const std::vector<float> h0 = Impulse(zero, 10), h1 = Impulse(one, 10);
    for (int i = 0; i < 10; i++) EXPECT_EQ(h0[i], h1[i]);
}

TEST(ReverbFormulas, DelayAndDecayTimeAreInverses) {
    const struct {
        float rt, pole;
    } cases[] = {{44100, 0.7f}, {22050, -0.65f}, {88200, 0.21f}, {1000, 0.799f}};
    for (const auto& c : cases) {
        // Delay and decay time must invert each other within a relative 1e-5; the pole comes back
        // as the gain's magnitude, so negative gains return positive.
        const float d = RevGetCombDelay(c.rt, c.pole);
        EXPECT_NEAR(RevGetCombRevTime(d, c.pole), c.rt, c.rt * 1e-5) << c.rt << " " << c.pole;
        // The pole for that delay gives back the gain's magnitude.
        EXPECT_NEAR(RevGetCombPole(c.rt, d), std::fabs(c.pole), 1e-5) << c.rt << " " << c.pole;
    }
    EXPECT_NEAR(RevGetCombPole(1.0f, 1.0f / 3.0f), 0.1f, 1e-6);  // 20 dB per pass
}

TEST(TMooreReverb, DecaysInItsReverberationTime) {
    const float fs = 8000.0f;
    for (float rt : {0.3f, 0.8f}) {
        // Comb gains alternate in sign, negative at even indices, with magnitudes in [0.6, 0.8).
        // The decay tolerance is 2/fs*60/2 = 60/fs, which is 7.5 ms at 8000 Hz.
        TMooreReverb rev(6, rt, fs);
        EXPECT_EQ(rev.ncomb, 6u);
        EXPECT_EQ((unsigned)rev.first_delay, rev.GetMinDelay());
        EXPECT_GE(rev.GetMinDelay(), 1u);
        for (unsigned n = 0; n < rev.ncomb; n++) {
            const float a = rev.comb[n]->alpha;
            EXPECT_EQ(a < 0, n % 2 == 0) << n;
            EXPECT_GE(std::fabs(a), 0.6f);
            EXPECT_LT(std::fabs(a), 0.8f);
            // Every comb decays by 60 dB in RT, up to the whole-sample delay.
            EXPECT_NEAR(RevGetCombRevTime((float)rev.comb[n]->delay, a) / fs, rt, 2.0 / fs * 60 / 2) << n;
        }
        // Two reverberation times of response, e.g. 4800 samples for 0.3 s.
        const unsigned len = (unsigned)(2 * rt * fs);
        std::vector<float> ir(len);
        rev.GetImpResp(ir.data(), len);
        EXPECT_EQ(ir[0], 0.0f);  // every direct term removed
        // The sum of combs and the all-pass's sparse echoes measure a little
        // longer than each comb alone (about 1.1 to 1.3 times RT).
        const float ratio = RevTimeFromCurve(ir.data(), len, fs) / rt;
        EXPECT_GT(ratio, 0.9f) << rt;
        EXPECT_LT(ratio, 1.5f) << rt;
    }
}

TEST(TMooreReverb, WithoutCombsOnlyTheAllPassRemains) {
    // With no combs, comb is null and the single all-pass sets both delay bounds. Its first
    // nonzero output appears at index delay and equals 1 - a^2.
    TMooreReverb rev(0, 0.5f, 8000.0f);
    EXPECT_EQ(rev.comb, nullptr);
    EXPECT_EQ(rev.GetMinDelay(), rev.allpass[0]->delay);
    EXPECT_EQ(rev.GetMaxDelay(), rev.allpass[0]->delay);
    const float a = rev.allpass[0]->alpha;
    EXPECT_GE(std::fabs(a), 0.2f);
    EXPECT_LT(std::fabs(a), 0.25f);
    std::vector<float> ir(rev.allpass[0]->delay + 1);
    rev.GetImpResp(ir.data(), (unsigned)ir.size());
    EXPECT_EQ(ir[0], 0.0f);
    EXPECT_FLOAT_EQ(ir.back(), 1.0f - a * a);
}
