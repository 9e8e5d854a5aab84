#ifndef ORVEX_TGENERAL_H
#define ORVEX_TGENERAL_H

// Acoustic helper functions: air absorption, ray-reception statistics,
// level/power conversion, azimuth wrapping, repeated-ray removal, noise
// generators and a few small signal utilities.

#include "TPoint3D.h"
#include "TTriangle.h"
#include "TVector.h"

// ---------------------------------------------------------------- air absorption
// Air absorption per octave band (band B centred on 62.5 * 2^B Hz) after the
// pure-tone formula of ISO 9613-1, for the temperature Tp in kelvin, the
// ambient pressure Ps in atmospheres (ambient over reference pressure) and
// the relative humidity Hr in percent.
//
// Coefs[B] is an AMPLITUDE (pressure) attenuation coefficient in nepers per
// metre: a sound pressure that travels x metres is multiplied by
// exp(-Coefs[B] * x). Multiply by 8.686 for dB per metre. The ENERGY
// (intensity) of the sound falls as exp(-2 * Coefs[B] * x): code that
// attenuates energies must use 2 * Coefs[B].
// The oxygen term uses 0.01278 (the standard prints 0.01275), which raises the
// 1 kHz value at 20 degC / 50 % by less than 0.1 %.
void CalculateAirAbsCoefs(float Tp, float Ps, float Hr, unsigned NumBands, double* Coefs);

// ---------------------------------------------------------------- ray statistics
// Share of a uniform ray set, emitted in all directions, that reaches a sphere
// of radius r at distance d: (1 - d / sqrt(d^2 + r^2)) / 2.
float RayProbability(float d, float r);
// Inverse of RayProbability: the distance at which the sphere receives the share prob.
float DistanceForRayProb(float prob, float r);
// r / sqrt(1 - (1 - 2/N)^2): the distance beyond which a sphere of radius r
// expects to receive less than about one of N uniform rays.
float MaxProbRayDistance(unsigned N, float r);
// DistanceForRayProb(1 / N, r) for N rays, in a form that stays exact at any
// ray count: r (N - 2) / (2 sqrt(N - 1)).
double DistanceForRayCount(double N, double r);

// ---------------------------------------------------------------- level and power
// Power in W of a source whose level at 1 m is SPL (dB re 20 uPa).
float SPL2Power(float SPL);
// Level at 1 m (dB) of a source of the given power in W. Not the exact
// inverse of SPL2Power: a level turned into power and back is 0.0079 dB lower.
float Power2SPL(float power);
// The level that SPL2Power turns into the given power (its exact inverse).
float SPLOfPower(float power);

// ---------------------------------------------------------------- ranges of project values
// The energies of a run are single-precision numbers, which span about
// 760 dB. A project value beyond these limits would take them out of that
// range (to infinity or to nothing) and is refused where it is read.
//
// Coordinates of planes, sources and receivers: at most 10 km from the
// origin on each axis. Air absorption over such distances already exceeds
// the range in the upper bands.
const double kMaxCoordinate = 10000.0;
// Level of a source at 1 m, dB re 20 uPa.
const float kMinSourceLevel = -100.0f, kMaxSourceLevel = 250.0f;
// Level of a band of a source layer, dB relative to the source level.
const float kMaxBandLevel = 100.0f;
inline bool CoordinateInRange(double c) { return c >= -kMaxCoordinate && c <= kMaxCoordinate; }
inline bool SourceLevelInRange(float spl) { return spl >= kMinSourceLevel && spl <= kMaxSourceLevel; }
inline bool BandLevelInRange(float level) { return level >= -kMaxBandLevel && level <= kMaxBandLevel; }
// Why a value beyond these limits is refused, in the words that the reader
// and the desktop's tables share.
const char* const kFarCoordinate = "a coordinate lies beyond 10000 m from the origin";
const char* const kSourceLevelRange = "the source level must be from -100 to 250 dB";
const char* const kBandLevelRange = "a source layer level must be from -100 to 100 dB";

// ---------------------------------------------------------------- directions
// Adds 360 once to a negative azimuth, then subtracts 360 once from a value
// above 360 (degrees). 360 stays 360.
float FixAzimuth(float azim);
// Normalises the NRays vectors in place, keeps the first of every group with
// exactly equal azimuth and elevation, moves the kept ones to the front in
// their order and returns their count.
unsigned RemoveRepeatedRays(TVector* ray, unsigned NRays);

// ---------------------------------------------------------------- noise
// The generators draw from the C library's rand(). It is seeded from the
// clock once, at the first call of any generator that seeds, and then runs
// on, so calls made within the same second still give different noise.

// Velvet noise: Length samples, all 0 except one pulse of +1 or -1 at a random
// place in each block of td samples; the last (possibly partial) block stays
// empty. td < 1 leaves the samples 0.
void VelvetNoise(float* x, unsigned Length, int td);

// A generator of its own that gives the C library's rand() sequence: for
// the same seed the same numbers as srand(seed) followed by rand() calls
// (the additive feedback generator of the GNU C library, RAND_MAX
// 2147483647). Work running on several threads draws from generators of its
// own, so that its numbers do not depend on what the others draw.
class TRandomSequence {
public:
    explicit TRandomSequence(unsigned seed = 1) { Seed(seed); }
    // As srand(seed); 0 counts as 1.
    void Seed(unsigned seed);
    // As rand(): from 0 to 2147483647.
    int Next();

private:
    unsigned state_[34];
    unsigned at_ = 0;  // position of the oldest of the 34 last values
};
// A seed drawn from rand() (seeded from the clock as above).
unsigned RandomSeed();
// The seed of the noise of one source-receiver pair: the project's seed
// mixed with the pair's indices, so that each pair draws a noise of its own
// that depends on nothing else (not on the clock, the thread or the order in
// which pairs are computed).
unsigned PairNoiseSeed(unsigned projectSeed, unsigned source, unsigned receiver);
// VelvetNoise drawing from gen instead of rand(), in the same order: the
// same samples as VelvetNoise after srand(s) for a generator seeded with s.
void VelvetNoise(float* x, unsigned Length, int td, TRandomSequence& gen);
// Random signs with magnitudes between thr and 1.
void ThickNoise(float* y, float thr, unsigned Length);
// Uniform noise in [-1, 1); returns sqrt(sum y^2) / Length.
float WhiteNoise(float* y, unsigned Length);
// 10^(THR_dB / 10) plus uniform noise in [-1, 1).
void WhiteNoise(float* y, unsigned Length, float THR_dB);
// Random signs; returns sqrt(sum y^2) / Length.
float SignNoise(float* y, unsigned Length);
// Gaussian noise (polar method).
void GaussianNoise(float* x, unsigned Length, float stddev, float mean);
// Uniform noise in [-0.5, 0.5) under an exponential decay; does not seed.
void NoiseDecay(float* y, float alpha, float FSample, float VSound, unsigned Length);

// ---------------------------------------------------------------- text
// Replaces every blank by '_' in place; returns how many it replaced.
int RemoveSpaces(char* String);

// ---------------------------------------------------------------- small signal utilities
float RootMeanSquare(float* x, unsigned N);
// Shifts the samples by Delay places (later when positive, earlier when
// negative) and sets the vacated places to 0.
void ShiftFloat(float* data, unsigned Length, int Delay);
// Designs a Length-tap linear-phase FIR filter into output through the
// magnitudes Spectrum at the NBands frequencies octNormalizFreqs (fractions
// of the Nyquist frequency), with magnitude 0 at 0 and at the Nyquist frequency.
void SinthesysFilter(float* octNormalizFreqs, float* Spectrum, unsigned NBands, unsigned Length, float* output);
// Interpolates the magnitudes mags at the frequencies freqs (nfreq points,
// increasing) linearly onto fftsize / 2 equally spaced frequencies from
// freqs[0] to freqs[nfreq - 1] and mirrors them into a spectrum of fftsize
// values (output[fftsize / 2] = 0).
void ExtendRayMagSpectrum(float* freqs, float* mags, unsigned nfreq, unsigned fftsize, float* output);
// Linear convolution of A and B by FFT overlap-add, the shorter input being
// the filter; output holds the first max(ALength, BLength) samples.
void OverLapAdd(float* A, unsigned ALength, float* B, unsigned BLength, float* output);
// Solid angle in steradians of the triangle P1 P2 P3 seen from R.
float SolidAngle(TPoint3D R, TPoint3D P1, TPoint3D P2, TPoint3D P3);
float SolidAngle(TPoint3D R, TTriangle T);
// Writes Bits + 1 digits (0 or 1) into Binary: bit Bits of N first, bit 0 last.
void decimal_to_binary(unsigned N, int* Binary, unsigned Bits);

#endif
