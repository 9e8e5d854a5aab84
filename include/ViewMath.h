#ifndef ORVEX_VIEWMATH_H
#define ORVEX_VIEWMATH_H

// Arithmetic of the 3-D room view: default camera, wheel zoom, the orbiting
// camera's eye, up direction and projection, the mouse rotation counters, and
// the colours of layers, triangles and lost rays. Free of any toolkit or
// OpenGL so that it can be checked without a display.

#include <vector>

#include "TPoint3D.h"
#include "TVector.h"

// Default azimuth (225 degrees) and elevation (40 degrees) of the eye, radians.
extern const double kViewDefaultAlpha;
extern const double kViewDefaultBeta;
// Closest distance of the eye to the look-at point that the wheel allows, m.
extern const double kViewMinDistance;

// Default eye distance: half of a fixed room length of 15 m over tan 15 degrees.
double ViewDefaultDistance();
// Eye distance that shows a room whole: half of 1.1 times its largest
// length (the diagonal of its box) over tan 15 degrees.
double ViewRoomDistance(float roomLength);

// One wheel step: the eye moves by 4*g*tan(0.5)/tan(fov) (0.8 m at g 0.2 and
// fov 0.5), closer or farther; it never comes closer than kViewMinDistance.
double ViewZoomDistance(double d, double g, double fov, bool closer);

// Brings a rotation counter (1/60 rad units) into [0, 360]: 360 stays 360.
void ViewNormalizeAngle(int& angle);
// Normalises angle; when it differs from counter, stores it there and sets
// radians to angle/60. Returns whether the counter changed.
bool ViewSetRotation(int& counter, int angle, double& radians);

// Width over height of a window; sizes of 0 or less count as 1 pixel.
double ViewAspect(int width, int height);

// Eye, up direction and perspective of the orbiting camera around target.
struct ViewCamera {
    TPoint3D viewpt;
    TVector up;
    double db;       // scene bound: length of (|tx| + g*e, |ty| + g*e, |tz| + g*e)
    double df;       // near-plane offset: db when d > db, else 0.99*d
    double fovyDeg;  // vertical field of view in degrees
    double aspect;
    double zNear;  // d - df
    double zFar;   // db + d
};
ViewCamera ViewComputeCamera(const TPoint3D& target, double d, double alpha, double beta, double fov, double g,
                             double e, int width, int height);

// Axis-aligned box around the points added to it (the scene's plane
// vertices, sources and receivers); its centre is the camera's look-at point.
struct ViewBox {
    TPoint3D min, max;
    bool empty = true;
    void Add(const TPoint3D& p);
    // Centre of the box; the origin while it is empty.
    TPoint3D Center() const;
};

struct ViewColor {
    float r, g, b;
};
// Colour-table entry of plane layer i of N: the layer's own colour over 255
// when it has one (first component not -1), else the generated colour
// 250*(1 - (2i mod N))/N, 150*(1 - (3i mod N))/N, 100*(1 - (4i mod N))/N.
ViewColor ViewLayerColor(unsigned i, unsigned N, const int cor[3]);
// The table for N layers whose colours are cor[0..N-1].
std::vector<ViewColor> ViewColorTable(const int (*cor)[3], unsigned N);
// Fill of a plane drawn with all planes: the layer colour over 255 as it is.
ViewColor ViewPlaneFillColor(const int cor[3]);
// Shade of triangle t of n in single-plane mode: (t + 1)/(n + 1).
float ViewTriangleShade(unsigned t, unsigned n);
// The sides of a plane that the views fill: the sides that face into the
// room (TRoom::InnerSides, bit 1 the front, bit 2 the back), whichever way
// the plane's vertices run. With back faces culled, a wall between the eye
// and the room is seen from outside and left out, so the inside of the room
// shows from every side; panels inside the room are filled on both sides.
struct ViewSides {
    bool front, back;
};
ViewSides ViewFilledSides(unsigned char innerSides);
// A name to be placed on the view beside its marker: the marker's centre in
// window pixels (from the top left), its radius there, and the size of the
// name's box.
struct ViewLabelSpot {
    double x, y;
    double radius;
    int width, height;
};
// Top left corner of a placed name's box, window pixels from the top left.
struct ViewLabelPlace {
    int x, y;
};
// Places the names in the order given, one per spot: each beside its marker,
// above and to the right of it where there is room, else at another side or
// farther out; wholly inside a view of width x height (at its top left when
// larger than the view); apart from the names placed before it, and off the
// other markers where it can be.
std::vector<ViewLabelPlace> ViewPlaceLabels(const std::vector<ViewLabelSpot>& spots, int width, int height);
// Colour of a lost ray with k reflections when the largest count is K:
// (1 - 0.2*k/K, k AND 1, k AND 3); with K of 0 the first part is 1.
ViewColor ViewLostRayColor(unsigned k, int K);

#endif
