#ifndef ORVEX_TEST_ROOMSHAPES_H
#define ORVEX_TEST_ROOMSHAPES_H

#include <utility>
#include <vector>

#include "TRoom.h"

// Rooms of other shapes than a box, as lists of polygons, for the tests and
// benchmarks of the room's closedness, volume and placement checks.
using Poly = std::vector<TPoint3D>;
using Outline = std::vector<std::pair<double, double>>;

// The planes of a prism over an outline in the xy plane (counter-clockwise
// seen from above), from z0 to z1: floor, ceiling and one wall per edge of
// the outline, in the outline's order.
std::vector<Poly> Prism(const Outline& outline, double z0, double z1);
Outline Rect(double x0, double y0, double x1, double y1);
// Prism(Rect(x0, y0, x1, y1), z0, z1): floor, ceiling, y = y0, x = x1, y = y1, x = x0.
std::vector<Poly> Box(double x0, double y0, double z0, double x1, double y1, double z1);
std::vector<Poly> Join(std::vector<Poly> a, const std::vector<Poly>& b);
// The planes without those of the listed indices.
std::vector<Poly> Without(std::vector<Poly> planes, std::vector<size_t> drop);

// A 12 x 10 m outline with a 4 x 7 m notch (276 m3 at 3 m high), and a
// 20 x 12 m comb of three 4 x 8 m teeth on a 4 m spine (528 m3 at 3 m).
extern const Outline kUOutline;
extern const Outline kCombOutline;
// A 30 x 20 x 10 m hall whose wall at x = 30 has a 0.3 x 0.3 m opening into
// a loudspeaker duct 1.2 m deep behind it: the wall in four panels around
// the opening, the duct of five planes (6000.108 m3).
std::vector<Poly> DuctHall();
// An 8 x 6 m room with 3 m walls under a 2 m high hipped roof, every face
// cut into triangles: the walls into two, the floor into four around its
// centre, the roof of four slanted triangles (176 m3).
std::vector<Poly> TriangulatedRoom();
// The box [0, X] x [0, Y] x [0, Z] of square panels of the given size (the
// last of a row smaller).
std::vector<Poly> PanelledBox(double X, double Y, double Z, double step);

// The box [0, X] x [0, Y] x [0, Z] as a mesh of about `triangles` right
// triangles (square panels each cut along a diagonal).
std::vector<Poly> TriangleGridBox(double X, double Y, double Z, unsigned triangles);
// The box [0, X] x [0, Y] x [0, Z] whose floor has `corners` corners, all but
// two of them along its side y = 0: in a zigzag `depth` deep into the floor
// (0: in a straight line).
std::vector<Poly> ZigzagFloorBox(double X, double Y, double Z, unsigned corners, double depth);

// The six faces of the box [0, X] x [0, Y] x [0, Z], each drawn `past`
// beyond every edge it meets (floor, ceiling, y = 0, y = Y, x = 0, x = X).
std::vector<Poly> GrownBox(double X, double Y, double Z, double past);
// The box whose ceiling is four panels laid like a pinwheel around a square
// hole of side `hole` at its centre: each panel's edge runs along one side
// of the hole and on along the next panel, so no edge lies wholly in it.
// With `filled`, a fifth panel fills the hole.
std::vector<Poly> PinwheelCeilingBox(double X, double Y, double Z, double hole, bool filled);

// The 6 x 4 x 3 m box with its walls standing `by` above the floor (below
// it when negative), and the 150 x 100 x 30 m arena whose wall at y = 0
// stops `slit` short of the ceiling: the gaps about the judgement's
// tolerance.
std::vector<Poly> WallsAboveTheFloorBox(double by);
std::vector<Poly> ArenaWithASlit(double slit);

// Fills an empty room with the material and plane layer of BuildShoeBox and
// these planes on it, every `flip`-th one drawn the other way round (0:
// none), and a source at s.
void BuildShapeRoom(TRoom& room, const std::vector<Poly>& planes, int flip, TPoint3D s);

#endif
