// Closest-hit rate of the Embree ray-tracing library (single-precision
// triangles, one thread) on the concert hall of bench_Tracer, for the same
// legs as BM_NearestPlaneHall there: the reference rate that the engine's
// own plane search is measured against, and that search on the same legs.
// Built only where Embree 3 is found.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <limits>
#include <vector>

#include "../tests/support/ConcertHall.cpp"
#include "../tests/support/ShoeBox.cpp"
#include "BenchSupport.h"
#include "TRoom.h"

namespace {

void BM_EmbreeClosestHitHall(benchmark::State& state) {
    TRoom room;
    BuildConcertHall(room, 0.1f, 0.2f);
    const std::vector<HallLeg> legs = ConcertHallLegs(room, 100000);

    RTCDevice device = rtcNewDevice("threads=1");
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    unsigned triangles = 0;
    for (unsigned p = 0; p < room.NumPlanes; p++) triangles += room.plane[p]->NumTriang;
    float* vertices = (float*)rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                      3 * sizeof(float), 3 * triangles);
    unsigned* indices = (unsigned*)rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                           3 * sizeof(unsigned), triangles);
    unsigned t = 0;
    for (unsigned p = 0; p < room.NumPlanes; p++)
        for (unsigned k = 0; k < room.plane[p]->NumTriang; k++, t++) {
            const TTriangle& tr = room.plane[p]->triangulo[k];
            const TPoint3D c[3] = {tr.p0, tr.p1, tr.p2};
            for (int v = 0; v < 3; v++) {
                vertices[9 * t + 3 * v] = (float)c[v].x;
                vertices[9 * t + 3 * v + 1] = (float)c[v].y;
                vertices[9 * t + 3 * v + 2] = (float)c[v].z;
                indices[3 * t + v] = 3 * t + v;
            }
        }
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);

    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    size_t i = 0;
    long found = 0;
    for (auto _ : state) {
        const HallLeg& leg = legs[i];
        RTCRayHit rh;
        rh.ray.org_x = (float)leg.pos.x;
        rh.ray.org_y = (float)leg.pos.y;
        rh.ray.org_z = (float)leg.pos.z;
        rh.ray.dir_x = (float)leg.dir.x;
        rh.ray.dir_y = (float)leg.dir.y;
        rh.ray.dir_z = (float)leg.dir.z;
        rh.ray.tnear = 1e-4f;  // past the plane the leg starts on
        rh.ray.tfar = std::numeric_limits<float>::infinity();
        rh.ray.mask = 0xFFFFFFFFu;
        rh.ray.time = 0.0f;
        rh.ray.flags = 0;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &rh);
        found += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        if (++i == legs.size()) i = 0;
    }
    benchmark::DoNotOptimize(found);
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
    state.counters["triangles"] = triangles;
    state.counters["rays/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmbreeClosestHitHall);

// The engine's own search on the same legs, in the same run.
void BM_PlaneIndexNearestHall(benchmark::State& state) {
    TRoom room;
    BuildConcertHall(room, 0.1f, 0.2f);
    const std::vector<HallLeg> legs = ConcertHallLegs(room, 100000);
    room.IndexPlanes();
    const PlaneIndex& index = room.GetPlaneIndex();
    NearestPlanes(state, room, legs, [&index](const HallLeg& leg, TPoint3D& hit, double& d) {
        return index.Nearest(leg.dir, leg.pos, leg.excluded, hit, d);
    });
}
BENCHMARK(BM_PlaneIndexNearestHall);

}  // namespace
