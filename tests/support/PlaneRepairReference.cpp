// The first, quadratic form of the outline repair (see the header). Kept as
// it was, apart from working on a vector instead of the plane's array.
#include "PlaneRepairReference.h"

#include <cmath>

#include "MathFunctions.h"
#include "TPlane.h"
#include "TVector.h"

namespace {

const double kClearCornerSine = 1e-3;
const double kInLineTolerance = 1e-7;

void RemoveVertex(std::vector<TPoint3D>& v, unsigned pos) {
    if (pos >= v.size()) return;
    v.erase(v.begin() + pos);
}

bool ClearFirstCorner(const std::vector<TPoint3D>& vertice, TVector& corner, TVector& outline) {
    const TPoint3D V0 = vertice[0];
    const TVector e1(vertice[1] - V0), e2(vertice[2] - vertice[1]);
    corner = e1 / TVector(vertice[2] - V0);
    outline = TVector(0, 0, 0);
    for (unsigned i = 1; i + 1 < vertice.size(); i++)
        outline = outline + TVector(vertice[i] - V0) / TVector(vertice[i + 1] - V0);
    return corner.Module() >= kClearCornerSine * e1.Module() * e2.Module();
}

}  // namespace

int ReferenceCheckForErrors(std::vector<TPoint3D>& vertice) {
    // 1. Consecutive repeats, the last vertex compared with the first.
    if (vertice.size() > 2) {
        for (unsigned i = 0; i < vertice.size() && vertice.size() > 1;) {
            if (vertice[i] == vertice[(i + 1) % vertice.size()])
                RemoveVertex(vertice, i);
            else
                i++;
        }
    }
    // 2. Repeats further on in the list.
    for (unsigned i = 0; i < vertice.size(); i++) {
        for (unsigned j = i + 1; j < vertice.size();) {
            if (vertice[j] == vertice[i])
                RemoveVertex(vertice, j);
            else
                j++;
        }
    }
    // 3. Vertices in line with their neighbours.
    double size = 0.0;
    if (!vertice.empty()) {
        TPoint3D lo = vertice[0], hi = vertice[0];
        for (unsigned i = 1; i < vertice.size(); i++) {
            const TPoint3D& v = vertice[i];
            lo = TPoint3D::Make(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
            hi = TPoint3D::Make(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
        }
        size = Module(hi - lo);
    }
    for (unsigned i = 0; i < vertice.size();) {
        const unsigned n = (unsigned)vertice.size();
        TVector u(vertice[i % n] - vertice[(i + 1) % n]);
        TVector v(vertice[(i + 2) % n] - vertice[(i + 1) % n]);
        const double mu = u.Module(), mv = v.Module();
        if (mu > 0.0 && mv > 0.0 && (u / v).Module() <= kInLineTolerance * size * std::fmax(mu, mv))
            RemoveVertex(vertice, (i + 1) % n);
        else
            i++;
    }
    // 4.
    if (vertice.size() < 3) return 0;
    // 5. Flattening.
    const TPoint3D V0 = vertice[0];
    TVector corner, outline;
    const bool clear = ClearFirstCorner(vertice, corner, outline);
    // Five corners or more off their own plane go onto their best plane
    // (a later change, taken from the plane itself).
    if (TPlane::FlattenOntoBestPlane(vertice.data(), (unsigned)vertice.size(), outline, size)) return 1;
    if (clear) {
        const TVector N012 = Normal(corner);
        for (unsigned k = 3; k < vertice.size(); k++) {
            TVector N01P = Normal(TVector(vertice[k] - V0) / TVector(vertice[2] - V0));
            float angle = (float)N012.Angle(N01P);
            if (angle != 0.0f && angle != 180.0f) vertice[k] = TPlane::CalcProjection(vertice[k], V0, N012);
        }
    } else if (Module(outline) > 0.0) {
        const TVector N = Normal(outline);
        for (unsigned k = 1; k < vertice.size(); k++) vertice[k] = TPlane::CalcProjection(vertice[k], V0, N);
    }
    return 1;
}
