#include "ViewMath.h"

#include <cmath>

const double kViewDefaultAlpha = 225.0 * M_PI / 180.0;
const double kViewDefaultBeta = 40.0 * M_PI / 180.0;
const double kViewMinDistance = 0.1;

double ViewDefaultDistance() {
    const float roomLength = 15.0f;
    return (roomLength / 2.0) / std::tan(15.0 * M_PI / 180.0);
}

double ViewRoomDistance(float roomLength) {
    const double kTan15 = 0.2679491924311227;
    const float L = (float)(1.1 * roomLength);
    return (L / 2.0) / kTan15;
}

double ViewZoomDistance(double d, double g, double fov, bool closer) {
    double step = 4.0 * g * std::tan(0.5) / std::tan(fov);
    if (!std::isfinite(step)) return d;
    if (!closer) return d + step;
    double n = d - step;
    return n < kViewMinDistance ? kViewMinDistance : n;
}

void ViewNormalizeAngle(int& angle) {
    if (angle < 0) {
        angle %= 360;
        if (angle < 0) angle += 360;
    } else if (angle > 360) {
        angle = (angle - 1) % 360 + 1;
    }
}

bool ViewSetRotation(int& counter, int angle, double& radians) {
    ViewNormalizeAngle(angle);
    if (angle == counter) return false;
    counter = angle;
    radians = angle / 60.0;
    return true;
}

double ViewAspect(int width, int height) {
    return (double)(width > 0 ? width : 1) / (double)(height > 0 ? height : 1);
}

ViewCamera ViewComputeCamera(const TPoint3D& target, double d, double alpha, double beta, double fov, double g,
                             double e, int width, int height) {
    ViewCamera c;
    double m = g * e;
    c.db = Module(TVector(std::fabs(target.x) + m, std::fabs(target.y) + m, std::fabs(target.z) + m));
    c.df = d > c.db ? c.db : 0.99 * d;
    c.fovyDeg = fov * 180.0 / M_PI;
    c.aspect = ViewAspect(width, height);
    c.zNear = d - c.df;
    c.zFar = c.db + d;
    double cb = std::cos(beta);
    c.viewpt = target + TPoint3D::Make(d * cb * std::cos(alpha), d * cb * std::sin(alpha), d * std::sin(beta));
    TVector side(-std::sin(alpha), std::cos(alpha), 0.0);
    c.up = Normal(side / TVector(target - c.viewpt));
    return c;
}

void ViewBox::Add(const TPoint3D& p) {
    if (empty) {
        min = max = p;
        empty = false;
        return;
    }
    min = TPoint3D::Make(std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z));
    max = TPoint3D::Make(std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z));
}

TPoint3D ViewBox::Center() const { return empty ? TPoint3D() : (min + max) * 0.5; }

ViewColor ViewLayerColor(unsigned i, unsigned N, const int cor[3]) {
    if (cor[0] != -1) return ViewColor{cor[0] / 255.0f, cor[1] / 255.0f, cor[2] / 255.0f};
    double n = N;
    return ViewColor{(float)(250.0 * (1.0 - (double)((2 * i) % N)) / n),
                     (float)(150.0 * (1.0 - (double)((3 * i) % N)) / n),
                     (float)(100.0 * (1.0 - (double)((4 * i) % N)) / n)};
}

std::vector<ViewColor> ViewColorTable(const int (*cor)[3], unsigned N) {
    std::vector<ViewColor> t;
    t.reserve(N);
    for (unsigned i = 0; i < N; i++) t.push_back(ViewLayerColor(i, N, cor[i]));
    return t;
}

ViewColor ViewPlaneFillColor(const int cor[3]) {
    return ViewColor{(float)(cor[0] / 255.0), (float)(cor[1] / 255.0), (float)(cor[2] / 255.0)};
}

float ViewTriangleShade(unsigned t, unsigned n) { return (float)(t + 1) / (float)(n + 1); }

ViewSides ViewFilledSides(unsigned char innerSides) {
    return ViewSides{(innerSides & 1u) != 0, (innerSides & 2u) != 0};
}

ViewColor ViewLostRayColor(unsigned k, int K) {
    float red = K > 0 ? 1.0f - 0.2f * (float)k / (float)K : 1.0f;
    return ViewColor{red, (float)(k & 1u), (float)(k & 3u)};
}
