// Cost of the inside test of a plane of many triangles, through the nearest
// plane search of a room of that one plane: rays straight down onto a floor
// whose outline has one side in a 1 mm zigzag of `corners` corners.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "PlaneIndex.h"
#include "TPlane.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

TPlane ZigzagFloor(unsigned corners) {
    std::vector<TPoint3D> pts;
    const unsigned n = corners - 2;
    for (unsigned i = 0; i < n; i++) pts.push_back(P(6.0 * i / (n - 1), (i % 2 == 1 && i + 1 < n) ? 0.001 : 0.0, 0));
    pts.push_back(P(6, 4, 0));
    pts.push_back(P(0, 4, 0));
    return TPlane((int)pts.size(), pts.data());
}

void BM_InsideZigzagPlane(benchmark::State& state) {
    TPlane floor = ZigzagFloor((unsigned)state.range(0));
    TPlane* planes[1] = {&floor};
    PlaneIndex index;
    index.Build(planes, 1);
    // Points over the floor and just beside it, half of them along the zigzag.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(0.0, 6.0), y(-0.1, 4.1), edge(-0.002, 0.003);
    std::vector<TPoint3D> starts;
    for (int k = 0; k < 4096; k++) starts.push_back(P(x(rng), k % 2 ? y(rng) : edge(rng), 1.0));
    const TVector down(0, 0, -1);
    size_t i = 0, met = 0;
    for (auto _ : state) {
        TPoint3D hit;
        double d = 0.0;
        const int p = index.Nearest(down, starts[i], 1, hit, d);
        benchmark::DoNotOptimize(p);
        met += p >= 0;
        if (++i == starts.size()) i = 0;
    }
    state.counters["triangles"] = floor.NumTriang;
    state.counters["met"] = (double)met / (double)state.iterations();
}
BENCHMARK(BM_InsideZigzagPlane)->Arg(1000)->Arg(50000);

}  // namespace
