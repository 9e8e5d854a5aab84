// The bounding-volume hierarchy of the nearest-plane and visibility queries:
// binned surface-area build, flattened nodes in depth-first order, ordered
// traversal that skips every node entered beyond the best hit so far.
#include "PlaneIndex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "MathFunctions.h"

namespace {

const double kFarAway = 1.7976931348623158e+307;
const unsigned int kLeafSize = 4;      // a node this small is always a leaf
const unsigned int kMaxLeafSize = 8;   // a larger one is always split
const unsigned int kBins = 16;
const unsigned int kMaxSahDepth = 40;  // below this depth, split at the median
const unsigned int kStackSize = 128;   // deeper than any tree built here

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

}  // namespace

// The query ray: the direction as given (for the tests that decide a hit)
// and its unit vector (for the intersection and the box tests).
struct PlaneIndex::Ray {
    TVector dir, u;
    TPoint3D pos, p1;  // start, and start plus the unit vector
    double o[3], inv[3];
    int nearSide[3];  // the box corner (0 low, 1 high) where the ray enters a slab

    Ray(const TVector& d, const TPoint3D& p) : dir(d), u(d), pos(p) {
        u.Normalize();
        p1 = pos + VectorToPoint(u);
    }
    // What the box tests need (not for a tree that is a single leaf).
    void PrepareSlabs() {
        const double c[3] = {u.x, u.y, u.z};
        o[0] = pos.x;
        o[1] = pos.y;
        o[2] = pos.z;
        // A zero component gets a huge finite inverse: the products stay
        // free of 0 x infinity.
        for (int k = 0; k < 3; k++) {
            inv[k] = std::fabs(c[k]) < 1e-300 ? std::copysign(1e300, c[k]) : 1.0 / c[k];
            nearSide[k] = std::signbit(inv[k]) ? 1 : 0;
        }
    }
};

void PlaneIndex::Clear() {
    nodes_.clear();
    items_.clear();
    corners_.clear();
    count_ = 0;
    built_ = false;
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
    const double margin = 1e-3 * extent;

    std::vector<Item> items;
    items.reserve(count);
    for (unsigned int p = 0; p < count; p++) {
        const TPlane* pl = planes[p];
        if (pl->NumVert < 3 || pl->NumTriang == 0) continue;
        Item it;
        it.n = pl->normal;
        it.v0 = pl->GetVertex(0);
        it.plane = pl;
        it.index = p;
        for (int k = 0; k < 3; k++) {
            it.lo[k] = 1e300;
            it.hi[k] = -1e300;
        }
        for (unsigned int v = 0; v < pl->NumVert; v++) {
            const TPoint3D q = pl->GetVertex((int)v);
            const double c[3] = {q.x, q.y, q.z};
            for (int k = 0; k < 3; k++) {
                if (c[k] < it.lo[k]) it.lo[k] = c[k];
                if (c[k] > it.hi[k]) it.hi[k] = c[k];
            }
        }
        for (int k = 0; k < 3; k++) {
            it.lo[k] -= margin;
            it.hi[k] += margin;
        }
        it.corners = (unsigned int)corners_.size();
        it.triangles = pl->NumTriang;
        for (unsigned int t = 0; t < pl->NumTriang; t++) {
            corners_.push_back(pl->FramePoint(pl->triangulo[t].p0));
            corners_.push_back(pl->FramePoint(pl->triangulo[t].p1));
            corners_.push_back(pl->FramePoint(pl->triangulo[t].p2));
        }
        items.push_back(it);
    }
    if (items.empty()) return;
    std::vector<unsigned int> order(items.size());
    std::iota(order.begin(), order.end(), 0u);
    nodes_.reserve(2 * items.size());
    BuildNode(order, items, 0, (unsigned int)items.size(), 0);
    items_.reserve(items.size());
    for (unsigned int k : order) items_.push_back(items[k]);
}

unsigned int PlaneIndex::BuildNode(std::vector<unsigned int>& order, std::vector<Item>& items, unsigned int first,
                                   unsigned int count, unsigned int depth) {
    const unsigned int self = (unsigned int)nodes_.size();
    nodes_.push_back(Node());
    Box box, centres;
    auto centre = [&items](unsigned int i, int k) { return 0.5 * (items[i].lo[k] + items[i].hi[k]); };
    for (unsigned int i = first; i < first + count; i++) {
        const Item& it = items[order[i]];
        box.Grow(it.lo, it.hi);
        const double c[3] = {centre(order[i], 0), centre(order[i], 1), centre(order[i], 2)};
        centres.Grow(c, c);
    }
    // The node's box lies a little outside its items' boxes, so that the
    // rounding of the box test cannot drop a point that an item's box holds.
    Node& node = nodes_[self];
    for (int k = 0; k < 3; k++) {
        const double pad = 1e-9 * (1.0 + std::fabs(box.lo[k]) + std::fabs(box.hi[k]));
        const double lo = box.lo[k] - pad, hi = box.hi[k] + pad;
        float flo = (float)lo, fhi = (float)hi;
        if ((double)flo > lo) flo = std::nextafter(flo, -HUGE_VALF);
        if ((double)fhi < hi) fhi = std::nextafter(fhi, HUGE_VALF);
        node.b[0][k] = flo;
        node.b[1][k] = fhi;
    }
    node.first = first;
    node.count = count;
    if (count <= kLeafSize) return self;

    // Split: the cheapest binned surface-area split over the three axes, or
    // the median of the longest axis once the tree has grown deep.
    int axis = -1;
    unsigned int split = 0;  // bins below it go left
    if (depth < kMaxSahDepth) {
        // Costs in box tests: an item test costs about as much as one.
        const double itemCost = 1.0;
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
                bins[b].Grow(items[order[i]].lo, items[order[i]].hi);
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
    BuildNode(order, items, first, mid - first, depth + 1);
    const unsigned int right = BuildNode(order, items, mid, first + count - mid, depth + 1);
    nodes_[self].first = right;
    nodes_[self].count = 0;
    return self;
}

inline bool PlaneIndex::Meets(const Item& it, const Ray& r, unsigned int excluded, TPoint3D& h, double& d) {
    // The arithmetic of IntersectionLineAndPlane, with the unit vector made once.
    if (it.index == excluded || it.n * r.dir == 0.0) return false;
    const double a = TVector(r.pos - it.v0) * it.n;
    const double b = TVector(r.p1 - it.v0) * it.n;
    h = r.pos + VectorToPoint(r.u * (a / (a - b)));
    const TVector ahead(h - r.pos);
    if (!(r.dir * ahead > 0.0)) return false;
    if (!(h.x >= it.lo[0] && h.x <= it.hi[0] && h.y >= it.lo[1] && h.y <= it.hi[1] && h.z >= it.lo[2] &&
          h.z <= it.hi[2]))
        return false;
    d = ahead.Module();
    return true;
}

bool PlaneIndex::Inside(const Item& it, const TPoint3D& h) const {
    const TPoint3D q = it.plane->FramePoint(h);
    const TPoint3D* c = corners_.data() + it.corners;
    for (unsigned int t = 0; t < it.triangles; t++, c += 3)
        if (TPlane::Inner2D(c[0], c[1], c[2], q) == 1) return true;
    return false;
}

inline bool PlaneIndex::Enters(const Node& node, const Ray& r, double limit, double& t) {
    // One slab per axis, from the side where the ray enters it.
    const int n0 = r.nearSide[0], n1 = r.nearSide[1], n2 = r.nearSide[2];
    const double x0 = ((double)node.b[n0][0] - r.o[0]) * r.inv[0], x1 = ((double)node.b[1 - n0][0] - r.o[0]) * r.inv[0];
    const double y0 = ((double)node.b[n1][1] - r.o[1]) * r.inv[1], y1 = ((double)node.b[1 - n1][1] - r.o[1]) * r.inv[1];
    const double z0 = ((double)node.b[n2][2] - r.o[2]) * r.inv[2], z1 = ((double)node.b[1 - n2][2] - r.o[2]) * r.inv[2];
    double tmin = 0.0, tmax = limit;
    tmin = x0 > tmin ? x0 : tmin;
    tmin = y0 > tmin ? y0 : tmin;
    tmin = z0 > tmin ? z0 : tmin;
    tmax = x1 < tmax ? x1 : tmax;
    tmax = y1 < tmax ? y1 : tmax;
    tmax = z1 < tmax ? z1 : tmax;
    t = tmin;
    return tmin <= tmax;
}

int PlaneIndex::Nearest(const TVector& dir, const TPoint3D& pos, unsigned int excluded, TPoint3D& hit,
                        double& distance) const {
    distance = kFarAway;
    if (nodes_.empty() || (dir.x == 0.0 && dir.y == 0.0 && dir.z == 0.0)) return -1;
    Ray r(dir, pos);
    struct Entry {
        unsigned int node;
        double t;
    } stack[kStackSize];
    unsigned int sp = 0;
    double t = 0.0;
    // A room of a few planes is one leaf: every plane is tested, no box.
    if (nodes_.size() > 1) {
        r.PrepareSlabs();
        if (!Enters(nodes_[0], r, kFarAway, t)) return -1;
    }
    stack[sp++] = {0, t};
    int found = -1;
    double best = kFarAway;
    TPoint3D bestHit;
    while (sp > 0) {
        const Entry e = stack[--sp];
        if (e.t > best) continue;
        const Node& node = nodes_[e.node];
        if (node.count > 0) {
            for (unsigned int k = node.first; k < node.first + node.count; k++) {
                const Item& it = items_[k];
                TPoint3D h;
                double d = 0.0;
                if (!Meets(it, r, excluded, h, d)) continue;
                // Nearer, or as near with a lower index: the order of a test
                // of every plane in index order.
                if (!(d < best || (d == best && (int)it.index < found))) continue;
                if (!Inside(it, h)) continue;
                best = d;
                found = (int)it.index;
                bestHit = h;
            }
            continue;
        }
        unsigned int a = e.node + 1, b = node.first;
        double ta = 0.0, tb = 0.0;
        const bool hitA = Enters(nodes_[a], r, best, ta), hitB = Enters(nodes_[b], r, best, tb);
        if (hitA && hitB) {
            if (tb < ta) {
                std::swap(a, b);
                std::swap(ta, tb);
            }
            stack[sp++] = {b, tb};
            stack[sp++] = {a, ta};
        } else if (hitA) {
            stack[sp++] = {a, ta};
        } else if (hitB) {
            stack[sp++] = {b, tb};
        }
    }
    if (found >= 0) {
        distance = best;
        hit = bestHit;
    }
    return found;
}

bool PlaneIndex::Blocked(const TPoint3D& from, const TPoint3D& to, unsigned int excluded) const {
    const TVector way(to - from);
    const float length = (float)way.Module();
    if (nodes_.empty() || (way.x == 0.0 && way.y == 0.0 && way.z == 0.0)) return false;
    Ray r(way, from);
    const double limit = (double)length;
    unsigned int stack[kStackSize];
    unsigned int sp = 0;
    double t = 0.0;
    if (nodes_.size() > 1) {
        r.PrepareSlabs();
        if (!Enters(nodes_[0], r, limit, t)) return false;
    }
    stack[sp++] = 0;
    while (sp > 0) {
        const Node& node = nodes_[stack[--sp]];
        if (node.count > 0) {
            for (unsigned int k = node.first; k < node.first + node.count; k++) {
                TPoint3D h;
                double d = 0.0;
                if (Meets(items_[k], r, excluded, h, d) && (float)d < length && Inside(items_[k], h)) return true;
            }
            continue;
        }
        const unsigned int self = (unsigned int)(&node - nodes_.data());
        if (Enters(nodes_[node.first], r, limit, t)) stack[sp++] = node.first;
        if (Enters(nodes_[self + 1], r, limit, t)) stack[sp++] = self + 1;
    }
    return false;
}
