#ifndef ORVEX_ROOMENCLOSURE_H
#define ORVEX_ROOMENCLOSURE_H

#include <functional>
#include <vector>

#include "ClosedParts.h"
#include "PlaneIndex.h"
#include "PlanePieces.h"
#include "PlaneSurfaces.h"
#include "TPlane.h"
#include "TPoint3D.h"
#include "TVector.h"

// Which spaces the planes of a room close in, for rooms of any shape.
//
// The planes cut space into spaces. The one that reaches infinity is the
// outside; every other one is closed in: the room itself, a second room
// beside it, a solid column or seat block, the void under a raked floor.
// The planes are cut into pieces where other planes meet them (see
// PlanePieces), and each side of each piece faces one space. The pieces
// that face two different spaces bound them: turned to face out of a
// space, they give its volume exactly, however their normals were drawn.
//
// First the planes are joined into the surfaces they make (PlaneSurfaces):
// a face that a modelling program cut into fans, slivers and T-junctions is
// judged as the face, and a room far from the origin as it is near it.
//
// Each set of planes that is itself a closed surface (ClosedParts: every
// edge shared by exactly two planes, corners up to the tolerance apart taken
// as one where finer distances leave it open) closes one space, inside the
// surface turned to face out, and needs no more, whatever else the drawing
// holds: a curved mesh of 100 000 triangles beside a panel, a block laid on
// the floor of a room drawn closed, a column or a seat drawn closed. Which
// of them lie inside which, and inside which of them each other plane
// stands, is told by winding numbers. Their space is theirs less the closed
// surfaces and the spaces of the other planes inside them.
//
// The other planes (and the closed surfaces they come within the tolerance
// of, which they may cut or close) are judged as follows: every side of
// every piece is a node of a union of sets, with one more node for the
// outside.
//  - Around each edge of each piece the pieces that meet there (of any
//    plane, to within the tolerance) are sorted by their angle about the
//    edge; each side is joined to the side of the next piece that faces
//    the same wedge. A piece alone at an edge (nothing covers it there) has
//    its two sides joined: gaps are found however narrow, wherever they
//    lie along an edge, and panels and slabs stand free. Pieces lying on
//    one another (a seat block's bottom on the floor, a plane drawn twice)
//    are one sheet.
//  - Rays cast from the sides join each side to the side of the piece they
//    meet first (two rays must agree), or to the outside when two meet
//    none: this finds which space a free-standing structure stands in. A
//    set of sides stops casting once its rays keep meeting only itself.
//    Planes that lie in the side's own plane, where the ray is still within
//    the tolerance of it, are passed: the edges take them as one sheet.
// Cost: a fixed number of edge tests per piece edge through a grid of the
// planes' boxes, and a bounded number of rays per set of sides, so about N
// log N for N planes.
class RoomEnclosure {
public:
    static constexpr unsigned int kOutside = ~0u;
    // What a side of a piece faces where the space there is thinner than
    // the tolerance, or where the side is joined to nothing that closes a
    // space around it: no space.
    static constexpr unsigned int kThin = ~0u - 1;
    static constexpr unsigned char kFront = 1, kBack = 2;

    // Told, now and then, the share of the judgement done (0 to 1).
    using Progress = std::function<void(double)>;
    // Builds the judgement for planes[0 .. count-1] (planes without
    // triangles stand for nothing). The planes must stay as they are while
    // the judgement is used: it keeps an index over them.
    void Build(TPlane* const* planes, unsigned int count, const Progress& progress = Progress());
    unsigned int PlaneCount() const { return count_; }

    // The closed spaces, numbered from 0.
    unsigned int Spaces() const { return (unsigned int)spaceVolume_.size(); }
    bool Encloses() const { return Spaces() > 0; }
    double SpaceVolume(unsigned int space) const { return spaceVolume_[space]; }
    // The space that the front (the side the normal points to) or the back
    // of a piece faces: a closed space, kOutside or kThin.
    unsigned int SpaceOf(unsigned int piece, bool front) const { return finalOf_[2 * piece + (front ? 0 : 1)]; }
    // The sides of plane i (kFront, kBack) on which some piece faces a
    // closed space for which in[space] is set.
    unsigned char SidesFacing(unsigned int i, const std::vector<char>& in) const;
    // The plane of which the largest share of the area faces the closed
    // space (the first of those alike).
    unsigned int MostlyBounding(unsigned int space) const;
    // The volume of the closed spaces for which in[space] is set, taken
    // together: from the pieces that bound them, each turned to face out,
    // and each surface counted once where planes lie on one another. A plane
    // all of whose pieces bound them the same way is summed over its
    // triangles.
    double Volume(const std::vector<char>& in) const;

    // The area of the sides of the pieces that face the closed spaces for
    // which in[space] is set: a panel standing free in them counts twice.
    double SurfaceArea(const std::vector<char>& in) const;
    // The mean free path of rays that leave the points along directions
    // spread evenly and reflect specularly, however the planes absorb: the
    // length of a leg, on the average, 0 when no ray met a plane. Rays that
    // leave the room end there.
    double FreePath(const std::vector<TPoint3D>& from) const;

    // Where a point stands (it should lie on no plane): in a closed space,
    // or outside (kOutside); there, `open` tells that it sees a piece whose
    // both sides face the outside (in a room with a gap, in front of a stage
    // shell). Told by rays in many directions: two that lead out put it
    // outside, else the space most of them meet.
    struct Location {
        unsigned int space;
        bool open;
    };
    Location Locate(const TPoint3D& p) const;

    // The closed surfaces judged by their edges.
    const ClosedParts& Closed() const { return closed_; }
    // The surfaces the other judgement is made on, of the planes that are
    // no closed surface of Closed() (moved near the origin: see
    // PlaneSurfaces), and their pieces.
    const PlaneSurfaces& Surfaces() const { return surfaces_; }
    const PlanePieces& Pieces() const { return pieces_; }

private:
    unsigned int Find(unsigned int a);
    void Join(unsigned int a, unsigned int b);
    // The node of the side of piece g (of plane q) that a ray along d
    // meets, or -1 when the ray runs along the plane.
    int SideMet(unsigned int q, unsigned int g, const TVector& d) const;
    // The node a ray from p along d meets: a side, the outside (2 *
    // pieces), or -1 when it cannot tell.
    int Met(const TPoint3D& p, const TVector& d, unsigned int from, bool& escaped) const;
    // Tells `progress_` the share done: `done` of `all` steps of the stage
    // that runs from `from` to `to`.
    void Tell(double from, double to, unsigned int done, unsigned int all) const;
    void JoinAtEdges();
    // A piece beside an edge: its angle about the edge, its plane, and the
    // direction from the edge into it.
    struct Half {
        double angle;
        unsigned int piece, plane;
        TVector h;
    };
    void JoinAround(std::vector<Half>& halves, const TVector& d);
    // How far p lies from plane q's outline, along the plane and off it.
    double Gap(unsigned int q, const TPoint3D& p) const;
    void JoinByRays();
    void JoinFromOutside();
    // Whether the way from start along d (a unit vector) to plane q, met
    // `distance` away, crosses another plane within the tolerance of its
    // outline: it slips through a crack that the joins around the edges
    // close (two walls whose corners were drawn a hair apart).
    bool ThroughCrack(const TPoint3D& start, const TVector& d, unsigned int q, double distance) const;
    // The spaces of the closed surfaces beside those of the other planes:
    // which lies in which, and the volumes.
    void Compose();
    // Where a point stands among the other planes only.
    Location LocateOther(const TPoint3D& p) const;
    // The closed surface of least volume that holds p, or -1.
    int InnermostClosed(const TPoint3D& p) const;
    // The space a side of a piece faces among the other planes only.
    unsigned int RawOf(unsigned int piece, bool front) const { return spaceOf_[2 * piece + (front ? 0 : 1)]; }
    // Whether q (in the frame of the piece's plane) lies inside piece g, at
    // least `margin` from its edges.
    bool InsideBy(unsigned int g, PlanePieces::Point2 q, double margin) const;
    // Whether a piece lies on a piece of a plane of lower index that faces
    // the same spaces: the surface is counted there.
    bool Repeated(unsigned int piece) const;
    // Whether piece g of surface k lies in plane i of the other planes (of
    // those it stands for): all of its pieces when the surface is the plane, else
    // those whose centre the plane holds.
    bool InPlane(unsigned int i, unsigned int k, unsigned int g) const;

    ClosedParts closed_;
    // Every plane as drawn, for rays through the whole room.
    PlaneIndex all_;
    // Of each plane, its place among the other planes (original_), or -1.
    std::vector<int> otherOf_;
    // The room's surfaces joined from the other planes as drawn
    // (original_), which their judgement is made on (planes_, judged_ of
    // them).
    PlaneSurfaces surfaces_;
    PlaneIndex index_;
    PlanePieces pieces_;
    std::vector<TPlane*> planes_, original_;
    unsigned int judged_ = 0;
    // Union of sets over 2 nodes per piece (front 2g, back 2g + 1) and the
    // outside (the last); after Build every entry is its set's root.
    std::vector<unsigned int> parent_, size_, idle_;
    std::vector<unsigned int> spaceOf_;
    std::vector<char> repeated_;
    // The spaces among the other planes come first (otherSpaces_ of them,
    // their volumes among those planes alone in otherVolume_, and the
    // closed surface each lies in, or -1), then one per closed surface,
    // with the space beyond it (outer_). finalOf_: the spaces the sides of
    // the pieces face among all of them.
    unsigned int otherSpaces_ = 0;
    std::vector<double> otherVolume_;
    std::vector<int> container_;
    std::vector<unsigned int> outer_, finalOf_;
    std::vector<double> spaceVolume_;
    unsigned int count_ = 0;
    Progress progress_;
};

#endif
