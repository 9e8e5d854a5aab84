#ifndef ORVEX_TEST_PLANESET_H
#define ORVEX_TEST_PLANESET_H

#include <vector>

#include "RoomShapes.h"
#include "TPlane.h"

// Planes made of polygons, with pointers to them as the room's own checks
// take them, and the box of their corners and of some points.
struct PlaneSet {
    PlaneSet() = default;
    PlaneSet(const PlaneSet&) = delete;  // the pointers are into planes
    PlaneSet(PlaneSet&&) = default;
    std::vector<TPlane> planes;
    std::vector<TPlane*> pointers;
    TPoint3D lo, hi;
};
// The set of the polygons (at least one point given).
PlaneSet MakePlaneSet(const std::vector<Poly>& faces, const std::vector<TPoint3D>& points);

#endif
