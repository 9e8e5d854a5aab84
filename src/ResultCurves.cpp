#include "ResultCurves.h"

#include <cmath>
#include <cstdio>
#include <complex>
#include <new>
#include <limits>

#include "FFTWLock.h"
#include "TComplex.h"
#include "TParameters.h"
#include "TTransform.h"
#include "util.h"

namespace {

// Largest transform that TransformFFT takes; longer responses go through FFTW
// with the same scaling.
const unsigned long kTransformLimit = 1ul << 19;
const unsigned kSpectrumPoints = 4096;
// Largest transform of the frequency view (2^28 points, responses of up to
// 2^27 samples: about 50 minutes at 44100 Hz).
const unsigned long kLargestSpectrum = 1ul << 28;

float Decibel(float v) { return 10.0f * std::log10(std::fabs(v) + 1e-7f); }

}  // namespace

CurveColour ResultCurveColour(unsigned n) {
    // Numbers 6 and 7 would be black and navy, which a plot of three
    // sources and three receivers gives the third source, hard to tell
    // apart: they are orange and violet instead.
    static const CurveColour first[14] = {{0, 0, 255},   {0, 128, 0},   {255, 0, 0},   {0, 255, 255}, {255, 0, 255},
                                          {255, 255, 0}, {255, 128, 0}, {128, 0, 255}, {0, 255, 0},   {128, 0, 0},
                                          {0, 128, 128}, {128, 0, 128}, {128, 128, 0}, {128, 128, 128}};
    // Numbers 21 to 34 would be shades of 64 and 32, all but black on a
    // white plot and hard to tell apart (the curves of a third source among
    // twelve receivers): they are clear hues of their own instead.
    static const CurveColour clear[14] = {{96, 48, 160},  {0, 192, 160},  {0, 160, 128}, {255, 0, 128},
                                          {160, 80, 0},   {96, 160, 0},   {0, 128, 255}, {192, 0, 64},
                                          {160, 64, 255}, {255, 64, 64},  {0, 176, 0},   {224, 64, 160},
                                          {64, 96, 192},  {128, 128, 255}};
    static const unsigned char levels[6] = {192, 64, 32, 96, 160, 224};
    n %= 55;
    if (n < 14) return first[n];
    if (n >= 21 && n < 35) return clear[n - 21];
    const unsigned char v = levels[(n - 14) / 7];
    switch ((n - 14) % 7) {
        case 0: return {0, 0, v};
        case 1: return {0, v, 0};
        case 2: return {v, 0, 0};
        case 3: return {0, v, v};
        case 4: return {v, 0, v};
        case 5: return {v, v, 0};
        default: return {v, v, v};
    }
}

std::string ResultCurveName(unsigned s, unsigned r, unsigned c, unsigned channels) {
    char name[64];
    if (channels > 1)
        snprintf(name, sizeof name, "S%.2u-R%.2u ch %u", s + 1, r + 1, c + 1);
    else
        snprintf(name, sizeof name, "S%.2u-R%.2u", s + 1, r + 1);
    return name;
}

unsigned ResultFirstCurve(const std::vector<unsigned>& channels, unsigned s, unsigned r) {
    unsigned total = 0, before = 0;
    for (unsigned i = 0; i < channels.size(); i++) {
        if (i < r) before += channels[i];
        total += channels[i];
    }
    return s * total + before;
}

std::vector<float> ResponseViewValues(int view, const float* v, unsigned L) {
    std::vector<float> y(L);
    switch (view) {
        case ViewPressureLin:
            for (unsigned k = 0; k < L; k++) y[k] = v[k];
            break;
        case ViewPressureLog:
            for (unsigned k = 0; k < L; k++) y[k] = Decibel(v[k]);
            break;
        case ViewDecay:
        case ViewDecayNormalized:
            if (L == 0) break;
            GetDecayCurve(const_cast<float*>(v), y.data(), L);
            if (view == ViewDecayNormalized) {
                // A silent response has no energy to refer to: its curve
                // stays at minus infinity, below any view.
                const float top = utilGetMax(y.data(), L);
                if (std::isfinite(top))
                    for (float& d : y) d -= top;
            }
            break;
        default:
            y.clear();
    }
    return y;
}

unsigned long ResponseSpectrumSize(unsigned L) {
    unsigned long n = 2;
    while (n < 2ul * L) n <<= 1;
    return n;
}

unsigned long ResponseSpectrumStep(unsigned long N) { return N / 8192 > 0 ? N / 8192 : 1; }

std::vector<TPoint3D> ResponseSpectrum(const float* v, unsigned L, float fs) {
    std::vector<TPoint3D> points;
    if (L == 0 || !(fs > 0.0f)) return points;
    const unsigned long N = ResponseSpectrumSize(L);
    const unsigned long step = ResponseSpectrumStep(N);
    unsigned long count = N / 2 / step;
    if (count > kSpectrumPoints) count = kSpectrumPoints;
    points.resize(count);

    auto put = [&](unsigned long i, const TComplex& X) {
        const float f = fs * (float)(step * i) / (float)N;
        points[i] = TPoint3D::Make(f, (float)(10.0 * std::log10(X.Module() + 1e-7)), 0.0);
    };
    if (N <= kTransformLimit) {
        std::vector<TComplex> X(N, TComplex(0.0, 0.0));
        for (unsigned k = 0; k < L; k++) X[k] = TComplex(v[k], 0.0);
        TransformFFT((unsigned)N, 0, fs, X.data());
        for (unsigned long i = 0; i < count; i++) put(i, X[step * i]);
    } else {
        // A spectrum the machine cannot hold is not shown (no points).
        std::vector<std::complex<double>> X;
        if (N > kLargestSpectrum) return {};
        try {
            X.assign(N, std::complex<double>(0.0, 0.0));
        } catch (const std::bad_alloc&) {
            return {};
        }
        for (unsigned k = 0; k < L; k++) X[k] = v[k];
        FFTWPlan plan((int)N, reinterpret_cast<fftw_complex*>(X.data()), FFTW_FORWARD);
        if (!plan) return {};
        plan.Execute();
        for (unsigned long i = 0; i < count; i++) put(i, TComplex(X[step * i].real() / fs, X[step * i].imag() / fs));
    }
    return points;
}

std::vector<TPoint3D> ResponseViewPoints(int view, const float* v, unsigned L, float fs) {
    if (view == ViewFrequencyResponse) return ResponseSpectrum(v, L, fs);
    const std::vector<float> y = ResponseViewValues(view, v, L);
    std::vector<TPoint3D> points(y.size());
    for (unsigned k = 0; k < y.size(); k++) points[k] = TPoint3D::Make((float)k / fs, y[k], 0.0);
    return points;
}

PlotAxis ResponseViewXAxis(int view) {
    PlotAxis a;
    a.kind = view == ViewFrequencyResponse ? PlotAxisKind::LogFrequency : PlotAxisKind::Time;
    return a;
}

PlotAxis ResponseViewYAxis(int view) {
    PlotAxis a;
    a.unit = view == ViewPressureLin ? "Pa" : "dB";
    return a;
}

PlotAxis ResultParameterXAxis(unsigned bands) {
    PlotAxis a;
    a.kind = PlotAxisKind::Bands;
    a.bands = (int)bands;
    return a;
}

PlotAxis ResultParameterYAxis(int p) {
    static const char* const units[9] = {"s", "s", "s", "s", "dB", "%", "dB", "dB", "ms"};
    PlotAxis a;
    if (p >= 0 && p < 9) a.unit = units[p];
    return a;
}

float ResultParameter(const TMonoParams& m, int p) {
    switch (p) {
        case 0: return m.T60;
        case 1: return m.T30;
        case 2: return m.T20;
        case 3: return m.EDT;
        case 4: return m.C80;
        case 5: return m.D50;
        case 6: return m.SPL_A;
        case 7: return m.SPL;
        case 8: return m.CT;
        default: return std::numeric_limits<float>::quiet_NaN();
    }
}
