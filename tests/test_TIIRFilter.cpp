/*
 * Checks the IIR filter classes and the band-pass coefficient tables against hand-traced outputs,
 * fresh designs and measured frequency responses. Most tables are laid out as consecutive sections
 * of b0 b1 b2 and a0 a1 a2 with one gain per section, and the same arrays feed both the table
 * getters and the cascade classes. Two local helpers turn either an impulse response or the
 * coefficient arrays into a gain in dB at one frequency, so table tests can check unity at
 * mid-band and half power at the band edges. File-backed constructors are run with well-formed
 * text and with malformed files, each of which must leave the filter invalid, silent and reporting
 * an error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

#include "CapturedErrors.h"
#include "TestTempDir.h"
#include "TIIRFilter.h"

namespace {
// Band -1 is passed through unsigned parameters, so it arrives as the largest unsigned value.
const unsigned kMinus1 = (unsigned)-1;

// Gain in dB of an impulse response at frequency f (Hz) for the rate fs.
double GainDb(const std::vector<float>& h, double f, double fsr) {
    std::complex<double> s = 0;
    const double w = 2 * M_PI * f / fsr;
    // Sums h[n]·e^(-jwn), the discrete-time Fourier transform at w = 2πf/fsr; for f = fsr/4, w =
    // π/2 and each term turns a quarter turn further. The result is only as exact as the
    // truncation of h allows.
    for (size_t n = 0; n < h.size(); n++) s += (double)h[n] * std::polar(1.0, -w * n);
    return 20 * std::log10(std::abs(s));
}

// Gain in dB of a cascade given by its coefficient arrays, evaluated exactly.
double CascadeGainDb(const float* b, const float* a, const float* g, unsigned ns, double f, double fsr) {
    // Each section is evaluated as g·(b0 + b1 z^-1 + b2 z^-2)/(1 + a1 z^-1 + a2 z^-2) with z^-1 =
    // e^(-jw). a[3s] is never read, so this matches the filter only when the tables store a
    // leading 1.
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / fsr), z2 = z1 * z1;
    std::complex<double> H = 1;
    for (unsigned s = 0; s < ns; s++)
        H *= (double)g[s] * ((double)b[3 * s] + (double)b[3 * s + 1] * z1 + (double)b[3 * s + 2] * z2) /
             (1.0 + (double)a[3 * s + 1] * z1 + (double)a[3 * s + 2] * z2);
    return 20 * std::log10(std::abs(H));
}

double OctaveCentre(int band) { return 1000 * std::pow(2.0, band - 4); }
}  // namespace

TEST(TIIRFilter2ndOrder, SectionArithmetic) {
    const float b1[3] = {1, 0, 0}, a1[3] = {1, 0, 0};
    TIIRFilter2ndOrder gain2(b1, a1, 2.0f);
    // With b and a both {1,0,0} the section reduces to a pure gain, so the output must be exactly
    // 2x.
    for (float x : {1.0f, -3.5f, 0.25f}) EXPECT_EQ(gain2.filter(x), 2 * x);

    const float a2[3] = {1, -1, 0};
    TIIRFilter2ndOrder acc(b1, a2, 1.0f);
    // a = {1,-1,0} makes w = x + w1, a running sum. The input is 1 only while buffer1 is still
    // zero, so the first call sees an impulse and later calls see zeros. The sum then holds at 1,
    // which relies on buffer1 being nonzero after the first sample.
    for (float expect : {1.0f, 1.0f, 1.0f}) EXPECT_EQ(acc.filter(acc.buffer1 == 0 ? 1.0f : 0.0f), expect);

    // Direct form II: y = g*(b0 w + b1 w1 + b2 w2), w = x - a1 w1 - a2 w2.
    const float b3[3] = {0.5f, 0.25f, -1.0f}, a3[3] = {1, -0.5f, 0.25f};
    TIIRFilter2ndOrder s(b3, a3, 3.0f);
    float ir[4];
    // Trace: w1 = 0.5·1 = 0.5, w2 = 0.5·0.5 − 0.25·1 = 0, w3 = 0.5·0 − 0.25·0.5 = −0.125. Each y
    // is then 3·(0.5 w + 0.25 w1 − w2), e.g. y2 = 3·(0 + 0.125 − 1).
    s.ImpulseResponse(ir, 4);
    // w: 1, 0.5, 0, -0.125
    const float expect[4] = {3 * 0.5f, 3 * (0.25f + 0.25f), 3 * (0.125f - 1.0f), 3 * (-0.0625f - 0.5f)};
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(ir[i], expect[i]) << i;
}

// For both rates and every octave band from -1 to 8, the stored Butterworth sets must agree with a
// fresh double-precision design to within single-precision rounding. Denominators are compared
// section by section, the overall gain k sits in b[0], and every per-section gain stays at 1.
TEST(OctaveIIRParamButter, StoredSetsFollowTheDesignRule) {
    for (int r = 0; r < 2; r++) {
        const double fsr = r == 0 ? 44100.0 : 48000.0;
        for (int band = -1; band <= 8; band++) {
            float b[12], a[12], g[4];
            GetOctaveIIRParamButter(b, a, g, (unsigned)band, (float)fsr);
            const double fc = OctaveCentre(band);
            // At 44100 Hz, band 8's upper edge fc·√2 ≈ 22627 Hz would lie above the 22050 Hz
            // Nyquist limit, so that one case uses a fixed lower edge. At 48000 Hz the usual edge
            // fits below 24000 Hz.
            const double f2 = (r == 0 && band == 8) ? 18904.27 : fc * std::sqrt(2.0);
            double da[12], k;
            IIRDesignButterBandPass(fc / std::sqrt(2.0), f2, fsr, da, &k);
            for (int s = 0; s < 4; s++) {
                EXPECT_EQ(a[3 * s], 1.0f);
                EXPECT_EQ(g[s], 1.0f);
                EXPECT_NEAR(a[3 * s + 1], da[3 * s + 1], 2e-6) << fsr << " band " << band << " s" << s;
                EXPECT_NEAR(a[3 * s + 2], da[3 * s + 2], 2e-6) << fsr << " band " << band << " s" << s;
            }
            EXPECT_NEAR(b[0] / k, 1.0, 1e-5) << fsr << " band " << band;
            // The numerators multiply out to k*(1 - z^-2)^4.
            std::vector<double> poly = {1};
            for (int s = 0; s < 4; s++) {
                // Multiplies the four numerators as polynomials in z^-1. Each pass convolves with
                // one section and adds two degrees, ending at nine coefficients. After dividing by
                // b[0], the expected pattern is four zeros at DC and four at Nyquist.
                std::vector<double> next(poly.size() + 2, 0);
                for (size_t i = 0; i < poly.size(); i++)
                    for (int j = 0; j < 3; j++) next[i + j] += poly[i] * b[3 * s + j];
                poly = next;
            }
            const double expect[9] = {1, 0, -4, 0, 6, 0, -4, 0, 1};
            for (int i = 0; i < 9; i++) EXPECT_NEAR(poly[i] / b[0], expect[i], 1e-9) << band;
        }
    }
}

TEST(OctaveIIRParamButter, KeepsTheListedRows) {
    // Pins exact stored values for a few sets. mid holds b1/b0 per section: 2 means a (1, 2, 1)
    // numerator with a double zero at Nyquist, and -2 means (1, -2, 1) with a double zero at DC.
    // The rows therefore also fix which sections carry which zeros.
    struct Row {
        float fs;
        unsigned band;
        float k;
        float a[4][2];
        float mid[4];
    } rows[] = {
        {44100, 4, 5.6631825e-06f,
         {{-1.8735410f, 0.89913911f}, {-1.9083952f, 0.92306185f}, {-1.9130636f, 0.95077640f}, {-1.9633334f, 0.97381037f}},
         {2, 2, -2, -2}},
        {44100, 8, 0.028911564f,
         {{0.43147835f, 0.22880486f}, {1.1825485f, 0.44425467f}, {0.11463013f, 0.61352354f}, {1.6179236f, 0.80684596f}},
         {-2, -2, 2, 2}},
        {48000, 8, 0.078112647f,
         {{0.065605663f, 0.060357302f}, {-0.10761698f, 0.50524133f}, {1.6522145f, 0.68894929f}, {1.8553622f, 0.88686103f}},
         {-2, -2, 2, 2}},
        {44100, kMinus1, 6.1150529e-12f,
         {{-1.9966588f, 0.99668515f}, {-1.9974912f, 0.99750614f}, {-1.9983817f, 0.99841952f}, {-1.9991621f, 0.99917245f}},
         {2, 2, -2, -2}},
        {44100, 7, 0, {}, {2, -2, 2, -2}},
        {48000, 7, 0, {}, {2, 2, -2, -2}},
    };
    for (const Row& r : rows) {
        float b[12], a[12], g[4];
        GetOctaveIIRParamButter(b, a, g, r.band, r.fs);
        // A k of 0 marks rows whose denominators are not listed; for those rows only the zero
        // placement is checked.
        if (r.k != 0) {
            EXPECT_EQ(b[0], r.k);
            for (int s = 0; s < 4; s++) {
                EXPECT_EQ(a[3 * s + 1], r.a[s][0]) << r.fs << " " << r.band << " s" << s;
                EXPECT_EQ(a[3 * s + 2], r.a[s][1]) << r.fs << " " << r.band << " s" << s;
            }
        }
        for (int s = 0; s < 4; s++) EXPECT_EQ(b[3 * s + 1] / b[3 * s], r.mid[s]) << r.fs << " " << r.band << " s" << s;
    }
}

TEST(OctaveIIRParamButter, CascadeIsUnityAtTheCentreAndHalfPowerAtTheEdges) {
    // The 8-pole cascade as the response synthesis builds it, filtering an impulse.
    // Single-precision poles close to the unit circle cost the lowest bands a
    // few hundredths of a dB at the centre.
    const struct {
        float fs;
        int band;
        double centre, lo, hi, tolDb;
    } cases[] = {
        {44100, 4, 1000, 707.1068, 1414.2136, 0.001},   {44100, -1, 31.25, 22.0971, 44.1942, 0.03},
        {44100, 0, 62.5, 44.1942, 88.3883, 0.01},       {48000, 4, 1000, 707.1068, 1414.2136, 0.001},
        {48000, 7, 8000, 5656.854, 11313.708, 0.001},   {44100, 8, 15910, 11313.708, 18904.27, 0.01},
        {48000, 8, 19350, 11313.708, 22627.417, 0.01},
    };
    for (const auto& c : cases) {
        float b[12], a[12], g[4];
        GetOctaveIIRParamButter(b, a, g, (unsigned)c.band, c.fs);
        TMultiStageIIR cascade(4, b, a, g);
        // 2^18 samples is about 5.9 s at 44100 Hz. This gives the narrow low bands time to decay,
        // so the truncated transform stays close to the full response.
        std::vector<float> h(1 << 18);
        cascade.ImpulseResponse(h.data(), (unsigned)h.size());
        const std::string tag = std::to_string((int)c.fs) + " band " + std::to_string(c.band);
        EXPECT_NEAR(GainDb(h, c.centre, c.fs), 0.0, c.tolDb) << tag;
        // -3.0103 dB is 10·log10(0.5), half power.
        EXPECT_NEAR(GainDb(h, c.lo, c.fs), -3.0103, 0.01) << tag;
        EXPECT_NEAR(GainDb(h, c.hi, c.fs), -3.0103, 0.01) << tag;
        // A point 2.5 times below the lower edge must already be 40 dB down, e.g. 707/2.5 ≈ 283 Hz
        // for band 4.
        EXPECT_LT(GainDb(h, c.lo / 2.5, c.fs), -40) << tag;
    }
}

TEST(OctaveIIRParamButter, OtherBandsWriteNothing) {
    float b[12], a[12], g[4];
    for (float* p : {b, a}) std::fill(p, p + 12, 7.0f);
    std::fill(g, g + 4, 7.0f);
    // Filling the arrays with 7 exposes any write. Bands 9, 10, 1000 and (unsigned)-2 lie outside
    // -1..8 and must leave all three arrays untouched.
    for (unsigned band : {9u, 10u, 1000u, (unsigned)-2}) GetOctaveIIRParamButter(b, a, g, band, 44100);
    for (int i = 0; i < 12; i++) EXPECT_TRUE(b[i] == 7.0f && a[i] == 7.0f);
    for (int i = 0; i < 4; i++) EXPECT_EQ(g[i], 7.0f);
}

TEST(OctaveIIRParamButter, UnsupportedRateIsThrownToTheCaller) {
    float b[12], a[12], g[4];
    // The message carries the rate printed with six decimals.
    EXPECT_THAT([&] { GetOctaveIIRParamButter(b, a, g, 4, 32000); },
                ::testing::ThrowsMessage<std::invalid_argument>(
                    ::testing::StrEq("Frequency Sample 32000.000000 NOT supported for filter design!")));
}

TEST(ResonatorTables, StoredSetsFollowTheDesignRule) {
    for (unsigned ns : {2u, 3u}) {
        for (int r = 0; r < 2; r++) {
            const float fsr = r == 0 ? 44100.0f : 48000.0f;
            for (int band = -1; band <= 8; band++) {
                float b[9], a[9], g[3];
                GetOctaveIIRParam(b, a, g, (unsigned)band, fsr, ns);
                // Resonator bands use base-ten spacing. Centres step by 10^0.3 per band from 1000
                // Hz at band 4, and the edges sit at 10^±0.15 around them, e.g. band 4 spans about
                // 708 to 1413 Hz.
                const double fm = 1000 * std::pow(10.0, 0.3 * (band - 4));
                // Band 8 is one set for both rates, designed for 48000 Hz.
                double da[9], dg[3];
                IIRDesignResonatorBandPass(ns, fm * std::pow(10.0, -0.15), fm * std::pow(10.0, 0.15),
                                           band == 8 ? 48000.0 : fsr, da, dg);
                for (unsigned s = 0; s < ns; s++) {
                    // Every section's numerator is 1 − z^-2, with zeros at DC and Nyquist and no
                    // per-section scale.
                    EXPECT_EQ(b[3 * s], 1.0f);
                    EXPECT_EQ(b[3 * s + 1], 0.0f);
                    EXPECT_EQ(b[3 * s + 2], -1.0f);
                    EXPECT_EQ(a[3 * s], 1.0f);
                    EXPECT_NEAR(a[3 * s + 1], da[3 * s + 1], 2e-6) << ns << " " << fsr << " " << band;
                    EXPECT_NEAR(a[3 * s + 2], da[3 * s + 2], 2e-6) << ns << " " << fsr << " " << band;
                    EXPECT_NEAR(g[s] / dg[s], 1.0, 1e-5) << ns << " " << fsr << " " << band;
                }
                // The first two stages share one gain for both stage counts.
                EXPECT_EQ(g[0], g[1]);
            }
            for (int band = 0; band <= 28; band++) {
                float b[9], a[9], g[3];
                Get3rdOctaveIIRParam(b, a, g, (unsigned)band, fsr, ns);
                // Third-octave centres step by 10^0.1 from 1000 Hz at band 15, with edges at
                // 10^±0.05 around them; band 0 is about 31.6 Hz. Like octave band 8, band 28 is
                // designed for 48000 Hz at both rates.
                const double fm = 1000 * std::pow(10.0, (band - 15) / 10.0);
                double da[9], dg[3];
                IIRDesignResonatorBandPass(ns, fm * std::pow(10.0, -0.05), fm * std::pow(10.0, 0.05),
                                           band == 28 ? 48000.0 : fsr, da, dg);
                for (unsigned s = 0; s < ns; s++) {
                    EXPECT_NEAR(a[3 * s + 1], da[3 * s + 1], 2e-6) << ns << " " << fsr << " third " << band;
                    EXPECT_NEAR(a[3 * s + 2], da[3 * s + 2], 2e-6) << ns << " " << fsr << " third " << band;
                    EXPECT_NEAR(g[s] / dg[s], 1.0, 1e-5) << ns << " " << fsr << " third " << band;
                }
            }
        }
    }
}

TEST(ResonatorTables, KeepTheListedRowsAndPassTheirBands) {
    float b[9], a[9], g[3];
    GetOctaveIIRParam(b, a, g, 4, 44100, 2);
    // Exact stored values at 44100 Hz, band 4. The two-stage set shares one gain across both
    // stages; the three-stage set shares it only across the first two.
    const float two[6] = {-1.8830382f, 0.9152715f, -1.9360808f, 0.9479683f};
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(a[3 * s + 1], two[2 * s]);
        EXPECT_EQ(a[3 * s + 2], two[2 * s + 1]);
        EXPECT_EQ(g[s], 0.048484065f);
    }
    GetOctaveIIRParam(b, a, g, 4, 44100, 3);
    const float three[6] = {-1.9011048f, 0.9371729f, -1.9543709f, 0.9652045f, -1.8850222f, 0.9043341f};
    const float threeg[3] = {0.04896088f, 0.04896088f, 0.047832925f};
    for (int s = 0; s < 3; s++) {
        EXPECT_EQ(a[3 * s + 1], three[2 * s]);
        EXPECT_EQ(a[3 * s + 2], three[2 * s + 1]);
        EXPECT_EQ(g[s], threeg[s]);
    }
    Get3rdOctaveIIRParam(b, a, g, 0, 44100, 2);
    // Third-octave band 0 has poles very close to the unit circle (a2 ≈ 0.9992), with a matching
    // small gain of about 5.2e-4.
    EXPECT_EQ(a[1], -1.9991813f);
    EXPECT_EQ(a[2], 0.9992051f);
    EXPECT_EQ(a[4], -1.9993078f);
    EXPECT_EQ(a[5], 0.99932504f);
    EXPECT_EQ(g[0], 0.00051966845f);
    EXPECT_EQ(g[1], 0.00051966845f);

    // Unity near mid-band and half power at the base-ten edges.
    for (unsigned ns : {2u, 3u}) {
        GetOctaveIIRParam(b, a, g, 4, 44100, ns);
        // CascadeGainDb reads the tables directly, so this checks the stored values rather than a
        // filter class. The edges tested are 1000·10^±0.15 Hz.
        EXPECT_NEAR(CascadeGainDb(b, a, g, ns, 1000, 44100), 0.0, 0.02) << ns;
        EXPECT_NEAR(CascadeGainDb(b, a, g, ns, 1000 * std::pow(10.0, -0.15), 44100), -3.0103, 0.05) << ns;
        EXPECT_NEAR(CascadeGainDb(b, a, g, ns, 1000 * std::pow(10.0, 0.15), 44100), -3.0103, 0.05) << ns;
    }

    // Other bands: only the resonator numerators and leading denominators.
    std::fill(a, a + 9, 7.0f);
    std::fill(g, g + 3, 7.0f);
    GetOctaveIIRParam(b, a, g, 9, 48000, 3);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[1], 7.0f);
    EXPECT_EQ(g[0], 7.0f);
    // Third-octave bands run 0..28, so 29 is out of range and a[4] keeps its sentinel.
    Get3rdOctaveIIRParam(b, a, g, 29, 48000, 3);
    EXPECT_EQ(a[4], 7.0f);
}

TEST(ResonatorTables, AudioRangeCascade) {
    float b[9], a[9], g[3];
    // The audio-range set is a three-stage cascade checked only loosely: roughly flat at 1000 Hz,
    // with its -3 dB points near 20 Hz and 20 kHz. The 48000 Hz set is only spot-checked.
    GetAudioRangeIIRParam(b, a, g, 44100);
    EXPECT_EQ(a[1], -1.9971471f);
    EXPECT_EQ(g[2], 0.87067f);
    EXPECT_NEAR(CascadeGainDb(b, a, g, 3, 1000, 44100), 0.0, 0.5);
    EXPECT_NEAR(CascadeGainDb(b, a, g, 3, 20, 44100), -3.0, 0.3);
    EXPECT_NEAR(CascadeGainDb(b, a, g, 3, 20000, 44100), -3.0, 0.3);
    GetAudioRangeIIRParam(b, a, g, 48000);
    EXPECT_EQ(a[1], 1.549385f);
    EXPECT_EQ(g[2], 0.6987715f);
}

TEST(ResonatorTables, UnsupportedRatesAndStageCountsAreThrownToTheCaller) {
    float b[12], a[12], g[4];
    // 22050, 32000 and 96000 Hz are refused with exact messages, as is a stage count of 4. The
    // buffers are larger than any of these calls would fill.
    const auto refused = [](const char* why) {
        return ::testing::ThrowsMessage<std::invalid_argument>(::testing::StrEq(why));
    };
    EXPECT_THAT([&] { GetOctaveIIRParam(b, a, g, 4, 22050, 2); }, refused("Wrong Frequency Sample for IIR Filter Design"));
    EXPECT_THAT([&] { GetOctaveIIRParam(b, a, g, 4, 44100, 4); }, refused("Only 2 or 3 stages for IIR Filter Design!!"));
    EXPECT_THAT([&] { Get3rdOctaveIIRParam(b, a, g, 4, 32000, 3); },
                refused("Wrong Frequency Sample for IIR Filter Design"));
    EXPECT_THAT([&] { GetAudioRangeIIRParam(b, a, g, 96000); }, refused("Wrong Frequency Sample for IIR Filter Design"));
}

TEST(CompensatorParam, DelaysAndTheBand4Row) {
    const struct {
        unsigned band, delay;
    } cases[] = {{kMinus1, 2466}, {0, 1358}, {1, 740}, {2, 420}, {3, 256}, {4, 144},
                 {5, 72},         {6, 36},   {7, 18},  {8, 9},   {9, 0}};
    for (const auto& c : cases) {
        float a[15], g[3];
        // From band 4 upward, the returned delay halves per band (144, 72, 36, 18, 9) and reaches
        // 0 at band 9. A null first argument is accepted here.
        EXPECT_EQ(GetCompensatorParam(nullptr, a, g, c.band), c.delay) << c.band;
    }
    float a[15], g[3];
    std::fill(a, a + 15, 7.0f);
    // Denominators are laid out five floats per stage, with a1 and a2 at offsets 1 and 2, so a[0]
    // and a[5] keep the 7 sentinel. Only the first stage has a gain other than 1.
    GetCompensatorParam(nullptr, a, g, 4);
    EXPECT_EQ(a[0], 7.0f);
    EXPECT_EQ(a[1], -1.8795536f);
    EXPECT_EQ(a[2], 0.90582216f);
    EXPECT_EQ(a[6], -1.9034911f);
    EXPECT_EQ(a[7], 0.9216f);
    EXPECT_EQ(a[11], -1.8845543f);
    EXPECT_EQ(a[12], 0.9216f);
    EXPECT_EQ(a[5], 7.0f);
    EXPECT_EQ(g[0], 0.014889665f);
    EXPECT_EQ(g[1], 1.0f);
    EXPECT_EQ(g[2], 1.0f);
}

TEST(TMultiStageIIR, FileConstructorMatchesArraysAndRefusesBadFiles) {
    TestTempDir dir;
    const float b[6] = {0.5f, 0.2f, -0.1f, 1, -2, 1}, a[6] = {1, -0.3f, 0.1f, 1, 0.25f, 0.5f}, g[2] = {1, 1};
    // The file holds an NSTAGES header, then one row per stage of b0 b1 b2 a0 a1 a2. CRLF endings
    // and trailing spaces are accepted.
    const std::string good = dir.File("good.txt",
                                      "NSTAGES = 2\r\n0.5 0.2 -0.1 1 -0.3 0.1 \r\n1 -2 1 1 0.25 0.5 \r\n");
    TMultiStageIIR fromFile(good.c_str()), fromArrays(2, b, a, g);
    ASSERT_TRUE(fromFile.IsValid());
    for (int n = 0; n < 50; n++) {
        const float x = (n % 7) - 3.0f;
        // Inputs cycle through -3..3, and the two filters' outputs must match bit for bit.
        EXPECT_EQ(fromFile.Process(x), fromArrays.Process(x)) << n;
    }

    const struct {
        const char* name;
        const char* content;
    } bad[] = {
        {"nostages.txt", "STAGES = 2\n1 2 3 4 5 6\n"},
        {"zero.txt", "NSTAGES = 0\n"},
        {"negative.txt", "NSTAGES = -3\n"},
        {"huge.txt", "NSTAGES = 2000000000\n1 2 3 4 5 6\n"},
        {"short.txt", "NSTAGES = 2\n1 0 0 1 0 0\n1 0 0 1\n"},
        {"text.txt", "NSTAGES = 1\n1 0 zero 1 0 0\n"},
    };
    CapturedErrors errors;
    // Each malformed file must leave the filter invalid, make Process return 0 and log an error
    // naming TMultiStageIIR. The cases are a missing header, a zero, negative or huge count, a
    // short row and a non-numeric token.
    for (const auto& c : bad) {
        errors.Clear();
        TMultiStageIIR f(dir.File(c.name, c.content).c_str());
        EXPECT_FALSE(f.IsValid()) << c.name;
        EXPECT_EQ(f.Process(1.0f), 0.0f) << c.name;
        EXPECT_TRUE(errors.Contains("TMultiStageIIR")) << c.name;
    }
    errors.Clear();
    // A file that was never written yields exactly one error.
    TMultiStageIIR missing(dir.File("missing.txt").c_str());
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(errors.Count(), 1);
}

TEST(TIIR, FileCascadeGainAndUnequalLists) {
    TestTempDir dir;
    // Denominators with a leading 2: the overall gain is 1/2 per stage.
    const std::string f1 = dir.File("a.txt",
                                    "NSTAGES = 2\nNUM/DEN = 2 2\n1 0.5 \n2 -1 \nNUM/DEN = 3 3\n1 0 0 \n1 0.25 0 \n");
    const std::string f2 = dir.File("b.txt",
                                    "NSTAGES = 2\nNUM/DEN = 2 2\n1 0.5 \n2 -1 \nNUM/DEN = 1 2\n1 \n1 0.25 \n");
    // Per stage, the format is a NUM/DEN line with the two counts, then the numerator and
    // denominator rows. f2 writes the second stage as num {1}, den {1, 0.25}, the same filter as
    // f1's zero-padded rows, so t1 and t2 must match exactly. t3 is a separate instance because
    // t1's state advances sample by sample.
    TIIR t1(f1.c_str()), t2(f2.c_str()), t3(f1.c_str());
    ASSERT_TRUE(t1.IsValid());
    ASSERT_TRUE(t2.IsValid());
    // 0.5 is the product of 1/2 from the first stage's leading denominator and 1 from the second
    // stage.
    EXPECT_FLOAT_EQ(t1.gain, 0.5f);
    std::vector<float> x(20, 0.0f);
    x[0] = 1.0f;
    x[3] = -2.0f;
    std::vector<float> y = x;
    t3.Process(y.data(), (unsigned)y.size());  // without the gain
    for (size_t n = 0; n < x.size(); n++) {
        const float v1 = t1.Process(x[n]);
        EXPECT_EQ(v1, t2.Process(x[n])) << n;
        // The per-sample Process includes the gain, so its output is half the block output.
        EXPECT_FLOAT_EQ(v1, 0.5f * y[n]) << n;
    }

    CapturedErrors errors;
    const struct {
        const char* name;
        const char* content;
    } bad[] = {
        {"nonum.txt", "NSTAGES = 1\n1 2\n3 4\n"},
        {"count.txt", "NSTAGES = 1\nNUM/DEN = 0 2\n\n1 2\n"},
        {"short.txt", "NSTAGES = 2\nNUM/DEN = 2 2\n1 0 \n1 0 \nNUM/DEN = 2 2\n1 0 \n1\n"},
        {"zeroden.txt", "NSTAGES = 1\nNUM/DEN = 2 2\n1 0 \n0 0 \n"},
        {"huge.txt", "NSTAGES = 1\nNUM/DEN = 99999999 2\n1 0\n"},
    };
    // Each bad file must leave the filter invalid, make it output 0 and log an error naming TIIR.
    // The cases are a missing NUM/DEN line, a zero numerator count, a truncated denominator, a
    // zero leading denominator and an oversized count.
    for (const auto& c : bad) {
        errors.Clear();
        TIIR t(dir.File(c.name, c.content).c_str());
        EXPECT_FALSE(t.IsValid()) << c.name;
        EXPECT_EQ(t.Process(1.0f), 0.0f) << c.name;
        EXPECT_TRUE(errors.Contains("TIIR")) << c.name;
    }
}

TEST(TIIR_DFII, ProcessAndSavedResponseIsTheImpulseResponse) {
    const float num[3] = {1, 0, 0}, den[3] = {1, -0.5f, 0};
    // den {1, -0.5, 0} gives y[n] = 2·0.5^n for an impulse: 2, 1, 0.5, 0.25.
    TIIR_DFII s(3, num, den, 2.0f);
    float ir[4];
    s.ImpulseResponse(ir, 4);
    const float expect[4] = {2, 1, 0.5f, 0.25f};
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(ir[i], expect[i]);

    TestTempDir dir;
    const std::string p = dir.File("ir.txt");
    TIIR_DFII fresh(3, num, den, 1.0f);
    // The saved response has one sample per line with three decimals; with gain 1 it is 0.5^n.
    fresh.SaveImpulseResponse(p.c_str(), 4);
    EXPECT_EQ(TestTempDir::Read(p), "1.000\n0.500\n0.250\n0.125\n");
}
