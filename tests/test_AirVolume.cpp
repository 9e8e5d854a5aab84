#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AirVolume.h"
#include "JudgedRooms.h"
#include "PlaneSet.h"
#include "RoomCutting.h"
#include "RoomShapes.h"
#include "TRoom.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// The air around `from` among the planes, over the box of their corners,
// openings narrower than a cell followed where it comes short of `want`.
AirVolume MeasureAir(const std::vector<Poly>& faces, const std::vector<TPoint3D>& from, double want = 0.0) {
    PlaneSet set = MakePlaneSet(faces, from);
    AirVolume air;
    air.Measure(set.pointers.data(), (unsigned)set.pointers.size(), from, set.lo, set.hi, want);
    return air;
}

// Turned 30 degrees about z, tilted 10 degrees and 10 km from the origin,
// coordinates written with `decimals` decimals.
std::vector<Poly> TurnedFar(const std::vector<Poly>& planes, int decimals) {
    const double scale = std::pow(10.0, decimals);
    std::vector<Poly> out = TurnedFarAway().Of(planes);
    for (Poly& q : out)
        for (TPoint3D& v : q) v.Set(std::round(v.x * scale) / scale, std::round(v.y * scale) / scale,
                                    std::round(v.z * scale) / scale);
    return out;
}

// A 10 x 10 x 5 m room with a closed 6 x 6 x 3 m block standing on its
// floor: 392 m3 of air, 500 m3 inside its walls.
std::vector<Poly> BlockRoom() { return Join(Box(0, 0, 0, 10, 10, 5), Box(2, 2, 0, 8, 8, 3)); }

// A 12 x 8 x 4 m room with four 0.5 x 0.5 m columns of four sides from
// floor to ceiling: 380 m3.
std::vector<Poly> ColumnRoom() {
    std::vector<Poly> planes = Box(0, 0, 0, 12, 8, 4);
    for (double x : {3.0, 8.5})
        for (double y : {2.0, 5.5}) planes = Join(planes, Without(Box(x, y, 0, x + 0.5, y + 0.5, 4), {0, 1}));
    return planes;
}

struct AirCase {
    std::string name;
    std::vector<Poly> planes;
    std::vector<TPoint3D> from;
    double volume;  // the air around them
};

std::vector<AirCase> ExactRooms() {
    std::vector<AirCase> cases;
    for (const JudgedRoom& r : JudgedRooms())
        if (r.closed) cases.push_back({r.name, r.planes, {r.source}, r.volume});
    cases.push_back({"block on the floor", BlockRoom(), {P(1, 1, 1.5)}, 392});
    cases.push_back({"four columns", ColumnRoom(), {P(1, 1, 1.5)}, 380});
    cases.push_back({"two sources either side of the block", BlockRoom(), {P(1, 1, 1.5), P(9, 9, 4)}, 392});
    const TPoint3D far = TurnedFarAway().Of(P(1, 1, 1.5));
    cases.push_back({"block room turned, tilted, 10 km away, 4 decimals", TurnedFar(BlockRoom(), 4), {far}, 392});
    cases.push_back({"column room cut as exported, turned, 10 km away", TurnedFar(CutAsExported(ColumnRoom(), 7), 6),
                     {far}, 380});
    // Openings narrower than a cell: two halves joined by a slit under the
    // ceiling along the whole partition, and a block on the floor whose
    // sides stand 5 mm above it.
    for (double slit : {0.003, 0.005, 0.009}) {
        const std::vector<Poly> halves =
            Join(Box(0, 0, 0, 10, 4, 3), {{P(5, 0, 0), P(5, 4, 0), P(5, 4, 3 - slit), P(5, 0, 3 - slit)}});
        const std::string name = "halves joined by a " + std::to_string((int)(slit * 1000)) + " mm slit";
        cases.push_back({name, halves, {P(2, 2, 1.5)}, 120});
        cases.push_back({name + ", cut, turned, 10 km away", TurnedFar(CutAsExported(halves, 3), 5),
                         {TurnedFarAway().Of(P(2, 2, 1.5))}, 120});
    }
    std::vector<Poly> raised = Box(0, 0, 0, 10, 10, 5);
    for (const Poly& q : Without(Box(2, 2, 0.005, 8, 8, 3), {0})) raised.push_back(q);
    cases.push_back({"a block whose sides stand 5 mm above the floor", raised, {P(1, 1, 1.5)}, 500});
    const std::vector<Poly> mesh = RegularEllipsoid(9, 6, 4, P(0, 0, 0), 100000);
    cases.push_back({"ellipsoid of 100 000 triangles", mesh, {P(1, 1, 0)}, MeshVolume(mesh, P(0, 0, 0))});
    const std::vector<Poly> withPanel = Join(mesh, {{P(-1, -0.5, 1), P(1, -0.5, 1), P(1, 0.5, 1.2), P(-1, 0.5, 1.2)}});
    cases.push_back({"the ellipsoid with a panel inside", withPanel, {P(1, 1, 0)}, MeshVolume(mesh, P(0, 0, 0))});
    return cases;
}

}  // namespace

// The stated bound holds the true air of rooms of every kind, is narrow
// enough to tell a solid counted as air, and the exact volume agrees.
TEST(AirVolume, TheBoundHoldsTheAirOfRoomsOfEveryKind) {
    for (const AirCase& c : ExactRooms()) {
        const AirVolume air = MeasureAir(c.planes, c.from, c.volume);
        ASSERT_TRUE(air.Measured()) << c.name;
        EXPECT_FALSE(air.Leaks()) << c.name;
        EXPECT_LE(air.Lower(), c.volume) << c.name;
        EXPECT_GE(air.Upper(), c.volume) << c.name;
        EXPECT_TRUE(air.Agrees(c.volume)) << c.name << ": " << air.Lower() << " to " << air.Upper();
        EXPECT_LT(air.Upper() - air.Lower(), 0.15 * c.volume) << c.name;
    }
}

// Volumes that count a solid, a closed void or a second room as air, or
// leave part of the air out, are more than the bound away.
TEST(AirVolume, VolumesOffByMoreThanTheBoundDisagree) {
    const std::vector<Poly> box = Box(0, 0, 0, 10, 8, 6);
    struct Case {
        const char* name;
        std::vector<Poly> planes;
        TPoint3D from;
        double wrong;
    } cases[] = {
        {"the block counted as air", BlockRoom(), P(1, 1, 1.5), 500},
        {"the air counted without the block's top", BlockRoom(), P(1, 1, 1.5), 392 - 36 * 2},
        {"both rooms for one", Join(box, {{P(5, 0, 0), P(5, 8, 0), P(5, 8, 6), P(5, 0, 6)}}), P(3, 2, 1.5), 480},
        {"the void under a raked floor counted",
         Join(Box(0, 0, 0, 30, 15, 6), {{P(8, 0, 0), P(30, 0, 2), P(30, 15, 2), P(8, 15, 0)}}), P(4, 7.5, 1.5), 2700},
        {"the block room far away, the block counted", TurnedFar(BlockRoom(), 4),
         TurnedFarAway().Of(P(1, 1, 1.5)), 500},
    };
    for (const Case& c : cases) {
        const AirVolume air = MeasureAir(c.planes, {c.from}, c.wrong);
        ASSERT_TRUE(air.Measured()) << c.name;
        EXPECT_FALSE(air.Agrees(c.wrong)) << c.name << ": " << air.Lower() << " to " << air.Upper();
    }
}

// A room with a gap wider than a cell lets the air out: whatever the
// volume, it does not agree.
TEST(AirVolume, AirThatLeavesThroughAGapAgreesWithNoVolume) {
    const std::vector<Poly> box = Box(0, 0, 0, 6, 4, 3);
    const std::vector<std::pair<const char*, std::vector<Poly>>> rooms = {
        {"without its ceiling", Without(box, {1})},
        {"ceiling 20 cm up", Join(Without(box, {1}), {{P(0, 0, 3.2), P(6, 0, 3.2), P(6, 4, 3.2), P(0, 4, 3.2)}})},
    };
    for (const auto& [name, planes] : rooms) {
        const AirVolume air = MeasureAir(planes, {P(3, 2, 1.5)});
        EXPECT_TRUE(air.Leaks()) << name;
        EXPECT_FALSE(air.Agrees(72)) << name;
    }
    // From a point outside, the air is the world's.
    const AirVolume outside = MeasureAir(box, {P(30, 2, 1.5)});
    EXPECT_TRUE(outside.Leaks());
    EXPECT_FALSE(outside.Agrees(72));
}

// A point on a plane starts the flood on its own side: in the block, it
// measures the block.
TEST(AirVolume, APointOnAPlaneMeasuresTheAirItSees) {
    const AirVolume room = MeasureAir(BlockRoom(), {P(1, 1, 0.0005)});
    EXPECT_TRUE(room.Agrees(392)) << room.Lower() << " to " << room.Upper();
    const AirVolume block = MeasureAir(BlockRoom(), {P(5, 5, 2.9995)});
    EXPECT_TRUE(block.Agrees(108)) << block.Lower() << " to " << block.Upper();
}

// The notice of a volume that does not agree names both volumes and the
// bound; an agreeing one has none.
TEST(AirVolume, TheNoticeNamesBothVolumesAndTheBound) {
    const AirVolume air = MeasureAir(BlockRoom(), {P(1, 1, 1.5)});
    EXPECT_EQ(TRoom::VolumeDisagreement(392, air), "");
    char bound[64];
    snprintf(bound, sizeof bound, "%1.2f to %1.2f m3", air.Lower(), air.Upper());
    const std::string notice = TRoom::VolumeDisagreement(500, air);
    EXPECT_EQ(notice.rfind("The volume from polygons cannot be trusted: the planes close in 500.00 m3 around the "
                           "sources, while the air around them measures ",
                           0),
              0u)
        << notice;
    EXPECT_NE(notice.find(bound), std::string::npos) << notice;
    const AirVolume open = MeasureAir(Without(Box(0, 0, 0, 6, 4, 3), {1}), {P(3, 2, 1.5)});
    EXPECT_NE(TRoom::VolumeDisagreement(72, open).find("reaches past the planes through a gap"), std::string::npos);
}
