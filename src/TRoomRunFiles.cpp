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
#include <cstring>
#include <ctime>
#include <filesystem>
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

const char* const kRunFolderPattern = ".Orvex-run-XXXXXX";
const char* const kRecordName = "RESULTS-INFO.txt";
const char* const kRecordTitle = "RESULTS OF A PROJECT";
const char* const kComputedKey = "COMPUTED = ";
const char* const kFingerprintKey = "FINGERPRINT = ";
const char* const kRayFilesKey = "RAY FILES ";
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
                        fprintf(f, "%sS%.3u-R%.3u = %llu %llu\n", kRayFilesKey, S + 1, R + 1,
                                (unsigned long long)late, (unsigned long long)early);
                }
        }
    }
    record.Commit();
}

namespace {

bool StartsWith(const std::string& text, const std::string& key) { return text.compare(0, key.size(), key) == 0; }

// The record's lines; false unless it begins as a record does.
bool ReadRecordLines(const std::string& file, std::vector<std::string>& lines) {
    FILE* f = fopen(file.c_str(), "rt");
    if (!f) return false;
    std::string line;
    // A record holds a line per source-receiver pair at most besides its
    // first five; a far longer file is no record.
    while (lines.size() < 1000000 && utilReadLine(f, line)) lines.push_back(line);
    fclose(f);
    return lines.size() >= 3 && lines[0] == kRecordTitle;
}

}  // namespace

bool TRoom::ReadResultRecord(ResultRecord& rec) const {
    rec = ResultRecord();
    std::vector<std::string> lines;
    if (!ReadRecordLines(ResultRecordFile(), lines)) return false;
    for (size_t k = 3; k < lines.size(); k++) {
        const std::string& line = lines[k];
        if (StartsWith(line, kComputedKey) && k == 3) {
            rec.computed = line.substr(strlen(kComputedKey));
        } else if (StartsWith(line, kFingerprintKey) && k == 4) {
            rec.fingerprint = line.substr(strlen(kFingerprintKey));
        } else if (StartsWith(line, kRayFilesKey) && k > 4) {
            unsigned s = 0, r = 0;
            unsigned long long late = 0, early = 0;
            int used = 0;
            const char* text = line.c_str() + strlen(kRayFilesKey);
            if (sscanf(text, "S%u-R%u = %llu %llu%n", &s, &r, &late, &early, &used) != 4 ||
                (size_t)used != strlen(text) || s == 0 || r == 0)
                return false;
            rec.rayFiles.push_back({PairFileName("", (int)s - 1, (int)r - 1, ""), {late, early}});
        } else {
            return false;
        }
    }
    Fingerprint print;
    if (rec.computed.empty() != rec.fingerprint.empty() ||
        (!rec.fingerprint.empty() && !ParseFingerprint(rec.fingerprint, print)))
        return false;
    return true;
}

TRoom::ResultsOrigin TRoom::SavedResultsOrigin(std::string* maker) const {
    if (maker) maker->clear();
    std::vector<std::string> lines;
    ResultRecord rec;
    if (!ReadRecordLines(ResultRecordFile(), lines) || !ReadResultRecord(rec)) return ResultsOrigin::Unknown;
    const std::string key = "PROJECT = ";
    unsigned int sources = 0, receivers = 0;
    int used = 0;
    if (lines[1].compare(0, key.size(), key) != 0 ||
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
