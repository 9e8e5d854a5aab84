#ifndef ORVEX_TPARAMETERS_H
#define ORVEX_TPARAMETERS_H

// Decay curves and room-acoustic parameters of one impulse response (a float
// array of pressure samples). Times come out in samples; callers divide by
// the sample rate.

// The parameters of one band.
class TMonoParams {
public:
    float T20;    // s, reverberation time from a 20 dB stretch of the decay
    float T30;    // s, from a 30 dB stretch
    float T60;    // s, from a 60 dB stretch
    float EDT;    // s, early decay time (first 10 dB)
    float C80;    // dB, clarity (80 ms)
    float D50;    // %, definition (50 ms)
    float G;      // dB, strength; not computed, stays 0
    float SPL;    // dB, sound pressure level
    float SPL_A;  // dB, A-weighted level
    float CT;     // ms, centre time

    TMonoParams() : T20(0), T30(0), T60(0), EDT(0), C80(0), D50(0), G(0), SPL(0), SPL_A(0), CT(0) {}
    ~TMonoParams() {}
};

// Backward-integrated (Schroeder) decay curve in dB, not normalised:
// DecayCurve[k] = 10 log10(sum of pressureData[n]^2 for n >= k); a sum of 0
// gives -infinity. Throws std::bad_alloc when its work buffer cannot be had.
void GetDecayCurve(float* pressureData, float* DecayCurve, unsigned samples);
// The same curve as energy (no logarithm).
void GetDecayCurveNoLOG(float* pressureData, float* DecayCurve, unsigned samples);

// Reverberation time in samples from a straight-line fit to the decay curve
// between 5 dB and 5 dB + |Delta_THR| below its first value, scaled to a
// 60 dB decay. NaN when the curve never falls 5 dB below its first value
// (for example a response with no sound at all) or is empty; not finite when
// the stretch holds fewer than two points.
float GetRevTime(float* EDC, unsigned Length, float Delta_THR);
// Decay time in samples fitted between THR_ini and THR_ini + Delta_THR dB
// relative to the first value of the curve (EDT: THR_ini 0, Delta_THR -10).
// NaN when the curve never falls below the start level.
float GetDecayTime(float* EDC, unsigned Length, float THR_ini, float Delta_THR);

// Clarity in dB: early (first 80 ms from FirstSound) over late energy.
float GetC80(float* pressureData, unsigned Length, unsigned FirstSound, float FSample);
// Definition in percent: energy of the first 50 ms from FirstSound over the
// energy from FirstSound on (NaN for a silent response).
float GetD50(float* pressureData, unsigned Length, unsigned FirstSound, float FSample);
// Centre time in samples (energy-weighted mean time); 0 for a silent response.
float GetCenterTime(float* IR, unsigned Length);

// Reverberation time in samples fitted from 5 dB below the first value down to
// the first value strictly below that level plus THR (THR negative); NaN when
// no start is found.
float GetRT(float* EDC, unsigned Length, float THR);
// Always a quiet NaN.
float GetEDT(float* EDC, unsigned Length);

// The values of one band that its response is too short to give (a mask of
// the Reach bits) and the response length, in samples, that would give them
// (0 when none is missing). The energy after the end of the response is
// estimated as an exponential continuation of its end: at the slower of the
// slowest decay the band shows and the decay of its last two fifths from
// 80 ms after the direct sound on, as slow as the scatter of their levels
// allows. An end that is too short to be measured, falls less than 10 dB
// or slows down leaves the energy after it unknown, and every value that
// needs it out, unless it lies 45 dB below the whole response (the last
// arrivals of rays about to end): it then falls at the band's decays. A band
// whose response after the direct sound is shorter than twice its filter
// gives none of them. A decay time needs the response to hold its decay
// down to 10 dB below the end of its fitted stretch (EDT: -20 dB, T20:
// -35 dB, T30: -45 dB, T60: -75 dB below the first value of the decay
// curve): both the line fitted to the curve and that estimate must have
// fallen that far before it ends. C80, D50 and the centre time need 80 and
// 50 ms of response after the direct sound and the late energy: the
// estimate of the energy after the end may change them by less than a just
// noticeable difference (kJndC80, kJndD50, kJndCentreTime). atLeast: the
// response does not tell how long its decay lasts (a stretch or an end not
// measured, or an end falling more slowly than the decays it holds whole);
// the length is then the least that could give them, and half as long again
// as this response at least.
enum : unsigned {
    ReachT20 = 1u,
    ReachT30 = 2u,
    ReachT60 = 4u,
    ReachEDT = 8u,
    ReachC80 = 16u,
    ReachD50 = 32u,
    ReachCT = 64u
};
struct TParamReach {
    unsigned missing = 0;
    double needed = 0.0;
    bool atLeast = false;
    // Values that no length gives (Reach bits): a C80 beyond what the rays
    // resolve, a broken T20 or T30 (see GetResponseParams).
    unsigned unresolved = 0;
};
const double kJndC80 = 1.0;          // dB
const double kJndD50 = 5.0;          // percentage points
const double kJndCentreTime = 10.0;  // ms

// The parameters of a response of `length` samples at the sample rate fs:
// out[b] for octave band b (centre 62.5 * 2^b Hz, cut out with a
// baseLength-tap FIR band-pass) for b below numBands, and out[numBands] over
// all bands. C80 and D50 count from sample directIndex, the centre time
// from sample centreFrom (0: the start of the response). The A-weighted level
// of a band is its level with the band's A-weighting; over all bands, the
// energy sum of the bands'. The values that the response is too short to
// give are NaN; with reach (numBands + 1 entries, as out) each band says
// which they are. The early decay time is fitted from directIndex on, by a
// line through the start of the decay (in a band, by GetDecayTime's fit from
// where its filter can first spread the direct sound). Values
// that no response length gives are NaN without a Reach bit: of a T20 and a
// T30 more than 3 times apart, the longer (a fit broken by the decay's end);
// with stopDecay (dB, below 0: where the rays end), a C80 above -stopDecay
// less 10 dB, whose late energy the rays do not resolve.
void GetResponseParams(const float* response, unsigned length, unsigned directIndex, float fs, unsigned baseLength,
                       unsigned numBands, TMonoParams* out, unsigned centreFrom = 0, TParamReach* reach = nullptr,
                       float stopDecay = 0.0f);
// Whether the parameters of a response of `length` samples can be computed
// in single precision: every sample finite and its energy, also weighted by
// the time of each sample (the centre time), far enough below the float
// range to leave room for the band filters and for the sums of several
// responses. Otherwise false, with `loudest` the index of its largest sample
// (or of its first one that is not finite).
bool ResponseEnergyFits(const float* x, unsigned length, unsigned& loudest);
// The onset of a response saved without its direct-sound sample: the first
// sample at which one of its `count` channels (of `length` samples each)
// comes within 20 dB of the peak of them all; 0 for a silent response.
unsigned ResponseOnset(const float* const* channels, unsigned count, unsigned length);

#endif
