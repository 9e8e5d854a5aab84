#ifndef ORVEX_TTRIANGLE_H
#define ORVEX_TTRIANGLE_H

#include <cstdio>

#include "TPoint3D.h"
#include "TVector.h"

// One triangle of a polygon's triangulation. The vertex order gives the
// facing: the direction of (p1 - p0) x (p2 - p0).
class TTriangle {
public:
    TPoint3D p0, p1, p2;
    TPoint3D center;  // centroid, kept by Center()
    float area;       // m2, kept by TriangleArea()

    // All four points at the origin and area 0.
    TTriangle();
    TTriangle(TPoint3D A, TPoint3D B, TPoint3D C);
    explicit TTriangle(const TPoint3D* list);
    TTriangle(const TTriangle&) = default;

    // Sets the vertices, the centroid and the area.
    void Set(TPoint3D A, TPoint3D B, TPoint3D C);
    // Vertex i mod 3.
    TPoint3D GetVertex(unsigned i) const;
    // Computes the area, keeps it (as float) in area and returns it unrounded.
    double TriangleArea();
    // The area, unrounded, without keeping it.
    double Area() const;
    // Unit normal of the facing; the zero vector for a degenerate triangle.
    TVector TriangleNormal() const;
    // Computes the centroid, keeps it in center and returns it.
    TPoint3D Center();

    // Copies the vertices, the centroid and the area.
    void operator=(const TTriangle& p);
    // Exact comparison of the three vertices in order (center and area are not compared).
    bool operator==(const TTriangle& p) const;
    bool operator!=(const TTriangle& p) const;

    void Print() const;
    // "x y z " for p0 and p1, "x y z" for p2, no line end.
    void WriteOnFile(FILE* fid) const;
    // Swaps p1 and p2, reversing the facing; center and area stay.
    void InvertSequence();

    // Cuts the longest edge into NumParts equal pieces and writes the NumParts
    // triangles that share the opposite vertex into novos (room for NumParts).
    // Only their vertices are written. Nothing is written for NumParts < 1.
    void Split(int NumParts, TTriangle* novos) const;
    // Number of triangles SplitByArea(MinArea, ...) writes: 2^(D-1) with
    // D = ceil(log2(area / MinArea)) + 1, at least 1. Returns 0 when MinArea is
    // not a positive number or the subdivision would exceed 2^24 triangles.
    unsigned SplitByAreaCount(float MinArea);
    // Halves the triangle along its longest edge level by level until every
    // piece has an area of at most MinArea; writes the pieces of the last level
    // into newlist (room for SplitByAreaCount(MinArea)) and returns their number
    // (0, with nothing written, when SplitByAreaCount gives 0).
    unsigned SplitByArea(float MinArea, TTriangle* newlist);
};

// A tetrahedron: v[0], v[1], v[2] are the base triangle, v[3] the apex.
class TTetraedro {
public:
    TPoint3D v[4];

    TTetraedro();
    explicit TTetraedro(const TPoint3D* vertices);
    TTetraedro(TPoint3D vertice, const TTriangle& base);

    // Volume in m3.
    double Volume() const;
    // Solid angle (sr) that the base triangle subtends at the apex.
    double solidAngle() const;
};

#endif
