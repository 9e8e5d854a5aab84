#ifndef ORVEX_TGENERALDXF_H
#define ORVEX_TGENERALDXF_H

// DXF model import: converts the 3-D polylines, 3-D faces, polyface meshes,
// lightweight polylines and points of an ASCII DXF drawing into sections of
// the project configuration file.
//
// Plane lines have the form of the "<PLANES>" section: "%d " with the vertex
// count, "%1.3f %1.3f %1.3f " per vertex and the layer name with blanks
// replaced by '_'. Converters print one count line per call and entity kind
// on standard output, and one line for each entity that they leave out
// (malformed, or not loadable by the engine).
//
// The per-layer converters take open streams: they rewind the drawing first,
// so that one stream serves successive calls, and write into the caller's
// output stream. The operations that take file names write their output file
// whole or not at all, and refuse to write over their input.

#include <cstdio>
#include <string>

class TPlane;

// One entry of a drawing's layer table.
struct TLayer {
    std::string nome;  // layer name as the drawing writes it
    int cor[3];      // red, green, blue (not set by the DXF import)
};

// Number of layer records of the drawing (0 when it cannot be read).
unsigned int GetDXFNumLayers(const char* inputfile);
// Fills the names of entries 0 .. NumLayers-1 with the first NumLayers layer
// names in file order, whole; entries beyond the drawing's layers get "".
void GetDXFLayerNames(const char* inputfile, TLayer* Layer, unsigned int NumLayers);

// Writes "%d " with the plane's vertex count, "%lf %lf %lf " per vertex and
// "%s\n" with layer unchanged.
void WritePlaneOnFile(FILE* fid, const TPlane& plane, const char* layer);

// Per-layer converters: write the plane lines of the entities of layername
// and return how many lines they wrote.
unsigned int ConvertDXF_3DPOLY(FILE* fid, FILE* outfid, const char* layername);
unsigned int ConvertDXF_3DFACE(FILE* fid, FILE* outfid, const char* layername);
unsigned int ConvertDXF_POLYFACEMESH(FILE* fid, FILE* outfid, const char* layername);
unsigned int ConvertDXF_2DPOLY(FILE* fid, FILE* outfid, const char* layername);

// Point converters: one "<SOURCES>" line
// ("%1.2f %1.2f %1.2f 50000 0 0 94 %s NONE\n") or "<RECEIVERS>" line
// ("%1.2f %1.2f %1.2f 0.4 0 %s\n") per POINT of the layer.
unsigned int ConvertDXF_Source(FILE* fid, FILE* outfid, const char* LayerName);
unsigned int ConvertDXF_Receiver(FILE* fid, FILE* outfid, const char* LayerName);

// Whole-drawing converter: the plane-layer, plane, source and receiver
// sections of a configuration file. Returns 1 when output was written, 0 when
// nothing was written (unreadable drawing, output naming the input, output
// not writable). A 3-D polyline of 2 or fewer vertices with Poly3D set shows
// "Existem polilinhas com 2 vertices\n" and returns 0 without writing the
// output.
int ConvertDXF_RoomFile(const char* input, const char* output, int Poly2D, int Poly3D, int Face3D, int PolyFaceMesh);

// Listing of every lightweight polyline: "%d\n" with its vertex count, then
// one line per vertex, "%lf %lf %lf Layer = %s Thickness = %lf\n".
void ConvertDXF_LWPolyline(const char* input, const char* output);

// Per-layer driver: plane-layer section (material "NOT_DEFINED") and plane
// section of the listed layers.
void ConvertDXF_Planes(const char* input, const char* output, const TLayer* LayerList, int numLayers, int Poly2D,
                       int Poly3D, int Face3D, int PolyFaceMesh);

// Walls and roof of the prism over pbase (N vertices): new_plane holds N
// four-vertex planes (the walls) and one N-vertex plane (the roof at z = Height).
void BuildingFromFlatPlane(const TPlane& pbase, double Height, TPlane* new_plane);
// The same with the roof height Thickness - Elevation.
void BuildingFromFlatPlane(const TPlane& pbase, double Elevation, double Thickness, TPlane* new_plane);

#endif
