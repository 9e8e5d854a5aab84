/*
 * Tests the DXF import. ReadImportLayers lists a drawing's layer names, ImportChoiceProblem vets a
 * choice of layers per role, and WriteImportProject converts the chosen layers into a project
 * text, counting what it wrote in ImportCounts. ImportYieldProblem then judges whether those
 * counts make the import usable. Each written project is loaded back with LoadWholeProject to
 * check that planes, sources and receivers land on their layers. Drawings come from the test data
 * folder or are built in place by the dxf fixtures. A refused choice or an unreadable drawing must
 * leave no output file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ImportWriter.h"
#include "RoomLoading.h"
#include "TDXFDrawing.h"
#include "TRoom.h"
#include "TestTempDir.h"
#include "TextLines.h"
#include "dxf_fixtures.h"

namespace {

// Test data folder, taken from the ORVEX_TEST_DATA build definition.
const std::string kData = std::string(ORVEX_TEST_DATA) + "/import/";

// Layers of small.dxf per role; its layer 0 is left out.
ImportChoice SmallChoice() {
    ImportChoice c;
    c.sourceLayers = {"Speakers"};
    c.receiverLayers = {"Mics"};
    c.planeLayers = {"Wall A", "Floor"};
    return c;
}

// Runs once per drawing named by the parameter.
class ImportWriter : public ::testing::TestWithParam<const char*> {};

// The same drawing with LF and with CR LF line ends gives the golden file,
// and the file loads into a room with every element on its layer.
TEST_P(ImportWriter, SmallDrawingMatchesGoldenFileAndLoads) {
    TestTempDir dir;
    std::string out = dir.File("Temporary.txt"), error;
    ASSERT_TRUE(WriteImportProject(kData + GetParam(), out, SmallChoice(), error)) << error;
    // Byte-for-byte comparison with the golden file, so both line-end variants must give identical
    // text.
    EXPECT_EQ(TestTempDir::Read(kData + "small_import.txt"), TestTempDir::Read(out));

    TRoom room;
    LoadWholeProject(room, out);
    ASSERT_EQ(2u, room.NumPlaneLayers);
    // The blank in the drawing's "Wall A" becomes an underscore in the project.
    EXPECT_EQ("Wall_A", room.planeLayer[0].nome);
    EXPECT_EQ(3u, room.NumPlanes);
    // Layer IDs follow the order of planeLayers: plane 0 is on Wall A, plane 2 on Floor.
    EXPECT_EQ(0, room.plane[0]->LayerID);
    EXPECT_EQ(1, room.plane[2]->LayerID);
    EXPECT_EQ(2u, room.NumSources);
    EXPECT_EQ(1u, room.NumReceivers);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ImportWriter, ::testing::Values("small.dxf", "small_crlf.dxf"));

TEST(ImportLayers, TableNamesInFileOrderWhateverTheLineEnds) {
    // The layer table's names, in the order the drawing lists them.
    const std::vector<std::string> expected = {"0", "Wall A", "Floor", "Speakers", "Mics"};
    for (const char* file : {"small.dxf", "small_crlf.dxf"}) {
        std::vector<std::string> names;
        std::string error;
        ASSERT_TRUE(ReadImportLayers(kData + file, names, error)) << file << ": " << error;
        EXPECT_EQ(expected, names) << file;
    }
}

// Layers that entities use are listed after the table's, in order of first
// use, also when the table lacks them; a layer is listed once.
TEST(ImportLayers, LayersMissingFromTheTableAreListedAfterIt) {
    TestTempDir dir;
    struct Case {
        std::string drawing;
        std::vector<std::string> expected;
    } cases[] = {
        {dxf::BoxOffTheLayerTable(), {"0", "FLOOR", "CEILING", "WALLS"}},
        {dxf::Drawing({"WALLS", "0"}, dxf::Point("MICS", {1, 1, 1}) + dxf::Poly3D("ROOF", {{0, 0, 3}, {1, 0, 3}, {1, 1, 3}}) +
                                          dxf::Face("WALLS", {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}})),
         {"WALLS", "0", "MICS", "ROOF"}},
    };
    // In the second case WALLS is both in the table and on the face, yet it is listed once, at its
    // table position; MICS and ROOF follow in their order of first use.
    for (const Case& c : cases) {
        std::vector<std::string> names;
        std::string error;
        ASSERT_TRUE(ReadImportLayers(dir.File("drawing.dxf", c.drawing), names, error)) << error;
        EXPECT_EQ(c.expected, names);
    }
}

// What an import wrote decides whether it is used: a new project needs a
// plane, an append something to add.
TEST(ImportLayers, AnImportWithoutPlanesIsNoNewProject) {
    TestTempDir dir;
    // One output path is rewritten by every case below.
    const std::string drawing = dir.File("box.dxf", dxf::BoxOffTheLayerTable()), out = dir.File("Temporary.txt");
    struct Case {
        std::vector<std::string> planes;
        bool newProject;
        unsigned planeLines;
        bool used;
    } cases[] = {
        {{"FLOOR", "CEILING", "WALLS"}, true, 6, true},
        {{"0"}, true, 0, false},
        {{}, true, 0, false},
        {{"0"}, false, 0, false},
        {{"WALLS"}, false, 4, true},
    };
    // In the cases, all three layers give 6 plane lines and a usable new project. Layer 0, or no
    // layer at all, gives no planes, which neither a new project nor an append accepts. WALLS
    // alone, appended, gives 4 lines and is used.
    for (const Case& c : cases) {
        ImportChoice choice;
        choice.planeLayers = c.planes;
        choice.newProject = c.newProject;
        std::string error;
        ImportCounts counts;
        ASSERT_TRUE(WriteImportProject(drawing, out, choice, error, &counts)) << error;
        // counts.planes is the number of plane lines written.
        EXPECT_EQ(counts.planes, c.planeLines) << c.planes.size();
        EXPECT_EQ(counts.sources + counts.receivers, 0u);
        EXPECT_EQ(ImportYieldProblem(choice, counts).empty(), c.used) << c.planes.size() << " " << c.newProject;
    }
    // The box imported whole loads as a closed room of three layers.
    ImportChoice whole;
    whole.planeLayers = {"FLOOR", "CEILING", "WALLS"};
    std::string error;
    ASSERT_TRUE(WriteImportProject(drawing, out, whole, error)) << error;
    TRoom room;
    LoadWholeProject(room, out);
    EXPECT_EQ(room.NumPlaneLayers, 3u);
    EXPECT_EQ(room.NumPlanes, 6u);
    // Counts carrying only sources, for an append.
    ImportCounts sources{0, 2, 0};
    ImportChoice append;
    append.newProject = false;
    EXPECT_TRUE(ImportYieldProblem(append, sources).empty()) << "sources alone may be appended";
}

TEST(ImportLayers, UnreadableDrawingsAreRefusedWithAReason) {
    TestTempDir dir;
    std::string text = dir.File("notes.dxf", "this is not\na drawing\n");
    // A missing file and a plain text file named .dxf must both be refused, with the path in the
    // message.
    for (const std::string& path : {dir.File("missing.dxf"), text}) {
        std::vector<std::string> names;
        std::string error;
        EXPECT_FALSE(ReadImportLayers(path, names, error)) << path;
        EXPECT_NE(std::string::npos, error.find(path)) << error;
        std::string out = dir.File("Temporary.txt");
        EXPECT_FALSE(WriteImportProject(path, out, SmallChoice(), error)) << path;
        // A failed read must leave no output file behind.
        EXPECT_FALSE(std::ifstream(out).good()) << "nothing is written for " << path;
    }
}

TEST(ImportLayers, ColoursSpreadOverThePlaneLayers) {
    struct Case {
        unsigned N;
        std::vector<std::vector<int>> rgb;
    } cases[] = {
        {1, {{100, 10, 100}}},
        {2, {{100, 10, 100}, {177, 132, 100}}},
        {3, {{100, 10, 100}, {151, 91, 100}, {203, 173, 100}}},
        {4, {{100, 10, 100}, {138, 71, 100}, {177, 132, 100}, {216, 193, 100}}},
    };
    // The first layer gets (100, 10, 100) for every N. Red and green climb with n in steps that
    // shrink as N grows, while blue stays 100; for example, n = 1 of 2 gives (177, 132, 100).
    for (const Case& c : cases)
        for (unsigned n = 0; n < c.N; n++) {
            int rgb[3];
            ImportLayerColour(n, c.N, rgb);
            EXPECT_EQ(c.rgb[n], std::vector<int>(rgb, rgb + 3)) << n << " of " << c.N;
        }
}

// Empty roles and unchecked entity kinds still give every section, in order;
// the plane layers are listed even when none of their entities is converted.
TEST(ImportLayers, EmptyRolesAndUncheckedKindsKeepEverySection) {
    TestTempDir dir;
    std::string out = dir.File("Temporary.txt"), error;
    // No layer in any role; the entity kinds keep their defaults.
    ImportChoice none;
    ASSERT_TRUE(WriteImportProject(kData + "small.dxf", out, none, error)) << error;
    std::vector<std::string> lines = TextLines(TestTempDir::Read(out));
    const std::vector<std::string> tail = {"<LAYERS::RECEIVER>", "</LAYERS::RECEIVER>", "", "<RECEIVERS>",
                                           "</RECEIVERS>", "", "<LAYERS::SOURCE>", "</LAYERS::SOURCE>", "",
                                           "<SOURCES>", "</SOURCES>", "", "<LAYERS::PLANE>", "</LAYERS::PLANE>", "",
                                           "<PLANES>", "</PLANES>", "", "<LAYERS::COLOR>", "</LAYERS::COLOR>"};
    ASSERT_EQ(18u + 2u + tail.size(), lines.size());
    EXPECT_EQ("</MATERIALS>", lines[17]);
    EXPECT_EQ(tail, std::vector<std::string>(lines.begin() + 20, lines.end()));

    ImportChoice noKinds = SmallChoice();
    // With all three plane entity kinds switched off, no plane is converted.
    noKinds.poly3D = noKinds.face3D = noKinds.polyFaceMesh = false;
    ASSERT_TRUE(WriteImportProject(kData + "small.dxf", out, noKinds, error)) << error;
    std::string text = TestTempDir::Read(out);
    EXPECT_NE(std::string::npos, text.find("<PLANES>\n</PLANES>\n"));
    // The plane layers are still listed, each with DEFAULT_MAT and with the ImportLayerColour
    // colours for two layers.
    EXPECT_NE(std::string::npos, text.find("<LAYERS::PLANE>\nWall_A DEFAULT_MAT\nFloor DEFAULT_MAT\n</LAYERS::PLANE>"));
    EXPECT_NE(std::string::npos, text.find("<LAYERS::COLOR>\nWall_A 100 10 100\nFloor 177 132 100\n"));
}

// Two layers of one role that the project would name alike are refused
// (they would merge into one layer); alike names in different roles and
// names that cannot stand in a line are handled as the cases say.
TEST(ImportLayers, NamesThatCollideOrCannotBeWrittenAreRefused) {
    struct Case {
        std::vector<std::string> src, rec, planes;
        const char* problem;  // nullptr: accepted
    } cases[] = {
        {{}, {}, {"Wall A", "Wall_A"}, "Wall_A"},
        {{"Spk 1", "Spk_1"}, {}, {}, "Spk_1"},
        {{}, {"Mic", "Mic"}, {}, "Mic"},
        {{"Wall A"}, {"Wall A"}, {"Wall_A"}, nullptr},
        {{}, {}, {"<PLANES>"}, "<PLANES>"},
        {{}, {}, {""}, "cannot be imported"},
    };
    // Wall A and Wall_A as planes both become Wall_A and clash; so do Spk 1 and Spk_1 as sources,
    // and a repeated Mic. The same name across three roles is accepted. A name that is a section
    // tag, and an empty name, are both refused.
    for (const Case& c : cases) {
        ImportChoice choice;
        choice.sourceLayers = c.src;
        choice.receiverLayers = c.rec;
        choice.planeLayers = c.planes;
        std::string problem = ImportChoiceProblem(choice);
        if (!c.problem) {
            EXPECT_EQ("", problem);
            continue;
        }
        EXPECT_NE(std::string::npos, problem.find(c.problem)) << problem;
        TestTempDir dir;
        std::string out = dir.File("Temporary.txt"), error;
        // The writer returns the same refusal as ImportChoiceProblem and writes nothing.
        EXPECT_FALSE(WriteImportProject(kData + "small.dxf", out, choice, error));
        EXPECT_EQ(problem, error);
        EXPECT_FALSE(std::ifstream(out).good());
    }
}

// The import of a drawing in millimetres writes metres, says so once, and
// names once what it leaves out of the chosen plane layers.
TEST(ImportLayers, DrawingInMillimetresIsImportedInMetres) {
    using namespace dxf;
    TestTempDir dir;
    // Header "4" gives $INSUNITS 4, millimetres, so coordinates are in millimetres; Notes is a
    // layer no role chose.
    const std::string drawing = dir.File(
        "mm.dxf", Drawing(Header("4"), {"Wall A", "Speakers", "Mics", "Notes"},
                          Face("Wall A", {{{0, 0, 0}, {4000, 0, 0}, {4000, 0, 2500}, {0, 0, 2500}}}) +
                              Face("Wall A", {{{0, 0, 0}, {0, 3000, 0}, {0, 3000, 2500}, {0, 0, 2500}}}) +
                              LWPoly("Wall A", {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}}, 0, 0) +
                              LWPoly("Notes", {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}}, 0, 0) +
                              Point("Speakers", {1000, 1500, 1200}) + Point("Mics", {3000, 1500, 1200})));
    ImportChoice choice;
    choice.sourceLayers = {"Speakers"};
    choice.receiverLayers = {"Mics"};
    choice.planeLayers = {"Wall A"};
    std::string out = dir.File("Temporary.txt"), error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(WriteImportProject(drawing, out, choice, error)) << error;
    const std::string printed = testing::internal::GetCapturedStdout();
    // Exactly one unit line, then one line for Wall A's lightweight polyline; the unchosen Notes
    // layer is not counted.
    EXPECT_EQ(printed.find("DXF drawing in millimetres ($INSUNITS 4): coordinates converted to metres\n"
                           "DXF entities not converted: 1 LWPOLYLINE\n"),
              0u)
        << printed;
    // No INSUNITS mention after the first line, so the unit notice is printed once.
    EXPECT_EQ(printed.find("INSUNITS", printed.find('\n')), std::string::npos) << printed;

    TRoom room;
    testing::internal::CaptureStdout();
    LoadWholeProject(room, out);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(room.NumPlanes, 2u);
    // 4 m by 2.5 m plus 3 m by 2.5 m gives 10 + 7.5 = 17.5 m2, so both faces were divided by 1000.
    EXPECT_NEAR(room.plane[0]->PlaneArea() + room.plane[1]->PlaneArea(), 17.5, 1e-9);
    ASSERT_EQ(room.NumSources, 1u);
    ASSERT_EQ(room.NumReceivers, 1u);
    // (1000, 1500, 1200) mm becomes (1, 1.5, 1.2) m.
    EXPECT_EQ(room.source[0]->Position, TPoint3D::Make(1, 1.5, 1.2));
    EXPECT_EQ(room.receiver[0]->Position, TPoint3D::Make(3, 1.5, 1.2));
}

TEST(ImportLayers, AnOutputThatCannotBeWrittenIsReported) {
    TestTempDir dir;
    std::string out = dir.Path() + "/no/such/folder/Temporary.txt", error;
    EXPECT_FALSE(WriteImportProject(kData + "small.dxf", out, SmallChoice(), error));
    EXPECT_NE(std::string::npos, error.find(out)) << error;
}

}  // namespace

// Layer names of 600 characters in every role go whole into the imported
// project, which loads with every element on its layer.
TEST(ImportLayers, LongLayerNamesImportAndLoad) {
    using namespace dxf;
    // The receiver name holds a blank, so its project name is compared through DXFBlankFree.
    const std::string walls(600, 'w'), speakers(600, 's'), mics = std::string(299, 'm') + " " + std::string(300, 'm');
    const std::string body = Face(walls, {P{0, 0, 0}, P{4, 0, 0}, P{4, 3, 0}, P{0, 3, 0}}) +
                             Point(speakers, {1, 1, 1}) + Point(mics, {3, 2, 1});
    TestTempDir dir;
    const std::string drawing = dir.File("long.dxf", Drawing({walls, speakers, mics}, body));
    ImportChoice choice;
    choice.planeLayers = {walls};
    choice.sourceLayers = {speakers};
    choice.receiverLayers = {mics};
    std::string out = dir.File("Temporary.txt"), error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(WriteImportProject(drawing, out, choice, error)) << error;
    TRoom room;
    LoadWholeProject(room, out);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(room.NumPlaneLayers, 1u);
    EXPECT_EQ(room.planeLayer[0].nome, walls);
    // 100 is the red of the first layer's colour, so the colour line was matched to the long name.
    EXPECT_EQ(room.planeLayer[0].cor[0], 100) << "the colour line found its layer";
    ASSERT_EQ(room.NumPlanes, 1u);
    EXPECT_EQ(room.plane[0]->LayerID, 0);
    ASSERT_EQ(room.NumSources, 1u);
    // A source finds its layer through LayerID into sourceLayer.
    EXPECT_EQ(std::string(room.sourceLayer[room.source[0]->LayerID]->GetLayerName()), speakers);
    ASSERT_EQ(room.NumReceivers, 1u);
    EXPECT_EQ(std::string(room.receiverLayer[room.receiver[0]->LayerID]->GetLayerName()), DXFBlankFree(mics));
}
