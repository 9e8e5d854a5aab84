// From arrivals to pressures. A pair's arrivals are kept as energies summed
// per sample (TResult::InsertRay); here, before the synthesis scales and
// filters them, every sample becomes a pressure pulse with the square root
// of its energy: many rays of one reflection path that land in one sample
// then count with their summed energy, not with the square of their number.
// Arrivals in different samples are just as independent: each sample gets a
// sign of its own, so that their pressures add as energies in every band.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "BandEnergy.h"
#include "TDirectivity.h"
#include "TFilter.h"
#include "TGeneral.h"
#include "TReceiver.h"
#include "TResult.h"
#include "TSource.h"

// ---------------------------------------------------------------- per-sample sums
void TArrivalSums::Reset(unsigned samples, unsigned ch, unsigned nb) {
    channels = ch;
    bands = nb;
    energy.assign((size_t)samples * ch * nb, 0.0f);
    strongest.assign(samples, 0.0f);
    dirs.assign((size_t)samples * 4, 0.0f);
}

void TArrivalSums::Clear() {
    energy.clear();
    energy.shrink_to_fit();
    strongest.clear();
    strongest.shrink_to_fit();
    dirs.clear();
    dirs.shrink_to_fit();
}

void TArrivalSums::Add(unsigned n, const float* e, float azim, float elev, float srcAzim, float srcElev) {
    if (n >= strongest.size()) return;
    const size_t stride = (size_t)channels * bands;
    float* out = energy.data() + (size_t)n * stride;
    float total = 0.0f;
    for (size_t i = 0; i < stride; i++) {
        out[i] += e[i];
        total += e[i];
    }
    // The first of equally strong arrivals keeps its directions.
    if (total > strongest[n]) {
        strongest[n] = total;
        float* d = dirs.data() + (size_t)n * 4;
        d[0] = azim;
        d[1] = elev;
        d[2] = srcAzim;
        d[3] = srcElev;
    }
}

// ---------------------------------------------------------------- kinds
bool TResult::MagnitudesOnly() const {
    const TDirectivity* S = source ? source->directivity : nullptr;
    const TDirectivity* R = receiver ? receiver->directivity : nullptr;
    return S == nullptr || R == nullptr || (S->DAFFType == 1 && R->DAFFType == 1);
}

unsigned TResult::SumChannels() const {
    const TDirectivity* S = source ? source->directivity : nullptr;
    const TDirectivity* R = receiver ? receiver->directivity : nullptr;
    // Only responses on both sides leave the channels to the taps.
    const bool both = S != nullptr && R != nullptr && S->DAFFType == 0 && R->DAFFType == 0;
    return (both || NumChannels == 0) ? 1 : NumChannels;
}

float TResult::SampleSign(unsigned n) const {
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

unsigned TResult::EnergySpread(unsigned band) const {
    const double m = FSample / (4.0 * OctaveBandwidth(OctaveCentre(band)));
    return m < 1.0 ? 1u : (unsigned)std::lround(m);
}

void TResult::SpreadEnergy(float* x, unsigned length, unsigned M, std::vector<double>& run) {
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
unsigned TResult::SampleTaps(const float* dirs, unsigned c, bool power) {
    TDirectivity* S = source->directivity;
    TDirectivity* R = receiver->directivity;
    const float a = dirs[0], e = dirs[1], sa = dirs[2], se = dirs[3];
    fftw_complex* hf = HRIR_fft->Get();
    unsigned len = 0;
    if (S->DAFFType == 0 && R->DAFFType == 0) {
        // Source and receiver responses combined through their spectra.
        S->GetDirectionalIR(sa, se, 0, SourceIR.data());
        fftw_complex* sf = SourceFreqResp->Get();
        for (unsigned n = 0; n < SpectrumLength; n++) {
            sf[n][0] = n < SourceIRLength ? SourceIR[n] : 0.0;
            sf[n][1] = 0.0;
        }
        SourceFreqResp_plan_DFT.Execute();
        receiver->GetIR(a, e, c, HRIR[c].data());
        for (unsigned n = 0; n < SpectrumLength; n++) {
            hf[n][0] = n < ReceiverIRLength ? HRIR[c][n] : 0.0;
            hf[n][1] = 0.0;
        }
        HRIR_plan_DFT.Execute();
        for (unsigned n = 0; n < SpectrumLength; n++) {
            TComplex z = ComplexMult(TComplex(sf[n][0], sf[n][1]), TComplex(hf[n][0], hf[n][1]));
            hf[n][0] = z.re;
            hf[n][1] = z.im;
            if (power) TapPower[n] = z.re * z.re + z.im * z.im;
        }
        HRIR_plan_IDFT.Execute();
        len = std::min(SourceIRLength + ReceiverIRLength, SpectrumLength);
        for (unsigned n = 0; n < len; n++) TapScratch[n] = (float)(hf[n][0] / SpectrumLength);
        return len;
    }
    if (R->DAFFType == 0) {
        receiver->GetIR(a, e, c, HRIR[c].data());
        len = ReceiverIRLength;
        for (unsigned n = 0; n < len; n++) TapScratch[n] = HRIR[c][n];
    } else {
        S->GetDirectionalIR(sa, se, 0, SourceIR.data());
        len = SourceIRLength;
        for (unsigned n = 0; n < len; n++) TapScratch[n] = SourceIR[n];
    }
    if (power) {
        for (unsigned n = 0; n < SpectrumLength; n++) {
            hf[n][0] = n < len ? TapScratch[n] : 0.0;
            hf[n][1] = 0.0;
        }
        HRIR_plan_DFT.Execute();
        for (unsigned n = 0; n < SpectrumLength; n++) TapPower[n] = hf[n][0] * hf[n][0] + hf[n][1] * hf[n][1];
    }
    return len;
}

double TResult::TapShares(unsigned len, std::vector<double>& share) const {
    double energy = 0.0;
    for (unsigned t = 0; t < len; t++) energy += (double)TapScratch[t] * TapScratch[t];
    for (unsigned b = 0; b < NumBands; b++) {
        share[b] = 0.0;
        if (b >= BandShares.size() || !(energy > 0.0)) continue;
        const std::vector<double>& w = BandShares[b];
        double passed = 0.0, gain = 0.0;
        for (unsigned k = 0; k < SpectrumLength && k < w.size(); k++) {
            passed += TapPower[k] * w[k];
            gain += w[k];
        }
        if (gain > 0.0) share[b] = passed / (gain * energy);
    }
    return energy;
}

const float* TResult::RecordGains(const float* dirs) {
    const TDirectivity* R = receiver->directivity;
    const bool byReceiver = R->DAFFType == 0;
    const int record = byReceiver ? R->NearestRecord(dirs[0], dirs[1]) : source->directivity->NearestRecord(dirs[2], dirs[3]);
    const size_t stride = (size_t)GainChannels * NumBands;
    if (record < 0 || (size_t)(record + 1) * stride > RecordGain.size()) return nullptr;
    float* g = RecordGain.data() + (size_t)record * stride;
    if (g[0] < 0.0f) {
        std::vector<double> share(NumBands);
        for (unsigned c = 0; c < GainChannels; c++) {
            const double energy = TapShares(SampleTaps(dirs, c, true), share);
            for (unsigned b = 0; b < NumBands; b++) g[(size_t)c * NumBands + b] = (float)(energy * share[b]);
        }
    }
    return g;
}

void TResult::EmitSums(const TArrivalSums& sums) {
    const unsigned samples = std::min((unsigned)sums.strongest.size(), MaxLength);
    const size_t stride = (size_t)sums.channels * sums.bands;
    // Each band's energies spread as the magnitudes' are (EnergySpread).
    std::vector<std::vector<float>> spread((size_t)sums.channels * NumBands, std::vector<float>(samples, 0.0f));
    std::vector<double> run(samples + 1);
    for (unsigned k = 0; k < sums.channels; k++)
        for (unsigned b = 0; b < NumBands; b++) {
            std::vector<float>& e = spread[(size_t)k * NumBands + b];
            for (unsigned n = 0; n < samples; n++) e[n] = sums.energy[(size_t)n * stride + (size_t)k * sums.bands + b];
            SpreadEnergy(e.data(), samples, EnergySpread(b), run);
        }
    // Every sample takes the directions of the nearest sample with an
    // arrival (the earlier of two as near).
    const unsigned none = (unsigned)-1;
    std::vector<unsigned> owner(samples, none);
    unsigned last = none;
    for (unsigned n = 0; n < samples; n++) {
        if (sums.strongest[n] > 0.0f) last = n;
        owner[n] = last;
    }
    last = none;
    for (unsigned n = samples; n-- > 0;) {
        if (sums.strongest[n] > 0.0f) last = n;
        if (last != none && (owner[n] == none || last - n < n - owner[n])) owner[n] = last;
    }

    // The taps of the current owner per channel, their energy and the share
    // of it that each band's filter passes.
    std::vector<std::vector<float>> taps(NumChannels);
    std::vector<std::vector<double>> share(NumChannels, std::vector<double>(NumBands, 0.0));
    std::vector<double> energy(NumChannels, 0.0);
    unsigned current = none;
    for (unsigned m = 0; m < samples; m++) {
        if (owner[m] == none) continue;
        bool any = false;
        for (size_t i = 0; i < spread.size() && !any; i++) any = spread[i][m] > 0.0f;
        if (!any) continue;
        if (owner[m] != current) {
            current = owner[m];
            const float* dirs = sums.dirs.data() + (size_t)current * 4;
            for (unsigned c = 0; c < NumChannels; c++) {
                const unsigned len = SampleTaps(dirs, c, true);
                taps[c].assign(TapScratch.begin(), TapScratch.begin() + len);
                energy[c] = TapShares(len, share[c]);
            }
        }
        const float sign = SampleSign(m);
        for (unsigned c = 0; c < NumChannels; c++) {
            const unsigned k = sums.channels > 1 ? c : 0;
            for (unsigned b = 0; b < NumBands; b++) {
                const double e = spread[(size_t)k * NumBands + b][m];
                if (!(e > 0.0)) continue;
                // Weighted sums hold what the band passes (as of single
                // pulses): the taps are scaled to pass just that.
                const double passed = energy[c] * share[c][b];
                if (SumsWeighted && !(passed > 0.0)) continue;
                const double amplitude = SumsWeighted ? std::sqrt(e / passed) : std::sqrt(e);
                AddTaps(IR[c][b], m, taps[c].data(), (unsigned)taps[c].size(), (float)(sign * amplitude));
                std::vector<float>& x = Expected[c][b];
                const double weight = amplitude * amplitude * share[c][b];
                for (unsigned t = 0; t < taps[c].size() && m + t < MaxLength; t++)
                    x[m + t] += (float)(weight * taps[c][t] * taps[c][t]);
            }
        }
    }
}

// ---------------------------------------------------------------- composition
void TResult::ComposePressures() {
    if (MagnitudesOnly()) {
        std::vector<double> run(MaxLength + 1);
        for (unsigned c = 0; c < IR.size(); c++)
            for (unsigned b = 0; b < NumBands; b++) {
                std::vector<float>& x = IR[c][b];
                SpreadEnergy(x.data(), MaxLength, EnergySpread(b), run);
                for (unsigned n = 0; n < MaxLength; n++)
                    if (x[n] > 0.0f) x[n] = SampleSign(n) * std::sqrt(x[n]);
            }
    } else {
        Expected.assign(NumChannels, std::vector<std::vector<float>>(NumBands, std::vector<float>(MaxLength, 0.0f)));
        EmitSums(Sums);
        Sums.Clear();
    }

    // The direct sound: a positive pulse, or its directional taps.
    DirectTaps.clear();
    DirectTapStart = DirectSample;
    if (!HasDirect || DirectSums.Empty() || !(DirectSums.strongest[0] > 0.0f)) return;
    DirectTaps.assign(NumChannels, std::vector<std::vector<float>>(NumBands));
    std::vector<double> share(NumBands, 1.0);
    for (unsigned c = 0; c < NumChannels; c++) {
        unsigned len = 1;
        double energy = 1.0;
        if (MagnitudesOnly()) {
            TapScratch.assign(1, 1.0f);
        } else {
            len = SampleTaps(DirectSums.dirs.data(), c, SumsWeighted);
            if (SumsWeighted) energy = TapShares(len, share);
        }
        const float* e = DirectSums.energy.data() + (size_t)(DirectSums.channels > 1 ? c : 0) * DirectSums.bands;
        for (unsigned b = 0; b < NumBands; b++) {
            std::vector<float>& d = DirectTaps[c][b];
            d.assign(len, 0.0f);
            const double passed = energy * share[b];
            if (!(e[b] > 0.0f) || !(passed > 0.0)) continue;
            const float p = (float)std::sqrt(e[b] / passed);
            for (unsigned t = 0; t < len; t++) d[t] = TapScratch[t] * p;
        }
    }
}
