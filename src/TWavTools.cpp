/*
 * Reads and writes RIFF/WAVE audio. ParseWav walks a file's chunks, checks each size against the
 * real file size and fills a WavLayout. Readers then vet the sample format with CheckSampleFormat
 * and convert the data chunk to floats through ReadSamples, with integer formats scaled to about
 * [-1, 1]. Each public reader reopens and reparses the file, and reports problems as a message
 * string, as a std::runtime_error thrown by Fatal, or through ErrorMessage, depending on the entry
 * point. writeWAVData writes 32-bit samples to a temporary file and renames it over the target,
 * and WavReaderNovo dumps the header and samples as text.
 */
#include "TWavTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <type_traits>
#include <vector>

#include "MathFunctions.h"
#include "util.h"

namespace {

// Decodes little-endian values from single bytes, independent of host byte order; bytes 10 27 give
// 0x2710 = 10000.
uint16_t U16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Reads exactly n bytes at the current position; false on error or end of file.
bool ReadFully(int fd, void* dst, size_t n) {
    unsigned char* p = (unsigned char*)dst;
    // read may return fewer bytes than asked, so the loop runs until n is used up; a return of 0
    // (end of file) fails.
    while (n > 0) {
        ssize_t got = read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= (size_t)got;
    }
    return true;
}

// Closes a descriptor when it goes out of scope.
class FileHandle {
public:
    // Takes ownership of fd, including a negative value from a failed open, which the destructor
    // skips; copying is disabled so the descriptor is closed only once.
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// id is the 4-byte chunk tag plus a terminator, with unprintable bytes replaced by '?' so it can
// go into messages.
struct ChunkInfo {
    char id[5];
    uint32_t size;
};

// What the parser learns from a file.
struct WavLayout {
    WaveHeader header;
    uint32_t riffSize = 0;
    uint32_t fmtSize = 0;
    uint16_t storedFormat = 0;  // format code as stored (0xFFFE for the extensible form)
    uint16_t blockAlign = 0;
    // Byte offset of the data chunk's body within the file.
    uint64_t dataOffset = 0;
    uint32_t dataSize = 0;
    uint64_t sampleCount = 0;  // whole frames times channels
    std::vector<ChunkInfo> chunks;  // the chunks after "fmt " up to and including "data"
};

std::string Quote(const char* name) { return std::string("\"") + name + "\""; }

// Walks the chunks of an open WAV file and checks every size against the file.
bool ParseWav(int fd, const char* name, WavLayout& out, std::string& error) {
    struct stat st;
    // Every size is checked against st_size, which is only meaningful for a regular file.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "WAV file " + Quote(name) + " is not a regular file";
        return false;
    }
    const uint64_t fileSize = (uint64_t)st.st_size;
    unsigned char riff[12];
    if (lseek(fd, 0, SEEK_SET) != 0 || !ReadFully(fd, riff, sizeof riff)) {
        error = "WAV file " + Quote(name) + " is too short for a RIFF header";
        return false;
    }
    if (memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0) {
        error = "File " + Quote(name) + " is not a RIFF/WAVE file";
        return false;
    }
    // riffSize is only recorded; chunk bounds are checked against the actual file size.
    out.riffSize = U32(riff + 4);

    bool haveFmt = false;
    // Chunks start after the 12-byte RIFF header; the walk ends at the first "data" chunk or at an
    // error.
    uint64_t pos = 12;
    for (;;) {
        if (pos + 8 > fileSize) {
            error = "WAV file " + Quote(name) + (haveFmt ? " has no \"data\" chunk" : " has no \"fmt \" chunk");
            return false;
        }
        unsigned char head[8];
        if (lseek(fd, (off_t)pos, SEEK_SET) != (off_t)pos || !ReadFully(fd, head, 8)) {
            error = "Cannot read from wav File " + Quote(name);
            return false;
        }
        ChunkInfo chunk;
        memcpy(chunk.id, head, 4);
        chunk.id[4] = '\0';
        for (int i = 0; i < 4; i++)
            if ((unsigned char)chunk.id[i] < 32 || (unsigned char)chunk.id[i] > 126) chunk.id[i] = '?';
        chunk.size = U32(head + 4);
        const uint64_t body = pos + 8;
        // Positions are 64-bit, so a large declared size cannot wrap this comparison.
        if (body + chunk.size > fileSize) {
            error = "WAV file " + Quote(name) + ": chunk \"" + chunk.id + "\" of " + std::to_string(chunk.size) +
                    " bytes runs past the end of the file (" + std::to_string(fileSize) + " bytes)";
            return false;
        }
        // Only the first "fmt " chunk is decoded; a later one falls through and is listed like any
        // other chunk.
        if (memcmp(head, "fmt ", 4) == 0 && !haveFmt) {
            if (chunk.size < 16) {
                error = "WAV file " + Quote(name) + ": \"fmt \" chunk of " + std::to_string(chunk.size) +
                        " bytes is too short";
                return false;
            }
            // At most 40 bytes are read and the rest of the buffer stays zero; the tail of a
            // longer chunk is skipped by the position update at the end of the loop.
            unsigned char fmt[40] = {0};
            size_t n = chunk.size < sizeof fmt ? chunk.size : sizeof fmt;
            if (!ReadFully(fd, fmt, n)) {
                error = "Cannot read from wav File " + Quote(name);
                return false;
            }
            out.fmtSize = chunk.size;
            out.storedFormat = U16(fmt);
            out.header.PcmFormat = out.storedFormat;
            out.header.NumCh = U16(fmt + 2);
            out.header.SampleRate = U32(fmt + 4);
            out.header.BytesPerSec = U32(fmt + 8);
            out.blockAlign = U16(fmt + 12);
            out.header.BitsPerSample = U16(fmt + 14);
            if (out.storedFormat == 0xFFFE) {  // extensible: the format code opens the sub-format GUID
                if (chunk.size < 40) {
                    error = "WAV file " + Quote(name) + ": extensible \"fmt \" chunk of " +
                            std::to_string(chunk.size) + " bytes is too short";
                    return false;
                }
                // In the extensible form the sub-format GUID begins at byte 24, and its first two
                // bytes carry the actual format code.
                out.header.PcmFormat = U16(fmt + 24);
            }
            // Zero channels or zero bits are rejected here because the frame count below divides
            // by both.
            if (out.header.NumCh == 0) {
                error = "WAV file " + Quote(name) + " declares 0 channels";
                return false;
            }
            if (out.header.BitsPerSample == 0) {
                error = "WAV file " + Quote(name) + " declares 0 bits per sample";
                return false;
            }
            haveFmt = true;
        } else if (memcmp(head, "data", 4) == 0) {
            if (!haveFmt) {
                error = "WAV file " + Quote(name) + ": \"data\" chunk before the \"fmt \" chunk";
                return false;
            }
            out.chunks.push_back(chunk);
            out.dataOffset = body;
            out.dataSize = chunk.size;
            // Integer division drops a trailing partial frame; 1000 bytes of 16-bit stereo give
            // 8000/16/2 = 250 frames and a sampleCount of 500.
            const uint64_t frames = (uint64_t)chunk.size * 8 / out.header.BitsPerSample / out.header.NumCh;
            if (frames > UINT32_MAX) {
                error = "WAV file " + Quote(name) + " holds too many samples";
                return false;
            }
            out.header.NumSamples = (uint32_t)frames;
            out.sampleCount = frames * out.header.NumCh;
            return true;
        } else if (haveFmt) {
            out.chunks.push_back(chunk);
        }
        pos = body + chunk.size + (chunk.size & 1u);  // odd sizes are followed by a pad byte
    }
}

bool ParseWavFile(const char* name, WavLayout& out, std::string& error) {
    // FileHandle closes the descriptor on every return path.
    FileHandle fh(open(name, O_RDONLY));
    if (fh.Get() < 0) {
        error = "Cannot open wav File " + Quote(name) + ": " + strerror(errno);
        return false;
    }
    return ParseWav(fh.Get(), name, out, error);
}

// Converts count stored samples of the given layout from raw bytes to float.
// Returns false with a message for unsupported formats.
bool CheckSampleFormat(const WaveHeader& h, const char* name, std::string& error) {
    // 64 bits are accepted only as IEEE float (code 3), 32 bits as PCM or float, 16 and 24 bits
    // under any code, and 8 bits as code 1 or 7. Each accepted width is a whole number of bytes,
    // which ReadSamples relies on.
    switch (h.BitsPerSample) {
        case 64:
            if (h.PcmFormat == 3) return true;
            error = "64 bits only supported in IEEE double format files (this is PCM!)\n";
            break;
        case 32:
            if (h.PcmFormat == 1 || h.PcmFormat == 3) return true;
            error = "32 bits only supported in PCM or IEEE float format files.\n";
            break;
        case 24:
        case 16:
            return true;
        case 8:
            if (h.PcmFormat == 1 || h.PcmFormat == 7) return true;
            error = "8 bits pcm format not supported.\n";
            break;
        default:
            error = "Bits per sample not supported: " + std::to_string(h.BitsPerSample);
            break;
    }
    // The file name goes on its own line after the reason; 12 bits gives "Bits per sample not
    // supported: 12" followed by (WAV file "x.wav").
    error += std::string(error.back() == '\n' ? "" : "\n") + "(WAV file " + Quote(name) + ")";
    return false;
}

float ConvertSample(const unsigned char* p, const WaveHeader& h) {
    switch (h.BitsPerSample) {
        case 64: {
            double d;
            // The eight bytes are assembled little-endian and reinterpreted as a double.
            uint64_t u = (uint64_t)U32(p) | ((uint64_t)U32(p + 4) << 32);
            memcpy(&d, &u, sizeof d);
            return (float)d;
        }
        case 32: {
            uint32_t u = U32(p);
            if (h.PcmFormat == 3) {
                float f;
                memcpy(&f, &u, sizeof f);
                return f;
            }
            // Signed PCM is scaled by 2^31 into [-1, 1).
            return (float)((int32_t)u / 2147483648.0);
        }
        case 24: {
            // Shifting the 24 bits into the top of a 32-bit word puts the sign bit at bit 31, so
            // the 32-bit scaling applies; bytes 00 00 80 give 0x80000000, which is -1.0.
            uint32_t u = ((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16)) << 8;
            return (float)((int32_t)u / 2147483648.0);
        }
        case 16:
            return (float)((int16_t)U16(p) / 32768.0);
        default:  // 8
            // For code 1, 8-bit data is unsigned with 128 as silence, so 255 maps to 1.0.
            return h.PcmFormat == 1 ? (float)(p[0] - 128) / 127.0f : (float)(255 - p[0]) / 127.0f;
    }
}

bool ReadSamples(const char* name, const WavLayout& layout, float* buffer, std::string& error) {
    FileHandle fh(open(name, O_RDONLY));
    // Reopens the file by name and seeks straight to the data body the parser found.
    if (fh.Get() < 0 || lseek(fh.Get(), (off_t)layout.dataOffset, SEEK_SET) != (off_t)layout.dataOffset) {
        error = "Cannot read from wav File " + Quote(name);
        return false;
    }
    // Both callers run this after CheckSampleFormat, which limits BitsPerSample to whole bytes.
    const size_t width = layout.header.BitsPerSample / 8;
    std::vector<unsigned char> block(width * 16384);
    uint64_t done = 0;
    while (done < layout.sampleCount) {
        uint64_t left = layout.sampleCount - done;
        // Samples are read and converted 16384 at a time; buffer must hold layout.sampleCount
        // floats.
        size_t count = left < 16384 ? (size_t)left : 16384;
        if (!ReadFully(fh.Get(), block.data(), count * width)) {
            error = "Cannot read from wav File " + Quote(name) + ": the file ends inside its \"data\" chunk";
            return false;
        }
        for (size_t i = 0; i < count; i++) buffer[done + i] = ConvertSample(&block[i * width], layout.header);
        done += count;
    }
    return true;
}

// Turns a message into a std::runtime_error for the entry points that return a header instead of a
// status.
[[noreturn]] void Fatal(const std::string& message) { throw std::runtime_error(message); }

}  // namespace

// ---------------------------------------------------------------- header record
void WaveHeader::SetProps(unsigned Length, unsigned Channels, float FSample, unsigned Bits) {
    PcmFormat = 1;
    NumCh = (uint16_t)Channels;
    // FSample is truncated toward zero, so 44100.7 becomes 44100.
    SampleRate = (uint32_t)FSample;
    BytesPerSec = (uint32_t)(4.0f * FSample);
    BitsPerSample = (uint16_t)Bits;
    NumSamples = Length;
}

// ---------------------------------------------------------------- handles
int openWavFile(const char* FileName, char acess_type) {
    int fd = -1;
    // 'R' opens read-only, 'W' opens an existing file read-write, and 'N' creates or truncates
    // with mode 0644; any other letter sets EINVAL, so perror reports an invalid argument. Returns
    // -1 on failure.
    switch (acess_type) {
        case 'R': fd = open(FileName, O_RDONLY); break;
        case 'W': fd = open(FileName, O_RDWR); break;
        case 'N': fd = open(FileName, O_WRONLY | O_CREAT | O_TRUNC, 0644); break;
        default: errno = EINVAL; break;
    }
    if (fd < 0) perror(FileName);
    return fd;
}

void closeWavFile(int FileHandle) {
    if (FileHandle >= 0) close(FileHandle);
}

// ---------------------------------------------------------------- reading
bool wavReadHeader(const char* fileName, WaveHeader& header, std::string& error) {
    WavLayout layout;
    // Reads only the header, without any sample-format check.
    if (!ParseWavFile(fileName, layout, error)) return false;
    header = layout.header;
    return true;
}

bool wavReadSamples(const char* fileName, float* buffer, size_t capacity, WaveHeader& header, std::string& error) {
    WavLayout layout;
    if (!ParseWavFile(fileName, layout, error)) return false;
    if (!CheckSampleFormat(layout.header, fileName, error)) return false;
    // capacity counts floats across all channels (frames times channels); an oversized file is
    // rejected before any sample is read.
    if (layout.sampleCount > capacity) {
        error = "WAV file " + Quote(fileName) + " holds " + std::to_string(layout.sampleCount) +
                " samples, more than the " + std::to_string(capacity) + " expected";
        return false;
    }
    if (!ReadSamples(fileName, layout, buffer, error)) return false;
    // header is assigned only on success.
    header = layout.header;
    return true;
}

WaveHeader getWavHeaderInfo(const char* soundFile) {
    WaveHeader header;
    std::string error;
    // Throws std::runtime_error when the file cannot be parsed.
    if (!wavReadHeader(soundFile, header, error)) Fatal("Cannot read from wav File\n" + error);
    return header;
}

WaveHeader readWAVData(const char* fileName, float* buffer) {
    // No capacity check is made here, so buffer must already have room for NumSamples × NumCh
    // floats.
    WavLayout layout;
    std::string error;
    if (!ParseWavFile(fileName, layout, error)) Fatal("Cannot read from wav File\n" + error);
    if (!CheckSampleFormat(layout.header, fileName, error)) Fatal(error);
    if (!ReadSamples(fileName, layout, buffer, error)) Fatal(error);
    return layout.header;
}

bool WavIsCompatible(const char* SoundFile) {
    WaveHeader h;
    std::string error;
    if (!wavReadHeader(SoundFile, h, error)) {
        ErrorMessage("%s", error.c_str());
        return false;
    }
    // Every check runs, so all problems are reported rather than just the first; PcmFormat is the
    // code taken from the extensible sub-format when that form is used.
    bool ok = true;
    if (h.PcmFormat != 1 && h.PcmFormat != 3) {
        printf("Wave Format not Supported: %d", h.PcmFormat);
        ok = false;
    }
    if (h.BitsPerSample != 8 && h.BitsPerSample != 16 && h.BitsPerSample != 24 && h.BitsPerSample != 32) {
        ErrorMessage("Bits per sample not supported: %d", (int)h.BitsPerSample);
        ok = false;
    }
    if (h.SampleRate != 44100) {
        ErrorMessage("Sample rate (%d) not supported. Only 44.1 kHz is suported (sorry).", (int)h.SampleRate);
        ok = false;
    }
    return ok;
}

bool wavCheckRecording(const char* fileName, unsigned rate, std::string& error) {
    WaveHeader h;
    if (!wavReadHeader(fileName, h, error)) return false;
    // After a successful header read, error holds only the check lines; fail joins them with
    // newlines, and the result is true only when none was added.
    error.clear();
    auto fail = [&error](const std::string& line) { error += (error.empty() ? "" : "\n") + line; };
    const std::string file = fileName;
    if (h.PcmFormat != 1 && h.PcmFormat != 3) fail("Wave Format not Supported: " + std::to_string(h.PcmFormat));
    if (h.BitsPerSample != 8 && h.BitsPerSample != 16 && h.BitsPerSample != 24 && h.BitsPerSample != 32)
        fail("Bits per sample not supported: " + std::to_string(h.BitsPerSample));
    if (h.NumCh != 1)
        fail("File " + file + " has " + std::to_string(h.NumCh) + " channels. Only MONO input files are supported.");
    if (h.SampleRate != rate)
        fail("File " + file + " has a sample rate of " + std::to_string(h.SampleRate) + " Hz, the project's is " +
             std::to_string(rate) + " Hz.");
    return error.empty();
}

// Each of these reopens and reparses the file and throws on failure.
unsigned wavGetNumChannels(const char* SoundFile) { return getWavHeaderInfo(SoundFile).NumCh; }
unsigned wavGetLength(const char* SoundFile) { return getWavHeaderInfo(SoundFile).NumSamples; }
double wavGetSampleRate(const char* SoundFile) { return getWavHeaderInfo(SoundFile).SampleRate; }

// ---------------------------------------------------------------- writing
template <typename T>
bool writeWAVData(const char* outFile, const T* buf, unsigned bufSize, int SampleRate, int NumChannels) {
    // T's bytes are copied verbatim, so only its size is checked; the format code written is 3 for
    // float and 1 for any other T.
    static_assert(sizeof(T) == 4, "WAV samples are written as 32-bit values");
    namespace fs = std::filesystem;
    // D is the data size in bytes; bufSize counts frames, so 1000 stereo frames give D = 8000 and
    // a RIFF size of 8036.
    const uint64_t D = (uint64_t)bufSize * (uint64_t)(NumChannels > 0 ? NumChannels : 0) * 4;
    if (NumChannels < 1 || NumChannels > 65535 || SampleRate < 1) {
        ErrorMessage("Cannot write WAV file %s: %d channels at %d Hz.\n", outFile, NumChannels, SampleRate);
        return false;
    }
    // The RIFF size, data size and byte rate must each fit a 32-bit field.
    if (D + 36 > UINT32_MAX || (uint64_t)SampleRate * NumChannels * 4 > UINT32_MAX) {
        ErrorMessage("Cannot write WAV file %s: too much data for one WAV file.\n", outFile);
        return false;
    }
    // The temporary file sits beside the target so the final rename replaces it in one step; an
    // existing outFile stays untouched if writing fails.
    std::string temp = std::string(outFile) + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        ErrorMessage("Cannot create WAV file %s: %s\n", outFile, strerror(errno));
        return false;
    }
    // mkstemp creates the file with mode 0600; 0644 is set before the descriptor is dropped and
    // the file is reopened as a stream.
    fchmod(fd, 0644);
    close(fd);

    std::error_code ec;
    {
        std::ofstream os(temp, std::ios::binary | std::ios::trunc);
        os.write("RIFF", 4);
        write<int>(os, (int)(uint32_t)(D + 36));
        os.write("WAVEfmt ", 8);
        write<int>(os, 16);
        write<short>(os, (short)(std::is_same<T, float>::value ? 3 : 1));
        write<short>(os, (short)NumChannels);
        write<int>(os, SampleRate);
        write<int>(os, (int)(uint32_t)((uint64_t)SampleRate * NumChannels * 4));
        write<short>(os, (short)(NumChannels * 4));
        write<short>(os, 32);
        os.write("data", 4);
        write<int>(os, (int)(uint32_t)D);
        // Samples little-endian, in blocks.
        const uint64_t total = (uint64_t)bufSize * NumChannels;
        std::vector<unsigned char> block(4 * 16384);
        // Each sample's bytes pass through a uint32_t and are emitted lowest byte first; the loop
        // stops early once the stream fails.
        for (uint64_t done = 0; done < total && os;) {
            size_t count = total - done < 16384 ? (size_t)(total - done) : 16384;
            for (size_t i = 0; i < count; i++) {
                uint32_t u;
                memcpy(&u, &buf[done + i], 4);
                for (int b = 0; b < 4; b++) block[4 * i + b] = (unsigned char)(u >> (8 * b));
            }
            os.write((const char*)block.data(), (std::streamsize)(4 * count));
            done += count;
        }
        // The stream is closed before fail() is tested, so errors from the final flush count too.
        os.close();
        if (os.fail()) {
            ErrorMessage("Cannot write WAV file %s: %s\n", outFile, strerror(errno));
            fs::remove(temp, ec);
            return false;
        }
    }
    // rename reports errors through ec rather than exceptions, and the temporary file is removed
    // on failure.
    fs::rename(temp, outFile, ec);
    if (ec) {
        ErrorMessage("Cannot write WAV file %s: %s\n", outFile, ec.message().c_str());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Explicit instantiations for the two sample types callers use.
template bool writeWAVData<float>(const char*, const float*, unsigned, int, int);
template bool writeWAVData<int>(const char*, const int*, unsigned, int, int);

void wavWriteStereo(const char* filename, float* left, float* right, unsigned Length, float FSample, bool normFlag) {
    // Interleaves left and right samples frame by frame.
    std::vector<float> mixed(2 * (size_t)Length);
    for (unsigned n = 0; n < Length; n++) {
        mixed[2 * n] = left[n];
        mixed[2 * n + 1] = right[n];
    }
    if (normFlag) Normalize(mixed.data(), 2 * Length);
    std::vector<int> samples(mixed.size());
    for (size_t n = 0; n < mixed.size(); n++) {
        // Values are scaled by 2^31 and clamped; 0.5 becomes 1073741824 and 1.0 clamps to INT_MAX.
        double v = (double)mixed[n] * 2147483648.0;
        if (!(v > INT_MIN)) v = INT_MIN;  // also NaN
        if (v > INT_MAX) v = INT_MAX;
        samples[n] = (int)v;
    }
    // Length is passed as the frame count, with two channels per frame.
    writeWAVData<int>(filename, samples.data(), Length, (int)FSample, 2);
}

// Prints the parsed header and the chunks from "fmt " to "data", then writes one sample per line
// to fileToSave.
void WavReaderNovo(const char* fileName, const char* fileToSave) {
    FILE* fp = fopen(fileName, "rb");
    if (!fp) {
        ErrorMessage("Erro no arquivo %s", fileName);
        return;
    }
    WavLayout layout;
    std::string error;
    // ParseWav works on the stream's descriptor; the fseek further down moves the stream back to
    // the data body afterwards.
    bool ok = ParseWav(fileno(fp), fileName, layout, error);
    if (!ok) {
        fclose(fp);
        ErrorMessage("%s", error.c_str());
        return;
    }
    const WaveHeader& h = layout.header;
    printf("WAV File Header read:\n");
    printf("File Type: %s\n", "RIFF");
    printf("File Size: %ld\n", (long)layout.riffSize);
    printf("WAV Marker: %s\n", "WAVE");
    printf("Format Name: %s\n", "fmt ");
    printf("Format Length: %ld\n", (long)layout.fmtSize);
    printf("Format Type: %hd\n", (short)layout.storedFormat);
    printf("Number of Channels: %hd\n", (short)h.NumCh);
    printf("Sample Rate: %ld\n", (long)h.SampleRate);
    printf("Sample Rate * Bits/Sample * Channels / 8: %ld\n", (long)h.BytesPerSec);
    printf("Bits per Sample * Channels / 8.1: %hd\n", (short)layout.blockAlign);
    printf("Bits per Sample: %hd\n", (short)h.BitsPerSample);
    printf("id\tsize\n");
    for (const ChunkInfo& c : layout.chunks) printf("%c%c%c%c\t%li\n", c.id[0], c.id[1], c.id[2], c.id[3], (long)c.size);
    // Counts samples across all channels, unlike NumSamples, which counts frames.
    const uint64_t count = (uint64_t)layout.dataSize * 8 / h.BitsPerSample;
    printf("Samples count = %i\n", (int)count);

    FILE* out = fopen(fileToSave, "w");
    if (!out) {
        fclose(fp);
        ErrorMessage("Cannot create file %s", fileToSave);
        return;
    }
    const size_t width = (h.BitsPerSample + 7) / 8;
    std::vector<unsigned char> sample(width);
    // The loop stops at count or at the first short read.
    if (fseek(fp, (long)layout.dataOffset, SEEK_SET) == 0)
        for (uint64_t n = 0; n < count && fread(sample.data(), 1, width, fp) == width; n++) {
            int16_t slot = (int16_t)(width >= 2 ? U16(sample.data()) : sample[0]);
            fprintf(out, "%d\n", slot);
        }
    fclose(out);
    fclose(fp);
}
