#ifndef ORVEX_TESTS_VIEWPIXELS_H
#define ORVEX_TESTS_VIEWPIXELS_H

// What a 3-D view shows, read from the pixels of the frame it has just
// rendered: where a world point lands, the colour that leads there, the tint
// of the active plane and the ink of a name's box.

#include "GuiTest.h"
#include "ViewDrawing.h"

// Window pixel (origin top left) of a world point in the frame just rendered
// in the current context, on a canvas `height` pixels high.
wxPoint ViewPixelOf(double x, double y, double z, int height);

enum Hue { Red, Green, Blue };
// Some pixel within 3 pixels of the point is clearly of that hue: its channel
// leads the other two (a marker's aiming line may cover the very centre).
bool Dominant(const GuiPixels& px, wxPoint at, Hue h);

// The active plane's see-through orange over the white background: red
// leads blue clearly, and the pixel is neither white nor the opaque orange.
bool Tinted(const GuiPixels& px, wxPoint at);
// Tinted at the point or at some pixel within 3 pixels of it (an outline
// drawn through the point may cover it).
bool TintedNear(const GuiPixels& px, wxPoint at);

// Pixels of a box that are dark as text is, and pixels light as a name's
// box is.
struct BoxInk {
    int dark = 0, light = 0;
};
BoxInk InkIn(const GuiPixels& px, const ViewDrawnLabel& l);
// A name drawn whole and readable: dark text on a light box.
bool Readable(const GuiPixels& px, const ViewDrawnLabel& l);

class GL_Window;
// Every name of the view's last frame (px, its matrices still current) is
// drawn: whole inside the view, readable, near its marker and apart from
// the other names. `count` is the number of names the frame should have.
void ExpectNamesReadable(const GuiPixels& px, const GL_Window& view, size_t count, const std::string& what);

#endif
