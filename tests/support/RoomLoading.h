#ifndef ORVEX_TEST_ROOMLOADING_H
#define ORVEX_TEST_ROOMLOADING_H

#include <string>

class TRoom;

// Loads the whole project (TRoom::LoadParts::Whole): paths, settings,
// materials, plane layers, colours, association, planes, directivities,
// source layers, sources, receiver layers and receivers.
void LoadWholeProject(TRoom& room, const std::string& file);

#endif
