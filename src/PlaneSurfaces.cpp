// Planes lying in one plane and touching, joined into the surfaces they
// cover together.
#include "PlaneSurfaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "SurfaceUnion.h"
#include "Triangulator.h"

namespace {

double Dot(const TVector& a, const TVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A plane that stands for something: three corners, triangles and a unit
// normal.
bool Usable(const TPlane* pl) {
    const TVector n = pl->normal;
    return pl->NumVert >= 3 && pl->NumTriang > 0 && std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) &&
           std::fabs(Dot(n, n) - 1.0) <= 1e-6;
}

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

}  // namespace

void PlaneSurfaces::Build(TPlane* const* drawn, unsigned int count, double tolerance, const DrawingPrecision& precision) {
    surfaces_.clear();
    owned_.clear();
    of_.assign(count, {});
    turned_.assign(count, 0);
    whole_.clear();
    source_.clear();
    // The planes moved by whole metres to about the origin, which is exact:
    // a room judged 10 km away is judged as it is there.
    double mn[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, mx[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (unsigned int i = 0; i < count; i++) {
        if (!Usable(drawn[i])) continue;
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
        if (!Usable(pl)) {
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
    // A corner lies in a plane to within 10 micrometres, or what the
    // rounding of the coordinates moves it where that is more: planes that
    // only come near one another (the facets of a curved ceiling) stay as
    // they are, and each keeps its exact volume. Planes meet where corners
    // come within half the tolerance; parts of the surface thinner than
    // that (cracks at T-junctions, slivers) are the surface around them.
    const double flatness = precision.SamePlane(1e-5), within = 0.5 * tolerance;
    const double kSameWay = std::cos(5.0 * M_PI / 180.0);
    std::vector<char> usable(count, 0);
    std::vector<double> area(count, 0.0), width(count, 0.0);
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes[i];
        if (!Usable(pl)) continue;
        usable[i] = 1;
        double longest = 0.0;
        for (unsigned int j = 0; j < pl->NumVert; j++)
            longest = std::max(longest, Module(pl->GetVertex((int)j + 1) - pl->GetVertex((int)j)));
        for (unsigned int t = 0; t < pl->NumTriang; t++) area[i] += pl->triangulo[t].Area();
        width[i] = longest > 0.0 ? 2.0 * area[i] / longest : 0.0;
    }

    // The corners of the planes by where they stand: planes cut from one
    // surface meet at corners (a fan at its apex, a sliver at its ends, a
    // T-junction at the ends of the edge it lies on).
    auto cellKey = [within](const TPoint3D& p, int dx, int dy, int dz) {
        const long long x = (long long)std::floor(p.x / within) + dx, y = (long long)std::floor(p.y / within) + dy,
                        z = (long long)std::floor(p.z / within) + dz;
        return (x * 73856093LL) ^ (y * 19349663LL) ^ (z * 83492791LL);
    };
    std::unordered_map<long long, std::vector<unsigned int>> cornerCells;
    for (unsigned int i = 0; i < count; i++)
        if (usable[i])
            for (unsigned int j = 0; j < planes[i]->NumVert; j++) cornerCells[cellKey(planes[i]->GetVertex((int)j), 0, 0, 0)].push_back(i);

    // Seeds from the largest plane down; each gathers the planes that lie
    // in its plane, face its way and meet one gathered already at a corner.
    // First the planes that lie in one plane to the rounding of their
    // corners (a face cut into triangles), then those parts whole with what
    // lies in a seed's plane to within `flatness`: a thin piece of a facet
    // that meets its neighbour at a small angle lies within `flatness` of
    // the neighbour's plane as well, and stays with the rest of its facet.
    std::vector<unsigned int> order;
    for (unsigned int i = 0; i < count; i++)
        if (usable[i]) order.push_back(i);
    // Largest first, planes of one area in their order: a total order,
    // sorted in place.
    std::sort(order.begin(), order.end(),
              [&](unsigned int a, unsigned int b) { return area[a] > area[b] || (area[a] == area[b] && a < b); });
    // Corners written exactly, or with six decimals, leave a plane by up to
    // about a micrometre; rounded coarser, by what the rounding moves them.
    const double exact = precision.SamePlane(2e-6);
    // The plane of a narrower plane is too uncertain to gather by: a thin
    // piece of a facet beside a neighbour at a small angle lies as near the
    // neighbour's plane as its own.
    const double kWide = 0.01;
    std::vector<int> part(count, -1), group(count, -1);
    std::vector<std::vector<unsigned int>> partOf(count);  // by the part's seed
    std::vector<unsigned int> seen(count, 0), partSeen(count, 0), members;
    // How far the corners of q lie from the plane of f at most (NaN for a
    // corner that is not a number).
    auto offPlane = [&](const Frame& f, unsigned int q) {
        const TPlane* pl = planes[q];
        double off = 0.0;
        for (unsigned int j = 0; j < pl->NumVert; j++) {
            const double d = std::fabs(Dot(f.n, TVector(pl->GetVertex((int)j) - f.o)));
            if (std::isnan(d)) return d;
            off = std::max(off, d);
        }
        return off;
    };
    // q faces the way of f; a sliver too thin to have a way faces any.
    auto facesWay = [&](const Frame& f, unsigned int q) {
        return std::fabs(Dot(f.n, planes[q]->normal)) >= kSameWay || width[q] < 10.0 * flatness;
    };
    auto fits = [&](const Frame& f, unsigned int q, double flat) { return offPlane(f, q) <= flat && facesWay(f, q); };
    auto meets = [&](unsigned int q, const TPoint3D& corner) {
        const TPlane* pl = planes[q];
        for (unsigned int j = 0; j < pl->NumVert; j++)
            if (Module(pl->GetVertex((int)j) - corner) <= within) return true;
        return false;
    };
    // Calls visit for each plane with a corner in the cells around corner.
    auto near = [&](const TPoint3D& corner, auto&& visit) {
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++)
                for (int dz = -1; dz <= 1; dz++) {
                    auto cell = cornerCells.find(cellKey(corner, dx, dy, dz));
                    if (cell == cornerCells.end()) continue;
                    for (unsigned int q : cell->second) visit(q);
                }
    };
    // The part grown from seed s, into members; the planes of other parts
    // that meet it at a corner go into `contacts`, by seed.
    std::vector<std::pair<unsigned int, unsigned int>> contacts;
    auto growPart = [&](unsigned int s) {
        const Frame f = FrameOf(planes[s]);
        members.assign(1, s);
        part[s] = (int)s;
        for (size_t m = 0; m < members.size(); m++) {
            const TPlane* c = planes[members[m]];
            for (unsigned int v = 0; v < c->NumVert; v++) {
                const TPoint3D corner = c->GetVertex((int)v);
                near(corner, [&](unsigned int q) {
                    if (part[q] == (int)s || seen[q] == s + 1) return;
                    // Seen from another corner it may meet yet.
                    if (!meets(q, corner)) return;
                    seen[q] = s + 1;
                    if (part[q] < 0 && width[q] >= kWide && fits(f, q, exact)) {
                        part[q] = (int)s;
                        members.push_back(q);
                    } else {
                        contacts.push_back({s, q});
                    }
                });
            }
        }
    };
    for (unsigned int s : order)
        if (part[s] < 0 && width[s] >= kWide) {
            growPart(s);
            partOf[s] = members;
        }
    // Then each narrower plane, largest first, to the part it meets whose
    // plane its corners lie nearest, or a part of its own.
    std::vector<unsigned int> weighed(count, 0);
    for (unsigned int q : order) {
        if (part[q] >= 0) continue;
        const TPlane* pl = planes[q];
        int best = -1;
        double bestOff = exact;
        for (unsigned int v = 0; v < pl->NumVert; v++) {
            const TPoint3D corner = pl->GetVertex((int)v);
            near(corner, [&](unsigned int r) {
                // A plane not placed yet weighs q when its turn comes.
                if (part[r] < 0) return;
                const unsigned int p = (unsigned int)part[r];
                if (weighed[p] == q + 1 || !meets(r, corner)) return;
                weighed[p] = q + 1;
                contacts.push_back({q, p});
                const Frame f = FrameOf(planes[p]);
                const double off = offPlane(f, q);
                if (off <= bestOff && facesWay(f, q) && (best < 0 || off < bestOff)) {
                    best = (int)p;
                    bestOff = off;
                }
            });
        }
        if (best < 0) best = (int)q;
        part[q] = best;
        partOf[(unsigned int)best].push_back(q);
    }
    // The parts that meet, each way round.
    for (auto& c : contacts) c = {(unsigned int)part[c.first], (unsigned int)part[c.second]};
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                  [](const std::pair<unsigned int, unsigned int>& c) { return c.first == c.second; }),
                   contacts.end());
    const size_t direct = contacts.size();
    for (size_t k = 0; k < direct; k++) contacts.push_back({contacts[k].second, contacts[k].first});
    std::sort(contacts.begin(), contacts.end());
    contacts.erase(std::unique(contacts.begin(), contacts.end()), contacts.end());
    std::vector<size_t> firstContact(count + 1, 0);
    for (const auto& c : contacts) firstContact[c.first + 1]++;
    for (unsigned int i = 0; i < count; i++) firstContact[i + 1] += firstContact[i];
    // The group grown from seed s over whole parts, into members.
    std::vector<unsigned int> queue;
    auto growGroup = [&](unsigned int s, const Frame& f) {
        members.clear();
        queue.assign(1, (unsigned int)part[s]);
        partSeen[(unsigned int)part[s]] = s + 1;
        for (size_t k = 0; k < queue.size(); k++) {
            const unsigned int p = queue[k];
            for (unsigned int m : partOf[p]) {
                group[m] = (int)s;
                members.push_back(m);
            }
            for (size_t c = firstContact[p]; c < firstContact[p + 1]; c++) {
                const unsigned int o = contacts[c].second;
                if (partSeen[o] == s + 1 || group[o] >= 0) continue;
                partSeen[o] = s + 1;
                bool fit = true;
                for (unsigned int m : partOf[o])
                    if (!fits(f, m, flatness)) {
                        fit = false;
                        break;
                    }
                if (fit) queue.push_back(o);
            }
        }
    };
    std::unordered_map<unsigned int, std::vector<std::unique_ptr<TPlane>>> joinedOf;
    for (unsigned int s : order) {
        if (group[s] >= 0) continue;
        const Frame f = FrameOf(planes[s]);
        growGroup(s, f);
        std::sort(members.begin(), members.end());
        if (members.size() == 1) continue;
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
        std::vector<SurfaceOutline> joined = JoinSurface(triangles, fine, within);
        // Corners written rounded along a straight edge leave it a zigzag of
        // short edges, each off the edge's direction by their rounding over
        // their length: corners within what the rounding moves them of the
        // line through their neighbours go too.
        const double rounding = precision.SamePoint(0.0);
        if (rounding > fine)
            for (SurfaceOutline& o : joined) DropStraightCorners(o, rounding);
        std::vector<std::unique_ptr<TPlane>>& made = joinedOf[s];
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
            made.clear();
            for (unsigned int i : members) group[i] = (int)i;
            continue;
        }
        for (unsigned int i : members) turned_[i] = Dot(planes[i]->normal, f.n) < 0.0;
    }

    // In the order of the planes as drawn: a plane alone where it stands,
    // a joined surface where the first of its planes stands.
    std::vector<std::vector<unsigned int>> surfacesOf(count);
    for (unsigned int i = 0; i < count; i++) {
        if (!usable[i]) continue;
        const unsigned int s = (unsigned int)group[i];
        auto j = joinedOf.find(s);
        if (j == joinedOf.end() || j->second.empty()) {
            of_[i].assign(1, (unsigned int)surfaces_.size());
            surfaces_.push_back(planes[i]);
            source_.push_back(i);
            whole_.push_back(1);
            owned_.push_back(std::move(moved[i]));
            continue;
        }
        if (surfacesOf[s].empty())
            for (auto& pl : j->second) {
                surfacesOf[s].push_back((unsigned int)surfaces_.size());
                surfaces_.push_back(pl.get());
                source_.push_back(s);
                whole_.push_back(0);
                owned_.push_back(std::move(pl));
            }
        of_[i] = surfacesOf[s];
    }
}
