// The simulation run: the worker thread with its start, stop and wait, the
// deterministic ray tracer and the per-pair step that follows it.
//
// Run state: IsRunning is the flag the caller polls; a stop request is also
// counted under RunStateMutex, and the worker re-sets IsRunning only when
// every stop request has been acted on, so no stop is lost between the
// caller's clearing and the worker's re-setting.

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "ProgressLine.h"
#include "RayLegs.h"
#include "TGeneral.h"
#include "TRoom.h"
#include "ThreadPool.h"
#include "util.h"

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
    printf("\r%1.2f %% - SOURCE %.2d/%.2d - RAY = %u - LOST = %u - MFP = %1.2f (Estim=%1.2f) - N = %d%s", percent,
           S + 1, NS, ray, lost, mfp, m0, N, end);
}

}  // namespace

// ---------------------------------------------------------------- worker
void* TRoom::staticEntryPoint(void* c) {
    TRoom* room = static_cast<TRoom*>(c);
    // Nothing may leave the thread: an exception there would end the process.
    room->RunInThisThread();
    room->WorkerEnded = true;
    return nullptr;
}

TRoom::RunOutcome TRoom::RunInThisThread() {
    ClearFailure();
    RunStopped = false;
    try {
        try {
            Simulate();
            if (RunFailed) {
                IsRunning = false;  // nothing traced: no responses to compute
            } else if (TracingStopped && TracedRays == 0) {
                // A stop before the first ray: there is nothing to compute
                // responses from, and empty ones would read as a silent room.
                RunStopped = true;
                IsRunning = false;
                printf("\nInterrupted by the user before any ray was traced! Results not calculated!!\n");
            } else {
                CalculateResponses();
            }
        } catch (const std::exception& e) {
            FailRun(e);
        } catch (...) {
            FailRun("an unexpected error");
        }
    } catch (...) {
        // Telling the failure failed in turn: the run has failed all the same.
        RefuseRun("an unexpected error");
    }
    return Outcome();
}

TRoom::RunOutcome TRoom::Outcome() const {
    if (RunFailed) return RunOutcome::Failed;
    if (RunStopped) return RunOutcome::StoppedWithoutResults;
    if (TracingStopped) return RunOutcome::StoppedWithResults;
    return RunOutcome::Completed;
}

bool TRoom::RefuseRun(const char* reason) {
    const bool first = !RunFailed;
    RunFailed = true;
    if (MatrixReady())
        for (unsigned int R = 0; R < NumReceivers; R++)
            for (unsigned int S = 0; S < NumSources; S++) spcresult[R][S]->ResponsesReady = false;
    IsRunning = false;
    if (first) FailureText = reason;
    return false;
}

void TRoom::FailRun(const char* what) {
    RefuseRun(what);
    ErrorMessage("The simulation failed: %s\nNo results were calculated.\n", what);
}

void TRoom::FailRun(const std::exception& e) {
    FailRun(RanOutOfMemory(e) ? "not enough memory" : e.what());
}

void TRoom::ClearFailure() {
    RunFailed = false;
    FailureText.clear();
}

void TRoom::StopForWriting(const std::string& file, const std::string& why) {
    std::lock_guard<std::mutex> lock(WriteStopMutex);
    RunWriteFailed = true;
    if (WriteStop) return;
    WriteStopFile = file;
    WriteStopWhy = why;
    WriteStop = true;
}

void TRoom::StopForWriting(const TResult& pair) {
    if (!pair.WriteFailedFile().empty()) StopForWriting(pair.WriteFailedFile(), pair.WriteFailedReason());
}

void TRoom::ClearWriteStop() {
    std::lock_guard<std::mutex> lock(WriteStopMutex);
    WriteStop = false;
    WriteStopFile.clear();
    WriteStopWhy.clear();
}

bool TRoom::FailForWriting() {
    if (!WriteStop) return false;
    std::string file, why;
    {
        std::lock_guard<std::mutex> lock(WriteStopMutex);
        file = WriteStopFile;
        why = WriteStopWhy;
    }
    fflush(stdout);
    // The run's files are discarded by its caller, which tells a folder
    // that could not be removed.
    ErrorMessage("Error writing file %s (%s)\nThe run was stopped. The results were not saved.\n", file.c_str(),
                 why.c_str());
    RefuseRun(("the file " + file + " could not be written (" + why + ")").c_str());
    return true;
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
    ClearFailure();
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

namespace {
// A geodesic set and the order its rays are traced in; sources of one ray
// count share it. The directions are kept in the order of the rays' numbers,
// as the spread order's windows trace them (and the index order by place).
struct RayPattern {
    std::vector<TVector> placed;       // the directions, by number
    std::vector<unsigned int> order;   // the geodesic index traced at each place
};
}  // namespace

struct TRoom::SourceLaunch {
    std::shared_ptr<const RayPattern> pattern;
    unsigned int rays = 0;             // its geodesic count
    std::vector<char> taken;           // per geodesic place: an aimed ray takes its direction
    std::vector<TVector> aimed;        // distinct receiver directions, E of them
    std::vector<TDirection> aimedDir;  // their spherical form
    // Per aimed ray: it takes a geodesic ray's direction and stands for that
    // ray, so it brings what the geodesic ray would. The others bring their
    // direct sound only (see LaunchRay).
    std::vector<char> whole;
    unsigned int E = 0;
    float emission[MAX_NUMBANDS + 1];  // band energies of every ray at launch
    double Emin = 0.0;                 // energy floor of a ray

    explicit SourceLaunch(unsigned int receivers) : aimed(receivers), aimedDir(receivers), whole(receivers) {
        for (float& e : emission) e = 0.0f;
    }
    // The number of the ray traced at `place`: the aimed rays first (0 to
    // E - 1), then E plus a geodesic direction's index.
    unsigned int RayAt(unsigned int place) const { return place < E ? place : E + pattern->order[place - E]; }
    // Brings the direction of the ray numbered RAY towards the processor,
    // ahead of its launch.
    void Prefetch(unsigned int RAY) const {
        if (RAY < E) return;
        const TVector* dir = &pattern->placed[RAY - E];
        __builtin_prefetch(dir);
        __builtin_prefetch(&dir->z);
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
    bool directOnly = false;           // the ray brings its direct sound only
    bool lost = false;                 // the last leg met no plane
    ArrivalLog* log = nullptr;         // set: arrivals kept for a later hand-over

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

    void Receive(const Raio_st&, unsigned n) {
        if (n > 0 && w.directOnly)
            w.anyReached = false;
        else
            room.ReceiveLeg(w, planeWave);
    }
    int Accept(int P, unsigned) const { return P; }
    void Record(const Raio_st&, unsigned n, int P, double distance) { room.RecordLeg(w, launch, n, P, distance); }
    void Reflect(Raio_st&, int P, const TPoint3D& hit, unsigned n, const TPoint3D& from) {
        room.ReflectRay(w, (unsigned)P, hit, n, from);
    }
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

// How a ray ended: what the run keeps after it.
struct TRoom::RayEnd {
    unsigned int place = 0;  // in the order the rays are traced
    bool traced = false;  // false: a geodesic ray that an aimed ray already takes
    bool lost = false;
    unsigned int n = 0;   // reflections
    double dist = 0.0;
    TPoint3D p;
    TVector v;
};

// The arrivals of a run of consecutive rays, in the order they were made,
// and how each ray ended. Its arrays are kept from run to run and grow only
// until they hold a run's arrivals: one working set per thread, nothing
// allocated per ray.
struct TRoom::ArrivalLog {
    struct Entry {
        unsigned int R, order;
        bool direct, lateHitLine;
        float cosProduct;
        size_t hits;      // first of its layer counts in `hits`
        size_t spectrum;  // first of its band energies in `spectra`
        int id;
        TDirection dir, startDir;
        unsigned index;
        float fatordist;
        int reflections;
    };
    std::vector<Entry> entries;
    std::vector<float> spectra;
    std::vector<unsigned> hits;  // per entry, the ray's reflections per plane layer (hit files)
    std::vector<RayEnd> ends;
    TRay arrival;                // an entry rebuilt for its hand-over

    ArrivalLog(unsigned bands, unsigned rays, size_t arrivals = 1024, size_t layers = 0) : arrival(bands) {
        entries.reserve(arrivals);
        spectra.reserve(arrivals * bands);
        hits.reserve(arrivals * layers);
        ends.reserve(rays);
    }
    void Clear() {
        entries.clear();
        spectra.clear();
        hits.clear();
        ends.clear();
    }
    void Keep(const TRay& a, unsigned int R, unsigned int order, bool direct, bool lateHitLine,
              const std::vector<unsigned>& layerHits, float cosProduct) {
        entries.push_back(Entry{R, order, direct, lateHitLine, cosProduct, hits.size(), spectra.size(), a.GetId(),
                                a.dir, a.startDir, a.index, a.fatordist, a.reflections});
        spectra.insert(spectra.end(), a.spectrum, a.spectrum + a.GetNumBands());
        hits.insert(hits.end(), layerHits.begin(), layerHits.end());
    }
    // Entry k as the arrival it was made from.
    TRay& Arrival(size_t k) {
        const Entry& e = entries[k];
        arrival.SetSpectrum(&spectra[e.spectrum]);
        arrival.SetId(e.id);
        arrival.dir = e.dir;
        arrival.startDir = e.startDir;
        arrival.index = e.index;
        arrival.fatordist = e.fatordist;
        arrival.reflections = e.reflections;
        return arrival;
    }
    void End(const RayEnd& end) {
        ends.push_back(end);
    }
};

// The run's bookkeeping, over every source.
struct TRoom::TraceProgress {
    FILE* lostFile = nullptr;
    unsigned int lost = 0;  // over every source so far
    // Per source: the sums of the mean free path, the interval of the
    // progress lines, its rays (aimed and geodesic) and of them the rays
    // whose arrivals the pairs hold.
    std::vector<float> totalDist;
    std::vector<unsigned> totalRefl;
    std::vector<unsigned int> interval, rays, done;
    unsigned long long planned = 0, doneAll = 0;
    float M0 = 0.0f, D = 0.0f;
    bool stopped = false;
    ProgressLine line;

    explicit TraceProgress(unsigned int sources)
        : totalDist(sources, 0.0f), totalRefl(sources, 0u), interval(sources, 1u), rays(sources, 0u),
          done(sources, 0u) {}
};

float TRoom::TracingPercentage(unsigned int S, unsigned int sources, unsigned int done, unsigned int total) {
    if (sources == 0 || total == 0) return 50.0f;
    // (S + 1) / sources is exactly 1 for the last source: the last ray ends
    // the tracing at 50 exactly.
    return (float)(50.0 * ((double)S + (double)done / (double)total) / (double)sources);
}

void TRoom::Simulate() { Trace(false); }

void TRoom::SimulateWithPlaneWave() { Trace(true); }

bool TRoom::PrepareTrace() {
    if (!ResultsCreated || !spcresult) {
        RequireMatrix();  // says that the matrix was not made
        return RefuseRun("the result matrix was not created");
    }
    printf("\n=======================\n");
    printf("STARTING NEW SIMULATION\n");
    printf("=======================\n");
    if (!RequirePairs()) return RefuseRun("the room has no source or no receiver");
    if (!RequireMatrix()) return RefuseRun("the result matrix was not created for these sources and receivers");
    if (!CheckPlaneMaterials()) return RefuseRun("a plane has no material");
    if (TracedMaxReflections() != MaxRayTracReflections) {
        printf("========================================================\n");
        printf("ATENTION: ARTIFICIAL_TAIL flag in ON and MAX_RAYTRAC_REF is -1\n");
        printf("There is no need to proceed with long propagation time since tail is artificial.\n");
        MaxRayTracReflections = TracedMaxReflections();
        printf("Setting MAX_RAYTRAC_REF = %d.\n", MaxRayTracReflections);
        printf("========================================================\n");
    }
    printf("Start Processing ...\n");
    CalcCriticalDist();
    printf("Critical Distance: %1.2f m\n", CriticalDistance);
    return true;
}

std::vector<unsigned long long> TRoom::SourceRayCounts() const {
    std::vector<unsigned long long> counts(NumSources);
    std::vector<TVector> aimed(NumReceivers);
    for (unsigned int S = 0; S < NumSources; S++)
        counts[S] = TSource::GeodesicRayCount(source[S]->NumberOfRays) + AimDirections(S, aimed.data());
    return counts;
}

unsigned int TRoom::AimDirections(unsigned int S, TVector* aimed) const {
    // One per distinct receiver direction. A receiver at the source's own
    // position has no direction and gets no aimed ray.
    unsigned int nAimed = 0;
    for (unsigned int R = 0; R < NumReceivers; R++) {
        TVector v(receiver[R]->Position - source[S]->Position);
        if (v.Module() > 0.0) aimed[nAimed++] = v;
    }
    return RemoveRepeatedRays(aimed, nAimed);
}

void TRoom::LaunchSource(unsigned int S, SourceLaunch& launch, const SourceLaunch* same) {
    TSource* src = source[S];
    // Geodesic count 10k^2 + 2 with k >= 1.
    NumRays = TSource::GeodesicRayCount(src->NumberOfRays);
    if (src->NumberOfRays != NumRays) src->NumberOfRays = NumRays;
    printf("NumRays = %llu\n", (unsigned long long)NumRays + NumReceivers);
    launch.rays = NumRays;
    if (same != nullptr) {
        launch.pattern = same->pattern;
    } else {
        std::shared_ptr<RayPattern> pattern = std::make_shared<RayPattern>();
        pattern->placed.assign(NumRays, TVector(0.0, 0.0, 0.0));
        CreateRaysDirections(NumRays, pattern->placed.data());
        if (TracingOrder == RayOrder::Spread) {
            pattern->order = SpreadingOrder(pattern->placed.data(), NumRays);
        } else {
            pattern->order.resize(NumRays);
            for (unsigned int i = 0; i < NumRays; i++) pattern->order[i] = i;
        }
        launch.pattern = pattern;
    }

    launch.E = AimDirections(S, launch.aimed.data());
    for (unsigned int k = 0; k < launch.E; k++) {
        launch.aimedDir[k] = cart2sph(launch.aimed[k]);
        launch.whole[k] = 0;
    }
    // A geodesic direction that an aimed ray takes is traced once, as the
    // aimed ray.
    launch.taken.assign(NumRays, 0);
    for (unsigned int i = 0; i < NumRays && launch.E > 0; i++) {
        const TDirection g = cart2sph(launch.pattern->placed[i]);
        for (unsigned int k = 0; k < launch.E; k++)
            if (launch.aimedDir[k] == g) launch.taken[i] = launch.whole[k] = 1;
    }
    if (spcresult != nullptr)
        for (unsigned int R = 0; R < NumReceivers; R++)
            if (spcresult[R] != nullptr && spcresult[R][S] != nullptr) spcresult[R][S]->SetLaunchedRays(NumRays + launch.E);

    const int layer = src->LayerID;
    const float* gains = (layer >= 0 && (unsigned int)layer < NumSourceLayers) ? sourceLayer[layer]->spectrum : nullptr;
    double startEnergy = 0.0;
    for (unsigned b = 0; b < NumBands; b++) {
        launch.emission[b] = src->GetPower() * (gains ? gains[b] : 1.0f) / (float)(NumRays + launch.E);
        startEnergy += launch.emission[b];
    }
    launch.Emin = startEnergy * std::pow(10.0, StopDecay / 10.0);
}

bool TRoom::LaunchRay(RayWork& w, const SourceLaunch& launch, unsigned int place, unsigned int RAY) const {
    if (!w.layerHits.empty()) std::fill(w.layerHits.begin(), w.layerHits.end(), 0u);
    // The direction and the flag of a geodesic ray are kept by its number.
    const unsigned int slot = place < launch.E ? 0 : RAY - launch.E;
    const TVector dir = place < launch.E ? launch.aimed[place] : launch.pattern->placed[slot];
    if (place >= launch.E && launch.taken[slot]) return false;
    w.RAY = RAY;
    // A ray aimed at a receiver's centre is there for the direct sound and
    // brings nothing more: where it comes back along its own path (the
    // receiver on a line that meets a wall at right angles, or on the line
    // from the source to a corner), it would pass that receiver on every
    // round trip with a whole ray's energy while the rays around it spread,
    // and its decay would be the receiver's. The reflections come from the
    // geodesic rays, which no receiver's position chooses. It is still
    // followed to its end, for the mean free path, the lost rays and the
    // planes' hit counts.
    w.directOnly = RAY < launch.E && !launch.whole[RAY];
    w.ray.Set(source[w.S]->Position, dir, 0, 0.0f, launch.emission);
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
            for (unsigned b = 0; b < NumBands; b++) w.planeWave[b] = ray.e[b] / (float)(launch.rays + launch.E);
            energy = w.planeWave;
        }
        w.specular.Set((unsigned)index, energy, arrivalDir, n, w.weight[R], w.startDir);
        w.specular.SetId((int)w.RAY);
        RecordArrival(w, w.specular, R, n, n == 0, n > spcresult[R][w.S]->ClusterOrder);
    }
}

void TRoom::ReflectRay(RayWork& w, unsigned int P, const TPoint3D& hit, unsigned int n, const TPoint3D& from) {
    Raio_st& ray = w.ray;
    if (!w.layerHits.empty()) w.layerHits[plane[P]->LayerID]++;
    w.cosProduct *= (float)PlaneInteraction((int)P, ray, hit, w.scattered);
    if (!DiffuseProcessing || w.directOnly) return;
    const float VS = FSample / VSound;
    const TVector specDir = ray.v / ray.v.Module();
    for (unsigned int R = 0; R < NumReceivers; R++) {
        if (!ScatterReaches(P, hit, ray.v, receiver[R]->Position, &from)) continue;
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
    if (w.log != nullptr)
        w.log->Keep(arrival, R, order, direct, lateHitLine, w.layerHits, w.cosProduct);
    else
        DeliverArrival(w.S, arrival, R, order, direct, lateHitLine, w.layerHits.data(), (int)w.layerHits.size(),
                       w.cosProduct);
}

void TRoom::DeliverArrival(unsigned int S, TRay& arrival, unsigned int R, unsigned int order, bool direct,
                           bool lateHitLine, const unsigned* layerHits, int layers, float cosProduct) {
    TResult* res = spcresult[R][S];
    if (order <= res->ClusterOrder) {
        if (direct) {
            res->AcumulateDirectSound(&arrival);
            return;
        }
        res->SaveRay(&arrival, 0);
        if (HitFilesFlag) res->InsertHit(&arrival, layerHits, layers, 0, cosProduct);
    } else if (SaveLateRaysFlag) {
        res->SaveRay(&arrival, 1);
    } else {
        res->InsertRay(&arrival);
    }
    if (HitFilesFlag && lateHitLine) res->InsertHit(&arrival, layerHits, layers, 1, cosProduct);
    if (!res->WriteFailedFile().empty()) StopForWriting(*res);
}

TRoom::RayEnd TRoom::TraceRay(RayWork& w, unsigned int S, const SourceLaunch& launch, bool planeWave,
                              unsigned int place, unsigned int RAY, float D) {
    RayEnd end;
    end.place = place;
    w.S = S;
    if (!LaunchRay(w, launch, place, RAY)) return end;
    TracerRules rules{*this, w, launch, planeWave, D};
    end.n = FollowRay(planeIndex, w.ray, rules);
    end.traced = true;
    end.lost = w.lost;
    end.dist = w.ray.dist;
    end.p = w.ray.p;
    end.v = w.ray.v;
    return end;
}

bool TRoom::EndRay(TraceProgress& progress, unsigned int S, const RayEnd& end, bool mayStop) {
    progress.done[S]++;
    progress.doneAll++;
    if (end.traced) {
        if (end.lost) {
            if (progress.lostFile &&
                fprintf(progress.lostFile, "%1.2f %1.2f %1.2f %1.2f %1.2f %1.2f %d %d\n", end.p.x, end.p.y, end.p.z,
                        end.v.x, end.v.y, end.v.z, end.n, S) < 0)
                StopForWriting(LostFileName, utilReason(errno != 0 ? errno : EIO));
            progress.lost++;
        }
        if (end.dist > 0.0 && end.n > 0) {
            // Carried from ray to ray: updated in ray order whatever the
            // number of threads.
            progress.totalDist[S] += (float)end.dist;
            progress.totalRefl[S] += end.n;
            MeanFreePath = 0.8f * MeanFreePath + 0.2f * progress.totalDist[S] / (float)progress.totalRefl[S];
        }
    }
    if (RayEndHook) RayEndHook(S, end.place);
    if (!IsRunning && mayStop) {
        AcknowledgeStop();
        progress.stopped = true;
    }
    // A file that cannot be written takes the run's results with it.
    if (WriteStop) progress.stopped = true;
    PercentageStatus = progress.planned > 0 ? (float)(50.0 * (double)progress.doneAll / (double)progress.planned) : 50.0f;
    if (progress.line.Due(end.place % progress.interval[S] == 0)) {
        PrintProgress("    ", 2.0f * PercentageStatus, S, NumSources, end.place, progress.lost, MeanFreePath, progress.M0,
                      progress.D);
        progress.line.Shown();
    }
    return !progress.stopped;
}

std::vector<TRoom::RaySpan> TRoom::InterleavedSpans(const std::vector<unsigned int>& places,
                                                    const std::vector<unsigned int>& aimed, unsigned int span) {
    if (span == 0) span = 1;
    struct Entry {
        RaySpan s;
        unsigned long long j, of;  // the source's span j of `of`
    };
    // A source of P places has its first span and one more for every
    // `span` places after it (the last one shorter).
    auto spansOf = [&](unsigned int S) -> unsigned long long {
        const unsigned long long P = places[S], first = (S < aimed.size() ? aimed[S] : 0ull) + span;
        if (P == 0) return 0;
        return P <= first ? 1 : 1 + (P - first + span - 1) / span;
    };
    size_t total = 0;
    for (unsigned int S = 0; S < places.size(); S++) total += (size_t)spansOf(S);
    std::vector<Entry> all;
    all.reserve(total);
    for (unsigned int S = 0; S < places.size(); S++) {
        const unsigned long long n = spansOf(S);
        unsigned long long first = 0;
        for (unsigned long long j = 0; j < n; j++) {
            const unsigned long long size = j == 0 ? (S < aimed.size() ? aimed[S] : 0ull) + span : span;
            const unsigned long long end = std::min<unsigned long long>(places[S], first + size);
            all.push_back(Entry{RaySpan{S, (unsigned int)first, (unsigned int)end}, j, n});
            first = end;
        }
    }
    // By the share of its source's spans that come before a span: j / of,
    // compared exactly; the lower source first at equal shares.
    std::sort(all.begin(), all.end(), [](const Entry& x, const Entry& y) {
        const unsigned long long l = x.j * y.of, r = y.j * x.of;
        if (l != r) return l < r;
        return x.s.S < y.s.S;
    });
    std::vector<RaySpan> spans;
    spans.reserve(all.size());
    for (const Entry& e : all) spans.push_back(e.s);
    return spans;
}

namespace {
// Rays traced by a thread before their arrivals are handed over: enough to
// keep the threads' hand-overs rare, few enough for a small log and a quick
// stop.
const unsigned int kRaysPerRun = 64;
}  // namespace

void TRoom::TraceInTurn(RayWork& w, const std::vector<SourceLaunch>& launches, const std::vector<RaySpan>& spans,
                        bool planeWave, TraceProgress& progress) {
    w.log = nullptr;
    if (TracingOrder == RayOrder::Spread) {
        // Room for twice the arrivals a window is sized for: the log grows no
        // further however many rays the run has.
        ArrivalLog log(NumBands, 0, 2 * kWindowArrivals, HitFilesFlag != 0 ? NumPlaneLayers : 0);
        w.log = &log;
        TraceInWindows(w, launches, spans, planeWave, progress);
        w.log = nullptr;
        return;
    }
    // The first round (a span of every source) is traced whatever a stop
    // says: every source then holds a share of its rays.
    const size_t round = launches.size();
    for (size_t c = 0; c < spans.size() && !progress.stopped; c++) {
        const RaySpan& span = spans[c];
        for (unsigned int place = span.first; place < span.end; place++)
            if (!EndRay(progress, span.S,
                        TraceRay(w, span.S, launches[span.S], planeWave, place, launches[span.S].RayAt(place),
                                 progress.D),
                        c >= round))
                break;
        if (c + 1 == round && !IsRunning && !progress.stopped) {
            AcknowledgeStop();
            progress.stopped = true;
        }
    }
}

// A window of the spread order: consecutive spans, their rays traced in the
// order of their numbers into a log, then handed over in the spread order.
// Its arrays are kept from window to window: nothing allocated per ray.
struct TRoom::TraceWindow {
    struct WindowRay {
        unsigned int S, place;
        bool mayStop;         // past the first round
        unsigned int traced;  // its entry in `ended`; kNone: left by a stop
    };
    // How a ray ended, kept small: the hand-over reads these out of the
    // order they are kept in. Where a lost ray ended is kept apart.
    struct Ended {
        size_t first, last;  // its arrivals in the log
        double dist;
        unsigned int n;
        unsigned int lost;  // its entry in `lostAt`; kNone: not lost
        bool traced;
    };
    static constexpr unsigned int kNone = ~0u;
    // The window's rays in the spread order, and how those traced ended, in
    // the order they were traced.
    std::vector<WindowRay> rays;
    std::vector<Ended> ended;
    std::vector<std::pair<TPoint3D, TVector>> lostAt;
    std::vector<std::pair<uint64_t, unsigned int>> byNumber, scratch;
    size_t cap;   // rays a window is filled to at most
    size_t size;  // rays the next window is filled to

    // The run cut into at least `shares` windows (that many threads can
    // share it); a window holds at most kWindowRays and one span more (of
    // aimed rays and kRaysPerRun places).
    TraceWindow(const std::vector<RaySpan>& spans, unsigned int receivers, size_t shares) {
        size_t places = 0;
        for (const RaySpan& span : spans) places += span.end - span.first;
        size = cap = std::min(kWindowRays, std::max<size_t>(kRaysPerRun, places / shares));
        const size_t most = std::min(places, cap + kRaysPerRun + receivers);
        rays.reserve(most);
        ended.reserve(most);
        lostAt.reserve(most);
        byNumber.reserve(most);
        scratch.reserve(most);
    }
    // Whole spans from c on, those of the first round (the first `round`
    // spans) apart from the others, until the window holds `size` rays; the
    // span after them.
    size_t Fill(const std::vector<SourceLaunch>& launches, const std::vector<RaySpan>& spans, size_t c, size_t round) {
        const size_t limit = c < round ? round : spans.size();
        rays.clear();
        ended.clear();
        lostAt.clear();
        byNumber.clear();
        for (; c < limit && rays.size() < size; c++)
            for (unsigned int place = spans[c].first; place < spans[c].end; place++) {
                byNumber.emplace_back(((uint64_t)spans[c].S << 32) | launches[spans[c].S].RayAt(place),
                                      (unsigned int)rays.size());
                rays.push_back(WindowRay{spans[c].S, place, c >= round, kNone});
            }
        return c;
    }
    // Traces the rays source by source in the order of their numbers into
    // the work set's log, until `stop` says so of a ray past the first round.
    template <class Stop>
    void Trace(TRoom& room, RayWork& w, const std::vector<SourceLaunch>& launches, bool planeWave, float D,
               Stop stop) {
        ArrivalLog& log = *w.log;
        log.Clear();
        SortByKey(byNumber, scratch);
        for (size_t j = 0; j < byNumber.size(); j++) {
            // The rays of a window lie apart in memory: the next one's
            // record and direction are fetched while this one is traced.
            if (j + 1 < byNumber.size()) {
                __builtin_prefetch(&rays[byNumber[j + 1].second]);
                launches[byNumber[j + 1].first >> 32].Prefetch((unsigned int)byNumber[j + 1].first);
            }
            WindowRay& r = rays[byNumber[j].second];
            if (r.mayStop && stop()) break;
            r.traced = (unsigned int)ended.size();
            const size_t first = log.entries.size();
            const RayEnd end =
                room.TraceRay(w, r.S, launches[r.S], planeWave, r.place, (unsigned int)byNumber[j].first, D);
            ended.push_back(Ended{first, log.entries.size(), end.dist, end.n, kNone, end.traced});
            if (end.lost) {
                ended.back().lost = (unsigned int)lostAt.size();
                lostAt.emplace_back(end.p, end.v);
            }
        }
        // As many rays next time as keep the log within its bound.
        if (!ended.empty()) {
            const double perRay = (double)log.entries.size() / (double)ended.size();
            size = perRay * cap > kWindowArrivals
                       ? std::max<size_t>(kRaysPerRun, (size_t)((double)kWindowArrivals / perRay))
                       : cap;
        }
    }
    // How the ray k of the spread order ended; null: left by a stop. Brings
    // those of rays a little ahead, and their arrivals, which lie elsewhere
    // in the log, towards the processor.
    const Ended* Ray(size_t k, const ArrivalLog& log) const {
        if (k + 8 < rays.size() && rays[k + 8].traced != kNone) {
            const Ended* e = &ended[rays[k + 8].traced];
            __builtin_prefetch(e);
            __builtin_prefetch(&e->traced);
        }
        if (k + 4 < rays.size() && rays[k + 4].traced != kNone) {
            const ArrivalLog::Entry* e = log.entries.data() + ended[rays[k + 4].traced].first;
            __builtin_prefetch(e);
            __builtin_prefetch(&e->reflections);
        }
        if (k + 2 < rays.size() && rays[k + 2].traced != kNone) {
            const Ended& e = ended[rays[k + 2].traced];
            if (e.first < e.last) __builtin_prefetch(log.spectra.data() + log.entries[e.first].spectrum);
        }
        return rays[k].traced == kNone ? nullptr : &ended[rays[k].traced];
    }
    // How the ray k of the spread order, traced, ended.
    RayEnd End(size_t k, const Ended& e) const {
        RayEnd end;
        end.place = rays[k].place;
        end.traced = e.traced;
        end.lost = e.lost != kNone;
        end.n = e.n;
        end.dist = e.dist;
        if (end.lost) {
            end.p = lostAt[e.lost].first;
            end.v = lostAt[e.lost].second;
        }
        return end;
    }
};

void TRoom::TraceInWindows(RayWork& w, const std::vector<SourceLaunch>& launches, const std::vector<RaySpan>& spans,
                           bool planeWave, TraceProgress& progress) {
    ArrivalLog& log = *w.log;
    TraceWindow window(spans, NumReceivers, 1);
    const size_t round = launches.size();
    for (size_t c = 0; c < spans.size() && !progress.stopped;) {
        c = window.Fill(launches, spans, c, round);
        window.Trace(*this, w, launches, planeWave, progress.D, [this] { return !IsRunning; });
        // Handed over in the spread order, up to the first ray a stop left.
        for (size_t k = 0; k < window.rays.size(); k++) {
            const TraceWindow::WindowRay& r = window.rays[k];
            const TraceWindow::Ended* e = window.Ray(k, log);
            if (e == nullptr) {
                AcknowledgeStop();
                progress.stopped = true;
                break;
            }
            for (size_t a = e->first; a < e->last; a++) DeliverLogged(log, a, r.S);
            if (!EndRay(progress, r.S, window.End(k, *e), r.mayStop)) break;
        }
        if (c == round && !IsRunning && !progress.stopped) {
            AcknowledgeStop();
            progress.stopped = true;
        }
    }
}

void TRoom::DeliverLogged(ArrivalLog& log, size_t k, unsigned int S) {
    const size_t layers = HitFilesFlag != 0 ? NumPlaneLayers : 0;
    const ArrivalLog::Entry& e = log.entries[k];
    DeliverArrival(S, log.Arrival(k), e.R, e.order, e.direct, e.lateHitLine, layers ? &log.hits[e.hits] : nullptr,
                   (int)layers, e.cosProduct);
}

bool TRoom::HandOver(ArrivalLog& log, unsigned int S, TraceProgress& progress, unsigned long turn,
                     std::vector<TOrderedTurns>& pairTurns, TOrderedTurns& endTurns) {
    // The first receiver's turn is the gate of a stop: a run that reaches it
    // after the stop is dropped whole (it may be cut short too), once the
    // runs before it have ended; a run that passes it hands its arrivals to
    // every pair and ends all its rays. Every pair thus holds the arrivals
    // of the same rays, those the run counts as traced. The runs of the
    // first round pass it whatever a stop says.
    const bool mayStop = turn >= NumSources;
    if (!pairTurns[0].Wait(turn)) return false;
    if ((!IsRunning && mayStop) || WriteStop) {
        if (endTurns.Wait(turn)) {
            AcknowledgeStop();
            progress.stopped = true;
        }
        return false;
    }
    // Receiver by receiver: while this run's arrivals go to one receiver's
    // pair, the next run's may go to the pair before it.
    for (unsigned int R = 0; R < NumReceivers; R++) {
        if (R > 0 && !pairTurns[R].Wait(turn)) return false;
        for (size_t k = 0; k < log.entries.size(); k++)
            if (log.entries[k].R == R) DeliverLogged(log, k, S);
        pairTurns[R].End(turn);
    }
    if (!endTurns.Wait(turn)) return false;
    // A stop seen here ends the tracing with this run's last ray.
    for (const RayEnd& end : log.ends) EndRay(progress, S, end, turn + 1 >= NumSources);
    endTurns.End(turn);
    return true;
}

bool TRoom::HandOverWindow(ArrivalLog& log, const TraceWindow& window, TraceProgress& progress, unsigned long turn,
                           std::vector<TOrderedTurns>& pairTurns, TOrderedTurns& endTurns) {
    // The rays are ended first, in the spread order, up to the ray at which
    // a stop is seen: the pairs then take the arrivals of the rays ended,
    // those the run counts as traced, and a stop ends the run at a ray as
    // on one thread. A window that comes to its ends after the stop is
    // dropped whole, once the windows before it have handed their arrivals
    // over; those of the first round are ended whatever a stop says.
    if (!endTurns.Wait(turn)) return false;
    const bool mayStop = window.rays.empty() || window.rays[0].mayStop;
    if ((!IsRunning && mayStop) || WriteStop) {
        AcknowledgeStop();
        progress.stopped = true;
        if (!pairTurns.empty()) pairTurns.back().Wait(turn);
        return false;
    }
    size_t ended = 0;
    while (ended < window.rays.size()) {
        const TraceWindow::Ended* e = window.Ray(ended, log);
        if (e == nullptr) break;
        const TraceWindow::WindowRay& r = window.rays[ended];
        if (!EndRay(progress, r.S, window.End(ended++, *e), r.mayStop)) break;
    }
    endTurns.End(turn);
    // Receiver by receiver: while this window's arrivals go to one
    // receiver's pairs, the next window's may go to the receiver before it.
    for (unsigned int R = 0; R < NumReceivers; R++) {
        if (!pairTurns[R].Wait(turn)) return false;
        for (size_t k = 0; k < ended; k++) {
            const TraceWindow::Ended* e = window.Ray(k, log);
            for (size_t a = e->first; a < e->last; a++)
                if (log.entries[a].R == R) DeliverLogged(log, a, window.rays[k].S);
        }
        pairTurns[R].End(turn);
    }
    return true;
}

// The spans go to whichever thread is free; the thread traces its span
// into its own log and hands the log over: to each receiver's pairs once
// every earlier span has handed over to them, then to the run's bookkeeping
// once every earlier span's has been done. The pairs thus get their
// arrivals, and the run its mean free path, lost rays and progress, in the
// order one thread gives them, while the tracing and the hand-overs to
// different receivers run on every thread. A stop ends the tracing of a
// span at its next ray; the first span after the first round that comes to
// its hand-over after the stop is dropped with the spans behind it (see
// HandOver).
void TRoom::TraceInParallel(TThreadPool& pool, std::vector<std::unique_ptr<RayWork>>& works,
                            const std::vector<SourceLaunch>& launches, const std::vector<RaySpan>& spans,
                            bool planeWave, TraceProgress& progress) {
    const size_t runs = spans.size();
    const size_t round = launches.size();
    std::atomic<size_t> next{0};
    std::vector<TOrderedTurns> pairTurns(NumReceivers);
    TOrderedTurns endTurns;
    auto abort = [&] {
        for (TOrderedTurns& t : pairTurns) t.Abort();
        endTurns.Abort();
    };
    // The spread order in windows, one a thread, each thread's share of the
    // run in several of them (the last windows keep every thread busy): the
    // next window's spans and its turn are taken together.
    const bool windows = TracingOrder == RayOrder::Spread;
    std::vector<std::unique_ptr<TraceWindow>> traceWindows;
    for (size_t t = 0; windows && t < works.size(); t++)
        traceWindows.emplace_back(new TraceWindow(spans, NumReceivers, kWindowsPerThread * works.size()));
    std::mutex taking;
    size_t nextSpan = 0;
    unsigned long nextTurn = 0;
    pool.Run([&](unsigned int worker) {
        RayWork& w = *works[worker];
        ArrivalLog& log = *w.log;
        try {
            if (windows) {
                TraceWindow& window = *traceWindows[worker];
                for (;;) {
                    unsigned long turn;
                    {
                        std::lock_guard<std::mutex> lock(taking);
                        if (nextSpan >= runs) return;
                        turn = nextTurn++;
                        nextSpan = window.Fill(launches, spans, nextSpan, round);
                    }
                    window.Trace(*this, w, launches, planeWave, progress.D,
                                 [this] { return !IsRunning || WriteStop; });
                    if (!HandOverWindow(log, window, progress, turn, pairTurns, endTurns)) {
                        abort();
                        return;
                    }
                }
            }
            for (;;) {
                const size_t c = next++;
                if (c >= runs) return;
                const RaySpan& span = spans[c];
                log.Clear();
                for (unsigned int place = span.first; place < span.end && (c < round || IsRunning) && !WriteStop;
                     place++)
                    log.End(TraceRay(w, span.S, launches[span.S], planeWave, place, launches[span.S].RayAt(place),
                                     progress.D));
                if (!HandOver(log, span.S, progress, c, pairTurns, endTurns)) {
                    abort();
                    return;
                }
            }
        } catch (...) {
            abort();
            throw;
        }
    });
}

void TRoom::Trace(bool planeWave) {
    if (!PrepareTrace()) return;
    // The planes' hits are those of this run's rays: the report of the
    // planes no ray met (ListDeathPlanes) is the run's.
    for (unsigned int P = 0; P < NumPlanes; P++) plane[P]->hits = 0;
    IndexPlanes();
    const unsigned int threads = RunThreads();
    std::vector<std::unique_ptr<RayWork>> works;
    std::vector<std::unique_ptr<ArrivalLog>> logs;
    for (unsigned int t = 0; t < threads; t++) {
        works.emplace_back(new RayWork(NumBands, NumReceivers, NumPlaneLayers, NumPlanes, HitFilesFlag != 0));
        if (threads == 1) continue;
        // A span of the index order; a window of the spread order, as many
        // arrivals as the run's windows bring (see RayBytes).
        logs.emplace_back(TracingOrder == RayOrder::Spread
                              ? new ArrivalLog(NumBands, 0, 1024, HitFilesFlag != 0 ? NumPlaneLayers : 0)
                              : new ArrivalLog(NumBands, 2 * kRaysPerRun + NumReceivers));
        works.back()->log = logs.back().get();
    }
    std::unique_ptr<TThreadPool> pool(threads > 1 ? new TThreadPool(threads) : nullptr);
    printf(DiffuseProcessing ? "Starting Ray-tracing (Specular + Diffusion):\n" : "Starting Ray-tracing (Only Specular):\n");

    NumLostRays = 0;
    TracedRays = LeftRays = PlannedRays = AimedRays = 0;
    PatternRays.clear();
    ClearWriteStop();
    for (unsigned long long rays : SourceRayCounts()) PlannedRays += rays;
    TraceProgress progress(NumSources);
    if (SaveLostRays) {
        LostFileName = RunFilePath("LostRays.txt");
        progress.lostFile = utilOpenFile(LostFileName.c_str(), "wt");
        if (!progress.lostFile) RunWriteFailed = true;
    }
    // A stop asked for before the run began leaves it without rays.
    if (!ResumeRunning()) {
        AcknowledgeStop();
        progress.stopped = true;
    }

    progress.D = (float)MaxLength / FSample * VSound;
    progress.M0 = MeanFreePath;
    // Every source is launched before the first ray: the run takes their
    // rays in turns (InterleavedSpans), so that a stop leaves each source a
    // coarser run of its share.
    std::vector<SourceLaunch> launches;
    launches.reserve(NumSources);
    std::vector<unsigned int> places(NumSources), aimed(NumSources);
    for (unsigned int S = 0; S < NumSources && !progress.stopped; S++) {
        launches.emplace_back(NumReceivers);
        const SourceLaunch* same = nullptr;
        for (const SourceLaunch& l : launches)
            if (&l != &launches.back() && l.rays == TSource::GeodesicRayCount(source[S]->NumberOfRays)) same = &l;
        LaunchSource(S, launches.back(), same);
        const SourceLaunch& launch = launches.back();
        places[S] = progress.rays[S] = launch.E + launch.rays;
        aimed[S] = launch.E;
        progress.planned += places[S];
        const unsigned int every = (launch.rays + NumReceivers + 1) / 10;
        progress.interval[S] = every ? every : 1;
    }
    if (!progress.stopped) {
        const std::vector<RaySpan> spans = InterleavedSpans(places, aimed, kRaysPerRun);
        if (pool)
            TraceInParallel(*pool, works, launches, spans, planeWave, progress);
        else
            TraceInTurn(*works[0], launches, spans, planeWave, progress);
    }
    for (unsigned int S = 0; S < launches.size(); S++) {
        // A source cut short by a stop ends at the rays it traced.
        const bool whole = progress.done[S] == progress.rays[S];
        const float share = progress.rays[S] > 0 ? 100.0f * (float)progress.done[S] / (float)progress.rays[S] : 100.0f;
        PrintProgress("     \n", whole ? 100.0f : share, S, NumSources,
                      whole ? launches[S].rays + NumReceivers : progress.done[S], progress.lost, MeanFreePath,
                      progress.M0, progress.D);
        TracedRays += progress.done[S];
        for (unsigned int R = 0; R < NumReceivers; R++)
            if (spcresult[R] != nullptr && spcresult[R][S] != nullptr)
                spcresult[R][S]->SetTracedRays(progress.done[S]);
        if (progress.done[S] > 0) {
            AimedRays += launches[S].E;
            PatternRays.push_back(launches[S].rays);
        }
    }
    LeftRays = progress.lost;
    fflush(stdout);
    TracingStopped = progress.stopped;
    if (TracedRays < PlannedRays && !WriteStop)
        printf("Tracing stopped after %llu of %llu rays: the responses are computed from the rays traced.\n",
               TracedRays, PlannedRays);
    for (const auto& w : works) CountPlaneHits(w->planeHits);
    if (WriteStop) {
        // Its file is discarded with the run.
        if (progress.lostFile) fclose(progress.lostFile);
    } else if (const int err = utilCloseWritten(progress.lostFile)) {
        ErrorMessage("Error writing file %s (%s)\n", LostFileName.c_str(), utilReason(err).c_str());
        RunWriteFailed = true;
    }
    printf("\n");
    FailForWriting();
}

void TRoom::CountPlaneHits(const std::vector<unsigned>& counts) {
    for (unsigned int P = 0; P < NumPlanes && P < counts.size(); P++) plane[P]->hits += counts[P];
}
