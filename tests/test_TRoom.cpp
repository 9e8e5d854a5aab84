/*
 * Exercises TRoom's bookkeeping: its defaults, the maximum response length, and adding,
 * renumbering and deleting sources, receivers, materials, planes, directivities and their layers.
 * Each test gets a fresh room and an ErrorLog through the RoomTest fixture. The tests check the
 * containers' contents and the messages logged when an operation is refused. Objects passed to Add
 * calls are locals, or are deleted right after, so the checks show the room keeps its own copies;
 * deleting an entry shifts later indices and the IDs that refer to them down by one.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProjectFiles.h"
#include "TGeneral.h"
#include "TRoom.h"

namespace {

TSource MakeSource(double x, int layer) {
    // Places the source at (x, 0, 1), with 90 dB SPL converted to power, in the given layer; the
    // other arguments are the same for every test.
    return TSource(TPoint3D::Make(x, 0, 1), SPL2Power(90.0f), layer, 1000, 0.0, 0.0, 9, "NONE");
}

// Builds a unit square in the z=0 plane on the given layer; the caller owns the returned plane and
// must delete it.
TPlane* Square(int layer) {
    TPlane* p = new TPlane(4);
    p->SetVertex(0, 0, 0, 0);
    p->SetVertex(1, 1, 0, 0);
    p->SetVertex(2, 1, 1, 0);
    p->SetVertex(3, 0, 1, 0);
    p->LayerID = layer;
    p->CheckForErrors();
    p->CalcNormal();
    p->Tecelagem();
    return p;
}

class RoomTest : public testing::Test {
protected:
    // gtest constructs the fixture anew for each TEST_F, so every test starts from a default room.
    TRoom room;
    // Collects the messages the room reports during the test, read back through Has and Messages.
    ErrorLog log;
};

}  // namespace

TEST_F(RoomTest, FreshRoomDefaults) {
    EXPECT_EQ(room.NumBands, 9u);
    EXPECT_EQ(room.FSample, 44100.0f);
    // MaxLength is FSample times the maximum time: 44100 samples for 1 s, 132300 for 3 s.
    EXPECT_EQ(room.MaxLength, 44100u);
    EXPECT_EQ(room.VSound, 343.0f);
    EXPECT_EQ(room.Temperature, 25.0);
    EXPECT_EQ(room.ProjectFolder, ".");
    EXPECT_EQ(room.ProjectName, "Untitled.txt");
    EXPECT_FALSE(room.IsRunning.load());
    EXPECT_EQ(room.PercentageStatus.load(), 0.0f);
    EXPECT_TRUE(room.AverageAbsorptionCreated);
    EXPECT_EQ(room.GetNumRays(), 20000u);
    EXPECT_EQ(room.SetNumRays(1002), 1002u);
    EXPECT_EQ(room.GetNumRays(), 1002u);
}

TEST_F(RoomTest, MaxTimeMayGrowOnlyWithoutResults) {
    EXPECT_FLOAT_EQ(room.SetMaxTime(3.0f), 3.0f);
    EXPECT_EQ(room.MaxLength, 132300u);
    room.ResultsCreated = true;
    // Once results exist, a longer time is refused with -1 and a logged message, but a shorter one
    // is still accepted and shrinks MaxLength.
    EXPECT_EQ(room.SetMaxTime(4.0f), -1.0f);
    EXPECT_TRUE(log.Has("Increasing Impulse Response Length Not Possible YET!!"));
    EXPECT_EQ(room.MaxLength, 132300u);
    EXPECT_FLOAT_EQ(room.SetMaxTime(1.0f), 1.0f);
    EXPECT_EQ(room.MaxLength, 44100u);
    room.ResultsCreated = false;
    // A negative time returns -1 and leaves MaxLength unchanged.
    EXPECT_EQ(room.SetMaxTime(-1.0f), -1.0f);
    EXPECT_EQ(room.SetMaxTime(1e9f), -1.0f) << "more samples than an unsigned count holds";
    EXPECT_EQ(room.MaxLength, 44100u);
}

TEST_F(RoomTest, SourcesAreCopiedRenumberedAndDeletedByIndex) {
    room.AddSourceLayer("A");
    for (int i = 0; i < 3; i++) {
        TSource s = MakeSource(i, 0);
        room.AddSource(&s);
    }
    ASSERT_EQ(room.NumSources, 3u);
    // Names are numbered from 1 with two digits, so the third source is src 03.
    EXPECT_STREQ(room.source[2]->Name, "src 03");
    // Indices that are negative or equal to the count are ignored.
    for (int bad : {-1, 3}) {
        room.DelSource(bad);
        EXPECT_EQ(room.NumSources, 3u) << bad;
    }
    // After index 1 is removed, the last source moves down: it is renamed src 02 and gets srcID 1.
    // Its x of 2 shows it is the same source.
    room.DelSource(1);
    ASSERT_EQ(room.NumSources, 2u);
    EXPECT_STREQ(room.source[0]->Name, "src 01");
    EXPECT_STREQ(room.source[1]->Name, "src 02");
    EXPECT_EQ(room.source[1]->srcID, 1);
    EXPECT_EQ(room.source[1]->Position.x, 2.0);
    room.DelSource(0);
    room.DelSource(0);
    EXPECT_EQ(room.NumSources, 0u);
    // A null array with a count of zero leaves the room empty.
    room.CreateSources(nullptr, 0);
    EXPECT_EQ(room.NumSources, 0u);
}

TEST_F(RoomTest, SourceWithoutLayerGetsANewOmniLayer) {
    // Layer -1 makes a new OMNI layer named SRC_LAYER_<count> with a flat spectrum. The new
    // LayerID is also written back into the caller's source.
    TSource s = MakeSource(1, -1);
    room.AddSource(&s);
    ASSERT_EQ(room.NumSourceLayers, 1u);
    EXPECT_STREQ(room.sourceLayer[0]->GetLayerName(), "SRC_LAYER_1");
    EXPECT_STREQ(room.sourceLayer[0]->GetDirPatternName(), "OMNI");
    EXPECT_EQ(room.sourceLayer[0]->spectrum[4], 1.0f);
    EXPECT_EQ(s.LayerID, 0);
    EXPECT_EQ(room.source[0]->LayerID, 0);
    // Layer 7 does not exist either, so a second layer is made and the source points at index 1.
    TSource t = MakeSource(2, 7);
    room.AddSource(&t);
    EXPECT_STREQ(room.sourceLayer[1]->GetLayerName(), "SRC_LAYER_2");
    EXPECT_EQ(room.source[1]->LayerID, 1);
}

TEST_F(RoomTest, LayerDeletionGuardsAndIndexShifts) {
    for (const char* n : {"L0", "L1", "L2"}) room.AddSourceLayer(n);
    room.AddSourceLayer("L1");  // present: silently ignored
    EXPECT_EQ(room.NumSourceLayers, 3u);
    for (int layer : {0, 2, 2}) {
        TSource s = MakeSource(layer, layer);
        room.AddSource(&s);
    }
    // Layer 2 is used by sources, so deletion returns false and logs which source holds it.
    EXPECT_FALSE(room.DelSourceLayer(2));
    EXPECT_TRUE(log.Has("Layer L2 is in use by source 2"));
    EXPECT_TRUE(room.DelSourceLayer(1));
    // An index past the end returns true and deletes nothing.
    EXPECT_TRUE(room.DelSourceLayer(9));
    ASSERT_EQ(room.NumSourceLayers, 2u);
    EXPECT_STREQ(room.sourceLayer[1]->GetLayerName(), "L2");
    // Sources that were on layer 2 now refer to index 1 after the shift.
    EXPECT_EQ(room.source[0]->LayerID, 0);
    EXPECT_EQ(room.source[1]->LayerID, 1);
    EXPECT_EQ(room.source[2]->LayerID, 1);

    room.AddReceiverLayer("R0");
    room.AddReceiverLayer("R1");
    TReceiver r(TPoint3D(), 0.5, 0.0, 1);
    room.AddReceiver(&r);
    EXPECT_STREQ(room.receiver[0]->Name, "rec 01");
    EXPECT_FALSE(room.DelReceiverLayer(1));
    EXPECT_TRUE(log.Has("Layer R1 is in use by receiver 1"));
    EXPECT_TRUE(room.DelReceiverLayer(0));
    EXPECT_EQ(room.receiver[0]->LayerID, 0);
    // Adding a layer object whose name already exists logs a message, unlike adding by name, which
    // ignores duplicates silently.
    TReceiverLayer dup("R1", room.directivity[0]);
    room.AddReceiverLayer(&dup);
    EXPECT_TRUE(log.Has("Layer R1 already defined."));
    EXPECT_EQ(room.NumReceiverLayers, 1u);
}

TEST_F(RoomTest, MaterialsAndPlaneLayers) {
    for (const char* n : {"M0", "M1", "M2"}) {
        TMaterial m(n, 9, 0.5f, 0.1f);
        room.AddMaterial(&m);
    }
    TMaterial again("M1", 9, 0.9f, 0.9f);
    room.AddMaterial(&again);
    EXPECT_EQ(room.NumMaterials, 3u);
    EXPECT_EQ(room.material[1]->abs[0], 0.5f) << "the first material of a name stays";
    // A duplicate material name is dropped without any logged message.
    EXPECT_TRUE(log.Messages().empty());

    TPlaneLayer a("A"), b("B");
    a.MatID = 2;
    b.MatID = 0;
    room.AddPlaneLayer(a);
    room.AddPlaneLayer(b);
    room.AddPlaneLayer(a);
    EXPECT_TRUE(log.Has("Layer A already defined."));
    ASSERT_EQ(room.NumPlaneLayers, 2u);

    // M0 is used by layer B, so it stays; deleting M1 moves M2 to index 1, and layer A's MatID
    // from 2 to 1.
    room.DelMaterial(0);
    EXPECT_TRUE(log.Has("Material \"M0\" cannot be removed because is associated with plane layer \"B\".\n"));
    room.DelMaterial(1);
    ASSERT_EQ(room.NumMaterials, 2u);
    EXPECT_EQ(room.planeLayer[0].MatID, 1);
    EXPECT_EQ(room.planeLayer[1].MatID, 0);
    EXPECT_EQ(room.GetMaterialID("M2"), 1);
    EXPECT_EQ(room.GetMaterialID("M"), -1);

    // Material 5 is out of range for three materials, so the association is refused with a
    // message.
    room.AssociateMaterialToLayer(5, 0);
    EXPECT_TRUE(log.Has("Material association to layer out of range!!"));
    room.AssociateMaterialToLayer("M0", "B");
    EXPECT_EQ(room.planeLayer[1].MatID, 0);
}

TEST_F(RoomTest, PlaneLayerInUseCannotBeDeleted) {
    room.AddPlaneLayer(TPlaneLayer("A"));
    room.AddPlaneLayer(TPlaneLayer("B"));
    // Setting the count directly makes the layer count as used, with no plane behind it.
    room.planeLayer[0].NumPlanes = 3;
    EXPECT_EQ(room.DelPlaneLayer(0), 0);
    EXPECT_TRUE(log.Has("Layer A cannot be removed because is associated to 3 plane(s)."));
    // A plane added directly does not raise the count but still holds the layer.
    TPlane* p = Square(1);
    room.AddPlane(p);
    delete p;
    EXPECT_EQ(room.DelPlaneLayer(1), 0);
    room.DelPlane(0);
    EXPECT_EQ(room.NumPlanes, 0u);
    // Once its plane is gone, layer 1 can be deleted and the call returns 1; an out-of-range index
    // also returns 1.
    EXPECT_EQ(room.DelPlaneLayer(1), 1);
    EXPECT_EQ(room.DelPlaneLayer(7), 1);
    EXPECT_EQ(room.NumPlaneLayers, 1u);

    p = Square(0);
    room.AddPlane(p);
    // The same plane added twice gives two entries, and p can still be deleted afterwards.
    room.AddPlane(p);
    delete p;
    room.AssociatePlaneToLayer(1, "A");
    EXPECT_EQ(room.plane[1]->LayerID, 0);
    room.AssociatePlaneToLayer(5, 3);  // out of range: nothing
    room.AssociatePlaneToLayer(0, 4);
    EXPECT_EQ(room.plane[0]->LayerID, 4);
}

TEST_F(RoomTest, DirectivityNamesAreComparedWhole) {
    room.AddDirectivity("OMNI2CARD");
    room.AddDirectivity("OMNI");
    ASSERT_EQ(room.NumDirectivities, 2u);
    TDirectivity* first = room.directivity[0];
    // Lookup compares whole names, so OMNI does not match the start of OMNI2CARD and CARD matches
    // nothing.
    EXPECT_EQ(room.GetDirectivityID("OMNI"), 1);
    EXPECT_EQ(room.GetDirectivityID("OMNI2CARD"), 0);
    EXPECT_EQ(room.GetDirectivityID("CARD"), -1);
    // A repeated OMNI is ignored and CARDIOID is appended at the end; existing entries keep their
    // addresses.
    room.AddDirectivity("OMNI");
    room.AddDirectivity("CARDIOID");
    EXPECT_EQ(room.NumDirectivities, 3u);
    EXPECT_EQ(room.directivity[0], first) << "entries never move";
    // An unknown keyword becomes the OMNI pattern: no second OMNI entry.
    room.AddDirectivity("NO_SUCH_PATTERN");
    EXPECT_EQ(room.NumDirectivities, 3u);
}

TEST_F(RoomTest, LayersAddedFromOutsideUseTheRoomsDirectivities) {
    char name[16] = "CARDIOID";
    {
        TDirectivity mine(name, 9);
        TSourceLayer s("S", &mine, 9);
        TReceiverLayer r("R", &mine);
        room.AddSourceLayer(&s);
        room.AddReceiverLayer(&r);
    }
    ASSERT_EQ(room.NumDirectivities, 1u);
    EXPECT_EQ(room.sourceLayer[0]->GetDirectivity(), room.directivity[0]);
    EXPECT_EQ(room.receiverLayer[0]->GetDirectivity(), room.directivity[0]);
    EXPECT_STREQ(room.receiverLayer[0]->GetDirPatternName(), "CARDIOID");
}
