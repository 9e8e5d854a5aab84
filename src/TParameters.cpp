#include "TParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// The whole-band parameters of one response x (length samples); curve is a
// work buffer of the same length.
void FillParams(TMonoParams& p, float* x, float* curve, unsigned length, unsigned directIndex, unsigned centreFrom,
                float fs) {
    GetDecayCurve(x, curve, length);
    p.T20 = GetRevTime(curve, length, -20.0f) / fs;
    p.T30 = GetRevTime(curve, length, -30.0f) / fs;
    p.T60 = GetRevTime(curve, length, -60.0f) / fs;
    p.EDT = GetDecayTime(curve, length, 0.0f, -10.0f) / fs;
    p.C80 = GetC80(x, length, directIndex, fs);
    p.D50 = GetD50(x, length, directIndex, fs);
    const unsigned from = centreFrom < length ? centreFrom : length;
    p.CT = 1000.0f * GetCenterTime(x + from, length - from) / fs;
    p.SPL = curve[0] + 94.0f;
}

// The level, in dB below the whole energy, to which the decay of x has
// fallen when the response ends: the energy after its end is taken as the
// continuation of its last tenth, falling at slope dB per sample.
double LevelAtEnd(const float* x, unsigned length, double slope) {
    double total = 0.0, last = 0.0;
    const unsigned window = std::max(1u, length / 10);
    for (unsigned n = 0; n < length; n++) {
        const double e = (double)x[n] * x[n];
        total += e;
        if (n >= length - window) last += e;
    }
    if (!(total > 0.0)) return 0.0;
    if (last == 0.0) return -std::numeric_limits<double>::infinity();
    if (!(slope < 0.0)) return 0.0;
    const double after = last / (std::pow(10.0, -slope * window / 10.0) - 1.0);
    return 10.0 * std::log10(after / (total + after));
}

// Leaves out (NaN) the values of p that the response x is too short to give
// and says which in reach. curve is the decay curve of x.
void LimitToResponse(TMonoParams& p, const float* x, const float* curve, unsigned length, unsigned directIndex,
                     float fs, TParamReach& reach) {
    reach = TParamReach();
    if (length == 0) return;
    struct Decay {
        float TMonoParams::*field;
        unsigned bit;
        float start, end;  // dB, the fitted stretch below the first value
    };
    const Decay decays[] = {{&TMonoParams::EDT, ReachEDT, 0.0f, -10.0f},
                            {&TMonoParams::T20, ReachT20, -5.0f, -25.0f},
                            {&TMonoParams::T30, ReachT30, -5.0f, -35.0f},
                            {&TMonoParams::T60, ReachT60, -5.0f, -65.0f}};
    // The energy after the end of the response falls at the slowest decay
    // the band shows.
    float slowest = 0.0f;
    for (const Decay& d : decays) {
        const float v = p.*d.field;
        if (std::isfinite(v) && v > slowest) slowest = v;
    }
    if (slowest > 0.0f) {
        const double slope = -60.0 / ((double)slowest * fs);  // dB per sample
        const double atEnd = LevelAtEnd(x, length, slope);
        for (const Decay& d : decays) {
            const float v = p.*d.field;
            if (!(std::isfinite(v) && v > 0.0f)) continue;
            const double needed = d.end - 10.0;
            // Where the fitted line reaches that level.
            const unsigned t1 = FirstBelow(curve, 0, length, curve[0] + d.start);
            const double byLine = t1 + (d.start - needed) * (double)v * fs / 60.0;
            const double byEnergy = atEnd > needed ? length + (atEnd - needed) / -slope : 0.0;
            if (byLine <= length && byEnergy == 0.0) continue;
            p.*d.field = std::numeric_limits<float>::quiet_NaN();
            reach.missing |= d.bit;
            reach.needed = std::max(reach.needed, std::max(byLine, byEnergy));
        }
    }
    // C80 and D50: their early window must end within the response.
    const struct {
        float TMonoParams::*field;
        unsigned bit;
        double seconds;
    } windows[] = {{&TMonoParams::C80, ReachC80, 0.08}, {&TMonoParams::D50, ReachD50, 0.05}};
    for (const auto& w : windows) {
        if (WindowEnd(length, directIndex, fs, w.seconds) < length) continue;
        p.*w.field = std::numeric_limits<float>::quiet_NaN();
        reach.missing |= w.bit;
        reach.needed = std::max(reach.needed, std::trunc(fs * w.seconds + directIndex) + 1.0);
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
                       unsigned numBands, TMonoParams* out, unsigned centreFrom, TParamReach* reach) {
    if (length == 0) return;
    std::vector<float> x(response, response + length), curve(length);
    TParamReach unused;
    FillParams(out[numBands], x.data(), curve.data(), length, directIndex, centreFrom, fs);
    LimitToResponse(out[numBands], x.data(), curve.data(), length, directIndex, fs, reach ? reach[numBands] : unused);

    std::vector<float> band(baseLength > 0 ? baseLength : 1);
    double sumA = 0.0;
    for (unsigned b = 0; b < numBands; b++) {
        x.assign(response, response + length);
        OctaveBandDesign(band.data(), baseLength, (float)(OctaveCentre(b) / (fs / 2.0)));
        Filter(x.data(), length, band.data(), baseLength);
        FillParams(out[b], x.data(), curve.data(), length, directIndex, centreFrom, fs);
        LimitToResponse(out[b], x.data(), curve.data(), length, directIndex, fs, reach ? reach[b] : unused);
        out[b].SPL_A = AWeight(b) + out[b].SPL;
        sumA += std::pow(10.0, out[b].SPL_A / 10.0);
    }
    out[numBands].SPL_A = (float)(10.0 * std::log10(sumA));
}
