// Impulse-response synthesis of a pair: arrivals read back from the late ray
// file, scaling (air absorption, air impedance, receiver size), the optional
// velvet-noise tail, octave-band filtering and the sum over bands.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "BandEnergy.h"
#include "MathFunctions.h"
#include "TDirectivity.h"
#include "TFilter.h"
#include "TGeneral.h"
#include "TIIRFilter.h"
#include "TRay.h"
#include "TReceiver.h"
#include "TResult.h"
#include "TSource.h"
#include "util.h"

namespace {

// Velvet-noise pulse spacing per band, samples.
const int TailSpacing[9] = {50, 40, 30, 20, 15, 10, 10, 10, 10};

// Bands past the table's end get 10 samples: band 3 gives 20, band 12 gives 10.
int TailSpacingOf(unsigned band) { return band < 9 ? TailSpacing[band] : 10; }

// One band's filter for the synthesis: the linear-phase FIR band-pass that
// the parameters are analysed with too, and the matching of the filtered
// energy to the arrivals' (see BandEnergy.h).
struct TSynthesisBand {
    // Holds BaseLength taps, or one zero tap when BaseLength is 0, so data() always points into
    // storage.
    std::vector<float> fir;
    // Built from fir and centred on tap BaseLength/2, the same centre the direct-sound placement
    // shifts by.
    TBandKernel kernel;
    // Per-band length passed to TBandEnergyMatch::Prepare, taken from the band frequency scaled by
    // half the sample rate.
    unsigned window = 0;
};

// The error_code overload does not throw, so a missing or unreadable file just gives false; only a
// size above zero gives true.
bool FileHoldsData(const char* name) {
    std::error_code ec;
    auto size = std::filesystem::file_size(name, ec);
    return !ec && size > 0;
}

}  // namespace

// Once set, TailNoiseSeed returns this value instead of a fresh RandomSeed, so repeated tail
// synthesis draws the same velvet noise.
void TResult::SetNoiseSeed(unsigned seed) {
    NoiseSeed = seed;
    NoiseSeedFixed = true;
}

// Returns true without building anything when nothing was counted and the ray file is empty or
// missing; otherwise the result is that of GetImpulseResponsesfromRAYS.
bool TResult::GetImpulseResponses() {
    // Saved late rays are read back by name: make sure everything written so
    // far is in the file.
    if (RayFileOpen && RayFile != nullptr) fflush(RayFile);
    // Both counters must be zero and the file must hold no data; a nonzero count with an empty
    // file still goes on to synthesis.
    if (LateRefCount + EarlyRefCount == 0 && !FileHoldsData(RayFileName.c_str())) {
        utilPrintf("Warning: no arrival reached receiver %d from source %d; its impulse response stays empty.\n",
               receiver ? receiver->recID + 1 : 0, source ? source->srcID + 1 : 0);
        return true;
    }
    return GetImpulseResponsesfromRAYS(RayFileName.c_str());
}

// Reads arrivals into the per-band responses, scales them, optionally adds the noise tail,
// band-filters and energy-matches each band, then sums the bands and strips the directivity front
// delay. Returns false only when a stop is requested.
bool TResult::GetImpulseResponsesfromRAYS(const char* rayfilename) {
    utilPrintf("Creating Impulse Responses from Reflections ...\n");
    // The guard frees the early responses on every return, including the early stop returns, so
    // they live only for this call.
    struct EarlyGuard {
        TResult* r;
        ~EarlyGuard() { r->FreeEarlyResponses(); }
    } guard{this};
    // Any early responses from an earlier call are dropped before fresh ones are made.
    FreeEarlyResponses();
    CreateEarlyResponses();

    if (utilGetFileSize(rayfilename) > 0) {
        FILE* f = utilOpenFile(rayfilename, "rt");
        if (f != nullptr) {
            TRay ray(NumBands);
            int status;
            // Read returns 0 at the end of the file; negative values mark a bad record, which is
            // skipped.
            while (!StopRequested() && (status = ray.Read(f)) != 0) {
                if (status < 0) continue;  // reported by the reader
                InsertRay(&ray);  // counts the arrival
            }
            fclose(f);
        }
    }
    // A stop during reading leaves the responses partly filled; nothing further is built.
    if (StopRequested()) return false;

    // The band filters and their energy kernels.
    const bool weighted = !Pressure.MagnitudesOnly();
    std::vector<TSynthesisBand> bands(NumBands);
    for (unsigned b = 0; b < NumBands; b++) {
        TSynthesisBand& band = bands[b];
        // The vector is sized before OctaveBandDesign writes into it, so fir.data() is never null.
        band.fir.assign(BaseLength > 0 ? BaseLength : 1, 0.0f);
        OctaveBandDesign(band.fir.data(), BaseLength, octaveFreqs[b]);
        band.kernel = TBandKernel::FromResponse(band.fir.data(), BaseLength, (int)(BaseLength / 2));
        band.window = BandMatchWindow(octaveFreqs[b] * FSample / 2.0, FSample);
    }
    // Runs after all arrivals are inserted and before the scaling loop, which scales the Expected
    // and direct-tap arrays it works with.
    ComposePressures();

    // Scaling: air impedance, air absorption over the distance travelled and
    // the receiver's size; the energies the filters expect by its square.
    const float RhoV = std::sqrt(Rho * VSound);
    for (unsigned n = 0; n < MaxLength; n++) {
        // Distance travelled by sample n; at 44100 Hz and 343 m/s, sample 44100 lies 343 m away.
        const double d = (double)n * VSound / FSample;
        for (unsigned b = 0; b < NumBands; b++) {
            // Overwritten for every sample, so after the loop AirAbsFactor holds the factor of the
            // last sample only.
            AirAbsFactor[b] = (float)std::exp(-AirAbs[b] * d);
            const float f = RhoV * AirAbsFactor[b] * RecFactor;
            for (unsigned c = 0; c < NumChannels; c++) {
                IR[c][b][n] = IR[c][b][n] * RhoV * AirAbsFactor[b] * RecFactor;
                // Expected stores energies, so it takes the square of the amplitude factor f.
                if (weighted) Pressure.Expected(c, b)[n] *= f * f;
                // DirectTapAt gives null where sample n holds no direct tap; those samples are
                // left alone.
                if (float* t = Pressure.DirectTapAt(c, b, n)) *t = *t * RhoV * AirAbsFactor[b] * RecFactor;
            }
        }
    }
    utilPrintf(" Done.\n");
    if (StopRequested()) return false;

    // The tail comes after scaling, so its fit sees scaled amplitudes and the energy it adds to
    // Expected is on the same scale.
    if (NoiseTail) AddArtificialTail_LateRays();

    utilPrintf("Subband Filtering ...");
    TBandEnergyMatch match;
    // The direct sound alone, averaged over the channels as the parameters
    // average them: its level is the table's SPL of that part alone.
    const long offset = (long)(BaseLength / 2);
    const long directFrom = (long)Pressure.DirectTapStart() - offset;
    size_t taps = 0;
    for (unsigned c = 0; c < NumChannels && Pressure.HasDirectTaps(); c++)
        for (unsigned b = 0; b < NumBands; b++) taps = std::max(taps, Pressure.DirectTaps(c, b).size());
    // Long enough to hold the longest direct-tap list convolved with the FIR; empty when there are
    // no taps.
    std::vector<float> directAlone(taps > 0 ? taps + BaseLength : 0, 0.0f);
    // Stays NaN when no direct energy survives, and then no level is printed.
    DirectSoundLevel = std::numeric_limits<float>::quiet_NaN();
    for (unsigned b = 0; b < NumBands; b++) {
        if (StopRequested()) return false;
        TSynthesisBand& band = bands[b];
        match.Prepare(band.kernel, band.window, MaxLength);
        for (unsigned c = 0; c < NumChannels; c++) {
            // The reflections: filtered, then held to the energy they carry.
            std::vector<float>& x = IR[c][b];
            // Expect must run before Filter overwrites x in place: without weighting, the
            // unfiltered x itself supplies the expected energy.
            match.Expect(weighted ? Pressure.Expected(c, b).data() : x.data(), MaxLength, !weighted);
            Filter(x.data(), MaxLength, band.fir.data(), BaseLength);
            match.Match(x.data(), MaxLength);
            // The direct sound: filtered as it is, into the early response.
            if (!Pressure.HasDirectTaps()) continue;
            std::vector<float>& early = IR_Early[c][b];
            const std::vector<float>& d = Pressure.DirectTaps(c, b);
            for (size_t t = 0; t < d.size(); t++) {
                // Zero taps add nothing and are skipped to avoid the inner BaseLength loop.
                if (d[t] == 0.0f) continue;
                const long base = directFrom + (long)t;
                for (unsigned k = 0; k < BaseLength; k++) {
                    const long m = base + (long)k;
                    // Outputs outside 0..MaxLength-1 are dropped from both early and directAlone,
                    // so directAlone holds only what lands inside the response.
                    if (m < 0 || m >= (long)MaxLength) continue;
                    const float v = d[t] * band.fir[k];
                    early[(size_t)m] += v;
                    // Divided by the channel count so directAlone is the channel average, not the
                    // sum.
                    directAlone[t + k] += v / (float)NumChannels;
                }
            }
        }
        utilPrintf("\rSubband Filtering ... %d/%d    ", b + 1, NumBands);
    }
    utilPrintf("\rSubband Filtering ... Done!\n");

    // Adds late and early band responses into globalIR while IR_Early still exists, before the
    // guard frees it.
    GetGlobalIR();

    unsigned D = 0;
    if (source != nullptr && source->directivity != nullptr) D += source->directivity->GetFrontDelay();
    if (receiver != nullptr && receiver->directivity != nullptr) D += receiver->directivity->GetFrontDelay();
    // The combined front delay of the source and receiver directivities is removed from the summed
    // response; D stays 0 when neither has a directivity.
    RemoveFrontDelay(D);

    // What of the direct sound stays in the response once its front delay
    // is gone.
    float energy = 0.0f;
    for (size_t i = 0; i < directAlone.size(); i++) {
        const long m = directFrom + (long)i;
        // Only samples at or after D survive RemoveFrontDelay, so only those count toward the
        // direct level.
        if (m >= (long)D && m < (long)MaxLength) energy += directAlone[i] * directAlone[i];
    }
    if (energy > 0.0f) {
        // Energy 1e-4 gives 10·log10(1e-4) + 94 = 54.
        DirectSoundLevel = 10.0f * std::log10(energy) + 94.0f;
        utilPrintf("Direct Sound: SPL(dir): %1.2f\n", (double)DirectSoundLevel);
    }
    return true;
}

void TResult::RemoveFrontDelay(unsigned D) {
    if (D == 0) return;
    if (D >= MaxLength) {
        utilPrintf("Warning: front delay of %u samples is not below the response length (%u samples); the response is empty.\n",
               D, MaxLength);
        for (unsigned c = 0; c < NumChannels; c++) std::fill(globalIR[c].begin(), globalIR[c].end(), 0.0f);
        return;
    }
    for (unsigned c = 0; c < NumChannels; c++) {
        std::copy(globalIR[c].begin() + D, globalIR[c].begin() + MaxLength, globalIR[c].begin());
        std::fill(globalIR[c].begin() + (MaxLength - D), globalIR[c].begin() + MaxLength, 0.0f);
    }
}

// Adds into globalIR without clearing it first, so its prior content stays and is summed with all
// bands' early and late parts.
void TResult::GetGlobalIR() {
    for (unsigned c = 0; c < NumChannels; c++)
        for (unsigned n = 0; n < MaxLength; n++) {
            float sum = 0.0f;
            for (unsigned b = 0; b < NumBands; b++) {
                // IR_Early may be empty, in which case only the late part is summed.
                if (!IR_Early.empty()) sum += IR_Early[c][b][n];
                sum += IR[c][b][n];
            }
            globalIR[c][n] += sum;
        }
}

void TResult::SetNoiseStart(unsigned value) {
    utilPrintf("Setting noise start to %d samples.\n", value);
    noiseStart = value;
}

// Takes 80 % of the spread of first arrivals: MaxFirstIndex 1000 and MinFirstIndex 500 give 400.
// The difference is cast to unsigned before scaling.
unsigned TResult::CalculateNoiseStart() {
    return (unsigned)(0.8 * (double)(unsigned)(MaxFirstIndex - MinFirstIndex));
}

unsigned TResult::TailNoiseSeed() const { return NoiseSeedFixed ? NoiseSeed : RandomSeed(); }

// For each band and channel, fits a line to log10 of the total magnitude over nonzero samples and
// adds decaying velvet noise from the first nonzero sample. One velvet sequence per band is shared
// by all its channels.
void TResult::AddArtificialTail_LateRays() {
    utilPrintf("Adding artificial tail ...\n");
    utilPrintf("T60 Estimation from preliminary rays:");
    TRandomSequence noise(TailNoiseSeed());
    std::vector<float> velvet(MaxLength), x, y;
    x.reserve(MaxLength);
    y.reserve(MaxLength);
    const double log10e = std::log10(std::exp(1.0));
    const unsigned numberOfRays = source != nullptr ? source->NumberOfRays : 0;
    for (unsigned b = 0; b < NumBands; b++) {
        VelvetNoise(velvet.data(), MaxLength, TailSpacingOf(b), noise);
        utilPrintf("\nSubband[%d]", b + 1);
        for (unsigned c = 0; c < NumChannels; c++) {
            x.clear();
            y.clear();
            for (unsigned n = 0; n < MaxLength; n++) {
                // The fit sees late, early and direct parts together; zero samples are left out
                // because log10 needs positive input.
                const float v = std::fabs(IR[c][b][n] + (IR_Early.empty() ? 0.0f : IR_Early[c][b][n]) + Pressure.DirectTap(c, b, n));
                if (v > 0.0f) {
                    x.push_back((float)n);
                    y.push_back(std::log10(v));
                }
            }
            const unsigned K = (unsigned)x.size();
            // Requires more nonzero samples than a tenth of the ray count: 20000 rays need over
            // 2000. With no source the threshold is 0, so only K = 0 fails.
            if (!(K > numberOfRays / 10.0)) {
                utilPrintf("Less than 10%% of rays collected! No artificial tail will be generated for ch %.2d\n", c + 1);
                continue;
            }
            // fit.x is used as the intercept A and fit.y as the per-sample slope of log10
            // amplitude.
            const TPoint3D fit = LinearFitting(x.data(), y.data(), K);
            const double A = fit.x;
            // The slope is forced negative whatever its sign, so the tail always decays.
            const double B = -std::fabs((double)fit.y);
            // Turns the log10 slope into a natural-exponent rate: B = -0.0001 gives beta ≈
            // -0.00023 per sample.
            const double beta = -std::fabs(B / log10e);
            const double amp = 0.9 * std::pow(10.0, A);
            // B = -1.5e-5 at 44100 Hz gives 20·B·FSample = -13.23 and T60 ≈ 4.54 s. Written per
            // channel, so it keeps the last channel's estimate.
            T60_estimate[b] = (float)(-60.0 / (20.0 * B * FSample));
            utilPrintf(" - ch[%d] = %1.2f", c, (double)T60_estimate[b]);
            // noiseStart is shared state, overwritten for each channel with that channel's first
            // nonzero sample.
            noiseStart = (unsigned)x[0];
            utilPrintf(" - start = %d", noiseStart);
            // End of the fade-in, placed the spread between MaxProbIndex and MinFirstIndex after
            // noiseStart.
            const long E = (long)noiseStart + (long)MaxProbIndex - (long)MinFirstIndex;
            for (unsigned n = noiseStart; n < MaxLength; n++) {
                const double w = std::fabs(velvet[n]) * amp * std::exp(beta * n);
                // Fades in as 1 - exp(-8·(n-start)/(E-start)), from 0 at noiseStart to about
                // 0.9997 at E. When E is not after noiseStart no sample is below E, so the full
                // value is used and the division never runs.
                const float add = (long)n < E
                    ? (float)(w * (1.0 - std::exp(-8.0 * (double)(n - noiseStart) / (double)(E - (long)noiseStart))))
                    : (float)w;
                IR[c][b][n] += add;
                // The tail's energy joins the expected energy so the later band matching keeps it.
                if (Pressure.HasExpected()) Pressure.Expected(c, b)[n] += add * add;
            }
        }
    }
    utilPrintf(" Done!\n");
}

// Fits a dB line to the strong first reflections up to MaxFirstIndex and adds velvet noise from
// MinFirstIndex on, writing the fitted amplitude and rate per band and channel to a betas file and
// the first part to First files.
void TResult::AddArtificialTail() {
    SetNoiseStart(MinFirstIndex);
    utilPrintf("Adding artificial tail at %1.3f sec (%d - %1.2f m) ...", noiseStart / FSample, noiseStart,
           noiseStart / FSample * VSound);
    TRandomSequence noise(TailNoiseSeed());
    // Rays divided by 1000 and rounded, used only in file names: 20000 rays give betas-S20.txt.
    const int number = source != nullptr ? (int)Round(source->NumberOfRays / 1000.0) : 0;
    char name[64];
    snprintf(name, sizeof name, "betas-S%d.txt", number);
    FILE* betas = utilOpenFile(name, "wt");
    const double log10e = std::log10(std::exp(1.0));
    std::vector<float> velvet(MaxLength), first(MaxFirstIndex), x, y;
    for (unsigned b = 0; b < NumBands; b++) {
        for (unsigned c = 0; c < NumChannels; c++) {
            // Regenerated for each channel, so channels get different noise with 200-sample
            // spacing.
            VelvetNoise(velvet.data(), MaxLength, 200, noise);
            // When MaxFirstIndex exceeds MaxLength, entries past MaxLength keep their values from
            // the previous channel or band.
            for (unsigned n = 0; n < MaxFirstIndex && n < MaxLength; n++)
                first[n] = IR[c][b][n] + (IR_Early.empty() ? 0.0f : IR_Early[c][b][n]);
            snprintf(name, sizeof name, "First-S%d-B%d.txt", number, b + 1);
            utilSaveFloat(name, first.data(), MaxFirstIndex);
            // Only samples above the peak divided by 3.16 and above zero enter the fit.
            const float limit = utilGetMax(first.data(), MaxFirstIndex) / 3.16f;
            x.clear();
            y.clear();
            for (unsigned n = 0; n < MaxFirstIndex; n++)
                if (first[n] > limit && first[n] > 0.0f) {
                    x.push_back((float)n);
                    y.push_back(20.0f * std::log10(first[n]));
                }
            // At least five points are needed for a fit.
            if (x.size() <= 4) {
                utilPrintf("Error getting first reflection data to generate artificial tail.\nNo tail will be generated.\n");
                continue;
            }
            const TPoint3D fit = LinearFitting(x.data(), y.data(), (unsigned)x.size());
            // The slope is in dB per sample: -0.001 gives beta ≈ -0.001/(20·0.4343) ≈ -0.000115.
            const double beta = -std::fabs(fit.y / (20.0 * log10e));
            const double amp = std::pow(10.0, fit.x / 20.0);
            if (betas != nullptr) fprintf(betas, "%f %f\n", amp, beta);
            for (unsigned n = noiseStart; n < MaxLength; n++) {
                // Air absorption over the distance travelled by sample n is applied here to the
                // noise itself.
                const double w = std::fabs(velvet[n]) * std::exp(-AirAbs[b] * n * VSound / FSample) * amp * std::exp(beta * n);
                // Fades in until MaxFirstIndex; when MaxFirstIndex equals noiseStart no sample
                // takes this branch, so the zero divisor is never used.
                if (n < MaxFirstIndex)
                    IR[c][b][n] += (float)(w * (1.0 - std::exp(-8.0 * (double)(n - noiseStart) / (double)(MaxFirstIndex - noiseStart))));
                else
                    IR[c][b][n] += (float)w;
            }
        }
    }
    if (betas != nullptr) fclose(betas);
    utilPrintf("Done!\n");
}
