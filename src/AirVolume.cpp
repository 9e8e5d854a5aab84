// The air around the sources measured on a grid: a flood from their cells
// through the cells that no plane comes near.

#include "AirVolume.h"

#include <algorithm>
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

void AirVolume::Block(const double* a, const double* b, const double* c) {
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
    long long at[3];
    for (at[u] = first[u]; at[u] <= last[u]; at[u]++)
        for (at[v] = first[v]; at[v] <= last[v]; at[v]++) {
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
                if (cells_[idx] == kBlocked) continue;
                const double centre[3] = {((double)at[0] + 0.5) * h, ((double)at[1] + 0.5) * h,
                                          ((double)at[2] + 0.5) * h};
                if (TouchesCube(centre, half, a, b, c)) {
                    cells_[idx] = kBlocked;
                    blocked_.push_back(idx);
                }
            }
        }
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
                        const TPoint3D& lo, const TPoint3D& hi) {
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
    size_t reached = 0;
    for (const TPoint3D& p : from) {
        const double q[3] = {p.x - origin_[0], p.y - origin_[1], p.z - origin_[2]};
        const long long seed = Seed(q, planes, count);
        if (seed < 0 || cells_[(size_t)seed] == kBlocked || cells_[(size_t)seed] == kReached) continue;
        measured_ = true;
        leaks_ = leaks_ || cells_[(size_t)seed] == kEdge;
        cells_[(size_t)seed] = kReached;
        reached++;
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
                reached++;
                stack.push_back((uint32_t)(idx + s));
            } else if (next == kEdge) {
                leaks_ = true;
            }
        }
    }
    // The blocked cells beside those reached.
    size_t border = 0;
    if (!leaks_)
        for (size_t idx : blocked_) {
            const long long at[3] = {(long long)idx % nx_, ((long long)idx / nx_) % ny_, (long long)idx / (nx_ * ny_)};
            bool touches = false;
            for (long long k = std::max(0LL, at[2] - 1); k <= std::min(nz_ - 1, at[2] + 1) && !touches; k++)
                for (long long j = std::max(0LL, at[1] - 1); j <= std::min(ny_ - 1, at[1] + 1) && !touches; j++)
                    for (long long i = std::max(0LL, at[0] - 1); i <= std::min(nx_ - 1, at[0] + 1) && !touches; i++)
                        touches = cells_[Index(i, j, k)] == kReached;
            if (touches) border++;
        }
    const double v = h * h * h;
    lower_ = leaks_ ? 0.0 : (double)reached * v;
    upper_ = leaks_ ? 0.0 : (double)(reached + border) * v;
    // The grid is needed no more.
    std::vector<uint8_t>().swap(cells_);
    std::vector<size_t>().swap(blocked_);
}

bool AirVolume::Agrees(double volume) const {
    return measured_ && !leaks_ && volume >= LowestAgreeing() && volume <= HighestAgreeing();
}
