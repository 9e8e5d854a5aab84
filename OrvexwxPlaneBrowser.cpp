// The plane browser of the "Geometry" page and the view options of the 3-D view.

#include <wx/msgdlg.h>

#include "GLPane.h"
#include "OrvexwxMain.h"
#include "TRoom.h"

namespace {

// The active plane of the view when it is one of the room's planes.
TPlane* ActivePlane(TRoom* room, const ViewControl& view) {
    if (room == nullptr || view.activeplane < 0 || (unsigned)view.activeplane >= room->NumPlanes) return nullptr;
    return room->plane[view.activeplane];
}

int SpinMax(unsigned n) { return n < 1 ? 1 : (int)n; }

}  // namespace

void OrvexwxFrame::EnablePlaneControls(bool enable) {
    SpinPlaneId->Enable(enable);
    ListVertex->Enable(enable);
}

void OrvexwxFrame::ShowActiveVertex() {
    const TPlane* p = ActivePlane(sala, MyGLCanvas->view);
    const int i = ListVertex->GetValue() - 1;
    NumVertPlane->ChangeValue(wxString::Format(wxT("%d"), p ? (int)p->NumVert : 0));
    if (p == nullptr || i < 0 || (unsigned)i >= p->NumVert) {
        // No vertex to show: nothing of another plane or project stays.
        for (wxTextCtrl* field : vertex) field->ChangeValue(wxEmptyString);
        return;
    }
    const TPoint3D v = p->GetVertex(i);
    vertex[0]->ChangeValue(wxString::Format(wxT("%.2f"), v.x));
    vertex[1]->ChangeValue(wxString::Format(wxT("%.2f"), v.y));
    vertex[2]->ChangeValue(wxString::Format(wxT("%.2f"), v.z));
}

void OrvexwxFrame::FillPlanesSection() {
    if (sala->NumPlanes == 0) {
        EnablePlaneControls(false);
        ShowActiveVertex();
        return;
    }
    EnablePlaneControls(true);
    SpinPlaneId->SetRange(1, (int)sala->NumPlanes);
    SpinPlaneId->SetValue(1);
    ListVertex->SetValue(1);
    ListVertex->SetRange(1, SpinMax(sala->plane[0]->NumVert));
    MyGLCanvas->view.activeplane = 0;
    ListBoxLayer->Clear();
    UpdateListBoxLayer();
    const int layer = sala->plane[0]->LayerID;
    ListBoxLayer->SetSelection(layer >= 0 && (unsigned)layer < ListBoxLayer->GetCount() ? layer : wxNOT_FOUND);
    ShowActiveVertex();
}

void OrvexwxFrame::UpdateListBoxLayer() {
    if (sala->NumPlanes == 0) {
        ListBoxLayer->Hide();
        return;
    }
    ListBoxLayer->Show();
    if (sala->NumPlaneLayers > 0) {
        wxArrayString names;
        for (unsigned i = 0; i < sala->NumPlaneLayers; i++) names.Add(EngineText(sala->planeLayer[i].nome));
        ListBoxLayer->Set(names);
    }
    const TPlane* p = ActivePlane(sala, MyGLCanvas->view);
    const int layer = p ? p->LayerID : -1;
    ListBoxLayer->SetSelection(layer >= 0 && (unsigned)layer < ListBoxLayer->GetCount() ? layer : wxNOT_FOUND);
}

void OrvexwxFrame::OnSpinPlaneChange(wxSpinEvent&) {
    const int k = SpinPlaneId->GetValue();
    if (k < 1 || (unsigned)k > sala->NumPlanes) return;
    MyGLCanvas->view.activeplane = k - 1;
    const TPlane* p = sala->plane[k - 1];
    ListBoxLayer->SetSelection(p->LayerID >= 0 && (unsigned)p->LayerID < ListBoxLayer->GetCount() ? p->LayerID
                                                                                                  : wxNOT_FOUND);
    ListVertex->SetRange(1, SpinMax(p->NumVert));
    ListVertex->SetValue(1);
    ShowActiveVertex();
}

void OrvexwxFrame::OnVertexChange(wxCommandEvent&) { ShowActiveVertex(); }

void OrvexwxFrame::OnPlaneLayerChange(wxCommandEvent&) {
    if (RefuseWhileRunning()) {
        UpdateListBoxLayer();
        return;
    }
    TPlane* p = ActivePlane(sala, MyGLCanvas->view);
    const int chosen = ListBoxLayer->GetSelection();
    if (p != nullptr && chosen >= 0 && (unsigned)chosen < sala->NumPlaneLayers && chosen != p->LayerID) {
        // The layers count their planes: a layer that planes use cannot be
        // deleted, so the plane moves its count along with it.
        if (p->LayerID >= 0 && (unsigned)p->LayerID < sala->NumPlaneLayers &&
            sala->planeLayer[p->LayerID].NumPlanes > 0)
            sala->planeLayer[p->LayerID].NumPlanes--;
        sala->planeLayer[chosen].NumPlanes++;
        p->LayerID = chosen;
        MarkModified();
    }
}

void OrvexwxFrame::InvertPlaneSequence(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    TPlane* p = ActivePlane(sala, MyGLCanvas->view);
    // An outline of fewer than three vertices has no orientation to reverse.
    if (p == nullptr || p->NumVert < 3) return;
    p->InvertSequence();
    p->Tecelagem();
    MarkModified();
}

void OrvexwxFrame::ShowGeometryPage() { Notebook1->ChangeSelection(1); }

void OrvexwxFrame::OnCBView1Click(wxCommandEvent&) {
    MyGLCanvas->view.drawSources = CBView1->GetValue();
    ShowGeometryPage();
}

void OrvexwxFrame::OnCBView2Click(wxCommandEvent&) {
    MyGLCanvas->view.drawReceivers = CBView2->GetValue();
    ShowGeometryPage();
}

void OrvexwxFrame::OnCBView3Click(wxCommandEvent&) {
    MyGLCanvas->view.ViewSinglePlane = CBView3->GetValue() ? 1 : 0;
    ShowGeometryPage();
}

void OrvexwxFrame::OnCBView4Click(wxCommandEvent&) {
    MyGLCanvas->view.ViewTriangles = CBView4->GetValue() ? 1 : 0;
    ShowGeometryPage();
}

void OrvexwxFrame::OnCBView5Click(wxCommandEvent&) { MyGLCanvas->view.drawSourceIDs = CBView5->GetValue(); }

void OrvexwxFrame::OnCBView6Click(wxCommandEvent&) { MyGLCanvas->view.drawReceiverIDs = CBView6->GetValue(); }

void OrvexwxFrame::OnCBView7Click(wxCommandEvent&) {
    const bool ticked = CBView7->GetValue();
    MyGLCanvas->view.DrawLostRays = ticked ? 1 : 0;
    if (!ticked) return;
    // The lost rays of the last run are read once; a running worker owns the
    // room's lost-ray table until it ends.
    if (sala->NumLostRays == 0 && !SimulationActive()) {
        std::string why;
        if (!sala->LoadOwnLostRays(why)) {
            wxMessageBox(EngineText(why), _("Lost rays"), wxOK | wxICON_INFORMATION | wxCENTRE, this);
            return;
        }
    }
    // A run may well lose no ray: that is told, not reported as an error.
    if (sala->NumLostRays == 0)
        wxMessageBox(_("No lost rays!"), _("Lost rays"), wxOK | wxICON_INFORMATION | wxCENTRE, this);
}
