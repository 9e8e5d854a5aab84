// Clustering of a pair's early reflections: arrivals of one reflection order
// that come within a few samples of each other from close directions are
// replaced by one representative carrying the group's summed energy.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FileCloser.h"
#include "MathFunctions.h"
#include "TRay.h"
#include "TResult.h"
#include "WorkFolder.h"
#include "util.h"

namespace {

// Lines read back between two checks of the run flag.
const unsigned kLinesPerCheck = 4096;

// Number of lines of an open file (a last line without "\n" counts); the
// read position is kept. Asks stopped every few thousand lines; once it
// says stop, the count is cut short.
unsigned CountLines(FILE* f, unsigned* fieldsOfFirstLine, const std::function<bool()>& stopped) {
    const long pos = ftell(f);
    rewind(f);
    unsigned lines = 0, fields = 0;
    bool inLine = false, inField = false;
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n') {
            if (inLine && ++lines % kLinesPerCheck == 0 && stopped()) break;
            inLine = inField = false;
            continue;
        }
        inLine = true;
        const bool blank = std::isspace(c) != 0;
        if (!blank && !inField && lines == 0) fields++;
        inField = !blank;
    }
    if (inLine) lines++;
    fseek(f, pos, SEEK_SET);
    if (fieldsOfFirstLine) *fieldsOfFirstLine = fields;
    return lines;
}

// The records of a ray file by line number.
class EarlyRecords {
public:
    explicit EarlyRecords(unsigned bands) : bands(bands) {}
    unsigned Size() const { return count; }
    // keeps: writing the record as a ray line and reading it back would
    // change nothing.
    void Add(const TRay& ray, bool keeps) {
        // Kept in chunks, so that growing never copies what is stored.
        if (count % kChunk == 0) {
            chunks.emplace_back();
            chunks.back().heads.reserve(kChunk);
            chunks.back().spectra.reserve((size_t)kChunk * bands);
        }
        Chunk& c = chunks.back();
        c.heads.push_back({ray.index, ray.fatordist, ray.dir, ray.startDir, ray.reflections, ray.GetId(), keeps});
        c.spectra.insert(c.spectra.end(), ray.spectrum, ray.spectrum + bands);
        count++;
    }
    bool Keeps(unsigned line) const { return chunks[line / kChunk].heads[line % kChunk].keeps; }
    void Get(unsigned line, TRay& ray) const {
        const Chunk& c = chunks[line / kChunk];
        const Head& h = c.heads[line % kChunk];
        ray.index = h.index;
        ray.fatordist = h.fatordist;
        ray.dir = h.dir;
        ray.startDir = h.startDir;
        ray.reflections = h.reflections;
        ray.SetId(h.id);
        ray.SetSpectrum(c.spectra.data() + (size_t)(line % kChunk) * bands);
    }

private:
    static constexpr unsigned kChunk = 4096;
    struct Head {
        unsigned index;
        float fatordist;
        TDirection dir, startDir;
        int reflections, id;
        bool keeps;
    };
    struct Chunk {
        std::vector<Head> heads;
        std::vector<float> spectra;
    };
    unsigned bands;
    unsigned count = 0;
    std::vector<Chunk> chunks;

public:
    static constexpr size_t kHeadBytes = sizeof(Head);
};

}  // namespace

double TResult::EarlyArrivalBytes(unsigned bands) {
    // The lists of the orders grow by doubling: up to twice their entries.
    return (double)EarlyRecords::kHeadBytes + (double)bands * sizeof(float) + 2.0 * sizeof(TSubRay);
}

int TResult::ElementoTemGrupo(int** grupo, unsigned grupos_criados, unsigned elem) {
    for (unsigned g = 0; g < grupos_criados; g++)
        if (grupo[g][elem]) return (int)g;
    return -1;
}

unsigned TResult::findPosMinFloat(const float* list, unsigned list_size) {
    unsigned pos = 0;
    for (unsigned k = 1; k < list_size; k++)
        if (list[k] < list[pos]) pos = k;
    return pos;
}

void TResult::showgrupos(int** grupo, unsigned grupos_criados, unsigned NE) {
    utilPrintf("=========================================================\n");
    for (unsigned g = 0; g < grupos_criados; g++) {
        utilPrintf("grupo [%.2d] = ", g);
        for (unsigned e = 0; e < NE; e++)
            if (grupo[g][e]) utilPrintf("%.3d ", e);
        utilPrintf("\n");
    }
}

float TResult::getMaxFatorDist(const TSubRay* subset, unsigned NE) {
    float best = 0.0f;
    for (unsigned k = 0; k < NE; k++)
        if (subset[k].fatordist > best) best = subset[k].fatordist;
    return best;
}

unsigned TResult::getIndiceMaxFatorDist(const TSubRay* subset, unsigned NE) {
    float best = 0.0f;
    unsigned pos = 0;
    for (unsigned k = 0; k < NE; k++)
        if (subset[k].IsValid() && subset[k].fatordist > best) {
            best = subset[k].fatordist;
            pos = k;
        }
    return pos;
}

std::vector<unsigned> TResult::ClusterBlockStarts(const std::vector<TSubRay>& sorted) {
    // A block holds arrivals within 10 samples of its first one: dense
    // arrivals, each a few samples after the last, must not chain into one
    // block whose groups would gather energy from far apart in time at one
    // representative's sample.
    std::vector<unsigned> starts;
    unsigned first = 0;
    for (unsigned k = 0; k < sorted.size(); k++)
        if (k == 0 || sorted[k].index > first + 10) {
            starts.push_back(k);
            first = sorted[k].index;
        }
    starts.push_back((unsigned)sorted.size());
    return starts;
}

void TResult::CopyClusterHit(unsigned line, int count, const TRay& ray) {
    if (!HitFileCreated || HitFile == nullptr || EarlyHitFile == nullptr) return;
    if (line < EarlyHitLines) {
        CopyHit(line, count);
        return;
    }
    // The direct sound has no line in the early hit file: it reached the
    // receiver without reflection, so its factor is 1 and no layer was hit.
    fprintf(HitFile, "%d %f %f %d %f ", (int)ray.index, (double)ray.dir.azim, (double)ray.dir.elev, count, 1.0);
    for (unsigned k = 0; k < EarlyHitLayers; k++) fprintf(HitFile, "%d ", 0);
    fputc('\n', HitFile);
    CheckWritten(HitFile, HitFileName);
}

bool TResult::Cluster() {
    bool earlyHolds = false;
    if (EarlyRayFile != nullptr) {
        fflush(EarlyRayFile);
        earlyHolds = ftell(EarlyRayFile) > 0;
    }
    if (EarlyRefCount == 0) {
        // No direct sound was counted: the response is measured from its
        // first arrival (see ProcessDirectSound).
        MeasureFromFirstArrival(MinFirstIndex);
        // Without a direct sound nothing was counted, but the early
        // reflections on file still belong to the response.
        if (!earlyHolds) return true;
        utilPrintf("Warning: no direct sound counted; clustering the early reflections on file.\n");
    }

    if (EarlyRayFile != nullptr) CloseWritten(EarlyRayFile, EarlyFileName);
    // Asked through the long loops of the step: a stop ends them within a
    // few thousand lines or direction pairs.
    bool stopped = StopRequested();
    const std::function<bool()> stopCheck = [this, &stopped] { return stopped = stopped || StopRequested(); };
    FilePtr early(utilOpenFile(EarlyFileName.c_str(), "rt"));
    EarlyHitLines = 0;
    EarlyHitLayers = 0;
    if (HitFileCreated) {
        CloseWritten(EarlyHitFile, EarlyHitFileName);
        EarlyHitFile = utilOpenFile(EarlyHitFileName.c_str(), "rt");
        if (EarlyHitFile != nullptr && !stopped) {
            unsigned fields = 0;
            EarlyHitLines = CountLines(EarlyHitFile, &fields, stopCheck);
            EarlyHitLayers = fields > 5 ? fields - 5 : 0;
        }
    }

    if (early && !stopped) {
        // One pass over the file: every line read once and kept. Lines are
        // numbered as they stand in the file (the early hit file follows that
        // order).
        EarlyRecords records(NumBands);
        std::map<int, std::vector<TSubRay>> byOrder;  // the entries of every order, in file order
        int maxRef = -1;
        {
            TRay ray(NumBands);
            std::string text;
            while (utilReadLine(early.get(), text)) {
                const unsigned number = records.Size();
                if (number % kLinesPerCheck == kLinesPerCheck - 1 && stopCheck()) break;
                const bool read = ray.ParseLine(text.data(), text.size()) == 1;  // a bad line is reported
                // A line that does not read is never looked up.
                records.Add(ray, read && ray.RoundTripKeeps(text.data(), text.size()));
                if (!read) continue;
                TSubRay s;
                s.index = ray.index;
                s.dir = ray.dir;
                s.fatordist = ray.fatordist;
                s.Reflections = (unsigned)ray.reflections;
                s.FileListIndex = number;
                s.SetId(ray.GetId());
                if (ray.reflections >= 0) byOrder[ray.reflections].push_back(s);
                if (ray.reflections > maxRef) maxRef = ray.reflections;
            }
        }
        if (HitFileCreated && EarlyHitFile != nullptr && !stopped) IndexEarlyHitLines(stopCheck);

        std::unique_ptr<TWorkFolder> folder;
        try {
            folder.reset(new TWorkFolder());
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("the clustering work folder cannot be made in " +
                                     TWorkFolder::ProductFolder().string() + ": " + e.what());
        }
        TRay ray(NumBands);
        std::vector<float> sums(NumBands);

        for (int REF = 0; REF <= maxRef && !stopped; REF++) {
            utilPrintf("\rClustering reflections of order %d ...", REF);
            std::vector<TSubRay> entries;
            auto found = byOrder.find(REF);
            if (found != byOrder.end()) entries.swap(found->second);
            if (entries.empty()) {
                utilPrintf(" - No rays of order %d for clustering\n", REF);
                continue;
            }
            // Arrivals alike in sample and direction by their rays' numbers
            // (a ray's own in the order it made them): the groups do not
            // depend on the order the rays were traced in.
            std::stable_sort(entries.begin(), entries.end(), [](const TSubRay& a, const TSubRay& b) {
                if (SubRayCmp_Index(a, b)) return true;
                if (SubRayCmp_Index(b, a)) return false;
                return a.GetId() < b.GetId();
            });
            const std::vector<unsigned> starts = ClusterBlockStarts(entries);

            for (size_t blk = 0; blk + 1 < starts.size() && !stopped; blk++) {
                if ((stopped = StopRequested())) break;
                const std::vector<TSubRay> block(entries.begin() + starts[blk], entries.begin() + starts[blk + 1]);
                if (block.size() == 1) {
                    records.Get(block[0].FileListIndex, ray);
                    CopyClusterHit(block[0].FileListIndex, 1, ray);
                    if (RayFile != nullptr && !ray.Save(RayFile)) CheckWritten(RayFile, RayFileName);
                    if (ray.index < DirectSoundIndex) DirectSoundIndex = ray.index;
                    continue;
                }
                const auto groups = ClusterGroups(block, nullptr, TClusterLimits(), stopCheck);
                if (stopped) break;
                for (size_t g = 0; g < groups.size(); g++) {
                    if ((stopped = StopRequested())) break;
                    // The members as a ray file of their own would give them
                    // back: rounded to the line's precision.
                    std::fill(sums.begin(), sums.end(), 0.0f);
                    float maxF = 0.0f;
                    unsigned best = 0, readBack = 0;
                    for (unsigned m : groups[g]) {
                        const unsigned line = block[m].FileListIndex;
                        records.Get(line, ray);
                        if (!records.Keeps(line) && ray.RoundTrip() != 1) break;
                        for (unsigned b = 0; b < NumBands; b++) sums[b] += ray.spectrum[b];
                        if (ray.fatordist > maxF) {
                            maxF = ray.fatordist;
                            best = readBack;
                        }
                        readBack++;
                    }
                    if (readBack == 0) continue;
                    // The first heaviest member, or the last one read when
                    // none weighs anything.
                    if (maxF <= 0.0f) best = readBack - 1;
                    const unsigned line = block[groups[g][best]].FileListIndex;
                    records.Get(line, ray);
                    if (!records.Keeps(line)) ray.RoundTrip();
                    ray.SetSpectrum(sums.data());
                    CopyClusterHit(line, (int)groups[g].size(), ray);
                    if (RayFile != nullptr && !ray.Save(RayFile)) CheckWritten(RayFile, RayFileName);
                }
            }
        }
        utilPrintf("\n");
    }

    CloseWritten(RayFile, RayFileName);
    RayFileOpen = 0;
    if (HitFileCreated) {
        CloseWritten(HitFile, HitFileName);
        // Open for reading by now.
        if (EarlyHitFile != nullptr) fclose(EarlyHitFile);
        EarlyHitFile = nullptr;
        HitFileCreated = 0;
        EarlyHitLineStarts.clear();
    }
    ClusterDone = !stopped;
    return ClusterDone;
}
