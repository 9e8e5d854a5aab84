/*
 * Tests how TResult writes its parameter table, computes per-band parameters and writes and reads
 * the summed response as text. Each test builds a PairFixture, sets TResult's fields directly
 * (Param, globalIR, the direct-sound ray, index and level), calls one or two TResult methods and
 * checks the output. Tables are checked either against reference text files, byte for byte, or by
 * splitting the table into tab-separated cells. Response files are checked by reading them back
 * into a second fixture. Parameters are checked against values worked out here from the samples
 * that went in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "PairFixture.h"
#include "TParameters.h"
#include "TRay.h"
#include "TReceiver.h"
#include "TResult.h"
#include "TSource.h"

namespace fs = std::filesystem;

namespace {

// Reads expected text from the synth folder of the test data; comparisons with it are exact, so
// these files fix every tab, label and decimal of the table.
std::string Golden(const char* name) { return ReadTextFile(std::string(ORVEX_TEST_DATA) + "/synth/" + name); }

// A decaying response with random signs: amplitude exp(-n / tau).
std::vector<float> Decay(unsigned length, double tau, unsigned seed) {
    // Builds a repeatable signal: the same length, tau and seed always give the same samples, so
    // tolerances tuned on one run hold on every run.
    std::vector<float> x(length);
    unsigned state = seed;
    for (unsigned n = 0; n < length; n++) {
        // One step of a linear congruential generator; unsigned arithmetic wraps modulo 2^32, and
        // the top bit of the new state picks the sign.
        state = state * 1664525u + 1013904223u;
        const double sign = (state >> 31) ? 1.0 : -1.0;
        // The magnitude falls by e every tau samples; for example n = tau gives 0.368 and n = 0
        // gives 1.
        x[n] = (float)(sign * std::exp(-(double)n / tau));
    }
    return x;
}

// Replaces the channel's whole vector, size included, so callers pass exactly maxLength samples to
// keep later loops over maxLength in range.
void Fill(TResult& r, unsigned channel, const std::vector<float>& x) { r.globalIR[channel] = x; }

}  // namespace

TEST(ParameterTable, MatchesTheGoldenFile) {
    PairFixture pair;
    TResult& r = *pair.result;
    // The loop runs to kBands inclusive: index kBands is the all-band column, so kBands + 1
    // columns are set.
    for (unsigned b = 0; b <= PairFixture::kBands; b++) {
        TMonoParams& p = r.Param[b];
        p.T20 = 1.0f + 0.1f * b;
        p.T30 = 1.004f + 0.1f * b;
        p.T60 = 2.5f;
        p.EDT = 0.876f;
        p.C80 = -1.234f + b;
        p.D50 = 45.678f;
        p.CT = 80.26f + b;
        p.SPL = 70.0f + b;
        p.SPL_A = 60.0f - b;
        p.G = 99.0f;  // never written
    }
    // 441 samples is 10 ms at the 44100 Hz used throughout these tests.
    r.SetDirectSoundIndex(441);
    r.DirectSoundRay->reflections = 2;
    r.DirectSoundLevel = 93.974f;
    r.DirectSoundRay->SetIndex(0);
    const std::string file = pair.folder + "/PARAMS-S001-R001.txt";
    r.SaveParams(file.c_str());
    EXPECT_EQ(ReadTextFile(file), Golden("PARAMS-values.txt"));
}

// A silent response gives no value: every row is written as missing (0.00
// would read as a level, a clarity, a definition).
TEST(ParameterTable, SilentResponseGivesNoValue) {
    PairFixture pair;
    TResult& r = *pair.result;
    // A planted value that the check shows was replaced: GetMonoParams must recompute T30 from the
    // silent response, not leave what was there.
    r.Param[3].T30 = 5.0f;  // overwritten by the computation
    r.GetMonoParams();
    const std::string file = pair.folder + "/PARAMS-SALL-RALL.txt";
    r.SaveParams(file.c_str(), false);
    EXPECT_EQ(ReadTextFile(file), Golden("PARAMS-silent.txt"));
}

// Values that no response can give are written as missing, each in its row
// and band only; values at the ends of their ranges stay numbers.
TEST(ParameterTable, ValuesNoResponseCanGiveAreWrittenAsMissing) {
    const float nan = std::nanf(""), inf = INFINITY;
    // One planted value: the row label exactly as the table writes it (note the trailing space in
    // "CT(ms) "), the field it comes from, the value put in band 2 only, and the expected cell
    // text.
    struct Case {
        const char* row;
        float TMonoParams::*field;
        float value;
        const char* written;
    } cases[] = {
        {"T20(s)", &TMonoParams::T20, -1939.33f, "-"}, {"T30(s)", &TMonoParams::T30, nan, "-"},
        {"T60(s)", &TMonoParams::T60, inf, "-"},       {"EDT(s)", &TMonoParams::EDT, 0.0f, "-"},
        {"EDT(s)", &TMonoParams::EDT, 0.004f, "0.00"}, {"C80(dB)", &TMonoParams::C80, -inf, "-"},
        {"C80(dB)", &TMonoParams::C80, -176.0f, "-176.00"}, {"D50(%)", &TMonoParams::D50, 100.5f, "-"},
        {"D50(%)", &TMonoParams::D50, -0.5f, "-"},     {"D50(%)", &TMonoParams::D50, 100.0f, "100.00"},
        {"CT(ms) ", &TMonoParams::CT, -3.0f, "-"},     {"SPL(dB)", &TMonoParams::SPL, inf, "-"},
        {"SPL(dB)", &TMonoParams::SPL, -12.5f, "-12.50"}, {"SPL(A)", &TMonoParams::SPL_A, nan, "-"},
    };
    for (const Case& c : cases) {
        PairFixture pair;
        TResult& r = *pair.result;
        for (unsigned b = 0; b <= PairFixture::kBands; b++) {
            TMonoParams& p = r.Param[b];
            // Every other cell gets an ordinary positive value, so any "-" in the table can only
            // come from the one planted value.
            p.T20 = p.T30 = p.T60 = p.EDT = 1.5f;
            p.C80 = p.D50 = p.CT = p.SPL = p.SPL_A = 50.0f;
        }
        r.Param[2].*c.field = c.value;
        const std::string file = pair.folder + "/PARAMS-S001-R001.txt";
        r.SaveParams(file.c_str());
        const std::string text = ReadTextFile(file);
        // Matching a newline before the label and a tab after it finds the row whose label is
        // exactly c.row, at the start of a line.
        const size_t at = text.find(std::string("\n") + c.row + "\t");
        ASSERT_NE(at, std::string::npos) << c.row;
        // Cuts out that row without its newline.
        const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        std::vector<std::string> items;
        // Splits on tabs; going on while b <= size gives an empty last item after a trailing tab.
        // For example "A\t1\t2" gives three items, and then b = size + 1 ends the loop.
        for (size_t b = 0, e; b <= line.size(); b = e + 1) {
            e = line.find('\t', b);
            if (e == std::string::npos) e = line.size();
            items.push_back(line.substr(b, e - b));
        }
        // One label plus kBands + 1 values, the all-band column included.
        ASSERT_EQ(items.size(), PairFixture::kBands + 2u) << line;
        for (unsigned b = 0; b <= PairFixture::kBands; b++) {
            // items[0] is the label, so band b sits at items[b + 1]. Other bands must hold no '-',
            // which also rules out a negative number there.
            if (b == 2)
                EXPECT_EQ(items[b + 1], c.written) << c.row << " " << c.value;
            else
                EXPECT_EQ(items[b + 1].find('-'), std::string::npos) << line;
        }
        // No other row holds a missing value.
        size_t dashes = 0;
        // Counts cells that are exactly "-", between tabs or at the end of a line. A negative
        // number such as "-176.00" has a digit after the dash, so it is not counted.
        for (size_t p = text.find("\t-\t"); p != std::string::npos; p = text.find("\t-\t", p + 1)) dashes++;
        for (size_t p = text.find("\t-\n"); p != std::string::npos; p = text.find("\t-\n", p + 1)) dashes++;
        // One missing cell when the case expects "-"; none when a value at the end of its range
        // stays a number.
        EXPECT_EQ(dashes, std::string(c.written) == "-" ? 1u : 0u) << c.row;
    }
}

// The direct-sound line of a pair gives the distance between its source and
// its receiver, also when no ray brought the direct sound.
TEST(ParameterTable, DirectSoundOfAPairWithoutDirectRayGivesTheTrueDistance) {
    PairFixture pair;
    TResult& r = *pair.result;
    // Far more than the fixture's source-receiver distance, so the written distance shows where it
    // came from.
    r.SetDirectSoundIndex(44100);  // one second: 343 m
    const std::string file = pair.folder + "/PARAMS-S001-R001.txt";
    r.SaveParams(file.c_str());
    // The expected distance comes straight from the fixture's positions.
    const double d = Module(pair.receiver->Position - pair.source->Position);
    char expected[80];
    // Two decimals, the same as the table's distance field.
    snprintf(expected, sizeof expected, "Direct Sound: Distance = %1.2f m, Rays = 0,", d);
    EXPECT_NE(ReadTextFile(file).find(expected), std::string::npos) << ReadTextFile(file);
    // Makes sure the expected distance cannot be mistaken for the 343 m the index would give.
    EXPECT_LT(d, 10.0);
}

// A replay keeps the direct-sound lines of a saved table only as the table
// writes them: every form a pair's table takes (with and without a direct
// sound, of many rays, far away, faint or without a level) is kept as it
// stands and written back the same, and a line that is not one of them
// keeps nothing.
TEST(ParameterTable, DirectSoundLinesAreKeptExactlyAsTheTableWritesThem) {
    // A NaN level stands for a direct sound without a level, which the table must write in its own
    // form.
    const float none = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int rays;
        float level;      // dB, of the direct sound
        unsigned index;   // its sample; without direct rays, that of the first arrival
    } forms[] = {{0, none, 300}, {0, none, 4096}, {2, 81.334f, 441}, {2025, 120.5f, 70},
                 {16, -3.2f, 300000}, {3, none, 500}};
    for (const auto& form : forms) {
        PairFixture pair;
        TResult& r = *pair.result;
        // Without direct rays the pair is measured from its first arrival; with them, the index is
        // the direct sound's sample.
        if (form.rays == 0)
            r.MeasureFromFirstArrival(form.index);
        else
            r.SetDirectSoundIndex(form.index);
        r.DirectSoundRay->reflections = form.rays;
        r.DirectSoundRay->SetIndex(form.index);
        r.DirectSoundLevel = form.level;
        const std::string file = pair.folder + "/PARAMS-S001-R001.txt";
        r.SaveParams(file.c_str());
        const std::string saved = ReadTextFile(file);
        std::string problem;
        // Parses the saved table back. On failure the reason goes into problem, which is streamed
        // so a failing form shows why.
        ASSERT_TRUE(r.KeepDirectSoundLines(file.c_str(), &problem)) << problem << "\n" << saved;
        // The direct-sound lines run from "Direct Sound:" to the end of the file, and all of that
        // text is what is kept.
        EXPECT_EQ(saved.substr(saved.find("Direct Sound:")), r.KeptDirectSoundLines);
        // A replay measures the pair as the run did: from its first arrival
        // when it had no direct sound.
        PairFixture replay;
        // A fresh fixture with no state of its own takes everything it knows from the file.
        ASSERT_TRUE(replay.result->KeepDirectSoundLines(file.c_str(), &problem)) << problem;
        EXPECT_EQ(replay.result->MeasuredFromFirstArrival(), form.rays == 0);
        if (form.rays == 0) {
            EXPECT_EQ(replay.result->GetDirectSoundIndex(), form.index);
        }
        r.DirectSoundRay->reflections = 12345;  // kept lines win over the pair's own
        const std::string again = pair.folder + "/again.txt";
        r.SaveParams(again.c_str());
        // A second save must be byte for byte the first, even though the ray count changed in
        // between.
        EXPECT_EQ(ReadTextFile(again), saved);
    }
    PairFixture pair;
    const std::string file = pair.folder + "/PARAMS-S001-R001.txt";
    const struct {
        const char* lines;
        const char* problem;
    } refused[] = {  // after a first line of the table
        {"Direct Sound: Distance = 2.71 m, Rays = 67,  SPL(dir): 59.38\nExpected NumRays: 61\n", ""},
        {"Direct Sound: Distance = 2.71 m, Rays = 67,  SPL(dir): 59.38\n", "has no \"Expected NumRays"},
        {"Expected NumRays: 61\n", "has no \"Direct Sound"},
        {"Direct Sound: Distance = 2.71 m, Rays = -67,  SPL(dir): 59.38\nExpected NumRays: 61\n", "line 2 is not"},
        {"Direct Sound: Distance = 2.71 m, Rays = 67, SPL(dir): 59.38\nExpected NumRays: 61\n", "line 2 is not"},
        {"Direct Sound: Distance = 2.7 m, Rays = 67,  SPL(dir): 59.38\nExpected NumRays: 61\n", "line 2 is not"},
        {"Direct Sound: Distance = 2.71 m, Rays = 67,  SPL(dir): 59.38\nExpected NumRays: 61.0\n", "line 3 is not"},
        {"Direct Sound: Distance = 2.71 m, Rays = 67,  SPL(dir): 59.38\n\nExpected NumRays: 61\n", "line 4 is not"},
        {"Direct Sound: Distance = 2.71 m, Rays = 67,  SPL(dir): 59.38\nExpected NumRays: 61\n"
         "Direct Sound: Distance = 2.71 m, Rays = 67,  SPL(dir): 59.38\nExpected NumRays: 61\n",
         "more than one"},
        // No level: "-", or "-inf" as earlier versions wrote it.
        {"Direct Sound: Distance = 2.71 m, Rays = 0,  SPL(dir): -\nExpected NumRays: -\n", ""},
        {"Direct Sound: Distance = 2.71 m, Rays = 0,  SPL(dir): - \nExpected NumRays: -\n", "line 2 is not"},
        {"Direct Sound: Distance = 2.71 m, Rays = 0,  SPL(dir): --\nExpected NumRays: -\n", "line 2 is not"},
        {"Direct Sound: Distance = 2.71 m, Rays = 0,  SPL(dir):\nExpected NumRays: -\n", "line 2 is not"},
        {"Direct Sound: Distance = 2.71 m, Rays = 0,  SPL(dir): -inf dB\nExpected NumRays: -\n", "line 2 is not"},
        // Without direct rays the expected rays go with the first arrival, or
        // with none; with them, with the direct sound.
        {"Direct Sound: Distance = 2.71 m, Rays = 0,  SPL(dir): -inf\nExpected NumRays: 4 (at the first arrival: 2.33 m, "
         "sample 300)\n", ""},
        {"Direct Sound: Distance = 2.71 m, Rays = 0,  SPL(dir): -inf\nExpected NumRays: -\n", ""},
        {"Direct Sound: Distance = 2.71 m, Rays = 0,  SPL(dir): -inf\nExpected NumRays: 61\n", "line 3 is not"},
        {"Direct Sound: Distance = 2.71 m, Rays = 67,  SPL(dir): 59.38\nExpected NumRays: -\n", "line 3 is not"},
        {"Direct Sound: Distance = 2.71 m, Rays = 67,  SPL(dir): 59.38\nExpected NumRays: 4 (at the first arrival: "
         "2.33 m, sample 300)\n", "line 3 is not"},
        // The distance is that of the sample; the sample lies in the response.
        {"Direct Sound: Distance = 2.71 m, Rays = 0,  SPL(dir): -inf\nExpected NumRays: 4 (at the first arrival: 2.35 m, "
         "sample 300)\n", "line 3 is not"},
        {"Direct Sound: Distance = 2.71 m, Rays = 0,  SPL(dir): -inf\nExpected NumRays: 0 (at the first arrival: "
         "343.00 m, sample 44100)\n", "line 3 gives a first arrival after the end of the response"},
    };
    for (const auto& c : refused) {
        // Resets the index, so a refused file can be seen to leave it at 0 below.
        pair.result->SetDirectSoundIndex(0);
        WriteTextFile(file, std::string("T20(s)\t1.00\n") + c.lines);
        std::string problem;
        // An empty expected problem marks an accepted file; find of an empty string succeeds at 0,
        // so the next check also holds for accepted files.
        EXPECT_EQ(pair.result->KeepDirectSoundLines(file.c_str(), &problem), *c.problem == 0) << c.lines;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.lines << problem;
        if (*c.problem) {
            // A refused file keeps no lines and leaves the index alone.
            EXPECT_TRUE(pair.result->KeptDirectSoundLines.empty()) << c.lines;
            EXPECT_EQ(pair.result->GetDirectSoundIndex(), 0u) << c.lines;
        }
    }
    // A table that says nothing arrived goes with a silent response only.
    WriteTextFile(file, "Direct Sound: Distance = 2.71 m, Rays = 0,  SPL(dir): -inf\nExpected NumRays: -\n");
    pair.result->globalIR[0][100] = 0.5f;
    std::string problem;
    EXPECT_FALSE(pair.result->KeepDirectSoundLines(file.c_str(), &problem));
    EXPECT_EQ(problem, "line 2 says that nothing arrived, but the response holds sound");
}

TEST(MonoParams, DecayTimesLevelsAndChannelAverage) {
    PairOptions options;
    options.maxLength = 44100;
    options.baseLength = 511;
    // 6.9078 is ln 1000: a 60 dB energy drop is an amplitude drop of 1000, and the amplitude falls
    // by e every tau samples.
    const double tau = 2000.0;  // 60 dB in 6.9078 tau samples
    const std::vector<float> x = Decay(options.maxLength, tau, 3);

    PairFixture mono(options);
    Fill(*mono.result, 0, x);
    mono.result->SetDirectSoundIndex(0);
    mono.result->GetMonoParams();
    const TMonoParams& all = mono.result->Param[PairFixture::kBands];
    // Worked: 6.9078 × 2000 / 44100 ≈ 0.313 s; the 5 % tolerance below is about 0.016 s.
    const double t60 = 6.9078 * tau / 44100.0;
    EXPECT_NEAR(all.T30, t60, 0.05 * t60);
    EXPECT_NEAR(all.T20, t60, 0.05 * t60);
    // EDT comes from the first part of the decay only, hence the looser 10 %.
    EXPECT_NEAR(all.EDT, t60, 0.1 * t60);
    double energy = 0.0;
    for (float v : x) energy += (double)v * v;
    // The full-band SPL must equal 10 log10 of the summed squared samples plus 94 dB.
    EXPECT_NEAR(all.SPL, 10.0 * std::log10(energy) + 94.0, 0.01);
    // A-weighting corrections at the octave centres 62.5 × 2^b Hz, from 63 Hz to 16 kHz.
    const float aWeight[9] = {-26.2f, -16.1f, -8.6f, -3.2f, 0.0f, 1.2f, 1.0f, -1.1f, -6.6f};
    double sum = 0.0;
    for (unsigned b = 0; b < PairFixture::kBands; b++) {
        EXPECT_NEAR(mono.result->Param[b].SPL_A, mono.result->Param[b].SPL + aWeight[b], 1e-4);
        // The all-band A level is the energy sum of the weighted bands, not their mean.
        sum += std::pow(10.0, mono.result->Param[b].SPL_A / 10.0);
    }
    EXPECT_NEAR(all.SPL_A, 10.0 * std::log10(sum), 1e-3);

    // Two channels, 2x and 0: the parameters of their average x, with a warning.
    options.receiverChannels = 2;
    PairFixture stereo(options);
    std::vector<float> doubled(x), silent(x.size(), 0.0f);
    for (float& v : doubled) v *= 2.0f;
    Fill(*stereo.result, 0, doubled);
    Fill(*stereo.result, 1, silent);
    stereo.result->SetDirectSoundIndex(0);
    testing::internal::CaptureStdout();
    stereo.result->GetMonoParams();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: Calculating acoustic parameters over multichannel responses!"), std::string::npos);
    for (unsigned b = 0; b <= PairFixture::kBands; b++) {
        SCOPED_TRACE(b);
        const TMonoParams &m = mono.result->Param[b], &s = stereo.result->Param[b];
        // EXPECT_FLOAT_EQ allows 4 ULPs, so the averaging path must reproduce the mono computation
        // almost exactly.
        EXPECT_FLOAT_EQ(s.T30, m.T30);
        EXPECT_FLOAT_EQ(s.C80, m.C80);
        EXPECT_FLOAT_EQ(s.SPL, m.SPL);
        EXPECT_FLOAT_EQ(s.CT, m.CT);
    }
}

TEST(ResponseText, RoundTripsToSixDigits) {
    PairOptions options;
    options.maxLength = 500;
    options.receiverChannels = 2;
    PairFixture pair(options);
    const std::vector<float> a = Decay(options.maxLength, 100.0, 1), b = Decay(options.maxLength, 50.0, 2);
    Fill(*pair.result, 0, a);
    Fill(*pair.result, 1, b);
    // Values chosen so that their shortest text needs exponent form, to test exponents both in
    // writing and in reading.
    pair.result->globalIR[0][0] = 0.5f;
    pair.result->globalIR[1][0] = -1.25e-07f;
    pair.result->globalIR[1][7] = 1.5e-12f;
    const std::string file = pair.folder + "/S001-R001.txt";
    pair.result->SaveGlobalIR(file.c_str());

    const std::vector<std::string> lines = ReadTextLines(file);
    // One line per sample, with the channels side by side on it.
    ASSERT_EQ(lines.size(), 500u);
    // Six significant digits, each value followed by a space.
    EXPECT_EQ(lines[0], "0.5 -1.25e-07 ");

    PairFixture back(options);
    EXPECT_TRUE(back.result->GetImpulseResponsesfromFile(file.c_str()));
    for (unsigned c = 0; c < 2; c++)
        for (unsigned n = 0; n < options.maxLength; n++)
            ASSERT_NEAR(back.result->globalIR[c][n], pair.result->globalIR[c][n],
                        5e-6 * std::fabs(pair.result->globalIR[c][n]))
                << c << " " << n;
}

TEST(ResponseText, ShortOrRaggedFilesAreZeroFilledWithAWarning) {
    struct Case {
        const char* text;
        std::vector<float> ch0, ch1;
        bool complete;
        const char* warning;
    };
    // A complete file returns true. A short file zero-fills the samples it lacks, a line with too
    // few values or a non-number puts 0 in that cell, and CRLF line ends read like LF.
    const Case cases[] = {
        {"1 2 \n3 4 \n5 6 \n7 8 \n", {1, 3, 5, 7}, {2, 4, 6, 8}, true, nullptr},
        {"1 2\r\n3 4\r\n5 6\r\n7 8\r\n", {1, 3, 5, 7}, {2, 4, 6, 8}, true, nullptr},
        {"1 2 \n3 4 \n", {1, 3, 0, 0}, {2, 4, 0, 0}, false, "holds 2 of 4 samples"},
        {"1 2 \n3\n5 6 \n7 8 \n", {1, 3, 5, 7}, {2, 0, 6, 8}, false, "1 lines that do not hold 2 values"},
        {"1 2 \n3 x \n5 6 \n7 8 \n", {1, 3, 5, 7}, {2, 0, 6, 8}, false, "1 values that are not numbers"},
        {"", {0, 0, 0, 0}, {0, 0, 0, 0}, false, "holds 0 of 4 samples"},
    };
    PairOptions options;
    options.maxLength = 4;
    options.receiverChannels = 2;
    PairFixture pair(options);
    const std::string file = pair.folder + "/S001-R001.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteTextFile(file, c.text);
        for (unsigned ch = 0; ch < 2; ch++)
            for (unsigned n = 0; n < 4; n++) pair.result->globalIR[ch][n] = 99.0f;
        testing::internal::CaptureStdout();
        EXPECT_EQ(pair.result->GetImpulseResponsesfromFile(file.c_str()), c.complete);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(pair.result->globalIR[0], c.ch0);
        EXPECT_EQ(pair.result->globalIR[1], c.ch1);
        if (c.warning) {
            EXPECT_NE(out.find(c.warning), std::string::npos) << out;
        }
    }
    // A file that cannot be opened leaves the response alone.
    pair.result->globalIR[0][0] = 42.0f;
    // A file that cannot be opened returns false before any sample is touched, so 42 stays.
    EXPECT_FALSE(pair.result->GetImpulseResponsesfromFile((pair.folder + "/missing.txt").c_str()));
    EXPECT_EQ(pair.result->globalIR[0][0], 42.0f);
}
