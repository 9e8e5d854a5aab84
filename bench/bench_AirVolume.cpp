// Cost of measuring the air around a source on a grid, against the size of
// the room and its count of triangles: a 10 x 10 x 5 m room with a block on
// its floor, near the origin and turned 10 km from it, a 30 x 20 x 10 m
// hall with a duct, a 150 x 100 x 30 m arena, an 18 x 12 x 8 m ellipsoid of
// 100 000 triangles, and a hall with a 10 cm object of 100 000 triangles;
// and where the volume wanted is more than the air reached, the search for
// openings narrower than a cell: none around a block or a fine closed mesh,
// a 3 mm slit along a partition.
#include <benchmark/benchmark.h>

#include <vector>

#include "AirVolume.h"
#include "PlaneSet.h"
#include "RoomCutting.h"
#include "RoomShapes.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

void Measure(benchmark::State& state, const std::vector<Poly>& faces, const TPoint3D& from, double want = 0.0) {
    PlaneSet set = MakePlaneSet(faces, {from});
    AirVolume air;
    for (auto _ : state) {
        air.Measure(set.pointers.data(), (unsigned)set.pointers.size(), {from}, set.lo, set.hi, want);
        benchmark::DoNotOptimize(air.Upper());
    }
    state.counters["triangles"] = (double)faces.size();
    state.counters["lower"] = air.Lower();
    state.counters["upper"] = air.Upper();
    state.counters["cell"] = air.Cell();
}

std::vector<Poly> BlockRoom() { return Join(Box(0, 0, 0, 10, 10, 5), Box(2, 2, 0, 8, 8, 3)); }

void BM_AirOfABlockRoom(benchmark::State& state) { Measure(state, BlockRoom(), P(1, 1, 1.5)); }
BENCHMARK(BM_AirOfABlockRoom)->Unit(benchmark::kMillisecond);

// The block counted as air: the openings that could join it are looked
// for, and there are none.
void BM_AirOfABlockRoomWantingTheBlock(benchmark::State& state) { Measure(state, BlockRoom(), P(1, 1, 1.5), 500); }
BENCHMARK(BM_AirOfABlockRoomWantingTheBlock)->Unit(benchmark::kMillisecond);

// Two halves of a room joined by a 3 mm slit under the ceiling, cut as
// exported: the slit is found.
void BM_AirOfHalvesJoinedByASlit(benchmark::State& state) {
    const std::vector<Poly> halves =
        Join(Box(0, 0, 0, 10, 4, 3), {{P(5, 0, 0), P(5, 4, 0), P(5, 4, 2.997), P(5, 0, 2.997)}});
    Measure(state, CutAsExported(halves, 3), P(2, 2, 1.5), 120);
}
BENCHMARK(BM_AirOfHalvesJoinedByASlit)->Unit(benchmark::kMillisecond);

void BM_AirOfABlockRoomTurned10kmAway(benchmark::State& state) {
    Measure(state, TurnedFarAway().Of(BlockRoom()), TurnedFarAway().Of(P(1, 1, 1.5)));
}
BENCHMARK(BM_AirOfABlockRoomTurned10kmAway)->Unit(benchmark::kMillisecond);

void BM_AirOfADuctHall(benchmark::State& state) { Measure(state, DuctHall(), P(5, 5, 2)); }
BENCHMARK(BM_AirOfADuctHall)->Unit(benchmark::kMillisecond);

void BM_AirOfAnArena(benchmark::State& state) { Measure(state, Box(0, 0, 0, 150, 100, 30), P(75, 50, 10)); }
BENCHMARK(BM_AirOfAnArena)->Unit(benchmark::kMillisecond);

void BM_AirOfAnEllipsoidMesh(benchmark::State& state) {
    Measure(state, RegularEllipsoid(9, 6, 4, P(0, 0, 0), 100000), P(1, 1, 0));
}
BENCHMARK(BM_AirOfAnEllipsoidMesh)->Unit(benchmark::kMillisecond);

void BM_AirOfAHallWithAFineObject(benchmark::State& state) {
    Measure(state, Join(Box(0, 0, 0, 30, 20, 10), RegularEllipsoid(0.05, 0.05, 0.05, P(15, 10, 1), 100000)),
            P(5, 5, 2));
}
BENCHMARK(BM_AirOfAHallWithAFineObject)->Unit(benchmark::kMillisecond);

// A hall with a closed ellipsoid of 100 000 triangles standing in it,
// counted as air: the openings are looked for around it.
void BM_AirOfAHallWantingAFineObjectsInside(benchmark::State& state) {
    Measure(state, Join(Box(0, 0, 0, 30, 20, 10), RegularEllipsoid(6, 4, 2.5, P(15, 10, 3), 100000)), P(5, 5, 2),
            6000);
}
BENCHMARK(BM_AirOfAHallWantingAFineObjectsInside)->Unit(benchmark::kMillisecond);

}  // namespace
