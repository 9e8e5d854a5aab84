// Grouping of one block of early reflections by direction.
//
// The rules: the group threshold is the smallest gap above 10 degrees
// between neighbours in the ascending list of all pair distances (10 degrees
// when there is none but the block is wider than 50 degrees; no split at all
// otherwise). The pair nearest to one of the heaviest entries is placed
// first; then the pairs are taken in ascending distance, equal distances in
// (i, j) order, until every entry is placed: an entry joins its partner's
// group when the pair is closer than the threshold, else the group whose
// centre (the mean azimuth and elevation of its members) is nearest, when
// that is closer than the threshold, else it starts a group of its own.
//
// The work is kept near linear in the block: the gaps are read from
// distances binned by 5 degrees (exact at the bins' ends), or settled from a
// few reference entries; the pairs are gathered window by window of distance
// through a grid of cells, only those that can still place an entry; group
// centres are kept as running sums and searched through a grid of cells.
// Every distance compared is the one TDirection::Distancia gives, so the
// groups are the same as from the full sorted list of pairs.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "MathFunctions.h"
#include "TRay.h"
#include "TResult.h"
#include "util.h"

namespace {

const double kDegree = 3.141592653589793 / 180.0;
// Angles computed in double for bounds and cells differ from the float
// distances by far less than this (degrees).
const double kSlack = 1e-3;
// Cosines further apart than this have distinct distances, in their order.
const double kCosineTie = 1e-12;
// Narrowest distance window of the pass (degrees).
const double kNarrowest = 1e-3;
// A float distance is never this far from the angle of its cosine (degrees).
const double kCut = 1e-4;

// Chord between two unit vectors an angle apart (degrees), with room for the
// rounding of the vectors.
double Chord(double degrees) { return 2.0 * std::sin(std::min(degrees, 180.0) * kDegree / 2.0) + 1e-6; }

// The caller's stop check, asked once every so many steps of the work
// (a step: about one pair distance). Once it has said stop, every later
// call says so without asking again.
class StopPoll {
public:
    explicit StopPoll(const std::function<bool()>& stopped) : stopped(stopped) {}
    bool operator()(size_t steps = 1) {
        if (said) return true;
        if (!stopped) return false;
        count += steps;
        if (count < kEvery) return false;
        count = 0;
        said = stopped();
        return said;
    }
    bool Said() const { return said; }

private:
    static constexpr size_t kEvery = size_t(1) << 14;
    const std::function<bool()>& stopped;
    size_t count = 0;
    bool said = false;
};

// The block's directions as the vectors Distancia compares.
class Directions {
public:
    explicit Directions(const std::vector<TSubRay>& block) : vec(block.size()), mod(block.size()) {
        for (size_t k = 0; k < block.size(); k++) {
            vec[k] = DistanciaVector(block[k].dir);
            mod[k] = vec[k].Module();
            if (!std::isfinite(mod[k])) allFinite = false;
        }
    }
    unsigned Size() const { return (unsigned)vec.size(); }
    bool Finite(unsigned k) const { return std::isfinite(mod[k]); }
    const TVector& Vector(unsigned k) const { return vec[k]; }
    double Module(unsigned k) const { return mod[k]; }
    // Cosine and distance of the pair (i, j), i < j, as block[i].dir.Distancia(block[j].dir).
    double Cosine(unsigned i, unsigned j) const { return TVector::CosineOfAngle(vec[i], mod[i], vec[j], mod[j]); }
    float Distance(unsigned i, unsigned j) const { return (float)TVector::DegreesOfCosine(Cosine(i, j)); }
    double CosineOf(unsigned a, unsigned b) const { return a < b ? Cosine(a, b) : Cosine(b, a); }
    bool allFinite = true;

private:
    std::vector<TVector> vec;
    std::vector<double> mod;
};

float DistanceOfCosine(double c) { return (float)TVector::DegreesOfCosine(c); }

// The gap rule over an ascending sequence of distances.
class GapRule {
public:
    void Next(float value) {
        if (any) {
            const float gap = value - last;
            if (gap > 10.0) {
                expected++;
                if (gap < threshold) threshold = gap;
            }
        }
        last = value;
        any = true;
    }
    double Threshold(unsigned& expectedOut) const {
        double t = threshold;
        expectedOut = expected;
        if (expected == 1 && any && last > 50.0) {
            t = 10.0;
            expectedOut = 2;
        }
        return t;
    }
    unsigned Expected() const { return expected; }

private:
    double threshold = 360.0;
    unsigned expected = 1;
    bool any = false;
    float last = 0.0f;
};

// Distances binned by 5 degrees, keeping each bin's exact smallest and
// largest distance. Within a bin neighbours are never more than 10 degrees
// apart, so the gap rule only needs those ends. Pairs go in by cosine; the
// distance is computed only for cosines at a bin's ends.
class DistanceBins {
public:
    DistanceBins() {
        for (int k = 0; k <= kBins; k++) edge[k] = std::cos(5.0 * k * kDegree);
        for (int q = 0; q <= kSteps; q++) firstBin[q] = (unsigned char)Search(std::min(1.0, -1.0 + (q + 1.0) * 2.0 / kSteps));
    }
    void Add(double c) {
        if (c != c) return;  // a pair without a distance takes no part
        Bin& b = bins[Find(c)];
        if (!b.used) {
            const float v = DistanceOfCosine(c);
            b = {c, c, v, v, true};
            return;
        }
        if (c >= b.hiC - kCosineTie) {
            const float v = DistanceOfCosine(c);
            if (v < b.loV) b.loV = v;
            if (c > b.hiC) b.hiC = c;
        }
        if (c <= b.loC + kCosineTie) {
            const float v = DistanceOfCosine(c);
            if (v > b.hiV) b.hiV = v;
            if (c < b.loC) b.loC = c;
        }
    }
    // Feeds the bins' ends in ascending order.
    void Apply(GapRule& rule) const {
        for (const Bin& b : bins)
            if (b.used) {
                rule.Next(b.loV);
                rule.Next(b.hiV);
            }
    }
    bool Empty() const {
        for (const Bin& b : bins)
            if (b.used) return false;
        return true;
    }
    float Smallest() const {
        for (const Bin& b : bins)
            if (b.used) return b.loV;
        return 0.0f;
    }
    float Largest() const {
        for (int k = kBins - 1; k >= 0; k--)
            if (bins[k].used) return bins[k].hiV;
        return 0.0f;
    }

private:
    static constexpr int kBins = 36;
    struct Bin {
        double hiC, loC;  // largest and smallest cosine
        float loV, hiV;   // smallest and largest distance
        bool used;
    };
    // Bin k holds the cosines from edge[k + 1] (5 (k + 1) degrees) up to below
    // edge[k]; 0 degrees belongs to bin 0, 180 to the last.
    int Search(double c) const {
        const double* p = std::partition_point(edge + 1, edge + kBins, [c](double e) { return c < e; });
        return (int)(p - (edge + 1));
    }
    // From the first bin of the cosine's step of a table over [-1, 1].
    int Find(double c) const {
        int k = firstBin[std::max(0, std::min(kSteps, (int)((c + 1.0) * (kSteps / 2))))];
        while (k + 1 < kBins && c < edge[k + 1]) k++;
        return k;
    }
    static constexpr int kSteps = 2048;
    double edge[kBins + 1];
    unsigned char firstBin[kSteps + 1];
    Bin bins[kBins] = {};
};

// Cubic cells over the unit sphere: every two directions less than the
// cells' angle apart lie in neighbouring cells.
class CellKeys {
public:
    explicit CellKeys(double degrees) : side(std::max(Chord(degrees), 1e-5)), base((uint64_t)(2.02 / side) + 8) {}
    // False for a vector off the sphere (not finite).
    bool Locate(const TVector& v, int cell[3]) const {
        const double c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; a++) {
            if (!(std::fabs(c[a]) <= 1.01)) return false;
            cell[a] = (int)std::floor((c[a] + 1.01) / side) + 2;
        }
        return true;
    }
    uint64_t Key(int x, int y, int z) const { return ((uint64_t)x * base + (uint64_t)y) * base + (uint64_t)z; }
    template <typename F>
    void ForNeighbours(const int cell[3], F f) const {
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++)
                for (int dz = -1; dz <= 1; dz++) f(Key(cell[0] + dx, cell[1] + dy, cell[2] + dz));
    }

private:
    double side;
    uint64_t base;
};

// The entries of a block in cells, for the pairs closer than an angle.
class EntryGrid {
public:
    EntryGrid(const Directions& d, double degrees) : keys(degrees) {
        std::vector<std::pair<uint64_t, unsigned>> located;
        located.reserve(d.Size());
        int cell[3];
        for (unsigned k = 0; k < d.Size(); k++)
            if (keys.Locate(d.Vector(k), cell)) located.push_back({keys.Key(cell[0], cell[1], cell[2]), k});
        std::sort(located.begin(), located.end());
        members.reserve(located.size());
        for (size_t k = 0; k < located.size(); k++) {
            if (k == 0 || located[k].first != located[k - 1].first) {
                cellKeys.push_back(located[k].first);
                starts.push_back((unsigned)k);
            }
            members.push_back(located[k].second);
        }
        starts.push_back((unsigned)members.size());
    }
    // Calls near(u, x) for every entry u of the list (in some order) and
    // every entry x in the cells around u's; after each u, stops when stop()
    // says so. False when stopped.
    template <typename Near, typename Stop>
    bool ForNear(const Directions& d, const std::vector<unsigned>& list, Near near, Stop stop) const {
        std::vector<std::pair<uint64_t, unsigned>> located;
        located.reserve(list.size());
        int cell[3] = {0, 0, 0};
        for (unsigned u : list)
            if (keys.Locate(d.Vector(u), cell)) located.push_back({keys.Key(cell[0], cell[1], cell[2]), u});
        std::sort(located.begin(), located.end());
        std::pair<unsigned, unsigned> ranges[27];
        unsigned nRanges = 0;
        for (size_t k = 0; k < located.size(); k++) {
            const unsigned u = located[k].second;
            if (k == 0 || located[k].first != located[k - 1].first) {
                // The cells around this one: per row of three along z, one search.
                keys.Locate(d.Vector(u), cell);
                nRanges = 0;
                for (int dx = -1; dx <= 1; dx++)
                    for (int dy = -1; dy <= 1; dy++) {
                        const uint64_t first = keys.Key(cell[0] + dx, cell[1] + dy, cell[2] - 1);
                        auto it = std::lower_bound(cellKeys.begin(), cellKeys.end(), first);
                        for (; it != cellKeys.end() && *it <= first + 2; ++it) {
                            const size_t c = (size_t)(it - cellKeys.begin());
                            ranges[nRanges++] = {starts[c], starts[c + 1]};
                        }
                    }
            }
            for (unsigned r = 0; r < nRanges; r++)
                for (unsigned m = ranges[r].first; m < ranges[r].second; m++) near(u, members[m]);
            if (stop()) return false;
        }
        return true;
    }

private:
    CellKeys keys;
    std::vector<uint64_t> cellKeys;
    std::vector<unsigned> starts;
    std::vector<unsigned> members;
};

struct Pair {
    float d;
    unsigned i, j;
};

// The order of the pass: ascending distance, equal distances in (i, j)
// order; pairs without a distance last.
bool PairBefore(const Pair& a, const Pair& b) {
    const bool an = a.d != a.d, bn = b.d != b.d;
    if (an != bn) return bn;
    if (!an && a.d != b.d) return a.d < b.d;
    if (a.i != b.i) return a.i < b.i;
    return a.j < b.j;
}

// Pairs of a block by windows of distance, each pair with at least one of a
// set of flagged entries.
class PairWindows {
public:
    PairWindows(const Directions& d, size_t budget, StopPoll& poll) : dirs(d), budget(budget), poll(poll) {}

    // Appends the pairs (i < j) with lo <= distance < hi (hi infinite: every
    // remaining pair, those without a distance too) that have a flagged
    // entry. Unless forced, a finite window that would gather more pairs than
    // the budget allows is given up: false, nothing appended. False too once
    // the stop check has said stop.
    bool Collect(double lo, double hi, const std::vector<char>& flagged, const std::vector<unsigned>& list,
                 std::vector<Pair>& out, bool force) {
        const size_t before = out.size();
        if (std::isinf(hi)) {
            const Window w(lo, hi);
            for (unsigned u : list) {
                if (poll(dirs.Size())) {
                    out.resize(before);
                    return false;
                }
                for (unsigned x = 0; x < dirs.Size(); x++)
                    if (x != u && !(flagged[x] && x < u)) Add(u, x, w, out);
            }
            return true;
        }
        const EntryGrid grid(dirs, hi + kSlack);
        const Window w(lo, hi);
        size_t seen = 0;  // pairs looked at since the last stop check
        const bool done = grid.ForNear(
            dirs, list,
            [&](unsigned u, unsigned x) {
                seen++;
                if (x != u && !(flagged[x] && x < u)) Add(u, x, w, out);
            },
            [&]() {
                const size_t steps = seen;
                seen = 0;
                return poll(steps) || (!force && out.size() - before > budget);
            });
        if (!done) out.resize(before);
        return done;
    }
    // Whether a window that gathered n pairs leaves room for a wider one.
    bool Roomy(size_t n) const { return n * 4 < budget; }

private:
    // A window of distance, with cosines beyond which a pair is surely
    // outside it (a float distance is never that far off its cosine).
    struct Window {
        Window(double lo, double hi) : lo(lo), hi(hi) {
            cosLo = lo > kCut ? std::cos((lo - kCut) * kDegree) : 2.0;
            cosHi = hi + kCut < 180.0 ? std::cos((hi + kCut) * kDegree) : -2.0;
        }
        double lo, hi, cosLo, cosHi;
    };
    void Add(unsigned u, unsigned x, const Window& w, std::vector<Pair>& out) {
        const unsigned i = std::min(u, x), j = std::max(u, x);
        const double c = dirs.Cosine(i, j);
        if (c > w.cosLo || c < w.cosHi) return;
        const float d = DistanceOfCosine(c);
        if ((d >= w.lo && d < w.hi) || (std::isinf(w.hi) && d != d)) out.push_back({d, i, j});
    }
    const Directions& dirs;
    size_t budget;
    StopPoll& poll;
};

// Settles the gap rule of a large block from the distances of a few
// reference entries to all others: when they leave no gap above 10 degrees
// and nothing lies beyond their largest by more than 10, no pair distance
// does either. False when they cannot settle it.
bool ThresholdFromReferences(const Directions& d, const TClusterLimits& limits, double& threshold,
                             unsigned& expected, StopPoll& poll) {
    const unsigned NE = d.Size();
    if (!d.allFinite || NE < 2 || limits.references == 0) return false;
    DistanceBins witnessed;
    std::vector<double> nearestReference(NE, -2.0);
    std::vector<char> isReference(NE, 0);
    unsigned ref = 0;
    for (unsigned r = 0; r < limits.references && r < NE; r++) {
        if (poll(NE)) return false;
        isReference[ref] = 1;
        unsigned next = ref;
        double lowest = 2.0;
        for (unsigned x = 0; x < NE; x++) {
            if (x == ref) continue;
            const double c = d.CosineOf(ref, x);
            witnessed.Add(c);
            if (c > nearestReference[x]) nearestReference[x] = c;
            if (!isReference[x] && nearestReference[x] < lowest) {
                lowest = nearestReference[x];
                next = x;
            }
        }
        if (next == ref) break;
        ref = next;
    }
    GapRule rule;
    witnessed.Apply(rule);
    if (witnessed.Empty() || rule.Expected() != 1 || witnessed.Smallest() > 10.0f) return false;
    const float largest = witnessed.Largest();
    // Everything must lie within 10 degrees above the largest witnessed
    // distance, and, to tell whether the block is wider than 50 degrees,
    // below 50 when the witnesses are not above it.
    double limit = largest >= 170.0f ? 190.0 : (double)largest + 10.0;
    if (largest <= 50.0f) limit = std::min(limit, 50.0);
    if (limit < 180.0 + kSlack) {
        // Every entry lies within `radius` of the mean direction; only
        // entries far enough out can have a partner beyond the limit.
        TVector mean;
        for (unsigned k = 0; k < NE; k++) mean += d.Vector(k) / d.Module(k);
        const double length = mean.Module();
        if (!(length > 1e-3 * NE)) return false;
        mean /= length;
        std::vector<double> fromMean(NE);
        double radius = 0.0;
        for (unsigned k = 0; k < NE; k++) {
            fromMean[k] = TVector::DegreesOfCosine(TVector::CosineOfAngle(mean, 1.0, d.Vector(k), d.Module(k)));
            radius = std::max(radius, fromMean[k]);
        }
        radius += kSlack;
        const double reach = limit - 2.0 * kSlack;
        const double cosReach = std::cos(reach * kDegree);
        size_t work = 0;
        for (unsigned k = 0; k < NE; k++) {
            if (fromMean[k] + radius <= reach) continue;
            work += NE;
            if (work > limits.boundPairs || poll(NE)) return false;
            for (unsigned x = 0; x < NE; x++)
                if (x != k && d.CosineOf(k, x) < cosReach) return false;
        }
    }
    threshold = 360.0;
    expected = 1;
    if (largest > 50.0f) {
        threshold = 10.0;
        expected = 2;
    }
    return true;
}

// Group threshold of a block from every pair distance, binned.
double ThresholdFromAllPairs(const Directions& d, unsigned& expected, StopPoll& poll) {
    DistanceBins bins;
    for (unsigned i = 0; i < d.Size(); i++) {
        if (poll(d.Size() - i)) return 360.0;
        for (unsigned j = i + 1; j < d.Size(); j++) bins.Add(d.Cosine(i, j));
    }
    GapRule rule;
    bins.Apply(rule);
    return rule.Threshold(expected);
}

// Groups of a block under construction: a group number per entry, members in
// ascending position, centres from running sums of azimuth and elevation.
class Groups {
public:
    Groups(const std::vector<TSubRay>& block, const Directions& d, double threshold, const TClusterLimits& limits)
        : block(block), dirs(d), threshold(threshold), groupOf(block.size(), -1), limits(limits) {
        // Centres of finite directions of ordinary size are finite too.
        useCells = d.allFinite && threshold < 45.0;
        for (const TSubRay& s : block)
            if (!(std::fabs(s.dir.azim) < 1e6f && std::fabs(s.dir.elev) < 1e6f)) useCells = false;
    }

    int Of(unsigned e) const { return groupOf[e]; }
    unsigned Placed() const { return placed; }

    void Join(unsigned g, unsigned e) {
        Group& grp = groups[g];
        if (grp.members.empty() || e > grp.members.back()) {
            grp.members.push_back(e);
            if (grp.sumsValid) {
                grp.az += block[e].dir.azim;
                grp.el += block[e].dir.elev;
            }
        } else {
            grp.members.insert(std::lower_bound(grp.members.begin(), grp.members.end(), e), e);
            grp.sumsValid = false;
        }
        if (grp.centreValid) {
            grp.centreValid = false;
            if (grp.indexed) stale.push_back(g);
        }
        groupOf[e] = (int)g;
        placed++;
    }

    void Create(unsigned e) {
        groups.emplace_back();
        Join((unsigned)groups.size() - 1, e);
        if (indexing) Index((unsigned)groups.size() - 1);
    }

    // Places an entry by the group centres: the first nearest centre when
    // it is closer than the threshold, else a group of its own.
    void PlaceByCentre(unsigned e) {
        if (!indexing && useCells && groups.size() > limits.centreScan) StartIndex();
        if (indexing) Refresh();
        int best = -1;
        float bestD = 0.0f;
        if (!indexing) {
            for (unsigned g = 0; g < groups.size(); g++) {
                const float dist = CentreDistance(g, e);
                if (best < 0 || dist < bestD) {
                    best = (int)g;
                    bestD = dist;
                }
            }
        } else {
            candidates.clear();
            int cell[3];
            if (cells->Locate(dirs.Vector(e), cell))
                cells->ForNeighbours(cell, [&](uint64_t key) {
                    auto it = centres.find(key);
                    if (it != centres.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
                });
            std::sort(candidates.begin(), candidates.end());
            for (unsigned g : candidates) {
                const float dist = CentreDistance(g, e);
                if (best < 0 || dist < bestD) {
                    best = (int)g;
                    bestD = dist;
                }
            }
        }
        if (best >= 0 && bestD < threshold)
            Join((unsigned)best, e);
        else
            Create(e);
    }

    std::vector<std::vector<unsigned>> Result() {
        std::vector<std::vector<unsigned>> out;
        out.reserve(groups.size());
        for (Group& g : groups) out.push_back(std::move(g.members));
        return out;
    }

private:
    struct Group {
        std::vector<unsigned> members;
        float az = 0.0f, el = 0.0f;  // sums over the members in ascending position
        bool sumsValid = true;
        bool centreValid = false;
        bool indexed = false;
        TVector centre;
        double centreMod = 1.0;
        uint64_t key = 0;
    };

    void UpdateCentre(Group& g) {
        if (g.centreValid) return;
        if (!g.sumsValid) {
            g.az = g.el = 0.0f;
            for (unsigned m : g.members) {
                g.az += block[m].dir.azim;
                g.el += block[m].dir.elev;
            }
            g.sumsValid = true;
        }
        TDirection c;
        c.Set(g.az / (float)g.members.size(), g.el / (float)g.members.size(), 1.0f);
        g.centre = DistanciaVector(c);
        g.centreMod = g.centre.Module();
        g.centreValid = true;
    }

    // centre.Distancia(block[e].dir)
    float CentreDistance(unsigned g, unsigned e) {
        UpdateCentre(groups[g]);
        return DistanceOfCosine(
            TVector::CosineOfAngle(groups[g].centre, groups[g].centreMod, dirs.Vector(e), dirs.Module(e)));
    }

    void StartIndex() {
        indexing = true;
        cells.reset(new CellKeys(threshold + kSlack));
        for (unsigned g = 0; g < groups.size(); g++) Index(g);
    }

    uint64_t CentreKey(Group& grp) {
        UpdateCentre(grp);
        int cell[3] = {0, 0, 0};
        cells->Locate(grp.centre, cell);  // centres of ordinary directions are on the sphere
        return cells->Key(cell[0], cell[1], cell[2]);
    }

    void Index(unsigned g) {
        Group& grp = groups[g];
        grp.key = CentreKey(grp);
        centres[grp.key].push_back(g);
        grp.indexed = true;
    }

    // Moves the groups whose centres changed to their new cells.
    void Refresh() {
        for (unsigned g : stale) {
            Group& grp = groups[g];
            const uint64_t key = CentreKey(grp);
            if (key == grp.key) continue;
            std::vector<unsigned>& old = centres[grp.key];
            old.erase(std::find(old.begin(), old.end(), g));
            grp.key = key;
            centres[key].push_back(g);
        }
        stale.clear();
    }

    const std::vector<TSubRay>& block;
    const Directions& dirs;
    const double threshold;
    std::vector<int> groupOf;
    std::vector<Group> groups;
    unsigned placed = 0;
    const TClusterLimits& limits;
    bool useCells = false;
    bool indexing = false;
    std::unique_ptr<CellKeys> cells;
    std::unordered_map<uint64_t, std::vector<unsigned>> centres;
    std::vector<unsigned> stale;
    std::vector<unsigned> candidates;
};

// Opening width (degrees) of the pass's windows: about the spacing of NE
// directions spread over the sphere.
double OpeningWidth(unsigned NE) { return std::max(0.01, 0.5 * std::sqrt(41253.0 / std::max(NE, 1u))); }

// The first pair, in pass order, with one of the heaviest entries.
Pair SeedPair(const std::vector<TSubRay>& block, const Directions& d, const std::vector<unsigned>& heaviest,
              const TClusterLimits& limits, PairWindows& windows, StopPoll& poll) {
    const unsigned NE = d.Size();
    std::vector<Pair> pairs;
    if ((size_t)heaviest.size() * NE <= limits.seedPairs) {
        // The largest cosine gives the smallest distance: only the pairs
        // whose cosines lie within the rounding of the distance of the
        // largest so far can be first, so only they get their distance.
        std::vector<char> heavy(NE, 0);
        for (unsigned h : heaviest) heavy[h] = 1;
        struct Near {
            double c;
            unsigned i, j;
        };
        std::vector<Near> near;
        double largest = -2.0, cosCut = 2.0;
        bool number = true;
        for (unsigned h : heaviest) {
            if (poll(NE)) return Pair{0.0f, 0, 0};
            for (unsigned x = 0; x < NE; x++) {
                if (x == h || (heavy[x] && x < h)) continue;
                const unsigned i = std::min(h, x), j = std::max(h, x);
                const double c = d.Cosine(i, j);
                if (c != c) number = false;
                if (c > largest) {
                    largest = c;
                    const double cut = DistanceOfCosine(c) + kCut;
                    cosCut = cut < 180.0 ? std::cos(cut * kDegree) : -2.0;
                }
                if (c >= cosCut) near.push_back({c, i, j});
            }
        }
        Pair best = {0.0f, 0, 0};
        bool any = false;
        auto consider = [&](const Pair& p) {
            if (!any || PairBefore(p, best)) best = p;
            any = true;
        };
        if (number) {
            for (const Near& n : near)
                if (n.c >= cosCut) consider({DistanceOfCosine(n.c), n.i, n.j});
        } else {
            // Pairs without a distance come last: every pair is compared.
            for (unsigned h : heaviest)
                for (unsigned x = 0; x < NE; x++)
                    if (x != h) consider({d.Distance(std::min(h, x), std::max(h, x)), std::min(h, x), std::max(h, x)});
        }
        return best;
    }
    std::vector<char> flagged(block.size(), 0);
    for (unsigned h : heaviest) flagged[h] = 1;
    double lo = 0.0, width = OpeningWidth(NE);
    while (true) {
        const double hi = lo + width >= 180.0 ? std::numeric_limits<double>::infinity() : lo + width;
        if (!windows.Collect(lo, hi, flagged, heaviest, pairs, width <= kNarrowest)) {
            if (poll.Said()) return Pair{0.0f, 0, 0};
            width /= 2.0;
            continue;
        }
        if (!pairs.empty()) return *std::min_element(pairs.begin(), pairs.end(), PairBefore);
        lo = hi;
        width *= 2.0;
    }
}

}  // namespace

double TResult::ClusterThreshold(const std::vector<TDist>& sorted, unsigned& expected) {
    GapRule rule;
    for (const TDist& d : sorted) rule.Next(d.dist);
    return rule.Threshold(expected);
}

std::vector<std::vector<unsigned>> TResult::ClusterGroups(const std::vector<TSubRay>& block, double* thresholdOut,
                                                          const TClusterLimits& limits,
                                                          const std::function<bool()>& stopped) {
    const unsigned NE = (unsigned)block.size();
    if (NE == 0) return {};
    const Directions dirs(block);
    StopPoll poll(stopped);

    unsigned expected = 1;
    double threshold = 360.0;
    const size_t pairs = (size_t)NE * (NE - 1) / 2;
    if (pairs <= limits.allPairs || !ThresholdFromReferences(dirs, limits, threshold, expected, poll))
        if (!poll.Said()) threshold = ThresholdFromAllPairs(dirs, expected, poll);
    if (poll.Said()) return {};
    if (thresholdOut) *thresholdOut = threshold;

    if (expected == 1 || NE == 1) {
        std::vector<unsigned> all(NE);
        for (unsigned e = 0; e < NE; e++) all[e] = e;
        return {all};
    }

    float maxF = 0.0f;
    for (const TSubRay& s : block)
        if (s.fatordist > maxF) maxF = s.fatordist;
    std::vector<unsigned> heaviest;
    for (unsigned e = 0; e < NE; e++)
        if (block[e].fatordist == maxF) heaviest.push_back(e);
    // Reception weights are numbers of 0 or more: a block without a largest
    // one was made from damaged arrivals. The pair's step fails, and the run
    // with it.
    if (heaviest.empty())
        throw std::runtime_error("the clustering found no arrival of greatest weight in a block of early "
                                 "reflections (their weights are negative or not numbers)");

    PairWindows windows(dirs, std::max(limits.windowPairs, (size_t)4 * NE), poll);
    Groups groups(block, dirs, threshold, limits);
    // The seed pair is kept together when its own two entries are close.
    const Pair seed = SeedPair(block, dirs, heaviest, limits, windows, poll);
    if (poll.Said()) return {};
    groups.Create(seed.i);
    if (seed.d < threshold)
        groups.Join(0, seed.j);
    else
        groups.Create(seed.j);

    // The pass, window by window; a window holds only the pairs with an
    // entry still unplaced when it opens (the others change nothing).
    std::vector<char> unplaced(NE, 1);
    std::vector<unsigned> open;
    std::vector<Pair> window;
    double lo = 0.0, width = OpeningWidth(NE);
    while (groups.Placed() < NE) {
        if (poll(NE)) return {};
        open.clear();
        for (unsigned e = 0; e < NE; e++) {
            unplaced[e] = groups.Of(e) < 0;
            if (unplaced[e]) open.push_back(e);
        }
        const double hi = lo + width >= 180.0 ? std::numeric_limits<double>::infinity() : lo + width;
        window.clear();
        if (!windows.Collect(lo, hi, unplaced, open, window, width <= kNarrowest)) {
            if (poll.Said()) return {};
            width /= 2.0;
            continue;
        }
        if (windows.Roomy(window.size())) width *= 2.0;
        std::sort(window.begin(), window.end(), PairBefore);
        for (const Pair& p : window) {
            if (groups.Placed() == NE) break;
            if (poll()) return {};
            const int gi = groups.Of(p.i), gj = groups.Of(p.j);
            if (gi >= 0 && gj >= 0) continue;
            if ((gi >= 0) != (gj >= 0) && p.d < threshold) groups.Join((unsigned)(gi >= 0 ? gi : gj), gi >= 0 ? p.j : p.i);
            if (groups.Of(p.i) < 0) groups.PlaceByCentre(p.i);
            if (groups.Of(p.j) < 0) groups.PlaceByCentre(p.j);
        }
        lo = hi;
    }
    return groups.Result();
}
