// Which spaces the planes of a room close in: the sides of the planes
// joined into cells by rays and by the free edges of the planes.
#include "RoomEnclosure.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// A spherical Fibonacci set of n directions, turned away from the axes so
// that no direction runs along the edges or faces of a box-shaped room.
TVector SphereDirection(unsigned int k, unsigned int n) {
    const double golden = 2.399963229728653;  // pi (3 - sqrt 5)
    const double z = 1.0 - (2.0 * k + 1.0) / n;
    const double r = std::sqrt(1.0 - z * z);
    const double a = golden * k + 0.3183098861837907;
    return TVector(r * std::cos(a), r * std::sin(a), z);
}

// Directions of the rays from the sides of the planes, and points per side
// (each casts the directions of its own share into the side's half).
const unsigned int kSideDirections = 96;
const unsigned int kSidePoints = 3;
// Rays cast from a point that is located.
const unsigned int kPointDirections = 64;
// A ray this close to running along a plane is not used.
const double kGrazing = 0.05;

double Dot(const TVector& a, const TVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Distance from p to the triangle a b c.
double TriangleDistance(const TPoint3D& p, const TPoint3D& a, const TPoint3D& b, const TPoint3D& c) {
    const TVector ab(b - a), ac(c - a), ap(p - a);
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    auto dist = [&p](const TPoint3D& q) { return Module(TVector(p - q)); };
    if (d1 <= 0.0 && d2 <= 0.0) return dist(a);
    const TVector bp(p - b);
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) return dist(b);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return dist(a + (b - a) * (d1 / (d1 - d3)));
    const TVector cp(p - c);
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) return dist(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return dist(a + (c - a) * (d2 / (d2 - d6)));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
        return dist(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const double denom = 1.0 / (va + vb + vc);
    return dist(a + (b - a) * (vb * denom) + (c - a) * (vc * denom));
}

// Whether x lies within `within` of the plane's polygon.
bool Near(const TPlane& pl, const TPoint3D& x, double within) {
    if (std::fabs(Dot(pl.normal, TVector(x - pl.GetVertex(0)))) > within) return false;
    for (unsigned int t = 0; t < pl.NumTriang; t++) {
        const TTriangle& tr = pl.triangulo[t];
        if (TriangleDistance(x, tr.p0, tr.p1, tr.p2) <= within) return true;
    }
    return false;
}

// A uniform grid over the boxes of the planes, padded by a distance: which
// planes a point may lie within that distance of.
class PlaneGrid {
public:
    PlaneGrid(const std::vector<TPlane*>& planes, double pad) {
        double mn[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, mx[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        std::vector<double> boxes(planes.size() * 6);
        for (size_t i = 0; i < planes.size(); i++) {
            double* b = &boxes[6 * i];
            for (int a = 0; a < 3; a++) b[a] = HUGE_VAL, b[3 + a] = -HUGE_VAL;
            for (unsigned int j = 0; j < planes[i]->NumVert; j++) {
                const TPoint3D v = planes[i]->GetVertex((int)j);
                const double c[3] = {v.x, v.y, v.z};
                for (int a = 0; a < 3; a++) b[a] = std::min(b[a], c[a] - pad), b[3 + a] = std::max(b[3 + a], c[a] + pad);
            }
            for (int a = 0; a < 3; a++) mn[a] = std::min(mn[a], b[a]), mx[a] = std::max(mx[a], b[3 + a]);
        }
        // About two cells per plane, cubes as far as the box allows.
        double ext[3], volume = 1.0;
        for (int a = 0; a < 3; a++) {
            ext[a] = std::max(mx[a] - mn[a], 1e-9);
            volume *= ext[a];
        }
        const double cell = std::cbrt(volume / (2.0 * (double)std::max<size_t>(planes.size(), 1)));
        for (int a = 0; a < 3; a++) {
            lo_[a] = mn[a];
            n_[a] = (int)std::min(256.0, std::max(1.0, std::ceil(ext[a] / cell)));
            inv_[a] = n_[a] / ext[a];
        }
        std::vector<unsigned int> count((size_t)n_[0] * n_[1] * n_[2] + 1, 0);
        auto span = [&](size_t i, int r[6]) {
            const double* b = &boxes[6 * i];
            for (int a = 0; a < 3; a++) r[a] = Cell(b[a], a), r[3 + a] = Cell(b[3 + a], a);
        };
        // Planes over very many cells are tested for every point instead.
        const long long kManyCells = 1 << 15;
        auto many = [](const int r[6]) {
            return (long long)(r[3] - r[0] + 1) * (r[4] - r[1] + 1) * (r[5] - r[2] + 1) > kManyCells;
        };
        for (size_t i = 0; i < planes.size(); i++) {
            if (!Usable(planes[i])) continue;
            int r[6];
            span(i, r);
            if (many(r)) continue;
            for (int x = r[0]; x <= r[3]; x++)
                for (int y = r[1]; y <= r[4]; y++)
                    for (int z = r[2]; z <= r[5]; z++) count[Index(x, y, z) + 1]++;
        }
        std::partial_sum(count.begin(), count.end(), count.begin());
        start_ = count;
        items_.resize(count.back());
        for (size_t i = 0; i < planes.size(); i++) {
            if (!Usable(planes[i])) continue;
            int r[6];
            span(i, r);
            if (many(r)) {
                big_.push_back((unsigned int)i);
                continue;
            }
            for (int x = r[0]; x <= r[3]; x++)
                for (int y = r[1]; y <= r[4]; y++)
                    for (int z = r[2]; z <= r[5]; z++) items_[count[Index(x, y, z)]++] = (unsigned int)i;
        }
    }
    static bool Usable(const TPlane* pl) { return pl->NumVert >= 3 && pl->NumTriang > 0; }
    template <class F>
    bool Any(const TPoint3D& p, F f) const {
        for (unsigned int i : big_)
            if (f(i)) return true;
        const double c[3] = {p.x, p.y, p.z};
        int k[3];
        for (int a = 0; a < 3; a++) {
            if (!(c[a] >= lo_[a] && c[a] <= lo_[a] + n_[a] / inv_[a])) return false;
            k[a] = Cell(c[a], a);
        }
        const size_t cell = Index(k[0], k[1], k[2]);
        for (unsigned int j = start_[cell]; j < start_[cell + 1]; j++)
            if (f(items_[j])) return true;
        return false;
    }

private:
    int Cell(double v, int a) const { return std::min(n_[a] - 1, std::max(0, (int)((v - lo_[a]) * inv_[a]))); }
    size_t Index(int x, int y, int z) const { return ((size_t)z * n_[1] + y) * n_[0] + x; }
    double lo_[3], inv_[3];
    int n_[3];
    std::vector<unsigned int> start_, items_, big_;
};

}  // namespace

unsigned int RoomEnclosure::Find(unsigned int a) {
    unsigned int r = a;
    while (parent_[r] != r) r = parent_[r];
    while (parent_[a] != r) {
        const unsigned int next = parent_[a];
        parent_[a] = r;
        a = next;
    }
    return r;
}

void RoomEnclosure::Join(unsigned int a, unsigned int b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (size_[a] < size_[b]) std::swap(a, b);
    parent_[b] = a;
    size_[a] += size_[b];
}

int RoomEnclosure::SideMet(unsigned int q, const TVector& d) const {
    const double c = Dot(planes_[q]->normal, d);
    if (std::fabs(c) < 1e-9) return -1;
    // Against the normal the ray meets the front.
    return (int)(2 * q + (c < 0.0 ? 0 : 1));
}

void RoomEnclosure::Build(TPlane* const* planes, unsigned int count) {
    planes_.assign(planes, planes + count);
    count_ = count;
    index_.Build(planes, count);
    const unsigned int outside = 2 * count;
    parent_.resize(2 * count + 1);
    std::iota(parent_.begin(), parent_.end(), 0u);
    size_.assign(2 * count + 1, 1);
    sides_.assign(count, 0);
    free_.assign(count, 0);
    repeat_.assign(count, 0);
    bounding_ = 0;
    if (count == 0) return;

    // The size of the room: the diagonal of the box of its vertices.
    double mn[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, mx[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const TPlane* pl : planes_)
        for (unsigned int j = 0; j < pl->NumVert; j++) {
            const TPoint3D v = pl->GetVertex((int)j);
            const double c[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; a++) mn[a] = std::min(mn[a], c[a]), mx[a] = std::max(mx[a], c[a]);
        }
    const double diagonal = std::sqrt((mx[0] - mn[0]) * (mx[0] - mn[0]) + (mx[1] - mn[1]) * (mx[1] - mn[1]) +
                                      (mx[2] - mn[2]) * (mx[2] - mn[2]));
    // An edge covered by another plane to within a millimetre (a ten
    // thousandth of a large hall) closes: drawings are not exact.
    const double cover = std::max(0.001, 1e-4 * diagonal);

    // Free edges: points along every edge, each of which must lie on another
    // plane (its edge or its face, at any angle).
    PlaneGrid grid(planes_, cover);
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes_[i];
        if (!PlaneGrid::Usable(pl)) continue;
        auto covered = [&](const TPoint3D& x) {
            return grid.Any(x, [&](unsigned int q) {
                if (q == i) return false;
                return Near(*planes_[q], x, cover);
            });
        };
        bool open = false;
        for (unsigned int j = 0; j < pl->NumVert && !open; j++) {
            const TPoint3D a = pl->GetVertex((int)j), b = pl->GetVertex((int)j + 1);
            const double length = Module(TVector(b - a));
            const int points = (int)std::min(16.0, std::max(2.0, std::ceil(64.0 * length / diagonal)));
            for (int k = 0; k < points && !open; k++) open = !covered(a + (b - a) * ((k + 0.5) / points));
        }
        if (open) {
            free_[i] = 1;
            Join(2 * i, 2 * i + 1);
        }
    }

    // Rays from the sides of the planes.
    TVector dirs[kSideDirections];
    for (unsigned int k = 0; k < kSideDirections; k++) dirs[k] = SphereDirection(k, kSideDirections);
    static const double weights[kSidePoints][3] = {{1.0 / 3, 1.0 / 3, 1.0 / 3}, {0.5, 0.25, 0.25}, {0.25, 0.5, 0.25}};
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes_[i];
        if (!PlaneGrid::Usable(pl)) continue;
        for (unsigned int side = 0; side < 2; side++) {
            const unsigned int node = 2 * i + side;
            const double sign = side == 0 ? 1.0 : -1.0;
            unsigned int escaped = 0;
            for (unsigned int s = 0; s < kSidePoints && Find(node) != Find(outside); s++) {
                const TTriangle& tr = pl->triangulo[(s * pl->NumTriang) / kSidePoints];
                const double* w = weights[s];
                const TPoint3D from = TPoint3D::Make(w[0] * tr.p0.x + w[1] * tr.p1.x + w[2] * tr.p2.x,
                                                     w[0] * tr.p0.y + w[1] * tr.p1.y + w[2] * tr.p2.y,
                                                     w[0] * tr.p0.z + w[1] * tr.p1.z + w[2] * tr.p2.z);
                for (unsigned int k = s; k < kSideDirections; k += kSidePoints) {
                    const TVector& d = dirs[k];
                    if (sign * Dot(pl->normal, d) < kGrazing) continue;
                    TPoint3D hit;
                    double distance = 0.0;
                    const int q = index_.Nearest(d, from, i, hit, distance);
                    if (q < 0) {
                        // A ray that met an edge exactly may slip through
                        // by rounding: one ray alone does not lead out.
                        if (++escaped < 2) continue;
                        Join(node, outside);
                        break;
                    }
                    const int met = SideMet((unsigned int)q, d);
                    if (met < 0) continue;
                    Join(node, (unsigned int)met);
                    if (Find(node) == Find(outside)) break;
                }
            }
        }
    }

    for (unsigned int& p : parent_) p = Find(p);
    const unsigned int out = parent_[outside];
    for (unsigned int i = 0; i < count; i++) {
        sides_[i] = (parent_[2 * i] == out ? kFront : 0) | (parent_[2 * i + 1] == out ? kBack : 0);
        if (Bounds(i)) bounding_++;
    }

    // A bounding plane that lies wholly on a larger bounding plane facing
    // out the same way (the bottom of a seat block on the floor, the back of
    // a balcony on its wall, a plane drawn twice) bounds the space there only
    // once: it is left to the larger one, or of two alike to the first.
    const double on = index_.SamePoint();
    auto outward = [this](unsigned int i) { return FrontOutside(i) ? planes_[i]->normal : planes_[i]->normal * -1.0; };
    std::vector<double> area(count, 0.0);
    for (unsigned int i = 0; i < count; i++)
        for (unsigned int t = 0; t < planes_[i]->NumTriang; t++) {
            const TTriangle& tr = planes_[i]->triangulo[t];
            area[i] += 0.5 * Module(TVector(tr.p1 - tr.p0) / TVector(tr.p2 - tr.p0));
        }
    for (unsigned int i = 0; i < count; i++) {
        if (!Bounds(i)) continue;
        const TPlane* pl = planes_[i];
        const TVector out = outward(i);
        auto onLarger = [&](const TPoint3D& x) {
            return grid.Any(x, [&](unsigned int q) {
                if (q == i || !Bounds(q)) return false;
                const double larger = area[q] - area[i];
                if (larger < -1e-9 * area[i] || (larger <= 1e-9 * area[i] && q > i)) return false;
                return Dot(outward(q), out) >= 1.0 - 1e-8 && Near(*planes_[q], x, on);
            });
        };
        bool covered = true;
        for (unsigned int j = 0; j < pl->NumVert && covered; j++) covered = onLarger(pl->GetVertex((int)j));
        for (unsigned int t = 0; t < pl->NumTriang && covered; t++) {
            const TTriangle& tr = pl->triangulo[t];
            covered = onLarger((tr.p0 + tr.p1 + tr.p2) / 3.0);
        }
        if (covered) repeat_[i] = 1;
    }
}

RoomEnclosure::Where RoomEnclosure::Locate(const TPoint3D& p) const {
    const unsigned int out = count_ ? parent_[2 * count_] : 0;
    unsigned int outsideRays = 0, openRays = 0;
    for (unsigned int k = 0; k < kPointDirections; k++) {
        const TVector d = SphereDirection(k, kPointDirections);
        TPoint3D hit;
        double distance = 0.0;
        const int q = index_.Nearest(d, p, count_, hit, distance);
        if (q < 0) {
            outsideRays++;
            continue;
        }
        const int met = SideMet((unsigned int)q, d);
        if (met < 0 || parent_[(unsigned int)met] != out) continue;
        outsideRays++;
        if (sides_[q] == (kFront | kBack)) openRays++;
    }
    if (outsideRays <= 1) return Where::Enclosed;
    return openRays > 0 ? Where::Open : Where::Outside;
}
