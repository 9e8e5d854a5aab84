/*
 * Checks the DXF reader end to end by writing fixture text to a stream, scanning it into a
 * TDXFDrawing and handing that drawing to the per-kind readers (points, 3D faces, 3D polylines,
 * polyface meshes, lightweight polylines, layer table). Their results and stdout reports are then
 * compared. Scanning must come first, since each reader works only from the drawing's entity list,
 * units and flags. Other tests cover strict number parsing, unit conversion to metres, the note
 * that counts entity kinds left out, polyface outline tracing and triangulation, and the helpers
 * that turn layers and vertices into plane lines.
 */
#include "TDXFDrawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dxf_fixtures.h"

using namespace dxf;

namespace {

// Holds the return value of Read together with the drawing it filled, so a case can check both
// success and the drawing's flags, error text and entities.
struct Scanned {
    bool ok;
    TDXFDrawing dwg;
};

// Scans text through a FILE stream from the fixture helper Stream. EXPECT_NE records a null stream
// without stopping the test. The stream is closed before the drawing is returned, so the drawing
// must already hold everything the later checks read.
Scanned Scan(const std::string& text) {
    Scanned s;
    FILE* f = Stream(text);
    EXPECT_NE(f, nullptr);
    s.ok = s.dwg.Read(f);
    fclose(f);
    return s;
}

// Lists entity types in file order and appends '?' to each entity whose complete flag is false, so
// a single vector comparison checks the order and which entity was cut short; a face cut off at
// the end gives "3DFACE?".
std::vector<std::string> Types(const TDXFDrawing& d) {
    std::vector<std::string> t;
    for (const TDXFEntity& e : d.entities) t.push_back(e.type + (e.complete ? "" : "?"));
    return t;
}

}  // namespace

TEST(DXFScan, StructureOfWellFormedTruncatedAndForeignFiles) {
    const std::string face = Face("Walls", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
    const std::string good = Entities(face) + G(0, "EOF");
    // SECTION and ENDSEC are listed as entities too: the expected lists show that the scan keeps
    // every group-0 record, not only drawing entities.
    const std::vector<std::string> all = {"SECTION", "3DFACE", "ENDSEC", "EOF"};
    // ok is what Read returns, truncated is set when the text stops inside an entity, and types
    // uses the '?' marking of Types; the binary case is built with an explicit length so its zero
    // bytes stay in the string.
    struct Case {
        const char* name;
        std::string text;
        bool ok, truncated;
        std::vector<std::string> types;
    } cases[] = {
        {"lf", good, true, false, all},
        {"crlf", Crlf(good), true, false, all},
        {"blank lines after the end", good + "\n\n  \n", true, false, all},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF" + good, true, false, all},
        {"no EOF after the last section", Entities(face), true, false, {"SECTION", "3DFACE", "ENDSEC"}},
        {"ends inside an entity", G(0, "SECTION") + G(2, "ENTITIES") + face, true, true, {"SECTION", "3DFACE?"}},
        {"ends after a group code", G(0, "SECTION") + G(2, "ENTITIES") + face + " 10\n", true, true,
         {"SECTION", "3DFACE?"}},
        {"empty file", "", true, false, {}},
        {"binary drawing", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\1", 25), false, false, {}},
        {"value where a code belongs", G(0, "SECTION") + "ENTITIES\n" + G(0, "EOF"), false, false, {}},
        {"blank line inside", G(0, "SECTION") + "\n" + G(2, "ENTITIES") + G(0, "EOF"), false, false, {}},
    };
    // Files without EOF and empty files are accepted, and only text that ends inside an entity is
    // flagged as truncated; binary DXF, a value where a group code belongs and a blank line inside
    // are refused and leave no entities.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scanned s = Scan(c.text);
        EXPECT_EQ(s.ok, c.ok);
        EXPECT_EQ(s.dwg.truncated, c.truncated);
        EXPECT_EQ(Types(s.dwg), c.types);
        // An error message is present exactly when Read fails, and absent when it succeeds.
        EXPECT_EQ(s.dwg.error.empty(), c.ok);
    }
}

TEST(DXFScan, CrLfValuesAndLongNamesAreReadWhole) {
    // A 5000-character layer name checks that a long value line comes back whole and is not split
    // or shortened.
    const std::string longName(5000, 'L');
    const std::string text = Entities(Point(longName, {1, 2, 3}) + Point("Stage Left", {4, 5, 6})) + G(0, "EOF");
    // LF and CRLF line ends must give the same layer names, so the carriage return must not stay
    // in the value.
    for (const std::string& t : {text, Crlf(text)}) {
        Scanned s = Scan(t);
        ASSERT_TRUE(s.ok);
        std::vector<TDXFPolygon> pts;
        EXPECT_EQ(DXFReadPoints(s.dwg, pts), 2u);
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_EQ(pts[0].layer, longName);
        EXPECT_EQ(pts[1].layer, "Stage Left");
        EXPECT_EQ(pts[1].vertex[0], TPoint3D::Make(4, 5, 6));
        // Each entity remembers its section; entities[1] is the first point because entities[0] is
        // the SECTION record itself.
        EXPECT_EQ(s.dwg.entities[1].section, "ENTITIES");
    }
}

TEST(DXFScan, NumbersAreCheckedStrictly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } doubles[] = {{"  1.5", true, 1.5},   {"-0.25  ", true, -0.25}, {"+2", true, 2},     {"1e3", true, 1000},
                   {"abc", false, 0},      {"1.5x", false, 0},      {"", false, 0},      {"   ", false, 0},
                   {"nan", false, 0},      {"inf", false, 0},       {"1e400", false, 0}, {"1,5", false, 0}};
    // Doubles accept surrounding blanks, a leading sign and an exponent, but refuse trailing text,
    // empty or blank input, nan, inf, 1e400 (beyond double range) and a comma as the decimal sign.
    for (const Case& c : doubles) {
        SCOPED_TRACE(c.text);
        // -99 is a sentinel; v is compared only when parsing succeeds, so nothing is assumed about
        // v after a failed parse.
        double v = -99;
        EXPECT_EQ(DXFParseDouble(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
    struct ICase {
        const char* text;
        bool ok;
        long value;
    } ints[] = {{"     1", true, 1}, {"-3", true, -3}, {"1.0", false, 0}, {"x", false, 0}, {"99999999999999999999", false, 0}};
    // Integers accept leading blanks and a sign, but refuse a decimal point, text and
    // 99999999999999999999, which is beyond the range of a 64-bit long.
    for (const ICase& c : ints) {
        SCOPED_TRACE(c.text);
        long v = -99;
        EXPECT_EQ(DXFParseInt(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(DXFEntities, FacesAreCheckedAndBadOnesLeftOut) {
    const std::array<P, 4> sq = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    // Built by hand from groups 0, 8 and the four corner groups only, so this face has no AcDbFace
    // subclass marker, and the report must say so.
    std::string noMarker = G(0, "3DFACE") + G(8, "Walls");
    for (int k = 0; k < 4; k++) noMarker += Xyz(10 + k, sq[k]);
    std::string badNumber = Face("Walls", sq);
    // The y of the second corner (group 21, value 0.0) becomes "zero", so the report names group
    // 11/21/31.
    badNumber.replace(badNumber.find(" 21\n0.0"), 7, " 21\nzero");
    // Only three corners are given; the missing fourth one shows in the report as group 13/23/33.
    std::string threeCorners = Entity("3DFACE", "Walls", "AcDbFace") + Xyz(10, sq[0]) + Xyz(11, sq[1]) + Xyz(12, sq[2]);
    // The BLOCKS section also holds a well-formed face, which must not appear among the results.
    std::string text = G(0, "SECTION") + G(2, "BLOCKS") + Face("Block", sq) + G(0, "ENDSEC") +
                       Entities(Face("Walls", sq) + noMarker + badNumber + threeCorners) + G(0, "EOF");
    Scanned s = Scan(text);
    ASSERT_TRUE(s.ok);
    std::vector<TDXFPolygon> faces;
    // Rejections are printed to stdout and captured here; the return value counts the four 3DFACE
    // entities found in ENTITIES, while faces keeps only the one that passes every check.
    testing::internal::CaptureStdout();
    EXPECT_EQ(DXFRead3DFaces(s.dwg, faces), 4u);  // the face in BLOCKS is not one of the drawing's
    std::string report = testing::internal::GetCapturedStdout();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].layer, "Walls");
    ASSERT_EQ(faces[0].vertex.size(), 4u);
    EXPECT_EQ(faces[0].vertex[2], TPoint3D::Make(1, 1, 0));
    EXPECT_NE(report.find("no AcDbFace subclass marker"), std::string::npos) << report;
    EXPECT_NE(report.find("group 11/21/31"), std::string::npos) << report;
    EXPECT_NE(report.find("group 13/23/33"), std::string::npos) << report;
}

TEST(DXFEntities, PolylinesTakeTheLayerOfTheirLastVertexAndNeedTheirEnd) {
    const std::vector<P> wall = {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}};
    std::string moved = Poly3D("Walls", wall);
    // Give the last vertex another layer: that is the one that decides.
    const std::string walls = "AcDbEntity\n  8\nWalls\n";
    size_t last = moved.rfind(walls);  // the SEQEND's
    // Searching again before the SEQEND match lands on the last VERTEX's layer group; the SEQEND
    // itself keeps Walls.
    last = moved.rfind(walls, last - 1);
    moved.replace(last, walls.size(), "AcDbEntity\n  8\nFloor\n");
    std::string unfinished = Poly3D("Walls", wall);
    // Cutting the text at SEQEND leaves a vertex sequence that never ends; since nothing follows
    // it, no ENDSEC or EOF either, the scan is also flagged as truncated.
    unfinished = unfinished.substr(0, unfinished.find(G(0, "SEQEND")));
    // Four polylines: a 4-vertex wall, a 2-vertex line, the one moved to Floor and the unfinished
    // one. The unfinished one is reported as "no SEQEND" and left out, so 4 are counted and 3
    // returned.
    std::string text = G(0, "SECTION") + G(2, "ENTITIES") + Poly3D("Walls", wall) +
                       Poly3D("Walls", {{0, 0, 0}, {1, 1, 1}}) + moved + unfinished;
    Scanned s = Scan(text);
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(s.dwg.truncated);
    std::vector<TDXFPolygon> polys;
    testing::internal::CaptureStdout();
    EXPECT_EQ(DXFRead3DPolylines(s.dwg, polys), 4u);
    std::string report = testing::internal::GetCapturedStdout();
    ASSERT_EQ(polys.size(), 3u);
    EXPECT_EQ(polys[0].vertex.size(), 4u);
    EXPECT_EQ(polys[0].vertex[2], TPoint3D::Make(4, 0, 3));
    EXPECT_EQ(polys[1].vertex.size(), 2u);
    // The layer comes from the last vertex, not from the POLYLINE header or the SEQEND, both of
    // which still say Walls.
    EXPECT_EQ(polys[2].layer, "Floor");
    EXPECT_NE(report.find("no SEQEND"), std::string::npos) << report;
}

TEST(DXFEntities, PolyfaceMeshesWithBadCountsOrVertexNumbersAreLeftOut) {
    const std::vector<P> sq = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<std::vector<int>> faces = {{1, 2, -3}, {-1, 3, 4}};
    // Replaces the first group-71 value 4 and the first group-72 value 2, which the expected
    // messages show to be the announced vertex and face counts.
    auto withHeader = [&](const std::string& nv, const std::string& nt) {
        std::string m = Polyface("Floor", sq, faces);
        m.replace(m.find(" 71\n4\n"), 6, " 71\n" + nv + "\n");
        m.replace(m.find(" 72\n2\n"), 6, " 72\n" + nt + "\n");
        return m;
    };
    // The first face's first vertex number replaced by text.
    auto withFace = [&](const std::string& n) {
        std::string m = Polyface("Floor", sq, faces);
        m.replace(m.find(" 71\n1\n"), 6, " 71\n" + n + "\n");
        return m;
    };
    // why is a fragment the stdout report must contain for the bad mesh; the cases include the
    // smallest 64-bit value as a vertex number.
    struct Case {
        const char* name;
        std::string mesh;
        const char* why;
    } cases[] = {
        {"vertex count too high", withHeader("5", "2"), "announces 5 vertices"},
        {"huge face count", withHeader("4", "2147483647"), "announces 2147483647 faces"},
        {"negative count", withHeader("-4", "2"), "announces -4 vertices"},
        {"count not a number", withHeader("four", "2"), "group 71"},
        {"vertex number 0", Polyface("Floor", sq, {{1, 2, 0}, {-1, 3, 4}}), "names vertex 0"},
        {"vertex number beyond the vertices", Polyface("Floor", sq, {{1, 2, -3}, {-1, 3, 9}}), "names vertex 9"},
        {"negative vertex number beyond", Polyface("Floor", sq, {{1, 2, -3}, {-7, 3, 4}}), "names vertex -7"},
        {"most negative vertex number", withFace("-9223372036854775808"), "names vertex -9223372036854775808"},
        {"two vertices", Polyface("Floor", {{0, 0, 0}, {1, 0, 0}}, {{1, 2, 1}}), "fewer than 3 vertices"},
    };
    // Each bad mesh is followed by a good copy; the return value counts both meshes (2), and only
    // the good copy may be kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scanned s = Scan(Entities(c.mesh + Polyface("Floor", sq, faces)) + G(0, "EOF"));
        ASSERT_TRUE(s.ok);
        std::vector<TDXFPolyfaceMesh> meshes;
        testing::internal::CaptureStdout();
        EXPECT_EQ(DXFReadPolyfaceMeshes(s.dwg, meshes), 2u);
        std::string report = testing::internal::GetCapturedStdout();
        ASSERT_EQ(meshes.size(), 1u);  // the good mesh after the bad one is still read
        EXPECT_EQ(meshes[0].vertex.size(), 4u);
        // Face vertex numbers are kept as written, signs included; the outline tests below treat a
        // negative number as a hidden edge.
        EXPECT_EQ(meshes[0].face, (std::vector<std::vector<long>>{{1, 2, -3}, {-1, 3, 4}}));
        EXPECT_NE(report.find(c.why), std::string::npos) << report;
    }
}

TEST(DXFEntities, LightweightPolylinesReadPairsAndLieAtTheirElevation) {
    std::string withExtras = LWPoly("Plan", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, 1.5, 2.5);
    // Bulges and widths between the vertices must not shift the pairs.
    withExtras.replace(withExtras.find(" 10\n4.0"), 0, G(42, 0.5) + G(91, "7") + G(999, "10"));
    std::string wrongCount = LWPoly("Plan", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, 0, 0);
    // The right-aligned count "        3" becomes 200, which the report must give as "announces
    // 200 vertices, has 3".
    wrongCount.replace(wrongCount.find("        3"), 9, "      200");
    std::string badValue = LWPoly("Plan", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, 0, 0);
    // The first vertex's y becomes "---", so this polyline is refused with a message naming group
    // 20.
    badValue.replace(badValue.find(" 20\n0.0"), 7, " 20\n---");
    Scanned s = Scan(Entities(withExtras + wrongCount + badValue) + G(0, "EOF"));
    ASSERT_TRUE(s.ok);
    std::vector<TDXFPolygon> polys;
    testing::internal::CaptureStdout();
    // Three lightweight polylines are counted, but only withExtras survives.
    EXPECT_EQ(DXFReadLWPolylines(s.dwg, polys), 3u);
    std::string report = testing::internal::GetCapturedStdout();
    ASSERT_EQ(polys.size(), 1u);
    ASSERT_EQ(polys[0].vertex.size(), 3u);
    // Pairs carry only x and y, so each vertex takes z from the elevation 1.5 passed to LWPoly;
    // the thickness 2.5 is kept on the polygon.
    EXPECT_EQ(polys[0].vertex[1], TPoint3D::Make(4, 0, 1.5));
    EXPECT_EQ(polys[0].vertex[2], TPoint3D::Make(4, 3, 1.5));
    EXPECT_DOUBLE_EQ(polys[0].thickness, 2.5);
    EXPECT_NE(report.find("announces 200 vertices, has 3"), std::string::npos) << report;
    EXPECT_NE(report.find("group 20"), std::string::npos) << report;
}

TEST(DXFEntities, LayerTableInFileOrder) {
    Scanned s = Scan(Drawing({"0", "Walls", "sources"}, ""));
    ASSERT_TRUE(s.ok);
    // Names come back in table order, not sorted: "sources" follows "Walls".
    EXPECT_EQ(DXFReadLayerTable(s.dwg), (std::vector<std::string>{"0", "Walls", "sources"}));
    // A drawing with only an empty ENTITIES section gives an empty layer list, not a failure.
    Scanned none = Scan(Entities("") + G(0, "EOF"));
    EXPECT_TRUE(DXFReadLayerTable(none.dwg).empty());
}

TEST(DXFUnits, LengthsOfEveryUnitComeInMetres) {
    struct Case {
        const char* insunits;  // nullptr: no header
        double metres;         // per drawing unit
    } cases[] = {
        {nullptr, 1.0},  {"0", 1.0},        {"1", 0.0254},     {"2", 0.3048},      {"3", 1609.344},
        {"4", 1e-3},     {"5", 1e-2},       {"6", 1.0},        {"7", 1e3},         {"8", 2.54e-8},
        {"9", 2.54e-5},  {"10", 0.9144},    {"11", 1e-10},     {"12", 1e-9},       {"13", 1e-6},
        {"14", 0.1},     {"15", 10.0},      {"16", 100.0},     {"17", 1e9},        {"18", 149597870700.0},
        {"19", 9.4607304725808e15},         {"20", 3.0856775814913673e16},         {"21", 0.3048006096012192},
        {"22", 0.0254000508001016},         {"23", 0.9144018288036576},            {"24", 1609.3472186944373},
        {"25", 1.0},     {"-4", 1.0},       {"mm", 1.0},
    };
    const std::array<P, 4> sq = {{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}};
    const std::string body = Point("P", {1, -2, 0.5}) + Face("F", sq) + Poly3D("L", {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}}) +
                             Polyface("M", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{1, 2, 3}}) +
                             LWPoly("W", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, 1.5, 2.5);
    // Every coordinate kind must be scaled by the same factor. A missing header and codes 0 and 6
    // give 1, and so do 25, -4 and the non-number "mm".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insunits ? c.insunits : "no header");
        Scanned s = Scan(Drawing(c.insunits ? Header(c.insunits) : "", {"P"}, body));
        ASSERT_TRUE(s.ok);
        const double f = c.metres;
        std::vector<TDXFPolygon> pts, faces, polys, lw;
        std::vector<TDXFPolyfaceMesh> meshes;
        DXFReadPoints(s.dwg, pts);
        DXFRead3DFaces(s.dwg, faces);
        DXFRead3DPolylines(s.dwg, polys);
        DXFReadPolyfaceMeshes(s.dwg, meshes);
        DXFReadLWPolylines(s.dwg, lw);
        // Checking all five readers catches a unit factor that is applied in one reader but not in
        // another.
        ASSERT_TRUE(pts.size() == 1 && faces.size() == 1 && polys.size() == 1 && meshes.size() == 1 && lw.size() == 1);
        EXPECT_DOUBLE_EQ(pts[0].vertex[0].x, f);
        EXPECT_DOUBLE_EQ(pts[0].vertex[0].y, -2 * f);
        EXPECT_DOUBLE_EQ(pts[0].vertex[0].z, 0.5 * f);
        EXPECT_DOUBLE_EQ(faces[0].vertex[2].y, 3 * f);
        EXPECT_DOUBLE_EQ(polys[0].vertex[2].z, 3 * f);
        EXPECT_DOUBLE_EQ(meshes[0].vertex[1].x, f);
        EXPECT_DOUBLE_EQ(lw[0].vertex[1].x, 4 * f);
        EXPECT_DOUBLE_EQ(lw[0].vertex[1].z, 1.5 * f);  // the elevation
        // Thickness is a length, so it is scaled like the coordinates.
        EXPECT_DOUBLE_EQ(lw[0].thickness, 2.5 * f);
    }
}

TEST(DXFUnits, OneLineTellsHowTheCoordinatesWereTaken) {
    struct Case {
        std::string header;
        const char* note;
    } cases[] = {
        {"", ""},
        {Header("0"), ""},
        {Header("6"), ""},
        {Header("     4"), "DXF drawing in millimetres ($INSUNITS 4): coordinates converted to metres\n"},
        {Header("13"), "DXF drawing in microns ($INSUNITS 13): coordinates converted to metres\n"},
        {Header("2"), "DXF drawing in feet ($INSUNITS 2): coordinates converted to metres\n"},
        {Header("99"), "DXF drawing units ($INSUNITS 99) are no length unit: coordinates taken as metres\n"},
        {Header("mm"), "DXF header variable $INSUNITS has no valid value: coordinates taken as metres\n"},
    };
    // The note is empty where nothing is converted (no header, 0, 6). Leading blanks in the value
    // are accepted, and an unknown code or a text value each produce a "taken as metres" line.
    for (const Case& c : cases) {
        Scanned s = Scan(Drawing(c.header, {}, ""));
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.dwg.UnitsNote(), c.note) << c.header;
    }
    // Units do not outlive the drawing they came with.
    TDXFDrawing dwg;
    FILE* mm = Stream(Drawing(Header("4"), {}, ""));
    FILE* plain = Stream(Drawing({}, Point("P", {1, 2, 3})));
    // The second Read must reset the units left by the first; the drawing without a header ends
    // with units 0, and its point stays unscaled.
    ASSERT_TRUE(dwg.Read(mm) && dwg.Read(plain));
    fclose(mm);
    fclose(plain);
    EXPECT_EQ(dwg.units, 0);
    std::vector<TDXFPolygon> pts;
    DXFReadPoints(dwg, pts);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].vertex[0], TPoint3D::Make(1, 2, 3));
}

TEST(DXFEntities, KindsLeftOutAreCountedInOneLine) {
    const std::array<P, 4> sq = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    const std::vector<P> tri = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    const std::string insert = Entity("INSERT", "Walls", "AcDbBlockReference") + G(2, "Chair") + Xyz(10, {1, 1, 0});
    // Holds INSERT, two MESH entities (on Walls and Other), one entity of each plane kind on
    // Walls, a point on sources and a LINE on Other.
    const std::string body = insert + Entity("MESH", "Walls", "AcDbSubDMesh") + Entity("MESH", "Other", "AcDbSubDMesh") +
                             LWPoly("Walls", tri, 0, 0) + Poly2DHeavy("Walls", tri) + Face("Walls", sq) +
                             Poly3D("Walls", tri) + Polyface("Walls", tri, {{1, 2, 3}}) + Point("sources", {1, 1, 1}) +
                             Entity("LINE", "Other", "AcDbLine") + Xyz(10, {0, 0, 0}) + Xyz(11, {1, 0, 0});
    // A block's own entities are drawn only through an INSERT: not counted.
    const std::string blocks = G(0, "SECTION") + G(2, "BLOCKS") + Entity("MESH", "Walls", "AcDbSubDMesh") + G(0, "ENDSEC");
    // A leading 999 comment must not disturb scanning.
    Scanned s = Scan(G(999, "x") + blocks + Entities(body) + G(0, "EOF"));
    ASSERT_TRUE(s.ok);
    const std::vector<std::string> walls = {"Walls"}, sources = {"sources"};
    // From the expected notes, the first field of kinds decides whether LWPOLYLINE counts as
    // converted, and the other three, all true or all false here, cover 3DFACE, 3-D polylines and
    // polyface meshes. layers null means every layer, otherwise only the listed ones. INSERT,
    // MESH, 2-D POLYLINE and LINE are always listed and points never are.
    struct Case {
        const char* name;
        TDXFPlaneKinds kinds;
        const std::vector<std::string>* layers;
        std::string note;
    } cases[] = {
        {"console kinds", {false, true, true, true}, nullptr,
         "DXF entities not converted: 1 INSERT (block reference), 2 MESH, 1 LWPOLYLINE, 1 POLYLINE (2-D), 1 LINE\n"},
        {"every kind", {true, true, true, true}, nullptr,
         "DXF entities not converted: 1 INSERT (block reference), 2 MESH, 1 POLYLINE (2-D), 1 LINE\n"},
        {"no kind", {false, false, false, false}, nullptr,
         "DXF entities not converted: 1 INSERT (block reference), 2 MESH, 1 LWPOLYLINE, 1 POLYLINE (2-D), "
         "1 3DFACE, 1 POLYLINE (3-D), 1 POLYLINE (polyface mesh), 1 LINE\n"},
        {"one layer", {false, true, true, true}, &walls,
         "DXF entities not converted: 1 INSERT (block reference), 1 MESH, 1 LWPOLYLINE, 1 POLYLINE (2-D)\n"},
        {"points only", {false, true, true, true}, &sources, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DXFSkippedKindsNote(s.dwg, c.kinds, c.layers), c.note) << c.name;
}

TEST(DXFPolyface, OutlineTracing) {
    TDXFPolyfaceMesh m;
    // Faces use signed vertex numbers, and a negative number hides the edge that starts at that
    // vertex. For {1,2,-3},{-1,3,4} the visible edges are 1-2, 2-3, 3-4 and 4-1, which gives the
    // outline 1,2,3,4.
    struct Case {
        const char* name;
        int nv;
        std::vector<std::vector<long>> faces;
        TDXFOutline kind;
        std::vector<long> outline;
    } cases[] = {
        {"square cut into two triangles", 4, {{1, 2, -3}, {-1, 3, 4}}, DXF_OUTLINE_POLYGON, {1, 2, 3, 4}},
        {"one four-sided face", 4, {{1, 2, 3, 4}}, DXF_OUTLINE_POLYGON, {1, 2, 3, 4}},
        {"start at the first visible entry", 4, {{-1, 3, 4}, {1, 2, -3}}, DXF_OUTLINE_POLYGON, {3, 4, 1, 2}},
        {"fan around an inner vertex", 5, {{1, -2, -5}, {2, -3, -5}, {3, -4, -5}, {4, -1, -5}}, DXF_OUTLINE_HOLE, {}},
        {"two triangles with all edges visible", 4, {{1, 2, 3}, {1, 3, 4}}, DXF_OUTLINE_HOLE, {}},
        {"only hidden edges", 3, {{-1, -2, -3}}, DXF_OUTLINE_FAILED, {}},
        {"open chain of visible edges", 4, {{1, 2, -3}, {-1, -3, -4}}, DXF_OUTLINE_FAILED, {}},
        {"loop that skips a vertex then dead end", 5, {{1, 2, 3}, {-3, -4, -5}}, DXF_OUTLINE_HOLE, {}},
    };
    // As the cases show, a closed loop of visible edges through every vertex gives POLYGON,
    // starting at the first visible entry; extra visible edges or vertices off the loop give HOLE;
    // no visible edge or a chain that does not close gives FAILED.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tracing only needs the vertex count, so default points are enough.
        m.vertex.assign((size_t)c.nv, TPoint3D());
        m.face = c.faces;
        std::vector<long> outline;
        EXPECT_EQ(DXFTracePolyfaceOutline(m, outline), c.kind);
        if (c.kind == DXF_OUTLINE_POLYGON) {
            EXPECT_EQ(outline, c.outline);
        }
    }
}

TEST(DXFPolyface, FacesBecomeTrianglesWithFourSidedOnesSplit) {
    TDXFPolyfaceMesh m;
    m.vertex = {TPoint3D::Make(0, 0, 0), TPoint3D::Make(1, 0, 0), TPoint3D::Make(1, 1, 0), TPoint3D::Make(0, 1, 0)};
    m.face = {{1, -2, 3}, {-1, 2, 3, 4}};
    // Signs are ignored here; a triangle gives one triangle and the four-sided face splits along
    // its first-to-third diagonal into 1,2,3 and 1,3,4.
    auto tri = DXFPolyfaceTriangles(m);
    ASSERT_EQ(tri.size(), 3u);
    EXPECT_EQ(tri[0], (std::vector<TPoint3D>{m.vertex[0], m.vertex[1], m.vertex[2]}));
    EXPECT_EQ(tri[1], (std::vector<TPoint3D>{m.vertex[0], m.vertex[1], m.vertex[2]}));
    EXPECT_EQ(tri[2], (std::vector<TPoint3D>{m.vertex[0], m.vertex[2], m.vertex[3]}));
}

TEST(DXFText, LayerNamesAndPlaneLines) {
    // Blanks become underscores; DXFRoomLayerName does the same and also renames layer 0 to
    // Default.
    EXPECT_EQ(DXFBlankFree("Outer Wall"), "Outer_Wall");
    EXPECT_EQ(DXFBlankFree("0"), "0");
    EXPECT_EQ(DXFRoomLayerName("0"), "Default");
    EXPECT_EQ(DXFRoomLayerName("Floor Slab"), "Floor_Slab");
    struct Case {
        const char* name;
        bool safe;
    } names[] = {{"Walls", true}, {"Outer_Wall", true}, {"Sala-1.2", true}, {"Paredes_\xc3\xa1", true}, {"", false},
                 {"</PLANES>", false}, {"a<b", false}, {"tab\there", false}, {"cr\r", false}};
    // Letters, digits, underscores, hyphens, dots and bytes above 127 are accepted; empty names,
    // angle brackets, tabs and carriage returns are refused.
    for (const Case& c : names) EXPECT_EQ(DXFLayerNameIsSafe(c.name), c.safe) << c.name;
    std::vector<TPoint3D> sq = {TPoint3D::Make(0, 0, 0), TPoint3D::Make(1, 0, 0), TPoint3D::Make(1, 1, 0),
                                TPoint3D::Make(0, 1, 0)};
    // The line holds the vertex count, then x y z per vertex with three decimals, then the layer
    // and a newline.
    EXPECT_EQ(DXFPlaneLine(sq, "Outer_Wall"),
              "4 0.000 0.000 0.000 1.000 0.000 0.000 1.000 1.000 0.000 0.000 1.000 0.000 Outer_Wall\n");
    std::vector<TPoint3D> big = {TPoint3D::Make(1e20, -1.2344, 2.0006)};
    // Fixed notation with no exponent even for 1e20; rounding to three places gives -1.234 and
    // 2.001.
    EXPECT_EQ(DXFPlaneLine(big, "L"), "1 100000000000000000000.000 -1.234 2.001 L\n");
}
