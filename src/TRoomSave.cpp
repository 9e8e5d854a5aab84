// Saving a project, templates for new projects, project paths and clean-up.
#include <fnmatch.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ConfigText.h"
#include "TGeneral.h"
#include "TRoom.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

// The system's error number of the first section of the file being saved
// that was not written whole (0: none so far).
thread_local int sectionError = 0;

// Opens a project file for appending; nullptr (after the opener's message)
// when that fails.
FILE* OpenSection(const char* file) {
    FILE* f = utilOpenFile(file, "at");
    // Only the first failure is kept, so SaveRoom reports the earliest one; an opener that leaves
    // errno at 0 is recorded as EIO.
    if (f == nullptr && sectionError == 0) sectionError = errno != 0 ? errno : EIO;
    return f;
}

// Closes a section's file, noting a write that failed or came up short.
void CloseSection(FILE* f) {
    const int err = utilCloseWritten(f);
    // As in OpenSection, a later failure does not overwrite an earlier one.
    if (err != 0 && sectionError == 0) sectionError = err;
}

// Appends one item section: its tag lines around what writeLines writes,
// then an empty line. Writes nothing when the file cannot be opened.
template <class Lines>
void AppendSection(const char* file, const char* tag, Lines writeLines) {
    // Each section opens the file in append mode and closes it again, so the order in which
    // SaveRoom calls the savers is the order of the sections in the file.
    FILE* f = OpenSection(file);
    if (!f) return;
    fprintf(f, "<%s>\n", tag);
    writeLines(f);
    fprintf(f, "</%s>\n", tag);
    fprintf(f, "\n");
    CloseSection(f);
}

std::string WorkingDirectory() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    // When the working directory cannot be read, "." stands in for it.
    return ec ? std::string(".") : cwd.string();
}

// The sound file as written in a project saved into folder: relative to that
// folder when it lies inside it, so that the reader (which joins the item to
// the project folder) finds the same file again.
std::string SoundFileItem(const std::string& soundFile, const std::string& folder) {
    // A sound file that SoundFileIsNone reports as absent is written as the literal NONE.
    if (SoundFileIsNone(soundFile.c_str())) return "NONE";
    std::error_code ec;
    fs::path abs = fs::absolute(soundFile, ec);
    // An empty folder means the working directory.
    fs::path base = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    // When a path cannot be made absolute, the item is written as given.
    if (ec) return soundFile;
    fs::path rel = abs.lexically_normal().lexically_relative(base.lexically_normal());
    // lexically_relative gives an empty path when the two have no common root. For example, with
    // folder "/p", "/p/snd/a.wav" becomes "snd/a.wav", while "/q/a.wav" gives "../q/a.wav" and is
    // written as given.
    if (rel.empty() || *rel.begin() == "..") return soundFile;
    return rel.string();
}

// x, y and z of a point, each followed by a blank.
std::string PointText(const TPoint3D& p) {
    // The trailing blank lets callers write the next field directly after the point.
    return ConfigDoubleText("%1.2f", p.x) + " " + ConfigDoubleText("%1.2f", p.y) + " " +
           ConfigDoubleText("%1.2f", p.z) + " ";
}

std::string FolderOf(const char* file) {
    fs::path parent = fs::path(file).parent_path();
    // A bare name such as "room.txt" has an empty parent and so resolves to the working directory.
    return parent.empty() ? WorkingDirectory() : parent.string();
}

// The name patterns of the ray or hit files ("RAYS", "HITS") that a run
// writes per pair.
std::vector<std::string> PairFiles(const std::string& kind) {
    return {kind + "-S\?\?\?-R\?\?\?.txt", kind + "-S\?\?\?-R\?\?\?-EARLY.txt"};
}

// Deletes the regular files of folder (not its subfolders) whose names match
// one of the patterns ('?' one character, '*' any run), except the file named
// keep (the project file) and those mayRemove (when given) refuses. No shell
// is involved. Returns how many were removed.
size_t DeleteMatching(const std::string& folder, const std::string& keep, const std::vector<std::string>& patterns,
                      const TRoom::RemovalCheck& mayRemove = nullptr) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // A folder that cannot be listed removes nothing.
    if (ec) return 0;
    // Matches are collected first and removed after the listing, so removals do not disturb the
    // directory iteration.
    std::vector<fs::path> doomed;
    for (; it != end; it.increment(ec)) {
        // An error while iterating ends the listing, and only what was collected so far is
        // removed.
        if (ec) break;
        std::error_code sec;
        // symlink_status judges a link itself rather than its target, so symbolic links are never
        // removed. A status that cannot be read also counts as not regular.
        if (!fs::is_regular_file(it->symlink_status(sec))) continue;
        std::string name = it->path().filename().string();
        if (name == keep) continue;
        for (const std::string& pattern : patterns)
            if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0) {
                doomed.push_back(it->path());
                break;
            }
    }
    size_t removed = 0;
    for (const fs::path& p : doomed)
        if ((!mayRemove || mayRemove(p.filename().string())) && fs::remove(p, ec)) removed++;
    return removed;
}

}  // namespace

// ---------------------------------------------------------------- paths
void TRoom::PathSetup(const char* ConfigFile) {
    // The software and acoustic-data folders are both the working directory.
    SoftwareFolder = WorkingDirectory();
    AcousticDataFolder = SoftwareFolder;
    // A null ConfigFile is treated as an empty path, which gives the working directory as the
    // project folder and an empty project name.
    fs::path path(ConfigFile ? ConfigFile : "");
    ProjectFolder = FolderOf(path.string().c_str());
    ProjectName = path.filename().string();
    printf("===========================================\n");
    printf("Software Path: %s\n", SoftwareFolder.c_str());
    printf("AcousticData Path: %s\n", AcousticDataFolder.c_str());
    printf("Project Path: %s\n", ProjectFolder.c_str());
    printf("Project Name: %s\n", ProjectName.c_str());
    printf("===========================================\n");
}

// ---------------------------------------------------------------- saving
bool TRoom::SaveRoom(const char* file, bool becomesProject) {
    // sectionError is per thread and shared by every section of this save, so it must start clear.
    sectionError = 0;
    // "wt" truncates the file; the Notes lines open it, and each saver after that appends.
    FILE* f = utilOpenFile(file, "wt");
    // Only a failure to create the file returns here; a failing later section still lets the
    // remaining sections be attempted.
    if (!f) return false;
    for (const std::string& line : Notes) fprintf(f, "%s\n", line.c_str());
    CloseSection(f);
    SaveSetup(file);
    SaveSourceLayers(file);
    SaveSources(file);
    SaveReceiverLayers(file);
    SaveReceivers(file);
    SaveMaterials(file);
    SavePlaneLayers(file);
    SavePlanes(file);
    // Any section that could not be opened or written whole fails the save, leaving a partial file
    // behind. Items skipped with a message (a bad layer or material) do not fail it.
    if (sectionError != 0) {
        // The file is not whole: errno says why.
        errno = sectionError;
        return false;
    }
    // Only a complete save can become the project.
    if (becomesProject) TakeSavedFile(file);
    return true;
}

void TRoom::TakeSavedFile(const char* file) {
    // PathSetup derives ProjectFolder and ProjectName from the saved file, so later clean-ups act
    // on that folder.
    PathSetup(file);
    // The saved file holds the room's elements in the room's order.
    RefusedElementLines.clear();
}

float TRoom::SaveSetup(const char* file) {
    FILE* f = OpenSection(file);
    if (!f) return 0.0f;
    fputs(SetupText().c_str(), f);
    CloseSection(f);
    return 0.0f;
}

std::string TRoom::SetupText() const {
    // Every setting that the reader understands is written, each number in
    // a form that reads back as the room's value.
    std::string text;
    // Each setting becomes a line of the form "KEY = value".
    auto line = [&text](const char* key, const std::string& value) {
        text += key;
        text += " = ";
        text += value;
        text += "\n";
    };
    text += "<ENVIRONMENT>\n";
    line("TEMPERATURE", ConfigFloatText("%1.1f", (float)Temperature));
    line("PRESSURE", ConfigFloatText("%1.2f", (float)Pressure));
    line("HUMIDITY", ConfigFloatText("%1.1f", (float)Humidity));
    text += "</ENVIRONMENT>\n\n";
    text += "<SIMULATION>\n";
    // A candidate text for MAX_TIME is accepted only if it parses to a positive time that
    // SamplesOfTime turns into exactly MaxLength samples at FSample.
    const float seconds = GetMaxTime(), fs = FSample;
    const unsigned int length = MaxLength;
    line("MAX_TIME",
         ConfigNumberText(ConfigFormat("%1.2f", seconds), seconds, [fs, length](const std::string& t) {
             float v;
             unsigned int n;
             return ConfigParse(t, v) && v > 0.0f && SamplesOfTime(v, fs, n) && n == length;
         }));
    line("STOP_DECAY", ConfigFloatText("%1.0f", StopDecay));
    line("SAMPLE_RATE", ConfigFloatText("%1.0f", FSample));
    line("MAX_RAYTRAC_REF", std::to_string(MaxRayTracReflections));
    line("SAVE_LATE_RAYS", std::to_string(SaveLateRaysFlag));
    line("DIFFUSE_PROCESSING", std::to_string(DiffuseProcessing));
    line("SAVE_DIFFUSE_RAYS", std::to_string(SaveDiffuseRaysFlag));
    // Boolean flags are written as 1 or 0.
    line("ARTIFICIAL_TAIL", ArtificialTailFlag ? "1" : "0");
    line("AURALIZATION", AuralizationFlag ? "1" : "0");
    line("CLUSTER_ORDER", std::to_string(ClusterOrderGlobal));
    line("HIT_FILES", std::to_string(HitFilesFlag));
    line("SAVE_LOST_RAYS", std::to_string(SaveLostRays));
    line("MODAL_SIM", ModalFlag ? "1" : "0");
    line("TAIL_SEED", std::to_string(TailSeed));
    // SET_VOLUME is written only when the volume is forced.
    if (ForceVolumeFlag) line("SET_VOLUME", ConfigFloatText("%1.2f", (float)Volume));
    text += "</SIMULATION>\n\n";
    return text;
}

void TRoom::SaveSourceLayers(const char* file) {
    AppendSection(file, "LAYERS::SOURCE", [this](FILE* f) {
        for (unsigned int i = 0; i < NumSourceLayers; i++) sourceLayer[i]->WriteOnFile(f);
    });
}

void TRoom::SaveSources(const char* file) {
    // Sound files are made relative to the folder of the file being saved, not to the current
    // ProjectFolder.
    std::string folder = FolderOf(file);
    AppendSection(file, "SOURCES", [this, &folder](FILE* f) {
        for (unsigned int i = 0; i < NumSources; i++) {
            const TSource* s = source[i];
            // A source whose layer index is out of range is skipped with a message, and the save
            // still succeeds.
            if (s->LayerID < 0 || (unsigned int)s->LayerID >= NumSourceLayers) {
                ErrorMessage("Source %d not saved because its source layer is not defined", (int)i + 1);
                continue;
            }
            const float power = s->GetPower();
            const std::string level =
                ConfigNumberText(ConfigFormat("%1.1f", s->GetSPL()), SPLOfPower(power), [power](const std::string& text) {
                    float v;
                    return ConfigParse(text, v) && SPL2Power(v) == power;
                });
            // The fields, in order: x y z, ray count, azimuth, elevation, level, layer name and
            // sound file.
            fprintf(f, "%s", PointText(s->Position).c_str());
            fprintf(f, "%u ", s->NumberOfRays);
            fprintf(f, "%s ", ConfigFloatText("%1.1f", s->AzimRotation).c_str());
            fprintf(f, "%s ", ConfigFloatText("%1.1f", s->ElevRotation).c_str());
            fprintf(f, "%s ", level.c_str());
            fprintf(f, "%s ", sourceLayer[s->LayerID]->GetLayerName());
            fprintf(f, "%s\n", SoundFileItem(s->NamedSoundFile, folder).c_str());
        }
    });
}

void TRoom::SaveReceiverLayers(const char* file) {
    AppendSection(file, "LAYERS::RECEIVER", [this](FILE* f) {
        for (unsigned int i = 0; i < NumReceiverLayers; i++) receiverLayer[i]->WriteOnFile(f);
    });
}

void TRoom::SaveReceivers(const char* file) {
    AppendSection(file, "RECEIVERS", [this](FILE* f) {
        for (unsigned int i = 0; i < NumReceivers; i++) {
            const TReceiver* r = receiver[i];
            if (r->LayerID < 0 || (unsigned int)r->LayerID >= NumReceiverLayers) {
                ErrorMessage("Receiver %d not saved because its receiver layer is not defined", (int)i + 1);
                continue;
            }
            const double radius = r->Radius;
            const std::string radiusText =
                ConfigNumberText(ConfigFormat("%1.1f", radius), radius, [radius](const std::string& text) {
                    double v;
                    return ConfigParse(text, v) && TReceiver::ClampRadius(v) == radius;
                });
            // The fields, in order: x y z, radius, azimuth and layer name.
            fprintf(f, "%s", PointText(r->Position).c_str());
            fprintf(f, "%s ", radiusText.c_str());
            fprintf(f, "%s ", ConfigDoubleText("%1.1f", r->AzimRotation).c_str());
            fprintf(f, "%s\n", receiverLayer[r->LayerID]->GetLayerName());
        }
    });
}

void TRoom::SaveMaterials(const char* file) {
    AppendSection(file, "MATERIALS", [this](FILE* f) {
        for (unsigned int i = 0; i < NumMaterials; i++) material[i]->WriteOnFile(f);
    });
}

void TRoom::SavePlaneLayers(const char* file) {
    AppendSection(file, "LAYERS::PLANE", [this](FILE* f) {
        for (unsigned int i = 0; i < NumPlaneLayers; i++) {
            const TPlaneLayer& l = planeLayer[i];
            // A layer's material is written by name, so a layer with an out-of-range MatID cannot
            // be written and is skipped.
            if (l.MatID < 0 || (unsigned int)l.MatID >= NumMaterials) {
                ErrorMessage("PlaneLayer %s not saved because it is NOT ASSOCIATED to a material", l.nome.c_str());
                continue;
            }
            fprintf(f, "%s %s\n", l.nome.c_str(), material[l.MatID]->nome.c_str());
        }
    });
    AppendSection(file, "LAYERS::COLOR", [this](FILE* f) {
        for (unsigned int i = 0; i < NumPlaneLayers; i++) {
            const TPlaneLayer& l = planeLayer[i];
            // A layer whose first colour component is negative gets no colour line.
            if (l.cor[0] >= 0) fprintf(f, "%s %d %d %d\n", l.nome.c_str(), l.cor[0], l.cor[1], l.cor[2]);
        }
    });
}

void TRoom::SavePlanes(const char* file) {
    AppendSection(file, "PLANES", [this](FILE* f) {
        for (unsigned int i = 0; i < NumPlanes; i++) {
            TPlane* p = plane[i];
            // A plane with two or fewer vertices is dropped silently, with no message.
            if (p->NumVert <= 2) continue;
            if (p->LayerID < 0 || (unsigned int)p->LayerID >= NumPlaneLayers) {
                ErrorMessage("Plane %d not saved because it has no plane layer", (int)i + 1);
                continue;
            }
            // The fields, in order: vertex count, each vertex as x y z, then the layer name.
            fprintf(f, "%d ", (int)p->NumVert);
            for (unsigned int v = 0; v < p->NumVert; v++) fprintf(f, "%s", PointText(p->GetVertex(v)).c_str());
            fprintf(f, "%s\n", planeLayer[p->LayerID].nome.c_str());
        }
    });
}

// ---------------------------------------------------------------- templates
void TRoom::WriteDefaultSetup(const char* file, SetupTemplate variant) {
    FILE* f = OpenSection(file);
    if (!f) return;
    // The text starts with a newline because it is appended after whatever the file already holds.
    fprintf(f, "\n<ENVIRONMENT>\nTEMPERATURE = 20.0\nPRESSURE = 1.0\nHUMIDITY = 40\n</ENVIRONMENT>\n\n");
    fprintf(f, "<SIMULATION>\nMAX_TIME = 2.0\nSTOP_DECAY = -60\nMAX_RAYTRAC_REF = -1\n");
    // Only the Console variant adds the three ray-saving and diffuse settings.
    if (variant == SetupTemplate::Console)
        fprintf(f, "SAVE_LATE_RAYS = 0\nDIFFUSE_PROCESSING = 0\nSAVE_DIFFUSE_RAYS = 0\n");
    fprintf(f, "AURALIZATION = 0\nARTIFICIAL_TAIL = 0\n</SIMULATION>\n\n");
    fclose(f);
}

void TRoom::WriteDefaultSections(const char* file, SetupTemplate variant) {
    // The materials part is attempted even when the setup could not be appended.
    WriteDefaultSetup(file, variant);
    FILE* f = OpenSection(file);
    if (!f) return;
    // These two header lines lie outside the MATERIALS tags.
    fprintf(f, "Material section:\n");
    fprintf(f, "MaterialName absorption[62-16k] Global_scattering[full_band]\n");
    fprintf(f, "<MATERIALS>\n");
    fprintf(f, "DEFAULT_MAT 0.50 0.55 0.60 0.65 0.70 0.75 0.80 0.82 0.85 0.05\n");
    fprintf(f, "</MATERIALS>\n");
    fprintf(f, "\n");
    fclose(f);
}

// ---------------------------------------------------------------- clean-up
void TRoom::CleanResultFiles(const RemovalCheck& mayRemove) {
    const std::string d = ProjectFolder;
    // Only the names that a run writes go: a project file such as
    // "RAYS_hall.txt" or "PARAMS-hall.txt" stays. Only the kinds of which
    // files were removed are told, and nothing when none was.
    const struct {
        // kind labels the printed line, shown is the pattern printed, and patterns is what is
        // matched. For PARAM Files the shown pattern is broader than the three actually matched.
        const char* kind;
        const char* shown;
        std::vector<std::string> patterns;
    } kinds[] = {
        {"IR Files:       ", "S\?\?\?-R\?\?\?.txt", {"S\?\?\?-R\?\?\?.txt"}},
        {"PARAM Files:    ", "PARAMS-*.txt",
         {"PARAMS-S\?\?\?-R\?\?\?.txt", "PARAMS-SALL-R\?\?\?.txt", "PARAMS-SALL-RALL.txt"}},
        {"RAY Files:      ", "RAYS-*.txt", PairFiles("RAYS")},
        {"AUDIO Files:    ", "S\?\?\?-R\?\?\?.wav", {"S\?\?\?-R\?\?\?.wav"}},
        {"AUDIO Files:    ", "SALL-R\?\?\?.wav", {"SALL-R\?\?\?.wav"}},
        {"AUDIO Files:    ", "S\?\?\?-R\?\?\?-IR.wav", {"S\?\?\?-R\?\?\?-IR.wav"}},
    };
    std::string told;
    for (const auto& k : kinds)
        if (DeleteMatching(ProjectFolder, ProjectName, k.patterns, mayRemove) > 0)
            told += k.kind + d + "/" + k.shown + "\n";
    // The header is printed after deletion, and only when something was removed.
    if (told.empty()) return;
    printf("=======================================\n");
    printf("Removing old files: \n%s", told.c_str());
}

void TRoom::CleanRayFiles() {
    // With no check given, every matching ray file is removed.
    if (DeleteMatching(ProjectFolder, ProjectName, PairFiles("RAYS")) > 0)
        printf("Removing old files: %s\n", (fs::path(ProjectFolder) / "RAYS*.txt").string().c_str());
}

void TRoom::CleanHitFiles(const RemovalCheck& mayRemove) {
    // Each matching hit file is removed only if mayRemove, when given, accepts its name.
    if (DeleteMatching(ProjectFolder, ProjectName, PairFiles("HITS"), mayRemove) > 0)
        printf("Removing old files: %s\n", (fs::path(ProjectFolder) / "HITS*.txt").string().c_str());
}
