#include <gtest/gtest.h>

#include <vector>

#include "ShoeBox.h"
#include "TRoom.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

std::vector<bool> ExternalFlags(const TRoom& room) {
    std::vector<bool> flags;
    for (unsigned i = 0; i < room.NumPlanes; i++) flags.push_back(room.plane[i]->IsExternal);
    return flags;
}

void AddSquare(TRoom& room, double x0, double y0, double x1, double y1, double z) {
    TPlane p = MakePlane({P(x0, y0, z), P(x1, y0, z), P(x1, y1, z), P(x0, y1, z)});
    room.AddPlane(&p);
}

}  // namespace

TEST(ExternalPlanes, EveryPlaneOfAClosedBoxIsExternalAndAnInnerReflectorIsNot) {
    TRoom room;
    BuildShoeBox(room, 10, 5, 4, 0.1f, 0.0f);
    AddSquare(room, 3, 1, 6, 3, 2);  // reflector hanging inside
    for (unsigned i = 0; i < room.NumPlanes; i++) room.plane[i]->IsExternal = (i == 6);
    testing::internal::CaptureStdout();
    room.GetExternalPlanes();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ExternalFlags(room), std::vector<bool>({true, true, true, true, true, true, false}));
    // Output that is not a terminal gets the line once, without the spinner;
    // the box's planes face out of the room (the inner reflector does not count).
    EXPECT_EQ(out,
              "PLEASE WAIT! CHECKING EXTERNAL WALLS ...Done!\n"
              "WARNING: the normals of plane(s) 1, 2, 3, 4, 5, 6 face out of the room; the volume is taken with them "
              "turned in.\n");
    // The probes are no rays of a run: the planes' hits stay as they were.
    for (unsigned i = 0; i < 7; i++) EXPECT_EQ(room.plane[i]->hits, 0u) << i;
}

TEST(ExternalPlanes, AReflectorSeenThroughAMissingCeilingIsExternal) {
    TRoom room;
    BuildShoeBox(room, 10, 5, 4, 0.1f, 0.0f);
    room.DelPlane(1);               // no ceiling
    AddSquare(room, 3, 1, 6, 3, 2);  // seen from above
    testing::internal::CaptureStdout();
    room.GetExternalPlanes();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ExternalFlags(room), std::vector<bool>({true, true, true, true, true, true}));
}

TEST(ExternalPlanes, RoomsWithFewerThanTwoPlanesAreNotProbed) {
    TRoom room;
    testing::internal::CaptureStdout();
    room.GetExternalPlanes();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PLEASE WAIT! CHECKING EXTERNAL WALLS ...Room WITHOUT planes!\n");
    AddSquare(room, 0, 0, 1, 1, 0);
    testing::internal::CaptureStdout();
    room.GetExternalPlanes();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PLEASE WAIT! CHECKING EXTERNAL WALLS ...Room with a single plane!\n");
    EXPECT_TRUE(room.plane[0]->IsExternal);
}

TEST(ExternalPlanes, TheProbeGridEndsWhenItsStepCannotGrow) {
    // Flat: every extent along z is zero, so that grid step is zero.
    TRoom flat;
    AddSquare(flat, 0, 0, 1, 1, 0);
    AddSquare(flat, 2, 0, 3, 1, 0);
    testing::internal::CaptureStdout();
    flat.GetExternalPlanes();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("All planes are coplanar -> Infinity Room Volume\n"), std::string::npos);
    EXPECT_EQ(flat.Volume, 1.7976931348623158e+307);
    EXPECT_EQ(out.substr(out.size() - 6), "Done!\n");

    // Far from the origin a step of 0.1 m is below one single-precision step
    // of the coordinate (8 m at 1e8), so repeated addition never grows.
    TRoom far;
    const double x0 = 1e8;
    TPlane a = MakePlane({P(x0, 0, 0), P(x0 + 2, 0, 0), P(x0 + 2, 0, 4), P(x0, 0, 4)});
    TPlane b = MakePlane({P(x0, 5, 0), P(x0, 5, 4), P(x0 + 2, 5, 4), P(x0 + 2, 5, 0)});
    far.AddPlane(&a);
    far.AddPlane(&b);
    testing::internal::CaptureStdout();
    far.GetExternalPlanes();
    const std::string out2 = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out2.substr(out2.size() - 6), "Done!\n");
}

TEST(ExternalPlanes, LoadingAProjectMarksItsOuterPlanes) {
    TRoom room;
    testing::internal::CaptureStdout();
    room.LoadFromTxtFile(ORVEX_TEST_DATA "/room/full.txt");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CHECKING EXTERNAL WALLS"), std::string::npos);
    ASSERT_EQ(room.NumPlanes, 6u);
    for (unsigned i = 0; i < room.NumPlanes; i++) EXPECT_TRUE(room.plane[i]->IsExternal) << i;
    EXPECT_NEAR(room.CalculateVolumeGeometry(), 4.0 * 5.0 * 3.0, 1e-9);
}
