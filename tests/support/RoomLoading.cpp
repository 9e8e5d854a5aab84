/*
 * Loads every part of a project file into a room through TRoom::Load.
 */
#include "RoomLoading.h"

#include "TRoom.h"

void LoadWholeProject(TRoom& room, const std::string& file) { room.Load(file.c_str(), TRoom::LoadParts::Whole); }
