/*
 * Draws a room with GLUT and fixed-function OpenGL from the state kept in the global viewer.
 * RunViewer installs the display-error handler, opens the window, registers the callbacks and
 * never returns. Each frame, display takes the projection, eye and up vector from ViewerCamera,
 * fills the planes, outlines their triangles and edges, draws receivers and sources as spheres,
 * draws lost rays and axes, and draws the names last so they sit on top. A key goes through
 * ViewerKey and redraws at once, while idle keeps asking for redraws. viewer.room must be set
 * before RunViewer, since initialization and every frame dereference it.
 */
#include "Viewer.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "MathFunctions.h"
#include "TRoom.h"
#include "ViewDrawing.h"
#include "ViewMath.h"

// Shared by every GLUT callback; nothing here resets it, so its room and view fields must be
// filled in before RunViewer.
ViewerState viewer;

namespace {

const float light_ambient[] = {0.4f, 0.4f, 0.4f, 1.0f};
const float light_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
const float light_specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
const float light_position[] = {2.0f, 5.0f, 5.0f, 0.0f};
const float mat_ambient[] = {0.7f, 0.7f, 0.7f, 1.0f};
const float mat_diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
const float mat_specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
const float high_shininess[] = {100.0f};

const double kDegToRad = M_PI / 180.0;
// Colour of a plane whose layer is not in the colour table.
const float kNoLayerColor[3] = {0.5f, 0.5f, 0.5f};

void Vertex(const TPoint3D& p) { glVertex3d(p.x, p.y, p.z); }

ViewColor LayerColor(int layer) {
    // A negative LayerID, or one past the table built by LayerColors, falls back to grey instead
    // of indexing outside viewer.colors.
    const float* c = layer >= 0 && (size_t)layer < viewer.colors.size() ? viewer.colors[layer].data() : kNoLayerColor;
    return ViewColor{c[0], c[1], c[2]};
}

void FillPlane(const TPlane& pl, unsigned char innerSides) {
    // The side that faces into the room, whichever way the plane's normal
    // faces, lit by the normal of that side (planes of one colour would
    // otherwise all look alike).
    const ViewColor colour = LayerColor(pl.LayerID);
    ViewFillPlane(pl, ViewFilledSides(innerSides), &colour, 1, 1.0f);
}

void TriangleOutlines(const TPlane& pl) {
    // Each triangle is a closed loop of its own, so an edge shared by two triangles is drawn
    // twice.
    for (unsigned t = 0; t < pl.NumTriang; t++) {
        glBegin(GL_LINE_LOOP);
        for (unsigned k = 0; k < 3; k++) Vertex(pl.triangulo[t].GetVertex(k));
        glEnd();
    }
}

void DirectionLine(double azimDeg, double elevDeg) {
    // Drawn inside Marker's translated matrix, so the line starts at the marker's centre and is
    // one unit long. The width goes back to 1 so later lines keep their thickness.
    TVector dir = sph2cart(azimDeg * kDegToRad, elevDeg * kDegToRad, 1.0);
    glLineWidth(3.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_LINES);
    glVertex3d(0.0, 0.0, 0.0);
    glVertex3d(dir.x, dir.y, dir.z);
    glEnd();
    glLineWidth(1.0f);
}

int LabelWidth(const char* text) {
    // Width in pixels of the same font LabelText draws with, so name placement matches what is
    // drawn.
    return glutBitmapLength(GLUT_BITMAP_TIMES_ROMAN_24, reinterpret_cast<const unsigned char*>(text));
}

// Text in the 24-point Times Roman bitmap font at the current raster position.
void LabelText(const char* text) {
    for (const char* c = text; *c; c++) glutBitmapCharacter(GLUT_BITMAP_TIMES_ROMAN_24, *c);
}

// A sphere with its aiming line; its name is drawn with the others at the
// end of the frame.
void Marker(const TPoint3D& at, double radius, double azim, double elev, const char* label, ViewColor frame,
            std::vector<ViewLabel>& labels) {
    // The push and pop keep each marker's translation from moving the next one. The name keeps the
    // world position and is only drawn by ViewDrawLabels at the end of the frame.
    glPushMatrix();
    glTranslated(at.x, at.y, at.z);
    glutSolidSphere(radius, 20, 20);
    DirectionLine(azim, elev);
    glPopMatrix();
    labels.push_back(ViewLabel{at, radius, label, frame});
}

void DrawLostRaySet(const TRoom& room) {
    const unsigned n = room.NumLostRays;
    // Each ray runs from p along v for 1.5 times the room's largest length, so it reaches past the
    // walls: a room of 10 gives segments 15 times the length of v.
    const double L = 1.5 * room.GetMaxRoomLength();
    glLineWidth(2.0f);
    for (unsigned k = 0; k < n; k++) {
        const Raio_st* ray = room.lostRays[k];
        // Empty slots in lostRays are skipped rather than dereferenced.
        if (!ray) continue;
        // Red drops with the reflection count: 3 reflections out of 6 gives red 0.9, green 1 (bit
        // 0 of 3) and blue 3.0 (3 & 3).
        std::array<float, 3> rgb = LostRayColor(ray->reflections, room.MaxLostRaysRef);
        glColor3fv(rgb.data());
        glBegin(GL_LINES);
        glVertex3d(ray->p.x, ray->p.y, ray->p.z);
        glVertex3d(ray->p.x + L * ray->v.x, ray->p.y + L * ray->v.y, ray->p.z + L * ray->v.z);
        glEnd();
    }
    glLineWidth(1.0f);
}

// Unit axes from the origin: x red, y green, z blue, with a small blue sphere at the origin.
void Axes() {
    glColor3f(0.0f, 0.0f, 1.0f);
    glutSolidSphere(0.05, 20, 20);
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3d(0, 0, 0);
    glVertex3d(1, 0, 0);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 1, 0);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, 1);
    glEnd();
    glLineWidth(1.0f);
}

// What the command did before the viewer, told when the viewer cannot
// start: the command then succeeded (RunViewer).
const char* g_doneWithoutDisplay = nullptr;

// GLUT's error hook never returns. stdout is flushed first so the command's earlier output comes
// before the message. When RunViewer was given text, that text is printed and the process exits
// with 0; otherwise it exits with 1.
void NoDisplay(const char* fmt, va_list ap) {
    fflush(stdout);
    fprintf(stderr, "Orvex: the viewer cannot start: ");
    vfprintf(stderr, fmt, ap);
    fprintf(stderr, "\nThe viewer needs a graphical display (check DISPLAY).\n");
    if (g_doneWithoutDisplay) {
        fprintf(stderr, "%s", g_doneWithoutDisplay);
        exit(0);
    }
    exit(1);
}

// GLUT callbacks.
void display();
void key(unsigned char k, int x, int y);
void idle();
void resize(int width, int height);

// Window and GL state; called once after glutInit.
void OpenGlInitialization() {
    // Double buffering pairs with glutSwapBuffers in display, and the depth buffer is needed by
    // the GL_LESS depth test below.
    glutInitWindowSize(1024, 768);
    glutInitWindowPosition(10, 10);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("ORVEX VIEWER");
    glutReshapeFunc(resize);
    glutDisplayFunc(display);
    glutKeyboardFunc(key);
    glutIdleFunc(idle);

    glClearColor(1, 1, 1, 1);
    // Back faces are culled, so a face is only seen from the side its vertex order faces.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, light_specular);
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    glMaterialfv(GL_FRONT, GL_AMBIENT, mat_ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, mat_diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, mat_specular);
    glMaterialfv(GL_FRONT, GL_SHININESS, high_shininess);
    glEnable(GL_BLEND);
    // GL_ONE, GL_ZERO writes the incoming colour over the old one, the same result as drawing
    // without blending.
    glBlendFunc(GL_ONE, GL_ZERO);

    // The layer colours are computed once, here. The flags then start with painting on, a white
    // background, all planes shown, triangles hidden and the first plane active.
    viewer.colors = LayerColors(*viewer.room);
    viewer.pintura = 1;
    viewer.bgrcolor = 0;
    viewer.ViewSinglePlane = 0;
    viewer.ViewTriangles = 0;
    viewer.activeplane = 0;
}

void display() {
    TRoom& room = *viewer.room;
    // ViewerCamera also writes viewer.o and viewer.Up, so it must run before gluLookAt reads them.
    ViewerProjection p = ViewerCamera(viewer);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(p.fovyDegrees, p.aspect, p.zNear, p.zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(viewer.o.x, viewer.o.y, viewer.o.z, viewer.c.x, viewer.c.y, viewer.c.z, viewer.Up.x, viewer.Up.y,
              viewer.Up.z);

    // The clear colour chosen below is used by the next frame's glClear, not this one.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLineWidth(1.0f);
    if (viewer.bgrcolor == 0)
        glClearColor(1, 1, 1, 1);
    else
        glClearColor(0, 0, 0, 1);

    // The single-plane view only counts when the room has planes, so room.plane[active] is never
    // read from an empty room.
    const bool single = viewer.ViewSinglePlane && room.NumPlanes > 0;
    const unsigned active = single ? (unsigned)viewer.activeplane : 0u;
    // In single-plane mode the planes are not filled here; the active plane is filled later by
    // ViewDrawActivePlane.
    if (viewer.pintura && !viewer.ViewSinglePlane) {
        const std::vector<unsigned char> inner = room.InnerSides();
        for (unsigned k = 0; k < room.NumPlanes; k++) FillPlane(*room.plane[k], inner[k]);
    }
    // In single-plane mode only the active plane's triangles are outlined, and nothing at all when
    // the room has no planes.
    if (viewer.ViewTriangles) {
        if (!viewer.ViewSinglePlane) {
            for (unsigned k = 0; k < room.NumPlanes; k++) TriangleOutlines(*room.plane[k]);
        } else if (single) {
            TriangleOutlines(*room.plane[active]);
        }
    }
    // The edge colour is the opposite of the background.
    if (viewer.bgrcolor == 0)
        glColor3f(0, 0, 0);
    else
        glColor3f(1, 1, 1);
    // Every plane's outline is drawn in every mode.
    for (unsigned k = 0; k < room.NumPlanes; k++) {
        const TPlane& pl = *room.plane[k];
        glBegin(GL_LINE_LOOP);
        for (unsigned j = 0; j < pl.NumVert; j++) Vertex(pl.GetVertex((int)j));
        glEnd();
    }

    char label[32];
    std::vector<ViewLabel> labels;
    for (unsigned k = 0; k < room.NumReceivers; k++) {
        const TReceiver& rec = *room.receiver[k];
        glColor3f(0.0f, 1.0f, 0.0f);
        // The receiver number is 1-based with at least two digits: k 0 gives R01.
        snprintf(label, sizeof label, "R%.2d", k + 1);
        Marker(rec.Position, rec.Radius, rec.AzimRotation, rec.ElevRotation, label, ViewColor{0.0f, 0.6f, 0.0f},
               labels);
    }
    for (unsigned k = 0; k < room.NumSources; k++) {
        const TSource& src = *room.source[k];
        glColor3f(1.0f, 0.0f, 0.0f);
        snprintf(label, sizeof label, "S%.2d", k + 1);
        // Sources are drawn with a fixed radius of 0.1.
        Marker(src.Position, 0.1, src.AzimRotation, src.ElevRotation, label, ViewColor{0.8f, 0.0f, 0.0f}, labels);
    }
    // Lost rays are only drawn after the 'l' key has loaded them and while their display is on.
    if (viewer.RaysLoad && viewer.DrawLostRays) DrawLostRaySet(room);
    Axes();
    // The active plane over what lies behind it, and the names over
    // everything.
    if (viewer.pintura && single)
        ViewDrawActivePlane(*room.plane[active], viewer.ViewTriangles != 0);
    // The font bundles width, drawing and cap height so names can be placed around the markers
    // before they are drawn.
    ViewDrawLabels(labels, ViewFont{LabelWidth, LabelText, kTimesRoman24CapHeight});
    glutSwapBuffers();
}

void key(unsigned char k, int, int) {
    // Redrawn at once instead of waiting for idle; 'q' exits inside ViewerKey, so display does not
    // run after it.
    ViewerKey(viewer, k);
    display();
}

// Asking for a redraw on every idle call keeps frames drawn continuously.
void idle() { glutPostRedisplay(); }

void resize(int width, int height) {
    // A height of at least 1 keeps the aspect division finite. w and h are read by ViewerCamera
    // for its aspect.
    if (height < 1) height = 1;
    viewer.w = width;
    viewer.h = height;
    glViewport(0, 0, width, height);
    float r = (float)width / (float)height;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // display loads its own perspective every frame, so this frustum holds only until the next
    // frame is drawn.
    glFrustum(-r, r, -1.0, 1.0, 2.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace

void RunViewer(int argc, char** argv, const char* doneWithoutDisplay) {
    // Flushed before GLUT starts so earlier output is not lost if the process exits early.
    fflush(stdout);
    g_doneWithoutDisplay = doneWithoutDisplay;
    // Set before glutInit so a failure to open the display is routed through NoDisplay.
    glutInitErrorFunc(NoDisplay);
    glutInit(&argc, argv);
    OpenGlInitialization();
    glutMainLoop();
    exit(0);
}
