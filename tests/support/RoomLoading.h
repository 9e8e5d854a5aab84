#ifndef ORVEX_TEST_ROOMLOADING_H
#define ORVEX_TEST_ROOMLOADING_H

#include <string>

class TRoom;

// Loads a project with the console program's sequence of readers: paths,
// settings, materials, plane layers, colours, association, planes,
// directivities, source layers, sources, receiver layers and receivers.
void LoadWholeProject(TRoom& room, const std::string& file);

#endif
