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
#include "RoomCutting.h"
#include "RoomEnclosure.h"
#include "RoomShapes.h"
#include "ShoeBox.h"
#include "TRoom.h"
#include "TSource.h"

namespace {

using Placement = TRoom::Placement;
TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

const char* Name(Placement p) {
    switch (p) {
        case Placement::Inside: return "inside";
        case Placement::Outside: return "outside";
        case Placement::Open: return "open";
        case Placement::Apart: return "apart";
    }
    return "?";
}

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
    auto walls = [](double by) {
        std::vector<Poly> planes = Box(0, 0, 0, 6, 4, 3);
        for (size_t i = 2; i < planes.size(); i++)
            for (TPoint3D& v : planes[i])
                if (v.z == 0.0) v.z = by;
        return planes;
    };
    auto arena = [](double slit) {
        return Join(Without(Box(0, 0, 0, 150, 100, 30), {2}),
                    {{P(0, 0, 0), P(150, 0, 0), P(150, 0, 30 - slit), P(0, 0, 30 - slit)}});
    };
    return {
        {"walls 1 mm above the floor", walls(0.001), P(1.5, 2, 1.5), true, -1, {}},
        {"walls 1 mm through the floor", walls(-0.001), P(1.5, 2, 1.5), true, -1, {}},
        {"walls 3 mm above the floor", walls(0.003), P(1.5, 2, 1.5), false, 0, {}},
        {"arena with a 1 mm slit", arena(0.001), P(75, 50, 10), true, -1, {}},
        {"arena with a 3 mm slit", arena(0.003), P(75, 50, 10), false, 0, {}},
        {"ceiling of panels around a 1 mm hole", PinwheelCeilingBox(6, 4, 3, 0.001, false), P(1.5, 2, 1.5), true, -1,
         {}},
        {"ceiling of panels around a 3 mm hole", PinwheelCeilingBox(6, 4, 3, 0.003, false), P(1.5, 2, 1.5), false, 0,
         {}},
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
    {
        const JudgedRoom r = RoomsToCut()[GetParam()];
        std::vector<TPoint3D> points;
        for (const auto& pp : r.points) points.push_back(pp.first);
        const Verdict whole = Judge(r.planes, 0, r.source, points);
        const std::vector<double> spaces = SpaceVolumes(r.planes);
        const double volume = r.volume >= 0 ? r.volume : whole.volume;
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
            if (r.closed) {
                EXPECT_NEAR(cut.volume, volume, 1e-4 * volume) << what << "volume";
                EXPECT_EQ(cut.source, Placement::Inside) << what << "points: the source " << Name(cut.source);
            }
            // A volume that is wrong is never trusted.
            if (cut.trusted && r.closed) {
                EXPECT_NEAR(cut.volume, volume, 0.01 * volume) << what << "trusted but wrong";
            }
            for (size_t k = 0; k < points.size(); k++)
                EXPECT_EQ(cut.points[k], r.points[k].second)
                    << what << "points: at " << points[k].x << " " << points[k].y << " " << points[k].z << " "
                    << Name(cut.points[k]) << ", drawn whole " << Name(whole.points[k]);
            const std::vector<double> cutSpaces = SpaceVolumes(planes);
            bool same = cutSpaces.size() == spaces.size();
            for (size_t k = 0; same && k < spaces.size(); k++)
                same = std::fabs(cutSpaces[k] - spaces[k]) <= 1e-4 * std::max(spaces[k], 1e-3);
            EXPECT_TRUE(same) << what << "spaces: " << Listed(cutSpaces) << " for " << Listed(spaces);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ExportedRooms, CutRoom, testing::Range<size_t>(0, RoomsToCut().size()), RoomTestName);
