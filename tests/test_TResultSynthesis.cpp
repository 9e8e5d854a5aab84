#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "PairFixture.h"
#include "ProjectFiles.h"
#include "SimulationRoom.h"
#include "TRoom.h"
#include "TFilter.h"
#include "TIIRFilter.h"
#include "TRay.h"
#include "TResult.h"

namespace {

const double kRhoV = std::sqrt(1.2041 * 343.0);

// Runs direct-sound processing, clustering and synthesis quietly.
void Synthesise(TResult& r) {
    testing::internal::CaptureStdout();
    r.ProcessDirectSound(0);
    r.Cluster();
    r.GetImpulseResponses();
    testing::internal::GetCapturedStdout();
}

// One arrival with energy in one band only.
void BandRay(TRay& ray, unsigned index, int reflections, unsigned band, float energy) {
    Arrival a{index, 30.0f, 10.0f, reflections, 1.0f, 0.0f, 1};
    FillRay(ray, a);
    ray.SetSpectrum(band, energy);
}

class WorkFolderInTemp : public testing::Test {
protected:
    void SetUp() override { setenv("APPDATA", appdata.Path().c_str(), 1); }
    void TearDown() override { unsetenv("APPDATA"); }
    TempFolder appdata;
};

}  // namespace

using Synthesis = WorkFolderInTemp;

// A direct sound of energy E in band b, n0 samples after the start, becomes
// sqrt(E) * sqrt(rho c) * exp(-air_b d) * receiver factor times the band's
// FIR band-pass, centred on n0.
TEST_F(Synthesis, DirectSoundIsTheScaledBandFilterAtItsSample) {
    const unsigned n0 = 441;
    const float energy = 0.25f;
    for (unsigned band : {0u, 4u, 8u}) {
        SCOPED_TRACE(band);
        PairOptions options;
        options.maxLength = 8192;
        options.baseLength = 2047;
        options.air = {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.004, 0.01, 0.03, 0.1};
        PairFixture pair(options);
        TRay ray(PairFixture::kBands);
        BandRay(ray, n0, 0, band, energy);
        pair.result->AcumulateDirectSound(&ray);
        Synthesise(*pair.result);

        const double d = n0 * 343.0 / 44100.0;
        const double amplitude =
            std::sqrt(energy) * kRhoV * std::exp(-options.air[band] * d) * pair.receiver->GetReceiverFactor();
        std::vector<float> h(options.baseLength);
        OctaveBandDesign(h.data(), options.baseLength, 62.5f * (float)std::pow(2.0, band) / 22050.0f);
        const float* ir = pair.result->globalIR[0].data();
        const unsigned half = options.baseLength / 2;
        double peak = 0.0;
        for (unsigned n = 0; n < options.maxLength; n++) {
            double expected = 0.0;
            if (n + half >= n0 && n + half - n0 < options.baseLength) expected = amplitude * h[n + half - n0];
            peak = std::max(peak, std::fabs(expected));
            ASSERT_NEAR(ir[n], expected, 1e-5 * amplitude) << "sample " << n;
        }
        EXPECT_GT(peak, 0.001 * amplitude);  // a band-pass of width w peaks near 2 w / fs
    }
}

// A late arrival keeps its energy in its band, in every channel alike, and
// stays where it arrived: the band's energy spreads over a quarter of the
// band's period around it, then its filter's ringing.
TEST_F(Synthesis, LateArrivalKeepsItsBandEnergyAroundItsSampleInEveryChannel) {
    const unsigned n0 = 2000;
    const float energy = 4.0f;
    for (unsigned band : {0u, 3u, 8u}) {
        SCOPED_TRACE(band);
        PairOptions options;
        options.order = 0;
        options.receiverChannels = 2;
        options.baseLength = 2047;
        options.maxLength = 8192;
        PairFixture pair(options);
        ASSERT_EQ(pair.result->GetNumChannels(), 2u);
        TRay ray(PairFixture::kBands);
        BandRay(ray, n0, 2, band, energy);
        pair.result->SaveRay(&ray, 1);  // a saved late ray, nothing counted
        Synthesise(*pair.result);

        std::vector<float> h(options.baseLength);
        OctaveBandDesign(h.data(), options.baseLength, 62.5f * (float)std::pow(2.0, band) / 22050.0f);
        double gain = 0.0;
        for (float v : h) gain += (double)v * v;
        const double amplitude = std::sqrt(energy) * kRhoV * pair.receiver->GetReceiverFactor();
        for (unsigned c = 0; c < 2; c++) {
            EXPECT_EQ(pair.result->globalIR[c], pair.result->globalIR[0]);
            double sum = 0.0, centre = 0.0;
            for (unsigned n = 0; n < options.maxLength; n++) {
                const double e = (double)pair.result->globalIR[c][n] * pair.result->globalIR[c][n];
                sum += e;
                centre += e * n;
            }
            EXPECT_NEAR(sum / (amplitude * amplitude * gain), 1.0, 0.03) << "channel " << c;
            // Within half the spread, a quarter of the band's period.
            const double spread = 44100.0 / (4.0 * 62.5 * std::pow(2.0, band) * 0.7071);
            EXPECT_NEAR(centre / sum, (double)n0, 10.0 + 0.5 * spread) << "channel " << c;
        }
    }
}

namespace {

// Band energy (from sample `from` on) of the response synthesised from late
// arrivals at the given samples, each with energy e in every band.
std::vector<double> BandEnergies(const std::vector<unsigned>& samples, const std::vector<float>& energies,
                                 unsigned copies, unsigned from) {
    PairOptions options;
    options.order = 0;
    options.baseLength = 2047;
    options.maxLength = 32768;
    PairFixture pair(options);
    for (size_t i = 0; i < samples.size(); i++)
        for (unsigned k = 0; k < copies; k++) {
            TRay ray(PairFixture::kBands);
            Arrival a{samples[i], 30.0f, 10.0f, 3, 0.5f, energies[i] / (float)copies, (int)k};
            FillRay(ray, a);
            pair.result->SaveRay(&ray, 1);
        }
    Synthesise(*pair.result);
    std::vector<double> out;
    std::vector<float> x(options.maxLength), h(options.baseLength);
    for (unsigned b = 0; b < PairFixture::kBands; b++) {
        x = pair.result->globalIR[0];
        OctaveBandDesign(h.data(), options.baseLength, 62.5f * (float)std::pow(2.0, b) / 22050.0f);
        Filter(x.data(), options.maxLength, h.data(), options.baseLength);
        double e = 0.0;
        for (unsigned n = from; n < options.maxLength; n++) e += (double)x[n] * x[n];
        out.push_back(e);
    }
    return out;
}

}  // namespace

// Each arrival read back from a late ray file counts once, whether the run's
// own synthesis reads it or a replay does; a scan of the file counts its
// lines without adding them to the pair's arrivals.
TEST_F(Synthesis, ArrivalsReadBackCountOnceEach) {
    PairOptions options;
    options.order = 0;
    PairFixture run(options), replay(options);
    TRay ray(PairFixture::kBands);
    for (unsigned n : {900u, 1500u, 2100u}) {
        FillRay(ray, Arrival{n, 30.0f, 10.0f, 2, 1.0f, 1e-3f, 1});
        run.result->SaveRay(&ray, 1);
    }
    Synthesise(*run.result);
    EXPECT_EQ(run.result->GetNumReflections(), 3u);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(replay.result->GetImpulseResponsesfromRAYS(run.LateRayFile().c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(replay.result->GetNumReflections(), 3u);
    EXPECT_EQ(replay.result->GetInfoFromRaysFile(run.LateRayFile().c_str()), 3u);
    EXPECT_EQ(replay.result->GetNumReflections(), 3u);
}

// Many rays of one path land in one sample: their energy counts once, so the
// response does not grow with their number.
TEST_F(Synthesis, RaysOfOnePathCountTheirEnergyOnce) {
    std::vector<unsigned> samples;
    std::vector<float> energies;
    for (unsigned i = 0; i < 40; i++) {
        samples.push_back(2000 + 397 * i);
        energies.push_back(1e-3f * std::exp(-0.1f * (float)i));
    }
    const std::vector<double> one = BandEnergies(samples, energies, 1, 0);
    for (unsigned copies : {4u, 16u}) {
        const std::vector<double> many = BandEnergies(samples, energies, copies, 0);
        for (unsigned b = 0; b < PairFixture::kBands; b++)
            EXPECT_NEAR(10.0 * std::log10(many[b] / one[b]), 0.0, 0.05) << copies << " copies, band " << b;
    }
}

// Arrivals in every sample and the same energy gathered into fewer samples
// give the same band energies: neighbouring samples add as energies, in the
// lowest band too. Gathered into a tenth of the samples; and at random
// samples about 200 apart, as sparse as the arrivals that a receiver of
// 0.1 m radius meets in the late part of a room traced with 5 000 rays: from
// 500 Hz up their bands hold their energy within 0.3 dB (a level that such a
// run reads low there comes from the arrivals, not from the synthesis),
// while 63 Hz to 250 Hz read up to about 1.6 dB low.
TEST_F(Synthesis, DenseAndSparseArrivalsOfEqualEnergyGiveEqualBands) {
    auto envelope = [](unsigned n) { return 1e-6f * std::exp(-(float)(n - 4000) / 6000.0f); };
    struct Case {
        const char* name;
        unsigned meanGap;  // samples
        bool random;
        double tolerance, lowTolerance;  // dB per band, from 500 Hz up and below
    } cases[] = {{"every 10th sample", 10, false, 0.75, 0.75}, {"random, 200 apart", 200, true, 0.3, 2.0}};
    std::vector<unsigned> dense;
    std::vector<float> denseE;
    for (unsigned n = 4000; n < 24000; n++) {
        dense.push_back(n);
        denseE.push_back(envelope(n));
    }
    const std::vector<double> a = BandEnergies(dense, denseE, 1, 0);
    for (const Case& c : cases) {
        std::vector<unsigned> sparse;
        std::vector<float> sparseE;
        std::mt19937 rng(11);
        std::uniform_int_distribution<unsigned> gap(1, 2 * c.meanGap - 1);
        for (unsigned n = 4000; n < 24000;) {
            const unsigned next = std::min(24000u, n + (c.random ? gap(rng) : c.meanGap));
            float sum = 0.0f;
            for (unsigned k = n; k < next; k++) sum += envelope(k);
            sparse.push_back(n);
            sparseE.push_back(sum);
            n = next;
        }
        const std::vector<double> b = BandEnergies(sparse, sparseE, 1, 0);
        for (unsigned band = 0; band < PairFixture::kBands; band++)
            EXPECT_NEAR(10.0 * std::log10(a[band] / b[band]), 0.0, band >= 3 ? c.tolerance : c.lowTolerance)
                << c.name << ", band " << band;
    }
}

TEST_F(Synthesis, EmptyPairStaysZeroWithItsWarning) {
    PairFixture pair;
    testing::internal::CaptureStdout();
    pair.result->ProcessDirectSound(0);
    pair.result->Cluster();
    pair.result->GetImpulseResponses();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No Direct Sound!"), std::string::npos);
    EXPECT_NE(out.find("Warning: no arrival reached receiver 1 from source 1"), std::string::npos);
    EXPECT_EQ(out.find("Creating Impulse Responses"), std::string::npos);
    EXPECT_EQ(pair.result->GetMaxIRAmplitude(), 0.0f);
}

// A watched run flag that reads false ends the synthesis at its next step:
// it reports that it did not finish and the summed response stays empty.
TEST_F(Synthesis, StoppedRunLeavesTheResponseEmpty) {
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        PairFixture pair;
        TRay ray(PairFixture::kBands);
        BandRay(ray, 441, 0, 4, 1.0f);
        pair.result->AcumulateDirectSound(&ray);
        BandRay(ray, 900, 3, 4, 1.0f);
        pair.result->SaveRay(&ray, 1);
        testing::internal::CaptureStdout();
        pair.result->ProcessDirectSound(0);
        pair.result->Cluster();
        std::atomic<bool> flag{running};
        pair.result->WatchRunFlag(&flag);
        EXPECT_EQ(pair.result->GetImpulseResponses(), running);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(pair.result->GetMaxIRAmplitude() > 0.0f, running);
    }
}

TEST_F(Synthesis, FixedSeedRepeatsTheArtificialTail) {
    auto run = [](unsigned seed) {
        PairOptions options;
        options.noiseTail = true;
        options.rays = 12;
        options.order = 0;
        PairFixture pair(options);
        for (unsigned n : {200u, 260u, 330u}) {
            TRay ray(PairFixture::kBands);
            Arrival a{n, 0.0f, 0.0f, 2, 1.0f, 1.0f / (float)n, 1};
            FillRay(ray, a);
            pair.result->SaveRay(&ray, 1);
        }
        pair.result->SetNoiseSeed(seed);
        Synthesise(*pair.result);
        return pair.result->globalIR[0];
    };
    const std::vector<float> a = run(7), b = run(7), c = run(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // the tail reaches well past the last arrival
    double late = 0.0;
    for (unsigned n = 1000; n < a.size(); n++) late += std::fabs(a[n]);
    EXPECT_GT(late, 0.0);
}

TEST(FrontDelay, ShiftsTheSummedResponseEarlier) {
    struct Case {
        unsigned delay;
        std::vector<float> expected;
    };
    const std::vector<float> start = {1, 2, 3, 4, 5, 6};
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5, 6}},
        {2, {3, 4, 5, 6, 0, 0}},
        {5, {6, 0, 0, 0, 0, 0}},
        {6, {0, 0, 0, 0, 0, 0}},   // the whole response is delay
        {40, {0, 0, 0, 0, 0, 0}},  // longer than the response
    };
    PairOptions options;
    options.maxLength = 6;
    PairFixture pair(options);
    for (const Case& c : cases) {
        pair.result->globalIR[0] = start;
        testing::internal::CaptureStdout();
        pair.result->RemoveFrontDelay(c.delay);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(pair.result->globalIR[0], c.expected) << c.delay;
        EXPECT_EQ(out.find("Warning") != std::string::npos, c.delay >= 6) << c.delay;
    }
}

namespace {

double EnergyOf(const std::vector<RayLine>& lines, int order) {
    double sum = 0.0;
    for (const RayLine& l : lines)
        if (l.reflections == order)
            for (float e : l.energy) sum += e;
    return sum;
}

}  // namespace

// A traced shoebox pair, with hit files: clustering keeps the early energy of
// every order, reads no hit line that is not there, leaves no work files, and
// the synthesised response peaks at the direct sound.
TEST_F(Synthesis, TracedPairFromRaysToResponse) {
    TempFolder dir;
    ErrorLog log;
    TRoom room;
    SimulationSetup s;
    s.sources = {TPoint3D::Make(2, 3, 1.5)};
    s.receivers = {TPoint3D::Make(6, 5, 1.5)};
    BuildSimulationRoom(room, s, dir.Path());
    room.HitFilesFlag = 1;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.CreateResults());
    room.Simulate();
    TResult& r = *room.spcresult[0][0];
    r.ProcessDirectSound(room.NumPlaneLayers);
    const unsigned direct = r.GetDirectSoundIndex();
    r.Cluster();
    r.GetImpulseResponses();
    testing::internal::GetCapturedStdout();

    const auto early = ReadRayLines(room.RunFilePath("RAYS-S001-R001-EARLY.txt"));
    const auto late = ReadRayLines(room.RunFilePath("RAYS-S001-R001.txt"));
    ASSERT_GT(early.size(), 10u);
    EXPECT_LT(late.size(), early.size());
    for (int order = 0; order <= s.clusterOrder; order++) {
        const double sum = EnergyOf(early, order);
        EXPECT_GT(sum, 0.0) << order;
        EXPECT_NEAR(EnergyOf(late, order), sum, 1e-5 * sum) << order;
    }
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(appdata.Path()) / "Orvex"),
                            std::filesystem::directory_iterator()),
              0);

    EXPECT_EQ(r.GetDirectSoundIndex(), direct);
    const std::vector<float>& ir = r.globalIR[0];
    size_t peak = 0;
    for (size_t n = 1; n < ir.size(); n++)
        if (std::fabs(ir[n]) > std::fabs(ir[peak])) peak = n;
    EXPECT_NEAR((double)peak, (double)direct, 3.0);
}
