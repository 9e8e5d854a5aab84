/*
 * Tests DAFFReader on files that BuildDAFF builds in memory from recipes, and on one sample file
 * read from disk. The tests cover headers, content properties, filter coefficients, magnitudes,
 * nearest-neighbour lookup on the angle grid, and refusal of broken input with a specific error
 * code. The helpers patch little-endian integers and floats into a byte buffer, so a test can copy
 * a good file, overwrite one field and expect one error. DAFFLayoutOf supplies each section's
 * offset, so these patches follow the file's layout. The last test truncates and bit-flips files
 * and requires every file that opens to read in full.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "DAFFReader.h"
#include "DAFFWriter.h"

namespace {

// ORVEX_TEST_DATA is a macro naming the data directory. A later test asserts that this sample is
// 36658 bytes long.
const std::string kSample = std::string(ORVEX_TEST_DATA) + "/ExampleUnityOmni.v17.ms.daff";

// FNV-1a with the usual 64-bit offset basis and prime: each byte is xor-ed in and the hash is then
// multiplied. Any changed, added or reordered byte almost surely changes the result.
uint64_t Fnv1a(const std::vector<uint8_t>& b) {
    uint64_t h = 1469598103934665603ULL;
    for (uint8_t c : b) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// Writes least significant byte first, whatever the host's byte order. The memcpy reinterprets the
// signed bits as unsigned, so a negative value is shifted without sign extension. The buffer must
// already hold four bytes at the given position.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(u >> (8 * i));
}
// Copies the float's bit pattern into an integer, so NaN and other special values are stored bit
// for bit.
void PutF32(std::vector<uint8_t>& b, size_t at, float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    PutI32(b, at, v);
}
void PutU64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

// Every in-memory case goes through openBuffer, which reads only the given bytes and never touches
// the disk.
int Open(DAFFReader& r, const std::vector<uint8_t>& b) { return r.openBuffer(b.data(), b.size()); }

// Reads the file one byte at a time. A missing file gives an empty buffer, which the size
// assertion in the fuzz test then catches.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back((uint8_t)c);
    std::fclose(f);
    return b;
}

// Record of the 4-tap fixture, decoded from its second tap.
int RecordOf(DAFFContentIR* ir, int record) {
    float h[4];
    EXPECT_EQ(ir->getFilterCoeffs(record, 0, h), DAFF_NO_ERROR);
    // The second tap of each record holds (record + 1) / 64. Record 25 stores 26/64 = 0.40625, so
    // 0.40625 * 64 - 1 gives back 25, and lround absorbs any float error.
    return (int)std::lround(h[1] * 64.0f) - 1;
}

// A file of the file header, a one-entry block table and an IR main header
// (90 bytes): one channel, one-sample filters on a grid of alphaPoints x
// betaPoints over the whole sphere, with the record count that grid has.
std::vector<uint8_t> HeaderOnly(int32_t alphaPoints, int32_t betaPoints) {
    // The file is 90 bytes: the signature, the version, then a one-block table at byte 10. The
    // main header occupies bytes 30 to 89.
    std::vector<uint8_t> b(90, 0);
    b[0] = 'F';
    b[1] = 'W';
    // The version is 170, the value the reader reports for the built files. The block count and
    // the single table entry follow: block id 1 (the main header) at offset 30, 60 bytes long.
    PutI32(b, 2, 170);
    PutI32(b, 6, 1);
    PutI32(b, 10, 1);
    PutU64(b, 14, 30);
    PutU64(b, 22, 60);
    // Each beta ring between the two poles holds alphaPoints records, and each pole holds one.
    // Twelve alpha points on seven rings give 12 * 5 + 2 = 62, the count the built fixtures
    // report.
    const int32_t fields[] = {0, 2, 1, (alphaPoints * (betaPoints - 2)) + 2, 1, -1, alphaPoints};
    for (int i = 0; i < 7; ++i) PutI32(b, 30 + 4 * i, fields[i]);
    PutF32(b, 58, 0.0f);
    // The alpha range runs from 0 to 360 and the beta range from 0 to 180, the whole sphere, so
    // only the point counts vary between callers.
    PutF32(b, 62, 360.0f);
    PutI32(b, 66, betaPoints);
    PutF32(b, 70, 0.0f);
    PutF32(b, 74, 180.0f);
    return b;
}

}  // namespace

TEST(DAFFReader, WriterReproducesTheFormatFixturesByteForByte) {
    // The sizes and hashes fix every byte BuildDAFF writes, so any change to the writer shows up
    // here before it reaches the reader tests.
    std::vector<uint8_t> ir = BuildDAFF(DAFFIRFile::Recipe(1));
    std::vector<uint8_t> ms = BuildDAFF(DAFFSpectrumFile::Recipe());
    ASSERT_EQ(ir.size(), 2416u);
    ASSERT_EQ(ms.size(), 3233u);
    EXPECT_EQ(Fnv1a(ir), 0xa6638b1499d3d79dULL);
    EXPECT_EQ(Fnv1a(ms), 0x90c01b936899618bULL);
    // The layout is found by walking the spectrum file's blocks. The offsets place the main
    // header, descriptors, data and metadata in that order.
    DAFFLayout l = DAFFLayoutOf(ms);
    EXPECT_EQ(l.mainHeader, 110u);
    EXPECT_EQ(l.descriptors, 224u);
    EXPECT_EQ(l.data, 976u);
    EXPECT_EQ(l.metadata, 3208u);
}

TEST(DAFFReader, ReadsImpulseResponsesAndSpectraOfTheFixtures) {
    DAFFReader r;
    // Recipe(2) is two channels on a 30-degree grid: 12 azimuths on each of 5 inner rings plus the
    // two poles make 62 records.
    ASSERT_EQ(Open(r, BuildDAFF(DAFFIRFile::Recipe(2))), DAFF_NO_ERROR);
    EXPECT_EQ(r.getFileFormatVersion(), 170);
    EXPECT_EQ(r.getContentType(), DAFF_IMPULSE_RESPONSE);
    const DAFFProperties* p = r.getProperties();
    EXPECT_EQ(p->getNumberOfChannels(), 2);
    EXPECT_EQ(p->getNumberOfRecords(), 62);
    EXPECT_EQ(p->getAlphaStart(), 0.0f);
    EXPECT_EQ(p->getAlphaEnd(), 360.0f);
    EXPECT_EQ(p->getAlphaResolution(), 30.0f);
    EXPECT_EQ(p->getBetaStart(), 0.0f);
    EXPECT_EQ(p->getBetaEnd(), 180.0f);
    EXPECT_EQ(p->getBetaResolution(), 30.0f);
    DAFFContentIR* ir = r.getContentIR();
    ASSERT_NE(ir, nullptr);
    EXPECT_EQ(r.getContentMS(), nullptr);
    EXPECT_EQ(static_cast<DAFFContent*>(ir), r.getContent());
    // Every fixture filter has four taps. Record 25's third tap is zero, so scaling leaves it
    // unchanged.
    EXPECT_EQ(ir->getFilterLength(), 4);
    EXPECT_EQ(ir->getSamplerate(), 44100.0f);
    for (int ch = 0; ch < 2; ++ch) {
        float h[4];
        // The last argument scales each tap by 2, so the first tap reads 2.0 because its stored
        // value is 1.
        ASSERT_EQ(ir->getFilterCoeffs(25, ch, h, 2.0f), DAFF_NO_ERROR);
        EXPECT_EQ(h[0], 2.0f);
        EXPECT_EQ(h[1], 2 * 0.40625f);
        EXPECT_EQ(h[2], 0.0f);
        EXPECT_EQ(h[3], 2 * 0.17578125f);
    }
    float keep[4] = {7, 7, 7, 7};
    // Record -1 and record 62 (one past the last), and channel -1 and channel 2 (one past the
    // last), are each refused. The sentinel value 7 shows that the output buffer is left
    // untouched.
    for (auto rc : {std::make_pair(-1, 0), std::make_pair(62, 0), std::make_pair(0, 2), std::make_pair(0, -1)}) {
        EXPECT_EQ(ir->getFilterCoeffs(rc.first, rc.second, keep), DAFF_INVALID_INDEX);
        EXPECT_EQ(keep[0], 7.0f);
    }

    DAFFReader s;
    ASSERT_EQ(Open(s, BuildDAFF(DAFFSpectrumFile::Recipe())), DAFF_NO_ERROR);
    DAFFContentMS* ms = s.getContentMS();
    ASSERT_NE(ms, nullptr);
    EXPECT_EQ(s.getNumberOfMetadataSets(), 1);
    EXPECT_EQ(ms->getNumFrequencies(), 9);
    EXPECT_EQ(ms->getFrequencies().front(), 63.0f);
    EXPECT_EQ(ms->getFrequencies().back(), 16000.0f);
    // The largest magnitude is (16 * 62 + 8) / 1024 = 1000/1024, from the last record's last
    // frequency.
    EXPECT_EQ(ms->getOverallMagnitudeMaximum(), 0.9765625f);
    for (int rec : {0, 25, 61}) {
        float m[9];
        ASSERT_EQ(ms->getMagnitudes(rec, 0, m), DAFF_NO_ERROR);
        for (int k = 0; k < 9; ++k) {
            // Each magnitude is stored as (16 * (record + 1) + k) / 1024. Multiplying back gives
            // an integer whose quotient and remainder by 16 recover the record and the frequency
            // index: record 25 with k = 3 gives 419, so 419 / 16 - 1 = 25 and 419 % 16 = 3.
            int v = (int)(m[k] * 1024);
            EXPECT_EQ(v / 16 - 1, rec);
            EXPECT_EQ(v % 16, k);
        }
    }
    float m[9];
    // Record 62 is one past the last, so the spectrum accessor refuses it with the same code as
    // the filter accessor.
    EXPECT_EQ(ms->getMagnitudes(62, 0, m), DAFF_INVALID_INDEX);
}

TEST(DAFFReader, ReadsIntegerSamplesAndTrimmedResponses) {
    // Four leading zeros, so with trimZeros the stored part starts at offset 4 and is 4 taps long,
    // which every record reports.
    const std::vector<float> taps{0, 0, 0, 0, 0.5f, -0.25f, 1.0f, -1.0f};
    struct Case {
        int quantization;
        double scale;
    } cases[] = {{0, 32767.0}, {1, 8388607.0}, {2, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantization);
        DAFFIRFile f;
        f.filterLength = 8;
        f.quantization = c.quantization;
        f.trimZeros = true;
        f.filter = [&](const DAFFRecordInfo&, int, std::vector<float>& h) { h = taps; };
        DAFFReader r;
        ASSERT_EQ(Open(r, BuildDAFF(f)), DAFF_NO_ERROR);
        DAFFContentIR* ir = r.getContentIR();
        int z = -1, l = -1;
        // The bounds are the zero offset and the effective length, read from record 3's
        // descriptor. The minimum and maximum over all records agree with them because every
        // record has the same taps.
        ASSERT_EQ(ir->getEffectiveFilterBounds(3, 0, z, l), DAFF_NO_ERROR);
        EXPECT_EQ(z, 4);
        EXPECT_EQ(l, 4);
        EXPECT_EQ(ir->getMinEffectiveFilterOffset(), 4);
        EXPECT_EQ(ir->getMaxEffectiveFilterLength(), 4);
        float h[8];
        ASSERT_EQ(ir->getFilterCoeffs(3, 0, h), DAFF_NO_ERROR);
        for (int k = 0; k < 8; ++k) {
            // Integer formats should return each tap rounded to a multiple of 1/scale: 0.5 * 32767
            // is 16383.5, which becomes 16384 and reads back as 16384/32767.
            float want = c.scale > 0 ? (float)(std::round(taps[k] * c.scale) / c.scale) : taps[k];
            EXPECT_NEAR(h[k], want, 1e-6) << k;
        }
    }
}

TEST(DAFFReader, SampleFileHasItsThirdOctaveOmniSpectrum) {
    DAFFReader r;
    // openFile keeps the path it was given. After closeFile, both the content and the properties
    // accessors return null.
    ASSERT_EQ(r.openFile(kSample), DAFF_NO_ERROR);
    EXPECT_EQ(r.getFilename(), kSample);
    EXPECT_EQ(r.getContentType(), DAFF_MAGNITUDE_SPECTRUM);
    const DAFFProperties* p = r.getProperties();
    EXPECT_EQ(p->getNumberOfChannels(), 1);
    EXPECT_EQ(p->getNumberOfRecords(), 266);
    EXPECT_EQ(p->getAlphaResolution(), 15.0f);
    EXPECT_EQ(p->getBetaResolution(), 15.0f);
    EXPECT_EQ(r.getNumberOfMetadataSets(), 1);
    DAFFContentMS* ms = r.getContentMS();
    ASSERT_NE(ms, nullptr);
    ASSERT_EQ(ms->getNumFrequencies(), 31);
    EXPECT_EQ(ms->getFrequencies()[0], 20.0f);
    EXPECT_EQ(ms->getFrequencies()[30], 20000.0f);
    std::vector<float> m(31);
    for (int rec = 0; rec < 266; ++rec) {
        ASSERT_EQ(ms->getMagnitudes(rec, 0, m.data()), DAFF_NO_ERROR);
        // Every magnitude of each of the 266 records is exactly 1, so reading from a wrong offset
        // would show at once.
        for (float v : m) ASSERT_EQ(v, 1.0f) << rec;
    }
    r.closeFile();
    EXPECT_FALSE(r.isFileOpened());
    EXPECT_EQ(r.getContent(), nullptr);
    EXPECT_EQ(r.getProperties(), nullptr);
}

TEST(DAFFReader, NearestNeighbourFollowsTheGridWithTheAlphaWrapFixed) {
    DAFFReader r;
    ASSERT_EQ(Open(r, BuildDAFF(DAFFIRFile::Recipe(1))), DAFF_NO_ERROR);
    // Grid of 30-degree steps. Record 0 is the beta-0 pole, then come rings of 12 records each,
    // with the equator ring starting at 25, and 61 is the other pole. In the object view, azimuth
    // a is alpha a mod 360 and elevation e is beta e + 90. Halfway cases go up: azimuth 15 gives
    // 26, and -15 (alpha 345) goes up to 360 and wraps to 25. Elevation 45 (beta 135) takes ring
    // 150, whose alpha-30 record is 50.
    DAFFContentIR* ir = r.getContentIR();
    struct Case {
        int view;
        float a, b;
        int record;
        bool oob;
    } cases[] = {
        {DAFF_OBJECT_VIEW, 0, 0, 25, false},     {DAFF_OBJECT_VIEW, 90, 0, 28, false},
        {DAFF_OBJECT_VIEW, -90, 0, 34, false},   {DAFF_OBJECT_VIEW, 180, 0, 31, false},
        {DAFF_OBJECT_VIEW, -180, 0, 31, false},  {DAFF_OBJECT_VIEW, 0, 90, 61, false},
        {DAFF_OBJECT_VIEW, 0, -90, 0, false},    {DAFF_OBJECT_VIEW, 14.9f, 0, 25, false},
        {DAFF_OBJECT_VIEW, 15, 0, 26, false},    {DAFF_OBJECT_VIEW, -10, 0, 25, false},
        {DAFF_OBJECT_VIEW, -15, 0, 25, false},   {DAFF_OBJECT_VIEW, -16, 0, 36, false},
        {DAFF_OBJECT_VIEW, 30, 44.9f, 38, false}, {DAFF_OBJECT_VIEW, 30, 45, 50, false},
        {DAFF_OBJECT_VIEW, 0, 75, 61, false},    {DAFF_OBJECT_VIEW, 200, 10, 32, false},
        // Angles outside the usual ranges: azimuth wrapped, elevation clamped.
        {DAFF_OBJECT_VIEW, 370, 0, 25, false},   {DAFF_OBJECT_VIEW, -350, 0, 25, false},
        {DAFF_OBJECT_VIEW, 810, 0, 28, false},   {DAFF_OBJECT_VIEW, 0, 100, 61, false},
        {DAFF_OBJECT_VIEW, 45, -1000, 0, false}, {DAFF_OBJECT_VIEW, NAN, INFINITY, 25, false},
        {DAFF_DATA_VIEW, 0, 90, 25, false},      {DAFF_DATA_VIEW, 350, 90, 25, false},
        {DAFF_DATA_VIEW, -90, 90, 34, false},    {DAFF_DATA_VIEW, 0, 270, 31, false},
        {DAFF_DATA_VIEW, 90, 180, 61, false},    {DAFF_DATA_VIEW, 0, -20, 0, true},
    };
    for (const Case& c : cases) {
        int rec = -1;
        // The flag starts opposite to its expected value, so the test fails unless the call writes
        // it.
        bool oob = !c.oob;
        ir->getNearestNeighbour(c.view, c.a, c.b, rec, oob);
        EXPECT_EQ(rec, c.record) << c.view << " " << c.a << " " << c.b;
        EXPECT_EQ(oob, c.oob) << c.view << " " << c.a << " " << c.b;
        // RecordOf decodes the tap stored in the chosen record, so the returned index must also
        // match the data behind it.
        EXPECT_EQ(RecordOf(ir, rec), c.record);
    }
    int rec = -1;
    // Called without the flag argument. Extreme finite angles still yield a valid record:
    // elevation -1e30 lands on the beta-0 pole.
    ir->getNearestNeighbour(DAFF_OBJECT_VIEW, 1e30f, -1e30f, rec);
    EXPECT_EQ(rec, 0);

    DAFFIRFile yawed = DAFFIRFile::Recipe(1);
    // A 90-degree yaw turns the grid. Azimuth 0 now finds record 28, the alpha-90 record, and
    // azimuth 90 finds 31, while the pole stays at 61.
    yawed.grid.yaw = 90;
    DAFFReader y;
    ASSERT_EQ(Open(y, BuildDAFF(yawed)), DAFF_NO_ERROR);
    struct Yaw {
        float az, el;
        int record;
    } yawCases[] = {{0, 0, 28}, {90, 0, 31}, {0, 90, 61}, {-45, 10, 27}};
    for (const Yaw& c : yawCases) {
        y.getContentIR()->getNearestNeighbour(DAFF_OBJECT_VIEW, c.az, c.el, rec);
        EXPECT_EQ(rec, c.record) << c.az << " " << c.el;
    }
}

TEST(DAFFReader, EveryRecordIsItsOwnNearestNeighbour) {
    struct Grid {
        const char* name;
        DAFFGrid g;
    } grids[] = {
        {"sphere", DAFFGrid()},
        {"rotated", [] { DAFFGrid g; g.yaw = 30; g.roll = 20; g.pitch = -10; return g; }()},
        {"upper hemisphere", [] { DAFFGrid g; g.betaStart = 90; g.betaPoints = 4; return g; }()},
        {"partial alpha", [] { DAFFGrid g; g.alphaEnd = 90; g.alphaPoints = 4; g.betaStart = 30; g.betaEnd = 150; g.betaPoints = 5; return g; }()},
        {"single ring", [] { DAFFGrid g; g.betaStart = 90; g.betaEnd = 90; g.betaPoints = 1; return g; }()},
    };
    // For each grid shape, the coordinates a record reports in either view must lead back to that
    // same record.
    for (const Grid& gc : grids) {
        SCOPED_TRACE(gc.name);
        DAFFIRFile f = DAFFIRFile::Recipe(1);
        f.grid = gc.g;
        DAFFReader r;
        ASSERT_EQ(Open(r, BuildDAFF(f)), DAFF_NO_ERROR);
        DAFFContentIR* ir = r.getContentIR();
        // The count RecordCount computes from the grid description must equal the count the reader
        // derives from the file.
        ASSERT_EQ(ir->getNumberOfRecords(), gc.g.RecordCount());
        for (int rec = 0; rec < ir->getNumberOfRecords(); ++rec) {
            float az, el, alpha, beta;
            ASSERT_EQ(ir->getRecordCoords(rec, DAFF_OBJECT_VIEW, az, el), DAFF_NO_ERROR);
            ASSERT_EQ(ir->getRecordCoords(rec, DAFF_DATA_VIEW, alpha, beta), DAFF_NO_ERROR);
            int found = -1;
            ir->getNearestNeighbour(DAFF_OBJECT_VIEW, az, el, found);
            EXPECT_EQ(found, rec) << az << " " << el;
            ir->getNearestNeighbour(DAFF_DATA_VIEW, alpha, beta, found);
            EXPECT_EQ(found, rec) << alpha << " " << beta;
        }
        float a, b;
        // One past the last record is refused in coordinate lookups as well.
        EXPECT_EQ(ir->getRecordCoords(ir->getNumberOfRecords(), DAFF_DATA_VIEW, a, b), DAFF_INVALID_INDEX);
    }
    // Outside a partial grid: the nearest edge, flagged.
    DAFFIRFile f = DAFFIRFile::Recipe(1);
    f.grid.alphaEnd = 90;
    f.grid.alphaPoints = 4;
    f.grid.betaStart = 90;
    f.grid.betaPoints = 4;
    DAFFReader r;
    ASSERT_EQ(Open(r, BuildDAFF(f)), DAFF_NO_ERROR);
    struct Case {
        float alpha, beta;
        int record;
    } cases[] = {{100, 90, 3}, {350, 90, 0}, {200, 120, 7}, {60, 45, 2}, {0, 180, 12}};
    for (const Case& c : cases) {
        int rec = -1;
        bool oob = false;
        r.getContentIR()->getNearestNeighbour(DAFF_DATA_VIEW, c.alpha, c.beta, rec, oob);
        EXPECT_EQ(rec, c.record) << c.alpha << " " << c.beta;
        EXPECT_EQ(oob, c.alpha > 90 || c.beta < 90);
    }
}

TEST(DAFFReader, RefusesBrokenFilesWithTheirErrorCodes) {
    // Each case copies the good two-channel file, changes one thing and expects that error. A
    // failed open must leave no file marked open and no content behind.
    const std::vector<uint8_t> good = BuildDAFF(DAFFIRFile::Recipe(2));
    const DAFFLayout L = DAFFLayoutOf(good);
    // Fields are patched relative to the sections. In the main header, mh + 12 is the record count
    // and mh + 16 the filter length. In the block table at byte 10, each 20-byte entry holds the
    // id at +0, the offset at +4 and the size at +12.
    const size_t mh = L.mainHeader, ch = L.contentHeader, dsc = L.descriptors;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> mutate;
        int error;
    } cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, DAFF_INVALID_FILE},
        {"cut in file header", [](std::vector<uint8_t>& b) { b.resize(9); }, DAFF_INVALID_FILE},
        {"signature", [](std::vector<uint8_t>& b) { b[1] = 'X'; }, DAFF_INVALID_FILE},
        {"version 105", [](std::vector<uint8_t>& b) { PutI32(b, 2, 105); }, DAFF_FILE_FORMAT_VERSION_UNSUPPORTED},
        {"no blocks", [](std::vector<uint8_t>& b) { PutI32(b, 6, 0); }, DAFF_INVALID_FILE},
        {"huge block table", [](std::vector<uint8_t>& b) { PutI32(b, 6, 0x7fffffff); }, DAFF_INVALID_FILE},
        {"cut in block table", [](std::vector<uint8_t>& b) { b.resize(50); }, DAFF_INVALID_FILE},
        {"block inside table", [](std::vector<uint8_t>& b) { PutU64(b, 10 + 20 * 3 + 4, 20); }, DAFF_INVALID_FILE},
        {"main header twice", [](std::vector<uint8_t>& b) { PutI32(b, 30, 1); }, DAFF_INVALID_FILE},
        {"cut in main header", [mh](std::vector<uint8_t>& b) { b.resize(mh + 59); }, DAFF_INVALID_FILE},
        {"content type 5", [mh](std::vector<uint8_t>& b) { PutI32(b, mh, 5); }, DAFF_UNKNOWN_CONTENT_TYPE},
        {"quantization 3", [mh](std::vector<uint8_t>& b) { PutI32(b, mh + 4, 3); }, DAFF_UNKNOWN_QUANTIZATION},
        {"no channels", [mh](std::vector<uint8_t>& b) { PutI32(b, mh + 8, 0); }, DAFF_INVALID_MAIN_HEADER_PARAMETER},
        {"filter too long", [mh](std::vector<uint8_t>& b) { PutI32(b, mh + 16, 0x7fffffff); }, DAFF_INVALID_MAIN_HEADER_PARAMETER},
        // Counts the file cannot hold are refused before anything is built from them.
        {"filter longer than the file", [mh](std::vector<uint8_t>& b) { PutI32(b, mh + 16, 1 << 20); }, DAFF_INVALID_MAIN_HEADER_PARAMETER},
        {"records beyond the file", [mh](std::vector<uint8_t>& b) { PutI32(b, mh + 12, 0x7fffffff); }, DAFF_INVALID_MAIN_HEADER_PARAMETER},
        {"huge grid on a header alone", [](std::vector<uint8_t>& b) { b = HeaderOnly(1, 0x7fffffff); }, DAFF_INVALID_MAIN_HEADER_PARAMETER},
        {"cut in the descriptors", [dsc](std::vector<uint8_t>& b) { b.resize(dsc + 100); }, DAFF_FILE_CORRUPTED},
        {"orientation NaN", [mh](std::vector<uint8_t>& b) { PutF32(b, mh + 52, NAN); }, DAFF_INVALID_MAIN_HEADER_PARAMETER},
        {"alpha start 360", [mh](std::vector<uint8_t>& b) { PutF32(b, mh + 28, 360); }, DAFF_INVALID_ALPHA_ANGLES},
        {"alpha end NaN", [mh](std::vector<uint8_t>& b) { PutF32(b, mh + 32, NAN); }, DAFF_INVALID_ALPHA_ANGLES},
        {"beta start > end", [mh](std::vector<uint8_t>& b) { PutF32(b, mh + 40, 170); PutF32(b, mh + 44, 160); }, DAFF_INVALID_BETA_ANGLES},
        {"beta rings on one angle", [mh](std::vector<uint8_t>& b) { PutF32(b, mh + 44, 0); }, DAFF_INVALID_BETA_ANGLES},
        {"records off the grid", [mh](std::vector<uint8_t>& b) { PutI32(b, mh + 12, 61); }, DAFF_FILE_CORRUPTED},
        {"content header cut", [](std::vector<uint8_t>& b) { PutU64(b, 10 + 20 + 12, 8); }, DAFF_FILE_CORRUPTED},
        {"negative sample rate", [ch](std::vector<uint8_t>& b) { PutF32(b, ch, -1); }, DAFF_INVALID_CONTENT_PARAMETER},
        {"offset beyond filter", [ch](std::vector<uint8_t>& b) { PutI32(b, ch + 4, 5); }, DAFF_INVALID_CONTENT_PARAMETER},
        {"descriptors short", [](std::vector<uint8_t>& b) { PutU64(b, 10 + 40 + 12, 20 * 123); }, DAFF_FILE_CORRUPTED},
        {"data block missing", [](std::vector<uint8_t>& b) { PutI32(b, 10 + 60, 9); }, DAFF_FILE_CORRUPTED},
        {"data past file end", [](std::vector<uint8_t>& b) { b.pop_back(); }, DAFF_FILE_CORRUPTED},
        {"sample offset past data", [dsc](std::vector<uint8_t>& b) { PutU64(b, dsc + 20 * 123 + 4, 1ULL << 62); }, DAFF_FILE_CORRUPTED},
        {"zeros plus length > filter", [dsc](std::vector<uint8_t>& b) { PutI32(b, dsc + 20 * 7 + 12, 1); }, DAFF_FILE_CORRUPTED},
        {"negative length", [dsc](std::vector<uint8_t>& b) { PutI32(b, dsc + 16, -4); }, DAFF_FILE_CORRUPTED},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        c.mutate(b);
        DAFFReader r;
        EXPECT_EQ(Open(r, b), c.error) << c.name;
        // A refusal part-way through reading must not leave a half-built reader behind.
        EXPECT_FALSE(r.isFileOpened()) << c.name;
        EXPECT_EQ(r.getContent(), nullptr) << c.name;
    }

    // Spectrum and metadata faults.
    const std::vector<uint8_t> spectrum = BuildDAFF(DAFFSpectrumFile::Recipe());
    const DAFFLayout S = DAFFLayoutOf(spectrum);
    // The spectrum cases change the quantization, the frequency count, the metadata type, the key
    // count and the block ids. Each one must be caught while reading the headers or metadata.
    const size_t sc = S.contentHeader, md = S.metadata;
    Case spectrumCases[] = {
        {"integer spectrum", [&](std::vector<uint8_t>& b) { PutI32(b, S.mainHeader + 4, 0); }, DAFF_UNKNOWN_QUANTIZATION},
        {"no frequencies", [sc](std::vector<uint8_t>& b) { PutI32(b, sc + 4, 0); }, DAFF_INVALID_CONTENT_PARAMETER},
        {"frequencies past header", [sc, &S](std::vector<uint8_t>& b) { PutI32(b, sc + 4, 99); PutI32(b, S.mainHeader + 16, 99); }, DAFF_FILE_CORRUPTED},
        {"metadata type 7", [md](std::vector<uint8_t>& b) { PutI32(b, md + 4, 7); }, DAFF_UNKNOWN_METADATA_TYPE},
        {"metadata string unterminated", [](std::vector<uint8_t>& b) { b.back() = 'x'; }, DAFF_FILE_CORRUPTED},
        {"metadata key count too large", [md](std::vector<uint8_t>& b) { PutI32(b, md, 1000); }, DAFF_FILE_CORRUPTED},
        {"two metadata blocks", [](std::vector<uint8_t>& b) { PutI32(b, 10 + 60, 5); }, DAFF_FILE_CORRUPTED},
    };
    for (const Case& c : spectrumCases) {
        std::vector<uint8_t> b = spectrum;
        c.mutate(b);
        DAFFReader r;
        EXPECT_EQ(Open(r, b), c.error) << c.name;
    }

    DAFFReader r;
    // A missing path and a directory both give not found, while a text file fails the signature
    // check.
    EXPECT_EQ(r.openFile(std::string(ORVEX_BINARY_DIR) + "/no such file.daff"), DAFF_FILE_NOT_FOUND);
    EXPECT_EQ(r.openFile(ORVEX_BINARY_DIR), DAFF_FILE_NOT_FOUND);
    EXPECT_EQ(r.openFile(std::string(ORVEX_SOURCE_DIR) + "/CMakeLists.txt"), DAFF_INVALID_FILE);
    ASSERT_EQ(Open(r, BuildDAFF(DAFFIRFile::Recipe(1))), DAFF_NO_ERROR);
    // Opening while a file is already open fails with a modal error and keeps the first file's
    // content. After closeFile the same open succeeds.
    EXPECT_EQ(r.openFile(kSample), DAFF_MODAL_ERROR);
    EXPECT_EQ(r.getContentType(), DAFF_IMPULSE_RESPONSE);
    r.closeFile();
    EXPECT_EQ(r.openFile(kSample), DAFF_NO_ERROR);

    DAFFReader v;
    std::vector<uint8_t> old = good;
    // The version is stored before it is refused, so a caller can still report it.
    PutI32(old, 2, 105);
    EXPECT_EQ(Open(v, old), DAFF_FILE_FORMAT_VERSION_UNSUPPORTED);
    EXPECT_EQ(v.getFileFormatVersion(), 105);
}

TEST(DAFFReader, ErrorTexts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {10001, "Modal error"},
        {10002, "Invalid file (wrong signature, etc.)"},
        {10003, "Invalid main header parameter (num channels, etc. )"},
        {10004, "File has unkown content type (IR, MS, DFT, etc)"},
        {10005, "Invalid alpha angles or range problem"},
        {10006, "Invalid beta angles or range problem"},
        {10007, "Data uses unrecognized or wrong quantization"},
        {10008, "File format version not supported"},
        {10009, "Content parameter invalid (sampling rate, num supporting frequencies, etc)"},
        {10010, "File not found"},
        {10011, "Metadata type unkown (valid: bool, int, double, string)"},
        {10012, "File corrupted"},
        {10013, "Invalid index"},
        {4711, "Undefined error code '4711' encountered"},
    };
    // Codes 10001 to 10013 each map to a fixed text. Any other code gets a text naming the number.
    for (const Case& c : cases) EXPECT_EQ(DAFFUtils::StrError(c.code), c.text);
}

TEST(DAFFReader, OtherSpectraAreCheckedAndReportTheirType) {
    // Content types 2 and 3 open and report their type, but neither typed accessor returns them.
    // The base content still answers grid queries, so azimuth 0 at elevation 0 finds record 25.
    for (int type : {2, 3}) {
        DAFFSpectrumFile f = DAFFSpectrumFile::Recipe();
        f.contentType = type;
        DAFFReader r;
        ASSERT_EQ(Open(r, BuildDAFF(f)), DAFF_NO_ERROR) << type;
        EXPECT_EQ(r.getContentType(), type);
        EXPECT_NE(r.getContent(), nullptr);
        EXPECT_EQ(r.getContentMS(), nullptr);
        EXPECT_EQ(r.getContentIR(), nullptr);
        int rec = -1;
        r.getContent()->getNearestNeighbour(DAFF_OBJECT_VIEW, 0, 0, rec);
        EXPECT_EQ(rec, 25);
    }
}

// Truncated and bit-flipped files are refused or read without touching
// memory outside the file (run under AddressSanitizer).
TEST(DAFFReader, SurvivesTruncatedAndCorruptedFiles) {
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(ReadAll(kSample));
    // This exact size confirms the sample was found and read whole before it is used as a seed.
    ASSERT_EQ(seeds[0].size(), 36658u);
    seeds.push_back(BuildDAFF(DAFFIRFile::Recipe(1)));
    // The seeds cover the sample file, a one-channel impulse response, a two-channel quantization
    // 1 file with trimmed zeros, a quantization 0 hemisphere, a spectrum and content type 3, so
    // each reader path is corrupted.
    DAFFIRFile two = DAFFIRFile::Recipe(2);
    two.quantization = 1;
    two.trimZeros = true;
    two.filterLength = 8;
    seeds.push_back(BuildDAFF(two));
    DAFFIRFile i16 = DAFFIRFile::Recipe(1);
    i16.quantization = 0;
    i16.grid.betaStart = 90;
    i16.grid.betaPoints = 4;
    seeds.push_back(BuildDAFF(i16));
    seeds.push_back(BuildDAFF(DAFFSpectrumFile::Recipe()));
    DAFFSpectrumFile mps = DAFFSpectrumFile::Recipe();
    mps.contentType = 3;
    seeds.push_back(BuildDAFF(mps));

    // A fixed seed makes the flips the same on every run, so a failure can be repeated.
    std::mt19937 rng(12345);
    size_t opened = 0, refused = 0;
    // A refused file must return a code within the reader's error range. A file that opens must
    // give a valid record for every nearest-neighbour query and read every record and channel
    // without error.
    auto exercise = [&](const std::vector<uint8_t>& b) {
        DAFFReader r;
        int err = Open(r, b);
        if (err != DAFF_NO_ERROR) {
            EXPECT_TRUE(err >= DAFF_MODAL_ERROR && err <= DAFF_INVALID_INDEX) << err;
            ++refused;
            return;
        }
        ++opened;
        DAFFContent* c = r.getContent();
        const int R = c->getNumberOfRecords(), C = c->getNumberOfChannels();
        for (float az = -180; az <= 180; az += 45)
            for (float el = -90; el <= 90; el += 45) {
                int rec = -1;
                c->getNearestNeighbour(DAFF_OBJECT_VIEW, az, el, rec);
                ASSERT_GE(rec, 0);
                ASSERT_LT(rec, R);
            }
        if (DAFFContentIR* ir = r.getContentIR()) {
            std::vector<float> h(ir->getFilterLength());
            for (int rec = 0; rec < R; ++rec)
                for (int ch = 0; ch < C; ++ch) {
                    ASSERT_EQ(ir->getFilterCoeffs(rec, ch, h.data()), DAFF_NO_ERROR);
                }
        }
        if (DAFFContentMS* ms = r.getContentMS()) {
            std::vector<float> m(ms->getNumFrequencies());
            for (int rec = 0; rec < R; ++rec)
                for (int ch = 0; ch < C; ++ch) {
                    ASSERT_EQ(ms->getMagnitudes(rec, ch, m.data()), DAFF_NO_ERROR);
                }
        }
    };
    for (const std::vector<uint8_t>& seed : seeds) {
        // Every prefix up to 400 bytes is tried, then every 61st, so cuts fall inside each header
        // field while long files stay quick.
        for (size_t n = 0; n < seed.size(); n += (n < 400 ? 1 : 61)) exercise(std::vector<uint8_t>(seed.begin(), seed.begin() + n));
        for (int i = 0; i < 1500; ++i) {
            std::vector<uint8_t> b = seed;
            // Each copy gets one to four single-bit flips.
            int flips = 1 + (int)(rng() % 4);
            for (int k = 0; k < flips; ++k) {
                // Most flips land in the headers, tables and descriptors, where they matter.
                size_t limit = (rng() % 4 == 0) ? b.size() : std::min<size_t>(b.size(), 1500);
                b[rng() % limit] ^= (uint8_t)(1u << (rng() % 8));
            }
            exercise(b);
        }
    }
    // Both counts must exceed 1000, so the corruption exercises both the refusal path and the full
    // read path.
    EXPECT_GT(opened, 1000u);
    EXPECT_GT(refused, 1000u);
}
