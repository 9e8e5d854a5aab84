// Ray legs per second of the tracer on one thread: the 6-plane shoebox with
// 2 receivers (also in the rays' own numbering, not spread; both, and the
// hall's, on 4 threads too), a box of 486 planes (each wall split into 9 x 9 panels) and
// the concert hall of several hundred planes (seats, balconies, pillars,
// reflectors) with 5 receivers, specular and with diffuse processing; the
// rate of nearest-plane searches alone on legs traced in the hall and in
// boxes of 6, 24 and 54 planes, by the plane index and by a test of every
// plane; and the rate of visibility tests in the hall.
#include <benchmark/benchmark.h>

#include "../tests/support/ConcertHall.cpp"
#include "../tests/support/ShoeBox.cpp"
#include "../tests/support/SimulationRoom.cpp"
#include "BenchSupport.h"
#include "TRoom.h"

namespace {

unsigned long PlaneHits(const TRoom& room) {
    unsigned long hits = 0;
    for (unsigned p = 0; p < room.NumPlanes; p++) hits += room.plane[p]->hits;
    return hits;
}

void Tracer(benchmark::State& state, SimulationSetup s, unsigned diffuse,
            TRoom::RayOrder order = TRoom::RayOrder::Spread, unsigned threads = 1) {
    Scratch dir;
    s.rays = {(unsigned)state.range(0)};
    s.maxTime = 0.5f;
    s.clusterOrder = 2;
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.SaveLostRays = 0;
    room.DiffuseProcessing = diffuse;
    room.Threads = threads;
    room.TracingOrder = order;
    double legs = 0.0;
    {
        QuietStdout quiet;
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
// The same in the set's own numbering: the cost of the spreading order is
// the ratio of the two (run them alternately).
void BM_TracerShoeboxNumbered(benchmark::State& state) { Tracer(state, Box(1), 0, TRoom::RayOrder::Numbered); }
void BM_TracerHallNumbered(benchmark::State& state) { Tracer(state, Hall(), 0, TRoom::RayOrder::Numbered); }
// Both orders on 4 threads (the CPU time of every thread of the process).
void BM_TracerShoebox4(benchmark::State& state) { Tracer(state, Box(1), 0, TRoom::RayOrder::Spread, 4); }
void BM_TracerShoebox4Numbered(benchmark::State& state) { Tracer(state, Box(1), 0, TRoom::RayOrder::Numbered, 4); }
void BM_TracerHall4(benchmark::State& state) { Tracer(state, Hall(), 0, TRoom::RayOrder::Spread, 4); }
void BM_TracerHall4Numbered(benchmark::State& state) { Tracer(state, Hall(), 0, TRoom::RayOrder::Numbered, 4); }

// The hall, or the box of BM_TracerShoebox with each wall split into
// state.range(0) x state.range(0) panels.
void SearchRoom(benchmark::State& state, TRoom& room, TPoint3D& start, bool hall, Scratch& dir) {
    SimulationSetup s = hall ? Hall() : Box((unsigned)state.range(0));
    BuildSimulationRoom(room, s, dir.Path());
    start = s.sources[0];
}

// Closest-plane searches alone, on the legs of rays traced in a room: the
// room's own search (the plane index) or the reference test of every plane.
template <bool EveryPlane>
void BM_Nearest(benchmark::State& state, bool hall) {
    Scratch dir;
    TRoom room;
    TPoint3D start;
    SearchRoom(state, room, start, hall, dir);
    const double samePoint = PlaneIndex::SamePoint(room.plane, room.NumPlanes);
    NearestPlanes(state, room, RoomLegs(room, start, 100000),
                  [&room, samePoint](const HallLeg& leg, TPoint3D& hit, double& d) {
                      if (EveryPlane)
                          return NearestByEveryPlane(room, leg.dir, leg.pos, leg.excluded, hit, d, samePoint);
                      return room.NearestPlane(leg.dir, leg.pos, leg.excluded, hit, d);
                  });
}

void BM_NearestPlaneHall(benchmark::State& state) { BM_Nearest<false>(state, true); }
void BM_NearestEveryPlaneHall(benchmark::State& state) { BM_Nearest<true>(state, true); }
void BM_NearestPlaneBox(benchmark::State& state) { BM_Nearest<false>(state, false); }
void BM_NearestEveryPlaneBox(benchmark::State& state) { BM_Nearest<true>(state, false); }

// Visibility tests alone: from the start of each leg traced in the hall to
// each receiver in turn, the plane the leg starts on left out.
void BM_BlockedHall(benchmark::State& state) {
    TRoom room;
    BuildConcertHall(room, 0.1f, 0.2f);
    const std::vector<HallLeg> legs = ConcertHallLegs(room, 100000);
    const std::vector<TPoint3D> receivers = ConcertHallReceivers();
    room.IndexPlanes();
    const PlaneIndex& index = room.GetPlaneIndex();
    size_t i = 0;
    long hidden = 0;
    for (auto _ : state) {
        const HallLeg& leg = legs[i];
        hidden += index.Blocked(leg.pos, receivers[i % receivers.size()], leg.excluded);
        if (++i == legs.size()) i = 0;
    }
    benchmark::DoNotOptimize(hidden);
    state.counters["hidden"] = (double)hidden / (double)state.iterations();
    state.counters["tests/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_TracerShoebox)->Arg(10242)->Arg(100002)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerBox486)->Arg(10242)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerHall)->Arg(10242)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerHallDiffuse)->Arg(2562)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerShoeboxNumbered)->Arg(10242)->Arg(100002)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerHallNumbered)->Arg(10242)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerShoebox4)->Arg(100002)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerShoebox4Numbered)->Arg(100002)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerHall4)->Arg(10242)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerHall4Numbered)->Arg(10242)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestPlaneHall);
BENCHMARK(BM_NearestEveryPlaneHall);
BENCHMARK(BM_NearestPlaneBox)->DenseRange(1, 3);
BENCHMARK(BM_NearestEveryPlaneBox)->DenseRange(1, 3);
BENCHMARK(BM_BlockedHall);
