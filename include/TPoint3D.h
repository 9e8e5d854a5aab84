/*
 * Holds a model-space position as three doubles with component-wise arithmetic and scalar scaling.
 * The float constructors narrow their arguments, so the operators build their results through Make
 * to keep double precision.
 */
#ifndef ORVEX_TPOINT3D_H
#define ORVEX_TPOINT3D_H

#include <cstdio>

// A position in model space (metres).
class TPoint3D {
public:
    double x, y, z;

    TPoint3D() : x(0.0), y(0.0), z(0.0) {}
    // Arguments pass through float, so a double coordinate loses precision here; Make keeps it
    // whole.
    TPoint3D(float X, float Y, float Z) : x(X), y(Y), z(Z) {}
    TPoint3D(float X, float Y) : x(X), y(Y), z(0.0) {}

    // Each operator returns a new point and leaves both operands unchanged.
    TPoint3D operator+(TPoint3D p2) const { return TPoint3D::Make(x + p2.x, y + p2.y, z + p2.z); }
    TPoint3D operator-(TPoint3D p2) const { return TPoint3D::Make(x - p2.x, y - p2.y, z - p2.z); }
    TPoint3D operator*(double f) const { return TPoint3D::Make(x * f, y * f, z * f); }
    TPoint3D operator/(double f) const { return TPoint3D::Make(x / f, y / f, z / f); }
    TPoint3D operator+=(TPoint3D p2) { x += p2.x; y += p2.y; z += p2.z; return *this; }
    TPoint3D operator-=(TPoint3D p2) { x -= p2.x; y -= p2.y; z -= p2.z; return *this; }
    // Sets all three coordinates to f: p = 0.0 puts p at the origin.
    void operator=(double f) { x = y = z = f; }
    TPoint3D operator=(const TPoint3D& v) { x = v.x; y = v.y; z = v.z; return v; }
    TPoint3D(const TPoint3D&) = default;
    // Exact comparison with no tolerance, so points that differ only by rounding are unequal.
    bool operator==(TPoint3D p) const { return x == p.x && y == p.y && z == p.z; }
    bool operator!=(TPoint3D p) const { return !(*this == p); }

    // The largest coordinate: (1, 5, 3) gives 5, and Min gives 1.
    double Max() const { double m = (x > y) ? x : y; return (z > m) ? z : m; }
    double Min() const { double m = (y > x) ? x : y; return (m > z) ? z : m; }
    TPoint3D Abs() const;
    void Set(double a, double b, double c) { x = a; y = b; z = c; }
    void Set(double a, double b) { x = a; y = b; z = 0.0; }
    void Set(TPoint3D p) { x = p.x; y = p.y; z = p.z; }
    void Print() const;
    void WriteOnFile(FILE* ImgListFile) const;

    // Builds a point from double coordinates without narrowing them.
    static TPoint3D Make(double X, double Y, double Z) { TPoint3D p; p.x = X; p.y = Y; p.z = Z; return p; }
};

// Distance of the point from the origin.
double Module(TPoint3D v);

#endif
