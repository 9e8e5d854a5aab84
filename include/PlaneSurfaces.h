#ifndef ORVEX_PLANESURFACES_H
#define ORVEX_PLANESURFACES_H

#include <memory>
#include <vector>

#include "DrawingPrecision.h"
#include "TPlane.h"

// The surfaces of a room as it was drawn, however a modelling program cut
// them: planes that lie in one plane and touch or overlap (a face cut into
// a fan of triangles, slivers along its edges, T-junctions where
// neighbouring faces were cut differently, a panel laid on a wall) are
// joined into the outlines of the surface they cover together. A plane that
// lies alone stands for itself.
//
// Lying in one plane: every corner of the plane within 10 micrometres of a
// larger one's plane, or within what the rounding of the coordinates moves
// corners off their face's plane where that is more (DrawingPrecision), and
// the two facing the same way to within a few degrees (a sliver too narrow
// to tell its direction takes that of the surface it lies in). The outlines
// of joined surfaces keep no corner that lies within what the rounding
// moves corners of the line through its neighbours.
// Planes that only come near one another, as the facets of a curved
// surface do, stay as they are. Touching: to within half the tolerance.
class PlaneSurfaces {
public:
    // Joins planes[0 .. count-1] (planes without triangles stand for
    // nothing), their coordinates written with `precision`. The planes must
    // stay as they are while it is used.
    void Build(TPlane* const* planes, unsigned int count, double tolerance,
               const DrawingPrecision& precision = DrawingPrecision());

    // The planes that stand for the room's surfaces: the original planes
    // that lie alone and the joined surfaces, all moved by Offset() (it owns
    // them). Moved by whole metres, the coordinates keep every bit.
    TVector Offset() const { return offset_; }
    TPoint3D Moved(const TPoint3D& p) const { return TPoint3D::Make(p.x - offset_.x, p.y - offset_.y, p.z - offset_.z); }
    TPoint3D Drawn(const TPoint3D& p) const { return TPoint3D::Make(p.x + offset_.x, p.y + offset_.y, p.z + offset_.z); }
    TPlane* const* Surfaces() const { return surfaces_.data(); }
    unsigned int SurfaceCount() const { return (unsigned int)surfaces_.size(); }
    // The surfaces that original plane i is part of (none when it stands
    // for nothing), and whether they face the other way than it.
    const std::vector<unsigned int>& SurfacesOf(unsigned int i) const { return of_[i]; }
    bool Turned(unsigned int i) const { return turned_[i] != 0; }
    // The largest original plane of surface k.
    unsigned int PlaneOf(unsigned int k) const { return source_[k]; }
    // Whether surface k is an original plane itself (moved).
    bool Whole(unsigned int k) const { return whole_[k] != 0; }

private:
    std::vector<TPlane*> surfaces_;
    std::vector<std::unique_ptr<TPlane>> owned_;
    std::vector<std::vector<unsigned int>> of_;
    std::vector<char> turned_, whole_;
    std::vector<unsigned int> source_;
    TVector offset_;
};

#endif
