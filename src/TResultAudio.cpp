// Audio output of a pair: the auralization of the source's recording with
// the pair's summed responses, and the audio and response WAV files.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TFilter.h"
#include "TResult.h"
#include "TSource.h"
#include "TWavTools.h"
#include "util.h"

namespace {

// Channels of buffers interleaved frame by frame, each sample times gain.
std::vector<float> Interleave(const std::vector<std::vector<float>>& channels, unsigned frames, float gain) {
    // The output is frame by frame: sample n of channel c goes to position c + nch * n, so two
    // channels give L0 R0 L1 R1 and so on. Every channel must hold at least `frames` samples.
    const size_t nch = channels.size();
    std::vector<float> out(nch * (size_t)frames);
    for (size_t c = 0; c < nch; c++)
        for (unsigned n = 0; n < frames; n++) out[c + nch * n] = channels[c][n] * gain;
    return out;
}

}  // namespace

bool TResult::Auralize() {
    // Without a source the name "NONE" is passed, but the overload then takes its impulse branch
    // and never opens it.
    return Auralize(source != nullptr ? source->SoundFile.c_str() : "NONE");
}

bool TResult::Auralize(const char* SoundFile) {
    std::vector<float> input;
    if (source == nullptr || !source->SoundFileFlag) {
        printf("\nAuralization: No sound file assigned to the source!\n");
        // Without a recording the input is a unit impulse of MaxLength samples, so the convolution
        // reproduces the summed responses themselves. When MaxLength is 0 the input stays empty
        // and the check below returns false.
        input.assign(MaxLength, 0.0f);
        if (!input.empty()) input[0] = 1.0f;
    } else {
        // The file may have changed since the project was loaded: a recording
        // that cannot be used now leaves the pair without audio.
        WaveHeader h;
        std::string error;
        if (!wavCheckRecording(SoundFile, (unsigned)FSample, error) || !wavReadHeader(SoundFile, h, error)) {
            ErrorMessage("%s\nThe pair is not auralized.\n", error.c_str());
            FreeAudio();
            return false;
        }
        input.assign(h.NumSamples, 0.0f);
        if (!wavReadSamples(SoundFile, input.data(), input.size(), h, error)) {
            ErrorMessage("%s", error.c_str());
            FreeAudio();
            return false;
        }
    }

    // Earlier audio is dropped before the new output is built, so the early returns below leave no
    // audio from an older run.
    FreeAudio();
    if (input.empty() || MaxLength == 0 || NumChannels == 0) {
        printf("Auralization: nothing to convolve (empty recording or response).\n");
        return false;
    }
    // The output length input + MaxLength - 1 must fit in an unsigned.
    if (input.size() > (size_t)UINT_MAX - MaxLength) {
        ErrorMessage("File %s is too long to be auralized.\n", SoundFile);
        return false;
    }
    // This is the full length of a linear convolution: a 48000-sample recording with a 4800-sample
    // response gives 52799 samples.
    AudioOutputLength = (unsigned)input.size() + MaxLength - 1;
    Audio.assign(NumChannels, std::vector<float>(AudioOutputLength, 0.0f));
    for (unsigned c = 0; c < NumChannels; c++) {
        // Every channel convolves the same input with that channel's response. A failure on any
        // channel discards the channels already done.
        if (!FFTFilt(globalIR[c].data(), MaxLength, input.data(), (unsigned)input.size(), Audio[c].data())) {
            FreeAudio();
            return false;
        }
    }
    AudioCreated = true;
    return true;
}

bool TResult::SaveAudios(const char* prefix, float Amplitude) {
    if (!AudioCreated) {
        printf("No audio was processed!!.\n");
        return false;
    }
    const std::string name = std::string(prefix) + ".wav";
    const std::vector<float> buf = Interleave(Audio, AudioOutputLength, Amplitude);
    // writeWAVData is given frames, not samples; the buffer holds AudioOutputLength * NumChannels
    // values.
    return writeWAVData<float>(name.c_str(), buf.data(), AudioOutputLength, (int)FSample, (int)NumChannels);
}

bool TResult::WaveWriteIR(const char* filename, float gain) {
    printf("Writing WavFile %s ... ", filename);
    const std::vector<float> buf = Interleave(globalIR, MaxLength, gain);
    const bool ok = writeWAVData<float>(filename, buf.data(), MaxLength, (int)FSample, (int)NumChannels);
    printf("Done!\n");
    return ok;
}

float TResult::GetAudio(int ch, int sample) const {
    // A request out of range, or made before auralization, reads as silence instead of failing.
    if (!AudioCreated || ch < 0 || (unsigned)ch >= Audio.size() || sample < 0 ||
        (unsigned)sample >= AudioOutputLength)
        return 0.0f;
    return Audio[ch][sample];
}

float TResult::GetMaxAudioAmplitude() const {
    float m = 0.0f;
    if (!AudioCreated) return m;
    // This is the largest absolute sample over all channels; it is 0 when there is no audio.
    for (const std::vector<float>& ch : Audio) {
        const float v = utilGetMaxAbs(ch.data(), ch.size());
        if (v > m) m = v;
    }
    return m;
}
