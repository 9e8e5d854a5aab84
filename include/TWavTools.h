#ifndef ORVEX_TWAVTOOLS_H
#define ORVEX_TWAVTOOLS_H

// Reading and writing of RIFF/WAVE audio files.
//
// Reading accepts integer PCM (8, 16, 24, 32 bits), IEEE float (32, 64 bits)
// and the extensible form of both ("fmt " chunks of 16, 18 or 40 bytes); any
// other chunk (LIST, fact, ...) is skipped by its size plus the pad byte of
// an odd size. Every size in the file is checked against the file before it
// is used. Writing produces 32-bit files with the canonical 44-byte header;
// a file is written whole or not at all.

#include <cstdint>
#include <ostream>
#include <string>

// Description of a WAV file as the reader returns it.
class WaveHeader {
public:
    uint16_t PcmFormat;      // 1 integer PCM, 3 IEEE float (the sub-format of an extensible file)
    uint16_t NumCh;          // channels
    uint32_t SampleRate;     // frames per second
    uint32_t BytesPerSec;    // byte rate as stored in the file
    uint16_t BitsPerSample;  // bits per sample
    uint32_t NumSamples;     // frames: data bytes * 8 / BitsPerSample / NumCh

    WaveHeader() : PcmFormat(0), NumCh(0), SampleRate(0), BytesPerSec(0), BitsPerSample(0), NumSamples(0) {}
    // Integer PCM with the given frames, channels, rate (truncated) and bits;
    // BytesPerSec is 4 * FSample.
    void SetProps(unsigned Length, unsigned NumCh, float FSample, unsigned BitsPerSample);
};

// Low-level file handles: 'R' read-only, 'W' read-write (existing file), 'N'
// create or truncate for writing (mode 0644). On failure prints the system's
// error text for the file name and returns -1.
int openWavFile(const char* FileName, char acess_type);
void closeWavFile(int FileHandle);

// Checked reading that never ends the process: on a missing, unreadable or
// malformed file they return false with a message (naming the file) in error.
bool wavReadHeader(const char* fileName, WaveHeader& header, std::string& error);
// Reads every sample of every channel, interleaved as stored, converted to
// float, into buffer, which holds capacity values; a file with more samples
// than that is refused.
bool wavReadSamples(const char* fileName, float* buffer, size_t capacity, WaveHeader& header, std::string& error);

// The header of a WAV file. A file that cannot be opened or is malformed
// throws std::runtime_error ("Cannot read from wav File ...") to the caller.
WaveHeader getWavHeaderInfo(const char* soundFile);
// Reads all NumSamples * NumCh samples into buffer (the caller sizes it from
// getWavHeaderInfo). Unsupported sample formats throw std::runtime_error with
// the reason, as do the failures of getWavHeaderInfo.
WaveHeader readWAVData(const char* fileName, float* buffer);
// True for a readable integer-PCM or float file of 8, 16, 24 or 32 bits at
// 44100 Hz; reports every failed condition and never ends the process.
bool WavIsCompatible(const char* SoundFile);
// True for a recording that a project at `rate` Hz can auralize: a readable
// integer-PCM or float file of 8, 16, 24 or 32 bits, mono, at that rate.
// Otherwise false with every failed condition in error (one line each).
bool wavCheckRecording(const char* fileName, unsigned rate, std::string& error);
unsigned wavGetNumChannels(const char* SoundFile);
unsigned wavGetLength(const char* SoundFile);
double wavGetSampleRate(const char* SoundFile);

// Writes bufSize frames of NumChannels interleaved 32-bit samples (format 3
// for float, 1 for int) with the 44-byte header. The file is written under a
// temporary name beside it and renamed into place when complete; a failure is
// reported through ErrorMessage, leaves no partial file and returns false.
template <typename T>
bool writeWAVData(const char* outFile, const T* buf, unsigned bufSize, int SampleRate, int NumChannels);

// Writes the value's bytes to the stream, least significant first.
template <typename T>
void write(std::ostream& stream, T value) {
    for (unsigned i = 0; i < sizeof(T); i++) stream.put((char)(((uint64_t)value >> (8 * i)) & 0xFF));
}

// Two-channel 32-bit integer file from left and right (full scale 1.0),
// normalised to a peak of 1 first when normFlag is set.
void wavWriteStereo(const char* filename, float* left, float* right, unsigned Length, float FSample, bool normFlag);
// Diagnostic dump: prints the header fields and chunk list of fileName on
// standard output and writes every sample's first two bytes as a 16-bit
// integer, one per line, to fileToSave. A file that cannot be opened is
// reported and nothing is written.
void WavReaderNovo(const char* fileName, const char* fileToSave);

#endif
