/*
 * Reads a text configuration file into memory as a vector of lines and finds a tagged section
 * among those lines. It also splits a line into blank-separated items, parses items strictly as
 * numbers, and writes numbers as text that parses back to the same value. Load records the path
 * and fills the lines through LoadFrom, and Section then indexes those lines. Each number writer
 * first tries a printf-formatted text, then searches through decimals, significant digits, the
 * shortest form and nearby values until one parses back exactly.
 */
#include "ConfigText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "util.h"

bool ConfigText::Load(const char* file) {
    // A null name gives an empty path. The lines are cleared before any early return, so a failed
    // Load leaves no lines from an earlier file.
    path = file ? file : "";
    lines.clear();
    std::error_code ec;
    // The error_code overload does not throw: if the check itself fails it returns false, and
    // fopen then decides.
    if (std::filesystem::is_directory(path, ec)) return false;  // it would read as an empty file
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    LoadFrom(f);
    fclose(f);
    return true;
}

void ConfigText::LoadFrom(FILE* fid) {
    // In blocks: the lines of utilReadLine (a '\n' ends a line, one '\r'
    // before it is dropped, a last line needs no end), without reading a
    // character at a time.
    std::string line;
    bool open = false;  // characters read since the last line end
    // The file is read 64 KiB at a time, and a line may span any number of blocks.
    std::vector<char> block(1 << 16);
    size_t got;
    while ((got = fread(block.data(), 1, block.size(), fid)) > 0) {
        const char* p = block.data();
        const char* end = p + got;
        while (p < end) {
            const char* nl = static_cast<const char*>(memchr(p, '\n', (size_t)(end - p)));
            if (!nl) {
                // With no newline left in this block, the rest is kept in line and joined with the
                // next block's text; open marks that characters are pending.
                line.append(p, end);
                open = true;
                break;
            }
            line.append(p, nl);
            // The '\r' test runs on the assembled line, so a "\r\n" split across two blocks is
            // still handled.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            // A moved-from string is only valid but unspecified, so it is cleared before it
            // collects the next line.
            line.clear();
            open = false;
            p = nl + 1;
        }
    }
    // A final line without '\n' is still kept: "a\nb" gives "a" and "b", "a\n" gives only "a", and
    // an empty file gives no lines.
    if (open) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
}

// The tags are searched as substrings anywhere in a line. The first line holding the open tag
// wins, and the section starts on the line after it. Count runs up to the first later line holding
// the close tag, or to the end if there is none. Example: lines "<X>", "1", "2", "</X>" give first
// 1 and count 2. A close tag on the open tag's own line is not seen.
bool ConfigText::Section(const char* name, size_t& first, size_t& count) const {
    std::string open = std::string("<") + name + ">";
    std::string close = std::string("</") + name + ">";
    size_t i = 0;
    while (i < lines.size() && lines[i].find(open) == std::string::npos) i++;
    if (i == lines.size()) {
        first = count = 0;
        return false;
    }
    first = i + 1;
    size_t j = first;
    while (j < lines.size() && lines[j].find(close) == std::string::npos) j++;
    count = j - first;
    return true;
}

bool ConfigLineIsBlankOrNote(const std::string& line) {
    const size_t at = line.find_first_not_of(" \t");
    // A line is blank or a note when it has only spaces and tabs, or when its first other
    // character is '#'.
    return at == std::string::npos || line[at] == '#';
}

std::vector<std::string> ConfigSplit(const std::string& line) {
    std::vector<std::string> items;
    size_t i = 0, n = line.size();
    // The same six characters that isspace accepts in the C locale.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (i < n) {
        while (i < n && blank(line[i])) i++;
        size_t b = i;
        while (i < n && !blank(line[i])) i++;
        // The test stops trailing blanks from adding an empty item, so "  a  b " gives "a" and
        // "b".
        if (i > b) items.push_back(line.substr(b, i - b));
    }
    return items;
}

bool ConfigParse(const std::string& item, double& value) {
    const char* b = item.data();
    const char* e = b + item.size();
    // std::from_chars takes no leading '+', so one is skipped here.
    if (b != e && *b == '+') b++;
    // An empty item, or a lone "+", is refused.
    if (b == e) return false;
    double v = 0.0;
    auto r = std::from_chars(b, e, v);
    // The whole item must be consumed, so "1.5x" is refused. A value out of range such as "1e999",
    // or a text such as "inf" or "nan", is refused as well.
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ConfigParse(const std::string& item, float& value) {
    double v;
    // Values beyond 3.4e38 in magnitude are refused before the narrowing cast.
    if (!ConfigParse(item, v) || std::fabs(v) > 3.4e38) return false;
    value = (float)v;
    return true;
}

bool ConfigParse(const std::string& item, long& value) {
    const char* b = item.data();
    const char* e = b + item.size();
    if (b != e && *b == '+') b++;
    if (b == e) return false;
    long v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) return false;
    value = v;
    return true;
}

bool ConfigParse(const std::string& item, int& value) {
    long v;
    // Values that fit a long but not an int are refused rather than truncated.
    if (!ConfigParse(item, v) || v < INT_MIN || v > INT_MAX) return false;
    value = (int)v;
    return true;
}

// ---------------------------------------------------------------- writing numbers
std::string ConfigFormat(const char* format, double value) {
    // Output longer than 127 characters is cut off by snprintf.
    char text[128];
    snprintf(text, sizeof text, format, value);
    return text;
}

namespace {

template <class T>
std::string Shortest(T value) {
    char text[64];
    // std::to_chars with no format gives the shortest text that from_chars reads back to the
    // identical value.
    auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

template <class T>
std::string NumberText(const std::string& preferred, T exact, const ConfigReadsBack& readsBack) {
    // The preferred text is kept whenever it already reads back, and also for infinities and NaN,
    // for which no search is made.
    if (readsBack(preferred)) return preferred;
    if (!std::isfinite(exact)) return preferred;
    // The fewest decimals, else the fewest significant digits, of the value
    // that read back.
    char text[512];
    // Example: for 0.1f read back as a float, "%.0f" gives "0" and fails, and "%.1f" gives "0.1".
    // That parses to the double 0.1, which narrows to 0.1f, so "0.1" is returned.
    for (int decimals = 0; decimals <= 17; decimals++) {
        snprintf(text, sizeof text, "%.*f", decimals, (double)exact);
        if (readsBack(text)) return text;
    }
    // Very small or very large values, such as 1e-20, are lost by 17 fixed decimals, so
    // significant-digit forms are tried next.
    for (int digits = 1; digits <= std::numeric_limits<T>::max_digits10; digits++) {
        snprintf(text, sizeof text, "%.*g", digits, (double)exact);
        if (readsBack(text)) return text;
    }
    const std::string shortest = Shortest(exact);
    if (readsBack(shortest)) return shortest;
    // A reader that converts the number further (a level into a gain, a time
    // into samples) may need a neighbour of the value.
    T up = exact, down = exact;
    // Up to 16 steps of one representable value each way are tried, up before down at each step.
    for (int step = 0; step < 16; step++) {
        up = std::nextafter(up, std::numeric_limits<T>::infinity());
        down = std::nextafter(down, -std::numeric_limits<T>::infinity());
        for (T candidate : {up, down}) {
            if (!std::isfinite(candidate)) continue;
            std::string text = Shortest(candidate);
            if (readsBack(text)) return text;
        }
    }
    // If nothing reads back, the preferred text is returned as it was.
    return preferred;
}

}  // namespace

std::string ConfigNumberText(const std::string& preferred, float exact, const ConfigReadsBack& readsBack) {
    return NumberText(preferred, exact, readsBack);
}

std::string ConfigNumberText(const std::string& preferred, double exact, const ConfigReadsBack& readsBack) {
    return NumberText(preferred, exact, readsBack);
}

std::string ConfigFloatText(const char* format, float value) {
    // The check parses as a double, narrows to float and compares, which is the same path a float
    // reader takes.
    return ConfigNumberText(ConfigFormat(format, value), value, [value](const std::string& text) {
        float v;
        return ConfigParse(text, v) && v == value;
    });
}

std::string ConfigDoubleText(const char* format, double value) {
    return ConfigNumberText(ConfigFormat(format, value), value, [value](const std::string& text) {
        double v;
        return ConfigParse(text, v) && v == value;
    });
}
