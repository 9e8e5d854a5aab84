// Rooms generated with their truth known (closed or not, the volume of
// their air, where points stand), each class turned, tilted, cut into
// triangles, moved 10 km and rounded to 4, 5 and 6 decimals (and not
// rounded), for one seed: every variant must be judged as the room is. The
// large meshes and more seeds are in test_RoomJudgementGeneratedSlow.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "RoomGenerator.h"
#include "RoomShapes.h"
#include "TRoom.h"

namespace {

// The meshes of the default suite: an ellipsoid of about 4 000 triangles.
const unsigned kTriangles = 4000;
const std::vector<unsigned> kSeeds = {1};

// The cases the judgement gets wrong today (see ExpectGeneratedRoomsJudged).
const std::vector<std::string> kFailingToday =
    CaseList(std::string(ORVEX_TEST_DATA) + "/judgement/generated_rooms_failing_today.txt");

using Case = std::tuple<size_t, size_t>;  // class, transform
class GeneratedRoom : public testing::TestWithParam<Case> {};

std::string CaseTestName(const testing::TestParamInfo<Case>& info) {
    return TestNameOf(std::get<0>(info.param), std::get<1>(info.param));
}

}  // namespace

TEST_P(GeneratedRoom, IsJudgedAsItIsBuilt) {
    const auto [roomClass, transform] = GetParam();
    ExpectGeneratedRoomsJudged(roomClass, RoomTransforms()[transform], kSeeds, kTriangles, kFailingToday);
}

INSTANTIATE_TEST_SUITE_P(RoomJudgement, GeneratedRoom,
                         testing::Combine(testing::Range<size_t>(0, RoomClasses().size()),
                                          testing::Range<size_t>(0, RoomTransforms().size())),
                         CaseTestName);

// The generator's rooms are fit to judge: the same seed draws the same
// room (the lists of cases name them by seed), another seed another one;
// the source and every point stand clear of every plane (2 cm, well beyond
// what rounding moves), and the rooms drawn are judged as they are (the
// table's "drawn" cases).
TEST(RoomJudgement, GeneratedRoomsAreDrawnTheSameForASeedAndTheirPointsStandClearOfThePlanes) {
    for (const RoomClass& c : RoomClasses())
        for (unsigned seed : {1u, 2u, 3u}) {
            const std::string what = std::string(c.name) + ", seed " + std::to_string(seed);
            const JudgedRoom room = c.make(seed, kTriangles), again = c.make(seed, kTriangles),
                             other = c.make(seed + 1, kTriangles);
            ASSERT_EQ(room.planes.size(), again.planes.size()) << what;
            for (size_t i = 0; i < room.planes.size(); i++) EXPECT_TRUE(room.planes[i] == again.planes[i]) << what;
            EXPECT_FALSE(room.planes.size() == other.planes.size() && room.planes[0] == other.planes[0] &&
                         room.planes.back() == other.planes.back())
                << what;
            EXPECT_EQ(room.closed, room.volume > 0) << what;
            TRoom t;
            BuildShapeRoom(t, room.planes, 0, room.source);
            EXPECT_LT(t.PlaneAt(room.source, 0.02), 0) << what << ": the source";
            for (const auto& [p, placement] : room.points)
                EXPECT_LT(t.PlaneAt(p, 0.02), 0) << what << ": point at " << p.x << " " << p.y << " " << p.z;
        }
}

// Cases of seeds beyond the tables' that the judgement once got wrong, each
// with every number of decimals: a column of seat blocks, turned, tilted
// and written with five decimals, whose blocks' sides are each a rounding
// off the line of the column (the line of the first block's side, run on
// across the floor, strayed 30 micrometres from the others' and left a
// sliver of the floor between it and a line across it, along which the
// inside of a block joined the air: 549.12 m3 for 547.59).
TEST(RoomJudgement, RoomsOfOtherSeedsOnceMisjudgedAreJudgedAsBuilt) {
    struct Hard {
        const char* room;
        unsigned seed;
        const char* transform;
    };
    for (const Hard& h : {Hard{"seat blocks", 20, "turned+tilted"}, Hard{"seat blocks", 20, "turned+tilted, cut"}}) {
        const std::vector<RoomVariant> transforms = RoomTransforms();
        size_t t = 0;
        while (t < transforms.size() && transforms[t].Transform() != h.transform) t++;
        ASSERT_LT(t, transforms.size()) << h.transform;
        ExpectGeneratedRoomsJudged((size_t)RoomClassIndex(h.room), transforms[t], {h.seed}, kTriangles, {});
    }
}
