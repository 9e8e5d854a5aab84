#include "ViewDrawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "TPlane.h"

namespace {

// The active plane is orange, apart from the layer colours, the black
// outlines of the other planes and the red of its normal; its fill lets
// what lies behind it show through.
const ViewColor kActivePlane = {1.0f, 0.5f, 0.0f};
const float kActivePlaneAlpha = 0.35f;
// Pixels between a name and the edge of its box.
const int kLabelPad = 3;
// Opacity of a name's box: the model shows faintly through it.
const float kLabelBoxAlpha = 0.85f;

void Vertex(const TPoint3D& p) { glVertex3d(p.x, p.y, p.z); }

}  // namespace

void ViewFillPlane(const TPlane& pl, ViewSides sides, const ViewColor* colours, unsigned count, float alpha) {
    if (count == 0) return;
    for (int side = 0; side < 2; side++) {
        // Each side lit by the normal it faces; with back faces culled a
        // side shows only from where it faces.
        const bool back = side == 1;
        if (!(back ? sides.back : sides.front)) continue;
        const double k = back ? -1.0 : 1.0;
        glNormal3d(k * pl.normal.x, k * pl.normal.y, k * pl.normal.z);
        glBegin(GL_TRIANGLES);
        for (unsigned t = 0; t < pl.NumTriang; t++) {
            const ViewColor& c = colours[t < count ? t : count - 1];
            glColor4f(c.r, c.g, c.b, alpha);
            const TTriangle& tri = pl.triangulo[t];
            Vertex(back ? tri.p2 : tri.p0);
            Vertex(tri.p1);
            Vertex(back ? tri.p0 : tri.p2);
        }
        glEnd();
    }
}

void ViewDrawActivePlane(const TPlane& pl, bool shadeTriangles) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Seen through, the plane hides nothing drawn after it either.
    glDepthMask(GL_FALSE);
    std::vector<ViewColor> shades(shadeTriangles ? pl.NumTriang : 1, kActivePlane);
    if (shadeTriangles)
        for (unsigned t = 0; t < pl.NumTriang; t++) {
            const float k = ViewTriangleShade(t, pl.NumTriang);
            shades[t] = ViewColor{kActivePlane.r * k, kActivePlane.g * k, kActivePlane.b * k};
        }
    ViewFillPlane(pl, ViewSides{true, true}, shades.data(), (unsigned)shades.size(), kActivePlaneAlpha);
    glDepthMask(GL_TRUE);

    glDisable(GL_LIGHTING);
    glLineWidth(3.0f);
    glColor3f(kActivePlane.r, kActivePlane.g, kActivePlane.b);
    glBegin(GL_LINE_LOOP);
    for (unsigned v = 0; v < pl.NumVert; v++) Vertex(pl.GetVertex((int)v));
    glEnd();

    // A plane without triangles has no centre to start its normal from.
    if (pl.NumTriang > 0) {
        TTriangle first = pl.triangulo[0];
        const TPoint3D from = first.Center();
        float nx = (float)pl.normal.x, ny = (float)pl.normal.y, nz = (float)pl.normal.z;
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len > 0.0f) {
            nx /= len;
            ny /= len;
            nz /= len;
        }
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_LINES);
        Vertex(from);
        glVertex3d(from.x + nx, from.y + ny, from.z + nz);
        glEnd();
    }
    glPopAttrib();
}

std::vector<ViewDrawnLabel> ViewDrawLabels(const std::vector<ViewLabel>& labels, const ViewFont& font) {
    std::vector<ViewDrawnLabel> drawn(labels.size(), ViewDrawnLabel{false, 0, 0, 0, 0});
    if (labels.empty()) return drawn;
    GLdouble mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    const int W = vp[2], H = vp[3];
    if (W <= 0 || H <= 0) return drawn;
    // The eye's up direction in the world: a marker's radius upwards gives
    // its radius on the screen.
    const TVector up(mv[1], mv[5], mv[9]);

    // The markers in view, with the size of their names' boxes.
    std::vector<ViewLabelSpot> spots;
    std::vector<size_t> which;
    for (size_t i = 0; i < labels.size(); i++) {
        const ViewLabel& l = labels[i];
        GLdouble x, y, z, ux, uy, uz;
        if (gluProject(l.at.x, l.at.y, l.at.z, mv, pr, vp, &x, &y, &z) != GL_TRUE) continue;
        // Behind the eye, beyond the far plane or off the view: no name.
        if (!(z >= 0.0 && z <= 1.0) || x < vp[0] || x > vp[0] + W || y < vp[1] || y > vp[1] + H) continue;
        double radius = 0.0;
        const TPoint3D top = l.at + TPoint3D::Make(l.radius * up.x, l.radius * up.y, l.radius * up.z);
        if (gluProject(top.x, top.y, top.z, mv, pr, vp, &ux, &uy, &uz) == GL_TRUE)
            radius = std::hypot(ux - x, uy - y);
        if (!std::isfinite(radius)) radius = 0.0;
        const int textWidth = font.width(l.text.c_str());
        spots.push_back(ViewLabelSpot{x - vp[0], vp[1] + H - y, radius, textWidth + 2 * kLabelPad,
                                      font.capHeight + 2 * kLabelPad});
        which.push_back(i);
    }
    const std::vector<ViewLabelPlace> places = ViewPlaceLabels(spots, W, H);

    // Window pixels from here on, over everything drawn.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, W, 0.0, H);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1.0f);
    for (size_t k = 0; k < spots.size(); k++) {
        const ViewLabel& l = labels[which[k]];
        const int w = spots[k].width, h = spots[k].height;
        const int left = places[k].x, bottom = H - places[k].y - h;
        glColor4f(1.0f, 1.0f, 1.0f, kLabelBoxAlpha);
        glRecti(left, bottom, left + w, bottom + h);
        glColor4f(l.frame.r, l.frame.g, l.frame.b, 1.0f);
        glBegin(GL_LINE_LOOP);
        glVertex2d(left + 0.5, bottom + 0.5);
        glVertex2d(left + w - 0.5, bottom + 0.5);
        glVertex2d(left + w - 0.5, bottom + h - 0.5);
        glVertex2d(left + 0.5, bottom + h - 0.5);
        glEnd();
        // The raster colour is taken when the position is set.
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glRasterPos2i(left + kLabelPad, bottom + kLabelPad);
        font.draw(l.text.c_str());
        drawn[which[k]] = ViewDrawnLabel{true, places[k].x, places[k].y, w, h};
    }
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return drawn;
}
