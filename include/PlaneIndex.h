#ifndef ORVEX_PLANEINDEX_H
#define ORVEX_PLANEINDEX_H

#include <vector>

#include "TPlane.h"
#include "TPoint3D.h"
#include "TVector.h"

// A bounding-volume hierarchy over the planes of a room for the two
// questions of the tracer: which plane does a ray meet first, and does any
// plane stand between a point and a receiver.
//
// Lifecycle: Build once the planes are final (vertices, normals and
// triangles no longer change), then query as often as needed. Queries are
// const, touch no shared state and allocate nothing, so any number of
// threads may query one index at once. Nothing is counted here: a caller
// that counts the planes met keeps its own counters. The index holds
// pointers to the planes; rebuild it whenever the room's planes change.
//
// Exactness: the tree only proposes candidates. Each candidate goes through
// the same double-precision arithmetic as IntersectionLineAndPlane and the
// plane's own inside test, so a query finds the same plane at the same
// point and distance as a test of every plane in index order would; of two
// planes met at exactly the same distance the lower index wins, wherever
// the two sit in the tree. The boxes are padded (a thousandth of the
// largest vertex coordinate, at least 1 mm) far beyond the rounding of the
// inside test, so no plane whose test would succeed is left out.
class PlaneIndex {
public:
    PlaneIndex() = default;

    // Builds the tree over planes[0 .. count-1]. Planes that cannot be hit
    // (fewer than three vertices or no triangles) are left out.
    void Build(TPlane* const* planes, unsigned int count);
    void Clear();
    // Number of planes of the room the index was built for (0 when none).
    unsigned int PlaneCount() const { return count_; }
    bool Built() const { return built_; }

    // Nearest plane met strictly ahead of pos along dir (any length but 0),
    // leaving out plane `excluded` (PlaneCount() or more excludes none): its
    // index, with the hit point and its distance from pos; -1 when none.
    int Nearest(const TVector& dir, const TPoint3D& pos, unsigned int excluded, TPoint3D& hit,
                double& distance) const;
    // True when a plane other than `excluded` hides `to` from `from`: it
    // meets the way from `from` towards `to` strictly ahead of `from`, at a
    // distance that in single precision is below the single-precision length
    // of the way (a point exactly on a plane is not hidden by it). Stops at
    // the first such plane.
    bool Blocked(const TPoint3D& from, const TPoint3D& to, unsigned int excluded) const;

private:
    struct Item {
        TVector n;        // the plane's normal
        TPoint3D v0;      // its first vertex
        double lo[3], hi[3];  // padded box of its vertices
        const TPlane* plane;
        unsigned int index;   // in the room
        unsigned int corners, triangles;  // its triangles' frame corners in corners_
    };
    // Inner nodes have count 0, the left child right after them and the
    // right child at `first`; leaves hold items [first, first + count).
    // The box (b[0] its low corner, b[1] its high one) is kept in single
    // precision, rounded outwards, and tested in double precision.
    struct Node {
        float b[2][3];
        unsigned int first, count;
    };
    struct Ray;

    // Candidate test of one item (not the excluded plane): the
    // intersection, ahead of the start, inside the item's box. Fills h and d.
    static bool Meets(const Item& it, const Ray& r, unsigned int excluded, TPoint3D& h, double& d);
    // Entry distance of the ray into the node's box, or false when it
    // misses the box or enters it beyond `limit`.
    static bool Enters(const Node& node, const Ray& r, double limit, double& t);
    unsigned int BuildNode(std::vector<unsigned int>& order, std::vector<Item>& items, unsigned int first,
                           unsigned int count, unsigned int depth);

    std::vector<Node> nodes_;
    std::vector<Item> items_;  // in leaf order
    // Frame coordinates of every triangle corner of every item, three per
    // triangle: what the plane's inside test computes anew on every call.
    std::vector<TPoint3D> corners_;
    // The plane's inside test on the kept corners.
    bool Inside(const Item& it, const TPoint3D& h) const;
    unsigned int count_ = 0;
    bool built_ = false;
};

#endif
