// Editing the model tables in place, and their add and delete buttons. The
// conversions, checks and default elements are the engine's (TableEdits);
// here they meet the tables, the questions and the refreshes.

#include <filesystem>
#include <string>

#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "GLPane.h"
#include "GLPlot2D.h"
#include "OrvexwxMain.h"
#include "TRoom.h"
#include "TableEdits.h"

namespace {

// The engine's 8-bit text of a cell: the bytes that EngineText shows as this
// text (UTF-8, or Latin-1 for names that are not UTF-8).
std::string EngineString(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.ToUTF8();
    std::string bytes(utf8.data(), utf8.length());
    if (EngineText(bytes.c_str()) == text) return bytes;
    const wxScopedCharBuffer latin = text.mb_str(wxConvISO8859_1);
    if (latin.data() != nullptr && latin.length() > 0) return std::string(latin.data(), latin.length());
    return bytes;
}

// Row of the first row selected as a whole row, or -1.
int FirstSelectedRow(wxGrid* grid) {
    const wxArrayInt rows = grid->GetSelectedRows();
    return rows.IsEmpty() ? -1 : rows[0];
}

void SelectLastRow(wxGrid* grid) {
    if (grid->GetNumberRows() > 0) grid->SelectRow(grid->GetNumberRows() - 1, false);
}

}  // namespace

void OrvexwxFrame::BindTableEvents() {
    Connect(ID_MATGRID, wxEVT_GRID_CELL_CHANGED, wxGridEventHandler(OrvexwxFrame::OnMaterialGridChanged));
    Connect(ID_PLANELGRID, wxEVT_GRID_CELL_CHANGED, wxGridEventHandler(OrvexwxFrame::OnPlaneLGridChanged));
    Connect(ID_SRCLGRID, wxEVT_GRID_CELL_CHANGED, wxGridEventHandler(OrvexwxFrame::OnSrcLGridChanged));
    Connect(ID_SRCGRID, wxEVT_GRID_CELL_CHANGED, wxGridEventHandler(OrvexwxFrame::OnSourceGridChanged));
    Connect(ID_RECLGRID, wxEVT_GRID_CELL_CHANGED, wxGridEventHandler(OrvexwxFrame::OnRecLGridChanged));
    Connect(ID_RECGRID, wxEVT_GRID_CELL_CHANGED, wxGridEventHandler(OrvexwxFrame::OnReceiverGridChanged));
    Connect(ID_PLANELGRID, wxEVT_GRID_EDITOR_HIDDEN, wxGridEventHandler(OrvexwxFrame::OnPlaneLGridEditorHidden));
    Connect(ID_PLANELGRID, wxEVT_GRID_CELL_LEFT_CLICK, wxGridEventHandler(OrvexwxFrame::OnPlaneLGridLeftClick));
    Connect(ID_ADDMAT, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnAddMaterial));
    Connect(ID_DELMAT, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnDelMaterial));
    Connect(ID_ADDPLANELAYER, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnAddPlaneLayer));
    Connect(ID_DELPLANELAYER, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnDelPlaneLayer));
    Connect(ID_ADDSRCLAYER, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnAddSrcLayer));
    Connect(ID_DELSRCLAYER, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnDelSrcLayer));
    Connect(ID_ADDSRC, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnAddSource));
    Connect(ID_DELSRC, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnDelSource));
    Connect(ID_ADDRECLAYER, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnAddRecLayer));
    Connect(ID_DELRECLAYER, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnDelRecLayer));
    Connect(ID_ADDREC, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnAddReceiver));
    Connect(ID_DELREC, wxEVT_BUTTON, wxCommandEventHandler(OrvexwxFrame::OnDelReceiver));
}

// ---------------------------------------------------------------- cell edits
bool OrvexwxFrame::ApplyTableEdit(wxGrid* grid, ModelTable table, wxGridEvent& event) {
    const int row = event.GetRow(), col = event.GetCol();
    if (RefuseWhileRunning()) {
        event.Veto();
        return false;
    }
    const wxString text = grid->GetCellValue(row, col);
    const EditResult result = ApplyCellEdit(*sala, table, row, col, EngineString(text).c_str());
    switch (result.outcome) {
        case EditOutcome::Refused:
            if (!result.message.empty()) wxMessageBox(EngineText(result.message.c_str()));
            event.Veto();
            return false;
        case EditOutcome::NoColumn:
            wxLogMessage(wxT("Value of cell at (%d, %d) changed and is now \"%s\" (was \"%s\")"), row, col, text,
                         event.GetString());
            return false;
        default:
            // The cell shows what the room holds (a clamped coefficient, a
            // name with its blanks replaced, the level of the stored power);
            // a value that was limited says so.
            grid->SetCellValue(row, col, EngineText(CellText(*sala, table, row, col).c_str()));
            const wxString aside = result.outcome == EditOutcome::Stored ? MarkModified() : wxString();
            if (!result.message.empty()) {
                // Told first, so that the next edit finds it to clear.
                EditNotice = EngineText(result.message.c_str());
                ShowStatus(aside.empty() ? EditNotice : EditNotice + wxT(" ") + aside);
            }
            return true;
    }
}

void OrvexwxFrame::OnMaterialGridChanged(wxGridEvent& event) {
    if (ApplyTableEdit(MaterialGrid, ModelTable::Materials, event)) FillPlaneLayerGrid();
    event.Skip();
}

void OrvexwxFrame::OnPlaneLGridChanged(wxGridEvent& event) {
    if (ApplyTableEdit(PlaneLayerGrid, ModelTable::PlaneLayers, event) && event.GetCol() == 0) UpdateListBoxLayer();
    event.Skip();
}

void OrvexwxFrame::OnSrcLGridChanged(wxGridEvent& event) {
    if (ApplyTableEdit(SrcLayerGrid, ModelTable::SourceTypes, event)) FillSourceGrid();
    event.Skip();
}

void OrvexwxFrame::OnSourceGridChanged(wxGridEvent& event) {
    ApplyTableEdit(SourceGrid, ModelTable::Sources, event);
    event.Skip();
}

void OrvexwxFrame::OnRecLGridChanged(wxGridEvent& event) {
    const int row = event.GetRow();
    if (event.GetCol() == 1 && RecLayerGrid->GetCellValue(row, 1) == kLoadDirectivity) {
        // The entry names no directivity: the cell keeps its directivity
        // until a file has been chosen, outside the table's own event.
        event.Veto();
        if (!RefuseWhileRunning()) CallAfter([this, row] { LoadReceiverDirectivity(row); });
        return;
    }
    if (ApplyTableEdit(RecLayerGrid, ModelTable::ReceiverTypes, event)) FillReceiverGrid();
    event.Skip();
}

void OrvexwxFrame::LoadReceiverDirectivity(int row) {
    if (sala == nullptr || row < 0 || (unsigned)row >= sala->NumReceiverLayers || RefuseWhileRunning()) return;
    wxFileDialog dlg(this, _("Load directivity from DAFF file"), ProjectFolderPath(), wxEmptyString,
                     _("DAFF files (*.daff)|*.daff"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() == wxID_CANCEL || dlg.GetPath().empty()) return;
    const wxString chosen = dlg.GetPath();
    const wxScopedCharBuffer bytes = chosen.fn_str();
    const std::filesystem::path file(std::string(bytes.data(), bytes.length()));
    // The project names a file of its own folder by its name, any other by
    // its whole path; the name is one item of the project file.
    std::error_code ec;
    const bool inProject = std::filesystem::equivalent(file.parent_path(), std::string(sala->ProjectFolder), ec);
    const std::string name = inProject ? file.filename().string() : file.string();
    std::string problem;
    if (name.find_first_of(" \t") != std::string::npos)
        problem = "A directivity file name may not hold blanks: " + name;
    else
        TDirectivity::CheckDAFFFile(file.string().c_str(), sala->NumBands, problem);
    if (!problem.empty()) {
        wxMessageBox(EngineText(problem.c_str()), _("Error"), wxOK | wxICON_ERROR | wxCENTRE, this);
        return;
    }
    sala->AddDirectivity(name.c_str());
    const EditResult result = ApplyCellEdit(*sala, ModelTable::ReceiverTypes, row, 1, name.c_str());
    // Every type's list offers the new directivity.
    FillReceiverLayerGrid();
    if (result.outcome == EditOutcome::Stored) MarkModified();
}

void OrvexwxFrame::OnReceiverGridChanged(wxGridEvent& event) {
    ApplyTableEdit(ReceiverGrid, ModelTable::Receivers, event);
    event.Skip();
}

void OrvexwxFrame::OnPlaneLGridLeftClick(wxGridEvent& event) {
    const int row = event.GetRow();
    if (event.GetCol() == 2 && row >= 0 && (unsigned)row < sala->NumPlaneLayers && !RefuseWhileRunning()) {
        if (colorDlg != nullptr) colorDlg->Destroy();
        colorDlg = new wxColourDialog(this);
        if (colorDlg->ShowModal() == wxID_OK) {
            const wxColour c = colorDlg->GetColourData().GetColour();
            sala->planeLayer[row].SetColor(c.Red(), c.Green(), c.Blue());
            FillPlaneLayerGrid();
            MarkModified();
        }
    }
    event.Skip();
}

void OrvexwxFrame::OnPlaneLGridEditorHidden(wxGridEvent& event) { event.Skip(); }

void OrvexwxFrame::OnPlaneLGridEditorCreated(wxGridEvent& event) {
    const int row = event.GetRow(), col = event.GetCol();
    (void)row;
    (void)col;
    event.Skip();
}

void OrvexwxFrame::OnSortClosing(wxCommandEvent& event) {
    (void)wxDynamicCast(event.GetEventObject(), wxComboBox);
}

// ---------------------------------------------------------------- results of an earlier room
wxString OrvexwxFrame::PutAsideChangedResults() {
    if (!HoldsProjectResults()) return RestoreResultsPutAside();
    // The same judgement as of saved results: the parts of the room that
    // the results depend on, each by its fingerprint.
    std::vector<std::string> changed;
    if (!sala->ChangesSince(ShownResultsPrint, changed) || changed.empty()) return wxEmptyString;
    std::string parts;
    for (const std::string& part : changed) parts += (parts.empty() ? "" : ", ") + part;
    const std::string print = ShownResultsPrint;
    const int gauge = progress->GetValue();
    const wxString told =
        PutResultsAside(wxString::Format(_("The results are out of date (%s changed since they were computed): "
                                           "they were put aside, and Start Simulation computes them anew."),
                                         EngineText(parts)));
    // They come back when the room is made what they were shown for again.
    AsideResultsPrint = print;
    AsideResultsGauge = gauge;
    return told;
}

wxString OrvexwxFrame::RestoreResultsPutAside() {
    if (AsideResultsPrint.empty() || SimulationActive() || RunState != RunIdle) return wxEmptyString;
    // The same judgement as the one that put them aside.
    std::vector<std::string> changed;
    if (!sala->ChangesSince(AsideResultsPrint, changed) || !changed.empty()) return wxEmptyString;
    AsideResultsPrint.clear();
    // The saved results of the project folder are those put aside: shown
    // as opening the project shows them, with what is said of them.
    ShowSavedResults(_("The project is again as it was when its results were shown: they are shown again"));
    if (HoldsProjectResults()) progress->SetValue(AsideResultsGauge);
    return StatusBar1->GetStatusText();
}

// ---------------------------------------------------------------- adding and deleting
bool OrvexwxFrame::AskEraseResults(const wxString& question) {
    if (!sala->ResultsCreated) return true;
    // What happens is what the question says: the results in memory and the
    // plots go; the result files stay in the project folder until the next
    // run replaces them.
    wxMessageDialog ask(this,
                        question + _(": the results are put aside and the plots are emptied. The result files stay "
                                     "in the project folder until the next simulation replaces them.\nContinue?"),
                        _("Question"), wxOK | wxCANCEL | wxICON_QUESTION);
    if (ask.ShowModal() != wxID_OK) return false;
    // The plots show no curves of results that are gone.
    PutResultsAside();
    return true;
}

void OrvexwxFrame::OnAddMaterial(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    const bool added = AddDefaultElement(*sala, ModelTable::Materials);
    FillMaterialTable();
    FillPlaneLayerGrid();
    if (added) MarkModified();
}

void OrvexwxFrame::OnDelMaterial(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    // The plane-layer table's material choices lose the deleted name.
    const bool deleted = DeleteElement(*sala, ModelTable::Materials, MaterialGrid->GetGridCursorRow());
    if (deleted) FillPlaneLayerGrid();
    FillMaterialTable();
    if (deleted) MarkModified();
}

void OrvexwxFrame::OnAddPlaneLayer(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    if (sala->NumMaterials == 0) {
        wxMessageBox(_("A plane layer needs a material: add a material first."));
        return;
    }
    const bool added = AddDefaultElement(*sala, ModelTable::PlaneLayers);
    FillPlaneLayerGrid();
    SelectLastRow(PlaneLayerGrid);
    if (added) MarkModified();
}

void OrvexwxFrame::OnDelPlaneLayer(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    const int row = FirstSelectedRow(PlaneLayerGrid);
    if (row >= 0 && (unsigned)row < sala->NumPlaneLayers) {
        // A layer in use stays; the room's error box has said why.
        const bool deleted = DeleteElement(*sala, ModelTable::PlaneLayers, row);
        FillPlaneLayerGrid();
        if (deleted) MarkModified();
    }
    MyGLCanvas->UpdateColors();
}

void OrvexwxFrame::OnAddSrcLayer(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    const bool added = AddDefaultElement(*sala, ModelTable::SourceTypes);
    FillSourceLayerGrid();
    SelectLastRow(SrcLayerGrid);
    if (added) MarkModified();
}

void OrvexwxFrame::OnDelSrcLayer(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    const int row = FirstSelectedRow(SrcLayerGrid);
    if (row < 0) return;
    const bool deleted = DeleteElement(*sala, ModelTable::SourceTypes, row);
    FillSourceLayerGrid();
    if (deleted) MarkModified();
}

void OrvexwxFrame::OnAddSource(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    if (!AskEraseResults(_("Adding a new source"))) return;
    const bool added = AddDefaultElement(*sala, ModelTable::Sources);
    FillSourceGrid();
    if (added) MarkModified();
}

void OrvexwxFrame::OnDelSource(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    const int row = SourceGrid->GetGridCursorRow();
    if (row < 0 || (unsigned)row >= sala->NumSources) return;
    if (!AskEraseResults(_("Removing a source"))) return;
    const bool deleted = DeleteElement(*sala, ModelTable::Sources, row);
    FillSourceGrid();
    if (deleted) MarkModified();
}

void OrvexwxFrame::OnAddRecLayer(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    const bool added = AddDefaultElement(*sala, ModelTable::ReceiverTypes);
    FillReceiverLayerGrid();
    SelectLastRow(RecLayerGrid);
    if (added) MarkModified();
}

void OrvexwxFrame::OnDelRecLayer(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    const int row = FirstSelectedRow(RecLayerGrid);
    if (row >= 0 && (unsigned)row < sala->NumReceiverLayers) {
        // A type in use stays; the room's error box has said why.
        const bool deleted = DeleteElement(*sala, ModelTable::ReceiverTypes, row);
        FillReceiverLayerGrid();
        if (deleted) MarkModified();
    }
}

void OrvexwxFrame::OnAddReceiver(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    if (!AskEraseResults(_("Adding a new receiver"))) return;
    const bool added = AddDefaultElement(*sala, ModelTable::Receivers);
    FillReceiverGrid();
    if (added) MarkModified();
}

void OrvexwxFrame::OnDelReceiver(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    const int row = ReceiverGrid->GetGridCursorRow();
    if (row < 0 || (unsigned)row >= sala->NumReceivers) return;
    if (!AskEraseResults(_("Removing a receiver"))) return;
    const bool deleted = DeleteElement(*sala, ModelTable::Receivers, row);
    FillReceiverGrid();
    if (deleted) MarkModified();
}
