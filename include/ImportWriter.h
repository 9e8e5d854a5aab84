#ifndef ORVEX_IMPORTWRITER_H
#define ORVEX_IMPORTWRITER_H

// The project file of the desktop's DXF import: the default settings, the
// material "DEFAULT_MAT", and the layers, sources, receivers and planes of
// the drawing's layers chosen for each role. Layer names are written in
// their blank-free form (' ' -> '_'); the converters look the entities up by
// the drawing's own names.

#include <string>
#include <vector>

struct ImportChoice {
    // Layer names as the drawing writes them, in list order.
    std::vector<std::string> sourceLayers;
    std::vector<std::string> receiverLayers;
    std::vector<std::string> planeLayers;
    // Entity kinds converted into planes.
    bool poly3D = true;
    bool face3D = true;
    bool polyFaceMesh = true;
    // The file becomes a project of its own (true) or is appended to the
    // open one: a new project needs planes, an append something to add.
    bool newProject = true;
};

// Names of the drawing's layers: its layer table in file order, then the
// layers that entities use without the table listing them. False, with the
// reason in error, when the file cannot be opened or is no ASCII DXF drawing.
bool ReadImportLayers(const std::string& drawing, std::vector<std::string>& names, std::string& error);

// Colour of plane layer n of N: R = 100 + 155n/N, G = 10 + 245n/N, B = 100
// (integer quotients).
void ImportLayerColour(unsigned int n, unsigned int N, int rgb[3]);

// Why the choice cannot be written ("" when it can): a name that cannot
// stand in a configuration line, or two layers of one role whose blank-free
// names are equal ("Wall A" and "Wall_A"), which would merge them into one
// layer of the project.
std::string ImportChoiceProblem(const ImportChoice& choice);

// What an import wrote: plane, source and receiver lines.
struct ImportCounts {
    unsigned int planes = 0, sources = 0, receivers = 0;
};

// Writes the project file at output (emptied first). False, with the reason
// in error, when the choice has a problem, the drawing cannot be read or the
// file could not be written whole. counts, when given, receives what was
// written.
bool WriteImportProject(const std::string& drawing, const std::string& output, const ImportChoice& choice,
                        std::string& error, ImportCounts* counts = nullptr);

// Why a written import is not to be used ("" when it is): a new project
// without a plane, an append that adds nothing.
std::string ImportYieldProblem(const ImportChoice& choice, const ImportCounts& counts);

#endif
