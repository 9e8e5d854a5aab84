#ifndef ORVEX_CLOSEDMESH_H
#define ORVEX_CLOSEDMESH_H

#include <vector>

#include "DrawingPrecision.h"
#include "TPlane.h"

// Whether the planes of a room, as drawn, are one closed surface: every edge
// of every plane is the edge of exactly one other plane, and all of them
// hang together by their edges. Modelling programs export rooms so, however
// finely they cut them: a room of fans, slivers and curved faces whose
// corners are shared. Corners within a join distance of one another are one,
// and a corner of one plane that lies that near the edge of another (a
// T-junction where neighbouring faces were cut differently) splits that
// edge. The distances tried, in turn, are 10 (what coordinates written
// with five or six decimals round to), 2 and 50 micrometres; where the
// caller closes wider gaps (Split), then what two roundings of one point
// may lie apart as the coordinates are written (0.2 mm, or more where they
// are written with four decimals), and its widest. From that step on, a
// piece of an edge may also be had by more than two planes where all but
// two of them are needles (their corners within the widest gap closed of a
// line), as where an exporter fans a face from a corner over a run of
// points: the planes, turned, must then run along it as often one way as
// the other. In a set with a few pieces that one plane alone has, such a
// piece is cut at corners within that gap of it where that makes it, end
// to end, pieces left to an even number of planes: edges along one line a
// few tenths of a millimetre apart, which the corners near them split
// differently. Two planes that share an edge
// whole, corner for corner, are neighbours across it, unless more than two
// planes that are no needles have a piece of it, or each side already
// closes on its own (faces of two rooms meeting along a line).
//
// Such a surface closes exactly one space: the planes, each turned to face
// out of it, give its volume, and no tolerance is needed to tell its inside
// from its outside. So a set whose planes, turned, pass a place twice the
// same way (two faces on one another, facing alike) or cross along a line
// (planes about a line that do not run along it by turns one way and the
// other) is none: rooms and solids that touch, joined as one with one of
// them inside out. Anything else (a panel standing free, a gap, a second
// room, a seat block laid on the floor, edges shared by three planes) is
// not such a surface.
// The root of a's set in a union of sets kept as parent links (a root is
// its own parent), shortening the path it walked.
unsigned int UnionRoot(std::vector<unsigned int>& parent, unsigned int a);

class ClosedMesh {
public:
    // Judges planes[0 .. count-1] (planes without triangles stand for
    // nothing). Returns whether they are one closed surface.
    bool Build(TPlane* const* planes, unsigned int count);

    // The parts of the drawing that are each one closed surface, whatever
    // else it holds (panels, stray faces, other rooms): planes that hang
    // together by their edges and are closed as Build tells, with corners
    // up to `widest` apart taken as one where the finer distances leave
    // them open; before that, as far apart as two roundings of one point
    // lie as `precision` writes the coordinates.
    void Split(TPlane* const* planes, unsigned int count, double widest,
               const DrawingPrecision& precision = DrawingPrecision());
    unsigned int Parts() const { return (unsigned int)partVolume_.size(); }
    // The closed part plane i belongs to, or -1.
    int PartOf(unsigned int i) const { return partOf_[i]; }
    double PartVolume(unsigned int part) const { return partVolume_[part]; }
    // Whether plane i, every edge of which runs both ways, has no area and
    // belongs to no surface.
    bool Bare(unsigned int i) const { return bare_[i] != 0; }

    // Of a closed surface or part: +1 where plane i's normal points out of
    // the space it closes, -1 where it points in, 0 where the plane has no
    // area or stands for nothing.
    int Outward(unsigned int i) const { return outward_[i]; }
    // The volume it closes (m3).
    double Volume() const { return volume_; }

private:
    std::vector<signed char> outward_;
    std::vector<int> partOf_;
    std::vector<double> partVolume_;
    std::vector<char> bare_;
    double volume_ = 0.0;
};

#endif
