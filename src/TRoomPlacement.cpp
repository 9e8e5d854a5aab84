// Where points stand in the room: inside, outside or in a room that is not
// closed around them; on a plane; the checks of sources and receivers at
// the start of a run; the share of rays that left the room.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TRoom.h"
#include "util.h"

namespace {

std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer, std::min((size_t)n, sizeof buffer - 1));
}

}  // namespace

const double TRoom::kWallDistance = 0.001;
const unsigned int TRoom::kFewLostRays = 10;

namespace {

// A judgement of the room quicker than this prints no progress.
const std::chrono::seconds kQuietJudgement(3);

}  // namespace

std::shared_ptr<const RoomEnclosure> TRoom::Enclosure() const {
    // The planes as they are now: which they are, their corners, triangles
    // and normals.
    unsigned long long key = 1469598103934665603ULL;
    auto mix = [&key](const void* data, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; i++) key = (key ^ b[i]) * 1099511628211ULL;
    };
    mix(&NumPlanes, sizeof NumPlanes);
    for (unsigned int i = 0; i < NumPlanes; i++) {
        const TPlane* pl = plane[i];
        mix(&pl, sizeof pl);
        mix(&pl->NumVert, sizeof pl->NumVert);
        mix(&pl->NumTriang, sizeof pl->NumTriang);
        mix(&pl->normal, sizeof pl->normal);
        for (unsigned int j = 0; j < pl->NumVert; j++) {
            const TPoint3D v = pl->GetVertex((int)j);
            mix(&v, sizeof v);
        }
        for (unsigned int t = 0; t < pl->NumTriang; t++) {
            const TTriangle& tr = pl->triangulo[t];
            const double c[9] = {tr.p0.x, tr.p0.y, tr.p0.z, tr.p1.x, tr.p1.y, tr.p1.z, tr.p2.x, tr.p2.y, tr.p2.z};
            mix(c, sizeof c);
        }
    }
    std::lock_guard<std::mutex> lock(enclosureLock);
    if (!enclosure || key != enclosureKey) {
        auto judged = std::make_shared<RoomEnclosure>();
        // A judgement that takes more than a few seconds shows how far it
        // got, on one line.
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        bool shown = false;
        judged->Build(plane, NumPlanes, [&](double done) {
            const auto now = std::chrono::steady_clock::now();
            if (now - start < kQuietJudgement || (shown && now - last < std::chrono::milliseconds(500))) return;
            printf("\rCHECKING THE ROOM ... %3.0f %%", 100.0 * done);
            fflush(stdout);
            shown = true;
            last = now;
        });
        if (shown) printf("\rCHECKING THE ROOM ... 100 %%\n");
        enclosure = judged;
        enclosureKey = key;
    }
    return enclosure;
}

TRoom::RoomJudgement TRoom::Judge() const {
    RoomJudgement j;
    j.enclosure = Enclosure();
    const RoomEnclosure& e = *j.enclosure;
    j.room.assign(e.Spaces(), 0);
    if (!e.Encloses()) return j;
    // The closed spaces of these points are the room; `open` tells that one
    // of the others sees a plane with the outside on both sides. A point on
    // a plane (the centre of the box of an L-shaped room may lie in a wall)
    // tells nothing and is passed over.
    bool open = false;
    unsigned int spaces = 0;
    auto take = [&](const TPoint3D& p) {
        if (PlaneAt(p, kWallDistance) >= 0) return;
        const RoomEnclosure::Location at = e.Locate(p);
        if (at.space == RoomEnclosure::kOutside) {
            open = open || at.open;
        } else if (!j.room[at.space]) {
            j.room[at.space] = 1;
            spaces++;
        }
    };
    for (unsigned int i = 0; i < NumSources; i++) take(source[i]->Position);
    if (spaces > 0) {
        // Around its sources the room is closed: what lies outside it is
        // outside, whatever it sees.
        j.sourceSpaces = spaces;
        j.closed = true;
        return j;
    }
    for (unsigned int i = 0; i < NumReceivers; i++) take(receiver[i]->Position);
    if (NumSources == 0 && NumReceivers == 0) {
        // The centre of the planes' box.
        double mn[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, mx[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (unsigned int i = 0; i < NumPlanes; i++)
            for (unsigned int k = 0; k < plane[i]->NumVert; k++) {
                const TPoint3D v = plane[i]->GetVertex((int)k);
                const double c[3] = {v.x, v.y, v.z};
                for (int a = 0; a < 3; a++) {
                    mn[a] = std::min(mn[a], c[a]);
                    mx[a] = std::max(mx[a], c[a]);
                }
            }
        take(TPoint3D::Make((mn[0] + mx[0]) / 2, (mn[1] + mx[1]) / 2, (mn[2] + mx[2]) / 2));
    }
    if (spaces == 0) {
        // The largest closed space.
        unsigned int largest = 0;
        for (unsigned int s = 1; s < e.Spaces(); s++)
            if (e.SpaceVolume(s) > e.SpaceVolume(largest)) largest = s;
        j.room[largest] = 1;
    }
    j.closed = !open;
    return j;
}

TRoom::Placement TRoom::PlaceIn(const RoomJudgement& j, const TPoint3D& p, unsigned int* space) const {
    const RoomEnclosure::Location at = j.enclosure->Locate(p);
    if (space) *space = at.space;
    if (at.space != RoomEnclosure::kOutside) return j.room[at.space] ? Placement::Inside : Placement::Apart;
    // Where no source stands in a closed space, a point that sees planes
    // with the outside on both sides (the open side of a stage shell, a
    // room with a gap) cannot be told outside.
    return j.sourceSpaces > 0 || !at.open ? Placement::Outside : Placement::Open;
}

TRoom::Placement TRoom::PlaceOf(const TPoint3D& p) const { return PlaceIn(Judge(), p); }

int TRoom::PlaneAt(const TPoint3D& p, double within) const {
    for (unsigned int i = 0; i < NumPlanes; i++) {
        const TPlane* pl = plane[i];
        if (pl->NumVert < 3 || pl->NumTriang == 0) continue;
        const double offset = TVector(p - pl->GetVertex(0)) * pl->normal;
        if (std::fabs(offset) <= within && pl->Contains(p) >= 0) return (int)i;
    }
    return -1;
}

bool TRoom::IsClosed() const { return Judge().closed; }

std::vector<unsigned char> TRoom::InnerSides() const {
    std::vector<unsigned char> sides(NumPlanes, kFrontSide | kBackSide);
    if (NumPlanes == 0) return sides;
    const RoomJudgement j = Judge();
    const RoomEnclosure& e = *j.enclosure;
    const std::vector<char> all(e.Spaces(), 1);
    for (unsigned int i = 0; i < NumPlanes; i++) {
        if (j.closed) {
            unsigned char in = e.SidesFacing(i, j.room);
            if (in == 0) in = e.SidesFacing(i, all);
            if (in != 0)
                sides[i] = (in & RoomEnclosure::kFront ? kFrontSide : 0) | (in & RoomEnclosure::kBack ? kBackSide : 0);
        } else if (plane[i]->IsExternal) {
            sides[i] = plane[i]->FacesOut ? kBackSide : kFrontSide;
        }
    }
    return sides;
}

TRoom::VolumeCheck TRoom::CheckVolume(const RoomJudgement& j) const {
    VolumeCheck c;
    const RoomEnclosure& e = *j.enclosure;
    c.polygons = e.Volume(j.room);
    // From the points that stand in the room, its sources first: the air
    // around any other would be another space.
    std::vector<TPoint3D> from;
    auto take = [&](const TPoint3D& p) {
        if (PlaneAt(p, kWallDistance) < 0 && PlaceIn(j, p) == Placement::Inside) from.push_back(p);
    };
    for (unsigned int i = 0; i < NumSources; i++) take(source[i]->Position);
    for (unsigned int i = 0; i < NumReceivers && from.empty(); i++) take(receiver[i]->Position);
    if (from.empty()) return c;
    std::lock_guard<std::mutex> lock(volumeCheckLock);
    auto same = [](const TPoint3D& a, const TPoint3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    if (volumeCheckedOn.lock() == j.enclosure && volumeCheckedFrom.size() == from.size() &&
        std::equal(from.begin(), from.end(), volumeCheckedFrom.begin(), same))
        return volumeChecked;
    // Over the box of the planes that face the room and of those points:
    // a stray plane far away does not coarsen the grid.
    TPoint3D lo = from[0], hi = from[0];
    auto widen = [&](const TPoint3D& v) {
        lo.Set(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi.Set(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    };
    for (const TPoint3D& p : from) widen(p);
    for (unsigned int i = 0; i < NumPlanes; i++)
        if (e.SidesFacing(i, j.room) != 0)
            for (unsigned int k = 0; k < plane[i]->NumVert; k++) widen(plane[i]->GetVertex((int)k));
    c.air.Measure(plane, NumPlanes, from, lo, hi, c.polygons);
    c.agree = !c.air.Measured() || c.air.Agrees(c.polygons);
    volumeCheckedOn = j.enclosure;
    volumeCheckedFrom = from;
    volumeChecked = c;
    return c;
}

bool TRoom::VolumeTrusted() const {
    if (ForceVolumeFlag || NumPlanes == 0) return true;
    const RoomJudgement j = Judge();
    return j.closed && CheckVolume(j).agree;
}

std::string TRoom::VolumeNotice() const {
    if (ForceVolumeFlag || NumPlanes == 0) return std::string();
    const RoomJudgement j = Judge();
    if (!j.closed) return UntrustedVolumeNotice();
    const VolumeCheck c = CheckVolume(j);
    if (!c.agree) return VolumeDisagreement(c.polygons, c.air);
    if (j.sourceSpaces < 2) return std::string();
    std::string each;
    for (unsigned int s = 0; s < j.room.size(); s++)
        if (j.room[s]) each += Text("%s%1.2f", each.empty() ? "" : ", ", j.enclosure->SpaceVolume(s));
    return Text("The sources stand in %u separate closed spaces (%s m3): the volume from polygons is theirs together, "
                "%1.2f m3.\n",
                j.sourceSpaces, each.c_str(), j.enclosure->Volume(j.room));
}

std::string TRoom::VolumeDisagreement(double polygons, const AirVolume& air) {
    if (!air.Measured() || air.Agrees(polygons)) return std::string();
    if (air.Leaks())
        return Text("The volume from polygons cannot be trusted: the planes close in %1.2f m3 around the sources, while "
                    "the air around them reaches past the planes through a gap (measured on a grid of %1.3f m "
                    "cells).\n",
                    polygons, air.Cell());
    return Text("The volume from polygons cannot be trusted: the planes close in %1.2f m3 around the sources, while "
                "the air around them measures %1.2f to %1.2f m3 (on a grid of %1.3f m cells, give or take %g %%; "
                "planes overlap, cross or leave gaps).\n",
                polygons, air.Lower(), air.Upper(), air.Cell(), 100.0 * AirVolume::kMargin);
}

std::string TRoom::UntrustedVolumeNotice() {
    return "The volume from polygons cannot be trusted: the room is not closed (planes are missing or not planar).\n";
}

bool TRoom::CheckPlacements() {
    // Outside can only be told of a closed room: in front of the open side
    // of a stage shell a listener is where it should be.
    const RoomJudgement j = Judge();
    const RoomEnclosure& e = *j.enclosure;
    // The closed spaces that hold a receiver: a source in one that holds
    // none is heard by no receiver.
    std::vector<char> heard(e.Spaces(), 0);
    for (unsigned int r = 0; r < NumReceivers; r++) {
        unsigned int space = RoomEnclosure::kOutside;
        if (PlaneAt(receiver[r]->Position, kWallDistance) < 0) PlaceIn(j, receiver[r]->Position, &space);
        if (space != RoomEnclosure::kOutside) heard[space] = 1;
    }
    std::string refused;
    auto where = [](const TPoint3D& p) { return Text("(%1.2f, %1.2f, %1.2f)", p.x, p.y, p.z); };
    auto closedSpace = [&](const char* kind, unsigned int i, const TPoint3D& p, unsigned int space, const char* holds) {
        // The plane of which the largest share bounds it, for finding it: a
        // face of the solid rather than the floor it stands on.
        refused += Text("%s %u at %s lies in a closed space of %1.2f m3 that holds no %s (a solid, a closed void or "
                        "another room; plane %u bounds it).\n",
                        kind, i + 1, where(p).c_str(), e.SpaceVolume(space), holds, e.MostlyBounding(space) + 1);
    };
    auto place = [&](const char* kind, unsigned int i, const TPoint3D& p, bool isSource) {
        const int P = PlaneAt(p, kWallDistance);
        if (P >= 0) {
            refused += Text("%s %u at %s lies in plane %d.\n", kind, i + 1, where(p).c_str(), P + 1);
            return;
        }
        unsigned int space = RoomEnclosure::kOutside;
        const Placement at = PlaceIn(j, p, &space);
        if (at == Placement::Apart) {
            closedSpace(kind, i, p, space, "source");
        } else if (isSource && at == Placement::Inside && NumReceivers > 0 && space != RoomEnclosure::kOutside &&
                   !heard[space]) {
            closedSpace(kind, i, p, space, "receiver");
        } else if (at == Placement::Outside && j.closed) {
            refused += Text("%s %u at %s lies outside the room.\n", kind, i + 1, where(p).c_str());
        }
    };
    for (unsigned int s = 0; s < NumSources; s++) place("Source", s, source[s]->Position, true);
    for (unsigned int r = 0; r < NumReceivers; r++) place("Receiver", r, receiver[r]->Position, false);
    for (unsigned int s = 0; s < NumSources; s++)
        for (unsigned int r = 0; r < NumReceivers; r++) {
            const double d = Module(source[s]->Position - receiver[r]->Position);
            if (d < receiver[r]->Radius)
                refused += Text("Source %u at %s lies inside the sphere of receiver %u (radius %1.2f m, %1.2f m "
                                     "from its centre).\n",
                                     s + 1, where(source[s]->Position).c_str(), r + 1, receiver[r]->Radius, d);
        }
    if (!refused.empty()) {
        ErrorMessage("%sThe simulation was not started.\n", refused.c_str());
        return false;
    }
    for (const std::string& line : SphereCrossings()) utilPrintf("%s", line.c_str());
    return true;
}

namespace {

// The point of plane pl's outline nearest to q (a point of its plane), a
// hair inside it, and its distance from q; false when there is none.
bool NearestInside(const TPlane& pl, const TPoint3D& q, TPoint3D& at, double& distance) {
    if (pl.Contains(q) >= 0) {
        at = q;
        distance = 0.0;
        return true;
    }
    double best = HUGE_VAL;
    for (unsigned int k = 0; k < pl.NumVert; k++) {
        const TPoint3D a = pl.GetVertex((int)k), b = pl.GetVertex((int)((k + 1) % pl.NumVert));
        const TPoint3D ab = b - a;
        const double length2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
        if (!(length2 > 0.0)) continue;
        const TPoint3D aq = q - a;
        const double t = std::clamp((aq.x * ab.x + aq.y * ab.y + aq.z * ab.z) / length2, 0.0, 1.0);
        const TPoint3D e = a + ab * t;
        const double d = Module(e - q);
        if (d < best) {
            best = d;
            at = e;
        }
    }
    if (!(best < HUGE_VAL) || !(best > 0.0)) return false;
    // From the outline a millimetre on, away from q: into the plane.
    at = at + (at - q) * (TRoom::kWallDistance / best);
    distance = best + TRoom::kWallDistance;
    return pl.Contains(at) >= 0;
}

}  // namespace

std::vector<std::string> TRoom::SphereCrossings() const {
    std::vector<std::string> lines;
    if (NumPlanes == 0 || NumReceivers == 0) return lines;
    const std::shared_ptr<const RoomEnclosure> e = Enclosure();
    if (!e->Encloses()) return lines;
    // Beyond a plane, the deepest a probe goes: a hand's breadth, so that
    // it does not pass a second plane behind the first.
    const double deepest = 0.05;
    for (unsigned int r = 0; r < NumReceivers; r++) {
        const TPoint3D c = receiver[r]->Position;
        const double radius = receiver[r]->Radius;
        if (PlaneAt(c, kWallDistance) >= 0) continue;
        bool located = false;
        unsigned int own = RoomEnclosure::kOutside;
        for (unsigned int i = 0; i < NumPlanes; i++) {
            const TPlane* pl = plane[i];
            if (pl->NumVert < 3 || pl->NumTriang == 0) continue;
            const TPoint3D n = TPoint3D::Make(pl->normal.x, pl->normal.y, pl->normal.z);
            const double offset = TVector(c - pl->GetVertex(0)) * pl->normal;
            if (!(std::fabs(offset) < radius - 2.0 * kWallDistance)) continue;
            // Where the sphere reaches furthest beyond the plane's outline,
            // and how far.
            const TPoint3D foot = c - n * offset;
            TPoint3D at;
            double aside = 0.0;
            if (!NearestInside(*pl, foot, at, aside) || !(aside < radius)) continue;
            const double beyond = std::sqrt(radius * radius - aside * aside) - std::fabs(offset);
            if (!(beyond > 2.0 * kWallDistance)) continue;
            const TPoint3D probe = at - n * ((offset > 0.0 ? 1.0 : -1.0) * std::min(beyond / 2.0, deepest));
            if (PlaneAt(probe, kWallDistance) >= 0) continue;
            if (!located) {
                own = e->Locate(c).space;
                located = true;
            }
            const unsigned int there = e->Locate(probe).space;
            if (there == RoomEnclosure::kOutside || there == own) continue;
            lines.push_back(Text("Warning: the sphere of receiver %u at (%1.2f, %1.2f, %1.2f) (radius %1.2f m) reaches "
                                 "through plane %u into another closed space (%1.2f m3): the receiver also hears what "
                                 "passes there.\n",
                                 r + 1, c.x, c.y, c.z, radius, i + 1, e->SpaceVolume(there)));
        }
    }
    return lines;
}

std::string TRoom::LeakNotice() const {
    const RunRemarks r = LastRunRemarks();
    return LeakNoticeOf(r.lost, r.traced, TracedRaysMade(r));
}

std::string TRoom::TracedRaysMade(const RunRemarks& r) {
    // The rays traced are more than a source's ray count says: those aimed
    // at the receivers come with them, and the note says so.
    std::string which;
    if (r.aimed > 0 && !r.patterns.empty() && r.known && r.traced == r.planned) {
        unsigned long long pattern = 0;
        bool same = true;
        for (unsigned int n : r.patterns) {
            pattern += n;
            same = same && n == r.patterns.front();
        }
        if (r.patterns.size() == 1)
            which = Text(", the %u of the ray pattern and %llu aimed at the receivers", r.patterns.front(), r.aimed);
        else if (same)
            which = Text("; %u of the ray pattern from each of %u sources and %llu aimed at the receivers",
                         r.patterns.front(), (unsigned int)r.patterns.size(), r.aimed);
        else
            which = Text("; %llu of the sources' ray patterns and %llu aimed at the receivers", pattern, r.aimed);
    }
    return which;
}

std::string TRoom::LeakNoticeOf(unsigned long long lost, unsigned long long traced, const std::string& which) {
    // A few rays that met an edge or a corner exactly can be lost in a
    // closed room: at small ray counts they alone would pass 1 %.
    if (traced == 0 || lost * 100 <= traced || lost < kFewLostRays) return std::string();
    return Text("%llu of %llu rays (%1.1f %%%s) left the room: the room is not closed (planes are missing or not "
                "planar).\n",
                lost, traced, 100.0 * (double)lost / (double)traced, which.c_str());
}

TPoint3D TRoom::FreePosition(const TPoint3D& from, double radius) const {
    const RoomJudgement j = Judge();
    const double gap = 0.5, step = 0.5;
    auto usable = [&](const TPoint3D& p) {
        for (unsigned int s = 0; s < NumSources; s++)
            if (Module(p - source[s]->Position) < radius + gap) return false;
        for (unsigned int r = 0; r < NumReceivers; r++)
            if (Module(p - receiver[r]->Position) < receiver[r]->Radius + radius + gap) return false;
        if (PlaneAt(p, kWallDistance) >= 0) return false;
        const Placement at = PlaceIn(j, p);
        return at == Placement::Inside || at == Placement::Open;
    };
    if (usable(from)) return from;
    // Rings of eight places around it, at the same height, half a metre
    // apart.
    for (int ring = 1; ring <= 40; ring++)
        for (int k = 0; k < 8; k++) {
            const double a = k * 0.7853981633974483;
            const TPoint3D p = TPoint3D::Make(from.x + ring * step * std::cos(a), from.y + ring * step * std::sin(a), from.z);
            if (usable(p)) return p;
        }
    return from;
}
