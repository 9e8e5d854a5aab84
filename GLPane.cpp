/*
 * Draws a room in an OpenGL canvas and turns mouse input into camera changes. ViewControl holds
 * the camera angles, eye distance and display switches; GL_Window owns the GL context and a
 * per-layer colour table, and reads the room through sala only while DrawRoom is set. Each frame
 * makes the context current, rebuilds lighting and camera in AdjustView, draws the scene parts in
 * a fixed order and draws the collected names last. Mouse and size handlers only change view,
 * rotations or pan, and paint or idle events redraw.
 */
#include "GLPane.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>

#include "GLCanvasSupport.h"
#include "MathFunctions.h"
#include "TRoom.h"
#include "ViewDrawing.h"
#include "ViewMath.h"

namespace {

const GLfloat light_ambient[] = {0.4f, 0.4f, 0.4f, 1.0f};
const GLfloat light_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat light_specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
// The fourth component 0 makes this a directional light coming from the direction (2, 5, 5), not a
// point light.
const GLfloat light_position[] = {2.0f, 5.0f, 5.0f, 0.0f};
const GLfloat mat_ambient[] = {0.7f, 0.7f, 0.7f, 1.0f};
const GLfloat mat_diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
const GLfloat mat_specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat high_shininess[] = {100.0f};

const double kDeg = M_PI / 180.0;

void Vertex(const TPoint3D& p) { glVertex3d(p.x, p.y, p.z); }

void Color(const ViewColor& c) { glColor3f(c.r, c.g, c.b); }

// Box around every plane vertex, source and receiver of the room. The view
// works it out itself rather than through the room's own centre routine,
// which stores its result in the room: the view only reads the room, also
// while a simulation worker uses it.
ViewBox SceneBox(const TRoom& room) {
    ViewBox box;
    for (unsigned p = 0; p < room.NumPlanes; p++)
        for (unsigned v = 0; v < room.plane[p]->NumVert; v++) box.Add(room.plane[p]->GetVertex(v));
    for (unsigned i = 0; i < room.NumSources; i++) box.Add(room.source[i]->Position);
    for (unsigned i = 0; i < room.NumReceivers; i++) box.Add(room.receiver[i]->Position);
    return box;
}

}  // namespace

// ---------------------------------------------------------------- ViewControl

ViewControl::ViewControl()
    : DrawRoom(false),
      width(0),
      height(0),
      activeTriangle(0),
      DrawLostRays(0),
      drawSources(true),
      drawReceivers(true),
      drawSourceIDs(true),
      drawReceiverIDs(true),
      df(0.0),
      db(0.0) {
    // The camera fields have no initialisers above, so this call sets them; roomLength is still 0
    // here, so d takes the default distance.
    SetDefaultViewOptions();
}

void ViewControl::SetDefaultViewOptions() {
    pintura = 1;
    ViewSinglePlane = 0;
    ViewTriangles = 0;
    activeplane = 0;
    activereceiver = 0;
    alpha = kViewDefaultAlpha;
    beta = kViewDefaultBeta;
    // A room whose largest length is, say, 10 m gives d = ViewRoomDistance(10); with no room (0) d
    // is the fixed default.
    d = roomLength > 0.0f ? ViewRoomDistance(roomLength) : ViewDefaultDistance();
    fov = 0.5;
    g = 0.2;
    e = 40.0;
}

// The centre point and factor are ignored: each wheel step only moves d, by an amount
// ViewZoomDistance computes from d, g and fov.
void ViewControl::Zoom(const wxPoint&, float, bool InOut) { d = ViewZoomDistance(d, g, fov, InOut); }

// ---------------------------------------------------------------- GL_Window

wxBEGIN_EVENT_TABLE(GL_Window, wxGLCanvas)
    EVT_MOTION(GL_Window::mouseMoved)
    EVT_LEFT_DOWN(GL_Window::mouseDown)
    EVT_LEFT_UP(GL_Window::mouseReleased)
    EVT_RIGHT_DOWN(GL_Window::rightClick)
    EVT_LEFT_DCLICK(GL_Window::viewExtent)
    EVT_LEAVE_WINDOW(GL_Window::mouseLeftWindow)
    EVT_SIZE(GL_Window::resized)
    EVT_KEY_DOWN(GL_Window::keyPressed)
    EVT_KEY_UP(GL_Window::keyReleased)
    EVT_MOUSEWHEEL(GL_Window::mouseWheelMoved)
    EVT_PAINT(GL_Window::render)
    EVT_IDLE(GL_Window::OnIdle)
wxEND_EVENT_TABLE()

GL_Window::GL_Window(float c, wxWindow* parent, const wxGLAttributes& attributes, int id, const wxPoint& pos,
                     const wxSize& size, long style, const wxString& name, const wxPalette& palette)
    : wxGLCanvas(parent, OrvexSupportedAttributes(attributes), id, pos, size, style, name, palette),
      xRot(0),
      yRot(0),
      zRot(0),
      pan_x(0.0f),
      pan_y(0.0f),
      IsActive(true),
      c_(c),
      rotate_(c),
      m_context(nullptr),
      lastPos(0, 0),
      sala(nullptr),
      colors(nullptr),
      NumColors(0),
      wID(id) {
    // A context of the default kind: the view draws in immediate mode.
    m_context = new wxGLContext(this);
    // With a paint-style background the toolkit does not erase the window before EVT_PAINT, so no
    // background fill overwrites the GL frame.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

// Frees the colour table and the context; the program goes on.
GL_Window::~GL_Window() {
    DeleteColors();
    delete m_context;
}

void GL_Window::SetRoom(TRoom* room) {
    sala = room;
    // The room's largest length is cached in view so SetDefaultViewOptions can choose the eye
    // distance without reading the room.
    view.roomLength = room ? room->GetMaxRoomLength() : 0.0f;
    UpdateColors();
}

void GL_Window::SetRoom(TRoom* room, ViewControl vctrl) {
    sala = room;
    // The whole ViewControl is copied from vctrl, then roomLength is overwritten from the new room
    // so a length carried in the copy is not kept.
    view = vctrl;
    view.roomLength = room ? room->GetMaxRoomLength() : 0.0f;
    UpdateColors();
}

void GL_Window::UpdateColors() {
    DeleteColors();
    CreateColors();
}

void GL_Window::DeleteColors() {
    // NumColors 0 means colors holds no table; afterwards colors is null and NumColors 0 in every
    // case.
    if (NumColors != 0) {
        for (int i = 0; i < NumColors; i++) delete[] colors[i];
        delete[] colors;
    }
    colors = nullptr;
    NumColors = 0;
}

void GL_Window::CreateColors() {
    // Clears first so a second call does not leak; a missing room or a room without layers leaves
    // the table empty.
    DeleteColors();
    if (sala == nullptr || sala->NumPlaneLayers == 0) return;
    unsigned N = sala->NumPlaneLayers;
    colors = new float*[N];
    for (unsigned i = 0; i < N; i++) {
        // Each layer gets three floats r, g, b from ViewLayerColor of its index, the layer count
        // and the layer's own colour.
        ViewColor c = ViewLayerColor(i, N, sala->planeLayer[i].cor);
        colors[i] = new float[3]{c.r, c.g, c.b};
    }
    NumColors = (int)N;
}

// ---------------------------------------------------------------- frame

bool GL_Window::RenderFrame() {
    // Returns false before any GL call when the canvas is off screen or has no context, so nothing
    // is drawn into an unbound context.
    if (!OrvexMakeCurrent(this, m_context)) return false;
    AdjustView();
    if (TRoom* room = RoomToDraw()) {
        glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
        glViewport(0, 0, view.width, view.height);
        labels.clear();
        // Planes, outlines and triangles need at least one plane; sources, receivers, axes and
        // lost rays are drawn without any.
        if (room->NumPlanes > 0) {
            drawPlanes();
            drawContours();
            drawTriangles();
        }
        drawSources();
        drawReceivers();
        drawAxes();
        drawLostRays();
        // Over what lies behind it, and the names over everything.
        drawActivePlane();
        drawnLabels = ViewDrawLabels(labels, LabelFont());
    } else {
        // Without a room to draw both label lists are emptied, so no names from an earlier frame
        // remain.
        labels.clear();
        drawnLabels.clear();
    }
    // Nothing is presented here; draw() swaps buffers only when RenderFrame returns true.
    glFlush();
    return true;
}

void GL_Window::draw() {
    if (RenderFrame()) SwapBuffers();
}

void GL_Window::AdjustView() {
    // Runs every frame: culling, depth, lighting, material and blending state is set again each
    // time, not once at context creation.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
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
    glMaterialfv(GL_FRONT, GL_AMBIENT, mat_ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, mat_diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, mat_specular);
    glMaterialfv(GL_FRONT, GL_SHININESS, high_shininess);
    glEnable(GL_BLEND);

    // fov, g and e are reset to fixed values every frame, so other values written into view are
    // overridden before the camera is computed.
    view.fov = 0.5;
    view.g = 0.2;
    view.e = 40.0;
    TRoom* room = RoomToDraw();
    // The camera aims at the centre of the scene box; with no room it aims at a
    // default-constructed point.
    view.target = room ? SceneBox(*room).Center() : TPoint3D();
    wxSize s = GetClientSize();
    view.width = s.x;
    view.height = s.y;

    // Eye position, up vector, clip distances and projection come from the target, distance,
    // angles and client size; the results are stored back in view.
    ViewCamera cam = ViewComputeCamera(view.target, view.d, view.alpha, view.beta, view.fov, view.g, view.e,
                                       view.width, view.height);
    view.db = cam.db;
    view.df = cam.df;
    view.viewpt = cam.viewpt;
    view.Up = cam.up;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(cam.fovyDeg, cam.aspect, cam.zNear, cam.zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The light stays where it is relative to the eye.
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    gluLookAt(view.viewpt.x, view.viewpt.y, view.viewpt.z, view.target.x, view.target.y, view.target.z, view.Up.x,
              view.Up.y, view.Up.z);
    // The pan is applied after gluLookAt, so it moves the scene along world x and y, one unit per
    // mouse pixel.
    glTranslatef(pan_x, pan_y, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GL_Window::initializeViewer(int w, int h) {
    view.width = w;
    view.height = h;
    if (OrvexMakeCurrent(this, m_context)) {
        // Negative sizes are clamped to 0 for the viewport; resized passes the size less 5, which
        // is negative for a very small window.
        glViewport(0, 0, w > 0 ? w : 0, h > 0 ? h : 0);
        double r = ViewAspect(w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-r, r, -1.0, 1.0, 2.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        AdjustView();
    }
    // Runs even when the context could not be made current, so every resize resets angles,
    // distance and fill options.
    view.SetDefaultViewOptions();
}

// ---------------------------------------------------------------- helpers

void GL_Window::drawBitmapText(const char* texto, float x, float y, float z) {
    glRasterPos3f(x, y, z);
    OrvexBitmapText(OrvexFont::TimesRoman24, texto);
}

void GL_Window::drawSphere(double r, int lats, int longs) {
    for (int i = 0; i <= lats; i++) {
        // Each pass draws one latitude band between lat0 and lat1 as a quad strip; the normal at
        // each vertex is the vertex itself, pointing away from the centre.
        double lat0 = M_PI * (-0.5 + (double)(i - 1) / lats);
        double z0 = std::sin(lat0), zr0 = std::cos(lat0);
        double lat1 = M_PI * (-0.5 + (double)i / lats);
        double z1 = std::sin(lat1), zr1 = std::cos(lat1);
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= longs; j++) {
            double lng = 2 * M_PI * (double)(j - 1) / longs;
            double x = std::cos(lng), y = std::sin(lng);
            glNormal3d(r * x * zr0, r * y * zr0, r * z0);
            glVertex3d(r * x * zr0, r * y * zr0, r * z0);
            glNormal3d(r * x * zr1, r * y * zr1, r * z1);
            glVertex3d(r * x * zr1, r * y * zr1, r * z1);
        }
        glEnd();
    }
}

void GL_Window::drawVector(TPoint3D A, TPoint3D B) {
    glBegin(GL_LINES);
    Vertex(A);
    Vertex(B);
    glEnd();
    // The cone head scales with the segment: from A to B 4 m apart, it gets base 1 m and height 2
    // m.
    double len = Module(B - A);
    glPushMatrix();
    glTranslated(B.x, B.y, B.z);
    glRotated(90.0, 0.0, 1.0, 0.0);
    OrvexSolidCone(len / 4, len / 2, 10, 20);
    glPopMatrix();
}

void GL_Window::drawCone(TPoint3D pos, TPoint3D dir, float R, float H, TPoint3D cor) {
    glColor3d(cor.x, cor.y, cor.z);
    glPushMatrix();
    glTranslated(pos.x, pos.y, pos.z);
    glRotated(0.0, dir.x, dir.y, dir.z);
    OrvexSolidCone(R, H, 10, 20);
    glPopMatrix();
}

void GL_Window::prepare3DViewport(int topleft_x, int topleft_y, int bottomrigth_x, int bottomrigth_y) {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClearDepth(1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_COLOR_MATERIAL);
    // Width and height are the differences of the corners: (0, 0) to (800, 600) gives an 800 x 600
    // viewport.
    glViewport(topleft_x, topleft_y, bottomrigth_x - topleft_x, bottomrigth_y - topleft_y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, ViewAspect(bottomrigth_x - topleft_x, bottomrigth_y - topleft_y), 0.1, 200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GL_Window::prepare2DViewport(int topleft_x, int topleft_y, int bottomrigth_x, int bottomrigth_y) {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(topleft_x, topleft_y, bottomrigth_x - topleft_x, bottomrigth_y - topleft_y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped so y grows downwards, as in window pixel coordinates.
    gluOrtho2D(topleft_x, bottomrigth_x, bottomrigth_y, topleft_y);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// ---------------------------------------------------------------- scene

void GL_Window::drawPlanes() {
    TRoom* room = RoomToDraw();
    if (room == nullptr || room->NumPlanes == 0) return;
    glLineWidth(1.0f);
    // In the single-plane mode the active plane alone is filled, over the
    // rest of the scene (drawActivePlane).
    if (!view.pintura || view.ViewSinglePlane) return;
    // InnerSides gives one byte per plane; ViewFilledSides turns the byte of plane p into which of
    // its faces are filled.
    const std::vector<unsigned char> inner = room->InnerSides();
    for (unsigned p = 0; p < room->NumPlanes; p++) {
        const TPlane* pl = room->plane[p];
        // Planes whose layer index is out of range are skipped, so planeLayer is never indexed
        // outside its size.
        if (pl->LayerID < 0 || (unsigned)pl->LayerID >= room->NumPlaneLayers) continue;
        // A wall of the room shows its inner side only, whichever way its
        // normal faces.
        const ViewColor colour = ViewPlaneFillColor(room->planeLayer[pl->LayerID].cor);
        ViewFillPlane(*pl, ViewFilledSides(inner[p]), &colour, 1, 1.0f);
    }
}

void GL_Window::drawActivePlane() {
    TRoom* room = RoomToDraw();
    if (room == nullptr || !view.pintura || !view.ViewSinglePlane) return;
    if (view.activeplane < 0 || (unsigned)view.activeplane >= room->NumPlanes) return;
    ViewDrawActivePlane(*room->plane[view.activeplane], view.ViewTriangles != 0);
}

void GL_Window::drawContours() {
    TRoom* room = RoomToDraw();
    if (room == nullptr) return;
    glColor3f(0.0f, 0.0f, 0.0f);
    for (unsigned p = 0; p < room->NumPlanes; p++) {
        const TPlane* pl = room->plane[p];
        glBegin(GL_LINE_LOOP);
        for (unsigned v = 0; v < pl->NumVert; v++) Vertex(pl->GetVertex(v));
        glEnd();
    }
}

void GL_Window::drawTriangles() {
    TRoom* room = RoomToDraw();
    if (room == nullptr || !view.ViewTriangles) return;
    // All planes normally; in single-plane mode only the active one, e.g. activeplane 3 gives
    // first 3 and last 4.
    unsigned first = 0, last = room->NumPlanes;
    if (view.ViewSinglePlane) {
        if (view.activeplane < 0 || (unsigned)view.activeplane >= room->NumPlanes) return;
        first = (unsigned)view.activeplane;
        last = first + 1;
    }
    for (unsigned p = first; p < last; p++) {
        const TPlane* pl = room->plane[p];
        for (unsigned t = 0; t < pl->NumTriang; t++) {
            glBegin(GL_LINE_LOOP);
            Vertex(pl->triangulo[t].p0);
            Vertex(pl->triangulo[t].p1);
            Vertex(pl->triangulo[t].p2);
            glEnd();
        }
    }
}

namespace {

// A sphere with its aiming line.
template <typename Draw>
void DrawMarker(const TPoint3D& at, double azimDeg, double elevDeg, Draw sphere) {
    // Push and pop keep the translation local to this marker, and the line width goes back to 1
    // for the lines drawn after it.
    glPushMatrix();
    glTranslated(at.x, at.y, at.z);
    sphere();
    // A unit direction from the two angles in degrees, drawn from the marker centre.
    TVector dir = sph2cart(azimDeg * kDeg, elevDeg * kDeg, 1.0);
    glLineWidth(3.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_LINES);
    glVertex3d(0.0, 0.0, 0.0);
    glVertex3d(dir.x, dir.y, dir.z);
    glEnd();
    glLineWidth(1.0f);
    glPopMatrix();
}

int LabelWidth(const char* text) { return OrvexBitmapTextWidth(OrvexFont::TimesRoman24, text); }
void LabelText(const char* text) { OrvexBitmapText(OrvexFont::TimesRoman24, text); }

}  // namespace

ViewFont GL_Window::LabelFont() { return ViewFont{LabelWidth, LabelText, kTimesRoman24CapHeight}; }

void GL_Window::drawSources() {
    TRoom* room = RoomToDraw();
    if (room == nullptr || !view.drawSources) return;
    char label[32];
    // All sources share this one radius, which is also handed to their labels.
    const double radius = 0.2;
    for (unsigned i = 0; i < room->NumSources; i++) {
        const TSource* s = room->source[i];
        DrawMarker(s->Position, s->AzimRotation, s->ElevRotation, [this, radius] {
            glColor3f(1.0f, 0.0f, 0.0f);
            drawSphere(radius, 20, 20);
        });
        if (!view.drawSourceIDs) continue;
        // %.2u pads to at least two digits: index 0 gives S01, index 11 gives S12.
        std::snprintf(label, sizeof label, "S%.2u", i + 1);
        labels.push_back(ViewLabel{s->Position, radius, label, ViewColor{0.8f, 0.0f, 0.0f}});
    }
}

void GL_Window::drawReceivers() {
    TRoom* room = RoomToDraw();
    if (room == nullptr || !view.drawReceivers) return;
    char label[32];
    for (unsigned i = 0; i < room->NumReceivers; i++) {
        const TReceiver* r = room->receiver[i];
        DrawMarker(r->Position, r->AzimRotation, r->ElevRotation, [this, r] {
            glColor3f(0.0f, 1.0f, 0.0f);
            drawSphere(r->Radius, 20, 20);
        });
        if (!view.drawReceiverIDs) continue;
        std::snprintf(label, sizeof label, "R%.2u", i + 1);
        labels.push_back(ViewLabel{r->Position, r->Radius, label, ViewColor{0.0f, 0.6f, 0.0f}});
    }
}

void GL_Window::drawAxes() {
    glColor3f(0.0f, 0.0f, 1.0f);
    drawSphere(0.05, 20, 20);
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

void GL_Window::drawLostRays() {
    TRoom* room = RoomToDraw();
    if (room == nullptr || !view.DrawLostRays) return;
    // The count is read once: a run may clear it meanwhile, while the records
    // stay until the room deletes them.
    const unsigned n = room->NumLostRays.load();
    if (n == 0 || room->lostRays == nullptr) return;
    // Each ray is drawn from its point along v scaled by 1.5 times the room's largest length, e.g.
    // 15 for a 10 m room.
    const double L = 1.5 * room->GetMaxRoomLength();
    // MaxLostRaysRef and each ray's reflection count together choose its colour in
    // ViewLostRayColor.
    const int K = room->MaxLostRaysRef;
    glLineWidth(2.0f);
    for (unsigned i = 0; i < n; i++) {
        const Raio_st* r = room->lostRays[i];
        if (r == nullptr) continue;
        Color(ViewLostRayColor(r->reflections, K));
        glBegin(GL_LINES);
        Vertex(r->p);
        Vertex(r->p + TPoint3D::Make(L * r->v.x, L * r->v.y, L * r->v.z));
        glEnd();
    }
}

// ---------------------------------------------------------------- mouse

void GL_Window::NormalizeAngle(int& angle) { ViewNormalizeAngle(angle); }

// xRot is paired with view.beta and yRot with view.alpha in ViewSetRotation.
void GL_Window::setXRotation(int angle) { ViewSetRotation(xRot, angle, view.beta); }

void GL_Window::setYRotation(int angle) { ViewSetRotation(yRot, angle, view.alpha); }

void GL_Window::setTranslation(int Dx, int Dy) {
    pan_x += Dx;
    pan_y += Dy;
}

void GL_Window::mouseMoved(wxMouseEvent& event) {
    wxPoint pos = event.GetPosition();
    int dx = pos.x - lastPos.x, dy = pos.y - lastPos.y;
    if (event.LeftIsDown()) {
        // Two units of angle per pixel: dragging down 5 pixels gives xRot - 10, dragging right 5
        // pixels gives yRot + 10.
        setXRotation(xRot - 2 * dy);
        setYRotation(yRot + 2 * dx);
    } else if (event.RightIsDown()) {
        setTranslation(dx, dy);
    }
    // lastPos is updated on every move, pressed or not, so each drag step measures from the
    // previous event or the press point.
    lastPos = pos;
    event.Skip();
}

void GL_Window::mouseDown(wxMouseEvent& event) {
    lastPos = event.GetPosition();
    event.Skip();
}

void GL_Window::mouseWheelMoved(wxMouseEvent& event) {
    view.Zoom(event.GetPosition(), 1.0f, event.GetWheelRotation() > 0);
    event.Skip();
}

void GL_Window::mouseReleased(wxMouseEvent&) {}

void GL_Window::rightClick(wxMouseEvent&) {}

// A left double click resets camera and fill options; the pan and the rotation counters are kept.
void GL_Window::viewExtent(wxMouseEvent&) { view.SetDefaultViewOptions(); }

void GL_Window::mouseLeftWindow(wxMouseEvent&) {}

void GL_Window::resized(wxSizeEvent& event) {
    wxSize s = event.GetSize();
    // The viewer gets the event size less 5 pixels on each axis; Refresh(false) asks for a repaint
    // without erasing.
    initializeViewer(s.x - 5, s.y - 5);
    Refresh(false);
}

void GL_Window::keyPressed(wxKeyEvent&) {}

void GL_Window::keyReleased(wxKeyEvent&) {}

void GL_Window::render(wxPaintEvent&) {
    // The wxPaintDC is created even when nothing is drawn, as a paint handler needs, so the window
    // area is validated.
    wxPaintDC dc(this);
    if (!IsShownOnScreen()) {
        // Prints a note with the window name to standard output and skips drawing.
        std::printf("Janela %s não mostrada\n", (const char*)GetName().utf8_str());
        return;
    }
    draw();
}

// Draws once per idle event and asks for no more: the view is redrawn after
// every event and rests while nothing happens.
void GL_Window::OnIdle(wxIdleEvent&) { draw(); }
