// Outline repair of one plane (TPlane::CheckForErrors) at 10 000, 40 000 and
// 500 000 corners: a star of radii 10 m and 9 m in a tilted plane, whose
// corners are mostly clean, with repeats next to each other, repeats further on and
// corners in line with their neighbours among them, as outlines converted
// from drawings have. BM_PlaneRepairFirst runs the first, quadratic form of
// the repair (kept with the tests as their oracle) on the same outlines; at
// 500 000 corners it takes minutes:
//   bench_PlaneRepair --benchmark_filter='PlaneRepair/|First/[14]'
// leaves that one out.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../tests/support/PlaneRepairReference.cpp"
#include "TPlane.h"

namespace {

std::vector<TPoint3D> Outline(unsigned n) {
    std::vector<TPoint3D> v;
    v.reserve(n);
    const unsigned sides = n - n / 4;
    auto corner = [&](double k) {
        const double a = 2.0 * M_PI * k / sides;
        const double r = (long)k % 2 ? 9.0 : 10.0;
        const double x = r * std::cos(a), y = r * std::sin(a);
        return TPoint3D::Make(x, y, 0.3 * x + 0.2 * y);
    };
    for (unsigned k = 0; v.size() < n; k++) {
        v.push_back(corner(k));
        if (k % 8 == 1 && v.size() < n) v.push_back(v.back());            // repeat next to its copy
        if (k % 8 == 3 && v.size() < n) v.push_back(v[v.size() / 2]);     // repeat further on
        if (k % 8 == 5 && v.size() < n) {                                  // in line with its neighbours
            const TPoint3D a = corner(k), b = corner(k + 1);
            v.push_back((a + b) / 2.0);
        }
    }
    return v;
}

void BM_PlaneRepair(benchmark::State& state) {
    const std::vector<TPoint3D> outline = Outline((unsigned)state.range(0));
    unsigned left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TPlane plane((int)outline.size());
        for (unsigned i = 0; i < outline.size(); i++) plane.SetVertex(i, outline[i]);
        state.ResumeTiming();
        benchmark::DoNotOptimize(plane.CheckForErrors());
        left = plane.NumVert;
    }
    state.counters["left"] = left;
}

void BM_PlaneRepairFirst(benchmark::State& state) {
    const std::vector<TPoint3D> outline = Outline((unsigned)state.range(0));
    unsigned left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TPoint3D> v = outline;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReferenceCheckForErrors(v));
        left = (unsigned)v.size();
    }
    state.counters["left"] = left;
}

}  // namespace

BENCHMARK(BM_PlaneRepair)->Arg(10000)->Arg(40000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaneRepairFirst)->Arg(10000)->Arg(40000)->Arg(500000)->Unit(benchmark::kMillisecond);
