// The six model tables: each refresh rebuilds its table whole from the room
// and sets the enabled state of the table's buttons.

#include <cmath>

#include "GLPane.h"
#include "OrvexwxMain.h"
#include "TGeneral.h"
#include "TRoom.h"

namespace {

const unsigned kShownBands = 9;

wxString Num(double v) { return wxString::Format(wxT("%1.2f"), v); }

// Entry of a choice list for an element's index; an index that designates no
// entry (-1 for "none", or past the end of the list) shows as empty text.
wxString ChoiceText(const wxArrayString& list, long index) {
    if (index < 0 || (size_t)index >= list.GetCount()) return wxString();
    return list[(size_t)index];
}

// Empties the table and gives it one row per element.
void ResetRows(wxGrid* grid, unsigned rows) {
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    if (rows > 0) grid->AppendRows((int)rows);
}

void SetChoiceCell(wxGrid* grid, int row, int col, const wxArrayString& list, long index) {
    grid->SetCellEditor(row, col, new wxGridCellChoiceEditor(list, false));
    grid->SetCellValue(row, col, ChoiceText(list, index));
}

wxArrayString DirectivityNames(const TRoom& room) {
    wxArrayString list;
    for (unsigned i = 0; i < room.NumDirectivities; i++) list.Add(EngineText(room.directivity[i]->GetPatternName()));
    return list;
}

}  // namespace

void OrvexwxFrame::FillMaterialTable() {
    const unsigned n = sala->NumMaterials;
    BtnAddMaterial->Enable(true);
    BtnDelMaterial->Enable(n > 0);
    BtnAddPlaneLayer->Enable(n > 0);
    ResetRows(MaterialGrid, n);
    for (unsigned i = 0; i < n; i++) {
        const TMaterial* m = sala->material[i];
        MaterialGrid->SetCellValue((int)i, 0, EngineText(m->nome));
        for (unsigned b = 0; b < kShownBands; b++)
            MaterialGrid->SetCellValue((int)i, (int)b + 1, b < m->NumBands ? Num(m->abs[b]) : wxString());
        MaterialGrid->SetCellValue((int)i, 10, m->NumBands > 0 ? Num(m->dif[0]) : wxString());
    }
}

void OrvexwxFrame::FillPlaneLayerGrid() {
    const unsigned n = sala->NumPlaneLayers;
    PlaneLayerGrid->Enable(n > 0);
    BtnAddPlaneLayer->Enable(true);
    BtnDelPlaneLayer->Enable(n > 0);
    wxArrayString materials;
    for (unsigned i = 0; i < sala->NumMaterials; i++) materials.Add(EngineText(sala->material[i]->nome));
    ResetRows(PlaneLayerGrid, n);
    for (unsigned i = 0; i < n; i++) {
        const TPlaneLayer& layer = sala->planeLayer[i];
        PlaneLayerGrid->SetCellValue((int)i, 0, EngineText(layer.nome));
        SetChoiceCell(PlaneLayerGrid, (int)i, 1, materials, layer.MatID);
        PlaneLayerGrid->SetReadOnly((int)i, 2, true);
        PlaneLayerGrid->SetCellBackgroundColour(
            (int)i, 2, wxColour(layer.cor[0] & 0xFF, layer.cor[1] & 0xFF, layer.cor[2] & 0xFF, wxALPHA_OPAQUE));
    }
    MyGLCanvas->UpdateColors();
    UpdateListBoxLayer();
}

void OrvexwxFrame::FillSourceLayerGrid() {
    const unsigned n = sala->NumSourceLayers;
    BtnAddSrcLayer->Enable(true);
    BtnDelSrcLayer->Enable(n > 0);
    BtnAddSource->Enable(n > 0);
    wxArrayString dirs = DirectivityNames(*sala);
    dirs.Add(wxString());
    ResetRows(SrcLayerGrid, n);
    for (unsigned i = 0; i < n; i++) {
        const TSourceLayer* layer = sala->sourceLayer[i];
        SrcLayerGrid->SetCellValue((int)i, 0, EngineText(layer->GetLayerName()));
        SetChoiceCell(SrcLayerGrid, (int)i, 1, dirs, sala->GetDirectivityID(layer->GetDirPatternName()));
        for (unsigned b = 0; b < kShownBands; b++) {
            wxString text;
            if (b < layer->GetNumBands()) text = Num(10.0 * std::log10((double)layer->spectrum[b]));
            SrcLayerGrid->SetCellValue((int)i, (int)b + 2, text);
        }
    }
    FillSourceGrid();
}

void OrvexwxFrame::FillSourceGrid() {
    const unsigned n = sala->NumSources;
    BtnAddSource->Enable(sala->NumSourceLayers > 0);
    BtnDelSource->Enable(n > 0);
    Button1->Enable(n > 0 && sala->NumReceivers > 0);
    MyGLCanvas->view.DrawRoom = (n + sala->NumReceivers + sala->NumPlanes) > 0;
    ResetRows(SourceGrid, n);
    if (n > 0) {
        wxArrayString types;
        for (unsigned i = 0; i < sala->NumSourceLayers; i++)
            types.Add(EngineText(sala->sourceLayer[i]->GetLayerName()));
        for (unsigned i = 0; i < n; i++) {
            const TSource* s = sala->source[i];
            SourceGrid->SetCellValue((int)i, 0, Num(s->Position.x));
            SourceGrid->SetCellValue((int)i, 1, Num(s->Position.y));
            SourceGrid->SetCellValue((int)i, 2, Num(s->Position.z));
            SourceGrid->SetCellValue((int)i, 3, Num(s->AzimRotation));
            SourceGrid->SetCellValue((int)i, 4, Num(s->ElevRotation));
            SourceGrid->SetCellValue((int)i, 5, Num(Power2SPL(s->GetPower())));
            SetChoiceCell(SourceGrid, (int)i, 6, types, s->LayerID);
            SourceGrid->SetCellValue((int)i, 7, EngineText(s->SoundFile.c_str()));
        }
    }
    FillSRPlotCtrGrid();
}

void OrvexwxFrame::FillReceiverLayerGrid() {
    const unsigned n = sala->NumReceiverLayers;
    BtnAddRecLayer->Enable(true);
    BtnDelRecLayer->Enable(n > 0);
    BtnAddReceiver->Enable(n > 0);
    wxArrayString dirs = DirectivityNames(*sala);
    dirs.Add(wxT("Load ..."));
    ResetRows(RecLayerGrid, n);
    for (unsigned i = 0; i < n; i++) {
        const TReceiverLayer* layer = sala->receiverLayer[i];
        RecLayerGrid->SetCellValue((int)i, 0, EngineText(layer->GetLayerName()));
        SetChoiceCell(RecLayerGrid, (int)i, 1, dirs, sala->GetDirectivityID(layer->GetDirPatternName()));
    }
    FillReceiverGrid();
}

void OrvexwxFrame::FillReceiverGrid() {
    const unsigned n = sala->NumReceivers;
    BtnAddReceiver->Enable(sala->NumReceiverLayers > 0);
    BtnDelReceiver->Enable(n > 0);
    Button1->Enable(sala->NumSources > 0 && n > 0);
    MyGLCanvas->view.DrawRoom = (n + sala->NumSources + sala->NumPlanes) > 0;
    ResetRows(ReceiverGrid, n);
    if (n > 0) {
        wxArrayString types;
        for (unsigned i = 0; i < sala->NumReceiverLayers; i++)
            types.Add(EngineText(sala->receiverLayer[i]->GetLayerName()));
        for (unsigned i = 0; i < n; i++) {
            const TReceiver* r = sala->receiver[i];
            ReceiverGrid->SetCellValue((int)i, 0, Num(r->Position.x));
            ReceiverGrid->SetCellValue((int)i, 1, Num(r->Position.y));
            ReceiverGrid->SetCellValue((int)i, 2, Num(r->Position.z));
            ReceiverGrid->SetCellValue((int)i, 3, Num(r->AzimRotation));
            SetChoiceCell(ReceiverGrid, (int)i, 4, types, r->LayerID);
        }
    }
    FillSRPlotCtrGrid();
}
