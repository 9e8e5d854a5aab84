// Arrival records: filling them, their text lines, reading them back, and
// the compact entries and orders of the clustering.

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "FileChecksum.h"
#include "TRay.h"
#include "util.h"

// ---------------------------------------------------------------- TRay
TRay::TRay(const float* energies, unsigned NBands) : TRay(NBands) {
    // A null energies pointer leaves the bands at the zeros given by TRay(NBands).
    if (energies) SetSpectrum(energies);
}

TRay::TRay(TRay&& other) noexcept
    : num_bands(other.num_bands),
      ID(other.ID),
      dir(other.dir),
      startDir(other.startDir),
      index(other.index),
      fatordist(other.fatordist),
      reflections(other.reflections),
      spectrum(other.spectrum) {
    // The moved-from ray is left with no bands and no array, so its band loops skip and its
    // destructor frees nothing.
    other.spectrum = nullptr;
    other.num_bands = 0;
}

TRay& TRay::operator=(TRay&& other) noexcept {
    if (this == &other) return *this;
    // Swapping hands this ray's old array to other, whose destructor frees it. The remaining
    // fields are copied, so other keeps its own values.
    std::swap(num_bands, other.num_bands);
    std::swap(spectrum, other.spectrum);
    ID = other.ID;
    dir = other.dir;
    startDir = other.startDir;
    index = other.index;
    fatordist = other.fatordist;
    reflections = other.reflections;
    return *this;
}

void TRay::AddSpectrum(const float* value) {
    for (unsigned b = 0; b < num_bands; b++) spectrum[b] += value[b];
}

void TRay::MultiplyBy(float value) {
    for (unsigned b = 0; b < num_bands; b++) spectrum[b] *= value;
}

// The band count and the array are kept, and only their values are cleared.
void TRay::Reset() {
    for (unsigned b = 0; b < num_bands; b++) spectrum[b] = 0.0f;
    index = 0;
    reflections = -1;
}

void TRay::Set(unsigned Index, const float* Spectrum, TDirection Dir, unsigned NRef, float Fdist,
               TDirection StartDir) {
    // startDir is set here because the five-argument Set leaves it untouched.
    startDir = StartDir;
    Set(Index, Spectrum, Dir, NRef, Fdist);
}

void TRay::Set(unsigned Index, const float* Spectrum, TDirection Dir, unsigned NRef, float Fdist) {
    index = Index;
    SetSpectrum(Spectrum);
    dir = Dir;
    reflections = (int)NRef;
    fatordist = Fdist;
    FixAzimuth();
}

// Only the bands both rays have are copied. startDir and ID are not taken from inRay.
void TRay::Set(const TRay& inRay) {
    dir = inRay.dir;
    index = inRay.index;
    reflections = inRay.reflections;
    fatordist = inRay.fatordist;
    for (unsigned b = 0; b < num_bands && b < inRay.num_bands; b++) spectrum[b] = inRay.spectrum[b];
    FixAzimuth();
}

// For example, an azimuth of -30 becomes 330, and 725 becomes 725 - 360*2 = 5.
void TRay::FixAzimuth() {
    if (dir.azim < 0.0f) dir.azim += 360.0f;
    if (dir.azim >= 360.0f) dir.azim -= 360.0f * std::trunc(dir.azim / 360.0f);
}

namespace {

// Writes the fields of a ray line one after another as printf would write
// them ("%u", "%d", "%1.6f", "%1.3f", "%g"), each followed by one character;
// what does not fit is counted but cut.
class LineWriter {
public:
    // The buffer is terminated at once, so it reads as an empty string even before any Put.
    LineWriter(char* buffer, size_t size) : buffer(buffer), size(size) { Terminate(); }
    template <typename T>
    void Put(T value, char after) {
        char text[64];
        // One byte of text is held back so Append can write the separator after the digits.
        std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value);
        Append(text, r.ptr, after);
    }
    void Put(float value, std::chars_format format, int precision, char after) {
        char text[64];
        std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, format, precision);
        Append(text, r.ptr, after);
    }
    size_t Length() const { return n; }

private:
    void Append(char* text, char* end, char after) {
        *end++ = after;
        // len includes the separator.
        const size_t len = (size_t)(end - text);
        // Only what fits before the last byte is copied, but n grows by the full length, so Length
        // reports the size the line needs, as snprintf does. Example: size 8, n 6 and len 4 copy
        // one character and leave n at 10.
        if (n + 1 < size) memcpy(buffer + n, text, std::min(len, size - 1 - n));
        n += len;
        Terminate();
    }
    void Terminate() {
        if (size > 0) buffer[std::min(n, size - 1)] = '\0';
    }
    char* buffer;
    size_t size;
    size_t n = 0;
};

}  // namespace

// Writes 8 + num_bands fields in this order: index, fatordist with 6 decimals, azimuth and
// elevation with 3, reflections, start azimuth and start elevation with 3, one value per band with
// six significant digits, then ID and a newline. The return value is the full length, even when
// the buffer cut the line.
size_t TRay::FormatLine(char* buffer, size_t size) const {
    LineWriter line(buffer, size);
    const std::chars_format fixed = std::chars_format::fixed, general = std::chars_format::general;
    line.Put(index, ' ');
    line.Put(fatordist, fixed, 6, ' ');
    line.Put(dir.azim, fixed, 3, ' ');
    line.Put(dir.elev, fixed, 3, ' ');
    line.Put(reflections, ' ');
    line.Put(startDir.azim, fixed, 3, ' ');
    line.Put(startDir.elev, fixed, 3, ' ');
    for (unsigned b = 0; b < num_bands; b++) line.Put(spectrum[b], general, 6, ' ');
    line.Put(ID, '\n');
    return line.Length();
}

// The azimuth is wrapped first, which is why Save changes the ray. When the stack buffer is too
// small, the line is formatted again into a string of exactly n + 1 bytes. The result is false
// when fputs fails.
bool TRay::Save(FILE* filePointer) {
    FixAzimuth();
    char line[1024];
    const size_t n = FormatLine(line, sizeof line);
    // n < sizeof line means the whole line and its terminator fit.
    if (n < sizeof line) return fputs(line, filePointer) >= 0;
    std::string longer(n + 1, '\0');
    FormatLine(&longer[0], longer.size());
    return fputs(longer.c_str(), filePointer) >= 0;
}

// Formats the ray and parses the text back into it, so each field takes the value of its written,
// rounded text. The result is ParseLine's 1 or -1.
int TRay::RoundTrip() {
    FixAzimuth();
    char line[1024];
    const size_t n = FormatLine(line, sizeof line);
    // n - 1 leaves out the trailing newline.
    if (n < sizeof line) return ParseLine(line, n - 1);  // without the "\n"
    std::string longer(n + 1, '\0');
    FormatLine(&longer[0], longer.size());
    return ParseLine(longer.data(), n - 1);
}

namespace {

// Splits a line into blank-separated fields (at most `max` of them; one
// more means "too many").
unsigned SplitFields(const char* p, const char* stop, const char** begin, const char** end, unsigned max) {
    unsigned n = 0;
    while (p < stop) {
        while (p < stop && (*p == ' ' || *p == '\t')) p++;
        if (p == stop) break;
        const char* q = p;
        while (q < stop && *q != ' ' && *q != '\t') q++;
        // Stops as soon as a field beyond max appears, without storing it. With max 10, a line of
        // 11 fields returns 11 and so never matches.
        if (n == max) return max + 1;
        begin[n] = p;
        end[n] = q;
        n++;
        p = q;
    }
    return n;
}

template <typename T>
bool ParseField(const char* b, const char* e, T& value) {
    // from_chars does not take a leading '+', so it is skipped here. The whole field must be used,
    // so "1.5x" fails, and an unsigned target refuses "-1".
    if (b < e && *b == '+') b++;
    std::from_chars_result r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

// The digits of a number's text: the significant ones (from the first
// non-zero digit on, trailing zeros included) and those after the point.
// False unless it is a sign, digits with at most one point and, where
// allowed, an exponent.
bool CountDigits(const char* b, const char* e, bool exponent, unsigned& significant, unsigned& decimals) {
    // Example: "-0.0500" gives 3 significant digits (5, 0, 0) and 4 decimals. "." alone fails
    // because it has no digit.
    significant = decimals = 0;
    if (b < e && (*b == '+' || *b == '-')) b++;
    bool point = false, any = false, leading = true;
    for (; b < e && *b != 'e' && *b != 'E'; b++) {
        if (*b == '.' && !point) {
            point = true;
        } else if (*b >= '0' && *b <= '9') {
            any = true;
            if (point) decimals++;
            if (*b != '0') leading = false;
            if (!leading) significant++;
        } else {
            return false;
        }
    }
    // A text without an exponent is valid only when it has at least one digit.
    if (b == e) return any;
    // An exponent needs permission, a mantissa with digits and at least one digit of its own, as
    // in "1e-5".
    if (!exponent || !any) return false;
    b++;
    if (b < e && (*b == '+' || *b == '-')) b++;
    if (b == e) return false;
    for (; b < e; b++)
        if (*b < '0' || *b > '9') return false;
    return true;
}

// Whether a value read from a field written with "%1.3f" or "%1.6f" (places
// decimals) comes back from being written and read again unchanged: the text
// has at most that many decimals and the value is small enough that the
// float nearest to it rounds back to the same text.
bool FixedKeeps(const char* b, const char* e, float value, unsigned places, float below) {
    unsigned significant, decimals;
    // below is the bound the callers pass: 8 for fatordist at 6 decimals, and 4096 for angles at
    // 3.
    return CountDigits(b, e, false, significant, decimals) && decimals <= places && std::fabs(value) < below;
}

// The same for "%g": at most six significant digits and a value of normal
// size (every such decimal survives the trip to a float and back).
bool GeneralKeeps(const char* b, const char* e, float value) {
    unsigned significant, decimals;
    if (!CountDigits(b, e, true, significant, decimals) || significant > 6) return false;
    const float size = std::fabs(value);
    // Zero passes. Subnormal values and values of 1e38 or more fail.
    return size == 0.0f || (size >= 2.0f * FLT_MIN && size < 1e38f);
}

}  // namespace

int TRay::Read(FILE* filePointer) {
    std::string line;
    // Returns 0 when no line can be read, otherwise ParseLine's 1 or -1.
    if (!utilReadLine(filePointer, line)) return 0;
    return ParseLine(line.data(), line.size());
}

int TRay::ParseLine(const char* text, size_t length) { return ParseLine(text, length, true); }

int TRay::ParseLine(const char* text, size_t length, bool report) {
    // Example: 3 bands expect 11 fields, with the bands in fields 7 to 9 and the ID in field 10.
    // maxFields bounds the stack arrays, and a band count beyond it makes n 0, so the line is
    // rejected.
    const unsigned expected = 8 + num_bands;
    const unsigned maxFields = 8 + MAX_NUMBANDS + 1;
    const char* b[maxFields + 1];
    const char* e[maxFields + 1];
    unsigned n = expected <= maxFields ? SplitFields(text, text + length, b, e, expected) : 0;
    unsigned idx = 0;
    float fd = 0.0f, az = 0.0f, el = 0.0f, saz = 0.0f, sel = 0.0f;
    int refl = 0, id = 0;
    float energies[MAX_NUMBANDS + 1];
    // Every field is parsed into locals first, so a rejected line leaves the ray exactly as it
    // was.
    bool ok = n == expected && ParseField(b[0], e[0], idx) && ParseField(b[1], e[1], fd) &&
              ParseField(b[2], e[2], az) && ParseField(b[3], e[3], el) && ParseField(b[4], e[4], refl) &&
              ParseField(b[5], e[5], saz) && ParseField(b[6], e[6], sel) &&
              ParseField(b[7 + num_bands], e[7 + num_bands], id);
    for (unsigned k = 0; ok && k < num_bands; k++) ok = ParseField(b[7 + k], e[7 + k], energies[k]);
    if (!ok) {
        // CheckRayFile passes report = false so its scan prints nothing.
        if (report)
            ErrorMessage("Invalid ray line (%u bands expected): %s\n", num_bands, std::string(text, length).c_str());
        return -1;
    }
    index = idx;
    fatordist = fd;
    dir.azim = az;
    dir.elev = el;
    reflections = refl;
    startDir.azim = saz;
    startDir.elev = sel;
    for (unsigned k = 0; k < num_bands; k++) spectrum[k] = energies[k];
    ID = id;
    return 1;
}

// Scans the whole file through a checksumming stream and stops at the first problem. It succeeds
// only when every line parses as a ray of the given band count, every value is finite, no read
// error occurs and the last line ends in '\n'. lines includes the failing line. An empty file
// passes with 0 lines.
bool TRay::CheckRayFile(const std::string& file, unsigned bands, std::string& problem, unsigned long& lines,
                        std::map<int, unsigned long>* orders, std::string* checksum) {
    problem.clear();
    lines = 0;
    if (checksum) checksum->clear();
    TStreamSum sum;
    FILE* f = OpenSummed(file, "r", &sum);
    if (f == nullptr) {
        problem = "cannot be opened";
        return false;
    }
    TRay ray(bands);
    std::string line;
    unsigned long number = 0;
    bool whole = true;
    while (problem.empty() && utilReadLine(f, line)) {
        number++;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (ray.ParseLine(line.data(), line.size(), false) != 1) {
            problem = where + "not a ray line of " + std::to_string(bands) + " bands";
            break;
        }
        // from_chars accepts "inf" and "nan" text, so finiteness has to be checked separately.
        bool finite = std::isfinite(ray.fatordist) && std::isfinite(ray.dir.azim) && std::isfinite(ray.dir.elev) &&
                      std::isfinite(ray.startDir.azim) && std::isfinite(ray.startDir.elev);
        for (unsigned b = 0; finite && b < bands; b++) finite = std::isfinite(ray.spectrum[b]);
        if (!finite) problem = where + "a value is not a finite number";
        // A line found not finite is still tallied before the loop stops.
        if (orders != nullptr) (*orders)[ray.reflections]++;
    }
    // ferror does not promise errno is set, so EIO stands in when errno is 0.
    const int err = ferror(f) ? (errno != 0 ? errno : EIO) : 0;
    fclose(f);
    if (problem.empty() && err != 0) problem = "cannot be read (" + utilReason(err) + ")";
    if (problem.empty() && number > 0) {
        // A file cut within a line lacks the line's end.
        whole = sum.end && sum.last == '\n';
        if (!whole) problem = "line " + std::to_string(number) + ": the file ends within the line";
    }
    // The checksum is reported only for a file that passed and was read to its end.
    if (checksum && problem.empty() && sum.end) *checksum = sum.checksum;
    lines = number;
    return problem.empty();
}

// Tells, from the text of a formatted line, whether writing this ray and reading it back would
// change its fractional values. The integer fields and ID are not checked. Only dir's azimuth is
// range-checked, because FixAzimuth changes only dir.
bool TRay::RoundTripKeeps(const char* text, size_t length) const {
    const unsigned expected = 8 + num_bands;
    const unsigned maxFields = 8 + MAX_NUMBANDS + 1;
    if (expected > maxFields) return false;
    const char* b[maxFields + 1];
    const char* e[maxFields + 1];
    if (SplitFields(text, text + length, b, e, expected) != expected) return false;
    // FixAzimuth leaves an azimuth in [0, 360) as it is.
    bool keeps = FixedKeeps(b[1], e[1], fatordist, 6, 8.0f) && !(dir.azim < 0.0f) && dir.azim < 360.0f &&
                 FixedKeeps(b[2], e[2], dir.azim, 3, 4096.0f) && FixedKeeps(b[3], e[3], dir.elev, 3, 4096.0f) &&
                 FixedKeeps(b[5], e[5], startDir.azim, 3, 4096.0f) && FixedKeeps(b[6], e[6], startDir.elev, 3, 4096.0f);
    for (unsigned k = 0; keeps && k < num_bands; k++) keeps = GeneralKeeps(b[7 + k], e[7 + k], spectrum[k]);
    return keeps;
}

bool TRay::GetFromFile(FILE* filePointer, unsigned line) {
    long pos = ftell(filePointer);
    rewind(filePointer);
    std::string skipped;
    bool ok = true;
    for (unsigned k = 0; k < line && ok; k++) ok = utilReadLine(filePointer, skipped);
    ok = ok && Read(filePointer) == 1;
    if (pos >= 0) fseek(filePointer, pos, SEEK_SET);
    return ok;
}

void TRay::Show() const {
    printf("Index=%d az=%f el=%f fdist=%f refl:%d spec: ", index, dir.azim, dir.elev, fatordist, reflections);
    for (unsigned b = 0; b < num_bands; b++) printf("%1.3f ", spectrum[b]);
    printf("\n");
}

// ---------------------------------------------------------------- TSubRay
void TSubRay::Set(TDirection Dir, float Fdist, unsigned Index, int /*clusterindex*/, int ListIndex, unsigned Reflec) {
    dir = Dir;
    fatordist = Fdist;
    index = Index;
    FileListIndex = (unsigned)ListIndex;
    Reflections = Reflec;
    valid = true;
}

void TSubRay::Set(const TSubRay& sray) {
    index = sray.index;
    dir = sray.dir;
    fatordist = sray.fatordist;
    FileListIndex = sray.FileListIndex;
    Reflections = sray.Reflections;
    valid = true;
}

// Unlike the other overloads, this one leaves valid as it was.
void TSubRay::Set(const TRay& sray, int ListIndex) {
    index = sray.index;
    dir = sray.dir;
    fatordist = sray.fatordist;
    Reflections = (unsigned)sray.reflections;
    FileListIndex = (unsigned)ListIndex;
}

void TSubRay::WriteOnFile(FILE* outFile) const {
    fprintf(outFile, "%d\t%1.3f\t%1.3f\t%1.6f\t%d\t%d\n", index, dir.azim, dir.elev, fatordist, FileListIndex,
            Reflections);
}

void TSubRay::Show() const { WriteOnFile(stdout); }

// Orders by index, then by azimuth and then by elevation to break ties.
bool SubRayCmp_Index(const TSubRay& r1, const TSubRay& r2) {
    if (r1.index != r2.index) return r1.index < r2.index;
    if (r1.dir.azim != r2.dir.azim) return r1.dir.azim < r2.dir.azim;
    return r1.dir.elev < r2.dir.elev;
}

bool SubRayCmp_Azim(const TSubRay& r1, const TSubRay& r2) { return r1.dir.azim < r2.dir.azim; }
bool SubRayCmp_Elev(const TSubRay& r1, const TSubRay& r2) { return r1.dir.elev < r2.dir.elev; }
bool SubRayCmp_FatorDist(const TSubRay& r1, const TSubRay& r2) { return r1.fatordist < r2.fatordist; }
bool Dist_cmp(const TDist& a, const TDist& b) { return a.dist < b.dist; }
