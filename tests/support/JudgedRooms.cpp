/*
 * Builds the judgement table from room shapes, plus one room built here: a ceiling of triangles
 * over a grid, with its exact volume summed as it is built. Each table row pairs a shape with a
 * source point, whether the room must count as closed, the air volume it must have and points with
 * their expected placement. PlacementName gives the placement names.
 */
#include "JudgedRooms.h"

#include <cmath>

namespace {

using Placement = TRoom::Placement;
// Shorthand that keeps the long table of points readable.
TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

}  // namespace

const char* PlacementName(Placement p) {
    switch (p) {
        case Placement::Inside: return "inside";
        case Placement::Outside: return "outside";
        case Placement::Open: return "open";
        case Placement::Apart: return "apart";
    }
    // Reached only by a value outside the four named placements, such as one cast from an integer.
    return "?";
}

std::vector<Poly> SlantedCeilingRoom(double& volume) {
    const int nx = 8, ny = 6;
    // Since 1 + sin lies in [0, 2], heights stay between 3 and 4 m; h(0, 0) = 3 + 0.5 * 1 = 3.5.
    auto h = [](int i, int j) { return 3.0 + 0.5 * (1 + std::sin(1.3 * i + 0.7 * j * j)); };
    auto top = [&](int i, int j) { return P(i, j, h(i, j)); };
    // The floor, one quad at z = 0 under the whole 8 x 6 outline.
    std::vector<Poly> planes = {{P(0, 0, 0), P(0, ny, 0), P(nx, ny, 0), P(nx, 0, 0)}};
    volume = 0.0;
    // The ceiling is flat over each triangle, so the prism under it holds exactly the shadow area
    // times the mean of the three corner heights; half a 1 m cell gives 0.5 * (a.z + b.z + c.z) /
    // 3.
    auto prism = [&](const TPoint3D& a, const TPoint3D& b, const TPoint3D& c) {
        // Area of the triangle's shadow on the floor times its mean height.
        const double shadow = 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
        volume += shadow * (a.z + b.z + c.z) / 3.0;
    };
    // Each of the 48 cells is split along its diagonal a-c into two triangles, 96 in all; both
    // halves share that diagonal, so the ceiling has no gaps.
    for (int i = 0; i < nx; i++)
        for (int j = 0; j < ny; j++) {
            const TPoint3D a = top(i, j), b = top(i + 1, j), c = top(i + 1, j + 1), d = top(i, j + 1);
            planes.push_back({a, b, c});
            planes.push_back({a, c, d});
            prism(a, b, c);
            prism(a, c, d);
        }
    // A wall from the floor up to one ceiling edge, so each wall meets its ceiling triangle edge
    // to edge.
    auto wall = [&](const TPoint3D& a, const TPoint3D& b) {
        planes.push_back({P(a.x, a.y, 0), P(b.x, b.y, 0), b, a});
    };
    // 2 * 8 + 2 * 6 = 28 walls, one per grid segment; the far side of each pair runs backwards, so
    // all walls go around the outline in one direction.
    for (int i = 0; i < nx; i++) {
        wall(top(i, 0), top(i + 1, 0));
        wall(top(i + 1, ny), top(i, ny));
    }
    for (int j = 0; j < ny; j++) {
        wall(top(nx, j), top(nx, j + 1));
        wall(top(0, j + 1), top(0, j));
    }
    return planes;
}

std::vector<JudgedRoom> JudgedRooms() {
    // The 10 x 8 x 6 m box that many rows extend.
    const std::vector<Poly> box = Box(0, 0, 0, 10, 8, 6);
    // Inside the box at x = 3, the side of the x = 5 partitions that the source stands on.
    const TPoint3D in = P(3, 2, 1.5);
    double slantedVolume = 0.0;
    // The volume of this room depends on the sine heights, so it is taken from the builder and not
    // written as a constant.
    const std::vector<Poly> slanted = SlantedCeilingRoom(slantedVolume);
    // Volumes are the air around the source: box 10 * 8 * 6 = 480; L floor 10 * 4 + 4 * 4 = 56
    // times 3 = 168; solid balcony 480 less the 10 * 2 * 0.5 slab = 470; seat blocks 480 less two
    // 2 * 4 * 0.9 blocks; closed column 320 less 1 * 1 * 2 = 318, four-sided one 320 less 4 = 316;
    // raked floor 2700 less the void 22 * 2 / 2 * 15 = 330, giving 2370; two rooms keep only the 5
    // * 8 * 6 = 240 half holding the source.
    return {
        {"box", box, in, true, 480, {{P(12, 4, 3), Placement::Outside}, {P(5, 4, 7), Placement::Outside}}},
        {"L", Prism({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 8}, {0, 8}}, 0, 3), P(2, 6, 1.5), true, 168,
         {{P(8, 1, 1), Placement::Inside}, {P(8, 6, 1.5), Placement::Outside}}},
        {"U", Prism(kUOutline, 0, 3), P(2, 5, 1.5), true, 276,
         {{P(10, 8, 1.5), Placement::Inside}, {P(6, 1.5, 1.5), Placement::Inside}, {P(6, 6, 1.5), Placement::Outside},
          {P(6, 9.9, 2.9), Placement::Outside}}},
        {"comb", Prism(kCombOutline, 0, 3), P(2, 8, 1.5), true, 528,
         {{P(18, 10, 1.5), Placement::Inside}, {P(6, 8, 1.5), Placement::Outside}, {P(14, 5, 1), Placement::Outside}}},
        {"duct hall", DuctHall(), P(5, 5, 2), true, 6000 + 0.3 * 0.3 * 1.2,
         {{P(30.6, 10.15, 5.15), Placement::Inside}, {P(30.6, 9, 5.15), Placement::Outside}}},
        {"triangulated, slanted roof", TriangulatedRoom(), P(2, 2, 1.5), true, 8 * 6 * 3 + 8 * 6 * 2 / 3.0,
         {{P(4, 3, 4.5), Placement::Inside}, {P(0.5, 0.5, 4.5), Placement::Outside}}},
        {"slanted ceiling of triangles", slanted, P(2, 2, 1.5), true, slantedVolume,
         {{P(4, 3, 2.9), Placement::Inside}, {P(4, 3, 4.6), Placement::Outside}}},
        {"panelled box", PanelledBox(6, 4, 3, 1.5), P(1, 1, 1), true, 72, {{P(3, 2, 1.5), Placement::Inside}}},
        {"free-standing panel", Join(box, {{P(2, 2, 4), P(6, 2, 4), P(6, 5, 4.5), P(2, 5, 4.5)}}), in, true, 480,
         {{P(4, 3, 4.5), Placement::Inside}, {P(4, 3, 3.5), Placement::Inside}}},
        {"balcony slab on three walls", Join(box, {{P(0, 6, 3), P(10, 6, 3), P(10, 8, 3), P(0, 8, 3)}}), in, true, 480,
         {{P(5, 7, 2), Placement::Inside}, {P(5, 7, 4), Placement::Inside}}},
        {"solid balcony", Join(box, Without(Box(0, 6, 3, 10, 8, 3.5), {3, 4, 5})), in, true, 470,
         {{P(5, 7, 2), Placement::Inside}, {P(5, 7, 4), Placement::Inside}, {P(5, 7, 3.25), Placement::Apart}}},
        // Solids whose faces lie on the walls or the floor: a balcony of six
        // faces, seat blocks standing on a floor 2 m up.
        {"balcony of six faces", Join(box, Box(0, 6, 3, 10, 8, 3.5)), in, true, 470,
         {{P(5, 7, 4), Placement::Inside}, {P(5, 7, 3.25), Placement::Apart}}},
        {"seat blocks on the floor",
         Join(Box(0, 0, 2, 10, 8, 8), Join(Box(2, 2, 2, 4, 6, 2.9), Box(6, 2, 2, 8, 6, 2.9))), P(5, 4, 4), true,
         480 - 2 * 2 * 4 * 0.9, {{P(5, 4, 2.5), Placement::Inside}, {P(3, 4, 2.95), Placement::Inside}, {P(3, 4, 2.5), Placement::Apart}}},
        // A partition across the room with a door, and a full one between two rooms.
        {"double-sided partition with a door",
         Join(box, {{P(5, 0, 0), P(5, 3, 0), P(5, 3, 6), P(5, 0, 6)},
                    {P(5, 4, 0), P(5, 8, 0), P(5, 8, 6), P(5, 4, 6)},
                    {P(5, 3, 2), P(5, 4, 2), P(5, 4, 6), P(5, 3, 6)}}),
         in, true, 480, {{P(8, 6, 1), Placement::Inside}}},
        {"two rooms", Join(box, {{P(5, 0, 0), P(5, 8, 0), P(5, 8, 6), P(5, 0, 6)}}), in, true, 240,
         {{P(8, 6, 1), Placement::Apart}}},
        // Closed spaces that hold no source are not air: a column drawn as a
        // closed box or as four sides between floor and ceiling, the void
        // under a raked floor, a second room drawn with its own walls.
        {"column drawn as a closed box", Join(Box(0, 0, 0, 10, 8, 4), Box(4, 3, 0, 5, 4, 2)), P(2, 2, 1.5), true, 318,
         {{P(4.5, 3.5, 1), Placement::Apart}, {P(4.5, 3.5, 3), Placement::Inside}}},
        {"column of four sides between floor and ceiling",
         Join(Box(0, 0, 0, 10, 8, 4), Without(Box(4, 3, 0, 5, 4, 4), {0, 1})), P(2, 2, 1.5), true, 316,
         {{P(4.5, 3.5, 1), Placement::Apart}}},
        {"raked floor over a closed void",
         Join(Box(0, 0, 0, 30, 15, 6), {{P(8, 0, 0), P(30, 0, 2), P(30, 15, 2), P(8, 15, 0)}}), P(4, 7.5, 1.5), true,
         2370, {{P(20, 7.5, 0.3), Placement::Apart}, {P(20, 7.5, 3), Placement::Inside}}},
        {"two rooms drawn as boxes of their own", Join(Box(0, 0, 0, 5, 8, 6), Box(5, 0, 0, 10, 8, 6)), in, true, 240,
         {{P(8, 6, 1), Placement::Apart}}},
        // Faces drawn past the edges they meet close the room as well.
        {"faces drawn 10 cm past the edges they meet", GrownBox(6, 4, 3, 0.1), P(1.5, 2, 1.5), true, 72,
         {{P(8, 1, 1.2), Placement::Outside}, {P(3, 2, 3.05), Placement::Outside}, {P(-0.05, 2, 1.5), Placement::Outside}}},
        {"ceiling with 0.5 m eaves",
         Join(Without(Box(0, 0, 0, 6, 4, 3), {1}), {{P(-0.5, -0.5, 3), P(6.5, -0.5, 3), P(6.5, 4.5, 3), P(-0.5, 4.5, 3)}}),
         P(1.5, 2, 1.5), true, 72,
         {{P(8, 1, 1.2), Placement::Outside}, {P(6.2, 2, 2.9), Placement::Outside}, {P(3, 2, 3.5), Placement::Outside}}},
        {"floor continued as a terrace",
         Join(Without(Box(0, 0, 0, 6, 4, 3), {0}), {{P(0, 0, 0), P(0, 4, 0), P(10, 4, 0), P(10, 0, 0)}}), P(1.5, 2, 1.5),
         true, 72, {{P(8, 2, 1.2), Placement::Outside}, {P(8, 2, -1), Placement::Outside}}},
        {"ceiling of panels around a 5 cm hole", PinwheelCeilingBox(6, 4, 3, 0.05, false), P(1.5, 2, 1.5), false, 0, {}},
        {"the same with the hole filled", PinwheelCeilingBox(6, 4, 3, 0.05, true), P(1.5, 2, 1.5), true, 72, {}},
        {"arena", Box(0, 0, 0, 150, 100, 30), P(75, 50, 10), true, 450000, {{P(75, 50, 31), Placement::Outside}}},
        {"arena with a 1.5 cm slit along a whole edge",
         Join(Without(Box(0, 0, 0, 150, 100, 30), {2}), {{P(0, 0, 0), P(150, 0, 0), P(150, 0, 29.985), P(0, 0, 29.985)}}),
         P(75, 50, 10), false, 0, {}},
        {"stage shell open at x = 10", Without(box, {3}), in, false, 0,
         {{P(14, 4, 1.5), Placement::Open}, {P(5, 4, 3), Placement::Open}}},
        {"without ceiling", Without(box, {1}), in, false, 0, {{P(5, 4, 5.9), Placement::Open}}},
        {"ceiling displaced 0.2 m up",
         Join(Without(box, {1}), {{P(0, 0, 6.2), P(10, 0, 6.2), P(10, 8, 6.2), P(0, 8, 6.2)}}), in, false, 0, {}},
        {"wall displaced 5 cm out",
         Join(Without(box, {2}), {{P(0, -0.05, 0), P(10, -0.05, 0), P(10, -0.05, 6), P(0, -0.05, 6)}}), in, false, 0,
         {}},
        {"U without its notch wall", Without(Prism(kUOutline, 0, 3), {6}), P(2, 5, 1.5), false, 0, {}},
    };
}
