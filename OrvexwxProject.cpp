// Project commands of the main window: new, open, save, quit, and loading a
// configuration file into a fresh room.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/wfstream.h>

#include "ConfigText.h"
#include "GLPane.h"
#include "GLPlot2D.h"
#include "HandOverFile.h"
#include "ImportDialog.h"
#include "RoomDesigner.h"
#include "OrvexwxMain.h"
#include "TRoom.h"
#include "TSource.h"

namespace {
const wxString kProjectWildcard = wxT("TXT files (*.txt)|*.txt");
// The sections that a project file is made of.
const char* const kProjectSections[] = {"ENVIRONMENT", "SIMULATION", "LAYERS::SOURCE", "SOURCES",
                                        "LAYERS::RECEIVER", "RECEIVERS", "MATERIALS", "LAYERS::PLANE", "PLANES"};

// A line of the status bar after what was said before it: one full stop
// between the two.
wxString AfterStatus(const wxString& before, const wxString& text) {
    if (before.empty()) return text;
    if (text.empty()) return before;
    return before + (before.EndsWith(wxT(".")) ? wxT(" ") : wxT(". ")) + text;
}

// What the status bar says of the results of another project in the
// project folder, named by their record.
wxString OtherProjectsResults(const std::string& maker) {
    return wxString::Format(_("The project folder holds the results of another project (%s): they are not shown."),
                            EngineText(maker));
}
}  // namespace

bool OrvexwxFrame::ConfirmDiscardChanges() {
    if (ProjectStatus != 2) return true;
    wxMessageDialog ask(this, _("The current project was changed.\nSave it?"), _("Question"),
                        wxYES_NO | wxCANCEL | wxICON_QUESTION);
    const int answer = ask.ShowModal();
    if (answer == wxID_CANCEL) return false;
    if (answer != wxID_YES) return true;
    // Only quitting and closing ask while a run is on (the other commands are
    // held off): the run ends before the project is saved.
    if (SimulationActive() || RunState != RunIdle) {
        StopAndWaitForWorker();
        ShowRunEnded();
        ShowStoppedRun();
    }
    // A save that did not happen keeps the changes: the command stops.
    return OpenSaveDlg() && ProjectStatus == 1;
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
        if (!ConfirmDiscardChanges()) return;
        MyGLCanvas->view.DrawRoom = false;
        delete sala;
        sala = new TRoom();
        MyGLCanvas->SetRoom(sala);
        ProjectStatus = 0;
        SaveProposalFolder.clear();
        SaveProposalName.clear();
        ClearPlots();
        ResultsFromThisProject = false;
        // Nothing said about the previous project's run stays in the status
        // bar and the progress gauge, nor a value its fields refused.
        ForgetLastRun();
        ShowReport(wxEmptyString);
        for (wxString& refusal : FieldRefusals) refusal.clear();
    }
    AdjustTitle();
    RefreshTables();
    ScrollTablesHome();
}

void OrvexwxFrame::OnOpenFile(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    if (!ConfirmDiscardChanges()) return;
    wxFileDialog dlg(this, _("Open Orvex Project file"), wxEmptyString, wxEmptyString, kProjectWildcard,
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() == wxID_CANCEL) return;
    OpenProjectFile(dlg.GetPath());
}

bool OrvexwxFrame::OpenProjectFile(const wxString& path) {
    {
        wxFileInputStream test(path);
        if (!test.IsOk()) {
            wxLogError(wxT("Cannot open file '%s'."), path);
            return false;
        }
    }
    // The file name as the file system has it (a name that does not convert
    // would otherwise open "" as an empty project).
    const wxScopedCharBuffer name = path.fn_str();
    if (name.length() == 0) {
        wxLogError(wxT("Cannot open file '%s'."), path);
        return false;
    }
    // A file without a single section of a project (a result table, a note)
    // is not taken for an empty project, which Save would write over it.
    ConfigText text;
    bool project = false;
    if (text.Load(name.data()))
        for (const char* section : kProjectSections) {
            size_t first = 0, count = 0;
            project = project || text.Section(section, first, count);
        }
    if (!project) {
        wxMessageBox(wxString::Format(_("'%s' is not an Orvex project: it holds none of a project's sections "
                                        "(<ENVIRONMENT>, <MATERIALS>, <PLANES>, <SOURCES>, <RECEIVERS>, ...). "
                                        "The open project stays as it was."),
                                      path),
                     _("Error"), wxOK | wxICON_ERROR | wxCENTRE, this);
        return false;
    }
    return LoadRoom(name.data());
}

void OrvexwxFrame::OnSaveFile(wxCommandEvent&) { OpenSaveDlg(); }

bool OrvexwxFrame::OpenSaveDlg() {
    if (RefuseWhileRunning()) return false;
    // A field holding a refused value stops the save before a file is chosen.
    if (!TakeSettingsOrTell()) return false;
    // The dialog opens in the project's folder; an imported drawing's
    // project is proposed beside the drawing, under the drawing's name.
    const bool proposal = !SaveProposalFolder.empty() && !SaveProposalName.empty();
    wxFileDialog dlg(this, _("Save Orvex Project"), proposal ? SaveProposalFolder : ProjectFolderPath(),
                     proposal ? SaveProposalName : EngineText(sala->ProjectName.c_str()), kProjectWildcard,
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() == wxID_CANCEL) return false;
    const wxString path = dlg.GetPath();
    const wxScopedCharBuffer name = path.fn_str();
    if (name.length() == 0) {
        wxLogError(wxT("Cannot save file '%s': the name cannot be written on this system."), path);
        return false;
    }
    // The test must not empty an existing project: the save replaces it only
    // once the new file is complete.
    int reason = 0;
    if (access(name.data(), F_OK) == 0) {
        if (access(name.data(), W_OK) != 0) reason = errno;
    } else {
        const int fd = open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            reason = errno;
        } else {
            close(fd);
            unlink(name.data());
        }
    }
    if (reason != 0) {
        wxLogError(wxT("Cannot save file '%s': %s."), path, EngineText(std::strerror(reason)));
        return false;
    }
    return SaveRoom(name.data());
}

wxString OrvexwxFrame::ProjectFolderPath() const {
    wxFileName folder = wxFileName::DirName(wxString(sala->ProjectFolder.c_str(), *wxConvFileName));
    folder.MakeAbsolute();
    return folder.GetPath();
}

// The room is written to a temporary file beside the project file, which
// replaces the project file only when every section was written: a failed
// save leaves the old file as it was.
bool OrvexwxFrame::SaveRoom(const char* file) {
    // The file holds what the fields show: a field whose value the room
    // cannot take stops the save (the project stays changed).
    if (!TakeSettingsOrTell()) return false;
    // The project file before the save: saved under another name or in
    // another folder, the project is another one, whose folder may hold
    // other results than those on display.
    const std::string formerName = sala->ProjectName;
    const std::string formerFolder = sala->ProjectFolder.empty() ? std::string(".") : sala->ProjectFolder;
    bool saved = false;
    int reason = 0;  // errno of the step that failed
    std::string temp = std::string(file) + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) reason = errno;
    if (fd >= 0) {
        // The new file keeps the old file's permissions (a new one gets the
        // usual ones), not the private ones of a temporary file.
        struct stat st;
        mode_t mode;
        if (stat(file, &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        fchmod(fd, mode);
        close(fd);
        errno = 0;
        saved = sala->SaveRoom(temp.c_str(), false) &&
                HandOverFile::HasSections(temp, {"ENVIRONMENT", "SIMULATION", "LAYERS::SOURCE", "SOURCES",
                                                 "LAYERS::RECEIVER", "RECEIVERS", "MATERIALS", "LAYERS::PLANE",
                                                 "PLANES"});
        // A section that could not be written leaves the reason of its
        // write (a full disk, ...); without one the file came out incomplete.
        if (!saved) reason = errno != 0 ? errno : EIO;
        std::error_code ec;
        if (saved) {
            std::filesystem::rename(temp, file, ec);
            saved = !ec;
            if (ec) reason = ec.value();
        }
        // Only a file in place becomes the project's.
        if (saved) {
            sala->TakeSavedFile(file);
            SaveProposalFolder.clear();
            SaveProposalName.clear();
        }
        else
            std::filesystem::remove(temp, ec);
    }
    if (saved) {
        wxMessageBox(wxString::Format(wxT("File '%s' saved\n"), EngineText(file)), wxT("Save File"),
                     wxOK | wxCENTRE, nullptr);
        ProjectStatus = 1;
        const wxString told = ShowRayCountInUse(true);
        std::error_code ec;
        const bool sameFile =
            sala->ProjectName == formerName &&
            std::filesystem::equivalent(formerFolder, sala->ProjectFolder.empty() ? "." : sala->ProjectFolder, ec);
        if (!sameFile) {
            // The results on display are those of the former file: the
            // folder's saved results are shown as opening the saved file
            // shows them (this project's, or none with a word on whose they
            // are).
            // The gauge told how far the former file's run went.
            progress->SetValue(0);
            if (sala->ResultsCreated) sala->ClearResults();
            if (sala->LostRaysCreated) sala->DeleteLostRays();
            CBView7->SetValue(false);
            MyGLCanvas->view.DrawLostRays = 0;
            ShowReport(wxEmptyString);
            ShowSavedResults(told);
        } else if (HoldsProjectResults() || sala->SavedResultsOrigin() == TRoom::ResultsOrigin::ThisProject) {
            // The results on display, or this project's saved results that an
            // edit put aside: whether they are out of date now.
            ShowIfResultsOutOfDate(told);
        } else {
            // Saved again: the folder's results of another project are
            // still not this one's.
            std::string maker;
            if (sala->SavedResultsOrigin(&maker) == TRoom::ResultsOrigin::OtherProject)
                ShowStatus(AfterStatus(told, OtherProjectsResults(maker)));
        }
    } else {
        wxLogError(wxT("Error: File '%s' could not be saved: %s"), EngineText(file),
                   EngineText(std::strerror(reason)));
    }
    AdjustTitle();
    return saved;
}

bool OrvexwxFrame::LoadRoom(const char* file) {
    if (RefuseWhileRunning()) return false;
    // The file is read into a room of its own that replaces the project only
    // once every section was read: a file that a reader refuses (the reader
    // has shown why) leaves the window with its project, tables and title.
    std::unique_ptr<TRoom> loaded(new TRoom());
    try {
        loaded->Load(file, TRoom::LoadParts::Desktop);
    } catch (const TLoadError&) {
        return false;
    }
    MyGLCanvas->view.DrawRoom = false;
    delete sala;
    sala = loaded.release();
    MyGLCanvas->SetRoom(sala);
    SaveProposalFolder.clear();
    SaveProposalName.clear();

    sala->GetExternalPlanes();
    sala->CalculateVolumeGeometry();
    sala->CalculateArea();
    sala->AcousticParameters();
    sala->GetCenter();
    sala->ShowInfo();

    // "Number of Rays" shows the project's count, which its sources hold.
    if (sala->NumSources > 0) sala->SetNumRays(sala->source[0]->GetNumRays());
    // Nothing said about the previous project's run stays in the status bar,
    // the progress gauge and the report pane.
    ForgetLastRun();
    ShowReport(wxEmptyString);
    FillEnvironmentFields();
    RefreshTables();
    ScrollTablesHome();
    if (sala->NumReceiverLayers > 0) {
        BtnAddReceiver->Enable();
        BtnDelReceiver->Enable();
    }

    // Saved responses of this project in its folder are shown at once.
    ShowSavedResults();

    MyGLCanvas->SetRoom(sala);
    MyGLCanvas->view.SetDefaultViewOptions();
    MyGLCanvas->view.DrawRoom = true;
    EnableStart();
    MenuItem3->Enable(true);
    ProjectStatus = 1;
    AdjustTitle();
    return true;
}

namespace {
// "what": the first of the lines, and how many more there are.
wxString FirstOf(const wxString& what, const std::vector<std::string>& lines) {
    wxString text = what + EngineText(lines.front());
    if (lines.size() > 1) text += wxString::Format(_(" (and %u more)"), (unsigned)(lines.size() - 1));
    return text;
}
// The lines one below the other, after the heading.
wxString ListOf(const wxString& heading, const std::vector<std::string>& lines) {
    wxString text = heading;
    for (const std::string& line : lines) text += wxT("\n") + EngineText(line);
    return text;
}
// A line of the engine's text without its line end.
wxString LineOf(const std::string& line) {
    wxString text = EngineText(line);
    return text.Trim();
}
// The first words of the engine's notes on values written as "-": those
// that a longer response would hold, and those that none gives.
const char* const kValuesLeftOutHeading = "Values written as \"-\"";
const char* const kValuesNeverGivenHeading = "No MAX_TIME gives these values";
bool StartsWith(const std::string& line, const char* heading) { return line.rfind(heading, 0) == 0; }
// The remarks that the project's saved results carry from the run that
// computed them, as their record holds them (none when it does not).
TRoom::RunRemarks SavedRunRemarks(const TRoom& room) {
    TRoom::ResultRecord record;
    if (room.SavedResultsOrigin() != TRoom::ResultsOrigin::ThisProject || !room.ReadResultRecord(record))
        return TRoom::RunRemarks();
    return record.remarks;
}
}  // namespace

void OrvexwxFrame::ShowSavedResults(const wxString& before) {
    // Without saved results of this project no curves of an earlier project
    // stay on display, nor what was said of them.
    ResultsFromThisProject = false;
    AsideResultsPrint.clear();
    ClearPlots();
    DropResultsReport();
    // What the status bar says follows what the caller has told.
    auto tell = [this, &before](const wxString& text) {
        const wxString said = AfterStatus(before, text);
        ShowStatus(said);
        return said;
    };
    tell(wxEmptyString);
    if (sala->NumSources == 0 || sala->NumReceivers == 0) return;
    std::string maker;
    const TRoom::ResultsOrigin origin = sala->SavedResultsOrigin(&maker);
    if (origin == TRoom::ResultsOrigin::OtherProject) {
        tell(OtherProjectsResults(maker));
        return;
    }
    const std::vector<std::string> missing = sala->MissingSavedResults();
    const size_t pairs = (size_t)sala->NumSources * sala->NumReceivers;
    if (missing.size() == pairs) {
        // A project never run has none of its files: nothing to tell. A
        // record of this project's results means that they were lost.
        if (origin == TRoom::ResultsOrigin::ThisProject) {
            tell(FirstOf(_("The saved results are not shown: a response file is missing, "), missing));
            ShowReport(ListOf(_("The saved results of the project folder are not shown: these response files are "
                                "missing."),
                              missing),
                       true);
        }
        return;
    }
    // Results without a whole record (an older version's, or a commit that
    // was cut short) are shown, and the status bar says that nothing tells
    // what they were computed from. A pair whose response is missing or
    // cannot be read whole is named and not shown; the others are.
    try {
        std::vector<std::string> damaged;
        if (sala->LoadResults(&damaged) >= 0) {
            const wxString said =
                damaged.empty() ? before
                                : tell(FirstOf(_("A saved response cannot be read, its pair is not shown: "), damaged));
            if (!damaged.empty())
                ShowReport(ListOf(_("These saved responses cannot be read; their pairs are not shown:"), damaged),
                           true);
            if (damaged.size() == pairs) {
                // Nothing to show.
                sala->ClearResults();
                return;
            }
            ResultsFromThisProject = true;
            ShowRunResults();
            ShowSavedRunRemarks();
            ShowIfResultsOutOfDate(said);
        }
    } catch (const std::exception& e) {
        sala->ClearResults();
        ClearPlots();
        wxMessageBox(wxString::Format(_("The saved results could not be loaded: %s"), EngineText(e.what())),
                     _("Error"), wxOK | wxICON_ERROR | wxCENTRE, this);
    }
}

std::vector<std::string> ValuesLeftOutNote(const TRoom& room) {
    std::vector<std::string> note;
    const std::filesystem::path info =
        std::filesystem::path(room.ProjectFolder.empty() ? std::string(".") : room.ProjectFolder) / "SIM-INFO.txt";
    std::ifstream in(info);
    std::string line;
    // The note begins with the heading of either part and runs to the end of
    // its block, which holds the other part when there is one.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (note.empty() && !StartsWith(line, kValuesLeftOutHeading) && !StartsWith(line, kValuesNeverGivenHeading))
            continue;
        if (line.find_first_not_of(" \t") == std::string::npos) break;
        note.push_back(line);
    }
    return note;
}

wxString ValuesLeftOutSummary(const std::vector<std::string>& note) {
    wxString text;
    bool neverGiven = false;
    for (const std::string& line : note) {
        if (StartsWith(line, kValuesLeftOutHeading) || StartsWith(line, "MAX_TIME"))
            text = AfterStatus(text, LineOf(line));
        neverGiven = neverGiven || StartsWith(line, kValuesNeverGivenHeading);
    }
    // The values that no length gives are only named: the report pane
    // lists them with the reason.
    if (neverGiven)
        text = AfterStatus(text, text.empty() ? _("No MAX_TIME gives some values written as \"-\" (see the report).")
                                              : _("No MAX_TIME gives some others (see the report)."));
    return text;
}

void OrvexwxFrame::ShowSavedRunRemarks() {
    std::vector<std::string> lines = TRoom::RemarkLines(SavedRunRemarks(*sala));
    for (const std::string& line : ValuesLeftOutNote(*sala)) lines.push_back(line);
    if (lines.empty()) return;
    wxString text = _("Remarks of the run that computed the saved results:");
    for (const std::string& line : lines) text += wxT("\n") + LineOf(line);
    ReportOnResults(text);
}

void OrvexwxFrame::ShowIfResultsOutOfDate(const wxString& before) {
    // Partial results (their run was stopped) are told first: that is what
    // they are, whether the project changed since or not.
    // The remarks of results that are not shown (put aside) are not told.
    const TRoom::RunRemarks remarks = HoldsProjectResults() ? SavedRunRemarks(*sala) : TRoom::RunRemarks();
    const std::vector<std::string> lines = TRoom::RemarkLines(remarks);
    std::vector<std::string> changed;
    std::string computed, parts;
    wxString outOfDate;
    if (sala->SavedResultsOrigin() == TRoom::ResultsOrigin::Unknown) {
        outOfDate = _("The results are out of date: they are of unknown origin (RESULTS-INFO.txt is missing or "
                      "unreadable).");
    } else if (sala->SavedResultsChanges(changed, computed) && !changed.empty()) {
        for (const std::string& part : changed) parts += (parts.empty() ? "" : ", ") + part;
        outOfDate = wxString::Format(
            _("The results are out of date: they were computed on %s, and the project changed since then (%s)."),
            EngineText(computed), EngineText(parts));
    }
    wxString said = before;
    if (!lines.empty())
        said = AfterStatus(said, remarks.Stopped()
                                     ? LineOf(lines.front())
                                     : _("The saved results carry remarks of their run: ") + LineOf(lines.front()));
    // The values that the tables of current results on display write as
    // "-" are told as after their run, with the MAX_TIME that would hold
    // them.
    const wxString leftOut =
        HoldsProjectResults() && outOfDate.empty() ? ValuesLeftOutSummary(ValuesLeftOutNote(*sala)) : wxString();
    if (!leftOut.empty())
        said = AfterStatus(said, lines.empty() ? _("The saved results carry remarks of their run: ") + leftOut
                                               : leftOut);
    // Curves of out-of-date results say so where they are drawn, above both
    // plots, and in the report pane, which keeps it while they are shown.
    if (HoldsProjectResults()) {
        std::string notice;
        if (sala->SavedResultsOrigin() == TRoom::ResultsOrigin::Unknown)
            notice = _("Out of date: nothing tells what these results were computed from").ToStdString();
        else if (!outOfDate.empty())
            notice = wxString::Format(_("Out of date: the project changed since these results were computed (%s)"),
                                      EngineText(parts))
                         .ToStdString();
        My2DPlot->SetNotice(notice);
        PlotParam->SetNotice(notice);
        bool told = false;
        for (const wxString& piece : ResultsReport) told = told || piece == outOfDate;
        if (!outOfDate.empty() && !told) ReportOnResults(outOfDate);
    }
    if (said == before && outOfDate.empty()) return;
    ShowStatus(AfterStatus(said, outOfDate));
}

// A hand-over file lives in a private folder that goes with the dialog's
// object: the loaded project is named as the working directory's
// "Temporary.txt", where its results are written until it is saved. An
// import that is cancelled changes nothing.
void OrvexwxFrame::OnImportClicked(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    std::unique_ptr<HandOverFile> handOver;
    // An untitled window has nothing to append to: the drawing replaces it.
    DXFFrame->AppendAllowed = ProjectStatus != 0;
    if (DXFFrame->OpenFile() && DXFFrame->ShowModal() == wxID_OK) handOver = DXFFrame->TakeHandOver();
    if (!handOver || handOver->Path().empty()) return;
    const char* file = handOver->Path().c_str();
    if (DXFFrame->MakesNewProject()) {
        // The imported project replaces the open one: its changes are
        // offered for saving first.
        if (!ConfirmDiscardChanges()) return;
        if (!LoadRoom(file)) return;
        sala->PathSetup("Temporary.txt");
        // Saved, the project goes beside its drawing, named as the drawing.
        wxFileName drawing(wxString(DXFFrame->ImportFileName.c_str(), *wxConvFileName));
        drawing.MakeAbsolute();
        SaveProposalFolder = drawing.GetPath();
        SaveProposalName = drawing.GetName() + wxT(".txt");
    } else {
        // The result matrix was made for the old source and receiver
        // counts: it goes before the room grows.
        if (sala->ResultsCreated)
            PutResultsAside();
        else
            ClearPlots();
        try {
            sala->Load(file, TRoom::LoadParts::AppendImported);
        } catch (const TLoadError&) {
            // Shown by the reader; the sections read before it stay.
        }
        sala->GetExternalPlanes();
        // The appended sources trace the project's ray count, as the others.
        GiveSourcesTheRayCount();
        RefreshTables();
        MyGLCanvas->SetRoom(sala);
        MyGLCanvas->view.DrawRoom = true;
        EnableStart();
    }
    MarkModified();
}

void OrvexwxFrame::OpenRoomDesigner(wxCommandEvent&) {
    if (RefuseWhileRunning()) return;
    RoomDesigner* designer = new RoomDesigner(this, -1, wxDefaultPosition, wxDefaultSize);
    std::unique_ptr<HandOverFile> handOver;
    if (designer->ShowModal() == wxID_OK) handOver = designer->TakeHandOver();
    designer->Destroy();
    if (!handOver || handOver->Path().empty()) return;
    // The designed room replaces the project: its changes are offered for
    // saving first.
    if (!ConfirmDiscardChanges()) return;
    if (!LoadRoom(handOver->Path().c_str())) return;
    sala->PathSetup("Temporary.txt");
    // As after an import: the title names the hand-over file and says that
    // the project still has to be saved.
    MarkModified();
    MyGLCanvas->SetRoom(sala);
    MyGLCanvas->view.DrawRoom = true;
    MyGLCanvas->Refresh(true);
}

void OrvexwxFrame::OnQuit(wxCommandEvent&) {
    // Closing asks about a run and about changes; once it goes ahead it
    // interrupts a run and waits for its worker before the room goes.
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
