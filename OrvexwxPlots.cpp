// The source-by-receiver selection grids of the two plot pages.

#include "GLPlot2D.h"
#include "OrvexwxMain.h"
#include "TRoom.h"

int OrvexwxFrame::PairFirstCurve(unsigned, unsigned) const {
    // The plots hold no pair curves until the room keeps simulation results.
    return -1;
}

void OrvexwxFrame::FillPairGrid(wxGrid* grid, GL_Plot2D* canvas) {
    const unsigned ns = sala->NumSources, nr = sala->NumReceivers;
    if (ns == 0 || nr == 0) {
        grid->Disable();
        return;
    }
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    if (grid->GetNumberCols() > 0) grid->DeleteCols(0, grid->GetNumberCols());
    grid->AppendRows((int)ns);
    grid->AppendCols((int)nr);
    grid->Enable();
    for (unsigned r = 0; r < nr; r++) grid->SetColLabelValue((int)r, wxString::Format(wxT("R%.2d"), (int)r + 1));
    for (unsigned s = 0; s < ns; s++) {
        grid->SetRowLabelValue((int)s, wxString::Format(wxT("S%.2d"), (int)s + 1));
        for (unsigned r = 0; r < nr; r++) {
            wxColour c(100, 100, 100);
            const int first = PairFirstCurve(s, r);
            if (first >= 0 && (unsigned)first < canvas->getNumGraphs()) {
                const TPoint3D k = canvas->GetGraphColor(first);
                c.Set((unsigned char)(k.x * 255), (unsigned char)(k.y * 255), (unsigned char)(k.z * 255));
            }
            grid->SetReadOnly((int)s, (int)r, true);
            grid->SetCellValue((int)s, (int)r, wxString());
            grid->SetCellBackgroundColour((int)s, (int)r, c);
            grid->SetCellTextColour((int)s, (int)r, c);
        }
    }
}

void OrvexwxFrame::FillSRPlotCtrGrid() { FillPairGrid(SRPlotGrid, My2DPlot); }

void OrvexwxFrame::FillSRPlotParamCtrGrid() { FillPairGrid(SRPlotParamGrid, PlotParam); }
