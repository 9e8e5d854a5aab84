/*
 * Converts a DXF drawing into the text of a room configuration, taking planes from lightweight and
 * 3-D polylines, 3-D faces and polyface meshes, and sources and receivers from points. The
 * per-layer converters share ConvertLayer, which reads the drawing from an open stream, keeps one
 * layer's entities under its blank-free name and writes their lines to a stream the caller owns.
 * ConvertDXF_Planes calls these converters layer by layer into one output. The converters that
 * take file names write through TOutputFile, so a refused drawing or a failed write leaves an
 * existing output untouched. Layer names that DXFLayerNameIsSafe rejects are reported and left
 * out.
 */
#include "TGeneralDXF.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TDXFDrawing.h"
#include "util.h"

namespace {

// ---------------------------------------------------------------- output files

// An output file written whole or not at all: the text goes to a temporary
// file beside the target, which replaces the target only on Commit.
class TOutputFile {
public:
    // This is the stream on the temporary file. It is null before Open and after Commit or Abort,
    // and callers write through it directly.
    FILE* fid = nullptr;

    // A file that was never committed is discarded here, so any early return leaves no partial
    // output and the target unchanged.
    ~TOutputFile() { Abort(); }

    bool Open(const char* path) {
        target = path;
        std::vector<char> name(target.begin(), target.end());
        const char suffix[] = ".XXXXXX";
        // sizeof also copies the terminating NUL, so the buffer becomes the NUL-terminated six-X
        // template that mkstemp rewrites in place. Because the temporary file sits beside the
        // target, the later rename stays on one file system.
        name.insert(name.end(), suffix, suffix + sizeof(suffix));
        int fd = mkstemp(name.data());
        if (fd < 0) {
            ErrorMessage("\n O arquivo %s nao pode ser aberto para %s!\n", path, "escrita");
            return false;
        }
        // umask can only be read by setting it, so it is set to 0 and restored at once. mkstemp
        // creates the file as 0600, and fchmod gives it the mode a newly created file would get
        // under the current mask.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        temp = name.data();
        fid = fdopen(fd, "w");
        // This path removes the descriptor and the temporary file itself and clears temp, so Abort
        // has nothing left to remove.
        if (!fid) {
            close(fd);
            std::filesystem::remove(temp);
            temp.clear();
            ErrorMessage("\n O arquivo %s nao pode ser aberto para %s!\n", path, "escrita");
            return false;
        }
        return true;
    }

    bool Commit() {
        if (!fid) return false;
        // fflush and ferror catch errors from earlier fputs and fprintf calls on fid. fclose still
        // runs when they report a failure.
        bool ok = fflush(fid) == 0 && !ferror(fid);
        ok = (fclose(fid) == 0) && ok;
        fid = nullptr;
        std::error_code ec;
        // The rename runs only after a clean close and replaces the target in one step. On any
        // failure the temporary file is removed and the target stays as it was.
        if (ok) std::filesystem::rename(temp, target, ec);
        if (!ok || ec) {
            std::filesystem::remove(temp, ec);
            temp.clear();
            ErrorMessage("Error writing %s: nothing written\n", target.c_str());
            return false;
        }
        temp.clear();
        return true;
    }

    void Abort() {
        if (fid) fclose(fid);
        fid = nullptr;
        if (!temp.empty()) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            temp.clear();
        }
    }

private:
    std::string target, temp;
};

// True (with a message) when output names the same file as input.
bool OutputIsInput(const char* input, const char* output) {
    std::error_code ec;
    // equivalent reports an error when either path does not exist yet. That counts as different
    // files, so a new output name passes.
    if (!std::filesystem::equivalent(input, output, ec) || ec) return false;
    ErrorMessage("The output file %s is the input drawing: nothing written\n", output);
    return true;
}

// Reads the drawing of a per-layer converter and prints what is wrong with it.
void ReadDrawing(TDXFDrawing& dwg, FILE* fid) {
    dwg.Read(fid);
    dwg.PrintProblems();
}

// The blank-free form of a layer that a per-layer converter writes; false
// (with a message) when it cannot stand in a configuration file.
bool WritableLayer(const char* layername, std::string& written) {
    // A null layer name is handled as an empty one.
    written = DXFBlankFree(layername ? layername : "");
    if (DXFLayerNameIsSafe(written)) return true;
    printf("DXF layer \"%s\" cannot be written in a configuration file (empty, or holds '<', '>' or control "
           "characters): left out\n",
           layername ? layername : "");
    return false;
}

// A null layer name matches no polygon.
bool OnLayer(const TDXFPolygon& p, const char* layername) { return layername && p.layer == layername; }

void Write(FILE* outfid, const std::string& text) {
    if (outfid) fputs(text.c_str(), outfid);
}

// Lines of the 3-D faces of one layer (or of every layer with layername
// nullptr, names mapped for the room file); returns the count written.
// Every face is cleaned; one left with fewer than 3 vertices is reported.
unsigned int FaceLines(const std::vector<TDXFPolygon>& faces, const char* layername, const std::string& written,
                       std::string& out, std::set<std::string>* used) {
    unsigned int n = 0;
    for (const TDXFPolygon& f : faces) {
        // When a layer is given, only its faces are kept and all of them take the precomputed
        // name. With nullptr, each face keeps its own layer, which is mapped and checked face by
        // face.
        if (layername && !OnLayer(f, layername)) continue;
        std::string name = layername ? written : DXFRoomLayerName(f.layer);
        if (!layername && !DXFLayerNameIsSafe(name)) {
            printf("DXF 3DFACE at line %lu left out: layer \"%s\" cannot be written\n", f.line, f.layer.c_str());
            continue;
        }
        // DXFCleanPolygon edits a copy, because faces is const, and returns false when too little
        // is left.
        std::vector<TPoint3D> v = f.vertex;
        if (!DXFCleanPolygon(v)) {
            printf("DXF 3DFACE at line %lu left out: fewer than 3 distinct corners not in line\n", f.line);
            continue;
        }
        out += DXFPlaneLine(v, name);
        // used collects the names that received planes, for the layer section of the room file.
        if (used) used->insert(name);
        n++;
    }
    return n;
}

// Lines of the polyface meshes; prints the tracing error of every mesh.
unsigned int MeshLines(const std::vector<TDXFPolyfaceMesh>& meshes, const char* layername, const std::string& written,
                       std::string& out, std::set<std::string>* used) {
    unsigned int n = 0;
    for (const TDXFPolyfaceMesh& m : meshes) {
        std::vector<long> outline;
        // Tracing runs before the layer filter, so a failed mesh is reported whatever layer it is
        // on.
        TDXFOutline kind = DXFTracePolyfaceOutline(m, outline);
        if (kind == DXF_OUTLINE_FAILED) printf("Erro ao organizar vertices de polymesh\n");
        if (layername && m.layer != layername) continue;
        std::string name = layername ? written : DXFRoomLayerName(m.layer);
        if (!layername && !DXFLayerNameIsSafe(name)) {
            printf("DXF POLYLINE at line %lu left out: layer \"%s\" cannot be written\n", m.line, m.layer.c_str());
            continue;
        }
        // A mesh with a hole is written as its triangles, which are not cleaned. A plain outline
        // is written as one cleaned polygon. Any other result, failure included, writes nothing
        // and leaves the layer out of used.
        if (kind == DXF_OUTLINE_HOLE) {
            for (const std::vector<TPoint3D>& t : DXFPolyfaceTriangles(m)) {
                out += DXFPlaneLine(t, name);
                n++;
            }
        } else if (kind == DXF_OUTLINE_POLYGON) {
            std::vector<TPoint3D> v;
            // Outline indices count from 1, hence k - 1.
            for (long k : outline) v.push_back(m.vertex[(size_t)k - 1]);
            if (!DXFCleanPolygon(v)) {
                printf("DXF POLYLINE at line %lu left out: its outline has fewer than 3 vertices not in line\n",
                       m.line);
                continue;
            }
            out += DXFPlaneLine(v, name);
            n++;
        } else {
            continue;
        }
        if (used) used->insert(name);
    }
    return n;
}

// Lines of 3-D or lightweight polylines with more than 2 vertices.
unsigned int PolylineLines(const std::vector<TDXFPolygon>& polys, const char* layername, const std::string& written,
                           std::string& out, std::set<std::string>* used) {
    unsigned int n = 0;
    for (const TDXFPolygon& p : polys) {
        if (layername && !OnLayer(p, layername)) continue;
        // The vertex count is checked before the layer name, so a short polyline on an unwritable
        // layer gets the vertex message.
        if (p.vertex.size() < 3) {
            printf("DXF polyline at line %lu left out: fewer than 3 vertices\n", p.line);
            continue;
        }
        std::string name = layername ? written : DXFRoomLayerName(p.layer);
        if (!layername && !DXFLayerNameIsSafe(name)) {
            printf("DXF polyline at line %lu left out: layer \"%s\" cannot be written\n", p.line, p.layer.c_str());
            continue;
        }
        out += DXFPlaneLine(p.vertex, name);
        if (used) used->insert(name);
        n++;
    }
    return n;
}

std::string Format(const char* format, double x, double y, double z, const std::string& layer) {
    // Measures with a null buffer first, then formats into a buffer of exactly that size plus the
    // NUL. A negative count from a format error leaves an empty string.
    int n = snprintf(nullptr, 0, format, x, y, z, layer.c_str());
    std::vector<char> buf((size_t)(n > 0 ? n : 0) + 1);
    snprintf(buf.data(), buf.size(), format, x, y, z, layer.c_str());
    return buf.data();
}

// Source or receiver lines of the points of one layer.
unsigned int PointLines(const std::vector<TDXFPolygon>& points, const char* layername, const std::string& written,
                        const char* format, std::string& out) {
    unsigned int n = 0;
    for (const TDXFPolygon& p : points) {
        if (!OnLayer(p, layername)) continue;
        // Only the first vertex is used, as the point's position. The layer name fills the %s that
        // follows the coordinates.
        out += Format(format, p.vertex[0].x, p.vertex[0].y, p.vertex[0].z, written);
        n++;
    }
    return n;
}

// The source fields follow the header written into the room file: X Y Z, then 50000 rays, azimuth
// and elevation 0, SPL 94 at 1 m, the layer, and NONE for no sound file.
const char* const kSourceLine = "%1.2f %1.2f %1.2f 50000 0 0 94 %s NONE\n";
const char* const kReceiverLine = "%1.2f %1.2f %1.2f 0.4 0 %s\n";

// The frame of every per-layer converter: read the drawing from the start,
// print the count line (when it has one), make the lines of the layer and
// write them. Reports about the drawing are printed whatever the layer.
template <class T, class Lines>
unsigned int ConvertLayer(FILE* fid, FILE* outfid, const char* layername, const char* countLine,
                          unsigned int (*read)(const TDXFDrawing&, std::vector<T>&), Lines lines) {
    TDXFDrawing dwg;
    ReadDrawing(dwg, fid);
    std::vector<T> items;
    // The printed count is the one read returns, before the lines are filtered by layer.
    unsigned int count = read(dwg, items);
    if (countLine) printf(countLine, count);
    std::string written, out;
    bool writable = WritableLayer(layername, written);
    // The lines are made even for a layer that cannot be written, so their per-entity reports
    // still print. Only after that is the result dropped and 0 returned.
    unsigned int n = lines(items, layername ? layername : "", written, out);
    if (!writable) return 0;
    Write(outfid, out);
    return n;
}

}  // namespace

// ---------------------------------------------------------------- layer table

unsigned int GetDXFNumLayers(const char* inputfile) {
    TDXFDrawing dwg;
    dwg.ReadFile(inputfile);
    dwg.PrintProblems();
    // The whole file is read just for the count, and GetDXFLayerNames reads it again. The two
    // results agree only if the file is unchanged between the calls.
    return (unsigned int)DXFReadLayerTable(dwg).size();
}

void GetDXFLayerNames(const char* inputfile, TLayer* Layer, unsigned int NumLayers) {
    if (!Layer) return;
    TDXFDrawing dwg;
    dwg.ReadFile(inputfile);
    dwg.PrintProblems();
    std::vector<std::string> names = DXFReadLayerTable(dwg);
    // Layer must hold NumLayers entries. Slots past the end of the table get empty names, and
    // table names beyond NumLayers are ignored.
    for (unsigned int n = 0; n < NumLayers; n++) {
        Layer[n].nome = n < names.size() ? names[n] : std::string();
    }
}

// ---------------------------------------------------------------- per-layer converters

unsigned int ConvertDXF_3DPOLY(FILE* fid, FILE* outfid, const char* layername) {
    return ConvertLayer(fid, outfid, layername, "NUMERO DE 3DPOLY: %d\n", DXFRead3DPolylines,
                        [](const std::vector<TDXFPolygon>& polys, const char* layer, const std::string& written,
                           std::string& out) {
                            std::vector<TDXFPolygon> usable;  // 2 or fewer vertices: left out silently
                            // Unlike ConvertDXF_2DPOLY, where PolylineLines reports every short
                            // polyline, this filter stops those reports from printing.
                            for (const TDXFPolygon& p : polys)
                                if (p.vertex.size() > 2) usable.push_back(p);
                            return PolylineLines(usable, layer, written, out, nullptr);
                        });
}

unsigned int ConvertDXF_3DFACE(FILE* fid, FILE* outfid, const char* layername) {
    return ConvertLayer(fid, outfid, layername, "NUMERO DE 3DFace: %d\n", DXFRead3DFaces,
                        [](const std::vector<TDXFPolygon>& faces, const char* layer, const std::string& written,
                           std::string& out) { return FaceLines(faces, layer, written, out, nullptr); });
}

unsigned int ConvertDXF_POLYFACEMESH(FILE* fid, FILE* outfid, const char* layername) {
    return ConvertLayer(fid, outfid, layername, "NUMERO DE 3DPolyFaceMesh: %d\n", DXFReadPolyfaceMeshes,
                        [](const std::vector<TDXFPolyfaceMesh>& meshes, const char* layer, const std::string& written,
                           std::string& out) { return MeshLines(meshes, layer, written, out, nullptr); });
}

unsigned int ConvertDXF_2DPOLY(FILE* fid, FILE* outfid, const char* layername) {
    return ConvertLayer(fid, outfid, layername, nullptr, DXFReadLWPolylines,
                        [](const std::vector<TDXFPolygon>& polys, const char* layer, const std::string& written,
                           std::string& out) { return PolylineLines(polys, layer, written, out, nullptr); });
}

unsigned int ConvertDXF_Source(FILE* fid, FILE* outfid, const char* LayerName) {
    return ConvertLayer(fid, outfid, LayerName, nullptr, DXFReadPoints,
                        [](const std::vector<TDXFPolygon>& points, const char* layer, const std::string& written,
                           std::string& out) { return PointLines(points, layer, written, kSourceLine, out); });
}

unsigned int ConvertDXF_Receiver(FILE* fid, FILE* outfid, const char* LayerName) {
    return ConvertLayer(fid, outfid, LayerName, nullptr, DXFReadPoints,
                        [](const std::vector<TDXFPolygon>& points, const char* layer, const std::string& written,
                           std::string& out) { return PointLines(points, layer, written, kReceiverLine, out); });
}

// ---------------------------------------------------------------- whole drawings

int ConvertDXF_RoomFile(const char* input, const char* output, int Poly2D, int Poly3D, int Face3D, int PolyFaceMesh) {
    // Returns 1 only when the file was written. Every refusal returns 0 and writes nothing.
    if (!input || !output || OutputIsInput(input, output)) return 0;
    TDXFDrawing dwg;
    if (!dwg.ReadFile(input)) {
        // A drawing that could not be opened gets no message here. Any other refusal is reported
        // with its reason.
        if (!dwg.error.empty() && dwg.error != "cannot open the file")
            ErrorMessage("DXF drawing %s refused: %s\n", input, dwg.error.c_str());
        return 0;
    }
    dwg.PrintProblems();
    printf("%s", dwg.UnitsNote().c_str());

    // Planes first: the layer section also lists the layers that entities
    // use but the layer table lacks.
    std::string planes;
    std::set<std::string> used;
    if (Poly2D) {
        std::vector<TDXFPolygon> polys;
        DXFReadLWPolylines(dwg, polys);
        // A nullptr layer means every layer, with names mapped for the room file and collected
        // into used.
        PolylineLines(polys, nullptr, "", planes, &used);
    }
    if (Poly3D) {
        std::vector<TDXFPolygon> polys;
        unsigned int count = DXFRead3DPolylines(dwg, polys);
        printf("NUMERO DE 3DPOLY: %d\n", count);
        // A single polyline with 2 or fewer vertices refuses the whole drawing, before anything is
        // written.
        for (const TDXFPolygon& p : polys)
            if (p.vertex.size() <= 2) {
                ErrorMessage("Existem polilinhas com 2 vertices\n");
                return 0;
            }
        PolylineLines(polys, nullptr, "", planes, &used);
    }
    if (Face3D) {
        std::vector<TDXFPolygon> faces;
        printf("NUMERO DE 3DFace: %d\n", DXFRead3DFaces(dwg, faces));
        FaceLines(faces, nullptr, "", planes, &used);
    }
    if (PolyFaceMesh) {
        std::vector<TDXFPolyfaceMesh> meshes;
        printf("NUMERO DE 3DPolyFaceMesh: %d\n", DXFReadPolyfaceMeshes(dwg, meshes));
        MeshLines(meshes, nullptr, "", planes, &used);
    }
    printf("%s", DXFSkippedKindsNote(dwg, {Poly2D != 0, Poly3D != 0, Face3D != 0, PolyFaceMesh != 0}).c_str());

    std::string text = "<LAYERS::PLANE>\n";
    std::set<std::string> listed;
    // Table layers come first, each with DEFAULT_MAT. listed then stops layers that planes use
    // from being added a second time below.
    for (const std::string& layer : DXFReadLayerTable(dwg)) {
        std::string name = DXFRoomLayerName(layer);
        if (!DXFLayerNameIsSafe(name)) {
            printf("DXF layer \"%s\" cannot be written in a configuration file: left out\n", layer.c_str());
            continue;
        }
        text += name + " DEFAULT_MAT\n";
        listed.insert(name);
    }
    // used is a set, so each extra layer appears once, in sorted order.
    for (const std::string& name : used)
        if (!listed.count(name)) {
            printf("DXF layer %s is used by entities but missing from the layer table: added\n", name.c_str());
            text += name + " DEFAULT_MAT\n";
        }
    text += "</LAYERS::PLANE>\n";
    text += "\nNumber_of_vertexes [X Y Z] layername\n<PLANES>\n" + planes + "</PLANES>\n";

    std::vector<TDXFPolygon> points;
    DXFReadPoints(dwg, points);
    text += "Sources section:\nsourceLayer directivity_pattern Gain_dB[62 - 16k]\n<LAYERS::SOURCE>\n"
            "sources OMNI 0 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n\n"
            "X Y Z NRays azim elev SPL_1m source-layer audiofile|NONE (no sound file)\n<SOURCES>\n";
    // Only points on the layer named exactly "sources" become sources, and only those on
    // "receivers" become receivers. Both sections append to the same text.
    unsigned int sources = PointLines(points, "sources", "sources", kSourceLine, text);
    text += "</SOURCES>\n";
    printf("Number of sources imported: %d\n", sources);
    text += "Receivers section:\nreceiverLayer directivity_pattern\n<LAYERS::RECEIVER>\nreceivers OMNI\n"
            "</LAYERS::RECEIVER>\n\n<RECEIVERS>\n";
    unsigned int receivers = PointLines(points, "receivers", "receivers", kReceiverLine, text);
    text += "</RECEIVERS>\n";
    printf("Number of receivers imported: %d\n", receivers);
    // This check comes after the counts are printed, so the counts show even for a refused
    // drawing.
    if (planes.empty()) {
        // A project without planes is no room: refuse it rather than write it.
        ErrorMessage("The drawing %s holds nothing that converts into a plane of the room: nothing written", input);
        return 0;
    }

    TOutputFile out;
    if (!out.Open(output)) return 0;
    // A failed fputs shows up in Commit's ferror check, which then removes the temporary file.
    fputs(text.c_str(), out.fid);
    return out.Commit() ? 1 : 0;
}

void ConvertDXF_LWPolyline(const char* input, const char* output) {
    if (!input || !output || OutputIsInput(input, output)) return;
    TDXFDrawing dwg;
    // When the drawing fails to read, its problems are printed and nothing is written.
    if (!dwg.ReadFile(input)) {
        dwg.PrintProblems();
        return;
    }
    dwg.PrintProblems();
    printf("%s", dwg.UnitsNote().c_str());
    std::vector<TDXFPolygon> polys;
    DXFReadLWPolylines(dwg, polys);
    TOutputFile out;
    if (!out.Open(output)) return;
    for (const TDXFPolygon& p : polys) {
        // Each polyline is written as its vertex count, followed by one line per vertex with its
        // layer and thickness.
        fprintf(out.fid, "%d\n", (int)p.vertex.size());
        for (const TPoint3D& v : p.vertex)
            fprintf(out.fid, "%lf %lf %lf Layer = %s Thickness = %lf\n", v.x, v.y, v.z, p.layer.c_str(), p.thickness);
    }
    out.Commit();
}

void ConvertDXF_Planes(const char* input, const char* output, const TLayer* LayerList, int numLayers, int Poly2D,
                       int Poly3D, int Face3D, int PolyFaceMesh) {
    if (!input || !output || OutputIsInput(input, output)) return;
    // A null list or a negative count is treated as no layers, which gives empty sections.
    if (!LayerList || numLayers < 0) numLayers = 0;
    FILE* fid = utilOpenFile(input, "rt");
    if (!fid) return;
    {
        // This drawing is read only for the unit and skipped-kind notes. It is freed at the end of
        // the block, before the converters read the stream again.
        TDXFDrawing dwg;
        dwg.Read(fid);
        std::vector<std::string> layers;
        for (int k = 0; k < numLayers; k++) layers.push_back(LayerList[k].nome);
        printf("%s", dwg.UnitsNote().c_str());
        printf("%s", DXFSkippedKindsNote(dwg, {Poly2D != 0, Poly3D != 0, Face3D != 0, PolyFaceMesh != 0}, &layers).c_str());
    }
    TOutputFile out;
    if (!out.Open(output)) {
        // fid is a plain FILE that no object owns, so it has to be closed here before returning.
        fclose(fid);
        return;
    }
    fputs("<LAYERS::PLANE>\n", out.fid);
    // Every listed layer is declared as NOT_DEFINED under its blank-free name before any plane is
    // written.
    for (int k = 0; k < numLayers; k++) {
        std::string name = DXFBlankFree(LayerList[k].nome);
        if (DXFLayerNameIsSafe(name))
            fprintf(out.fid, "%s NOT_DEFINED\n", name.c_str());
        else
            printf("DXF layer \"%s\" cannot be written in a configuration file: left out\n", LayerList[k].nome.c_str());
    }
    fputs("</LAYERS::PLANE>\n\n<PLANES>\n", out.fid);
    // Each converter reads the drawing again from fid for one layer and writes straight into the
    // temporary file. The cost therefore grows with the number of layers times the number of
    // enabled kinds.
    for (int k = 0; k < numLayers; k++) {
        const char* name = LayerList[k].nome.c_str();
        if (Poly2D) ConvertDXF_2DPOLY(fid, out.fid, name);
        if (Poly3D) ConvertDXF_3DPOLY(fid, out.fid, name);
        if (Face3D) ConvertDXF_3DFACE(fid, out.fid, name);
        if (PolyFaceMesh) ConvertDXF_POLYFACEMESH(fid, out.fid, name);
    }
    fputs("\n</PLANES>\n", out.fid);
    // The input closes before Commit. A write error from any converter is caught there, and the
    // target is left untouched.
    fclose(fid);
    out.Commit();
}
