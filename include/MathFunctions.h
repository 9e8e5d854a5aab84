#ifndef ORVEX_MATHFUNCTIONS_H
#define ORVEX_MATHFUNCTIONS_H

#include "TPoint3D.h"
#include "TVector.h"

// A direction in spherical form: z is the pole, elev is the elevation above
// the x-y plane, azim the azimuth from +x towards +y, raio the length. The
// angle unit is the caller's (radians for the conversions below, degrees in
// the ray records). No constructor: always assigned before use.
class TDirection {
public:
    float elev, azim, raio;

    void Set(float az, float el, float r) { azim = az; elev = el; raio = r; }
    void Set(TDirection a) { elev = a.elev; azim = a.azim; raio = a.raio; }
    TDirection operator+(TDirection p2) const {
        TDirection d;
        d.elev = elev + p2.elev;
        d.azim = azim + p2.azim;
        d.raio = raio;
        return d;
    }
    bool operator==(TDirection p2) const { return azim == p2.azim && elev == p2.elev; }
    // Angle in degrees between this direction and P, both read in degrees.
    float Distancia(TDirection P) const;
};

// The vector that Distancia measures a direction by (azimuth and elevation in
// degrees, converted in single precision); its length is 1 up to rounding.
TVector DistanciaVector(TDirection d);

// The direction (azim, elev), in degrees, as a body sees it that was turned
// by aimAzim about z and then raised by aimElev: the body's front, the
// direction (aimAzim, aimElev), becomes (0, 0); the body's left stays in the
// x-y plane. A body that is not raised sees the difference of the azimuths
// (computed as that, exactly); raio is 1.
TDirection InBodyFrame(float azim, float elev, float aimAzim, float aimElev);

TPoint3D MudaBase(float M[3][3], TPoint3D P);
void matrizInversa3x3(float A[3][3], float AI[3][3]);
double Round(double x);
TVector PointToVector(TPoint3D p);
TPoint3D VectorToPoint(TVector v);
TPoint3D IntersectionLineAndPlane(TVector lineVector, TPoint3D Po, TVector plNormal, TPoint3D plPoint);
TPoint3D IntersectionPoint(TVector n, TPoint3D p, TVector u, TPoint3D o);
double IntersectionDistance(TVector n, TPoint3D p, TVector u, TPoint3D o);
double distPointToPlane(TPoint3D P, TPoint3D Pplane, TVector Nplane);
double dist2Points(TPoint3D A, TPoint3D B);
TVector sph2cart(double az, double elev, double r);
TVector sph2cart(TDirection D);
TDirection cart2sph(TVector v);
TDirection cart2sphFrontPole(TVector v);
TDirection Top2FrontPole(TDirection dir);
TDirection Front2TopPole(TDirection dir);
// Least-squares line y = A + B x; the result carries (A, B, C) with C the
// y-weighted mean of x.
TPoint3D LinearFitting(float* curve, unsigned start_x, unsigned end_x);
TPoint3D LinearFitting(float* x, float* y, unsigned N);
TPoint3D GetLinearParameters(float* curve, unsigned start_x, unsigned end_x);
TPoint3D GetLinearParameters_Bir(float* curve, unsigned start_x, unsigned end_x);
void FlipVector(float* x, unsigned N);
void MovingAvgFilter(float* x, unsigned xSize, unsigned Bsize);
float Normalize(float* x, unsigned N);
double signedVolumeOfTriangle(TPoint3D p1, TPoint3D p2, TPoint3D p3);

#endif
