#ifndef ORVEX_HALLDESIGN_H
#define ORVEX_HALLDESIGN_H

// The standard hall of the room designer: three parts along x, symmetric
// about y = 0. The first part (length L1, width W1) has its floor at H1; the
// middle part (L, W) is a box with its floor at 0; the last part (L2) narrows
// or widens linearly from W to W2 while its floor rises from 0 to H2. All
// parts share the ceiling height H. Lengths in metres.

#include <string>

#include "TPoint3D.h"

class TRoom;

struct HallDimensions {
    float L1 = 3.0f, L = 4.0f, L2 = 5.0f;
    float W1 = 6.0f, W = 8.0f, W2 = 3.0f;
    float H1 = 1.0f, H = 5.0f, H2 = 1.5f;
};

// Number of planes of the hall, and for each its four signed corner numbers
// (corner k of the +y half is 1..10; -k is corner k mirrored in y) and its
// plane layer (0 "Walls", 1 "Floor", 2 "Ceiling").
const int kHallNumPlanes = 17;
extern const int kHallPlaneCorners[kHallNumPlanes][4];
extern const int kHallPlaneLayer[kHallNumPlanes];

// The ten corners of the +y half (vert[0] is corner 1).
void HallCornerPoints(const HallDimensions& d, TPoint3D vert[10]);

// Adds the hall's three materials ("Absorptive_mat", "Generic_mat",
// "Reflective_mat") and three plane layers ("Walls", "Floor", "Ceiling")
// with their colours and materials to an empty room.
void HallSetupRoom(TRoom& room);

// Replaces the room's planes by the hall's 17 planes. A plane whose corners
// collapse for these dimensions keeps fewer than three corners: it has no
// triangles and is not saved.
void HallBuildPlanes(TRoom& room, const HallDimensions& d);

// Why the dimensions give no proper hall ("" when they do): a length, width
// or ceiling height of 0 folds a part flat, and a floor at or above the
// ceiling leaves a part no height or turns it inside out.
std::string HallDimensionProblem(const HallDimensions& d);

// Writes the hall's project file at path (emptied first): the default
// settings, the plane layers with their colours, the planes and the
// materials. False, with the reason in error, when the file could not be
// written whole.
bool WriteHallProject(TRoom& room, const std::string& path, std::string& error);

#endif
