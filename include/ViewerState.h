#ifndef ORVEX_VIEWERSTATE_H
#define ORVEX_VIEWERSTATE_H

// State and keyboard commands of the console program's model viewer, apart
// from the drawing: the camera, the display switches, the plane-layer colour
// table and what each key does to them and to the room.

#include <array>
#include <vector>

#include "TPoint3D.h"
#include "TVector.h"

class TRoom;

struct ViewerState {
    TRoom* room = nullptr;  // not owned until the quit key deletes it

    // Camera: azimuth a and elevation b of the eye around the look-at point c
    // (radians), distance d (m), vertical field of view f (radians), zoom
    // factor g and the scene margin factor e.
    double a = 0.0;
    double b = 0.0;
    double d = 1.0;
    double f = 0.5;
    double g = 0.2;
    double e = 40.0;
    TPoint3D c;
    TPoint3D o;   // eye, every frame
    TVector Up;   // up direction, every frame
    int w = 10;   // window size, pixels
    int h = 10;
    double df = 0.0;  // near-plane offset, every frame
    double db = 0.0;  // scene bound, every frame

    int pintura = 1;
    int bgrcolor = 0;
    int ViewSinglePlane = 0;
    int ViewTriangles = 0;
    int activeplane = 0;
    int activeTriangle = 0;
    int DrawLostRays = 0;
    int RaysLoad = 0;

    std::vector<std::array<float, 3>> colors;  // one RGB triple per plane layer
};

// Perspective projection of one frame.
struct ViewerProjection {
    double fovyDegrees;
    double aspect;
    double zNear;
    double zFar;
};

// One zoom step: 2 g tan(0.5) / tan(f) metres.
double ZoomStep(const ViewerState& v);

// The start camera for the room (look at its centre from azimuth 57 and
// elevation 39 degrees, far enough for its bounding box); resets the
// switches and builds the colour table.
void ViewerStart(ViewerState& v, TRoom* room);

// Colour of each plane layer: its own colour, else one derived from its index.
std::vector<std::array<float, 3>> LayerColors(const TRoom& room);

// Eye, up vector, scene bound and near offset of the next frame, and its
// projection. The near plane stays in front of the eye.
ViewerProjection ViewerCamera(ViewerState& v);

// Colour of a lost ray with k reflections when the most reflections among
// the lost rays are K.
std::array<float, 3> LostRayColor(unsigned k, int K);

// The keyboard command `key`. The quit key deletes the room, prints
// "SalaClear" and ends the process with code 0.
void ViewerKey(ViewerState& v, unsigned char key);

// Runs a whole simulation of the viewer's room on the calling thread and
// saves its results, unless it failed or was stopped before its responses
// were whole (its files then go).
void ViewerSimulate(TRoom& room);

#endif
