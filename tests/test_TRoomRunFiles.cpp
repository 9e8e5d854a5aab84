// The files of a run: kept in the run's own folder until its results are
// saved, so that a run that is stopped or fails leaves the project folder as
// it was; the record that tells which project made the saved results; the
// start of a run that cannot be made (folder, files, memory).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "FileChecksum.h"
#include "FolderState.h"
#include "ProjectFiles.h"
#include "RoomLoading.h"
#include "Sanitized.h"
#include "ScopedEnv.h"
#include "SimulationRoom.h"
#include "TRoom.h"
#include "TWavTools.h"

namespace fs = std::filesystem;

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// "shoebox.txt": one source, `receivers` receivers, a short run.
void BuildShoebox(TRoom& room, const std::string& folder, unsigned receivers = 1) {
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5)};
    s.receivers = {P(6, 5, 1.5), P(3, 6, 2), P(7, 2, 1)};
    s.receivers.resize(receivers);
    s.rays = {402};
    BuildSimulationRoom(room, s, folder);
    room.SetProjectName("shoebox.txt");
}

std::string Record(const char* project, unsigned sources, unsigned receivers) {
    return std::string("RESULTS OF A PROJECT\nPROJECT = ") + project + "\nSOURCES = " + std::to_string(sources) +
           " RECEIVERS = " + std::to_string(receivers) + "\n";
}

// What a run of another project, "mod2.txt" with two sources and two
// receivers, left in the folder, and a file of the user's.
void WriteOtherProjectsResults(const TempFolder& dir) {
    for (const char* name : {"S001-R001.txt", "S001-R002.txt", "S002-R001.txt", "PARAMS-S001-R001.txt",
                             "PARAMS-S001-R002.txt", "PARAMS-SALL-R001.txt", "PARAMS-SALL-RALL.txt", "RAYS-S001-R001.txt",
                             "RAYS-S001-R002-EARLY.txt", "HITS-S001-R001.txt", "S001-R001-IR.wav", "LostRays.txt",
                             "RAYS-INFO.txt", "report.txt"})
        WriteTextFile(dir.File(name), std::string("mod2 ") + name + "\n");
    WriteTextFile(dir.File("RESULTS-INFO.txt"), Record("mod2.txt", 2, 2));
    WriteTextFile(dir.File("notes.txt"), "the user's\n");
}

void RunToTheEnd(TRoom& room) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.CreateResults());
    ASSERT_TRUE(room.StartSimulation());
    room.WaitSimulation();
    testing::internal::GetCapturedStdout();
}

// The record that a whole run of the shoebox with two receivers saves.
std::string RecordOfAWholeRun() {
    TempFolder run;
    TRoom room;
    BuildShoebox(room, run.Path(), 2);
    RunToTheEnd(room);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(room.SaveResults());
    testing::internal::GetCapturedStdout();
    return ReadTextFile(run.File("RESULTS-INFO.txt"));
}

}  // namespace

TEST(RunFiles, FinishedRunReplacesEveryEarlierResultAndRecordsItsProject) {
    TempFolder dir;
    WriteOtherProjectsResults(dir);
    TRoom room;
    BuildShoebox(room, dir.Path());
    std::string maker;
    EXPECT_EQ(room.SavedResultsOrigin(&maker), TRoom::ResultsOrigin::OtherProject);
    EXPECT_EQ(maker, "mod2.txt");

    const auto before = FolderSnapshot(dir.Path());
    RunToTheEnd(room);
    ASSERT_FALSE(room.LastRunFailed());
    // Until the results are saved the folder holds the earlier ones, and the
    // run's files are in a folder of their own.
    auto during = FolderSnapshot(dir.Path());
    ASSERT_EQ(during.size(), before.size() + 1);
    EXPECT_NE(room.RunFilePath("RAYS-S001-R001.txt"), dir.File("RAYS-S001-R001.txt"));
    EXPECT_TRUE(fs::exists(room.RunFilePath("RAYS-S001-R001.txt")));

    testing::internal::CaptureStdout();
    room.SaveResults();
    testing::internal::GetCapturedStdout();
    const auto after = FolderSnapshot(dir.Path());
    for (const char* gone : {"S001-R002.txt", "S002-R001.txt", "PARAMS-S001-R002.txt", "RAYS-S001-R002-EARLY.txt",
                             "HITS-S001-R001.txt", "S001-R001-IR.wav", "RAYS-INFO.txt", "report.txt"})
        EXPECT_EQ(after.count(gone), 0u) << gone << " of the other project stayed";
    for (const char* made : {"S001-R001.txt", "PARAMS-S001-R001.txt", "PARAMS-SALL-R001.txt", "PARAMS-SALL-RALL.txt",
                             "RAYS-S001-R001.txt", "RAYS-S001-R001-EARLY.txt", "LostRays.txt"}) {
        ASSERT_EQ(after.count(made), 1u) << made;
        EXPECT_NE(after.at(made), std::string("mod2 ") + made + "\n") << made << " is still the other project's";
    }
    EXPECT_EQ(after.at("notes.txt"), "the user's\n");
    for (const auto& entry : after) EXPECT_NE(entry.first.back(), '/') << "the run's folder stayed: " << entry.first;
    // The record names the project and its counts, then when and from what
    // the results were computed, what the run saw (every ray traced, none
    // lost, a closed room, the ray aimed at the receiver and the source's
    // ray pattern), the sizes of the ray files saved, whether the
    // late rays were, the pair's direct rays and the checksums of what a
    // replay reads: the bytes of the files as they are, and of the table its
    // direct-sound lines.
    const std::string record = after.at("RESULTS-INFO.txt");
    ASSERT_EQ(record.compare(0, Record("shoebox.txt", 1, 1).size(), Record("shoebox.txt", 1, 1)), 0) << record;
    const std::vector<std::string> lines = FileLines(dir.File("RESULTS-INFO.txt"));
    ASSERT_EQ(lines.size(), 17u) << record;
    EXPECT_EQ(lines[3].rfind("COMPUTED = ", 0), 0u) << record;
    TRoom::Fingerprint print;
    EXPECT_TRUE(TRoom::ParseFingerprint(lines[4].substr(std::string("FINGERPRINT = ").size()), print)) << record;
    EXPECT_EQ(lines[4], "FINGERPRINT = " + TRoom::FingerprintText(room.ResultFingerprint()));
    const std::string rays = std::to_string(room.source[0]->NumberOfRays + 1);
    EXPECT_EQ(lines[5], "RAYS TRACED = " + rays + " OF " + rays);
    EXPECT_EQ(lines[6], "RAYS LOST = 0");
    EXPECT_EQ(lines[7], "VOLUME FROM POLYGONS = TRUSTED");
    EXPECT_EQ(lines[8], "RAYS AIMED AT RECEIVERS = 1");
    EXPECT_EQ(lines[9], "RAY PATTERNS = " + std::to_string(room.source[0]->NumberOfRays));
    EXPECT_EQ(lines[10], "RAY FILES S001-R001 = " + std::to_string(fs::file_size(dir.File("RAYS-S001-R001.txt"))) + " " +
                             std::to_string(fs::file_size(dir.File("RAYS-S001-R001-EARLY.txt"))));
    EXPECT_EQ(lines[11], "LATE RAYS SAVED = 0");
    EXPECT_EQ(lines[12], "DIRECT RAYS S001-R001 = " + std::to_string(room.spcresult[0][0]->DirectSoundRay->reflections));
    EXPECT_GT(room.spcresult[0][0]->DirectSoundRay->reflections, 0);
    const std::string table = after.at("PARAMS-S001-R001.txt");
    const std::vector<std::string> sums = {
        "CHECKSUM RAYS-S001-R001.txt = " + ChecksumOf(after.at("RAYS-S001-R001.txt")),
        "CHECKSUM RAYS-S001-R001-EARLY.txt = " + ChecksumOf(after.at("RAYS-S001-R001-EARLY.txt")),
        "CHECKSUM S001-R001.txt = " + ChecksumOf(after.at("S001-R001.txt")),
        "CHECKSUM PARAMS-S001-R001.txt DIRECT SOUND = " + ChecksumOf(table.substr(table.find("Direct Sound:")))};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 13, lines.end()), sums);
    EXPECT_EQ(room.SavedResultsOrigin(), TRoom::ResultsOrigin::ThisProject);
    // The run's files are named where they now are.
    EXPECT_EQ(room.RunFilePath("RAYS-S001-R001.txt"), dir.File("RAYS-S001-R001.txt"));
    EXPECT_EQ(room.spcresult[0][0]->GetRayFileName(), dir.File("RAYS-S001-R001.txt"));
}

// However a run ends without saving (it failed, the window stopped it, a new
// run or another project replaced it, the room went), the project folder is
// as it was before the run.
TEST(RunFiles, RunsThatSaveNothingLeaveTheFolderAsItWas) {
    const struct {
        const char* ending;
        std::function<void(TRoom&)> end;
    } endings[] = {
        {"failed, then saved", [](TRoom& room) { room.SaveResults(); }},
        {"stopped while its files were written",
         [](TRoom& room) {
             // Asked before each pair's files: no at the second.
             unsigned asked = 0;
             EXPECT_FALSE(room.SaveResults(true, [&asked] { return ++asked < 2; }));
             EXPECT_EQ(asked, 2u);
         }},
        {"discarded", [](TRoom& room) { room.DiscardRunFiles(); }},
        {"cleared", [](TRoom& room) { room.ClearResults(); }},
        {"room deleted", [](TRoom&) {}},
    };
    for (const auto& e : endings) {
        TempFolder dir;
        WriteOtherProjectsResults(dir);
        const auto before = FolderSnapshot(dir.Path());
        {
            // The first ending is a failed run: its clustering work folder
            // cannot be made (APPDATA names a file).
            TempFolder work;
            const std::string plain = work.File("plain");
            WriteTextFile(plain, "");
            ScopedEnv appdata("APPDATA", e.ending == endings[0].ending ? plain.c_str() : work.Path().c_str());
            ErrorLog log;
            TRoom room;
            BuildShoebox(room, dir.Path(), 2);
            RunToTheEnd(room);
            EXPECT_EQ(room.LastRunFailed(), e.ending == endings[0].ending) << e.ending;
            testing::internal::CaptureStdout();
            e.end(room);
            testing::internal::GetCapturedStdout();
            if (e.ending != endings[4].ending) {
                EXPECT_EQ(FolderSnapshot(dir.Path()), before) << e.ending;
            }
        }
        EXPECT_EQ(FolderSnapshot(dir.Path()), before) << e.ending;
    }
}

TEST(RunFiles, RecordTellsWhoseResultsTheFolderHolds) {
    const struct {
        const char* record;  // nullptr: no record
        TRoom::ResultsOrigin origin;
        const char* maker;
    } cases[] = {
        {nullptr, TRoom::ResultsOrigin::Unknown, ""},
        {"S001-R001\n", TRoom::ResultsOrigin::Unknown, ""},
        {"RESULTS OF A PROJECT\nPROJECT = shoebox.txt\nSOURCES = 1 RECEIVERS = 2 and more\n",
         TRoom::ResultsOrigin::Unknown, ""},
        {"RESULTS OF A PROJECT\nPROJECT = mod2.txt\nSOURCES = 1 RECEIVERS = 2\n", TRoom::ResultsOrigin::OtherProject,
         "mod2.txt"},
        {"RESULTS OF A PROJECT\nPROJECT = my hall.txt\nSOURCES = 1 RECEIVERS = 2\n",
         TRoom::ResultsOrigin::OtherProject, "my hall.txt"},
        {"RESULTS OF A PROJECT\nPROJECT = shoebox.txt\nSOURCES = 2 RECEIVERS = 2\n",
         TRoom::ResultsOrigin::OtherProject, "shoebox.txt, with 2 source(s) and 2 receiver(s)"},
        {"RESULTS OF A PROJECT\nPROJECT = shoebox.txt\nSOURCES = 1 RECEIVERS = 2\n", TRoom::ResultsOrigin::ThisProject,
         ""},
        {"RESULTS OF A PROJECT\r\nPROJECT = shoebox.txt\r\nSOURCES = 1 RECEIVERS = 2\r\n",
         TRoom::ResultsOrigin::ThisProject, ""},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        if (c.record) WriteTextFile(dir.File("RESULTS-INFO.txt"), c.record);
        TRoom room;
        BuildShoebox(room, dir.Path(), 2);
        std::string maker = "?";
        EXPECT_EQ(room.SavedResultsOrigin(&maker), c.origin) << (c.record ? c.record : "no record");
        EXPECT_EQ(maker, c.maker) << (c.record ? c.record : "no record");
    }
}

// A replay takes only a whole record: every line as a run or an older
// version writes it, nothing cut, lost, doubled or added. A record that is
// not whole names no project either.
TEST(RunFiles, RecordIsWholeOnlyWhenEveryLineReadsBack) {
    const std::string whole = RecordOfAWholeRun();
    // Five lines, the run's five remark lines, the sizes of two pairs' ray files,
    // whether the late rays were saved, and a pair's direct rays and four
    // checksums for each of the two pairs.
    ASSERT_EQ(std::count(whole.begin(), whole.end(), '\n'), 23) << whole;
    const std::string older = Record("shoebox.txt", 1, 2);
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        return at == std::string::npos ? std::string("(not found) ") + from : text.replace(at, from.size(), to);
    };
    auto withoutLine = [&](unsigned line) {
        size_t at = 0;
        for (unsigned k = 1; k < line; k++) at = whole.find('\n', at) + 1;
        return std::string(whole).erase(at, whole.find('\n', at) + 1 - at);
    };
    const size_t lastAt = whole.rfind("RAY FILES "), checksAt = whole.find("LATE RAYS SAVED");
    const std::string lastSizes = whole.substr(lastAt, checksAt - lastAt);
    const size_t sizesAt = whole.find("RAY FILES ");
    const std::string firstSizes = whole.substr(sizesAt, lastAt - sizesAt);
    // The record of the version before the late rays, direct rays and checksums.
    const std::string previous = whole.substr(0, checksAt);
    const size_t secondPair = whole.find("DIRECT RAYS S001-R002");
    const std::string firstPairChecks = whole.substr(whole.find("CHECKSUM "), secondPair - whole.find("CHECKSUM "));
    std::string noise(700, '\0');
    unsigned seed = 7;
    for (char& c : noise) c = (char)((seed = seed * 1103515245u + 12345u) >> 16);
    const struct {
        const char* what;
        std::string text;  // "" with missing: no file
        TRoom::RecordState state;
        const char* why;
    } cases[] = {
        {"a run's", whole, TRoom::RecordState::Whole, ""},
        {"the version before checksums'", previous, TRoom::RecordState::WithoutChecksums, ""},
        {"an older version's", older, TRoom::RecordState::Older, ""},
        {"an older version's, Windows line ends", replaced(replaced(older, "\n", "\r\n"), "2\n", "2\r\n"),
         TRoom::RecordState::Older, ""},
        {"missing", "", TRoom::RecordState::Missing, "it is missing"},
        {"emptied", "", TRoom::RecordState::Unreadable, "it is empty"},
        {"random bytes", noise, TRoom::RecordState::Unreadable, "it ends within line"},
        {"random lines", noise + "\n", TRoom::RecordState::Unreadable, "line 1 is not the record's title"},
        {"cut within its last line", whole.substr(0, whole.size() - 5), TRoom::RecordState::Unreadable,
         "it ends within line 23"},
        {"cut at a line's end", whole.substr(0, lastAt), TRoom::RecordState::Unreadable,
         "1 source-receiver pair(s) are missing"},
        {"cut after a pair's checks", whole.substr(0, secondPair), TRoom::RecordState::Unreadable,
         "it ends after line 18: the direct rays of S001-R002 is missing"},
        {"late rays saved, without their record's checksum",
         replaced(whole, "LATE RAYS SAVED = 0", "LATE RAYS SAVED = 1"), TRoom::RecordState::Unreadable,
         "it ends after line 23: the checksum of RAYS-INFO.txt is missing"},
        {"the late rays neither saved nor not", replaced(whole, "LATE RAYS SAVED = 0", "LATE RAYS SAVED = yes"),
         TRoom::RecordState::Unreadable, "line 13 is not whether the late rays were saved"},
        {"a ray file's checksum missing", replaced(whole, firstPairChecks.substr(0, firstPairChecks.find('\n') + 1), ""),
         TRoom::RecordState::Unreadable, "line 15 is not the checksum of RAYS-S001-R001.txt"},
        {"a checksum cut short", replaced(whole, firstPairChecks, firstPairChecks.substr(1)),
         TRoom::RecordState::Unreadable, "line 15 is not the checksum of RAYS-S001-R001.txt"},
        {"a pair's checksums in another order",
         replaced(whole, firstPairChecks,
                  firstPairChecks.substr(firstPairChecks.find('\n') + 1) +
                      firstPairChecks.substr(0, firstPairChecks.find('\n') + 1)),
         TRoom::RecordState::Unreadable, "line 15 is not the checksum of RAYS-S001-R001.txt"},
        {"direct rays that are no count", replaced(whole, "DIRECT RAYS S001-R002 = ", "DIRECT RAYS S001-R002 = -"),
         TRoom::RecordState::Unreadable, "line 19 is not the direct rays of S001-R002"},
        {"a checksum twice", whole + firstPairChecks.substr(0, firstPairChecks.find('\n') + 1),
         TRoom::RecordState::Unreadable, "line 24 is not a line of the record"},
        {"cut after its counts", whole.substr(0, whole.find("COMPUTED")) + "COMPUTED = ",
         TRoom::RecordState::Unreadable, "it ends within line 4"},
        {"without its time", withoutLine(4), TRoom::RecordState::Unreadable, "line 4 is not"},
        {"a pair's sizes doubled", replaced(whole, lastSizes, lastSizes + lastSizes), TRoom::RecordState::Unreadable,
         "line 13 is not"},
        {"pairs in another order", withoutLine(11) + firstSizes,
         TRoom::RecordState::Unreadable, "line 11 is not the sizes of the ray files of S001-R001"},
        {"older with a line more", older + "\n", TRoom::RecordState::Unreadable, "line 4 is not"},
        {"a count with a leading zero", replaced(older, "= 2", "= 02"), TRoom::RecordState::Unreadable, "line 3"},
        {"a negative size", replaced(whole, lastSizes.substr(0, lastSizes.find(" = ") + 3),
                                     lastSizes.substr(0, lastSizes.find(" = ") + 3) + "-"),
         TRoom::RecordState::Unreadable, "line 12"},
        {"a hash cut short", std::string(whole).erase(whole.find("\nRAYS TRACED") - 1, 1),
         TRoom::RecordState::Unreadable, "line 5 is not the fingerprint"},
        {"a time of another form", replaced(whole, " UTC\n", " GMT\n"), TRoom::RecordState::Unreadable, "line 4"},
        {"a folder in its place", "/", TRoom::RecordState::Unreadable, "Is a directory"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.text.find("(not found)"), std::string::npos) << c.what << ": " << c.text;
        TempFolder dir;
        if (c.text == "/")
            fs::create_directory(dir.File("RESULTS-INFO.txt"));
        else if (c.state != TRoom::RecordState::Missing)
            WriteTextFile(dir.File("RESULTS-INFO.txt"), c.text);
        TRoom room;
        BuildShoebox(room, dir.Path(), 2);
        std::string why;
        EXPECT_EQ(room.SavedRecordState(&why), c.state) << c.what << ": " << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
        const bool sizes = c.state == TRoom::RecordState::Whole || c.state == TRoom::RecordState::WithoutChecksums;
        const bool usable = sizes || c.state == TRoom::RecordState::Older;
        EXPECT_EQ(room.SavedResultsOrigin() == TRoom::ResultsOrigin::ThisProject, usable) << c.what;
        TRoom::ResultRecord rec;
        EXPECT_EQ(room.ReadResultRecord(rec), usable) << c.what;
        EXPECT_EQ(rec.rayFiles.size(), sizes ? 2u : 0u) << c.what;
        EXPECT_EQ(rec.checked, c.state == TRoom::RecordState::Whole) << c.what;
        EXPECT_EQ(rec.checksums.size(), c.state == TRoom::RecordState::Whole ? 8u : 0u) << c.what;
    }
}

// The example project with fewer rays.
std::string ExampleProject(const TempFolder& dir) {
    std::string text = ReadTextFile(std::string(ORVEX_SOURCE_DIR) + "/examples/shoebox/shoebox.txt");
    const size_t at = text.find(" 20000 ");
    if (at != std::string::npos) text.replace(at, 7, " 2000 ");
    WriteTextFile(dir.File("shoebox.txt"), text);
    return dir.File("shoebox.txt");
}

void LoadProject(TRoom& room, const std::string& file) {
    testing::internal::CaptureStdout();
    LoadWholeProject(room, file);
    testing::internal::GetCapturedStdout();
}

// text with its first `from` replaced by `to` ("" when there is none).
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
}

// Field `field` (from 0) of the first line of a section replaced by value
// ("" when there is no such section).
std::string WithField(std::string text, const std::string& section, unsigned field, const std::string& value) {
    size_t at = text.find("<" + section + ">\n");
    if (at == std::string::npos) return std::string();
    at = text.find('\n', at) + 1;
    for (unsigned k = 0; k < field; k++) {
        at = text.find_first_not_of(' ', at);
        at = text.find(' ', at);
    }
    at = text.find_first_not_of(' ', at);
    const size_t end = text.find(' ', at);
    return text.replace(at, end - at, value);
}

// Results record what they were computed from: a project changed since then
// names the parts that changed, and the results are out of date; a project
// saved as it was (after the run, which rounded the ray count), or changed
// only in its notes and colours, keeps them current.
TEST(RunFiles, SavedResultsTellWhichPartOfTheProjectChangedSince) {
    TempFolder dir;
    const std::string project = ExampleProject(dir);
    {
        TRoom room;
        LoadProject(room, project);
        RunToTheEnd(room);
        ASSERT_FALSE(room.LastRunFailed());
        testing::internal::CaptureStdout();
        room.SaveResults();
        // The desktop's save after the run.
        ASSERT_TRUE(room.SaveRoom(project.c_str()));
        testing::internal::GetCapturedStdout();
    }
    const std::string saved = ReadTextFile(project);
    ASSERT_EQ(saved.find(" 2000 "), std::string::npos) << "the run did not round the ray count";
    const struct {
        const char* edit;
        std::string text;
        std::vector<std::string> changed;
    } cases[] = {
        {"saved unchanged", saved, {}},
        {"a note and a colour", "A note.\n" + WithField(saved, "LAYERS::COLOR", 1, "17"), {}},
        {"a number written another way", Replaced(saved, "CARPET 0.02 ", "CARPET 0.020 "), {}},
        {"an absorption", WithField(saved, "MATERIALS", 4, "0.35"), {"materials"}},
        {"a ray count", WithField(saved, "SOURCES", 3, "30000"), {"sources"}},
        {"a receiver moved", WithField(saved, "RECEIVERS", 0, "3.5"), {"receivers"}},
        {"a plane moved", WithField(saved, "PLANES", 1, "0.5"), {"planes"}},
        {"the sample rate", Replaced(saved, "SAMPLE_RATE = 44100", "SAMPLE_RATE = 48000"), {"settings"}},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.text.empty()) << c.edit;
        WriteTextFile(project, c.text);
        TRoom room;
        LoadProject(room, project);
        std::vector<std::string> changed = {"?"};
        std::string computed;
        ASSERT_TRUE(room.SavedResultsChanges(changed, computed)) << c.edit;
        EXPECT_EQ(changed, c.changed) << c.edit;
        EXPECT_EQ(computed.size(), std::string("2026-12-15 05:40:12 UTC").size()) << computed;
    }
    // Results of an older version, without a fingerprint, are neither
    // current nor out of date.
    WriteTextFile(dir.File("RESULTS-INFO.txt"), Record("shoebox.txt", 1, 2));
    WriteTextFile(project, saved);
    TRoom room;
    LoadProject(room, project);
    std::vector<std::string> changed;
    std::string computed;
    EXPECT_FALSE(room.SavedResultsChanges(changed, computed));
    EXPECT_EQ(room.SavedResultsOrigin(), TRoom::ResultsOrigin::ThisProject);
}

// Lost rays are shown only with the results they belong to: this project's,
// or a folder without results.
TEST(RunFiles, LostRaysOfAnotherProjectAreNotLoaded) {
    const std::string lost = "1.00 1.00 1.00 0.00 0.00 1.00 3 0\n";
    const struct {
        const char* record;  // nullptr: no record
        bool lostFile, loaded;
        const char* why;
    } cases[] = {
        {"RESULTS OF A PROJECT\nPROJECT = shoebox.txt\nSOURCES = 1 RECEIVERS = 2\n", true, true, ""},
        {"RESULTS OF A PROJECT\nPROJECT = mod2.txt\nSOURCES = 1 RECEIVERS = 2\n", true, false,
         "The lost rays in the project folder are those of another project (mod2.txt): they are not shown."},
        {nullptr, true, false,
         "The lost rays in the project folder name no project (an older version wrote them): they are not shown."},
        {nullptr, false, true, ""},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        if (c.record) WriteTextFile(dir.File("RESULTS-INFO.txt"), c.record);
        if (c.lostFile) WriteTextFile(dir.File("LostRays.txt"), lost);
        TRoom room;
        BuildShoebox(room, dir.Path(), 2);
        ErrorLog log;
        std::string why = "?";
        EXPECT_EQ(room.LoadOwnLostRays(why), c.loaded) << c.why;
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(room.NumLostRays, c.loaded && c.lostFile ? 1u : 0u) << c.why;
    }
}

// A project folder that cannot be written: the run does not start, says why,
// and nothing in the folder changes.
TEST(RunFiles, UnwritableProjectFolderRefusesTheRunWithItsReason) {
    TempFolder dir;
    WriteOtherProjectsResults(dir);
    const auto before = FolderSnapshot(dir.Path());
    TRoom room;
    BuildShoebox(room, dir.Path());
    ErrorLog log;
    bool created;
    testing::internal::CaptureStdout();
    {
        ScopedReadOnlyFolder readOnly(dir.Path());
        created = room.CreateResults();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(created);
    EXPECT_FALSE(room.ResultsCreated);
    EXPECT_TRUE(log.Has("The project folder " + dir.Path() + " cannot be written (Permission denied)"))
        << (log.Messages().empty() ? "" : log.Messages().back());
    EXPECT_FALSE(room.StartSimulation());
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);
}

// Ray files that cannot be created (here: no file descriptor left): the
// creation says which, and nothing of the run stays.
TEST(RunFiles, RayFilesThatCannotBeCreatedRefuseTheRun) {
    TempFolder dir;
    const auto before = FolderSnapshot(dir.Path());
    TRoom room;
    BuildShoebox(room, dir.Path(), 3);
    room.HitFilesFlag = 1;  // four files a pair
    ErrorLog log;
    unsigned open = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) open += entry.path().empty() ? 0 : 1;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit few = saved;
    few.rlim_cur = open + 6;  // the first pair's files and a few more
    testing::internal::CaptureStdout();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    const bool created = room.CreateResults();
    setrlimit(RLIMIT_NOFILE, &saved);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(created);
    EXPECT_FALSE(room.ResultsCreated);
    EXPECT_TRUE(log.Has("to open file")) << (log.Messages().empty() ? "" : log.Messages().back());
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);
    // With the descriptors back the same room starts.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(room.CreateResults());
    testing::internal::GetCapturedStdout();
}

// A file of the run that cannot take its place in the project folder (a
// folder stands there): nothing of the run is saved, the earlier results
// stay, and the message names the file and the reason.
TEST(RunFiles, FolderInAResultsPlaceKeepsTheEarlierResults) {
    for (const char* blocked : {"S001-R001.txt", "PARAMS-SALL-RALL.txt", "RAYS-S001-R001-EARLY.txt", "LostRays.txt"}) {
        TempFolder dir;
        WriteOtherProjectsResults(dir);
        fs::remove(dir.File(blocked));
        fs::create_directory(dir.File(blocked));
        WriteTextFile(dir.File(blocked) + "/inside.txt", "kept\n");
        const auto before = FolderSnapshot(dir.Path());
        TRoom room;
        BuildShoebox(room, dir.Path());
        RunToTheEnd(room);
        ErrorLog log;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(room.SaveResults()) << blocked;
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(log.Has("Impossivel abrir arquivo " + dir.File(blocked) + " para gravar (Is a directory)"))
            << blocked << ": " << (log.Messages().empty() ? "" : log.Messages().back());
        EXPECT_EQ(FolderSnapshot(dir.Path()), before) << blocked;
        EXPECT_EQ(ReadTextFile(dir.File(blocked) + "/inside.txt"), "kept\n");
        EXPECT_EQ(room.SavedResultsOrigin(), TRoom::ResultsOrigin::OtherProject) << blocked;
    }
}

// Holds a folder's lock as a running program holds its run folder's.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// A run folder that no running program holds (its run was killed) is
// removed by the next run in the project folder; one that a running program
// holds stays, and so does what a link of that name points to.
TEST(RunFiles, NextRunRemovesTheFoldersOfKilledRunsOnly) {
    TempFolder dir, elsewhere;
    WriteTextFile(elsewhere.File("mine.txt"), "the user's\n");
    const std::string prefix = TRoom::RunFolderPrefix();
    const struct {
        std::string name;
        bool held;  // a running program holds it
        bool link;  // a link to a folder elsewhere
        bool stays;
    } folders[] = {
        {prefix + "killed", false, false, false},
        {prefix + "empty", false, false, false},
        {prefix + "running", true, false, true},
        {prefix + "link", false, true, true},
        {"Orvex-run-user", false, false, true},
    };
    for (const auto& f : folders) {
        if (f.link) {
            fs::create_directory_symlink(elsewhere.Path(), dir.File(f.name));
            continue;
        }
        fs::create_directory(dir.File(f.name));
        if (f.name != prefix + "empty") WriteTextFile(dir.File(f.name) + "/RAYS-S001-R001.txt", "1 2 3\n");
    }
    FolderLock running(dir.File(prefix + "running"));
    TRoom room;
    BuildShoebox(room, dir.Path());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.CreateResults());
    const std::string out = testing::internal::GetCapturedStdout();
    for (const auto& f : folders) {
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.File(f.name))), f.stays) << f.name;
        EXPECT_EQ(out.find("Removed " + dir.File(f.name) + ", left by a run that could not clean up.") !=
                      std::string::npos,
                  !f.stays)
            << out;
    }
    EXPECT_EQ(ReadTextFile(elsewhere.File("mine.txt")), "the user's\n");
    // The run's own folder is held while the run goes on: another run in the
    // folder leaves it.
    const std::string own = fs::path(room.RunFilePath("x")).parent_path().string();
    ASSERT_NE(own, dir.Path());
    TRoom other;
    BuildShoebox(other, dir.Path());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(other.CreateResults());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::exists(own));
    EXPECT_TRUE(fs::exists(dir.File(prefix + "running")));
    other.DiscardRunFiles();
    room.DiscardRunFiles();
    EXPECT_FALSE(fs::exists(own));
}

namespace {

// One source and `receivers` receivers (up to 40) on a grid in the box: a
// run saves five files per pair and one per receiver, about 200 files for 40.
void BuildManyReceivers(TRoom& room, const std::string& folder, unsigned receivers, unsigned rays) {
    SimulationSetup s;
    s.sources = {P(5.5, 4.2, 3.0)};
    for (unsigned k = 0; k < receivers; k++) s.receivers.push_back(P(1.0 + k % 8, 1.5 + 1.5 * (k / 8), 1.5));
    s.radius = 0.4;
    s.rays = {rays};
    s.maxTime = 0.05f;
    BuildSimulationRoom(room, s, folder);
    room.SetProjectName("shoebox.txt");
}

// Follows a commit through its seam: what each step does, and the run's
// files as they were when the commit began. Stops it before step stopAt.
struct CommitWatch {
    std::vector<std::string> steps;
    std::map<std::string, std::string> newSet;
    long stopAt = -1;
    explicit CommitWatch(TRoom& room, long stop = -1) : stopAt(stop) {
        room.CommitStepHook = [this, &room](unsigned step, const std::string& what) {
            if (step == 0) newSet = FolderSnapshot(fs::path(room.RunFilePath("x")).parent_path().string());
            steps.push_back(what);
            return (long)step != stopAt;
        };
    }
};

// The folder's entries but the run folders.
std::map<std::string, std::string> ResultFolder(const std::string& folder) {
    std::map<std::string, std::string> entries = FolderSnapshot(folder);
    for (auto it = entries.begin(); it != entries.end();)
        it = it->first.rfind(TRoom::RunFolderPrefix(), 0) == 0 ? entries.erase(it) : std::next(it);
    return entries;
}

bool HoldsWhole(const std::map<std::string, std::string>& folder, const std::map<std::string, std::string>& set) {
    for (const auto& file : set) {
        const auto it = folder.find(file.first);
        if (it == folder.end() || it->second != file.second) return false;
    }
    return true;
}

// What a reader finds in the folder: "no record", "earlier set" or "new
// set" (each whole, with its record); "broken" for anything else.
std::string FolderState(const std::map<std::string, std::string>& folder,
                        const std::map<std::string, std::string>& earlier,
                        const std::map<std::string, std::string>& made) {
    const std::string record = "RESULTS-INFO.txt";
    const auto it = folder.find(record);
    if (it == folder.end()) return "no record";
    if (made.count(record) != 0 && it->second == made.at(record) && HoldsWhole(folder, made)) return "new set";
    if (earlier.count(record) != 0 && it->second == earlier.at(record) && HoldsWhole(folder, earlier))
        return "earlier set";
    return "broken";
}

void PutBack(const std::string& folder, const std::map<std::string, std::string>& set) {
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    for (const auto& file : set) WriteTextFile(folder + "/" + file.first, file.second);
}

bool Save(TRoom& room) {
    testing::internal::CaptureStdout();
    const bool saved = room.SaveResults();
    testing::internal::GetCapturedStdout();
    return saved;
}

// The results of a run of `receivers` receivers (162 rays) in the folder.
bool SaveEarlierSet(const std::string& folder, unsigned receivers) {
    TRoom first;
    BuildManyReceivers(first, folder, receivers, 162);
    RunToTheEnd(first);
    return Save(first);
}

// The receivers of the earlier set and of the runs that replace it (about
// six files each): fewer under the sanitizers, the same steps.
const unsigned kEarlierReceivers = kSanitized ? 16 : 40, kNewReceivers = kSanitized ? 8 : 20;

// The next run in the folder (kNewReceivers receivers, 252 rays) removes the
// folder of a commit that was cut short and puts its own set in place:
// afterwards the folder holds that set and nothing else.
void NextRunCommitsWhole(const std::string& folder, const std::string& when) {
    TRoom next;
    BuildManyReceivers(next, folder, kNewReceivers, 252);
    CommitWatch watch(next);
    testing::internal::CaptureStdout();
    const bool made = next.CreateResults() && next.StartSimulation();
    next.WaitSimulation();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(made) << when;
    EXPECT_NE(out.find("left by a run that could not clean up."), std::string::npos) << when << ": " << out;
    ASSERT_TRUE(Save(next)) << when;
    EXPECT_EQ(FolderSnapshot(folder), watch.newSet) << when;
    EXPECT_EQ(next.SavedResultsOrigin(), TRoom::ResultsOrigin::ThisProject) << when;
}

}  // namespace

// A run's results (20 receivers, about 120 files) replace an earlier set of
// 40 receivers (about 240 files); under the sanitizers 8 and 16 receivers.
// The commit goes: the earlier record, the new files by rename, the earlier
// files the new set has no file for, the new record, then the run's folder.
// Cut short (as by a kill) before its first step, one in the middle of the
// renames, one among the removals, the record's and its last, the folder
// holds a whole set with its record or no record at all, and the new record
// never stands beside a file of the earlier set; the next run removes what
// the cut left and saves its set whole.
TEST(RunFiles, CommitCutShortLeavesAWholeSetWithItsRecordOrNoRecord) {
    TempFolder dir;
    ASSERT_TRUE(SaveEarlierSet(dir.Path(), kEarlierReceivers));
    const auto earlier = FolderSnapshot(dir.Path());
    ASSERT_GT(earlier.size(), 5 * kEarlierReceivers);

    // A whole commit, followed step by step.
    std::vector<std::string> steps;
    {
        TRoom room;
        BuildManyReceivers(room, dir.Path(), kNewReceivers, 252);
        CommitWatch watch(room);
        RunToTheEnd(room);
        ASSERT_TRUE(Save(room));
        steps = watch.steps;
        EXPECT_EQ(FolderSnapshot(dir.Path()), watch.newSet);
        // After the earlier record, every file of the new set by rename; then
        // every earlier file that the new set does not replace; the new
        // record; the run's folder.
        ASSERT_GE(steps.size(), watch.newSet.size() + 2);
        EXPECT_EQ(steps.front(), "remove RESULTS-INFO.txt");
        const size_t renamed = watch.newSet.size();  // the steps up to the last rename
        const size_t record = steps.size() - 2;
        EXPECT_EQ(steps[record], "rename RESULTS-INFO.txt");
        for (size_t k = 1; k < renamed; k++) {
            EXPECT_EQ(steps[k].rfind("rename ", 0), 0u) << steps[k];
            EXPECT_EQ(watch.newSet.count(steps[k].substr(7)), 1u) << steps[k];
        }
        std::set<std::string> removed;
        for (size_t k = renamed; k < record; k++) {
            ASSERT_EQ(steps[k].rfind("remove ", 0), 0u) << steps[k];
            removed.insert(steps[k].substr(7));
        }
        EXPECT_EQ(steps.back().rfind(std::string("remove ") + TRoom::RunFolderPrefix(), 0), 0u) << steps.back();
        std::set<std::string> left;
        for (const auto& file : earlier)
            if (watch.newSet.count(file.first) == 0) left.insert(file.first);
        EXPECT_EQ(removed, left);
    }

    const size_t record = std::find(steps.begin(), steps.end(), "rename RESULTS-INFO.txt") - steps.begin();
    const size_t firstRemoval = std::find_if(steps.begin() + 1, steps.end(), [](const std::string& step) {
                                    return step.rfind("remove ", 0) == 0;
                                }) - steps.begin();
    ASSERT_LT(firstRemoval, record);
    const struct {
        const char* when;
        size_t step;
        const char* state;
        TRoom::ResultsOrigin origin;
    } cuts[] = {
        {"before the first step", 0, "earlier set", TRoom::ResultsOrigin::OtherProject},
        {"in the middle of the renames", firstRemoval / 2, "no record", TRoom::ResultsOrigin::Unknown},
        {"among the removals", (firstRemoval + record) / 2, "no record", TRoom::ResultsOrigin::Unknown},
        {"before the new record", record, "no record", TRoom::ResultsOrigin::Unknown},
        {"after the new record", record + 1, "new set", TRoom::ResultsOrigin::ThisProject},
    };
    for (const auto& cut : cuts) {
        PutBack(dir.Path(), earlier);
        {
            TRoom room;
            BuildManyReceivers(room, dir.Path(), kNewReceivers, 252);
            CommitWatch watch(room, (long)cut.step);
            RunToTheEnd(room);
            EXPECT_FALSE(Save(room)) << cut.when;
            ASSERT_EQ(watch.steps.size(), cut.step + 1) << cut.when;
            const auto now = ResultFolder(dir.Path());
            EXPECT_EQ(FolderState(now, earlier, watch.newSet), cut.state) << cut.when;
            // Beside the new record, nothing but the new set.
            if (cut.origin == TRoom::ResultsOrigin::ThisProject) {
                EXPECT_TRUE(now == watch.newSet) << cut.when;
            }
            EXPECT_EQ(room.SavedResultsOrigin(), cut.origin) << cut.when;
            EXPECT_EQ(FolderSnapshot(dir.Path()).size(), now.size() + 1) << cut.when << ": the run's folder";
        }
        NextRunCommitsWhole(dir.Path(), cut.when);
    }
}

// A replay replaces only the files it rewrote, in the same order: cut short
// at its first, a middle and its last step, the folder holds the run's set
// or the replayed one, each whole with its record, or no record.
TEST(RunFiles, ReplayCutShortLeavesAWholeSetWithItsRecordOrNoRecord) {
    TempFolder dir;
    ASSERT_TRUE(SaveEarlierSet(dir.Path(), 24));
    // Tables that the replay computes anew from the saved responses.
    for (const char* table : {"PARAMS-S001-R001.txt", "PARAMS-S001-R024.txt", "PARAMS-SALL-RALL.txt"})
        WriteTextFile(dir.File(table), ReadTextFile(dir.File(table)) + "\n");
    const auto earlier = FolderSnapshot(dir.Path());
    const auto replay = [&](long stop, std::vector<std::string>* steps, std::map<std::string, std::string>* made) {
        TRoom room;
        BuildManyReceivers(room, dir.Path(), 24, 162);
        CommitWatch watch(room, stop);
        testing::internal::CaptureStdout();
        const bool read = room.CreateResultsForReplay() && room.ReadResultFromFiles();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(read);
        const bool saved = Save(room);
        EXPECT_EQ(saved, stop < 0);
        *steps = watch.steps;
        *made = watch.newSet;
    };
    std::vector<std::string> steps;
    std::map<std::string, std::string> made;
    replay(-1, &steps, &made);
    ASSERT_EQ(steps.size(), made.size() + 2);
    EXPECT_EQ(steps.front(), "remove RESULTS-INFO.txt");
    EXPECT_EQ(steps[made.size()], "rename RESULTS-INFO.txt");
    EXPECT_EQ(FolderState(FolderSnapshot(dir.Path()), earlier, made), "new set");
    EXPECT_NE(made.at("PARAMS-SALL-RALL.txt"), earlier.at("PARAMS-SALL-RALL.txt"));
    for (const auto& file : earlier) {
        if (made.count(file.first) == 0) {
            EXPECT_EQ(ReadTextFile(dir.File(file.first)), file.second) << file.first;
        }
    }

    const struct {
        const char* when;
        size_t step;
        const char* state;
    } cuts[] = {
        {"before the first step", 0, "earlier set"},
        {"in the middle of the renames", made.size() / 2, "no record"},
        {"before the last step", steps.size() - 1, "new set"},
    };
    for (const auto& cut : cuts) {
        PutBack(dir.Path(), earlier);
        std::vector<std::string> cutSteps;
        replay((long)cut.step, &cutSteps, &made);
        EXPECT_EQ(cutSteps.size(), cut.step + 1) << cut.when;
        EXPECT_EQ(FolderState(ResultFolder(dir.Path()), earlier, made), cut.state) << cut.when;
        NextRunCommitsWhole(dir.Path(), cut.when);
    }
}

// What the run saw (the rays it traced of those it was to trace, the rays
// lost, whether the volume could be trusted) is read back only whole: a
// record of the last version, without those lines, is whole with its
// remarks unknown; one cut within them, or with a line changed, is
// unreadable and names its line. The remarks read back are told to the user
// in the run's own words.
TEST(RunFiles, RunRemarksInTheRecordAreReadWholeOrNotAtAll) {
    const std::string whole = RecordOfAWholeRun();
    const size_t at = whole.find("RAYS TRACED = "), end = whole.find("RAY FILES ");
    ASSERT_LT(at, end) << whole;
    ASSERT_EQ(whole.substr(at, end - at), "RAYS TRACED = 364 OF 364\nRAYS LOST = 0\nVOLUME FROM POLYGONS = TRUSTED\n"
                                          "RAYS AIMED AT RECEIVERS = 2\nRAY PATTERNS = 362\n");
    auto with = [&](const std::string& remarks) { return whole.substr(0, at) + remarks + whole.substr(end); };
    // The record with remark lines of these values.
    auto remarks = [&](const std::string& traced, const std::string& lost, const std::string& volume,
                       const std::string& made = "") {
        return with("RAYS TRACED = " + traced + "\nRAYS LOST = " + lost + "\nVOLUME FROM POLYGONS = " + volume + "\n" +
                    made);
    };
    auto made = [](const std::string& aimed, const std::string& patterns) {
        return "RAYS AIMED AT RECEIVERS = " + aimed + "\nRAY PATTERNS = " + patterns + "\n";
    };
    const struct {
        const char* what;
        std::string text;
        TRoom::RecordState state;
        const char* why;
        bool known, stopped;
    } cases[] = {
        {"a run's", whole, TRoom::RecordState::Whole, "", true, false},
        {"the last version's, without remarks", with(""), TRoom::RecordState::Whole, "", false, false},
        {"a stopped run's", remarks("100 OF 364 (STOPPED)", "30", "NOT TRUSTED"), TRoom::RecordState::Whole, "",
         true, true},
        {"cut after the rays traced", whole.substr(0, whole.find('\n', at) + 1), TRoom::RecordState::Unreadable,
         "line 7 is not the count of rays lost", false, false},
        {"cut within the rays lost", whole.substr(0, whole.find("RAYS LOST = ") + 12), TRoom::RecordState::Unreadable,
         "it ends within line 7", false, false},
        {"cut after the rays lost", whole.substr(0, whole.find("VOLUME FROM")), TRoom::RecordState::Unreadable,
         "line 8 is not whether the volume from polygons can be trusted", false, false},
        {"without the rays lost", with("RAYS TRACED = 364 OF 364\nVOLUME FROM POLYGONS = TRUSTED\n"),
         TRoom::RecordState::Unreadable, "line 7 is not the count of rays lost", false, false},
        {"stopped without saying so", remarks("100 OF 364", "0", "TRUSTED"),
         TRoom::RecordState::Unreadable, "line 6 is not the count of rays traced", false, false},
        {"whole but said stopped", remarks("364 OF 364 (STOPPED)", "0", "TRUSTED"),
         TRoom::RecordState::Unreadable, "line 6 is not the count of rays traced", false, false},
        {"more rays traced than planned", remarks("365 OF 364", "0", "TRUSTED"),
         TRoom::RecordState::Unreadable, "line 6 is not the count of rays traced", false, false},
        {"more rays lost than traced", remarks("100 OF 364 (STOPPED)", "101", "TRUSTED"),
         TRoom::RecordState::Unreadable, "line 7 is not the count of rays lost", false, false},
        {"a count with a leading zero", remarks("364 OF 364", "00", "TRUSTED"),
         TRoom::RecordState::Unreadable, "line 7 is not the count of rays lost", false, false},
        {"a volume neither trusted nor not", remarks("364 OF 364", "0", "MAYBE"),
         TRoom::RecordState::Unreadable, "line 8 is not whether the volume from polygons can be trusted", false,
         false},
        {"the remarks twice", with(whole.substr(at, end - at) + whole.substr(at, end - at)),
         TRoom::RecordState::Unreadable, "line 11 is not the sizes of the ray files of S001-R001", false, false},
        {"the last version's three lines", remarks("364 OF 364", "0", "TRUSTED"), TRoom::RecordState::Whole, "", true,
         false},
        {"a stopped run's, made of fewer rays", remarks("100 OF 364 (STOPPED)", "30", "NOT TRUSTED", made("2", "300")),
         TRoom::RecordState::Whole, "", true, true},
        {"aimed rays without the patterns", remarks("364 OF 364", "0", "TRUSTED", "RAYS AIMED AT RECEIVERS = 2\n"),
         TRoom::RecordState::Unreadable, "line 10 is not the ray counts of the sources", false, false},
        {"patterns that are no counts", remarks("364 OF 364", "0", "TRUSTED", made("2", "many")),
         TRoom::RecordState::Unreadable, "line 10 is not the ray counts of the sources", false, false},
        {"patterns with two blanks", remarks("364 OF 364", "0", "TRUSTED", made("2", "181  181")),
         TRoom::RecordState::Unreadable, "line 10 is not the ray counts of the sources", false, false},
        {"a whole run made of fewer rays", remarks("364 OF 364", "0", "TRUSTED", made("2", "300")),
         TRoom::RecordState::Unreadable, "line 10 is not the ray counts of the sources", false, false},
        {"a stopped run made of more rays", remarks("100 OF 364 (STOPPED)", "0", "TRUSTED", made("3", "362")),
         TRoom::RecordState::Unreadable, "line 10 is not the ray counts of the sources", false, false},
        {"aimed rays that are no count", remarks("364 OF 364", "0", "TRUSTED", made("-2", "362")),
         TRoom::RecordState::Unreadable, "line 9 is not the count of rays aimed at the receivers", false, false},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        WriteTextFile(dir.File("RESULTS-INFO.txt"), c.text);
        TRoom room;
        BuildShoebox(room, dir.Path(), 2);
        std::string why;
        EXPECT_EQ(room.SavedRecordState(&why), c.state) << c.what << ": " << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
        const bool whole = c.state == TRoom::RecordState::Whole;
        EXPECT_EQ(room.SavedResultsOrigin() == TRoom::ResultsOrigin::ThisProject, whole) << c.what;
        TRoom::ResultRecord rec;
        EXPECT_EQ(room.ReadResultRecord(rec), whole) << c.what;
        EXPECT_EQ(rec.rayFiles.size(), whole ? 2u : 0u) << c.what;
        EXPECT_EQ(rec.remarks.known, c.known) << c.what;
        EXPECT_EQ(rec.remarks.Stopped(), c.stopped) << c.what;
        const std::vector<std::string> told = TRoom::RemarkLines(rec.remarks);
        if (!c.stopped) {
            EXPECT_TRUE(told.empty()) << c.what << ": " << told.front();
            continue;
        }
        ASSERT_EQ(told.size(), 3u) << c.what;
        EXPECT_EQ(told[0], "The results are partial: the run was stopped after 100 of 364 rays (27.5 %). They are "
                           "computed from the rays traced, spread over all directions: those of a coarser run of "
                           "that many rays.\n");
        EXPECT_EQ(told[1], "30 of 100 rays (30.0 %) left the room: the room is not closed (planes are missing or not "
                           "planar).\n");
        EXPECT_EQ(told[2], TRoom::UntrustedVolumeNotice());
    }

    // The record keeps only that the volume could not be trusted: why is
    // told again in the run's own words, from its "SIM-INFO.txt". A closed
    // room whose volume disagrees with the air measured is never told that
    // it is not closed; without that file the older line stands.
    const std::string disagreement =
        "The volume from polygons cannot be trusted: the planes close in 500.00 m3 around the sources, while the air "
        "around them measures 382.10 to 405.90 m3 (on a grid of 0.050 m cells, give or take 1 %; planes overlap, "
        "cross or leave gaps).\n";
    for (const bool withInfo : {true, false}) {
        TempFolder dir;
        WriteTextFile(dir.File("RESULTS-INFO.txt"), remarks("364 OF 364", "0", "NOT TRUSTED"));
        if (withInfo)
            WriteTextFile(dir.File("SIM-INFO.txt"),
                          "SIMULATION INFO:\n\nGEOMETRY INFO:\nVolume = 500.00 m3\n" + disagreement +
                              "Area   = 330.00 m2\n");
        TRoom room;
        BuildShoebox(room, dir.Path(), 2);
        TRoom::ResultRecord rec;
        ASSERT_TRUE(room.ReadResultRecord(rec));
        const std::vector<std::string> told = TRoom::RemarkLines(rec.remarks);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], withInfo ? disagreement : TRoom::UntrustedVolumeNotice());
    }
}

namespace {

// The leak line of a run says what its rays were made of: the rays of the
// ray pattern and those aimed at the receivers. Its record keeps that, so
// the project opened again tells the same line; a record that does not keep
// it (the last version's) still tells the counts.
TEST(RunFiles, ARecordsRemarksAreToldInTheRunsOwnWords) {
    TempFolder dir;
    TRoom room;
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5), P(7, 5, 2)};
    s.receivers = {P(6, 5, 1.5), P(3, 6, 2)};
    s.rays = {402, 402};
    // The box without its ceiling.
    const double X = 10, Y = 8, Z = 4;
    s.planes = {{P(0, 0, 0), P(X, 0, 0), P(X, Y, 0), P(0, Y, 0)},
                {P(0, 0, 0), P(0, 0, Z), P(X, 0, Z), P(X, 0, 0)},
                {P(0, Y, 0), P(X, Y, 0), P(X, Y, Z), P(0, Y, Z)},
                {P(0, 0, 0), P(0, Y, 0), P(0, Y, Z), P(0, 0, Z)},
                {P(X, 0, 0), P(X, 0, Z), P(X, Y, Z), P(X, Y, 0)}};
    BuildSimulationRoom(room, s, dir.Path());
    room.SetProjectName("open.txt");
    RunToTheEnd(room);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.SaveResults());
    testing::internal::GetCapturedStdout();
    const std::vector<std::string> run = TRoom::RemarkLines(room.LastRunRemarks());
    ASSERT_FALSE(run.empty());
    const std::string which = "; 362 of the ray pattern from each of 2 sources and 4 aimed at the receivers) left the room";
    EXPECT_NE(run[0].find(which), std::string::npos) << run[0];
    EXPECT_EQ(run[0], room.LeakNotice());

    TRoom reopened;
    BuildSimulationRoom(reopened, s, dir.Path());
    reopened.SetProjectName("open.txt");
    TRoom::ResultRecord rec;
    ASSERT_TRUE(reopened.ReadResultRecord(rec));
    EXPECT_EQ(TRoom::RemarkLines(rec.remarks), run);

    // The record of the last version: the counts without what they are made of.
    const std::string file = dir.File("RESULTS-INFO.txt");
    std::string text = ReadTextFile(file);
    const size_t at = text.find("RAYS AIMED AT RECEIVERS = ");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, text.find("RAY FILES ") - at);
    WriteTextFile(file, text);
    ASSERT_TRUE(reopened.ReadResultRecord(rec));
    const std::vector<std::string> older = TRoom::RemarkLines(rec.remarks);
    ASSERT_EQ(older.size(), run.size());
    EXPECT_EQ(older[0], run[0].substr(0, run[0].find(';')) + run[0].substr(run[0].find(") left the room")));
}

// A box of three receivers and 2562 rays whose late rays are saved.
void BuildStoppableRun(TRoom& room, const std::string& folder) {
    SimulationSetup s;
    s.sources = {P(2, 3, 1.5)};
    s.receivers = {P(6, 5, 1.5), P(3, 6, 2), P(7, 2, 1)};
    s.rays = {2562};
    BuildSimulationRoom(room, s, folder);
    room.SetProjectName("shoebox.txt");
    room.SaveLateRaysFlag = 1;
}

// Runs it on `threads` threads, stopped by the tracer's seam after ray
// `last`, and saves its results; the rays it traced.
unsigned long long RunStoppedAfter(const std::string& folder, unsigned threads, unsigned last) {
    TRoom room;
    BuildStoppableRun(room, folder);
    room.Threads = threads;
    room.RayEndHook = [&room, last](unsigned S, unsigned RAY) {
        if (S == 0 && RAY == last) room.StopSimulation();
    };
    RunToTheEnd(room);
    EXPECT_EQ(room.Outcome(), TRoom::RunOutcome::StoppedWithResults) << threads;
    EXPECT_EQ(room.PlannedRays, 2565u);
    EXPECT_TRUE(Save(room)) << threads;
    return room.TracedRays;
}

// The record's line of the rays traced.
std::string TracedLine(const std::string& folder) {
    for (const std::string& line : FileLines(folder + "/RESULTS-INFO.txt"))
        if (line.rfind("RAYS TRACED = ", 0) == 0) return line;
    return "(none)";
}

}  // namespace

// A stopped run's tables expect the rays of its share at each receiver: the
// "Expected NumRays" of a whole run scaled to the rays traced, not the whole
// pattern's, which would read as a receiver that caught only part of them.
TEST(RunFiles, AStoppedTableExpectsTheRaysOfTheRaysTraced) {
    auto expected = [](const std::string& folder) {
        std::vector<double> counts;
        for (const char* name : {"PARAMS-S001-R001.txt", "PARAMS-S001-R002.txt", "PARAMS-S001-R003.txt"})
            for (const std::string& line : FileLines(folder + "/" + name))
                if (line.rfind("Expected NumRays: ", 0) == 0) counts.push_back(std::atof(line.c_str() + 18));
        return counts;
    };
    TempFolder whole;
    {
        TRoom room;
        BuildStoppableRun(room, whole.Path());
        RunToTheEnd(room);
        ASSERT_TRUE(Save(room));
    }
    const std::vector<double> all = expected(whole.Path());
    ASSERT_EQ(all.size(), 3u);
    for (unsigned last : {255u, 1023u, 2000u}) {
        TempFolder dir;
        const unsigned long long traced = RunStoppedAfter(dir.Path(), 2, last);
        const std::vector<double> part = expected(dir.Path());
        ASSERT_EQ(part.size(), all.size()) << last;
        for (size_t R = 0; R < all.size(); R++) {
            EXPECT_GT(all[R], 4.0) << R;
            EXPECT_NEAR(part[R], all[R] * (double)traced / 2565.0, 1.0) << "receiver " << R + 1 << ", " << traced << " rays";
        }
    }
}

// A stop that comes before the first ray leaves nothing to compute responses
// from: the run ends without results rather than with a silent room.
TEST(RunFiles, AStopBeforeTheFirstRayEndsWithoutResults) {
    TempFolder dir;
    TRoom room;
    BuildStoppableRun(room, dir.Path());
    room.Threads = 4;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.CreateResults());
    room.StopSimulation();
    EXPECT_EQ(room.RunInThisThread(), TRoom::RunOutcome::StoppedWithoutResults);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(room.TracedRays, 0u);
    EXPECT_NE(out.find("before any ray was traced"), std::string::npos) << out;
    for (unsigned R = 0; R < room.NumReceivers; R++) EXPECT_FALSE(room.spcresult[R][0]->ResponsesReady) << R;
    room.DiscardRunFiles();
}

// A project folder made read-only while its results are put in place: the
// run's own folder cannot be removed either. Wherever the commit stops, the
// messages name that folder and ask for its removal, and none says that the
// project folder is as it was when it is not; the next run removes it.
TEST(RunFiles, ARunFolderThatCannotBeRemovedIsToldAndTheNextRunRemovesIt) {
    const struct {
        const char* what;
        const char* readOnlyAt;  // the commit step before which the folder becomes read-only
        bool saved;              // the new set is in place
        const char* told;        // what the message says of the project folder
    } cases[] = {
        {"before the earlier record goes", "remove RESULTS-INFO.txt", false,
         "The results were not saved: no file of the run reached the project folder, but the run's working folder "},
        {"after it went", "rename ", false, " holds no record of its results. Run the simulation again.\nThe run's "
                                            "working folder "},
        {"once the new set is in place", "remove .Orvex-run-", true, "The run's working folder "},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        {
            TRoom first;
            BuildShoebox(first, dir.Path());
            RunToTheEnd(first);
            ASSERT_TRUE(Save(first)) << c.what;
        }
        TRoom room;
        BuildShoebox(room, dir.Path());
        RunToTheEnd(room);
        const std::string own = fs::path(room.RunFilePath("x")).parent_path().string();
        std::unique_ptr<ScopedReadOnlyFolder> readOnly;
        room.CommitStepHook = [&](unsigned, const std::string& what) {
            if (!readOnly && what.rfind(c.readOnlyAt, 0) == 0) readOnly.reset(new ScopedReadOnlyFolder(dir.Path()));
            return true;
        };
        ErrorLog log;
        testing::internal::CaptureStdout();
        const bool saved = room.SaveResults();
        readOnly.reset();  // before the captured output is read back
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(saved, c.saved) << c.what;
        ASSERT_FALSE(log.Messages().empty()) << c.what;
        const std::string message = log.Messages().back();
        EXPECT_NE(message.find(c.told), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find(own + " could not be removed (Permission denied): remove it"), std::string::npos)
            << c.what << ": " << message;
        EXPECT_EQ(message.find("as it was"), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(room.LeftRunFolder(), own) << c.what;
        EXPECT_TRUE(fs::is_directory(own)) << c.what;
        // A record, the earlier one or the new one, unless the commit stopped between them.
        EXPECT_EQ(room.SavedResultsOrigin(), std::string(c.readOnlyAt) == "rename " ? TRoom::ResultsOrigin::Unknown
                                                                                    : TRoom::ResultsOrigin::ThisProject)
            << c.what;

        TRoom next;
        BuildShoebox(next, dir.Path());
        testing::internal::CaptureStdout();
        const bool made = next.CreateResults() && next.StartSimulation();
        next.WaitSimulation();
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(made) << c.what;
        EXPECT_NE(out.find("Removed " + own + ", left by a run that could not clean up."), std::string::npos)
            << c.what << ": " << out;
        EXPECT_FALSE(fs::exists(own)) << c.what;
        EXPECT_TRUE(next.LeftRunFolder().empty()) << c.what;
        ASSERT_TRUE(Save(next)) << c.what;
        EXPECT_EQ(next.SavedResultsOrigin(), TRoom::ResultsOrigin::ThisProject) << c.what;
    }
}

// A folder left by a run whose lock is free, but which the next run cannot
// remove (here: its file cannot be deleted): the run goes on and a warning
// names it and asks for its removal.
TEST(RunFiles, ALeftFolderThatTheNextRunCannotRemoveIsNamed) {
    TempFolder dir;
    const std::string left = dir.File(std::string(TRoom::RunFolderPrefix()) + "Kept01");
    fs::create_directory(left);
    WriteTextFile(left + "/RAYS-S001-R001.txt", "rays\n");
    fs::permissions(dir.Path(), fs::perms::all);
    TRoom room;
    BuildShoebox(room, dir.Path());
    bool created;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        ScopedReadOnlyFolder readOnly(left);
        created = room.CreateResults();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(created);
    EXPECT_NE(err.find("Warning: the working folder " + left +
                       ", left by a run that could not clean up, cannot be removed (Permission denied): remove it."),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::exists(left + "/RAYS-S001-R001.txt"));
    room.DiscardRunFiles();
}

// A run that a stop ends during its tracing saves the responses of the rays
// it traced, and its record says that it was stopped after so many of its
// rays, as does every table on a line after its values. On four threads
// every pair holds the arrivals of the same rays, those counted: the files
// are those of a one-thread run stopped after the same rays. Both replays
// keep the mark; the one from the ray files gives the tables of the run (its
// reflections carry the power of the rays traced). A later whole run clears
// it.
TEST(RunFiles, AStoppedRunIsMarkedUntilAWholeRunReplacesIt) {
    TempFolder four, one;
    const unsigned long long traced = RunStoppedAfter(four.Path(), 4, 700);
    EXPECT_GT(traced, 700u);
    EXPECT_LT(traced, 2565u);
    EXPECT_EQ(RunStoppedAfter(one.Path(), 1, (unsigned)traced - 1), traced);
    const std::string line = "RAYS TRACED = " + std::to_string(traced) + " OF 2565 (STOPPED)";
    EXPECT_EQ(TracedLine(four.Path()), line);
    auto withoutTime = [](std::map<std::string, std::string> files) {
        std::string& record = files["RESULTS-INFO.txt"];
        const size_t at = record.find("COMPUTED = ");
        if (at != std::string::npos) record.erase(at, record.find('\n', at) - at);
        return files;
    };
    const auto saved = withoutTime(FolderSnapshot(one.Path()));
    EXPECT_GT(saved.size(), 10u);
    const std::string remark =
        "Run stopped after " + std::to_string(traced) + " of 2565 rays: the values are those of the rays traced.\n";
    auto tables = [](const std::map<std::string, std::string>& files) {
        std::map<std::string, std::string> out;
        for (const auto& f : files)
            if (f.first.rfind("PARAMS-", 0) == 0) out.insert(f);
        return out;
    };
    const auto runTables = tables(saved);
    EXPECT_EQ(runTables.size(), 7u);
    for (const auto& table : runTables) {
        const std::string& text = table.second;
        ASSERT_GT(text.size(), remark.size()) << table.first;
        EXPECT_EQ(text.substr(text.size() - remark.size()), remark) << table.first;
        EXPECT_NE(text.find("\nExpected NumRays: "), std::string::npos) << table.first;
    }
    EXPECT_TRUE(withoutTime(FolderSnapshot(four.Path())) == saved) << "the four threads' files differ";
    TRoom::ResultRecord rec;
    {
        TRoom room;
        BuildStoppableRun(room, one.Path());
        ASSERT_TRUE(room.ReadResultRecord(rec));
    }
    EXPECT_TRUE(rec.remarks.Stopped());
    EXPECT_EQ(rec.remarks.traced, traced);
    EXPECT_EQ(rec.remarks.planned, 2565u);

    // Replayed from the saved responses, then from the saved ray files: the
    // rewritten record still says so.
    for (bool rays : {false, true}) {
        TRoom room;
        BuildStoppableRun(room, one.Path());
        testing::internal::CaptureStdout();
        const bool read = rays ? room.CreateResultsForRaysFiles() && room.CalculateResponsesFromRayFiles()
                               : room.CreateResultsForReplay() && room.ReadResultFromFiles();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(read) << rays;
        ASSERT_TRUE(Save(room)) << rays;
        EXPECT_EQ(TracedLine(one.Path()), line) << rays;
        // (Responses read back from their text give values within a unit
        // of the last digit.)
        const auto replayed = tables(FolderSnapshot(one.Path()));
        if (rays) {
            EXPECT_TRUE(replayed == runTables);
        }
        for (const auto& table : replayed) {
            const std::string& text = table.second;
            EXPECT_EQ(text.substr(text.size() - std::min(text.size(), remark.size())), remark) << table.first;
        }
    }
    EXPECT_NE(ReadTextFile(one.File("PARAMS-S001-R001.txt")), "");

    TRoom room;
    BuildStoppableRun(room, one.Path());
    RunToTheEnd(room);
    ASSERT_TRUE(Save(room));
    EXPECT_EQ(TracedLine(one.Path()), "RAYS TRACED = 2565 OF 2565");
    for (const auto& table : tables(FolderSnapshot(one.Path())))
        EXPECT_EQ(table.second.find("Run stopped"), std::string::npos) << table.first;
    ASSERT_TRUE(room.ReadResultRecord(rec));
    EXPECT_FALSE(rec.remarks.Stopped());
    EXPECT_TRUE(TRoom::RemarkLines(rec.remarks).empty());
}

// A mistyped MAX_TIME (40000 s meant as 4.0): the buffers of the responses
// would not fit into the machine's memory. Every creation refuses it with a
// message that names the setting and the memory it would need.
TEST(ResultMemory, ResponsesTooLongForTheMemoryAreRefusedNamingMaxTime) {
    TempFolder dir;
    TRoom room;
    BuildShoebox(room, dir.Path(), 2);
    ASSERT_GE(room.SetMaxTime(40000.0f), 0.0f);
    const double physical = (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGESIZE);
    if (room.ResponseBytes() <= physical) GTEST_SKIP() << "this machine has the memory for it";
    char need[64];
    snprintf(need, sizeof need, "would need %1.1f GiB of memory", room.ResponseBytes() / 1073741824.0);
    const std::function<bool()> creations[] = {[&] { return room.CreateResults(); },
                                               [&] { return room.CreateResultsForReplay(); },
                                               [&] { return room.CreateResultsForRaysFiles(); }};
    for (const auto& create : creations) {
        ErrorLog log;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(create());
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(room.ResultsCreated);
        ASSERT_EQ(log.Messages().size(), 1u);
        const std::string& text = log.Messages()[0];
        EXPECT_NE(text.find("MAX_TIME = 40000.00 s is too long: responses of 1764000000 samples at 44100 Hz for 2 "
                            "source-receiver pair(s)"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(need), std::string::npos) << text;
        EXPECT_NE(text.find("Shorten MAX_TIME (IR Duration)"), std::string::npos) << text;
    }
    EXPECT_TRUE(FolderSnapshot(dir.Path()).empty());

    // A length that fits is taken.
    ASSERT_GE(room.SetMaxTime(0.1f), 0.0f);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(room.CreateResults());
    testing::internal::GetCapturedStdout();
}

// A billion rays: their directions and the early arrivals that the
// clustering keeps would need far more memory than a machine has. The start
// is refused with the ray count and the estimate; where the memory is there,
// the clustering distance and order of the pairs follow from the count.
TEST(ResultMemory, RayCountsBeyondTheMemoryAreRefusedWithTheirEstimate) {
    TempFolder dir;
    TRoom room;
    BuildShoebox(room, dir.Path(), 2);
    ASSERT_GE(room.SetMaxTime(0.5f), 0.0f);
    room.source[0]->NumberOfRays = 1000000000u;
    room.ClusterOrderGlobal = -1;  // the order follows from the ray count
    // Every stored direction alone takes 24 bytes.
    EXPECT_GT(room.RayBytes(), 24e9);
    struct Case {
        const char* name;
        double limit;  // MemoryLimit
        bool refused;
    };
    const Case cases[] = {
        {"16 GiB", 16.0 * 1073741824.0, true},
        {"the memory available here", 0.0, room.ResponseBytes() + room.RayBytes() > room.MemoryForRun()},
        {"a petabyte", 1e15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room.MemoryLimit = c.limit;
        ErrorLog log;
        testing::internal::CaptureStdout();
        const bool created = room.CreateResults();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(created, !c.refused);
        if (c.refused) {
            EXPECT_FALSE(room.ResultsCreated);
            ASSERT_EQ(log.Messages().size(), 1u);
            EXPECT_NE(log.Messages()[0].find("Too many rays: 1000000000 rays of source 1 would need "),
                      std::string::npos)
                << log.Messages()[0];
            EXPECT_NE(log.Messages()[0].find("Lower the number of rays"), std::string::npos);
            EXPECT_TRUE(FolderSnapshot(dir.Path()).empty());
            continue;
        }
        // r (N - 2) / (2 sqrt(N - 1)) for the 0.5 m receivers: finite, and an
        // order that follows from it (nothing is traced).
        const double d = 0.5 * (1e9 - 2.0) / (2.0 * std::sqrt(1e9 - 1.0));
        char line[128];
        snprintf(line, sizeof line, "Max. Effective Raytracing Distance for src[1]-rec[1] is %1.2f m", d);
        EXPECT_NE(out.find(line), std::string::npos) << out;
        for (unsigned r = 0; r < 2; r++) {
            const int order = room.spcresult[r][0]->ClusterOrder;
            EXPECT_EQ(order, (int)std::trunc(d / room.MeanFreePath)) << r;
            EXPECT_GT(order, 1000);
        }
        room.ClearResults();
    }
}

// The early arrivals that the memory estimate counts on, against those that
// runs write: about as many (never fewer by more than a quarter, never more
// than two and a half times), for fixed orders and the automatic one, rays
// that end long before the response (an absorbing room), large receivers in
// a small room, a response of 3 s and an artificial tail (nine rays in ten
// end at its reflection limit, far below the automatic order).
TEST(ResultMemory, EarlyArrivalsOfTheEstimateFollowThoseTraced) {
    struct Case {
        const char* name;
        double X, Y, Z;
        float abs, maxTime;
        double radius;
        int order;
        unsigned rays;
        bool tail;
    };
    const Case cases[] = {
        {"small room, large receivers, order 3, 3 s", 2, 2.5, 3, 0.05f, 3.0f, 0.9, 3, 2000, false},
        {"order 1, 2 s", 10, 8, 4, 0.1f, 2.0f, 0.5, 1, 20000, false},
        {"absorbing room, automatic order, 3 s", 6, 4, 3, 0.6f, 3.0f, 0.9, -1, 20000, false},
        {"automatic order, 1 s", 6, 4, 3, 0.1f, 1.0f, 0.3, -1, 10000, false},
        {"artificial tail, automatic order", 6, 4, 3, 0.05f, 1.0f, 0.9, -1, 20000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        SimulationSetup s;
        s.X = c.X, s.Y = c.Y, s.Z = c.Z;
        s.abs = c.abs;
        s.maxTime = c.maxTime;
        s.radius = c.radius;
        s.clusterOrder = c.order;
        s.rays = {c.rays};
        s.sources = {P(c.X * 0.5, c.Y * 0.15, c.Z * 0.2)};
        s.receivers = {P(c.X * 0.3, c.Y * 0.7, c.Z * 0.5), P(c.X * 0.7, c.Y * 0.6, c.Z * 0.75)};
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        room.ArtificialTailFlag = c.tail;
        const double estimated[] = {room.EarlyArrivalsPerRay(0, 0), room.EarlyArrivalsPerRay(0, 1)};
        RunToTheEnd(room);
        ASSERT_FALSE(room.LastRunFailed());
        const double rays = room.source[0]->NumberOfRays + 2.0;
        for (unsigned r = 0; r < 2; r++) {
            SCOPED_TRACE(r);
            // Every line but that of the direct sound.
            const double traced =
                (double)FileLines(room.RunFilePath("RAYS-S001-R00" + std::to_string(r + 1) + "-EARLY.txt")).size() - 1.0;
            ASSERT_GT(traced, 100.0);
            EXPECT_GE(estimated[r] * rays, 0.75 * traced);
            EXPECT_LE(estimated[r] * rays, 2.5 * traced);
        }
        testing::internal::CaptureStdout();
        room.ClearResults();
        testing::internal::GetCapturedStdout();
    }
}

// A run of a small room with eight large receivers, a response of 10 s and
// a fixed clustering order: the rays end long before the response, and only
// arrivals up to the order are clustered. It fits in a gigabyte.
TEST(ResultMemory, RunOfAShortLivedFieldFitsItsModestNeed) {
    TempFolder dir;
    SimulationSetup s;
    s.X = 2, s.Y = 2.5, s.Z = 3;
    s.abs = 0.05f;
    s.maxTime = 10.0f;
    s.radius = 0.9;
    s.clusterOrder = 3;
    s.rays = {100002};
    s.sources = {P(1.0, 0.4, 0.5)};
    for (double x : {0.6, 1.4})
        for (double y : {1.4, 2.1})
            for (double z : {1.5, 2.5}) s.receivers.push_back(P(x, y, z));
    TRoom room;
    BuildSimulationRoom(room, s, dir.Path());
    room.Threads = 2;
    // Measured on two threads: 0.23 GB at most.
    EXPECT_LT(room.ResponseBytes() + room.RayBytes(), 0.5 * 1073741824.0);
    EXPECT_GT(room.ResponseBytes() + room.RayBytes(), 0.15 * 1073741824.0);
    room.MemoryLimit = 1073741824.0;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(room.CreateResults());
    testing::internal::GetCapturedStdout();
    room.ClearResults();
}

// The auralization of a recording comes after the rays and needs memory of
// its own: the recording, its convolution per channel and the copy that is
// written, a few times the recording's samples. A run whose auralization
// does not fit is refused at its start, naming the recording, instead of
// failing after all its tracing; without the auralization it fits.
TEST(ResultMemory, AuralizationOfALongRecordingIsCountedAtTheStart) {
    TempFolder dir;
    const unsigned seconds = 30, samples = seconds * 44100;
    const std::string wav = dir.File("speech.wav");
    {
        std::vector<float> recording(samples, 0.0f);
        for (unsigned n = 0; n < samples; n += 441) recording[n] = 0.5f;
        ASSERT_TRUE(writeWAVData<float>(wav.c_str(), recording.data(), samples, 44100, 1));
    }
    TRoom room;
    BuildShoebox(room, dir.Path(), 2);
    ASSERT_TRUE(room.source[0]->SetSoundFile(wav.c_str(), 44100.0f));
    room.AuralizationFlag = true;
    EXPECT_EQ(room.RecordingSamples(0), samples);
    EXPECT_GE(room.AudioBytes(), 3.0 * sizeof(float) * samples);
    EXPECT_LE(room.AudioBytes(), 6.0 * sizeof(float) * samples);
    EXPECT_NEAR(room.RunMemoryBytes(), room.ProgramBytes() + room.ResponseBytes() + room.AudioBytes(), 1.0);

    room.MemoryLimit = room.ProgramBytes() + room.ResponseBytes() + room.RayBytes() + 0.5 * room.AudioBytes();
    {
        ErrorLog log;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(room.CreateResults());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(log.Messages().size(), 1u);
        const std::string& text = log.Messages()[0];
        EXPECT_EQ(text.rfind("Auralization needs too much memory: the recording " + wav + " of source 1 (30 s) with 2 "
                             "receiver(s) would need ",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find("Use a shorter recording or turn AURALIZATION off: nothing was started."), std::string::npos)
            << text;
    }
    room.AuralizationFlag = false;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(room.CreateResults());
    room.ClearResults();
    testing::internal::GetCapturedStdout();
}

// The planes of a room of many planes, their triangles, and the index and
// enclosure built over them take memory that the estimate counts: about
// what the program's heap holds for them (within 0.75 to 2 times). A room
// whose planes do not fit is refused naming them.
TEST(ResultMemory, PlanesOfARoomOfManyPlanesAreCounted) {
    TempFolder dir;
    TRoom empty;
    const double program = empty.ProgramBytes();
    struct mallinfo2 before = mallinfo2();
    TRoom room;
    {
        SimulationSetup s;
        s.panels = 40;  // 9600 planes of two triangles each
        s.sources = {P(2, 3, 1.5)};
        s.receivers = {P(6, 5, 1.5)};
        s.rays = {402};
        BuildSimulationRoom(room, s, dir.Path());
    }
    room.IndexPlanes();
    ASSERT_TRUE(room.IsClosed());
    struct mallinfo2 after = mallinfo2();
    const double planes = room.ProgramBytes() - program;
    const double held = (double)(after.uordblks + after.hblkhd) - (double)(before.uordblks + before.hblkhd);
    if (held > 0.0) {  // a sanitizer's allocator tells nothing here
        EXPECT_GE(planes, 0.75 * held);
        EXPECT_LE(planes, 2.0 * held);
    }
    EXPECT_GT(planes, 10e6);

    room.MemoryLimit = program + 0.5 * planes;
    ErrorLog log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(room.CreateResults());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].rfind("The room is too large for this machine: its 9600 planes (19200 triangles) with "
                                      "the run would need ",
                                      0),
              0u)
        << log.Messages()[0];
    EXPECT_NE(log.Messages()[0].find("Simplify the room's geometry: nothing was started."), std::string::npos);
}

TEST(ResultMemory, SampleRateWithoutBandFiltersIsRefusedAtTheStart) {
    TempFolder dir;
    TRoom room;
    BuildShoebox(room, dir.Path());
    room.FSample = 22050.0f;
    ErrorLog log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(room.CreateResults());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Has("SAMPLE_RATE must be 44100 or 48000 (it is 22050 Hz)"));
    EXPECT_FALSE(room.ResultsCreated);
    EXPECT_TRUE(FolderSnapshot(dir.Path()).empty());
}
