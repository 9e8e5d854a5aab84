// Grouping of a pair's early reflections, block by block, as the clustering
// step does it: the early arrivals of a traced 3 x 2.5 x 2 m shoebox (one
// source, one receiver, clustering order from the mean free path) at about
// 5 000 and 20 000 rays, grouped by TResult::ClusterGroups ("current") and by
// the straightforward reference that lists and sorts every pair ("reference").
// Counters: blocks, entries, the largest block, and peak_MB, the most memory
// held at once during one grouping of all blocks above what was held before.
// Arguments: ray count, receiver radius in cm.
//
// BM_GroupDiffuse: the same for a diffuse 4.5 x 2.5 x 3.5 m shoebox (every
// surface absorbing and scattering 0.1, diffuse processing on, 1.3 s) at
// 80 000 rays with the automatic clustering order. Nearly all its arrivals
// weigh the same, so every entry of a block is one of its heaviest, and the
// blocks hold a few hundred to a few thousand entries.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "../tests/support/ClusterReference.h"
#include "../tests/support/ConcertHall.cpp"
#include "../tests/support/ShoeBox.cpp"
#include "../tests/support/SimulationRoom.cpp"
#include "BenchSupport.h"
#include "TRay.h"
#include "TResult.h"
#include "TRoom.h"

// ---------------------------------------------------------------- memory held
namespace {
std::atomic<long long> g_held{0};
std::atomic<long long> g_peak{0};

void Held(long long change) {
    const long long now = g_held.fetch_add(change, std::memory_order_relaxed) + change;
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
}  // namespace

namespace {
void* Take(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Held((long long)malloc_usable_size(p));
    return p;
}
void Give(void* p) {
    if (p) Held(-(long long)malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return Take(n); }
void* operator new[](std::size_t n) { return Take(n); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }

namespace {

using Block = std::vector<TSubRay>;

// The blocks of early reflections of the traced pair, order by order, as the
// clustering step forms them.
std::vector<Block> TraceBlocks(const SimulationSetup& s, bool diffuse) {
    Scratch dir;
    std::map<int, Block> byOrder;
    {
        QuietStdout quiet;
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        room.DiffuseProcessing = diffuse ? 1 : 0;
        room.SaveLostRays = 0;
        room.CreateResults();
        room.Simulate();
        TResult* pair = room.spcresult[0][0];
        pair->CloseRayFile();
        if (FILE* f = fopen(pair->GetEarlyFileName().c_str(), "rt")) {
            TRay ray(room.NumBands);
            while (ray.Read(f) == 1) {
                TSubRay e;
                e.index = ray.index;
                e.dir = ray.dir;
                e.fatordist = ray.fatordist;
                e.Reflections = (unsigned)ray.reflections;
                byOrder[ray.reflections].push_back(e);
            }
            fclose(f);
        }
    }
    std::vector<Block> blocks;
    for (auto& order : byOrder) {
        Block& entries = order.second;
        std::stable_sort(entries.begin(), entries.end(), SubRayCmp_Index);
        const std::vector<unsigned> starts = TResult::ClusterBlockStarts(entries);
        for (size_t b = 0; b + 1 < starts.size(); b++)
            if (starts[b + 1] - starts[b] > 1) blocks.emplace_back(entries.begin() + starts[b], entries.begin() + starts[b + 1]);
    }
    return blocks;
}

const std::vector<Block>& Blocks(unsigned rays, unsigned radiusCm, bool diffuse) {
    static std::map<std::tuple<unsigned, unsigned, bool>, std::vector<Block>> traced;
    const auto key = std::make_tuple(rays, radiusCm, diffuse);
    auto it = traced.find(key);
    if (it != traced.end()) return it->second;
    // The small shoebox, and the diffuse one of BM_GroupDiffuse.
    struct Room {
        double X, Y, Z;
        float abs, dif, maxTime;
        TPoint3D source, receiver;
    };
    const Room room = diffuse ? Room{4.5, 2.5, 3.5, 0.1f, 0.1f, 1.3f,
                                     TPoint3D::Make(1.2, 1.3, 1.5), TPoint3D::Make(3.3, 0.8, 1.2)}
                              : Room{3, 2.5, 2, 0.1f, 0.2f, 2.0f,
                                     TPoint3D::Make(0.8, 1.2, 1.3), TPoint3D::Make(2.2, 1.6, 1.2)};
    SimulationSetup s;
    s.rays = {rays};
    s.radius = radiusCm / 100.0;
    s.clusterOrder = -1;
    s.X = room.X;
    s.Y = room.Y;
    s.Z = room.Z;
    s.abs = room.abs;
    s.dif = room.dif;
    s.sources = {room.source};
    s.receivers = {room.receiver};
    s.maxTime = room.maxTime;
    return traced.emplace(key, TraceBlocks(s, diffuse)).first->second;
}

template <typename Group>
void GroupAll(benchmark::State& state, Group group, bool diffuse = false) {
    const std::vector<Block>& blocks = Blocks((unsigned)state.range(0), (unsigned)state.range(1), diffuse);
    size_t entries = 0, largest = 0, groups = 0;
    for (const Block& b : blocks) {
        entries += b.size();
        largest = std::max(largest, b.size());
    }
    long long peak = 0;
    for (auto _ : state) {
        const long long before = g_held.load();
        g_peak.store(before);
        groups = 0;
        for (const Block& b : blocks) groups += group(b).size();
        peak = std::max(peak, g_peak.load() - before);
    }
    state.counters["blocks"] = (double)blocks.size();
    state.counters["entries"] = (double)entries;
    state.counters["largest"] = (double)largest;
    state.counters["groups"] = (double)groups;
    state.counters["peak_MB"] = (double)peak / (1024.0 * 1024.0);
}

void BM_GroupCurrent(benchmark::State& state) {
    GroupAll(state, [](const Block& b) { return TResult::ClusterGroups(b); });
}
void BM_GroupReference(benchmark::State& state) {
    GroupAll(state, [](const Block& b) { return ReferenceClusterGroups(b); });
}
void BM_GroupDiffuse(benchmark::State& state) {
    GroupAll(state, [](const Block& b) { return TResult::ClusterGroups(b); }, true);
}

}  // namespace

// The reference on the larger receiver at 20 000 rays takes minutes per
// iteration and about 0.35 GB; it is left out.
BENCHMARK(BM_GroupCurrent)
    ->Args({5002, 60})
    ->Args({20252, 60})
    ->Args({5002, 90})
    ->Args({20252, 90})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupReference)
    ->Args({5002, 60})
    ->Args({20252, 60})
    ->Args({5002, 90})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_GroupDiffuse)->Args({80000, 30})->Unit(benchmark::kMillisecond);
