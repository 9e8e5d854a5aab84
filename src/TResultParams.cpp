// Parameters of a pair's summed response, the parameter tables and the
// impulse-response text files.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "ConfigText.h"
#include "TFilter.h"
#include "TGeneral.h"
#include "TParameters.h"
#include "TRay.h"
#include "TReceiver.h"
#include "TResult.h"
#include "TSource.h"
#include "util.h"

namespace {

// Appends printf-style text to out. Text that fits the 256-byte buffer costs one pass. Longer text
// is formatted again into a buffer of its exact size, so a 300-character result takes a 301-byte
// vector. A formatting error appends nothing.
void Append(std::string& out, const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if ((size_t)n < sizeof buffer) {
        out.append(buffer, (size_t)n);
        return;
    }
    std::vector<char> big((size_t)n + 1);
    // The first vsnprintf used up the argument list, so it is started again.
    va_start(args, format);
    vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    out.append(big.data(), (size_t)n);
}

// The direct-sound lines of a pair's table.
const char* const kDirectSoundFormat = "Direct Sound: Distance = %1.2f m, Rays = %d, ";
// IsDirectSoundLine and ReadExpectedRaysLine reformat the values they read with these same strings
// and accept a line only when the text matches. Changing a string here therefore also changes
// which saved tables a replay accepts.
const char* const kDirectLevelFormat = " SPL(dir): %1.2f\n";
const char* const kExpectedRaysFormat = "Expected NumRays: %1.0f\n";
// A pair without a direct sound: the rays expected at its first arrival,
// and where that lies; nothing when no ray arrived.
const char* const kExpectedAtFirstArrivalFormat = "Expected NumRays: %1.0f (at the first arrival: %1.2f m, sample %u)\n";
// No direct-sound level: a pair without a direct sound, or a sum of pairs,
// which holds none of its own.
const char* const kNoDirectLevelLine = " SPL(dir): -\n";
// A pair at which nothing arrived, or a sum of pairs.
const char* const kNothingArrivedLine = "Expected NumRays: -\n";

// Writes the text to an opened file; a failed write removes the file, so a
// result file is there whole or not at all.
bool WriteAll(FILE* f, const char* filename, const std::string& text) {
    // The fwrite result is not looked at; success is judged only by what utilCloseWritten returns.
    // The stream is handed over and not closed again here.
    fwrite(text.data(), 1, text.size(), f);
    const int err = utilCloseWritten(f);
    if (err != 0) {
        ErrorMessage("Error writing file %s (%s): the file was removed.\n", filename, utilReason(err).c_str());
        remove(filename);
    }
    return err == 0;
}

}  // namespace

// Each sample is divided by NumChannels before being added, so channels at 0.4 and 0.2 give 0.3.
// out must hold MaxLength values.
void TResult::AverageChannels(float* out) const {
    for (unsigned n = 0; n < MaxLength; n++) {
        float sum = 0.0f;
        for (unsigned c = 0; c < NumChannels; c++) sum += globalIR[c][n] / (float)NumChannels;
        out[n] = sum;
    }
}

void TResult::GetMonoParams() {
    if (NumChannels > 1)
        utilPrintf("\nWarning: Calculating acoustic parameters over multichannel responses!\nUsing average of all channels\n");
    // Reset before any early return, with one entry per band plus one for the global value. This
    // keeps ValuesLeftOut and LengthForValuesLeftOut from seeing entries of an earlier response.
    Reach.assign(NumBands + 1, TParamReach());
    // With no samples or no channels, Param keeps its previous values.
    if (MaxLength == 0 || NumChannels == 0) return;
    std::vector<float> response(MaxLength);
    AverageChannels(response.data());

    bool empty = true;
    for (unsigned n = 0; n < MaxLength && empty; n++)
        if (std::fabs(response[n]) > 0.0f) empty = false;
    if (empty) {
        // Silence gives none of them: the tables write them as missing.
        const float none = std::numeric_limits<float>::quiet_NaN();
        // Covers the global entry too, since b runs up to NumBands.
        for (unsigned b = 0; b <= NumBands; b++) {
            TMonoParams& p = Param[b];
            p.T20 = p.T30 = p.T60 = p.EDT = p.C80 = p.D50 = p.SPL = p.SPL_A = p.CT = none;
        }
        return;
    }

    // The response is measured from DirectSoundIndex when the pair has no direct sound and from
    // sample 0 otherwise. DirectSoundIndex is also passed separately as the direct sound's
    // position.
    GetResponseParams(response.data(), MaxLength, DirectSoundIndex, FSample, BaseLength, NumBands, Param.data(),
                      FromFirstArrival ? DirectSoundIndex : 0, Reach.data(), StopDecay);
}

// Lists each parameter whose bit is set in some Reach entry (missing, or unresolved when
// noLength), with the bands where it is. A band is named by its centre frequency with at least
// four digits, the last entry is Global, and "all" is used when every entry has the bit. T60
// missing at 125 and 250 and EDT everywhere gives "T60 (0125 0250), EDT (all)"; nothing left out
// gives an empty string.
std::string TResult::ValuesLeftOut(bool noLength) const {
    const struct {
        unsigned bit;
        const char* name;
    } values[] = {{ReachT20, "T20"}, {ReachT30, "T30"}, {ReachT60, "T60"},
                  {ReachEDT, "EDT"}, {ReachC80, "C80"}, {ReachD50, "D50"}, {ReachCT, "CT"}};
    std::string out;
    for (const auto& v : values) {
        std::string where;
        unsigned count = 0;
        for (unsigned b = 0; b < Reach.size(); b++) {
            if (!((noLength ? Reach[b].unresolved : Reach[b].missing) & v.bit)) continue;
            count++;
            if (b < NumBands)
                Append(where, " %.4d", (int)OctaveCentre(b));
            else
                where += " Global";
        }
        if (count == 0) continue;
        if (!out.empty()) out += ", ";
        // where starts with the blank that each Append puts first, which substr(1) drops.
        out += std::string(v.name) + " (" + (count == Reach.size() ? std::string("all") : where.substr(1)) + ")";
    }
    return out;
}

// Takes the largest needed count among the entries with something missing and divides it by
// FSample, so 96000 at 48000 gives 2.0. atLeast is set when any of those entries has its atLeast
// mark. The result is zero when nothing is missing or FSample is not positive.
double TResult::LengthForValuesLeftOut(bool* atLeast) const {
    double most = 0.0;
    if (atLeast) *atLeast = false;
    for (const TParamReach& r : Reach) {
        if (r.missing == 0) continue;
        most = std::max(most, r.needed);
        if (atLeast) *atLeast = *atLeast || r.atLeast;
    }
    return FSample > 0.0f ? most / FSample : 0.0;
}

// Writes the parameter table: a header of band centres and Global, one row per parameter, the two
// direct-sound lines, then TableRemark. For a pair, TableSum is emptied first and afterwards holds
// a checksum of the direct-sound lines alone, so a failed write leaves none.
bool TResult::SaveParams(const char* filename, bool ofPair) {
    std::string t;
    Append(t, "-----");
    for (unsigned b = 0; b < NumBands; b++) Append(t, "\t%.4d", (int)OctaveCentre(b));
    Append(t, "\tGlobal\n");

    // A value that no response can give (a decay time that is not positive,
    // a definition or centre time outside its range, nan or infinity) is
    // written as kNoParameter.
    struct Row {
        const char* name;
        float TMonoParams::*field;
        const char* format;
        bool (*given)(float);
    };
    // NaN fails every comparison and so fails every predicate here. D50 outside 0 to 100 and a
    // negative CT are refused as well.
    auto decay = [](float v) { return v > 0.0f && std::isfinite(v); };
    auto level = [](float v) { return (bool)std::isfinite(v); };
    const Row rows[] = {
        {"T20(s)", &TMonoParams::T20, "\t%1.2f", decay},
        {"T30(s)", &TMonoParams::T30, "\t%1.2f", decay},
        {"T60(s)", &TMonoParams::T60, "\t%1.2f", decay},
        {"EDT(s)", &TMonoParams::EDT, "\t%1.2f", decay},
        {"C80(dB)", &TMonoParams::C80, "\t%1.2f", level},
        {"D50(%)", &TMonoParams::D50, "\t%1.2f", [](float v) { return v >= 0.0f && v <= 100.0f; }},
        {"CT(ms) ", &TMonoParams::CT, "\t%1.1f", [](float v) { return v >= 0.0f && std::isfinite(v); }},
        {"SPL(dB)", &TMonoParams::SPL, "\t%1.2f", level},
        {"SPL(A)", &TMonoParams::SPL_A, "\t%1.2f", level},
    };
    for (const Row& row : rows) {
        Append(t, "%s", row.name);
        for (unsigned b = 0; b <= NumBands; b++) {
            // A pointer to member picks the row's field from each band's TMonoParams.
            const float v = Param[b].*row.field;
            if (row.given(v))
                Append(t, row.format, (double)v);
            else
                Append(t, "\t%s", kNoParameter);
        }
        Append(t, "\n");
    }

    // Marks the start of the direct-sound lines, the span the checksum covers.
    const size_t directAt = t.size();
    // Lines kept by KeepDirectSoundLines are written unchanged, so a replayed table repeats them
    // exactly as read.
    if (!KeptDirectSoundLines.empty()) {
        t += KeptDirectSoundLines;
    } else {
        // A pair's direct sound lies at the distance between its source and its
        // receiver, whether or not a ray brought it.
        const bool pair = ofPair && source != nullptr && receiver != nullptr;
        const double between = pair ? Module(receiver->Position - source->Position) : 0.0;
        // A pair lacking its source or receiver still gets a distance when its direct sound lies
        // inside the response. With VSound 343, FSample 48000 and index 480 that is 343*480/48000
        // = 3.43.
        if (pair || (ofPair && DirectSoundIndex < MaxLength)) {
            Append(t, kDirectSoundFormat, pair ? between : (double)(VSound * (float)DirectSoundIndex / FSample),
                   DirectSoundRay->reflections);
        } else {
            // A sum of pairs has no direct sound of its own: no distance, no
            // rays, as no level.
            Append(t, "Direct Sound: Distance = %s, Rays = %s, ", kNoParameter, kNoParameter);
        }
        if (ofPair && std::isfinite(DirectSoundLevel))
            Append(t, kDirectLevelFormat, (double)DirectSoundLevel);
        else
            t += kNoDirectLevelLine;
        // Of the rays traced: a stopped run expects its share of them.
        auto expectedAt = [this](float distance) {
            return (source != nullptr && receiver != nullptr)
                       ? (float)(source->NumberOfRays / ReflectionGain()) * RayProbability(distance, receiver->GetRadius())
                       : 0.0f;
        };
        // There are four cases. A sum writes "-". A pair with a direct sound, or one lacking its
        // source or receiver, gives the rays expected at DirectSoundRay's index. A pair measured
        // from its first arrival writes "-" when nothing arrived, and otherwise the expectation
        // there with its distance and sample.
        if (!ofPair) {
            t += kNothingArrivedLine;
        } else if (!pair || !FromFirstArrival) {
            Append(t, kExpectedRaysFormat, (double)expectedAt(VSound * (float)DirectSoundRay->index / FSample));
        } else if (NothingArrived()) {
            t += kNothingArrivedLine;
        } else {
            const float distance = VSound * (float)DirectSoundIndex / FSample;
            Append(t, kExpectedAtFirstArrivalFormat, (double)expectedAt(distance), (double)distance, DirectSoundIndex);
        }
    }

    const size_t directEnd = t.size();
    t += TableRemark;
    if (ofPair) TableSum.clear();
    FILE* f = fopen(filename, "wt");
    if (f == nullptr) {
        ErrorMessage("\n O arquivo %s nao pode ser aberto para escrita! (%s)\n", filename, utilReason(errno).c_str());
        return false;
    }
    if (!WriteAll(f, filename, t)) return false;
    // A replay reads only these lines of the table; the rows before them it
    // computes anew.
    if (ofPair) TableSum = ChecksumOf(t.substr(directAt, directEnd - directAt));
    return true;
}

// Writes one line per sample, with each channel's value in %g followed by a blank. ResponseSum is
// emptied first and set to the checksum of the text only after a whole write.
bool TResult::SaveGlobalIR(const char* filename) {
    ResponseSum.clear();
    FILE* f = fopen(filename, "wt");
    if (f == nullptr) {
        ErrorMessage("Impossivel abrir arquivo %s para gravar (%s)\n", filename, utilReason(errno).c_str());
        return false;
    }
    std::string t;
    // Reserves about 13 characters per value, so the string rarely grows during the loop.
    t.reserve((size_t)MaxLength * NumChannels * 13);
    for (unsigned n = 0; n < MaxLength; n++) {
        for (unsigned c = 0; c < NumChannels; c++) Append(t, "%g ", (double)globalIR[c][n]);
        t.push_back('\n');
    }
    if (!WriteAll(f, filename, t)) return false;
    ResponseSum = ChecksumOf(t);
    return true;
}

namespace {

// The line as SaveParams writes it from the values it holds: only then are
// they kept.
bool IsDirectSoundLine(const std::string& line, int& rays) {
    // Accepts only a line SaveParams could have written: the distance and rays are parsed,
    // formatted again with kDirectSoundFormat and compared. "Distance = 3.4 m" parses but
    // reformats as "3.40 m", so it is refused. Negative rays are refused, and rays receives the
    // count.
    double distance = 0.0, level = 0.0;
    rays = -1;
    if (sscanf(line.c_str(), "Direct Sound: Distance = %lf m, Rays = %d,", &distance, &rays) != 2 || rays < 0)
        return false;
    std::string again;
    Append(again, kDirectSoundFormat, distance, rays);
    if (line.compare(0, again.size(), again) != 0) return false;
    // A newline is added because the level strings end in one.
    const std::string rest = line.substr(again.size()) + "\n";
    if (rest == kNoDirectLevelLine) return true;
    // A level, or "-inf" as tables without a direct sound were written before.
    if (sscanf(rest.c_str(), " SPL(dir): %lf", &level) != 1) return false;
    std::string written;
    Append(written, kDirectLevelFormat, level);
    return written == rest;
}

// The forms of the "Expected NumRays: ..." line that SaveParams writes.
enum class ExpectedRaysForm { NotWritten, OfDirectSound, AtFirstArrival, NothingArrived };

// The form of line as SaveParams writes it for a pair whose speed of sound
// and sample rate are vsound and fs: at the first arrival, the distance it
// gives is that of its sample, which `sample` receives.
ExpectedRaysForm ReadExpectedRaysLine(const std::string& line, float vsound, float fs, unsigned& sample) {
    // As in IsDirectSoundLine, a parsed line must format back to itself. %n records how far sscanf
    // read, so a first-arrival line, whose text goes on after the number, is not taken for the
    // plain form.
    if (line + "\n" == kNothingArrivedLine) return ExpectedRaysForm::NothingArrived;
    double expected = 0.0, distance = 0.0;
    int used = 0;
    std::string again;
    if (sscanf(line.c_str(), "Expected NumRays: %lf%n", &expected, &used) == 1 && (size_t)used == line.size()) {
        Append(again, kExpectedRaysFormat, expected);
        return again == line + "\n" ? ExpectedRaysForm::OfDirectSound : ExpectedRaysForm::NotWritten;
    }
    used = 0;
    if (sscanf(line.c_str(), "Expected NumRays: %lf (at the first arrival: %lf m, sample %u)%n", &expected, &distance,
               &sample, &used) == 3 &&
        (size_t)used == line.size()) {
        // The distance is recomputed from the sample rather than taken as read, so it must agree
        // with this speed and rate. Sample 480 at 343 and 48000 must read 3.43 m.
        Append(again, kExpectedAtFirstArrivalFormat, expected, (double)(vsound * (float)sample / fs), sample);
        if (again == line + "\n") return ExpectedRaysForm::AtFirstArrival;
    }
    return ExpectedRaysForm::NotWritten;
}

}  // namespace

// Reads a saved table and keeps its two direct-sound lines for SaveParams to write unchanged. Each
// line must appear once, with the expected-rays line right after the direct-sound one, both in the
// exact form SaveParams writes and consistent with this response. Otherwise problem gets the
// reason and nothing is kept. For a pair without direct rays, the measuring start is set from the
// kept line.
bool TResult::KeepDirectSoundLines(const char* paramsFile, std::string* problem, std::string* checksum) {
    KeptDirectSoundLines.clear();
    if (checksum) checksum->clear();
    std::string why;
    auto fail = [&](const std::string& what) {
        if (problem) *problem = what;
        return false;
    };
    FILE* f = fopen(paramsFile, "rb");
    if (f == nullptr) {
        const int err = errno;
        return fail(err == ENOENT ? "is missing" : "cannot be opened (" + utilReason(err) + ")");
    }
    std::string line, direct, expected;
    unsigned number = 0, directAt = 0, expectedAt = 0;
    bool twice = false;
    while (utilReadLine(f, line)) {
        number++;
        // Lines are matched by prefix only here; their whole form is checked after the scan.
        if (line.compare(0, 13, "Direct Sound:") == 0) {
            twice = twice || directAt != 0;
            direct = line;
            directAt = number;
        } else if (line.compare(0, 17, "Expected NumRays:") == 0) {
            twice = twice || expectedAt != 0;
            expected = line;
            expectedAt = number;
        }
    }
    // A read error ends the loop just like the end of the file, so the stream's error flag is what
    // tells them apart.
    const int err = ferror(f) ? (errno != 0 ? errno : EIO) : 0;
    fclose(f);
    if (err != 0) return fail("cannot be read (" + utilReason(err) + ")");
    if (directAt == 0) return fail("has no \"Direct Sound: ...\" line");
    if (expectedAt == 0) return fail("has no \"Expected NumRays: ...\" line");
    if (twice) return fail("has more than one \"Direct Sound: ...\" or \"Expected NumRays: ...\" line");
    int rays = 0;
    if (!IsDirectSoundLine(direct, rays))
        return fail("line " + std::to_string(directAt) + " is not a whole \"Direct Sound: ...\" line");
    // A pair with direct rays gives the rays expected at its direct sound;
    // one without, those at its first arrival, or none when nothing arrived.
    unsigned first = 0;
    const ExpectedRaysForm form = ReadExpectedRaysLine(expected, VSound, FSample, first);
    // A pair with direct rays needs the direct-sound form. A pair without them needs either the
    // first-arrival or the nothing-arrived form.
    const bool fits = rays > 0 ? form == ExpectedRaysForm::OfDirectSound
                               : form == ExpectedRaysForm::AtFirstArrival || form == ExpectedRaysForm::NothingArrived;
    if (expectedAt != directAt + 1 || !fits)
        return fail("line " + std::to_string(expectedAt) + " is not the whole \"Expected NumRays: ...\" line after "
                    "line " + std::to_string(directAt));
    if (form == ExpectedRaysForm::AtFirstArrival && first >= MaxLength)
        return fail("line " + std::to_string(expectedAt) + " gives a first arrival after the end of the response");
    if (form == ExpectedRaysForm::NothingArrived && GetMaxIRAmplitude() > 0.0f)
        return fail("line " + std::to_string(expectedAt) + " says that nothing arrived, but the response holds sound");
    KeptDirectSoundLines = direct + "\n" + expected + "\n";
    if (checksum) *checksum = ChecksumOf(KeptDirectSoundLines);
    // Without direct rays the start becomes the first-arrival sample, or MaxLength when nothing
    // arrived.
    if (rays == 0) MeasureFromFirstArrival(form == ExpectedRaysForm::AtFirstArrival ? first : MaxLength);
    return true;
}

// Loads MaxLength lines of NumChannels values each into globalIR. Missing lines, missing values
// and unparsable values become 0, and extra values on a line are ignored. problem receives the
// first fault noted, and the result is true only when nothing was noted.
bool TResult::GetImpulseResponsesfromFile(const char* SRFileName, std::string* problem, bool longerIsFault,
                                          std::string* checksum) {
    if (checksum) checksum->clear();
    TStreamSum sum;
    FILE* f = OpenSummed(SRFileName, "r", &sum);
    if (f == nullptr) {
        ErrorMessage("\n O arquivo %s nao pode ser aberto para %s!\n", SRFileName, "leitura");
        if (problem) *problem = "cannot be opened";
        return false;
    }
    auto note = [problem](const std::string& what) {
        if (problem && problem->empty()) *problem = what;
    };
    if (problem) problem->clear();
    std::string line;
    unsigned lines = 0, ragged = 0, badValues = 0;
    for (unsigned n = 0; n < MaxLength; n++) {
        if (!utilReadLine(f, line)) {
            // The rest of the response is zeroed, so no sample of an earlier response remains.
            for (unsigned m = n; m < MaxLength; m++)
                for (unsigned c = 0; c < NumChannels; c++) globalIR[c][m] = 0.0f;
            break;
        }
        lines++;
        const std::vector<std::string> items = ConfigSplit(line);
        if (items.size() != NumChannels) {
            ragged++;
            note("line " + std::to_string(n + 1) + " holds " + std::to_string(items.size()) + " values, " +
                 std::to_string(NumChannels) + " expected");
        }
        for (unsigned c = 0; c < NumChannels; c++) {
            float v = 0.0f;
            if (c < items.size() && !ConfigParse(items[c], v)) {
                badValues++;
                note("line " + std::to_string(n + 1) + ": \"" + items[c].substr(0, 40) + "\" is not a finite number");
                v = 0.0f;
            }
            globalIR[c][n] = v;
        }
    }
    // A longer file counts as a fault only with longerIsFault; otherwise the extra lines are
    // ignored.
    if (problem && longerIsFault && lines == MaxLength && utilReadLine(f, line))
        note("line " + std::to_string(MaxLength + 1) + ": the file holds more than the " + std::to_string(MaxLength) +
             " samples of a response");
    // The rest of the file too, for its checksum.
    const bool readWhole = checksum == nullptr || ReadToEnd(f);
    fclose(f);
    // The checksum is given only when the whole file was read and the summing stream reached its
    // end.
    if (checksum && readWhole && sum.end) *checksum = sum.checksum;
    if (lines < MaxLength)
        note("line " + std::to_string(lines + 1) + ": the file ends after " + std::to_string(lines) + " of " +
             std::to_string(MaxLength) + " samples");

    // A finite sample may still be too large for the parameters: its energy
    // would overflow and every value of the tables become "-".
    unsigned oversized = 0;
    // This check runs only when every line was whole and every value read as a number.
    for (unsigned c = 0; c < NumChannels && badValues == 0 && ragged == 0; c++) {
        unsigned loudest = 0;
        if (ResponseEnergyFits(globalIR[c].data(), MaxLength, loudest)) continue;
        oversized++;
        char value[32];
        // The loudest sample is quoted in the note in %g form.
        snprintf(value, sizeof value, "%g", (double)globalIR[c][loudest]);
        note("line " + std::to_string(loudest + 1) + ": " + value +
             " is too large for a response (its energy overflows single precision)");
    }

    bool complete = true;
    if (oversized > 0) {
        utilPrintf("Warning: %s holds values too large for a response.\n", SRFileName);
        complete = false;
    }
    if (lines < MaxLength) {
        utilPrintf("Warning: %s holds %u of %u samples; the missing samples are set to 0.\n", SRFileName, lines, MaxLength);
        complete = false;
    }
    if (ragged > 0) {
        utilPrintf("Warning: %s has %u lines that do not hold %u values; missing values are set to 0.\n", SRFileName, ragged,
               NumChannels);
        complete = false;
    }
    if (badValues > 0) {
        utilPrintf("Warning: %s has %u values that are not numbers; they are set to 0.\n", SRFileName, badValues);
        complete = false;
    }
    // A warning is printed for each kind of fault, but problem keeps only the first note.
    return complete && (problem == nullptr || problem->empty());
}

// Plots channel 0 alone as an SVG polyline in an HTML page. The view extends 10% of the length
// beyond each end and up to 1.1 times the largest magnitude either way: for 1000 samples, x runs
// from -100 over 1200 units. Silence is drawn against a height of 1.1.
void TResult::SaveIR_HTML(const char* filename) {
    if (MaxLength == 0 || NumChannels == 0) return;
    const double margin = 0.1 * MaxLength;
    const double xmin = -margin, width = MaxLength + 2.0 * margin;
    double ymax = utilGetMaxAbs(globalIR[0].data(), MaxLength);
    if (ymax <= 0.0) ymax = 1.0;
    ymax *= 1.1;
    // Line widths are in view units, and width/640 makes about one pixel of the 640: 1200/640 =
    // 1.875.
    const double stroke = width / 640.0;

    std::string t;
    Append(t, "<html>\n<body>\n");
    Append(t,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"640px\" height=\"400px\" "
           "viewBox=\"%lf %lf %lf %lf\" preserveAspectRatio=\"none\">\n",
           xmin, -ymax, width, 2.0 * ymax);
    // Flips the y axis so positive samples point up.
    Append(t, "<g transform=\"scale(1.0,-1.0)\">\n");
    // The horizontal axis's thickness runs vertically, so it is scaled from ymax.
    Append(t, "<polyline fill=\"none\" stroke=\"grey\" stroke-width=\"%lf\" points=\"%lf,0 %lf,0\"/>\n", ymax / 200.0,
           xmin, xmin + width);
    Append(t, "<polyline fill=\"none\" stroke=\"grey\" stroke-width=\"%lf\" points=\"0,%lf 0,%lf\"/>\n", stroke, -ymax,
           ymax);
    Append(t, "<polyline fill=\"none\" stroke=\"black\" stroke-width=\"%lf\" points=\"", stroke);
    for (unsigned n = 0; n < MaxLength; n++) Append(t, "%lf,%lf ", (double)n, (double)globalIR[0][n]);
    Append(t, "\"/>\n</g>\n</svg>\n</body>\n</html>\n");

    // Nothing is written when the file cannot be opened. A failed write removes the file through
    // WriteAll.
    FILE* f = utilOpenFile(filename, "wt");
    if (f == nullptr) return;
    WriteAll(f, filename, t);
}
