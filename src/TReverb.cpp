/*
 * Builds recursive filters from two sparse FIR TFilter objects, then an all-pass and a comb
 * section on top of them, then a reverberator of parallel combs feeding one all-pass, plus
 * formulas that link pole, delay and reverberation time. TIIRFilter::Process runs the numerator
 * filter on the input and subtracts the feedback from past outputs held in the denominator's delay
 * line. It then divides by the leading denominator coefficient and stores the result back in that
 * line. TMooreReverb draws section alphas at random and gets each delay from the requested
 * reverberation time through RevGetCombDelay. Every Process call advances filter state, so the
 * impulse-response helpers start from whatever earlier calls left.
 */
#include "TReverb.h"

#include <sys/time.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "TParameters.h"
#include "util.h"

// ---------------------------------------------------------------- TIIRFilter

TIIRFilter::TIIRFilter() : num(nullptr), den(nullptr) {}

// Owns both filters and deletes them in the destructor; each keeps ncoefs coefficients spaced
// spars samples apart.
TIIRFilter::TIIRFilter(unsigned num_ncoefs, unsigned num_spars, unsigned den_ncoefs, unsigned den_spars)
    : num(new TFilter(num_ncoefs, num_spars)), den(new TFilter(den_ncoefs, den_spars)) {}

TIIRFilter::~TIIRFilter() {
    delete num;
    delete den;
}

// Target 0 selects the numerator; any other value the denominator.
void TIIRFilter::SetCoefs(const float* values, int target) { (target == 0 ? num : den)->FilterSetCoefs(values); }

void TIIRFilter::SetCoef(unsigned ind, float value, int target) {
    (target == 0 ? num : den)->FilterSetCoef(ind, value);
}

float TIIRFilter::GetCoef(unsigned ind, int target) const { return (target == 0 ? num : den)->coef[ind]; }

// Returns the sum over k from 1 to K-1 of coef[k]·y[n-k·D]; coef[0] is left for Process to divide
// by. With D = 3 and K = 2 it reads y[n-3] at logical index length-3.
float TIIRFilter::GetDenOutput() const {
    // The delay line holds y[n-1] (newest) back to y[n-length]; y[n-j] sits at
    // logical index length-j.
    const unsigned D = den->spars, K = den->ncoef, len = den->length;
    float s = 0.0f;
    for (unsigned k = K - 1; k >= 1; k--) s += den->coef[k] * den->signal->circBufGet(len - k * D);
    return s;
}

// The feedback is read before y is inserted, so the delay line still holds y[n-1] as newest;
// inserting first would feed y[n] back into itself.
float TIIRFilter::Process(float value) {
    const float a0 = den->coef[0];
    const float f = num->FilterProcess(value);
    const float y = (float)((f - GetDenOutput()) / a0);
    den->signal->circBufInsert(y);
    return y;
}

// Clears both delay lines so the next Process starts from rest.
void TIIRFilter::Reset() {
    num->FilterReset();
    den->FilterReset();
}

// Prints the coefficients with spars-1 zeros between neighbours: coefficients {a, b} with spars 3
// print as "a 0 0 b".
static void ShowExpanded(const TFilter* f) {
    for (unsigned k = 0; k + 1 < f->ncoef; k++) {
        printf("%1.3f ", f->coef[k]);
        for (unsigned z = 1; z < f->spars; z++) printf("%1.3f ", 0.0);
    }
    printf("%1.3f\n", f->coef[f->ncoef - 1]);
    printf("--------------------------\n");
}

void TIIRFilter::ShowCoefs() const {
    ShowExpanded(num);
    ShowExpanded(den);
}

// Prints only the stored coefficients and the spacing, without the zeros between them.
static void ShowStored(const char* title, const TFilter* f) {
    printf("%s", title);
    printf("Esparsidade = %d\n", f->spars);
    for (unsigned k = 0; k < f->ncoef; k++) printf("%1.3f ", f->coef[k]);
    printf("\n--------------------------\n");
}

void TIIRFilter::ShowInfo() const {
    ShowStored("Numerador:\n", num);
    ShowStored("Denominador:\n", den);
}

// Feeds a unit impulse through Process, so the result starts from the current state and leaves the
// filter advanced Length samples.
void TIIRFilter::SaveImpResp(const char* FileName, unsigned Length) {
    FILE* f = utilOpenFile(FileName, "wt");
    if (!f) return;
    for (unsigned n = 0; n < Length; n++) fprintf(f, "%f\n", Process(n == 0 ? 1.0f : 0.0f));
    fclose(f);
}

// ---------------------------------------------------------------- sections

TAllPassFilter::TAllPassFilter(float Alpha, unsigned Delay) : alpha(Alpha), delay(Delay), filter(nullptr) {
    // A delay of 0 is raised to 1.
    if (delay == 0) {
        printf("AllPassFilterCreate : Useless all-pass filter with ZERO DELAY!!! Setting to 1\n");
        delay = 1;
    }
    // Numerator alpha + z^-D, denominator 1 + alpha·z^-D, both with spacing D so the two
    // coefficients sit D samples apart.
    filter = new TIIRFilter(2, delay, 2, delay);
    const float n[2] = {alpha, 1.0f}, d[2] = {1.0f, alpha};
    filter->SetCoefs(n, 0);
    filter->SetCoefs(d, 1);
}

TAllPassFilter::~TAllPassFilter() { delete filter; }

TCombFilter::TCombFilter() : alpha(0.0f), delay(0), gain(0.0f), filter(nullptr) {}

// gain starts equal to Alpha.
TCombFilter::TCombFilter(float Alpha, unsigned Delay) : alpha(Alpha), delay(Delay), gain(Alpha), filter(nullptr) {
    if (delay == 0) {
        printf("CombFilterCreate : Useless all-pass filter with ZERO DELAY!!! Setting to 1\n");
        delay = 1;
    }
    // Numerator is the single coefficient alpha and the denominator 1 + alpha·z^-D, giving
    // alpha/(1 + alpha·z^-D).
    filter = new TIIRFilter(1, 1, 2, delay);
    const float n[1] = {alpha}, d[2] = {1.0f, alpha};
    filter->SetCoefs(n, 0);
    filter->SetCoefs(d, 1);
}

TCombFilter::~TCombFilter() { delete filter; }

// ---------------------------------------------------------------- TMooreReverb

TMooreReverb::TMooreReverb(unsigned Ncomb, float RT, float FSample)
    : ncomb(Ncomb), nallpass(1), first_delay(0), comb(nullptr), allpass(nullptr) {
    // The comb array exists only when Ncomb > 0; exactly one all-pass is always made.
    if (Ncomb > 0) comb = new TCombFilter*[Ncomb];
    allpass = new TAllPassFilter*[nallpass];
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Seeds the global rand from the microsecond clock, so each construction draws different
    // coefficients and reseeds rand for all other users.
    srand((unsigned)tv.tv_usec);
    for (unsigned n = 0; n < ncomb; n++) {
        // Alpha lies in 0.600..0.799 and is negative at even indices: r = 150 at index 0 gives
        // -0.75.
        const int r = rand() % 200;
        float alpha = (float)r / 1000.0f + 0.6f;
        if (n % 2 == 0) alpha = -alpha;
        // The delay that makes the section decay in RT·FSample samples: RT 1 s at 44100 Hz with
        // alpha 0.75 gives 2.499·44100/60 ≈ 1836 samples.
        const unsigned delay = (unsigned)RevGetCombDelay(RT * FSample, alpha);
        comb[n] = new TCombFilter(alpha, delay);
    }
    const int r = rand() % 50;
    // The all-pass alpha lies in 0.200..0.249 with a random sign.
    const float alpha = ((float)r / 1000.0f + 0.2f) * utilRandSign();
    const unsigned delay = (unsigned)RevGetCombDelay(RT * FSample, alpha);
    allpass[0] = new TAllPassFilter(alpha, delay);
    // Computed after all sections exist, since GetMinDelay reads every section.
    first_delay = (int)GetMinDelay();
}

TMooreReverb::~TMooreReverb() {
    for (unsigned n = 0; n < ncomb; n++) delete comb[n];
    for (unsigned n = 0; n < nallpass; n++) delete allpass[n];
    delete[] comb;
    delete[] allpass;
}

// Each comb's output has alpha times the input removed before summing, and the all-pass output
// likewise loses alpha times its input. With no combs the input goes straight to the all-pass.
float TMooreReverb::Process(float value) {
    float out;
    if (ncomb > 0) {
        out = 0.0f;
        for (unsigned n = 0; n < ncomb; n++) out += comb[n]->Process(value) - comb[n]->alpha * value;
    } else {
        out = value;
    }
    for (unsigned n = 0; n < nallpass; n++) out = allpass[n]->Process(out) - allpass[n]->alpha * out;
    return out;
}

// Starts from UINT_MAX, so it returns that only when there are no sections at all.
unsigned TMooreReverb::GetMinDelay() const {
    unsigned m = UINT_MAX;
    for (unsigned n = 0; n < ncomb; n++) m = std::min(m, comb[n]->delay);
    for (unsigned n = 0; n < nallpass; n++) m = std::min(m, allpass[n]->delay);
    return m;
}

unsigned TMooreReverb::GetMaxDelay() const {
    unsigned m = 0;
    for (unsigned n = 0; n < ncomb; n++) m = std::max(m, comb[n]->delay);
    for (unsigned n = 0; n < nallpass; n++) m = std::max(m, allpass[n]->delay);
    return m;
}

void TMooreReverb::ShowInfo() const {
    printf("COMB SECTIONS : %d\n", ncomb);
    for (unsigned n = 0; n < ncomb; n++) printf("COMB[%d]: delay = %d - alpha = %1.3f\n", n, comb[n]->delay, comb[n]->alpha);
    printf("ALLPASS SECTIONS : %d\n", nallpass);
    for (unsigned n = 0; n < nallpass; n++)
        printf("ALLP[%d]: delay = %d - alpha = %1.3f\n", n, allpass[n]->delay, allpass[n]->alpha);
    printf("Minimum delay: %d\n", first_delay);
}

// Each section's reverberation time is recomputed from its delay and alpha with RevGetCombRevTime.
void TMooreReverb::SaveInfo(FILE* file) const {
    fprintf(file, "COMB SECTIONS : %d\n", ncomb);
    fprintf(file, "COMB\tDelay\tAlpha\tRevTime\n");
    for (unsigned n = 0; n < ncomb; n++)
        fprintf(file, "%.2d\t%1.0f\t%1.4f\t%1.4f\n", n + 1, (double)comb[n]->delay, comb[n]->alpha,
                RevGetCombRevTime((float)comb[n]->delay, comb[n]->alpha));
    fprintf(file, "ALLPASS SECTIONS : %d\n", nallpass);
    fprintf(file, "COMB\tDelay\tAlpha\tRevTime\n");
    for (unsigned n = 0; n < nallpass; n++)
        fprintf(file, "%.2d\t%1.0f\t%1.4f\t%1.4f\n", n + 1, (double)allpass[n]->delay, allpass[n]->alpha,
                RevGetCombRevTime((float)allpass[n]->delay, allpass[n]->alpha));
}

// Writes length samples from a unit impulse; like SaveImpResp, it advances the reverberator's
// state.
void TMooreReverb::GetImpResp(float* ir, unsigned length) {
    for (unsigned n = 0; n < length; n++) ir[n] = Process(n == 0 ? 1.0f : 0.0f);
}

void TMooreReverb::SaveImpResp(const char* FileName, unsigned length) {
    FILE* f = utilOpenFile(FileName, "wt");
    if (!f) return;
    for (unsigned n = 0; n < length; n++) fprintf(f, "%lf\n", (double)Process(n == 0 ? 1.0f : 0.0f));
    fclose(f);
}

// ---------------------------------------------------------------- formulas

float RevTimeFromCurve(float* Data, unsigned samples, float Fsample) {
    // Builds the decay curve, reads the time to -30 dB in samples, then divides by the sample rate
    // to get seconds.
    std::vector<float> curve(samples);
    GetDecayCurve(Data, curve.data(), samples);
    return GetRevTime(curve.data(), samples, -30.0f) / Fsample;
}

// RT and delay must share units: delay 1000 with RT 44100 samples gives 10^(-0.068) ≈ 0.855.
float RevGetCombPole(float RT, float delay) { return std::pow(10.0f, (float)(-3.0f * delay / RT)); }

// The inverse of RevGetCombPole: pole 0.855 loses 1.361 dB per delay, so 60/1.361·1000 ≈ 44080
// samples.
float RevGetCombRevTime(float delay, float pole) {
    return (float)(60.0 / (-20.0 * std::log10(std::fabs((double)pole))) * delay);
}

// Decibels lost per pass times RT/60; the magnitude of the pole is used, so negative poles give
// the same delay.
float RevGetCombDelay(float RT, float pole) { return (float)(-20.0f * std::log10(std::fabs(pole)) * RT / 60.0f); }
