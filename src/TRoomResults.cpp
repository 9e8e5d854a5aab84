// The matrix of pair results: the room check that fits the response length
// to the scene, its creation for a run or a replay, and its release.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "TGeneral.h"
#include "TParameters.h"
#include "TResult.h"
#include "TRoom.h"
#include "util.h"

namespace fs = std::filesystem;

float TRoom::LongestPairDistance(unsigned int* srcMax, unsigned int* recMax) const {
    float dmax = 0.0f;
    for (unsigned int s = 0; s < NumSources; s++) {
        for (unsigned int r = 0; r < NumReceivers; r++) {
            const float d = (float)Module(receiver[r]->Position - source[s]->Position);
            if (d > dmax) {
                dmax = d;
                if (srcMax) *srcMax = s;
                if (recMax) *recMax = r;
            }
        }
    }
    return dmax;
}

bool TRoom::ResponseTooShort(float dmax, float& seconds) const {
    seconds = (dmax + 1.0f) / VSound;
    return VSound * ((float)MaxLength / FSample) < dmax;
}

void TRoom::CheckRoom() {
    printf("Starting room check ... ");
    unsigned int srcMax = 0, recMax = 0;
    const float dmax = LongestPairDistance(&srcMax, &recMax);
    float seconds;
    if (ResponseTooShort(dmax, seconds)) {
        printf("Propagation time between Source[%d]-Receiver[%d] greater than IR length (%1.2f m <=> %1.2f sec)!\n",
               srcMax + 1, recMax + 1, dmax, dmax / VSound);
        if (SetMaxTime(seconds) >= 0.0f) MaxLength = (unsigned int)(FSample * seconds);
        printf("Increasing simulation time: -> MAX_TIME = %1.2f (%d samples)\n", seconds, MaxLength);
    }
    printf("Done!\n");
}

bool TRoom::CheckPlaneMaterials() const {
    for (unsigned int p = 0; p < NumPlanes; p++) {
        if (PlaneMaterial(p)) continue;
        const int layer = plane[p]->LayerID;
        if (layer < 0 || (unsigned int)layer >= NumPlaneLayers)
            ErrorMessage("Plane %u has no plane layer: simulation not started.\n", p + 1);
        else
            ErrorMessage("Plane layer %s of plane %u has no material: simulation not started.\n",
                         planeLayer[layer].nome.c_str(), p + 1);
        return false;
    }
    return true;
}

TResultParam TRoom::MakeResultParam() const {
    return TResultParam(NumBands, ClusterOrderGlobal, VSound, FSample, RoomConstant, BaseSize, MaxLength, AirAbs,
                        ArtificialTailFlag);
}

TResult* TRoom::NewPairResult(const TResultParam& param, unsigned int r, unsigned int s) const {
    TResult* pair = new TResult(&param, receiver[r], source[s]);
    pair->SetNumRays(source[s]->NumberOfRays);
    pair->SetNoiseSeed(PairNoiseSeed(TailSeed, s, r));
    return pair;
}

void TRoom::AllocateResults() {
    spcresult = new TResult**[NumReceivers]();
    MatrixRows = NumReceivers;
    MatrixCols = NumSources;
    for (unsigned int r = 0; r < NumReceivers; r++) spcresult[r] = new TResult*[NumSources]();
}

void TRoom::ReleaseMatrix() {
    if (spcresult) {
        for (unsigned int r = 0; r < MatrixRows; r++) {
            if (!spcresult[r]) continue;
            for (unsigned int s = 0; s < MatrixCols; s++) delete spcresult[r][s];
            delete[] spcresult[r];
        }
        delete[] spcresult;
    }
    spcresult = nullptr;
    MatrixRows = MatrixCols = 0;
    ResultsCreated = false;
    ResultSrc = 0;
    ResultRec = 0;
}

bool TRoom::CreationOutOfMemory() {
    ReleaseMatrix();
    DiscardRunFiles();
    char text[256];
    snprintf(text, sizeof text, "%.1f", ResponseBytes() / 1073741824.0);
    ErrorMessage("Not enough memory for the results of %u source-receiver pair(s) with responses of %u samples "
                 "(about %s GiB): nothing was started.\n",
                 NumSources * NumReceivers, MaxLength, text);
    return false;
}

namespace {

// The memory that the system can still give without swapping, in bytes
// (MemAvailable of /proc/meminfo); the physical memory when that cannot be
// read; 0 when neither can be told.
double AvailableMemory() {
    if (FILE* f = fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kb = 0;
        bool found = false;
        while (!found && fgets(line, sizeof line, f)) found = sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
        fclose(f);
        if (found) return (double)kb * 1024.0;
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? (double)pages * (double)size : 0.0;
}

}  // namespace

double TRoom::MemoryForRun() const { return MemoryLimit > 0.0 ? MemoryLimit : AvailableMemory(); }

double TRoom::ResponseBytes() const {
    // Floats per sample: every pair keeps its late responses and the summed
    // one per channel, and a pair heard through an impulse-response
    // directivity also its per-sample arrival sums (energy per channel and
    // band, strongest arrival, directions); a pair under synthesis adds its
    // early responses, the working copies of its band filtering and its
    // decay curves (measured: about twice the bands and six more per
    // channel) and, with such a directivity, the energies expected per band,
    // for as many pairs as the run works on at once.
    double perSample = 0.0, busy = 0.0;
    for (unsigned int r = 0; r < NumReceivers; r++) {
        const TDirectivity* R = receiver[r]->directivity;
        const double ch = receiver[r]->GetNumChannels();
        for (unsigned int s = 0; s < NumSources; s++) {
            const TDirectivity* S = source[s]->directivity;
            const bool sums = S != nullptr && R != nullptr && (S->DAFFType != 1 || R->DAFFType != 1);
            // Responses on both sides leave the channels to the taps.
            const double sumChannels = S != nullptr && R != nullptr && S->DAFFType == 0 && R->DAFFType == 0 ? 1.0 : ch;
            perSample += ch * (NumBands + 1.0) + (sums ? sumChannels * NumBands + 5.0 : 0.0);
            busy = std::max(busy, ch * (2.0 * NumBands + 6.0) + (sums ? ch * NumBands : 0.0));
        }
    }
    perSample += (double)std::min(RunThreads(), NumSources * NumReceivers) * busy;
    return perSample * MaxLength * sizeof(float);
}

namespace {

// Rays traced by a thread before their arrivals are handed over (as the
// tracer does), and the bytes of one arrival in such a thread's log beside
// its band energies.
const double kLoggedRays = 64.0;
const double kLoggedArrivalBytes = 80.0;
// What the program holds before a run's responses and rays (measured: its
// code, libraries and loaded project).
const double kProgramBytes = 10.0 * 1048576.0;

// Early arrivals that a ray of a source of `rays` rays brings to a receiver
// of this radius (see TRoom::EarlyArrivalsPerRay).
double ArrivalsPerRay(const TRoom::RayReach& ray, double radius, int clusterOrder, unsigned int rays, bool diffuse) {
    if (!(ray.volume > 0.0)) return 0.0;
    const double meets = M_PI * radius * radius / ray.volume;  // per metre of a ray's way
    if (!(ray.freePath > 0.0)) return ray.reach * meets;
    // The pair's order: fixed, or from the clustering distance.
    const double order =
        clusterOrder >= 0 ? (double)clusterOrder : std::trunc(DistanceForRayCount(rays, radius) / ray.freePath);
    // What a ray brings on its first leg is the direct sound; its arrivals
    // are early from the first reflection up to the one after the order.
    const double legs = std::min(ray.legs - 1.0, order);
    double arrivals = std::min(ray.reach, legs * ray.freePath) * meets;
    // Every early reflection scatters towards the receiver.
    if (diffuse) arrivals += std::min(order, ray.legs);
    return arrivals;
}

}  // namespace

TRoom::RayReach TRoom::RayReachOf(unsigned int s) const {
    RayReach out;
    out.volume = Volume > 0.0 ? (double)Volume : (double)GetMaxVolume();
    const double reach = (double)MaxLength / FSample * VSound;
    out.reach = reach;
    // The planes' area, and what they absorb and scatter per band, weighted
    // by their areas.
    double area = 0.0, absorbed[MAX_NUMBANDS + 1] = {}, scattered[MAX_NUMBANDS + 1] = {};
    for (unsigned int p = 0; p < NumPlanes; p++) {
        double a = 0.0;
        for (unsigned int t = 0; t < plane[p]->NumTriang; t++) a += plane[p]->triangulo[t].Area();
        area += a;
        const TMaterial* mat = PlaneMaterial(p);
        for (unsigned int b = 0; mat && b < NumBands && b < mat->NumBands; b++) {
            absorbed[b] += a * mat->abs[b];
            scattered[b] += a * mat->dif[b];
        }
    }
    if (!(out.volume > 0.0) || !(area > 0.0)) return out;
    // A ray meets a plane about once every 4 V / S metres.
    out.freePath = 4.0 * out.volume / area;
    // The energy a ray keeps per reflection in each band, by the planes'
    // mean absorption (and, with diffuse processing, the scattered share it
    // gives away), weighted by the source's band gains.
    const int layer = source[s]->LayerID;
    const float* gains = (layer >= 0 && (unsigned int)layer < NumSourceLayers) ? sourceLayer[layer]->spectrum : nullptr;
    double keep[MAX_NUMBANDS + 1], weight[MAX_NUMBANDS + 1], total = 0.0;
    for (unsigned int b = 0; b < NumBands; b++) {
        keep[b] = 1.0 - absorbed[b] / area;
        if (DiffuseProcessing) keep[b] *= 1.0 - scattered[b] / area / NumBands;
        weight[b] = gains ? std::max(0.0, (double)gains[b]) : 1.0;
        total += weight[b];
    }
    // Reflections until the ray's energy falls by STOP_DECAY, as far as the
    // response reaches and within the reflection limit.
    double legs = std::ceil(reach / out.freePath) + 1.0;
    const int most = TracedMaxReflections();
    // With an artificial tail every tenth ray goes on beyond the limit.
    if (most >= 0 && !ArtificialTailFlag) legs = std::min(legs, most + 1.0);
    const double floor = std::pow(10.0, StopDecay / 10.0) * total;
    double n = 1.0, left[MAX_NUMBANDS + 1];
    for (unsigned int b = 0; b < NumBands; b++) left[b] = weight[b] * keep[b];
    // (A ray that still holds its energy after a million reflections
    // goes as far as the response reaches.)
    for (; n < legs; n++) {
        double sum = 0.0;
        for (unsigned int b = 0; b < NumBands; b++) sum += left[b];
        if (!(sum >= floor)) break;
        if (n >= 1e6) {
            n = legs;
            break;
        }
        for (unsigned int b = 0; b < NumBands; b++) left[b] *= keep[b];
    }
    out.legs = n;
    return out;
}

double TRoom::EarlyArrivalsPerRay(unsigned int s, unsigned int r) const {
    return ArrivalsPerRay(RayReachOf(s), receiver[r]->Radius, ClusterOrderGlobal, source[s]->NumberOfRays,
                          DiffuseProcessing != 0);
}

double TRoom::RayBytes() const {
    // While tracing, the directions of one source at a time and the logs of
    // the threads' rays; while clustering, the early arrivals of the pairs
    // that the threads work on at once.
    const unsigned int threads = RunThreads();
    const double perArrival = TResult::EarlyArrivalBytes(NumBands);
    double tracing = 0.0;
    std::vector<double> pairs;
    for (unsigned int s = 0; s < NumSources; s++) {
        const double rays = (double)TSource::GeodesicRayCount(source[s]->NumberOfRays) + NumReceivers;
        const RayReach ray = RayReachOf(s);
        double logged = 0.0;
        for (unsigned int r = 0; r < NumReceivers; r++) {
            const double radius = receiver[r]->Radius;
            if (ray.volume > 0.0)
                logged += std::min(ray.reach, ray.freePath > 0.0 ? ray.legs * ray.freePath : ray.reach) * M_PI *
                          radius * radius / ray.volume;
            pairs.push_back(rays * perArrival *
                            ArrivalsPerRay(ray, radius, ClusterOrderGlobal, source[s]->NumberOfRays,
                                           DiffuseProcessing != 0));
        }
        const double logs = threads > 1 ? threads * kLoggedRays * logged * (kLoggedArrivalBytes + 4.0 * NumBands) : 0.0;
        tracing = std::max(tracing, rays * sizeof(TVector) + logs);
    }
    const size_t busy = std::min<size_t>(threads, pairs.size());
    std::partial_sort(pairs.begin(), pairs.begin() + busy, pairs.end(), std::greater<double>());
    double clustering = 0.0;
    for (size_t k = 0; k < busy; k++) clustering += pairs[k];
    return std::max(tracing, clustering);
}

bool TRoom::ResponsesFitInMemory() const {
    const double need = ResponseBytes(), have = MemoryForRun();
    if (have <= 0.0 || need <= have) return true;
    char text[512];
    snprintf(text, sizeof text,
             "MAX_TIME = %1.2f s is too long: responses of %u samples at %1.0f Hz for %u source-receiver pair(s) "
             "would need %1.1f GiB of memory, and this machine has %1.1f GiB available.\n"
             "Shorten MAX_TIME (IR Duration): nothing was started.\n",
             GetMaxTime(), MaxLength, FSample, NumSources * NumReceivers, need / 1073741824.0, have / 1073741824.0);
    ErrorMessage("%s", text);
    return false;
}

bool TRoom::RunFitsInMemory() const {
    if (!ResponsesFitInMemory()) return false;
    const double responses = ResponseBytes(), rays = RayBytes(), have = MemoryForRun();
    const double need = kProgramBytes + responses + rays;
    if (have <= 0.0 || need <= have) return true;
    unsigned int most = 0, which = 0;
    for (unsigned int s = 0; s < NumSources; s++)
        if (source[s]->NumberOfRays > most) most = source[s]->NumberOfRays, which = s;
    char text[640];
    snprintf(text, sizeof text,
             "Too many rays: %u rays of source %u would need %1.1f GiB of memory (%1.1f GiB for the rays and their "
             "early arrivals, %1.1f GiB for the responses), and this machine has %1.1f GiB available.\n"
             "Lower the number of rays: nothing was started.\n",
             most, which + 1, need / 1073741824.0, rays / 1073741824.0, responses / 1073741824.0,
             have / 1073741824.0);
    ErrorMessage("%s", text);
    return false;
}

bool TRoom::CreateResults() {
    if (WorkerActive()) {
        ErrorMessage("A simulation is running: results cannot be created now.\n");
        return false;
    }
    ClearResults();
    ClearFailure();
    if (!SampleRateSupported(FSample)) {
        char text[160];
        snprintf(text, sizeof text, "SAMPLE_RATE must be 44100 or 48000 (it is %1.0f Hz): the simulation was not started.\n",
                 FSample);
        ErrorMessage("%s", text);
        return false;
    }
    if (RefuseRenumberedElements()) return false;
    if (!CheckPlacements()) return false;
    CheckRoom();
    StampRunResults();
    if (!RunFitsInMemory()) return false;
    // The run's files go into a folder of their own until its results are
    // saved: a run that is stopped or fails leaves the project folder as it was.
    if (!OpenRunFolder()) return false;
    try {
        CalculateAbsorptionArea();
        CalcRoomConstant(RoomConstant);
        TResultParam param = MakeResultParam();
        AllocateResults();

        printf("Estimating Mean Free Path ... ");
        MeanFreePath = MFP_Estimation();
        printf("Done!\n");
        printf("MeanFreePath = %1.2f\n", MeanFreePath);
        const bool usableMFP = std::isfinite(MeanFreePath) && MeanFreePath > 0.0f;
        if (ClusterOrderGlobal < 0 && !usableMFP)
            printf("No usable mean free path: clustering order set to 0 for every pair.\n");

        const std::string rays = RunFilePath("RAYS");
        const std::string hits = RunFilePath("HITS");
        for (unsigned int r = 0; r < NumReceivers; r++) {
            for (unsigned int s = 0; s < NumSources; s++) {
                if (ClusterOrderGlobal < 0) {
                    const double d = DistanceForRayCount(source[s]->NumberOfRays, receiver[r]->GetRadius());
                    const double samples = FSample * (d / VSound);
                    printf("Max. Effective Raytracing Distance for src[%d]-rec[%d] is %1.2f m (%1.2f sec, %d samples)\n",
                           s + 1, r + 1, d, d / VSound, std::fabs(samples) < 2e9 ? (int)samples : -1);
                    // Without a mean free path the order cannot follow from the
                    // distance: every reflection is then late.
                    const double order = usableMFP ? std::trunc(d / MeanFreePath) : 0.0;
                    param.FirstROrder =
                        (std::isfinite(order) && order < 2147483647.0 && order >= 0.0) ? (int)order : 0;
                } else {
                    param.FirstROrder = ClusterOrderGlobal;
                }
                printf("Setting S[%.3d]-R[%.3d] maximum reflection order for clustering to %d\n", s + 1, r + 1,
                       param.FirstROrder);
                TResult* pair = NewPairResult(param, r, s);
                spcresult[r][s] = pair;
                if ((HitFilesFlag && !pair->CreateHitFile((int)s, (int)r, hits.c_str())) ||
                    !pair->CreateRayFile((int)s, (int)r, rays.c_str())) {
                    // The file's message has said which one.
                    ReleaseMatrix();
                    DiscardRunFiles();
                    return false;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return CreationOutOfMemory();
    }
    ResultsCreated = true;
    ResultSrc = NumSources;
    ResultRec = NumReceivers;
    return true;
}

bool TRoom::CreateResultsForRaysFiles() {
    if (WorkerActive()) {
        ErrorMessage("A simulation is running: results cannot be created now.\n");
        return false;
    }
    if (RefuseRenumberedElements()) return false;
    ClearResults();
    // The run lengthened its responses as the room check does.
    CheckRoom();
    if (!ResponsesFitInMemory()) return false;
    try {
        AllocateResults();
        TResultParam param = MakeResultParam();
        // The replay reads the saved ray files and writes no hits: the ray and
        // hit files of the run are left as they are (creating them would empty
        // them).
        const std::string rays = (fs::path(ProjectFolder) / "RAYS").string();
        for (unsigned int r = 0; r < NumReceivers; r++) {
            for (unsigned int s = 0; s < NumSources; s++) {
                spcresult[r][s] = NewPairResult(param, r, s);
                spcresult[r][s]->SetRayFileNames((int)s, (int)r, rays.c_str());
                const int layer = source[s]->LayerID;
                if (layer >= 0 && (unsigned int)layer < NumSourceLayers && sourceLayer[layer]->spectrum)
                    spcresult[r][s]->SetLayerSpectrum(sourceLayer[layer]->spectrum);
            }
        }
    } catch (const std::bad_alloc&) {
        return CreationOutOfMemory();
    }
    ResultsCreated = true;
    TakeOverResultStamp();
    return true;
}

void TRoom::ClearResults() {
    // The worker writes into the matrix until it has ended.
    WaitSimulation();
    ReleaseMatrix();
    DiscardRunFiles();
}
