#include "ViewMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace {

struct LabelBox {
    double x0, y0, x1, y1;
};

double Overlap(const LabelBox& a, const LabelBox& b) {
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return w > 0.0 && h > 0.0 ? w * h : 0.0;
}

// Boxes filed by the cells of a grid over the view, so that the boxes near
// a place are found without looking at all of them (a view may show
// hundreds of receivers). A box beyond the view is filed in the edge cells.
class BoxGrid {
public:
    BoxGrid(int width, int height)
        : nx_(std::max(1, width / kCell + 1)), ny_(std::max(1, height / kCell + 1)), cells_((size_t)nx_ * ny_) {}

    void Add(const LabelBox& b) {
        const int id = (int)boxes_.size();
        boxes_.push_back(b);
        seen_.push_back(0);
        ForCells(b, [&](std::vector<int>& cell) { cell.push_back(id); });
    }
    // The sum of the overlaps of q with the boxes filed, each counted once.
    double Overlaps(const LabelBox& q) {
        query_++;
        double sum = 0.0;
        ForCells(q, [&](const std::vector<int>& cell) {
            for (int id : cell) {
                if (seen_[id] == query_) continue;
                seen_[id] = query_;
                sum += Overlap(q, boxes_[id]);
            }
        });
        return sum;
    }

private:
    static const int kCell = 64;
    int Clamp(double v, int n) const { return v < 0.0 ? 0 : v >= n ? n - 1 : (int)v; }
    template <typename F>
    void ForCells(const LabelBox& b, F f) {
        const int i0 = Clamp(b.x0 / kCell, nx_), i1 = Clamp(b.x1 / kCell, nx_);
        const int j0 = Clamp(b.y0 / kCell, ny_), j1 = Clamp(b.y1 / kCell, ny_);
        for (int j = j0; j <= j1; j++)
            for (int i = i0; i <= i1; i++) f(cells_[(size_t)j * nx_ + i]);
    }
    int nx_, ny_;
    std::vector<std::vector<int>> cells_;
    std::vector<LabelBox> boxes_;
    std::vector<unsigned> seen_;
    unsigned query_ = 0;
};

// Where a name may stand around its marker, in the order they are tried:
// above right, above left, below right, below left, right, left, above,
// below. x and y give the side (-1 left or above, 0 centred, 1 right or
// below).
const int kSides[8][2] = {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}};
// Rings of places, each one name farther out than the one before.
const int kRings = 6;
// Pixels between a name and its marker or another name.
const double kLabelGap = 3.0;

}  // namespace

std::vector<ViewLabelPlace> ViewPlaceLabels(const std::vector<ViewLabelSpot>& spots, int width, int height) {
    std::vector<ViewLabelPlace> places;
    places.reserve(spots.size());
    BoxGrid taken(width, height), markers(width, height);
    // A marker is kept clear as far as the square inside its circle.
    for (const ViewLabelSpot& s : spots) {
        const double half = 0.7 * std::max(0.0, s.radius);
        markers.Add(LabelBox{s.x - half, s.y - half, s.x + half, s.y + half});
    }
    for (const ViewLabelSpot& s : spots) {
        const double w = std::max(0, s.width), h = std::max(0, s.height);
        const double r = std::max(0.0, s.radius);
        // A diagonal place touches the marker's circle at its corner.
        const double diag = 0.7 * r + kLabelGap, straight = r + kLabelGap;
        LabelBox best{0.0, 0.0, w, h};
        double bestScore = std::numeric_limits<double>::infinity();
        for (int ring = 0; ring < kRings && bestScore > 0.0; ring++) {
            for (const int* side : kSides) {
                const int sx = side[0], sy = side[1];
                const double off = sx != 0 && sy != 0 ? diag : straight;
                double x = sx > 0 ? s.x + off : sx < 0 ? s.x - off - w : s.x - w / 2;
                double y = sy > 0 ? s.y + off : sy < 0 ? s.y - off - h : s.y - h / 2;
                // Farther rings stack the names over or under each other,
                // or set them aside for a name straight beside its marker.
                if (sy != 0)
                    y += sy * ring * (h + kLabelGap);
                else
                    x += sx * ring * (w + kLabelGap);
                // Inside the view: the last pixel column and row included.
                x = std::max(0.0, std::min(x, width - w));
                y = std::max(0.0, std::min(y, height - h));
                x = std::round(x);
                y = std::round(y);
                const LabelBox box{x, y, x + w, y + h};
                const LabelBox apart{x - kLabelGap, y - kLabelGap, x + w + kLabelGap, y + h + kLabelGap};
                // Names over names weigh far more than names over markers.
                const double score = 1000.0 * taken.Overlaps(apart) + markers.Overlaps(box);
                if (score < bestScore) {
                    bestScore = score;
                    best = box;
                    if (score == 0.0) break;
                }
            }
        }
        taken.Add(best);
        places.push_back(ViewLabelPlace{(int)best.x0, (int)best.y0});
    }
    return places;
}
