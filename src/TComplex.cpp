/*
 * Complex arithmetic on TComplex and on pairs of doubles that hold the real part, then the
 * imaginary part.
 */
#include "TComplex.h"

#include <cmath>

double TComplex::Module() const { return std::sqrt(re * re + im * im); }

// Uses three multiplications. With k = (a - b)d, r = a(c - d) + k = ac - bd and i = b(c + d) + k =
// ad + bc. The result lives in a per-thread array that the next call on the same thread
// overwrites.
double* ComplexMult(const double* op1, const double* op2) {
    static thread_local double result[2];
    const double k = (op1[0] - op1[1]) * op2[1];
    const double r = op1[0] * (op2[0] - op2[1]) + k;
    const double i = op1[1] * (op2[0] + op2[1]) + k;
    result[0] = r;
    result[1] = i;
    return result;
}

TComplex ComplexDivide(const TComplex* op1, const TComplex* op2) {
    const double a = op1->re, b = op1->im, c = op2->re, d = op2->im;
    const double den = c * c + d * d;
    return TComplex((a * c + b * d) / den, (c * b - a * d) / den);
}

void ComplexMagnitude(int tam, TComplex* iyp) {
    for (int i = 0; i < tam / 2; i++) iyp[i].Set(iyp[i].Module(), 0.0);
}

double ComplexModuleOf(const TComplex& iyp) { return iyp.Module(); }

TComplex ComplexExp(const TComplex& z) {
    const float r = (float)std::exp(z.re);
    return TComplex(r * std::cos(z.im), r * std::sin(z.im));
}

TComplex ComplexExp(const double* z) { return ComplexExp(TComplex(z[0], z[1])); }
