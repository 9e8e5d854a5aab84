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
// opened in the same folder can tell its own results from another's; it
// also says what the set holds (whether the late rays were saved, each
// pair's direct rays, the checksum of every file a replay reads), so that a
// replay takes nothing that is not the set's as it was saved.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "AtomicFile.h"
#include "FileChecksum.h"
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
const char* const kLateRaysKey = "LATE RAYS SAVED = ";
const char* const kDirectRaysKey = "DIRECT RAYS ";
const char* const kChecksumKey = "CHECKSUM ";
const char* const kRayRecordName = "RAYS-INFO.txt";
const char* const kInfoName = "SIM-INFO.txt";
// The files of a run besides its pair files: they go with the results of the
// run that wrote them.
const char* const kRunFiles[] = {"LostRays.txt", "RAYS-INFO.txt", "report.txt", kRecordName};

bool StartsWith(const std::string& text, const std::string& key) { return text.compare(0, key.size(), key) == 0; }

// Removes the run folders in the project folder whose lock is free: no
// running program uses them.
void RemoveStaleRunFolders(const fs::path& project) {
    const std::string prefix = kRunFolderPrefix;
    const auto ours = [&](const std::string& name) { return name.compare(0, prefix.size(), prefix) == 0; };
    std::vector<std::pair<fs::path, std::string>> kept;
    for (const fs::path& folder : RemoveUnlockedFolders(project, ours, &kept))
        utilPrintf("Removed %s, left by a run that could not clean up.\n", folder.string().c_str());
    for (const auto& folder : kept)
        fprintf(stderr,
                "Warning: the working folder %s, left by a run that could not clean up, cannot be removed (%s): "
                "remove it.\n",
                folder.first.string().c_str(), folder.second.c_str());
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
    ForgetLeftRunFolder();
    RemoveStaleRunFolders(ProjectFolder);
    // The clustering's scratch folders of runs that could not clean up go too.
    TWorkFolder::RemoveLeftFolders();
    std::string why, made;
    const fs::path pattern = fs::path(ProjectFolder) / (std::string(kRunFolderPrefix) + "XXXXXX");
    const int fd = MakeLockedFolder(pattern, made, why);
    if (fd >= 0) {
        RunFolder = made;
        RunFolderLock = fd;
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
    // A file of the worker's that failed has been told; else the first
    // pair file that failed is.
    bool whole = !RunWriteFailed;
    if (spcresult)
        for (unsigned int r = 0; r < MatrixRows; r++)
            for (unsigned int s = 0; spcresult[r] && s < MatrixCols; s++) {
                const TResult* pair = spcresult[r][s];
                if (pair == nullptr || pair->WriteFailedFile().empty()) continue;
                if (whole)
                    ErrorMessage("Error writing file %s (%s)\n", pair->WriteFailedFile().c_str(),
                                 pair->WriteFailedReason().c_str());
                whole = false;
            }
    return whole;
}

bool TRoom::SaveRunText(const char* name, const std::string& text) const {
    TAtomicFile out(RunFilePath(name));
    FILE* f = out.Open();
    if (!f) return false;
    fwrite(text.data(), 1, text.size(), f);
    return out.Commit();
}

bool TRoom::SaveRunInfo(const std::string& info) const {
    const std::string stopped = StopNotice(LastRunRemarks());
    return SaveRunText(kInfoName, stopped.empty() ? info : info + "\nRUN:\n" + stopped);
}

void TRoom::RemoveRunFolder() {
    if (RunFolder.empty()) return;
    std::error_code ec;
    fs::remove_all(RunFolder, ec);
    // A folder that is gone all the same (removed from outside) is no fault.
    std::error_code sec;
    if (ec && fs::exists(fs::symlink_status(RunFolder, sec))) {
        LeftFolder = RunFolder;
        LeftFolderWhy = utilReason(ec.value());
        ErrorMessage("%s\n", LeftRunFolderNotice().c_str());
    }
    RunFolder.clear();
    if (RunFolderLock >= 0) close(RunFolderLock);
    RunFolderLock = -1;
}

std::string TRoom::LeftRunFolderNotice() const {
    if (LeftFolder.empty()) return std::string();
    return "The run's working folder " + LeftFolder + " could not be removed (" + LeftFolderWhy +
           "): remove it. The next run in the project folder removes it where it can.";
}

std::string TRoom::ProjectFolderAfterDiscard() const {
    const std::string folder = ProjectFolder.empty() ? std::string(".") : ProjectFolder;
    if (CommitBroken) {
        std::string text =
            "the project folder " + folder + " holds no record of its results (run the simulation again)";
        if (!LeftFolder.empty())
            text += ", and the run's working folder " + LeftFolder + " could not be removed (" + LeftFolderWhy +
                    "): remove it";
        return text;
    }
    if (LeftFolder.empty()) return "the project folder is as it was";
    return "no file of the run reached the project folder, but the run's working folder " + LeftFolder +
           " could not be removed (" + LeftFolderWhy + "): remove it";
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
    // Whether they were written whole no longer matters.
    if (spcresult)
        for (unsigned int r = 0; r < MatrixRows; r++)
            for (unsigned int s = 0; spcresult[r] && s < MatrixCols; s++)
                if (spcresult[r][s]) spcresult[r][s]->DropPairFiles();
    RemoveRunFolder();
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
        DiscardRunFiles();
        ErrorMessage("Impossivel abrir arquivo %s para gravar (%s)\nThe results were not saved: %s.\n",
                     to.string().c_str(), reason.c_str(), ProjectFolderAfterDiscard().c_str());
        return false;
    }
    // The run's files are on the disk before the first of them takes its
    // place: a power loss cannot leave a renamed file without its contents.
    fs::path unsynced;
    if (const int err = SyncFiles(made, unsynced)) {
        DiscardRunFiles();
        ErrorMessage("Error writing file %s (%s)\nThe results were not saved: %s.\n", unsynced.string().c_str(),
                     utilReason(err).c_str(), ProjectFolderAfterDiscard().c_str());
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
        CommitBroken = true;
        DiscardRunFiles();
        const std::string left = LeftRunFolderNotice();
        ErrorMessage("%s (%s).\nThe results were not saved whole: the project folder %s holds no record of its "
                     "results. Run the simulation again.%s%s\n",
                     what.c_str(), utilReason(err).c_str(), project.string().c_str(), left.empty() ? "" : "\n",
                     left.c_str());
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
                DiscardRunFiles();
                ErrorMessage("The record %s cannot be replaced (%s)\nThe results were not saved: %s.\n",
                             old.string().c_str(), rec.message().c_str(),
                             ProjectFolderAfterDiscard().c_str());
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
    // 3. After a run (not a replay) the earlier files that the new set has
    // none of go, while no record calls the folder's files a set: whatever
    // earlier run wrote them, they go as a whole, and none of them (a ray
    // files' record, hit files, the files of a receiver more) is left beside
    // the new record for a replay to take as the new set's.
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
    if (const int err = SyncFolder(project))
        return abandon("The project folder " + project.string() + " could not be synced", err);
    // 4. The new record comes last: the new set is whole and current.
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
    if (!proceed("remove " + fs::path(RunFolder).filename().string())) return killed();
    // The results are in place; a folder left empty is told for the user
    // to remove.
    RemoveRunFolder();
    // The pairs name their ray files where they now are.
    if (SaveLostRays) LostFileName = RunFilePath("LostRays.txt");
    const std::string rays = RunFilePath("RAYS");
    if (MatrixReady())
        for (unsigned int r = 0; r < NumReceivers; r++)
            for (unsigned int s = 0; s < NumSources; s++) spcresult[r][s]->SetRayFileNames((int)s, (int)r, rays.c_str());
    return whole;
}

// ---------------------------------------------------------------- remarks of a run
// The record keeps, after the fingerprint, what the run saw: the rays it
// traced of those it was to trace ("(STOPPED)" when a stop ended its tracing
// early), the rays of them that left the room, whether the volume from
// polygons could be trusted, and what the rays were made of: those aimed at
// the receivers and each source's ray pattern (a record of an earlier
// version has the first three lines only). A replay keeps those of the run.
namespace {

const char* const kTracedKey = "RAYS TRACED = ";
const char* const kLostKey = "RAYS LOST = ";
const char* const kVolumeKey = "VOLUME FROM POLYGONS = ";
const char* const kAimedKey = "RAYS AIMED AT RECEIVERS = ";
const char* const kPatternsKey = "RAY PATTERNS = ";

// The lines of the remarks in the record; none when they are unknown.
std::vector<std::string> RemarkRecordLines(const TRoom::RunRemarks& r) {
    if (!r.known) return {};
    char traced[96];
    snprintf(traced, sizeof traced, "%s%llu OF %llu%s", kTracedKey, r.traced, r.planned,
             r.traced < r.planned ? " (STOPPED)" : "");
    std::vector<std::string> lines = {traced, kLostKey + std::to_string(r.lost),
                                      std::string(kVolumeKey) + (r.volumeTrusted ? "TRUSTED" : "NOT TRUSTED")};
    if (!r.patterns.empty()) {
        lines.push_back(kAimedKey + std::to_string(r.aimed));
        std::string patterns = kPatternsKey;
        for (size_t i = 0; i < r.patterns.size(); i++) patterns += (i ? " " : "") + std::to_string(r.patterns[i]);
        lines.push_back(patterns);
    }
    return lines;
}

// The rays of the patterns and the aimed ones together.
unsigned long long MadeOfRays(const TRoom::RunRemarks& r) {
    unsigned long long sum = r.aimed;
    for (unsigned int n : r.patterns) sum += n;
    return sum;
}

void WriteRemarkLines(FILE* f, const TRoom::RunRemarks& r) {
    for (const std::string& line : RemarkRecordLines(r)) fprintf(f, "%s\n", line.c_str());
}

// The remarks at line k of the record, when they are there (a record
// without them is read as one whose remarks are unknown); k then follows
// them. Each line is checked whole, as written; false with why when they
// are not.
bool ReadRemarkLines(const std::vector<std::string>& lines, size_t& k, TRoom::RunRemarks& r, std::string& why) {
    r = TRoom::RunRemarks();
    // The line of key at k + j, past its key ("" when it is not there).
    auto field = [&](size_t j, const char* key) {
        const bool there = k + j < lines.size() && lines[k + j].compare(0, strlen(key), key) == 0;
        return there ? lines[k + j].c_str() + strlen(key) : "";
    };
    if (!*field(0, kTracedKey)) return true;
    TRoom::RunRemarks read;
    read.known = true;
    sscanf(field(0, kTracedKey), "%llu OF %llu", &read.traced, &read.planned);
    sscanf(field(1, kLostKey), "%llu", &read.lost);
    read.volumeTrusted = strcmp(field(2, kVolumeKey), "TRUSTED") == 0;
    if (*field(3, kAimedKey)) {
        sscanf(field(3, kAimedKey), "%llu", &read.aimed);
        // The patterns: counts apart by one blank; a count that does not
        // fit is read as another and fails the comparison below.
        const char* p = field(4, kPatternsKey);
        unsigned int n;
        int used = 0;
        while (*p && sscanf(p, "%u%n", &n, &used) == 1) {
            read.patterns.push_back(n);
            p += used;
            if (*p == ' ') p++;
        }
        // A line without counts is not the patterns' line: nothing read
        // gives it back.
        if (read.patterns.empty()) read.patterns.push_back(0);
    }
    // Written again, what was read gives the lines back; no more rays were
    // traced than planned, nor lost than traced; the rays were made of no
    // more than planned, and of all of them in a whole run.
    const std::vector<std::string> expected = RemarkRecordLines(read);
    const unsigned long long made = MadeOfRays(read);
    const bool possible[5] = {read.traced <= read.planned, read.lost <= read.traced, true, true,
                              read.traced < read.planned ? made <= read.planned : made == read.planned};
    const char* const what[5] = {"the count of rays traced", "the count of rays lost",
                                 "whether the volume from polygons can be trusted",
                                 "the count of rays aimed at the receivers", "the ray counts of the sources"};
    for (size_t j = 0; j < expected.size(); j++)
        if (k + j >= lines.size() || lines[k + j] != expected[j] || !possible[j]) {
            why = "line " + std::to_string(k + j + 1) + " is not " + what[j];
            return false;
        }
    r = read;
    k += expected.size();
    return true;
}

}  // namespace

TRoom::RunRemarks TRoom::LastRunRemarks() const {
    RunRemarks r;
    r.known = true;
    r.traced = TracedRays;
    r.planned = PlannedRays;
    r.lost = LeftRays;
    r.volumeTrusted = VolumeTrusted();
    if (!r.volumeTrusted) r.volumeNotice = VolumeNotice();
    r.aimed = AimedRays;
    r.patterns = PatternRays;
    return r;
}

std::string TRoom::StopNotice(const RunRemarks& r) {
    if (!r.Stopped()) return std::string();
    char text[320];
    snprintf(text, sizeof text,
             "The results are partial: the run was stopped after %llu of %llu rays (%1.1f %%). They are computed "
             "from the rays traced, spread over all directions: those of a coarser run of that many rays.\n",
             r.traced, r.planned, r.planned > 0 ? 100.0 * (double)r.traced / (double)r.planned : 0.0);
    return text;
}

std::string TRoom::StopTableLine(const RunRemarks& r) {
    if (!r.Stopped()) return std::string();
    char text[160];
    snprintf(text, sizeof text, "Run stopped after %llu of %llu rays: the values are those of the rays traced.\n",
             r.traced, r.planned);
    return text;
}

TRoom::RunRemarks TRoom::SavedRemarks() const { return ResultStampOfRun ? LastRunRemarks() : ResultStamp.remarks; }

std::vector<std::string> TRoom::RemarkLines(const RunRemarks& r) {
    std::vector<std::string> lines;
    if (!r.known) return lines;
    for (const std::string& line : {StopNotice(r), LeakNoticeOf(r.lost, r.traced, TracedRaysMade(r)),
                                    r.volumeTrusted         ? std::string()
                                    : r.volumeNotice.empty() ? UntrustedVolumeNotice()
                                                             : r.volumeNotice})
        if (!line.empty()) lines.push_back(line);
    return lines;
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
        WriteRemarkLines(f, SavedRemarks());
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
        WriteRecordChecks(f, SavedSetChecks(), NumSources, NumReceivers);
    }
    return record.Commit();
}

namespace {

// The files of a pair that a replay reads, in the record's order: its late
// and early ray files (a run always writes them), then its response and its
// table (written when the pair has a response). Of the table a replay reads
// the direct-sound lines only: their checksum is the table's, told in its
// line (see kTablePart).
std::array<std::string, 4> PairReadFiles(unsigned S, unsigned R) {
    return {PairFileName("RAYS", (int)S, (int)R, ".txt"), PairFileName("RAYS", (int)S, (int)R, "-EARLY.txt"),
            PairFileName("", (int)S, (int)R, ".txt"), PairFileName("PARAMS", (int)S, (int)R, ".txt")};
}
const unsigned kTable = 3;
const char* const kTablePart = " DIRECT SOUND";
const unsigned kAlwaysWritten = 2;  // the ray files

}  // namespace

TRoom::ResultRecord TRoom::SavedSetChecks() const {
    ResultRecord checks;
    if (!MatrixReady()) return checks;
    if (ResultStampOfRun) {
        checks.checked = true;
        checks.lateRaysSaved = !RayRecordChecksum.empty();
        if (checks.lateRaysSaved) checks.checksums[kRayRecordName] = RayRecordChecksum;
    } else {
        // A replay keeps what it did not write; a record without checksums
        // stays one: the replay cannot vouch for the files it did not write.
        if (!ResultStamp.checked) return checks;
        checks = ResultStamp;
        checks.computed.clear();
        checks.fingerprint.clear();
        checks.rayFiles.clear();
    }
    for (unsigned S = 0; S < NumSources; S++)
        for (unsigned R = 0; R < NumReceivers; R++) {
            const TResult* pair = spcresult[R][S];
            const std::array<std::string, 4> names = PairReadFiles(S, R);
            const std::string written[4] = {pair->RayFileChecksum(), pair->EarlyFileChecksum(),
                                            pair->ResponseChecksum(), pair->TableChecksum()};
            if (ResultStampOfRun) checks.directRays.push_back((unsigned)std::max(0, pair->DirectSoundRay->reflections));
            for (unsigned k = 0; k < names.size(); k++)
                if (!written[k].empty()) checks.checksums[names[k]] = written[k];
        }
    return checks;
}

void TRoom::WriteRecordChecks(FILE* f, const ResultRecord& checks, unsigned sources, unsigned receivers) {
    if (!checks.checked) return;
    fprintf(f, "%s%d\n", kLateRaysKey, checks.lateRaysSaved ? 1 : 0);
    for (unsigned S = 0; S < sources; S++)
        for (unsigned R = 0; R < receivers; R++) {
            const size_t k = (size_t)S * receivers + R;
            fprintf(f, "%s%s = %u\n", kDirectRaysKey, PairFileName("", (int)S, (int)R, "").c_str(),
                    k < checks.directRays.size() ? checks.directRays[k] : 0u);
            const std::array<std::string, 4> names = PairReadFiles(S, R);
            for (unsigned n = 0; n < names.size(); n++) {
                const auto it = checks.checksums.find(names[n]);
                if (it != checks.checksums.end())
                    fprintf(f, "%s%s%s = %s\n", kChecksumKey, names[n].c_str(), n == kTable ? kTablePart : "",
                            it->second.c_str());
            }
        }
    const auto info = checks.checksums.find(kRayRecordName);
    if (checks.lateRaysSaved && info != checks.checksums.end())
        fprintf(f, "%s%s = %s\n", kChecksumKey, kRayRecordName, info->second.c_str());
}

std::string TRoom::RecordedFileMismatch(const ResultRecord& saved, const std::string& name,
                                        const std::string& checksum) const {
    if (!saved.checked) return "";
    const auto it = saved.checksums.find(name);
    if (it == saved.checksums.end())
        return "it is not a file of the saved results: their record " + ResultRecordFile() + " holds no checksum of it";
    if (checksum.empty()) return "it cannot be read to its end";
    if (checksum == it->second) return "";
    return std::string("it was changed after it was saved: ") +
           (StartsWith(name, "PARAMS-") ? "the checksum of its direct-sound lines is " : "its checksum is ") +
           checksum + ", the record " + ResultRecordFile() + " holds " + it->second;
}

namespace {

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

// "YYYY-MM-DD hh:mm:ss UTC"
bool IsRecordTime(const std::string& t) {
    const char* const shape = "9999-99-99 99:99:99 UTC";
    if (t.size() != strlen(shape)) return false;
    for (size_t k = 0; k < t.size(); k++)
        if (shape[k] == '9' ? !(t[k] >= '0' && t[k] <= '9') : t[k] != shape[k]) return false;
    return true;
}

// The lines from line k on, after the ray files' sizes: whether the late
// rays were saved, then per pair its direct rays and the checksums of its
// files, then that of the ray files' record. None: an older version's
// record.
TRoom::RecordState ParseRecordChecks(const std::vector<std::string>& lines, size_t k, RecordFields& rec,
                                     std::string& why) {
    using State = TRoom::RecordState;
    if (k == lines.size()) return State::WithoutChecksums;
    auto badLine = [&](size_t at, const std::string& what) {
        why = at < lines.size() ? "line " + std::to_string(at + 1) + " is not " + what
                                : "it ends after line " + std::to_string(lines.size()) + ": " + what + " is missing";
        return State::Unreadable;
    };
    TRoom::ResultRecord& stamp = rec.stamp;
    if (lines[k] != std::string(kLateRaysKey) + "0" && lines[k] != std::string(kLateRaysKey) + "1")
        return badLine(k, "whether the late rays were saved");
    stamp.lateRaysSaved = lines[k++].back() == '1';
    // "CHECKSUM <name><part> = <checksum>" at line k.
    const auto checksumAt = [&](size_t at, const std::string& name, const char* part = "") {
        const std::string key = kChecksumKey + name + part + " = ";
        if (at >= lines.size() || !StartsWith(lines[at], key) || !IsChecksumText(lines[at].substr(key.size())))
            return false;
        stamp.checksums[name] = lines[at].substr(key.size());
        return true;
    };
    char back[160];
    for (unsigned S = 0; S < rec.sources; S++)
        for (unsigned R = 0; R < rec.receivers; R++) {
            const std::string pair = PairFileName("", (int)S, (int)R, "");
            const std::string key = kDirectRaysKey + pair + " = ";
            unsigned direct = 0;
            int used = 0;
            if (k >= lines.size() || !StartsWith(lines[k], key) ||
                sscanf(lines[k].c_str() + key.size(), "%u%n", &direct, &used) != 1 ||
                key.size() + (size_t)used != lines[k].size() ||
                (snprintf(back, sizeof back, "%s%u", key.c_str(), direct), lines[k] != back))
                return badLine(k, "the direct rays of " + pair);
            stamp.directRays.push_back(direct);
            k++;
            const std::array<std::string, 4> names = PairReadFiles(S, R);
            for (unsigned f = 0; f < names.size(); f++) {
                if (checksumAt(k, names[f], f == kTable ? kTablePart : ""))
                    k++;
                else if (f < kAlwaysWritten)
                    return badLine(k, "the checksum of " + names[f]);
            }
        }
    if (stamp.lateRaysSaved) {
        if (!checksumAt(k, kRayRecordName)) return badLine(k, std::string("the checksum of ") + kRayRecordName);
        k++;
    }
    if (k != lines.size()) return badLine(k, "a line of the record (it holds more than its pairs)");
    stamp.checked = true;
    return State::Whole;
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
        if (!IsChecksumText(part)) return badLine(4, "the fingerprint of the project");
    rec.stamp.fingerprint = lines[4].substr(strlen(kFingerprintKey));
    size_t k = 5;
    if (!ReadRemarkLines(lines, k, rec.stamp.remarks, why)) return State::Unreadable;

    // The sizes of every pair's ray files, in pair order.
    const unsigned long long pairs = (unsigned long long)rec.sources * rec.receivers;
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
    return ParseRecordChecks(lines, k, rec, why);
}

// Reads and parses the record file.
TRoom::RecordState LoadRecord(const std::string& file, RecordFields& rec, std::string& why) {
    std::string bytes;
    TRoom::RecordState state;
    if (!ReadRecordBytes(file, bytes, state, why)) return state;
    return ParseRecord(bytes, rec, why);
}

bool Usable(TRoom::RecordState state) {
    return state == TRoom::RecordState::Whole || state == TRoom::RecordState::WithoutChecksums ||
           state == TRoom::RecordState::Older;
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
    // The record keeps only that the volume could not be trusted; why is
    // told by the line the run wrote in its "SIM-INFO.txt", of the same set.
    RunRemarks& r = rec.remarks;
    if (r.known && !r.volumeTrusted) {
        std::ifstream info(fs::path(ProjectFolder.empty() ? std::string(".") : ProjectFolder) / kInfoName);
        std::string line;
        while (std::getline(info, line))
            if (StartsWith(line, TRoom::kUntrustedVolumeLead)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                r.volumeNotice = line + "\n";
                break;
            }
    }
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
    if (SavedResultsOrigin() != ResultsOrigin::ThisProject || !ReadResultRecord(rec) ||
        !ChangesSince(rec.fingerprint, changed))
        return false;
    computed = rec.computed;
    return true;
}

void TRoom::StampRunResults() {
    const time_t now = time(nullptr);
    struct tm t;
    char text[64];
    ResultStamp = ResultRecord();
    ResultStampOfRun = true;
    RayRecordChecksum.clear();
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
