// The console program run as a child process: usage and exit codes, the
// modes on the example project and a small DXF drawing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <poll.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileChecksum.h"
#include "FileSizeLimit.h"
#include "FolderState.h"
#include "OwnCacheFolder.h"
#include "ProjectFiles.h"
#include "RoomLoading.h"
#include "Sanitized.h"
#include "ScopedEnv.h"
#include "TRoom.h"
#include "VirtualDisplay.h"
#include "WorkFolder.h"
#include "dxf_fixtures.h"

namespace fs = std::filesystem;

namespace {

const std::string kOrvex = std::string(ORVEX_BINARY_DIR) + "/Orvex";
const std::string kShoebox = std::string(ORVEX_SOURCE_DIR) + "/examples/shoebox/shoebox.txt";
const std::string kBoxDrawing = std::string(ORVEX_TEST_DATA) + "/dxf/box_room.dxf";

// Every file a completed run of the example project saves.
const char* const kResultFiles[] = {"S001-R001.txt",        "S001-R002.txt",        "PARAMS-S001-R001.txt",
                                    "PARAMS-S001-R002.txt", "PARAMS-SALL-R001.txt", "PARAMS-SALL-R002.txt",
                                    "PARAMS-SALL-RALL.txt"};

// text has the shape: '9' stands for a digit, 'A' for a capital letter, 'a'
// for a small one, '#' for a digit or a blank; anything else for itself.
bool HasShape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (size_t k = 0; k < text.size(); k++) {
        const char t = text[k];
        const bool digit = t >= '0' && t <= '9';
        bool ok;
        switch (shape[k]) {
            case '9': ok = digit; break;
            case 'A': ok = t >= 'A' && t <= 'Z'; break;
            case 'a': ok = t >= 'a' && t <= 'z'; break;
            case '#': ok = digit || t == ' '; break;
            default: ok = t == shape[k]; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Bytes of no file format, the same on every run.
std::string NoiseBytes(size_t count, unsigned seed) {
    std::string noise(count, '\0');
    for (char& c : noise) c = (char)((seed = seed * 1103515245u + 12345u) >> 16);
    return noise;
}

// A saved file damaged: removed (how nullptr), a folder in its place ("/"),
// or holding text.
void PutDamaged(const std::string& file, const char* how, const std::string& text) {
    fs::remove_all(file);
    if (how != nullptr && std::string(how) == "/")
        fs::create_directory(file);
    else if (how != nullptr)
        WriteTextFile(file, text);
}

// Whether two 32-bit float WAV files (as bytes) are the same but for their
// samples, which differ by at most tolerance.
bool SameAudio(const std::string& a, const std::string& b, float tolerance) {
    if (a.size() != b.size() || a.size() < 12) return false;
    size_t at = 12;
    while (at + 8 <= a.size() && a.compare(at, 4, "data") != 0) {
        uint32_t size = 0;
        std::memcpy(&size, a.data() + at + 4, 4);
        at += 8 + size;
    }
    if (at + 8 > a.size() || a.compare(0, at + 8, b, 0, at + 8) != 0) return false;
    for (size_t k = at + 8; k + 4 <= a.size(); k += 4) {
        float x, y;
        std::memcpy(&x, a.data() + k, 4);
        std::memcpy(&y, b.data() + k, 4);
        if (!(std::fabs(x - y) <= tolerance)) return false;
    }
    return true;
}

// A replay's files against those of the run: byte for byte, but for the
// audio of -auralize, which it computes again from the saved responses (six
// significant digits): within 1e-5 of full scale.
void ExpectSameFiles(const std::map<std::string, std::string>& run, const std::map<std::string, std::string>& replay,
                     const std::string& mode) {
    EXPECT_EQ(replay.size(), run.size()) << mode;
    for (const auto& file : replay) {
        const auto kept = run.find(file.first);
        ASSERT_TRUE(kept != run.end()) << mode << ": " << file.first;
        const bool audio = mode == "-auralize" && file.first.size() > 4 &&
                           file.first.compare(file.first.size() - 4, 4, ".wav") == 0;
        EXPECT_TRUE(audio ? SameAudio(kept->second, file.second, 1e-5f) : kept->second == file.second)
            << mode << ": " << file.first;
    }
}

ChildOptions NoDisplay() {
    ChildOptions o;
    o.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    return o;
}

// A copy of the example project in a fresh folder, with fewer rays, a
// response of 1 s and with its audio (what -auralize is for).
class OrvexProject : public ::testing::Test {
protected:
    void SetUp() override {
        std::string text = ReadTextFile(kShoebox);
        ASSERT_FALSE(text.empty());
        ReplaceAll(text, " 20000 ", " 2000 ");
        const size_t at = text.find("MAX_TIME = ");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, text.find('\n', at) - at, "MAX_TIME = 1.0");
        ReplaceAll(text, "AURALIZATION = 0", "AURALIZATION = 1");
        project = folder.File("shoebox.txt");
        WriteTextFile(project, text);
    }
    static void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
        for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    }
    // Gives both materials of the project text the absorption and
    // scattering values (" 0.90 ... 0.10\n").
    static void SetMaterials(std::string& text, const std::string& values) {
        for (const char* name : {"PLASTER", "CARPET"}) {
            const size_t at = text.find(std::string("\n") + name + " ") + 1;
            text.replace(at, text.find('\n', at) + 1 - at, name + values);
        }
    }
    ChildRun Run(const std::vector<std::string>& args, ChildOptions opt = NoDisplay()) {
        std::vector<std::string> argv = {kOrvex};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCaptured(argv, logs.Path(), opt);
    }
    bool Exists(const std::string& name) const { return fs::exists(folder.File(name)); }
    std::string Saved(const std::string& name) const { return ReadTextFile(folder.File(name)); }
    // Sets a key of the project's "<SIMULATION>" section.
    void SetSimulation(const std::string& key, int value) {
        std::string text = ReadTextFile(project);
        const std::string line = key + " = " + std::to_string(value) + "\n";
        const size_t at = text.find(key + " = ");
        if (at != std::string::npos) text.replace(at, text.find('\n', at) + 1 - at, line);
        else text.insert(text.find("</SIMULATION>"), line);
        WriteTextFile(project, text);
    }
    // A replay that ended normally and saved every result file.
    void ExpectReplayWroteEveryResult(const ChildRun& r) const {
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_GE(r.out.size(), 10u);
        EXPECT_EQ(r.out.substr(r.out.size() - 10), "SalaClear\n");
        for (const char* name : kResultFiles) {
            EXPECT_TRUE(Exists(name)) << name;
            EXPECT_FALSE(Saved(name).empty()) << name;
        }
    }
    void RemoveResultFiles() {
        for (const char* name : kResultFiles) fs::remove(folder.File(name));
    }
    // Name and content of every file in the project folder (or another).
    std::map<std::string, std::string> FolderFiles(const std::string& other = "") const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(other.empty() ? folder.Path() : other))
            files[e.path().filename().string()] = ReadTextFile(e.path().string());
        return files;
    }
    // FolderFiles without the folders of runs that a kill left.
    std::map<std::string, std::string> ResultFiles() const {
        std::map<std::string, std::string> files = FolderFiles();
        for (auto it = files.begin(); it != files.end();)
            it = it->first.rfind(TRoom::RunFolderPrefix(), 0) == 0 ? files.erase(it) : std::next(it);
        return files;
    }

    TempFolder folder;  // the project folder
    TempFolder logs;    // standard output and error of the runs
    std::string project;
};

TEST_F(OrvexProject, WithoutArgumentsPrintsTheUsageTextAndTheBuildLine) {
    ChildRun r = Run({});
    EXPECT_EQ(r.status, 1);
    const std::string usage =
        "USAGE: Orvex [option] ConfigFile.txt\nTo RUN the simulation:\n       Orvex ConfigFile.txt\n\n"
        "To view the model:\n       Orvex [-view] ConfigFile.txt\n\n"
        "To extract planes from DXF files to TXT files:\n       Orvex [-dxf2txt] DXFfile [TXTfile].txt\n\n"
        "To get impulse responses from simulated geometry:\n       Orvex [-rayfiles] TXTfile.txt\n\n"
        "To auralize using previous simulation:\n       Orvex [-auralize] TXTfile.txt\n\n";
    ASSERT_EQ(r.out.substr(0, usage.size()), usage);
    std::string build = r.out.substr(usage.size());
    EXPECT_TRUE(HasShape(build, "ORVEX - Version compiled on Aaa #9 9999 (99:99:99)\n")) << build;
}

TEST_F(OrvexProject, ModesWithoutTheirFileOrWithOverlongNamesAreRefused) {
    const std::string longName = folder.File(std::string(270, 'x') + ".txt");
    const std::string out = folder.File("out.txt");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"-view"}, "Please check usage: Orvex -view"},
        {{"-rayfiles"}, "Please check usage: Orvex -rayfiles"},
        {{"-auralize"}, "Please check usage: Orvex -auralize"},
        {{"-dxf2txt"}, "Please check usage: Orvex -dxf2txt dxffile outfile"},
        {{"-dxf2txt", kBoxDrawing}, "Please check usage: Orvex -dxf2txt dxffile outfile"},
        {{"-view", longName}, "is longer than 259 characters"},
        {{longName}, "is longer than 259 characters"},
        {{"-dxf2txt", kBoxDrawing, folder.File(std::string(300, 'y'))}, "is longer than 259 characters"},
        // An argument more than the mode takes: nothing is done.
        {{project, "extra"}, "Please check usage: Orvex ConfigFile.txt (1 argument too many, from \"extra\")"},
        {{"-dxf2txt", kBoxDrawing, out, out}, "Please check usage: Orvex -dxf2txt dxffile outfile (1 argument"},
    };
    for (const Case& c : cases) {
        ChildRun r = Run(c.args);
        std::string shown = c.args[0].substr(0, 20);
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << ": " << r.err;
        EXPECT_FALSE(Exists("SIM-INFO.txt")) << shown;
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(OrvexProject, OptionsAreMatchedWholeAndCaseSensitively) {
    // "-VIEW" is no option: it is the configuration file of a run, which
    // cannot be opened.
    for (const char* arg : {"-VIEW", "-view2"}) {
        ChildRun r = Run({arg}, NoDisplay());
        EXPECT_EQ(r.status, 1) << arg;
        EXPECT_NE(r.err.find(std::string("Cannot open ") + arg), std::string::npos) << r.err;
    }
}

TEST_F(OrvexProject, FatalProjectErrorsEndWithStatusOneAndTheirMessage) {
    const std::string text = ReadTextFile(project);
    struct Case {
        const char* mode;  // nullptr: a run
        std::string from, to;
        const char* message;
    } cases[] = {
        {nullptr, "<RECEIVERS>\n", "<RECEIVERS>\n1 1 1 0.5 0 NOLAYER\n",
         "Layer [NOLAYER] associated to receiver [1] not defined"},
        {"-rayfiles", "<SOURCES>\n", "<SOURCES>\n1 1 1 1000 0 0\n", "wrong number of parameters reading source 1"},
    };
    for (const Case& c : cases) {
        std::string broken = text;
        broken.replace(broken.find(c.from), c.from.size(), c.to);
        WriteTextFile(project, broken);
        std::vector<std::string> args;
        if (c.mode) args.push_back(c.mode);
        args.push_back(project);
        ChildRun r = Run(args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(Exists("SIM-INFO.txt")) << c.message;
    }
}

// Projects that cannot describe a real room: refused with what is wrong, or
// run and flagged. The example itself runs without a flag.
TEST_F(OrvexProject, RoomsThatCannotBeRealAreRefusedOrFlagged) {
    const std::string text = ReadTextFile(project);
    struct Case {
        const char* what;
        std::string from, to;
        int status;
        bool onError;         // the message is on standard error, else on standard output
        const char* message;  // nullptr: neither refusal nor flag
        bool volumeFlagged;
    } cases[] = {
        {"the example", "", "", 0, false, nullptr, false},
        {"negative absorption", "PLASTER 0.10", "PLASTER -0.5", 1, true,
         "shoebox.txt refused: an absorption coefficient is negative", false},
        {"scattering 2.5", "0.05 0.05 0.05 0.10\n", "0.05 0.05 0.05 2.5\n", 1, true,
         "shoebox.txt refused: the scattering coefficient must be from 0 to 1", false},
        {"source outside", "1.5 2.0 1.5 2000", "-3 2.0 1.5 2000", 1, true,
         "Source 1 at (-3.00, 2.00, 1.50) lies outside the room.", false},
        {"receiver outside", "4.0 1.0 1.2 0.3", "8.0 1.0 1.2 0.3", 1, true,
         "Receiver 1 at (8.00, 1.00, 1.20) lies outside the room.", false},
        {"receiver on the source", "4.0 1.0 1.2 0.3", "1.5 2.0 1.5 0.3", 1, true,
         "Source 1 at (1.50, 2.00, 1.50) lies inside the sphere of receiver 1", false},
        {"ceiling left out", "4 0 0 3 0 4 3 6 4 3 6 0 3 WALLS\n", "", 0, false,
         "rays (96.4 %, the 1962 of the ray pattern and 2 aimed at the receivers) left the room: the room is not "
         "closed",
         true},
        {"floor corner not planar", "6 4 0 0 4 0 FLOOR", "6 4 0.5 0 4 0 FLOOR", 0, false,
         "left the room: the room is not closed (planes are missing or not planar).", true},
        {"source level 1e30", " 2000 0 0 90 ", " 2000 0 0 1e30 ", 1, true,
         "shoebox.txt ignored: the source level must be from -100 to 250 dB", false},
        {"source 10^4 times as far", "1.5 2.0 1.5 2000", "15000 20000 15000 2000", 1, true,
         "shoebox.txt ignored: a coordinate lies beyond 10000 m from the origin", false},
        // A plane refused for its size leaves a room that is not closed.
        {"ceiling 10^4 times as far", "6 4 3 6 0 3 WALLS", "60000 40000 30000 60000 0 30000 WALLS", 0, true,
         "shoebox.txt ignored: a coordinate lies beyond 10000 m from the origin", true},
    };
    for (const Case& c : cases) {
        std::string changed = text;
        if (!c.from.empty()) {
            ASSERT_NE(changed.find(c.from), std::string::npos) << c.what;
            changed.replace(changed.find(c.from), c.from.size(), c.to);
        }
        WriteTextFile(project, changed);
        fs::remove(folder.File("SIM-INFO.txt"));
        fs::remove(folder.File("PARAMS-S001-R001.txt"));
        ChildRun r = Run({project});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        const std::string& told = c.onError ? r.err : r.out;
        if (c.message) {
            EXPECT_NE(told.find(c.message), std::string::npos) << c.what << ": " << told;
        } else {
            EXPECT_EQ(r.out.find("left the room"), std::string::npos) << c.what;
        }
        // Nothing is computed for a refused project.
        EXPECT_EQ(Exists("PARAMS-S001-R001.txt"), c.status == 0) << c.what;
        const std::string info = Saved("SIM-INFO.txt");
        EXPECT_EQ(info.find("cannot be trusted: the room is not closed") != std::string::npos, c.volumeFlagged)
            << c.what;
    }
}

TEST_F(OrvexProject, RunsAndReplaysThatCannotDoTheirWorkEndWithStatusOne) {
    std::string text = ReadTextFile(project);
    const size_t from = text.find("<RECEIVERS>\n") + 12;
    WriteTextFile(folder.File("deaf.txt"), text.substr(0, from) + text.substr(text.find("</RECEIVERS>")));
    WriteTextFile(folder.File("empty.txt"), "");
    fs::create_directory(folder.File("hall.txt"));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{folder.File("deaf.txt")}, "No receiver was defined\nSimulation aborted!"},
        {{folder.File("empty.txt")}, "Simulation aborted!"},
        {{"-auralize", project}, "RESULTS-INFO.txt"},  // no saved results, no record of them
        {{folder.File("hall.txt")}, "hall.txt is a folder, not a project file"},
    };
    for (const Case& c : cases) {
        fs::remove(folder.File("SIM-INFO.txt"));
        ChildRun r = Run(c.args);
        const std::string shown = c.args.back().substr(c.args.back().rfind('/') + 1);
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << ": " << r.err;
        // The folder is not read as an empty project that writes into its parent.
        if (shown == "hall.txt") {
            EXPECT_FALSE(Exists("SIM-INFO.txt"));
        }
    }
}

TEST_F(OrvexProject, Dxf2TxtStopsWhenTheDrawingCannotBeConverted) {
    const std::string out = folder.File("converted.txt");
    ChildRun r = Run({"-dxf2txt", folder.File("missing.dxf"), out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("could not be converted"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("viewer"), std::string::npos) << "went on to the viewer: " << r.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(Exists("SIM-INFO.txt"));

    // An earlier output of that name is left as it was.
    WriteTextFile(out, "earlier\n");
    r = Run({"-dxf2txt", folder.File("missing.dxf"), out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadTextFile(out), "earlier\n");

    // A drawing that gives no planes (a flat outline only) is no room.
    fs::remove(out);
    r = Run({"-dxf2txt", std::string(ORVEX_TEST_DATA) + "/dxf/ezdxf_lwpoly.dxf", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("DXF entities not converted: 1 LWPOLYLINE\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("holds nothing that converts into a plane"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("viewer"), std::string::npos) << "went on to the viewer: " << r.err;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(OrvexProject, Dxf2TxtWritesTheProjectFileAndSucceedsWithoutADisplay) {
    const std::string out = folder.File("box.txt");
    ChildRun r = Run({"-dxf2txt", kBoxDrawing, out});
    std::string text = ReadTextFile(out);
    for (const char* section : {"<LAYERS::PLANE>", "<PLANES>", "<SOURCES>", "<RECEIVERS>", "<SIMULATION>",
                                "SAVE_LATE_RAYS = 0", "DEFAULT_MAT 0.50 0.55"})
        EXPECT_NE(text.find(section), std::string::npos) << section;
    EXPECT_TRUE(Exists("SIM-INFO.txt"));
    // The conversion is done: a viewer that cannot open does not make it a
    // failure, and says so.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("The viewer needs a graphical display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The drawing " + kBoxDrawing + " was converted into " + out +
                         " all the same; only the viewer could not open.\n"),
              std::string::npos)
        << r.err;
}

// A layer name of 600 characters: the project that -dxf2txt writes loads
// (the room information is written) and the program gets as far as the viewer.
TEST_F(OrvexProject, Dxf2TxtOfALongLayerNameWritesAProjectThatLoads) {
    const std::string layer(600, 'L');
    const std::string body = dxf::Face(layer, {dxf::P{0, 0, 0}, dxf::P{4, 0, 0}, dxf::P{4, 3, 0}, dxf::P{0, 3, 0}}) +
                             dxf::Point("sources", {1, 1, 1}) + dxf::Point("receivers", {3, 2, 1});
    const std::string drawing = folder.File("long.dxf"), out = folder.File("long.txt");
    WriteTextFile(drawing, dxf::Drawing({"0", layer}, body));
    ChildRun r = Run({"-dxf2txt", drawing, out});
    EXPECT_NE(ReadTextFile(out).find(" " + layer + "\n"), std::string::npos);
    EXPECT_EQ(r.err.find("layers de planos"), std::string::npos) << r.err.substr(0, 200);
    EXPECT_TRUE(Exists("SIM-INFO.txt")) << "the project did not load";
    EXPECT_NE(r.err.find("The viewer needs a graphical display"), std::string::npos) << r.err.substr(0, 200);
}

TEST_F(OrvexProject, ViewWritesTheRoomInformationBeforeItNeedsADisplay) {
    ChildRun r = Run({"-view", project});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The viewer needs a graphical display"), std::string::npos) << r.err;
    EXPECT_TRUE(Exists("SIM-INFO.txt"));
    EXPECT_NE(r.out.find("Volume calculated from polygons = 72.00 m3\n"
                         "Maximum volume from enveloping solid = 72.00 m3\n"
                         "Total Surface Area = 108.00 m2\n"
                         "Room Center: 3.00 2.00 1.50\n"),
              std::string::npos)
        << r.out;
}

TEST_F(OrvexProject, RunTracesOnTheWorkerAndWritesEveryResultFile) {
    ChildRun r = Run({project});
    // A log gets the external-wall line once, without the spinner.
    EXPECT_NE(r.out.find("PLEASE WAIT! CHECKING EXTERNAL WALLS ...Done!\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Press 'ESC' key to finish (interrupt) simulation.\n"), std::string::npos);
    EXPECT_NE(r.out.find("Room Cleared.\n"), std::string::npos);
    const size_t at = r.out.find("Processing Time: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string shape = "Processing Time: 99:99:99 (H:M:S)\n";
    EXPECT_TRUE(HasShape(r.out.substr(at, shape.size()), shape)) << r.out.substr(at);
    EXPECT_TRUE(Exists("SIM-INFO.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("not available"), std::string::npos) << r.err;
    for (const char* name : kResultFiles) {
        EXPECT_TRUE(Exists(name)) << name;
        EXPECT_FALSE(Saved(name).empty()) << name;
    }
}

TEST_F(OrvexProject, ReplaysKeepTheSavedRayFiles) {
    const std::string rays = folder.File("RAYS-S001-R001.txt");
    const std::string early = folder.File("RAYS-S001-R001-EARLY.txt");
    WriteTextFile(rays, "saved late rays\n");
    WriteTextFile(early, "saved early rays\n");
    for (const char* mode : {"-auralize", "-rayfiles"}) {
        ChildRun r = Run({mode, project});
        // Files that hold no responses are reported, not a reason to crash.
        EXPECT_TRUE(r.status == 0 || r.status == 1) << mode << ": " << r.status << " " << r.err;
        EXPECT_EQ(r.err.find("not available"), std::string::npos) << r.err;
        EXPECT_EQ(ReadTextFile(rays), "saved late rays\n") << mode;
        EXPECT_EQ(ReadTextFile(early), "saved early rays\n") << mode;
    }
}

// The replay gives the run's own responses and tables, with the clustering
// order chosen per pair (the example's) or fixed. What the run saved
// decides, not the project's setting at the time of the replay.
TEST_F(OrvexProject, RayFilesReplayRebuildsTheResultsOfARunThatSavedItsRays) {
    for (int order : {-1, 2}) {
        SetSimulation("SAVE_LATE_RAYS", 1);
        SetSimulation("CLUSTER_ORDER", order);
        ChildRun run = Run({project});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string rays = Saved("RAYS-S001-R001.txt");
        ASSERT_FALSE(rays.empty());
        std::vector<std::string> results;
        for (const char* name : kResultFiles) results.push_back(Saved(name));
        RemoveResultFiles();
        SetSimulation("SAVE_LATE_RAYS", 0);

        ChildRun r = Run({"-rayfiles", project});
        ExpectReplayWroteEveryResult(r);
        EXPECT_EQ(Saved("RAYS-S001-R001.txt"), rays);
        for (size_t k = 0; k < results.size(); k++)
            EXPECT_TRUE(Saved(kResultFiles[k]) == results[k]) << "order " << order << ": " << kResultFiles[k];
    }
}

// A run that did not save its late rays (the example's setting) cannot be
// replayed, even when the project asks for them now or an earlier run in
// the folder saved them, also when that run's record of its ray files is put
// back beside the results (their record says that the late rays were not
// saved): the replay says so, exits with 1 and leaves every file of the
// folder as it was.
TEST_F(OrvexProject, RayFilesReplayOfARunWithoutItsLateRaysIsRefused) {
    const struct {
        const char* what;
        bool earlierRunSaved;
        int lateRaysAtReplay;  // SAVE_LATE_RAYS of the project at the replay
        bool putBack;          // the earlier run's "RAYS-INFO.txt" put back
    } cases[] = {{"late rays not saved", false, 0, false},
                 {"the project asks for them now", false, 1, false},
                 {"an earlier run saved them", true, 0, false},
                 {"an earlier run's record of its ray files put back", true, 0, true}};
    for (const auto& c : cases) {
        std::string earlierRecord;
        if (c.earlierRunSaved) {
            SetSimulation("SAVE_LATE_RAYS", 1);
            ASSERT_EQ(Run({project}).status, 0);
            earlierRecord = Saved("RAYS-INFO.txt");
            ASSERT_FALSE(earlierRecord.empty());
        }
        SetSimulation("SAVE_LATE_RAYS", 0);
        ChildRun run = Run({project});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(Exists("RAYS-INFO.txt")) << c.what;
        if (c.putBack) WriteTextFile(folder.File("RAYS-INFO.txt"), earlierRecord);
        SetSimulation("SAVE_LATE_RAYS", c.lateRaysAtReplay);
        const std::map<std::string, std::string> before = FolderFiles();
        ASSERT_EQ(before.count("S001-R001.txt"), 1u);

        ChildRun r = Run({"-rayfiles", project});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find("No record of a finished run that saved its late rays"), std::string::npos)
            << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("A replay needs the ray files of a run that finished with SAVE_LATE_RAYS = 1.\n"
                             "Nothing was recomputed: the saved results are left as they are."),
                  std::string::npos)
            << c.what << ": " << r.err;
        EXPECT_TRUE(FolderFiles() == before) << c.what;
    }
}

// A clustering work folder that cannot be made (APPDATA names a file) ends
// the run with a message and exit code 1, and no result file is written.
TEST_F(OrvexProject, RunWhoseWorkFolderCannotBeMadeFailsWithoutResults) {
    const std::string plain = logs.File("plain");
    WriteTextFile(plain, "");
    ChildOptions o = NoDisplay();
    o.setEnv = {"APPDATA=" + plain};
    ChildRun r = Run({project}, o);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("The simulation failed: the clustering work folder cannot be made in " + plain +
                         "/Orvex: Not a directory\nNo results were calculated."),
              std::string::npos)
        << r.err;
    for (const char* name : kResultFiles) EXPECT_FALSE(Exists(name)) << name;
    EXPECT_EQ(r.out.find("Room Cleared."), std::string::npos);
}

// A mistyped MAX_TIME (40000 s meant as 4.0): the run is refused before
// anything is allocated, with the setting and the memory it would need, and
// the program ends with status 1 instead of an abort.
TEST_F(OrvexProject, MistypedMaxTimeIsRefusedWithTheMemoryItWouldNeed) {
    const double physical = (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGESIZE);
    if (physical > 250.0 * 1073741824.0) GTEST_SKIP() << "this machine has the memory for it";
    std::string text = ReadTextFile(project);
    ReplaceAll(text, "MAX_TIME = 1.0\n", "MAX_TIME = 40000\n");
    WriteTextFile(project, text);
    ChildRun r = Run({project});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("MAX_TIME = 40000.00 s is too long: responses of 1764000000 samples at 44100 Hz for 2 "
                         "source-receiver pair(s) would need "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("GiB of memory, and this machine has "), std::string::npos) << r.err;
    for (const auto& file : FolderFiles()) {
        EXPECT_TRUE(file.first == "shoebox.txt" || file.first == "SIM-INFO.txt") << file.first;
    }
}

// A billion rays per source (2 000 000 000 meant as 2 000): the run is refused
// at the start with the ray count and the memory it would need, instead of
// filling the memory with directions. The child is killed if it runs on.
TEST_F(OrvexProject, ABillionRaysAreRefusedAtTheStart) {
    TRoom room;
    room.MemoryLimit = 0.0;
    if (room.MemoryForRun() > 200.0 * 1073741824.0) GTEST_SKIP() << "this machine has the memory for it";
    std::string text = ReadTextFile(project);
    ReplaceAll(text, " 2000 ", " 1000000000 ");
    WriteTextFile(project, text);
    ChildOptions opt = NoDisplay();
    opt.stdoutFile = logs.File("billion.out");
    opt.stderrFile = logs.File("billion.err");
    const pid_t pid = StartChild({kOrvex, project}, opt);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitChildBounded(pid, 1200, 50), 1) << "still running after a minute: killed";
    const std::string err = ReadTextFile(logs.File("billion.err"));
    // The count as the loader rounds it to a geodesic set.
    EXPECT_NE(err.find("Too many rays: 1000000002 rays of source 1 would need "), std::string::npos) << err;
    EXPECT_NE(err.find("GiB available."), std::string::npos) << err;
    EXPECT_FALSE(Exists("LostRays.txt"));
}

// The replays rewrite the saved results as the named project's: the results
// of another project in the same folder are refused, and left as they are.
TEST_F(OrvexProject, ReplaysRefuseAnotherProjectsResults) {
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Saved("RESULTS-INFO.txt").rfind("RESULTS OF A PROJECT\nPROJECT = shoebox.txt\nSOURCES = 1 RECEIVERS = 2\n", 0),
              0u);
    const std::string other = folder.File("other.txt");
    WriteTextFile(other, ReadTextFile(project));
    const auto before = FolderFiles();
    for (const char* mode : {"-auralize", "-rayfiles"}) {
        ChildRun r = Run({mode, other});
        EXPECT_EQ(r.status, 1) << mode << ": " << r.err;
        EXPECT_NE(r.err.find("were made by another project (shoebox.txt), not by other.txt: nothing was replayed"),
                  std::string::npos)
            << mode << ": " << r.err;
        EXPECT_EQ(FolderFiles(), before) << mode;
    }
    // The project that made them replays them.
    ChildRun r = Run({"-auralize", project});
    ExpectReplayWroteEveryResult(r);
}

// The parameters come from the saved responses: summed tables that are gone
// and pair tables whose rows were spoilt are written again as the run wrote
// them (the pair tables keep the direct sound, which is not traced again).
TEST_F(OrvexProject, AuralizeRecomputesTheParametersOfTheSavedResponses) {
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string response = Saved("S001-R001.txt");
    ASSERT_FALSE(response.empty());
    std::map<std::string, std::string> tables;
    for (const char* name : kResultFiles) {
        const std::string file = name;
        if (file.rfind("PARAMS-", 0) != 0) continue;
        tables[file] = Saved(file);
        if (file.rfind("PARAMS-SALL-", 0) == 0) {
            fs::remove(folder.File(file));
        } else {
            const std::string& text = tables[file];
            const size_t direct = text.find("Direct Sound:");
            ASSERT_NE(direct, std::string::npos) << file;
            WriteTextFile(folder.File(file), "spoilt rows\n" + text.substr(direct));
        }
    }

    ChildRun r = Run({"-auralize", project});
    ExpectReplayWroteEveryResult(r);
    EXPECT_EQ(Saved("S001-R001.txt"), response);
    for (const auto& table : tables) EXPECT_EQ(Saved(table.first), table.second) << table.first;
}

// A replay of intact results writes every value it does not recompute as
// the run saved it (the direct sound, the expected ray count): the saved
// files stay byte for byte as they were, but for the audio that -auralize
// computes from the saved responses.
TEST_F(OrvexProject, ReplaysOfIntactResultsLeaveEverySavedFileAsItWas) {
    SetSimulation("SAVE_LATE_RAYS", 1);
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto before = FolderFiles();
    ASSERT_NE(before.at("PARAMS-S001-R001.txt").find("Direct Sound: Distance = "), std::string::npos);
    for (const char* mode : {"-auralize", "-rayfiles"}) {
        ChildRun r = Run({mode, project});
        ExpectReplayWroteEveryResult(r);
        EXPECT_EQ(r.err, "") << mode;
        ExpectSameFiles(before, FolderFiles(), mode);
    }
}

// Every input a replay reads is checked before it writes anything: a cut,
// emptied, non-numeric, non-finite or garbled response or ray file is
// refused with status 1, its name and line on standard error, and the
// project folder as it was.
TEST_F(OrvexProject, ReplaysRefuseDamagedInputsAndChangeNothing) {
    SetSimulation("SAVE_LATE_RAYS", 1);
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    // Field `field` of line 3 replaced by value.
    auto withField = [](std::string text, unsigned field, const std::string& value) {
        size_t at = 0;
        for (int line = 0; line < 2; line++) at = text.find('\n', at) + 1;
        for (unsigned k = 0; k < field; k++) at = text.find(' ', text.find_first_not_of(' ', at));
        at = text.find_first_not_of(' ', at);
        const size_t end = text.find_first_of(" \n", at);
        return text.replace(at, end - at, value);
    };
    const std::string noise = NoiseBytes(3000, 12345);
    const struct {
        const char* damage;
        std::function<std::string(const std::string&, unsigned)> make;  // from the file and its numeric field
    } damages[] = {
        {"cut", [](const std::string& t, unsigned) { return t.substr(0, t.size() / 2); }},
        {"cut at a line's end", [](const std::string& t, unsigned) { return t.substr(0, t.rfind('\n', t.size() / 2) + 1); }},
        {"emptied", [](const std::string&, unsigned) { return std::string(); }},
        {"nan", [&](const std::string& t, unsigned f) { return withField(t, f, "nan"); }},
        {"inf", [&](const std::string& t, unsigned f) { return withField(t, f, "inf"); }},
        {"text", [&](const std::string& t, unsigned f) { return withField(t, f, "abc"); }},
        {"random bytes", [&](const std::string&, unsigned) { return noise; }},
        // Finite, but its energy overflows single precision.
        {"1e38", [&](const std::string& t, unsigned f) { return withField(t, f, "1e38"); }},
        {"1e20", [&](const std::string& t, unsigned f) { return withField(t, f, "-1e20"); }},
    };
    const struct {
        const char* mode;
        const char* file;
        unsigned field;  // a field that holds a number
    } inputs[] = {{"-auralize", "S001-R002.txt", 0},
                  {"-rayfiles", "RAYS-S001-R002.txt", 1},
                  {"-rayfiles", "RAYS-S001-R001-EARLY.txt", 7}};
    for (const auto& in : inputs) {
        const std::string intact = Saved(in.file);
        ASSERT_FALSE(intact.empty()) << in.file;
        for (const auto& d : damages) {
            WriteTextFile(folder.File(in.file), d.make(intact, in.field));
            const auto before = FolderFiles();
            ChildRun r = Run({in.mode, project});
            const std::string what = std::string(in.mode) + " " + in.file + " " + d.damage;
            EXPECT_EQ(r.status, 1) << what << ": " << r.err;
            EXPECT_NE(r.err.find(folder.File(in.file) + " cannot be replayed: line "), std::string::npos)
                << what << ": " << r.err;
            EXPECT_TRUE(FolderFiles() == before) << what;
        }
        WriteTextFile(folder.File(in.file), intact);
    }
}

// A replay needs the whole record of the results it rewrites. Without it
// (missing, emptied, random bytes, cut within or at the end of a line, a
// folder in its place) both replays refuse, name the record and leave every
// file as it was: the record is never rewritten. Here the project was also
// edited since the run and a ray file cut at a line's end, which only a
// whole record tells.
TEST_F(OrvexProject, ReplaysRefuseResultsWithoutAWholeRecordAndChangeNothing) {
    SetSimulation("SAVE_LATE_RAYS", 1);
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string record = Saved("RESULTS-INFO.txt");
    const std::string rays = Saved("RAYS-S001-R002.txt");
    WriteTextFile(folder.File("RAYS-S001-R002.txt"), rays.substr(0, rays.rfind('\n', rays.size() / 2) + 1));
    std::string text = ReadTextFile(project);
    ReplaceAll(text, "TEMPERATURE = 20.0", "TEMPERATURE = 35.0");
    WriteTextFile(project, text);
    const std::string noise = NoiseBytes(500, 99);
    const struct {
        const char* damage;
        const char* text;  // see PutDamaged
        std::string made;
    } cases[] = {
        {"removed", nullptr, ""},
        {"emptied", "", ""},
        {"random bytes", "", noise},
        {"cut within a line", "", record.substr(0, record.size() - 3)},
        {"cut at a line's end", "", record.substr(0, record.rfind("RAY FILES "))},
        {"a folder in its place", "/", ""},
    };
    const std::string file = folder.File("RESULTS-INFO.txt");
    for (const auto& c : cases) {
        PutDamaged(file, c.text, c.made);
        for (const char* mode : {"-auralize", "-rayfiles"}) {
            const auto before = FolderSnapshot(folder.Path());
            ChildRun r = Run({mode, project});
            EXPECT_EQ(r.status, 1) << mode << " " << c.damage << ": " << r.err;
            EXPECT_NE(r.err.find("The record of the saved results " + file + " cannot be used: "), std::string::npos)
                << mode << " " << c.damage << ": " << r.err;
            EXPECT_NE(r.err.find("nothing was replayed"), std::string::npos) << mode << " " << c.damage;
            EXPECT_TRUE(FolderSnapshot(folder.Path()) == before) << mode << " " << c.damage;
        }
    }
}

// The three lines of an older version's record are replayed as before: with
// a warning that a change of the project cannot be told, and the record as
// it was.
TEST_F(OrvexProject, ReplaysOfAnOlderVersionsRecordWarnAndKeepIt) {
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string older = "RESULTS OF A PROJECT\nPROJECT = shoebox.txt\nSOURCES = 1 RECEIVERS = 2\n";
    WriteTextFile(folder.File("RESULTS-INFO.txt"), older);
    const auto before = FolderSnapshot(folder.Path());
    ChildRun r = Run({"-auralize", project});
    ExpectReplayWroteEveryResult(r);
    EXPECT_NE(r.err.find("Warning: the record of the saved results " + folder.File("RESULTS-INFO.txt") +
                         " was written by an older version"),
              std::string::npos)
        << r.err;
    ExpectSameFiles(before, FolderSnapshot(folder.Path()), "-auralize");
}

// A record of the version before checksums does not say whether the run
// saved its late rays. Beside it, the ray files' record of an earlier run
// that saved them is stale when the project says SAVE_LATE_RAYS = 0:
// -rayfiles refuses it (with no warning that it replays them) and leaves
// every file as it was; the responses alone are still replayed.
TEST_F(OrvexProject, RayFilesReplayOfAnOlderRecordFollowsTheProjectsLateRays) {
    SetSimulation("SAVE_LATE_RAYS", 1);
    ASSERT_EQ(Run({project}).status, 0);
    const std::string stale = Saved("RAYS-INFO.txt");
    ASSERT_FALSE(stale.empty());
    SetSimulation("SAVE_LATE_RAYS", 0);
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string record = Saved("RESULTS-INFO.txt");
    ASSERT_NE(record.find("LATE RAYS SAVED = 0"), std::string::npos) << record;
    WriteTextFile(folder.File("RESULTS-INFO.txt"), record.substr(0, record.find("LATE RAYS SAVED")));
    WriteTextFile(folder.File("RAYS-INFO.txt"), stale);
    const auto before = FolderSnapshot(folder.Path());
    ChildRun r = Run({"-rayfiles", project});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("No record of a finished run that saved its late rays: the record of the saved results " +
                         folder.File("RESULTS-INFO.txt") + ", written by an older version, does not say whether the "
                         "run that made them saved them, and shoebox.txt has SAVE_LATE_RAYS = 0."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("They are replayed as they are"), std::string::npos) << r.err;
    EXPECT_TRUE(FolderSnapshot(folder.Path()) == before);
    ExpectReplayWroteEveryResult(Run({"-auralize", project}));
}

// What the record of the ray files says that they do not hold (the rays a
// source traced, each pair's clustering order and direct rays) is checked
// against the results' record and what the ray files hold: an edited line
// refuses the replay, named, with every file as it was. The direct rays are
// exactly those the results' record holds, one fewer or one more too; with
// the record of the version before it, they are at most those that can
// reach the receiver.
TEST_F(OrvexProject, RayFilesReplayRefusesARecordOfRaysThatTheResultsContradict) {
    SetSimulation("SAVE_LATE_RAYS", 1);
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string intact = Saved("RAYS-INFO.txt");
    unsigned rays = 0, order = 0, direct = 0;
    const size_t pair = intact.find("S001-R002 ORDER = ");
    ASSERT_EQ(sscanf(intact.c_str() + intact.find("S001 RAYS = "), "S001 RAYS = %u", &rays), 1) << intact;
    ASSERT_EQ(sscanf(intact.c_str() + pair, "S001-R002 ORDER = %u DIRECT_RAYS = %u", &order, &direct), 2) << intact;
    ASSERT_GT(order, 1u);
    ASSERT_GT(direct, 0u);
    const std::string pairLine = intact.substr(pair, intact.find('\n', pair) - pair);
    auto pairAs = [&](unsigned o, unsigned d) {
        std::string text = intact;
        return text.replace(pair, pairLine.size(),
                            "S001-R002 ORDER = " + std::to_string(o) + " DIRECT_RAYS = " + std::to_string(d));
    };
    std::string moreRays = intact;
    ReplaceAll(moreRays, "S001 RAYS = " + std::to_string(rays), "S001 RAYS = " + std::to_string(rays + 1));
    const std::string named = folder.File("RAYS-INFO.txt") + " cannot be replayed: line ";
    const std::string exact = "does not match the results, whose direct sound at receiver 2 from source 1 was made "
                              "of " + std::to_string(direct) + " rays";
    const struct {
        const char* edit;
        std::string text;
        std::string told;
    } cases[] = {
        {"a ray count raised by one", moreRays, named + "3 (\"S001 RAYS = " + std::to_string(rays + 1) + "\")"},
        {"direct rays times 100", pairAs(order, direct * 100), named + "5"},
        {"direct rays one fewer", pairAs(order, direct - 1), exact},
        {"direct rays one more", pairAs(order, direct + 1), exact},
        {"direct rays more than can reach", pairAs(order, direct + 1000), exact},
        {"no direct ray", pairAs(order, 0), named + "5"},
        {"an order raised", pairAs(order + 1, direct), named + "5"},
        {"an order lowered", pairAs(order - 1, direct), named + "5"},
        {"an order far too high", pairAs(order + 1000, direct), named + "5"},
        {"a pair twice", intact + pairLine + "\n", "line 6 cannot be read"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.text, intact) << c.edit;
        WriteTextFile(folder.File("RAYS-INFO.txt"), c.text);
        const auto before = FolderSnapshot(folder.Path());
        ChildRun r = Run({"-rayfiles", project});
        EXPECT_EQ(r.status, 1) << c.edit << ": " << r.err;
        EXPECT_NE(r.err.find(c.told), std::string::npos) << c.edit << ": " << r.err;
        EXPECT_NE(r.err.find("Nothing was recomputed: the saved results are left as they are."), std::string::npos)
            << c.edit;
        EXPECT_TRUE(FolderSnapshot(folder.Path()) == before) << c.edit;
    }
    // The record of the version before: a count beyond what can reach the
    // receiver is refused, one within it is taken.
    const std::string record = Saved("RESULTS-INFO.txt");
    WriteTextFile(folder.File("RESULTS-INFO.txt"), record.substr(0, record.find("LATE RAYS SAVED")));
    WriteTextFile(folder.File("RAYS-INFO.txt"), pairAs(order, direct + 1000));
    ChildRun beyond = Run({"-rayfiles", project});
    EXPECT_EQ(beyond.status, 1);
    EXPECT_NE(beyond.err.find("that can reach receiver 2 from source 1"), std::string::npos) << beyond.err;
    WriteTextFile(folder.File("RAYS-INFO.txt"), pairAs(order, direct - 1));
    ChildRun within = Run({"-rayfiles", project});
    ExpectReplayWroteEveryResult(within);
    EXPECT_NE(within.err.find("it holds no checksums of the files, so a file changed since the run (its size kept) "
                              "cannot be told"),
              std::string::npos)
        << within.err;
    EXPECT_NE(Saved("PARAMS-S001-R002.txt").find("Rays = " + std::to_string(direct - 1) + ","), std::string::npos);
    EXPECT_EQ(Saved("RESULTS-INFO.txt").find("LATE RAYS SAVED"), std::string::npos) << "the record was kept";

    WriteTextFile(folder.File("RESULTS-INFO.txt"), record);
    WriteTextFile(folder.File("RAYS-INFO.txt"), intact);
    ExpectReplayWroteEveryResult(Run({"-rayfiles", project}));
}

// -auralize is there for the audio: on a project without it (AURALIZATION =
// 0) it says so and ends with status 1, the saved results as they were.
TEST_F(OrvexProject, AuralizeOfAProjectWithoutAudioIsRefused) {
    SetSimulation("AURALIZATION", 0);
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Exists("S001-R001.wav"));
    const auto before = FolderSnapshot(folder.Path());
    ChildRun r = Run({"-auralize", project});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("-auralize writes the audio of the saved responses, and shoebox.txt has AURALIZATION = 0 (no "
                         "audio): nothing was replayed"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(FolderSnapshot(folder.Path()) == before);
}

// -auralize does not trace: the direct sound of each pair comes from its
// saved table. A pair whose table is missing, cannot be read or lacks its
// direct-sound lines refuses the replay, naming the pair and the table, and
// every file stays as it was.
TEST_F(OrvexProject, AuralizeRefusesAPairWhoseTableLacksItsDirectSound) {
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string table = folder.File("PARAMS-S001-R002.txt");
    const std::string intact = Saved("PARAMS-S001-R002.txt");
    auto without = [&](const std::string& key) {
        const size_t at = intact.find(key);
        return at == std::string::npos ? intact : std::string(intact).erase(at, intact.find('\n', at) + 1 - at);
    };
    std::string garbled = intact;
    ReplaceAll(garbled, "Rays = ", "Rays = many ");
    const std::string noise = NoiseBytes(600, 4242);
    const struct {
        const char* damage;
        const char* text;  // see PutDamaged
        std::string made;
        const char* told;
    } cases[] = {
        {"removed", nullptr, "", "is missing"},
        {"emptied", "", "", "has no \"Direct Sound: ...\" line"},
        {"random bytes", "", noise, "has no \"Direct Sound: ...\" line"},
        {"without its direct sound", "", without("Direct Sound:"), "has no \"Direct Sound: ...\" line"},
        {"without its expected rays", "", without("Expected NumRays:"), "has no \"Expected NumRays: ...\" line"},
        {"a garbled direct sound", "", garbled, "line 11 is not a whole \"Direct Sound: ...\" line"},
        {"a folder in its place", "/", "", "cannot be read (Is a directory)"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.text == nullptr || c.made != intact) << c.damage;
        PutDamaged(table, c.text, c.made);
        const auto before = FolderSnapshot(folder.Path());
        ChildRun r = Run({"-auralize", project});
        EXPECT_EQ(r.status, 1) << c.damage << ": " << r.err;
        EXPECT_NE(r.err.find("The direct sound of pair S001-R002 cannot be replayed: its table " + table + " " + c.told),
                  std::string::npos)
            << c.damage << ": " << r.err;
        EXPECT_EQ(r.err.find("nao pode ser aberto"), std::string::npos) << c.damage << ": " << r.err;
        EXPECT_TRUE(FolderSnapshot(folder.Path()) == before) << c.damage;
    }
}

// A replay of results computed before the project changed: refused where
// the change is one the replay reads (a ray count), told where it only
// leaves the results out of date (an absorption), silent for a project
// saved as it was.
TEST_F(OrvexProject, ReplaysOfAChangedProjectSaySoAndRefuseWhereTheyWouldMixThem) {
    SetSimulation("SAVE_LATE_RAYS", 1);
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string original = ReadTextFile(project);
    std::string absorption = original, rays = original;
    ReplaceAll(absorption, "CARPET 0.02 0.05 0.10 0.25", "CARPET 0.02 0.05 0.10 0.15");
    ReplaceAll(rays, " 2000 ", " 3000 ");
    ASSERT_NE(absorption, original);
    ASSERT_NE(rays, original);
    const struct {
        const char* edit;
        const std::string& text;
        int status;
        const char* told;  // "" for nothing on standard error
    } cases[] = {
        {"unchanged", original, 0, ""},
        {"an absorption", absorption, 0, "changed since then (materials). They are replayed as they were computed"},
        {"a ray count", rays, 1, "changed since then (sources). A replay would mix them with the changed project"},
    };
    for (const auto& c : cases)
        for (const char* mode : {"-auralize", "-rayfiles"}) {
            WriteTextFile(project, c.text);
            const auto before = FolderFiles();
            ChildRun r = Run({mode, project});
            EXPECT_EQ(r.status, c.status) << mode << " " << c.edit << ": " << r.err;
            if (*c.told == 0) {
                EXPECT_EQ(r.err, "") << mode << " " << c.edit;
            } else {
                EXPECT_NE(r.err.find("are out of date: they were computed on "), std::string::npos) << r.err;
                EXPECT_NE(r.err.find(c.told), std::string::npos) << mode << " " << c.edit << ": " << r.err;
            }
            // The record keeps what the results were computed from.
            EXPECT_EQ(Saved("RESULTS-INFO.txt"), before.at("RESULTS-INFO.txt")) << mode << " " << c.edit;
            if (c.status != 0) {
                EXPECT_TRUE(FolderFiles() == before) << mode << " " << c.edit;
            }
        }
}

// A receiver line refused at load would let the next receiver's results
// take its number: such a project neither runs nor replays.
TEST_F(OrvexProject, RefusedElementLinesStopRunsAndReplays) {
    ChildRun good = Run({project});
    ASSERT_EQ(good.status, 0) << good.err;
    const std::string original = ReadTextFile(project);
    // A source or receiver line refused for any reason: not a number, too far
    // away, a level no source has.
    const struct {
        const char* section;
        const char* line;
    } cases[] = {
        {"<RECEIVERS>\n", "inf 1.0 1.2 0.3 0 LISTENER\n"},
        {"<RECEIVERS>\n", "20000 1.0 1.2 0.3 0 LISTENER\n"},
        {"<SOURCES>\n", "1.0 2.0 1.5 20000 0 0 1e30 SPEAKER NONE\n"},
    };
    for (const auto& c : cases) {
        std::string text = original;
        ASSERT_NE(text.find(c.section), std::string::npos) << c.line;
        ReplaceAll(text, c.section, std::string(c.section) + c.line);
        WriteTextFile(project, text);
        const size_t line = std::count(text.begin(), text.begin() + text.find(c.line), '\n') + 1;
        for (const std::vector<std::string>& args : {std::vector<std::string>{project},
                                                     std::vector<std::string>{"-auralize", project},
                                                     std::vector<std::string>{"-rayfiles", project}}) {
            const auto before = FolderFiles();
            ChildRun r = Run(args);
            EXPECT_EQ(r.status, 1) << c.line << args[0] << ": " << r.err;
            EXPECT_NE(r.err.find("Line " + std::to_string(line) + " of " + project + " ignored"), std::string::npos)
                << c.line << r.err;
            for (const auto& file : FolderFiles())
                if (file.first != "SIM-INFO.txt") {
                    EXPECT_TRUE(before.count(file.first) && before.at(file.first) == file.second)
                        << c.line << args[0] << ": " << file.first;
                }
        }
        ChildRun run = Run({project});
        EXPECT_NE(run.err.find("line " + std::to_string(line) + " of " + project), std::string::npos)
            << c.line << run.err;
        EXPECT_NE(run.err.find("nothing was started"), std::string::npos) << c.line << run.err;
    }
}

TEST_F(OrvexProject, RayFilesReplayKeepsTheSavedHitFiles) {
    SetSimulation("SAVE_LATE_RAYS", 1);
    SetSimulation("HIT_FILES", 1);
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    const char* const hitFiles[] = {"HITS-S001-R001.txt", "HITS-S001-R001-EARLY.txt", "HITS-S001-R002.txt",
                                    "HITS-S001-R002-EARLY.txt"};
    std::vector<std::string> before;
    for (const char* name : hitFiles) before.push_back(Saved(name));
    ASSERT_FALSE(before[0].empty() && before[1].empty()) << "the run wrote no hits";

    ChildRun r = Run({"-rayfiles", project});
    EXPECT_EQ(r.status, 0) << r.err;
    for (size_t k = 0; k < before.size(); k++) EXPECT_EQ(Saved(hitFiles[k]), before[k]) << hitFiles[k];
}

// Every file a replay reads is the one saved with the results: an edit in
// place that keeps its size (one character of a late or early ray file, a
// response, a table's direct-sound line, the ray files' record) is refused,
// the file named, and the project folder stays as it was.
TEST_F(OrvexProject, ReplaysRefuseAFileEditedInPlace) {
    SetSimulation("SAVE_LATE_RAYS", 1);
    ChildRun run = Run({project});
    ASSERT_EQ(run.status, 0) << run.err;
    // The first digit of field `field` of line `line` (from 1) turned into another.
    auto digitChanged = [](std::string text, unsigned line, unsigned field) {
        size_t at = 0;
        for (unsigned k = 1; k < line; k++) at = text.find('\n', at) + 1;
        for (unsigned k = 0; k < field; k++) at = text.find_first_of(" \t", text.find_first_not_of(" \t", at));
        at = text.find_first_of("0123456789", at);
        text[at] = text[at] == '9' ? '1' : (char)(text[at] + 1);
        return text;
    };
    const std::string table = Saved("PARAMS-S001-R002.txt");
    const unsigned directLine = (unsigned)std::count(table.begin(), table.begin() + table.find("Direct Sound:"), '\n') + 1;
    const struct {
        const char* mode;
        const char* file;
        unsigned line, field;
        const char* what;  // what the message says of it
    } edits[] = {
        {"-rayfiles", "RAYS-S001-R001.txt", 3, 8, "its checksum is "},            // an energy
        {"-rayfiles", "RAYS-S001-R002-EARLY.txt", 2, 1, "its checksum is "},      // a weight
        {"-rayfiles", "RAYS-INFO.txt", 4, 3, "its checksum is "},                 // a clustering order
        {"-auralize", "S001-R001.txt", 200, 0, "its checksum is "},               // a sample
        {"-auralize", "PARAMS-S001-R002.txt", directLine, 3, "the checksum of its direct-sound lines is "},
    };
    // Of a table, the checksum is that of its direct-sound lines: the rest a
    // replay computes anew.
    auto summed = [](const std::string& name, const std::string& text) {
        return ChecksumOf(name.rfind("PARAMS-", 0) == 0 ? text.substr(text.find("Direct Sound:")) : text);
    };
    for (const auto& e : edits) {
        const std::string intact = Saved(e.file);
        const std::string edited = digitChanged(intact, e.line, e.field);
        ASSERT_EQ(edited.size(), intact.size());
        ASSERT_NE(edited, intact);
        WriteTextFile(folder.File(e.file), edited);
        const auto before = FolderFiles();
        ChildRun r = Run({e.mode, project});
        EXPECT_EQ(r.status, 1) << e.file << ": " << r.err;
        EXPECT_NE(r.err.find(folder.File(e.file) + " cannot be replayed: it was changed after it was saved: " + e.what +
                             summed(e.file, edited) + ", the record " + folder.File("RESULTS-INFO.txt") + " holds "),
                  std::string::npos)
            << e.file << ": " << r.err;
        EXPECT_TRUE(FolderFiles() == before) << e.file;
        WriteTextFile(folder.File(e.file), intact);
    }
    // As saved, every file replays again.
    for (const char* mode : {"-rayfiles", "-auralize"}) ExpectReplayWroteEveryResult(Run({mode, project}));
}

// An earlier set that saved its late rays and hit files is replaced by a run
// that saves neither (with the same receivers, or one fewer). Cut short (as
// by a kill) before any step of its commit, the folder holds the earlier set
// with its record, no record, or the new set with its record and nothing
// else: no earlier ray files' record or hit file stays beside the new
// record. The replays then refuse (no record; the new set's late rays were
// not saved; the earlier set is another project's) or rewrite the set as it
// was; neither changes a file.
TEST_F(OrvexProject, CommitCutAtAnyStepLeavesNoEarlierFileForAReplay) {
    std::string text = ReadTextFile(project);
    ReplaceAll(text, "MAX_TIME = 1.0", "MAX_TIME = 0.3");
    WriteTextFile(project, text);
    SetSimulation("SAVE_LATE_RAYS", 1);
    SetSimulation("HIT_FILES", 1);
    const std::string earlierProject = ReadTextFile(project);
    ASSERT_EQ(Run({project}).status, 0);
    const std::map<std::string, std::string> earlier = FolderFiles();
    ASSERT_EQ(earlier.count("RAYS-INFO.txt"), 1u);
    ASSERT_EQ(earlier.count("HITS-S001-R002-EARLY.txt"), 1u);
    const std::string record = "RESULTS-INFO.txt";

    const struct {
        const char* what;
        bool fewerReceivers;
    } cases[] = {{"late rays and hits no longer saved", false}, {"and a receiver fewer", true}};
    for (const auto& c : cases) {
        std::string next = earlierProject;
        ReplaceAll(next, "SAVE_LATE_RAYS = 1", "SAVE_LATE_RAYS = 0");
        ReplaceAll(next, "HIT_FILES = 1", "HIT_FILES = 0");
        if (c.fewerReceivers) ReplaceAll(next, "4.5 3.0 1.2 0.3 0 LISTENER\n", "");
        // Runs the next project, its commit stopped before step stopAt (-1:
        // not stopped); the steps it went through and the set it made.
        std::vector<std::string> steps;
        std::map<std::string, std::string> made;
        auto commit = [&](long stopAt) {
            for (const auto& e : fs::directory_iterator(folder.Path())) fs::remove_all(e.path());
            for (const auto& file : earlier) WriteTextFile(folder.File(file.first), file.second);
            WriteTextFile(project, next);
            steps.clear();
            TRoom room;
            testing::internal::CaptureStdout();
            LoadWholeProject(room, project);
            room.CommitStepHook = [&](unsigned step, const std::string& what) {
                if (step == 0) made = FolderFiles(fs::path(room.RunFilePath("x")).parent_path().string());
                steps.push_back(what);
                return (long)step != stopAt;
            };
            const bool ran = room.CreateResults() && room.SaveRunText("SIM-INFO.txt", "room information\n") &&
                             room.StartSimulation();
            room.WaitSimulation();
            const bool saved = ran && room.SaveResults(true);
            testing::internal::GetCapturedStdout();
            EXPECT_TRUE(ran) << c.what;
            made[fs::path(project).filename().string()] = next;
            return saved;
        };
        ASSERT_TRUE(commit(-1)) << c.what;
        // The steps of a whole commit: a commit stopped short goes through
        // fewer. Under the sanitizers every third step is cut, and each of
        // the last three.
        const std::vector<std::string> names = steps;
        const size_t count = names.size();
        ASSERT_GT(count, made.size()) << c.what;
        for (size_t k = 0; k < count; k += (kSanitized && k + 3 < count) ? 3 : 1) {
            const std::string when = std::string(c.what) + ", before step " + std::to_string(k) + " of " +
                                     std::to_string(count) + " (" + names[k] + ")";
            ASSERT_FALSE(commit((long)k)) << when;
            const auto now = ResultFiles();
            const char* state = now.count(record) == 0                        ? "no record"
                                : now.at(record) == earlier.at(record)      ? "earlier set"
                                : made.count(record) && now.at(record) == made.at(record) ? "new set"
                                                                                          : "broken";
            if (std::string(state) == "earlier set") {
                for (const auto& file : earlier)
                    if (file.first != fs::path(project).filename().string()) {
                        EXPECT_TRUE(now.count(file.first) && now.at(file.first) == file.second) << when << file.first;
                    }
            } else if (std::string(state) == "new set") {
                EXPECT_TRUE(now == made) << when;
            } else {
                EXPECT_EQ(state, std::string("no record")) << when;
            }
            for (const char* mode : {"-rayfiles", "-auralize"}) {
                const bool replays = std::string(state) == "new set"       ? std::string(mode) == "-auralize"
                                     : std::string(state) == "earlier set" ? !c.fewerReceivers
                                                                           : false;
                ChildRun r = Run({mode, project});
                EXPECT_EQ(r.status, replays ? 0 : 1) << when << " " << mode << ": " << r.err;
                if (std::string(state) == "new set" && std::string(mode) == "-rayfiles") {
                    EXPECT_NE(r.err.find("No record of a finished run that saved its late rays"), std::string::npos)
                        << when << ": " << r.err;
                }
                // The audio a replay writes is computed from the saved
                // responses (six digits): its bytes may differ, its presence not.
                const auto after = ResultFiles();
                for (const auto& file : now)
                    EXPECT_TRUE(after.count(file.first) &&
                                (after.at(file.first) == file.second || fs::path(file.first).extension() == ".wav"))
                        << when << " " << mode << ": " << file.first;
                EXPECT_EQ(after.size(), now.size()) << when << " " << mode;
            }
        }
    }
}

// ---------------------------------------------------------------- saved results stay whole

// The run folders of the project folder.
std::vector<std::string> RunFolders(const std::map<std::string, std::string>& files) {
    std::vector<std::string> found;
    for (const auto& f : files)
        if (f.first.rfind(TRoom::RunFolderPrefix(), 0) == 0) found.push_back(f.first);
    return found;
}

// A run over earlier results that cannot write one of its files whole
// (a folder stands in its place, the file-size limit cuts it short as a full
// disk would) fails: status 1, the file and the system's reason on standard
// error, and every file of the project folder as it was.
TEST_F(OrvexProject, RunThatCannotWriteAFileWholeFailsAndKeepsTheEarlierResults) {
    const std::string text = ReadTextFile(project);
    struct Case {
        const char* what;
        const char* rays;           // the source's ray count
        const char* folderInPlace;  // a folder made in place of this result file
        rlim_t limit;               // file-size limit in bytes, 0: none
        const char* file;           // named on standard error
        const char* reason;
    } cases[] = {
        {"a folder in a response's place", " 2000 ", "S001-R002.txt", 0, "S001-R002.txt", "(Is a directory)"},
        {"a folder in the record's place", " 2000 ", "RESULTS-INFO.txt", 0, "RESULTS-INFO.txt", "(Is a directory)"},
        {"responses cut short", " 2000 ", nullptr, 300000, "S001-R001.txt", "(File too large)"},
        {"an early ray file cut short", " 20000 ", nullptr, 100000, "RAYS-S001-R001-EARLY.txt", "(File too large)"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        std::string edited = text;
        ReplaceAll(edited, " 2000 ", c.rays);
        const std::string file = dir.File("shoebox.txt");
        WriteTextFile(file, edited);
        ChildRun first = Run({file});
        ASSERT_EQ(first.status, 0) << c.what << ": " << first.err;
        if (c.folderInPlace) {
            fs::remove(dir.File(c.folderInPlace));
            fs::create_directory(dir.File(c.folderInPlace));
        }
        const auto before = FolderSnapshot(dir.Path());
        ChildRun r;
        if (c.limit) {
            ScopedFileSizeLimit limit(c.limit);
            r = Run({file});
        } else {
            r = Run({file});
        }
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.err;
        const size_t named = r.err.find(std::string(c.file) + " ");
        ASSERT_NE(named, std::string::npos) << c.what << ": " << r.err;
        const size_t reason = r.err.find(c.reason, named);
        EXPECT_LT(reason, r.err.find('\n', named)) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("The results were not saved", named), std::string::npos)
            << c.what << ": " << r.err;
        EXPECT_EQ(r.out.find("Room Cleared."), std::string::npos) << c.what;
        EXPECT_TRUE(FolderSnapshot(dir.Path()) == before) << c.what << ": the project folder changed";
    }
}

// Runs that are refused or fail before they have results leave every file of
// the project folder as it was, the room information included.
TEST_F(OrvexProject, RefusedRunsLeaveEveryFileOfTheFolderAsItWas) {
    ChildRun first = Run({project});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string text = ReadTextFile(project);
    std::string longRun = text;
    longRun.replace(longRun.find("MAX_TIME = 1.0"), 14, "MAX_TIME = 40000");
    const size_t receivers = text.find("<RECEIVERS>\n") + 12;
    const std::string deaf = text.substr(0, receivers) + text.substr(text.find("</RECEIVERS>"));
    const double physical = (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGESIZE);
    const struct {
        const char* file;
        std::string text;
        const char* message;
    } cases[] = {
        {"long.txt", longRun, "MAX_TIME = 40000.00 s is too long"},
        {"deaf.txt", deaf, "No receiver was defined"},
        {"empty.txt", "", "Simulation aborted!"},
    };
    for (const auto& c : cases) {
        if (c.text == longRun && physical > 250.0 * 1073741824.0) continue;  // the machine has the memory
        WriteTextFile(folder.File(c.file), c.text);
        const auto before = FolderSnapshot(folder.Path());
        ChildRun r = Run({folder.File(c.file)});
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(FolderSnapshot(folder.Path()) == before) << c.message << ": the project folder changed";
    }
}

// SIGINT and SIGTERM end a run as the window's Stop does: the run's folder
// goes, the earlier results stay and the program ends by the signal. A run
// killed outright leaves its folder; the next run in the folder removes it.
TEST_F(OrvexProject, StopSignalsKeepTheEarlierResultsAndAKilledRunsFolderGoesWithTheNextRun) {
    ChildRun first = Run({project});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string text = ReadTextFile(project);
    std::string big = text;
    ReplaceAll(big, " 2000 ", " 2000000 ");  // runs until it is stopped
    WriteTextFile(project, big);
    const auto before = FolderSnapshot(folder.Path());
    for (int sig : {SIGINT, SIGTERM, SIGKILL}) {
        const std::string name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGKILL";
        ChildOptions opt = NoDisplay();
        opt.stdoutFile = logs.File(name + ".out");
        opt.stderrFile = logs.File(name + ".err");
        const pid_t pid = StartChild({kOrvex, project}, opt);
        ASSERT_GT(pid, 0);
        bool tracing = false;
        for (int k = 0; k < 600 && !tracing; k++) {
            tracing = ReadTextFile(opt.stdoutFile).find("Press 'ESC' key") != std::string::npos;
            if (!tracing) PauseMs(50);
        }
        EXPECT_TRUE(tracing) << name;
        PauseMs(100);
        kill(pid, sig);
        const int status = WaitChildBounded(pid, 600, 50);
        EXPECT_EQ(status, 128 + sig) << name << ": " << ReadTextFile(opt.stderrFile);
        const auto after = FolderSnapshot(folder.Path());
        if (sig == SIGKILL) {
            EXPECT_EQ(RunFolders(after).size(), 1u) << "the killed run's folder";
            continue;
        }
        EXPECT_NE(ReadTextFile(opt.stderrFile).find("Stopped by " + name +
                                                    ": no results were saved, the project folder is as it was."),
                  std::string::npos)
            << ReadTextFile(opt.stderrFile);
        EXPECT_TRUE(after == before) << name << ": the project folder changed";
    }
    // The next run removes what the killed one left, and saves its own.
    WriteTextFile(project, text);
    ChildRun next = Run({project});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("left by a run that could not clean up"), std::string::npos) << next.out;
    EXPECT_TRUE(RunFolders(FolderSnapshot(folder.Path())).empty());
    EXPECT_EQ(Saved("RESULTS-INFO.txt").rfind("RESULTS OF A PROJECT\nPROJECT = shoebox.txt\nSOURCES = 1 RECEIVERS = 2\n", 0),
              0u);
}

// A stop signal is looked at until the run's results are put in place. One
// that comes in while they are still written (the record, last, into the
// run's own folder) stops the run: the earlier set stays, and the program
// ends by the signal. One that comes in once they are being put in place (a response
// renamed into the project folder, the record last) stops nothing: the new
// set is saved whole with its record and no run folder, the program says so
// and ends as a finished run does.
TEST_F(OrvexProject, AStopSignalOnceTheResultsArePutInPlaceEndsAsAFinishedRun) {
    ChildRun first = Run({project});
    ASSERT_EQ(first.status, 0) << first.err;
    std::string text = ReadTextFile(project);
    ReplaceAll(text, " 2000 ", " 3000 ");
    WriteTextFile(project, text);
    const auto earlier = FolderSnapshot(folder.Path());
    const char* sanitizer = getenv("ASAN_OPTIONS");
    const struct {
        const char* when;
        std::string target;  // the rename that the signal comes with
        int signal;
        bool saved;
    } cases[] = {
        {"while the record is written", "RESULTS-INFO.txt", SIGTERM, false},
        {"as a response is put in place", folder.File("S001-R002.txt"), SIGTERM, true},
        {"as the record is put in place", folder.File("RESULTS-INFO.txt"), SIGINT, true},
    };
    for (const auto& c : cases) {
        for (const auto& entry : fs::directory_iterator(folder.Path())) fs::remove_all(entry.path());
        for (const auto& file : earlier) WriteTextFile(folder.File(file.first), file.second);
        ChildOptions opt = NoDisplay();
        // The library comes before the sanitizer's, which then must not
        // insist on being first.
        opt.setEnv = {std::string("LD_PRELOAD=") + ORVEX_SIGNAL_AT_RENAME,
                      "SIGNAL_AT_RENAME=" + c.target + ":" + std::to_string(c.signal),
                      std::string("ASAN_OPTIONS=") + (sanitizer ? std::string(sanitizer) + ":" : "") +
                          "verify_asan_link_order=0"};
        const ChildRun r = Run({project}, opt);
        const std::string name = c.signal == SIGINT ? "SIGINT" : "SIGTERM";
        const auto after = FolderSnapshot(folder.Path());
        EXPECT_TRUE(RunFolders(after).empty()) << c.when;
        if (!c.saved) {
            EXPECT_EQ(r.status, 128 + c.signal) << c.when << ": " << r.err;
            EXPECT_NE(r.err.find("Stopped by " + name + ": no results were saved, the project folder is as it was."),
                      std::string::npos)
                << c.when << ": " << r.err;
            EXPECT_TRUE(after == earlier) << c.when << ": the project folder changed";
            continue;
        }
        EXPECT_EQ(r.status, 0) << c.when << ": " << r.err;
        EXPECT_NE(r.err.find(name + " came in while the results were put in place: they were saved whole."),
                  std::string::npos)
            << c.when << ": " << r.err;
        EXPECT_NE(r.out.find("Processing Time: "), std::string::npos) << c.when;
        // The new set, whole, with its record: every file is the run's.
        const size_t rays = r.out.find("NumRays = ");
        ASSERT_NE(rays, std::string::npos) << r.out;
        const std::string count = r.out.substr(rays + 10, r.out.find('\n', rays) - rays - 10);
        EXPECT_NE(Saved("RESULTS-INFO.txt").find("\nRAYS TRACED = " + count + " OF " + count + "\n"), std::string::npos)
            << c.when << ": " << Saved("RESULTS-INFO.txt");
        for (const char* file : kResultFiles) {
            ASSERT_EQ(after.count(file), 1u) << c.when << ": " << file;
            EXPECT_NE(after.at(file), earlier.at(file)) << c.when << ": " << file << " is the earlier run's";
        }
    }
}

// ---------------------------------------------------------------- the viewer on a virtual display

TEST_F(OrvexProject, DisplayViewerTakesKeysAndRedraws) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed: no display to test the viewer on";
    VirtualDisplay display(logs.Path());
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    pid_t orvex = -1;
    const std::string window = display.OpenWindow({kOrvex, "-view", project}, "^ORVEX VIEWER$", logs.Path(), &orvex);
    ChildOptions env = display.Env();
    ChildOptions viewerEnv = display.WindowEnv(logs.Path());
    ASSERT_GT(orvex, 0);
    ASSERT_FALSE(window.empty()) << "no viewer window: " << ReadTextFile(viewerEnv.stderrFile);
    EXPECT_TRUE(Exists("SIM-INFO.txt"));

    // A corner of the window shows the background.
    auto corner = [&]() { return PixelOf(display.Picture(window, logs.Path()), 5, 5); };
    auto waitFor = [&](std::array<int, 3> want) {
        std::array<int, 3> got = corner();
        for (int k = 0; k < 100 && got != want; k++) {
            PauseMs(50);
            got = corner();
        }
        return got;
    };
    const std::array<int, 3> white = {255, 255, 255}, black = {0, 0, 0};
    EXPECT_EQ(waitFor(white), white);
    auto press = [&](const char* keys) { RunChild({"xdotool", "key", "--window", window, keys}, env); };
    press("b");
    EXPECT_EQ(waitFor(black), black);
    press("b");
    EXPECT_EQ(waitFor(white), white);

    press("n");
    press("m");
    press("m");
    press("q");
    EXPECT_EQ(WaitChildBounded(orvex, 200, 50), 0) << ReadTextFile(viewerEnv.stderrFile);
    std::string out = ReadTextFile(viewerEnv.stdoutFile);
    EXPECT_NE(out.find("2 - layer WALLS\n1 - layer FLOOR\n6 - layer WALLS\n"), std::string::npos) << out;
    ASSERT_GE(out.size(), 10u);
    EXPECT_EQ(out.substr(out.size() - 10), "SalaClear\n");
}

// ---------------------------------------------------------------- the run in a terminal

// Everything the child writes to the terminal, read while it runs.
class TerminalRun {
public:
    TerminalRun(const std::vector<std::string>& argv, const std::string& workdir) {
        pid = StartInTerminal(argv, workdir, &master, &slave);
        if (pid > 0) tcgetattr(slave, &initial);
    }
    ~TerminalRun() {
        if (pid > 0 && status < 0) {
            kill(pid, SIGKILL);
            WaitChild(pid);
        }
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    // Reads for up to ms; false once the child has ended.
    bool Pump(int ms) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) text.append(buf, (size_t)n);
        }
        return !(status < 0 ? ChildEnded(pid, &status) : true);
    }
    // Reads until pred holds or the child ends (bounded).
    template <class Pred>
    bool PumpUntil(Pred pred) {
        for (int k = 0; k < 2000; k++) {
            if (pred()) return true;
            if (!Pump(20)) return pred();
        }
        return pred();
    }
    bool KeysRaw() {
        struct termios t;
        return tcgetattr(slave, &t) == 0 && !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO);
    }
    bool SettingsAsAtStart() {
        struct termios t;
        return tcgetattr(slave, &t) == 0 && t.c_lflag == initial.c_lflag && t.c_cc[VMIN] == initial.c_cc[VMIN];
    }
    pid_t pid = -1;
    int master = -1, slave = -1;
    int status = -1;
    struct termios initial;
    std::string text;
};

TEST_F(OrvexProject, TerminalRunEndsOnEscOrSignalAndRestoresTheTerminal) {
    // One thread: whenever the ESC comes, the tracer sees it after a ray,
    // so that there are responses to save.
    ScopedEnv threads("ORVEX_THREADS", "1");
    // Enough rays for a run that lasts until it is interrupted.
    std::string text = ReadTextFile(project);
    ReplaceAll(text, " 2000 ", " 2000000 ");
    WriteTextFile(project, text);

    struct Case {
        const char* how;
        int signal;  // 0: the ESC key
    } cases[] = {{"ESC", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    for (const Case& c : cases) {
        TerminalRun run({kOrvex, project}, folder.Path());
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(run.PumpUntil([&] {
            return run.text.find("Press 'ESC' key to finish") != std::string::npos && run.KeysRaw();
        })) << c.how << ": the run did not start watching the keyboard:\n" << run.text;
        if (c.signal == 0) {
            // An arrow key is no ESC.
            ASSERT_EQ(write(run.master, "\x1b[A", 3), 3);
            ASSERT_EQ(write(run.master, "\x1b", 1), 1);
        } else {
            kill(run.pid, c.signal);
        }
        run.PumpUntil([] { return false; });
        ASSERT_GE(run.status, 0) << c.how << ": still running";
        EXPECT_TRUE(run.SettingsAsAtStart()) << c.how << ": terminal left in key mode";
        if (c.signal == 0) {
            EXPECT_NE(run.text.find("\rPLEASE WAIT! CHECKING EXTERNAL WALLS ... |\rPLEASE WAIT! CHECKING EXTERNAL WALLS ... /"),
                      std::string::npos)
                << "the spinner animates a terminal";
            EXPECT_EQ(run.status, 0) << run.text;
            EXPECT_NE(run.text.find("Room Cleared."), std::string::npos) << run.text;
            EXPECT_NE(run.text.find("Processing Time: "), std::string::npos);
        } else {
            EXPECT_EQ(run.status, 128 + c.signal) << c.how;
        }
    }
}

namespace {

// The ray numbers of the tracer's progress lines ("\r... % - SOURCE ... -
// RAY = n - ..."), in the order written.
std::vector<unsigned> ProgressRays(const std::string& out) {
    std::vector<unsigned> rays;
    for (size_t at = out.find("\r"); at != std::string::npos; at = out.find("\r", at + 1)) {
        const size_t end = out.find_first_of("\r\n", at + 1);
        const std::string line = out.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        const size_t ray = line.find(" - RAY = ");
        if (line.find(" % - SOURCE ") != std::string::npos && ray != std::string::npos)
            rays.push_back((unsigned)std::stoul(line.substr(ray + 9)));
    }
    return rays;
}

}  // namespace

// On a terminal the tracer's progress line shows while the tracing goes on,
// each line over the last: the user sees it before pressing ESC, and the
// ESC still finds a tracing to stop. Into a file the progress lines are
// those of every tenth of the rays, and the closing one.
TEST_F(OrvexProject, TheProgressLineShowsOnATerminalWhileTheTracingGoesOn) {
    ScopedEnv threads("ORVEX_THREADS", "1");
    {
        const ChildRun r = Run({project});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<unsigned> rays = ProgressRays(r.out);
        ASSERT_GE(rays.size(), 11u) << r.out;
        for (size_t k = 0; k + 1 < rays.size(); k++) EXPECT_EQ(rays[k], k * rays[1]) << "line " << k;
        EXPECT_GT(rays.back(), rays[rays.size() - 2]) << "the closing line";
    }
    std::string text = ReadTextFile(project);
    ReplaceAll(text, " 2000 ", " 2000000 ");
    WriteTextFile(project, text);
    TerminalRun run({kOrvex, project}, folder.Path());
    ASSERT_GT(run.pid, 0);
    // Two lines of the tracing, the second over the first.
    ASSERT_TRUE(run.PumpUntil([&] { return ProgressRays(run.text).size() >= 2 && run.KeysRaw(); })) << run.text;
    EXPECT_EQ(run.text.find("100.00 %"), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("    \r"), std::string::npos) << "a line ends where the next begins, over it";
    ASSERT_EQ(write(run.master, "\x1b", 1), 1);
    run.PumpUntil([] { return false; });
    ASSERT_EQ(run.status, 0) << run.text;
    EXPECT_NE(run.text.find("Tracing stopped after "), std::string::npos) << run.text;
}

// ESC during the tracing saves the responses of the rays traced, marked as
// partial: the console says after how many of the run's rays it stopped
// (the source's closing line does not jump to 100 %), and so do the record
// and "SIM-INFO.txt". Both replays say so and keep the mark; a whole run
// clears it.
TEST_F(OrvexProject, EscDuringTheTracingSavesResultsMarkedAsPartial) {
    ScopedEnv threads("ORVEX_THREADS", "1");  // at least one ray is traced, however soon the ESC comes
    SetSimulation("SAVE_LATE_RAYS", 1);
    const std::string whole = ReadTextFile(project);
    std::string text = whole;
    ReplaceAll(text, " 2000 ", " 2000000 ");
    WriteTextFile(project, text);
    TerminalRun run({kOrvex, project}, folder.Path());
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.PumpUntil([&] {
        return run.text.find("Press 'ESC' key to finish") != std::string::npos && run.KeysRaw();
    })) << run.text;
    ASSERT_EQ(write(run.master, "\x1b", 1), 1);
    run.PumpUntil([] { return false; });
    ASSERT_EQ(run.status, 0) << run.text;
    const size_t at = run.text.find("Tracing stopped after ");
    ASSERT_NE(at, std::string::npos) << run.text;
    unsigned long long traced = 0, planned = 0;
    ASSERT_EQ(sscanf(run.text.c_str() + at, "Tracing stopped after %llu of %llu rays", &traced, &planned), 2);
    EXPECT_EQ(planned, 1998094u);  // the geodesic rays and the two aimed at the receivers
    EXPECT_LT(traced, planned);
    EXPECT_EQ(run.text.find("100.00 %"), std::string::npos);
    const std::string counts = std::to_string(traced) + " of " + std::to_string(planned);
    const std::string partial = "The results are partial: the run was stopped after " + counts + " rays (";
    EXPECT_NE(run.text.find(partial), std::string::npos) << run.text;
    const std::string stopped = "\nRAYS TRACED = " + std::to_string(traced) + " OF " + std::to_string(planned) +
                                " (STOPPED)\n";
    EXPECT_NE(Saved("RESULTS-INFO.txt").find(stopped), std::string::npos) << Saved("RESULTS-INFO.txt");
    EXPECT_NE(Saved("SIM-INFO.txt").find("\nRUN:\n" + partial), std::string::npos) << Saved("SIM-INFO.txt");
    for (const char* replay : {"-auralize", "-rayfiles"}) {
        const ChildRun r = Run({replay, project});
        EXPECT_EQ(r.status, 0) << replay << ": " << r.err;
        EXPECT_NE(r.err.find("Warning: " + partial), std::string::npos) << replay << ": " << r.err;
        EXPECT_NE(Saved("RESULTS-INFO.txt").find(stopped), std::string::npos) << replay;
        EXPECT_NE(Saved("SIM-INFO.txt").find("\nRUN:\n" + partial), std::string::npos) << replay;
    }
    WriteTextFile(project, whole);
    const ChildRun next = Run({project});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Saved("RESULTS-INFO.txt").find("(STOPPED)"), std::string::npos) << Saved("RESULTS-INFO.txt");
    EXPECT_EQ(Saved("SIM-INFO.txt").find("RUN:"), std::string::npos);
    EXPECT_EQ(next.out.find("partial"), std::string::npos);
}

// The tests run with a cache folder of their own, and so do the programs
// they start: a folder that a killed run left there is removed by the next
// run, which says so, while folders left in the user's cache are no
// concern of the tests.
TEST_F(OrvexProject, RunsOfTheTestsUseTheTestsOwnCacheFolder) {
    const std::string cache = OwnCacheFolder::Path();
    ASSERT_FALSE(cache.empty());
    const char* named = getenv("XDG_CACHE_HOME");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(named), cache);
    EXPECT_EQ(getenv("APPDATA"), nullptr);
    EXPECT_EQ(TWorkFolder::ProductFolder(), fs::path(cache) / "orvex");
    const fs::path left = fs::path(cache) / "orvex" / "Kn1Kyq";
    fs::create_directories(left);
    WriteTextFile((left / "part.bin").string(), "left by a killed run");
    const ChildRun r = Run({project});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Removed " + left.string() + ", left by a run that could not clean up."), std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(left));
}

// The same project run with one thread and with four: every file that the
// runs write, and what they print, are the same byte for byte.
class ThreadCountRuns : public ::testing::Test {
protected:
    // Runs the project text with ORVEX_THREADS=threads in folder.
    ChildRun RunWith(const std::string& text, const TempFolder& folder, const char* threads) {
        WriteTextFile(folder.File("project.txt"), text);
        ChildOptions opt = NoDisplay();
        opt.setEnv = {std::string("ORVEX_THREADS=") + threads};
        return RunCaptured({kOrvex, folder.File("project.txt")}, logs.Path(), opt);
    }
    // Standard output without the folder and the time taken.
    static std::string Console(std::string out, const std::string& folder) {
        for (size_t p = out.find(folder); p != std::string::npos; p = out.find(folder, p)) out.replace(p, folder.size(), "F");
        const size_t time = out.find("Processing Time: ");
        if (time != std::string::npos) out.erase(time, out.find('\n', time) - time);
        return out;
    }
    void ExpectSameRun(const std::string& text, const std::vector<std::string>& mustWrite) {
        TempFolder one, four;
        const ChildRun r1 = RunWith(text, one, "1");
        const ChildRun r4 = RunWith(text, four, "4");
        ASSERT_EQ(r1.status, 0) << r1.err;
        ASSERT_EQ(r4.status, 0) << r4.err;
        EXPECT_EQ(Console(r1.out, one.Path()), Console(r4.out, four.Path()));
        EXPECT_EQ(r1.err, r4.err);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(one.Path())) names.push_back(e.path().filename().string());
        for (const std::string& name : mustWrite)
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " not written";
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(four.Path())) {
            files++;
            EXPECT_TRUE(fs::exists(one.File(e.path().filename().string()))) << e.path();
        }
        EXPECT_EQ(files, names.size());
        for (const std::string& name : names) {
            std::string a = ReadTextFile(one.File(name)), b = ReadTextFile(four.File(name));
            if (name == "SIM-INFO.txt") {  // holds the date and time of the run
                a = a.substr(a.find('\n', a.find("DATE/TIME")));
                b = b.substr(b.find('\n', b.find("DATE/TIME")));
            }
            if (name == "RESULTS-INFO.txt") {  // so does the record of the results
                a.erase(a.find("COMPUTED = "), a.find('\n', a.find("COMPUTED = ")) - a.find("COMPUTED = "));
                b.erase(b.find("COMPUTED = "), b.find('\n', b.find("COMPUTED = ")) - b.find("COMPUTED = "));
            }
            EXPECT_TRUE(a == b) << name << " differs";
        }
    }
    TempFolder logs;
};

TEST_F(ThreadCountRuns, ExampleProjectWritesTheSameFilesOnOneAndFourThreads) {
    ExpectSameRun(ReadTextFile(kShoebox), {"S001-R002.txt", "RAYS-S001-R001-EARLY.txt", "PARAMS-SALL-RALL.txt"});
}

// The artificial tail's noise comes from the project's TAIL_SEED and the
// pair: the tail is the same on any thread count, and another seed gives
// another tail.
TEST_F(ThreadCountRuns, ArtificialTailRunsWriteTheSameFilesOnOneAndFourThreads) {
    std::string text = ReadTextFile(kShoebox);
    text.replace(text.find("ARTIFICIAL_TAIL = 0"), 19, "ARTIFICIAL_TAIL = 1");
    ExpectSameRun(text, {"S001-R001.txt", "S001-R002.txt", "PARAMS-SALL-RALL.txt"});
    std::string reseeded = text;
    reseeded.insert(reseeded.find("</SIMULATION>"), "TAIL_SEED = 2\n");
    TempFolder first, second;
    ASSERT_EQ(RunWith(text, first, "4").status, 0);
    ASSERT_EQ(RunWith(reseeded, second, "4").status, 0);
    for (const char* name : {"S001-R001.txt", "S001-R002.txt"})
        EXPECT_FALSE(ReadTextFile(first.File(name)) == ReadTextFile(second.File(name))) << name;
}

TEST_F(ThreadCountRuns, DiffuseRunsOfSeveralSourcesAndReceiversWriteTheSameFilesOnOneAndFourThreads) {
    std::string base = ReadTextFile(kShoebox);
    auto set = [](std::string& text, const std::string& key, const std::string& value) {
        const size_t at = text.find(key + " = ");
        const std::string line = key + " = " + value + "\n";
        if (at != std::string::npos)
            text.replace(at, text.find('\n', at) + 1 - at, line);
        else
            text.insert(text.find("</SIMULATION>"), line);
    };
    auto insertBefore = [](std::string& text, const std::string& tag, const std::string& lines) {
        text.insert(text.find(tag), lines);
    };
    set(base, "DIFFUSE_PROCESSING", "1");
    set(base, "MAX_TIME", "0.2");
    set(base, "CLUSTER_ORDER", "2");
    base.replace(base.find(" 20000 "), 7, " 1000 ");
    insertBefore(base, "</SOURCES>", "4.5 1.0 1.6 700 0 0 90 SPEAKER NONE\n");
    insertBefore(base, "</RECEIVERS>", "1.0 3.0 1.4 0.3 0 LISTENER\n");
    // The late arrivals summed into the responses.
    ExpectSameRun(base, {"S002-R003.txt", "PARAMS-S002-R003.txt", "RAYS-S002-R003-EARLY.txt"});
    // The late arrivals, the scattered ones and the planes met on file.
    std::string saved = base;
    set(saved, "SAVE_LATE_RAYS", "1");
    set(saved, "SAVE_DIFFUSE_RAYS", "1");
    set(saved, "HIT_FILES", "1");
    set(saved, "SAVE_LOST_RAYS", "1");
    ExpectSameRun(saved, {"RAYS-S002-R003.txt", "S002-R003.txt"});
}

// The rows of a saved parameter table by name: its cells after the name.
std::map<std::string, std::vector<std::string>> TableRows(const std::string& text) {
    std::map<std::string, std::vector<std::string>> rows;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::vector<std::string> cells;
        for (size_t at = tab; at != std::string::npos;) {
            const size_t next = line.find('\t', at + 1);
            cells.push_back(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
            at = next;
        }
        rows[line.substr(0, tab)] = cells;
    }
    return rows;
}

// The text from the first line that starts with `first` to the end of the
// line after it that starts with `last`; "" when there is none.
std::string Block(const std::string& text, const std::string& first, const std::string& last) {
    const size_t from = text.find(first);
    if (from == std::string::npos) return "";
    const size_t end = text.find(last, from);
    if (end == std::string::npos) return "";
    return text.substr(from, text.find('\n', end) + 1 - from);
}

// A decay value is written only when the response holds its decay 10 dB
// below the end of its fitted stretch, C80, D50 and the centre time only
// with 80 and 50 ms of response after the direct sound and the late energy
// they need: otherwise "-" in every table, and the console and the room
// information name the values left out with a MAX_TIME that would hold them,
// or the least that could where the responses do not show how long their
// decay lasts. A decay value written from a response of T seconds reaches
// that level within it: T20 at most 2 T (30 dB of fit and margin from
// -5 dB), T30 1.5 T, T60 T / 70 * 60, EDT 3 T.
TEST_F(OrvexProject, DecayValuesTheResponseCannotHoldAreMissingAndTold) {
    const std::string base = ReadTextFile(project);
    const struct {
        const char* what;
        const char* maxTime;
        const char* rays;
        bool missing;     // some values are left out
        bool noneGiven;   // none of T20 to the centre time is given
        bool lateGiven;   // some of C80, D50 and the centre time are given
    } cases[] = {
        {"a reverberant room heard for 10 ms", "0.01", " 2000 ", true, true, false},
        // The 80 ms of C80 are there, but not the late energy it needs.
        {"a room of 1 to 3 s heard for 0.1 s", "0.1", " 2000 ", true, false, false},
        {"12 rays in a response of 0.5 s", "0.5", " 12 ", true, false, true},
        {"a response long enough", "4.0", " 2000 ", false, false, true},
    };
    const char* const kRows[] = {"T20(s)", "T30(s)", "T60(s)", "EDT(s)", "C80(dB)", "D50(%)", "CT(ms) "};
    const double kReach[] = {2.0, 1.5, 60.0 / 70.0, 3.0};  // of the four decay rows, times the length
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = base;
        const size_t at = text.find("MAX_TIME = ");
        text.replace(at, text.find('\n', at) - at, std::string("MAX_TIME = ") + c.maxTime);
        ReplaceAll(text, " 2000 ", c.rays);
        WriteTextFile(project, text);
        const ChildRun r = Run({project});
        ASSERT_EQ(r.status, 0) << r.err;
        const double seconds = std::atof(c.maxTime);
        bool anyMissing = false;
        for (const char* table : {"PARAMS-S001-R001.txt", "PARAMS-S001-R002.txt", "PARAMS-SALL-R001.txt",
                                  "PARAMS-SALL-RALL.txt"}) {
            auto rows = TableRows(Saved(table));
            for (size_t k = 0; k < 7; k++) {
                const std::vector<std::string>& cells = rows[kRows[k]];
                ASSERT_EQ(cells.size(), 10u) << table << " " << kRows[k];
                for (const std::string& cell : cells) {
                    anyMissing = anyMissing || cell == "-";
                    if (c.noneGiven || (k >= 4 && !c.lateGiven)) {
                        EXPECT_EQ(cell, "-") << table << " " << kRows[k];
                    }
                    if (k < 4 && cell != "-") {
                        EXPECT_LE(std::atof(cell.c_str()), kReach[k] * seconds + 0.01) << table << " " << kRows[k];
                    }
                }
            }
        }
        EXPECT_EQ(anyMissing, c.missing);
        const std::string told = Block(r.out, "Values written as \"-\"", "MAX_TIME = ");
        EXPECT_EQ(told.empty(), !c.missing) << r.out;
        EXPECT_EQ(Block(Saved("SIM-INFO.txt"), "Values written as \"-\"", "MAX_TIME = "), told);
        if (!c.missing) continue;
        EXPECT_NE(told.find("\n  PARAMS-S001-R001.txt: "), std::string::npos) << told;
        EXPECT_NE(told.find("\n  PARAMS-SALL-RALL.txt: "), std::string::npos) << told;
        if (c.noneGiven) {
            EXPECT_NE(told.find("PARAMS-S001-R001.txt: T20 (all), T30 (all), T60 (all), EDT (all), C80 (all), D50 (all), "
                                "CT (all)\n"),
                      std::string::npos)
                << told;
        }
        if (!c.lateGiven) {
            EXPECT_NE(told.find("C80 (all), D50 (all), CT (all)\n  PARAMS-S001-R002.txt: "), std::string::npos) << told;
            // Responses that end within the early decay do not show the rest.
            EXPECT_NE(told.find(" at least ("), std::string::npos) << told;
        }
        const size_t wanted = told.rfind("MAX_TIME = ");
        EXPECT_GT(std::atof(told.c_str() + wanted + 11), seconds) << told;
    }
}

// A receiver that no sound reached is named at the end of the run, on the
// console and in the room information, with where it may stand; a receiver
// that heard something is not. In a room without its ceiling the checks let
// through a receiver in a closed block on the floor and one behind a wall.
TEST_F(OrvexProject, AReceiverThatNothingReachedIsNamedWithWhereItMayStand) {
    std::string text = ReadTextFile(project);
    ReplaceAll(text, "4 0 0 3 0 4 3 6 4 3 6 0 3 WALLS\n", "");
    // A block of 1 x 1 x 2 m around receiver 1, of six faces.
    const char* block = "4 3.5 0.5 0 3.5 1.5 0 4.5 1.5 0 4.5 0.5 0 WALLS\n"
                        "4 3.5 0.5 2 4.5 0.5 2 4.5 1.5 2 3.5 1.5 2 WALLS\n"
                        "4 3.5 0.5 0 4.5 0.5 0 4.5 0.5 2 3.5 0.5 2 WALLS\n"
                        "4 3.5 1.5 0 3.5 1.5 2 4.5 1.5 2 4.5 1.5 0 WALLS\n"
                        "4 3.5 0.5 0 3.5 0.5 2 3.5 1.5 2 3.5 1.5 0 WALLS\n"
                        "4 4.5 0.5 0 4.5 1.5 0 4.5 1.5 2 4.5 0.5 2 WALLS\n";
    text.insert(text.find("</PLANES>"), block);
    ReplaceAll(text, "4.5 3.0 1.2 0.3 0 LISTENER\n", "8.0 2.0 1.2 0.3 0 LISTENER\n2.0 3.0 1.2 0.3 0 LISTENER\n");
    WriteTextFile(project, text);
    const ChildRun r = Run({project});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string info = Saved("SIM-INFO.txt");
    const std::string why = " was reached by nothing: no direct sound and no arrival from any source. It may stand "
                            "inside a solid, outside the room or behind closed walls.\n";
    for (const char* receiver : {"Warning: Receiver 1 at (4.00, 1.00, 1.20)", "Warning: Receiver 2 at (8.00, 2.00, 1.20)"}) {
        const std::string unreached = receiver;
        EXPECT_NE(r.out.find(unreached + why), std::string::npos) << r.out;
        EXPECT_NE(info.find(unreached + why), std::string::npos) << info;
    }
    EXPECT_EQ(r.out.find("Receiver 3 at"), std::string::npos) << r.out;
    EXPECT_EQ(info.find("Receiver 3 at"), std::string::npos) << info;
}

// A dead room (every plane absorbs 90 %, the decay over within 0.1 s): the
// early decay time over all bands is fitted from the direct sound, as in the
// bands, not from the filters' ringing before it (it read 11 s beside band
// values of 0.03 to 0.16 s). Its C80 lies beyond what rays ended 60 dB down
// resolve: "-" in every table, named as a value no MAX_TIME gives, with no
// MAX_TIME asked for it.
TEST_F(OrvexProject, ADeadRoomsEarlyDecayAndClarityAreWhatItsRaysResolve) {
    std::string text = ReadTextFile(project);
    SetMaterials(text, " 0.90 0.90 0.90 0.90 0.90 0.90 0.90 0.90 0.90 0.10\n");
    WriteTextFile(project, text);
    const ChildRun r = Run({project});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* table : {"PARAMS-S001-R001.txt", "PARAMS-S001-R002.txt", "PARAMS-SALL-RALL.txt"}) {
        auto rows = TableRows(Saved(table));
        const std::vector<std::string>& edt = rows["EDT(s)"];
        ASSERT_EQ(edt.size(), 10u) << table;
        double longest = 0.0;
        for (size_t b = 0; b < 9; b++) longest = std::max(longest, std::atof(edt[b].c_str()));
        ASSERT_NE(edt[9], "-") << table;
        EXPECT_LE(std::atof(edt[9].c_str()), longest) << table;
        for (const std::string& cell : rows["C80(dB)"]) EXPECT_EQ(cell, "-") << table;
        for (const std::string& cell : rows["D50(%)"]) EXPECT_NE(cell, "-") << table;
    }
    EXPECT_EQ(r.out.find("Values written as \"-\""), std::string::npos) << r.out;
    const std::string told = Block(r.out, "No MAX_TIME gives these values", "  PARAMS-SALL-RALL.txt: ");
    EXPECT_NE(told.find("\n  PARAMS-S001-R001.txt: C80 (all)\n"), std::string::npos) << r.out;
    EXPECT_NE(told.find("\n  PARAMS-SALL-RALL.txt: C80 (all)\n"), std::string::npos) << r.out;
    EXPECT_NE(Saved("SIM-INFO.txt").find(told), std::string::npos);
}

// SPL(dir) is the level of the direct sound as the table's SPL is that of
// the whole response: where nothing but the direct sound arrives (every
// plane absorbs all), the two agree, and the console tells the figure of
// the table. The combined tables hold no direct sound of their own: "-" for
// its level and for the rays expected.
TEST_F(OrvexProject, DirectSoundLevelIsTheTablesLevelOfTheDirectSound) {
    const std::string base = ReadTextFile(project);
    for (bool anechoic : {true, false}) {
        SCOPED_TRACE(anechoic ? "every plane absorbs all" : "the example's room");
        std::string text = base;
        if (anechoic) SetMaterials(text, " 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 0.10\n");
        WriteTextFile(project, text);
        const ChildRun r = Run({project});
        ASSERT_EQ(r.status, 0) << r.err;
        size_t told = 0;
        for (const char* table : {"PARAMS-S001-R001.txt", "PARAMS-S001-R002.txt"}) {
            const std::string saved = Saved(table);
            const size_t at = saved.find("SPL(dir): ");
            ASSERT_NE(at, std::string::npos) << saved;
            const double direct = std::atof(saved.c_str() + at + 10);
            const double whole = std::atof(TableRows(saved)["SPL(dB)"].back().c_str());
            if (anechoic) {
                EXPECT_NEAR(direct, whole, 0.05) << table;
            } else {
                EXPECT_LT(direct, whole - 3.0) << table;
            }
            // The console says it in the order of the pairs.
            told = r.out.find("Direct Sound: SPL(dir): ", told);
            ASSERT_NE(told, std::string::npos) << r.out;
            const std::string figure = saved.substr(at + 10, saved.find('\n', at) - at - 10);
            EXPECT_EQ(r.out.substr(told + 24, figure.size() + 1), figure + "\n") << table;
            told++;
        }
        for (const char* table : {"PARAMS-SALL-R001.txt", "PARAMS-SALL-RALL.txt"}) {
            const std::string saved = Saved(table);
            EXPECT_NE(saved.find(",  SPL(dir): -\nExpected NumRays: -\n"), std::string::npos) << table << "\n" << saved;
        }
    }
}

}  // namespace
