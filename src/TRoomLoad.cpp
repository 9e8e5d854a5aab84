// Reading a project configuration file into the room.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "ConfigText.h"
#include "TGeneral.h"
#include "TRoom.h"
#include "util.h"

namespace {

// A line that cannot be used as it stands: reported with its line number in
// the file, then passed over.
void BadLine(const ConfigText& text, size_t index, const char* why) {
    // Only reports: the caller decides to pass the line over and go on, whereas RefuseDefiningLine
    // ends the whole load through LoadFailure.
    ErrorMessage("Line %d of %s ignored: %s", ConfigText::FileLine(index), text.path.c_str(), why);
}

// Section names as written between the angle brackets of the file; the key table and the readers
// compare them with strcmp, so the text must match exactly.
const char* const kEnvironment = "ENVIRONMENT";
const char* const kSimulation = "SIMULATION";

// Every setting and the section it belongs in.
struct SettingKey {
    const char* key;
    const char* section;
};
// Lines are matched to keys by substring (Find and ReportUnreadLines), and none of these names
// occurs inside another. A key added here must keep that, or its reader could take another key's
// line. ReportUnreadLines also takes the first entry whose name occurs in a line, so the order
// decides which key an unread line is charged to.
const SettingKey kSettingKeys[] = {
    {"TEMPERATURE", kEnvironment},     {"PRESSURE", kEnvironment},       {"HUMIDITY", kEnvironment},
    {"STOP_DECAY", kSimulation},       {"SAMPLE_RATE", kSimulation},     {"MAX_TIME", kSimulation},
    {"MAX_RAYTRAC_REF", kSimulation},  {"ARTIFICIAL_TAIL", kSimulation}, {"CLUSTER_ORDER", kSimulation},
    {"MODAL_SIM", kSimulation},        {"HIT_FILES", kSimulation},       {"SAVE_LATE_RAYS", kSimulation},
    {"SAVE_DIFFUSE_RAYS", kSimulation}, {"SAVE_LOST_RAYS", kSimulation}, {"AURALIZATION", kSimulation},
    {"SET_VOLUME", kSimulation},       {"DIFFUSE_PROCESSING", kSimulation}, {"TAIL_SEED", kSimulation},
};

// The other settings section, for a key that belongs in `section`; nullptr
// for any other key or section.
const char* OtherSettingsSection(const char* key, const char* section) {
    // Returns the other section only when key is listed under the section being asked for. For
    // example, ("TEMPERATURE", ENVIRONMENT) gives SIMULATION, the place to look if ENVIRONMENT
    // lacks the line.
    for (const SettingKey& k : kSettingKeys)
        if (std::strcmp(k.key, key) == 0 && std::strcmp(k.section, section) == 0)
            return std::strcmp(section, kEnvironment) == 0 ? kSimulation : kEnvironment;
    // An unknown key, or a known key asked for in the wrong section, gets no second place to look.
    return nullptr;
}

// Reads the "KEY = value" lines of the settings sections. A line counts for
// a key when it holds the key's name and is no blank or '#' line; the first
// such line of the key's section is read. A key written only in the other
// settings section is read from there, and the message names its line and
// the section it belongs in: whoever wrote TEMPERATURE = 35 meant 35 degrees
// C, wherever the line stands. Every line that no key was read from is
// reported once the settings are read (ReportUnreadLines).
class SettingsReader {
public:
    // Holds the text by reference, so the ConfigText must outlive the reader; read_ starts empty
    // and fills as keys are read.
    explicit SettingsReader(const ConfigText& text) : text_(text) {}

    // The value text of a key: the text after the first '=' of its line, up
    // to the next blank. Nothing when the key is missing (after its note) or
    // its line holds no value (after its message).
    std::optional<std::string> Text(const char* key, const char* section, size_t* lineIndex = nullptr) {
        size_t first, count, at = 0;
        // Whether the key's own section exists decides which "not found" note is printed below.
        const bool present = text_.Section(section, first, count);
        bool found = present && Find(key, section, at);
        // The fallback runs both when the own section has no line for the key and when the own
        // section is absent.
        if (!found) {
            const char* other = OtherSettingsSection(key, section);
            if (other != nullptr && Find(key, other, at)) {
                found = true;
                // The message comes before the value is taken: it names the file line the value is
                // read from.
                ErrorMessage("Line %d of %s: %s belongs in <%s>, not in <%s>; it is read from there.",
                             ConfigText::FileLine(at), text_.path.c_str(), key, section, other);
            }
        }
        if (!found) {
            // A missing key is only a note on standard output, not an error: the caller then takes
            // its default. A key found in the other section prints neither note.
            if (!present)
                printf("Section %s not found on config file.\n", section);
            else
                printf("Tag %s not found on section %s.\n", key, section);
            return std::nullopt;
        }
        // The line is recorded even if it turns out to hold no value, so ReportUnreadLines never
        // reports it a second time as unread.
        read_.emplace_back(key, at);
        if (lineIndex) *lineIndex = at;
        const std::string& line = text_.lines[at];
        // The value is the first run of non-blank text after the first '='. For "TEMPERATURE = 35
        // # C", b lands on '3', e on the blank after it, and the result is "35"; for "TEMPERATURE
        // =" b is npos and the line is reported.
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
            size_t b = line.find_first_not_of(" \t", eq + 1);
            size_t e = b == std::string::npos ? b : line.find_first_of(" \t", b);
            if (b != std::string::npos) return line.substr(b, e == std::string::npos ? e : e - b);
        }
        // Reached for a line with no '=' or with nothing after it.
        BadLine(text_, at, "the setting has no numeric value");
        return std::nullopt;
    }

    // The value of a key as a number. Nothing when it is missing or is no
    // number (after the message): only then does the setting take its
    // default, so that every value a file holds, -1 included, is kept.
    std::optional<float> Value(const char* key, const char* section, size_t* lineIndex = nullptr) {
        // Keeps its own index so the caller's lineIndex is set only when a value text was found.
        size_t at = 0;
        const std::optional<std::string> item = Text(key, section, &at);
        if (!item) return std::nullopt;
        if (lineIndex) *lineIndex = at;
        float value;
        // Any number that parses is returned as it stands, even a value that means "automatic"
        // such as -1; range checks are left to the callers.
        if (ConfigParse(*item, value)) return value;
        BadLine(text_, at, "the setting has no numeric value");
        return std::nullopt;
    }

    // Reports, with its line, every line of the settings sections that no
    // key was read from: a key set twice, a key also written in the other
    // section, a name that is no setting.
    void ReportUnreadLines() const {
        // Both settings sections are scanned; a section that is absent is simply passed over.
        for (const char* section : {kEnvironment, kSimulation}) {
            size_t first, count;
            if (!text_.Section(section, first, count)) continue;
            for (size_t i = first; i < first + count; i++) {
                const std::string& line = text_.lines[i];
                // Lines a key was read from, and blank or '#' lines, are never reported.
                if (ConfigLineIsBlankOrNote(line) || LineRead(i)) continue;
                const SettingKey* named = nullptr;
                for (const SettingKey& k : kSettingKeys)
                    if (line.find(k.key) != std::string::npos) {
                        named = &k;
                        break;
                    }
                size_t at = 0;
                std::string why;
                // A known key that was already read from another line: either a second line in the
                // key's own section, or a copy in the wrong section while its own section also
                // sets it. For example, with TEMPERATURE in both sections, the ENVIRONMENT line is
                // read and the SIMULATION line is reported as belonging in <ENVIRONMENT>.
                if (named != nullptr && KeyRead(named->key, at)) {
                    why = std::string(named->key) +
                          (std::strcmp(named->section, section) == 0
                               ? " is set on line " + std::to_string(ConfigText::FileLine(at))
                               : std::string(" belongs in <") + named->section + ">, where line " +
                                     std::to_string(ConfigText::FileLine(at)) + " sets it");
                } else {
                    // The unknown name is the text before the first '=' (the whole line when it
                    // has none), trimmed of blanks and tabs and cut to 60 characters; a blank name
                    // stays empty.
                    std::string name = line.substr(0, line.find('='));
                    const size_t b = name.find_first_not_of(" \t"), e = name.find_last_not_of(" \t");
                    name = b == std::string::npos ? std::string() : name.substr(b, e + 1 - b).substr(0, 60);
                    why = std::string("<") + section + "> has no setting named " + name;
                }
                // Reported only: the line changes no setting and nothing is refused.
                BadLine(text_, i, why.c_str());
            }
        }
    }

private:
    // The first line of section that counts for key.
    bool Find(const char* key, const char* section, size_t& at) const {
        // A missing section gives false, so Text can try the other section.
        size_t first, count;
        if (!text_.Section(section, first, count)) return false;
        for (size_t i = first; i < first + count; i++) {
            const std::string& line = text_.lines[i];
            // The name may stand anywhere on the line, not only at its start; the first such line
            // wins, and any later one is left for ReportUnreadLines.
            if (ConfigLineIsBlankOrNote(line) || line.find(key) == std::string::npos) continue;
            at = i;
            return true;
        }
        return false;
    }
    // A linear scan of read_: one entry per key read, so at most one per setting in kSettingKeys.
    bool LineRead(size_t index) const {
        for (const auto& r : read_)
            if (r.second == index) return true;
        return false;
    }
    bool KeyRead(const char* key, size_t& at) const {
        for (const auto& r : read_)
            if (r.first == key) {
                at = r.second;
                return true;
            }
        return false;
    }

    const ConfigText& text_;
    std::vector<std::pair<std::string, size_t>> read_;  // each key read and the line it was read from
};

// The colour of a layer from three items of a line, from index `from`:
// three integers from 0 to 255. Otherwise false, with the reason.
bool ReadColour(const std::vector<std::string>& it, size_t from, int rgb[3], const char*& why) {
    // Fewer than three items after from, or any of the three not an integer, fails before the
    // range is checked; rgb may then be partly written.
    if (it.size() < from + 3 ||
        !(ConfigParse(it[from], rgb[0]) && ConfigParse(it[from + 1], rgb[1]) && ConfigParse(it[from + 2], rgb[2]))) {
        why = "the layer colour is not three integers";
        return false;
    }
    // Each component is checked on its own; the first one out of range fails the colour.
    for (int k = 0; k < 3; k++)
        if (!TPlaneLayer::ColourValid(rgb[k])) {
            why = "a colour component is outside 0 to 255";
            return false;
        }
    return true;
}

// Owns elements read from a file until they are handed to the room.
template <class T>
struct Pending {
    // Each pointer is owned by the Pending until release. A TLoadError thrown by LoadFailure while
    // a reader still holds items deletes every item in the destructor.
    std::vector<T*> items;
    ~Pending() {
        for (T* p : items) delete p;
    }
    T** data() { return items.data(); }
    unsigned int size() const { return (unsigned int)items.size(); }
    // Drops the pointers without deleting them, once the room's array owns them.
    void release() { items.clear(); }
};

template <class T>
void AppendOwnedItems(T**& arr, unsigned int& n, Pending<T>& pending) {
    // Nothing to add leaves arr untouched, even when it is nullptr.
    unsigned int m = pending.size();
    if (m == 0) return;
    // The new array is allocated before anything changes: if new throws, arr, n and pending are as
    // they were and the pending items are freed by their owner.
    T** next = new T*[n + m];
    for (unsigned int i = 0; i < n; i++) next[i] = arr[i];
    for (unsigned int i = 0; i < m; i++) next[n + i] = pending.items[i];
    // Only the old pointer array is freed; the elements move into next.
    delete[] arr;
    arr = next;
    n += m;
    // release comes last, after arr owns every pointer, so no item is deleted twice or leaked.
    pending.release();
}

// The names of the plane layers that no plane uses, a line each under the
// header; nothing when every layer is used.
void TellUnusedLayers(const char* header, const std::string& names) {
    // Each name already ends in a newline, so the header is followed by one line per unused layer.
    if (!names.empty()) printf("%s%s", header, names.c_str());
}

}  // namespace

// ---------------------------------------------------------------- scanner
int TRoom::Busca(FILE* fid, const char* tag) {
    // Reads forward from the current position and stops just after the first line holding tag,
    // leaving the file there; 1 when found, 0 at the end of the file.
    std::string line;
    while (utilReadLine(fid, line))
        if (line.find(tag) != std::string::npos) return 1;
    return 0;
}

int TRoom::GetNumberOfItens(FILE* fid, const char* section) {
    // The position is put back, so the call does not move the caller's place in the file; only
    // sections after that position are seen.
    long pos = ftell(fid);
    ConfigText text;
    text.LoadFrom(fid);
    fseek(fid, pos, SEEK_SET);
    size_t first, count;
    // The count that Section gives for the section, 0 when it is absent.
    return text.Section(section, first, count) ? (int)count : 0;
}

int TRoom::CheckNumberOfParams(FILE* fid, const char* tag, int NParam, bool msgFlag) {
    // The text is loaded from the current position, so the newlines before it are counted to
    // report lines as numbered in the whole file.
    long pos = ftell(fid);
    // The lines before the position count for the line numbers of the file.
    rewind(fid);
    int before = 0;
    for (long k = 0; k < pos; k++) {
        const int c = fgetc(fid);
        if (c == EOF) break;
        if (c == '\n') before++;
    }
    // Back to the position before loading, and again after it, so the caller's place is kept.
    fseek(fid, pos, SEEK_SET);
    ConfigText text;
    text.LoadFrom(fid);
    fseek(fid, pos, SEEK_SET);
    size_t first, count;
    if (!text.Section(tag, first, count)) return 0;
    // No line of the section is passed over here, blank or note lines included.
    for (size_t i = 0; i < count; i++) {
        int items = (int)ConfigSplit(text.lines[first + i]).size();
        if (items != NParam && msgFlag) {
            ErrorMessage("Line %d: wrong number of parameters on %s section, line %d.\n"
                         "Should be %d instead of %d items.",
                         before + ConfigText::FileLine(first + i), tag, (int)i + 1, NParam, items);
            // The 1-based place of the first bad line within the section; 0 means every line fits
            // or msgFlag is off, since the check returns only when a message is given.
            return (int)i + 1;
        }
    }
    return 0;
}

float TRoom::getDataTag(const char* VarName, const char* section, FILE* fid) {
    // The whole file is read afresh on each call, from its start.
    rewind(fid);
    ConfigText text;
    text.LoadFrom(fid);
    // -1 stands for both a missing key and a value that is not a number, so a file that writes -1
    // cannot be told apart from an absent key.
    return SettingsReader(text).Value(VarName, section).value_or(-1.0f);
}

// ---------------------------------------------------------------- helpers
void TRoom::LoadFailure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The text is formatted once and used for both the message and the exception, so both say the
    // same.
    const std::string text = ErrorText(format, args);
    va_end(args);
    ErrorMessage("%s", text.c_str());
    // Never returns: the lines after a LoadFailure call run only when its check passes, and the
    // pending items of the reader are freed on the way out.
    throw TLoadError(text);
}

void TRoom::RefuseDefiningLine(const ConfigText& text, size_t index, const char* why) {
    // Ends the load, with the file's line number and path in the text.
    LoadFailure("Line %d of %s refused: %s", ConfigText::FileLine(index), text.path.c_str(), why);
}

void TRoom::OpenConfig(const char* file, ConfigText& text) {
    std::error_code ec;
    // The error_code keeps is_directory from throwing; a folder is named as such rather than
    // reported as unreadable.
    if (std::filesystem::is_directory(file, ec)) LoadFailure("%s is a folder, not a project file\n", file);
    if (!text.Load(file)) LoadFailure("Cannot open %s for reading\n", file);
}

bool TRoom::HasSection(const ConfigText& text, const char* section, size_t& first, size_t& count) {
    // A section that is present but has no lines counts as absent.
    return text.Section(section, first, count) && count > 0;
}

const ConfigText* TRoom::HeldText(const char* file) {
    // The held text serves only the file name it was held for, compared as a string; any other
    // name, or a null one, gets nothing.
    if (!heldText || !file || heldText->file != file) return nullptr;
    if (!heldText->loaded) {
        // Read once, as a reader would; one that cannot be read is left to
        // the reader to report.
        std::error_code ec;
        // Loaded on first use only; a failure leaves loaded false, so a later reader tries again
        // and reports the failure itself.
        if (std::filesystem::is_directory(file, ec) || !heldText->text.Load(file)) return nullptr;
        heldText->loaded = true;
    }
    // From here on every reader of this file shares the one text until DropProjectText.
    return &heldText->text;
}

const ConfigText& TRoom::ProjectText(const char* file, ConfigText& own) {
    // The returned reference may be to own, so the caller's own must live as long as the reference
    // is used.
    if (const ConfigText* held = HeldText(file)) return *held;
    // OpenConfig throws on failure, so a returned text is always loaded.
    OpenConfig(file, own);
    return own;
}

void TRoom::HoldProjectText(const char* file) {
    // Replaces any text held before; the file is not read until HeldText first asks for it.
    heldText = std::make_unique<HeldProjectText>();
    // A null name is held as the empty string.
    heldText->file = file ? file : "";
}

void TRoom::DropProjectText() { heldText.reset(); }

// ---------------------------------------------------------------- settings
void TRoom::EnviromentSetupTXT(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    // Nine bands from here on: materials and source layers read later expect NumBands + 2 items
    // per line, so the settings must be read before them.
    NumBands = 9;
    printf("===============  ENVIRONMENT SETUP =====================\n");
    const char* ENV = kEnvironment;
    const char* SIM = kSimulation;
    SettingsReader settings(text);
    std::optional<float> v;
    size_t line = 0;

    // The air: a value that no air has is refused with its line, as if the
    // key were missing; every other value is kept.
    auto air = [&text, &settings, ENV](const char* key, bool (*valid)(float), const char* why) {
        size_t at = 0;
        std::optional<float> value = settings.Value(key, ENV, &at);
        // For example, HUMIDITY = 120 is reported with its line and HUMIDITY takes its default of
        // 40.
        if (value && !valid(*value)) {
            BadLine(text, at, why);
            value.reset();
        }
        return value;
    };
    v = air("TEMPERATURE", TemperatureValid, "TEMPERATURE must be above -273.15 degrees C");
    if (!v) {
        v = 20.0f;
        printf("Setting TEMPERATURE = 20 (default)\n");
    }
    Temperature = *v;
    v = air("PRESSURE", PressureValid, "PRESSURE must be above 0 atm");
    if (!v) {
        v = 1.0f;
        printf("Setting PRESSURE = 1.0 (default)\n");
    }
    Pressure = *v;
    v = air("HUMIDITY", HumidityValid, "HUMIDITY must be from 0 to 100 %");
    if (!v) {
        v = 40.0f;
        printf("Setting HUMIDITY = 40 (default)\n");
    }
    Humidity = *v;
    v = settings.Value("STOP_DECAY", SIM, &line);
    // A value of 0 or above is reported and the default of -60 dB is taken.
    if (v && !StopDecayValid(*v)) {
        BadLine(text, line, "STOP_DECAY must be below 0 dB: the fall of a ray's energy at which it ends");
        v.reset();
    }
    if (!v) {
        v = -60.0f;
        printf("Setting STOP_DECAY = -60 (default)\n");
    }
    StopDecay = *v;

    v = settings.Value("SAMPLE_RATE", SIM, &line);
    // Read before MAX_TIME, whose fit depends on the sample rate.
    if (v && !SampleRateSupported(*v)) {
        BadLine(text, line, "SAMPLE_RATE must be 44100 or 48000");
        v.reset();
    }
    if (!v) {
        v = 44100.0f;
        printf("Setting SAMPLE_RATE = 44100 (default)\n");
    }
    FSample = *v;

    v = settings.Value("MAX_TIME", SIM, &line);
    // A missing MAX_TIME counts as fitting, so it simply takes the default of 2 seconds below.
    const DurationFit fit = v ? FitOfDuration(*v, FSample) : DurationFit::Fits;
    if (fit == DurationFit::TooLong) {
        BadLine(text, line, "MAX_TIME is out of range: the response would have more samples than it can hold");
        v.reset();
    } else if (fit == DurationFit::TooShort) {
        BadLine(text, line, "MAX_TIME must be a positive number of seconds (one sample at least)");
        v.reset();
    }
    if (!v) {
        v = 2.0f;
        printf("Setting MAX_TIME = 2.0 (default)\n");
    }
    // SetMaxTime also counts MaxLength in samples from FSample, which is why FSample is set first.
    SetMaxTime(*v);

    // Integer settings are refused (taken as absent) outside the range of
    // the field they go to: the switches and counts that the room keeps
    // unsigned take no negative value.
    auto integer = [&text, &settings, SIM](const char* key, double low, double high) -> std::optional<float> {
        size_t at = 0;
        std::optional<float> value = settings.Value(key, SIM, &at);
        // The bounds are open one past each end, so a fraction such as -0.5 passes with low 0 and
        // truncates to 0 in the casts below, while -1 is refused. A NaN, if one parses, fails both
        // tests and is refused.
        if (value && !((double)*value > low - 1.0 && (double)*value < high + 1.0)) {
            BadLine(text, at, (std::string("the value of ") + key + " is out of range").c_str());
            return std::nullopt;
        }
        return value;
    };
    const double intLow = -2147483648.0, intHigh = 2147483647.0, unsignedHigh = 4294967295.0;
    // absent is taken both for a missing key and for one refused as out of range.
    auto unsignedSetting = [&integer, unsignedHigh](const char* key, unsigned int absent) {
        const std::optional<float> value = integer(key, 0.0, unsignedHigh);
        return value ? (unsigned int)*value : absent;
    };

    v = integer("MAX_RAYTRAC_REF", intLow, intHigh);
    // -1 comes both from a missing key and from a file that writes -1; the note below is printed
    // in either case.
    MaxRayTracReflections = v ? (int)*v : -1;
    if (MaxRayTracReflections == -1) printf("Setting MAX_RAYTRAC_REF = -1 (default)\n");

    v = integer("ARTIFICIAL_TAIL", intLow, intHigh);
    if (!v) {
        ArtificialTailFlag = false;
        printf("Setting ARTIFICIAL_TAIL = 0 (default=OFF)\n");
    } else {
        // Any nonzero value, negative included, turns the tail on; the value is echoed truncated
        // to an integer.
        ArtificialTailFlag = *v != 0.0f;
        printf("ARTIFICIAL_TAIL = %d\n", (int)*v);
    }

    // A negative order, -1 as the file writes it, asks for the automatic one.
    v = integer("CLUSTER_ORDER", intLow, intHigh);
    // A missing value and any negative one, a fraction such as -0.5 included, both give -1.
    if (!v || *v < 0.0f) {
        ClusterOrderGlobal = -1;
        printf("CLUSTER_ORDER not defined!\nAutomatic value will be set during simulation.\n");
    } else {
        ClusterOrderGlobal = (int)*v;
    }

    v = settings.Value("MODAL_SIM", SIM);
    // Read without a range check: any nonzero number, negative included, turns the modal
    // simulation on.
    ModalFlag = v && *v != 0.0f;
    // Air absorption is always on here, whatever the file says.
    AirAbsorptionFlag = 1;
    HitFilesFlag = unsignedSetting("HIT_FILES", 0);
    SaveLateRaysFlag = unsignedSetting("SAVE_LATE_RAYS", 0);
    SaveDiffuseRaysFlag = unsignedSetting("SAVE_DIFFUSE_RAYS", 0);
    // Unlike the other saving switches, SAVE_LOST_RAYS defaults to on.
    SaveLostRays = unsignedSetting("SAVE_LOST_RAYS", 1);

    v = settings.Value("AURALIZATION", SIM);
    if (!v) {
        // A missing key turns auralization on; AddSourcesTxt passes the recording to each source
        // only when it is on, so the settings must be read before the sources.
        AuralizationFlag = true;
        printf("AURALIZATION flag not Defined!\n Please include AURALIZATION = 1 on config file.\n");
        printf("Setting AURALIZATION On (default)\n");
    } else {
        AuralizationFlag = *v != 0.0f;
    }

    v = settings.Value("SET_VOLUME", SIM, &line);
    if (v && !VolumeValid(*v)) {
        BadLine(text, line, "SET_VOLUME must be above 0 m3");
        v.reset();
    }
    // A valid volume is kept as given; GetExternalPlanes leaves Volume alone while ForceVolumeFlag
    // is set.
    if (v) {
        ForceVolumeFlag = 1;
        Volume = *v;
    } else {
        ForceVolumeFlag = 0;
    }

    v = integer("DIFFUSE_PROCESSING", 0.0, unsignedHigh);
    if (!v) {
        DiffuseProcessing = 0;
    } else {
        DiffuseProcessing = (unsigned int)*v;
        printf(DiffuseProcessing != 0 ? "Diffuse Processing is ON\n" : "Diffuse Processing is OFF\n");
    }

    // Read as text: a float would not hold every seed exactly.
    std::optional<std::string> seedText = settings.Text("TAIL_SEED", SIM, &line);
    double seed = 0.0;
    // The text must parse as a double, lie from 0 to 4294967295 and be whole. For example, "12.5"
    // and "-3" are refused, while "4294967295" is held exactly and accepted.
    if (seedText && !(ConfigParse(*seedText, seed) && seed >= 0.0 && seed <= 4294967295.0 && seed == std::floor(seed))) {
        BadLine(text, line, "TAIL_SEED must be a whole number from 0 to 4294967295");
        seedText.reset();
    }
    if (seedText) {
        TailSeed = (unsigned int)seed;
    } else {
        TailSeed = kDefaultTailSeed;
        printf("Setting TAIL_SEED = %u (default)\n", kDefaultTailSeed);
    }
    // Must come after every key has been read; earlier, read_ would be incomplete and lines still
    // to be read would be reported.
    settings.ReportUnreadLines();

    NumRays = 0;
    // For example, 20 degrees C gives 331.4 + 12 = 343.4 m/s.
    VSound = (float)(331.4 + 0.6 * Temperature);
    if (AirAbsorptionFlag)
        CalculateAirAbsCoefs((float)(Temperature + 273.15), (float)Pressure, (float)Humidity, NumBands, AirAbs);
    else
        for (unsigned int b = 0; b < NumBands; b++) AirAbs[b] = 0.0;
    // MaxLength stays as SetMaxTime counted it: counting it once more from
    // the time in seconds would lose a sample to rounding for many lengths.
    printf("========================================================\n");
}

// ---------------------------------------------------------------- materials
void TRoom::AddMaterialsTxt(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    size_t first, count;
    if (!HasSection(text, "MATERIALS", first, count)) return;
    // A name, one absorption per band and one scattering coefficient: 11 items with nine bands.
    const int NParam = (int)NumBands + 2;
    // Every line's count is checked before any material is built, so a wrong line ends the load
    // with the room's materials unchanged.
    for (size_t i = 0; i < count; i++) {
        if (ConfigLineIsBlankOrNote(text.lines[first + i])) continue;
        const int items = (int)ConfigSplit(text.lines[first + i]).size();
        if (items != NParam)
            LoadFailure("Line %d of %s: wrong number of parameters on %s section, line %d.\nShould be %d instead of %d "
                        "items.",
                        ConfigText::FileLine(first + i), text.path.c_str(), "MATERIALS", (int)i + 1, NParam, items);
    }
    Pending<TMaterial> added;
    for (size_t i = first; i < first + count; i++) {
        if (ConfigLineIsBlankOrNote(text.lines[i])) continue;
        std::vector<std::string> it = ConfigSplit(text.lines[i]);
        if (it.size() != (size_t)NParam) {
            BadLine(text, i, "wrong number of items");
            continue;
        }
        // A material already in the room keeps its values; the line is not read again.
        if (GetMaterialID(it[0].c_str()) >= 0) continue;  // present before this reader
        // Held by unique_ptr until it is handed over, so a refusal below frees it, and Pending
        // frees the materials read before it.
        std::unique_ptr<TMaterial> mat(new TMaterial(NumBands));
        mat->SetName(it[0].c_str());
        bool ok = true, negative = false;
        // Stops at the first item that does not parse; the sign is checked on the value as
        // written, before AbsorptionFromFile converts it.
        for (unsigned int b = 0; b < NumBands && ok; b++) {
            ok = ConfigParse(it[1 + b], mat->abs[b]);
            negative = negative || (ok && !TMaterial::AbsorptionValid(mat->abs[b]));
            mat->abs[b] = TMaterial::AbsorptionFromFile(mat->abs[b]);
        }
        float scattering = 0.0f;
        ok = ok && ConfigParse(it[1 + NumBands], scattering);
        // Each RefuseDefiningLine throws, so only the first failing check of a line is reported.
        if (!ok) RefuseDefiningLine(text, i, "a material coefficient is not a number");
        // A negative absorption would add energy at every reflection, a
        // scattering beyond 0..1 would send more (or less than none) of it
        // into the diffuse part.
        if (negative) RefuseDefiningLine(text, i, "an absorption coefficient is negative");
        if (!TMaterial::ScatteringValid(scattering))
            RefuseDefiningLine(text, i, "the scattering coefficient must be from 0 to 1");
        // One scattering coefficient serves every band.
        for (unsigned int b = 0; b < NumBands; b++) mat->dif[b] = scattering;
        // Runs after every band's absorption is set, since it averages them.
        mat->AverageAbsortion();
        added.items.push_back(mat.release());
    }
    // Only materials new to the room are appended, in file order, after the existing ones.
    AppendOwnedItems(material, NumMaterials, added);
}

// ---------------------------------------------------------------- plane layers
void TRoom::ReadPlaneLayersTxt(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    size_t first, count;
    if (!HasSection(text, "LAYERS::PLANE", first, count)) return;
    // One layer per line that is not blank or a note.
    std::vector<TPlaneLayer> layers;
    for (size_t i = 0; i < count; i++) {
        const std::string& line = text.lines[first + i];
        if (ConfigLineIsBlankOrNote(line)) continue;
        // The layer is added before its items are checked, so a line with a wrong count still
        // takes a place in the table, as a default-constructed layer.
        layers.emplace_back();
        TPlaneLayer& layer = layers.back();
        std::vector<std::string> it = ConfigSplit(line);
        const int items = (int)it.size();
        if (items != 2 && items != 5) {
            ErrorMessage("Line %d of %s: wrong number of parameters (%d) for LAYERS:PLANE section line %d",
                         ConfigText::FileLine(first + i), text.path.c_str(), items, (int)i + 1);
            continue;
        }
        // A two-item line takes this grey; a five-item line takes its own colour.
        int rgb[3] = {200, 200, 200};
        const char* why = nullptr;
        // A five-item line with a bad colour ends the load before the layer table changes.
        if (items == 5 && !ReadColour(it, 2, rgb, why)) RefuseDefiningLine(text, first + i, why);
        layer.SetLayerName(it[0].c_str());
        // GetMaterialID gives a negative ID for a name no material has; the fingerprint treats
        // such a layer as having no material.
        layer.MatID = GetMaterialID(it[1].c_str());
        layer.SetColor(rgb[0], rgb[1], rgb[2]);
    }
    // The new table is built in full before the old one is deleted; no lines give no table and a
    // count of 0.
    TPlaneLayer* table = layers.empty() ? nullptr : new TPlaneLayer[layers.size()];
    for (size_t l = 0; l < layers.size(); l++) table[l] = layers[l];
    DeletePlaneLayers();
    planeLayer = table;
    NumPlaneLayers = (unsigned int)layers.size();
}

void TRoom::AddPlaneLayersTxt(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    size_t first, count;
    if (!HasSection(text, "LAYERS::PLANE", first, count)) return;
    // With no layers yet, the full reader runs instead, and it also takes the colours.
    if (NumPlaneLayers == 0) {
        ReadPlaneLayersTxt(file);
        return;
    }
    std::vector<TPlaneLayer> added;
    for (size_t i = first; i < first + count; i++) {
        if (ConfigLineIsBlankOrNote(text.lines[i])) continue;
        std::vector<std::string> it = ConfigSplit(text.lines[i]);
        if (it.size() < 2) {
            BadLine(text, i, "a plane layer needs a name and a material");
            continue;
        }
        // The colour is not taken here, but a line that holds one holds a
        // valid one, whichever reader reads it first.
        int rgb[3];
        const char* why = nullptr;
        if (it.size() == 5 && !ReadColour(it, 2, rgb, why))
            RefuseDefiningLine(text, i, why);
        // A layer already in the room keeps its material and colour; AssociatePlaneLayersTxT, when
        // it runs, sets them from the file afterwards.
        if (FindPlaneLayer(it[0].c_str()) >= 0) continue;  // present before this reader
        TPlaneLayer layer(it[0].c_str());
        layer.MatID = GetMaterialID(it[1].c_str());
        added.push_back(layer);
    }
    if (added.empty()) return;
    // The old layers are copied ahead of the new ones, so the indices that planes hold stay valid.
    TPlaneLayer* next = new TPlaneLayer[NumPlaneLayers + added.size()];
    for (unsigned int l = 0; l < NumPlaneLayers; l++) next[l] = planeLayer[l];
    for (size_t k = 0; k < added.size(); k++) next[NumPlaneLayers + k] = added[k];
    delete[] planeLayer;
    planeLayer = next;
    NumPlaneLayers += (unsigned int)added.size();
}

void TRoom::ReadColorLayers(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    size_t first, count;
    // An absent section leaves every colour as it is.
    if (!text.Section("LAYERS::COLOR", first, count)) return;
    for (size_t i = first; i < first + count; i++) {
        if (ConfigLineIsBlankOrNote(text.lines[i])) continue;
        std::vector<std::string> it = ConfigSplit(text.lines[i]);
        int rgb[3];
        const char* why = nullptr;
        // Exactly a name and three integers: a five-item plane layer line would not do here.
        if (it.size() != 4) {
            BadLine(text, i, "a colour line holds a layer name and three integers");
            continue;
        }
        if (!ReadColour(it, 1, rgb, why)) {
            BadLine(text, i, why);
            continue;
        }
        int l = FindPlaneLayer(it[0].c_str());
        // A colour for a layer the room does not have is passed over without a message.
        if (l >= 0) planeLayer[l].SetColor(rgb[0], rgb[1], rgb[2]);
    }
}

void TRoom::AssociatePlaneLayersTxT(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    size_t first, count;
    if (!text.Section("LAYERS::PLANE", first, count)) return;
    // Every material is looked up before any layer changes, so that a missing
    // one leaves the layers as they were.
    struct Link {
        std::string layer;
        int material;
        bool coloured;
        int rgb[3];
    };
    std::vector<Link> links;
    for (size_t i = first; i < first + count; i++) {
        const std::string& line = text.lines[i];
        if (ConfigLineIsBlankOrNote(line)) continue;
        std::vector<std::string> it = ConfigSplit(line);
        const int items = (int)it.size();
        // Reported, but a line with at least two items is still used: for example, a three-item
        // line links its first two items and sets no colour.
        if (items != 2 && items != 5)
            ErrorMessage("Line %d of %s: wrong number of parameters (%d) for LAYER %s. (Should be 2 or 5).",
                         ConfigText::FileLine(i), text.path.c_str(), items, it.empty() ? "" : it[0].c_str());
        if (it.size() < 2) continue;
        Link link{it[0], -1, items == 5, {0, 0, 0}};
        const char* why = nullptr;
        if (link.coloured && !ReadColour(it, 2, link.rgb, why)) RefuseDefiningLine(text, i, why);
        // Every line's material is resolved in this first pass, before the second pass changes any
        // layer.
        link.material = RequireMaterial(it[1].c_str(), it[0].c_str());
        links.push_back(link);
    }
    for (const Link& link : links) {
        int l = FindPlaneLayer(link.layer.c_str());
        // Lines for layers the room does not have change nothing.
        if (l < 0) continue;
        if (link.coloured) planeLayer[l].SetColor(link.rgb[0], link.rgb[1], link.rgb[2]);
        // Overwrites the material set when the layer was read, so this step decides which material
        // each layer ends with.
        planeLayer[l].MatID = link.material;
    }
}

// ---------------------------------------------------------------- planes
// Reads the plane lines into new planes; a line whose vertex count is below 3
// or does not match its items is reported and passed over. usedCount (one per
// plane layer) counts the planes read per layer. TLoadError for a plane whose
// layer does not exist.
bool TRoom::ReadPlaneLines(const ConfigText& text, TPlane**& planes, unsigned int& n, unsigned int* usedCount) {
    size_t first, count;
    planes = nullptr;
    n = 0;
    // False only when the section is absent or empty; planes and n were set to empty beforehand.
    if (!text.Section("PLANES", first, count) || count == 0) return false;
    Pending<TPlane> read;
    for (size_t i = 0; i < count; i++) {
        size_t index = first + i;
        if (ConfigLineIsBlankOrNote(text.lines[index])) continue;
        std::vector<std::string> it = ConfigSplit(text.lines[index]);
        int N = 0;
        if (it.empty() || !ConfigParse(it[0], N) || N < 3) {
            BadLine(text, index, "a plane needs a vertex count of at least 3");
            continue;
        }
        // A vertex count, three coordinates per vertex and the layer name: for example, N = 4
        // needs 14 items.
        if (it.size() != (size_t)N * 3 + 2) {
            BadLine(text, index, "the vertex count does not match the coordinates of the line");
            continue;
        }
        std::vector<double> c((size_t)N * 3);
        bool ok = true;
        for (size_t k = 0; k < c.size() && ok; k++) ok = ConfigParse(it[1 + k], c[k]);
        if (!ok) {
            BadLine(text, index, "a plane coordinate is not a number");
            continue;
        }
        if (!std::all_of(c.begin(), c.end(), CoordinateInRange)) {
            BadLine(text, index, kFarCoordinate);
            continue;
        }
        const std::string& layerName = it.back();
        int l = FindPlaneLayer(layerName.c_str());
        // Ends the load; the planes read so far are freed by the Pending.
        if (l < 0)
            LoadFailure("Line %d of %s: A Layer associada ao plano %d (%s) não está na lista de layers de planos.\n",
                        ConfigText::FileLine(index), text.path.c_str(), (int)i + 1, layerName.c_str());
        TPlane* p = new TPlane(N);
        // Owned by the Pending at once, so a throw on a later line frees this plane too.
        read.items.push_back(p);
        for (int v = 0; v < N; v++) p->SetVertex((unsigned int)v, c[3 * v], c[3 * v + 1], c[3 * v + 2]);
        p->LayerID = l;
        // usedCount is indexed by layer, so the caller must size it to NumPlaneLayers.
        usedCount[l]++;
        // A carriage return keeps the progress on one line; the callers end it with a newline.
        printf("\rreading plane %d         ", (int)i + 1);
        // The vertices are all set before the checks, the normal and the tessellation are
        // computed.
        p->CheckForErrors();
        p->CalcNormal();
        p->Tecelagem();
    }
    // Lines passed over lower n below the section's count.
    n = read.size();
    if (n > 0) {
        planes = new TPlane*[n];
        for (unsigned int k = 0; k < n; k++) planes[k] = read.items[k];
        read.release();
    }
    return true;
}

void TRoom::ReadPlanesTxt(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    size_t first, count;
    if (!HasSection(text, "PLANES", first, count)) return;
    // Planes refer to layers by index, so the layers must be in the room first.
    if (NumPlaneLayers == 0)
        LoadFailure("Erro de programação: é preciso carregar as layer dos planos ANTES de carregar os planos.\n");
    std::vector<unsigned int> used(NumPlaneLayers, 0);
    TPlane** planes;
    unsigned int n;
    // The section's presence was checked above, so the return value adds nothing here.
    ReadPlaneLines(text, planes, n, used.data());
    // The old planes go only after the new ones have been read, so a refused line leaves them in
    // place.
    DeletePlanes();
    plane = planes;
    NumPlanes = n;
    std::string unused;
    for (unsigned int l = 0; l < NumPlaneLayers; l++) {
        if (used[l] > 0) {
            // A used layer adds this file's planes to its count; an unused one is reset to 0.
            planeLayer[l].NumPlanes += used[l];
        } else {
            unused += planeLayer[l].nome + "\n";
            planeLayer[l].NumPlanes = 0;
        }
    }
    printf("\n");  // ends the progress line
    TellUnusedLayers("LAYER(S) NOT USED:\n", unused);
}

void TRoom::AddPlanesTxT(const char* file) {
    ConfigText own;
    const ConfigText* held = HeldText(file);
    // Unlike ProjectText, a file that cannot be opened is only reported: nothing is thrown and the
    // planes stay as they are.
    if (!held && !own.Load(file)) {
        ErrorMessage("Cannot open %s for reading\n", file);
        return;
    }
    const ConfigText& text = held ? *held : own;
    // With no planes yet, the full reader runs instead and replaces them.
    if (NumPlanes == 0) {
        ReadPlanesTxt(file);
        return;
    }
    size_t first, count;
    if (!text.Section("PLANES", first, count) || count == 0) return;
    std::vector<unsigned int> used(NumPlaneLayers, 0);
    TPlane** planes;
    unsigned int n;
    ReadPlaneLines(text, planes, n, used.data());
    Pending<TPlane> added;
    // The planes move to a Pending and only their pointer array is freed, so a failure in the
    // append still frees them.
    for (unsigned int k = 0; k < n; k++) added.items.push_back(planes[k]);
    delete[] planes;
    AppendOwnedItems(plane, NumPlanes, added);
    std::string unused;
    for (unsigned int l = 0; l < NumPlaneLayers; l++) {
        // Unused layers keep the count they had.
        if (used[l] > 0)
            planeLayer[l].NumPlanes += used[l];
        else
            unused += planeLayer[l].nome + "\n";
    }
    printf("\n");  // ends the progress line
    TellUnusedLayers("LAYER(S) NOT USED:\n", unused);
}

void TRoom::ReadPlanesTxtFrontBack(const char* file) {
    if (NumPlaneLayers == 0)
        LoadFailure("Erro de programação: é preciso carregar as layer dos planos ANTES de carregar os planos.\n");
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    std::vector<unsigned int> used(NumPlaneLayers, 0);
    TPlane** planes;
    unsigned int n;
    // An absent PLANES section gives n = 0, and the room is then left with no planes.
    ReadPlaneLines(text, planes, n, used.data());
    std::string unused;
    for (unsigned int l = 0; l < NumPlaneLayers; l++)
        if (used[l] == 0) unused += planeLayer[l].nome + "\n";
    TellUnusedLayers("LAYER(S) NOT USED:\n", unused);
    // Each plane read has a twin with its vertices in reverse order; plane i and plane n + i are
    // the two sides of one surface.
    TPlane** both = n > 0 ? new TPlane*[2 * n] : nullptr;
    for (unsigned int i = 0; i < n; i++) {
        both[i] = planes[i];
        // The twin is built from the plane read and is then re-checked, with its normal and
        // tessellation computed anew for the reversed order.
        TPlane* back = new TPlane(planes[i]);
        back->InvertSequence();
        back->CheckForErrors();
        back->CalcNormal();
        back->Tecelagem();
        both[n + i] = back;
    }
    delete[] planes;
    DeletePlanes();
    plane = both;
    NumPlanes = 2 * n;
}

// ---------------------------------------------------------------- directivities and layers
void TRoom::AddDirectivitiesTxt(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    std::vector<std::string> names;
    // Keeps the names distinct in the order first seen.
    auto note = [&names](const std::string& name) {
        for (const std::string& known : names)
            if (known == name) return;
        names.push_back(name);
    };
    size_t first, count;
    if (text.Section("LAYERS::SOURCE", first, count)) {
        for (size_t i = first; i < first + count; i++) {
            if (ConfigLineIsBlankOrNote(text.lines[i])) continue;
            std::vector<std::string> it = ConfigSplit(text.lines[i]);
            // A source layer line holds a name, a directivity name and one level per band; any
            // other count is reported here, and AddSourceLayersTxt then passes the line over.
            if (it.size() == (size_t)NumBands + 2)
                note(it[1]);
            else
                ErrorMessage("Line %d of %s: wrong number of parameters (%d) for SOURCE LAYER %s",
                             ConfigText::FileLine(i), text.path.c_str(), (int)it.size(),
                             it.empty() ? "" : it[0].c_str());
        }
    }
    if (text.Section("LAYERS::RECEIVER", first, count)) {
        for (size_t i = first; i < first + count; i++) {
            if (ConfigLineIsBlankOrNote(text.lines[i])) continue;
            std::vector<std::string> it = ConfigSplit(text.lines[i]);
            // Receiver layer lines with another count are reported by AddReceiverLayersTxt.
            if (it.size() == 2) note(it[1]);
        }
    }
    // A DAFF file that the directivity could not use ends the load before
    // anything is added, with the message and status of the refusal.
    for (const std::string& name : names) {
        const std::string daff = DirectivityFile(name.c_str());
        std::string problem;
        int status = 1;
        // Only a name with a file that is not yet loaded as a directivity is checked; status
        // defaults to 1 for the exception.
        if (!daff.empty() && GetDirectivityID(name.c_str()) < 0 &&
            !TDirectivity::CheckDAFFFile(daff.c_str(), NumBands, problem, &status)) {
            ErrorMessage("%s", problem.c_str());
            throw TLoadError(problem, status);
        }
    }
    // Every file has passed its check before the first directivity is added.
    for (const std::string& name : names) AddDirectivity(name.c_str());
}

void TRoom::AddSourceLayersTxt(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    size_t first, count;
    if (!HasSection(text, "LAYERS::SOURCE", first, count)) return;
    Pending<TSourceLayer> added;
    for (size_t i = first; i < first + count; i++) {
        if (ConfigLineIsBlankOrNote(text.lines[i])) continue;
        std::vector<std::string> it = ConfigSplit(text.lines[i]);
        const int items = (int)it.size();
        if (items != (int)NumBands + 2) {
            // Reported by the directivity pass; the line is not used.
            printf("Source layer line %d skipped: %d items instead of %d.\n", ConfigText::FileLine(i), items,
                   (int)NumBands + 2);
            continue;
        }
        // A layer already in the room keeps its levels and directivity.
        if (FindSourceLayer(it[0].c_str()) >= 0) continue;  // present before this reader
        std::unique_ptr<TSourceLayer> layer(new TSourceLayer(NumBands));
        layer->SetLayerName(it[0].c_str());
        bool ok = true, inRange = true;
        // Stops at the first level that does not parse; inRange looks only at levels that parsed.
        for (unsigned int b = 0; b < NumBands && ok; b++) {
            float level;
            ok = ConfigParse(it[2 + b], level);
            inRange = inRange && (!ok || BandLevelInRange(level));
            if (ok) layer->spectrum[b] = TSourceLayer::GainOfLevel(level);
        }
        // A level that is not a number is reported before one out of range, since the first
        // refusal throws.
        if (!ok) RefuseDefiningLine(text, i, "a source layer level is not a number");
        if (!inRange) RefuseDefiningLine(text, i, kBandLevelRange);
        int dirID = ResolveDirectivity(it[1].c_str());  // may grow the table
        // The pointer is taken after ResolveDirectivity, once any growth of the table is done.
        layer->SetDirPattern(directivity[dirID]);
        added.items.push_back(layer.release());
    }
    AppendOwnedItems(sourceLayer, NumSourceLayers, added);
}

void TRoom::AddReceiverLayersTxt(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    size_t first, count;
    if (!HasSection(text, "LAYERS::RECEIVER", first, count)) return;
    Pending<TReceiverLayer> added;
    for (size_t i = 0; i < count; i++) {
        if (ConfigLineIsBlankOrNote(text.lines[first + i])) continue;
        std::vector<std::string> it = ConfigSplit(text.lines[first + i]);
        // A name and a directivity name; any other count is reported and the line passed over.
        if (it.size() != 2) {
            ErrorMessage("Line %d of %s: wrong number of parameters (%d) for LAYERS:RECEIVER section line %d.\n"
                         "Should be 2 items.",
                         ConfigText::FileLine(first + i), text.path.c_str(), (int)it.size(), (int)i + 1);
            continue;
        }
        if (FindReceiverLayer(it[0].c_str()) >= 0) continue;  // present before this reader
        int dirID = ResolveDirectivity(it[1].c_str());  // may grow the table
        TDirectivity* dir = directivity[dirID];
        // The layer takes the directivity by pointer from the table as it stands after
        // ResolveDirectivity.
        added.items.push_back(new TReceiverLayer(it[0].c_str(), dir));
    }
    AppendOwnedItems(receiverLayer, NumReceiverLayers, added);
}

// ---------------------------------------------------------------- sources and receivers
void TRoom::RefuseElementLine(const ConfigText& text, size_t index, const char* why) {
    // A null reason records the line without a message.
    if (why != nullptr) BadLine(text, index, why);
    // The list collects refused lines across calls; nothing here clears it.
    RefusedElementLines.push_back("line " + std::to_string(ConfigText::FileLine(index)) + " of " + text.path);
}

void TRoom::AddSourcesTxt(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    size_t first, count;
    if (!HasSection(text, "SOURCES", first, count)) return;
    Pending<TSource> added;
    for (size_t i = 0; i < count; i++) {
        size_t index = first + i;
        if (ConfigLineIsBlankOrNote(text.lines[index])) continue;
        std::vector<std::string> it = ConfigSplit(text.lines[index]);
        const size_t items = it.size();
        // x, y, z, ray count, azimuth, elevation, level and layer name, with an optional
        // recording; a wrong count ends the load, while a bad value refuses only its line.
        if (items != 8 && items != 9)
            LoadFailure("Line %d of %s: wrong number of parameters reading source %d!\nClick OK to exit.",
                        ConfigText::FileLine(index), file, (int)i + 1);
        double x, y, z;
        long rays;
        float azim, elev, spl;
        if (!(ConfigParse(it[0], x) && ConfigParse(it[1], y) && ConfigParse(it[2], z) && ConfigParse(it[3], rays) &&
              ConfigParse(it[4], azim) && ConfigParse(it[5], elev) && ConfigParse(it[6], spl))) {
            RefuseElementLine(text, index, "a source value is not a number");
            continue;
        }
        // For example, 0 or -5 rays refuse the line; the upper bound is the largest unsigned int.
        if (rays <= 0 || rays > 4294967295L) {
            RefuseElementLine(text, index, "the ray count must be a positive integer");
            continue;
        }
        if (!(CoordinateInRange(x) && CoordinateInRange(y) && CoordinateInRange(z))) {
            RefuseElementLine(text, index, kFarCoordinate);
            continue;
        }
        if (!SourceLevelInRange(spl)) {
            RefuseElementLine(text, index, kSourceLevelRange);
            continue;
        }
        const std::string& layerName = it[7];
        // Without a ninth item the source has no recording.
        const std::string item = items == 9 ? it[8] : std::string("NONE");
        int layer = FindSourceLayer(layerName.c_str());
        if (layer < 0)
            LoadFailure("Line %d of %s: Layer [%s] associated to source [%d] is not defined in <LAYERS:SOURCE> section",
                        ConfigText::FileLine(index), file, layerName.c_str(), (int)i + 1);
        std::string soundPath = "NONE";
        // Any item containing NONE means no recording. An absolute item stands as written, since
        // std::filesystem's operator/ with an absolute right side replaces the folder.
        if (item.find("NONE") == std::string::npos)
            soundPath = (std::filesystem::path(ProjectFolder) / item).string();
        // Without auralization the recording is neither checked nor used, but
        // the project keeps its name.
        TSource* src = new TSource(TPoint3D::Make(x, y, z), SPL2Power(spl), layer, (unsigned int)rays, elev, azim,
                                   NumBands, AuralizationFlag ? soundPath.c_str() : "NONE", FSample);
        added.items.push_back(src);
        // The project keeps the recording's path even when auralization is off.
        src->NamedSoundFile = soundPath;
        src->SetDirectivity(DirectivityFor(sourceLayer[layer]->GetDirectivity()));
    }
    AppendOwnedItems(source, NumSources, added);
    // The sources are renumbered after every append, so the new ones follow the existing ones.
    RenumberSources();
}

void TRoom::AddReceiversTxt(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    size_t first, count;
    if (!HasSection(text, "RECEIVERS", first, count)) return;
    Pending<TReceiver> added;
    for (size_t i = 0; i < count; i++) {
        size_t index = first + i;
        if (ConfigLineIsBlankOrNote(text.lines[index])) continue;
        std::vector<std::string> it = ConfigSplit(text.lines[index]);
        // x, y, z, radius, azimuth and layer name; a line with another count is recorded as
        // refused, without a message.
        if (it.size() != 6) {
            RefuseElementLine(text, index);
            continue;
        }
        double x, y, z, radius, azim;
        if (!(ConfigParse(it[0], x) && ConfigParse(it[1], y) && ConfigParse(it[2], z) && ConfigParse(it[3], radius) &&
              ConfigParse(it[4], azim))) {
            RefuseElementLine(text, index, "a receiver value is not a number");
            continue;
        }
        if (!(CoordinateInRange(x) && CoordinateInRange(y) && CoordinateInRange(z))) {
            RefuseElementLine(text, index, kFarCoordinate);
            continue;
        }
        int layer = FindReceiverLayer(it[5].c_str());
        if (layer < 0)
            LoadFailure("Line %d of %s: Layer [%s] associated to receiver [%d] not defined in <LAYERS:RECEIVER> "
                        "section",
                        ConfigText::FileLine(index), file, it[5].c_str(), (int)i + 1);
        TReceiver* rec = new TReceiver(TPoint3D::Make(x, y, z), radius, azim, layer);
        added.items.push_back(rec);
        // The receiver may hold a radius other than the file's; the message shows the value
        // written and the one kept.
        if (rec->Radius != radius) {
            // Numbered as the room will number it.
            const std::string what = "Receiver " + std::to_string(NumReceivers + added.items.size()) + " radius";
            printf("%s\n", utilLimitedText(what.c_str(), it[3].c_str(), rec->Radius, TReceiver::RadiusRange().c_str())
                                .c_str());
        }
        rec->SetDirectivity(DirectivityFor(receiverLayer[layer]->GetDirectivity()));
    }
    AppendOwnedItems(receiver, NumReceivers, added);
    // The receivers are renumbered after the append, as the sources are.
    RenumberReceivers();
}

// ---------------------------------------------------------------- load sequence
void TRoom::ReadNotesTxt(const char* file) {
    ConfigText own;
    const ConfigText& text = ProjectText(file, own);
    // Cleared first, so a file's notes replace any earlier ones.
    Notes.clear();
    for (const std::string& line : text.lines) {
        // A section begins at a tag line such as "<ENVIRONMENT>".
        const size_t open = line.find_first_not_of(" \t");
        // Only a line whose first non-blank character is '<' and that holds a '>' ends the notes;
        // "a < b" is kept as a note.
        if (open != std::string::npos && line[open] == '<' && line.find('>', open) != std::string::npos) return;
        Notes.push_back(line);
    }
    // A file with no section tag at all leaves no notes.
    Notes.clear();
}

namespace {

// One reader (or one step between readers) of a load.
enum class LoadStep {
    Paths,
    Settings,
    Materials,
    PlaneLayers,
    // Read anew and replacing the room's layers, where PlaneLayers adds to them.
    PlaneLayersReplaced,
    Colours,
    Association,
    Planes,
    // Read anew and replacing the room's planes, where Planes adds to them.
    PlanesReplaced,
    ExternalPlanes,
    Directivities,
    PrintDirectivities,
    SourceLayers,
    Sources,
    ReceiverLayers,
    Receivers,
    Notes,
};

// The steps of each kind of load, in the order that the readers' dependencies
// ask for: plane layers before their association with materials and before
// the planes, directivities before the layers that name them, layers before
// their elements.
const std::vector<LoadStep>& StepsOf(TRoom::LoadParts parts) {
    using S = LoadStep;
    // Finds no external planes and prints no directivities.
    static const std::vector<S> whole = {S::Paths,        S::Settings,    S::Materials,      S::PlaneLayers,
                                         S::Colours,      S::Association, S::Planes,         S::Directivities,
                                         S::SourceLayers, S::Sources,     S::ReceiverLayers, S::Receivers};
    // The same as whole, with external planes found as soon as the planes are in, and the
    // directivities printed once read.
    static const std::vector<S> statistics = {
        S::Paths,        S::Settings, S::Materials,      S::PlaneLayers,   S::Colours,
        S::Association,  S::Planes,   S::ExternalPlanes, S::Directivities, S::PrintDirectivities,
        S::SourceLayers, S::Sources,  S::ReceiverLayers, S::Receivers};
    // Takes no separate colour lines.
    static const std::vector<S> replay = {S::Paths,       S::Settings,       S::Materials,     S::PlaneLayers,
                                          S::Association, S::Planes,         S::Directivities, S::SourceLayers,
                                          S::Sources,     S::ReceiverLayers, S::Receivers};
    // Colours come after the association, so a colour line wins over the colour of a layer line;
    // the notes are read last.
    static const std::vector<S> desktop = {
        S::Paths,        S::Settings,       S::Materials, S::PlaneLayers, S::Association, S::Planes, S::Directivities,
        S::SourceLayers, S::ReceiverLayers, S::Sources,   S::Receivers,   S::Colours,     S::Notes};
    // Settings and paths are not read again. Directivities come before both kinds of layers, and
    // each kind of layer before its elements; with no Association step, added layers keep the
    // materials their reader gave them.
    static const std::vector<S> append = {S::Materials,      S::PlaneLayers, S::Planes,       S::Directivities,
                                          S::ReceiverLayers, S::Receivers,   S::SourceLayers, S::Sources};
    // There is no Directivities step; the layer readers resolve the directivity names they hold.
    static const std::vector<S> replacing = {
        S::Paths,          S::Settings,     S::Materials, S::PlaneLayersReplaced, S::Association, S::PlanesReplaced,
        S::ExternalPlanes, S::SourceLayers, S::Sources,   S::ReceiverLayers,      S::Receivers};
    // Without receiver layers, every receiver must name a layer already in the room, or
    // AddReceiversTxt ends the load.
    static const std::vector<S> replacingWithoutReceiverLayers = {
        S::Paths,       S::Settings,       S::Materials,      S::PlaneLayersReplaced,
        S::Association, S::PlanesReplaced, S::ExternalPlanes, S::SourceLayers,
        S::Sources,     S::Receivers};
    static const std::vector<S> settings = {S::Paths, S::Settings};
    switch (parts) {
        case TRoom::LoadParts::Settings:
            return settings;
        case TRoom::LoadParts::Statistics:
            return statistics;
        case TRoom::LoadParts::Replay:
            return replay;
        case TRoom::LoadParts::Desktop:
            return desktop;
        case TRoom::LoadParts::AppendImported:
            return append;
        case TRoom::LoadParts::Replacing:
            return replacing;
        case TRoom::LoadParts::ReplacingWithoutReceiverLayers:
            return replacingWithoutReceiverLayers;
        case TRoom::LoadParts::Whole:
            // Whole, and any value not listed, gets the whole sequence.
            break;
    }
    return whole;
}

}  // namespace

void TRoom::Load(const char* file, LoadParts parts) {
    // A text that the caller holds for this file stays held after the load.
    std::optional<ProjectTextHold> hold;
    // A hold is made only when no text is held for this exact file name; a hold already set for it
    // is left to whoever made it.
    if (!heldText || !file || heldText->file != file) hold.emplace(*this, file);
    // The steps run in order; a TLoadError from any of them stops the rest and leaves the room as
    // the earlier steps left it.
    for (const LoadStep step : StepsOf(parts)) {
        switch (step) {
            case LoadStep::Paths:
                PathSetup(file);
                break;
            case LoadStep::Settings:
                EnviromentSetupTXT(file);
                break;
            case LoadStep::Materials:
                AddMaterialsTxt(file);
                break;
            case LoadStep::PlaneLayers:
                AddPlaneLayersTxt(file);
                break;
            case LoadStep::PlaneLayersReplaced:
                ReadPlaneLayersTxt(file);
                break;
            case LoadStep::Colours:
                ReadColorLayers(file);
                break;
            case LoadStep::Association:
                AssociatePlaneLayersTxT(file);
                break;
            case LoadStep::Planes:
                AddPlanesTxT(file);
                break;
            case LoadStep::PlanesReplaced:
                ReadPlanesTxt(file);
                break;
            case LoadStep::ExternalPlanes:
                GetExternalPlanes();
                break;
            case LoadStep::Directivities:
                AddDirectivitiesTxt(file);
                break;
            case LoadStep::PrintDirectivities:
                PrintDirectivities();
                break;
            case LoadStep::SourceLayers:
                AddSourceLayersTxt(file);
                break;
            case LoadStep::Sources:
                AddSourcesTxt(file);
                break;
            case LoadStep::ReceiverLayers:
                AddReceiverLayersTxt(file);
                break;
            case LoadStep::Receivers:
                AddReceiversTxt(file);
                break;
            case LoadStep::Notes:
                ReadNotesTxt(file);
                break;
        }
    }
}

void TRoom::LoadFromTxtFile(const char* file, bool withReceiverLayers) {
    // Both choices replace the plane layers and planes and find the external planes; the flag
    // decides only whether receiver layers are read.
    Load(file, withReceiverLayers ? LoadParts::Replacing : LoadParts::ReplacingWithoutReceiverLayers);
}
