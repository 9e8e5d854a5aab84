// The parts of the DXF import that work on planes: polygon cleaning, the long
// plane line and the extrusion of flat outlines.
#include <vector>

#include "TDXFDrawing.h"
#include "TGeneralDXF.h"
#include "TPlane.h"

// Fewer than three points, or a failed CheckForErrors, returns false with vertex untouched.
// Otherwise vertex is rewritten from the plane, so a false from the final size test still leaves
// it rewritten.
bool DXFCleanPolygon(std::vector<TPoint3D>& vertex) {
    if (vertex.size() < 3) return false;
    TPlane plane((int)vertex.size());
    for (unsigned i = 0; i < vertex.size(); i++) plane.SetVertex(i, vertex[i]);
    if (!plane.CheckForErrors()) return false;
    vertex.clear();
    for (unsigned i = 0; i < plane.NumVert; i++) vertex.push_back(plane.GetVertex((int)i));
    return vertex.size() >= 3;
}

// Writes one line: the vertex count, x y z of each vertex, then the layer, which is empty when
// null. A triangle gives ten numbers before the layer.
void WritePlaneOnFile(FILE* fid, const TPlane& plane, const char* layer) {
    if (!fid) return;
    fprintf(fid, "%d ", (int)plane.NumVert);
    for (unsigned i = 0; i < plane.NumVert; i++) {
        TPoint3D p = plane.GetVertex((int)i);
        fprintf(fid, "%lf %lf %lf ", p.x, p.y, p.z);
    }
    fprintf(fid, "%s\n", layer ? layer : "");
}

// new_plane needs n+1 planes: wall p joins base vertices p and p+1, and plane n is the roof.
// Height is an absolute z, so a base at z=5 with Height 10 gives walls from 5 to 10.
void BuildingFromFlatPlane(const TPlane& pbase, double Height, TPlane* new_plane) {
    const unsigned n = pbase.NumVert;
    if (!new_plane || n < 3) return;
    TPlane base(pbase);
    if (base.normal.z < 0) base.InvertSequence();
    for (unsigned p = 0; p < n; p++) {
        TPoint3D a = base.GetVertex((int)p), b = base.GetVertex((int)p + 1);
        TPoint3D c = TPoint3D::Make(b.x, b.y, Height), d = TPoint3D::Make(a.x, a.y, Height);
        TPlane& wall = new_plane[p];
        wall.SetVertex(0, a);
        wall.SetVertex(1, b);
        wall.SetVertex(2, c);
        wall.SetVertex(3, d);
        if (wall.NumVert >= 3) wall.Tecelagem();
    }
    TPlane& roof = new_plane[n];
    for (unsigned k = 0; k < n; k++) {
        TPoint3D v = base.GetVertex((int)k);
        roof.SetVertex(k, TPoint3D::Make(v.x, v.y, Height));
    }
    if (roof.NumVert >= 3) roof.Tecelagem();
}

// The height difference is rounded to float precision before use.
void BuildingFromFlatPlane(const TPlane& pbase, double Elevation, double Thickness, TPlane* new_plane) {
    BuildingFromFlatPlane(pbase, (double)(float)(Thickness - Elevation), new_plane);
}
