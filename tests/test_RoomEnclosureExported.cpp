// Rooms as modelling programs export them: each room of the judgement tests
// cut into triangles, fans, slivers and T-junctions, turned off the axes and
// moved far from the origin, must be judged as the room drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "CapturedErrors.h"
#include "JudgedRooms.h"
#include "ProjectFiles.h"
#include "RoomLoading.h"
#include "RoomCutting.h"
#include "RoomEnclosure.h"
#include "RoomShapes.h"
#include "ShoeBox.h"
#include "TRoom.h"
#include "TSource.h"

namespace {

using Placement = TRoom::Placement;
TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// The volumes of the closed spaces the planes close in, smallest first.
std::vector<double> SpaceVolumes(const std::vector<Poly>& planes) {
    std::vector<TPlane> owned;
    owned.reserve(planes.size());
    for (const Poly& q : planes) owned.push_back(MakePlane(q));
    std::vector<TPlane*> pointers;
    for (TPlane& pl : owned) pointers.push_back(&pl);
    RoomEnclosure e;
    e.Build(pointers.data(), (unsigned)pointers.size());
    std::vector<double> volumes;
    for (unsigned s = 0; s < e.Spaces(); s++) volumes.push_back(e.SpaceVolume(s));
    std::sort(volumes.begin(), volumes.end());
    return volumes;
}

std::string Listed(const std::vector<double>& v) {
    std::string s;
    for (double x : v) s += (s.empty() ? "" : ", ") + std::to_string(x);
    return "(" + s + ")";
}

// A room of the table as it is exported: drawn whole or cut with a seed,
// at the origin or turned and moved.
struct Variant {
    unsigned seed;  // 0: drawn whole
    bool far;
    std::string Text() const {
        return std::string(seed ? "cut with seed " + std::to_string(seed) : "drawn whole") +
               (far ? ", turned 30 deg, tilted, 10 km away" : "");
    }
};

// The gaps of the judgement's tolerance: the rooms of the gap test, whose
// volume is that of the room drawn whole.
std::vector<JudgedRoom> GapRooms() {
    return {
        {"walls 1 mm above the floor", WallsAboveTheFloorBox(0.001), P(1.5, 2, 1.5), true, -1, {}},
        {"walls 1 mm through the floor", WallsAboveTheFloorBox(-0.001), P(1.5, 2, 1.5), true, -1, {}},
        {"walls 3 mm above the floor", WallsAboveTheFloorBox(0.003), P(1.5, 2, 1.5), false, 0, {}},
        {"arena with a 1 mm slit", ArenaWithASlit(0.001), P(75, 50, 10), true, -1, {}},
        {"arena with a 3 mm slit", ArenaWithASlit(0.003), P(75, 50, 10), false, 0, {}},
        {"ceiling of panels around a 1 mm hole", PinwheelCeilingBox(6, 4, 3, 0.001, false), P(1.5, 2, 1.5), true, -1,
         {}},
        {"ceiling of panels around a 3 mm hole", PinwheelCeilingBox(6, 4, 3, 0.003, false), P(1.5, 2, 1.5), false, 0,
         {}},
        // A wall of two panels, the second 1.4 mm out from the first.
        {"wall of two panels with a 1.4 mm step",
         Join(Without(Box(0, 0, 0, 10, 8, 6), {2}), {{P(0, 0, 0), P(5, 0, 0), P(5, 0, 6), P(0, 0, 6)},
                                                    {P(5, -0.0014, 0), P(10, -0.0014, 0), P(10, -0.0014, 6),
                                                     P(5, -0.0014, 6)}}),
         P(3, 2, 1.5), true, -1, {{P(12, 4, 3), Placement::Outside}}},
    };
}

// What the judgement says of a room: whether it is closed, its volume from
// polygons and whether it is trusted, where its source and the points stand.
struct Verdict {
    bool closed = false, trusted = false;
    double volume = 0.0;
    Placement source = Placement::Open;
    std::vector<Placement> points;
};

Verdict Judge(const std::vector<Poly>& planes, int flip, const TPoint3D& source, const std::vector<TPoint3D>& points) {
    TRoom room;
    BuildShapeRoom(room, planes, flip, source);
    Verdict v;
    v.closed = room.IsClosed();
    v.trusted = room.VolumeTrusted();
    v.volume = room.CalculateVolumeGeometry();
    v.source = room.PlaceOf(source);
    for (const TPoint3D& p : points) v.points.push_back(room.PlaceOf(p));
    return v;
}

}  // namespace

// The cuts themselves: every polygon a triangle, the surface of each plane
// kept (its area, and its area along each axis: the turning of the
// triangles is the plane's), and the same seed cuts the same way.
TEST(ExportedRooms, CuttingKeepsEverySurfaceAsItWasDrawn) {
    auto areaVector = [](const std::vector<Poly>& polys, double& area) {
        TPoint3D sum;
        area = 0.0;
        for (const Poly& q : polys) {
            TPoint3D n;
            for (size_t i = 1; i + 1 < q.size(); i++) {
                const TPoint3D a = q[i] - q[0], b = q[i + 1] - q[0];
                n += P(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) * 0.5;
            }
            sum += n;
            area += std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        }
        return sum;
    };
    std::vector<JudgedRoom> rooms = JudgedRooms();
    for (JudgedRoom& g : GapRooms()) rooms.push_back(g);
    unsigned triangles = 0, slivers = 0;
    for (const JudgedRoom& r : rooms)
        for (unsigned seed : {1u, 2u, 3u}) {
            const std::string what = std::string(r.name) + " seed " + std::to_string(seed);
            for (const Poly& plane : r.planes) {
                const std::vector<Poly> cut = CutAsExported({plane}, seed);
                double area = 0.0, cutArea = 0.0;
                const TPoint3D n = areaVector({plane}, area), m = areaVector(cut, cutArea);
                EXPECT_NEAR(cutArea, area, 1e-9 * area) << what;
                EXPECT_NEAR(Module(m - n), 0.0, 1e-9 * area) << what;
                for (const Poly& t : cut) {
                    EXPECT_EQ(t.size(), 3u) << what;
                    double a = 0.0;
                    areaVector({t}, a);
                    double longest = 0.0;
                    for (int k = 0; k < 3; k++) longest = std::max(longest, Module(t[(k + 1) % 3] - t[k]));
                    slivers += 2 * a / longest < 0.002;
                }
                triangles += (unsigned)cut.size();
            }
            const std::vector<Poly> once = CutAsExported(r.planes, seed), again = CutAsExported(r.planes, seed);
            ASSERT_EQ(once.size(), again.size()) << what;
            for (size_t i = 0; i < once.size(); i++) EXPECT_TRUE(once[i] == again[i]) << what;
        }
    // Slivers under 2 mm wide come out in numbers.
    EXPECT_GT(slivers, triangles / 4) << slivers << " of " << triangles;
    // A closed mesh keeps its volume.
    std::vector<Poly> box = Box(0, 0, 0, 10, 8, 6);
    std::reverse(box[0].begin(), box[0].end());  // every normal out
    const double volume = 480.0;
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::vector<Poly> cut = CutAsExported(box, seed);
        EXPECT_NEAR(MeshVolume(cut, P(0, 0, 0)), volume, 1e-9) << seed;
        EXPECT_NEAR(MeshVolume(TurnedFarAway().Of(cut), TurnedFarAway().Of(P(5, 4, 3))), volume, 1e-4) << seed;
    }
}

namespace {

std::vector<JudgedRoom> RoomsToCut() {
    std::vector<JudgedRoom> rooms = JudgedRooms();
    for (JudgedRoom& g : GapRooms()) rooms.push_back(g);
    return rooms;
}

class CutRoom : public testing::TestWithParam<size_t> {};

std::string RoomTestName(const testing::TestParamInfo<size_t>& info) {
    std::string name = RoomsToCut()[info.param].name;
    for (char& c : name)
        if (!std::isalnum((unsigned char)c)) c = '_';
    return std::to_string(info.param) + "_" + name;
}

}  // namespace

// Each room cut with three seeds, at the origin and turned 10 km away (and
// drawn whole there): the verdict, the volume, the closed spaces and where
// the test points stand are those of the room drawn whole.
TEST_P(CutRoom, IsJudgedAsTheRoomDrawnWhole) {
    const RoomPose far = TurnedFarAway();
    const JudgedRoom r = RoomsToCut()[GetParam()];
    std::vector<TPoint3D> points;
    for (const auto& pp : r.points) points.push_back(pp.first);
    const Verdict whole = Judge(r.planes, 0, r.source, points);
    const std::vector<double> spaces = SpaceVolumes(r.planes);
    const double volume = r.volume >= 0 ? r.volume : whole.volume;
    // The volume of a room whose faces stand a millimetre apart is known
    // to that millimetre times their area.
    double area = 0.0;
    for (const Poly& q : r.planes) area += MakePlane(q).PlaneArea();
    const double tolerance = r.volume >= 0 ? 1e-4 * volume : 0.001 * area;
    for (const Variant v : {Variant{0, true}, Variant{1, false}, Variant{2, false}, Variant{3, false},
                            Variant{1, true}, Variant{2, true}, Variant{3, true}}) {
        std::vector<Poly> planes = v.seed ? CutAsExported(r.planes, v.seed) : r.planes;
        auto place = [&](const TPoint3D& p) { return v.far ? far.Of(p) : p; };
        if (v.far) planes = far.Of(planes);
        std::vector<TPoint3D> placed;
        for (const TPoint3D& p : points) placed.push_back(place(p));
        const std::string what = "[" + std::string(r.name) + " | " + v.Text() + ", " +
                                 std::to_string(planes.size()) + " planes] ";
        const Verdict cut = Judge(planes, v.seed ? (int)v.seed + 1 : 0, place(r.source), placed);
        EXPECT_EQ(cut.closed, r.closed) << what << "verdict";
        EXPECT_EQ(cut.trusted, r.closed) << what << "verdict: trusted";
        if (r.closed) {
            EXPECT_NEAR(cut.volume, volume, tolerance) << what << "volume";
            EXPECT_EQ(cut.source, Placement::Inside) << what << "points: the source " << PlacementName(cut.source);
        }
        // A volume that is wrong is never trusted.
        if (cut.trusted && r.closed) {
            EXPECT_NEAR(cut.volume, volume, 0.01 * volume) << what << "trusted but wrong";
        }
        for (size_t k = 0; k < points.size(); k++)
            EXPECT_EQ(cut.points[k], r.points[k].second)
                << what << "points: at " << points[k].x << " " << points[k].y << " " << points[k].z << " "
                << PlacementName(cut.points[k]) << ", drawn whole " << PlacementName(whole.points[k]);
        const std::vector<double> cutSpaces = SpaceVolumes(planes);
        bool same = cutSpaces.size() == spaces.size();
        for (size_t k = 0; same && k < spaces.size(); k++)
            same = std::fabs(cutSpaces[k] - spaces[k]) <=
                   std::max(1e-4 * spaces[k], r.volume >= 0 ? 1e-7 : tolerance);
        EXPECT_TRUE(same) << what << "spaces: " << Listed(cutSpaces) << " for " << Listed(spaces);
    }
}

INSTANTIATE_TEST_SUITE_P(ExportedRooms, CutRoom, testing::Range<size_t>(0, RoomsToCut().size()), RoomTestName);

namespace {

// Every face a fan from a corner over vertices `spacing` apart along its
// first edge.
std::vector<Poly> FannedFaces(const std::vector<Poly>& faces, double spacing) {
    std::vector<Poly> out;
    for (const Poly& q : faces) {
        const int count = (int)(Module(q[1] - q[0]) / spacing - 0.5);
        const Poly fine = WithVerticesOnEdge(q, 0, spacing, std::vector<double>((size_t)count, spacing));
        for (const Poly& t : Fan(fine, 2 + (size_t)count)) out.push_back(t);
    }
    return out;
}

// A 5 x 7 x 3 m box whose floor is three triangles, one of them a sliver
// `width` wide at its wide end along the wall y = 7.
std::vector<Poly> SliverFloorBox(double width) {
    std::vector<Poly> planes = Box(0, 0, 0, 5, 7, 3);
    Poly floor = planes[0];
    planes.erase(planes.begin());
    planes.push_back(CutCornerSliver(floor, 3, width));
    for (const Poly& t : Fan(floor, 0)) planes.push_back(t);
    return planes;
}

// The L room of the judgement table whose floor and ceiling are fans from
// the inner corner, each with a sliver `width` wide along the wall x = 0.
std::vector<Poly> FannedL(double width) {
    std::vector<Poly> planes = Prism({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 8}, {0, 8}}, 0, 3);
    std::vector<Poly> out(planes.begin() + 2, planes.end());
    for (int k : {0, 1}) {
        Poly q = planes[(size_t)k];
        out.push_back(CutCornerSliver(q, 0, width));
        for (const Poly& t : Fan(q, 3)) out.push_back(t);
    }
    return out;
}

// Two 60 m3 halves of a 10 x 4 x 3 m room with a slit `slit` high under the
// ceiling along the whole of the partition between them.
std::vector<Poly> SlitHalves(double slit) {
    return Join(Box(0, 0, 0, 10, 4, 3), {{P(5, 0, 0), P(5, 4, 0), P(5, 4, 3 - slit), P(5, 0, 3 - slit)}});
}

RoomPose Turned30() { return {30.0, 0.0, TPoint3D()}; }
RoomPose Far(double metres, bool turned) {
    RoomPose pose = MovedBy(metres);
    if (turned) pose.turnDegrees = 30.0, pose.tiltDegrees = 10.0;
    return pose;
}

// A room cut as exporters cut it, where it stands, with a source and
// receivers: whether it is closed and its volume, and what is refused.
struct NamedRoom {
    std::string room;
    std::vector<Poly> planes;
    RoomPose pose;
    TPoint3D source;
    std::vector<TPoint3D> receivers;
    bool closed;
    double volume;
    const char* refusal;  // nullptr: accepted
};

// The room is closed (or not) with its volume, its volume is trusted only
// when it is closed, and what stands outside the room or in a closed space
// of its own is refused.
void ExpectJudged(const NamedRoom& c) {
    const std::string what = "[" + c.room + " | at " + std::to_string((int)Module(c.pose.shift)) + " m, turned " +
                             std::to_string((int)c.pose.turnDegrees) + " deg, " + std::to_string(c.planes.size()) +
                             " planes] ";
    TRoom room;
    BuildShapeRoom(room, c.pose.Of(c.planes), 0, c.pose.Of(c.source));
    for (const TPoint3D& r : c.receivers) AddTestReceiver(room, c.pose.Of(r), 0.3);
    EXPECT_EQ(room.IsClosed(), c.closed) << what << "verdict";
    EXPECT_EQ(room.VolumeTrusted(), c.closed) << what << "verdict: trusted";
    if (c.closed) {
        EXPECT_NEAR(room.CalculateVolumeGeometry(), c.volume, 1e-4 * c.volume) << what << "volume";
    }
    CapturedErrors errors;
    EXPECT_EQ(room.CheckPlacements(), c.refusal == nullptr) << what << "points: " << errors.Last();
    if (c.refusal) {
        EXPECT_TRUE(errors.Contains(c.refusal)) << what << "points: " << errors.Last();
    }
}

}  // namespace

// The room, and the room with a panel standing free in it near a corner
// (which makes it no longer one closed surface as drawn: its edges are
// joined to within the tolerance).
std::vector<std::pair<std::string, std::vector<Poly>>> AndWithAPanel(const std::vector<Poly>& planes) {
    return {{"", planes},
            {", a panel standing in it", Join(planes, {{P(0.5, 0.5, 2.5), P(1.5, 0.5, 2.5), P(1.5, 1.5, 2.5), P(0.5, 1.5, 2.5)}})}};
}

// A 5 x 7 x 3 m box whose floor is three triangles, one a sliver along a
// wall: however thin, the sliver is part of the floor.
TEST(ExportedRooms, ASliverOfTheFloorAlongAWallIsPartOfTheFloor) {
    for (double w : {0.0002, 0.0005, 0.001, 0.002, 0.005, 0.009})
        for (const auto& room : AndWithAPanel(SliverFloorBox(w)))
            for (const RoomPose& pose : {RoomPose{}, TurnedFarAway()})
                ExpectJudged({"floor with a " + std::to_string(w * 1000).substr(0, 3) + " mm sliver" + room.first,
                              room.second, pose, P(2.5, 3.5, 1.5), {P(1, 6, 1.2), P(6, 3, 1)}, true, 105,
                              "Receiver 2 at"});
}

// Every face a fan over vertices 1.6 mm apart along one edge, upright,
// turned 30 degrees and far away; with a floor-to-ceiling column drawn the
// same way (no longer one closed surface: its edges are joined to within
// the tolerance), a receiver in the column is refused.
TEST(ExportedRooms, FacesFannedOverVerticesAMillimetreAndAHalfApartAreClosed) {
    const std::vector<Poly> fanned = FannedFaces(Box(0, 0, 0, 5, 7, 3), 0.0016);
    const std::vector<Poly> column = FannedFaces(Without(Box(2, 3, 0, 3, 4, 3), {0, 1}), 0.0016);
    for (const RoomPose& pose : {RoomPose{}, Turned30(), TurnedFarAway()}) {
        ExpectJudged({"faces fanned over vertices 1.6 mm apart", fanned, pose, P(2.5, 3.5, 1.5), {P(1, 6, 1.2)}, true,
                      105, nullptr});
        ExpectJudged({"faces fanned over vertices 1.6 mm apart, a column drawn so", Join(fanned, column), pose,
                      P(1, 1, 1.5), {P(4, 6, 1.2), P(2.5, 3.5, 1.2)}, true, 102,
                      "lies in a closed space of 3.00 m3 that holds no source"});
    }
}

// An L room whose floor and ceiling are fans from the inner corner with a
// 1.2 mm sliver along a wall.
TEST(ExportedRooms, AnLOfFansWithASliverIsClosed) {
    for (const auto& room : AndWithAPanel(FannedL(0.0012)))
        for (const RoomPose& pose : {RoomPose{}, Turned30(), TurnedFarAway()})
            ExpectJudged({"L of fans with a 1.2 mm sliver" + room.first, room.second, pose, P(2, 6, 1.5),
                          {P(8, 1, 1), P(8, 6, 1.5)}, true, 168, "Receiver 2 at"});
}

// A 10 x 7 x 3 m seminar room as measured rooms come: its floor a fan of
// triangles 5 mm wide at their ends, 7 to 12 m long; its ceiling two panels
// meeting along a line where one has corners and the other not; three
// radiator boxes standing free by a wall. It is closed with its air, its
// volume trusted, and a receiver in a radiator is refused.
TEST(ExportedRooms, ASeminarRoomOfLongThinTrianglesWithRadiatorsIsClosed) {
    std::vector<Poly> planes = Without(Box(0, 0, 0, 10, 7, 3), {0, 1});
    for (const Poly& t : FannedFaces({{P(10, 0, 0), P(10, 7, 0), P(0, 7, 0), P(0, 0, 0)}}, 0.005)) planes.push_back(t);
    planes.push_back({P(0, 0, 3), P(5, 0, 3), P(5, 7, 3), P(0, 7, 3)});
    const Poly half = WithVerticesOnEdge({P(5, 7, 3), P(5, 0, 3), P(10, 0, 3), P(10, 7, 3)}, 0, 0.9,
                                         {0.9, 1.3, 0.45, 2.1, 0.7});
    for (const Poly& t : Fan(half, 8)) planes.push_back(t);
    for (double x : {1.0, 4.0, 7.0}) planes = Join(planes, Box(x, 0.05, 0.15, x + 1.2, 0.15, 0.75));
    for (const RoomPose& pose : {RoomPose{}, TurnedFarAway()})
        ExpectJudged({"seminar room with three radiators", planes, pose, P(5, 3.5, 1.5),
                      {P(2, 5, 1.2), P(4.6, 0.1, 0.4)}, true, 210 - 3 * 1.2 * 0.1 * 0.6,
                      "lies in a closed space of 0.07 m3 that holds no source"});
}

// Two 60 m3 halves joined by a slit under the ceiling are one room of
// 120 m3, 2 to 9 km from the origin as at it; a source in the middle of a
// closed box 5 km away stands in it.
TEST(ExportedRooms, RoomsKilometresFromTheOriginAreJudgedAsAtIt) {
    for (double slit : {0.003, 0.009})
        for (double km : {0.0, 2.0, 5.0, 9.0})
            for (bool turned : {false, true})
                ExpectJudged({"halves with a " + std::to_string((int)(slit * 1000)) + " mm slit", SlitHalves(slit),
                              Far(km * 1000, turned), P(2, 2, 1.5), {P(8, 2, 1.5)}, true, 120, nullptr});
    for (const TPoint3D& at : {P(5000, 0, 0), P(3000, 4000, 0), P(2886.75, 2886.75, 2886.75), P(-5000, 0, 0)})
        for (bool turned : {false, true}) {
            RoomPose pose = Far(0, turned);
            pose.shift = at;
            ExpectJudged({"box", Box(0, 0, 0, 5, 7, 3), pose, P(2.5, 3.5, 1.5), {P(1, 6, 1.2), P(2.5, 3.5, 3.2)},
                          true, 105, "Receiver 2 at"});
        }
}

// A ceiling of panels around a 0.125 m2 one: with it the room is closed,
// without it not, and its volume is not trusted, drawn whole or cut.
TEST(ExportedRooms, WithoutASmallCeilingPanelTheRoomIsNotClosed) {
    const std::vector<Poly> holed = PinwheelCeilingBox(6, 4, 3, std::sqrt(0.125), true);
    const std::vector<Poly> open = Without(holed, {holed.size() - 1});
    for (const RoomPose& pose : {RoomPose{}, TurnedFarAway()}) {
        ExpectJudged({"ceiling panels", holed, pose, P(1.5, 2, 1.5), {P(4, 3, 1.2)}, true, 72, nullptr});
        ExpectJudged({"ceiling panels, the 0.125 m2 one deleted", open, pose, P(1.5, 2, 1.5), {P(4, 3, 1.2)}, false, 0,
                      nullptr});
        for (unsigned seed : {1u, 2u})
            ExpectJudged({"ceiling panels cut with seed " + std::to_string(seed) + ", the 0.125 m2 one deleted",
                          CutAsExported(open, seed), pose, P(1.5, 2, 1.5), {P(4, 3, 1.2)}, false, 0, nullptr});
    }
}

// A ceiling of facets that meet at a fraction of a degree, each cut into
// triangles: the thin triangles along a facet's edge lie as near the
// neighbour's plane as their own, and stay with their facet; the room is
// closed with its volume.
TEST(ExportedRooms, ACeilingOfFacetsAtSmallAnglesIsClosedWhenCut) {
    double volume = 0.0;
    const std::vector<Poly> room = SlantedCeilingRoom(volume);
    for (unsigned seed : {1u, 2u}) {
        const Verdict v = Judge(CutAsExported(room, seed), (int)seed + 1, P(2, 2, 1.5), {});
        EXPECT_TRUE(v.closed) << "seed " << seed;
        EXPECT_TRUE(v.trusted) << "seed " << seed;
        EXPECT_NEAR(v.volume, volume, 1e-4 * volume) << "seed " << seed;
    }
}

// Panels around a small hole in the ceiling, cut into triangles, and every
// second triangle drawn the other way round: a hole wider than the
// tolerance leaves the room open, a narrower one is closed over.
TEST(ExportedRooms, AHoleAmongCutPanelsIsJudgedByItsWidth) {
    for (const double hole : {0.001, 0.003})
        for (unsigned seed : {1u, 2u})
            for (int flip : {0, 2}) {
                const std::string what = std::to_string(std::lround(hole * 1000)) + " mm hole, seed " + std::to_string(seed) +
                                         ", every " + std::to_string(flip) + " turned";
                const Verdict v = Judge(CutAsExported(PinwheelCeilingBox(6, 4, 3, hole, false), seed), flip,
                                        P(1.5, 2, 1.5), {});
                EXPECT_EQ(v.closed, hole < 0.002) << what;
                EXPECT_EQ(v.trusted, hole < 0.002) << what;
                if (v.closed) {
                    EXPECT_NEAR(v.volume, 72, 0.01) << what;
                }
            }
}

namespace {

// An 18 x 12 x 8 m ellipsoid (about 905 m3) as a mesh, where it stands.
const TPoint3D kEllipsoidCentre = TPoint3D::Make(9, 6, 4);
std::vector<Poly> Ellipsoid(bool random, unsigned triangles, unsigned seed = 0) {
    return random ? RandomEllipsoid(9, 6, 4, kEllipsoidCentre, triangles, seed)
                  : RegularEllipsoid(9, 6, 4, kEllipsoidCentre, triangles);
}

// The mesh is closed with its own volume, a source near its centre stands
// in it and a receiver between it and the corner of its box is refused;
// so too with `inside` (planes standing free in it) drawn with it.
void ExpectMeshJudged(const std::string& mesh, const std::vector<Poly>& drawn, const RoomPose& pose,
                      const std::vector<Poly>& inside = {}) {
    const std::string what = "[ellipsoid, " + mesh + (Module(pose.shift) > 0 ? " | far" : "") + ", " +
                             std::to_string(drawn.size()) + " planes] ";
    const std::vector<Poly> planes = pose.Of(drawn);
    const TPoint3D centre = pose.Of(kEllipsoidCentre);
    const double volume = MeshVolume(planes, centre);
    ASSERT_NEAR(volume, 4.0 / 3.0 * M_PI * 9 * 6 * 4, 0.01 * 905) << what;
    TRoom room;
    BuildShapeRoom(room, Join(planes, pose.Of(inside)), 0, pose.Of(kEllipsoidCentre + P(2, 2, 1)));
    AddTestReceiver(room, pose.Of(kEllipsoidCentre + P(8, 5, 3)), 0.1);
    EXPECT_TRUE(room.IsClosed()) << what << "verdict";
    EXPECT_NEAR(room.CalculateVolumeGeometry(), volume, 1e-4 * volume) << what << "volume";
    EXPECT_EQ(room.PlaceOf(centre), Placement::Inside) << what << "points";
    CapturedErrors errors;
    EXPECT_FALSE(room.CheckPlacements()) << what << "points";
    EXPECT_TRUE(errors.Contains("Receiver 1 at")) << what << "points: " << errors.Last();
    EXPECT_TRUE(errors.Contains("lies outside the room")) << what << "points: " << errors.Last();
}

}  // namespace

// Fine curved meshes of known volume, regular (latitude and longitude, its
// triangles at the poles a few millimetres wide) and random (the hull of
// random points on the surface), at the origin and turned 10 km away.
TEST(ExportedRooms, FineCurvedMeshesAreClosedWithTheirOwnVolume) {
    for (const RoomPose& pose : {RoomPose{}, TurnedFarAway()}) {
        ExpectMeshJudged("regular, 10 000 triangles", Ellipsoid(false, 10000), pose);
        ExpectMeshJudged("random, 10 000 triangles", Ellipsoid(true, 10000, 1), pose);
    }
}

// Random hulls whose slivers, thinner than the tolerance, lie between two
// faces: a face beyond one runs on over it on its own side, or the faces
// beyond it each reach only part of its edge, or two faces of the fan around
// a corner come within the tolerance of a short edge beside it, or faces
// nearly in one plane fold over a sliver beside a short cut. Each of these
// hulls was open before. With a panel standing free in it, a hull is no
// longer one closed surface, and its slivers are joined to within the
// tolerance.
TEST(ExportedRooms, SliversOfARandomHullAreTheSurfaceTheyLieIn) {
    const std::vector<Poly> panel = {{P(6, 5, 2), P(8, 5, 2), P(8, 7, 2), P(6, 7, 2)}};
    for (unsigned seed : {2u, 4u, 7u, 8u, 10u, 11u})
        ExpectMeshJudged("random, 10 000 triangles, seed " + std::to_string(seed), Ellipsoid(true, 10000, seed), {});
    for (unsigned seed : {2u, 7u, 8u, 10u})
        ExpectMeshJudged("random, 10 000 triangles, seed " + std::to_string(seed) + ", a panel standing in it",
                         Ellipsoid(true, 10000, seed), {}, panel);
}

TEST(ExportedRooms, CurvedMeshesOfAHundredThousandTrianglesAreClosedWithTheirOwnVolume) {
    ExpectMeshJudged("regular, 100 000 triangles", Ellipsoid(false, 100000), {});
}

// The hull of 100 000 random points, with triangles thinner than the
// tolerance on every side.
TEST(ExportedRooms, ARandomHullOfAHundredThousandTrianglesIsClosedWithItsOwnVolume) {
    ExpectMeshJudged("random, 100 000 triangles", Ellipsoid(true, 100000, 3), {});
}

// The 5 x 7 x 3 m box as a mesh of 40 000 triangles.
TEST(ExportedRooms, ABoxOfFortyThousandTrianglesIsClosedWithItsVolume) {
    const std::vector<Poly> planes = TriangleGridBox(5, 7, 3, 40000);
    TRoom room;
    BuildShapeRoom(room, planes, 3, P(2.5, 3.5, 1.5));
    AddTestReceiver(room, P(6, 3.5, 1.5), 0.3);
    EXPECT_TRUE(room.IsClosed()) << planes.size() << " planes";
    EXPECT_NEAR(room.CalculateVolumeGeometry(), 105, 1e-4 * 105);
    CapturedErrors errors;
    EXPECT_FALSE(room.CheckPlacements());
    EXPECT_TRUE(errors.Contains("Receiver 1 at (6.00, 3.50, 1.50) lies outside the room.")) << errors.Last();
}

// A room placed far away has the corners its project file gives when it is
// loaded (to within the last bits of the repair that flattens each plane
// as it is built), and is judged the same after the load: the rooms of
// these tests are the rooms a user loads.
TEST(ExportedRooms, ARoomFarAwayHasTheCornersItsProjectLoads) {
    TempFolder dir;
    ErrorLog log;
    const RoomPose far = TurnedFarAway();
    TRoom room;
    BuildShapeRoom(room, far.Of(CutAsExported(Box(0, 0, 0, 5, 7, 3), 1)), 0, far.Of(P(2.5, 3.5, 1.5)));
    const std::string file = dir.File("far.txt");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(room.SaveRoom(file.c_str()));
    TRoom loaded;
    LoadWholeProject(loaded, file);
    testing::internal::GetCapturedStdout();
    // A sliver whose corners the repair found in line is left with fewer
    // than three, and stands for nothing: it is not written.
    std::vector<const TPlane*> kept;
    for (unsigned i = 0; i < room.NumPlanes; i++)
        if (room.plane[i]->NumVert > 2) kept.push_back(room.plane[i]);
    ASSERT_EQ(loaded.NumPlanes, kept.size());
    for (unsigned i = 0; i < kept.size(); i++) {
        ASSERT_EQ(loaded.plane[i]->NumVert, kept[i]->NumVert) << i;
        for (int v = 0; v < (int)kept[i]->NumVert; v++)
            EXPECT_LT(Module(loaded.plane[i]->GetVertex(v) - kept[i]->GetVertex(v)), 1e-9) << i << " " << v;
    }
    EXPECT_EQ(loaded.IsClosed(), room.IsClosed());
    EXPECT_NEAR(loaded.CalculateVolumeGeometry(), room.CalculateVolumeGeometry(), 1e-9 * 105);
}
