#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ProjectFiles.h"
#include "ShoeBox.h"
#include "SimulationRoom.h"
#include "TRoom.h"
#include "TWavTools.h"

namespace fs = std::filesystem;

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// Two sources and one receiver with a matrix for given responses: no tracing.
void BuildGivenResponses(TRoom& room, const std::string& folder) {
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5), P(8, 2, 1)};
    s.receivers = {P(6, 5, 1.5)};
    s.maxTime = 0.05f;
    BuildSimulationRoom(room, s, folder);
    room.AuralizationFlag = true;
    testing::internal::CaptureStdout();
    room.CreateResultsForReplay();
    testing::internal::GetCapturedStdout();
}

std::vector<float> ReadWav(const std::string& path, WaveHeader& h) {
    std::string error;
    EXPECT_TRUE(wavReadHeader(path.c_str(), h, error)) << error;
    std::vector<float> data((size_t)h.NumSamples * h.NumCh);
    EXPECT_TRUE(wavReadSamples(path.c_str(), data.data(), data.size(), h, error)) << error;
    return data;
}

}  // namespace

// Pair files are normalised to a peak of 1, the mix restores the sources'
// relative levels, the response files share one gain, and a silent pair
// gives silent files instead of 1/0 gains.
TEST(RoomAudio, NormalisedPairsMixAndSharedResponseGain) {
    struct Case {
        float first, second;  // unit-impulse responses of the two sources
        float mix0;           // first mix sample
        float ir2;            // second response file's first sample
    } cases[] = {
        {0.2f, 0.1f, 0.2f / (2 * 0.2f) + 0.1f / (2 * 0.2f), 0.5f},
        {0.2f, 0.0f, 0.5f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        ErrorLog log;
        TRoom room;
        BuildGivenResponses(room, dir.Path());
        const float values[2] = {c.first, c.second};
        for (unsigned S = 0; S < 2; S++) {
            room.spcresult[0][S]->globalIR[0][0] = values[S];
            room.spcresult[0][S]->ResponsesReady = true;
        }
        testing::internal::CaptureStdout();
        room.SaveResults();
        testing::internal::GetCapturedStdout();
        const unsigned L = room.MaxLength;
        for (unsigned S = 0; S < 2; S++) {
            WaveHeader h;
            const std::vector<float> pair = ReadWav(dir.File(S == 0 ? "S001-R001.wav" : "S002-R001.wav"), h);
            ASSERT_EQ(h.NumSamples, 2 * L - 1);
            EXPECT_FLOAT_EQ(pair[0], values[S] > 0 ? 1.0f : 0.0f) << c.first << " " << c.second;
            for (float v : pair) ASSERT_TRUE(std::isfinite(v));
        }
        WaveHeader h;
        const std::vector<float> mix = ReadWav(dir.File("SALL-R001.wav"), h);
        ASSERT_EQ(h.NumSamples, 2 * L - 1);
        EXPECT_FLOAT_EQ(mix[0], c.mix0);
        for (float v : mix) ASSERT_TRUE(std::isfinite(v));
        const std::vector<float> ir1 = ReadWav(dir.File("S001-R001-IR.wav"), h);
        ASSERT_EQ(h.NumSamples, L);
        EXPECT_FLOAT_EQ(ir1[0], c.first > 0 ? 1.0f : 0.0f);
        const std::vector<float> ir2 = ReadWav(dir.File("S002-R001-IR.wav"), h);
        EXPECT_FLOAT_EQ(ir2[0], c.ir2);
        for (float v : ir2) ASSERT_TRUE(std::isfinite(v));
        EXPECT_TRUE(log.Messages().empty());
    }
}

// A recording at another sample rate would play at the wrong speed, and
// only mono recordings are convolved (the file may have changed since the
// project was loaded): the pair is refused with a message and writes no
// audio; the process goes on.
TEST(RoomAudio, UnusableRecordingIsRefused) {
    struct Case {
        const char* file;
        unsigned rate, channels;
        const char* message;
    } cases[] = {{"fast.wav", 48000, 1, "sample rate of 48000 Hz, the project's is 44100 Hz"},
                 {"stereo.wav", 44100, 2, "has 2 channels. Only MONO input files are supported"},
                 {"gone.wav", 0, 0, "gone.wav"}};
    for (const Case& c : cases) {
        TempFolder dir;
        ErrorLog log;
        TRoom room;
        BuildGivenResponses(room, dir.Path());
        if (c.rate > 0) WriteTestWav(dir.File(c.file), c.rate, c.channels);
        TSource* src = room.source[0];
        src->SoundFile = dir.File(c.file);
        src->SoundFileFlag = true;
        TResult* pair = room.spcresult[0][0];
        pair->globalIR[0][0] = 1.0f;
        EXPECT_FALSE(pair->Auralize()) << c.file;
        EXPECT_FALSE(pair->HasAudio()) << c.file;
        EXPECT_TRUE(log.Has(c.message)) << c.file;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(pair->SaveAudios(dir.File("S001-R001").c_str(), 1.0f));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "No audio was processed!!.\n");
        EXPECT_FALSE(fs::exists(dir.File("S001-R001.wav")));
    }
}

// After an interrupted response calculation only the computed pairs are
// saved, and a combined table is written only when all of its pairs exist.
// The second pair stands for one that an interrupted run did not get to.
TEST(RoomResults, InterruptedRunSavesOnlyComputedPairs) {
    TempFolder dir;
    ErrorLog log;
    TRoom room;
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5)};
    s.receivers = {P(6, 5, 1.5), P(3, 6, 2)};
    BuildSimulationRoom(room, s, dir.Path());
    room.AuralizationFlag = false;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.CreateResults());
    room.Simulate();
    room.CalculateResponses();
    room.spcresult[1][0]->ResponsesReady = false;
    room.SaveResults();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_FALSE(room.IsRunning);
    const struct {
        const char* file;
        bool exists;
    } files[] = {
        {"S001-R001.txt", true},          {"PARAMS-S001-R001.txt", true}, {"PARAMS-SALL-R001.txt", true},
        {"S001-R002.txt", false},         {"PARAMS-S001-R002.txt", false}, {"PARAMS-SALL-R002.txt", false},
        {"PARAMS-SALL-RALL.txt", false},
    };
    for (const auto& f : files) EXPECT_EQ(fs::exists(dir.File(f.file)), f.exists) << f.file;
    EXPECT_FALSE(room.CheckSavedResults());
}

// Saved responses are found per pair; a reload needs sources and receivers
// and leaves the ray files as they are.
TEST(RoomResults, SavedResponsesAreCheckedAndReloadedWithoutTouchingRayFiles) {
    TempFolder dir;
    ErrorLog log;
    TRoom room;
    BuildGivenResponses(room, dir.Path());
    WriteTextFile(dir.File("RAYS-S001-R001.txt"), "kept\n");
    EXPECT_FALSE(room.CheckSavedResults());
    for (unsigned S = 0; S < 2; S++) {
        room.spcresult[0][S]->globalIR[0][10 + S] = 0.5f;
        room.spcresult[0][S]->ResponsesReady = true;
    }
    room.AuralizationFlag = false;
    testing::internal::CaptureStdout();
    room.SaveResults();
    EXPECT_TRUE(room.CheckSavedResults());
    fs::remove(dir.File("S002-R001.txt"));
    EXPECT_FALSE(room.CheckSavedResults()) << "S002-R001 has no file";
    EXPECT_EQ(room.MissingSavedResults(), std::vector<std::string>{"S002-R001.txt (source 2, receiver 1)"});
    std::vector<std::string> problems;
    EXPECT_NE(room.LoadResults(&problems), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(room.spcresult[0][0]->ResponsesReady);
    EXPECT_FALSE(room.spcresult[0][1]->ResponsesReady);
    EXPECT_EQ(problems, std::vector<std::string>{"S002-R001.txt (source 2, receiver 1): the file is missing"});
    EXPECT_FLOAT_EQ(room.spcresult[0][0]->globalIR[0][10], 0.5f);
    EXPECT_EQ(room.spcresult[0][0]->GetDirectSoundIndex(), 10u) << "measured from the response's onset";
    EXPECT_EQ(ReadTextFile(dir.File("RAYS-S001-R001.txt")), "kept\n");

    // A folder in the place of a file, and a file longer than the response
    // (its first samples are the response, as the duration may have been
    // shortened since).
    fs::create_directory(dir.File("S002-R001.txt"));
    const std::string saved = ReadTextFile(dir.File("S001-R001.txt"));
    WriteTextFile(dir.File("S001-R001.txt"), saved + "0.125\n0.25\n");
    testing::internal::CaptureStdout();
    EXPECT_NE(room.LoadResults(&problems), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(problems,
              std::vector<std::string>{"S002-R001.txt (source 2, receiver 1): a folder stands in the place of the file"});
    EXPECT_TRUE(room.spcresult[0][0]->ResponsesReady);
    EXPECT_TRUE(room.MissingSavedResults().empty());

    TRoom empty;
    EXPECT_EQ(empty.LoadResults(), -1);
    EXPECT_TRUE(log.Has("Results file could not be loaded!"));
    EXPECT_FALSE(empty.CheckSavedResults());
}

// ---------------------------------------------------------------- ray-file replay
namespace {

const char* const kPairResults[] = {"S001-R001.txt",        "S001-R002.txt",        "PARAMS-S001-R001.txt",
                                    "PARAMS-S001-R002.txt", "PARAMS-SALL-R001.txt", "PARAMS-SALL-R002.txt",
                                    "PARAMS-SALL-RALL.txt"};

// One source and two receivers, the second behind a partition that hides
// the source from it (no direct sound); late rays saved, no audio.
void BuildReplayRoom(TRoom& room, const std::string& folder, int clusterOrder, unsigned receivers = 2,
                     float maxTime = 0.1f) {
    SimulationSetup s;
    s.maxTime = maxTime;
    s.sources = {P(2, 3, 1.5)};
    s.receivers = {P(3.5, 6, 1.5), P(8, 5, 1.5), P(8, 1, 2)};
    s.receivers.resize(receivers);
    s.clusterOrder = clusterOrder;
    BuildSimulationRoom(room, s, folder);
    TPlane partition = MakePlane({P(5, 2, 0), P(5, 2, 4), P(5, 8, 4), P(5, 8, 0)}, 0);
    room.AddPlane(&partition);
    room.SaveLateRaysFlag = 1;
    room.AuralizationFlag = false;
}

// Creates the matrix, traces, computes the responses (stopping after the
// tracing when asked) and saves the results.
void RunAndSave(TRoom& room, bool interrupt = false) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.CreateResults());
    room.Simulate();
    if (interrupt) room.StopSimulation();
    room.CalculateResponses();
    room.SaveResults();
    testing::internal::GetCapturedStdout();
}

}  // namespace

// A replay of a run's ray files gives the run's responses and parameter
// tables, whether the run chose the clustering order per pair or had it
// fixed, for a pair with a direct sound and one without, and also when the
// run had to lengthen its responses to reach the farther receiver.
TEST(RayFileReplay, GivesTheResponsesAndTablesOfTheRun) {
    const struct {
        int order;
        float maxTime;  // s
        bool tail;      // the artificial tail (0.3 s: long enough for the first pair to get one)
    } cases[] = {{-1, 0.1f, false}, {2, 0.1f, false}, {2, 0.01f, false}, {-1, 0.3f, true}};
    for (const auto& c : cases) {
        const int order = c.order;
        TempFolder dir;
        ErrorLog log;
        std::vector<std::string> saved;
        {
            TRoom room;
            BuildReplayRoom(room, dir.Path(), order, 2, c.maxTime);
            room.ArtificialTailFlag = c.tail;
            RunAndSave(room);
            ASSERT_GT(room.spcresult[0][0]->DirectSoundRay->reflections, 0);
            ASSERT_EQ(room.spcresult[1][0]->DirectSoundRay->reflections, 0) << "the partition hides the source";
            for (const char* name : kPairResults) {
                saved.push_back(ReadTextFile(dir.File(name)));
                fs::remove(dir.File(name));
            }
        }
        TRoom replay;
        BuildReplayRoom(replay, dir.Path(), order, 2, c.maxTime);
        replay.ArtificialTailFlag = c.tail;
        replay.SaveLateRaysFlag = 0;  // the saved files decide, not the setting
        testing::internal::CaptureStdout();
        ASSERT_TRUE(replay.CreateResultsForRaysFiles());
        ASSERT_TRUE(replay.CalculateResponsesFromRayFiles());
        replay.SaveResults();
        testing::internal::GetCapturedStdout();
        for (size_t k = 0; k < saved.size(); k++) {
            ASSERT_FALSE(saved[k].empty());
            EXPECT_TRUE(ReadTextFile(dir.File(kPairResults[k])) == saved[k])
                << "order " << order << ", " << c.maxTime << " s, tail " << c.tail << ": " << kPairResults[k];
        }
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    }
}

// The most direct rays that a receiver can get, which a replay checks the
// record of the ray files against, is what a run finds where nothing hides
// the receiver (up to the rays aimed at the receivers); a receiver that a
// partition hides gets none of them.
TEST(RayFileReplay, DirectRaysOfARunStayWithinWhatCanReachTheReceiver) {
    for (unsigned rays : {402u, 5000u, 20000u}) {
        TempFolder dir;
        TRoom room;
        BuildReplayRoom(room, dir.Path(), -1);
        room.source[0]->NumberOfRays = rays;
        RunAndSave(room);
        const std::vector<unsigned int> most = room.DirectRayCeiling(0);
        ASSERT_EQ(most.size(), 2u);
        const unsigned open = (unsigned)room.spcresult[0][0]->DirectSoundRay->reflections;
        EXPECT_GT(open, 0u) << rays;
        EXPECT_LE(open, most[0]) << rays;
        EXPECT_GE(open + 2 * room.NumReceivers, most[0]) << rays;
        EXPECT_EQ(room.spcresult[1][0]->DirectSoundRay->reflections, 0) << rays;
    }
}

// Without whole ray files of a finished run that saved its late rays, and
// the record that such a run leaves, a replay computes nothing (so nothing
// is saved over the run's results).
TEST(RayFileReplay, IsRefusedWithoutTheRayFilesOfAFinishedRunThatSavedItsLateRays) {
    const struct Case {
        const char* what;
        bool earlierRunSaved;  // an earlier run in the folder saved its late rays
        bool saveLateRays;
        bool interrupt;
        const char* removed;   // ray file removed after the run
        const char* record;    // replaces the run's record
        unsigned receivers;    // of the replay
        const char* message;
    } cases[] = {
        {"late rays not saved", false, false, false, nullptr, nullptr, 2,
         "No record of a finished run that saved its late rays"},
        {"an earlier run saved them", true, false, false, nullptr, nullptr, 2,
         "No record of a finished run that saved its late rays"},
        {"interrupted", false, true, true, nullptr, nullptr, 2, "No record of a finished run that saved its late rays"},
        {"a ray file missing", false, true, false, "RAYS-S001-R002-EARLY.txt", nullptr, 2, "RAYS-S001-R002-EARLY.txt not found"},
        {"another receiver count", false, true, false, nullptr, nullptr, 3,
         "The ray files were written for 1 source(s) and 2 receiver(s); the project has 1 and 3"},
        {"a broken record", false, true, false, nullptr,
         "RAY FILES OF A FINISHED RUN\nSOURCES = 1 RECEIVERS = 2\nS001 RAYS = many\n", 2, "line 3 cannot be read"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        ErrorLog log;
        {
            TRoom room;
            BuildReplayRoom(room, dir.Path(), -1);
            if (c.earlierRunSaved) {
                RunAndSave(room);
                ASSERT_TRUE(fs::exists(dir.File("RAYS-INFO.txt")));
            }
            room.SaveLateRaysFlag = c.saveLateRays;
            RunAndSave(room, c.interrupt);
        }
        if (c.removed) fs::remove(dir.File(c.removed));
        if (c.record) WriteTextFile(dir.File("RAYS-INFO.txt"), c.record);
        log.Clear();

        TRoom replay;
        BuildReplayRoom(replay, dir.Path(), -1, c.receivers);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(replay.CreateResultsForRaysFiles());
        EXPECT_FALSE(replay.CalculateResponsesFromRayFiles()) << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(log.Has(c.message)) << c.what << ": " << (log.Messages().empty() ? "" : log.Messages().back());
        EXPECT_TRUE(log.Has("Nothing was recomputed: the saved results are left as they are.")) << c.what;
        for (unsigned R = 0; R < replay.NumReceivers; R++) EXPECT_FALSE(replay.spcresult[R][0]->ResponsesReady) << c.what;
    }
}

// ---------------------------------------------------------------- artificial tail
namespace {

// The response and parameter files of a run of two sources and two
// receivers with the artificial tail (or without it); the room is small
// enough for every pair's tail to have the arrivals it needs.
std::vector<std::string> TailRun(unsigned threads, unsigned seed, bool tail = true) {
    TempFolder dir;
    TRoom room;
    SimulationSetup s;
    s.X = 6, s.Y = 4, s.Z = 3;
    s.sources = {P(2, 1.5, 1.5), P(4.5, 2.5, 1)};
    s.receivers = {P(4, 3, 1.2), P(1.5, 3, 1.6)};
    s.clusterOrder = -1;
    BuildSimulationRoom(room, s, dir.Path());
    room.AuralizationFlag = false;
    room.ArtificialTailFlag = tail;
    room.TailSeed = seed;
    room.Threads = threads;
    RunAndSave(room);
    std::vector<std::string> files;
    for (const char* name : {"S001-R001.txt", "S001-R002.txt", "S002-R001.txt", "S002-R002.txt",
                             "PARAMS-S002-R002.txt", "PARAMS-SALL-RALL.txt"})
        files.push_back(ReadTextFile(dir.File(name)));
    return files;
}

}  // namespace

// The tail's noise depends on the project's seed and the pair only: runs
// repeat byte for byte, one after the other in one process and on any
// number of threads; another seed gives another tail.
TEST(ArtificialTail, RunsRepeatOnAnyThreadCountAndTheSeedChoosesTheTail) {
    const std::vector<std::string> one = TailRun(1, 7), again = TailRun(1, 7), four = TailRun(4, 7);
    for (size_t k = 0; k < one.size(); k++) {
        ASSERT_FALSE(one[k].empty()) << k;
        EXPECT_TRUE(again[k] == one[k]) << "file " << k << " of a second run";
        EXPECT_TRUE(four[k] == one[k]) << "file " << k << " on four threads";
    }
    const std::vector<std::string> other = TailRun(1, 8), none = TailRun(1, 7, false);
    for (size_t k = 0; k < 4; k++) {
        EXPECT_FALSE(none[k] == one[k]) << "file " << k << ": the run has a tail";
        EXPECT_FALSE(other[k] == one[k]) << "file " << k << ": another seed, another tail";
    }
}
