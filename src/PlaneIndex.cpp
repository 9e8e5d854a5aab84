// The bounding-volume hierarchy of the nearest-plane and visibility queries:
// a binned surface-area build of a binary tree, collapsed into nodes of four
// children whose boxes are tested together in single precision; ordered
// traversal that skips every child entered beyond the best hit so far; the
// planes themselves tested in double precision.
#include "PlaneIndex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

namespace {

const double kFarAway = 1.7976931348623158e+307;
const unsigned int kLeafSize = 1;      // a node this small is always a leaf
const unsigned int kMaxLeafSize = 4;   // a larger one is always split
const unsigned int kBins = 16;
const unsigned int kMaxSahDepth = 40;  // below this depth, split at the median
// Up to this many planes, testing every plane costs less than any tree (the
// two cost about the same at 8 to 10 planes).
const unsigned int kStraight = 8;
// A ray that starts farther out than this many times the largest vertex
// coordinate tests every plane: the box test's rounding of the start in
// single precision must stay far below the boxes' padding.
const double kNearRoom = 100.0;
// A point lies on a plane when it is nearer to it than this fraction of the
// room's size.
const double kSamePoint = 1e-6;
// A point whose barycentric weights in a triangle are all above this (in
// single precision) but not all 0 or more lies just outside it, as rounding
// can put a point on an edge of the triangle.
const float kNearMiss = 1e-6f;
// Deeper than any tree built here needs: three entries per level left
// waiting, levels no more than kMaxSahDepth plus 32 median splits.
const unsigned int kStackSize = 256;

typedef float Lanes __attribute__((vector_size(16)));
typedef int LaneMask __attribute__((vector_size(16)));

struct Box {
    double lo[3] = {kFarAway, kFarAway, kFarAway};
    double hi[3] = {-kFarAway, -kFarAway, -kFarAway};
    void Grow(const double* l, const double* h) {
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], l[k]);
            hi[k] = std::max(hi[k], h[k]);
        }
    }
    double Area() const {
        const double x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
        return (x < 0.0 || y < 0.0 || z < 0.0) ? 0.0 : x * y + y * z + z * x;
    }
};

// A node of the binary tree that the build makes first: inner nodes have
// count 0 and two children, leaves hold items [first, first + count).
struct BinaryNode {
    Box box;
    unsigned int left = 0, right = 0, first = 0, count = 0;
};

float Down(double v) {
    float f = (float)v;
    if ((double)f > v) f = std::nextafter(f, -HUGE_VALF);
    return f;
}

float Up(double v) {
    float f = (float)v;
    if ((double)f < v) f = std::nextafter(f, HUGE_VALF);
    return f;
}

// A distance (positive) in single precision, a little above it.
float Above(double d) { return (float)(d * (1.0 + 1e-6)); }

inline Lanes Min(Lanes a, Lanes b) { return a < b ? a : b; }
inline Lanes Max(Lanes a, Lanes b) { return a > b ? a : b; }

}  // namespace

// The query ray: the direction as given (for the tests that decide a hit),
// its unit vector (for the intersection), and in single precision the start
// and inverse direction of the box tests.
struct PlaneIndex::Ray {
    double dir[3], u[3], pos[3], p1[3];  // p1: the start plus the unit vector
    unsigned int excluded;
    // The normal of the plane left (none: null) and the distance within which
    // the start lies on a plane.
    const double* left;
    double samePoint;
    // Where the ray came to the start from through the room (null: unknown).
    const TPoint3D* from;
    // Set where that decided on a plane otherwise than the ordinary test.
    mutable bool ruled = false;
    // A visibility test: with `from`, a plane through the start that the way
    // crosses back towards the room's side is tested as without it, and one
    // it heads out through hides only where the way goes through it there
    // (GoesThrough).
    bool seeing = false;
    Lanes o[3], inv[3];
    int nearSide[3];  // the box corner (0 low, 1 high) where the ray enters a slab

    Ray(const TVector& d, const TPoint3D& p, unsigned int ex, const PlaneIndex& index,
        const TPoint3D* came = nullptr)
        : excluded(ex),
          left(ex < index.count_ ? index.normals_.data() + 3 * (size_t)ex : nullptr),
          samePoint(index.samePoint_),
          from(came) {
        // The arithmetic of TVector::Normalize.
        const double m = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        dir[0] = d.x, dir[1] = d.y, dir[2] = d.z;
        pos[0] = p.x, pos[1] = p.y, pos[2] = p.z;
        for (int k = 0; k < 3; k++) {
            u[k] = dir[k] / m;
            p1[k] = pos[k] + u[k];
        }
    }
    // How the ray leaves the plane of an item through its start, `along`
    // being its normal times the direction: out through it (away from the
    // side `from` lies on, the room's), back into the room, or unknown (no
    // `from`, or one on the plane too).
    enum Leaving { kBack, kUnknownSide, kOut };
    Leaving Leaves(const Item& it, double along) const {
        if (from == nullptr) return kUnknownSide;
        const double side = (from->x - it.v0[0]) * it.n[0] + (from->y - it.v0[1]) * it.n[1] +
                            (from->z - it.v0[2]) * it.n[2];
        if (!(std::fabs(side) > samePoint)) return kUnknownSide;
        return (side > 0.0) == (along > 0.0) ? kBack : kOut;
    }
    // What the box tests need; false when the start is too far out for them.
    bool PrepareSlabs(double extent) {
        for (int k = 0; k < 3; k++) {
            if (!(std::fabs(pos[k]) <= kNearRoom * extent)) return false;
            // A zero or tiny component gets a huge finite inverse: the
            // products stay free of 0 x infinity.
            const double i = std::fabs(u[k]) < 1e-30 ? std::copysign(1e30, u[k]) : 1.0 / u[k];
            const float of = (float)pos[k], invf = (float)i;
            o[k] = Lanes{of, of, of, of};
            inv[k] = Lanes{invf, invf, invf, invf};
            nearSide[k] = std::signbit(i) ? 1 : 0;
        }
        return true;
    }
};

// A triangle whose inside test failed for a point that lies just beyond
// some of its edges (barycentric weights above -kNearMiss).
struct PlaneIndex::NearMiss {
    const Item* it;
    unsigned int triangle;
    unsigned int beyond;  // bit k: beyond the edge opposite corner k
    double d;             // the distance along the ray
    double h[3];          // the point
};

// The first near misses of a query (few occur, and only where a ray passes a
// seam or an edge within rounding); left uninitialised beyond `n`.
struct PlaneIndex::NearMisses {
    static constexpr unsigned int kMost = 8;
    NearMiss m[kMost];
    unsigned int n = 0;
    void Add(const Item& it, unsigned int t, unsigned int beyond, double d, const TPoint3D& h) {
        if (n < kMost) m[n++] = NearMiss{&it, t, beyond, d, {h.x, h.y, h.z}};
    }
};

// The best hit so far: nearest, and of two as near the lower plane index.
struct PlaneIndex::Hit {
    double distance = kFarAway;
    int found = -1;
    TPoint3D point;
    // The distance in single precision, a little above it: no box entered
    // beyond it can hold a hit as near.
    float limit = HUGE_VALF;
    NearMisses near;
};

void PlaneIndex::Clear() {
    nodes_.clear();
    items_.clear();
    corners_.clear();
    grids_.clear();
    cellStart_.clear();
    cellTriangles_.clear();
    extent_ = 1.0;
    normals_.clear();
    samePoint_ = 0.0;
    count_ = 0;
    built_ = false;
}

namespace {

// Builds the binary tree over items order[first .. first+count-1] (their
// boxes in lo/hi), reordering `order`; returns the node's place in `tree`.
unsigned int BuildBinary(std::vector<BinaryNode>& tree, std::vector<unsigned int>& order,
                         const std::vector<Box>& boxes, unsigned int first, unsigned int count, unsigned int depth) {
    const unsigned int self = (unsigned int)tree.size();
    tree.push_back(BinaryNode());
    Box box, centres;
    auto centre = [&boxes](unsigned int i, int k) { return 0.5 * (boxes[i].lo[k] + boxes[i].hi[k]); };
    for (unsigned int i = first; i < first + count; i++) {
        box.Grow(boxes[order[i]].lo, boxes[order[i]].hi);
        const double c[3] = {centre(order[i], 0), centre(order[i], 1), centre(order[i], 2)};
        centres.Grow(c, c);
    }
    tree[self].box = box;
    tree[self].first = first;
    tree[self].count = count;
    if (count <= kLeafSize) return self;

    // Split: the cheapest binned surface-area split over the three axes, or
    // the median of the longest axis once the tree has grown deep.
    int axis = -1;
    unsigned int split = 0;  // bins below it go left
    if (depth < kMaxSahDepth) {
        // Costs in box tests: testing a plane costs about as much as two.
        const double itemCost = 2.0;
        double bestCost = itemCost * count;  // cost of a leaf
        const double area = box.Area();
        for (int k = 0; k < 3; k++) {
            const double lo = centres.lo[k], width = centres.hi[k] - centres.lo[k];
            if (!(width > 0.0)) continue;
            Box bins[kBins];
            unsigned int n[kBins] = {0};
            for (unsigned int i = first; i < first + count; i++) {
                unsigned int b = (unsigned int)((centre(order[i], k) - lo) / width * kBins);
                if (b >= kBins) b = kBins - 1;
                n[b]++;
                bins[b].Grow(boxes[order[i]].lo, boxes[order[i]].hi);
            }
            double rightArea[kBins];
            unsigned int rightCount[kBins];
            Box acc;
            unsigned int c = 0;
            for (unsigned int b = kBins - 1; b > 0; b--) {
                acc.Grow(bins[b].lo, bins[b].hi);
                c += n[b];
                rightArea[b] = acc.Area();
                rightCount[b] = c;
            }
            Box left;
            unsigned int l = 0;
            for (unsigned int b = 1; b < kBins; b++) {
                left.Grow(bins[b - 1].lo, bins[b - 1].hi);
                l += n[b - 1];
                if (l == 0 || rightCount[b] == 0) continue;
                const double cost = area > 0.0
                                         ? 1.0 + itemCost * (left.Area() * l + rightArea[b] * rightCount[b]) / area
                                         : itemCost * count;
                if (cost < bestCost) {
                    bestCost = cost;
                    axis = k;
                    split = b;
                }
            }
        }
        if (axis < 0 && count <= kMaxLeafSize) return self;
    }
    unsigned int mid = first;
    if (axis >= 0) {
        const double lo = centres.lo[axis], width = centres.hi[axis] - centres.lo[axis];
        auto* begin = order.data() + first;
        mid = (unsigned int)(std::partition(begin, begin + count,
                                            [&](unsigned int i) {
                                                unsigned int b = (unsigned int)((centre(i, axis) - lo) / width * kBins);
                                                return std::min(b, kBins - 1) < split;
                                            }) -
                             order.data());
    } else {
        int k = 0;
        for (int a = 1; a < 3; a++)
            if (centres.hi[a] - centres.lo[a] > centres.hi[k] - centres.lo[k]) k = a;
        if (!(centres.hi[k] - centres.lo[k] > 0.0)) return self;  // every centre alike: one leaf
        mid = first + count / 2;
        std::nth_element(order.begin() + first, order.begin() + mid, order.begin() + first + count,
                         [&](unsigned int a, unsigned int b) {
                             const double ca = centre(a, k), cb = centre(b, k);
                             return ca < cb || (ca == cb && a < b);
                         });
    }
    const unsigned int left = BuildBinary(tree, order, boxes, first, mid - first, depth + 1);
    const unsigned int right = BuildBinary(tree, order, boxes, mid, first + count - mid, depth + 1);
    tree[self].left = left;
    tree[self].right = right;
    tree[self].count = 0;
    return self;
}

}  // namespace

double PlaneIndex::SamePoint(TPlane* const* planes, unsigned int count) {
    Box room;
    for (unsigned int p = 0; p < count; p++)
        for (unsigned int v = 0; v < planes[p]->NumVert; v++) {
            const TPoint3D c = planes[p]->GetVertex((int)v);
            const double q[3] = {c.x, c.y, c.z};
            room.Grow(q, q);
        }
    if (!(room.lo[0] <= room.hi[0])) return 0.0;
    double size = 0.0, extent = 0.0;
    for (int k = 0; k < 3; k++) {
        size += (room.hi[k] - room.lo[k]) * (room.hi[k] - room.lo[k]);
        extent = std::max(extent, std::max(std::fabs(room.lo[k]), std::fabs(room.hi[k])));
    }
    // Rounding grows with the coordinates: a room far from the origin keeps
    // a tolerance well above what they round to.
    return std::max(kSamePoint * std::sqrt(size), 1e-12 * extent);
}

void PlaneIndex::Build(TPlane* const* planes, unsigned int count) {
    Clear();
    count_ = count;
    built_ = true;
    // Padding: a thousandth of the largest vertex coordinate, at least 1 mm.
    double extent = 1.0;
    for (unsigned int p = 0; p < count; p++)
        for (unsigned int v = 0; v < planes[p]->NumVert; v++) {
            const TPoint3D c = planes[p]->GetVertex((int)v);
            extent = std::max(extent, std::max(std::fabs(c.x), std::max(std::fabs(c.y), std::fabs(c.z))));
        }
    extent_ = extent;
    const double margin = 1e-3 * extent;
    // Every plane's normal, by its index in the room, for the plane a ray
    // has just left.
    normals_.assign(3 * (size_t)count, 0.0);
    for (unsigned int p = 0; p < count; p++) {
        const TVector n = planes[p]->normal;
        normals_[3 * p] = n.x, normals_[3 * p + 1] = n.y, normals_[3 * p + 2] = n.z;
    }
    samePoint_ = SamePoint(planes, count);

    std::vector<Item> items;
    std::vector<Box> boxes;
    items.reserve(count);
    for (unsigned int p = 0; p < count; p++) {
        const TPlane* pl = planes[p];
        if (pl->NumVert < 3 || pl->NumTriang == 0) continue;
        Item it;
        const TPoint3D v0 = pl->GetVertex(0);
        it.n[0] = pl->normal.x, it.n[1] = pl->normal.y, it.n[2] = pl->normal.z;
        it.v0[0] = v0.x, it.v0[1] = v0.y, it.v0[2] = v0.z;
        it.plane = pl;
        it.index = p;
        Box box;
        for (unsigned int v = 0; v < pl->NumVert; v++) {
            const TPoint3D q = pl->GetVertex((int)v);
            const double c[3] = {q.x, q.y, q.z};
            box.Grow(c, c);
        }
        for (int k = 0; k < 3; k++) {
            it.lo[k] = box.lo[k] -= margin;
            it.hi[k] = box.hi[k] += margin;
        }
        it.corners = (unsigned int)corners_.size();
        it.triangles = pl->NumTriang;
        for (unsigned int t = 0; t < pl->NumTriang; t++) {
            corners_.push_back(pl->FramePoint(pl->triangulo[t].p0));
            corners_.push_back(pl->FramePoint(pl->triangulo[t].p1));
            corners_.push_back(pl->FramePoint(pl->triangulo[t].p2));
        }
        it.grid = kNoGrid;
        if (it.triangles > kGridTriangles) BuildGrid(it);
        items.push_back(it);
        boxes.push_back(box);
    }
    if (items.size() <= kStraight) {
        items_ = items;
        return;
    }
    std::vector<unsigned int> order(items.size());
    std::iota(order.begin(), order.end(), 0u);
    std::vector<BinaryNode> tree;
    tree.reserve(2 * items.size());
    BuildBinary(tree, order, boxes, 0, (unsigned int)items.size(), 0);
    items_.reserve(items.size());
    for (unsigned int k : order) items_.push_back(items[k]);
    if (tree[0].count > 0) return;  // a single leaf: tested straight

    // Each node of four takes the children of a binary node and replaces
    // the largest inner ones by their own children while it has room.
    nodes_.reserve(tree.size() / 2 + 1);
    struct Pending {
        unsigned int binary, node;
    };
    std::vector<Pending> pending{{0, 0}};
    nodes_.push_back(Node());
    while (!pending.empty()) {
        const Pending job = pending.back();
        pending.pop_back();
        unsigned int kids[4] = {tree[job.binary].left, tree[job.binary].right, 0, 0};
        unsigned int n = 2;
        while (n < 4) {
            int widest = -1;
            for (unsigned int k = 0; k < n; k++)
                if (tree[kids[k]].count == 0 &&
                    (widest < 0 || tree[kids[k]].box.Area() > tree[kids[widest]].box.Area()))
                    widest = (int)k;
            if (widest < 0) break;
            const unsigned int b = kids[widest];
            kids[widest] = tree[b].left;
            kids[n++] = tree[b].right;
        }
        Node node;
        for (unsigned int k = 0; k < 4; k++) {
            for (int a = 0; a < 3; a++) {
                node.b[0][a][k] = FLT_MAX;
                node.b[1][a][k] = -FLT_MAX;
            }
            node.child[k] = 0;
            node.count[k] = 0;
            if (k >= n) continue;
            const BinaryNode& c = tree[kids[k]];
            // A little outside the items' boxes, so that the rounding of the
            // box test cannot drop a point that an item's box holds.
            for (int a = 0; a < 3; a++) {
                const double pad = 1e-9 * (1.0 + std::fabs(c.box.lo[a]) + std::fabs(c.box.hi[a]));
                node.b[0][a][k] = Down(c.box.lo[a] - pad);
                node.b[1][a][k] = Up(c.box.hi[a] + pad);
            }
            if (c.count > 0) {
                node.child[k] = c.first;
                node.count[k] = c.count;
            } else {
                node.child[k] = (unsigned int)nodes_.size();
                nodes_.push_back(Node());
                pending.push_back({kids[k], node.child[k]});
            }
        }
        nodes_[job.node] = node;
    }
}

void PlaneIndex::BuildGrid(Item& it) {
    // The grid lies in the plane, on two unit axes at right angles to its
    // normal: the frame of the inside test may be far from square.
    Grid g;
    const double* n = it.n;
    const int k = std::fabs(n[0]) <= std::fabs(n[1]) && std::fabs(n[0]) <= std::fabs(n[2]) ? 0
                  : std::fabs(n[1]) <= std::fabs(n[2])                                 ? 1
                                                                                        : 2;
    const double axis[3] = {k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
    double u[3] = {n[1] * axis[2] - n[2] * axis[1], n[2] * axis[0] - n[0] * axis[2], n[0] * axis[1] - n[1] * axis[0]};
    const double m = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(m > 0.0) || !std::isfinite(m)) return;  // tested straight
    for (int a = 0; a < 3; a++) g.u[a] = u[a] / m, g.o[a] = it.v0[a];
    g.v[0] = n[1] * g.u[2] - n[2] * g.u[1];
    g.v[1] = n[2] * g.u[0] - n[0] * g.u[2];
    g.v[2] = n[0] * g.u[1] - n[1] * g.u[0];
    const TTriangle* tri = it.plane->triangulo;
    std::vector<TPoint3D> c(3 * (size_t)it.triangles);
    for (unsigned int t = 0; t < it.triangles; t++) {
        c[3 * t] = g.At(tri[t].p0);
        c[3 * t + 1] = g.At(tri[t].p1);
        c[3 * t + 2] = g.At(tri[t].p2);
    }
    const unsigned int count = 3 * it.triangles;
    double lo[2] = {kFarAway, kFarAway}, hi[2] = {-kFarAway, -kFarAway};
    for (unsigned int j = 0; j < count; j++) {
        if (!std::isfinite(c[j].x) || !std::isfinite(c[j].y)) return;  // tested straight
        lo[0] = std::min(lo[0], c[j].x), hi[0] = std::max(hi[0], c[j].x);
        lo[1] = std::min(lo[1], c[j].y), hi[1] = std::max(hi[1], c[j].y);
    }
    // The padding: far beyond the rounding of the inside test, which takes
    // a point a few units of the last place outside a triangle as inside.
    const double size = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    const double pad = 1e-7 * size + 1e-12 * std::max(std::max(std::fabs(lo[0]), std::fabs(hi[0])),
                                                      std::max(std::fabs(lo[1]), std::fabs(hi[1])));
    if (!(size > 0.0)) return;
    g.x0 = lo[0] - pad, g.y0 = lo[1] - pad;
    const double w = hi[0] - lo[0] + 2.0 * pad, h = hi[1] - lo[1] + 2.0 * pad;
    double sy = 0.0;
    auto shape = [&](double cells) {
        g.nx = (unsigned int)std::min(4096.0, std::max(1.0, std::ceil(std::sqrt(cells * w / h))));
        g.ny = (unsigned int)std::min(4096.0, std::max(1.0, std::ceil(cells / g.nx)));
        g.ix = g.nx / w, g.iy = g.ny / h;
        sy = h / g.ny;
    };
    // The columns of row `row` that triangle t reaches into, padded: its
    // part between the row's two lines lies between its corners there and
    // the points where its edges cross those lines.
    auto columns = [&](unsigned int t, unsigned int row, unsigned int& first, unsigned int& last) {
        const TPoint3D* q = c.data() + 3 * t;
        const double ylo = g.y0 + row * sy - pad, yhi = g.y0 + (row + 1) * sy + pad;
        double xmin = kFarAway, xmax = -kFarAway;
        for (int e = 0; e < 3; e++) {
            const TPoint3D& a = q[e];
            const TPoint3D& b = q[(e + 1) % 3];
            if (a.y >= ylo && a.y <= yhi) xmin = std::min(xmin, a.x), xmax = std::max(xmax, a.x);
            if (a.y == b.y) continue;
            for (double y : {ylo, yhi}) {
                if ((y - a.y) * (y - b.y) > 0.0) continue;
                const double x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
                xmin = std::min(xmin, x), xmax = std::max(xmax, x);
            }
        }
        if (xmin > xmax) return false;
        const double f = std::max(0.0, std::floor((xmin - pad - g.x0) * g.ix));
        const double l = std::min((double)g.nx - 1.0, std::floor((xmax + pad - g.x0) * g.ix));
        if (f > l) return false;
        first = (unsigned int)f, last = (unsigned int)l;
        return true;
    };
    auto rows = [&](unsigned int t, unsigned int& first, unsigned int& last) {
        const TPoint3D* q = c.data() + 3 * t;
        const double ymin = std::min(q[0].y, std::min(q[1].y, q[2].y)) - pad;
        const double ymax = std::max(q[0].y, std::max(q[1].y, q[2].y)) + pad;
        first = (unsigned int)std::max(0.0, std::floor((ymin - g.y0) * g.iy));
        last = (unsigned int)std::min((double)g.ny - 1.0, std::floor((ymax - g.y0) * g.iy));
    };
    // Counts per cell, then the lists, in triangle order. About two cells per
    // triangle, shaped like the plane; long thin triangles cross many cells,
    // so where the lists would grow beyond kCellEntries per triangle the
    // cells are made fewer (a plane whose lists still would not fit is
    // tested straight).
    std::vector<unsigned int> lists;
    size_t total = 0;
    for (double cells = std::min(2.0 * it.triangles, 4194304.0);; cells /= 4.0) {
        shape(cells);
        lists.assign((size_t)g.nx * g.ny + 1, 0u);
        total = 0;
        for (unsigned int t = 0; t < it.triangles; t++) {
            unsigned int r0, r1, x0, x1;
            rows(t, r0, r1);
            for (unsigned int r = r0; r <= r1 && r0 <= r1; r++)
                if (columns(t, r, x0, x1)) {
                    for (unsigned int x = x0; x <= x1; x++) lists[(size_t)r * g.nx + x + 1]++;
                    total += x1 - x0 + 1;
                }
        }
        if (total <= kCellEntries * (size_t)it.triangles || cells < 64.0) break;
    }
    if (total > kCellEntries * (size_t)it.triangles || cellTriangles_.size() + total > 0xFFFFFFFFu) return;
    const size_t cellCount = (size_t)g.nx * g.ny;
    g.cells = (unsigned int)cellStart_.size();
    lists[0] = (unsigned int)cellTriangles_.size();
    for (size_t k = 1; k <= cellCount; k++) lists[k] += lists[k - 1];
    cellStart_.insert(cellStart_.end(), lists.begin(), lists.end());
    cellTriangles_.resize(lists[cellCount]);
    std::vector<unsigned int> next(lists.begin(), lists.begin() + cellCount);
    for (unsigned int t = 0; t < it.triangles; t++) {
        unsigned int r0, r1, x0, x1;
        rows(t, r0, r1);
        for (unsigned int r = r0; r <= r1 && r0 <= r1; r++)
            if (columns(t, r, x0, x1))
                for (unsigned int x = x0; x <= x1; x++) cellTriangles_[next[(size_t)r * g.nx + x]++] = t;
    }
    it.grid = (unsigned int)grids_.size();
    grids_.push_back(g);
}

inline PlaneIndex::Meeting PlaneIndex::Meets(const Item& it, const Ray& r, TPoint3D& h, double& d) const {
    // The arithmetic of IntersectionLineAndPlane, with the unit vector made once.
    const double along = it.n[0] * r.dir[0] + it.n[1] * r.dir[1] + it.n[2] * r.dir[2];
    // The plane left last or one parallel to the ray is missed. Which plane
    // that is changes from leg to leg, so it is tested with the others
    // below rather than by a branch of its own; the arithmetic in between
    // does no harm where it divides by zero.
    const bool skip = (it.index == r.excluded) | (along == 0.0);
    const double a =
        (r.pos[0] - it.v0[0]) * it.n[0] + (r.pos[1] - it.v0[1]) * it.n[1] + (r.pos[2] - it.v0[2]) * it.n[2];
    const double b = (r.p1[0] - it.v0[0]) * it.n[0] + (r.p1[1] - it.v0[1]) * it.n[1] + (r.p1[2] - it.v0[2]) * it.n[2];
    const double D = a / (a - b);
    h.x = r.pos[0] + r.u[0] * D;
    h.y = r.pos[1] + r.u[1] * D;
    h.z = r.pos[2] + r.u[2] * D;
    if (r.left != nullptr && ((std::fabs(a) <= r.samePoint) & !skip)) {
        // A ray that has just left a plane moves away from every plane that
        // lies in it: where the start lies on such a plane (the seam with a
        // coplanar neighbour, or a plane drawn twice), a crossing found there
        // is rounding, and a second reflection at the same point would send
        // the ray out.
        if (LiesInLeftPlane(it.n, r.left, a, r.samePoint)) return kMissed;
        switch (r.Leaves(it, along)) {
            case Ray::kBack:
                if (r.seeing) break;
                r.ruled = true;
                return kMissed;
            case Ray::kOut:
                return MeetsAtStart(it, r, h, d);
            case Ray::kUnknownSide:
                break;
        }
    }
    const double ax = h.x - r.pos[0], ay = h.y - r.pos[1], az = h.z - r.pos[2];
    // Ahead and within the box, tested as one.
    if (skip | !((r.dir[0] * ax + r.dir[1] * ay + r.dir[2] * az > 0.0) & InBox(it, h))) return kMissed;
    d = std::sqrt(ax * ax + ay * ay + az * az);
    return kAhead;
}

PlaneIndex::Meeting PlaneIndex::MeetsAtStart(const Item& it, const Ray& r, TPoint3D& h, double& d) const {
    const double ax = h.x - r.pos[0], ay = h.y - r.pos[1], az = h.z - r.pos[2];
    if (r.dir[0] * ax + r.dir[1] * ay + r.dir[2] * az > 0.0 && InBox(it, h) && Inside(it, h)) {
        d = std::sqrt(ax * ax + ay * ay + az * az);
        return kAtStart;
    }
    const TPoint3D start = TPoint3D::Make(r.pos[0], r.pos[1], r.pos[2]);
    if (!InBox(it, start) || !NearlyInside(it, start, r.samePoint, r.seeing ? r.u : nullptr)) return kMissed;
    // A way seen from the start hides behind the plane only where it goes
    // through the plane there (or through a panel lying in it).
    if (r.seeing && !GoesThrough(TVector(r.dir[0], r.dir[1], r.dir[2]), start, *r.from)) return kMissed;
    h = start;
    d = 0.0;
    r.ruled = true;
    return kAtStart;
}

inline bool PlaneIndex::InTriangle(const Item& it, unsigned int t, const TPoint3D& q, NearMisses* near, double d,
                                   const TPoint3D& h) const {
    // TPlane::Inner2D on the kept frame corners.
    const TPoint3D* c = corners_.data() + it.corners + 3 * (size_t)t;
    float L[3];
    if (!TPlane::Weights2D(c[0], c[1], c[2], q, L)) return false;
    // Without branches between the weights (see InBox).
    if ((L[0] >= 0.0f) & (L[1] >= 0.0f) & (L[2] >= 0.0f)) return true;
    if (near != nullptr && ((L[0] >= -kNearMiss) & (L[1] >= -kNearMiss) & (L[2] >= -kNearMiss)))
        near->Add(it, t, (L[0] < 0.0f ? 1u : 0u) | (L[1] < 0.0f ? 2u : 0u) | (L[2] < 0.0f ? 4u : 0u), d, h);
    return false;
}

inline bool PlaneIndex::Inside(const Item& it, const TPoint3D& h, NearMisses* near, double d) const {
    // TPlane::Contains on the kept frame corners.
    if (it.grid != kNoGrid) return InsideByGrid(it, h, near, d);
    const TPoint3D q = it.plane->FramePoint(h);
    for (unsigned int t = 0; t < it.triangles; t++)
        if (InTriangle(it, t, q, near, d, h)) return true;
    return false;
}

bool PlaneIndex::InsideByGrid(const Item& it, const TPoint3D& h, NearMisses* near, double d) const {
    // Only the triangles of the point's cell can contain it.
    const Grid& g = grids_[it.grid];
    const TPoint3D p = g.At(h);
    const double fx = std::floor((p.x - g.x0) * g.ix), fy = std::floor((p.y - g.y0) * g.iy);
    if (!(fx >= 0.0 && fx < (double)g.nx && fy >= 0.0 && fy < (double)g.ny)) return false;
    const TPoint3D q = it.plane->FramePoint(h);
    const unsigned int* cell = cellStart_.data() + g.cells + (size_t)fy * g.nx + (size_t)fx;
    for (unsigned int k = cell[0]; k < cell[1]; k++)
        if (InTriangle(it, cellTriangles_[k], q, near, d, h)) return true;
    return false;
}

const PlaneIndex::NearMiss* PlaneIndex::Seam(const NearMisses& near, double limit) const {
    // The edges each near miss lies beyond: their unit directions and their
    // outward unit normals in the plane (3 doubles each).
    double edge[NearMisses::kMost][3][3], out[NearMisses::kMost][3][3];
    for (unsigned int a = 0; a < near.n; a++) {
        const TTriangle& tr = near.m[a].it->plane->triangulo[near.m[a].triangle];
        const TPoint3D v[3] = {tr.p0, tr.p1, tr.p2};
        for (unsigned int k = 0; k < 3; k++) {
            const TPoint3D& o = v[k];
            const TPoint3D& p = v[(k + 1) % 3];
            const TPoint3D& q = v[(k + 2) % 3];
            double e[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
            double w[3] = {(p.x + q.x) / 2 - o.x, (p.y + q.y) / 2 - o.y, (p.z + q.z) / 2 - o.z};
            const double ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
            const double we = ee > 0.0 ? (w[0] * e[0] + w[1] * e[1] + w[2] * e[2]) / ee : 0.0;
            for (int c = 0; c < 3; c++) w[c] -= we * e[c];
            const double le = std::sqrt(ee), lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            for (int c = 0; c < 3; c++) {
                edge[a][k][c] = le > 0.0 ? e[c] / le : 0.0;
                out[a][k][c] = lw > 0.0 ? w[c] / lw : 0.0;
            }
        }
    }
    auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    // Edges within this of parallel (about 1e-3 rad).
    const double kParallel = 5e-7;
    // Whether edge k of near miss a has a partner: an edge of another
    // triangle at the same point, in a parallel plane, that the point lies
    // beyond as well, parallel to it with the triangle on its other side.
    auto partnered = [&](unsigned int a, unsigned int k) {
        const NearMiss& ma = near.m[a];
        for (unsigned int b = 0; b < near.n; b++) {
            const NearMiss& mb = near.m[b];
            if (b == a || !(mb.d < limit) || (ma.it == mb.it && ma.triangle == mb.triangle)) continue;
            if (!(std::fabs(ma.d - mb.d) <= samePoint_)) continue;
            if (std::fabs(dot(ma.it->n, mb.it->n)) < 1.0 - kCoplanarCosine) continue;
            for (unsigned int l = 0; l < 3; l++)
                if ((mb.beyond & (1u << l)) && std::fabs(dot(edge[a][k], edge[b][l])) >= 1.0 - kParallel &&
                    dot(out[a][k], out[b][l]) < 0.0)
                    return true;
        }
        return false;
    };
    // A near miss lies in a seam when every edge it lies beyond has a
    // partner; just outside the plane's outline (or at a corner of it)
    // some edge has none.
    const NearMiss* seam = nullptr;
    for (unsigned int a = 0; a < near.n; a++) {
        const NearMiss& m = near.m[a];
        if (!(m.d < limit)) continue;
        if (seam != nullptr && !(m.d < seam->d || (m.d == seam->d && m.it->index < seam->it->index))) continue;
        bool inSeam = true;
        for (unsigned int k = 0; k < 3 && inSeam; k++)
            if (m.beyond & (1u << k)) inSeam = partnered(a, k);
        if (inSeam) seam = &m;
    }
    return seam;
}

inline void PlaneIndex::TestItems(unsigned int first, unsigned int count, const Ray& r, Hit& best) const {
    for (unsigned int k = first; k < first + count; k++) {
        const Item& it = items_[k];
        TPoint3D h;
        double d = 0.0;
        const Meeting m = Meets(it, r, h, d);
        if (m == kMissed) continue;
        // Nearer, or as near with a lower index: the order of a test of
        // every plane in index order.
        if (!(d < best.distance || (d == best.distance && (int)it.index < best.found))) continue;
        if (m == kAhead && !Inside(it, h, &best.near, d)) continue;
        best.distance = d;
        best.found = (int)it.index;
        best.point = h;
        best.limit = Above(d);
    }
}

inline unsigned int PlaneIndex::Enter(const Node& node, const Ray& r, float limit, float t[4]) {
    // One slab per axis, from the side where the ray enters it.
    const int n0 = r.nearSide[0], n1 = r.nearSide[1], n2 = r.nearSide[2];
    Lanes in, out;
    {
        Lanes b0, b1;
        __builtin_memcpy(&b0, node.b[n0][0], sizeof b0);
        __builtin_memcpy(&b1, node.b[1 - n0][0], sizeof b1);
        in = (b0 - r.o[0]) * r.inv[0];
        out = (b1 - r.o[0]) * r.inv[0];
    }
    {
        Lanes b0, b1;
        __builtin_memcpy(&b0, node.b[n1][1], sizeof b0);
        __builtin_memcpy(&b1, node.b[1 - n1][1], sizeof b1);
        in = Max(in, (b0 - r.o[1]) * r.inv[1]);
        out = Min(out, (b1 - r.o[1]) * r.inv[1]);
    }
    {
        Lanes b0, b1;
        __builtin_memcpy(&b0, node.b[n2][2], sizeof b0);
        __builtin_memcpy(&b1, node.b[1 - n2][2], sizeof b1);
        in = Max(in, (b0 - r.o[2]) * r.inv[2]);
        out = Min(out, (b1 - r.o[2]) * r.inv[2]);
    }
    const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Lanes far = {limit, limit, limit, limit};
    in = Max(in, zero);
    out = Min(out, far);
    const LaneMask m = in <= out;
    __builtin_memcpy(t, &in, sizeof in);
#ifdef __SSE__
    return (unsigned int)_mm_movemask_ps((__m128)m);
#else
    return (unsigned int)((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
#endif
}

int PlaneIndex::Nearest(const TVector& dir, const TPoint3D& pos, unsigned int excluded, TPoint3D& hit,
                        double& distance) const {
    return Nearest(dir, pos, excluded, nullptr, hit, distance);
}

int PlaneIndex::Nearest(const TVector& dir, const TPoint3D& pos, unsigned int excluded, const TPoint3D* from,
                        TPoint3D& hit, double& distance, bool* ruled) const {
    distance = kFarAway;
    if (items_.empty() || (dir.x == 0.0 && dir.y == 0.0 && dir.z == 0.0)) return -1;
    Ray r(dir, pos, excluded, *this, from);
    Hit best;
    if (nodes_.empty() || !r.PrepareSlabs(extent_)) {
        TestItems(0, (unsigned int)items_.size(), r, best);
    } else {
        struct Entry {
            unsigned int child, count;
            float t;
        } stack[kStackSize];
        unsigned int sp = 0;
        Entry cur = {0, 0, 0.0f};  // the root
        for (;;) {
            if (cur.count > 0) {
                TestItems(cur.child, cur.count, r, best);
            } else {
                const Node& node = nodes_[cur.child];
                float t[4];
                unsigned int mask = Enter(node, r, best.limit, t);
                if (mask) {
                    // Into the nearest child entered; the others wait.
                    unsigned int k = (unsigned int)__builtin_ctz(mask);
                    cur = {node.child[k], node.count[k], t[k]};
                    for (mask &= mask - 1; mask; mask &= mask - 1) {
                        k = (unsigned int)__builtin_ctz(mask);
                        Entry c = {node.child[k], node.count[k], t[k]};
                        if (c.t < cur.t) std::swap(c, cur);
                        stack[sp++] = c;
                    }
                    continue;
                }
            }
            // The nearest waiting child that may still hold a nearer hit.
            while (sp > 0 && stack[sp - 1].t > best.limit) sp--;
            if (sp == 0) break;
            cur = stack[--sp];
        }
    }
    if (best.found >= 0 && best.near.n >= 2) {
        // A ray that passes a seam of a plane nearer than the plane found
        // would go through the plane there.
        if (const NearMiss* seam = Seam(best.near, best.distance)) {
            best.found = (int)seam->it->index;
            best.distance = seam->d;
            best.point = TPoint3D::Make(seam->h[0], seam->h[1], seam->h[2]);
        }
    }
    if (best.found >= 0) {
        distance = best.distance;
        hit = best.point;
    }
    if (ruled != nullptr) *ruled = r.ruled;
    return best.found;
}

bool PlaneIndex::NearlyInside(const Item& it, const TPoint3D& h, double tolerance, const double* way) const {
    const TPoint3D q = it.plane->FramePoint(h);
    // The frame is linear: the way's direction in it (its part along the
    // normal drops out).
    double tx = 0.0, ty = 0.0;
    if (way != nullptr) {
        const TPoint3D ahead = it.plane->FramePoint(TPoint3D::Make(h.x + way[0], h.y + way[1], h.z + way[2]));
        tx = ahead.x - q.x, ty = ahead.y - q.y;
    }
    // A way within this angle (rad) of an edge runs along it: the frame is
    // kept in single precision.
    const double kAlong = 1e-6;
    const TPoint3D* c = corners_.data() + it.corners;
    for (unsigned int t = 0; t < it.triangles; t++, c += 3) {
        // Twice the signed area; its sign orients the edges so that the
        // inside lies on their left.
        const double area = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].x - c[0].x);
        if (!(area != 0.0)) continue;
        const double side = area > 0.0 ? 1.0 : -1.0;
        bool near = true;
        for (int e = 0; e < 3 && near; e++) {
            const TPoint3D& a = c[e];
            const TPoint3D& b = c[(e + 1) % 3];
            const double ex = b.x - a.x, ey = b.y - a.y;
            const double length = std::sqrt(ex * ex + ey * ey);
            // The signed distance of q from the edge's line, inside positive.
            const double cross = side * (ex * (q.y - a.y) - ey * (q.x - a.x));
            near = length > 0.0 && cross >= -tolerance * length;
            // Within the tolerance of the edge, the way must run inwards or
            // along it.
            if (near && way != nullptr && cross <= tolerance * length)
                near = side * (ex * ty - ey * tx) >= -kAlong * length;
        }
        if (near) return true;
    }
    return false;
}

bool PlaneIndex::GoesThrough(const TVector& dir, const TPoint3D& pos, const TPoint3D& from) const {
    if (items_.empty() || (dir.x == 0.0 && dir.y == 0.0 && dir.z == 0.0)) return false;
    const Ray r(dir, pos, count_, *this, &from);
    // The way back to `from`, as a unit vector.
    const double back[3] = {from.x - pos.x, from.y - pos.y, from.z - pos.z};
    const double m = std::sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]);
    if (!(m > 0.0)) return false;
    const double in[3] = {back[0] / m, back[1] / m, back[2] / m};
    // The planes through pos that the way heads out through, and for each
    // whether the way on and the way back enter its outline there.
    struct Through {
        const Item* it;
        bool on, back;
    } through[kMostThrough];
    unsigned int n = 0;
    for (const Item& it : items_) {
        const double along = it.n[0] * r.u[0] + it.n[1] * r.u[1] + it.n[2] * r.u[2];
        if (along == 0.0 || !std::isfinite(along)) continue;
        const double a =
            (r.pos[0] - it.v0[0]) * it.n[0] + (r.pos[1] - it.v0[1]) * it.n[1] + (r.pos[2] - it.v0[2]) * it.n[2];
        if (!(std::fabs(a) <= samePoint_) || r.Leaves(it, along) != Ray::kOut || !InBox(it, pos)) continue;
        const bool on = NearlyInside(it, pos, samePoint_, r.u), back = NearlyInside(it, pos, samePoint_, in);
        if (on && back) return true;
        if ((on || back) && n < kMostThrough) through[n++] = Through{&it, on, back};
    }
    // Coming in front of one panel of a wall and leaving behind the next
    // one, across the seam between them, goes through the wall as well.
    for (unsigned int a = 0; a < n; a++)
        for (unsigned int b = 0; b < n; b++)
            if (through[a].back && through[b].on &&
                std::fabs(through[a].it->n[0] * through[b].it->n[0] + through[a].it->n[1] * through[b].it->n[1] +
                          through[a].it->n[2] * through[b].it->n[2]) >= 1.0 - kCoplanarCosine)
                return true;
    return false;
}

int PlaneIndex::NearestAtEdge(const TVector& dir, const TPoint3D& pos, unsigned int excluded,
                              const TPoint3D* from, TPoint3D& hit, double& distance) const {
    distance = kFarAway;
    if (items_.empty() || (dir.x == 0.0 && dir.y == 0.0 && dir.z == 0.0)) return -1;
    const Ray r(dir, pos, excluded, *this, from);
    const double tolerance = samePoint_;
    // A plane ahead wins over one through the start: a ray that turned at an
    // edge into the room goes on to the next edge it runs into, and only one
    // that still heads out reflects at the start once more. Of the planes
    // through the start, one the ray heads out through wins over one whose
    // room side is unknown; one it moves back into the room from is not met.
    int found = -1, atStart = -1;
    Ray::Leaving atStartLeaves = Ray::kBack;
    double best = kFarAway;
    TPoint3D point;
    for (const Item& it : items_) {
        if (it.index == r.excluded) continue;
        const double along = it.n[0] * r.u[0] + it.n[1] * r.u[1] + it.n[2] * r.u[2];
        if (along == 0.0 || !std::isfinite(along)) continue;
        const double a =
            (r.pos[0] - it.v0[0]) * it.n[0] + (r.pos[1] - it.v0[1]) * it.n[1] + (r.pos[2] - it.v0[2]) * it.n[2];
        if (r.left != nullptr && LiesInLeftPlane(it.n, r.left, a, tolerance)) continue;
        const bool throughStart = std::fabs(a) <= tolerance;
        const Ray::Leaving leaves = throughStart ? r.Leaves(it, along) : Ray::kOut;
        if (throughStart) {
            if (found >= 0 || leaves == Ray::kBack) continue;
            if (atStart >= 0 && (leaves < atStartLeaves || (leaves == atStartLeaves && (int)it.index > atStart)))
                continue;
        }
        // The distance along the ray to the plane.
        const double d = throughStart ? 0.0 : -a / along;
        if (!throughStart && !(d > 0.0 && d <= best + tolerance)) continue;
        // As near as the best so far: the lower index.
        if (!throughStart && found >= 0 && d >= best - tolerance && (int)it.index > found) continue;
        TPoint3D h;
        h.x = r.pos[0] + r.u[0] * d;
        h.y = r.pos[1] + r.u[1] * d;
        h.z = r.pos[2] + r.u[2] * d;
        if (!InBox(it, h) || !NearlyInside(it, h, tolerance)) continue;
        if (throughStart) {
            atStart = (int)it.index;
            atStartLeaves = leaves;
            continue;
        }
        found = (int)it.index;
        best = d;
        point = h;
    }
    if (found < 0 && atStart >= 0) {
        found = atStart;
        best = 0.0;
        point = pos;
    }
    if (found >= 0) {
        distance = best;
        hit = point;
    }
    return found;
}

bool PlaneIndex::Blocked(const TPoint3D& from, const TPoint3D& to, unsigned int excluded,
                         const TPoint3D* came) const {
    const TVector way(to - from);
    const float length = (float)way.Module();
    if (items_.empty() || (way.x == 0.0 && way.y == 0.0 && way.z == 0.0)) return false;
    Ray r(way, from, excluded, *this, came);
    r.seeing = true;
    // Any plane met short of the way's end hides it: the first found ends
    // the search. So does a seam of a plane met short of it, found once no
    // plane was.
    NearMisses near;
    auto blocks = [&](unsigned int first, unsigned int count) {
        for (unsigned int k = first; k < first + count; k++) {
            TPoint3D h;
            double d = 0.0;
            const Meeting m = Meets(items_[k], r, h, d);
            if (m != kMissed && (float)d < length && (m == kAtStart || Inside(items_[k], h, &near, d))) return true;
        }
        return false;
    };
    auto throughSeam = [&]() { return near.n >= 2 && Seam(near, kFarAway) != nullptr; };
    if (nodes_.empty() || !r.PrepareSlabs(extent_)) return blocks(0, (unsigned int)items_.size()) || throughSeam();
    unsigned int stack[kStackSize];
    unsigned int sp = 0;
    stack[sp++] = 0;
    while (sp > 0) {
        const Node& node = nodes_[stack[--sp]];
        float t[4];
        for (unsigned int mask = Enter(node, r, length, t); mask; mask &= mask - 1) {
            const unsigned int k = (unsigned int)__builtin_ctz(mask);
            if (node.count[k] == 0)
                stack[sp++] = node.child[k];
            else if (blocks(node.child[k], node.count[k]))
                return true;
        }
    }
    return throughSeam();
}
