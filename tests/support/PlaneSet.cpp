/*
 * Fills a PlaneSet: a TPlane per polygon, a pointer to each, and a box over the given points and
 * over every plane's vertices as the plane holds them.
 */
#include "PlaneSet.h"

#include <algorithm>

PlaneSet MakePlaneSet(const std::vector<Poly>& faces, const std::vector<TPoint3D>& points) {
    PlaneSet set;
    set.planes.reserve(faces.size());
    for (const Poly& q : faces) set.planes.emplace_back((int)q.size(), q.data());
    set.lo = set.hi = points.at(0);
    auto widen = [&set](const TPoint3D& v) {
        set.lo.Set(std::min(set.lo.x, v.x), std::min(set.lo.y, v.y), std::min(set.lo.z, v.z));
        set.hi.Set(std::max(set.hi.x, v.x), std::max(set.hi.y, v.y), std::max(set.hi.z, v.z));
    };
    for (const TPoint3D& p : points) widen(p);
    for (TPlane& pl : set.planes) {
        // Pointers are taken only once planes is full, so no later growth of planes moves a plane
        // from under its pointer.
        set.pointers.push_back(&pl);
        for (unsigned k = 0; k < pl.NumVert; k++) widen(pl.GetVertex((int)k));
    }
    return set;
}
