#ifndef ORVEX_VIEWDRAWING_H
#define ORVEX_VIEWDRAWING_H

// OpenGL drawing that the desktop's 3-D view and the console program's
// viewer share: the active plane, and the names of sources and receivers.

#include <string>
#include <vector>

#include "TPoint3D.h"
#include "ViewMath.h"

class TPlane;

// Fills the sides of a plane that `sides` names, each lit by the normal it
// faces, triangle t in colours[t] (the last colour for the triangles past
// count; nothing without colours) at the opacity alpha.
void ViewFillPlane(const TPlane& pl, ViewSides sides, const ViewColor* colours, unsigned count, float alpha);

// The active plane over the frame drawn so far, in a colour of its own
// whatever its layer's: both of its sides filled see-through, so that what
// lies behind it shows (with shadeTriangles its triangles shaded from dark
// to light, ViewTriangleShade), its outline, and its normal as a red line
// from the centre of its first triangle. The depth buffer keeps what it
// holds.
void ViewDrawActivePlane(const TPlane& pl, bool shadeTriangles);

// The name of a source or receiver: its marker's centre and radius (m), the
// text, and the colour of the box's frame (the marker's).
struct ViewLabel {
    TPoint3D at;
    double radius;
    std::string text;
    ViewColor frame;
};

// A bitmap font: the width of a text in pixels, the drawing of a text at
// the current raster position, and the height of its capitals and digits
// above the base line.
struct ViewFont {
    int (*width)(const char* text);
    void (*draw)(const char* text);
    int capHeight;
};

// Height of the capitals and digits of GLUT's 24-point Times Roman font, in
// which both views write the names.
const int kTimesRoman24CapHeight = 17;

// Where a name was drawn: its box in window pixels from the top left;
// shown is false (and the box empty) when its marker was behind the eye or
// off the view.
struct ViewDrawnLabel {
    bool shown;
    int x, y, width, height;
};

// Draws the names in light boxes over everything drawn so far (planes in
// front of a marker do not hide its name), each beside its marker, apart
// from the others and inside the view (ViewPlaceLabels). The projection,
// the model view and the viewport in force are those the markers were drawn
// with; the GL state is left as it was. Returns the boxes in the order of
// the names.
std::vector<ViewDrawnLabel> ViewDrawLabels(const std::vector<ViewLabel>& labels, const ViewFont& font);

#endif
