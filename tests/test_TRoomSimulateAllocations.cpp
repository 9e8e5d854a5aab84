// The tracer's allocations must not grow with the number of rays: every
// allocation of this program is counted, those of one tracing compared.
#include <gtest/gtest.h>

#include "CountingAllocator.h"
#include "ProjectFiles.h"
#include "SimulationRoom.h"
#include "TRoom.h"


namespace {

// Allocations made by one tracing of the room with the given ray count.
long TracingAllocations(unsigned rays, unsigned diffuse, unsigned lateRays, unsigned threads = 1) {
    TempFolder dir;
    SimulationSetup s;
    s.sources = {TPoint3D::Make(2, 3, 1.5), TPoint3D::Make(8, 2, 1)};
    s.rays = {rays, rays};
    s.receivers = {TPoint3D::Make(6, 5, 1.5), TPoint3D::Make(3, 6, 2)};
    s.clusterOrder = 1;
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.DiffuseProcessing = diffuse;
    room.SaveLateRaysFlag = lateRays;
    room.HitFilesFlag = 1;
    room.Threads = threads;
    testing::internal::CaptureStdout();
    room.CreateResults();
    const long before = AllocationCount();
    room.Simulate();
    const long made = AllocationCount() - before;
    testing::internal::GetCapturedStdout();
    return made;
}

}  // namespace

TEST(SimulationAllocations, DoNotGrowWithTheRayCount) {
    for (unsigned diffuse : {0u, 1u}) {
        for (unsigned late : {0u, 1u}) {
            TracingAllocations(42, diffuse, late);  // first use of the streams
            const long few = TracingAllocations(42, diffuse, late);
            const long many = TracingAllocations(4002, diffuse, late);
            EXPECT_EQ(few, many) << "diffuse " << diffuse << " late rays " << late;
            EXPECT_LT(many, 100) << "diffuse " << diffuse << " late rays " << late;
        }
    }
}

TEST(SimulationAllocations, OnSeveralThreadsGrowOnlyToOneWorkingSetPerThread) {
    // Each thread's arrival log grows until it holds one run of rays, by
    // doubling; a hundred times as many rays add no allocation per ray.
    for (unsigned diffuse : {0u, 1u}) {
        TracingAllocations(42, diffuse, 0, 4);
        const long few = TracingAllocations(42, diffuse, 0, 4);
        const long many = TracingAllocations(4002, diffuse, 0, 4);
        EXPECT_LT(many - few, 200) << "diffuse " << diffuse;
    }
}
