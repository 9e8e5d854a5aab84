#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturedErrors.h"
#include "JudgedRooms.h"
#include "RoomShapes.h"
#include "ShoeBox.h"
#include "TLayer.h"
#include "TRoom.h"
#include "TSource.h"
#include "TableEdits.h"

namespace {

using Placement = TRoom::Placement;
TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// The 6 x 4 x 3 m box, with its external planes marked as a loaded project
// has them. `leaveOut` drops one plane (0 floor, 1 ceiling, ...; -1 none);
// `extras` are planes added inside.
void BuildRoom(TRoom& room, int leaveOut = -1, const std::vector<std::vector<TPoint3D>>& extras = {}) {
    TRoom box;
    BuildShoeBox(box, 6, 4, 3, 0.1f, 0.1f);
    BuildShoeBox(room, 6, 4, 3, 0.1f, 0.1f);
    while (room.NumPlanes > 0) room.DelPlane(0);
    for (unsigned int i = 0; i < box.NumPlanes; i++)
        if ((int)i != leaveOut) room.AddPlane(box.plane[i]);
    for (const auto& corners : extras) {
        TPlane pl = MakePlane(corners, 0);
        room.AddPlane(&pl);
    }
    testing::internal::CaptureStdout();
    room.GetExternalPlanes();
    testing::internal::GetCapturedStdout();
}

void AddSource(TRoom& room, TPoint3D p) {
    TSource s(p, 0.01f, -1, 1000, 0, 0, room.NumBands, "NONE");
    room.AddSource(&s);
}

}  // namespace

TEST(RoomPlacement, PointsAreInsideOutsideOrInARoomThatIsNotClosed) {
    const std::vector<std::vector<TPoint3D>> panel = {{P(1, 1, 2.5), P(3, 1, 2.5), P(3, 3, 2.5), P(1, 3, 2.5)}};
    struct Case {
        const char* room;
        int leaveOut;
        bool withPanel;
        TPoint3D p;
        Placement expected;
    } cases[] = {
        {"closed", -1, false, P(2.5, 1.7, 1.1), Placement::Inside},
        // The exact centre: probes could meet edges and corners.
        {"closed", -1, false, P(3, 2, 1.5), Placement::Inside},
        {"closed", -1, false, P(5.99, 3.99, 2.99), Placement::Inside},
        {"closed", -1, false, P(-3, 2, 1.5), Placement::Outside},
        {"closed", -1, false, P(8, 1, 1.2), Placement::Outside},
        {"closed", -1, false, P(3, 2, 3.01), Placement::Outside},
        // A reflector hung inside does not close or open anything.
        {"closed with a reflector", -1, true, P(2, 2, 1.5), Placement::Inside},
        {"closed with a reflector", -1, true, P(2, 2, 2.8), Placement::Inside},
        // Without the ceiling nothing can be told.
        {"without ceiling", 1, false, P(3, 2, 1.5), Placement::Open},
        {"without ceiling", 1, false, P(3, 2, 2.9), Placement::Open},
        {"without a wall", 4, false, P(1, 2, 1.5), Placement::Open},
    };
    for (const Case& c : cases) {
        TRoom room;
        BuildRoom(room, c.leaveOut, c.withPanel ? panel : std::vector<std::vector<TPoint3D>>{});
        EXPECT_EQ(room.PlaceOf(c.p), c.expected) << c.room << " at " << c.p.x << " " << c.p.y << " " << c.p.z;
    }
    // The external-plane marks play no part: a room whose planes were never
    // sorted tells the same.
    TRoom bare;
    BuildShoeBox(bare, 6, 4, 3, 0.1f, 0.1f);
    EXPECT_EQ(bare.PlaceOf(P(-3, 2, 1.5)), Placement::Outside);
    EXPECT_EQ(bare.PlaceOf(P(3, 2, 1.5)), Placement::Inside);
}

TEST(RoomPlacement, ClosedRoomsAreToldFromOpenOnesForTheVolume) {
    struct Case {
        int leaveOut;
        bool closed;
    } cases[] = {{-1, true}, {1, false}, {0, false}, {5, false}};
    for (const Case& c : cases) {
        TRoom room;
        BuildRoom(room, c.leaveOut);
        AddSource(room, P(1.5, 2, 1.5));
        EXPECT_EQ(room.IsClosed(), c.closed) << c.leaveOut;
        const std::string notice = room.VolumeNotice();
        EXPECT_EQ(notice.empty(), c.closed) << notice;
        if (!c.closed) {
            EXPECT_NE(notice.find("cannot be trusted: the room is not closed"), std::string::npos);
        }
    }
}

TEST(RoomPlacement, SourcesAndReceiversOutsideInAWallOrOnEachOtherAreRefusedByName) {
    struct Case {
        const char* what;
        int leaveOut;
        TPoint3D source, receiver;
        double radius;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"inside", -1, P(1.5, 2, 1.5), P(4, 1, 1.2), 0.3, nullptr},
        // A sphere that reaches through a wall is still a listener by it.
        {"sphere through a wall", -1, P(1.5, 2, 1.5), P(0.1, 1, 1.2), 0.3, nullptr},
        {"source outside", -1, P(-3, 2, 1.5), P(4, 1, 1.2), 0.3, "Source 1 at (-3.00, 2.00, 1.50) lies outside the room."},
        {"receiver outside", -1, P(1.5, 2, 1.5), P(8, 1, 1.2), 0.3,
         "Receiver 1 at (8.00, 1.00, 1.20) lies outside the room."},
        {"source in a wall", -1, P(0, 2, 1.5), P(4, 1, 1.2), 0.3, "Source 1 at (0.00, 2.00, 1.50) lies in plane 5."},
        {"receiver on the floor", -1, P(1.5, 2, 1.5), P(4, 1, 0.0004), 0.3,
         "Receiver 1 at (4.00, 1.00, 0.00) lies in plane 1."},
        {"source in the receiver", -1, P(1.5, 2, 1.5), P(1.6, 2, 1.5), 0.3,
         "Source 1 at (1.50, 2.00, 1.50) lies inside the sphere of receiver 1 (radius 0.30 m, 0.10 m from its centre)."},
        // In a room that is not closed, outside cannot be told.
        {"above a room without ceiling", 1, P(3, 2, 4), P(4, 1, 1.2), 0.3, nullptr},
        // A listener in front of the open side of a stage shell.
        {"in front of a shell", 5, P(1.5, 2, 1.5), P(12, 2, 1.5), 0.3, nullptr},
        {"in front of a closed room", -1, P(1.5, 2, 1.5), P(12, 2, 1.5), 0.3,
         "Receiver 1 at (12.00, 2.00, 1.50) lies outside the room."},
        {"in a wall of a room without ceiling", 1, P(0, 2, 1.5), P(4, 1, 1.2), 0.3, "lies in plane 4."},
    };
    for (const Case& c : cases) {
        TRoom room;
        BuildRoom(room, c.leaveOut);
        AddSource(room, c.source);
        AddTestReceiver(room, c.receiver, c.radius);
        CapturedErrors errors;
        const bool accepted = room.CheckPlacements();
        EXPECT_EQ(accepted, c.message == nullptr) << c.what << ": " << errors.Last();
        if (c.message) {
            EXPECT_TRUE(errors.Contains(c.message)) << c.what << ": " << errors.Last();
            EXPECT_TRUE(errors.Contains("The simulation was not started.")) << errors.Last();
        }
    }
}

TEST(RoomPlacement, EveryRefusalIsNamedInOneMessage) {
    TRoom room;
    BuildRoom(room);
    AddSource(room, P(1.5, 2, 1.5));
    AddSource(room, P(10, 2, 1.5));
    AddTestReceiver(room, P(1.5, 2.1, 1.5), 0.3);
    AddTestReceiver(room, P(4, 1, -1), 0.3);
    CapturedErrors errors;
    EXPECT_FALSE(room.CheckPlacements());
    EXPECT_EQ(errors.Count(), 1);
    for (const char* part : {"Source 2 at (10.00, 2.00, 1.50) lies outside", "Receiver 2 at (4.00, 1.00, -1.00) lies outside",
                             "Source 1 at (1.50, 2.00, 1.50) lies inside the sphere of receiver 1"})
        EXPECT_TRUE(errors.Contains(part)) << part << " in " << errors.Last();
}

TEST(RoomPlacement, RunsAreNotCreatedForRefusedPlacements) {
    TRoom room;
    BuildRoom(room);
    AddSource(room, P(1.5, 2, 1.5));
    AddTestReceiver(room, P(8, 1, 1.2), 0.3);
    CapturedErrors errors;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(room.CreateResults());
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(room.ResultsCreated);
    EXPECT_TRUE(errors.Contains("Receiver 1 at (8.00, 1.00, 1.20) lies outside the room."));
}

TEST(RoomPlacement, NewSourcesAndReceiversKeepClearOfTheOthers) {
    TRoom room;
    BuildRoom(room);
    room.AddDirectivity("OMNI");
    TSourceLayer sl("S", room.directivity[0], room.NumBands);
    room.AddSourceLayer(&sl);
    TReceiverLayer rl("R", room.directivity[0]);
    room.AddReceiverLayer(&rl);
    // Twice each, one after the other, as the window's buttons add them.
    const ModelTable order[] = {ModelTable::Sources, ModelTable::Receivers, ModelTable::Receivers, ModelTable::Sources,
                                ModelTable::Sources};
    for (ModelTable t : order) {
        room.GetCenter();
        ASSERT_TRUE(AddDefaultElement(room, t));
    }
    ASSERT_EQ(room.NumSources, 3u);
    ASSERT_EQ(room.NumReceivers, 2u);
    for (unsigned int s = 0; s < room.NumSources; s++) {
        const TPoint3D p = room.source[s]->Position;
        EXPECT_EQ(room.PlaceOf(p), Placement::Inside) << s;
        for (unsigned int o = 0; o < s; o++) EXPECT_GT(Module(p - room.source[o]->Position), 0.4) << s << " " << o;
        for (unsigned int r = 0; r < room.NumReceivers; r++)
            EXPECT_GT(Module(p - room.receiver[r]->Position), room.receiver[r]->Radius) << s << " " << r;
    }
    EXPECT_GT(Module(room.receiver[0]->Position - room.receiver[1]->Position), 0.8);
    CapturedErrors errors;
    EXPECT_TRUE(room.CheckPlacements()) << errors.Last();
    // The first source stands at the centre, as before.
    EXPECT_EQ(room.source[0]->Position, P(3, 2, 1.5));
}

TEST(RoomPlacement, ALeakIsToldAboveOnePercentOfTheRaysAndTenRays) {
    struct Case {
        unsigned long long traced, left;
        const char* notice;  // nullptr: none
        unsigned long long aimed = 0;
        std::vector<unsigned int> patterns = {};
    } cases[] = {
        {0, 0, nullptr},
        {20254, 0, nullptr},
        {1000, 10, nullptr},
        {1000, 11, "11 of 1000 rays (1.1 %) left the room: the room is not closed (planes are missing or not planar).\n"},
        // Rays lost at edges of a closed room at a small ray count.
        {164, 2, nullptr},
        {164, 9, nullptr},
        {164, 10, "10 of 164 rays (6.1 %) left the room"},
        {20254, 20029, "20029 of 20254 rays (98.9 %) left the room"},
        {8000000000ULL, 4000000000ULL, "4000000000 of 8000000000 rays (50.0 %)"},
        // The count of the ray pattern (a source's Number of Rays) is told
        // beside the rays aimed at the receivers.
        {494, 494,
         "494 of 494 rays (100.0 %, the 492 of the ray pattern and 2 aimed at the receivers) left the room: the room "
         "is not closed (planes are missing or not planar).\n",
         2, {492}},
        {40510, 20000, "20000 of 40510 rays (49.4 %; 20252 of the ray pattern from each of 2 sources and 6 aimed at "
                       "the receivers) left the room",
         6, {20252, 20252}},
        {20302, 20000, "20000 of 20302 rays (98.5 %; 20294 of the sources' ray patterns and 8 aimed at the receivers)",
         8, {20252, 42}},
    };
    for (const Case& c : cases) {
        TRoom room;
        room.TracedRays = room.PlannedRays = c.traced;
        room.LeftRays = c.left;
        room.AimedRays = c.aimed;
        room.PatternRays = c.patterns;
        const std::string notice = room.LeakNotice();
        if (c.notice)
            EXPECT_EQ(notice.find(c.notice), 0u) << notice;
        else
            EXPECT_EQ(notice, "") << c.traced << " " << c.left;
    }
}

// Outside a closed room of another shape than a box: in the notch of a U,
// between two teeth of a comb, beside a duct behind the wall. In front of
// an open stage shell a listener is where it should be.
TEST(RoomPlacement, PointsOutsideClosedRoomsOfAnyShapeAreRefused) {
    struct Case {
        const char* room;
        std::vector<Poly> planes;
        TPoint3D source, receiver;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"U", Prism(kUOutline, 0, 3), P(2, 5, 1.5), P(6, 6, 1.5), "Receiver 1 at (6.00, 6.00, 1.50) lies outside the room."},
        {"U", Prism(kUOutline, 0, 3), P(6, 8, 1.5), P(2, 5, 1.5), "Source 1 at (6.00, 8.00, 1.50) lies outside the room."},
        {"U", Prism(kUOutline, 0, 3), P(2, 5, 1.5), P(10, 8, 1.5), nullptr},
        {"comb", Prism(kCombOutline, 0, 3), P(2, 8, 1.5), P(6, 8, 1.5),
         "Receiver 1 at (6.00, 8.00, 1.50) lies outside the room."},
        {"comb", Prism(kCombOutline, 0, 3), P(2, 8, 1.5), P(18, 10, 1.5), nullptr},
        {"duct hall", DuctHall(), P(5, 5, 2), P(30.6, 9, 5.15), "Receiver 1 at (30.60, 9.00, 5.15) lies outside the room."},
        {"stage shell", Without(Box(0, 0, 0, 10, 8, 6), {3}), P(3, 4, 1.5), P(14, 4, 1.5), nullptr},
        // Faces drawn past the edges they meet leave the room closed.
        {"faces drawn past their edges", GrownBox(6, 4, 3, 0.1), P(1.5, 2, 1.5), P(8, 1, 1.2),
         "Receiver 1 at (8.00, 1.00, 1.20) lies outside the room."},
        {"eaves", Join(Without(Box(0, 0, 0, 6, 4, 3), {1}), {{P(-0.5, -0.5, 3), P(6.5, -0.5, 3), P(6.5, 4.5, 3), P(-0.5, 4.5, 3)}}),
         P(1.5, 2, 1.5), P(6.2, 2, 2.8), "Receiver 1 at (6.20, 2.00, 2.80) lies outside the room."},
        {"terrace", Join(Without(Box(0, 0, 0, 6, 4, 3), {0}), {{P(0, 0, 0), P(0, 4, 0), P(10, 4, 0), P(10, 0, 0)}}),
         P(1.5, 2, 1.5), P(8, 2, 1.2), "Receiver 1 at (8.00, 2.00, 1.20) lies outside the room."},
        {"terrace", Join(Without(Box(0, 0, 0, 6, 4, 3), {0}), {{P(0, 0, 0), P(0, 4, 0), P(10, 4, 0), P(10, 0, 0)}}),
         P(1.5, 2, 1.5), P(4, 2, 1.2), nullptr},
    };
    for (const Case& c : cases) {
        TRoom room;
        BuildShapeRoom(room, c.planes, 2, c.source);
        AddTestReceiver(room, c.receiver, 0.3);
        CapturedErrors errors;
        EXPECT_EQ(room.CheckPlacements(), c.message == nullptr) << c.room << ": " << errors.Last();
        if (c.message) {
            EXPECT_TRUE(errors.Contains(c.message)) << c.room << ": " << errors.Last();
        }
    }
}

// The room is the space its sources stand in: a receiver in a closed space
// of its own (a solid column, the void under a raked floor, a second room)
// hears nothing, and neither does a receiver hear a source in one. Sources
// and receivers in two rooms, each with both, run; the volume is that of
// the two rooms together, and the notice says so.
TEST(RoomPlacement, PointsInClosedSpacesOfTheirOwnAreRefusedByName) {
    const std::vector<Poly> room = Box(0, 0, 0, 10, 8, 4);
    const std::vector<Poly> twoRooms = Join(Box(0, 0, 0, 10, 4, 3), {{P(5, 0, 0), P(5, 4, 0), P(5, 4, 3), P(5, 0, 3)}});
    struct Case {
        const char* room;
        std::vector<Poly> planes;
        std::vector<TPoint3D> sources, receivers;
        std::vector<const char*> messages;  // none: accepted
        double volume;
    } cases[] = {
        {"column drawn as a closed box", Join(room, Box(4, 3, 0, 5, 4, 2)), {P(2, 2, 1.5)}, {P(8, 6, 1.2), P(4.5, 3.5, 1)},
         {"Receiver 2 at (4.50, 3.50, 1.00) lies in a closed space of 2.00 m3 that holds no source (a solid, a closed void "
          "or another room; plane 7 bounds it)."},
         318},
        {"column of four sides", Join(room, Without(Box(4, 3, 0, 5, 4, 4), {0, 1})), {P(2, 2, 1.5)}, {P(4.5, 3.5, 1)},
         {"Receiver 1 at (4.50, 3.50, 1.00) lies in a closed space of 4.00 m3 that holds no source"}, 316},
        {"void under a raked floor", Join(Box(0, 0, 0, 30, 15, 6), {{P(8, 0, 0), P(30, 0, 2), P(30, 15, 2), P(8, 15, 0)}}),
         {P(4, 7.5, 1.5)}, {P(20, 7.5, 3), P(20, 7.5, 0.3)},
         {"Receiver 2 at (20.00, 7.50, 0.30) lies in a closed space of 330.00 m3 that holds no source (a solid, a closed "
          "void or another room; plane 7 bounds it)."},
         2370},
        {"second room", twoRooms, {P(2, 2, 1.5)}, {P(3.5, 1, 1.2), P(8, 2, 1.2)},
         {"Receiver 2 at (8.00, 2.00, 1.20) lies in a closed space of 60.00 m3 that holds no source"}, 60},
        // The room is where the source is: the listeners are then apart.
        {"source in the column", Join(room, Box(4, 3, 0, 5, 4, 2)), {P(4.5, 3.5, 1)}, {P(8, 6, 1.2)},
         {"Source 1 at (4.50, 3.50, 1.00) lies in a closed space of 2.00 m3 that holds no receiver",
          "Receiver 1 at (8.00, 6.00, 1.20) lies in a closed space of 318.00 m3 that holds no source"},
         2},
        {"a source in the column besides one in the room", Join(room, Box(4, 3, 0, 5, 4, 2)),
         {P(2, 2, 1.5), P(4.5, 3.5, 1)}, {P(8, 6, 1.2)},
         {"Source 2 at (4.50, 3.50, 1.00) lies in a closed space of 2.00 m3 that holds no receiver"}, 320},
        {"a source and a receiver in each of two rooms", twoRooms, {P(2, 2, 1.5), P(8, 2, 1.5)},
         {P(3.5, 1, 1.2), P(6.5, 3, 1.2)}, {}, 120},
    };
    for (const Case& c : cases) {
        for (int flip : {0, 3}) {
            TRoom room;
            BuildShapeRoom(room, c.planes, flip, c.sources[0]);
            for (size_t k = 1; k < c.sources.size(); k++) AddSource(room, c.sources[k]);
            for (const TPoint3D& r : c.receivers) AddTestReceiver(room, r, 0.3);
            EXPECT_TRUE(room.IsClosed()) << c.room;
            EXPECT_NEAR(room.CalculateVolumeGeometry(), c.volume, 1e-9 * c.volume) << c.room;
            CapturedErrors errors;
            EXPECT_EQ(room.CheckPlacements(), c.messages.empty()) << c.room << ": " << errors.Last();
            for (const char* m : c.messages) EXPECT_TRUE(errors.Contains(m)) << c.room << ": " << errors.Last();
            EXPECT_EQ(errors.Count(), c.messages.empty() ? 0 : 1) << c.room;
        }
    }
    // Two rooms with a source each: the notice names both.
    TRoom two;
    BuildShapeRoom(two, twoRooms, 0, P(2, 2, 1.5));
    AddSource(two, P(8, 2, 1.5));
    EXPECT_EQ(two.VolumeNotice(), "The sources stand in 2 separate closed spaces (60.00, 60.00 m3): the volume from "
                                  "polygons is theirs together, 120.00 m3.\n");
    EXPECT_EQ(two.PlaceOf(P(8, 1, 1)), Placement::Inside);
    // With one source the second room is apart, and no new receiver is put there.
    two.DelSource(1);
    EXPECT_EQ(two.VolumeNotice(), "");
    EXPECT_EQ(two.PlaceOf(P(8, 1, 1)), Placement::Apart);
    EXPECT_LT(two.FreePosition(P(7.5, 2, 1.2), 0.3).x, 5.0);
}

// A receiver's sphere that reaches through a plane into another closed space
// (out of a closed box through its lid, into the box from above, through the
// single wall between two rooms) hears what passes there: the start of a run
// names the receiver and the plane, and the run goes on. A sphere that only
// comes near a plane, crosses a free-standing panel, a wall into the outside,
// a corner of a room cut into triangles or the seam of wall panels is not
// named.
TEST(RoomPlacement, ReceiverSpheresReachingIntoAnotherClosedSpaceAreNamed) {
    const std::vector<Poly> room = Box(0, 0, 0, 10, 8, 4);
    // A closed 2 x 2 x 1 m box on the floor: planes 7 to 12, its lid plane 8.
    const std::vector<Poly> boxed = Join(room, Box(4, 3, 0, 6, 5, 1));
    const std::vector<Poly> twoRooms = Join(Box(0, 0, 0, 10, 4, 3), {{P(5, 0, 0), P(5, 4, 0), P(5, 4, 3), P(5, 0, 3)}});
    const std::vector<Poly> panel = Join(room, {{P(3, 2, 0), P(3, 6, 0), P(3, 6, 2.5), P(3, 2, 2.5)}});
    // The boxed room 10 km from the origin.
    const double far = 10000.0;
    const std::vector<Poly> farBoxed = Join(Box(far, far, 0, far + 10, far + 8, 4), Box(far + 4, far + 3, 0, far + 6, far + 5, 1));
    struct Case {
        const char* room;
        std::vector<Poly> planes;
        std::vector<TPoint3D> sources, receivers;
        std::vector<const char*> named;  // the start of each line, in the order of the planes
    } cases[] = {
        {"through the lid of a closed box", boxed, {P(2, 2, 1.5), P(5, 4, 0.5)}, {P(8, 6, 1.2), P(5, 4, 0.85)},
         {"Warning: the sphere of receiver 2 at (5.00, 4.00, 0.85) (radius 0.30 m) reaches through plane 8 into another "
          "closed space (316.00 m3): the receiver also hears what passes there.\n"}},
        {"near a corner of the lid: through the lid and two sides", boxed, {P(2, 2, 1.5), P(5, 4, 0.5)},
         {P(8, 6, 1.2), P(5.9, 4.9, 0.9)},
         {"Warning: the sphere of receiver 2 at (5.90, 4.90, 0.90) (radius 0.30 m) reaches through plane 8 into",
          "Warning: the sphere of receiver 2 at (5.90, 4.90, 0.90) (radius 0.30 m) reaches through plane 10 into",
          "Warning: the sphere of receiver 2 at (5.90, 4.90, 0.90) (radius 0.30 m) reaches through plane 11 into"}},
        {"into the box from above", boxed, {P(2, 2, 1.5)}, {P(5, 4, 1.2)},
         {"Warning: the sphere of receiver 1 at (5.00, 4.00, 1.20) (radius 0.30 m) reaches through plane 8 into another "
          "closed space (4.00 m3)"}},
        {"over the top edge of the box: through the lid and a side", boxed, {P(2, 2, 1.5)}, {P(6.2, 4, 1.2)},
         {"Warning: the sphere of receiver 1 at (6.20, 4.00, 1.20) (radius 0.30 m) reaches through plane 8 into",
          "Warning: the sphere of receiver 1 at (6.20, 4.00, 1.20) (radius 0.30 m) reaches through plane 10 into"}},
        {"through the wall between two rooms", twoRooms, {P(2, 2, 1.5), P(8, 2, 1.5)}, {P(4.8, 2, 1.2), P(6.5, 3, 1.2)},
         {"Warning: the sphere of receiver 1 at (4.80, 2.00, 1.20) (radius 0.30 m) reaches through plane 7 into another "
          "closed space (60.00 m3)"}},
        {"10 km from the origin", farBoxed, {P(far + 2, far + 2, 1.5)}, {P(far + 5, far + 4, 1.2)},
         {"Warning: the sphere of receiver 1 at (10005.00, 10004.00, 1.20) (radius 0.30 m) reaches through plane 8 into "
          "another closed space (4.00 m3)"}},
        {"above the lid, not through it", boxed, {P(2, 2, 1.5)}, {P(5, 4, 1.35)}, {}},
        {"beside the box, clear of it", boxed, {P(2, 2, 1.5)}, {P(6.35, 4, 1.2)}, {}},
        {"in the box under the lid, not through it", boxed, {P(2, 2, 1.5), P(5, 4, 0.3)}, {P(8, 6, 1.2), P(5, 4, 0.65)},
         {}},
        {"across a free-standing panel", panel, {P(1.5, 4, 1.5)}, {P(3.2, 4, 1.2)}, {}},
        {"through a wall into the outside", room, {P(2, 2, 1.5)}, {P(9.8, 4, 1.2), P(0.1, 0.1, 0.1)}, {}},
        {"in a corner of a room cut into triangles", TriangulatedRoom(), {P(4, 3, 1.5)}, {P(0.15, 0.15, 2.9)}, {}},
        {"at the seam of four wall panels", PanelledBox(6, 4, 3, 1.0), {P(3, 2, 1.5)}, {P(0.2, 1, 1)}, {}},
    };
    for (const Case& c : cases) {
        for (int flip : {0, 3}) {
            SCOPED_TRACE(std::string(c.room) + (flip ? ", normals flipped" : ""));
            TRoom room;
            BuildShapeRoom(room, c.planes, flip, c.sources[0]);
            for (size_t k = 1; k < c.sources.size(); k++) AddSource(room, c.sources[k]);
            for (const TPoint3D& r : c.receivers) AddTestReceiver(room, r, 0.3);
            const std::vector<std::string> lines = room.SphereCrossings();
            ASSERT_EQ(lines.size(), c.named.size()) << (lines.empty() ? "" : lines.front());
            if (lines.empty()) continue;
            for (size_t k = 0; k < lines.size(); k++) EXPECT_EQ(lines[k].rfind(c.named[k], 0), 0u) << lines[k];
            // The run goes on, and its start says it.
            CapturedErrors errors;
            testing::internal::CaptureStdout();
            EXPECT_TRUE(room.CheckPlacements()) << errors.Last();
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_NE(out.find(lines[0]), std::string::npos) << out;
            EXPECT_EQ(errors.Count(), 0);
        }
    }
}

// The views fill a wall on the side that faces into the room, whichever way
// its normal runs: a point just off a filled side of a wall lies inside the
// room, and a wall is filled on one side only. Panels inside the room are
// filled on both sides; the walls of a second room, which do not face the
// room, on the side of their own room; a room with a gap falls back on its
// shell.
TEST(RoomPlacement, WallsFaceInOnTheSideOfTheRoomWhateverTheirNormals) {
    struct Case {
        const char* room;
        std::vector<Poly> planes;
        TPoint3D source;
    } cases[] = {
        {"U", Prism(kUOutline, 0, 3), P(2, 5, 1.5)},
        {"comb", Prism(kCombOutline, 0, 3), P(2, 8, 1.5)},
        {"duct hall", DuctHall(), P(5, 5, 2)},
        {"triangulated", TriangulatedRoom(), P(4, 3, 1.5)},
        {"box with a panel", Join(Box(0, 0, 0, 6, 4, 3), {{P(2, 1, 1), P(3, 1, 1), P(3, 1, 2), P(2, 1, 2)}}),
         P(4, 3, 1.5)},
        {"box with a column", Join(Box(0, 0, 0, 6, 4, 3), Box(4, 1, 0, 5, 2, 2)), P(1.5, 2, 1.5)},
        {"two rooms", Join(Box(0, 0, 0, 5, 4, 3), Box(5, 0, 0, 10, 4, 3)), P(1.5, 2, 1.5)},
    };
    for (const Case& c : cases) {
        for (int flip : {0, 2, 3}) {
            TRoom room;
            BuildShapeRoom(room, c.planes, flip, c.source);
            const std::vector<unsigned char> inner = room.InnerSides();
            ASSERT_EQ(inner.size(), room.NumPlanes);
            for (unsigned int i = 0; i < room.NumPlanes; i++) {
                const TPlane& pl = *room.plane[i];
                const TPoint3D centre = TPoint3D::Make((pl.triangulo[0].p0.x + pl.triangulo[0].p1.x + pl.triangulo[0].p2.x) / 3,
                                        (pl.triangulo[0].p0.y + pl.triangulo[0].p1.y + pl.triangulo[0].p2.y) / 3,
                                        (pl.triangulo[0].p0.z + pl.triangulo[0].p1.z + pl.triangulo[0].p2.z) / 3);
                const double d = 0.01;
                const TPoint3D front = TPoint3D::Make(centre.x + d * pl.normal.x, centre.y + d * pl.normal.y,
                                                      centre.z + d * pl.normal.z);
                const TPoint3D back = TPoint3D::Make(centre.x - d * pl.normal.x, centre.y - d * pl.normal.y,
                                                     centre.z - d * pl.normal.z);
                const Placement frontAt = room.PlaceOf(front), backAt = room.PlaceOf(back);
                // A plane that does not face the room faces the closed space
                // it bounds.
                const Placement in = frontAt == Placement::Inside || backAt == Placement::Inside ? Placement::Inside
                                                                                                 : Placement::Apart;
                const bool frontIn = frontAt == in, backIn = backAt == in;
                EXPECT_EQ((inner[i] & TRoom::kFrontSide) != 0, frontIn) << c.room << " flip " << flip << " plane " << i;
                EXPECT_EQ((inner[i] & TRoom::kBackSide) != 0, backIn) << c.room << " flip " << flip << " plane " << i;
            }
        }
    }
    // The shoebox without its ceiling closes nothing in: its shell's walls
    // are filled on their inner side, as the external-plane detection has them.
    TRoom open;
    BuildRoom(open, 1);
    const std::vector<unsigned char> inner = open.InnerSides();
    for (unsigned int i = 0; i < open.NumPlanes; i++) {
        const TPlane& pl = *open.plane[i];
        const unsigned char expected =
            !pl.IsExternal ? (TRoom::kFrontSide | TRoom::kBackSide) : pl.FacesOut ? TRoom::kBackSide : TRoom::kFrontSide;
        EXPECT_EQ(inner[i], expected) << "plane " << i;
    }
}

// The volume from polygons of a closed room is trusted beside the estimate
// from the mean free path of rays from the centre of the room's box, which
// in a U or a comb lies outside the room, in other rooms in a column or a
// void, and which panels, slabs and seat blocks shorten.
TEST(RoomPlacement, TheTrueVolumeOfAClosedRoomStaysTrustedBesideTheMeanFreePath) {
    for (const JudgedRoom& r : JudgedRooms()) {
        if (!r.closed) continue;
        TRoom room;
        BuildShapeRoom(room, r.planes, 0, r.source);
        room.CalculateArea();
        ASSERT_NEAR(room.CalculateVolumeGeometry(), r.volume, 1e-9 * r.volume) << r.name;
        room.MeanFreePath = room.MFP_Estimation();
        EXPECT_TRUE(room.VolumeTrusted()) << r.name << ": " << r.volume << " m3 from polygons, "
                                          << room.MeanFreePath * room.CalculateArea() / 4
                                          << " m3 from the mean free path";
    }
}
