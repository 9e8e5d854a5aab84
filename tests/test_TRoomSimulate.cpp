#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "DAFFWriter.h"
#include "GeodesicCount.h"
#include "PairFileName.h"
#include "ProjectFiles.h"
#include "RoomShapes.h"
#include "ShoeBox.h"
#include "SimulationRoom.h"
#include "TRoom.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

struct Line {
    unsigned index;
    float fd, az, el;
    int refl;
};

std::vector<Line> RayLines(const std::string& path) {
    std::vector<Line> out;
    for (const std::string& s : FileLines(path)) {
        std::istringstream in(s);
        Line l;
        in >> l.index >> l.fd >> l.az >> l.el >> l.refl;
        out.push_back(l);
    }
    return out;
}

// Runs creation and tracing on this thread with the console output swallowed.
void Trace(TRoom& room) {
    testing::internal::CaptureStdout();
    room.CreateResults();
    room.Simulate();
    testing::internal::GetCapturedStdout();
}

TVector FromDegrees(float az, float el) {
    const double a = az * M_PI / 180.0, e = el * M_PI / 180.0;
    return TVector(std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e));
}

}  // namespace

TEST(Simulation, DirectSoundAndFirstReflectionsArriveAtTheirDistances) {
    TempFolder dir;
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5)};
    s.rays = {10242};
    s.receivers = {P(6.5, 5, 2)};
    s.maxTime = 0.06f;
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    Trace(room);

    const TPoint3D src = s.sources[0], rec = s.receivers[0];
    const double fs = 44100.0, c = 343.0;
    TResult* pair = room.spcresult[0][0];
    EXPECT_EQ(pair->DirectSoundRay->index, (unsigned)std::lround(Module(rec - src) * fs / c));
    EXPECT_NEAR(pair->DirectSoundRay->fatordist, 1.0f, 1e-4f) << "the aimed ray goes through the centre";
    EXPECT_GT(pair->DirectSoundRay->reflections, 0);
    room.CloseRunFiles();  // the run's files stay in its own folder

    // First-order reflections: every one comes from the direction of one of
    // the six image sources, no earlier than the image distance and no later
    // than the image distance plus the receiver radius.
    const TPoint3D images[6] = {P(src.x, src.y, -src.z), P(src.x, src.y, 2 * s.Z - src.z), P(src.x, -src.y, src.z),
                                P(src.x, 2 * s.Y - src.y, src.z), P(-src.x, src.y, src.z), P(2 * s.X - src.x, src.y, src.z)};
    std::vector<int> perImage(6, 0);
    unsigned first = 0;
    for (const Line& l : RayLines(room.RunFilePath("RAYS-S001-R001-EARLY.txt"))) {
        ASSERT_GE(l.refl, 1);
        if (l.refl != 1) continue;
        first++;
        const TVector from = FromDegrees(l.az, l.el);
        int best = -1;
        double bestCos = -2.0;
        for (int k = 0; k < 6; k++) {
            TVector toImage(images[k] - rec);
            const double cs = (from * toImage) / toImage.Module();
            if (cs > bestCos) {
                bestCos = cs;
                best = k;
            }
        }
        const double dImage = Module(images[best] - rec);
        EXPECT_GT(bestCos, std::cos(std::asin(s.radius / dImage)) - 1e-3) << "image " << best;
        EXPECT_GE((double)l.index, std::floor(dImage * fs / c) - 1) << "image " << best;
        EXPECT_LE((double)l.index, std::ceil((dImage + s.radius) * fs / c) + 1) << "image " << best;
        perImage[best]++;
    }
    EXPECT_GT(first, 6u);
    for (int k = 0; k < 6; k++) EXPECT_GT(perImage[k], 0) << "image " << k;
}

TEST(Simulation, TwoRunsWriteByteIdenticalFiles) {
    std::string files[2][3];
    for (int run = 0; run < 2; run++) {
        TempFolder dir;
        SimulationSetup s;
        s.sources = {P(2, 3, 1.5), P(8, 2, 1)};
        s.receivers = {P(6, 5, 1.5), P(3, 6, 2)};
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        room.DiffuseProcessing = 1;
        room.SaveLateRaysFlag = 1;
        Trace(room);
        room.CloseRunFiles();
        files[run][0] = ReadTextFile(room.RunFilePath("RAYS-S002-R001-EARLY.txt"));
        files[run][1] = ReadTextFile(room.RunFilePath("RAYS-S001-R002.txt"));
        files[run][2] = ReadTextFile(room.RunFilePath("LostRays.txt"));
    }
    EXPECT_FALSE(files[0][0].empty());
    EXPECT_FALSE(files[0][1].empty());
    // (A ray that meets an edge of the box exactly can leave it: no tolerance.)
    for (int k = 0; k < 3; k++) EXPECT_TRUE(files[0][k] == files[1][k]) << k;
}

TEST(Simulation, ReflectionLimitDecidesWhichOrdersAreRecorded) {
    // limit, diffuse processing, expected orders in the early ray file (cluster order 2)
    struct Case {
        int limit;
        unsigned diffuse;
        std::vector<int> orders;
    } cases[] = {{0, 0, {}}, {0, 1, {1}}, {1, 0, {1}}, {2, 1, {1, 2}}};
    for (const Case& c : cases) {
        TempFolder dir;
        SimulationSetup s;
        s.sources = {P(2, 3, 1.5)};
        s.rays = {1002};
        s.receivers = {P(6, 5, 1.5)};
        s.maxTime = 0.2f;
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        room.MaxRayTracReflections = c.limit;
        room.DiffuseProcessing = c.diffuse;
        room.SaveLateRaysFlag = 1;
        Trace(room);
        EXPECT_GT(room.spcresult[0][0]->DirectSoundRay->reflections, 0);
        room.CloseRunFiles();
        std::vector<int> seen;
        for (const Line& l : RayLines(room.RunFilePath("RAYS-S001-R001-EARLY.txt")))
            if (std::find(seen.begin(), seen.end(), l.refl) == seen.end()) seen.push_back(l.refl);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.orders) << c.limit << " " << c.diffuse;
        // Late arrivals: the diffuse ones of the last reflection at most.
        for (const Line& l : RayLines(room.RunFilePath("RAYS-S001-R001.txt"))) EXPECT_EQ(l.refl, 3) << c.limit;
    }
}

// With an artificial tail the reflection limit (6 in place of none) holds
// for nine rays in ten: every tenth ray goes on until the response ends or
// its energy is spent, so that the tail has a decay to follow. Without the
// tail the limit holds for every ray.
TEST(Simulation, WithAnArtificialTailEveryTenthRayPassesTheReflectionLimit) {
    struct Case {
        int limit;
        bool tail;
        int kept;  // the limit that the run keeps
    } cases[] = {{-1, true, 6}, {3, true, 3}, {3, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + (c.tail ? " with a tail" : ""));
        TempFolder dir;
        SimulationSetup s;
        s.sources = {P(2, 3, 1.5)};
        s.receivers = {P(6, 5, 1.5)};
        s.rays = {10002};
        s.maxTime = 0.3f;
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        room.MaxRayTracReflections = c.limit;
        room.ArtificialTailFlag = c.tail;
        room.DiffuseProcessing = 0;
        room.SaveLateRaysFlag = 1;
        Trace(room);
        EXPECT_EQ(room.MaxRayTracReflections, c.kept);
        room.CloseRunFiles();
        // The rays (by number, the last item of a line) that bring arrivals
        // within the limit and beyond it.
        std::vector<unsigned> within, beyond;
        for (const char* name : {"RAYS-S001-R001-EARLY.txt", "RAYS-S001-R001.txt"})
            for (const std::string& line : FileLines(room.RunFilePath(name))) {
                std::istringstream in(line);
                unsigned index = 0;
                float fd = 0, az = 0, el = 0;
                int refl = 0;
                in >> index >> fd >> az >> el >> refl;
                const unsigned ray = (unsigned)std::stoul(line.substr(line.find_last_of(' ') + 1));
                (refl > c.kept ? beyond : within).push_back(ray);
            }
        for (auto* rays : {&within, &beyond}) {
            std::sort(rays->begin(), rays->end());
            rays->erase(std::unique(rays->begin(), rays->end()), rays->end());
        }
        ASSERT_GT(within.size(), 200u);
        if (!c.tail) {
            EXPECT_TRUE(beyond.empty()) << beyond.size();
            continue;
        }
        // 10002 geodesic rays and one aimed at the receiver: 1001 go on.
        EXPECT_GT(beyond.size(), 100u);
        EXPECT_LE(beyond.size(), 1001u);
        for (unsigned ray : beyond) EXPECT_EQ(ray % 10, 0u) << ray;
    }
}

TEST(Simulation, RayCountsAreRoundedAndKept) {
    TempFolder dir;
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5), P(5, 4, 1)};
    s.rays = {65, 12};
    // Two receivers in the same direction from the first source, one above the second.
    s.receivers = {P(4, 4, 1.5), P(6, 5, 1.5), P(5, 4, 3)};
    s.radius = 0.3;
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.source[0]->NumberOfRays = 65;
    room.source[1]->NumberOfRays = 5;  // below the smallest geodesic set
    testing::internal::CaptureStdout();
    room.CreateResults();
    room.Simulate();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(room.source[0]->NumberOfRays, 42u);
    EXPECT_EQ(room.source[1]->NumberOfRays, 12u);
    EXPECT_NE(out.find("NumRays = 45\n"), std::string::npos) << out;
    EXPECT_NE(out.find("NumRays = 15\n"), std::string::npos);
    for (unsigned r = 0; r < 3; r++)
        for (unsigned src = 0; src < 2; src++)
            EXPECT_GT(room.spcresult[r][src]->DirectSoundRay->reflections, 0) << r << " " << src;
    EXPECT_FLOAT_EQ(room.PercentageStatus, 50.0f);
    // Straight above the second source: its aimed ray (0, 0, 1) is also the
    // first geodesic direction, which is not traced a second time; the ray
    // energy is shared among the 3 aimed and 12 geodesic rays all the same.
    EXPECT_EQ(room.spcresult[2][1]->DirectSoundRay->reflections, 1);
    EXPECT_FLOAT_EQ(room.spcresult[2][1]->DirectSoundRay->spectrum[0], 0.01f / 15.0f);
}

TEST(Simulation, RunsAreRefusedWithoutMatrixReceiversOrMaterials) {
    TempFolder dir;
    ErrorLog log;
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5)};
    s.receivers = {P(6, 5, 1.5)};
    {
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        testing::internal::CaptureStdout();
        room.Simulate();
        EXPECT_FALSE(room.StartSimulation());
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(log.Has("ResultsCreate Function not Called"));
        EXPECT_FALSE(room.IsRunning);
    }
    {
        log.Clear();
        TRoom room;
        SimulationSetup none = s;
        none.receivers.clear();
        BuildSimulationRoom(room, none, dir.Path());
        Trace(room);
        EXPECT_TRUE(log.Has("No receiver was defined"));
    }
    {
        // A plane whose layer has no material: refused before any ray.
        log.Clear();
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        room.AddPlaneLayer(TPlaneLayer("bare"));
        room.plane[2]->LayerID = (int)room.NumPlaneLayers - 1;
        testing::internal::CaptureStdout();
        room.CreateResults();
        EXPECT_FALSE(room.StartSimulation());
        EXPECT_FALSE(room.IsRunning);
        room.plane[2]->LayerID = 7;
        room.Simulate();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(log.Has("Plane layer bare of plane 3 has no material"));
        EXPECT_TRUE(log.Has("Plane 3 has no plane layer"));
        EXPECT_EQ(room.spcresult[0][0]->DirectSoundRay->reflections, 0);
    }
}

TEST(Simulation, ResultMatrixFollowsTheSceneAndTheClusteringOrder) {
    TempFolder dir;
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5), P(8, 2, 1)};
    s.receivers = {P(6, 5, 1.5)};
    s.clusterOrder = -1;
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.source[0]->NumberOfRays = 10002;
    room.receiver[0]->Radius = 0.5;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(room.CreateResults());
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(room.ResultsCreated);
    EXPECT_EQ(room.ResultRec, 1u);
    EXPECT_EQ(room.ResultSrc, 2u);
    ASSERT_GT(room.MeanFreePath, 0.0f);
    const unsigned expected = (unsigned)(24.9985f / room.MeanFreePath);
    EXPECT_NEAR((double)room.spcresult[0][0]->ClusterOrder, (double)expected, 1.0);
    EXPECT_NE(out.find("Max. Effective Raytracing Distance for src[1]-rec[1] is 25.00 m"), std::string::npos) << out;
    EXPECT_TRUE(std::ifstream(room.RunFilePath("RAYS-S002-R001-EARLY.txt")).good());

    // A second creation replaces the first; clearing twice is harmless.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(room.CreateResults());
    testing::internal::GetCapturedStdout();
    room.ClearResults();
    room.ClearResults();
    EXPECT_FALSE(room.ResultsCreated);
    EXPECT_EQ(room.ResultRec, 0u);

    // No planes: no mean free path, so a fixed order with a message.
    TRoom empty;
    SimulationSetup bare = s;
    BuildSimulationRoom(empty, bare, dir.Path());
    empty.DeletePlanes();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(empty.CreateResults());
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No usable mean free path"), std::string::npos);
    EXPECT_EQ(empty.spcresult[0][1]->ClusterOrder, 0u);

    // A replay of saved ray files: the configured order for every pair, no
    // ray file created, the recorded counts left alone.
    TempFolder replayDir;
    TRoom replay;
    BuildSimulationRoom(replay, s, replayDir.Path());
    // The hit files of the run that saved the rays keep their content.
    replay.HitFilesFlag = 1;
    std::ofstream(replayDir.File("HITS-S001-R001.txt")) << "1 0.5 0.25 0 1.0\n";
    std::ofstream(replayDir.File("HITS-S001-R001-EARLY.txt")) << "2 0.5 0.25 1.0\n";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(replay.CreateResultsForRaysFiles());
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(replay.ResultsCreated);
    EXPECT_EQ(replay.ResultSrc, 0u);
    EXPECT_EQ(replay.spcresult[0][1]->ClusterOrder, (unsigned)-1);
    EXPECT_EQ(out.find("Mean Free Path"), std::string::npos);
    EXPECT_FALSE(std::ifstream(replayDir.File("RAYS-S001-R001.txt")).good());
    replay.ClearResults();
    EXPECT_EQ(FileLines(replayDir.File("HITS-S001-R001.txt")), std::vector<std::string>{"1 0.5 0.25 0 1.0"});
    EXPECT_EQ(FileLines(replayDir.File("HITS-S001-R001-EARLY.txt")), std::vector<std::string>{"2 0.5 0.25 1.0"});
    EXPECT_FALSE(replay.ResultsCreated);

    // A pair farther apart than the response is long lengthens it.
    TRoom far;
    SimulationSetup wide = s;
    wide.sources = {P(0, 0, 0)};
    wide.receivers = {P(700, 0, 0)};
    wide.clusterOrder = 3;
    wide.maxTime = 2.0f;
    BuildSimulationRoom(far, wide, dir.Path());
    testing::internal::CaptureStdout();
    far.CheckRoom();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(far.MaxLength, (unsigned)(44100.0f * (701.0f / 343.0f)));
    EXPECT_NE(out.find("Increasing simulation time"), std::string::npos);
    testing::internal::CaptureStdout();
    far.CheckRoom();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Starting room check ... Done!\n");
}

TEST(Simulation, EarlyHitLinesPairWithEarlyRayLines) {
    TempFolder dir;
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5)};
    s.receivers = {P(6, 5, 1.5), P(3, 6, 2)};
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.HitFilesFlag = 1;
    room.DiffuseProcessing = 1;
    room.SaveDiffuseRaysFlag = 1;
    Trace(room);
    room.CloseRunFiles();
    for (const char* pair : {"S001-R001", "S001-R002"}) {
        const std::vector<Line> rays = RayLines(room.RunFilePath(std::string("RAYS-") + pair + "-EARLY.txt"));
        const std::vector<std::string> hits = FileLines(room.RunFilePath(std::string("HITS-") + pair + "-EARLY.txt"));
        ASSERT_FALSE(rays.empty()) << pair;
        ASSERT_EQ(hits.size(), rays.size()) << pair;
        for (size_t k = 0; k < hits.size(); k++) {
            std::istringstream in(hits[k]);
            unsigned index = 0, count = 0, layerHits = 0;
            float az, el, factor;
            in >> index >> az >> el >> count >> factor >> layerHits;
            EXPECT_EQ(index, rays[k].index) << pair << " line " << k;
            EXPECT_EQ(count, 1u);
            EXPECT_EQ((int)layerHits, rays[k].refl) << "every reflection so far was on the one wall layer";
        }
        EXPECT_FALSE(FileLines(room.RunFilePath(std::string("HITS-") + pair + ".txt")).empty()) << "late diffuse hits";
    }
}

TEST(Simulation, ScatteredEnergyStaysInTheRoomItWasReflectedIn) {
    // A 10 x 4 x 3 m box split at x = 5 by a single partition plane: two
    // sealed rooms. Receiver 0 shares the first source's half, receiver 1 is
    // in the other half and must receive nothing of it, whether diffuse
    // processing is on or off (the second half has a source of its own, or
    // its receiver would be refused). From (2, 2, 1.5) the geodesic ray (2, 0, 1)/sqrt(5) of
    // 20 000 rays meets the edge where the partition meets the ceiling
    // exactly, and the partition may face either way.
    const struct {
        TPoint3D source;
        unsigned rays;
        bool reversed;  // the partition's normal towards -x
    } cases[] = {
        {P(2.5, 2, 1.5), 1002, false},
        {P(2, 2, 1.5), 20000, false},
        {P(2, 2, 1.5), 20000, true},
    };
    for (const auto& c : cases)
        for (unsigned diffuse : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "source (" << c.source.x << ", " << c.source.y << ", " << c.source.z
                                            << "), " << c.rays << " rays, partition reversed " << c.reversed
                                            << ", diffuse " << diffuse);
            TempFolder dir;
            SimulationSetup s;
            s.X = 10;
            s.Y = 4;
            s.Z = 3;
            s.sources = {c.source, P(8.5, 3, 1.5)};
            s.rays = {c.rays, 1002};
            s.receivers = {P(3.5, 1, 1), P(7.5, 2, 1.5)};
            s.maxTime = 0.2f;
            TRoom room;
            BuildSimulationRoom(room, s, dir.Path());
            std::vector<TPoint3D> corners = {P(5, 0, 0), P(5, 4, 0), P(5, 4, 3), P(5, 0, 3)};
            if (c.reversed) std::reverse(corners.begin(), corners.end());
            TPlane partition = MakePlane(corners);
            room.AddPlane(&partition);
            room.DiffuseProcessing = diffuse;
            room.SaveLateRaysFlag = 1;
            Trace(room);
            EXPECT_EQ(room.spcresult[1][0]->DirectSoundRay->reflections, 0);
            room.CloseRunFiles();
            EXPECT_TRUE(FileLines(room.RunFilePath("RAYS-S001-R002-EARLY.txt")).empty());
            EXPECT_TRUE(FileLines(room.RunFilePath("RAYS-S001-R002.txt")).empty());
            EXPECT_TRUE(FileLines(room.RunFilePath("LostRays.txt")).empty());

            // On the source's side the partition reflects and scatters as any wall.
            unsigned scattered = 0;
            for (const Line& l : RayLines(room.RunFilePath("RAYS-S001-R001-EARLY.txt")))
                if (l.fd == 1.0f && l.refl > 0) scattered++;
            if (diffuse) {
                EXPECT_GT(scattered, 100u);
            }
            EXPECT_FALSE(FileLines(room.RunFilePath("RAYS-S001-R001.txt")).empty());
        }
}

// The tracing progress rises to exactly 50 (100 % on the bar) with the last
// ray, also when receivers share an aimed ray (fewer aimed rays than
// receivers) and when the sources have different ray counts.
TEST(Simulation, TracingProgressEndsAtExactlyFiftyPercent) {
    for (unsigned threads : {1u, 4u}) {
        TempFolder dir;
        SimulationSetup s;
        s.sources = {P(5, 4, 1), P(2, 3, 1.5)};
        s.rays = {12, 1002};
        // The last two receivers lie in one direction from the second source.
        s.receivers = {P(5, 4, 3), P(4, 4, 1.5), P(6, 5, 1.5)};
        s.radius = 0.3;
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        room.Threads = threads;
        testing::internal::CaptureStdout();
        room.CreateResults();
        room.Simulate();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(room.PercentageStatus.load(), 50.0f) << threads << " threads";
        const std::vector<double> shown = ProgressPercents(out);
        ASSERT_GT(shown.size(), 4u);
        for (size_t k = 1; k < shown.size(); k++)
            EXPECT_GE(shown[k], shown[k - 1]) << threads << " threads, line " << k;
        room.ClearResults();
    }
}

namespace {

// Lost rays of a run from one source at `source` (10 242 rays, 0.3 s), as
// the run's lost-ray file lists them.
size_t LostRays(TRoom& room) {
    room.source[0]->NumberOfRays = 10242;
    Trace(room);
    const size_t lost = FileLines(room.RunFilePath("LostRays.txt")).size();
    room.ClearResults();
    return lost;
}

}  // namespace

// Rays that meet the seam between two coplanar planes reflect on one of them
// and not, a hair's breadth later, on the other: no ray leaves a closed room
// whose walls are split into panels or drawn twice.
TEST(Simulation, NoRayIsLostAtSeamsBetweenCoplanarPlanes) {
    struct Case {
        const char* name;
        unsigned panels;
        int doubledPlane;  // a plane added once more, -1 none
        TPoint3D source;
    };
    // The 10 x 8 x 4 m box; with 2 x 2 panels per wall its seams lie at
    // x = 5, y = 4 and z = 2, level with the source in y.
    const TPoint3D source = P(3, 4, 1.3);
    const Case cases[] = {
        {"one piece", 1, -1, source},
        {"panels, source level with the seams", 2, -1, source},
        {"4 x 4 panels, source on a seam line", 4, -1, P(2.5, 4, 1.3)},
        {"30 x 30 panels (5 400 planes), source level with two seams", 30, -1, P(3.1, 8.0 * 11 / 30, 4.0 * 7 / 30)},
        {"floor drawn twice", 1, 0, source},
        {"side wall drawn twice", 1, 4, P(2.5, 3.1, 1.7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        SimulationSetup s;
        s.sources = {c.source};
        s.receivers = {P(7, 5, 1.5)};
        s.panels = c.panels;
        s.maxTime = 0.3f;
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        if (c.doubledPlane >= 0) {
            TPlane again(room.plane[c.doubledPlane]);
            room.AddPlane(&again);
        }
        EXPECT_EQ(LostRays(room), 0u);
    }
}

namespace {

// A prism of height h over the regular pentagon of circumradius 4 m whose
// first corner lies on the x axis, centred on the z axis, in place of the
// room's planes: the five-fold symmetry of the geodesic directions sends
// rays straight into its edges.
void ReplaceByPentagonalPrism(TRoom& room, double h) {
    std::vector<std::pair<double, double>> outline;
    for (int k = 0; k < 5; k++) {
        const double a = k * 2.0 * M_PI / 5.0;
        outline.push_back({4 * std::cos(a), 4 * std::sin(a)});
    }
    ReplaceByPrism(room, outline, h);
}

}  // namespace

// A ray that meets an edge or a corner exactly reflects on the planes
// meeting there that it heads out through: with the source at the centre of
// a box or of a pentagonal prism, rays run straight into edges and corners
// and none leaves the room. Receivers on the box's diagonal get aimed rays
// that run into its corners again and again, over every reflection of a
// run, in a box of one plane per wall and in one of 4 x 4 panels per wall.
TEST(Simulation, NoRayIsLostAtEdgesOrCornersOfAClosedRoom) {
    struct Case {
        const char* name;
        bool prism;
        unsigned rays;
        TPoint3D source;
        unsigned panels;
        bool onDiagonal;  // receivers on the lines from the source to the corners (0, 0, 0) and (6, 4, 3)
    };
    const Case cases[] = {
        {"6 x 4 x 3 m box, source at its centre, 20 000 rays", false, 20000, P(3, 2, 1.5), 1, false},
        {"the box, 80 000 rays", false, 80000, P(3, 2, 1.5), 1, false},
        {"the box, 10 242 rays", false, 10242, P(3, 2, 1.5), 1, false},
        {"pentagonal prism, source on its axis", true, 20000, P(0, 0, 1.5), 1, false},
        {"pentagonal prism, source off its axis", true, 20000, P(1, 0.5, 1.2), 1, false},
        {"the box, receivers on its diagonal", false, 4845, P(3, 2, 1.5), 1, true},
        {"96 panels, receivers on the diagonal, 4 845 rays", false, 4845, P(3, 2, 1.5), 4, true},
        {"96 panels, receivers on the diagonal, 20 000 rays", false, 20000, P(3, 2, 1.5), 4, true},
        {"96 panels, receivers on the diagonal, 80 000 rays", false, 80000, P(3, 2, 1.5), 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        SimulationSetup s;
        s.X = 6, s.Y = 4, s.Z = 3;
        s.sources = {c.source};
        s.rays = {c.rays};
        s.receivers = {c.prism ? P(1, -1, 1.2) : P(4, 1, 1.2)};
        if (c.onDiagonal) s.receivers = {P(1.5, 1, 0.75), P(4.5, 3, 2.25)};
        s.panels = c.panels;
        s.radius = 0.3;
        // Long enough for the 65 and more reflections after which the
        // aimed rays used to leave the room at the corners.
        s.maxTime = c.onDiagonal ? 1.0f : 0.3f;
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        if (c.prism) ReplaceByPentagonalPrism(room, 3);
        Trace(room);
        EXPECT_EQ(FileLines(room.RunFilePath("LostRays.txt")).size(), 0u);
        room.ClearResults();
    }
}

namespace {

// Where a ray comes back along its own path through a receiver, the receiver
// must read the decay of its neighbourhood. The rooms are 6 x 4 x 3 m boxes
// of an absorbing material (0.8) with some planes hard; a source and one
// receiver (radius 0.3 m) per run, the automatic clustering order.
struct ReturnRoom {
    const char* name;
    std::vector<Poly> planes;
    bool (*hard)(const Poly&);
    float hardAbsorption;
    TPoint3D source, onLine;
    std::vector<TPoint3D> around;  // 5 to 10 cm from the line
    unsigned rays;
    float maxTime;
    bool t30;  // T30 is checked as well as EDT and C80
};

// Lowest and highest coordinate of a polygon along an axis.
std::pair<double, double> Span(const Poly& q, int axis) {
    double lo = 1e300, hi = -1e300;
    for (const TPoint3D& p : q) {
        const double v = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

// 1.5 m panels, hard and absorbing in turn like a chessboard on every face.
bool Chessboard(const Poly& q) {
    int sum = 0;
    for (int axis = 0; axis < 3; axis++) {
        const std::pair<double, double> s = Span(q, axis);
        if (s.first != s.second) sum += (int)std::floor(s.first / 1.5 + 1e-9);
    }
    return sum % 2 == 1;
}

// The two end walls, x = 0 and x = 6.
bool EndWall(const Poly& q) { return Span(q, 0).second == 0.0 || Span(q, 0).first == 6.0; }

// Floor and ceiling.
bool FloorOrCeiling(const Poly& q) { return Span(q, 2).first == Span(q, 2).second; }

// The panels in the corners (0, 0, 0) and (6, 4, 3).
bool CornerPanel(const Poly& q) {
    bool low = true, high = true;
    const double size[3] = {6, 4, 3};
    for (int axis = 0; axis < 3; axis++) {
        low = low && Span(q, axis).first == 0.0;
        high = high && Span(q, axis).second == size[axis];
    }
    return low || high;
}

// 1 kHz parameters of the room's receiver at `at`, alone in its run.
TMonoParams ReceiverAlone(const ReturnRoom& r, TPoint3D at, unsigned diffuse) {
    testing::internal::CaptureStdout();
    TMonoParams p;
    {
        TempFolder dir;
        SimulationSetup s;
        s.X = 6, s.Y = 4, s.Z = 3;
        s.abs = 0.8f;
        s.dif = 0.1f;
        s.sources = {r.source};
        s.rays = {r.rays};
        s.receivers = {at};
        s.radius = 0.3;
        s.maxTime = r.maxTime;
        s.clusterOrder = -1;
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        // The box's material on layer 0 absorbs; a hard one on layer 1.
        while (room.NumPlanes > 0) room.DelPlane(0);
        TMaterial hard("hard", room.NumBands, r.hardAbsorption, 0.1f);
        room.AddMaterial(&hard);
        room.AddPlaneLayer(TPlaneLayer("hard"));
        room.AssociateMaterialToLayer(room.NumMaterials - 1, room.NumPlaneLayers - 1);
        for (const Poly& q : r.planes) {
            TPlane pl = MakePlane(q, r.hard(q) ? (int)room.NumPlaneLayers - 1 : 0);
            room.AddPlane(&pl);
        }
        room.DiffuseProcessing = diffuse;
        EXPECT_TRUE(room.CreateResults());
        room.Simulate();
        room.CalculateResponses();
        TResult* pair = room.spcresult[0][0];
        EXPECT_TRUE(pair->ResponsesReady);
        pair->GetMonoParams();
        p = pair->Param[4];
    }
    testing::internal::GetCapturedStdout();
    return p;
}

}  // namespace

// Every source also sends a ray straight at each receiver. A receiver on a
// line along which that ray comes back (at right angles to a wall, or
// towards a corner) reads the EDT, T30 and C80 of the receivers 5 to 10 cm
// around it, each in a run of its own, within 10 % or 1 dB of their range,
// with diffuse processing off and on: the aimed ray brings its direct sound
// and does not pass the receiver again on every round trip.
TEST(Simulation, AReceiverThatARayReturnsToReadsTheDecayOfItsNeighbourhood) {
    const ReturnRoom rooms[] = {
        {"1.5 m panels, hard and absorbing in turn; a line at right angles to the side walls",
         PanelledBox(6, 4, 3, 1.5), Chessboard, 0.02f, P(3, 2, 1.5), P(3, 1, 1.5),
         {P(3.06, 1, 1.45), P(2.93, 1, 1.54), P(3.05, 1.04, 1.55), P(2.96, 0.95, 1.46)}, 20000, 1.0f, true},
        {"two hard end walls, the rest absorbing; a line at right angles to the end walls", Box(0, 0, 0, 6, 4, 3),
         EndWall, 0.03f, P(1.5, 2, 1.5), P(4.5, 2, 1.5),
         {P(4.5, 2.07, 1.5), P(4.5, 2, 1.58), P(4.5, 1.91, 1.5), P(4.5, 2, 1.42)}, 5000, 0.5f, false},
        {"hard panels in two corners; the line from the source to a corner", PanelledBox(6, 4, 3, 1.5), CornerPanel,
         0.02f, P(3, 2, 1.5), P(4.5, 3, 2.25),
         {P(4.55, 3, 2.25), P(4.5, 2.94, 2.28), P(4.46, 3.05, 2.2), P(4.5, 3.03, 2.33)}, 5000, 0.5f, true},
        // The ray aimed straight up takes the first geodesic direction and
        // brings all that the geodesic ray would: the neighbours have it too.
        // Its hard floor and ceiling decay slowly: T30 needs a long response.
        {"hard floor and ceiling; a receiver straight above the source", Box(0, 0, 0, 6, 4, 3), FloorOrCeiling,
         0.03f, P(3, 2, 1.5), P(3, 2, 2.5), {P(3.07, 2, 2.5), P(3, 2.08, 2.5), P(2.93, 2, 2.5), P(3, 1.91, 2.5)},
         5000, 4.0f, true},
    };
    for (const ReturnRoom& r : rooms) {
        for (unsigned diffuse : {0u, 1u}) {
            SCOPED_TRACE(std::string(r.name) + (diffuse ? ", diffuse processing" : ""));
            const TMonoParams on = ReceiverAlone(r, r.onLine, diffuse);
            // The range of the neighbours' values; a value that a response
            // too short for it leaves out (NaN) in all of them is left out
            // on the line too.
            TMonoParams lo, hi;
            for (float TMonoParams::*f : {&TMonoParams::EDT, &TMonoParams::T30, &TMonoParams::C80}) {
                lo.*f = std::numeric_limits<float>::infinity();
                hi.*f = -std::numeric_limits<float>::infinity();
            }
            for (size_t k = 0; k < r.around.size(); k++) {
                const TMonoParams p = ReceiverAlone(r, r.around[k], diffuse);
                for (float TMonoParams::*f : {&TMonoParams::EDT, &TMonoParams::T30, &TMonoParams::C80}) {
                    if (std::isnan(p.*f)) continue;
                    lo.*f = std::min(lo.*f, p.*f);
                    hi.*f = std::max(hi.*f, p.*f);
                }
            }
            auto none = [&](float TMonoParams::*f) {
                if (lo.*f <= hi.*f) return false;
                EXPECT_TRUE(std::isnan(on.*f));
                return true;
            };
            if (!none(&TMonoParams::EDT)) {
                EXPECT_GE(on.EDT, 0.9f * lo.EDT);
                EXPECT_LE(on.EDT, 1.1f * hi.EDT);
            }
            if (!none(&TMonoParams::C80)) {
                EXPECT_GE(on.C80, lo.C80 - 1.0f);
                EXPECT_LE(on.C80, hi.C80 + 1.0f);
            }
            if (r.t30 && !none(&TMonoParams::T30)) {
                EXPECT_GE(on.T30, 0.9f * lo.T30);
                EXPECT_LE(on.T30, 1.1f * hi.T30);
            }
        }
    }
}

namespace {

// A 6 m x 4 m x 3 m box of absorption 0.3 with three receivers of 0.5 m,
// 0.5 s responses and the clustering order chosen per pair; no source yet.
SimulationSetup StoppableBox() {
    SimulationSetup s;
    s.X = 6, s.Y = 4, s.Z = 3;
    s.abs = 0.3f;
    s.receivers = {P(4, 1, 1.2), P(4.5, 3, 1.2), P(2, 3.2, 2.4)};
    s.radius = 0.5;
    s.maxTime = 0.5f;
    s.clusterOrder = -1;
    return s;
}

// 1 kHz parameters of the receivers of a 6 m x 4 m x 3 m box whose source
// has `rays`, the run stopped by the tracer's seam after `stopAfter` rays
// (0: run whole); the rays it traced into traced.
std::vector<TMonoParams> BoxAtOneKilohertz(unsigned rays, unsigned stopAfter, unsigned long long& traced) {
    std::vector<TMonoParams> params;
    TempFolder dir;
    SimulationSetup s = StoppableBox();
    s.sources = {P(1.5, 2, 1.5)};
    s.rays = {rays};
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.Threads = 2;
    if (stopAfter > 0)
        room.RayEndHook = [&room, stopAfter](unsigned, unsigned place) {
            if (place + 1 == stopAfter) room.StopSimulation();
        };
    testing::internal::CaptureStdout();
    EXPECT_TRUE(room.CreateResults());
    const TRoom::RunOutcome outcome = room.RunInThisThread();
    EXPECT_EQ(outcome, stopAfter > 0 ? TRoom::RunOutcome::StoppedWithResults : TRoom::RunOutcome::Completed);
    for (unsigned R = 0; R < room.NumReceivers; R++) {
        TResult* pair = room.spcresult[R][0];
        EXPECT_TRUE(pair->ResponsesReady) << R;
        pair->GetMonoParams();
        params.push_back(pair->Param[4]);
    }
    testing::internal::GetCapturedStdout();
    traced = room.TracedRays;
    room.DiscardRunFiles();
    return params;
}

}  // namespace

// A run stopped after n of its rays is a coarser run, not another room: its
// rays cover the sphere evenly at any moment, and the power of the source
// is shared among the rays traced. At 1 kHz every receiver reads within
// 1 dB (SPL, C80), 5 points (D50) and 10 % (EDT, T30) of a whole run with
// the geodesic count nearest to the rays traced.
TEST(Simulation, AStoppedRunReadsAsAWholeRunOfTheRaysItTraced) {
    const unsigned rays = 39692;  // a whole geodesic set
    for (double share : {0.1, 0.25, 0.5}) {
        SCOPED_TRACE("stopped at " + std::to_string(share));
        unsigned long long traced = 0, whole = 0;
        const std::vector<TMonoParams> stopped = BoxAtOneKilohertz(rays, (unsigned)(share * rays), traced);
        ASSERT_GE(traced, (unsigned long long)(share * rays));
        ASSERT_LT(traced, rays);
        const unsigned nearest = NearestGeodesicCount((unsigned)traced);
        const std::vector<TMonoParams> reference = BoxAtOneKilohertz(nearest, 0, whole);
        ASSERT_EQ(stopped.size(), reference.size());
        for (size_t R = 0; R < stopped.size(); R++) {
            const TMonoParams &a = stopped[R], &b = reference[R];
            EXPECT_NEAR(a.SPL, b.SPL, 1.0) << "receiver " << R + 1;
            EXPECT_NEAR(a.C80, b.C80, 1.0) << "receiver " << R + 1;
            EXPECT_NEAR(a.D50, b.D50, 5.0) << "receiver " << R + 1;
            EXPECT_NEAR(a.EDT, b.EDT, 0.1 * b.EDT) << "receiver " << R + 1;
            EXPECT_NEAR(a.T30, b.T30, 0.1 * b.T30) << "receiver " << R + 1;
        }
    }
}

// The sources' rays are taken in turns: spans of each source's places (the
// first with its aimed rays), each source at about the same share of its
// spans at any moment, the first spans of all sources first.
TEST(Simulation, TheSourcesRaysAreTakenInTurnsByTheirShare) {
    using Span = std::tuple<unsigned, unsigned, unsigned>;  // source, first, end
    const struct Case {
        std::vector<unsigned> places, aimed;
        unsigned span;
        std::vector<Span> expected;
    } cases[] = {
        {{10}, {2}, 4, {Span{0, 0, 6}, Span{0, 6, 10}}},
        {{10, 5}, {1, 1}, 2,
         {Span{0, 0, 3}, Span{1, 0, 3}, Span{0, 3, 5}, Span{0, 5, 7}, Span{1, 3, 5}, Span{0, 7, 9}, Span{0, 9, 10}}},
        {{4, 4, 9}, {0, 0, 1}, 4, {Span{0, 0, 4}, Span{1, 0, 4}, Span{2, 0, 5}, Span{2, 5, 9}}},
        {{0, 3}, {0, 1}, 8, {Span{1, 0, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<Span> got;
        for (const TRoom::RaySpan& s : TRoom::InterleavedSpans(c.places, c.aimed, c.span))
            got.push_back(Span{s.S, s.first, s.end});
        EXPECT_EQ(got, c.expected) << c.places.size() << " sources, span " << c.span;
    }
}

namespace {

// The 1 kHz values of a parameter table: SPL, C80, D50, EDT and T30.
struct KiloHertz {
    double SPL = 0, C80 = 0, D50 = 0, EDT = 0, T30 = 0;
};

KiloHertz TableAtOneKilohertz(const std::string& path) {
    KiloHertz k;
    const std::pair<const char*, double KiloHertz::*> rows[] = {
        {"SPL(dB)", &KiloHertz::SPL}, {"C80(dB)", &KiloHertz::C80}, {"D50(%)", &KiloHertz::D50},
        {"EDT(s)", &KiloHertz::EDT},  {"T30(s)", &KiloHertz::T30}};
    for (const std::string& line : FileLines(path))
        for (const auto& row : rows)
            if (line.rfind(row.first, 0) == 0) {
                std::istringstream in(line.substr(line.find('\t')));
                std::string v;
                for (int col = 0; col < 5; col++) in >> v;  // 63 Hz to 1 kHz
                EXPECT_NE(v, "-") << path << ": " << row.first;
                k.*row.second = std::atof(v.c_str());
            }
    return k;
}

// The tables at 1 kHz of every pair and of all pairs together (the last)
// of the box of StoppableBox with sources of `rays`, stopped by the
// tracer's seam after `stopAfter` rays over all sources (0: run whole); the
// rays traced per source into traced.
std::vector<KiloHertz> SourcesAtOneKilohertz(const std::vector<unsigned>& rays, unsigned stopAfter,
                                             std::vector<unsigned>& traced) {
    TempFolder dir;
    SimulationSetup s = StoppableBox();
    const TPoint3D sources[] = {P(1.5, 2, 1.5), P(0.8, 0.8, 1.0), P(5.3, 0.6, 2.5)};
    for (size_t S = 0; S < rays.size(); S++) s.sources.push_back(sources[S]);
    s.rays = rays;
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.Threads = 2;
    unsigned ended = 0;
    if (stopAfter > 0)
        room.RayEndHook = [&room, &ended, stopAfter](unsigned, unsigned) {
            if (++ended == stopAfter) room.StopSimulation();
        };
    testing::internal::CaptureStdout();
    EXPECT_TRUE(room.CreateResults());
    room.Simulate();
    room.CalculateResponses();
    room.SaveResults();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(room.TracedRays < room.PlannedRays, stopAfter > 0);
    std::vector<KiloHertz> tables;
    traced.clear();
    for (unsigned S = 0; S < room.NumSources; S++) {
        traced.push_back(room.spcresult[0][S]->GetTracedRays());
        for (unsigned R = 0; R < room.NumReceivers; R++)
            tables.push_back(TableAtOneKilohertz(dir.File(PairFileName("PARAMS", (int)S, (int)R, ".txt"))));
    }
    tables.push_back(TableAtOneKilohertz(dir.File("PARAMS-SALL-RALL.txt")));
    room.DiscardRunFiles();
    return tables;
}

}  // namespace

// A run of several sources stopped after n of their rays has traced every
// source in turn, each about the same share of its rays: each source's
// pairs, and all pairs together, read as whole runs of the rays traced of
// each source. Whole runs of neighbouring ray counts differ among
// themselves (T30 by up to 10 % at 10 000 rays here): the stopped run is to
// lie within 1 dB SPL and C80, 5 points D50 and 10 % EDT and T30 (at 1 kHz)
// of the range of the whole runs of the geodesic count nearest to each
// source's rays traced and of the counts on either side of it.
TEST(Simulation, AStoppedRunOfSeveralSourcesReadsAsAWholeRunOfEachSourcesShare) {
    const struct Case {
        std::vector<unsigned> rays;
        double share;
    } cases[] = {
        {{327612, 327612}, 0.03}, {{100002, 100002}, 0.1}, {{20252, 20252}, 0.5},
        {{100002, 64802, 40002}, 0.15}, {{40002, 32402, 20252}, 0.4},
    };
    for (const Case& c : cases) {
        unsigned total = 0;
        for (unsigned r : c.rays) total += r;
        SCOPED_TRACE(std::to_string(c.rays.size()) + " sources stopped at " + std::to_string(c.share));
        std::vector<unsigned> traced, whole;
        const std::vector<KiloHertz> stopped = SourcesAtOneKilohertz(c.rays, (unsigned)(c.share * total), traced);
        ASSERT_EQ(traced.size(), c.rays.size());
        std::vector<unsigned> frequency;
        for (size_t S = 0; S < traced.size(); S++) {
            // Each source traced its share, up to a span of rays.
            EXPECT_NEAR((double)traced[S] / c.rays[S], c.share, 0.01 + 64.0 / c.rays[S]) << "source " << S + 1;
            frequency.push_back(GeodesicFrequency(NearestGeodesicCount(traced[S])));
        }
        std::vector<KiloHertz> lo, hi;
        for (int step : {-1, 0, 1}) {
            std::vector<unsigned> counts;
            for (unsigned f : frequency) counts.push_back(GeodesicCount(f + step));
            const std::vector<KiloHertz> reference = SourcesAtOneKilohertz(counts, 0, whole);
            ASSERT_EQ(reference.size(), stopped.size());
            if (lo.empty()) lo = hi = reference;
            for (size_t k = 0; k < reference.size(); k++)
                for (double KiloHertz::*f : {&KiloHertz::SPL, &KiloHertz::C80, &KiloHertz::D50, &KiloHertz::EDT,
                                              &KiloHertz::T30}) {
                    lo[k].*f = std::min(lo[k].*f, reference[k].*f);
                    hi[k].*f = std::max(hi[k].*f, reference[k].*f);
                }
        }
        for (size_t k = 0; k < stopped.size(); k++) {
            const KiloHertz& a = stopped[k];
            const std::string what = k + 1 == stopped.size() ? "all pairs" : "pair " + std::to_string(k + 1);
            EXPECT_GE(a.SPL, lo[k].SPL - 1.0) << what;
            EXPECT_LE(a.SPL, hi[k].SPL + 1.0) << what;
            EXPECT_GE(a.C80, lo[k].C80 - 1.0) << what;
            EXPECT_LE(a.C80, hi[k].C80 + 1.0) << what;
            EXPECT_GE(a.D50, lo[k].D50 - 5.0) << what;
            EXPECT_LE(a.D50, hi[k].D50 + 5.0) << what;
            EXPECT_GE(a.EDT, 0.9 * lo[k].EDT) << what;
            EXPECT_LE(a.EDT, 1.1 * hi[k].EDT) << what;
            EXPECT_GE(a.T30, 0.9 * lo[k].T30) << what;
            EXPECT_LE(a.T30, 1.1 * hi[k].T30) << what;
        }
    }
}

namespace {

// The responses (every pair, every channel) of a 6 m x 4 m x 3 m box whose
// source radiates through directional impulse responses and whose
// receivers hear through two ears (the left one louder from the left),
// traced in `order`. Source and receivers lie on the box's middle plane, so
// that mirrored paths bring equally strong arrivals from either side.
std::vector<std::vector<float>> HeadRelatedResponses(TRoom::RayOrder order) {
    TempFolder dir;
    DAFFIRFile head = DAFFIRFile::Recipe(2);
    head.filter = [](const DAFFRecordInfo& r, int ch, std::vector<float>& h) {
        const bool left = r.alpha > 0.0f && r.alpha < 180.0f;
        h[0] = (left == (ch == 0)) ? 1.0f : 0.1f;
        h[1] = (float)r.beta / 512.0f;
    };
    const std::string ears = dir.File("head.daff"), mouth = dir.File("mouth.daff");
    EXPECT_TRUE(WriteDAFF(ears, BuildDAFF(head)));
    EXPECT_TRUE(WriteDAFF(mouth, BuildDAFF(DAFFIRFile::Recipe())));
    SimulationSetup s;
    s.X = 6, s.Y = 4, s.Z = 3;
    s.abs = 0.2f;
    s.sources = {P(1.5, 2, 1.5)};
    s.rays = {10242};
    s.receivers = {P(4.5, 2, 1.5), P(3, 2, 2.2)};
    s.maxTime = 0.3f;
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.AddDirectivity(mouth.c_str());
    room.source[0]->SetDirectivity(room.directivity[room.GetDirectivityID(mouth.c_str())]);
    room.AddDirectivity(ears.c_str());
    for (unsigned R = 0; R < room.NumReceivers; R++)
        room.receiver[R]->SetDirectivity(room.directivity[room.GetDirectivityID(ears.c_str())]);
    room.TracingOrder = order;
    room.Threads = 2;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(room.CreateResults());
    EXPECT_EQ(room.RunInThisThread(), TRoom::RunOutcome::Completed);
    testing::internal::GetCapturedStdout();
    std::vector<std::vector<float>> responses;
    for (unsigned R = 0; R < room.NumReceivers; R++) {
        EXPECT_EQ(room.spcresult[R][0]->GetNumChannels(), 2u);
        for (const std::vector<float>& x : room.spcresult[R][0]->globalIR) responses.push_back(x);
    }
    room.DiscardRunFiles();
    return responses;
}

}  // namespace

// Of equally strong arrivals in a sample, the one that gives the sample its
// directions does not depend on the order the rays were traced in: a whole
// run through two ears gives the same responses, bit for bit, in the
// spreading order as in the set's own numbering.
TEST(Simulation, AWholeRunThroughTwoEarsIsTheSameInEitherTracingOrder) {
    const std::vector<std::vector<float>> numbered = HeadRelatedResponses(TRoom::RayOrder::Numbered);
    const std::vector<std::vector<float>> spread = HeadRelatedResponses(TRoom::RayOrder::Spread);
    ASSERT_EQ(numbered.size(), 4u);
    ASSERT_EQ(spread.size(), numbered.size());
    for (size_t k = 0; k < numbered.size(); k++) {
        ASSERT_EQ(spread[k].size(), numbered[k].size());
        float peak = 0.0f;
        for (float v : numbered[k]) peak = std::max(peak, std::fabs(v));
        ASSERT_GT(peak, 0.0f);
        size_t most = 0;
        for (size_t n = 0; n < numbered[k].size(); n++)
            if (std::fabs(spread[k][n] - numbered[k][n]) > std::fabs(spread[k][most] - numbered[k][most])) most = n;
        EXPECT_EQ(spread[k][most], numbered[k][most])
            << "receiver " << k / 2 + 1 << ", ear " << k % 2 + 1 << ": most at sample " << most << ", "
            << std::fabs(spread[k][most] - numbered[k][most]) / peak << " of the peak";
    }
}

// A source turns as a body: a cardioid aimed straight up is heard alike by
// four receivers 3 m above it, 5.7 degrees off its axis on four sides;
// raised 45 degrees towards +x, its two sides (above behind, below in
// front) are heard alike and its rear, below behind, least. In a nearly
// anechoic room, so that the direct sound makes the level.
TEST(Simulation, AnAimedSourceRadiatesItsPatternTurnedAsABody) {
    struct Case {
        float azim, elev;
        std::vector<TPoint3D> receivers;
        // Receivers that hear alike, and whether the last is the rear.
        std::vector<unsigned> alike;
        bool rearLast;
    } cases[] = {
        {0, 90, {P(10.3, 10, 13), P(9.7, 10, 13), P(10, 10.3, 13), P(10, 9.7, 13)}, {0, 1, 2, 3}, false},
        {30, 90, {P(10.3, 10, 13), P(9.7, 10, 13), P(10, 10.3, 13), P(10, 9.7, 13)}, {0, 1, 2, 3}, false},
        {0, -90, {P(10.3, 10, 7), P(9.7, 10, 7), P(10, 10.3, 7), P(10, 9.7, 7)}, {0, 1, 2, 3}, false},
        {0, 45, {P(12.12, 10, 12.12), P(7.88, 10, 12.12), P(12.12, 10, 7.88), P(7.88, 10, 7.88)}, {1, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("aim (" + std::to_string(c.azim) + ", " + std::to_string(c.elev) + ")");
        TempFolder dir;
        SimulationSetup s;
        s.X = s.Y = s.Z = 20;
        s.abs = 0.99f;
        s.dif = 0.0f;
        s.sources = {P(10, 10, 10)};
        s.rays = {5000};
        s.receivers = c.receivers;
        s.radius = 0.3;
        s.maxTime = 0.1f;
        std::vector<float> spl;
        testing::internal::CaptureStdout();
        {
            TRoom room;
            BuildSimulationRoom(room, s, dir.Path());
            room.AddDirectivity("CARDIOID");
            room.source[0]->SetDirectivity(room.directivity[room.GetDirectivityID("CARDIOID")]);
            room.source[0]->AzimRotation = c.azim;
            room.source[0]->ElevRotation = c.elev;
            EXPECT_TRUE(room.CreateResults());
            room.Simulate();
            room.CalculateResponses();
            for (unsigned R = 0; R < room.NumReceivers; R++) {
                TResult* pair = room.spcresult[R][0];
                pair->GetMonoParams();
                spl.push_back(pair->Param[room.NumBands].SPL);
            }
        }
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(spl.size(), c.receivers.size());
        for (unsigned R : c.alike) EXPECT_NEAR(spl[R], spl[c.alike[0]], 0.2f) << "receiver " << R + 1;
        if (c.rearLast) {
            EXPECT_GT(spl[0], spl[1] + 1.0f) << "the front above the sides";
            EXPECT_LT(spl.back(), spl[1] - 10.0f) << "the rear below the sides";
        }
    }
}

