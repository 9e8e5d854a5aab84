#ifndef ORVEX_BENCH_BENCHSUPPORT_H
#define ORVEX_BENCH_BENCHSUPPORT_H

// Helpers of the benchmark programs that run the engine on traced rooms.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "../tests/support/ConcertHall.h"
#include "RedirectedOutput.h"
#include "WorkFolder.h"

// A scratch folder for the ray files, removed at the end.
class Scratch {
public:
    Scratch() {
        std::string why;
        path_ = MakeUniqueFolder("/tmp/orvex-bench-XXXXXX", why);
    }
    ~Scratch() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Keeps the engine's console output out of the benchmark table while alive.
class QuietStdout : public RedirectedOutput {
public:
    QuietStdout() : RedirectedOutput("/dev/null") {}
};

// Closest-plane searches alone, one per iteration, cycling through the
// given legs: search(leg, hit, distance) returns the plane found or -1.
template <class Search>
void NearestPlanes(benchmark::State& state, const TRoom& room, const std::vector<HallLeg>& legs, Search search) {
    size_t i = 0;
    long found = 0;
    for (auto _ : state) {
        const HallLeg& leg = legs[i];
        TPoint3D hit;
        double d = 0.0;
        found += search(leg, hit, d) >= 0;
        if (++i == legs.size()) i = 0;
    }
    benchmark::DoNotOptimize(found);
    state.counters["planes"] = room.NumPlanes;
    state.counters["rays/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

#endif
