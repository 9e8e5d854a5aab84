#include "PlotMath.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

bool Finite(double v) { return std::isfinite(v); }

// Truncates toward zero into the range of int (NaN gives 0).
int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    const double lo = (double)std::numeric_limits<int>::min();
    const double hi = (double)std::numeric_limits<int>::max();
    if (v <= lo) return std::numeric_limits<int>::min();
    if (v >= hi) return std::numeric_limits<int>::max();
    return (int)std::trunc(v);
}

std::string Format2(const char* fmt, float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, (double)v);
    return buf;
}

bool InInterval(double v, double a, double b) {
    double lo = a < b ? a : b, hi = a < b ? b : a;
    return v >= lo && v <= hi;
}

}  // namespace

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

float PlotXLabelScale(double span) { return span < 1.0 ? 1000.0f : 1.0f; }

std::vector<PlotLabel> PlotXLabels(double cropMin, double cropMax, int count) {
    std::vector<PlotLabel> out;
    PlotTicks t = PlotTickSpacing(cropMin, cropMax, count);
    if (!t.valid) return out;
    float scale = PlotXLabelScale(cropMax - cropMin);
    for (float v : PlotTickPositions(t, 1, count + 1)) {
        float x = v - t.step / 5.0f;
        if (!InInterval(x, cropMin, cropMax)) continue;
        out.push_back(PlotLabel{x, 0.3f, Format2("%1.2f", v * scale)});
    }
    return out;
}

std::vector<PlotLabel> PlotYLabels(double cropMin, double cropMax, int count) {
    std::vector<PlotLabel> out;
    PlotTicks t = PlotTickSpacing(cropMin, cropMax, count);
    if (!t.valid) return out;
    for (float v : PlotTickPositions(t, 1, count + 1)) {
        float y = v - t.step / 7.0f;
        if (!InInterval(y, cropMin, cropMax)) continue;
        if (v > 0)
            out.push_back(PlotLabel{0.2f, y, Format2(" %1.2f", v)});
        else
            out.push_back(PlotLabel{0.05f, y, Format2("%1.2f", v)});
    }
    return out;
}

void PlotClampCrop(TPoint3D& cropMin, TPoint3D& cropMax, const TPoint3D& dataMin, const TPoint3D& dataMax) {
    float Lx = (float)(2.0 * (dataMax.x - dataMin.x));
    float Ly = (float)(2.0 * (dataMax.y - dataMin.y));
    if (cropMin.x < dataMin.x - Lx) cropMin.x = dataMin.x - Lx;
    if (cropMax.x > dataMax.x + Lx) cropMax.x = dataMax.x + Lx;
    if (cropMin.y < dataMin.y - Ly) cropMin.y = dataMin.y - Ly;
    if (cropMax.y > dataMax.y + Ly) cropMax.y = dataMax.y + Ly;
}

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

void PlotPan(TPoint3D& cropMin, TPoint3D& cropMax, double dx, double dy) {
    cropMin.x -= dx;
    cropMax.x -= dx;
    cropMin.y -= dy;
    cropMax.y -= dy;
}

double PlotDragZoomFactor(double d, double span) {
    double s = std::fabs(span);
    if (s == 0.0 || !Finite(s) || !Finite(d)) return 1.0;
    return 1.0 + 2.0 * std::fabs(d) / s;
}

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
    double sx = cropMax.x - cropMin.x, sy = cropMax.y - cropMin.y;
    double rx = (sx != 0.0 && Finite(sx)) ? (P.x - cropMin.x) / sx : 0.0;
    double ry = (sy != 0.0 && Finite(sy)) ? (P.y - cropMin.y) / sy : 0.0;
    vx = TruncToInt((double)TruncToInt(rx * f.width) + f.marginLeft);
    vy = TruncToInt((double)f.viewSizeY - ((double)TruncToInt(ry * f.height) + f.marginBottom));
}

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
    if (N == 0) return false;
    // One accumulator per extent: min x, min y, max x, max y.
    double acc[4] = {0, 0, 0, 0};
    bool have[4] = {false, false, false, false};
    for (unsigned g = 0; g < N; g++) {
        double v[4] = {curveMin[g].x, curveMin[g].y, curveMax[g].x, curveMax[g].y};
        for (int k = 0; k < 4; k++) {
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
