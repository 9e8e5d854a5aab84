// The matrix of pair results: the room check that fits the response length
// to the scene, its creation for a run or a replay, and its release.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "TGeneral.h"
#include "TParameters.h"
#include "TRoom.h"
#include "util.h"

namespace fs = std::filesystem;

void TRoom::CheckRoom() {
    printf("Starting room check ... ");
    float dmax = 0.0f;
    unsigned int srcMax = 0, recMax = 0;
    for (unsigned int s = 0; s < NumSources; s++) {
        for (unsigned int r = 0; r < NumReceivers; r++) {
            const float d = (float)Module(receiver[r]->Position - source[s]->Position);
            if (d > dmax) {
                dmax = d;
                srcMax = s;
                recMax = r;
            }
        }
    }
    if (VSound * ((float)MaxLength / FSample) < dmax) {
        printf("Propagation time between Source[%d]-Receiver[%d] greater than IR length (%1.2f m <=> %1.2f sec)!\n",
               srcMax + 1, recMax + 1, dmax, dmax / VSound);
        const float seconds = (dmax + 1.0f) / VSound;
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
    spcresult = new TResult**[NumReceivers];
    for (unsigned int r = 0; r < NumReceivers; r++) {
        spcresult[r] = new TResult*[NumSources];
        for (unsigned int s = 0; s < NumSources; s++) spcresult[r][s] = nullptr;
    }
    MatrixRows = NumReceivers;
    MatrixCols = NumSources;
}

bool TRoom::CreateResults() {
    if (WorkerActive()) {
        ErrorMessage("A simulation is running: results cannot be created now.\n");
        return false;
    }
    ClearResults();
    RunFailed = false;
    // The ray files are made anew: the record of the run that wrote the old
    // ones no longer describes them.
    std::error_code ec;
    fs::remove(RayRecordFile(), ec);
    CheckRoom();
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

    const std::string rays = (fs::path(ProjectFolder) / "RAYS").string();
    const std::string hits = (fs::path(ProjectFolder) / "HITS").string();
    for (unsigned int r = 0; r < NumReceivers; r++) {
        for (unsigned int s = 0; s < NumSources; s++) {
            if (ClusterOrderGlobal < 0) {
                const float nrays = (float)source[s]->NumberOfRays;
                const float d = DistanceForRayProb(1.0f / nrays, receiver[r]->GetRadius());
                const double samples = FSample * (d / VSound);
                printf("Max. Effective Raytracing Distance for src[%d]-rec[%d] is %1.2f m (%1.2f sec, %d samples)\n",
                       s + 1, r + 1, d, d / VSound, std::fabs(samples) < 2e9 ? (int)samples : -1);
                // Without a mean free path the order cannot follow from the
                // distance: every reflection is then late.
                const double order = usableMFP ? std::trunc(d / MeanFreePath) : 0.0;
                param.FirstROrder = (std::isfinite(order) && order < 2147483647.0 && order >= 0.0) ? (int)order : 0;
            } else {
                param.FirstROrder = ClusterOrderGlobal;
            }
            printf("Setting S[%.3d]-R[%.3d] maximum reflection order for clustering to %d\n", s + 1, r + 1,
                   param.FirstROrder);
            spcresult[r][s] = NewPairResult(param, r, s);
            if (HitFilesFlag) spcresult[r][s]->CreateHitFile((int)s, (int)r, hits.c_str());
            spcresult[r][s]->CreateRayFile((int)s, (int)r, rays.c_str());
        }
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
    ClearResults();
    // The run lengthened its responses as the room check does.
    CheckRoom();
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
    ResultsCreated = true;
    return true;
}

void TRoom::ClearResults() {
    // The worker writes into the matrix until it has ended.
    WaitSimulation();
    if (!ResultsCreated || !spcresult) {
        ResultsCreated = false;
        return;
    }
    for (unsigned int r = 0; r < MatrixRows; r++) {
        for (unsigned int s = 0; s < MatrixCols; s++) delete spcresult[r][s];
        delete[] spcresult[r];
    }
    delete[] spcresult;
    spcresult = nullptr;
    MatrixRows = MatrixCols = 0;
    ResultsCreated = false;
    ResultSrc = 0;
    ResultRec = 0;
}
