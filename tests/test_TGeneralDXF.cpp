/*
 * Tests the DXF converters and the plane writers. Each fixture test works in its own temporary
 * folder and routes error-box messages into g_errors. Per-layer converters are driven through
 * Convert, which captures both the file they write and what they print. The whole-drawing
 * ConvertDXF_RoomFile is run on stored fixture drawings and on drawings built in the test from
 * entity helpers. Its output is checked as exact text, by parsing the plane lines for counts and
 * areas, and by loading it into TRoom. Bad, damaged and self-overwriting inputs must be refused
 * without leaving partial files behind.
 */
#include "TGeneralDXF.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RoomLoading.h"
#include "TPlane.h"
#include "TRoom.h"
#include "dxf_fixtures.h"
#include "util.h"

using namespace dxf;
namespace fs = std::filesystem;

namespace {

// Collects every error-box message of the current test. SetUp and some cases clear it so that each
// check sees only its own messages.
std::string g_errors;
void CaptureError(const char* text) { g_errors += text; }

// Binary mode keeps CR LF and LF exactly as stored, which the exact-text comparisons rely on.
std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

// Fixture drawings and expected outputs are read from the dxf folder under ORVEX_TEST_DATA.
std::string DataFile(const char* name) { return std::string(ORVEX_TEST_DATA) + "/dxf/" + name; }

class DXFConvert : public testing::Test {
protected:
    fs::path dir;
    ErrorMessageHandler previous = nullptr;

    // mkdtemp replaces the XXXXXX in place, and the ASSERT stops the test if no folder was made.
    // The old handler is kept so that TearDown can put it back.
    void SetUp() override {
        char tmpl[] = "/tmp/orvex-dxf-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        g_errors.clear();
        previous = SetErrorMessageHandler(CaptureError);
    }
    // The handler is restored before the folder is removed, so later tests do not write into this
    // test's g_errors.
    void TearDown() override {
        SetErrorMessageHandler(previous);
        fs::remove_all(dir);
    }
    std::string File(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        WriteAll(p, text);
        return p.string();
    }
    // Sorting makes the comparison with expected name lists independent of the directory's
    // iteration order.
    std::vector<std::string> Listing() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Runs one per-layer converter on a drawing held in a stream; returns what it
// wrote, its result and what it printed.
struct ConvRun {
    std::string out, printed;
    unsigned int n;
};
// The converter writes to an anonymous temporary file that is rewound and read back byte by byte.
// The input stream is neither rewound nor closed, so its position passes on to the next call.
ConvRun Convert(unsigned int (*conv)(FILE*, FILE*, const char*), FILE* in, const char* layer) {
    ConvRun r;
    FILE* out = tmpfile();
    testing::internal::CaptureStdout();
    r.n = conv(in, out, layer);
    r.printed = testing::internal::GetCapturedStdout();
    rewind(out);
    int c;
    while ((c = fgetc(out)) != EOF) r.out.push_back((char)c);
    fclose(out);
    return r;
}

}  // namespace

TEST_F(DXFConvert, PerLayerConverters) {
    const std::vector<P> wall = {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}};
    const std::vector<P> sq = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Layer Walls holds three 3-D polylines, one with only two vertices. It also holds five faces:
    // one with a repeated corner, one proper square, one with all corners equal and one with
    // collinear corners. Polyfaces, points and light-weight polylines sit on other layers, some of
    // them absent from the layer table.
    const std::string body =
        Poly3D("Walls", wall) + Poly3D("Walls", {{0, 0, 0}, {1, 1, 1}}) +
        Poly3D("Walls", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}) +
        Face("Walls", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}}) + Face("Walls", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}) +
        Face("Walls", {{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}}) + Face("Walls", {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}}}) +
        Polyface("Outer Wall", sq, {{1, 2, -3}, {-1, 3, 4}}) +
        Polyface("Outer Wall", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {{1, -2, -4}, {-1, 4, 5}, {2, 3, -4}}) +
        Polyface("Hidden", sq, {{-1, -2, -3}}) + Point("Stage Left", {1.234, 5.678, 1.5}) + Point("receivers", {2, 3, 1.2}) +
        Point("Walls", {9, 9, 9}) + LWPoly("Plan A", sq, 0.5, 3) + LWPoly("Plan B", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, 0, 0);
    // The table lists five layers, so Hidden, Plan A and Plan B are used by entities without being
    // declared.
    const std::string text = Drawing({"0", "Walls", "Outer Wall", "Stage Left", "receivers"}, body);
    struct Case {
        const char* name;
        unsigned int (*conv)(FILE*, FILE*, const char*);
        const char* layer;
        std::string out;
        unsigned int n;
        const char* printed;  // a line that must be printed
    } cases[] = {
        {"3-D polylines of the layer", ConvertDXF_3DPOLY, "Walls",
         "4 0.000 0.000 0.000 4.000 0.000 0.000 4.000 0.000 3.000 0.000 0.000 3.000 Walls\n"
         "4 0.000 0.000 0.000 1.000 0.000 0.000 1.000 1.000 0.000 0.000 0.000 0.000 Walls\n",
         2, "NUMERO DE 3DPOLY: 3\n"},
        {"3-D polylines of another layer", ConvertDXF_3DPOLY, "Floor", "", 0, "NUMERO DE 3DPOLY: 3\n"},
        {"3-D faces cleaned, empty ones left out", ConvertDXF_3DFACE, "Walls",
         "3 0.000 0.000 0.000 1.000 0.000 0.000 1.000 1.000 0.000 Walls\n"
         "4 0.000 0.000 0.000 1.000 0.000 0.000 1.000 1.000 0.000 0.000 1.000 0.000 Walls\n",
         2, "fewer than 3 distinct corners"},
        {"polyface outline and in-line vertex removed", ConvertDXF_POLYFACEMESH, "Outer Wall",
         "4 0.000 0.000 0.000 1.000 0.000 0.000 1.000 1.000 0.000 0.000 1.000 0.000 Outer_Wall\n"
         "4 0.000 0.000 0.000 2.000 0.000 0.000 2.000 1.000 0.000 0.000 1.000 0.000 Outer_Wall\n",
         2, "NUMERO DE 3DPolyFaceMesh: 3\n"},
        {"polyface error printed for any layer", ConvertDXF_POLYFACEMESH, "Walls", "", 0,
         "Erro ao organizar vertices de polymesh\n"},
        {"sources with a blank in the layer", ConvertDXF_Source, "Stage Left",
         "1.23 5.68 1.50 50000 0 0 94 Stage_Left NONE\n", 1, ""},
        {"receivers", ConvertDXF_Receiver, "receivers", "2.00 3.00 1.20 0.4 0 receivers\n", 1, ""},
        {"flat polyline A", ConvertDXF_2DPOLY, "Plan A",
         "4 0.000 0.000 0.500 1.000 0.000 0.500 1.000 1.000 0.500 0.000 1.000 0.500 Plan_A\n", 1, ""},
        {"flat polyline B on the same stream", ConvertDXF_2DPOLY, "Plan B",
         "3 0.000 0.000 0.000 2.000 0.000 0.000 2.000 2.000 0.000 Plan_B\n", 1, ""},
        {"a layer name that would break the file", ConvertDXF_3DFACE, "</PLANES>", "", 0, "cannot be written"},
    };
    // Every case runs twice, on the LF text and on its CR LF copy, and the results must be
    // identical.
    for (const std::string& t : {text, Crlf(text)}) {
        // Cases run in the listed order on one stream. Each expected result therefore has to hold
        // whatever position the previous converter left the stream at.
        FILE* in = Stream(t);  // one stream for every call, left anywhere
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ConvRun r = Convert(c.conv, in, c.layer);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.n, c.n);
            EXPECT_NE(r.printed.find(c.printed), std::string::npos) << r.printed;
        }
        fclose(in);
    }
}

TEST_F(DXFConvert, RoomFileOfTheBoxRoomIsExactForLfAndCrLf) {
    const std::string expected = ReadAll(DataFile("box_room.txt"));
    for (const char* input : {"box_room.dxf", "box_room_crlf.dxf"}) {
        SCOPED_TRACE(input);
        fs::path out = dir / "room.txt";
        testing::internal::CaptureStdout();
        // The trailing 0, 1, 1, 1 arguments turn 2-D polylines off and the other entity kinds on.
        EXPECT_EQ(ConvertDXF_RoomFile(DataFile(input).c_str(), out.c_str(), 0, 1, 1, 1), 1);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ReadAll(out), expected);
        // The summary counts each entity kind read, reports the one LINE it cannot convert, and
        // then the points imported as source and receiver.
        EXPECT_EQ(printed,
                  "NUMERO DE 3DPOLY: 1\nNUMERO DE 3DFace: 4\nNUMERO DE 3DPolyFaceMesh: 1\n"
                  "DXF entities not converted: 1 LINE\n"
                  "Number of sources imported: 1\nNumber of receivers imported: 1\n");
        EXPECT_EQ(Listing(), std::vector<std::string>{"room.txt"});  // no temporary file left
    }
    // Every written plane loads as a polygon: the box's surface is 59 m2.
    std::ifstream f(dir / "room.txt");
    std::string line;
    double area = 0;
    bool inPlanes = false;
    int planes = 0;
    while (std::getline(f, line)) {
        // The closing tag is tested before parsing and the opening tag after it, so neither tag
        // line is ever parsed as a plane.
        if (line == "</PLANES>") inPlanes = false;
        if (inPlanes) {
            std::istringstream s(line);
            int n;
            s >> n;
            std::vector<TPoint3D> v((size_t)n);
            for (auto& p : v) {
                double x, y, z;
                s >> x >> y >> z;
                p.Set(x, y, z);
            }
            TPlane plane(n, v.data());
            area += plane.PlaneArea();
            planes++;
        }
        if (line == "<PLANES>") inPlanes = true;
    }
    EXPECT_EQ(planes, 6);
    EXPECT_NEAR(area, 59.0, 1e-6);
}

TEST_F(DXFConvert, RoomFileOfGeneratedDrawings) {
    struct Case {
        const char* input;
        // This value is passed as the first flag, which turns conversion of flat polylines on or
        // off.
        int poly2D;
        int planeLines;  // -1: no room written
        const char* firstPlane;
        const char* printed;
    } cases[] = {
        {"ezdxf_faces.dxf", 0, 6, "4 0.000 0.000 0.000 0.000 3.000 0.000 4.000 3.000 0.000 4.000 0.000 0.000 Walls",
         "Number of sources imported: 1\nNumber of receivers imported: 1\n"},
        // Every edge is marked visible: each face becomes its own triangles.
        {"ezdxf_polyface.dxf", 0, 14, "3 0.000 0.000 0.000 1.000 0.000 0.000 1.000 1.000 0.000 Floor",
         "NUMERO DE 3DPolyFaceMesh: 2\n"},
        {"ezdxf_lwpoly.dxf", 1, 1, "4 0.000 0.000 1.000 4.000 0.000 1.000 4.000 3.000 1.000 0.000 3.000 1.000 Plan", ""},
        {"ezdxf_lwpoly.dxf", 0, -1, "", "DXF entities not converted: 1 LWPOLYLINE\n"},
        {"ezdxf_r12_faces.dxf", 0, -1, "", "no AcDbFace subclass marker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        fs::path out = dir / "room.txt";
        fs::remove(out);
        g_errors.clear();
        testing::internal::CaptureStdout();
        // A case with planeLines -1 expects result 0, and any other case expects 1.
        EXPECT_EQ(ConvertDXF_RoomFile(DataFile(c.input).c_str(), out.c_str(), c.poly2D, 1, 1, 1), c.planeLines < 0 ? 0 : 1);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        if (c.planeLines < 0) {
            // A drawing that gives no planes is no room: refused, nothing written.
            EXPECT_NE(g_errors.find("holds nothing that converts into a plane"), std::string::npos) << g_errors;
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        std::string text = ReadAll(out);
        // Adding 9 skips the 9 characters of "<PLANES>\n".
        size_t b = text.find("<PLANES>\n") + 9, e = text.find("</PLANES>\n");
        std::string planes = text.substr(b, e - b);
        EXPECT_EQ(std::count(planes.begin(), planes.end(), '\n'), c.planeLines);
        EXPECT_EQ(planes.substr(0, planes.find('\n')), c.firstPlane);
    }
}

// A face on layer 0 is renamed Default. A face whose layer is not in the table is still converted
// and its layer appended. A layer whose name holds angle brackets is dropped with a message.
TEST_F(DXFConvert, RoomFileMapsAndCompletesLayers) {
    const std::array<P, 4> sq = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    const std::string in = File("in.dxf", Drawing({"0", "<bad>", "Walls"},
                                                  Face("0", sq) + Face("Ghost Layer", sq) + Face("<bad>", sq) + Face("Walls", sq)));
    const std::string out = (dir / "room.txt").string();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ConvertDXF_RoomFile(in.c_str(), out.c_str(), 0, 1, 1, 1), 1);
    std::string printed = testing::internal::GetCapturedStdout();
    std::string text = ReadAll(out);
    // The listed layers come first in table order, with 0 written as Default and <bad> left out.
    // Undeclared layers follow, with blanks turned into underscores.
    EXPECT_EQ(text.substr(0, text.find("</LAYERS::PLANE>")),
              "<LAYERS::PLANE>\nDefault DEFAULT_MAT\nWalls DEFAULT_MAT\nGhost_Layer DEFAULT_MAT\n");
    EXPECT_NE(text.find("0.000 1.000 0.000 Default\n4 "), std::string::npos);
    EXPECT_NE(text.find(" Ghost_Layer\n"), std::string::npos);
    EXPECT_EQ(text.find("<bad>"), std::string::npos);
    EXPECT_NE(printed.find("missing from the layer table"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\"<bad>\" cannot be written"), std::string::npos) << printed;
}

// A drawing in millimetres becomes a room in metres, whichever converter
// reads it; the whole-drawing conversions say so once.
TEST_F(DXFConvert, DrawingInMillimetresBecomesARoomInMetres) {
    // The header sets $INSUNITS to 4. All lengths, including the polyline elevation 1000 and
    // thickness 2500, must come out divided by 1000.
    const std::string text =
        Drawing(Header("4"), {"Walls", "sources", "receivers"},
                Face("Walls", {{{0, 0, 0}, {4000, 0, 0}, {4000, 3000, 0}, {0, 3000, 0}}}) +
                    Point("sources", {1234, 5678, 1500}) + Point("receivers", {2000, 3000, 1200}) +
                    LWPoly("Plan", {{0, 0, 0}, {4000, 0, 0}, {4000, 3000, 0}}, 1000, 2500));
    const std::string in = File("mm.dxf", text), out = (dir / "room.txt").string();
    const std::string note = "DXF drawing in millimetres ($INSUNITS 4): coordinates converted to metres\n";
    testing::internal::CaptureStdout();
    ASSERT_EQ(ConvertDXF_RoomFile(in.c_str(), out.c_str(), 1, 1, 1, 1), 1);
    ConvertDXF_LWPolyline(in.c_str(), (dir / "list.txt").c_str());
    std::string printed = testing::internal::GetCapturedStdout();
    const std::string room = ReadAll(out);
    EXPECT_NE(room.find("\n3 0.000 0.000 1.000 4.000 0.000 1.000 4.000 3.000 1.000 Plan\n"), std::string::npos) << room;
    EXPECT_NE(room.find("\n4 0.000 0.000 0.000 4.000 0.000 0.000 4.000 3.000 0.000 0.000 3.000 0.000 Walls\n"),
              std::string::npos);
    EXPECT_NE(room.find("\n1.23 5.68 1.50 50000 0 0 94 sources NONE\n"), std::string::npos);
    EXPECT_NE(room.find("\n2.00 3.00 1.20 0.4 0 receivers\n"), std::string::npos);
    EXPECT_NE(ReadAll(dir / "list.txt").find("4.000000 0.000000 1.000000 Layer = Plan Thickness = 2.500000\n"),
              std::string::npos);
    size_t notes = 0;
    for (size_t at = printed.find(note); at != std::string::npos; at = printed.find(note, at + 1)) notes++;
    // ConvertDXF_RoomFile and ConvertDXF_LWPolyline each print the note once. The stream
    // conversions below print into their own captures, so they do not add to this count.
    EXPECT_EQ(notes, 2u) << "once per conversion: " << printed;

    FILE* stream = Stream(text);
    ConvRun face = Convert(ConvertDXF_3DFACE, stream, "Walls");
    ConvRun source = Convert(ConvertDXF_Source, stream, "sources");
    fclose(stream);
    EXPECT_EQ(face.out, "4 0.000 0.000 0.000 4.000 0.000 0.000 4.000 3.000 0.000 0.000 3.000 0.000 Walls\n");
    EXPECT_EQ(source.out, "1.23 5.68 1.50 50000 0 0 94 sources NONE\n");

    // The engine then measures the room in metres.
    TRoom engine;
    engine.WriteDefaultSections(out.c_str());
    testing::internal::CaptureStdout();
    LoadWholeProject(engine, out);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(engine.NumPlanes, 2u);
    EXPECT_NEAR(engine.plane[1]->PlaneArea(), 12.0, 1e-9);
}

// Before each case the output holds "previous project". A refused drawing must leave it unchanged.
// A drawing that converts in part must replace it with a complete file ending in the receivers
// tag. The listing must show no temporary file left behind.
TEST_F(DXFConvert, BadDrawingsAreRefusedWithoutTouchingTheOutput) {
    const std::string good = ReadAll(DataFile("box_room.dxf"));
    struct Case {
        const char* name;
        std::string text;
        int result;
        const char* message;  // in the error box, "" for none
    } cases[] = {
        {"binary drawing", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string(100, '\x01'), 0,
         "not an ASCII DXF"},
        {"text that is no drawing", "hello\nworld\n", 0, "group code expected"},
        {"truncated in the middle", good.substr(0, good.size() / 2), 1, ""},
        {"truncated in a pair", good.substr(0, good.find("AcDbFace") + 3), 1, ""},
        {"empty", "", 0, "holds nothing that converts into a plane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_errors.clear();
        const std::string in = File("in.dxf", c.text);
        const fs::path out = dir / "room.txt";
        WriteAll(out, "previous project\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(ConvertDXF_RoomFile(in.c_str(), out.c_str(), 1, 1, 1, 1), c.result);
        testing::internal::GetCapturedStdout();
        EXPECT_NE(g_errors.find(c.message), std::string::npos) << g_errors;
        std::string text = ReadAll(out);
        if (c.result)
            EXPECT_EQ(text.substr(text.size() - 13), "</RECEIVERS>\n");
        else
            EXPECT_EQ(text, "previous project\n");
        EXPECT_EQ(Listing(), (std::vector<std::string>{"in.dxf", "room.txt"}));
    }
}

// Adding "." into the path names the input file under another spelling. All three converters must
// detect this and leave the drawing byte for byte unchanged.
TEST_F(DXFConvert, OutputThatNamesTheInputIsRefused) {
    const std::string in = File("in.dxf", ReadAll(DataFile("box_room.dxf")));
    const std::string alias = (dir / "." / "in.dxf").string();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ConvertDXF_RoomFile(in.c_str(), alias.c_str(), 0, 1, 1, 1), 0);
    ConvertDXF_LWPolyline(in.c_str(), alias.c_str());
    TLayer layer = {"Walls", {0, 0, 0}};
    ConvertDXF_Planes(in.c_str(), alias.c_str(), &layer, 1, 1, 1, 1, 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadAll(in), ReadAll(DataFile("box_room.dxf")));
    EXPECT_NE(g_errors.find("is the input drawing"), std::string::npos) << g_errors;
    EXPECT_EQ(Listing(), std::vector<std::string>{"in.dxf"});
}

// This drawing holds two-vertex 3-D polylines. With 3-D polylines enabled, the conversion stops
// with a message and leaves no file and no temporary file.
TEST_F(DXFConvert, TwoVertexPolylineEndsTheRoomConversionWithoutOutput) {
    const std::string in = DataFile("ezdxf_3dpoly.dxf");
    const std::string out = (dir / "room.txt").string();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ConvertDXF_RoomFile(in.c_str(), out.c_str(), 0, 1, 1, 1), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(g_errors.find("Existem polilinhas com 2 vertices"), std::string::npos) << g_errors;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(Listing().empty());
    // Without 3-D polylines the drawing holds no planes: refused without the exit.
    testing::internal::CaptureStdout();
    // With the second flag at 0, 3-D polylines are skipped and only counted, which leaves no
    // planes, so the refusal message comes instead.
    EXPECT_EQ(ConvertDXF_RoomFile(in.c_str(), out.c_str(), 0, 0, 1, 1), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("DXF entities not converted: 2 POLYLINE (3-D)\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(out));
}

// Both layers are written as NOT_DEFINED with blanks turned into underscores. The plane lines
// follow the layers array: the Walls polyline becomes a triangle before the Floor Slab face. The
// listing gives the vertex count, then one line per vertex with %f coordinates, the layer and the
// thickness.
TEST_F(DXFConvert, PerLayerDriverAndListing) {
    const std::array<P, 4> sq = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    const std::string in =
        File("in.dxf", Drawing({"Walls", "Floor Slab"}, Face("Floor Slab", sq) + LWPoly("Walls", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}}, 0, 2.5)));
    TLayer layers[2] = {{"Walls", {0, 0, 0}}, {"Floor Slab", {0, 0, 0}}};
    const fs::path out = dir / "planes.txt";
    testing::internal::CaptureStdout();
    ConvertDXF_Planes(in.c_str(), out.c_str(), layers, 2, 1, 1, 1, 1);
    ConvertDXF_LWPolyline(in.c_str(), (dir / "list.txt").c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadAll(out),
              "<LAYERS::PLANE>\nWalls NOT_DEFINED\nFloor_Slab NOT_DEFINED\n</LAYERS::PLANE>\n\n<PLANES>\n"
              "3 0.000 0.000 0.000 2.000 0.000 0.000 2.000 1.000 0.000 Walls\n"
              "4 0.000 0.000 0.000 1.000 0.000 0.000 1.000 1.000 0.000 0.000 1.000 0.000 Floor_Slab\n"
              "\n</PLANES>\n");
    EXPECT_EQ(ReadAll(dir / "list.txt"),
              "3\n"
              "0.000000 0.000000 0.000000 Layer = Walls Thickness = 2.500000\n"
              "2.000000 0.000000 0.000000 Layer = Walls Thickness = 2.500000\n"
              "2.000000 1.000000 0.000000 Layer = Walls Thickness = 2.500000\n");
}

// The table holds four names, one of them 600 characters long. The fifth slot, preset to a value,
// must come back empty, so entries past the table count are cleared.
TEST_F(DXFConvert, LayerTable) {
    const std::string longName(600, 'n');
    const std::string in = File("in.dxf", Drawing({"0", "Walls", "sources", longName}, ""));
    testing::internal::CaptureStdout();
    ASSERT_EQ(GetDXFNumLayers(in.c_str()), 4u);
    TLayer layers[5];
    layers[4].nome = "untouched?";
    GetDXFLayerNames(in.c_str(), layers, 5);
    // A missing file gives zero layers, and its name must appear in the error capture.
    EXPECT_EQ(GetDXFNumLayers((dir / "missing.dxf").c_str()), 0u);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(layers[0].nome, "0");
    EXPECT_EQ(layers[1].nome, "Walls");
    EXPECT_EQ(layers[2].nome, "sources");
    EXPECT_EQ(layers[3].nome, longName) << "kept whole";
    EXPECT_EQ(layers[4].nome, "");
    EXPECT_NE(g_errors.find("missing.dxf"), std::string::npos);
}

// WritePlaneOnFile prints six decimals and writes the name as given, keeping the blank that the
// DXF converters turn into an underscore.
TEST(DXFPlanes, LongPlaneLine) {
    TPoint3D v[3] = {TPoint3D::Make(0, 0, 0), TPoint3D::Make(1, 0, 0), TPoint3D::Make(0, 1, 0)};
    TPlane tri(3, v);
    FILE* f = tmpfile();
    WritePlaneOnFile(f, tri, "A B");
    rewind(f);
    char buf[200] = {0};
    ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
    fclose(f);
    EXPECT_STREQ(buf, "3 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 A B\n");
}

// A unit square at z=0 is extruded to height 3. Variant 1 passes 1.0 and 4.0 and variant 2 passes
// the base in reversed order. All three must give the same four walls and roof, vertex for vertex.
TEST(DXFPlanes, BuildingFromFlatPlane) {
    auto pt = [](double x, double y, double z) { return TPoint3D::Make(x, y, z); };
    const std::vector<std::vector<TPoint3D>> walls = {
        {pt(0, 0, 0), pt(1, 0, 0), pt(1, 0, 3), pt(0, 0, 3)},
        {pt(1, 0, 0), pt(1, 1, 0), pt(1, 1, 3), pt(1, 0, 3)},
        {pt(1, 1, 0), pt(0, 1, 0), pt(0, 1, 3), pt(1, 1, 3)},
        {pt(0, 1, 0), pt(0, 0, 0), pt(0, 0, 3), pt(0, 1, 3)}};
    const std::vector<TPoint3D> roof = {pt(0, 0, 3), pt(1, 0, 3), pt(1, 1, 3), pt(0, 1, 3)};
    TPoint3D up[4] = {pt(0, 0, 0), pt(1, 0, 0), pt(1, 1, 0), pt(0, 1, 0)};
    TPoint3D down[4] = {pt(1, 1, 0), pt(1, 0, 0), pt(0, 0, 0), pt(0, 1, 0)};  // reversed to V2 V1 V0 V3 order
    for (int variant = 0; variant < 3; variant++) {
        SCOPED_TRACE(variant);
        TPlane base(4, variant == 2 ? down : up);
        std::vector<TPlane> out;
        // Five four-vertex planes are prepared as the output: four walls in base-edge order, then
        // the roof.
        for (int k = 0; k < 4; k++) out.emplace_back(4);
        out.emplace_back(4);
        if (variant == 1)
            BuildingFromFlatPlane(base, 1.0, 4.0, out.data());
        else
            BuildingFromFlatPlane(base, 3.0, out.data());
        for (int k = 0; k < 4; k++)
            for (int i = 0; i < 4; i++) EXPECT_EQ(out[k].GetVertex(i), walls[k][i]) << "wall " << k << " vertex " << i;
        for (int i = 0; i < 4; i++) EXPECT_EQ(out[4].GetVertex(i), roof[i]) << "roof vertex " << i;
        EXPECT_EQ(out[4].NumTriang, 2u);
        // The wall on the y=0 edge must face -y, away from the square.
        EXPECT_NEAR(out[0].normal.y, -1.0, 1e-12);
    }
    // This confirms that the reversed base really has a downward normal, so variant 2 exercises
    // the other orientation.
    EXPECT_EQ(TPlane(4, down).normal.z < 0, true);
}

// Every cut and every damaged line of the box room drawing converts what is
// intact or is refused; no written plane line has fewer than 3 vertices or a
// count that does not match its coordinates.
TEST_F(DXFConvert, DamagedCopiesOfTheBoxRoom) {
    const std::string good = ReadAll(DataFile("box_room.dxf"));
    std::vector<std::string> lines;
    std::istringstream s(good);
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    std::vector<std::string> variants;
    // Variants include every prefix of the drawing at 23-byte steps.
    for (size_t cut = 0; cut < good.size(); cut += 23) variants.push_back(good.substr(0, cut));
    // Each line at an even index is replaced by "x" and then by an empty line, one variant each.
    for (size_t i = 0; i < lines.size(); i += 2) {
        for (const char* bad : {"x", ""}) {
            std::string t;
            for (size_t k = 0; k < lines.size(); k++) t += (k == i ? std::string(bad) : lines[k]) + "\n";
            variants.push_back(t);
        }
    }
    const std::string in = (dir / "in.dxf").string(), out = (dir / "room.txt").string();
    for (size_t v = 0; v < variants.size(); v++) {
        WriteAll(in, variants[v]);
        fs::remove(out);
        testing::internal::CaptureStdout();
        int r = ConvertDXF_RoomFile(in.c_str(), out.c_str(), 1, 1, 1, 1);
        testing::internal::GetCapturedStdout();
        // A file exists exactly when the result is 1, so a refusal leaves nothing behind.
        ASSERT_EQ(fs::exists(out), r == 1) << "variant " << v;
        if (!r) continue;
        std::ifstream f(out);
        bool inPlanes = false;
        for (std::string l; std::getline(f, l);) {
            if (l == "</PLANES>") inPlanes = false;
            if (inPlanes) {
                std::istringstream items(l);
                std::vector<std::string> item;
                for (std::string w; items >> w;) item.push_back(w);
                int n = std::stoi(item.at(0));
                EXPECT_GE(n, 3) << "variant " << v << ": " << l;
                // A plane line has its count, 3n coordinates and one layer word, since blanks in
                // layer names become underscores. A count that disagrees with the coordinates
                // changes the item total.
                EXPECT_EQ(item.size(), (size_t)(3 * n + 2)) << "variant " << v << ": " << l;
            }
            if (l == "<PLANES>") inPlanes = true;
        }
    }
}

// The console conversion: the drawing's sections, then the default settings
// and material; the engine loads the result as the box it was drawn as.
TEST_F(DXFConvert, ConvertedBoxRoomLoadsInTheEngine) {
    const std::string project = (dir / "box.txt").string();
    testing::internal::CaptureStdout();
    // The CR LF copy is used here, so the loaded project must match the LF result checked in the
    // exact-text test.
    ASSERT_EQ(ConvertDXF_RoomFile(DataFile("box_room_crlf.dxf").c_str(), project.c_str(), 0, 1, 1, 1), 1);
    TRoom room;
    room.WriteDefaultSections(project.c_str());
    LoadWholeProject(room, project);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_errors, "");
    ASSERT_EQ(room.NumPlanes, 6u);
    EXPECT_EQ(room.NumSources, 1u);
    EXPECT_EQ(room.NumReceivers, 1u);
    double area = 0, volume = 0;
    for (unsigned k = 0; k < room.NumPlanes; k++) {
        TPlane& pl = *room.plane[k];
        EXPECT_GE(pl.LayerID, 0);
        area += pl.PlaneArea();
        TVector a(pl.GetVertex(0));
        // The volume adds the signed volumes of each fan triangle taken with the origin. The faces
        // must be convex for the fan to cover them, and outward-wound for the total to be +30.
        for (unsigned i = 1; i + 1 < pl.NumVert; i++)  // the faces are convex: a fan covers them
            volume += a * (TVector(pl.GetVertex((int)i)) / TVector(pl.GetVertex((int)i + 1))) / 6.0;
    }
    EXPECT_NEAR(area, 59.0, 1e-6);
    EXPECT_NEAR(volume, 30.0, 1e-9);  // drawn with outward normals
}

// A layer name of 600 characters goes whole into the project that the
// conversion writes, and that project loads with its planes on that layer;
// the per-layer driver writes it whole as well.
TEST_F(DXFConvert, LongLayerNamesConvertAndLoad) {
    // The name is 600 characters long with one blank in the middle.
    const std::string walls = std::string(300, 'w') + " " + std::string(299, 'w');  // the blank becomes '_'
    const std::string written = std::string(300, 'w') + "_" + std::string(299, 'w');
    const std::string body = Face(walls, {P{0, 0, 0}, P{4, 0, 0}, P{4, 3, 0}, P{0, 3, 0}}) +
                             Face(walls, {P{0, 0, 2}, P{0, 3, 2}, P{4, 3, 2}, P{4, 0, 2}}) +
                             Point("sources", {1, 1, 1}) + Point("receivers", {3, 2, 1});
    const std::string in = File("long.dxf", Drawing({"0", walls, "sources", "receivers"}, body));
    const std::string project = (dir / "long.txt").string();
    testing::internal::CaptureStdout();
    ASSERT_EQ(ConvertDXF_RoomFile(in.c_str(), project.c_str(), 0, 1, 1, 1), 1);
    TRoom room;
    room.WriteDefaultSections(project.c_str());
    LoadWholeProject(room, project);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_errors, "");
    // The layer is looked up by the underscored name, which is how the converter writes it into
    // the project.
    int layer = room.FindPlaneLayer(written.c_str());
    ASSERT_GE(layer, 0);
    ASSERT_EQ(room.NumPlanes, 2u);
    EXPECT_EQ(room.plane[0]->LayerID, layer);
    EXPECT_EQ(room.plane[1]->LayerID, layer);
    EXPECT_EQ(room.NumSources, 1u);
    EXPECT_EQ(room.NumReceivers, 1u);

    TLayer chosen = {walls, {0, 0, 0}};
    const std::string planes = (dir / "planes.txt").string();
    testing::internal::CaptureStdout();
    // Here the second flag is 0, unlike the room conversion above, and the chosen layer is given
    // by its original name with the blank.
    ConvertDXF_Planes(in.c_str(), planes.c_str(), &chosen, 1, 0, 1, 1, 1);
    testing::internal::GetCapturedStdout();
    const std::string text = ReadAll(planes);
    EXPECT_NE(text.find("<LAYERS::PLANE>\n" + written + " NOT_DEFINED\n"), std::string::npos);
    EXPECT_NE(text.find(" " + written + "\n"), std::string::npos) << "the plane lines name the layer whole";
}
