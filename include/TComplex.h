#ifndef ORVEX_TCOMPLEX_H
#define ORVEX_TCOMPLEX_H

// Complex number with public parts. Its layout (two doubles) matches a
// spectrum bin of FFTW3 (fftw_complex), so values move between the two with
// Set(Re, Im) and plain field copies.
class TComplex {
public:
    double re, im;

    // Leaves both parts unset: every user assigns before reading.
    TComplex() {}
    TComplex(double re_in, double im_in) : re(re_in), im(im_in) {}
    TComplex(const TComplex& v) = default;

    TComplex operator+(const TComplex& v) const { return TComplex(re + v.re, im + v.im); }
    TComplex operator-(const TComplex& v) const { return TComplex(re - v.re, im - v.im); }
    TComplex operator*(double f) const { return TComplex(re * f, im * f); }
    TComplex operator/(double f) const { return TComplex(re / f, im / f); }
    // Four-multiplication product.
    TComplex operator*(const TComplex& v) const {
        return TComplex(re * v.re - im * v.im, re * v.im + im * v.re);
    }
    // Copies both parts; returns nothing, so assignments do not chain.
    void operator=(const TComplex& v) {
        re = v.re;
        im = v.im;
    }
    void Set(const TComplex& v) {
        re = v.re;
        im = v.im;
    }
    void Set(double Re, double Im) {
        re = Re;
        im = Im;
    }
    double Module() const;
};

// Three-multiplication product: k = (a.re - a.im)*b.im,
// re = a.re*(b.re - b.im) + k, im = a.im*(b.re + b.im) + k.
inline TComplex ComplexMult(const TComplex* op1, const TComplex* op2) {
    const double k = (op1->re - op1->im) * op2->im;
    return TComplex(op1->re * (op2->re - op2->im) + k, op1->im * (op2->re + op2->im) + k);
}
inline TComplex ComplexMult(const TComplex& op1, const TComplex& op2) { return ComplexMult(&op1, &op2); }
// The same product on two-double arrays (re, im). The result lives in storage
// owned by the calling thread and is overwritten by that thread's next call.
double* ComplexMult(const double* op1, const double* op2);

// op1 / op2; a zero divisor is not checked.
TComplex ComplexDivide(const TComplex* op1, const TComplex* op2);
// op1 + mode*op2 (mode +1 or -1).
inline TComplex ComplexAdd(const TComplex* op1, const TComplex* op2, int mode) {
    const double f = (double)mode;
    return TComplex(op1->re + f * op2->re, op1->im + f * op2->im);
}
// Replaces the first tam/2 elements of iyp by (|iyp[i]|, 0).
void ComplexMagnitude(int tam, TComplex* iyp);
double ComplexModuleOf(const TComplex& iyp);
// e^z; the magnitude e^(z.re) carries single-precision accuracy.
TComplex ComplexExp(const TComplex& z);
TComplex ComplexExp(const double* z);

#endif
