/*
 * Implements length, normalisation, absolute value and angle helpers for vectors; Normal returns
 * the zero vector when the length is 0.
 */
#include "TVector.h"

#include <cmath>
#include <cstdio>

static const double kPi = 3.141592653589793;

// acos gives radians, which are converted to degrees; cosine 0 gives 90.
double TVector::DegreesOfCosine(double cosine) { return std::acos(cosine) / kPi * 180.0; }

double TVector::Angle(TVector v) const { return DegreesOfCosine(CosineOfAngle(*this, Module(), v, v.Module())); }

TVector TVector::Abs() const { return TVector(std::fabs(x), std::fabs(y), std::fabs(z)); }

double TVector::Module() const { return std::sqrt(x * x + y * y + z * z); }

void TVector::Normalize() { *this /= Module(); }

void TVector::Print() const { printf("(%f;%f;%f)\n", x, y, z); }

TVector Normal(TVector v) {
    double m = Module(v);
    if (m == 0.0) return TVector(0.0, 0.0, 0.0);
    return v / m;
}

double Module(TVector v) { return std::sqrt(v * v); }
