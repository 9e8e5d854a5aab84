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
#include <stdexcept>
#include <vector>

#include "RayLegs.h"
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

void PrintProgress(const char* end, float percent, unsigned S, unsigned NS, unsigned ray, unsigned lost, float mfp,
                   float m0, float D) {
    const double n = mfp > 0.0f ? (double)D / mfp : 0.0;
    const int N = (std::isfinite(n) && n < 2147483647.0) ? (int)n : 0;
    printf("\r%1.2f %% - SOURCE %.2d/%.2d - RAY = %d - LOST = %d - MFP = %1.2f (Estim=%1.2f) - N = %d%s", percent,
           S + 1, NS, ray, lost, mfp, m0, N, end);
}

}  // namespace

// ---------------------------------------------------------------- worker
void* TRoom::staticEntryPoint(void* c) {
    TRoom* room = static_cast<TRoom*>(c);
    // Nothing may leave the thread: an exception there would end the process.
    try {
        room->Simulate();
        room->CalculateResponses();
    } catch (const std::exception& e) {
        room->FailRun(e.what());
    }
    room->WorkerEnded = true;
    return nullptr;
}

void TRoom::FailRun(const char* what) {
    RunFailed = true;
    ErrorMessage("The simulation failed: %s\nNo results were calculated.\n", what);
    if (MatrixReady())
        for (unsigned int R = 0; R < NumReceivers; R++)
            for (unsigned int S = 0; S < NumSources; S++) spcresult[R][S]->ResponsesReady = false;
    IsRunning = false;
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
    RunFailed = false;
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
// The tracer in named steps: a source's launch (its ray set and energies),
// a ray's launch, and per leg the reception test, the arrivals, the
// reflection with its scattered energy and the stop rules; the leg loop
// itself is FollowRay, shared with the modal tracer and the mean-free-path
// estimate. A ray reads the scene and the plane index and writes only its
// work set and the pair results; what the run keeps in the room (the mean
// free path, the lost-ray file, the plane hit counts, the progress) is
// updated after each ray, in ray order.

struct TRoom::SourceLaunch {
    std::vector<TVector> geodesic;     // the geodesic set
    std::vector<TVector> aimed;        // distinct receiver directions, E of them
    std::vector<TDirection> aimedDir;  // their spherical form
    unsigned int E = 0;
    float emission[MAX_NUMBANDS + 1];  // band energies of every ray at launch
    double Emin = 0.0;                 // energy floor of a ray

    explicit SourceLaunch(unsigned int receivers) : aimed(receivers), aimedDir(receivers) {
        for (float& e : emission) e = 0.0f;
    }
};

struct TRoom::RayWork {
    Raio_st ray;
    TRay specular, diffuse;            // arrival records, reused
    std::vector<unsigned> layerHits;   // this ray's reflections per plane layer (hit files)
    std::vector<unsigned> planeHits;   // reflections per plane over every ray of the work set
    std::vector<char> reach;           // per receiver: 0 none, 1 reached, 2 plane wave on this leg
    std::vector<double> centreDist;    // per receiver: from the leg's start
    std::vector<float> weight;         // per receiver: reception weight
    bool anyReached = false;
    float scattered[MAX_NUMBANDS + 1];
    float planeWave[MAX_NUMBANDS + 1];  // energies of one plane-wave arrival
    TDirection startDir;
    float cosProduct = 1.0f;
    unsigned int S = 0, RAY = 0;
    bool lost = false;                 // the last leg met no plane

    RayWork(unsigned bands, unsigned receivers, unsigned layers, unsigned planes, bool hitFiles)
        : ray(bands), specular(bands), diffuse(bands), layerHits(hitFiles ? layers : 0), planeHits(planes, 0u),
          reach(receivers), centreDist(receivers), weight(receivers) {
        for (unsigned b = 0; b <= MAX_NUMBANDS; b++) scattered[b] = planeWave[b] = 0.0f;
        startDir.Set(0.0f, 0.0f, 1.0f);
    }
};

// The tracer's answers to the questions of the leg loop.
struct TRoom::TracerRules {
    TRoom& room;
    RayWork& w;
    const SourceLaunch& launch;
    bool planeWave;
    float D;  // distance limit

    void Receive(const Raio_st&, unsigned) { room.ReceiveLeg(w, planeWave); }
    int Accept(int P, unsigned) const { return P; }
    void Record(const Raio_st&, unsigned n, int P, double distance) { room.RecordLeg(w, launch, n, P, distance); }
    void Reflect(Raio_st&, int P, const TPoint3D& hit, unsigned n) { room.ReflectRay(w, (unsigned)P, hit, n); }
    void Met(int P) { w.planeHits[(unsigned)P]++; }
    bool Stop(const Raio_st& ray, unsigned n, int P) {
        bool stop = room.MaxRayTracReflections >= 0 && n > (unsigned)room.MaxRayTracReflections;
        if (room.ArtificialTailFlag && w.RAY % 10 == 0) stop = false;
        if (ray.dist > D) stop = true;
        if (launch.Emin > ray.GetEnergy()) stop = true;
        w.lost = P < 0;
        return stop || w.lost;
    }
};

void TRoom::Simulate() { Trace(false); }

void TRoom::SimulateWithPlaneWave() { Trace(true); }

bool TRoom::PrepareTrace() {
    if (!ResultsCreated || !spcresult) {
        RequireMatrix();  // says that the matrix was not made
        return false;
    }
    printf("\n=======================\n");
    printf("STARTING NEW SIMULATION\n");
    printf("=======================\n");
    if (!RequirePairs() || !RequireMatrix()) return false;
    if (!CheckPlaneMaterials()) return false;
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
    return true;
}

void TRoom::LaunchSource(unsigned int S, SourceLaunch& launch) {
    TSource* src = source[S];
    // Geodesic count 10k^2 + 2 with k >= 1.
    const unsigned int requested = src->NumberOfRays < 12 ? 12 : src->NumberOfRays;
    NumRays = RoundRayCount(requested);
    if (src->NumberOfRays != NumRays) src->NumberOfRays = NumRays;
    printf("NumRays = %d\n", NumRays + NumReceivers);
    launch.geodesic.assign(NumRays, TVector(0.0, 0.0, 0.0));
    CreateRaysDirections(NumRays, launch.geodesic.data());

    // Aimed rays: one per distinct receiver direction. A receiver at the
    // source's own position has no direction and gets no aimed ray.
    unsigned int nAimed = 0;
    for (unsigned int R = 0; R < NumReceivers; R++) {
        TVector v(receiver[R]->Position - src->Position);
        if (v.Module() > 0.0) launch.aimed[nAimed++] = v;
    }
    launch.E = RemoveRepeatedRays(launch.aimed.data(), nAimed);
    for (unsigned int k = 0; k < launch.E; k++) launch.aimedDir[k] = cart2sph(launch.aimed[k]);

    const int layer = src->LayerID;
    const float* gains = (layer >= 0 && (unsigned int)layer < NumSourceLayers) ? sourceLayer[layer]->spectrum : nullptr;
    double startEnergy = 0.0;
    for (unsigned b = 0; b < NumBands; b++) {
        launch.emission[b] = src->GetPower() * (gains ? gains[b] : 1.0f) / (float)(NumRays + launch.E);
        startEnergy += launch.emission[b];
    }
    launch.Emin = startEnergy * std::pow(10.0, StopDecay / 10.0);
}

bool TRoom::LaunchRay(RayWork& w, const SourceLaunch& launch, unsigned int S, unsigned int RAY) const {
    if (!w.layerHits.empty()) std::fill(w.layerHits.begin(), w.layerHits.end(), 0u);
    const TVector dir = RAY < launch.E ? launch.aimed[RAY] : launch.geodesic[RAY - launch.E];
    // A geodesic direction that an aimed ray already takes is not traced again.
    if (RAY >= launch.E) {
        const TDirection g = cart2sph(dir);
        for (unsigned int k = 0; k < launch.E; k++)
            if (launch.aimedDir[k] == g) return false;
    }
    w.S = S;
    w.RAY = RAY;
    w.ray.Set(source[S]->Position, dir, 0, 0.0f, launch.emission);
    w.ray.SetId((int)RAY);
    w.startDir = Degrees(dir);
    w.cosProduct = 1.0f;
    w.lost = false;
    return true;
}

// With planeWave, a receiver that a leg misses still receives it as a plane
// wave once the ray has travelled beyond the pair's MaxProbDistance: at the
// foot of the perpendicular from the receiver's centre onto the ray's line,
// with the ray's energies shared among the source's rays.
void TRoom::ReceiveLeg(RayWork& w, bool planeWave) const {
    const Raio_st& ray = w.ray;
    w.anyReached = false;
    for (unsigned int R = 0; R < NumReceivers; R++) {
        w.reach[R] = 0;
        w.centreDist[R] = -1.0;
        const double weight = RayTracingReception(ray, (int)w.S, (int)R);
        if (weight > 0.0 && weight <= 1.0) {
            w.reach[R] = 1;
            w.centreDist[R] = Module(receiver[R]->Position - ray.p);
            w.weight[R] = (float)weight;
            w.anyReached = true;
        } else if (planeWave && ray.dist > spcresult[R][w.S]->MaxProbDistance) {
            // The foot lies on the ray's line, ahead of or behind the leg's
            // start; its distance counts positive either way. Its weight is
            // 0: a weight below 0 has no meaning to the clustering.
            const TVector u = ray.v / ray.v.Module();
            w.reach[R] = 2;
            w.centreDist[R] = std::fabs(TVector(receiver[R]->Position - ray.p) * u);
            w.weight[R] = 0.0f;
            w.anyReached = true;
        }
    }
}

void TRoom::RecordLeg(RayWork& w, const SourceLaunch& launch, unsigned int n, int P, double distance) {
    if (!w.anyReached) return;
    const Raio_st& ray = w.ray;
    const float VS = FSample / VSound;
    const TDirection arrivalDir = Degrees(ray.v * -1.0);
    for (unsigned int R = 0; R < NumReceivers; R++) {
        // A receiver whose centre lies beyond the plane hit receives nothing.
        if (!w.reach[R] || (P >= 0 && w.centreDist[R] > distance)) continue;
        const double index = std::round((double)VS * (w.centreDist[R] + ray.dist));
        if (!(index < (double)MaxLength)) continue;
        const float* energy = ray.e;
        if (w.reach[R] == 2) {
            for (unsigned b = 0; b < NumBands; b++) w.planeWave[b] = ray.e[b] / (float)(NumRays + launch.E);
            energy = w.planeWave;
        }
        w.specular.Set((unsigned)index, energy, arrivalDir, n, w.weight[R], w.startDir);
        w.specular.SetId((int)w.RAY);
        RecordArrival(w, w.specular, R, n, n == 0, n > spcresult[R][w.S]->ClusterOrder);
    }
}

void TRoom::ReflectRay(RayWork& w, unsigned int P, const TPoint3D& hit, unsigned int n) {
    Raio_st& ray = w.ray;
    if (!w.layerHits.empty()) w.layerHits[plane[P]->LayerID]++;
    w.cosProduct *= (float)PlaneInteraction((int)P, ray, hit, w.scattered);
    if (!DiffuseProcessing) return;
    const float VS = FSample / VSound;
    const TVector specDir = ray.v / ray.v.Module();
    for (unsigned int R = 0; R < NumReceivers; R++) {
        if (!ScatterReaches(P, hit, ray.v, receiver[R]->Position)) continue;
        float s = 0.0f;
        TVector u;
        const float a = DiffuseAttenuation(hit, receiver[R]->Position, specDir, s, u);
        const float t = s + (float)ray.dist;
        const float fi = std::round(t * VS);
        const unsigned index = fi < 4294967040.0f ? (unsigned)fi : (unsigned)-1;
        w.diffuse.Set(index, w.scattered, Degrees(u * -1.0), n + 1, 1.0f, w.startDir);
        w.diffuse.MultiplyBy(a);
        w.diffuse.SetId((int)w.RAY);
        RecordArrival(w, w.diffuse, R, n + 1, false, SaveDiffuseRaysFlag != 0);
    }
}

void TRoom::RecordArrival(RayWork& w, TRay& arrival, unsigned int R, unsigned int order, bool direct,
                          bool lateHitLine) {
    TResult* res = spcresult[R][w.S];
    const int layers = (int)w.layerHits.size();
    if (order <= res->ClusterOrder) {
        if (direct) {
            res->AcumulateDirectSound(&arrival);
            return;
        }
        res->SaveRay(&arrival, 0);
        if (HitFilesFlag) res->InsertHit(&arrival, w.layerHits.data(), layers, 0, w.cosProduct);
    } else if (SaveLateRaysFlag) {
        res->SaveRay(&arrival, 1);
    } else {
        res->InsertRay(&arrival);
    }
    if (HitFilesFlag && lateHitLine) res->InsertHit(&arrival, w.layerHits.data(), layers, 1, w.cosProduct);
}

void TRoom::Trace(bool planeWave) {
    if (!PrepareTrace()) return;
    IndexPlanes();
    RayWork w(NumBands, NumReceivers, NumPlaneLayers, NumPlanes, HitFilesFlag != 0);
    printf(DiffuseProcessing ? "Starting Ray-tracing (Specular + Diffusion):\n" : "Starting Ray-tracing (Only Specular):\n");

    NumLostRays = 0;
    unsigned int lost = 0;
    FILE* lostFile = nullptr;
    if (SaveLostRays) {
        LostFileName = (fs::path(ProjectFolder) / "LostRays.txt").string();
        lostFile = utilOpenFile(LostFileName.c_str(), "wt");
    }
    ResumeRunning();

    const float D = (float)MaxLength / FSample * VSound;
    const float M0 = MeanFreePath;
    bool stopped = false;
    SourceLaunch launch(NumReceivers);
    for (unsigned int S = 0; S < NumSources && !stopped; S++) {
        LaunchSource(S, launch);
        float totalDist = 0.0f;
        unsigned totalRefl = 0;
        const unsigned int total = launch.E + NumRays;
        const unsigned int interval = (NumRays + NumReceivers + 1) / 10 ? (NumRays + NumReceivers + 1) / 10 : 1;
        for (unsigned int RAY = 0; RAY < total; RAY++) {
            if (LaunchRay(w, launch, S, RAY)) {
                TracerRules rules{*this, w, launch, planeWave, D};
                const unsigned n = FollowRay(planeIndex, w.ray, rules);
                const Raio_st& ray = w.ray;
                if (w.lost) {
                    if (lostFile)
                        fprintf(lostFile, "%1.2f %1.2f %1.2f %1.2f %1.2f %1.2f %d %d\n", ray.p.x, ray.p.y, ray.p.z,
                                ray.v.x, ray.v.y, ray.v.z, n, S);
                    lost++;
                }
                if (ray.dist > 0.0 && n > 0) {
                    totalDist += (float)ray.dist;
                    totalRefl += n;
                    MeanFreePath = 0.8f * MeanFreePath + 0.2f * totalDist / (float)totalRefl;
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
    CountPlaneHits(w.planeHits);
    if (lostFile) fclose(lostFile);
    printf("\n");
}

void TRoom::CountPlaneHits(const std::vector<unsigned>& counts) {
    for (unsigned int P = 0; P < NumPlanes && P < counts.size(); P++) plane[P]->hits += counts[P];
}
