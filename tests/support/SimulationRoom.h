#ifndef ORVEX_TEST_SIMULATIONROOM_H
#define ORVEX_TEST_SIMULATIONROOM_H

#include <string>
#include <vector>

#include "TRoom.h"

// A shoebox [0, X] x [0, Y] x [0, Z] (walls with absorption abs and
// scattering dif in every band), omnidirectional sources and receivers,
// result files in `folder`, quiet console output settings.
struct SimulationSetup {
    double X = 10, Y = 8, Z = 4;
    float abs = 0.1f, dif = 0.2f;
    std::vector<TPoint3D> sources;
    std::vector<unsigned> rays;  // per source (default 1002)
    std::vector<TPoint3D> receivers;
    double radius = 0.5;
    float maxTime = 0.1f;  // s
    int clusterOrder = 2;
    // Each wall split into panels x panels planes (1: six planes).
    unsigned panels = 1;
    // The concert hall of ConcertHall.h instead of the box (X, Y, Z and
    // panels unused).
    bool hall = false;
    // When not empty: these planes instead of the box (X, Y, Z and panels
    // unused), with the walls' material.
    std::vector<std::vector<TPoint3D>> planes;
};

void BuildSimulationRoom(TRoom& room, const SimulationSetup& setup, const std::string& folder);

// Lines of a text file.
std::vector<std::string> FileLines(const std::string& path);

// The percentages of the tracers' progress lines ("\r12.34 % - SOURCE ...")
// in the console text out, without the closing line of each source.
std::vector<double> ProgressPercents(const std::string& out);

#endif
