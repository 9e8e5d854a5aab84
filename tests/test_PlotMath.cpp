/*
 * Exercises the plotting arithmetic from PlotMath.h with GoogleTest: tick spacing and labels for
 * linear, time, log-frequency and band axes; reducing a dense curve to per-column vertex strips;
 * finite extents; and the view transforms behind clamping, zooming, panning and the legend. Small
 * helpers build points on the z = 0 plane, axes of one kind, and tick label lists. Width5 gives
 * PlotMakeTicks a label width to measure with. Most tests run a table of cases in a loop, with
 * SCOPED_TRACE or a streamed message naming the failing case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "PlotMath.h"

namespace {

// Used both for spans that cannot carry ticks and for the inverted extents of a point set with
// nothing finite in it.
const double kInf = std::numeric_limits<double>::infinity();

// Every point lies on z = 0, so EXPECT_EQ between two points built here depends only on x and y.
TPoint3D P(double x, double y) { return TPoint3D::Make(x, y, 0.0); }

// Only kind, unit and bands are set; every other field keeps its PlotAxis default. Only the Bands
// kind is given a nonzero band count here.
PlotAxis Axis(PlotAxisKind kind, const char* unit = "", int bands = 0) {
    PlotAxis a;
    a.kind = kind;
    a.unit = unit;
    a.bands = bands;
    return a;
}

// Labels in tick order, so a whole axis can be checked with one EXPECT_EQ against a list of
// strings.
std::vector<std::string> Texts(const PlotTickSet& set) {
    std::vector<std::string> out;
    for (const auto& t : set.ticks) out.push_back(t.text);
    return out;
}

using Strings = std::vector<std::string>;

// A label drawn by the canvas's small font is about 5 pixels a character.
int Width5(const std::string& s) { return 5 * (int)s.size(); }

// Each case also names the unit the axis picks. In the first, 0..0.19998 s is shown in ms with a
// step of 20, and 200 is left out because it lies past hi. Exactly 1 s stays in seconds.
TEST(PlotMath, TicksSitOnRoundValuesWithTheDecimalsTheStepNeeds) {
    const PlotAxis time = Axis(PlotAxisKind::Time), dB = Axis(PlotAxisKind::Linear, "dB");
    struct Case {
        const char* what;
        PlotAxis axis;
        double lo, hi;
        int pixels;
        bool horizontal;
        const char* unit;
        Strings texts;
    } cases[] = {
        {"responses of 0.2 s, in ms", time, 0.0, 0.19998, 600, true, "ms",
         {"0", "20", "40", "60", "80", "100", "120", "140", "160", "180"}},
        {"no drift such as 249.99", time, 0.2499, 0.3001, 600, true, "ms", {"250", "260", "270", "280", "290", "300"}},
        {"a span of exactly 1 s stays in s", time, 0.0, 1.0, 600, true, "s",
         {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}},
        {"3 s of response", time, 0.0, 2.99998, 600, true, "s", {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5"}},
        {"levels in dB", dB, -106.34, 3.2, 300, false, "dB", {"-100", "-80", "-60", "-40", "-20", "0"}},
        {"a small range repeats no label", Axis(PlotAxisKind::Linear), 0.085, 0.095, 300, false, "",
         {"0.086", "0.088", "0.090", "0.092", "0.094"}},
        {"pressure about zero", Axis(PlotAxisKind::Linear, "Pa"), -0.0123, 0.0456, 300, false, "Pa",
         {"-0.01", "0.00", "0.01", "0.02", "0.03", "0.04"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Arguments are the axis, the visible range, the axis length in pixels, its direction, a
        // tick count of 20 and the label width function used to space horizontal labels.
        const PlotTickSet set = PlotMakeTicks(c.axis, c.lo, c.hi, c.pixels, c.horizontal, 20, Width5);
        EXPECT_EQ(set.unit, c.unit);
        EXPECT_EQ(Texts(set), c.texts);
        // Ticks may overshoot the range only by rounding (1e-12), so no label is placed outside
        // the visible span.
        for (const PlotTick& t : set.ticks) {
            EXPECT_GE(t.at, c.lo - 1e-12);
            EXPECT_LE(t.at, c.hi + 1e-12);
        }
    }
}

// Whatever the span and the length of the axis: steps of 1, 2 or 5 times a
// power of ten, labels apart by at least their half widths and a gap, and
// at least two labels once the axis has room for two.
TEST(PlotMath, TicksFitTheAxisLength) {
    // The spans run from 1e-4 to 8e6, over eleven decades, so every order of magnitude of step is
    // reached on every axis length.
    const double spans[] = {1e-4, 0.0123, 0.37, 1.0, 2.9, 47.0, 1234.5, 8e6};
    const int lengths[] = {80, 150, 345, 700, 1900};
    for (double span : spans) {
        for (int pixels : lengths) {
            for (bool horizontal : {true, false}) {
                SCOPED_TRACE(::testing::Message() << span << " over " << pixels << (horizontal ? " across" : " up"));
                // The range is split 30/70 around zero, so the ticks include negatives, zero and
                // positives.
                const double lo = -0.3 * span, hi = 0.7 * span;
                const PlotTickSet set =
                    PlotMakeTicks(Axis(PlotAxisKind::Linear), lo, hi, pixels, horizontal, 20, Width5);
                // Below 150 pixels a single tick is accepted; at 150 or more there must be at
                // least two.
                ASSERT_GE(set.ticks.size(), pixels >= 150 ? 2u : 1u);
                // With one tick there is no step to measure.
                if (set.ticks.size() < 2) continue;
                // With a count of 20, no axis may carry more than 21 ticks.
                EXPECT_LE(set.ticks.size(), 21u);
                const double step = set.ticks[1].at - set.ticks[0].at;
                // Dividing the step by its power of ten leaves the mantissa. For example, 0.002
                // has log10 of about -2.699 and floor -3, so the mantissa is 2. The 1e-9 keeps a
                // step such as 0.001, whose log10 can round just below -3, from reading as
                // mantissa 10.
                const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
                EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                            std::fabs(mantissa - 5) < 1e-6)
                    << step;
                for (size_t i = 1; i < set.ticks.size(); i++) {
                    // The distance between neighbouring ticks, converted from axis units to
                    // pixels.
                    const double apart = (set.ticks[i].at - set.ticks[i - 1].at) / (hi - lo) * pixels;
                    // Side by side, two centred labels clear each other when their centres are
                    // half of both widths apart. Stacked vertically, 10 pixels are required.
                    const double need = horizontal
                                            ? (Width5(set.ticks[i].text) + Width5(set.ticks[i - 1].text)) / 2.0
                                            : 10.0;
                    EXPECT_GE(apart, need) << set.ticks[i].text;
                    // A repeated neighbouring label means the decimals are too few for the step.
                    EXPECT_NE(set.ticks[i].text, set.ticks[i - 1].text);
                }
            }
        }
    }
}

TEST(PlotMath, RoundStepsAndTheirLabels) {
    struct Step {
        double rough, nice, next;
    } steps[] = {{0.0013, 0.002, 0.005}, {3, 5, 10}, {5, 5, 10}, {7, 10, 20}, {1, 1, 2}, {0.2, 0.2, 0.5}};
    for (const Step& s : steps) {
        EXPECT_NEAR(PlotNiceStep(s.rough), s.nice, s.nice * 1e-12) << s.rough;
        EXPECT_NEAR(PlotNextNiceStep(s.nice), s.next, s.next * 1e-12) << s.nice;
    }
    // PlotFormatTick uses as many decimals as the step needs: 0.1 + 0.2 prints 0.3 without float
    // residue, and -1e-17 prints 0.0 with no minus sign. PlotFormatHz writes thousands as k where
    // the step allows, 2500 as 2.5k and 16000 as 16k.
    struct Label {
        double v, step;
        const char* tick;
        const char* hz;
    } labels[] = {
        {0.1 + 0.2, 0.1, "0.3", "0.3"},       {-1e-17, 0.1, "0.0", "0.0"},     {249.99999, 50, "250", "250"},
        {2500, 500, "2500", "2.5k"},          {16000, 2000, "16000", "16k"},   {1100, 100, "1100", "1.1k"},
        {0.045, 0.005, "0.045", "0.045"},     {-20, 20, "-20", "-20"},         {3e20, 1e20, "3e+20", "3e+17k"},
    };
    for (const Label& l : labels) {
        EXPECT_EQ(PlotFormatTick(l.v, l.step), l.tick) << l.v;
        EXPECT_EQ(PlotFormatHz(l.v, l.step), l.hz) << l.v;
    }
    // Exact octave frequencies map to their nominal names: 31.25 becomes 31.5, 62.5 becomes 63,
    // 15.625 becomes 16 and 7.8125 becomes 8.
    struct Octave {
        double f;
        const char* name;
    } octaves[] = {{31.25, "31.5"}, {62.5, "63"}, {125, "125"}, {250, "250"}, {500, "500"}, {1000, "1k"},
                   {2000, "2k"},    {4000, "4k"}, {8000, "8k"},   {16000, "16k"}, {15.625, "16"}, {7.8125, "8"}};
    for (const Octave& o : octaves) EXPECT_EQ(PlotOctaveName(o.f), o.name) << o.f;
}

// Nine names, one for each band of the nine-band axis below and the run expected on a full-range
// frequency axis.
const Strings kOctaves = {"63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};

// Whether the labels contain want as a run of neighbours.
bool HasRun(const Strings& labels, const Strings& want) {
    // std::search finds want as a contiguous run anywhere, so extra labels at either end do not
    // fail the check.
    return std::search(labels.begin(), labels.end(), want.begin(), want.end()) != labels.end();
}

// Coordinates on a LogFrequency axis are log10 of Hz, so lo and hi are given as logarithms.
TEST(PlotMath, FrequencyAxisLabelsOctaveBands) {
    const PlotAxis f = Axis(PlotAxisKind::LogFrequency);
    // The spectrum of a response at 44.1 kHz: from the first bin to half the rate.
    const double lo = std::log10(5.38), hi = std::log10(22045.0);
    PlotTickSet set = PlotMakeTicks(f, lo, hi, 600, true, 20, Width5);
    EXPECT_EQ(set.unit, "Hz");
    EXPECT_TRUE(HasRun(Texts(set), kOctaves)) << ::testing::PrintToString(Texts(set));
    for (const PlotTick& t : set.ticks) {
        if (t.text == "1k") {
            // 1 kHz stands at log10(1000) = 3 exactly.
            EXPECT_DOUBLE_EQ(t.at, 3.0);
        }
    }
    // A narrow plot keeps every other band, 1 kHz among them.
    set = PlotMakeTicks(f, lo, hi, 200, true, 20, Width5);
    // Here the full octave run would crowd 200 pixels, so only alternate octaves appear.
    EXPECT_TRUE(HasRun(Texts(set), {"63", "250", "1k", "4k", "16k"})) << ::testing::PrintToString(Texts(set));
    // Zoomed in to less than an octave: round frequencies.
    set = PlotMakeTicks(f, std::log10(900.0), std::log10(1900.0), 600, true, 20, Width5);
    // A step of 100 Hz needs one decimal in kHz, so 1000 reads 1.0k. The third tick is checked to
    // stand on log10(1100), not on a rounded coordinate.
    EXPECT_TRUE(HasRun(Texts(set), {"1.0k", "1.1k", "1.2k"})) << ::testing::PrintToString(Texts(set));
    EXPECT_DOUBLE_EQ(set.ticks[2].at, std::log10(1100.0));
    // Zoomed out: every other octave while they fit, then decades (every
    // other one on a short axis).
    set = PlotMakeTicks(f, 0.0, 6.0, 300, true, 20, Width5);
    // 0..6 decades is 1 Hz to 1 MHz, and on 300 pixels every other octave from 4 Hz to 256k still
    // fits.
    EXPECT_EQ(Texts(set), (Strings{"4", "16", "63", "250", "1k", "4k", "16k", "64k", "256k"}));
    set = PlotMakeTicks(f, 0.0, 6.0, 200, true, 20, Width5);
    // At 200 pixels octaves no longer fit, so the labels fall back to decades, and 1 MHz is
    // written as 1000k.
    EXPECT_EQ(Texts(set), (Strings{"1", "10", "100", "1k", "10k", "100k", "1000k"}));
    set = PlotMakeTicks(f, 0.0, 6.0, 150, true, 20, Width5);
    // At 150 pixels only every other decade remains.
    EXPECT_EQ(Texts(set), (Strings{"1", "100", "10k", "1000k"}));
}

// On a Bands axis the coordinate is the band number, from 1 to bands, and each tick is labelled
// with that band's octave name.
TEST(PlotMath, BandAxisLabelsTheBandCentres) {
    // Nine bands, named 63 to 16k as in kOctaves.
    const PlotAxis bands = Axis(PlotAxisKind::Bands, "", 9);
    struct Case {
        double lo, hi;
        int pixels;
        Strings texts;
    } cases[] = {
        {1, 9, 600, kOctaves},
        {1, 9, 150, {"63", "250", "1k", "4k", "16k"}},  // every other band where they would crowd
        {-15, 25, 1200, kOctaves},                      // zoomed out: the room's bands only
        {4.5, 6.5, 600, {"1k", "2k"}},
        {2.2, 2.8, 600, {}},                            // between two bands
    };
    // In these cases, band numbers outside 1..9 get no label even when visible (-15..25). A range
    // that holds no whole band number (2.2..2.8) gets none at all.
    for (const Case& c : cases) {
        const PlotTickSet set = PlotMakeTicks(bands, c.lo, c.hi, c.pixels, true, 20, Width5);
        EXPECT_EQ(set.unit, "Hz");
        EXPECT_EQ(Texts(set), c.texts) << c.lo << ".." << c.hi << " over " << c.pixels;
    }
    // Ticks stand on the band numbers.
    const PlotTickSet set = PlotMakeTicks(bands, 1, 9, 600, true, 20, Width5);
    // Tick b stands on band number b + 1.
    for (size_t b = 0; b < set.ticks.size(); b++) EXPECT_EQ(set.ticks[b].at, b + 1.0);
}

// One second of a decaying, oscillating response at 44.1 kHz.
std::vector<TPoint3D> Response(unsigned n) {
    // Samples at 44.1 kHz of a 1234.5 Hz sine whose envelope exp(-6.9 t) falls to about 0.001,
    // near -60 dB, at one second.
    std::vector<TPoint3D> p(n);
    for (unsigned k = 0; k < n; k++) {
        const double t = k / 44100.0;
        p[k] = P(t, std::exp(-6.9 * t) * std::sin(2 * M_PI * 1234.5 * t));
    }
    return p;
}

// Pixel of an axis coordinate on an axis `pixels` long showing lo..hi (-1
// and pixels stand for everything before and after it).
long PixelOf(double v, double lo, double hi, int pixels) {
    // For example, 0.5 on 0..1 over 350 pixels gives floor(175) = 175. Every coordinate before or
    // after the axis collapses into -1 or pixels, so off-axis samples still land in one bucket per
    // side.
    const double c = std::floor((v - lo) / (hi - lo) * pixels);
    return c < 0 ? -1 : (c >= pixels ? pixels : (long)c);
}

// PlotColumnStrips takes the points, their count, both axes, the view corners, the column and row
// counts, and fills v with vertices and ends with the vertex index at which each strip ends.
TEST(PlotMath, CurvesAreDrawnByPixelColumns) {
    const PlotAxis lin;
    const std::vector<TPoint3D> p = Response(44100);
    std::vector<PlotVertex> v;
    std::vector<size_t> ends;
    const int rows = 260;
    struct Case {
        double lo, hi;
        int columns;
    } cases[] = {{0, 1, 350}, {0, 1, 1}, {0.25, 0.5, 700}, {-2, 3, 1000}, {0.1, 0.1005, 350}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi << " on " << c.columns);
        PlotColumnStrips(p.data(), p.size(), lin, lin, P(c.lo, -1), P(c.hi, 1), c.columns, rows, v, ends);
        ASSERT_EQ(ends.size(), 1u);
        // With every sample finite there is one strip, and its end equals the vertex count.
        ASSERT_EQ(ends[0], v.size());
        // At most four vertices a column (and one column either side).
        EXPECT_LE(v.size(), 4u * (c.columns + 2));
        // Each column spans the pixel rows from its lowest to its highest
        // sample, on the column's centre.
        std::map<long, std::pair<long, long>> want, got;
        // Records, for each pixel column, the lowest and highest pixel row seen, and returns the
        // column. Building want from all samples and got from the vertices checks that the strips
        // keep every column's vertical extent to the pixel.
        auto widen = [&](std::map<long, std::pair<long, long>>& m, double x, double y) {
            const long col = PixelOf(x, c.lo, c.hi, c.columns), row = PixelOf(y, -1, 1, rows);
            auto& r = m.emplace(col, std::make_pair(row, row)).first->second;
            r = {std::min(r.first, row), std::max(r.second, row)};
            return col;
        };
        for (const TPoint3D& q : p) widen(want, q.x, q.y);
        for (size_t i = 0; i < v.size(); i++) {
            // Vertices run left to right and never step back in x.
            if (i > 0) {
                EXPECT_GE(v[i].x, v[i - 1].x);
            }
            const long col = widen(got, v[i].x, v[i].y);
            // Inside the axis, every vertex lies on its column centre, col + 0.5 in pixel units.
            if (col >= 0 && col < c.columns) {
                EXPECT_NEAR((v[i].x - c.lo) / (c.hi - c.lo) * c.columns, col + 0.5, 1e-9);
            }
        }
        EXPECT_EQ(got, want);
    }
    // Zoomed in to fewer samples than columns, every sample is a vertex.
    PlotColumnStrips(p.data(), p.size(), lin, lin, P(0.1, -1), P(0.1005, 1), 350, rows, v, ends);
    size_t inside = 0, samples = 0;
    // Counts the vertices and samples inside the window. The counts must agree, so no sample is
    // merged or dropped.
    for (const PlotVertex& q : v) inside += q.x >= 0.1 && q.x <= 0.1005;
    for (const TPoint3D& q : p) samples += q.x >= 0.1 && q.x <= 0.1005;
    EXPECT_EQ(inside, samples);
    // Ensures the comparison above is not between two empty counts.
    EXPECT_GT(samples, 20u);
}

// Lines along pixel edges fall between two rows (or columns) and can vanish;
// the strips run through pixel centres.
TEST(PlotMath, CurveVerticesStandOnPixelCentres) {
    // A flat stretch exactly on the edge between two pixel rows, then a drop.
    const double edge = -1.0 + 2.0 * 100 / 260;
    // On 260 rows over -1..1, edge maps to (edge + 1) / 2 * 260 = 100, exactly the boundary
    // between rows 99 and 100.
    std::vector<TPoint3D> p;
    for (int k = 0; k < 1000; k++) p.push_back(P(k / 1000.0, k < 600 ? edge : -0.9));
    std::vector<PlotVertex> v;
    std::vector<size_t> ends;
    PlotColumnStrips(p.data(), p.size(), PlotAxis(), PlotAxis(), P(0, -1), P(1, 1), 350, 260, v, ends);
    for (const PlotVertex& q : v) {
        // Converts each vertex back to pixel units. The fractional part must be 0.5 on both axes,
        // the centre of a pixel.
        const double col = q.x * 350, row = (q.y + 1) / 2 * 260;
        EXPECT_NEAR(col - std::floor(col), 0.5, 1e-9) << q.x;
        EXPECT_NEAR(row - std::floor(row), 0.5, 1e-9) << q.y;
    }
    struct Centre {
        double at, lo, hi;
        int pixels;
        double want;
    } centres[] = {{0.6, 0, 1, 350, 210.5 / 350}, {0.0, 0, 1, 10, 0.05}, {-3, -4, 0, 4, -2.5}, {0.5, 0, 1, 0, 0.5}};
    // 0.6 on 0..1 over 350 pixels falls in pixel 210, centre 210.5/350. -3 on -4..0 over 4 pixels
    // falls in pixel 1, centre -2.5. With 0 pixels the value comes back unchanged.
    for (const Centre& c : centres) EXPECT_NEAR(PlotPixelCentre(c.at, c.lo, c.hi, c.pixels), c.want, 1e-12) << c.at;
}

TEST(PlotMath, CurveStripsEndAtPointsThatCannotBeDrawn) {
    // The cases end strips at -inf, split one at a NaN, drop 0 Hz on a log axis, and give no strip
    // at all when nothing can be drawn.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const PlotAxis lin, logX = Axis(PlotAxisKind::LogFrequency);
    struct Case {
        const char* what;
        PlotAxis x;
        std::vector<TPoint3D> p;
        std::vector<size_t> ends;
    } cases[] = {
        {"a decay that reaches minus infinity", lin, {P(0, 0), P(1, -20), P(2, -40), P(3, -inf), P(4, -inf)}, {3}},
        {"a gap in the middle", lin, {P(0, 1), P(1, 2), P(2, nan), P(3, 2), P(4, 1)}, {2, 4}},
        {"0 Hz on a logarithmic axis", logX, {P(0, -3), P(10, -2), P(100, -1), P(1000, 0)}, {3}},
        {"nothing drawable", lin, {P(0, nan), P(inf, 1)}, {}},
        {"no points", lin, {}, {}},
    };
    std::vector<PlotVertex> v;
    // ends starts with a stale 7, and v is reused across cases, so each call must replace its
    // outputs rather than append to them.
    std::vector<size_t> ends = {7};
    for (const Case& c : cases) {
        // With 1000 columns over x 0..4, each point at an integer x has a column to itself and
        // yields one vertex. ends therefore counts points cumulatively: the NaN case gives 2 for
        // the first strip and 4 after the second.
        PlotColumnStrips(c.p.data(), c.p.size(), c.x, lin, P(0, -50), P(4, 50), 1000, 1000, v, ends);
        EXPECT_EQ(ends, c.ends) << c.what;
    }
    // Vertices on a logarithmic axis are in decades.
    PlotColumnStrips(cases[2].p.data(), 4, logX, lin, P(0, -50), P(4, 50), 1000, 1000, v, ends);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0].x, 1.0, 0.004);
    EXPECT_NEAR(v[2].x, 3.0, 0.004);
}

// On a log axis only positive x counts: x of 10 and 1000 give extents 1 and 3. The y extents are
// the linear ones from PlotFiniteExtents.
TEST(PlotMath, ExtentsOnALogarithmicAxisCountPositiveValues) {
    const PlotAxis lin, logX = Axis(PlotAxisKind::LogFrequency);
    std::vector<TPoint3D> p{P(0, -3), P(10, -2), P(100, 5), P(1000, 0)};
    TPoint3D cmin, cmax, mn, mx;
    PlotFiniteExtents(p.data(), p.size(), cmin, cmax);
    PlotAxisExtents(p.data(), p.size(), cmin, cmax, logX, lin, mn, mx);
    EXPECT_EQ(mn, P(1, -3));
    EXPECT_EQ(mx, P(3, 5));
    PlotAxisExtents(p.data(), p.size(), cmin, cmax, lin, lin, mn, mx);
    EXPECT_EQ(mn, cmin);
    EXPECT_EQ(mx, cmax);
    // Nothing positive: no extents on that axis.
    PlotAxisExtents(p.data(), 1, cmin, cmax, logX, lin, mn, mx);
    EXPECT_EQ(mn.x, std::numeric_limits<double>::infinity());
    EXPECT_EQ(mx.x, -std::numeric_limits<double>::infinity());
    // Zero has no logarithm and maps to NaN, which is why a 0 Hz point cannot be drawn.
    EXPECT_TRUE(std::isnan(PlotToAxis(logX, 0.0)));
    EXPECT_DOUBLE_EQ(PlotFromAxis(logX, PlotToAxis(logX, 250.0)), 250.0);
}

// With a step of 1, the base is the multiple of the step nearest the minimum on the side of zero:
// 1 for a minimum of 1.25, -1 for -1.25.
TEST(PlotMath, TickBaseIsTheMultipleOfTheStepTowardZero) {
    PlotTicks t = PlotTickSpacing(1.25, 21.25, 20);  // step 1: base 1, at or below a positive minimum
    ASSERT_TRUE(t.valid);
    EXPECT_FLOAT_EQ(t.base, 1.0f);
    t = PlotTickSpacing(-1.25, 18.75, 20);  // base -1, at or above a negative minimum
    EXPECT_FLOAT_EQ(t.base, -1.0f);
    // The positions are base + k * step for k from 1 on, three of them: -1 + 1 = 0, 1 and 2.
    std::vector<float> pos = PlotTickPositions(t, 1, 3);
    EXPECT_EQ(pos, (std::vector<float>{0.0f, 1.0f, 2.0f}));
}

// Each case is either a zero-width span, an infinite end, or a count of 0. None gives ticks on any
// axis kind in either direction.
TEST(PlotMath, EmptyOrInfiniteSpansHaveNoTicks) {
    struct Case {
        double lo, hi;
        int count;
    } cases[] = {{0.0, 0.0, 20}, {1.0, 1.0, 20}, {-kInf, 0.0, 20}, {0.0, kInf, 20}, {0.0, 1.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        EXPECT_FALSE(PlotTickSpacing(c.lo, c.hi, c.count).valid);
        // PlotTickPositions given an invalid spacing returns nothing, whatever range of indices is
        // asked for.
        EXPECT_TRUE(PlotTickPositions(PlotTickSpacing(c.lo, c.hi, c.count), 0, 21).empty());
        // PlotMakeTicks is called here without a width function, so none is needed to get an empty
        // set.
        for (PlotAxisKind kind : {PlotAxisKind::Linear, PlotAxisKind::Time, PlotAxisKind::LogFrequency,
                                  PlotAxisKind::Bands})
            for (bool horizontal : {true, false})
                EXPECT_TRUE(PlotMakeTicks(Axis(kind), c.lo, c.hi, 300, horizontal, c.count).ticks.empty());
    }
}

// The data span is 10 in x and 2 in y, so the limits are 0 - 20 = -20 to 10 + 20 = 30 in x, and -1
// - 4 = -5 to 1 + 4 = 5 in y.
TEST(PlotMath, ClampLimitsTheViewToTwiceTheDataSpanBeyondTheData) {
    const TPoint3D dmin = P(0, -1), dmax = P(10, 1);
    struct Case {
        TPoint3D cmin, cmax, wantMin, wantMax;
    } cases[] = {
        {P(2, -0.5), P(3, 0.5), P(2, -0.5), P(3, 0.5)},    // inside: unchanged
        {P(-100, -9), P(100, 9), P(-20, -5), P(30, 5)},    // far out: clamped
        {P(-20, -5), P(30, 5), P(-20, -5), P(30, 5)},      // exactly at the limits
        {P(40, 2), P(-40, -2), P(40, 2), P(-40, -2)},      // inverted corners are not reordered
    };
    for (const Case& c : cases) {
        TPoint3D a = c.cmin, b = c.cmax;
        // Each corner is bounded only on its own side: the minimum is raised to the lower limit
        // and the maximum lowered to the upper one. That is why the inverted case, minimum 40 and
        // maximum -40, passes through unchanged.
        PlotClampCrop(a, b, dmin, dmax);
        EXPECT_EQ(a, c.wantMin);
        EXPECT_EQ(b, c.wantMax);
    }
}

// Each factor divides its axis span. For f = 4, x goes from a span of 10 to 2.5, and F.x = 3, at
// 0.3 of the span, keeps that fraction, giving a.x = 3 - 0.75 = 2.25.
TEST(PlotMath, ZoomKeepsTheFixedPointInPlace) {
    const TPoint3D F = P(3, -2);
    for (double f : {1.5, 1.0 / 1.5, 4.0, 0.25, 1.0}) {
        SCOPED_TRACE(f);
        TPoint3D a = P(0, -4), b = P(10, 6);
        double rx = (F.x - a.x) / (b.x - a.x), ry = (F.y - a.y) / (b.y - a.y);
        PlotZoom(a, b, F, f, 2 * f);
        EXPECT_NEAR(b.x - a.x, 10 / f, 1e-12);
        EXPECT_NEAR(b.y - a.y, 10 / (2 * f), 1e-12);
        EXPECT_NEAR((F.x - a.x) / (b.x - a.x), rx, 1e-12);
        EXPECT_NEAR((F.y - a.y) / (b.y - a.y), ry, 1e-12);
    }
    // A factor of 0 or one that is not finite leaves its axis alone.
    TPoint3D a = P(0, 0), b = P(1, 1);
    // x gets a factor of 0 and y an infinite one, so neither corner moves.
    PlotZoom(a, b, F, 0.0, kInf);
    EXPECT_EQ(a, P(0, 0));
    EXPECT_EQ(b, P(1, 1));
}

TEST(PlotMath, DragZoomFactorGrowsWithTheDistanceAndIsOneForAnEmptySpan) {
    struct Case {
        double d, span, want;
    } cases[] = {{0, 10, 1}, {5, 10, 2}, {-5, 10, 2}, {5, -10, 2}, {5, 0, 1}, {5, kInf, 1}};
    // A drag of half the span zooms by 2, whatever the sign of either. No drag, or a span of zero
    // or infinity, gives 1.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(PlotDragZoomFactor(c.d, c.span), c.want) << c.d << " " << c.span;
}

// From the corners checked below: the plot area starts 35 pixels from the left, its bottom is 25
// pixels above the bottom of a 295-pixel view, and it is 345 by 255 pixels, so its corners are
// (35, 270) and (380, 15).
const PlotFrame kFrame{35, 25, 345, 255, 295};

TEST(PlotMath, ViewWorldRoundTrip) {
    struct Case {
        TPoint3D cmin, cmax;
    } cases[] = {{P(0, 0), P(345, 255)}, {P(0, -1), P(10, 1)}, {P(-0.3, 17), P(0.2, 90)}, {P(1e3, -5e-3), P(2e3, 5e-3)}};
    for (const Case& c : cases) {
        // Pixels from the plot area's left and top edges across it. The round trip may be off by
        // one, since view coordinates are integers.
        for (int px : {35, 36, 100, 200, 379}) {
            for (int py : {15, 100, 269}) {
                TPoint3D w = PlotViewToWorld(px, py, kFrame, c.cmin, c.cmax);
                int vx, vy;
                PlotWorldToView(w, kFrame, c.cmin, c.cmax, vx, vy);
                EXPECT_NEAR(vx, px, 1) << px;
                EXPECT_NEAR(vy, py, 1) << py;
            }
        }
    }
    // The corners of the plot area are the corners of the visible rectangle.
    TPoint3D bl = PlotViewToWorld(35, 295 - 25, kFrame, P(0, -1), P(10, 1));
    TPoint3D tr = PlotViewToWorld(35 + 345, 295 - 25 - 255, kFrame, P(0, -1), P(10, 1));
    EXPECT_EQ(bl, P(0, -1));
    EXPECT_EQ(tr, P(10, 1));
    int vx, vy;
    // A view of 0..345 by 0..255 is one world unit per pixel, so (5, 0) lands 5 pixels right of
    // the left edge on the bottom row, (40, 270).
    PlotWorldToView(P(5, 0), kFrame, P(0, 0), P(345, 255), vx, vy);
    EXPECT_EQ(vx, 40);
    EXPECT_EQ(vy, 270);
}

TEST(PlotMath, ViewWorldMappingOfDegenerateViewsStaysFinite) {
    int vx = -1, vy = -1;
    // No curve yet: x from 0 to 0, y from 1 to 1.
    PlotWorldToView(P(3, 4), kFrame, P(0, 1), P(0, 1), vx, vy);
    EXPECT_EQ(vx, 35);
    EXPECT_EQ(vy, 270);
    PlotWorldToView(P(kInf, 0), kFrame, P(0, 0), P(1, 1), vx, vy);
    // An infinite world x saturates to the largest int.
    EXPECT_EQ(vx, std::numeric_limits<int>::max());
    // A window too small for a plot area (first size event of height 0).
    PlotFrame tiny{35, 25, 0, -30, -5};
    TPoint3D w = PlotViewToWorld(10, 10, tiny, P(0, 0), P(1, 1));
    EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y));
}

TEST(PlotMath, PanBringsTheGrabbedPointBackUnderThePointer) {
    TPoint3D a = P(0, -1), b = P(10, 1);
    // grabbed is taken once and a, b carry over between steps, as in one continuous drag.
    TPoint3D grabbed = PlotViewToWorld(100, 100, kFrame, a, b);
    for (auto step : {std::pair<int, int>{120, 90}, {60, 200}, {300, 30}}) {
        TPoint3D now = PlotViewToWorld(step.first, step.second, kFrame, a, b);
        // After panning by the world distance between where the pointer is now and where it
        // grabbed, the grabbed point is under the pointer again, and the span is unchanged.
        PlotPan(a, b, now.x - grabbed.x, now.y - grabbed.y);
        TPoint3D under = PlotViewToWorld(step.first, step.second, kFrame, a, b);
        EXPECT_NEAR(under.x, grabbed.x, 1e-9);
        EXPECT_NEAR(under.y, grabbed.y, 1e-9);
    }
    EXPECT_NEAR(b.x - a.x, 10, 1e-9);
}

TEST(PlotMath, ExtentsCountOnlyFiniteCoordinates) {
    // A decay curve ends at minus infinity once no energy remains.
    std::vector<TPoint3D> p{P(0, 0), P(1, -30), P(2, -kInf), P(kInf, 5)};
    TPoint3D mn, mx;
    PlotFiniteExtents(p.data(), p.size(), mn, mx);
    EXPECT_EQ(mn, P(0, -30));
    EXPECT_EQ(mx, P(2, 5));
    // No points give inverted infinities, so any finite value taken into a min or max replaces
    // them.
    PlotFiniteExtents(p.data(), 0, mn, mx);
    EXPECT_EQ(mn, P(kInf, kInf));
    EXPECT_EQ(mx, P(-kInf, -kInf));
}

TEST(PlotMath, MergedExtentsAreTheUnionOverCurves) {
    const double third = 1.0 / 3.0;
    TPoint3D mins[] = {P(third, 0), P(-third, 1), P(kInf, kInf)};
    TPoint3D maxs[] = {P(1, third), P(0.5, 2 + third), P(-kInf, -kInf)};
    // The starting 7 and 8 do not take part: the result below is 0 and 1, taken from the curves
    // alone.
    TPoint3D dmin = P(7, 7), dmax = P(8, 8);
    EXPECT_TRUE(PlotMergeExtents(mins, maxs, 3, dmin, dmax));
    EXPECT_EQ(dmin.x, (double)(float)-third);  // later curves count in single precision
    EXPECT_EQ(dmin.y, 0.0);
    EXPECT_EQ(dmax.x, 1.0);
    EXPECT_EQ(dmax.y, (double)(float)(2 + third));
    // Curve 0 alone counts exactly.
    EXPECT_TRUE(PlotMergeExtents(mins, maxs, 1, dmin, dmax));
    EXPECT_EQ(dmin.x, third);
    // Curves without finite points keep the extents as they were.
    TPoint3D keepMin = P(-1, -2), keepMax = P(3, 4);
    // A curve with inverted infinite extents alone leaves the previous extents as they were and
    // still returns true. With no curves the call returns false.
    EXPECT_TRUE(PlotMergeExtents(mins + 2, maxs + 2, 1, keepMin, keepMax));
    EXPECT_EQ(keepMin, P(-1, -2));
    EXPECT_EQ(keepMax, P(3, 4));
    EXPECT_FALSE(PlotMergeExtents(mins, maxs, 0, keepMin, keepMax));
}

TEST(PlotMath, ProjectionOfAFlatOrInfiniteInterval) {
    double lo, hi;
    // A proper interval comes back as it is. A flat one at 3 is widened by 0.5 on each side to
    // 2.5..3.5. An infinite end gives false.
    EXPECT_TRUE(PlotProjectionInterval(2, 5, lo, hi));
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 5);
    EXPECT_TRUE(PlotProjectionInterval(3, 3, lo, hi));
    EXPECT_EQ(lo, 2.5);
    EXPECT_EQ(hi, 3.5);
    EXPECT_FALSE(PlotProjectionInterval(-kInf, 0, lo, hi));
}

// A legend lists every named curve that fits; where they do not all fit,
// its last row counts the others, and a legend of fewer than two rows is
// left out.
TEST(PlotMath, LegendRowsFitTheirRoomOrCountTheRest) {
    // Rows carry the curve index, so gaps such as 0, 2, 5, 6 pass through unchanged.
    const std::vector<PlotLegendRow> named = {{0, "S01-R01"}, {2, "S01-R02 ch 2"}, {5, "S02-R01"}, {6, "S02-R02"}};
    struct Case {
        int maxRows;
        std::vector<int> curves;  // -1: the count of the others
        const char* last;
    } cases[] = {{10, {0, 2, 5, 6}, "S02-R02"},      {4, {0, 2, 5, 6}, "S02-R02"},
                 {3, {0, 2, -1}, "... and 2 more"}, {2, {0, -1}, "... and 3 more"},
                 {1, {}, ""},                       {0, {}, ""},
                 {-3, {}, ""}};
    for (const Case& c : cases) {
        // With 3 rows, two names fit and the last row counts the other two. With 1 row or fewer
        // the legend is empty, including for a negative limit.
        const std::vector<PlotLegendRow> rows = PlotLegendRows(named, c.maxRows);
        std::vector<int> curves;
        for (const PlotLegendRow& r : rows) curves.push_back(r.curve);
        EXPECT_EQ(curves, c.curves) << c.maxRows;
        if (!rows.empty()) {
            EXPECT_EQ(rows.back().text, c.last) << c.maxRows;
        }
    }
    // An empty list of named curves gives an empty legend.
    EXPECT_TRUE(PlotLegendRows({}, 5).empty());
}

}  // namespace
