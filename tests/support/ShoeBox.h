#ifndef ORVEX_TEST_SHOEBOX_H
#define ORVEX_TEST_SHOEBOX_H

#include <utility>
#include <vector>

#include "TRoom.h"

// A plane through the given corners, repaired and triangulated, on plane layer `layer`.
TPlane MakePlane(const std::vector<TPoint3D>& corners, int layer = 0);

// Fills an empty room with one material (absorption abs and scattering dif
// in every band), one plane layer using it ("walls") and the six planes of
// the box [0, X] x [0, Y] x [0, Z], every normal pointing outwards, in the
// order floor, ceiling, y = 0, y = Y, x = 0, x = X.
void BuildShoeBox(TRoom& room, double X, double Y, double Z, float abs, float dif);

// Replaces the room's planes by those of an upright prism of height h over
// the polygon `outline` (x, y corners in order; floor at z = 0), on the
// room's first plane layer: the floor, the ceiling, then one wall per side,
// from the side outline[0] to outline[1] on.
void ReplaceByPrism(TRoom& room, const std::vector<std::pair<double, double>>& outline, double h);

// Adds a receiver of radius r at p (no layer).
void AddTestReceiver(TRoom& room, TPoint3D p, double r);

#endif
