#ifndef ORVEX_BANDENERGY_H
#define ORVEX_BANDENERGY_H

// Keeping the energy of a band-filtered response equal to the energy of the
// arrivals it was made from.
//
// The arrivals of a pair are summed per sample as energies and become
// pressure pulses of random sign (see TResult). Filtered into a band, such a
// pulse train has, on average, the energy of the pulses convolved with the
// filter's squared impulse response; a single realisation scatters around
// that average, the more so the narrower the band (a few decibels in the
// lowest octaves). TBandEnergyMatch scales the filtered response, window by
// window, so that its energy is that average: the level, decay and energy
// ratios of each band then follow the arrivals' energies, whatever the
// number of rays that carried them.

#include <vector>

// The energy-time kernel of one band filter: its squared impulse response,
// element i standing for a lag of i - offset samples.
struct TBandKernel {
    std::vector<float> squared;
    int offset = 0;

    // From an impulse response whose element i is the output i - offset
    // samples after a unit pulse.
    static TBandKernel FromResponse(const float* response, unsigned length, int offset);
};

// The share of a filter's energy gain in each bin of an n-point spectrum (n a
// power of two), from its impulse response: a short signal (at most n / 2
// samples) whose power spectrum is P[k] keeps sum over k of P[k] * w[k] of its
// energy through the filter. The weights add up to the filter's energy gain.
std::vector<double> BandWeights(const float* response, unsigned length, unsigned n);

// Bandwidth (Hz) of the octave band of centre centreHz: 0.707 times the centre.
double OctaveBandwidth(double centreHz);

// Window length (samples) over which a band of centre centreHz is matched:
// two periods of its bandwidth.
unsigned BandMatchWindow(double centreHz, double sampleRate);

class TBandEnergyMatch {
public:
    // Gains are held within [0, kMaxGain].
    static constexpr float kMaxGain = 1000.0f;

    TBandEnergyMatch() = default;
    // kernel: the filter's energy-time kernel; window: samples per match
    // window (BandMatchWindow); length: the longest response matched.
    void Prepare(const TBandKernel& kernel, unsigned window, unsigned length);

    // Expected energy, from what goes into the filter: `x` holds, per sample,
    // either pressure pulses (squared = true) or energies already weighted
    // for the filter (squared = false: a pulse of energy e whose band energy
    // is e times the kernel's energy counts as e).
    void Expect(const float* x, unsigned length, bool squared);
    // Scales y (the filter's output, `length` samples) so that its energy in
    // the window centred on each sample is the expected energy there.
    void Match(float* y, unsigned length);

private:
    std::vector<float> kernel_;   // squared impulse response
    int offset_ = 0;
    unsigned window_ = 16;
    std::vector<float> energy_;   // what goes into the filter, as energies
    std::vector<float> spread_;   // the same convolved with the kernel
    std::vector<double> target_;  // running total of the expected energy
    std::vector<double> actual_;  // running total of the filtered response's
};

#endif
