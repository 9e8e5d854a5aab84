// From arrivals to pressures. A pair's arrivals are kept as energies summed
// per sample (TResult::InsertRay); here, before the synthesis scales and
// filters them, every sample becomes a pressure pulse with the square root
// of its energy: many rays of one reflection path that land in one sample
// then count with their summed energy, not with the square of their number.
// Arrivals in different samples are just as independent: each sample gets a
// sign of its own, so that their pressures add as energies in every band.

#include <cmath>
#include <cstdint>

#include "TDirectivity.h"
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
    const TDirectivity* R = receiver ? receiver->directivity : nullptr;
    return (R != nullptr && R->DAFFType == 1 && NumChannels > 0) ? NumChannels : 1;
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

void TResult::EmitSums(const TArrivalSums& sums, const std::vector<std::vector<double>>& bandWeights) {
    const unsigned samples = (unsigned)sums.strongest.size();
    const size_t stride = (size_t)sums.channels * sums.bands;
    for (unsigned n = 0; n < samples && n < MaxLength; n++) {
        if (!(sums.strongest[n] > 0.0f)) continue;
        const float sign = SampleSign(n);
        const float* dirs = sums.dirs.data() + (size_t)n * 4;
        for (unsigned c = 0; c < NumChannels; c++) {
            const unsigned len = SampleTaps(dirs, c, true);
            const float* e = sums.energy.data() + (size_t)n * stride + (size_t)(sums.channels > 1 ? c : 0) * sums.bands;
            double tapEnergy = 0.0;
            for (unsigned t = 0; t < len; t++) tapEnergy += (double)TapScratch[t] * TapScratch[t];
            for (unsigned b = 0; b < NumBands; b++) {
                if (!(e[b] > 0.0f)) continue;
                AddTaps(IR[c][b], n, TapScratch.data(), len, sign * std::sqrt(e[b]));
                if (!(tapEnergy > 0.0) || b >= bandWeights.size()) continue;
                // What the band filter passes of these taps, against what it
                // passes of a single pulse of their energy.
                const std::vector<double>& w = bandWeights[b];
                double passed = 0.0, gain = 0.0;
                for (unsigned k = 0; k < SpectrumLength && k < w.size(); k++) {
                    passed += TapPower[k] * w[k];
                    gain += w[k];
                }
                if (!(gain > 0.0)) continue;
                const double share = passed / (gain * tapEnergy);
                std::vector<float>& x = Expected[c][b];
                for (unsigned t = 0; t < len && n + t < MaxLength; t++)
                    x[n + t] += (float)((double)e[b] * TapScratch[t] * TapScratch[t] * share);
            }
        }
    }
}

// ---------------------------------------------------------------- composition
void TResult::ComposePressures(const std::vector<std::vector<double>>* bandWeights) {
    if (MagnitudesOnly()) {
        for (unsigned c = 0; c < IR.size(); c++)
            for (unsigned b = 0; b < NumBands; b++) {
                std::vector<float>& x = IR[c][b];
                for (unsigned n = 0; n < MaxLength; n++)
                    if (x[n] > 0.0f) x[n] = SampleSign(n) * std::sqrt(x[n]);
            }
    } else {
        static const std::vector<std::vector<double>> none;
        Expected.assign(NumChannels, std::vector<std::vector<float>>(NumBands, std::vector<float>(MaxLength, 0.0f)));
        EmitSums(Sums, bandWeights ? *bandWeights : none);
        Sums.Clear();
    }

    // The direct sound: a positive pulse, or its directional taps.
    DirectTaps.clear();
    DirectTapStart = DirectSample;
    if (!HasDirect || DirectSums.Empty() || !(DirectSums.strongest[0] > 0.0f)) return;
    DirectTaps.assign(NumChannels, std::vector<std::vector<float>>(NumBands));
    for (unsigned c = 0; c < NumChannels; c++) {
        unsigned len = 1;
        if (MagnitudesOnly())
            TapScratch.assign(1, 1.0f);
        else
            len = SampleTaps(DirectSums.dirs.data(), c, false);
        const float* e = DirectSums.energy.data() + (size_t)(DirectSums.channels > 1 ? c : 0) * DirectSums.bands;
        for (unsigned b = 0; b < NumBands; b++) {
            std::vector<float>& d = DirectTaps[c][b];
            d.assign(len, 0.0f);
            const float p = std::sqrt(e[b] > 0.0f ? e[b] : 0.0f);
            for (unsigned t = 0; t < len; t++) d[t] = TapScratch[t] * p;
        }
    }
}
