// The pressure side of a pair. Its arrivals are kept as energies summed per
// sample (TPairPressure::Add); before the synthesis scales and filters them,
// every sample becomes a pressure pulse with the square root of its energy: many rays of one reflection path that land in one sample
// then count with their summed energy, not with the square of their number.
// Arrivals in different samples are just as independent: each sample gets a
// sign of its own, so that their pressures add as energies in every band.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "BandEnergy.h"
#include "PairPressure.h"
#include "TComplex.h"
#include "TDirectivity.h"
#include "TFilter.h"
#include "TGeneral.h"
#include "TReceiver.h"
#include "TSource.h"

// ---------------------------------------------------------------- per-sample sums
void TArrivalSums::Reset(unsigned samples, unsigned ch, unsigned nb) {
    channels = ch;
    bands = nb;
    energy.assign((size_t)samples * ch * nb, 0.0);
    strongest.assign(samples, 0.0f);
    dirs.assign((size_t)samples * 4, 0.0f);
    ray.assign(samples, 0);
}

void TArrivalSums::Clear() {
    energy.clear();
    energy.shrink_to_fit();
    strongest.clear();
    strongest.shrink_to_fit();
    dirs.clear();
    dirs.shrink_to_fit();
    ray.clear();
    ray.shrink_to_fit();
}

void TArrivalSums::Add(unsigned n, const float* e, float azim, float elev, float srcAzim, float srcElev, int id) {
    if (n >= strongest.size()) return;
    const size_t stride = (size_t)channels * bands;
    double* out = energy.data() + (size_t)n * stride;
    float total = 0.0f;
    for (size_t i = 0; i < stride; i++) {
        out[i] += (double)e[i];
        total += e[i];
    }
    // Of equally strong arrivals the lower ray number keeps its directions,
    // so that they do not depend on the order the rays were traced in.
    if (total > strongest[n] || (total == strongest[n] && total > 0.0f && id < ray[n])) {
        strongest[n] = total;
        ray[n] = id;
        float* d = dirs.data() + (size_t)n * 4;
        d[0] = azim;
        d[1] = elev;
        d[2] = srcAzim;
        d[3] = srcElev;
    }
}

// ---------------------------------------------------------------- construction
namespace {

// Twice the smallest power of two that holds L samples (L = 0 or 1 gives 2).
unsigned CombinedSpectrumLength(unsigned L) {
    unsigned p = 1;
    while (p < L && p < 0x40000000u) p <<= 1;
    return 2 * p;
}

TPairPressure::Kind KindOf(const TDirectivity* S, const TDirectivity* R) {
    using Kind = TPairPressure::Kind;
    if (S == nullptr || R == nullptr) return Kind::Absent;
    const bool s0 = S->DAFFType == 0, s1 = S->DAFFType == 1, r0 = R->DAFFType == 0, r1 = R->DAFFType == 1;
    if (!(s0 || s1) || !(r0 || r1)) return Kind::Unusable;
    if (s1 && r1) return Kind::Magnitudes;
    if (s0 && r0) return Kind::BothResponses;
    return s0 ? Kind::SourceResponse : Kind::ReceiverResponse;
}

}  // namespace

TPairPressure::TPairPressure(TSource* src, TReceiver* rec, unsigned channels, unsigned bands, unsigned maxLength,
                             unsigned baseLength, float fSample, const std::vector<float>& octaveFreqs)
    : kind(KindOf(src->directivity, rec->directivity)),
      source(src),
      receiver(rec),
      numChannels(channels),
      numBands(bands),
      maxLength(maxLength),
      fSample(fSample) {
    TDirectivity* S = source->directivity;
    TDirectivity* R = receiver->directivity;
    sourceIRLength = S ? (unsigned)S->GetIRLength() : 0;
    sourceIR.assign(sourceIRLength, 0.0f);
    sourceSpectrum.assign(numBands, 0.0f);
    receiverIRLength = receiver->GetIRLength();
    receiverSpectrum.assign(numBands, 0.0f);
    spectrumLength = CombinedSpectrumLength(std::max(sourceIRLength, receiverIRLength));

    sourceFreqResp.reset(new FFTWComplexBuffer(spectrumLength, "Impossible to alocate memory for IR - Programing error.\n"));
    sourceFreqPlan = FFTWPlan((int)spectrumLength, sourceFreqResp->Get(), FFTW_FORWARD);
    combined.reset(new FFTWComplexBuffer(spectrumLength, "Impossible to alocate memory for IR - Programing error.\n"));
    combinedDFT = FFTWPlan((int)spectrumLength, combined->Get(), FFTW_FORWARD);
    combinedIDFT = FFTWPlan((int)spectrumLength, combined->Get(), FFTW_BACKWARD);
    hrir.assign(numChannels, std::vector<float>(receiverIRLength, 0.0f));

    arrivalEnergy.assign((size_t)SumChannels() * numBands, 0.0f);
    if (MagnitudesOnly()) return;
    sums.Reset(maxLength, SumChannels(), numBands);
    tapScratch.assign(spectrumLength, 0.0f);
    tapPower.assign(spectrumLength, 0.0);
    gainShare.assign(numBands, 0.0);
    // What each band's filter passes of a spectrum of spectrumLength bins.
    std::vector<float> fir(baseLength > 0 ? baseLength : 1);
    for (unsigned b = 0; b < numBands; b++) {
        OctaveBandDesign(fir.data(), baseLength, octaveFreqs[b]);
        bandShares.push_back(BandWeights(fir.data(), baseLength, spectrumLength));
    }
    // One impulse-response directivity: its records' band gains, learnt as
    // arrivals come from them.
    if (kind == Kind::SourceResponse || kind == Kind::ReceiverResponse) {
        const bool byReceiver = kind == Kind::ReceiverResponse;
        sumsWeighted = true;
        gainChannels = byReceiver ? numChannels : 1;
        const int records = byReceiver ? R->GetNumRecords() : S->GetNumRecords();
        recordGain.assign((size_t)(records > 0 ? records : 0) * gainChannels * numBands, -1.0f);
    }
}

void TPairPressure::OpenDirect() {
    directSums.Reset(1, SumChannels(), numBands);
    hasDirect = false;
}

void TPairPressure::CloseDirect() {
    directSums.Clear();
    hasDirect = false;
}

void TPairPressure::FreeComposed() {
    expected.clear();
    expected.shrink_to_fit();
    directTaps.clear();
}

// ---------------------------------------------------------------- kinds
unsigned TPairPressure::SumChannels() const {
    // Only responses on both sides leave the channels to the taps.
    return (kind == Kind::BothResponses || numChannels == 0) ? 1 : numChannels;
}

// ---------------------------------------------------------------- arrivals
void TPairPressure::Add(unsigned idx, int reflections, const float* spectrum, const float dirs[4],
                        TBandResponses& late, int id) {
    if (kind == Kind::Absent || kind == Kind::Unusable) return;
    const bool s1 = kind == Kind::Magnitudes || kind == Kind::ReceiverResponse;
    const bool r1 = kind == Kind::Magnitudes || kind == Kind::SourceResponse;
    const float a = dirs[0], e = dirs[1], sa = dirs[2], se = dirs[3];

    // The direct sound: the first arrival without reflections, and any other
    // at its sample.
    const bool direct = reflections == 0 && (!hasDirect || idx == directSample);
    if (direct) {
        hasDirect = true;
        directSample = idx;
    }

    // The arrival's energy per channel and band at the receiver: the
    // magnitudes of a directivity weight it here; a directional impulse
    // response shapes it when the sums become pressures.
    const unsigned channels = SumChannels();
    if (s1) source->directivity->GetMagnitudes(sa, se, 0, sourceSpectrum.data());
    // With one directional impulse response, the band energies it gives the
    // arrival's direction.
    const float* gain = sumsWeighted ? RecordGains(dirs) : nullptr;
    for (unsigned c = 0; c < channels; c++) {
        if (r1) receiver->directivity->GetMagnitudes(a, e, c, receiverSpectrum.data());
        float* out = arrivalEnergy.data() + (size_t)c * numBands;
        const float* g = gain ? gain + (size_t)(gainChannels > 1 ? c : 0) * numBands : nullptr;
        for (unsigned b = 0; b < numBands; b++) {
            float x = spectrum[b];
            if (s1) x *= sourceSpectrum[b];
            // A receiver's magnitudes are pressure factors when the source's
            // are too, energy factors before a source's impulse response.
            if (r1) x *= s1 ? receiverSpectrum[b] * receiverSpectrum[b] : receiverSpectrum[b];
            if (sumsWeighted) x *= g ? g[b] : 0.0f;
            out[b] = x;
        }
    }
    if (direct) {
        directSums.Add(0, arrivalEnergy.data(), a, e, sa, se, id);
    } else if (kind == Kind::Magnitudes) {
        for (unsigned c = 0; c < numChannels; c++)
            for (unsigned b = 0; b < numBands; b++) late[c][b][idx] += arrivalEnergy[(size_t)c * numBands + b];
    } else {
        sums.Add(idx, arrivalEnergy.data(), a, e, sa, se, id);
    }
}

// ---------------------------------------------------------------- signs
float TPairPressure::SampleSign(unsigned n) const {
    // A hash of the sample and the pair: the same on every run, thread and
    // replay, and unrelated between neighbouring samples.
    uint32_t h = n * 0x9E3779B1u;
    h ^= (uint32_t)(source ? source->srcID + 1 : 0) * 0xC2B2AE3Du;
    h ^= (uint32_t)(receiver ? receiver->recID + 1 : 0) * 0x27D4EB2Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return (h & 0x80000000u) ? -1.0f : 1.0f;
}

unsigned TPairPressure::EnergySpread(unsigned band) const {
    const double m = fSample / (4.0 * OctaveBandwidth(OctaveCentre(band)));
    return m < 1.0 ? 1u : (unsigned)std::lround(m);
}

void TPairPressure::SpreadEnergy(float* x, unsigned length, unsigned M, std::vector<double>& run) {
    if (M <= 1 || length == 0) return;
    run.resize((size_t)length + 1);
    run[0] = 0.0;
    for (unsigned n = 0; n < length; n++) run[n + 1] = run[n] + x[n];
    for (unsigned n = 0; n < length; n++) {
        const unsigned lo = n >= M / 2 ? n - M / 2 : 0, hi = std::min(length, lo + M);
        x[n] = (float)((run[hi] - run[lo]) / (double)M);
    }
}

// ---------------------------------------------------------------- directional taps
unsigned TPairPressure::SampleTaps(const float* dirs, unsigned c, bool power) {
    TDirectivity* S = source->directivity;
    const float a = dirs[0], e = dirs[1], sa = dirs[2], se = dirs[3];
    fftw_complex* hf = combined->Get();
    unsigned len = 0;
    if (kind == Kind::BothResponses) {
        // Source and receiver responses combined through their spectra.
        S->GetDirectionalIR(sa, se, 0, sourceIR.data());
        fftw_complex* sf = sourceFreqResp->Get();
        for (unsigned n = 0; n < spectrumLength; n++) {
            sf[n][0] = n < sourceIRLength ? sourceIR[n] : 0.0;
            sf[n][1] = 0.0;
        }
        sourceFreqPlan.Execute();
        receiver->GetIR(a, e, c, hrir[c].data());
        for (unsigned n = 0; n < spectrumLength; n++) {
            hf[n][0] = n < receiverIRLength ? hrir[c][n] : 0.0;
            hf[n][1] = 0.0;
        }
        combinedDFT.Execute();
        for (unsigned n = 0; n < spectrumLength; n++) {
            TComplex z = ComplexMult(TComplex(sf[n][0], sf[n][1]), TComplex(hf[n][0], hf[n][1]));
            hf[n][0] = z.re;
            hf[n][1] = z.im;
            if (power) tapPower[n] = z.re * z.re + z.im * z.im;
        }
        combinedIDFT.Execute();
        len = std::min(sourceIRLength + receiverIRLength, spectrumLength);
        for (unsigned n = 0; n < len; n++) tapScratch[n] = (float)(hf[n][0] / spectrumLength);
        return len;
    }
    if (kind == Kind::ReceiverResponse) {
        receiver->GetIR(a, e, c, hrir[c].data());
        len = receiverIRLength;
        for (unsigned n = 0; n < len; n++) tapScratch[n] = hrir[c][n];
    } else {
        S->GetDirectionalIR(sa, se, 0, sourceIR.data());
        len = sourceIRLength;
        for (unsigned n = 0; n < len; n++) tapScratch[n] = sourceIR[n];
    }
    if (power) {
        for (unsigned n = 0; n < spectrumLength; n++) {
            hf[n][0] = n < len ? tapScratch[n] : 0.0;
            hf[n][1] = 0.0;
        }
        combinedDFT.Execute();
        for (unsigned n = 0; n < spectrumLength; n++) tapPower[n] = hf[n][0] * hf[n][0] + hf[n][1] * hf[n][1];
    }
    return len;
}

double TPairPressure::TapShares(unsigned len, std::vector<double>& share) const {
    double energy = 0.0;
    for (unsigned t = 0; t < len; t++) energy += (double)tapScratch[t] * tapScratch[t];
    for (unsigned b = 0; b < numBands; b++) {
        share[b] = 0.0;
        if (b >= bandShares.size() || !(energy > 0.0)) continue;
        const std::vector<double>& w = bandShares[b];
        double passed = 0.0, gain = 0.0;
        for (unsigned k = 0; k < spectrumLength && k < w.size(); k++) {
            passed += tapPower[k] * w[k];
            gain += w[k];
        }
        if (gain > 0.0) share[b] = passed / (gain * energy);
    }
    return energy;
}

const float* TPairPressure::RecordGains(const float* dirs) {
    const int record = kind == Kind::ReceiverResponse ? receiver->directivity->NearestRecord(dirs[0], dirs[1])
                                                      : source->directivity->NearestRecord(dirs[2], dirs[3]);
    const size_t stride = (size_t)gainChannels * numBands;
    if (record < 0 || (size_t)(record + 1) * stride > recordGain.size()) return nullptr;
    float* g = recordGain.data() + (size_t)record * stride;
    if (g[0] < 0.0f) {
        for (unsigned c = 0; c < gainChannels; c++) {
            const double energy = TapShares(SampleTaps(dirs, c, true), gainShare);
            for (unsigned b = 0; b < numBands; b++) g[(size_t)c * numBands + b] = (float)(energy * gainShare[b]);
        }
    }
    return g;
}

void TPairPressure::AddTaps(std::vector<float>& target, unsigned start, const float* src, unsigned len, float x) const {
    for (unsigned n = 0; n < len && start + n < maxLength; n++) target[start + n] += src[n] * x;
}

void TPairPressure::EmitSums(const TArrivalSums& s, TBandResponses& late) {
    const unsigned samples = std::min((unsigned)s.strongest.size(), maxLength);
    const size_t stride = (size_t)s.channels * s.bands;
    // Each band's energies spread as the magnitudes' are (EnergySpread).
    std::vector<std::vector<float>> spread((size_t)s.channels * numBands, std::vector<float>(samples, 0.0f));
    std::vector<double> run(samples + 1);
    for (unsigned k = 0; k < s.channels; k++)
        for (unsigned b = 0; b < numBands; b++) {
            std::vector<float>& e = spread[(size_t)k * numBands + b];
            for (unsigned n = 0; n < samples; n++) e[n] = (float)s.energy[(size_t)n * stride + (size_t)k * s.bands + b];
            SpreadEnergy(e.data(), samples, EnergySpread(b), run);
        }
    // Every sample takes the directions of the nearest sample with an
    // arrival (the earlier of two as near).
    const unsigned none = (unsigned)-1;
    std::vector<unsigned> owner(samples, none);
    unsigned last = none;
    for (unsigned n = 0; n < samples; n++) {
        if (s.strongest[n] > 0.0f) last = n;
        owner[n] = last;
    }
    last = none;
    for (unsigned n = samples; n-- > 0;) {
        if (s.strongest[n] > 0.0f) last = n;
        if (last != none && (owner[n] == none || last - n < n - owner[n])) owner[n] = last;
    }

    // The taps of the current owner per channel, their energy and the share
    // of it that each band's filter passes.
    std::vector<std::vector<float>> taps(numChannels);
    std::vector<std::vector<double>> share(numChannels, std::vector<double>(numBands, 0.0));
    std::vector<double> energy(numChannels, 0.0);
    unsigned current = none;
    for (unsigned m = 0; m < samples; m++) {
        if (owner[m] == none) continue;
        bool any = false;
        for (size_t i = 0; i < spread.size() && !any; i++) any = spread[i][m] > 0.0f;
        if (!any) continue;
        if (owner[m] != current) {
            current = owner[m];
            const float* dirs = s.dirs.data() + (size_t)current * 4;
            for (unsigned c = 0; c < numChannels; c++) {
                const unsigned len = SampleTaps(dirs, c, true);
                taps[c].assign(tapScratch.begin(), tapScratch.begin() + len);
                energy[c] = TapShares(len, share[c]);
            }
        }
        const float sign = SampleSign(m);
        for (unsigned c = 0; c < numChannels; c++) {
            const unsigned k = s.channels > 1 ? c : 0;
            for (unsigned b = 0; b < numBands; b++) {
                const double e = spread[(size_t)k * numBands + b][m];
                if (!(e > 0.0)) continue;
                // Weighted sums hold what the band passes (as of single
                // pulses): the taps are scaled to pass just that.
                const double passed = energy[c] * share[c][b];
                if (sumsWeighted && !(passed > 0.0)) continue;
                const double amplitude = sumsWeighted ? std::sqrt(e / passed) : std::sqrt(e);
                AddTaps(late[c][b], m, taps[c].data(), (unsigned)taps[c].size(), (float)(sign * amplitude));
                std::vector<float>& x = expected[c][b];
                const double weight = amplitude * amplitude * share[c][b];
                for (unsigned t = 0; t < taps[c].size() && m + t < maxLength; t++)
                    x[m + t] += (float)(weight * taps[c][t] * taps[c][t]);
            }
        }
    }
}

// ---------------------------------------------------------------- composition
void TPairPressure::Compose(TBandResponses& late, double reflectionGain) {
    if (reflectionGain != 1.0) {
        // The direct sound is in directSums, every reflection in the sums
        // or (magnitudes only) in the late responses.
        const float k = (float)reflectionGain;
        if (MagnitudesOnly())
            for (auto& channel : late)
                for (std::vector<float>& x : channel)
                    for (float& e : x) e *= k;
        else
            for (double& e : sums.energy) e *= k;
    }
    if (MagnitudesOnly()) {
        std::vector<double> run(maxLength + 1);
        for (unsigned c = 0; c < late.size(); c++)
            for (unsigned b = 0; b < numBands; b++) {
                std::vector<float>& x = late[c][b];
                SpreadEnergy(x.data(), maxLength, EnergySpread(b), run);
                for (unsigned n = 0; n < maxLength; n++)
                    if (x[n] > 0.0f) x[n] = SampleSign(n) * std::sqrt(x[n]);
            }
    } else {
        expected.assign(numChannels, std::vector<std::vector<float>>(numBands, std::vector<float>(maxLength, 0.0f)));
        EmitSums(sums, late);
        sums.Clear();
    }

    // The direct sound: a positive pulse, or its directional taps.
    directTaps.clear();
    directTapStart = directSample;
    if (!hasDirect || directSums.Empty() || !(directSums.strongest[0] > 0.0f)) return;
    directTaps.assign(numChannels, std::vector<std::vector<float>>(numBands));
    std::vector<double> share(numBands, 1.0);
    for (unsigned c = 0; c < numChannels; c++) {
        unsigned len = 1;
        double energy = 1.0;
        if (MagnitudesOnly()) {
            tapScratch.assign(1, 1.0f);
        } else {
            len = SampleTaps(directSums.dirs.data(), c, sumsWeighted);
            if (sumsWeighted) energy = TapShares(len, share);
        }
        const double* e = directSums.energy.data() + (size_t)(directSums.channels > 1 ? c : 0) * directSums.bands;
        for (unsigned b = 0; b < numBands; b++) {
            std::vector<float>& d = directTaps[c][b];
            d.assign(len, 0.0f);
            const double passed = energy * share[b];
            const float eb = (float)e[b];
            if (!(eb > 0.0f) || !(passed > 0.0)) continue;
            const float p = (float)std::sqrt(eb / passed);
            for (unsigned t = 0; t < len; t++) d[t] = tapScratch[t] * p;
        }
    }
}
