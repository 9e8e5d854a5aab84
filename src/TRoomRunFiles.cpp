// The files of a run and the record of saved results.
//
// While a run goes on, every file it saves (ray, hit and lost-ray files, the
// room information, responses, tables, audio, records, report) is written
// into a folder of its own inside the project folder (".Orvex-run-XXXXXX").
// They take the places of an earlier run's files only when all of them were
// written whole: a run that is stopped, refused or fails leaves the project
// folder as it was; one killed while its files take their places leaves a
// whole set with its record, or no record (see CommitResults). The run
// keeps its folder locked (flock) while it goes on; a run folder whose lock
// is free was left by a run that could not clean up (killed, power loss)
// and is removed by the next run in the folder.
// Saved results carry a record of the project file (and its source and
// receiver counts) that made them, "RESULTS-INFO.txt", so that a project
// opened in the same folder can tell its own results from another's.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "AtomicFile.h"
#include "PairFileName.h"
#include "TRoom.h"
#include "WorkFolder.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

const char* const kRunFolderPrefix = ".Orvex-run-";
const char* const kRecordName = "RESULTS-INFO.txt";
const char* const kRecordTitle = "RESULTS OF A PROJECT";
const char* const kComputedKey = "COMPUTED = ";
const char* const kFingerprintKey = "FINGERPRINT = ";
const char* const kRayFilesKey = "RAY FILES ";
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

// Makes the names a folder holds (made, renamed or removed) outlast a
// power loss: 0, or the system's error number. A file system that cannot
// sync a folder keeps its names in order by itself.
int SyncFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = 0;
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
    close(fd);
    return err;
}

// Makes what the files hold outlast a power loss. Their write-out is
// started for all of them first, so that waiting for each costs little.
// 0, or the system's error number with the file that failed.
int SyncFiles(const std::vector<fs::path>& files, fs::path& failed) {
    for (const fs::path& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;  // told below
        sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        close(fd);
    }
    for (const fs::path& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        int err = fd < 0 ? errno : 0;
        if (fd >= 0 && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
        if (fd >= 0) close(fd);
        if (err == 0) continue;
        failed = file;
        return err;
    }
    return 0;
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
    std::sort(made.begin(), made.end());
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
    // The run's files are on the disk before the first of them takes its
    // place: a power loss cannot leave a renamed file without its contents.
    fs::path unsynced;
    if (const int err = SyncFiles(made, unsynced)) {
        ErrorMessage("Error writing file %s (%s)\nThe results were not saved: the project folder is as it was.\n",
                     unsynced.string().c_str(), utilReason(err).c_str());
        DiscardRunFiles();
        return false;
    }

    const fs::path project = ProjectFolder.empty() ? fs::path(".") : fs::path(ProjectFolder);
    const bool ownRecord = ProjectName != kRecordName;  // never the project file
    fs::path record;  // the run's record, renamed in last
    std::vector<fs::path> files;  // the rest of the run's files
    std::set<std::string> names;  // every name of the new set
    for (const fs::path& from : made) {
        const std::string name = from.filename().string();
        names.insert(name);
        if (ownRecord && name == kRecordName)
            record = from;
        else
            files.push_back(from);
    }
    unsigned step = 0;
    // Before each step that changes the project folder; false when a test
    // stops the commit there.
    const auto proceed = [&](const std::string& what) { return !CommitStepHook || CommitStepHook(step++, what); };
    // Stopped as a kill would stop it: the run's folder stays, its lock goes.
    const auto killed = [&] {
        RunFolder.clear();
        if (RunFolderLock >= 0) close(RunFolderLock);
        RunFolderLock = -1;
        return false;
    };
    // A step failed after the earlier record went: the folder holds no
    // record, so no set is taken for current; nothing more is done.
    const auto abandon = [&](const std::string& what, int err) {
        ErrorMessage("%s (%s).\nThe results were not saved whole: the project folder %s holds no record of its "
                     "results. Run the simulation again.\n",
                     what.c_str(), utilReason(err).c_str(), project.string().c_str());
        DiscardRunFiles();
        return false;
    };

    // 1. The earlier record goes first: from here until the new record is in
    // place, no record calls the folder's files a set.
    if (ownRecord) {
        const fs::path old = project / kRecordName;
        std::error_code sec;
        if (fs::exists(fs::symlink_status(old, sec))) {
            if (!proceed(std::string("remove ") + kRecordName)) return killed();
            std::error_code rec;
            if (!fs::remove(old, rec) && rec) {
                ErrorMessage("The record %s cannot be replaced (%s)\nThe results were not saved: the project folder "
                             "is as it was.\n",
                             old.string().c_str(), rec.message().c_str());
                DiscardRunFiles();
                return false;
            }
            if (const int err = SyncFolder(project))
                return abandon("The project folder " + project.string() + " could not be synced", err);
        }
    }
    // 2. The new files take their places, each replacing an earlier one of
    // its name by rename.
    for (const fs::path& from : files) {
        const std::string name = from.filename().string();
        if (!proceed("rename " + name)) return killed();
        std::error_code mec;
        fs::rename(from, project / name, mec);
        if (mec)
            return abandon("The run's file " + name + " could not be put into the project folder " + project.string(),
                           mec.value());
    }
    if (const int err = SyncFolder(project))
        return abandon("The project folder " + project.string() + " could not be synced", err);
    // 3. The new record comes last: the new set is whole and current.
    bool whole = true;
    if (!record.empty()) {
        if (!proceed(std::string("rename ") + kRecordName)) return killed();
        std::error_code mec;
        fs::rename(record, project / kRecordName, mec);
        if (mec)
            return abandon(std::string("The run's file ") + kRecordName + " could not be put into the project folder " +
                               project.string(),
                           mec.value());
        if (const int err = SyncFolder(project)) {
            whole = false;
            ErrorMessage("The project folder %s could not be synced (%s): its results may not outlast a power loss.\n",
                         project.string().c_str(), utilReason(err).c_str());
        }
    }
    // 4. After a run (not a replay) the earlier files that the new set has
    // none of go: whatever earlier run wrote them, they go as a whole.
    if (RunReplacesAll) {
        bool stopped = false;
        const RemovalCheck earlier = [&](const std::string& name) {
            if (stopped || names.count(name) != 0) return false;
            stopped = !proceed("remove " + name);
            return !stopped;
        };
        CleanResultFiles(earlier);
        if (!stopped) CleanHitFiles(earlier);
        for (const char* name : kRunFiles) {
            std::error_code sec;
            if (stopped || ProjectName == name || !fs::exists(fs::symlink_status(project / name, sec)) ||
                !earlier(name))
                continue;
            fs::remove(project / name, sec);
        }
        if (stopped) return killed();
    }
    if (!proceed("remove " + fs::path(RunFolder).filename().string())) return killed();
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
    const ResultRecord& stamp = ResultStamp;
    if (!stamp.computed.empty() && !stamp.fingerprint.empty()) {
        fprintf(f, "%s%s\n%s%s\n", kComputedKey, stamp.computed.c_str(), kFingerprintKey, stamp.fingerprint.c_str());
        // The sizes of the ray files as the run saved them: a replay tells a
        // cut or emptied file by them. A replay keeps those of the run.
        if (!ResultStampOfRun) {
            for (const auto& files : stamp.rayFiles)
                fprintf(f, "%s%s = %llu %llu\n", kRayFilesKey, files.first.c_str(), files.second.first,
                        files.second.second);
        } else if (MatrixReady()) {
            for (unsigned int S = 0; S < NumSources; S++)
                for (unsigned int R = 0; R < NumReceivers; R++) {
                    std::error_code le, ee;
                    const uintmax_t late = fs::file_size(RunFilePath(PairFileName("RAYS", (int)S, (int)R, ".txt")), le);
                    const uintmax_t early =
                        fs::file_size(RunFilePath(PairFileName("RAYS", (int)S, (int)R, "-EARLY.txt")), ee);
                    if (!le && !ee)
                        fprintf(f, "%s%s = %llu %llu\n", kRayFilesKey, PairFileName("", (int)S, (int)R, "").c_str(),
                                (unsigned long long)late, (unsigned long long)early);
                }
        }
    }
    return record.Commit();
}

namespace {

bool StartsWith(const std::string& text, const std::string& key) { return text.compare(0, key.size(), key) == 0; }

// A record is a few lines and one per source-receiver pair; a far larger
// file is no record.
const size_t kLargestRecord = 64u << 20;

// The record as its lines say, each line checked whole: numbers are read
// back only when writing them gives the line again.
struct RecordFields {
    std::string project;
    unsigned sources = 0, receivers = 0;
    TRoom::ResultRecord stamp;
};

// The file's bytes; false with the state (missing or unreadable) and the
// reason when it cannot be read.
bool ReadRecordBytes(const std::string& file, std::string& bytes, TRoom::RecordState& state, std::string& why) {
    state = TRoom::RecordState::Unreadable;
    FILE* f = fopen(file.c_str(), "rb");
    if (f == nullptr) {
        const int err = errno;
        if (err == ENOENT) state = TRoom::RecordState::Missing;
        why = err == ENOENT ? "it is missing" : "it cannot be opened (" + utilReason(err) + ")";
        return false;
    }
    char block[65536];
    size_t n;
    while (bytes.size() <= kLargestRecord && (n = fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
    const int err = ferror(f) ? (errno != 0 ? errno : EIO) : 0;
    fclose(f);
    if (err != 0) {
        why = "it cannot be read (" + utilReason(err) + ")";
        return false;
    }
    if (bytes.size() > kLargestRecord) {
        why = "it is far larger than a record";
        return false;
    }
    return true;
}

// Splits text into lines ("\n" or "\r\n"); false when the last line has no
// end (the file was cut within it).
bool SplitRecordLines(const std::string& text, std::vector<std::string>& lines) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return true;
}

bool IsHexHash(const std::string& h) {
    if (h.size() != 16) return false;
    for (char c : h)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// "YYYY-MM-DD hh:mm:ss UTC"
bool IsRecordTime(const std::string& t) {
    const char* const shape = "9999-99-99 99:99:99 UTC";
    if (t.size() != strlen(shape)) return false;
    for (size_t k = 0; k < t.size(); k++)
        if (shape[k] == '9' ? !(t[k] >= '0' && t[k] <= '9') : t[k] != shape[k]) return false;
    return true;
}

TRoom::RecordState ParseRecord(const std::string& text, RecordFields& rec, std::string& why) {
    using State = TRoom::RecordState;
    std::vector<std::string> lines;
    if (text.empty()) {
        why = "it is empty";
        return State::Unreadable;
    }
    if (!SplitRecordLines(text, lines)) {
        why = "it ends within line " + std::to_string(lines.size() + 1) + " (it was cut)";
        return State::Unreadable;
    }
    auto badLine = [&](size_t k, const char* what) {
        why = "line " + std::to_string(k + 1) + " is not " + what;
        return State::Unreadable;
    };
    if (lines[0] != kRecordTitle) return badLine(0, "the record's title");
    const std::string projectKey = "PROJECT = ";
    if (lines.size() < 2 || !StartsWith(lines[1], projectKey) || lines[1].size() == projectKey.size())
        return badLine(1, "the project's name");
    rec.project = lines[1].substr(projectKey.size());
    char back[160];
    int used = 0;
    if (lines.size() < 3 ||
        sscanf(lines[2].c_str(), "SOURCES = %u RECEIVERS = %u%n", &rec.sources, &rec.receivers, &used) != 2 ||
        (size_t)used != lines[2].size() ||
        (snprintf(back, sizeof back, "SOURCES = %u RECEIVERS = %u", rec.sources, rec.receivers), lines[2] != back))
        return badLine(2, "the source and receiver counts");
    // The three lines of an older version's record, nothing after them.
    if (lines.size() == 3) return State::Older;

    if (!StartsWith(lines[3], kComputedKey) || !IsRecordTime(lines[3].substr(strlen(kComputedKey))))
        return badLine(3, "the time the results were computed");
    rec.stamp.computed = lines[3].substr(strlen(kComputedKey));
    TRoom::Fingerprint print;
    if (lines.size() < 5 || !StartsWith(lines[4], kFingerprintKey) ||
        !TRoom::ParseFingerprint(lines[4].substr(strlen(kFingerprintKey)), print) ||
        TRoom::FingerprintText(print) != lines[4].substr(strlen(kFingerprintKey)))
        return badLine(4, "the fingerprint of the project");
    for (const std::string& part : print)
        if (!IsHexHash(part)) return badLine(4, "the fingerprint of the project");
    rec.stamp.fingerprint = lines[4].substr(strlen(kFingerprintKey));

    // The sizes of every pair's ray files, in pair order.
    const unsigned long long pairs = (unsigned long long)rec.sources * rec.receivers;
    size_t k = 5;
    for (unsigned S = 0; S < rec.sources && k < lines.size(); S++)
        for (unsigned R = 0; R < rec.receivers && k < lines.size(); R++, k++) {
            const std::string pair = PairFileName("", (int)S, (int)R, "");
            const std::string key = kRayFilesKey + pair + " = ";
            unsigned long long late = 0, early = 0;
            used = 0;
            if (!StartsWith(lines[k], key) ||
                sscanf(lines[k].c_str() + key.size(), "%llu %llu%n", &late, &early, &used) != 2 ||
                key.size() + (size_t)used != lines[k].size() ||
                (snprintf(back, sizeof back, "%s%llu %llu", key.c_str(), late, early), lines[k] != back))
                return badLine(k, ("the sizes of the ray files of " + pair).c_str());
            rec.stamp.rayFiles.push_back({pair, {late, early}});
        }
    if (rec.stamp.rayFiles.size() != pairs) {
        why = "it ends after line " + std::to_string(lines.size()) + ": the sizes of the ray files of " +
              std::to_string(pairs - rec.stamp.rayFiles.size()) + " source-receiver pair(s) are missing";
        return State::Unreadable;
    }
    if (k != lines.size()) return badLine(k, "a line of the record (it holds more than its pairs)");
    return State::Whole;
}

// Reads and parses the record file.
TRoom::RecordState LoadRecord(const std::string& file, RecordFields& rec, std::string& why) {
    std::string bytes;
    TRoom::RecordState state;
    if (!ReadRecordBytes(file, bytes, state, why)) return state;
    return ParseRecord(bytes, rec, why);
}

bool Usable(TRoom::RecordState state) {
    return state == TRoom::RecordState::Whole || state == TRoom::RecordState::Older;
}

}  // namespace

TRoom::RecordState TRoom::SavedRecordState(std::string* why) const {
    RecordFields rec;
    std::string reason;
    const RecordState state = LoadRecord(ResultRecordFile(), rec, reason);
    if (why) *why = reason;
    return state;
}

bool TRoom::ReadResultRecord(ResultRecord& rec) const {
    rec = ResultRecord();
    RecordFields fields;
    std::string why;
    if (!Usable(LoadRecord(ResultRecordFile(), fields, why))) return false;
    rec = fields.stamp;
    return true;
}

TRoom::ResultsOrigin TRoom::SavedResultsOrigin(std::string* maker) const {
    if (maker) maker->clear();
    RecordFields rec;
    std::string why;
    if (!Usable(LoadRecord(ResultRecordFile(), rec, why))) return ResultsOrigin::Unknown;
    if (rec.project == ProjectName && rec.sources == NumSources && rec.receivers == NumReceivers)
        return ResultsOrigin::ThisProject;
    if (maker) {
        *maker = rec.project;
        if (rec.project == ProjectName)
            *maker += ", with " + std::to_string(rec.sources) + " source(s) and " + std::to_string(rec.receivers) +
                      " receiver(s)";
    }
    return ResultsOrigin::OtherProject;
}

std::string TRoom::SavedResultsProject() const {
    RecordFields rec;
    std::string why;
    return Usable(LoadRecord(ResultRecordFile(), rec, why)) ? rec.project : std::string();
}

bool TRoom::SavedResultsChanges(std::vector<std::string>& changed, std::string& computed) const {
    changed.clear();
    computed.clear();
    ResultRecord rec;
    Fingerprint saved;
    if (SavedResultsOrigin() != ResultsOrigin::ThisProject || !ReadResultRecord(rec) || rec.fingerprint.empty() ||
        !ParseFingerprint(rec.fingerprint, saved))
        return false;
    const Fingerprint now = ResultFingerprint();
    for (int k = 0; k < kFingerprintParts; k++)
        if (saved[k] != now[k]) changed.push_back(FingerprintParts[k]);
    computed = rec.computed;
    return true;
}

void TRoom::StampRunResults() {
    const time_t now = time(nullptr);
    struct tm t;
    char text[64];
    ResultStamp = ResultRecord();
    ResultStampOfRun = true;
    if (gmtime_r(&now, &t) != nullptr && strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &t) != 0)
        ResultStamp.computed = text;
    ResultStamp.fingerprint = FingerprintText(ResultFingerprint());
}

void TRoom::TakeOverResultStamp() {
    ResultStamp = ResultRecord();
    ResultStampOfRun = false;
    if (SavedResultsOrigin() == ResultsOrigin::ThisProject && !ReadResultRecord(ResultStamp)) ResultStamp = ResultRecord();
}

// ---------------------------------------------------------------- refused elements
bool TRoom::RefuseRenumberedElements() const {
    if (RefusedElementLines.empty()) return false;
    std::string lines;
    for (const std::string& line : RefusedElementLines) lines += (lines.empty() ? "" : ", ") + line;
    ErrorMessage("Source or receiver lines were refused when the project was read (%s): the results of the elements "
                 "after them would take their numbers. Correct those lines (or save the project as it was read): "
                 "nothing was started.\n",
                 lines.c_str());
    return true;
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
