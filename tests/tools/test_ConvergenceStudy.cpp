#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ConvergenceStudy.h"
#include "DAFFWriter.h"
#include "ProjectFiles.h"

namespace fs = std::filesystem;

namespace {

std::string ExampleProject() { return std::string(ORVEX_SOURCE_DIR) + "/examples/shoebox/shoebox.txt"; }

TStudySettings CiSettings() {
    TStudySettings s;
    s.orvex = std::string(ORVEX_BINARY_DIR) + "/Orvex";
    s.rays = {10000, 20000, 80000};
    return s;
}

// The limits of the tool, but for the decay times: judged at larger counts.
TStudyLimits CiLimits() {
    TStudyLimits limits;
    limits.decayDiffuse = limits.decaySpecular = 1e9;
    return limits;
}

std::string Failures(const TStudyVerdict& v) {
    std::string s;
    for (const std::string& f : v.failures) s += "\n  " + f;
    return s;
}

}  // namespace

TEST(ConvergenceStudy, VariantSetsRaysOrderAndSwitchesAndKeepsTheRest) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        // Keys replaced where they stand, sources' ray counts replaced,
        // notes and other sections untouched.
        {"note\n<SIMULATION>\nMAX_TIME = 1.0\nCLUSTER_ORDER = 3\nDIFFUSE_PROCESSING = 1\nAURALIZATION = 1\n"
         "HIT_FILES = 1\nSAVE_LATE_RAYS = 1\n</SIMULATION>\n<SOURCES>\n1 2 3 20000 0 0 90 SPK dry.wav\n</SOURCES>\n",
         "note\n<SIMULATION>\nMAX_TIME = 1.0\nCLUSTER_ORDER = -1\nDIFFUSE_PROCESSING = 0\nAURALIZATION = 0\n"
         "HIT_FILES = 0\nSAVE_LATE_RAYS = 0\n</SIMULATION>\n<SOURCES>\n1 2 3 80000 0 0 90 SPK dry.wav\n</SOURCES>\n"},
        // Missing keys added at the section's end; line ends kept.
        {"<SIMULATION>\r\nMAX_TIME = 2\r\n</SIMULATION>\r\n<SOURCES>\r\n0 0 0 5000 0 0 80 A NONE\r\n"
         "0 1 0 7 0 0 80 A NONE\r\n</SOURCES>\r\n",
         "<SIMULATION>\r\nMAX_TIME = 2\r\nCLUSTER_ORDER = -1\r\nDIFFUSE_PROCESSING = 0\r\nAURALIZATION = 0\r\n"
         "HIT_FILES = 0\r\nSAVE_LATE_RAYS = 0\r\n</SIMULATION>\r\n<SOURCES>\r\n0 0 0 80000 0 0 80 A NONE\r\n"
         "0 1 0 80000 0 0 80 A NONE\r\n</SOURCES>\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProjectVariant(c.text, 80000, -1, 0), c.expected);
}

// The rate is the one that the run of the project uses: a key outside its
// section and a rate that the run refuses leave the default.
TEST(ConvergenceStudy, SampleRateIsTheOneTheRunReads) {
    const struct {
        const char* text;
        float rate;
    } cases[] = {
        {"<SIMULATION>\nSAMPLE_RATE = 48000\n</SIMULATION>\n", 48000.0f},
        {"<SIMULATION>\n</SIMULATION>\nSAMPLE_RATE = 48000\n", 44100.0f},
        {"<SIMULATION>\nSAMPLE_RATE = 22050\n</SIMULATION>\n", 44100.0f},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        const std::string file = dir.File("project.txt");
        WriteTextFile(file, c.text);
        EXPECT_EQ(ProjectSampleRate(file), c.rate) << c.text;
    }
    EXPECT_EQ(ProjectSampleRate(dir.File("missing.txt")), 0.0f);
}

// The count from which the levels agree: every band of every channel of that
// count and all larger ones within the level limit of each other; a count in
// between that strays moves it up, as does a failed run or a channel that
// disagrees at the largest counts.
TEST(ConvergenceStudy, LevelsAgreeFromTheSmallestCountWhoseLargerCountsAllAgree) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> levels;  // per count (5 000, 20 000, 80 000, 320 000): per channel, 1 kHz
        unsigned expected;
    } cases[] = {
        {"every count agrees", {{80.0, 70.0}, {80.5, 70.2}, {80.2, 70.1}, {80.3, 70.0}}, 5000},
        {"low at 5 000", {{78.8, 70.0}, {80.1, 70.1}, {80.3, 70.0}, {80.2, 70.1}}, 20000},
        {"one channel low up to 20 000", {{80.0, 68.0}, {80.1, 68.8}, {80.3, 70.0}, {80.2, 70.1}}, 80000},
        {"a stray count between agreeing ones", {{80.0, 70.0}, {81.2, 70.0}, {80.1, 70.0}, {80.0, 70.0}}, 80000},
        {"the largest two disagree", {{80.0, 70.0}, {80.0, 70.0}, {80.0, 70.0}, {81.5, 70.0}}, 0},
        {"exactly at the limit", {{79.0, 70.0}, {80.0, 70.0}, {80.0, 70.0}, {80.0, 70.0}}, 5000},
    };
    const unsigned rays[] = {5000, 20000, 80000, 320000};
    for (const Case& c : cases) {
        std::vector<TStudyRun> runs;
        for (size_t k = 0; k < c.levels.size(); k++) {
            TStudyRun r;
            r.rays = rays[k];
            r.order = -1;
            r.ok = true;
            for (size_t ch = 0; ch < c.levels[k].size(); ch++) {
                TChannelFigures f;
                f.source = 1;
                f.receiver = (int)ch + 1;
                f.channel = 1;
                f.bands.assign(10, TBandFigures());
                for (TBandFigures& b : f.bands) b.spl = 60.0;
                f.bands[4].spl = c.levels[k][ch];
                r.channels.push_back(f);
            }
            runs.push_back(r);
        }
        const std::vector<TStudyVerdict> verdicts = JudgeStudy(runs);
        ASSERT_EQ(verdicts.size(), 1u) << c.name;
        EXPECT_EQ(verdicts[0].levelsFrom, c.expected) << c.name;
        runs[1].ok = false;
        runs[1].channels.clear();
        EXPECT_EQ(JudgeStudy(runs)[0].levelsFrom, 0u) << c.name << ", with a failed run";
    }
}

// A response of decaying noise: its figures are those of the decay, for
// each channel; ragged files are refused.
TEST(ConvergenceStudy, ResponseFiguresMeasureEachChannel) {
    TempFolder dir;
    const std::string file = dir.File("S001-R001.txt");
    const float fs = 44100.0f;
    const double t60[2] = {1.0, 0.5};
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    {
        FILE* f = fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (unsigned n = 0; n < 88200; n++) {
            for (double t : t60) {
                const double x = n < 441 ? 0.0 : (n == 441 ? 1.0 : 0.05 * noise(rng)) * std::pow(10.0, -3.0 * n / (t * fs));
                fprintf(f, "%g ", x);
            }
            fprintf(f, "\n");
        }
        fclose(f);
    }
    std::string error;
    const auto figures = ResponseFigures(file, fs, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(figures.size(), 2u);
    for (int c = 0; c < 2; c++)
        for (unsigned b : {3u, 4u, 5u, 6u}) {
            EXPECT_NEAR(figures[c][b].t30, t60[c], 0.1 * t60[c]) << c << " " << b;
            EXPECT_TRUE(std::isfinite(figures[c][b].spl));
        }
    WriteTextFile(file, "1 2\n3\n");
    ResponseFigures(file, fs, error);
    EXPECT_NE(error.find("different channel counts"), std::string::npos);
}

// The example project, with the automatic and two fixed clustering orders,
// diffuse processing off and on: from 10 000 to 80 000 rays every band's
// level stays within 1 dB, and between 20 000 and 80 000 rays C80 within
// 1 dB and D50 within 5 points. The decay times of this small room, with
// hard walls and a carpeted floor, are carried by a few rays along the walls
// and settle only from about 80 000 rays on; the tool (OrvexConvergence)
// judges them between 80 000 and 320 000.
class ExampleRoom : public testing::TestWithParam<int> {};

TEST_P(ExampleRoom, SettlesFrom10000To80000Rays) {
    TStudySettings s = CiSettings();
    s.orders = {GetParam()};
    const std::vector<TStudyRun> runs = RunStudy(ExampleProject(), s, nullptr);
    for (const TStudyVerdict& v : JudgeStudy(runs, CiLimits()))
        EXPECT_TRUE(v.ok) << "order " << v.order << ", diffuse " << v.diffuse << Failures(v);
}

INSTANTIATE_TEST_SUITE_P(ClusteringOrders, ExampleRoom, testing::Values(-1, 0, 3));

namespace {

// A pentagonal prism (circumradius 6 m, 4 m high, absorption 0.2 on every
// surface), one source and two receivers of the given radius, 0.6 s.
std::string PrismProject(double radius) {
    const double R = 6.0, H = 4.0;
    double x[5], y[5];
    for (int k = 0; k < 5; k++) {
        x[k] = R * std::cos((90.0 + 72.0 * k) * M_PI / 180.0);
        y[k] = R * std::sin((90.0 + 72.0 * k) * M_PI / 180.0);
    }
    char line[512];
    std::string planes;
    snprintf(line, sizeof line, "5 %.4f %.4f 0 %.4f %.4f 0 %.4f %.4f 0 %.4f %.4f 0 %.4f %.4f 0 ROOM\n", x[0], y[0], x[1],
             y[1], x[2], y[2], x[3], y[3], x[4], y[4]);
    planes += line;
    snprintf(line, sizeof line, "5 %.4f %.4f %g %.4f %.4f %g %.4f %.4f %g %.4f %.4f %g %.4f %.4f %g ROOM\n", x[4], y[4], H,
             x[3], y[3], H, x[2], y[2], H, x[1], y[1], H, x[0], y[0], H);
    planes += line;
    for (int k = 0; k < 5; k++) {
        const int j = (k + 1) % 5;
        snprintf(line, sizeof line, "4 %.4f %.4f 0 %.4f %.4f %g %.4f %.4f %g %.4f %.4f 0 ROOM\n", x[k], y[k], x[k], y[k], H,
                 x[j], y[j], H, x[j], y[j]);
        planes += line;
    }
    snprintf(line, sizeof line, "-2.7 -2.2 1.2 %g 0 LISTENER\n2.8 1.5 1.3 %g 0 LISTENER\n", radius, radius);
    return "<SIMULATION>\nMAX_TIME = 0.6\nSTOP_DECAY = -60\nSAMPLE_RATE = 44100\nMAX_RAYTRAC_REF = -1\n"
           "DIFFUSE_PROCESSING = 0\nARTIFICIAL_TAIL = 0\nCLUSTER_ORDER = -1\n</SIMULATION>\n"
           "<MATERIALS>\nSURFACE 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.1\n</MATERIALS>\n"
           "<LAYERS::PLANE>\nROOM SURFACE 200 200 180\n</LAYERS::PLANE>\n<PLANES>\n" +
           planes +
           "</PLANES>\n<LAYERS::SOURCE>\nSPEAKER OMNI 0 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n"
           "<SOURCES>\n0.5 0.3 1.5 5000 0 0 90 SPEAKER NONE\n</SOURCES>\n"
           "<LAYERS::RECEIVER>\nLISTENER OMNI\n</LAYERS::RECEIVER>\n<RECEIVERS>\n" +
           line + "</RECEIVERS>\n";
}

}  // namespace

// How many rays a level needs goes with the rays a receiver meets, the ray
// count times its radius squared. In this prism the second receiver of 0.1 m
// reads 0.6 to 1.4 dB low in every band at 5 000 rays, while from 20 000
// rays on both hold their levels within a few tenths of a decibel: the tool
// says the levels agree from 20 000 rays. Receivers of 0.3 m, meeting nine
// times the rays, agree from 5 000 rays on.
TEST(ConvergenceStudy, LevelsAgreeFromACountThatGrowsAsTheReceiversShrink) {
    struct Case {
        double radius;  // m
        unsigned from;  // rays: where the tool says the levels agree
        double deficitMin, deficitMax;  // dB: the largest band deficit at 5 000 rays against 80 000
    } cases[] = {{0.1, 20000, 1.0, 2.0}, {0.3, 5000, 0.0, 0.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        TempFolder dir;
        WriteTextFile(dir.File("prism.txt"), PrismProject(c.radius));
        TStudySettings s = CiSettings();
        s.rays = {5000, 20000, 80000};
        s.diffuse = {0};
        const std::vector<TStudyRun> runs = RunStudy(dir.File("prism.txt"), s, nullptr);
        ASSERT_EQ(runs.size(), 3u);
        for (const TStudyRun& r : runs) {
            ASSERT_TRUE(r.ok) << r.rays << ": " << r.error;
            ASSERT_EQ(r.channels.size(), 2u);
        }
        const std::vector<TStudyVerdict> verdicts = JudgeStudy(runs, CiLimits());
        ASSERT_EQ(verdicts.size(), 1u);
        EXPECT_EQ(verdicts[0].levelsFrom, c.from);
        double deficit = -1e9;
        for (size_t ch = 0; ch < 2; ch++)
            for (size_t b = 0; b < 9; b++) {
                const double reference = runs[2].channels[ch].bands[b].spl;
                EXPECT_NEAR(runs[1].channels[ch].bands[b].spl, reference, 0.3)
                    << "20 000 rays, receiver " << ch + 1 << ", band " << b;
                deficit = std::max(deficit, reference - runs[0].channels[ch].bands[b].spl);
            }
        EXPECT_GE(deficit, c.deficitMin);
        EXPECT_LE(deficit, c.deficitMax);
    }
}

// The same room heard by a head: a two-channel directivity of impulse
// responses whose ears differ in delay and level by direction. Each ear's
// figures settle as a single receiver's do.
TEST(ConvergenceStudy, BinauralReceiverSettlesPerEar) {
    TempFolder dir;
    DAFFIRFile head = DAFFIRFile::Recipe(2);
    head.grid.alphaPoints = 36;
    head.grid.betaPoints = 19;
    head.filterLength = 64;
    head.filter = [](const DAFFRecordInfo& r, int ch, std::vector<float>& h) {
        // The left ear (0) faces +90 degrees azimuth, the right one -90.
        const double side = std::sin(r.alpha * M_PI / 180.0) * std::sin(r.beta * M_PI / 180.0) * (ch == 0 ? 1 : -1);
        const int delay = 16 + (int)std::lround(-12.0 * side);
        const float gain = (float)(0.6 + 0.4 * side);
        h[delay] = gain;
        h[delay + 1] = 0.5f * gain;
        h[delay + 2] = 0.25f * gain;
    };
    ASSERT_TRUE(WriteDAFF(dir.File("head.daff"), BuildDAFF(head)));
    std::string text = ReadTextFile(ExampleProject());
    const std::string omni = "LISTENER OMNI";
    ASSERT_NE(text.find(omni), std::string::npos);
    text.replace(text.find(omni), omni.size(), "LISTENER " + dir.File("head.daff"));
    WriteTextFile(dir.File("binaural.txt"), text);

    TStudySettings s = CiSettings();
    s.diffuse = {0};
    const std::vector<TStudyRun> runs = RunStudy(dir.File("binaural.txt"), s, nullptr);
    ASSERT_FALSE(runs.empty());
    ASSERT_TRUE(runs.back().ok) << runs.back().error;
    EXPECT_EQ(runs.back().channels.size(), 4u) << "two pairs of two ears";
    for (const TStudyVerdict& v : JudgeStudy(runs, CiLimits())) EXPECT_TRUE(v.ok) << Failures(v);
}
