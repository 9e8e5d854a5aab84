// Rooms generated with their truth known (closed or not, the volume of
// their air, where points stand), each class turned, tilted, cut into
// triangles, moved 10 km and rounded to 4, 5 and 6 decimals (and not
// rounded), for one seed: every variant must be judged as the room is. The
// large meshes and more seeds are in test_RoomJudgementGeneratedSlow.
#include <gtest/gtest.h>

#include <iomanip>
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
// inside of a block joined the air: 549.12 m3 for 547.59). A balcony slab
// from wall to wall, turned, tilted, 10 km away and written with five
// decimals, whose ends and back lie on the walls: the room and the slab,
// turned inside out, were read as one surface (367.51 m3 for 347.49,
// trusted). A dome cut as exporters cut, turned, 10 km away and written
// with four decimals, two runs of needles along its edges tied only to
// each other: called open. Seat blocks cut as exporters cut, turned and
// 10 km away, a needle dropped from the fan of a block's top: the notch
// left where its crack was filled cut a sliver off the top along a side,
// and the block's inside reached the air round it (436.90 m3 for 435.61,
// trusted). A dome cut as exporters cut, turned, tilted and written with
// four decimals, a needle along an edge left once on a piece of it, beside
// two faces that cancel there: called open. A vault cut, turned, tilted and
// written with four decimals, a corner of a fan on a needle's edge too near
// its end along it to split it: called open. A dome cut and turned: the
// ray from the middle of its floor's largest triangle into the dome passed
// between the triangles above (through a corner or along an edge), no point
// inside it was found, and it was called open.
TEST(RoomJudgement, RoomsOfOtherSeedsOnceMisjudgedAreJudgedAsBuilt) {
    struct Hard {
        const char* room;
        unsigned seed;
        const char* transform;
    };
    for (const Hard& h : {Hard{"seat blocks", 20, "turned+tilted"}, Hard{"seat blocks", 20, "turned+tilted, cut"},
                          Hard{"balcony slab", 15, "turned+tilted, 10 km"}, Hard{"dome", 17, "turned, cut, 10 km"},
                          Hard{"seat blocks", 30, "turned, cut, 10 km"}, Hard{"dome", 30, "turned+tilted, cut"},
                          Hard{"vault", 13, "turned+tilted, cut"}, Hard{"dome", 53, "turned, cut"}}) {
        const std::vector<RoomVariant> transforms = RoomTransforms();
        size_t t = 0;
        while (t < transforms.size() && transforms[t].Transform() != h.transform) t++;
        ASSERT_LT(t, transforms.size()) << h.transform;
        ExpectGeneratedRoomsJudged((size_t)RoomClassIndex(h.room), transforms[t], {h.seed}, kTriangles, {});
    }
}

// Three seat blocks in a row, the middle one without its bottom (standing
// on the floor), their fronts drawn a little out of line. Up to 0.13 mm
// apart (within the tolerance, but further than two roundings of one point
// at five or six decimals) the row is no one line, and no block's front is
// moved onto the others': put on one line (the first block's, run on), the
// middle block's inside joined the air (431.14 m3 for 430.26). Drawn
// exactly 10 to 300 micrometres apart, the open block left the room, and
// with it the closed blocks on its floor, to the judgement of loose planes,
// which kept the fronts as lines of their own and joined a block's inside
// to the air across the slivers of floor between them (430.98, 431.28 or
// 431.85 m3 for 430.26, trusted).
TEST(RoomJudgement, ARowOfBlocksATenthOfAMillimetreOutOfLineKeepsEveryBlock) {
    const double fronts[][3] = {
        {2.999373, 2.999409, 2.999281}, {3, 3.00001, 2.999995}, {3, 2.99998, 3.00002}, {3, 3.0003, 3.0006}};
    for (const auto& ys : fronts) {
        JudgedRoom room;
        room.name = "three seat blocks out of line";
        const double W = 12, D = 9, H = 4, d = 0.76, h = 0.83;
        room.planes = Box(0, 0, 0, W, D, H);
        room.source = TPoint3D::Make(1.5, 1.5, 1.2);
        room.closed = true;
        room.volume = W * D * H;
        room.points = {{TPoint3D::Make(W + 1.5, D / 2, H / 2), TRoom::Placement::Outside}};
        const double xs[3][2] = {{3.5, 3.73}, {5.38, 6.77}, {8.2, 9.34}};
        for (int k = 0; k < 3; k++) {
            const std::vector<Poly> block = Box(xs[k][0], ys[k], 0, xs[k][1], ys[k] + d, h);
            // The middle one without its bottom.
            room.planes = Join(room.planes, k % 2 ? Without(block, {0}) : block);
            room.volume -= (xs[k][1] - xs[k][0]) * d * h;
            room.points.push_back({TPoint3D::Make((xs[k][0] + xs[k][1]) / 2, ys[k] + d / 2, h / 2), TRoom::Placement::Apart});
        }
        for (const RoomVariant& v : RoomVariants()) {
            const Misjudgement m = Compare(room, JudgeRoom(Written(room, v, 1)));
            EXPECT_TRUE(m.kind.empty()) << std::setprecision(9) << "fronts at " << ys[0] << ", " << ys[1] << ", " << ys[2] << ", " << v.Transform()
                                        << ", " << v.Decimals() << ": " << m.kind << " " << m.detail;
        }
    }
}
