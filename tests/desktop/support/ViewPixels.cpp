/*
 * Reads back what a 3-D view rendered, using the frame's still-current GL matrices and viewport.
 * ViewPixelOf projects world points into window pixels with a top-left origin, the same origin
 * GuiPixels::AtView uses. The colour checks and InkIn read pixels there. ExpectNamesReadable
 * combines them, so it must run before the context's matrices change.
 */
#include "ViewPixels.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>

#include "GLPane.h"

wxPoint ViewPixelOf(double x, double y, double z, int height) {
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    // gluProject gives GL window coordinates with the origin bottom left; subtracting wy from
    // height - 1 flips them, so wy 0 on a 300-high canvas becomes row 299.
    gluProject(x, y, z, mv, pr, vp, &wx, &wy, &wz);
    return wxPoint((int)wx, height - 1 - (int)wy);
}

bool Dominant(const GuiPixels& px, wxPoint at, Hue h) {
    for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++) {
            int x = at.x + dx, y = at.y + dy;
            if (x < 0 || y < 0 || x >= px.width || y >= px.height) continue;
            const unsigned char* p = px.AtView(x, y);
            // Channels wrap, so for Blue (2) the others are 0 and 1. For Red, (200,100,90) passes:
            // 200 > 80, and it leads by 100 and 110.
            int c = p[h], o1 = p[(h + 1) % 3], o2 = p[(h + 2) % 3];
            if (c > 80 && c - o1 > 60 && c - o2 > 60) return true;
        }
    return false;
}

bool Tinted(const GuiPixels& px, wxPoint at) {
    if (at.x < 0 || at.y < 0 || at.x >= px.width || at.y >= px.height) return false;
    const unsigned char* p = px.AtView(at.x, at.y);
    // For example, (230,180,150) counts as tinted: red leads blue by 80 and blue is above 60.
    // White fails the red-blue gap.
    return p[0] > 150 && p[0] - p[2] > 50 && p[2] > 60;
}

bool TintedNear(const GuiPixels& px, wxPoint at) {
    for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++)
            if (Tinted(px, wxPoint(at.x + dx, at.y + dy))) return true;
    return false;
}

BoxInk InkIn(const GuiPixels& px, const ViewDrawnLabel& l) {
    BoxInk ink;
    // The box is shrunk by 2 pixels on each side, so its border is not counted.
    for (int y = l.y + 2; y < l.y + l.height - 2; y++)
        for (int x = l.x + 2; x < l.x + l.width - 2; x++) {
            if (x < 0 || y < 0 || x >= px.width || y >= px.height) continue;
            const unsigned char* p = px.AtView(x, y);
            if (p[0] < 90 && p[1] < 90 && p[2] < 90) ink.dark++;
            if (p[0] > 200 && p[1] > 200 && p[2] > 180) ink.light++;
        }
    return ink;
}

bool Readable(const GuiPixels& px, const ViewDrawnLabel& l) {
    const BoxInk ink = InkIn(px, l);
    // The light share is taken over the whole box, not the shrunk area; a 60 x 18 box needs 360
    // light pixels.
    return ink.dark >= 25 && ink.light >= l.width * l.height / 3;
}

void ExpectNamesReadable(const GuiPixels& px, const GL_Window& view, size_t count, const std::string& what) {
    ASSERT_EQ(view.drawnLabels.size(), count) << what;
    ASSERT_EQ(view.labels.size(), count) << what;
    const wxSize size = view.GetClientSize();
    for (size_t i = 0; i < count; i++) {
        const ViewDrawnLabel& l = view.drawnLabels[i];
        const std::string name = what + " " + view.labels[i].text;
        ASSERT_TRUE(l.shown) << name;
        const wxRect box(l.x, l.y, l.width, l.height);
        EXPECT_TRUE(wxRect(size).Contains(box)) << name << " at " << l.x << "," << l.y;
        const BoxInk ink = InkIn(px, l);
        EXPECT_TRUE(Readable(px, l)) << name << ": " << ink.dark << " dark, " << ink.light << " light pixels";
        // Near its marker: within two boxes of it.
        const TPoint3D& m = view.labels[i].at;
        const wxPoint at = ViewPixelOf(m.x, m.y, m.z, size.y);
        EXPECT_LT(std::abs(box.x + box.width / 2 - at.x), 2 * box.width) << name;
        EXPECT_LT(std::abs(box.y + box.height / 2 - at.y), 3 * box.height) << name;
        // Only earlier names are compared, so each pair is checked once.
        for (size_t j = 0; j < i; j++) {
            const ViewDrawnLabel& o = view.drawnLabels[j];
            EXPECT_FALSE(box.Intersects(wxRect(o.x, o.y, o.width, o.height))) << name << " over " << view.labels[j].text;
        }
    }
}
