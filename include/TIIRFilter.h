#ifndef ORVEX_TIIRFILTER_H
#define ORVEX_TIIRFILTER_H

// Recursive filters as cascades of second-order sections, and the fixed
// octave and third-octave band-pass tables.
//
// Section k of a cascade owns entries 3k..3k+2 of a numerator array b and of
// a denominator array a, and entry k of a gain array:
//   H(z) = g*(b0 + b1 z^-1 + b2 z^-2)/(1 + a1 z^-1 + a2 z^-2)
// The leading denominator entry is written as 1 and not used by the filters.

#include <cstdio>

// One direct-form-II second-order section.
class TIIRFilter2ndOrder {
public:
    float buffer1, buffer2;  // w[n-1], w[n-2]
    float* a;                // 3 denominator values, owned
    float* b;                // 3 numerator values, owned
    float g;

    TIIRFilter2ndOrder(const float* bb, const float* aa, float gain);
    ~TIIRFilter2ndOrder();
    TIIRFilter2ndOrder(const TIIRFilter2ndOrder&) = delete;
    TIIRFilter2ndOrder& operator=(const TIIRFilter2ndOrder&) = delete;

    float filter(float x) {
        const float w = x - (a[1] * buffer1 + a[2] * buffer2);
        float acc = b[0] * w;
        acc = (b[1] * buffer1 + b[2] * buffer2) + acc;
        buffer2 = buffer1;
        buffer1 = w;
        return g * acc;
    }
    // IR[0] = filter(1), IR[n] = filter(0), continuing from the current state.
    void ImpulseResponse(float* IR, unsigned Length);
    void SaveImpulseResponse(const char* filename, unsigned Length);
};

// Cascade of second-order sections.
class TMultiStageIIR {
public:
    unsigned NumStages;
    TIIRFilter2ndOrder** section;  // NumStages owned sections
    float* y;                      // latest output of each stage

    TMultiStageIIR(unsigned NStages, const float* num_list, const float* den_list, const float* gain_list);
    // Reads "NSTAGES = n" and then three numerator and three denominator
    // values per stage; every section gets gain 1. A file that cannot be
    // read or is malformed is reported and leaves an empty cascade
    // (NumStages 0, IsValid() false) whose output is 0.
    explicit TMultiStageIIR(const char* FileName);
    ~TMultiStageIIR();
    TMultiStageIIR(const TMultiStageIIR&) = delete;
    TMultiStageIIR& operator=(const TMultiStageIIR&) = delete;

    bool IsValid() const { return NumStages > 0; }
    float Process(float x) {
        if (NumStages == 0) return 0.0f;
        y[0] = section[0]->filter(x);
        for (unsigned k = 1; k < NumStages; k++) y[k] = section[k]->filter(y[k - 1]);
        return y[NumStages - 1];
    }
    // Filters x[0..size_x) in place, keeping the state between calls.
    float Process(float* x, unsigned size_x);
    void ImpulseResponse(float* IR, unsigned Length);
    void SaveImpulseResponse(const char* filename, unsigned Length);
};

// One direct-form-II section of any order (NC coefficients per polynomial).
class TIIR_DFII {
public:
    float* a;       // NC denominator values, a[0] taken as 1
    float* b;       // NC numerator values
    float* buffer;  // NC state values
    float g;
    unsigned NC;

    TIIR_DFII(unsigned N, const float* num, const float* den, float gain);
    ~TIIR_DFII();
    TIIR_DFII(const TIIR_DFII&) = delete;
    TIIR_DFII& operator=(const TIIR_DFII&) = delete;

    float Process(float x);
    void ImpulseResponse(float* IR, unsigned Length);
    // Writes the impulse response, one value per line ("%1.3f").
    void SaveImpulseResponse(const char* filename, unsigned Length);
    void Show() const;
};

// Cascade of TIIR_DFII sections read from a text file.
class TIIR {
public:
    unsigned NumStages;
    unsigned* NNum;      // numerator length per stage
    unsigned* NDen;      // denominator length per stage
    float** num_list;    // coefficient lists as read
    float** den_list;
    float gain;          // overall output gain
    TIIR_DFII** section;
    float* y;

    // Reads "NSTAGES = n", then per stage "NUM/DEN = nn nd", nn numerator and
    // nd denominator values. A stage whose two lists differ in length is
    // filtered with the shorter list padded with zeros. A file that cannot be
    // read or is malformed is reported and leaves an empty cascade
    // (IsValid() false) whose output is 0.
    explicit TIIR(const char* FileName);
    ~TIIR();
    TIIR(const TIIR&) = delete;
    TIIR& operator=(const TIIR&) = delete;

    bool IsValid() const { return NumStages > 0; }
    // The cascade's last output times gain.
    float Process(float x);
    // Filters in place through the cascade without applying gain.
    float Process(float* x, unsigned Length);
    void ImpulseResponse(float* IR, unsigned Length);
    void SaveImpulseResponse(const char* filename, unsigned Length);
    void Show() const;

private:
    void Clear();
};

// ---------------------------------------------------------------- band tables
// Band numbers are unsigned: octave tables take 0..8 and the value of -1
// (all bits set); band B has the centre 1000*2^(B-4) Hz.

// 8-pole Butterworth octave band-pass, four sections (b, a: 12 values, gain: 4).
// The band tables exist for 44100 and 48000 Hz: another rate (and a stage
// count other than 2 or 3) throws std::invalid_argument with the reason.
void GetOctaveIIRParamButter(float* b, float* a, float* gain, unsigned Band, float Fsample);
// Butterworth resonator cascades of 2 or 3 sections on base-ten octaves.
void GetOctaveIIRParam(float* b, float* a, float* gain, unsigned Band, float Fsample, unsigned NumStages);
// The same on base-ten third-octave bands 0..28.
void Get3rdOctaveIIRParam(float* b, float* a, float* gain, unsigned Band, float Fsample, unsigned NumStages);
// Three sections passing the audio range.
void GetAudioRangeIIRParam(float* b, float* a, float* gain, float Fsample);
// Writes a[1], a[2], a[6], a[7], a[11], a[12] and gain[0..2] where known and
// returns the band's delay in samples (0 for other bands).
unsigned GetCompensatorParam(float* b, float* a, float* gain, unsigned Band);

// ---------------------------------------------------------------- design rules
// Digital Butterworth band-pass of 2*order poles by the bilinear transform
// with the edges f1, f2 (Hz) pre-warped at the rate fs. These are the rules
// the stored tables above come from.

// Four sections of GetOctaveIIRParamButter's form for an 8-pole band-pass
// (order 4): a1, a2 per section ordered by increasing pole radius into
// a[3s+1], a[3s+2] (a[3s] = 1), and the overall scale k that gives unity gain
// at the frequency whose pre-warped value is the geometric mean of the
// pre-warped edges.
void IIRDesignButterBandPass(double f1, double f2, double fs, double* a, double* k);
// NumStages resonator sections (b = 1, 0, -1) of a band-pass of order
// 2*NumStages: for each complex prototype pole the section above and the one
// below the centre, then the section of the real prototype pole; the gains
// give unity at the centre (a pole pair's two sections share the square root
// of their common gain).
void IIRDesignResonatorBandPass(unsigned NumStages, double f1, double f2, double fs, double* a, double* gain);

#endif
