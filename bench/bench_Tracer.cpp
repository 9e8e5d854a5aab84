// Ray legs per second of the tracer on one thread: the 6-plane shoebox with
// 2 receivers, and a hall of 486 planes (each wall of the box split into
// 9 x 9 panels) with 2 receivers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "../tests/support/ShoeBox.cpp"
#include "../tests/support/SimulationRoom.cpp"
#include "TRoom.h"

namespace {

// A scratch folder for the ray files, removed at the end.
class Scratch {
public:
    Scratch() {
        char name[] = "/tmp/orvex-bench-XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~Scratch() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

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
    // Keep the console quiet while preparing and tracing.
    fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    room.CreateResults();
    auto planeHits = [&room]() {
        unsigned long hits = 0;
        for (unsigned p = 0; p < room.NumPlanes; p++) hits += room.plane[p]->hits;
        return hits;
    };
    // In a closed convex room every leg ends in exactly one successful
    // inside test (the plane it reflects on).
    const unsigned long before = planeHits();
    for (auto _ : state) room.Simulate();
    const double legs = (double)(planeHits() - before);
    room.ClearResults();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    state.counters["planes"] = room.NumPlanes;
    state.counters["legs/s"] = benchmark::Counter(legs, benchmark::Counter::kIsRate);
}

void BM_TracerShoebox(benchmark::State& state) { Tracer(state, 1); }
void BM_TracerHall486(benchmark::State& state) { Tracer(state, 9); }

}  // namespace

BENCHMARK(BM_TracerShoebox)->Arg(10242)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerHall486)->Arg(10242)->Unit(benchmark::kMillisecond);
