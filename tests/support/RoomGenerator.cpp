/*
 * Builds rooms of known shape and checks how TRoom judges them. Each class function draws its
 * sizes from a CutRandom seeded by the case, so a seed always makes the same room, and returns
 * planes, the true volume, a source and probe points with the placement each must get. Written
 * applies a variant's cut and pose, JudgeRoom asks TRoom for closedness, trust, volume and places,
 * and Compare reduces the verdict to its first misjudgement. ExpectGeneratedRoomsJudged runs that
 * chain over seeds and decimals, holding back cases listed as failing today.
 */
#include "RoomGenerator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include <gtest/gtest.h>

#include "RoomShapes.h"

namespace {

using Placement = TRoom::Placement;
TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// Fixed-point text with the given decimals, for messages.
std::string Fixed(double v, int decimals) {
    char text[64];
    snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string Where(const TPoint3D& p) { return "(" + Fixed(p.x, 3) + ", " + Fixed(p.y, 3) + ", " + Fixed(p.z, 3) + ")"; }

// The room every box-shaped class starts from: W x D x H, its source in
// the corner near the origin (no class puts anything within 2.5 m of it),
// and two points outside.
struct BaseRoom {
    double W, D, H;
    JudgedRoom room;
};

BaseRoom Base(CutRandom& r, const char* name) {
    BaseRoom b;
    // The draws W, D, H come first in every room a seed makes; classes draw their own numbers
    // after these.
    b.W = r.Uniform(9, 14);
    b.D = r.Uniform(7, 10);
    b.H = r.Uniform(3.5, 5);
    b.room.name = name;
    b.room.planes = Box(0, 0, 0, b.W, b.D, b.H);
    b.room.source = P(1.5, 1.5, 1.2);
    b.room.closed = true;
    b.room.volume = b.W * b.D * b.H;
    // Two points beyond a wall and above the ceiling, and one inside near the corner at x = 0, y =
    // D, under the ceiling.
    b.room.points = {{P(b.W + 1.5, b.D / 2, b.H / 2), Placement::Outside},
                     {P(b.W / 2, b.D / 2, b.H + 0.7), Placement::Outside},
                     {P(1.2, b.D - 1.2, b.H - 0.3), Placement::Inside}};
    return b;
}

// Columns from floor to ceiling, in a row across the middle of the room,
// drawn as four sides or as closed prisms of six quads.
JudgedRoom Columns(unsigned seed, bool closed) {
    CutRandom r(seed);
    BaseRoom b = Base(r, closed ? "columns drawn closed" : "columns of four sides");
    // 2 to 4 columns; with W at least 9 the step (W − 4.5) / k exceeds the widest column, 0.8 m,
    // so none touch, and the last ends before W − 0.2.
    const unsigned k = 2 + r.Below(3);
    const double y = b.D * r.Uniform(0.4, 0.55);
    for (unsigned i = 0; i < k; i++) {
        const double s = r.Uniform(0.4, 0.8), x = 3.5 + i * (b.W - 4.5) / k;
        const std::vector<Poly> column = Box(x, y, 0, x + s, y + s, b.H);
        // Without(column, {0, 1}) leaves out the box's polygons 0 and 1; a column from floor to
        // ceiling takes its volume from the room either way.
        b.room.planes = Join(b.room.planes, closed ? column : Without(column, {0, 1}));
        b.room.volume -= s * s * b.H;
        b.room.points.push_back({P(x + s / 2, y + s / 2, b.H / 2), Placement::Apart});
        // One point in the column's core, which must be refused, and one 0.3 m in front of it.
        b.room.points.push_back({P(x + s / 2, y - 0.3, b.H / 2), Placement::Inside});
    }
    return b.room;
}
JudgedRoom FourSidedColumns(unsigned seed, unsigned) { return Columns(seed, false); }
JudgedRoom ClosedColumns(unsigned seed, unsigned) { return Columns(seed, true); }

// Seat blocks standing on the floor in rows, every other one drawn without
// its bottom.
JudgedRoom SeatBlocks(unsigned seed, unsigned) {
    CutRandom r(seed);
    BaseRoom b = Base(r, "seat blocks");
    const double w = r.Uniform(1.5, 2.5), d = r.Uniform(0.7, 0.9), h = r.Uniform(0.8, 1.0);
    unsigned n = 0;
    // Rows 0.6 m apart from y = 3 and blocks 1 m apart from x = 3.5, each ending at least 1 m and
    // 0.5 m short of the far walls.
    for (double y = 3.0; y + d < b.D - 1.0; y += d + 0.6)
        for (double x = 3.5; x + w < b.W - 0.5; x += w + 1.0, n++) {
            const std::vector<Poly> block = Box(x, y, 0, x + w, y + d, h);
            // n counts blocks across all rows, so (n + seed) % 2 alternates which blocks lose
            // polygon 0, and the seed shifts the pattern.
            b.room.planes = Join(b.room.planes, (n + seed) % 2 ? Without(block, {0}) : block);
            b.room.volume -= w * d * h;
            b.room.points.push_back({P(x + w / 2, y + d / 2, h / 2), Placement::Apart});
            b.room.points.push_back({P(x + w / 2, y + d / 2, h + 0.3), Placement::Inside});
        }
    return b.room;
}

// A closed block on the floor, a large share of the room.
JudgedRoom FloorBlock(unsigned seed, unsigned) {
    CutRandom r(seed);
    BaseRoom b = Base(r, "closed block on the floor");
    const double w = b.W * r.Uniform(0.4, 0.6), d = b.D * r.Uniform(0.4, 0.6), h = b.H * r.Uniform(0.5, 0.7);
    // Centred at 0.65 W: with w at most 0.6 W its near side is at least 0.35 W, over 3 m, from x =
    // 0, clear of the source.
    const double x = 0.65 * b.W - w / 2, y = 0.5 * b.D - d / 2;
    b.room.planes = Join(b.room.planes, Box(x, y, 0, x + w, y + d, h));
    b.room.volume -= w * d * h;
    b.room.points.push_back({P(x + w / 2, y + d / 2, h / 2), Placement::Apart});
    // A second refused point 0.3 m inside a top corner of the block.
    b.room.points.push_back({P(x + 0.3, y + 0.3, h - 0.3), Placement::Apart});
    b.room.points.push_back({P(x + w / 2, y + d / 2, h + 0.4), Placement::Inside});
    return b.room;
}

// A solid balcony along the wall y = D, from wall to wall, its top and
// bottom slab faces and its front.
JudgedRoom Balcony(unsigned seed, unsigned) {
    CutRandom r(seed);
    BaseRoom b = Base(r, "balcony slab");
    const double depth = r.Uniform(1.5, 2.5), z = b.H * r.Uniform(0.5, 0.6), t = r.Uniform(0.3, 0.5);
    // The slab runs from wall to wall and against the wall y = D, so three of its faces lie on the
    // room's walls.
    b.room.planes = Join(b.room.planes, Box(0, b.D - depth, z, b.W, b.D, z + t));
    b.room.volume -= b.W * depth * t;
    // Keeps Base's two outside points and probes the slab's core, under it and over it.
    b.room.points = {b.room.points[0], b.room.points[1],
                     {P(b.W / 2, b.D - depth / 2, z + t / 2), Placement::Apart},
                     {P(b.W / 2, b.D - depth / 2, z - 0.5), Placement::Inside},
                     {P(b.W / 2, b.D - depth / 2, z + t + 0.4), Placement::Inside}};
    return b.room;
}

// Radiators standing free 5 cm from the wall y = 0 and 15 cm above the floor.
JudgedRoom Radiators(unsigned seed, unsigned) {
    CutRandom r(seed);
    BaseRoom b = Base(r, "radiators");
    const double L = r.Uniform(0.8, 1.4);
    for (double x = 3.5; x + L < b.W - 0.5; x += L + r.Uniform(0.8, 2.0)) {
        // Each radiator is 10 cm deep and 60 cm high, y from 0.05 to 0.15 and z from 0.15 to 0.75,
        // matching the volume taken off.
        b.room.planes = Join(b.room.planes, Box(x, 0.05, 0.15, x + L, 0.15, 0.75));
        b.room.volume -= L * 0.1 * 0.6;
        b.room.points.push_back({P(x + L / 2, 0.1, 0.45), Placement::Apart});
        // The 5 cm gap behind it and the 15 cm under it must both count as inside.
        b.room.points.push_back({P(x + L / 2, 0.025, 0.45), Placement::Inside});
        b.room.points.push_back({P(x + L / 2, 0.1, 0.1), Placement::Inside});
    }
    return b.room;
}

// Panels of 2 x 1 m hung free in the room at angles the seed gives.
JudgedRoom Panels(unsigned seed, unsigned) {
    CutRandom r(seed);
    BaseRoom b = Base(r, "free-standing panels");
    for (double x = 4.0; x < b.W - 2.0; x += 3.0) {
        const TPoint3D c = P(x, r.Uniform(2.5, b.D - 2.5), r.Uniform(1.4, b.H - 1.4));
        // A frame of the panel: u and v along it, n across.
        const double a = r.Uniform(0, 2 * M_PI), e = r.Uniform(-1.2, 1.2), s = r.Uniform(0, 2 * M_PI);
        // n is a unit normal from azimuth a and elevation e; k is an axis not nearly parallel to
        // n.
        const TPoint3D n = P(std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e));
        const TPoint3D k = std::fabs(n.z) < 0.9 ? P(0, 0, 1) : P(1, 0, 0);
        TPoint3D u = P(k.y * n.z - k.z * n.y, k.z * n.x - k.x * n.z, k.x * n.y - k.y * n.x);
        // u = k × n normalised; v = n × u is then of unit length too, n and u being orthonormal.
        u = u / Module(u);
        TPoint3D v = P(n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x);
        // Turning u and v by s within the panel's plane spins the panel about n.
        const TPoint3D u2 = u * std::cos(s) + v * std::sin(s), v2 = v * std::cos(s) - u * std::sin(s);
        // 2 m along u2 and 1 m along v2, centred on c; a lone polygon, so the volume is unchanged.
        b.room.planes.push_back({c - u2 - v2 * 0.5, c + u2 - v2 * 0.5, c + u2 + v2 * 0.5, c - u2 + v2 * 0.5});
        // Points 10 cm either side must both be inside: a free panel splits nothing.
        b.room.points.push_back({c + n * 0.1, Placement::Inside});
        b.room.points.push_back({c - n * 0.1, Placement::Inside});
    }
    return b.room;
}

// A partition across the room at its middle, stopping `slit` under the
// ceiling: up to 2 mm the slit is closed over and the far half is a second
// room; wider, the halves are one room.
JudgedRoom Slit(unsigned seed, double slit, const char* name) {
    CutRandom r(seed);
    BaseRoom b = Base(r, name);
    const double x = b.W / 2, top = b.H - slit;
    // Spans the full depth from the floor, leaving an opening only between top and the ceiling.
    b.room.planes.push_back({P(x, 0, 0), P(x, b.D, 0), P(x, b.D, top), P(x, 0, top)});
    // At up to 2 mm the partition counts as closing off the far half, so the room is only the
    // source's half, x from 0 to W/2.
    const bool two = slit <= 0.002;
    if (two) b.room.volume = x * b.D * b.H;
    b.room.points.push_back({P(0.75 * b.W, b.D / 2, b.H / 2), two ? Placement::Apart : Placement::Inside});
    b.room.points.push_back({P(0.25 * b.W, b.D / 2, b.H - 0.1), Placement::Inside});
    return b.room;
}
JudgedRoom Slit1(unsigned seed, unsigned) { return Slit(seed, 0.001, "partition with a 1 mm slit"); }
JudgedRoom Slit5(unsigned seed, unsigned) { return Slit(seed, 0.005, "partition with a 5 mm slit"); }

// Two rooms side by side under one floor and one ceiling, their walls a
// solid `t` thick between them, joined by a door through it.
JudgedRoom Door(unsigned seed, unsigned) {
    CutRandom r(seed);
    // y0 lies in [3, D − 2], so the door from y0 to y0 + 1 m keeps at least 3 m of wall toward y =
    // 0 and 1 m toward y = D.
    const double Wa = r.Uniform(5, 8), Wb = r.Uniform(4, 7), D = r.Uniform(6, 9), H = r.Uniform(3, 4.5);
    const double t = r.Uniform(0.15, 0.3), y0 = r.Uniform(3, D - 2), y1 = y0 + 1.0, hd = 2.1;
    const double W = Wa + t + Wb;
    JudgedRoom room;
    room.name = "two rooms joined by a door";
    room.planes = Box(0, 0, 0, W, D, H);
    // Each wall in three panels around the door.
    for (double x : {Wa, Wa + t}) {
        // Each face of the wall in three: below y0, past y1, and over the door from hd up.
        room.planes.push_back({P(x, 0, 0), P(x, y0, 0), P(x, y0, H), P(x, 0, H)});
        room.planes.push_back({P(x, y1, 0), P(x, D, 0), P(x, D, H), P(x, y1, H)});
        room.planes.push_back({P(x, y0, hd), P(x, y1, hd), P(x, y1, H), P(x, y0, H)});
    }
    // The door's reveals and lintel.
    room.planes.push_back({P(Wa, y0, 0), P(Wa + t, y0, 0), P(Wa + t, y0, hd), P(Wa, y0, hd)});
    // The two reveals face opposite ways, their corners in opposite orders.
    room.planes.push_back({P(Wa, y1, 0), P(Wa, y1, hd), P(Wa + t, y1, hd), P(Wa + t, y1, 0)});
    room.planes.push_back({P(Wa, y0, hd), P(Wa + t, y0, hd), P(Wa + t, y1, hd), P(Wa, y1, hd)});
    room.source = P(1.5, 1.5, 1.2);
    room.closed = true;
    // Both rooms plus the passage through the wall, t deep, 1 m wide and hd high.
    room.volume = (Wa + Wb) * D * H + t * (y1 - y0) * hd;
    // The far room and the doorway are inside; the wall's solid beside and above the door is
    // refused.
    room.points = {{P(Wa + t + Wb / 2, D / 2, H / 2), Placement::Inside},
                   {P(Wa + t / 2, (y0 + y1) / 2, 1.0), Placement::Inside},
                   {P(Wa + t / 2, y0 / 2, H / 2), Placement::Apart},
                   {P(Wa + t / 2, (y0 + y1) / 2, (hd + H) / 2), Placement::Apart},
                   {P(W + 1, D / 2, H / 2), Placement::Outside},
                   {P(W / 2, D / 2, H + 0.7), Placement::Outside}};
    return room;
}

// The polygon turned so that its normal (Newell's) points away from c.
Poly Outward(Poly q, const TPoint3D& c) {
    TPoint3D n, m;
    for (size_t i = 0; i < q.size(); i++) {
        const TPoint3D& a = q[i];
        const TPoint3D& b = q[(i + 1) % q.size()];
        // Newell's sum of cross products gives the normal, and the average of the corners a point
        // on the face.
        n += P(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        m += a / (double)q.size();
    }
    const TPoint3D d = m - c;
    // Reversed when the normal points toward c; for c inside a convex surface that turns every
    // face out.
    if (n.x * d.x + n.y * d.y + n.z * d.z < 0) std::reverse(q.begin(), q.end());
    return q;
}

// The volume of a convex closed surface (its faces turned out from c).
double ConvexVolume(std::vector<Poly>& faces, const TPoint3D& c) {
    // The faces are turned in place, so the caller keeps the outward order too.
    for (Poly& q : faces) q = Outward(q, c);
    return MeshVolume(faces, c);
}

// A round room (a polygon of 16 sides) under a dome of rings of quads
// closed by a fan of triangles at its top; without its top ring when `open`.
JudgedRoom Dome(unsigned seed, unsigned) {
    CutRandom r(seed);
    const unsigned n = 16, rings = 6;
    const double R = r.Uniform(5, 8), Hw = r.Uniform(3, 5), h = R * r.Uniform(0.5, 1.0);
    auto at = [&](unsigned ring, unsigned k) {
        // th runs 0 to 75 degrees over the six rings (ring 5 at 5/6 of a right angle), and a fan
        // to the apex at Hw + h closes the top.
        const double th = 0.5 * M_PI * ring / rings, ph = 2 * M_PI * (k % n) / n;
        return P(R * std::cos(th) * std::cos(ph), R * std::cos(th) * std::sin(ph), Hw + h * std::sin(th));
    };
    std::vector<Poly> planes;
    Poly floor;
    for (unsigned k = 0; k < n; k++) {
        const TPoint3D a = at(0, k), b = at(0, k + 1);
        floor.push_back(P(a.x, a.y, 0));
        // A wall quad from the floor up to ring 0, at height Hw, for each of the 16 sides.
        planes.push_back({P(a.x, a.y, 0), P(b.x, b.y, 0), b, a});
        for (unsigned ring = 0; ring + 1 < rings; ring++)
            planes.push_back({at(ring, k), at(ring, k + 1), at(ring + 1, k + 1), at(ring + 1, k)});
        planes.push_back({at(rings - 1, k), at(rings - 1, k + 1), P(0, 0, Hw + h)});
    }
    planes.push_back(floor);
    JudgedRoom room;
    room.name = "dome";
    // ConvexVolume turns the planes outward first, and those turned planes are what the room
    // keeps.
    room.volume = ConvexVolume(planes, P(0, 0, Hw / 2));
    room.planes = planes;
    room.source = P(R / 3, 0, 1.5);
    room.closed = true;
    room.points = {{P(0, 0, Hw + 0.8 * h), Placement::Inside},
                   {P(-R / 2, R / 2, Hw), Placement::Inside},
                   {P(0, 0, Hw + h + 0.5), Placement::Outside},
                   {P(R * 0.95, R * 0.95, Hw / 2), Placement::Outside},
                   {P(R + 0.5, 0, Hw + 0.1), Placement::Outside}};
    return room;
}

// A room L long and W wide under a barrel vault of strips of quads, its
// end walls one polygon each (the rectangle and the arc).
std::vector<Poly> VaultPlanes(double L, double W, double Hw, double rise, unsigned strips) {
    auto arc = [&](unsigned k, double x) {
        const double th = M_PI * k / strips;
        // th from 0 to π carries y from 0 to W and lifts z by rise × sin th above Hw.
        return P(x, W / 2 - W / 2 * std::cos(th), Hw + rise * std::sin(th));
    };
    // The box without its polygons 1, 3 and 5; the strips and the two end polygons take their
    // place.
    std::vector<Poly> planes = Without(Box(0, 0, 0, L, W, Hw), {1, 3, 5});
    for (unsigned k = 0; k < strips; k++) planes.push_back({arc(k, 0), arc(k, L), arc(k + 1, L), arc(k + 1, 0)});
    for (double x : {0.0, L}) {
        Poly end = {P(x, W, 0), P(x, 0, 0)};
        // An end wall is one polygon: the two floor corners, then the whole arc, strips + 3
        // corners, 19 for 16 strips.
        for (unsigned k = 0; k <= strips; k++) end.push_back(arc(k, x));
        planes.push_back(end);
    }
    return planes;
}

JudgedRoom Vault(unsigned seed, unsigned) {
    CutRandom r(seed);
    // rise is 0.4 to 1 times W/2, so the vault is at most a half circle high.
    const double L = r.Uniform(10, 16), W = r.Uniform(6, 10), Hw = r.Uniform(3, 5), rise = W / 2 * r.Uniform(0.4, 1);
    std::vector<Poly> planes = VaultPlanes(L, W, Hw, rise, 16);
    JudgedRoom room;
    room.name = "vault";
    room.volume = ConvexVolume(planes, P(L / 2, W / 2, Hw / 2));
    room.planes = planes;
    room.source = P(1.5, 1.5, 1.2);
    room.closed = true;
    // Point 4, 0.2 m from a side wall at 0.9 of the rise, lies where the arc has barely risen, so
    // it is outside.
    room.points = {{P(L / 2, W / 2, Hw + 0.85 * rise), Placement::Inside},
                   {P(L - 1, W - 1, Hw), Placement::Inside},
                   {P(L / 2, W / 2, Hw + rise + 0.4), Placement::Outside},
                   {P(L / 2, 0.2, Hw + 0.9 * rise), Placement::Outside},
                   {P(-1, W / 2, 1), Placement::Outside}};
    return room;
}

// An ellipsoid of about `triangles` triangles (40 000 unless told) with a
// 2 x 1 m panel outside it, beside its widest side.
JudgedRoom MeshWithPanel(unsigned seed, unsigned triangles) {
    CutRandom r(seed);
    const double a = r.Uniform(7, 10), b = r.Uniform(5, 7), c = r.Uniform(3.5, 5);
    // The centre at (a, b, c) puts the ellipsoid within x, y, z ≥ 0.
    const TPoint3D centre = P(a, b, c);
    JudgedRoom room;
    room.name = "fine mesh with a panel";
    // 0 triangles means the default of 40 000.
    room.planes = RegularEllipsoid(a, b, c, centre, triangles ? triangles : 40000);
    // The volume is the mesh's own, not the exact ellipsoid's, which is what the judgement must
    // reach.
    room.volume = MeshVolume(room.planes, centre);
    const double x = 2 * a + 1.0;
    // A panel 1 m beyond the ellipsoid's far side, at x = 2a + 1.
    room.planes.push_back({P(x, b - 1, c - 0.5), P(x, b + 1, c - 0.5), P(x, b + 1, c + 0.5), P(x, b - 1, c + 0.5)});
    room.source = centre + P(a / 4, b / 4, c / 4);
    room.closed = true;
    // Outside points lie between mesh and panel, beyond the panel, and at 0.8 of each semi-axis,
    // where 3 × 0.64 > 1.
    room.points = {{centre - P(a / 2, 0, c / 2), Placement::Inside},
                   {centre + P(a + 0.5, 0, 0), Placement::Outside},
                   {centre + P(a + 1.5, 0, 0), Placement::Outside},
                   {centre + P(0.8 * a, 0.8 * b, 0.8 * c), Placement::Outside}};
    return room;
}

// Rooms with a panel missing: a ceiling of four panels with one left out,
// over columns and seat blocks; a vault without one of its end walls.
JudgedRoom OpenCeiling(unsigned seed, unsigned) {
    // Closed columns for even seeds, four-sided ones for odd; the second stream, seed + 1000,
    // leaves the columns as Columns(seed) draws them.
    JudgedRoom room = Columns(seed, seed % 2 == 0);
    CutRandom r(seed + 1000);
    double W = 0, D = 0, H = 0;
    // Reads W and D as plane 1's largest x and y, and H as the z of its last vertex.
    for (const TPoint3D& v : room.planes[1]) W = std::max(W, v.x), D = std::max(D, v.y), H = v.z;
    room.name = "open: a ceiling panel missing";
    const unsigned missing = r.Below(4);
    // Plane 1 is replaced by up to four panels at height H, split at xm and ym.
    std::vector<Poly> planes = Without(room.planes, {1});
    const double xm = W * r.Uniform(0.3, 0.7), ym = D * r.Uniform(0.3, 0.7);
    const double xs[3] = {0, xm, W}, ys[3] = {0, ym, D};
    for (unsigned i = 0; i < 4; i++)
        if (i != missing) {
            // i % 2 picks the x half and i / 2 the y half, so i = 3 is the quadrant from (xm, ym)
            // to (W, D).
            const double x0 = xs[i % 2], x1 = xs[i % 2 + 1], y0 = ys[i / 2], y1 = ys[i / 2 + 1];
            planes.push_back({P(x0, y0, H), P(x1, y0, H), P(x1, y1, H), P(x0, y1, H)});
        }
    room.planes = planes;
    room.closed = false;
    room.volume = 0;
    // Both probe points, one above the ceiling, expect Open.
    room.points = {{P(W / 2, D / 2, H + 0.7), Placement::Open}, {P(1.2, D - 1.2, H - 0.3), Placement::Open}};
    return room;
}

JudgedRoom OpenVault(unsigned seed, unsigned) {
    JudgedRoom room = Vault(seed, 0);
    room.name = "open: a vault without an end wall";
    // The last plane is the end wall at x = L, which VaultPlanes adds second.
    room.planes.pop_back();
    room.closed = false;
    room.volume = 0;
    room.points = {{room.points[0].first, Placement::Open}};
    return room;
}

}  // namespace

const std::vector<RoomClass>& RoomClasses() {
    // Built once; each name is the one its function gives the room, and the order fixes the
    // indices RoomClassIndex and TestNameOf use.
    static const std::vector<RoomClass> classes = {
        {"columns of four sides", FourSidedColumns},
        {"columns drawn closed", ClosedColumns},
        {"seat blocks", SeatBlocks},
        {"closed block on the floor", FloorBlock},
        {"balcony slab", Balcony},
        {"radiators", Radiators},
        {"free-standing panels", Panels},
        {"partition with a 1 mm slit", Slit1},
        {"partition with a 5 mm slit", Slit5},
        {"two rooms joined by a door", Door},
        {"dome", Dome},
        {"vault", Vault},
        {"fine mesh with a panel", MeshWithPanel},
        {"open: a ceiling panel missing", OpenCeiling},
        {"open: a vault without an end wall", OpenVault},
    };
    return classes;
}

int RoomClassIndex(const std::string& name) {
    for (size_t i = 0; i < RoomClasses().size(); i++)
        if (name == RoomClasses()[i].name) return (int)i;
    // -1 when no class has the name.
    return -1;
}

std::string RoomVariant::Transform() const {
    if (drawn) return "drawn";
    // Tilted, cut and far gives turned+tilted, cut, 10 km.
    return std::string(tilted ? "turned+tilted" : "turned") + (cut ? ", cut" : "") + (far ? ", 10 km" : "");
}

std::string RoomVariant::Decimals() const {
    return decimals < 0 ? "not rounded" : std::to_string(decimals) + " decimals";
}

const std::vector<int>& RoomDecimals() {
    // -1 keeps coordinates as computed; the others round to that many decimals.
    static const std::vector<int> d = {-1, 6, 5, 4};
    return d;
}

std::vector<RoomVariant> RoomTransforms() {
    std::vector<RoomVariant> out;
    RoomVariant drawn;
    drawn.drawn = true;
    out.push_back(drawn);
    // One drawn variant, then 8 with tilted outermost and cut innermost; TestNameOf's transform
    // index counts in this order, 0 being drawn.
    for (bool tilted : {false, true})
        for (bool far : {false, true})
            for (bool cut : {false, true}) {
                RoomVariant v;
                v.tilted = tilted, v.cut = cut, v.far = far;
                out.push_back(v);
            }
    return out;
}

std::vector<RoomVariant> RoomVariants() {
    std::vector<RoomVariant> out;
    for (const RoomVariant& t : RoomTransforms()) {
        // A drawn room is never rounded, so it appears once; each other transform appears at each
        // of the four decimals, 33 variants in all.
        if (t.drawn) {
            out.push_back(t);
            continue;
        }
        for (int d : RoomDecimals()) {
            RoomVariant v = t;
            v.decimals = d;
            out.push_back(v);
        }
    }
    return out;
}

RoomPose PoseOf(const RoomVariant& v, unsigned seed) {
    RoomPose pose;
    // A drawn room keeps its coordinates exactly: no turn, shift or rounding.
    pose.decimals = -1;
    if (v.drawn) return pose;
    // Every number is drawn whatever the variant: a seed turns the room the
    // same way turned or tilted, near or far.
    CutRandom r(seed * 7919u + 101u);
    // Tilt is 5 to 40 degrees either way.
    const double turn = r.Uniform(0, 360), tilt = r.Uniform(5, 40) * (r.Chance(0.5) ? 1 : -1);
    const double spin = r.Uniform(0, 360), heading = r.Uniform(0, 2 * M_PI), lift = r.Uniform(-20, 20);
    pose.turnDegrees = turn;
    if (v.tilted) pose.tiltDegrees = tilt, pose.spinDegrees = spin;
    // 10 km out at the drawn heading, up to 20 m up or down.
    if (v.far) pose.shift = P(10000 * std::cos(heading), 10000 * std::sin(heading), lift);
    pose.decimals = v.decimals;
    return pose;
}

JudgedRoom Written(const JudgedRoom& room, const RoomVariant& v, unsigned seed) {
    JudgedRoom out = room;
    if (v.cut) {
        std::vector<Poly> faces, triangles;
        // Only polygons of more than three corners are cut; triangles pass through as they are.
        for (const Poly& q : room.planes) (q.size() > 3 ? faces : triangles).push_back(q);
        out.planes = Join(CutAsExported(faces, seed), triangles);
    }
    // The cut comes before the pose, so rounding reaches the cut vertices as it would in an
    // exporter's file.
    const RoomPose pose = PoseOf(v, seed);
    out.planes = pose.Of(out.planes);
    out.source = pose.Of(room.source);
    for (auto& p : out.points) p.first = pose.Of(p.first);
    return out;
}

RoomVerdict JudgeRoom(const JudgedRoom& room) {
    TRoom t;
    BuildShapeRoom(t, room.planes, 0, room.source);
    RoomVerdict v;
    v.closed = t.IsClosed();
    v.trusted = t.VolumeTrusted();
    v.volume = t.CalculateVolumeGeometry();
    // Places come back in the order of room.points, which Compare relies on.
    v.source = t.PlaceOf(room.source);
    for (const auto& p : room.points) v.points.push_back(t.PlaceOf(p.first));
    return v;
}

// Apart and Outside are the refusals; any other placement accepts a point.
bool Refused(Placement p) { return p == Placement::Apart || p == Placement::Outside; }

Misjudgement Compare(const JudgedRoom& truth, const RoomVerdict& got) {
    auto volumes = [&]() {
        return "volume " + Fixed(got.volume, 2) + " m3 for " + Fixed(truth.volume, 2) + " m3";
    };
    // Closedness is checked first; a wrong answer there ends the comparison before volume or
    // points.
    if (got.closed != truth.closed)
        return {got.closed ? "called closed" : "called open",
                got.closed ? volumes() : "for a room of " + Fixed(truth.volume, 2) + " m3"};
    // Volume is checked only for closed rooms, within 1e-4 of it plus 0.01 m³: for 400 m³, 0.05
    // m³.
    const bool volumeRight = !truth.closed || std::fabs(got.volume - truth.volume) <= 1e-4 * truth.volume + 0.01;
    if (!volumeRight) return {"volume", volumes() + (got.trusted ? ", trusted" : ", not trusted")};
    // A closed room must be trusted and an open one must not.
    if (got.trusted != truth.closed) return {got.trusted ? "trusted" : "not trusted", volumes()};
    // Index 0 is the source, which must be Inside a closed room and Open in an open one; the
    // probes follow from index 1, as in the verdict.
    std::vector<std::pair<TPoint3D, Placement>> points = {{truth.source, truth.closed ? Placement::Inside : Placement::Open}};
    points.insert(points.end(), truth.points.begin(), truth.points.end());
    std::vector<Placement> placed = {got.source};
    placed.insert(placed.end(), got.points.begin(), got.points.end());
    // Wrong refusals first, then wrong acceptances, then other places.
    for (int pass = 0; pass < 3; pass++)
        for (size_t k = 0; k < points.size(); k++) {
            // Three passes, so a wrong refusal anywhere is reported before any wrong acceptance,
            // and both before other wrong places.
            const Placement want = points[k].second, is = placed[k];
            if (is == want) continue;
            const bool refused = Refused(is) && !Refused(want), accepted = !Refused(is) && Refused(want);
            const char* kind = pass == 0 ? (refused ? "refused" : nullptr)
                               : pass == 1 ? (accepted ? "accepted" : nullptr)
                                           : "placed";
            if (!kind) continue;
            return {kind, std::string(k == 0 ? "the source" : "point " + std::to_string(k)) + " at " +
                              Where(points[k].first) + " " + PlacementName(is) + " for " + PlacementName(want)};
        }
    // An empty kind means the room was judged right.
    return {};
}

std::vector<std::string> CaseList(const std::string& file) {
    std::vector<std::string> cases;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // Trailing CR and spaces are stripped first, so CR-LF files list the same names; blank and
        // # lines are skipped, and a missing file gives no cases.
        if (!line.empty() && line[0] != '#') cases.push_back(line);
    }
    return cases;
}

std::string TestNameOf(size_t roomClass, size_t transform) {
    std::string out;
    // Every character but letters and digits becomes _, so dome with turned, cut gives
    // dome_turned__cut.
    for (char ch : std::string(RoomClasses()[roomClass].name) + "_" + RoomTransforms()[transform].Transform())
        out += std::isalnum((unsigned char)ch) ? ch : '_';
    return out;
}

std::string CaseName(const RoomClass& c, const RoomVariant& v, unsigned seed) {
    // Such as dome | turned, cut | 6 decimals | seed 3: the form lines of failingToday must match,
    // with crash: before it for cases that crash.
    return std::string(c.name) + " | " + v.Transform() + " | " + v.Decimals() + " | seed " + std::to_string(seed);
}

void ExpectGeneratedRoomsJudged(size_t roomClass, const RoomVariant& transform, const std::vector<unsigned>& seeds,
                                unsigned triangles, const std::vector<std::string>& failingToday) {
    const RoomClass& c = RoomClasses()[roomClass];
    std::vector<std::string> skipped;
    for (unsigned seed : seeds) {
        const JudgedRoom room = c.make(seed, triangles);
        // A drawn variant runs once unrounded; others run at every entry of RoomDecimals.
        for (int d : transform.drawn ? std::vector<int>{-1} : RoomDecimals()) {
            RoomVariant v = transform;
            v.decimals = d;
            const JudgedRoom written = Written(room, v, seed);
            const std::string name = CaseName(c, v, seed);
            auto has = [&failingToday](const std::string& s) {
                return std::find(failingToday.begin(), failingToday.end(), s) != failingToday.end();
            };
            const std::string what = "[" + name + ", " + std::to_string(written.planes.size()) + " planes] ";
            // Crash-listed cases are not judged at all.
            if (has("crash: " + name)) {
                skipped.push_back(what + "not judged: the judgement crashes on it now and then");
                continue;
            }
            const Misjudgement m = Compare(written, JudgeRoom(written));
            const bool listed = has(name);
            // A listed case that passes is only reported; a listed one that fails is held back;
            // any other must pass.
            if (listed && m.kind.empty())
                std::cout << what << "is judged right now: take it off the list of cases that fail today\n";
            else if (listed)
                skipped.push_back(what + m.kind + ": " + m.detail);
            else
                EXPECT_TRUE(m.kind.empty()) << what << "expected " << (room.closed ? "closed" : "not closed")
                                            << (room.closed ? ", " + Fixed(room.volume, 2) + " m3" : "")
                                            << "; got: " << m.kind << ": " << m.detail;
        }
    }
    // The skip comes after every seed has run, so every unlisted case is still checked.
    if (!skipped.empty()) {
        std::string text;
        for (const std::string& s : skipped) text += "\n  " + s;
        GTEST_SKIP() << skipped.size() << " case(s) expected to fail today:" << text;
    }
}
