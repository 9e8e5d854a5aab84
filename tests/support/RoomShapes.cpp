/*
 * Builds the rooms of the tests as lists of polygons and loads such a list into a TRoom. Most
 * shapes start from Prism or Box, whose planes come in a fixed order: floor, ceiling, then one
 * wall per outline edge. Because of that order, Without can drop a face by its index and Join can
 * append the planes of a second shape. The variants open, cut, stretch or raise faces of those
 * boxes. BuildShapeRoom then replaces a shoebox's planes with the list, can reverse the winding of
 * some of them, and adds one source.
 */
#include "RoomShapes.h"

#include <algorithm>
#include <cmath>

#include "ShoeBox.h"
#include "TSource.h"

namespace {
// Shorthand for TPoint3D::Make, used by the shape tables below.
TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }
}  // namespace

// The planes of a prism over an outline in the xy plane, from z0 to z1:
// floor, ceiling and one wall per edge of the outline.
std::vector<Poly> Prism(const Outline& outline, double z0, double z1) {
    Poly floor, ceiling;
    for (const auto& c : outline) {
        floor.push_back(P(c.first, c.second, z0));
        ceiling.push_back(P(c.first, c.second, z1));
    }
    // Floor and ceiling keep the outline's order of corners; each wall runs from a to b at z0 and
    // back from b to a at z1, so its lower and upper edges are edges of the floor and the ceiling.
    std::vector<Poly> planes = {floor, ceiling};
    for (size_t i = 0; i < outline.size(); i++) {
        const auto& a = outline[i];
        // The modulo closes the outline: the last wall joins the last corner to the first.
        const auto& b = outline[(i + 1) % outline.size()];
        planes.push_back({P(a.first, a.second, z0), P(b.first, b.second, z0), P(b.first, b.second, z1),
                          P(a.first, a.second, z1)});
    }
    return planes;
}

// The corners run counter-clockwise seen from above when x0 < x1 and y0 < y1. Through Prism, Box's
// planes are then 0 floor, 1 ceiling, 2 the wall at y0, 3 at x1, 4 at y1 and 5 at x0, the indices
// Without is called with below.
Outline Rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

std::vector<Poly> Box(double x0, double y0, double z0, double x1, double y1, double z1) {
    return Prism(Rect(x0, y0, x1, y1), z0, z1);
}

std::vector<Poly> Join(std::vector<Poly> a, const std::vector<Poly>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The box without the planes whose index is listed.
std::vector<Poly> Without(std::vector<Poly> planes, std::vector<size_t> drop) {
    // Erasing from the highest index down keeps the lower indices naming the planes they named:
    // {3, 1} erases 3, then 1.
    std::sort(drop.rbegin(), drop.rend());
    for (size_t i : drop) planes.erase(planes.begin() + (long)i);
    return planes;
}

// A 30 x 20 x 10 m hall whose wall at x = 30 has a 0.3 x 0.3 m opening into
// a loudspeaker duct 1.2 m deep behind it: the wall in four panels around
// the opening, the duct of five planes.
std::vector<Poly> DuctHall() {
    // Index 3 is the box's wall at x = 30, replaced by the four panels below.
    std::vector<Poly> planes = Without(Box(0, 0, 0, 30, 20, 10), {3});
    const double y0 = 10, y1 = 10.3, z0 = 5, z1 = 5.3;
    auto wall = [](double ya, double za, double yb, double zb) {
        return Poly{P(30, ya, za), P(30, yb, za), P(30, yb, zb), P(30, ya, zb)};
    };
    // Below and above the opening across the whole wall, then left and right of it between z0 and
    // z1, leaving only y 10..10.3, z 5..5.3 uncovered.
    planes.push_back(wall(0, 0, 20, z0));
    planes.push_back(wall(0, z1, 20, 10));
    planes.push_back(wall(0, z0, y0, z1));
    planes.push_back(wall(y1, z0, 20, z1));
    // Index 5 of the duct's box is its face at x = 30, which would otherwise close the opening.
    return Join(planes, Without(Box(30, y0, z0, 31.2, y1, z1), {5}));
}

// An 8 x 6 m room with 3 m walls under a 2 m high hipped roof, every face
// cut into triangles: the walls into two, the floor into four around its
// centre, the roof of four slanted triangles.
std::vector<Poly> TriangulatedRoom() {
    const double X = 8, Y = 6, Z = 3;
    const TPoint3D c[4] = {P(0, 0, 0), P(X, 0, 0), P(X, Y, 0), P(0, Y, 0)};
    // The roof's apex stands 2 m above the walls' top, over the floor's centre, where the four
    // floor triangles meet.
    const TPoint3D top = P(X / 2, Y / 2, Z + 2), mid = P(X / 2, Y / 2, 0);
    std::vector<Poly> planes;
    for (int i = 0; i < 4; i++) {
        const TPoint3D a = c[i], b = c[(i + 1) % 4];
        const TPoint3D A = a + P(0, 0, Z), B = b + P(0, 0, Z);
        // Per side: two wall triangles, one roof triangle and one floor triangle, 16 faces in all.
        planes.push_back({a, b, B});
        planes.push_back({a, B, A});
        planes.push_back({A, B, top});
        planes.push_back({a, mid, b});
    }
    return planes;
}

// The box of square panels.
std::vector<Poly> PanelledBox(double X, double Y, double Z, double step) {
    std::vector<Poly> planes;
    const double size[3] = {X, Y, Z};
    for (int axis = 0; axis < 3; axis++) {
        // u and v are the two other axes in cyclic order, so each face is tiled in its own plane,
        // once at 0 and once at the box's size along the axis.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (double at : {0.0, size[axis]})
            for (double a = 0; a < size[u]; a += step)
                for (double b = 0; b < size[v]; b += step) {
                    // The last panel of a row is cut to what is left: with a size of 5 and a step
                    // of 2, panels start at 0, 2 and 4 and are 2, 2 and 1 wide.
                    const double du = std::min(step, size[u] - a), dv = std::min(step, size[v] - b);
                    Poly q;
                    const double corners[4][2] = {{a, b}, {a + du, b}, {a + du, b + dv}, {a, b + dv}};
                    for (const auto& corner : corners) {
                        double p[3];
                        p[axis] = at;
                        p[u] = corner[0];
                        p[v] = corner[1];
                        q.push_back(P(p[0], p[1], p[2]));
                    }
                    planes.push_back(q);
                }
    }
    return planes;
}

std::vector<Poly> TriangleGridBox(double X, double Y, double Z, unsigned triangles) {
    const double area = 2 * (X * Y + Y * Z + Z * X);
    std::vector<Poly> out;
    // Each square panel of side s gives two triangles, so s = sqrt(2 · area / triangles). For a 10
    // m cube the area is 600, and 1200 triangles give s = 1, which is 100 panels a face. With 0
    // triangles the step is infinite and each face is a single panel.
    for (const Poly& q : PanelledBox(X, Y, Z, std::sqrt(2 * area / triangles))) {
        out.push_back({q[0], q[1], q[2]});
        out.push_back({q[0], q[2], q[3]});
    }
    return out;
}

std::vector<Poly> ZigzagFloorBox(double X, double Y, double Z, unsigned corners, double depth) {
    std::vector<Poly> planes = Box(0, 0, 0, X, Y, Z);
    Poly& floor = planes[0];
    floor.clear();
    // n corners run along y = 0 from x = 0 to X; the odd ones, except the last, step in to y =
    // depth, and the two back corners bring the count to `corners`. With 7 corners: x = 0, X/4,
    // X/2, 3X/4, X, the second and fourth at depth. The walls stay those of the box. corners must
    // be at least 4 so that n - 1 is not zero.
    const unsigned n = corners - 2;
    for (unsigned i = 0; i < n; i++) floor.push_back(P(X * i / (n - 1), (i % 2 == 1 && i + 1 < n) ? depth : 0.0, 0));
    floor.push_back(P(X, Y, 0));
    floor.push_back(P(0, Y, 0));
    return planes;
}

std::vector<Poly> GrownBox(double X, double Y, double Z, double past) {
    // Each face lies in the plane of a face of the box but reaches `past` beyond its edges on
    // every side, so neighbouring faces cross rather than meet; with past 0 they are the box's
    // faces.
    const double e = past;
    return {{P(-e, -e, 0), P(-e, Y + e, 0), P(X + e, Y + e, 0), P(X + e, -e, 0)},
            {P(-e, -e, Z), P(X + e, -e, Z), P(X + e, Y + e, Z), P(-e, Y + e, Z)},
            {P(-e, 0, -e), P(X + e, 0, -e), P(X + e, 0, Z + e), P(-e, 0, Z + e)},
            {P(-e, Y, -e), P(-e, Y, Z + e), P(X + e, Y, Z + e), P(X + e, Y, -e)},
            {P(0, -e, -e), P(0, -e, Z + e), P(0, Y + e, Z + e), P(0, Y + e, -e)},
            {P(X, -e, -e), P(X, Y + e, -e), P(X, Y + e, Z + e), P(X, -e, Z + e)}};
}

std::vector<Poly> PinwheelCeilingBox(double X, double Y, double Z, double hole, bool filled) {
    const double x0 = X / 2 - hole / 2, x1 = X / 2 + hole / 2, y0 = Y / 2 - hole / 2, y1 = Y / 2 + hole / 2;
    auto panel = [Z](double a0, double b0, double a1, double b1) {
        return Poly{P(a0, b0, Z), P(a1, b0, Z), P(a1, b1, Z), P(a0, b1, Z)};
    };
    // The ceiling (index 1) is replaced by four panels turning round a central square hole of side
    // `hole`. Each panel borders one side of the hole and reaches on to the outer edge, and
    // together with the filled centre they tile the whole ceiling.
    std::vector<Poly> planes = Without(Box(0, 0, 0, X, Y, Z), {1});
    planes.push_back(panel(0, 0, x1, y0));
    planes.push_back(panel(x1, 0, X, y1));
    planes.push_back(panel(x0, y1, X, Y));
    planes.push_back(panel(0, y0, x0, Y));
    if (filled) planes.push_back(panel(x0, y0, x1, y1));
    return planes;
}

// A 12 x 10 m U: a 4 m wide notch between x = 4 and 8, from y = 3 to 10.
const Outline kUOutline = {{0, 0}, {12, 0}, {12, 10}, {8, 10}, {8, 3}, {4, 3}, {4, 10}, {0, 10}};
// A 20 x 12 m comb of three 4 m prongs, with notches between x = 4..8 and 12..16 reaching from y =
// 4 up to 12.
const Outline kCombOutline = {{0, 0}, {20, 0}, {20, 12}, {16, 12}, {16, 4}, {12, 4}, {12, 12},
                              {8, 12}, {8, 4},  {4, 4},  {4, 12},  {0, 12}};

std::vector<Poly> WallsAboveTheFloorBox(double by) {
    std::vector<Poly> planes = Box(0, 0, 0, 6, 4, 3);
    // Planes from index 2 on are the walls. Their corners at z = 0 are raised to `by`, leaving a
    // gap of that height between the floor and the foot of the walls; the exact comparison holds
    // because Box wrote those z as 0.
    for (size_t i = 2; i < planes.size(); i++)
        for (TPoint3D& v : planes[i])
            if (v.z == 0.0) v.z = by;
    return planes;
}

std::vector<Poly> ArenaWithASlit(double slit) {
    // Wall 2 (at y = 0) is replaced by one that stops `slit` below the 30 m ceiling, leaving an
    // opening of that height along its 150 m.
    return Join(Without(Box(0, 0, 0, 150, 100, 30), {2}),
                {{TPoint3D::Make(0, 0, 0), TPoint3D::Make(150, 0, 0), TPoint3D::Make(150, 0, 30 - slit),
                  TPoint3D::Make(0, 0, 30 - slit)}});
}

void BuildShapeRoom(TRoom& room, const std::vector<Poly>& planes, int flip, TPoint3D s) {
    // The room is built first as a 1 m shoebox, then emptied of its planes, so only `planes` stand
    // in it.
    BuildShoeBox(room, 1, 1, 1, 0.1f, 0.1f);
    while (room.NumPlanes > 0) room.DelPlane(0);
    for (size_t i = 0; i < planes.size(); i++) {
        Poly q = planes[i];
        // Reverses the corners, and so the winding, of planes 0, flip, 2·flip and so on: 1
        // reverses all, 2 every other one, and 0 or less none.
        if (flip > 0 && i % (size_t)flip == 0) std::reverse(q.begin(), q.end());
        TPlane pl = MakePlane(q, 0);
        room.AddPlane(&pl);
    }
    TSource src(s, 0.01f, -1, 1000, 0, 0, room.NumBands, "NONE");
    room.AddSource(&src);
}
