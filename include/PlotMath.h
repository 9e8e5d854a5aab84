#ifndef ORVEX_PLOTMATH_H
#define ORVEX_PLOTMATH_H

// Arithmetic of the 2-D plot canvas: round ticks and their labels, the
// visible rectangle (clamp, zoom, pan), the data extents, the mapping between
// window pixels and curve coordinates and the reduction of a curve to the
// pixel columns it is drawn on. Free of any toolkit or OpenGL so that it can
// be checked without a display.

#include <functional>
#include <string>
#include <vector>

#include "TPoint3D.h"

// Even spacing of one axis into count intervals, as the earlier labelling
// (drawTicks_OLD) places its labels: step = span / count in single precision
// and the base = min - fmod(min, step) (C fmod, the remainder keeps the
// dividend's sign). valid is false when the span is 0 or not finite, or count is not
// positive: such an axis has no grid, no ticks and no labels.
struct PlotTicks {
    float step;
    float base;
    int count;
    bool valid;
};
PlotTicks PlotTickSpacing(double cropMin, double cropMax, int count);

// Positions base + k*step for k = first .. first + n - 1, accumulated by
// repeated addition in single precision.
std::vector<float> PlotTickPositions(const PlotTicks& t, int first, int n);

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

// ---------------------------------------------------------------- axes

// What an axis shows. Linear axes label round values of the curve
// coordinate; a time axis holds seconds and is labelled in milliseconds while
// its visible span is below one second; a frequency axis holds Hz on a
// logarithmic scale with octave-band labels; a band axis holds octave-band
// numbers 1, 2, ... and labels them with their centre frequencies.
enum class PlotAxisKind { Linear, Time, LogFrequency, Bands };

struct PlotAxis {
    PlotAxisKind kind = PlotAxisKind::Linear;
    std::string unit;  // unit of a linear axis ("Pa", "dB", "s", "%", "ms"); the others name their own
    int bands = 0;     // band axis: the number of bands (0: up to 31)
};

// The visible rectangle that fits data extents dataMin..dataMax (axis
// coordinates): a margin of kPlotFitMargin of the span below and above the
// values, and on a band axis half a band left and right, so that no extreme
// runs along the frame (and a value just below 0 leaves room for the label
// of 0); a time or frequency axis starts at its first value. A span of one
// value gets a tenth of that value (1 around 0) below and above it; a
// non-finite span is left as it is.
extern const double kPlotFitMargin;
void PlotFitCrop(const TPoint3D& dataMin, const TPoint3D& dataMax, PlotAxisKind xKind, TPoint3D& cropMin,
                 TPoint3D& cropMax);

// The canvas keeps its visible rectangle and data extents in axis
// coordinates: the curve coordinate itself, or its log10 on a logarithmic
// axis (where values at or below 0 have no place: NaN).
bool PlotAxisIsLog(const PlotAxis& axis);
double PlotToAxis(const PlotAxis& axis, double v);
double PlotFromAxis(const PlotAxis& axis, double u);

// Smallest of 1, 2 or 5 times a power of ten at or above rough (rough > 0).
double PlotNiceStep(double rough);
// The round step after step: 1 -> 2 -> 5 -> 10.
double PlotNextNiceStep(double step);
// v written with just the decimals that the step needs ("0.05" for steps of
// 0.01, "250" for steps of 50); values within a millionth of a step of zero
// are written as 0 (never "-0.00").
std::string PlotFormatTick(double v, double step);
// A frequency in Hz: thousands as "k" ("1k", "2.5k"), with the decimals the
// step needs.
std::string PlotFormatHz(double f, double step);
// Nominal name of an octave-band centre frequency 1000 * 2^k Hz: "31.5",
// "63", "125", "250", "500", "1k", ..., "16k".
std::string PlotOctaveName(double f);

struct PlotTick {
    double at;  // axis coordinate
    std::string text;
};
struct PlotTickSet {
    std::vector<PlotTick> ticks;  // in increasing order
    std::string unit;             // unit of the labels as shown ("ms" or "s" on a time axis)
};

// Unit in which the axis labels the visible interval lo..hi: "ms" or "s" on a
// time axis (ms while the span is below one second), "Hz" on frequency and
// band axes, the axis's own unit on a linear one.
std::string PlotAxisUnit(const PlotAxis& axis, double lo, double hi);

// Width in pixels of a label as the canvas draws it. Without one, labels
// count 6 pixels a character.
using PlotTextWidth = std::function<int(const std::string&)>;

// Ticks of the visible interval lo..hi (axis coordinates) of an axis that is
// `pixels` long: round values (1, 2 or 5 times a power of ten) about one
// label every 60 pixels across (35 up), at most maxTicks + 1 of them, spread
// so that neighbouring labels keep a gap (horizontal axes: their widths,
// vertical ones: the text height). Logarithmic frequency axes take the
// octave-band centres (or every other one where they would crowd), else
// decades with 2 and 5 between, else decades alone (or every n-th), else
// round values; band axes take the band numbers 1 to their number of bands
// (or every n-th). No ticks for an interval that is empty, inverted or not
// finite.
PlotTickSet PlotMakeTicks(const PlotAxis& axis, double lo, double hi, int pixels, bool horizontal, int maxTicks,
                          const PlotTextWidth& width = nullptr);

// ---------------------------------------------------------------- per-column drawing

struct PlotVertex {
    double x, y;  // axis coordinates
};

// The centre of the pixel that holds the axis coordinate `at` on an axis
// `pixels` long showing lo..hi (at itself when the axis has no pixels or at
// lies too far off). Lines through pixel centres are drawn the same way by
// every rasteriser; lines along pixel edges can fall between two rows.
double PlotPixelCentre(double at, double lo, double hi, int pixels);

// Reduces a curve to what a plot area of columns x rows pixels showing
// cropMin..cropMax (axis coordinates) can show: the points are split into
// runs that fall into one pixel column (points left or right of the visible
// interval count as one column on each side) and each run is drawn by its
// first point, its lowest and highest points in the order they come, and its
// last point. In a visible column these stand on the column's centre, each at
// the centre of its pixel row, so that the column shows one vertical segment
// over the full range of its samples, joined to the next column; outside,
// the points stay where they are, so that the lines into the view keep their
// slope. A curve whose x grows thus gives at most four vertices a column,
// whatever its number of samples, and is solid at any zoom. A point that
// cannot be drawn (not finite, or at or below 0 on a logarithmic axis) ends a
// strip. Vertices go to out (axis coordinates) and the end of each strip to
// stripEnds; both are cleared first and keep their capacity, so that a frame
// allocates nothing once they have grown.
void PlotColumnStrips(const TPoint3D* p, unsigned long N, const PlotAxis& xAxis, const PlotAxis& yAxis,
                      const TPoint3D& cropMin, const TPoint3D& cropMax, int columns, int rows,
                      std::vector<PlotVertex>& out, std::vector<size_t>& stripEnds);

// Extents of a curve in axis coordinates: on a linear axis the curve's own
// extents (curveMin, curveMax); on a logarithmic one the log10 of its
// smallest and largest positive value (+infinity and -infinity when it has
// none).
void PlotAxisExtents(const TPoint3D* p, unsigned long N, const TPoint3D& curveMin, const TPoint3D& curveMax,
                     const PlotAxis& xAxis, const PlotAxis& yAxis, TPoint3D& min, TPoint3D& max);

// ---------------------------------------------------------------- legend
// A row of a plot's legend: the curve it names and its text; curve -1 for the
// last row of a legend that has no room for every curve ("... and 12 more").
struct PlotLegendRow {
    int curve;
    std::string text;
};
// The rows of a legend of the named curves (curve index and name, in curve
// order) with room for maxRows rows: every curve when they fit, else the
// first maxRows - 1 and a row that counts the others; none with room for
// fewer than two rows.
std::vector<PlotLegendRow> PlotLegendRows(const std::vector<PlotLegendRow>& named, int maxRows);

#endif
