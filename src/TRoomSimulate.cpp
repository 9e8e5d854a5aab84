// The simulation run: the worker thread with its start, stop and wait, the
// deterministic ray tracer and the per-pair step that follows it.
//
// Run state: IsRunning is the flag the caller polls; a stop request is also
// counted under RunStateMutex, and the worker re-sets IsRunning only when
// every stop request has been acted on, so no stop is lost between the
// caller's clearing and the worker's re-setting.

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "TGeneral.h"
#include "TRoom.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

const double kDegrees = 57.29577951308232;

// Spherical form of v with azimuth and elevation in degrees.
TDirection Degrees(TVector v) {
    TDirection d = cart2sph(v);
    d.azim = (float)(d.azim * kDegrees);
    d.elev = (float)(d.elev * kDegrees);
    return d;
}

// Axis-aligned box around a plane's vertices, widened far beyond the
// rounding of the inside test: a point outside it is outside the plane, so
// the tracer can skip that plane's inside test (which would fail and count
// nothing).
struct PlaneBox {
    TVector n;    // the plane's normal
    TPoint3D v0;  // its first vertex
    double lo[3], hi[3];
    bool Holds(const TPoint3D& h) const {
        return h.x >= lo[0] && h.x <= hi[0] && h.y >= lo[1] && h.y <= hi[1] && h.z >= lo[2] && h.z <= hi[2];
    }
};

PlaneBox BoxOf(TPlane* pl, double margin) {
    PlaneBox b;
    b.n = pl->normal;
    b.v0 = pl->GetVertex(0);
    for (int k = 0; k < 3; k++) {
        b.lo[k] = 1e300;
        b.hi[k] = -1e300;
    }
    for (unsigned v = 0; v < pl->NumVert; v++) {
        const TPoint3D p = pl->GetVertex((int)v);
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; k++) {
            if (c[k] < b.lo[k]) b.lo[k] = c[k];
            if (c[k] > b.hi[k]) b.hi[k] = c[k];
        }
    }
    for (int k = 0; k < 3; k++) {
        b.lo[k] -= margin;
        b.hi[k] += margin;
    }
    return b;
}

// Work data of one run, made before the first ray and reused for all.
struct TraceState {
    TRay specular, diffuse;
    Raio_st ray;
    std::vector<unsigned> hitCount;   // per plane layer, with hit files
    std::vector<char> reach;          // per receiver: 0 none, 1 reached, 2 plane wave on this leg
    std::vector<double> centreDist;   // per receiver: from the ray's position
    std::vector<float> weight;        // per receiver: reception weight
    std::vector<TVector> geodesic;    // per source
    std::vector<TVector> aimed;       // per source: distinct receiver directions
    std::vector<TDirection> aimedDir; // per source: their spherical form
    std::vector<PlaneBox> boxes;      // per plane
    float emission[MAX_NUMBANDS + 1];
    float scattered[MAX_NUMBANDS + 1];
    float planeWave[MAX_NUMBANDS + 1];  // energies of one plane-wave arrival
    TDirection startDir;
    float cosProduct;
    int rayId;

    TraceState(unsigned bands, unsigned receivers, unsigned layers, bool hits)
        : specular(bands), diffuse(bands), ray(bands), hitCount(hits ? layers : 0), reach(receivers),
          centreDist(receivers), weight(receivers), aimed(receivers), aimedDir(receivers) {
        for (unsigned b = 0; b <= MAX_NUMBANDS; b++) emission[b] = scattered[b] = planeWave[b] = 0.0f;
        startDir.Set(0.0f, 0.0f, 1.0f);
        cosProduct = 1.0f;
        rayId = -1;
    }
};

void PrintProgress(const char* end, float percent, unsigned S, unsigned NS, unsigned ray, unsigned lost, float mfp,
                   float m0, float D) {
    const double n = mfp > 0.0f ? (double)D / mfp : 0.0;
    const int N = (std::isfinite(n) && n < 2147483647.0) ? (int)n : 0;
    printf("\r%1.2f %% - SOURCE %.2d/%.2d - RAY = %d - LOST = %d - MFP = %1.2f (Estim=%1.2f) - N = %d%s", percent,
           S + 1, NS, ray, lost, mfp, m0, N, end);
}

// The room's nearest-plane search (same candidates, order, tie rule, hit
// counting and the same arithmetic as IntersectionLineAndPlane, with the
// unit direction computed once) that skips the inside test for hit points
// outside a plane's box.
int NearestPlaneBoxed(TPlane* const* plane, unsigned int NumPlanes, const PlaneBox* box, TVector dir, TPoint3D pos,
                      unsigned int excluded, TPoint3D& hit, double& distance) {
    int found = -1;
    distance = 1.7976931348623158e+307;
    TVector u = dir;
    u.Normalize();
    const TPoint3D P1 = pos + VectorToPoint(u);
    for (unsigned int P = 0; P < NumPlanes; P++) {
        if (P == excluded) continue;
        const PlaneBox& pb = box[P];
        if (pb.n * dir == 0.0) continue;
        const double a = TVector(pos - pb.v0) * pb.n;
        const double b = TVector(P1 - pb.v0) * pb.n;
        const TPoint3D h = pos + VectorToPoint(u * (a / (a - b)));
        const TVector ahead(h - pos);
        if (!(dir * ahead > 0.0)) continue;
        const double d = ahead.Module();
        if (d < distance && pb.Holds(h) && plane[P]->Inner(h) >= 0) {
            distance = d;
            found = (int)P;
            hit = h;
        }
    }
    return found;
}

}  // namespace

// ---------------------------------------------------------------- worker
void* TRoom::staticEntryPoint(void* c) {
    TRoom* room = static_cast<TRoom*>(c);
    room->Simulate();
    room->CalculateResponses();
    room->WorkerEnded = true;
    return nullptr;
}

bool TRoom::StartSimulation() {
    if (WorkerStarted) {
        if (!WorkerEnded) {
            ErrorMessage("A simulation is already running.\n");
            return false;
        }
        WaitSimulation();
    }
    if (!RequireMatrix()) return false;
    if (!CheckPlaneMaterials()) return false;
    {
        std::lock_guard<std::mutex> lock(RunStateMutex);
        StopsHandled = StopRequests;  // stops of earlier runs are done with
        IsRunning = true;
    }
    WorkerEnded = false;
    const int rc = pthread_create(&thread, nullptr, staticEntryPoint, this);
    if (rc != 0) {
        IsRunning = false;
        WorkerEnded = true;
        ErrorMessage("The simulation thread cannot be started (error %d).\n", rc);
        return false;
    }
    WorkerStarted = true;
    return true;
}

void TRoom::StopSimulation() {
    std::lock_guard<std::mutex> lock(RunStateMutex);
    StopRequests++;
    IsRunning = false;
}

void TRoom::WaitSimulation() {
    if (!WorkerStarted) return;
    if (pthread_equal(pthread_self(), thread)) return;  // the worker cannot wait for itself
    pthread_join(thread, nullptr);
    WorkerStarted = false;
}

bool TRoom::ResumeRunning() {
    std::lock_guard<std::mutex> lock(RunStateMutex);
    if (StopRequests != StopsHandled) return false;
    IsRunning = true;
    return true;
}

void TRoom::AcknowledgeStop() {
    std::lock_guard<std::mutex> lock(RunStateMutex);
    StopsHandled = StopRequests;
}

void TRoom::ProcessPairs() {
    ProcessEveryPair([this](TResult& pair) {
        pair.ProcessDirectSound((int)NumPlaneLayers);
        return true;
    });
}

// ---------------------------------------------------------------- tracer
void TRoom::Simulate() { Trace(false); }

void TRoom::SimulateWithPlaneWave() { Trace(true); }

// With planeWave, a receiver that a leg misses still receives it as a plane
// wave once the ray has travelled beyond the pair's MaxProbDistance: at the
// foot of the perpendicular from the receiver's centre onto the ray's line,
// with the ray's energies shared among the source's rays.
void TRoom::Trace(bool planeWave) {
    if (!ResultsCreated || !spcresult) {
        RequireMatrix();  // says that the matrix was not made
        return;
    }
    printf("\n=======================\n");
    printf("STARTING NEW SIMULATION\n");
    printf("=======================\n");
    if (!RequirePairs() || !RequireMatrix()) return;
    if (!CheckPlaneMaterials()) return;
    if (ArtificialTailFlag && MaxRayTracReflections == -1) {
        printf("========================================================\n");
        printf("ATENTION: ARTIFICIAL_TAIL flag in ON and MAX_RAYTRAC_REF is -1\n");
        printf("There is no need to proceed with long propagation time since tail is artificial.\n");
        MaxRayTracReflections = 6;
        printf("Setting MAX_RAYTRAC_REF = %d.\n", MaxRayTracReflections);
        printf("========================================================\n");
    }
    printf("Start Processing ...\n");
    CalcCriticalDist();
    printf("Critical Distance: %1.2f m\n", CriticalDistance);

    TraceState st(NumBands, NumReceivers, NumPlaneLayers, HitFilesFlag != 0);
    Raio_st& ray = st.ray;
    // Box margin: a thousandth of the largest coordinate, at least 1 mm.
    double extent = 1.0;
    for (unsigned int p = 0; p < NumPlanes; p++)
        for (unsigned v = 0; v < plane[p]->NumVert; v++) {
            const TPoint3D c = plane[p]->GetVertex((int)v);
            extent = std::max(extent, std::max(std::fabs(c.x), std::max(std::fabs(c.y), std::fabs(c.z))));
        }
    st.boxes.resize(NumPlanes);
    for (unsigned int p = 0; p < NumPlanes; p++) st.boxes[p] = BoxOf(plane[p], 1e-3 * extent);
    printf(DiffuseProcessing ? "Starting Ray-tracing (Specular + Diffusion):\n" : "Starting Ray-tracing (Only Specular):\n");

    NumLostRays = 0;
    unsigned int lost = 0;
    FILE* lostFile = nullptr;
    if (SaveLostRays) {
        LostFileName = (fs::path(ProjectFolder) / "LostRays.txt").string();
        lostFile = utilOpenFile(LostFileName.c_str(), "wt");
    }
    ResumeRunning();

    const float VS = FSample / VSound;
    const float D = (float)MaxLength / FSample * VSound;
    const float M0 = MeanFreePath;
    const double floorFactor = std::pow(10.0, StopDecay / 10.0);
    bool stopped = false;

    // Records one arrival at receiver R of source S in the pair's result.
    auto record = [&](TRay& arrival, unsigned int S, unsigned int R, unsigned order, bool direct) {
        TResult* res = spcresult[R][S];
        const unsigned layers = (unsigned)st.hitCount.size();
        if (order <= res->ClusterOrder) {
            if (direct) {
                res->AcumulateDirectSound(&arrival);
                return;
            }
            res->SaveRay(&arrival, 0);
            if (HitFilesFlag) res->InsertHit(&arrival, st.hitCount.data(), (int)layers, 0, st.cosProduct);
            return;
        }
        if (SaveLateRaysFlag)
            res->SaveRay(&arrival, 1);
        else
            res->InsertRay(&arrival);
    };

    for (unsigned int S = 0; S < NumSources && !stopped; S++) {
        TSource* src = source[S];
        float totalDist = 0.0f;
        unsigned totalRefl = 0;

        // Geodesic count 10k^2 + 2 with k >= 1.
        unsigned int requested = src->NumberOfRays < 12 ? 12 : src->NumberOfRays;
        NumRays = RoundRayCount(requested);
        if (src->NumberOfRays != NumRays) src->NumberOfRays = NumRays;
        printf("NumRays = %d\n", NumRays + NumReceivers);
        st.geodesic.assign(NumRays, TVector(0.0, 0.0, 0.0));
        CreateRaysDirections(NumRays, st.geodesic.data());

        // Aimed rays: one per distinct receiver direction. A receiver at the
        // source's own position has no direction and gets no aimed ray.
        unsigned int nAimed = 0;
        for (unsigned int R = 0; R < NumReceivers; R++) {
            TVector v(receiver[R]->Position - src->Position);
            if (v.Module() > 0.0) st.aimed[nAimed++] = v;
        }
        const unsigned int E = RemoveRepeatedRays(st.aimed.data(), nAimed);
        for (unsigned int k = 0; k < E; k++) st.aimedDir[k] = cart2sph(st.aimed[k]);

        const int layer = src->LayerID;
        const float* gains = (layer >= 0 && (unsigned int)layer < NumSourceLayers) ? sourceLayer[layer]->spectrum : nullptr;
        double startEnergy = 0.0;
        for (unsigned b = 0; b < NumBands; b++) {
            st.emission[b] = src->GetPower() * (gains ? gains[b] : 1.0f) / (float)(NumRays + E);
            startEnergy += st.emission[b];
        }
        const double Emin = startEnergy * floorFactor;
        const unsigned int total = E + NumRays;
        const unsigned int interval = (NumRays + NumReceivers + 1) / 10 ? (NumRays + NumReceivers + 1) / 10 : 1;

        for (unsigned int RAY = 0; RAY < total; RAY++) {
            if (HitFilesFlag) std::fill(st.hitCount.begin(), st.hitCount.end(), 0u);
            const TVector dir = RAY < E ? st.aimed[RAY] : st.geodesic[RAY - E];
            bool skip = false;
            if (RAY >= E) {
                const TDirection g = cart2sph(dir);
                for (unsigned int k = 0; k < E && !skip; k++) skip = st.aimedDir[k] == g;
            }
            if (!skip) {
                ray.Set(src->Position, dir, 0, 0.0f, st.emission);
                ray.SetId((int)RAY);
                st.rayId = (int)RAY;
                st.startDir = Degrees(dir);
                unsigned int excluded = NumPlanes;
                unsigned n = 0;
                st.cosProduct = 1.0f;
                for (;;) {
                    // Receivers that this leg's line passes through.
                    bool any = false;
                    for (unsigned int R = 0; R < NumReceivers; R++) {
                        st.reach[R] = 0;
                        st.centreDist[R] = -1.0;
                        const double w = RayTracingReception(ray, (int)S, (int)R);
                        if (w > 0.0 && w <= 1.0) {
                            st.reach[R] = 1;
                            st.centreDist[R] = Module(receiver[R]->Position - ray.p);
                            st.weight[R] = (float)w;
                            any = true;
                        } else if (planeWave && ray.dist > spcresult[R][S]->MaxProbDistance) {
                            // The foot lies on the ray's line, ahead of or
                            // behind the leg's start; its distance counts
                            // positive either way. Its weight is 0: a weight
                            // below 0 has no meaning to the clustering.
                            const TVector u = ray.v / ray.v.Module();
                            st.reach[R] = 2;
                            st.centreDist[R] = std::fabs(TVector(receiver[R]->Position - ray.p) * u);
                            st.weight[R] = 0.0f;
                            any = true;
                        }
                    }
                    TPoint3D hit;
                    double best = 0.0;
                    const int P = NearestPlaneBoxed(plane, NumPlanes, st.boxes.data(), ray.v, ray.p, excluded, hit, best);
                    if (any) {
                        const TDirection arrivalDir = Degrees(ray.v * -1.0);
                        for (unsigned int R = 0; R < NumReceivers; R++) {
                            if (!st.reach[R] || (P >= 0 && st.centreDist[R] > best)) continue;
                            const double index = std::round((double)VS * (st.centreDist[R] + ray.dist));
                            if (!(index < (double)MaxLength)) continue;
                            const float* energy = ray.e;
                            if (st.reach[R] == 2) {
                                for (unsigned b = 0; b < NumBands; b++) st.planeWave[b] = ray.e[b] / (float)(NumRays + E);
                                energy = st.planeWave;
                            }
                            st.specular.Set((unsigned)index, energy, arrivalDir, n, st.weight[R], st.startDir);
                            st.specular.SetId((int)RAY);
                            record(st.specular, S, R, n, n == 0);
                            if (n > spcresult[R][S]->ClusterOrder && HitFilesFlag)
                                spcresult[R][S]->InsertHit(&st.specular, st.hitCount.data(), (int)st.hitCount.size(), 1,
                                                           st.cosProduct);
                        }
                    }
                    if (P >= 0) {
                        if (HitFilesFlag) st.hitCount[plane[P]->LayerID]++;
                        st.cosProduct *= (float)PlaneInteraction(P, ray, hit, st.scattered);
                        if (DiffuseProcessing) {
                            const TVector specDir = ray.v / ray.v.Module();
                            for (unsigned int R = 0; R < NumReceivers; R++) {
                                // The reflection point is on plane P only up to rounding.
                                if (!CheckVisibility(hit, receiver[R]->Position, (unsigned int)P)) continue;
                                float s = 0.0f;
                                TVector u;
                                const float a = DiffuseAttenuation(hit, receiver[R]->Position, specDir, s, u);
                                const float t = s + (float)ray.dist;
                                const float fi = std::round(t * VS);
                                const unsigned index = fi < 4294967040.0f ? (unsigned)fi : (unsigned)-1;
                                st.diffuse.Set(index, st.scattered, Degrees(u * -1.0), n + 1, 1.0f, st.startDir);
                                st.diffuse.MultiplyBy(a);
                                st.diffuse.SetId((int)RAY);
                                record(st.diffuse, S, R, n + 1, false);
                                if (HitFilesFlag && SaveDiffuseRaysFlag)
                                    spcresult[R][S]->InsertHit(&st.diffuse, st.hitCount.data(), (int)st.hitCount.size(),
                                                               1, st.cosProduct);
                            }
                        }
                        n++;
                        excluded = (unsigned int)P;
                    }
                    bool stop = MaxRayTracReflections >= 0 && n > (unsigned)MaxRayTracReflections;
                    if (ArtificialTailFlag && RAY % 10 == 0) stop = false;
                    if (ray.dist > D) stop = true;
                    if (Emin > ray.GetEnergy()) stop = true;
                    if (P < 0) {
                        stop = true;
                        if (lostFile)
                            fprintf(lostFile, "%1.2f %1.2f %1.2f %1.2f %1.2f %1.2f %d %d\n", ray.p.x, ray.p.y, ray.p.z,
                                    ray.v.x, ray.v.y, ray.v.z, n, S);
                        lost++;
                    }
                    if (stop) {
                        if (ray.dist > 0.0 && n > 0) {
                            totalDist += (float)ray.dist;
                            totalRefl += n;
                            MeanFreePath = 0.8f * MeanFreePath + 0.2f * totalDist / (float)totalRefl;
                        }
                        break;
                    }
                }
            }
            if (!IsRunning) {
                AcknowledgeStop();
                stopped = true;
            }
            PercentageStatus = (float)(RAY + S * (NumRays + NumReceivers) + 1) /
                               (float)(NumSources * (NumRays + NumReceivers)) * 50.0f;
            if (RAY % interval == 0)
                PrintProgress("    ", 2.0f * PercentageStatus, S, NumSources, RAY, lost, MeanFreePath, M0, D);
            if (stopped) break;
        }
        PrintProgress("     \n", 100.0f, S, NumSources, NumRays + NumReceivers, lost, MeanFreePath, M0, D);
        fflush(stdout);
    }
    if (lostFile) fclose(lostFile);
    printf("\n");
}
