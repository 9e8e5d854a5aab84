/*
 * Turns clean room polygons into what an exporter writes, and builds meshes whose volume can be
 * checked. Each polygon is laid into a frame of its own plane (Flatten), where turn signs decide
 * convexity, ears and in-line corners. CutAsExported adds runs of edge vertices, maybe a sliver,
 * then cuts the rest by a fan or by ear clipping, all from one CutRandom whose draws must stay in
 * a fixed order for a seed to repeat its cut. RoomPose rotates, shifts and rounds coordinates
 * through printed text.
 */
#include "RoomCutting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "hull/PointHull.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }
double Dot(const TPoint3D& a, const TPoint3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TPoint3D Cross(const TPoint3D& a, const TPoint3D& b) {
    return P(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
double Length(const TPoint3D& a) { return std::sqrt(Dot(a, a)); }
TPoint3D Unit(const TPoint3D& a) { return a / Length(a); }

// The polygon's normal by Newell's sum (its corners turn counter-clockwise
// about it), not of unit length.
TPoint3D AreaNormal(const Poly& q) {
    TPoint3D n;
    // Summing the cross products of consecutive corners gives twice the area along the normal,
    // concave polygons included.
    for (size_t i = 0; i < q.size(); i++) n += Cross(q[i], q[(i + 1) % q.size()]);
    return n;
}

// The polygon in a frame of its own plane in which its corners turn
// counter-clockwise.
struct Flat {
    std::vector<double> x, y;
    double scale = 0.0;  // the largest extent
};

// u runs along the longest edge (the first of equal ones, as the test is strict) and v = n × u, so
// corners turn counter-clockwise in (x, y), measured from corner 0; scale is the larger of width
// and height.
Flat Flatten(const Poly& q) {
    const TPoint3D n = Unit(AreaNormal(q));
    size_t longest = 0;
    for (size_t i = 0; i < q.size(); i++)
        if (Length(q[(i + 1) % q.size()] - q[i]) > Length(q[(longest + 1) % q.size()] - q[longest])) longest = i;
    const TPoint3D u = Unit(q[(longest + 1) % q.size()] - q[longest]), v = Cross(n, u);
    Flat f;
    for (const TPoint3D& p : q) {
        f.x.push_back(Dot(p - q[0], u));
        f.y.push_back(Dot(p - q[0], v));
    }
    const double w = *std::max_element(f.x.begin(), f.x.end()) - *std::min_element(f.x.begin(), f.x.end());
    const double h = *std::max_element(f.y.begin(), f.y.end()) - *std::min_element(f.y.begin(), f.y.end());
    f.scale = std::max(w, h);
    return f;
}

double Turn(const Flat& f, size_t a, size_t b, size_t c) {
    // Twice the signed area of a b c: positive when c lies left of the line from a to b.
    return (f.x[b] - f.x[a]) * (f.y[c] - f.y[a]) - (f.y[b] - f.y[a]) * (f.x[c] - f.x[a]);
}

// Sine of the turn at b from a to c (positive when it turns left).
double TurnSine(const Flat& f, size_t a, size_t b, size_t c) {
    const double ab = std::hypot(f.x[b] - f.x[a], f.y[b] - f.y[a]), bc = std::hypot(f.x[c] - f.x[b], f.y[c] - f.y[b]);
    // A zero-length edge counts as in line instead of dividing by zero.
    if (ab == 0.0 || bc == 0.0) return 0.0;
    return ((f.x[b] - f.x[a]) * (f.y[c] - f.y[b]) - (f.y[b] - f.y[a]) * (f.x[c] - f.x[b])) / (ab * bc);
}

// Below this sine of its turn a corner counts as lying in line.
const double kInLine = 1e-9;

bool Convex(const Poly& q) {
    const Flat f = Flatten(q);
    const size_t n = q.size();
    for (size_t i = 0; i < n; i++)
        if (TurnSine(f, (i + n - 1) % n, i, (i + 1) % n) < -kInLine) return false;
    return true;
}


}  // namespace

double CutRandom::Unit() {
    // Two draws cut to 27 and 26 bits join into one 53-bit integer, which the constant scales into
    // [0, 1).
    const std::uint64_t hi = engine_() >> 5, lo = engine_() >> 6;  // 27 and 26 bits
    return (double)((hi << 26) | lo) / 9007199254740992.0;
}

// The % n sends to 0 a product that rounding lifts to n, so the result stays below n.
unsigned CutRandom::Below(unsigned n) { return (unsigned)(Unit() * n) % n; }

Poly WithVerticesOnEdge(const Poly& polygon, size_t edge, double from, const std::vector<double>& spacings) {
    const TPoint3D a = polygon[edge], b = polygon[(edge + 1) % polygon.size()];
    const double length = Length(b - a);
    // Corners 0 to edge come first, then the new vertices, then the rest, so the edge's far corner
    // follows them.
    Poly out(polygon.begin(), polygon.begin() + (long)edge + 1);
    double at = from;
    for (size_t k = 0; k < spacings.size(); k++) {
        // The first spacing is never added: from 0.5 with spacings {0.1, 0.2, 0.3} puts vertices
        // 0.5, 0.7 and 1.0 m along the edge, each at that share of its length.
        if (k > 0) at += spacings[k];
        out.push_back(a + (b - a) * (at / length));
    }
    out.insert(out.end(), polygon.begin() + (long)edge + 1, polygon.end());
    return out;
}

std::vector<Poly> Fan(const Poly& polygon, size_t apex) {
    std::vector<Poly> out;
    const size_t n = polygon.size();
    const TPoint3D a = polygon[apex];
    for (size_t j = 1; j + 1 < n; j++) {
        const TPoint3D b = polygon[(apex + j) % n], c = polygon[(apex + j + 1) % n];
        // A triangle is skipped when the sine of its angle at the apex is at most kInLine.
        if (Length(Cross(b - a, c - a)) <= kInLine * Length(b - a) * Length(c - a)) continue;
        out.push_back({a, b, c});
    }
    return out;
}

std::vector<Poly> EarTriangles(const Poly& polygon, size_t start) {
    const Flat f = Flatten(polygon);
    std::vector<size_t> left;
    // Corner indices from start on; the search clips the first ear it meets, so start decides the
    // cut.
    for (size_t k = 0; k < polygon.size(); k++) left.push_back((start + k) % polygon.size());
    // Turn is an area, so its tolerance grows with the square of the polygon's size.
    const double tolerance = 1e-12 * f.scale * f.scale;
    auto same = [&](size_t i, size_t j) { return f.x[i] == f.x[j] && f.y[i] == f.y[j]; };
    // Whether p lies in the triangle a b c or on its sides.
    auto within = [&](size_t p, size_t a, size_t b, size_t c) {
        return Turn(f, a, b, p) >= -tolerance && Turn(f, b, c, p) >= -tolerance && Turn(f, c, a, p) >= -tolerance;
    };
    std::vector<Poly> out;
    while (left.size() > 3) {
        const size_t m = left.size();
        bool clipped = false;
        for (size_t k = 0; k < m && !clipped; k++) {
            const size_t a = left[(k + m - 1) % m], b = left[k], c = left[(k + 1) % m];
            if (TurnSine(f, a, b, c) <= kInLine) continue;
            bool ear = true;
            for (size_t o : left) {
                // The triangle's own corners, and corners repeating one of them in the plane,
                // cannot block it.
                if (o == a || o == b || o == c || same(o, a) || same(o, b) || same(o, c)) continue;
                if (within(o, a, b, c)) {
                    ear = false;
                    break;
                }
            }
            if (!ear) continue;
            out.push_back({polygon[a], polygon[b], polygon[c]});
            // Dropping b makes a and c neighbours, and the search starts over from the front of
            // left.
            left.erase(left.begin() + (long)k);
            clipped = true;
        }
        if (clipped) continue;
        // No ear: a corner in line with its neighbours is dropped (the edge
        // past it still bounds what is left).
        size_t flattest = 0;
        double least = 2.0;
        for (size_t k = 0; k < m; k++) {
            // The corner of smallest |sine| goes, whichever way it turns, and gives no triangle.
            const double s = std::fabs(TurnSine(f, left[(k + m - 1) % m], left[k], left[(k + 1) % m]));
            if (s < least) least = s, flattest = k;
        }
        left.erase(left.begin() + (long)flattest);
    }
    // The last three corners give a triangle only when they turn left.
    if (TurnSine(f, left[0], left[1], left[2]) > kInLine)
        out.push_back({polygon[left[0]], polygon[left[1]], polygon[left[2]]});
    return out;
}

Poly CutCornerSliver(Poly& polygon, size_t corner, double width) {
    const size_t n = polygon.size();
    const TPoint3D a = polygon[(corner + n - 1) % n], d = polygon[corner], c = polygon[(corner + 1) % n];
    const double sine = Length(Cross(a - d, c - d)) / (Length(a - d) * Length(c - d));
    // Moving the corner width / sine along the next edge puts it width from the previous edge's
    // line: sine 0.5 and width 2 mm move it 4 mm.
    const TPoint3D e = d + Unit(c - d) * (width / sine);
    polygon[corner] = e;
    return {a, d, e};
}

Poly CutEdgeSliver(Poly& polygon, size_t edge, double width) {
    const TPoint3D a = polygon[edge], b = polygon[(edge + 1) % polygon.size()];
    // With corners turning counter-clockwise about the area normal, normal × edge points into the
    // polygon, so the tip lands inside.
    const TPoint3D in = Unit(Cross(AreaNormal(polygon), b - a));
    const TPoint3D tip = (a + b) * 0.5 + in * width;
    // Inserted after corner edge, the tip splits that edge, so the polygon now runs a, tip, b.
    polygon.insert(polygon.begin() + (long)edge + 1, tip);
    return {a, b, tip};
}

namespace {

// A run of vertices on some edges of the polygon.
Poly WithRuns(Poly q, CutRandom& r) {
    // Edges are visited from the last down, so insertions on edge e leave every lower edge's index
    // unchanged.
    for (size_t e = q.size(); e-- > 0;) {
        if (!r.Chance(0.5)) continue;
        const double length = Length(q[(e + 1) % q.size()] - q[e]);
        std::vector<double> spacings;
        double total = 0.0;
        // 3 to 40 spacings of 0.1 to 3 mm, stopping before the run past its first vertex would
        // exceed 0.8 of the edge.
        const unsigned count = 3 + r.Below(38);
        for (unsigned k = 0; k < count; k++) {
            const double s = r.Uniform(0.0001, 0.003);
            if (total + s > 0.8 * length) break;
            spacings.push_back(s);
            if (k > 0) total += s;
        }
        if (spacings.empty()) continue;
        // From near a corner, or from anywhere along the edge.
        const double from = r.Chance(0.35) ? spacings[0] : r.Uniform(spacings[0], length - total - spacings[0]);
        // The upper bound keeps the last vertex, at from + total, at least one first spacing short
        // of the next corner.
        q = WithVerticesOnEdge(q, e, from, spacings);
    }
    return q;
}

}  // namespace

std::vector<Poly> CutAsExported(const std::vector<Poly>& planes, unsigned seed) {
    CutRandom r(seed * 2654435761u + 12345u);
    std::vector<Poly> out;
    // Which draws are made, and their order, fix the cut of a seed; adding or moving one changes
    // every cut after it.
    for (const Poly& plane : planes) {
        Poly q = WithRuns(plane, r);
        const size_t n = q.size();
        if (r.Chance(0.6)) {
            const Flat f = Flatten(q);
            const double width = r.Uniform(0.0, 0.002);
            if (r.Chance(0.5)) {
                // At a corner that turns well, along an edge long enough.
                std::vector<size_t> corners;
                for (size_t i = 0; i < n; i++) {
                    const double s = TurnSine(f, (i + n - 1) % n, i, (i + 1) % n);
                    // A corner needs sine above 0.2 and a next edge over ten times the distance,
                    // width / sine, that the corner moves along it.
                    if (s > 0.2 && Length(q[(i + 1) % n] - q[i]) > 10 * width / s) corners.push_back(i);
                }
                if (!corners.empty())
                    out.push_back(CutCornerSliver(q, corners[r.Below((unsigned)corners.size())], width));
            } else {
                size_t longest = 0;
                for (size_t i = 0; i < n; i++)
                    if (Length(q[(i + 1) % n] - q[i]) > Length(q[(longest + 1) % n] - q[longest])) longest = i;
                out.push_back(CutEdgeSliver(q, longest, width));
            }
        }
        // From a corner that turns, where one does (a needle may have none).
        std::vector<size_t> corners;
        // Chance(0.7) is drawn only for convex polygons, so convexity also sets how many numbers
        // the rest of the cut consumes.
        const bool fan = Convex(q) && r.Chance(0.7);
        if (fan) {
            const Flat f = Flatten(q);
            // Only corners turning with sine above 0.01 can be apexes.
            for (size_t i = 0; i < q.size(); i++)
                if (TurnSine(f, (i + q.size() - 1) % q.size(), i, (i + 1) % q.size()) > 0.01) corners.push_back(i);
        }
        if (!corners.empty()) {
            for (Poly& t : Fan(q, corners[r.Below((unsigned)corners.size())])) out.push_back(t);
        } else {
            for (Poly& t : EarTriangles(q, r.Below((unsigned)q.size()))) out.push_back(t);
        }
    }
    return out;
}

double AsWritten(double coordinate, int decimals) {
    if (decimals < 0) return coordinate;
    char text[64];
    // Printing then reading back rounds as a text file would: 1.23456789 with 6 decimals becomes
    // 1.234568.
    snprintf(text, sizeof text, "%.*f", decimals, coordinate);
    return std::strtod(text, nullptr);
}

double AsWritten(double coordinate) { return AsWritten(coordinate, 6); }

TPoint3D RoomPose::Of(const TPoint3D& p) const {
    const double t = turnDegrees * M_PI / 180.0, s = tiltDegrees * M_PI / 180.0, u = spinDegrees * M_PI / 180.0;
    // Each rotation works on one pair of axes: x-y for turn, y-z for tilt, x-y again for spin,
    // which leaves z2 as it is.
    const double x = p.x * std::cos(t) - p.y * std::sin(t), y = p.x * std::sin(t) + p.y * std::cos(t);
    const double y2 = y * std::cos(s) - p.z * std::sin(s), z2 = y * std::sin(s) + p.z * std::cos(s);
    const double x3 = x * std::cos(u) - y2 * std::sin(u), y3 = x * std::sin(u) + y2 * std::cos(u);
    return P(AsWritten(x3 + shift.x, decimals), AsWritten(y3 + shift.y, decimals), AsWritten(z2 + shift.z, decimals));
}

std::vector<Poly> RoomPose::Of(const std::vector<Poly>& planes) const {
    std::vector<Poly> out = planes;
    for (Poly& q : out)
        for (TPoint3D& v : q) v = Of(v);
    return out;
}

// Turn 30, tilt 10, and a shift 10 000 m out since 6000² + 8000² = 10 000²; spin stays 0 and
// decimals 6.
RoomPose TurnedFarAway() { return {30.0, 10.0, P(6000, 8000, 0)}; }

RoomPose MovedBy(double metres) { return {0.0, 0.0, P(0.6 * metres, 0.8 * metres, 0)}; }

double MeshVolume(const std::vector<Poly>& mesh, const TPoint3D& about) {
    double six = 0.0;
    // Each fan triangle from q[0] adds the triple product of its corners taken from about, six
    // times its tetrahedron's signed volume; on a closed surface with faces turned out the sum
    // does not depend on about.
    for (const Poly& q : mesh)
        for (size_t j = 1; j + 1 < q.size(); j++)
            six += Dot(q[0] - about, Cross(q[j] - about, q[j + 1] - about));
    return six / 6.0;
}

std::vector<Poly> RegularEllipsoid(double a, double b, double c, const TPoint3D& centre, unsigned triangles) {
    // For 40 000 triangles: around 200, bands 100, and 2 × (bands − 1) triangles per column, 39
    // 600 in all.
    const unsigned around = (unsigned)std::lround(std::sqrt((double)triangles));
    const unsigned bands = std::max(2u, triangles / (2 * around));  // rings of latitude: bands - 1
    auto at = [&](unsigned ring, unsigned k) {
        // Ring 0 is the pole at +c and ring bands the pole at −c; k % around closes each ring.
        const double theta = M_PI * ring / bands, phi = 2 * M_PI * (k % around) / around;
        return centre +
               P(a * std::sin(theta) * std::cos(phi), b * std::sin(theta) * std::sin(phi), c * std::cos(theta));
    };
    std::vector<Poly> mesh;
    for (unsigned k = 0; k < around; k++) {
        mesh.push_back({at(0, 0), at(1, k), at(1, k + 1)});
        for (unsigned ring = 1; ring + 1 < bands; ring++) {
            mesh.push_back({at(ring, k), at(ring + 1, k), at(ring + 1, k + 1)});
            mesh.push_back({at(ring, k), at(ring + 1, k + 1), at(ring, k + 1)});
        }
        mesh.push_back({at(bands - 1, k), at(bands, 0), at(bands - 1, k + 1)});
    }
    return mesh;
}

std::vector<Poly> RandomEllipsoid(double a, double b, double c, const TPoint3D& centre, unsigned triangles,
                                  unsigned seed) {
    CutRandom r(seed);
    std::vector<TPoint3D> points;
    // A hull of n points on a smooth convex surface has 2n - 4 triangles.
    for (unsigned k = 0; k < triangles / 2 + 2; k++) {
        // Uniform z in [−1, 1] with a uniform angle gives uniform points on the unit sphere, which
        // a, b, c then stretch.
        const double z = r.Uniform(-1.0, 1.0), phi = r.Uniform(0.0, 2 * M_PI), s = std::sqrt(1 - z * z);
        points.push_back(centre + P(a * s * std::cos(phi), b * s * std::sin(phi), c * z));
    }
    std::vector<Poly> mesh;
    for (const auto& t : HullTriangles(points)) mesh.push_back({points[t[0]], points[t[1]], points[t[2]]});
    return mesh;
}
