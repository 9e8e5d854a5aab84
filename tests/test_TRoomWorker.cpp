#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "ProjectFiles.h"
#include "ScopedEnv.h"
#include "SimulationRoom.h"
#include "TRoom.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// Two sources; the first has so many long rays that a stop issued while it
// is traced always lands before the second source.
void BuildLongRun(TRoom& room, const std::string& folder, unsigned firstRays = 163842) {
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5), P(8, 2, 1)};
    s.rays = {firstRays, 42};
    s.receivers = {P(6, 5, 1.5)};
    s.abs = 0.01f;
    s.maxTime = 1.0f;
    BuildSimulationRoom(room, s, folder);
}

// One source, two receivers, the default 1002 rays.
void BuildShortRun(TRoom& room, const std::string& folder) {
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5)};
    s.receivers = {P(6, 5, 1.5), P(3, 6, 2)};
    BuildSimulationRoom(room, s, folder);
}

// Direct rays recorded for receiver 0 and source src.
int DirectRays(TRoom& room, unsigned src) { return room.spcresult[0][src]->DirectSoundRay->reflections; }

}  // namespace

TEST(SimulationWorker, FinishedRunClearsTheFlagAndIsJoined) {
    TempFolder dir;
    ErrorLog log;
    TRoom room;
    BuildShortRun(room, dir.Path());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.CreateResults());
    ASSERT_TRUE(room.StartSimulation());
    EXPECT_TRUE(room.WorkerActive() || !room.IsRunning);
    room.WaitSimulation();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(room.IsRunning);
    EXPECT_FALSE(room.WorkerActive());
    EXPECT_FLOAT_EQ(room.PercentageStatus, 100.0f);
    EXPECT_NE(out.find("Processing SRC [01] - REC [02]"), std::string::npos);
    EXPECT_GT(DirectRays(room, 0), 0);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_FALSE(room.StoppedByCaller());

    // A new run on a fresh matrix joins the ended worker first.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.CreateResults());
    ASSERT_TRUE(room.StartSimulation());
    room.WaitSimulation();
    room.WaitSimulation();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(room.IsRunning);
    // The direct-sound line closes the early ray file.
    room.CloseRunFiles();
    std::vector<std::string> early = FileLines(room.RunFilePath("RAYS-S001-R001-EARLY.txt"));
    ASSERT_FALSE(early.empty());
    std::istringstream last(early.back());
    std::string field[5];
    for (std::string& f : field) last >> f;
    EXPECT_EQ(field[4], "0") << early.back();
}

TEST(SimulationWorker, StopDuringTracingEndsTracingAndStillProcessesThePairs) {
    TempFolder dir;
    ErrorLog log;
    TRoom room;
    BuildLongRun(room, dir.Path());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.CreateResults());
    ASSERT_TRUE(room.StartSimulation());
    EXPECT_FALSE(room.StartSimulation()) << "one worker at a time";
    while (room.PercentageStatus <= 0.0f) {
    }
    room.StopSimulation();
    room.WaitSimulation();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Has("A simulation is already running"));
    EXPECT_FALSE(room.IsRunning);
    EXPECT_FALSE(log.Has("Interrupted by the user"));
    EXPECT_FLOAT_EQ(room.PercentageStatus, 100.0f) << "the pairs were processed after tracing";
    EXPECT_GT(DirectRays(room, 0), 0);
    EXPECT_EQ(DirectRays(room, 1), 0) << "no further source is traced";
    EXPECT_NE(out.find("SOURCE 01/02 - RAY = 163843"), std::string::npos) << "the source's closing line";
    EXPECT_EQ(out.find("SOURCE 02/02"), std::string::npos);
}

TEST(SimulationWorker, StopRightAfterStartIsNeverLost) {
    // However early the stop comes (even before the worker's own setting of
    // the flag), the run ends within the first source.
    for (int i = 0; i < 3; i++) {
        TempFolder dir;
        TRoom room;
        BuildLongRun(room, dir.Path());
        testing::internal::CaptureStdout();
        ASSERT_TRUE(room.CreateResults());
        ASSERT_TRUE(room.StartSimulation());
        room.StopSimulation();
        room.WaitSimulation();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(room.IsRunning);
        EXPECT_EQ(DirectRays(room, 1), 0);
    }
}

// A stop that is pending when the per-pair step starts ends it within the
// first pair and is told, not reported as an error. The direct-sound pass
// is one step, so its first pair is done; the responses check the stop
// between their steps and end the first pair after its direct sound, before
// the clustering, without a response.
TEST(SimulationWorker, StopBeforeThePairStepEndsItWithinTheFirstPair) {
    struct Case {
        bool responses;
        float percent;
    } cases[] = {{false, 75.0f}, {true, 50.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.responses);
        TempFolder dir;
        ErrorLog log;
        TRoom room;
        BuildShortRun(room, dir.Path());
        testing::internal::CaptureStdout();
        room.CreateResults();
        room.Simulate();
        room.StopSimulation();  // after the last ray, before the pair step
        EXPECT_FALSE(room.ResumeRunning());
        EXPECT_FALSE(room.IsRunning);
        if (c.responses)
            room.CalculateResponses();
        else
            room.ProcessPairs();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Processing SRC [01] - REC [01]"), std::string::npos);
        EXPECT_EQ(out.find("Clustering early reflections"), std::string::npos);
        EXPECT_NE(out.find("Interrupted by the user! Results not calculated!!"), std::string::npos);
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_TRUE(room.StoppedByCaller());
        EXPECT_FALSE(room.spcresult[0][0]->ResponsesReady);
        EXPECT_FLOAT_EQ(room.PercentageStatus, c.percent);
        EXPECT_EQ(out.find("REC [02]"), std::string::npos);
        EXPECT_FALSE(room.IsRunning);
    }
}

TEST(SimulationWorker, DestroyingTheRoomWaitsForTheWorker) {
    TempFolder dir;
    auto room = std::make_unique<TRoom>();
    BuildLongRun(room.get()[0], dir.Path(), 2562);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room->CreateResults());
    ASSERT_TRUE(room->StartSimulation());
    room->StopSimulation();
    room.reset();  // joins the worker before the scene goes
    testing::internal::GetCapturedStdout();
    SUCCEED();
}

// A clustering work folder that cannot be made (APPDATA names a file) ends
// the run as failed, on the worker as well as in a run made step by step:
// reported, the flag cleared, no pair presented as computed. The next run
// that works is no longer failed.
TEST(SimulationWorker, WorkFolderThatCannotBeMadeEndsTheRunAsFailed) {
    for (bool onWorker : {true, false}) {
        TempFolder dir;
        const std::string plain = dir.File("plain");
        WriteTextFile(plain, "");
        ScopedEnv appdata("APPDATA", plain.c_str());
        ErrorLog log;
        TRoom room;
        BuildShortRun(room, dir.Path());
        testing::internal::CaptureStdout();
        ASSERT_TRUE(room.CreateResults());
        if (onWorker) {
            ASSERT_TRUE(room.StartSimulation());
            room.WaitSimulation();
        } else {
            room.Simulate();
            room.CalculateResponses();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(room.LastRunFailed()) << onWorker;
        EXPECT_FALSE(room.IsRunning);
        EXPECT_FALSE(room.WorkerActive());
        EXPECT_TRUE(log.Has("The simulation failed: the clustering work folder cannot be made in " + plain +
                            "/Orvex: Not a directory"))
            << (log.Messages().empty() ? "" : log.Messages().back());
        for (unsigned R = 0; R < room.NumReceivers; R++) EXPECT_FALSE(room.spcresult[R][0]->ResponsesReady);

        appdata.Set(dir.Path().c_str());
        testing::internal::CaptureStdout();
        ASSERT_TRUE(room.CreateResults());
        ASSERT_TRUE(room.StartSimulation());
        room.WaitSimulation();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(room.LastRunFailed());
        EXPECT_TRUE(room.spcresult[0][0]->ResponsesReady);
    }
}
