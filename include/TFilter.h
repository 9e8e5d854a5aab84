#ifndef ORVEX_TFILTER_H
#define ORVEX_TFILTER_H

// Sparse FIR filtering, FFT convolution and frequency-sampling FIR design.

#include <cstddef>

#include "TCircBuf.h"

// Length of a filter's expanded response for a coefficient count and a tap spacing.
struct TFilterProps {
    unsigned length;
    unsigned spars;
    unsigned ncoef;
    void Set(unsigned Ncoef, unsigned Spars) {
        ncoef = Ncoef;
        spars = Spars;
        length = Spars * (Ncoef - 1) + 1;
    }
};

// FIR filter whose ncoef taps lie spars samples apart on a delay line of
// length = spars*(ncoef-1)+1 samples. Its expanded response h has length
// samples: h[k*spars] = coef[k], zero elsewhere.
class TFilter {
public:
    TCircBuf* signal;  // last `length` input samples, owned
    unsigned length;
    unsigned spars;  // at least 1
    unsigned ncoef;  // at least 1
    float* coef;     // ncoef values, owned

    // An object without arrays; Create gives it its size.
    TFilter();
    explicit TFilter(unsigned Ncoef);
    // A zero Ncoef or Spars is taken as 1 (a filter has at least one tap).
    TFilter(unsigned Ncoef, unsigned Spars);
    ~TFilter();
    TFilter(const TFilter&) = delete;
    TFilter& operator=(const TFilter&) = delete;

    void Create(unsigned Ncoef, unsigned Spars);
    void Destroy();

    // ---- coefficients
    void FilterSetCoef(unsigned ind, float value) { coef[ind] = value; }
    void FilterSetCoefs(const float* values, unsigned len);
    void FilterSetCoefs(const float* values);
    void FilterAddToCoefs(const float* values, unsigned len);
    void FilterAddToCoefs(const float* values);
    void FilterAddValueToCoef(float value, unsigned index);
    // Expanded response at index (0 <= index < length).
    float FilterGetCoef(unsigned index) const { return (index % spars == 0) ? coef[index / spars] : 0.0f; }
    void FilterScaleBy(float value);
    float FilterGetNorm1() const;
    float FilterGetNorm2() const;
    // Largest |h[i]| of this filter; the argument is not used.
    float FilterGetMaxAbs(const TFilter* filter = nullptr) const;
    float FilterNormalize();
    float FilterNormalizeRMS();

    // ---- filtering
    // Inserts value as the newest sample x[n] and returns sum coef[k]*x[n-k*spars].
    float FilterProcess(float value);
    // The same sum over the current delay line, inserting nothing.
    float FilterGetCurrentOutput() const;
    void FilterReset();

    // ---- inspection and files
    void FilterShowCoefs() const;
    void FilterSave(const char* FileName) const;
    // Prints the delay line, oldest first; the argument is not used.
    void FilterShowSignal(const TFilter* filter = nullptr) const;
    void ImpulseResp(float* ir) const;
    void SaveImpulseResp(const char* FileName) const;

    // ---- convolution: output holds length + x2->length - 1 floats
    void FilterConv(const TFilter* x2, float* output) const;
    void FilterBlockConv(const TFilter* x2, float* output) const;
    void FilterFasterConv(const TFilter* x2, float* y) const;
};

void utilSaveFloat(const char* filename, const float* x, unsigned N);
void utilSaveInt(const char* filename, const int* x, unsigned N);

// Smallest power of two not below L (1 for L <= 1).
size_t FilterPowerOfTwo(size_t L);

// Convolves x (size_x samples) with h (size_h samples) and writes the part of
// the full convolution centred on the kernel's middle sample back into x:
// x[n] = (x*h)[n + size_h/2]. h is not changed. Empty inputs change nothing.
void Filter(float* x, unsigned size_x, const float* h, unsigned size_h);

// Largest kernel (shorter input) that FFTFilt can take.
const unsigned FFTFILT_MAX_KERNEL = 1u << 20;
// Transform size FFTFilt uses for a kernel of nb and an input of nx samples:
// the candidate 2^(i+1) > nb-1 with the fewest estimated operations; 0 when no
// candidate fits (nb above FFTFILT_MAX_KERNEL) or an input is empty.
unsigned FFTFiltSize(unsigned nb, unsigned nx);
// Full linear convolution of filter and signal by FFT overlap-add into y, which
// holds FilterLength + SignalLength - 1 floats. Returns 1 on success; 0 with a
// message (and y, when it has room, set to zero) when the shorter input is
// longer than FFTFILT_MAX_KERNEL or an input is empty.
int FFTFilt(const float* filter, unsigned FilterLength, const float* signal, unsigned SignalLength, float* y);

// Frequency-sampling design of a linear-phase filter_size-tap FIR (Hamming
// window) from nfreq points (ww: fractions of Nyquist from 0 to 1, aa:
// magnitudes). Frequencies outside 0..1 are taken as the nearest end; fewer
// than 2 taps are refused with a message (the taps are set to 0).
void fir2(int filter_size, int nfreq, const float* ww, const float* aa, float* filtro);
// Centre frequency (Hz) of octave band b: 62.5 * 2^b.
double OctaveCentre(unsigned b);
// One-octave band-pass of FilterLength taps centred on freqCenter (fraction of Nyquist).
void OctaveBandDesign(float* coefs, unsigned FilterLength, float freqCenter);
// Designs the band-pass and filters x in place with the centring of Filter.
void OctaveBandFilter(float* x, unsigned size_x, float CenterFreq, unsigned FilterSize);

#endif
