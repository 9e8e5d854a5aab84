// Audio output of a run: every pair's auralized recording, each receiver's
// mix of all sources and the impulse-response WAV files.

#include <cstdio>
#include <string>
#include <vector>

#include "TRoom.h"
#include "TWavTools.h"
#include "util.h"

// Auralizes each pair whose responses are ready and saves it normalized to a peak of 1. It then
// re-reads those files to build one mix per receiver that restores the pairs' relative levels.
// Returns false only when a file cannot be written.
bool TRoom::Auralization() {
    if (NumReceivers == 0 || NumSources == 0) return true;
    if (!MatrixReady()) {
        ErrorMessage("No results to auralize: the result matrix does not exist.\n");
        return true;
    }
    printf("Auralization processing ...\n");
    // Each pair's peak before normalization. It stays 0 for pairs skipped or failed, which gives
    // them no weight in the mix.
    std::vector<std::vector<float>> AudioAmp(NumReceivers, std::vector<float>(NumSources, 0.0f));
    // Marks the pairs whose file was saved; only those are read back for the mix.
    std::vector<std::vector<char>> written(NumReceivers, std::vector<char>(NumSources, 0));
    for (unsigned int S = 0; S < NumSources; S++) {
        for (unsigned int R = 0; R < NumReceivers; R++) {
            TResult* pair = spcresult[R][S];
            if (!pair->ResponsesReady) continue;
            printf("\rSource[%d]->Receiver[%d] (Normalized) ... ", S + 1, R + 1);
            // A pair that fails to auralize gets no file and keeps its zero peak.
            if (!pair->Auralize()) continue;
            AudioAmp[R][S] = pair->GetMaxAudioAmplitude();
            // A silent pair keeps its zeros: 1/0 would fill it with NaN.
            const float gain = AudioAmp[R][S] > 0.0f ? 1.0f / AudioAmp[R][S] : 1.0f;
            written[R][S] = pair->SaveAudios(RunPairFile("", S, R, "").c_str(), gain);
            // The recording is released once it is saved, before the next pair is auralized.
            pair->FreeAudio();
            // A file that cannot be written (a full disk) ends the writing.
            if (!written[R][S]) return false;
            printf("\rSource[%d]->Receiver[%d] (Normalized) - Max. Amp. = %1.4f\n", S + 1, R + 1,
                   (double)AudioAmp[R][S]);
        }
    }
    // The loudest peak over all pairs sets the one scale shared by every receiver's mix.
    float MaxAmp = 0.0f;
    for (unsigned int R = 0; R < NumReceivers; R++)
        for (unsigned int S = 0; S < NumSources; S++)
            if (AudioAmp[R][S] > MaxAmp) MaxAmp = AudioAmp[R][S];
    printf("Done!\n");

    for (unsigned int R = 0; R < NumReceivers; R++) {
        const unsigned int channels = receiver[R]->GetNumChannels();
        // The pair files as written, each with its frame count.
        std::vector<std::vector<float>> files(NumSources);
        unsigned int length = 0;
        bool any = false;
        for (unsigned int S = 0; S < NumSources; S++) {
            if (!written[R][S]) continue;
            const std::string name = RunPairFile("", S, R, ".wav");
            WaveHeader h;
            std::string error;
            // The mix indexes samples by the receiver's channel count, so a file with any other
            // count is left out.
            if (!wavReadHeader(name.c_str(), h, error) || h.NumCh != channels) {
                ErrorMessage("%s cannot be mixed: %s\n", name.c_str(), error.empty() ? "wrong channel count" : error.c_str());
                continue;
            }
            // Samples are interleaved, so the buffer holds NumSamples frames times the channel
            // count.
            files[S].assign((size_t)h.NumSamples * channels, 0.0f);
            if (!wavReadSamples(name.c_str(), files[S].data(), files[S].size(), h, error)) {
                ErrorMessage("%s cannot be mixed: %s\n", name.c_str(), error.c_str());
                files[S].clear();
                continue;
            }
            // The mix is as long as the longest file; shorter files add nothing past their end.
            if (h.NumSamples > length) length = h.NumSamples;
            any = true;
        }
        // A receiver with no readable file gets no mix file.
        if (!any) continue;
        std::vector<float> mix((size_t)length * channels, 0.0f);
        for (unsigned int S = 0; S < NumSources; S++) {
            // MaxAmp is 0 only when every peak is 0; the mix then stays silent rather than
            // dividing by zero.
            if (files[S].empty() || MaxAmp <= 0.0f) continue;
            // Multiplying by the pair's peak undoes its normalization, and dividing by NumSources
            // times MaxAmp keeps the sum within 1. For example, two sources peaking at 0.5 and
            // 0.25 give k of 0.5 and 0.25, which keeps their 2:1 ratio.
            const float k = AudioAmp[R][S] / ((float)NumSources * MaxAmp);
            for (size_t n = 0; n < files[S].size(); n++) mix[n] += k * files[S][n];
        }
        printf("Saving receiver [%d] mix for all sources (Original relative levels kept).\n", R + 1);
        if (!writeWAVData<float>(ReceiverFile("SALL-R%.3d.wav", R).c_str(), mix.data(), length, (int)FSample,
                                 (int)channels))
            return false;
    }
    return true;
}

// Writes each ready pair's impulse response with one shared gain and reports the pair with the
// highest SPL. Returns false at the first file that cannot be written.
bool TRoom::SaveImpRespWAV() {
    if (NumReceivers == 0 || NumSources == 0 || !MatrixReady()) return true;
    // One gain for every file: the largest peak of all pairs becomes 1, so
    // no file clips and the pairs keep their relative levels.
    float maxSPL = -1e8f, A = 0.0f;
    // If no pair is ready, these stay 0 and the report names pair 1 to 1.
    unsigned int loudS = 0, loudR = 0;
    for (unsigned int R = 0; R < NumReceivers; R++)
        for (unsigned int S = 0; S < NumSources; S++) {
            const TResult* pair = spcresult[R][S];
            if (!pair->ResponsesReady) continue;
            if (pair->GetSPL() > maxSPL) {
                maxSPL = pair->GetSPL();
                loudS = S;
                loudR = R;
            }
            const float peak = pair->GetMaxIRAmplitude();
            if (peak > A) A = peak;
        }
    printf("Maximum SPL: Source [%.2d] -> Receiver [%.2d]\n", loudS + 1, loudR + 1);
    // A peak of 0 leaves the gain at 1 instead of dividing by zero.
    const float gain = A > 0.0f ? 1.0f / A : 1.0f;
    for (unsigned int R = 0; R < NumReceivers; R++)
        for (unsigned int S = 0; S < NumSources; S++)
            if (spcresult[R][S]->ResponsesReady &&
                !spcresult[R][S]->WaveWriteIR(RunPairFile("", S, R, "-IR.wav").c_str(), gain))
                return false;
    return true;
}
