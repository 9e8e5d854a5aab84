// How finely a drawing's coordinates are written, and the distances the
// room's judgement takes as "the same" from that.
#include "DrawingPrecision.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// Whether x is a multiple of q, to within the precision of a double at
// its magnitude (x was read from text as the double nearest the number
// written; n q is computed, rounded once more).
bool MultipleOf(double x, double q) {
    const double n = std::nearbyint(x / q);
    const double allowed = 8.0 * DBL_EPSILON * std::max(std::fabs(x), std::fabs(n * q));
    return std::fabs(x - n * q) <= allowed;
}

}  // namespace

DrawingPrecision DrawingPrecision::Of(TPlane* const* planes, unsigned int count) {
    std::vector<double> coordinates;
    double largest = 0.0;
    for (unsigned int i = 0; i < count; i++) {
        const TPlane* pl = planes[i];
        if (!pl || pl->NumTriang == 0) continue;
        for (unsigned int j = 0; j < pl->NumVert; j++) {
            const TPoint3D p = pl->GetVertex((int)j);
            for (double c : {p.x, p.y, p.z}) {
                if (!std::isfinite(c)) continue;
                coordinates.push_back(c);
                largest = std::max(largest, std::fabs(c));
            }
        }
    }
    DrawingPrecision p;
    // The precision of a double at the coordinates' magnitude.
    const double own = DBL_EPSILON * std::max(largest, 1.0);
    p.quantum_ = own;
    // Most coordinates, not all: the corners that the planes moved onto
    // their own plane (the fourth corner of a quad off the plane of the
    // first three) are no longer as written.
    const double most = kWrittenShare * (double)coordinates.size();
    for (int d = 0; d <= kFinestDecimals && !coordinates.empty(); d++) {
        const double q = std::pow(10.0, -d);
        // A quantum as fine as the doubles themselves tells nothing.
        if (q <= 16.0 * own) break;
        size_t fit = 0;
        for (double c : coordinates) fit += MultipleOf(c, q) ? 1 : 0;
        if ((double)fit >= most) {
            // A grid of a millimetre or coarser is what the room was drawn
            // on (whole metres, centimetres), not a rounding of it.
            if (d >= kCoarsestDecimals) {
                p.quantum_ = q;
                p.decimals_ = d;
            }
            break;
        }
    }
    return p;
}

DrawingPrecision DrawingPrecision::Written(int decimals) {
    DrawingPrecision p;
    p.decimals_ = decimals >= 0 && decimals <= kFinestDecimals ? decimals : -1;
    p.quantum_ = p.decimals_ >= 0 ? std::pow(10.0, -p.decimals_) : 0.0;
    return p;
}

double DrawingPrecision::CornerError() const { return 0.5 * std::sqrt(3.0) * quantum_; }

double DrawingPrecision::SamePoint(double exact) const {
    // Two roundings of one point lie up to twice the corner's error apart.
    return std::min(kClosing, std::max(exact, 4.0 * CornerError()));
}

double DrawingPrecision::SamePlane(double exact) const {
    // A corner off by its own error, from a plane whose corners are off by
    // theirs, seen from about twice the plane's width away.
    return std::min(kClosing, std::max(exact, 6.0 * CornerError()));
}
