/*
 * Numeric helpers for a ray-based acoustic simulation: air absorption per octave band, the share
 * of uniformly cast rays that hit a disc and its inverses, power and level conversion, noise
 * generators, and small signal routines such as shifting, spectrum mirroring and FFT overlap-add
 * convolution. The noise functions that use rand() call SeedNoiseOnce first, so the C generator is
 * seeded from the clock once per process and their output changes from run to run. TRandomSequence
 * is a separate generator whose Seed must run before Next; the VelvetNoise overload that takes it
 * repeats the same pulses for the same seed, and PairNoiseSeed derives such seeds from a project
 * seed and a source and receiver index.
 */
#include "TGeneral.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "FFTWLock.h"
#include "MathFunctions.h"
#include "TFilter.h"
#include "util.h"

namespace {
const double kPi = 3.14159265358979323846;

// Seeds rand() from the clock at the first call in the process only.
void SeedNoiseOnce() {
    // call_once seeds exactly once even when several threads reach a noise function at the same
    // time.
    static std::once_flag seeded;
    std::call_once(seeded, [] { srand((unsigned)time(nullptr)); });
}

// (rand() mod 32767) / 32767: uniform in [0, 1).
float Uniform() { return (float)(rand() % 32767) / 32767.0f; }

// This is the square root of the energy divided by the length, not the RMS: 100 samples of
// magnitude 1 give 10 / 100 = 0.1. A Length of 0 gives 0/0, a NaN.
float RootSumOfSquaresOverLength(const float* y, unsigned Length) {
    float sum = 0.0f;
    for (unsigned n = 0; n < Length; n++) sum += y[n] * y[n];
    return std::sqrt(sum) / (float)Length;
}
}  // namespace

// ---------------------------------------------------------------- air absorption
void CalculateAirAbsCoefs(float Tp, float Ps, float Hr, unsigned NumBands, double* Coefs) {
    const double T0 = 293.15, T01 = 273.16;
    const double T = Tp, P = Ps, H = Hr;
    // C and h turn the relative humidity Hr into the humidity measure used by FO and FN; it rises
    // with temperature through the power of ten and falls as the pressure Ps rises.
    const double C = -6.8346 * std::pow(T01 / T, 1.261) + 4.6151;
    const double h = H * std::pow(10.0, C) / P;
    const double FO = 24.0 + 4.04e4 * h * (0.02 + h) / (0.391 + h);
    const double FN = std::pow(T / T0, -0.5) * (9.0 + 280.0 * h * std::exp(-4.170 * (std::pow(T / T0, -1.0 / 3.0) - 1.0)));
    // Each band's coefficient is f² times a term that falls with pressure, plus two
    // resonance-shaped terms; each of those is largest when f is near frO or frN.
    const double frO = P * FO, frN = P * FN;
    for (unsigned B = 0; B < NumBands; B++) {
        // The band centre passes through float, so its single-precision value is used. Coefs must
        // hold NumBands entries.
        const double f = (float)OctaveCentre(B);
        const double f2 = f * f;
        Coefs[B] = f2 * (1.84e-11 / P * std::sqrt(T / T0) +
                         std::pow(T / T0, -2.5) * (0.01278 * std::exp(-2239.1 / T) / (frO + f2 / frO) +
                                                   0.1068 * std::exp(-3352.0 / T) / (frN + f2 / frN)));
    }
}

// ---------------------------------------------------------------- ray statistics
float RayProbability(float d, float r) {
    // This is the fraction of rays cast uniformly over the sphere that cross a disc of radius r
    // facing the source at distance d: the cap's solid angle over 4 pi, (1 - cos theta) / 2. d = 0
    // gives 0.5, and d = r gives about 0.146.
    double dd = d, rr = r;
    return (float)((1.0 - dd / std::sqrt(dd * dd + rr * rr)) / 2.0);
}

// Inverts RayProbability. c is minus the cosine of the cap half-angle, and the distance is r |cos|
// / sin. A prob of 0.146 gives c² = 0.5 and d = r; a prob of 0.5 gives 0; a prob of 0 gives an
// infinite distance.
float DistanceForRayProb(float prob, float r) {
    float c = 2.0f * prob - 1.0f;
    float c2 = c * c;
    return (float)(r * std::sqrt((double)c2 / (1.0 - (double)c2)));
}

// Gives the distance at which one ray in N hits the disc, which is the same inverse with prob =
// 1/N. N = 5 gives 3r / 4, and N = 2 gives 0. N must exceed 1.
double DistanceForRayCount(double N, double r) {
    // (2/N - 1)^2 / (1 - (2/N - 1)^2) = (N - 2)^2 / (4 (N - 1)): no
    // difference of nearly equal numbers, so no ray count rounds it to
    // infinity.
    return r * std::fabs(N - 2.0) / (2.0 * std::sqrt(N - 1.0));
}

// Gives the distance from the source to the disc rim, sqrt(d² + r²), at the point where one ray in
// N hits. N = 5 gives q = 0.6 and r / 0.8 = 1.25 r, the hypotenuse over d = 0.75 r.
float MaxProbRayDistance(unsigned N, float r) {
    double q = 1.0 - 2.0 / (double)N;
    return (float)((double)r / std::sqrt(1.0 - q * q));
}

// ---------------------------------------------------------------- level and power
namespace {
// dB between a source's power level and its level at 1 m: 10 log10(4 pi).
const double kPowerToSPL1m = 10.992098640220963;
}  // namespace

float SPL2Power(float SPL) {
    // The sum is taken as a power level re 1e-12 W: an SPL of 89.008 gives 100 dB and 0.01 W.
    float level = SPL + (float)kPowerToSPL1m;
    return (float)(std::pow(10.0, (double)level / 10.0) * 1e-12);
}

// Exact inverse of SPL2Power: 0.01 W gives 100 - 10.992 = 89.008.
float SPLOfPower(float power) { return (float)(10.0 * std::log10((double)power / 1e-12) - kPowerToSPL1m); }

// log10(power) + 120 is the level re 1e-12 W, with the 4 pi term rounded to 11 dB. So 1 W gives
// 109 dB here, against 109.008 from SPLOfPower.
float Power2SPL(float power) { return 10.0f * std::log10(power) - 11.0f + 120.0f; }

// ---------------------------------------------------------------- directions
float FixAzimuth(float azim) {
    // Only a single turn is wrapped: -30 becomes 330 and 370 becomes 10, while -400 stays at -40.
    if (azim < 0) azim += 360.0f;
    if (azim > 360.0f) azim -= 360.0f;
    return azim;
}

unsigned RemoveRepeatedRays(TVector* ray, unsigned NRays) {
    std::vector<TDirection> dir(NRays);
    std::vector<char> kept(NRays, 1);
    for (unsigned i = 0; i < NRays; i++) {
        // Every entry, kept or not, ends up normalised. Two directions count as equal when
        // TDirection's == says so.
        ray[i].Normalize();
        dir[i] = cart2sph(ray[i]);
    }
    // This pairwise pass is O(N²). It marks every later ray equal to an earlier one, so the first
    // ray of each group survives.
    for (unsigned i = 0; i + 1 < NRays; i++)
        for (unsigned j = i + 1; j < NRays; j++)
            if (kept[j] && dir[i] == dir[j]) kept[j] = 0;
    unsigned count = 0;
    // Kept rays move to the front in their original order. Entries from the returned count onward
    // are left as they were.
    for (unsigned i = 0; i < NRays; i++)
        if (kept[i]) ray[count++] = ray[i];
    return count;
}

// ---------------------------------------------------------------- noise
void TRandomSequence::Seed(unsigned seed) {
    // The seeding of the C library: r[0] = seed, r[i] = 16807 r[i-1] mod
    // (2^31 - 1) by Schrage's method in signed 32-bit words, r[31..33] =
    // r[0..2], and the first 310 values of the feedback are dropped.
    int32_t r[34];
    // A zero seed would make every word zero and keep the feedback at zero, so it is replaced by
    // 1.
    r[0] = (int32_t)(seed == 0 ? 1u : seed);
    for (int i = 1; i < 31; i++) {
        // Splitting by quotient and remainder keeps 16807 * lo below 2^31, so the step never
        // leaves the signed 32-bit range.
        const long hi = r[i - 1] / 127773;
        const long lo = r[i - 1] % 127773;
        long word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        r[i] = (int32_t)word;
    }
    for (int i = 31; i < 34; i++) r[i] = r[i - 31];
    // The 34 words fill the ring in order, so at_ = 0 points at the oldest word, as Next expects.
    for (int i = 0; i < 34; i++) state_[i] = (unsigned)r[i];
    at_ = 0;
    for (int i = 34; i < 344; i++) Next();
}

int TRandomSequence::Next() {
    // r[i] = r[i-31] + r[i-3] (mod 2^32); the result is r[i] >> 1. The ring
    // holds r[i-34 .. i-1] with r[i-34] at at_.
    const unsigned value = state_[(at_ + 3) % 34] + state_[(at_ + 31) % 34];
    // (at_ + 3) % 34 holds r[i-31] and (at_ + 31) % 34 holds r[i-3]. The new word overwrites
    // r[i-34], which no later step needs.
    state_[at_] = value;
    at_ = (at_ + 1) % 34;
    // Dropping the low bit gives a value in [0, 2^31 - 1], so the int is never negative.
    return (int)(value >> 1);
}

unsigned RandomSeed() {
    SeedNoiseOnce();
    return (unsigned)rand();
}

namespace {
// The finaliser of the SplitMix64 generator: every input bit reaches every
// output bit.
uint64_t MixBits(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
}  // namespace

unsigned PairNoiseSeed(unsigned projectSeed, unsigned source, unsigned receiver) {
    // The source fills the high 32 bits and the receiver the low 32, so distinct pairs give
    // distinct words. The same three inputs always give the same seed.
    const uint64_t pair = ((uint64_t)source << 32) | receiver;
    return (unsigned)(MixBits(MixBits(projectSeed) ^ pair) >> 32);
}

namespace {
// Velvet noise with pulses from `draw` (a rand()-like source): the sign
// first, then the place in the block.
template <class Draw>
void Velvet(float* x, unsigned Length, int td, Draw draw) {
    for (unsigned n = 0; n < Length; n++) x[n] = 0.0f;
    if (td < 1) return;
    const unsigned block = (unsigned)td;
    // blocks is Length / td rounded up. The loop stops one block short, so the last block, full or
    // partial, gets no pulse: Length 10 and td 4 give 3 blocks, with pulses only in samples 0-3
    // and 4-7.
    const unsigned blocks = Length / block + (Length % block ? 1u : 0u);
    for (unsigned k = 0; k + 1 < blocks; k++) {
        // Each pulse takes two draws in this fixed order. Reordering them would change every
        // sequence made from a given TRandomSequence seed.
        const float sign = (draw() % 2) ? 1.0f : -1.0f;
        x[k * block + (unsigned)draw() % block] = sign;
    }
}
}  // namespace

void VelvetNoise(float* x, unsigned Length, int td) {
    // rand() is seeded only when pulses will actually be drawn.
    if (td >= 1) SeedNoiseOnce();
    Velvet(x, Length, td, [] { return rand(); });
}

void VelvetNoise(float* x, unsigned Length, int td, TRandomSequence& gen) {
    // This overload draws only from gen and never calls rand(), so equal gen states give equal
    // pulses.
    Velvet(x, Length, td, [&gen] { return gen.Next(); });
}

void ThickNoise(float* y, float thr, unsigned Length) {
    SeedNoiseOnce();
    for (unsigned n = 0; n < Length; n++) {
        // The magnitude is uniform in (thr, 1]: thr = 0.5 gives values above 0.5 and up to 1.
        float magnitude = 1.0f - (1.0f - thr) * Uniform();
        y[n] = magnitude * utilRandSign();
    }
}

float WhiteNoise(float* y, unsigned Length) {
    SeedNoiseOnce();
    for (unsigned n = 0; n < Length; n++) y[n] = 2.0f * (Uniform() - 0.5f);
    return RootSumOfSquaresOverLength(y, Length);
}

void WhiteNoise(float* y, unsigned Length, float THR_dB) {
    SeedNoiseOnce();
    // The dB threshold becomes a constant offset added to every sample: -20 dB gives 0.01, so
    // values lie in [-0.99, 1.01).
    float level = std::pow(10.0f, THR_dB / 10.0f);
    for (unsigned n = 0; n < Length; n++) y[n] = level + 2.0f * (Uniform() - 0.5f);
}

float SignNoise(float* y, unsigned Length) {
    SeedNoiseOnce();
    for (unsigned n = 0; n < Length; n++) y[n] = utilRandSign();
    return RootSumOfSquaresOverLength(y, Length);
}

void GaussianNoise(float* x, unsigned Length, float stddev, float mean) {
    SeedNoiseOnce();
    for (unsigned n = 0; n < Length; n++) {
        double a, b, s;
        do {
            // Polar method: a and b are uniform in [-1, 1). A pair is redrawn when it falls
            // outside the unit circle, or exactly at its centre, where log(0) is undefined.
            a = 2.0 * (rand() % 32767) / 32767.0 - 1.0;
            b = 2.0 * (rand() % 32767) / 32767.0 - 1.0;
            s = a * a + b * b;
        } while (s > 1.0 || s == 0.0);
        // Only the b half of each accepted pair is used, scaled by stddev and shifted by mean.
        x[n] = (float)(std::sqrt(-2.0 * std::log(s) / s) * (stddev * b) + mean);
    }
}

void NoiseDecay(float* y, float alpha, float FSample, float VSound, unsigned Length) {
    // VSound / FSample is the distance sound travels per sample, so the decay follows the distance
    // covered by sample n. The noise is uniform in [-0.5, 0.5).
    for (unsigned n = 0; n < Length; n++)
        y[n] = (float)(std::exp(-(double)n * alpha * (VSound / FSample) / (2.0 * kPi)) * (Uniform() - 0.5f));
}

// ---------------------------------------------------------------- text
int RemoveSpaces(char* String) {
    // Edits the NUL-terminated string in place, turning each space into '_', and returns the
    // number replaced.
    int count = 0;
    for (char* c = String; *c; c++)
        if (*c == ' ') {
            *c = '_';
            count++;
        }
    return count;
}

// ---------------------------------------------------------------- small signal utilities
float RootMeanSquare(float* x, unsigned N) {
    float sum = 0.0f;
    for (unsigned n = 0; n < N; n++) sum += x[n] * x[n];
    // N = 0 gives 0/0, a NaN.
    return std::sqrt(sum / (float)N);
}

void ShiftFloat(float* data, unsigned Length, int Delay) {
    if (Delay == 0) return;
    // Widening before negating keeps the magnitude of INT_MIN representable.
    unsigned d = (unsigned)(Delay > 0 ? Delay : -(long long)Delay);
    if (d >= Length) {
        for (unsigned n = 0; n < Length; n++) data[n] = 0.0f;
        return;
    }
    if (Delay > 0) {
        // A positive delay moves samples later. Copying from the end downward reads each source
        // before it is overwritten: Length 5 with Delay 2 turns a b c d e into 0 0 a b c.
        for (unsigned n = Length; n-- > d;) data[n] = data[n - d];
        for (unsigned n = 0; n < d; n++) data[n] = 0.0f;
    } else {
        // A negative delay moves samples earlier, so the copy runs upward and zeros fill the end.
        for (unsigned n = 0; n + d < Length; n++) data[n] = data[n + d];
        for (unsigned n = Length - d; n < Length; n++) data[n] = 0.0f;
    }
}

void SinthesysFilter(float* octNormalizFreqs, float* Spectrum, unsigned NBands, unsigned Length, float* output) {
    std::vector<float> freqs(NBands + 2), mags(NBands + 2);
    // The band table is framed by zero-gain points at 0 and 1, the ends of the normalised axis,
    // and goes to fir2 as NBands + 2 points.
    freqs[0] = 0.0f;
    mags[0] = 0.0f;
    for (unsigned b = 0; b < NBands; b++) {
        freqs[b + 1] = octNormalizFreqs[b];
        mags[b + 1] = Spectrum[b];
    }
    freqs[NBands + 1] = 1.0f;
    mags[NBands + 1] = 0.0f;
    fir2((int)Length, (int)NBands + 2, freqs.data(), mags.data(), output);
}

void ExtendRayMagSpectrum(float* freqs, float* mags, unsigned nfreq, unsigned fftsize, float* output) {
    const unsigned half = fftsize / 2;
    if (half == 0) return;
    if (nfreq == 0) {
        for (unsigned i = 0; i < fftsize; i++) output[i] = 0.0f;
        return;
    }
    // Bins span from freqs[0] up to, but short of, freqs[nfreq - 1]. With one frequency the step
    // is 0 and every bin takes mags[0].
    const float step = (freqs[nfreq - 1] - freqs[0]) / (float)half;
    unsigned k = 0;  // current segment freqs[k] .. freqs[k + 1]
    for (unsigned i = 0; i < half; i++) {
        float f = freqs[0] + step * (float)i;
        while (k + 2 < nfreq && f > freqs[k + 1]) k++;
        // A single point or a zero-width segment holds mags[k] rather than dividing by zero.
        if (nfreq == 1 || freqs[k + 1] == freqs[k]) {
            output[i] = mags[k];
        } else {
            float t = (f - freqs[k]) / (freqs[k + 1] - freqs[k]);
            output[i] = mags[k] + t * (mags[k + 1] - mags[k]);
        }
    }
    output[half] = 0.0f;
    // The upper half mirrors the lower half, as a real signal's spectrum does. With fftsize 8,
    // output[4] = 0 and output[5..7] copy output[3..1].
    for (unsigned i = 1; i < half; i++) output[half + i] = output[half - i];
}

void OverLapAdd(float* A, unsigned ALength, float* B, unsigned BLength, float* output) {
    // The shorter input is the filter h (length L), the longer the signal (Nsig).
    const float* h = ALength < BLength ? A : B;
    const float* sig = ALength < BLength ? B : A;
    const unsigned L = ALength < BLength ? ALength : BLength;
    const unsigned Nsig = ALength < BLength ? BLength : ALength;
    // Only Nsig samples are produced, so the convolution tail past the longer input is dropped.
    for (unsigned n = 0; n < Nsig; n++) output[n] = 0.0f;
    if (L == 0) return;
    unsigned M = 1;
    while (M < 2 * L - 1) M <<= 1;
    const unsigned R = M - L + 1;

    FFTWComplexBuffer H(M, "OverLapAdd: cannot allocate memory.\n");
    FFTWComplexBuffer X(M, "OverLapAdd: cannot allocate memory.\n");
    FFTWPlan forwardH((int)M, H.Get(), FFTW_FORWARD);
    FFTWPlan forwardX((int)M, X.Get(), FFTW_FORWARD);
    FFTWPlan inverseX((int)M, X.Get(), FFTW_BACKWARD);
    for (unsigned n = 0; n < M; n++) {
        H[n][0] = n < L ? h[n] : 0.0;
        H[n][1] = 0.0;
    }
    // The filter spectrum is computed once and reused for every block.
    forwardH.Execute();
    for (unsigned start = 0; start < Nsig; start += R) {
        for (unsigned n = 0; n < M; n++) {
            X[n][0] = (n < R && start + n < Nsig) ? sig[start + n] : 0.0;
            X[n][1] = 0.0;
        }
        forwardX.Execute();
        for (unsigned n = 0; n < M; n++) {
            double re = X[n][0] * H[n][0] - X[n][1] * H[n][1];
            double im = X[n][0] * H[n][1] + X[n][1] * H[n][0];
            X[n][0] = re;
            X[n][1] = im;
        }
        // FFTW's backward transform is unnormalised, hence the division by M below. Each block's
        // result overlaps the next block's first L - 1 samples, which is where the += matters.
        inverseX.Execute();
        for (unsigned n = 0; n < M && start + n < Nsig; n++) output[start + n] += (float)(X[n][0] / M);
    }
}

float SolidAngle(TPoint3D R, TPoint3D P1, TPoint3D P2, TPoint3D P3) {
    TVector v1 = P1 - R, v2 = P2 - R, v3 = P3 - R;
    const double toRad = kPi / 180.0;
    // Angle is taken as degrees here. a, b and c are the arc sides of the spherical triangle seen
    // from R.
    double a = v2.Angle(v3) * toRad, b = v1.Angle(v3) * toRad, c = v1.Angle(v2) * toRad;
    double s = (a + b + c) / 2.0;
    // L'Huilier's theorem: tan(E/4) is the square root of this product, and the spherical excess E
    // is the solid angle. Points on the three axes give sides of pi/2 and E = pi/2, one octant.
    double product = std::tan(s / 2.0) * std::tan((s - a) / 2.0) * std::tan((s - b) / 2.0) * std::tan((s - c) / 2.0);
    if (product < 0) product = 0;  // rounding on a degenerate triangle
    return (float)(4.0 * std::atan(std::sqrt(product)));
}

float SolidAngle(TPoint3D R, TTriangle T) { return SolidAngle(R, T.p0, T.p1, T.p2); }

void decimal_to_binary(unsigned N, int* Binary, unsigned Bits) {
    for (unsigned i = 0; i <= Bits; i++) {
        // Writes Bits + 1 digits, most significant first: N = 5 with Bits = 3 gives 0 1 0 1.
        // Positions at 32 or above are 0, because shifting that far is undefined.
        unsigned bit = Bits - i;
        Binary[i] = (bit < 32 && ((N >> bit) & 1u)) ? 1 : 0;
    }
}
