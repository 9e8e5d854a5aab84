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

#include "TFilter.h"
#include "TGeneral.h"
#include "TParameters.h"
#include "TResult.h"
#include "TRoom.h"
#include "TWavTools.h"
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
    TResultParam param(NumBands, ClusterOrderGlobal, VSound, FSample, RoomConstant, BaseSize, MaxLength, AirAbs,
                       ArtificialTailFlag);
    param.StopDecay = StopDecay;
    return param;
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

// The memory that this program holds now (its resident pages); 0 when it
// cannot be told.
double ResidentMemory() {
    FILE* f = fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0.0;
    unsigned long long size = 0, resident = 0;
    const bool read = fscanf(f, "%llu %llu", &size, &resident) == 2;
    fclose(f);
    const long page = sysconf(_SC_PAGESIZE);
    return read && page > 0 ? (double)resident * (double)page : 0.0;
}

}  // namespace

double TRoom::MemoryForRun() const {
    if (MemoryLimit > 0.0) return MemoryLimit;
    // The estimates count what the program holds already (its code, the
    // project's planes): it is available to the run as well.
    const double available = AvailableMemory();
    return available > 0.0 ? available + ResidentMemory() : 0.0;
}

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
// What a plane holds once loaded, indexed for the tracer and placed in the
// room's enclosure, as the program's resident memory grows with it
// (measured on rooms of 20 000 to 100 000 planes): about 1.2 KB for the
// plane itself (less where the enclosure joins panels lying in one plane
// into one surface, more where it keeps each), 0.4 KB for each of its
// triangles (their corners in the index included) and, for a plane of more
// triangles than the index tests one by one, a grid over them.
const double kPlaneBytes = 1200.0;
const double kTriangleBytes = 384.0;
const unsigned kGridTriangles = 16;
const double kGridBytes = 2048.0, kGridTriangleBytes = 64.0;

// The arrivals that the rays of one life bring to a receiver of this
// radius, per ray (see TRoom::ArrivalsOf).
TRoom::PairArrivals ArrivalsOfRays(const TRoom::RayReach& ray, double legs, double radius, double order,
                                   bool diffuse) {
    TRoom::PairArrivals a;
    if (!(ray.volume > 0.0)) return a;
    const double meets = M_PI * radius * radius / ray.volume;  // per metre of a ray's way
    if (!(ray.freePath > 0.0)) {
        a.early = ray.reach * meets;
        return a;
    }
    // What a ray brings on its first leg is the direct sound; its arrivals
    // are early from the first reflection up to the one after the order,
    // late from there to where the ray ends.
    const double way = std::min(ray.reach, legs * ray.freePath);
    a.early = std::min(ray.reach, std::min(legs - 1.0, order) * ray.freePath) * meets;
    a.late = std::max(0.0, way - std::min(ray.reach, (order + 1.0) * ray.freePath)) * meets;
    // Every reflection scatters towards the receiver.
    if (diffuse) {
        a.scatteredEarly = std::min(order, legs);
        a.scatteredLate = legs - a.scatteredEarly;
    }
    return a;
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
    // A ray meets a plane about once every 4 V / S metres; the room's own
    // estimate, when it has one, is the one the run chooses its clustering
    // orders by.
    out.freePath = std::isfinite(MeanFreePath) && MeanFreePath > 0.0f ? (double)MeanFreePath : 4.0 * out.volume / area;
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
    // response reaches.
    const double legs = std::ceil(reach / out.freePath) + 1.0;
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
    // Within the reflection limit; with an artificial tail every tenth ray
    // (rays 0, 10, 20, ... of the aimed and geodesic ones) goes on beyond it.
    const int most = TracedMaxReflections();
    if (most >= 0 && most + 1.0 < n) {
        if (!ArtificialTailFlag) {
            out.legs = most + 1.0;
        } else {
            const double rays = (double)TSource::GeodesicRayCount(source[s]->NumberOfRays) + NumReceivers;
            out.limitedLegs = most + 1.0;
            out.limitedShare = 1.0 - std::ceil(rays / 10.0) / rays;
        }
    }
    return out;
}

double TRoom::PairClusterOrder(unsigned int s, unsigned int r, const RayReach& ray) const {
    if (ClusterOrderGlobal >= 0) return (double)ClusterOrderGlobal;
    if (!(ray.freePath > 0.0)) return 0.0;
    // The order of the clustering distance, as the run chooses it.
    return std::trunc(DistanceForRayCount(source[s]->NumberOfRays, receiver[r]->Radius) / ray.freePath);
}

double TRoom::ScatterVisibility(unsigned int r) const {
    // The planes' area weighted by whether the receiver can be seen from the
    // centre of each of their triangles (a plane that hides it, or the
    // plane's own back, keeps its scattered energy from it). Without the
    // index of the current planes (built once the mean free path is
    // estimated), every plane counts as seeing it.
    if (!planeIndex.Built() || planeIndex.PlaneCount() != NumPlanes) return 1.0;
    const TPoint3D at = receiver[r]->Position;
    // At most a few thousand triangles are tried, evenly over the planes.
    unsigned long long triangles = 0;
    for (unsigned int p = 0; p < NumPlanes; p++) triangles += plane[p]->NumTriang;
    const unsigned long long stride = triangles / 4096 + 1;
    double seen = 0.0, all = 0.0;
    unsigned long long k = 0;
    for (unsigned int p = 0; p < NumPlanes; p++)
        for (unsigned int t = 0; t < plane[p]->NumTriang; t++, k++) {
            if (k % stride != 0) continue;
            const TTriangle& tri = plane[p]->triangulo[t];
            const double area = tri.Area();
            TPoint3D c;
            c.x = (tri.p0.x + tri.p1.x + tri.p2.x) / 3.0;
            c.y = (tri.p0.y + tri.p1.y + tri.p2.y) / 3.0;
            c.z = (tri.p0.z + tri.p1.z + tri.p2.z) / 3.0;
            all += area;
            if (!planeIndex.Blocked(c, at, p)) seen += area;
        }
    return all > 0.0 ? seen / all : 1.0;
}

TRoom::PairArrivals TRoom::ArrivalsOf(unsigned int s, unsigned int r, const RayReach& ray) const {
    const double radius = receiver[r]->Radius, order = PairClusterOrder(s, r, ray);
    const bool diffuse = DiffuseProcessing != 0;
    PairArrivals a = ArrivalsOfRays(ray, ray.legs, radius, order, diffuse);
    if (ray.limitedShare > 0.0) {
        const PairArrivals cut = ArrivalsOfRays(ray, ray.limitedLegs, radius, order, diffuse);
        const double k = ray.limitedShare;
        a.early = (1.0 - k) * a.early + k * cut.early;
        a.late = (1.0 - k) * a.late + k * cut.late;
        a.scatteredEarly = (1.0 - k) * a.scatteredEarly + k * cut.scatteredEarly;
        a.scatteredLate = (1.0 - k) * a.scatteredLate + k * cut.scatteredLate;
    }
    if (diffuse) {
        const double seen = ScatterVisibility(r);
        a.scatteredEarly *= seen;
        a.scatteredLate *= seen;
    }
    return a;
}

double TRoom::EarlyArrivalsPerRay(unsigned int s, unsigned int r) const {
    const PairArrivals a = ArrivalsOf(s, r, RayReachOf(s));
    return a.early + a.scatteredEarly;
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
            const PairArrivals a = ArrivalsOf(s, r, ray);
            logged += a.early + a.late + a.scatteredEarly + a.scatteredLate;
            pairs.push_back(rays * perArrival * (a.early + a.scatteredEarly));
        }
        // Each thread keeps the arrivals of a window of the spread order (on
        // several threads, of a share of the run), or of its span.
        const double entry = kLoggedArrivalBytes + 4.0 * NumBands;
        const double window =
            std::min<double>(kWindowRays, std::max(kLoggedRays, rays / (kWindowsPerThread * threads)));
        const double logs = TracingOrder == RayOrder::Spread
                                ? (threads > 1 ? threads * std::min(2.0 * kWindowArrivals, window * logged) * entry
                                               : 2.0 * kWindowArrivals * entry)
                            : threads > 1 ? threads * kLoggedRays * logged * entry
                                          : 0.0;
        tracing = std::max(tracing, rays * sizeof(TVector) + logs);
    }
    const size_t busy = std::min<size_t>(threads, pairs.size());
    std::partial_sort(pairs.begin(), pairs.begin() + busy, pairs.end(), std::greater<double>());
    double clustering = 0.0;
    for (size_t k = 0; k < busy; k++) clustering += pairs[k];
    return std::max(tracing, clustering);
}

double TRoom::ProgramBytes() const {
    double bytes = kProgramBytes;
    for (unsigned int p = 0; p < NumPlanes; p++) {
        const double triangles = plane[p]->NumTriang;
        bytes += kPlaneBytes + kTriangleBytes * triangles;
        if (plane[p]->NumTriang > kGridTriangles) bytes += kGridBytes + kGridTriangleBytes * triangles;
    }
    return bytes;
}

unsigned int TRoom::RecordingSamples(unsigned int s) const {
    // A source without a recording is auralized with a unit impulse of the
    // response's length.
    if (!source[s]->SoundFileFlag) return MaxLength;
    WaveHeader h;
    std::string error;
    if (!wavReadHeader(source[s]->SoundFile.c_str(), h, error) || h.NumCh == 0) return MaxLength;
    return h.NumSamples;
}

double TRoom::AudioBytes() const {
    if (!AuralizationFlag) return 0.0;
    // One pair at a time: its recording, the convolution per channel, the
    // interleaved copy that is written and the three transforms of the
    // convolution; then per receiver the pair files of every source read
    // back and their mix.
    std::vector<double> samples(NumSources);
    for (unsigned int s = 0; s < NumSources; s++) samples[s] = RecordingSamples(s);
    double pairs = 0.0, mixes = 0.0;
    for (unsigned int r = 0; r < NumReceivers; r++) {
        const double ch = receiver[r]->GetNumChannels();
        double files = 0.0, longest = 0.0;
        for (unsigned int s = 0; s < NumSources; s++) {
            const double L = samples[s], out = L + MaxLength - 1.0;
            const unsigned shorter = (unsigned)std::min<double>(L, MaxLength), longer = (unsigned)std::max<double>(L, MaxLength);
            const double transforms = 3.0 * FFTFiltSize(shorter, longer) * 2.0 * sizeof(double);
            pairs = std::max(pairs, sizeof(float) * (L + 2.0 * ch * out) + transforms);
            files += sizeof(float) * ch * out;
            longest = std::max(longest, out);
        }
        mixes = std::max(mixes, files + sizeof(float) * ch * longest);
    }
    return std::max(pairs, mixes);
}

double TRoom::RunMemoryBytes() const {
    return ProgramBytes() + ResponseBytes() + std::max(RayBytes(), AudioBytes());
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
    const double planes = ProgramBytes(), responses = ResponseBytes(), rays = RayBytes(), audio = AudioBytes();
    const double have = MemoryForRun(), need = planes + responses + std::max(rays, audio);
    if (have <= 0.0 || need <= have) return true;
    const double GiB = 1073741824.0;
    char text[1024];
    if (audio > rays) {
        // The longest recording of a source.
        unsigned int which = 0;
        for (unsigned int s = 1; s < NumSources; s++)
            if (RecordingSamples(s) > RecordingSamples(which)) which = s;
        snprintf(text, sizeof text,
                 "Auralization needs too much memory: the recording %s of source %u (%1.0f s) with %u receiver(s) "
                 "would need %1.1f GiB of memory (%1.1f GiB for the audio, %1.1f GiB for the responses, %1.1f GiB "
                 "for the program and the planes), and this machine has %1.1f GiB available.\n"
                 "Use a shorter recording or turn AURALIZATION off: nothing was started.\n",
                 source[which]->SoundFileFlag ? source[which]->SoundFile.c_str() : "(none)", which + 1,
                 RecordingSamples(which) / FSample, NumReceivers, need / GiB, audio / GiB, responses / GiB,
                 planes / GiB, have / GiB);
    } else if (planes > rays) {
        unsigned long long triangles = 0;
        for (unsigned int p = 0; p < NumPlanes; p++) triangles += plane[p]->NumTriang;
        snprintf(text, sizeof text,
                 "The room is too large for this machine: its %u planes (%llu triangles) with the run would need "
                 "%1.1f GiB of memory (%1.1f GiB for the program and the planes, %1.1f GiB for the rays, %1.1f GiB "
                 "for the responses), and this machine has %1.1f GiB available.\n"
                 "Simplify the room's geometry: nothing was started.\n",
                 NumPlanes, triangles, need / GiB, planes / GiB, rays / GiB, responses / GiB, have / GiB);
    } else {
        unsigned int most = 0, which = 0;
        for (unsigned int s = 0; s < NumSources; s++)
            if (source[s]->NumberOfRays > most) most = source[s]->NumberOfRays, which = s;
        snprintf(text, sizeof text,
                 "Too many rays: %u rays of source %u would need %1.1f GiB of memory (%1.1f GiB for the rays and "
                 "their early arrivals, %1.1f GiB for the responses, %1.1f GiB for the program and the planes), and "
                 "this machine has %1.1f GiB available.\n"
                 "Lower the number of rays: nothing was started.\n",
                 most, which + 1, need / GiB, rays / GiB, responses / GiB, planes / GiB, have / GiB);
    }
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
    ForgetLeftRunFolder();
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
    if (!RunFitsInMemory() || !RunFitsOnDisk()) return false;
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
