// The matrix of pair results: the room check that fits the response length
// to the scene, its creation for a run or a replay, and its release.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include "TGeneral.h"
#include "TParameters.h"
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

// Bytes that the clustering keeps per early arrival of a ray at a receiver
// (measured: the arrival read back from the early ray file and the lists
// it is sorted into).
const double kEarlyArrivalBytes = 84.0;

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

double TRoom::RayBytes() const {
    // The directions of one source at a time, and every pair's early
    // arrivals: a ray meets a receiver of radius r about once every
    // V / (pi r^2) metres of its way, up to the clustering distance or as
    // far as the response reaches.
    // Without a volume, that of the planes' box.
    const double volume = Volume > 0.0 ? (double)Volume : (double)GetMaxVolume();
    const double reach = (double)MaxLength / FSample * VSound;
    double directions = 0.0, arrivals = 0.0;
    for (unsigned int s = 0; s < NumSources; s++) {
        const unsigned int n = source[s]->NumberOfRays;
        const double rays = (double)TSource::GeodesicRayCount(n) + NumReceivers;
        directions = std::max(directions, rays * sizeof(TVector));
        if (!(volume > 0.0)) continue;
        for (unsigned int r = 0; r < NumReceivers; r++) {
            const double radius = receiver[r]->Radius;
            double way = reach;
            if (ClusterOrderGlobal < 0) way = std::min(way, DistanceForRayCount(n, radius));
            arrivals += rays * way * M_PI * radius * radius / volume * kEarlyArrivalBytes;
        }
    }
    return directions + arrivals;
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
    if (have <= 0.0 || responses + rays <= have) return true;
    unsigned int most = 0, which = 0;
    for (unsigned int s = 0; s < NumSources; s++)
        if (source[s]->NumberOfRays > most) most = source[s]->NumberOfRays, which = s;
    char text[640];
    snprintf(text, sizeof text,
             "Too many rays: %u rays of source %u would need %1.1f GiB of memory (%1.1f GiB for the rays and their "
             "early arrivals, %1.1f GiB for the responses), and this machine has %1.1f GiB available.\n"
             "Lower the number of rays: nothing was started.\n",
             most, which + 1, (responses + rays) / 1073741824.0, rays / 1073741824.0, responses / 1073741824.0,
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
