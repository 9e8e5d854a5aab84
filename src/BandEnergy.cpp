/*
 * Adjusts a signal so its short-term energy follows the energy a band filter's response would
 * spread over it. BandWeights and BandMatchWindow size that comparison from the response's
 * spectrum and the band's width. TBandEnergyMatch keeps its buffers across bands and must be used
 * in order. Prepare loads a squared kernel and a window. Expect convolves the expected energy with
 * the kernel into running sums. Match scales each output sample by the square root of expected
 * over actual energy within a window around it.
 */
#include "BandEnergy.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "FFTWLock.h"
#include "TFilter.h"

namespace {

// The spectrum of a response on an m-point grid.
std::vector<std::complex<double>> Spectrum(const float* x, unsigned length, unsigned m) {
    FFTWComplexBuffer buf(m, "Impossible to allocate memory for a band filter's spectrum.\n");
    for (unsigned i = 0; i < m; i++) {
        // The response is zero-padded past `length` to fill the m-point transform.
        buf[i][0] = i < length ? x[i] : 0.0;
        buf[i][1] = 0.0;
    }
    FFTWPlan plan((int)m, buf.Get(), FFTW_FORWARD);
    plan.Execute();
    std::vector<std::complex<double>> X(m);
    for (unsigned i = 0; i < m; i++) X[i] = std::complex<double>(buf[i][0], buf[i][1]);
    return X;
}

}  // namespace

TBandKernel TBandKernel::FromResponse(const float* response, unsigned length, int offset) {
    TBandKernel k;
    k.offset = offset;
    k.squared.resize(length);
    for (unsigned i = 0; i < length; i++) k.squared[i] = response[i] * response[i];
    return k;
}

std::vector<double> BandWeights(const float* response, unsigned length, unsigned n) {
    std::vector<double> w(n, 0.0);
    if (n == 0 || length == 0) return w;
    // M is n doubled until it holds the whole response: n = 4 and length = 10 give M = 16.
    unsigned M = n;
    while (M < length) M <<= 1;
    const std::vector<std::complex<double>> X = Spectrum(response, length, M);
    // Fine bin j lies in the coarse bin nearest to its frequency.
    const unsigned q = M / n;
    // With q = 4, fine bins 0–1 go to coarse bin 0 and 2–5 to bin 1, while 14–15 wrap back to 0 as
    // nearest on the frequency circle. Dividing by M makes the weights sum to the response's
    // energy, since the unnormalised forward transform scales it by M.
    for (unsigned j = 0; j < M; j++) w[((j + q / 2) / q) % n] += std::norm(X[j]) / (double)M;
    return w;
}

// The octave's edges lie at centre/√2 and centre·√2, so 1000 Hz gives about 707 Hz.
double OctaveBandwidth(double centreHz) { return centreHz * (std::sqrt(2.0) - std::sqrt(0.5)); }

unsigned BandMatchWindow(double centreHz, double sampleRate) {
    const double bandwidth = OctaveBandwidth(centreHz);
    // Zero, negative or NaN inputs fall back to the smallest window, 16 samples.
    if (!(bandwidth > 0.0) || !(sampleRate > 0.0)) return 16;
    const double w = 2.0 * sampleRate / bandwidth;
    // At 48 kHz and 1000 Hz this gives 96000/707.1 ≈ 136 samples; results are clamped to 16
    // through 10,000,000.
    return w < 16.0 ? 16u : (w > 1e7 ? 10000000u : (unsigned)std::lround(w));
}

void TBandEnergyMatch::Prepare(const TBandKernel& kernel, unsigned window, unsigned length) {
    kernel_ = kernel.squared;
    offset_ = kernel.offset;
    window_ = window > 0 ? window : 1;
    // Every element is written before it is read: the buffers keep their
    // memory from one band to the next.
    energy_.resize(length);
    // spread_ holds the full convolution, length + kernel − 1 samples. target_ and actual_ are
    // prefix sums with a leading zero, so a window's total is the difference of two entries.
    spread_.resize(kernel_.empty() ? 0 : (size_t)length + kernel_.size() - 1);
    target_.resize((size_t)length + 1);
    actual_.resize((size_t)length + 1);
    target_[0] = actual_[0] = 0.0;
}

void TBandEnergyMatch::Expect(const float* x, unsigned length, bool squared) {
    length = std::min(length, (unsigned)energy_.size());
    if (kernel_.empty() || length == 0) return;
    // With `squared` false the input is taken as energy already.
    for (unsigned n = 0; n < length; n++) energy_[n] = squared ? x[n] * x[n] : x[n];
    FFTFilt(kernel_.data(), (unsigned)kernel_.size(), energy_.data(), length, spread_.data());
    // What the filter's output holds at sample m comes from the input's
    // samples around it: spread_ is the convolution from its start.
    const long size = (long)length + (long)kernel_.size() - 1;
    for (unsigned m = 0; m < length; m++) {
        // offset_ picks the convolution sample that lines up with output sample m. Samples outside
        // the convolution count as zero, and negative values are clamped to zero in the running
        // sum.
        const long i = (long)m + offset_;
        const double e = i >= 0 && i < size ? (double)spread_[(size_t)i] : 0.0;
        target_[m + 1] = target_[m] + (e > 0.0 ? e : 0.0);
    }
}

void TBandEnergyMatch::Match(float* y, unsigned length) {
    length = std::min(length, (unsigned)energy_.size());
    if (kernel_.empty() || length == 0) return;
    // Relies on Expect having filled target_ after the same Prepare.
    for (unsigned m = 0; m < length; m++) actual_[m + 1] = actual_[m] + (double)y[m] * y[m];
    const unsigned half = window_ / 2;
    for (unsigned m = 0; m < length; m++) {
        // Each window starts half a window before the sample and is cut at the ends: with window
        // 16, m = 3 uses [0, 16) and m = 20 uses [12, 28).
        const unsigned a = m > half ? m - half : 0;
        const unsigned b = std::min(length, a + window_);
        const double want = target_[b] - target_[a], have = actual_[b] - actual_[a];
        float g = 0.0f;
        // Silence in either the target or the output gives a gain of zero; otherwise the gain
        // restores the target energy over the window, capped at kMaxGain.
        if (have > 0.0 && want > 0.0) {
            const double r = std::sqrt(want / have);
            g = r < kMaxGain ? (float)r : kMaxGain;
        }
        y[m] *= g;
    }
}
