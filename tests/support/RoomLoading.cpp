#include "RoomLoading.h"

#include "TRoom.h"

void LoadWholeProject(TRoom& room, const std::string& file) {
    const char* f = file.c_str();
    room.PathSetup(f);
    room.EnviromentSetupTXT(f);
    room.AddMaterialsTxt(f);
    room.AddPlaneLayersTxt(f);
    room.ReadColorLayers(f);
    room.AssociatePlaneLayersTxT(f);
    room.AddPlanesTxT(f);
    room.AddDirectivitiesTxt(f);
    room.AddSourceLayersTxt(f);
    room.AddSourcesTxt(f);
    room.AddReceiverLayersTxt(f);
    room.AddReceiversTxt(f);
}
