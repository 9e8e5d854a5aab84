/*
 * Works out the numbers behind a two-dimensional plot: a crop window (cropMin, cropMax) that is
 * fitted, clamped, zoomed and panned; the mapping between view pixels and crop coordinates; ticks
 * and labels for each kind of axis; a dense curve cut down to a few vertices per pixel column; and
 * a shortened legend. The crop holds axis coordinates, which on a log-frequency axis are log10 of
 * the value. PlotAxisExtents gives extents in those coordinates, PlotToAxis maps values into them,
 * and the tick and strip code place their output there. PlotFitCrop turns data extents into a
 * window, and PlotZoom, PlotPan and PlotClampCrop change one in place. PlotMakeTicks picks a tick
 * source by axis kind, and each source tries spacings until the labels keep their pixel gaps.
 */
#include "PlotMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

bool Finite(double v) { return std::isfinite(v); }

// Below and above a value alone on the value axis: a tenth of it, 1 around 0.
double OneValueMargin(double v) { return v != 0.0 ? 0.1 * std::fabs(v) : 1.0; }

// Truncates toward zero into the range of int (NaN gives 0).
int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    const double lo = (double)std::numeric_limits<int>::min();
    const double hi = (double)std::numeric_limits<int>::max();
    // The bounds are compared as doubles so that out-of-range values clamp before the cast, which
    // the language leaves undefined outside int's range.
    if (v <= lo) return std::numeric_limits<int>::min();
    if (v >= hi) return std::numeric_limits<int>::max();
    return (int)std::trunc(v);
}

}  // namespace

// Divides the crop into count equal float steps and starts at cropMin rounded toward zero to a
// multiple of the step, since fmod keeps cropMin's sign: crop 2.3..5.3 with count 3 gives step 1
// and base 2. A count of zero or less, a zero or non-finite step, or a non-finite cropMin leave
// valid false.
PlotTicks PlotTickSpacing(double cropMin, double cropMax, int count) {
    PlotTicks t{0.0f, 0.0f, count, false};
    if (count <= 0) return t;
    float step = (float)((cropMax - cropMin) / count);
    if (step == 0.0f || !Finite(step) || !Finite(cropMin)) return t;
    t.step = step;
    t.base = (float)(cropMin - std::fmod(cropMin, (double)step));
    t.valid = Finite(t.base);
    return t;
}

// Advances base by step first times through repeated addition, then yields n values one step
// apart. Invalid spacing or an n of zero or less gives an empty list, and a negative first starts
// at base.
std::vector<float> PlotTickPositions(const PlotTicks& t, int first, int n) {
    std::vector<float> out;
    if (!t.valid || n <= 0) return out;
    out.reserve((size_t)n);
    float v = t.base;
    for (int k = 0; k < first; k++) v += t.step;
    for (int k = 0; k < n; k++) {
        out.push_back(v);
        v += t.step;
    }
    return out;
}

void PlotClampCrop(TPoint3D& cropMin, TPoint3D& cropMax, const TPoint3D& dataMin, const TPoint3D& dataMax) {
    // Each axis may reach twice its data span past either data extent: x data 0..10 lets the crop
    // run from -20 to 30. Only x and y are limited; z is left as it is.
    float Lx = (float)(2.0 * (dataMax.x - dataMin.x));
    float Ly = (float)(2.0 * (dataMax.y - dataMin.y));
    // One value keeps the span that a fitted view gives it.
    if (Ly == 0.0f && Finite(dataMin.y)) Ly = (float)(2.0 * OneValueMargin(dataMin.y));
    if (cropMin.x < dataMin.x - Lx) cropMin.x = dataMin.x - Lx;
    if (cropMax.x > dataMax.x + Lx) cropMax.x = dataMax.x + Lx;
    if (cropMin.y < dataMin.y - Ly) cropMin.y = dataMin.y - Ly;
    if (cropMax.y > dataMax.y + Ly) cropMax.y = dataMax.y + Ly;
}

// Fraction of the y span added below and above in a fitted view: y data 0..100 fits as -5..105.
const double kPlotFitMargin = 0.05;

void PlotFitCrop(const TPoint3D& dataMin, const TPoint3D& dataMax, PlotAxisKind xKind, TPoint3D& cropMin,
                 TPoint3D& cropMax) {
    // The crop starts as the data extents with z at 0. A y span that is neither positive nor zero
    // (infinite or NaN) is kept unchanged.
    cropMin = TPoint3D::Make(dataMin.x, dataMin.y, 0.0);
    cropMax = TPoint3D::Make(dataMax.x, dataMax.y, 0.0);
    const double sy = dataMax.y - dataMin.y;
    if (Finite(sy) && sy > 0.0) {
        cropMin.y = dataMin.y - kPlotFitMargin * sy;
        cropMax.y = dataMax.y + kPlotFitMargin * sy;
    } else if (sy == 0.0 && Finite(dataMin.y)) {
        // One value (a single band between gaps, equal values): a span
        // around it, so that the axis has ticks that tell the value.
        cropMin.y = dataMin.y - OneValueMargin(dataMin.y);
        cropMax.y = dataMax.y + OneValueMargin(dataMin.y);
    }
    // Bands sit at whole x values, so half a band more on each side shows the first and last in
    // full: bands 1..8 fit as 0.5..8.5.
    if (xKind == PlotAxisKind::Bands && Finite(dataMin.x) && Finite(dataMax.x)) {
        cropMin.x = dataMin.x - 0.5;
        cropMax.x = dataMax.x + 0.5;
    }
}

// Divides each span by its factor while F keeps its place in the window: x crop 0..10 with F.x 5
// and fx 2 becomes 2.5..7.5. Factors below 1 zoom out, and a factor that is zero, negative or not
// finite leaves that axis untouched.
void PlotZoom(TPoint3D& cropMin, TPoint3D& cropMax, const TPoint3D& F, double fx, double fy) {
    if (Finite(fx) && fx > 0.0) {
        double span = cropMax.x - cropMin.x;
        cropMin.x = F.x - (F.x - cropMin.x) / fx;
        cropMax.x = cropMin.x + span / fx;
    }
    if (Finite(fy) && fy > 0.0) {
        double span = cropMax.y - cropMin.y;
        cropMin.y = F.y - (F.y - cropMin.y) / fy;
        cropMax.y = cropMin.y + span / fy;
    }
}

// Subtracts the offset, so the content moves by dx, dy: a crop of 0..10 panned by dx 2 becomes
// -2..8.
void PlotPan(TPoint3D& cropMin, TPoint3D& cropMax, double dx, double dy) {
    cropMin.x -= dx;
    cropMax.x -= dx;
    cropMin.y -= dy;
    cropMax.y -= dy;
}

// Grows with the drag against the span and is never below 1: a drag of 50 across a span of 200
// gives 1.5. A zero or non-finite span or drag gives 1, which is no zoom.
double PlotDragZoomFactor(double d, double span) {
    double s = std::fabs(span);
    if (s == 0.0 || !Finite(s) || !Finite(d)) return 1.0;
    return 1.0 + 2.0 * std::fabs(d) / s;
}

// Pixel rows count down from the top, so py is flipped against viewSizeY before the bottom margin
// comes off. A width or height of zero or less counts as 1, which keeps the division defined. With
// width 400 and a left margin of 40, px 240 lands halfway across the crop.
TPoint3D PlotViewToWorld(int px, int py, const PlotFrame& f, const TPoint3D& cropMin, const TPoint3D& cropMax) {
    double w = f.width > 0 ? f.width : 1;
    double h = f.height > 0 ? f.height : 1;
    double x = px - f.marginLeft;
    double y = (double)(f.viewSizeY - py) - f.marginBottom;
    return TPoint3D::Make(cropMin.x + (cropMax.x - cropMin.x) * x / w, cropMin.y + (cropMax.y - cropMin.y) * y / h,
                          0.0);
}

void PlotWorldToView(const TPoint3D& P, const PlotFrame& f, const TPoint3D& cropMin, const TPoint3D& cropMax,
                     int& vx, int& vy) {
    // Works as the inverse of PlotViewToWorld: the fraction of the span is scaled to the frame,
    // offset by the margins, truncated toward zero at each step and clamped to int. A zero or
    // non-finite span puts the point on the frame's left or bottom edge.
    double sx = cropMax.x - cropMin.x, sy = cropMax.y - cropMin.y;
    double rx = (sx != 0.0 && Finite(sx)) ? (P.x - cropMin.x) / sx : 0.0;
    double ry = (sy != 0.0 && Finite(sy)) ? (P.y - cropMin.y) / sy : 0.0;
    vx = TruncToInt((double)TruncToInt(rx * f.width) + f.marginLeft);
    vy = TruncToInt((double)f.viewSizeY - ((double)TruncToInt(ry * f.height) + f.marginBottom));
}

// x and y are taken apart, each only where it is finite, so a point with a NaN y still widens x.
// An axis with no finite value ends with min +inf above max -inf.
void PlotFiniteExtents(const TPoint3D* p, unsigned long N, TPoint3D& min, TPoint3D& max) {
    const double inf = std::numeric_limits<double>::infinity();
    min = TPoint3D::Make(inf, inf, 0.0);
    max = TPoint3D::Make(-inf, -inf, 0.0);
    for (unsigned long n = 0; n < N; n++) {
        if (Finite(p[n].x)) {
            if (p[n].x < min.x) min.x = p[n].x;
            if (p[n].x > max.x) max.x = p[n].x;
        }
        if (Finite(p[n].y)) {
            if (p[n].y < min.y) min.y = p[n].y;
            if (p[n].y > max.y) max.y = p[n].y;
        }
    }
}

bool PlotMergeExtents(const TPoint3D* curveMin, const TPoint3D* curveMax, unsigned N, TPoint3D& dataMin,
                      TPoint3D& dataMax) {
    // Returns false only when there are no curves. An axis left unknown keeps the values already
    // in dataMin and dataMax.
    if (N == 0) return false;
    // One accumulator per extent: min x, min y, max x, max y.
    double acc[4] = {0, 0, 0, 0};
    bool have[4] = {false, false, false, false};
    for (unsigned g = 0; g < N; g++) {
        double v[4] = {curveMin[g].x, curveMin[g].y, curveMax[g].x, curveMax[g].y};
        for (int k = 0; k < 4; k++) {
            // The first curve's extents count at double precision and every later one is rounded
            // to float first; non-finite extents are skipped.
            double c = g == 0 ? v[k] : (double)(float)v[k];
            if (!Finite(c)) continue;
            bool beyond = k < 2 ? c < acc[k] : c > acc[k];
            if (!have[k] || beyond) {
                acc[k] = c;
                have[k] = true;
            }
        }
    }
    // An axis is taken only when both of its extents are known.
    if (have[0] && have[2]) {
        dataMin.x = acc[0];
        dataMax.x = acc[2];
    }
    if (have[1] && have[3]) {
        dataMin.y = acc[1];
        dataMax.y = acc[3];
    }
    return true;
}

// A zero-width interval widens to one unit around it, so 3..3 gives 2.5..3.5. The result is false
// when either end is not finite, and lo and hi then stay as the crop.
bool PlotProjectionInterval(double cropMin, double cropMax, double& lo, double& hi) {
    lo = cropMin;
    hi = cropMax;
    if (!Finite(cropMin) || !Finite(cropMax)) return false;
    if (cropMin == cropMax) {
        lo = cropMin - 0.5;
        hi = cropMax + 0.5;
    }
    return true;
}

// ---------------------------------------------------------------- axes

bool PlotAxisIsLog(const PlotAxis& axis) { return axis.kind == PlotAxisKind::LogFrequency; }

// Zero and negative values give NaN, which the tick and strip code leave out as not finite.
double PlotToAxis(const PlotAxis& axis, double v) {
    if (!PlotAxisIsLog(axis)) return v;
    return v > 0.0 ? std::log10(v) : std::numeric_limits<double>::quiet_NaN();
}

double PlotFromAxis(const PlotAxis& axis, double u) { return PlotAxisIsLog(axis) ? std::pow(10.0, u) : u; }

// Gives the smallest of 1, 2, 5 or 10 times the decade that is at or above rough: 0.37 has decade
// 0.1 and gives 0.5. The 1e-9 slack keeps a value such as 0.2, which is already a nice step up to
// rounding, from jumping to 0.5. A non-positive or non-finite rough gives 1.
double PlotNiceStep(double rough) {
    if (!(rough > 0.0) || !Finite(rough)) return 1.0;
    double decade = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= rough * (1.0 - 1e-9)) return m * decade;
    return 10.0 * decade;
}

// Steps through 1, 2, 5 and 10 per decade by the leading digit: 0.5 gives 1 and 2 gives 5. The
// 1e-9 keeps an exact power of ten in its own decade when its log10 comes out just below the
// integer.
double PlotNextNiceStep(double step) {
    double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    double m = step / decade;
    if (m < 1.5) return 2.0 * decade;
    if (m < 3.5) return 5.0 * decade;
    return 10.0 * decade;
}

namespace {

// Decimals that values spaced by step need.
int StepDecimals(double step) {
    if (!(step > 0.0) || !Finite(step)) return 0;
    // Steps from 0.1 up to just below 1 get one decimal and steps of 1 and up get none, clamped to
    // 0..15. The 1e-9 keeps 0.1 at one decimal if its log10 rounds just past -1.
    int d = (int)std::ceil(-std::log10(step) - 1e-9);
    return d < 0 ? 0 : (d > 15 ? 15 : d);
}

// Fixed decimals; values beyond 1e15 in the exponent form.
std::string FormatFixed(double v, int decimals, const char* suffix = "") {
    char buf[64];
    if (std::fabs(v) >= 1e15)
        std::snprintf(buf, sizeof buf, "%g%s", v, suffix);
    else
        std::snprintf(buf, sizeof buf, "%.*f%s", decimals, v, suffix);
    return buf;
}

}  // namespace

// Values within a millionth of the step of zero print as zero, so a k * step that comes out as
// -1e-17 reads "0.0" rather than "-0.0" at step 0.5.
std::string PlotFormatTick(double v, double step) {
    if (std::fabs(v) < std::fabs(step) * 1e-6) v = 0.0;
    return FormatFixed(v, StepDecimals(step));
}

// Values below 1000 print in Hz; from 1000 up they print in kHz with the decimals of the step in
// kHz, so 2000 with step 500 reads "2.0k" and with step 2000 reads "2k".
std::string PlotFormatHz(double f, double step) {
    if (std::fabs(f) < std::fabs(step) * 1e-6) f = 0.0;
    if (std::fabs(f) < 1000.0) return FormatFixed(f, StepDecimals(step));
    return FormatFixed(f / 1000.0, StepDecimals(step / 1000.0), "k");
}

// Traces for band centres: 2000 gives "2k", 125 gives "125", 31.25 gives "31.5", 62.5 rounds to
// "63", and values under 1 keep two significant digits.
std::string PlotOctaveName(double f) {
    char buf[64];
    if (f >= 1000.0)
        std::snprintf(buf, sizeof buf, "%gk", f / 1000.0);
    else if (f >= 100.0)
        std::snprintf(buf, sizeof buf, "%.0f", f);
    else if (std::fabs(f - 31.25) < 0.01)
        return "31.5";
    else if (f >= 1.0)
        std::snprintf(buf, sizeof buf, "%ld", std::lround(f));
    else
        std::snprintf(buf, sizeof buf, "%.2g", f);
    return buf;
}

namespace {

const int kLabelGap = 8;     // pixels between neighbouring labels
const int kTextHeight = 10;  // height of a label
// Tick spacings in pixels across and up that RoundTicks coarsens toward.
const int kPreferAcross = 60, kPreferUp = 35;

// Without a measurer, each character counts as 6 pixels.
int TextWidth(const PlotTextWidth& width, const std::string& s) {
    return width ? width(s) : 6 * (int)s.size();
}

// Whether neighbouring labels keep their gap.
bool LabelsFit(const std::vector<PlotTick>& t, double lo, double hi, int pixels, bool horizontal,
               const PlotTextWidth& width) {
    // Horizontal labels are centred on their ticks, so neighbours need half of both widths plus
    // the gap: labels 30 and 24 pixels wide need ticks 35 pixels apart. Vertical labels need the
    // text height plus the gap, 18 pixels, whatever their text. Ticks are taken in ascending
    // order.
    const double perUnit = pixels / (hi - lo);
    int before = t.empty() ? 0 : TextWidth(width, t[0].text);
    for (size_t i = 1; i < t.size(); i++) {
        const int w = horizontal ? TextWidth(width, t[i].text) : 0;
        const double need = horizontal ? (before + w) / 2.0 + kLabelGap : kTextHeight + kLabelGap;
        if ((t[i].at - t[i - 1].at) * perUnit < need) return false;
        before = w;
    }
    return true;
}

// Round values k * step of the display interval a..b (display value v ->
// axis coordinate through toAxis): from the finest step that maxTicks allows,
// the first step whose labels fit, made coarser while the labels stand
// closer than the preferred distance and two of them remain.
template <typename ToAxis, typename Text>
std::vector<PlotTick> RoundTicks(double a, double b, double lo, double hi, int pixels, bool horizontal, int maxTicks,
                                 const PlotTextWidth& width, ToAxis toAxis, Text text) {
    std::vector<PlotTick> best, t;
    const double span = b - a;
    if (!(span > 0.0) || !Finite(span)) return best;
    const double prefer = horizontal ? kPreferAcross : kPreferUp;
    double step = PlotNiceStep(span / maxTicks);
    for (int tries = 0; tries < 64; tries++, step = PlotNextNiceStep(step)) {
        // The 1e-6 slack keeps an end that lands on a multiple of step up to rounding, so 0..10 by
        // 1 gives k from 0 to 10.
        const double k0 = std::ceil(a / step - 1e-6), k1 = std::floor(b / step + 1e-6);
        // Values so large against their step that k * step cannot tell them apart.
        if (std::fabs(k0) > 1e15 || std::fabs(k1) > 1e15) return {};
        if (k1 - k0 > maxTicks) continue;
        t.clear();
        for (double k = k0; k <= k1; k++) {
            const double v = k * step;
            const double at = toAxis(v);
            if (Finite(at)) t.push_back(PlotTick{at, text(v, step)});
        }
        if (!LabelsFit(t, lo, hi, pixels, horizontal, width)) continue;
        // A coarser step that leaves fewer than two ticks ends the search with the last set that
        // fitted.
        if (!best.empty() && t.size() < 2) break;
        best.swap(t);
        // For 0..10 over 400 pixels across with maxTicks 10, the search starts at step 1 with
        // eleven ticks 40 pixels apart. They fit but stand under 60 pixels, so step 2 follows, and
        // its six ticks 80 pixels apart fit and end the search.
        if (step / span * pixels >= prefer) break;
    }
    return best;
}

// Of the candidates, every m-th (those whose index is a multiple of m, so
// that the reference one stays), for the smallest m up to maxStride whose
// labels fit. Empty when none fits or fewer than two would remain.
std::vector<PlotTick> ThinnedTicks(const std::vector<std::pair<long, PlotTick>>& candidates, long maxStride,
                                   double lo, double hi, int pixels, bool horizontal, int maxTicks,
                                   const PlotTextWidth& width) {
    std::vector<PlotTick> t;
    // Strides run 1, 2, 3, 4, 8, 16 and so on, never past the number of candidates.
    for (long m = 1; m <= maxStride && m <= (long)candidates.size(); m = m < 4 ? m + 1 : 2 * m) {
        t.clear();
        for (const auto& c : candidates)
            if (((c.first % m) + m) % m == 0) t.push_back(c.second);
        if (t.size() < 2) break;
        if ((int)t.size() <= maxTicks + 1 && LabelsFit(t, lo, hi, pixels, horizontal, width)) return t;
    }
    return {};
}

std::vector<PlotTick> FrequencyTicks(double lo, double hi, int pixels, bool horizontal, int maxTicks,
                                     const PlotTextWidth& width) {
    // Octave-band centres 1000 * 2^k Hz; 1 kHz stays when they are thinned.
    const double octave = std::log10(2.0);
    // lo and hi are log10 of Hz, and band k sits at 3 + k log10 2. For 20 Hz to 20 kHz that gives
    // k from -5 (31.25 Hz) to 4 (16 kHz). Bands are tried only when at least two and fewer than
    // 400 would show.
    const double k0 = std::ceil((lo - 3.0) / octave - 1e-9), k1 = std::floor((hi - 3.0) / octave + 1e-9);
    if (k1 - k0 >= 1 && k1 - k0 < 400) {
        std::vector<std::pair<long, PlotTick>> c;
        for (double k = k0; k <= k1; k++) {
            const double f = 1000.0 * std::pow(2.0, k);
            c.push_back({(long)k, PlotTick{std::log10(f), PlotOctaveName(f)}});
        }
        // Every band or every other one; sparser octaves read better as decades.
        std::vector<PlotTick> t = ThinnedTicks(c, 2, lo, hi, pixels, horizontal, maxTicks, width);
        if (!t.empty()) return t;
    }
    // Decades, with 2 and 5 between where they fit.
    const double e0 = std::floor(lo), e1 = std::ceil(hi);
    if (e1 - e0 < 400) {
        for (bool between : {true, false}) {
            std::vector<std::pair<long, PlotTick>> c;
            for (double e = e0; e <= e1; e++)
                for (double d : {1.0, 2.0, 5.0}) {
                    if (d != 1.0 && !between) continue;
                    const double f = d * std::pow(10.0, e), at = std::log10(f);
                    if (at >= lo - 1e-9 && at <= hi + 1e-9) c.push_back({(long)e, PlotTick{at, PlotFormatHz(f, f)}});
                }
            std::vector<PlotTick> t = ThinnedTicks(c, between ? 1 : LONG_MAX, lo, hi, pixels, horizontal, maxTicks, width);
            if (!t.empty()) return t;
        }
    }
    // A narrow band: round frequencies.
    return RoundTicks(
        std::pow(10.0, lo), std::pow(10.0, hi), lo, hi, pixels, horizontal, maxTicks, width,
        [](double f) { return f > 0.0 ? std::log10(f) : std::numeric_limits<double>::quiet_NaN(); },
        [](double f, double step) { return PlotFormatHz(f, step); });
}

std::vector<PlotTick> BandTicks(int bands, double lo, double hi, int pixels, bool horizontal, int maxTicks,
                                const PlotTextWidth& width) {
    // Band n stands at axis value n and is named for 62.5 * 2^(n-1) Hz, so band 1 is "63" and band
    // 5 is "1k". A count outside 1..30 stops the bands at 31.
    const double last = bands > 0 && bands < 31 ? bands : 31;
    const double n0 = std::max(1.0, std::ceil(lo - 1e-9)), n1 = std::min(last, std::floor(hi + 1e-9));
    std::vector<std::pair<long, PlotTick>> c;
    for (double n = n0; n <= n1; n++) c.push_back({(long)n - 1, PlotTick{n, PlotOctaveName(62.5 * std::pow(2.0, n - 1))}});
    // A lone band keeps its tick, which thinning would drop because it needs two.
    if (c.size() == 1) return {c[0].second};
    return ThinnedTicks(c, LONG_MAX, lo, hi, pixels, horizontal, maxTicks, width);
}

}  // namespace

std::string PlotAxisUnit(const PlotAxis& axis, double lo, double hi) {
    switch (axis.kind) {
        // Time spans under a second are labelled in milliseconds.
        case PlotAxisKind::Time: return Finite(hi - lo) && hi > lo && hi - lo < 1.0 ? "ms" : "s";
        case PlotAxisKind::LogFrequency:
        case PlotAxisKind::Bands: return "Hz";
        default: return axis.unit;
    }
}

PlotTickSet PlotMakeTicks(const PlotAxis& axis, double lo, double hi, int pixels, bool horizontal, int maxTicks,
                          const PlotTextWidth& width) {
    PlotTickSet set;
    set.unit = PlotAxisUnit(axis, lo, hi);
    // The unit is set even when no ticks can be made, as with an empty or non-finite interval, no
    // pixels or no ticks allowed.
    if (!(Finite(lo) && Finite(hi) && hi > lo && pixels > 0 && maxTicks > 0)) return set;
    auto text = [](double v, double step) { return PlotFormatTick(v, step); };
    switch (axis.kind) {
        case PlotAxisKind::Time: {
            // Ticks are chosen among round values in the display unit and placed back in seconds:
            // with lo 0 and hi 0.4 the unit is ms, the values run 0..400, and tick 100 sits at
            // 0.1.
            const double scale = set.unit == "ms" ? 1000.0 : 1.0;
            set.ticks = RoundTicks(
                lo * scale, hi * scale, lo, hi, pixels, horizontal, maxTicks, width,
                [scale](double v) { return v / scale; }, text);
            break;
        }
        case PlotAxisKind::LogFrequency: set.ticks = FrequencyTicks(lo, hi, pixels, horizontal, maxTicks, width); break;
        case PlotAxisKind::Bands:
            set.ticks = BandTicks(axis.bands, lo, hi, pixels, horizontal, maxTicks, width);
            break;
        default:
            set.ticks = RoundTicks(lo, hi, lo, hi, pixels, horizontal, maxTicks, width, [](double v) { return v; }, text);
    }
    return set;
}

// ---------------------------------------------------------------- per-column drawing

double PlotPixelCentre(double at, double lo, double hi, int pixels) {
    // Snaps at to the centre of its pixel: 0..10 over 100 pixels puts 3.14 in pixel 31 and gives
    // 3.15. Degenerate intervals, NaN and positions beyond 1e9 pixels return at unchanged.
    const double perUnit = pixels / (hi - lo);
    const double px = (at - lo) * perUnit;
    if (!(pixels > 0) || !Finite(perUnit) || !(perUnit > 0.0) || !Finite(px) || std::fabs(px) > 1e9) return at;
    return lo + (std::floor(px) + 0.5) / perUnit;
}

void PlotColumnStrips(const TPoint3D* p, unsigned long N, const PlotAxis& xAxis, const PlotAxis& yAxis,
                      const TPoint3D& cropMin, const TPoint3D& cropMax, int columns, int rows,
                      std::vector<PlotVertex>& out, std::vector<size_t>& stripEnds) {
    out.clear();
    stripEnds.clear();
    const double span = cropMax.x - cropMin.x;
    const double perUnit = (columns > 0 && span > 0.0 && Finite(span)) ? columns / span : 0.0;

    // The run of points in one column: indexes of its first, lowest, highest
    // and last point.
    bool open = false;
    long column = 0;
    unsigned long first = 0, low = 0, high = 0, last = 0;
    double lowY = 0.0, highY = 0.0;
    size_t stripBegin = 0;
    // A point in a visible column moves to that column's centre, so column 37 of crop 0..100 over
    // 200 columns sits at 18.75, and its y moves to the centre of its pixel row. Points off either
    // side keep their axis coordinates. A vertex equal to the one before it in the same strip is
    // dropped.
    auto put = [&](unsigned long i, bool onScreen) {
        PlotVertex v{PlotToAxis(xAxis, p[i].x), PlotToAxis(yAxis, p[i].y)};
        if (onScreen) {
            v.x = cropMin.x + (column + 0.5) / perUnit;
            v.y = PlotPixelCentre(v.y, cropMin.y, cropMax.y, rows);
        }
        if (out.size() > stripBegin && out.back().x == v.x && out.back().y == v.y) return;
        out.push_back(v);
    };
    auto flush = [&]() {
        if (!open) return;
        open = false;
        const bool onScreen = perUnit > 0.0 && column >= 0 && column < columns;
        put(first, onScreen);
        // The lowest and highest points go out in the order they came, so the line still passes
        // them in sequence.
        put(low < high ? low : high, onScreen);
        put(low < high ? high : low, onScreen);
        put(last, onScreen);
    };
    // The offset of each strip's end in out is recorded, and strips left empty are skipped.
    auto endStrip = [&]() {
        flush();
        if (out.size() > stripBegin) stripEnds.push_back(out.size());
        stripBegin = out.size();
    };
    for (unsigned long i = 0; i < N; i++) {
        const double ax = PlotToAxis(xAxis, p[i].x), ay = PlotToAxis(yAxis, p[i].y);
        // A point with no finite axis value, including zero on a log axis, breaks the line into
        // separate strips.
        if (!Finite(ax) || !Finite(ay)) {
            endStrip();
            continue;
        }
        // Column of the point: -1 left of the visible interval, `columns` right of it.
        const double c = std::floor((ax - cropMin.x) * perUnit);
        const long col = c < 0.0 ? -1 : (c >= columns ? columns : (long)c);
        // Only consecutive points share a run, so a curve that leaves a column and comes back
        // opens a new run there.
        if (open && col == column) {
            last = i;
            if (ay < lowY) {
                low = i;
                lowY = ay;
            }
            if (ay > highY) {
                high = i;
                highY = ay;
            }
            continue;
        }
        flush();
        open = true;
        column = col;
        first = low = high = last = i;
        lowY = highY = ay;
    }
    endStrip();
}

void PlotAxisExtents(const TPoint3D* p, unsigned long N, const TPoint3D& curveMin, const TPoint3D& curveMax,
                     const PlotAxis& xAxis, const PlotAxis& yAxis, TPoint3D& min, TPoint3D& max) {
    const double inf = std::numeric_limits<double>::infinity();
    // Linear axes keep the curve's extents. A log axis is rescanned over positive finite values
    // only and stored in log10, or as +inf and -inf when there are none.
    min = TPoint3D::Make(curveMin.x, curveMin.y, 0.0);
    max = TPoint3D::Make(curveMax.x, curveMax.y, 0.0);
    const PlotAxis* axes[2] = {&xAxis, &yAxis};
    for (int a = 0; a < 2; a++) {
        if (!PlotAxisIsLog(*axes[a])) continue;
        double lo = inf, hi = -inf;
        for (unsigned long n = 0; n < N; n++) {
            const double v = a == 0 ? p[n].x : p[n].y;
            if (!(v > 0.0) || !Finite(v)) continue;
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        const double l = lo < inf ? std::log10(lo) : inf, h = hi > -inf ? std::log10(hi) : -inf;
        (a == 0 ? min.x : min.y) = l;
        (a == 0 ? max.x : max.y) = h;
    }
}

// ---------------------------------------------------------------- legend

std::vector<PlotLegendRow> PlotLegendRows(const std::vector<PlotLegendRow>& named, int maxRows) {
    // Lists that fit are returned whole. Longer ones keep maxRows - 1 rows and end with a row
    // whose first field is -1 and which counts the rest: ten names with four rows keep three and
    // add "... and 7 more". With fewer than two rows there is no room for that, and the result is
    // empty.
    if ((long)named.size() <= (long)maxRows) return named;
    if (maxRows < 2) return {};
    std::vector<PlotLegendRow> rows(named.begin(), named.begin() + (maxRows - 1));
    rows.push_back({-1, "... and " + std::to_string(named.size() - rows.size()) + " more"});
    return rows;
}
