#ifndef ORVEX_TREVERB_H
#define ORVEX_TREVERB_H

// Artificial-reverberation kit: a direct-form-I recursive filter built from two
// sparse FIR filters, Schroeder all-pass and feedback comb sections, and a
// reverberator of parallel combs followed by an all-pass. Delays are in
// samples.

#include <cstdio>

#include "TFilter.h"

// y[n] = (sum b[k] x[n-k*Dn] - sum_{k>=1} a[k] y[n-k*Dd]) / a[0]
class TIIRFilter {
public:
    TFilter* num;  // feed-forward part, owned
    TFilter* den;  // feedback part, owned; its delay line holds past outputs

    TIIRFilter();
    TIIRFilter(unsigned num_ncoefs, unsigned num_spars, unsigned den_ncoefs, unsigned den_spars);
    ~TIIRFilter();
    TIIRFilter(const TIIRFilter&) = delete;
    TIIRFilter& operator=(const TIIRFilter&) = delete;

    // target 0: numerator, any other value: denominator.
    void SetCoefs(const float* values, int target);
    void SetCoef(unsigned ind, float value, int target);
    float GetCoef(unsigned ind, int target) const;
    // Feedback sum over the past outputs (k = K-1 down to 1).
    float GetDenOutput() const;
    float Process(float value);
    void Reset();
    void ShowCoefs() const;
    void ShowInfo() const;
    void SaveImpResp(const char* FileName, unsigned Length);
};

// H(z) = (alpha + z^-delay) / (1 + alpha z^-delay)
class TAllPassFilter {
public:
    float alpha;
    unsigned delay;  // at least 1
    TIIRFilter* filter;

    // A zero Delay is reported and taken as 1.
    TAllPassFilter(float Alpha, unsigned Delay);
    ~TAllPassFilter();
    TAllPassFilter(const TAllPassFilter&) = delete;
    TAllPassFilter& operator=(const TAllPassFilter&) = delete;

    float Process(float value) { return filter->Process(value); }
    void ShowInfo() const { filter->ShowInfo(); }
    void SaveImpResp(const char* FileName, unsigned Length) { filter->SaveImpResp(FileName, Length); }
    float GetAlpha() const { return alpha; }
    unsigned GetDelay() const { return delay; }
};

// H(z) = alpha / (1 + alpha z^-delay); a negative alpha gives positive feedback.
class TCombFilter {
public:
    float alpha;
    unsigned delay;  // at least 1
    float gain;      // equal to alpha
    TIIRFilter* filter;

    TCombFilter();
    // A zero Delay is reported and taken as 1.
    TCombFilter(float Alpha, unsigned Delay);
    ~TCombFilter();
    TCombFilter(const TCombFilter&) = delete;
    TCombFilter& operator=(const TCombFilter&) = delete;

    float Process(float value) { return filter->Process(value); }
    void ShowInfo() const { filter->ShowInfo(); }
    void SaveImpResp(const char* FileName, unsigned Length) { filter->SaveImpResp(FileName, Length); }
    float GetAlpha() const { return alpha; }
    unsigned GetDelay() const { return delay; }
};

// Parallel combs (their direct terms removed) followed by one all-pass, with
// random gains; delays chosen so that each comb decays by 60 dB in RT.
class TMooreReverb {
public:
    unsigned ncomb;
    unsigned nallpass;  // always 1
    int first_delay;    // smallest delay of all sections
    TCombFilter** comb;
    TAllPassFilter** allpass;

    // Seeds the C runtime's random generator from the clock's microseconds.
    TMooreReverb(unsigned Ncomb, float RT, float FSample);
    ~TMooreReverb();
    TMooreReverb(const TMooreReverb&) = delete;
    TMooreReverb& operator=(const TMooreReverb&) = delete;

    float Process(float value);
    unsigned GetMinDelay() const;
    unsigned GetMaxDelay() const;
    void ShowInfo() const;
    void SaveInfo(FILE* file) const;
    void SaveImpResp(const char* FileName, unsigned length);
    void GetImpResp(float* ir, unsigned length);
};

// T30 of an impulse response in seconds.
float RevTimeFromCurve(float* Data, unsigned samples, float Fsample);
// Gain that makes a comb of this delay decay by 60 dB in RT (same unit).
float RevGetCombPole(float RT, float delay);
// 60 dB decay time of a comb, in the unit of delay.
float RevGetCombRevTime(float delay, float pole);
// Comb delay that decays by 60 dB in RT with this gain: the inverse of
// RevGetCombRevTime (the gain applies to the amplitude, 20 log10 per pass).
float RevGetCombDelay(float RT, float pole);

#endif
