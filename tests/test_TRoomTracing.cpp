#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ProjectFiles.h"
#include "ShoeBox.h"
#include "TRoom.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

Raio_st RayAt(TPoint3D p, TVector v, unsigned bands = 9) {
    Raio_st r(bands);
    const float ones[31] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    r.Set(p, v, 0, 0.0f, ones);
    return r;
}

// A 10 x 5 x 4 m box with absorption 0.3 and scattering 0.18.
class BoxTest : public testing::Test {
protected:
    void SetUp() override { BuildShoeBox(room, 10, 5, 4, 0.3f, 0.18f); }
    TRoom room;
    ErrorLog log;
};

}  // namespace

TEST(Reception, WeightFallsLinearlyFromTheCentreToTheSurface) {
    TRoom room;
    AddTestReceiver(room, P(5, 0, 0), 0.5);
    struct Case {
        TPoint3D start;
        TVector dir;
        double weight;
    };
    const std::vector<Case> cases = {
        {P(0, 0, 0), TVector(1, 0, 0), 1.0},        // through the centre
        {P(0, 0.25, 0), TVector(1, 0, 0), 0.5},     // at half the radius
        {P(0, 0, -0.4), TVector(2, 0, 0), 0.2},     // direction not normalised
        {P(0, 0.5, 0), TVector(1, 0, 0), 0.0},      // tangent
        {P(0, 2, 0), TVector(1, 0, 0), 0.0},        // misses
        {P(6, 0, 0), TVector(1, 0, 0), -1.0},       // centre behind the start
        {P(5, 2, 0), TVector(1, 0, 0), -1.0},       // centre level with the start
        {P(4.9, 0.1, 0), TVector(1, 0, 0), 0.8},    // starts inside, centre ahead
        {P(5.1, 0.1, 0), TVector(1, 0, 0), -1.0},   // starts inside, leaving
        {P(0, 0, 0), TVector(0, 0, 0), -1.0},       // no direction
    };
    for (const Case& c : cases) {
        const Raio_st ray = RayAt(c.start, c.dir);
        EXPECT_NEAR(room.RayTracingReception(ray, 0, 0), c.weight, 1e-9)
            << c.start.x << "," << c.start.y << "," << c.start.z;
    }
}

TEST_F(BoxTest, ReflectionMirrorsTheDirectionAtTheAngleOfIncidence) {
    for (double deg : {0.0, 10.0, 36.87, 60.0, 70.0}) {
        const double t = deg * M_PI / 180.0;
        Raio_st ray = RayAt(P(1, 2.5, 2), TVector(std::sin(t), 0, -std::cos(t)));
        TPoint3D hit;
        double d = 0.0;
        ASSERT_EQ(room.NearestPlane(ray.v, ray.p, room.NumPlanes, hit, d), 0) << deg;  // the floor
        float scattered[31];
        EXPECT_EQ(room.PlaneInteraction(0, ray, hit, scattered), 1.0);
        EXPECT_NEAR(ray.v.x, std::sin(t), 1e-12) << deg;
        EXPECT_NEAR(ray.v.y, 0.0, 1e-12) << deg;
        EXPECT_NEAR(ray.v.z, std::cos(t), 1e-12) << deg;
        EXPECT_NEAR(ray.dist, 2.0 / std::cos(t), 1e-9) << deg;
        EXPECT_EQ(ray.p, hit);
        EXPECT_NEAR(hit.z, 0.0, 1e-12);
        EXPECT_EQ(ray.reflections, 1u);
    }
}

TEST_F(BoxTest, ReflectionAbsorbsAndScattersPerBand) {
    // absorption 0.3, scattering 0.18 over 9 bands: 0.02 of the remaining
    // 0.7 is scattered when diffuse processing is on.
    struct Case {
        unsigned diffuse;
        float kept, scattered;
    };
    for (const Case& c : {Case{1, 0.686f, 0.014f}, Case{0, 0.7f, 0.0f}}) {
        room.DiffuseProcessing = c.diffuse;
        Raio_st ray = RayAt(P(5, 2.5, 2), TVector(0.6, 0, -0.8));
        for (unsigned b = 0; b < 9; b++) ray.e[b] = (float)(b + 1);
        float scattered[31];
        for (float& s : scattered) s = -1.0f;
        room.PlaneInteraction(0, ray, P(3.5, 2.5, 0), scattered);
        EXPECT_NEAR(ray.v.z, 0.8, 1e-12);
        for (unsigned b = 0; b < 9; b++) {
            EXPECT_NEAR(ray.e[b], c.kept * (b + 1), 1e-5) << b;
            EXPECT_NEAR(scattered[b], c.scattered * (b + 1), 1e-6) << b;
        }
        EXPECT_EQ(scattered[9], -1.0f);  // only the room's bands are written
    }
}

TEST_F(BoxTest, ReflectionVariants) {
    // Accumulating variant: the mean absorption of the reflections so far,
    // scattering whatever the diffuse switch says.
    Raio_st acc = RayAt(P(5, 2.5, 2), TVector(0, 0, -1));
    float scattered[31];
    room.PlaneInteractionACC(0, acc, P(5, 2.5, 0), scattered);
    room.PlaneInteractionACC(1, acc, P(5, 2.5, 4), scattered);
    EXPECT_EQ(acc.reflections, 2u);
    EXPECT_NEAR(acc.alfa_acc[0], 0.6f, 1e-6);
    EXPECT_NEAR(acc.e[0], 0.686 * 0.686, 1e-5);
    EXPECT_NEAR(scattered[0], 0.686 * 0.014, 1e-6);
    EXPECT_NEAR(acc.dist, 6.0, 1e-12);

    // Three-argument variant: renormalised direction, absorption only, no count.
    Raio_st plain = RayAt(P(5, 2.5, 2), TVector(0, 0, -2));
    room.PlaneInteraction(0, plain, P(5, 2.5, 0));
    EXPECT_EQ(plain.v, TVector(0, 0, 1));
    EXPECT_EQ(plain.reflections, 0u);
    EXPECT_NEAR(plain.e[4], 0.7, 1e-6);
    EXPECT_NEAR(plain.dist, 2.0, 1e-12);
}

TEST_F(BoxTest, APlaneWithoutMaterialReflectsEverything) {
    room.plane[0]->LayerID = -1;
    room.plane[1]->LayerID = 7;  // no such layer
    room.DiffuseProcessing = 1;
    for (int p : {0, 1}) {
        Raio_st ray = RayAt(P(5, 2.5, 2), TVector(0, 0, p == 0 ? -1 : 1));
        float scattered[31];
        room.PlaneInteraction(p, ray, P(5, 2.5, p == 0 ? 0 : 4), scattered);
        EXPECT_EQ(ray.e[0], 1.0f);
        EXPECT_EQ(scattered[0], 0.0f);
    }
    EXPECT_EQ(room.PlaneMaterial(0), nullptr);
    EXPECT_EQ(room.PlaneMaterial(2), room.material[0]);
}

TEST_F(BoxTest, ARayReflectedOntoAReceiverArrivesWithItsWholePath) {
    // From (2, 2.5, 2) down at 45 degrees to the floor at (4, 2.5, 0), then
    // up to the receiver centre at (6, 2.5, 2): 2 * 2 sqrt(2) m in all.
    AddTestReceiver(room, P(6, 2.5, 2), 0.5);
    Raio_st ray = RayAt(P(2, 2.5, 2), Normal(TVector(1, 0, -1)));
    // Before the reflection the receiver is ahead but off the line.
    EXPECT_EQ(room.RayTracingReception(ray, 0, 0), 0.0);
    TPoint3D hit;
    double d = 0.0;
    const int floorPlane = room.NearestPlane(ray.v, ray.p, room.NumPlanes, hit, d);
    ASSERT_EQ(floorPlane, 0);
    float scattered[31];
    room.PlaneInteraction(floorPlane, ray, hit, scattered);
    EXPECT_NEAR(room.RayTracingReception(ray, 0, 0), 1.0, 1e-9);
    const double arrival = ray.dist + Module(room.receiver[0]->Position - ray.p);
    EXPECT_NEAR(arrival, 4.0 * std::sqrt(2.0), 1e-9);
    // The next plane on this leg lies beyond the receiver.
    const int next = room.NearestPlane(ray.v, ray.p, (unsigned)floorPlane, hit, d);
    EXPECT_EQ(next, 1);
    EXPECT_GT(d, Module(room.receiver[0]->Position - ray.p));
}

TEST_F(BoxTest, VisibilityThroughAndAroundAWall) {
    // A partition at x = 5 from y = 0 to y = 3 (open above y = 3), full height.
    TPlane wall = MakePlane({P(5, 0, 0), P(5, 3, 0), P(5, 3, 4), P(5, 0, 4)});
    room.AddPlane(&wall);
    struct Case {
        TPoint3D from, to;
        int visible;
    };
    const std::vector<Case> cases = {
        {P(0, 1, 2), P(8, 1, 2), 0},    // through the partition
        {P(0, 4.5, 2), P(8, 4.5, 2), 1},  // past its free edge
        {P(0, 1, 2), P(3, 1, 2), 1},    // in front of it
        {P(0, 1, 2), P(5, 1, 2), 1},    // centre on the partition itself
        {P(6, 1, 2), P(12, 1, 2), 0},   // beyond the outer wall
        {P(3, 1, 0), P(3, 1, 0), 1},    // the point itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(room.CheckVisibility(c.from, c.to), c.visible) << c.to.x << "," << c.to.y;

    // A reflection point computed on the floor may lie a rounding error
    // below it; leaving out the plane it was found on keeps the receiver
    // visible, while the other planes still hide as before.
    const TPoint3D onFloor = P(3.4814285714285713, 2.3985714285714286, -2.2204460492503131e-16);
    EXPECT_EQ(room.CheckVisibility(onFloor, P(4.5, 2, 1.5), 0), 1);
    EXPECT_EQ(room.CheckVisibility(onFloor, P(3, 4, 2.5), 0), 1);
    EXPECT_EQ(room.CheckVisibility(P(0.5, 1, 0), P(8, 1, 2), 0), 0);  // behind the partition
}

TEST_F(BoxTest, ScatteredEnergyLeavesOnTheReflectedSideOnly) {
    // A single-plane reflector at x = 5 (normal +x, y 1..4, z 0..4) and a
    // partition at x = 8 from y = 0 to y = 2 behind it.
    TPlane reflector = MakePlane({P(5, 1, 0), P(5, 4, 0), P(5, 4, 4), P(5, 1, 4)});
    TPlane partition = MakePlane({P(8, 0, 0), P(8, 2, 0), P(8, 2, 4), P(8, 0, 4)});
    room.AddPlane(&reflector);
    room.AddPlane(&partition);
    room.IndexPlanes();
    const unsigned R = 6;
    const TPoint3D hit = P(5, 2, 2);
    struct Case {
        TVector outgoing;
        TPoint3D rec;
        bool reaches;
    };
    const std::vector<Case> cases = {
        {TVector(-1, 0, 0), P(2, 2, 2), true},     // in front, where the reflection goes
        {TVector(-1, 0, 0), P(7, 2, 2), false},    // behind the plane, along the incoming ray
        {TVector(-1, 0, 0), P(5, 0.5, 2), false},  // centre in the plane itself
        {TVector(1, 0, 0), P(7, 3, 2), true},      // reflected off the back face
        {TVector(1, 0, 0), P(9, 1, 2), false},     // the right side, but behind the partition
        {TVector(1, 0, 0), P(2, 2, 2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(room.ScatterReaches(R, hit, c.outgoing, c.rec), c.reaches) << c.rec.x << "," << c.rec.y;
}

TEST(NearestPlane, TheLowerIndexWinsATieAndThePlaneFoundIsCounted) {
    TRoom room;
    const std::vector<TPoint3D> sq = {P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1)};
    const std::vector<TPoint3D> low = {P(-1, -1, 0.5), P(1, -1, 0.5), P(1, 1, 0.5), P(-1, 1, 0.5)};
    for (const auto& corners : {sq, sq, low}) {
        TPlane p = MakePlane(corners);
        room.AddPlane(&p);
    }
    for (unsigned i = 0; i < 3; i++) room.plane[i]->hits = 0;
    TPoint3D hit;
    double d = 0.0;
    EXPECT_EQ(room.NearestPlane(TVector(0, 0, 1), P(0, 0, 0), 3, hit, d), 2);
    EXPECT_DOUBLE_EQ(d, 0.5);
    // Only the plane found counts: planes 0 and 1 lie beyond it.
    EXPECT_EQ(room.plane[0]->hits, 0u);
    EXPECT_EQ(room.plane[1]->hits, 0u);
    EXPECT_EQ(room.plane[2]->hits, 1u);
    EXPECT_EQ(room.NearestPlane(TVector(0, 0, 1), P(0, 0, 0), 2, hit, d), 0);
    EXPECT_EQ(room.plane[0]->hits, 1u);
    EXPECT_EQ(room.plane[1]->hits, 0u);  // as near as plane 0, but a higher index
    EXPECT_EQ(room.NearestPlane(TVector(0, 0, -1), P(0, 0, 0), 3, hit, d), -1);  // all behind
    EXPECT_EQ(room.NearestPlane(TVector(1, 0, 0), P(0, 0, 0), 3, hit, d), -1);   // parallel
    EXPECT_EQ(room.NearestPlane(TVector(0, 0, 1), P(0, 0, 0.5), 3, hit, d), 0);  // start on plane 2
}

TEST(ConvertRays, FillsTheCallersArrivalRecord) {
    TRoom room;
    Raio_st ray = RayAt(P(0, 0, 0), TVector(1, 0, 0));
    for (unsigned b = 0; b < 9; b++) ray.e[b] = 0.5f * b;
    ray.dist = 171.5;  // half a second at 343 m/s
    TRay arrival(9);
    room.ConvertRays(ray, arrival);
    EXPECT_EQ(arrival.index, 22050u);
    EXPECT_NEAR(std::fabs(arrival.dir.azim), M_PI, 1e-6);  // comes from -x
    EXPECT_NEAR(arrival.dir.elev, 0.0, 1e-6);
    EXPECT_EQ(arrival.dir.raio, 1.0f);
    for (unsigned b = 0; b < 9; b++) EXPECT_EQ(arrival.spectrum[b], 0.5f * b);

    ray.v = TVector(0, 0, -3);
    TRay small(2);  // fewer bands than the ray: only those are written
    room.ConvertRays(ray, small);
    EXPECT_NEAR(small.dir.elev, M_PI / 2, 1e-6);
    EXPECT_EQ(small.spectrum[1], 0.5f);
}

TEST(DiffuseAttenuation, GaussianLobeAroundTheSpecularDirection) {
    const TVector specular = Normal(TVector(1, 0, 1));
    struct Case {
        TPoint3D rec;
        float weight, distance;
    };
    const float across = std::exp(-0.5f * 0.25f / 0.0225f);  // theta = 0.5
    const float at45 = std::exp(-0.5f * 0.0625f / 0.0225f);  // theta = 0.25
    const std::vector<Case> cases = {
        {P(3, 0, 3), 1.0f, (float)std::sqrt(18.0)},   // along the specular direction
        {P(-2, 0, -2), 1.0f, (float)std::sqrt(8.0)},  // straight back: |cos| = 1 as well
        {P(1, 0, -1), across, (float)std::sqrt(2.0)}, // across it
        {P(0, 0, 2), at45, 2.0f},                     // 45 degrees off
        {P(0, 0, 0), 1.0f, 0.0f},                     // centre at the reflection point
        // Nearly parallel: the float dot product may exceed 1 by rounding.
        {P(1e7, 1e-3, 1e7), 1.0f, (float)(1e7 * std::sqrt(2.0))},
    };
    for (const Case& c : cases) {
        float d = -1.0f;
        TVector u;
        const float w = TRoom::DiffuseAttenuation(P(0, 0, 0), c.rec, specular, d, u);
        EXPECT_FALSE(std::isnan(w)) << c.rec.x;
        EXPECT_NEAR(w, c.weight, 1e-4) << c.rec.x << "," << c.rec.z;
        EXPECT_NEAR(d, c.distance, 1e-5 * (1 + c.distance)) << c.rec.x;
        EXPECT_NEAR(u.Module(), 1.0, 1e-6) << c.rec.x;
    }
}
