// Memory that runs out while the result matrix is made: the start of a run
// (or of a replay) fails with a message, the room keeps its project and no
// file of the run stays. The program's allocator refuses large allocations
// while a test asks it to.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CountingAllocator.h"
#include "FolderState.h"
#include "ProjectFiles.h"
#include "SimulationRoom.h"
#include "TRoom.h"

TEST(ResultsOutOfMemory, MemoryThatRunsOutAtTheStartIsAStartThatDidNotHappen) {
    TempFolder dir;
    SimulationSetup s;
    s.sources = {TPoint3D::Make(2, 3, 1.5)};
    s.receivers = {TPoint3D::Make(6, 5, 1.5), TPoint3D::Make(3, 6, 2)};
    s.maxTime = 1.0f;  // responses of 44100 samples, 176400 bytes each
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    WriteTextFile(dir.File("S001-R001.txt"), "an earlier run's\n");
    const auto before = FolderSnapshot(dir.Path());

    const std::function<bool()> creations[] = {[&] { return room.CreateResults(); },
                                               [&] { return room.CreateResultsForReplay(); },
                                               [&] { return room.CreateResultsForRaysFiles(); }};
    for (const auto& create : creations) {
        ErrorLog log;
        bool created;
        testing::internal::CaptureStdout();
        {
            RefuseAllocationsFrom refuse(100000);  // a response's size
            created = create();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(created);
        EXPECT_FALSE(room.ResultsCreated);
        EXPECT_EQ(room.spcresult, nullptr);
        EXPECT_TRUE(log.Has("Not enough memory for the results of 2 source-receiver pair(s) with responses of 44100 "
                            "samples"))
            << (log.Messages().empty() ? "" : log.Messages().back());
        EXPECT_EQ(FolderSnapshot(dir.Path()), before);
        EXPECT_FALSE(room.StartSimulation());
    }
    // The room still holds its project: with the memory there it starts.
    EXPECT_EQ(room.NumReceivers, 2u);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(room.CreateResults());
    testing::internal::GetCapturedStdout();
}
