/*
 * Gives a 3D point its per-axis absolute value, console and file printing, and a vector's
 * Euclidean length as a free function.
 */
#include "TPoint3D.h"

#include <cmath>
#include <cstdio>

TPoint3D TPoint3D::Abs() const { return Make(std::fabs(x), std::fabs(y), std::fabs(z)); }

void TPoint3D::Print() const { printf("x= %1.2f y= %1.2f z= %1.2f\n", x, y, z); }

void TPoint3D::WriteOnFile(FILE* ImgListFile) const { fprintf(ImgListFile, "%g %g %g\n", x, y, z); }

double Module(TPoint3D v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
