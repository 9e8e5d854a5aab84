#ifndef ORVEX_TTRANSFORM_H
#define ORVEX_TTRANSFORM_H

// Self-contained radix-2 FFT with a process-wide cache of twiddle tables.
// The cache has no lock: transforms run on one thread at a time, and a size
// is never destroyed while a transform of that size runs.

#include "TComplex.h"

// Number of cache entries: sizes 2^0 .. 2^19.
const int TRANSFORM_MAX_LOG2 = 20;

struct twiddle_st {
    TComplex* tw;   // forward table, 2^m values
    TComplex* twi;  // inverse table, 2^m values
};

extern twiddle_st* twiddle[TRANSFORM_MAX_LOG2];
extern int Used_Twiddles[TRANSFORM_MAX_LOG2];

// In-place transform of x[0..n). mode 0 is the forward transform (scaled by
// 1/fs), any other value the inverse (scaled by fs/n), so that the inverse of
// a forward transform with the same fs returns the input.
// n must be a power of two from 1 to 2^19; any other size is refused with a
// message, x is left untouched and false is returned.
bool TransformFFT(unsigned n, int mode, double fs, TComplex* x);

// Builds the tables of size 2^m unless they exist: 1 when built, 0 when they
// already existed, -1 (with a message) when m is outside 0..19 or the memory
// cannot be had.
int TransformTwiddleCreate(int m);
// tw[i] = W^i for i < n, W = e^(-2*pi*i/n) for mode 0, e^(+2*pi*i/n) otherwise,
// formed by repeated multiplication.
void TransformCalcTwiddle(TComplex* tw, unsigned n, int mode);
void TransformTwiddleDestroy(int m);
void TransformDestroyAllTwiddles();

// Direct discrete Fourier transform of x[0..n) for any n >= 1, with the same
// direction and scaling rules as TransformFFT. w is the caller's work array of
// n values; the result is written back into x.
void TransformDFT(unsigned n, int mode, double fs, TComplex* x, TComplex* w);

#endif
