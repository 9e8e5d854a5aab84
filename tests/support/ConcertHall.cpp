/*
 * The hall is built into a TRoom. First two materials and plane layers are added, then the hall
 * shell and obstacle boxes are added face by face. AddFace orients each face so its normal points
 * away from a given point on the inner side. RoomLegs traces reproducible random rays with
 * specular reflections through room.NearestPlane. NearestByEveryPlane answers the same query by
 * testing every plane, giving a reference to compare against.
 */
#include "ConcertHall.h"

#include "PlaneIndex.h"

#include <random>

#include "MathFunctions.h"

#include "ShoeBox.h"
#include "TLayer.h"
#include "TMaterial.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// Adds one face, its normal turned away from `inside`.
void AddFace(TRoom& room, std::vector<TPoint3D> corners, TPoint3D inside, int layer) {
    TPlane pl = MakePlane(corners, layer);
    // The midpoint of corners 0 and 2 serves as the face centre. If the normal points back towards
    // inside, the corners are reversed to flip it. For example, the floor with the hall centre
    // above it gets a normal pointing down.
    const TPoint3D c = (corners[0] + corners[2]) * 0.5;
    if (pl.normal * TVector(c - inside) < 0.0) {
        std::vector<TPoint3D> reversed(corners.rbegin(), corners.rend());
        pl = MakePlane(reversed, layer);
    }
    room.AddPlane(&pl);
}

// The faces of the box [lo, hi] whose bit is set in `faces` (1 -x, 2 +x,
// 4 -y, 8 +y, 16 -z, 32 +z), normals outwards.
void AddBox(TRoom& room, TPoint3D lo, TPoint3D hi, int layer, unsigned faces = 63) {
    // The box centre is the inside point, so each box face points out of the box and into the
    // hall.
    const TPoint3D m = (lo + hi) * 0.5;
    const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    if (faces & 1) AddFace(room, {P(x0, y0, z0), P(x0, y1, z0), P(x0, y1, z1), P(x0, y0, z1)}, m, layer);
    if (faces & 2) AddFace(room, {P(x1, y0, z0), P(x1, y1, z0), P(x1, y1, z1), P(x1, y0, z1)}, m, layer);
    if (faces & 4) AddFace(room, {P(x0, y0, z0), P(x1, y0, z0), P(x1, y0, z1), P(x0, y0, z1)}, m, layer);
    if (faces & 8) AddFace(room, {P(x0, y1, z0), P(x1, y1, z0), P(x1, y1, z1), P(x0, y1, z1)}, m, layer);
    if (faces & 16) AddFace(room, {P(x0, y0, z0), P(x1, y0, z0), P(x1, y1, z0), P(x0, y1, z0)}, m, layer);
    if (faces & 32) AddFace(room, {P(x0, y0, z1), P(x1, y0, z1), P(x1, y1, z1), P(x0, y1, z1)}, m, layer);
}

}  // namespace

void BuildConcertHall(TRoom& room, float abs, float dif) {
    TMaterial wall("wall", room.NumBands, abs, dif);
    TMaterial seat("seat", room.NumBands, 0.6f, dif);
    room.AddMaterial(&wall);
    room.AddMaterial(&seat);
    room.AddPlaneLayer(TPlaneLayer("walls"));
    room.AddPlaneLayer(TPlaneLayer("seats"));
    // The two layers just added are the last two, and the same holds for the materials on the next
    // lines.
    const int walls = (int)room.NumPlaneLayers - 2, seats = walls + 1;
    room.AssociateMaterialToLayer(room.NumMaterials - 2, walls);
    room.AssociateMaterialToLayer(room.NumMaterials - 1, seats);

    const double X = 32, Y = 20, Z = 12;
    // The hall itself: its normals point out of the room.
    const TPoint3D centre = P(X / 2, Y / 2, Z / 2);
    AddFace(room, {P(0, 0, 0), P(0, Y, 0), P(X, Y, 0), P(X, 0, 0)}, centre, walls);
    AddFace(room, {P(0, 0, Z), P(X, 0, Z), P(X, Y, Z), P(0, Y, Z)}, centre, walls);
    AddFace(room, {P(0, 0, 0), P(X, 0, 0), P(X, 0, Z), P(0, 0, Z)}, centre, walls);
    AddFace(room, {P(0, Y, 0), P(0, Y, Z), P(X, Y, Z), P(X, Y, 0)}, centre, walls);
    AddFace(room, {P(0, 0, 0), P(0, 0, Z), P(0, Y, Z), P(0, Y, 0)}, centre, walls);
    AddFace(room, {P(X, 0, 0), P(X, Y, 0), P(X, Y, Z), P(X, 0, Z)}, centre, walls);

    // Stage (no face on the floor).
    AddBox(room, P(0, 3, 0), P(6, 17, 1), walls, 63 & ~16u & ~1u);
    // Ten rows of eight seat blocks, 0.9 m high.
    for (int r = 0; r < 10; r++)
        for (int b = 0; b < 8; b++) {
            const double x = 9.0 + 1.6 * r, y = 1.0 + 2.3 * b;
            // Mask 47 drops only each block's bottom face. Rows start at x = 9.0 in steps of 1.6,
            // so the last row spans 23.4 to 24.2. Blocks start at y = 1.0 in steps of 2.3, so the
            // last spans 17.1 to 19.1.
            AddBox(room, P(x, y, 0), P(x + 0.8, y + 2.0, 0.9), seats, 63 & ~16u);
        }
    // Two tiers of balconies along both side walls and the back wall.
    for (double z : {5.0, 8.5}) {
        // Each mask drops the faces lying on hall walls. 57 leaves out -y and +x, 53 leaves out +y
        // and +x, and 49 leaves out +x, -y and +y.
        AddBox(room, P(10, 0, z), P(X, 2.5, z + 0.5), walls, 63 & ~4u & ~2u);
        AddBox(room, P(10, Y - 2.5, z), P(X, Y, z + 0.5), walls, 63 & ~8u & ~2u);
        AddBox(room, P(X - 3.5, 2.5, z), P(X, Y - 2.5, z + 0.5), walls, 63 & ~2u & ~4u & ~8u);
    }
    // Pillars under the lower balconies.
    for (double x : {12.0, 20.0, 28.0})
        for (double y : {0.2, Y - 0.8}) AddBox(room, P(x, y, 0), P(x + 0.6, y + 0.6, 5), walls, 15);
    // Reflectors above the stage, tilted towards the audience.
    for (int k = 0; k < 3; k++) {
        const double y = 4.0 + 4.2 * k;
        // The point on the inner side lies above the reflector at z = 9, so each reflector's
        // normal is turned downward. Each reflector drops from z = 7.5 at x = 1 to z = 6.5 at x =
        // 5.
        AddFace(room, {P(1, y, 7.5), P(5, y, 6.5), P(5, y + 3.5, 6.5), P(1, y + 3.5, 7.5)}, P(3, y + 1.75, 9), walls);
    }
}

std::vector<TPoint3D> ConcertHallSources() { return {P(3, 10, 2.5), P(4, 6, 2.2)}; }

std::vector<TPoint3D> ConcertHallReceivers() {
    return {P(12.5, 6, 1.8), P(20.5, 14, 1.8), P(26, 9.5, 1.8), P(30, 10, 6.8), P(8, 18.5, 1.5)};
}

std::vector<HallLeg> ConcertHallLegs(TRoom& room, unsigned count) {
    return RoomLegs(room, ConcertHallSources()[0], count);
}

std::vector<HallLeg> RoomLegs(TRoom& room, TPoint3D start, unsigned count) {
    std::vector<HallLeg> legs;
    legs.reserve(count);
    // The fixed seed makes the legs identical on every run. Each component is uniform in [-1, 1]
    // before normalising.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    while (legs.size() < count) {
        // A ray's first leg starts at start and excludes plane index NumPlanes, which matches no
        // plane.
        HallLeg leg{start, Normal(TVector(unit(rng), unit(rng), unit(rng))), room.NumPlanes};
        // A ray is followed for at most 50 legs. When no plane is hit, a new random direction is
        // drawn from start.
        for (int n = 0; n < 50 && legs.size() < count; n++) {
            legs.push_back(leg);
            TPoint3D hit;
            double d = 0.0;
            const int p = room.NearestPlane(leg.dir, leg.pos, leg.excluded, hit, d);
            if (p < 0) break;
            const TVector nrm = room.plane[p]->normal;
            // This is a mirror reflection, d − 2(d·n)n. For example, (0,0,−1) meeting a floor with
            // normal (0,0,−1) gives d·n = 1 and continues as (0,0,1). The next leg excludes the
            // plane it was reflected from.
            leg = {hit, leg.dir - nrm * (2.0 * (leg.dir * nrm)), (unsigned)p};
        }
    }
    return legs;
}

int NearestByEveryPlane(const TRoom& room, TVector dir, TPoint3D pos, unsigned excluded, TPoint3D& hit,
                        double& distance, double samePoint) {
    distance = 1.7976931348623158e+307;
    int found = -1;
    const bool left = excluded < room.NumPlanes;
    double leftNormal[3] = {0, 0, 0};
    if (left) {
        const TVector n = room.plane[excluded]->normal;
        leftNormal[0] = n.x, leftNormal[1] = n.y, leftNormal[2] = n.z;
        // samePoint is computed only when a real plane is excluded and no value was passed.
        if (samePoint < 0.0) samePoint = PlaneIndex::SamePoint(room.plane, room.NumPlanes);
    }
    for (unsigned p = 0; p < room.NumPlanes; p++) {
        if (p == excluded) continue;
        const TPlane* pl = room.plane[p];
        // Planes exactly parallel to the ray are skipped.
        if (pl->normal * dir == 0.0) continue;
        if (left) {
            // A plane lying in the one the ray starts on, through its start.
            const double n[3] = {pl->normal.x, pl->normal.y, pl->normal.z};
            const TPoint3D v0 = pl->GetVertex(0);
            // This is pos's offset from pl, taken along pl's normal.
            const double offset = (pos.x - v0.x) * n[0] + (pos.y - v0.y) * n[1] + (pos.z - v0.z) * n[2];
            if (PlaneIndex::LiesInLeftPlane(n, leftNormal, offset, samePoint)) continue;
        }
        const TPoint3D h = IntersectionLineAndPlane(dir, pos, pl->normal, pl->GetVertex(0));
        const TVector ahead(h - pos);
        // Only hits strictly ahead of pos count. The negated comparison also drops NaN results.
        if (!(dir * ahead > 0.0)) continue;
        const double d = ahead.Module();
        // The strict < keeps the lowest-index plane when distances tie. A hit counts only when
        // Contains returns a non-negative value.
        if (d < distance && pl->Contains(h) >= 0) {
            distance = d;
            found = (int)p;
            hit = h;
        }
    }
    return found;
}
