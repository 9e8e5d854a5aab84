// The air around the sources measured on a grid: a flood from their cells
// through the cells that no plane comes near.

#include "AirVolume.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A cell of the grid's outer layer is kEdge until a plane blocks it.
enum : uint8_t { kFree = 0, kBlocked = 1, kReached = 2, kEdge = 3 };

inline void Sub(const double* a, const double* b, double* out) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
inline void Cross(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
inline double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Whether triangle t0 t1 t2 meets the cube of centre c and half edge e
// (boundaries included): no axis of the separating-axis theorem parts them
// (the cube's three, the triangle's normal, and the nine crosses of the
// cube's axes with the triangle's edges).
bool TouchesCube(const double* c, double e, const double* t0, const double* t1, const double* t2) {
    double v[3][3];
    Sub(t0, c, v[0]);
    Sub(t1, c, v[1]);
    Sub(t2, c, v[2]);
    for (int a = 0; a < 3; a++) {
        const double mn = std::min({v[0][a], v[1][a], v[2][a]}), mx = std::max({v[0][a], v[1][a], v[2][a]});
        if (mn > e || mx < -e) return false;
    }
    double f[3][3];
    Sub(v[1], v[0], f[0]);
    Sub(v[2], v[1], f[1]);
    Sub(v[0], v[2], f[2]);
    for (int a = 0; a < 3; a++)
        for (int k = 0; k < 3; k++) {
            double unit[3] = {0.0, 0.0, 0.0}, axis[3];
            unit[a] = 1.0;
            Cross(unit, f[k], axis);
            const double p0 = Dot(axis, v[0]), p1 = Dot(axis, v[1]), p2 = Dot(axis, v[2]);
            const double r = e * (std::fabs(axis[0]) + std::fabs(axis[1]) + std::fabs(axis[2]));
            if (std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r) return false;
        }
    double n[3];
    Cross(f[0], f[1], n);
    return std::fabs(Dot(n, v[0])) <= e * (std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]));
}

// Whether the segment p q crosses triangle t0 t1 t2 (touching counts).
bool Crosses(const double* p, const double* q, const double* t0, const double* t1, const double* t2) {
    double d[3], e1[3], e2[3], s[3], h[3], g[3];
    Sub(q, p, d);
    Sub(t1, t0, e1);
    Sub(t2, t0, e2);
    Cross(d, e2, h);
    const double det = Dot(e1, h);
    if (det == 0.0) return false;  // along the triangle's plane
    const double inv = 1.0 / det;
    Sub(p, t0, s);
    const double u = Dot(s, h) * inv;
    if (u < 0.0 || u > 1.0) return false;
    Cross(s, e1, g);
    const double v = Dot(d, g) * inv;
    if (v < 0.0 || u + v > 1.0) return false;
    const double t = Dot(e2, g) * inv;
    return t >= 0.0 && t <= 1.0;
}

// The square of the distance from p to triangle a b c (its closest point
// found region by region).
double DistanceSquared(const double* p, const double* a, const double* b, const double* c) {
    double ab[3], ac[3], ap[3], q[3];
    Sub(b, a, ab);
    Sub(c, a, ac);
    Sub(p, a, ap);
    auto at = [&](double s, double t) {
        for (int k = 0; k < 3; k++) q[k] = a[k] + s * ab[k] + t * ac[k];
        double d[3];
        Sub(p, q, d);
        return Dot(d, d);
    };
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) return at(0, 0);
    double bp[3];
    Sub(p, b, bp);
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) return at(1, 0);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return at(d1 / (d1 - d3), 0);
    double cp[3];
    Sub(p, c, cp);
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) return at(0, 1);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return at(0, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return at(1.0 - w, w);
    }
    const double denom = 1.0 / (va + vb + vc);
    return at(vb * denom, vc * denom);
}

// Calls f(a, b, c) with the corners of every triangle of the planes, in a
// frame whose origin is `origin`.
template <class F>
void EachTriangle(TPlane* const* planes, unsigned int count, const double* origin, F&& f) {
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes[i];
        if (pl == nullptr) continue;
        for (unsigned int t = 0; t < pl->NumTriang; t++) {
            const TTriangle& tr = pl->triangulo[t];
            const double a[3] = {tr.p0.x - origin[0], tr.p0.y - origin[1], tr.p0.z - origin[2]};
            const double b[3] = {tr.p1.x - origin[0], tr.p1.y - origin[1], tr.p1.z - origin[2]};
            const double c[3] = {tr.p2.x - origin[0], tr.p2.y - origin[1], tr.p2.z - origin[2]};
            if (!f(a, b, c)) return;
        }
    }
}

}  // namespace

template <class F>
void AirVolume::EachCellTouched(const double* a, const double* b, const double* c, F&& f) const {
    double e1[3], e2[3], n[3];
    Sub(b, a, e1);
    Sub(c, a, e2);
    Cross(e1, e2, n);
    for (int k = 0; k < 3; k++)
        if (!std::isfinite(a[k]) || !std::isfinite(b[k]) || !std::isfinite(c[k]) || !std::isfinite(n[k])) return;
    // A triangle without area covers nothing.
    if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0) return;
    // Columns of cells along the axis w nearest the normal: the triangle
    // crosses each in a few cells.
    int w = 0;
    for (int k = 1; k < 3; k++)
        if (std::fabs(n[k]) > std::fabs(n[w])) w = k;
    const int u = (w + 1) % 3, v = (w + 2) % 3;
    const long long size[3] = {nx_, ny_, nz_};
    const double h = cell_, tol = kTolerance;
    double mn[3], mx[3];
    long long first[3], last[3];
    for (int k = 0; k < 3; k++) {
        mn[k] = std::min({a[k], b[k], c[k]});
        mx[k] = std::max({a[k], b[k], c[k]});
        first[k] = std::max(0LL, (long long)std::floor((mn[k] - tol) / h));
        last[k] = std::min(size[k] - 1, (long long)std::floor((mx[k] + tol) / h));
        if (first[k] > last[k]) return;
    }
    auto planeAt = [&](double pu, double pv) { return a[w] - (n[u] * (pu - a[u]) + n[v] * (pv - a[v])) / n[w]; };
    const double half = 0.5 * h + tol;
    const double* corner[3] = {a, b, c};
    long long at[3];
    for (at[u] = first[u]; at[u] <= last[u]; at[u]++) {
        // Where the triangle's shadow crosses this strip of columns: its
        // corners in it and its edges at the strip's sides.
        const double sa = (double)at[u] * h - tol, sb = (double)(at[u] + 1) * h + tol;
        double vlo = HUGE_VAL, vhi = -HUGE_VAL;
        for (int k = 0; k < 3; k++) {
            const double* p = corner[k];
            const double* q = corner[(k + 1) % 3];
            if (p[u] >= sa && p[u] <= sb) {
                vlo = std::min(vlo, p[v]);
                vhi = std::max(vhi, p[v]);
            }
            if (p[u] == q[u]) continue;
            for (double side : {sa, sb})
                if ((side - p[u]) * (side - q[u]) <= 0.0) {
                    const double at2 = p[v] + (q[v] - p[v]) * (side - p[u]) / (q[u] - p[u]);
                    vlo = std::min(vlo, at2);
                    vhi = std::max(vhi, at2);
                }
        }
        if (!(vlo <= vhi)) continue;
        const long long j0 = std::max(first[v], (long long)std::floor((vlo - tol) / h));
        const long long j1 = std::min(last[v], (long long)std::floor((vhi + tol) / h));
        for (at[v] = j0; at[v] <= j1; at[v]++) {
            const double u0 = (double)at[u] * h - tol, u1 = (double)(at[u] + 1) * h + tol;
            const double v0 = (double)at[v] * h - tol, v1 = (double)(at[v] + 1) * h + tol;
            const double w00 = planeAt(u0, v0), w01 = planeAt(u0, v1), w10 = planeAt(u1, v0), w11 = planeAt(u1, v1);
            const double wlo = std::max(std::min({w00, w01, w10, w11}), mn[w]) - tol;
            const double whi = std::min(std::max({w00, w01, w10, w11}), mx[w]) + tol;
            if (!(wlo <= whi)) continue;
            const long long k0 = std::max(first[w], (long long)std::floor(wlo / h));
            const long long k1 = std::min(last[w], (long long)std::floor(whi / h));
            for (at[w] = k0; at[w] <= k1; at[w]++) {
                const size_t idx = Index(at[0], at[1], at[2]);
                const double centre[3] = {((double)at[0] + 0.5) * h, ((double)at[1] + 0.5) * h,
                                          ((double)at[2] + 0.5) * h};
                if (f(idx, true) && TouchesCube(centre, half, a, b, c)) f(idx, false);
            }
        }
    }
}

void AirVolume::Block(const double* a, const double* b, const double* c) {
    // f(idx, true) asks whether the cell is still to be tested;
    // f(idx, false) is told that the triangle touches it.
    EachCellTouched(a, b, c, [this](size_t idx, bool ask) {
        if (ask) return cells_[idx] != kBlocked;
        cells_[idx] = kBlocked;
        blocked_.push_back(idx);
        return true;
    });
}

long long AirVolume::Seed(const double* p, TPlane* const* planes, unsigned int count) const {
    const long long size[3] = {nx_, ny_, nz_};
    long long at[3];
    for (int k = 0; k < 3; k++) {
        if (!std::isfinite(p[k])) return -1;
        at[k] = (long long)std::floor(p[k] / cell_);
        if (at[k] < 0 || at[k] >= size[k]) return -1;
    }
    if (cells_[Index(at[0], at[1], at[2])] == kFree) return (long long)Index(at[0], at[1], at[2]);
    // A point near a plane: the nearest free cell around it whose centre it
    // sees without a plane between.
    struct Candidate {
        double d2;
        long long i, j, k;
    };
    std::vector<Candidate> around;
    const long long r = 3;
    for (long long k = std::max(0LL, at[2] - r); k <= std::min(nz_ - 1, at[2] + r); k++)
        for (long long j = std::max(0LL, at[1] - r); j <= std::min(ny_ - 1, at[1] + r); j++)
            for (long long i = std::max(0LL, at[0] - r); i <= std::min(nx_ - 1, at[0] + r); i++) {
                if (cells_[Index(i, j, k)] != kFree) continue;
                const double c[3] = {((double)i + 0.5) * cell_ - p[0], ((double)j + 0.5) * cell_ - p[1],
                                     ((double)k + 0.5) * cell_ - p[2]};
                around.push_back({Dot(c, c), i, j, k});
            }
    std::sort(around.begin(), around.end(), [](const Candidate& x, const Candidate& y) { return x.d2 < y.d2; });
    for (const Candidate& c : around) {
        const double q[3] = {((double)c.i + 0.5) * cell_, ((double)c.j + 0.5) * cell_, ((double)c.k + 0.5) * cell_};
        bool seen = true;
        EachTriangle(planes, count, origin_, [&](const double* a, const double* b, const double* t) {
            seen = !Crosses(p, q, a, b, t);
            return seen;
        });
        if (seen) return (long long)Index(c.i, c.j, c.k);
    }
    return -1;
}

void AirVolume::Measure(TPlane* const* planes, unsigned int count, const std::vector<TPoint3D>& from,
                        const TPoint3D& lo, const TPoint3D& hi, double want) {
    measured_ = leaks_ = false;
    lower_ = upper_ = 0.0;
    cells_.clear();
    const double low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
    double extent[3];
    for (int k = 0; k < 3; k++) {
        extent[k] = high[k] - low[k];
        if (!std::isfinite(extent[k]) || extent[k] < 0.0) return;
    }
    // The cell: the box and two cells on every side within the budget.
    double h = std::max(kMinCell, std::cbrt(std::max(extent[0], kMinCell) * std::max(extent[1], kMinCell) *
                                            std::max(extent[2], kMinCell) / kCellBudget));
    auto cellsAlong = [&](int k) { return (long long)std::ceil(extent[k] / h) + 4; };
    while ((double)cellsAlong(0) * (double)cellsAlong(1) * (double)cellsAlong(2) > 1.05 * kCellBudget) h *= 1.02;
    cell_ = h;
    nx_ = cellsAlong(0);
    ny_ = cellsAlong(1);
    nz_ = cellsAlong(2);
    for (int k = 0; k < 3; k++) origin_[k] = low[k] - 2.0 * h;
    cells_.assign((size_t)(nx_ * ny_ * nz_), kFree);
    for (long long k = 0; k < nz_; k++)
        for (long long j = 0; j < ny_; j++) {
            const bool side = k == 0 || j == 0 || k == nz_ - 1 || j == ny_ - 1;
            for (long long i = 0; i < nx_; i += side || i == nx_ - 1 ? 1 : nx_ - 1) cells_[Index(i, j, k)] = kEdge;
        }
    blocked_.clear();
    EachTriangle(planes, count, origin_, [this](const double* a, const double* b, const double* c) {
        Block(a, b, c);
        return true;
    });

    std::vector<uint32_t> stack;
    for (const TPoint3D& p : from) {
        const double q[3] = {p.x - origin_[0], p.y - origin_[1], p.z - origin_[2]};
        const long long seed = Seed(q, planes, count);
        if (seed < 0 || cells_[(size_t)seed] == kBlocked || cells_[(size_t)seed] == kReached) continue;
        measured_ = true;
        leaks_ = leaks_ || cells_[(size_t)seed] == kEdge;
        cells_[(size_t)seed] = kReached;
        stack.push_back((uint32_t)seed);
    }
    const long long steps[6] = {-1, 1, -nx_, nx_, -nx_ * ny_, nx_ * ny_};
    while (!stack.empty() && !leaks_) {
        const long long idx = stack.back();
        stack.pop_back();
        for (long long s : steps) {
            uint8_t& next = cells_[(size_t)(idx + s)];
            if (next == kFree) {
                next = kReached;
                stack.push_back((uint32_t)(idx + s));
            } else if (next == kEdge) {
                leaks_ = true;
            }
        }
    }
    Count();
    if (!leaks_ && measured_ && want > HighestAgreeing()) {
        // Less air than the volume wanted: it may lie beyond openings
        // narrower than a cell.
        FollowOpenings(planes, count);
        Count();
    }
    // The grid is needed no more.
    std::vector<uint8_t>().swap(cells_);
    std::vector<size_t>().swap(blocked_);
}

void AirVolume::Count() {
    if (leaks_) {
        lower_ = upper_ = 0.0;
        return;
    }
    size_t reached = 0, border = 0;
    for (uint8_t c : cells_) reached += c == kReached;
    // The blocked cells beside those reached.
    for (size_t idx : blocked_) {
        const long long at[3] = {(long long)idx % nx_, ((long long)idx / nx_) % ny_, (long long)idx / (nx_ * ny_)};
        bool touches = false;
        for (long long k = std::max(0LL, at[2] - 1); k <= std::min(nz_ - 1, at[2] + 1) && !touches; k++)
            for (long long j = std::max(0LL, at[1] - 1); j <= std::min(ny_ - 1, at[1] + 1) && !touches; j++)
                for (long long i = std::max(0LL, at[0] - 1); i <= std::min(nx_ - 1, at[0] + 1) && !touches; i++)
                    touches = cells_[Index(i, j, k)] == kReached;
        if (touches) border++;
    }
    const double v = cell_ * cell_ * cell_;
    lower_ = (double)reached * v;
    upper_ = (double)(reached + border) * v;
}

void AirVolume::FollowOpenings(TPlane* const* planes, unsigned int count) {
    // The triangles in the grid's frame, and which of them touch each
    // blocked cell (pairs of cell and triangle, by cell).
    std::vector<double> tri;
    EachTriangle(planes, count, origin_, [&tri](const double* a, const double* b, const double* c) {
        tri.insert(tri.end(), a, a + 3);
        tri.insert(tri.end(), b, b + 3);
        tri.insert(tri.end(), c, c + 3);
        return true;
    });
    std::vector<std::pair<size_t, uint32_t>> touching;
    for (size_t t = 0; t * 9 < tri.size(); t++) {
        const double* v = &tri[9 * t];
        EachCellTouched(v, v + 3, v + 6, [&](size_t idx, bool ask) {
            if (!ask) touching.emplace_back(idx, (uint32_t)t);
            return true;
        });
    }
    std::sort(touching.begin(), touching.end());
    // Edges that two triangles share corner for corner (a mesh's, a
    // polygon's triangulation's) are no opening, and need no search.
    using Corner = std::array<double, 3>;
    using Edge = std::pair<Corner, Corner>;
    auto edgeOf = [&tri](size_t t, int e) {
        const double* a = &tri[9 * t + 3 * e];
        const double* b = &tri[9 * t + 3 * ((e + 1) % 3)];
        Corner x = {a[0], a[1], a[2]}, y = {b[0], b[1], b[2]};
        return x < y ? Edge(x, y) : Edge(y, x);
    };
    std::vector<Edge> edges;
    edges.reserve(tri.size() / 3);
    for (size_t t = 0; t * 9 < tri.size(); t++)
        for (int e = 0; e < 3; e++) edges.push_back(edgeOf(t, e));
    std::sort(edges.begin(), edges.end());
    auto shared = [&](size_t t, int e) {
        const Edge x = edgeOf(t, e);
        const auto range = std::equal_range(edges.begin(), edges.end(), x);
        return range.second - range.first >= 2;
    };
    // The search stops after this many distances: a room of fine meshes
    // beside pockets of air is not searched for minutes.
    double budget = kOpeningSearch;
    auto trianglesOf = [&](size_t idx, std::vector<uint32_t>& out) {
        auto it = std::lower_bound(touching.begin(), touching.end(), std::make_pair(idx, (uint32_t)0));
        for (; it != touching.end() && it->first == idx; ++it) out.push_back(it->second);
    };
    // The pockets of air the flood did not reach, numbered from 1; the air
    // around the room (which meets the grid's border) is none.
    std::vector<uint32_t> pocket(cells_.size(), 0);
    std::vector<char> outer(1, 1);
    const long long steps[6] = {-1, 1, -nx_, nx_, -nx_ * ny_, nx_ * ny_};
    std::vector<uint32_t> stack;
    for (size_t start = 0; start < cells_.size(); start++) {
        if (cells_[start] != kFree || pocket[start] != 0) continue;
        const uint32_t label = (uint32_t)outer.size();
        outer.push_back(0);
        pocket[start] = label;
        stack.push_back((uint32_t)start);
        while (!stack.empty()) {
            const long long idx = stack.back();
            stack.pop_back();
            for (long long st : steps) {
                const size_t next = (size_t)(idx + st);
                if (cells_[next] == kEdge) outer[label] = 1;
                if (cells_[next] != kFree || pocket[next] != 0) continue;
                pocket[next] = label;
                stack.push_back((uint32_t)next);
            }
        }
    }
    std::vector<char> joined(outer.size(), 0);
    // A cell of a pocket still apart from the air.
    auto apartAt = [&](size_t idx) { return cells_[idx] == kFree && !outer[pocket[idx]] && !joined[pocket[idx]]; };
    const double h = cell_, tol = kTolerance;
    auto centre = [&](size_t idx, double* c) {
        c[0] = ((double)((long long)idx % nx_) + 0.5) * h;
        c[1] = ((double)(((long long)idx / nx_) % ny_) + 0.5) * h;
        c[2] = ((double)((long long)idx / (nx_ * ny_)) + 0.5) * h;
    };
    auto seenFrom = [&](const double* q, size_t idx, const std::vector<uint32_t>& near) {
        double c[3];
        centre(idx, c);
        for (uint32_t t : near)
            if (Crosses(q, c, &tri[9 * t], &tri[9 * t + 3], &tri[9 * t + 6])) return false;
        return true;
    };
    std::vector<uint32_t> near, listed;
    std::vector<char> inPlane;
    struct Candidate {
        double d2;
        size_t idx;
        uint32_t pocket;
    };
    std::vector<Candidate> around;
    // A round joins the pockets seen through the openings beside the air
    // reached; the next one starts from them as well.
    for (bool more = true; more;) {
        more = false;
        for (size_t b : blocked_) {
            const long long at[3] = {(long long)b % nx_, ((long long)b / nx_) % ny_, (long long)b / (nx_ * ny_)};
            // The air reached and the pockets within two cells.
            bool reached = false, apart = false;
            for (long long k = std::max(0LL, at[2] - 2); k <= std::min(nz_ - 1, at[2] + 2); k++)
                for (long long j = std::max(0LL, at[1] - 2); j <= std::min(ny_ - 1, at[1] + 2); j++)
                    for (long long i = std::max(0LL, at[0] - 2); i <= std::min(nx_ - 1, at[0] + 2); i++) {
                        const size_t idx = Index(i, j, k);
                        reached = reached || cells_[idx] == kReached;
                        apart = apart || apartAt(idx);
                    }
            if (!reached || !apart) continue;
            // The edges of the triangles in this cell that stand clear of
            // every other triangle: the air passes around them.
            listed.clear();
            trianglesOf(b, listed);
            near.clear();
            for (long long k = std::max(0LL, at[2] - 1); k <= std::min(nz_ - 1, at[2] + 1); k++)
                for (long long j = std::max(0LL, at[1] - 1); j <= std::min(ny_ - 1, at[1] + 1); j++)
                    for (long long i = std::max(0LL, at[0] - 1); i <= std::min(nx_ - 1, at[0] + 1); i++)
                        trianglesOf(Index(i, j, k), near);
            std::sort(near.begin(), near.end());
            near.erase(std::unique(near.begin(), near.end()), near.end());
            double lo[3], hi[3];
            for (int k = 0; k < 3; k++) {
                lo[k] = (double)at[k] * h - tol;
                hi[k] = (double)(at[k] + 1) * h + tol;
            }
            bool found = false;
            double clear[3] = {0.0, 0.0, 0.0};
            for (size_t n = 0; n < listed.size() && !found; n++) {
                const uint32_t t = listed[n];
                for (int e = 0; e < 3 && !found && budget > 0.0; e++) {
                    if (shared(t, e)) continue;
                    const double* p0 = &tri[9 * t + 3 * e];
                    const double* p1 = &tri[9 * t + 3 * ((e + 1) % 3)];
                    const double* p2 = &tri[9 * t + 3 * ((e + 2) % 3)];
                    double d[3];
                    Sub(p1, p0, d);
                    // The part of the edge in the cell.
                    double t0 = 0.0, t1 = 1.0;
                    for (int k = 0; k < 3 && t0 <= t1; k++) {
                        if (d[k] == 0.0) {
                            if (p0[k] < lo[k] || p0[k] > hi[k]) t1 = -1.0;
                            continue;
                        }
                        const double ta = (lo[k] - p0[k]) / d[k], tb = (hi[k] - p0[k]) / d[k];
                        t0 = std::max(t0, std::min(ta, tb));
                        t1 = std::min(t1, std::max(ta, tb));
                    }
                    const double length = std::sqrt(Dot(d, d));
                    if (!(t0 <= t1) || !(length > 0.0)) continue;
                    // Off the edge, in the triangle's plane, away from it.
                    double n3[3], e2[3], out[3], toThird[3];
                    Sub(p2, p0, e2);
                    Cross(d, e2, n3);
                    Cross(n3, d, out);
                    Sub(p2, p0, toThird);
                    const double outLength = std::sqrt(Dot(out, out));
                    if (!(outLength > 0.0)) continue;
                    const double sign = Dot(out, toThird) > 0.0 ? -1.0 : 1.0;
                    // Triangles in the edge's own plane (the rest of a face
                    // cut into slivers and fans beside the edge) close no
                    // opening unless they run on past it: they are asked
                    // of the point off the edge, the others of the edge.
                    const double n3Length = std::sqrt(Dot(n3, n3));
                    if (!(n3Length > 0.0)) continue;
                    // Either way round: the plane of a sliver is not known
                    // to its rounding, that of its wider neighbour is.
                    auto cornersIn = [&](const double* corners, const double* a, const double* normal, double size) {
                        for (int v = 0; v < 3; v++) {
                            double r[3];
                            Sub(corners + 3 * v, a, r);
                            if (std::fabs(Dot(r, normal)) > 0.05 * tol * size) return false;
                        }
                        return true;
                    };
                    inPlane.assign(near.size(), 0);
                    for (size_t o = 0; o < near.size(); o++) {
                        const double* u = &tri[9 * near[o]];
                        double ua[3], ub[3], un[3];
                        Sub(u + 3, u, ua);
                        Sub(u + 6, u, ub);
                        Cross(ua, ub, un);
                        const double unLength = std::sqrt(Dot(un, un));
                        inPlane[o] = cornersIn(u, p0, n3, n3Length) ||
                                     (unLength > 0.0 && cornersIn(&tri[9 * t], u, un, unLength));
                    }
                    const int samples = std::max(1, (int)std::ceil((t1 - t0) * length / (0.5 * tol)));
                    for (int m = 0; m <= samples && !found; m++) {
                        const double s = t0 + (t1 - t0) * m / samples;
                        const double q[3] = {p0[0] + s * d[0], p0[1] + s * d[1], p0[2] + s * d[2]};
                        double off[3];
                        for (int k = 0; k < 3; k++) off[k] = q[k] + sign * 0.25 * tol * out[k] / outLength;
                        bool free = true;
                        budget -= (double)near.size();
                        for (size_t o = 0; o < near.size() && free; o++) {
                            if (near[o] == t) continue;
                            const double* v = &tri[9 * near[o]];
                            free = inPlane[o] ? DistanceSquared(off, v, v + 3, v + 6) > 0.04 * tol * tol
                                              : DistanceSquared(q, v, v + 3, v + 6) > 0.25 * tol * tol;
                        }
                        if (!free) continue;
                        for (int k = 0; k < 3; k++) clear[k] = off[k];
                        found = true;
                    }
                }
            }
            if (!found) continue;
            // From that point, the air reached and the pockets around, each
            // seen along a segment that crosses no triangle.
            near.clear();
            around.clear();
            for (long long k = std::max(0LL, at[2] - 2); k <= std::min(nz_ - 1, at[2] + 2); k++)
                for (long long j = std::max(0LL, at[1] - 2); j <= std::min(ny_ - 1, at[1] + 2); j++)
                    for (long long i = std::max(0LL, at[0] - 2); i <= std::min(nx_ - 1, at[0] + 2); i++) {
                        const size_t idx = Index(i, j, k);
                        if (cells_[idx] == kBlocked) {
                            trianglesOf(idx, near);
                        } else if (cells_[idx] == kReached || apartAt(idx)) {
                            double c[3], dc[3];
                            centre(idx, c);
                            Sub(c, clear, dc);
                            around.push_back({Dot(dc, dc), idx, cells_[idx] == kReached ? 0u : pocket[idx]});
                        }
                    }
            std::sort(near.begin(), near.end());
            near.erase(std::unique(near.begin(), near.end()), near.end());
            std::sort(around.begin(), around.end(),
                      [](const Candidate& x, const Candidate& y) { return x.d2 < y.d2; });
            // The nearest few of each that are seen.
            std::vector<std::pair<uint32_t, int>> tried;
            auto tries = [&](uint32_t label) -> int& {
                for (auto& t : tried)
                    if (t.first == label) return t.second;
                tried.emplace_back(label, 0);
                return tried.back().second;
            };
            std::vector<uint32_t> seen;
            bool reachedSeen = false;
            for (const Candidate& c : around) {
                if (c.pocket == 0 ? reachedSeen : std::find(seen.begin(), seen.end(), c.pocket) != seen.end())
                    continue;
                int& n = tries(c.pocket);
                if (n >= 4) continue;
                n++;
                if (!seenFrom(clear, c.idx, near)) continue;
                if (c.pocket == 0)
                    reachedSeen = true;
                else
                    seen.push_back(c.pocket);
            }
            if (!reachedSeen) continue;
            for (uint32_t label : seen) {
                joined[label] = 1;
                more = true;
            }
        }
        if (!more) break;
        for (size_t idx = 0; idx < cells_.size(); idx++)
            if (cells_[idx] == kFree && joined[pocket[idx]]) cells_[idx] = kReached;
    }
}

bool AirVolume::Agrees(double volume) const {
    return measured_ && !leaks_ && volume >= LowestAgreeing() && volume <= HighestAgreeing();
}
