// Which planes form the room's outer surface: probe rays cast from a grid of
// points just outside each face of the planes' bounding box mark the first
// plane they meet, and the side they meet it from.
#include <cstdio>
#include <string>
#include <vector>

#include "ClosedMesh.h"
#include "PlanePieces.h"
#include "ProgressLine.h"
#include "TRoom.h"

namespace {

const double kBig = 1.7976931348623158e+307;

// The grid values of one axis: from lo by steps of (hi - lo) / 20 while they
// do not pass hi, at most 21 of them, in single precision. The steps are
// counted, so the axis ends even when the step is zero or too small to change
// the value: it then holds the values reached before the sum stopped growing.
int GridAxis(double lo, double hi, float out[21]) {
    const float flo = (float)lo, fhi = (float)hi;
    // One rounding of the exact quotient, not two.
    const float step = (float)(((double)fhi - (double)flo) / 20.0);
    float v = flo;
    int n = 0;
    for (int i = 0; i < 21 && v <= fhi; i++) {
        if (n > 0 && v == out[n - 1]) break;
        out[n++] = v;
        v += step;
    }
    return n;
}

}  // namespace

void TRoom::GetExternalPlanes() {
    printf("PLEASE WAIT! CHECKING EXTERNAL WALLS ...");
    if (NumPlanes < 2) {
        if (NumPlanes == 1) {
            printf("Room with a single plane!\n");
            plane[0]->IsExternal = true;
            plane[0]->FacesOut = false;
        } else {
            printf("Room WITHOUT planes!\n");
        }
        return;
    }
    for (unsigned int i = 0; i < NumPlanes; i++) plane[i]->IsExternal = false;

    double mn[3] = {kBig, kBig, kBig}, mx[3] = {-kBig, -kBig, -kBig};
    for (unsigned int i = 0; i < NumPlanes; i++) {
        for (unsigned int j = 0; j < plane[i]->NumVert; j++) {
            const TPoint3D v = plane[i]->GetVertex((int)j);
            const double c[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; a++) {
                if (c[a] < mn[a]) mn[a] = c[a];
                if (c[a] > mx[a]) mx[a] = c[a];
            }
        }
    }
    if (mx[0] - mn[0] == 0.0 || mx[1] - mn[1] == 0.0 || mx[2] - mn[2] == 0.0) {
        printf("All planes are coplanar -> Infinity Room Volume\n");
        // A volume given in the settings stays.
        if (!ForceVolumeFlag) Volume = 1.7976931348623158e+307;
    }

    IndexPlanes();
    const unsigned int count = RoundRayCount(100);
    std::vector<TVector> dirs(count);
    CreateRaysDirections(count, dirs.data());

    // The spinner only animates a terminal; a log gets the line once.
    const bool spin = ProgressLine().OnTerminal();
    static const char spinner[8] = {'|', '/', '-', '\\', '|', '/', '-', '\\'};
    // Probes that met each plane's front (its normal towards the probe) and its back.
    std::vector<unsigned int> front(NumPlanes, 0), back(NumPlanes, 0);
    std::vector<TPoint3D> probes;
    probes.reserve(21 * 21);
    for (int face = 0; face < 6; face++) {
        // Axis held fixed (2 = z, 1 = y, 0 = x) and which side of the box.
        const int fixedAxis = 2 - face / 2;
        const bool upper = (face % 2) == 1;
        const double extent = mx[fixedAxis] - mn[fixedAxis];
        const float fixed = (float)(upper ? mx[fixedAxis] + extent / 20.0 : mn[fixedAxis] - extent / 20.0);

        float grid[3][21];
        int n[3] = {1, 1, 1};
        for (int a = 0; a < 3; a++) {
            if (a == fixedAxis)
                grid[a][0] = fixed;
            else
                n[a] = GridAxis(mn[a], mx[a], grid[a]);
        }
        probes.clear();
        for (int ix = 0; ix < n[0]; ix++)
            for (int iy = 0; iy < n[1]; iy++)
                for (int iz = 0; iz < n[2]; iz++)
                    probes.push_back(TPoint3D::Make(grid[0][ix], grid[1][iy], grid[2][iz]));

        for (size_t k = 0; k < probes.size(); k++) {
            if (spin) printf("\rPLEASE WAIT! CHECKING EXTERNAL WALLS ... %c", spinner[k % 8]);
            for (unsigned int d = 0; d < count; d++) {
                TPoint3D hit;
                double dist = 0.0;
                // Not a reflection of a run: the plane's hits stay as they are.
                const int P = planeIndex.Nearest(dirs[d], probes[k], NumPlanes, hit, dist);
                if (P >= 0) {
                    plane[P]->IsExternal = true;
                    if (plane[P]->normal * dirs[d] < 0.0)
                        front[P]++;
                    else
                        back[P]++;
                    break;
                }
            }
        }
    }
    printf("Done!\n");

    // The side most of a plane's probes met it from is the outside of the
    // room; of a plane that is part of a closed surface, the side its
    // surface faces out on, told by its edges: probes that slip through
    // the shared edges of a fine mesh meet some of its faces from within.
    ClosedMesh closed;
    closed.Split(plane, NumPlanes, PlanePieces::kTolerance, DrawingPrecision::Of(plane, NumPlanes));
    std::string outward;
    for (unsigned int i = 0; i < NumPlanes; i++) {
        const int way = plane[i]->IsExternal ? closed.Outward(i) : 0;
        plane[i]->FacesOut = way != 0 ? way > 0 : front[i] > back[i];
        if (plane[i]->FacesOut) outward += (outward.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    if (!outward.empty())
        printf("WARNING: the normals of plane(s) %s face out of the room; the volume is taken with them turned in.\n",
               outward.c_str());
}
