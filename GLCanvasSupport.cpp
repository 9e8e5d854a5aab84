/*
 * Wraps GLUT's bitmap fonts and cone behind a once-per-process initialisation, and picks an OpenGL
 * pixel format by trying three attribute lists in turn. OrvexInitGlut must run before text or
 * cones can be drawn; until it succeeds, the drawing helpers do nothing and the width helper
 * returns an estimate. g_glutReady is written only inside call_once, so later calls only read it.
 */
#include "GLCanvasSupport.h"

#include <GL/freeglut.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
std::once_flag g_glutOnce;
// Set only after glutInit has returned; it stays false for good without a display, because
// call_once never runs the lambda again.
bool g_glutReady = false;

wxGLAttributes Standard(bool multisample) {
    wxGLAttributes a;
    a.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8);
    if (multisample) a.SampleBuffers(1).Samplers(4);
    a.EndList();
    return a;
}

void* GlutFont(OrvexFont font) {
    return font == OrvexFont::TimesRoman10 ? GLUT_BITMAP_TIMES_ROMAN_10 : GLUT_BITMAP_TIMES_ROMAN_24;
}

wxGLAttributes Plain() {
    wxGLAttributes a;
    a.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
    return a;
}
}  // namespace

bool OrvexInitGlut() {
    std::call_once(g_glutOnce, [] {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') return;
        int argc = 1;
        char name[] = "Orvexwx";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        g_glutReady = true;
    });
    return g_glutReady;
}

bool OrvexGlutReady() { return g_glutReady; }

void OrvexBitmapText(OrvexFont font, const char* text) {
    if (!g_glutReady || text == nullptr) return;
    void* f = GlutFont(font);
    for (const char* c = text; *c; c++) glutBitmapCharacter(f, (unsigned char)*c);
}

int OrvexBitmapTextWidth(OrvexFont font, const char* text) {
    if (text == nullptr) return 0;
    // Estimate without GLUT: 5 characters in the small font give 5 * 6 = 30 pixels, in the large
    // one 5 * 13 = 65.
    if (!g_glutReady) return (int)std::strlen(text) * (font == OrvexFont::TimesRoman10 ? 6 : 13);
    return glutBitmapLength(GlutFont(font), reinterpret_cast<const unsigned char*>(text));
}

void OrvexSolidCone(double base, double height, int slices, int stacks) {
    if (g_glutReady) glutSolidCone(base, height, slices, stacks);
}

wxGLAttributes OrvexCanvasAttributes() { return OrvexSupportedAttributes(Standard(true)); }

wxGLAttributes OrvexSupportedAttributes(const wxGLAttributes& wanted) {
    // Tries wanted, then the standard list without multisampling, then Plain (16-bit depth, no
    // stencil), which is returned untested.
    if (wxGLCanvas::IsDisplaySupported(wanted)) return wanted;
    wxGLAttributes noSamples = Standard(false);
    if (wxGLCanvas::IsDisplaySupported(noSamples)) return noSamples;
    return Plain();
}

bool OrvexMakeCurrent(const wxGLCanvas* canvas, const wxGLContext* ctx) {
    if (canvas == nullptr || ctx == nullptr || !canvas->IsShownOnScreen()) return false;
    return canvas->SetCurrent(*ctx);
}
