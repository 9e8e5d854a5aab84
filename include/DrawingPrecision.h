#ifndef ORVEX_DRAWINGPRECISION_H
#define ORVEX_DRAWINGPRECISION_H

#include "TPlane.h"

// How finely a drawing's coordinates are written, and the distances the
// judgement of its rooms takes as "the same point", "the same plane" and
// "the same line" because of it. This is the one place those distances
// come from.
//
// Exporters and users write coordinates with a fixed number of decimals,
// so every coordinate is a multiple of a quantum q = 10^-d, give or take
// the precision of a double at its magnitude (a room 10 km from the origin
// written with four decimals is still a multiple of 0.0001), apart from
// the corners the planes moved onto their own plane. Rounding moves
// each coordinate of a corner by up to q/2, so a corner moves by up to
// sqrt(3)/2 q, two corners written for one point lie up to sqrt(3) q
// apart, and the triangles of one face cut apart by an exporter lie a few
// q off one another's planes. A drawing written finer than six decimals,
// or not rounded at all, is judged as an exact one (the distances below
// never fall under those that the arithmetic of an exact drawing needs);
// none of them ever exceeds the gap that is closed (kClosing: the 2 mm the
// README promises).
class DrawingPrecision {
public:
    // Gaps this wide are closed.
    static constexpr double kClosing = 0.002;
    // The finest quantum looked for: 10^-kFinestDecimals.
    static constexpr int kFinestDecimals = 9;
    // Coordinates that are whole millimetres (or centimetres, metres) are
    // drawn on that grid, not rounded to it: such a drawing is exact.
    static constexpr int kCoarsestDecimals = 4;
    // The share of the coordinates that must be multiples of the quantum:
    // a plane moves a corner off its plane onto it (the fourth corner of a
    // quad), and that corner is then no longer as written.
    static constexpr double kWrittenShare = 0.6;

    // The precision of the corners of planes[0 .. count-1] (planes without
    // triangles take no part).
    static DrawingPrecision Of(TPlane* const* planes, unsigned int count);
    // A drawing written with `decimals` decimals (fewer than 0: exactly).
    static DrawingPrecision Written(int decimals);

    // The quantum q: the coarsest 10^-d that most coordinates are multiples
    // of (kWrittenShare), or the precision of a double at the coordinates'
    // magnitude where none is or where d is under kCoarsestDecimals.
    double Quantum() const { return quantum_; }
    // The number of decimals d, or -1 where the coordinates are not rounded
    // to at most kFinestDecimals.
    int Decimals() const { return decimals_; }

    // How far the rounding moves a corner, at most.
    double CornerError() const;
    // Corners this near are one point (two roundings of one point, with
    // room to spare); never under `exact`, what the same test takes for an
    // exact drawing.
    double SamePoint(double exact) const;
    // A corner this near the plane of a neighbouring face of one surface
    // lies in it: its own rounding and that of the corners that set the
    // neighbour's plane, seen from across the face (a face's triangles, a
    // quad turned in plan). Never under `exact`.
    double SamePlane(double exact) const;

private:
    double quantum_ = 0.0;
    int decimals_ = -1;
};

#endif
