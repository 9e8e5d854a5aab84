/*
 * Google Test cases for TPlane: how construction repairs an outline with CheckForErrors, picks a
 * normal, triangulates with Tecelagem and answers inside queries with Inner, plus vertex editing,
 * copying, text output and rounding behaviour. Small helpers build planes without repair
 * (RawPlane), read vertices back in order (Vertices), read a temporary file back (ReadAll) and
 * collect error messages while an object lives (MessageCapture). Most tests are tables of cases
 * run in a loop under SCOPED_TRACE, so a failure names its case. Several tests compare results bit
 * for bit, not within a tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CountingAllocator.h"
#include "MathFunctions.h"
#include "PlaneRepairReference.h"
#include "TPlane.h"
#include "util.h"


namespace {

// Shorthand so the case tables below stay on one line each.
TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// Reads vertices 0 to NumVert-1 through GetVertex, so the result is the outline in the plane's own
// order after any repair.
std::vector<TPoint3D> Vertices(const TPlane& pl) {
    std::vector<TPoint3D> v;
    for (unsigned i = 0; i < pl.NumVert; i++) v.push_back(pl.GetVertex((int)i));
    return v;
}

// A plane with exactly these vertices and nothing else done to it.
TPlane RawPlane(const std::vector<TPoint3D>& pts) {
    // Built from a count alone and filled with SetVertex, so no repair and no triangulation run; a
    // square made this way prints "Triangulos = 0" in TextOutput.
    TPlane pl((int)pts.size());
    for (unsigned i = 0; i < pts.size(); i++) pl.SetVertex(i, pts[i]);
    return pl;
}

// The file was just written and its position is at the end, so it is rewound before being read one
// character at a time until EOF.
std::string ReadAll(FILE* f) {
    std::rewind(f);
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s += (char)c;
    return s;
}

// Collects ErrorMessage texts for the life of the object.
class MessageCapture {
public:
    // Saves the current handler and installs Collect; the destructor puts the saved one back.
    // Every instance shares the one static list in Texts, which each construction clears.
    MessageCapture() { previous_ = SetErrorMessageHandler(&Collect); Texts().clear(); }
    ~MessageCapture() { SetErrorMessageHandler(previous_); }
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    // Static, so its address is an ordinary function pointer with no object bound to it.
    static void Collect(const char* text) { Texts().push_back(text); }
    ErrorMessageHandler previous_;
};

// Counter-clockwise seen from +z, so its normal is (0, 0, 1). kLShape is a 2 by 2 square missing
// its upper right unit square: area 3, with the reflex corner at (1, 1).
const std::vector<TPoint3D> kSquare = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
const std::vector<TPoint3D> kLShape = {P(0, 0, 0), P(2, 0, 0), P(2, 1, 0), P(1, 1, 0), P(1, 2, 0), P(0, 2, 0)};

// Maps (u, v) of the x-y plane into a tilted plane away from the origin.
TPoint3D Tilted(double u, double v) {
    // e1 = (1, 2, 2)/3 and e2 = (2, 1, -2)/3 are unit vectors with dot product (2 + 2 - 4)/9 = 0,
    // so lengths and areas in (u, v) carry over unchanged. The normal of the image is (1, 2, 2) x
    // (2, 1, -2) / 9 = (-2, 2, -1)/3, the value expected below.
    const TVector e1 = Normal(TVector(1, 2, 2));
    const TVector e2 = Normal(TVector(2, 1, -2));
    return P(3, -1, 5) + VectorToPoint(e1 * u + e2 * v);
}

}  // namespace

// The normal's sign follows the winding. CalcNormal(i) gives NaN when its three vertex window from
// i does not fit in the outline, and a default plane has a zero normal with no vertices behind it.
TEST(TPlane, NormalFollowsTheVertexOrder) {
    EXPECT_EQ(TPlane(4, kSquare.data()).normal, TVector(0, 0, 1));
    std::vector<TPoint3D> rev(kSquare.rbegin(), kSquare.rend());
    EXPECT_EQ(TPlane(4, rev.data()).normal, TVector(0, 0, -1));
    TPlane pl(4, kSquare.data());
    EXPECT_EQ(pl.CalcNormal(1), TVector(0, 0, 1));
    EXPECT_TRUE(std::isnan(pl.CalcNormal(2).z));  // would read past the last vertex
    EXPECT_TRUE(std::isnan(pl.CalcNormal(-1).z));
    TPlane empty;
    EXPECT_EQ(empty.normal, TVector(0, 0, 0));
    EXPECT_EQ(empty.LayerID, -1);
    EXPECT_EQ(empty.hits, 0u);
    EXPECT_EQ(empty.area, 0.0);
    EXPECT_FALSE(empty.IsExternal);
    EXPECT_TRUE(std::isnan(empty.CalcNormal().x));
}

TEST(TPlane, CheckForErrorsRepairsTheOutline) {
    const TPoint3D A = P(0, 0, 0), B = P(1, 0, 0), C = P(1, 1, 0), D = P(0, 1, 0);
    struct Case {
        const char* name;
        std::vector<TPoint3D> in;
        int result;
        std::vector<TPoint3D> out;
    };
    // Each case gives the input, the result and the vertices that should remain. "point on an
    // edge" drops B because it lies on A to (2, 0, 0). "outline turning back" drops the spike
    // along y = 1. "corner off the plane" moves (0, 1, 0.1) onto z = 0. A 1e-6 offset is kept as a
    // real corner.
    const std::vector<Case> cases = {
        {"clean square", {A, B, C, D}, 1, {A, B, C, D}},
        {"closing point", {A, B, C, D, A}, 1, {A, B, C, D}},
        {"point on an edge", {A, B, P(2, 0, 0), P(2, 1, 0), D}, 1, {A, P(2, 0, 0), P(2, 1, 0), D}},
        {"later repeat", {A, B, C, A, D}, 1, {A, B, C, D}},
        {"run of five", {A, A, A, A, A, B, C}, 1, {A, B, C}},
        {"run of five at the end", {B, C, D, A, A, A, A, A}, 1, {B, C, D, A}},
        {"outline turning back", {A, B, C, P(2, 1, 0), P(1.5, 1, 0), D}, 1, {A, B, C, D}},
        {"three in a line", {A, B, P(2, 0, 0)}, 0, {P(0, 0, 0)}},
        {"all equal", {A, A, A, A}, 0, {A}},
        {"corner off the plane", {A, B, C, P(0, 1, 0.1)}, 1, {A, B, C, D}},
        {"nearly in line", {A, P(0.1, 0.1, 0), P(0.3, 0.3, 0), P(0.3, 0.3, 3), P(0, 0, 3)}, 1,
         {A, P(0.3, 0.3, 0), P(0.3, 0.3, 3), P(0, 0, 3)}},
        {"slightly off the line", {A, P(1, 1e-6, 0), P(2, 0, 0), P(2, 1, 0), D}, 1,
         {A, P(1, 1e-6, 0), P(2, 0, 0), P(2, 1, 0), D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPlane pl = RawPlane(c.in);
        // 1 when a polygon survives, 0 when the outline collapses; in both cases the vertices left
        // behind are checked.
        EXPECT_EQ(pl.CheckForErrors(), c.result);
        std::vector<TPoint3D> got = Vertices(pl);
        // ASSERT, so the index loop below never runs past the shorter vector.
        ASSERT_EQ(got.size(), c.out.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_NEAR(got[i].x, c.out[i].x, 1e-12);
            EXPECT_NEAR(got[i].y, c.out[i].y, 1e-12);
            EXPECT_NEAR(got[i].z, c.out[i].z, 1e-12);
        }
    }
    // A plane repaired below three vertices has no triangles and reports nothing inside.
    const TPoint3D line[3] = {A, B, P(2, 0, 0)};
    // The point-taking constructor runs the same repair. A collapsed plane has one vertex, no
    // triangles and a NaN normal, and a miss in Inner leaves hits at 0.
    TPlane flat(3, line);
    EXPECT_EQ(flat.NumVert, 1u);
    EXPECT_EQ(flat.NumTriang, 0u);
    EXPECT_TRUE(std::isnan(flat.normal.z));
    EXPECT_EQ(flat.Inner(A), -1);
    EXPECT_EQ(flat.hits, 0u);
}

// The normal comes from the whole outline: a first corner that is nearly
// straight or reflex does not decide it, and a clear convex one gives exactly
// the normal of the first three vertices.
// The repair in one pass per step must give what the first repair (a vertex
// at a time, every vertex against every later one) gave: the same result and
// the same vertices, bit for bit, on outlines made to meet each rule of the
// repair, alone and together.
TEST(TPlane, CheckForErrorsAgreesWithTheFirstRepair) {
    const TPoint3D A = P(0, 0, 0), B = P(1, 0, 0), C = P(1, 1, 0), D = P(0, 1, 0);
    // Used for a corner repeated with NaN x, where == would call the two copies different.
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::vector<TPoint3D> in;
    };
    // Hand-made outlines, each aimed at one repair rule or at several at once. The random ones are
    // appended below.
    std::vector<Case> cases = {
        {"empty", {}},
        {"one", {A}},
        {"two", {A, B}},
        {"two equal", {A, A}},
        {"three equal", {A, A, A}},
        {"closing repeat", {A, B, C, D, A}},
        {"run of five in front", {A, A, A, A, A, B, C}},
        {"run at the end, equal to the first", {A, B, C, D, A, A, A}},
        {"runs at both ends", {A, A, B, C, D, A, A}},
        {"the whole outline twice", {A, B, C, D, A, B, C, D}},
        {"later repeats", {A, B, C, A, D, B, C}},
        {"minus zero", {P(-0.0, 0, 0), B, C, P(0, -0.0, 0), D}},
        {"NaN corner twice", {A, B, P(nan, 1, 0), P(nan, 1, 0), D}},
        {"collinear run", {A, P(0.25, 0, 0), P(0.5, 0, 0), P(0.75, 0, 0), B, C, D}},
        {"collinear run across the start", {P(0.5, 0, 0), P(0.75, 0, 0), B, C, D, A, P(0.25, 0, 0)}},
        {"collinear to the last and first", {B, C, D, A, P(0.5, 0, 0)}},
        {"three in a line", {A, B, P(2, 0, 0)}},
        {"all on one line", {A, B, P(2, 0, 0), P(3, 0, 0), P(1.5, 0, 0)}},
        {"turning back", {A, B, C, P(2, 1, 0), P(1.5, 1, 0), D}},
        {"spike", {A, B, P(1, 2, 0), P(1, 1, 0), D}},
        {"self-touching (bow tie)", {A, P(2, 2, 0), P(2, 0, 0), P(0, 2, 0)}},
        {"touching at a corner", {A, P(2, 0, 0), P(1, 1, 0), P(2, 2, 0), P(0, 2, 0), P(1, 1, 0)}},
        {"nearly in line", {A, P(0.1, 0.1, 0), P(0.3, 0.3, 0), P(0.3, 0.3, 3), P(0, 0, 3)}},
        {"slightly off the line", {A, P(1, 1e-6, 0), P(2, 0, 0), P(2, 1, 0), D}},
        {"corner off the plane", {A, B, C, P(0, 1, 0.1)}},
        {"straight first corner", {A, P(1, 1e-9, 0), P(2, 0, 0.001), P(2, 1, 0), D}},
    };
    // Random outlines on a coarse grid, so that repeats, runs in line, spikes
    // and crossings are common; some wander off the plane. Zeros come with
    // either sign: equal to each other, but which of two equal vertices
    // stays shows in the bits.
    std::mt19937 gen(32);
    // grid gives -1 to 3, with -1 turned into -0.0 by coord. len gives 0 to 14 vertices. pick 0 to
    // 9 gives a 20% chance of an adjacent repeat, 10% of an earlier vertex and 70% of a fresh
    // point.
    std::uniform_int_distribution<int> grid(-1, 3), len(0, 14), pick(0, 9);
    auto coord = [&](std::mt19937& g) {
        const int c = grid(g);
        return c < 0 ? -0.0 : (double)c;
    };
    std::vector<std::string> names;
    for (int k = 0; k < 3000; k++) {
        std::vector<TPoint3D> in;
        const int n = len(gen);
        // Two outlines in three lie in z = 0. Every third draws z from -0.0, 0, 0.5, 1 and 1.5, so
        // it may leave any plane.
        const bool flat = k % 3 != 0;
        for (int i = 0; i < n; i++) {
            const int c = pick(gen);
            if (c < 2 && !in.empty())
                in.push_back(in.back());  // a repeat next to its copy
            else if (c < 3 && !in.empty())
                in.push_back(in[(size_t)pick(gen) % in.size()]);  // a repeat further on
            else
                in.push_back(P(coord(gen), coord(gen), flat ? 0 : coord(gen) * 0.5));
        }
        // A null name marks a random case, which the trace below names by its index.
        cases.push_back({nullptr, in});
    }
    // Compares bit patterns, so 0.0 and -0.0 differ and a NaN matches its own copy; == would get
    // both cases wrong.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (size_t c = 0; c < cases.size(); c++) {
        SCOPED_TRACE(cases[c].name ? std::string(cases[c].name) : "random outline " + std::to_string(c));
        std::vector<TPoint3D> expected = cases[c].in;
        // expected starts as the raw input and is handed to the reference repair; its contents are
        // then compared with what TPlane keeps.
        const int result = ReferenceCheckForErrors(expected);
        // Room for at least three vertices, then NumVert is set to the true count, so outlines of
        // zero, one or two vertices also reach CheckForErrors.
        TPlane pl(std::max<int>(3, (int)cases[c].in.size()));
        pl.NumVert = (unsigned)cases[c].in.size();
        for (unsigned i = 0; i < pl.NumVert; i++) pl.SetVertex(i, cases[c].in[i]);
        // ASSERT stops at the first disagreement instead of reporting thousands of cases.
        ASSERT_EQ(pl.CheckForErrors(), result);
        const std::vector<TPoint3D> got = Vertices(pl);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); i++)
            ASSERT_TRUE(same(got[i].x, expected[i].x) && same(got[i].y, expected[i].y) &&
                        same(got[i].z, expected[i].z))
                << "vertex " << i;
    }
}

TEST(TPlane, NormalAndAreaFollowTheWholeOutline) {
    const double r = 1.0 / std::sqrt(2.0);
    struct Case {
        const char* name;
        std::vector<TPoint3D> pts;
        TVector normal;
        double area;
        TPoint3D inside;
    };
    // The wall runs along x = y for 0.3 * sqrt(2) and rises 3, so its area is 0.9 * sqrt(2), with
    // normal (1, -1, 0) / sqrt(2). The bent outline is a 2 by 1 rectangle less a triangle of base
    // 2 and height 1e-5, leaving 2 - 1e-5.
    const std::vector<Case> cases = {
        {"wall whose first three vertices are nearly in line",
         {P(0, 0, 0), P(0.1, 0.1, 0), P(0.3, 0.3, 0), P(0.3, 0.3, 3), P(0, 0, 3)}, TVector(r, -r, 0),
         0.9 * std::sqrt(2.0), P(0.15, 0.15, 1.5)},
        {"tilted wall whose first three vertices are nearly in line",
         {P(1.1, 2.2, 0.3), P(1.2, 2.3, 0.4), P(1.4, 2.5, 0.6), P(1.4, 2.5, 3.6), P(1.1, 2.2, 3.3)}, TVector(r, -r, 0),
         0.9 * std::sqrt(2.0), P(1.25, 2.35, 1.95)},
        {"tilted outline whose first corner is barely bent",
         {Tilted(0, 0), Tilted(1, 1e-5), Tilted(2, 0), Tilted(2, 1), Tilted(0, 1)}, TVector(-2, 2, -1) / 3.0,
         2.0 - 1e-5, Tilted(1, 0.5)},
        {"L-shaped hexagon from its reflex corner",
         {P(2, 1, 0), P(1, 1, 0), P(1, 2, 0), P(0, 2, 0), P(0, 0, 0), P(2, 0, 0)}, TVector(0, 0, 1), 3.0,
         P(0.5, 0.5, 0)},
    };
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
            std::vector<TPoint3D> pts = c.pts;
            if (reversed) std::reverse(pts.begin(), pts.end());
            // Reversing the outline must flip the normal and leave the area and inside point
            // unchanged.
            const TVector expected = reversed ? c.normal * -1.0 : c.normal;
            MessageCapture messages;
            TPlane pl((int)pts.size(), pts.data());
            // Even these awkward outlines must triangulate without an error message.
            EXPECT_TRUE(MessageCapture::Texts().empty());
            // Both are unit vectors, so a dot product of 1 means the same direction.
            EXPECT_NEAR(pl.normal * expected, 1.0, 1e-12);
            EXPECT_NEAR(pl.PlaneArea(), c.area, 1e-6);  // triangle areas are single precision
            EXPECT_GE(pl.Inner(c.inside), 0);
            // The vertices that stay keep their places.
            for (const TPoint3D& v : Vertices(pl)) {
                // Starts huge so the first distance always replaces it; each kept vertex must
                // match some input point.
                double nearest = 1e300;
                for (const TPoint3D& q : pts) nearest = std::fmin(nearest, Module(v - q));
                EXPECT_LT(nearest, 1e-12);
            }
            // Every triangle faces the same side as the plane's normal.
            for (unsigned t = 0; t < pl.NumTriang; t++) EXPECT_GT(pl.triangulo[t].TriangleNormal() * pl.normal, 0.0);
        }
    }

    // A well-formed plane in general position keeps the normal of its first
    // three vertices to the bit, and so its orientation.
    std::vector<TPoint3D> tiltedL;
    for (const TPoint3D& p : kLShape) tiltedL.push_back(Tilted(p.x, p.y));
    for (const std::vector<TPoint3D>& pts : {tiltedL, kLShape}) {
        TPlane pl((int)pts.size(), pts.data());
        // Exact equality: in general position the normal is the first three vertices' own, and the
        // reversed outline gets the opposite one.
        EXPECT_EQ(pl.normal, pl.CalcNormal(0));
        std::vector<TPoint3D> rev(pts.rbegin(), pts.rend());
        TPlane back((int)rev.size(), rev.data());
        EXPECT_EQ(back.normal, back.CalcNormal(0));
        EXPECT_NEAR(back.normal * pl.normal, -1.0, 1e-12);
    }
}

TEST(TPlane, VertexAccessAndOrder) {
    TPlane pl(5);
    const std::vector<TPoint3D> v = {P(0, 0, 0), P(2, 0, 0), P(3, 1, 0), P(1, 3, 0), P(-1, 1, 0)};
    // SetVertex returns 1 for an index inside the plane's room and -1 past it, including on a
    // plane with no room at all.
    for (unsigned i = 0; i < 5; i++) EXPECT_EQ(pl.SetVertex(i, v[i].x, v[i].y, v[i].z), 1);
    EXPECT_EQ(pl.SetVertex(5, P(9, 9, 9)), -1);
    EXPECT_EQ(TPlane().SetVertex(0, P(9, 9, 9)), -1);
    // GetVertex wraps its index modulo NumVert: 5 gives vertex 0 and 7 gives vertex 2.
    EXPECT_EQ(pl.GetVertex(5), v[0]);
    EXPECT_EQ(pl.GetVertex(-1), v[0]);  // taken as 4294967295, which is 0 mod 5
    EXPECT_EQ(pl.GetVertex(7), v[2]);

    // Triangulate first, so the normal compared after inversion is the one Tecelagem set.
    pl.Tecelagem();
    const TVector before = pl.normal;
    pl.InvertSequence();
    // The new outline starts at old vertex 2 and walks backwards, wrapping: v2, v1, v0, v4, v3.
    // The three-vertex plane below gives s2, s1, s0 the same way.
    EXPECT_EQ(Vertices(pl), (std::vector<TPoint3D>{v[2], v[1], v[0], v[4], v[3]}));
    // InvertSequence negates the normal exactly, and a fresh Tecelagem gives the flipped normal
    // again within rounding.
    EXPECT_EQ(pl.normal, before * -1.0);
    pl.Tecelagem();
    EXPECT_NEAR(pl.normal * before, -1.0, 1e-12);

    TPlane tri(3, kSquare.data());
    tri.InvertSequence();
    EXPECT_EQ(Vertices(tri), (std::vector<TPoint3D>{kSquare[2], kSquare[1], kSquare[0]}));

    // Moves the first vertex to the end: from v2, v1, v0, v4, v3 to v1, v0, v4, v3, v2.
    pl.ShiftVertexes();
    EXPECT_EQ(pl.GetVertex(0), v[1]);
    EXPECT_EQ(pl.GetVertex(4), v[2]);
    // Unlike GetVertex, RemoveVertex does not wrap: index 7 removes nothing, while index 0 drops
    // v1 and leaves v0 in front.
    pl.RemoveVertex(7);
    EXPECT_EQ(pl.NumVert, 5u);
    pl.RemoveVertex(0);
    EXPECT_EQ(pl.NumVert, 4u);
    EXPECT_EQ(pl.GetVertex(0), v[0]);
    // AddVertex appends at the end and returns 1; it also works on a default plane that starts
    // without vertices.
    EXPECT_EQ(pl.AddVertex(7, 8, 9), 1);
    EXPECT_EQ(pl.GetNumVertexes(), 5u);
    EXPECT_EQ(pl.GetVertex(4), P(7, 8, 9));
    TPlane grown;
    grown.AddVertex(P(1, 2, 3));
    EXPECT_EQ(grown.GetVertex(0), P(1, 2, 3));
}

TEST(TPlane, GetVertexWithoutVerticesThrowsToTheCaller) {
    // Both planes throw out_of_range here instead of wrapping the index modulo a count of zero.
    EXPECT_THROW(TPlane().GetVertex(0), std::out_of_range);
    EXPECT_THROW(TPlane(2).GetVertex(0), std::out_of_range);
}

TEST(TPlane, ProjectionAndImage) {
    TPlane pl(4, kSquare.data());
    // For the plane z = 0, the image mirrors z (2 becomes -2) and the projection sets z to 0.
    EXPECT_EQ(pl.CalcImage(P(0.3, 0.4, 2)), P(0.3, 0.4, -2));
    EXPECT_EQ(pl.CalcProjection(P(5, -1, 2)), P(5, -1, 0));
    // The static form takes a point of the plane and a unit normal: (1, 1, 1) sits sqrt(3) along
    // (1, 1, 1)/sqrt(3) from the origin, so it projects onto the origin.
    TPoint3D q = TPlane::CalcProjection(P(1, 1, 1), P(0, 0, 0), Normal(TVector(1, 1, 1)));
    EXPECT_NEAR(q.x, 0.0, 1e-12);
    EXPECT_NEAR(q.y, 0.0, 1e-12);
    EXPECT_NEAR(q.z, 0.0, 1e-12);
}

TEST(TPlane, TextOutput) {
    TPlane pl(4, kSquare.data());
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    pl.WriteVertexes(f);
    // The count first, then each coordinate with two decimals, every value followed by a space.
    EXPECT_EQ(ReadAll(f), "4 0.00 0.00 0.00 1.00 0.00 0.00 1.00 1.00 0.00 0.00 1.00 0.00 ");
    std::fclose(f);

    f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    pl.SaveTriangles(f);
    std::string s = ReadAll(f);
    std::fclose(f);
    // One line per triangle, and the square has two. The order is not checked, so each expected
    // line is searched for anywhere in the output.
    ASSERT_EQ(std::count(s.begin(), s.end(), '\n'), 2);
    for (unsigned t = 0; t < pl.NumTriang; t++) {
        char expect[200];
        const TTriangle& tr = pl.triangulo[t];
        snprintf(expect, sizeof expect, "%1.3f %1.3f %1.3f %1.3f %1.3f %1.3f %1.3f %1.3f %1.3f\n", tr.p0.x, tr.p0.y,
                 tr.p0.z, tr.p1.x, tr.p1.y, tr.p1.z, tr.p2.x, tr.p2.y, tr.p2.z);
        EXPECT_NE(s.find(expect), std::string::npos) << expect;
    }

    testing::internal::CaptureStdout();
    // A copy of a raw plane, so no triangles exist. Vertex lines are numbered in two digits from
    // 01, so "02" is the second vertex, (1, 0, 0).
    TPlane(RawPlane(kSquare)).PrintPlane();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Vertices = 4 - Triangulos = 0 - LayerID = -1 - IsExternal = 0\n"), std::string::npos);
    EXPECT_NE(printed.find("02\tx=1.00\ty=0.00\tz=0.00\n"), std::string::npos);
    EXPECT_NE(printed.find("Triagulos não criados.\n"), std::string::npos);
}

// Triangulation of simple polygons: the triangles are N - 2 of the polygon's
// own vertices, face along the normal, cover the polygon's area, and the inside
// test agrees with the polygon whatever order the triangles come in.
TEST(TPlane, TecelagemCoversThePolygon) {
    struct Case {
        const char* name;
        std::vector<TPoint3D> pts;
        bool repair;  // built through the repairing constructor, else raw + Tecelagem
        unsigned triangles;
        double area;
        std::vector<TPoint3D> inside;
        std::vector<TPoint3D> outside;
    };
    std::vector<TPoint3D> tiltedL;
    for (const TPoint3D& p : kLShape) tiltedL.push_back(Tilted(p.x, p.y));
    // Inside points include corners, points on edges and points off the plane such as (0.5, 0.5,
    // 3), so Inner is expected to ignore distance from the plane. The comb is 5 by 3 less two 1 by
    // 2 slots, giving 15 - 4 = 11, from 12 - 2 = 10 triangles.
    const std::vector<Case> cases = {
        {"square", kSquare, true, 2, 1.0,
         {P(0.5, 0.5, 0), P(0.5, 0.5, 3), P(1, 0.5, 0), P(0, 0, 0), P(1, 1, 0), P(0.01, 0.99, 0)},
         {P(2, 2, 0), P(-0.01, 0.5, 0), P(0.5, 1.01, 0)}},
        {"triangle", {P(0, 0, 0), P(4, 0, 0), P(0, 3, 0)}, true, 1, 6.0,
         {P(1, 1, 0), P(2, 1.5, 0), P(4, 0, 0)}, {P(2.1, 1.5, 0), P(-1, 0, 0)}},
        {"L-shaped hexagon", kLShape, true, 4, 3.0,
         {P(0.5, 1.5, 0), P(1.5, 0.5, 0), P(1, 1, 0), P(1, 1.5, 0), P(1.5, 1, 0), P(0.1, 0.1, -7)},
         {P(1.5, 1.5, 0), P(1.01, 1.01, 0), P(1.9, 1.9, 0)}},
        {"L-shaped hexagon from its inner corner",
         {P(2, 1, 0), P(1, 1, 0), P(1, 2, 0), P(0, 2, 0), P(0, 0, 0), P(2, 0, 0)}, true, 4, 3.0,
         {P(0.5, 1.5, 0), P(1.5, 0.5, 0)}, {P(1.5, 1.5, 0)}},
        {"collinear edge points kept",
         {P(2, 0, 0), P(2, 1, 0), P(1, 1, 0), P(0, 1, 0), P(0, 0, 0), P(1, 0, 0)}, false, 4, 2.0,
         {P(1, 0, 0), P(1, 0.5, 0), P(1.9, 0.9, 0)}, {P(1, -0.1, 0), P(2.1, 0.5, 0)}},
        {"collinear edge points repaired",
         {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(2, 1, 0), P(1, 1, 0), P(0, 1, 0)}, true, 2, 2.0,
         {P(1, 0, 0), P(1, 0.5, 0)}, {P(1, -0.1, 0)}},
        {"comb", {P(0, 0, 0), P(5, 0, 0), P(5, 3, 0), P(4, 3, 0), P(4, 1, 0), P(3, 1, 0), P(3, 3, 0), P(2, 3, 0),
                  P(2, 1, 0), P(1, 1, 0), P(1, 3, 0), P(0, 3, 0)},
         true, 10, 11.0, {P(0.5, 2.5, 0), P(2.5, 2.5, 0), P(4.5, 2.9, 0), P(2.5, 0.5, 0)},
         {P(1.5, 2, 0), P(3.5, 1.5, 0)}},
        {"tilted L-shaped hexagon", tiltedL, true, 4, 3.0,
         {Tilted(0.5, 1.5), Tilted(1.5, 0.5), Tilted(0.2, 0.2)}, {Tilted(1.5, 1.5), Tilted(-0.1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture messages;
        TPlane pl = c.repair ? TPlane((int)c.pts.size(), c.pts.data()) : RawPlane(c.pts);
        // Raw planes get no triangles until Tecelagem is called.
        if (!c.repair) pl.Tecelagem();
        EXPECT_TRUE(MessageCapture::Texts().empty());
        ASSERT_EQ(pl.NumTriang, c.triangles);
        // The area field stays 0 until PlaneArea computes the sum and stores it.
        EXPECT_EQ(pl.area, 0.0);
        EXPECT_NEAR(pl.PlaneArea(), c.area, 1e-9);
        EXPECT_NEAR(pl.area, c.area, 1e-9);
        for (unsigned t = 0; t < pl.NumTriang; t++) {
            const TTriangle& tr = pl.triangulo[t];
            for (unsigned k = 0; k < 3; k++) {
                bool found = false;
                // Triangle corners are the plane's own vertices, compared exactly, not new points.
                for (unsigned i = 0; i < pl.NumVert; i++) found |= tr.GetVertex(k) == pl.GetVertex((int)i);
                EXPECT_TRUE(found) << "triangle " << t << " vertex " << k;
            }
            EXPECT_GT(tr.area, 0.0f);
            EXPECT_NEAR(tr.TriangleNormal() * pl.normal, 1.0, 1e-9);
            TPoint3D centroid = (tr.p0 + tr.p1 + tr.p2) / 3.0;
            // center holds the exact centroid of the three corners.
            EXPECT_EQ(tr.center, centroid);
        }
        // hits goes up only when Inner finds a triangle; the outside probes leave it unchanged.
        unsigned hits = 0;
        for (const TPoint3D& p : c.inside) {
            int t = pl.Inner(p);
            EXPECT_GE(t, 0) << p.x << " " << p.y << " " << p.z;
            EXPECT_EQ(pl.hits, ++hits);
        }
        for (const TPoint3D& p : c.outside) {
            EXPECT_EQ(pl.Inner(p), -1) << p.x << " " << p.y << " " << p.z;
            EXPECT_EQ(pl.hits, hits);
        }
    }
}

TEST(TPlane, InnerFirstTriangleWinsAndTriangleKeepsVertices) {
    TPlane sq(4, kSquare.data());
    // Inner returns the index of the first triangle that contains the point, so a point on the
    // shared diagonal gives 0.
    EXPECT_EQ(sq.Inner(P(0.5, 0.5, 0)), 0);  // on the diagonal both triangles share
    const TPoint3D odd[3] = {P(0.1, 0.2, 0.3), P(1.7, -0.3, 0.11), P(0.3, 2.9, -0.7)};
    TPlane tri(3, odd);
    ASSERT_EQ(tri.NumTriang, 1u);
    EXPECT_EQ(tri.triangulo[0].p0, odd[0]);
    EXPECT_EQ(tri.triangulo[0].p1, odd[1]);
    EXPECT_EQ(tri.triangulo[0].p2, odd[2]);
    EXPECT_EQ(tri.Inner(tri.triangulo[0].center), 0);
    // The centre reflected through the first corner lies outside, and that miss leaves hits at 1.
    EXPECT_EQ(tri.Inner(odd[0] * 2.0 - tri.triangulo[0].center), -1);
    EXPECT_EQ(tri.hits, 1u);
}

TEST(TPlane, ZeroAreaTriangleContainsNothing) {
    TPlane pl(4, kSquare.data());
    ASSERT_EQ(pl.NumTriang, 2u);
    // A sliver of zero area first, then the lower right half of the square.
    pl.triangulo[0].Set(P(0, 0, 0), P(0.5, 0, 0), P(1, 0, 0));
    pl.triangulo[1].Set(P(0, 0, 0), P(1, 0, 0), P(1, 1, 0));
    EXPECT_EQ(pl.Inner(P(0.2, 0.8, 0)), -1);
    EXPECT_EQ(pl.Inner(P(0.8, 0.2, 0)), 1);
    EXPECT_EQ(pl.hits, 1u);
}

TEST(TPlane, UntriangulableOutlinesAreReported) {
    struct Case {
        const char* name;
        std::vector<TPoint3D> pts;
        bool repair;
    };
    // Repaired cases go through the constructor; raw ones are triangulated as given with no repair
    // first.
    const std::vector<Case> cases = {
        {"bow tie", {P(0, 0, 0), P(1, 1, 0), P(1, 0, 0), P(0, 1, 0)}, true},
        {"edge crossing", {P(0, 0, 0), P(2, 0, 0), P(2, 2, 0), P(1, -1, 0), P(0, 2, 0)}, true},
        {"vertex touching an edge", {P(0, 0, 0), P(4, 0, 0), P(4, 4, 0), P(2, 0, 0), P(0, 4, 0)}, true},
        {"repeated vertex", {P(0, 0, 0), P(2, 0, 0), P(1, 1, 0), P(2, 2, 0), P(1, 1, 0), P(0, 2, 0)}, false},
        {"spike", {P(0, 0, 0), P(2, 0, 0), P(2, 1, 0), P(3, 1, 0), P(2.5, 1, 0), P(0, 1, 0)}, false},
        {"not a number", {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(NAN, 1, 0)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture messages;
        TPlane pl = c.repair ? TPlane((int)c.pts.size(), c.pts.data()) : RawPlane(c.pts);
        if (!c.repair) pl.Tecelagem();
        // Exactly one message, naming Tecelagem, and afterwards the plane has no triangle array at
        // all, so every Inner query misses.
        ASSERT_EQ(MessageCapture::Texts().size(), 1u);
        EXPECT_NE(MessageCapture::Texts()[0].find("Tecelagem"), std::string::npos) << MessageCapture::Texts()[0];
        EXPECT_EQ(pl.NumTriang, 0u);
        EXPECT_EQ(pl.triangulo, nullptr);
        EXPECT_EQ(pl.PlaneArea(), 0.0);
        for (const TPoint3D& p : c.pts) EXPECT_EQ(pl.Inner(p), -1);
        EXPECT_EQ(pl.Inner(P(0.5, 0.2, 0)), -1);
        EXPECT_EQ(pl.hits, 0u);
    }
}

TEST(TPlane, TecelagemAgainGivesTheSameTriangles) {
    TPlane pl(6, kLShape.data());
    std::vector<TTriangle> first(pl.triangulo, pl.triangulo + pl.NumTriang);
    pl.Tecelagem();
    ASSERT_EQ(pl.NumTriang, first.size());
    // Triangulating again yields the same triangles in the same order.
    for (unsigned t = 0; t < pl.NumTriang; t++) EXPECT_EQ(pl.triangulo[t], first[t]);
}

// Copies own their arrays and carry the frame that belongs to their triangles.
TEST(TPlane, CopiesAreDeepAndConsistent) {
    TPlane src(6, kLShape.data());
    src.LayerID = 3;
    src.IsExternal = true;
    // Gives the source a stored area of 3 and one hit, to see which copies carry them over.
    src.PlaneArea();
    ASSERT_GE(src.Inner(P(0.5, 0.5, 0)), 0);

    std::vector<TPoint3D> far;
    for (const TPoint3D& p : kLShape) far.push_back(Tilted(p.x + 10, p.y - 4));

    TPlane copied(src);
    // Starts with another triangulation in a distant frame, so the assignment has to replace it
    // completely.
    TPlane assigned(5, far.data());  // a triangulation in another frame
    assigned = src;
    // Copies hits, layer and external flag but not the stored area, which the table expects to be
    // 0.
    TPlane rebuilt(&src);
    TPlane original(6, kLShape.data());
    TPlane moved(std::move(original));
    // A moved-from plane is left with no vertices and no triangles.
    EXPECT_EQ(original.NumVert, 0u);
    EXPECT_EQ(original.triangulo, nullptr);
    TPlane self(6, kLShape.data());
    TPlane& alias = self;
    // Assigning a plane to itself through a reference must leave it whole.
    self = alias;

    // Changing the source afterwards touches none of the copies.
    src.SetVertex(1, P(50, 0, 0));
    src.Tecelagem();

    struct Case {
        const char* name;
        TPlane* pl;
        unsigned hits;
        double area;
        int layer;
        bool external;
    };
    const std::vector<Case> cases = {
        {"copy", &copied, 1, 3.0, 3, true},      {"assignment", &assigned, 1, 3.0, 3, true},
        {"rebuilt", &rebuilt, 1, 0.0, 3, true},  {"moved", &moved, 0, 0.0, -1, false},
        {"self assignment", &self, 0, 0.0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPlane& pl = *c.pl;
        EXPECT_EQ(pl.hits, c.hits);
        EXPECT_EQ(pl.area, c.area);
        EXPECT_EQ(pl.LayerID, c.layer);
        EXPECT_EQ(pl.IsExternal, c.external);
        EXPECT_EQ(Vertices(pl), kLShape);
        ASSERT_EQ(pl.NumTriang, 4u);
        EXPECT_NEAR(pl.PlaneArea(), 3.0, 1e-12);
        EXPECT_EQ(pl.normal, TVector(0, 0, 1));
        EXPECT_GE(pl.Inner(P(0.5, 1.5, 0)), 0);
        EXPECT_GE(pl.Inner(P(1.5, 0.5, 0)), 0);
        EXPECT_EQ(pl.Inner(P(1.5, 1.5, 0)), -1);
        EXPECT_EQ(pl.Inner(P(30, 0.5, 0)), -1);
        // Two of the four probes are inside, so each plane gains exactly two hits.
        EXPECT_EQ(pl.hits, c.hits + 2);
    }
}

TEST(TPlane, InnerAllocatesNothing) {
    TPlane pl(6, kLShape.data());
    std::vector<TPoint3D> probes = {P(0.5, 1.5, 0), P(1.5, 1.5, 0), P(1.5, 0.5, 0), P(9, 9, 9)};
    int found = 0;
    // AllocationCount comes from CountingAllocator; 4000 Inner calls must not move it, and two of
    // each round's four probes are inside, giving 2000.
    const long before = AllocationCount();
    for (int round = 0; round < 1000; round++)
        for (const TPoint3D& p : probes) found += pl.Inner(p) >= 0;
    const long after = AllocationCount();
    EXPECT_EQ(after - before, 0);
    EXPECT_EQ(found, 2000);
    // The allocator is really counted.
    delete new TPlane(pl);
    EXPECT_GT(AllocationCount(), after);
}

// Three corners lie in one plane as they are: a needle of a fan far from
// the origin (its first corner too sharp to give the plane), keeps its
// corners to the bit, so that it still meets the triangles beside it at
// their shared corners exactly.
TEST(TPlane, ATriangleKeepsItsCornersToTheBit) {
    const TPoint3D corners[3] = {P(6000.001234, 8000.002345, 0.868241), P(6004.201234, 8003.102345, 3.368241),
                                 P(6004.202434, 8003.100745, 3.368941)};
    // Each rotation of the corners must come back unchanged, compared with == on every coordinate.
    for (int start = 0; start < 3; start++) {
        const TPoint3D turned[3] = {corners[start], corners[(start + 1) % 3], corners[(start + 2) % 3]};
        TPlane plane(3, turned);
        ASSERT_EQ(plane.NumVert, 3u);
        for (unsigned k = 0; k < 3; k++) {
            const TPoint3D v = plane.GetVertex((int)k);
            EXPECT_TRUE(v.x == turned[k].x && v.y == turned[k].y && v.z == turned[k].z) << start << " " << k;
        }
    }
}

// A polygon drawn with rounded coordinates goes onto its own best plane:
// a stepped strip 12.5 m long and 0.5 m wide (its first corner spanning a
// short edge), and an L-shaped wall, turned,
// tilted, near the origin and 10 km away, rounded to 4, 5 and 6 decimals.
// Every corner moves by no more than its own rounding error, and the
// corners end up in one plane. A polygon drawn exactly in a plane of the
// axes keeps its corners to the bit.
TEST(TPlane, ARoundedPolygonGoesOntoItsOwnBestPlane) {
    struct Shape {
        const char* name;
        std::vector<std::pair<double, double>> uv;
    };
    const std::vector<Shape> shapes = {
        {"strip", {{0, 0}, {0, 0.5}, {6, 0.5}, {6, 0.6}, {12.5, 0.6}, {12.5, 0.1}, {6.5, 0.1}, {6.5, 0}}},
        {"L-shaped wall", {{0, 0}, {6, 0}, {6, 1.2}, {2.5, 1.2}, {2.5, 3.5}, {0, 3.5}}},
    };
    // e1 and n0 are unit vectors; e2 comes from them through the vector / operator and is
    // normalised, and the shapes are laid out in (u, v) along e1 and e2.
    const TVector e1 = Normal(TVector(0.8, 0.55, 0.23)), n0 = Normal(TVector(-0.3, 0.4, 0.9));
    const TVector e2 = Normal(n0 / e1);
    // Rounds to a given number of decimals: 1.234567 at 4 decimals gives 1.2346.
    auto rounded = [](double x, int decimals) {
        const double s = std::pow(10.0, decimals);
        return std::round(x * s) / s;
    };
    for (const Shape& shape : shapes)
        for (double away : {0.0, 10000.0})
            for (int decimals : {4, 5, 6}) {
                SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(decimals) + " decimals, " +
                             std::to_string(away) + " m away");
                std::vector<TPoint3D> drawn;
                for (const auto& [u, v] : shape.uv) {
                    // The origin moves with away: at 10000 it is (10001.3, -5999.3, 2.1).
                    const TPoint3D p = P(away + 1.3, 0.7 - away * 0.6, 2.1) + VectorToPoint(e1 * u + e2 * v);
                    drawn.push_back(P(rounded(p.x, decimals), rounded(p.y, decimals), rounded(p.z, decimals)));
                }
                TPlane pl((int)drawn.size(), drawn.data());
                ASSERT_EQ(pl.NumVert, drawn.size());
                // Each coordinate moves at most half a unit in its last decimal, so a corner moves
                // at most sqrt(3) * 0.5 * 10^-d, about 8.66e-5 for 4 decimals.
                const double error = std::sqrt(3.0) * 0.5 * std::pow(10.0, -decimals);
                double off = 0.0;
                for (unsigned k = 0; k < pl.NumVert; k++) {
                    EXPECT_LE(Module(pl.GetVertex((int)k) - drawn[k]), error) << "corner " << k;
                    // The distance of each corner from the plane through vertex 0, measured along
                    // the normal; the largest must be near zero.
                    off = std::max(off, std::fabs(pl.normal * TVector(pl.GetVertex((int)k) - pl.GetVertex(0))));
                }
                EXPECT_LT(off, 1e-9) << "the corners lie in one plane";
            }
    // Exactly planar: a vertical wall and a floor, far out.
    const std::vector<std::vector<TPoint3D>> exact = {
        {P(9000.12345, 7000.5, 0), P(9006.12345, 7000.5, 0), P(9006.12345, 7000.5, 1.2), P(9002.6, 7000.5, 1.2),
         P(9002.6, 7000.5, 3.5), P(9000.12345, 7000.5, 3.5)},
        {P(0.1, 0.2, 2.7), P(12.6, 0.2, 2.7), P(12.6, 0.7, 2.7), P(8.3, 0.7, 2.7), P(8.3, 0.6, 2.7), P(0.1, 0.6, 2.7)},
    };
    for (const std::vector<TPoint3D>& corners : exact) {
        TPlane pl((int)corners.size(), corners.data());
        ASSERT_EQ(pl.NumVert, corners.size());
        for (unsigned k = 0; k < pl.NumVert; k++) {
            const TPoint3D v = pl.GetVertex((int)k);
            EXPECT_TRUE(v.x == corners[k].x && v.y == corners[k].y && v.z == corners[k].z) << "corner " << k;
        }
    }
}
