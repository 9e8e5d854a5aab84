// What summing the result files costs: ray lines written through a summed
// stream against a plain one (the tracer's and the clustering's writes), a
// ray file read back through each (the replay's check), and the checksum of
// bytes in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "FileChecksum.h"
#include "TRay.h"
#include "util.h"

namespace {

const unsigned kLines = 200000;

// A ray line of 9 bands with varied values, as the tracer writes them.
void FillRay(TRay& ray, std::mt19937& gen) {
    std::uniform_real_distribution<float> e(1e-9f, 1e-6f), a(0.0f, 359.0f), w(0.0f, 1.0f);
    float energies[9];
    for (float& v : energies) v = e(gen);
    TDirection dir = ray.dir, start = ray.dir;
    dir.azim = a(gen);
    dir.elev = a(gen) / 4.0f - 45.0f;
    start.azim = a(gen);
    start.elev = a(gen) / 4.0f - 45.0f;
    ray.Set(gen() % 88200, energies, dir, 3 + gen() % 40, w(gen), start);
    ray.SetId((int)(gen() % 500000));
}

void WriteLines(benchmark::State& state, bool summed) {
    Scratch scratch;
    const std::string file = scratch.Path() + "/RAYS-S001-R001.txt";
    TRay ray(9);
    TStreamSum sum;
    size_t bytes = 0;
    for (auto _ : state) {
        std::mt19937 gen(1);
        FILE* f = summed ? OpenSummed(file, "w", &sum) : fopen(file.c_str(), "wt");
        for (unsigned k = 0; k < kLines; k++) {
            FillRay(ray, gen);
            ray.Save(f);
        }
        bytes = (size_t)ftell(f);
        fclose(f);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}

void ReadFile(benchmark::State& state, bool summed) {
    Scratch scratch;
    const std::string file = scratch.Path() + "/RAYS-S001-R001.txt";
    {
        TRay ray(9);
        std::mt19937 gen(1);
        FILE* f = fopen(file.c_str(), "wt");
        for (unsigned k = 0; k < kLines; k++) {
            FillRay(ray, gen);
            ray.Save(f);
        }
        fclose(f);
    }
    TStreamSum sum;
    size_t bytes = 0;
    for (auto _ : state) {
        FILE* f = summed ? OpenSummed(file, "r", &sum) : fopen(file.c_str(), "rb");
        std::string line;
        bytes = 0;
        while (utilReadLine(f, line)) bytes += line.size() + 1;
        fclose(f);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}

}  // namespace

static void BM_WriteRayLines_Plain(benchmark::State& state) { WriteLines(state, false); }
static void BM_WriteRayLines_Summed(benchmark::State& state) { WriteLines(state, true); }
static void BM_ReadRayLines_Plain(benchmark::State& state) { ReadFile(state, false); }
static void BM_ReadRayLines_Summed(benchmark::State& state) { ReadFile(state, true); }
BENCHMARK(BM_WriteRayLines_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRayLines_Summed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRayLines_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRayLines_Summed)->Unit(benchmark::kMillisecond);

// The checksum alone, of 64 MiB in memory.
static void BM_ChecksumOf_64MiB(benchmark::State& state) {
    std::string bytes(64u << 20, '\0');
    std::mt19937 gen(3);
    for (char& c : bytes) c = (char)('0' + gen() % 10);
    for (auto _ : state) benchmark::DoNotOptimize(ChecksumOf(bytes));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_ChecksumOf_64MiB)->Unit(benchmark::kMillisecond);
