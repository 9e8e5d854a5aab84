// Which spaces the planes of a room close in: the sides of the planes'
// pieces joined into spaces around the pieces' edges and by rays.
#include "RoomEnclosure.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace {

using Point2 = PlanePieces::Point2;

// A spherical Fibonacci set of n directions, turned away from the axes so
// that no direction runs along the edges or faces of a box-shaped room.
TVector SphereDirection(unsigned int k, unsigned int n) {
    const double golden = 2.399963229728653;  // pi (3 - sqrt 5)
    const double z = 1.0 - (2.0 * k + 1.0) / n;
    const double r = std::sqrt(1.0 - z * z);
    const double a = golden * k + 0.3183098861837907;
    return TVector(r * std::cos(a), r * std::sin(a), z);
}

// Directions of the rays from the sides of the pieces, and points per side
// (each casts the directions of its own share into the side's half).
const unsigned int kSideDirections = 96;
const unsigned int kSidePoints = 3;
// Rays of a set of sides that meet only the set itself, after which it
// casts no more: it is a space of its own, or part of one found already.
const unsigned int kIdleRays = 64;
// Rays cast from a point that is located.
const unsigned int kPointDirections = 64;
// A ray this close to running along a plane is not used.
const double kGrazing = 0.05;
// Pieces whose directions about an edge differ by less than this (radians)
// lie on one another; by less than kNearSheet when their planes lie in one
// another to within the tolerance.
const double kSheet = 1e-9;
const double kNearSheet = 0.05;
// A stretch of an edge shorter than this many tolerances lies at a corner.
const double kShortStretch = 4.0;
// A sliver is one sheet with a face that runs on over it and faces its way
// to within 10 degrees.
const double kSheetWay = 0.985;
// The surface around a space, turned to face out, sums to no area along its
// normals; a set of sides whose sum is more than this share of their area
// does not close around a space.
const double kUnclosed = 0.01;

double Dot(const TVector& a, const TVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

unsigned int RoomEnclosure::Find(unsigned int a) { return UnionRoot(parent_, a); }

void RoomEnclosure::Join(unsigned int a, unsigned int b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (size_[a] < size_[b]) std::swap(a, b);
    parent_[b] = a;
    size_[a] += size_[b];
    // What the joined set has learnt by its rays is only as much as the
    // less known part.
    idle_[a] = std::min(idle_[a], idle_[b]);
}

int RoomEnclosure::SideMet(unsigned int q, unsigned int g, const TVector& d) const {
    const double c = Dot(pieces_.Normal(q), d);
    if (std::fabs(c) < 1e-9) return -1;
    // Against the normal the ray meets the front.
    return (int)(2 * g + (c < 0.0 ? 0 : 1));
}

namespace {

// Planes a and b lie in one another to within the tolerance, either way round.
bool InOnePlane(const PlanePieces& P, unsigned int a, unsigned int b) {
    const std::vector<unsigned int>&ca = P.Coplanar(a), &cb = P.Coplanar(b);
    return a == b || std::find(ca.begin(), ca.end(), b) != ca.end() || std::find(cb.begin(), cb.end(), a) != cb.end();
}

// A ray passes through at most this many planes lying in the one it left.
const unsigned int kSheetPlanes = 8;

}  // namespace

int RoomEnclosure::Met(const TPoint3D& p, const TVector& d, unsigned int from, bool& escaped) const {
    TPoint3D at = p, hit;
    double distance = 0.0;
    escaped = false;
    int q = index_.Nearest(d, at, from, hit, distance);
    // Planes lying in the one the ray left, where it is still within the
    // tolerance of it, are one sheet with it (a slab's end against the wall,
    // rounded a hair off it): the ray leaves the sheet as a whole, as the
    // joins around the edges take it.
    for (unsigned int k = 0; k < kSheetPlanes && q >= 0 && from < judged_; k++) {
        if (!InOnePlane(pieces_, from, (unsigned int)q) || std::fabs(pieces_.Offset(from, hit)) > pieces_.Tolerance())
            break;
        at = hit;
        q = index_.Nearest(d, at, (unsigned int)q, hit, distance);
    }
    if (q < 0) {
        escaped = true;
        return (int)(2 * pieces_.PieceCount());
    }
    const int g = pieces_.PieceAt((unsigned int)q, pieces_.InFrame((unsigned int)q, hit));
    if (g < 0) return -1;
    return SideMet((unsigned int)q, (unsigned int)g, d);
}

double RoomEnclosure::Gap(unsigned int q, const TPoint3D& p) const {
    const Point2 at = pieces_.InFrame(q, p);
    Point2 on;
    // A plane without a frame has no pieces: it is nowhere near.
    if (!pieces_.NearOutline(q, at, HUGE_VAL, on)) return HUGE_VAL;
    return std::hypot(on.x - at.x, on.y - at.y) + std::fabs(pieces_.Offset(q, p));
}

// Around every edge of every piece: the pieces that meet along it, in the
// order of their directions about it, each side joined to the next.
//
// Which planes meet along an edge: along a cut, the planes whose cuts run
// there (exactly as the partition has them; along the line of a cut past
// its end, none); along the plane's outline, every plane that lies within
// the tolerance of the edge (the wall it stands against, the panel beside
// it). Each such plane takes part on the sides where it goes on past the
// tolerance from the edge: on one side where its outline runs along the
// edge, on both where it runs through it.
void RoomEnclosure::JoinAtEdges() {
    const PlanePieces& P = pieces_;
    const double tol = P.Tolerance();
    // Off an edge by `step` a point is on the piece beside it; by `reach`
    // it is past what the tolerance joins.
    const double step = 1.5 * P.Resolution(), reach = 2.0 * tol;
    std::vector<unsigned int> near, incident, wider, one;
    std::vector<double> breaks;
    std::vector<Half> halves;
    std::vector<std::pair<int, unsigned int>> sheets;
    // The planes thinner than the tolerance (twice their area over their
    // longest edge): slivers of the surface they lie in.
    std::vector<char> sliver(judged_, 0);
    for (unsigned int i = 0; i < judged_; i++) {
        const TPlane* pl = planes_[i];
        double area = 0.0, longest = 0.0;
        for (unsigned int t = 0; t < pl->NumTriang; t++) area += pl->triangulo[t].Area();
        for (unsigned int j = 0; j < pl->NumVert; j++)
            longest = std::max(longest, Module(pl->GetVertex((int)j + 1) - pl->GetVertex((int)j)));
        sliver[i] = 2.0 * area < tol * longest;
    }
    for (unsigned int f = 0; f < P.PieceCount(); f++) {
        Tell(0.3, 0.6, f, P.PieceCount());
        const unsigned int i = P.PlaneOf(f);
        const unsigned int corners = P.CornerCount(f);
        for (unsigned int k = 0; k < corners; k++) {
            const TPoint3D A = P.Corner(f, k), B = P.Corner(f, (k + 1) % corners);
            const TVector AB(B - A);
            const double length = std::sqrt(Dot(AB, AB));
            if (!(length > tol)) continue;
            const TVector d = AB / length;
            // The planes other than i that the edge (or the stretch of it
            // from t0 to t1) lies in to within `within`, into `found`.
            auto planesAlong = [&](double within, std::vector<unsigned int>& found, double t0 = 0.0, double t1 = 1.0) {
                found.clear();
                const TPoint3D E = A + (B - A) * t0, F = A + (B - A) * t1;
                const double lo[3] = {std::min(E.x, F.x) - within, std::min(E.y, F.y) - within,
                                      std::min(E.z, F.z) - within};
                const double hi[3] = {std::max(E.x, F.x) + within, std::max(E.y, F.y) + within,
                                      std::max(E.z, F.z) + within};
                P.PlanesNear(lo, hi, [&](unsigned int q) {
                    if (q == i) return;
                    if (std::fabs(P.Offset(q, E)) > within || std::fabs(P.Offset(q, F)) > within) return;
                    if (std::fabs(Dot(P.Normal(q), d)) > 0.1) return;
                    found.push_back(q);
                });
            };
            planesAlong(tol, near);
            // Where along it what meets it may change: at the corners of the
            // pieces of those planes that lie on it.
            breaks.assign({0.0, 1.0});
            near.push_back(i);
            for (unsigned int q : near) {
                const Point2 a = P.InFrame(q, A), b = P.InFrame(q, B);
                const Point2 ab = {b.x - a.x, b.y - a.y};
                const double ab2 = ab.x * ab.x + ab.y * ab.y;
                if (!(ab2 > 0.0)) continue;
                P.PiecesAlong(q, a, b, tol, [&](unsigned int g) {
                    for (unsigned int c = 0; c < P.CornerCount(g); c++) {
                        const Point2 x = P.Corner2(g, c);
                        const double t = ((x.x - a.x) * ab.x + (x.y - a.y) * ab.y) / ab2;
                        if (!(t > 0.0 && t < 1.0)) continue;
                        const double ex = a.x + t * ab.x - x.x, ey = a.y + t * ab.y - x.y;
                        if (ex * ex + ey * ey <= tol * tol) breaks.push_back(t);
                    }
                });
            }
            near.pop_back();
            std::sort(breaks.begin(), breaks.end());
            // The direction from the edge into the piece.
            const TVector wi = Normal(P.Normal(i) / d);
            const double own = Dot(TVector(P.Centre(f) - A), wi) > 0.0 ? 1.0 : -1.0;
            for (size_t b = 0; b + 1 < breaks.size(); b++) {
                const double t0 = breaks[b], t1 = breaks[b + 1];
                // Corners drawn a hair apart (within the tolerance) leave
                // stretches this short at the ends of an edge: they tell
                // nothing.
                if ((t1 - t0) * length < tol) continue;
                const TPoint3D m = A + (B - A) * (0.5 * (t0 + t1));
                const Point2 mi = P.InFrame(i, m);
                bool outline = false;
                incident.clear();
                P.AlongEdge(i, mi, P.DirectionInFrame(i, d), [&](unsigned int source, bool edge) {
                    if (edge && source == i)
                        outline = true;
                    else if (source != i && std::find(incident.begin(), incident.end(), source) == incident.end())
                        incident.push_back(source);
                });
                // Along the outline, the planes that lie within the
                // tolerance of the stretch: the edge of a piece that the
                // outline bounds only in part (the line of a notch's side,
                // run on across the plane) lies that near the face standing
                // on the outline there, and not all along.
                if (outline && (t0 > 0.0 || t1 < 1.0))
                    planesAlong(tol, incident, t0, t1);
                else if (outline)
                    incident = near;
                // The pieces beside the edge there: the piece itself, the one
                // across a cut, and those of every plane that meets it.
                halves.clear();
                sheets.clear();
                const TVector e1 = wi, e2 = d / e1;
                auto add = [&](int g, unsigned int q, const TVector& h) {
                    if (g < 0) return;
                    for (const Half& o : halves)
                        if (o.piece == (unsigned int)g && Dot(o.h, h) > 0.0) return;
                    halves.push_back({std::atan2(Dot(h, e2), Dot(h, e1)), (unsigned int)g, q, h});
                };
                // The piece of plane q beside the edge at `at` (in its frame)
                // on the side `sign` of the direction w2 across it: of the
                // pieces that meet there, one on that side (the one just off
                // the edge where several do), else the one just off it.
                auto beside = [&](unsigned int q, Point2 at, Point2 w2, double sign) {
                    const int off = P.PieceAt(q, {at.x + sign * step * w2.x, at.y + sign * step * w2.y});
                    int found = -1;
                    P.PiecesAt(q, at, [&](unsigned int g) {
                        const Point2 c = P.Centre2(g);
                        if (sign * ((c.x - at.x) * w2.x + (c.y - at.y) * w2.y) <= 0.0) return;
                        if (found < 0 || (int)g == off) found = (int)g;
                    });
                    return found >= 0 ? found : off;
                };
                // A sliver that ends within `step` of the edge (between two
                // cuts drawn a hair apart) lies on the edge: its sides are
                // left to the pieces around it.
                const Point2 wi2 = P.DirectionInFrame(i, wi);
                if (P.PieceAt(i, {mi.x + own * step * wi2.x, mi.y + own * step * wi2.y}) != (int)f) continue;
                add((int)f, i, wi * own);
                if (!outline) add(beside(i, mi, wi2, -own), i, wi * -own);
                // Plane q takes part where it comes within `reachTol` of the
                // stretch in its middle and at both ends (`ends` 2) or one.
                // Returns whether it came so near all along.
                auto takePart = [&](unsigned int q, double reachTol, int ends, bool acrossOnly) {
                    Point2 at = P.InFrame(q, m), nearest;
                    const int near0 = P.NearOutline(q, P.InFrame(q, A + (B - A) * t0), reachTol, nearest);
                    const int near1 = P.NearOutline(q, P.InFrame(q, A + (B - A) * t1), reachTol, nearest);
                    if (!P.NearOutline(q, at, reachTol, nearest) || near0 + near1 < ends) return false;
                    at = nearest;
                    TVector w = P.Normal(q) / d;
                    const double wl = std::sqrt(Dot(w, w));
                    if (!(wl > 0.5)) return near0 + near1 == 2;
                    w = w / wl;
                    const Point2 w2 = P.DirectionInFrame(q, w);
                    auto piece = [&](double off) { return P.PieceAt(q, {at.x + off * w2.x, at.y + off * w2.y}); };
                    // Its pieces right beside the edge, on each side where
                    // it goes on past the tolerance somewhere along the edge
                    // (or, where it was cut a hair beside the edge, the pieces
                    // past that): on one side only, its outline runs along
                    // the edge; on both, it runs through; on neither, it
                    // takes no part (a wall a hair through the floor, a
                    // corner drawn a hair away, a sliver along the edge).
                    bool runs[2] = {false, false};
                    const Point2 qa = P.InFrame(q, A), qb = P.InFrame(q, B);
                    P.PiecesAlong(q, qa, qb, reachTol, [&](unsigned int g) {
                        for (unsigned int c = 0; c < P.CornerCount(g); c++) {
                            const Point2 x = P.Corner2(g, c);
                            const double off = (x.x - at.x) * w2.x + (x.y - at.y) * w2.y;
                            if (off > tol) runs[0] = true;
                            if (off < -tol) runs[1] = true;
                        }
                    });
                    for (int side = 0; side < 2; side++) {
                        if (!runs[side]) continue;
                        const double sign = side == 0 ? 1.0 : -1.0;
                        // Which way it goes from the edge, against the
                        // piece's own way: on its side, across, or (a wall
                        // standing on it) neither.
                        const double way = Dot(w, wi) * sign * own;
                        const bool ownSide = way > 0.5;
                        if (acrossOnly && !(way < -0.5)) continue;
                        int g = beside(q, at, w2, sign);
                        if (g < 0) g = piece(sign * reach);
                        // A sliver lies in the face that runs on over it
                        // from its edge: the two are one sheet there.
                        if (sliver[i] && ownSide && std::fabs(Dot(P.Normal(i), P.Normal(q))) >= kSheetWay) {
                            sheets.push_back({g, q});
                            continue;
                        }
                        add(g, q, w * sign);
                    }
                    return near0 + near1 == 2;
                };
                // It must come within the tolerance all along the stretch:
                // one that comes so near only at an end (the corner of a
                // panel beside a hole a few millimetres wide) leaves the rest
                // of it open.
                bool along = false;
                for (unsigned int q : incident) along = takePart(q, tol, 2, false) || along;
                // Of the planes that reach within reachTol of the middle of
                // the stretch, the one that comes nearest.
                auto nearest = [&](const std::vector<unsigned int>& planes, double reachTol) {
                    int best = -1;
                    double bestGap = HUGE_VAL;
                    for (unsigned int q : planes) {
                        if (q == i) continue;
                        const double gap = Gap(q, m);
                        if (gap <= reachTol && gap < bestGap) best = (int)q, bestGap = gap;
                    }
                    return best;
                };
                auto takeNearest = [&](const std::vector<unsigned int>& planes, double reachTol) {
                    for (unsigned int q : planes) one.push_back(q);
                    while (halves.size() == 1 && !one.empty()) {
                        const int q = nearest(one, reachTol);
                        if (q < 0) break;
                        takePart((unsigned int)q, reachTol, 1, true);
                        one.erase(std::find(one.begin(), one.end(), (unsigned int)q));
                    }
                    one.clear();
                };
                // Where none takes part and the outline would be left free
                // beside a sliver thinner than the tolerance (which takes no
                // part), a face across the sliver takes part: the one that
                // comes nearest, within the tolerance of the middle and of
                // one end (each face that meets the sliver's far side may
                // reach only part of the stretch), or else within twice it
                // (the sliver's width and the tolerance). One only: several
                // faces of a fan around the stretch's end would each bound a
                // wedge of nothing between them. A sliver is the surface it
                // lies in, neither a gap nor an edge of its own.
                if (outline && along && halves.size() == 1) takeNearest(incident, tol);
                if (outline && along && halves.size() == 1) {
                    planesAlong(2.0 * tol, wider);
                    takeNearest(wider, 2.0 * tol);
                }
                // On a stretch a few millimetres long at the end of an edge,
                // faces of other planes beside it in directions less than
                // kNearSheet apart, their planes not one (the faces of a fan
                // around the corner, each within the tolerance of the
                // stretch), would bound a wedge of nothing between them: the
                // one that comes nearer the middle of the stretch stays.
                const bool shortStretch = (t1 - t0) * length < kShortStretch * tol;
                for (size_t x = 0; shortStretch && x < halves.size(); x++)
                    for (size_t y = x + 1; y < halves.size(); y++) {
                        const Half &hx = halves[x], &hy = halves[y];
                        if (hx.plane == i || hy.plane == i || hx.plane == hy.plane) continue;
                        double apart = std::fabs(hx.angle - hy.angle);
                        apart = std::min(apart, 2.0 * M_PI - apart);
                        if (!(apart < kNearSheet) || apart < kSheet || InOnePlane(P, hx.plane, hy.plane)) continue;
                        const size_t drop = Gap(hx.plane, m) <= Gap(hy.plane, m) ? y : x;
                        halves.erase(halves.begin() + (long)drop);
                        x = (size_t)-1;
                        break;
                    }
                // No outline, no cut and no piece across: the piece runs on
                // past the outline here (lines a hair apart that cross
                // beyond a corner left it so), and this is no edge of the
                // surface; a free edge would join its two sides.
                if (!outline && halves.size() == 1 && sheets.empty()) continue;
                JoinAround(halves, d);
                for (const auto& sheet : sheets) {
                    if (sheet.first < 0) continue;
                    const unsigned int g = (unsigned int)sheet.first, same = Dot(P.Normal(i), P.Normal(sheet.second)) > 0.0 ? 0u : 1u;
                    Join(2 * f, 2 * g + same);
                    Join(2 * f + 1, 2 * g + (same ^ 1u));
                }
            }
        }
    }
}

// Joins the sides of the pieces about an edge along d: each side to the side
// of the next piece (counter-clockwise about d) that faces the same wedge.
// Pieces lying on one another are one sheet: their sides facing the same way
// are joined.
void RoomEnclosure::JoinAround(std::vector<Half>& halves, const TVector& d) {
    const PlanePieces& P = pieces_;
    if (halves.empty()) return;
    std::sort(halves.begin(), halves.end(), [](const Half& x, const Half& y) {
        return x.angle < y.angle || (x.angle == y.angle && x.piece < y.piece);
    });
    auto sheet = [&P](const Half& x, const Half& y, double apart) {
        if (apart < kSheet) return true;
        if (apart >= kNearSheet) return false;
        return InOnePlane(P, x.plane, y.plane);
    };
    // (first, count), in the order of their angles
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t h = 0; h < halves.size(); h++) {
        if (h > 0 && sheet(halves[h - 1], halves[h], halves[h].angle - halves[h - 1].angle))
            groups.back().second++;
        else
            groups.push_back({h, 1});
    }
    if (groups.size() > 1 &&
        sheet(halves.back(), halves.front(), halves.front().angle + 2.0 * M_PI - halves.back().angle)) {
        groups.front().first = groups.back().first;
        groups.front().second += groups.back().second;
        groups.pop_back();
    }
    // The side of a piece that faces the next one counter-clockwise about
    // the edge, and the other.
    auto ahead = [&](const Half& x) {
        const bool front = Dot(d / x.h, P.Normal(x.plane)) > 0.0;
        return 2 * x.piece + (front ? 0u : 1u);
    };
    auto behind = [&](const Half& x) { return ahead(x) ^ 1u; };
    const size_t n = halves.size();
    for (const auto& g : groups)
        for (size_t h = 1; h < g.second; h++) {
            Join(ahead(halves[g.first]), ahead(halves[(g.first + h) % n]));
            Join(behind(halves[g.first]), behind(halves[(g.first + h) % n]));
        }
    for (size_t j = 0; j < groups.size(); j++)
        Join(ahead(halves[groups[j].first]), behind(halves[groups[(j + 1) % groups.size()].first]));
}

// Rays from the sides of the pieces: which space a structure that touches
// nothing around it stands in, and the outside.
void RoomEnclosure::JoinByRays() {
    const PlanePieces& P = pieces_;
    const unsigned int outside = 2 * P.PieceCount();
    TVector dirs[kSideDirections];
    for (unsigned int k = 0; k < kSideDirections; k++) dirs[k] = SphereDirection(k, kSideDirections);
    for (unsigned int f = 0; f < P.PieceCount(); f++) {
        Tell(0.6, 0.9, f, P.PieceCount());
        const unsigned int i = P.PlaneOf(f);
        const TVector n = P.Normal(i);
        const Point2 c = P.Corner2(f, 0), m = P.Corner2(f, P.CornerCount(f) / 2);
        Point2 centre = P.InFrame(i, P.Centre(f));
        const Point2 from2[kSidePoints] = {centre,
                                           {(2.0 * centre.x + c.x) / 3.0, (2.0 * centre.y + c.y) / 3.0},
                                           {(2.0 * centre.x + m.x) / 3.0, (2.0 * centre.y + m.y) / 3.0}};
        // Rays start well inside the piece: from near an edge they would
        // slip through the gaps the tolerance closes (a wall drawn a hair
        // above the floor) and join what the edges keep apart.
        bool clear[kSidePoints];
        for (unsigned int s = 0; s < kSidePoints; s++) clear[s] = InsideBy(f, from2[s], 2.0 * P.Tolerance());
        for (unsigned int side = 0; side < 2; side++) {
            const unsigned int node = 2 * f + side;
            const double sign = side == 0 ? 1.0 : -1.0;
            unsigned int escaped = 0;
            int pending = -1;
            bool done = false;
            for (unsigned int s = 0; s < kSidePoints && !done; s++) {
                if (!clear[s]) continue;
                const TPoint3D from = P.FromFrame(i, from2[s]);
                for (unsigned int k = s; k < kSideDirections && !done; k += kSidePoints) {
                    const unsigned int root = Find(node);
                    if (root == Find(outside) || idle_[root] >= kIdleRays) {
                        done = true;
                        break;
                    }
                    const TVector& d = dirs[k];
                    if (sign * Dot(n, d) < kGrazing) continue;
                    bool out = false;
                    const int met = Met(from, d, i, out);
                    if (out) {
                        // A ray that met an edge exactly may slip through
                        // by rounding: one ray alone does not lead out.
                        if (++escaped >= 2) Join(node, outside);
                        continue;
                    }
                    if (met < 0) continue;
                    const unsigned int other = Find((unsigned int)met);
                    if (other == root) {
                        idle_[root]++;
                    } else if (pending >= 0 && Find((unsigned int)pending) == other) {
                        Join(node, (unsigned int)met);
                        pending = -1;
                    } else {
                        pending = met;
                    }
                }
            }
        }
    }
}

// Rays from far outside the planes' box towards points in it: the side of
// the first piece each meets, well inside it, faces the outside, whatever
// the edges and the rays from the pieces made of it. A space that reaches
// past the outermost surface is no closed space. A ray that passes within
// the tolerance of a plane's outline on its way tells nothing: it may have
// slipped through a crack the edges close.
void RoomEnclosure::JoinFromOutside() {
    const PlanePieces& P = pieces_;
    const unsigned int outside = 2 * P.PieceCount();
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (unsigned int g = 0; g < P.PieceCount(); g++)
        for (unsigned int k = 0; k < P.CornerCount(g); k++) {
            const TPoint3D c = P.Corner(g, k);
            const double v[3] = {c.x, c.y, c.z};
            for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
        }
    const double size = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                  (hi[2] - lo[2]) * (hi[2] - lo[2]));
    if (!(size > 0.0)) return;
    const TPoint3D centre = TPoint3D::Make(0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2]));
    const unsigned int kRays = 256;
    for (unsigned int k = 0; k < kRays; k++) {
        // From a sphere around the box, at a point of the box spread by
        // another sequence, so that the rays cross the box in every way.
        const TVector from = SphereDirection(k, kRays);
        const double f1 = std::fmod(0.5 + 0.7548776662466927 * k, 1.0), f2 = std::fmod(0.5 + 0.5698402909980532 * k, 1.0),
                     f3 = std::fmod(0.5 + 0.3247179572447460 * k, 1.0);
        const TPoint3D target = TPoint3D::Make(lo[0] + f1 * (hi[0] - lo[0]), lo[1] + f2 * (hi[1] - lo[1]), lo[2] + f3 * (hi[2] - lo[2]));
        const TPoint3D start = centre + TPoint3D::Make(from.x, from.y, from.z) * (2.0 * size);
        TVector d(target - start);
        const double l = std::sqrt(Dot(d, d));
        if (!(l > 0.0)) continue;
        d = d / l;
        TPoint3D hit;
        double distance = 0.0;
        const int q = index_.Nearest(d, start, judged_, hit, distance);
        if (q < 0) continue;
        const PlanePieces::Point2 at = P.InFrame((unsigned int)q, hit);
        const int g = P.PieceAt((unsigned int)q, at);
        if (g < 0 || !InsideBy((unsigned int)g, at, 2.0 * P.Tolerance())) continue;
        const int side = SideMet((unsigned int)q, (unsigned int)g, d);
        // Sides known to face the outside need no look for cracks.
        if (side < 0 || Find((unsigned int)side) == Find(outside) || ThroughCrack(start, d, (unsigned int)q, distance))
            continue;
        Join((unsigned int)side, outside);
    }
}

bool RoomEnclosure::ThroughCrack(const TPoint3D& start, const TVector& d, unsigned int q, double distance) const {
    const PlanePieces& P = pieces_;
    for (unsigned int r = 0; r < judged_; r++) {
        if (!P.Usable(r) || InOnePlane(P, q, r)) continue;
        const double c = Dot(P.Normal(r), d);
        if (c == 0.0) continue;
        const double t = -P.Offset(r, start) / c;
        if (!(t > 0.0 && t < distance)) continue;
        Point2 nearest;
        if (P.NearOutline(r, P.InFrame(r, start + TPoint3D::Make(d.x * t, d.y * t, d.z * t)), P.Tolerance(), nearest))
            return true;
    }
    return false;
}

bool RoomEnclosure::InsideBy(unsigned int g, Point2 q, double margin) const {
    const PlanePieces& P = pieces_;
    const unsigned int n = P.CornerCount(g);
    for (unsigned int k = 0; k < n; k++) {
        const Point2 a = P.Corner2(g, k), b = P.Corner2(g, (k + 1) % n);
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        // The corners run counter-clockwise: inside is on the left.
        if (l > 0.0 && ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)) / l < margin) return false;
    }
    return true;
}

bool RoomEnclosure::Repeated(unsigned int g) const {
    const PlanePieces& P = pieces_;
    const unsigned int i = P.PlaneOf(g);
    const TPoint3D c = P.Centre(g);
    for (unsigned int q : P.Coplanar(i)) {
        if (q >= i) continue;
        const int o = P.PieceAt(q, P.InFrame(q, c));
        if (o < 0) continue;
        const bool same = Dot(P.Normal(q), P.Normal(i)) > 0.0;
        if (RawOf(g, true) == RawOf((unsigned int)o, same) && RawOf(g, false) == RawOf((unsigned int)o, !same))
            return true;
    }
    return false;
}

void RoomEnclosure::Tell(double from, double to, unsigned int done, unsigned int all) const {
    if (progress_ && (done % 256 == 0 || done == all)) progress_(from + (to - from) * (all ? (double)done / all : 1.0));
}

void RoomEnclosure::Build(TPlane* const* planes, unsigned int count, const Progress& progress) {
    count_ = count;
    progress_ = progress;
    Tell(0.0, 0.0, 0, 0);
    // The closed surfaces first; the other planes are judged by their
    // pieces.
    std::vector<char> other;
    // How finely the corners were written sets what counts as one point,
    // plane and line.
    const DrawingPrecision precision = DrawingPrecision::Of(planes, count);
    closed_.Build(planes, count, PlanePieces::kTolerance, other, precision);
    Tell(0.0, 0.2, 1, 1);
    all_.Build(planes, count);
    original_.clear();
    otherOf_.assign(count, -1);
    for (unsigned int i = 0; i < count; i++)
        if (other[i]) {
            otherOf_[i] = (int)original_.size();
            original_.push_back(planes[i]);
        }
    surfaces_.Build(original_.data(), (unsigned int)original_.size(), PlanePieces::kTolerance, precision);
    judged_ = surfaces_.SurfaceCount();
    planes_.assign(surfaces_.Surfaces(), surfaces_.Surfaces() + judged_);
    index_.Build(planes_.data(), judged_);
    pieces_.Build(planes_.data(), judged_, precision);
    Tell(0.0, 0.3, 1, 1);
    const unsigned int nodes = 2 * pieces_.PieceCount() + 1, outside = nodes - 1;
    parent_.resize(nodes);
    std::iota(parent_.begin(), parent_.end(), 0u);
    size_.assign(nodes, 1);
    idle_.assign(nodes, 0);
    spaceVolume_.clear();
    spaceOf_.assign(nodes, kOutside);
    repeated_.assign(pieces_.PieceCount(), 0);
    otherVolume_.clear();
    if (pieces_.PieceCount() > 0) {
        // The sides joined around the edges, to within the tolerance, and by
        // rays.
        unsigned int spaces = 0;
        JoinAtEdges();
        JoinByRays();
        JoinFromOutside();
        for (unsigned int& p : parent_) p = Find(p);
        const unsigned int out = parent_[outside];
        std::vector<unsigned int> number(nodes, kOutside);
        for (unsigned int k = 0; k + 1 < nodes; k++) {
            const unsigned int r = parent_[k];
            if (r == out) continue;
            if (number[r] == kOutside) number[r] = spaces++;
            spaceOf_[k] = number[r];
        }
        for (unsigned int g = 0; g < pieces_.PieceCount(); g++) repeated_[g] = Repeated(g);
        // The volume of each space from the pieces between it and another,
        // the area around it, and the sum of the pieces' areas along their
        // normals turned to face out of it.
        std::vector<double> volume(spaces, 0.0), around(spaces, 0.0);
        std::vector<TVector> outward(spaces, TVector(0.0, 0.0, 0.0));
        for (unsigned int i = 0; i < judged_; i++) {
            const TVector n = pieces_.Normal(i);
            const double h = Dot(n, TVector(pieces_.FromFrame(i, {0.0, 0.0})));
            for (unsigned int g = pieces_.FirstPiece(i); g < pieces_.FirstPiece(i + 1); g++) {
                const unsigned int front = RawOf(g, true), back = RawOf(g, false);
                if (repeated_[g] || front == back) continue;
                const double a = pieces_.Area(g);
                if (front != kOutside) volume[front] -= a * h / 3.0, around[front] += a, outward[front] = outward[front] - n * a;
                if (back != kOutside) volume[back] += a * h / 3.0, around[back] += a, outward[back] = outward[back] + n * a;
            }
        }
        // A space thinner than the tolerance (between planes drawn a hair
        // apart, in a sliver of a piece) is none: it is the surface there.
        // Nor is a set of sides that does not close around anything: the
        // surface around a space, turned to face out, has areas along its
        // normals that sum to nothing, while the sides of a piece too small
        // to be joined to those around it (a sliver of a triangle, all its
        // edges within the tolerance) sum to its area.
        std::vector<unsigned int> renumber(spaces, kThin);
        for (unsigned int s = 0; s < spaces; s++) {
            if (!(std::fabs(volume[s]) >= 0.5 * pieces_.Tolerance() * around[s])) continue;
            if (!(std::sqrt(Dot(outward[s], outward[s])) <= kUnclosed * around[s])) continue;
            renumber[s] = (unsigned int)otherVolume_.size();
            otherVolume_.push_back(std::fabs(volume[s]));
        }
        for (unsigned int& s : spaceOf_)
            if (s != kOutside) s = renumber[s];
    }
    Compose();
    Tell(0.0, 1.0, 1, 1);
    progress_ = Progress();
}

void RoomEnclosure::Compose() {
    const unsigned int R = (unsigned int)otherVolume_.size(), parts = closed_.Count();
    otherSpaces_ = R;
    finalOf_ = spaceOf_;
    // The closed surface each side facing the outside among the other
    // planes stands in, and each of their spaces.
    container_.assign(R, -2);
    for (unsigned int g = 0; g < pieces_.PieceCount() && parts > 0; g++) {
        Tell(0.9, 1.0, g, pieces_.PieceCount());
        const unsigned int f = RawOf(g, true), b = RawOf(g, false);
        const bool tell = f == kOutside || b == kOutside || (f < R && container_[f] == -2) || (b < R && container_[b] == -2);
        if (!tell) continue;
        const int in = closed_.Innermost(surfaces_.Drawn(pieces_.Centre(g)));
        const unsigned int there = in < 0 ? kOutside : R + (unsigned int)in;
        if (f == kOutside) finalOf_[2 * g] = there;
        if (b == kOutside) finalOf_[2 * g + 1] = there;
        if (f < R && container_[f] == -2) container_[f] = in;
        if (b < R && container_[b] == -2) container_[b] = in;
    }
    for (int& c : container_)
        if (c == -2) c = -1;
    // The space beyond each closed surface: the least of the spaces larger
    // than it that hold the point inside it.
    outer_.assign(parts, kOutside);
    for (unsigned int k = 0; k < parts; k++) {
        const TPoint3D p = closed_.Inner(k);
        double least = HUGE_VAL;
        for (unsigned int j = 0; j < parts; j++) {
            if (j == k || !(closed_.Volume(j) > closed_.Volume(k)) || !(closed_.Volume(j) < least)) continue;
            if (closed_.Holds(j, p)) least = closed_.Volume(j), outer_[k] = R + j;
        }
        const Location at = LocateOther(p);
        if (at.space < R && otherVolume_[at.space] > closed_.Volume(k) && otherVolume_[at.space] < least)
            outer_[k] = at.space;
    }
    spaceVolume_.assign(otherVolume_.begin(), otherVolume_.end());
    for (unsigned int k = 0; k < parts; k++) spaceVolume_.push_back(closed_.Volume(k));
    for (unsigned int k = 0; k < parts; k++)
        if (outer_[k] != kOutside) spaceVolume_[outer_[k]] -= closed_.Volume(k);
    for (unsigned int s = 0; s < R; s++)
        if (container_[s] >= 0) spaceVolume_[R + (unsigned int)container_[s]] -= otherVolume_[s];
}

bool RoomEnclosure::InPlane(unsigned int i, unsigned int k, unsigned int g) const {
    return surfaces_.Whole(k) || original_[i]->Contains(surfaces_.Drawn(pieces_.Centre(g))) >= 0;
}

unsigned char RoomEnclosure::SidesFacing(unsigned int plane, const std::vector<char>& in) const {
    unsigned char sides = 0;
    auto inside = [&in](unsigned int s) { return s != kOutside && s < in.size() && in[s]; };
    const int part = closed_.PartOf(plane);
    if (part >= 0) {
        // Out of a closed surface lies the space beyond it.
        const int o = closed_.Outward(plane);
        if (o == 0) return 0;
        const unsigned int own = otherSpaces_ + (unsigned int)part, beyond = outer_[(unsigned int)part];
        const bool contact = closed_.Contact(plane);
        if (inside(o > 0 ? beyond : own) && !(contact && o > 0)) sides |= kFront;
        if (inside(o > 0 ? own : beyond) && !(contact && o < 0)) sides |= kBack;
        return sides;
    }
    if (otherOf_[plane] < 0) return 0;
    const unsigned int i = (unsigned int)otherOf_[plane];
    const TPlane* pl = original_[i];
    const bool turned = surfaces_.Turned(i);
    for (unsigned int k : surfaces_.SurfacesOf(i)) {
        // The pieces of the surface that lie in the plane: those whose
        // centre it holds, and those that hold the centre of one of its
        // triangles.
        auto take = [&](unsigned int g) {
            if (inside(SpaceOf(g, true))) sides |= turned ? kBack : kFront;
            if (inside(SpaceOf(g, false))) sides |= turned ? kFront : kBack;
        };
        for (unsigned int g = pieces_.FirstPiece(k); g < pieces_.FirstPiece(k + 1); g++)
            if (InPlane(i, k, g)) take(g);
        if (surfaces_.Whole(k)) continue;
        for (unsigned int t = 0; t < pl->NumTriang; t++) {
            const TTriangle& tr = pl->triangulo[t];
            const TPoint3D c = surfaces_.Moved(TPoint3D::Make((tr.p0.x + tr.p1.x + tr.p2.x) / 3.0,
                                                              (tr.p0.y + tr.p1.y + tr.p2.y) / 3.0,
                                                              (tr.p0.z + tr.p1.z + tr.p2.z) / 3.0));
            const int g = pieces_.PieceAt(k, pieces_.InFrame(k, c));
            if (g >= 0) take((unsigned int)g);
        }
    }
    return sides;
}

unsigned int RoomEnclosure::MostlyBounding(unsigned int space) const {
    unsigned int best = 0;
    double most = -1.0;
    for (unsigned int plane = 0; plane < count_; plane++) {
        const int part = closed_.PartOf(plane);
        if (part >= 0) {
            // A closed surface bounds its own space and the one beyond it
            // whole.
            if (closed_.Outward(plane) != 0 && most < 1.0 &&
                (space == otherSpaces_ + (unsigned int)part || space == outer_[(unsigned int)part])) {
                most = 1.0;
                best = plane;
            }
            continue;
        }
        if (otherOf_[plane] < 0) continue;
        const unsigned int i = (unsigned int)otherOf_[plane];
        double facing = 0.0, all = 0.0;
        for (unsigned int k : surfaces_.SurfacesOf(i))
            for (unsigned int g = pieces_.FirstPiece(k); g < pieces_.FirstPiece(k + 1); g++) {
                if (!InPlane(i, k, g)) continue;
                all += pieces_.Area(g);
                if (SpaceOf(g, true) == space || SpaceOf(g, false) == space) facing += pieces_.Area(g);
            }
        if (facing > 0.0 && facing / all > most) {
            most = facing / all;
            best = plane;
        }
    }
    return best;
}

double RoomEnclosure::Volume(const std::vector<char>& in) const {
    const PlanePieces& P = pieces_;
    auto inside = [&in](unsigned int s) { return s != kOutside && s < in.size() && in[s]; };
    // Triangles and pieces face along their plane's normal: turned to face
    // out of the spaces, each adds c . ((p2 - p0) x (p1 - p0)), the
    // divergence theorem with c a point of it.
    double sum = 0.0;
    for (unsigned int i = 0; i < judged_; i++) {
        const unsigned int first = P.FirstPiece(i), last = P.FirstPiece(i + 1);
        if (first == last) continue;
        // +1: the spaces lie in front of the piece, -1 behind it, 0: it
        // does not bound them (or is counted on another plane).
        auto side = [&](unsigned int g) {
            if (repeated_[g]) return 0;
            const bool front = inside(SpaceOf(g, true)), back = inside(SpaceOf(g, false));
            return front == back ? 0 : front ? 1 : -1;
        };
        const int whole = side(first);
        bool same = whole != 0;
        for (unsigned int g = first + 1; g < last && same; g++) same = side(g) == whole;
        if (same) {
            const TPlane* pl = planes_[i];
            for (unsigned int t = 0; t < pl->NumTriang; t++) {
                const TTriangle& tr = pl->triangulo[t];
                const TVector c = TVector(tr.p0 + tr.p1 + tr.p2) / 3.0;
                sum += whole * (c * (TVector(tr.p2 - tr.p0) / TVector(tr.p1 - tr.p0)));
            }
            continue;
        }
        const double h = Dot(P.Normal(i), TVector(P.FromFrame(i, {0.0, 0.0})));
        for (unsigned int g = first; g < last; g++) {
            const int s = side(g);
            if (s != 0) sum += s * (-2.0 * P.Area(g) * h);
        }
    }
    // A closed surface between a space taken and one not adds or takes
    // away what it closes.
    for (unsigned int k = 0; k < closed_.Count(); k++)
        sum += 6.0 * ((int)inside(otherSpaces_ + k) - (int)inside(outer_[k])) * closed_.Volume(k);
    return std::fabs(sum / 6.0);
}

// The closed surface of least volume that holds p, told first by three
// rays: where each leaves one and the same closed surface at the first
// plane it meets, clearly across it, with no plane within the tolerance
// beyond, p lies inside that surface and inside none within it (closed
// surfaces do not cross). Where they cannot tell (a ray meets another plane
// first, enters a surface, misses, or meets a seam; closed surfaces lie on
// one another), the winding numbers do, at a cost of every triangle.
int RoomEnclosure::InnermostClosed(const TPoint3D& p) const {
    if (closed_.Count() == 0) return -1;
    bool lyingOn = false;
    for (unsigned int i = 0; i < count_ && !lyingOn; i++) lyingOn = closed_.Contact(i);
    int found = -1;
    for (unsigned int k = 0; k < 3 && !lyingOn; k++) {
        const TVector d = SphereDirection(21 * k, kPointDirections);
        TPoint3D hit, beyond;
        double distance = 0.0, further = 0.0;
        const int q = all_.Nearest(d, p, count_, hit, distance);
        const int part = q < 0 ? -1 : closed_.PartOf((unsigned int)q);
        if (part < 0 || (found >= 0 && part != found) || !(distance > PlanePieces::kTolerance) ||
            !(Dot(d, all_.Normal((unsigned int)q)) * closed_.Outward((unsigned int)q) > kGrazing) ||
            (all_.Nearest(d, hit, (unsigned int)q, beyond, further) >= 0 && !(further > PlanePieces::kTolerance)))
            return closed_.Innermost(p);
        found = part;
    }
    return lyingOn ? closed_.Innermost(p) : found;
}

RoomEnclosure::Location RoomEnclosure::Locate(const TPoint3D& p) const {
    const Location other = LocateOther(p);
    const int part = InnermostClosed(p);
    if (part < 0) return other;
    // Of a space of the other planes and a closed surface that both hold
    // the point, the smaller lies in the larger.
    if (other.space < otherSpaces_ && otherVolume_[other.space] < closed_.Volume((unsigned int)part)) return other;
    return {otherSpaces_ + (unsigned int)part, false};
}

RoomEnclosure::Location RoomEnclosure::LocateOther(const TPoint3D& drawn) const {
    const TPoint3D p = surfaces_.Moved(drawn);
    Location where = {kOutside, false};
    if (pieces_.PieceCount() == 0) return where;
    unsigned int outsideRays = 0, escapes = 0;
    // Rays per space met, in the order first met.
    std::vector<std::pair<unsigned int, unsigned int>> votes;
    for (unsigned int k = 0; k < kPointDirections; k++) {
        bool escaped = false;
        const int met = Met(p, SphereDirection(k, kPointDirections), judged_, escaped);
        if (escaped) {
            escapes++;
            continue;
        }
        if (met < 0) continue;
        const unsigned int space = spaceOf_[(unsigned int)met];
        if (space == kThin) continue;
        if (space == kOutside) {
            outsideRays++;
            const unsigned int g = (unsigned int)met / 2;
            if (RawOf(g, true) == kOutside && RawOf(g, false) == kOutside) where.open = true;
            continue;
        }
        auto v = std::find_if(votes.begin(), votes.end(), [space](const auto& x) { return x.first == space; });
        if (v == votes.end())
            votes.push_back({space, 1});
        else
            v->second++;
    }
    // A single ray that met an edge exactly does not lead out.
    if (outsideRays + escapes >= 2 || votes.empty()) return where;
    where.open = false;
    unsigned int best = 0;
    for (const auto& v : votes)
        if (v.second > best) {
            best = v.second;
            where.space = v.first;
        }
    return where;
}

double RoomEnclosure::SurfaceArea(const std::vector<char>& in) const {
    auto inside = [&in](unsigned int s) { return s != kOutside && s < in.size() && in[s]; };
    double area = 0.0;
    for (unsigned int g = 0; g < pieces_.PieceCount(); g++) {
        if (repeated_[g]) continue;
        area += pieces_.Area(g) * ((inside(SpaceOf(g, true)) ? 1 : 0) + (inside(SpaceOf(g, false)) ? 1 : 0));
    }
    for (unsigned int k = 0; k < closed_.Count(); k++)
        area += closed_.Area(k) * ((inside(otherSpaces_ + k) ? 1 : 0) + (inside(outer_[k]) ? 1 : 0));
    return area;
}

double RoomEnclosure::FreePath(const std::vector<TPoint3D>& from) const {
    // Legs per ray: enough for the path to forget where it started.
    const unsigned int kDirections = 256, kLegs = 24;
    double length = 0.0;
    unsigned long long legs = 0;
    for (const TPoint3D& start : from)
        for (unsigned int k = 0; k < kDirections; k++) {
            TPoint3D p = start, hit;
            TVector d = SphereDirection(k, kDirections);
            unsigned int last = count_;
            for (unsigned int leg = 0; leg < kLegs; leg++) {
                double distance = 0.0;
                const int q = all_.Nearest(d, p, last, hit, distance);
                if (q < 0) break;
                // The first leg starts at the point, not on a plane: it is
                // no free path between reflections.
                if (leg > 0) {
                    length += distance;
                    legs++;
                }
                const TVector n = all_.Normal((unsigned int)q);
                d = d - n * (2.0 * Dot(d, n));
                p = hit;
                last = (unsigned int)q;
            }
        }
    return legs > 0 ? length / (double)legs : 0.0;
}
