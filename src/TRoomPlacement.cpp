// Where points stand in the room: inside, outside or in a room that is not
// closed around them; on a plane; the checks of sources and receivers at
// the start of a run; the share of rays that left the room.

#include <algorithm>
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
        judged->Build(plane, NumPlanes);
        enclosure = judged;
        enclosureKey = key;
    }
    return enclosure;
}

TRoom::Placement TRoom::PlaceOf(const TPoint3D& p) const {
    switch (Enclosure()->Locate(p)) {
        case RoomEnclosure::Where::Enclosed: return Placement::Inside;
        case RoomEnclosure::Where::Outside: return Placement::Outside;
        default: return Placement::Open;
    }
}

int TRoom::PlaneAt(const TPoint3D& p, double within) const {
    for (unsigned int i = 0; i < NumPlanes; i++) {
        const TPlane* pl = plane[i];
        if (pl->NumVert < 3 || pl->NumTriang == 0) continue;
        const double offset = TVector(p - pl->GetVertex(0)) * pl->normal;
        if (std::fabs(offset) <= within && pl->Contains(p) >= 0) return (int)i;
    }
    return -1;
}

bool TRoom::IsClosed() const { return ClosedIn(*Enclosure()); }

bool TRoom::ClosedIn(const RoomEnclosure& e) const {
    if (!e.Encloses()) return false;
    // A point on a plane (the centre of the box of an L-shaped room may lie
    // in a wall) tells nothing and is passed over.
    auto open = [this, &e](const TPoint3D& p) {
        return PlaneAt(p, kWallDistance) < 0 && e.Locate(p) == RoomEnclosure::Where::Open;
    };
    if (NumSources == 0 && NumReceivers == 0) {
        // The centre of the planes' box.
        double mn[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, mx[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (unsigned int i = 0; i < NumPlanes; i++)
            for (unsigned int j = 0; j < plane[i]->NumVert; j++) {
                const TPoint3D v = plane[i]->GetVertex((int)j);
                const double c[3] = {v.x, v.y, v.z};
                for (int a = 0; a < 3; a++) {
                    mn[a] = std::min(mn[a], c[a]);
                    mx[a] = std::max(mx[a], c[a]);
                }
            }
        return !open(TPoint3D::Make((mn[0] + mx[0]) / 2, (mn[1] + mx[1]) / 2, (mn[2] + mx[2]) / 2));
    }
    for (unsigned int i = 0; i < NumSources; i++)
        if (open(source[i]->Position)) return false;
    for (unsigned int i = 0; i < NumReceivers; i++)
        if (open(receiver[i]->Position)) return false;
    return true;
}

std::vector<unsigned char> TRoom::InnerSides() const {
    std::vector<unsigned char> sides(NumPlanes, kFrontSide | kBackSide);
    if (NumPlanes == 0) return sides;
    const std::shared_ptr<const RoomEnclosure> e = Enclosure();
    for (unsigned int i = 0; i < NumPlanes; i++) {
        if (e->Encloses()) {
            if (e->Bounds(i)) sides[i] = e->FrontOutside(i) ? kBackSide : kFrontSide;
        } else if (plane[i]->IsExternal) {
            sides[i] = plane[i]->FacesOut ? kBackSide : kFrontSide;
        }
    }
    return sides;
}

std::string TRoom::VolumeNotice() const {
    if (ForceVolumeFlag || NumPlanes == 0 || IsClosed()) return std::string();
    return "The volume from polygons cannot be trusted: the room is not closed (planes are missing or not planar).\n";
}

bool TRoom::CheckPlacements() {
    const std::shared_ptr<const RoomEnclosure> enclosed = Enclosure();
    // Outside can only be told of a closed room: in front of the open side
    // of a stage shell a listener is where it should be.
    const bool closed = ClosedIn(*enclosed);
    std::string refused;
    auto where = [](const TPoint3D& p) { return Text("(%1.2f, %1.2f, %1.2f)", p.x, p.y, p.z); };
    auto place = [&](const char* kind, unsigned int i, const TPoint3D& p) {
        const int P = PlaneAt(p, kWallDistance);
        if (P >= 0) {
            refused += Text("%s %u at %s lies in plane %d.\n", kind, i + 1, where(p).c_str(), P + 1);
            return;
        }
        if (closed && enclosed->Locate(p) == RoomEnclosure::Where::Outside)
            refused += Text("%s %u at %s lies outside the room.\n", kind, i + 1, where(p).c_str());
    };
    for (unsigned int s = 0; s < NumSources; s++) place("Source", s, source[s]->Position);
    for (unsigned int r = 0; r < NumReceivers; r++) place("Receiver", r, receiver[r]->Position);
    for (unsigned int s = 0; s < NumSources; s++)
        for (unsigned int r = 0; r < NumReceivers; r++) {
            const double d = Module(source[s]->Position - receiver[r]->Position);
            if (d < receiver[r]->Radius)
                refused += Text("Source %u at %s lies inside the sphere of receiver %u (radius %1.2f m, %1.2f m "
                                     "from its centre).\n",
                                     s + 1, where(source[s]->Position).c_str(), r + 1, receiver[r]->Radius, d);
        }
    if (refused.empty()) return true;
    ErrorMessage("%sThe simulation was not started.\n", refused.c_str());
    return false;
}

std::string TRoom::LeakNotice() const {
    const unsigned long long lost = LeftRays, traced = TracedRays;
    // A few rays that met an edge or a corner exactly can be lost in a
    // closed room: at small ray counts they alone would pass 1 %.
    if (traced == 0 || lost * 100 <= traced || lost < kFewLostRays) return std::string();
    // The rays traced are more than a source's ray count says: those aimed
    // at the receivers come with them, and the note says so.
    std::string which;
    if (AimedRays > 0 && !PatternRays.empty()) {
        unsigned long long pattern = 0;
        bool same = true;
        for (unsigned int n : PatternRays) {
            pattern += n;
            same = same && n == PatternRays.front();
        }
        if (PatternRays.size() == 1)
            which = Text(", the %u of the ray pattern and %llu aimed at the receivers", PatternRays.front(), AimedRays);
        else if (same)
            which = Text("; %u of the ray pattern from each of %u sources and %llu aimed at the receivers",
                         PatternRays.front(), (unsigned int)PatternRays.size(), AimedRays);
        else
            which = Text("; %llu of the sources' ray patterns and %llu aimed at the receivers", pattern, AimedRays);
    }
    return Text("%llu of %llu rays (%1.1f %%%s) left the room: the room is not closed (planes are missing or not "
                "planar).\n",
                lost, traced, 100.0 * (double)lost / (double)traced, which.c_str());
}

TPoint3D TRoom::FreePosition(const TPoint3D& from, double radius) const {
    const std::shared_ptr<const RoomEnclosure> enclosed = Enclosure();
    const double gap = 0.5, step = 0.5;
    auto usable = [&](const TPoint3D& p) {
        for (unsigned int s = 0; s < NumSources; s++)
            if (Module(p - source[s]->Position) < radius + gap) return false;
        for (unsigned int r = 0; r < NumReceivers; r++)
            if (Module(p - receiver[r]->Position) < receiver[r]->Radius + radius + gap) return false;
        return PlaneAt(p, kWallDistance) < 0 && enclosed->Locate(p) != RoomEnclosure::Where::Outside;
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
