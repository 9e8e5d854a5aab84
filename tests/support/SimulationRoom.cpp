/*
 * Sets up rooms for simulation tests from a SimulationSetup and reads back what the runs produce.
 * BuildSimulationRoom picks the geometry in this order: the concert hall, the explicit planes, a
 * six-plane shoebox, or a shoebox with panelled walls. It then adds one omnidirectional
 * directivity shared by every source and receiver, followed by the run settings. FileLines and
 * ProgressPercents parse result files and captured console text.
 */
#include "SimulationRoom.h"

#include <fstream>

#include "ConcertHall.h"
#include "ShoeBox.h"
#include "TLayer.h"
#include "TMaterial.h"

namespace {

// The six walls of the box as panels x panels quads each, normals outwards
// (the same orientation as BuildShoeBox).
void AddPanels(TRoom& room, const SimulationSetup& s, int layer) {
    auto P = [](double x, double y, double z) { return TPoint3D::Make(x, y, z); };
    const double X = s.X, Y = s.Y, Z = s.Z;
    const unsigned n = s.panels;
    // Each wall: an origin and two edge vectors whose order gives the outward normal.
    struct Wall {
        // The wall's corner at parameters (0, 0).
        TPoint3D o;
        // Edge vectors that span the whole wall, so parameters 0 to 1 along each cover it.
        double u[3], v[3];
    } walls[] = {
        {P(0, 0, 0), {0, Y, 0}, {X, 0, 0}}, {P(0, 0, Z), {X, 0, 0}, {0, Y, 0}}, {P(0, 0, 0), {X, 0, 0}, {0, 0, Z}},
        {P(0, Y, 0), {0, 0, Z}, {X, 0, 0}}, {P(0, 0, 0), {0, 0, Z}, {0, Y, 0}}, {P(X, 0, 0), {0, Y, 0}, {0, 0, Z}},
    };
    for (const Wall& w : walls) {
        for (unsigned i = 0; i < n; i++) {
            for (unsigned j = 0; j < n; j++) {
                auto at = [&](double a, double b) {
                    return P(w.o.x + a * w.u[0] + b * w.v[0], w.o.y + a * w.u[1] + b * w.v[1],
                             w.o.z + a * w.u[2] + b * w.v[2]);
                };
                // Panel (i, j) covers the fractions i/n to (i+1)/n along u and j/n to (j+1)/n
                // along v; with n = 2 and i = 1, that is 0.5 to 1.
                const double a0 = (double)i / n, a1 = (double)(i + 1) / n, b0 = (double)j / n, b1 = (double)(j + 1) / n;
                // The corners go along u and then v, like the wall's own edge vectors, so every
                // panel keeps the wall's outward normal.
                TPlane pl = MakePlane({at(a0, b0), at(a1, b0), at(a1, b1), at(a0, b1)}, layer);
                room.AddPlane(&pl);
            }
        }
    }
}

}  // namespace

void BuildSimulationRoom(TRoom& room, const SimulationSetup& s, const std::string& folder) {
    // The first matching choice wins: hall before planes, and planes before panels.
    if (s.hall) {
        BuildConcertHall(room, s.abs, s.dif);
    } else if (!s.planes.empty()) {
        TMaterial mat("wall", room.NumBands, s.abs, s.dif);
        room.AddMaterial(&mat);
        room.AddPlaneLayer(TPlaneLayer("walls"));
        room.AssociateMaterialToLayer(room.NumMaterials - 1, room.NumPlaneLayers - 1);
        for (const std::vector<TPoint3D>& q : s.planes) {
            TPlane pl = MakePlane(q, (int)room.NumPlaneLayers - 1);
            room.AddPlane(&pl);
        }
    } else if (s.panels <= 1) {
        BuildShoeBox(room, s.X, s.Y, s.Z, s.abs, s.dif);
    } else {
        TMaterial mat("wall", room.NumBands, s.abs, s.dif);
        room.AddMaterial(&mat);
        room.AddPlaneLayer(TPlaneLayer("walls"));
        room.AssociateMaterialToLayer(room.NumMaterials - 1, room.NumPlaneLayers - 1);
        AddPanels(room, s, (int)room.NumPlaneLayers - 1);
    }
    // The single OMNI directivity is looked up by name and handed to every source and receiver.
    room.AddDirectivity("OMNI");
    TDirectivity* omni = room.directivity[room.GetDirectivityID("OMNI")];
    for (size_t i = 0; i < s.sources.size(); i++) {
        // A source with no entry in s.rays gets 1002 rays; three sources with rays = {500} get
        // 500, 1002 and 1002.
        TSource src(s.sources[i], 0.01f, -1, i < s.rays.size() ? s.rays[i] : 1002, 0, 0, room.NumBands, "NONE");
        src.SetDirectivity(omni);
        room.AddSource(&src);
    }
    for (const TPoint3D& p : s.receivers) {
        AddTestReceiver(room, p, s.radius);
        // The receiver just added is the last in the room's list.
        room.receiver[room.NumReceivers - 1]->SetDirectivity(omni);
    }
    room.SetProjectFolder(folder.c_str());
    room.SetMaxTime(s.maxTime);
    room.ClusterOrderGlobal = s.clusterOrder;
    room.SaveLostRays = 1;
}

std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<double> ProgressPercents(const std::string& out) {
    std::vector<double> p;
    // Each '\r' starts a segment that runs to the next '\r' or to the end of the text.
    for (size_t at = out.find('\r'); at != std::string::npos; at = out.find('\r', at + 1)) {
        const size_t next = out.find('\r', at + 1);
        // When there is no later '\r', the length npos makes substr take the rest of the text.
        const std::string line = out.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        const size_t mark = line.find(" % - SOURCE");
        // Segments that hold a line end are skipped, which drops each source's closing line, as
        // are segments without the mark.
        if (mark == std::string::npos || line.find('\n') != std::string::npos) continue;
        // stod reads the number before the mark; "12.34 % - SOURCE 1" gives 12.34.
        p.push_back(std::stod(line.substr(0, mark)));
    }
    return p;
}

