// Orvex: the console program. Loads a project into the room and runs a
// simulation, shows the model, converts a DXF drawing or replays saved
// results (see the usage text).

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "ConsoleCommand.h"
#include "ConsoleKeys.h"
#include "TGeneralDXF.h"
#include "TRoom.h"
#include "Viewer.h"
#include "util.h"

namespace {

const char* const compilation_date = __DATE__;
const char* const compilation_time = __TIME__;

// How often the run's wait looks at the room and the keyboard.
const int kPollMs = 50;

TRoom* sala = nullptr;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Settings, directivities, source and receiver layers, sources and receivers:
// what the replays need.
void LoadForReplay(TRoom& room, const char* arquivo) {
    room.PathSetup(arquivo);
    room.EnviromentSetupTXT(arquivo);
    room.AddDirectivitiesTxt(arquivo);
    room.AddSourceLayersTxt(arquivo);
    room.AddSourcesTxt(arquivo);
    room.AddReceiverLayersTxt(arquivo);
    room.AddReceiversTxt(arquivo);
}

// The whole project, then its statistics; writes "SIM-INFO.txt".
void LoadWithStatistics(TRoom& room, const char* arquivo) {
    room.PathSetup(arquivo);
    room.EnviromentSetupTXT(arquivo);
    room.AddMaterialsTxt(arquivo);
    room.AddPlaneLayersTxt(arquivo);
    room.ReadColorLayers(arquivo);
    room.AssociatePlaneLayersTxT(arquivo);
    room.AddPlanesTxT(arquivo);
    room.GetExternalPlanes();
    room.AddDirectivitiesTxt(arquivo);
    room.PrintDirectivities();
    room.AddSourceLayersTxt(arquivo);
    room.AddSourcesTxt(arquivo);
    room.AddReceiverLayersTxt(arquivo);
    room.AddReceiversTxt(arquivo);

    double v = room.CalculateVolumeGeometry();
    printf("Volume calculated from polygons = %1.2f m3\n", v);
    printf("%s", room.VolumeNotice().c_str());
    double maxvol = room.GetMaxVolume();
    printf("Maximum volume from enveloping solid = %1.2f m3\n", maxvol);
    if (v > maxvol)
        printf("ATENTION: Room volume if larger than expected.\nThis is not a problem or an error.\n"
               "It may occur if the room is not closed or when there are overlaping surfaces.\n");
    printf("Total Surface Area = %1.2f m2\n", room.CalculateArea());
    room.GetCenter();
    printf("Room Center: %1.2f %1.2f %1.2f\n", room.Center.x, room.Center.y, room.Center.z);

    room.AcousticParameters();
    room.ShowAcousticParameters();
    room.ShowInfo();
    room.ShowMaterialAreas();
    room.SaveInfo("SIM-INFO.txt");
}

// Waits for the end of the run on the worker; ESC on the console interrupts
// it. Returns once the worker has ended.
void WaitForRun(TRoom& room) {
    ConsoleKeyWatch keys;
    while (room.IsRunning) {
        if (keys.EscapePressed(kPollMs)) {
            room.StopSimulation();
            break;
        }
    }
    room.WaitSimulation();
}

int RunMode(TRoom*& room, Clock::time_point tbegin) {
    // The folder's earlier results are replaced only when this run saves
    // its own (SaveResults).
    if (!room->CreateResults()) return 1;
    printf("\n===============================================\n");
    printf("Press 'ESC' key to finish (interrupt) simulation.\n");
    printf("===============================================\n\n");
    fflush(stdout);
    if (!room->StartSimulation()) return 1;
    WaitForRun(*room);
    room->StopSimulation();
    // The failure has been reported; nothing of the run is saved.
    if (room->LastRunFailed()) return 1;

    room->SaveResults();
    room->ListDeathPlanes();
    utilPrintf("%s", room->LeakNotice().c_str());
    // Without a source or a receiver the run was aborted: nothing was traced.
    const int status = room->NumSources > 0 && room->NumReceivers > 0 ? 0 : 1;
    delete room;
    room = nullptr;
    printf("Room Cleared.\n");
    printf("%s", FormatProcessingTime(SecondsSince(tbegin)).c_str());
    fflush(stdout);
    return status;
}

// A replay rewrites the saved results of the project folder as this
// project's: it refuses results that the record names another project for.
// Results without a record (of an older version) are replayed as before.
bool ResultsOfThisProject(const TRoom& room) {
    std::string maker;
    if (room.SavedResultsOrigin(&maker) != TRoom::ResultsOrigin::OtherProject) return true;
    ErrorMessage("The saved results in the project folder %s were made by another project (%s), not by %s: "
                 "nothing was replayed.\n",
                 room.ProjectFolder.c_str(), maker.c_str(), room.ProjectName.c_str());
    return false;
}

int RayFilesMode(TRoom*& room, const char* arquivo) {
    LoadForReplay(*room, arquivo);
    if (!ResultsOfThisProject(*room)) return 1;
    if (!room->CreateResultsForRaysFiles()) return 1;
    if (!room->CalculateResponsesFromRayFiles()) return 1;
    room->SaveResults();
    delete room;
    room = nullptr;
    printf("SalaClear\n");
    return 0;
}

int AuralizeMode(TRoom*& room, const char* arquivo) {
    // The pair results are made as for a replay: creating them for a run
    // would empty the saved ray and hit files and estimate a mean free path
    // in a room whose planes this mode does not load.
    LoadForReplay(*room, arquivo);
    if (!ResultsOfThisProject(*room)) return 1;
    if (!room->CreateResultsForReplay()) return 1;
    // A pair without its saved responses has nothing to replay: the results
    // of the others are still saved, but the replay has failed.
    const int status = room->ReadResultFromFiles() ? 0 : 1;
    room->SaveResults();
    delete room;
    room = nullptr;
    printf("SalaClear\n");
    return status;
}

[[noreturn]] void ViewMode(TRoom* room, const char* arquivo, int argc, char** argv) {
    // Colours of "<LAYERS::COLOR>" win over those of the plane-layer lines.
    room->ReadColorLayers(arquivo);
    ViewerStart(viewer, room);
    RunViewer(argc, argv);
}

// The chosen mode on the room; its exit status. The room may be gone at the
// end (the run and replay modes delete it when they are done).
int RunCommand(const ConsoleCommand& cmd, int argc, char** argv) {
    const char* arquivo = cmd.file.c_str();
    switch (cmd.mode) {
        case ConsoleMode::RayFiles:
            return RayFilesMode(sala, arquivo);
        case ConsoleMode::Auralize:
            return AuralizeMode(sala, arquivo);
        case ConsoleMode::Dxf2Txt:
            if (!ConvertDXF_RoomFile(cmd.dxfFile.c_str(), arquivo, 0, 1, 1, 1)) {
                ErrorMessage("The drawing %s could not be converted into %s.\n", cmd.dxfFile.c_str(), arquivo);
                return 1;
            }
            sala->WriteDefaultSections(arquivo);
            break;
        default:
            break;
    }

    Clock::time_point tbegin = Clock::now();
    LoadWithStatistics(*sala, arquivo);
    if (cmd.mode == ConsoleMode::Run) return RunMode(sala, tbegin);
    ViewMode(sala, arquivo, argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    ConsoleCommand cmd = ParseConsoleCommand(argc, argv);
    if (cmd.mode == ConsoleMode::Usage) {
        PrintConsoleUsage(stdout, compilation_date, compilation_time);
        return 1;
    }
    if (cmd.mode == ConsoleMode::Refused) {
        ErrorMessage("%s", cmd.message.c_str());
        return 1;
    }

    sala = new TRoom();
    int status;
    try {
        status = RunCommand(cmd, argc, argv);
    } catch (const TLoadError& e) {
        status = e.ExitStatus();  // the reader has shown its message
    } catch (const std::exception& e) {
        // A failure that the engine hands back to its caller: the console
        // ends with status 1.
        if (RanOutOfMemory(e))
            ErrorMessage("Not enough memory: Orvex ends.\n");
        else
            ErrorMessage("%s\n", e.what());
        status = 1;
    }
    // Still there when a mode could not run to its end. The worker of a run
    // has been joined, so ending main ends the program with the same status
    // as ending the last thread would; a runtime's helper thread (a
    // sanitizer's, for one) must not keep the process alive.
    delete sala;
    return status;
}
