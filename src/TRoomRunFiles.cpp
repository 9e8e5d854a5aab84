// The files of a run and the record of saved results.
//
// While a run goes on, its ray, hit and lost-ray files are written into a
// folder of its own inside the project folder (".Orvex-run-XXXXXX"). They take
// the places of an earlier run's files only when the run's results are
// saved: a run that is stopped or fails leaves the project folder as it was.
// Saved results carry a record of the project file (and its source and
// receiver counts) that made them, "RESULTS-INFO.txt", so that a project
// opened in the same folder can tell its own results from another's.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "AtomicFile.h"
#include "TRoom.h"
#include "WorkFolder.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

const char* const kRunFolderPattern = ".Orvex-run-XXXXXX";
const char* const kRecordName = "RESULTS-INFO.txt";
const char* const kRecordTitle = "RESULTS OF A PROJECT";
// The files of a run besides its pair files: they go with the results of the
// run that wrote them.
const char* const kRunFiles[] = {"LostRays.txt", "RAYS-INFO.txt", "report.txt", kRecordName};

}  // namespace

std::string TRoom::RunFilePath(const std::string& name) const {
    return ((RunFolder.empty() ? fs::path(ProjectFolder) : fs::path(RunFolder)) / name).string();
}

bool TRoom::OpenRunFolder() {
    std::string why;
    RunFolder = MakeUniqueFolder(fs::path(ProjectFolder) / kRunFolderPattern, why);
    if (RunFolder.empty()) {
        const std::string folder = ProjectFolder.empty() ? std::string(".") : ProjectFolder;
        ErrorMessage("The project folder %s cannot be written (%s): nothing was started.\n", folder.c_str(),
                     why.c_str());
        return false;
    }
    return true;
}

void TRoom::CloseRunFiles() {
    if (!spcresult) return;
    for (unsigned int r = 0; r < MatrixRows; r++) {
        if (!spcresult[r]) continue;
        for (unsigned int s = 0; s < MatrixCols; s++) {
            if (!spcresult[r][s]) continue;
            spcresult[r][s]->CloseRayFile();
            spcresult[r][s]->CloseHitFile();
        }
    }
}

void TRoom::DiscardRunFiles() {
    if (RunFolder.empty()) return;
    WaitSimulation();
    CloseRunFiles();
    std::error_code ec;
    fs::remove_all(RunFolder, ec);
    RunFolder.clear();
}

void TRoom::CommitRunFiles() {
    if (RunFolder.empty()) return;
    CloseRunFiles();
    // Whatever earlier run wrote the folder's results, they go as a whole.
    CleanResultFiles();
    CleanHitFiles();
    std::error_code ec;
    for (const char* name : kRunFiles)
        if (ProjectName != name) fs::remove(fs::path(ProjectFolder) / name, ec);

    std::vector<fs::path> made;
    for (fs::directory_iterator it(RunFolder, ec), end; !ec && it != end; it.increment(ec)) made.push_back(it->path());
    for (const fs::path& from : made) {
        const std::string name = from.filename().string();
        std::error_code mec;
        if (name != ProjectName) fs::rename(from, fs::path(ProjectFolder) / name, mec);
        if (name == ProjectName || mec)
            ErrorMessage("The run's file %s could not be put into the project folder %s.\n", name.c_str(),
                         ProjectFolder.c_str());
    }
    fs::remove_all(RunFolder, ec);
    RunFolder.clear();
    // The pairs name their ray files where they now are.
    if (SaveLostRays) LostFileName = RunFilePath("LostRays.txt");
    const std::string rays = RunFilePath("RAYS");
    if (MatrixReady())
        for (unsigned int r = 0; r < NumReceivers; r++)
            for (unsigned int s = 0; s < NumSources; s++) spcresult[r][s]->SetRayFileNames((int)s, (int)r, rays.c_str());
}

// ---------------------------------------------------------------- record
std::string TRoom::ResultRecordFile() const { return (fs::path(ProjectFolder) / kRecordName).string(); }

void TRoom::WriteResultRecord() const {
    if (ProjectName == kRecordName) return;  // never over the project file
    TAtomicFile record(ResultRecordFile());
    FILE* f = record.Open();
    if (f == nullptr) return;
    fprintf(f, "%s\nPROJECT = %s\nSOURCES = %u RECEIVERS = %u\n", kRecordTitle, ProjectName.c_str(), NumSources,
            NumReceivers);
    record.Commit();
}

TRoom::ResultsOrigin TRoom::SavedResultsOrigin(std::string* maker) const {
    if (maker) maker->clear();
    FILE* f = fopen(ResultRecordFile().c_str(), "rt");
    if (!f) return ResultsOrigin::Unknown;
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < 4 && utilReadLine(f, line)) lines.push_back(line);
    fclose(f);
    const std::string key = "PROJECT = ";
    unsigned int sources = 0, receivers = 0;
    int used = 0;
    if (lines.size() != 3 || lines[0] != kRecordTitle || lines[1].compare(0, key.size(), key) != 0 ||
        sscanf(lines[2].c_str(), "SOURCES = %u RECEIVERS = %u%n", &sources, &receivers, &used) != 2 ||
        (size_t)used != lines[2].size())
        return ResultsOrigin::Unknown;
    const std::string project = lines[1].substr(key.size());
    if (project == ProjectName && sources == NumSources && receivers == NumReceivers)
        return ResultsOrigin::ThisProject;
    if (maker) {
        *maker = project;
        if (project == ProjectName)
            *maker += ", with " + std::to_string(sources) + " source(s) and " + std::to_string(receivers) +
                      " receiver(s)";
    }
    return ResultsOrigin::OtherProject;
}

bool TRoom::LoadOwnLostRays(std::string& why) {
    why.clear();
    std::string maker;
    const ResultsOrigin origin = SavedResultsOrigin(&maker);
    const std::string file = (fs::path(ProjectFolder) / "LostRays.txt").string();
    std::error_code ec;
    if (origin == ResultsOrigin::OtherProject) {
        why = "The lost rays in the project folder are those of another project (" + maker + "): they are not shown.";
    } else if (origin == ResultsOrigin::Unknown && fs::exists(file, ec)) {
        why = "The lost rays in the project folder name no project (an older version wrote them): they are not shown.";
    }
    if (!why.empty()) {
        if (LostRaysCreated) DeleteLostRays();
        return false;
    }
    LoadLostRaysTxt();
    return true;
}
