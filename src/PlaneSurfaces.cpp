// Planes lying in one plane and touching, joined into the surfaces they
// cover together.
#include "PlaneSurfaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "SurfaceUnion.h"
#include "Triangulator.h"

namespace {

double Dot(const TVector& a, const TVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

using Point2 = std::array<double, 2>;

struct Frame {
    TVector n, u, v;
    TPoint3D o;
    Point2 In(const TPoint3D& p) const {
        const TVector d(p - o);
        return {Dot(d, u), Dot(d, v)};
    }
    TPoint3D Out(Point2 q) const {
        return TPoint3D::Make(o.x + q[0] * u.x + q[1] * v.x, o.y + q[0] * u.y + q[1] * v.y, o.z + q[0] * u.z + q[1] * v.z);
    }
};

Frame FrameOf(const TPlane* pl) {
    Frame f;
    f.n = pl->normal;
    f.o = pl->GetVertex(0);
    double longest = 0.0;
    for (unsigned int j = 0; j < pl->NumVert; j++) {
        TVector e(pl->GetVertex((int)j + 1) - pl->GetVertex((int)j));
        e = e - f.n * Dot(e, f.n);
        const double length = std::sqrt(Dot(e, e));
        if (length > longest) {
            longest = length;
            f.u = e / length;
        }
    }
    f.v = f.n / f.u;
    return f;
}

double SegmentDistance(Point2 q, Point2 a, Point2 b) {
    const double ex = b[0] - a[0], ey = b[1] - a[1], l2 = ex * ex + ey * ey;
    double t = l2 > 0.0 ? ((q[0] - a[0]) * ex + (q[1] - a[1]) * ey) / l2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    return std::hypot(q[0] - a[0] - t * ex, q[1] - a[1] - t * ey);
}

bool Inside(const std::vector<Point2>& p, Point2 q) {
    bool in = false;
    for (size_t k = 0, j = p.size() - 1; k < p.size(); j = k++) {
        const Point2 &a = p[k], &b = p[j];
        if ((a[1] > q[1]) != (b[1] > q[1]) && q[0] < (b[0] - a[0]) * (q[1] - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
    }
    return in;
}

double Cross(Point2 o, Point2 a, Point2 b) { return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]); }

bool Crossing(Point2 a, Point2 b, Point2 c, Point2 d) {
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// Whether two outlines come within `within` of each other.
bool Touch(const std::vector<Point2>& p, const std::vector<Point2>& q, double within) {
    auto near = [within](const std::vector<Point2>& a, const std::vector<Point2>& b) {
        for (const Point2& x : a) {
            if (Inside(b, x)) return true;
            for (size_t k = 0; k < b.size(); k++)
                if (SegmentDistance(x, b[k], b[(k + 1) % b.size()]) <= within) return true;
        }
        return false;
    };
    if (near(p, q) || near(q, p)) return true;
    for (size_t k = 0; k < p.size(); k++)
        for (size_t j = 0; j < q.size(); j++)
            if (Crossing(p[k], p[(k + 1) % p.size()], q[j], q[(j + 1) % q.size()])) return true;
    return false;
}

}  // namespace

void PlaneSurfaces::Build(TPlane* const* drawn, unsigned int count, double tolerance) {
    surfaces_.clear();
    owned_.clear();
    of_.assign(count, {});
    turned_.assign(count, 0);
    whole_.clear();
    source_.clear();
    // The planes moved by whole metres to about the origin, which is exact:
    // a room judged 10 km away is judged as it is there.
    double mn[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, mx[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    auto drawnUsable = [](const TPlane* pl) {
        const TVector n = pl->normal;
        return pl->NumVert >= 3 && pl->NumTriang > 0 && std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) &&
               std::fabs(Dot(n, n) - 1.0) <= 1e-6;
    };
    for (unsigned int i = 0; i < count; i++) {
        if (!drawnUsable(drawn[i])) continue;
        for (unsigned int j = 0; j < drawn[i]->NumVert; j++) {
            const TPoint3D p = drawn[i]->GetVertex((int)j);
            const double c[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; a++) mn[a] = std::min(mn[a], c[a]), mx[a] = std::max(mx[a], c[a]);
        }
    }
    double shift[3] = {0.0, 0.0, 0.0};
    for (int a = 0; a < 3; a++)
        if (mn[a] <= mx[a]) shift[a] = std::round(0.5 * (mn[a] + mx[a]));
    offset_ = TVector(shift[0], shift[1], shift[2]);
    std::vector<std::unique_ptr<TPlane>> moved(count);
    std::vector<TPlane*> planes(count, nullptr);
    std::vector<TPoint3D> corners;
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = drawn[i];
        if (!drawnUsable(pl)) {
            planes[i] = drawn[i];
            continue;
        }
        corners.clear();
        for (unsigned int j = 0; j < pl->NumVert; j++) {
            const TPoint3D p = pl->GetVertex((int)j);
            corners.push_back(TPoint3D::Make(p.x - shift[0], p.y - shift[1], p.z - shift[2]));
        }
        moved[i] = std::make_unique<TPlane>((int)corners.size(), corners.data());
        moved[i]->LayerID = pl->LayerID;
        planes[i] = moved[i].get();
    }
    // Off a plane by half the tolerance a corner still lies in it: drawings
    // written to the millimetre, turned off the axes, round that far.
    const double within = 0.5 * tolerance;
    const double kSameWay = std::cos(5.0 * M_PI / 180.0);

    std::vector<char> usable(count, 0);
    std::vector<double> area(count, 0.0), width(count, 0.0), box(6 * (size_t)count, 0.0);
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes[i];
        const TVector n = pl->normal;
        if (pl->NumVert < 3 || pl->NumTriang == 0 || !std::isfinite(n.x) || !std::isfinite(n.y) ||
            !std::isfinite(n.z) || std::fabs(Dot(n, n) - 1.0) > 1e-6)
            continue;
        usable[i] = 1;
        double longest = 0.0;
        double* b = &box[6 * (size_t)i];
        for (int a = 0; a < 3; a++) b[a] = HUGE_VAL, b[3 + a] = -HUGE_VAL;
        for (unsigned int j = 0; j < pl->NumVert; j++) {
            const TPoint3D p = pl->GetVertex((int)j);
            longest = std::max(longest, Module(pl->GetVertex((int)j + 1) - p));
            const double c[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; a++) {
                b[a] = std::min(b[a], c[a] - within);
                b[3 + a] = std::max(b[3 + a], c[a] + within);
                lo[a] = std::min(lo[a], b[a]);
                hi[a] = std::max(hi[a], b[3 + a]);
            }
        }
        for (unsigned int t = 0; t < pl->NumTriang; t++) area[i] += pl->triangulo[t].Area();
        width[i] = longest > 0.0 ? 2.0 * area[i] / longest : 0.0;
    }

    // A grid over the planes' boxes, about two cells per plane; planes over
    // very many cells are visited for every query instead.
    int cells[3] = {1, 1, 1};
    double ext[3], volume = 1.0;
    for (int a = 0; a < 3; a++) {
        if (!(lo[a] <= hi[a])) lo[a] = 0.0, hi[a] = 1.0;
        ext[a] = std::max(hi[a] - lo[a], 1e-9);
        volume *= ext[a];
    }
    const double side = std::cbrt(volume / (2.0 * (double)std::max(count, 1u)));
    for (int a = 0; a < 3; a++) cells[a] = (int)std::min(128.0, std::max(1.0, std::ceil(ext[a] / side)));
    auto cellOf = [&](double v, int a) {
        return std::min(cells[a] - 1, std::max(0, (int)std::floor((v - lo[a]) / ext[a] * cells[a])));
    };
    std::unordered_map<long long, std::vector<unsigned int>> grid;
    std::vector<unsigned int> big;
    auto range = [&](unsigned int i, int r[6]) {
        const double* b = &box[6 * (size_t)i];
        for (int a = 0; a < 3; a++) r[a] = cellOf(b[a], a), r[3 + a] = cellOf(b[3 + a], a);
    };
    auto key = [&](int x, int y, int z) { return ((long long)z * cells[1] + y) * cells[0] + x; };
    for (unsigned int i = 0; i < count; i++) {
        if (!usable[i]) continue;
        int r[6];
        range(i, r);
        if ((long long)(r[3] - r[0] + 1) * (r[4] - r[1] + 1) * (r[5] - r[2] + 1) > 4096) {
            big.push_back(i);
            continue;
        }
        for (int z = r[2]; z <= r[5]; z++)
            for (int y = r[1]; y <= r[4]; y++)
                for (int x = r[0]; x <= r[3]; x++) grid[key(x, y, z)].push_back(i);
    }

    // Seeds from the largest plane down; each gathers the planes that lie
    // in its plane and touch it or one gathered already.
    std::vector<unsigned int> order;
    for (unsigned int i = 0; i < count; i++)
        if (usable[i]) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) { return area[a] > area[b]; });
    std::vector<int> group(count, -1);
    std::vector<unsigned int> seen(count, 0), members, queue, candidates;
    unsigned int visit = 0;
    std::vector<std::vector<Point2>> outline(count);
    for (unsigned int s : order) {
        if (group[s] >= 0) continue;
        const Frame f = FrameOf(planes[s]);
        members.assign(1, s);
        group[s] = (int)s;
        auto in2 = [&](unsigned int i) -> const std::vector<Point2>& {
            std::vector<Point2>& o = outline[i];
            o.clear();
            for (unsigned int j = 0; j < planes[i]->NumVert; j++) o.push_back(f.In(planes[i]->GetVertex((int)j)));
            return o;
        };
        in2(s);
        for (size_t m = 0; m < members.size(); m++) {
            const unsigned int c = members[m];
            visit++;
            candidates.clear();
            auto consider = [&](unsigned int q) {
                if (seen[q] == visit || group[q] >= 0) return;
                seen[q] = visit;
                const double *bq = &box[6 * (size_t)q], *bc = &box[6 * (size_t)c];
                for (int a = 0; a < 3; a++)
                    if (bq[a] > bc[3 + a] || bq[3 + a] < bc[a]) return;
                candidates.push_back(q);
            };
            for (unsigned int q : big) consider(q);
            int r[6];
            range(c, r);
            for (int z = r[2]; z <= r[5]; z++)
                for (int y = r[1]; y <= r[4]; y++)
                    for (int x = r[0]; x <= r[3]; x++) {
                        auto g = grid.find(key(x, y, z));
                        if (g != grid.end())
                            for (unsigned int q : g->second) consider(q);
                    }
            std::sort(candidates.begin(), candidates.end());
            for (unsigned int q : candidates) {
                const TPlane* pl = planes[q];
                bool flat = true;
                for (unsigned int j = 0; j < pl->NumVert && flat; j++)
                    flat = std::fabs(Dot(f.n, TVector(pl->GetVertex((int)j) - f.o))) <= within;
                if (!flat) continue;
                if (std::fabs(Dot(f.n, pl->normal)) < kSameWay && width[q] >= within) continue;
                if (!Touch(outline[c], in2(q), within)) continue;
                group[q] = (int)s;
                members.push_back(q);
            }
        }
        std::sort(members.begin(), members.end());
        auto alone = [&](unsigned int i) {
            of_[i].assign(1, (unsigned int)surfaces_.size());
            surfaces_.push_back(planes[i]);
            source_.push_back(i);
            whole_.push_back(1);
            owned_.push_back(std::move(moved[i]));
        };
        if (members.size() == 1) {
            alone(s);
            continue;
        }
        // The surface they cover together, in the seed's plane.
        std::vector<SurfaceTriangle> triangles;
        for (unsigned int i : members) {
            const TPlane* pl = planes[i];
            for (unsigned int t = 0; t < pl->NumTriang; t++) {
                const TTriangle& tr = pl->triangulo[t];
                const Point2 a = f.In(tr.p0), b = f.In(tr.p1), c = f.In(tr.p2);
                triangles.push_back({SurfacePoint{a[0], a[1]}, SurfacePoint{b[0], b[1]}, SurfacePoint{c[0], c[1]}});
            }
        }
        const double fine = std::max(1e-9, 1e-3 * within);
        const std::vector<SurfaceOutline> joined = JoinSurface(triangles, fine, within);
        std::vector<std::unique_ptr<TPlane>> made;
        bool ok = !joined.empty();
        for (const SurfaceOutline& o : joined) {
            if (!ok) break;
            std::vector<std::array<unsigned, 3>> tris;
            if (TriangulatePolygon(o, tris) != TriangulatorStatus::Ok) {
                ok = false;
                break;
            }
            std::vector<TPoint3D> corners;
            for (const SurfacePoint& q : o) corners.push_back(f.Out({q[0], q[1]}));
            auto pl = std::make_unique<TPlane>((int)corners.size(), corners.data());
            pl->LayerID = planes[s]->LayerID;
            ok = pl->NumTriang > 0 && Dot(pl->normal, f.n) > 0.0;
            made.push_back(std::move(pl));
        }
        if (!ok) {
            // What cannot be joined is judged as drawn.
            for (unsigned int i : members) alone(i);
            continue;
        }
        std::vector<unsigned int> those;
        for (auto& pl : made) {
            those.push_back((unsigned int)surfaces_.size());
            surfaces_.push_back(pl.get());
            source_.push_back(s);
            whole_.push_back(0);
            owned_.push_back(std::move(pl));
        }
        for (unsigned int i : members) {
            of_[i] = those;
            turned_[i] = Dot(planes[i]->normal, f.n) < 0.0;
        }
    }
}
