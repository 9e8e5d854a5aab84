#ifndef ORVEX_TDXFDRAWING_H
#define ORVEX_TDXFDRAWING_H

// Reading of ASCII DXF drawings: the file is read as pairs of a group-code
// line and a value line, grouped into records that each start at a group 0
// pair (entities, table records, section markers). The entity readers below
// turn the records that the model import uses into plain point lists. Every
// record that is malformed (missing or non-numeric values, counts that do not
// match, vertex numbers out of range, a file that ends inside it) is reported
// on standard output and left out; nothing in a drawing can make a reader
// crash, overflow or loop forever.

#include <cstdio>
#include <string>
#include <vector>

#include "TPoint3D.h"

// One group of a drawing: its code and its value line (line end removed).
struct TDXFPair {
    int code;
    std::string value;
    unsigned long line;  // 1-based line number of the value line
};

// One record: the pairs from a group 0 pair up to the next one.
struct TDXFEntity {
    std::string type;       // value of the group 0 pair ("3DFACE", "VERTEX", ...)
    std::string section;    // name of the section it lies in ("" outside any)
    unsigned long line;     // line number of its type line
    bool complete;          // false when the file ended inside it
    std::vector<TDXFPair> pairs;  // the pairs after the group 0 pair

    // True when one of its group 100 pairs (subclass markers) is marker.
    bool HasMarker(const char* marker) const;
    // First pair of the code, or nullptr.
    const TDXFPair* Find(int code) const;
    // Value of the first pair of the code read as a number; false when the
    // pair is missing or its value is not a (finite) number.
    bool GetDouble(int code, double& value) const;
    bool GetInt(int code, long& value) const;
    // Layer name (group 8); false when the record has none.
    bool GetLayer(std::string& layer) const;
};

// A length unit of the header variable $INSUNITS: one drawing unit is
// num / den metres (a quotient, so that the metric units convert exactly).
struct TDXFLengthUnit {
    long code;
    const char* name;  // plural: "millimetres"
    double num, den;
};
// The unit of a code; nullptr for 0 (unitless) and for codes that name no
// length unit.
const TDXFLengthUnit* DXFLengthUnit(long code);

// A whole drawing read into records.
class TDXFDrawing {
public:
    std::vector<TDXFEntity> entities;
    bool truncated = false;   // the file ended inside a record or a pair
    std::string error;        // why Read refused the file
    // Drawing units ($INSUNITS of the HEADER section; 0 when it names none).
    // The entity readers below give every length in metres: coordinates of
    // a drawing in another length unit are converted, those of a unitless
    // drawing, or of one whose code names no length unit, taken as they stand.
    long units = 0;
    bool unitsValid = true;   // false: $INSUNITS without an integer value
    double Metres(double length) const { return length * unitNum / unitDen; }
    // One line (with its line end) telling how the coordinates were taken,
    // or "" for a drawing in metres or without units.
    std::string UnitsNote() const;

    // Rewinds fid and reads the whole stream. Returns false, with the reason
    // in error, when the file is not an ASCII DXF drawing (a group-code line
    // that is not an integer); a file that ends early is read up to its end
    // and marked truncated.
    bool Read(FILE* fid);
    // Opens and reads a file ("rt"); false when it cannot be opened or read.
    bool ReadFile(const char* fileName);
    // Prints the reason of a refusal, or the truncation warning, on standard output.
    void PrintProblems() const;

private:
    double unitNum = 1.0, unitDen = 1.0;
    void ReadUnits();
};

// Strict number parsing in the "C" format: leading and trailing blanks are
// allowed, anything else that is not part of the number is refused.
bool DXFParseDouble(const std::string& text, double& value);
bool DXFParseInt(const std::string& text, long& value);

// A polygon (or a point, or a listing entry) taken from one entity.
struct TDXFPolygon {
    std::string layer;
    std::vector<TPoint3D> vertex;
    unsigned long line;        // line of the entity in the drawing
    double thickness = 0.0;    // lightweight polylines: group 39
};

// A polyface mesh: vertices and faces of 3 or 4 signed 1-based vertex numbers
// (a negative number marks the edge that starts at that vertex as invisible).
struct TDXFPolyfaceMesh {
    std::string layer;
    std::vector<TPoint3D> vertex;
    std::vector<std::vector<long>> face;
    unsigned long line;
};

// Entity readers. Each returns the number of entities of its kind found (the
// count that the converters print) and appends the usable ones to out.
// 3-D polylines, 3-D faces and polyface meshes are taken from the ENTITIES
// section only; points and lightweight polylines from the whole drawing.
//
// 3-D polylines: every well-formed polyline, whatever its vertex count (the
// callers decide about those with 2 or fewer); its layer is that of its last
// vertex.
unsigned int DXFRead3DPolylines(const TDXFDrawing& dwg, std::vector<TDXFPolygon>& out);
// 3-D faces: the four corners in order, uncleaned.
unsigned int DXFRead3DFaces(const TDXFDrawing& dwg, std::vector<TDXFPolygon>& out);
// Polyface meshes: layer of the first vertex, vertices and faces checked.
unsigned int DXFReadPolyfaceMeshes(const TDXFDrawing& dwg, std::vector<TDXFPolyfaceMesh>& out);
// POINT entities: one vertex each.
unsigned int DXFReadPoints(const TDXFDrawing& dwg, std::vector<TDXFPolygon>& out);
// Lightweight polylines: the vertices (x, y, elevation) and the thickness.
unsigned int DXFReadLWPolylines(const TDXFDrawing& dwg, std::vector<TDXFPolygon>& out);
// Names of the layer table records, in file order.
std::vector<std::string> DXFReadLayerTable(const TDXFDrawing& dwg);
// Every layer the drawing names: those of its layer table in file order,
// then those that entities use without the table listing them (entities of
// the ENTITIES section and POINTs, whose layers the converters read), in
// order of first use.
std::vector<std::string> DXFReadLayerNames(const TDXFDrawing& dwg);

// Entity kinds that a conversion turns into planes: lightweight polylines,
// 3-D polylines, 3-D faces and polyface meshes.
struct TDXFPlaneKinds {
    bool poly2D, poly3D, face3D, polyFaceMesh;
};
// One line (with its line end) naming each kind of entity of the ENTITIES
// section that a conversion of these kinds leaves out, with how many of it,
// in order of first appearance ("DXF entities not converted: 2 INSERT (block
// reference), 1 MESH"); "" when nothing is left out. Points (sources and
// receivers) and the vertices and ends of polylines are not counted; with
// layers, only the entities on one of those layers are.
std::string DXFSkippedKindsNote(const TDXFDrawing& dwg, const TDXFPlaneKinds& kinds,
                                const std::vector<std::string>* layers = nullptr);

// Outline of a polyface mesh traced along its visible edges. Both functions
// below take meshes as DXFReadPolyfaceMeshes returns them (vertex numbers
// checked to lie in 1 .. vertex count).
enum TDXFOutline {
    DXF_OUTLINE_POLYGON,    // outline holds all vertices in tracing order
    DXF_OUTLINE_HOLE,       // the visible edges closed a loop early: write the faces
    DXF_OUTLINE_FAILED      // no visible edge to start from or to go on with
};
TDXFOutline DXFTracePolyfaceOutline(const TDXFPolyfaceMesh& mesh, std::vector<long>& outline);
// The faces of a mesh as triangles (a four-sided face gives two).
std::vector<std::vector<TPoint3D>> DXFPolyfaceTriangles(const TDXFPolyfaceMesh& mesh);

// Cleans a polygon as a plane does (TPlane::CheckForErrors: repeated vertices
// and vertices exactly in line with their neighbours removed); false when
// fewer than 3 vertices remain.
bool DXFCleanPolygon(std::vector<TPoint3D>& vertex);

// Layer names as the configuration file writes them.
std::string DXFBlankFree(const std::string& name);           // ' ' -> '_'
std::string DXFRoomLayerName(const std::string& name);       // "0" -> "Default", then blank-free
// True when a (blank-free) name can stand as one item of a configuration
// line: not empty, no '<', '>' (section tags) and no control characters.
bool DXFLayerNameIsSafe(const std::string& name);

// One line of the "<PLANES>" section: "%d ", "%1.3f %1.3f %1.3f " per vertex, "%s\n".
std::string DXFPlaneLine(const std::vector<TPoint3D>& vertex, const std::string& layer);

#endif
