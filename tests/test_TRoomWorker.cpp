#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "FolderState.h"
#include "ProjectFiles.h"
#include "ScopedEnv.h"
#include "SimulationRoom.h"
#include "TRoom.h"
#include "util.h"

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

// Something thrown that is not a std::exception.
struct NotStandard {};

// While alive, the first error message that contains the trigger is passed
// on and then answered with a NotStandard throw, from whichever thread told
// it.
class ThrowingMessages {
public:
    explicit ThrowingMessages(std::string trigger) {
        Trigger() = std::move(trigger);
        ThrownFlag() = false;
        previous_ = SetErrorMessageHandler(&Handle);
        Previous() = previous_;
    }
    ~ThrowingMessages() { SetErrorMessageHandler(previous_); }
    ThrowingMessages(const ThrowingMessages&) = delete;
    ThrowingMessages& operator=(const ThrowingMessages&) = delete;
    bool Thrown() const { return ThrownFlag(); }

private:
    static std::string& Trigger() {
        static std::string trigger;
        return trigger;
    }
    static bool& ThrownFlag() {
        static bool thrown = false;
        return thrown;
    }
    static ErrorMessageHandler& Previous() {
        static ErrorMessageHandler previous = nullptr;
        return previous;
    }
    static void Handle(const char* text) {
        Previous()(text);
        if (ThrownFlag() || std::string(text).find(Trigger()) == std::string::npos) return;
        ThrownFlag() = true;
        throw NotStandard{};
    }
    ErrorMessageHandler previous_;
};

// A new run of the room on its worker, waited for, its console text
// dropped; false when it could not start.
bool RunAgain(TRoom& room) {
    testing::internal::CaptureStdout();
    const bool started = room.CreateResults() && room.StartSimulation();
    room.WaitSimulation();
    testing::internal::GetCapturedStdout();
    return started;
}

// Every pair without responses.
bool NoResponses(const TRoom& room) {
    for (unsigned R = 0; R < room.NumReceivers; R++)
        for (unsigned S = 0; S < room.NumSources; S++)
            if (room.spcresult[R][S]->ResponsesReady) return false;
    return true;
}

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
    // The sources take turns: the second, whose 43 rays fit in its first
    // turn, was traced whole before the stop could end the tracing.
    EXPECT_GT(DirectRays(room, 0), 0);
    EXPECT_GT(DirectRays(room, 1), 0) << "every source is traced in turn";
    EXPECT_NE(out.find("100.00 % - SOURCE 02/02 - RAY = 43 - "), std::string::npos);
    // The first source's closing line ends at the rays traced, short of
    // 100 %, and the run says how many of its rays (the aimed and the
    // geodesic ones of both sources) it traced.
    EXPECT_EQ(room.PlannedRays, 163843u + 43u);
    EXPECT_GT(room.TracedRays, 43u);
    EXPECT_LT(room.TracedRays, 163843u);
    const std::string traced = std::to_string(room.TracedRays);
    const std::string first = std::to_string(room.TracedRays - 43);
    EXPECT_NE(out.find("SOURCE 01/02 - RAY = " + first + " - "), std::string::npos) << "the source's closing line";
    EXPECT_EQ(out.find("100.00 % - SOURCE 01/02"), std::string::npos);
    EXPECT_NE(out.find("Tracing stopped after " + traced + " of 163886 rays: the responses are computed from the "
                       "rays traced.\n"),
              std::string::npos);
}

TEST(SimulationWorker, StopRightAfterStartIsNeverLost) {
    // However early the stop comes (even before the worker's own setting of
    // the flag), the run ends at once: before its first ray, or, where the
    // worker got there first on a loaded machine, with its first round (a
    // span of each source: the aimed ray and 64 of the first, the 43 of the
    // second), of its 163 886 rays.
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
        EXPECT_LE(room.TracedRays, 1u + 64u + 43u);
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

// Each way a run can end on the calling thread, and the one value that says
// how it ended: its results whole, its tracing cut short by a stop (the
// responses of what was traced), its responses cut short by a stop, a
// failure on the way and a room that cannot be traced at all (with its
// reason; the runs that fail hold no response).
TEST(SimulationWorker, OutcomeSaysHowTheRunEnded) {
    enum How { Whole, StopBeforeTracing, StopBeforeTracingOnThreads, StopBeforePairs, WorkFolderFails, NoReceiver };
    const struct Case {
        How how;
        TRoom::RunOutcome outcome;
        const char* reason;  // the start of FailureReason()
        bool responses;      // the pairs hold responses
    } cases[] = {
        {Whole, TRoom::RunOutcome::Completed, "", true},
        // A stop before the first ray leaves nothing traced, on one thread
        // as on several, and nothing traced gives nothing to compute.
        {StopBeforeTracing, TRoom::RunOutcome::StoppedWithoutResults, "", false},
        {StopBeforeTracingOnThreads, TRoom::RunOutcome::StoppedWithoutResults, "", false},
        {StopBeforePairs, TRoom::RunOutcome::StoppedWithoutResults, "", false},
        {WorkFolderFails, TRoom::RunOutcome::Failed, "the clustering work folder cannot be made in ", false},
        {NoReceiver, TRoom::RunOutcome::Failed, "the room has no source or no receiver", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempFolder dir;
        const std::string plain = dir.File("plain");
        WriteTextFile(plain, "");
        ScopedEnv appdata("APPDATA", c.how == WorkFolderFails ? plain.c_str() : dir.Path().c_str());
        ErrorLog log;
        TRoom room;
        SimulationSetup s;
        s.sources = {P(2, 3, 1.5)};
        if (c.how != NoReceiver) s.receivers = {P(6, 5, 1.5), P(3, 6, 2)};
        BuildSimulationRoom(room, s, dir.Path());
        testing::internal::CaptureStdout();
        ASSERT_TRUE(room.CreateResults());
        TRoom::RunOutcome outcome;
        if (c.how == StopBeforePairs) {
            room.Simulate();
            room.StopSimulation();
            room.CalculateResponses();
            outcome = room.Outcome();
        } else {
            room.Threads = c.how == StopBeforeTracingOnThreads ? 4 : 1;
            if (c.how == StopBeforeTracing || c.how == StopBeforeTracingOnThreads) room.StopSimulation();
            outcome = room.RunInThisThread();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(room.Outcome(), c.outcome);
        EXPECT_EQ(room.LastRunFailed(), c.outcome == TRoom::RunOutcome::Failed);
        EXPECT_EQ(room.FailureReason().rfind(c.reason, 0), 0u) << room.FailureReason();
        if (!*c.reason) {
            EXPECT_TRUE(room.FailureReason().empty()) << room.FailureReason();
        }
        EXPECT_FALSE(room.IsRunning);
        EXPECT_EQ(!NoResponses(room), c.responses);
        // A room that cannot be traced has told why, and no more.
        if (c.how == NoReceiver) {
            EXPECT_EQ(log.Messages().size(), 1u);
        }
    }
}

// A run whose responses a stop cut short saves nothing, not even the pairs
// that were done before the stop: without the run's folder their files would
// go into the project folder one by one.
TEST(SimulationWorker, PairsDoneBeforeAStopAreNotSaved) {
    TempFolder dir;
    ScopedEnv appdata("APPDATA", dir.Path().c_str());
    TRoom room;
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5)};
    s.receivers = {P(6, 5, 1.5), P(3, 6, 2)};
    BuildSimulationRoom(room, s, dir.Path());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.CreateResults());
    room.Simulate();
    room.StopSimulation();
    room.CalculateResponses();
    ASSERT_EQ(room.Outcome(), TRoom::RunOutcome::StoppedWithoutResults);
    room.spcresult[0][0]->ResponsesReady = true;  // done before the stop
    // The project folder holds nothing but the run's own folder, which goes.
    auto before = FolderSnapshot(dir.Path());
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before.begin()->first.rfind(".Orvex-run-", 0), 0u);
    EXPECT_FALSE(room.SaveResults());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(FolderSnapshot(dir.Path()).empty());
}

// Nothing that a run throws leaves its thread, also what is not a
// std::exception: thrown where a tracing is refused, and thrown again while a
// failure is told. The run ends as failed, with the reason of its first
// failure, on the worker and on the calling thread alike, and the next run
// of the room is whole.
TEST(SimulationWorker, WhatARunThrowsEndsItAsFailed) {
    const struct Case {
        const char* trigger;     // the message answered with the throw
        bool receivers;
        bool workFolderFails;
        const char* reason;      // the start of FailureReason()
    } cases[] = {
        {"No receiver was defined", false, false, "an unexpected error"},
        {"The simulation failed", true, true, "the clustering work folder cannot be made in "},
    };
    for (const Case& c : cases) {
        for (bool onWorker : {true, false}) {
            SCOPED_TRACE(std::string(c.trigger) + (onWorker ? " on the worker" : " on the calling thread"));
            TempFolder dir;
            const std::string plain = dir.File("plain");
            WriteTextFile(plain, "");
            ScopedEnv appdata("APPDATA", c.workFolderFails ? plain.c_str() : dir.Path().c_str());
            ErrorLog log;
            TRoom room;
            SimulationSetup s;
            s.sources = {P(2, 3, 1.5)};
            if (c.receivers) s.receivers = {P(6, 5, 1.5), P(3, 6, 2)};
            BuildSimulationRoom(room, s, dir.Path());
            testing::internal::CaptureStdout();
            ASSERT_TRUE(room.CreateResults());
            {
                ThrowingMessages throwing(c.trigger);
                if (onWorker) {
                    ASSERT_TRUE(room.StartSimulation());
                    room.WaitSimulation();
                } else {
                    room.RunInThisThread();
                }
                EXPECT_TRUE(throwing.Thrown());
            }
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(room.Outcome(), TRoom::RunOutcome::Failed);
            EXPECT_EQ(room.FailureReason().rfind(c.reason, 0), 0u) << room.FailureReason();
            EXPECT_TRUE(log.Has("The simulation failed: an unexpected error\nNo results were calculated."))
                << (log.Messages().empty() ? "" : log.Messages().back());
            EXPECT_FALSE(room.IsRunning);
            EXPECT_FALSE(room.WorkerActive());
            EXPECT_TRUE(NoResponses(room));
            if (!c.receivers) continue;

            appdata.Set(dir.Path().c_str());
            ASSERT_TRUE(RunAgain(room));
            EXPECT_EQ(room.Outcome(), TRoom::RunOutcome::Completed);
            EXPECT_TRUE(room.FailureReason().empty()) << room.FailureReason();
        }
    }
}
