#include <GL/gl.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "GLCanvasSupport.h"
#include "GLPlot2D.h"
#include "GuiTest.h"

namespace {

const int kW = 405, kH = 305;  // plot area 350 x 260 after the 5-pixel trim and the margins

class PlotCanvas : public GuiTest {
protected:
    GL_Plot2D* plot = nullptr;
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        MakeFrame(kW, kH);
        plot = new GL_Plot2D(0.0f, frame, OrvexCanvasAttributes(), wxID_ANY, wxDefaultPosition, wxSize(kW, kH));
        frame->Show();
        ASSERT_TRUE(GuiWaitShown(plot));
    }
    GuiPixels Render() {
        EXPECT_TRUE(plot->RenderFrame());
        wxSize s = plot->GetClientSize();
        return GuiReadBackBuffer(s.x, s.y);
    }
    // Window pixel of a world point as drawn. The pointer mapping counts the
    // window 5 pixels shorter than it is, so the drawing lies 5 pixels lower.
    wxPoint Pixel(double x, double y) {
        wxPoint p = plot->world2view(TPoint3D::Make(x, y, 0));
        p.y += plot->GetClientSize().y - plot->MainViewPortSize.y;
        return p;
    }
};

bool Near(const unsigned char* p, int r, int g, int b, int tol) {
    return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}

// Whether some pixel within d pixels of (x, y) is near the colour.
bool Around(const GuiPixels& px, wxPoint at, int r, int g, int b, int tol, int d = 1) {
    for (int dy = -d; dy <= d; dy++)
        for (int dx = -d; dx <= d; dx++)
            if (Near(px.AtView(at.x + dx, at.y + dy), r, g, b, tol)) return true;
    return false;
}

TEST_F(PlotCanvas, DrawsAKnownCurveOverTheGrid) {
    const float x[] = {0.0f, 10.0f};
    const float y[] = {0.0f, 10.0f};
    plot->AddGraph(x, y, 2);
    plot->SetGraphColor(0, TPoint3D(0.0f, 0.0f, 1.0f));
    GuiPumpUntil([&] { return plot->GetClientSize() == wxSize(kW, kH); });
    ASSERT_EQ(plot->GetClientSize(), wxSize(kW, kH));
    GuiPixels px = Render();
    EXPECT_EQ(plot->width, 350);
    EXPECT_EQ(plot->height, 260);

    // Background: the margins are cleared white.
    EXPECT_TRUE(Near(px.AtView(5, 5), 255, 255, 255, 0));
    EXPECT_TRUE(Near(px.AtView(kW - 3, kH / 2), 255, 255, 255, 0));
    // The grid stands on the round ticks, every 2 on both axes here.
    const std::vector<std::string> even = {"0", "2", "4", "6", "8", "10"};
    for (const PlotTickSet* set : {&plot->GetXTicks(), &plot->GetYTicks()}) {
        std::vector<std::string> texts;
        for (const PlotTick& t : set->ticks) texts.push_back(t.text);
        EXPECT_EQ(texts, even);
        EXPECT_EQ(set->unit, "");
    }
    // The curve in its colour between two grid lines.
    EXPECT_TRUE(Around(px, Pixel(2.5, 2.5), 0, 0, 255, 60));
    EXPECT_TRUE(Around(px, Pixel(7.5, 7.5), 0, 0, 255, 60));
    // A grid line away from the curve is grey, and the space between lines white.
    EXPECT_TRUE(Around(px, Pixel(6.0, 8.5), 128, 128, 128, 40));
    EXPECT_TRUE(Near(px.AtView(Pixel(5.0, 8.5).x, Pixel(5.0, 8.5).y), 255, 255, 255, 0));
    // A hidden curve is not drawn.
    plot->SetGraphViewStatus(0, false);
    px = Render();
    EXPECT_FALSE(Around(px, Pixel(2.5, 2.5), 0, 0, 255, 60));
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// Window columns from one pixel to another in which the rows around the
// curve (row rowOf(x)) show neither the colour in full nor the grid, which
// lies over the curves.
template <typename F>
std::vector<int> ColumnsWithout(const GuiPixels& px, wxPoint from, wxPoint to, F rowOf, int r, int g, int b) {
    std::vector<int> missing;
    for (int x = from.x; x <= to.x; x++) {
        bool found = false;
        for (int y = rowOf(x) - 2; y <= rowOf(x) + 2 && !found; y++)
            found = Near(px.AtView(x, y), r, g, b, 60) || Near(px.AtView(x, y), 128, 128, 128, 40);
        if (!found) missing.push_back(x);
    }
    return missing;
}

// A response of tens of thousands of samples, many to a pixel, is drawn as a
// solid line in full colour at any zoom: a steady decay, then a flat stretch
// that lies on the edge between two pixel rows.
// A fitted view leaves a margin round the curves' extremes: the largest and
// smallest values stand inside the frame, a value just below 0 leaves room
// for the label of 0, and the points of a band axis keep off its sides.
TEST_F(PlotCanvas, FittedViewsLeaveAMarginRoundTheExtremes) {
    PlotAxis bands;
    bands.kind = PlotAxisKind::Bands;
    bands.bands = 9;
    PlotAxis seconds;
    seconds.unit = "s";
    const float band[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float t60[9] = {2.9f, 3.0f, 3.1f, 3.2f, 3.33f, 3.3f, 3.1f, 2.8f, 2.5f};
    const float c80[9] = {-0.05f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 2.0f, 1.0f};
    plot->SetAxes(bands, seconds);
    for (const float* values : {t60, c80}) {
        plot->DeleteGraphs();
        plot->AddGraph(band, values, 9);
        GuiPump();
        Render();
        const float hi = *std::max_element(values, values + 9), lo = *std::min_element(values, values + 9);
        // Pixels between each extreme and the frame (rows grow downwards).
        EXPECT_GE(Pixel(5, hi).y - Pixel(5, plot->Crop_max.y).y, 8) << hi;
        EXPECT_GE(Pixel(5, plot->Crop_min.y).y - Pixel(5, lo).y, 8) << lo;
        EXPECT_GE(Pixel(1, lo).x - Pixel(plot->Crop_min.x, lo).x, 8);
        EXPECT_GE(Pixel(plot->Crop_max.x, lo).x - Pixel(9, lo).x, 8);
    }
    // C80 runs from just below 0: 0 is labelled, clear of the frame.
    std::vector<std::string> labels;
    bool zero = false;
    for (const PlotTick& t : plot->GetYTicks().ticks) {
        labels.push_back(t.text);
        zero = zero || (t.at == 0.0 && std::stod(t.text) == 0.0);
    }
    EXPECT_TRUE(zero) << ::testing::PrintToString(labels);
    EXPECT_GE(Pixel(5, plot->Crop_min.y).y - Pixel(5, 0.0).y, 8);

    // A pressure response: its peaks stand inside the frame, the time axis
    // starts at 0.
    PlotAxis time;
    time.kind = PlotAxisKind::Time;
    PlotAxis pascal;
    pascal.unit = "Pa";
    plot->SetAxes(time, pascal);
    std::vector<float> t(200), p(200, 0.0f);
    for (int i = 0; i < 200; i++) t[i] = i / 1000.0f;
    p[20] = 0.8f;
    p[35] = -0.3f;
    plot->DeleteGraphs();
    plot->AddGraph(t.data(), p.data(), 200);
    GuiPump();
    Render();
    EXPECT_GE(Pixel(0.02, 0.8).y - Pixel(0.02, plot->Crop_max.y).y, 8);
    EXPECT_GE(Pixel(0.035, plot->Crop_min.y).y - Pixel(0.035, -0.3).y, 8);
    EXPECT_FLOAT_EQ(plot->GetXRange().x, 0.0f);
    EXPECT_EQ(GuiAssertionCount(), 0);
}

TEST_F(PlotCanvas, DenseCurvesAreDrawnSolid) {
    const unsigned n = 44100;
    const double edge = -60.0 + 60.0 * 87 / 260;  // a row edge of the plot area from -60 to 0
    auto level = [&](double t) { return t < 0.5 ? -60.0 * t : edge; };
    std::vector<float> x(n), y(n);
    for (unsigned k = 0; k < n; k++) {
        x[k] = (float)k / 44100.0f;
        y[k] = (float)level(x[k]);
    }
    plot->AddGraph(x.data(), y.data(), n);
    plot->SetGraphColor(0, TPoint3D(0.0f, 0.0f, 1.0f));
    GuiPumpUntil([&] { return plot->GetClientSize() == wxSize(kW, kH); });
    ASSERT_EQ(plot->GetClientSize(), wxSize(kW, kH));
    plot->SetYRange(-60.0f, 0.0f);
    const double ranges[][2] = {{0.0, 1.0}, {0.0, 0.25}, {0.55, 0.8}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(range[0]);
        plot->SetXRange((float)range[0], (float)range[1]);
        GuiPixels px = Render();
        ASSERT_EQ(plot->height, 260);
        // Away from the drop at 0.5 and from the ends of the view.
        const double pad = 0.02 * (range[1] - range[0]);
        for (const auto& part : {std::make_pair(range[0] + pad, std::min(0.49, range[1] - pad)),
                                 std::make_pair(std::max(0.51, range[0] + pad), range[1] - pad)}) {
            if (part.first >= part.second) continue;
            const wxPoint from = Pixel(part.first, 0), to = Pixel(part.second, 0);
            auto rowOf = [&](int col) {
                const double t = part.first + (part.second - part.first) * (col - from.x) / (double)(to.x - from.x);
                return Pixel(t, level(t)).y;
            };
            const std::vector<int> missing = ColumnsWithout(px, from, to, rowOf, 0, 0, 255);
            EXPECT_TRUE(missing.empty()) << missing.size() << " columns without the curve from " << part.first
                                         << ", the first at x = " << (missing.empty() ? 0 : missing[0]);
        }
    }
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// Band values with gaps (values that are missing, NaN, are "-" in the
// tables): a value alone between gaps, or at an end beside one, is drawn as
// a marker in the curve's colour, neighbouring values as a line, and
// nothing is drawn across a gap. A value alone on the plot is read off an
// axis around it; curves without a value give the axis no labels.
TEST_F(PlotCanvas, AValueAloneBetweenGapsIsDrawnAsAMarker) {
    PlotAxis bands;
    bands.kind = PlotAxisKind::Bands;
    bands.bands = 9;
    PlotAxis seconds;
    seconds.unit = "s";
    plot->SetAxes(bands, seconds);
    const float gap = std::numeric_limits<float>::quiet_NaN();
    const float band[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float t30[9] = {gap, 0.5f, gap, gap, 0.8f, 0.9f, gap, gap, 0.31f};
    plot->AddGraph(band, t30, 9);
    plot->SetGraphColor(0, TPoint3D(0.0f, 0.0f, 1.0f));
    GuiPumpUntil([&] { return plot->GetClientSize() == wxSize(kW, kH); });
    const GuiPixels px = Render();
    for (const auto& alone : {std::make_pair(2.0, 0.5), std::make_pair(9.0, 0.31)}) {
        EXPECT_TRUE(Around(px, Pixel(alone.first, alone.second), 0, 0, 255, 60)) << alone.first;
        // A marker, wider than a line's pixel: beside the point too.
        const wxPoint p = Pixel(alone.first, alone.second);
        EXPECT_TRUE(Near(px.AtView(p.x - 2, p.y), 0, 0, 255, 60) || Near(px.AtView(p.x + 2, p.y), 0, 0, 255, 60))
            << alone.first;
    }
    EXPECT_TRUE(Around(px, Pixel(5.5, 0.85), 0, 0, 255, 60));
    EXPECT_FALSE(Around(px, Pixel(3.5, 0.65), 0, 0, 255, 60));
    EXPECT_FALSE(Around(px, Pixel(7.5, 0.6), 0, 0, 255, 60));

    // Two values alone in the last band, the larger at the top right where
    // the legend stands when it covers nothing: the legend gives way, and
    // both are seen.
    const float t30a[9] = {gap, gap, gap, gap, gap, gap, gap, gap, 0.31f};
    const float t30b[9] = {gap, gap, gap, gap, gap, gap, gap, gap, 0.32f};
    plot->DeleteGraphs();
    plot->AddGraph(band, t30a, 9);
    plot->AddGraph(band, t30b, 9);
    plot->SetGraphColor(0, TPoint3D(0.0f, 0.0f, 1.0f));
    plot->SetGraphColor(1, TPoint3D(0.0f, 128 / 255.0f, 0.0f));
    plot->SetGraphName(0, "S01-R01");
    plot->SetGraphName(1, "S01-R02");
    const GuiPixels both = Render();
    ASSERT_EQ(plot->GetLegend().size(), 2u);
    EXPECT_TRUE(Around(both, Pixel(9.0, 0.31), 0, 0, 255, 60));
    EXPECT_TRUE(Around(both, Pixel(9.0, 0.32), 0, 128, 0, 60));

    // One value alone on the plot: the value axis has labels below and
    // above it that tell it, and its marker stands inside the plot area,
    // not on the frame.
    plot->DeleteGraphs();
    plot->AddGraph(band, t30b, 9);
    plot->SetGraphColor(0, TPoint3D(0.0f, 128 / 255.0f, 0.0f));
    const GuiPixels one = Render();
    std::vector<double> at;
    for (const PlotTick& t : plot->GetYTicks().ticks) at.push_back(t.at);
    ASSERT_GE(at.size(), 2u);
    EXPECT_LT(*std::min_element(at.begin(), at.end()), 0.32);
    EXPECT_GT(*std::max_element(at.begin(), at.end()), 0.32);
    const wxPoint p = Pixel(9.0, 0.32);
    EXPECT_GE(std::min(std::abs(p.y - Pixel(9.0, plot->Crop_min.y).y), std::abs(p.y - Pixel(9.0, plot->Crop_max.y).y)),
              20);
    EXPECT_TRUE(Around(one, p, 0, 128, 0, 60));

    // No value at all (every band "-"): no labels of values that no curve has.
    const float none[9] = {gap, gap, gap, gap, gap, gap, gap, gap, gap};
    plot->DeleteGraphs();
    plot->AddGraph(band, none, 9);
    Render();
    EXPECT_TRUE(plot->GetYTicks().ticks.empty()) << plot->GetYTicks().ticks.size() << " labels, the first "
                                                 << plot->GetYTicks().ticks[0].text;

    // Beside a curve that has a value, the legend tells that the other has
    // none, rather than naming a curve the user looks for in vain.
    plot->AddGraph(band, t30b, 9);
    plot->SetGraphName(0, "S01-R01");
    plot->SetGraphName(1, "S01-R02");
    Render();
    ASSERT_EQ(plot->GetLegend().size(), 2u);
    EXPECT_EQ(plot->GetLegend()[0].text, "S01-R01 (no value)");
    EXPECT_EQ(plot->GetLegend()[1].text, "S01-R02");
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// A notice stands above the plot in dark red until it is taken away; a
// notice wider than the canvas is cut short with "..." inside it.
TEST_F(PlotCanvas, ANoticeStandsAboveThePlotUntilTakenAway) {
    const float x[] = {0.0f, 10.0f};
    const float y[] = {0.0f, 10.0f};
    plot->AddGraph(x, y, 2);
    plot->SetGraphColor(0, TPoint3D(0.0f, 0.0f, 1.0f));
    GuiPumpUntil([&] { return plot->GetClientSize() == wxSize(kW, kH); });
    const wxRect above(0, plot->MainViewPortSize.y - 30, kW, 30);  // window pixels, origin bottom left
    struct {
        std::string text;
        bool cut;
    } cases[] = {{"Out of date: the project changed since these results were computed.", false},
                 {std::string(20, 'W') + " out of date, far wider than the canvas " + std::string(40, 'W'), true}};
    for (const auto& c : cases) {
        plot->SetNotice(c.text);
        GuiPixels px = Render();
        const wxRect r = plot->NoticeDrawn();
        ASSERT_FALSE(r.IsEmpty()) << c.text;
        EXPECT_GE(r.y, plot->margin_bottom + plot->height) << "above the plot area";
        EXPECT_LE(r.x + r.width, plot->MainViewPortSize.x) << "inside the canvas";
        EXPECT_GE(r.x, plot->margin_left);
        EXPECT_GT(GuiRedInk(px, r), 20) << c.text;
        EXPECT_EQ(plot->NoticeShown().size() > 3 && plot->NoticeShown().substr(plot->NoticeShown().size() - 3) == "...",
                  c.cut)
            << plot->NoticeShown();
        if (!c.cut) {
            EXPECT_EQ(plot->NoticeShown(), c.text);
        }
    }
    plot->SetNotice("");
    GuiPixels px = Render();
    EXPECT_TRUE(plot->NoticeDrawn().IsEmpty());
    EXPECT_EQ(GuiRedInk(px, above), 0);
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// A spectrum on a logarithmic frequency axis: 0 Hz has no place on it, the
// ranges are given in Hz, the labels name octave bands and both axes their
// unit; labels wider than the left margin widen it.
TEST_F(PlotCanvas, LogarithmicFrequencyAxis) {
    std::vector<float> f(4096), level(4096);
    for (unsigned i = 0; i < f.size(); i++) {
        f[i] = 22050.0f * i / 4096;
        level[i] = -0.001f * (float)i / 4096;  // labels such as "-0.0005"
    }
    plot->AddGraph(f.data(), level.data(), (unsigned)f.size());
    PlotAxis hz, dB;
    hz.kind = PlotAxisKind::LogFrequency;
    dB.unit = "dB";
    plot->SetAxes(hz, dB);
    EXPECT_FLOAT_EQ((float)plot->GetXRange().x, f[1]);
    EXPECT_FLOAT_EQ((float)plot->GetXRange().y, f.back());
    EXPECT_DOUBLE_EQ(plot->Crop_max.x, std::log10((double)f.back()));
    // A range from 0 Hz starts at the lowest frequency drawn.
    EXPECT_FLOAT_EQ((float)plot->SetXRange(0.0f, 1000.0f).x, f[1]);
    EXPECT_FLOAT_EQ((float)plot->GetXRange().y, 1000.0f);
    plot->SetXRange(20.0f, 20000.0f);
    GuiPixels px = Render();
    std::vector<std::string> texts;
    for (const PlotTick& t : plot->GetXTicks().ticks) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"31.5", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"}));
    EXPECT_EQ(plot->GetXTicks().unit, "Hz");
    EXPECT_EQ(plot->GetYTicks().unit, "dB");
    EXPECT_GT(plot->margin_left, 35);
    EXPECT_EQ(plot->width, kW - 5 - plot->margin_left - plot->margin_right);
    // The 1 kHz grid line stands where the mouse finds 1 kHz.
    const wxPoint k1 = Pixel(3.0, plot->Crop_max.y - 0.1 * (plot->Crop_max.y - plot->Crop_min.y));
    EXPECT_TRUE(Around(px, k1, 128, 128, 128, 40));
    EXPECT_NEAR(plot->view2world(plot->world2view(TPoint3D::Make(3.0, 0.0, 0.0))).x, 3.0, 0.01);
    // Back to a linear axis: the view fits the data again.
    plot->SetAxes(PlotAxis(), dB);
    EXPECT_EQ(plot->GetXRange(), TPoint3D(0.0f, f.back(), 0.0f));
    EXPECT_EQ(GuiAssertionCount(), 0);
}

TEST_F(PlotCanvas, MouseZoomPanAndFitChangeTheVisibleRectangle) {
    const float y[] = {0.0f, 4.0f, 2.0f, 8.0f, 6.0f};
    plot->AddGraph(y, 5);
    Render();  // the mapping uses the plot area of the last frame
    const TPoint3D fullX = plot->GetXRange(), fullY = plot->GetYRange();
    // The values with a margin of 5 % of their span below and above.
    EXPECT_EQ(fullX, TPoint3D(0.0f, 4.0f, 0.0f));
    EXPECT_NEAR(fullY.x, -0.4, 1e-6);
    EXPECT_NEAR(fullY.y, 8.4, 1e-6);

    // Wheel forward zooms in about the pointer, which keeps its world point.
    wxPoint at(150, 120);
    TPoint3D before = plot->view2world(at);
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetPosition(at);
    wheel.m_wheelRotation = 120;
    plot->GetEventHandler()->ProcessEvent(wheel);
    TPoint3D r = plot->GetXRange();
    EXPECT_NEAR(r.y - r.x, 4.0 / 1.5, 1e-5);
    TPoint3D after = plot->view2world(at);
    EXPECT_NEAR(after.x, before.x, 1e-5);
    EXPECT_NEAR(after.y, before.y, 1e-5);

    // Right drag: the grabbed point comes back under the pointer.
    wxMouseEvent down(wxEVT_RIGHT_DOWN);
    down.SetPosition(wxPoint(100, 100));
    down.m_rightDown = true;
    plot->GetEventHandler()->ProcessEvent(down);
    TPoint3D grabbed = plot->view2world(wxPoint(100, 100));
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(160, 140));
    move.m_rightDown = true;
    plot->GetEventHandler()->ProcessEvent(move);
    TPoint3D under = plot->view2world(wxPoint(160, 140));
    EXPECT_NEAR(under.x, grabbed.x, 1e-5);
    EXPECT_NEAR(under.y, grabbed.y, 1e-5);
    wxMouseEvent up(wxEVT_RIGHT_UP);
    plot->GetEventHandler()->ProcessEvent(up);
    EXPECT_FALSE(plot->IsPanning);

    // Middle drag back to the press point applies the factor 1.
    wxMouseEvent mdown(wxEVT_MIDDLE_DOWN);
    mdown.SetPosition(wxPoint(200, 150));
    plot->GetEventHandler()->ProcessEvent(mdown);
    TPoint3D x0 = plot->GetXRange(), y0 = plot->GetYRange();
    wxMouseEvent mmove(wxEVT_MOTION);
    mmove.SetPosition(wxPoint(200, 150));
    mmove.m_middleDown = true;
    plot->GetEventHandler()->ProcessEvent(mmove);
    EXPECT_EQ(plot->GetXRange(), x0);
    EXPECT_EQ(plot->GetYRange(), y0);
    EXPECT_TRUE(Render().width > 0);  // the zoom overlay draws without trouble

    // Left double click fits the view to the data.
    wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
    plot->GetEventHandler()->ProcessEvent(dclick);
    EXPECT_EQ(plot->GetXRange(), fullX);
    EXPECT_EQ(plot->GetYRange(), fullY);
    EXPECT_EQ(GuiAssertionCount(), 0);
}

TEST_F(PlotCanvas, RefitAndRangesFollowTheCurves) {
    const float x[] = {0.0f, 1.0f, 2.0f};
    const float a[] = {0.0f, 5.0f, 10.0f};
    plot->AddGraph(x, a, 3);
    plot->SetGraphColor(0, TPoint3D(0.0f, 1.0f, 0.0f));
    plot->SetXRange(0.5f, 1.5f);
    // Adding a curve resets colours and refits the view.
    const float b[] = {-10.0f, 0.0f, 20.0f};
    plot->AddGraph(x, b, 3);
    EXPECT_EQ(plot->GetGraphColor(0), TPoint3D(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(plot->GetXRange(), TPoint3D(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(plot->GetYRange(), TPoint3D(-11.5f, 21.5f, 0.0f));  // a margin of 5 % of the span
    // A range far below the data is clamped to twice the data span.
    EXPECT_EQ(plot->SetXRange(-100.0f, 1.0f), TPoint3D(-4.0f, 1.0f, 0.0f));
    EXPECT_EQ(plot->SetGraphViewStatus(2, true), -1);
    EXPECT_EQ(plot->SetGraphViewStatus(1, false), 0);
    // A hidden curve still counts for the fit.
    plot->DelGraph(0);
    EXPECT_EQ(plot->getNumGraphs(), 1u);
    EXPECT_EQ(plot->GetYRange(), TPoint3D(-11.5f, 21.5f, 0.0f));
    // A decay reaching minus infinity leaves a finite view.
    TPoint3D decay[] = {TPoint3D::Make(0, 0, 0), TPoint3D::Make(1, -40, 0),
                        TPoint3D::Make(2, -std::numeric_limits<double>::infinity(), 0)};
    plot->SetGraphData(0, decay, 3);
    EXPECT_EQ(plot->GetYRange(), TPoint3D(-42.0f, 2.0f, 0.0f));
    EXPECT_EQ(plot->SetYRange(-100.0f, 0.0f), TPoint3D(-100.0f, 0.0f, 0.0f));
    Render();
    // A flat curve and an empty canvas draw without trouble.
    const float flat[] = {2.0f, 2.0f, 2.0f};
    plot->DeleteGraphs();
    plot->AddGraph(flat, 3);
    while (glGetError() != GL_NO_ERROR) {
    }
    GuiPixels px = Render();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);  // no empty projection
    EXPECT_TRUE(Near(px.AtView(5, 5), 255, 255, 255, 0));
    plot->DeleteGraphs();
    Render();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// A canvas emptied of its curves shows what a new canvas shows, not the
// ranges of the curves it held; the same after removing its last curve.
TEST_F(PlotCanvas, AnEmptiedCanvasForgetsTheRangesOfItsCurves) {
    const TPoint3D freshX = plot->GetXRange(), freshY = plot->GetYRange();
    const float x[] = {0.0f, 1.0f, 2.0f};
    const float y[] = {-10.0f, 0.0f, 20.0f};
    for (bool whole : {true, false}) {
        plot->AddGraph(x, y, 3);
        plot->SetXRange(0.5f, 1.5f);
        ASSERT_NE(plot->GetYRange(), freshY);
        if (whole)
            plot->DeleteGraphs();
        else
            plot->DelGraph(0);
        EXPECT_EQ(plot->getNumGraphs(), 0u);
        EXPECT_EQ(plot->GetXRange(), freshX) << whole;
        EXPECT_EQ(plot->GetYRange(), freshY) << whole;
    }
}

// A canvas without curves shows the x span it was given for that (the span
// its curves will have), with the unit and ticks that span gives; a span of
// nothing gives back the view of a new canvas. Curves on display keep their
// own view.
TEST_F(PlotCanvas, AnEmptyCanvasShowsTheSpanItWasGiven) {
    plot->SetAxes(PlotAxis{PlotAxisKind::Time, "s", 0}, PlotAxis{PlotAxisKind::Linear, "Pa", 0});
    const TPoint3D fresh = plot->GetXRange();
    plot->SetEmptyXExtent(0.0, 0.3);
    EXPECT_EQ(plot->GetXRange().x, 0.0);
    EXPECT_FLOAT_EQ((float)plot->GetXRange().y, 0.3f);
    Render();
    EXPECT_EQ(plot->GetXTicks().unit, "ms");
    EXPECT_FALSE(plot->GetXTicks().ticks.empty());
    const float x[] = {0.0f, 2.0f};
    const float y[] = {0.0f, 1.0f};
    plot->AddGraph(x, y, 2);
    plot->SetEmptyXExtent(0.0, 0.5);
    EXPECT_EQ(plot->GetXRange(), TPoint3D(0.0f, 2.0f, 0.0f));
    Render();
    EXPECT_EQ(plot->GetXTicks().unit, "s");
    plot->DeleteGraphs();
    EXPECT_EQ(plot->GetXRange().x, 0.0);
    EXPECT_FLOAT_EQ((float)plot->GetXRange().y, 0.5f);
    Render();
    EXPECT_EQ(plot->GetXTicks().unit, "ms");
    for (double hi : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        plot->SetEmptyXExtent(0.0, hi);
        EXPECT_EQ(plot->GetXRange(), fresh) << hi;
    }
}

// The legend names the curves shown, in a box at the top right of the plot
// area: per row a swatch of the curve's colour and its name. A hidden curve
// (the third), one without a name (the fourth) and one without points (the
// fifth) have no row. A plot too low for
// every row counts the rest in its last row; one too low for two rows has no
// legend.
TEST_F(PlotCanvas, TheLegendNamesTheCurvesShown) {
    const float x[] = {0.0f, 10.0f};
    const float a[] = {0.0f, 1.0f}, b[] = {0.0f, 2.0f}, c[] = {0.0f, 3.0f}, d[] = {0.0f, 4.0f};
    TGraph ga(x, a, 2), gb(x, b, 2), gc(x, c, 2), gd(x, d, 2), empty;
    TGraph* list[] = {&ga, &gb, &gc, &gd, &empty};
    plot->CreateGraphs(list, 5);
    const struct {
        const char* name;
        TPoint3D colour;
        bool shown;
    } curves[] = {{"S01-R01", TPoint3D(0.0f, 0.0f, 1.0f), true},
                  {"S01-R02 ch 1", TPoint3D(0.0f, 128 / 255.0f, 0.0f), true},
                  {"S01-R02 ch 2", TPoint3D(1.0f, 0.0f, 0.0f), false},
                  {"", TPoint3D(0.0f, 0.0f, 0.0f), true},
                  {"S02-R01", TPoint3D(0.0f, 0.0f, 1.0f), true}};
    for (int n = 0; n < 5; n++) {
        plot->SetGraphColor(n, curves[n].colour);
        plot->SetGraphName(n, curves[n].name);
        plot->SetGraphViewStatus(n, curves[n].shown);
    }
    EXPECT_EQ(plot->GetGraphName(1), "S01-R02 ch 1");
    GuiPixels px = Render();
    const std::vector<GL_Plot2D::LegendRow>& legend = plot->GetLegend();
    ASSERT_EQ(legend.size(), 2u);
    // Window pixels from the bottom left, as the frame was drawn.
    auto at = [&px](int x, int y) { return &px.rgb[3 * ((size_t)y * px.width + x)]; };
    const int plotTop = plot->MainViewPortSize.y - plot->margin_top, plotRight = plot->margin_left + plot->width;
    for (size_t i = 0; i < legend.size(); i++) {
        const GL_Plot2D::LegendRow& row = legend[i];
        EXPECT_EQ(row.curve, (int)i);
        EXPECT_EQ(row.text, curves[i].name);
        // Within the plot area's top right, one row under the other.
        EXPECT_GT(row.swatch.x, plot->margin_left);
        EXPECT_LT(row.textLeft, plotRight);
        EXPECT_LT(row.swatch.y + row.swatch.height, plotTop);
        EXPECT_GT(row.swatch.y, plotTop - 40);
        if (i > 0) {
            EXPECT_LT(row.baseline, legend[i - 1].baseline);
        }
        const unsigned char* p = at(row.swatch.x + row.swatch.width / 2, row.swatch.y + row.swatch.height / 2);
        const TPoint3D k = curves[i].colour;
        EXPECT_TRUE(Near(p, (int)std::lround(k.x * 255), (int)std::lround(k.y * 255), (int)std::lround(k.z * 255), 2))
            << row.text << ": " << (int)p[0] << "," << (int)p[1] << "," << (int)p[2];
        // Its name is written beside the swatch: dark pixels right of it.
        int ink = 0;
        for (int yy = row.baseline; yy < row.baseline + 9; yy++)
            for (int xx = row.textLeft; xx < row.textLeft + 40; xx++)
                if (Near(at(xx, yy), 0, 0, 0, 110)) ink++;
        EXPECT_GT(ink, 10) << row.text;
    }

    // Three rows named in a plot with room for two: the first, and a count.
    plot->SetGraphViewStatus(2, true);
    plot->SetSize(wxSize(kW, 85));
    GuiPumpUntil([&] { return plot->MainViewPortSize.y == 80; });
    ASSERT_EQ(plot->MainViewPortSize.y, 80);
    Render();
    ASSERT_EQ(plot->GetLegend().size(), 2u) << "plot area " << plot->height << " pixels high";
    EXPECT_EQ(plot->GetLegend()[0].text, "S01-R01");
    EXPECT_EQ(plot->GetLegend()[1].curve, -1);
    EXPECT_EQ(plot->GetLegend()[1].text, "... and 2 more");
    plot->SetSize(wxSize(kW, 60));
    GuiPumpUntil([&] { return plot->MainViewPortSize.y == 55; });
    ASSERT_EQ(plot->MainViewPortSize.y, 55);
    Render();
    EXPECT_TRUE(plot->GetLegend().empty());
    plot->DeleteGraphs();
    plot->SetSize(wxSize(kW, kH));
    GuiPump();
    Render();
    EXPECT_TRUE(plot->GetLegend().empty());
    EXPECT_EQ(GuiAssertionCount(), 0);
}

TEST_F(PlotCanvas, HiddenCanvasDoesNotDrawAndATinyOneStaysSound) {
    plot->Hide();
    GuiPump();
    EXPECT_FALSE(plot->RenderFrame());
    plot->draw();
    plot->Show();
    plot->SetSize(wxSize(3, 0));
    GuiPump();
    const float y[] = {1.0f, 2.0f};
    plot->AddGraph(y, 2);
    TPoint3D w = plot->view2world(wxPoint(1, 1));
    EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y));
    plot->draw();
    GuiPump();
    EXPECT_EQ(GuiAssertionCount(), 0);
}

TEST_F(PlotCanvas, IdleDrawsOnceWithoutAskingForMoreIdleEvents) {
    const float y[] = {0.0f, 1.0f};
    plot->AddGraph(y, 2);
    wxIdleEvent idle;
    plot->GetEventHandler()->ProcessEvent(idle);
    EXPECT_FALSE(idle.MoreRequested());
}

// A display that refuses the multisampling asked for gets a format without it.
TEST_F(GuiTest, RefusedPixelFormatFallsBack) {
    wxGLAttributes refused;
    refused.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).SampleBuffers(1).Samplers(1024).EndList();
    ASSERT_FALSE(wxGLCanvas::IsDisplaySupported(refused));
    EXPECT_TRUE(wxGLCanvas::IsDisplaySupported(OrvexSupportedAttributes(refused)));
    EXPECT_TRUE(wxGLCanvas::IsDisplaySupported(OrvexCanvasAttributes()));
    MakeFrame(200, 150);
    GL_Plot2D* plot = new GL_Plot2D(0.0f, frame, refused, wxID_ANY, wxDefaultPosition, wxSize(200, 150));
    frame->Show();
    ASSERT_TRUE(GuiWaitShown(plot));
    EXPECT_TRUE(plot->RenderFrame());
    EXPECT_EQ(GuiAssertionCount(), 0);
}

// The toolkit's start-up leaves the process in the "C" locale, so numbers
// keep their decimal point in labels and in the files the engine writes.
TEST_F(GuiTest, StartUpKeepsTheCLocale) {
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(PlotFormatTick(0.5, 0.1), "0.5");
}

}  // namespace
