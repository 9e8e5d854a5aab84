#ifndef ORVEX_ROOMENCLOSURE_H
#define ORVEX_ROOMENCLOSURE_H

#include <vector>

#include "PlaneIndex.h"
#include "TPlane.h"
#include "TPoint3D.h"
#include "TVector.h"

// Which spaces the planes of a room close in, for rooms of any shape.
//
// The planes cut space into cells. The cell that reaches infinity is the
// outside; every other cell is closed in. Each side of each plane faces one
// cell, and the judgement tells for each side whether that cell is the
// outside. A plane with one side outside and one inside bounds the closed
// space: these planes, turned to face out, give its volume exactly, however
// their normals were drawn. Planes with both sides inside (free-standing
// panels, balcony slabs, partitions, the faces of a solid balcony) or both
// sides outside (a reflector hung outside, every plane of a room with a gap)
// do not.
//
// How: every side of every plane is a node of a union of sets, with one
// more node for the outside. Rays cast from a few points of each side join
// it to the side of the plane they meet first, or to the outside when they
// meet none. A plane with an edge that no other plane covers (to within a
// small distance) is passed around there, so its two sides are joined: this
// finds gaps that no ray happens to pass through, however narrow, and lets
// panels and slabs stand free. Cost: a fixed number of rays per plane
// through the plane index, and a fixed number of edge points per plane
// against a grid of the planes' boxes, so about N log N for N planes.
//
// A side counts as one cell: a plane that runs on from inside the room to
// outside it without a break (a floor that goes on as a terrace beyond the
// walls) joins the two and the room is taken as open.
class RoomEnclosure {
public:
    // Builds the judgement for planes[0 .. count-1] (planes without
    // triangles stand for nothing). The planes must stay as they are while
    // the judgement is used: it keeps an index over them.
    void Build(TPlane* const* planes, unsigned int count);
    unsigned int PlaneCount() const { return count_; }

    // Whether the front (the side the normal points to) or the back of
    // plane i faces the outside.
    bool FrontOutside(unsigned int i) const { return (sides_[i] & kFront) != 0; }
    bool BackOutside(unsigned int i) const { return (sides_[i] & kBack) != 0; }
    // Plane i bounds the closed space: exactly one side faces the outside.
    bool Bounds(unsigned int i) const { return sides_[i] == kFront || sides_[i] == kBack; }
    // Plane i bounds the closed space where no other plane does it already:
    // it does not lie wholly on a larger bounding plane that faces out the
    // same way (the bottom of a seat block on the floor, the back of a
    // balcony on its wall), nor is it such a plane drawn a second time.
    // What the volume sums.
    bool Counts(unsigned int i) const { return Bounds(i) && !repeat_[i]; }
    // Some plane bounds a closed space.
    bool Encloses() const { return bounding_ > 0; }
    // Plane i has an edge that no other plane covers.
    bool FreeEdge(unsigned int i) const { return free_[i] != 0; }

    // Where a point stands (it should lie on no plane): Enclosed in a closed
    // cell; Outside in the outside cell, seeing only planes that bound the
    // closed space from outside; Open in the outside cell seeing planes
    // whose both sides face the outside (in a room with a gap, in front of
    // a stage shell). Told by rays in many directions; a single ray that
    // meets an edge exactly does not decide.
    enum class Where { Enclosed, Outside, Open };
    Where Locate(const TPoint3D& p) const;

    // The index over all the planes.
    const PlaneIndex& Index() const { return index_; }

private:
    static constexpr unsigned char kFront = 1, kBack = 2;
    unsigned int Find(unsigned int a);
    void Join(unsigned int a, unsigned int b);
    // The node of the side of plane q that a ray along d meets, or -1 when
    // the ray runs along the plane.
    int SideMet(unsigned int q, const TVector& d) const;

    PlaneIndex index_;
    std::vector<TPlane*> planes_;
    // Union of sets over 2 nodes per plane (front 2i, back 2i + 1) and the
    // outside (the last); after Build every entry is its set's root.
    std::vector<unsigned int> parent_, size_;
    std::vector<unsigned char> sides_, free_, repeat_;
    unsigned int count_ = 0, bounding_ = 0;
};

#endif
