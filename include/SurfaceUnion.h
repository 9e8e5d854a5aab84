#ifndef ORVEX_SURFACEUNION_H
#define ORVEX_SURFACEUNION_H

#include <array>
#include <vector>

// The surface that triangles lying in one plane cover together, in that
// plane's 2-D frame: the triangles of a face that a modelling program cut
// into fans, slivers and T-junctions give the face's outline again.
//
// The union is exact. What exact arithmetic leaves of the cut is then taken
// away: corners within `within` of the line through their neighbours, and
// parts thinner than `thin` (the crack between two triangles that meet a
// hair apart at a T-junction, a sliver hanging off a corner). A surface
// around a hole wider than that is cut in two through the hole, so that
// every outline is a simple polygon without holes; the two halves meet
// along the cut.
using SurfacePoint = std::array<double, 2>;
using SurfaceTriangle = std::array<SurfacePoint, 3>;
using SurfaceOutline = std::vector<SurfacePoint>;

// The outlines, counter-clockwise, of the surface covered by `triangles`
// (either orientation; triangles without area add nothing). Empty when they
// cover nothing thicker than `thin`.
std::vector<SurfaceOutline> JoinSurface(const std::vector<SurfaceTriangle>& triangles, double within, double thin);

// Drops the corners an outline can do without (within `within` of the
// segment between its neighbours, or the tip of a spike that thin),
// stepping back after each so that a run of them goes whole.
void DropStraightCorners(SurfaceOutline& outline, double within);

#endif
