// Project commands of the main window: new, open, save, quit, and loading a
// configuration file into a fresh room.

#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/wfstream.h>

#include "GLPane.h"
#include "OrvexwxMain.h"
#include "TRoom.h"

namespace {
const wxString kProjectWildcard = wxT("TXT files (*.txt)|*.txt");
}

void OrvexwxFrame::AskSaveChanged() {
    if (ProjectStatus != 2) return;
    wxMessageDialog ask(this, _("The actual project was changed.\n Save it?"), _("Question"), wxYES_NO);
    if (ask.ShowModal() == wxID_YES) {
        wxCommandEvent save;
        OnSaveFile(save);
    }
}

void OrvexwxFrame::RefreshTables() {
    FillPlaneLayerGrid();
    FillMaterialTable();
    FillPlanesSection();
    FillReceiverGrid();
    FillReceiverLayerGrid();
    FillSourceGrid();
    FillSourceLayerGrid();
}

void OrvexwxFrame::OnNewProject(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    if (ProjectStatus == 1 || ProjectStatus == 2) {
        AskSaveChanged();
        MyGLCanvas->view.DrawRoom = false;
        delete sala;
        sala = new TRoom();
        MyGLCanvas->SetRoom(sala);
        ProjectStatus = 0;
    }
    AdjustTitle();
    RefreshTables();
}

void OrvexwxFrame::OnOpenFile(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    AskSaveChanged();
    wxFileDialog dlg(this, _("Open Orvex Project file"), wxEmptyString, wxEmptyString, kProjectWildcard,
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() == wxID_CANCEL) return;
    const wxString path = dlg.GetPath();
    {
        wxFileInputStream test(path);
        if (!test.IsOk()) {
            wxLogError(wxT("Cannot open file '%s'."), path);
            return;
        }
    }
    LoadRoom(path.mb_str(wxConvLibc));
}

void OrvexwxFrame::OnSaveFile(wxCommandEvent&) { OpenSaveDlg(); }

bool OrvexwxFrame::OpenSaveDlg() {
    if (RefuseWhileRunning()) return false;
    wxFileDialog dlg(this, _("Save Orvex Project"), wxEmptyString, EngineText(sala->ProjectName.c_str()),
                     kProjectWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() == wxID_CANCEL) return false;
    const wxString path = dlg.GetPath();
    {
        wxFileOutputStream test(path);
        if (!test.IsOk()) {
            wxLogError(wxT("Cannot save file '%s'."), path);
            return false;
        }
    }
    SaveRoom(path.mb_str(wxConvLibc));
    return true;
}

void OrvexwxFrame::SaveRoom(const char* file) {
    UpdateRoomFromInterface();
    if (sala->SaveRoom(file)) {
        wxMessageBox(wxString::Format(wxT("File '%s' saved\n"), EngineText(file)), wxT("Save File"),
                     wxOK | wxCENTRE, nullptr);
        ProjectStatus = 1;
    } else {
        wxLogError(wxT("Error: File '%s' could not be saved"), EngineText(file));
    }
    AdjustTitle();
}

void OrvexwxFrame::LoadRoom(const char* file) {
    if (RefuseWhileRunning()) return;
    MyGLCanvas->view.DrawRoom = false;
    delete sala;
    sala = new TRoom();
    MyGLCanvas->SetRoom(sala);

    sala->PathSetup(file);
    sala->EnviromentSetupTXT(file);
    sala->AddMaterialsTxt(file);
    sala->AddPlaneLayersTxt(file);
    sala->AssociatePlaneLayersTxT(file);
    sala->AddPlanesTxT(file);
    sala->AddDirectivitiesTxt(file);
    sala->AddSourceLayersTxt(file);
    sala->AddReceiverLayersTxt(file);
    sala->AddSourcesTxt(file);
    sala->AddReceiversTxt(file);
    sala->ReadColorLayers(file);

    sala->GetExternalPlanes();
    sala->CalculateVolumeGeometry();
    sala->CalculateArea();
    sala->AcousticParameters();
    sala->GetCenter();
    sala->ShowInfo();

    FillEnvironmentFields();
    RefreshTables();
    if (sala->NumReceiverLayers > 0) {
        BtnAddReceiver->Enable();
        BtnDelReceiver->Enable();
    }

    MyGLCanvas->SetRoom(sala);
    MyGLCanvas->view.SetDefaultViewOptions();
    MyGLCanvas->view.DrawRoom = true;
    Button1->Enable(sala->NumSources > 0 && sala->NumReceivers > 0);
    MenuItem3->Enable(true);
    ProjectStatus = 1;
    AdjustTitle();
}

void OrvexwxFrame::OnQuit(wxCommandEvent&) {
    AskSaveChanged();
    ProjectStatus = 0;
    Close();
}

void OrvexwxFrame::ShowRoomInfo() {
    textinfo->Clear();
    textinfo->AppendText(wxString::Format(wxT("Room Volume = %1.2f m3\n"), sala->Volume));
    textinfo->AppendText(wxString::Format(wxT("Total Surface Area = %1.2f m2\n"), sala->Area));
    for (unsigned i = 0; i < sala->NumMaterials; i++)
        textinfo->AppendText(wxString::Format(wxT("material [%d] - %s\n"), (int)i + 1, EngineText(sala->material[i]->nome)));
    textinfo->AppendText(wxString::Format(wxT("NumPlanes  = %d\n"), (int)sala->NumPlanes));
    textinfo->AppendText(wxString::Format(wxT("NumPlaneLayers  = %d\n"), (int)sala->NumPlaneLayers));
}
