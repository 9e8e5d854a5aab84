// Cost of judging which spaces the planes of a room close in, against the
// number of planes: a 30 x 20 x 10 m hall of square panels (about 1 000,
// 10 000 and 40 000 of them); and of locating a point in it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../tests/support/RoomShapes.cpp"
#include "../tests/support/ShoeBox.cpp"
#include "RoomEnclosure.h"

namespace {

// Panels of the hall's faces (2 200 m2) that come to about `count` panels.
std::vector<TPlane> PanelledHall(unsigned count) {
    const double step = std::sqrt(2200.0 / count);
    std::vector<TPlane> planes;
    for (const Poly& q : PanelledBox(30, 20, 10, step)) planes.emplace_back((int)q.size(), q.data());
    return planes;
}

void BM_EnclosureOfAPanelledHall(benchmark::State& state) {
    std::vector<TPlane> planes = PanelledHall((unsigned)state.range(0));
    std::vector<TPlane*> pointers;
    for (TPlane& p : planes) pointers.push_back(&p);
    RoomEnclosure e;
    for (auto _ : state) {
        e.Build(pointers.data(), (unsigned)pointers.size());
        benchmark::DoNotOptimize(e.Encloses());
    }
    state.counters["planes"] = (double)planes.size();
    unsigned bounding = 0;
    for (unsigned i = 0; i < planes.size(); i++) bounding += e.Bounds(i);
    state.counters["bounding"] = bounding;
}
BENCHMARK(BM_EnclosureOfAPanelledHall)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_LocateInAPanelledHall(benchmark::State& state) {
    std::vector<TPlane> planes = PanelledHall((unsigned)state.range(0));
    std::vector<TPlane*> pointers;
    for (TPlane& p : planes) pointers.push_back(&p);
    RoomEnclosure e;
    e.Build(pointers.data(), (unsigned)pointers.size());
    const TPoint3D p = TPoint3D::Make(12.3, 7.7, 1.6);
    for (auto _ : state) benchmark::DoNotOptimize(e.Locate(p));
}
BENCHMARK(BM_LocateInAPanelledHall)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
