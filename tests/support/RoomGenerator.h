#ifndef ORVEX_TEST_ROOMGENERATOR_H
#define ORVEX_TEST_ROOMGENERATOR_H

#include <string>
#include <vector>

#include "JudgedRooms.h"
#include "RoomCutting.h"
#include "TRoom.h"

// Rooms whose truth is known by construction: whether they are closed, the
// volume of their air, and where chosen points stand (in the air, in a solid
// or in a second closed space, outside). Each class of room is drawn anew
// for each seed (its sizes and the places of what stands in it vary), then
// written as exporters and users write rooms: turned in plan, or turned and
// tilted; cut into triangles; 10 km from the origin; its coordinates rounded
// to 4, 5 or 6 decimals after all that. Every variant is the same room, and
// must be judged as it is.

// The classes of rooms. `slow` marks those whose meshes are large (tens of
// thousands of triangles): the default suite draws them smaller.
struct RoomClass {
    const char* name;
    // Of the seed (1, 2, ...) and, for a mesh, about how many triangles
    // (0: the class's own size).
    JudgedRoom (*make)(unsigned seed, unsigned triangles);
};
const std::vector<RoomClass>& RoomClasses();
// The class of that name (its index), or -1.
int RoomClassIndex(const std::string& name);

// How a room is written: turned in plan (by an angle the seed gives) or
// turned and tilted (a rotation the seed gives), cut into triangles as
// exporters cut faces, moved 10 km from the origin; every coordinate
// rounded to `decimals` after that (fewer than 0: not rounded). `drawn`:
// as generated, neither turned nor moved nor rounded.
struct RoomVariant {
    bool drawn = false, tilted = false, cut = false, far = false;
    int decimals = -1;
    // "drawn", "turned", "turned+tilted, cut, 10 km" ...
    std::string Transform() const;
    // "4 decimals", "not rounded".
    std::string Decimals() const;
};
// The transforms, each unrounded (as a control) and rounded to 4, 5 and 6
// decimals, and the room as drawn: in the order of the survey's table.
std::vector<RoomVariant> RoomVariants();
// The transforms alone (decimals not set), "drawn" first.
std::vector<RoomVariant> RoomTransforms();
const std::vector<int>& RoomDecimals();

// The pose of the variant for the seed (the same angles whatever the
// decimals and the cut).
RoomPose PoseOf(const RoomVariant& v, unsigned seed);
// The room as the variant writes it: planes cut (a face already a triangle
// is left whole, as a mesh is exported) and posed, the source and the
// points posed; what is true of it is unchanged.
JudgedRoom Written(const JudgedRoom& room, const RoomVariant& v, unsigned seed);

// What the judgement says of a room: closed, trusted, its volume from
// polygons, where its source and its points stand.
struct RoomVerdict {
    bool closed = false, trusted = false;
    double volume = 0.0;
    TRoom::Placement source = TRoom::Placement::Open;
    std::vector<TRoom::Placement> points;
};
RoomVerdict JudgeRoom(const JudgedRoom& room);

// How a verdict differs from the truth, the first of: "called open",
// "called closed", "not trusted" (a right volume), "trusted" (an open room),
// "volume" (got, expected), "refused" (a point that stands in the air),
// "accepted" (a point in a solid or outside), "placed" (another place than
// expected, neither refused nor accepted wrongly); empty when it is right.
// Volumes are right within 0.01 % + 0.01 m3.
struct Misjudgement {
    std::string kind;   // empty: right
    std::string detail; // expected and got
};
Misjudgement Compare(const JudgedRoom& truth, const RoomVerdict& got);
// Whether a point of that placement is refused by the placement checks (in
// a closed room).
bool Refused(TRoom::Placement p);

// The cases listed in a file, one a line (lines that begin with '#' and
// empty ones are left out); nothing when there is no such file.
std::vector<std::string> CaseList(const std::string& file);

// A test's name for a class under a transform: letters, digits and '_'.
std::string TestNameOf(size_t roomClass, size_t transform);

// One case of the table, as the lists of cases name it: "columns of four
// sides | turned+tilted, cut, 10 km | 5 decimals | seed 3".
std::string CaseName(const RoomClass& c, const RoomVariant& v, unsigned seed);

// The cases of a class under one transform (every number of decimals) for
// the seeds: the room generated (meshes of `triangles`), written, judged
// and compared with its truth. A case that is misjudged fails the test,
// unless it is in `failingToday` (the judgement is known to get it wrong):
// then the test is skipped at its end, naming them. A listed case that is
// judged right is named on the output, to be taken off the list. A case
// listed as "crash: <case>" (the judgement is known to crash on it, now and
// then) is not judged, and is named among the skipped.
void ExpectGeneratedRoomsJudged(size_t roomClass, const RoomVariant& transform, const std::vector<unsigned>& seeds,
                                unsigned triangles, const std::vector<std::string>& failingToday);

#endif
