#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BoxProject.h"
#include "DAFFWriter.h"
#include "DialogCatcher.h"
#include "GLPlot2D.h"
#include "GuiTest.h"
#include "MainWindowTest.h"
#include "OrvexwxMain.h"
#include "TResult.h"
#include "TRoom.h"
#include "TestTempDir.h"

namespace {

wxColour CellColour(wxGrid* g, int r, int c) { return g->GetCellBackgroundColour(r, c); }

// A value of the tables is plotted as it is; one they write as "-" (NaN,
// such as the C80 of a response too short for its late energy) is no point.
::testing::AssertionResult Plotted(double plotted, float value) {
    if (std::isnan(value) ? std::isnan(plotted) : plotted == (double)value) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "plotted " << plotted << " for " << value;
}

// Draws the canvas's frame and saves it as a PNG picture in the build folder
// (to look at); returns its pixels.
GuiPixels Snapshot(GL_Plot2D* canvas, const std::string& name) {
    EXPECT_TRUE(canvas->RenderFrame());
    const wxSize size = canvas->GetClientSize();
    EXPECT_TRUE(size.x > 0 && size.y > 0);
    if (size.x <= 0 || size.y <= 0) return GuiPixels();
    GuiPixels px = GuiReadBackBuffer(size.x, size.y);
    wxImage image(px.width, px.height);
    for (int y = 0; y < px.height; y++)
        for (int x = 0; x < px.width; x++) {
            const unsigned char* p = px.AtView(x, y);
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(image.SaveFile(wxString(ORVEX_BINARY_DIR "/" + name), wxBITMAP_TYPE_PNG));
    return px;
}

// The pieces of text in a row band of the picture (rows counted from the
// bottom): runs of columns with dark pixels, apart by at least 4 clear
// columns. Characters of one label stand closer than that.
std::vector<std::pair<int, int>> TextRuns(const GuiPixels& px, int rowFrom, int rowTo) {
    std::vector<std::pair<int, int>> runs;
    int clear = 1000;
    for (int x = 0; x < px.width; x++) {
        bool ink = false;
        for (int r = rowFrom; r < rowTo && !ink; r++) {
            const unsigned char* p = &px.rgb[3 * ((size_t)r * px.width + x)];
            ink = p[0] < 110 && p[1] < 110 && p[2] < 110;
        }
        if (!ink) {
            clear++;
            continue;
        }
        if (clear >= 4)
            runs.push_back({x, x});
        else
            runs.back().second = x;
        clear = 0;
    }
    return runs;
}

// The names in the canvas's legend as its last frame drew it, each checked
// to stand beside a swatch of its curve's colour.
std::vector<std::string> LegendNames(GL_Plot2D* canvas, const GuiPixels& px) {
    std::vector<std::string> names;
    for (const GL_Plot2D::LegendRow& row : canvas->GetLegend()) {
        names.push_back(row.text);
        if (row.curve < 0) continue;
        const unsigned char* p =
            &px.rgb[3 * ((size_t)(row.swatch.y + row.swatch.height / 2) * px.width + row.swatch.x + row.swatch.width / 2)];
        const TPoint3D k = canvas->GetGraphColor(row.curve);
        const int want[3] = {(int)(k.x * 255), (int)(k.y * 255), (int)(k.z * 255)};
        for (int i = 0; i < 3; i++) EXPECT_NEAR(p[i], want[i], 2) << row.text << " swatch, component " << i;
    }
    return names;
}

const std::vector<std::string> kThreeCurves = {"S01-R01", "S01-R02 ch 1", "S01-R02 ch 2"};

std::vector<std::string> Labels(const PlotTickSet& set) {
    std::vector<std::string> out;
    for (const PlotTick& t : set.ticks) out.push_back(t.text);
    return out;
}

const std::vector<std::string> kOctaves = {"63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};

class PlotWindow : public MainWindowTest {
protected:
    std::string project;

    void SetUp() override {
        MainWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        DAFFSpectrumFile head = DAFFSpectrumFile::Recipe();
        head.channels = 2;
        head.metadata.clear();
        head.values = [](const DAFFRecordInfo&, int, std::vector<float>& v) {
            for (float& x : v) x = 1.0f;
        };
        const std::string headFile = dir.File("head.daff");
        WriteDAFF(headFile, BuildDAFF(head));
        // An omnidirectional and a two-channel (head-related) receiver.
        project = dir.File("box.txt", BoxProject("LISTENER OMNI\nHEAD " + headFile + "\n",
                                                 "3.0 3.0 1.2 0.3 0 LISTENER\n2.0 3.0 1.2 0.3 0 HEAD\n"));
    }
    // Loads the project and runs it from the window to its end.
    void Run() {
        win->LoadRoom(project.c_str());
        UseRayCount(wxT("200"));
        RunAgain();
    }
    void RunAgain() {
        wxCommandEvent press(wxEVT_BUTTON, win->Button1->GetId());
        press.SetEventObject(win->Button1);
        win->Button1->GetEventHandler()->ProcessEvent(press);
        ASSERT_EQ(win->RunState, OrvexwxFrame::RunRunning);
        EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u) << "the curves of erased results are gone";
        SelectView(3);  // the results are the worker's: nothing is read
        for (int i = 0; i < 1200 && win->RunState != OrvexwxFrame::RunIdle; i++) {
            GuiPump(1);
            wxMilliSleep(50);
        }
        ASSERT_EQ(win->RunState, OrvexwxFrame::RunIdle);
        // The two-channel receiver's parameters come with the engine's remark.
        ASSERT_TRUE(win->textinfo->GetValue().StartsWith(wxT("Simulation finished"))) << win->textinfo->GetValue();
    }
    void SelectView(int view) {
        win->graphChoice->SetSelection(view);
        wxCommandEvent ev(wxEVT_CHOICE, win->graphChoice->GetId());
        ev.SetEventObject(win->graphChoice);
        ev.SetInt(view);
        win->graphChoice->GetEventHandler()->ProcessEvent(ev);
    }
    void SelectParameter(int p) {
        win->graphChoiceParam->SetSelection(p);
        wxCommandEvent ev(wxEVT_CHOICE, win->graphChoiceParam->GetId());
        ev.SetEventObject(win->graphChoiceParam);
        ev.SetInt(p);
        win->graphChoiceParam->GetEventHandler()->ProcessEvent(ev);
    }
    void Click(wxGrid* grid, int row, int col) {
        wxGridEvent ev(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, col);
        grid->GetEventHandler()->ProcessEvent(ev);
    }
    const TResult& Pair(unsigned s, unsigned r) const { return *win->sala->spcresult[r][s]; }
    TGraph* Curve(GL_Plot2D* canvas, int n) const { return canvas->graph[n]; }
};

// One curve per source, receiver and channel with the cycle's colours; the
// grid cells carry the colour of each pair's first curve, and the legends name
// the curves.
TEST_F(PlotWindow, CurvesFollowTheReceiversChannels) {
    Run();
    EXPECT_EQ(win->Notebook2->GetSelection(), 1);
    // The run ends showing the view chosen during it: normalised decays.
    ASSERT_EQ(win->graphChoice->GetSelection(), 3);
    for (int n = 0; n < 3; n++) EXPECT_EQ(Curve(win->My2DPlot, n)->data[0].y, 0.0) << n;
    EXPECT_EQ(win->My2DPlot->GetYRange(), TPoint3D(-100.0f, 0.0f, 0.0f));
    SelectView(0);
    const wxColour expected[3] = {wxColour(0, 0, 255), wxColour(0, 128, 0), wxColour(255, 0, 0)};
    const unsigned L = win->sala->MaxLength;
    for (GL_Plot2D* canvas : {win->My2DPlot, win->PlotParam}) {
        ASSERT_EQ(canvas->getNumGraphs(), 3u);
        for (int n = 0; n < 3; n++) {
            EXPECT_EQ(canvas->GetGraphName(n), kThreeCurves[n]);
            const TPoint3D c = canvas->GetGraphColor(n);
            EXPECT_EQ(wxColour((unsigned char)(c.x * 255), (unsigned char)(c.y * 255), (unsigned char)(c.z * 255)),
                      expected[n])
                << n;
            EXPECT_TRUE(Curve(canvas, n)->GetViewState());
        }
    }
    // Responses: pressure against time, channel by channel.
    const float* channels[3] = {Pair(0, 0).globalIR[0].data(), Pair(0, 1).globalIR[0].data(),
                                Pair(0, 1).globalIR[1].data()};
    for (int n = 0; n < 3; n++) {
        ASSERT_EQ(Curve(win->My2DPlot, n)->Length, L);
        for (unsigned k : {0u, 100u, L / 2, L - 1}) {
            EXPECT_FLOAT_EQ(Curve(win->My2DPlot, n)->data[k].x, (float)k / 44100.0f);
            EXPECT_FLOAT_EQ(Curve(win->My2DPlot, n)->data[k].y, channels[n][k]) << n << " " << k;
        }
    }
    // Parameters: T60 against band numbers 1..9, the same for both channels;
    // a value the response cannot give (the table's "-") is a point left
    // out, not a 0.
    for (int n = 0; n < 3; n++) {
        ASSERT_EQ(Curve(win->PlotParam, n)->Length, win->sala->NumBands);
        for (unsigned b = 0; b < win->sala->NumBands; b++) {
            EXPECT_EQ(Curve(win->PlotParam, n)->data[b].x, b + 1.0);
            const float t60 = Pair(0, n == 0 ? 0 : 1).Param[b].T60;
            if (std::isnan(t60)) {
                EXPECT_TRUE(std::isnan(Curve(win->PlotParam, n)->data[b].y)) << n << " " << b;
            } else {
                EXPECT_FLOAT_EQ(Curve(win->PlotParam, n)->data[b].y, t60) << n << " " << b;
            }
        }
    }
    for (wxGrid* grid : {win->SRPlotGrid, win->SRPlotParamGrid}) {
        ASSERT_EQ(grid->GetNumberRows(), 1);
        ASSERT_EQ(grid->GetNumberCols(), 2);
        EXPECT_EQ(grid->GetRowLabelValue(0), wxT("S01"));
        EXPECT_EQ(grid->GetColLabelValue(1), wxT("R02"));
        EXPECT_EQ(CellColour(grid, 0, 0), expected[0]);
        EXPECT_EQ(CellColour(grid, 0, 1), expected[1]);
        EXPECT_EQ(grid->GetCellTextColour(0, 1), expected[1]);
        EXPECT_TRUE(grid->IsReadOnly(0, 1));
    }

    // Opening the project again plots the saved responses in the views the
    // two choices name.
    SelectView(4);
    SelectParameter(5);
    win->LoadRoom(project.c_str());
    ASSERT_TRUE(win->sala->ResultsCreated);
    ASSERT_EQ(win->My2DPlot->getNumGraphs(), 3u);
    ASSERT_EQ(win->PlotParam->getNumGraphs(), 3u);
    EXPECT_EQ(Curve(win->My2DPlot, 0)->Length, 4096u);
    EXPECT_EQ(win->My2DPlot->XAxis.kind, PlotAxisKind::LogFrequency);
    for (unsigned b = 0; b < win->sala->NumBands; b++)
        EXPECT_TRUE(Plotted(Curve(win->PlotParam, 1)->data[b].y, Pair(0, 1).Param[b].D50)) << b;
    SelectParameter(6);
    for (unsigned b = 0; b < win->sala->NumBands; b++)
        EXPECT_TRUE(Plotted(Curve(win->PlotParam, 1)->data[b].y, Pair(0, 1).Param[b].SPL_A)) << b;
    // A new project shows no curves of the old one.
    wxCommandEvent none;
    win->ProjectStatus = 1;
    win->OnNewProject(none);
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u);
    EXPECT_EQ(win->PlotParam->getNumGraphs(), 0u);
}

// The frequency view, the band parameters, the decay curves and the
// pressure as a user sees them, saved as pictures in the build folder: labels apart from each
// other (octave bands on the frequency axes) and the unit of every axis.
TEST_F(PlotWindow, PlotsAreReadable) {
    // The size of a maximised window on a common screen (the virtual X
    // server has no window manager to maximise it).
    win->SetSize(wxSize(1280, 1000));
    win->Layout();
    GuiPump();
    Run();
    SelectParameter(5);
    struct Plot {
        int view;  // of the responses; -1: the parameters page
        const char* picture;
        const char* xUnit;
        const char* yUnit;
        bool octaves;
    } plots[] = {{4, "plot_frequency_response.png", "Hz", "dB", true},
                 {-1, "plot_parameters_D50.png", "Hz", "%", true},
                 {2, "plot_decay_curves.png", "ms", "dB", false},
                 {0, "plot_pressure.png", "ms", "Pa", false}};
    for (const Plot& p : plots) {
        SCOPED_TRACE(p.picture);
        GL_Plot2D* canvas = p.view < 0 ? win->PlotParam : win->My2DPlot;
        if (p.view >= 0) SelectView(p.view);
        win->Notebook2->ChangeSelection(p.view < 0 ? 2 : 1);
        GuiPump();
        ASSERT_TRUE(GuiWaitShown(canvas));
        const GuiPixels px = Snapshot(canvas, p.picture);
        ASSERT_GT(px.height, 20);
        const std::vector<std::string> x = Labels(canvas->GetXTicks());
        if (p.octaves) {
            EXPECT_NE(std::search(x.begin(), x.end(), kOctaves.begin(), kOctaves.end()), x.end())
                << ::testing::PrintToString(x);
        }
        EXPECT_EQ(canvas->GetXTicks().unit, p.xUnit);
        EXPECT_EQ(canvas->GetYTicks().unit, p.yUnit);
        // The legend names each curve by its pair and channel.
        EXPECT_EQ(LegendNames(canvas, px), kThreeCurves);
        // The row of x labels: one piece of text per label and the unit,
        // none of them running into the next.
        const std::vector<std::pair<int, int>> runs = TextRuns(px, 8, 20);
        EXPECT_EQ(runs.size(), x.size() + 1);
        for (const auto& r : runs) EXPECT_LE(r.second - r.first, 25) << "text from x = " << r.first;
    }
    EXPECT_EQ(Labels(win->PlotParam->GetXTicks()), kOctaves);
}

// A click on a pair's cell hides all the pair's channels and greys the cell;
// the next click shows them again. View changes keep visibility and colours.
TEST_F(PlotWindow, CellClicksShowAndHideThePairsCurves) {
    Run();
    Click(win->SRPlotGrid, 0, 1);
    EXPECT_TRUE(Curve(win->My2DPlot, 0)->GetViewState());
    EXPECT_FALSE(Curve(win->My2DPlot, 1)->GetViewState());
    EXPECT_FALSE(Curve(win->My2DPlot, 2)->GetViewState());
    EXPECT_EQ(win->SRPlotGrid->GetCellValue(0, 1), wxT("0"));
    EXPECT_EQ(CellColour(win->SRPlotGrid, 0, 1), wxColour(200, 200, 200));
    EXPECT_EQ(win->SRPlotGrid->GetCellTextColour(0, 1), wxColour(200, 200, 200));
    // The other canvas is not touched.
    EXPECT_TRUE(Curve(win->PlotParam, 1)->GetViewState());

    SelectView(4);
    EXPECT_FALSE(Curve(win->My2DPlot, 1)->GetViewState());
    const TPoint3D green = win->My2DPlot->GetGraphColor(1);
    EXPECT_DOUBLE_EQ(green.y, 128 / 255.0f);

    // The legend names the curves shown.
    win->Notebook2->ChangeSelection(1);
    GuiPump();
    ASSERT_TRUE(GuiWaitShown(win->My2DPlot));
    EXPECT_EQ(LegendNames(win->My2DPlot, Snapshot(win->My2DPlot, "plot_one_pair_hidden.png")),
              std::vector<std::string>{"S01-R01"});

    Click(win->SRPlotGrid, 0, 1);
    EXPECT_EQ(LegendNames(win->My2DPlot, Snapshot(win->My2DPlot, "plot_pairs_shown_again.png")), kThreeCurves);
    EXPECT_TRUE(Curve(win->My2DPlot, 1)->GetViewState());
    EXPECT_TRUE(Curve(win->My2DPlot, 2)->GetViewState());
    EXPECT_EQ(win->SRPlotGrid->GetCellValue(0, 1), wxT("1"));
    EXPECT_EQ(CellColour(win->SRPlotGrid, 0, 1), wxColour(0, 128, 0));

    Click(win->SRPlotParamGrid, 0, 0);
    EXPECT_FALSE(Curve(win->PlotParam, 0)->GetViewState());
    EXPECT_TRUE(Curve(win->PlotParam, 1)->GetViewState());
    EXPECT_TRUE(Curve(win->My2DPlot, 0)->GetViewState());
}

TEST_F(PlotWindow, ViewsOfTheResponses) {
    Run();
    const unsigned L = win->sala->MaxLength;  // 8820 samples
    const float span = (L - 1) / 44100.0f;

    // The time views keep the x range the user chose.
    win->My2DPlot->SetXRange(0.05f, 0.1f);
    for (int view : {1, 2, 3, 0}) {
        SelectView(view);
        EXPECT_FLOAT_EQ(win->My2DPlot->GetXRange().x, 0.05f) << view;
        EXPECT_FLOAT_EQ(win->My2DPlot->GetXRange().y, 0.1f) << view;
    }

    // Decay curves from -100 dB; the normalised ones start at 0 dB.
    SelectView(3);
    for (int n = 0; n < 3; n++) {
        ASSERT_EQ(Curve(win->My2DPlot, n)->Length, L);
        EXPECT_EQ(Curve(win->My2DPlot, n)->data[0].y, 0.0) << n;
        EXPECT_LT(Curve(win->My2DPlot, n)->data[L / 2].y, 0.0) << n;
    }
    EXPECT_FLOAT_EQ(win->My2DPlot->GetYRange().x, -100.0f);
    EXPECT_FLOAT_EQ(win->My2DPlot->GetYRange().y, 0.0f);
    SelectView(2);
    EXPECT_FLOAT_EQ(win->My2DPlot->GetYRange().x, -100.0f);
    float top = -INFINITY;
    for (int n = 0; n < 3; n++) top = std::max(top, (float)Curve(win->My2DPlot, n)->DataMax.y);
    // The largest decay value below the top of the frame (the fit's margin).
    EXPECT_GT(win->My2DPlot->GetYRange().y, top);

    // The spectrum: a transform of 32768 points, one point every 4 bins.
    SelectView(4);
    for (int n = 0; n < 3; n++) {
        ASSERT_EQ(Curve(win->My2DPlot, n)->Length, 4096u);
        EXPECT_EQ(Curve(win->My2DPlot, n)->data[0].x, 0.0);
        EXPECT_FLOAT_EQ(Curve(win->My2DPlot, n)->data[1].x, 44100.0f * 4 / 32768);
        EXPECT_LT(Curve(win->My2DPlot, n)->data[4095].x, 22050.0);
    }
    EXPECT_GT(win->My2DPlot->GetXRange().y, 20000.0f);

    // Back to a time view: a frequency range means nothing in time, so the
    // view fits the responses.
    SelectView(1);
    EXPECT_FLOAT_EQ(win->My2DPlot->GetXRange().x, 0.0f);
    EXPECT_FLOAT_EQ(win->My2DPlot->GetXRange().y, span);
    EXPECT_FLOAT_EQ(Curve(win->My2DPlot, 0)->data[0].y,
                    10.0f * std::log10(std::fabs(Pair(0, 0).globalIR[0][0]) + 1e-7f));

    // Parameters: the chosen field for every pair.
    SelectParameter(4);
    ASSERT_EQ(win->PlotParam->getNumGraphs(), 3u);
    for (unsigned b = 0; b < win->sala->NumBands; b++)
        EXPECT_TRUE(Plotted(Curve(win->PlotParam, 2)->data[b].y, Pair(0, 1).Param[b].C80)) << b;
    SelectParameter(6);
    for (unsigned b = 0; b < win->sala->NumBands; b++)
        EXPECT_TRUE(Plotted(Curve(win->PlotParam, 2)->data[b].y, Pair(0, 1).Param[b].SPL_A)) << b;
    EXPECT_EQ(CellColour(win->SRPlotParamGrid, 0, 1), wxColour(0, 128, 0));
}

// The linear and dB forms of the pressure, switched back and forth.
TEST_F(PlotWindow, LinearAndLogarithmicPressure) {
    Run();
    const float* p = Pair(0, 1).globalIR[1].data();
    const unsigned k = 300;
    wxCommandEvent none;
    win->OnLinLogClick(none);
    EXPECT_FALSE(win->LinScale);
    EXPECT_FLOAT_EQ(Curve(win->My2DPlot, 2)->data[k].y, 10.0f * std::log10(std::fabs(p[k]) + 1e-7f));
    win->DrawCurves();  // a new plotting in the dB form
    EXPECT_FLOAT_EQ(Curve(win->My2DPlot, 2)->data[k].y, 10.0f * std::log10(std::fabs(p[k]) + 1e-7f));
    win->OnLinLogClick(none);
    EXPECT_TRUE(win->LinScale);
    EXPECT_FLOAT_EQ(Curve(win->My2DPlot, 2)->data[k].y, p[k]);
}

// No curves stay on display for results that are gone: a new run, a new
// receiver, a project without saved responses. The emptied plot keeps the
// time unit and span of its responses, and names no curve.
TEST_F(PlotWindow, ErasedResultsLeaveNoCurves) {
    Run();
    RunAgain();
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 3u);
    SelectView(0);
    win->Notebook2->ChangeSelection(1);
    GuiPump();
    ASSERT_TRUE(GuiWaitShown(win->My2DPlot));
    Snapshot(win->My2DPlot, "plot_before_erasing.png");
    const PlotTickSet withCurves = win->My2DPlot->GetXTicks();
    ASSERT_EQ(withCurves.unit, "ms");

    DialogCatcher answers;
    wxCommandEvent none;
    win->OnAddReceiver(none);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_FALSE(win->sala->ResultsCreated);
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u);
    EXPECT_EQ(win->PlotParam->getNumGraphs(), 0u);
    Snapshot(win->My2DPlot, "plot_erased.png");
    EXPECT_EQ(win->My2DPlot->GetXTicks().unit, "ms");
    EXPECT_EQ(Labels(win->My2DPlot->GetXTicks()), Labels(withCurves));
    EXPECT_TRUE(win->My2DPlot->GetLegend().empty());
    ASSERT_EQ(win->SRPlotGrid->GetNumberCols(), 3);
    for (int r = 0; r < 3; r++) EXPECT_EQ(CellColour(win->SRPlotGrid, 0, r), wxColour(100, 100, 100)) << r;
    // A click on a pair without curves changes nothing.
    Click(win->SRPlotGrid, 0, 1);
    EXPECT_EQ(win->SRPlotGrid->GetCellValue(0, 1), wxString());

    Run();
    TestTempDir other;
    win->LoadRoom(other.File("box.txt", BoxProject()).c_str());
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u);
    EXPECT_EQ(win->PlotParam->getNumGraphs(), 0u);
    EXPECT_EQ(CellColour(win->SRPlotGrid, 0, 0), wxColour(100, 100, 100));
}

// A receiver type given another directivity after a run (one channel of
// the first receiver's results, two of its type now): the results were
// computed with the other directivity and are put aside at once. No view
// draws a curve of them, and a click on the pair's cell changes nothing.
TEST_F(PlotWindow, CurvesFollowTheResultsAfterATypeChange) {
    Run();
    ASSERT_GT(win->My2DPlot->getNumGraphs(), 0u);
    EXPECT_TRUE(EditCell(win->RecLayerGrid, 0, 1, wxString(dir.File("head.daff"))));
    ASSERT_EQ(win->sala->receiver[0]->GetNumChannels(), 2u);
    EXPECT_FALSE(win->sala->ResultsCreated);
    EXPECT_TRUE(win->StatusBar1->GetStatusText().StartsWith(wxT("The results are out of date (receivers")))
        << win->StatusBar1->GetStatusText();
    for (int view = 0; view <= 4; view++) {
        SelectView(view);
        EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u) << view;
    }
    Click(win->SRPlotGrid, 0, 1);
    EXPECT_EQ(win->My2DPlot->getNumGraphs(), 0u);
    EXPECT_EQ(CellColour(win->SRPlotGrid, 0, 0), wxColour(100, 100, 100));
}


// The box with its walls less absorbent, responses of 4 s and sources of
// 94 dB: the first source 1 m from the first receiver, whose response peaks
// near 1 Pa at 3 ms, in the first pixel columns of a plot of 4 s. The other
// receivers stand along the far wall.
std::string LongResponseBox(unsigned sources, unsigned receivers) {
    const char* const kSources[] = {"1.0 1.0 1.5 100 0 0 94 SPEAKER NONE\n", "1.0 2.2 1.8 100 0 0 94 SPEAKER NONE\n",
                                    "3.2 1.8 1.6 100 0 0 94 SPEAKER NONE\n"};
    std::string s, r = "2.0 1.0 1.5 0.2 0 LISTENER\n";
    for (unsigned k = 0; k < sources && k < 3; k++) s += kSources[k];
    for (unsigned k = 1; k < receivers; k++) r += wxString::Format("%.2f 3.5 1.2 0.15 0 LISTENER\n", 0.3 + 0.3 * k).ToStdString();
    std::string text = BoxProject("LISTENER OMNI\n", r);
    text.replace(text.find("MAX_TIME = 0.2"), 14, "MAX_TIME = 4.0");
    text.replace(text.find("1.0 1.0 1.5 100 0 0 0 SPEAKER NONE\n"), 35, s);
    return text;
}

bool NearColour(const unsigned char* p, int r, int g, int b, int tol) {
    return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}

// A pixel drawn by a curve: neither the white background, nor the grey of
// the grid, nor the dark blue of the plot's frame.
bool CurveInk(const unsigned char* p) {
    return !NearColour(p, 255, 255, 255, 25) && !NearColour(p, 128, 128, 128, 20) && !NearColour(p, 0, 0, 178, 20);
}

class LongResponses : public PlotWindow, public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {};

// Every response of 4 s is drawn with its peak at its height, at 1024 x 700
// and at 1380 x 1000, with one pair and with 36: at each curve's largest
// sample the pixels show a curve, the largest of all in its own colour, also
// where it falls in the first pixel column of the plot. The third source's
// twelve curves have colours that stand apart.
TEST_P(LongResponses, EveryPeakIsDrawnAtItsHeight) {
    const unsigned sources = GetParam().first, receivers = GetParam().second;
    project = dir.File("long.txt", LongResponseBox(sources, receivers));
    Run();
    ASSERT_EQ(win->sala->MaxLength, 176400u);
    SelectView(0);
    GL_Plot2D* plot = win->My2DPlot;
    ASSERT_EQ(plot->getNumGraphs(), sources * receivers);
    // The peak of each curve: its largest sample and when it comes.
    std::vector<TPoint3D> peaks;
    unsigned loudest = 0;
    for (unsigned g = 0; g < plot->getNumGraphs(); g++) {
        const TGraph* c = plot->graph[g];
        unsigned k = 0;
        for (unsigned i = 1; i < c->Length; i++)
            if (c->data[i].y > c->data[k].y) k = i;
        peaks.push_back(c->data[k]);
        if (peaks.back().y > peaks[loudest].y) loudest = g;
    }
    EXPECT_GT(peaks[0].y, 0.8);
    EXPECT_LT(peaks[0].x, 0.004);
    for (const wxSize& size : {wxSize(1024, 700), wxSize(1380, 1000)}) {
        const std::string what = wxString::Format("%ux%u pairs at %dx%d", sources, receivers, size.x, size.y).ToStdString();
        SCOPED_TRACE(what);
        ResizeTo(size);
        win->Notebook2->ChangeSelection(1);
        ASSERT_TRUE(GuiPumpUntil([&] { return plot->IsShownOnScreen(); }));
        const GuiPixels px = Snapshot(plot, "plot_long_" + std::to_string(sources * receivers) + "_pairs_" +
                                                std::to_string(size.x) + ".png");
        ASSERT_GT(plot->width, 300);
        // 4 s over the plot's width: the direct sound of the first pair lies in its first columns.
        EXPECT_LE(plot->world2view(peaks[0]).x - plot->margin_left, 2);
        const int below = plot->GetClientSize().y - plot->MainViewPortSize.y;
        for (unsigned g = 0; g < peaks.size(); g++) {
            wxPoint at = plot->world2view(peaks[g]);
            at.y += below;
            const TPoint3D k = plot->GetGraphColor((int)g);
            bool ink = false, own = false;
            for (int dx = -1; dx <= 1; dx++)
                for (int dy = -2; dy <= 2; dy++) {
                    const unsigned char* p = px.AtView(at.x + dx, at.y + dy);
                    ink = ink || CurveInk(p);
                    own = own || NearColour(p, (int)(k.x * 255), (int)(k.y * 255), (int)(k.z * 255), 40);
                }
            EXPECT_TRUE(ink) << "curve " << g << ": peak " << peaks[g].y << " Pa at " << peaks[g].x * 1000
                             << " ms, pixel " << at.x << ", " << at.y;
            if (g == loudest) {
                EXPECT_TRUE(own) << "the loudest curve " << g << " at pixel " << at.x << ", " << at.y;
            }
        }
    }
    // The third source's curves, as their cells show them: none near black,
    // each clearly apart from the others.
    if (sources < 3) return;
    for (unsigned a = 0; a < receivers; a++) {
        const wxColour p = CellColour(win->SRPlotGrid, 2, (int)a);
        EXPECT_GE(std::max({p.Red(), p.Green(), p.Blue()}), 96) << "S03-R" << a + 1;
        for (unsigned b = a + 1; b < receivers; b++) {
            const wxColour q = CellColour(win->SRPlotGrid, 2, (int)b);
            EXPECT_GE(std::abs(p.Red() - q.Red()) + std::abs(p.Green() - q.Green()) + std::abs(p.Blue() - q.Blue()), 96)
                << "S03-R" << a + 1 << " and S03-R" << b + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, LongResponses,
                         ::testing::Values(std::make_pair(1u, 1u), std::make_pair(3u, 12u)),
                         [](const ::testing::TestParamInfo<std::pair<unsigned, unsigned>>& info) {
                             return "S" + std::to_string(info.param.first) + "R" + std::to_string(info.param.second);
                         });

}  // namespace
