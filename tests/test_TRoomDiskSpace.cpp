// The disk a run needs: estimated before the start from the arrivals the run
// will bring, refused when the file system cannot hold it; and a run that
// meets a full disk anyway stops at once, saving nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "FolderState.h"
#include "ProjectFiles.h"
#include "SimulationRoom.h"
#include "TRoom.h"
#include "TWavTools.h"

namespace fs = std::filesystem;

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// The switches of a run that decide which files it writes.
struct Switches {
    bool late = false, hits = false, diffuse = false, scatteredHits = false, tail = false;
    double recording = 0.0;  // seconds of the source's recording, 0: no auralization
};

// A 6 x 4 x 3 m room (or the concert hall), one source, two receivers, a
// response of 1 s.
void BuildRoom(TRoom& room, const std::string& folder, unsigned rays, const Switches& on, bool hall = false) {
    SimulationSetup s;
    s.X = 6, s.Y = 4, s.Z = 3;
    s.abs = 0.1f;
    s.maxTime = 1.0f;
    s.radius = 0.3;
    s.clusterOrder = -1;
    s.rays = {rays};
    s.hall = hall;
    if (hall) {
        s.sources = {P(3.0, 10.0, 2.5)};
        s.receivers = {P(12.5, 6.0, 1.8), P(26.0, 9.5, 1.8)};
        s.radius = 0.5;
    } else {
        s.sources = {P(1.5, 2.0, 1.5)};
        s.receivers = {P(4.0, 1.0, 1.2), P(4.5, 3.0, 1.2)};
    }
    BuildSimulationRoom(room, s, folder);
    room.SetProjectName("room.txt");
    room.SaveLateRaysFlag = on.late;
    room.HitFilesFlag = on.hits;
    room.DiffuseProcessing = on.diffuse;
    room.SaveDiffuseRaysFlag = on.scatteredHits;
    room.ArtificialTailFlag = on.tail;
    // As both programs do before a run: the room's information, with its
    // mean free path.
    testing::internal::CaptureStdout();
    room.ShowInfo();
    testing::internal::GetCapturedStdout();
    if (on.recording > 0.0) {
        // A recording of its own, beside the project folder.
        const std::string wav = folder + ".wav";
        std::vector<float> samples((size_t)(on.recording * 44100.0), 0.0f);
        for (size_t n = 0; n < samples.size(); n += 441) samples[n] = 0.5f;
        writeWAVData<float>(wav.c_str(), samples.data(), (unsigned)samples.size(), 44100, 1);
        ASSERT_TRUE(room.source[0]->SetSoundFile(wav.c_str(), 44100.0f));
        room.AuralizationFlag = true;
    }
}

// Bytes of the files in folder whose names start with prefix (or end with
// it, for a suffix such as ".wav").
double BytesOf(const std::string& folder, const std::string& prefix, bool suffix = false) {
    double bytes = 0.0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool match = suffix ? name.size() >= prefix.size() && name.compare(name.size() - prefix.size(),
                                                                                  prefix.size(), prefix) == 0
                                  : name.compare(0, prefix.size(), prefix) == 0;
        if (match && entry.is_regular_file()) bytes += (double)entry.file_size();
    }
    return bytes;
}

}  // namespace

// A run whose files the disk cannot hold is refused at its start, before a
// file of it is made, with the space it needs (and for what) and the space
// that is free; with that space there it starts.
TEST(DiskSpace, RunsThatNeedMoreThanTheDiskHasAreRefusedBeforeTheyStart) {
    struct Case {
        const char* name;
        Switches on;
        const char* named;  // the kind of files the message names
        const char* advice;  // what it says to lower or turn off
    };
    Switches late, hits, audio, diffuse;
    late.late = true;
    hits.hits = true;
    audio.recording = 2.0;
    diffuse.diffuse = true;
    const Case cases[] = {
        {"ray files", Switches(), "for the ray files", "Lower the number of rays, or free space"},
        {"late rays saved", late, "for the ray files", "Lower the number of rays (or turn SAVE_LATE_RAYS off)"},
        {"hit files", hits, "for the hit files", "Lower the number of rays (or turn HIT_FILES off)"},
        {"auralization", audio, "for the audio", "Lower the number of rays (or turn AURALIZATION off)"},
        {"diffuse processing", diffuse, "for the ray files",
         "Lower the number of rays (or turn DIFFUSE_PROCESSING off)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        WriteTextFile(dir.File("S001-R001.txt"), "an earlier run's\n");
        const auto before = FolderSnapshot(dir.Path());
        TRoom room;
        BuildRoom(room, dir.Path(), 20000, c.on);
        const TRoom::DiskNeed need = room.DiskForRun();
        ASSERT_GT(need.Project(), 0.0);
        room.DiskLimit = 0.9 * need.Total();
        {
            ErrorLog log;
            testing::internal::CaptureStdout();
            EXPECT_FALSE(room.CreateResults());
            testing::internal::GetCapturedStdout();
            ASSERT_EQ(log.Messages().size(), 1u);
            const std::string& text = log.Messages()[0];
            EXPECT_EQ(text.rfind("Not enough disk space: the run's files would need ", 0), 0u) << text;
            EXPECT_NE(text.find(" in " + dir.Path() + " ("), std::string::npos) << text;
            EXPECT_NE(text.find(c.named), std::string::npos) << text;
            EXPECT_NE(text.find(c.advice), std::string::npos) << text;
            EXPECT_NE(text.find("and its file system has "), std::string::npos) << text;
            EXPECT_NE(text.find("nothing was started."), std::string::npos) << text;
        }
        EXPECT_FALSE(room.ResultsCreated);
        EXPECT_EQ(FolderSnapshot(dir.Path()), before);

        room.DiskLimit = 1.1 * need.Total();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(room.CreateResults());
        room.ClearResults();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(FolderSnapshot(dir.Path()), before);
    }
}

// What the estimate counts on against what runs write, kind by kind: never
// less by more than a quarter, never more than twice. Runs with an
// artificial tail, whose rays mostly end at the reflection limit, are
// estimated closer, all their files together: never less by more than 5 %,
// never more by more than a quarter.
TEST(DiskSpace, EstimateOfEachKindOfFileFollowsWhatRunsWrite) {
    struct Case {
        const char* name;
        unsigned rays;
        Switches on;
        bool hall;
    };
    Switches late, scattered, tail, audio;
    late.late = true;
    scattered.diffuse = scattered.hits = scattered.scatteredHits = true;
    tail.tail = tail.late = true;
    audio.recording = 3.0;
    Switches hallLate = late;
    hallLate.diffuse = true;
    Switches tailOnly, tailDiffuse = tail, hallTail;
    tailOnly.tail = true;
    tailDiffuse.diffuse = true;
    hallTail.tail = true;
    const Case cases[] = {
        {"automatic order", 20000, Switches(), false},
        {"late rays saved", 5000, late, false},
        {"diffuse processing with hit files of the scattered arrivals", 5000, scattered, false},
        {"artificial tail, late rays saved", 20000, tail, false},
        {"artificial tail", 20000, tailOnly, false},
        {"artificial tail, 200 000 rays", 200000, tailOnly, false},
        {"artificial tail, 200 000 rays, late rays saved", 200000, tail, false},
        {"artificial tail, diffuse, late rays saved", 5000, tailDiffuse, false},
        {"concert hall, artificial tail", 20000, hallTail, true},
        {"concert hall, diffuse, late rays saved", 2000, hallLate, true},
        {"auralization of a 3 s recording", 20000, audio, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        TRoom room;
        room.Threads = 2;
        BuildRoom(room, dir.Path(), c.rays, c.on, c.hall);
        const TRoom::DiskNeed need = room.DiskForRun();
        testing::internal::CaptureStdout();
        ASSERT_TRUE(room.CreateResults());
        ASSERT_TRUE(room.StartSimulation());
        room.WaitSimulation();
        ASSERT_EQ(room.Outcome(), TRoom::RunOutcome::Completed);
        ASSERT_TRUE(room.SaveResults());
        testing::internal::GetCapturedStdout();
        const double rays = BytesOf(dir.Path(), "RAYS-S"), hits = BytesOf(dir.Path(), "HITS-"),
                     audioBytes = BytesOf(dir.Path(), ".wav", true), all = BytesOf(dir.Path(), "");
        const struct {
            const char* kind;
            double estimated, written;
        } kinds[] = {
            {"ray files", need.rayFiles, rays},
            {"hit files", need.hitFiles, hits},
            {"audio", need.audio, audioBytes},
            {"every file", need.Project(), all},
        };
        for (const auto& k : kinds) {
            SCOPED_TRACE(k.kind);
            if (k.written == 0.0) {
                EXPECT_EQ(k.estimated, 0.0);
                continue;
            }
            EXPECT_GE(k.estimated, 0.75 * k.written);
            EXPECT_LE(k.estimated, 2.0 * k.written);
        }
        if (c.on.tail) {
            EXPECT_GE(need.Project(), 0.95 * all);
            EXPECT_LE(need.Project(), 1.25 * all);
        }
    }
}

// A run that meets a full disk (a write fails: here the file-size limit
// makes it fail as a full disk would) stops at once -- the tracing at its
// next ray, the pairs at their next step --, says which file and why, and
// leaves the project folder as it was; on one thread and on four, whichever
// of its files fails first.
TEST(DiskSpace, RunThatMeetsAFullDiskStopsAtOnceAndLeavesTheFolderAsItWas) {
    struct Case {
        const char* name;
        unsigned threads;
        Switches on;
        bool whilePairs;  // the disk fills once the pairs are under way
        const char* file;  // the file named: its start, and whether it is an early file (-1: either)
        int early;
    };
    Switches late, hits;
    late.late = true;
    hits.hits = true;
    const Case cases[] = {
        {"early ray file, one thread", 1, Switches(), false, "RAYS-S001-R00", 1},
        {"early ray file, four threads", 4, Switches(), false, "RAYS-S001-R00", 1},
        {"late ray file", 4, late, false, "RAYS-S001-R00", 0},
        {"late hit file", 1, hits, false, "HITS-S001-R00", 0},
        {"while the pairs are processed", 1, Switches(), true, "RAYS-S001-R001", 0},
        {"while the pairs are processed, four threads", 4, Switches(), true, "RAYS-S001-R00", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        WriteTextFile(dir.File("S001-R001.txt"), "an earlier run's\n");
        WriteTextFile(dir.File("RESULTS-INFO.txt"), "the earlier record\n");
        const auto before = FolderSnapshot(dir.Path());
        TRoom room;
        room.Threads = c.threads;
        BuildRoom(room, dir.Path(), 20000, c.on);
        ErrorLog log;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(room.CreateResults());
        {
            // Files of 64 KiB at most: the early ray files of the run hold about
            // 200 KiB each.
            ScopedFileSizeLimit limit(c.whilePairs ? RLIM_INFINITY : 65536);
            if (c.whilePairs)
                room.spcresult[0][0]->SetStopProbe([] {
                    struct rlimit full;
                    getrlimit(RLIMIT_FSIZE, &full);
                    full.rlim_cur = 1;
                    setrlimit(RLIMIT_FSIZE, &full);
                });
            ASSERT_TRUE(room.StartSimulation());
            room.WaitSimulation();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(room.Outcome(), TRoom::RunOutcome::Failed);
        // The tracing ended early; the pairs stopped before the last one.
        EXPECT_LT((float)room.PercentageStatus, c.whilePairs ? 100.0f : 50.0f);
        ASSERT_EQ(log.Messages().size(), 1u);
        const std::string& text = log.Messages()[0];
        EXPECT_EQ(text.rfind("Error writing file " + room.RunFilePath(c.file), 0), 0u) << text;
        if (c.early >= 0) {
            EXPECT_EQ(text.find("-EARLY.txt (") != std::string::npos, c.early == 1) << text;
        }
        EXPECT_NE(text.find("(File too large)\nThe run was stopped. The results were not saved."),
                  std::string::npos)
            << text;
        EXPECT_NE(room.FailureReason().find("could not be written (File too large)"), std::string::npos);
        room.ClearResults();
        EXPECT_EQ(FolderSnapshot(dir.Path()), before);
    }
}
