// Run time of the concert hall of several hundred planes (2 sources, 5
// receivers, diffuse processing) on 1, 2, 4 and 8 threads: the tracing
// alone, and the whole run (tracing, then every pair's clustering,
// synthesis and parameters).
#include <benchmark/benchmark.h>

#include "../tests/support/ConcertHall.cpp"
#include "../tests/support/ShoeBox.cpp"
#include "../tests/support/SimulationRoom.cpp"
#include "BenchSupport.h"
#include "TRoom.h"

namespace {

// range(0): threads; range(1): rays per source. wholeRun: the pairs' step too.
void HallRun(benchmark::State& state, bool wholeRun) {
    Scratch dir;
    SimulationSetup s;
    s.hall = true;
    s.sources = {ConcertHallSources()[0], ConcertHallSources()[1]};
    s.rays = {(unsigned)state.range(1), (unsigned)state.range(1)};
    s.receivers = ConcertHallReceivers();
    s.maxTime = 1.0f;
    s.clusterOrder = 2;
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.SaveLostRays = 0;
    room.DiffuseProcessing = 1;
    room.Threads = (unsigned)state.range(0);
    {
        QuietStdout quiet;
        for (auto _ : state) {
            room.CreateResults();
            room.Simulate();
            if (wholeRun) room.CalculateResponses();
            room.ClearResults();
        }
    }
    state.counters["threads"] = (double)room.Threads;
    state.counters["planes"] = room.NumPlanes;
}

void BM_TraceHall(benchmark::State& state) { HallRun(state, false); }
void BM_RunHall(benchmark::State& state) { HallRun(state, true); }

}  // namespace

BENCHMARK(BM_TraceHall)->ArgsProduct({{1, 2, 4, 8}, {5002}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunHall)->ArgsProduct({{1, 2, 4, 8}, {2562}})->Unit(benchmark::kMillisecond)->UseRealTime();
