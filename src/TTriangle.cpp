/*
 * Models a triangle by its three vertices, with a cached center and float area that Set recomputes
 * and operator= copies along. Split fans a triangle into equal slices from the vertex opposite its
 * longest edge. SplitByAreaCount sizes, and SplitByArea fills, a list of repeated halvings that
 * brings each piece down to an area limit. TTetraedro builds on the triangle to compute a volume
 * and the solid angle seen from its fourth vertex.
 */
#include "TTriangle.h"

#include <cmath>
#include <cstdio>

#include "MathFunctions.h"

TTriangle::TTriangle() : area(0.0f) {}

TTriangle::TTriangle(TPoint3D A, TPoint3D B, TPoint3D C) : area(0.0f) { Set(A, B, C); }

// list must point to at least three points.
TTriangle::TTriangle(const TPoint3D* list) : area(0.0f) { Set(list[0], list[1], list[2]); }

// Center and area are cached here; code that assigns p0..p2 directly leaves the cache stale.
void TTriangle::Set(TPoint3D A, TPoint3D B, TPoint3D C) {
    p0 = A;
    p1 = B;
    p2 = C;
    Center();
    TriangleArea();
}

TPoint3D TTriangle::GetVertex(unsigned i) const {
    // Indices wrap modulo 3, so 4 yields p1.
    switch (i % 3) {
        case 0: return p0;
        case 1: return p1;
        default: return p2;
    }
}

// Half the length of the vector that operator/ forms from edges p0→p1 and p0→p2; unlike
// TriangleArea, it leaves the cached area alone.
double TTriangle::Area() const { return 0.5 * Module(TVector(p1 - p0) / TVector(p2 - p0)); }

double TTriangle::TriangleArea() {
    const double a = Area();
    area = (float)a;
    return a;
}

TVector TTriangle::TriangleNormal() const { return Normal(TVector(p1 - p0) / TVector(p2 - p0)); }

TPoint3D TTriangle::Center() {
    center = (p0 + p1 + p2) / 3.0;
    return center;
}

// The cached center and area are copied, not recomputed.
void TTriangle::operator=(const TTriangle& p) {
    p0 = p.p0;
    p1 = p.p1;
    p2 = p.p2;
    center = p.center;
    area = p.area;
}

// Vertices are compared in order only: the same triangle with rotated vertex order compares
// unequal, and the cached fields are ignored.
bool TTriangle::operator==(const TTriangle& p) const { return p0 == p.p0 && p1 == p.p1 && p2 == p.p2; }

bool TTriangle::operator!=(const TTriangle& p) const { return !(*this == p); }

void TTriangle::Print() const {
    printf("p0 = (%1.2f, %1.2f, %1.2f)\n", p0.x, p0.y, p0.z);
    printf("p1 = (%1.2f, %1.2f, %1.2f)\n", p1.x, p1.y, p1.z);
    printf("p2 = (%1.2f, %1.2f, %1.2f)\n", p2.x, p2.y, p2.z);
}

void TTriangle::WriteOnFile(FILE* fid) const {
    fprintf(fid, "%1.3f %1.3f %1.3f ", p0.x, p0.y, p0.z);
    fprintf(fid, "%1.3f %1.3f %1.3f ", p1.x, p1.y, p1.z);
    fprintf(fid, "%1.3f %1.3f %1.3f", p2.x, p2.y, p2.z);
}

// Swapping p1 and p2 reverses the vertex order while the cached center and area stay valid.
void TTriangle::InvertSequence() {
    TPoint3D t = p1;
    p1 = p2;
    p2 = t;
}

// ---------------------------------------------------------------- subdivision

void TTriangle::Split(int NumParts, TTriangle* novos) const {
    // novos must have room for NumParts triangles; nothing is written when NumParts < 1.
    if (NumParts < 1) return;
    TVector A(p1 - p0), B(p2 - p1), C(p0 - p2);
    double la = A.Module(), lb = B.Module(), lc = C.Module();
    // Longest edge; C wins every tie it takes part in, B wins a tie with A.
    TPoint3D start, op;
    TVector edge;
    // Edges run p0→p1 (A), p1→p2 (B) and p2→p0 (C), and op is the vertex not on the chosen edge;
    // with la = lb > lc, B is chosen.
    if (la > lb && la > lc) {
        start = p0; op = p2; edge = A;
    } else if (la <= lb && lb > lc) {
        start = p1; op = p0; edge = B;
    } else {
        start = p2; op = p1; edge = C;
    }
    TVector step = edge / (double)NumParts;
    TPoint3D from = start;
    for (int k = 0; k < NumParts; k++) {
        // The last point is the edge's end itself, free of accumulated rounding.
        TPoint3D to = (k + 1 == NumParts) ? start + VectorToPoint(edge) : start + VectorToPoint(step * (double)(k + 1));
        // Each slice shares op and spans one NumParts-th of the edge, so all slices have equal
        // area.
        novos[k].Set(op, from, to);
        from = to;
    }
}

unsigned TTriangle::SplitByAreaCount(float MinArea) {
    // A zero, negative or NaN MinArea yields 0, meaning no split count is available.
    if (!(MinArea > 0.0f)) return 0;
    // TriangleArea also refreshes the cached area.
    float q = (float)TriangleArea() / MinArea;
    if (!(q > 1.0f)) return 1;  // small enough already (also a degenerate triangle)
    // Each halving halves the area, so 2^ceil(log2 q) pieces reach MinArea; area 10 with MinArea 3
    // gives q ≈ 3.33, 2 levels and 4 pieces of 2.5.
    double levels = std::ceil(std::log2((double)q));  // D - 1
    // More than 24 levels, or a non-finite q, returns 0 instead of a count.
    if (!(levels <= 24.0)) return 0;
    return 1u << (unsigned)levels;
}

unsigned TTriangle::SplitByArea(float MinArea, TTriangle* newlist) {
    // newlist must hold as many triangles as SplitByAreaCount returns.
    unsigned total = SplitByAreaCount(MinArea);
    if (total == 0) return 0;
    newlist[0].Set(p0, p1, p2);
    // Level by level in place: triangle t becomes 2t and 2t+1 of the next
    // level; walking t downwards reads every triangle before it is overwritten.
    for (unsigned count = 1; count < total; count *= 2) {
        for (unsigned t = count; t-- > 0;) {
            // The halves go to a local array first because t = 0 writes over newlist[0], the
            // triangle being split. With total 4, pass one splits [0] into [0],[1]; pass two
            // splits [1] into [2],[3], then [0] into [0],[1].
            TTriangle halves[2];
            newlist[t].Split(2, halves);
            newlist[2 * t] = halves[0];
            newlist[2 * t + 1] = halves[1];
        }
    }
    return total;
}

// ---------------------------------------------------------------- tetrahedron

TTetraedro::TTetraedro() {}

TTetraedro::TTetraedro(const TPoint3D* vertices) {
    for (int i = 0; i < 4; i++) v[i] = vertices[i];
}

TTetraedro::TTetraedro(TPoint3D vertice, const TTriangle& base) {
    v[0] = base.p0;
    v[1] = base.p1;
    v[2] = base.p2;
    v[3] = vertice;
}

double TTetraedro::Volume() const {
    TTriangle base;
    base.Set(v[0], v[1], v[2]);
    double a = base.TriangleArea();
    // A zero-area base has no usable plane normal, so 0 is returned before distPointToPlane is
    // reached.
    if (a == 0.0) return 0.0;  // flat base: no height to speak of
    double h = distPointToPlane(v[3], v[0], TVector(v[1] - v[0]) / TVector(v[2] - v[0]));
    return std::fabs(h * a / 3.0);
}

double TTetraedro::solidAngle() const {
    TVector s[3];
    for (int j = 0; j < 3; j++) s[j] = Normal(TVector(v[j] - v[3]));
    // With unit vectors from v[3] to the base corners, * as dot product and / as cross product,
    // this is the Van Oosterom–Strackee formula; atan2 keeps angles above π right when den is
    // negative. Three orthogonal unit vectors give num = den = 1 and π/2, one eighth of the
    // sphere.
    double num = std::fabs(s[0] * (s[1] / s[2]));
    double den = 1.0 + s[0] * s[1] + s[1] * s[2] + s[2] * s[0];
    return 2.0 * std::atan2(num, den);
}
