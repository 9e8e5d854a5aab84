#include "ResultCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "TParameters.h"

namespace {

TEST(ResultCurves, ColourCycleOf55) {
    struct Case {
        unsigned n;
        CurveColour c;
    } cases[] = {
        {0, {0, 0, 255}},       {1, {0, 128, 0}},      {2, {255, 0, 0}},     {6, {255, 128, 0}},
        {7, {128, 0, 255}},     {13, {128, 128, 128}}, {14, {0, 0, 192}},    {17, {0, 192, 192}},
        {20, {192, 192, 192}},  {21, {96, 48, 160}},   {27, {0, 128, 255}},  {34, {128, 128, 255}},
        {35, {0, 0, 96}},       {48, {160, 160, 160}},
        {49, {0, 0, 224}},      {54, {224, 224, 0}},   {55, {0, 0, 255}},    {56, {0, 128, 0}},
        {110 + 54, {224, 224, 0}},
    };
    for (const Case& k : cases) {
        const CurveColour c = ResultCurveColour(k.n);
        EXPECT_EQ(c.r, k.c.r) << k.n;
        EXPECT_EQ(c.g, k.c.g) << k.n;
        EXPECT_EQ(c.b, k.c.b) << k.n;
    }
}

// No curve of the cycle is black or a near-black shade that the eye cannot
// tell from its neighbours on a white plot: each has a component of at
// least 96. The colours of the third source differ from one another
// clearly, among three receivers (curves 6 to 8) and among twelve (curves
// 24 to 35).
TEST(ResultCurves, EveryColourOfTheCycleStandsOut) {
    for (unsigned n = 0; n < 55; n++) {
        const CurveColour c = ResultCurveColour(n);
        const int top = std::max({(int)c.r, (int)c.g, (int)c.b});
        EXPECT_GE(top, 96) << n << ": " << (int)c.r << " " << (int)c.g << " " << (int)c.b;
    }
    for (const auto& group : {std::make_pair(6u, 9u), std::make_pair(24u, 36u)})
    for (unsigned a = group.first; a < group.second; a++)
        for (unsigned b = a + 1; b < group.second; b++) {
            const CurveColour p = ResultCurveColour(a), q = ResultCurveColour(b);
            const int d = std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            EXPECT_GE(d, 96) << a << " and " << b;
        }
}

TEST(ResultCurves, CurveOrderIsSourceReceiverChannel) {
    // Receivers with 1, 2 and 1 channels: four curves per source.
    const std::vector<unsigned> channels = {1, 2, 1};
    struct Case {
        unsigned s, r, first;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 3}, {1, 0, 4}, {1, 1, 5}, {2, 2, 11}};
    for (const Case& k : cases) EXPECT_EQ(ResultFirstCurve(channels, k.s, k.r), k.first) << k.s << "," << k.r;
}

// A curve is named in the legends as its pair's cell is labelled, with the
// channel of a receiver that has more than one.
TEST(ResultCurves, CurveNamesAreThePairsAndTheirChannels) {
    struct Case {
        unsigned s, r, c, channels;
        const char* name;
    } cases[] = {{0, 0, 0, 1, "S01-R01"},
                 {0, 1, 0, 2, "S01-R02 ch 1"},
                 {0, 1, 1, 2, "S01-R02 ch 2"},
                 {11, 99, 3, 4, "S12-R100 ch 4"}};
    for (const Case& k : cases) EXPECT_EQ(ResultCurveName(k.s, k.r, k.c, k.channels), k.name);
}

TEST(ResultCurves, TimeViews) {
    const float fs = 1000.0f;
    const std::vector<float> v = {0.5f, -1.0f, 0.0f, 0.25f};
    const float energy[4] = {0.25f + 1.0f + 0.0625f, 1.0f + 0.0625f, 0.0625f, 0.0625f};

    const std::vector<TPoint3D> lin = ResponseViewPoints(ViewPressureLin, v.data(), 4, fs);
    ASSERT_EQ(lin.size(), 4u);
    EXPECT_FLOAT_EQ(lin[1].x, 0.001f);
    EXPECT_FLOAT_EQ(lin[1].y, -1.0f);

    const std::vector<float> db = ResponseViewValues(ViewPressureLog, v.data(), 4);
    EXPECT_FLOAT_EQ(db[1], 10.0f * std::log10(1.0f + 1e-7f));
    EXPECT_FLOAT_EQ(db[2], -70.0f);

    const std::vector<float> decay = ResponseViewValues(ViewDecay, v.data(), 4);
    const std::vector<float> norm = ResponseViewValues(ViewDecayNormalized, v.data(), 4);
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(decay[k], 10.0 * std::log10(energy[k]), 1e-4) << k;
        EXPECT_NEAR(norm[k], 10.0 * std::log10(energy[k] / energy[0]), 1e-4) << k;
    }
    EXPECT_EQ(norm[0], 0.0f) << "the normalised decay starts at 0 dB";
    EXPECT_TRUE(ResponseViewPoints(7, v.data(), 4, fs).empty());
}

TEST(ResultCurves, SilentResponseDecaysStayBelowEveryView) {
    const std::vector<float> silent(64, 0.0f);
    for (int view : {ViewDecay, ViewDecayNormalized}) {
        const std::vector<float> y = ResponseViewValues(view, silent.data(), 64);
        for (float d : y) EXPECT_TRUE(std::isinf(d) && d < 0) << view << ": " << d;
    }
}

TEST(ResultCurves, SpectrumSizeAndStep) {
    struct Case {
        unsigned L;
        unsigned long N, step;
        size_t points;
    } cases[] = {
        {44100, 131072, 16, 4096},  {132300, 524288, 64, 4096}, {262144, 524288, 64, 4096},
        {262145, 1048576, 128, 4096}, {4096, 8192, 1, 4096},    {2048, 4096, 1, 2048},
        {1000, 2048, 1, 1024},      {1, 2, 1, 1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ResponseSpectrumSize(k.L), k.N) << k.L;
        EXPECT_EQ(ResponseSpectrumStep(k.N), k.step) << k.L;
        std::vector<float> v(k.L, 0.0f);
        v[0] = 1.0f;
        const std::vector<TPoint3D> p = ResponseSpectrum(v.data(), k.L, 44100.0f);
        ASSERT_EQ(p.size(), k.points) << k.L;
        // Points from 0 Hz, one every step bins, all below half the rate.
        EXPECT_EQ(p[0].x, 0.0) << k.L;
        if (p.size() > 1) {
            EXPECT_NEAR(p[1].x, 44100.0 * k.step / k.N, 1e-3) << k.L;
        }
        EXPECT_LT(p.back().x, 22050.0) << k.L;
        // A unit impulse has the flat spectrum 1 / fs.
        const double flat = 10.0 * std::log10(1.0 / 44100.0 + 1e-7);
        EXPECT_NEAR(p.back().y, flat, 1e-3) << k.L;
    }
}

TEST(ResultCurves, SpectrumPeaksAtTheToneBeyondTheTransformLimit) {
    // A response longer than 2^18 samples (a transform of 2^20 points, one
    // point every 128 bins): a tone on the bin of point 93 peaks there.
    const float fs = 44100.0f;
    const unsigned L = 300000;
    const double tone = 44100.0 * 128 * 93 / 1048576;
    std::vector<float> v(L);
    for (unsigned k = 0; k < L; k++) v[k] = (float)std::sin(2.0 * M_PI * tone * k / fs);
    const std::vector<TPoint3D> p = ResponseSpectrum(v.data(), L, fs);
    ASSERT_EQ(p.size(), 4096u);
    size_t peak = 0;
    for (size_t i = 1; i < p.size(); i++)
        if (p[i].y > p[peak].y) peak = i;
    EXPECT_EQ(peak, 93u);
    EXPECT_NEAR(p[peak].x, tone, 0.01);
    // Amplitude L / 2 / fs at the tone.
    EXPECT_NEAR(p[peak].y, 10.0 * std::log10(L / 2.0 / fs), 1.0);
}

TEST(ResultCurves, ParameterChoices) {
    TMonoParams m;
    m.T60 = 1;
    m.T30 = 2;
    m.T20 = 3;
    m.EDT = 4;
    m.C80 = 5;
    m.D50 = 6;
    m.SPL_A = 7;
    m.SPL = 8;
    m.CT = 9;
    m.G = 99;
    for (int p = 0; p < 9; p++) EXPECT_EQ(ResultParameter(m, p), (float)(p + 1)) << p;
    EXPECT_TRUE(std::isnan(ResultParameter(m, 9)));
    EXPECT_TRUE(std::isnan(ResultParameter(m, -1)));
}

}  // namespace
