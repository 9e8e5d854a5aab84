// Where points stand in the room: inside, outside or in a room that is not
// closed around them; on a plane; the checks of sources and receivers at
// the start of a run; the share of rays that left the room.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "TRoom.h"
#include "util.h"

namespace {

// Directions of the parity probes: a spherical Fibonacci set, turned away
// from the axes so that no probe runs along the edges of a box-shaped room.
const unsigned int kProbes = 64;
// A point stands inside (outside) when at least this share of the probes
// crosses the planes an odd (even) number of times; a few probes that meet
// an edge or a corner exactly may miscount. Between the two the planes do
// not close around the point.
const double kAgreement = 0.9;

TVector ProbeDirection(unsigned int k) {
    // z never reaches 0 or +-1 and the azimuths carry an irrational offset.
    const double golden = 2.399963229728653;  // pi (3 - sqrt 5)
    const double z = 1.0 - (2.0 * k + 1.0) / kProbes;
    const double r = std::sqrt(1.0 - z * z);
    const double a = golden * k + 0.3183098861837907;
    return TVector(r * std::cos(a), r * std::sin(a), z);
}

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

// Crossings of the planes of `index` by the half-line from p along d: -1
// when the walk does not end (a probe that runs along planes). Planes met
// at the same point (an edge, a plane drawn twice) count as one crossing.
int TRoom::Crossings(const PlaneIndex& index, const TPoint3D& p, const TVector& d) {
    const double same = index.SamePoint();
    TPoint3D pos = p;
    unsigned int excluded = index.PlaneCount();
    int n = 0;
    for (unsigned int step = 0; step < 4 * index.PlaneCount() + 16; step++) {
        TPoint3D hit;
        double distance = 0.0;
        const int P = index.Nearest(d, pos, excluded, hit, distance);
        if (P < 0) return n;
        if (n == 0 || distance > same) n++;
        pos = hit;
        excluded = (unsigned int)P;
    }
    return -1;
}

// The shell of the room is made of its external planes (GetExternalPlanes):
// the planes the volume is taken from. Panels, seats and balconies inside
// the room are left out, so that a free-standing reflector does not count
// as a wall.
void TRoom::IndexShell(PlaneIndex& shell, std::vector<TPlane*>& planes) const {
    planes.clear();
    for (unsigned int i = 0; i < NumPlanes; i++)
        if (plane[i]->IsExternal) planes.push_back(plane[i]);
    shell.Build(planes.data(), (unsigned int)planes.size());
}

unsigned int TRoom::OddProbes(const PlaneIndex& shell, const TPoint3D& p, unsigned int& counted) {
    unsigned int odd = 0;
    counted = 0;
    if (shell.PlaneCount() < 4) return 0;  // no solid has fewer faces
    for (unsigned int k = 0; k < kProbes; k++) {
        const int n = Crossings(shell, p, ProbeDirection(k));
        if (n < 0) continue;
        counted++;
        if (n % 2) odd++;
    }
    return odd;
}

TRoom::Placement TRoom::PlaceIn(const PlaneIndex& shell, const TPoint3D& p) {
    unsigned int counted = 0;
    const unsigned int odd = OddProbes(shell, p, counted);
    if (counted == 0) return Placement::Open;
    if (odd >= kAgreement * kProbes) return Placement::Inside;
    if (counted - odd >= kAgreement * kProbes) return Placement::Outside;
    return Placement::Open;
}

TRoom::Placement TRoom::PlaceOf(const TPoint3D& p) const {
    PlaneIndex shell;
    std::vector<TPlane*> planes;
    IndexShell(shell, planes);
    return PlaceIn(shell, p);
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

bool TRoom::IsClosed() const {
    PlaneIndex shell;
    std::vector<TPlane*> planes;
    IndexShell(shell, planes);
    return ClosedIn(shell, planes);
}

bool TRoom::ClosedIn(const PlaneIndex& shell, const std::vector<TPlane*>& planes) const {
    // Seen from every point, every probe but one (that may have met an edge
    // exactly) agrees: a gap of a few percent of the view is no longer
    // outvoted here.
    // A point on a plane (the centre of the box of an L-shaped room may lie
    // in a wall) tells nothing and is passed over.
    auto closedAround = [this, &shell](const TPoint3D& p) {
        if (PlaneAt(p, kWallDistance) >= 0) return true;
        unsigned int counted = 0;
        const unsigned int odd = OddProbes(shell, p, counted);
        return counted >= kProbes - 1 && std::min(odd, counted - odd) <= 1;
    };
    // The centre of the planes' box.
    double mn[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, mx[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const TPlane* pl : planes)
        for (unsigned int j = 0; j < pl->NumVert; j++) {
            const TPoint3D v = pl->GetVertex((int)j);
            const double c[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; a++) {
                mn[a] = std::min(mn[a], c[a]);
                mx[a] = std::max(mx[a], c[a]);
            }
        }
    if (planes.empty() || !closedAround(TPoint3D::Make((mn[0] + mx[0]) / 2, (mn[1] + mx[1]) / 2, (mn[2] + mx[2]) / 2)))
        return false;
    for (unsigned int i = 0; i < NumSources; i++)
        if (!closedAround(source[i]->Position)) return false;
    for (unsigned int i = 0; i < NumReceivers; i++)
        if (!closedAround(receiver[i]->Position)) return false;
    return true;
}

std::string TRoom::VolumeNotice() const {
    if (ForceVolumeFlag || NumPlanes == 0 || IsClosed()) return std::string();
    return "The volume from polygons cannot be trusted: the room is not closed (planes are missing or not planar).\n";
}

bool TRoom::CheckPlacements() {
    PlaneIndex shell;
    std::vector<TPlane*> planes;
    IndexShell(shell, planes);
    // Outside can only be told of a closed room: in front of the open side
    // of a stage shell a listener is where it should be.
    const bool closed = ClosedIn(shell, planes);
    std::string refused;
    auto where = [](const TPoint3D& p) { return Text("(%1.2f, %1.2f, %1.2f)", p.x, p.y, p.z); };
    auto place = [&](const char* kind, unsigned int i, const TPoint3D& p) {
        const int P = PlaneAt(p, kWallDistance);
        if (P >= 0) {
            refused += Text("%s %u at %s lies in plane %d.\n", kind, i + 1, where(p).c_str(), P + 1);
            return;
        }
        if (closed && PlaceIn(shell, p) == Placement::Outside)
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
    return Text("%llu of %llu rays (%1.1f %%) left the room: the room is not closed (planes are missing or not "
                     "planar).\n",
                     lost, traced, 100.0 * (double)lost / (double)traced);
}

TPoint3D TRoom::FreePosition(const TPoint3D& from, double radius) const {
    PlaneIndex shell;
    std::vector<TPlane*> planes;
    IndexShell(shell, planes);
    const double gap = 0.5, step = 0.5;
    auto usable = [&](const TPoint3D& p) {
        for (unsigned int s = 0; s < NumSources; s++)
            if (Module(p - source[s]->Position) < radius + gap) return false;
        for (unsigned int r = 0; r < NumReceivers; r++)
            if (Module(p - receiver[r]->Position) < receiver[r]->Radius + radius + gap) return false;
        return PlaneAt(p, kWallDistance) < 0 && PlaceIn(shell, p) != Placement::Outside;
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
