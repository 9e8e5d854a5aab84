// The modal tracer: one low-frequency ray per plane that, after its first
// reflection, runs back and forth along the plane's normal through the
// receiver (an axial mode), adding its late arrivals to the pair.

#include <cmath>
#include <cstdio>
#include <vector>

#include "ProgressLine.h"
#include "RayLegs.h"
#include "TRoom.h"
#include "util.h"

namespace {

// Weight per band of the modal rays: the low bands only.
const float kModeMask[9] = {1.0f, 1.0f, 1.0f, 0.5f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f};

float ModeMask(unsigned b) { return b < 9 ? kModeMask[b] : 0.0f; }

// Azimuth and elevation of v in degrees.
TDirection InDegrees(TVector v) {
    const double toDeg = 57.29577951308232;
    TDirection d = cart2sph(v);
    d.azim = (float)(d.azim * toDeg);
    d.elev = (float)(d.elev * toDeg);
    return d;
}

// Reflections per mean free path over distance D; 0 without an estimate.
int PathCount(float D, float mfp) {
    const double n = mfp > 0.0f ? (double)D / mfp : 0.0;
    return (std::isfinite(n) && n < 2147483647.0) ? (int)n : 0;
}

// The modal ray's rules for the shared leg loop: one receiver, reached also
// when passed beside the sphere; the ray's own plane must come first; after
// that reflection the ray moves to the receiver's foot on the plane; only
// late arrivals are recorded, straight into the pair's response.
struct ModalRules {
    const TRoom& room;
    TResult* res;
    TRay& arrival;
    float* scattered;
    std::vector<unsigned>& planeHits;
    TPoint3D recPos;
    TDirection startDir;
    unsigned S, R, k;
    float VS, MaxDistance;
    double Emin;
    bool lost = false;
    double w = 0.0, dist = 0.0;
    bool reached = false;

    void Receive(const Raio_st& ray, unsigned) {
        w = room.RayTracingReception(ray, (int)S, (int)R);
        reached = w >= 0.0;
        dist = Module(recPos - ray.p);
    }
    int Accept(int P, unsigned L) const { return (L == 0 && P != (int)k) ? -1 : P; }
    void Record(const Raio_st& ray, unsigned L, int P, double best) {
        if (P >= 0 && dist > best) reached = false;
        if (!reached || L <= res->ClusterOrder) return;
        const double index = std::round((dist + ray.dist) * VS);
        if (!(index < (double)room.MaxLength)) return;
        arrival.Set((unsigned)index, ray.e, InDegrees(ray.v * -1.0), L, (float)w, startDir);
        arrival.SetId((int)k);
        res->InsertRay(&arrival);
    }
    void Reflect(Raio_st& ray, int P, const TPoint3D& hit, unsigned L, const TPoint3D&) {
        room.PlaneInteraction(P, ray, hit, scattered);
        if (L == 0) ray.p = room.plane[P]->CalcProjection(recPos);
    }
    void Met(int P) { planeHits[(unsigned)P]++; }
    bool Stop(const Raio_st& ray, unsigned, int P) {
        lost = P < 0;
        return ray.dist > MaxDistance || Emin > ray.GetEnergy() || lost;
    }
};

}  // namespace

void TRoom::SimulateModes() {
    if (!ModalFlag) return;
    if (!RequireMatrix() || !RequirePairs()) return;
    printf("Start Modal Processing ...\n");
    NumLostRays = 0;
    unsigned int lost = 0;
    ResumeRunning();

    const float VS = FSample / VSound;
    const float MaxDistance = VSound * ((float)MaxLength / FSample);
    const double floorFactor = std::pow(10.0, StopDecay / 10.0);
    std::vector<TVector> dirs(NumPlanes);
    std::vector<unsigned> planeHits(NumPlanes, 0u);
    Raio_st ray(NumBands);
    TRay arrival(NumBands);
    float e[MAX_NUMBANDS + 1] = {0.0f};
    float scattered[MAX_NUMBANDS + 1] = {0.0f};
    ProgressLine progress;  // every ray prints its line; a terminal shows one each half second

    for (unsigned int i = 0; i < NumPlanes; i++) {
        TVector n = plane[i]->CalcNormal();
        const double m = n.Module();
        dirs[i] = m > 0.0 ? n * (-1.0 / m) : n;
    }
    IndexPlanes();  // the normals are recomputed above

    const unsigned int NS = NumSources, NR = NumReceivers;
    for (unsigned int S = 0; S < NS; S++) {
        TSource* src = source[S];
        float totalDist = 0.0f;
        unsigned totalRefl = 0;
        NumRays = NumPlanes;
        printf("NumRays = %u\n", NumRays);
        const int layer = src->LayerID;
        const float* gains =
            (layer >= 0 && (unsigned int)layer < NumSourceLayers) ? sourceLayer[layer]->spectrum : nullptr;
        double startEnergy = 0.0;
        for (unsigned b = 0; b < NumBands; b++) {
            e[b] = ModeMask(b) * RoomConstant[b] * src->GetPower() * (gains ? gains[b] : 1.0f) /
                   (Rho * VSound * (float)NumBands);
            startEnergy += e[b];
        }
        const double Emin = startEnergy * floorFactor;

        for (unsigned int R = 0; R < NR; R++) {
            for (unsigned int k = 0; k < NumRays; k++) {
                if (dirs[k].Module() > 0.0) {
                    ray.Set(src->Position, dirs[k], 0, 0.0f, e);
                    ray.SetId((int)k);
                    ModalRules rules{*this,      spcresult[R][S], arrival, scattered, planeHits,
                                     receiver[R]->Position, InDegrees(dirs[k]), S, R, k, VS, MaxDistance, Emin};
                    const unsigned L = FollowRay(planeIndex, ray, rules);
                    if (rules.lost) lost++;
                    if (ray.dist > 0.0 && L != 0) {
                        totalDist += (float)ray.dist;
                        totalRefl += L;
                        MeanFreePath = 0.8f * MeanFreePath + 0.2f * totalDist / (float)totalRefl;
                    }
                } else {
                    lost++;  // a degenerate plane gives no direction
                }
                if (!IsRunning) {
                    AcknowledgeStop();
                    R = NR;
                    S = NS;
                }
                const unsigned s = S < NS ? S : NS - 1;
                // Every receiver traces the source's rays anew.
                const unsigned r = R < NR ? R : NR - 1;
                PercentageStatus = TracingPercentage(s, NS, NumRays * r + k + 1, NumRays * NR);
                printf("\r%1.2f %% - SOURCE %.2d/%.2d - RAY = %u - LOST = %u - MFP = %1.2f - N = %d    ",
                       2.0f * PercentageStatus, s + 1, NS, k, lost, MeanFreePath, PathCount(MaxDistance, MeanFreePath));
                if (progress.Due(false)) progress.Shown();
                if (R >= NR) break;
            }
        }
        printf("\r%1.2f %% - SOURCE %.2d/%.2d - RAY = %u - LOST = %u - MPF = %1.2f - N = %d     \n", 100.0,
               (S < NS ? S : NS - 1) + 1, NS, NumRays + NR, lost, MeanFreePath, PathCount(MaxDistance, MeanFreePath));
        fflush(stdout);
    }
    CountPlaneHits(planeHits);
    printf("\n");
}
