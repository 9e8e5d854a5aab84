#ifndef ORVEX_TEST_JUDGEDROOMS_H
#define ORVEX_TEST_JUDGEDROOMS_H

#include <utility>
#include <vector>

#include "RoomShapes.h"
#include "TRoom.h"

// The rooms whose closedness, volume and placements the judgement tests
// hold it to: each with a source, whether it is closed, its volume when it
// is, and points with where they stand.
struct JudgedRoom {
    const char* name;
    std::vector<Poly> planes;
    TPoint3D source;
    bool closed;
    double volume;  // of a closed room
    std::vector<std::pair<TPoint3D, TRoom::Placement>> points;
};

std::vector<JudgedRoom> JudgedRooms();

// "inside", "outside", "open", "apart".
const char* PlacementName(TRoom::Placement p);

// An 8 x 6 m room under a ceiling of 96 slanted triangles over a grid of
// 1 m cells (3 to 4 m high), its walls cut at every grid line, as a room
// exported from a modelling program; `volume` gets its volume.
std::vector<Poly> SlantedCeilingRoom(double& volume);

#endif
