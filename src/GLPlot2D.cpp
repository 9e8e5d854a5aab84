#include "GLPlot2D.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "GLCanvasSupport.h"

namespace {

// Margins that labels can widen: the left one holds the y labels, the top
// one the unit of the y axis, the right one the unit of the x axis beside
// the half of a label that stands at the right edge.
const int kMarginLeft = 35;
const int kMarginTop = 15, kMarginTopWithUnit = 22;
const int kMarginRight = 15, kRoomBesideXUnit = 20;
const int kTickLength = 5;
const int kLabelGap = 2;  // between a tick mark and its label

// The data extents of a canvas without curves.
const TPoint3D kEmptyExtent(0, 1, 0);

// The legend: rows of 12 pixels, a swatch of 16 pixels before each name, 4
// pixels of padding, 4 pixels inside the plot's top right corner.
const int kLegendRow = 12, kSwatchWidth = 16, kLegendPad = 4, kLegendInset = 4;
// Cells of 4 pixels in which the plot notes where curves are drawn.
const int kCell = 4;
// A value drawn alone is a square marker of 5 pixels.
const int kMarkerSize = 5;
// The notice above the plot: dark red, 6 pixels right of the plot's left edge.
const float kNoticeColour[3] = {0.75f, 0.0f, 0.0f};
const int kNoticeIndent = 6;

int LabelWidth(const std::string& s) { return OrvexBitmapTextWidth(OrvexFont::TimesRoman10, s.c_str()); }

}  // namespace

wxBEGIN_EVENT_TABLE(GL_Plot2D, wxGLCanvas)
    EVT_MOTION(GL_Plot2D::mouseMoved)
    EVT_LEFT_DOWN(GL_Plot2D::mouseDown)
    EVT_LEFT_UP(GL_Plot2D::mouseReleased)
    EVT_MIDDLE_DOWN(GL_Plot2D::startZoom)
    EVT_MIDDLE_UP(GL_Plot2D::stopZoom)
    EVT_RIGHT_DOWN(GL_Plot2D::startPan)
    EVT_RIGHT_UP(GL_Plot2D::stopPan)
    EVT_LEFT_DCLICK(GL_Plot2D::viewExtent)
    EVT_LEAVE_WINDOW(GL_Plot2D::mouseLeftWindow)
    EVT_SIZE(GL_Plot2D::resized)
    EVT_KEY_DOWN(GL_Plot2D::keyPressed)
    EVT_KEY_UP(GL_Plot2D::keyReleased)
    EVT_MOUSEWHEEL(GL_Plot2D::mouseWheelMoved)
    EVT_PAINT(GL_Plot2D::render)
    EVT_IDLE(GL_Plot2D::OnIdle)
wxEND_EVENT_TABLE()

GL_Plot2D::GL_Plot2D(float, wxWindow* parent, const wxGLAttributes& attributes, int id, const wxPoint& pos,
                     const wxSize& size, long style, const wxString& name, const wxPalette& palette)
    : wxGLCanvas(parent, OrvexSupportedAttributes(attributes), id, pos, size, style, name, palette),
      IsZooming(false),
      IsPanning(false),
      LastMousePos(0, 0),
      m_context(nullptr),
      NumGraphs(0),
      graph(nullptr),
      width(size.x),
      height(size.y),
      margin_bottom(25),
      margin_left(kMarginLeft),
      margin_right(kMarginRight),
      margin_top(kMarginTop),
      NumTicksX(20),
      NumTicksY(20),
      MainViewPortSize(0, 0),
      emptyXMin_(kEmptyExtent.x),
      emptyXMax_(kEmptyExtent.x) {
    ShowEmptyExtent();
    m_context = new wxGLContext(this);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

GL_Plot2D::~GL_Plot2D() {
    DeleteGraphs();
    delete m_context;
}

// ---------------------------------------------------------------- curves

void GL_Plot2D::InstallGraphs(TGraph** list, unsigned int N) {
    DeleteGraphs();
    graph = list;
    NumGraphs = N;
}

void GL_Plot2D::Refit() {
    UpdateExtents();
    FitView();
}

void GL_Plot2D::FitView() {
    // A canvas without curves shows its empty extents as they are.
    if (NumGraphs == 0) {
        ShowEmptyExtent();
        return;
    }
    TPoint3D lo, hi;
    PlotFitCrop(MinData, MaxData, XAxis.kind, lo, hi);
    SetCrop(lo, hi);
}

void GL_Plot2D::AddGraph(const TGraph* g) {
    TGraph** list = new TGraph*[NumGraphs + 1];
    for (unsigned int i = 0; i < NumGraphs; i++) list[i] = new TGraph(graph[i]);
    list[NumGraphs] = new TGraph(g);
    InstallGraphs(list, NumGraphs + 1);
    Refit();
}

void GL_Plot2D::AddGraph(const float* y, unsigned int L) {
    TGraph g(y, L);
    AddGraph(&g);
}

void GL_Plot2D::AddGraph(const float* x, const float* y, unsigned int L) {
    TGraph g(x, y, L);
    AddGraph(&g);
}

void GL_Plot2D::DelGraph(int index) {
    if (index >= 0 && (unsigned int)index < NumGraphs) {
        unsigned int n = NumGraphs - 1;
        TGraph** list = n > 0 ? new TGraph*[n] : nullptr;
        for (unsigned int i = 0, k = 0; i < NumGraphs; i++)
            if (i != (unsigned int)index) list[k++] = new TGraph(graph[i]);
        InstallGraphs(list, n);
    }
    Refit();
}

void GL_Plot2D::CreateGraphs(TGraph** gphs, unsigned int N) {
    if (N != 0 && gphs != nullptr) {
        TGraph** list = new TGraph*[N];
        for (unsigned int i = 0; i < N; i++) list[i] = new TGraph(gphs[i]);
        InstallGraphs(list, N);
    }
    Refit();
}

void GL_Plot2D::DeleteGraphs() {
    for (unsigned int i = 0; i < NumGraphs; i++) delete graph[i];
    delete[] graph;
    graph = nullptr;
    NumGraphs = 0;
    // An empty canvas shows its empty extents, not those of the curves it
    // no longer holds.
    ShowEmptyExtent();
}

void GL_Plot2D::ShowEmptyExtent() {
    yFromCurves_ = false;
    MinData = MaxData = kEmptyExtent;
    MinData.x = emptyXMin_;
    MaxData.x = emptyXMax_;
    Crop_min = MinData;
    Crop_max = MaxData;
}

void GL_Plot2D::SetEmptyXExtent(double lo, double hi) {
    const bool usable = std::isfinite(lo) && std::isfinite(hi) && hi > lo;
    emptyXMin_ = usable ? lo : kEmptyExtent.x;
    emptyXMax_ = usable ? hi : kEmptyExtent.x;
    if (NumGraphs == 0) ShowEmptyExtent();
}

void GL_Plot2D::SetGraphData(int index, const TPoint3D* p, int N) {
    if (index < 0 || (unsigned int)index >= NumGraphs) return;
    graph[index]->SetData(p, N);
    Refit();
}

// ---------------------------------------------------------------- appearance

void GL_Plot2D::SetGraphColor(int gphIndex, TPoint3D color) {
    if (gphIndex < 0 || (unsigned int)gphIndex >= NumGraphs) return;
    graph[gphIndex]->SetColor((float)color.x, (float)color.y, (float)color.z);
}

TPoint3D GL_Plot2D::GetGraphColor(int gphIndex) const {
    if (gphIndex < 0 || (unsigned int)gphIndex >= NumGraphs) return TPoint3D();
    return graph[gphIndex]->GetColor();
}

int GL_Plot2D::SetGraphViewStatus(int gphIndex, bool state) {
    if (gphIndex < 0 || (unsigned int)gphIndex >= NumGraphs) return -1;
    graph[gphIndex]->SetViewState(state);
    return state ? 1 : 0;
}

void GL_Plot2D::SetGraphName(int gphIndex, const std::string& name) {
    if (gphIndex < 0 || (unsigned int)gphIndex >= NumGraphs) return;
    graph[gphIndex]->name = name;
}

std::string GL_Plot2D::GetGraphName(int gphIndex) const {
    if (gphIndex < 0 || (unsigned int)gphIndex >= NumGraphs) return std::string();
    return graph[gphIndex]->name;
}

// ---------------------------------------------------------------- view

void GL_Plot2D::SetAxes(const PlotAxis& x, const PlotAxis& y) {
    const bool regauged = PlotAxisIsLog(x) != PlotAxisIsLog(XAxis) || PlotAxisIsLog(y) != PlotAxisIsLog(YAxis);
    XAxis = x;
    YAxis = y;
    if (regauged) Refit();
}

namespace {

// Visible interval of one axis in the curves' coordinates.
TPoint3D Range(const PlotAxis& axis, double lo, double hi) {
    return TPoint3D((float)PlotFromAxis(axis, lo), (float)PlotFromAxis(axis, hi), 0.0f);
}

// Axis coordinate of a range end; a value that has no place on the axis (0
// or below on a logarithmic one) stands for the data's end on that side.
double RangeEnd(const PlotAxis& axis, float v, double dataEnd) {
    const double u = PlotToAxis(axis, v);
    return std::isnan(u) ? dataEnd : u;
}

}  // namespace

TPoint3D GL_Plot2D::GetXRange() const { return Range(XAxis, Crop_min.x, Crop_max.x); }

TPoint3D GL_Plot2D::GetYRange() const { return Range(YAxis, Crop_min.y, Crop_max.y); }

TPoint3D GL_Plot2D::SetXRange(float Xmin, float Xmax) {
    SetCrop(TPoint3D::Make(RangeEnd(XAxis, Xmin, MinData.x), Crop_min.y, 0.0),
            TPoint3D::Make(RangeEnd(XAxis, Xmax, MaxData.x), Crop_max.y, 0.0));
    return GetXRange();
}

TPoint3D GL_Plot2D::SetYRange(float Ymin, float Ymax) {
    SetCrop(TPoint3D::Make(Crop_min.x, RangeEnd(YAxis, Ymin, MinData.y), 0.0),
            TPoint3D::Make(Crop_max.x, RangeEnd(YAxis, Ymax, MaxData.y), 0.0));
    return GetYRange();
}

void GL_Plot2D::SetCrop(TPoint3D CMin, TPoint3D CMax) {
    Crop_min = TPoint3D::Make(CMin.x, CMin.y, 0.0);
    Crop_max = TPoint3D::Make(CMax.x, CMax.y, 0.0);
    PlotClampCrop(Crop_min, Crop_max, MinData, MaxData);
    // Curves without a drawable value (every band "-") leave the empty
    // extent's y as it is: no span, and no labels of values that no curve has.
    if (!yFromCurves_) {
        Crop_min.y = MinData.y;
        Crop_max.y = MaxData.y;
    }
}

void GL_Plot2D::Zoom(TPoint3D fixedPoint, float zoomFactor_x, float zoomFactor_y) {
    PlotZoom(Crop_min, Crop_max, fixedPoint, zoomFactor_x, zoomFactor_y);
}

void GL_Plot2D::Pan(TPoint3D, float dx, float dy) { PlotPan(Crop_min, Crop_max, dx, dy); }

void GL_Plot2D::UpdateExtents() {
    if (NumGraphs == 0) return;
    std::vector<TPoint3D> mins(NumGraphs), maxs(NumGraphs);
    for (unsigned int i = 0; i < NumGraphs; i++) {
        const TGraph* g = graph[i];
        PlotAxisExtents(g->data, g->Length, g->DataMin, g->DataMax, XAxis, YAxis, mins[i], maxs[i]);
    }
    PlotMergeExtents(mins.data(), maxs.data(), NumGraphs, MinData, MaxData);
    yFromCurves_ = false;
    for (unsigned int i = 0; i < NumGraphs; i++)
        if (std::isfinite(mins[i].y) && std::isfinite(maxs[i].y)) yFromCurves_ = true;
}

PlotFrame GL_Plot2D::Frame() const { return PlotFrame{margin_left, margin_bottom, width, height, MainViewPortSize.y}; }

TPoint3D GL_Plot2D::view2world(wxPoint p) const { return PlotViewToWorld(p.x, p.y, Frame(), Crop_min, Crop_max); }

wxPoint GL_Plot2D::world2view(TPoint3D P) const {
    int vx, vy;
    PlotWorldToView(P, Frame(), Crop_min, Crop_max, vx, vy);
    return wxPoint(vx, vy);
}

// ---------------------------------------------------------------- drawing

void GL_Plot2D::SetViewPort(int left, int bottom, int w, int h) {
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    glViewport(left, bottom, width, height);
}

void GL_Plot2D::UpdateTicks() {
    const int plotHeight = MainViewPortSize.y - (margin_bottom + margin_top);
    yTicks_ = PlotMakeTicks(YAxis, Crop_min.y, Crop_max.y, plotHeight, false, NumTicksY, LabelWidth);
    const int top = yTicks_.unit.empty() && noticeText_.empty() ? kMarginTop : kMarginTopWithUnit;
    if (top != margin_top) {
        margin_top = top;
        yTicks_ = PlotMakeTicks(YAxis, Crop_min.y, Crop_max.y, MainViewPortSize.y - (margin_bottom + margin_top),
                                false, NumTicksY, LabelWidth);
    }
    int widest = 0;
    for (const PlotTick& t : yTicks_.ticks) widest = std::max(widest, LabelWidth(t.text));
    margin_left = std::max(kMarginLeft, widest + kTickLength + 2 * kLabelGap + 1);
    const std::string xUnit = PlotAxisUnit(XAxis, Crop_min.x, Crop_max.x);
    margin_right = xUnit.empty() ? kMarginRight : std::max(kMarginRight, LabelWidth(xUnit) + kRoomBesideXUnit);
    xTicks_ = PlotMakeTicks(XAxis, Crop_min.x, Crop_max.x, MainViewPortSize.x - (margin_left + margin_right), true,
                            NumTicksX, LabelWidth);
}

bool GL_Plot2D::RenderFrame() {
    if (!OrvexMakeCurrent(this, m_context)) return false;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Curves, grid and ticks are one pixel wide through pixel centres: drawn
    // without multisampling they stay whole and crisp.
    glDisable(GL_MULTISAMPLE);
    UpdateTicks();
    SetViewPort(margin_left, margin_bottom, MainViewPortSize.x - (margin_left + margin_right),
                MainViewPortSize.y - (margin_bottom + margin_top));
    double l, r, b, t;
    bool drawable = PlotProjectionInterval(Crop_min.x, Crop_max.x, l, r) &&
                    PlotProjectionInterval(Crop_min.y, Crop_max.y, b, t);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (drawable) gluOrtho2D(l, r, b, t);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    legend_.clear();
    notice_ = wxRect();
    noticeShown_.clear();
    if (drawable) {
        // The curves lie over the grid and the frame: a peak in the first
        // or last pixel column of the plot is drawn, not hidden under them.
        drawGrid();
        drawPlots();
        if (IsZooming)
            drawZoom();
        else if (IsPanning)
            drawPan();
        drawTicks();
        drawLegend();
        drawNotice();
    }
    glFlush();
    return true;
}

void GL_Plot2D::draw() {
    if (RenderFrame()) SwapBuffers();
}

void GL_Plot2D::drawPlots() {
    glLineWidth(1.0f);
    glColor3f(0.0f, 0.0f, 0.7f);
    glBegin(GL_LINE_STRIP);
    glVertex2d(Crop_min.x, Crop_min.y);
    glVertex2d(Crop_max.x, Crop_min.y);
    glVertex2d(Crop_max.x, Crop_max.y);
    glVertex2d(Crop_min.x, Crop_max.y);
    glVertex2d(Crop_min.x, Crop_min.y);
    glEnd();

    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    if (!PlotAxisIsLog(YAxis)) {  // y = 0 has no place on a logarithmic axis
        glVertex2d(MinData.x, 0.0);
        glVertex2d(MaxData.x, 0.0);
    }
    if (!PlotAxisIsLog(XAxis)) {
        glVertex2d(0.0, MinData.y);
        glVertex2d(0.0, MaxData.y);
    }
    glEnd();

    // Each curve as one line strip per run of drawable points, reduced to
    // what the pixel columns of the plot area can show.
    drawnVertices_.assign(NumGraphs, 0);
    // Where the curves are drawn, in cells of kCell pixels of the plot
    // area: the legend goes to a corner that covers the fewest.
    cellsX_ = std::max(1, width / kCell + 1);
    cellsY_ = std::max(1, height / kCell + 1);
    inked_.assign((size_t)cellsX_ * cellsY_, 0);
    const double sx = Crop_max.x - Crop_min.x, sy = Crop_max.y - Crop_min.y;
    auto cellOf = [&](const PlotVertex& v, double& cx, double& cy) {
        cx = (v.x - Crop_min.x) / sx * width / kCell;
        cy = (v.y - Crop_min.y) / sy * height / kCell;
    };
    auto ink = [&](double cx, double cy) {
        if (!(cx >= 0.0 && cy >= 0.0 && cx < cellsX_ && cy < cellsY_)) return;
        inked_[(size_t)cy * cellsX_ + (size_t)cx] = 1;
    };
    for (unsigned int g = 0; g < NumGraphs; g++) {
        const TGraph* gr = graph[g];
        if (!gr->viewState) continue;
        glColor3f(gr->color[0], gr->color[1], gr->color[2]);
        PlotColumnStrips(gr->data, gr->Length, XAxis, YAxis, Crop_min, Crop_max, width, height, strip_, stripEnds_);
        drawnVertices_[g] = strip_.size();
        size_t begin = 0;
        for (size_t end : stripEnds_) {
            // The cells that the strip passes through, in steps of half a cell.
            for (size_t i = begin; i < end && sx > 0.0 && sy > 0.0; i++) {
                double ax, ay;
                cellOf(strip_[i], ax, ay);
                ink(ax, ay);
                if (i + 1 == end) break;
                double bx, by;
                cellOf(strip_[i + 1], bx, by);
                const double steps = std::min(4096.0, std::ceil(2.0 * std::max(std::fabs(bx - ax), std::fabs(by - ay))));
                for (double k = 1; k <= steps; k++) ink(ax + (bx - ax) * k / steps, ay + (by - ay) * k / steps);
            }
            // A value alone between gaps (a band whose neighbours have no
            // value) is a line of one point, which draws nothing: it is
            // drawn as a marker.
            if (end - begin == 1) {
                glPointSize((float)kMarkerSize);
                glBegin(GL_POINTS);
                glVertex2d(strip_[begin].x, strip_[begin].y);
                glEnd();
                glPointSize(1.0f);
            } else {
                glBegin(GL_LINE_STRIP);
                for (size_t i = begin; i < end; i++) glVertex2d(strip_[i].x, strip_[i].y);
                glEnd();
            }
            begin = end;
        }
    }
}

void GL_Plot2D::drawGrid() {
    glLineWidth(0.5f);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_LINES);
    for (double x : {Crop_min.x, Crop_max.x}) {
        glVertex2d(x, Crop_min.y);
        glVertex2d(x, Crop_max.y);
    }
    // Grid lines through pixel centres, where every rasteriser draws them.
    for (const PlotTick& t : xTicks_.ticks) {
        const double x = PlotPixelCentre(t.at, Crop_min.x, Crop_max.x, width);
        glVertex2d(x, Crop_min.y);
        glVertex2d(x, Crop_max.y);
    }
    for (double y : {Crop_min.y, Crop_max.y}) {
        glVertex2d(Crop_min.x, y);
        glVertex2d(Crop_max.x, y);
    }
    for (const PlotTick& t : yTicks_.ticks) {
        const double y = PlotPixelCentre(t.at, Crop_min.y, Crop_max.y, height);
        glVertex2d(Crop_min.x, y);
        glVertex2d(Crop_max.x, y);
    }
    glEnd();
}

// Tick marks, labels and units, drawn in window pixels (origin bottom left):
// the x labels centred under their ticks with the x unit at the right end of
// their row, the y labels right-aligned beside their ticks with the y unit
// above them.
void GL_Plot2D::drawTicks() {
    const int W = MainViewPortSize.x, H = MainViewPortSize.y;
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, W, 0.0, H);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(0.0f, 0.0f, 0.0f);
    glLineWidth(1.0f);

    const double sx = Crop_max.x - Crop_min.x, sy = Crop_max.y - Crop_min.y;
    auto px = [&](double at) { return margin_left + std::floor((at - Crop_min.x) / sx * width) + 0.5; };
    auto py = [&](double at) { return margin_bottom + std::floor((at - Crop_min.y) / sy * height) + 0.5; };
    glBegin(GL_LINES);
    for (const PlotTick& t : xTicks_.ticks) {
        glVertex2d(px(t.at), margin_bottom - kTickLength);
        glVertex2d(px(t.at), margin_bottom);
    }
    for (const PlotTick& t : yTicks_.ticks) {
        glVertex2d(margin_left - kTickLength, py(t.at));
        glVertex2d(margin_left, py(t.at));
    }
    glEnd();

    // Digits stand about 7 pixels high above their baseline.
    const float xBaseline = (float)(margin_bottom - kTickLength - kLabelGap - 8);
    const int unitWidth = LabelWidth(xTicks_.unit);
    const int unitLeft = W - 2 - unitWidth;
    if (!xTicks_.unit.empty()) drawString((float)unitLeft, xBaseline, 0.0f, xTicks_.unit);
    for (const PlotTick& t : xTicks_.ticks) {
        const int w = LabelWidth(t.text);
        const int left = std::max(0, (int)std::lround(px(t.at) - w / 2.0));
        if (!xTicks_.unit.empty() && left + w + 2 * kLabelGap > unitLeft) continue;  // the unit keeps its place
        drawString((float)left, xBaseline, 0.0f, t.text);
    }
    const int right = margin_left - kTickLength - kLabelGap;
    for (const PlotTick& t : yTicks_.ticks)
        drawString((float)std::max(0, right - LabelWidth(t.text)), (float)(py(t.at) - 3), 0.0f, t.text);
    if (!yTicks_.unit.empty())
        drawString((float)std::max(0, right - LabelWidth(yTicks_.unit)), (float)(H - margin_top + 10), 0.0f,
                   yTicks_.unit);
}

// The legend in a box at a corner of the plot area (the top right unless
// another covers fewer of the curves drawn), in window pixels as drawTicks
// leaves them: per row a swatch of the curve's colour and its name, as many
// rows as the plot's height holds.
void GL_Plot2D::drawLegend() {
    std::vector<PlotLegendRow> named;
    for (unsigned int g = 0; g < NumGraphs; g++) {
        const TGraph& c = *graph[g];
        if (!c.viewState || c.Length == 0 || c.name.empty()) continue;
        // A curve every value of which is missing (no finite extent) draws
        // nothing: its row says so, rather than naming a curve the user
        // looks for in vain.
        named.push_back({(int)g, std::isfinite(c.DataMin.y) ? c.name : c.name + " (no value)"});
    }
    if (named.empty()) return;
    const int plotTop = MainViewPortSize.y - margin_top, plotRight = margin_left + width;
    const std::vector<PlotLegendRow> rows = PlotLegendRows(named, (height - 2 * kLegendInset) / kLegendRow);
    if (rows.empty()) return;
    int widest = 0;
    for (const PlotLegendRow& r : rows) widest = std::max(widest, LabelWidth(r.text));
    const int boxWidth = kLegendPad + kSwatchWidth + kLegendPad + widest + kLegendPad;
    const int boxHeight = (int)rows.size() * kLegendRow + kLegendPad;
    if (plotRight - kLegendInset - boxWidth < margin_left + kLegendInset) return;  // narrower than its names
    // The corner whose box covers the fewest drawn cells: top right, top
    // left, bottom right, bottom left, in that order when they tie.
    int right = plotRight - kLegendInset, top = plotTop - kLegendInset;
    size_t fewest = (size_t)-1;
    for (int corner = 0; corner < 4; corner++) {
        const int r = corner % 2 == 0 ? plotRight - kLegendInset : margin_left + kLegendInset + boxWidth;
        const int t = corner < 2 ? plotTop - kLegendInset : margin_bottom + kLegendInset + boxHeight;
        size_t covered = 0;
        for (int cy = (t - boxHeight - margin_bottom) / kCell; cy <= (t - margin_bottom) / kCell; cy++)
            for (int cx = (r - boxWidth - margin_left) / kCell; cx <= (r - margin_left) / kCell; cx++)
                if (cx >= 0 && cy >= 0 && cx < cellsX_ && cy < cellsY_) covered += inked_[(size_t)cy * cellsX_ + cx];
        if (covered < fewest) {
            fewest = covered;
            right = r;
            top = t;
        }
    }
    const int left = right - boxWidth, bottom = top - boxHeight;
    glColor3f(1.0f, 1.0f, 1.0f);
    glRecti(left, bottom, right, top);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_LINE_LOOP);
    glVertex2d(left + 0.5, bottom + 0.5);
    glVertex2d(right - 0.5, bottom + 0.5);
    glVertex2d(right - 0.5, top - 0.5);
    glVertex2d(left + 0.5, top - 0.5);
    glEnd();
    for (size_t i = 0; i < rows.size(); i++) {
        LegendRow row;
        row.curve = rows[i].curve;
        row.text = rows[i].text;
        const int rowBottom = top - (int)(i + 1) * kLegendRow;
        row.swatch = wxRect(left + kLegendPad, rowBottom + kLegendRow / 2 - 1, kSwatchWidth, 3);
        row.textLeft = left + 2 * kLegendPad + kSwatchWidth;
        row.baseline = rowBottom + 3;
        if (row.curve >= 0) {
            const TGraph* g = graph[row.curve];
            glColor3f(g->color[0], g->color[1], g->color[2]);
            glRecti(row.swatch.x, row.swatch.y, row.swatch.x + row.swatch.width, row.swatch.y + row.swatch.height);
        }
        glColor3f(0.0f, 0.0f, 0.0f);
        drawString((float)row.textLeft, (float)row.baseline, 0.0f, row.text);
        legend_.push_back(row);
    }
}

void GL_Plot2D::SetNotice(const std::string& text) {
    if (text == noticeText_) return;
    noticeText_ = text;
    Refresh(false);
}

// The notice on the row of the y unit, above the plot area from its left
// edge, cut with "..." where the window is too narrow for it whole.
void GL_Plot2D::drawNotice() {
    if (noticeText_.empty()) return;
    const int left = margin_left + kNoticeIndent, room = MainViewPortSize.x - 2 - left;
    std::string shown = noticeText_;
    if (LabelWidth(shown) > room) {
        do {
            shown.pop_back();
            while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        } while (!shown.empty() && LabelWidth(shown + "...") > room);
        if (shown.empty()) return;
        shown += "...";
    }
    const int baseline = MainViewPortSize.y - margin_top + 10;
    glColor3f(kNoticeColour[0], kNoticeColour[1], kNoticeColour[2]);
    drawString((float)left, (float)baseline, 0.0f, shown);
    noticeShown_ = shown;
    notice_ = wxRect(left, baseline - 3, LabelWidth(shown), 13);
}

void GL_Plot2D::drawZoom() {
    const int DX = 30;
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    glVertex2d(MouseFirstPoint.x, MouseFirstPoint.y);
    glVertex2d(MouseActualLocation.x, MouseActualLocation.y);
    glEnd();

    glColor3f(1.0f, 0.55f, 0.3f);
    wxPoint S = world2view(MouseFirstPoint);
    auto at = [&](int ox, int oy) { return view2world(wxPoint(S.x + ox, S.y + oy)); };
    TPoint3D a = at(DX, 0), b = at(-DX, 0), c = at(0, DX), d = at(0, -DX);
    glBegin(GL_LINES);
    glVertex2d(a.x, a.y);
    glVertex2d(b.x, b.y);
    glVertex2d(c.x, c.y);
    glVertex2d(d.x, d.y);
    glEnd();
    // Moving the pointer up zooms in along y, so "in (y)" stands above.
    struct {
        int ox, oy;
        const char* text;
    } labels[] = {{2, -4, "zoom"},
                  {DX + 2, 2, "in (x)"},
                  {-30 - DX, 2, "out (x)"},
                  {-10, -2 - DX, "in (y)"},
                  {-10, DX + 4, "out (y)"}};
    for (const auto& l : labels) {
        TPoint3D p = at(l.ox, l.oy);
        drawString((float)p.x, (float)p.y, 0.0f, l.text);
    }
}

void GL_Plot2D::drawMouseCoords() {
    glLineWidth(2.0f);
    glColor3f(0.0f, 0.0f, 0.5f);
    glBegin(GL_LINES);
    glVertex2d(MouseFirstPoint.x, Crop_min.y);
    glVertex2d(MouseFirstPoint.x, Crop_max.y);
    glVertex2d(Crop_min.x, MouseFirstPoint.y);
    glVertex2d(Crop_max.x, MouseFirstPoint.y);
    glEnd();
}

void GL_Plot2D::drawString(float x, float y, float, const char* string) {
    glRasterPos3f(x, y, 1.0f);
    OrvexBitmapText(OrvexFont::TimesRoman10, string);
}

void GL_Plot2D::drawString(float x, float y, float z, const std::string& TxT) { drawString(x, y, z, TxT.c_str()); }

void GL_Plot2D::drawBorders(TPoint3D color) {
    glColor3d(color.x, color.y, color.z);
    const int W = width + margin_left + margin_right, H = height + margin_bottom + margin_top;
    // Bands in view positions: bottom, top, left, right.
    const int bands[4][4] = {{0, H, W, H - margin_bottom},
                             {0, margin_top, W, 0},
                             {0, H, margin_left, 0},
                             {W - margin_right, H, W, 0}};
    for (const auto& b : bands) {
        TPoint3D p0 = view2world(wxPoint(b[0], b[1])), p1 = view2world(wxPoint(b[2], b[3]));
        glBegin(GL_POLYGON);
        glVertex3d(p0.x, p0.y, 0.5);
        glVertex3d(p1.x, p0.y, 0.5);
        glVertex3d(p1.x, p1.y, 0.5);
        glVertex3d(p0.x, p1.y, 0.5);
        glEnd();
    }
}

void GL_Plot2D::drawTicks_OLD() {
    glColor3f(0.0f, 0.0f, 0.0f);
    float scale = 1.0f;
    if (Crop_max.x - Crop_min.x <= 1.0) {
        xlabel = "(ms)";
        scale = 1000.0f;
    } else {
        xlabel = "(s)";
    }
    TPoint3D p = view2world(wxPoint(width - 18, height));
    drawString((float)p.x, (float)p.y, 0.0f, xlabel);
    char buf[64];
    PlotTicks tx = PlotTickSpacing(Crop_min.x, Crop_max.x, NumTicksX);
    double yRow = view2world(wxPoint(0, height - 5)).y;
    for (float x : PlotTickPositions(tx, 0, NumTicksX)) {
        std::snprintf(buf, sizeof buf, "%1.2f", (double)(x * scale));
        drawString(x, (float)yRow, 0.0f, buf);
    }
    xlabel = "(Pa)";
    p = view2world(wxPoint(0, 12));
    drawString((float)p.x, (float)p.y, 0.0f, xlabel);
    PlotTicks ty = PlotTickSpacing(Crop_min.y, Crop_max.y, NumTicksY);
    double xCol = view2world(wxPoint(0, 0)).x;
    for (float y : PlotTickPositions(ty, 0, NumTicksY)) {
        std::snprintf(buf, sizeof buf, "%1.2f", (double)(y * scale));
        drawString((float)xCol, y, 0.0f, buf);
    }
}

void GL_Plot2D::drawTest() {
    glLineWidth(2.0f);
    auto rect = [](double x0, double y0, double x1, double y1) {
        glBegin(GL_LINE_LOOP);
        glVertex2d(x0, y0);
        glVertex2d(x1, y0);
        glVertex2d(x1, y1);
        glVertex2d(x0, y1);
        glEnd();
    };
    glColor3f(0.0f, 0.0f, 1.0f);
    rect(MinData.x + 10, MinData.y + 10, MaxData.x - 10, MaxData.y - 10);
    glColor3f(1.0f, 0.0f, 0.0f);
    rect(MinData.x, MinData.y, MaxData.x, MaxData.y);
    const float pts[5][2] = {{150, 100}, {250, 150}, {400, 250}, {10, 100}, {850, 250}};
    char buf[64];
    for (const auto& p : pts) {
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_LINES);
        glVertex2f(p[0] - 10, p[1]);
        glVertex2f(p[0] + 10, p[1]);
        glEnd();
        glColor3f(0.0f, 0.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex2f(p[0], p[1] - 10);
        glVertex2f(p[0], p[1] + 10);
        glEnd();
        std::snprintf(buf, sizeof buf, "(%1.2f,%1.2f)", (double)p[0], (double)p[1]);
        drawString(p[0], p[1], 0.0f, buf);
    }
}

void GL_Plot2D::drawBitmapText(const char*, float x, float y, float z) {
    glTranslatef(x, y, z);
    glRasterPos3f(x, y, z);
}

// ---------------------------------------------------------------- events

void GL_Plot2D::mouseMoved(wxMouseEvent& event) {
    wxPoint pos = event.GetPosition();
    if (event.LeftIsDown()) {
        // the left button has no drag
    } else if (event.RightIsDown() && IsPanning) {
        MouseActualLocation = view2world(pos);
        Pan(MouseFirstPoint, (float)(MouseActualLocation.x - MouseFirstPoint.x),
            (float)(MouseActualLocation.y - MouseFirstPoint.y));
    } else if (event.MiddleIsDown() && IsZooming) {
        MouseActualLocation = view2world(pos);
        float dx = (float)(MouseActualLocation.x - MouseFirstPoint.x);
        float dy = (float)(MouseActualLocation.y - MouseFirstPoint.y);
        double fx = PlotDragZoomFactor(dx, Crop_max.x - Crop_min.x);
        double fy = PlotDragZoomFactor(dy, Crop_max.y - Crop_min.y);
        if (pos.x < LastMousePos.x) fx = 1.0 / fx;
        if (pos.y > LastMousePos.y) fy = 1.0 / fy;  // moving down zooms out along y
        Zoom(MouseFirstPoint, (float)fx, (float)fy);
    }
    LastMousePos = pos;
    event.Skip();
}

void GL_Plot2D::mouseDown(wxMouseEvent& event) { event.Skip(); }

void GL_Plot2D::mouseWheelMoved(wxMouseEvent& event) {
    TPoint3D F = view2world(event.GetPosition());
    if (event.GetWheelRotation() > 0)
        Zoom(F, 1.5f, 1.5f);
    else
        Zoom(F, 1.0f / 1.5f, 1.0f / 1.5f);
    event.Skip();
}

void GL_Plot2D::mouseReleased(wxMouseEvent&) {}

void GL_Plot2D::startZoom(wxMouseEvent& event) {
    IsZooming = true;
    LastMousePos = event.GetPosition();
    MouseFirstPoint = view2world(LastMousePos);
}

void GL_Plot2D::stopZoom(wxMouseEvent&) { IsZooming = false; }

void GL_Plot2D::startPan(wxMouseEvent& event) {
    IsPanning = true;
    LastMousePos = event.GetPosition();
    MouseFirstPoint = view2world(LastMousePos);
}

void GL_Plot2D::stopPan(wxMouseEvent&) { IsPanning = false; }

void GL_Plot2D::viewExtent(wxMouseEvent&) { FitView(); }

void GL_Plot2D::mouseLeftWindow(wxMouseEvent&) {}

void GL_Plot2D::resized(wxSizeEvent& event) {
    wxSize s = event.GetSize();
    MainViewPortSize = wxPoint(s.x - 5, s.y - 5);
    Refresh(false);
}

void GL_Plot2D::keyPressed(wxKeyEvent& event) { event.Skip(); }

void GL_Plot2D::keyReleased(wxKeyEvent&) {}

void GL_Plot2D::render(wxPaintEvent&) {
    wxPaintDC dc(this);
    draw();
}

// Draws once per idle event and asks for no further idle events: the next one
// comes after the next event of any kind, so the canvas is redrawn after every
// change and rests when nothing happens.
void GL_Plot2D::OnIdle(wxIdleEvent&) { draw(); }
