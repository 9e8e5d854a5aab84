#ifndef ORVEX_TVECTOR_H
#define ORVEX_TVECTOR_H

#include "TPoint3D.h"

// A displacement or direction in model space; not kept normalised.
class TVector {
public:
    double x, y, z;

    TVector() : x(0.0), y(0.0), z(0.0) {}
    TVector(double xi, double yi, double zi) : x(xi), y(yi), z(zi) {}
    TVector(TPoint3D p) : x(p.x), y(p.y), z(p.z) {}
    TVector(const TVector&) = default;

    TVector operator=(TPoint3D p) { x = p.x; y = p.y; z = p.z; return *this; }
    TVector& operator=(const TVector&) = default;
    TVector operator+(TVector w) const { return TVector(x + w.x, y + w.y, z + w.z); }
    TVector operator-(TVector w) const { return TVector(x - w.x, y - w.y, z - w.z); }
    TVector operator*(double f) const { return TVector(x * f, y * f, z * f); }
    TVector operator/(double f) const { return TVector(x / f, y / f, z / f); }
    // Dot product.
    double operator*(TVector v) const { return x * v.x + y * v.y + z * v.z; }
    // Cross product.
    TVector operator/(TVector w) const { return TVector(y * w.z - z * w.y, z * w.x - x * w.z, x * w.y - y * w.x); }
    void operator+=(double f) { x += f; y += f; z += f; }
    void operator+=(float f) { x += f; y += f; z += f; }
    void operator+=(TVector V) { x += V.x; y += V.y; z += V.z; }
    void operator-=(TVector V) { x -= V.x; y -= V.y; z -= V.z; }
    void operator*=(double f) { x *= f; y *= f; z *= f; }
    void operator/=(double f) { x /= f; y /= f; z /= f; }
    void operator=(double f) { x = y = z = f; }
    bool operator==(TVector v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(TVector v) const { return !(*this == v); }

    // Angle between this vector and v, in degrees. The cosine is clamped to
    // [-1, 1] so that rounding never turns parallel vectors into NaN; a zero
    // vector on either side still gives NaN.
    double Angle(TVector v) const;
    // The two halves of Angle, for callers that keep the moduli of their
    // vectors: the clamped cosine of the angle between a and b (moduli ma and
    // mb), and that cosine's angle in degrees.
    static double CosineOfAngle(const TVector& a, double ma, const TVector& b, double mb) {
        double d = (a * b) / ma;
        d = d / mb;
        if (d > 1.0) d = 1.0;
        if (d < -1.0) d = -1.0;
        return d;
    }
    static double DegreesOfCosine(double cosine);
    double Max() const { double m = (x > y) ? x : y; return (z > m) ? z : m; }
    double Min() const { double m = (y > x) ? x : y; return (m > z) ? z : m; }
    TVector Abs() const;
    double Module() const;
    void Normalize();
    void Print() const;
    void Set(double xi, double yi, double zi) { x = xi; y = yi; z = zi; }
};

// Unit vector of v, or the zero vector when v has length exactly 0.
TVector Normal(TVector v);
double Module(TVector v);

#endif
