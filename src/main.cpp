// Orvex: the console program. Loads a project into the room and runs a
// simulation, shows the model, converts a DXF drawing or replays saved
// results (see the usage text).

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// SIGINT or SIGTERM that came in during a run (0: none). The run then ends
// as a stopped one: its own folder goes, the project folder keeps the
// results it held, and the process ends by that signal.
volatile sig_atomic_t g_stopSignal = 0;

void NoteStopSignal(int sig) {
    if (g_stopSignal == 0) g_stopSignal = sig;
}

// While alive, SIGINT and SIGTERM only note themselves (g_stopSignal). A
// signal that the program was started with ignored (a background job's
// SIGINT, nohup) stays ignored.
class RunSignals {
public:
    RunSignals() {
        struct sigaction action;
        action.sa_handler = NoteStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;  // the program's own reads and writes go on
        for (int k = 0; k < 2; k++) {
            sigaction(kSignals[k], nullptr, &previous_[k]);
            if (previous_[k].sa_handler != SIG_IGN) sigaction(kSignals[k], &action, nullptr);
        }
    }
    ~RunSignals() {
        if (kept_) return;
        for (int k = 0; k < 2; k++) sigaction(kSignals[k], &previous_[k], nullptr);
    }
    // The signals go on only noting themselves until the program ends.
    void Keep() { kept_ = true; }
    RunSignals(const RunSignals&) = delete;
    RunSignals& operator=(const RunSignals&) = delete;

private:
    static constexpr int kSignals[2] = {SIGINT, SIGTERM};
    struct sigaction previous_[2];
    bool kept_ = false;
};

// Set once a stop signal can stop nothing more of the run (its results are
// in place, or their saving failed): one that comes in from then on changes
// nothing, and the program ends with the run's own status.
volatile sig_atomic_t g_signalsTooLate = 0;

// Ends the process by the stop signal that came in, as that signal would
// have without the run's handling.
void EndBySignal() {
    const int sig = g_stopSignal;
    if (sig == 0 || g_signalsTooLate) return;
    fflush(stdout);
    fflush(stderr);
    signal(sig, SIG_DFL);
    raise(sig);
}

double SecondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The whole project, then its statistics; the text of "SIM-INFO.txt".
std::string LoadWithStatistics(TRoom& room, const char* arquivo) {
    room.Load(arquivo, TRoom::LoadParts::Statistics);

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
    return room.InfoText();
}

// Waits for the end of the run on the worker; ESC on the console interrupts
// its tracing (the responses are computed from what was traced), a stop
// signal the whole run. Returns once the worker has ended.
void WaitForRun(TRoom& room) {
    ConsoleKeyWatch keys;
    bool escaped = false;
    while (room.IsRunning || room.WorkerActive()) {
        if (g_stopSignal != 0) {
            // The responses that follow a stopped tracing set the run flag
            // again: they are stopped too.
            if (room.IsRunning) room.StopSimulation();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (escaped || !room.IsRunning) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        } else if (keys.EscapePressed(kPollMs)) {
            room.StopSimulation();
            escaped = true;
        }
    }
    room.WaitSimulation();
}

const char* SignalName(int sig) { return sig == SIGINT ? "SIGINT" : "SIGTERM"; }

// A run ended by a stop signal: nothing of it stays.
int StoppedBySignal(TRoom& room) {
    room.DiscardRunFiles();
    ErrorMessage("Stopped by %s: no results were saved, %s.\n", SignalName(g_stopSignal),
                 room.ProjectFolderAfterDiscard().c_str());
    return 128 + g_stopSignal;
}

int RunMode(TRoom*& room, const std::string& info, Clock::time_point tbegin) {
    RunSignals signals;
    // The folder's earlier results are replaced only when this run saves
    // its own (SaveResults); the room information goes with them.
    if (!room->CreateResults()) return g_stopSignal != 0 ? StoppedBySignal(*room) : 1;
    if (g_stopSignal != 0) return StoppedBySignal(*room);
    printf("\n===============================================\n");
    printf("Press 'ESC' key to finish (interrupt) simulation.\n");
    printf("===============================================\n\n");
    fflush(stdout);
    if (!room->StartSimulation()) return 1;
    WaitForRun(*room);
    room->StopSimulation();
    if (g_stopSignal != 0) return StoppedBySignal(*room);
    switch (room->Outcome()) {
        case TRoom::RunOutcome::Completed:
        case TRoom::RunOutcome::StoppedWithResults:  // ESC during tracing: the responses of what was traced
            break;
        case TRoom::RunOutcome::StoppedWithoutResults:
            // ESC came while the responses were computed: they are not whole.
            room->DiscardRunFiles();
            ErrorMessage("The run was interrupted before its responses were calculated: no results were saved, %s.\n",
                         room->ProjectFolderAfterDiscard().c_str());
            return 1;
        case TRoom::RunOutcome::Failed:
            // The failure has been told (a room without a source or a
            // receiver is one); nothing of the run is saved (a folder of it
            // that cannot be removed is told).
            room->DiscardRunFiles();
            return 1;
    }
    // The room information goes with the run's results. A run stopped by
    // ESC saves the results of the rays it traced: its room information
    // says so, as its record does.
    const std::string stopped = TRoom::StopNotice(room->LastRunRemarks());
    if (!room->SaveRunInfo(info)) {
        room->DiscardRunFiles();
        return 1;
    }

    // The signals are looked at up to the moment the results are put in
    // place; one that comes in while they are no longer stops them, and the
    // run ends as one that finished (or whose saving failed).
    bool wanted = true;  // what the last look said
    const bool saved = room->SaveResults(true, [&wanted] { return wanted = g_stopSignal == 0; });
    if (!saved && !wanted) return StoppedBySignal(*room);
    g_signalsTooLate = 1;
    signals.Keep();
    if (!saved) return 1;  // the engine has said why
    if (g_stopSignal != 0)
        fprintf(stderr, "%s came in while the results were put in place: they were saved whole.\n",
                SignalName(g_stopSignal));
    utilPrintf("%s", room->LeakNotice().c_str());
    delete room;
    room = nullptr;
    printf("Room Cleared.\n");
    printf("%s", stopped.c_str());
    printf("%s", FormatProcessingTime(SecondsSince(tbegin)).c_str());
    fflush(stdout);
    return 0;
}

// A replay rewrites the saved results of the project folder as this
// project's: it needs their whole record, and refuses results that the
// record names another project for. A missing or unreadable record is
// refused (and so never rewritten); the three lines of an older version's
// record are replayed as before, with a warning that a change of the
// project cannot be told, and so is the record of the version before
// checksums, with a warning that a changed file cannot be told (the replay
// keeps such a record as it is: it cannot vouch for the files it read).
// Neither tells whether the run saved its late rays: the ray-file replay
// (lateRays) then goes by the project's SAVE_LATE_RAYS, and refuses them
// when it is 0, without the warning.
// Results computed before the project changed are
// refused when the change is one that the replay reads (settings, sources,
// receivers, directivities): it would mix them with the changed project. A
// change of materials or planes only is told: the replay redoes what the
// saved results hold, which stay out of date.
bool ResultsOfThisProject(const TRoom& room, bool lateRays = false) {
    std::string why;
    const TRoom::RecordState record = room.SavedRecordState(&why);
    if (record == TRoom::RecordState::Missing || record == TRoom::RecordState::Unreadable) {
        ErrorMessage("The record of the saved results %s cannot be used: %s. A replay needs the whole record of the run "
                     "that saved them: nothing was replayed, the saved results are left as they are. Run the "
                     "simulation again.\n",
                     room.ResultRecordFile().c_str(), why.c_str());
        return false;
    }
    std::string maker;
    if (room.SavedResultsOrigin(&maker) == TRoom::ResultsOrigin::OtherProject) {
        ErrorMessage("The saved results in the project folder %s were made by another project (%s), not by %s: "
                     "nothing was replayed.\n",
                     room.ProjectFolder.c_str(), maker.c_str(), room.ProjectName.c_str());
        return false;
    }
    TRoom::ResultRecord saved;
    if (room.ReadResultRecord(saved) && saved.remarks.Stopped())
        fprintf(stderr, "Warning: %s", TRoom::StopNotice(saved.remarks).c_str());
    const bool refusedLater = lateRays && !room.SaveLateRaysFlag;
    if (record == TRoom::RecordState::Older && !refusedLater)
        fprintf(stderr,
                "Warning: the record of the saved results %s was written by an older version: it does not tell what "
                "they were computed from, so a change of %s since then cannot be told. They are replayed as they "
                "are.\n",
                room.ResultRecordFile().c_str(), room.ProjectName.c_str());
    if (record == TRoom::RecordState::WithoutChecksums && !refusedLater)
        fprintf(stderr,
                "Warning: the record of the saved results %s was written by an older version: it holds no checksums "
                "of the files, so a file changed since the run (its size kept) cannot be told, nor whether the run "
                "saved its late rays. They are replayed as they are.\n",
                room.ResultRecordFile().c_str());
    std::vector<std::string> changed;
    std::string computed;
    if (!room.SavedResultsChanges(changed, computed) || changed.empty()) return true;
    std::string parts;
    bool replayReads = false;
    for (const std::string& part : changed) {
        parts += (parts.empty() ? "" : ", ") + part;
        // The materials and the planes made the saved rays and responses,
        // which a replay reads as they are; the other parts it reads anew.
        replayReads = replayReads || (part != TRoom::FingerprintParts[1] && part != TRoom::FingerprintParts[2]);
    }
    if (replayReads) {
        ErrorMessage("The saved results in the project folder %s are out of date: they were computed on %s, and %s "
                     "changed since then (%s). A replay would mix them with the changed project: nothing was "
                     "replayed. Run the simulation again.\n",
                     room.ProjectFolder.c_str(), computed.c_str(), room.ProjectName.c_str(), parts.c_str());
        return false;
    }
    fprintf(stderr,
            "Warning: the saved results in the project folder %s are out of date: they were computed on %s, and %s "
            "changed since then (%s). They are replayed as they were computed and stay out of date.\n",
            room.ProjectFolder.c_str(), computed.c_str(), room.ProjectName.c_str(), parts.c_str());
    return true;
}

int RayFilesMode(TRoom*& room, const char* arquivo) {
    room->Load(arquivo, TRoom::LoadParts::Replay);
    if (!ResultsOfThisProject(*room, true)) return 1;
    if (!room->CreateResultsForRaysFiles()) return 1;
    if (!room->CalculateResponsesFromRayFiles()) return 1;
    if (!room->SaveResults()) return 1;
    delete room;
    room = nullptr;
    printf("SalaClear\n");
    return 0;
}

int AuralizeMode(TRoom*& room, const char* arquivo) {
    // The pair results are made as for a replay: creating them for a run
    // would empty the saved ray and hit files and estimate a mean free path
    // in a room whose planes this mode does not load.
    room->Load(arquivo, TRoom::LoadParts::Replay);
    // The mode is there for the audio, which AURALIZATION = 0 switches off:
    // its tables alone are those the run saved.
    if (!room->AuralizationFlag) {
        ErrorMessage("-auralize writes the audio of the saved responses, and %s has AURALIZATION = 0 (no audio): "
                     "nothing was replayed, the saved results are left as they are. To have the audio, set "
                     "AURALIZATION = 1 and run the simulation again.\n",
                     room->ProjectName.c_str());
        return 1;
    }
    if (!ResultsOfThisProject(*room)) return 1;
    if (!room->CreateResultsForReplay()) return 1;
    // Every pair's saved response is read and checked before anything is
    // written: a pair without a whole response leaves every file as it was.
    if (!room->ReadResultFromFiles()) return 1;
    const int status = room->SaveResults() ? 0 : 1;
    delete room;
    room = nullptr;
    printf("SalaClear\n");
    return status;
}

[[noreturn]] void ViewMode(TRoom* room, const ConsoleCommand& cmd, int argc, char** argv) {
    const char* arquivo = cmd.file.c_str();
    // Colours of "<LAYERS::COLOR>" win over those of the plane-layer lines.
    room->ReadColorLayers(arquivo);
    ViewerStart(viewer, room);
    // A converted drawing is the conversion's work done: without a display
    // only the look at it is missed.
    static std::string converted;
    if (cmd.mode == ConsoleMode::Dxf2Txt)
        converted = "The drawing " + cmd.dxfFile + " was converted into " + cmd.file +
                    " all the same; only the viewer could not open.\n";
    RunViewer(argc, argv, converted.empty() ? nullptr : converted.c_str());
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
    const std::string info = LoadWithStatistics(*sala, arquivo);
    if (cmd.mode == ConsoleMode::Run) return RunMode(sala, info, tbegin);
    sala->SaveRunText("SIM-INFO.txt", info);
    ViewMode(sala, cmd, argc, argv);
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
    EndBySignal();
    return status;
}
