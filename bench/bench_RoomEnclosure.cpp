// Cost of judging which spaces the planes of a room close in, against the
// number of planes: a 30 x 20 x 10 m hall of square panels (about 1 000,
// 10 000 and 40 000 of them), the same hall of six planes with 100 and 2 000
// seat blocks on its floor, a 5 x 7 x 3 m box of 40 000 triangles; against
// the corners of a plane: a 6 x 4 x 3 m box whose floor has 50 000 corners
// along one side, in a straight line or in a 1 mm zigzag (near the origin
// and 10 km from it); against the triangles of a curved mesh: an 18 x 12 x
// 8 m ellipsoid of 100 000 triangles, regular or the hull of random points,
// at the origin and 10 km from it; a 10 cm object of 100 000 triangles (or
// a 10 cm box) standing in the hall of six planes, with a panel hanging in
// it, at the origin and 10 km from it; a vault and a dome cut as exporters
// cut them, turned, tilted and written with four decimals; and of locating
// a point in the panelled hall.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "RoomCutting.h"
#include "RoomEnclosure.h"
#include "RoomGenerator.h"
#include "RoomShapes.h"
#include "ShoeBox.h"

namespace {

std::vector<TPlane> Planes(const std::vector<Poly>& faces) {
    std::vector<TPlane> planes;
    for (const Poly& q : faces) planes.emplace_back((int)q.size(), q.data());
    return planes;
}

// Panels of the hall's faces (2 200 m2) that come to about `count` panels.
std::vector<TPlane> PanelledHall(unsigned count) { return Planes(PanelledBox(30, 20, 10, std::sqrt(2200.0 / count))); }

// A 30 x 20 x 10 m hall of six planes with `count` seat blocks of five
// faces standing on its floor in rows: a floor cut into as many holes.
std::vector<TPlane> HallWithSeatBlocks(unsigned count) {
    std::vector<Poly> faces = Box(0, 0, 0, 30, 20, 10);
    const unsigned rows = (unsigned)std::ceil(std::sqrt(count * 1.5));
    for (unsigned k = 0; k < count; k++) {
        const double x = 1.0 + 28.0 * (k % rows) / rows, y = 1.0 + 18.0 * (k / rows) / std::ceil((double)count / rows);
        for (const Poly& q : Without(Box(x, y, 0, x + 0.4 * 28.0 / rows, y + 0.3, 0.9), {0})) faces.push_back(q);
    }
    return Planes(faces);
}

// Judges the planes over and over; the counters tell what came out: the
// planes, their pieces, the closed spaces, and the planes that face a
// closed space on one side only (they bound it); and the most corners a
// plane kept (corners in line are dropped as the plane is built).
void Judge(benchmark::State& state, std::vector<TPlane>& planes) {
    std::vector<TPlane*> pointers;
    for (TPlane& p : planes) pointers.push_back(&p);
    RoomEnclosure e;
    for (auto _ : state) {
        e.Build(pointers.data(), (unsigned)pointers.size());
        benchmark::DoNotOptimize(e.Encloses());
    }
    const std::vector<char> all(e.Spaces(), 1);
    unsigned bounding = 0;
    for (unsigned i = 0; i < planes.size(); i++) {
        const unsigned char sides = e.SidesFacing(i, all);
        bounding += sides == RoomEnclosure::kFront || sides == RoomEnclosure::kBack;
    }
    unsigned corners = 0;
    for (const TPlane& p : planes) corners = std::max(corners, p.NumVert);
    state.counters["planes"] = (double)planes.size();
    state.counters["corners"] = corners;
    state.counters["pieces"] = e.Pieces().PieceCount();
    state.counters["spaces"] = e.Spaces();
    state.counters["bounding"] = bounding;
}

void BM_EnclosureOfAPanelledHall(benchmark::State& state) {
    std::vector<TPlane> planes = PanelledHall((unsigned)state.range(0));
    Judge(state, planes);
}
BENCHMARK(BM_EnclosureOfAPanelledHall)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_EnclosureOfAHallWithSeatBlocks(benchmark::State& state) {
    std::vector<TPlane> planes = HallWithSeatBlocks((unsigned)state.range(0));
    Judge(state, planes);
}
BENCHMARK(BM_EnclosureOfAHallWithSeatBlocks)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_EnclosureOfABoxOfTriangles(benchmark::State& state) {
    std::vector<TPlane> planes = Planes(TriangleGridBox(5, 7, 3, (unsigned)state.range(0)));
    Judge(state, planes);
}
BENCHMARK(BM_EnclosureOfABoxOfTriangles)->Arg(40000)->Unit(benchmark::kMillisecond);

// Arguments: the corners of the floor, the depth of its zigzag in
// micrometres (0: straight), the distance from the origin in metres.
void BM_EnclosureOfABoxWithAFloorOfManyCorners(benchmark::State& state) {
    std::vector<Poly> faces = ZigzagFloorBox(6, 4, 3, (unsigned)state.range(0), (double)state.range(1) * 1e-6);
    if (state.range(2) > 0) faces = MovedBy((double)state.range(2)).Of(faces);
    std::vector<TPlane> planes = Planes(faces);
    Judge(state, planes);
}
BENCHMARK(BM_EnclosureOfABoxWithAFloorOfManyCorners)
    ->Args({50000, 0, 0})
    ->Args({50000, 1000, 0})
    ->Args({50000, 1000, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Arguments: the triangles, 1 for the hull of random points (0: a latitude
// and longitude mesh).
// Arguments as above, then the distance from the origin in metres.
void BM_EnclosureOfACurvedMesh(benchmark::State& state) {
    const TPoint3D centre = TPoint3D::Make(9, 6, 4);
    const unsigned triangles = (unsigned)state.range(0);
    std::vector<Poly> mesh = state.range(1) ? RandomEllipsoid(9, 6, 4, centre, triangles, 3)
                                            : RegularEllipsoid(9, 6, 4, centre, triangles);
    if (state.range(2) > 0) mesh = MovedBy((double)state.range(2)).Of(mesh);
    std::vector<TPlane> planes = Planes(mesh);
    Judge(state, planes);
}
BENCHMARK(BM_EnclosureOfACurvedMesh)
    ->Args({100000, 0, 0})
    ->Args({100000, 1, 0})
    ->Args({100000, 0, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Arguments: the triangles of a 10 cm ball standing on the floor of the hall
// of six planes, a 2 x 1 m panel hanging beside it (0: a 10 cm box); the
// distance from the origin in metres.
void BM_EnclosureOfAHallWithASmallObject(benchmark::State& state) {
    const TPoint3D centre = TPoint3D::Make(15, 10, 0.05);
    std::vector<Poly> faces = Join(Box(0, 0, 0, 30, 20, 10), {{TPoint3D::Make(12, 5, 2), TPoint3D::Make(14, 5, 2),
                                                               TPoint3D::Make(14, 5, 3), TPoint3D::Make(12, 5, 3)}});
    faces = Join(faces, state.range(0) > 0 ? RegularEllipsoid(0.05, 0.05, 0.05, centre, (unsigned)state.range(0))
                                           : Box(14.95, 9.95, 0, 15.05, 10.05, 0.1));
    if (state.range(1) > 0) faces = MovedBy((double)state.range(1)).Of(faces);
    std::vector<TPlane> planes = Planes(faces);
    Judge(state, planes);
}
BENCHMARK(BM_EnclosureOfAHallWithASmallObject)
    ->Args({0, 0})
    ->Args({100000, 0})
    ->Args({100000, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Arguments: 0 for the generated vault, 1 for the dome; the seed. Cut into
// triangles as exporters cut faces, turned and tilted, written with four
// decimals: closed only at the drawing's own distance, with fans of needles.
void BM_EnclosureOfACutCurvedRoomWithFourDecimals(benchmark::State& state) {
    const RoomClass& c = RoomClasses()[(size_t)RoomClassIndex(state.range(0) ? "dome" : "vault")];
    const unsigned seed = (unsigned)state.range(1);
    RoomVariant v;
    v.tilted = v.cut = true;
    v.decimals = 4;
    const JudgedRoom written = Written(c.make(seed, 0), v, seed);
    std::vector<TPlane> planes = Planes(written.planes);
    Judge(state, planes);
}
BENCHMARK(BM_EnclosureOfACutCurvedRoomWithFourDecimals)
    ->Args({0, 3})
    ->Args({1, 5})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
