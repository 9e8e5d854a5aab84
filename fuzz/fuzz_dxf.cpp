// The DXF reader and the converter to a project's sections.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "TDXFDrawing.h"
#include "TGeneralDXF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = FuzzInputFile(data, size, "drawing.dxf");
    if (file.empty()) return 0;
    TDXFDrawing dwg;
    if (dwg.ReadFile(file.c_str())) {
        std::vector<TDXFPolygon> polygons;
        DXFRead3DPolylines(dwg, polygons);
        DXFRead3DFaces(dwg, polygons);
        DXFReadLWPolylines(dwg, polygons);
        DXFReadPoints(dwg, polygons);
        for (TDXFPolygon& p : polygons) DXFCleanPolygon(p.vertex);
        std::vector<TDXFPolyfaceMesh> meshes;
        DXFReadPolyfaceMeshes(dwg, meshes);
        for (const TDXFPolyfaceMesh& m : meshes) {
            std::vector<long> outline;
            DXFTracePolyfaceOutline(m, outline);
            DXFPolyfaceTriangles(m);
        }
        DXFReadLayerTable(dwg);
    }
    // The whole conversion. 3-D polylines of two vertices still end the
    // process there, so they are left to the reading above.
    const std::string out = FuzzOutputFile("drawing.txt");
    ConvertDXF_RoomFile(file.c_str(), out.c_str(), 1, 0, 1, 1);
    return 0;
}
