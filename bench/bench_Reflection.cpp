// Cost of one leg of a traced ray in a 10 x 5 x 4 m box: the reception test
// of every receiver, the search for the nearest plane and the reflection
// (with and without diffuse processing), and the visibility test that
// diffuse processing adds per receiver.
#include <benchmark/benchmark.h>

#include <vector>

#include "TLayer.h"
#include "TMaterial.h"
#include "TRoom.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

void Box(TRoom& room, unsigned receivers) {
    TMaterial mat("wall", room.NumBands, 0.05f, 0.1f);
    room.AddMaterial(&mat);
    room.AddPlaneLayer(TPlaneLayer("walls"));
    room.AssociateMaterialToLayer(0, 0);
    const double X = 10, Y = 5, Z = 4;
    // The corners of each face run so that the right-hand normal points out of the box; for
    // example, the floor turns from +y to +x, which gives -z.
    const std::vector<std::vector<TPoint3D>> faces = {
        {P(0, 0, 0), P(0, Y, 0), P(X, Y, 0), P(X, 0, 0)}, {P(0, 0, Z), P(X, 0, Z), P(X, Y, Z), P(0, Y, Z)},
        {P(0, 0, 0), P(X, 0, 0), P(X, 0, Z), P(0, 0, Z)}, {P(0, Y, 0), P(0, Y, Z), P(X, Y, Z), P(X, Y, 0)},
        {P(0, 0, 0), P(0, 0, Z), P(0, Y, Z), P(0, Y, 0)}, {P(X, 0, 0), P(X, Y, 0), P(X, Y, Z), P(X, 0, Z)}};
    for (const auto& f : faces) {
        TPlane pl((int)f.size(), f.data());
        pl.LayerID = 0;
        room.AddPlane(&pl);
    }
    for (unsigned r = 0; r < receivers; r++) {
        // Receiver r sits at x = 1 + 8r/receivers, with y cycling through 1, 2 and 3; with 8
        // receivers x runs from 1 to 8, inside the 10 m length.
        TReceiver rec(P(1.0 + 8.0 * r / receivers, 1.0 + (r % 3), 1.2), 0.5, 0.0, -1);
        room.AddReceiver(&rec);
    }
}

void BM_Leg(benchmark::State& state) {
    TRoom room;
    Box(room, (unsigned)state.range(0));
    room.DiffuseProcessing = (unsigned)state.range(1);
    const float start[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    Raio_st ray(room.NumBands);
    ray.Set(P(2, 1.5, 1.7), Normal(TVector(0.61, 0.37, -0.7)), 0, 0.0f, start);
    // This starts at NumPlanes, which indexes no plane, so the first search leaves nothing out.
    // After that it holds the plane just hit, so the next search does not find the reflection
    // point again.
    unsigned excluded = room.NumPlanes;
    float scattered[MAX_NUMBANDS + 1];
    for (auto _ : state) {
        double weights = 0.0;
        for (unsigned r = 0; r < room.NumReceivers; r++) weights += room.RayTracingReception(ray, 0, (int)r);
        TPoint3D hit;
        double d = 0.0;
        const int pl = room.NearestPlane(ray.v, ray.p, excluded, hit, d);
        if (pl >= 0) {
            room.PlaneInteraction(pl, ray, hit, scattered);
            excluded = (unsigned)pl;
        }
        // Once the energy falls below 1e-6, the ray restarts at full energy from its current point
        // and direction, so each iteration keeps timing a live leg.
        if (ray.GetEnergy() < 1e-6) ray.Set(ray.p, ray.v, 0, 0.0f, start);
        benchmark::DoNotOptimize(weights);
        benchmark::DoNotOptimize(scattered);
    }
    state.SetItemsProcessed(state.iterations());
}
// Each pair of arguments gives the number of receivers and the diffuse processing switch (0 off, 1
// on).
BENCHMARK(BM_Leg)->Args({1, 0})->Args({1, 1})->Args({8, 0})->Args({8, 1});

void BM_Visibility(benchmark::State& state) {
    TRoom room;
    Box(room, 1);
    // The start point lies on the x = 0 wall, and receiver 0 is at (1, 1, 1.2).
    const TPoint3D from = P(0, 2.2, 1.1);
    const TPoint3D to = room.receiver[0]->Position;
    for (auto _ : state) benchmark::DoNotOptimize(room.CheckVisibility(from, to));
}
BENCHMARK(BM_Visibility);

}  // namespace
