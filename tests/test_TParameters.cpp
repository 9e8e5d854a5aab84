#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "TParameters.h"

namespace {

const float kFs = 44100.0f;

// p[n] = 0 before 'delay', then exp(-a (n - delay)) with a chosen so that the
// energy falls 60 dB in t60 seconds.
std::vector<float> ExponentialDecay(double t60, unsigned length, unsigned delay = 0) {
    double a = 3.0 * std::log(10.0) / (t60 * kFs);  // amplitude falls 60 dB (1e-3) over t60
    std::vector<float> p(length, 0.0f);
    for (unsigned n = delay; n < length; n++) p[n] = (float)std::exp(-a * (n - delay));
    return p;
}

std::vector<float> Curve(std::vector<float>& p) {
    std::vector<float> edc(p.size());
    GetDecayCurve(p.data(), edc.data(), (unsigned)p.size());
    return edc;
}

// Energy sums of q^n over [from, to) for the decay above, in closed form.
double GeomSum(double q, double from, double to) { return (std::pow(q, from) - std::pow(q, to)) / (1.0 - q); }

}  // namespace

TEST(DecayCurve, BackwardIntegratedEnergyInDecibels) {
    std::vector<float> p = {3.0f, 0.0f, -4.0f, 0.0f, 0.0f};
    std::vector<float> edc = Curve(p);
    EXPECT_FLOAT_EQ(edc[0], 10.0f * std::log10(25.0f));
    EXPECT_FLOAT_EQ(edc[1], 10.0f * std::log10(16.0f));
    EXPECT_FLOAT_EQ(edc[2], 10.0f * std::log10(16.0f));
    EXPECT_TRUE(std::isinf(edc[3]) && edc[3] < 0);
    EXPECT_TRUE(std::isinf(edc[4]) && edc[4] < 0);

    std::vector<float> energy(p.size());
    GetDecayCurveNoLOG(p.data(), energy.data(), (unsigned)p.size());
    EXPECT_EQ(energy, (std::vector<float>{25.0f, 16.0f, 16.0f, 0.0f, 0.0f}));

    // A unit impulse: 0 dB at its sample, -infinity after it.
    std::vector<float> impulse(44100, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> c = Curve(impulse);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_TRUE(std::isinf(c[1]) && c[1] < 0);
    EXPECT_TRUE(std::isinf(c[44099]) && c[44099] < 0);
}

// On a single exponential decay every reverberation time equals the
// analytic T60 of the slope.
TEST(DecayTimes, ExponentialDecayGivesAnalyticTimes) {
    for (double t60 : {0.3, 1.0, 2.5}) {
        SCOPED_TRACE(t60);
        // Long enough that the curve is straight far beyond 65 dB down.
        unsigned length = (unsigned)(t60 * kFs * 2.5);
        std::vector<float> p = ExponentialDecay(t60, length, 50);
        std::vector<float> edc = Curve(p);
        const double tol = 0.003 * t60;  // the fit sums in single precision
        EXPECT_NEAR(GetRevTime(edc.data(), length, -20) / kFs, t60, tol);
        EXPECT_NEAR(GetRevTime(edc.data(), length, -30) / kFs, t60, tol);
        EXPECT_NEAR(GetRevTime(edc.data(), length, 30) / kFs, t60, tol);  // a positive range is taken as negative
        EXPECT_NEAR(GetRevTime(edc.data(), length, -60) / kFs, t60, tol);
        EXPECT_NEAR(GetDecayTime(edc.data(), length, 0, -10) / kFs, t60, tol);
        EXPECT_NEAR(GetDecayTime(edc.data(), length, -5, -25) / kFs, t60, tol);
        EXPECT_NEAR(GetRT(edc.data(), length, -30) / kFs, t60, tol);
    }
}

// Curves given directly. A straight one at 0.001 dB per sample gives 60000
// samples. A bent one that falls fast down to a knee and slowly after it:
// EDT sees only the fast part when the knee is at -10 dB, T20 and T30 only the
// slow part when the knee is at -5 dB.
TEST(DecayTimes, SlopesOfGivenCurves) {
    const unsigned n = 100000;
    std::vector<float> straight(n);
    for (unsigned i = 0; i < n; i++) straight[i] = -0.001f * (float)i;
    EXPECT_NEAR(GetRevTime(straight.data(), n, -20), 60000.0f, 60.0f);

    const float fast = -0.01f, slow = -0.002f;  // dB per sample
    auto bent = [&](float kneeDb) {
        std::vector<float> c(n);
        unsigned knee = (unsigned)(kneeDb / fast);
        for (unsigned i = 0; i < n; i++) c[i] = i <= knee ? fast * (float)i : kneeDb + slow * (float)(i - knee);
        return c;
    };
    std::vector<float> knee10 = bent(-10.0f), knee5 = bent(-5.0f);
    EXPECT_NEAR(GetDecayTime(knee10.data(), n, 0, -10), -60.0f / fast, 0.005f * -60.0f / fast);
    EXPECT_NEAR(GetRevTime(knee5.data(), n, -20), -60.0f / slow, 0.005f * -60.0f / slow);
    EXPECT_NEAR(GetRevTime(knee5.data(), n, -30), -60.0f / slow, 0.005f * -60.0f / slow);
}

// No sound at all, or a curve that never falls 5 dB: no start index exists,
// the times are NaN and nothing is read beyond the curve.
TEST(DecayTimes, NoDecayGivesNaN) {
    std::vector<float> silent(4410, 0.0f);
    std::vector<float> edc = Curve(silent);
    std::vector<float> flat(100, -3.0f);
    std::vector<float> shallow(100);
    for (unsigned i = 0; i < shallow.size(); i++) shallow[i] = -0.04f * i;  // ends 3.96 dB down
    for (std::vector<float>* c : {&edc, &flat, &shallow}) {
        unsigned len = (unsigned)c->size();
        EXPECT_TRUE(std::isnan(GetRevTime(c->data(), len, -20)));
        EXPECT_TRUE(std::isnan(GetRevTime(c->data(), len, -60)));
        EXPECT_TRUE(std::isnan(GetDecayTime(c->data(), len, -5, -10)));
        EXPECT_TRUE(std::isnan(GetRT(c->data(), len, -20)));
    }
    // EDT of a silent response: the curve is -infinity from its first value on.
    EXPECT_TRUE(std::isnan(GetDecayTime(edc.data(), (unsigned)edc.size(), 0, -10)));
    EXPECT_TRUE(std::isnan(GetRevTime(edc.data(), 0, -20)));
    EXPECT_TRUE(std::isnan(GetEDT(edc.data(), (unsigned)edc.size())));

    // A lone impulse decays at once: the fit has no points and the time is not finite.
    std::vector<float> impulse(1000, 0.0f);
    impulse[10] = 1.0f;
    std::vector<float> ic = Curve(impulse);
    EXPECT_FALSE(std::isfinite(GetDecayTime(ic.data(), 1000, 0, -10)));
    EXPECT_FALSE(std::isfinite(GetRevTime(ic.data(), 1000, -20)));
}

TEST(EnergyRatios, ExponentialDecayMatchesClosedForms) {
    struct Case {
        double t60;
        unsigned delay;
    };
    for (Case c : {Case{0.4, 0}, Case{1.2, 0}, Case{1.2, 441}, Case{2.0, 1000}}) {
        SCOPED_TRACE(c.t60);
        SCOPED_TRACE(c.delay);
        const unsigned length = 3 * 44100;
        std::vector<float> p = ExponentialDecay(c.t60, length, c.delay);
        double q = std::pow(10.0, -6.0 / (c.t60 * kFs));  // energy ratio per sample
        double L = length - c.delay;
        double total = GeomSum(q, 0, L);
        double early80 = GeomSum(q, 0, 3528), late80 = GeomSum(q, 3528, L);
        double early50 = GeomSum(q, 0, 2205);
        EXPECT_NEAR(GetC80(p.data(), length, c.delay, kFs), 10.0 * std::log10(early80 / late80), 0.01);
        EXPECT_NEAR(GetD50(p.data(), length, c.delay, kFs), 100.0 * early50 / total, 0.05);
        // Centre time: sum n q^n / sum q^n over the decay, plus the delay.
        double moment = q * (1.0 - L * std::pow(q, L - 1) + (L - 1) * std::pow(q, L)) / ((1.0 - q) * (1.0 - q));
        double ct = moment / total + c.delay;
        EXPECT_NEAR(GetCenterTime(p.data(), length), ct, 0.001 * ct);
    }
}

// The 80 ms and 50 ms windows start at the direct sound and end exactly
// where the truncated sample count says.
TEST(EnergyRatios, WindowBoundaries) {
    std::vector<float> x(8000, 0.0f);
    x[3627] = 1.0f;  // last early sample of C80 with the direct sound at 100 (t80 = 3628)
    x[3628] = 1.0f;  // first late sample
    EXPECT_FLOAT_EQ(GetC80(x.data(), 8000, 100, kFs), 0.0f);
    x[99] = 5.0f;  // before the direct sound: ignored by both
    EXPECT_FLOAT_EQ(GetC80(x.data(), 8000, 100, kFs), 0.0f);

    std::vector<float> y(8000, 0.0f);
    y[2304] = 1.0f;  // t50 = 100 + 2205
    y[2305] = 1.0f;
    y[50] = 7.0f;
    EXPECT_FLOAT_EQ(GetD50(y.data(), 8000, 100, kFs), 50.0f);

    // A response shorter than 80 ms: no late energy, eps 1e-8 in the quotient.
    std::vector<float> shortIR(3000, 1.0f);
    EXPECT_NEAR(GetC80(shortIR.data(), 3000, 100, kFs), 10.0f * std::log10(2900.0f / 1e-8f), 1e-3);

    // No early energy: -infinity.
    std::vector<float> lateOnly(8000, 0.0f);
    lateOnly[7000] = 1.0f;
    float c80 = GetC80(lateOnly.data(), 8000, 0, kFs);
    EXPECT_TRUE(std::isinf(c80) && c80 < 0);

    // A silent response: C80 -infinity, D50 NaN, centre time 0, no crash.
    std::vector<float> silent(8000, 0.0f);
    EXPECT_TRUE(std::isinf(GetC80(silent.data(), 8000, 0, kFs)));
    EXPECT_TRUE(std::isnan(GetD50(silent.data(), 8000, 0, kFs)));
    EXPECT_EQ(GetCenterTime(silent.data(), 8000), 0.0f);
    // A direct sound index beyond the response reads nothing past its end.
    EXPECT_TRUE(std::isnan(GetD50(silent.data(), 8000, 9000, kFs)));

    std::vector<float> at441(2000, 0.0f);
    at441[441] = -0.3f;
    EXPECT_FLOAT_EQ(GetCenterTime(at441.data(), 2000), 441.0f);
}

TEST(MonoParams, StartsAtZero) {
    TMonoParams p;
    for (float v : {p.T20, p.T30, p.T60, p.EDT, p.C80, p.D50, p.G, p.SPL, p.SPL_A, p.CT}) EXPECT_EQ(v, 0.0f);
}

// A response whose energy the single-precision parameters cannot hold is told
// apart from every response of real sound, up to levels far beyond any (a
// peak of 10^5 Pa is 194 dB): finite samples whose squares or sums of squares
// overflow, and samples that are not finite.
TEST(ResponseEnergy, ResponsesThatOverflowTheParametersAreToldApart) {
    // Long enough to hold its decay: C80 and the centre time need its end.
    const unsigned length = 6 * 44100;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        float scale;       // of a decay of 1 s from 1 Pa
        unsigned at;       // sample set to value (length: none)
        float value;
        bool fits;
        bool parametersFinite;  // every level and the centre time of the whole band
    } cases[] = {
        {"1 Pa", 1.0f, length, 0.0f, true, true},
        {"10^5 Pa", 1e5f, length, 0.0f, true, true},
        {"10^9 Pa", 1e9f, length, 0.0f, true, true},
        {"a sample of 1e38", 1.0f, 3, 1e38f, false, false},
        {"a sample of -1e20", 1.0f, 200, -1e20f, false, false},
        {"10^17 Pa", 1e17f, length, 0.0f, false, false},
        {"10^16 Pa (its centre time overflows)", 1e16f, length, 0.0f, false, false},
        // Refused with room to spare for the band filters and the sums of pairs.
        {"10^13 Pa", 1e13f, length, 0.0f, false, true},
        {"nan", 1.0f, 9, nan, false, false},
        {"inf", 1.0f, 9, inf, false, false},
    };
    for (const auto& c : cases) {
        std::vector<float> x = ExponentialDecay(3.0, length);
        for (float& v : x) v *= c.scale;
        if (c.at < length) x[c.at] = c.value;
        unsigned loudest = length;
        EXPECT_EQ(ResponseEnergyFits(x.data(), length, loudest), c.fits) << c.what;
        if (!c.fits) {
            EXPECT_EQ(loudest, c.at < length ? c.at : 0u) << c.what;
        }
        TMonoParams all;  // the whole band only
        GetResponseParams(x.data(), length, 0, kFs, 0, 0, &all);
        const bool finite = std::isfinite(all.SPL) && std::isfinite(all.CT) && std::isfinite(all.C80);
        EXPECT_EQ(finite, c.parametersFinite) << c.what << ": SPL " << all.SPL << ", CT " << all.CT;
    }
}

// A decay value is given only when the response holds its decay 10 dB below
// the end of its fitted stretch (EDT -20, T20 -35, T30 -45, T60 -75 dB), C80
// and D50 only when it holds 80 and 50 ms after the direct sound; the others
// are NaN, in the band and over all bands, and the band names them with the
// length that would give them: about the length of the exact decay, never
// shorter than this response.
TEST(ResponseReach, ValuesTheResponseIsTooShortForAreLeftOut) {
    const unsigned kDecays = ReachT20 | ReachT30 | ReachT60 | ReachEDT;
    const struct {
        const char* what;
        double t60, seconds, direct;  // s
        unsigned missing;
        double needed;  // s, where the exact decay reaches the level the first missing value needs
    } cases[] = {
        {"long enough for every value", 0.5, 1.0, 0.01, 0u, 0.0},
        {"too short for T60", 1.0, 1.1, 0.01, ReachT60, 0.01 + 75.0 / 60.0},
        {"too short for T30 and T60", 1.0, 0.65, 0.01, ReachT30 | ReachT60, 0.01 + 75.0 / 60.0},
        {"a response of 40 ms in a reverberant room", 2.0, 0.04, 0.01, kDecays | ReachC80 | ReachD50 | ReachCT, 0.0},
        // D50 reads 96 % for 90 %, the centre time 14 ms short.
        {"a direct sound 60 ms before the end", 0.3, 0.5, 0.44, kDecays | ReachC80 | ReachD50 | ReachCT, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned length = (unsigned)(c.seconds * kFs), direct = (unsigned)(c.direct * kFs);
        const std::vector<float> x = ExponentialDecay(c.t60, length, direct);
        const unsigned bands = 3;
        std::vector<TMonoParams> p(bands + 1);
        std::vector<TParamReach> reach(bands + 1);
        GetResponseParams(x.data(), length, direct, kFs, 255, bands, p.data(), 0, reach.data());
        const TMonoParams& all = p[bands];
        EXPECT_EQ(reach[bands].missing, c.missing);
        const struct {
            unsigned bit;
            float value;
        } values[] = {{ReachT20, all.T20}, {ReachT30, all.T30}, {ReachT60, all.T60},
                      {ReachEDT, all.EDT}, {ReachC80, all.C80}, {ReachD50, all.D50}, {ReachCT, all.CT}};
        for (const auto& v : values) EXPECT_EQ(std::isnan(v.value), (c.missing & v.bit) != 0) << v.bit;
        if (c.missing == 0) {
            EXPECT_EQ(reach[bands].needed, 0.0);
            EXPECT_NEAR(all.T30, c.t60, 0.01 * c.t60);
            EXPECT_NEAR(all.T60, c.t60, 0.01 * c.t60);
            continue;
        }
        EXPECT_GT(reach[bands].needed / kFs, c.seconds);
        if (c.needed > 0.0) {
            EXPECT_GT(reach[bands].needed / kFs, 0.85 * c.needed);
            EXPECT_LT(reach[bands].needed / kFs, 1.15 * c.needed);
        }
        // The bands are measured as the whole response is.
        EXPECT_NE(reach[1].missing & c.missing, 0u);
    }
}

namespace {

// One exponential decay of a reverberant field: its whole energy relative to
// a direct sound of energy 1, and its reverberation time.
struct Slope {
    double level;  // dB
    double t60;    // s
};

// A direct sound of amplitude 1 at sample `direct` and, after it, the sum of
// the decays with samples of random sign (a fixed seed): `seconds` long.
// With cutAt (dB below its start), the field ends where its slowest decay
// has fallen that far, as rays end at their STOP_DECAY.
std::vector<float> Reverberation(const std::vector<Slope>& slopes, double seconds, unsigned direct,
                                 double cutAt = 0.0) {
    const unsigned length = (unsigned)(seconds * kFs);
    std::vector<float> x(length, 0.0f);
    if (direct < length) x[direct] = 1.0f;
    double slowest = 0.0;
    for (const Slope& s : slopes) slowest = std::max(slowest, s.t60);
    const double end = cutAt < 0.0 ? direct + slowest * kFs * -cutAt / 60.0 : 1e300;
    uint32_t seed = 12345u;
    for (unsigned n = direct + 1; n < length && n < end; n++) {
        double energy = 0.0;
        for (const Slope& s : slopes) {
            const double q = std::pow(10.0, -6.0 / (s.t60 * kFs));
            energy += std::pow(10.0, s.level / 10.0) * (1.0 - q) * std::pow(q, n - direct - 1);
        }
        seed = seed * 1664525u + 1013904223u;
        x[n] = (float)((seed & 0x80000000u) ? std::sqrt(energy) : -std::sqrt(energy));
    }
    return x;
}

// The values of a table that a value written must agree with: within the
// just noticeable difference of each (5 % for the decay times).
struct Written {
    const char* name;
    float TMonoParams::*field;
    unsigned bit;
    double jnd;
    bool relative;
};
const Written kWritten[] = {
    {"T20", &TMonoParams::T20, ReachT20, 0.05, true},   {"T30", &TMonoParams::T30, ReachT30, 0.05, true},
    {"T60", &TMonoParams::T60, ReachT60, 0.05, true},   {"EDT", &TMonoParams::EDT, ReachEDT, 0.05, true},
    {"C80", &TMonoParams::C80, ReachC80, kJndC80, false}, {"D50", &TMonoParams::D50, ReachD50, kJndD50, false},
    {"CT", &TMonoParams::CT, ReachCT, kJndCentreTime, false},
};

// The whole-band parameters of the first `seconds` of x.
TMonoParams Cut(const std::vector<float>& x, double seconds, unsigned direct, TParamReach& reach,
                float stopDecay = 0.0f) {
    TMonoParams p;
    const unsigned length = std::min((unsigned)x.size(), (unsigned)(seconds * kFs));
    GetResponseParams(x.data(), length, direct, kFs, 0, 0, &p, 0, &reach, stopDecay);
    return p;
}

}  // namespace

// C80, D50 and the centre time of a response cut short are written only when
// the energy its end leaves out changes them by less than their just
// noticeable difference; otherwise they are "-" and named. A room of 1.2 s,
// 1 m from the source: cut 3.5 or 20 ms after the 80 ms of C80 the ratios
// read far too clear (C80 about 30 and 11 dB for 3 dB); cut at 3 s they stay.
TEST(ResponseReach, EnergyRatiosAndCentreTimeNeedTheLateEnergy) {
    const unsigned direct = 139;
    const std::vector<Slope> room = {{3.0, 1.2}};
    const std::vector<float> x = Reverberation(room, 8.0, direct);
    TParamReach none;
    const TMonoParams whole = Cut(x, 8.0, direct, none);
    ASSERT_EQ(none.missing, 0u);
    enum Given { kNone, kSome, kAll };
    const struct {
        double seconds;
        Given given;
    } cases[] = {{0.0835, kNone}, {0.1, kNone}, {0.3, kSome}, {1.0, kSome}, {3.0, kAll}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        TParamReach reach;
        const TMonoParams p = Cut(x, c.seconds, direct, reach);
        unsigned given = 0;
        for (const Written& w : kWritten) {
            if (w.bit != ReachC80 && w.bit != ReachD50 && w.bit != ReachCT) continue;
            const float v = p.*w.field;
            EXPECT_EQ(std::isnan(v), (reach.missing & w.bit) != 0) << w.name;
            if (std::isnan(v)) continue;
            given++;
            EXPECT_LT(std::fabs(v - whole.*w.field), w.jnd) << w.name << " " << v << " for " << whole.*w.field;
        }
        if (c.given == kNone) {
            EXPECT_EQ(given, 0u);
        }
        if (c.given == kAll) {
            EXPECT_EQ(given, 3u);
        }
        if (given < 3) {
            EXPECT_GT(reach.needed / kFs, c.seconds);
        }
    }
}

// The length a response names for the values it leaves out holds them: in a
// live room, in one whose decay has two slopes and in a dead one whose rays
// end 60 dB down, runs that follow it come to every value within a few
// steps, a run at a length not marked as the least one gives every value, and
// every value written on the way is that of the whole decay within its just
// noticeable difference (5 % for decay times).
TEST(ResponseReach, TheLengthNamedHoldsTheValuesLeftOut) {
    const struct {
        const char* what;
        std::vector<Slope> slopes;
        double cutAt, first;  // dB, s
        float stopDecay;
    } cases[] = {
        {"a live room", {{10.0, 4.0}}, 0.0, 0.5, 0.0f},
        {"a decay with two slopes", {{3.0, 0.5}, {-12.0, 2.5}}, 0.0, 0.8, 0.0f},
        {"a dead room", {{-13.0, 0.07}}, -60.0, 0.05, -60.0f},
    };
    const unsigned direct = 441;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double slowest = 0.0;
        for (const Slope& s : c.slopes) slowest = std::max(slowest, s.t60);
        const double longest = 0.01 + 2.0 * slowest + 0.5;
        const std::vector<float> x = Reverberation(c.slopes, longest, direct, c.cutAt);
        TParamReach none;
        const TMonoParams whole = Cut(x, longest, direct, none, c.stopDecay);
        ASSERT_EQ(none.missing, 0u);
        double seconds = c.first;
        bool firm = false;
        int runs = 0;
        for (; runs < 8; runs++) {
            SCOPED_TRACE(seconds);
            TParamReach reach;
            const TMonoParams p = Cut(x, seconds, direct, reach, c.stopDecay);
            for (const Written& w : kWritten) {
                const float v = p.*w.field, exact = whole.*w.field;
                if (std::isnan(v)) continue;
                ASSERT_FALSE(std::isnan(exact)) << w.name;
                EXPECT_LT(std::fabs(v - exact), w.relative ? w.jnd * exact : w.jnd)
                    << w.name << " " << v << " for " << exact;
            }
            if (firm) {
                EXPECT_EQ(reach.missing, 0u) << "after a length not marked as the least";
            }
            if (reach.missing == 0) break;
            // As the console names it: a fifth more, and longer than this run.
            const double next = std::max(1.2 * reach.needed / kFs, seconds + 0.01);
            ASSERT_LE(next, longest);
            firm = !reach.atLeast;
            seconds = next;
        }
        EXPECT_LT(runs, 8);
    }
}

// The early decay time of the whole band is fitted from the direct sound on,
// as in the bands: what comes before it (the pre-ringing of band filters, at
// -50 dB of the direct sound) changes it by less than 2 %, where a fit from
// the first sample read a dead room's 0.03 s as 11 s.
TEST(ResponseReach, EarlyDecayTimeIsFittedFromTheDirectSound) {
    const struct {
        const char* what;
        std::vector<Slope> slopes;
        unsigned direct;
        double seconds;
    } cases[] = {
        {"a dead room 1 m from the source", {{-13.0, 0.07}}, 139, 0.5},
        {"a live room 10 m from the source", {{3.0, 1.5}}, 1286, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> clean = Reverberation(c.slopes, c.seconds, c.direct);
        std::vector<float> ringing = clean;
        for (unsigned n = 0; n < c.direct; n++) ringing[n] = (n % 2 ? 0.003f : -0.003f);
        TParamReach reach;
        const float edt = Cut(clean, c.seconds, c.direct, reach).EDT;
        const float withRinging = Cut(ringing, c.seconds, c.direct, reach).EDT;
        ASSERT_TRUE(std::isfinite(edt));
        EXPECT_NEAR(withRinging, edt, std::max(0.02f * edt, 0.002f));
    }
}

// A C80 above what the rays resolve (their STOP_DECAY less 10 dB) is no
// value, and no length gives it; a T20 and a T30 more than 3 times apart are
// a fit that the end of the decay broke: the longer is no value and asks for
// no length.
TEST(ResponseReach, ValuesNoLengthGivesAreLeftOutUnnamed) {
    const unsigned direct = 139;
    // A dead room heard 1 m from its source: C80 about 60 dB.
    const std::vector<float> dead = Reverberation({{-13.0, 0.1}}, 0.5, direct, -100.0);
    TParamReach reach;
    EXPECT_TRUE(std::isfinite(Cut(dead, 0.5, direct, reach, 0.0f).C80));
    EXPECT_GT(Cut(dead, 0.5, direct, reach, 0.0f).C80, 50.0f);
    EXPECT_TRUE(std::isnan(Cut(dead, 0.5, direct, reach, -60.0f).C80));
    EXPECT_EQ(reach.missing & ReachC80, 0u);
    EXPECT_TRUE(std::isfinite(Cut(dead, 0.5, direct, reach, -80.0f).C80));
    const std::vector<float> room = Reverberation({{3.0, 1.0}}, 3.0, direct);
    EXPECT_TRUE(std::isfinite(Cut(room, 3.0, direct, reach, -60.0f).C80));

    // A fast decay and, from 27 dB below the whole, a slow one: T20 sees
    // the first, T30 mostly the second and reads more than 3 times T20.
    const std::vector<float> broken = Reverberation({{3.0, 0.3}, {-22.0, 6.0}}, 12.0, direct);
    const TMonoParams p = Cut(broken, 12.0, direct, reach);
    EXPECT_NEAR(p.T20, 0.33f, 0.02f);
    EXPECT_TRUE(std::isnan(p.T30));
    EXPECT_NEAR(p.T60, 5.7f, 0.3f);
    EXPECT_EQ(reach.missing, 0u);
}
