// The closed surfaces of a drawing as solids: their triangles turned to face
// out, the point inside each, which lie inside which, and which touch the
// other planes.
#include "ClosedParts.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A plane without triangles, or whose normal is no direction, stands for
// nothing.
bool Counts(const TPlane* pl) {
    return pl->NumTriang > 0 && pl->NumVert >= 3 && std::isfinite(pl->normal.x) && std::isfinite(pl->normal.y) &&
           std::isfinite(pl->normal.z);
}

TVector From(const TPoint3D& origin, const TPoint3D& p) {
    return TVector(p.x - origin.x, p.y - origin.y, p.z - origin.z);
}

double Clamp01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

// The square of the distance from p to the triangle abc.
double PointTriangle2(const TVector& p, const TVector& a, const TVector& b, const TVector& c) {
    const TVector ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab * ap, d2 = ac * ap;
    auto d = [&p](const TVector& q) { return (p - q) * (p - q); };
    if (d1 <= 0.0 && d2 <= 0.0) return d(a);
    const TVector bp = p - b;
    const double d3 = ab * bp, d4 = ac * bp;
    if (d3 >= 0.0 && d4 <= d3) return d(b);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return d(a + ab * (d1 / (d1 - d3)));
    const TVector cp = p - c;
    const double d5 = ab * cp, d6 = ac * cp;
    if (d6 >= 0.0 && d5 <= d6) return d(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return d(a + ac * (d2 / (d2 - d6)));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) return d(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const double sum = va + vb + vc;
    if (!(sum > 0.0)) return std::min({d(a), d(b), d(c)});
    return d(a + ab * (vb / sum) + ac * (vc / sum));
}

// The square of the distance between the segments p1-q1 and p2-q2.
double SegmentSegment2(const TVector& p1, const TVector& q1, const TVector& p2, const TVector& q2) {
    const TVector d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const double a = d1 * d1, e = d2 * d2, f = d2 * r;
    double s = 0.0, t = 0.0;
    if (a <= 0.0 && e <= 0.0) return r * r;
    if (a <= 0.0) {
        t = Clamp01(f / e);
    } else {
        const double c = d1 * r;
        if (e <= 0.0) {
            s = Clamp01(-c / a);
        } else {
            const double b = d1 * d2, denom = a * e - b * b;
            s = denom > 0.0 ? Clamp01((b * f - c * e) / denom) : 0.0;
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = Clamp01(-c / a);
            } else if (t > 1.0) {
                t = 1.0;
                s = Clamp01((b - c) / a);
            }
        }
    }
    const TVector x = (p1 + d1 * s) - (p2 + d2 * t);
    return x * x;
}

// Whether the line p + t d passes through the triangle abc, and where (t).
bool LineThrough(const TVector& p, const TVector& d, const TVector& a, const TVector& b, const TVector& c, double& t) {
    const TVector e1 = b - a, e2 = c - a;
    const TVector h = d / e2;
    const double det = e1 * h;
    if (det == 0.0) return false;
    const TVector s = p - a;
    const double u = (s * h) / det;
    if (u < 0.0 || u > 1.0) return false;
    const TVector k = s / e1;
    const double v = (d * k) / det;
    if (v < 0.0 || u + v > 1.0) return false;
    t = (e2 * k) / det;
    return true;
}

// Whether the segment p-q passes through the triangle abc.
bool SegmentThrough(const TVector& p, const TVector& q, const TVector& a, const TVector& b, const TVector& c) {
    double t = 0.0;
    return LineThrough(p, q - p, a, b, c, t) && t >= 0.0 && t <= 1.0;
}

// Whether the triangles come within `within` of one another.
bool TrianglesNear(const TVector t[3], const TVector u[3], double within) {
    for (int k = 0; k < 3; k++) {
        if (SegmentThrough(t[k], t[(k + 1) % 3], u[0], u[1], u[2])) return true;
        if (SegmentThrough(u[k], u[(k + 1) % 3], t[0], t[1], t[2])) return true;
    }
    const double w2 = within * within;
    for (int k = 0; k < 3; k++) {
        if (PointTriangle2(t[k], u[0], u[1], u[2]) <= w2) return true;
        if (PointTriangle2(u[k], t[0], t[1], t[2]) <= w2) return true;
        for (int j = 0; j < 3; j++)
            if (SegmentSegment2(t[k], t[(k + 1) % 3], u[j], u[(j + 1) % 3]) <= w2) return true;
    }
    return false;
}

bool BoxesMeet(const double alo[3], const double ahi[3], const double blo[3], const double bhi[3], double grow) {
    for (int k = 0; k < 3; k++)
        if (alo[k] > bhi[k] + grow || blo[k] > ahi[k] + grow) return false;
    return true;
}

void Grow(double lo[3], double hi[3], const TPoint3D& p) {
    const double v[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
}

// Corners of a part tried against another for crossing it.
const unsigned int kCrossSamples = 64;

}  // namespace

void ClosedParts::Build(TPlane* const* planes, unsigned int count, double tolerance, std::vector<char>& other,
                        const DrawingPrecision& precision) {
    parts_.clear();
    partOf_.assign(count, -1);
    outward_.assign(count, 0);
    other.assign(count, 0);
    ClosedMesh mesh;
    mesh.Split(planes, count, tolerance, precision);
    std::vector<Part> found(mesh.Parts());
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes[i];
        if (!Counts(pl)) continue;
        const int p = mesh.PartOf(i);
        if (p < 0) {
            if (!mesh.Bare(i)) other[i] = 1;
            continue;
        }
        found[(size_t)p].planes.push_back(i);
        outward_[i] = (signed char)mesh.Outward(i);
    }
    for (unsigned int p = 0; p < found.size(); p++) {
        Part& part = found[p];
        for (int k = 0; k < 3; k++) part.lo[k] = HUGE_VAL, part.hi[k] = -HUGE_VAL;
        for (unsigned int i : part.planes)
            for (unsigned int k = 0; k < planes[i]->NumVert; k++) Grow(part.lo, part.hi, planes[i]->GetVertex((int)k));
        part.origin = TPoint3D::Make(0.5 * (part.lo[0] + part.hi[0]), 0.5 * (part.lo[1] + part.hi[1]),
                                     0.5 * (part.lo[2] + part.hi[2]));
        part.volume = mesh.PartVolume(p);
        part.area = 0.0;
        for (unsigned int i : part.planes) {
            const TPlane* pl = planes[i];
            for (unsigned int t = 0; t < pl->NumTriang; t++) {
                const TTriangle& tr = pl->triangulo[t];
                Triangle x = {From(part.origin, tr.p0), From(part.origin, tr.p1), From(part.origin, tr.p2)};
                const TVector n = (x.b - x.a) / (x.c - x.a);
                const bool along = n * pl->normal > 0.0;
                if ((outward_[i] > 0) != along) std::swap(x.b, x.c);
                if (outward_[i] == 0) continue;
                part.area += 0.5 * Module(n);
                part.triangles.push_back(x);
            }
        }
    }
    parts_.swap(found);

    // The planes' boxes, for finding those that come near a part.
    std::vector<double> box(6 * (size_t)count, 0.0);
    for (unsigned int i = 0; i < count; i++) {
        double* b = &box[6 * (size_t)i];
        b[0] = b[1] = b[2] = HUGE_VAL;
        b[3] = b[4] = b[5] = -HUGE_VAL;
        if (!Counts(planes[i])) continue;
        for (unsigned int k = 0; k < planes[i]->NumVert; k++) Grow(b, b + 3, planes[i]->GetVertex((int)k));
    }
    std::vector<char> left(parts_.size(), 0);
    auto leave = [&](unsigned int p) {
        if (left[p]) return;
        left[p] = 1;
        for (unsigned int i : parts_[p].planes) other[i] = 1;
    };
    tolerance_ = tolerance;
    for (unsigned int p = 0; p < parts_.size(); p++)
        if (!FindInner(parts_[p]) || !(Winding(p, parts_[p].inner) > 0.5)) leave(p);
    // Parts that cross one another are left to the other judgement, and so
    // is every part that a plane of no closed surface (or of a part left so
    // far) comes near. A part left only because such a plane comes near it
    // is closed still, and a closed part beside it (a block on the floor of
    // a room that an open seat block stands on) is judged here, as beside a
    // room drawn closed.
    for (unsigned int a = 0; a < parts_.size(); a++)
        for (unsigned int b = a + 1; b < parts_.size(); b++) {
            if (left[a] && left[b]) continue;
            if (!BoxesMeet(parts_[a].lo, parts_[a].hi, parts_[b].lo, parts_[b].hi, tolerance)) continue;
            if (Cross(a, b) || Cross(b, a)) leave(a), leave(b);
        }
    const std::vector<char> loose = other;
    for (unsigned int p = 0; p < parts_.size(); p++)
        for (unsigned int i = 0; i < count && !left[p]; i++) {
            if (!loose[i]) continue;
            const double* b = &box[6 * (size_t)i];
            if (BoxesMeet(parts_[p].lo, parts_[p].hi, b, b + 3, tolerance) && Touches(parts_[p], *planes[i], tolerance))
                leave(p);
        }
    std::vector<Part> kept;
    for (unsigned int p = 0; p < parts_.size(); p++) {
        if (left[p]) continue;
        for (unsigned int i : parts_[p].planes) partOf_[i] = (int)kept.size();
        kept.push_back(std::move(parts_[p]));
    }
    parts_.swap(kept);
    FindContacts(planes);
}

void ClosedParts::FindContacts(TPlane* const* planes) {
    contact_.assign(partOf_.size(), 0);
    // Pairs of parts whose planes and triangles would take longer than this
    // to compare are taken as not lying on one another.
    const double kBudget = 5e7;
    const double near2 = tolerance_ * tolerance_;
    for (unsigned int k = 0; k < parts_.size(); k++)
        for (unsigned int j = 0; j < parts_.size(); j++) {
            const Part &K = parts_[k], &J = parts_[j];
            if (j == k || !BoxesMeet(K.lo, K.hi, J.lo, J.hi, tolerance_)) continue;
            if ((double)K.planes.size() * (double)J.triangles.size() > kBudget) continue;
            for (unsigned int i : K.planes) {
                if (contact_[i]) continue;
                const TPlane* pl = planes[i];
                bool on = pl->NumTriang > 0;
                for (unsigned int t = 0; t < pl->NumTriang && on; t++) {
                    const TTriangle& tr = pl->triangulo[t];
                    const TVector c = From(J.origin, TPoint3D::Make((tr.p0.x + tr.p1.x + tr.p2.x) / 3.0,
                                                                   (tr.p0.y + tr.p1.y + tr.p2.y) / 3.0,
                                                                   (tr.p0.z + tr.p1.z + tr.p2.z) / 3.0));
                    on = false;
                    for (const Triangle& x : J.triangles)
                        if (PointTriangle2(c, x.a, x.b, x.c) <= near2) {
                            on = true;
                            break;
                        }
                }
                contact_[i] = on;
            }
        }
}

double ClosedParts::Winding(unsigned int part, const TPoint3D& p) const {
    const Part& P = parts_[part];
    const TVector q = From(P.origin, p);
    // Half the solid angle of each triangle is the argument of (den, det).
    // The arguments are summed as the product of those complex numbers (kept
    // at unit size), counting the times it passes the negative real axis,
    // rather than by an arctangent per triangle: the sum is the same, in a
    // fraction of the time.
    double re = 1.0, im = 0.0;
    long turns = 0;
    for (const Triangle& t : P.triangles) {
        const TVector a = t.a - q, b = t.b - q, c = t.c - q;
        const double la = Module(a), lb = Module(b), lc = Module(c);
        const double det = a * (b / c);
        const double den = la * lb * lc + (a * b) * lc + (b * c) * la + (c * a) * lb;
        // An argument of 0 turns nothing.
        if (!(det != 0.0 || den < 0.0)) continue;
        // Arguments in (0, pi] turn forwards, those in (-pi, 0) back; the
        // product's own argument is in (0, pi] or in (-pi, 0].
        const bool forwards = det >= 0.0;
        const bool above = im > 0.0 || (im == 0.0 && re < 0.0);
        double r = re * den - im * det, i = re * det + im * den;
        const double size = std::fabs(r) + std::fabs(i);
        if (!(size > 0.0) || !std::isfinite(size)) continue;
        r /= size, i /= size;
        const bool aboveNow = i > 0.0 || (i == 0.0 && r < 0.0);
        if (forwards && above && !aboveNow) turns++;
        if (!forwards && !above && aboveNow) turns--;
        re = r, im = i;
    }
    return (double)turns + std::atan2(im, re) / (2.0 * M_PI);
}

bool ClosedParts::Holds(unsigned int part, const TPoint3D& p) const {
    const Part& P = parts_[part];
    const double v[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; k++)
        if (!(v[k] >= P.lo[k] && v[k] <= P.hi[k])) return false;
    return Winding(part, p) > 0.5;
}

int ClosedParts::Innermost(const TPoint3D& p, int skip) const {
    int best = -1;
    for (unsigned int k = 0; k < parts_.size(); k++) {
        if ((int)k == skip) continue;
        if (best >= 0 && !(parts_[k].volume < parts_[(size_t)best].volume)) continue;
        if (Holds(k, p)) best = (int)k;
    }
    return best;
}

bool ClosedParts::Touches(const Part& part, const TPlane& pl, double tolerance) const {
    for (unsigned int t = 0; t < pl.NumTriang; t++) {
        const TTriangle& tr = pl.triangulo[t];
        const TVector u[3] = {From(part.origin, tr.p0), From(part.origin, tr.p1), From(part.origin, tr.p2)};
        double lo[3], hi[3];
        for (int k = 0; k < 3; k++) lo[k] = HUGE_VAL, hi[k] = -HUGE_VAL;
        for (const TVector& x : u) Grow(lo, hi, TPoint3D::Make(x.x, x.y, x.z));
        for (const Triangle& x : part.triangles) {
            const TVector v[3] = {x.a, x.b, x.c};
            double vlo[3], vhi[3];
            for (int k = 0; k < 3; k++) vlo[k] = HUGE_VAL, vhi[k] = -HUGE_VAL;
            for (const TVector& y : v) Grow(vlo, vhi, TPoint3D::Make(y.x, y.y, y.z));
            if (!BoxesMeet(lo, hi, vlo, vhi, tolerance)) continue;
            if (TrianglesNear(u, v, tolerance)) return true;
        }
    }
    return false;
}

bool ClosedParts::Cross(unsigned int a, unsigned int b) const {
    const Part &A = parts_[a], &B = parts_[b];
    if (A.triangles.empty() || B.triangles.empty()) return false;
    // Corners that lie on B's surface, to within the tolerance (a block's
    // base on the floor), tell nothing.
    const double near2 = tolerance_ * tolerance_;
    bool in = false, out = false;
    const size_t n = A.triangles.size(), step = std::max<size_t>(1, n / kCrossSamples);
    for (size_t k = 0; k < n && !(in && out); k += step) {
        const TVector c = A.triangles[k].a;
        const TPoint3D p = TPoint3D::Make(A.origin.x + c.x, A.origin.y + c.y, A.origin.z + c.z);
        const TVector q = From(B.origin, p);
        double d2 = HUGE_VAL;
        for (const Triangle& t : B.triangles) d2 = std::min(d2, PointTriangle2(q, t.a, t.b, t.c));
        if (d2 <= near2) continue;
        if (Winding(b, p) > 0.5)
            in = true;
        else
            out = true;
    }
    return in && out;
}

bool ClosedParts::FindInner(Part& part) const {
    // From the largest triangles, a ray inwards from a few points of each:
    // one from the middle of a triangle may pass exactly through a corner or
    // an edge of the surface beyond (a floor's fan under the top of a dome)
    // and slip through.
    const size_t kTriangles = 4;
    std::vector<std::pair<double, const Triangle*>> largest;
    for (const Triangle& t : part.triangles) {
        const double a = Module((t.b - t.a) / (t.c - t.a));
        if (!(a > 0.0)) continue;
        largest.push_back({a, &t});
    }
    const size_t tried = std::min(kTriangles, largest.size());
    std::partial_sort(largest.begin(), largest.begin() + (long)tried, largest.end(),
                      [](const std::pair<double, const Triangle*>& x, const std::pair<double, const Triangle*>& y) {
                          return x.first > y.first;
                      });
    const double size = std::max({part.hi[0] - part.lo[0], part.hi[1] - part.lo[1], part.hi[2] - part.lo[2]});
    // Weights of the corners of each point tried.
    const double weights[4][3] = {{1.0 / 3, 1.0 / 3, 1.0 / 3}, {0.5, 0.3, 0.2}, {0.2, 0.5, 0.3}, {0.3, 0.2, 0.5}};
    for (size_t k = 0; k < tried; k++) {
        const Triangle& from = *largest[k].second;
        const TVector d = Normal((from.b - from.a) / (from.c - from.a)) * -1.0;
        for (const auto& w : weights) {
            const TVector c = from.a * w[0] + from.b * w[1] + from.c * w[2];
            // The nearest triangle the ray inwards meets past its start.
            double nearest = HUGE_VAL;
            for (const Triangle& t : part.triangles) {
                double at = 0.0;
                if (&t != &from && LineThrough(c, d, t.a, t.b, t.c, at) && at > 1e-9 * size && at < nearest) nearest = at;
            }
            if (!(nearest < HUGE_VAL)) continue;
            const TVector in = c + d * (0.5 * nearest);
            part.inner = TPoint3D::Make(part.origin.x + in.x, part.origin.y + in.y, part.origin.z + in.z);
            return true;
        }
    }
    return false;
}
