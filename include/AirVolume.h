#ifndef ORVEX_AIRVOLUME_H
#define ORVEX_AIRVOLUME_H

#include <cstdint>
#include <vector>

#include "TPlane.h"
#include "TPoint3D.h"

// The air around given points (the sources of a room), measured on a grid
// of cubic cells, apart from any judgement of which spaces the planes close
// in: a second opinion on the volume from polygons.
//
// The grid covers a given box (the room's) with a margin of two cells, in a
// frame whose origin is the box's corner, so that a room 10 km from the
// origin is measured as near it. Its cell size follows from the box and a
// budget of cells (kCellBudget), never below kMinCell. Every triangle of
// every plane blocks the cells that come within kTolerance of it (gaps of up
// to 2 mm are closed, as the planes are joined). A flood from the cells of
// the points through the unblocked cells, face to face, then reaches the
// cells that lie wholly in the points' air.
//
// The bound: the air lies between the cells reached (each wholly air) and
// those together with the blocked cells that touch them, face, edge or
// corner (the cells that the planes cross at the air's border). It holds
// for a room whose passages and air layers are at least two cells wide; the
// air of a layer thinner than two cells between planes is not counted.
// An opening narrower than a cell closes to the flood; when the air reached
// comes short of a volume wanted, such openings are looked for past the
// free edges of planes (FollowOpenings), and the pockets of air they join
// are counted. A flood that reaches the border of the grid has left the
// room through a gap: the air is not closed in.
//
// Cost: the cells of the budget (a byte each, and a stack of at most four
// bytes each) and, per triangle, the cells along it: a twentieth of a
// second or so for a room of any size; the search for openings, up to a
// second more, with four bytes more per cell.
class AirVolume {
public:
    // Gaps this wide are closed.
    static constexpr double kTolerance = 0.002;
    // Cells of the grid, at most (a little more where the box is thin).
    static constexpr double kCellBudget = 4.0e6;
    // The smallest cell edge, metres.
    static constexpr double kMinCell = 0.01;
    // A volume agrees with the measure when it lies within the bound, give
    // or take this share of it (the rounding of the drawing, the cells a
    // sharp corner holds).
    static constexpr double kMargin = 0.01;
    // Openings narrower than a cell are looked for with at most this many
    // distances from points to triangles (a second or so).
    static constexpr double kOpeningSearch = 5.0e7;

    // Measures the air around `from` (points in the room, which may lie on
    // a plane: the nearest free cell they see is taken) over the box
    // [lo, hi], whatever lies outside it, planes[0 .. count-1] as its
    // boundaries (planes without triangles stand for nothing). When the
    // air reached comes short of the volume `want`, the pockets of air
    // beside it that an opening narrower than a cell joins to it are
    // looked for and counted (see FollowOpenings).
    void Measure(TPlane* const* planes, unsigned int count, const std::vector<TPoint3D>& from, const TPoint3D& lo,
                 const TPoint3D& hi, double want = 0.0);

    // A point gave the flood a cell to start from.
    bool Measured() const { return measured_; }
    // The flood reached the border of the grid.
    bool Leaks() const { return leaks_; }
    // The bound, m3: the cells reached, and those with the blocked cells
    // that touch them.
    double Lower() const { return lower_; }
    double Upper() const { return upper_; }
    // The edge of a cell, m.
    double Cell() const { return cell_; }
    // Whether `volume` (m3) agrees: the air was measured, is closed in, and
    // volume lies within the bound widened by kMargin either way.
    bool Agrees(double volume) const;
    // The bound widened by kMargin.
    double LowestAgreeing() const { return lower_ * (1.0 - kMargin); }
    double HighestAgreeing() const { return upper_ * (1.0 + kMargin); }

private:
    // Calls f(cell, true) for each cell near triangle a b c (in the grid's
    // frame), and f(cell, false) for those of them that come within
    // kTolerance of it, where the first call returned true.
    template <class F>
    void EachCellTouched(const double* a, const double* b, const double* c, F&& f) const;
    // Blocks the cells that come within kTolerance of triangle a b c.
    void Block(const double* a, const double* b, const double* c);
    // The bound from the cells reached and the blocked cells beside them.
    void Count();
    // Openings narrower than a cell: where the edge of a triangle in a
    // blocked cell beside the air reached stands more than half the
    // tolerance clear of every other triangle, the air passes around it;
    // a pocket of unreached cells that a point just off that edge sees
    // along a segment that crosses no triangle, as it sees a cell reached,
    // is joined to the air, and so on from there.
    void FollowOpenings(TPlane* const* planes, unsigned int count);
    // The cell at which the flood starts for point p (frame), or -1.
    long long Seed(const double* p, TPlane* const* planes, unsigned int count) const;
    size_t Index(long long i, long long j, long long k) const { return (size_t)((k * ny_ + j) * nx_ + i); }

    std::vector<uint8_t> cells_;
    std::vector<size_t> blocked_;  // the cells blocked, each once
    long long nx_ = 0, ny_ = 0, nz_ = 0;
    double cell_ = 0.0, origin_[3] = {0.0, 0.0, 0.0};
    double lower_ = 0.0, upper_ = 0.0;
    bool measured_ = false, leaks_ = false;
};

#endif
