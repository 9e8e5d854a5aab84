/*
 * Reads an ASCII DXF drawing as a flat list of records and turns chosen kinds of record into
 * polygons, one-vertex points and polyface meshes with coordinates converted through Metres. Read
 * splits the stream into group code/value pairs. It starts a record at each group 0, tags the
 * record with its section and marks it complete once the next record starts. It then calls
 * ReadUnits to take the drawing unit from the HEADER section. Each DXFRead function walks the
 * records, counts those of its kind, prints why any of them is left out and appends the rest. The
 * outline, triangle, name and line helpers then work on those results.
 */
#include "TDXFDrawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "TGeneral.h"
#include "util.h"

// ---------------------------------------------------------------- numbers

namespace {

// The text between leading and trailing blanks (spaces and tabs).
void TrimBlanks(const std::string& text, const char*& first, const char*& last) {
    first = text.data();
    last = text.data() + text.size();
    while (first < last && (*first == ' ' || *first == '\t')) first++;
    while (last > first && (last[-1] == ' ' || last[-1] == '\t')) last--;
}

std::string Trimmed(const std::string& text) {
    const char *first, *last;
    TrimBlanks(text, first, last);
    return std::string(first, last);
}

}  // namespace

// Accepts the whole trimmed text as one finite number, with a leading '+' that from_chars alone
// refuses. ' +1.5e3 ' gives 1500, while '1.5x', 'inf' or blanks give false and leave value
// untouched.
bool DXFParseDouble(const std::string& text, double& value) {
    const char *first, *last;
    TrimBlanks(text, first, last);
    if (first < last && *first == '+') first++;
    if (first == last) return false;
    double v = 0.0;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Same rules for a long: a number beyond its range fails with result_out_of_range and returns
// false.
bool DXFParseInt(const std::string& text, long& value) {
    const char *first, *last;
    TrimBlanks(text, first, last);
    if (first < last && *first == '+') first++;
    if (first == last) return false;
    long v = 0;
    auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last) return false;
    value = v;
    return true;
}

// ---------------------------------------------------------------- records

bool TDXFEntity::HasMarker(const char* marker) const {
    // Group 100 pairs hold subclass markers; a match anywhere in the record counts, compared
    // without surrounding blanks.
    for (const TDXFPair& p : pairs)
        if (p.code == 100 && Trimmed(p.value) == marker) return true;
    return false;
}

// Only the first pair with the code is found, so GetDouble, GetInt and GetLayer never see later
// duplicates.
const TDXFPair* TDXFEntity::Find(int code) const {
    for (const TDXFPair& p : pairs)
        if (p.code == code) return &p;
    return nullptr;
}

bool TDXFEntity::GetDouble(int code, double& value) const {
    const TDXFPair* p = Find(code);
    return p && DXFParseDouble(p->value, value);
}

bool TDXFEntity::GetInt(int code, long& value) const {
    const TDXFPair* p = Find(code);
    return p && DXFParseInt(p->value, value);
}

bool TDXFEntity::GetLayer(std::string& layer) const {
    // Group 8 holds the layer, returned untrimmed.
    const TDXFPair* p = Find(8);
    if (!p) return false;
    layer = p->value;
    return true;
}

// ---------------------------------------------------------------- units

const TDXFLengthUnit* DXFLengthUnit(long code) {
    // num / den is the length of one unit in metres, e.g. 1 / 1e3 for millimetres and 1200 / 3937
    // for US survey feet. Codes absent here, 0 among them, give nullptr.
    static const TDXFLengthUnit units[] = {
        {1, "inches", 0.0254, 1.0},
        {2, "feet", 0.3048, 1.0},
        {3, "miles", 1609.344, 1.0},
        {4, "millimetres", 1.0, 1e3},
        {5, "centimetres", 1.0, 1e2},
        {6, "metres", 1.0, 1.0},
        {7, "kilometres", 1e3, 1.0},
        {8, "microinches", 0.0254, 1e6},
        {9, "mils", 0.0254, 1e3},
        {10, "yards", 0.9144, 1.0},
        {11, "angstroms", 1.0, 1e10},
        {12, "nanometres", 1.0, 1e9},
        {13, "microns", 1.0, 1e6},
        {14, "decimetres", 1.0, 1e1},
        {15, "decametres", 1e1, 1.0},
        {16, "hectometres", 1e2, 1.0},
        {17, "gigametres", 1e9, 1.0},
        {18, "astronomical units", 149597870700.0, 1.0},
        {19, "light years", 9460730472580800.0, 1.0},
        {20, "parsecs", 3.0856775814913673e16, 1.0},
        {21, "US survey feet", 1200.0, 3937.0},
        {22, "US survey inches", 100.0, 3937.0},
        {23, "US survey yards", 3600.0, 3937.0},
        {24, "US survey miles", 6336000.0, 3937.0},
    };
    for (const TDXFLengthUnit& u : units)
        if (u.code == code) return &u;
    return nullptr;
}

// The value of $INSUNITS: the group 70 that follows its name among the pairs
// of the HEADER section's record.
void TDXFDrawing::ReadUnits() {
    // Defaults: with no $INSUNITS at all the unit code is 0, valid, with factors 1.
    units = 0;
    unitsValid = true;
    unitNum = unitDen = 1.0;
    for (const TDXFEntity& e : entities) {
        if (e.type != "SECTION" || e.pairs.empty() || e.pairs[0].code != 2 || Trimmed(e.pairs[0].value) != "HEADER")
            continue;
        for (size_t k = 0; k < e.pairs.size(); k++) {
            if (e.pairs[k].code != 9 || Trimmed(e.pairs[k].value) != "$INSUNITS") continue;
            long code = 0;
            // A $INSUNITS whose next pair is not a readable group 70 marks the units invalid and
            // keeps the factors at 1.
            unitsValid = k + 1 < e.pairs.size() && e.pairs[k + 1].code == 70 && DXFParseInt(e.pairs[k + 1].value, code);
            if (!unitsValid) return;
            units = code;
            // A code without a table entry is kept in units, but the factors stay 1.
            if (const TDXFLengthUnit* u = DXFLengthUnit(code)) {
                unitNum = u->num;
                unitDen = u->den;
            }
            return;
        }
        // Only the first HEADER section record is searched; without $INSUNITS in it the defaults
        // stay.
        return;
    }
}

std::string TDXFDrawing::UnitsNote() const {
    if (!unitsValid) return "DXF header variable $INSUNITS has no valid value: coordinates taken as metres\n";
    // Unitless (0) and metres (6) need no note.
    if (units == 0 || units == 6) return "";
    const std::string code = "($INSUNITS " + std::to_string(units) + ")";
    if (const TDXFLengthUnit* u = DXFLengthUnit(units))
        return std::string("DXF drawing in ") + u->name + " " + code + ": coordinates converted to metres\n";
    return "DXF drawing units " + code + " are no length unit: coordinates taken as metres\n";
}

// ---------------------------------------------------------------- drawing

namespace {

// Shortened copy of a line for a message.
std::string Excerpt(const std::string& text) {
    // At most 40 characters plus '...'. Control characters show as '?' so the message stays on one
    // line.
    std::string s = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    for (char& c : s)
        if ((unsigned char)c < 0x20) c = '?';
    return s;
}

bool IsBlank(const std::string& text) {
    for (char c : text)
        if (c != ' ' && c != '\t') return false;
    return true;
}

}  // namespace

bool TDXFDrawing::Read(FILE* fid) {
    entities.clear();
    truncated = false;
    error.clear();
    // ReadUnits on the emptied list resets the units to their defaults, so a refused stream keeps
    // no earlier drawing's units.
    ReadUnits();
    if (!fid) {
        error = "no input stream";
        return false;
    }
    // Reading always starts at the beginning of the stream, whatever was read from it before.
    rewind(fid);

    std::string codeLine, valueLine, section;
    unsigned long lineNo = 0;
    bool ended = false;  // a "0 EOF" pair was read
    while (!ended && utilReadLine(fid, codeLine)) {
        lineNo++;
        // The byte order mark is only stripped before the very first group code.
        if (lineNo == 1 && codeLine.compare(0, 3, "\xEF\xBB\xBF") == 0) codeLine.erase(0, 3);  // UTF-8 mark
        long code = 0;
        // Group codes must be integers from -32768 to 32767. Anything else refuses the whole
        // stream, unless it begins a run of blank lines that lasts to the end.
        if (!DXFParseInt(codeLine, code) || code < -32768 || code > 32767) {
            if (IsBlank(codeLine)) {
                // Blank lines at the very end of a file are tolerated.
                bool onlyBlanks = true;
                while (onlyBlanks && utilReadLine(fid, codeLine)) onlyBlanks = IsBlank(codeLine);
                if (onlyBlanks) break;
            }
            error = "line " + std::to_string(lineNo) + ": group code expected, found \"" + Excerpt(codeLine) +
                    "\" (not an ASCII DXF drawing)";
            entities.clear();
            return false;
        }
        if (!utilReadLine(fid, valueLine)) {
            truncated = true;  // a group code without its value
            break;
        }
        lineNo++;
        // Group 0 starts a new record, which completes the one before it.
        if (code == 0) {
            if (!entities.empty()) entities.back().complete = true;
            TDXFEntity e;
            e.type = Trimmed(valueLine);
            // ENDSEC clears the section before it is stored, so the end marker itself belongs to
            // no section.
            if (e.type == "ENDSEC") section.clear();
            e.section = section;
            e.line = lineNo;
            e.complete = false;
            // EOF ends the loop; anything after it is never read.
            if (e.type == "EOF") {
                e.complete = true;
                ended = true;
            }
            entities.push_back(std::move(e));
        } else if (!entities.empty()) {
            TDXFEntity& e = entities.back();
            // Only a group 2 as the SECTION record's first pair names the section. The header
            // variables stay pairs of that SECTION record, since the header holds no group 0
            // before ENDSEC; ReadUnits relies on this.
            if (e.type == "SECTION" && code == 2 && e.pairs.empty()) section = Trimmed(valueLine);
            e.pairs.push_back(TDXFPair{(int)code, valueLine, lineNo});
        }
    }
    // The last record is complete only when the file closes it; the end
    // marker of a section is complete by itself.
    if (!entities.empty() && !entities.back().complete) {
        if (entities.back().type == "ENDSEC")
            entities.back().complete = true;
        else
            truncated = true;
    }
    // A read error discards every record, even when some were read.
    if (ferror(fid)) {
        error = "read error";
        entities.clear();
        return false;
    }
    // Read again now that the HEADER record exists.
    ReadUnits();
    return true;
}

bool TDXFDrawing::ReadFile(const char* fileName) {
    FILE* fid = utilOpenFile(fileName, "rt");
    if (!fid) {
        entities.clear();
        error = "cannot open the file";
        return false;
    }
    bool ok = Read(fid);
    fclose(fid);
    return ok;
}

void TDXFDrawing::PrintProblems() const {
    if (!error.empty()) printf("DXF drawing refused: %s\n", error.c_str());
    if (truncated) printf("DXF drawing ends early (truncated file?): the record at its end is left out\n");
}

// ---------------------------------------------------------------- entity readers

namespace {

void LeaveOut(const TDXFEntity& e, const std::string& why) {
    // The line printed is the one of the record's group 0 value, which Read stores in e.line.
    printf("DXF %s at line %lu left out: %s\n", e.type.c_str(), e.line, why.c_str());
}

// Reads the point of groups codeX, codeX + 10, codeX + 20 in metres; a
// missing z is 0.
bool GetPoint(const TDXFDrawing& dwg, const TDXFEntity& e, int codeX, TPoint3D& p, std::string& why) {
    // z is optional, but when group codeX + 20 is present it must parse. codeX = 10 reads groups
    // 10, 20 and 30; p is untouched on failure.
    double x, y, z = 0.0;
    if (!e.GetDouble(codeX, x) || !e.GetDouble(codeX + 10, y) ||
        (e.Find(codeX + 20) && !e.GetDouble(codeX + 20, z))) {
        why = "group " + std::to_string(codeX) + "/" + std::to_string(codeX + 10) + "/" +
              std::to_string(codeX + 20) + " missing or not a number";
        return false;
    }
    p.Set(dwg.Metres(x), dwg.Metres(y), dwg.Metres(z));
    return true;
}

bool InEntities(const TDXFEntity& e) { return e.section == "ENTITIES"; }

// The VERTEX records of the POLYLINE at index i, up to its SEQEND.
bool GatherVertices(const TDXFDrawing& dwg, size_t i, std::vector<const TDXFEntity*>& verts, std::string& why) {
    verts.clear();
    // Vertices must follow the POLYLINE directly and end at a SEQEND; a POLYLINE with none gives
    // an empty list. Every vertex must be complete, while the SEQEND itself is not checked.
    size_t j = i + 1;
    while (j < dwg.entities.size() && dwg.entities[j].type == "VERTEX") verts.push_back(&dwg.entities[j++]);
    if (j >= dwg.entities.size() || dwg.entities[j].type != "SEQEND") {
        why = "no SEQEND after its vertices";
        return false;
    }
    for (const TDXFEntity* v : verts)
        if (!v->complete) {
            why = "incomplete vertex";
            return false;
        }
    return true;
}

}  // namespace

// The returned count covers every 3-D polyline in ENTITIES, including those left out and reported.
unsigned int DXFRead3DPolylines(const TDXFDrawing& dwg, std::vector<TDXFPolygon>& out) {
    unsigned int count = 0;
    std::vector<const TDXFEntity*> verts;
    for (size_t i = 0; i < dwg.entities.size(); i++) {
        const TDXFEntity& e = dwg.entities[i];
        if (e.type != "POLYLINE" || !InEntities(e) || !e.HasMarker("AcDb3dPolyline")) continue;
        count++;
        std::string why;
        if (!GatherVertices(dwg, i, verts, why)) {
            LeaveOut(e, why);
            continue;
        }
        TDXFPolygon poly;
        poly.line = e.line;
        // The polyline's own layer is only the fallback when no vertex has one.
        bool haveLayer = e.GetLayer(poly.layer);
        for (const TDXFEntity* v : verts) {
            TPoint3D p;
            if (!v->HasMarker("AcDb3dPolylineVertex")) {
                why = "vertex at line " + std::to_string(v->line) + " is not a 3-D polyline vertex";
                break;
            }
            if (!GetPoint(dwg, *v, 10, p, why)) {
                why = "vertex at line " + std::to_string(v->line) + ": " + why;
                break;
            }
            poly.vertex.push_back(p);
            // The layer that decides is that of the last vertex.
            std::string layer;
            if (v->GetLayer(layer)) {
                poly.layer = layer;
                haveLayer = true;
            }
        }
        // A layer on the polyline or on any vertex is required.
        if (why.empty() && !haveLayer) why = "no layer";
        if (!why.empty()) {
            LeaveOut(e, why);
            continue;
        }
        out.push_back(std::move(poly));
    }
    return count;
}

// Counts every 3DFACE in ENTITIES, including those left out.
unsigned int DXFRead3DFaces(const TDXFDrawing& dwg, std::vector<TDXFPolygon>& out) {
    unsigned int count = 0;
    for (const TDXFEntity& e : dwg.entities) {
        if (e.type != "3DFACE" || !InEntities(e)) continue;
        count++;
        if (!e.complete) {
            LeaveOut(e, "the file ends inside it");
            continue;
        }
        if (!e.HasMarker("AcDbFace")) {
            LeaveOut(e, "no AcDbFace subclass marker (drawings without subclass markers are not read)");
            continue;
        }
        TDXFPolygon face;
        face.line = e.line;
        std::string why;
        if (!e.GetLayer(face.layer)) why = "no layer";
        // All four corners (groups 10-13, 20-23, 30-33) are required, so every face gets four
        // vertices. A face whose file repeats a corner keeps the repetition.
        for (int k = 0; k < 4 && why.empty(); k++) {
            TPoint3D p;
            if (GetPoint(dwg, e, 10 + k, p, why)) face.vertex.push_back(p);
        }
        if (!why.empty()) {
            LeaveOut(e, why);
            continue;
        }
        out.push_back(std::move(face));
    }
    return count;
}

unsigned int DXFReadPolyfaceMeshes(const TDXFDrawing& dwg, std::vector<TDXFPolyfaceMesh>& out) {
    unsigned int count = 0;
    std::vector<const TDXFEntity*> verts;
    for (size_t i = 0; i < dwg.entities.size(); i++) {
        const TDXFEntity& e = dwg.entities[i];
        if (e.type != "POLYLINE" || !InEntities(e) || !e.HasMarker("AcDbPolyFaceMesh")) continue;
        count++;
        std::string why;
        long nv = 0, nt = 0;
        // Groups 71 and 72 on the POLYLINE announce the vertex and face counts that the records
        // must match exactly.
        if (!e.GetInt(71, nv) || !e.GetInt(72, nt)) {
            LeaveOut(e, "vertex count (group 71) or face count (group 72) missing or not a number");
            continue;
        }
        if (!GatherVertices(dwg, i, verts, why)) {
            LeaveOut(e, why);
            continue;
        }
        TDXFPolyfaceMesh mesh;
        mesh.line = e.line;
        bool haveLayer = e.GetLayer(mesh.layer);
        bool firstVertex = true;
        for (const TDXFEntity* v : verts) {
            // The layer that decides is that of the first vertex.
            std::string layer;
            // Only the first vertex record, mesh vertex or face record alike, can replace the
            // polyline's layer.
            if (firstVertex && v->GetLayer(layer)) {
                mesh.layer = layer;
                haveLayer = true;
            }
            firstVertex = false;
            // Records are told apart by marker: mesh vertices carry coordinates, face records
            // carry vertex numbers.
            if (v->HasMarker("AcDbPolyFaceMeshVertex")) {
                TPoint3D p;
                if (!GetPoint(dwg, *v, 10, p, why)) break;
                mesh.vertex.push_back(p);
            } else if (v->HasMarker("AcDbFaceRecord")) {
                std::vector<long> face;
                // Groups 71 to 73 are required; a missing or zero group 74 ends the face at three
                // numbers. Example: 71 = 1, 72 = 2, 73 = -3 and no 74 give {1, 2, -3}. A zero in
                // 71 to 73 is kept here and refused by the range check below.
                for (int code = 71; code <= 74 && why.empty(); code++) {
                    long n = 0;
                    const TDXFPair* pair = v->Find(code);
                    if (!pair && code == 74) break;
                    if (!pair || !DXFParseInt(pair->value, n))
                        why = "face record at line " + std::to_string(v->line) + ": group " + std::to_string(code) +
                              " missing or not a number";
                    else if (n == 0 && code == 74)
                        break;
                    else
                        face.push_back(n);
                }
                if (!why.empty()) break;
                mesh.face.push_back(face);
            } else {
                why = "vertex at line " + std::to_string(v->line) + " is neither a mesh vertex nor a face record";
                break;
            }
        }
        // A header of 4 vertices with only 3 mesh vertex records is refused, even if the faces
        // name no fourth vertex.
        if (why.empty() && (long)mesh.vertex.size() != nv)
            why = "header announces " + std::to_string(nv) + " vertices, the mesh has " +
                  std::to_string(mesh.vertex.size());
        if (why.empty() && (long)mesh.face.size() != nt)
            why = "header announces " + std::to_string(nt) + " faces, the mesh has " + std::to_string(mesh.face.size());
        if (why.empty() && mesh.vertex.size() < 3) why = "fewer than 3 vertices";
        if (why.empty() && mesh.face.empty()) why = "no faces";
        if (why.empty() && !haveLayer) why = "no layer";
        // nv is at least 3 here: -nv cannot overflow, where the magnitude of
        // the most negative number would.
        for (size_t f = 0; f < mesh.face.size() && why.empty(); f++)
            for (long n : mesh.face[f])
                if (n == 0 || n < -nv || n > nv) {
                    // A number n is accepted when 1 <= |n| <= nv; the sign is kept for
                    // DXFTracePolyfaceOutline. Faces are reported counting from 1 in record order.
                    why = "face " + std::to_string(f + 1) + " names vertex " + std::to_string(n) + " of 1 to " +
                          std::to_string(nv);
                    break;
                }
        if (!why.empty()) {
            LeaveOut(e, why);
            continue;
        }
        out.push_back(std::move(mesh));
    }
    return count;
}

// POINT records are read in any section, not only ENTITIES; each becomes a one-vertex polygon.
unsigned int DXFReadPoints(const TDXFDrawing& dwg, std::vector<TDXFPolygon>& out) {
    unsigned int count = 0;
    for (const TDXFEntity& e : dwg.entities) {
        if (e.type != "POINT") continue;
        count++;
        std::string why;
        TDXFPolygon point;
        point.line = e.line;
        TPoint3D p;
        if (!e.complete)
            why = "the file ends inside it";
        else if (!e.HasMarker("AcDbPoint"))
            why = "no AcDbPoint subclass marker (drawings without subclass markers are not read)";
        else if (!e.GetLayer(point.layer))
            why = "no layer";
        else
            GetPoint(dwg, e, 10, p, why);
        if (!why.empty()) {
            LeaveOut(e, why);
            continue;
        }
        point.vertex.push_back(p);
        out.push_back(std::move(point));
    }
    return count;
}

// LWPOLYLINE records are read in any section.
unsigned int DXFReadLWPolylines(const TDXFDrawing& dwg, std::vector<TDXFPolygon>& out) {
    unsigned int count = 0;
    for (const TDXFEntity& e : dwg.entities) {
        if (e.type != "LWPOLYLINE") continue;
        count++;
        std::string why;
        TDXFPolygon poly;
        poly.line = e.line;
        long announced = -1;
        double elevation = 0.0, x = 0.0;
        bool haveX = false, inPolyline = false;
        std::vector<std::pair<double, double>> xy;
        if (!e.complete) why = "the file ends inside it";
        if (why.empty() && !e.GetLayer(poly.layer)) why = "no layer";
        if (why.empty() && !e.HasMarker("AcDbPolyline")) why = "no AcDbPolyline subclass marker";
        // Only pairs after an AcDbPolyline marker and before any other marker are read. A vertex
        // is a group 10 followed by its group 20, so two 10s in a row, or a 20 without a 10,
        // refuse the record.
        for (size_t k = 0; k < e.pairs.size() && why.empty(); k++) {
            const TDXFPair& p = e.pairs[k];
            if (p.code == 100) {
                inPolyline = Trimmed(p.value) == "AcDbPolyline";
                continue;
            }
            if (!inPolyline) continue;
            bool ok = true;
            double v = 0.0;
            switch (p.code) {
                // A repeated group 90 keeps the last value; a negative one refuses the record.
                case 90: ok = DXFParseInt(p.value, announced) && announced >= 0; break;
                case 38: ok = DXFParseDouble(p.value, elevation); break;
                case 39: ok = DXFParseDouble(p.value, poly.thickness); break;
                case 10:
                    ok = !haveX && DXFParseDouble(p.value, x);
                    haveX = ok;
                    break;
                case 20:
                    ok = haveX && DXFParseDouble(p.value, v);
                    if (ok) xy.emplace_back(x, v);
                    haveX = false;
                    break;
                default: break;  // widths, bulges, flags: not used
            }
            if (!ok) why = "group " + std::to_string(p.code) + " at line " + std::to_string(p.line) + " is not valid here";
        }
        if (why.empty() && haveX) why = "a vertex without its y (group 20)";
        if (why.empty() && announced < 0) why = "no vertex count (group 90)";
        // Example: a count of 4 with three coordinate pairs is refused.
        if (why.empty() && (size_t)announced != xy.size())
            why = "announces " + std::to_string(announced) + " vertices, has " + std::to_string(xy.size());
        if (why.empty() && xy.empty()) why = "no vertices";
        if (!why.empty()) {
            LeaveOut(e, why);
            continue;
        }
        // A lightweight polyline lies in the plane z = elevation.
        for (auto& v : xy)
            poly.vertex.push_back(TPoint3D::Make(dwg.Metres(v.first), dwg.Metres(v.second), dwg.Metres(elevation)));
        // Thickness is read in drawing units and converted like the coordinates.
        poly.thickness = dwg.Metres(poly.thickness);
        out.push_back(std::move(poly));
    }
    return count;
}

// Any record with a layer table record marker counts, whatever its section. Names are taken
// untrimmed and duplicates are kept.
std::vector<std::string> DXFReadLayerTable(const TDXFDrawing& dwg) {
    std::vector<std::string> names;
    for (const TDXFEntity& e : dwg.entities) {
        if (!e.HasMarker("AcDbLayerTableRecord")) continue;
        const TDXFPair* name = e.Find(2);
        if (!name) {
            LeaveOut(e, "layer record without a name (group 2)");
            continue;
        }
        names.push_back(name->value);
    }
    return names;
}

std::vector<std::string> DXFReadLayerNames(const TDXFDrawing& dwg) {
    // Table names come first, then layers used by ENTITIES records or by POINTs, in order of first
    // use and each added once.
    std::vector<std::string> names = DXFReadLayerTable(dwg);
    for (const TDXFEntity& e : dwg.entities) {
        std::string layer;
        if (!(InEntities(e) || e.type == "POINT") || !e.GetLayer(layer)) continue;
        if (std::find(names.begin(), names.end(), layer) == names.end()) names.push_back(layer);
    }
    return names;
}

// ---------------------------------------------------------------- what is not converted

std::string DXFSkippedKindsNote(const TDXFDrawing& dwg, const TDXFPlaneKinds& kinds,
                                const std::vector<std::string>* layers) {
    // Counts, per kind, the ENTITIES records that no enabled reader takes. With layers given, only
    // records on one of those layers count, and records without a layer drop out.
    std::vector<std::pair<std::string, unsigned long>> skipped;  // in order of first appearance
    for (const TDXFEntity& e : dwg.entities) {
        // Points and the parts of a POLYLINE are never counted on their own.
        if (!InEntities(e) || e.type == "POINT" || e.type == "VERTEX" || e.type == "SEQEND") continue;
        if (layers) {
            std::string layer;
            if (!e.GetLayer(layer) || std::find(layers->begin(), layers->end(), layer) == layers->end()) continue;
        }
        std::string kind = e.type;
        if (e.type == "3DFACE") {
            if (kinds.face3D) continue;
        } else if (e.type == "LWPOLYLINE") {
            if (kinds.poly2D) continue;
        } else if (e.type == "POLYLINE") {
            // POLYLINE is split by marker: polygon meshes and 2-D polylines are always counted,
            // since no flag covers them.
            if (e.HasMarker("AcDb3dPolyline")) {
                if (kinds.poly3D) continue;
                kind += " (3-D)";
            } else if (e.HasMarker("AcDbPolyFaceMesh")) {
                if (kinds.polyFaceMesh) continue;
                kind += " (polyface mesh)";
            } else if (e.HasMarker("AcDbPolygonMesh")) {
                kind += " (polygon mesh)";
            } else {
                kind += " (2-D)";
            }
        } else if (e.type == "INSERT") {
            kind += " (block reference)";
        }
        auto it = std::find_if(skipped.begin(), skipped.end(), [&](const auto& k) { return k.first == kind; });
        if (it == skipped.end())
            skipped.emplace_back(kind, 1);
        else
            it->second++;
    }
    if (skipped.empty()) return "";
    std::string note = "DXF entities not converted:";
    for (size_t k = 0; k < skipped.size(); k++)
        note += (k ? ", " : " ") + std::to_string(skipped[k].second) + " " + skipped[k].first;
    return note + "\n";
}

// ---------------------------------------------------------------- polyface outline

TDXFOutline DXFTracePolyfaceOutline(const TDXFPolyfaceMesh& mesh, std::vector<long>& outline) {
    // Expects a mesh that DXFReadPolyfaceMeshes accepted. Without a dead end the outline lists nv
    // vertex numbers; a dead end returns the part traced so far.
    outline.clear();
    const size_t nv = mesh.vertex.size();
    // The visible edge that leaves each vertex: the first face (in face order,
    // then position order) that holds the vertex number with a positive sign.
    // Built once, so that tracing costs one step per vertex.
    std::vector<long> next(nv + 1, 0);
    long start = 0;
    for (const std::vector<long>& face : mesh.face)
        for (size_t i = 0; i < face.size(); i++) {
            long n = face[i];
            // Skips invisible edges (negative numbers), numbers out of range and vertices that
            // already have an edge.
            if (n <= 0 || (size_t)n > nv || next[(size_t)n] != 0) continue;
            long m = face[(i + 1) % face.size()];
            if (m < -(long)nv || m > (long)nv) continue;  // only checked meshes get here
            next[(size_t)n] = std::labs(m);
            if (start == 0) start = n;
        }
    // No face has a visible edge at all.
    if (start == 0) return DXF_OUTLINE_FAILED;
    outline.push_back(start);
    std::vector<bool> visited(nv + 1, false);
    visited[(size_t)start] = true;
    bool hole = false;
    // nv - 1 steps after the start. Faces (1, 2, -3) and (3, 4, -1) give 1→2, 2→3, 3→4 and 4→1, so
    // from 1 the trace reads 1, 2, 3, 4 and returns DXF_OUTLINE_POLYGON.
    for (size_t v = 1; v < nv; v++) {
        long n = next[(size_t)outline[v - 1]];
        // A vertex without a visible outgoing edge ends the trace: after a loop it counts as a
        // hole, otherwise as a failure.
        if (n == 0) return hole ? DXF_OUTLINE_HOLE : DXF_OUTLINE_FAILED;
        // Coming back to a vertex already passed: the visible edges form a
        // loop that leaves vertices out (an opening, or an inner vertex).
        if (visited[(size_t)n]) hole = true;
        visited[(size_t)n] = true;
        outline.push_back(n);
    }
    return hole ? DXF_OUTLINE_HOLE : DXF_OUTLINE_POLYGON;
}

// Fans each face from its first number: (1, 2, 3, 4) gives triangles 1-2-3 and 1-3-4, a face of k
// numbers gives k - 2, and one of two gives none. Signs are dropped and numbers count from 1, so
// out-of-range numbers must already be refused.
std::vector<std::vector<TPoint3D>> DXFPolyfaceTriangles(const TDXFPolyfaceMesh& mesh) {
    std::vector<std::vector<TPoint3D>> tri;
    for (const std::vector<long>& face : mesh.face)
        for (size_t k = 2; k < face.size(); k++)
            tri.push_back({mesh.vertex[(size_t)std::labs(face[0]) - 1], mesh.vertex[(size_t)std::labs(face[k - 1]) - 1],
                           mesh.vertex[(size_t)std::labs(face[k]) - 1]});
    return tri;
}

// ---------------------------------------------------------------- names and lines

std::string DXFBlankFree(const std::string& name) {
    // RemoveSpaces works in place through a char pointer, hence the writable, NUL-terminated copy.
    std::vector<char> s(name.begin(), name.end());
    s.push_back('\0');
    RemoveSpaces(s.data());
    return std::string(s.data(), name.size());
}

// Layer 0 is renamed to Default before blanks are removed.
std::string DXFRoomLayerName(const std::string& name) { return DXFBlankFree(name == "0" ? "Default" : name); }

bool DXFLayerNameIsSafe(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        unsigned char u = (unsigned char)c;
        // Refuses angle brackets, control characters and DEL; bytes from 0x80 up pass.
        if (c == '<' || c == '>' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

std::string DXFPlaneLine(const std::vector<TPoint3D>& vertex, const std::string& layer) {
    // Vertex count, then x y z of each vertex with three decimals, then the layer. Vertices (1, 2,
    // 0) and (3, 4, 0.5) on layer A give '2 1.000 2.000 0.000 3.000 4.000 0.500 A' and a newline.
    std::string line = std::to_string(vertex.size()) + " ";
    std::vector<char> buf(64);
    for (const TPoint3D& p : vertex) {
        int n = snprintf(buf.data(), buf.size(), "%1.3f %1.3f %1.3f ", p.x, p.y, p.z);
        // snprintf returns the length it needed, so a larger buffer and a second call take
        // coordinates whose text passes 64 characters.
        if (n >= (int)buf.size()) {
            buf.resize((size_t)n + 1);
            snprintf(buf.data(), buf.size(), "%1.3f %1.3f %1.3f ", p.x, p.y, p.z);
        }
        line += buf.data();
    }
    return line + layer + "\n";
}
