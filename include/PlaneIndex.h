#ifndef ORVEX_PLANEINDEX_H
#define ORVEX_PLANEINDEX_H

#include <cmath>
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
// the two sit in the tree. The planes' boxes are padded (a thousandth of
// the largest vertex coordinate, at least 1 mm) far beyond the rounding of
// the inside test and of the single-precision box tests, so no plane whose
// test would succeed is left out; a ray that starts farther out than a
// hundred times that coordinate, where single precision would no longer be
// sure, tests every plane instead, as do rooms of a few planes.
// One exception: a way that crosses a seam between two triangles of a
// plane, or between two panels lying in one plane, exactly, can pass
// outside both by the rounding of the inside test. A plane met there counts
// as met (at its own crossing point) where a test of every plane would go
// on to a plane beyond (Nearest) or see through (Blocked); where no plane
// lies beyond, Nearest finds none and leaves the seam to NearestAtEdge, as
// a test of every plane would.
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
    // `excluded` is the plane that pos lies on, the one the ray has just
    // left: every plane that lies in the same plane and passes through pos
    // (to within a millionth of the room's size) is left out too, since the
    // ray moves away from it. So a ray reflected at the seam between two
    // coplanar planes, or on a plane drawn twice, is not reflected a second
    // time at the same point. A seam that the ray crosses short of the plane
    // found is met (see the class comment): the ray does not slip through a
    // partition between two of its triangles or panels.
    int Nearest(const TVector& dir, const TPoint3D& pos, unsigned int excluded, TPoint3D& hit,
                double& distance) const;
    // The same for a ray that came to pos through the room from `from` (the
    // start of its last leg longer than SamePoint(); null when unknown),
    // which tells the room's side of every plane through pos (to within
    // SamePoint()): the side `from` lies on. Where a ray meets an edge or a
    // corner, rounding puts pos a hair outside one plane or another there,
    // or a plane it heads out through a hair behind it or just past its
    // outline. So a plane through pos that the ray heads out through (away
    // from the room's side) is met at pos, and one that it crosses back
    // towards the room's side is not met: the ray then moves back into the
    // room. A plane whose side cannot be told (no `from`, or one that lies
    // on the plane too) is tested as by the search above.
    // `ruled` (when given) is set where these rules for planes through pos
    // left out or met a plane that the search above would not.
    int Nearest(const TVector& dir, const TPoint3D& pos, unsigned int excluded, const TPoint3D* from,
                TPoint3D& hit, double& distance, bool* ruled = nullptr) const;
    // The plane that a ray which Nearest finds none for meets where planes
    // meet: a ray that runs exactly into an edge or a corner of a closed
    // room can pass, by rounding, just outside every plane there. Here a
    // plane counts as met where the ray passes within SamePoint() of its
    // outline, and a plane through the start counts as met at distance 0
    // (the ray has reflected on one plane of an edge and now heads out
    // through the other). `from` is as for Nearest: a plane through the
    // start counts only when the ray heads out through it, and one whose
    // room side cannot be told counts after those.
    // The plane left and the planes lying in it are left out as by Nearest;
    // of planes met as near (to within SamePoint()) the lower index wins.
    // Tests every plane: only for rays that would otherwise leave the room.
    int NearestAtEdge(const TVector& dir, const TPoint3D& pos, unsigned int excluded, const TPoint3D* from,
                      TPoint3D& hit, double& distance) const;
    // Whether a ray that leaves pos along dir, having come there straight
    // from `from` through the room (the start of its last leg longer than
    // SamePoint(), as for Nearest), goes through a plane that passes through
    // pos (to within SamePoint()): it heads out through the plane, away from
    // the side `from` lies on, and crosses it there: seen along the plane's
    // normal, both the way back to `from` and the way on enter the plane's
    // outline (or the outlines of two panels lying in one plane, across the
    // seam between them). That is where a ray turned at an edge or a corner,
    // left there by rounding a hair past a plane meeting it, would go on
    // through that plane (a partition meeting the ceiling, a slab meeting a
    // wall). A way that only passes an edge, coming from beside the plane or
    // leaving beside it (past the inner corner of an L, through a door beside
    // a partition), does not; nor do planes whose side `from` does not tell.
    // Tests every plane: only for the rare legs decided at an edge or a corner.
    bool GoesThrough(const TVector& dir, const TPoint3D& pos, const TPoint3D& from) const;
    // The distance within which a point lies on a plane, in a room of these
    // planes: a millionth of the room's size (the diagonal of the box of its
    // vertices), and never below what its coordinates round to.
    static double SamePoint(TPlane* const* planes, unsigned int count);
    // That distance for the planes of the last Build.
    double SamePoint() const { return samePoint_; }
    // The unit normal of plane P of the last Build.
    TVector Normal(unsigned int P) const {
        return TVector(normals_[3 * (size_t)P], normals_[3 * (size_t)P + 1], normals_[3 * (size_t)P + 2]);
    }
    // Whether a plane of unit normal n, from which the start of a ray lies
    // `offset` away (signed), lies at that start in the plane of unit normal
    // `left` that the ray has just left: both are parallel, and the start
    // lies on it to within samePoint. Such a plane is left out with the one
    // left.
    static bool LiesInLeftPlane(const double n[3], const double left[3], double offset, double samePoint) {
        return std::fabs(offset) <= samePoint &&
               std::fabs(n[0] * left[0] + n[1] * left[1] + n[2] * left[2]) >= 1.0 - kCoplanarCosine;
    }

    // True when a plane other than `excluded` (and the planes left out with
    // it, as above) hides `to` from `from`: it
    // meets the way from `from` towards `to` strictly ahead of `from`, at a
    // distance that in single precision is below the single-precision length
    // of the way (a point exactly on a plane is not hidden by it). Stops at
    // the first such plane. A seam of a plane crossed short of `to` hides it
    // too (see the class comment).
    // `came` (when given) is where a ray came to `from` through the room, as
    // for GoesThrough: a plane through `from` (to within SamePoint()) that
    // the way heads out through, away from the side `came` lies on, also
    // hides `to` where the way crosses it at `from` (see GoesThrough): at an
    // edge where a partition meets the ceiling, the room beyond the
    // partition is not seen from the ceiling.
    bool Blocked(const TPoint3D& from, const TPoint3D& to, unsigned int excluded,
                 const TPoint3D* came = nullptr) const;

private:
    // Parallel planes: normals whose cosine is within this of 1 or -1
    // (about 1e-4 rad apart).
    static constexpr double kCoplanarCosine = 1e-8;
    // GoesThrough weighs at most this many planes through one point.
    static constexpr unsigned int kMostThrough = 16;

    // What the exact test of one plane reads, kept together in leaf order.
    // What every candidate reads comes first, in one cache line.
    struct alignas(64) Item {
        unsigned int index;   // in the room
        unsigned int corners, triangles;  // its triangles' frame corners in corners_
        unsigned int grid;    // its grid in grids_, or kNoGrid
        double n[3];          // the plane's normal
        double v0[3];         // its first vertex
        double lo[3], hi[3];  // padded box of its vertices
        const TPlane* plane;
    };
    // A node of four children. Each child's box is kept in single
    // precision, rounded outwards (b[0] the low corners, b[1] the high ones,
    // one lane per child, x y z); a child with count 0 is the node `child`,
    // one with a count is the leaf of items [child, child + count). Unused
    // lanes hold an empty box that no ray enters.
    struct alignas(16) Node {
        float b[2][3][4];
        unsigned int child[4], count[4];
    };
    struct Ray;
    struct Hit;
    // Planes met just outside their triangles (see Inside and Seam).
    struct NearMiss;
    struct NearMisses;
    // A uniform grid over the triangles of a plane of many triangles, on
    // two unit axes u and v of the plane from o: each cell lists, in their
    // order, the triangles that may contain a point of it (every triangle
    // that reaches into the cell, padded far beyond the rounding of the
    // inside test). The inside test then tests the triangles of one cell,
    // with the same arithmetic, and so gives the answer of a test of all.
    struct Grid {
        double o[3], u[3], v[3];
        // A point's coordinates on the axes (x, y).
        TPoint3D At(const TPoint3D& p) const {
            const double d[3] = {p.x - o[0], p.y - o[1], p.z - o[2]};
            return TPoint3D::Make(d[0] * u[0] + d[1] * u[1] + d[2] * u[2], d[0] * v[0] + d[1] * v[1] + d[2] * v[2],
                                  0.0);
        }
        double x0, y0;      // low corner
        double ix, iy;      // cells per unit of length
        unsigned int nx, ny;
        unsigned int cells; // its first entry in cellStart_ (nx * ny + 1 entries)
    };
    static constexpr unsigned int kNoGrid = ~0u;
    // A plane of more triangles than this gets a grid.
    static constexpr unsigned int kGridTriangles = 16;
    // At most this many entries of the cells' lists per triangle.
    static constexpr size_t kCellEntries = 256;
    void BuildGrid(Item& it);

    // The exact test of one item, filling h and d: kAhead, the intersection
    // with its plane lies strictly ahead of the start and inside its box (the
    // caller tests the plane's triangles, and skips that for a plane met
    // beyond the best hit so far); kAtStart, the plane passes through the
    // start of a ray that heads out through it, and is met there (see
    // MeetsAtStart); kMissed otherwise.
    enum Meeting { kMissed, kAhead, kAtStart };
    Meeting Meets(const Item& it, const Ray& r, TPoint3D& h, double& d) const;
    // A plane through the start that the ray heads out through, its
    // intersection h given: met where the ordinary test meets it, or else at
    // the start itself when that lies within SamePoint() of its outline
    // (rounding puts the crossing a hair behind the start or outside the
    // outline, at an edge or a corner). Rare: kept out of line.
    __attribute__((noinline)) Meeting MeetsAtStart(const Item& it, const Ray& r, TPoint3D& h, double& d) const;
    static bool InBox(const Item& it, const TPoint3D& p) {
        // All six compared without a branch between them: which planes a
        // leg's point falls in changes from ray to ray, and branches on it
        // are mispredicted where neighbouring rays are not traced together.
        return (p.x >= it.lo[0]) & (p.x <= it.hi[0]) & (p.y >= it.lo[1]) & (p.y <= it.hi[1]) & (p.z >= it.lo[2]) &
               (p.z <= it.hi[2]);
    }
    // Whether h, met at distance d, lies in the item's triangles; with
    // `near`, a triangle that h lies just outside of (by rounding) is noted
    // there.
    bool Inside(const Item& it, const TPoint3D& h, NearMisses* near = nullptr, double d = 0.0) const;
    // The inside test of a plane with a grid: kept out of line, so that the
    // test of a plane of few triangles stays small enough to inline.
    __attribute__((noinline)) bool InsideByGrid(const Item& it, const TPoint3D& h, NearMisses* near,
                                                double d) const;
    // The test of triangle t of the item, q being h in the plane's frame.
    bool InTriangle(const Item& it, unsigned int t, const TPoint3D& q, NearMisses* near, double d,
                    const TPoint3D& h) const;
    // A seam that a way passes through, among the near misses nearer than
    // `limit`: a near miss lies in a seam when every edge that the point
    // lies just beyond has a partner, a parallel edge of another triangle
    // (of the same plane or a parallel one, met at the same point of the way
    // to within SamePoint()) that the point lies just beyond too, with that
    // triangle on the edge's other side: the seam between two triangles of a
    // plane, or between two panels of a wall. Just outside the outline some
    // edge has none. The nearest near miss in a seam (of two as near, the
    // lower plane index); null when there is none. Rare: kept out of line.
    __attribute__((noinline)) const NearMiss* Seam(const NearMisses& near, double limit) const;
    // Whether h lies within `tolerance` of the item's triangles (in its
    // plane). With `way` (a unit vector), also whether the way from h along
    // it, seen along the plane's normal, enters such a triangle: at each edge
    // within `tolerance` of h it runs inwards or along the edge.
    bool NearlyInside(const Item& it, const TPoint3D& h, double tolerance, const double* way = nullptr) const;
    // The items [first, first + count) against the best hit so far.
    void TestItems(unsigned int first, unsigned int count, const Ray& r, Hit& best) const;
    // Visits the children of a node that the ray enters before `limit`:
    // their entry distances in t, a bit per child in the result.
    static unsigned int Enter(const Node& node, const Ray& r, float limit, float t[4]);

    std::vector<Node> nodes_;  // the root first; none when the planes are tested straight
    std::vector<Item> items_;  // in leaf order
    // Frame coordinates of every triangle corner of every item, three per
    // triangle: what the plane's inside test computes anew on every call.
    std::vector<TPoint3D> corners_;
    // The grids of the planes of many triangles, where each cell's triangles
    // start in cellTriangles_ (indices within the plane's triangles).
    std::vector<Grid> grids_;
    std::vector<unsigned int> cellStart_;
    std::vector<unsigned int> cellTriangles_;
    // The largest vertex coordinate (at least 1): rays that start much
    // farther out than this test every plane straight, since the single
    // precision box test is only sure near the room.
    double extent_ = 1.0;
    // The normals of the room's planes by index (x y z each), and the
    // distance within which a point lies on a plane.
    std::vector<double> normals_;
    double samePoint_ = 0.0;
    unsigned int count_ = 0;
    bool built_ = false;
};

#endif
