// The files of a run and the record of saved results.
//
// While a run goes on, every file it saves (ray, hit and lost-ray files, the
// room information, responses, tables, audio, records, report) is written
// into a folder of its own inside the project folder (".Orvex-run-XXXXXX").
// They take the places of an earlier run's files only when all of them were
// written whole: a run that is stopped, refused or fails leaves the project
// folder as it was. The run keeps its folder locked (flock) while it goes on;
// a run folder whose lock is free was left by a run that could not clean up
// (killed, power loss) and is removed by the next run in the folder.
// Saved results carry a record of the project file (and its source and
// receiver counts) that made them, "RESULTS-INFO.txt", so that a project
// opened in the same folder can tell its own results from another's.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

const char* const kRunFolderPrefix = ".Orvex-run-";
const char* const kRecordName = "RESULTS-INFO.txt";
const char* const kRecordTitle = "RESULTS OF A PROJECT";
// The files of a run besides its pair files: they go with the results of the
// run that wrote them.
const char* const kRunFiles[] = {"LostRays.txt", "RAYS-INFO.txt", "report.txt", kRecordName};

// Opens a folder and takes its lock: blocking, or only when it is free at
// once. The open folder, or -1 (errno says why).
int LockFolder(const fs::path& folder, bool wait) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    int rc;
    do rc = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// The folder is still the one that fd holds open (nobody removed it).
bool StillThere(const fs::path& folder, int fd) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && lstat(folder.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Removes the run folders in the project folder whose lock is free: no
// running program uses them. Each is removed while this process holds its
// lock, so a run that is just making it (and waits for the lock) sees that
// it is gone.
void RemoveStaleRunFolders(const fs::path& project) {
    std::error_code ec;
    std::vector<fs::path> stale;
    const std::string prefix = kRunFolderPrefix;
    for (fs::directory_iterator it(project.empty() ? fs::path(".") : project, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code tec;
        if (name.compare(0, prefix.size(), prefix) == 0 && it->is_directory(tec) && !it->is_symlink(tec))
            stale.push_back(it->path());
    }
    for (const fs::path& folder : stale) {
        const int fd = LockFolder(folder, false);
        if (fd < 0) continue;  // a running program's (or not ours to open)
        std::error_code rec;
        fs::remove_all(folder, rec);
        if (!rec) utilPrintf("Removed %s, left by a run that could not clean up.\n", folder.string().c_str());
        close(fd);
    }
}

}  // namespace

const char* TRoom::RunFolderPrefix() { return kRunFolderPrefix; }

std::string TRoom::RunFilePath(const std::string& name) const {
    return ((RunFolder.empty() ? fs::path(ProjectFolder) : fs::path(RunFolder)) / name).string();
}

bool TRoom::OpenRunFolder(bool wholeRun) {
    RemoveStaleRunFolders(ProjectFolder);
    std::string why;
    const fs::path pattern = fs::path(ProjectFolder) / (std::string(kRunFolderPrefix) + "XXXXXX");
    // Another run's clean-up may take a folder between its making and its
    // locking: then it is made again.
    for (int attempt = 0; attempt < 8 && RunFolder.empty(); attempt++) {
        const std::string made = MakeUniqueFolder(pattern, why);
        if (made.empty()) break;
        const int fd = LockFolder(made, true);
        if (fd >= 0 && StillThere(made, fd)) {
            RunFolder = made;
            RunFolderLock = fd;
            break;
        }
        why = utilReason(fd < 0 ? errno : ENOENT);
        if (fd >= 0) close(fd);
        std::error_code ec;
        fs::remove_all(made, ec);
    }
    if (RunFolder.empty()) {
        const std::string folder = ProjectFolder.empty() ? std::string(".") : ProjectFolder;
        ErrorMessage("The project folder %s cannot be written (%s): nothing was started.\n", folder.c_str(),
                     why.c_str());
        return false;
    }
    RunReplacesAll = wholeRun;
    RunWriteFailed = false;
    return true;
}

bool TRoom::RunFilesWhole() {
    CloseRunFiles();
    bool whole = !RunWriteFailed;
    if (spcresult)
        for (unsigned int r = 0; r < MatrixRows; r++)
            for (unsigned int s = 0; spcresult[r] && s < MatrixCols; s++)
                if (spcresult[r][s] && !spcresult[r][s]->WriteFailedFile().empty()) whole = false;
    return whole;
}

bool TRoom::SaveRunText(const char* name, const std::string& text) const {
    TAtomicFile out(RunFilePath(name));
    FILE* f = out.Open();
    if (!f) return false;
    fwrite(text.data(), 1, text.size(), f);
    return out.Commit();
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
    if (RunFolderLock >= 0) close(RunFolderLock);
    RunFolderLock = -1;
}

bool TRoom::CommitResults() {
    if (RunFolder.empty()) return true;
    if (!RunFilesWhole()) {
        DiscardRunFiles();
        return false;
    }
    std::error_code ec;
    std::vector<fs::path> made;
    for (fs::directory_iterator it(RunFolder, ec), end; !ec && it != end; it.increment(ec)) made.push_back(it->path());
    if (ec) {
        ErrorMessage("The run's folder %s cannot be read (%s): no results were saved.\n", RunFolder.c_str(),
                     ec.message().c_str());
        DiscardRunFiles();
        return false;
    }
    // Every file must be able to take its place before anything changes: a
    // folder (or anything but a file) standing there keeps the run's results
    // out, and the earlier ones stay.
    for (const fs::path& from : made) {
        const std::string name = from.filename().string();
        const fs::path to = fs::path(ProjectFolder) / name;
        std::error_code sec;
        const fs::file_status st = fs::symlink_status(to, sec);
        const bool blocked = name == ProjectName || (fs::exists(st) && !fs::is_regular_file(st) && !fs::is_symlink(st));
        if (!blocked) continue;
        const std::string reason = utilReason(name == ProjectName ? EEXIST : fs::is_directory(st) ? EISDIR : EEXIST);
        ErrorMessage("Impossivel abrir arquivo %s para gravar (%s)\nThe results were not saved: the project folder is "
                     "as it was.\n",
                     to.string().c_str(), reason.c_str());
        DiscardRunFiles();
        return false;
    }
    if (RunReplacesAll) {
        // Whatever earlier run wrote the folder's results, they go as a whole.
        CleanResultFiles();
        CleanHitFiles();
        for (const char* name : kRunFiles)
            if (ProjectName != name) fs::remove(fs::path(ProjectFolder) / name, ec);
    }
    bool whole = true;
    for (const fs::path& from : made) {
        const std::string name = from.filename().string();
        std::error_code mec;
        fs::rename(from, fs::path(ProjectFolder) / name, mec);
        if (!mec) continue;
        whole = false;
        ErrorMessage("The run's file %s could not be put into the project folder %s (%s).\n", name.c_str(),
                     ProjectFolder.c_str(), mec.message().c_str());
    }
    fs::remove_all(RunFolder, ec);
    RunFolder.clear();
    if (RunFolderLock >= 0) close(RunFolderLock);
    RunFolderLock = -1;
    // The pairs name their ray files where they now are.
    if (SaveLostRays) LostFileName = RunFilePath("LostRays.txt");
    const std::string rays = RunFilePath("RAYS");
    if (MatrixReady())
        for (unsigned int r = 0; r < NumReceivers; r++)
            for (unsigned int s = 0; s < NumSources; s++) spcresult[r][s]->SetRayFileNames((int)s, (int)r, rays.c_str());
    return whole;
}

// ---------------------------------------------------------------- record
std::string TRoom::ResultRecordFile() const { return (fs::path(ProjectFolder) / kRecordName).string(); }

bool TRoom::WriteResultRecord() const {
    if (ProjectName == kRecordName) return true;  // never over the project file
    // Saved with the results it describes.
    TAtomicFile record(RunFilePath(kRecordName));
    FILE* f = record.Open();
    if (f == nullptr) return false;
    fprintf(f, "%s\nPROJECT = %s\nSOURCES = %u RECEIVERS = %u\n", kRecordTitle, ProjectName.c_str(), NumSources,
            NumReceivers);
    return record.Commit();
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
