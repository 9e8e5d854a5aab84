#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ClusterReference.h"
#include "PairFixture.h"
#include "ScopedEnv.h"
#include "TRay.h"
#include "TResult.h"
#include "WorkFolder.h"

namespace fs = std::filesystem;

namespace {

// Points APPDATA at a private folder for the test's lifetime.
class ScopedAppData {
public:
    ScopedAppData() : folder(temp.Path()), env("APPDATA", folder.c_str()) {}
    // Entries left in the product folder.
    size_t Leftovers() const {
        const fs::path product = fs::path(folder) / "Orvex";
        if (!fs::exists(product)) return 0;
        return (size_t)std::distance(fs::directory_iterator(product), fs::directory_iterator());
    }
    TempFolder temp;
    std::string folder;
    ScopedEnv env;
};

TSubRay Entry(unsigned index, float azim, float elev, float weight) {
    TSubRay s;
    s.index = index;
    s.dir.Set(azim, elev, 1.0f);
    s.fatordist = weight;
    s.Reflections = 1;
    s.FileListIndex = 0;
    return s;
}

std::vector<TDist> Distances(std::vector<float> values) {
    std::vector<TDist> list;
    for (float v : values) {
        TDist d;
        d.dist = v;
        d.i = d.j = 0;
        list.push_back(d);
    }
    return list;
}

void Record(TResult& r, const Arrival& a) {
    TRay ray(PairFixture::kBands);
    FillRay(ray, a);
    r.SaveRay(&ray, 0);
}

void RecordDirect(TResult& r, const Arrival& a) {
    TRay ray(PairFixture::kBands);
    FillRay(ray, a);
    r.AcumulateDirectSound(&ray);
}

// Early reflections of one pair, in tracing order.
const Arrival kEarly[] = {
    {100, 10.0f, 0.0f, 1, 0.5f, 1.0f, 1},   // \  one block, one group:
    {103, 12.0f, 1.0f, 1, 0.9f, 2.0f, 2},   //  > the first of the two heaviest
    {105, 8.0f, -1.0f, 1, 0.9f, 3.0f, 3},   // /  stands for all three
    {200, 90.0f, 0.0f, 1, 0.4f, 4.0f, 4},   // alone in its block
    {300, 0.0f, 0.0f, 2, 0.8f, 5.0f, 5},    // one block of two
    {305, 180.0f, 0.0f, 2, 0.6f, 6.0f, 6},  // opposite directions: two groups
};
const Arrival kDirect = {50, 0.0f, 0.0f, 0, 1.0f, 10.0f, 0};

// What the late ray file holds after clustering kEarly (and the direct sound).
struct Expected {
    unsigned index;
    float azim;
    int reflections, id;
    float energy;
};
const Expected kRepresentatives[] = {
    {103, 12.0f, 1, 2, 6.0f},
    {200, 90.0f, 1, 4, 4.0f},
    {300, 0.0f, 2, 5, 5.0f},
    {305, 180.0f, 2, 6, 6.0f},
};

void ExpectLine(const RayLine& line, const Expected& e) {
    EXPECT_EQ(line.index, e.index);
    EXPECT_FLOAT_EQ(line.azim, e.azim);
    EXPECT_EQ(line.reflections, e.reflections);
    EXPECT_EQ(line.id, e.id);
    for (float v : line.energy) EXPECT_FLOAT_EQ(v, e.energy);
}

}  // namespace

TEST(ClusterBlocks, HoldArrivalsWithinTenSamplesOfTheirFirst) {
    struct Case {
        std::vector<unsigned> indices;
        std::vector<unsigned> starts;
    };
    const Case cases[] = {
        {{100, 110}, {0, 2}},
        {{100, 111}, {0, 1, 2}},
        {{5, 10, 15, 40, 45, 60, 71}, {0, 3, 5, 6, 7}},
        {{7}, {0, 1}},
        // A chain of arrivals a few samples apart is cut every 10 samples.
        {{0, 8, 16, 24, 30, 33}, {0, 2, 4, 6}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 11, 12}},
    };
    for (const Case& c : cases) {
        std::vector<TSubRay> entries;
        for (unsigned i : c.indices) entries.push_back(Entry(i, 0, 0, 1));
        EXPECT_EQ(TResult::ClusterBlockStarts(entries), c.starts);
    }
}

TEST(ClusterThreshold, SmallestGapAboveTenDegrees) {
    struct Case {
        std::vector<float> distances;  // sorted
        double threshold;
        unsigned expected;
    };
    const Case cases[] = {
        {{2, 3, 20, 21, 40, 41}, 17.0, 3},  // gaps 17 and 19
        {{1, 5, 9, 14, 20, 29, 38, 45, 50}, 360.0, 1},  // no gap above 10, nothing above 50
        {{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55}, 10.0, 2},  // no gap, but wider than 50
        {{3, 13, 23}, 360.0, 1},  // gaps of exactly 10 do not count
        {{4, 70}, 66.0, 2},
    };
    for (const Case& c : cases) {
        unsigned expected = 0;
        EXPECT_FLOAT_EQ((float)TResult::ClusterThreshold(Distances(c.distances), expected), (float)c.threshold);
        EXPECT_EQ(expected, c.expected);
    }
}

TEST(ClusterGroups, SeparatesDirectionClusters) {
    struct Case {
        std::vector<TSubRay> block;
        std::vector<std::vector<unsigned>> groups;
    };
    const Case cases[] = {
        // all within a few degrees: one group
        {{Entry(1, 0, 0, 0.2f), Entry(2, 3, 1, 0.9f), Entry(3, 6, 0, 0.5f)}, {{0, 1, 2}}},
        // two direction clusters, the heaviest in the second
        {{Entry(1, 0, 0, 0.2f), Entry(2, 3, 0, 0.3f), Entry(3, 6, 0, 0.1f), Entry(4, 60, 0, 0.9f), Entry(5, 63, 0, 0.5f)},
         {{3, 4}, {0, 1, 2}}},
        // three clusters on the horizon
        {{Entry(1, 0, 0, 0.9f), Entry(2, 2, 0, 0.1f), Entry(3, 90, 0, 0.2f), Entry(4, 92, 0, 0.3f), Entry(5, 180, 0, 0.4f),
          Entry(6, 182, 0, 0.5f)},
         {{0, 1}, {2, 3}, {4, 5}}},
    };
    for (const Case& c : cases) {
        auto groups = TResult::ClusterGroups(c.block);
        // creation order follows the order of (nearly) equal distances
        std::sort(groups.begin() + 1, groups.end());
        EXPECT_EQ(groups, c.groups);
    }
}

TEST(ClusterGroups, WideBlockWithoutGapsIsSplitAtTenDegrees) {
    // Twelve entries 5 degrees apart on the horizon, the heaviest at 25
    // degrees: no gap above 10 degrees but 55 degrees wide, so the block is
    // split at 10 degrees into runs of neighbours, the seed's group first.
    std::vector<TSubRay> block;
    for (int k = 0; k < 12; k++) block.push_back(Entry(100 + k, 5.0f * k, 0.0f, k == 5 ? 1.0f : 0.5f));
    double threshold = 0.0;
    auto groups = TResult::ClusterGroups(block, &threshold);
    EXPECT_DOUBLE_EQ(threshold, 10.0);
    ASSERT_GE(groups.size(), 2u);
    EXPECT_NE(std::find(groups[0].begin(), groups[0].end(), 5u), groups[0].end());
    std::vector<int> seen(block.size(), 0);
    for (auto& g : groups) {
        for (unsigned m : g) seen[m]++;
        EXPECT_EQ(g.back() - g.front() + 1, g.size()) << "a group is a run of neighbours";
        EXPECT_LE(g.size(), 5u);
    }
    for (int s : seen) EXPECT_EQ(s, 1);
}

// Random blocks of the kinds that real runs produce and of the kinds that
// stress the grouping rules: tight direction clusters, directions spread
// over the sphere, directions on a coarse lattice (many equal distances,
// repeated directions), runs of neighbours along the horizon; distinct,
// equal, few-valued and zero weights.
class BlockMaker {
public:
    explicit BlockMaker(unsigned seed) : rng(seed) {}

    std::vector<TSubRay> Make(unsigned NE, int kind, int weights) {
        std::vector<TSubRay> block;
        std::vector<std::pair<float, float>> centres;
        const unsigned nCentres = 1 + Below(6);
        const float spread = kind == 0 ? 0.3f : kind == 1 ? 3.0f : 8.0f;
        for (unsigned c = 0; c < nCentres; c++) centres.push_back({Uniform(0, 360), Uniform(-80, 80)});
        for (unsigned k = 0; k < NE; k++) {
            float az = 0, el = 0;
            if (kind <= 2) {  // clusters
                const auto& c = centres[Below(nCentres)];
                az = c.first + Uniform(-spread, spread);
                el = std::max(-90.0f, std::min(90.0f, c.second + Uniform(-spread, spread)));
            } else if (kind == 3) {  // spread over the sphere
                az = Uniform(0, 360);
                el = (float)(std::asin(Uniform(-1, 1)) * 180.0 / 3.141592653589793);
            } else if (kind == 4) {  // lattice
                az = 5.0f * Below(8);
                el = 5.0f * Below(7) - 15.0f;
            } else if (kind == 5) {  // neighbours along the horizon
                az = 5.0f * Below(16);
                el = 0.0f;
            } else {  // a band about the horizon, mirror images above and below
                az = 5.0f * Below(16);
                el = 5.0f * Below(3) - 5.0f;
            }
            if (az < 0) az += 360.0f;
            if (az >= 360.0f) az -= 360.0f;
            float w = weights == 0 ? Uniform(0.01f, 1.0f) : weights == 1 ? 0.5f : weights == 2 ? 0.25f * (1 + Below(3)) : 0.0f;
            block.push_back(Entry(100 + k, Round3(az), Round3(el), Round6(w)));
        }
        std::stable_sort(block.begin(), block.end(), SubRayCmp_Index);
        return block;
    }
    unsigned Below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

private:
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    // Values as a ray line holds them.
    static float Round3(float v) { return (float)(std::round(v * 1000.0) / 1000.0); }
    static float Round6(float v) { return (float)(std::round(v * 1e6) / 1e6); }
    std::mt19937 rng;
};

TEST(ClusterGroups, SameGroupsAndThresholdAsTheFullSortedList) {
    // Small limits send these blocks down every path meant for large ones.
    TClusterLimits small;
    small.allPairs = 0;
    small.references = 3;
    small.boundPairs = 2000;
    small.windowPairs = 1;
    small.seedPairs = 0;
    small.centreScan = 0;
    TClusterLimits bounded = small;
    bounded.boundPairs = size_t(1) << 24;
    bounded.references = 8;
    const TClusterLimits settings[] = {TClusterLimits(), small, bounded};

    BlockMaker maker(20240611);
    unsigned compared = 0, split = 0;
    for (int round = 0; round < 168; round++) {
        const int kind = round % 7, weights = (round / 7) % 4;
        const unsigned NE = round % 25 == 0 ? 300 : 2 + maker.Below(round % 3 == 0 ? 200 : 40);
        const std::vector<TSubRay> block = maker.Make(NE, kind, weights);
        double expectedThreshold = 0.0;
        const auto expected = ReferenceClusterGroups(block, &expectedThreshold);
        if (expected.size() > 1) split++;
        for (const TClusterLimits& limits : settings) {
            double threshold = 0.0;
            EXPECT_EQ(TResult::ClusterGroups(block, &threshold, limits), expected)
                << "round " << round << " kind " << kind << " weights " << weights << " NE " << NE;
            EXPECT_EQ(threshold, expectedThreshold) << "round " << round;
            compared++;
        }
    }
    // Two group centres mirror images about the horizon, equally far from
    // entries placed by centre: the earlier group takes them.
    const std::vector<TSubRay> tied = {
        Entry(100, 55, 0, 0.732209f), Entry(101, 15, 5, 0.188786f),  Entry(102, 15, 0, 0.783323f),
        Entry(103, 10, -5, 0.24628f), Entry(104, 65, -5, 0.690278f), Entry(105, 10, 5, 0.973168f),
        Entry(106, 45, 0, 0.911073f), Entry(107, 20, 0, 0.102571f),  Entry(108, 30, 0, 0.585098f),
        Entry(109, 10, 0, 0.581773f), Entry(110, 15, -5, 0.722967f), Entry(111, 65, 0, 0.896029f),
        Entry(112, 35, 5, 0.491865f)};
    const std::vector<std::vector<unsigned>> tiedGroups = {{1, 2, 5, 7}, {3, 9, 10}, {4, 11}, {8, 12}, {0}, {6}};
    ASSERT_EQ(ReferenceClusterGroups(tied), tiedGroups);
    for (const TClusterLimits& limits : settings) EXPECT_EQ(TResult::ClusterGroups(tied, nullptr, limits), tiedGroups);
    EXPECT_EQ(compared, 504u);
    EXPECT_GT(split, 84u) << "most blocks must exercise the pass, not only the single-group case";
}

// A large block asks the stop check as it goes: a check that says stop at
// its k-th call ends the grouping there (no further call, no groups), at
// whichever call it comes; a check that never says stop changes nothing.
TEST(ClusterGroups, LargeBlockEndsAtTheCheckThatSaysStop) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> azim(0.0f, 360.0f), elev(-89.0f, 89.0f), weight(0.1f, 1.0f);
    std::vector<TSubRay> block;
    for (unsigned k = 0; k < 3000; k++) block.push_back(Entry(100 + k % 10, azim(random), elev(random), weight(random)));
    const auto plain = TResult::ClusterGroups(block);
    ASSERT_GT(plain.size(), 1u);

    unsigned calls = 0;
    const std::function<bool()> never = [&calls] {
        calls++;
        return false;
    };
    EXPECT_EQ(TResult::ClusterGroups(block, nullptr, TClusterLimits(), never), plain);
    const unsigned total = calls;
    ASSERT_GE(total, 4u) << "the grouping of a large block must ask more than once";

    for (unsigned stopAt : {1u, 2u, total / 2, total}) {
        SCOPED_TRACE(stopAt);
        calls = 0;
        const std::function<bool()> stopping = [&calls, stopAt] { return ++calls >= stopAt; };
        EXPECT_TRUE(TResult::ClusterGroups(block, nullptr, TClusterLimits(), stopping).empty());
        EXPECT_EQ(calls, stopAt);
    }
}

TEST(ClusterGroups, NoHeaviestEntryFailsTheCallerNotTheProgram) {
    const float nan = std::nanf("");
    for (float weight : {-0.5f, nan}) {
        const std::vector<TSubRay> block = {Entry(1, 0, 0, weight), Entry(2, 90, 0, weight)};
        EXPECT_THAT([&] { TResult::ClusterGroups(block); },
                    testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("no arrival of greatest weight")))
            << weight;
    }
}

TEST(Cluster, RepresentativesReplaceGroupsAndNoWorkFolderRemains) {
    ScopedAppData appdata;
    PairFixture pair;
    for (const Arrival& a : kEarly) Record(*pair.result, a);
    RecordDirect(*pair.result, kDirect);
    pair.result->ProcessDirectSound(0);

    pair.result->Cluster();

    auto lines = ReadRayLines(pair.LateRayFile());
    ASSERT_EQ(lines.size(), 5u);
    ExpectLine(lines[0], {kDirect.index, kDirect.azim, 0, 0, kDirect.energy});
    for (size_t k = 0; k < 4; k++) ExpectLine(lines[k + 1], kRepresentatives[k]);
    EXPECT_EQ(pair.result->GetDirectSoundIndex(), kDirect.index);
    EXPECT_EQ(pair.result->RayFileOpen, 0);
    EXPECT_TRUE(fs::exists(fs::path(appdata.folder) / "Orvex"));
    EXPECT_EQ(appdata.Leftovers(), 0u);
}

TEST(Cluster, RepresentativeIsTheLineAsReadBack) {
    // One block of three close arrivals, written to the early file and read
    // back: the representative's values are those of its line, rounded.
    struct Case {
        float weights[3];
        float azim0;               // azimuth of the first arrival
        int id;                    // representative's ID
        unsigned hitLine;          // its early hit line
        const char* shownAzimuth;  // in the late ray file
    } cases[] = {
        {{0.5f, 0.9f, 0.9f}, 2.0f, 2, 1, "1.000"},         // the first of the heaviest
        {{0.0f, 0.0f, 0.0f}, 2.0f, 3, 2, "359.000"},       // no weight: the last member
        {{0.9f, 0.5f, 0.5f}, 359.9996f, 1, 0, "0.000"},    // "360.000" on file, wrapped when written again
    };
    for (const Case& c : cases) {
        ScopedAppData appdata;
        PairOptions options;
        options.hitFiles = true;
        PairFixture pair(options);
        const Arrival arrivals[] = {{100, c.azim0, 0.0f, 1, c.weights[0], 1.0f, 1},
                                    {102, 1.0f, 0.0f, 1, c.weights[1], 2.0f, 2},
                                    {104, 359.0f, 0.0f, 1, c.weights[2], 4.0f, 3}};
        unsigned layers[1] = {0};
        for (const Arrival& a : arrivals) {
            Record(*pair.result, a);
            TRay ray(PairFixture::kBands);
            FillRay(ray, a);
            layers[0] = (unsigned)a.id * 10;
            pair.result->InsertHit(&ray, layers, 1, 0, 0.5f);
        }
        RecordDirect(*pair.result, kDirect);
        pair.result->ProcessDirectSound(0);
        testing::internal::CaptureStdout();
        pair.result->Cluster();
        testing::internal::GetCapturedStdout();

        const auto lines = ReadTextLines(pair.LateRayFile());
        ASSERT_EQ(lines.size(), 2u);
        const auto rep = ReadRayLines(pair.LateRayFile())[1];
        EXPECT_EQ(rep.id, c.id);
        for (float v : rep.energy) EXPECT_FLOAT_EQ(v, 7.0f);
        EXPECT_EQ(lines[1].substr(lines[1].find(' ', lines[1].find(' ') + 1) + 1, strlen(c.shownAzimuth)),
                  c.shownAzimuth);
        const auto hits = ReadTextLines(pair.LateHitFile());
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_NE(hits[1].find(" 3 0.500000 " + std::to_string(c.hitLine * 10 + 10) + " "), std::string::npos) << hits[1];
    }
}

// A watched run flag that reads false ends the clustering before its next
// order: no representative is written and the clustering reports that it
// did not finish; its files are closed all the same.
TEST(Cluster, StoppedRunEndsBeforeTheNextOrder) {
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        ScopedAppData appdata;
        PairFixture pair;
        for (const Arrival& a : kEarly) Record(*pair.result, a);
        RecordDirect(*pair.result, kDirect);
        pair.result->ProcessDirectSound(0);
        std::atomic<bool> flag{running};
        pair.result->WatchRunFlag(&flag);
        testing::internal::CaptureStdout();
        EXPECT_EQ(pair.result->Cluster(), running);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ReadRayLines(pair.LateRayFile()).size(), running ? 5u : 0u);
        EXPECT_EQ(pair.result->RayFileOpen, 0);
        EXPECT_EQ(appdata.Leftovers(), 0u);
    }
}

// A stop raised while the clustering runs (from the check it is seen at)
// ends it at that check, wherever it comes: while the early file is read
// back, while a large block of one order is grouped, or between its groups.
// No representative of the block is written and the clustering reports
// that it did not finish. Unstopped, it asks often enough that no check is
// more than a few thousand lines or direction pairs from the next.
TEST(Cluster, StopSeenWhileClusteringEndsItAtThatCheck) {
    // The direct sound, then 20 000 first-order arrivals within 10 samples
    // from a cone of 30 degrees: one block, one group.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-15.0f, 15.0f), weight(0.1f, 1.0f);
    const unsigned kArrivals = 20000;
    auto fill = [&](TResult& pair) {
        random.seed(11);
        for (unsigned k = 0; k < kArrivals; k++)
            Record(pair, {100 + k % 10, 90.0f + spread(random), spread(random), 1, weight(random), 1.0f, (int)k + 1});
        RecordDirect(pair, kDirect);
        testing::internal::CaptureStdout();
        pair.ProcessDirectSound(0);
        testing::internal::GetCapturedStdout();
    };

    unsigned total = 0;
    {
        ScopedAppData appdata;
        PairFixture pair;
        fill(*pair.result);
        std::atomic<bool> running{true};
        pair.result->WatchRunFlag(&running);
        pair.result->SetStopProbe([&total] { total++; });
        testing::internal::CaptureStdout();
        EXPECT_TRUE(pair.result->Cluster());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(ReadRayLines(pair.LateRayFile()).size(), 2u);  // the direct sound and the block's representative
    }
    // Reading back 20 001 lines and grouping 20 000 directions.
    ASSERT_GE(total, 10u);

    for (unsigned stopAt = 1; stopAt <= total; stopAt++) {
        SCOPED_TRACE(stopAt);
        ScopedAppData appdata;
        PairFixture pair;
        fill(*pair.result);
        std::atomic<bool> running{true};
        unsigned calls = 0;
        pair.result->WatchRunFlag(&running);
        pair.result->SetStopProbe([&] {
            if (++calls == stopAt) running = false;
        });
        testing::internal::CaptureStdout();
        EXPECT_FALSE(pair.result->Cluster());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(calls, stopAt);
        // At most the direct sound, which comes first.
        EXPECT_LE(ReadRayLines(pair.LateRayFile()).size(), 1u);
        EXPECT_EQ(pair.result->RayFileOpen, 0);
        EXPECT_EQ(appdata.Leftovers(), 0u);
    }
}

TEST(Cluster, OccludedDirectSoundKeepsTheEarlyReflections) {
    ScopedAppData appdata;
    PairFixture pair;
    for (const Arrival& a : kEarly) Record(*pair.result, a);
    testing::internal::CaptureStdout();
    pair.result->ProcessDirectSound(0);  // no direct ray: nothing counted
    pair.result->Cluster();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No Direct Sound!"), std::string::npos);

    auto lines = ReadRayLines(pair.LateRayFile());
    ASSERT_EQ(lines.size(), 4u);
    for (size_t k = 0; k < 4; k++) ExpectLine(lines[k], kRepresentatives[k]);
    EXPECT_EQ(appdata.Leftovers(), 0u);

    testing::internal::CaptureStdout();
    pair.result->GetImpulseResponses();
    testing::internal::GetCapturedStdout();
    EXPECT_GT(pair.result->GetMaxIRAmplitude(), 0.0f);
    // the response is measured from the first arrival on file (the first
    // group's representative)
    EXPECT_EQ(pair.result->GetDirectSoundIndex(), 103u);
}

TEST(Cluster, EmptyPairLeavesEverythingAlone) {
    ScopedAppData appdata;
    PairFixture pair;
    testing::internal::CaptureStdout();
    pair.result->ProcessDirectSound(0);
    pair.result->Cluster();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(pair.result->NothingArrived()) << pair.result->GetDirectSoundIndex();
    EXPECT_EQ(pair.result->RayFileOpen, 1);
    EXPECT_FALSE(fs::exists(fs::path(appdata.folder) / "Orvex"));
}

TEST(Cluster, HitLinesFollowTheirRepresentatives) {
    ScopedAppData appdata;
    PairOptions options;
    options.hitFiles = true;
    PairFixture pair(options);
    unsigned layers[2];
    for (const Arrival& a : kEarly) {
        Record(*pair.result, a);
        TRay ray(PairFixture::kBands);
        FillRay(ray, a);
        layers[0] = (unsigned)a.id;
        layers[1] = (unsigned)a.reflections;
        pair.result->InsertHit(&ray, layers, 2, 0, 0.5f);
    }
    RecordDirect(*pair.result, kDirect);
    pair.result->ProcessDirectSound(0);
    pair.result->Cluster();

    auto hits = ReadTextLines(pair.LateHitFile());
    ASSERT_EQ(hits.size(), 5u);
    // the direct sound reached the receiver unreflected: factor 1, no layer
    EXPECT_EQ(hits[0], "50 0.000000 0.000000 1 1.000000 0 0 ");
    EXPECT_EQ(hits[1], "103 12.000000 1.000000 3 0.500000 2 1 ");
    EXPECT_EQ(hits[2], "200 90.000000 0.000000 1 0.500000 4 1 ");
    EXPECT_EQ(hits[3], "300 0.000000 0.000000 1 0.500000 5 2 ");
    EXPECT_EQ(hits[4], "305 180.000000 0.000000 1 0.500000 6 2 ");
    EXPECT_EQ(pair.result->HitFileCreated, 0);
}

TEST(WorkFolder, UniqueFoldersRemovedOnEveryPathOut) {
    ScopedAppData appdata;
    fs::path first, second;
    try {
        TWorkFolder a, b;
        first = a.Path();
        second = b.Path();
        EXPECT_NE(first, second);
        EXPECT_EQ(first.parent_path(), fs::path(appdata.folder) / "Orvex");
        FILE* f = fopen(a.File("REF01-Bloco01-GP01.txt").c_str(), "wt");
        ASSERT_NE(f, nullptr);
        fclose(f);
        throw std::logic_error("leave early");
    } catch (const std::logic_error&) {
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

// A program killed while it works in its scratch folder (or while it removes
// it) leaves the folder behind, with its lock gone: the next run removes it.
// Folders in use, by this process or another, stay; so does whatever in the
// cache folder is not a scratch folder (other names, files, links).
TEST(WorkFolder, FoldersLeftByKilledProgramsAreRemovedAndThoseInUseKept) {
    ScopedAppData appdata;
    const fs::path product = fs::path(appdata.folder) / "Orvex";
    TWorkFolder inUse;

    // Another program's folder: made, then the program is killed in it.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        TWorkFolder w;
        FILE* f = fopen(w.File("REF01-Bloco01-GP01.txt").c_str(), "wt");
        if (f) fclose(f);
        const std::string path = w.Path().string() + "\n";
        if (write(channel[1], path.data(), path.size()) < 0) _exit(1);
        pause();
        _exit(0);
    }
    close(channel[1]);
    std::string killedPath;
    char c;
    while (read(channel[0], &c, 1) == 1 && c != '\n') killedPath += c;
    close(channel[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(fs::is_directory(killedPath)) << killedPath;

    // Another program's folder still in use: its lock is held.
    const fs::path held = product / "held00";
    fs::create_directory(held);
    const int holder = open(held.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // Not scratch folders: other names, a file, a link to a folder elsewhere.
    TempFolder elsewhere;
    fs::create_directory(product / "notes");
    WriteTextFile((product / "file00").string(), "a file\n");
    fs::create_directory_symlink(elsewhere.Path(), product / "link00");

    testing::internal::CaptureStdout();
    TWorkFolder::RemoveLeftFolders();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fs::exists(killedPath));
    EXPECT_EQ(out, "Removed " + killedPath + ", left by a run that could not clean up.\n");
    EXPECT_TRUE(fs::is_directory(inUse.Path()));
    EXPECT_TRUE(fs::is_directory(held));
    EXPECT_TRUE(fs::is_directory(product / "notes"));
    EXPECT_TRUE(fs::is_regular_file(product / "file00"));
    EXPECT_TRUE(fs::is_symlink(product / "link00"));
    EXPECT_TRUE(fs::is_directory(elsewhere.Path()));
    close(holder);
    // Its lock gone, the held folder is one left behind too.
    testing::internal::CaptureStdout();
    TWorkFolder::RemoveLeftFolders();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fs::exists(held));
    EXPECT_TRUE(fs::is_directory(inUse.Path()));
}

TEST(WorkFolder, FallsBackToTheUserCacheFolder) {
    ScopedAppData appdata;
    unsetenv("APPDATA");
    TempFolder cacheFolder;
    const std::string cache = cacheFolder.Path();
    const char* old = getenv("XDG_CACHE_HOME");
    const std::string oldValue = old ? old : "";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    {
        TWorkFolder w;
        EXPECT_EQ(w.Path().parent_path(), fs::path(cache) / "orvex");
    }
    if (old)
        setenv("XDG_CACHE_HOME", oldValue.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

TEST(WorkFolder, FailureIsReportedAndThrown) {
    ScopedAppData appdata;
    // APPDATA names a file, so the product folder cannot be made inside it.
    const std::string file = (fs::path(appdata.folder) / "plain").string();
    WriteTextFile(file, "");
    setenv("APPDATA", file.c_str(), 1);
    testing::internal::CaptureStdout();
    std::string what;
    try {
        TWorkFolder w;
    } catch (const std::runtime_error& e) {
        what = e.what();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(what.empty());
    EXPECT_EQ(out, "cannot create sessionnamefolder error:" + what + "\n");
}
