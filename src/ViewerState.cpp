/*
 * Holds the viewer's state logic, free of OpenGL calls. ViewerStart resets the state for a room
 * and must come first, since the other functions dereference v.room. ViewerCamera turns the
 * angles, distance and centre into an eye point, up vector and projection, writing the eye and up
 * back into the state. ViewerKey maps each key to a change of that state, including loading lost
 * rays and running the simulation. LayerColors and LostRayColor give the colours the drawing code
 * uses.
 */
#include "ViewerState.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TRoom.h"
#include "ViewMath.h"

namespace {

const double kDegree3 = 0.05235987755982988;  // 3 degrees in radians
const double kTan05 = 0.5463024898437905;     // tan(0.5)
const double kStartAzimuth = 0.9948376736367678;    // 57 degrees
const double kStartElevation = 0.6806784082777886;  // 39 degrees
// The near plane never reaches the eye (nor passes behind it).
const double kMinNear = 1e-3;

// Callers check that the room has planes and keep activeplane in range. The index is printed
// 1-based, with "(none)" for a layer outside the room's table.
void PrintActivePlane(const ViewerState& v) {
    const TRoom& room = *v.room;
    const TPlane* pl = room.plane[v.activeplane];
    const char* layer = (pl->LayerID >= 0 && (unsigned)pl->LayerID < room.NumPlaneLayers)
                            ? room.planeLayer[pl->LayerID].nome.c_str()
                            : "(none)";
    printf("%d - layer %s\n", v.activeplane + 1, layer);
}

void LostRaysKey(ViewerState& v) {
    TRoom& room = *v.room;
    // The first press drops any rays already held, loads them and shows them. Later presses only
    // toggle their display. RaysLoad is set even when loading fails, after the reason is printed.
    if (!v.RaysLoad) {
        if (room.NumLostRays > 0) room.DeleteLostRays();
        std::string why;
        if (!room.LoadOwnLostRays(why)) printf("%s\n", why.c_str());
        v.RaysLoad = 1;
        v.DrawLostRays = 1;
    } else {
        v.DrawLostRays = !v.DrawLostRays;
    }
    printf("view lost rays = %d\n", v.DrawLostRays);
}

}  // namespace

// With the start values g 0.2 and f 0.5, the tangents cancel and each press moves the distance by
// 0.4.
double ZoomStep(const ViewerState& v) { return 2.0 * v.g * kTan05 / tan(v.f); }

// One colour per layer. An explicit colour is scaled from 0–255 to 0–1, and a -1 in its first
// entry asks for a derived one. With N 4 and i 1: 248 % 4 = 0, 147 % 4 = 3 and 96 % 4 = 0, giving
// (0, 0.75, 0). N 0 returns an empty table without dividing.
std::vector<std::array<float, 3>> LayerColors(const TRoom& room) {
    const uint32_t N = room.NumPlaneLayers;
    std::vector<std::array<float, 3>> colors(N);
    for (uint32_t i = 0; i < N; i++) {
        const int* cor = room.planeLayer[i].cor;
        if (cor[0] != -1) {
            for (int k = 0; k < 3; k++) colors[i][k] = (float)(cor[k] / 255.0);
        } else {
            // Unsigned arithmetic: the terms wrap modulo 2^32 before the remainder.
            colors[i][0] = (float)(((125u - i) * 2u) % N) / (float)N;
            colors[i][1] = (float)((150u - 3u * i) % N) / (float)N;
            colors[i][2] = (float)(((25u - i) * 4u) % N) / (float)N;
        }
    }
    return colors;
}

void ViewerStart(ViewerState& v, TRoom* room) {
    // Every field is reset first, so nothing from an earlier room survives.
    v = ViewerState();
    v.room = room;
    v.a = kStartAzimuth;
    v.b = kStartElevation;
    // The distance fits 1.1 times the room's largest length in a 15-degree half-angle: a length of
    // 10 gives 5.5 / tan 15° ≈ 20.5.
    v.d = ViewRoomDistance(room->GetMaxRoomLength());
    v.f = 0.5;
    v.g = 0.2;
    v.e = 40.0;
    v.c = room->Center;
    // resize later overwrites w and h with the window's size.
    v.w = 10;
    v.h = 10;
    v.colors = LayerColors(*room);
}

// m widens the box around c by g·e on each axis. With c at the origin, g 0.2 and e 40: m = 8 and
// db = √192 ≈ 13.86. A distance of 20.5 then gives df = db, zNear ≈ 6.67 and zFar ≈ 34.4. When the
// distance is not beyond db, zNear is 1% of it.
ViewerProjection ViewerCamera(ViewerState& v) {
    const double m = v.g * v.e;
    TVector bound(fabs(v.c.x) + m, fabs(v.c.y) + m, fabs(v.c.z) + m);
    v.db = sqrt(bound * bound);
    v.df = v.d > v.db ? v.db : 0.99 * v.d;

    const double ca = cos(v.a), sa = sin(v.a), cb = cos(v.b), sb = sin(v.b);
    v.o = TPoint3D::Make(v.c.x + v.d * cb * ca, v.c.y + v.d * cb * sa, v.c.z + v.d * sb);
    // side is always perpendicular to the line of sight, so up is zero only when the eye sits on
    // c.
    TVector side(-sa, ca, 0.0);
    TVector sight(v.c.x - v.o.x, v.c.y - v.o.y, v.c.z - v.o.z);
    TVector up = side / sight;  // cross product
    double len = sqrt(up * up);
    v.Up = len > 0.0 ? up / len : TVector(0.0, 0.0, 0.0);

    ViewerProjection p;
    p.fovyDegrees = v.f * 180.0 / M_PI;
    p.aspect = (double)v.w / (double)(v.h > 0 ? v.h : 1);
    p.zNear = v.d - v.df;
    // The negated comparison also replaces a NaN. A negative or zero distance, which the zoom keys
    // can reach, ends here at kMinNear.
    if (!(p.zNear > kMinNear)) p.zNear = kMinNear;
    p.zFar = v.db + v.d;
    if (!(p.zFar > p.zNear)) p.zFar = p.zNear + v.db;
    return p;
}

std::array<float, 3> LostRayColor(unsigned k, int K) {
    std::array<float, 3> rgb;
    // With K 0 the red stays at 1 instead of dividing by zero.
    rgb[0] = K > 0 ? (float)(1.0 - 0.2 * (double)k / (double)K) : 1.0f;
    rgb[1] = (float)(k & 1u);
    rgb[2] = (float)(k & 3u);
    return rgb;
}

void ViewerSimulate(TRoom& room) {
    // A second run starts from a new result matrix; the folder's earlier
    // results are replaced only when this run saves its own.
    if (room.ResultsCreated) room.ClearResults();
    if (!room.CreateResults()) return;
    // RunInThisThread runs inside the key callback, so the window is not redrawn until the run
    // returns.
    switch (room.RunInThisThread()) {
        case TRoom::RunOutcome::Completed:
        case TRoom::RunOutcome::StoppedWithResults:
            room.SaveResults(true);
            break;
        case TRoom::RunOutcome::StoppedWithoutResults:
        case TRoom::RunOutcome::Failed:
            room.DiscardRunFiles();  // told; nothing of it is saved
            break;
    }
}

// Each arrow-like key moves an angle by 3 degrees. Angles are neither wrapped nor limited, and the
// zoom keys change the distance by ZoomStep with no bound.
void ViewerKey(ViewerState& v, unsigned char key) {
    TRoom& room = *v.room;
    const int numPlanes = (int)room.NumPlanes;
    switch (key) {
        case '4':
        case 'd':
            v.a += kDegree3;
            break;
        case '6':
        case 'a':
            v.a -= kDegree3;
            break;
        case '8':
        case 'w':
            v.b += kDegree3;
            break;
        case '2':
        case 'x':
            v.b -= kDegree3;
            break;
        case '+':
            v.d -= ZoomStep(v);
            break;
        case '-':
            v.d += ZoomStep(v);
            break;
        case 'b':
            v.bgrcolor = !v.bgrcolor;
            break;
        case 'p':
            v.pintura = !v.pintura;
            break;
        case 'v':
            v.ViewSinglePlane = !v.ViewSinglePlane;
            // Switching the single-plane view also turns painting back on.
            v.pintura = 1;
            break;
        case 't':
            v.ViewTriangles = !v.ViewTriangles;
            break;
        case 'y':
            // Steps through the active plane's triangles and wraps to 0; a plane with no triangles
            // leaves the index alone.
            if (numPlanes > 0 && room.plane[v.activeplane]->NumTriang > 0)
                v.activeTriangle = (int)((unsigned)(v.activeTriangle + 1) % room.plane[v.activeplane]->NumTriang);
            break;
        case 'n':
            if (numPlanes > 0) {
                // Both directions wrap: with 5 planes, 'n' goes from 4 to 0 and 'm' goes from 0 to
                // 4.
                v.activeplane = (v.activeplane + 1) % numPlanes;
                PrintActivePlane(v);
            }
            break;
        case 'm':
            if (numPlanes > 0) {
                v.activeplane -= 1;
                if (v.activeplane < 0) v.activeplane = numPlanes - 1;
                PrintActivePlane(v);
            }
            break;
        case 'i':
            // Only in single-plane view: the active plane's vertex order is reversed, then
            // Tecelagem is called on it.
            if (v.ViewSinglePlane && numPlanes > 0) {
                TPlane* pl = room.plane[v.activeplane];
                pl->InvertSequence();
                pl->Tecelagem();
            }
            break;
        case 'l':
            LostRaysKey(v);
            break;
        case 'r':
            ViewerSimulate(room);
            break;
        case 'q':
            // The room is freed and the process exits, so no later frame reads v.room.
            delete v.room;
            v.room = nullptr;
            printf("SalaClear\n");
            exit(0);
        default:
            break;
    }
}
