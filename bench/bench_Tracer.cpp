// Ray legs per second of the tracer on one thread: the 6-plane shoebox with
// 2 receivers, a box of 486 planes (each wall split into 9 x 9 panels) and
// the concert hall of several hundred planes (seats, balconies, pillars,
// reflectors) with 5 receivers, specular and with diffuse processing; and
// the rate of nearest-plane searches alone on legs traced in the hall.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "../tests/support/ConcertHall.cpp"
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

// Standard output to /dev/null while alive.
class Quiet {
public:
    Quiet() {
        fflush(stdout);
        saved_ = dup(1);
        null_ = open("/dev/null", O_WRONLY);
        dup2(null_, 1);
    }
    ~Quiet() {
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        close(null_);
    }

private:
    int saved_, null_;
};

unsigned long PlaneHits(const TRoom& room) {
    unsigned long hits = 0;
    for (unsigned p = 0; p < room.NumPlanes; p++) hits += room.plane[p]->hits;
    return hits;
}

void Tracer(benchmark::State& state, SimulationSetup s, unsigned diffuse) {
    Scratch dir;
    s.rays = {(unsigned)state.range(0)};
    s.maxTime = 0.5f;
    s.clusterOrder = 2;
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.SaveLostRays = 0;
    room.DiffuseProcessing = diffuse;
    double legs = 0.0;
    {
        Quiet quiet;
        room.CreateResults();
        // Every leg of a ray in a closed room ends on the plane it reflects
        // on, which counts one hit.
        const unsigned long before = PlaneHits(room);
        for (auto _ : state) room.Simulate();
        legs = (double)(PlaneHits(room) - before);
        room.ClearResults();
    }
    state.counters["planes"] = room.NumPlanes;
    state.counters["legs/s"] = benchmark::Counter(legs, benchmark::Counter::kIsRate);
}

SimulationSetup Box(unsigned panels) {
    SimulationSetup s;
    s.sources = {TPoint3D::Make(2, 3, 1.5)};
    s.receivers = {TPoint3D::Make(6, 5, 1.5), TPoint3D::Make(3, 6, 2)};
    s.panels = panels;
    return s;
}

SimulationSetup Hall() {
    SimulationSetup s;
    s.hall = true;
    s.sources = {ConcertHallSources()[0]};
    s.receivers = ConcertHallReceivers();
    return s;
}

void BM_TracerShoebox(benchmark::State& state) { Tracer(state, Box(1), 0); }
void BM_TracerBox486(benchmark::State& state) { Tracer(state, Box(9), 0); }
void BM_TracerHall(benchmark::State& state) { Tracer(state, Hall(), 0); }
void BM_TracerHallDiffuse(benchmark::State& state) { Tracer(state, Hall(), 1); }

// Closest-plane searches alone, on the legs of rays traced in the hall.
void BM_NearestPlaneHall(benchmark::State& state) {
    TRoom room;
    BuildConcertHall(room, 0.1f, 0.2f);
    const std::vector<HallLeg> legs = ConcertHallLegs(room, 100000);
    size_t i = 0;
    long found = 0;
    for (auto _ : state) {
        const HallLeg& leg = legs[i];
        TPoint3D hit;
        double d = 0.0;
        found += room.NearestPlane(leg.dir, leg.pos, leg.excluded, hit, d) >= 0;
        if (++i == legs.size()) i = 0;
    }
    benchmark::DoNotOptimize(found);
    state.counters["planes"] = room.NumPlanes;
    state.counters["rays/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_TracerShoebox)->Arg(10242)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerBox486)->Arg(10242)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerHall)->Arg(10242)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerHallDiffuse)->Arg(2562)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestPlaneHall);
