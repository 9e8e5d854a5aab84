// Response calculation after tracing, the result files of a run, the
// replays of saved ray files and saved responses, and the report of planes
// that no ray hit.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "ConfigText.h"
#include "FileChecksum.h"
#include "PairFileName.h"
#include "TParameters.h"
#include "TRoom.h"
#include "ThreadPool.h"
#include "util.h"

namespace fs = std::filesystem;

std::string TRoom::PairFile(const char* prefix, unsigned int S, unsigned int R, const char* tail) const {
    return (fs::path(ProjectFolder) / PairFileName(prefix, (int)S, (int)R, tail)).string();
}

std::string TRoom::RunPairFile(const char* prefix, unsigned int S, unsigned int R, const char* tail) const {
    return RunFilePath(PairFileName(prefix, (int)S, (int)R, tail));
}

std::string TRoom::ReceiverFile(const char* format, unsigned int R) const {
    char name[128];
    snprintf(name, sizeof name, format, (int)R + 1);
    return RunFilePath(name);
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
unsigned int TRoom::RunThreads() const { return Threads != 0 ? Threads : RunThreadCount(); }

bool TRoom::ProcessEveryPair(const std::function<bool(TResult&)>& work) {
    ResumeRunning();
    PercentageStatus = 50.0f;
    RunStopped = false;
    ClearWriteStop();
    bool complete = false;
    if (MatrixReady()) {
        const unsigned int pairs = NumSources * NumReceivers;
        const unsigned int threads = std::min(RunThreads(), pairs);
        // A pair whose file cannot be written ends the phase: the pairs
        // under way stop at their next step, no further pair starts.
        const std::function<bool(TResult&)> writing = [this, &work](TResult& pair) {
            const bool finished = work(pair);
            if (pair.WriteFailedFile().empty()) return finished;
            StopForWriting(pair);
            IsRunning = false;
            return false;
        };
        try {
            const unsigned int done =
                threads > 1 ? ProcessPairsInParallel(writing, threads) : ProcessPairsInTurn(writing);
            complete = done == pairs;
        } catch (const std::exception& e) {
            fflush(stdout);
            FailRun(e);
            return false;
        }
        if (FailForWriting()) return false;
        if (RunStopped) {
            // The caller asked for it: told, not an error.
            printf("\nInterrupted by the user! Results not calculated!!\n");
        }
    }
    IsRunning = false;
    return complete;
}

bool TRoom::PairDone(unsigned int k, bool finished) {
    if (finished) PercentageStatus = 50.0f + 50.0f * (float)(k + 1) / (float)(NumSources * NumReceivers);
    // A stop after the last pair has interrupted nothing.
    return finished && !(!IsRunning && PercentageStatus < 100.0f);
}

unsigned int TRoom::ProcessPairsInTurn(const std::function<bool(TResult&)>& work) {
    unsigned int done = 0;
    for (unsigned int k = 0; k < NumSources * NumReceivers; k++) {
        const unsigned int S = k / NumReceivers, R = k % NumReceivers;
        utilPrintf("\n=========== Processing SRC [%.2d] - REC [%.2d] =============\n", S + 1, R + 1);
        const bool finished = work(*spcresult[R][S]);
        if (finished) done++;
        if (!PairDone(k, finished)) {
            RunStopped = true;
            break;
        }
    }
    return done;
}

// The pairs in their order go to whichever thread is free; each pair's text
// is captured, and the pairs are handed over in order (their text printed,
// the progress raised) by whichever thread finds the next one done. A stop
// lets no further pair start and cuts the pairs under way short at their
// next step; they are handed over, in order, before the interruption is
// told. The run's text thus reads as one thread's.
unsigned int TRoom::ProcessPairsInParallel(const std::function<bool(TResult&)>& work, unsigned int threads) {
    const unsigned int pairs = NumSources * NumReceivers;
    enum : char { kWaiting, kFinished, kCut, kFailed };
    std::vector<std::unique_ptr<TOutputCapture>> text(pairs);
    std::vector<char> state(pairs, kWaiting);  // under handOver
    std::atomic<unsigned int> next{0};
    std::mutex handOver;
    unsigned int handed = 0;  // pairs handed over, under handOver
    bool going = true;        // no stop seen at a hand-over, under handOver
    std::atomic<bool> skipped{false};  // a pair was not started for a stop
    // Hands over the pairs done that follow the last one handed over; at
    // the end also those after pairs that never started.
    auto handDone = [&](bool end) {
        for (; handed < pairs; handed++) {
            if (state[handed] == kWaiting) {
                if (end) continue;
                break;
            }
            text[handed]->Flush();
            text[handed].reset();
            if (state[handed] != kFailed && !PairDone(handed, state[handed] == kFinished)) going = false;
        }
    };
    TThreadPool pool(threads);
    try {
        pool.Run([&](unsigned int) {
            for (;;) {
                if (pool.Failed()) return;
                // As one thread would: the first pair always, a further one
                // only while the run goes on.
                const unsigned int k = next++;
                if (k >= pairs) return;
                if (k > 0 && !IsRunning) {
                    skipped = true;
                    return;
                }
                const unsigned int S = k / NumReceivers, R = k % NumReceivers;
                text[k].reset(new TOutputCapture);
                text[k]->Open();
                utilPrintf("\n=========== Processing SRC [%.2d] - REC [%.2d] =============\n", S + 1, R + 1);
                bool finished = false;
                try {
                    finished = work(*spcresult[R][S]);
                } catch (...) {
                    text[k]->Close();
                    std::lock_guard<std::mutex> lock(handOver);
                    state[k] = kFailed;
                    throw;
                }
                text[k]->Close();
                std::lock_guard<std::mutex> lock(handOver);
                state[k] = finished ? kFinished : kCut;
                handDone(false);
            }
        });
    } catch (...) {
        handDone(true);
        throw;
    }
    handDone(true);
    if (!going || skipped) RunStopped = true;
    return (unsigned int)std::count(state.begin(), state.end(), (char)kFinished);
}

void TRoom::CalculateResponses() {
    const bool complete = ProcessEveryPair([this](TResult& pair) {
        // The run flag is checked between the steps, and within the
        // clustering and the synthesis: a stop ends the pair at its next
        // step, without a response.
        pair.ProcessDirectSound((int)NumPlaneLayers);
        if (!IsRunning) return false;
        pair.WatchRunFlag(&IsRunning);
        utilPrintf("\rClustering early reflections up order %d:\n", (int)pair.ClusterOrder);
        bool finished = pair.Cluster();
        if (finished) {
            utilPrintf(" Done!\n");
            utilPrintf("Calculating impulse response:\n");
            finished = pair.GetImpulseResponses();
        }
        pair.WatchRunFlag(nullptr);
        pair.ResponsesReady = finished;
        return finished;
    });
    // Only the ray files of a finished run are whole: only they may be
    // replayed.
    if (complete && SaveLateRaysFlag) WriteRayRecord();
}

// ---------------------------------------------------------------- ray-file replay
namespace {

const char* const kRecordTitle = "RAY FILES OF A FINISHED RUN";

// What a run decided that its ray files do not hold (see WriteRayRecord).
struct RayRecord {
    std::vector<unsigned> sourceRays;  // per source: rays traced
    std::vector<unsigned> order;       // per pair [S * receivers + R]: clustering order
    std::vector<unsigned> directRays;  // per pair: rays that made up the direct sound
    // The line (1-based) and text of each source's and each pair's entry.
    std::vector<size_t> sourceLine, pairLine;
    std::vector<std::string> lines;
    std::string checksum;  // of the file as read
};

// Reads the record of a run with the given source and receiver counts; on
// failure, why tells what is wrong with it.
bool ReadRayRecord(const std::string& file, unsigned sources, unsigned receivers, RayRecord& rec, std::string& why) {
    if (!utilFileExist(file.c_str())) {
        why = "No record of a finished run that saved its late rays (" + file + " not found)";
        return false;
    }
    TStreamSum sum;
    FILE* f = OpenSummed(file, "r", &sum);
    if (!f) {
        why = file + " cannot be read";
        return false;
    }
    std::string line;
    std::vector<std::string>& lines = rec.lines;
    while (utilReadLine(f, line)) lines.push_back(line);
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) {
        why = file + " cannot be read";
        return false;
    }
    if (sum.end) rec.checksum = sum.checksum;

    unsigned ns = 0, nr = 0;
    int used = 0;
    if (lines.size() < 2 || lines[0] != kRecordTitle ||
        sscanf(lines[1].c_str(), "SOURCES = %u RECEIVERS = %u%n", &ns, &nr, &used) != 2 || (size_t)used != lines[1].size()) {
        why = file + " is not a record of ray files";
        return false;
    }
    if (ns != sources || nr != receivers) {
        why = "The ray files were written for " + std::to_string(ns) + " source(s) and " + std::to_string(nr) +
              " receiver(s); the project has " + std::to_string(sources) + " and " + std::to_string(receivers);
        return false;
    }
    rec.sourceRays.assign(sources, 0);
    rec.order.assign((size_t)sources * receivers, 0);
    rec.directRays.assign((size_t)sources * receivers, 0);
    rec.sourceLine.assign(sources, 0);
    rec.pairLine.assign((size_t)sources * receivers, 0);
    std::vector<char> seenSource(sources, 0), seenPair((size_t)sources * receivers, 0);
    for (size_t k = 2; k < lines.size(); k++) {
        const char* text = lines[k].c_str();
        unsigned s = 0, r = 0, a = 0, b = 0;
        used = 0;
        if (sscanf(text, "S%u-R%u ORDER = %u DIRECT_RAYS = %u%n", &s, &r, &a, &b, &used) == 4 &&
            (size_t)used == lines[k].size() && s >= 1 && s <= sources && r >= 1 && r <= receivers &&
            !seenPair[(size_t)(s - 1) * receivers + (r - 1)]) {
            const size_t pair = (size_t)(s - 1) * receivers + (r - 1);
            rec.order[pair] = a;
            rec.directRays[pair] = b;
            rec.pairLine[pair] = k + 1;
            seenPair[pair] = 1;
            continue;
        }
        used = 0;
        if (sscanf(text, "S%u RAYS = %u%n", &s, &a, &used) == 2 && (size_t)used == lines[k].size() && s >= 1 &&
            s <= sources && !seenSource[s - 1]) {
            rec.sourceRays[s - 1] = a;
            rec.sourceLine[s - 1] = k + 1;
            seenSource[s - 1] = 1;
            continue;
        }
        why = file + ": line " + std::to_string(k + 1) + " cannot be read";
        return false;
    }
    for (char seen : seenSource)
        if (!seen) {
            why = file + " lacks a source";
            return false;
        }
    for (char seen : seenPair)
        if (!seen) {
            why = file + " lacks a source-receiver pair";
            return false;
        }
    return true;
}

}  // namespace

std::string TRoom::RayRecordFile() const { return (fs::path(ProjectFolder) / "RAYS-INFO.txt").string(); }

// The clustering order of each pair (chosen from the mean free path when the
// order is automatic), the count of rays that made up each pair's direct
// sound and the ray count that each source was traced with.
void TRoom::WriteRayRecord() {
    // Saved with the run's ray files, which it describes; the record of the
    // results holds its checksum.
    RayRecordChecksum.clear();
    TAtomicFile record(RunFilePath("RAYS-INFO.txt"));
    FILE* f = record.Open();
    if (f == nullptr) {
        RunWriteFailed = true;
        return;
    }
    std::string text;
    char line[160];
    auto add = [&](int n) { text.append(line, (size_t)std::max(0, std::min(n, (int)sizeof line - 1))); };
    add(snprintf(line, sizeof line, "%s\nSOURCES = %u RECEIVERS = %u\n", kRecordTitle, NumSources, NumReceivers));
    for (unsigned int S = 0; S < NumSources; S++)
        add(snprintf(line, sizeof line, "S%.3u RAYS = %u\n", S + 1, source[S]->NumberOfRays));
    for (unsigned int S = 0; S < NumSources; S++)
        for (unsigned int R = 0; R < NumReceivers; R++) {
            const TResult* pair = spcresult[R][S];
            add(snprintf(line, sizeof line, "S%.3u-R%.3u ORDER = %u DIRECT_RAYS = %u\n", S + 1, R + 1,
                         pair->ClusterOrder, (unsigned)pair->DirectSoundRay->reflections));
        }
    fwrite(text.data(), 1, text.size(), f);
    if (!record.Commit()) {
        RunWriteFailed = true;
        return;
    }
    RayRecordChecksum = ChecksumOf(text);
}

void TRoom::ShareTracedRays(const RunRemarks& remarks) {
    if (!remarks.Stopped()) return;
    // The sources were traced one after the other.
    const std::vector<unsigned long long> launched = SourceRayCounts();
    unsigned long long planned = 0;
    for (unsigned long long rays : launched) planned += rays;
    if (planned != remarks.planned) return;
    unsigned long long left = remarks.traced;
    for (unsigned int S = 0; S < NumSources; S++) {
        const unsigned long long traced = std::min(left, launched[S]);
        left -= traced;
        for (unsigned int R = 0; R < NumReceivers; R++) {
            spcresult[R][S]->SetLaunchedRays((unsigned)launched[S]);
            spcresult[R][S]->SetTracedRays((unsigned)traced);
        }
    }
}

bool TRoom::CalculateResponsesFromRayFiles() {
    if (!RequireMatrix()) return false;
    const char* const untouched = "Nothing was recomputed: the saved results are left as they are.\n";
    const char* const needed = "A replay needs the ray files of a run that finished with SAVE_LATE_RAYS = 1.\n";
    // The sizes the ray files had when the results were saved, where the
    // record of the results holds them, and whether the run saved its late
    // rays, each pair's direct rays and the checksums of its files, where it
    // holds those.
    ResultRecord saved;
    if (!ReadResultRecord(saved)) saved = ResultRecord();
    // A ray files' record without results that say their late rays were
    // saved is another run's.
    if (saved.checked && !saved.lateRaysSaved) {
        ErrorMessage("No record of a finished run that saved its late rays: the record of the saved results %s says "
                     "that the run that made them did not save them.\n%s%s",
                     ResultRecordFile().c_str(), needed, untouched);
        return false;
    }
    // An older version's record does not say it; the project whose results
    // they are does (a change of its settings since the run is refused
    // before the replay comes here).
    if (!saved.checked && !SaveLateRaysFlag) {
        ErrorMessage("No record of a finished run that saved its late rays: the record of the saved results %s, "
                     "written by an older version, does not say whether the run that made them saved them, and %s "
                     "has SAVE_LATE_RAYS = 0.\n%s%s",
                     ResultRecordFile().c_str(), ProjectName.empty() ? "the project" : ProjectName.c_str(), needed,
                     untouched);
        return false;
    }
    RayRecord rec;
    std::string why;
    if (!ReadRayRecord(RayRecordFile(), NumSources, NumReceivers, rec, why)) {
        ErrorMessage("%s.\n%s%s", why.c_str(), needed, untouched);
        return false;
    }
    bool intact = true;
    // A file a replay reads is the one saved with the results.
    const auto changed = [&](const std::string& file, const std::string& checksum) {
        return RecordedFileMismatch(saved, fs::path(file).filename().string(), checksum);
    };
    const std::string recordChanged = changed(RayRecordFile(), rec.checksum);
    if (!recordChanged.empty()) {
        ErrorMessage("%s cannot be replayed: %s.\n", RayRecordFile().c_str(), recordChanged.c_str());
        intact = false;
    }
    // What the record says that the ray files do not hold is checked
    // against what they hold and against the results' own record.
    auto refuseLine = [&](size_t line, const std::string& what) {
        ErrorMessage("%s cannot be replayed: line %s (\"%s\") %s.\n", RayRecordFile().c_str(),
                     std::to_string(line).c_str(), rec.lines[line - 1].substr(0, 80).c_str(), what.c_str());
        intact = false;
    };
    for (unsigned int S = 0; S < NumSources; S++) {
        const unsigned int traced = TSource::GeodesicRayCount(source[S]->NumberOfRays);
        const bool sameRays = rec.sourceRays[S] == traced;
        if (!sameRays)
            refuseLine(rec.sourceLine[S], "does not match the results, which source " + std::to_string(S + 1) +
                                              " gave with " + std::to_string(traced) + " rays");
        // The direct rays of each pair are those the results' record holds;
        // without one, at most those that can reach the receiver.
        const std::vector<unsigned int> directMost = sameRays && !saved.checked
                                                         ? DirectRayCeiling(S)
                                                         : std::vector<unsigned int>(NumReceivers, UINT_MAX);
        for (unsigned int R = 0; R < NumReceivers; R++) {
            TResult* pair = spcresult[R][S];
            const std::string pairName = PairFileName("", (int)S, (int)R, "");
            std::map<int, unsigned long> orders[2];  // per file: lines of each reflection order
            bool filesWhole = true;
            for (const std::string* name : {&pair->GetRayFileName(), &pair->GetEarlyFileName()}) {
                if (!utilFileExist(name->c_str())) {
                    ErrorMessage("Ray file %s not found.\n%s", name->c_str(), untouched);
                    return false;
                }
                const bool late = name == &pair->GetRayFileName();
                std::string problem, checksum;
                unsigned long lines = 0;
                TRay::CheckRayFile(*name, NumBands, problem, lines, &orders[late ? 0 : 1], &checksum);
                for (const auto& files : saved.rayFiles) {
                    if (files.first != pairName || !problem.empty()) continue;
                    std::error_code ec;
                    const unsigned long long size = fs::file_size(*name, ec);
                    const unsigned long long expected = late ? files.second.first : files.second.second;
                    if (!ec && size != expected)
                        problem = "line " + std::to_string(lines + (size < expected ? 1 : 0)) + ": the file holds " +
                                  std::to_string(size) + " bytes, the run saved " + std::to_string(expected) +
                                  (size < expected ? " (it was cut)" : " (it was changed)");
                }
                if (problem.empty()) problem = changed(*name, checksum);
                if (!problem.empty()) {
                    ErrorMessage("Ray file %s cannot be replayed: %s.\n", name->c_str(), problem.c_str());
                    intact = false;
                    filesWhole = false;
                }
            }
            if (!filesWhole) continue;
            const size_t k = (size_t)S * NumReceivers + R;
            const std::map<int, unsigned long>& late = orders[0];
            const std::map<int, unsigned long>& early = orders[1];
            // The run saved arrivals up to the clustering order in the early
            // file and later ones in the late file, where the clustering adds
            // its groups of the early orders: no early arrival lies beyond the
            // order, and no late one between the early file's last order and
            // the order.
            const long long order = rec.order[k];
            const long long lastEarly = early.empty() ? -1 : early.rbegin()->first;
            const auto between = late.upper_bound((int)std::min<long long>(lastEarly, INT_MAX));
            if (lastEarly > order) {
                refuseLine(rec.pairLine[k], "does not match " + pair->GetEarlyFileName() + ", which holds arrivals of " +
                                                std::to_string(lastEarly) + " reflections");
            } else if (between != late.end() && between->first <= order) {
                refuseLine(rec.pairLine[k], "does not match " + pair->GetRayFileName() + ", which holds late arrivals of " +
                                                std::to_string(between->first) + " reflections");
            }
            // The direct sound is the early file's one line without reflections,
            // made of at least one ray and of no more than can reach the
            // receiver from the source.
            const auto direct = early.find(0);
            const unsigned long directLines = direct == early.end() ? 0 : direct->second;
            const unsigned directRays = rec.directRays[k];
            const bool recorded = saved.checked && k < saved.directRays.size();
            if (directLines > 1) {
                ErrorMessage("Ray file %s cannot be replayed: it holds %s direct-sound lines.\n",
                             pair->GetEarlyFileName().c_str(), std::to_string(directLines).c_str());
                intact = false;
            } else if ((directLines == 1) != (directRays > 0))
                refuseLine(rec.pairLine[k], "does not match " + pair->GetEarlyFileName() + ", which holds " +
                                                (directLines == 1 ? "a" : "no") + " direct sound");
            else if (recorded && directRays != saved.directRays[k])
                refuseLine(rec.pairLine[k], "does not match the results, whose direct sound at receiver " +
                                                std::to_string(R + 1) + " from source " + std::to_string(S + 1) +
                                                " was made of " + std::to_string(saved.directRays[k]) + " rays");
            else if (!recorded && directRays > directMost[R])
                refuseLine(rec.pairLine[k], "gives more direct rays than the " + std::to_string(directMost[R]) +
                                                " that can reach receiver " + std::to_string(R + 1) + " from source " +
                                                std::to_string(S + 1));
        }
    }
    if (!intact) {
        ErrorMessage("%s", untouched);
        return false;
    }
    for (unsigned int S = 0; S < NumSources; S++)
        for (unsigned int R = 0; R < NumReceivers; R++) {
            TResult* pair = spcresult[R][S];
            const size_t k = (size_t)S * NumReceivers + R;
            if (!pair->PrepareRayReplay(rec.order[k], rec.directRays[k])) {
                ErrorMessage("%s", untouched);
                return false;
            }
        }

    // The tracer left each source with the ray count it traced.
    for (unsigned int S = 0; S < NumSources; S++) source[S]->NumberOfRays = rec.sourceRays[S];
    if (saved.checked) ShareTracedRays(saved.remarks);
    for (unsigned int S = 0; S < NumSources; S++) {
        for (unsigned int R = 0; R < NumReceivers; R++) {
            TResult* pair = spcresult[R][S];
            utilPrintf("=========== Processing SRC [%.2d] - REC [%.2d] =============\n", S + 1, R + 1);
            utilPrintf("Calculating impulse responses: \n");
            pair->GetImpulseResponsesfromRAYS(pair->GetRayFileName().c_str());
            // Arrivals whose energies the float range barely holds give a
            // response whose parameters it cannot.
            for (unsigned int c = 0; c < pair->GetNumChannels(); c++) {
                unsigned loudest = 0;
                if (ResponseEnergyFits(pair->globalIR[c].data(), pair->GetMaxLength(), loudest)) continue;
                ErrorMessage("Ray file %s cannot be replayed: the response it gives is too large (its energy "
                             "overflows single precision).\n%s",
                             pair->GetRayFileName().c_str(), untouched);
                return false;
            }
            utilPrintf("Calculating acoustic parameters ... ");
            pair->GetMonoParams();
            utilPrintf(" Done!\n");
            pair->ResponsesReady = true;
        }
    }
    return true;
}

// ---------------------------------------------------------------- result files
namespace {

// The values of the tables that their responses were too short to give.
class ValuesLeftOut {
public:
    void Note(const std::string& table, const TResult& result) {
        const std::string never = result.ValuesLeftOut(true);
        if (!never.empty()) never_ += "  " + table + ": " + never + "\n";
        const std::string values = result.ValuesLeftOut();
        if (values.empty()) return;
        lines_ += "  " + table + ": " + values + "\n";
        bool atLeast = false;
        seconds_ = std::max(seconds_, result.LengthForValuesLeftOut(&atLeast));
        atLeast_ = atLeast_ || atLeast;
    }
    // What the user is told, with the MAX_TIME that would give them: the
    // length estimated from the decay seen, a fifth more as the decays of
    // a cut response read short, rounded up to a tenth of a second (half a
    // second from 1 s on) and longer than the response of this run; only
    // the least that could where the responses do not tell how long their
    // decay lasts.
    std::string Text(double maxTime) const {
        const std::string never =
            never_.empty() ? ""
                           : "No MAX_TIME gives these values, written as \"-\": a C80 whose late energy lies below "
                             "what the rays resolve (STOP_DECAY less 10 dB), a T20 or T30 more than 3 times the other "
                             "(a fit that the end of the decay broke).\n" +
                                 never_;
        if (lines_.empty()) return never;
        double wanted = std::max(1.2 * seconds_, maxTime + 0.01);
        const double step = wanted < 1.0 ? 0.1 : 0.5;
        wanted = std::ceil(wanted / step - 1e-9) * step;
        char line[200];
        if (atLeast_)
            snprintf(line, sizeof line,
                     "MAX_TIME = %g at least (the responses end before their decay shows how long it lasts; this run: "
                     "%g).\n",
                     wanted, maxTime);
        else
            snprintf(line, sizeof line,
                     "MAX_TIME = %g would hold them (estimated from the decay the responses show; this run: %g).\n",
                     wanted, maxTime);
        return "Values written as \"-\": the responses end before they hold them.\n" + lines_ + line + never;
    }

private:
    std::string lines_, never_;
    double seconds_ = 0.0;
    bool atLeast_ = false;
};

// The text of a file the run wrote (its lines ended by "\n").
bool ReadRunText(const std::string& name, std::string& text) {
    ConfigText file;
    if (!file.Load(name.c_str())) return false;
    for (const std::string& line : file.lines) text += line + "\n";
    return true;
}

}  // namespace

bool TRoom::SaveResults(bool listDeathPlanes, const std::function<bool()>& stillWanted) {
    if (!WriteResults(stillWanted)) return false;
    // A run that saves nothing writes no report either.
    if (listDeathPlanes && !ListDeathPlanes(!RunFolder.empty())) {
        DiscardRunFiles();
        ErrorMessage("The results were not saved: %s.\n", ProjectFolderAfterDiscard().c_str());
        return false;
    }
    if (stillWanted && !stillWanted()) {
        DiscardRunFiles();
        return false;
    }
    return CommitResults();
}

bool TRoom::WriteResults(const std::function<bool()>& stillWanted) {
    // The worker writes the matrix until it has ended.
    WaitSimulation();
    // Asked before each pair's response, table and audio: once it says no,
    // nothing more is computed or written.
    bool wanted = true;
    auto unwanted = [&] { return !(wanted = wanted && (!stillWanted || stillWanted())); };
    // Only a run that has responses to save replaces the results of earlier
    // runs (of whatever project) in the project folder; the files of a run
    // without any, or whose responses a stop cut short, are dropped, and the
    // folder stays as it was.
    bool fresh = false;
    if (MatrixReady() && !RunStopped)
        for (unsigned int R = 0; R < NumReceivers; R++)
            for (unsigned int S = 0; S < NumSources; S++) fresh = fresh || spcresult[R][S]->ResponsesReady;
    if (!fresh) {
        // Nothing of such a run reaches the project folder: without a run
        // folder its pairs' files would be written there one by one. A run
        // whose responses a stop cut short has not saved its results.
        DiscardRunFiles();
        return !RunStopped;
    }
    if (RunFolder.empty() && !OpenRunFolder(false))  // a replay's files
        return false;
    // A file of the run that was not written whole has been said; nothing of
    // the run is saved.
    // The first file that cannot be written (a full disk) ends the writing:
    // nothing of the run is saved then.
    bool whole = RunFilesWhole();
    const std::string remark = StopTableLine(SavedRemarks());
    ValuesLeftOut leftOut;
    if (whole && NumReceivers != 0 && NumSources != 0) {
        unsigned int missing = 0;
        for (unsigned int R = 0; R < NumReceivers && wanted && whole; R++)
            for (unsigned int S = 0; S < NumSources && whole && !unwanted(); S++) {
                if (spcresult[R][S]->ResponsesReady)
                    whole = spcresult[R][S]->SaveGlobalIR(RunPairFile("", S, R, ".txt").c_str()) && whole;
                else
                    missing++;
            }
        if (missing > 0 && wanted)
            utilPrintf("%u source-receiver pairs have no calculated response: nothing is saved from them.\n", missing);

        for (unsigned int R = 0; R < NumReceivers && wanted && whole; R++)
            for (unsigned int S = 0; S < NumSources && whole && !unwanted(); S++) {
                if (!spcresult[R][S]->ResponsesReady) continue;
                utilPrintf("Calculating acoustic parameters ... (S%.3d-R%.3d)\r", S + 1, R + 1);
                spcresult[R][S]->GetMonoParams();
                spcresult[R][S]->TableRemark = remark;
                whole = spcresult[R][S]->SaveParams(RunPairFile("PARAMS", S, R, ".txt").c_str()) && whole;
                leftOut.Note(PairFileName("PARAMS", (int)S, (int)R, ".txt"), *spcresult[R][S]);
            }

        const TResultParam block = MakeResultParam();
        bool allReady = true;
        for (unsigned int R = 0; R < NumReceivers && whole && !unwanted(); R++) {
            if (!ReceiverReady(R)) {
                allReady = false;
                utilPrintf("PARAMS-SALL-R%.3d.txt not written: a pair of this receiver has no response.\n", R + 1);
                continue;
            }
            TResult mix(&block, receiver[R], source[0]);
            utilPrintf("Calculating acoustic parameters ... (SALL-R%.3d)\r", R + 1);
            unsigned int direct = mix.GetMaxLength();
            // Without a direct sound from any source, the mix too is measured
            // from its first arrival.
            bool firstArrivals = true;
            for (unsigned int S = 0; S < NumSources; S++) {
                const TResult* pair = spcresult[R][S];
                const unsigned int len = std::min(mix.GetMaxLength(), pair->GetMaxLength());
                for (unsigned int c = 0; c < mix.GetNumChannels() && c < pair->GetNumChannels(); c++)
                    for (unsigned int n = 0; n < len; n++) mix.globalIR[c][n] += pair->globalIR[c][n];
                if (pair->GetDirectSoundIndex() < direct) direct = pair->GetDirectSoundIndex();
                firstArrivals = firstArrivals && pair->MeasuredFromFirstArrival();
            }
            if (firstArrivals)
                mix.MeasureFromFirstArrival(direct);
            else
                mix.SetDirectSoundIndex(direct);
            mix.GetMonoParams();
            mix.TableRemark = remark;
            whole = mix.SaveParams(ReceiverFile("PARAMS-SALL-R%.3d.txt", R).c_str(), false) && whole;
            leftOut.Note(fs::path(ReceiverFile("PARAMS-SALL-R%.3d.txt", R)).filename().string(), mix);
        }

        if (allReady && whole && !unwanted()) {
            utilPrintf("Calculating acoustic parameters ... (SALL-RALL)\r");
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
                // Measured from its peak; silence has none.
                all.SetDirectSoundIndex(utilGetMaxAbs(sum.data(), L) > 0.0f ? utilGetMaxIndex(sum.data(), L) : L);
            }
            all.GetMonoParams();
            all.TableRemark = remark;
            whole = all.SaveParams(RunFilePath("PARAMS-SALL-RALL.txt").c_str(), false) && whole;
            leftOut.Note("PARAMS-SALL-RALL.txt", all);
            utilPrintf("Calculating acoustic parameters ... Done!             \n");
        }
        // Told on the console and, for a run, in its room information.
        const std::string told = leftOut.Text((double)MaxLength / FSample);
        if (whole && wanted && !told.empty()) {
            utilPrintf("%s", told.c_str());
            const std::string info = RunFilePath("SIM-INFO.txt");
            std::error_code ec;
            if (!RunFolder.empty() && fs::is_regular_file(info, ec)) {
                std::string text;
                whole = ReadRunText(info, text) && SaveRunText("SIM-INFO.txt", text + "\n" + told);
            }
        }
    }
    if (whole && AuralizationFlag && !unwanted()) {
        whole = Auralization() && whole;
        if (whole && !unwanted()) whole = SaveImpRespWAV() && whole;
    }
    // Receivers that nothing reached, whatever the checks of the room let
    // through: told on the console and in the run's room information.
    const std::string unreached = whole && wanted ? UnreachedReceiversNotice() : std::string();
    if (!unreached.empty()) {
        utilPrintf("%s", unreached.c_str());
        whole = AppendRunInfo(unreached);
    }
    if (!wanted) {
        DiscardRunFiles();
        return false;
    }
    if (whole) whole = WriteResultRecord();
    if (!whole) {
        DiscardRunFiles();
        ErrorMessage("The results were not saved: %s.\n", ProjectFolderAfterDiscard().c_str());
    }
    return whole;
}

// ---------------------------------------------------------------- replays
namespace {

// Reads a pair's saved response. The file holds no direct-sound sample:
// it is taken as the response's onset, the first sample within 20 dB of the
// peak, so that C80 and D50 are measured from the direct sound as in the run
// that wrote the file (not from sample 0).
bool ReadPairResponse(TResult* pair, const std::string& file, std::string* problem = nullptr,
                      bool longerIsFault = true, std::string* checksum = nullptr) {
    pair->ResponsesReady = pair->GetImpulseResponsesfromFile(file.c_str(), problem, longerIsFault, checksum);
    if (!pair->ResponsesReady) return false;
    std::vector<const float*> channels;
    for (const std::vector<float>& ch : pair->globalIR) channels.push_back(ch.data());
    pair->SetDirectSoundIndex(ResponseOnset(channels.data(), (unsigned)channels.size(), pair->GetMaxLength()));
    return true;
}

}  // namespace

bool TRoom::ReadResultFromFiles() {
    if (!RequireMatrix()) return false;
    utilPrintf("Loading impulse responses: ...");
    bool all = NumSources > 0 && NumReceivers > 0;
    for (unsigned int S = 0; S < NumSources; S++)
        for (unsigned int R = 0; R < NumReceivers; R++) {
            const std::string file = PairFile("", S, R, ".txt");
            std::string problem, checksum;
            if (ReadPairResponse(spcresult[R][S], file, &problem, true, &checksum))
                problem = RecordedFileMismatch(ResultStamp, PairFileName("", (int)S, (int)R, ".txt"), checksum);
            else if (problem.empty())
                problem = "cannot be read";
            if (!problem.empty()) {
                ErrorMessage("Response %s cannot be replayed: %s.\n", file.c_str(), problem.c_str());
                all = false;
                continue;
            }
            // The direct sound is not traced again: its lines stay as saved,
            // and a pair whose table does not hold them is not replayed.
            const std::string table = PairFile("PARAMS", S, R, ".txt");
            if (!spcresult[R][S]->KeepDirectSoundLines(table.c_str(), &problem, &checksum)) {
                ErrorMessage("The direct sound of pair %s cannot be replayed: its table %s %s (a replay does not trace "
                             "again; it takes the direct sound from the table the run saved).\n",
                             PairFileName("", (int)S, (int)R, "").c_str(), table.c_str(), problem.c_str());
                all = false;
                continue;
            }
            problem = RecordedFileMismatch(ResultStamp, PairFileName("PARAMS", (int)S, (int)R, ".txt"), checksum);
            if (!problem.empty()) {
                ErrorMessage("Table %s cannot be replayed: %s.\n", table.c_str(), problem.c_str());
                all = false;
            }
        }
    utilPrintf(" Done!\n");
    if (!all) ErrorMessage("Nothing was replayed: the saved results are left as they are.\n");
    return all;
}

namespace {
// "S001-R002.txt (source 1, receiver 2)".
std::string PairNamed(unsigned int S, unsigned int R) {
    return PairFileName("", (int)S, (int)R, ".txt") + " (source " + std::to_string(S + 1) + ", receiver " +
           std::to_string(R + 1) + ")";
}
}  // namespace

int TRoom::LoadResults(std::vector<std::string>* problems) {
    if (problems) problems->clear();
    if (NumSources == 0 || NumReceivers == 0) {
        ErrorMessage("Results file could not be loaded!");
        return -1;
    }
    if (!CreateResultsForReplay()) return -1;
    utilPrintf("Loading impulse responses: ... ");
    for (unsigned int S = 0; S < NumSources; S++)
        for (unsigned int R = 0; R < NumReceivers; R++) {
            TResult* pair = spcresult[R][S];
            const std::string file = PairFile("", S, R, ".txt");
            std::string problem;
            std::error_code ec;
            if (fs::is_directory(file, ec)) {
                pair->ResponsesReady = false;
                problem = "a folder stands in the place of the file";
            } else if (!fs::exists(file, ec) && !ec) {
                // Named as the others are, not reported as a file that cannot
                // be opened.
                pair->ResponsesReady = false;
                problem = "the file is missing";
            } else if (ReadPairResponse(pair, file, &problem, false)) {
                // A pair without a direct sound is measured from the first
                // arrival that its table gives, as the run measured it; a
                // table that does not give it leaves the onset.
                pair->KeepDirectSoundLines(PairFile("PARAMS", S, R, ".txt").c_str());
                pair->GetMonoParams();
                continue;
            }
            if (problems) problems->push_back(PairNamed(S, R) + ": " + problem);
        }
    utilPrintf(" Done!\n");
    return 1;
}

bool TRoom::CheckSavedResults() const {
    return NumSources > 0 && NumReceivers > 0 && MissingSavedResults().empty();
}

std::vector<std::string> TRoom::MissingSavedResults() const {
    std::vector<std::string> missing;
    for (unsigned int S = 0; S < NumSources; S++)
        for (unsigned int R = 0; R < NumReceivers; R++)
            if (!utilFileExist(PairFile("", S, R, ".txt").c_str())) missing.push_back(PairNamed(S, R));
    return missing;
}

bool TRoom::CreateResultsForReplay() {
    if (WorkerActive()) {
        ErrorMessage("A simulation is running: results cannot be created now.\n");
        return false;
    }
    if (RefuseRenumberedElements()) return false;
    ClearResults();
    CheckRoom();
    if (!ResponsesFitInMemory()) return false;
    try {
        const TResultParam param = MakeResultParam();
        AllocateResults();
        for (unsigned int r = 0; r < NumReceivers; r++)
            for (unsigned int s = 0; s < NumSources; s++) spcresult[r][s] = NewPairResult(param, r, s);
    } catch (const std::bad_alloc&) {
        return CreationOutOfMemory();
    }
    ResultsCreated = true;
    ResultSrc = NumSources;
    ResultRec = NumReceivers;
    TakeOverResultStamp();
    return true;
}

// ---------------------------------------------------------------- report
bool TRoom::ListDeathPlanes(bool writeReport) {
    unsigned int count = 0;
    for (unsigned int p = 0; p < NumPlanes; p++)
        if (plane[p]->hits == 0) count++;
    if (count == 0) {
        utilPrintf("All planes reflected rays.\n");
        return true;
    }
    utilPrintf("There are %d non-refleting planes!\nPlease see \"report.txt\" file.\n", (int)count);
    if (!writeReport) return true;
    // With a pending run, the report goes with the results that run saves.
    TAtomicFile report(RunFilePath("report.txt"));
    FILE* f = report.Open();
    if (f == nullptr) return false;
    fprintf(f, "Planes without reflections: %d\nIDs: ", (int)count);
    for (unsigned int p = 0; p < NumPlanes; p++)
        if (plane[p]->hits == 0) fprintf(f, "%d ", (int)p + 1);
    fprintf(f, "\n\n<NON REFLECTIVE PLANES>\n");
    for (unsigned int p = 0; p < NumPlanes; p++) {
        if (plane[p]->hits != 0) continue;
        plane[p]->WriteVertexes(f);
        const int layer = plane[p]->LayerID;
        fprintf(f, "%s\n", layer >= 0 && (unsigned int)layer < NumPlaneLayers ? planeLayer[layer].nome.c_str() : "");
    }
    fprintf(f, "</NON REFLECTIVE PLANES>\n\n\n");
    return report.Commit();
}
