/*
 * Builds the test rooms' planes. MakePlane turns a list of corners into a TPlane on a given layer.
 * BuildShoeBox adds one material, one plane layer bound to it and the six faces of a box.
 * ReplaceByPrism swaps the room's planes for those of an upright prism. The material and layer
 * must exist before any plane is added, because each plane is put on the last layer's index.
 */
#include "ShoeBox.h"

#include "TLayer.h"
#include "TMaterial.h"

TPlane MakePlane(const std::vector<TPoint3D>& corners, int layer) {
    TPlane p((int)corners.size(), corners.data());
    p.LayerID = layer;
    return p;
}

void BuildShoeBox(TRoom& room, double X, double Y, double Z, float abs, float dif) {
    TMaterial mat("wall", room.NumBands, abs, dif);
    room.AddMaterial(&mat);
    room.AddPlaneLayer(TPlaneLayer("walls"));
    // The material and layer just added are the last in their lists, so their indices are the
    // counts minus one.
    room.AssociateMaterialToLayer(room.NumMaterials - 1, room.NumPlaneLayers - 1);
    const int layer = (int)room.NumPlaneLayers - 1;
    auto P = [](double x, double y, double z) { return TPoint3D::Make(x, y, z); };
    // Each face lists its corners in the order whose winding gives the outward normal noted beside
    // it.
    const std::vector<std::vector<TPoint3D>> faces = {
        {P(0, 0, 0), P(0, Y, 0), P(X, Y, 0), P(X, 0, 0)},  // floor, normal -z
        {P(0, 0, Z), P(X, 0, Z), P(X, Y, Z), P(0, Y, Z)},  // ceiling, +z
        {P(0, 0, 0), P(X, 0, 0), P(X, 0, Z), P(0, 0, Z)},  // y = 0, -y
        {P(0, Y, 0), P(0, Y, Z), P(X, Y, Z), P(X, Y, 0)},  // y = Y, +y
        {P(0, 0, 0), P(0, 0, Z), P(0, Y, Z), P(0, Y, 0)},  // x = 0, -x
        {P(X, 0, 0), P(X, Y, 0), P(X, Y, Z), P(X, 0, Z)},  // x = X, +x
    };
    for (const auto& f : faces) {
        TPlane pl = MakePlane(f, layer);
        room.AddPlane(&pl);
    }
}

void AddTestReceiver(TRoom& room, TPoint3D p, double r) {
    TReceiver rec(p, r, 0.0, -1);
    room.AddReceiver(&rec);
}

void ReplaceByPrism(TRoom& room, const std::vector<std::pair<double, double>>& outline, double h) {
    // The prism's planes use MakePlane's default layer 0.
    room.DeletePlanes();
    auto P = [](double x, double y, double z) { return TPoint3D::Make(x, y, z); };
    const size_t n = outline.size();
    std::vector<TPoint3D> floor, ceiling;
    for (const auto& c : outline) floor.push_back(P(c.first, c.second, 0));
    // The ceiling walks the outline in reverse, so it winds opposite to the floor and the two face
    // away from each other.
    for (size_t k = n; k-- > 0;) ceiling.push_back(P(outline[k].first, outline[k].second, h));
    std::vector<TPlane> planes = {MakePlane(floor), MakePlane(ceiling)};
    for (size_t k = 0; k < n; k++) {
        // Wall k spans floor[k] to floor[k+1], and % n wraps the last side back to the start; with
        // n = 4, k = 3 joins corner 3 to corner 0.
        const TPoint3D a = floor[k], b = floor[(k + 1) % n];
        planes.push_back(MakePlane({a, b, P(b.x, b.y, h), P(a.x, a.y, h)}));
    }
    // Planes are added only once the whole list is built.
    for (TPlane& pl : planes) room.AddPlane(&pl);
}
