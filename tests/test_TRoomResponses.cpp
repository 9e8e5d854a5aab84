#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ProjectFiles.h"
#include "RoomShapes.h"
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
        // The results' record cut to an older version's (without checksums,
        // nor whether the late rays were saved), and the earlier run's ray
        // files' record put back beside it.
        bool olderRecord = false;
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
        {"an older version's record, a stale ray files' record and a project without late rays", true, false, false,
         nullptr, nullptr, 2,
         "No record of a finished run that saved its late rays: the record of the saved results", true},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        ErrorLog log;
        std::string earlierRayRecord;
        {
            TRoom room;
            BuildReplayRoom(room, dir.Path(), -1);
            if (c.earlierRunSaved) {
                RunAndSave(room);
                earlierRayRecord = ReadTextFile(dir.File("RAYS-INFO.txt"));
                ASSERT_FALSE(earlierRayRecord.empty());
            }
            room.SaveLateRaysFlag = c.saveLateRays;
            RunAndSave(room, c.interrupt);
        }
        if (c.removed) fs::remove(dir.File(c.removed));
        if (c.record) WriteTextFile(dir.File("RAYS-INFO.txt"), c.record);
        if (c.olderRecord) {
            const std::string record = ReadTextFile(dir.File("RESULTS-INFO.txt"));
            ASSERT_NE(record.find("LATE RAYS SAVED"), std::string::npos);
            WriteTextFile(dir.File("RESULTS-INFO.txt"), record.substr(0, record.find("LATE RAYS SAVED")));
            WriteTextFile(dir.File("RAYS-INFO.txt"), earlierRayRecord);
        }
        log.Clear();

        TRoom replay;
        BuildReplayRoom(replay, dir.Path(), -1, c.receivers);
        replay.SaveLateRaysFlag = c.saveLateRays;  // the project as it ran last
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

// ---------------------------------------------------------------- pairs without direct sound
namespace {

// A T-shaped room, 3 m high: a 30 x 4 m bar (y from 10 to 14) and a 4 x 10 m
// stem below its middle. The source stands at the stem's far end; the
// receiver at (29, 12) is out of its sight, far down the bar's arm.
SimulationSetup TeeRoom(unsigned rays, std::vector<TPoint3D> receivers) {
    SimulationSetup s;
    s.planes = Prism({{13, 0}, {17, 0}, {17, 10}, {30, 10}, {30, 14}, {0, 14}, {0, 10}, {13, 10}}, 0, 3);
    s.sources = {P(15, 1, 1.5)};
    s.rays = {rays};
    s.receivers = std::move(receivers);
    s.maxTime = 2.5f;  // long enough for C80, D50 and the centre time
    s.clusterOrder = -1;
    return s;
}

void BuildTeeRoom(TRoom& room, const std::string& folder, unsigned rays, bool saveLateRays,
                  std::vector<TPoint3D> receivers = {P(29, 12, 1.5)}) {
    BuildSimulationRoom(room, TeeRoom(rays, std::move(receivers)), folder);
    room.SaveLateRaysFlag = saveLateRays;
    room.AuralizationFlag = false;
}

// The first sample of a ray file's arrivals.
unsigned FirstArrival(const std::string& rayFile) {
    unsigned first = ~0u;
    for (const std::string& line : FileLines(rayFile)) first = std::min(first, (unsigned)std::stoul(line));
    return first;
}

// C80 (dB), D50 (%) and the centre time (ms) of x by their definitions,
// measured from sample f.
struct Measured {
    double c80, d50, ct;
};
Measured MeasuredFrom(const std::vector<float>& x, unsigned f, double fs) {
    const size_t t50 = f + (size_t)(0.05 * fs), t80 = f + (size_t)(0.08 * fs);
    double e50 = 0, e80 = 0, all = 0, moment = 0;
    for (size_t n = f; n < x.size(); n++) {
        const double e = (double)x[n] * x[n];
        all += e;
        moment += (double)(n - f) * e;
        if (n < t50) e50 += e;
        if (n < t80) e80 += e;
    }
    return {10.0 * std::log10(e80 / (all - e80)), 100.0 * e50 / all, 1000.0 * moment / all / fs};
}

// The tables of a run, by name.
std::map<std::string, std::string> Tables(const std::string& folder) {
    std::map<std::string, std::string> tables;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("PARAMS-", 0) == 0) tables[name] = ReadTextFile(e.path().string());
    }
    return tables;
}

// The tables that a replay of the saved responses writes (as -auralize),
// the rows of the saved tables spoilt and the combined ones removed first:
// it keeps only the pair tables' direct-sound lines.
std::map<std::string, std::string> ReplayedTables(const std::string& folder, unsigned rays,
                                                  const std::vector<TPoint3D>& receivers) {
    for (const auto& table : Tables(folder)) {
        const std::string file = (fs::path(folder) / table.first).string();
        if (table.first.rfind("PARAMS-SALL-", 0) == 0)
            fs::remove(file);
        else
            WriteTextFile(file, "spoilt rows\n" + table.second.substr(table.second.find("Direct Sound:")));
    }
    TRoom replay;
    BuildTeeRoom(replay, folder, rays, false, receivers);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(replay.CreateResultsForReplay());
    EXPECT_TRUE(replay.ReadResultFromFiles());
    EXPECT_TRUE(replay.SaveResults());
    testing::internal::GetCapturedStdout();
    return Tables(folder);
}

// A replayed table against the run's: the same lines, the same values where
// the run's are missing, and the same numbers up to one unit of their last
// digit (the replay reads the response saved with six significant digits).
void ExpectSameTable(const std::string& run, const std::string& replay, const std::string& name) {
    std::istringstream a(run), b(replay);
    std::string x, y;
    while (std::getline(a, x)) {
        ASSERT_TRUE((bool)std::getline(b, y)) << name << ": ends before " << x;
        if (x.find('\t') == std::string::npos || x[0] == '-') {
            EXPECT_EQ(y, x) << name;
            continue;
        }
        std::istringstream xs(x), ys(y);
        std::string u, v;
        std::getline(xs, u, '\t');
        std::getline(ys, v, '\t');
        EXPECT_EQ(v, u) << name;
        while (std::getline(xs, u, '\t')) {
            ASSERT_TRUE((bool)std::getline(ys, v, '\t')) << name << ": " << y;
            if (u == "-" || v == "-") {
                EXPECT_EQ(v, u) << name << ": " << x << " / " << y;
            } else {
                EXPECT_NEAR(std::stod(v), std::stod(u), 0.011) << name << ": " << x << " / " << y;
            }
        }
    }
    EXPECT_FALSE((bool)std::getline(b, y)) << name << ": more lines";
}

}  // namespace

// A pair that no direct ray reaches is measured from its first arrival, at
// a ray count that brings it no early reflection (the first) as at one that
// does: C80, D50 and the centre time are those of the response from that
// arrival, C80 and D50 agree in every band, the table gives the rays
// expected there, and a replay of the saved response gives the same tables.
TEST(PairWithoutDirectSound, IsMeasuredFromItsFirstArrival) {
    for (unsigned rays : {4842u, 20252u}) {
        SCOPED_TRACE(rays);
        ErrorLog log;
        // Every arrival of the response, from a run that saves them all.
        unsigned first;
        {
            TempFolder all;
            TRoom room;
            BuildTeeRoom(room, all.Path(), rays, true);
            RunAndSave(room);
            first = FirstArrival(all.File("RAYS-S001-R001.txt"));
            if (rays == 4842u) {
                EXPECT_EQ(ReadTextFile(all.File("RAYS-S001-R001-EARLY.txt")), "") << "no early arrival";
            }
        }
        TempFolder dir;
        TRoom room;
        BuildTeeRoom(room, dir.Path(), rays, false);
        RunAndSave(room);
        const TResult& pair = *room.spcresult[0][0];
        ASSERT_EQ(pair.DirectSoundRay->reflections, 0) << "the receiver is out of the source's sight";
        EXPECT_TRUE(pair.MeasuredFromFirstArrival());
        ASSERT_LT(first, pair.GetMaxLength());
        EXPECT_EQ(pair.GetDirectSoundIndex(), first);

        const Measured m = MeasuredFrom(pair.globalIR[0], first, room.FSample);
        const TMonoParams& global = pair.Param[room.NumBands];
        EXPECT_NEAR(global.C80, m.c80, 0.02);
        EXPECT_NEAR(global.D50, m.d50, 0.02);
        EXPECT_NEAR(global.CT, m.ct, 0.05);
        // D50 / 100 is at most the share of the first 80 ms, 1 / (1 + 10^(-C80 / 10)).
        for (unsigned b = 0; b <= room.NumBands; b++) {
            const TMonoParams& p = pair.Param[b];
            EXPECT_GT(p.D50, 0.0f) << b;
            EXPECT_LE(p.D50, 100.0 / (1.0 + std::pow(10.0, -p.C80 / 10.0)) + 0.01) << b << ": C80 " << p.C80;
        }
        const std::string table = ReadTextFile(dir.File("PARAMS-S001-R001.txt"));
        const std::string at = "(at the first arrival: ";
        EXPECT_NE(table.find("\nExpected NumRays: "), std::string::npos);
        EXPECT_NE(table.find(at), std::string::npos) << table;
        EXPECT_NE(table.find(", sample " + std::to_string(first) + ")\n"), std::string::npos) << table;

        const auto run = Tables(dir.Path());
        const auto replayed = ReplayedTables(dir.Path(), rays, {P(29, 12, 1.5)});
        ASSERT_EQ(replayed.size(), run.size());
        for (const auto& table : run) ExpectSameTable(table.second, replayed.at(table.first), table.first);
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    }
}

// A pair that received nothing (the tracing stops at the first reflection:
// only the source's line of sight carries sound) writes "-" for every value,
// the rays expected at its first arrival included, and so does the table of
// its receiver's mix; the tables over all take it as silence. A replay
// reads its table back and writes the same.
TEST(PairWithoutDirectSound, ThatReceivedNothingWritesMissingValues) {
    TempFolder dir;
    ErrorLog log;
    const std::vector<TPoint3D> receivers = {P(29, 12, 1.5), P(15, 6, 1.5)};
    TRoom room;
    BuildTeeRoom(room, dir.Path(), 4842, false, receivers);
    room.MaxRayTracReflections = 0;
    RunAndSave(room);
    ASSERT_TRUE(room.spcresult[0][0]->NothingArrived());
    ASSERT_GT(room.spcresult[1][0]->DirectSoundRay->reflections, 0);
    const auto run = Tables(dir.Path());
    ASSERT_EQ(run.size(), 5u);
    for (const char* name : {"PARAMS-S001-R001.txt", "PARAMS-SALL-R001.txt"}) {
        const std::vector<std::string> lines = FileLines(dir.File(name));
        ASSERT_EQ(lines.size(), 12u) << name;
        for (size_t k = 1; k < 10; k++) {
            const std::string row = lines[k].substr(0, lines[k].find('\t'));
            EXPECT_EQ(lines[k], row + "\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-") << name;
        }
    }
    EXPECT_EQ(FileLines(dir.File("PARAMS-S001-R001.txt"))[11], "Expected NumRays: -");
    // A sum of pairs has no direct sound of its own, whether or not sound
    // arrived at it.
    for (const char* name : {"PARAMS-SALL-R001.txt", "PARAMS-SALL-R002.txt", "PARAMS-SALL-RALL.txt"}) {
        const std::vector<std::string> lines = FileLines(dir.File(name));
        ASSERT_GE(lines.size(), 12u) << name;
        EXPECT_EQ(lines[10], "Direct Sound: Distance = -, Rays = -,  SPL(dir): -") << name;
        EXPECT_EQ(lines[11], "Expected NumRays: -") << name;
    }
    // The receiver in sight, alone and over all, has values.
    for (const char* name : {"PARAMS-S001-R002.txt", "PARAMS-SALL-RALL.txt"})
        EXPECT_EQ(FileLines(dir.File(name))[8].find("\t-"), std::string::npos) << name;
    const auto replayed = ReplayedTables(dir.Path(), 4842, receivers);
    for (const char* name : {"PARAMS-S001-R001.txt", "PARAMS-SALL-R001.txt"})
        ExpectSameTable(run.at(name), replayed.at(name), name);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();

    // The desktop's reload of the saved responses finds no value either.
    TRoom reload;
    BuildTeeRoom(reload, dir.Path(), 4842, false, receivers);
    testing::internal::CaptureStdout();
    EXPECT_NE(reload.LoadResults(), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(reload.spcresult[0][0]->NothingArrived());
    EXPECT_TRUE(std::isnan(reload.spcresult[0][0]->Param[9].SPL));
}

// ---------------------------------------------------------------- planes no ray met
// The report lists the planes that no ray of the run met: a plate 6 m
// outside the closed room, which the room's checks and the mean-free-path
// estimate reach but no traced ray can. A second run counts its own rays.
TEST(RoomResults, TheReportListsThePlanesNoRayOfTheRunMet) {
    TempFolder dir;
    ErrorLog log;
    TRoom room;
    SimulationSetup s;
    s.X = 6, s.Y = 4, s.Z = 3;
    s.sources = {P(1.5, 2, 1.5)};
    s.receivers = {P(4, 1, 1.2)};
    BuildSimulationRoom(room, s, dir.Path());
    TPlane plate = MakePlane({P(12, 0, 0), P(13, 0, 0), P(13, 1, 0), P(12, 1, 0)}, 0);
    room.AddPlane(&plate);
    room.AuralizationFlag = false;
    testing::internal::CaptureStdout();
    room.GetExternalPlanes();
    ASSERT_TRUE(room.CreateResults());
    testing::internal::GetCapturedStdout();
    ASSERT_GT(room.MeanFreePath, 0.0f);
    for (unsigned p = 0; p < room.NumPlanes; p++) EXPECT_EQ(room.plane[p]->hits, 0u) << "plane " << p + 1;

    std::vector<unsigned> first;
    for (int run = 0; run < 2; run++) {
        testing::internal::CaptureStdout();
        if (run == 1) {
            ASSERT_TRUE(room.CreateResults());
        }
        room.Simulate();
        room.CalculateResponses();
        ASSERT_TRUE(room.SaveResults(true));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("There are 1 non-refleting planes!"), std::string::npos) << out;
        const std::vector<std::string> report = FileLines(dir.File("report.txt"));
        ASSERT_GE(report.size(), 6u);
        EXPECT_EQ(report[0], "Planes without reflections: 1");
        EXPECT_EQ(report[1], "IDs: 7 ");
        EXPECT_EQ(report[4], "4 12.00 0.00 0.00 13.00 0.00 0.00 13.00 1.00 0.00 12.00 1.00 0.00 walls");
        std::vector<unsigned> hits;
        for (unsigned p = 0; p < room.NumPlanes; p++) hits.push_back(room.plane[p]->hits);
        if (run == 0)
            first = hits;
        else
            EXPECT_EQ(hits, first) << "the hits of the second run alone";
    }
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
}
