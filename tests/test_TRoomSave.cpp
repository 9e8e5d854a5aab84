/*
 * Checks that a TRoom project written by SaveRoom matches a stored golden file, reads back to the
 * same values and keeps long names, notes and sound-file paths. It also covers the setup and
 * template writers, path splitting, failed saves and the clean-up of result files. Each test gets
 * a fresh SaveTest fixture with a temporary folder, an error log and a room. Its helpers load and
 * save with stdout captured, so console messages stay out of the test output. Most checks are
 * round trips: load, save, load the saved file, then compare the values or the bytes of a second
 * save.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProjectFiles.h"
#include "RoomLoading.h"
#include "TGeneral.h"
#include "TRoom.h"

namespace fs = std::filesystem;

namespace {

// Folder of the fixture project files, built from the ORVEX_TEST_DATA macro; the trailing slash
// lets a file name be appended directly.
const std::string kData = std::string(ORVEX_TEST_DATA) + "/room/";

// gtest builds a new fixture object for each test, so files in dir and messages in log never carry
// over from one test to the next.
class SaveTest : public testing::Test {
protected:
    TempFolder dir;
    // Collects the messages the code under test reports; tests query it with Has and Messages.
    ErrorLog log;
    TRoom room;
    // Loads into the fixture's own room. Each CaptureStdout must be paired with GetCapturedStdout,
    // which ends the capture; the captured text is simply dropped.
    void Load(const std::string& file) {
        testing::internal::CaptureStdout();
        LoadWholeProject(room, file);
        testing::internal::GetCapturedStdout();
    }
    // Takes the room by reference so a test can also save rooms other than the fixture's, and
    // passes SaveRoom's success flag through.
    bool Save(TRoom& r, const std::string& file) {
        testing::internal::CaptureStdout();
        bool ok = r.SaveRoom(file.c_str());
        testing::internal::GetCapturedStdout();
        return ok;
    }
};

// Lists the names directly inside folder, without descending into subfolders. They are sorted so a
// comparison with a sorted expected list does not depend on directory iteration order.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The same project, once with LF and once with CR LF line ends, must save to exactly the golden
// bytes, so input line ends never reach the output.
TEST_F(SaveTest, SavedProjectMatchesTheGoldenFileAndReadsBackTheSame) {
    const std::string golden = ReadTextFile(kData + "full_saved.txt");
    for (bool crlf : {false, true}) {
        TRoom r;
        std::string text = ReadTextFile(kData + "full.txt");
        // Each pass reads from its own input name but writes the same saved.txt, overwriting the
        // previous pass's output.
        std::string in = dir.File(crlf ? "crlf.txt" : "lf.txt");
        WriteTextFile(in, crlf ? WithCrLf(text) : text);
        testing::internal::CaptureStdout();
        LoadWholeProject(r, in);
        testing::internal::GetCapturedStdout();
        std::string out = dir.File("saved.txt");
        ASSERT_TRUE(Save(r, out));
        EXPECT_EQ(ReadTextFile(out), golden) << (crlf ? "CR LF copy" : "LF copy");
        // After a save, ProjectName is the name of the file just written, not of the file that was
        // loaded.
        EXPECT_EQ(r.ProjectName, "saved.txt");
    }
    // The saved project read again saves to the same bytes.
    Load(kData + "full_saved.txt");
    std::string again = dir.File("again.txt");
    ASSERT_TRUE(Save(room, again));
    EXPECT_EQ(ReadTextFile(again), golden);
    // No message may be logged by any of the loads or saves above.
    EXPECT_TRUE(log.Messages().empty());
}

// The values carry more digits than a two-decimal format keeps, such as 1.0625 or 1.23456, and
// TAIL_SEED is above 2147483647. Each is compared between the first load and the reload of its
// save, not against the input text. A value rounded on reading therefore passes only if saving
// keeps exactly what was loaded.
TEST_F(SaveTest, EverySettingAndSceneValueSurvivesSaveAndReload) {
    const std::string project =
        "<ENVIRONMENT>\nTEMPERATURE = 21.25\nPRESSURE = 0.987\nHUMIDITY = 47.35\n</ENVIRONMENT>\n"
        "<SIMULATION>\nMAX_TIME = 1.23456\nSTOP_DECAY = -62.5\nSAMPLE_RATE = 48000\nMAX_RAYTRAC_REF = 25\n"
        "SAVE_LATE_RAYS = 1\nDIFFUSE_PROCESSING = 1\nSAVE_DIFFUSE_RAYS = 1\nARTIFICIAL_TAIL = 1\nAURALIZATION = 0\n"
        "CLUSTER_ORDER = 2\nHIT_FILES = 1\nSAVE_LOST_RAYS = 0\nSET_VOLUME = 61.5\nMODAL_SIM = 1\nTAIL_SEED = 3000000001\n"
        "</SIMULATION>\n"
        "<MATERIALS>\nM 0.657 0.1 0.125 0.2 0.3 0.4 0.5 0.6 1.2 0.123\n</MATERIALS>\n"
        "<LAYERS::PLANE>\nL M\n</LAYERS::PLANE>\n"
        "<PLANES>\n3 0.125 0 0 1.0625 0 0 0 1.333 0.5 L\n</PLANES>\n"
        "<LAYERS::SOURCE>\nS OMNI 3.25 -3.0103 0 0 0 0 0 0 -80\n</LAYERS::SOURCE>\n"
        "<SOURCES>\n1.234 2.0005 1.5 1000 12.34 -7.5 85.37 S voice.wav\n</SOURCES>\n"
        "<LAYERS::RECEIVER>\nR OMNI\n</LAYERS::RECEIVER>\n"
        "<RECEIVERS>\n3.14159 1 1.2 0.25 33.3 R\n</RECEIVERS>\n";
    const std::string in = dir.File("in.txt"), out = dir.File("out.txt"), again = dir.File("again.txt");
    WriteTextFile(in, project);
    TRoom first, back;
    testing::internal::CaptureStdout();
    LoadWholeProject(first, in);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(Save(first, out));
    testing::internal::CaptureStdout();
    LoadWholeProject(back, out);
    testing::internal::GetCapturedStdout();
    // The counts are asserted before the table below indexes element 0 of each list, so an empty
    // list stops the test instead of being read out of range.
    ASSERT_EQ(back.NumSources, 1u);
    ASSERT_EQ(back.NumReceivers, 1u);
    ASSERT_EQ(back.NumPlanes, 1u);

    using Value = std::function<double(const TRoom&)>;
    // One getter per setting, each cast to double so a single loop can compare them all; the label
    // is printed when a pair differs.
    const std::vector<std::pair<const char*, Value>> values = {
        {"temperature", [](const TRoom& r) { return r.Temperature; }},
        {"pressure", [](const TRoom& r) { return r.Pressure; }},
        {"humidity", [](const TRoom& r) { return r.Humidity; }},
        {"response length", [](const TRoom& r) { return (double)r.MaxLength; }},
        {"stop decay", [](const TRoom& r) { return (double)r.StopDecay; }},
        {"sample rate", [](const TRoom& r) { return (double)r.FSample; }},
        {"reflections", [](const TRoom& r) { return (double)r.MaxRayTracReflections; }},
        {"late rays", [](const TRoom& r) { return (double)r.SaveLateRaysFlag; }},
        {"diffuse processing", [](const TRoom& r) { return (double)r.DiffuseProcessing; }},
        {"diffuse rays", [](const TRoom& r) { return (double)r.SaveDiffuseRaysFlag; }},
        {"artificial tail", [](const TRoom& r) { return (double)r.ArtificialTailFlag; }},
        {"auralization", [](const TRoom& r) { return (double)r.AuralizationFlag; }},
        {"cluster order", [](const TRoom& r) { return (double)r.ClusterOrderGlobal; }},
        {"hit files", [](const TRoom& r) { return (double)r.HitFilesFlag; }},
        {"lost rays", [](const TRoom& r) { return (double)r.SaveLostRays; }},
        {"forced volume", [](const TRoom& r) { return (double)r.ForceVolumeFlag; }},
        {"volume", [](const TRoom& r) { return r.Volume; }},
        {"modal", [](const TRoom& r) { return (double)r.ModalFlag; }},
        {"tail seed", [](const TRoom& r) { return (double)r.TailSeed; }},
        {"absorption 63 Hz", [](const TRoom& r) { return (double)r.material[0]->abs[0]; }},
        {"absorption 250 Hz", [](const TRoom& r) { return (double)r.material[0]->abs[2]; }},
        {"absorption 16 kHz", [](const TRoom& r) { return (double)r.material[0]->abs[8]; }},
        {"scattering", [](const TRoom& r) { return (double)r.material[0]->dif[0]; }},
        {"vertex x", [](const TRoom& r) { return r.plane[0]->GetVertex(0).x; }},
        {"vertex x'", [](const TRoom& r) { return r.plane[0]->GetVertex(1).x; }},
        {"vertex y", [](const TRoom& r) { return r.plane[0]->GetVertex(2).y; }},
        {"gain 63 Hz", [](const TRoom& r) { return (double)r.sourceLayer[0]->spectrum[0]; }},
        {"gain 125 Hz", [](const TRoom& r) { return (double)r.sourceLayer[0]->spectrum[1]; }},
        {"gain 16 kHz", [](const TRoom& r) { return (double)r.sourceLayer[0]->spectrum[8]; }},
        {"source x", [](const TRoom& r) { return r.source[0]->Position.x; }},
        {"source y", [](const TRoom& r) { return r.source[0]->Position.y; }},
        {"rays", [](const TRoom& r) { return (double)r.source[0]->NumberOfRays; }},
        {"source azimuth", [](const TRoom& r) { return (double)r.source[0]->AzimRotation; }},
        {"source elevation", [](const TRoom& r) { return (double)r.source[0]->ElevRotation; }},
        {"source power", [](const TRoom& r) { return (double)r.source[0]->GetPower(); }},
        {"receiver x", [](const TRoom& r) { return r.receiver[0]->Position.x; }},
        {"receiver radius", [](const TRoom& r) { return r.receiver[0]->Radius; }},
        {"receiver azimuth", [](const TRoom& r) { return r.receiver[0]->AzimRotation; }},
    };
    // Exact equality: the saved text must carry enough digits for each loaded value to parse back
    // bit for bit.
    for (const auto& v : values) EXPECT_EQ(v.second(back), v.second(first)) << v.first;
    EXPECT_EQ(back.receiver[0]->Radius, 0.25);
    // The bare name in the file is resolved against the folder of the file it is read from, here
    // dir, so it reads back as dir/voice.wav.
    EXPECT_EQ(back.source[0]->NamedSoundFile, dir.File("voice.wav"));
    // The file itself keeps the bare name after the layer, not the resolved path.
    EXPECT_NE(ReadTextFile(out).find(" S voice.wav\n"), std::string::npos) << ReadTextFile(out);
    // Saved once more, the project keeps its text.
    ASSERT_TRUE(Save(back, again));
    // Saving the reloaded room gives the same text as the first save.
    EXPECT_EQ(ReadTextFile(again), ReadTextFile(out));

    // A response that a run lengthened to any count of samples reads back
    // with that count.
    for (unsigned int samples : {7u, 44101u, 59261u, 1234567u}) {
        TRoom r;
        r.FSample = 48000.0f;
        r.MaxLength = samples;
        const std::string file = dir.File("length.txt");
        // The file is reused on every pass, so it is emptied first and only this pass's setup is
        // read.
        WriteTextFile(file, "");
        r.SaveSetup(file.c_str());
        TRoom read;
        testing::internal::CaptureStdout();
        read.EnviromentSetupTXT(file.c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(read.MaxLength, samples);
    }
}

// Names of any length: a material and layers of 600 characters load, save
// and load again whole, and every element keeps its layer.
TEST_F(SaveTest, LongNamesSurviveLoadSaveAndReload) {
    // Every name is 600 characters long; the plane layer's name ends in a digit.
    const std::string mat(600, 'm'), plane = std::string(599, 'p') + "1", src(600, 's'), rec(600, 'r');
    const std::string in = dir.File("long.txt"), out = dir.File("long_saved.txt");
    // Two materials and two plane layers. SHORT uses M; the long layer uses the long material and
    // carries the colour 1 2 3 on its line. Plane 0 uses the long layer and plane 1 uses SHORT,
    // with one source and one receiver on long layer names.
    WriteTextFile(in, "<ENVIRONMENT>\n</ENVIRONMENT>\n<SIMULATION>\nAURALIZATION = 0\n</SIMULATION>\n"
                      "<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n" + mat +
                      " 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.3\n</MATERIALS>\n"
                      "<LAYERS::PLANE>\nSHORT M\n" + plane + " " + mat + " 1 2 3\n</LAYERS::PLANE>\n"
                      "<PLANES>\n3 0 0 0 1 0 0 0 1 0 " + plane + "\n3 0 0 1 1 0 1 0 1 1 SHORT\n</PLANES>\n"
                      "<LAYERS::SOURCE>\n" + src + " OMNI 0 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n"
                      "<SOURCES>\n1 1 1 1000 0 0 90 " + src + "\n</SOURCES>\n"
                      "<LAYERS::RECEIVER>\n" + rec + " OMNI\n</LAYERS::RECEIVER>\n"
                      "<RECEIVERS>\n2 2 1 0.5 0 " + rec + "\n</RECEIVERS>\n");
    // An ASSERT inside the lambda only returns from the lambda, so a failed count skips its own
    // indexing while the test goes on.
    auto check = [&](const TRoom& r, const std::string& what) {
        ASSERT_EQ(r.NumMaterials, 2u) << what;
        EXPECT_EQ(r.material[1]->nome, mat) << what;
        ASSERT_EQ(r.NumPlaneLayers, 2u) << what;
        EXPECT_EQ(r.planeLayer[1].nome, plane) << what;
        // MatID 1 shows the long layer links to the long material, second in the material list;
        // cor[2] of 3 shows the colour on the layer line was read.
        EXPECT_EQ(r.planeLayer[1].MatID, 1) << what;
        EXPECT_EQ(r.planeLayer[1].cor[2], 3) << what;
        ASSERT_EQ(r.NumPlanes, 2u) << what;
        // Plane 0 names the long layer, index 1, and plane 1 names SHORT, index 0.
        EXPECT_EQ(r.plane[0]->LayerID, 1) << what;
        EXPECT_EQ(r.plane[1]->LayerID, 0) << what;
        ASSERT_EQ(r.NumSources, 1u) << what;
        EXPECT_EQ(std::string(r.sourceLayer[r.source[0]->LayerID]->GetLayerName()), src) << what;
        ASSERT_EQ(r.NumReceivers, 1u) << what;
        EXPECT_EQ(std::string(r.receiverLayer[r.receiver[0]->LayerID]->GetLayerName()), rec) << what;
    };
    Load(in);
    check(room, "loaded");
    ASSERT_TRUE(Save(room, out));
    const std::string text = ReadTextFile(out);
    // Lines each long name must appear on in full: the material with two-decimal values, the plane
    // layer with its material, its colour line, the plane's layer, the source layer, the source
    // line ending in NONE for no sound file, and both receiver lines.
    for (const std::string& line : {mat + " 0.20 ", plane + " " + mat + "\n", plane + " 1 2 3\n", " " + plane + "\n",
                                    src + " OMNI ", " " + src + " NONE\n", rec + " OMNI\n", " " + rec + "\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line.substr(0, 20) << "... not saved whole";
    TRoom back;
    testing::internal::CaptureStdout();
    LoadWholeProject(back, out);
    testing::internal::GetCapturedStdout();
    check(back, "saved and loaded again");
    // gtest evaluates the streamed message only on failure, so front() is called only when the
    // list is not empty.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
}

TEST_F(SaveTest, ElementLinesAndLeftOutElements) {
    // Nine bands of absorption 0.5 and scattering 0.1, saved below as nine 0.50 values then 0.10.
    TMaterial m("M", 9, 0.5f, 0.1f);
    room.AddMaterial(&m);
    // WALL has a material and a colour, LOOSE has no material, and PLAIN has a material but no
    // colour. Only WALL appears in the colour section, PLAIN only in the layer section, and LOOSE
    // nowhere.
    TPlaneLayer withMat("WALL"), noMat("LOOSE"), noColour("PLAIN");
    withMat.MatID = 0;
    withMat.SetColor(1, 2, 3);
    noColour.MatID = 0;
    room.AddPlaneLayer(withMat);
    room.AddPlaneLayer(noMat);
    room.AddPlaneLayer(noColour);
    room.AddSourceLayer("SPK");
    // Positions keep a third decimal only where it is needed: 1.234 is written as such, while 0
    // and 2.5 become 0.00 and 2.50. The power given as a 94 dB level is written back as 94.0.
    TSource s(TPoint3D::Make(1.234, 0, 2.5), SPL2Power(94.0f), 0, 1000, 0.0, 90.0, 9, "NONE");
    room.AddSource(&s);
    room.AddReceiverLayer("EAR");
    TReceiver r(TPoint3D::Make(0.5, 1, 1.255), 0.35, 12.34, 0);
    room.AddReceiver(&r);
    TPlane* tri = new TPlane(3);
    tri->SetVertex(0, 0, 0, 0);
    tri->SetVertex(1, 1, 0, 0);
    tri->SetVertex(2, 0, 1, 0);
    tri->CheckForErrors();
    tri->CalcNormal();
    tri->Tecelagem();
    tri->LayerID = 0;
    // The same triangle is added first with layer 0 and then with no layer (-1); only one plane
    // line is expected in the saved file.
    room.AddPlane(tri);
    tri->LayerID = -1;
    room.AddPlane(tri);
    delete tri;
    // A two-vertex plane whose layer is never set.
    TPlane* line = new TPlane(2);
    room.AddPlane(line);
    delete line;

    std::string file = dir.File("out.txt");
    ASSERT_TRUE(Save(room, file));
    std::string text = ReadTextFile(file);
    // Each block includes the blank line after its closing tag, so the section layout is pinned as
    // well as its exact lines.
    for (const char* expected :
         {"<SOURCES>\n1.234 0.00 2.50 1002 90.0 0.0 94.0 SPK NONE\n</SOURCES>\n\n",
          "<RECEIVERS>\n0.50 1.00 1.255 0.35 12.34 EAR\n</RECEIVERS>\n\n",
          "<LAYERS::SOURCE>\nSPK OMNI 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n</LAYERS::SOURCE>\n\n",
          "<LAYERS::RECEIVER>\nEAR OMNI\n</LAYERS::RECEIVER>\n\n",
          "<MATERIALS>\nM 0.50 0.50 0.50 0.50 0.50 0.50 0.50 0.50 0.50 0.10\n</MATERIALS>\n\n",
          "<LAYERS::PLANE>\nWALL M\nPLAIN M\n</LAYERS::PLANE>\n\n<LAYERS::COLOR>\nWALL 1 2 3\n</LAYERS::COLOR>\n\n",
          "<PLANES>\n3 0.00 0.00 0.00 1.00 0.00 0.00 0.00 1.00 0.00 WALL\n</PLANES>\n\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin\n" << text;
    // The left-out layer is named, and the left-out plane is given by its 0-based index: the
    // two-vertex plane was the third added.
    EXPECT_TRUE(log.Has("PlaneLayer LOOSE not saved because it is NOT ASSOCIATED to a material"));
    EXPECT_TRUE(log.Has("Plane 2 not saved because it has no plane layer"));
}

// Values not set here show the room's defaults in the output: pressure 1.00, humidity 40.0, 44100
// Hz. MAX_TIME 2.00 is 88200 samples divided by 44100.
TEST_F(SaveTest, SaveSetupWritesTheRoomsSettings) {
    room.MaxLength = 88200;
    room.StopDecay = -60;
    room.Temperature = 21.25;
    room.AuralizationFlag = true;
    room.ArtificialTailFlag = false;
    std::string file = dir.File("setup.txt");
    room.SaveSetup(file.c_str());
    EXPECT_EQ(ReadTextFile(file),
              "<ENVIRONMENT>\nTEMPERATURE = 21.25\nPRESSURE = 1.00\nHUMIDITY = 40.0\n</ENVIRONMENT>\n\n"
              "<SIMULATION>\nMAX_TIME = 2.00\nSTOP_DECAY = -60\nSAMPLE_RATE = 44100\nMAX_RAYTRAC_REF = -1\n"
              "SAVE_LATE_RAYS = 0\nDIFFUSE_PROCESSING = 0\nSAVE_DIFFUSE_RAYS = 0\nARTIFICIAL_TAIL = 0\n"
              "AURALIZATION = 1\nCLUSTER_ORDER = 0\nHIT_FILES = 0\nSAVE_LOST_RAYS = 1\nMODAL_SIM = 0\n"
              "TAIL_SEED = 1\n</SIMULATION>\n\n");
}

// The Console template adds the three ray switches and the Desktop template leaves them out. The
// sections variant also appends a default material after two explanatory lines that precede the
// tag.
TEST_F(SaveTest, TemplatesForNewProjects) {
    const std::string common1 = "\n<ENVIRONMENT>\nTEMPERATURE = 20.0\nPRESSURE = 1.0\nHUMIDITY = 40\n</ENVIRONMENT>\n\n"
                                "<SIMULATION>\nMAX_TIME = 2.0\nSTOP_DECAY = -60\nMAX_RAYTRAC_REF = -1\n";
    const std::string switches = "SAVE_LATE_RAYS = 0\nDIFFUSE_PROCESSING = 0\nSAVE_DIFFUSE_RAYS = 0\n";
    const std::string common2 = "AURALIZATION = 0\nARTIFICIAL_TAIL = 0\n</SIMULATION>\n\n";
    const std::string materials = "Material section:\nMaterialName absorption[62-16k] Global_scattering[full_band]\n"
                                  "<MATERIALS>\nDEFAULT_MAT 0.50 0.55 0.60 0.65 0.70 0.75 0.80 0.82 0.85 0.05\n"
                                  "</MATERIALS>\n\n";
    struct Case {
        SetupTemplate variant;
        bool sections;
        std::string text;
    } cases[] = {
        {SetupTemplate::Console, false, common1 + switches + common2},
        {SetupTemplate::Desktop, false, common1 + common2},
        {SetupTemplate::Console, true, common1 + switches + common2 + materials},
        {SetupTemplate::Desktop, true, common1 + common2 + materials},
    };
    for (const Case& c : cases) {
        std::string file = dir.File("new.txt");
        // The file is reused for every case, so it is emptied before the template is written.
        WriteTextFile(file, "");
        if (c.sections)
            room.WriteDefaultSections(file.c_str(), c.variant);
        else
            room.WriteDefaultSetup(file.c_str(), c.variant);
        EXPECT_EQ(ReadTextFile(file), c.text);

        TRoom r;
        testing::internal::CaptureStdout();
        r.EnviromentSetupTXT(file.c_str());
        r.AddMaterialsTxt(file.c_str());
        testing::internal::GetCapturedStdout();
        // MAX_TIME 2.0 at the default 44100 Hz reads back as 88200 samples.
        EXPECT_EQ(r.MaxLength, 88200u);
        EXPECT_FALSE(r.AuralizationFlag);
        EXPECT_EQ(r.SaveLateRaysFlag, 0u);
        EXPECT_EQ(r.NumMaterials, c.sections ? 1u : 0u);
    }
    // The console template appended to the default room's project saves nothing twice.
    EXPECT_TRUE(log.Messages().empty());
}

// A name without a folder takes the current directory, and a trailing slash leaves the name empty.
// Spaces stay in the folder, and SoftwareFolder is the current directory in every case.
TEST_F(SaveTest, PathSetupSplitsFolderAndName) {
    const std::string cwd = fs::current_path().string();
    struct Case {
        std::string path, folder, name;
    } cases[] = {{"data/room.txt", "data", "room.txt"},
                 {"room.txt", cwd, "room.txt"},
                 {"/srv/my proj/room.txt", "/srv/my proj", "room.txt"},
                 {"data/", "data", ""}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        room.PathSetup(c.path.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(room.ProjectFolder, c.folder) << c.path;
        EXPECT_EQ(room.ProjectName, c.name) << c.path;
        EXPECT_EQ(room.SoftwareFolder, cwd);
        // PathSetup also prints the folder and name it settled on.
        EXPECT_NE(out.find("Project Path: " + c.folder + "\nProject Name: " + c.name + "\n"), std::string::npos);
    }
}

// A save into a missing folder returns false and logs the path. ProjectFolder stays the one set by
// PathSetup rather than moving to the failed target.
TEST_F(SaveTest, FailedSaveWritesNothingAndKeepsThePaths) {
    room.PathSetup(dir.File("room.txt").c_str());
    EXPECT_FALSE(Save(room, dir.File("no/such/folder/room.txt")));
    EXPECT_TRUE(log.Has("no/such/folder/room.txt"));
    EXPECT_EQ(room.ProjectFolder, dir.Path());
}

// The folder name has a space, so sound-file paths are checked where a path would otherwise be
// split.
TEST_F(SaveTest, SoundFilesStayRelativeToTheProjectFolder) {
    std::string folder = dir.File("with space");
    fs::create_directory(folder);
    fs::create_directory(dir.File("elsewhere"));
    WriteTestWav(folder + "/voice.wav", 44100);
    std::string file = folder + "/room.txt";
    WriteTextFile(file, "<SIMULATION>\nAURALIZATION = 1\n</SIMULATION>\n"
                        "<LAYERS::SOURCE>\nS OMNI 0 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n"
                        "<SOURCES>\n1 2 1.5 1000 0 0 94 S voice.wav\n</SOURCES>\n");
    Load(file);
    // On loading, the bare name is resolved to a full path inside the project's folder.
    ASSERT_EQ(room.source[0]->SoundFile, folder + "/voice.wav");
    std::string same = folder + "/copy.txt";
    // Saved into the same folder, the path is written back as the bare name; saved elsewhere, it
    // is written as the full path.
    ASSERT_TRUE(Save(room, same));
    EXPECT_NE(ReadTextFile(same).find(" S voice.wav\n"), std::string::npos) << ReadTextFile(same);
    std::string other = dir.File("elsewhere/copy.txt");
    ASSERT_TRUE(Save(room, other));
    EXPECT_NE(ReadTextFile(other).find(" S " + folder + "/voice.wav\n"), std::string::npos) << ReadTextFile(other);
    TRoom back;
    testing::internal::CaptureStdout();
    LoadWholeProject(back, same);
    testing::internal::GetCapturedStdout();
    // Reloading the same-folder copy resolves the bare name to the same full path and sets the
    // sound-file flag.
    EXPECT_EQ(back.source[0]->SoundFile, folder + "/voice.wav");
    EXPECT_TRUE(back.source[0]->SoundFileFlag);
}

TEST_F(SaveTest, CleanUpDeletesOnlyResultFilesAndRunsNoShell) {
    // Quotes and $( ) in the folder name would run touch and create a canary file if the folder
    // were ever handed to a shell; the canary is looked for in three places at the end.
    const std::string folder = dir.File("proj 'q' $(touch canary) \"x\"");
    fs::create_directory(folder);
    // The kept names differ from a result pattern by a character, case, a suffix or a missing
    // dash, or are not regular files. Only exact pattern matches may go.
    const std::vector<std::string> results = {"S001-R001.txt",      "PARAMS-S001-R001.txt",     "PARAMS-SALL-RALL.txt",
                                              "PARAMS-SALL-R002.txt", "RAYS-S001-R002.txt",      "RAYS-S001-R002-EARLY.txt",
                                              "S002-R001.wav",      "SALL-R003.wav",            "S001-R001-IR.wav"};
    // Only what a run writes goes: names that merely begin like a result
    // file stay.
    const std::vector<std::string> kept = {"HITS-S001-R001.txt", "S01-R001.txt", "S001-R001.txt.bak", "SIM-INFO.txt",
                                           "report.txt", "room.txt", "voice.wav", "s001-r001.txt", "SALL-R01.wav",
                                           "LostRays.txt", "sub", "RAYSEARLY-S001-R002.txt", "PARAMS-notes.txt"};
    for (const std::string& n : results) WriteTextFile(folder + "/" + n, "x");
    for (const std::string& n : kept)
        if (n != "sub") WriteTextFile(folder + "/" + n, "x");
    fs::create_directory(folder + "/sub");
    WriteTextFile(folder + "/sub/S001-R001.txt", "x");
    // A folder whose name matches a result pattern is left, as is the result-named file inside
    // sub.
    fs::create_directory(folder + "/S009-R009.txt");  // a folder with a result name stays

    room.SetProjectFolder(folder.c_str());
    testing::internal::CaptureStdout();
    room.CleanResultFiles();
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> expected = kept;
    expected.push_back("S009-R009.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
    EXPECT_TRUE(fs::exists(folder + "/sub/S001-R001.txt"));
    EXPECT_NE(out.find("Removing old files: \nIR Files:       " + folder + "/S\?\?\?-R\?\?\?.txt\n"), std::string::npos);
    EXPECT_NE(out.find("AUDIO Files:    " + folder + "/S\?\?\?-R\?\?\?-IR.wav\n"), std::string::npos);

    // The hits file outlived the result clean-up, and the hit clean-up removes it; LostRays.txt
    // outlives the ray clean-up.
    testing::internal::CaptureStdout();
    room.CleanHitFiles();
    room.CleanRayFiles();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fs::exists(folder + "/HITS-S001-R001.txt"));
    EXPECT_TRUE(fs::exists(folder + "/LostRays.txt"));
    for (const std::string& where : {fs::current_path().string(), dir.Path(), folder})
        EXPECT_FALSE(fs::exists(where + "/canary")) << where;
}

// The clean-up tells only the kinds of files it removed: a folder holding
// some of them is told those, one holding none is told nothing.
TEST_F(SaveTest, CleanUpTellsOnlyTheFilesItRemoved) {
    const std::string folder = dir.Path();
    // In the expected text, the RAY and AUDIO lines both come under the first clean-up's header,
    // the HITS line comes from the second, and the third then finds nothing.
    const struct {
        std::vector<std::string> files;
        std::string told;  // by the three clean-ups, in the order below
    } cases[] = {
        {{}, ""},
        {{"notes.txt", "S01-R001.txt"}, ""},
        {{"S001-R001.txt", "S002-R001.txt"},
         "=======================================\nRemoving old files: \nIR Files:       " + folder +
             "/S\?\?\?-R\?\?\?.txt\n"},
        {{"S002-R001-IR.wav", "HITS-S001-R001.txt", "RAYS-S001-R001-EARLY.txt"},
         "=======================================\nRemoving old files: \nRAY Files:      " + folder +
             "/RAYS-*.txt\nAUDIO Files:    " + folder + "/S\?\?\?-R\?\?\?-IR.wav\nRemoving old files: " +
             folder + "/HITS*.txt\n"},
        {{"RAYS-S002-R001.txt"}, "=======================================\nRemoving old files: \nRAY Files:      " +
                                     folder + "/RAYS-*.txt\n"},
    };
    room.SetProjectFolder(folder.c_str());
    for (const auto& c : cases) {
        for (const std::string& n : c.files) WriteTextFile(folder + "/" + n, "x");
        testing::internal::CaptureStdout();
        room.CleanResultFiles();
        room.CleanHitFiles();
        room.CleanRayFiles();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.told) << c.files.size();
        // Done again, there is nothing left to tell.
        testing::internal::CaptureStdout();
        room.CleanResultFiles();
        room.CleanHitFiles();
        room.CleanRayFiles();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Removing the case's files keeps them from reaching the next case; files already deleted
        // just make remove return false.
        for (const std::string& n : c.files) fs::remove(folder + "/" + n);
    }
}

// Each project name looks like a ray, params or hits file, and RAYS-S001-R001.txt fits the ray
// pattern exactly; the file named by PathSetup must survive all three clean-ups.
TEST_F(SaveTest, CleanUpNeverDeletesTheProjectFile) {
    for (const char* name : {"RAYS_hall.txt", "PARAMS-hall.txt", "RAYS-S001-R001.txt", "HITS-S001-R001.txt"}) {
        const std::string project = dir.File(name);
        WriteTextFile(project, "<SIMULATION>\n</SIMULATION>\n");
        testing::internal::CaptureStdout();
        room.PathSetup(project.c_str());
        room.CleanResultFiles();
        room.CleanRayFiles();
        room.CleanHitFiles();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(fs::exists(project)) << name;
    }
}

// The lines above the first section are the project's notes: read, they are
// written back above the sections, and a second save keeps them as they are.
TEST_F(SaveTest, NotesAboveTheFirstSectionSurviveSave) {
    const std::string project = ReadTextFile(kData + "full_saved.txt");
    struct Case {
        const char* name;
        std::string above;                // the text put above the sections
        std::vector<std::string> notes;   // what the room keeps of it
    };
    // A line containing = is still a note, CR LF ends are stripped, and an indented tag still ends
    // the notes.
    const Case cases[] = {
        {"none", "", {}},
        {"description and a blank line", "Concert hall: 32 m x 20 m.\nSecond line = not a key\n\n",
         {"Concert hall: 32 m x 20 m.", "Second line = not a key", ""}},
        {"CR LF line ends", "A note\r\n\r\n", {"A note", ""}},
        {"indented tag ends the notes", "Only this\n  <ENVIRONMENT>\n</ENVIRONMENT>\n", {"Only this"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.File("notes.txt");
        WriteTextFile(in, c.above + project);
        TRoom r;
        testing::internal::CaptureStdout();
        LoadWholeProject(r, in);
        // Notes are read by a separate call; the plain room below is loaded without it and saves
        // no notes.
        r.ReadNotesTxt(in.c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.Notes, c.notes);
        const std::string out = dir.File("saved.txt");
        ASSERT_TRUE(Save(r, out));
        std::string expected;
        for (const std::string& line : c.notes) expected += line + "\n";
        const std::string saved = ReadTextFile(out);
        EXPECT_EQ(saved.substr(0, expected.size()), expected);
        // The sections follow the notes as a project without notes has them.
        TRoom plain;
        testing::internal::CaptureStdout();
        LoadWholeProject(plain, in);
        testing::internal::GetCapturedStdout();
        const std::string bare = dir.File("bare.txt");
        ASSERT_TRUE(Save(plain, bare));
        // Everything after the notes must equal the save of the same project without notes, so
        // notes add only their own lines.
        EXPECT_EQ(saved.substr(expected.size()), ReadTextFile(bare));
        // Saved again, the file stays the same.
        TRoom again;
        testing::internal::CaptureStdout();
        LoadWholeProject(again, out);
        again.ReadNotesTxt(out.c_str());
        testing::internal::GetCapturedStdout();
        const std::string twice = dir.File("twice.txt");
        ASSERT_TRUE(Save(again, twice));
        EXPECT_EQ(ReadTextFile(twice), saved);
    }
}

// A save whose file cannot be written whole (a full device) fails with the
// system's reason, and the room keeps what it knew of the file it was read
// from: a refused receiver line still keeps the project from running.
TEST_F(SaveTest, SaveOnAFullDeviceFailsWithItsReasonAndKeepsTheRefusedLines) {
    // On /dev/full every write fails with ENOSPC.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string file = dir.File("room.txt");
    // The receiver line with x = inf is refused and the second one is accepted, giving one
    // receiver.
    WriteTextFile(file, "<LAYERS::RECEIVER>\nL OMNI\n</LAYERS::RECEIVER>\n"
                        "<RECEIVERS>\ninf 1 1.2 0.3 0 L\n2 1 1.2 0.3 0 L\n</RECEIVERS>\n");
    Load(file);
    ASSERT_EQ(room.NumReceivers, 1u);
    // errno is cleared so a value left over from earlier calls cannot satisfy the check below.
    errno = 0;
    EXPECT_FALSE(Save(room, "/dev/full"));
    EXPECT_EQ(errno, ENOSPC);
    testing::internal::CaptureStdout();
    // Running is refused because a line was refused at load, independent of the failed save.
    EXPECT_FALSE(room.CreateResults());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Has("Source or receiver lines were refused")) << (log.Messages().empty() ? "" : log.Messages().back());
}
