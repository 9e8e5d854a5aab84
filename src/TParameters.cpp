#include "TParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "MathFunctions.h"
#include "TFilter.h"
#include "util.h"

namespace {

// Fills buffer with the energy of pressureData from each sample to the end.
// The buffer has samples values; std::bad_alloc when it cannot be had.
float* BackwardEnergy(const float* pressureData, unsigned samples) {
    float* buffer = new float[samples > 0 ? samples : 1];
    float sum = 0.0f;
    for (unsigned k = samples; k-- > 0;) {
        float v = pressureData[k];
        sum += v * v;
        buffer[k] = sum;
    }
    return buffer;
}

// First index from 'from' whose value is strictly below level; Length when none.
unsigned FirstBelow(const float* EDC, unsigned from, unsigned Length, float level) {
    for (unsigned i = from; i < Length; i++)
        if (EDC[i] < level) return i;
    return Length;
}

// First index from 'from' whose value is at or below level; Length when none.
unsigned FirstAtOrBelow(const float* EDC, unsigned from, unsigned Length, float level) {
    for (unsigned i = from; i < Length; i++)
        if (EDC[i] <= level) return i;
    return Length;
}

// The common part of the decay-time routines. startRel and Delta are the
// start and the range in dB (both made negative when positive); the start
// level is the first value of the curve plus startRel. The fit runs from the
// first index strictly below the start level up to, not including, the first
// index at or below (strictly below with strictEnd) the start level plus
// Delta, or to the last index when there is none; the result is the time of a
// 60 dB decay at the fitted slope, formed from the crossing times of startRel
// and startRel + Delta. NaN when the curve never falls below the start level.
float FitDecayTime(float* EDC, unsigned Length, float startLevel, float startRel, float Delta, bool strictEnd) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (Length == 0) return nan;
    if (startRel > 0) startRel = -startRel;
    if (Delta > 0) Delta = -Delta;
    unsigned t1 = FirstBelow(EDC, 0, Length, startLevel);
    if (t1 == Length) return nan;
    float endLevel = startLevel + Delta;
    unsigned t2 = strictEnd ? FirstBelow(EDC, t1, Length, endLevel) : FirstAtOrBelow(EDC, t1, Length, endLevel);
    if (t2 == Length || t2 == 0) t2 = Length - 1;
    TPoint3D fit = LinearFitting(EDC, t1, t2);
    float b = (float)fit.x;
    float m = (float)fit.y;
    float x1 = (startRel - b) / m;
    float x2 = (Delta + startRel - b) / m;
    return (x2 - x1) * -60.0f / Delta;
}

}  // namespace

void GetDecayCurve(float* pressureData, float* DecayCurve, unsigned samples) {
    float* buffer = BackwardEnergy(pressureData, samples);
    for (unsigned k = 0; k < samples; k++)
        DecayCurve[k] = (buffer[k] == 0.0f) ? -std::numeric_limits<float>::infinity()
                                            : 10.0f * std::log10(buffer[k]);
    delete[] buffer;
}

void GetDecayCurveNoLOG(float* pressureData, float* DecayCurve, unsigned samples) {
    float* buffer = BackwardEnergy(pressureData, samples);
    for (unsigned k = 0; k < samples; k++) DecayCurve[k] = buffer[k];
    delete[] buffer;
}

float GetRevTime(float* EDC, unsigned Length, float Delta_THR) {
    if (Length == 0) return std::numeric_limits<float>::quiet_NaN();
    return FitDecayTime(EDC, Length, EDC[0] - 5.0f, -5.0f, Delta_THR, false);
}

float GetDecayTime(float* EDC, unsigned Length, float THR_ini, float Delta_THR) {
    if (Length == 0) return std::numeric_limits<float>::quiet_NaN();
    return FitDecayTime(EDC, Length, EDC[0] + THR_ini, THR_ini, Delta_THR, false);
}

float GetRT(float* EDC, unsigned Length, float THR) {
    if (Length == 0) return std::numeric_limits<float>::quiet_NaN();
    return FitDecayTime(EDC, Length, EDC[0] - 5.0f, -5.0f, THR, true);
}

float GetEDT(float*, unsigned) { return std::numeric_limits<float>::quiet_NaN(); }

namespace {
// Index FirstSound + seconds * FSample, truncated and limited to Length.
unsigned WindowEnd(unsigned Length, unsigned FirstSound, float FSample, double seconds) {
    double t = std::trunc(FSample * seconds + FirstSound);
    if (!(t < (double)Length)) return Length;  // also catches NaN
    return t < 0 ? 0u : (unsigned)t;
}

float Energy(const float* x, unsigned from, unsigned to) {
    float e = 0.0f;
    for (unsigned n = from; n < to; n++) e += x[n] * x[n];
    return e;
}
}  // namespace

float GetC80(float* pressureData, unsigned Length, unsigned FirstSound, float FSample) {
    unsigned t80 = WindowEnd(Length, FirstSound, FSample, 0.08);
    unsigned first = FirstSound < t80 ? FirstSound : t80;
    float early = Energy(pressureData, first, t80);
    float late = Energy(pressureData, t80, Length);
    float eps = (late == 0.0f) ? 1e-8f : 0.0f;
    return 10.0f * std::log10(early / (late + eps));
}

float GetD50(float* pressureData, unsigned Length, unsigned FirstSound, float FSample) {
    unsigned t50 = WindowEnd(Length, FirstSound, FSample, 0.05);
    unsigned first = FirstSound < t50 ? FirstSound : t50;
    float early = Energy(pressureData, first, t50);
    float total = Energy(pressureData, first, Length);
    return early / total * 100.0f;
}

float GetCenterTime(float* IR, unsigned Length) {
    float num = 0.0f, den = 0.0f;
    for (unsigned n = 0; n < Length; n++) {
        float e = IR[n] * IR[n];
        num += (float)n * e;
        den += e;
    }
    return den > 0.0f ? num / den : 0.0f;
}

// ---------------------------------------------------------------- response parameters
namespace {

// A-weighting per octave band from 62.5 Hz, dB.
const float AWeighting[9] = {-26.2f, -16.1f, -8.6f, -3.2f, 0.0f, 1.2f, 1.0f, -1.1f, -6.6f};

float AWeight(unsigned band) { return band < 9 ? AWeighting[band] : 0.0f; }

// The early decay time in samples: the fit of GetDecayTime(curve, 0, -10)
// from index `from` on, so that what comes before the direct sound (the
// pre-ringing of band filters) is no part of the decay. With `anchored`, the
// line runs through the start of the decay (the last sample at the curve's
// first value) and is fitted to the stretch after it down to the first
// sample 10 dB below, that sample included: the fall of a direct sound by
// several dB within a sample then counts as the fall it is, rather than as
// one point among many of a fit.
float EarlyDecayTime(float* curve, unsigned length, unsigned from, bool anchored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (length == 0 || from >= length) return nan;
    const float start = curve[0], end = start - 10.0f;
    const unsigned t1 = FirstBelow(curve, from, length, start);
    if (t1 == length) return nan;
    unsigned t2 = FirstAtOrBelow(curve, t1, length, end);
    if (t2 == length || t2 == 0) t2 = length - 1;
    if (!anchored) {
        const TPoint3D fit = LinearFitting(curve, t1, t2);
        return -60.0f / (float)fit.y;
    }
    const double origin = t1 - 1.0;
    double sxy = 0.0, sxx = 0.0;
    for (unsigned t = t1; t <= t2; t++) {
        if (!std::isfinite(curve[t])) break;
        const double tau = t - origin;
        sxy += tau * ((double)curve[t] - start);
        sxx += tau * tau;
    }
    if (!(sxx > 0.0) || !(sxy < 0.0)) return nan;
    return (float)(-60.0 * sxx / sxy);
}

// The whole-band parameters of one response x (length samples); curve is a
// work buffer of the same length. The early decay time is fitted from
// edtFrom on.
void FillParams(TMonoParams& p, float* x, float* curve, unsigned length, unsigned directIndex, unsigned centreFrom,
                unsigned edtFrom, bool anchored, float fs) {
    GetDecayCurve(x, curve, length);
    p.T20 = GetRevTime(curve, length, -20.0f) / fs;
    p.T30 = GetRevTime(curve, length, -30.0f) / fs;
    p.T60 = GetRevTime(curve, length, -60.0f) / fs;
    p.EDT = EarlyDecayTime(curve, length, edtFrom, anchored) / fs;
    p.C80 = GetC80(x, length, directIndex, fs);
    p.D50 = GetD50(x, length, directIndex, fs);
    const unsigned from = centreFrom < length ? centreFrom : length;
    p.CT = 1000.0f * GetCenterTime(x + from, length - from) / fs;
    p.SPL = curve[0] + 94.0f;
}

double EnergyOf(const float* x, unsigned from, unsigned to) {
    double e = 0.0;
    for (unsigned n = from; n < to; n++) e += (double)x[n] * x[n];
    return e;
}

// How the last samples of a response decay.
struct ResponseEnd {
    double end = 0.0;       // the sample after the last one measured
    double energy = 0.0;    // of the `samples` samples before it; 0: the response ends in silence
    double samples = 1.0;
    // dB per sample at which the end falls, as slow as the scatter of its
    // levels allows; 0 where it lies more than 90 dB below the whole
    // response, NaN where it lies above and does not fall (or holds a silent
    // window).
    double slope = 0.0;
    double fall = 0.0;   // dB that the line fitted to the end falls over its length
    bool bends = false;  // its last half falls much more slowly than the whole
    bool faint = true;   // it lies more than 45 dB below the whole response
};

// Measures the last two fifths of x (`shortest` samples at least, from
// sample `late` on), before its last `edge` samples (which a band filter has
// not seen whole), in eight windows: the line fitted to their levels gives
// the slope. A response too short for that is judged by its last tenth.
ResponseEnd MeasureEnd(const float* x, unsigned length, unsigned edge, unsigned shortest, unsigned late,
                       double total) {
    ResponseEnd e;
    const unsigned kWindows = 8;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (edge + length / 5 > length) edge = 0;
    const unsigned window = std::max(1u, std::max((length - edge) * 2 / 5, shortest) / kWindows);
    e.end = length - edge;
    if (kWindows * window > length - edge || length - edge - kWindows * window < late) {
        e.end = length;
        const unsigned tenth = std::max(1u, length / 10);
        e.energy = length > 0 ? EnergyOf(x, length - tenth, length) : 0.0;
        e.samples = tenth;
        e.faint = !(e.energy > 3e-5 * total);
        if (e.energy > 1e-9 * total) e.slope = nan;
        return e;
    }
    double levels[kWindows];
    bool silentWindow = false;
    e.samples = kWindows / 2 * window;
    for (unsigned k = 0; k < kWindows; k++) {
        const unsigned to = (unsigned)e.end - (kWindows - 1 - k) * window;
        const double energy = EnergyOf(x, to - window, to);
        silentWindow = silentWindow || energy == 0.0;
        levels[k] = energy > 0.0 ? 10.0 * std::log10(energy) : 0.0;
        if (k >= kWindows / 2) e.energy += energy;
    }
    e.faint = !(e.energy > 3e-5 * total);
    if (e.energy == 0.0 || !(e.energy > 1e-9 * total)) return e;
    if (silentWindow) {
        e.slope = nan;
        return e;
    }
    // The slope per window of the line fitted to the levels of windows
    // [from, kWindows), and its standard error.
    auto fit = [&](unsigned from, double& error) {
        const double n = kWindows - from;
        double mx = 0.0, my = 0.0;
        for (unsigned k = from; k < kWindows; k++) {
            mx += k / n;
            my += levels[k] / n;
        }
        double sxx = 0.0, sxy = 0.0;
        for (unsigned k = from; k < kWindows; k++) {
            sxx += (k - mx) * (k - mx);
            sxy += (k - mx) * (levels[k] - my);
        }
        const double slope = sxy / sxx;
        double scatter = 0.0;
        for (unsigned k = from; k < kWindows; k++) {
            const double r = levels[k] - my - slope * (k - mx);
            scatter += r * r;
        }
        error = std::sqrt(scatter / (n - 2.0) / sxx);
        return slope;
    };
    double wholeError = 0.0, lastError = 0.0;
    const double whole = fit(0, wholeError), lastHalf = fit(kWindows / 2, lastError);
    // As slow as the scatter allows: twice the standard error.
    const double slowest = whole + 2.0 * wholeError;
    // A decay that slows down towards the end, clearly beyond its scatter,
    // may slow further after it.
    e.bends = lastHalf > 0.67 * whole && lastHalf - 2.0 * lastError > whole;
    if (!(slowest < 0.0) || (e.bends && !(lastHalf < 0.0))) {
        e.slope = nan;
        return e;
    }
    e.slope = (e.bends ? std::max(slowest, lastHalf) : slowest) / window;
    e.fall = -whole * kWindows;
    return e;
}

// The energy of a response after its end (sample `start` on), estimated as an
// exponential decay: the energy of sample n is after (1 - q) q^(n - start).
struct TailEstimate {
    double start = 0.0;
    double after = 0.0;  // the whole energy after the end; infinite: not known
    double q = 0.0;      // energy ratio per sample
    double slope = 0.0;  // dB per sample, below 0 (0: no decay known)

    // q^k, 0 for an infinite k.
    double Power(double k) const { return std::isinf(k) ? 0.0 : std::pow(q, k); }
    // The energy of samples [a, b) after the end (b may be infinite).
    double Energy(double a, double b) const {
        if (after == 0.0 || !(b > a)) return 0.0;
        return after * (Power(a - start) - Power(b - start));
    }
    // The sum of n times the energy of sample n over [a, b).
    double Moment(double a, double b) const {
        if (after == 0.0 || !(b > a)) return 0.0;
        const double p = 1.0 - q;
        auto s = [&](double k) { return std::isinf(k) ? 0.0 : Power(k) * (k * p + q); };
        const double ja = a - start, jb = b - start;
        return after * ((s(ja) - s(jb)) / p + start * (Power(ja) - Power(jb)));
    }
    // dB of the energy after the end below the whole energy with it.
    double LevelAtEnd(double total) const {
        if (!(total > 0.0) || after == 0.0) return -std::numeric_limits<double>::infinity();
        return 10.0 * std::log10(after / (total + after));
    }
};

// The end of a response of `length` samples continued at `slope` (dB per
// sample): nothing after a silent end, an unknown energy without a decay.
TailEstimate Continue(const ResponseEnd& e, double slope, unsigned length) {
    TailEstimate tail;
    tail.start = length;
    if (e.energy == 0.0) return tail;
    if (!(slope < 0.0)) {
        tail.after = std::numeric_limits<double>::infinity();
        return tail;
    }
    tail.slope = slope;
    tail.q = std::pow(10.0, slope / 10.0);
    tail.after = e.energy / (std::pow(10.0, -slope * e.samples / 10.0) - 1.0) * std::pow(tail.q, length - e.end);
    return tail;
}

// A value that needs the late energy: its value when the response is
// continued by the tail up to sample n (n infinite: the whole decay).
struct LateValue {
    float TMonoParams::*field;
    unsigned bit;
    double jnd;
    std::function<double(const TailEstimate&, double)> at;
};

// The smallest length from which the tail changes a value by at most limit,
// searched up to where the tail has fallen 200 dB.
double LengthWithin(const LateValue& v, const TailEstimate& tail, double limit) {
    const double whole = v.at(tail, std::numeric_limits<double>::infinity());
    double lo = tail.start, hi = tail.start + 200.0 / -tail.slope;
    if (!(std::fabs(v.at(tail, hi) - whole) <= limit)) return hi;
    for (int k = 0; k < 60 && hi - lo > 1.0; k++) {
        const double mid = 0.5 * (lo + hi);
        (std::fabs(v.at(tail, mid) - whole) <= limit ? hi : lo) = mid;
    }
    return std::ceil(hi);
}

// Leaves out (NaN) the values of p that the response x is too short to give
// and says which in reach. curve is the decay curve of x; a band filter has
// not seen the last `edge` samples whole.
void LimitToResponse(TMonoParams& p, const float* x, const float* curve, unsigned length, unsigned directIndex,
                     unsigned centreFrom, unsigned edge, float fs, float stopDecay, TParamReach& reach) {
    // The shortest stretch whose decay is measured: longer than the early
    // reflections, and than a band filter smears.
    const unsigned shortest = std::max(4 * edge, (unsigned)(0.02f * fs));
    reach = TParamReach();
    if (length == 0) return;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A fit that the end of the response broke: no length gives it.
    auto unresolved = [&](float TMonoParams::*field, unsigned bit) {
        p.*field = nan;
        reach.unresolved |= bit;
    };
    if (p.T20 > 0.0f && p.T30 > 0.0f && std::isfinite(p.T20) && std::isfinite(p.T30)) {
        if (p.T20 > 3.0f * p.T30)
            unresolved(&TMonoParams::T20, ReachT20);
        else if (p.T30 > 3.0f * p.T20)
            unresolved(&TMonoParams::T30, ReachT30);
    }
    // Late energy that the rays, ended at stopDecay, cannot resolve.
    if (stopDecay < 0.0f && p.C80 > -stopDecay - 10.0f) unresolved(&TMonoParams::C80, ReachC80);

    struct Decay {
        float TMonoParams::*field;
        unsigned bit;
        float start, end;  // dB, the fitted stretch below the first value
    };
    const Decay decays[] = {{&TMonoParams::EDT, ReachEDT, 0.0f, -10.0f},
                            {&TMonoParams::T20, ReachT20, -5.0f, -25.0f},
                            {&TMonoParams::T30, ReachT30, -5.0f, -35.0f},
                            {&TMonoParams::T60, ReachT60, -5.0f, -65.0f}};
    // Where the response does not tell how much longer it must be, it must
    // be half as long again at least: the least length that the decay seen
    // would need is then no promise.
    auto leaveOut = [&](float TMonoParams::*field, unsigned bit, double needed, bool atLeast) {
        p.*field = nan;
        reach.missing |= bit;
        reach.needed = std::max(reach.needed, atLeast ? std::max(needed, 1.5 * length) : needed);
        reach.atLeast = reach.atLeast || atLeast;
    };
    auto slopeOf = [fs](double seconds) { return seconds > 0.0 ? -60.0 / (seconds * fs) : 0.0; };
    // The energy after the end of the response is judged to fall at the
    // slowest decay the band shows, or more slowly where its end does; the
    // least length that could give a value, at the slowest decay.
    float slowest = 0.0f, fastest = 0.0f;
    for (const Decay& d : decays) {
        const float v = p.*d.field;
        if (!(std::isfinite(v) && v > 0.0f)) continue;
        slowest = std::max(slowest, v);
        fastest = fastest > 0.0f ? std::min(fastest, v) : v;
    }
    const double total = EnergyOf(x, 0, length);
    const ResponseEnd end = MeasureEnd(x, length, edge, shortest, WindowEnd(length, directIndex, fs, 0.08), total);
    const double fitted = slopeOf(slowest);
    // An end that falls less than 10 dB, or that slows down, does not show
    // its slope, and leaves the energy after it unknown, as one that is not
    // measured (too short, silent windows, no fall) does; unless it lies
    // 45 dB below the whole (the last arrivals of rays about to end): it then
    // falls at the decays of the band.
    const bool decaying = !std::isnan(end.slope) && end.slope < 0.0;
    const bool measured = decaying && !end.bends && !(end.fall < 10.0);
    double judged = fitted;
    if (end.faint)
        judged = fitted;
    else if (measured)
        judged = fitted < 0.0 ? std::max(end.slope, fitted) : end.slope;
    else if (end.slope != 0.0)
        judged = 0.0;
    // A band whose response after the direct sound is shorter than twice
    // its filter shows the filter's ringing more than its own decay.
    const bool smeared = edge > 0 && (double)length < (double)directIndex + 4.0 * edge;
    const bool endSeen = (measured || end.faint) && !smeared;
    const TailEstimate tail = Continue(end, smeared ? 0.0 : judged, length);
    const double fast = end.slope < 0.0 ? std::min(end.slope, slopeOf(fastest)) : slopeOf(fastest);
    const TailEstimate least = Continue(end, smeared ? 0.0 : fast, length);
    const double atEnd = tail.LevelAtEnd(total);
    const bool known = std::isfinite(tail.after);
    // The run tells how long the decay lasts when a decay that the response
    // holds whole (10 dB below its stretch) falls as fast as its end does:
    // a decay that slows down may slow further after the end.
    float held = 0.0f;
    for (const Decay& d : decays) {
        const float v = p.*d.field;
        if (std::isfinite(v) && v > held && atEnd <= d.end - 10.0) held = v;
    }
    const bool unsure = !known || !endSeen ||
                        (measured && end.slope < 0.0 && !(held > 0.0f && end.slope <= 0.8 * slopeOf(held)));
    for (const Decay& d : decays) {
        const float v = p.*d.field;
        if (!(std::isfinite(v) && v > 0.0f)) continue;
        const double needed = d.end - 10.0;
        // Where the fitted line reaches that level, and where the tail does.
        const unsigned t1 = FirstBelow(curve, 0, length, curve[0] + d.start);
        const double byLine = t1 + (d.start - needed) * (double)v * fs / 60.0;
        auto byEnergy = [&](const TailEstimate& t) {
            if (!std::isfinite(t.after)) return 2.0 * length;
            const double level = t.LevelAtEnd(total);
            return level > needed ? length + (level - needed) / -t.slope : 0.0;
        };
        if (byLine <= length && byEnergy(tail) == 0.0) continue;
        // Its stretch not held whole, its slope is not seen either.
        // The fitted line of a stretch not held whole tells nothing.
        const bool atLeast = unsure || !(atEnd <= d.end);
        leaveOut(d.field, d.bit, atLeast ? byEnergy(least) : std::max(byLine, byEnergy(tail)), atLeast);
    }
    // C80, D50: their early window must end within the response.
    const struct {
        float TMonoParams::*field;
        unsigned bit;
        double seconds;
    } windows[] = {{&TMonoParams::C80, ReachC80, 0.08}, {&TMonoParams::D50, ReachD50, 0.05}};
    for (const auto& w : windows) {
        if (WindowEnd(length, directIndex, fs, w.seconds) < length) continue;
        leaveOut(w.field, w.bit, std::trunc(fs * w.seconds + directIndex) + 1.0, false);
    }
    // C80, D50 and the centre time need the late energy too: the tail may
    // change them by less than their just noticeable difference.
    const unsigned t80 = WindowEnd(length, directIndex, fs, 0.08), t50 = WindowEnd(length, directIndex, fs, 0.05);
    const unsigned first = std::min(directIndex, length), ctFrom = std::min(centreFrom, length);
    const double early80 = EnergyOf(x, first, t80), late80 = EnergyOf(x, t80, length);
    const double early50 = EnergyOf(x, first, t50), from50 = EnergyOf(x, first, length);
    double ctEnergy = 0.0, ctMoment = 0.0;
    for (unsigned n = ctFrom; n < length; n++) {
        const double e = (double)x[n] * x[n];
        ctEnergy += e;
        ctMoment += e * n;
    }
    const LateValue late[] = {
        {&TMonoParams::C80, ReachC80, kJndC80,
         [&](const TailEstimate& t, double n) {
             return 10.0 * std::log10(early80 / (late80 + t.Energy(length, n)));
         }},
        {&TMonoParams::D50, ReachD50, kJndD50,
         [&](const TailEstimate& t, double n) { return 100.0 * early50 / (from50 + t.Energy(length, n)); }},
        {&TMonoParams::CT, ReachCT, kJndCentreTime,
         [&](const TailEstimate& t, double n) {
             const double e = ctEnergy + t.Energy(length, n);
             return 1000.0 / fs * ((ctMoment + t.Moment(length, n)) / e - ctFrom);
         }},
    };
    for (const LateValue& v : late) {
        if (!std::isfinite(p.*v.field) || tail.after == 0.0) continue;
        if (known) {
            const double whole = v.at(tail, std::numeric_limits<double>::infinity());
            if (std::fabs(v.at(tail, length) - whole) < v.jnd) continue;
        }
        const bool atLeast = unsure || !(atEnd <= -10.0);
        const TailEstimate& t = atLeast ? least : tail;
        leaveOut(v.field, v.bit, std::isfinite(t.after) ? LengthWithin(v, t, 0.5 * v.jnd) : 2.0 * length, atLeast);
    }
}

}  // namespace

bool ResponseEnergyFits(const float* x, unsigned length, unsigned& loudest) {
    // A response of real sound lies many orders of magnitude below this.
    const double limit = (double)std::numeric_limits<float>::max() * 1e-8;
    double moment = 0.0, peak = -1.0;
    loudest = 0;
    for (unsigned n = 0; n < length; n++) {
        const double v = x[n];
        if (!std::isfinite(v)) {
            loudest = n;
            return false;
        }
        if (std::fabs(v) > peak) {
            peak = std::fabs(v);
            loudest = n;
        }
        moment += v * v * ((double)n + 1.0);
    }
    return moment <= limit;
}

unsigned ResponseOnset(const float* const* channels, unsigned count, unsigned length) {
    float peak = 0.0f;
    for (unsigned c = 0; c < count; c++) peak = std::max(peak, utilGetMaxAbs(channels[c], length));
    if (!(peak > 0.0f)) return 0;
    for (unsigned n = 0; n < length; n++)
        for (unsigned c = 0; c < count; c++)
            if (std::fabs(channels[c][n]) >= 0.1f * peak) return n;
    return length;
}

void GetResponseParams(const float* response, unsigned length, unsigned directIndex, float fs, unsigned baseLength,
                       unsigned numBands, TMonoParams* out, unsigned centreFrom, TParamReach* reach, float stopDecay) {
    if (length == 0) return;
    std::vector<float> x(response, response + length), curve(length);
    TParamReach unused;
    FillParams(out[numBands], x.data(), curve.data(), length, directIndex, centreFrom, directIndex, true, fs);
    LimitToResponse(out[numBands], x.data(), curve.data(), length, directIndex, centreFrom, 0, fs, stopDecay,
                    reach ? reach[numBands] : unused);

    // A band filter spreads the direct sound over its length either way.
    const unsigned bandFrom = directIndex > baseLength ? directIndex - baseLength : 0;
    std::vector<float> band(baseLength > 0 ? baseLength : 1);
    double sumA = 0.0;
    for (unsigned b = 0; b < numBands; b++) {
        x.assign(response, response + length);
        OctaveBandDesign(band.data(), baseLength, (float)(OctaveCentre(b) / (fs / 2.0)));
        Filter(x.data(), length, band.data(), baseLength);
        FillParams(out[b], x.data(), curve.data(), length, directIndex, centreFrom, bandFrom, false, fs);
        LimitToResponse(out[b], x.data(), curve.data(), length, directIndex, centreFrom, baseLength / 2, fs, stopDecay,
                        reach ? reach[b] : unused);
        out[b].SPL_A = AWeight(b) + out[b].SPL;
        sumA += std::pow(10.0, out[b].SPL_A / 10.0);
    }
    out[numBands].SPL_A = (float)(10.0 * std::log10(sumA));
}
