#ifndef ORVEX_CLOSEDPARTS_H
#define ORVEX_CLOSEDPARTS_H

#include <vector>

#include "ClosedMesh.h"
#include "TPlane.h"
#include "TPoint3D.h"
#include "TVector.h"

// The closed surfaces of a drawing (ClosedMesh::Split) as solids: which
// side of each is in, which of them lie inside which, and which touch the
// other planes of the drawing.
//
// Each closed surface closes one space, told by its edges, with no
// tolerance: a mesh, a block or a column drawn closed, a room drawn whole.
// A surface that another plane comes within the tolerance of (a partition
// or panel standing against it, an open seat block laid on it, the sides
// of a column that its floor closes) cannot be judged alone, since the
// other plane may cut its space or be closed by it: it is left to the
// judgement of the other planes, as is one that crosses another closed
// surface. A surface apart from every other plane, or touching only other
// closed surfaces (a block laid on the floor of a room drawn closed), is
// judged here.
//
// Whether a point lies inside a surface is told by its winding number (the
// solid angle its triangles cover, seen from the point), which cracks
// narrower than the tolerance do not upset.
class ClosedParts {
public:
    // The closed surfaces of planes[0 .. count-1], gaps up to `tolerance`
    // closed (corners as far apart as two roundings of one point, as
    // `precision` writes them, taken as one before that); `other[i]` is set
    // for the planes that stand for something
    // and are no part of a closed surface here (on return, also those of
    // the surfaces left to the other judgement).
    void Build(TPlane* const* planes, unsigned int count, double tolerance, std::vector<char>& other,
               const DrawingPrecision& precision = DrawingPrecision());

    unsigned int Count() const { return (unsigned int)parts_.size(); }
    // The part plane i belongs to, or -1.
    int PartOf(unsigned int i) const { return partOf_[i]; }
    // +1 where plane i's normal points out of its part, -1 where in, 0
    // where it has no area or belongs to no part.
    int Outward(unsigned int i) const { return partOf_[i] < 0 ? 0 : outward_[i]; }
    // The volume a part closes and the area of its surface.
    double Volume(unsigned int part) const { return parts_[part].volume; }
    double Area(unsigned int part) const { return parts_[part].area; }
    // Whether plane i of a part lies on the surface of another part (a
    // block's base on the floor): its outer side faces no space.
    bool Contact(unsigned int i) const { return contact_[i] != 0; }
    // A point well inside the part.
    TPoint3D Inner(unsigned int part) const { return parts_[part].inner; }
    // The winding number of the part's surface about p: 1 inside, 0
    // outside.
    double Winding(unsigned int part, const TPoint3D& p) const;
    // Whether p lies inside the part.
    bool Holds(unsigned int part, const TPoint3D& p) const;
    // The part of least volume that p lies inside, or -1.
    int Innermost(const TPoint3D& p, int skip = -1) const;

private:
    struct Triangle {
        TVector a, b, c;  // from the part's origin, turned to face out
    };
    struct Part {
        std::vector<unsigned int> planes;
        std::vector<Triangle> triangles;
        TPoint3D origin;
        double lo[3], hi[3];  // its box, as drawn
        double volume, area;
        TPoint3D inner;
    };
    // Whether plane pl comes within `tolerance` of the part's surface.
    bool Touches(const Part& part, const TPlane& pl, double tolerance) const;
    // Whether the two parts cross: of corners of one, some lie clearly
    // inside the other and some clearly outside.
    bool Cross(unsigned int a, unsigned int b) const;
    // A point inside the part, halfway from one of its largest triangles to
    // the surface beyond; false where none is found.
    bool FindInner(Part& part) const;
    // Marks the planes of parts that lie on the surface of another.
    void FindContacts(TPlane* const* planes);

    std::vector<Part> parts_;
    std::vector<int> partOf_;
    std::vector<signed char> outward_;
    std::vector<char> contact_;
    double tolerance_ = 0.0;
};

#endif
