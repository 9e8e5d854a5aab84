// The steps of a traced ray run in the tracer's inner loop and must not
// allocate: counted with a replaced global allocator.
#include <gtest/gtest.h>

#include "CountingAllocator.h"
#include "ShoeBox.h"
#include "TRoom.h"


TEST(TracingSteps, ReceptionSearchReflectionAndVisibilityAllocateNothing) {
    TRoom room;
    BuildShoeBox(room, 10, 5, 4, 0.05f, 0.2f);
    AddTestReceiver(room, TPoint3D::Make(7, 2, 1.5), 0.5);
    AddTestReceiver(room, TPoint3D::Make(3, 4, 2.5), 0.5);
    room.DiffuseProcessing = 1;
    Raio_st ray(room.NumBands);
    const float start[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    ray.Set(TPoint3D::Make(2, 1.5, 1.7), Normal(TVector(0.61, 0.37, -0.7)), 0, 0.0f, start);
    TRay arrival(room.NumBands);
    float scattered[MAX_NUMBANDS + 1];
    unsigned excluded = room.NumPlanes;
    int reflections = 0, visible = 0;
    double weights = 0.0;

    room.IndexPlanes();  // built once, before the legs
    const long before = AllocationCount();
    for (int leg = 0; leg < 200; leg++) {
        for (unsigned r = 0; r < room.NumReceivers; r++) {
            const double w = room.RayTracingReception(ray, 0, (int)r);
            if (w > 0.0) weights += w;
        }
        TPoint3D hit;
        double d = 0.0;
        const int pl = room.NearestPlane(ray.v, ray.p, excluded, hit, d);
        ASSERT_GE(pl, 0);
        room.PlaneInteraction(pl, ray, hit, scattered);
        for (unsigned r = 0; r < room.NumReceivers; r++) visible += room.CheckVisibility(hit, room.receiver[r]->Position, (unsigned)pl);
        room.ConvertRays(ray, arrival);
        excluded = (unsigned)pl;
        reflections++;
    }
    const long after = AllocationCount();
    EXPECT_EQ(after - before, 0);
    EXPECT_EQ(reflections, 200);
    EXPECT_EQ(visible, 400);  // nothing stands between the walls and the receivers
    EXPECT_GT(weights, 0.0);
    delete new TRay(3);  // the allocator is really counted
    EXPECT_GT(AllocationCount(), after);
}
