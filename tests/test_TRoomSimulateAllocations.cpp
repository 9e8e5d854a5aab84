// The tracer's allocations must not grow with the number of rays: every
// allocation of this program is counted while a switch is on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ProjectFiles.h"
#include "SimulationRoom.h"
#include "TRoom.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Kept out of line, so the compiler does not pair a new expression with free.
__attribute__((noinline)) void Release(void* p) noexcept { std::free(p); }

void* operator new(std::size_t n) {
    if (counting) allocations++;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

// Allocations made by one tracing of the room with the given ray count.
long TracingAllocations(unsigned rays, unsigned diffuse, unsigned lateRays) {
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
    testing::internal::CaptureStdout();
    room.CreateResults();
    allocations = 0;
    counting = true;
    room.Simulate();
    counting = false;
    testing::internal::GetCapturedStdout();
    return allocations;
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
