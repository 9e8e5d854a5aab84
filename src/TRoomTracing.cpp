// One leg of a ray: reception by a receiver sphere, the nearest plane ahead,
// reflection with absorption and scattering, and visibility of a receiver.
// Everything here runs in the tracer's inner loop and allocates nothing.
#include <cmath>
#include <cstdio>

#include "TRoom.h"

const TMaterial* TRoom::PlaneMaterial(unsigned int P) const {
    const int layer = plane[P]->LayerID;
    if (layer < 0 || (unsigned int)layer >= NumPlaneLayers) return nullptr;
    const int mat = planeLayer[layer].MatID;
    if (mat < 0 || (unsigned int)mat >= NumMaterials) return nullptr;
    return material[mat];
}

void TRoom::IndexPlanes() { planeIndex.Build(plane, NumPlanes); }

const PlaneIndex& TRoom::IndexedPlanes() {
    if (!planeIndex.Built() || planeIndex.PlaneCount() != NumPlanes) IndexPlanes();
    return planeIndex;
}

int TRoom::NearestPlane(TVector dir, TPoint3D pos, unsigned int excluded, TPoint3D& hit, double& distance) {
    const int found = IndexedPlanes().Nearest(dir, pos, excluded, hit, distance);
    if (found >= 0) plane[found]->hits++;
    return found;
}

double TRoom::RayTracingReception(const Raio_st& y, int /*S*/, int R) const {
    const TPoint3D c = receiver[R]->Position;
    const double r = receiver[R]->Radius;
    if (!(y.v * TVector(c - y.p) > 0.0)) return -1.0;
    const TPoint3D f = IntersectionLineAndPlane(y.v, y.p, y.v, c);
    const double d = Module(f - c);
    if (d <= r) return 1.0 - d / r;
    return 0.0;
}

namespace {

// Moves the ray to the hit point, adds the leg to its distance and mirrors
// its direction on the plane with unit normal n (not renormalised).
void MirrorOnPlane(Raio_st& ray, TPoint3D hit, const TVector& n) {
    ray.dist += Module(hit - ray.p);
    ray.p = hit;
    const double k = ray.v * n;
    ray.v = ray.v - (n * 2.0) * k;
}

// Bands of the ray that the material can describe.
unsigned int UsableBands(unsigned int roomBands, const Raio_st& ray, const TMaterial* mat) {
    unsigned int nb = roomBands < ray.NumBands ? roomBands : ray.NumBands;
    if (mat && mat->NumBands < nb) nb = mat->NumBands;
    return nb;
}

}  // namespace

double TRoom::PlaneInteraction(int P, Raio_st& ray, TPoint3D p, float* scattEnergy) const {
    MirrorOnPlane(ray, p, plane[P]->normal);
    ray.reflections += 1;
    // A plane without a material reflects everything and scatters nothing.
    const TMaterial* mat = PlaneMaterial((unsigned int)P);
    const unsigned int nb = UsableBands(NumBands, ray, mat);
    for (unsigned int b = 0; b < nb; b++) {
        const float a = mat ? mat->abs[b] : 0.0f;
        if (DiffuseProcessing) {
            const float s = mat ? mat->dif[b] / (float)NumBands : 0.0f;
            const float x = ray.e[b] * (1.0f - a);
            if (scattEnergy) scattEnergy[b] = s * x;
            ray.e[b] = (1.0f - s) * x;
        } else {
            if (scattEnergy) scattEnergy[b] = 0.0f;
            ray.e[b] = ray.e[b] * (1.0f - a);
        }
    }
    return 1.0;
}

double TRoom::PlaneInteractionACC(int P, Raio_st& ray, TPoint3D p, float* scattEnergy) {
    MirrorOnPlane(ray, p, plane[P]->normal);
    ray.reflections += 1;
    const TMaterial* mat = PlaneMaterial((unsigned int)P);
    const unsigned int nb = UsableBands(NumBands, ray, mat);
    for (unsigned int b = 0; b < nb; b++) {
        const float a = mat ? mat->abs[b] : 0.0f;
        const float s = mat ? mat->dif[b] / (float)NumBands : 0.0f;
        ray.alfa_acc[b] += a;
        const float x = ray.e[b] * (1.0f - ray.alfa_acc[b] / (float)ray.reflections);
        if (scattEnergy) scattEnergy[b] = s * x;
        ray.e[b] = (1.0f - s) * x;
    }
    return 1.0;
}

void TRoom::PlaneInteraction(int P, Raio_st& ray, TPoint3D p) {
    const TVector n = plane[P]->normal;
    ray.dist += Module(p - ray.p);
    ray.p = p;
    ray.v = Normal(ray.v - n * (2.0 * (ray.v * n)));
    const TMaterial* mat = PlaneMaterial((unsigned int)P);
    const unsigned int nb = UsableBands(NumBands, ray, mat);
    for (unsigned int b = 0; b < nb; b++) ray.e[b] = ray.e[b] * (1.0f - (mat ? mat->abs[b] : 0.0f));
}

int TRoom::CheckVisibility(TPoint3D p, TPoint3D recpos) { return CheckVisibility(p, recpos, NumPlanes); }

int TRoom::CheckVisibility(TPoint3D p, TPoint3D recpos, unsigned int excluded) {
    return IndexedPlanes().Blocked(p, recpos, excluded) ? 0 : 1;
}

bool TRoom::ScatterReaches(unsigned int P, TPoint3D hit, const TVector& outgoing, TPoint3D recpos,
                           const TPoint3D* came) const {
    // The scattered energy leaves the plane on the side the reflected ray
    // goes into; a receiver centre on the plane or behind it gets none.
    const TVector n = plane[P]->normal;
    const double side = TVector(recpos - hit) * n;
    const double out = outgoing * n;
    if (!((side > 0.0 && out > 0.0) || (side < 0.0 && out < 0.0))) return false;
    if (came != nullptr) {
        // Nor does it reach a receiver on the other side of the plane than
        // the room the ray came from: a turn at an edge that sends the ray
        // out through the plane (which the next turns undo) scatters
        // nothing into the room beyond.
        const double before = TVector(*came - hit) * n;
        if (std::fabs(before) > planeIndex.SamePoint() && (before > 0.0) != (side > 0.0)) return false;
    }
    return !planeIndex.Blocked(hit, recpos, P, came);
}

float TRoom::DiffuseAttenuation(TPoint3D hit, TPoint3D recpos, const TVector& specular, float& distance,
                                TVector& toReceiver) {
    toReceiver = TVector(recpos - hit);
    distance = (float)toReceiver.Module();
    if (distance == 0.0f) {
        toReceiver = specular;
        return 1.0f;
    }
    toReceiver = toReceiver / distance;
    float cosTheta = (float)std::fabs(toReceiver * specular);
    if (cosTheta > 1.0f) cosTheta = 1.0f;
    const float theta = std::acos(cosTheta) / (float)M_PI;
    const float sigma = 0.15f;
    return std::exp(-0.5f * theta * theta / (sigma * sigma));
}

void TRoom::ConvertRays(const Raio_st& in, TRay& out) const {
    out.index = (unsigned int)(in.dist / VSound * FSample);
    TDirection d = cart2sph(in.v * -1.0);
    d.raio = 1.0f;
    out.dir = d;
    unsigned int nb = NumBands < in.NumBands ? NumBands : in.NumBands;
    if (out.GetNumBands() < nb) nb = out.GetNumBands();
    for (unsigned int b = 0; b < nb; b++) out.spectrum[b] = in.e[b];
}
