/*
 * Exercises the loading of text project files into a TRoom, from single readers called one by one
 * up to LoadWholeProject and TRoom::Load with its kinds of parts. Each test writes a small project
 * into the fixture's temporary folder, captures standard output around the load, and checks the
 * room's counts and fields together with the messages read back from the fixture's ErrorLog. Most
 * texts start from Project(), whose settings fill the first eight lines, so item sections open on
 * the file's ninth line and the expected "Line N of" prefixes follow from that count. Loads that
 * end raise TLoadError, whose message must equal the last one logged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ConfigText.h"
#include "DAFFWriter.h"
#include "ProjectFiles.h"
#include "RoomLoading.h"
#include "TextLines.h"
#include "TRoom.h"
#include "util.h"

namespace {

// The full reference project shared by several tests; LoadsEverySection spells out what it must
// yield: two materials, three plane layers, six planes, three directivities, two sources and two
// receivers.
const std::string kFull = std::string(ORVEX_TEST_DATA) + "/room/full.txt";

// A settings block with every key, then the given sections.
std::string Project(const std::string& sections) {
    return "<ENVIRONMENT>\nTEMPERATURE = 20\n</ENVIRONMENT>\n<SIMULATION>\nMAX_TIME = 1\nAURALIZATION = 1\n"
           "CLUSTER_ORDER = 1\n</SIMULATION>\n" +
           sections;
}

const char* kScene =
    "<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n</MATERIALS>\n"
    "<LAYERS::PLANE>\nL M\n</LAYERS::PLANE>\n"
    "<LAYERS::SOURCE>\nS OMNI 0 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n"
    "<LAYERS::RECEIVER>\nR OMNI\n</LAYERS::RECEIVER>\n";

// Each test gets its own temporary folder, error log and room. Inside loops the log is cleared by
// hand, so every case sees only the messages of its own load.
class LoadTest : public testing::Test {
protected:
    TempFolder dir;
    ErrorLog log;
    TRoom room;
    // Writes the text under the temporary folder and returns the full path. With the default name
    // every call overwrites the same project.txt: loops rely on this to replace the previous case,
    // and the held-text test uses it to change the file while a load is running.
    std::string Write(const std::string& text, const std::string& name = "project.txt") {
        std::string path = dir.File(name);
        WriteTextFile(path, text);
        return path;
    }
};

}  // namespace

// Runs the whole-project check twice, with the file as stored and with every line end turned into
// CR LF, so both forms must give the same room.
class WholeProject : public LoadTest, public testing::WithParamInterface<bool> {};

TEST_P(WholeProject, LoadsEverySection) {
    std::string text = ReadTextFile(kFull);
    std::string file = Write(GetParam() ? WithCrLf(text) : text);
    LoadWholeProject(room, file);
    // gtest evaluates the streamed front() only when the expectation fails, that is only when the
    // log holds at least one message.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();

    // The path given to the load is split into the folder and the bare file name.
    EXPECT_EQ(room.ProjectFolder, dir.Path());
    EXPECT_EQ(room.ProjectName, "project.txt");
    EXPECT_EQ(room.Temperature, 23.5);
    // The expected speeds of sound in these tests, 343.4 m/s at 20 degrees, 345.5 at 23.5 and
    // 330.8 at -1, all fit 331.4 + 0.6 * T.
    EXPECT_EQ(room.VSound, 345.5f);
    EXPECT_EQ(room.Pressure, 1.0);
    EXPECT_EQ(room.Humidity, 55.0);
    EXPECT_EQ(room.FSample, 48000.0f);
    // 72000 samples at 48000 Hz is 1.5 s; the default elsewhere, 88200, is 2.0 s at 44100 Hz.
    EXPECT_EQ(room.MaxLength, 72000u);
    EXPECT_EQ(room.StopDecay, -70.0f);
    EXPECT_EQ(room.MaxRayTracReflections, 30);
    EXPECT_EQ(room.SaveLateRaysFlag, 1u);
    EXPECT_EQ(room.DiffuseProcessing, 1u);
    EXPECT_EQ(room.SaveDiffuseRaysFlag, 0u);
    EXPECT_TRUE(room.ArtificialTailFlag);
    EXPECT_TRUE(room.AuralizationFlag);
    EXPECT_EQ(room.ClusterOrderGlobal, 2);
    EXPECT_EQ(room.HitFilesFlag, 1u);
    EXPECT_EQ(room.SaveLostRays, 0u);
    EXPECT_EQ(room.ForceVolumeFlag, 1);
    EXPECT_EQ(room.Volume, 60.0);
    EXPECT_FALSE(room.ModalFlag);
    EXPECT_EQ(room.TailSeed, 4000000007u);
    // Air absorption of the highest band must exceed that of the lowest.
    EXPECT_GT(room.AirAbs[8], room.AirAbs[0]);

    ASSERT_EQ(room.NumMaterials, 2u);
    EXPECT_EQ(room.material[1]->nome, "CARPET");
    EXPECT_EQ(room.material[1]->abs[8], 0.999f);
    EXPECT_EQ(room.material[1]->abs[3], 0.4f);
    // A material line holds nine absorption values and one scattering value, and that single
    // scattering value fills all nine entries of dif.
    for (int b = 0; b < 9; b++) EXPECT_EQ(room.material[1]->dif[b], 0.3f);

    ASSERT_EQ(room.NumPlaneLayers, 3u);
    // Expected name, material index, colour and plane count of each plane layer. SPARE has no
    // planes and is still kept as a layer.
    struct {
        const char* name;
        int mat, r, g, b;
        unsigned planes;
    } layers[] = {{"WALLS", 0, 100, 110, 120, 5}, {"FLOOR", 1, 10, 20, 30, 1}, {"SPARE", 0, 200, 200, 200, 0}};
    for (unsigned i = 0; i < 3; i++) {
        EXPECT_EQ(room.planeLayer[i].nome, layers[i].name);
        EXPECT_EQ(room.planeLayer[i].MatID, layers[i].mat) << i;
        EXPECT_EQ(room.planeLayer[i].cor[0], layers[i].r) << i;
        EXPECT_EQ(room.planeLayer[i].cor[1], layers[i].g) << i;
        EXPECT_EQ(room.planeLayer[i].cor[2], layers[i].b) << i;
        EXPECT_EQ(room.planeLayer[i].NumPlanes, layers[i].planes) << i;
    }
    // plane[0] lies in FLOOR (layer 1) and plane[5] in WALLS (layer 0), matching FLOOR's single
    // plane and WALLS's five.
    ASSERT_EQ(room.NumPlanes, 6u);
    EXPECT_EQ(room.plane[0]->LayerID, 1);
    EXPECT_EQ(room.plane[5]->LayerID, 0);
    EXPECT_EQ(room.plane[0]->NumVert, 4u);
    EXPECT_EQ(room.plane[3]->GetVertex(2), TPoint3D::Make(4, 5, 3));

    ASSERT_EQ(room.NumDirectivities, 3u);
    ASSERT_EQ(room.NumSourceLayers, 2u);
    EXPECT_STREQ(room.sourceLayer[1]->GetLayerName(), "LOUD");
    EXPECT_STREQ(room.sourceLayer[1]->GetDirPatternName(), "HYPERCARD");
    // Band levels are stored as power ratios, 10^(dB/10): 10 dB gives 10 and 0 dB gives 1, as 6 dB
    // gives 10^0.6 and 60 dB gives 10^6 in the tests further down.
    EXPECT_FLOAT_EQ(room.sourceLayer[1]->spectrum[0], 10.0f);
    EXPECT_FLOAT_EQ(room.sourceLayer[0]->spectrum[8], 1.0f);

    ASSERT_EQ(room.NumSources, 2u);
    // The source's directivity must be the very object its layer holds, compared by pointer and
    // not by contents.
    const TSource* s = room.source[1];
    EXPECT_EQ(s->Position, TPoint3D::Make(2.5, 3, 1.2));
    EXPECT_EQ(s->NumberOfRays, 42u);
    EXPECT_EQ(s->AzimRotation, 90.0f);
    EXPECT_EQ(s->ElevRotation, 10.0f);
    EXPECT_NEAR(s->GetSPL(), 85.0f, 0.02f);
    EXPECT_EQ(s->LayerID, 1);
    EXPECT_EQ(s->directivity, room.sourceLayer[1]->GetDirectivity());
    EXPECT_EQ(s->SoundFile, "NONE");
    EXPECT_STREQ(s->Name, "src 02");
    // The first source has its own ray count, so each source line sets its count separately.
    EXPECT_EQ(room.source[0]->NumberOfRays, 1002u);

    ASSERT_EQ(room.NumReceiverLayers, 2u);
    ASSERT_EQ(room.NumReceivers, 2u);
    const TReceiver* r = room.receiver[1];
    EXPECT_EQ(r->Position, TPoint3D::Make(1, 4, 1.2));
    // 0.2 m is the lower end of the receiver radius range and is kept as written, without any
    // limiting message.
    EXPECT_EQ(r->Radius, 0.2);
    EXPECT_EQ(r->AzimRotation, 45.0);
    EXPECT_EQ(r->LayerID, 1);
    // For a named pattern rather than a file, GetDaffFile gives the pattern's name.
    EXPECT_STREQ(r->GetDaffFile(), "CARDIOID");
    EXPECT_STREQ(r->Name, "rec 02");
}

// Names the two instances Lf and CrLf in the test output.
INSTANTIATE_TEST_SUITE_P(LineEnds, WholeProject, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "CrLf" : "Lf"; });

TEST_F(LoadTest, MissingSettingsTakeTheirDefaults) {
    // An empty ENVIRONMENT section and no SIMULATION section at all: each setting must take its
    // default and print a line saying so.
    std::string file = Write("<ENVIRONMENT>\n</ENVIRONMENT>\n");
    testing::internal::CaptureStdout();
    room.EnviromentSetupTXT(file.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    for (const char* line :
         {"Setting TEMPERATURE = 20 (default)\n", "Tag HUMIDITY not found on section ENVIRONMENT.\n",
          "Setting HUMIDITY = 40 (default)\n", "Section SIMULATION not found on config file.\n",
          "Setting SAMPLE_RATE = 44100 (default)\n", "Setting MAX_TIME = 2.0 (default)\n",
          "Setting MAX_RAYTRAC_REF = -1 (default)\n", "Setting ARTIFICIAL_TAIL = 0 (default=OFF)\n",
          "CLUSTER_ORDER not defined!\nAutomatic value will be set during simulation.\n",
          "Setting AURALIZATION On (default)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // Nothing about diffuse processing is printed when its key is absent.
    EXPECT_EQ(out.find("Diffuse Processing"), std::string::npos);
    EXPECT_EQ(room.Temperature, 20.0);
    EXPECT_FLOAT_EQ(room.VSound, 343.4f);
    EXPECT_EQ(room.Humidity, 40.0);
    EXPECT_EQ(room.StopDecay, -60.0f);
    // 88200 samples is the default MAX_TIME of 2.0 s at the default 44100 Hz.
    EXPECT_EQ(room.MaxLength, 88200u);
    EXPECT_EQ(room.MaxRayTracReflections, -1);
    // -1 leaves the cluster order to be chosen during the simulation, as the printed line
    // announces.
    EXPECT_EQ(room.ClusterOrderGlobal, -1);
    EXPECT_TRUE(room.AuralizationFlag);
    EXPECT_EQ(room.SaveLostRays, 1u);
    EXPECT_EQ(room.ForceVolumeFlag, 0);
    // The printed default seed is 1, and kDefaultTailSeed must match it.
    EXPECT_EQ(room.TailSeed, TRoom::kDefaultTailSeed);
    EXPECT_NE(out.find("Setting TAIL_SEED = 1 (default)\n"), std::string::npos);
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(LoadTest, UnusableSettingsAreReportedWithTheirLine) {
    // The line stands in its own section: line 2 for the environment keys,
    // line 4 for the simulation keys.
    struct Case {
        const char* line;
        int fileLine;
    } cases[] = {
        {"MAX_TIME = 0", 4},        {"MAX_TIME = -3", 4}, {"MAX_TIME = 1e30", 4},     {"SAMPLE_RATE = 22050", 4},
        {"SAMPLE_RATE = 0", 4},     {"TEMPERATURE =", 2}, {"TEMPERATURE = warm", 2}, {"TEMPERATURE", 2},
        // Samples that would not fit the length, and less than one sample.
        {"MAX_TIME = 97391.55", 4}, {"MAX_TIME = 0.00001", 4},
        // -1 where it is no legal value: refused as such, not taken for a missing key.
        {"MAX_TIME = -1", 4},       {"SAMPLE_RATE = -1", 4}, {"PRESSURE = -1", 2},     {"PRESSURE = 0", 2},
        {"HUMIDITY = -1", 2},       {"HUMIDITY = 100.5", 2}, {"TEMPERATURE = -300", 2},
    };
    // Each case writes a fresh file holding only the one line in its section and reads only the
    // settings. Every setting must keep its default, and exactly one message must name the line as
    // ignored.
    for (const Case& c : cases) {
        log.Clear();
        TRoom r;
        // For example MAX_TIME = 97391.55 at 44100 Hz would be 4294967355 samples, just over 2^32
        // - 1 = 4294967295, and MAX_TIME = 0.00001 is only 0.441 of a sample.
        const bool environment = c.fileLine == 2;
        std::string file = Write(std::string("<ENVIRONMENT>\n") + (environment ? c.line + std::string("\n") : "") +
                                 "</ENVIRONMENT>\n<SIMULATION>\n" + (environment ? "" : c.line + std::string("\n")) +
                                 "</SIMULATION>\n");
        testing::internal::CaptureStdout();
        r.EnviromentSetupTXT(file.c_str());
        testing::internal::GetCapturedStdout();
        // Only defaults are expected, MaxLength included, even though it depends on both MAX_TIME
        // and SAMPLE_RATE: a refused value must not reach any field.
        EXPECT_EQ(r.MaxLength, 88200u) << c.line;
        EXPECT_EQ(r.FSample, 44100.0f) << c.line;
        EXPECT_EQ(r.Temperature, 20.0) << c.line;
        EXPECT_EQ(r.Pressure, 1.0) << c.line;
        EXPECT_EQ(r.Humidity, 40.0) << c.line;
        ASSERT_EQ(log.Messages().size(), 1u) << c.line;
        // The message must name the full path and the file line worked out for the case.
        std::string where = "Line " + std::to_string(c.fileLine) + " of " + file + " ignored";
        EXPECT_NE(log.Messages()[0].find(where), std::string::npos) << log.Messages()[0];
    }
}

TEST_F(LoadTest, IntegerSettingsOutsideTheirTypeAreRefusedWithTheirLine) {
    struct Case {
        const char* line;
        // Reads the setting as a double, so one table can hold signed, unsigned and bool members.
        std::function<double(const TRoom&)> field;
        double expected;  // the default
    } cases[] = {
        {"MAX_RAYTRAC_REF = 5555555555", [](const TRoom& r) { return r.MaxRayTracReflections; }, -1},
        {"MAX_RAYTRAC_REF = -5555555555", [](const TRoom& r) { return r.MaxRayTracReflections; }, -1},
        {"ARTIFICIAL_TAIL = 1e12", [](const TRoom& r) { return r.ArtificialTailFlag; }, 0},
        {"CLUSTER_ORDER = 3e9", [](const TRoom& r) { return r.ClusterOrderGlobal; }, -1},
        {"HIT_FILES = 5e9", [](const TRoom& r) { return r.HitFilesFlag; }, 0},
        {"SAVE_LATE_RAYS = 5e9", [](const TRoom& r) { return r.SaveLateRaysFlag; }, 0},
        {"SAVE_DIFFUSE_RAYS = 5e9", [](const TRoom& r) { return r.SaveDiffuseRaysFlag; }, 0},
        {"SAVE_LOST_RAYS = 5e9", [](const TRoom& r) { return r.SaveLostRays; }, 1},
        {"DIFFUSE_PROCESSING = 5e9", [](const TRoom& r) { return r.DiffuseProcessing; }, 0},
        // The switches and counts kept unsigned take no negative value.
        {"HIT_FILES = -1", [](const TRoom& r) { return r.HitFilesFlag; }, 0},
        {"SAVE_LOST_RAYS = -1", [](const TRoom& r) { return r.SaveLostRays; }, 1},
        {"DIFFUSE_PROCESSING = -2", [](const TRoom& r) { return r.DiffuseProcessing; }, 0},
    };
    for (const Case& c : cases) {
        log.Clear();
        TRoom r;
        std::string file = Write(std::string("<SIMULATION>\nAURALIZATION = 0\n") + c.line + "\n</SIMULATION>\n");
        testing::internal::CaptureStdout();
        r.EnviromentSetupTXT(file.c_str());
        testing::internal::GetCapturedStdout();
        // A refused value leaves the default in place: -1 for the signed settings, 0 for most
        // switches and 1 for SAVE_LOST_RAYS.
        EXPECT_EQ(c.field(r), c.expected) << c.line;
        ASSERT_EQ(log.Messages().size(), 1u) << c.line;
        EXPECT_NE(log.Messages()[0].find("Line 3 of " + file + " ignored"), std::string::npos) << log.Messages()[0];
        EXPECT_NE(log.Messages()[0].find("out of range"), std::string::npos) << log.Messages()[0];
    }
    // The largest values of the types are taken.
    std::string file = Write("<SIMULATION>\nMAX_RAYTRAC_REF = 2147483520\nHIT_FILES = 4294967040\n</SIMULATION>\n");
    TRoom r;
    testing::internal::CaptureStdout();
    r.EnviromentSetupTXT(file.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.MaxRayTracReflections, 2147483520);
    EXPECT_EQ(r.HitFilesFlag, 4294967040u);
}

// -1 is a value like any other: a present setting keeps it, and saving
// writes it back; only a missing key takes the default.
TEST_F(LoadTest, PresentSettingsKeepMinusOneAndSaveItBack) {
    const std::string file = Write(
        "<ENVIRONMENT>\nTEMPERATURE = -1.0\n</ENVIRONMENT>\n<SIMULATION>\nSTOP_DECAY = -1\nMAX_RAYTRAC_REF = -1\n"
        "ARTIFICIAL_TAIL = -1\nMODAL_SIM = -1\nAURALIZATION = -1\nCLUSTER_ORDER = -1\nTAIL_SEED = 0\n</SIMULATION>\n");
    // What both the first load and the reload of the saved file must give. A STOP_DECAY of -1 is
    // allowed, since only 0 dB and above is refused.
    auto check = [](const TRoom& r, const std::string& what) {
        EXPECT_EQ(r.Temperature, -1.0) << what;
        EXPECT_FLOAT_EQ(r.VSound, 330.8f) << what;
        EXPECT_EQ(r.StopDecay, -1.0f) << what;
        EXPECT_EQ(r.MaxRayTracReflections, -1) << what;
        EXPECT_TRUE(r.ArtificialTailFlag) << what << ": a switch is on when not 0";
        EXPECT_TRUE(r.ModalFlag) << what;
        EXPECT_TRUE(r.AuralizationFlag) << what;
        EXPECT_EQ(r.ClusterOrderGlobal, -1) << what;
        EXPECT_EQ(r.TailSeed, 0u) << what;
    };
    testing::internal::CaptureStdout();
    room.EnviromentSetupTXT(file.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    check(room, "loaded");
    // None of these keys is missing, so none may print its default line. A missing TAIL_SEED would
    // print a default line too.
    for (const char* defaulted : {"TEMPERATURE = 20 (default)", "STOP_DECAY = -60 (default)",
                                  "ARTIFICIAL_TAIL = 0 (default=OFF)", "AURALIZATION On (default)", "TAIL_SEED"})
        EXPECT_EQ(out.find(defaulted), std::string::npos) << defaulted;
    // The tail switch is echoed with its written value -1, not rewritten as 1.
    EXPECT_NE(out.find("ARTIFICIAL_TAIL = -1\n"), std::string::npos) << out;

    const std::string saved = dir.File("saved.txt");
    // An empty file is created before SaveSetup writes the settings into it.
    WriteTextFile(saved, "");
    room.SaveSetup(saved.c_str());
    const std::string text = ReadTextFile(saved);
    // -1 and 0 must be written back as such, and TEMPERATURE keeps its one decimal.
    for (const char* line : {"TEMPERATURE = -1.0\n", "STOP_DECAY = -1\n", "MAX_RAYTRAC_REF = -1\n", "TAIL_SEED = 0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    TRoom back;
    testing::internal::CaptureStdout();
    back.EnviromentSetupTXT(saved.c_str());
    testing::internal::GetCapturedStdout();
    check(back, "saved and read again");
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
}

// The tail seed is read whole (a float would round most seeds above 2^24);
// what is not a whole number from 0 to 2^32 - 1 is refused with its line.
TEST_F(LoadTest, TailSeedIsAWholeNumberReadExactly) {
    // 16777217 is 2^24 + 1, the smallest whole number a float cannot hold, so a correct result
    // shows the seed does not pass through a float. 4294967296 is 2^32, one past the range.
    const struct {
        const char* value;
        unsigned int seed;
        bool refused;
    } cases[] = {{"4294967295", 4294967295u, false}, {"16777217", 16777217u, false}, {"0", 0u, false},
                 {"-1", TRoom::kDefaultTailSeed, true}, {"4294967296", TRoom::kDefaultTailSeed, true},
                 {"2.5", TRoom::kDefaultTailSeed, true}, {"many", TRoom::kDefaultTailSeed, true}};
    for (const auto& c : cases) {
        log.Clear();
        TRoom r;
        // The seed is set to 12345 first, so a refused value must reset it to kDefaultTailSeed and
        // cannot just leave whatever was there.
        r.TailSeed = 12345;
        const std::string file = Write(std::string("<SIMULATION>\nAURALIZATION = 0\nTAIL_SEED = ") + c.value +
                                       "\n</SIMULATION>\n");
        testing::internal::CaptureStdout();
        r.EnviromentSetupTXT(file.c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.TailSeed, c.seed) << c.value;
        EXPECT_EQ(log.Messages().size(), c.refused ? 1u : 0u) << c.value;
        if (c.refused && !log.Messages().empty()) {
            EXPECT_NE(log.Messages()[0].find("Line 3 of " + file + " ignored"), std::string::npos) << log.Messages()[0];
        }
    }
}

// Any run of blanks and tabs separates the items of a line, in every
// section, and blanks before the first item or after the last separate
// nothing: a project written in aligned columns is the project written
// with single blanks, and saves as that one does.
TEST_F(LoadTest, AnyRunOfBlanksAndTabsSeparatesItemsInEverySection) {
    const std::string plain = ReadTextFile(kFull);
    const char* const runs[] = {"  ", "\t", " \t ", "\t\t", "      ", "\t "};
    std::string aligned;
    size_t k = 0;
    bool inSection = false;
    // Builds the aligned text from the full project. Lines outside sections, tags and empty lines
    // are copied unchanged. Inside a section every blank becomes one of six runs of blanks and
    // tabs, and one more run goes before the first item and after the last.
    for (const std::string& line : TextLines(plain)) {
        const bool tag = !line.empty() && line[0] == '<';
        if (tag) inSection = line[1] != '/';
        if (!inSection || tag || line.empty()) {
            aligned += line + "\n";
            continue;
        }
        // k keeps counting across lines, so the chosen runs rotate through all six patterns over
        // the whole file and do not restart on each line.
        std::string out = runs[k++ % 6];
        for (char c : line) out += c == ' ' ? std::string(runs[k++ % 6]) : std::string(1, c);
        aligned += out + runs[k++ % 6] + "\n";
    }
    // Checks the input itself: the CARPET line must have come out with both a tab and a double
    // blank in its first 40 characters. Otherwise the two texts could differ too little to prove
    // anything.
    const std::string carpet = aligned.substr(aligned.find("CARPET"), 40);
    ASSERT_TRUE(carpet.find('\t') != std::string::npos && carpet.find("  ") != std::string::npos) << carpet;

    std::string saved[2];
    const std::string inputs[2] = {plain, aligned};
    // Both texts are loaded and then saved with SaveRoom. The saved files must match character for
    // character, so the runs leave no trace in what was loaded.
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i == 0 ? "single blanks" : "aligned columns");
        log.Clear();
        const std::string file = Write(inputs[i], i == 0 ? "plain.txt" : "aligned.txt");
        TRoom r;
        testing::internal::CaptureStdout();
        LoadWholeProject(r, file);
        const std::string out = dir.File(i == 0 ? "plain-saved.txt" : "aligned-saved.txt");
        EXPECT_TRUE(r.SaveRoom(out.c_str()));
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
        EXPECT_EQ(r.NumMaterials, 2u);
        EXPECT_EQ(r.NumPlanes, 6u);
        EXPECT_EQ(r.NumSources, 2u);
        EXPECT_EQ(r.NumReceivers, 2u);
        saved[i] = ReadTextFile(out);
    }
    EXPECT_EQ(saved[1], saved[0]);
}

// A line of the wrong item count, written with runs of blanks and tabs, is
// counted by its items, and its message names its line in the file (and
// beside it, where it says so, its line within the section).
TEST_F(LoadTest, AWrongLineIsCountedByItsItemsAndNamedByItsFileLine) {
    struct Case {
        const char* section;
        const char* goodLine;
        const char* badLine;  // the section's second line: line 11 of the file, line 2 of the section
        const char* message;
    } cases[] = {
        {"MATERIALS", "M\t0.1  0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1  0.1", "N  0.2\t\t0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2",
         "wrong number of parameters on MATERIALS section, line 2.\nShould be 11 instead of 10 items."},
        {"LAYERS::PLANE", "L\tM", "B   M\t1  2", "wrong number of parameters (4) for LAYERS:PLANE section line 2"},
        {"LAYERS::SOURCE", "S  OMNI\t0 0 0 0 0 0 0 0 0", "B\tCARDIOID  3 3 3 3 3 3 3 3",
         "wrong number of parameters (10) for SOURCE LAYER B"},
        {"LAYERS::RECEIVER", "R\t\tOMNI", "R2  OMNI \t extra",
         "wrong number of parameters (3) for LAYERS:RECEIVER section line 2.\nShould be 2 items."},
        {"SOURCES", "1  1\t1 1000 0 0 90 S", "1 1  1\t1000   0 0 S", "wrong number of parameters reading source 2!"},
        {"SOURCES", "1  1\t1 1000 0 0 90 S", "1 1  1\t1000   0 0 90  Q",
         "Layer [Q] associated to source [2] is not defined"},
        {"RECEIVERS", "2 2\t1  0.5 0 R", "1\t1  big 0.5 0 R", "ignored: a receiver value is not a number"},
        {"RECEIVERS", "2 2\t1  0.5 0 R", "1\t1  1 0.5 0 Q", "Layer [Q] associated to receiver [2] not defined"},
        {"PLANES", "3\t0 0 0  1 0 0 1 1 0 L", "3  0 0 0\t1 0 0 1 x 0 L", "ignored: a plane coordinate is not a number"},
        {"PLANES", "3\t0 0 0  1 0 0 1 1 0 L", "3  0 0 0\t1 0 0 1 1 0 XYZ",
         "A Layer associada ao plano 2 (XYZ) não está na lista de layers de planos."},
    };
    // The scene's sections, then the case's: <X> on line 9, its lines on 10 and 11.
    const std::string scene = "<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n</MATERIALS>\n"
                              "<LAYERS::PLANE>\nL M\n</LAYERS::PLANE>\n<LAYERS::SOURCE>\nS OMNI 0 0 0 0 0 0 0 0 0\n"
                              "</LAYERS::SOURCE>\n<LAYERS::RECEIVER>\nR OMNI\n</LAYERS::RECEIVER>\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badLine);
        log.Clear();
        const std::string s = c.section;
        std::string rest = scene;
        const size_t at = rest.find("<" + s + ">");
        // Erases from "<S>" through "</S>\n". The closing tag with its newline is s.size() + 4
        // characters ('<', '/', '>' and '\n'), so the length is that tag's position plus that
        // count, minus at.
        if (at != std::string::npos) rest.erase(at, rest.find("</" + s + ">\n") + s.size() + 4 - at);
        const std::string file =
            Write(Project("<" + s + ">\n" + c.goodLine + "\n" + c.badLine + "\n</" + s + ">\n" + rest));
        TRoom r;
        testing::internal::CaptureStdout();
        // Some of these lines end the load with TLoadError and others are only logged; either way
        // the first message is the one checked.
        try {
            LoadWholeProject(r, file);
        } catch (const TLoadError&) {
        }
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(log.Messages().empty());
        const std::string& m = log.Messages()[0];
        // Position 0 means the message must begin with the file line and the path.
        EXPECT_EQ(m.find("Line 11 of " + file), 0u) << m;
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
    }
}

TEST_F(LoadTest, BadElementLinesAreReportedAndPassedOver) {
    struct Case {
        const char* section;
        const char* badLine;
        const char* message;  // nullptr: passed over silently
    } cases[] = {
        {"PLANES", "2 0 0 0 1 0 0 L", "vertex count of at least 3"},
        {"PLANES", "4 0 0 0 1 0 0 1 1 0 L", "does not match"},
        {"PLANES", "3 0 0 0 1 0 0 1 x 0 L", "not a number"},
        {"SOURCES", "1 1 1 0 0 0 90 S", "ray count"},
        {"SOURCES", "1 1 1 -5 0 0 90 S", "ray count"},
        {"SOURCES", "1 1 1 1.5 0 0 90 S", "not a number"},
        {"RECEIVERS", "1 1 1 0.5 0 R extra", nullptr},
        {"RECEIVERS", "1 1 1 big 0 R", "not a number"},
        // Values whose energies would leave single precision.
        {"PLANES", "3 0 0 0 60000 0 0 1 1 0 L", "beyond 10000 m"},
        {"PLANES", "3 0 0 0 1 0 0 1 1 -1e20 L", "beyond 10000 m"},
        {"SOURCES", "1 1 1 1000 0 0 1e30 S", "source level must be from -100 to 250 dB"},
        {"SOURCES", "1 1 1 1000 0 0 -150 S", "source level must be from -100 to 250 dB"},
        {"SOURCES", "15000 1 1 1000 0 0 90 S", "beyond 10000 m"},
        {"RECEIVERS", "1 1 -10000.5 0.5 0 R", "beyond 10000 m"},
    };
    // The good lines sit on the limits: plane coordinates of exactly 10000 and -10000 m and a
    // source level of 250 dB are accepted, so the limits are inclusive.
    const std::string good[] = {"3 0 0 0 10000 0 0 1 1 -10000 L", "1 1 1 1000 0 0 250 S", "2 2 1 0.5 0 R"};
    for (const Case& c : cases) {
        log.Clear();
        std::string s = c.section;
        std::string goodLine = s == "PLANES" ? good[0] : s == "SOURCES" ? good[1] : good[2];
        std::string file = Write(Project(kScene) + "<" + s + ">\n" + goodLine + "\n" + c.badLine + "\n" + goodLine +
                                 "\n</" + s + ">\n");
        TRoom r;
        testing::internal::CaptureStdout();
        LoadWholeProject(r, file);
        testing::internal::GetCapturedStdout();
        unsigned int count = s == "PLANES" ? r.NumPlanes : s == "SOURCES" ? r.NumSources : r.NumReceivers;
        EXPECT_EQ(count, 2u) << c.badLine;
        // The receiver line with an extra item is dropped without a word; every other bad line
        // gives exactly one message.
        if (c.message) {
            ASSERT_EQ(log.Messages().size(), 1u) << c.badLine;
            EXPECT_NE(log.Messages()[0].find("Line 23 of "), std::string::npos) << log.Messages()[0];
            EXPECT_NE(log.Messages()[0].find(c.message), std::string::npos) << log.Messages()[0];
        } else {
            EXPECT_TRUE(log.Messages().empty()) << c.badLine;
        }
    }
}

// A receiver radius outside 0.2 to 0.9 m is taken as the nearer limit, and
// the load says so (the console shows it) in the words the desktop's table
// uses for a radius it limited; radii within the range pass without a word.
TEST_F(LoadTest, ReceiverRadiiOutsideTheirRangeAreLimitedAndSaidSo) {
    const struct {
        const char* radius;
        double stored;
        const char* said;  // nullptr: nothing
    } cases[] = {
        {"0.1", 0.2, "Receiver 2 radius 0.1 was limited to 0.20 (from 0.20 to 0.90 m)\n"},
        {"100", 0.9, "Receiver 2 radius 100 was limited to 0.90 (from 0.20 to 0.90 m)\n"},
        {"-0.5", 0.2, "Receiver 2 radius -0.5 was limited to 0.20 (from 0.20 to 0.90 m)\n"},
        {"0.9001", 0.9, "Receiver 2 radius 0.9001 was limited to 0.90 (from 0.20 to 0.90 m)\n"},
        {"0.2", 0.2, nullptr},
        {"0.9", 0.9, nullptr},
        {"0.55", 0.55, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        // The second receiver carries the radius under test. The first keeps 0.5, inside the
        // range, so any limiting message must be about receiver 2.
        const std::string file = Write(Project(kScene) + "<RECEIVERS>\n2 2 1 0.5 0 R\n1 3 1.2 " + c.radius +
                                       " 0 R\n</RECEIVERS>\n");
        TRoom r;
        testing::internal::CaptureStdout();
        LoadWholeProject(r, file);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(r.NumReceivers, 2u);
        EXPECT_EQ(r.receiver[1]->Radius, c.stored);
        EXPECT_EQ(r.receiver[0]->Radius, 0.5);
        // Searching again from one past the first match must find nothing, so the limiting is
        // reported only once.
        const size_t first = out.find("was limited");
        if (c.said == nullptr) {
            EXPECT_EQ(first, std::string::npos) << out;
        } else {
            EXPECT_NE(out.find(c.said), std::string::npos) << out;
            // Together with the previous search, this proves exactly one "was limited" line.
            EXPECT_EQ(out.find("was limited", first + 1), std::string::npos) << "said once";
        }
        EXPECT_TRUE(log.Messages().empty());
    }
}

// A material with a negative absorption or a scattering outside 0 to 1, or
// a source layer with a band level beyond +-100 dB, ends the load at its
// line, with the reason: left out, it would end the load later as a name not
// found. Absorption of 1 and more is still taken as 0.999.
TEST_F(LoadTest, MaterialsAndSourceLayersOutsideTheirRangesEndTheLoadAtTheirLine) {
    struct Case {
        const char* section;
        const char* line;
        const char* message;  // nullptr: kept
        float first, second;  // kept: absorption and scattering, or the first two band gains
    } cases[] = {
        {"MATERIALS", "X -0.5 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1", "an absorption coefficient is negative", 0, 0},
        {"MATERIALS", "X 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 -0.001 0.1", "an absorption coefficient is negative", 0, 0},
        {"MATERIALS", "X 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 2.5", "scattering coefficient must be from 0 to 1", 0, 0},
        {"MATERIALS", "X 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 -1", "scattering coefficient must be from 0 to 1", 0, 0},
        {"MATERIALS", "X 1.5 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 1", nullptr, 0.999f, 1.0f},
        {"MATERIALS", "X 0 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0", nullptr, 0.0f, 0.0f},
        {"LAYERS::SOURCE", "X OMNI 1e30 0 0 0 0 0 0 0 0", "from -100 to 100 dB", 0, 0},
        {"LAYERS::SOURCE", "X OMNI 0 0 0 0 0 0 0 0 -101", "from -100 to 100 dB", 0, 0},
        {"LAYERS::SOURCE", "X OMNI 100.5 0 0 0 0 0 0 0 0", "from -100 to 100 dB", 0, 0},
        {"LAYERS::SOURCE", "X OMNI 60 -100 0 0 0 0 0 0 100", nullptr, 1e6f, 1e-10f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.Clear();
        const std::string section = c.section;
        const bool materials = section == "MATERIALS";
        // The line of X comes second, on line 11; a plane layer of it and a
        // source of it follow.
        std::string file = Write(Project(
            std::string(materials ? "<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n"
                                  : "<LAYERS::SOURCE>\nS OMNI 0 0 0 0 0 0 0 0 0\n") +
            c.line + "\n</" + section + ">\n" +
            (materials ? "<LAYERS::PLANE>\nL X\n</LAYERS::PLANE>\n"
                       : "<SOURCES>\n1 1 1 1000 0 0 90 X\n</SOURCES>\n")));
        TRoom r;
        std::string thrown;
        testing::internal::CaptureStdout();
        try {
            LoadWholeProject(r, file);
        } catch (const TLoadError& e) {
            thrown = e.what();
        }
        testing::internal::GetCapturedStdout();
        if (c.message) {
            EXPECT_NE(thrown.find("Line 11 of " + file + " refused: "), std::string::npos) << thrown;
            EXPECT_NE(thrown.find(c.message), std::string::npos) << thrown;
            EXPECT_EQ(log.Messages(), std::vector<std::string>{thrown}) << "one message: no later \"not found\"";
            // The failing reader adds nothing of its section, not even the good M or S line before
            // X.
            EXPECT_EQ(materials ? r.NumMaterials : r.NumSourceLayers, 0u) << "the failing reader adds nothing";
        } else {
            EXPECT_EQ(thrown, "");
            EXPECT_TRUE(log.Messages().empty());
            // An absorption of 1.5 is stored as 0.999 and a scattering of exactly 1 as 1. The row
            // of zeros shows both ends of the range are kept.
            if (materials) {
                ASSERT_EQ(r.NumMaterials, 2u);
                EXPECT_EQ(r.material[1]->abs[0], c.first);
                EXPECT_EQ(r.material[1]->dif[4], c.second);
            } else {
                // Band levels become power ratios: 60 dB gives 10^6 and -100 dB gives 10^-10.
                ASSERT_EQ(r.NumSourceLayers, 2u);
                EXPECT_FLOAT_EQ(r.sourceLayer[1]->spectrum[0], c.first);
                EXPECT_FLOAT_EQ(r.sourceLayer[1]->spectrum[1], c.second);
            }
        }
    }
}

// Every value a line can hold is taken as written or refused with its line
// and the reason; blank and '#' lines are passed over in every section. Each
// line is written last in its section of a whole project.
TEST_F(LoadTest, EveryLineIsTakenOrRefusedWithItsLineAndReason) {
    enum Outcome { Goes, Ends };  // whether the load goes on or ends at the line
    using Check = std::function<bool(const TRoom&)>;
    // What the project's other lines give.
    const Check whole = [](const TRoom& r) {
        return r.NumMaterials == 1 && r.NumPlaneLayers == 1 && r.NumPlanes == 1 && r.NumSourceLayers == 1 &&
               r.NumSources == 1 && r.NumReceiverLayers == 1 && r.NumReceivers == 1 && r.RefusedElementLines.empty() &&
               r.planeLayer[0].cor[0] == 10 && r.Temperature == 20.0 && r.GetMaxTime() == 1.0f &&
               r.StopDecay == -60.0f && r.ForceVolumeFlag == 0;
    };
    struct Case {
        const char* section;
        const char* line;
        Outcome outcome;
        const char* message;  // the reason given with the line; nullptr: nothing is said
        Check check;          // what the room holds (a load that ends: what the readers before gave)
    } cases[] = {
        // A fall of the energy, not a rise: 0 dB and above end every ray at once.
        {"SIMULATION", "STOP_DECAY = 60", Goes, "ignored: STOP_DECAY must be below 0 dB", whole},
        {"SIMULATION", "STOP_DECAY = 10", Goes, "ignored: STOP_DECAY must be below 0 dB", whole},
        {"SIMULATION", "STOP_DECAY = 0", Goes, "ignored: STOP_DECAY must be below 0 dB", whole},
        {"SIMULATION", "STOP_DECAY = -0.5", Goes, nullptr, [](const TRoom& r) { return r.StopDecay == -0.5f; }},
        {"SIMULATION", "SET_VOLUME = -5", Goes, "ignored: SET_VOLUME must be above 0 m3", whole},
        {"SIMULATION", "SET_VOLUME = 0", Goes, "ignored: SET_VOLUME must be above 0 m3", whole},
        {"SIMULATION", "SET_VOLUME = 0.5", Goes, nullptr,
         [](const TRoom& r) { return r.ForceVolumeFlag == 1 && r.Volume == 0.5; }},
        // A key in the other settings section is read from there, and said so.
        {"SIMULATION", "HUMIDITY = 70", Goes, ": HUMIDITY belongs in <ENVIRONMENT>, not in <SIMULATION>; it is read",
         [](const TRoom& r) { return r.Humidity == 70.0; }},
        {"ENVIRONMENT", "STOP_DECAY = -40", Goes,
         ": STOP_DECAY belongs in <SIMULATION>, not in <ENVIRONMENT>; it is read",
         [](const TRoom& r) { return r.StopDecay == -40.0f; }},
        // ... unless its own section sets it too; a key set twice, a name that is no setting.
        {"SIMULATION", "TEMPERATURE = 35", Goes, "ignored: TEMPERATURE belongs in <ENVIRONMENT>, where line 2 sets it",
         whole},
        {"SIMULATION", "MAX_TIME = 0.5", Goes, "ignored: MAX_TIME is set on line 5", whole},
        {"SIMULATION", "MAXTIME = 0.5", Goes, "ignored: <SIMULATION> has no setting named MAXTIME", whole},
        {"ENVIRONMENT", "", Goes, nullptr, whole},
        {"ENVIRONMENT", "# TEMPERATURE = 35", Goes, nullptr, whole},
        {"SIMULATION", "  # STOP_DECAY = 60", Goes, nullptr, whole},
        {"SIMULATION", " ", Goes, nullptr, whole},
        // Lines that others name: refused, they end the load.
        {"MATERIALS", "X -0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1", Ends, "refused: an absorption coefficient is negative",
         [](const TRoom& r) { return r.NumMaterials == 0; }},
        {"MATERIALS", "X 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 1.01", Ends,
         "refused: the scattering coefficient must be from 0 to 1", [](const TRoom& r) { return r.NumMaterials == 0; }},
        {"MATERIALS", "X 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 x", Ends, "refused: a material coefficient is not a number",
         [](const TRoom& r) { return r.NumMaterials == 0; }},
        {"LAYERS::PLANE", "K M 256 0 0", Ends, "refused: a colour component is outside 0 to 255",
         [](const TRoom& r) { return r.NumMaterials == 1 && r.NumPlaneLayers == 0; }},
        {"LAYERS::PLANE", "K M 0 -1 0", Ends, "refused: a colour component is outside 0 to 255",
         [](const TRoom& r) { return r.NumPlaneLayers == 0; }},
        {"LAYERS::PLANE", "K M 0 0 0.5", Ends, "refused: the layer colour is not three integers",
         [](const TRoom& r) { return r.NumPlaneLayers == 0; }},
        {"LAYERS::PLANE", "K M 0 128 255", Goes, nullptr,
         [](const TRoom& r) { return r.NumPlaneLayers == 2 && r.planeLayer[1].cor[2] == 255; }},
        {"LAYERS::SOURCE", "T OMNI 0 0 0 0 0 0 0 0 120", Ends, "refused: a source layer level must be from -100",
         [](const TRoom& r) { return r.NumPlanes == 1 && r.NumSourceLayers == 0; }},
        {"LAYERS::SOURCE", "T OMNI 0 0 0 0 0 0 0 0 loud", Ends, "refused: a source layer level is not a number",
         [](const TRoom& r) { return r.NumSourceLayers == 0; }},
        // A colour line names a layer that exists: a refused colour leaves it as it was.
        {"LAYERS::COLOR", "L 0 0 256", Goes, "ignored: a colour component is outside 0 to 255", whole},
        {"LAYERS::COLOR", "L -10 0 0", Goes, "ignored: a colour component is outside 0 to 255", whole},
        {"LAYERS::COLOR", "L 255 255 255", Goes, nullptr, [](const TRoom& r) { return r.planeLayer[0].cor[0] == 255; }},
    };
    const std::string sections[] = {"MATERIALS", "LAYERS::PLANE",    "LAYERS::COLOR", "PLANES",
                                    "LAYERS::SOURCE", "SOURCES", "LAYERS::RECEIVER", "RECEIVERS",
                                    "ENVIRONMENT", "SIMULATION"};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Blank and '#' lines in every item section change nothing and are not told.
    for (const std::string& section : sections)
        for (const char* line : {"", "#", "# a note", "\t", "   # indented note"})
            all.push_back({section.c_str(), line, Goes, nullptr, whole});
    // Adds a colour line for L and one plane, one source and one receiver to Project(kScene). Each
    // case's line is inserted just before the closing tag of its section, so it becomes the
    // section's last line.
    const std::string base = Project(std::string(kScene)) +
                             "<LAYERS::COLOR>\nL 10 20 30\n</LAYERS::COLOR>\n<PLANES>\n3 0 0 0 1 0 0 1 1 0 L\n</PLANES>\n"
                             "<SOURCES>\n1 1 1 1000 0 0 90 S\n</SOURCES>\n<RECEIVERS>\n2 2 1 0.5 0 R\n</RECEIVERS>\n";
    for (const Case& c : all) {
        SCOPED_TRACE(std::string(c.section) + ": \"" + c.line + "\"");
        std::string text = base;
        const size_t at = text.find(std::string("</") + c.section + ">");
        ASSERT_NE(at, std::string::npos);
        const int fileLine = 1 + (int)std::count(text.begin(), text.begin() + (long)at, '\n');
        text.insert(at, std::string(c.line) + "\n");
        const std::string file = Write(text);
        log.Clear();
        TRoom r;
        bool ended = false;
        testing::internal::CaptureStdout();
        try {
            LoadWholeProject(r, file);
        } catch (const TLoadError&) {
            ended = true;
        }
        const std::string out = testing::internal::GetCapturedStdout();
        // Only the cases marked Ends may throw; every other case must let the load finish.
        EXPECT_EQ(ended, c.outcome == Ends);
        if (c.message == nullptr) {
            EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
        } else {
            ASSERT_EQ(log.Messages().size(), 1u) << log.Messages().back();
            const std::string& m = log.Messages()[0];
            EXPECT_EQ(m.find("Line " + std::to_string(fileLine) + " of " + file), 0u) << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << m;
        }
        EXPECT_TRUE(c.check(r));
        // No case may lose the base's TEMPERATURE, so its default line must never be printed.
        EXPECT_EQ(out.find("Setting TEMPERATURE = 20 (default)"), std::string::npos);
    }
}

TEST_F(LoadTest, SourceLayerWithWrongItemCountDoesNotShiftTheOthers) {
    std::string file = Write(Project(
        "<LAYERS::SOURCE>\nA OMNI 1 1 1 1 1 1 1 1 1\nB CARDIOID 3 3 3 3 3 3 3 3\nC HYPERCARD 6 6 6 6 6 6 6 6 6\n"
        "</LAYERS::SOURCE>\n"));
    // Only the readers a source layer needs are called, in order: settings, directivities, then
    // the layers.
    testing::internal::CaptureStdout();
    room.EnviromentSetupTXT(file.c_str());
    room.AddDirectivitiesTxt(file.c_str());
    room.AddSourceLayersTxt(file.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Has("Line 11 of " + file + ": wrong number of parameters (10) for SOURCE LAYER B"));
    ASSERT_EQ(room.NumSourceLayers, 2u);
    EXPECT_STREQ(room.sourceLayer[1]->GetLayerName(), "C");
    EXPECT_STREQ(room.sourceLayer[1]->GetDirPatternName(), "HYPERCARD");
    EXPECT_FLOAT_EQ(room.sourceLayer[1]->spectrum[8], (float)pow(10.0, 0.6));
    EXPECT_EQ(room.NumDirectivities, 2u) << "the bad line names no directivity";
}

TEST_F(LoadTest, PlaneAndReceiverLayerLinesWithWrongCounts) {
    std::string file = Write(Project(
        "<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n</MATERIALS>\n"
        "<LAYERS::PLANE>\nA M\nB M 1 2\nC M 10 20 30\n</LAYERS::PLANE>\n"
        "<LAYERS::RECEIVER>\nR1 OMNI\nR2 OMNI extra\nR3 CARDIOID\n</LAYERS::RECEIVER>\n"));
    testing::internal::CaptureStdout();
    room.EnviromentSetupTXT(file.c_str());
    room.AddMaterialsTxt(file.c_str());
    room.ReadPlaneLayersTxt(file.c_str());
    room.AssociatePlaneLayersTxT(file.c_str());
    room.AddReceiverLayersTxt(file.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Has("Line 14 of " + file + ": wrong number of parameters (4) for LAYERS:PLANE section line 2"));
    EXPECT_TRUE(log.Has("Line 14 of " + file + ": wrong number of parameters (4) for LAYER B. (Should be 2 or 5)."));
    EXPECT_TRUE(log.Has("Line 19 of " + file +
                        ": wrong number of parameters (3) for LAYERS:RECEIVER section line 2.\nShould be 2 items."));
    // B is kept as NoName at index 1, so C keeps index 2 and its colour. A, given no colour, gets
    // 200 from the association.
    ASSERT_EQ(room.NumPlaneLayers, 3u);
    EXPECT_EQ(room.planeLayer[1].nome, "NoName");
    EXPECT_EQ(room.planeLayer[0].cor[0], 200);
    EXPECT_EQ(room.planeLayer[2].cor[2], 30);
    // The receiver layer R2 with three items is dropped, so R3 with CARDIOID moves to index 1.
    ASSERT_EQ(room.NumReceiverLayers, 2u);
    EXPECT_STREQ(room.receiverLayer[1]->GetDirPatternName(), "CARDIOID");
}

TEST_F(LoadTest, SoundFilesAreJoinedToTheProjectFolder) {
    TempFolder base;
    // The folder name holds a blank, and the joined path must keep it intact.
    std::string folder = base.File("my project");
    std::filesystem::create_directory(folder);
    WriteTestWav(folder + "/voice.wav", 44100);
    WriteTestWav(folder + "/fast.wav", 48000);
    struct Case {
        const char* item;
        const char* auralization;
        std::string expected;
    } cases[] = {{"voice.wav", "1", folder + "/voice.wav"},
                 {"NONE", "1", "NONE"},
                 {"NONE.wav", "1", "NONE"},
                 {"voice.wav", "0", "NONE"}};
    // Four source items: a present WAV joined to the project folder, NONE, NONE.wav (not written
    // to the folder), and a present WAV with auralization off. Only the first keeps a recording.
    for (const Case& c : cases) {
        // The project file lies in the same folder as the recordings, so the sound file items
        // resolve against it.
        std::string file = folder + "/room.txt";
        WriteTextFile(file, "<SIMULATION>\nAURALIZATION = " + std::string(c.auralization) + "\n</SIMULATION>\n" +
                                kScene + "<SOURCES>\n1 2 1.5 1000 0 0 94 S " + c.item + "\n</SOURCES>\n");
        TRoom r;
        testing::internal::CaptureStdout();
        LoadWholeProject(r, file);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(r.NumSources, 1u);
        EXPECT_EQ(r.source[0]->SoundFile, c.expected) << c.item;
    }
}

TEST_F(LoadTest, RecordingsMustBeMonoAtTheProjectsRate) {
    WriteTestWav(dir.File("voice.wav"), 44100);
    WriteTestWav(dir.File("fast.wav"), 48000);
    WriteTestWav(dir.File("stereo.wav"), 44100, 2);
    struct Case {
        const char* rate;
        const char* item;
        const char* message;  // nullptr: used without a message
    } cases[] = {
        {"48000", "fast.wav", nullptr},
        {"44100", "voice.wav", nullptr},
        {"48000", "voice.wav", "has a sample rate of 44100 Hz, the project's is 48000 Hz"},
        {"44100", "fast.wav", "has a sample rate of 48000 Hz, the project's is 44100 Hz"},
        {"44100", "stereo.wav", "has 2 channels. Only MONO input files are supported."},
    };
    for (const Case& c : cases) {
        log.Clear();
        std::string file = Write("<SIMULATION>\nSAMPLE_RATE = " + std::string(c.rate) + "\nAURALIZATION = 1\n" +
                                 "</SIMULATION>\n" + kScene + "<SOURCES>\n1 2 1.5 1000 0 0 94 S " + c.item +
                                 "\n</SOURCES>\n");
        TRoom r;
        testing::internal::CaptureStdout();
        LoadWholeProject(r, file);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(r.NumSources, 1u);
        const std::string what = std::string(c.item) + " at " + c.rate;
        // SoundFileFlag is on only when the recording is used. NamedSoundFile keeps the project's
        // path even when the recording is refused, while SoundFile becomes NONE.
        EXPECT_EQ(r.source[0]->SoundFileFlag, c.message == nullptr) << what;
        EXPECT_EQ(r.source[0]->NamedSoundFile, dir.File(c.item)) << what << ": the project keeps its recording";
        if (c.message) {
            EXPECT_TRUE(log.Has(c.message)) << what;
            EXPECT_EQ(r.source[0]->SoundFile, "NONE") << what;
        } else {
            EXPECT_TRUE(log.Messages().empty()) << what;
        }
    }
}

TEST_F(LoadTest, AppendingASecondFileKeepsPresentNames) {
    std::string first = Write(Project("<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n</MATERIALS>\n"
                                      "<LAYERS::PLANE>\nL M\n</LAYERS::PLANE>\n"
                                      "<PLANES>\n3 0 0 0 1 0 0 1 1 0 L\n</PLANES>\n"),
                              "a.txt");
    std::string second = Write(Project("<MATERIALS>\nM 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n"
                                       "N 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n"
                                       "N 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3\n</MATERIALS>\n"
                                       "<LAYERS::PLANE>\nL N\nK N\n</LAYERS::PLANE>\n"
                                       "<PLANES>\n3 0 0 1 1 0 1 1 1 1 K\n3 0 0 2 1 0 2 1 1 2 L\n</PLANES>\n"),
                               "b.txt");
    testing::internal::CaptureStdout();
    LoadWholeProject(room, first);
    // Three readers of the second file append to the loaded room; no settings or association pass
    // runs for it.
    room.AddMaterialsTxt(second.c_str());
    room.AddPlaneLayersTxt(second.c_str());
    room.AddPlanesTxT(second.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    // M already exists, so the second file's M is passed over and keeps 0.1. Both N lines are
    // added, giving three materials, and a lookup by name returns the first N, at index 1.
    ASSERT_EQ(room.NumMaterials, 3u);
    EXPECT_EQ(room.material[0]->abs[0], 0.1f);
    EXPECT_EQ(room.material[2]->abs[0], 0.3f);
    EXPECT_EQ(room.GetMaterialID("N"), 1);
    // L already exists and K is new. K has material index 1, the first N, but colour -1, since no
    // colour pass ran for it.
    ASSERT_EQ(room.NumPlaneLayers, 2u);
    EXPECT_EQ(room.planeLayer[1].MatID, 1);
    EXPECT_EQ(room.planeLayer[1].cor[0], -1);
    // The second file's K plane comes first, at index 1, and its L plane third. So L counts two
    // planes, one from each file.
    ASSERT_EQ(room.NumPlanes, 3u);
    EXPECT_EQ(room.plane[1]->LayerID, 1);
    EXPECT_EQ(room.planeLayer[0].NumPlanes, 2u);
    EXPECT_EQ(room.planeLayer[1].NumPlanes, 1u);
    // A file that cannot be opened is reported; planes are not fatal here.
    room.AddPlanesTxT(dir.File("missing.txt").c_str());
    EXPECT_TRUE(log.Has("Cannot open"));
    EXPECT_EQ(room.NumPlanes, 3u);
}

// The plane layers that no plane uses are listed under "LAYER(S) NOT USED:",
// by each way of reading planes; when every layer is used, nothing is.
TEST_F(LoadTest, OnlyLayersThatNoPlaneUsesAreListed) {
    const std::string layers = "<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n</MATERIALS>\n"
                               "<LAYERS::PLANE>\nL M\nK M\n</LAYERS::PLANE>\n";
    const std::string both = "<PLANES>\n3 0 0 0 1 0 0 1 1 0 L\n3 0 0 1 1 0 1 1 1 1 K\n</PLANES>\n";
    const std::string onlyL = "<PLANES>\n3 0 0 0 1 0 0 1 1 0 L\n</PLANES>\n";
    enum Reading { Whole, Appended, FrontBack };
    const struct {
        Reading reading;
        const std::string& planes;  // of the file read (appended: of the second file)
        const char* listed;         // nullptr: no list at all
    } cases[] = {
        {Whole, both, nullptr},         {Whole, onlyL, "\nLAYER(S) NOT USED:\nK\n"},
        {Appended, both, nullptr},      {Appended, onlyL, "\nLAYER(S) NOT USED:\nK\n"},
        {FrontBack, both, nullptr},     {FrontBack, onlyL, "LAYER(S) NOT USED:\nK\n"},
    };
    for (const auto& c : cases) {
        TRoom r;
        const std::string file = Write(Project(layers + c.planes), "layers.txt");
        testing::internal::CaptureStdout();
        // FrontBack uses the lower-level readers. Appended loads first.txt, where both layers are
        // used, and then appends the case file. Whole loads the case file alone.
        if (c.reading == FrontBack) {
            r.EnviromentSetupTXT(file.c_str());
            r.AddMaterialsTxt(file.c_str());
            r.ReadPlaneLayersTxt(file.c_str());
            r.ReadPlanesTxtFrontBack(file.c_str());
        } else if (c.reading == Appended) {
            // A distinct name keeps the first project from overwriting the case file.
            LoadWholeProject(r, Write(Project(layers + both), "first.txt"));
            // The output up to here is checked and set aside, so any list that follows belongs to
            // the appended file alone: K is listed even though first.txt used it.
            const std::string before = testing::internal::GetCapturedStdout();
            EXPECT_EQ(before.find("NOT USED"), std::string::npos) << before;
            testing::internal::CaptureStdout();
            r.AddPlanesTxT(file.c_str());
        } else {
            LoadWholeProject(r, file);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.listed)
            EXPECT_NE(out.find(c.listed), std::string::npos) << c.reading << ": " << out;
        else
            EXPECT_EQ(out.find("NOT USED"), std::string::npos) << c.reading << ": " << out;
        // The progress line of the planes read is ended, list or not.
        if (c.reading != FrontBack) {
            // 15 is the length of "\rreading plane ". After it only digits and blanks may come
            // before the line end.
            size_t at = out.rfind("\rreading plane ");
            ASSERT_NE(at, std::string::npos) << out;
            at = out.find_first_not_of("0123456789 ", at + 15);
            EXPECT_TRUE(at < out.size() && out[at] == '\n') << c.reading << ": " << out;
        }
    }
}

TEST_F(LoadTest, DirectivityFilesAreFoundInTheProjectFolderAndKeptWhenMissing) {
    std::filesystem::copy_file(std::string(ORVEX_TEST_DATA) + "/ExampleUnityOmni.v17.ms.daff", dir.File("head.daff"));
    // The copy lies only in the project folder, so finding it shows the lookup searches the folder
    // that PathSetup recorded and not only the working directory.
    ASSERT_FALSE(std::filesystem::exists("head.daff")) << "the working directory must not be the project folder";
    std::string file = Write(Project("<LAYERS::RECEIVER>\nNEAR head.daff\nFAR gone/missing.daff\n</LAYERS::RECEIVER>\n"));
    testing::internal::CaptureStdout();
    // PathSetup comes first, so the project folder is known before the layers name their files.
    room.PathSetup(file.c_str());
    room.EnviromentSetupTXT(file.c_str());
    room.AddDirectivitiesTxt(file.c_str());
    room.AddReceiverLayersTxt(file.c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(room.NumReceiverLayers, 2u);
    const TDirectivity* near = room.receiverLayer[0]->GetDirectivity();
    const TDirectivity* far = room.receiverLayer[1]->GetDirectivity();
    EXPECT_STREQ(room.receiverLayer[0]->GetDirPatternName(), "head.daff");
    EXPECT_EQ(near->GetPatternType(), DIRECTIVITY_DAFF);
    EXPECT_STREQ(room.receiverLayer[1]->GetDirPatternName(), "gone/missing.daff");
    EXPECT_EQ(far->GetPatternType(), DIRECTIVITY_OMNI);
    // Only the missing file is reported, and its layer gets OMNI in its place.
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("gone/missing.daff was found neither in the working directory nor in the "
                                     "project folder"),
              std::string::npos)
        << log.Messages()[0];
    EXPECT_NE(log.Messages()[0].find("The OMNI pattern is used in its place"), std::string::npos);

    // Saving keeps both names as the project wrote them.
    std::string saved = dir.File("saved.txt");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.SaveRoom(saved.c_str()));
    testing::internal::GetCapturedStdout();
    // The saved project must hold both layer lines as written, the missing file included, and not
    // OMNI.
    EXPECT_NE(ReadTextFile(saved).find("NEAR head.daff\nFAR gone/missing.daff\n"), std::string::npos);
}

// A DAFF file that a directivity cannot use ends the load with the refusal's
// message and the status a console run ended with before; nothing of the
// file's directivities is added.
TEST_F(LoadTest, AnUnusableDAFFFileEndsTheLoadWithItsReason) {
    // few holds five frequency bands, fewer than the nine a directivity needs; cut is a built
    // impulse-response file cut short by three bytes.
    DAFFSpectrumFile few;
    few.frequencies = {125, 500, 1000, 2000, 16000};
    std::filesystem::path folder(dir.Path());
    const auto put = [&folder](const char* name, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen((folder / name).string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    put("few.daff", BuildDAFF(few));
    std::vector<uint8_t> cut = BuildDAFF(DAFFIRFile::Recipe(1));
    cut.resize(cut.size() - 3);
    put("cut.daff", cut);
    const struct {
        const char* daff;
        const char* message;
        int status;
    } cases[] = {{"few.daff", "Number of bands (5) in DAFF file is less than 9!. Aborting!", 1},
                 {"cut.daff", "DAFF Error: File corrupted for file ", 12}};
    for (const auto& c : cases) {
        log.Clear();
        const std::string file =
            Write(Project("<LAYERS::SOURCE>\nS OMNI 0 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n<LAYERS::RECEIVER>\nR " +
                          std::string(c.daff) + "\n</LAYERS::RECEIVER>\n"));
        TRoom r;
        int status = 0;
        std::string thrown;
        testing::internal::CaptureStdout();
        // The readers are called one at a time, so the directivity pass is the one that throws.
        r.PathSetup(file.c_str());
        r.EnviromentSetupTXT(file.c_str());
        try {
            r.AddDirectivitiesTxt(file.c_str());
        } catch (const TLoadError& e) {
            thrown = e.what();
            // The status travels with the exception: 1 for too few bands, 12 for a corrupted file.
            status = e.ExitStatus();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_NE(thrown.find(c.message), std::string::npos) << c.daff << ": " << thrown;
        EXPECT_EQ(status, c.status) << c.daff;
        ASSERT_FALSE(log.Messages().empty()) << c.daff;
        EXPECT_EQ(log.Messages().back(), thrown) << c.daff;
        // Nothing of the failing file is added, not even the OMNI of its source layer.
        EXPECT_EQ(r.NumDirectivities, 0u) << c.daff;
    }
}

TEST_F(LoadTest, AFolderIsRefusedAsAProjectFile) {
    // A folder named like a project file must be refused by the load with a message.
    std::filesystem::create_directory(dir.File("project.txt"));
    testing::internal::CaptureStdout();
    EXPECT_THROW(LoadWholeProject(room, dir.File("project.txt")), TLoadError);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Has(dir.File("project.txt") + " is a folder, not a project file"));
    // ConfigText::Load also returns false for a folder, here the temporary folder itself.
    ConfigText text;
    EXPECT_FALSE(text.Load(dir.Path().c_str()));
}

TEST_F(LoadTest, DirectivitiesAreFoundByWholeName) {
    // OMNI2CARD begins with OMNI. Two directivities in all show that OMNI was added once and
    // OMNI2CARD was reused by its whole name, with neither mistaken for the other.
    room.AddDirectivity("OMNI2CARD");
    std::string file = Write(Project("<LAYERS::SOURCE>\nS OMNI 0 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n"
                                     "<LAYERS::RECEIVER>\nR OMNI2CARD\n</LAYERS::RECEIVER>\n"));
    testing::internal::CaptureStdout();
    room.EnviromentSetupTXT(file.c_str());
    room.AddDirectivitiesTxt(file.c_str());
    room.AddSourceLayersTxt(file.c_str());
    room.AddReceiverLayersTxt(file.c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(room.NumDirectivities, 2u);
    EXPECT_STREQ(room.sourceLayer[0]->GetDirPatternName(), "OMNI");
    EXPECT_STREQ(room.receiverLayer[0]->GetDirPatternName(), "OMNI2CARD");
}

TEST_F(LoadTest, LoadSequenceWithoutTheDirectivityPassStillLinksPatterns) {
    std::string file = Write(ReadTextFile(kFull));
    testing::internal::CaptureStdout();
    room.LoadFromTxtFile(file.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(room.NumPlanes, 6u);
    EXPECT_EQ(room.NumSources, 2u);
    EXPECT_EQ(room.NumReceivers, 2u);
    EXPECT_EQ(room.NumDirectivities, 3u);
    EXPECT_STREQ(room.source[1]->directivity->GetPatternName(), "HYPERCARD");

    // The room gets LISTENER and HEAD first. After loading with false it must still have two
    // receiver layers and both receivers.
    TRoom run;
    run.AddReceiverLayer("LISTENER");
    run.AddReceiverLayer("HEAD");
    testing::internal::CaptureStdout();
    run.LoadFromTxtFile(file.c_str(), false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.NumReceiverLayers, 2u);
    EXPECT_EQ(run.NumReceivers, 2u);
}

TEST_F(LoadTest, AVolumeGivenInTheSettingsStaysForAFlatModel) {
    // Two squares side by side on the floor: no extent along z.
    std::string file = Write(
        "<SIMULATION>\nMAX_TIME = 1\nAURALIZATION = 0\nSET_VOLUME = 50\n</SIMULATION>\n"
        "<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n</MATERIALS>\n"
        "<LAYERS::PLANE>\nL M\n</LAYERS::PLANE>\n"
        "<PLANES>\n4 0 0 0 1 0 0 1 1 0 0 1 0 L\n4 2 0 0 3 0 0 3 1 0 2 1 0 L\n</PLANES>\n");
    // Two unit squares of absorption 0.1 give an absorption area of 2 x 1 x 0.1 = 0.2 m2.
    // SET_VOLUME 50 must outlast the coplanar check, which would otherwise make the volume
    // infinite.
    testing::internal::CaptureStdout();
    room.LoadFromTxtFile(file.c_str());
    room.AcousticParameters();
    const std::string out = testing::internal::GetCapturedStdout();
    // The coplanar message is still printed, yet the forced volume stands.
    EXPECT_NE(out.find("All planes are coplanar"), std::string::npos);
    EXPECT_EQ(room.ForceVolumeFlag, 1);
    EXPECT_EQ(room.Volume, 50.0);
    EXPECT_EQ(room.CalculateVolumeGeometry(), 50.0);
    // Sabine from the given volume: 0.161 V / A = 0.161 * 50 / 0.2, about
    // 40 s, a little less with the air.
    EXPECT_GT(room.T60[0][0], 35.0f);
    EXPECT_LT(room.T60[0][0], 40.3f);
}

TEST_F(LoadTest, ScannerOperationsOnAnOpenFile) {
    std::string file = Write("x\n<A>\n1 2 3\n4 5\n</A>\n<B>\nKEY = 7.5\n</B>\n");
    FILE* f = fopen(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(room.GetNumberOfItens(f, "A"), 2);
    EXPECT_EQ(room.GetNumberOfItens(f, "C"), 0);
    EXPECT_EQ(room.CheckNumberOfParams(f, "A", 3, true), 2);
    EXPECT_TRUE(log.Has("Line 4: wrong number of parameters on A section, line 2.\nShould be 3 instead of 2 items."));
    // From further on in the file, the lines are still the file's.
    char first[8];
    ASSERT_NE(fgets(first, sizeof first, f), nullptr);
    log.Clear();
    EXPECT_EQ(room.CheckNumberOfParams(f, "A", 3, true), 2);
    EXPECT_TRUE(log.Has("Line 4: wrong number of parameters on A section, line 2.\nShould be 3 instead of 2 items."));
    rewind(f);
    // With false and the file rewound, the same section gives 0.
    EXPECT_EQ(room.CheckNumberOfParams(f, "A", 3, false), 0);
    EXPECT_EQ(room.getDataTag("KEY", "B", f), 7.5f);
    testing::internal::CaptureStdout();
    // A missing key gives -1 and one line on standard output.
    EXPECT_EQ(room.getDataTag("NOKEY", "B", f), -1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tag NOKEY not found on section B.\n");
    rewind(f);
    // With no rewind after <B> is found, <A>, which lies earlier in the file, gives 0.
    EXPECT_EQ(room.Busca(f, "<B>"), 1);
    EXPECT_EQ(room.Busca(f, "<A>"), 0);
    fclose(f);
}

// ---------------------------------------------------------------- fatal errors
TEST_F(LoadTest, FatalErrorsAreThrownWithTheirMessageAndTheFailingReaderAddsNothing) {
    const std::string materials = "<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n</MATERIALS>\n";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"missing file", "", "nowhere.txt for reading\n"},
        {"material items", Project("<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\nN 1 2 3 4 5 6 7 8 9\n"
                                   "</MATERIALS>\n"),
         "Line 11 of FILE: wrong number of parameters on MATERIALS section, line 2.\n"
         "Should be 11 instead of 10 items."},
        {"planes without layers", Project("<PLANES>\n3 0 0 0 1 0 0 1 1 0 L\n</PLANES>\n"),
         "Erro de programação: é preciso carregar as layer dos planos ANTES de carregar os planos.\n"},
        {"plane layer unknown",
         Project(materials + "<LAYERS::PLANE>\nL M\n</LAYERS::PLANE>\n<PLANES>\n3 0 0 0 1 0 0 1 1 0 L\n"
                             "3 0 0 0 1 0 0 1 1 0 XYZ\n</PLANES>\n"),
         "Line 17 of FILE: A Layer associada ao plano 2 (XYZ) não está na lista de layers de planos.\n"},
        {"association", Project(materials + "<LAYERS::PLANE>\nL NOPE\n</LAYERS::PLANE>\n"),
         "Error: Material 'NOPE' associated to layer 'L' was not found in the material list."},
        {"source items", Project(std::string(kScene) + "<SOURCES>\n1 1 1 1000 0 0 S\n</SOURCES>\n"),
         "Line 22 of FILE: wrong number of parameters reading source 1!\nClick OK to exit."},
        {"source layer", Project(std::string(kScene) + "<SOURCES>\n1 1 1 1000 0 0 90 S\n1 1 1 1000 0 0 90 Q\n</SOURCES>\n"),
         "Line 23 of FILE: Layer [Q] associated to source [2] is not defined in <LAYERS:SOURCE> section"},
        {"receiver layer",
         Project(std::string(kScene) + "<RECEIVERS>\n1 1 1 0.5 0 R x\n1 1 1 0.5 0 Q\n</RECEIVERS>\n"),
         "Line 23 of FILE: Layer [Q] associated to receiver [2] not defined in <LAYERS:RECEIVER> section"},
    };
    // Each case loads a whole project that must throw. The word FILE in an expected message is
    // replaced by the written path before matching.
    for (const Case& c : cases) {
        log.Clear();
        // An empty text means no file is written at all, so the load is given a path that does not
        // exist.
        std::string file = c.text.empty() ? dir.File("nowhere.txt") : Write(c.text);
        TRoom r;
        std::string thrown;
        testing::internal::CaptureStdout();
        try {
            LoadWholeProject(r, file);
        } catch (const TLoadError& e) {
            thrown = e.what();
        }
        testing::internal::GetCapturedStdout();
        std::string message = c.message;
        const size_t name = message.find("FILE");
        // Only the first FILE is replaced; each expected message holds at most one.
        if (name != std::string::npos) message.replace(name, 4, file);
        EXPECT_NE(thrown.find(message), std::string::npos) << c.name << ": " << thrown;
        ASSERT_FALSE(log.Messages().empty()) << c.name;
        // The thrown message must also be the last one logged.
        EXPECT_EQ(log.Messages().back(), thrown) << c.name;
        // No planes, sources or receivers may remain, even where the failing section read good
        // lines first, such as the good plane before XYZ.
        EXPECT_EQ(r.NumPlanes + r.NumSources + r.NumReceivers, 0u) << c.name;
    }
}

TEST_F(LoadTest, AMissingMaterialLeavesEveryLayerAsItWas) {
    // Appending a file whose second layer names no known material: the first
    // layer keeps its material and colour.
    std::string file = Write(Project("<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n"
                                     "N 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n</MATERIALS>\n"
                                     "<LAYERS::PLANE>\nL M\n</LAYERS::PLANE>\n"));
    // The second file's L line would set material N and colour 1 2 3; its K line names a material
    // that does not exist.
    std::string second = Write("<LAYERS::PLANE>\nL N 1 2 3\nK NOPE\n</LAYERS::PLANE>\n", "second.txt");
    testing::internal::CaptureStdout();
    LoadWholeProject(room, file);
    testing::internal::GetCapturedStdout();
    // K is added by hand, so the association finds both layers and fails only on K's material.
    room.AddPlaneLayer(TPlaneLayer("K"));
    EXPECT_THROW(room.AssociatePlaneLayersTxT(second.c_str()), TLoadError);
    // L keeps material 0 and colour 200, so a failing association changes no layer at all.
    EXPECT_EQ(room.planeLayer[0].MatID, 0);
    EXPECT_EQ(room.planeLayer[0].cor[0], 200);
}

TEST_F(LoadTest, ShoeboxExampleLoadsCleanly) {
    testing::internal::CaptureStdout();
    LoadWholeProject(room, std::string(ORVEX_SOURCE_DIR) + "/examples/shoebox/shoebox.txt");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(room.NumMaterials, 2u);
    EXPECT_EQ(room.NumPlaneLayers, 2u);
    EXPECT_EQ(room.NumPlanes, 6u);
    EXPECT_EQ(room.planeLayer[0].NumPlanes, 5u);
    EXPECT_EQ(room.NumSources, 1u);
    EXPECT_EQ(room.NumReceivers, 2u);
    EXPECT_EQ(room.MaxLength, 176400u);  // MAX_TIME = 4.0 at 44100 Hz
    // Every plane of the example is cut into two triangles.
    for (unsigned p = 0; p < room.NumPlanes; p++) EXPECT_EQ(room.plane[p]->NumTriang, 2u) << p;
}

// The hall's note at the top of its file counts the planes that the file
// holds (the README repeats it).
TEST_F(LoadTest, HallExampleHoldsThePlanesItsNoteCounts) {
    const std::string file = std::string(ORVEX_SOURCE_DIR) + "/examples/hall/hall.txt";
    const std::string text = ReadTextFile(file);
    // The count is the number between " of " and " planes" on the first line. For a line holding
    // "of 12 planes", begin is the blank before "of", and begin + 4 points at "12".
    const size_t end = text.find(" planes");
    const size_t begin = text.rfind(" of ", end);
    // " planes" must lie on the first line with " of " before it; otherwise the test stops and
    // shows the first line.
    ASSERT_TRUE(end < text.find('\n') && begin != std::string::npos) << text.substr(0, text.find('\n'));
    const unsigned counted = (unsigned)std::stoul(text.substr(begin + 4, end - begin - 4));
    testing::internal::CaptureStdout();
    LoadWholeProject(room, file);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(room.NumPlanes, counted);
    EXPECT_EQ(room.NumReceivers, 3u);
    const std::string readme = ReadTextFile(std::string(ORVEX_SOURCE_DIR) + "/README.md");
    // The README must name the same count for the example.
    EXPECT_NE(readme.find("`examples/hall` (" + std::to_string(counted) + " planes,"), std::string::npos);
}

TEST_F(LoadTest, FrontBackReadingAddsEveryPlaneFacingTheOtherWay) {
    std::string file = Write(ReadTextFile(kFull));
    testing::internal::CaptureStdout();
    room.EnviromentSetupTXT(file.c_str());
    room.AddMaterialsTxt(file.c_str());
    room.ReadPlaneLayersTxt(file.c_str());
    room.ReadPlanesTxtFrontBack(file.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("LAYER(S) NOT USED:\nSPARE\n"), std::string::npos);
    // Every plane read gets a copy facing the other way. All six copies follow the originals, so
    // plane p + 6 mirrors plane p.
    ASSERT_EQ(room.NumPlanes, 12u);
    for (unsigned p = 0; p < 6; p++) {
        // The copy keeps the layer and has the negated normal.
        EXPECT_EQ(room.plane[p + 6]->LayerID, room.plane[p]->LayerID);
        EXPECT_NEAR(room.plane[p + 6]->normal.z, -room.plane[p]->normal.z, 1e-9);
        EXPECT_NEAR(room.plane[p + 6]->normal.x, -room.plane[p]->normal.x, 1e-9);
    }
    EXPECT_EQ(room.planeLayer[0].NumPlanes, 0u) << "front/back reading counts no planes on layers";
}

// ---------------------------------------------------------------- reading the file once
// The file is read in blocks: every line end, a '\r' before it, a last line
// without an end and lines longer than a block come out as a reading line
// by line gives them.
TEST_F(LoadTest, ProjectTextIsReadInBlocksAsLineByLine) {
    // A 70000-character line spans more than one 65536-byte block. 65536 'z' fill a whole block,
    // so the '\n' falls in the next one. The NUL line must come out as utilReadLine gives it.
    const std::string longLine(70000, 'x');
    std::string crAtBlockEnd(65535, 'y');
    crAtBlockEnd += "\r\nnext";  // the '\r' ends one block, its '\n' starts the next
    const std::string texts[] = {"",
                                 "a",
                                 "a\n",
                                 "a\r\n",
                                 "a\r\nb",
                                 "\n\n",
                                 "a\rb\n\r",
                                 "a\r\r\n",
                                 std::string("nul\0byte\n", 9),
                                 longLine + "\n" + longLine,
                                 crAtBlockEnd,
                                 std::string(65536, 'z') + "\n"};
    for (const std::string& t : texts) {
        const std::string file = Write(t);
        // utilReadLine, reading the same file in binary mode line by line, gives the reference
        // lines.
        std::vector<std::string> expected;
        FILE* f = fopen(file.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string line;
        while (utilReadLine(f, line)) expected.push_back(line);
        fclose(f);
        ConfigText text;
        // ConfigText must give exactly the same lines, empty text included.
        ASSERT_TRUE(text.Load(file.c_str()));
        EXPECT_EQ(text.lines, expected) << t.size() << " characters";
    }
}

// While the text is held, a load reads the file once: a file changed after
// the first reader has read it changes nothing; every message and line
// number is the one of a reading per section.
TEST_F(LoadTest, ALoadReadsTheProjectFileOnceWithTheSameMessages) {
    const std::string project = Project(kScene) +
                                "<PLANES>\n3 0 0 0 1 0 0 1 1 0 L\n2 0 0 0 1 0 0 L\n</PLANES>\n"
                                "<SOURCES>\n1 1 1 0 0 0 90 S\n1 1 1 1000 0 0 90 S\n</SOURCES>\n"
                                "<RECEIVERS>\n1 1 1 big 0 R\n2 2 1 0.5 0 R\n</RECEIVERS>\nSAMPLE_RATE = 1\n";
    // Three bad lines: a plane with two vertices, a source with no rays and a receiver with radius
    // "big". The trailing SAMPLE_RATE line lies outside any section.
    const std::string file = Write(project);
    auto load = [&](bool hold) {
        log.Clear();
        TRoom r;
        testing::internal::CaptureStdout();
        {
            if (hold) {
                LoadWholeProject(r, file);
            } else {
                // The readers one by one, each reading the file itself.
                const char* f = file.c_str();
                r.PathSetup(f);
                r.EnviromentSetupTXT(f);
                r.AddMaterialsTxt(f);
                r.AddPlaneLayersTxt(f);
                r.ReadColorLayers(f);
                r.AssociatePlaneLayersTxT(f);
                r.AddPlanesTxT(f);
                r.AddDirectivitiesTxt(f);
                r.AddSourceLayersTxt(f);
                r.AddSourcesTxt(f);
                r.AddReceiverLayersTxt(f);
                r.AddReceiversTxt(f);
            }
        }
        std::string out = testing::internal::GetCapturedStdout();
        out += "|" + std::to_string(r.NumPlanes) + " " + std::to_string(r.NumSources) + " " +
               std::to_string(r.NumReceivers);
        return std::make_pair(out, log.Messages());
    };
    // perSection calls the readers one by one, each opening the file itself; once goes through
    // LoadWholeProject. Output, counts and messages must match.
    const auto perSection = load(false);
    const auto once = load(true);
    EXPECT_EQ(once.first, perSection.first);
    EXPECT_EQ(once.second, perSection.second);
    // Three messages, one for each bad element line; the line outside the sections adds none.
    ASSERT_EQ(perSection.second.size(), 3u);

    // Held: the text read by the first reader serves the others.
    log.Clear();
    TRoom r;
    testing::internal::CaptureStdout();
    {
        // The text read by the first reader serves the others for as long as the hold lives.
        const TRoom::ProjectTextHold hold(r, file.c_str());
        r.EnviromentSetupTXT(file.c_str());
        // Overwrites project.txt, the same path, with a file holding only OTHER. The held text is
        // still what is read, so the room gets M.
        Write(Project("<MATERIALS>\nOTHER 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n</MATERIALS>\n"));
        r.AddMaterialsTxt(file.c_str());
    }
    // Not held any more: the file is read anew.
    r.AddMaterialsTxt(file.c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(r.NumMaterials, 2u);
    EXPECT_EQ(r.material[0]->nome, "M");
    EXPECT_EQ(r.material[1]->nome, "OTHER");
}

// Each kind of load reads its parts and no others, in an order whose
// readers find what they depend on: the counts of every section after
// loading the full project, whether the planes were told external, the
// layer colours, the notes and the printed directivities.
TEST_F(LoadTest, EachKindOfLoadReadsItsParts) {
    using P = TRoom::LoadParts;
    // For each kind of load: whether paths and settings are set, the counts per section, whether
    // plane[1] was marked external, and whether layer colours were read, notes kept and
    // directivities printed.
    struct Case {
        const char* name;
        P parts;
        bool paths, settings;
        unsigned materials, planeLayers, planes;
        bool external;
        unsigned directivities, sourceLayers, sources, receiverLayers, receivers;
        bool colours, notes, printed;
    } cases[] = {
        {"whole", P::Whole, true, true, 2, 3, 6, false, 3, 2, 2, 2, 2, true, false, false},
        {"statistics", P::Statistics, true, true, 2, 3, 6, true, 3, 2, 2, 2, 2, true, false, true},
        {"replay", P::Replay, true, true, 2, 3, 6, false, 3, 2, 2, 2, 2, false, false, false},
        {"desktop", P::Desktop, true, true, 2, 3, 6, false, 3, 2, 2, 2, 2, true, true, false},
        {"append", P::AppendImported, false, false, 2, 3, 6, false, 3, 2, 2, 2, 2, false, false, false},
        {"replacing", P::Replacing, true, true, 2, 3, 6, true, 3, 2, 2, 2, 2, false, false, false},
        {"replacing, receiver layers kept", P::ReplacingWithoutReceiverLayers, true, true, 2, 3, 6, true, 2, 2, 2,
         2, 2, false, false, false},
        {"settings", P::Settings, true, true, 0, 0, 0, false, 0, 0, 0, 0, 0, false, false, false},
    };
    const std::string file = Write(ReadTextFile(kFull));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        TRoom r;
        testing::internal::CaptureStdout();
        // The receivers of this kind find the layers that the room holds.
        if (c.parts == P::ReplacingWithoutReceiverLayers) {
            r.AddReceiverLayer("LISTENER");
            r.AddReceiverLayer("HEAD");
        }
        // Every kind must load the full project without throwing and without a message.
        EXPECT_NO_THROW(r.Load(file.c_str(), c.parts));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
        EXPECT_EQ(r.ProjectName == "project.txt", c.paths);
        EXPECT_EQ(r.Temperature == 23.5, c.settings);
        EXPECT_EQ(r.NumMaterials, c.materials);
        ASSERT_EQ(r.NumPlaneLayers, c.planeLayers);
        EXPECT_EQ(r.NumPlanes, c.planes);
        // plane[1] shows whether the external check ran; it is expected set only for Statistics
        // and Replacing.
        EXPECT_EQ(r.NumPlanes > 0 && r.plane[1]->IsExternal, c.external);
        // Every plane lies in the layer that its line names.
        for (unsigned i = 0; i < r.NumPlanes; i++) EXPECT_EQ(r.plane[i]->LayerID, i == 0 ? 1 : 0) << i;
        if (c.planeLayers > 1) {
            EXPECT_EQ(r.planeLayer[0].MatID, 0);
            EXPECT_EQ(r.planeLayer[1].MatID, 1);
        }
        EXPECT_EQ(r.NumDirectivities, c.directivities);
        EXPECT_EQ(r.NumSourceLayers, c.sourceLayers);
        ASSERT_EQ(r.NumSources, c.sources);
        if (c.sources > 1) {
            EXPECT_EQ(r.source[1]->directivity, r.sourceLayer[1]->GetDirectivity());
        }
        EXPECT_EQ(r.NumReceiverLayers, c.receiverLayers);
        EXPECT_EQ(r.NumReceivers, c.receivers);
        // 100 is WALLS's red from the file's colour section; without the colour pass the first
        // layer's red differs.
        EXPECT_EQ(c.planeLayers > 0 && r.planeLayer[0].cor[0] == 100, c.colours);
        EXPECT_EQ(r.Notes.size(), c.notes ? 1u : 0u);
        // Only Statistics prints the directivities, so only it shows the HYPERCARD pattern name.
        EXPECT_EQ(out.find("PatternName = HYPERCARD") != std::string::npos, c.printed);
    }
}

// The appending load adds the second file's elements after those of the
// room; a reader that fails keeps what the readers before it added, and the
// room's paths and settings stay those of the first project.
TEST_F(LoadTest, AnAppendingLoadAddsAfterTheRoomAndKeepsWhatWasReadBeforeAFailure) {
    const std::string first = Write(ReadTextFile(kFull));
    const std::string second =
        Write(Project(kScene) + "<PLANES>\n3 0 0 0 1 0 0 1 1 0 L\n</PLANES>\n<SOURCES>\n1 1 1 1000 0 0 90 S\n</SOURCES>\n"
                                "<RECEIVERS>\n2 2 1 0.5 0 R\n</RECEIVERS>\n",
              "second.txt");
    // Its source names a layer that neither file has: the sources come last.
    const std::string broken =
        Write(Project("<MATERIALS>\nQ 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n</MATERIALS>\n" + std::string(kScene) +
                      "<PLANES>\n3 0 0 0 1 0 0 1 1 0 L\n</PLANES>\n<RECEIVERS>\n2 2 1 0.5 0 R\n</RECEIVERS>\n"
                      "<SOURCES>\n1 1 1 1000 0 0 90 NOSUCH\n</SOURCES>\n"),
              "broken.txt");
    testing::internal::CaptureStdout();
    // The first load is whole, so paths and settings come from project.txt, and the appended file
    // must leave them alone.
    room.Load(first.c_str(), TRoom::LoadParts::Whole);
    room.Load(second.c_str(), TRoom::LoadParts::AppendImported);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(room.ProjectName, "project.txt");
    EXPECT_EQ(room.Temperature, 23.5);
    EXPECT_EQ(room.NumMaterials, 3u);
    ASSERT_EQ(room.NumPlanes, 7u);
    // The appended plane names L, which becomes the fourth plane layer, at index 3, after WALLS,
    // FLOOR and SPARE.
    EXPECT_EQ(room.plane[6]->LayerID, 3);
    ASSERT_EQ(room.NumSources, 3u);
    // Appended sources carry on the numbering, so the third is named "src 03".
    EXPECT_STREQ(room.source[2]->Name, "src 03");
    ASSERT_EQ(room.NumReceivers, 3u);
    // The appended receiver's layer R comes after LISTENER and HEAD, at index 2.
    EXPECT_EQ(room.receiver[2]->LayerID, 2);

    // A file that cannot be opened adds nothing.
    EXPECT_THROW(room.Load(dir.File("missing.txt").c_str(), TRoom::LoadParts::AppendImported), TLoadError);
    EXPECT_TRUE(log.Has("Cannot open"));
    EXPECT_EQ(room.NumMaterials, 3u);
    EXPECT_EQ(room.NumPlanes, 7u);

    testing::internal::CaptureStdout();
    // broken.txt puts SOURCES last, so its other readers succeed before the source that names
    // NOSUCH throws.
    EXPECT_THROW(room.Load(broken.c_str(), TRoom::LoadParts::AppendImported), TLoadError);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Has("Layer [NOSUCH]"));
    // What the earlier readers added stays: material Q (M already exists), one plane and one
    // receiver. The failing source reader adds no source.
    ASSERT_EQ(room.NumMaterials, 4u);
    EXPECT_EQ(room.material[3]->nome, "Q");
    EXPECT_EQ(room.NumPlanes, 8u);
    EXPECT_EQ(room.NumReceivers, 4u);
    EXPECT_EQ(room.NumSources, 3u);
}
