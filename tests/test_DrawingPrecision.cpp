// How finely a drawing's coordinates are written, read from the coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DrawingPrecision.h"
#include "PlaneSet.h"
#include "RoomCutting.h"
#include "RoomShapes.h"
#include "TPlane.h"

namespace {

struct PrecisionCase {
    const char* name;
    double turn, tilt, shift;
    int written;   // decimals the corners are written with (fewer than 0: as computed)
    int expected;  // decimals read back (-1: taken as exact)
};

class DrawingPrecisionOf : public testing::TestWithParam<PrecisionCase> {};

}  // namespace

TEST_P(DrawingPrecisionOf, ReadsTheDecimalsTheCornersWereWrittenWith) {
    const PrecisionCase& c = GetParam();
    RoomPose pose;
    pose.turnDegrees = c.turn;
    pose.tiltDegrees = c.tilt;
    pose.shift = TPoint3D::Make(c.shift * 0.6, c.shift * 0.8, 0.0);
    pose.decimals = c.written;
    const std::vector<Poly> faces = pose.Of(Box(0.0, 0.0, 0.0, 12.3, 8.7, 4.1));
    const PlaneSet set = MakePlaneSet(faces, {faces[0][0]});
    const DrawingPrecision p = DrawingPrecision::Of(set.pointers.data(), (unsigned int)set.pointers.size());
    EXPECT_EQ(p.Decimals(), c.expected);
    if (c.expected >= 0) {
        EXPECT_DOUBLE_EQ(p.Quantum(), std::pow(10.0, -c.expected));
    } else {
        // Exact: the distances are those of an exact drawing.
        EXPECT_LT(p.Quantum(), 1e-9);
        EXPECT_EQ(p.SamePoint(1e-5), 1e-5);
        EXPECT_EQ(p.SamePlane(2e-6), 2e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, DrawingPrecisionOf,
    testing::Values(PrecisionCase{"turned_4_decimals", 27.0, 0.0, 0.0, 4, 4},
                    PrecisionCase{"turned_5_decimals", 27.0, 0.0, 0.0, 5, 5},
                    PrecisionCase{"tilted_6_decimals", 27.0, 11.0, 0.0, 6, 6},
                    PrecisionCase{"tilted_4_decimals_10_km", 27.0, 11.0, 10000.0, 4, 4},
                    PrecisionCase{"tilted_5_decimals_10_km", 27.0, 11.0, 10000.0, 5, 5},
                    PrecisionCase{"turned_7_decimals_10_km", 27.0, 0.0, 10000.0, 7, 7},
                    PrecisionCase{"turned_not_rounded", 27.0, 0.0, 0.0, -1, -1},
                    PrecisionCase{"tilted_not_rounded_10_km", 27.0, 11.0, 10000.0, -1, -1},
                    // Drawn on a grid of millimetres, centimetres or whole metres:
                    // exact, not rounded.
                    PrecisionCase{"millimetres", 27.0, 0.0, 0.0, 3, -1}, PrecisionCase{"centimetres", 0.0, 0.0, 0.0, 2, -1},
                    PrecisionCase{"whole_metres_10_km", 0.0, 0.0, 10000.0, 0, -1}),
    [](const testing::TestParamInfo<PrecisionCase>& info) { return std::string(info.param.name); });

TEST(DrawingPrecision, DistancesFollowTheRoundingUpToWhatIsClosed) {
    const double exact = 1e-5;
    // Rounded to 6 decimals, a corner moves by under a micrometre: the
    // exact drawing's distances hold.
    EXPECT_EQ(DrawingPrecision::Written(6).SamePoint(exact), exact);
    // Coarser, two roundings of one point lie up to sqrt(3) q apart, and
    // the distances cover that.
    for (int d : {4, 5}) {
        const DrawingPrecision p = DrawingPrecision::Written(d);
        EXPECT_GT(p.SamePoint(exact), std::sqrt(3.0) * p.Quantum());
        EXPECT_GE(p.SamePlane(exact), p.SamePoint(exact));
        EXPECT_LE(p.SamePlane(exact), DrawingPrecision::kClosing);
    }
    // Never past the gap that is closed.
    EXPECT_EQ(DrawingPrecision::Written(2).SamePlane(exact), DrawingPrecision::kClosing);
    EXPECT_EQ(DrawingPrecision::Written(-1).SamePlane(exact), exact);
}
