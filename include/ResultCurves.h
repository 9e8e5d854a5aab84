#ifndef ORVEX_RESULTCURVES_H
#define ORVEX_RESULTCURVES_H

// The curves that the desktop program's result pages draw from a room's
// results: their order and colours, the five views of a summed impulse
// response and the band parameters. Free of any toolkit so that it can be
// checked without a display.

#include <string>
#include <vector>

#include "PlotMath.h"
#include "TPoint3D.h"

class TMonoParams;

// Colour number n mod 55 of the curve colour cycle, each component 0..255.
// Every colour stands out on the white plot: none is black or a shade near it.
struct CurveColour {
    unsigned char r, g, b;
};
CurveColour ResultCurveColour(unsigned n);

// Curve order: sources, then receivers, then each receiver's channels.
// channels[r] is receiver r's channel count. Index of the curve of source s,
// receiver r, channel 0.
unsigned ResultFirstCurve(const std::vector<unsigned>& channels, unsigned s, unsigned r);

// The name of a curve in the plots' legends: the pair as the pair grids
// label it, "S01-R02", and the channel of a receiver with more than one,
// "S01-R02 ch 2" (channel numbers from 1).
std::string ResultCurveName(unsigned s, unsigned r, unsigned c, unsigned channels);

// Views of a summed impulse response.
enum ResponseView {
    ViewPressureLin = 0,        // the pressure as it is
    ViewPressureLog = 1,        // 10 log10(|p| + 1e-7)
    ViewDecay = 2,              // the backward-integrated energy in dB
    ViewDecayNormalized = 3,    // the same minus its own maximum
    ViewFrequencyResponse = 4,  // magnitude of the spectrum in dB
};

// Points of one view of a response of L samples at the rate fs. Views 0 to 3
// give L points at t = k / fs. View 4 gives the spectrum (see
// ResponseSpectrum). Any other view gives no points.
std::vector<TPoint3D> ResponseViewPoints(int view, const float* v, unsigned L, float fs);

// The y values of views 0 to 3 (L values).
std::vector<float> ResponseViewValues(int view, const float* v, unsigned L);

// Transform size of the frequency view: the smallest power of two at least
// twice L (2 for L of 0 or 1).
unsigned long ResponseSpectrumSize(unsigned L);
// Bin step of the frequency view for a transform of N points: N / 8192, at
// least 1.
unsigned long ResponseSpectrumStep(unsigned long N);
// Magnitude spectrum of the response, zero-padded to ResponseSpectrumSize(L)
// points and scaled by 1 / fs: up to 4096 points (f in Hz, 10 log10(|X| +
// 1e-7)), one every ResponseSpectrumStep bins from 0 Hz to below fs / 2.
// No points when the transform would exceed 2^28 points or its memory
// cannot be had.
std::vector<TPoint3D> ResponseSpectrum(const float* v, unsigned L, float fs);

// Axes of a view: time in seconds (frequency in Hz for the spectrum) against
// the pressure in Pa or its level in dB.
PlotAxis ResponseViewXAxis(int view);
PlotAxis ResponseViewYAxis(int view);

// Axes of the band parameters: the room's bands, labelled with their centre
// frequencies, against the unit of parameter p (s, dB, %, ms).
PlotAxis ResultParameterXAxis(unsigned bands);
PlotAxis ResultParameterYAxis(int p);

// Band parameter p of a pair (0 T60, 1 T30, 2 T20, 3 EDT, 4 C80, 5 D50,
// 6 SPL_A, 7 SPL, 8 CT); NaN for any other p.
float ResultParameter(const TMonoParams& m, int p);

#endif
