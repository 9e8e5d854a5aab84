// Builders of small DXF drawings for the DXF import tests.
#ifndef ORVEX_TESTS_DXF_FIXTURES_H
#define ORVEX_TESTS_DXF_FIXTURES_H

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace dxf {

// A point whose three coordinates Xyz writes as one x/y/z triple of groups.
struct P {
    double x, y, z;
};

// "%.6g" keeps six significant digits, and ".0" is appended only when the text has neither a point
// nor an exponent. For example, 3 becomes "3.0", 0.5 stays "0.5" and 1234567 becomes
// "1.23457e+06".
inline std::string Num(double v) {
    char buf[64];
    snprintf(buf, sizeof buf, "%.6g", v);
    std::string s = buf;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// One group: the code right-aligned in three columns, then the value.
inline std::string G(int code, const std::string& value) {
    char buf[16];
    // "%3d" right-aligns the code in three columns, so 8 becomes "  8" and 999 stays "999". The
    // value follows on its own line.
    snprintf(buf, sizeof buf, "%3d\n", code);
    return buf + value + "\n";
}
inline std::string G(int code, double value) { return G(code, Num(value)); }

inline std::string Entity(const char* type, const std::string& layer, const char* subclass) {
    // Every entity opens with the same groups in this order: type (0), handle (5), the AcDbEntity
    // marker, layer (8) and the subclass marker. All entities built here carry the handle "1F".
    return G(0, type) + G(5, "1F") + G(100, "AcDbEntity") + G(8, layer) + G(100, subclass);
}

// DXF pairs coordinates as code, code+10 and code+20. Xyz(10, p) writes groups 10/20/30, and
// Xyz(13, p) writes 13/23/33 for a face's fourth corner.
inline std::string Xyz(int code, P p) { return G(code, p.x) + G(code + 10, p.y) + G(code + 20, p.z); }

inline std::string Tables(const std::vector<std::string>& layers) {
    // Group 70 of the LAYER table holds the number of records, written as five spaces followed by
    // the decimal count.
    std::string s = G(0, "SECTION") + G(2, "TABLES") + G(0, "TABLE") + G(2, "LAYER") + G(70, "     " + std::to_string(layers.size()));
    // Each record names its layer in group 2 and has flags 0, colour 7 and linetype CONTINUOUS.
    // Every record shares the handle "10".
    for (const std::string& l : layers)
        s += G(0, "LAYER") + G(5, "10") + G(100, "AcDbSymbolTableRecord") + G(100, "AcDbLayerTableRecord") + G(2, l) +
             G(70, "     0") + G(62, "     7") + G(6, "CONTINUOUS");
    return s + G(0, "ENDTAB") + G(0, "ENDSEC");
}

inline std::string Entities(const std::string& body) {
    return G(0, "SECTION") + G(2, "ENTITIES") + body + G(0, "ENDSEC");
}

inline std::string Drawing(const std::vector<std::string>& layers, const std::string& body) {
    // A 999 comment group comes first, then the tables, the entities and the closing EOF group.
    // This overload writes no HEADER section.
    return G(999, "test drawing") + Tables(layers) + Entities(body) + G(0, "EOF");
}

// A HEADER section that sets $INSUNITS (the drawing units) to insunits.
inline std::string Header(const std::string& insunits) {
    // insunits is passed as text, so a test can write any value, padded or not, into the $INSUNITS
    // group.
    return G(0, "SECTION") + G(2, "HEADER") + G(9, "$ACADVER") + G(1, "AC1015") + G(9, "$INSUNITS") +
           G(70, insunits) + G(9, "$MEASUREMENT") + G(70, "1") + G(0, "ENDSEC");
}

// A drawing with a HEADER section.
inline std::string Drawing(const std::string& header, const std::vector<std::string>& layers, const std::string& body) {
    return G(999, "test drawing") + header + Tables(layers) + Entities(body) + G(0, "EOF");
}

inline std::string Face(const std::string& layer, std::array<P, 4> c) {
    std::string s = Entity("3DFACE", layer, "AcDbFace");
    // The four corners go to codes 10 through 13, each with its matching y (20–23) and z (30–33)
    // groups.
    for (int k = 0; k < 4; k++) s += Xyz(10 + k, c[k]);
    return s;
}

inline std::string Point(const std::string& layer, P p) { return Entity("POINT", layer, "AcDbPoint") + Xyz(10, p); }

inline std::string Poly3D(const std::string& layer, const std::vector<P>& v) {
    // Group 66 = 1 announces that VERTEX entities follow, and the base point is the origin. In
    // DXF, polyline flag 8 marks a 3-D polyline and vertex flag 32 marks its vertices.
    std::string s = Entity("POLYLINE", layer, "AcDb3dPolyline") + G(66, "     1") + Xyz(10, {0, 0, 0}) + G(70, "     8");
    for (const P& p : v)
        s += G(0, "VERTEX") + G(5, "20") + G(100, "AcDbEntity") + G(8, layer) + G(100, "AcDbVertex") +
             G(100, "AcDb3dPolylineVertex") + Xyz(10, p) + G(70, "    32");
    // SEQEND closes the vertex list and names the same layer.
    return s + G(0, "SEQEND") + G(5, "30") + G(100, "AcDbEntity") + G(8, layer);
}

inline std::string Polyface(const std::string& layer, const std::vector<P>& v, const std::vector<std::vector<int>>& f) {
    // Flag 64 marks a polyface mesh. Group 71 gives the vertex count and group 72 the face count,
    // both as plain decimal text.
    std::string s = Entity("POLYLINE", layer, "AcDbPolyFaceMesh") + G(66, "     1") + Xyz(10, {0, 0, 0}) +
                    G(70, "    64") + G(71, std::to_string(v.size())) + G(72, std::to_string(f.size()));
    for (const P& p : v)
        s += G(0, "VERTEX") + G(5, "21") + G(100, "AcDbEntity") + G(8, layer) + G(100, "AcDbVertex") +
             G(100, "AcDbPolyFaceMeshVertex") + Xyz(10, p) + G(70, "   192");
    for (const std::vector<int>& face : f) {
        s += G(0, "VERTEX") + G(5, "22") + G(100, "AcDbEntity") + G(8, layer) + G(100, "AcDbFaceRecord") +
             Xyz(10, {0, 0, 0}) + G(70, "   128");
        // Face corner indices are written exactly as given, in codes 71, 72, 73 and so on, so a
        // triangle {1, 2, 3} fills 71 to 73. The caller supplies the file's own (1-based) vertex
        // numbering.
        for (size_t k = 0; k < face.size(); k++) s += G(71 + (int)k, std::to_string(face[k]));
    }
    return s + G(0, "SEQEND") + G(5, "31") + G(100, "AcDbEntity") + G(8, layer);
}

// A flat (2-D) polyline of the POLYLINE entity.
inline std::string Poly2DHeavy(const std::string& layer, const std::vector<P>& v) {
    // Polyline flag 1 makes the outline closed. The vertices carry no 70 group.
    std::string s = Entity("POLYLINE", layer, "AcDb2dPolyline") + G(66, "     1") + Xyz(10, {0, 0, 0}) + G(70, "     1");
    for (const P& p : v)
        s += G(0, "VERTEX") + G(5, "23") + G(100, "AcDbEntity") + G(8, layer) + G(100, "AcDbVertex") +
             G(100, "AcDb2dVertex") + Xyz(10, p);
    return s + G(0, "SEQEND") + G(5, "32") + G(100, "AcDbEntity") + G(8, layer);
}

inline std::string LWPoly(const std::string& layer, const std::vector<P>& v, double elevation, double thickness) {
    // Group 90 is the vertex count, 70 = 1 closes the outline, 43 is a constant width of 0, 38 the
    // elevation and 39 the thickness.
    std::string s = Entity("LWPOLYLINE", layer, "AcDbPolyline") + G(90, "        " + std::to_string(v.size())) +
                    G(70, "     1") + G(43, 0.0) + G(38, elevation) + G(39, thickness);
    // Only x and y are written for each vertex, so the z of each P is ignored and elevation stands
    // in for the height.
    for (const P& p : v) s += G(10, p.x) + G(20, p.y);
    return s;
}

// A 4 x 5 x 3 m box of 3-D faces on the layers FLOOR, CEILING and WALLS,
// whose layer table lists only "0" (as some exporters write it).
inline std::string BoxOffTheLayerTable() {
    // The six faces close the box from 0 to 4 in x, 0 to 5 in y and 0 to 3 in z. None of their
    // layers appears in the table.
    std::string body = Face("FLOOR", {{{0, 0, 0}, {0, 5, 0}, {4, 5, 0}, {4, 0, 0}}}) +
                       Face("CEILING", {{{0, 0, 3}, {4, 0, 3}, {4, 5, 3}, {0, 5, 3}}}) +
                       Face("WALLS", {{{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}}}) +
                       Face("WALLS", {{{4, 0, 0}, {4, 5, 0}, {4, 5, 3}, {4, 0, 3}}}) +
                       Face("WALLS", {{{4, 5, 0}, {0, 5, 0}, {0, 5, 3}, {4, 5, 3}}}) +
                       Face("WALLS", {{{0, 5, 0}, {0, 0, 0}, {0, 0, 3}, {0, 5, 3}}});
    return Drawing({"0"}, body);
}

// The same text with CR LF line ends.
inline std::string Crlf(const std::string& text) {
    std::string s;
    for (char c : text) {
        // A '\r' is inserted before every '\n', so text that already holds "\r\n" turns into
        // "\r\r\n".
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

// An anonymous temporary stream holding text, positioned at its end.
inline FILE* Stream(const std::string& text) {
    // tmpfile may fail, and then null is returned. After the write the position is at the end, so
    // a reader must rewind before reading.
    FILE* f = tmpfile();
    if (f) fwrite(text.data(), 1, text.size(), f);
    return f;
}

}  // namespace dxf

#endif
