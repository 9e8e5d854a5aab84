// Whether the planes of a room, as drawn, are one closed surface: their
// corners welded, their edges split where corners of other planes lie on
// them, and each piece of an edge shared by exactly two planes (or, from
// the drawing's own distance on, cancelled by the planes on it, needles
// beside two).
#include "ClosedMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TVector.h"

namespace {

// Corners within the join distance are one, and a corner that near an
// edge lies on it. Tried in turn: what coordinates written with five or six
// decimals round to; a finer one, where fans of slivers a few micrometres
// wide would put a corner on the edges of several; a coarser one, where
// rounding far from the origin put corners of one edge that far apart;
// then, where the caller closes wider gaps, what two roundings of one
// point may lie apart as the drawing's coordinates are written (never
// under kRounded), and the caller's widest.
const double kJoins[] = {1e-5, 2e-6, 5e-5};
const double kRounded = 2e-4;

// What a reading of the planes found: one closed surface; a piece of an
// edge that only one plane has; or else no closed surface.
enum class Reading { kClosed, kEdgeOfOne, kOther };

// A corner taken from the lowest corner `lo` of the planes' box.
TVector From(const double lo[3], const TPoint3D& p) { return TVector(p.x - lo[0], p.y - lo[1], p.z - lo[2]); }

using Cell = std::array<long long, 3>;
struct CellHash {
    size_t operator()(const Cell& c) const {
        uint64_t h = 1469598103934665603ull;
        for (long long v : c) h = (h ^ (uint64_t)v) * 1099511628211ull;
        return (size_t)(h ^ (h >> 29));
    }
};

// The corners, each the first of those within `join` of it.
class Welder {
public:
    Welder(size_t expected, double join) : join_(join) { cells_.reserve(expected); }
    unsigned int Add(const TVector& p) {
        const Cell c = {(long long)std::floor(p.x / join_), (long long)std::floor(p.y / join_),
                        (long long)std::floor(p.z / join_)};
        for (long long dx = -1; dx <= 1; dx++)
            for (long long dy = -1; dy <= 1; dy++)
                for (long long dz = -1; dz <= 1; dz++) {
                    const auto f = cells_.find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (f == cells_.end()) continue;
                    for (unsigned int v = f->second; v != kNone; v = next_[v]) {
                        const TVector d = points_[v] - p;
                        if (d * d <= join_ * join_) return v;
                    }
                }
        const unsigned int id = (unsigned int)points_.size();
        points_.push_back(p);
        auto slot = cells_.emplace(c, kNone).first;
        next_.push_back(slot->second);
        slot->second = id;
        return id;
    }
    const std::vector<TVector>& Points() const { return points_; }

private:
    static constexpr unsigned int kNone = ~0u;
    double join_;
    std::unordered_map<Cell, unsigned int, CellHash> cells_;
    std::vector<TVector> points_;
    std::vector<unsigned int> next_;
};

// A corner on an edge: where along it (0 to 1), the square of its distance
// from it.
struct OnEdge {
    double t, off2;
    unsigned int v;
};

// Which of the corners lie on an edge: a tree of boxes around the corners,
// halved along their longest side down to a few corners each; an edge looks
// in the boxes it passes within the join distance of. However the corners
// crowd (along the edge of a fan, in a small object in a large hall, in a
// plane drawn far away), an edge looks at the corners near it only.
class OnEdges {
public:
    OnEdges(const std::vector<TVector>& points, double join) : points_(points), join_(join) {
        order_.resize(points.size());
        for (unsigned int v = 0; v < points.size(); v++) order_[v] = v;
        nodes_.reserve(2 * points.size() / kLeaf + 2);
        Split(0, (unsigned int)points.size());
    }
    // The corners other than a and b that lie on the edge a-b strictly
    // between its ends, in their order along it, into `on`; `stack` is the
    // walk's own. Every corner lies further than the join distance from
    // both ends (it would be welded to them otherwise), however near one
    // of them along the edge.
    // `reach`: how near the edge a corner must lie (the join distance where
    // not given). Past `most` corners the walk stops, with more than `most`
    // in `on`.
    void Along(unsigned int a, unsigned int b, std::vector<OnEdge>& on, std::vector<unsigned int>& stack,
               double reach = 0.0, size_t most = SIZE_MAX) const {
        on.clear();
        if (!(reach > join_)) reach = join_;
        const TVector A = points_[a], AB = points_[b] - A;
        const double l2 = AB * AB, l = std::sqrt(l2);
        if (!(l > 2.0 * join_) || nodes_.empty()) return;
        const double from[3] = {A.x, A.y, A.z}, d[3] = {AB.x, AB.y, AB.z};
        stack.assign(1, 0u);
        while (!stack.empty()) {
            const Node& n = nodes_[stack.back()];
            stack.pop_back();
            // Whether the edge passes through the box grown by the join
            // distance: the part of it within each slab.
            double t0 = 0.0, t1 = 1.0;
            for (int k = 0; k < 3 && t0 <= t1; k++) {
                const double lo = n.lo[k] - reach, hi = n.hi[k] + reach;
                if (d[k] == 0.0) {
                    if (from[k] < lo || from[k] > hi) t0 = 2.0;
                    continue;
                }
                double u = (lo - from[k]) / d[k], w = (hi - from[k]) / d[k];
                if (u > w) std::swap(u, w);
                t0 = std::max(t0, u);
                t1 = std::min(t1, w);
            }
            if (t0 > t1) continue;
            if (n.left != 0) {
                stack.push_back(n.left);
                stack.push_back(n.left + 1);
                continue;
            }
            for (unsigned int k = n.begin; k < n.end; k++) {
                const unsigned int v = order_[k];
                if (v == a || v == b) continue;
                const TVector AV = points_[v] - A;
                const double t = AV * AB / l2;
                if (!(t > 0.0 && t < 1.0)) continue;
                const TVector off = AV - AB * t;
                if (off * off <= reach * reach) on.push_back({t, off * off, v});
                if (on.size() > most) return;
            }
        }
        std::sort(on.begin(), on.end(), [](const OnEdge& x, const OnEdge& y) { return x.t < y.t || (x.t == y.t && x.v < y.v); });
    }

private:
    static constexpr unsigned int kLeaf = 8;
    struct Node {
        double lo[3], hi[3];
        unsigned int begin, end, left;  // left: the first of two children, 0 for a leaf
    };
    void Split(unsigned int begin, unsigned int end) {
        const unsigned int at = (unsigned int)nodes_.size();
        nodes_.push_back({{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, begin, end, 0});
        // Breadth first, so that the two children of a node lie side by side.
        std::vector<unsigned int> queue(1, at);
        for (size_t q = 0; q < queue.size(); q++) {
            Node& n = nodes_[queue[q]];
            for (unsigned int k = n.begin; k < n.end; k++) {
                const TVector& p = points_[order_[k]];
                const double c[3] = {p.x, p.y, p.z};
                for (int x = 0; x < 3; x++) n.lo[x] = std::min(n.lo[x], c[x]), n.hi[x] = std::max(n.hi[x], c[x]);
            }
            if (n.end - n.begin <= kLeaf) continue;
            int axis = 0;
            for (int x = 1; x < 3; x++)
                if (n.hi[x] - n.lo[x] > n.hi[axis] - n.lo[axis]) axis = x;
            const unsigned int b = n.begin, e = n.end, mid = b + (e - b) / 2;
            auto coordinate = [this, axis](unsigned int v) {
                const TVector& p = points_[v];
                return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
            };
            std::nth_element(order_.begin() + b, order_.begin() + mid, order_.begin() + e,
                             [&](unsigned int x, unsigned int y) { return coordinate(x) < coordinate(y); });
            const unsigned int left = (unsigned int)nodes_.size();
            nodes_[queue[q]].left = left;
            nodes_.push_back({{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, b, mid, 0});
            nodes_.push_back({{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, mid, e, 0});
            queue.push_back(left);
            queue.push_back(left + 1);
        }
    }
    const std::vector<TVector>& points_;
    double join_;
    std::vector<unsigned int> order_;
    std::vector<Node> nodes_;
};

// A plane without triangles, or whose normal is no direction, stands for
// nothing.
bool Counts(const TPlane* pl) {
    return pl->NumTriang > 0 && pl->NumVert >= 3 && std::isfinite(pl->normal.x) && std::isfinite(pl->normal.y) &&
           std::isfinite(pl->normal.z);
}

struct Edge {
    unsigned int lo, hi, plane;
    bool forward;  // drawn from lo to hi
};

// Past the last of the pieces sorted by their corners that are the same
// piece as edges[k].
size_t PieceEnd(const std::vector<Edge>& edges, size_t k) {
    size_t e = k;
    while (e < edges.size() && edges[e].lo == edges[k].lo && edges[e].hi == edges[k].hi) e++;
    return e;
}


// A piece of an edge after the corners are welded: the planes left on it
// (the first two), how many, and whether a plane runs along it both ways
// unevenly.
struct Shared {
    Edge a, b;
    unsigned int left;
    bool bad;
    unsigned int many;  // where more than two planes are left: their group in Many, else kFew
};
const unsigned int kFew = ~0u;

// The planes left on pieces of edges that more than two have: for each such
// piece, its planes and which way each runs along it, one after another.
struct Many {
    std::vector<unsigned int> begin;
    std::vector<std::pair<unsigned int, bool>> planes;
};

// Whether the planes on piece g of `many`, each running along it as
// way(plane, forward) says (+1 or -1, turned), cancel there, or else those
// that are no needles (needle(plane)) do: a needle lies folded along its
// line, and where the edges beside it are split otherwise than its own (at
// a tip further off them than the join distance), it is left on one piece
// once, and on the next once the other way. It closes nothing either way.
template <class Way, class Needle>
bool Cancels(const Many& many, unsigned int g, Way way, Needle needle) {
    int all = 0, wide = 0;
    for (unsigned int k = many.begin[g]; k < many.begin[g + 1]; k++) all += way(many.planes[k].first, many.planes[k].second);
    if (all == 0) return true;
    for (unsigned int k = many.begin[g]; k < many.begin[g + 1]; k++)
        if (!needle(many.planes[k].first)) wide += way(many.planes[k].first, many.planes[k].second);
    return wide == 0;
}

// Of the pieces that one plane alone has: those around a crack no wider
// than `width`, which the surface closes over. Such pieces hang together
// at their corners, and each is no longer than `width` or runs along
// another of them, across from it within `width` all along: the needle
// left where an exporter's sliver triangle was dropped as having no area,
// a crack between faces rounded apart. A gap wider than that, a hole whose
// sides are longer, a panel's outline or an open side are no crack.
// `along` gets, for each such piece that runs along another, the other.
std::vector<char> Cracks(const std::vector<Shared>& shared, const std::vector<TVector>& points, double width,
                         std::vector<std::pair<unsigned int, unsigned int>>& along) {
    std::vector<char> crack(shared.size(), 0);
    along.clear();
    std::vector<std::pair<unsigned int, unsigned int>> found;
    if (!(width > 0.0)) return crack;
    // The pieces of one plane alone, in sets that share corners.
    std::vector<unsigned int> lone, parent(points.size());
    for (size_t k = 0; k < shared.size(); k++)
        if (shared[k].left == 1 && !shared[k].bad) lone.push_back((unsigned int)k);
    if (lone.empty()) return crack;
    for (unsigned int v = 0; v < parent.size(); v++) parent[v] = v;
    auto root = [&parent](unsigned int v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (unsigned int k : lone) {
        const unsigned int a = root(shared[k].a.lo), b = root(shared[k].a.hi);
        if (a != b) parent[b] = a;
    }
    std::sort(lone.begin(), lone.end(), [&](unsigned int x, unsigned int y) {
        const unsigned int rx = root(shared[x].a.lo), ry = root(shared[y].a.lo);
        return rx != ry ? rx < ry : x < y;
    });
    // Sets of more pieces than this are the outline of an opening.
    const size_t kMostPieces = 512;
    // Pieces run along one another when their directions differ by less
    // than 30 degrees, either way.
    const double kAlong = 0.866;
    for (size_t b = 0; b < lone.size();) {
        size_t e = b;
        const unsigned int r = root(shared[lone[b]].a.lo);
        while (e < lone.size() && root(shared[lone[e]].a.lo) == r) e++;
        bool thin = e - b <= kMostPieces;
        found.clear();
        for (size_t k = b; k < e && thin; k++) {
            const TVector A = points[shared[lone[k]].a.lo], B = points[shared[lone[k]].a.hi];
            const double length = Module(B - A);
            if (length <= width) continue;
            const TVector d = (B - A) / length;
            for (double t : {0.25, 0.5, 0.75}) {
                const TVector p = A + (B - A) * t;
                bool across = false;
                for (size_t j = b; j < e && !across; j++) {
                    if (j == k) continue;
                    const TVector C = points[shared[lone[j]].a.lo], D = points[shared[lone[j]].a.hi];
                    const TVector cd = D - C;
                    const double l2 = cd * cd;
                    if (!(l2 > 0.0) || std::fabs(d * cd) < kAlong * std::sqrt(l2)) continue;
                    const double u = ((p - C) * cd) / l2;
                    across = u >= 0.0 && u <= 1.0 && Module(p - (C + cd * u)) <= width;
                    if (across && t == 0.5) found.push_back({lone[k], lone[j]});
                }
                if (!across) {
                    thin = false;
                    break;
                }
            }
        }
        for (size_t k = b; k < e && thin; k++) crack[lone[k]] = 1;
        if (thin) along.insert(along.end(), found.begin(), found.end());
        b = e;
    }
    return crack;
}

// Whether the corners of a loop all lie within `join` of one line: the line
// through the corner furthest from its first corner and the corner furthest
// from that one.
bool OnALine(const std::vector<unsigned int>& loop, const std::vector<TVector>& points, double join) {
    auto furthest = [&](const TVector& from) {
        TVector best = from;
        double d2 = -1.0;
        for (unsigned int v : loop) {
            const TVector d = points[v] - from;
            if (d * d > d2) d2 = d * d, best = points[v];
        }
        return best;
    };
    const TVector a = furthest(points[loop[0]]);
    const TVector ab = furthest(a) - a;
    const double l2 = ab * ab;
    for (unsigned int v : loop) {
        const TVector ap = points[v] - a;
        const TVector off = l2 > 0.0 ? ap - ab * ((ap * ab) / l2) : ap;
        if (off * off > join * join) return false;
    }
    return true;
}

// Turns the runs of one set (planes joined by pieces of edges that two
// planes have, by edges two planes have whole and by cracks, each turned
// from its first plane: flip, run) so that on each piece that more than two
// planes have (the set's `groups` of `many`), the planes run along it as
// many times one way as the other (or, if not, those that are no needles
// do). `members`: the set's turned planes;
// `local`: scratch of one entry a run, -1 on entry and on return. The
// largest run stays as it is. A piece turns a run where it leaves it only
// one way to cancel; two runs that it leaves to cancel each other are tied.
// A run that no such piece turns (with those tied to it) cancels there on
// its own: if it is needles (every plane's corners within `thin` of a
// line), it is turned as a whole the way its largest plane lies beside the
// turned planes; otherwise it may lie either way only if it closes no space
// (its volume no more than its area times the join distance: faces folded
// onto one another).
// Returns whether every run could be turned.
bool TurnRuns(TPlane* const* planes, const Many& many, const std::vector<unsigned int>& groups,
              const std::vector<unsigned int>& members,
              const std::vector<unsigned int>& run, std::vector<int>& local,
              const std::vector<std::vector<unsigned int>>& loops, const std::vector<TVector>& points, double join,
              double thin, std::vector<signed char>& flip) {
    // The runs of the set, numbered from 0, and their sizes.
    std::vector<unsigned int> size, ids;
    for (unsigned int i : members) {
        if (local[run[i]] < 0) local[run[i]] = (int)size.size(), size.push_back(0), ids.push_back(run[i]);
        size[(size_t)local[run[i]]]++;
    }
    const size_t n = size.size();
    std::vector<signed char> turn(n, 0);
    turn[(size_t)(std::max_element(size.begin(), size.end()) - size.begin())] = 1;
    auto done = [&](bool ok) {
        for (unsigned int id : ids) local[id] = -1;
        return ok;
    };
    // The pieces: how much each run runs along each, as turned.
    std::vector<std::vector<std::pair<size_t, int>>> pieces;
    for (unsigned int g : groups) {
        std::vector<std::pair<size_t, int>> ways;
        for (unsigned int k = many.begin[g]; k < many.begin[g + 1]; k++) {
            const auto& x = many.planes[k];
            if (flip[x.first] == 0) return done(false);
            const size_t r = (size_t)local[run[x.first]];
            const int w = flip[x.first] * (x.second ? 1 : -1);
            auto at = std::find_if(ways.begin(), ways.end(), [r](const std::pair<size_t, int>& y) { return y.first == r; });
            if (at == ways.end())
                ways.push_back({r, w});
            else
                at->second += w;
        }
        ways.erase(std::remove_if(ways.begin(), ways.end(), [](const std::pair<size_t, int>& y) { return y.second == 0; }),
                   ways.end());
        if (!ways.empty()) pieces.push_back(ways);
    }
    // A piece with one run not yet turned turns it; so does a piece whose
    // turned runs leave as much to cancel as the runs not yet turned run
    // along it, all of these then turned against the rest. A piece on which
    // the turned runs cancel and two runs not yet turned run along it as
    // often ties the two: turned, they cancel as well (`ties`: the two runs
    // and whether they turn alike), and once one of them is turned, so is
    // the other.
    std::vector<std::pair<std::pair<size_t, size_t>, bool>> ties;
    auto follow = [&]() {
        bool any = false;
        for (bool again = true; again;) {
            again = false;
            for (const auto& t : ties) {
                const size_t a = t.first.first, b = t.first.second;
                if ((turn[a] == 0) == (turn[b] == 0)) continue;
                if (turn[a] == 0)
                    turn[a] = (signed char)(t.second ? turn[b] : -turn[b]);
                else
                    turn[b] = (signed char)(t.second ? turn[a] : -turn[a]);
                again = any = true;
            }
        }
        return any;
    };
    std::vector<char> tied(pieces.size(), 0);
    for (bool more = true; more;) {
        more = false;
        for (size_t p = 0; p < pieces.size(); p++) {
            const auto& ways = pieces[p];
            int known = 0, w = 0, open = 0;
            size_t unknowns = 0, unknown = n, other = n;
            int ow = 0;
            for (const auto& y : ways)
                if (turn[y.first] != 0)
                    known += turn[y.first] * y.second;
                else
                    other = unknown, ow = w, unknown = y.first, w = y.second, unknowns++, open += std::abs(y.second);
            if (unknowns == 0) continue;
            if (unknowns == 1) {
                if (known != w && known != -w) return done(false);
                turn[unknown] = (signed char)(known == -w ? 1 : -1);
                more = true;
            } else if (std::abs(known) == open) {
                for (const auto& y : ways)
                    if (turn[y.first] == 0) turn[y.first] = (signed char)((known > 0) == (y.second > 0) ? -1 : 1);
                more = true;
            } else if (unknowns == 2 && known == 0 && std::abs(w) == std::abs(ow) && !tied[p]) {
                ties.push_back({{unknown, other}, (w > 0) != (ow > 0)});
                tied[p] = 1;
            }
        }
        more = follow() || more;
    }
    // The runs no piece turned (or that the pieces leave either way, with
    // the runs tied to them).
    if (std::find(turn.begin(), turn.end(), 0) != turn.end()) {
        std::vector<double> volume(n, 0.0), area(n, 0.0), largest(n, -1.0);
        std::vector<char> needles(n, 1);
        std::vector<unsigned int> widest(n, 0);
        const TVector origin = points[loops[members[0]][0]];
        for (unsigned int i : members) {
            const size_t r = (size_t)local[run[i]];
            if (turn[r] != 0 || loops[i].size() < 3) continue;
            if (!OnALine(loops[i], points, thin)) needles[r] = 0;
            const TVector p0 = points[loops[i][0]] - origin;
            double own = 0.0;
            for (size_t k = 2; k < loops[i].size(); k++) {
                const TVector p = points[loops[i][k - 1]] - origin, q = points[loops[i][k]] - origin;
                own += 0.5 * Module((p - p0) / (q - p0));
                volume[r] += flip[i] * (p0 * (p / q)) / 6.0;
            }
            area[r] += own;
            if (own > largest[r]) largest[r] = own, widest[r] = i;
        }
        for (size_t r = 0; r < n; r++)
            if (turn[r] == 0 && !needles[r]) {
                if (!(std::fabs(volume[r]) <= join * area[r])) return done(false);
                turn[r] = 1;
                follow();
            }
        // A run of needles is turned as a whole (its planes as its edges
        // turn them, so that needles folded onto one another still cancel),
        // the way its largest plane lies beside the turned plane that shares
        // a corner with it and lies most nearly in its plane.
        for (size_t r = 0; r < n; r++) {
            follow();
            if (turn[r] != 0) continue;
            turn[r] = 1;
            if (largest[r] < 0.0) continue;
            const unsigned int w = widest[r];
            double best = 0.0;
            for (unsigned int j : members) {
                const signed char tj = turn[(size_t)local[run[j]]];
                if ((size_t)local[run[j]] == r || tj == 0) continue;
                bool shares = false;
                for (unsigned int v : loops[j])
                    shares = shares || std::find(loops[w].begin(), loops[w].end(), v) != loops[w].end();
                if (!shares) continue;
                const double along = planes[w]->normal * planes[j]->normal;
                if (std::fabs(along) <= best) continue;
                best = std::fabs(along);
                const int want = (along > 0.0 ? 1 : -1) * flip[j] * tj;
                turn[r] = (signed char)(want * flip[w]);
            }
        }
        follow();
    }
    for (const auto& ways : pieces)
        for (const auto& y : ways)
            if (turn[y.first] == 0) return done(false);
    // Every piece cancels, needles apart.
    for (unsigned int g : groups)
        if (!Cancels(
                many, g,
                [&](unsigned int i, bool forward) { return turn[(size_t)local[run[i]]] * flip[i] * (forward ? 1 : -1); },
                [&](unsigned int i) { return OnALine(loops[i], points, thin); }))
            return done(false);
    for (unsigned int i : members) flip[i] = (signed char)(flip[i] * turn[(size_t)local[run[i]]]);
    return done(true);
}

// Which corners split an edge is decided corner by corner, at the join
// distance: where an edge runs along a line with others a few tenths of a
// millimetre off it, a corner may lie within that distance of one edge and
// just past it of the next (the sliver an exporter cuts off a face, its tip
// a hair off the edge, beside a fan of the face across it). The edges still
// cancel along the line; only the pieces differ. So a piece that one plane
// alone has (`edges` sorted by piece, each with its drawn edge in `from`) is
// cut at corners within `thin` of it where that makes it, from end to end,
// pieces it leaves to two planes or more, an even number. Returns whether
// any was.
bool ResplitLonePieces(const OnEdges& onEdges, double thin, unsigned int count, std::vector<Edge>& edges,
                       std::vector<unsigned int>& from, std::vector<OnEdge>& on, std::vector<unsigned int>& stack) {
    // The planes that share pieces hang together; a set with many pieces
    // that one plane alone has is open (a panel's outline, a wall of many
    // corners standing on a floor that is not cut at them), and what a
    // piece or two cut otherwise would close is a surface with a few.
    const unsigned int kFewLone = 16;
    std::vector<unsigned int> set(count);
    for (unsigned int i = 0; i < count; i++) set[i] = i;
    std::vector<unsigned int> lone(count, 0), loneAt;
    for (size_t k = 0; k < edges.size();) {
        const size_t e = PieceEnd(edges, k);
        if (e == k + 1) loneAt.push_back((unsigned int)k);
        for (size_t j = k + 1; j < e; j++) {
            const unsigned int a = UnionRoot(set, edges[k].plane), b = UnionRoot(set, edges[j].plane);
            if (a != b) set[b] = a;
        }
        k = e;
    }
    for (unsigned int k : loneAt) lone[UnionRoot(set, edges[k].plane)]++;
    // Whether the piece a-b, with `plane` run along it from a to b as well,
    // is left to an even number of planes, two or more: it is left to an odd
    // number now (one alone, or three). A piece that two planes share
    // already, or that `plane` shares with one other (the sliver's own
    // sides, its tip off the edge), is mended by no such cut: the cut would
    // take it from them.
    auto mends = [&](unsigned int a, unsigned int b, unsigned int plane) {
        const unsigned int lo = std::min(a, b), hi = std::max(a, b);
        auto at = std::lower_bound(edges.begin(), edges.end(), std::make_pair(lo, hi), [](const Edge& e, const std::pair<unsigned int, unsigned int>& x) {
            return e.lo != x.first ? e.lo < x.first : e.hi < x.second;
        });
        unsigned int left = 0;
        bool own = false;
        while (at != edges.end() && at->lo == lo && at->hi == hi) {
            const unsigned int q = at->plane;
            unsigned int ways[2] = {0, 0};
            for (; at != edges.end() && at->lo == lo && at->hi == hi && at->plane == q; ++at) ways[at->forward]++;
            if (q == plane) ways[a < b]++, own = true;
            left += ways[0] != ways[1];
        }
        if (!own) left++;
        return left >= 2 && left % 2 == 0;
    };
    // Corners considered along one piece, at most.
    const size_t kMost = 64;
    std::vector<Edge> added;
    std::vector<unsigned int> addedFrom, chain;
    std::vector<int> back;
    std::vector<char> removed(edges.size(), 0);
    for (unsigned int at : loneAt) {
        const Edge piece = edges[at];
        if (lone[UnionRoot(set, piece.plane)] > kFewLone) continue;
        // Along the piece as it runs.
        const unsigned int start = piece.forward ? piece.lo : piece.hi, end = piece.forward ? piece.hi : piece.lo;
        onEdges.Along(start, end, on, stack, thin, kMost);
        if (on.empty() || on.size() > kMost) continue;
        // The corners in order, the ends first and last: the chain of
        // pieces other planes have from one end to the other, if any.
        const size_t n = on.size() + 2;
        auto corner = [&](size_t j) { return j == 0 ? start : j == n - 1 ? end : on[j - 1].v; };
        back.assign(n, -1);
        back[0] = 0;
        for (size_t j = 1; j < n; j++)
            for (size_t i = j; i-- > 0;)
                if (back[i] >= 0 && corner(i) != corner(j) && mends(corner(i), corner(j), piece.plane)) {
                    back[j] = (int)i;
                    break;
                }
        if (back[n - 1] < 0) continue;
        chain.clear();
        for (size_t j = n - 1; j != 0; j = (size_t)back[j]) chain.push_back((unsigned int)j);
        if (chain.size() < 2) continue;
        removed[at] = 1;
        for (size_t c = chain.size(); c-- > 0;) {
            const unsigned int a = corner(c + 1 < chain.size() ? chain[c + 1] : 0), b = corner(chain[c]);
            added.push_back({std::min(a, b), std::max(a, b), piece.plane, a < b});
            addedFrom.push_back(from[at]);
        }
    }
    if (added.empty()) return false;
    size_t kept = 0;
    for (size_t k = 0; k < edges.size(); k++)
        if (!removed[k]) edges[kept] = edges[k], from[kept] = from[k], kept++;
    edges.resize(kept);
    from.resize(kept);
    edges.insert(edges.end(), added.begin(), added.end());
    from.insert(from.end(), addedFrom.begin(), addedFrom.end());
    return true;
}

// What one reading of the active planes, with corners `join` apart or
// nearer taken as one, found of each set of planes that hang together by
// their edges: `part` holds each active plane's set (the root of its
// union), `reading` each set's verdict by its root, and flip[i] turns plane
// i (+1 as drawn, -1 the other way) so that all of a closed set face the
// same way. `inexact` marks the planes that hang on by more than edges
// shared whole, corner for corner as drawn: a corner welded to another a
// little apart, an edge split at a corner of another plane, a crack, or
// pieces read as cancelling. `pieces` gets the pieces of the edges: each
// edge split at the corners on it.
void ReadParts(TPlane* const* planes, unsigned int count, const std::vector<char>& active, const double lo[3],
               size_t corners, double join, std::vector<unsigned int>& part, std::vector<Reading>& reading,
               std::vector<signed char>& flip, std::vector<char>& edgeOfOne, std::vector<char>& bare,
               std::vector<char>& inexact, std::vector<std::vector<unsigned int>>& loops, std::vector<TVector>& welded,
               std::vector<Edge>& pieces, double crackWidth, bool manyWays) {
    Welder welder(corners, join);
    loops.assign(count, {});
    inexact.assign(count, manyWays ? 1 : 0);
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes[i];
        if (!active[i]) continue;
        std::vector<unsigned int>& loop = loops[i];
        for (unsigned int k = 0; k < pl->NumVert; k++) {
            const TVector p = From(lo, pl->GetVertex((int)k));
            const unsigned int v = welder.Add(p);
            const TVector w = welder.Points()[v];
            if (w.x != p.x || w.y != p.y || w.z != p.z) inexact[i] = 1;
            if (loop.empty() || loop.back() != v) loop.push_back(v);
        }
        while (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
    }
    const std::vector<TVector>& points = welder.Points();
    welded = points;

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

    // Every edge split at every corner on it (where neighbouring faces were
    // cut differently); every piece of an edge then shared by two planes.
    const OnEdges onEdges(points, join);
    std::vector<Edge> edges;
    std::vector<unsigned int> from;  // the drawn edge of each piece
    std::vector<OnEdge> on;
    std::vector<unsigned int> stack;
    for (unsigned int d = 0; d < drawn.size(); d++) {
        const Edge& e = drawn[d];
        onEdges.Along(e.lo, e.hi, on, stack);
        if (!on.empty()) inexact[e.plane] = 1;
        unsigned int at = e.lo;
        for (size_t j = 0; j <= on.size(); j++) {
            const unsigned int to = j < on.size() ? on[j].v : e.hi;
            if (to == at) continue;
            edges.push_back({std::min(at, to), std::max(at, to), e.plane, e.forward == (at < to)});
            from.push_back(d);
            at = to;
        }
    }
    // The pieces in order (each with its drawn edge, where that is asked).
    auto byPiece = [](const Edge& a, const Edge& b) {
        return a.lo != b.lo ? a.lo < b.lo : a.hi != b.hi ? a.hi < b.hi : a.plane != b.plane ? a.plane < b.plane : a.forward < b.forward;
    };
    // With each its drawn edge.
    auto sortWithDrawn = [&]() {
        std::vector<unsigned int> order(edges.size());
        for (unsigned int k = 0; k < order.size(); k++) order[k] = k;
        std::sort(order.begin(), order.end(), [&](unsigned int x, unsigned int y) { return byPiece(edges[x], edges[y]); });
        std::vector<Edge> sorted(edges.size());
        std::vector<unsigned int> sortedFrom(edges.size());
        for (size_t k = 0; k < order.size(); k++) sorted[k] = edges[order[k]], sortedFrom[k] = from[order[k]];
        edges.swap(sorted);
        from.swap(sortedFrom);
    };
    if (!manyWays)
        std::sort(edges.begin(), edges.end(), byPiece);
    else
        sortWithDrawn();
    // The widest gap closed (or the join distance).
    const double thin = std::max(join, crackWidth);
    // Where pieces are read as cancelling (manyWays), a piece that one plane
    // alone has may be cut where the edges along it were split otherwise.
    if (manyWays && ResplitLonePieces(onEdges, thin, count, edges, from, on, stack)) sortWithDrawn();
    // Whether a plane is a needle: its corners all within `thin` of a line.
    std::vector<signed char> needle(manyWays ? count : 0, -1);
    auto isNeedle = [&](unsigned int i) {
        if (needle[i] < 0) needle[i] = OnALine(loops[i], points, thin) ? 1 : 0;
        return needle[i] == 1;
    };
    // The drawn edges with a piece that more than two planes that are no
    // needles have (crowded).
    std::vector<char> crowded(manyWays ? drawn.size() : 0, 0);

    // The sets: planes that share a piece of an edge hang together. A plane
    // that runs along a piece both ways (the seam of a polygon drawn around
    // a hole, a sliver of no width) leaves it.
    part.resize(count);
    for (unsigned int i = 0; i < count; i++) part[i] = i;
    std::vector<Shared> shared;
    Many many;
    std::vector<Edge> left;
    std::vector<unsigned int> bareNot;
    for (size_t k = 0; k < edges.size();) {
        const size_t e = PieceEnd(edges, k);
        left.clear();
        bool bad = false;
        for (size_t j = k; j < e;) {
            size_t f = j;
            unsigned int ways[2] = {0, 0};
            while (f < e && edges[f].plane == edges[j].plane) ways[edges[f++].forward]++;
            if (ways[0] + ways[1] > 1 && ways[0] != ways[1]) bad = true;
            if (ways[0] != ways[1]) left.push_back(edges[j]);
            j = f;
        }
        for (size_t j = k + 1; j < e; j++) {
            const unsigned int a = UnionRoot(part, edges[k].plane), b = UnionRoot(part, edges[j].plane);
            if (a != b) part[b] = a;
        }
        for (const Edge& x : left) bareNot.push_back(x.plane);
        // More than two planes on a piece: besides the two that meet there,
        // only needles (planes whose corners all lie within the widest gap
        // closed of a line) may run along it, cut as an exporter fans a
        // face from a corner over a run of points; two faces that meet
        // two others there (rooms drawn as boxes of their own, side by
        // side) are no such thing.
        unsigned int group = kFew;
        if (manyWays && left.size() > 2) {
            unsigned int wide = 0;
            for (const Edge& x : left) wide += !isNeedle(x.plane);
            if (wide > 2)
                for (size_t j = k; j < e; j++) crowded[from[j]] = 1;
            if (!bad && wide <= 2) {
                group = (unsigned int)many.begin.size();
                many.begin.push_back((unsigned int)many.planes.size());
                for (const Edge& x : left) many.planes.push_back({x.plane, x.forward});
            }
        }
        if (!left.empty() || bad)
            shared.push_back({left.empty() ? edges[k] : left[0], left.size() > 1 ? left[1] : edges[k],
                              (unsigned int)left.size(), bad, group});
        k = e;
    }
    many.begin.push_back((unsigned int)many.planes.size());  // the end of the last group
    // Where pieces are read as cancelling (manyWays), two planes that have an
    // edge whole, corner for corner, are neighbours across it (twins),
    // however corners near it split it: an exporter's fan of needles from
    // one corner over a run of points at a small angle to them has its
    // needles' edges so, each shared by two needles, and the run's points,
    // tenths of a millimetre off the needles beside them, split some and
    // not others. Not so where a piece of it is crowded: faces of two rooms
    // that meet along a line.
    std::vector<std::pair<Edge, Edge>> twins;
    if (manyWays) {
        std::vector<unsigned int> order(drawn.size());
        for (unsigned int k = 0; k < order.size(); k++) order[k] = k;
        std::sort(order.begin(), order.end(), [&](unsigned int x, unsigned int y) {
            const Edge &a = drawn[x], &b = drawn[y];
            return a.lo != b.lo ? a.lo < b.lo : a.hi != b.hi ? a.hi < b.hi : a.plane < b.plane;
        });
        // A plane that runs along the edge both ways (a needle whose far
        // corners are one) leaves it.
        for (size_t k = 0; k < order.size();) {
            size_t e = k;
            while (e < order.size() && drawn[order[e]].lo == drawn[order[k]].lo && drawn[order[e]].hi == drawn[order[k]].hi) e++;
            unsigned int planesLeft = 0;
            bool once = true, crowd = false;
            Edge pair[2];
            for (size_t j = k; j < e;) {
                size_t f = j;
                unsigned int ways[2] = {0, 0};
                while (f < e && drawn[order[f]].plane == drawn[order[j]].plane) ways[drawn[order[f++]].forward]++;
                if (ways[0] != ways[1]) {
                    if (planesLeft < 2) pair[planesLeft] = drawn[order[j]];
                    planesLeft++, once = once && ways[0] + ways[1] == 1;
                }
                j = f;
            }
            for (size_t j = k; j < e; j++) crowd = crowd || crowded[order[j]];
            if (planesLeft == 2 && once && !crowd) twins.push_back({pair[0], pair[1]});
            k = e;
        }
    }
    // Planes on the two sides of a crack hang together as over an edge.
    std::vector<std::pair<unsigned int, unsigned int>> along;
    const std::vector<char> crack = Cracks(shared, points, crackWidth, along);
    for (const auto& x : along) {
        inexact[shared[x.first].a.plane] = inexact[shared[x.second].a.plane] = 1;
        const unsigned int a = UnionRoot(part, shared[x.first].a.plane), b = UnionRoot(part, shared[x.second].a.plane);
        if (a != b) part[b] = a;
    }
    for (unsigned int i = 0; i < count; i++) part[i] = UnionRoot(part, i);

    // Each set's verdict: a piece of an edge that one plane alone has, or
    // else one that three or more share or that runs both ways unevenly.
    reading.assign(count, Reading::kClosed);
    edgeOfOne.assign(count, 0);
    bare.assign(count, 1);
    for (unsigned int i : bareNot) bare[i] = 0;
    std::vector<std::vector<std::pair<unsigned int, bool>>> next(count);
    // Across a crack, the planes on its two sides run along it in opposite
    // ways as over a shared edge. Where the pieces of edges are read as
    // cancelling (manyWays), which pieces lie across a crack from one
    // another is only a guess among needles that meet at a corner: the
    // planes are turned over their edges first, and a crack turns only
    // what they leave apart (crossings).
    std::vector<std::pair<unsigned int, std::pair<unsigned int, bool>>> crossings;
    for (const auto& x : along) {
        const Edge &a = shared[x.first].a, &b = shared[x.second].a;
        const TVector da = (points[a.hi] - points[a.lo]) * (a.forward ? 1.0 : -1.0),
                      db = (points[b.hi] - points[b.lo]) * (b.forward ? 1.0 : -1.0);
        if (a.plane == b.plane) continue;
        const bool same = da * db > 0.0;
        if (manyWays) {
            crossings.push_back({a.plane, {b.plane, same}});
            continue;
        }
        next[a.plane].push_back({b.plane, same});
        next[b.plane].push_back({a.plane, same});
    }
    for (size_t k = 0; k < shared.size(); k++) {
        const Shared& s = shared[k];
        Reading& r = reading[part[s.a.plane]];
        if (crack[k]) {
            inexact[s.a.plane] = 1;
            continue;
        }
        if (s.left == 1) edgeOfOne[part[s.a.plane]] = 1;
        if (s.many != kFew) {
            continue;
        } else if (s.bad || s.left > 2) {
            r = Reading::kOther;
        } else if (s.left == 1) {
            if (r == Reading::kClosed) r = Reading::kEdgeOfOne;
        } else {
            const bool same = s.a.forward == s.b.forward;
            next[s.a.plane].push_back({s.b.plane, same});
            next[s.b.plane].push_back({s.a.plane, same});
        }
    }
    // A set with no edge at all closes nothing.
    std::vector<char> edged(count, 0);
    for (const Edge& e : edges) edged[part[e.plane]] = 1;
    for (unsigned int i = 0; i < count; i++)
        if (active[i] && !edged[part[i]]) reading[part[i]] = Reading::kOther;

    // Each plane of a closed set turned (flip) so that every two run along
    // their edge in opposite ways.
    std::fill(flip.begin(), flip.end(), 0);
    std::vector<unsigned int> queue;
    // Each run of planes joined by pieces that two have is turned from its
    // first plane: `run` holds each turned plane's run (twins and cracks
    // join runs below).
    std::vector<unsigned int> run(count, 0);
    std::vector<unsigned int> runSet;
    std::vector<char> linked(count, 0);
    for (const auto& c : crossings) linked[c.first] = linked[c.second.first] = 1;
    for (const auto& t : twins) linked[t.first.plane] = linked[t.second.plane] = 1;
    for (unsigned int i = 0; i < count; i++) {
        if (!active[i] || (next[i].empty() && !linked[i]) || flip[i] != 0 || reading[part[i]] != Reading::kClosed) continue;
        const unsigned int id = (unsigned int)runSet.size();
        runSet.push_back(part[i]);
        flip[i] = 1;
        run[i] = id;
        queue.assign(1, i);
        for (size_t q = 0; q < queue.size(); q++) {
            const unsigned int p = queue[q];
            for (const auto& n : next[p]) {
                const signed char want = n.second ? (signed char)-flip[p] : flip[p];
                if (flip[n.first] == 0) {
                    flip[n.first] = want;
                    run[n.first] = id;
                    queue.push_back(n.first);
                } else if (flip[n.first] != want) {
                    reading[part[i]] = Reading::kOther;
                }
            }
        }
    }
    // Runs that a twin or a crack joins are one, the second turned as the
    // join turns it. Two planes that have an edge whole, corner for corner,
    // are neighbours across it, however corners near it split it; but where
    // the runs on both sides already cancel on every piece on their own
    // (two rooms that meet along a line, each with a needle of its own on
    // it), the twin joins nothing. A twin within one run must agree with
    // it; a crack there tells nothing.
    if (!crossings.empty() || !twins.empty()) {
        std::vector<char> apart(runSet.size(), 1);
        std::vector<unsigned int> up(runSet.size());
        std::vector<signed char> sign(runSet.size(), 1);  // a run's turn from the one above it
        for (unsigned int id = 0; id < up.size(); id++) up[id] = id;
        // The run a run was joined to, and its turn from it: each run on the
        // way left pointing at that one.
        std::vector<unsigned int> path;
        auto top = [&](unsigned int id, signed char& s) {
            path.clear();
            for (unsigned int at = id; up[at] != at; at = up[at]) path.push_back(at);
            const unsigned int t = path.empty() ? id : up[path.back()];
            signed char toTop = 1;
            for (size_t k = path.size(); k-- > 0;) {
                toTop = (signed char)(toTop * sign[path[k]]);
                sign[path[k]] = toTop;
                up[path[k]] = t;
            }
            s = path.empty() ? 1 : sign[id];
            return t;
        };
        // Joins the runs of a and b, b turned as a and `same` (whether the
        // two run along their edge the same way) say; `twin`: by an edge
        // they have whole.
        auto join = [&](unsigned int a, unsigned int b, bool same, bool twin) {
            if (flip[a] == 0 || flip[b] == 0) return;
            signed char sa, sb;
            const unsigned int ta = top(run[a], sa), tb = top(run[b], sb);
            // Turned, b must run against a along the edge.
            const int fa = flip[a] * sa, fb = flip[b] * sb;
            const int want = same ? -fa : fa;
            if (ta == tb) {
                if (twin && want != fb) reading[part[a]] = Reading::kOther;
                return;
            }
            if (twin && apart[run[a]] && apart[run[b]]) return;
            up[tb] = ta;
            sign[tb] = (signed char)(want == fb ? 1 : -1);
        };
        // Whether each run, with the runs its cracks join it to, cancels on
        // its own on every piece that more than two planes have.
        for (const auto& c : crossings) join(c.first, c.second.first, c.second.second, false);
        std::vector<char> apartTop(runSet.size(), 1);
        std::vector<std::pair<unsigned int, int>> ways;
        for (size_t g = 0; g + 1 < many.begin.size(); g++) {
            ways.clear();
            for (unsigned int k = many.begin[g]; k < many.begin[g + 1]; k++) {
                const auto& x = many.planes[k];
                if (flip[x.first] == 0) continue;
                signed char s;
                const unsigned int t = top(run[x.first], s);
                const int w = flip[x.first] * s * (x.second ? 1 : -1);
                auto at = std::find_if(ways.begin(), ways.end(), [t](const std::pair<unsigned int, int>& y) { return y.first == t; });
                if (at == ways.end())
                    ways.push_back({t, w});
                else
                    at->second += w;
            }
            for (const auto& y : ways)
                if (y.second != 0) apartTop[y.first] = 0;
        }
        for (unsigned int id = 0; id < up.size(); id++) {
            signed char s;
            apart[id] = apartTop[top(id, s)];
        }
        for (unsigned int id = 0; id < up.size(); id++) up[id] = id, sign[id] = 1;
        for (const auto& t : twins) join(t.first.plane, t.second.plane, t.first.forward == t.second.forward, true);
        for (const auto& c : crossings) join(c.first, c.second.first, c.second.second, false);
        for (unsigned int i = 0; i < count; i++) {
            if (flip[i] == 0) continue;
            signed char s;
            const unsigned int t = top(run[i], s);
            flip[i] = (signed char)(flip[i] * s);
            run[i] = t;
        }
        std::vector<unsigned int> kept;
        for (unsigned int id = 0; id < up.size(); id++)
            if (up[id] == id) kept.push_back(id);
        if (kept.size() < up.size()) {
            std::vector<unsigned int> renumber(up.size(), 0), sets;
            for (unsigned int k = 0; k < kept.size(); k++) renumber[kept[k]] = k, sets.push_back(runSet[kept[k]]);
            for (unsigned int i = 0; i < count; i++)
                if (flip[i] != 0) run[i] = renumber[run[i]];
            runSet.swap(sets);
        }
    }
    // A plane of a closed set that nothing turned hangs by no edge.
    for (unsigned int i = 0; i < count; i++)
        if (active[i] && !bare[i] && flip[i] == 0 && reading[part[i]] == Reading::kClosed) reading[part[i]] = Reading::kOther;
    // A set of several runs is one only over pieces that more than two
    // planes have: TurnRuns turns them so that the edges cancel there.
    std::vector<unsigned int> runs(count, 0);
    for (unsigned int id = 0; id < runSet.size(); id++) runs[runSet[id]]++;
    std::vector<int> slot(count, -1);
    std::vector<std::vector<unsigned int>> setMembers, setGroups;
    for (unsigned int i = 0; i < count; i++)
        if (active[i] && part[i] == i && reading[i] == Reading::kClosed && runs[i] > 1)
            slot[i] = (int)setMembers.size(), setMembers.emplace_back(), setGroups.emplace_back();
    if (!setMembers.empty()) {
        for (unsigned int i = 0; i < count; i++)
            if (active[i] && slot[part[i]] >= 0 && flip[i] != 0) setMembers[(size_t)slot[part[i]]].push_back(i);
        for (unsigned int g = 0; g + 1 < many.begin.size(); g++) {
            const int at = slot[part[many.planes[many.begin[g]].first]];
            if (at >= 0) setGroups[(size_t)at].push_back(g);
        }
        std::vector<int> local(runSet.size(), -1);
        for (unsigned int i = 0; i < count; i++)
            if (slot[i] >= 0 &&
                !TurnRuns(planes, many, setGroups[(size_t)slot[i]], setMembers[(size_t)slot[i]], run, local, loops, points, join, thin, flip))
                reading[i] = Reading::kOther;
    }
    // On a piece that more than two planes have, the planes, turned, must
    // run along it as many times one way as the other: the edges of a
    // closed surface cancel there as anywhere else (TurnRuns has seen to it
    // in sets of several runs), needles apart (see Cancels).
    for (size_t g = 0; g + 1 < many.begin.size(); g++) {
        if (slot[part[many.planes[many.begin[g]].first]] >= 0) continue;
        Reading& r = reading[part[many.planes[many.begin[g]].first]];
        for (unsigned int k = many.begin[g]; k < many.begin[g + 1]; k++)
            if (flip[many.planes[k].first] == 0) r = Reading::kOther;
        if (!Cancels(many, (unsigned int)g, [&](unsigned int i, bool forward) { return flip[i] * (forward ? 1 : -1); }, isNeedle))
            r = Reading::kOther;
    }
    pieces.swap(edges);
}

// Turns the planes of a set that no edge turned (turn 0) as the plane
// beside them, sharing a welded corner, whose normal lies nearest theirs
// either way: turn[m] for members[m], `flip` as the edges turned them.
void TurnSlivers(TPlane* const* planes, const std::vector<unsigned int>& members,
                 const std::vector<std::vector<unsigned int>>& loops, size_t corners, const std::vector<signed char>& flip,
                 std::vector<signed char>& turn) {
    if (std::find(turn.begin(), turn.end(), 0) == turn.end()) return;
    // The turned planes at each corner.
    std::vector<std::vector<unsigned int>> at(corners);
    for (unsigned int i : members)
        if (flip[i] != 0)
            for (unsigned int v : loops[i]) at[v].push_back(i);
    for (size_t m = 0; m < members.size(); m++) {
        if (turn[m] != 0) continue;
        const TPlane* pl = planes[members[m]];
        double best = 0.0;
        for (unsigned int v : loops[members[m]])
            for (unsigned int j : at[v]) {
                const double along = pl->normal * planes[j]->normal;
                if (std::fabs(along) > best) best = std::fabs(along), turn[m] = (signed char)(along > 0.0 ? flip[j] : -flip[j]);
            }
    }
}

// Whether two planes of a set lie on one another facing the same way. A
// closed surface passes no place twice the same way (the space behind it
// would be closed in twice): so read, a solid laid against a wall has been
// joined to the room turned inside out, where rounding split the edges they
// touch along alike. Triangles count as on one another only where they lie
// within `margin` of one plane and overlap by more than `margin` across it,
// so that neighbouring triangles and corners rounded past an edge never do.
// Needles (triangles no wider than `thin`: slivers, a strip drawn on both
// sides lying on a face) stand for no place, and planes folded back on one
// another (a panel drawn as two faces) face opposite ways. The planes
// compared are those whose boxes meet, found with a tree of boxes, facing
// within 60 degrees alike; past kFoldPairs pairs of planes or triangles
// (fans of long wide triangles all meet one another) the search stops,
// finding nothing.
constexpr double kFoldPairs = 2e7;

bool FoldsOver(TPlane* const* planes, const std::vector<unsigned int>& members, const std::vector<signed char>& turn,
               const double lo[3], double margin, double thin) {
    struct Tri {
        TVector p[3], n;
        double blo[3], bhi[3];
    };
    // Each plane's triangles (a range of `tris`), its turned normal and box.
    struct Face {
        unsigned int begin, end;
        TVector n;
        double blo[3], bhi[3];
    };
    std::vector<Tri> tris;
    std::vector<Face> faces;
    const double narrowest = std::max(2.0 * margin, thin);
    for (size_t m = 0; m < members.size(); m++) {
        if (turn[m] == 0) continue;
        const TPlane* pl = planes[members[m]];
        Face f;
        f.begin = (unsigned int)tris.size();
        f.n = pl->normal * (double)turn[m];
        for (int a = 0; a < 3; a++) f.blo[a] = HUGE_VAL, f.bhi[a] = -HUGE_VAL;
        for (unsigned int t = 0; t < pl->NumTriang; t++) {
            Tri tr;
            for (int k = 0; k < 3; k++) tr.p[k] = From(lo, pl->triangulo[t].GetVertex((unsigned)k));
            tr.n = (tr.p[1] - tr.p[0]) / (tr.p[2] - tr.p[0]);
            const double len = Module(tr.n);
            double longest = 0.0;
            for (int k = 0; k < 3; k++) longest = std::max(longest, Module(tr.p[(k + 1) % 3] - tr.p[k]));
            if (!(len > narrowest * longest)) continue;
            tr.n = tr.n / len;
            if (tr.n * pl->normal < 0.0) tr.n = tr.n * -1.0;
            tr.n = tr.n * (double)turn[m];
            for (int a = 0; a < 3; a++) tr.blo[a] = HUGE_VAL, tr.bhi[a] = -HUGE_VAL;
            for (int k = 0; k < 3; k++) {
                const double v[3] = {tr.p[k].x, tr.p[k].y, tr.p[k].z};
                for (int a = 0; a < 3; a++)
                    tr.blo[a] = std::min(tr.blo[a], v[a] - margin), tr.bhi[a] = std::max(tr.bhi[a], v[a] + margin);
            }
            for (int a = 0; a < 3; a++) f.blo[a] = std::min(f.blo[a], tr.blo[a]), f.bhi[a] = std::max(f.bhi[a], tr.bhi[a]);
            tris.push_back(tr);
        }
        f.end = (unsigned int)tris.size();
        if (f.end > f.begin) faces.push_back(f);
    }
    if (faces.size() < 2) return false;

    // The tree: each node's box and either its planes (a range of `order`)
    // or its two halves.
    struct Node {
        double blo[3], bhi[3];
        unsigned int begin, end, left = 0, right = 0;
    };
    std::vector<unsigned int> order(faces.size());
    for (unsigned int i = 0; i < order.size(); i++) order[i] = i;
    std::vector<Node> nodes;
    auto make = [&](unsigned int begin, unsigned int end) {
        Node nd;
        nd.begin = begin, nd.end = end;
        for (int a = 0; a < 3; a++) nd.blo[a] = HUGE_VAL, nd.bhi[a] = -HUGE_VAL;
        for (unsigned int k = begin; k < end; k++)
            for (int a = 0; a < 3; a++)
                nd.blo[a] = std::min(nd.blo[a], faces[order[k]].blo[a]), nd.bhi[a] = std::max(nd.bhi[a], faces[order[k]].bhi[a]);
        nodes.push_back(nd);
        return (unsigned int)nodes.size() - 1;
    };
    std::vector<unsigned int> stack{make(0, (unsigned int)faces.size())};
    while (!stack.empty()) {
        const unsigned int id = stack.back();
        stack.pop_back();
        const unsigned int begin = nodes[id].begin, end = nodes[id].end;
        if (end - begin <= 4) continue;
        int axis = 0;
        for (int a = 1; a < 3; a++)
            if (nodes[id].bhi[a] - nodes[id].blo[a] > nodes[id].bhi[axis] - nodes[id].blo[axis]) axis = a;
        const unsigned int mid = begin + (end - begin) / 2;
        std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end, [&](unsigned int x, unsigned int y) {
            return faces[x].blo[axis] + faces[x].bhi[axis] < faces[y].blo[axis] + faces[y].bhi[axis];
        });
        const unsigned int left = make(begin, mid), right = make(mid, end);
        nodes[id].left = left, nodes[id].right = right;
        stack.push_back(left), stack.push_back(right);
    }

    auto meet = [](const double alo[3], const double ahi[3], const double blo[3], const double bhi[3]) {
        for (int ax = 0; ax < 3; ax++)
            if (!(blo[ax] <= ahi[ax] && alo[ax] <= bhi[ax])) return false;
        return true;
    };
    // Whether b's corners all lie within the margin of a's plane.
    auto near = [margin](const Tri& a, const Tri& b) {
        for (int k = 0; k < 3; k++)
            if (std::fabs(a.n * (b.p[k] - a.p[0])) > margin) return false;
        return true;
    };
    // Whether a and b overlap by more than the margin across a's plane, by
    // the sides of both (the separating axes of two triangles).
    auto overlap = [margin](const Tri& a, const Tri& b) {
        for (int side = 0; side < 6; side++) {
            const Tri& s = side < 3 ? a : b;
            TVector d = (s.p[(side + 1) % 3] - s.p[side % 3]) / a.n;
            const double dl = Module(d);
            if (!(dl > 0.0)) continue;
            d = d / dl;
            double amin = HUGE_VAL, amax = -HUGE_VAL, bmin = HUGE_VAL, bmax = -HUGE_VAL;
            for (int k = 0; k < 3; k++) {
                const double x = a.p[k] * d, y = b.p[k] * d;
                amin = std::min(amin, x), amax = std::max(amax, x), bmin = std::min(bmin, y), bmax = std::max(bmax, y);
            }
            if (!(std::min(amax, bmax) - std::max(amin, bmin) > margin)) return false;
        }
        return true;
    };
    double pairs = 0.0;
    for (unsigned int i = 0; i < faces.size(); i++) {
        const Face& fa = faces[i];
        stack.assign(1, 0);
        while (!stack.empty()) {
            const Node& nd = nodes[stack.back()];
            stack.pop_back();
            if (!meet(nd.blo, nd.bhi, fa.blo, fa.bhi)) continue;
            if (nd.left != 0) {
                stack.push_back(nd.left), stack.push_back(nd.right);
                continue;
            }
            for (unsigned int k = nd.begin; k < nd.end; k++) {
                const unsigned int j = order[k];
                if (j <= i) continue;
                if (++pairs > kFoldPairs) return false;
                const Face& fb = faces[j];
                if (!(fa.n * fb.n > 0.5) || !meet(fa.blo, fa.bhi, fb.blo, fb.bhi)) continue;
                for (unsigned int ta = fa.begin; ta < fa.end; ta++)
                    for (unsigned int tb = fb.begin; tb < fb.end; tb++) {
                        if (++pairs > kFoldPairs) return false;
                        const Tri &a = tris[ta], &b = tris[tb];
                        if (a.n * b.n > 0.0 && meet(a.blo, a.bhi, b.blo, b.bhi) && near(a, b) && near(b, a) && overlap(a, b))
                            return true;
                    }
            }
        }
    }
    return false;
}

// Whether a set read as one surface crosses itself along a line. Where
// planes that are no needles leave a corner along one line (faces of two
// rooms, or of a room and a solid, that meet along it), a surface that
// crosses nowhere passes that line between each two of them in turn one way
// and the other: the planes, taken in their order about the line, run along
// it in alternate ways. Otherwise two sheets cross there, as where two rooms
// that meet along an edge were joined into one surface, one of them turned
// inside out, because rounding split the edges they share alike. Two edges
// leave a corner along one line where the far end of the shorter lies within
// `line` of the longer's; an edge shorter than kLineEdges times `line` gives
// no direction. Needles (corners within `thin` of a line), lines that a
// plane leaves twice, that planes leave unevenly either way (needles beside
// them make up the rest) and planes at one angle about the line tell
// nothing. Edges are taken as drawn and as split at the corners of other
// planes on them. Where three planes or more leave a corner along a line,
// the planes along the whole line are gathered too, from corner to corner,
// and each stretch of it told by the planes over it: where those do not
// cancel there (a sheet is needles over that stretch, as where a needle
// took the corner of a face), the planes at other angles seen elsewhere
// along the line stand in for the needles. Past kLinePairs pairs of edges
// (fans of many wide triangles) the search stops, finding nothing.
constexpr double kLineEdges = 10.0;
constexpr double kLinePairs = 1e7;

bool CrossesItself(TPlane* const* planes, const std::vector<unsigned int>& members, const std::vector<signed char>& flip,
                   const std::vector<std::vector<unsigned int>>& loops, const std::vector<TVector>& points,
                   const std::vector<Edge>& pieces, const std::vector<unsigned int>& pieceStart,
                   const std::vector<unsigned int>& pieceOrder, const std::vector<char>& inexact, double thin, double line,
                   std::vector<unsigned int>& slot) {
    struct Leave {
        unsigned int other, plane;
        signed char run;  // +1 where the plane is drawn from the corner to other
    };
    // The corners of the planes that are no needles, numbered in `slot`
    // (~0 for every corner on entry and on return), and the edges leaving
    // each (counted, then placed).
    std::vector<unsigned int> wide, corners;
    for (unsigned int i : members) {
        if (flip[i] == 0 || loops[i].size() < 3 || OnALine(loops[i], points, thin)) continue;
        wide.push_back(i);
        for (unsigned int v : loops[i])
            if (slot[v] == ~0u) slot[v] = (unsigned int)corners.size(), corners.push_back(v);
        for (unsigned int k = inexact[i] ? pieceStart[i] : pieceStart[i + 1]; k < pieceStart[i + 1]; k++)
            for (unsigned int v : {pieces[pieceOrder[k]].lo, pieces[pieceOrder[k]].hi})
                if (slot[v] == ~0u) slot[v] = (unsigned int)corners.size(), corners.push_back(v);
    }
    const double shortest = kLineEdges * kLineEdges * line * line;
    // Each edge as drawn, and each piece of it split at corners of other
    // planes: an edge that runs on through a corner (where a needle took the
    // corner of the face beside it) leaves it both ways. A plane that hangs
    // on by edges shared whole, corner for corner (not `inexact`), has its
    // edges for pieces.
    auto edges = [&](auto&& each) {
        auto edge = [&](unsigned int a, unsigned int b, unsigned int i) {
            const TVector d = points[b] - points[a];
            if (d * d >= shortest) each(slot[a], slot[b], a, b, i);
        };
        for (unsigned int i : wide) {
            const std::vector<unsigned int>& loop = loops[i];
            for (size_t k = 0; k < loop.size(); k++) edge(loop[k], loop[(k + 1) % loop.size()], i);
            for (unsigned int k = inexact[i] ? pieceStart[i] : pieceStart[i + 1]; k < pieceStart[i + 1]; k++) {
                const Edge& e = pieces[pieceOrder[k]];
                if (e.forward)
                    edge(e.lo, e.hi, i);
                else
                    edge(e.hi, e.lo, i);
            }
        }
    };
    std::vector<unsigned int> start(corners.size() + 1, 0);
    edges([&](unsigned int a, unsigned int b, unsigned int, unsigned int, unsigned int) { start[a + 1]++, start[b + 1]++; });
    for (size_t v = 0; v < corners.size(); v++) start[v + 1] += start[v];
    std::vector<Leave> leaves(start.back());
    std::vector<unsigned int> fill(start.begin(), start.end() - 1);
    edges([&](unsigned int a, unsigned int b, unsigned int va, unsigned int vb, unsigned int i) {
        leaves[fill[a]++] = {vb, i, 1};
        leaves[fill[b]++] = {va, i, -1};
    });
    double pairs = 0.0;
    // Whether planes on one line, each with the way it runs along u, cross
    // there: 1 where they do, 0 where they pass in turn or tell nothing.
    std::vector<std::pair<double, int>> about;
    // The direction from the line into plane x.first (running along u as
    // x.second says), as an angle about u: its interior lies left of its
    // outline about its normal.
    auto Angle = [&](const std::pair<unsigned int, int>& x, const TVector& u) {
        TVector v = std::fabs(u.x) < 0.6 ? TVector(1, 0, 0) / u : TVector(0, 1, 0) / u;
        v = v / Module(v);
        const TVector w = u / v;
        const TVector d = (planes[x.first]->normal / u) * (double)x.second;
        return std::atan2(d * w, d * v);
    };
    auto crossing = [&](const std::vector<std::pair<unsigned int, int>>& on, const TVector& u) {
        if (on.size() < 4) return false;
        about.clear();
        int ways = 0;
        for (size_t b = 0; b < on.size(); b++) {
            // A plane that runs along the line both ways tells nothing.
            if (b > 0 && on[b].first == on[b - 1].first) return false;
            const int turned = flip[on[b].first] * on[b].second;
            ways += turned;
            about.push_back({Angle(on[b], u), turned});
        }
        if (ways != 0) return false;
        std::sort(about.begin(), about.end());
        bool tie = false, alternate = true;
        for (size_t b = 0; b < about.size(); b++) {
            const auto& p = about[b];
            const auto& q = about[(b + 1) % about.size()];
            const double gap = q.first - p.first + (b + 1 == about.size() ? 2.0 * M_PI : 0.0);
            tie = tie || gap < 1e-3;
            alternate = alternate && p.second != q.second;
        }
        return !tie && !alternate;
    };
    // An edge and a piece of it are one: each plane once with each way.
    auto once = [](std::vector<std::pair<unsigned int, int>>& on) {
        std::sort(on.begin(), on.end());
        on.erase(std::unique(on.begin(), on.end()), on.end());
    };
    struct Span {
        unsigned int plane;
        int run;  // +1 where the plane runs along u
        double t0, t1;
    };
    std::vector<Span> spans;
    std::vector<double> breaks, angles;
    std::vector<unsigned int> walk;
    std::vector<char> walked(corners.size(), 0), spanned(leaves.size(), 0);
    std::vector<std::pair<unsigned int, int>> on, every;
    std::vector<char> taken;
    std::vector<unsigned int> bucket;
    auto check = [&]() {
        for (size_t c = 0; c < corners.size(); c++) {
            const unsigned int k = start[c], e = start[c + 1];
            if (e - k < 3) continue;
            const TVector at = points[corners[c]];
            taken.assign(e - k, 0);
            for (unsigned int i = k; i < e; i++) {
                if (taken[i - k]) continue;
                const TVector ui = points[leaves[i].other] - at;
                const double li = Module(ui);
                bucket.assign(1, i);
                for (unsigned int j = i + 1; j < e; j++) {
                    if (taken[j - k]) continue;
                    if (leaves[j].other == leaves[i].other) {
                        bucket.push_back(j), taken[j - k] = 1;
                        continue;
                    }
                    if (++pairs > kLinePairs) return false;
                    const TVector uj = points[leaves[j].other] - at;
                    // The far end of the shorter edge off the longer one's line.
                    if (ui * uj > 0.0 && Module(ui / uj) <= line * std::max(li, Module(uj))) bucket.push_back(j), taken[j - k] = 1;
                }
                const TVector u = ui / li;
                on.clear();
                for (unsigned int b : bucket) on.push_back({leaves[b].plane, leaves[b].run});
                once(on);
                if (on.size() < 3) continue;
                if (crossing(on, u)) return true;
                // Three planes or more leave the corner along the line: the
                // planes all along it, from corner to corner, where one sheet
                // has a needle at this corner and its face further on.
                bool seen = true;
                for (unsigned int b : bucket) seen = seen && spanned[b];
                if (seen) continue;
                spans.clear();
                walk.assign(1, (unsigned int)c);
                walked[c] = 1;
                for (size_t h = 0; h < walk.size(); h++) {
                    const unsigned int o = walk[h];
                    const double to = (points[corners[o]] - at) * u;
                    for (unsigned int j = start[o]; j < start[o + 1]; j++) {
                        if (++pairs > kLinePairs) break;
                        const TVector r = points[leaves[j].other] - at;
                        const double tq = r * u;
                        const TVector off = r - u * tq;
                        if (off * off > line * line) continue;
                        spanned[j] = 1;
                        if (tq > to)
                            spans.push_back({leaves[j].plane, leaves[j].run, to, tq});
                        else
                            spans.push_back({leaves[j].plane, -leaves[j].run, tq, to});
                        const unsigned int q = slot[leaves[j].other];
                        if (!walked[q]) walked[q] = 1, walk.push_back(q);
                    }
                }
                for (unsigned int o : walk) walked[o] = 0;
                if (pairs > kLinePairs) return false;
                breaks.clear();
                for (const Span& x : spans) breaks.push_back(x.t0), breaks.push_back(x.t1);
                std::sort(breaks.begin(), breaks.end());
                // Each sheet along the line once (planes at one angle about
                // it, each way): where the planes over a stretch do not
                // cancel (needles make up the rest there), the sheets seen
                // elsewhere along the line at other angles stand in for
                // the needles.
                const double gap = kLineEdges * line;
                every.clear();
                for (const Span& x : spans) every.push_back({x.plane, x.run});
                once(every);
                for (size_t b = 0; b + 1 < breaks.size(); b++) {
                    if (!(breaks[b + 1] - breaks[b] > gap)) continue;
                    const double t = 0.5 * (breaks[b] + breaks[b + 1]);
                    on.clear();
                    for (const Span& x : spans)
                        if (x.t0 < t && t < x.t1) on.push_back({x.plane, x.run});
                    pairs += (double)spans.size() + (double)every.size();
                    once(on);
                    int ways = 0;
                    for (const auto& x : on) ways += flip[x.first] * x.second;
                    if (ways != 0) {
                        angles.clear();
                        for (const auto& x : on) angles.push_back(Angle(x, u));
                        for (const auto& y : every) {
                            const double ay = Angle(y, u);
                            bool apart = true;
                            for (size_t m = 0; m < angles.size() && apart; m++) {
                                const double a = std::fabs(angles[m] - ay);
                                apart = std::min(a, 2.0 * M_PI - a) > 1e-3;
                            }
                            if (apart) on.push_back(y);
                        }
                        once(on);
                    }
                    if (crossing(on, u)) return true;
                }
            }
        }
        return false;
    };
    const bool crosses = check();
    for (unsigned int v : corners) slot[v] = ~0u;
    return crosses;
}

}  // namespace

unsigned int UnionRoot(std::vector<unsigned int>& parent, unsigned int a) {
    unsigned int r = a;
    while (parent[r] != r) r = parent[r];
    while (parent[a] != r) {
        const unsigned int next = parent[a];
        parent[a] = r;
        a = next;
    }
    return r;
}

bool ClosedMesh::Build(TPlane* const* planes, unsigned int count) {
    Split(planes, count, 0.0);
    volume_ = 0.0;
    if (partVolume_.size() != 1) return false;
    for (unsigned int i = 0; i < count; i++)
        if (Counts(planes[i]) && partOf_[i] != 0 && !bare_[i]) return false;
    volume_ = partVolume_[0];
    return true;
}

void ClosedMesh::Split(TPlane* const* planes, unsigned int count, double widest, const DrawingPrecision& precision) {
    outward_.assign(count, 0);
    partOf_.assign(count, -1);
    bare_.assign(count, 0);
    partVolume_.clear();
    // The corners, taken from the lowest corner of the planes' box.
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    size_t corners = 0;
    std::vector<char> active(count, 0);
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes[i];
        if (!Counts(pl)) continue;
        bool finite = true;
        for (unsigned int k = 0; k < pl->NumVert; k++) {
            const TPoint3D p = pl->GetVertex((int)k);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) finite = false;
        }
        if (!finite) return;
        for (unsigned int k = 0; k < pl->NumVert; k++) {
            const TPoint3D p = pl->GetVertex((int)k);
            const double v[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
        }
        corners += pl->NumVert;
        active[i] = 1;
    }
    if (corners == 0) return;
    // Planes spread over more than 100 km are no room drawn to micrometres.
    if (!(std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}) < 1e5)) return;

    // A piece of an edge that only one plane has at one distance is one at
    // every finer distance too (two planes that share an edge at the finer
    // share it, split alike, at the wider): a panel standing free, a seat
    // block laid on the floor, a gap. Such planes are not read again finer.
    std::vector<double> edgeOfOne(count, 0.0);
    std::vector<unsigned int> part;
    std::vector<Reading> reading;
    std::vector<signed char> flip(count, 0);
    std::vector<char> readingNow(count, 0), oneEdge, bare, inexact;
    std::vector<unsigned int> slot;  // scratch of CrossesItself
    std::vector<Edge> pieces;
    std::vector<unsigned int> pieceStart, pieceOrder;  // each plane's pieces
    std::vector<std::vector<unsigned int>> loops;
    std::vector<TVector> welded;
    std::vector<double> joins(std::begin(kJoins), std::end(kJoins));
    // A corner rounded onto an edge lies off it by its own rounding and
    // that of the edge's ends: within half this.
    const double rounded = precision.SamePoint(kRounded);
    if (widest > rounded) joins.push_back(rounded);
    if (widest > joins.back()) joins.push_back(widest);
    bool first = true;
    for (double join : joins) {
        bool any = false;
        for (unsigned int i = 0; i < count; i++) {
            readingNow[i] = active[i] && partOf_[i] < 0 && !(join < edgeOfOne[i]);
            any = any || readingNow[i];
        }
        if (!any) continue;
        ReadParts(planes, count, readingNow, lo, corners, join, part, reading, flip, oneEdge, bare, inexact, loops, welded, pieces, widest,
                  join >= rounded && widest > rounded);
        // The pieces of each plane's edges.
        pieceStart.assign(count + 1, 0);
        for (const Edge& e : pieces) pieceStart[e.plane + 1]++;
        for (unsigned int i = 0; i < count; i++) pieceStart[i + 1] += pieceStart[i];
        pieceOrder.resize(pieces.size());
        {
            std::vector<unsigned int> fill(pieceStart.begin(), pieceStart.end() - 1);
            for (unsigned int k = 0; k < pieces.size(); k++) pieceOrder[fill[pieces[k].plane]++] = k;
        }
        // A plane every edge of which runs both ways (of no area) is no
        // part of any surface.
        if (first)
            for (unsigned int i = 0; i < count; i++) bare_[i] = readingNow[i] && bare[i];
        first = false;
        // Each set read closed: its box, volume and surface.
        std::vector<unsigned int> sets;
        std::vector<char> onClosed(welded.size(), 0);
        slot.assign(welded.size(), ~0u);
        for (unsigned int i = 0; i < count; i++) {
            if (!readingNow[i]) continue;
            const unsigned int r = part[i];
            if (oneEdge[r]) edgeOfOne[i] = std::max(edgeOfOne[i], join);
            if (reading[r] == Reading::kClosed && r == i) sets.push_back(r);
        }
        for (unsigned int r : sets) {
            double plo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, phi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
            std::vector<unsigned int> members;
            for (unsigned int i = 0; i < count; i++) {
                if (!readingNow[i] || part[i] != r) continue;
                members.push_back(i);
                for (unsigned int k = 0; k < planes[i]->NumVert; k++) {
                    const TVector p = From(lo, planes[i]->GetVertex((int)k));
                    const double v[3] = {p.x, p.y, p.z};
                    for (int a = 0; a < 3; a++) plo[a] = std::min(plo[a], v[a]), phi[a] = std::max(phi[a], v[a]);
                }
            }
            // A set no larger than a hundred join distances is not judged
            // at that distance.
            if (!(std::max({phi[0] - plo[0], phi[1] - plo[1], phi[2] - plo[2]}) > 100.0 * join)) continue;
            // The volume: each plane's corners fanned, with the origin at
            // the middle of the set's box.
            const TVector mid(0.5 * (plo[0] + phi[0]), 0.5 * (plo[1] + phi[1]), 0.5 * (plo[2] + phi[2]));
            // Closed only with corners further apart than rounding moves
            // them, the surface is taken with its corners welded, without
            // the gaps between them: its volume does not depend on where
            // the gaps lie from the origin. Closed with corners as far apart
            // as rounding moves them, it is taken as drawn: welding would
            // move its corners by up to the join distance.
            const bool weld = join > rounded;
            // Each plane turned as its edges turn it; one that no edge turns
            // (a sliver thinner than the join distance, every edge of it
            // running both ways) as the plane beside it that shares a
            // corner with it and lies most nearly in its plane: drawn, the
            // slivers are part of the surface.
            std::vector<signed char> turn(members.size(), 0);
            for (size_t m = 0; m < members.size(); m++) turn[m] = flip[members[m]];
            if (!weld) TurnSlivers(planes, members, loops, welded.size(), flip, turn);
            double volume = 0.0, surface = 0.0;
            std::vector<double> way(members.size(), 0.0);
            for (size_t m = 0; m < members.size(); m++) {
                const unsigned int i = members[m];
                if (turn[m] == 0) continue;
                const TPlane* pl = planes[i];
                const std::vector<unsigned int>& loop = loops[i];
                const unsigned int n = weld ? (unsigned int)loop.size() : pl->NumVert;
                auto corner = [&](unsigned int k) {
                    return (weld ? welded[loop[k]] : From(lo, pl->GetVertex((int)k))) - mid;
                };
                TVector area(0.0, 0.0, 0.0);
                if (n >= 3) {
                    const TVector p0 = corner(0);
                    TVector p = corner(1);
                    for (unsigned int k = 2; k < n; k++) {
                        const TVector q = corner(k);
                        area += (p - p0) / (q - p0);
                        volume += turn[m] * (p0 * (p / q)) / 6.0;
                        p = q;
                    }
                }
                if (flip[i] == 0) continue;
                surface += 0.5 * Module(area);
                way[m] = area * pl->normal;
            }
            // A surface folded onto itself (a face drawn twice, a hair
            // apart) closes no space: one must hold more than its area
            // times the join distance, and more than its area times the
            // finest distance tried beside a millimetre. Planes that all
            // shrank to fewer than three corners have no area at all.
            if (!(surface > 0.0) || !(std::fabs(volume) > std::max(join, 5e-5) * surface)) continue;
            // Nor does a surface that passes a place twice the same way
            // (beyond what two roundings of a point, or two corners taken as
            // one, may put over one another). Planes that share their edges
            // whole, corner for corner as drawn, lie on one another only
            // where the drawing has them so.
            bool exact = true;
            for (unsigned int i : members) exact = exact && !inexact[i];
            if (!exact && FoldsOver(planes, members, turn, lo, std::max(rounded, 2.0 * join), std::max(join, widest))) continue;
            // Nor one that crosses itself along a line.
            if (CrossesItself(planes, members, flip, loops, welded, pieces, pieceStart, pieceOrder, inexact,
                              std::max(join, widest), std::max(rounded, join), slot))
                continue;
            const int out = volume > 0.0 ? 1 : -1;
            const int id = (int)partVolume_.size();
            partVolume_.push_back(std::fabs(volume));
            for (size_t m = 0; m < members.size(); m++) {
                const unsigned int i = members[m];
                for (unsigned int v : loops[i]) onClosed[v] = 1;
                partOf_[i] = id;
                if (flip[i] != 0 && std::fabs(way[m]) > 0.0)
                    outward_[i] = (signed char)(out * flip[i] * (way[m] > 0.0 ? 1 : -1));
            }
        }
        // A plane that has no area at this distance (a sliver whose corners
        // were welded into one or two) and whose corners all lie on a
        // surface closed here is no part of any surface either.
        for (unsigned int i = 0; i < count; i++) {
            if (!readingNow[i] || partOf_[i] >= 0 || !bare[i] || loops[i].size() >= 3) continue;
            bool on = true;
            for (unsigned int v : loops[i]) on = on && onClosed[v];
            if (on) bare_[i] = 1;
        }
    }
}
