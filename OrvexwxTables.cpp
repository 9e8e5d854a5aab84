// The six model tables: each refresh rebuilds its table whole from the room
// and sets the enabled state of the table's buttons.

#include <initializer_list>

#include "GLPane.h"
#include "OrvexwxMain.h"
#include "TRoom.h"
#include "TableEdits.h"

// Offered as the last entry of the receiver types' directivity list, after every pattern name; the
// source types' list ends with an empty entry instead.
const wxChar* const kLoadDirectivity = wxT("Load ...");

namespace {

// Empties the table and gives it one row per element.
void ResetRows(wxGrid* grid, unsigned rows) {
    // Every old row goes first, so no value or editor from an earlier fill outlives a table that
    // has shrunk.
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    if (rows > 0) grid->AppendRows((int)rows);
}

// A choice column of a table and the entries of its list.
struct ChoiceColumn {
    int col;
    // Points to the caller's local array, which must live until FillCells returns.
    const wxArrayString* list;
};

// Rebuilds a table from the room: one row per element, every cell as the
// room holds it; a choice cell gets its own list editor first.
void FillCells(wxGrid* grid, const TRoom& room, ModelTable table, unsigned rows,
               std::initializer_list<ChoiceColumn> choices) {
    ResetRows(grid, rows);
    for (unsigned i = 0; i < rows; i++)
        for (int c = 0; c < grid->GetNumberCols(); c++) {
            // Each cell of a choice column gets its own editor, which the grid takes over; with
            // allowOthers false, only the listed entries can be picked.
            for (const ChoiceColumn& choice : choices)
                if (choice.col == c) grid->SetCellEditor((int)i, c, new wxGridCellChoiceEditor(*choice.list, false));
            grid->SetCellValue((int)i, c, EngineText(CellText(room, table, (int)i, c).c_str()));
        }
}

wxArrayString DirectivityNames(const TRoom& room) {
    wxArrayString list;
    for (unsigned i = 0; i < room.NumDirectivities; i++) list.Add(EngineText(room.directivity[i]->GetPatternName()));
    return list;
}

}  // namespace

void OrvexwxFrame::FillMaterialTable() {
    const unsigned n = sala->NumMaterials;
    // A material can always be added; plane layers can be added only once at least one material
    // exists.
    BtnAddMaterial->Enable(true);
    BtnDelMaterial->Enable(n > 0);
    BtnAddPlaneLayer->Enable(n > 0);
    FillCells(MaterialGrid, *sala, ModelTable::Materials, n, {});
}

void OrvexwxFrame::FillPlaneLayerGrid() {
    const unsigned n = sala->NumPlaneLayers;
    PlaneLayerGrid->Enable(n > 0);
    BtnAddPlaneLayer->Enable(true);
    BtnDelPlaneLayer->Enable(n > 0);
    wxArrayString materials;
    for (unsigned i = 0; i < sala->NumMaterials; i++) materials.Add(EngineText(sala->material[i]->nome));
    FillCells(PlaneLayerGrid, *sala, ModelTable::PlaneLayers, n, {{1, &materials}});
    for (unsigned i = 0; i < n; i++) {
        const TPlaneLayer& layer = sala->planeLayer[i];
        PlaneLayerGrid->SetReadOnly((int)i, 2, true);
        // The colour column is read-only and shows the layer's colour. Masking keeps each
        // component within 0..255: a stored 300 gives 44.
        PlaneLayerGrid->SetCellBackgroundColour(
            (int)i, 2, wxColour(layer.cor[0] & 0xFF, layer.cor[1] & 0xFF, layer.cor[2] & 0xFF, wxALPHA_OPAQUE));
    }
    // The canvas and the layer list read the same layers, so they are refreshed with the table.
    MyGLCanvas->UpdateColors();
    UpdateListBoxLayer();
}

void OrvexwxFrame::FillSourceLayerGrid() {
    const unsigned n = sala->NumSourceLayers;
    BtnAddSrcLayer->Enable(true);
    BtnDelSrcLayer->Enable(n > 0);
    BtnAddSource->Enable(n > 0);
    wxArrayString dirs = DirectivityNames(*sala);
    // The empty entry lets a source type's directivity be left blank.
    dirs.Add(wxString());
    FillCells(SrcLayerGrid, *sala, ModelTable::SourceTypes, n, {{1, &dirs}});
    // The source table's type column lists these layers, so it is rebuilt after them.
    FillSourceGrid();
}

void OrvexwxFrame::FillSourceGrid() {
    const unsigned n = sala->NumSources;
    BtnAddSource->Enable(sala->NumSourceLayers > 0);
    BtnDelSource->Enable(n > 0);
    // The number of sources decides whether Start is enabled and which tooltip it shows.
    EnableStart();
    // Drawing needs at least one source, receiver or plane: 0 sources, 1 receiver and 0 planes sum
    // to 1, so the room is drawn. OnButton1Click starts nothing while this is false.
    MyGLCanvas->view.DrawRoom = (n + sala->NumReceivers + sala->NumPlanes) > 0;
    wxArrayString types;
    for (unsigned i = 0; i < sala->NumSourceLayers; i++) types.Add(EngineText(sala->sourceLayer[i]->GetLayerName()));
    // Column 6 offers the source layer names in the room's index order.
    FillCells(SourceGrid, *sala, ModelTable::Sources, n, {{6, &types}});
    FillSRPlotCtrGrid();
}

void OrvexwxFrame::FillReceiverLayerGrid() {
    const unsigned n = sala->NumReceiverLayers;
    BtnAddRecLayer->Enable(true);
    BtnDelRecLayer->Enable(n > 0);
    BtnAddReceiver->Enable(n > 0);
    wxArrayString dirs = DirectivityNames(*sala);
    dirs.Add(kLoadDirectivity);
    FillCells(RecLayerGrid, *sala, ModelTable::ReceiverTypes, n, {{1, &dirs}});
    FillReceiverGrid();
}

void OrvexwxFrame::FillReceiverGrid() {
    const unsigned n = sala->NumReceivers;
    BtnAddReceiver->Enable(sala->NumReceiverLayers > 0);
    BtnDelReceiver->Enable(n > 0);
    EnableStart();
    MyGLCanvas->view.DrawRoom = (n + sala->NumSources + sala->NumPlanes) > 0;
    wxArrayString types;
    for (unsigned i = 0; i < sala->NumReceiverLayers; i++)
        types.Add(EngineText(sala->receiverLayer[i]->GetLayerName()));
    // Column 5 offers the receiver layer names in the room's index order.
    FillCells(ReceiverGrid, *sala, ModelTable::Receivers, n, {{5, &types}});
    FillSRPlotCtrGrid();
}

void OrvexwxFrame::ScrollTablesHome() {
    // Scrolls each table back to its top-left cell.
    for (wxGrid* grid : {MaterialGrid, PlaneLayerGrid, SrcLayerGrid, SourceGrid, RecLayerGrid, ReceiverGrid})
        grid->Scroll(0, 0);
}
