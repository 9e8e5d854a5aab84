/*
 * Computes in-place complex Fourier transforms: a radix-2 FFT for power-of-two sizes and a direct
 * O(n²) DFT for any size, both ending with the same scaling by the sample rate. The FFT takes its
 * roots of unity from a global cache of twiddle tables, indexed by log2 of the size and flagged in
 * Used_Twiddles. TransformFFT builds a table on first use, and TransformTwiddleDestroy or
 * TransformDestroyAllTwiddles free the tables. mode 0 selects the forward direction (negative
 * exponent) and any other value selects the inverse.
 */
#include "TTransform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "util.h"

twiddle_st* twiddle[TRANSFORM_MAX_LOG2] = {};
int Used_Twiddles[TRANSFORM_MAX_LOG2] = {};

// Fills tw[i] = W^i with W = e^(∓2πi/n), taking the minus sign for mode 0, so tw holds the n roots
// of unity in order; building them by repeated multiplication lets rounding accumulate along the
// chain.
void TransformCalcTwiddle(TComplex* tw, unsigned n, int mode) {
    const double ang = 2.0 * M_PI / n;
    const TComplex W(std::cos(ang), mode == 0 ? -std::sin(ang) : std::sin(ang));
    TComplex running(1.0, 0.0);
    for (unsigned i = 0; i < n; i++) {
        tw[i] = running;
        running = ComplexMult(&running, &W);
    }
}

int TransformTwiddleCreate(int m) {
    if (m < 0 || m >= TRANSFORM_MAX_LOG2) {
        ErrorMessage("TransformTwiddleCreate : transform size 2^%d is not supported\n", m);
        return -1;
    }
    // Returns 0 without work when the table is already cached, 1 after building it, and -1 on
    // failure.
    if (Used_Twiddles[m]) return 0;
    const unsigned size = 1u << m;
    twiddle_st* t = new (std::nothrow) twiddle_st;
    if (t) {
        t->tw = new (std::nothrow) TComplex[size];
        t->twi = new (std::nothrow) TComplex[size];
    }
    // A partly built record is unwound; delete[] on a null pointer does nothing, so only the
    // arrays that were allocated are freed.
    if (!t || !t->tw || !t->twi) {
        if (t) {
            delete[] t->tw;
            delete[] t->twi;
            delete t;
        }
        ErrorMessage("TransformTwiddleCreate : cannot allocate memory for the twiddles of size 2^%d\n", m);
        return -1;
    }
    TransformCalcTwiddle(t->tw, size, 0);
    TransformCalcTwiddle(t->twi, size, 1);
    twiddle[m] = t;
    Used_Twiddles[m] = 1;
    return 1;
}

void TransformTwiddleDestroy(int m) {
    if (m < 0 || m >= TRANSFORM_MAX_LOG2 || !Used_Twiddles[m]) return;
    delete[] twiddle[m]->tw;
    delete[] twiddle[m]->twi;
    delete twiddle[m];
    twiddle[m] = nullptr;
    Used_Twiddles[m] = 0;
}

void TransformDestroyAllTwiddles() {
    for (int m = 0; m < TRANSFORM_MAX_LOG2; m++) TransformTwiddleDestroy(m);
}

static void TransformScale(unsigned n, int mode, double fs, TComplex* x) {
    // Forward results are divided by fs and inverse results are multiplied by fs/n; for example n
    // = 4 and fs = 2 give a factor of 0.5 for the inverse.
    const double scale = (mode == 0) ? 1.0 / fs : fs / n;
    for (unsigned i = 0; i < n; i++) {
        x[i].re *= scale;
        x[i].im *= scale;
    }
}

bool TransformFFT(unsigned n, int mode, double fs, TComplex* x) {
    // Only powers of two that the twiddle cache covers.
    if (n == 0 || (n & (n - 1)) != 0 || n > (1u << (TRANSFORM_MAX_LOG2 - 1))) {
        ErrorMessage("TransformFFT : transform size %u is not a power of two from 1 to 524288\n", n);
        return false;
    }
    // m becomes log2 n; the bound above keeps m below TRANSFORM_MAX_LOG2, so twiddle[m] is in
    // range. n = 1 gives m = 0, which means no stages and scaling only.
    int m = 0;
    while ((1u << m) < n) m++;
    if (!Used_Twiddles[m] && TransformTwiddleCreate(m) < 0) return false;
    const TComplex* w = (mode == 0) ? twiddle[m]->tw : twiddle[m]->twi;

    // Decimation in frequency; indices are 0-based here.
    unsigned le = n, step = 1;
    // Each stage turns blocks of le points into sums in the upper half and twiddled differences in
    // the lower half; step doubles every stage, so w[step*j] equals e^(∓2πij/le) while only the
    // size-n table is kept. The output comes out in bit-reversed order.
    for (int stage = 0; stage < m; stage++) {
        const unsigned le2 = le / 2;
        // j = 0 has a twiddle of 1, so these butterflies skip the multiplication.
        for (unsigned i = 0; i < n; i += le) {
            const unsigned ip = i + le2;
            const TComplex t = ComplexAdd(&x[i], &x[ip], 1);
            x[ip] = ComplexAdd(&x[i], &x[ip], -1);
            x[i] = t;
        }
        // The last stage (le = 2) has only j = 0.
        if (le2 != 1) {
            for (unsigned j = 1; j < le2; j++) {
                const TComplex u = w[step * j];
                for (unsigned i = j; i < n; i += le) {
                    const unsigned ip = i + le2;
                    const TComplex t = ComplexAdd(&x[i], &x[ip], 1);
                    const TComplex d = ComplexAdd(&x[i], &x[ip], -1);
                    x[ip] = ComplexMult(&u, &d);
                    x[i] = t;
                }
            }
        }
        le = le2;
        step *= 2;
    }

    // Bit-reversed reordering (1-based counters as in the classic form).
    unsigned j = 1;
    // Swapping only when i < j exchanges each pair once; for n = 8, index 1 (001) swaps with 4
    // (100) and index 3 (011) swaps with 6 (110).
    for (unsigned i = 1; i < n; i++) {
        if (i < j) {
            const TComplex t = x[i - 1];
            x[i - 1] = x[j - 1];
            x[j - 1] = t;
        }
        // Adds one to j in bit-reversed form: leading set bits are cleared from the top down, then
        // the first clear bit is set.
        unsigned k = n / 2;
        while (k < j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }

    TransformScale(n, mode, fs, x);
    return true;
}

// w is n-element scratch space; every output needs all the inputs, so results collect in w and are
// copied back into x.
void TransformDFT(unsigned n, int mode, double fs, TComplex* x, TComplex* w) {
    if (n == 0) return;
    const double sign = (mode == 0) ? -1.0 : 1.0;
    for (unsigned k = 0; k < n; k++) {
        double sr = 0.0, si = 0.0;
        for (unsigned j = 0; j < n; j++) {
            // Reduce the index product first so the angle stays accurate.
            const double ang = sign * 2.0 * M_PI * (double)(((unsigned long long)k * j) % n) / n;
            // For n = 4 and k = j = 3 the reduced product is 1, so the angle is ∓π/2 rather than
            // ∓9π/2.
            const double c = std::cos(ang), s = std::sin(ang);
            sr += x[j].re * c - x[j].im * s;
            si += x[j].re * s + x[j].im * c;
        }
        w[k].Set(sr, si);
    }
    for (unsigned k = 0; k < n; k++) x[k] = w[k];
    TransformScale(n, mode, fs, x);
}
