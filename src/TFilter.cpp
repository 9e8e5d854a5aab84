/*
 * Implements a sparse FIR filter and FFT-based convolution and filter design on top of FFTW. A
 * TFilter holds ncoef taps spaced spars samples apart and a circular delay line of
 * spars*(ncoef-1)+1 samples; FilterProcess pushes one sample and returns the weighted sum of the
 * taps. Two TFilters can also be convolved as whole sequences, by overlap-save blocks or by one
 * zero-padded transform, and the free function Filter uses this to filter an array in place.
 * FFTFilt does overlap-add convolution of raw arrays with a size picked by FFTFiltSize, and fir2
 * with OctaveBandDesign builds Hamming-windowed linear-phase filters by frequency sampling.
 */
#include "TFilter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "FFTWLock.h"
#include "TComplex.h"
#include "util.h"

// ---------------------------------------------------------------- TFilter

TFilter::TFilter() : signal(nullptr), length(0), spars(0), ncoef(0), coef(nullptr) {}

// A single-argument filter is dense: spars 1 makes the taps adjacent and the delay line exactly
// Ncoef long.
TFilter::TFilter(unsigned Ncoef) : TFilter(Ncoef, 1) {}

TFilter::TFilter(unsigned Ncoef, unsigned Spars) : TFilter() { Create(Ncoef, Spars); }

TFilter::~TFilter() { Destroy(); }

// Create may be called again on a live filter because Destroy frees the old arrays first. Zero
// counts are raised to 1; Ncoef 3 with Spars 2 gives length 2*2+1 = 5, with taps at delays 0, 2
// and 4.
void TFilter::Create(unsigned Ncoef, unsigned Spars) {
    Destroy();
    ncoef = Ncoef ? Ncoef : 1;
    spars = Spars ? Spars : 1;
    length = spars * (ncoef - 1) + 1;
    // Memory that cannot be had throws std::bad_alloc to the caller.
    coef = new float[ncoef];
    // If the delay line cannot be allocated, coef is freed and both pointers are reset before the
    // exception goes on, so the filter is left empty rather than half built.
    try {
        signal = new TCircBuf(length);
    } catch (...) {
        Destroy();
        throw;
    }
    // The delay line starts as zeros and every tap as zero, so a new filter outputs 0 until
    // coefficients are set.
    for (unsigned i = 0; i < length; i++) signal->circBufInsertAtPos(0.0f, i);
    for (unsigned i = 0; i < ncoef; i++) coef[i] = 0.0f;
}

// Resetting both pointers lets Create and the destructor call Destroy again without deleting
// anything twice.
void TFilter::Destroy() {
    delete[] coef;
    coef = nullptr;
    delete signal;
    signal = nullptr;
}

// A longer array is cut to ncoef with a warning; a shorter one leaves the remaining taps as they
// were.
void TFilter::FilterSetCoefs(const float* values, unsigned len) {
    if (len > ncoef) {
        utilPrintf("Numero de coeficientes maior do que o filtro\n");
        len = ncoef;
    }
    for (unsigned i = 0; i < len; i++) coef[i] = values[i];
}

void TFilter::FilterSetCoefs(const float* values) { FilterSetCoefs(values, ncoef); }

void TFilter::FilterAddToCoefs(const float* values, unsigned len) {
    if (len > ncoef) {
        utilPrintf("Numero de coeficientes maior do que o filtro\n");
        len = ncoef;
    }
    for (unsigned i = 0; i < len; i++) coef[i] += values[i];
}

void TFilter::FilterAddToCoefs(const float* values) { FilterAddToCoefs(values, ncoef); }

// An out-of-range index only prints a warning and changes nothing.
void TFilter::FilterAddValueToCoef(float value, unsigned index) {
    if (index < ncoef)
        coef[index] += value;
    else
        utilPrintf("indice do coeficiente maior que o filtro!!\n");
}

void TFilter::FilterScaleBy(float value) {
    for (unsigned i = 0; i < ncoef; i++) coef[i] *= value;
}

// The zeros of the expanded response add nothing to the sums below.
float TFilter::FilterGetNorm1() const {
    float s = 0.0f;
    for (unsigned i = 0; i < ncoef; i++) s += std::fabs(coef[i]);
    return s;
}

float TFilter::FilterGetNorm2() const {
    float s = 0.0f;
    for (unsigned i = 0; i < ncoef; i++) s += coef[i] * coef[i];
    return std::sqrt(s);
}

float TFilter::FilterGetMaxAbs(const TFilter*) const {
    float m = 0.0f;
    for (unsigned i = 0; i < ncoef; i++) m = std::max(m, std::fabs(coef[i]));
    return m;
}

// Scales the taps to unit sum of absolute values and returns the L1 norm they had before;
// FilterNormalizeRMS does the same with the Euclidean norm.
float TFilter::FilterNormalize() {
    const float n = FilterGetNorm1();
    FilterScaleBy(1.0f / n);
    return n;
}

float TFilter::FilterNormalizeRMS() {
    const float n = FilterGetNorm2();
    FilterScaleBy(1.0f / n);
    return n;
}

// Inserting the new sample drops the oldest; then coef[k] weighs the sample k*spars steps back.
// With ncoef 3, spars 2 and length 5, taps 0, 1 and 2 read logical indices 4, 2 and 0.
float TFilter::FilterProcess(float value) {
    signal->circBufInsert(value);
    // The newest sample sits at logical index length-1.
    float y = 0.0f;
    for (unsigned k = ncoef; k-- > 0;) y += coef[k] * signal->circBufGet(length - 1 - k * spars);
    return y;
}

// Same sum as FilterProcess without inserting a sample, so it repeats the last output while the
// delay line is unchanged.
float TFilter::FilterGetCurrentOutput() const {
    float y = 0.0f;
    for (unsigned k = 0; k < ncoef; k++) y += coef[k] * signal->circBufGet(length - 1 - k * spars);
    return y;
}

void TFilter::FilterReset() { signal->circBufReset(); }

// Each tap but the last is followed by spars-1 zeros, so exactly length values are written; ncoef
// 3 with spars 2 prints c0 0 c1 0 c2.
static void WriteExpandedCoefs(FILE* f, const TFilter& flt) {
    for (unsigned k = 0; k + 1 < flt.ncoef; k++) {
        fprintf(f, "%1.6f ", flt.coef[k]);
        for (unsigned z = 1; z < flt.spars; z++) fprintf(f, "%1.6f ", 0.0);
    }
    fprintf(f, "%1.6f ", flt.coef[flt.ncoef - 1]);
    fprintf(f, "\n");
}

void TFilter::FilterShowCoefs() const { WriteExpandedCoefs(stdout, *this); }

// If the file cannot be opened nothing is written and no error is reported.
void TFilter::FilterSave(const char* FileName) const {
    FILE* f = utilOpenFile(FileName, "wt");
    if (!f) return;
    WriteExpandedCoefs(f, *this);
    fclose(f);
}

// Prints oldest sample first, since FilterProcess puts the newest at logical index length-1.
void TFilter::FilterShowSignal(const TFilter*) const {
    for (unsigned i = 0; i < length; i++) utilPrintf("%1.6f ", signal->circBufGet(i));
    utilPrintf("\n");
}

// ir must hold length floats, one per index of the expanded response.
void TFilter::ImpulseResp(float* ir) const {
    for (unsigned i = 0; i < length; i++) ir[i] = FilterGetCoef(i);
}

void TFilter::SaveImpulseResp(const char* FileName) const {
    std::vector<float> ir(length);
    ImpulseResp(ir.data());
    utilSaveFloat(FileName, ir.data(), length);
}

void utilSaveFloat(const char* filename, const float* x, unsigned N) {
    FILE* f = utilOpenFile(filename, "wt");
    if (!f) return;
    for (unsigned i = 0; i < N; i++) fprintf(f, "%g\n", x[i]);
    fclose(f);
}

void utilSaveInt(const char* filename, const int* x, unsigned N) {
    FILE* f = utilOpenFile(filename, "wt");
    if (!f) return;
    for (unsigned i = 0; i < N; i++) fprintf(f, "%d\n", x[i]);
    fclose(f);
}

// ---------------------------------------------------------------- convolution

size_t FilterPowerOfTwo(size_t L) {
    // Smallest power of two not below L: 5 gives 8, 8 gives 8, and 0 gives 1.
    size_t p = 1;
    while (p < L) p <<= 1;
    return p;
}

// a <- a*b bin by bin with the three-multiplication product, a as first operand.
static void MultiplySpectra(fftw_complex* a, const fftw_complex* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const TComplex x(a[i][0], a[i][1]), h(b[i][0], b[i][1]);
        const TComplex p = ComplexMult(&x, &h);
        a[i][0] = p.re;
        a[i][1] = p.im;
    }
}

void TFilter::FilterConv(const TFilter* x2, float* output) const { FilterBlockConv(x2, output); }

// Overlap-save: the shorter operand is transformed once, and the longer one enters a ring of
// fft_size samples M at a time; only the upper half of each inverse transform is kept, where
// circular wrap cannot reach because the kernel has at most M taps. output must hold length +
// x2->length - 1 floats.
void TFilter::FilterBlockConv(const TFilter* x2, float* output) const {
    const size_t output_size = (size_t)length + x2->length - 1;
    // For lengths 5 and 3: powers 8 and 4, so fft_size is 8 and M is 4.
    const size_t fft_size = 2 * std::min(FilterPowerOfTwo(length), FilterPowerOfTwo(x2->length));
    const size_t M = fft_size / 2;
    // The shorter operand is the kernel; on equal lengths this filter is.
    const TFilter* kernel = (x2->length < length) ? x2 : this;
    const TFilter* input = (kernel == this) ? x2 : this;

    TCircBuf ring((unsigned)fft_size);
    FFTWComplexBuffer H(fft_size, "FilterBlockConv : cannot allocate memory for filter_fft\n");
    FFTWComplexBuffer X(fft_size, "FilterBlockConv : cannot allocate memory for signal_fft\n");
    for (size_t i = 0; i < fft_size; i++) {
        H[i][0] = (i < kernel->length) ? kernel->FilterGetCoef((unsigned)i) : 0.0;
        H[i][1] = 0.0;
    }
    FFTWPlan planH((int)fft_size, H.Get(), FFTW_FORWARD);
    FFTWPlan planXf((int)fft_size, X.Get(), FFTW_FORWARD);
    FFTWPlan planXb((int)fft_size, X.Get(), FFTW_BACKWARD);
    planH.Execute();

    // Two blocks beyond the input flush the kernel tail: input length 5 with M 4 gives 3 blocks,
    // the first writing 4 outputs and the second the last 3 of 7, so the loop stops early.
    const size_t nblocks = input->length / M + 2;
    size_t read = 0, written = 0;
    for (size_t b = 0; b < nblocks && written < output_size; b++) {
        for (size_t i = 0; i < M; i++) {
            ring.circBufInsert(read < input->length ? input->FilterGetCoef((unsigned)read) : 0.0f);
            read++;
        }
        for (size_t i = 0; i < fft_size; i++) {
            // Logical index 0 is the oldest sample, so X holds the last fft_size inputs in time
            // order.
            X[i][0] = ring.circBufGet((unsigned)i);
            X[i][1] = 0.0;
        }
        planXf.Execute();
        // Kernel as first operand.
        for (size_t i = 0; i < fft_size; i++) {
            const TComplex h(H[i][0], H[i][1]), x(X[i][0], X[i][1]);
            const TComplex p = ComplexMult(&h, &x);
            X[i][0] = p.re;
            X[i][1] = p.im;
        }
        planXb.Execute();
        // The backward FFTW transform is unnormalised, hence the division by fft_size.
        for (size_t i = M; i < fft_size && written < output_size; i++)
            output[written++] = (float)(X[i][0] / (double)fft_size);
    }
}

// N is twice the larger power of two, so it is at least length + x2->length - 1 and the circular
// product equals the linear convolution; lengths 5 and 3 give N 16 and 7 outputs in y.
void TFilter::FilterFasterConv(const TFilter* x2, float* y) const {
    const size_t N = 2 * std::max(FilterPowerOfTwo(length), FilterPowerOfTwo(x2->length));
    FFTWComplexBuffer X1(N, "FilterFastConv : Impossivel alocar memoria para buffer X1\n");
    FFTWComplexBuffer X2(N, "FilterFastConv : Impossivel alocar memoria para buffer X2\n");
    for (size_t i = 0; i < N; i++) {
        X1[i][0] = (i < length) ? FilterGetCoef((unsigned)i) : 0.0;
        X1[i][1] = 0.0;
        X2[i][0] = (i < x2->length) ? x2->FilterGetCoef((unsigned)i) : 0.0;
        X2[i][1] = 0.0;
    }
    FFTWPlan p1((int)N, X1.Get(), FFTW_FORWARD);
    FFTWPlan p2((int)N, X2.Get(), FFTW_FORWARD);
    FFTWPlan pb((int)N, X1.Get(), FFTW_BACKWARD);
    p1.Execute();
    p2.Execute();
    MultiplySpectra(X1.Get(), X2.Get(), N);
    pb.Execute();
    const size_t n_out = (size_t)length + x2->length - 1;
    for (size_t i = 0; i < n_out; i++) y[i] = (float)(X1[i][0] / (double)N);
}

// Keeps the centred part of the full convolution, size_x samples starting at size_h/2; with size_h
// 5, output[2] becomes x[0]. Empty x or h leaves x unchanged.
void Filter(float* x, unsigned size_x, const float* h, unsigned size_h) {
    if (size_x == 0 || size_h == 0) return;
    TFilter fx(size_x, 1), fh(size_h, 1);
    fx.FilterSetCoefs(x, size_x);
    fh.FilterSetCoefs(h, size_h);
    std::vector<float> output((size_t)size_x + size_h - 1);
    fx.FilterConv(&fh, output.data());
    for (unsigned n = 0; n < size_x; n++) x[n] = output[n + size_h / 2];
}

// ---------------------------------------------------------------- FFTFilt

// Estimated operation counts of the transform sizes 2^(i+1), i = 0..19.
static const double kFFTFiltOps[20] = {18,      59,      138,      303,      660,      1441,     3150,
                                       6875,    14952,   32373,    69762,    149647,   319644,   680105,
                                       1441974, 3047619, 6422736,  13500637, 28311786, 59244791};

// Picks the size N = 2^(i+1) minimising blocks times table cost, where each block takes L =
// N-(nb-1) new samples. Returns 0 for empty input, for nb above FFTFILT_MAX_KERNEL, or when no
// size exceeds nb-1. With nb 3 and nx 10: N 4 costs 6*59 = 354, N 8 costs 2*138 = 276, N 16 costs
// 303, so 8 wins.
unsigned FFTFiltSize(unsigned nb, unsigned nx) {
    if (nb == 0 || nx == 0 || nb > FFTFILT_MAX_KERNEL) return 0;
    const double ntotal = (double)nb + nx - 1;
    // Only sizes longer than nb-1 are candidates; costs in double so that long
    // inputs cannot overflow them, and the cheapest candidate always wins.
    double best = std::numeric_limits<double>::infinity();
    unsigned chosen = 0;
    for (int i = 0; i < 20; i++) {
        const unsigned N = 2u << i;
        if (N <= nb - 1) continue;
        const unsigned L = N - (nb - 1);
        const float q = (float)(ntotal / L);
        const double cost = (float)(std::ceil(q) * kFFTFiltOps[i]);
        // The strict comparison keeps the smaller size on a tie.
        if (cost < best) {
            best = std::floor(cost);
            chosen = N;
        }
    }
    return chosen;
}

// y must hold FilterLength + SignalLength - 1 floats. The shorter array becomes the kernel b, so
// argument order does not change the result. Returns 1 on success and 0 with y zeroed when an
// input is empty or the kernel is too long.
int FFTFilt(const float* filter, unsigned FilterLength, const float* signal, unsigned SignalLength, float* y) {
    const float *b, *x;
    unsigned nb, nx;
    if (FilterLength > SignalLength) {
        b = signal;
        nb = SignalLength;
        x = filter;
        nx = FilterLength;
    } else {
        b = filter;
        nb = FilterLength;
        x = signal;
        nx = SignalLength;
    }
    if (nb == 0) {
        ErrorMessage("FFTFilt : empty input\n");
        // Here ntotal is nx-1, so exactly that many outputs are cleared.
        for (unsigned i = 0; i + 1 < nx; i++) y[i] = 0.0f;
        return 0;
    }
    const size_t ntotal = (size_t)nb + nx - 1;
    const unsigned nfft = FFTFiltSize(nb, nx);
    if (nfft == 0) {
        ErrorMessage("FFTFilt : the shorter input has %u samples, more than the %u supported\n", nb,
                     FFTFILT_MAX_KERNEL);
        for (size_t i = 0; i < ntotal; i++) y[i] = 0.0f;
        return 0;
    }
    // L + nb - 1 = nfft, so each block's linear convolution fits the transform without wrapping.
    const size_t L = nfft - nb + 1;

    FFTWComplexBuffer H(nfft, "FFTFilt : cannot allocate memory for filter H\n");
    FFTWComplexBuffer X(nfft, "FFTFilt : cannot allocate memory for filter X\n");
    FFTWComplexBuffer Y(nfft, "FFTFilt : cannot allocate memory for filter Y\n");
    for (size_t i = 0; i < nfft; i++) {
        H[i][0] = (i < nb) ? b[i] : 0.0;
        H[i][1] = 0.0;
    }
    FFTWPlan planH((int)nfft, H.Get(), FFTW_FORWARD);
    FFTWPlan planX((int)nfft, X.Get(), FFTW_FORWARD);
    FFTWPlan planY((int)nfft, Y.Get(), FFTW_BACKWARD);
    planH.Execute();

    // Blocks overlap by nb-1 outputs and are added into y, so y must start at zero.
    for (size_t i = 0; i < ntotal; i++) y[i] = 0.0f;
    for (size_t istart = 0; istart < ntotal; istart += L) {
        for (size_t n = 0; n < nfft; n++) {
            X[n][0] = (n < L && istart + n < nx) ? x[istart + n] : 0.0;
            X[n][1] = 0.0;
        }
        planX.Execute();
        for (size_t n = 0; n < nfft; n++) {
            const TComplex xv(X[n][0], X[n][1]), hv(H[n][0], H[n][1]);
            const TComplex p = ComplexMult(&xv, &hv);
            Y[n][0] = p.re;
            Y[n][1] = p.im;
        }
        planY.Execute();
        for (size_t n = 0; n < nfft && istart + n < ntotal; n++) y[istart + n] += (float)(Y[n][0] / nfft);
    }
    return 1;
}

// ---------------------------------------------------------------- FIR design

void fir2(int filter_size, int nfreq, const float* ww, const float* aa, float* filtro) {
    // Magnitudes aa at frequencies ww (0 to 1, 1 being Nyquist) are interpolated onto grid bins,
    // given the phase of an N-tap linear-phase filter, mirrored, inverse transformed and windowed.
    // filtro is zeroed first, so it stays all zero when N < 2.
    const int N = filter_size;
    for (int k = 0; k < N; k++) filtro[k] = 0.0f;
    if (N < 2) {
        ErrorMessage("fir2 : a filter needs at least 2 taps (%d asked)\n", N);
        return;
    }
    // Below 1024 taps the half grid has 512 bins, otherwise the next power of two of N, so there
    // are never fewer bins than taps.
    const size_t npt = (N < 1024) ? 512 : FilterPowerOfTwo((size_t)N);
    const size_t nfft = 2 * npt;
    FFTWComplexBuffer H(nfft, "fir2 : cannot allocate memory for the frequency grid\n");
    for (size_t i = 0; i < nfft; i++) H[i][0] = H[i][1] = 0.0;

    // Grid indices of the frequency points, kept within DC..Nyquist+1.
    std::vector<unsigned> p(nfreq > 0 ? nfreq : 0);
    for (int i = 0; i < nfreq; i++) {
        const float f = std::min(std::max(ww[i], 0.0f), 1.0f);
        // f = 1 maps to npt+1, so a segment ending there still fills bin npt.
        p[i] = (unsigned)((long double)(npt + 1) * (long double)f);
    }
    // Piecewise-linear magnitude on the grid.
    for (int i = 1; i < nfreq; i++) {
        // Equal bins mark a step; the segment is skipped and the next starts from the new gain.
        if (p[i - 1] == p[i]) continue;
        const float m = (aa[i] - aa[i - 1]) / (float)(unsigned)(p[i] - p[i - 1]);
        const float c = aa[i - 1] - (float)p[i - 1] * m;
        for (unsigned j = p[i - 1]; j < p[i]; j++) H[j][0] = (double)((long double)j * m + c);
    }
    // Linear phase of an N-tap filter.
    for (size_t k = 0; k <= npt; k++) {
        // phi = -pi*k*(N-1)/(2*npt) delays the response by (N-1)/2 samples, centring it in the
        // first N outputs.
        const float phi = (float)(-(long double)(N - 1) * 0.5L * (long double)M_PI * (long double)k / npt);
        const TComplex e = ComplexExp(TComplex(0.0, phi));
        const TComplex h(H[k][0], H[k][1]);
        const TComplex r = ComplexMult(&h, &e);
        H[k][0] = r.re;
        H[k][1] = r.im;
    }
    // Mirrors bins 1..npt-1 as complex conjugates into the upper half, the symmetry of a real
    // signal's spectrum; only real parts of the inverse are read.
    for (size_t k = 1; k < npt; k++) {
        H[npt + k][0] = H[npt - k][0];
        H[npt + k][1] = -H[npt - k][1];
    }
    {
        FFTWPlan plan((int)nfft, H.Get(), FFTW_BACKWARD);
        plan.Execute();
    }
    std::vector<float> w(N);
    // The symmetric window is filled from both ends; for odd N the middle tap is written twice
    // with the same value.
    for (int k = 0; k <= N / 2; k++) {
        w[k] = (float)(0.54 - 0.46 * std::cos(k * 2.0 * M_PI / (N - 1)));
        w[N - 1 - k] = w[k];
    }
    for (int k = 0; k < N; k++) filtro[k] = (float)(H[k][0] / (double)nfft * w[k]);
}

// Centres double from 62.5: b 0 gives 62.5, b 3 gives 500.
double OctaveCentre(unsigned b) { return 62.5 * std::ldexp(1.0, (int)b); }

// Unit gain from fc/sqrt2 to fc*sqrt2, falling to zero at fc/B and fc*B with B =
// sqrt2*(1+1/(N-1)), so longer filters get narrower transitions; N 101 gives B about 1.428.
void OctaveBandDesign(float* coefs, unsigned FilterLength, float freqCenter) {
    const int N = (int)FilterLength;
    const float fc = freqCenter;
    const float A = (float)std::sqrt(2.0);
    const float B = (float)(A * (1.0 / (N - 1) + 1.0));
    float f[6] = {0.0f, fc / B, fc / A, fc * A, fc * B, 1.0f};
    const float m[6] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    // With fc 0.8 and N 101, f[4] is about 1.143; scaling about f[2] moves it to 0.99 and f[3]
    // from about 1.131 to about 0.982.
    if (f[4] >= 1.0f) {
        // Squeeze the upper transition below 0.99 of Nyquist.
        const float BW = 0.99f - f[2];
        const float NBW = f[4] - f[2];
        for (int k = 3; k <= 5; k++) f[k] = f[2] + (f[k] - f[2]) * BW / NBW;
    }
    fir2(N, 6, f, m, coefs);
}

// Designs FilterSize taps for CenterFreq and filters x in place, keeping the centred part so the
// output stays aligned with the input.
void OctaveBandFilter(float* x, unsigned size_x, float CenterFreq, unsigned FilterSize) {
    std::vector<float> coefs(FilterSize);
    OctaveBandDesign(coefs.data(), FilterSize, CenterFreq);
    Filter(x, size_x, coefs.data(), FilterSize);
}
