#include <gtest/gtest.h>

#include <string>

#include "ProjectFiles.h"
#include "ShoeBox.h"
#include "SimulationRoom.h"
#include "TestTempDir.h"
#include "TRoom.h"

TEST(MeanFreePath, BoxEstimateIsCloseToFourVolumeOverArea) {
    // 10 x 5 x 4 m: 4 V / S = 800 / 220 m. With absorption 0.1 every ray
    // survives its 50 reflections; with 0.9 the energy floor ends them early.
    for (float absorption : {0.1f, 0.9f}) {
        TRoom room;
        BuildShoeBox(room, 10, 5, 4, absorption, 0.0f);
        const float mfp = room.MFP_Estimation();
        EXPECT_NEAR(mfp, 800.0 / 220.0, 0.1 * 800.0 / 220.0) << absorption;
        EXPECT_FALSE(room.IsRunning.load());
    }
}

// The estimate's rays start at the room's centre, where the seams of a box
// whose walls are split into 2 x 2 panels cross: they reflect on one panel
// at a seam and go on as in the box in one piece, rather than leaving it.
TEST(MeanFreePath, PanelsGiveTheEstimateOfTheBoxInOnePiece) {
    float mfp[2] = {0, 0};
    for (unsigned panels : {1u, 2u}) {
        TestTempDir dir;
        SimulationSetup s;
        s.panels = panels;
        TRoom room;
        BuildSimulationRoom(room, s, dir.Path());
        mfp[panels - 1] = room.MFP_Estimation();
    }
    EXPECT_NEAR(mfp[0], 4.0 * 320.0 / 304.0, 0.1 * 4.0 * 320.0 / 304.0);
    EXPECT_FLOAT_EQ(mfp[1], mfp[0]);
}

TEST(MeanFreePath, WithoutAnyReflectionThereIsNoEstimate) {
    TRoom room;
    ErrorLog log;
    EXPECT_EQ(room.MFP_Estimation(), 0.0f);
    EXPECT_TRUE(log.Has("mean free path cannot be estimated"));
    EXPECT_FALSE(room.IsRunning.load());

    // A box without its ceiling still gives a finite estimate from the rays
    // that reflected before leaving.
    TRoom open;
    BuildShoeBox(open, 10, 5, 4, 0.1f, 0.0f);
    open.DelPlane(1);
    const float mfp = open.MFP_Estimation();
    EXPECT_GT(mfp, 1.0f);
    EXPECT_LT(mfp, 10.0f);
}

class LostRaysTest : public testing::Test {
protected:
    void SetUp() override { room.SetProjectFolder(dir.Path().c_str()); }
    void Write(const std::string& text) { WriteTextFile(dir.File("LostRays.txt"), text); }
    TempFolder dir;
    TRoom room;
    ErrorLog log;
};

TEST_F(LostRaysTest, LoadsOneNormalisedRecordPerLine) {
    const std::string three =
        "1.00 2.00 3.00 1.20 0.00 1.60 4 0\n"
        "0.50 0.50 0.50 0.00 0.00 -2.00 9 1\n"
        "-1.00 0.00 0.25 0.00 3.00 0.00 2 1\n";
    struct Case {
        std::string text;
        unsigned count;
        int maxRef;
    };
    const Case cases[] = {
        {three, 3, 9},
        {WithCrLf(three), 3, 9},
        {three.substr(0, three.size() - 1), 3, 9},  // last line without a line end
        {"", 0, 0},
        {three + "\n\n", 3, 9},  // trailing empty lines
    };
    for (const Case& c : cases) {
        Write(c.text);
        room.LoadLostRaysTxt();
        ASSERT_EQ(room.NumLostRays.load(), c.count);
        EXPECT_EQ(room.MaxLostRaysRef, c.maxRef);
        EXPECT_TRUE(room.LostRaysCreated);
        if (c.count == 3) {
            EXPECT_EQ(room.lostRays[0]->p, TPoint3D::Make(1, 2, 3));
            EXPECT_NEAR(room.lostRays[0]->v.x, 0.6, 1e-12);
            EXPECT_NEAR(room.lostRays[0]->v.z, 0.8, 1e-12);
            EXPECT_EQ(room.lostRays[0]->reflections, 4u);
            EXPECT_EQ(room.lostRays[1]->v, TVector(0, 0, -1));
            EXPECT_EQ(room.lostRays[2]->reflections, 2u);
        }
    }
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(LostRaysTest, BadFilesAreReportedAndLeaveNoBrokenRecords) {
    room.LoadLostRaysTxt();  // no file yet
    EXPECT_TRUE(log.Has("File with lost rays cannot be opened ("));
    EXPECT_EQ(room.NumLostRays.load(), 0u);

    log.Clear();
    Write("1 2 3 0 0 1 4 0\n1 2 3 zero 0 1 4 0\n1 2 3 0 0 1 5 0\n");
    room.LoadLostRaysTxt();
    EXPECT_TRUE(log.Has("Line 2 of the lost-ray file"));
    EXPECT_EQ(room.NumLostRays.load(), 1u);

    log.Clear();
    Write("1 2 3 0 0 1 -4 0\n");  // negative reflection count
    room.LoadLostRaysTxt();
    EXPECT_TRUE(log.Has("Line 1 of the lost-ray file"));
    EXPECT_EQ(room.NumLostRays.load(), 0u);
}

TEST_F(LostRaysTest, RecordsHiddenByAResetCountAreStillReleased) {
    Write("1 2 3 0 0 1 4 0\n1 2 3 0 0 1 5 0\n");
    room.LoadLostRaysTxt();
    ASSERT_EQ(room.NumLostRays.load(), 2u);
    room.NumLostRays = 0;  // what a run does while a viewer may be drawing
    room.LoadLostRaysTxt();  // replaces (and releases) every record of the first load
    EXPECT_EQ(room.NumLostRays.load(), 2u);
    room.NumLostRays = 0;
    room.DeleteLostRays();
    EXPECT_FALSE(room.LostRaysCreated);
    EXPECT_EQ(room.lostRays, nullptr);
    room.DeleteLostRays();  // twice is harmless
    room.CreateLostRays(4);
    EXPECT_EQ(room.NumLostRays.load(), 4u);
    EXPECT_EQ(room.lostRays[3]->NumBands, 0u);
    // The room's destruction releases the last table (checked by the leak checker).
}
