// The surface that triangles lying in one plane cover: their exact union,
// cleared of what the cut leaves thinner than the tolerance, and cut through
// its holes into simple outlines. Compiled alone with CGAL's flags.
#include "SurfaceUnion.h"

// GCC 12 warns of an array bound inside the library's polyline traits (a
// polygon taken as a one-element array), which its own code never passes.
#pragma GCC diagnostic ignored "-Warray-bounds"
// Built with the sanitizers, it also suspects a line the kernel converts of
// being read before it is set.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// What the library finds wrong with a piece is answered by leaving the
// surface as drawn, not by a line on the console.
#define CGAL_NO_WARNINGS

#include <CGAL/Boolean_set_operations_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Polygon_set_2.h>
#include <CGAL/Polygon_with_holes_2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {

typedef CGAL::Exact_predicates_exact_constructions_kernel K;
typedef K::Point_2 Point;
typedef CGAL::Polygon_2<K> Polygon;
typedef CGAL::Polygon_with_holes_2<K> PolygonWithHoles;
typedef CGAL::Polygon_set_2<K> PolygonSet;
// A set that takes its pieces without checking them first. The pieces cut
// here are the library's own output, which its check (made for polygons from
// outside) refuses where a hole touches the outline at a corner; a refusal
// thrown from inside a set operation also leaves memory behind.
typedef CGAL::Gps_segment_traits_2<K> SetTraits;
typedef CGAL::Default_planar_topology<SetTraits, CGAL::Gps_default_dcel<SetTraits>>::Traits SetTopology;
typedef CGAL::Gps_on_surface_base_2<SetTraits, SetTopology> UncheckedSet;

double Area(const SurfaceOutline& p) {
    double a = 0.0;
    for (size_t k = 0; k < p.size(); k++) {
        const SurfacePoint &s = p[k], &t = p[(k + 1) % p.size()];
        a += s[0] * t[1] - t[0] * s[1];
    }
    return 0.5 * a;
}

double Perimeter(const SurfaceOutline& p) {
    double l = 0.0;
    for (size_t k = 0; k < p.size(); k++) {
        const SurfacePoint &s = p[k], &t = p[(k + 1) % p.size()];
        l += std::hypot(t[0] - s[0], t[1] - s[1]);
    }
    return l;
}

// Thinner than `thin` on the average: twice the area over the perimeter.
bool Thin(const SurfaceOutline& p, double thin) {
    return p.size() < 3 || !(std::fabs(Area(p)) * 2.0 >= thin * Perimeter(p));
}

// Distance from q to the segment a b.
double SegmentDistance(SurfacePoint q, SurfacePoint a, SurfacePoint b) {
    const double ex = b[0] - a[0], ey = b[1] - a[1], l2 = ex * ex + ey * ey;
    double t = l2 > 0.0 ? ((q[0] - a[0]) * ex + (q[1] - a[1]) * ey) / l2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    return std::hypot(q[0] - a[0] - t * ex, q[1] - a[1] - t * ey);
}

// A corner the outline can do without: it lies within `within` of the
// segment between its neighbours, or it is the tip of a spike, a hairline
// crack whose sides run back along each other to within `within`.
bool Needless(const SurfacePoint& a, const SurfacePoint& b, const SurfacePoint& c, double within) {
    return SegmentDistance(b, a, c) < within || SegmentDistance(c, a, b) < within || SegmentDistance(a, b, c) < within;
}

}  // namespace

void DropStraightCorners(SurfaceOutline& p, double within) {
    if (p.size() < 3) return;
    std::vector<SurfacePoint> kept;
    kept.reserve(p.size());
    for (const SurfacePoint& q : p) {
        while (kept.size() >= 2 && Needless(kept[kept.size() - 2], kept.back(), q, within)) kept.pop_back();
        if (!kept.empty() && std::hypot(q[0] - kept.back()[0], q[1] - kept.back()[1]) < within) continue;
        kept.push_back(q);
    }
    // Around the start.
    bool changed = true;
    while (changed && kept.size() >= 3) {
        changed = false;
        const size_t n = kept.size();
        if (Needless(kept[n - 2], kept[n - 1], kept[0], within) ||
            std::hypot(kept[n - 1][0] - kept[0][0], kept[n - 1][1] - kept[0][1]) < within) {
            kept.pop_back();
            changed = true;
        } else if (Needless(kept[n - 1], kept[0], kept[1], within)) {
            kept.erase(kept.begin());
            changed = true;
        }
    }
    p.swap(kept);
}

namespace {

SurfaceOutline FromPolygon(const Polygon& poly) {
    SurfaceOutline p;
    p.reserve(poly.size());
    for (auto v = poly.vertices_begin(); v != poly.vertices_end(); ++v)
        p.push_back({CGAL::to_double(v->x()), CGAL::to_double(v->y())});
    return p;
}

// The union of the parts, cleaned and cut through its holes, into result.
void Join(std::vector<Polygon>& parts, size_t triangles, double within, double thin,
          std::vector<SurfaceOutline>& result);

// The cracks between triangles that meet a hair apart, filled: where a
// corner of one lies within `thin` of the edge of another (a T-junction
// whose corner was rounded off the edge, a needle of a fan that the plane
// repair dropped), the thin strip between the edge and the corners along
// it is covered, from one corner to the next, where the other triangles run
// along the edge across that stretch: a triangle at one of the two corners
// has an edge that stays within `thin` of the edge and reaches the other.
// A corner that stands off the edge where the surface beside it turns away
// (a lintel's corner a hair past the jamb it meets) closes no crack: the
// strip below it, between the edge and the opening, stays open.
void FillCracks(std::vector<SurfaceTriangle>& triangles, double thin) {
    const size_t n = triangles.size();
    if (n < 2) return;
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const SurfaceTriangle& t : triangles)
        for (const SurfacePoint& q : t)
            for (int a = 0; a < 2; a++) {
                // A corner that is not a number has no place to fill.
                if (!std::isfinite(q[a])) return;
                lo[a] = std::min(lo[a], q[a]), hi[a] = std::max(hi[a], q[a]);
            }
    // Cells no narrower than `thin`, and about as many along a side as
    // 16 times the square root of the corners (at most 1024): a few triangles
    // make a small grid.
    const double across = std::min(1024.0, 16.0 + 16.0 * std::sqrt(3.0 * (double)n));
    const double cellSize = std::max(thin, std::max(hi[0] - lo[0], hi[1] - lo[1]) / across);
    if (!(cellSize > 0.0)) return;
    // Every point lies at or past lo: its cell is the whole part.
    const double perCell = 1.0 / cellSize;
    auto cellOf = [&](double v, int a) { return (long long)std::max(0.0, (v - lo[a]) * perCell); };
    // The corners by where they stand, each point once with the corners
    // (3 t + k) at it: the apex of a fan of thousands of triangles is one
    // entry, not thousands.
    std::vector<size_t> order(3 * n);
    for (size_t id = 0; id < order.size(); id++) order[id] = id;
    auto pointOf = [&](size_t id) -> const SurfacePoint& { return triangles[id / 3][id % 3]; };
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return pointOf(x) < pointOf(y) || (pointOf(x) == pointOf(y) && x < y); });
    std::vector<size_t> pointStart;  // into order, per distinct point
    std::vector<unsigned int> pointAt(order.size());  // per corner id
    for (size_t k = 0; k < order.size(); k++) {
        if (k == 0 || pointOf(order[k]) != pointOf(order[k - 1])) pointStart.push_back(k);
        pointAt[order[k]] = (unsigned int)(pointStart.size() - 1);
    }
    const size_t points = pointStart.size();
    pointStart.push_back(order.size());
    // A flat grid of the points, cell by cell.
    const long long gx = cellOf(hi[0], 0) + 1, gy = cellOf(hi[1], 1) + 1;
    std::vector<unsigned int> cellStart((size_t)(gx * gy) + 1, 0), cellPoints(points);
    auto cellIndex = [&](const SurfacePoint& q) { return (size_t)(cellOf(q[0], 0) * gy + cellOf(q[1], 1)); };
    for (size_t p = 0; p < points; p++) cellStart[cellIndex(pointOf(order[pointStart[p]])) + 1]++;
    for (size_t c = 0; c + 1 < cellStart.size(); c++) cellStart[c + 1] += cellStart[c];
    {
        std::vector<unsigned int> fill(cellStart.begin(), cellStart.end() - 1);
        for (size_t p = 0; p < points; p++) cellPoints[fill[cellIndex(pointOf(order[pointStart[p]]))]++] = (unsigned int)p;
    }
    // Blocks of kBlock x kBlock cells that hold a point: the walk along an
    // edge passes over the empty ones (a long edge of a fan crosses a face
    // whose points lie along its sides).
    const long long kBlock = 16, bx = gx / kBlock + 1, by = gy / kBlock + 1;
    std::vector<char> held((size_t)(bx * by), 0);
    for (size_t p = 0; p < points; p++) {
        const SurfacePoint& q = pointOf(order[pointStart[p]]);
        held[(size_t)(cellOf(q[0], 0) / kBlock * by + cellOf(q[1], 1) / kBlock)] = 1;
    }
    auto nearHeld = [&](const SurfacePoint& q) {
        const long long x0 = cellOf(q[0], 0) / kBlock, y0 = cellOf(q[1], 1) / kBlock;
        for (long long x = std::max(0LL, x0 - 1); x <= std::min(bx - 1, x0 + 1); x++)
            for (long long y = std::max(0LL, y0 - 1); y <= std::min(by - 1, y0 + 1); y++)
                if (held[(size_t)(x * by + y)]) return true;
        return false;
    };
    std::vector<unsigned int> stamp(points, 0), cellSeen(cellStart.size(), 0);
    unsigned int visit = 0;
    // A corner along an edge: where it stands along it (0 at its start, 1
    // at its end) and the point.
    struct Along {
        double u;
        size_t point;
    };
    std::vector<Along> along;
    std::vector<SurfaceTriangle> fillers;
    for (size_t t = 0; t < n; t++)
        for (size_t e = 0; e < 3; e++) {
            const SurfacePoint a = triangles[t][e], b = triangles[t][(e + 1) % 3];
            const double ex = b[0] - a[0], ey = b[1] - a[1], l2 = ex * ex + ey * ey;
            if (!(l2 > 0.0)) continue;
            const double l = std::sqrt(l2);
            visit++;
            along.clear();
            const int steps = (int)std::ceil(l / (0.5 * cellSize)) + 1;
            // Half a block at a time: the cells around the steps in one lie
            // in the blocks around its start.
            const int stride = (int)(kBlock / 2);
            long long lastX = LLONG_MIN, lastY = LLONG_MIN;
            for (int k = 0; k <= steps; k++) {
                if (k % stride == 0) {
                    const double f0 = (double)k / steps;
                    if (!nearHeld({a[0] + f0 * ex, a[1] + f0 * ey})) {
                        k += stride - 1;
                        continue;
                    }
                }
                const double f = (double)k / steps;
                const long long cx = cellOf(a[0] + f * ex, 0), cy = cellOf(a[1] + f * ey, 1);
                if (cx == lastX && cy == lastY) continue;
                lastX = cx, lastY = cy;
                for (long long dx = -1; dx <= 1; dx++)
                    for (long long dy = -1; dy <= 1; dy++) {
                        const long long x = cx + dx, y = cy + dy;
                        if (x < 0 || y < 0 || x >= gx || y >= gy) continue;
                        const size_t c = (size_t)(x * gy + y);
                        if (cellSeen[c] == visit) continue;
                        cellSeen[c] = visit;
                        for (unsigned int j = cellStart[c]; j < cellStart[c + 1]; j++) {
                            const size_t p = cellPoints[j];
                            if (stamp[p] == visit) continue;
                            stamp[p] = visit;
                            const SurfacePoint v = pointOf(order[pointStart[p]]);
                            const double u = ((v[0] - a[0]) * ex + (v[1] - a[1]) * ey) / l2;
                            if (!(u > 0.0 && u < 1.0)) continue;
                            const double off = std::fabs((v[0] - a[0]) * ey - (v[1] - a[1]) * ex) / l;
                            if (!(off > 0.0 && off < thin && u * l > off && (1.0 - u) * l > off)) continue;
                            // A corner of another triangle.
                            for (size_t k2 = pointStart[p]; k2 < pointStart[p + 1]; k2++)
                                if (order[k2] / 3 != t) {
                                    along.push_back({u, p});
                                    break;
                                }
                        }
                    }
            }
            if (along.empty()) continue;
            std::sort(along.begin(), along.end(), [](const Along& x, const Along& y) {
                return x.u < y.u || (x.u == y.u && x.point < y.point);
            });
            // Which side of the edge a point stands on (t's own third corner
            // on the side of `inside`), and how far.
            const SurfacePoint third = triangles[t][(e + 2) % 3];
            auto offOf = [&](const SurfacePoint& w) { return ((w[0] - a[0]) * ey - (w[1] - a[1]) * ex) / l; };
            const double inside = offOf(third);
            // A triangle of no area has no side to fill from.
            if (inside == 0.0) continue;
            auto across = [&](const SurfacePoint& w) {
                const double s = offOf(w);
                return s != 0.0 && (s > 0.0) != (inside > 0.0);
            };
            // How far along the edge the other triangles at a point run
            // within `thin` of it, either way: the least and the most of
            // where their corners there stand along it, and those corners.
            // Only triangles across the edge from t by `beyond` or more
            // count: a needle along the edge on t's own side (a fan from the
            // jamb's foot) bounds no crack.
            struct Reach {
                double least, most;
                SurfacePoint leastAt, mostAt;
            };
            auto reach = [&](size_t p, double beyond) {
                Reach r = {HUGE_VAL, -HUGE_VAL, {}, {}};
                for (size_t k2 = pointStart[p]; k2 < pointStart[p + 1]; k2++) {
                    const size_t id = order[k2], tt = id / 3;
                    if (tt == t) continue;
                    bool far = false;
                    for (size_t j = 0; j < 3; j++)
                        far = far || (across(triangles[tt][j]) && std::fabs(offOf(triangles[tt][j])) >= beyond);
                    if (!far) continue;
                    for (size_t j = 1; j < 3; j++) {
                        const SurfacePoint w = triangles[tt][(id % 3 + j) % 3];
                        if (!(std::fabs(offOf(w)) < thin)) continue;
                        const double u = ((w[0] - a[0]) * ex + (w[1] - a[1]) * ey) / l2;
                        if (u < r.least) r.least = u, r.leastAt = w;
                        if (u > r.most) r.most = u, r.mostAt = w;
                    }
                }
                return r;
            };
            // Where the edge's own ends stand: itself.
            const size_t ends[2] = {pointAt[3 * t + e], pointAt[3 * t + (e + 1) % 3]};
            // Reaching to within `thin` of a corner is reaching it.
            const double slack = thin / l;
            size_t previous = ends[0];
            double previousU = 0.0;
            SurfacePoint previousPoint = a, previousFoot = a;
            for (size_t k = 0; k <= along.size(); k++) {
                const bool last = k == along.size();
                const size_t next = last ? ends[1] : along[k].point;
                const double nextU = last ? 1.0 : along[k].u;
                const SurfacePoint nextPoint = last ? b : pointOf(order[pointStart[next]]);
                const SurfacePoint nextFoot = last ? b : SurfacePoint{a[0] + nextU * ex, a[1] + nextU * ey};
                // The crack is as wide as the corners of the pair that stand
                // across the edge from t, and the triangles that bound it
                // stand across by half that at least.
                double wide = 0.0;
                if (k > 0 && across(previousPoint)) wide = std::max(wide, std::fabs(offOf(previousPoint)));
                if (!last && across(nextPoint)) wide = std::max(wide, std::fabs(offOf(nextPoint)));
                // The corner that is no end of the edge first: an end has
                // the whole fan of t's neighbours at it.
                Reach from, to;
                bool fill;
                if (last) {
                    from = reach(previous, 0.5 * wide);
                    fill = from.most >= nextU - slack;
                    if (!fill) to = reach(next, 0.5 * wide), fill = to.least <= previousU + slack;
                } else {
                    to = reach(next, 0.5 * wide);
                    fill = to.least <= previousU + slack;
                    if (!fill) from = reach(previous, 0.5 * wide), fill = from.most >= nextU - slack;
                }
                if (fill) {
                    fillers.push_back({previousFoot, previousPoint, nextPoint});
                    fillers.push_back({previousFoot, nextPoint, nextFoot});
                } else {
                    // Filled from each corner as far as its own triangles
                    // run along the edge: a corner on the edge between two
                    // off it leaves no wedge open onto an opening.
                    if (k > 0 && from.most > previousU) fillers.push_back({previousFoot, previousPoint, from.mostAt});
                    if (!last && to.least < nextU) fillers.push_back({nextFoot, nextPoint, to.leastAt});
                }
                previous = next, previousU = nextU, previousPoint = nextPoint, previousFoot = nextFoot;
            }
        }
    triangles.insert(triangles.end(), fillers.begin(), fillers.end());
}

// The loops an outline falls into where it comes within `thin` of itself:
// those thicker than `thin` turning counter-clockwise (material) into loops,
// each without the corners within `within` of the line through their
// neighbours; those turning the other way (holes that touched the outline)
// into holes.
void CleanOutline(SurfaceOutline outline, double within, double thin, std::vector<SurfaceOutline>& loops,
                  std::vector<SurfaceOutline>& holes) {
    // The corners the triangles left along straight edges go first: near a
    // true corner they would come within `thin` of each other, and the loop
    // they close would take the true corner with it.
    DropStraightCorners(outline, within);
    const size_t n = outline.size();
    if (n < 3) return;
    // From the lowest corner, which no loop cut off around the start holds
    // inside it.
    size_t start = 0;
    for (size_t k = 1; k < n; k++)
        if (outline[k] < outline[start]) start = k;
    // The outline walked once: a corner that comes within `thin` of one
    // walked before (not its neighbour) closes a loop there, which leaves
    // the walk.
    std::vector<SurfacePoint> walk;
    walk.reserve(n);
    std::unordered_map<long long, std::vector<size_t>> cells;
    auto cell = [thin](double v) { return (long long)std::floor(v / thin); };
    auto key = [](long long x, long long y) { return x * 2654435761LL + y; };
    std::vector<SurfaceOutline> cut;
    auto keep = [&](SurfaceOutline loop) {
        if (Thin(loop, thin)) return;
        if (Area(loop) > 0.0) {
            DropStraightCorners(loop, within);
            if (!Thin(loop, thin)) loops.push_back(std::move(loop));
        } else {
            holes.push_back(std::move(loop));
        }
    };
    for (size_t m = 0; m < n; m++) {
        const SurfacePoint q = outline[(start + m) % n];
        const long long cx = cell(q[0]), cy = cell(q[1]);
        size_t found = walk.size();
        for (long long dx = -1; dx <= 1; dx++)
            for (long long dy = -1; dy <= 1; dy++) {
                auto c = cells.find(key(cx + dx, cy + dy));
                if (c == cells.end()) continue;
                for (size_t k : c->second) {
                    // Entries of corners that left the walk are stale.
                    if (k + 1 >= walk.size() || (found < walk.size() && k <= found)) continue;
                    const SurfacePoint& w = walk[k];
                    if (std::hypot(w[0] - q[0], w[1] - q[1]) < thin) found = k;
                }
            }
        if (found < walk.size()) {
            keep(SurfaceOutline(walk.begin() + (long)found, walk.end()));
            walk.resize(found + 1);
            continue;
        }
        cells[key(cx, cy)].push_back(walk.size());
        walk.push_back(q);
    }
    // The walk closes on its first corner.
    while (walk.size() > 1 && std::hypot(walk.back()[0] - walk[0][0], walk.back()[1] - walk[0][1]) < thin) walk.pop_back();
    keep(std::move(walk));
}

}  // namespace

std::vector<SurfaceOutline> JoinSurface(const std::vector<SurfaceTriangle>& drawn, double within, double thin) {
    // A corner that is not a number lies nowhere: the surface is left as
    // drawn.
    for (const SurfaceTriangle& t : drawn)
        for (const SurfacePoint& q : t)
            if (!std::isfinite(q[0]) || !std::isfinite(q[1])) return {};
    std::vector<SurfaceTriangle> triangles(drawn);
    FillCracks(triangles, thin);
    std::vector<Polygon> parts;
    parts.reserve(triangles.size());
    for (const SurfaceTriangle& t : triangles) {
        const Point a(t[0][0], t[0][1]), b(t[1][0], t[1][1]), c(t[2][0], t[2][1]);
        const CGAL::Orientation o = CGAL::orientation(a, b, c);
        if (o == CGAL::COLLINEAR) continue;
        Polygon p;
        p.push_back(a);
        if (o == CGAL::CLOCKWISE) {
            p.push_back(c);
            p.push_back(b);
        } else {
            p.push_back(b);
            p.push_back(c);
        }
        parts.push_back(std::move(p));
    }
    std::vector<SurfaceOutline> result;
    if (parts.empty()) return result;
    try {
        Join(parts, triangles.size(), within, thin, result);
    } catch (const std::exception&) {
        // What CGAL refuses is left as drawn.
        result.clear();
    }
    return result;
}

namespace {

void Join(std::vector<Polygon>& parts, size_t triangles, double within, double thin,
          std::vector<SurfaceOutline>& result) {
    // The union is taken two sets at a time, as a tree: each step lays one
    // set over another into a new arrangement and keeps the old one until
    // that is done. The library's join of a whole range of polygons at once
    // cannot be used: where a sweep of several of them meets edges that
    // overlap in a way it does not expect (the slivers that fill the cracks
    // along an edge), it throws, and the throw leaves the set pointing at an
    // arrangement it has already deleted, which the set's destructor then
    // deletes again. In which runs it throws depends on where its curves lie
    // in memory.
    std::vector<std::unique_ptr<PolygonSet>> sets;
    sets.reserve(parts.size());
    for (const Polygon& p : parts) sets.push_back(std::make_unique<PolygonSet>(p));
    while (sets.size() > 1) {
        size_t kept = 0;
        for (size_t k = 0; k < sets.size(); k += 2) {
            if (k + 1 < sets.size()) sets[k]->join(*sets[k + 1]);
            sets[kept++] = std::move(sets[k]);
        }
        sets.resize(kept);
    }
    const PolygonSet& set = *sets[0];
    std::vector<PolygonWithHoles> work;
    set.polygons_with_holes(std::back_inserter(work));

    // Each piece of the surface: its loops thicker than `thin`; where a
    // hole that thick lies in one, the piece is cut in two through it.
    size_t cuts = 0;
    const size_t kMostCuts = 4 * (triangles + 16);
    while (!work.empty()) {
        PolygonWithHoles piece = std::move(work.back());
        work.pop_back();
        std::vector<SurfaceOutline> loops, holes;
        CleanOutline(FromPolygon(piece.outer_boundary()), within, thin, loops, holes);
        for (auto h = piece.holes_begin(); h != piece.holes_end(); ++h) {
            SurfaceOutline hole = FromPolygon(*h);
            std::reverse(hole.begin(), hole.end());
            std::vector<SurfaceOutline> parts2, islands;
            CleanOutline(std::move(hole), within, thin, parts2, islands);
            for (SurfaceOutline& p : parts2) holes.push_back(std::move(p));
        }
        const SurfaceOutline* through = holes.empty() || loops.empty() ? nullptr : &holes[0];
        if (!through || cuts >= kMostCuts) {
            for (SurfaceOutline& l : loops) result.push_back(std::move(l));
            continue;
        }
        cuts++;
        double lo = HUGE_VAL, hi = -HUGE_VAL, ylo = HUGE_VAL, yhi = -HUGE_VAL;
        for (const SurfacePoint& q : *through) lo = std::min(lo, q[0]), hi = std::max(hi, q[0]);
        const Polygon& outer = piece.outer_boundary();
        for (auto v = outer.vertices_begin(); v != outer.vertices_end(); ++v) {
            ylo = std::min(ylo, CGAL::to_double(v->y()));
            yhi = std::max(yhi, CGAL::to_double(v->y()));
        }
        double xlo = HUGE_VAL, xhi = -HUGE_VAL;
        for (auto v = outer.vertices_begin(); v != outer.vertices_end(); ++v) {
            xlo = std::min(xlo, CGAL::to_double(v->x()));
            xhi = std::max(xhi, CGAL::to_double(v->x()));
        }
        const double x = 0.5 * (lo + hi), pad = 1.0 + (xhi - xlo) + (yhi - ylo);
        for (int side = 0; side < 2; side++) {
            const double x0 = side == 0 ? xlo - pad : x, x1 = side == 0 ? x : xhi + pad;
            Polygon box;
            box.push_back(Point(x0, ylo - pad));
            box.push_back(Point(x1, ylo - pad));
            box.push_back(Point(x1, yhi + pad));
            box.push_back(Point(x0, yhi + pad));
            UncheckedSet half(piece);
            half.intersection(box);
            half.polygons_with_holes(std::back_inserter(work));
        }
    }
}

}  // namespace
