#ifndef ORVEX_PLANEPIECES_H
#define ORVEX_PLANEPIECES_H

#include <cmath>
#include <vector>

#include "DrawingPrecision.h"
#include "TPlane.h"
#include "TPoint3D.h"
#include "TVector.h"

// The planes of a room cut into pieces where other planes meet them: a
// floor where walls, a column or a partition stand on it and where it runs
// on beyond a wall as a terrace, a wall where a balcony or a raked floor
// meets it, a ceiling where it runs on as eaves. No other plane meets a
// piece inside (to within Tolerance()), so each side of a piece faces one
// space.
//
// How: every plane gets a frame of two unit axes in it. Each other plane
// near it is cut by the plane: where its polygon crosses or touches the
// plane gives segments, each marked with the sides of the plane that the
// other polygon reaches into there (a wall standing on the floor: the upper
// side; one that runs through it: both). A plane lying in it (to within the
// tolerance: a panel beside it, a seat block's bottom on the floor, a plane
// drawn twice) gives its outline, which touches neither side. These
// segments and the plane's own edges split the box of its outline, by a
// binary partition of lines, into convex regions; the regions inside the
// outline are the plane's pieces, and the partition tells which piece a
// point of the plane lies in.
//
// The tolerance: drawings are exact to about a millimetre, whatever the
// size of the room and wherever it stands (coordinates are kept in double
// precision, which rounds a point 10 km from the origin by nanometres), so a
// vertex within a couple of millimetres of a plane lies on it and planes
// meet where they come that close.
class PlanePieces {
public:
    // Where planes meet, whatever the size of the room or where it stands.
    static constexpr double kTolerance = 0.002;
    // Lines and points of an exact drawing closer than this are one.
    static constexpr double kExactResolution = 1e-5;
    struct Point2 {
        double x, y;
    };

    // Cuts planes[0 .. count-1] (planes without triangles take no part and
    // have no pieces). The planes must stay as they are while it is used.
    // `precision`: how the coordinates were written (see Resolution()).
    void Build(TPlane* const* planes, unsigned int count, const DrawingPrecision& precision = DrawingPrecision());

    unsigned int PlaneCount() const { return (unsigned int)frames_.size(); }
    bool Usable(unsigned int plane) const { return frames_[plane].usable; }
    // Where planes meet: see above.
    double Tolerance() const { return tolerance_; }
    // The diagonal of the box of all vertices.
    double Size() const { return size_; }
    // Cuts and their ends closer than this are one: kExactResolution (well
    // above what exact arithmetic, coordinates written with six decimals,
    // or in single precision, leave), or what two roundings of one point put
    // apart where the coordinates were written coarser (DrawingPrecision);
    // well below what drawings put apart. The partition itself, of the lines
    // the cuts have become, takes lines as one to kExactResolution only.
    double Resolution() const { return resolution_; }

    unsigned int PieceCount() const { return (unsigned int)piecePlane_.size(); }
    // The pieces of plane i are [FirstPiece(i), FirstPiece(i + 1)).
    unsigned int FirstPiece(unsigned int plane) const { return pieceStart_[plane]; }
    unsigned int PlaneOf(unsigned int piece) const { return piecePlane_[piece]; }
    // Corners of a piece, counter-clockwise in its plane's frame.
    unsigned int CornerCount(unsigned int piece) const { return cornerStart_[piece + 1] - cornerStart_[piece]; }
    Point2 Corner2(unsigned int piece, unsigned int k) const { return corners_[cornerStart_[piece] + k]; }
    TPoint3D Corner(unsigned int piece, unsigned int k) const { return FromFrame(PlaneOf(piece), Corner2(piece, k)); }
    double Area(unsigned int piece) const { return area_[piece]; }
    TPoint3D Centre(unsigned int piece) const { return FromFrame(PlaneOf(piece), centre_[piece]); }
    Point2 Centre2(unsigned int piece) const { return centre_[piece]; }

    // The frame of a plane: its unit normal, a point of it, and the
    // coordinates of points and directions on its two axes.
    TVector Normal(unsigned int plane) const { return frames_[plane].n; }
    // Signed distance of p from the plane (along its normal).
    double Offset(unsigned int plane, const TPoint3D& p) const;
    Point2 InFrame(unsigned int plane, const TPoint3D& p) const;
    Point2 DirectionInFrame(unsigned int plane, const TVector& d) const;
    TPoint3D FromFrame(unsigned int plane, Point2 q) const;

    // The piece of plane i that holds q (in its frame; the point of a cut
    // counts on one side of it), or -1 outside its outline.
    int PieceAt(unsigned int plane, Point2 q) const;
    // Calls f(plane, edge) for every plane whose cut (or, with `edge`, the
    // plane's own outline edge) runs through q along the direction `along`
    // (in the plane's frame, to within the resolution). Along a line of the
    // partition where nothing runs, the partition went on past the end of a
    // cut.
    template <class F>
    void AlongEdge(unsigned int plane, Point2 q, Point2 along, F f) const;
    // Calls f(piece) for every piece of the plane that may come within
    // `margin` of the segment a b (in its frame), and for no piece farther.
    template <class F>
    void PiecesAlong(unsigned int plane, Point2 a, Point2 b, double margin, F f) const;
    // Calls f(piece) for the pieces that meet at q: the one that holds it,
    // or those on either side of every line of the partition that runs
    // through it (to within the resolution).
    template <class F>
    void PiecesAt(unsigned int plane, Point2 q, F f) const {
        PiecesAlong(plane, q, q, resolution_, f);
    }
    // Whether q (in the plane's frame) lies within `within` of its outline;
    // `nearest` gets the nearest point of the outline (q itself inside).
    bool NearOutline(unsigned int plane, Point2 q, double within, Point2& nearest) const;
    // The distance from q (in the plane's frame) to the nearest edge of the
    // outline, and that point.
    double EdgeDistance(unsigned int plane, Point2 q, Point2& nearest) const;
    // The planes that lie in plane i (to within the tolerance) and come
    // within it of its outline.
    const std::vector<unsigned int>& Coplanar(unsigned int plane) const { return coplanar_[plane]; }
    // Calls f(plane) once for every usable plane whose box, padded by the
    // tolerance, may reach into the box lo hi, and may call it for others.
    template <class F>
    void PlanesNear(const double lo[3], const double hi[3], F f) const;

private:
    struct Frame {
        TVector n, u, v;
        TPoint3D o;
        bool usable = false;
    };
    // A cut: a segment in a plane's frame, of the plane `source` that meets
    // it there; `edge` for the plane's own edges.
    struct Segment {
        Point2 a, b;
        bool edge;
        unsigned int source;
    };
    // A line of the partition: a x + b y + c, with (a, b) a unit vector;
    // each child is a node (0 or more), -1 (outside the outline) or a piece
    // (-2 - piece). The cuts that run along it are carried[first, last),
    // each from t0 to t1 along (-b, a).
    struct Split {
        double a, b, c;
        int plus, minus;
        unsigned int first, last;
    };
    struct Carried {
        double t0, t1;
        unsigned int source;
        bool edge;
    };
    void Cut(unsigned int plane, std::vector<Segment>& cuts);
    void Trim(unsigned int plane, std::vector<Segment>& cuts) const;
    void Align(std::vector<Segment>& cuts) const;
    void Close(unsigned int plane, std::vector<Segment>& cuts) const;
    void Partition(unsigned int plane, std::vector<Segment>& cuts);
    // More cuts than this through a region of the partition are many.
    static const size_t kMany = 32;
    bool HalveMany(const std::vector<Point2>& region, const std::vector<Segment>& segments, Split& split) const;
    bool InsideOutline(unsigned int plane, Point2 q) const;
    // The grid over the planes' boxes.
    void BuildGrid(TPlane* const* planes);
    int Cell(double v, int axis) const;

    std::vector<Frame> frames_;
    std::vector<TPlane*> planes_;
    // Each plane's outline in its frame.
    std::vector<unsigned int> outlineStart_;
    std::vector<Point2> outline_;
    std::vector<int> root_;
    std::vector<Split> splits_;
    std::vector<Carried> carried_;
    std::vector<unsigned int> pieceStart_, piecePlane_, cornerStart_;
    std::vector<Point2> corners_, centre_;
    std::vector<double> area_;
    std::vector<std::vector<unsigned int>> coplanar_;
    double tolerance_ = 0.001, size_ = 0.0, resolution_ = 0.0;

    // A uniform grid over the planes' boxes padded by the tolerance: the
    // planes listed in each cell; planes over very many cells are always
    // visited instead.
    std::vector<double> boxes_;
    double lo_[3] = {0, 0, 0}, inv_[3] = {1, 1, 1};
    int n_[3] = {1, 1, 1};
    std::vector<unsigned int> cellStart_, cellPlanes_, big_;
    mutable std::vector<unsigned int> seen_;
    mutable unsigned int visit_ = 0;
};

template <class F>
void PlanePieces::PiecesAlong(unsigned int plane, Point2 a, Point2 b, double margin, F f) const {
    if (!frames_[plane].usable) return;
    int stack[64];
    int depth = 0;
    std::vector<int> more;  // a partition deeper than the stack: rare
    auto push = [&](int node) {
        if (depth < 64)
            stack[depth++] = node;
        else
            more.push_back(node);
    };
    push(root_[plane]);
    while (depth > 0 || !more.empty()) {
        int node;
        if (!more.empty()) {
            node = more.back();
            more.pop_back();
        } else {
            node = stack[--depth];
        }
        if (node == -1) continue;
        if (node < -1) {
            f((unsigned int)(-2 - node));
            continue;
        }
        const Split& s = splits_[(size_t)node];
        const double da = s.a * a.x + s.b * a.y + s.c, db = s.a * b.x + s.b * b.y + s.c;
        if (da > -margin || db > -margin) push(s.plus);
        if (da < margin || db < margin) push(s.minus);
    }
}

template <class F>
void PlanePieces::AlongEdge(unsigned int plane, Point2 q, Point2 along, F f) const {
    if (!frames_[plane].usable) return;
    const double l = std::hypot(along.x, along.y);
    if (!(l > 0.0)) return;
    along = {along.x / l, along.y / l};
    std::vector<int> stack(1, root_[plane]);
    while (!stack.empty()) {
        const int node = stack.back();
        stack.pop_back();
        if (node < 0) continue;
        const Split& s = splits_[(size_t)node];
        const double v = s.a * q.x + s.b * q.y + s.c;
        if (v > -resolution_) stack.push_back(s.plus);
        if (v < resolution_) stack.push_back(s.minus);
        // A line through q that runs along: the cuts it carries there.
        if (std::fabs(v) > resolution_ || std::fabs(s.a * along.x + s.b * along.y) > 1e-3) continue;
        const double t = -s.b * q.x + s.a * q.y;
        for (unsigned int j = s.first; j < s.last; j++) {
            const Carried& c = carried_[j];
            if (t >= c.t0 - resolution_ && t <= c.t1 + resolution_) f(c.source, c.edge);
        }
    }
}

template <class F>
void PlanePieces::PlanesNear(const double lo[3], const double hi[3], F f) const {
    if (frames_.empty()) return;
    if (++visit_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0u);
        visit_ = 1;
    }
    auto once = [&](unsigned int q) {
        if (seen_[q] == visit_) return;
        seen_[q] = visit_;
        const double* b = &boxes_[6 * (size_t)q];
        for (int k = 0; k < 3; k++)
            if (b[k] > hi[k] || b[3 + k] < lo[k]) return;
        f(q);
    };
    for (unsigned int q : big_) once(q);
    int r[6];
    for (int k = 0; k < 3; k++) {
        r[k] = Cell(lo[k], k);
        r[3 + k] = Cell(hi[k], k);
    }
    for (int z = r[2]; z <= r[5]; z++)
        for (int y = r[1]; y <= r[4]; y++)
            for (int x = r[0]; x <= r[3]; x++) {
                const size_t cell = ((size_t)z * n_[1] + y) * n_[0] + x;
                for (unsigned int j = cellStart_[cell]; j < cellStart_[cell + 1]; j++) once(cellPlanes_[j]);
            }
}

#endif
