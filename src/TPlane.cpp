#include "TPlane.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include "MathFunctions.h"
#include "Triangulator.h"
#include "util.h"

// ---------------------------------------------------------------- life cycle

TPlane::TPlane()
    : Mi{},
      vertice(nullptr),
      mem_alloc(false),
      hits(0),
      LayerID(-1),
      NumVert(0),
      NumTriang(0),
      normal(),
      triangulo(nullptr),
      area(0.0),
      IsExternal(false),
      FacesOut(false) {}

TPlane::TPlane(int N) : TPlane() {
    if (N > 2) {
        vertice = new TPoint3D[N];
        NumVert = (unsigned)N;
        mem_alloc = true;
    }
}

TPlane::TPlane(int N, const TPoint3D* list) : TPlane() {
    if (N <= 2 || list == nullptr) return;
    vertice = new TPoint3D[N];
    mem_alloc = true;
    NumVert = (unsigned)N;
    for (int i = 0; i < N; i++) vertice[i] = list[i];
    Rebuild();
}

TPlane::TPlane(const TPlane* pl) : TPlane() {
    if (pl == nullptr) return;
    LayerID = pl->LayerID;
    hits = pl->hits;
    IsExternal = pl->IsExternal;
    FacesOut = pl->FacesOut;
    if (pl->vertice != nullptr && pl->NumVert > 0) {
        vertice = new TPoint3D[pl->NumVert];
        mem_alloc = true;
        NumVert = pl->NumVert;
        for (unsigned i = 0; i < NumVert; i++) vertice[i] = pl->vertice[i];
    }
    Rebuild();
}

TPlane::TPlane(const TPlane& other)
    : origem(other.origem),
      vertice(nullptr),
      mem_alloc(false),
      hits(other.hits),
      LayerID(other.LayerID),
      NumVert(0),
      NumTriang(0),
      normal(other.normal),
      triangulo(nullptr),
      area(other.area),
      IsExternal(other.IsExternal),
      FacesOut(other.FacesOut) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) Mi[r][c] = other.Mi[r][c];
    if (other.vertice != nullptr && other.NumVert > 0) {
        vertice = new TPoint3D[other.NumVert];
        mem_alloc = true;
        NumVert = other.NumVert;
        for (unsigned i = 0; i < NumVert; i++) vertice[i] = other.vertice[i];
    }
    if (other.triangulo != nullptr && other.NumTriang > 0) {
        triangulo = new TTriangle[other.NumTriang];
        NumTriang = other.NumTriang;
        for (unsigned i = 0; i < NumTriang; i++) triangulo[i] = other.triangulo[i];
    }
}

TPlane::TPlane(TPlane&& other) noexcept : TPlane() { swap(*this, other); }

TPlane::~TPlane() {
    FreeArrays();
    IsExternal = false;
    FacesOut = false;
}

TPlane& TPlane::operator=(TPlane p) noexcept {
    swap(*this, p);
    return *this;
}

void swap(TPlane& a, TPlane& b) noexcept {
    using std::swap;
    swap(a.Mi, b.Mi);
    swap(a.origem, b.origem);
    swap(a.vertice, b.vertice);
    swap(a.mem_alloc, b.mem_alloc);
    swap(a.hits, b.hits);
    swap(a.LayerID, b.LayerID);
    swap(a.NumVert, b.NumVert);
    swap(a.NumTriang, b.NumTriang);
    swap(a.normal, b.normal);
    swap(a.triangulo, b.triangulo);
    swap(a.area, b.area);
    swap(a.IsExternal, b.IsExternal);
    swap(a.FacesOut, b.FacesOut);
}

void TPlane::FreeArrays() {
    delete[] vertice;
    vertice = nullptr;
    delete[] triangulo;
    triangulo = nullptr;
    NumVert = 0;
    NumTriang = 0;
    mem_alloc = false;
}

// The build sequence of the constructors that receive points.
void TPlane::Rebuild() {
    CalcNormal();
    CheckForErrors();
    Tecelagem();
}

// ---------------------------------------------------------------- normal

namespace {
// Divides once more by the length, so that a zero vector gives NaN
// components rather than a zero vector.
TVector Unit(TVector n) {
    n = Normal(n);
    return n / Module(n);
}

// Unit normal of the triangle A B C (NaN when it has no area).
TVector UnitNormal(TPoint3D A, TPoint3D B, TPoint3D C) { return Unit(TVector(B - A) / TVector(C - A)); }

// Below this sine a corner gives the direction of its plane only roughly.
const double kClearCornerSine = 1e-3;
// A vertex nearer than this fraction of the outline's size to the line of its
// neighbour's edge is taken to lie on that line: about the resolution of the
// single-precision local frame, and wide enough to include every vertex whose
// edges have a cosine of exactly 1.
const double kInLineTolerance = 1e-7;
// How far, as a fraction of its size, a polygon's corners may lie off its
// best plane and the polygon still count as planar: rounding of the
// arithmetic only, far below any coordinates written with decimals.
const double kPlanarTolerance = 1e-12;
}  // namespace

bool TPlane::ClearFirstCorner(TVector& corner, TVector& outline) const {
    const TPoint3D V0 = vertice[0];
    const TVector e1(vertice[1] - V0), e2(vertice[2] - vertice[1]);
    corner = e1 / TVector(vertice[2] - V0);
    // Twice the vector area of the outline (Newell's method), summed as a fan
    // from V0: a polygon parallel to a coordinate plane gets exactly zero
    // components across it.
    outline = TVector(0, 0, 0);
    for (unsigned i = 1; i + 1 < NumVert; i++)
        outline = outline + TVector(vertice[i] - V0) / TVector(vertice[i + 1] - V0);
    return corner.Module() >= kClearCornerSine * e1.Module() * e2.Module();
}

TVector TPlane::CalcNormal() {
    if (NumVert <= 2) {
        normal = TVector(0, 0, 0) / 0.0;  // every component NaN
        return normal;
    }
    // The whole outline gives the orientation. A clear first corner gives the
    // direction (the same one, to rounding, for a planar outline); a first
    // corner that is nearly straight does not, and the outline gives it then.
    TVector corner, outline;
    if (ClearFirstCorner(corner, outline)) {
        normal = UnitNormal(vertice[0], vertice[1], vertice[2]);
        // A reflex first corner turns against the outline.
        if (corner * outline < 0.0) normal = normal * -1.0;
    } else {
        normal = Unit(outline);
    }
    return normal;
}

TVector TPlane::CalcNormal(int index) const {
    if (index < 0 || (unsigned)index + 2 >= NumVert) return TVector(0, 0, 0) / 0.0;  // no such vertices
    return UnitNormal(vertice[index], vertice[index + 1], vertice[index + 2]);
}

// ---------------------------------------------------------------- vertices

int TPlane::SetVertex(unsigned vertID, TPoint3D p) {
    if (vertice == nullptr || vertID >= NumVert) return -1;
    vertice[vertID] = p;
    return 1;
}

int TPlane::SetVertex(unsigned vertID, double a, double b, double c) {
    return SetVertex(vertID, TPoint3D::Make(a, b, c));
}

TPoint3D TPlane::GetVertex(int vertID) const {
    if (vertice == nullptr || NumVert == 0) throw std::out_of_range("vertice not allocated - Programing Error!!");
    return vertice[(unsigned)vertID % NumVert];
}

int TPlane::AddVertex(TPoint3D p) {
    TPoint3D* novo = new TPoint3D[NumVert + 1];
    for (unsigned i = 0; i < NumVert; i++) novo[i] = vertice[i];
    novo[NumVert] = p;
    delete[] vertice;
    vertice = novo;
    mem_alloc = true;
    NumVert++;
    return 1;
}

int TPlane::AddVertex(double a, double b, double c) { return AddVertex(TPoint3D::Make(a, b, c)); }

void TPlane::RemoveVertex(unsigned pos) {
    if (pos >= NumVert) return;
    for (unsigned i = pos; i + 1 < NumVert; i++) vertice[i] = vertice[i + 1];
    NumVert--;
}

void TPlane::ShiftVertexes() {
    if (NumVert < 2) return;
    TPoint3D first = vertice[0];
    for (unsigned i = 0; i + 1 < NumVert; i++) vertice[i] = vertice[i + 1];
    vertice[NumVert - 1] = first;
}

void TPlane::InvertSequence() {
    if (NumVert > 0) {
        // New vertex k is old vertex (2 - k) mod N: V2, V1, V0, V(N-1), ..., V3.
        std::vector<TPoint3D> old(vertice, vertice + NumVert);
        const long n = (long)NumVert;
        for (long k = 0; k < n; k++) vertice[k] = old[(size_t)((((2 - k) % n) + n) % n)];
    }
    normal = normal * -1.0;
    FacesOut = !FacesOut;
}

// ---------------------------------------------------------------- repair

namespace {

// Step 1 of the repair: a vertex equal to the one after it goes, the last
// compared with the first. Removing at the same place and looking again
// there keeps the last vertex of every run, and the last vertex is then
// compared with the first one kept. One pass.
unsigned DropConsecutiveRepeats(TPoint3D* v, unsigned n) {
    unsigned w = 0;
    for (unsigned i = 0; i + 1 < n; i++)
        if (!(v[i] == v[i + 1])) v[w++] = v[i];
    // With nothing kept before it the last vertex is left alone.
    if (w == 0 || !(v[n - 1] == v[0])) v[w++] = v[n - 1];
    return w;
}

// Step 2: of equal vertices only the first in the list stays. Equal vertices
// are found by sorting; the comparisons take -0 as 0, as the vertices'
// equality does, and a vertex with a NaN coordinate equals none.
unsigned DropLaterRepeats(TPoint3D* v, unsigned n) {
    struct Key {
        double x, y, z;
        unsigned i;
    };
    std::vector<Key> keys;
    keys.reserve(n);
    for (unsigned i = 0; i < n; i++) {
        const TPoint3D& p = v[i];
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) continue;
        keys.push_back({p.x, p.y, p.z, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        if (a.z != b.z) return a.z < b.z;
        return a.i < b.i;
    });
    std::vector<char> drop(n, 0);
    for (size_t k = 1; k < keys.size(); k++)
        if (keys[k].x == keys[k - 1].x && keys[k].y == keys[k - 1].y && keys[k].z == keys[k - 1].z)
            drop[keys[k].i] = 1;
    unsigned w = 0;
    for (unsigned i = 0; i < n; i++)
        if (!drop[i]) v[w++] = v[i];
    return w;
}

// Whether `mid` lies in line with `prev` and `next` (see step 3).
bool InLine(const TPoint3D& prev, const TPoint3D& mid, const TPoint3D& next, double size) {
    TVector u(prev - mid);
    TVector v(next - mid);
    const double mu = u.Module(), mv = v.Module();
    return mu > 0.0 && mv > 0.0 && (u / v).Module() <= kInLineTolerance * size * std::fmax(mu, mv);
}

// Step 3: from each vertex in turn (the anchor), the vertex after it goes
// while it lies in line with the anchor and the vertex after it, the
// outline closing on itself at its end. The anchor only moves forward, so
// the vertices kept so far (v[0 .. a]) and those still to come
// (v[r .. n-1]) are the outline as it stands; one pass.
unsigned DropInLine(TPoint3D* v, unsigned n, double size) {
    if (n == 0) return 0;
    unsigned a = 0, r = 1;
    for (;;) {
        const unsigned m = a + 1 + (n - r);  // vertices of the outline now
        const unsigned i1 = (a + 1) % m, i2 = (a + 2) % m;
        auto at = [&](unsigned k) -> const TPoint3D& { return k <= a ? v[k] : v[r + (k - a - 1)]; };
        const bool last = a + 1 == m;
        if (InLine(at(a), at(i1), at(i2), size)) {
            if (!last) {
                r++;  // the vertex after the anchor goes; the anchor looks again
                continue;
            }
            // The anchor is the last vertex: the first one goes, and the
            // outline has been gone round.
            for (unsigned k = 0; k < a; k++) v[k] = v[k + 1];
            return a;
        }
        if (last) return m;
        v[++a] = v[r++];
    }
}

}  // namespace

int TPlane::CheckForErrors() {
    // 1. Consecutive repeats, the last vertex compared with the first. After a
    //    removal the same position is examined again, so runs of any length go.
    if (NumVert > 2) NumVert = DropConsecutiveRepeats(vertice, NumVert);
    // 2. Repeats further on in the list are dropped at their later position.
    NumVert = DropLaterRepeats(vertice, NumVert);
    // 3. A vertex in line with its two neighbours, whether the outline runs
    //    straight on or turns back, is dropped: the nearer of the two
    //    neighbours lies within a small fraction of the outline's size of the
    //    line of the edge to the farther one. A zero edge removes nothing.
    double size = 0.0;
    if (NumVert > 0) {
        TPoint3D lo = vertice[0], hi = vertice[0];
        for (unsigned i = 1; i < NumVert; i++) {
            const TPoint3D& v = vertice[i];
            lo = TPoint3D::Make(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
            hi = TPoint3D::Make(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
        }
        size = Module(hi - lo);
    }
    NumVert = DropInLine(vertice, NumVert, size);
    // 4.
    if (NumVert < 3) return 0;
    // 5. Flattening. Three vertices lie in one plane as they are: a triangle
    //    keeps its corners to the bit, so that the triangles of a face cut as
    //    a fan still meet exactly at their shared corners however thin they
    //    are.
    if (NumVert == 3) return 1;
    const TPoint3D V0 = vertice[0];
    TVector corner, outline;
    const bool clear = ClearFirstCorner(corner, outline);
    //    A polygon of five corners or more off its own best plane (a drawing
    //    written with rounded coordinates) goes onto that plane.
    if (FlattenOntoBestPlane(vertice, NumVert, outline, size)) return 1;
    //    Any other keeps the plane of its first corner when it is a clear one
    //    (the first three vertices stay), else goes onto the plane through V0
    //    across the outline's normal.
    if (clear) {
        const TVector N012 = Normal(corner);
        for (unsigned k = 3; k < NumVert; k++) {
            TVector N01P = Normal(TVector(vertice[k] - V0) / TVector(vertice[2] - V0));
            float angle = (float)N012.Angle(N01P);
            if (angle != 0.0f && angle != 180.0f) vertice[k] = CalcProjection(vertice[k], V0, N012);
        }
    } else if (Module(outline) > 0.0) {
        const TVector N = Normal(outline);
        for (unsigned k = 1; k < NumVert; k++) vertice[k] = CalcProjection(vertice[k], V0, N);
    }
    return 1;
}

bool TPlane::IsConvex() const {
    for (unsigned n = 1; n + 1 < NumVert; n++) {
        TVector a(vertice[n - 1] - vertice[n]);
        TVector b(vertice[n + 1] - vertice[n]);
        if (a.Angle(b) > 180.0) return false;
    }
    return true;
}

double TPlane::PlaneArea() {
    area = 0.0;
    for (unsigned t = 0; t < NumTriang; t++) area += triangulo[t].TriangleArea();
    return area;
}

// Distances are taken from V0, so that a polygon far from the origin is
// flattened as precisely as one beside it. A quad is left to the plane of
// its first corner: the fourth corner of a parallelogram lies within the
// sum of the four corners' errors of the plane of the other three; beyond
// four corners the plane of the first three, spanning perhaps a
// short edge, tilts with their errors and lifts the far corners off by many
// times that.
bool TPlane::FlattenOntoBestPlane(TPoint3D* v, unsigned n, const TVector& outline, double size) {
    const double length = Module(outline);
    if (!(length > 0.0) || n < 5) return false;
    const TVector N = outline / length;
    const TPoint3D V0 = v[0];
    auto height = [&](unsigned k) { return N * TVector(v[k] - V0); };
    double mean = 0.0;
    for (unsigned k = 0; k < n; k++) mean += height(k);
    mean /= n;
    double off = 0.0;
    for (unsigned k = 0; k < n; k++) off = std::fmax(off, std::fabs(height(k) - mean));
    if (!(off > kPlanarTolerance * size)) return false;
    for (unsigned k = 0; k < n; k++) v[k] = v[k] - VectorToPoint(N * (height(k) - mean));
    return true;
}

// ---------------------------------------------------------------- projections

TPoint3D TPlane::CalcProjection(TPoint3D P, TPoint3D P0_plane, TVector N_plane) {
    double d = distPointToPlane(P, P0_plane, N_plane);
    return P - VectorToPoint(N_plane * d);
}

TPoint3D TPlane::CalcProjection(TPoint3D P) const { return CalcProjection(P, GetVertex(0), normal); }

TPoint3D TPlane::CalcImage(TPoint3D P) const {
    double d = distPointToPlane(P, GetVertex(0), normal);
    return P - VectorToPoint(normal * (2.0 * d));
}

// ---------------------------------------------------------------- text output

void TPlane::PrintPlane() const {
    printf("Vertices = %d - Triangulos = %d - LayerID = %d - IsExternal = %d\n", (int)NumVert, (int)NumTriang,
           LayerID, (int)IsExternal);
    printf("Normal = %1.2f %1.2f %1.2f\n", normal.x, normal.y, normal.z);
    printf("Vertices (%d):\n", (int)NumVert);
    for (unsigned i = 0; i < NumVert; i++)
        printf("%.2d\tx=%1.2f\ty=%1.2f\tz=%1.2f\n", (int)(i + 1), vertice[i].x, vertice[i].y, vertice[i].z);
    if (NumTriang > 0) {
        printf("Triangulos (%d):\n", (int)NumTriang);
        for (unsigned t = 0; t < NumTriang; t++) {
            const TTriangle& tr = triangulo[t];
            printf("vertice [%d]:\n", (int)(t + 1));
            printf("P0\tx=%1.2f\ty=%1.2f\tz=%1.2f\n", tr.p0.x, tr.p0.y, tr.p0.z);
            printf("P1\tx=%1.2f\ty=%1.2f\tz=%1.2f\n", tr.p1.x, tr.p1.y, tr.p1.z);
            printf("P2\tx=%1.2f\ty=%1.2f\tz=%1.2f\n", tr.p2.x, tr.p2.y, tr.p2.z);
        }
    } else {
        printf("Triagulos não criados.\n");
    }
}

void TPlane::SaveTriangles(FILE* fid) const {
    for (unsigned t = 0; t < NumTriang; t++) {
        triangulo[t].WriteOnFile(fid);
        fprintf(fid, "\n");
    }
}

void TPlane::WriteVertexes(FILE* fid) const {
    fprintf(fid, "%d ", (int)NumVert);
    for (unsigned i = 0; i < NumVert; i++) fprintf(fid, "%1.2f %1.2f %1.2f ", vertice[i].x, vertice[i].y, vertice[i].z);
}

// ---------------------------------------------------------------- triangulation

void TPlane::Tecelagem() {
    CalcNormal();
    delete[] triangulo;
    triangulo = nullptr;
    NumTriang = 0;
    if (NumVert <= 2) return;

    // Local frame: vx in the plane, vz along the normal, vy = vz x vx, as the
    // columns of M (not normalised). A clear first corner gives vx along the
    // first edge and vz = vx x (V2 - V0), turned with the outline; otherwise
    // vx runs to the vertex farthest from V0 and vz is the unit normal, which
    // scales both frame coordinates alike.
    origem = vertice[0];
    TVector vx, vz, corner, whole;
    if (ClearFirstCorner(corner, whole)) {
        vx = TVector(vertice[1] - vertice[0]);
        vz = vx / TVector(vertice[2] - vertice[0]);
        if (vz * whole < 0.0) vz = vz * -1.0;
    } else {
        vz = normal;
        for (unsigned n = 1; n < NumVert; n++) {
            const TVector e(vertice[n] - vertice[0]);
            if (e.Module() > vx.Module()) vx = e;
        }
        vx = vx - vz * (vx * vz);
    }
    TVector vy = vz / vx;
    float M[3][3] = {{(float)vx.x, (float)vy.x, (float)vz.x},
                     {(float)vx.y, (float)vy.y, (float)vz.y},
                     {(float)vx.z, (float)vy.z, (float)vz.z}};
    matrizInversa3x3(M, Mi);

    if (NumVert == 3) {
        triangulo = new TTriangle[1];
        triangulo[0].Set(vertice[0], vertice[1], vertice[2]);
        NumTriang = 1;
        return;
    }

    std::vector<std::array<double, 2>> outline(NumVert);
    for (unsigned n = 0; n < NumVert; n++) {
        TPoint3D q = MudaBase(Mi, vertice[n] - origem);
        outline[n] = {q.x, q.y};
    }
    std::vector<std::array<unsigned, 3>> tris;
    TriangulatorStatus st = TriangulatePolygon(outline, tris);
    if (st != TriangulatorStatus::Ok) {
        char where[160];
        snprintf(where, sizeof where, "(%1.3f, %1.3f, %1.3f)", vertice[0].x, vertice[0].y, vertice[0].z);
        ErrorMessage("Tecelagem: the plane of %u vertices starting at %s cannot be triangulated: %s.\n"
                     "It is left without triangles and no ray will hit it.",
                     NumVert, where, TriangulatorStatusText(st));
        return;
    }
    // The triangles take the plane's own vertices; their areas are computed by PlaneArea.
    triangulo = new TTriangle[tris.size()];
    NumTriang = (unsigned)tris.size();
    for (unsigned t = 0; t < NumTriang; t++) {
        triangulo[t].p0 = vertice[tris[t][0]];
        triangulo[t].p1 = vertice[tris[t][1]];
        triangulo[t].p2 = vertice[tris[t][2]];
        triangulo[t].Center();
    }
}

// ---------------------------------------------------------------- inside test

namespace {
// The a, b coordinates of MudaBase(Mi, P - O), with the same arithmetic.
inline TPoint3D ToFrame(const float Mi[3][3], const TPoint3D& P, const TPoint3D& O) {
    const double x = P.x - O.x, y = P.y - O.y, z = P.z - O.z;
    TPoint3D r;
    r.x = (double)Mi[0][0] * x + (double)Mi[0][1] * y + (double)Mi[0][2] * z;
    r.y = (double)Mi[1][0] * x + (double)Mi[1][1] * y + (double)Mi[1][2] * z;
    return r;
}
}  // namespace

TPoint3D TPlane::FramePoint(TPoint3D P3D) const { return ToFrame(Mi, P3D, origem); }

int TPlane::Contains(TPoint3D P3D) const {
    if (NumVert <= 2) return -1;
    const TPoint3D P = FramePoint(P3D);
    for (unsigned t = 0; t < NumTriang; t++) {
        const TTriangle& tr = triangulo[t];
        // Only a triangle that really contains the point counts; one of zero
        // area (-1) contains nothing.
        if (Inner2D(FramePoint(tr.p0), FramePoint(tr.p1), FramePoint(tr.p2), P) == 1) return (int)t;
    }
    return -1;
}

int TPlane::Inner(TPoint3D P3D) {
    const int t = Contains(P3D);
    if (t >= 0) hits++;
    return t;
}
