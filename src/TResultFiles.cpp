// The ray and hit files of a pair: creation, lines, copying and scanning.

#include <cerrno>
#include <cstdio>
#include <string>

#include "PairFileName.h"
#include "TRay.h"
#include "TResult.h"
#include "util.h"

namespace {

// Position just past the first `count` blank-separated fields of line, or
// npos when the line has fewer fields.
size_t SkipFields(const std::string& line, unsigned count) {
    // Walks field by field: each pass skips the blanks before a field, then the field itself. For
    // "7 0.1 0.2 1 0.9 3" and count 4 it returns the index of the blank after "1", so the text
    // from there on is the fifth field onward.
    size_t pos = 0;
    for (unsigned i = 0; i < count; i++) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return pos;
        pos = line.find_first_of(" \t", pos);
        // A line that ends right after its last wanted field has no blank to stop at, so "7 0.1
        // 0.2 1" with count 4 gives line.size(). Running out of fields earlier gives npos.
        if (pos == std::string::npos) return i + 1 == count ? line.size() : std::string::npos;
    }
    return pos;
}

}  // namespace

// Builds both names from prefix, S and R and opens the late file before the early one. On success
// both streams are open; on failure both are null, the names stay set and one message names the
// file that failed. With sums given, each stream goes through OpenSummed so its checksum builds up
// as it is written.
bool TResult::OpenPairFiles(int S, int R, const char* prefix, std::string& lateName, FILE*& late,
                            std::string& earlyName, FILE*& early, const char* failMessage, TStreamSum* lateSum,
                            TStreamSum* earlySum) {
    lateName = PairFileName(prefix, S, R, ".txt");
    earlyName = PairFileName(prefix, S, R, "-EARLY.txt");
    auto open = [](const std::string& name, TStreamSum* sum) {
        return sum != nullptr ? OpenSummed(name, "w", sum) : fopen(name.c_str(), "wt");
    };
    late = open(lateName, lateSum);
    // The early file is tried only when the late one opened, so errno below belongs to the open
    // that failed.
    early = late ? open(earlyName, earlySum) : nullptr;
    if (late && early) return true;
    const std::string reason = utilReason(errno);
    // failMessage gives the text with one %s for the file name, and the reason is appended as a
    // second %s.
    ErrorMessage((std::string(failMessage) + " (%s)\n").c_str(), (late ? earlyName : lateName).c_str(), reason.c_str());
    // Nothing has been written to the late file, so it is closed plainly and no write failure is
    // recorded.
    if (late) fclose(late);
    late = early = nullptr;
    return false;
}

bool TResult::CreateRayFile(int S, int R, const char* prefix) {
    // Summed as they are written: the record of the run holds their checksums.
    if (!OpenPairFiles(S, R, prefix, RayFileName, RayFile, EarlyFileName, EarlyRayFile,
                       "Impossibel to open file %s for recording", &RayFileSum, &EarlyFileSum))
        return false;
    RayFileOpen = 1;
    return true;
}

// Closes through utilCloseWritten and always leaves f null. Only the first failed close or write
// is kept in WriteFailedName and WriteFailedWhy; later failures leave it as it is.
void TResult::CloseWritten(FILE*& f, const std::string& name) {
    const int err = utilCloseWritten(f);
    f = nullptr;
    if (err == 0 || !WriteFailedName.empty()) return;
    WriteFailedName = name;
    WriteFailedWhy = utilReason(err);
}

void TResult::CheckWritten(FILE* f, const std::string& name) {
    // Looks only at the stream's error flag, so a failed write is caught even when the writer does
    // not report it. A null stream is ignored.
    if (f == nullptr || !ferror(f) || !WriteFailedName.empty()) return;
    WriteFailedName = name;
    // When errno holds nothing, EIO is used, so the recorded reason is never that of zero.
    WriteFailedWhy = utilReason(errno != 0 ? errno : EIO);
}

void TResult::CloseRayFile() {
    CloseWritten(RayFile, RayFileName);
    CloseWritten(EarlyRayFile, EarlyFileName);
    RayFileOpen = 0;
}

// Abandons all four streams. They are closed without checking how the writes went, so nothing is
// added to WriteFailedName, and both flags and the line index are cleared.
void TResult::DropPairFiles() {
    for (FILE** f : {&RayFile, &EarlyRayFile, &HitFile, &EarlyHitFile}) {
        if (*f != nullptr) fclose(*f);
        *f = nullptr;
    }
    RayFileOpen = 0;
    HitFileCreated = 0;
    EarlyHitLineStarts.clear();
}

bool TResult::CreateHitFile(int S, int R, const char* prefix) {
    if (!OpenPairFiles(S, R, prefix, HitFileName, HitFile, EarlyHitFileName, EarlyHitFile,
                       "Impossible to open file %s for recording"))
        return false;
    HitFileCreated = 1;
    // Offsets from an earlier early file would point into the wrong text.
    EarlyHitLineStarts.clear();
    return true;
}

void TResult::CloseHitFile() {
    if (!HitFileCreated) return;
    CloseWritten(HitFile, HitFileName);
    CloseWritten(EarlyHitFile, EarlyHitFileName);
    HitFileCreated = 0;
    EarlyHitLineStarts.clear();
}

void TResult::SaveRay(TRay* ray, int flag) {
    // Flag 0 picks the early file and 1 the main one. Any other value gives null, which the
    // overload reports.
    FILE* f = flag == 0 ? EarlyRayFile : flag == 1 ? RayFile : nullptr;
    SaveRay(f, ray);
}

void TResult::SaveRay(FILE* outfile, TRay* ray) {
    if (!outfile) {
        utilPrintf("Erro de programação - arquivo para gravar raios nao está aberto!!!\n");
        return;
    }
    // A failure is recorded under the main name only when the stream is RayFile; any other stream
    // is recorded under the early name.
    if (!ray->Save(outfile)) CheckWritten(outfile, outfile == RayFile ? RayFileName : EarlyFileName);
}

void TResult::InsertHit(const TRay* ray, const unsigned* Hit, int HitSize, int flag, float acum_costheta) {
    FILE* f = flag == 0 ? EarlyHitFile : flag == 1 ? HitFile : nullptr;
    if (!f) {
        utilPrintf("Erro de programação - arquivo para gravar HITS nao está aberto!!!\n");
        return;
    }
    // Each hit line holds the ray index, azimuth, elevation, a count written as 1, the accumulated
    // cosine, then the hit values. CopyHit later replaces that count, the fourth field.
    fprintf(f, "%d %f %f %d %f ", (int)ray->index, ray->dir.azim, ray->dir.elev, 1, acum_costheta);
    for (int i = 0; i < HitSize; i++) fprintf(f, "%d ", (int)Hit[i]);
    fputc('\n', f);
    CheckWritten(f, f == HitFile ? HitFileName : EarlyHitFileName);
}

// Copies line `line`, counted from 0, of the early hit file into the main one, with its fourth
// field set to NumRClustered. Fields one to three are reparsed and rewritten with %f, and fields
// five onward are copied as text. The early file's position is saved and restored around the read.
void TResult::CopyHit(unsigned line, int NumRClustered) {
    if (!EarlyHitFile || !HitFile) {
        utilPrintf("Erro de programação - arquivo para gravar HITS nao está aberto!!!\n");
        return;
    }
    long pos = ftell(EarlyHitFile);
    std::string text;
    bool found = true;
    if (!EarlyHitLineStarts.empty()) {
        // With an index from IndexEarlyHitLines the line is reached by one seek. A line past the
        // indexed ones counts as not found.
        found = line < EarlyHitLineStarts.size() && fseek(EarlyHitFile, EarlyHitLineStarts[line], SEEK_SET) == 0 &&
                utilReadLine(EarlyHitFile, text);
    } else {
        rewind(EarlyHitFile);
        for (unsigned k = 0; k <= line && found; k++) found = utilReadLine(EarlyHitFile, text);
    }
    size_t rest = found ? SkipFields(text, 4) : std::string::npos;
    int index = 0;
    float az = 0.0f, el = 0.0f;
    // Needs at least four fields with the first three numeric. For example "7 0.1 0.2 1 0.9 3"
    // with NumRClustered 5 becomes "7 0.100000 0.200000 5 0.9 3".
    if (rest != std::string::npos && sscanf(text.c_str(), "%d %f %f", &index, &az, &el) == 3) {
        // A line with nothing after its fourth field is written with an empty rest.
        size_t start = text.find_first_not_of(" \t", rest);
        if (fprintf(HitFile, "%d %f %f %d %s\n", index, az, el, NumRClustered,
                    start == std::string::npos ? "" : text.c_str() + start) < 0)
            CheckWritten(HitFile, HitFileName);
    } else {
        ErrorMessage("Hit line %u cannot be read from %s\n", line, EarlyHitFileName.c_str());
    }
    // Put back where it was, so the caller's position in the early file is unchanged. A failed
    // ftell leaves the position where the read stopped.
    if (pos >= 0) fseek(EarlyHitFile, pos, SEEK_SET);
}

// Records the byte offset where each line of the early hit file begins, so CopyHit can seek
// instead of rereading from the start.
void TResult::IndexEarlyHitLines(const std::function<bool()>& stopped) {
    EarlyHitLineStarts.clear();
    if (!EarlyHitFile) return;
    const long pos = ftell(EarlyHitFile);
    rewind(EarlyHitFile);
    std::string text;
    long start = 0;
    while (utilReadLine(EarlyHitFile, text)) {
        EarlyHitLineStarts.push_back(start);
        // The position after reading a line is where the next one begins; the first line starts at
        // 0.
        start = ftell(EarlyHitFile);
        // The stop test runs only every 4096 lines. A stop leaves the lines read so far indexed,
        // and CopyHit then finds only those.
        if (stopped && EarlyHitLineStarts.size() % 4096 == 0 && stopped()) break;
    }
    if (pos >= 0) fseek(EarlyHitFile, pos, SEEK_SET);
}

// Closes the written early hit file, recording any write failure, and opens it again for reading.
// The offsets are cleared, so IndexEarlyHitLines must run again before CopyHit can seek.
bool TResult::ReopenEarlyHitFileForReading() {
    if (!HitFileCreated) return false;
    EarlyHitLineStarts.clear();
    CloseWritten(EarlyHitFile, EarlyHitFileName);
    EarlyHitFile = utilOpenFile(EarlyHitFileName.c_str(), "rt");
    return EarlyHitFile != nullptr;
}

void TResult::SetRayFileName(const char* Filename) { RayFileName = Filename ? Filename : ""; }

// Sets the same names OpenPairFiles builds, without opening anything.
void TResult::SetRayFileNames(int S, int R, const char* prefix) {
    RayFileName = PairFileName(prefix, S, R, ".txt");
    EarlyFileName = PairFileName(prefix, S, R, "-EARLY.txt");
}

bool TResult::PrepareRayReplay(unsigned order, unsigned directRays) {
    ClusterOrder = order;
    // Without a direct sound the response is measured from its first
    // arrival, as in the run: the synthesis lowers the index to it.
    FromFirstArrival = directRays == 0;
    // MaxLength stays as the index when no direct-sound line is found.
    DirectSoundIndex = MaxLength;
    FILE* f = utilOpenFile(EarlyFileName.c_str(), "rt");
    if (!f) return false;
    // The direct-sound processing wrote its record as the early file's
    // (only) line without reflections.
    TRay ray(NumBands);
    int status;
    // Read gives 0 at the end and a negative value for a bad line, which is skipped. When several
    // lines have no reflections, the last one wins.
    while ((status = ray.Read(f)) != 0) {
        if (status < 0 || ray.reflections != 0) continue;
        *DirectSoundRay = ray;
        DirectSoundIndex = ray.index;
    }
    fclose(f);
    // The reflections field now carries the count of direct rays, which SaveParams prints as "Rays
    // = ...".
    DirectSoundRay->reflections = (int)directRays;
    return true;
}

unsigned TResult::GetInfoFromRaysFile(const char* rayfilename) {
    // Starts at the last sample and is lowered to the smallest ray index read, so indices at or
    // beyond it never raise it. An empty response gives 0.
    DirectSoundIndex = MaxLength > 0 ? MaxLength - 1 : 0;
    FILE* f = utilOpenFile(rayfilename, "rt");
    if (!f) return 0;
    TRay ray(NumBands);
    unsigned lines = 0;
    int status;
    while ((status = ray.Read(f)) != 0) {
        if (status < 0) continue;  // a malformed line: Read has reported it
        if (ray.index < DirectSoundIndex) DirectSoundIndex = ray.index;
        lines++;
    }
    fclose(f);
    return lines;
}
