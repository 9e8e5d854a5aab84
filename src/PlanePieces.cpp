// The planes of a room cut into convex pieces where other planes meet them.
#include "PlanePieces.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace {

using Point2 = PlanePieces::Point2;

double Dot(const TVector& a, const TVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point2 Minus(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
double Dot2(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }
double Length(double x, double y) { return std::sqrt(x * x + y * y); }

// Twice the signed area of a polygon in a plane's frame, and its centroid.
double Area2(const std::vector<Point2>& p, Point2* centre = nullptr) {
    double a = 0.0, cx = 0.0, cy = 0.0;
    for (size_t k = 0; k < p.size(); k++) {
        const Point2 &s = p[k], &t = p[(k + 1) % p.size()];
        const double w = s.x * t.y - t.x * s.y;
        a += w;
        cx += (s.x + t.x) * w;
        cy += (s.y + t.y) * w;
    }
    if (centre) {
        if (a != 0.0) {
            *centre = {cx / (3.0 * a), cy / (3.0 * a)};
        } else {
            Point2 m = {0.0, 0.0};
            for (const Point2& q : p) m = {m.x + q.x / (double)p.size(), m.y + q.y / (double)p.size()};
            *centre = m;
        }
    }
    return a;
}

// Whether points lie inside an outline of many corners, by the parity of the
// edges a ray from the point crosses: the edges are listed in bands of y and
// in bands of x; the ray runs along x where the point's band of y holds fewer
// edges than its band of x, along y otherwise (beside a zigzag side, across
// the side). Edges over many bands are always counted.
class OutlineParity {
public:
    OutlineParity(const Point2* corners, unsigned int n) : p_(corners), n_(n) {
        if (n < kFew) return;
        for (int axis = 0; axis < 2; axis++) {
            Bands& b = bands_[axis];
            double lo = HUGE_VAL, hi = -HUGE_VAL;
            for (unsigned int k = 0; k < n; k++) lo = std::min(lo, At(k, axis)), hi = std::max(hi, At(k, axis));
            b.count = (int)std::min<unsigned int>(n, 1u << 16);
            b.lo = lo;
            b.scale = hi > lo ? b.count / (hi - lo) : 0.0;
            b.start.assign((size_t)b.count + 1, 0);
            for (int pass = 0; pass < 2; pass++) {
                for (unsigned int k = 0; k < n; k++) {
                    int from, to;
                    Range(axis, k, from, to);
                    if (to - from >= kWide) {
                        if (pass == 0) b.wide.push_back(k);
                        continue;
                    }
                    for (int c = from; c <= to; c++) {
                        if (pass == 0)
                            b.start[(size_t)c + 1]++;
                        else
                            b.edges[b.fill[(size_t)c]++] = k;
                    }
                }
                if (pass == 0) {
                    for (int c = 0; c < b.count; c++) b.start[(size_t)c + 1] += b.start[(size_t)c];
                    b.edges.resize(b.start.back());
                    b.fill.assign(b.start.begin(), b.start.end() - 1);
                }
            }
        }
    }

    bool Inside(Point2 q) const {
        if (n_ < kFew) return Cross(q, 1, 0, n_, nullptr);
        // The ray runs along x across the bands of y, or the other way.
        const Bands &by = bands_[1], &bx = bands_[0];
        const int cy = Band(by, q.y), cx = Band(bx, q.x);
        const size_t along = by.start[(size_t)cy + 1] - by.start[(size_t)cy] + by.wide.size();
        const size_t across = bx.start[(size_t)cx + 1] - bx.start[(size_t)cx] + bx.wide.size();
        const int axis = along <= across ? 1 : 0;
        const Bands& b = bands_[axis];
        const int c = axis == 1 ? cy : cx;
        bool inside = Cross(q, axis, 0, (unsigned int)b.wide.size(), b.wide.data());
        return inside != Cross(q, axis, b.start[(size_t)c], b.start[(size_t)c + 1], b.edges.data());
    }

private:
    static const unsigned int kFew = 64;
    static const int kWide = 16;
    struct Bands {
        int count = 0;
        double lo = 0.0, scale = 0.0;
        std::vector<unsigned int> start, fill, edges, wide;
    };
    double At(unsigned int k, int axis) const { return axis == 0 ? p_[k].x : p_[k].y; }
    int Band(const Bands& b, double v) const {
        const double f = (v - b.lo) * b.scale;
        if (!(f > 0.0)) return 0;
        return f >= b.count ? b.count - 1 : (int)f;
    }
    void Range(int axis, unsigned int k, int& from, int& to) const {
        const unsigned int j = k + 1 == n_ ? 0 : k + 1;
        const Bands& b = bands_[axis];
        from = Band(b, std::min(At(k, axis), At(j, axis)));
        to = Band(b, std::max(At(k, axis), At(j, axis)));
    }
    // The parity of the edges (listed, or from..to) that the ray from q
    // along the other axis than `axis` crosses.
    bool Cross(Point2 q, int axis, unsigned int from, unsigned int to, const unsigned int* list) const {
        bool inside = false;
        for (unsigned int m = from; m < to; m++) {
            const unsigned int k = list ? list[m] : m, j = k + 1 == n_ ? 0 : k + 1;
            const Point2 &a = p_[j], &b = p_[k];
            if (axis == 1) {
                if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
            } else {
                if ((a.x > q.x) != (b.x > q.x) && q.y < (b.y - a.y) * (q.x - a.x) / (b.x - a.x) + a.y) inside = !inside;
            }
        }
        return inside;
    }
    const Point2* p_;
    unsigned int n_;
    Bands bands_[2];
};

}  // namespace

double PlanePieces::Offset(unsigned int plane, const TPoint3D& p) const {
    const Frame& f = frames_[plane];
    return Dot(f.n, TVector(p - f.o));
}

PlanePieces::Point2 PlanePieces::InFrame(unsigned int plane, const TPoint3D& p) const {
    const Frame& f = frames_[plane];
    const TVector d(p - f.o);
    return {Dot(d, f.u), Dot(d, f.v)};
}

PlanePieces::Point2 PlanePieces::DirectionInFrame(unsigned int plane, const TVector& d) const {
    const Frame& f = frames_[plane];
    return {Dot(d, f.u), Dot(d, f.v)};
}

TPoint3D PlanePieces::FromFrame(unsigned int plane, Point2 q) const {
    const Frame& f = frames_[plane];
    return TPoint3D::Make(f.o.x + q.x * f.u.x + q.y * f.v.x, f.o.y + q.x * f.u.y + q.y * f.v.y,
                          f.o.z + q.x * f.u.z + q.y * f.v.z);
}

int PlanePieces::PieceAt(unsigned int plane, Point2 q) const {
    if (!frames_[plane].usable) return -1;
    int node = root_[plane];
    while (node >= 0) {
        const Split& s = splits_[(size_t)node];
        node = s.a * q.x + s.b * q.y + s.c >= 0.0 ? s.plus : s.minus;
    }
    return node == -1 ? -1 : -2 - node;
}

bool PlanePieces::InsideOutline(unsigned int plane, Point2 q) const {
    bool inside = false;
    const unsigned int first = outlineStart_[plane], n = outlineStart_[plane + 1] - first;
    for (unsigned int k = 0, j = n - 1; k < n; j = k++) {
        const Point2 &a = outline_[first + k], &b = outline_[first + j];
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

bool PlanePieces::NearOutline(unsigned int plane, Point2 q, double within, Point2& nearest) const {
    nearest = q;
    if (!frames_[plane].usable) return false;
    if (InsideOutline(plane, q)) return true;
    return EdgeDistance(plane, q, nearest) <= within;
}

double PlanePieces::EdgeDistance(unsigned int plane, Point2 q, Point2& nearest) const {
    double best = HUGE_VAL;
    nearest = q;
    const unsigned int first = outlineStart_[plane], n = outlineStart_[plane + 1] - first;
    for (unsigned int k = 0; k < n; k++) {
        const Point2 a = outline_[first + k], b = outline_[first + (k + 1) % n];
        const Point2 ab = Minus(b, a), aq = Minus(q, a);
        const double len2 = ab.x * ab.x + ab.y * ab.y;
        double t = len2 > 0.0 ? (ab.x * aq.x + ab.y * aq.y) / len2 : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        const Point2 c = {a.x + t * ab.x, a.y + t * ab.y};
        const double d = Length(q.x - c.x, q.y - c.y);
        if (d < best) {
            best = d;
            nearest = c;
        }
    }
    return best;
}

int PlanePieces::Cell(double v, int axis) const {
    const int k = (int)std::floor((v - lo_[axis]) * inv_[axis]);
    return std::min(n_[axis] - 1, std::max(0, k));
}

void PlanePieces::BuildGrid(TPlane* const* planes) {
    const unsigned int count = PlaneCount();
    boxes_.assign(6 * (size_t)count, 0.0);
    double mn[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, mx[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (unsigned int i = 0; i < count; i++) {
        double* b = &boxes_[6 * (size_t)i];
        for (int a = 0; a < 3; a++) b[a] = HUGE_VAL, b[3 + a] = -HUGE_VAL;
        if (!frames_[i].usable) continue;
        for (unsigned int j = 0; j < planes[i]->NumVert; j++) {
            const TPoint3D v = planes[i]->GetVertex((int)j);
            const double c[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; a++)
                b[a] = std::min(b[a], c[a] - tolerance_), b[3 + a] = std::max(b[3 + a], c[a] + tolerance_);
        }
        for (int a = 0; a < 3; a++) mn[a] = std::min(mn[a], b[a]), mx[a] = std::max(mx[a], b[3 + a]);
    }
    // About two cells per plane, cubes as far as the box allows.
    double ext[3], volume = 1.0;
    for (int a = 0; a < 3; a++) {
        if (!(mn[a] <= mx[a])) mn[a] = 0.0, mx[a] = 1.0;
        ext[a] = std::max(mx[a] - mn[a], 1e-9);
        volume *= ext[a];
    }
    const double cell = std::cbrt(volume / (2.0 * (double)std::max(count, 1u)));
    for (int a = 0; a < 3; a++) {
        lo_[a] = mn[a];
        n_[a] = (int)std::min(256.0, std::max(1.0, std::ceil(ext[a] / cell)));
        inv_[a] = n_[a] / ext[a];
    }
    const size_t cells = (size_t)n_[0] * n_[1] * n_[2];
    std::vector<unsigned int> fill(cells + 1, 0);
    // Planes over very many cells are visited for every query instead.
    const long long kManyCells = 1 << 15;
    big_.clear();
    std::vector<char> isBig(count, 0);
    for (int pass = 0; pass < 2; pass++) {
        for (unsigned int i = 0; i < count; i++) {
            if (!frames_[i].usable) continue;
            const double* b = &boxes_[6 * (size_t)i];
            int r[6];
            for (int a = 0; a < 3; a++) r[a] = Cell(b[a], a), r[3 + a] = Cell(b[3 + a], a);
            if (pass == 0 && (long long)(r[3] - r[0] + 1) * (r[4] - r[1] + 1) * (r[5] - r[2] + 1) > kManyCells) {
                isBig[i] = 1;
                big_.push_back(i);
            }
            if (isBig[i]) continue;
            for (int z = r[2]; z <= r[5]; z++)
                for (int y = r[1]; y <= r[4]; y++)
                    for (int x = r[0]; x <= r[3]; x++) {
                        const size_t c = ((size_t)z * n_[1] + y) * n_[0] + x;
                        if (pass == 0)
                            fill[c + 1]++;
                        else
                            cellPlanes_[fill[c]++] = i;
                    }
        }
        if (pass == 0) {
            std::partial_sum(fill.begin(), fill.end(), fill.begin());
            cellStart_ = fill;
            cellPlanes_.assign(fill.back(), 0);
        }
    }
    seen_.assign(count, 0);
    visit_ = 0;
}

void PlanePieces::Build(TPlane* const* planes, unsigned int count, const DrawingPrecision& precision) {
    planes_.assign(planes, planes + count);
    frames_.assign(count, Frame());
    outlineStart_.assign(count + 1, 0);
    outline_.clear();
    root_.assign(count, -1);
    splits_.clear();
    pieceStart_.assign(count + 1, 0);
    piecePlane_.clear();
    cornerStart_.assign(1, 0);
    carried_.clear();
    corners_.clear();
    centre_.clear();
    area_.clear();
    coplanar_.assign(count, {});

    double mn[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, mx[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes[i];
        Frame& f = frames_[i];
        const TVector n = pl->normal;
        f.usable = pl->NumVert >= 3 && pl->NumTriang > 0 && std::isfinite(n.x) && std::isfinite(n.y) &&
                   std::isfinite(n.z) && std::fabs(Dot(n, n) - 1.0) < 1e-6;
        if (!f.usable) continue;
        f.n = n;
        f.o = pl->GetVertex(0);
        // The first axis along the longest edge, the second across it.
        double longest = 0.0;
        for (unsigned int j = 0; j < pl->NumVert; j++) {
            TVector e(pl->GetVertex((int)j + 1) - pl->GetVertex((int)j));
            e = e - n * Dot(e, n);
            const double length = std::sqrt(Dot(e, e));
            if (length > longest) {
                longest = length;
                f.u = e / length;
            }
        }
        if (!(longest > 0.0)) {
            f.usable = false;
            continue;
        }
        f.v = n / f.u;
        for (unsigned int j = 0; j < pl->NumVert; j++) {
            const TPoint3D v = pl->GetVertex((int)j);
            const double c[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; a++) {
                mn[a] = std::min(mn[a], c[a]);
                mx[a] = std::max(mx[a], c[a]);
            }
        }
    }
    size_ = 0.0;
    for (int a = 0; a < 3; a++)
        if (mn[a] <= mx[a]) size_ += (mx[a] - mn[a]) * (mx[a] - mn[a]);
    size_ = std::sqrt(size_);
    tolerance_ = kTolerance;
    resolution_ = precision.SamePoint(kExactResolution);

    for (unsigned int i = 0; i < count; i++) {
        outlineStart_[i] = (unsigned int)outline_.size();
        if (!frames_[i].usable) continue;
        for (unsigned int j = 0; j < planes[i]->NumVert; j++) outline_.push_back(InFrame(i, planes[i]->GetVertex((int)j)));
    }
    outlineStart_[count] = (unsigned int)outline_.size();

    BuildGrid(planes);
    std::vector<Segment> cuts;
    for (unsigned int i = 0; i < count; i++) {
        pieceStart_[i] = PieceCount();
        if (!frames_[i].usable) continue;
        cuts.clear();
        Cut(i, cuts);
        Partition(i, cuts);
    }
    pieceStart_[count] = PieceCount();
}

// The segments where the planes near plane i meet it, and the outlines of
// those that lie in it.
void PlanePieces::Cut(unsigned int i, std::vector<Segment>& cuts) {
    const double* box = &boxes_[6 * (size_t)i];
    std::vector<double> s;
    std::vector<std::pair<double, Point2>> at;
    auto cut = [&](Point2 a, Point2 b, unsigned int q) {
        if (Length(b.x - a.x, b.y - a.y) > resolution_) cuts.push_back({a, b, false, q});
    };
    PlanesNear(box, box + 3, [&](unsigned int q) {
        if (q == i) return;
        const TPlane* pl = planes_[q];
        const unsigned int n = pl->NumVert;
        s.resize(n);
        bool above = false, below = false;
        for (unsigned int k = 0; k < n; k++) {
            double d = Offset(i, pl->GetVertex((int)k));
            if (std::fabs(d) <= tolerance_) d = 0.0;
            s[k] = d;
            above = above || d > 0.0;
            below = below || d < 0.0;
        }
        if (!above && !below) {
            // It lies in the plane: its outline splits the plane where
            // the two overlap.
            coplanar_[i].push_back(q);
            for (unsigned int k = 0; k < n; k++)
                cut(InFrame(i, pl->GetVertex((int)k)), InFrame(i, pl->GetVertex((int)k + 1)), q);
            return;
        }
        // Where its polygon reaches just above the plane, and just below:
        // the crossings of its outline, paired along the line of the two
        // planes. A vertex on the plane counts below for the first, above
        // for the second, so an edge lying in the plane bounds the part of
        // the polygon that stands on it.
        TVector line = frames_[i].n / frames_[q].n;
        for (int level = 0; level < 2; level++) {
            auto over = [level](double d) { return level == 0 ? d > 0.0 : d >= 0.0; };
            at.clear();
            for (unsigned int k = 0; k < n; k++) {
                const unsigned int j = (k + 1) % n;
                if (over(s[k]) == over(s[j])) continue;
                TPoint3D p;
                if (s[k] != 0.0 && s[j] != 0.0) {
                    const TPoint3D a = pl->GetVertex((int)k), b = pl->GetVertex((int)j);
                    p = a + (b - a) * (s[k] / (s[k] - s[j]));
                } else {
                    p = pl->GetVertex((int)(s[k] == 0.0 ? k : j));
                }
                at.push_back({0.0, InFrame(i, p)});
            }
            if (at.size() < 2) continue;
            Point2 along = DirectionInFrame(i, line);
            if (Length(along.x, along.y) < 1e-9) along = Minus(at[1].second, at[0].second);
            for (auto& e : at) e.first = along.x * e.second.x + along.y * e.second.y;
            std::sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (size_t k = 0; k + 1 < at.size(); k += 2) {
                const Point2 a = at[k].second, b = at[k + 1].second;
                cut(a, b, q);
            }
        }
    });
}

// The parts of the cuts that run along an edge of plane i's outline to
// within the tolerance go: there the plane meets the other at its edge (a
// wall a hair through the floor, corners drawn a hair apart), and no sliver
// is cut off along it.
void PlanePieces::Trim(unsigned int i, std::vector<Segment>& cuts) const {
    const unsigned int first = outlineStart_[i], n = outlineStart_[i + 1] - first;
    const double tol = tolerance_;
    std::vector<Segment> kept;
    for (unsigned int k = 0; k < n; k++) {
        const Point2 p = outline_[first + k], q = outline_[first + (k + 1) % n];
        const double el = Length(q.x - p.x, q.y - p.y);
        if (!(el > 0.0)) continue;
        const Point2 u = {(q.x - p.x) / el, (q.y - p.y) / el};
        kept.clear();
        for (const Segment& c : cuts) {
            const Point2 t = Minus(c.b, c.a);
            const double length = Length(t.x, t.y);
            // Only cuts that run along the edge.
            if (!(length > 0.0) || std::fabs(u.x * t.y - u.y * t.x) > 0.2 * length) {
                kept.push_back(c);
                continue;
            }
            // Where the cut lies within the tolerance of the edge's line,
            // and beside the edge: an interval of its parameter.
            const double da = u.x * (c.a.y - p.y) - u.y * (c.a.x - p.x), dd = u.x * t.y - u.y * t.x;
            const double sa = u.x * (c.a.x - p.x) + u.y * (c.a.y - p.y), ds = u.x * t.x + u.y * t.y;
            double t0 = 0.0, t1 = 1.0;
            auto within = [&](double v0, double dv, double lo, double hi) {
                // lo <= v0 + t dv <= hi
                if (dv == 0.0) {
                    if (v0 < lo || v0 > hi) t1 = -1.0;
                    return;
                }
                double a = (lo - v0) / dv, b = (hi - v0) / dv;
                if (a > b) std::swap(a, b);
                t0 = std::max(t0, a);
                t1 = std::min(t1, b);
            };
            within(da, dd, -tol, tol);
            within(sa, ds, -tol, el + tol);
            if (!(t1 > t0)) {
                kept.push_back(c);
                continue;
            }
            const Point2 x0 = {c.a.x + t0 * t.x, c.a.y + t0 * t.y}, x1 = {c.a.x + t1 * t.x, c.a.y + t1 * t.y};
            if (t0 * length > resolution_) kept.push_back({c.a, x0, false, c.source});
            if ((1.0 - t1) * length > resolution_) kept.push_back({x1, c.b, false, c.source});
        }
        cuts.swap(kept);
    }
}

// Cuts that run along one another to within the tolerance (the tops of two
// balconies meeting a wall where they meet each other, a plane drawn twice)
// are put on one line: the first one's. Otherwise the lines, a hair apart
// and crossing, would cut slivers between them. So are cuts apart along
// one line to within the resolution (the sides of seat blocks in a row,
// their corners rounded): the partition runs each line on across the
// plane, and lines of one row a rounding apart would cut slivers too
// thin for it, in which a cut is lost. Along a row, the line of one short
// cut, run on for metres, strays from the others by its corners' rounding
// times the row's length over the cut's: a row whose drawn corners all lie
// within the resolution of the line that fits them best is put on that
// line.
void PlanePieces::Align(std::vector<Segment>& cuts) const {
    const double tol = tolerance_, kAngle = 0.02;
    const int turns = (int)std::ceil(M_PI / kAngle);
    struct Line {
        Point2 p, u;
        double t0, t1;
    };
    std::vector<Line> lines;
    // The row of each line (the first line of the cuts apart along it),
    // whether a row holds cuts apart, each cut's row, and the cuts as drawn.
    std::vector<unsigned int> rowOf, cutRow(cuts.size(), UINT_MAX);
    std::vector<char> rowApart;
    const std::vector<Segment> drawn = cuts;
    std::unordered_map<long long, std::vector<unsigned int>> buckets;
    auto key = [](long long a, long long r) { return a * 1000003LL + r; };
    for (size_t ci = 0; ci < cuts.size(); ci++) {
        Segment& c = cuts[ci];
        Point2 u = Minus(c.b, c.a);
        const double length = Length(u.x, u.y);
        if (!(length > 0.0)) continue;
        u = {u.x / length, u.y / length};
        double angle = std::atan2(u.y, u.x);
        if (angle < 0.0) angle += M_PI, u = {-u.x, -u.y};
        const double rho = -u.y * c.a.x + u.x * c.a.y;
        const long long a = std::min(turns - 1, (int)(angle / kAngle)), r = (long long)std::floor(rho / (2.0 * tol));
        int found = -1, beside = -1;
        bool apart = false;
        double ta = 0.0, tb = 0.0, besideA = 0.0, besideB = 0.0;
        for (long long da = -1; da <= 1 && found < 0; da++)
            for (long long dr = -1; dr <= 1 && found < 0; dr++) {
                // Past a half turn the direction and the offset turn over.
                long long ka = a + da, kr = r + dr;
                if (ka < 0 || ka >= turns) {
                    ka = (ka + turns) % turns;
                    kr = (long long)std::floor(-rho / (2.0 * tol)) + dr;
                }
                auto b = buckets.find(key(ka, kr));
                if (b == buckets.end()) continue;
                for (unsigned int l : b->second) {
                    const Line& L = lines[l];
                    auto off = [&L](Point2 q) { return -L.u.y * (q.x - L.p.x) + L.u.x * (q.y - L.p.y); };
                    auto at = [&L](Point2 q) { return L.u.x * (q.x - L.p.x) + L.u.y * (q.y - L.p.y); };
                    const double oa = std::fabs(off(c.a)), ob = std::fabs(off(c.b));
                    if (oa > tol || ob > tol) continue;
                    ta = at(c.a), tb = at(c.b);
                    // Apart along the line (the sides of columns in a row),
                    // they are one line where they lie within what two
                    // roundings of one point put apart; a line the cut runs
                    // along comes first.
                    if (std::max(ta, tb) < L.t0 - tol || std::min(ta, tb) > L.t1 + tol) {
                        if (beside < 0 && oa <= resolution_ && ob <= resolution_)
                            beside = (int)l, besideA = ta, besideB = tb;
                        continue;
                    }
                    found = (int)l;
                    break;
                }
            }
        if (found < 0 && beside >= 0) found = beside, apart = true, ta = besideA, tb = besideB;
        if (found < 0) {
            buckets[key(a, r)].push_back((unsigned int)lines.size());
            cutRow[ci] = (unsigned int)lines.size();
            rowOf.push_back((unsigned int)lines.size());
            rowApart.push_back(0);
            lines.push_back({c.a, u, std::min(0.0, Dot2(u, Minus(c.b, c.a))), std::max(0.0, Dot2(u, Minus(c.b, c.a)))});
            continue;
        }
        Line& L = lines[(size_t)found];
        c.a = {L.p.x + ta * L.u.x, L.p.y + ta * L.u.y};
        c.b = {L.p.x + tb * L.u.x, L.p.y + tb * L.u.y};
        const unsigned int row = rowOf[(size_t)found];
        cutRow[ci] = row;
        if (apart) {
            rowApart[row] = 1;
            // The stretch between them is on no cut: what runs along there
            // within the tolerance is not drawn onto the line.
            buckets[key(a, r)].push_back((unsigned int)lines.size());
            rowOf.push_back(row);
            rowApart.push_back(0);
            lines.push_back({L.p, L.u, std::min(ta, tb), std::max(ta, tb)});
            continue;
        }
        L.t0 = std::min(L.t0, std::min(ta, tb));
        L.t1 = std::max(L.t1, std::max(ta, tb));
    }
    // The cuts of each row (cuts apart along one line) put on the line that
    // fits their drawn corners best (a line through two corners at the row's
    // ends, each a rounding off, would stray by that rounding).
    std::vector<std::pair<unsigned int, unsigned int>> inRows;  // (row, cut)
    for (size_t ci = 0; ci < cuts.size(); ci++)
        if (cutRow[ci] != UINT_MAX && rowApart[cutRow[ci]]) inRows.push_back({cutRow[ci], (unsigned int)ci});
    std::sort(inRows.begin(), inRows.end());
    for (size_t k = 0; k < inRows.size();) {
        size_t e = k;
        while (e < inRows.size() && inRows[e].first == inRows[k].first) e++;
        // The line that fits the drawn corners best: through their mean,
        // along the direction in which they spread most.
        Point2 mean = {0.0, 0.0};
        for (size_t j = k; j < e; j++)
            for (Point2 q : {drawn[inRows[j].second].a, drawn[inRows[j].second].b}) mean = {mean.x + q.x, mean.y + q.y};
        const double count = 2.0 * (double)(e - k);
        mean = {mean.x / count, mean.y / count};
        double sxx = 0.0, sxy = 0.0, syy = 0.0;
        for (size_t j = k; j < e; j++)
            for (Point2 q : {drawn[inRows[j].second].a, drawn[inRows[j].second].b}) {
                const Point2 d = Minus(q, mean);
                sxx += d.x * d.x, sxy += d.x * d.y, syy += d.y * d.y;
            }
        const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
        const Point2 v = {std::cos(angle), std::sin(angle)};
        // A row whose corners do not all lie within the resolution of that
        // line is none: its cuts stay on the first one's line.
        bool fits = sxx + syy > 0.0;
        for (size_t j = k; j < e && fits; j++)
            for (Point2 q : {drawn[inRows[j].second].a, drawn[inRows[j].second].b}) {
                const Point2 d = Minus(q, mean);
                fits = fits && std::fabs(-v.y * d.x + v.x * d.y) <= resolution_;
            }
        if (fits)
            for (size_t j = k; j < e; j++) {
                const Segment& d = drawn[inRows[j].second];
                const double ta = Dot2(v, Minus(d.a, mean)), tb = Dot2(v, Minus(d.b, mean));
                cuts[inRows[j].second].a = {mean.x + ta * v.x, mean.y + ta * v.y};
                cuts[inRows[j].second].b = {mean.x + tb * v.x, mean.y + tb * v.y};
            }
        k = e;
    }
}

// A cut that ends neither on the outline nor where another cut ends runs
// on by the tolerance: cuts whose corners were drawn a hair apart (the
// footprint of a block whose faces do not quite meet) then cross, and leave
// no passage between them. Where they meet, they stay as they are: the
// edges of a mesh of triangles meet at their corners.
void PlanePieces::Close(unsigned int i, std::vector<Segment>& cuts) const {
    const double res = resolution_;
    std::unordered_map<long long, std::vector<Point2>> ends;
    auto cell = [res](double v) { return (long long)std::floor(v / res); };
    auto key = [](long long x, long long y) { return x * 2000003LL + y; };
    for (const Segment& c : cuts)
        for (const Point2& e : {c.a, c.b}) ends[key(cell(e.x), cell(e.y))].push_back(e);
    auto meets = [&](Point2 e, Point2 other) {
        Point2 nearest;
        if (EdgeDistance(i, e, nearest) <= res) return true;
        const long long x = cell(e.x), y = cell(e.y);
        for (long long dx = -1; dx <= 1; dx++)
            for (long long dy = -1; dy <= 1; dy++) {
                auto b = ends.find(key(x + dx, y + dy));
                if (b == ends.end()) continue;
                for (const Point2& f : b->second) {
                    // Itself, or its own other end on a cut shorter than the
                    // resolution, does not count.
                    if ((f.x == e.x && f.y == e.y) || (f.x == other.x && f.y == other.y)) continue;
                    if (Length(f.x - e.x, f.y - e.y) <= res) return true;
                }
            }
        return false;
    };
    for (Segment& c : cuts) {
        const double length = Length(c.b.x - c.a.x, c.b.y - c.a.y);
        if (!(length > 0.0)) continue;
        const Point2 u = {(c.b.x - c.a.x) / length * tolerance_, (c.b.y - c.a.y) / length * tolerance_};
        const bool a = meets(c.a, c.b), b = meets(c.b, c.a);
        if (!a) c.a = {c.a.x - u.x, c.a.y - u.y};
        if (!b) c.b = {c.b.x + u.x, c.b.y + u.y};
    }
}

// A region that many cuts run through (an outline of thousands of corners,
// a floor that many planes meet) is first halved across its longer side at
// the median of the cuts' middles, where that leaves each half with fewer:
// the lines of the cuts themselves may each run through the whole region
// (the edges of a zigzag), and splitting by them would carry almost every
// cut on into both halves, again and again.
bool PlanePieces::HalveMany(const std::vector<Point2>& r, const std::vector<Segment>& segments, Split& split) const {
    if (segments.size() <= kMany) return false;
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const Point2& p : r) {
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
    }
    const int axis = hi[0] - lo[0] >= hi[1] - lo[1] ? 0 : 1;
    auto coordinate = [axis](Point2 p) { return axis == 0 ? p.x : p.y; };
    std::vector<double> middle(segments.size());
    for (size_t k = 0; k < segments.size(); k++)
        middle[k] = 0.5 * (coordinate(segments[k].a) + coordinate(segments[k].b));
    std::nth_element(middle.begin(), middle.begin() + (long)(middle.size() / 2), middle.end());
    const double at = middle[middle.size() / 2], eps = resolution_;
    if (!(at > lo[axis] + eps && at < hi[axis] - eps)) return false;
    size_t below = 0, above = 0;
    for (const Segment& g : segments) {
        const double u = coordinate(g.a), v = coordinate(g.b);
        if (std::min(u, v) < at - eps) below++;
        if (std::max(u, v) > at + eps) above++;
    }
    if (4 * std::max(below, above) > 3 * segments.size()) return false;
    split.a = axis == 0 ? 1.0 : 0.0;
    split.b = axis == 0 ? 0.0 : 1.0;
    split.c = -at;
    return true;
}

// The binary partition of plane i's box by its edges and cuts.
void PlanePieces::Partition(unsigned int i, std::vector<Segment>& cuts) {
    // The partition works on the lines the cuts have become, whatever the
    // rounding of the drawing: two distinct lines are one only as near as
    // the arithmetic leaves them.
    const double eps = kExactResolution;
    Align(cuts);
    Close(i, cuts);
    Trim(i, cuts);
    std::vector<Segment> segments;
    const unsigned int first = outlineStart_[i], n = outlineStart_[i + 1] - first;
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (unsigned int k = 0; k < n; k++) {
        const Point2 a = outline_[first + k], b = outline_[first + (k + 1) % n];
        segments.push_back({a, b, true, i});
        lo[0] = std::min(lo[0], a.x), lo[1] = std::min(lo[1], a.y);
        hi[0] = std::max(hi[0], a.x), hi[1] = std::max(hi[1], a.y);
    }
    // The box with room around the outline, so that every edge splits it
    // and no piece reaches its sides: a point beyond the outline is then
    // in no piece, however far.
    // Cuts that do not run into the box of the outline (those of a panel
    // beside it that only touch its edges) are left out at once.
    for (const Segment& c : cuts) {
        double t0 = 0.0, t1 = 1.0;
        const double from[2] = {c.a.x, c.a.y}, along[2] = {c.b.x - c.a.x, c.b.y - c.a.y};
        for (int k = 0; k < 2 && t0 < t1; k++) {
            if (along[k] == 0.0) {
                if (from[k] <= lo[k] + eps || from[k] >= hi[k] - eps) t1 = -1.0;
                continue;
            }
            double u = (lo[k] + eps - from[k]) / along[k], v = (hi[k] - eps - from[k]) / along[k];
            if (u > v) std::swap(u, v);
            t0 = std::max(t0, u);
            t1 = std::min(t1, v);
        }
        if (t1 > t0) segments.push_back(c);
    }
    const double margin = 10.0 * tolerance_;
    lo[0] -= margin, lo[1] -= margin, hi[0] += margin, hi[1] += margin;

    const OutlineParity parity(&outline_[first], n);
    struct Work {
        std::vector<Point2> region;  // convex, counter-clockwise
        std::vector<int> split;      // the split each edge of it lies on (-1: the box's)
        std::vector<Segment> segments;
        int parent;
        bool plus;
    };
    std::vector<Work> work;
    work.push_back({{{lo[0], lo[1]}, {hi[0], lo[1]}, {hi[0], hi[1]}, {lo[0], hi[1]}}, {-1, -1, -1, -1},
                    std::move(segments), -1, true});
    std::vector<double> d;
    while (!work.empty()) {
        Work w = std::move(work.back());
        work.pop_back();
        auto settle = [&](int code) {
            if (w.parent < 0)
                root_[i] = code;
            else if (w.plus)
                splits_[(size_t)w.parent].plus = code;
            else
                splits_[(size_t)w.parent].minus = code;
        };
        const std::vector<Point2>& r = w.region;
        // Keep the segments that run through the region's inside.
        auto crosses = [&](const Segment& s) {
            const Point2 t = Minus(s.b, s.a);
            const double length = Length(t.x, t.y);
            if (!(length > eps)) return false;
            const double a = -t.y / length, b = t.x / length, c = -(a * s.a.x + b * s.a.y);
            bool pos = false, neg = false;
            for (const Point2& p : r) {
                const double v = a * p.x + b * p.y + c;
                pos = pos || v > eps;
                neg = neg || v < -eps;
            }
            if (!pos || !neg) return false;
            double t0 = 0.0, t1 = 1.0;
            for (size_t k = 0; k < r.size() && t0 < t1; k++) {
                const Point2 e = Minus(r[(k + 1) % r.size()], r[k]);
                const double el = Length(e.x, e.y);
                if (!(el > 0.0)) continue;
                const Point2 inward = {-e.y / el, e.x / el};
                const double f0 = inward.x * (s.a.x - r[k].x) + inward.y * (s.a.y - r[k].y) - eps;
                const double df = inward.x * t.x + inward.y * t.y;
                if (df == 0.0) {
                    if (f0 < 0.0) return false;
                } else if (df > 0.0) {
                    t0 = std::max(t0, -f0 / df);
                } else {
                    t1 = std::min(t1, -f0 / df);
                }
            }
            return (t1 - t0) * length > eps;
        };
        w.segments.erase(std::remove_if(w.segments.begin(), w.segments.end(),
                                        [&](const Segment& s) { return !crosses(s); }),
                         w.segments.end());
        const bool edges = std::any_of(w.segments.begin(), w.segments.end(), [](const Segment& s) { return s.edge; });
        Point2 centre;
        const double area2 = Area2(r, &centre);
        if (!edges && !parity.Inside(centre)) {
            settle(-1);
            continue;
        }
        if (w.segments.empty()) {
            // A piece, however thin: a sliver left out would be a hole.
            const unsigned int piece = PieceCount();
            piecePlane_.push_back(i);
            corners_.insert(corners_.end(), r.begin(), r.end());
            cornerStart_.push_back((unsigned int)corners_.size());
            area_.push_back(0.5 * area2);
            centre_.push_back(centre);
            settle(-2 - (int)piece);
            continue;
        }
        const int node = (int)splits_.size();
        Split split = {0.0, 0.0, 0.0, -1, -1, (unsigned int)carried_.size(), 0};
        if (!HalveMany(r, w.segments, split)) {
            // The first edge of the outline still running through it, or
            // else the first cut, splits it.
            // Where many still run through it and no line across halves
            // them (the teeth of a zigzag in a strip across them), the
            // middle edge: the first would cut off one tooth at a time.
            size_t pick = 0, edges = 0;
            if (w.segments.size() > kMany)
                for (const Segment& g : w.segments) edges += g.edge;
            for (size_t k = 0, seen = 0; k < w.segments.size(); k++)
                if (w.segments[k].edge && seen++ == edges / 2) {
                    pick = k;
                    break;
                }
            const Segment s = w.segments[pick];
            const Point2 t = Minus(s.b, s.a);
            const double length = Length(t.x, t.y);
            split.a = -t.y / length;
            split.b = t.x / length;
            split.c = -(split.a * s.a.x + split.b * s.a.y);
        }
        auto value = [&split](Point2 p) { return split.a * p.x + split.b * p.y + split.c; };
        auto along = [&split](Point2 p) { return -split.b * p.x + split.a * p.y; };
        Work plus{{}, {}, {}, node, true}, minus{{}, {}, {}, node, false};
        d.resize(r.size());
        for (size_t k = 0; k < r.size(); k++) {
            d[k] = value(r[k]);
            if (std::fabs(d[k]) <= eps) d[k] = 0.0;
        }
        // Each side keeps its corners and the points where the line crosses
        // its edges; an edge keeps the split it lies on, the new one runs
        // along this split.
        for (size_t k = 0; k < r.size(); k++) {
            const size_t j = (k + 1) % r.size();
            const bool cross = (d[k] > 0.0 && d[j] < 0.0) || (d[k] < 0.0 && d[j] > 0.0);
            Point2 x = r[k];
            if (cross) {
                const double f = d[k] / (d[k] - d[j]);
                x = {r[k].x + (r[j].x - r[k].x) * f, r[k].y + (r[j].y - r[k].y) * f};
            }
            if (d[k] >= 0.0) {
                plus.region.push_back(r[k]);
                plus.split.push_back(d[k] == 0.0 && d[j] < 0.0 ? node : w.split[k]);
            }
            if (d[k] <= 0.0) {
                minus.region.push_back(r[k]);
                minus.split.push_back(d[k] == 0.0 && d[j] > 0.0 ? node : w.split[k]);
            }
            if (cross) {
                plus.region.push_back(x);
                plus.split.push_back(d[k] > 0.0 ? node : w.split[k]);
                minus.region.push_back(x);
                minus.split.push_back(d[k] < 0.0 ? node : w.split[k]);
            }
        }
        for (const Segment& g : w.segments) {
            double da = value(g.a), db = value(g.b);
            if (std::fabs(da) <= eps) da = 0.0;
            if (std::fabs(db) <= eps) db = 0.0;
            if (da == 0.0 && db == 0.0) {
                // Along the split (the splitting segment among them).
                const double ta = along(g.a), tb = along(g.b);
                carried_.push_back({std::min(ta, tb), std::max(ta, tb), g.source, g.edge});
            } else if (da >= 0.0 && db >= 0.0) {
                plus.segments.push_back(g);
            } else if (da <= 0.0 && db <= 0.0) {
                minus.segments.push_back(g);
            } else {
                const double f = da / (da - db);
                const Point2 x = {g.a.x + (g.b.x - g.a.x) * f, g.a.y + (g.b.y - g.a.y) * f};
                plus.segments.push_back(da > 0.0 ? Segment{g.a, x, g.edge, g.source} : Segment{x, g.b, g.edge, g.source});
                minus.segments.push_back(da < 0.0 ? Segment{g.a, x, g.edge, g.source} : Segment{x, g.b, g.edge, g.source});
            }
        }
        split.last = (unsigned int)carried_.size();
        settle(node);
        splits_.push_back(split);
        work.push_back(std::move(minus));
        work.push_back(std::move(plus));
    }
}
