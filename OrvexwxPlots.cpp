// The two result pages: every pair's summed impulse responses in five views,
// the band parameters, and the source-by-receiver grids that show or hide
// each pair's curves.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "GLPlot2D.h"
#include "OrvexwxMain.h"
#include "ResultCurves.h"
#include "TReceiver.h"
#include "TResult.h"
#include "TRoom.h"

namespace {

const wxColour kHiddenPair(200, 200, 200);
const wxColour kPairWithoutCurve(100, 100, 100);
// Lowest level of the decay views, dB.
const float kDecayFloor = -100.0f;

wxColour CanvasColour(const GL_Plot2D* canvas, int curve) {
    const TPoint3D k = canvas->GetGraphColor(curve);
    return wxColour((unsigned char)(k.x * 255), (unsigned char)(k.y * 255), (unsigned char)(k.z * 255));
}

// Curves collected first and handed to the canvas at once, which then fits
// its view to all of them (adding them one by one would copy every earlier
// curve again at each addition).
// A pair whose response could not be read whole gets a curve without points:
// it keeps the place of its curves, draws nothing and takes no part in the
// fit.
class CurveList {
public:
    void Add(const float* x, const float* y, unsigned L) { owned_.emplace_back(new TGraph(x, y, L)); }
    void Add(const std::vector<TPoint3D>& points) {
        owned_.emplace_back(new TGraph());
        owned_.back()->SetData(points.data(), (int)points.size());
    }
    void AddEmpty() { owned_.emplace_back(new TGraph()); }
    // Nothing is installed when no curve has a point.
    void InstallOn(GL_Plot2D* canvas) {
        std::vector<TGraph*> list;
        bool points = false;
        for (auto& g : owned_) {
            list.push_back(g.get());
            points = points || g->Length > 0;
        }
        if (points) canvas->CreateGraphs(list.data(), (unsigned)list.size());
    }

private:
    std::vector<std::unique_ptr<TGraph>> owned_;
};

void ColourCurves(GL_Plot2D* canvas) {
    for (unsigned n = 0; n < canvas->getNumGraphs(); n++) {
        const CurveColour c = ResultCurveColour(n);
        canvas->SetGraphColor((int)n, TPoint3D::Make(c.r / 255.0, c.g / 255.0, c.b / 255.0));
    }
}

// Each curve named in the legend by its pair (and channel), in curve order.
void NameCurves(GL_Plot2D* canvas, unsigned sources, const std::vector<unsigned>& channels) {
    int g = 0;
    for (unsigned s = 0; s < sources; s++)
        for (unsigned r = 0; r < channels.size(); r++)
            for (unsigned c = 0; c < channels[r]; c++) canvas->SetGraphName(g++, ResultCurveName(s, r, c, channels[r]));
}

// Without curves the responses canvas shows the time span of the project's
// responses in a time view: its time axis keeps the unit and ticks that the
// responses give it.
void ShowResponseSpan(GL_Plot2D* canvas, const TRoom& room, int view) {
    const bool time = view != ViewFrequencyResponse && room.MaxLength > 1 && room.FSample > 0.0f;
    canvas->SetEmptyXExtent(0.0, time ? (room.MaxLength - 1) / (double)room.FSample : 0.0);
}

// The view that graphChoice names; without a selection, the pressure in the
// form that linScale selects.
int ChosenView(const wxChoice* choice, bool linScale) {
    const int view = choice->GetSelection();
    if (view >= ViewPressureLin && view <= ViewFrequencyResponse) return view;
    return linScale ? ViewPressureLin : ViewPressureLog;
}

// The decay views show from the floor up to the largest decay value (up to
// 0 dB for the normalised decays, which start there).
void ShowDecayRange(GL_Plot2D* canvas, int view) {
    if (view == ViewDecay) {
        // When no decay value lies above the floor (silent or very quiet
        // responses) the view shows the floor up to 0 dB.
        float top = (float)canvas->GetYRange().y;
        if (!(top > kDecayFloor)) top = 0.0f;
        canvas->SetYRange(kDecayFloor, top);
    } else if (view == ViewDecayNormalized) {
        canvas->SetYRange(kDecayFloor, 0.0f);
    }
}

}  // namespace

// The channels of each receiver's curves: those its results were made with
// while the room holds results (a receiver type may have been given another
// directivity since), else those of its directivity.
std::vector<unsigned> OrvexwxFrame::ReceiverChannels() const {
    std::vector<unsigned> channels(sala->NumReceivers);
    const bool results = sala->ResultsCreated && sala->spcresult != nullptr && sala->NumSources > 0;
    for (unsigned r = 0; r < sala->NumReceivers; r++)
        channels[r] = results ? sala->spcresult[r][0]->GetNumChannels() : sala->receiver[r]->GetNumChannels();
    return channels;
}

int OrvexwxFrame::PairFirstCurve(const std::vector<unsigned>& channels, unsigned s, unsigned r) const {
    // A receiver without channels has no curves of its own.
    if (r >= channels.size() || channels[r] == 0) return -1;
    return (int)ResultFirstCurve(channels, s, r);
}

namespace {

// Channel c of a pair's summed response as L samples (zeros where the
// response is shorter).
std::vector<float> PairSamples(const TResult& pair, unsigned c, unsigned L) {
    std::vector<float> v(L, 0.0f);
    if (c < pair.globalIR.size()) {
        const std::vector<float>& ir = pair.globalIR[c];
        std::copy(ir.begin(), ir.begin() + std::min<size_t>(ir.size(), L), v.begin());
    }
    return v;
}

}  // namespace

bool OrvexwxFrame::PlottedResultsReadable(const GL_Plot2D* canvas) const {
    // The result matrix belongs to the worker until it has ended.
    return canvas->getNumGraphs() > 0 && sala->ResultsCreated && !SimulationActive() && RunState == RunIdle;
}

// Calls f(s, r, c, result) for every curve in curve order.
template <typename F>
void OrvexwxFrame::ForEachCurve(F f) const {
    const std::vector<unsigned> channels = ReceiverChannels();
    for (unsigned s = 0; s < sala->NumSources; s++)
        for (unsigned r = 0; r < sala->NumReceivers; r++)
            for (unsigned c = 0; c < channels[r]; c++) f(s, r, c, *sala->spcresult[r][s]);
}

// The plots show what the two choices name.
void OrvexwxFrame::CreatePlotResults() {
    DrawCurves();
    const int p = graphChoiceParam->GetSelection();
    PlotParameter(p >= 0 ? p : 0);
}

void OrvexwxFrame::ClearPlots() {
    // Nothing is said on the plots of curves that are gone.
    My2DPlot->SetNotice("");
    PlotParam->SetNotice("");
    ShowResponseSpan(My2DPlot, *sala, ChosenView(graphChoice, LinScale));
    My2DPlot->DeleteGraphs();
    PlotParam->DeleteGraphs();
    FillSRPlotCtrGrid();
    FillSRPlotParamCtrGrid();
}

wxString OrvexwxFrame::PutResultsAside(const wxString& why) {
    // Results on display: what the status bar said of them (out of date, a
    // pair not shown) is said of results that are gone.
    const bool shown = HoldsProjectResults();
    sala->ClearResults();
    ClearPlots();
    ResultsFromThisProject = false;
    AsideResultsPrint.clear();
    // The gauge and the pane told of results that are gone.
    progress->SetValue(0);
    DropResultsReport();
    if (!shown) return wxEmptyString;
    const wxString told = !why.empty() ? why
                                       : _("The results were put aside: Start Simulation computes them anew (the "
                                           "result files stay in the project folder until then).");
    ShowStatus(told);
    return told;
}

void OrvexwxFrame::DrawCurves() {
    if (My2DPlot->getNumGraphs() > 0) My2DPlot->DeleteGraphs();
    const int view = ChosenView(graphChoice, LinScale);
    My2DPlot->SetAxes(ResponseViewXAxis(view), ResponseViewYAxis(view));
    ShowResponseSpan(My2DPlot, *sala, view);
    if (sala->ResultsCreated && !SimulationActive()) {
        const unsigned L = sala->MaxLength;
        CurveList curves;
        ForEachCurve([&](unsigned, unsigned, unsigned c, const TResult& pair) {
            if (!pair.ResponsesReady) {
                curves.AddEmpty();
                return;
            }
            const std::vector<float> v = PairSamples(pair, c, L);
            curves.Add(ResponseViewPoints(view, v.data(), L, sala->FSample));
        });
        curves.InstallOn(My2DPlot);
        ShowDecayRange(My2DPlot, view);
        NameCurves(My2DPlot, sala->NumSources, ReceiverChannels());
    }
    ColourCurves(My2DPlot);
    My2DPlot->Refresh(false);
    FillSRPlotCtrGrid();
}

void OrvexwxFrame::PlotParameter(int p) {
    if (PlotParam->getNumGraphs() > 0) PlotParam->DeleteGraphs();
    PlotParam->SetAxes(ResultParameterXAxis(sala->NumBands), ResultParameterYAxis(p));
    if (sala->ResultsCreated && !SimulationActive()) {
        const unsigned B = sala->NumBands;
        std::vector<float> x(B), y(B);
        for (unsigned b = 0; b < B; b++) x[b] = (float)(b + 1);
        CurveList curves;
        ForEachCurve([&](unsigned, unsigned, unsigned, const TResult& pair) {
            // A pair without a response has no parameters.
            if (!pair.ResponsesReady) {
                curves.AddEmpty();
                return;
            }
            for (unsigned b = 0; b < B; b++) y[b] = b < pair.Param.size() ? ResultParameter(pair.Param[b], p) : 0.0f;
            curves.Add(x.data(), y.data(), B);
        });
        curves.InstallOn(PlotParam);
        NameCurves(PlotParam, sala->NumSources, ReceiverChannels());
    }
    ColourCurves(PlotParam);
    PlotParam->Refresh(false);
    FillSRPlotParamCtrGrid();
}

void OrvexwxFrame::PlotResponses() {}

void OrvexwxFrame::ShowResponseView(int view) {
    // The time views keep the user's time range; a frequency range means
    // nothing on a time axis (nor the reverse), so a change between the two
    // fits the view to the new curves.
    const PlotAxis x = ResponseViewXAxis(view);
    const bool holdX = view != ViewFrequencyResponse && My2DPlot->XAxis.kind == x.kind;
    My2DPlot->SetAxes(x, ResponseViewYAxis(view));
    ShowResponseSpan(My2DPlot, *sala, view);
    unsigned g = 0;
    ForEachCurve([&](unsigned, unsigned, unsigned c, const TResult& pair) {
        if (g >= My2DPlot->getNumGraphs()) return;
        if (!pair.ResponsesReady) {  // its curve stays without points
            g++;
            return;
        }
        const std::vector<float> v = PairSamples(pair, c, sala->MaxLength);
        const std::vector<TPoint3D> points = ResponseViewPoints(view, v.data(), sala->MaxLength, sala->FSample);
        if (points.empty()) {  // no spectrum for this response: the curve stays
            g++;
            return;
        }
        const TPoint3D xr = My2DPlot->GetXRange();
        My2DPlot->SetGraphData((int)g++, points.data(), (int)points.size());
        if (holdX) My2DPlot->SetXRange((float)xr.x, (float)xr.y);
        ShowDecayRange(My2DPlot, view);
    });
    My2DPlot->Refresh(false);
}

void OrvexwxFrame::OnGraphicChange(wxCommandEvent& event) {
    const int view = graphChoice->GetSelection();
    if (PlottedResultsReadable(My2DPlot) && view >= ViewPressureLin && view <= ViewFrequencyResponse)
        ShowResponseView(view);
    event.Skip();
}

void OrvexwxFrame::OnGraphicParamChange(wxCommandEvent& event) {
    if (PlottedResultsReadable(PlotParam)) PlotParameter(graphChoiceParam->GetSelection());
    event.Skip();
}

// No control of the window sends this (and there is no button to relabel);
// the view choice names the form it draws.
void OrvexwxFrame::OnLinLogClick(wxCommandEvent& event) {
    LinScale = !LinScale;
    graphChoice->SetSelection(LinScale ? ViewPressureLin : ViewPressureLog);
    if (PlottedResultsReadable(My2DPlot)) ShowResponseView(LinScale ? ViewPressureLin : ViewPressureLog);
    event.Skip();
}

void OrvexwxFrame::FillPairGrid(wxGrid* grid, GL_Plot2D* canvas) {
    const unsigned ns = sala->NumSources, nr = sala->NumReceivers;
    // No row or column of an earlier project stays.
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    if (grid->GetNumberCols() > 0) grid->DeleteCols(0, grid->GetNumberCols());
    if (ns == 0 || nr == 0) {
        grid->Disable();
        return;
    }
    grid->AppendRows((int)ns);
    grid->AppendCols((int)nr);
    grid->Enable();
    for (unsigned r = 0; r < nr; r++) grid->SetColLabelValue((int)r, wxString::Format(wxT("R%.2d"), (int)r + 1));
    const std::vector<unsigned> channels = ReceiverChannels();
    const bool readable = PlottedResultsReadable(canvas);
    for (unsigned s = 0; s < ns; s++) {
        grid->SetRowLabelValue((int)s, wxString::Format(wxT("S%.2d"), (int)s + 1));
        for (unsigned r = 0; r < nr; r++) {
            const int first = PairFirstCurve(channels, s, r);
            // A pair whose saved response could not be read has no curve of
            // its own to show.
            const bool read = !readable || sala->spcresult[r][s]->ResponsesReady;
            const wxColour c = read && first >= 0 && (unsigned)first < canvas->getNumGraphs() ? CanvasColour(canvas, first) : kPairWithoutCurve;
            grid->SetReadOnly((int)s, (int)r, true);
            grid->SetCellValue((int)s, (int)r, wxString());
            grid->SetCellBackgroundColour((int)s, (int)r, c);
            grid->SetCellTextColour((int)s, (int)r, c);
        }
    }
}

void OrvexwxFrame::FillSRPlotCtrGrid() { FillPairGrid(SRPlotGrid, My2DPlot); }

void OrvexwxFrame::FillSRPlotParamCtrGrid() { FillPairGrid(SRPlotParamGrid, PlotParam); }

void OrvexwxFrame::TogglePairCurves(wxGrid* grid, GL_Plot2D* canvas, wxGridEvent& event) {
    const int s = event.GetRow(), r = event.GetCol();
    if (s < 0 || r < 0 || (unsigned)s >= sala->NumSources || (unsigned)r >= sala->NumReceivers) return;
    const std::vector<unsigned> channels = ReceiverChannels();
    const int first = PairFirstCurve(channels, (unsigned)s, (unsigned)r);
    if (first < 0 || (unsigned)first >= canvas->getNumGraphs()) return;
    // A pair without a readable response has nothing to show or hide.
    if (PlottedResultsReadable(canvas) && !sala->spcresult[r][s]->ResponsesReady) return;
    // An empty cell (just rebuilt) counts as shown.
    const wxString text = grid->GetCellValue(s, r);
    const long oldState = text.IsEmpty() ? 1 : std::strtol(text.mb_str(), nullptr, 10);
    const int state = oldState == 0 ? 1 : 0;
    grid->SetCellValue(s, r, wxString::Format(wxT("%d"), state));
    const wxColour c = state == 1 ? CanvasColour(canvas, first) : kHiddenPair;
    grid->SetCellBackgroundColour(s, r, c);
    grid->SetCellTextColour(s, r, c);
    grid->ForceRefresh();
    for (unsigned k = 0; k < channels[r]; k++) canvas->SetGraphViewStatus(first + (int)k, state == 1);
    canvas->Refresh(false);
}

void OrvexwxFrame::OnSRPlotCtrLeftClick(wxGridEvent& event) {
    TogglePairCurves(SRPlotGrid, My2DPlot, event);
    event.Skip();
}

void OrvexwxFrame::OnSRPlotParamCtrLeftClick(wxGridEvent& event) {
    TogglePairCurves(SRPlotParamGrid, PlotParam, event);
    event.Skip();
}

void OrvexwxFrame::BindPlotEvents() {
    graphChoice->Bind(wxEVT_CHOICE, &OrvexwxFrame::OnGraphicChange, this);
    graphChoiceParam->Bind(wxEVT_CHOICE, &OrvexwxFrame::OnGraphicParamChange, this);
    SRPlotGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &OrvexwxFrame::OnSRPlotCtrLeftClick, this);
    SRPlotParamGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &OrvexwxFrame::OnSRPlotParamCtrLeftClick, this);
}
