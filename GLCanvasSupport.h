#ifndef ORVEX_GLCANVASSUPPORT_H
#define ORVEX_GLCANVASSUPPORT_H

// What the OpenGL canvases of the desktop program share: the one-time GLUT
// initialisation for bitmap text, the text helper itself, the pixel format
// with its fall-backs, and making a canvas's context current only while the
// canvas is on screen.

#include <wx/glcanvas.h>

// Initialises GLUT once per process (later calls do nothing) so that its
// bitmap fonts can be used; no GLUT window is created. Returns whether GLUT is
// ready. Without an X display GLUT is left alone and text is not drawn.
bool OrvexInitGlut();
bool OrvexGlutReady();

enum class OrvexFont { TimesRoman10, TimesRoman24 };
// Draws text at the current raster position in a GLUT bitmap font; draws
// nothing (and never ends the process) while GLUT is not initialised.
void OrvexBitmapText(OrvexFont font, const char* text);
// Width in pixels of the text in a GLUT bitmap font (6 pixels a character
// for the small font and 13 for the large one while GLUT is not initialised).
int OrvexBitmapTextWidth(OrvexFont font, const char* text);

// A solid cone of GLUT along +z at the current origin; nothing while GLUT is
// not initialised.
void OrvexSolidCone(double base, double height, int slices, int stacks);

// Attributes of the program's canvases: RGBA, double buffering, 24-bit depth,
// 8-bit stencil and 4-sample multisampling, falling back to the same without
// multisampling, then to a plain double-buffered RGBA format with depth.
wxGLAttributes OrvexCanvasAttributes();
// The wanted attributes when the display supports them, else the first
// supported format of OrvexCanvasAttributes' fall-back chain.
wxGLAttributes OrvexSupportedAttributes(const wxGLAttributes& wanted);

// Makes ctx current for canvas when the canvas is shown on screen; returns
// false (and touches nothing) otherwise.
bool OrvexMakeCurrent(const wxGLCanvas* canvas, const wxGLContext* ctx);

#endif
