// The console program run as a child process: usage and exit codes, the
// modes on the example project and a small DXF drawing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "EngineSteps.h"
#include "ProjectFiles.h"
#include "TRoom.h"

namespace fs = std::filesystem;

namespace {

const std::string kOrvex = std::string(ORVEX_BINARY_DIR) + "/Orvex";
const std::string kShoebox = std::string(ORVEX_SOURCE_DIR) + "/examples/shoebox/shoebox.txt";
const std::string kBoxDrawing = std::string(ORVEX_TEST_DATA) + "/dxf/box_room.dxf";

const bool kRunBuilt = IsBuilt<TRoom>(ORVEX_ROOM_STEP(r.StartSimulation()));
const bool kSavingBuilt = IsBuilt<TRoom>(ORVEX_ROOM_STEP(r.SaveResults()));
const bool kReplayBuilt = IsBuilt<TRoom>(ORVEX_ROOM_STEP(r.CreateResultsForRaysFiles())) &&
                          IsBuilt<TRoom>(ORVEX_ROOM_STEP(r.CalculateResponsesFromRayFiles())) &&
                          IsBuilt<TRoom>(ORVEX_ROOM_STEP(r.ReadResultFromFiles())) && kSavingBuilt;

ChildOptions NoDisplay() {
    ChildOptions o;
    o.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    return o;
}

// A copy of the example project in a fresh folder, with fewer rays.
class OrvexProject : public ::testing::Test {
protected:
    void SetUp() override {
        std::string text = ReadTextFile(kShoebox);
        ASSERT_FALSE(text.empty());
        ReplaceAll(text, " 20000 ", " 2000 ");
        project = folder.File("shoebox.txt");
        WriteTextFile(project, text);
    }
    static void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
        for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    }
    ChildRun Run(const std::vector<std::string>& args, ChildOptions opt = NoDisplay()) {
        std::vector<std::string> argv = {kOrvex};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCaptured(argv, logs.Path(), opt);
    }
    bool Exists(const std::string& name) const { return fs::exists(folder.File(name)); }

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
    EXPECT_TRUE(std::regex_match(build, std::regex("ORVEX - Version compiled on [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} "
                                                   "\\([0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\)\n")))
        << build;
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
        ChildRun r = Run({arg, project}, NoDisplay());
        EXPECT_EQ(r.status, 1) << arg;
        EXPECT_NE(r.err.find(std::string("Cannot open ") + arg), std::string::npos) << r.err;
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
}

TEST_F(OrvexProject, Dxf2TxtWritesTheProjectFileThenNeedsADisplay) {
    const std::string out = folder.File("box.txt");
    ChildRun r = Run({"-dxf2txt", kBoxDrawing, out});
    std::string text = ReadTextFile(out);
    for (const char* section : {"<LAYERS::PLANE>", "<PLANES>", "<SOURCES>", "<RECEIVERS>", "<SIMULATION>",
                                "SAVE_LATE_RAYS = 0", "DEFAULT_MAT 0.50 0.55"})
        EXPECT_NE(text.find(section), std::string::npos) << section;
    EXPECT_TRUE(Exists("SIM-INFO.txt"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The viewer needs a graphical display"), std::string::npos) << r.err;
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

TEST_F(OrvexProject, RunTracesOnTheWorkerAndReportsWhatItCouldNotDo) {
    ChildRun r = Run({project});
    if (!kRunBuilt) {
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("Running a simulation: not available in this build yet"), std::string::npos) << r.err;
        return;
    }
    EXPECT_NE(r.out.find("Press 'ESC' key to finish (interrupt) simulation.\n"), std::string::npos);
    EXPECT_NE(r.out.find("Room Cleared.\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Processing Time: [0-9]{2,}:[0-5][0-9]:[0-5][0-9] \\(H:M:S\\)\n")));
    EXPECT_TRUE(Exists("SIM-INFO.txt"));
    if (!kSavingBuilt) {
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("Saving the results: not available in this build yet"), std::string::npos) << r.err;
        return;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* name : {"S001-R001.txt", "S001-R002.txt", "PARAMS-S001-R001.txt", "PARAMS-SALL-R001.txt",
                             "PARAMS-SALL-RALL.txt"})
        EXPECT_TRUE(Exists(name)) << name;
}

TEST_F(OrvexProject, ReplaysKeepTheSavedRayFiles) {
    const std::string rays = folder.File("RAYS-S001-R001.txt");
    const std::string early = folder.File("EARLY-RAYS-S001-R001.txt");
    WriteTextFile(rays, "saved late rays\n");
    WriteTextFile(early, "saved early rays\n");
    for (const char* mode : {"-auralize", "-rayfiles"}) {
        ChildRun r = Run({mode, project});
        if (!kReplayBuilt) {
            EXPECT_EQ(r.status, 2) << mode;
            EXPECT_NE(r.err.find("not available in this build yet"), std::string::npos) << r.err;
        }
        EXPECT_EQ(ReadTextFile(rays), "saved late rays\n") << mode;
        EXPECT_EQ(ReadTextFile(early), "saved early rays\n") << mode;
    }
}

}  // namespace
