#ifndef ORVEX_TEST_ROOMCUTTING_H
#define ORVEX_TEST_ROOMCUTTING_H

#include <cstdint>
#include <random>
#include <vector>

#include "RoomShapes.h"

// Rooms as modelling programs export them: every polygon a triangle, faces
// cut into fans over vertices a fraction of a millimetre to a few
// millimetres apart, slivers along edges, and neighbouring faces cut
// differently, so that a vertex of one lies on the edge of the other
// (T-junctions). The same seed gives the same cut on every platform.

// Draws from std::mt19937 with distributions of its own, so that a seed
// gives the same numbers whatever the standard library.
class CutRandom {
public:
    explicit CutRandom(unsigned seed) : engine_(seed) {}
    // Uniform in [0, 1), of 53 bits.
    double Unit();
    double Uniform(double a, double b) { return a + (b - a) * Unit(); }
    // Uniform in 0 .. n - 1 (n > 0).
    unsigned Below(unsigned n);
    bool Chance(double p) { return Unit() < p; }

private:
    std::mt19937 engine_;
};

// The polygon with `spacings.size()` vertices inserted on its edge from
// corner `edge` to the next, the first `from` metres from that corner and
// each further one the next spacing on.
Poly WithVerticesOnEdge(const Poly& polygon, size_t edge, double from, const std::vector<double>& spacings);
// The triangles of a fan from corner `apex` over every other corner of the
// polygon, in its turning sense; triangles of no area (over corners in line
// with the apex) are left out. The polygon must be seen whole from the apex.
std::vector<Poly> Fan(const Poly& polygon, size_t apex);
// The triangles of the polygon cut by clipping ears, beginning the search
// at corner `start`: any simple polygon, corners in line included.
std::vector<Poly> EarTriangles(const Poly& polygon, size_t start);
// Cuts from the polygon the sliver between the edge that ends at corner
// `corner` and a point on the edge that begins there, `width` from it, and
// returns it; the polygon keeps the rest (the corner moved to that point).
// The corner must be convex.
Poly CutCornerSliver(Poly& polygon, size_t corner, double width);
// Cuts from the polygon a sliver `width` wide at its tip over the edge from
// corner `edge` to the next (its tip over the middle of the edge, into the
// polygon), and returns it; the polygon keeps the rest, with the tip as a
// corner.
Poly CutEdgeSliver(Poly& polygon, size_t edge, double width);

// Each plane cut as an exporter would: runs of vertices 0.1 to 3 mm apart on
// some of its edges (neighbours that share an edge are cut independently,
// so their vertices do not meet), a sliver 0 to 2 mm wide at a corner or
// along an edge, and the rest cut into triangles by a fan from a corner or
// by clipping ears. Every polygon that comes out is a triangle, turned as
// the plane it came from.
std::vector<Poly> CutAsExported(const std::vector<Poly>& planes, unsigned seed);

// Where an exported room stands: turned about z, then tilted about x, then
// turned about z again (spun), then moved; its coordinates written as text
// with six decimals (or `decimals`; fewer than 0: kept as computed), as a
// modelling program writes them, and read back as a project file reads them.
struct RoomPose {
    double turnDegrees = 0.0, tiltDegrees = 0.0;
    TPoint3D shift;
    double spinDegrees = 0.0;
    int decimals = 6;
    TPoint3D Of(const TPoint3D& p) const;
    std::vector<Poly> Of(const std::vector<Poly>& planes) const;
};
// The coordinate as written with six decimals (or `decimals`) and read back.
double AsWritten(double coordinate);
double AsWritten(double coordinate, int decimals);
// 30 degrees about z, tilted 10 degrees, 10 km from the origin.
RoomPose TurnedFarAway();
// Only moved, along (3, 4, 0) / 5, `metres` from the origin.
RoomPose MovedBy(double metres);

// A mesh's own volume: the sum of the signed volumes of the tetrahedra of
// its triangles (fanned) with the origin taken at `about`.
double MeshVolume(const std::vector<Poly>& mesh, const TPoint3D& about);

// A closed ellipsoid of semi-axes a, b, c about `centre`, of about
// `triangles` triangles (their normals pointing out): a latitude-longitude
// mesh, or the convex hull of random points on its surface.
std::vector<Poly> RegularEllipsoid(double a, double b, double c, const TPoint3D& centre, unsigned triangles);
std::vector<Poly> RandomEllipsoid(double a, double b, double c, const TPoint3D& centre, unsigned triangles,
                                  unsigned seed);

#endif
