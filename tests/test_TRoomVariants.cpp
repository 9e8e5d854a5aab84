/*
 * Checks TRoom's image-source list, the statistical decay tail, the plane-wave tracer and the
 * modal tracer against values worked out by hand. Each simulation test first runs Prepare, which
 * builds a shoebox from a SimulationSetup, fixes its volume and creates the result pairs. It then
 * runs one simulator with stdout captured and reads the late responses through
 * spcresult[receiver][source]. ClearResults ends each run. TraceRoom reads the early arrivals back
 * from the run's file only after CloseRunFiles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CapturedErrors.h"
#include "ProjectFiles.h"
#include "ShoeBox.h"
#include "SimulationRoom.h"
#include "TRoom.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// Least-squares slope of y over x.
double Slope(const std::vector<double>& x, const std::vector<double>& y) {
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); i++) mx += x[i], my += y[i];
    mx /= (double)x.size();
    my /= (double)y.size();
    double sxy = 0, sxx = 0;
    // The slope is sxy / sxx. For example, x = {0, 1, 2} and y = {0, 2, 4} give mx = 1 and my = 2,
    // so sxy = 2 + 0 + 2 = 4, sxx = 2 and the slope is 2.
    for (size_t i = 0; i < x.size(); i++) sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
    return sxy / sxx;
}

// Stdout is captured so the builder's messages stay out of the test output. The volume is set from
// the box dimensions, with the force flag on, before AcousticParameters and CreateResults are
// called in that order.
void Prepare(TRoom& room, const SimulationSetup& s, const std::string& folder) {
    testing::internal::CaptureStdout();
    BuildSimulationRoom(room, s, folder);
    room.ForceVolumeFlag = 1;
    room.Volume = s.X * s.Y * s.Z;
    room.AcousticParameters();
    room.CreateResults();
    testing::internal::GetCapturedStdout();
}

}  // namespace

// Each of the eight images is the receiver (1, 2, 3) with the signs flipped for the planes whose
// bits are set in k. For example, k = 5 sets bits 0 and 2 and gives (-1, 2, -3).
TEST(ImageList, ThreePerpendicularPlanesGiveTheEightImagesInBitOrder) {
    TRoom room;
    // z = 0, y = 0, x = 0
    const std::vector<std::vector<TPoint3D>> corners = {{P(0, 0, 0), P(5, 0, 0), P(5, 5, 0), P(0, 5, 0)},
                                                        {P(0, 0, 0), P(0, 0, 5), P(5, 0, 5), P(5, 0, 0)},
                                                        {P(0, 0, 0), P(0, 5, 0), P(0, 5, 5), P(0, 0, 5)}};
    for (const std::vector<TPoint3D>& c : corners) {
        const TPlane pl = MakePlane(c);
        room.AddPlane(&pl);
    }
    AddTestReceiver(room, P(1, 2, 3), 0.5);
    // The list is allocated by CreateImageList and released here with delete[].
    TPoint3D* list = nullptr;
    ASSERT_EQ(room.CreateImageList(0, list), 8);
    ASSERT_NE(list, nullptr);
    // Bit 0 of k is plane 2 (x), bit 1 plane 1 (y), bit 2 plane 0 (z).
    for (int k = 0; k < 8; k++) {
        EXPECT_NEAR(list[k].x, (k & 1) ? -1.0 : 1.0, 1e-5) << k;
        EXPECT_NEAR(list[k].y, (k & 2) ? -2.0 : 2.0, 1e-5) << k;
        EXPECT_NEAR(list[k].z, (k & 4) ? -3.0 : 3.0, 1e-5) << k;
    }
    delete[] list;
}

// With no planes, the only image is the receiver itself. An unknown receiver index returns 0 and
// leaves the list null.
TEST(ImageList, EdgeRoomsAndRefusals) {
    CapturedErrors errors;
    TRoom empty;
    AddTestReceiver(empty, P(1, 2, 3), 0.5);
    TPoint3D* list = nullptr;
    ASSERT_EQ(empty.CreateImageList(0, list), 1);
    EXPECT_NEAR(list[0].y, 2.0, 1e-6);
    delete[] list;

    EXPECT_EQ(empty.CreateImageList(1, list), 0) << "no such receiver";
    EXPECT_EQ(list, nullptr);

    TRoom many;
    // 31 parallel planes at z = 0 to 30 would need 2^31 images. That count is refused with exactly
    // one logged error.
    for (int i = 0; i < 31; i++)
        {
        const TPlane pl = MakePlane({P(0, 0, i), P(5, 0, i), P(5, 5, i), P(0, 5, i)});
        many.AddPlane(&pl);
    }
    AddTestReceiver(many, P(1, 2, 3), 0.5);
    const int before = errors.Count();
    EXPECT_EQ(many.CreateImageList(0, list), 0) << "2^31 does not fit the count";
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(errors.Count(), before + 1);
}

TEST(DecayTail, EnvelopeFallsSixtyDecibelsOverTheReverberationTime) {
    TempFolder dir;
    SimulationSetup s;
    s.abs = 0.6f;
    s.sources = {P(2, 3, 1.5)};
    s.receivers = {P(6.5, 5, 2)};
    s.maxTime = 0.3f;
    s.clusterOrder = 0;
    TRoom room;
    Prepare(room, s, dir.Path());
    testing::internal::CaptureStdout();
    room.SimulateDecay();
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(room.MeanFreePath, 4.0 * room.Volume / room.Area, 1e-3);

    TResult* pair = room.spcresult[0][0];
    // The direct-sound delay in samples. (6.5, 5, 2) - (2, 3, 1.5) = (4.5, 2, 0.5), length
    // sqrt(24.5) = 4.95 m, giving 4.95 / 343 * 44100 = 636.4, truncated to 636.
    const unsigned delay = (unsigned)(44100.0f * ((float)Module(s.receivers[0] - s.sources[0]) / 343.0f));
    for (unsigned b : {0u, 4u, 8u}) {
        const std::vector<float>& ir = pair->GetLateIR(0, b);
        EXPECT_EQ(ir[delay - 1], 0.0f) << "nothing before the direct-sound delay, band " << b;
        EXPECT_GT(ir[delay], 0.0f) << b;
        // Mean envelope over windows of 500 samples (the responses hold
        // energies until the synthesis).
        std::vector<double> x, y;
        // Windows start at the direct-sound delay, and each is plotted at its centre sample, start
        // + 250.
        for (unsigned start = delay; start + 500 <= ir.size(); start += 500) {
            double sum = 0;
            for (unsigned n = start; n < start + 500; n++) sum += std::fabs(ir[n]);
            x.push_back(start + 250.0);
            y.push_back(std::log(sum / 500.0));
        }
        ASSERT_GT(x.size(), 10u);
        const double t60 = room.T60[0][b];
        // A 60 dB fall is an energy factor of 10^6, so the log envelope should drop by ln(1e-6)
        // over T60 * 44100 samples. For T60 = 0.5 s that is -13.8 / 22050, about -6.3e-4 per
        // sample. The measured slope must match within 4 %.
        const double expected = std::log(1e-6) / (t60 * 44100.0);  // energy / 10^6 over T60
        EXPECT_NEAR(Slope(x, y) / expected, 1.0, 0.04) << "band " << b << " T60 " << t60;
    }
    room.ClearResults();
}

TEST(DecayTail, EveryClusteringOrderAndSilentBandsAreHandled) {
    TempFolder dir;
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5)};
    s.receivers = {P(6.5, 5, 2), P(3, 3, 2)};
    s.maxTime = 0.05f;
    // (unsigned)-1 is the largest unsigned value, so clustering orders beyond any reflection count
    // are covered too.
    for (unsigned order : {0u, 1u, 3u, (unsigned)-1}) {
        TRoom room;
        Prepare(room, s, dir.Path());
        for (unsigned r = 0; r < 2; r++) room.spcresult[r][0]->ClusterOrder = order;
        CapturedErrors errors;
        testing::internal::CaptureStdout();
        room.SimulateDecay();
        testing::internal::GetCapturedStdout();
        for (unsigned r = 0; r < 2; r++) {
            TResult* pair = room.spcresult[r][0];
            EXPECT_EQ(pair->ClusterOrder, order);
            double sum = 0;
            for (float v : pair->GetLateIR(0, 0)) sum += v;
            EXPECT_GT(sum, 0.0) << "order " << order << " receiver " << r << " lands in the late part";
        }
        EXPECT_EQ(errors.Count(), 0) << errors.Last();
        room.ClearResults();
    }

    // A room whose walls absorb nothing: no infinite energies, a message.
    s.abs = 0.0f;
    TRoom hard;
    Prepare(hard, s, dir.Path());
    CapturedErrors errors;
    testing::internal::CaptureStdout();
    hard.SimulateDecay();
    testing::internal::GetCapturedStdout();
    EXPECT_GT(errors.Count(), 0);
    for (float v : hard.spcresult[0][0]->GetLateIR(0, 0)) ASSERT_TRUE(std::isfinite(v));
    hard.ClearResults();
}

namespace {

// Direct-sound index and weight, late-reflection count, and the number of early-file lines, with
// how many of those carry weight 0.
struct RunCounts {
    unsigned direct;
    float directWeight;
    unsigned late;
    unsigned earlyZeroWeight;  // early ray lines of weight 0
    unsigned earlyLines;
};

// planeWave selects SimulateWithPlaneWave over Simulate. process adds ProcessPairs followed by
// Cluster on the first pair.
RunCounts TraceRoom(const SimulationSetup& s, bool planeWave, bool process) {
    TempFolder dir;
    TRoom room;
    Prepare(room, s, dir.Path());
    testing::internal::CaptureStdout();
    if (planeWave)
        room.SimulateWithPlaneWave();
    else
        room.Simulate();
    TResult* pair = room.spcresult[0][0];
    if (process) {
        room.ProcessPairs();
        pair->Cluster();  // every early arrival, plane waves included, is grouped
    }
    testing::internal::GetCapturedStdout();
    // The direct sound and the late count are taken from the pair before CloseRunFiles is called.
    RunCounts c{pair->DirectSoundRay->index, pair->DirectSoundRay->fatordist, pair->GetLateRefCount(), 0, 0};
    const std::string early = pair->GetEarlyFileName();
    room.CloseRunFiles();
    for (const std::string& line : FileLines(early)) {
        unsigned index;
        float fd;
        // Lines that do not start with an index and a weight are skipped without being counted.
        if (sscanf(line.c_str(), "%u %f", &index, &fd) != 2) continue;
        c.earlyLines++;
        if (fd == 0.0f) c.earlyZeroWeight++;
    }
    return c;
}

// 252 rays from one source to a receiver of radius 0.3 m, traced for 50 ms.
SimulationSetup PlaneWaveRoom(int clusterOrder) {
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5)};
    s.rays = {252};
    s.receivers = {P(6.5, 5, 2)};
    s.radius = 0.3;
    s.maxTime = 0.05f;
    s.clusterOrder = clusterOrder;
    return s;
}

}  // namespace

// The plane-wave run must keep the same direct sound and the same weighted early hits. Only its
// weight-0 lines are extra, and its late count must exceed five times the plain count plus 10.
TEST(PlaneWaveTracer, AddsPlaneWaveArrivalsAndKeepsTheDirectSound) {
    const SimulationSetup s = PlaneWaveRoom(2);
    const RunCounts plain = TraceRoom(s, false, false);
    const RunCounts wave = TraceRoom(s, true, false);
    EXPECT_EQ(wave.direct, plain.direct);
    EXPECT_EQ(wave.directWeight, plain.directWeight);
    EXPECT_EQ(plain.earlyZeroWeight, 0u);
    EXPECT_GT(wave.earlyZeroWeight, 0u) << "plane-wave arrivals of orders 1 and 2";
    EXPECT_EQ(wave.earlyLines - wave.earlyZeroWeight, plain.earlyLines) << "hits are recorded as before";
    EXPECT_GT(wave.late, 5 * plain.late + 10);
}

TEST(PlaneWaveTracer, ResponsesAreProcessedAtEveryClusteringOrder) {
    for (int order : {0, 1, 3}) {
        const RunCounts wave = TraceRoom(PlaneWaveRoom(order), true, true);
        EXPECT_GT(wave.late, 0u) << order;
    }
}

namespace {

// Sample indices of the modal arrivals at a receiver at height zr in a room
// of height Z, for the ray that first meets the floor (up) or the ceiling
// (down) from a source at height zs, reflection counts above `order`.
std::vector<long> AxialIndices(double zs, double zr, double Z, bool floorFirst, unsigned order, double maxDist) {
    std::vector<long> out;
    // The first leg runs from the source to the first reflecting surface. Each further reflection
    // adds one room height Z, and the last leg goes from the final surface to the receiver height.
    // For example, floorFirst with zs = 1.5 and zr = 1 gives L = 1, up, d = 2.5 m, sample
    // round(2.5 * 44100 / 343) = 321.
    const double first = floorFirst ? zs : Z - zs;
    for (unsigned L = 1;; L++) {
        const bool up = (L % 2 == 1) == floorFirst;
        const double d = first + Z * (L - 1) + (up ? zr : Z - zr);
        if (d > maxDist) break;
        // Only reflection counts above the clustering order go to the late response, so lower ones
        // are left out.
        if (L > order) out.push_back(std::lround(d * 44100.0 / 343.0));
    }
    return out;
}

}  // namespace

TEST(ModalTracer, FloorAndCeilingRaysArriveEveryTwoRoomHeights) {
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5)};
    s.receivers = {P(6.5, 5, 1)};
    s.radius = 0.3;
    s.maxTime = 0.1f;
    s.dif = 0.0f;
    for (unsigned order : {0u, 2u, (unsigned)-1}) {
        TempFolder dir;
        TRoom room;
        Prepare(room, s, dir.Path());
        // Floor and ceiling face the room; the walls face out, so their rays
        // meet the opposite wall first and are dropped.
        room.plane[0]->InvertSequence();
        room.plane[1]->InvertSequence();
        room.spcresult[0][0]->ClusterOrder = order;

        testing::internal::CaptureStdout();
        // With ModalFlag still false, SimulateModes must print nothing. The second call, with the
        // flag on, does the tracing.
        room.SimulateModes();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing without the modal flag";
        room.ModalFlag = true;
        testing::internal::CaptureStdout();
        room.SimulateModes();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("LOST = 4 "), std::string::npos) << "the four wall rays are dropped";

        // 34.3 m is the distance sound covers in the 0.1 s maxTime at 343 m/s.
        std::vector<long> expected = AxialIndices(1.5, 1.0, s.Z, true, order, 34.3);
        const std::vector<long> ceiling = AxialIndices(1.5, 1.0, s.Z, false, order, 34.3);
        expected.insert(expected.end(), ceiling.begin(), ceiling.end());
        if (order == 0u) {
            // At order 0 no arrival is held back, giving 8 floor-first and 8 ceiling-first
            // arrivals.
            ASSERT_EQ(expected.size(), 16u);
        }
        const std::vector<float>& ir = room.spcresult[0][0]->GetLateIR(0, 0);
        auto near = [](const std::vector<long>& set, long i) {
            for (long e : set)
                if (std::labs(e - i) <= 1) return true;
            return false;
        };
        // A tolerance of one sample either side absorbs the rounding of the arrival distance to a
        // sample index.
        for (long e : expected) EXPECT_TRUE(ir[e - 1] > 0 || ir[e] > 0 || ir[e + 1] > 0) << order << " at " << e;
        // Every nonzero sample must lie within one sample of some expected arrival, so no stray
        // energy lands elsewhere.
        for (long i = 0; i < (long)ir.size(); i++)
            if (ir[i] != 0.0f) {
                EXPECT_TRUE(near(expected, i)) << order << " unexpected arrival at " << i;
            }
        // Bands 4 to 8 keep a hundredth of the energy of bands 0 to 2.
        if (!expected.empty()) {
            const long e = expected[0];
            float lo = 0, hi = 0;
            // Energy is summed over the three samples around the first arrival in band 0 and in
            // band 5.
            for (long i = e - 1; i <= e + 1; i++) lo += room.spcresult[0][0]->GetLateIR(0, 0)[i],
                                                   hi += room.spcresult[0][0]->GetLateIR(0, 5)[i];
            EXPECT_NEAR(hi / lo, 0.01f, 0.002f) << "energy ratio 0.01 (the responses hold energies until the synthesis)";
        }
        room.ClearResults();
    }
}

// The modal tracer traces the source's rays once per receiver: its progress
// rises over all of them, with no step back at the next receiver, to
// exactly 50.
TEST(ModalTracer, ProgressRisesOverEveryReceiverToExactlyFifty) {
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5), P(7, 5, 1)};
    s.receivers = {P(6.5, 5, 1), P(3, 2, 2)};
    s.radius = 0.3;
    s.maxTime = 0.05f;
    TempFolder dir;
    TRoom room;
    Prepare(room, s, dir.Path());
    room.ModalFlag = true;
    testing::internal::CaptureStdout();
    room.SimulateModes();
    const std::string out = testing::internal::GetCapturedStdout();
    // The stored status ends at exactly 50, while the last printed percentage is 100. The printed
    // values are checked separately below.
    EXPECT_EQ(room.PercentageStatus.load(), 50.0f);
    const std::vector<double> shown = ProgressPercents(out);
    // 6 planes, 2 receivers, 2 sources: one line per ray.
    ASSERT_EQ(shown.size(), 2u * 2u * 6u);
    for (size_t k = 1; k < shown.size(); k++) EXPECT_GE(shown[k], shown[k - 1]) << "line " << k;
    EXPECT_DOUBLE_EQ(shown.back(), 100.0) << "the last ray";
    room.ClearResults();
}
