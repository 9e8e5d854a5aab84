/*
 * Tests TRay's one-line text record. Save and FormatLine write the index, weight, direction,
 * reflection count, start direction, band energies and ID in fixed printf formats, and Read,
 * GetFromFile and ParseLine read such lines back. RoundTrip is checked against a real
 * Save-then-Read through a file, and RoundTripKeeps against a bitwise comparison. Further tests
 * cover copies and moves, the energy helpers, and the SubRayCmp_Index and Dist_cmp orderings. The
 * helpers build sample rays and capture a saved line through a temporary file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ProjectFiles.h"
#include "TRay.h"

namespace {

// Builds a direction of length 1 from an azimuth and an elevation in degrees.
TDirection Dir(float az, float el) {
    TDirection d;
    d.Set(az, el, 1.0f);
    return d;
}

// Runs Save into a fresh temporary file and returns the file's text, so tests compare the exact
// characters Save wrote.
std::string SavedLine(TRay& r) {
    TempFolder dir;
    std::string path = dir.File("line.txt");
    FILE* f = fopen(path.c_str(), "wt");
    r.Save(f);
    fclose(f);
    return ReadTextFile(path);
}

// Energies fall with the band and shift with the index, so records written in sequence differ. For
// 3 bands and index 7 they are 0.507, 0.257 and about 0.174.
TRay Sample(unsigned bands, unsigned index, int id) {
    std::vector<float> e(bands);
    for (unsigned b = 0; b < bands; b++) e[b] = 0.5f / (float)(b + 1) + (float)index * 1e-3f;
    TRay r(bands);
    r.Set(index, e.data(), Dir(12.5f, -30.25f), 3, 0.75f, Dir(200.0f, 10.0f));
    r.SetId(id);
    return r;
}

// Compares every field a line holds. Spectra need only match within a relative 1e-5, because %g
// keeps six significant digits.
void ExpectSame(const TRay& a, const TRay& b) {
    EXPECT_EQ(a.index, b.index);
    EXPECT_FLOAT_EQ(a.fatordist, b.fatordist);
    EXPECT_FLOAT_EQ(a.dir.azim, b.dir.azim);
    EXPECT_FLOAT_EQ(a.dir.elev, b.dir.elev);
    EXPECT_EQ(a.reflections, b.reflections);
    EXPECT_FLOAT_EQ(a.startDir.azim, b.startDir.azim);
    EXPECT_FLOAT_EQ(a.startDir.elev, b.startDir.elev);
    EXPECT_EQ(a.GetId(), b.GetId());
    ASSERT_EQ(a.GetNumBands(), b.GetNumBands());
    for (unsigned k = 0; k < a.GetNumBands(); k++) EXPECT_NEAR(a.spectrum[k], b.spectrum[k], 1e-5f * a.spectrum[k]);
}

}  // namespace

// Only the arrival azimuth is wrapped. The start direction's -10 is written as -10.000, and the
// energies appear in %g form, so whole numbers have no decimals and 0.125 stays 0.125.
TEST(TRayLines, SavedLineWrapsTheAzimuthAndHoldsEveryField) {
    struct Case {
        float az;
        const char* shown;
    } cases[] = {{-30, "330.000"}, {725, "5.000"}, {360, "0.000"}, {-400, "-40.000"}, {359.5f, "359.500"}};
    for (const Case& c : cases) {
        TRay r(9);
        float e[9] = {1, 2, 3, 4, 5, 6, 7, 8, 0.125f};
        r.Set(441, e, Dir(0.0f, 4.0f), 2, 0.5f, Dir(-10.0f, 20.0f));
        r.dir.azim = c.az;  // Save wraps once
        r.SetId(17);
        std::string expected = std::string("441 0.500000 ") + c.shown + " 4.000 2 -10.000 20.000 1 2 3 4 5 6 7 8 0.125 17\n";
        // The azimuth is streamed with a failure, since every case shares the same index and ID.
        EXPECT_EQ(SavedLine(r), expected) << c.az;
    }
}

TEST(TRayLines, LinesReadBackInOrderAndByNumber) {
    TempFolder dir;
    for (bool crlf : {false, true}) {
        std::string path = dir.File(crlf ? "crlf.txt" : "lf.txt");
        FILE* f = fopen(path.c_str(), "wt");
        std::vector<TRay> written;
        for (unsigned i = 0; i < 5; i++) {
            written.push_back(Sample(9, 100 + i, (int)i));
            written.back().Save(f);
        }
        fclose(f);
        // Rewrites the file with CRLF line ends, so Read must accept a carriage return before each
        // newline.
        if (crlf) WriteTextFile(path, WithCrLf(ReadTextFile(path)));

        f = fopen(path.c_str(), "rt");
        TRay r(9);
        std::vector<TRay> read;
        int status;
        while ((status = r.Read(f)) == 1) read.push_back(r);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(read.size(), written.size());
        for (size_t i = 0; i < read.size(); i++) ExpectSame(read[i], written[i]);

        // By number, from the middle of the file: the position stays.
        rewind(f);
        ASSERT_EQ(r.Read(f), 1);
        ASSERT_EQ(r.Read(f), 1);
        // Position after the second record. GetFromFile must fetch record k counting from zero and
        // put the file back here each time, including when k = 5 is past the last of the five
        // records.
        long pos = ftell(f);
        for (unsigned k : {0u, 4u, 2u}) {
            ASSERT_TRUE(r.GetFromFile(f, k));
            ExpectSame(r, written[k]);
            EXPECT_EQ(ftell(f), pos);
        }
        EXPECT_FALSE(r.GetFromFile(f, 5));
        EXPECT_EQ(ftell(f), pos);
        // Sequential reading then goes on with the third line, record 2, as if the lookups never
        // happened.
        ASSERT_EQ(r.Read(f), 1);
        ExpectSame(r, written[2]);
        fclose(f);
    }
}

TEST(TRayLines, MalformedLinesAreReportedAndSkippedNeverLoopedOn) {
    ErrorLog log;
    TempFolder dir;
    TRay good = Sample(3, 7, 1);
    // One good three-band line as Save writes it, newline included.
    std::string goodLine = SavedLine(good);
    const char* bad[] = {
        "",                                          // empty line
        "7 0.5 1 2 3 4 5 0.1 0.2 1\n",               // a band short
        "7 0.5 1 2 3 4 5 0.1 0.2 0.3 0.4 1\n",       // a band too many
        "7 0.5 1 2 x 4 5 0.1 0.2 0.3 1\n",           // not a number
        "-7 0.5 1 2 3 4 5 0.1 0.2 0.3 1\n",          // negative index
        "7 0.5 1 2 3 4 5 0.1 0.2 0.3 1.5\n",         // fractional ID
        "7,0 0.5 1 2 3 4 5 0.1 0.2 0.3 1\n",         // decimal comma
    };
    for (const char* line : bad) {
        std::string path = dir.File("bad.txt");
        // A bad line between two good ones, the last good one without a line end.
        WriteTextFile(path, goodLine + line + (line[0] ? "" : "\n") + goodLine.substr(0, goodLine.size() - 1));
        FILE* f = fopen(path.c_str(), "rt");
        TRay r(3);
        log.Clear();
        EXPECT_EQ(r.Read(f), 1);
        r.SetId(99);
        // A rejected line gives -1 and is consumed, so the next Read reaches the following good
        // line instead of failing on the same text again.
        EXPECT_EQ(r.Read(f), -1) << line;
        EXPECT_EQ(r.GetId(), 99) << "a rejected line leaves the record as it was";
        EXPECT_TRUE(log.Has("Invalid ray line")) << line;
        EXPECT_EQ(r.Read(f), 1) << line;
        ExpectSame(r, good);
        // At end of file, repeated reads keep returning 0 rather than an error.
        EXPECT_EQ(r.Read(f), 0);
        EXPECT_EQ(r.Read(f), 0);
        fclose(f);
    }
}

TEST(TRayLines, LineIsWhatPrintfWouldWrite) {
    // Random bit patterns (every float kind: zeros, subnormals, infinities,
    // NaNs), values of ordinary size and exact halves at the shown precision.
    std::mt19937 rng(7);
    // Draws one float of a randomly chosen kind for the comparison with snprintf.
    auto anyFloat = [&]() {
        const uint32_t bits = (uint32_t)rng();
        float v;
        memcpy(&v, &bits, sizeof v);
        switch (rng() % 4) {
            case 0: return v;
            // An integer below 2^24 times a power of two from 2^-64 to 2^-1, which a float holds
            // exactly.
            case 1: return (float)std::ldexp((double)(rng() % (1u << 24)), (int)(rng() % 64) - 64);
            case 2: return (float)((double)(rng() % 720000) / 1000.0 - 360.0 + 0.0005);  // halves at 3 decimals
            // Multiples of 1/4096 are exact floats. Some sit exactly halfway at six decimals, for
            // example 1/128 = 0.0078125 between 0.007812 and 0.007813.
            default: return (float)((double)(rng() % 4096) / 4096.0);                   // halves at 6 decimals
        }
    };
    for (int k = 0; k < 20000; k++) {
        TRay r(9);
        r.index = (unsigned)rng();
        r.fatordist = anyFloat();
        r.dir.Set(anyFloat(), anyFloat(), 1.0f);
        r.startDir.Set(anyFloat(), anyFloat(), 1.0f);
        r.reflections = (int)rng();
        r.SetId((int)rng());
        for (unsigned b = 0; b < 9; b++) r.spectrum[b] = anyFloat();
        std::string expected(2048, '\0');
        // The expected text is built with the same formats: %u index, %1.6f weight, %1.3f angles,
        // %d reflections, %g per band and %d ID.
        int n = snprintf(&expected[0], expected.size(), "%u %1.6f %1.3f %1.3f %d %1.3f %1.3f ", r.index,
                         r.fatordist, r.dir.azim, r.dir.elev, r.reflections, r.startDir.azim, r.startDir.elev);
        for (unsigned b = 0; b < 9; b++) n += snprintf(&expected[n], expected.size() - n, "%g ", r.spectrum[b]);
        n += snprintf(&expected[n], expected.size() - n, "%d\n", r.GetId());
        expected.resize(n);

        char line[2048];
        // Like snprintf, FormatLine returns the full length of the line, not counting the
        // terminator.
        ASSERT_EQ(r.FormatLine(line, sizeof line), (size_t)n);
        ASSERT_EQ(std::string(line), expected);
        // A short buffer holds the start of the line.
        char cut[40];
        // The room ranges from 1 to 40. With room 1 only the terminator fits, so the expected
        // prefix is empty.
        const size_t room = 1 + rng() % sizeof cut;
        ASSERT_EQ(r.FormatLine(cut, room), (size_t)n);
        ASSERT_EQ(std::string(cut), expected.substr(0, room - 1));
    }
}

TEST(TRayLines, RoundTripGivesWhatAFileWouldGiveBack) {
    ErrorLog log;  // the record of too many bands for a ray line is reported
    TempFolder dir;
    struct Case {
        unsigned bands;
        float azim, weight, energy;
    } cases[] = {
        {9, 12.3456f, 0.1234567f, 1.2345678e-7f},  // rounded to the line's precision
        {9, 359.9996f, 1.0f, 0.5f},                // shown as 360.000, read back as 360
        {9, -0.0f, 0.5f, -0.0f},                   // negative zeros
        {9, 725.0f, 123456.789f, 3e38f},           // wrapped; large values
        {9, 10.0f, 0.25f, 1.4e-44f},               // an energy far below the normal range
        {80, 10.0f, 0.25f, -3.4e38f},              // a line longer than 1024 characters: does not read back
    };
    for (const Case& c : cases) {
        std::vector<float> e(c.bands, c.energy);
        // The first band differs from the rest, so a mix-up of bands in the round trip would show.
        e[0] = c.energy * 0.333f;
        TRay original(c.bands);
        original.Set(77, e.data(), Dir(0.0f, -12.3456f), 4, c.weight, Dir(-123.4567f, 5.5f));
        original.dir.azim = c.azim;
        original.SetId(31);

        TRay viaFile(original), viaMemory(original);
        const std::string path = dir.File("round.txt");
        FILE* f = fopen(path.c_str(), "wt");
        viaFile.Save(f);
        fclose(f);
        f = fopen(path.c_str(), "rt");
        const int fileStatus = viaFile.Read(f);
        fclose(f);
        // RoundTrip must return the same status as Save followed by Read through a file. That
        // includes failure for the 80-band line, whose text exceeds 1024 characters.
        EXPECT_EQ(viaMemory.RoundTrip(), fileStatus) << c.azim;
        // After the round trip, both records must also save to identical lines and hold identical
        // fields.
        EXPECT_EQ(SavedLine(viaMemory), SavedLine(viaFile)) << c.azim;
        EXPECT_EQ(viaMemory.fatordist, viaFile.fatordist);
        EXPECT_EQ(viaMemory.dir.azim, viaFile.dir.azim);
        for (unsigned b = 0; b < c.bands; b++) EXPECT_EQ(viaMemory.spectrum[b], viaFile.spectrum[b]) << b;
    }
    EXPECT_TRUE(log.Has("Invalid ray line"));
}

TEST(TRayLines, RoundTripKeepsWhatItSaysItKeeps) {
    // Lines as Save writes them and lines with more digits than it writes;
    // whenever RoundTripKeeps says so, the round trip changes no bit.
    std::mt19937 rng(11);
    auto number = [&](int style) {
        char text[64];
        const double unit = (double)(rng() % (1u << 24)) / (1u << 24);
        switch (style) {
            case 0: snprintf(text, sizeof text, "%1.3f", unit * 360.0 - 90.0); break;               // an angle
            case 1: snprintf(text, sizeof text, "%1.6f", unit); break;                               // a weight
            // Energies are usually scaled by up to 2^-99. One time in sixteen they go down to
            // between 2^-120 and 2^-149, under float's normal range.
            case 2: snprintf(text, sizeof text, "%g", std::ldexp(unit, rng() % 16 ? -(int)(rng() % 100) : -(int)(120 + rng() % 30))); break;  // an energy
            case 3: snprintf(text, sizeof text, "%.9g", unit * 10.0); break;                         // too many digits
            // One time in eight, 359.9996 is added, giving angles from about 360 to 720 that the
            // format must wrap or round to 360.000.
            default: snprintf(text, sizeof text, "%1.3f", unit * 360.0 + (rng() % 8 ? 0.0 : 359.9996)); break;
        }
        return std::string(text);
    };
    unsigned kept = 0, total = 0;
    for (int k = 0; k < 20000; k++) {
        // In half the lines, each field has a one-in-four chance of a nine-significant-digit
        // number the line format cannot keep.
        const int precise = (int)(rng() % 2);  // 1: more digits than the format keeps, now and then
        auto pick = [&](int usual) { return precise && rng() % 4 == 0 ? 3 : usual; };
        std::string line = std::to_string(rng() % 100000) + " " + number(pick(1)) + " " + number(pick(4)) + " " +
                           number(pick(0)) + " " + std::to_string(rng() % 40) + " " + number(pick(0)) + " " + number(pick(0));
        for (int b = 0; b < 9; b++) line += " " + number(pick(2));
        line += " " + std::to_string((int)(rng() % 1000) - 1);
        TRay r(9);
        // Only lines that ParseLine accepts count toward the totals.
        if (r.ParseLine(line.data(), line.size()) != 1) continue;
        total++;
        // Bitwise equality after RoundTrip is demanded only when RoundTripKeeps predicts it for
        // the parsed line.
        if (!r.RoundTripKeeps(line.data(), line.size())) continue;
        kept++;
        TRay back(r);
        ASSERT_EQ(back.RoundTrip(), 1) << line;
        EXPECT_EQ(memcmp(&back.fatordist, &r.fatordist, sizeof(float)), 0) << line;
        EXPECT_EQ(memcmp(&back.dir, &r.dir, sizeof(TDirection)), 0) << line;
        EXPECT_EQ(memcmp(&back.startDir, &r.startDir, sizeof(TDirection)), 0) << line;
        EXPECT_EQ(memcmp(back.spectrum, r.spectrum, 9 * sizeof(float)), 0) << line;
    }
    // Both outcomes must occur: more than a quarter of the lines kept, yet not all, so the
    // generator does produce lines the round trip alters.
    EXPECT_GT(kept, total / 4);
    EXPECT_LT(kept, total);

    // What Save writes for ordinary arrivals needs no round trip.
    TRay ordinary = Sample(9, 1234, 5);
    char text[1024];
    ordinary.FixAzimuth();
    const size_t n = ordinary.FormatLine(text, sizeof text);
    TRay read(9);
    // n - 1 leaves out the trailing newline, which FormatLine's count includes.
    ASSERT_EQ(read.ParseLine(text, n - 1), 1);
    EXPECT_TRUE(read.RoundTripKeeps(text, n - 1));
}

TEST(TRayLines, CopiesAreDeepAndMovesLeaveNothingToFreeTwice) {
    TRay a = Sample(9, 5, 3);
    TRay b(a);
    b.spectrum[0] = 42.0f;
    EXPECT_NE(a.spectrum[0], 42.0f);
    TRay c(2);
    c = a;
    ExpectSame(c, a);
    // Self-assignment must leave the record's contents as they were.
    c = c;
    ExpectSame(c, a);
    TRay moved(std::move(b));
    EXPECT_EQ(moved.spectrum[0], 42.0f);
    // A moved-from record reports zero bands, so destroying both records cannot free one array
    // twice.
    EXPECT_EQ(b.GetNumBands(), 0u);
    TRay target(4);
    target = std::move(moved);
    EXPECT_EQ(target.GetNumBands(), 9u);
    EXPECT_EQ(target.spectrum[0], 42.0f);
    // Records in a growing container are copied or moved many times.
    std::vector<TRay> many;
    // Vector growth reallocates, copying or moving the earlier records each time.
    for (unsigned i = 0; i < 100; i++) many.push_back(Sample(9, i, (int)i));
    for (unsigned i = 0; i < 100; i++) EXPECT_EQ(many[i].index, i);

    // Energies: one band ignored past the count, scaled, summed, reset.
    TRay e(9);
    // Band 9 is past the nine bands 0 to 8, so the call changes nothing.
    e.SetSpectrum(9, 5.0f);
    EXPECT_EQ(e.GetEnergy(), 0.0f);
    for (unsigned k = 0; k < 9; k++) e.SetSpectrum(k, 1.0f);
    e.MultiplyBy(0.5f);
    // Nine bands of 1.0 halved sum to 4.5.
    EXPECT_FLOAT_EQ(e.GetEnergy(), 4.5f);
    e.Reset();
    EXPECT_EQ(e.GetEnergy(), 0.0f);
    // Reset also sets the reflection count to -1.
    EXPECT_EQ(e.reflections, -1);
}

TEST(TRayLines, SubRayIndexOrderIsStrict) {
    auto entry = [](unsigned index, float az, float el) {
        TSubRay s;
        s.Set(Dir(az, el), 0.5f, index, 0, 0, 1);
        return s;
    };
    struct Case {
        TSubRay a, b;
    } before[] = {{entry(10, 5, 2), entry(10, 5, 3)}, {entry(10, 5, 3), entry(10, 6, 0)}, {entry(10, 6, 0), entry(11, 0, 0)}};
    for (const Case& c : before) {
        EXPECT_TRUE(SubRayCmp_Index(c.a, c.b));
        EXPECT_FALSE(SubRayCmp_Index(c.b, c.a));
    }
    TSubRay same = entry(10, 5, 2);
    // Equal entries compare false, as a strict ordering requires.
    EXPECT_FALSE(SubRayCmp_Index(same, entry(10, 5, 2)));
    EXPECT_TRUE(same.IsValid());
    TDist d1{1.0f, 0, 1}, d2{2.0f, 0, 2};
    // d1 and d2 differ in every field, so these checks fix the order of the pair but not which
    // field decides it.
    EXPECT_TRUE(Dist_cmp(d1, d2));
    EXPECT_FALSE(Dist_cmp(d2, d1));
}
