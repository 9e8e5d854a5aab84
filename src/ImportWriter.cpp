// The project file of the desktop's DXF import.
#include "ImportWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "FileCloser.h"
#include "HandOverFile.h"
#include "TDXFDrawing.h"
#include "TGeneralDXF.h"
#include "TRoom.h"

namespace {

// Wraps a layer name in double quotes so the messages show where the name begins and ends, blanks
// included.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Checks one role's layer names as they will be written, after DXFBlankFree. It returns the first
// problem as a message, or an empty string when every name passes, including when the list is
// empty. The map keeps the first original name for each written name, so a later layer that
// DXFBlankFree turns into the same text is reported together with the earlier one.
std::string RoleProblem(const std::vector<std::string>& names, const char* role) {
    std::map<std::string, std::string> seen;  // blank-free name -> first layer
    for (const std::string& name : names) {
        std::string written = DXFBlankFree(name);
        if (!DXFLayerNameIsSafe(written))
            return std::string("The layer ") + Quoted(name) +
                   " cannot be imported: its name is empty or holds '<', '>' or control characters.";
        auto it = seen.find(written);
        if (it != seen.end())
            return std::string("The ") + role + " layers " + Quoted(it->second) + " and " + Quoted(name) +
                   " would both be named " + written + " in the project: leave one of them in DXF Layers.";
        seen.emplace(written, name);
    }
    return "";
}

}  // namespace

// Reads the drawing only to list its layer names. On failure the error carries the reader's own
// message and `names` is left as it was. Problems the reader found are printed, but they do not
// stop the listing.
bool ReadImportLayers(const std::string& drawing, std::vector<std::string>& names, std::string& error) {
    TDXFDrawing dwg;
    if (!dwg.ReadFile(drawing.c_str())) {
        error = "Cannot read the drawing " + drawing + ": " + dwg.error;
        return false;
    }
    dwg.PrintProblems();
    names = DXFReadLayerNames(dwg);
    return true;
}

// Spreads the plane layers along a ramp. Red runs from 100 and green from 10, each towards 255;
// blue stays at 100. The division is unsigned integer division. With N = 4 and n = 2, red is 100 +
// 310/4 = 177 and green is 10 + 490/4 = 132. N = 0 is treated as 1 so that nothing is divided by
// zero.
void ImportLayerColour(unsigned int n, unsigned int N, int rgb[3]) {
    if (N == 0) N = 1;
    rgb[0] = 100 + (int)(155u * n / N);
    rgb[1] = 10 + (int)(245u * n / N);
    rgb[2] = 100;
}

// Checks the roles in a fixed order: source, receiver, then plane. The first problem found is
// returned. Each role is checked on its own, so the same layer chosen for two roles is not
// reported here.
std::string ImportChoiceProblem(const ImportChoice& choice) {
    std::string p = RoleProblem(choice.sourceLayers, "source");
    if (p.empty()) p = RoleProblem(choice.receiverLayers, "receiver");
    if (p.empty()) p = RoleProblem(choice.planeLayers, "plane");
    return p;
}

// Checks the choice, reads the drawing to print its notes, empties the output file, writes the
// default setup and checks that it is whole. Only then are the sections appended. `counts` is
// filled only when everything succeeds.
bool WriteImportProject(const std::string& drawing, const std::string& output, const ImportChoice& choice,
                        std::string& error, ImportCounts* counts) {
    error = ImportChoiceProblem(choice);
    if (!error.empty()) return false;
    {
        // The scope ends the drawing object before the output file is touched; the converters
        // below reopen the drawing as a plain stream.
        TDXFDrawing dwg;
        if (!dwg.ReadFile(drawing.c_str())) {
            error = "Cannot read the drawing " + drawing + ": " + dwg.error;
            return false;
        }
        // Told once here; the converters below read the drawing per layer.
        printf("%s", dwg.UnitsNote().c_str());
        printf("%s", DXFSkippedKindsNote(dwg, {false, choice.poly3D, choice.face3D, choice.polyFaceMesh},
                                         &choice.planeLayers)
                         .c_str());
    }
    // Opening with "wt" and closing at once creates or empties the file. This way an unwritable
    // path is reported with errno before TRoom writes anything.
    FILE* f = fopen(output.c_str(), "wt");
    if (!f || fclose(f) != 0) {
        error = "Cannot write " + output + ": " + std::strerror(errno);
        return false;
    }
    {
        TRoom room;
        room.WriteDefaultSetup(output.c_str(), SetupTemplate::Desktop);
    }
    // The presence of both sections is taken as proof that WriteDefaultSetup wrote the whole file.
    if (!HandOverFile::HasSections(output, {"ENVIRONMENT", "SIMULATION"})) {
        error = "The file " + output + " could not be written whole.";
        return false;
    }
    FilePtr in(fopen(drawing.c_str(), "rt"));
    if (!in) {
        error = "Cannot open the drawing " + drawing + ": " + std::strerror(errno);
        return false;
    }
    FILE* out = fopen(output.c_str(), "at");
    if (!out) {
        error = "Cannot write " + output + ": " + std::strerror(errno);
        return false;
    }

    fprintf(out, "<MATERIALS>\n");
    fprintf(out, "DEFAULT_MAT 0.010 0.028 0.030 0.036 0.043 0.053 0.073 0.061 0.060 0.05\n");
    fprintf(out, "</MATERIALS>\n\n\n");

    // Each role gets a layer list followed by its converted entities. All the converters share the
    // one input stream `in`, and the counts they return are added up.
    fprintf(out, "<LAYERS::RECEIVER>\n");
    for (const std::string& name : choice.receiverLayers) fprintf(out, "%s OMNI\n", DXFBlankFree(name).c_str());
    fprintf(out, "</LAYERS::RECEIVER>\n\n");
    fprintf(out, "<RECEIVERS>\n");
    unsigned int receivers = 0, sources = 0, planes = 0;
    for (const std::string& name : choice.receiverLayers) receivers += ConvertDXF_Receiver(in.get(), out, name.c_str());
    fprintf(out, "</RECEIVERS>\n\n");

    fprintf(out, "<LAYERS::SOURCE>\n");
    for (const std::string& name : choice.sourceLayers)
        fprintf(out, "%s OMNI 0 0 0 0 0 0 0 0 0\n", DXFBlankFree(name).c_str());
    fprintf(out, "</LAYERS::SOURCE>\n\n");
    fprintf(out, "<SOURCES>\n");
    for (const std::string& name : choice.sourceLayers) sources += ConvertDXF_Source(in.get(), out, name.c_str());
    fprintf(out, "</SOURCES>\n\n");

    fprintf(out, "<LAYERS::PLANE>\n");
    for (const std::string& name : choice.planeLayers) fprintf(out, "%s DEFAULT_MAT\n", DXFBlankFree(name).c_str());
    fprintf(out, "</LAYERS::PLANE>\n\n");
    fprintf(out, "<PLANES>\n");
    // Each enabled entity kind is converted separately for every plane layer, so the plane count
    // adds up all three kinds.
    for (const std::string& name : choice.planeLayers) {
        if (choice.poly3D) planes += ConvertDXF_3DPOLY(in.get(), out, name.c_str());
        if (choice.face3D) planes += ConvertDXF_3DFACE(in.get(), out, name.c_str());
        if (choice.polyFaceMesh) planes += ConvertDXF_POLYFACEMESH(in.get(), out, name.c_str());
    }
    fprintf(out, "</PLANES>\n\n");

    fprintf(out, "<LAYERS::COLOR>\n");
    const unsigned int N = (unsigned int)choice.planeLayers.size();
    for (unsigned int n = 0; n < N; n++) {
        int rgb[3];
        ImportLayerColour(n, N, rgb);
        fprintf(out, "%s %d %d %d\n", DXFBlankFree(choice.planeLayers[n]).c_str(), rgb[0], rgb[1], rgb[2]);
    }
    fprintf(out, "</LAYERS::COLOR>\n");

    // ferror catches a write that failed earlier without being checked. fclose flushes buffered
    // data, so a failure there counts as well.
    bool failed = ferror(out) != 0;
    if (fclose(out) != 0) failed = true;
    if (failed) {
        error = "The file " + output + " could not be written whole: " + std::strerror(errno);
        return false;
    }
    if (counts != nullptr) *counts = ImportCounts{planes, sources, receivers};
    return true;
}

// Returns an empty string when the yield is acceptable. A new project needs at least one plane,
// while appending needs at least one element of any kind.
std::string ImportYieldProblem(const ImportChoice& choice, const ImportCounts& counts) {
    // A room without planes can be neither simulated nor measured.
    if (choice.newProject && counts.planes == 0)
        return "The chosen plane layers give no plane: a new project needs at least one. Nothing was imported.";
    if (!choice.newProject && counts.planes + counts.sources + counts.receivers == 0)
        return "The chosen layers give no plane, source or receiver: nothing to append.";
    return std::string();
}
