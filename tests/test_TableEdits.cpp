/*
 * Tests the table editing layer over a TRoom. ApplyCellEdit turns typed cell text into stored
 * model values, CellText shows them back, and AddDefaultElement and DeleteElement grow and shrink
 * the element lists. The fixture loads the project text kEditProject into a fresh room in a
 * temporary folder for every test and captures the engine's error messages. Each edit returns an
 * EditOutcome, such as Stored, Refused, Unchanged or NoColumn, with a message. Several tests write
 * the same value into a project file and check that the edit and the project reader accept and
 * store it alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CapturedErrors.h"
#include "EditProject.h"
#include "RoomLoading.h"
#include "TGeneral.h"
#include "TRoom.h"
#include "TWavTools.h"
#include "TableEdits.h"
#include "TestTempDir.h"

namespace {

class TableEditsTest : public ::testing::Test {
protected:
    TestTempDir dir;
    TRoom room;
    // Captures the engine's error output so tests can check it with Contains and Last.
    CapturedErrors errors;
    // Every test starts from the same loaded project, so the row and column numbers below refer to
    // its known contents; for example, material 1 is CARPET.
    void SetUp() override { LoadWholeProject(room, dir.File("hall.txt", kEditProject)); }
};

using T = ModelTable;

// Every number column: the text read, clamped and converted into the stored value.
TEST_F(TableEditsTest, NumberCellsStoreConvertedAndClampedValues) {
    // Material columns 1 to 9 are absorption bands 0 to 8, and column 10 is the diffusion, applied
    // to every band (bands 8 and 0 both read 0.3). Absorption of 1.5 or 1.0 is clamped to the
    // float 0.999, and leading blanks with a trailing letter, as in "  0.3m", are accepted.
    struct Case {
        T table;
        int row, col;
        const char* text;
        std::function<double(const TRoom&)> stored;
        double expected;
    } cases[] = {
        {T::Materials, 0, 1, "1.5", [](const TRoom& r) { return r.material[0]->abs[0]; }, (double)0.999f},
        {T::Materials, 0, 2, "1.0", [](const TRoom& r) { return r.material[0]->abs[1]; }, (double)0.999f},
        {T::Materials, 0, 3, "0", [](const TRoom& r) { return r.material[0]->abs[2]; }, 0.0},
        {T::Materials, 1, 9, "  0.3m", [](const TRoom& r) { return r.material[1]->abs[8]; }, (double)0.3f},
        {T::Materials, 1, 10, "0.3", [](const TRoom& r) { return r.material[1]->dif[8]; }, (double)0.3f},
        {T::Materials, 1, 10, "0.3", [](const TRoom& r) { return r.material[1]->dif[0]; }, (double)0.3f},
        // The gain of the level as a project file's source layer gives it.
        {T::SourceTypes, 0, 3, "3", [](const TRoom& r) { return r.sourceLayer[0]->spectrum[1]; },
         (double)TSourceLayer::GainOfLevel(3.0f)},
        {T::SourceTypes, 0, 2, "-3", [](const TRoom& r) { return r.sourceLayer[0]->spectrum[0]; },
         (double)TSourceLayer::GainOfLevel(-3.0f)},
        {T::Sources, 0, 0, "2.5", [](const TRoom& r) { return r.source[0]->Position.x; }, 2.5},
        {T::Sources, 0, 2, "1.75", [](const TRoom& r) { return r.source[0]->Position.z; }, 1.75},
        {T::Sources, 0, 3, "12.5", [](const TRoom& r) { return r.source[0]->AzimRotation; }, 12.5},
        {T::Sources, 0, 4, "-10", [](const TRoom& r) { return r.source[0]->ElevRotation; }, -10.0},
        {T::Sources, 0, 5, "94", [](const TRoom& r) { return r.source[0]->GetPower(); }, (double)SPL2Power(94.0f)},
        {T::Receivers, 0, 1, "3.25", [](const TRoom& r) { return r.receiver[0]->Position.y; }, 3.25},
        {T::Receivers, 0, 4, "12.3456", [](const TRoom& r) { return r.receiver[0]->AzimRotation; },
         12.345600128173828},
        // A radius is kept within the range loading gives it.
        {T::Receivers, 0, 3, "0.55", [](const TRoom& r) { return r.receiver[0]->Radius; }, 0.55},
        {T::Receivers, 0, 3, "5", [](const TRoom& r) { return r.receiver[0]->Radius; }, 0.9},
        {T::Receivers, 0, 3, "-1", [](const TRoom& r) { return r.receiver[0]->Radius; }, 0.2},
    };
    // The cases run in order on one room, so later cases see earlier edits. A receiver radius is
    // held between 0.2 and 0.9, and rotations are stored as float, hence 12.345600128173828 for
    // 12.3456.
    for (const Case& c : cases) {
        EditResult res = ApplyCellEdit(room, c.table, c.row, c.col, c.text);
        EXPECT_EQ(res.outcome, EditOutcome::Stored) << c.text;
        EXPECT_DOUBLE_EQ(c.stored(room), c.expected) << (int)c.table << " " << c.col << " " << c.text;
    }
    // Only the edited band changes.
    EXPECT_FLOAT_EQ(room.sourceLayer[0]->spectrum[2], 1.0f);
    EXPECT_FLOAT_EQ(room.material[1]->abs[0], 0.02f);
}

// Texts that are no finite number, or whose stored value would not be, keep the old value.
TEST_F(TableEditsTest, NumbersThatAreNotFiniteAreRefusedAndTheOldValueKept) {
    // Besides NaN, infinity and non-numeric text, out-of-range values are refused rather than
    // clamped: negative absorption, diffusion of 1.5, a level of 101 or 1e6, a power of 251, a
    // coordinate of -10001 or 20000, and an empty cell.
    struct Case {
        T table;
        int col;
        const char* text;
        std::function<double(const TRoom&)> stored;
    } cases[] = {
        {T::Materials, 1, "nan", [](const TRoom& r) { return r.material[0]->abs[0]; }},
        {T::Materials, 10, "inf", [](const TRoom& r) { return r.material[0]->dif[3]; }},
        {T::Materials, 2, "abc", [](const TRoom& r) { return r.material[0]->abs[1]; }},
        {T::Materials, 2, "-0.2", [](const TRoom& r) { return r.material[0]->abs[1]; }},
        {T::Materials, 10, "1.5", [](const TRoom& r) { return r.material[0]->dif[0]; }},
        {T::SourceTypes, 2, "101", [](const TRoom& r) { return r.sourceLayer[0]->spectrum[0]; }},
        {T::Sources, 5, "251", [](const TRoom& r) { return r.source[0]->GetPower(); }},
        {T::Sources, 1, "-10001", [](const TRoom& r) { return r.source[0]->Position.y; }},
        {T::Receivers, 0, "20000", [](const TRoom& r) { return r.receiver[0]->Position.x; }},
        {T::SourceTypes, 2, "1e6", [](const TRoom& r) { return r.sourceLayer[0]->spectrum[0]; }},
        {T::Sources, 0, "-inf", [](const TRoom& r) { return r.source[0]->Position.x; }},
        {T::Sources, 3, "1e300", [](const TRoom& r) { return r.source[0]->AzimRotation; }},
        {T::Sources, 5, "1e30", [](const TRoom& r) { return r.source[0]->GetPower(); }},
        {T::Receivers, 4, "NaN", [](const TRoom& r) { return r.receiver[0]->AzimRotation; }},
        {T::Receivers, 3, "wide", [](const TRoom& r) { return r.receiver[0]->Radius; }},
        {T::Receivers, 2, "", [](const TRoom& r) { return r.receiver[0]->Position.z; }},
    };
    for (const Case& c : cases) {
        // The value is read before the edit, so a refusal that still changed the field would be
        // caught.
        const double before = c.stored(room);
        EditResult res = ApplyCellEdit(room, c.table, 0, c.col, c.text);
        EXPECT_EQ(res.outcome, EditOutcome::Refused) << c.text;
        EXPECT_FALSE(res.message.empty()) << c.text;
        EXPECT_EQ(c.stored(room), before) << c.text;
    }
}

// A value typed into a cell is taken as the reader takes it from a project
// file: refused where the file's line is refused, and stored as the same
// value where the line is kept.
TEST_F(TableEditsTest, CellsTakeEveryValueAsTheReaderDoes) {
    // Each case adds one element to a section of kEditProject, with the tested value put into its
    // line, and loads that. The edit must be stored exactly when the reader keeps the line, and
    // must then hold the same value as the read element.
    struct Case {
        T table;
        int col;
        const char* section;  // closing tag of the section that gets the line
        const char* line;     // a line of one more element, %s for the value
        std::function<unsigned(const TRoom&)> count;
        std::function<double(const TRoom&, unsigned)> stored;  // of element i
        std::vector<const char*> values;
    } cases[] = {
        {T::Materials, 1, "</MATERIALS>", "SPARE %s 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n",
         [](const TRoom& r) { return r.NumMaterials; }, [](const TRoom& r, unsigned i) { return r.material[i]->abs[0]; },
         {"1.0", "1.5", "0.999", "0.5", "0", "-0.1", "1e300"}},
        {T::Materials, 10, "</MATERIALS>", "SPARE 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 %s\n",
         [](const TRoom& r) { return r.NumMaterials; }, [](const TRoom& r, unsigned i) { return r.material[i]->dif[0]; },
         {"1", "1.5", "0", "-0.1", "0.3"}},
        {T::SourceTypes, 2, "</LAYERS::SOURCE>", "SPARE OMNI %s 0 0 0 0 0 0 0 0\n",
         [](const TRoom& r) { return r.NumSourceLayers; },
         [](const TRoom& r, unsigned i) { return r.sourceLayer[i]->spectrum[0]; }, {"100", "101", "-100.5", "3"}},
        {T::Sources, 5, "</SOURCES>", "1 1 1 20000 0 0 %s SPEAKER NONE\n", [](const TRoom& r) { return r.NumSources; },
         [](const TRoom& r, unsigned i) { return r.source[i]->GetPower(); }, {"250", "251", "-101", "-100", "94"}},
        {T::Sources, 0, "</SOURCES>", "%s 1 1 20000 0 0 94 SPEAKER NONE\n", [](const TRoom& r) { return r.NumSources; },
         [](const TRoom& r, unsigned i) { return r.source[i]->Position.x; }, {"10000", "10000.5", "-20000", "3"}},
        {T::Receivers, 1, "</RECEIVERS>", "1 %s 1 0.3 0 LISTENER\n", [](const TRoom& r) { return r.NumReceivers; },
         [](const TRoom& r, unsigned i) { return r.receiver[i]->Position.y; }, {"-10000", "-10001", "2.5"}},
    };
    for (const Case& c : cases) {
        for (const char* value : c.values) {
            // A fresh room for each value, so one edit never affects the next.
            TRoom edited;
            LoadWholeProject(edited, dir.File("edited.txt", kEditProject));
            const EditResult res = ApplyCellEdit(edited, c.table, 0, c.col, value);

            std::string project = kEditProject;
            char line[256];
            // The value fills the line's %s; 256 characters hold every line used here.
            snprintf(line, sizeof line, c.line, value);
            // Inserted just before the section's closing tag, so the new element comes last in its
            // list.
            project.insert(project.find(c.section), line);
            // The reader refuses the line, or the load ends at it (a material
            // or source type that other lines may name).
            TRoom read;
            bool loaded = true;
            try {
                LoadWholeProject(read, dir.File("read.txt", project));
            } catch (const TLoadError&) {
                // A TLoadError means the load stopped at the line, which counts as the line being
                // refused.
                loaded = false;
            }
            // Edits never add elements, so the edited room has the base count and a kept line
            // makes one more; a line the reader skips leaves the count unchanged.
            const unsigned expected = c.count(edited) + 1;
            const bool kept = loaded && c.count(read) == expected;
            EXPECT_EQ(res.outcome == EditOutcome::Stored, kept) << c.line << " " << value << ": " << res.message;
            if (kept && res.outcome == EditOutcome::Stored) {
                // Row 0 of the edited room is compared with the inserted element, the last one of
                // the read room.
                EXPECT_EQ(c.stored(edited, 0), c.stored(read, expected - 1)) << c.line << " " << value;
            }
            if (res.outcome == EditOutcome::Refused) {
                // Every refusal message shares the wording " is refused: ".
                EXPECT_NE(res.message.find(" is refused: "), std::string::npos) << res.message;
            }
        }
    }
}

// A material's cells show its coefficients as the saved project file writes
// them: two decimals where they read back as the stored value, more where
// they do not (0.999, which 1 and more are taken as, is not shown as 1.00).
// The project saved and read again shows the same texts.
TEST_F(TableEditsTest, MaterialCellsShowTheCoefficientsAsTheProjectFileWritesThem) {
    const struct {
        int col;
        const char* typed;
        const char* shown;
    } cases[] = {{1, "1.5", "0.999"}, {2, "0.999", "0.999"}, {3, "0.996", "0.996"}, {4, "0.994", "0.994"},
                 {5, "0.995", "0.995"}, {6, "0.5", "0.50"},     {7, "0", "0.00"},        {8, "0.125", "0.125"},
                 {9, "0.1", "0.10"},     {10, "0.333", "0.333"}};
    for (const auto& c : cases) {
        ASSERT_EQ(ApplyCellEdit(room, T::Materials, 0, c.col, c.typed).outcome, EditOutcome::Stored) << c.typed;
        EXPECT_EQ(CellText(room, T::Materials, 0, c.col), c.shown) << c.typed;
    }
    const std::string file = dir.File("saved.txt");
    ASSERT_TRUE(room.SaveRoom(file.c_str(), false));
    // The saved line is expected to hold the material's name followed by the ten shown texts,
    // separated by single blanks, on a line of its own.
    std::string line = room.material[0]->nome;
    for (const auto& c : cases) line += std::string(" ") + c.shown;
    EXPECT_NE(TestTempDir::Read(file).find("\n" + line + "\n"), std::string::npos) << TestTempDir::Read(file);
    TRoom read;
    LoadWholeProject(read, file);
    // Reading the saved file back must show the same texts, so the digits written are enough to
    // recover each stored value.
    for (const auto& c : cases) EXPECT_EQ(CellText(read, T::Materials, 0, c.col), c.shown) << c.typed;
}

TEST_F(TableEditsTest, NamesAreCleanedAndEmptyLongOrDuplicatedNamesRefused) {
    // The cases run in order on one room: blanks become underscores, a name held by another row of
    // the same table is refused, renaming a row to the name it already has (row 1 to CARPET) is
    // stored, and a 600-character name is kept whole.
    struct Case {
        T table;
        int row;
        std::string text;
        EditOutcome outcome;
        std::string stored;   // the row's name afterwards
        std::string message;  // start of the refusal text
    } cases[] = {
        {T::Materials, 0, "Hard plaster", EditOutcome::Stored, "Hard_plaster", ""},
        {T::Materials, 0, "CARPET", EditOutcome::Refused, "Hard_plaster", "Duplicated material: CARPET"},
        {T::Materials, 1, "CARPET", EditOutcome::Stored, "CARPET", ""},
        {T::Materials, 1, "", EditOutcome::Refused, "CARPET", "A name may not be empty"},
        {T::Materials, 1, std::string(600, 'x'), EditOutcome::Stored, std::string(600, 'x'), ""},
        {T::PlaneLayers, 0, "FLOOR", EditOutcome::Refused, "WALLS", "Duplicated plane layer: FLOOR"},
        {T::PlaneLayers, 0, "Side walls", EditOutcome::Stored, "Side_walls", ""},
        {T::SourceTypes, 0, "HORN", EditOutcome::Refused, "SPEAKER", "Duplicated source type: HORN"},
        {T::SourceTypes, 0, "BOX", EditOutcome::Stored, "BOX", ""},
        {T::ReceiverTypes, 1, "LISTENER", EditOutcome::Refused, "MIC", "Duplicated receiver type: LISTENER"},
        {T::ReceiverTypes, 1, "EAR", EditOutcome::Stored, "EAR", ""},
    };
    // Plane layers are reached with "." and the other tables through pointers; the default branch
    // covers receiver types.
    auto name = [this](T t, int row) -> std::string {
        switch (t) {
            case T::Materials: return room.material[row]->nome;
            case T::PlaneLayers: return room.planeLayer[row].nome;
            case T::SourceTypes: return room.sourceLayer[row]->GetLayerName();
            default: return room.receiverLayer[row]->GetLayerName();
        }
    };
    for (const Case& c : cases) {
        EditResult res = ApplyCellEdit(room, c.table, c.row, 0, c.text.c_str());
        EXPECT_EQ(res.outcome, c.outcome) << c.text.substr(0, 20);
        EXPECT_EQ(name(c.table, c.row), c.stored) << c.text.substr(0, 20);
        // compare(0, n, message) == 0 checks that the message starts with the expected text; an
        // empty expected text matches any message.
        EXPECT_EQ(res.message.compare(0, c.message.size(), c.message), 0) << res.message;
    }
}

TEST_F(TableEditsTest, ChoicesTakeTheExactEntryAndTypeDirectivitiesReachTheirElements) {
    // Materials and types by exact name; an unknown name changes nothing.
    EXPECT_EQ(ApplyCellEdit(room, T::PlaneLayers, 0, 1, "CARPET").outcome, EditOutcome::Stored);
    EXPECT_EQ(room.planeLayer[0].MatID, 1);
    // A prefix of a name matches nothing: the outcome is Unchanged rather than Refused, and MatID
    // stays 1.
    EXPECT_EQ(ApplyCellEdit(room, T::PlaneLayers, 0, 1, "CARPE").outcome, EditOutcome::Unchanged);
    EXPECT_EQ(room.planeLayer[0].MatID, 1);
    EXPECT_EQ(ApplyCellEdit(room, T::Sources, 0, 6, "SPEAKER").outcome, EditOutcome::Stored);
    // SPEAKER is source type 0 and MIC is receiver type 1 in the loaded project.
    EXPECT_EQ(room.source[0]->LayerID, 0);
    EXPECT_EQ(ApplyCellEdit(room, T::Receivers, 0, 5, "MIC").outcome, EditOutcome::Stored);
    EXPECT_EQ(room.receiver[0]->LayerID, 1);
    // An empty choice leaves the receiver's type as it was.
    EXPECT_EQ(ApplyCellEdit(room, T::Receivers, 0, 5, "").outcome, EditOutcome::Unchanged);
    EXPECT_EQ(room.receiver[0]->LayerID, 1);

    // The pattern chosen is the one of that exact name, and the type's
    // sources (now SPEAKER's) take it.
    const int omni2card = room.GetDirectivityID("OMNI2CARD");
    ASSERT_GE(omni2card, 0);
    EXPECT_EQ(ApplyCellEdit(room, T::SourceTypes, 0, 1, "OMNI2CARD").outcome, EditOutcome::Stored);
    EXPECT_STREQ(room.sourceLayer[0]->GetDirPatternName(), "OMNI2CARD");
    // Changing a type's pattern also changes the directivity of each source of that type.
    EXPECT_EQ(room.source[0]->directivity, room.directivity[omni2card]);
    // The empty entry of the source types' list: the first pattern of the table.
    EXPECT_EQ(ApplyCellEdit(room, T::SourceTypes, 0, 1, "").outcome, EditOutcome::Stored);
    EXPECT_EQ(room.sourceLayer[0]->GetDirectivity(), room.directivity[0]);
    EXPECT_EQ(room.source[0]->directivity, room.directivity[0]);
    // HORN keeps its own pattern.
    EXPECT_STREQ(room.sourceLayer[1]->GetDirPatternName(), "OMNI2CARD");

    // Receiver types: the receivers of the type follow; "Load ..." names no pattern.
    EXPECT_EQ(ApplyCellEdit(room, T::ReceiverTypes, 1, 1, "CARDIOID").outcome, EditOutcome::Stored);
    EXPECT_STREQ(room.receiverLayer[1]->GetDirPatternName(), "CARDIOID");
    // The receivers of the type take the pattern's name as their directivity file.
    EXPECT_STREQ(room.receiver[0]->GetDaffFile(), "CARDIOID");
    EXPECT_EQ(ApplyCellEdit(room, T::ReceiverTypes, 1, 1, "Load ...").outcome, EditOutcome::Refused);
    EXPECT_STREQ(room.receiverLayer[1]->GetDirPatternName(), "CARDIOID");

    // Cells the tables do not have.
    EXPECT_EQ(ApplyCellEdit(room, T::Receivers, 0, 6, "1").outcome, EditOutcome::NoColumn);
    EXPECT_EQ(ApplyCellEdit(room, T::Sources, 3, 0, "1").outcome, EditOutcome::NoColumn);
    EXPECT_EQ(ApplyCellEdit(room, T::PlaneLayers, 0, 2, "red").outcome, EditOutcome::NoColumn);
}

TEST_F(TableEditsTest, SoundFilesAreNamedRelativeToTheProjectFolder) {
    const std::vector<float> samples(441, 0.25f);
    // A real 441-sample WAV in the project folder, so the edit can find the file it names.
    ASSERT_TRUE(writeWAVData(dir.File("dry.wav").c_str(), samples.data(), (unsigned)samples.size(), 44100, 1));
    TSource* s = room.source[0];

    // The bare name is resolved against the project folder; equivalent compares the files
    // themselves, since SoundFile need not match dir.File's text.
    EXPECT_EQ(ApplyCellEdit(room, T::Sources, 0, 7, "dry.wav").outcome, EditOutcome::Stored);
    EXPECT_TRUE(s->SoundFileFlag);
    EXPECT_TRUE(std::filesystem::equivalent(s->SoundFile, dir.File("dry.wav")));
    const std::string chosen = s->SoundFile;

    struct Case {
        const char* text;
        const char* message;
    } refused[] = {{"my dry.wav", "A sound file name may not hold blanks"}, {"missing.wav", ""}};
    for (const Case& c : refused) {
        EditResult res = ApplyCellEdit(room, T::Sources, 0, 7, c.text);
        EXPECT_EQ(res.outcome, EditOutcome::Refused) << c.text;
        EXPECT_EQ(res.message.compare(0, strlen(c.message), c.message), 0) << res.message;
        EXPECT_EQ(s->SoundFile, chosen) << c.text;
    }
    EXPECT_TRUE(errors.Contains("NOT FOUND")) << "the engine tells about the missing file";

    // Both an empty cell and NONE turn the sound file off.
    for (const char* off : {"", "NONE"}) {
        EXPECT_EQ(ApplyCellEdit(room, T::Sources, 0, 7, off).outcome, EditOutcome::Stored);
        EXPECT_EQ(s->SoundFile, "NONE");
        EXPECT_FALSE(s->SoundFileFlag);
    }
}

TEST(TableDefaults, DefaultNamesCountFromOneWithAtLeastTwoDigits) {
    struct Case {
        T table;
        unsigned count;
        const char* name;
    } cases[] = {
        {T::Materials, 0, "Material_01"}, {T::Materials, 99, "Material_100"}, {T::PlaneLayers, 0, "PlaneLayer01"},
        {T::SourceTypes, 9, "SrcType10"},  {T::ReceiverTypes, 0, "RecType01"},  {T::Sources, 0, ""},
    };
    // Names number count+1 with at least two digits: count 0 gives 01, 9 gives 10 and 99 gives
    // 100; sources have an empty default name.
    for (const Case& c : cases) EXPECT_EQ(DefaultElementName(c.table, c.count), c.name);
}

TEST(TableDefaults, AddedElementsGetTheirDefaults) {
    TRoom room;
    CapturedErrors errors;
    // In an empty room, plane layers, sources and receivers cannot be added before the material or
    // type they refer to.
    EXPECT_FALSE(AddDefaultElement(room, T::PlaneLayers)) << "a plane layer needs a material";
    EXPECT_FALSE(AddDefaultElement(room, T::Sources)) << "a source needs a type";
    EXPECT_FALSE(AddDefaultElement(room, T::Receivers)) << "a receiver needs a type";
    EXPECT_EQ(room.NumPlaneLayers + room.NumSources + room.NumReceivers, 0u);

    ASSERT_TRUE(AddDefaultElement(room, T::Materials));
    // A new material has one absorption and one diffusion value for each band of the room, at 0.01
    // and 0.05.
    const TMaterial* m = room.material[0];
    EXPECT_EQ(m->nome, "Material_01");
    EXPECT_EQ(m->NumBands, room.NumBands);
    for (unsigned b = 0; b < m->NumBands; b++) {
        EXPECT_FLOAT_EQ(m->abs[b], 0.01f);
        EXPECT_FLOAT_EQ(m->dif[b], 0.05f);
    }

    ASSERT_TRUE(AddDefaultElement(room, T::PlaneLayers));
    EXPECT_EQ(room.planeLayer[0].nome, "PlaneLayer01");
    // The new plane layer takes material 0, the only one there is.
    EXPECT_EQ(room.planeLayer[0].MatID, 0);
    EXPECT_EQ(room.planeLayer[0].cor[0] + room.planeLayer[0].cor[1] + room.planeLayer[0].cor[2], 3 * 255);

    ASSERT_TRUE(AddDefaultElement(room, T::SourceTypes));
    EXPECT_STREQ(room.sourceLayer[0]->GetLayerName(), "SrcType01");
    ASSERT_EQ(room.NumDirectivities, 1u) << "the first source type brings only OMNI";
    EXPECT_STREQ(room.sourceLayer[0]->GetDirPatternName(), "OMNI");
    for (unsigned b = 0; b < room.NumBands; b++) EXPECT_EQ(room.sourceLayer[0]->spectrum[b], 1.0f);

    ASSERT_TRUE(AddDefaultElement(room, T::ReceiverTypes));
    EXPECT_STREQ(room.receiverLayer[0]->GetLayerName(), "RecType01");
    EXPECT_EQ(room.NumDirectivities, 1u) << "patterns are added only to an empty table";

    // The source takes its type's pattern, which need not be the table's first.
    room.AddDirectivity("CARDIOID");
    ASSERT_EQ(ApplyCellEdit(room, T::SourceTypes, 0, 1, "CARDIOID").outcome, EditOutcome::Stored);
    // Set by hand so the add can be seen clearing it.
    room.ResultsCreated = true;
    ASSERT_TRUE(AddDefaultElement(room, T::Sources));
    EXPECT_FALSE(room.ResultsCreated) << "the results of the old counts are gone";
    const TSource* s = room.source[0];
    // A new source gets the power of 94 through SPL2Power, type 0, no sound file and no rotation.
    EXPECT_EQ(s->GetPower(), SPL2Power(94.0f));
    EXPECT_EQ(s->LayerID, 0);
    EXPECT_EQ(s->SoundFile, "NONE");
    EXPECT_EQ(s->AzimRotation + s->ElevRotation, 0.0f);
    EXPECT_STREQ(room.directivity[room.GetDirectivityID("CARDIOID")]->GetPatternName(), "CARDIOID");
    EXPECT_EQ(s->directivity, room.sourceLayer[0]->GetDirectivity());

    // The new receiver goes to Center as it stands, so 1+2+3 = 6 is checked, with the default
    // radius 0.4.
    room.Center = TPoint3D::Make(1.0, 2.0, 3.0);
    ASSERT_TRUE(AddDefaultElement(room, T::Receivers));
    const TReceiver* r = room.receiver[0];
    EXPECT_EQ(r->Position.x + r->Position.y + r->Position.z, 6.0) << "the centre as last computed";
    EXPECT_DOUBLE_EQ(r->Radius, 0.4);
    EXPECT_EQ(r->directivity, room.receiverLayer[0]->GetDirectivity());
}

TEST(TableDefaults, FirstReceiverTypeBringsTheFiveAnalyticPatterns) {
    TRoom room;
    ASSERT_TRUE(AddDefaultElement(room, T::ReceiverTypes));
    // An empty table gets five analytic patterns from a first receiver type, against only OMNI
    // from a first source type.
    ASSERT_EQ(room.NumDirectivities, 5u);
    const char* names[] = {"OMNI", "CARDIOID", "SUPERCARD", "HYPERCARD", "EIGHTFIG"};
    for (unsigned i = 0; i < 5; i++) EXPECT_STREQ(room.directivity[i]->GetPatternName(), names[i]);
    EXPECT_STREQ(room.receiverLayer[0]->GetDirPatternName(), "OMNI");
}

TEST(TableDefaults, AnExistingDefaultNameAddsNothing) {
    TRoom room;
    CapturedErrors errors;
    // Three of each gives the names numbered 01 to 03.
    for (T t : {T::Materials, T::SourceTypes, T::ReceiverTypes})
        for (int i = 0; i < 3; i++) ASSERT_TRUE(AddDefaultElement(room, t));
    for (T t : {T::Materials, T::SourceTypes, T::ReceiverTypes}) {
        ASSERT_TRUE(DeleteElement(room, t, 0));
        // After row 0 is deleted two remain, so the next default name is the one numbered 03,
        // which is still taken.
        EXPECT_FALSE(AddDefaultElement(room, t)) << "the third name exists already";
    }
    // Two are left in each of the three tables.
    EXPECT_EQ(room.NumMaterials + room.NumSourceLayers + room.NumReceiverLayers, 6u);
    EXPECT_EQ(room.material[0]->nome, "Material_02");
}

TEST_F(TableEditsTest, DeletingAnElementInUseIsRefusedAndLeavesTheRoomUnchanged) {
    struct Case {
        T table;
        int row;
        const char* error;
    } cases[] = {
        {T::Materials, 1, "cannot be removed because is associated with plane layer"},
        {T::PlaneLayers, 0, "cannot be removed because is associated to"},
        {T::SourceTypes, 1, "is in use by source 1"},
        {T::ReceiverTypes, 0, "is in use by receiver 1"},
    };
    // The six counts are compared before and after each refused deletion, so a partial removal
    // would show.
    auto counts = [this] {
        return std::vector<unsigned>{room.NumMaterials, room.NumPlaneLayers, room.NumSourceLayers,
                                     room.NumReceiverLayers, room.NumSources, room.NumReceivers};
    };
    const std::vector<unsigned> before = counts();
    for (const Case& c : cases) {
        // Cleared for each case, so Contains sees only this deletion's message.
        errors.Clear();
        EXPECT_FALSE(DeleteElement(room, c.table, c.row)) << c.error;
        // With only one source in the project, "source 1" names source[0], so users are numbered
        // from 1 in these messages.
        EXPECT_TRUE(errors.Contains(c.error)) << errors.Last();
        EXPECT_EQ(counts(), before);
    }
    EXPECT_EQ(room.material[1]->nome, "CARPET");
    EXPECT_EQ(room.planeLayer[1].MatID, 1);
    EXPECT_EQ(room.source[0]->LayerID, 1);
    EXPECT_EQ(room.receiver[0]->LayerID, 0);

    // Unused ones go; the elements after them move down one index.
    EXPECT_TRUE(DeleteElement(room, T::ReceiverTypes, 1));
    // Deleting source type 0 moves type 1 down, so source 0's LayerID goes from 1 to 0.
    EXPECT_TRUE(DeleteElement(room, T::SourceTypes, 0));
    EXPECT_EQ(room.source[0]->LayerID, 0);
    EXPECT_FALSE(DeleteElement(room, T::Sources, 1)) << "no such row";
    room.ResultsCreated = true;
    EXPECT_TRUE(DeleteElement(room, T::Receivers, 0));
    // Removing a receiver clears ResultsCreated, as adding one did.
    EXPECT_FALSE(room.ResultsCreated);
    EXPECT_EQ(room.NumReceivers, 0u);
}

TEST_F(TableEditsTest, NothingChangesWhileARunIsOn) {
    // While IsRunning is set, every edit, add and delete is refused, and the counts stay at 2
    // materials, 1 source and 1 receiver.
    room.IsRunning = true;
    const float abs0 = room.material[0]->abs[0];
    EditResult res = ApplyCellEdit(room, T::Materials, 0, 1, "0.5");
    EXPECT_EQ(res.outcome, EditOutcome::Refused);
    EXPECT_FALSE(res.message.empty());
    EXPECT_EQ(room.material[0]->abs[0], abs0);
    EXPECT_FALSE(AddDefaultElement(room, T::Materials));
    EXPECT_FALSE(AddDefaultElement(room, T::Sources));
    EXPECT_FALSE(DeleteElement(room, T::Receivers, 0));
    EXPECT_EQ(room.NumMaterials, 2u);
    EXPECT_EQ(room.NumSources, 1u);
    EXPECT_EQ(room.NumReceivers, 1u);
    room.IsRunning = false;
}

}  // namespace
