#ifndef ORVEX_GLPANE_H
#define ORVEX_GLPANE_H

#include <wx/glcanvas.h>
#include <wx/wx.h>

#include <vector>

#include "TPoint3D.h"
#include "TVector.h"
#include "ViewDrawing.h"

class TRoom;

// Camera and drawing options of the 3-D room view. The main window writes the
// fields directly.
class ViewControl {
public:
    bool DrawRoom;
    double alpha;  // azimuth of the eye around the look-at point, rad
    double beta;   // elevation of the eye, rad
    double fov;    // vertical field of view, rad
    double g;
    double e;
    double d;  // eye distance, m
    TPoint3D target;
    TPoint3D viewpt;
    TVector Up;
    int width, height;
    int pintura;
    int ViewSinglePlane;
    int ViewTriangles;
    int activeplane;
    int activeTriangle;
    int activereceiver;
    int DrawLostRays;
    bool drawSources;
    bool drawReceivers;
    bool drawSourceIDs;
    bool drawReceiverIDs;
    double df, db;
    // Largest length of the room on display (0 without one): the default
    // camera stands far enough to show all of it.
    float roomLength = 0.0f;

    ViewControl();
    // Camera and fill options back to their defaults (the eye at the distance
    // that shows the whole room); the switches of sources, receivers, lost
    // rays and the room are kept.
    void SetDefaultViewOptions();
    // One wheel step of the eye: closer when InOut is true, else farther.
    void Zoom(const wxPoint& centerPoint, float zoomFactor, bool InOut);
};

// OpenGL canvas that shows the room in three dimensions: planes in their
// layer colours, outlines, triangles, sources, receivers, axes and lost rays.
// The left button turns the camera, the right button pans, the wheel zooms and
// a left double click resets the view. The room is read, never changed.
class GL_Window : public wxGLCanvas {
public:
    ViewControl view;
    int xRot, yRot, zRot;
    float pan_x, pan_y;
    bool IsActive;
    float c_, rotate_;
    wxGLContext* m_context;
    wxPoint lastPos;
    TRoom* sala;
    float** colors;
    int NumColors;
    int wID;
    // The names of the sources and receivers of the last frame, and where
    // they were drawn (in the same order).
    std::vector<ViewLabel> labels;
    std::vector<ViewDrawnLabel> drawnLabels;

    GL_Window(float c, wxWindow* parent, const wxGLAttributes& attributes, int id = wxID_ANY,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
              const wxString& name = wxT("GLWindow"), const wxPalette& palette = wxNullPalette);
    virtual ~GL_Window();

    void SetRoom(TRoom* room);
    void SetRoom(TRoom* room, ViewControl vctrl);
    void SetViewControl(ViewControl NewView) { view = NewView; }
    void UpdateColors();
    void DeleteColors();
    void CreateColors();

    // draw() renders a frame and presents it; RenderFrame() renders it into
    // the back buffer only and returns false when the canvas is not on screen.
    void draw();
    bool RenderFrame();
    void AdjustView();
    void initializeViewer(int w, int h);
    void paintGL() { AdjustView(); }
    int getWidth() const { return GetClientSize().x; }
    int getHeight() const { return GetClientSize().y; }

    void drawBitmapText(const char* texto, float x, float y, float z);
    void drawSphere(double r, int lats, int longs);
    void drawVector(TPoint3D A, TPoint3D B);
    void drawCone(TPoint3D pos, TPoint3D dir, float R, float H, TPoint3D cor);
    void prepare3DViewport(int topleft_x, int topleft_y, int bottomrigth_x, int bottomrigth_y);
    void prepare2DViewport(int topleft_x, int topleft_y, int bottomrigth_x, int bottomrigth_y);

    void drawPlanes();
    // The active plane in the single-plane mode, see-through, once the rest
    // of the scene is drawn.
    void drawActivePlane();
    void drawContours();
    void drawTriangles();
    void drawSources();
    void drawReceivers();
    void drawAxes();
    void drawLostRays();

    // Mouse rotation and pan
    void NormalizeAngle(int& angle);
    void setXRotation(int angle);
    void setYRotation(int angle);
    void setTranslation(int Dx, int Dy);

    // Events
    void mouseMoved(wxMouseEvent& event);
    void mouseDown(wxMouseEvent& event);
    void mouseWheelMoved(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent&) {}
    void mouseReleased(wxMouseEvent& event);
    void rightClick(wxMouseEvent& event);
    void viewExtent(wxMouseEvent& event);
    void mouseLeftWindow(wxMouseEvent& event);
    void resized(wxSizeEvent& event);
    void keyPressed(wxKeyEvent& event);
    void keyReleased(wxKeyEvent& event);
    void render(wxPaintEvent& event);
    void OnIdle(wxIdleEvent& event);

private:
    // The font of the names: GLUT's 24-point Times Roman.
    static ViewFont LabelFont();
    // The room when it is to be drawn: DrawRoom on and a room attached.
    TRoom* RoomToDraw() const { return view.DrawRoom ? sala : nullptr; }

    wxDECLARE_EVENT_TABLE();
};

#endif
