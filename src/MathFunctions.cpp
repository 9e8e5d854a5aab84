/*
 * Holds free geometry and signal helpers: direction–vector conversions (in degrees in some
 * functions, radians in others), rotation into an aimed body frame, 3×3 change of basis and
 * inverse, and line–plane intersection. It also has two spherical conventions (pole up or pole
 * along x), least-squares line fits over arrays, and in-place array filters. The fits all go
 * through FitSums, and the curve fits add FitCurve's choice of linear or decibel values. The
 * functions share no state.
 */
#include "MathFunctions.h"

#include <cmath>

#include "TCircBuf.h"

static const double kPi = 3.141592653589793;

// Takes azimuth and elevation in degrees and ignores the radius, returning a unit vector. For
// example, elev 0 and azim 90 give about (0, 1, 0).
TVector DistanciaVector(TDirection d) {
    float el = (float)(d.elev * kPi / 180.0), az = (float)(d.azim * kPi / 180.0);
    return TVector(std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el));
}

// Angles are in degrees and the result always has radius 1. With no aim elevation the azimuth is
// only shifted and never wrapped: azim 10 with aim 350 gives −340. Otherwise atan2 puts the
// azimuth in (−180, 180]. Example: with an aim of (0, 90) and a point at elev 90, x = 0 and z = 1,
// so front = 1 and up = 0, which gives (0, 0), straight ahead.
TDirection InBodyFrame(float azim, float elev, float aimAzim, float aimElev) {
    TDirection d;
    if (aimElev == 0.0f) {
        d.Set(azim - aimAzim, elev, 1.0f);
        return d;
    }
    const double toRad = kPi / 180.0;
    const double el = elev * toRad, az = (azim - (double)aimAzim) * toRad, tilt = aimElev * toRad;
    // Turned back about z by the aim's azimuth, then about the body's left
    // axis (y) by its elevation.
    const double x = std::cos(el) * std::cos(az), y = std::cos(el) * std::sin(az), z = std::sin(el);
    const double front = x * std::cos(tilt) + z * std::sin(tilt), up = z * std::cos(tilt) - x * std::sin(tilt);
    d.Set((float)(std::atan2(y, front) / toRad), (float)(std::atan2(up, std::hypot(front, y)) / toRad), 1.0f);
    return d;
}

float TDirection::Distancia(TDirection P) const { return (float)DistanciaVector(*this).Angle(DistanciaVector(P)); }

TPoint3D MudaBase(float M[3][3], TPoint3D P) {
    return TPoint3D::Make((double)M[0][0] * P.x + (double)M[0][1] * P.y + (double)M[0][2] * P.z,
                          (double)M[1][0] * P.x + (double)M[1][1] * P.y + (double)M[1][2] * P.z,
                          (double)M[2][0] * P.x + (double)M[2][1] * P.y + (double)M[2][2] * P.z);
}

// Builds the inverse as the transposed cofactor matrix divided by the determinant. A singular A
// gives det 0, and the division then yields infinite or NaN entries.
void matrizInversa3x3(float A[3][3], float AI[3][3]) {
    float det = (float)(A[0][0] * A[1][1] * A[2][2] + A[0][1] * A[1][2] * A[2][0] + A[0][2] * A[1][0] * A[2][1] -
                        (A[0][2] * A[1][1] * A[2][0] + A[0][0] * A[1][2] * A[2][1] + A[0][1] * A[1][0] * A[2][2]));
    float C[3][3];
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // For i = 0, j = 1 the indices give A12·A20 − A10·A22, which is the cofactor with its
            // minus sign already included.
            int r0 = (i + 1) % 3, r1 = (i + 2) % 3, c0 = (j + 1) % 3, c1 = (j + 2) % 3;
            // Cyclic indices give the signed minor directly.
            C[i][j] = (float)(A[r0][c0] * A[r1][c1] - A[r0][c1] * A[r1][c0]);
        }
    }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) AI[i][j] = (float)(C[j][i] / det);
}

// Halves round upward: 2.5 gives 3 and −2.5 gives −2.
double Round(double x) { return std::floor(x + 0.5); }

TVector PointToVector(TPoint3D p) { return TVector(p.x, p.y, p.z); }

TPoint3D VectorToPoint(TVector v) { return TPoint3D::Make(v.x, v.y, v.z); }

// a and b are the signed offsets of Po and of Po + u from the plane, scaled by the normal. D =
// a/(a − b) interpolates to where the offset is zero, measured along the unit direction. Example:
// a = 3 and b = 2 give D = 3. The result may lie behind Po. A parallel line has a = b.
TPoint3D IntersectionLineAndPlane(TVector lineVector, TPoint3D Po, TVector plNormal, TPoint3D plPoint) {
    TVector u = lineVector;
    u.Normalize();
    double a = TVector(Po - plPoint) * plNormal;
    TPoint3D P1 = Po + VectorToPoint(u);
    double b = TVector(P1 - plPoint) * plNormal;
    double D = a / (a - b);
    return Po + VectorToPoint(u * D);
}

// When the line is parallel the plane's point p is returned. m is in units of u as given, not
// normalised.
TPoint3D IntersectionPoint(TVector n, TPoint3D p, TVector u, TPoint3D o) {
    double d = n * u;
    if (d == 0.0) return p;
    double m = (n * TVector(p - o)) / d;
    return o + VectorToPoint(u * m);
}

// Returns −1 when the line is parallel. Otherwise the value is a true distance only when u has
// unit length.
double IntersectionDistance(TVector n, TPoint3D p, TVector u, TPoint3D o) {
    double d = n * u;
    if (d == 0.0) return -1.0;
    return std::fabs((n * TVector(p - o)) / d);
}

// Positive on the side the normal points to; the normal need not be unit length.
double distPointToPlane(TPoint3D P, TPoint3D Pplane, TVector Nplane) {
    return (TVector(P - Pplane) * Nplane) / Nplane.Module();
}

double dist2Points(TPoint3D A, TPoint3D B) { return Module(A - B); }

TVector sph2cart(double az, double elev, double r) {
    double z = std::sin(elev) * r;
    double c = r * std::cos(elev);
    return TVector(std::cos(az) * c, std::sin(az) * c, z);
}

// Unlike DistanciaVector, this overload reads the angles as radians and works in single precision.
TVector sph2cart(TDirection D) {
    float z = std::sin(D.elev) * D.raio;
    float c = D.raio * std::cos(D.elev);
    return TVector(std::cos(D.azim) * c, std::sin(D.azim) * c, z);
}

// The azimuth lies in (−π, π] and the elevation in [−π/2, π/2]. A zero vector gives all zeros,
// since atan2(0, 0) is 0.
TDirection cart2sph(TVector v) {
    double h = std::sqrt(v.y * v.y + v.x * v.x);
    double r = std::sqrt(v.z * v.z + h * h);
    TDirection d;
    d.elev = (float)std::atan2(v.z, h);
    d.azim = (float)std::atan2(v.y, v.x);
    d.raio = (float)r;
    return d;
}

// Measures the elevation as the polar angle from +x, in [0, π], and wraps the azimuth into [0,
// 2π). For example, (1, 0, 0) maps to (0, 0, −1), whose elevation −π/2 becomes 0. (0, 0, 1) gives
// azimuth 0, and (0, 1, 0) gives π/2.
TDirection cart2sphFrontPole(TVector v) {
    TDirection d = cart2sph(TVector(v.z, v.y, -v.x));
    if (d.azim < 0) d.azim = (float)(d.azim + 2.0 * kPi);
    d.elev = (float)(d.elev + kPi / 2.0);
    return d;
}

TDirection Top2FrontPole(TDirection dir) { return cart2sphFrontPole(sph2cart(dir)); }

// Undoes cart2sphFrontPole: (a, b, c) is mapped back with (−c, b, a). The azimuth is also wrapped
// into [0, 2π).
TDirection Front2TopPole(TDirection dir) {
    dir.elev = (float)(dir.elev - kPi / 2.0);
    TVector v = sph2cart(dir);
    TDirection d = cart2sph(TVector(-v.z, v.y, v.x));
    if (d.azim < 0) d.azim = (float)(d.azim + 2.0 * kPi);
    return d;
}

namespace {
// Shared least-squares core; sums in single precision. Returns false when the
// fit is degenerate (no samples or no spread in x).
bool FitSums(float sx, float sy, float sxy, float sx2, unsigned count, TPoint3D& out) {
    // Returns the intercept A, the slope B, and C = Σxy/Σy, the y-weighted mean of x. Example: x =
    // 0, 1, 2 with y = 1, 3, 5 gives varx = 2 and cov = 4, so B = 2, A = 1 and C = 13/9.
    if (count == 0) return false;
    float mean_x = sx / count, mean_y = sy / count;
    float varx = sx2 - sx * mean_x;
    float cov = sxy - sx * mean_y;
    if (varx == 0.0f) return false;
    double B = (double)cov / varx;
    double A = mean_y - mean_x * B;
    double C = (double)sxy / sy;
    out = TPoint3D::Make(A, B, C);
    return true;
}

enum class FitLevel { Linear, Power, Squared };

// Fits over [start_x, end_x). Linear mode uses the raw values. Power mode uses 10·log10(y) and
// skips values that are not positive. Squared mode uses 10·log10(y²) and skips zeros, so the sign
// is ignored. A degenerate fit returns (0, 0, midpoint); for example, start 10 and end 21 give a
// midpoint of 15.
TPoint3D FitCurve(const float* curve, unsigned start_x, unsigned end_x, FitLevel mode) {
    float sx = 0, sy = 0, sxy = 0, sx2 = 0;
    unsigned count = 0;
    for (unsigned x = start_x; x < end_x; x++) {
        float y = curve[x];
        if (mode == FitLevel::Power) {
            if (!(y > 0)) continue;
            y = 10.0f * std::log10(y);
        } else if (mode == FitLevel::Squared) {
            float y2 = y * y;
            if (y2 == 0.0f) continue;
            y = 10.0f * std::log10(y2);
        }
        float fx = (float)x;
        sx += fx;
        sy += y;
        sxy += fx * y;
        sx2 += (float)((double)x * (double)x);
        count++;
    }
    TPoint3D r;
    if (!FitSums(sx, sy, sxy, sx2, count, r)) r = TPoint3D::Make(0, 0, (double)((start_x + end_x) / 2u));
    return r;
}
}  // namespace

TPoint3D LinearFitting(float* curve, unsigned start_x, unsigned end_x) {
    return FitCurve(curve, start_x, end_x, FitLevel::Linear);
}

TPoint3D LinearFitting(float* x, float* y, unsigned N) {
    float sx = 0, sy = 0, sxy = 0, sx2 = 0;
    for (unsigned i = 0; i < N; i++) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sx2 += x[i] * x[i];
    }
    TPoint3D r;
    if (!FitSums(sx, sy, sxy, sx2, N, r)) r = TPoint3D::Make(0, 0, (double)(N / 2u));
    return r;
}

TPoint3D GetLinearParameters(float* curve, unsigned start_x, unsigned end_x) {
    return FitCurve(curve, start_x, end_x, FitLevel::Power);
}

TPoint3D GetLinearParameters_Bir(float* curve, unsigned start_x, unsigned end_x) {
    return FitCurve(curve, start_x, end_x, FitLevel::Squared);
}

// Reverses the array in place; with an odd N the middle element stays where it is.
void FlipVector(float* x, unsigned N) {
    for (unsigned i = 0; i < N / 2; i++) {
        float t = x[i];
        x[i] = x[N - 1 - i];
        x[N - 1 - i] = t;
    }
}

// Fills the buffer with the first h = Bsize/2 samples. After that, each new sample writes an
// average back h places earlier, and zeros are fed in for the last h outputs. For example, with
// Bsize 5, x[0] is written once x[0..2] are in the buffer. An array shorter than h is left
// unchanged.
void MovingAvgFilter(float* x, unsigned xSize, unsigned Bsize) {
    if (Bsize == 0) return;
    TCircBuf buf(Bsize);
    unsigned h = Bsize / 2;
    if (xSize < h) return;
    for (unsigned n = 0; n < h; n++) buf.circBufInsert(x[n]);
    for (unsigned n = h; n < xSize; n++) {
        buf.circBufInsert(x[n]);
        x[n - h] = buf.circBufAverage();
    }
    for (unsigned n = 0; n < h; n++) {
        buf.circBufInsert(0.0f);
        x[n + xSize - h] = buf.circBufAverage();
    }
}

// Returns the original peak so the caller can undo the scaling. An all-zero or empty array is left
// as it is and 1 is returned.
float Normalize(float* x, unsigned N) {
    float peak = 0.0f;
    for (unsigned n = 0; n < N; n++)
        if (std::fabs(x[n]) > peak) peak = std::fabs(x[n]);
    if (peak == 0.0f) peak = 1.0f;
    float factor = 1.0f / peak;
    for (unsigned n = 0; n < N; n++) x[n] *= factor;
    return peak;
}

// Computes p1·(p2×p3)/6, the signed volume of the tetrahedron formed with the origin. Adding this
// over the triangles of a closed, consistently oriented surface gives the volume it encloses. Each
// product is rounded to float.
double signedVolumeOfTriangle(TPoint3D p1, TPoint3D p2, TPoint3D p3) {
    float v321 = (float)(p3.x * p2.y * p1.z);
    float v231 = (float)(p2.x * p3.y * p1.z);
    float v312 = (float)(p3.x * p1.y * p2.z);
    float v132 = (float)(p1.x * p3.y * p2.z);
    float v213 = (float)(p2.x * p1.y * p3.z);
    float v123 = (float)(p1.x * p2.y * p3.z);
    return (1.0f / 6.0f) * (v231 - v321 + v312 - v132 - v213 + v123);
}
