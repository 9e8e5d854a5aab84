#ifndef ORVEX_TEST_POINTHULL_H
#define ORVEX_TEST_POINTHULL_H

#include <array>
#include <vector>

#include "TPoint3D.h"

// The triangles of the convex hull of the points, as indices into them,
// each turned counter-clockwise seen from outside. Built apart from the
// other test support: it needs the compiler settings of the geometry library.
std::vector<std::array<size_t, 3>> HullTriangles(const std::vector<TPoint3D>& points);

#endif
