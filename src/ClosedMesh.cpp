// Whether the planes of a room, as drawn, are one closed surface: their
// corners welded, their edges split where corners of other planes lie on
// them, and each piece of an edge shared by exactly two planes.
#include "ClosedMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Corners within the join distance are one, and a corner that near an edge
// lies on it. Tried in turn: what coordinates written with five or six
// decimals round to; a finer one, where fans of slivers a few micrometres
// wide would put a corner on the edges of several; a coarser one, where
// rounding far from the origin put corners of one edge that far apart.
const double kJoins[] = {1e-5, 2e-6, 5e-5};

struct Vec {
    double x, y, z;
};
Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

using Cell = std::array<long long, 3>;
struct CellHash {
    size_t operator()(const Cell& c) const {
        uint64_t h = 1469598103934665603ull;
        for (long long v : c) h = (h ^ (uint64_t)v) * 1099511628211ull;
        return (size_t)(h ^ (h >> 29));
    }
};
uint64_t CellKey(long long x, long long y, long long z) { return CellHash()({x, y, z}); }

// The corners, each the first of those within `join` of it.
class Welder {
public:
    Welder(size_t expected, double join) : join_(join) { cells_.reserve(expected); }
    unsigned int Add(const Vec& p) {
        const Cell c = {(long long)std::floor(p.x / join_), (long long)std::floor(p.y / join_),
                        (long long)std::floor(p.z / join_)};
        for (long long dx = -1; dx <= 1; dx++)
            for (long long dy = -1; dy <= 1; dy++)
                for (long long dz = -1; dz <= 1; dz++) {
                    const auto f = cells_.find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (f == cells_.end()) continue;
                    for (unsigned int v = f->second; v != kNone; v = next_[v]) {
                        const Vec d = Sub(points_[v], p);
                        if (Dot(d, d) <= join_ * join_) return v;
                    }
                }
        const unsigned int id = (unsigned int)points_.size();
        points_.push_back(p);
        auto slot = cells_.emplace(c, kNone).first;
        next_.push_back(slot->second);
        slot->second = id;
        return id;
    }
    const std::vector<Vec>& Points() const { return points_; }

private:
    static constexpr unsigned int kNone = ~0u;
    double join_;
    std::unordered_map<Cell, unsigned int, CellHash> cells_;
    std::vector<Vec> points_;
    std::vector<unsigned int> next_;
};

// A corner on an edge: where along it (0 to 1), the square of its distance
// from it.
struct OnEdge {
    double t, off2;
    unsigned int v;
};

// Which of the corners lie on an edge: a grid of cells of side h, each corner
// filed in every cell its ball of the join distance reaches; an edge looks in the cells it
// passes through.
class OnEdges {
public:
    OnEdges(const std::vector<Vec>& points, const std::vector<unsigned int>& which, double h, double join)
        : points_(points), h_(h), join_(join) {
        for (unsigned int v : which) {
            const Vec& p = points[v];
            const long long x0 = Index(p.x - join), x1 = Index(p.x + join), y0 = Index(p.y - join),
                            y1 = Index(p.y + join), z0 = Index(p.z - join), z1 = Index(p.z + join);
            for (long long x = x0; x <= x1; x++)
                for (long long y = y0; y <= y1; y++)
                    for (long long z = z0; z <= z1; z++) filed_.push_back({CellKey(x, y, z), v});
        }
        std::sort(filed_.begin(), filed_.end());
    }
    // The corners other than a and b that lie on the edge a-b strictly
    // between its ends, in their order along it, into `on`.
    void Along(unsigned int a, unsigned int b, std::vector<OnEdge>& on) const {
        on.clear();
        const Vec A = points_[a], B = points_[b], AB = Sub(B, A);
        const double l2 = Dot(AB, AB), l = std::sqrt(l2);
        if (!(l > 2.0 * join_)) return;
        long long c[3] = {Index(A.x), Index(A.y), Index(A.z)};
        const long long end[3] = {Index(B.x), Index(B.y), Index(B.z)};
        const double from[3] = {A.x, A.y, A.z}, d[3] = {AB.x, AB.y, AB.z};
        long long step[3];
        double tMax[3], tDelta[3];
        for (int k = 0; k < 3; k++) {
            step[k] = d[k] > 0.0 ? 1 : d[k] < 0.0 ? -1 : 0;
            if (step[k] == 0) {
                tMax[k] = tDelta[k] = HUGE_VAL;
                continue;
            }
            const double boundary = (double)(c[k] + (step[k] > 0 ? 1 : 0)) * h_;
            tMax[k] = (boundary - from[k]) / d[k];
            tDelta[k] = h_ / std::fabs(d[k]);
        }
        for (;;) {
            const uint64_t key = CellKey(c[0], c[1], c[2]);
            auto it = std::lower_bound(filed_.begin(), filed_.end(), std::make_pair(key, 0u));
            for (; it != filed_.end() && it->first == key; ++it) {
                const unsigned int v = it->second;
                if (v == a || v == b) continue;
                const Vec AV = Sub(points_[v], A);
                const double t = Dot(AV, AB) / l2;
                if (!(t * l > join_ && (1.0 - t) * l > join_)) continue;
                const Vec off = {AV.x - t * AB.x, AV.y - t * AB.y, AV.z - t * AB.z};
                if (Dot(off, off) <= join_ * join_) on.push_back({t, Dot(off, off), v});
            }
            if (c[0] == end[0] && c[1] == end[1] && c[2] == end[2]) break;
            const int k = tMax[0] < tMax[1] ? (tMax[0] < tMax[2] ? 0 : 2) : (tMax[1] < tMax[2] ? 1 : 2);
            // Past the far end by rounding: the end's cell was passed.
            if (tMax[k] > 1.0 + 1e-9) break;
            c[k] += step[k];
            tMax[k] += tDelta[k];
        }
        std::sort(on.begin(), on.end(), [](const OnEdge& x, const OnEdge& y) { return x.t < y.t || (x.t == y.t && x.v < y.v); });
        on.erase(std::unique(on.begin(), on.end(), [](const OnEdge& x, const OnEdge& y) { return x.v == y.v; }), on.end());
    }

private:
    long long Index(double x) const { return (long long)std::floor(x / h_); }
    const std::vector<Vec>& points_;
    double h_, join_;
    std::vector<std::pair<uint64_t, unsigned int>> filed_;
};

struct Edge {
    unsigned int lo, hi, plane;
    bool forward;  // drawn from lo to hi
};


// Pairs off edges of the same corners: a plane that runs along one both
// ways (the seam of a polygon drawn around a hole, a sliver of no width)
// leaves it; else two planes must share it, noted in `next` with whether
// they run along it the same way. An edge of one plane only goes to
// `loose` (where given; else it is no closed surface), one of three or more
// planes is no closed surface.
bool Pair(std::vector<Edge>& edges, std::vector<std::vector<std::pair<unsigned int, bool>>>& next,
          std::vector<Edge>* loose) {
    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
        return x.lo != y.lo ? x.lo < y.lo
                            : x.hi != y.hi ? x.hi < y.hi : x.plane != y.plane ? x.plane < y.plane : x.forward < y.forward;
    });
    std::vector<Edge> left;
    for (size_t k = 0; k < edges.size();) {
        size_t e = k;
        while (e < edges.size() && edges[e].lo == edges[k].lo && edges[e].hi == edges[k].hi) e++;
        left.clear();
        for (size_t j = k; j < e;) {
            size_t f = j;
            unsigned int ways[2] = {0, 0};
            while (f < e && edges[f].plane == edges[j].plane) ways[edges[f++].forward]++;
            if (ways[0] + ways[1] > 1 && ways[0] != ways[1]) return false;
            if (ways[0] != ways[1]) left.push_back(edges[j]);
            j = f;
        }
        k = e;
        if (left.size() == 1) {
            if (!loose) return false;
            loose->push_back(left[0]);
        } else if (left.size() == 2) {
            const bool same = left[0].forward == left[1].forward;
            next[left[0].plane].push_back({left[1].plane, same});
            next[left[1].plane].push_back({left[0].plane, same});
        } else if (!left.empty()) {
            return false;
        }
    }
    return true;
}

// Whether the planes are one closed surface with corners `join` apart or
// nearer taken as one; then flip[i] turns plane i (+1 as drawn, -1 the other
// way, 0 for one of no area) so that all face the same way.
bool OneSurface(TPlane* const* planes, unsigned int count, const double lo[3], double extent, size_t corners,
                double join, std::vector<signed char>& flip) {
    auto at = [lo](const TPoint3D& p) { return Vec{p.x - lo[0], p.y - lo[1], p.z - lo[2]}; };
    Welder welder(corners, join);
    std::vector<std::vector<unsigned int>> loops(count);
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes[i];
        if (pl->NumTriang == 0 || pl->NumVert < 3) continue;
        std::vector<unsigned int>& loop = loops[i];
        for (unsigned int k = 0; k < pl->NumVert; k++) {
            const unsigned int v = welder.Add(at(pl->GetVertex((int)k)));
            if (loop.empty() || loop.back() != v) loop.push_back(v);
        }
        while (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
    }
    const std::vector<Vec>& points = welder.Points();

    // The edges as drawn, each from lo to hi or back.
    std::vector<Edge> drawn;
    for (unsigned int i = 0; i < count; i++) {
        const std::vector<unsigned int>& loop = loops[i];
        if (loop.size() < 2) continue;
        for (size_t k = 0; k < loop.size(); k++) {
            const unsigned int a = loop[k], b = loop[(k + 1) % loop.size()];
            drawn.push_back({std::min(a, b), std::max(a, b), i, a < b});
        }
    }
    if (drawn.empty()) return false;

    // Every piece of an edge shared by two planes, each plane turned (flip)
    // so that the two run along it in opposite ways, all hanging together.
    // Where faces were cut into slivers narrower than `join`, a corner may
    // lie on several edges, and which of them it splits is a matter of
    // reading. Three readings are tried, each of which finds the surface
    // closed to within `join` if it finds it closed at all:
    //  0. every edge split at every corner on it;
    //  1. the edges that two planes share as drawn paired first, and only
    //     those left over (where neighbouring faces were cut differently)
    //     split at the corners of those left over;
    //  2. as 1, each corner splitting only the edge it lies nearest.
    std::vector<std::vector<std::pair<unsigned int, bool>>> next(count);
    std::vector<Edge> edges, loose;
    std::vector<OnEdge> on;
    std::vector<unsigned int> ends, queue;
    std::vector<std::pair<double, size_t>> nearest;
    auto reading = [&](int way) {
        for (auto& n : next) n.clear();
        loose.clear();
        if (way == 0) {
            loose = drawn;
        } else {
            edges = drawn;
            if (!Pair(edges, next, &loose)) return false;
        }
        if (!loose.empty()) {
            ends.clear();
            for (const Edge& e : loose) ends.push_back(e.lo), ends.push_back(e.hi);
            std::sort(ends.begin(), ends.end());
            ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
            // The grid's cells: as many as corners, over the box (a corner
            // looks at a few dozen others where they crowd along lines), and
            // no more than lets the edges all told pass through 64 cells each.
            double total = 0.0;
            for (const Edge& e : loose) {
                const Vec d = Sub(points[e.hi], points[e.lo]);
                total += std::sqrt(Dot(d, d));
            }
            const double h = std::max({extent / (2.0 * std::cbrt((double)ends.size())),
                                       total / (64.0 * (double)loose.size()), extent * 1e-6, 8.0 * join});
            const OnEdges onEdges(points, ends, h, join);
            nearest.assign(way == 2 ? points.size() : 0, {HUGE_VAL, loose.size()});
            if (way == 2)
                for (size_t k = 0; k < loose.size(); k++) {
                    onEdges.Along(loose[k].lo, loose[k].hi, on);
                    for (const OnEdge& o : on)
                        if (o.off2 < nearest[o.v].first) nearest[o.v] = {o.off2, k};
                }
            edges.clear();
            for (size_t k = 0; k < loose.size(); k++) {
                const Edge& e = loose[k];
                onEdges.Along(e.lo, e.hi, on);
                unsigned int from = e.lo;
                for (size_t j = 0; j <= on.size(); j++) {
                    if (j < on.size() && way == 2 && nearest[on[j].v].second != k) continue;
                    const unsigned int to = j < on.size() ? on[j].v : e.hi;
                    edges.push_back({std::min(from, to), std::max(from, to), e.plane, e.forward == (from < to)});
                    from = to;
                }
            }
            if (!Pair(edges, next, nullptr)) return false;
        }
        std::fill(flip.begin(), flip.end(), 0);
        bool first = true;
        for (unsigned int i = 0; i < count; i++) {
            if (next[i].empty() || flip[i] != 0) continue;
            // Hanging together: one surface only.
            if (!first) return false;
            first = false;
            flip[i] = 1;
            queue.assign(1, i);
            for (size_t q = 0; q < queue.size(); q++) {
                const unsigned int p = queue[q];
                for (const auto& n : next[p]) {
                    const signed char want = n.second ? (signed char)-flip[p] : flip[p];
                    if (flip[n.first] == 0) {
                        flip[n.first] = want;
                        queue.push_back(n.first);
                    } else if (flip[n.first] != want) {
                        return false;
                    }
                }
            }
        }
        return true;
    };
    return reading(0) || reading(1) || reading(2);

}

}  // namespace

bool ClosedMesh::Build(TPlane* const* planes, unsigned int count) {
    outward_.assign(count, 0);
    volume_ = 0.0;
    // The corners, taken from the lowest corner of the planes' box.
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    size_t corners = 0;
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes[i];
        if (pl->NumTriang == 0 || pl->NumVert < 3) continue;
        for (unsigned int k = 0; k < pl->NumVert; k++) {
            const TPoint3D p = pl->GetVertex((int)k);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
            const double v[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
        }
        corners += pl->NumVert;
    }
    if (corners == 0) return false;
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    auto at = [&lo](const TPoint3D& p) { return Vec{p.x - lo[0], p.y - lo[1], p.z - lo[2]}; };

    std::vector<signed char> flip(count, 0);
    bool closed = false;
    for (double join : kJoins)
        if (extent > 100.0 * join && OneSurface(planes, count, lo, extent, corners, join, flip)) {
            closed = true;
            break;
        }
    if (!closed) return false;

    // The volume: each plane's corners fanned, with the origin at the
    // middle of the box.
    const Vec mid = {0.5 * (hi[0] - lo[0]), 0.5 * (hi[1] - lo[1]), 0.5 * (hi[2] - lo[2])};
    std::vector<double> way(count, 0.0);
    double volume = 0.0;
    for (unsigned int i = 0; i < count; i++) {
        if (flip[i] == 0) continue;
        const TPlane* pl = planes[i];
        const Vec p0 = Sub(at(pl->GetVertex(0)), mid);
        double sum = 0.0;
        Vec area = {0.0, 0.0, 0.0};
        for (unsigned int k = 1; k + 1 < pl->NumVert; k++) {
            const Vec c = Cross(Sub(at(pl->GetVertex((int)k)), mid), Sub(at(pl->GetVertex((int)k + 1)), mid));
            sum += Dot(p0, c);
            const Vec e = Cross(Sub(at(pl->GetVertex((int)k)), at(pl->GetVertex(0))),
                                Sub(at(pl->GetVertex((int)k + 1)), at(pl->GetVertex(0))));
            area = {area.x + e.x, area.y + e.y, area.z + e.z};
        }
        volume += flip[i] * sum / 6.0;
        way[i] = Dot(area, {pl->normal.x, pl->normal.y, pl->normal.z});
    }
    if (!(std::fabs(volume) > 1e-12 * extent * extent * extent)) return false;
    const int out = volume > 0.0 ? 1 : -1;
    for (unsigned int i = 0; i < count; i++)
        if (flip[i] != 0 && std::fabs(way[i]) > 0.0) outward_[i] = (signed char)(out * flip[i] * (way[i] > 0.0 ? 1 : -1));
    volume_ = std::fabs(volume);
    return true;
}
