#ifndef ORVEX_PAIRPRESSURE_H
#define ORVEX_PAIRPRESSURE_H

#include <memory>
#include <vector>

#include "FFTWLock.h"

class TReceiver;
class TSource;

// Arrivals of one part of a pair's response (the late or the early arrivals,
// or the direct sound) that a directional impulse response will turn into
// taps: summed per sample as energies, with the directions of each sample's
// strongest arrival, until the synthesis makes pressures of them.
struct TArrivalSums {
    unsigned channels = 0;        // energy values per band and sample
    unsigned bands = 0;
    // [sample][channel][band], summed in double precision: the sums come out
    // the same (as floats) in whatever order the arrivals are added.
    std::vector<double> energy;
    std::vector<float> strongest;  // per sample: energy of its strongest arrival, 0 without one
    std::vector<float> dirs;       // per sample: that arrival's receiver azimuth and elevation, source azimuth and elevation
    std::vector<int> ray;          // per sample: that arrival's ray number

    void Reset(unsigned samples, unsigned ch, unsigned nb);
    void Clear();
    bool Empty() const { return strongest.empty(); }
    // Adds an arrival's energies (channels x bands values) of ray number id
    // at sample n. Of equally strong arrivals, the one of the lower ray
    // number keeps its directions, whatever order they come in.
    void Add(unsigned n, const float* e, float azim, float elev, float srcAzim, float srcElev, int id);
};

// Responses indexed [channel][band][sample].
using TBandResponses = std::vector<std::vector<std::vector<float>>>;

// The pressure side of one source-receiver pair: how its arrivals, weighted
// by the source and receiver directivities, are kept as energies until the
// synthesis, and how those energies become pressures. What the pair's
// directivities are is decided once, at construction.
//
// The responses it writes into (the pair's late responses) are handed in by
// the caller; it keeps only its own sums, scratch and results (the energies
// the band filters are to pass and the direct sound's taps).
class TPairPressure {
public:
    enum class Kind {
        Absent,            // a side without a directivity: arrivals are not added
        Unusable,          // a directivity that is neither kind: arrivals are not added
        Magnitudes,        // magnitudes on both sides: energies go into the responses themselves
        SourceResponse,    // the source's impulse response, the receiver's magnitudes
        ReceiverResponse,  // the receiver's impulse response, the source's magnitudes
        BothResponses      // impulse responses on both sides
    };

    TPairPressure() = default;
    TPairPressure(TSource* src, TReceiver* rec, unsigned channels, unsigned bands, unsigned maxLength,
                  unsigned baseLength, float fSample, const std::vector<float>& octaveFreqs);
    TPairPressure(const TPairPressure&) = delete;
    TPairPressure& operator=(const TPairPressure&) = delete;
    TPairPressure(TPairPressure&&) = default;
    TPairPressure& operator=(TPairPressure&&) = default;

    Kind PairKind() const { return kind; }
    // Energies summed in the responses themselves (no directional taps): the
    // synthesis then expects the energies of the responses it filters.
    bool MagnitudesOnly() const { return kind == Kind::Absent || kind == Kind::Magnitudes; }
    // Transform length that combines the source's and the receiver's responses.
    unsigned GetSpectrumLength() const { return spectrumLength; }

    // The direct sound's record, kept while the early responses exist.
    void OpenDirect();
    void CloseDirect();

    // Adds one arrival at sample idx (below the responses' length) with its
    // band energies and its directions (receiver azimuth and elevation,
    // source azimuth and elevation): into `late` when magnitudes weight it
    // on both sides, else into the sums. The first arrival without
    // reflections, and any other at its sample, is the direct sound, kept
    // apart. id is the arrival's ray number. Allocates nothing.
    void Add(unsigned idx, int reflections, const float* spectrum, const float dirs[4], TBandResponses& late,
             int id);

    // Turns the summed arrivals into pressures in `late`: each sample becomes
    // a pulse (or the directional taps of its strongest arrival) with the
    // square root of its energy and a sign of its own (SampleSign); the
    // direct sound becomes a positive pulse (or taps) of its own.
    // The reflections' energies count reflectionGain times.
    void Compose(TBandResponses& late, double reflectionGain = 1.0);
    // Sign (+1 or -1) of sample n of the pair's response.
    float SampleSign(unsigned n) const;

    // After Compose, with directional impulse responses: the energy per
    // sample that the arrivals of channel c bring into band b's filter.
    bool HasExpected() const { return !expected.empty(); }
    std::vector<float>& Expected(unsigned c, unsigned b) { return expected[c][b]; }
    // The direct sound's taps of channel c, band b, from sample
    // DirectTapStart() on; none before Compose or without a direct sound.
    bool HasDirectTaps() const { return !directTaps.empty(); }
    const std::vector<float>& DirectTaps(unsigned c, unsigned b) const { return directTaps[c][b]; }
    unsigned DirectTapStart() const { return directTapStart; }
    // Sample n of those taps: null (or 0) outside them.
    const float* DirectTapAt(unsigned c, unsigned b, unsigned n) const {
        if (directTaps.empty() || n < directTapStart) return nullptr;
        const std::vector<float>& d = directTaps[c][b];
        return n - directTapStart < d.size() ? &d[n - directTapStart] : nullptr;
    }
    float* DirectTapAt(unsigned c, unsigned b, unsigned n) {
        return const_cast<float*>(static_cast<const TPairPressure*>(this)->DirectTapAt(c, b, n));
    }
    float DirectTap(unsigned c, unsigned b, unsigned n) const {
        const float* t = DirectTapAt(c, b, n);
        return t ? *t : 0.0f;
    }
    // Drops what Compose made.
    void FreeComposed();

private:
    Kind kind = Kind::Absent;
    TSource* source = nullptr;      // not owned
    TReceiver* receiver = nullptr;  // not owned
    unsigned numChannels = 0, numBands = 0, maxLength = 0;
    float fSample = 0.0f;

    // Directional responses and their combination through spectra.
    unsigned sourceIRLength = 0, receiverIRLength = 0, spectrumLength = 0;
    std::vector<std::vector<float>> hrir;  // per channel: the receiver's directional response
    std::vector<float> sourceIR;           // the source's directional response
    std::vector<float> sourceSpectrum;     // per band: source magnitudes
    std::vector<float> receiverSpectrum;   // per band: receiver magnitudes
    std::unique_ptr<FFTWComplexBuffer> sourceFreqResp;  // spectrum of the source response
    FFTWPlan sourceFreqPlan;
    std::unique_ptr<FFTWComplexBuffer> combined;        // work buffer of the combination
    FFTWPlan combinedDFT, combinedIDFT;

    // Until Compose, the arrivals are energies summed per sample: with
    // magnitude directivities on both sides in the late responses
    // themselves (per channel and band), otherwise in sums. The direct
    // sound is kept apart, so that it stays a positive pulse of its own.
    TArrivalSums sums, directSums;
    bool hasDirect = false;
    unsigned directSample = 0;
    // After Compose, for directional impulse responses: the energy per
    // channel, band and sample that the arrivals bring into the band filters
    // (see TBandEnergyMatch::Expect); and the direct sound's taps.
    TBandResponses expected;
    TBandResponses directTaps;  // [channel][band][tap]
    unsigned directTapStart = 0;
    std::vector<float> arrivalEnergy;  // scratch: one arrival's energies per channel and band
    std::vector<float> tapScratch;     // scratch: one sample's directional taps
    std::vector<double> tapPower;      // scratch: their power spectrum
    std::vector<double> gainShare;     // scratch: per band, the share a record's taps pass
    // With directional impulse responses: the share of a spectrum of
    // spectrumLength bins that each band's filter passes (per band), and the
    // band energies that the responses of each record of the directivity
    // give a pulse of unit energy (record, channel, band; negative until
    // known). With one impulse-response directivity the arrivals are weighted
    // by these as they come, so that every arrival brings its own direction's
    // energy to each channel.
    std::vector<std::vector<double>> bandShares;
    std::vector<float> recordGain;
    unsigned gainChannels = 0;
    bool sumsWeighted = false;

    // Channels of energy a sum keeps per band: the receiver's when its
    // magnitudes weight the arrivals, else one.
    unsigned SumChannels() const;
    // Adds x * src[n] for n below len into target from sample start on,
    // dropping what falls at or beyond the responses' length.
    void AddTaps(std::vector<float>& target, unsigned start, const float* src, unsigned len, float x) const;
    // Samples over which the arrivals' energy of a band is spread before it
    // becomes pressure: a quarter of the band's period of bandwidth, which
    // the band cannot resolve, so that where the rays of one path fell to the
    // sample does not change the band's response.
    unsigned EnergySpread(unsigned band) const;
    // Spreads x (energies, `length` samples) evenly over M samples around
    // each sample; run is work space.
    static void SpreadEnergy(float* x, unsigned length, unsigned M, std::vector<double>& run);
    // Emits the taps of every sample of `s` into `late`, and the energy each
    // brings into the band filters into expected.
    void EmitSums(const TArrivalSums& s, TBandResponses& late);
    // Of the taps in tapScratch (len samples, their power spectrum in
    // tapPower): their energy, and per band the share of it that the band's
    // filter passes against what it passes of a single pulse.
    double TapShares(unsigned len, std::vector<double>& share) const;
    // The band energies (per channel and band) that the directivity's record
    // for the arrival's directions gives a pulse of unit energy.
    const float* RecordGains(const float* dirs);
    // Directional taps of one sample for channel c into tapScratch (returns
    // their count), with its strongest arrival's directions.
    unsigned SampleTaps(const float* dirs, unsigned c, bool power);
};

#endif
