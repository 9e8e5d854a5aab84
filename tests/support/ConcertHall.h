#ifndef ORVEX_TEST_CONCERTHALL_H
#define ORVEX_TEST_CONCERTHALL_H

#include <vector>

#include "TRoom.h"

// A closed concert hall of several hundred planes for the tracer's tests and
// benchmarks: a 32 x 20 x 12 m box with a stage, ten rows of seat blocks
// (boxes), two tiers of balconies along the side and back walls, pillars
// under the balconies and three tilted reflectors above the stage. Walls
// and obstacles use plane layer "walls" (absorption abs, scattering dif),
// the seats plane layer "seats" (absorption 0.6, the same scattering).
void BuildConcertHall(TRoom& room, float abs, float dif);

// Where the tests put sources (on the stage) and receivers (in the stalls
// and on a balcony).
std::vector<TPoint3D> ConcertHallSources();
std::vector<TPoint3D> ConcertHallReceivers();

// Legs of rays traced from the hall's first source: the start of each leg
// (the source, then a reflection point), its direction and the plane it
// starts on (NumPlanes for the source). For comparing plane searches.
struct HallLeg {
    TPoint3D pos;
    TVector dir;
    unsigned excluded;
};
std::vector<HallLeg> ConcertHallLegs(TRoom& room, unsigned count);
// The same from any start inside a closed room.
std::vector<HallLeg> RoomLegs(TRoom& room, TPoint3D start, unsigned count);

// The nearest-plane search as a test of every plane in index order, the
// reference that the plane index must agree with exactly: the plane, the
// hit point and its distance; -1 when none. Planes lying in plane
// `excluded` through pos are left out with it, within samePoint (below 0:
// PlaneIndex::SamePoint of the room's planes, found anew on every call).
int NearestByEveryPlane(const TRoom& room, TVector dir, TPoint3D pos, unsigned excluded, TPoint3D& hit,
                        double& distance, double samePoint = -1.0);

#endif
