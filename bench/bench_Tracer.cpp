// Ray legs per second of the tracer on one thread: the 6-plane shoebox with
// 2 receivers, and a hall of 486 planes (each wall of the box split into
// 9 x 9 panels) with 2 receivers.
#include <benchmark/benchmark.h>

#include "../tests/support/ShoeBox.cpp"
#include "../tests/support/SimulationRoom.cpp"
#include "BenchSupport.h"
#include "TRoom.h"

namespace {

void Tracer(benchmark::State& state, unsigned panels) {
    Scratch dir;
    SimulationSetup s;
    s.sources = {TPoint3D::Make(2, 3, 1.5)};
    s.rays = {(unsigned)state.range(0)};
    s.receivers = {TPoint3D::Make(6, 5, 1.5), TPoint3D::Make(3, 6, 2)};
    s.panels = panels;
    s.maxTime = 0.5f;
    s.clusterOrder = 2;
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.SaveLostRays = 0;
    auto planeHits = [&room]() {
        unsigned long hits = 0;
        for (unsigned p = 0; p < room.NumPlanes; p++) hits += room.plane[p]->hits;
        return hits;
    };
    double legs = 0.0;
    {
        QuietStdout quiet;  // while preparing and tracing
        room.CreateResults();
        // In a closed convex room every leg ends in exactly one successful
        // inside test (the plane it reflects on).
        const unsigned long before = planeHits();
        for (auto _ : state) room.Simulate();
        legs = (double)(planeHits() - before);
        room.ClearResults();
    }
    state.counters["planes"] = room.NumPlanes;
    state.counters["legs/s"] = benchmark::Counter(legs, benchmark::Counter::kIsRate);
}

void BM_TracerShoebox(benchmark::State& state) { Tracer(state, 1); }
void BM_TracerHall486(benchmark::State& state) { Tracer(state, 9); }

}  // namespace

BENCHMARK(BM_TracerShoebox)->Arg(10242)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerHall486)->Arg(10242)->Unit(benchmark::kMillisecond);
