#ifndef ORVEX_GLPLOT2D_H
#define ORVEX_GLPLOT2D_H

#include <string>
#include <vector>

#include <wx/glcanvas.h>
#include <wx/wx.h>

#include "PlotMath.h"
#include "TGraph.h"
#include "TPoint3D.h"

// OpenGL canvas that draws curves as polylines over a grid with tick marks,
// round tick labels, the unit of each axis and a legend that names the
// curves shown (those given a name); the mouse zooms (wheel, middle
// drag), pans (right drag) and fits the view to the data (left double click).
// World coordinates are the axis coordinates of the curves: their own x and
// y, or the log10 of them on a logarithmic axis (the visible rectangle, the
// data extents, SetCrop, Zoom, Pan, view2world and world2view use these);
// the range accessors take and give the curves' own coordinates. View
// coordinates are window pixels, origin top left.
class GL_Plot2D : public wxGLCanvas {
public:
    bool IsZooming;
    bool IsPanning;
    TPoint3D MouseFirstPoint;
    TPoint3D MouseActualLocation;
    wxPoint LastMousePos;
    wxGLContext* m_context;
    unsigned int NumGraphs;
    TGraph** graph;
    int width, height;
    int margin_bottom, margin_left, margin_right, margin_top;
    int NumTicksX, NumTicksY;
    wxPoint MainViewPortSize;
    TPoint3D MinData, MaxData;
    TPoint3D Crop_min, Crop_max;
    std::string xlabel;
    PlotAxis XAxis, YAxis;  // linear axes without unit until SetAxes

    GL_Plot2D(float c, wxWindow* parent, const wxGLAttributes& attributes, int id = wxID_ANY,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
              const wxString& name = wxT("GLPlot2D"), const wxPalette& palette = wxNullPalette);
    virtual ~GL_Plot2D();

    // Curves
    void AddGraph(const TGraph* g);
    void AddGraph(const float* y, unsigned int L);
    void AddGraph(const float* x, const float* y, unsigned int L);
    void DelGraph(int index);
    void CreateGraphs(TGraph** gphs, unsigned int N);
    void DeleteGraphs();
    void SetGraphData(int index, const TPoint3D* p, int N);
    unsigned int getNumGraphs() const { return NumGraphs; }

    // Appearance
    void SetGraphColor(int gphIndex, TPoint3D color);
    TPoint3D GetGraphColor(int gphIndex) const;
    int SetGraphViewStatus(int gphIndex, bool state);
    // The name that the legend gives a curve; a curve without one is left
    // out of the legend.
    void SetGraphName(int gphIndex, const std::string& name);
    std::string GetGraphName(int gphIndex) const;
    // The legend as the last frame drew it, in the corner of the plot area
    // where it covers the fewest curves (top right when none): a row per
    // visible curve with a name and points, from the top, each with the
    // curve's colour swatch
    // (window pixels, origin bottom left) and its text; none when the plot
    // has no room for it.
    struct LegendRow {
        int curve;  // -1: the row that counts the curves without a row
        std::string text;
        wxRect swatch;
        int textLeft, baseline;
    };
    const std::vector<LegendRow>& GetLegend() const { return legend_; }
    // The x interval (axis coordinates) that the canvas shows without
    // curves: that of the curves it shows when it has them, say, so that
    // the x axis keeps its unit and ticks. Shown at once when it has none;
    // lo = hi gives back the interval of a new canvas.
    void SetEmptyXExtent(double lo, double hi);

    // What the axes show. A change between a linear and a logarithmic axis
    // fits the view to the data.
    void SetAxes(const PlotAxis& x, const PlotAxis& y);
    // Ticks, labels and units of the axes as the last frame drew them.
    const PlotTickSet& GetXTicks() const { return xTicks_; }
    const PlotTickSet& GetYTicks() const { return yTicks_; }
    // A line above the plot that says what the curves are when it is not
    // what they seem (results out of date); "" for none. It stays until
    // it is replaced or taken away.
    void SetNotice(const std::string& text);
    const std::string& GetNotice() const { return noticeText_; }
    // Where the last frame drew the notice (window pixels, origin bottom
    // left; empty when it drew none) and its text as drawn (cut with "..."
    // in a narrow window).
    wxRect NoticeDrawn() const { return notice_; }
    const std::string& NoticeShown() const { return noticeShown_; }
    // The vertices that the last frame drew a curve with: 0 for a hidden
    // curve or one without points.
    size_t DrawnVertices(unsigned int curve) const { return curve < drawnVertices_.size() ? drawnVertices_[curve] : 0; }

    // View
    TPoint3D GetXRange() const;
    TPoint3D GetYRange() const;
    TPoint3D SetXRange(float Xmin, float Xmax);
    TPoint3D SetYRange(float Ymin, float Ymax);
    void SetCrop(TPoint3D CMin, TPoint3D CMax);
    void Zoom(TPoint3D fixedPoint, float zoomFactor_x, float zoomFactor_y);
    void Pan(TPoint3D fixedPoint, float dx, float dy);
    void UpdateExtents();
    TPoint3D view2world(wxPoint p) const;
    wxPoint world2view(TPoint3D P) const;

    // Drawing: draw() renders one frame and presents it; RenderFrame() renders
    // it into the back buffer only and returns false when the canvas is not on
    // screen (nothing is drawn then).
    void draw();
    bool RenderFrame();
    void SetViewPort(int left, int bottom, int w, int h);
    void drawPlots();
    void drawGrid();
    void drawTicks();
    void drawZoom();
    void drawPan() {}
    void drawMouseCoords();
    void drawLegend();
    void drawNotice();
    void drawString(float x, float y, float z, const char* string);
    void drawString(float x, float y, float z, const std::string& TxT);

    // Offered helpers that the frame does not use.
    void drawBorders(TPoint3D color);
    void drawTicks_OLD();
    void drawTest();
    void drawBitmapText(const char* texto, float x, float y, float z);
    int getWidth() const { return GetSize().x; }
    int getHeight() const { return GetSize().y; }
    void Reshape(int, int) {}
    void paintGL() {}

    // Events
    void mouseMoved(wxMouseEvent& event);
    void mouseDown(wxMouseEvent& event);
    void mouseWheelMoved(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent&) {}
    void mouseReleased(wxMouseEvent& event);
    void startZoom(wxMouseEvent& event);
    void stopZoom(wxMouseEvent& event);
    void startPan(wxMouseEvent& event);
    void stopPan(wxMouseEvent& event);
    void viewExtent(wxMouseEvent& event);
    void mouseLeftWindow(wxMouseEvent& event);
    void resized(wxSizeEvent& event);
    void keyPressed(wxKeyEvent& event);
    void keyReleased(wxKeyEvent& event);
    void render(wxPaintEvent& event);
    void OnIdle(wxIdleEvent& event);

    // Geometry of the plot area as the view/world mapping sees it.
    PlotFrame Frame() const;

private:
    // The data extents anew, and the view fitted to them with a margin.
    void Refit();
    // The view fitted to the data extents with a margin (PlotFitCrop).
    void FitView();
    void InstallGraphs(TGraph** list, unsigned int N);
    // Ticks of both axes for the window size; widens the left margin to the
    // widest y label and makes room above the plot for the y unit.
    void UpdateTicks();

    PlotTickSet xTicks_, yTicks_;
    // Vertices of the curve being drawn, kept between frames.
    std::vector<PlotVertex> strip_;
    std::vector<size_t> stripEnds_;
    std::vector<size_t> drawnVertices_;  // per curve, in the last frame
    std::vector<LegendRow> legend_;      // of the last frame
    double emptyXMin_, emptyXMax_;       // the x extent without curves
    bool yFromCurves_ = false;           // a curve has a drawable value: the y extent is theirs
    std::string noticeText_, noticeShown_;
    // Cells of the plot area that the last frame drew curves in.
    std::vector<unsigned char> inked_;
    int cellsX_ = 0, cellsY_ = 0;
    wxRect notice_;
    // The extents and view of a canvas without curves.
    void ShowEmptyExtent();

    wxDECLARE_EVENT_TABLE();
};

#endif
