// Response calculation after tracing, the result files of a run, the
// replays of saved ray files and saved responses, and the report of planes
// that no ray hit.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "AtomicFile.h"
#include "TRoom.h"
#include "util.h"

namespace fs = std::filesystem;

std::string TRoom::PairFile(const char* format, unsigned int S, unsigned int R) const {
    char name[128];
    snprintf(name, sizeof name, format, (int)S + 1, (int)R + 1);
    return (fs::path(ProjectFolder) / name).string();
}

std::string TRoom::ReceiverFile(const char* format, unsigned int R) const {
    char name[128];
    snprintf(name, sizeof name, format, (int)R + 1);
    return (fs::path(ProjectFolder) / name).string();
}

bool TRoom::MatrixReady() const {
    return ResultsCreated && spcresult != nullptr && MatrixRows == NumReceivers && MatrixCols == NumSources;
}

bool TRoom::RequireMatrix() const {
    if (MatrixReady()) return true;
    ErrorMessage("Programming Error: ResultsCreate Function not Called!!!!");
    return false;
}

bool TRoom::RequirePairs() const {
    if (NumReceivers == 0) {
        ErrorMessage("No receiver was defined\nSimulation aborted!\n");
        return false;
    }
    if (NumSources == 0) {
        ErrorMessage("No source was defined\nSimulation aborted!\n");
        return false;
    }
    return true;
}

bool TRoom::ReceiverReady(unsigned int R) const {
    for (unsigned int S = 0; S < NumSources; S++)
        if (!spcresult[R][S]->ResponsesReady) return false;
    return true;
}

// ---------------------------------------------------------------- after tracing
void TRoom::ProcessEveryPair(const std::function<bool(TResult&)>& work) {
    ResumeRunning();
    PercentageStatus = 50.0f;
    RunStopped = false;
    if (MatrixReady()) {
        for (unsigned int S = 0; S < NumSources && !RunStopped; S++) {
            for (unsigned int R = 0; R < NumReceivers; R++) {
                printf("\n=========== Processing SRC [%.2d] - REC [%.2d] =============\n", S + 1, R + 1);
                const bool finished = work(*spcresult[R][S]);
                if (finished)
                    PercentageStatus =
                        50.0f + 50.0f * (float)(S * NumReceivers + R + 1) / (float)(NumSources * NumReceivers);
                // A stop after the last pair has interrupted nothing.
                if (!finished || (!IsRunning && PercentageStatus < 100.0f)) {
                    // The caller asked for it: told, not an error.
                    printf("\nInterrupted by the user! Results not calculated!!\n");
                    RunStopped = true;
                    break;
                }
            }
        }
    }
    IsRunning = false;
}

void TRoom::CalculateResponses() {
    ProcessEveryPair([this](TResult& pair) {
        // The run flag is checked between the steps, and within the
        // clustering and the synthesis: a stop ends the pair at its next
        // step, without a response.
        pair.ProcessDirectSound((int)NumPlaneLayers);
        if (!IsRunning) return false;
        pair.WatchRunFlag(&IsRunning);
        printf("\rClustering early reflections up order %d:\n", (int)pair.ClusterOrder);
        bool finished = pair.Cluster();
        if (finished) {
            printf(" Done!\n");
            printf("Calculating impulse response:\n");
            finished = pair.GetImpulseResponses();
        }
        pair.WatchRunFlag(nullptr);
        pair.ResponsesReady = finished;
        return finished;
    });
}

void TRoom::CalculateResponsesFromRayFiles() {
    if (!RequireMatrix()) return;
    for (unsigned int S = 0; S < NumSources; S++) {
        for (unsigned int R = 0; R < NumReceivers; R++) {
            TResult* pair = spcresult[R][S];
            printf("=========== Processing SRC [%.2d] - REC [%.2d] =============\n", S + 1, R + 1);
            const std::string rays = PairFile("RAYS-S%.3d-R%.3d.txt", S, R);
            if (!utilFileExist(rays.c_str())) {
                ErrorMessage("Ray file %s not found: no response for this pair.\n", rays.c_str());
                continue;
            }
            printf("Calculating impulse responses: \n");
            pair->GetImpulseResponsesfromRAYS(rays.c_str());
            printf("Calculating acoustic parameters ... ");
            pair->GetMonoParams();
            printf(" Done!\n");
            pair->ResponsesReady = true;
        }
    }
}

// ---------------------------------------------------------------- result files
void TRoom::SaveResults() {
    // The worker writes the matrix until it has ended.
    WaitSimulation();
    if (NumReceivers != 0 && NumSources != 0) {
        if (!MatrixReady()) {
            ErrorMessage("No results to save: the result matrix does not exist.\n");
            return;
        }
        unsigned int missing = 0;
        for (unsigned int R = 0; R < NumReceivers; R++)
            for (unsigned int S = 0; S < NumSources; S++) {
                if (spcresult[R][S]->ResponsesReady)
                    spcresult[R][S]->SaveGlobalIR(PairFile("S%.3d-R%.3d.txt", S, R).c_str());
                else
                    missing++;
            }
        if (missing > 0)
            printf("%u source-receiver pairs have no calculated response: nothing is saved from them.\n", missing);

        for (unsigned int R = 0; R < NumReceivers; R++)
            for (unsigned int S = 0; S < NumSources; S++) {
                if (!spcresult[R][S]->ResponsesReady) continue;
                printf("Calculating acoustic parameters ... (S%.3d-R%.3d)\r", S + 1, R + 1);
                spcresult[R][S]->GetMonoParams();
                spcresult[R][S]->SaveParams(PairFile("PARAMS-S%.3d-R%.3d.txt", S, R).c_str());
            }

        const TResultParam block = MakeResultParam();
        bool allReady = true;
        for (unsigned int R = 0; R < NumReceivers; R++) {
            if (!ReceiverReady(R)) {
                allReady = false;
                printf("PARAMS-SALL-R%.3d.txt not written: a pair of this receiver has no response.\n", R + 1);
                continue;
            }
            TResult mix(&block, receiver[R], source[0]);
            printf("Calculating acoustic parameters ... (SALL-R%.3d)\r", R + 1);
            unsigned int direct = mix.GetMaxLength();
            for (unsigned int S = 0; S < NumSources; S++) {
                const TResult* pair = spcresult[R][S];
                const unsigned int len = std::min(mix.GetMaxLength(), pair->GetMaxLength());
                for (unsigned int c = 0; c < mix.GetNumChannels() && c < pair->GetNumChannels(); c++)
                    for (unsigned int n = 0; n < len; n++) mix.globalIR[c][n] += pair->globalIR[c][n];
                if (pair->GetDirectSoundIndex() < direct) direct = pair->GetDirectSoundIndex();
            }
            mix.SetDirectSoundIndex(direct);
            mix.GetMonoParams();
            mix.SaveParams(ReceiverFile("PARAMS-SALL-R%.3d.txt", R).c_str());
        }

        if (allReady) {
            printf("Calculating acoustic parameters ... (SALL-RALL)\r");
            unsigned int widest = 0;
            for (unsigned int R = 1; R < NumReceivers; R++)
                if (receiver[R]->GetNumChannels() > receiver[widest]->GetNumChannels()) widest = R;
            TResult all(&block, receiver[widest], source[0]);
            const unsigned int L = all.GetMaxLength();
            if (all.GetNumChannels() > 0 && L > 0) {
                std::vector<float>& sum = all.globalIR[0];
                for (unsigned int R = 0; R < NumReceivers; R++)
                    for (unsigned int S = 0; S < NumSources; S++) {
                        const TResult* pair = spcresult[R][S];
                        const unsigned int len = std::min(L, pair->GetMaxLength());
                        for (unsigned int c = 0; c < pair->GetNumChannels(); c++)
                            for (unsigned int n = 0; n < len; n++) sum[n] += pair->globalIR[c][n];
                    }
                for (unsigned int c = 1; c < all.GetNumChannels(); c++) all.globalIR[c] = sum;
                all.SetDirectSoundIndex(utilGetMaxIndex(sum.data(), L));
            }
            all.GetMonoParams();
            all.SaveParams((fs::path(ProjectFolder) / "PARAMS-SALL-RALL.txt").string().c_str());
            printf("Calculating acoustic parameters ... Done!             \n");
        }
    }
    if (AuralizationFlag) {
        Auralization();
        SaveImpRespWAV();
    }
}

// ---------------------------------------------------------------- replays
namespace {

// Reads a pair's saved response. The file holds no direct-sound sample:
// it is taken as the response's onset, the first sample within 20 dB of the
// peak, so that C80 and D50 are measured from the direct sound as in the run
// that wrote the file (not from sample 0).
bool ReadPairResponse(TResult* pair, const std::string& file) {
    pair->ResponsesReady = pair->GetImpulseResponsesfromFile(file.c_str());
    if (!pair->ResponsesReady) return false;
    const unsigned int L = pair->GetMaxLength();
    float peak = 0.0f;
    for (const std::vector<float>& ch : pair->globalIR) peak = std::max(peak, utilGetMaxAbs(ch.data(), L));
    unsigned int onset = 0;
    if (peak > 0.0f) {
        for (onset = 0; onset < L; onset++) {
            bool reached = false;
            for (const std::vector<float>& ch : pair->globalIR) reached = reached || std::fabs(ch[onset]) >= 0.1f * peak;
            if (reached) break;
        }
    }
    pair->SetDirectSoundIndex(onset);
    return true;
}

}  // namespace

bool TRoom::ReadResultFromFiles() {
    if (!RequireMatrix()) return false;
    printf("Loading impulse responses: ...");
    bool all = NumSources > 0 && NumReceivers > 0;
    for (unsigned int S = 0; S < NumSources; S++)
        for (unsigned int R = 0; R < NumReceivers; R++)
            if (!ReadPairResponse(spcresult[R][S], PairFile("S%.3d-R%.3d.txt", S, R))) all = false;
    printf(" Done!\n");
    return all;
}

int TRoom::LoadResults() {
    if (NumSources == 0 || NumReceivers == 0) {
        ErrorMessage("Results file could not be loaded!");
        return -1;
    }
    if (!CreateResultsForReplay()) return -1;
    printf("Loading impulse responses: ... ");
    for (unsigned int S = 0; S < NumSources; S++)
        for (unsigned int R = 0; R < NumReceivers; R++) {
            TResult* pair = spcresult[R][S];
            if (ReadPairResponse(pair, PairFile("S%.3d-R%.3d.txt", S, R))) pair->GetMonoParams();
        }
    printf(" Done!\n");
    return 1;
}

bool TRoom::CheckSavedResults() const {
    if (NumSources == 0 || NumReceivers == 0) return false;
    for (unsigned int S = 0; S < NumSources; S++)
        for (unsigned int R = 0; R < NumReceivers; R++)
            if (!utilFileExist(PairFile("S%.3d-R%.3d.txt", S, R).c_str())) return false;
    return true;
}

bool TRoom::CreateResultsForReplay() {
    if (WorkerActive()) {
        ErrorMessage("A simulation is running: results cannot be created now.\n");
        return false;
    }
    ClearResults();
    CheckRoom();
    const TResultParam param = MakeResultParam();
    AllocateResults();
    for (unsigned int r = 0; r < NumReceivers; r++)
        for (unsigned int s = 0; s < NumSources; s++) {
            spcresult[r][s] = new TResult(&param, receiver[r], source[s]);
            spcresult[r][s]->SetNumRays(source[s]->NumberOfRays);
        }
    ResultsCreated = true;
    ResultSrc = NumSources;
    ResultRec = NumReceivers;
    return true;
}

// ---------------------------------------------------------------- report
void TRoom::ListDeathPlanes() {
    unsigned int count = 0;
    for (unsigned int p = 0; p < NumPlanes; p++)
        if (plane[p]->hits == 0) count++;
    if (count == 0) {
        printf("All planes reflected rays.\n");
        return;
    }
    printf("There are %d non-refleting planes!\nPlease see \"report.txt\" file.\n", (int)count);
    TAtomicFile report((fs::path(ProjectFolder) / "report.txt").string());
    FILE* f = report.Open();
    if (f == nullptr) return;
    fprintf(f, "Planes without reflections: %d\nIDs: ", (int)count);
    for (unsigned int p = 0; p < NumPlanes; p++)
        if (plane[p]->hits == 0) fprintf(f, "%d ", (int)p + 1);
    fprintf(f, "\n\n<NON REFLECTIVE PLANES>\n");
    for (unsigned int p = 0; p < NumPlanes; p++) {
        if (plane[p]->hits != 0) continue;
        plane[p]->WriteVertexes(f);
        const int layer = plane[p]->LayerID;
        fprintf(f, "%s\n", layer >= 0 && (unsigned int)layer < NumPlaneLayers ? planeLayer[layer].nome : "");
    }
    fprintf(f, "</NON REFLECTIVE PLANES>\n\n\n");
    report.Commit();
}
