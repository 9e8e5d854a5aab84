#ifndef ORVEX_TPLANE_H
#define ORVEX_TPLANE_H

#include <cstdio>

#include "TPoint3D.h"
#include "TTriangle.h"
#include "TVector.h"

// One surface of the room: a planar polygon given by its vertices in order.
// The vertex order is the orientation: the normal is the unit normal of the
// whole outline, turning with it (for a planar outline whose first corner is
// a clear convex one, the unit vector along (V1 - V0) x (V2 - V0)). The plane
// owns its vertex and triangle arrays; copies are deep and carry the
// triangulation together with its local frame.
class TPlane {
private:
    // Inverse of the local frame matrix and the frame's origin (vertex 0 at the
    // last triangulation); the triangles and the inside test share this frame.
    float Mi[3][3];
    TPoint3D origem;
    TPoint3D* vertice;  // may hold more slots than NumVert after removals
    bool mem_alloc;     // the plane holds its own vertex array

public:
    // Times the plane was met: each successful Inner, and each reflection
    // on it of a ray a run traced (the room sets it to 0 when a run starts
    // tracing; the room's own checks and estimates do not count). Never
    // reset by the plane.
    unsigned hits;
    int LayerID;        // index into the room's plane layers, -1 for none
    unsigned NumVert;
    unsigned NumTriang;
    TVector normal;
    TTriangle* triangulo;
    double area;        // m2, as last computed by PlaneArea
    bool IsExternal;
    // Of an external plane: the probes that found it met its front, so its
    // normal faces out of the room. Reversing the orientation turns it over.
    bool FacesOut;

    // An empty plane: no vertices, no triangles, LayerID -1, zero normal.
    TPlane();
    // For N > 2 an array of N vertices at the origin; the caller sets them and
    // then runs CheckForErrors, CalcNormal and Tecelagem.
    explicit TPlane(int N);
    // For N > 2 a plane of the N points, repaired and triangulated; otherwise empty.
    TPlane(int N, const TPoint3D* list);
    // A rebuilt copy: pl's LayerID, hits, IsExternal and vertices, then the
    // normal, the repair and the triangulation are done anew.
    explicit TPlane(const TPlane* pl);
    // An exact deep copy (vertices, triangles, frame and every field).
    TPlane(const TPlane& other);
    TPlane(TPlane&& other) noexcept;
    ~TPlane();

    // Deep copy (or move) of every field, the triangulation and its frame included.
    TPlane& operator=(TPlane p) noexcept;
    friend void swap(TPlane& a, TPlane& b) noexcept;

    // Computes, stores and returns the unit normal of the outline (NaN
    // components when it encloses no area).
    TVector CalcNormal();
    // The normal of the vertices index, index + 1, index + 2, not stored;
    // NaN components when index + 2 is not below NumVert.
    TVector CalcNormal(int index) const;

    // 1 on success; -1 (nothing changed) without a vertex array or for vertID >= NumVert.
    int SetVertex(unsigned vertID, TPoint3D p);
    int SetVertex(unsigned vertID, double a, double b, double c);
    // Vertex (unsigned)vertID mod NumVert. Throws std::out_of_range without
    // vertices (a caller's error: every caller asks planes that have them).
    TPoint3D GetVertex(int vertID) const;
    // Appends a vertex; normal, triangles and frame are not updated. Returns 1.
    int AddVertex(TPoint3D p);
    int AddVertex(double a, double b, double c);
    // Removes the vertex at pos (pos < NumVert); the array keeps its size.
    void RemoveVertex(unsigned pos);
    // V1, V2, ..., V(N-1), V0.
    void ShiftVertexes();
    // Reverses the orientation: V2, V1, V0, V(N-1), ..., V3; the normal is
    // negated, triangles and frame stay until the next Tecelagem.
    void InvertSequence();

    // Repairs the outline in place: repeated vertices, vertices in line with
    // their neighbours to within a small fraction of the outline's size (also
    // where the outline turns back) and corners off the plane (that of the
    // first three vertices when they make a clear corner). Returns 0 when
    // fewer than three vertices remain, otherwise 1.
    int CheckForErrors();
    bool IsConvex() const;
    // Recomputes every triangle's area and returns (and keeps) their sum.
    double PlaneArea();

    TPoint3D CalcImage(TPoint3D P) const;
    TPoint3D CalcProjection(TPoint3D P) const;
    static TPoint3D CalcProjection(TPoint3D P, TPoint3D P0_plane, TVector N_plane);
    // The flattening of CheckForErrors for a polygon of five corners or more
    // whose corners lie off its own best plane (a drawing written with
    // rounded coordinates): the n corners go onto the plane across `outline`
    // (twice the vector area, Newell's) through their mean, each moving by
    // about its own error. False, and nothing moved, for fewer corners or
    // for corners within rounding (a few parts in 10^12 of `size`) of that
    // plane.
    static bool FlattenOntoBestPlane(TPoint3D* v, unsigned n, const TVector& outline, double size);

    void PrintPlane() const;
    void SaveTriangles(FILE* fid) const;
    // "N " and "x y z " per vertex, no line end.
    void WriteVertexes(FILE* fid) const;
    unsigned GetNumVertexes() const { return NumVert; }
    unsigned GetNumTriangles() const { return NumTriang; }

    // Recomputes the normal and the local frame and replaces the triangles.
    // An outline that cannot be triangulated is reported through ErrorMessage
    // and leaves the plane without triangles.
    void Tecelagem();
    // Index of the first triangle that contains P3D (edges and corners
    // included; P3D is taken by its projection onto the plane), after counting
    // the hit; -1 when none does. Allocates nothing.
    int Inner(TPoint3D P3D);
    // The same test without counting: safe to run from several threads.
    int Contains(TPoint3D P3D) const;
    // The coordinates (x, y) of P3D in the plane's local frame, in which the
    // inside test compares it with the triangles' corners (whose frame
    // coordinates a caller may keep: they do not change until Tecelagem).
    TPoint3D FramePoint(TPoint3D P3D) const;
    // 1 when P lies in the triangle P1 P2 P3 (edges included), 0 outside,
    // -1 for a triangle of zero area; frame coordinates, only x and y used.
    static int Inner2D(TPoint3D P1, TPoint3D P2, TPoint3D P3, TPoint3D P);
    // The barycentric weights of P in that triangle, on which Inner2D
    // decides (P lies in it when all three are 0 or more); L[k] falls below
    // 0 beyond the edge opposite corner k. False for a triangle of zero area.
    static bool Weights2D(TPoint3D P1, TPoint3D P2, TPoint3D P3, TPoint3D P, float L[3]);

private:
    void FreeArrays();
    void Rebuild();
    // Needs three vertices. corner = (V1 - V0) x (V2 - V0); outline = twice
    // the outline's vector area. True when the first corner is clear enough
    // to give the direction of the plane.
    bool ClearFirstCorner(TVector& corner, TVector& outline) const;
    // Twice the signed area of A B C in the x-y plane.
    static float Area2D(TPoint3D A, TPoint3D B, TPoint3D C);
};

// Inline: the inside test runs for every candidate plane of every ray.
inline float TPlane::Area2D(TPoint3D A, TPoint3D B, TPoint3D C) {
    double s = A.x * B.y;
    s -= A.y * B.x;
    s += A.y * C.x;
    s -= A.x * C.y;
    s += B.x * C.y;
    s -= B.y * C.x;
    return (float)s;
}

inline bool TPlane::Weights2D(TPoint3D P1, TPoint3D P2, TPoint3D P3, TPoint3D P, float L[3]) {
    const float Den = Area2D(P1, P2, P3);
    if (Den == 0.0f) return false;
    L[0] = Area2D(P, P2, P3) / Den;
    L[1] = Area2D(P1, P, P3) / Den;
    L[2] = Area2D(P1, P2, P) / Den;
    return true;
}

inline int TPlane::Inner2D(TPoint3D P1, TPoint3D P2, TPoint3D P3, TPoint3D P) {
    float L[3];
    if (!Weights2D(P1, P2, P3, P, L)) return -1;
    // Written so that NaN counts as outside.
    if (!(L[0] >= 0.0f) || !(L[1] >= 0.0f) || !(L[2] >= 0.0f)) return 0;
    return 1;
}

#endif
