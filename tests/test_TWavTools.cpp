/*
 * Exercises the WAV reading and writing functions of TWavTools against files built byte by byte,
 * against fixture files made by an outside converter, and, when sox is installed, against a file
 * it converts during the test. Helper functions assemble little-endian RIFF chunks. The WavTest
 * fixture gives each test its own temporary folder and routes the library's error-message handler
 * into a shared string, so tests can check what was reported. Writers are checked for exact
 * headers, permissions and replacement of old files. Readers are checked for every sample width
 * and format, for chunk layouts and padding, and for the messages that checked readers, unchecked
 * readers and the compatibility check give on malformed input.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "TWavTools.h"
#include "util.h"

// Needed by posix_spawn to hand this process's environment to the child.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, as RIFF stores numbers little-endian: 0x1234 gives 0x34 then 0x12.
void Put16(Bytes& b, uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
// Byte i holds bits 8i to 8i+7, so 176400 (0x2B110) is written as 0x10, 0xB1, 0x02, 0x00.
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back((v >> (8 * i)) & 0xFF);
}
// Copies exactly four characters and no terminator, so every id must be four long; hence "fmt "
// keeps its trailing blank.
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A chunk with its id, a size field (the content size unless given) and the
// content, followed by a pad byte when the content size is odd.
Bytes Chunk(const char* id, const Bytes& content, int64_t sizeField = -1) {
    Bytes b;
    PutId(b, id);
    // A non-negative sizeField writes a size that disagrees with the content, which is how the
    // malformed cases are built. The pad byte is never counted in the size.
    Put32(b, sizeField < 0 ? (uint32_t)content.size() : (uint32_t)sizeField);
    b.insert(b.end(), content.begin(), content.end());
    // RIFF chunks start on even offsets, so odd-sized content gets one zero byte after it.
    if (content.size() % 2) b.push_back(0);
    return b;
}

// The content of a "fmt " chunk of the given size (16, 18 or 40 bytes).
Bytes FmtBody(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, unsigned size, uint16_t subFormat) {
    Bytes b;
    Put16(b, format);
    Put16(b, channels);
    Put32(b, rate);
    // Byte rate and block align come from bits/8, which truncates: 16-bit stereo at 48000 gives
    // 192000 and 4, while 12 bits counts as 1 byte and 4 bits as 0.
    Put32(b, rate * channels * (bits / 8));
    Put16(b, (uint16_t)(channels * (bits / 8)));
    Put16(b, bits);
    if (size >= 18) Put16(b, (uint16_t)(size - 18));  // extension size
    if (size >= 40) {
        Put16(b, bits);    // valid bits
        Put32(b, 0x4);     // channel mask
        Put16(b, subFormat);
        const unsigned char guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.insert(b.end(), guidTail, guidTail + 14);
    }
    // The fields written add up to exactly 16, 18 or 40 bytes for those sizes, so the resize only
    // pads or cuts other sizes.
    b.resize(size, 0);
    return b;
}

// Size 16 gives the plain form; subFormat is used only when size is 40.
Bytes Fmt(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, unsigned size = 16, uint16_t subFormat = 1) {
    return Chunk("fmt ", FmtBody(format, channels, rate, bits, size, subFormat));
}

// The RIFF size counts "WAVE" and all chunks, but not the 8 bytes of the RIFF id and size, so
// Riff({}) is 12 bytes long with size 4.
Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes body;
    PutId(body, "WAVE");
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, (uint32_t)body.size());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Each value is cut to 16 bits of two's complement, so -1 becomes 0xFFFF.
Bytes Samples16(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) Put16(b, (uint16_t)(int16_t)v);
    return b;
}

// A fresh directory per test, removed afterwards; error messages are collected.
class WavTest : public ::testing::Test {
protected:
    // Static so that Collect, a plain function pointer with no object, can reach it; cleared in
    // each SetUp.
    static std::string messages;
    // The echo to stderr puts every message into the test log when an expectation fails.
    static void Collect(const char* text) {
        messages += std::string(text) + "\n";
        fprintf(stderr, "message: %s\n", text);
    }

    void SetUp() override {
        // mkdtemp rewrites the Xs in place, so the pattern must be a writable array; dir then
        // takes the created name.
        char pattern[] = "/tmp/orvex-wav-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        messages.clear();
        // The previous handler is kept and restored in TearDown, so later tests do not write into
        // this fixture's string.
        previous = SetErrorMessageHandler(&WavTest::Collect);
    }
    void TearDown() override {
        SetErrorMessageHandler(previous);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        fs::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string WriteFile(const std::string& name, const Bytes& bytes) const {
        std::string p = Path(name);
        std::ofstream(p, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
        return p;
    }
    static Bytes ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string Fixture(const char* name) { return std::string(ORVEX_TEST_DATA) + "/wav/" + name; }

    fs::path dir;
    ErrorMessageHandler previous = nullptr;
};
std::string WavTest::messages;

}  // namespace

TEST_F(WavTest, FloatFileHeaderAndRoundTrip) {
    const unsigned frames = 44100;
    std::vector<float> x(frames);
    // A decaying sine gives many distinct values, so any misplaced sample would show in the exact
    // comparison.
    for (unsigned n = 0; n < frames; n++) x[n] = std::sin(0.01f * n) * std::exp(-1e-4f * n);
    x[7] = -1.0f;
    x[8] = 1.5f;  // floats are stored as they are, even beyond full scale
    std::string p = Path("ir.wav");
    // One channel of 32-bit floats: 44100 frames times 4 bytes is 176400 data bytes after a
    // 44-byte header.
    ASSERT_TRUE(writeWAVData<float>(p.c_str(), x.data(), frames, 44100, 1));

    Bytes b = ReadFile(p);
    ASSERT_EQ(b.size(), 44u + 176400u);
    Bytes head;
    PutId(head, "RIFF");
    // 176436 is the 176400 data bytes plus 36: 4 for "WAVE", 8+16 for the fmt chunk and 8 for the
    // data chunk header.
    Put32(head, 176436);
    PutId(head, "WAVE");
    PutId(head, "fmt ");
    Put32(head, 16);
    // Format 3 is IEEE float; block align 4 and byte rate 44100*4 follow for one 32-bit channel.
    Put16(head, 3);
    Put16(head, 1);
    Put32(head, 44100);
    Put32(head, 176400);
    Put16(head, 4);
    Put16(head, 32);
    PutId(head, "data");
    Put32(head, 176400);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 44), head);
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    // The written file is expected to be exactly 0644, whereas openWavFile's result is compared
    // further on with the process umask applied.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left

    WaveHeader h = getWavHeaderInfo(p.c_str());
    EXPECT_EQ(h.PcmFormat, 3);
    EXPECT_EQ(h.NumCh, 1);
    EXPECT_EQ(h.SampleRate, 44100u);
    EXPECT_EQ(h.BytesPerSec, 176400u);
    EXPECT_EQ(h.BitsPerSample, 32);
    EXPECT_EQ(h.NumSamples, frames);
    std::vector<float> back(frames);
    readWAVData(p.c_str(), back.data());
    // Exact equality: floats must come back bit for bit, including the -1.0 and the 1.5 beyond
    // full scale.
    EXPECT_EQ(back, x);
    EXPECT_TRUE(WavIsCompatible(p.c_str()));
    EXPECT_EQ(wavGetNumChannels(p.c_str()), 1u);
    EXPECT_EQ(wavGetLength(p.c_str()), frames);
    EXPECT_EQ(wavGetSampleRate(p.c_str()), 44100.0);
    EXPECT_EQ(messages, "");
}

TEST_F(WavTest, IntegerStereoRoundTripAndOverwrite) {
    // The extremes of int test the integer path at full 32-bit width; INT_MIN is expected to read
    // back as exactly -1.
    std::vector<int> x = {0, INT_MIN, INT_MAX, -65536, 1 << 30, 12345678};
    std::string p = WriteFile("st.wav", Bytes(1000, 0xAB));  // an older, longer file is replaced
    ASSERT_TRUE(writeWAVData<int>(p.c_str(), x.data(), 3, 48000, 2));
    // 3 stereo frames of 4-byte ints are 24 data bytes, so the 1000-byte file that was there must
    // have been truncated.
    EXPECT_EQ(ReadFile(p).size(), 44u + 24u);
    // Filled with 99 so that any sample the reader skips would stand out.
    std::vector<float> back(6, 99.0f);
    WaveHeader h;
    std::string error;
    ASSERT_TRUE(wavReadSamples(p.c_str(), back.data(), back.size(), h, error)) << error;
    EXPECT_EQ(h.PcmFormat, 1);
    EXPECT_EQ(h.NumCh, 2);
    EXPECT_EQ(h.NumSamples, 3u);
    EXPECT_EQ(h.BytesPerSec, 48000u * 8);
    // Integers read back divided by 2^31, so INT_MAX gives just under 1 and 1<<30 gives 0.5.
    for (size_t i = 0; i < x.size(); i++) EXPECT_FLOAT_EQ(back[i], (float)(x[i] / 2147483648.0)) << i;

    // Two-channel helper: interleaved, integer full scale, optionally normalised.
    float left[] = {0.5f, -0.25f}, right[] = {0.125f, 0.0f};
    std::string s = Path("stereo.wav");
    wavWriteStereo(s.c_str(), left, right, 2, 44100.0f, false);
    ASSERT_TRUE(wavReadSamples(s.c_str(), back.data(), back.size(), h, error)) << error;
    EXPECT_EQ(h.NumCh, 2);
    // Frames interleave left then right: L0, R0, L1, R1.
    EXPECT_EQ(std::vector<float>(back.begin(), back.begin() + 4), (std::vector<float>{0.5f, 0.125f, -0.25f, 0.0f}));
    wavWriteStereo(s.c_str(), left, right, 2, 44100.0f, true);
    ASSERT_TRUE(wavReadSamples(s.c_str(), back.data(), back.size(), h, error)) << error;
    EXPECT_FLOAT_EQ(back[0], 1.0f);  // the peak is clamped to the largest integer
    // With normalisation every sample is divided by the peak 0.5, so -0.25 becomes -0.5.
    EXPECT_FLOAT_EQ(back[2], -0.5f);
}

TEST_F(WavTest, WriterThatCannotCreateItsFileSaysSo) {
    float x[4] = {0, 1, 2, 3};
    std::string p = Path("missing/dir/out.wav");
    // The parent folders do not exist, so creating the file fails; the message must name the file
    // and nothing may be left behind.
    EXPECT_FALSE(writeWAVData<float>(p.c_str(), x, 4, 44100, 1));
    EXPECT_NE(messages.find("out.wav"), std::string::npos) << messages;
    EXPECT_FALSE(fs::exists(p));
    messages.clear();
    std::string q = Path("zero.wav");
    // Zero channels is refused as well, and the empty folder check after it shows that no file,
    // not even a temporary, was left.
    EXPECT_FALSE(writeWAVData<float>(q.c_str(), x, 4, 44100, 0));
    EXPECT_NE(messages.find("zero.wav"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
}

// Files written by sox: 16-bit PCM, 24-bit extensible (40-byte "fmt " and a
// "fact" chunk), 32-bit float (18-byte "fmt " and "fact"), 8-bit unsigned.
TEST_F(WavTest, ReadsFilesOfAnOutsideTool) {
    auto s16 = [](std::vector<int> v) {
        std::vector<float> f;
        // 16-bit samples are scaled by 1/32768, so -32768 maps to exactly -1 and 32767 to just
        // under 1.
        for (int x : v) f.push_back((float)(x / 32768.0));
        return f;
    };
    std::vector<float> s24;
    for (int v : {0, 1, -1, 8388607, -8388608, 100000, -100000, 4660}) s24.push_back((float)(v / 8388608.0));
    std::vector<float> u8;
    // 8-bit samples are unsigned with 128 as zero and are scaled by 1/127, so 255 gives 1, 128
    // gives 0 and 0 gives -128/127.
    for (int v : {128, 129, 127, 255, 0, 200, 50, 128}) u8.push_back((float)(v - 128) / 127.0f);
    // sox stores 0.1 as it comes out of its 32-bit integer path: 0x3DCCCCD0.
    float sox01;
    const uint32_t sox01Bits = 0x3DCCCCD0;
    memcpy(&sox01, &sox01Bits, 4);
    struct Case {
        const char* file;
        uint16_t format, bits;
        uint32_t rate;
        std::vector<float> samples;
        bool compatible;
    };
    std::vector<Case> cases = {
        {"sox_s16.wav", 1, 16, 44100, s16({0, 1, -1, 32767, -32768, 1000, -1000, 12345}), true},
        {"sox_s24.wav", 1, 24, 44100, s24, true},
        {"sox_f32.wav", 3, 32, 44100, {0, 0.5f, -0.5f, 0.75f, -1, 0.25f, -0.125f, sox01}, true},
        {"sox_u8.wav", 1, 8, 44100, u8, true},
        {"sox_r48.wav", 1, 16, 48000, s16({0, 1, -1, 32767, -32768, 1000, -1000, 12345}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string p = Fixture(c.file);
        WaveHeader h = getWavHeaderInfo(p.c_str());
        EXPECT_EQ(h.PcmFormat, c.format);
        EXPECT_EQ(h.NumCh, 1);
        EXPECT_EQ(h.BitsPerSample, c.bits);
        EXPECT_EQ(h.SampleRate, c.rate);
        ASSERT_EQ(h.NumSamples, 8u);
        std::vector<float> x(8, 99.0f);
        readWAVData(p.c_str(), x.data());
        EXPECT_EQ(x, c.samples);
        // Cleared for each case, so the message check sees only this file's compatibility report.
        messages.clear();
        EXPECT_EQ(WavIsCompatible(p.c_str()), c.compatible);
        if (!c.compatible) {
            EXPECT_NE(messages.find("Sample rate (48000) not supported"), std::string::npos) << messages;
        }
    }
}

// When sox is on PATH: a full second of 24-bit audio converted by it from raw
// samples that the test wrote reads back exactly.
TEST_F(WavTest, ReadsFileGeneratedBySoxNow) {
    std::string sox;
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    // Walks PATH by hand: each colon-separated entry is joined with "sox" and tested for execute
    // permission. end > start skips empty entries, and start <= size lets the last entry be tried.
    for (size_t start = 0; sox.empty() && start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        fs::path candidate = fs::path(dirs.substr(start, end - start)) / "sox";
        if (end > start && access(candidate.c_str(), X_OK) == 0) sox = candidate.string();
        start = end + 1;
    }
    if (sox.empty()) GTEST_SKIP() << "sox not installed";
    const unsigned frames = 44100;
    Bytes raw;
    std::vector<float> expected;
    for (unsigned n = 0; n < frames; n++) {
        // A chirp at 24-bit full scale with its low three bits toggled by n&7, so the lowest bits
        // vary from sample to sample; the clamps hold v within the signed 24-bit range.
        int32_t v = (int32_t)(8388607.0 * std::sin(0.001 * n * n / frames * 3000.0)) ^ (int32_t)(n & 7);
        if (v > 8388607) v = 8388607;
        if (v < -8388608) v = -8388608;
        // Three little-endian bytes per sample, the low 24 bits of the two's complement value,
        // matching the "-b 24 -e signed" arguments.
        for (int i = 0; i < 3; i++) raw.push_back((unsigned char)(((uint32_t)v >> (8 * i)) & 0xFF));
        // The expected reading divides by 2^23, the same scale as the 24-bit fixture.
        expected.push_back((float)(v / 8388608.0));
    }
    std::string in = WriteFile("in.raw", raw), out = Path("out.wav");
    std::vector<std::string> args = {sox, "-t", "raw", "-r", "44100", "-e", "signed", "-b", "24", "-c", "1", in, out};
    std::vector<char*> argv;
    // posix_spawn takes non-const char*; the pointers lead into args, which lives until the child
    // has been waited for.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, sox.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The converter must have exited normally with status 0 before its output is read.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_TRUE(WavIsCompatible(out.c_str()));
    WaveHeader h = getWavHeaderInfo(out.c_str());
    ASSERT_EQ(h.NumSamples, frames);
    std::vector<float> x(frames);
    readWAVData(out.c_str(), x.data());
    EXPECT_EQ(x, expected);
}

// Hand-built files: chunks of odd size with their pad byte, a LIST chunk
// before "data", sign handling of every integer width, whole frames only.
TEST_F(WavTest, ChunkLayoutsAndSampleConversions) {
    // "INFO" and three more bytes give the odd size 7, so Chunk adds a pad byte that the reader
    // must step over to find the next chunk.
    Bytes list = {'I', 'N', 'F', 'O', 'I', 'S', 'F'};  // odd size 7, padded
    std::string withList =
        WriteFile("list.wav", Riff({Fmt(1, 1, 44100, 16), Chunk("LIST", list), Chunk("junk", Bytes(3, 0xFF)),
                                    Chunk("data", Samples16({-32768, 32767, 0, -1}))}));
    std::vector<float> x(4);
    WaveHeader h = readWAVData(withList.c_str(), x.data());
    EXPECT_EQ(h.NumSamples, 4u);
    // By the 1/32768 scale, -32768 reads as -1, 32767 as just under 1 and -1 as -1/32768.
    EXPECT_EQ(x, (std::vector<float>{-1.0f, 32767 / 32768.0f, 0.0f, -1 / 32768.0f}));
    EXPECT_TRUE(WavIsCompatible(withList.c_str()));

    // An 18-byte "fmt " chunk and an odd-sized chunk right after it.
    Bytes pcm24 = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00};
    // An 18-byte fmt body followed by a one-byte chunk and its pad checks that chunks are walked
    // by their own size fields rather than by fixed offsets.
    std::string f24 = WriteFile("24.wav", Riff({Fmt(1, 1, 44100, 24, 18), Chunk("odd ", Bytes(1, 7)), Chunk("data", pcm24)}));
    x.assign(4, 0);
    h = readWAVData(f24.c_str(), x.data());
    EXPECT_EQ(h.NumSamples, 4u);
    // The little-endian triples 0x800000, 0x7FFFFF, 0xFFFFFF and 0x000001 are -2^23, 2^23-1, -1
    // and 1, each divided by 2^23.
    EXPECT_EQ(x, (std::vector<float>{-1.0f, 8388607 / 8388608.0f, -1 / 8388608.0f, 1 / 8388608.0f}));

    // 8-bit PCM and the inverted 8-bit code; 64-bit float; extensible float.
    std::string f8 = WriteFile("8.wav", Riff({Fmt(1, 1, 44100, 8), Chunk("data", Bytes{255, 0, 128})}));
    x.assign(3, 0);
    readWAVData(f8.c_str(), x.data());
    // (255-128)/127 = 1, (0-128)/127 = -128/127 and 128 gives 0.
    EXPECT_EQ(x, (std::vector<float>{1.0f, -128.0f / 127.0f, 0.0f}));
    std::string f7 = WriteFile("7.wav", Riff({Fmt(7, 1, 44100, 8), Chunk("data", Bytes{255, 0})}));
    x.assign(2, 0);
    readWAVData(f7.c_str(), x.data());
    // Format 7 at 8 bits is expected to give the opposite ordering: byte 255 reads as 0 and byte 0
    // as 255/127.
    EXPECT_EQ(x, (std::vector<float>{0.0f, 255.0f / 127.0f}));
    Bytes d64;
    // Each double is written as two little-endian 32-bit halves, the low half first.
    for (double v : {0.25, -0.75}) {
        uint64_t u;
        memcpy(&u, &v, 8);
        Put32(d64, (uint32_t)u);
        Put32(d64, (uint32_t)(u >> 32));
    }
    std::string f64 = WriteFile("64.wav", Riff({Fmt(3, 1, 44100, 64), Chunk("data", d64)}));
    readWAVData(f64.c_str(), x.data());
    // 64-bit float samples are narrowed to float; 0.25 and -0.75 are exact in both types.
    EXPECT_EQ(x, (std::vector<float>{0.25f, -0.75f}));
    Bytes fl;
    float half = -0.5f;
    uint32_t u;
    memcpy(&u, &half, 4);
    Put32(fl, u);
    std::string ext = WriteFile("ext.wav", Riff({Fmt(0xFFFE, 1, 44100, 32, 40, 3), Chunk("data", fl)}));
    h = readWAVData(ext.c_str(), x.data());
    // An extensible header (0xFFFE) whose subformat is 3 is reported with PcmFormat 3, the
    // subformat, rather than 0xFFFE.
    EXPECT_EQ(h.PcmFormat, 3);
    EXPECT_EQ(x[0], -0.5f);

    // Stereo 16-bit with a 400-byte data chunk: 100 frames.
    std::string st = WriteFile("st.wav", Riff({Fmt(1, 2, 44100, 16), Chunk("data", Bytes(400, 0))}));
    // 400 bytes / (2 channels x 2 bytes) = 100, so NumSamples counts frames, not single samples.
    EXPECT_EQ(getWavHeaderInfo(st.c_str()).NumSamples, 100u);
    // A data chunk that ends inside a frame: only whole frames are read.
    std::string part = WriteFile("part.wav", Riff({Fmt(1, 2, 44100, 16), Chunk("data", Samples16({1, 2, 3}))}));
    std::vector<float> two(2);
    std::string error;
    ASSERT_TRUE(wavReadSamples(part.c_str(), two.data(), 2, h, error)) << error;
    EXPECT_EQ(h.NumSamples, 1u);
    // Three 16-bit values make 1.5 stereo frames; the half frame is dropped, leaving one frame of
    // two samples.
    EXPECT_EQ(two, (std::vector<float>{1 / 32768.0f, 2 / 32768.0f}));
}

TEST_F(WavTest, CompatibilityReportsEveryFailedCondition) {
    std::string f12 = WriteFile("12.wav", Riff({Fmt(1, 1, 44100, 12), Chunk("data", Bytes(4, 0))}));
    EXPECT_FALSE(WavIsCompatible(f12.c_str()));
    // 12 bits is rejected although the rest of the header is well formed.
    EXPECT_NE(messages.find("Bits per sample not supported: 12"), std::string::npos) << messages;
    messages.clear();
    // Format 2, the rate 22050 and 4 bits each fail, and every failed condition must be reported,
    // not only the first.
    std::string all = WriteFile("all.wav", Riff({Fmt(2, 1, 22050, 4), Chunk("data", Bytes(4, 0))}));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(WavIsCompatible(all.c_str()));
    // The format failure is printed to stdout without a newline, while the bits and rate failures
    // go through the error handler.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wave Format not Supported: 2");
    EXPECT_NE(messages.find("Bits per sample not supported: 4"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Sample rate (22050) not supported"), std::string::npos) << messages;
}

// Malformed files are refused with a message that names the file, without
// reading outside the file or the caller's buffer.
TEST_F(WavTest, MalformedFilesAreRefused) {
    Bytes data = Chunk("data", Samples16({1, 2}));
    Bytes good = Riff({Fmt(1, 1, 44100, 16), data});
    // Dropping the last two bytes cuts into the data chunk, so its size runs past the end of the
    // file.
    Bytes truncated(good.begin(), good.end() - 2);
    Bytes rifx = good;
    // Byte 3 turns "RIFF" into "RIFX"; bytes 8 to 11 hold the "WAVE" form type.
    rifx[3] = 'X';
    Bytes notWave = good;
    memcpy(&notWave[8], "AVI ", 4);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // Each case gives a file name and a phrase that must appear in the error next to that name.
    // They include a LIST size of 0xFFFFFFFF, which added to any offset no longer fits in 32 bits,
    // and an extensible fmt chunk of only 18 bytes.
    std::vector<Case> cases = {
        {"empty.wav", {}, "too short"},
        {"five.wav", Bytes{'R', 'I', 'F', 'F', 0}, "too short"},
        {"rifx.wav", rifx, "not a RIFF/WAVE"},
        {"avi.wav", notWave, "not a RIFF/WAVE"},
        {"headonly.wav", Riff({}), "no \"fmt \" chunk"},
        {"nodata.wav", Riff({Fmt(1, 1, 44100, 16), Chunk("LIST", Bytes(4, 0))}), "no \"data\" chunk"},
        {"shortfmt.wav", Riff({Chunk("fmt ", Bytes(12, 1)), data}), "too short"},
        {"zeroch.wav", Riff({Fmt(1, 0, 44100, 16), data}), "0 channels"},
        {"zerobits.wav", Riff({Fmt(1, 1, 44100, 0), data}), "0 bits"},
        {"bigdata.wav", Riff({Fmt(1, 1, 44100, 16), Chunk("data", Samples16({1, 2}), 0x7FFFFFF0)}), "past the end"},
        {"truncated.wav", truncated, "past the end"},
        {"hugelist.wav", Riff({Fmt(1, 1, 44100, 16), Chunk("LIST", Bytes(2, 0), 0xFFFFFFFF), data}), "past the end"},
        {"fmtpast.wav", Riff({Chunk("fmt ", Bytes(16, 0), 1000)}), "past the end"},
        {"datafirst.wav", Riff({data, Fmt(1, 1, 44100, 16)}), "before the \"fmt \""},
        {"ext18.wav", Riff({Fmt(0xFFFE, 1, 44100, 16, 18), data}), "extensible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string p = WriteFile(c.name, c.bytes);
        WaveHeader h;
        std::string error;
        // Each file is refused three ways: by the checked header reader, by the checked sample
        // reader, and by the compatibility check through the handler.
        EXPECT_FALSE(wavReadHeader(p.c_str(), h, error));
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        float buffer[2];
        // The two-float buffer fits the good file's two samples, so these refusals come from the
        // file and not from the buffer size.
        EXPECT_FALSE(wavReadSamples(p.c_str(), buffer, 2, h, error));
        messages.clear();
        EXPECT_FALSE(WavIsCompatible(p.c_str()));
        EXPECT_NE(messages.find(c.name), std::string::npos) << messages;
    }
    // Missing file, a directory, a buffer too small, unsupported sample formats.
    WaveHeader h;
    std::string error;
    std::string missing = Path("missing.wav");
    EXPECT_FALSE(wavReadHeader(missing.c_str(), h, error));
    EXPECT_NE(error.find("missing.wav"), std::string::npos);
    // Passing the temporary folder itself must be refused as not a regular file.
    EXPECT_FALSE(wavReadHeader(dir.c_str(), h, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos);
    std::string p = WriteFile("good.wav", good);
    float one[1];
    // good.wav holds two samples, so a one-float buffer is refused instead of written past its
    // end.
    EXPECT_FALSE(wavReadSamples(p.c_str(), one, 1, h, error));
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
    struct Format {
        uint16_t format, bits;
        const char* reason;
    };
    // Each format and width pairing is expected to fail sample reading with the listed phrase, and
    // the message must also name the file.
    for (Format f : {Format{1, 12, "Bits per sample not supported: 12"}, Format{2, 32, "32 bits only"},
                     Format{1, 64, "64 bits only"}, Format{6, 8, "8 bits pcm format not supported"}}) {
        // The same name is written each round, replacing the previous file.
        std::string q = WriteFile("fmt.wav", Riff({Fmt(f.format, 1, 44100, f.bits), Chunk("data", Bytes(16, 0))}));
        float buffer[16];
        EXPECT_FALSE(wavReadSamples(q.c_str(), buffer, 16, h, error));
        EXPECT_NE(error.find(f.reason), std::string::npos) << error;
        EXPECT_NE(error.find("fmt.wav"), std::string::npos) << error;
    }
}

TEST_F(WavTest, UncheckedReadersThrowTheReasonToTheCaller) {
    std::string bad = WriteFile("bad.wav", Bytes{'R', 'I', 'F', 'F'});
    std::string f12 = WriteFile("12.wav", Riff({Fmt(1, 1, 44100, 12), Chunk("data", Bytes(4, 0))}));
    std::string missing = Path("none.wav");
    float buffer[8];
    using testing::HasSubstr;
    using testing::ThrowsMessage;
    // The unchecked readers report failure by throwing runtime_error, with the reason and the file
    // name in its message, rather than by returning false.
    EXPECT_THAT([&] { getWavHeaderInfo(bad.c_str()); },
                ThrowsMessage<std::runtime_error>(testing::AllOf(HasSubstr("Cannot read from wav File"), HasSubstr("bad.wav"))));
    EXPECT_THAT([&] { wavGetSampleRate(missing.c_str()); }, ThrowsMessage<std::runtime_error>(HasSubstr("none.wav")));
    EXPECT_THAT([&] { readWAVData(f12.c_str(), buffer); },
                ThrowsMessage<std::runtime_error>(HasSubstr("Bits per sample not supported: 12")));
    // The diagnostic dump of a missing file says so and writes nothing.
    const std::string dump = Path("dump.txt");
    // A missing input must not create the dump file.
    WavReaderNovo(missing.c_str(), dump.c_str());
    EXPECT_FALSE(std::filesystem::exists(dump));
}

TEST_F(WavTest, DiagnosticDumpAndLowLevelHandles) {
    std::string out = Path("dump.txt");
    testing::internal::CaptureStdout();
    // The dump prints header fields and chunk ids with their sizes to stdout and writes each
    // sample as its raw integer, one per line, to the output file.
    WavReaderNovo(Fixture("sox_s16.wav").c_str(), out.c_str());
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Number of Channels: 1\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Sample Rate: 44100\n"), std::string::npos);
    EXPECT_NE(printed.find("data\t16\n"), std::string::npos);
    EXPECT_NE(printed.find("Samples count = 8\n"), std::string::npos);
    Bytes dumped = ReadFile(out);
    EXPECT_EQ(std::string(dumped.begin(), dumped.end()), "0\n1\n-1\n32767\n-32768\n1000\n-1000\n12345\n");

    std::string n = Path("new.bin");
    // Mode 'N' creates the file; its permission bits are expected to be 0644 with the process
    // umask applied.
    int fd = openWavFile(n.c_str(), 'N');
    ASSERT_GE(fd, 0);
    closeWavFile(fd);
    struct stat st;
    ASSERT_EQ(stat(n.c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and at once restored.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
    testing::internal::CaptureStderr();
    // Opening a missing file with mode 'R' returns -1 and names the file on stderr.
    EXPECT_EQ(openWavFile(Path("nothing").c_str(), 'R'), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("nothing"), std::string::npos);

    WaveHeader h;
    // SetProps takes the frame count, channels, rate and bits and derives the rest: 48000 x 2
    // channels x 2 bytes = 192000 bytes per second, with PCM format 1.
    h.SetProps(1000, 2, 48000.0f, 16);
    EXPECT_EQ(h.PcmFormat, 1);
    EXPECT_EQ(h.NumCh, 2);
    EXPECT_EQ(h.SampleRate, 48000u);
    EXPECT_EQ(h.BytesPerSec, 192000u);
    EXPECT_EQ(h.BitsPerSample, 16);
    EXPECT_EQ(h.NumSamples, 1000u);
}
