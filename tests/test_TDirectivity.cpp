/*
 * Tests TDirectivity, which answers per-band magnitudes, energies, delays and impulse responses
 * for a direction, either from a built-in analytic pattern chosen by name or from a DAFF file.
 * DAFF files are built per test with BuildDAFF, written by WriteDAFF into a temporary directory
 * that SetUp creates and TearDown removes, and loaded by path in the constructor. CapturedErrors
 * collects the messages the class reports, so tests can check their count and text. Unusable files
 * must raise TLoadError with an exit status, and CheckDAFFFile must give the same reasons without
 * raising.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CapturedErrors.h"
#include "DAFFWriter.h"
#include "LoadError.h"
#include "TDirectivity.h"
#include "util.h"

namespace {

// A DAFF file from the test data directory, whose path comes from the ORVEX_TEST_DATA macro.
const std::string kSample = std::string(ORVEX_TEST_DATA) + "/ExampleUnityOmni.v17.ms.daff";
// Nine bands; the analytic patterns centre band B at 62.5 * 2^B Hz, which runs from 62.5 up to
// 16000.
const unsigned kBands = 9;

class TDirectivityTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    CapturedErrors errors;

    // mkdtemp fills in the XXXXXX inside the string's own buffer, so templ then names the created
    // directory; ASSERT stops SetUp if creation fails.
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "orvex-directivity-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    // remove_all with an error_code does not throw, so a failed cleanup cannot fail the test.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A failed write is recorded as a test failure, but the path is still returned.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = (dir / name).string();
        EXPECT_TRUE(WriteDAFF(path, bytes));
        return path;
    }
};

// The bands are filled with -1 first, so any band that GetMagnitudes leaves unwritten shows up in
// the checks.
std::vector<float> Magnitudes(TDirectivity& d, float az, float el, unsigned ch = 0) {
    std::vector<float> m(kBands, -1.0f);
    d.GetMagnitudes(az, el, ch, m.data());
    return m;
}

// Front record 25 of the 30-degree grid; left 28; up 61.
const int kFront = 25, kLeft = 28;

}  // namespace

TEST_F(TDirectivityTest, AnalyticPatternsFrontRearAndSide) {
    // OMNI2CARD at band 8: log10(8/4 + 1) = log10 3 ≈ 0.477, so its rear is about 1 - 0.954 =
    // 0.046.
    const float m8 = (float)std::log10(3.0);
    struct Case {
        const char* name;
        int type;
        float front, rear, side;  // band 0 (all bands except OMNI2CARD)
    } cases[] = {
        {"OMNI", 101, 1.0f, 1.0f, 1.0f},        {"CARDIOID", 102, 1.0f, 0.0f, 0.5f},
        {"HYPERCARD", 103, 1.0f, 0.5f, 0.25f},   {"SUPERCARD", 104, 1.0f, 0.26f, 0.37f},
        {"EIGHTFIG", 105, 0.0f, 0.0f, 1.0f},     {"OMNI2CARD", 106, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDirectivity d(c.name, kBands);
        EXPECT_STREQ(d.GetPatternName(), c.name);
        EXPECT_EQ(d.GetPatternType(), c.type);
        // Analytic patterns report DAFFType 1, the same as the spectrum files below, and a one-tap
        // response with front energy 1 and delay 0.
        EXPECT_EQ(d.DAFFType, 1);
        EXPECT_EQ(d.GetNumChannels(), 1);
        EXPECT_EQ(d.GetIRLength(), 1);
        EXPECT_EQ(d.GetFrontEnergy(), 1.0f);
        EXPECT_EQ(d.GetFrontDelay(), 0u);
        EXPECT_EQ(d.GetEnergy(30, 10, 0), 1.0f);
        for (unsigned B = 0; B < kBands; ++B) EXPECT_EQ(d.getFreq(B), 62.5f * (1 << B));
        std::vector<float> front = Magnitudes(d, 0, 0), rear = Magnitudes(d, 180, 0), side = Magnitudes(d, 90, 0);
        for (unsigned B = 0; B < kBands; ++B) {
            // OMNI2CARD blends by m = log10(B/4 + 1): m is 0 at band 0 (pure omni), with rear |1 -
            // 2m| and side 1 - m.
            float m = (float)std::log10(B / 4.0 + 1.0);
            bool o2c = c.type == 106;
            EXPECT_NEAR(front[B], c.front, 1e-5) << B;
            EXPECT_NEAR(rear[B], o2c ? std::fabs(1 - 2 * m) : c.rear, 1e-5) << B;
            EXPECT_NEAR(side[B], o2c ? 1 - m : c.side, 1e-5) << B;
            // Symmetric about the front axis: right side and the pole look like the left side.
            EXPECT_NEAR(Magnitudes(d, -90, 0)[B], side[B], 1e-5);
            EXPECT_NEAR(Magnitudes(d, 0, 90)[B], side[B], 1e-5);
        }
        if (c.type == 106) {
            EXPECT_NEAR(rear[8], 1 - 2 * m8, 1e-5);
        }
    }
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(TDirectivityTest, UnknownNamesBecomeOmniWithAMessage) {
    struct Case {
        std::string name;
        std::string callerAfter;
    } cases[] = {{"omni", "OMNI"}, {"Cardioid", "OMNI"}, {"no-such-pattern.daff", "OMNI"}, {"X", "X"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.Clear();
        char caller[64];
        // The constructor is given a writable buffer; per callerAfter it overwrites the caller's
        // name with OMNI for "omni", "Cardioid" and the .daff name, but leaves "X" and "" alone.
        std::strcpy(caller, c.name.c_str());
        TDirectivity d(caller, kBands);
        EXPECT_STREQ(d.GetPatternName(), "OMNI");
        EXPECT_EQ(d.GetPatternType(), 101);
        EXPECT_EQ(caller, c.callerAfter);
        ASSERT_EQ(errors.Count(), 1);
        // The message repeats the name exactly as the caller passed it, before any overwrite.
        EXPECT_EQ(errors.Last(), "No directivity pattern " + c.name + " found!\nSetting to internal OMNI pattern.");
        for (float m : Magnitudes(d, 180, 0)) EXPECT_EQ(m, 1.0f);
    }
}

TEST_F(TDirectivityTest, SampleSpectrumFileMapsBandsToTheFirstFrequencyAtOrAboveTheCentre) {
    TDirectivity d(kSample.c_str(), kBands);
    EXPECT_STREQ(d.GetPatternName(), kSample.c_str());
    EXPECT_EQ(d.GetPatternType(), 100);
    EXPECT_EQ(d.DAFFType, 1);
    EXPECT_EQ(d.GetNumChannels(), 1);
    EXPECT_EQ(d.GetIRLength(), 1);
    EXPECT_EQ(d.GetFFTSize(), -1);
    // Band centres map to the first file frequency at or above them, so 62.5 becomes 63.
    const float used[kBands] = {63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    for (unsigned B = 0; B < kBands; ++B) EXPECT_EQ(d.getFreq(B), used[B]) << B;
    for (float az : {0.0f, 90.0f, -135.0f, 400.0f})
        for (float m : Magnitudes(d, az, 20)) EXPECT_EQ(m, 1.0f);
    // Energy of a spectrum: reciprocal root of the plain sum of the band magnitudes.
    EXPECT_FLOAT_EQ(d.GetFrontEnergy(), 1.0f / 3.0f);
    // Nine magnitudes of 1 sum to 9, and 1/sqrt(9) = 1/3 in every direction of this omni file.
    EXPECT_FLOAT_EQ(d.GetEnergy(45, 45, 0), 1.0f / 3.0f);
    EXPECT_EQ(d.GetFrontDelay(), 0u);
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(TDirectivityTest, SpectrumFileAnswersTheNearestRecord) {
    std::string path = Write("ms.daff", BuildDAFF(DAFFSpectrumFile::Recipe()));
    TDirectivity d(path.c_str(), kBands);
    struct Case {
        float az, el;
        int record;
    } cases[] = {{0, 0, kFront}, {90, 0, kLeft}, {-10, 0, kFront}, {370, 0, kFront}, {0, 100, 61}, {0, -95, 0}};
    // The recipe stores (16(r+1) + B)/1024 in band B of record r, so each magnitude tells which
    // record answered: -10 and 370 give the front record, elevation 100 gives the top record 61
    // and -95 gives record 0.
    for (const Case& c : cases) {
        std::vector<float> m = Magnitudes(d, c.az, c.el);
        for (unsigned B = 0; B < kBands; ++B) EXPECT_EQ(m[B], (16.0f * (c.record + 1) + B) / 1024.0f) << c.az << " " << c.el;
    }
}

TEST_F(TDirectivityTest, ImpulseResponseFilesGiveLengthsAndDelays) {
    // FFT size: twice the smallest power of two not below the filter length.
    struct Size {
        int taps, fft;
    } sizes[] = {{256, 512}, {1000, 2048}, {1024, 2048}, {4, 8}, {5, 16}};
    for (const Size& s : sizes) {
        DAFFIRFile f = DAFFIRFile::Recipe(1);
        f.filterLength = s.taps;
        // A single unit tap at index r mod 4, so every record has a nonzero response.
        f.filter = [](const DAFFRecordInfo& r, int, std::vector<float>& h) { h[r.index % 4] = 1.0f; };
        TDirectivity d(Write("len.daff", BuildDAFF(f)).c_str(), kBands);
        EXPECT_EQ(d.GetIRLength(), s.taps);
        EXPECT_EQ(d.GetFFTSize(), s.fft);
        // Impulse response files report DAFFType 0.
        EXPECT_EQ(d.DAFFType, 0);
    }

    // Peak of record r in channel c at sample (7 r + 3 c) mod 256, negative
    // and twice as large as a decoy before it; the left record is silent.
    DAFFIRFile f = DAFFIRFile::Recipe(2);
    f.filterLength = 256;
    f.filter = [](const DAFFRecordInfo& r, int c, std::vector<float>& h) {
        if (r.index == kLeft) return;
        int peak = (7 * r.index + 3 * c) % 256;
        h[peak] = -0.8f;
        if (peak > 0) h[peak - 1] = 0.4f;
    };
    TDirectivity d(Write("hrir.daff", BuildDAFF(f)).c_str(), kBands);
    EXPECT_EQ(d.GetNumChannels(), 2);
    EXPECT_EQ(d.GetIRLength(), 256);
    EXPECT_EQ(d.GetFFTSize(), 512);
    struct Case {
        float az, el;
        unsigned ch, delay;
    } cases[] = {{0, 0, 0, 175}, {0, 0, 1, 178}, {-10, 0, 0, 175}, {360, 0, 1, 178},
                 {90, 0, 0, 0},  {90, 0, 1, 0},  {0, 90, 0, (7 * 61) % 256}, {0, 135, 1, (7 * 61 + 3) % 256}};
    // The delay is the sample of largest magnitude, here the negative peak. The front record 25
    // gives 7*25 = 175, channel 1 adds 3 to give 178, the silent left record gives 0, and
    // elevations 90 and 135 both give record 61.
    for (const Case& c : cases) EXPECT_EQ(d.GetDelay(c.az, c.el, c.ch), c.delay) << c.az << " " << c.el << " " << c.ch;
    // The smaller of the two channels' delays in that direction, 175 from channel 0.
    EXPECT_EQ(d.GetMinDelay(0, 0), 175u);
    EXPECT_EQ(d.GetFrontDelay(), 175u);

    // Two channels whose front peaks lie in the other order.
    DAFFIRFile g = DAFFIRFile::Recipe(2);
    g.filterLength = 64;
    // Front peaks at sample 40 in channel 0 and at 25 in channel 1; every other record peaks at
    // sample 5.
    g.filter = [](const DAFFRecordInfo& r, int c, std::vector<float>& h) { h[r.index == kFront ? 40 - 15 * c : 5] = 1.0f; };
    TDirectivity two(Write("two.daff", BuildDAFF(g)).c_str(), kBands);
    // The front delay is the smaller channel's, 25, even though channel 0 peaks at 40.
    EXPECT_EQ(two.GetFrontDelay(), 25u);
    EXPECT_EQ(two.GetDelay(0, 0, 0), 40u);
    EXPECT_EQ(two.GetMinDelay(90, 0), 5u);
}

TEST_F(TDirectivityTest, ImpulseResponsesAreNormalisedAtTheFront) {
    // Front response [0, 3, 4] (energy 25): the first pass scales by 1/5, the
    // second sees the scaled response and ends close to 1.
    DAFFIRFile f = DAFFIRFile::Recipe(1);
    f.filterLength = 8;
    f.filter = [](const DAFFRecordInfo& r, int, std::vector<float>& h) {
        h[1] = r.index == kFront ? 3.0f : 0.5f;
        h[2] = r.index == kFront ? 4.0f : 0.0f;
    };
    TDirectivity d(Write("ir.daff", BuildDAFF(f)).c_str(), kBands);
    EXPECT_NEAR(d.GetFrontEnergy(), 1.0f, 1e-6);
    std::vector<float> h(8, -1.0f);
    d.GetDirectionalIR(0, 0, 0, h.data());
    // The returned response is the file's response multiplied by the front factor.
    EXPECT_NEAR(h[1], 3.0f * d.GetFrontEnergy(), 1e-6);
    EXPECT_NEAR(h[2], 4.0f * d.GetFrontEnergy(), 1e-6);
    EXPECT_EQ(h[0], 0.0f);
    EXPECT_EQ(h[7], 0.0f);
    // At 90 degrees the single tap 0.5 is scaled by the factor, and GetEnergy returns the
    // reciprocal of that amplitude.
    EXPECT_NEAR(d.GetEnergy(90, 0, 0), 1.0f / (0.5f * d.GetFrontEnergy()), 1e-5);

    // Magnitudes of an impulse response: flat for a single tap, and each
    // band reads the transform bin nearest to its centre.
    std::vector<float> m = Magnitudes(d, 90, 0);
    for (unsigned B = 0; B < kBands; ++B) {
        EXPECT_NEAR(m[B], 0.5f * d.GetFrontEnergy(), 1e-5) << B;
        // 8 taps give a 16-point transform with bins 44100/16 Hz apart; a centre is at most half a
        // bin from its nearest bin, and centres above 22050 Hz read the last bin.
        EXPECT_NEAR(d.getFreq(B), std::min(62.5f * (1 << B), 22050.0f), 44100.0f / 16 / 2 + 1e-3) << B;
    }
}

TEST_F(TDirectivityTest, SilentFrontKeepsResponsesFinite) {
    DAFFIRFile f = DAFFIRFile::Recipe(2);
    f.filterLength = 16;
    f.filter = [](const DAFFRecordInfo& r, int, std::vector<float>& h) {
        if (r.index != kFront) h[3] = 0.5f;
    };
    TDirectivity d(Write("silent.daff", BuildDAFF(f)).c_str(), kBands);
    // With a silent front the factor stays 1 instead of dividing by zero, and GetEnergy reports 0
    // at the front.
    EXPECT_EQ(d.GetFrontEnergy(), 1.0f);
    EXPECT_EQ(d.GetEnergy(0, 0, 0), 0.0f);
    EXPECT_EQ(d.GetFrontDelay(), 0u);
    std::vector<float> h(16);
    for (float az : {0.0f, 90.0f}) {
        d.GetDirectionalIR(az, 0, 1, h.data());
        for (float x : h) EXPECT_TRUE(std::isfinite(x));
    }
    // h holds the last call, azimuth 90 in channel 1, whose tap stays unscaled at 0.5.
    EXPECT_EQ(h[3], 0.5f);
}

TEST_F(TDirectivityTest, UnsupportedSpectraGiveAUnitImpulse) {
    DAFFSpectrumFile f = DAFFSpectrumFile::Recipe();
    f.contentType = 2;  // phase
    TDirectivity d(Write("phase.daff", BuildDAFF(f)).c_str(), kBands);
    // contentType 2 gives DAFFType -1; the directivity then acts as a unit impulse with flat
    // magnitudes and energy 1.
    EXPECT_EQ(d.DAFFType, -1);
    EXPECT_EQ(d.GetIRLength(), 1);
    for (float m : Magnitudes(d, 0, 0)) EXPECT_EQ(m, 1.0f);
    float h = 0;
    d.GetDirectionalIR(0, 0, 0, &h);
    EXPECT_EQ(h, 1.0f);
    EXPECT_EQ(d.GetEnergy(0, 0, 0), 1.0f);
}

TEST_F(TDirectivityTest, UnusableFilesAreRefusedWithTheirExitStatus) {
    DAFFSpectrumFile top8k;
    top8k.frequencies.clear();
    // 27 frequencies a tenth of a decade apart from 20 Hz, the last forced to 8000, so no
    // frequency reaches the 16000 Hz band centre.
    for (int i = 0; i < 27; ++i) top8k.frequencies.push_back((float)std::round(20 * std::pow(10.0, i / 10.0)));
    top8k.frequencies.back() = 8000;
    const std::string top = Write("top8k.daff", BuildDAFF(top8k));

    DAFFSpectrumFile few;
    // Five frequencies, fewer than the nine bands required.
    few.frequencies = {125, 500, 1000, 2000, 16000};
    const std::string fewPath = Write("few.daff", BuildDAFF(few));

    DAFFIRFile oldVersion = DAFFIRFile::Recipe(1);
    oldVersion.version = 105;
    const std::string old = Write("old.daff", BuildDAFF(oldVersion));

    std::vector<uint8_t> cut = BuildDAFF(DAFFIRFile::Recipe(1));
    // Dropping the last three bytes makes the file shorter than its content requires.
    cut.resize(cut.size() - 3);
    const std::string corrupt = Write("cut.daff", cut);

    DAFFSpectrumFile mps = DAFFSpectrumFile::Recipe();
    // contentType 3 is refused as a magnitude-phase spectrum.
    mps.contentType = 3;
    const std::string mpsPath = Write("mps.daff", BuildDAFF(mps));

    // The refusal comes back to the caller as TLoadError after its message,
    // with the status that a console run ends with; nothing ends the process.
    const struct {
        std::string file;
        int status;
        std::string message;  // start of the refusal's text
    } refusals[] = {
        {top, -1, "Band 16000.000000 not found in DAFF File!"},  // the shell sees 255
        {fewPath, 1, "Number of bands (5) in DAFF file is less than 9!. Aborting!"},
        {old, 1, "Wrong DAFF File version: 105\nOnly DAFF File Version 170 implemented."},
        {corrupt, 12, "DAFF Error: File corrupted for file " + corrupt},
        {mpsPath, 1, "DAFF_MAGNITUDE_PHASE_SPECTRUM NOT IMPLEMENTED"},
    };
    for (const auto& r : refusals) {
        // A local CapturedErrors for each refusal, so Contains checks that this file's message was
        // reported before the throw.
        CapturedErrors errors;
        try {
            TDirectivity d(r.file.c_str(), kBands);
            ADD_FAILURE() << r.file << " was taken";
        } catch (const TLoadError& e) {
            EXPECT_EQ(e.ExitStatus(), r.status) << r.file;
            // rfind starting at position 0 tests that what() begins with the expected message.
            EXPECT_EQ(std::string(e.what()).rfind(r.message, 0), 0u) << e.what();
            EXPECT_TRUE(errors.Contains(r.message.c_str())) << errors.Last();
        }
    }

    // The check tells each of these beforehand, with the same reason, and
    // ends nothing.
    const struct {
        std::string file;
        std::string problem;  // "" where only the refusal is checked
    } checks[] = {
        {top, "Band 16000.000000 not found in DAFF File!\n"},
        {fewPath, "Number of bands (5) in DAFF file is less than 9!. Aborting!"},
        {old, "Wrong DAFF File version: 105\nOnly DAFF File Version 170 implemented.\n"},
        {corrupt, "DAFF Error: File corrupted for file " + corrupt + "\n"},
        {mpsPath, "DAFF_MAGNITUDE_PHASE_SPECTRUM NOT IMPLEMENTED\n"},
        {(dir / "none.daff").string(), ""},
        {kSample, ""},
    };
    for (const auto& c : checks) {
        std::string problem;
        const bool usable = TDirectivity::CheckDAFFFile(c.file.c_str(), kBands, problem);
        // Only the sample file is usable; the missing file is unusable too, but its problem text
        // is not compared.
        EXPECT_EQ(usable, c.file == kSample) << c.file;
        if (!c.problem.empty()) {
            EXPECT_EQ(problem, c.problem);
        }
        // problem is filled exactly when the file is unusable.
        EXPECT_EQ(problem.empty(), usable) << c.file;
    }
    // A directivity of magnitudes has no impulse response: a unit impulse
    // stands for it.
    TDirectivity d("CARDIOID", kBands);
    float h[1] = {0.5f};
    d.GetDirectionalIR(0, 0, 0, h);
    EXPECT_EQ(h[0], 1.0f);
}

TEST_F(TDirectivityTest, GridScansFindTheWeakestDirectionAndWriteThePointCloud) {
    // The quietest record has the largest normalising factor.
    DAFFIRFile f = DAFFIRFile::Recipe(2);
    f.filterLength = 4;
    f.filter = [](const DAFFRecordInfo& r, int c, std::vector<float>& h) {
        // Every tap is 1 except channel 1 of the left record at 0.25, so that direction is the
        // weakest and its reciprocal, 4 divided by the front factor, is the largest.
        h[0] = r.index == kLeft && c == 1 ? 0.25f : 1.0f;
    };
    TDirectivity d(Write("scan.daff", BuildDAFF(f)).c_str(), kBands);
    TDirection dir = d.GetMaxEnergyDirection();
    EXPECT_EQ(dir.azim, 90.0f);
    EXPECT_EQ(dir.elev, 0.0f);
    // raio of the returned direction is 1.
    EXPECT_EQ(dir.raio, 1.0f);
    EXPECT_NEAR(d.GetMaxEnergy(), 4.0f / d.GetFrontEnergy(), 1e-5);

    // One point per channel and grid direction (12 azimuths x 6 elevations),
    // at the distance of the band-0 magnitude.
    TDirectivity ms(Write("ms.daff", BuildDAFF(DAFFSpectrumFile::Recipe())).c_str(), kBands);
    std::string xyz = (this->dir / "cloud.txt").string();
    ms.SaveXYZ(xyz.data());
    FILE* in = std::fopen(xyz.c_str(), "r");
    ASSERT_NE(in, nullptr);
    int lines = 0;
    float x, y, z, first[3] = {0, 0, 0};
    while (std::fscanf(in, "%f %f %f", &x, &y, &z) == 3) {
        if (lines++ == 0) {
            first[0] = x;
            first[1] = y;
            first[2] = z;
        }
    }
    std::fclose(in);
    // 72 = 12 azimuths times 6 elevations, one channel.
    EXPECT_EQ(lines, 72);
    // First point: straight down, record 0, magnitude 16/1024.
    EXPECT_NEAR(first[2], -0.02f, 0.006f);
    EXPECT_NEAR(first[0], 0.0f, 0.006f);
}

TEST_F(TDirectivityTest, GridScansEndOnATinyAzimuthRange) {
    // 100 azimuths between 359 and 359.001 degrees: a step of about 1e-5,
    // below what a single-precision sum can add to 359.
    DAFFSpectrumFile f = DAFFSpectrumFile::Recipe();
    f.grid.alphaPoints = 100;
    f.grid.alphaStart = 359.0f;
    f.grid.alphaEnd = 359.001f;
    ASSERT_LT(359.0f + f.grid.AlphaResolution(), 359.0f + 2e-5f);
    // Together these show that the step is too small to move 359 at all when half of it is added
    // in single precision.
    ASSERT_EQ(359.0f + f.grid.AlphaResolution() / 2, 359.0f);
    TDirectivity d(Write("tiny.daff", BuildDAFF(f)).c_str(), kBands);

    const float top = d.GetMaxEnergy();
    const TDirection dir = d.GetMaxEnergyDirection();
    EXPECT_GT(top, 0.0f);
    EXPECT_EQ(dir.raio, 1.0f);
    EXPECT_GE(dir.azim, 359.0f);
    EXPECT_LT(dir.azim, 359.001f);
    // Asking again at the found direction must return the same maximum.
    EXPECT_EQ(d.GetMaxEnergy(dir.azim, dir.elev), top);
    // Every grid direction scanned is at most as strong.
    for (float el : {-90.0f, -30.0f, 0.0f, 60.0f}) EXPECT_LE(d.GetMaxEnergy(359.0005f, el), top);

    // One point per azimuth below the end and per elevation below the north
    // pole (six of the seven rings).
    std::string xyz = (this->dir / "tiny.txt").string();
    d.SaveXYZ(xyz.data());
    FILE* in = std::fopen(xyz.c_str(), "r");
    ASSERT_NE(in, nullptr);
    int lines = 0;
    float x, y, z;
    while (std::fscanf(in, "%f %f %f", &x, &y, &z) == 3) lines++;
    std::fclose(in);
    int azimuths = 0;
    while (azimuths < 100 && (float)(359.0 + azimuths * (double)f.grid.AlphaResolution()) < 359.001f) azimuths++;
    EXPECT_GT(azimuths, 90);
    EXPECT_EQ(lines, 6 * azimuths);
}
