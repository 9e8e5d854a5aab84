#ifndef ORVEX_PLOTMATH_H
#define ORVEX_PLOTMATH_H

// Arithmetic of the 2-D plot canvas: tick spacing and labels, the visible
// rectangle (clamp, zoom, pan), the data extents and the mapping between
// window pixels and curve coordinates. Free of any toolkit or OpenGL so that
// it can be checked without a display.

#include <string>
#include <vector>

#include "TPoint3D.h"

// Grid spacing of one axis: step = span / count in single precision and the
// base = min - fmod(min, step) (C fmod, the remainder keeps the dividend's
// sign). valid is false when the span is 0 or not finite, or count is not
// positive: such an axis has no grid, no ticks and no labels.
struct PlotTicks {
    float step;
    float base;
    int count;
    bool valid;
};
PlotTicks PlotTickSpacing(double cropMin, double cropMax, int count);

// Positions base + k*step for k = first .. first + n - 1, accumulated by
// repeated addition in single precision (as the grid and the ticks place them).
std::vector<float> PlotTickPositions(const PlotTicks& t, int first, int n);

// One tick label: its text and the starting point of the text in the label
// band's projection (x labels: curve x and band height 0..1; y labels: band
// width 0..1 and curve y).
struct PlotLabel {
    float x;
    float y;
    std::string text;
};

// Scale of the x labels: 1000 when the visible span is below 1, else 1.
float PlotXLabelScale(double span);

// Labels of the x axis under the plot area: value v = x0 + (i + 1)*dx for
// i = 0..count, text "%1.2f" of v times the scale, starting at (v - dx/5, 0.3).
// Only labels whose starting x lies in the visible interval are returned.
std::vector<PlotLabel> PlotXLabels(double cropMin, double cropMax, int count);
// Labels of the y axis: v = y0 + (j + 1)*dy; " %1.2f" from (0.2, v - dy/7) for
// v > 0, "%1.2f" from (0.05, v - dy/7) otherwise; never scaled.
std::vector<PlotLabel> PlotYLabels(double cropMin, double cropMax, int count);

// The visible rectangle is limited to twice the data span beyond the data on
// each side (spans in single precision). Nothing orders min and max.
void PlotClampCrop(TPoint3D& cropMin, TPoint3D& cropMax, const TPoint3D& dataMin, const TPoint3D& dataMax);

// Zoom about the fixed point F: each span is divided by its factor and F keeps
// its relative place. Factors that are not finite or not positive leave that
// axis unchanged.
void PlotZoom(TPoint3D& cropMin, TPoint3D& cropMax, const TPoint3D& F, double fx, double fy);
// Moves both corners by (-dx, -dy).
void PlotPan(TPoint3D& cropMin, TPoint3D& cropMax, double dx, double dy);

// Factor of one axis of a middle-button drag step: 1 + 2*|d|/|span|; 1 when
// the span is 0 or either value is not finite.
double PlotDragZoomFactor(double d, double span);

// Geometry of the plot area inside the window: margins, the plot area's size
// in pixels and the window height used for the view origin (top left).
struct PlotFrame {
    int marginLeft;
    int marginBottom;
    int width;      // plot area width in pixels
    int height;     // plot area height in pixels
    int viewSizeY;  // window height minus 5, as taken from the size event
};

// Window pixel -> curve coordinates (z 0). A plot area of 0 pixels or less
// counts as 1 pixel.
TPoint3D PlotViewToWorld(int px, int py, const PlotFrame& f, const TPoint3D& cropMin, const TPoint3D& cropMax);
// Curve coordinates -> window pixel, truncated toward zero. A zero or
// non-finite span puts the point at the start of that axis; results are
// limited to the range of int.
void PlotWorldToView(const TPoint3D& P, const PlotFrame& f, const TPoint3D& cropMin, const TPoint3D& cropMax,
                     int& vx, int& vy);

// Extents over the finite coordinates of N points: x and y of the smallest in
// min, of the largest in max (z 0). With no finite x (or y) the x (or y)
// components are +infinity in min and -infinity in max.
void PlotFiniteExtents(const TPoint3D* p, unsigned long N, TPoint3D& min, TPoint3D& max);

// Union of per-curve extents: curve 0's extents as they are, each further
// curve's extents rounded to single precision where they lie beyond. Empty or
// non-finite extents are passed over; an axis that no curve gives finite
// extents for keeps the values already in dataMin/dataMax. Returns false when
// N is 0 (nothing changed).
bool PlotMergeExtents(const TPoint3D* curveMin, const TPoint3D* curveMax, unsigned N, TPoint3D& dataMin,
                      TPoint3D& dataMax);

// Interval used for the orthographic projection of one axis: the visible
// interval itself, or one unit around it when it is empty (a flat curve).
// Returns false when the interval is not finite (nothing can be drawn).
bool PlotProjectionInterval(double cropMin, double cropMax, double& lo, double& hi);

#endif
