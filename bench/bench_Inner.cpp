// Cost of the inside test that the ray tracer runs for every candidate plane.
// (That it allocates nothing is checked by the plane tests.)
#include <benchmark/benchmark.h>

#include <vector>

#include "TPlane.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// A comb-shaped polygon of 4 * teeth + 1 vertices, so the test walks many triangles.
TPlane Comb(int teeth) {
    std::vector<TPoint3D> pts;
    pts.push_back(P(0, 0, 0));
    pts.push_back(P(2.0 * teeth, 0, 0));
    for (int t = teeth - 1; t >= 0; t--) {
        pts.push_back(P(2.0 * t + 2, 3, 0));
        pts.push_back(P(2.0 * t + 1, 3, 0));
        pts.push_back(P(2.0 * t + 1, 1, 0));
        if (t > 0) pts.push_back(P(2.0 * t, 1, 0));
    }
    return TPlane((int)pts.size(), pts.data());
}

void Run(benchmark::State& state, TPlane& pl, const std::vector<TPoint3D>& probes) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pl.Inner(probes[i]));
        if (++i == probes.size()) i = 0;
    }
    state.counters["triangles"] = pl.NumTriang;
}

void BM_InnerSquare(benchmark::State& state) {
    const TPoint3D sq[4] = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
    TPlane pl(4, sq);
    Run(state, pl, {P(0.3, 0.2, 0), P(0.7, 0.9, 0), P(1.5, 0.5, 0), P(-1, -1, 0)});
}
BENCHMARK(BM_InnerSquare);

void BM_InnerComb(benchmark::State& state) {
    TPlane pl = Comb((int)state.range(0));
    const double w = 2.0 * state.range(0);
    Run(state, pl, {P(0.5, 2.5, 0), P(w - 0.5, 0.5, 0), P(w / 2 + 0.5, 2, 0), P(w + 1, 1, 0)});
}
BENCHMARK(BM_InnerComb)->Arg(4)->Arg(32);

}  // namespace
