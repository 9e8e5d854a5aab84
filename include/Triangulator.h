#ifndef ORVEX_TRIANGULATOR_H
#define ORVEX_TRIANGULATOR_H

#include <array>
#include <vector>

// Constrained Delaunay triangulation of a simple polygon given by its outline
// in a 2-D frame. Only the faces inside the outline are returned, as triples
// of indices into the outline (counter-clockwise in the frame); no points are
// added, so a simple polygon of N vertices gives N - 2 triangles.
enum class TriangulatorStatus {
    Ok,
    TooFewPoints,      // fewer than three points
    NotFinite,         // a coordinate is NaN or infinite
    RepeatedPoint,     // two outline points coincide
    SelfIntersecting,  // two edges cross, touch or overlap
    Failed             // the triangulation did not yield N - 2 inner faces
};

TriangulatorStatus TriangulatePolygon(const std::vector<std::array<double, 2>>& outline,
                                      std::vector<std::array<unsigned, 3>>& triangles);

// Short English description of a status, for messages.
const char* TriangulatorStatusText(TriangulatorStatus status);

#endif
