// Clustering of a pair's early reflections: arrivals of one reflection order
// that come within a few samples of each other from close directions are
// replaced by one representative carrying the group's summed energy.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MathFunctions.h"
#include "TRay.h"
#include "TResult.h"
#include "WorkFolder.h"
#include "util.h"

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr) fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Number of lines of an open file (a last line without "\n" counts); the
// read position is kept.
unsigned CountLines(FILE* f, unsigned* fieldsOfFirstLine) {
    const long pos = ftell(f);
    rewind(f);
    unsigned lines = 0, fields = 0;
    bool inLine = false, inField = false;
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n') {
            if (inLine) lines++;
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

}  // namespace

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
    printf("=========================================================\n");
    for (unsigned g = 0; g < grupos_criados; g++) {
        printf("grupo [%.2d] = ", g);
        for (unsigned e = 0; e < NE; e++)
            if (grupo[g][e]) printf("%.3d ", e);
        printf("\n");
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
    std::vector<unsigned> starts;
    for (unsigned k = 0; k < sorted.size(); k++)
        if (k == 0 || sorted[k].index > sorted[k - 1].index + 10) starts.push_back(k);
    starts.push_back((unsigned)sorted.size());
    return starts;
}

double TResult::ClusterThreshold(const std::vector<TDist>& sorted, unsigned& expected) {
    double threshold = 360.0;
    expected = 1;
    for (size_t k = 0; k + 1 < sorted.size(); k++) {
        const float gap = sorted[k + 1].dist - sorted[k].dist;
        if (gap > 10.0) {
            expected++;
            if (gap < threshold) threshold = gap;
        }
    }
    if (expected == 1 && !sorted.empty() && sorted.back().dist > 50.0) {
        threshold = 10.0;
        expected = 2;
    }
    return threshold;
}

std::vector<std::vector<unsigned>> TResult::ClusterGroups(const std::vector<TSubRay>& block, double* thresholdOut) {
    const unsigned NE = (unsigned)block.size();
    std::vector<std::vector<unsigned>> result;
    if (NE == 0) return result;

    std::vector<TDist> dists;
    dists.reserve((size_t)NE * (NE - 1) / 2);
    for (unsigned i = 0; i < NE; i++)
        for (unsigned j = i + 1; j < NE; j++) {
            TDist d;
            d.dist = block[i].dir.Distancia(block[j].dir);
            d.i = (int)i;
            d.j = (int)j;
            dists.push_back(d);
        }
    std::stable_sort(dists.begin(), dists.end(), Dist_cmp);

    unsigned expected = 1;
    const double threshold = ClusterThreshold(dists, expected);
    if (thresholdOut) *thresholdOut = threshold;

    std::vector<std::vector<int>> flags(NE, std::vector<int>(NE, 0));
    std::vector<int*> grupo(NE);
    for (unsigned g = 0; g < NE; g++) grupo[g] = flags[g].data();
    unsigned created = 0, placed = 0;

    if (expected == 1 || NE == 1) {
        for (unsigned e = 0; e < NE; e++) grupo[0][e] = 1;
        created = 1;
    } else {
        float maxF = 0.0f;
        for (const TSubRay& s : block)
            if (s.fatordist > maxF) maxF = s.fatordist;
        size_t seed = dists.size();
        for (size_t k = 0; k < dists.size() && seed == dists.size(); k++)
            if (block[dists[k].i].fatordist == maxF || block[dists[k].j].fatordist == maxF) seed = k;
        if (seed == dists.size()) {
            ErrorMessage("Erro!! Nenhum par possui o valor maximo de fatordist!!!!\n");
            exit(1);
        }
        // The seed pair is kept together when its own two entries are close.
        grupo[0][dists[seed].i] = 1;
        if (dists[seed].dist < threshold) {
            grupo[0][dists[seed].j] = 1;
            created = 1;
        } else {
            grupo[1][dists[seed].j] = 1;
            created = 2;
        }
        placed = 2;

        std::vector<float> centreDist(NE);
        auto placeByCentre = [&](unsigned e) {
            for (unsigned g = 0; g < created; g++) {
                float az = 0.0f, el = 0.0f;
                unsigned members = 0;
                for (unsigned m = 0; m < NE; m++)
                    if (grupo[g][m]) {
                        az += block[m].dir.azim;
                        el += block[m].dir.elev;
                        members++;
                    }
                TDirection centre;
                centre.Set(az / (float)members, el / (float)members, 1.0f);
                centreDist[g] = centre.Distancia(block[e].dir);
            }
            const unsigned nearest = findPosMinFloat(centreDist.data(), created);
            if (centreDist[nearest] < threshold) {
                grupo[nearest][e] = 1;
            } else {
                grupo[created][e] = 1;
                created++;
            }
            placed++;
        };
        for (size_t k = 0; k < dists.size() && placed < NE; k++) {
            const unsigned i = (unsigned)dists[k].i, j = (unsigned)dists[k].j;
            const int gi = ElementoTemGrupo(grupo.data(), created, i);
            const int gj = ElementoTemGrupo(grupo.data(), created, j);
            if (gi >= 0 && gj >= 0) continue;
            if ((gi >= 0) != (gj >= 0) && dists[k].dist < threshold) {
                grupo[gi >= 0 ? gi : gj][gi >= 0 ? j : i] = 1;
                placed++;
            }
            if (ElementoTemGrupo(grupo.data(), created, i) < 0) placeByCentre(i);
            if (ElementoTemGrupo(grupo.data(), created, j) < 0) placeByCentre(j);
        }
    }

    for (unsigned g = 0; g < created; g++) {
        std::vector<unsigned> members;
        for (unsigned e = 0; e < NE; e++)
            if (grupo[g][e]) members.push_back(e);
        result.push_back(members);
    }
    return result;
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
    fprintf(HitFile, "\n");
}

bool TResult::Cluster() {
    bool earlyHolds = false;
    if (EarlyRayFile != nullptr) {
        fflush(EarlyRayFile);
        earlyHolds = ftell(EarlyRayFile) > 0;
    }
    if (EarlyRefCount == 0) {
        DirectSoundIndex = MaxLength - 1;
        // Without a direct sound nothing was counted, but the early
        // reflections on file still belong to the response.
        if (!earlyHolds) return true;
        printf("Warning: no direct sound counted; clustering the early reflections on file.\n");
    }

    if (EarlyRayFile != nullptr) {
        fclose(EarlyRayFile);
        EarlyRayFile = nullptr;
    }
    bool stopped = false;
    FilePtr early(utilOpenFile(EarlyFileName.c_str(), "rt"));
    EarlyHitLines = 0;
    EarlyHitLayers = 0;
    if (HitFileCreated) {
        if (EarlyHitFile != nullptr) fclose(EarlyHitFile);
        EarlyHitFile = utilOpenFile(EarlyHitFileName.c_str(), "rt");
        if (EarlyHitFile != nullptr) {
            unsigned fields = 0;
            EarlyHitLines = CountLines(EarlyHitFile, &fields);
            EarlyHitLayers = fields > 5 ? fields - 5 : 0;
        }
    }

    if (early) {
        // First pass: every line, with where it starts. Lines are numbered
        // as they stand in the file (the early hit file follows that order).
        std::vector<long> offsets;
        std::vector<TSubRay> lines;
        int maxRef = -1;
        {
            TRay ray(NumBands);
            int status;
            long start = ftell(early.get());
            while ((status = ray.Read(early.get())) != 0) {
                const unsigned number = (unsigned)offsets.size();
                offsets.push_back(start);
                start = ftell(early.get());
                if (status < 0) continue;  // reported by the reader
                TSubRay s;
                s.index = ray.index;
                s.dir = ray.dir;
                s.fatordist = ray.fatordist;
                s.Reflections = (unsigned)ray.reflections;
                s.FileListIndex = number;
                lines.push_back(s);
                if (ray.reflections > maxRef) maxRef = ray.reflections;
            }
        }

        TWorkFolder work;
        TRay ray(NumBands);
        auto fetch = [&](unsigned line) {
            fseek(early.get(), offsets[line], SEEK_SET);
            ray.Read(early.get());
        };
        std::vector<float> sums(NumBands);

        for (int REF = 0; REF <= maxRef && !stopped; REF++) {
            printf("\rClustering reflections of order %d ...", REF);
            std::vector<TSubRay> entries;
            for (const TSubRay& s : lines)
                if ((int)s.Reflections == REF) entries.push_back(s);
            if (entries.empty()) {
                printf(" - No rays of order %d for clustering\n", REF);
                continue;
            }
            std::stable_sort(entries.begin(), entries.end(), SubRayCmp_Index);
            const std::vector<unsigned> starts = ClusterBlockStarts(entries);

            for (size_t blk = 0; blk + 1 < starts.size() && !stopped; blk++) {
                if ((stopped = StopRequested())) break;
                const std::vector<TSubRay> block(entries.begin() + starts[blk], entries.begin() + starts[blk + 1]);
                if (block.size() == 1) {
                    fetch(block[0].FileListIndex);
                    CopyClusterHit(block[0].FileListIndex, 1, ray);
                    if (RayFile != nullptr) ray.Save(RayFile);
                    if (ray.index < DirectSoundIndex) DirectSoundIndex = ray.index;
                    continue;
                }
                const auto groups = ClusterGroups(block);
                for (size_t g = 0; g < groups.size(); g++) {
                    if ((stopped = StopRequested())) break;
                    char name[64];
                    snprintf(name, sizeof name, "REF%.2d-Bloco%.2d-GP%.2d.txt", REF, (int)blk + 1, (int)g + 1);
                    const std::string workName = work.File(name);
                    {
                        FilePtr out(utilOpenFile(workName.c_str(), "wt"));
                        if (!out) continue;
                        for (unsigned m : groups[g]) {
                            fetch(block[m].FileListIndex);
                            ray.Save(out.get());
                        }
                    }
                    FilePtr in(utilOpenFile(workName.c_str(), "rt"));
                    if (!in) continue;
                    std::fill(sums.begin(), sums.end(), 0.0f);
                    float maxF = 0.0f;
                    unsigned best = 0, readBack = 0;
                    while (readBack < groups[g].size() && ray.Read(in.get()) == 1) {
                        for (unsigned b = 0; b < NumBands; b++) sums[b] += ray.spectrum[b];
                        if (ray.fatordist > maxF) {
                            maxF = ray.fatordist;
                            best = readBack;
                        }
                        readBack++;
                    }
                    if (readBack == 0) continue;
                    if (maxF > 0.0f)
                        ray.GetFromFile(in.get(), best);
                    else
                        best = readBack - 1;
                    ray.SetSpectrum(sums.data());
                    CopyClusterHit(block[groups[g][best]].FileListIndex, (int)groups[g].size(), ray);
                    if (RayFile != nullptr) ray.Save(RayFile);
                }
            }
        }
        printf("\n");
    }

    if (RayFile != nullptr) fclose(RayFile);
    RayFile = nullptr;
    RayFileOpen = 0;
    if (HitFileCreated) {
        if (HitFile != nullptr) fclose(HitFile);
        if (EarlyHitFile != nullptr) fclose(EarlyHitFile);
        HitFile = EarlyHitFile = nullptr;
        HitFileCreated = 0;
    }
    ClusterDone = !stopped;
    return ClusterDone;
}
