#include "ConfigText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>

#include "util.h"

bool ConfigText::Load(const char* file) {
    path = file ? file : "";
    lines.clear();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;  // it would read as an empty file
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    LoadFrom(f);
    fclose(f);
    return true;
}

void ConfigText::LoadFrom(FILE* fid) {
    std::string line;
    while (utilReadLine(fid, line)) lines.push_back(line);
}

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

int ConfigItemCount(const std::string& line) { return utilGetNumLineItems(line) + 1; }

std::vector<std::string> ConfigSplit(const std::string& line) {
    std::vector<std::string> items;
    size_t i = 0, n = line.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (i < n) {
        while (i < n && blank(line[i])) i++;
        size_t b = i;
        while (i < n && !blank(line[i])) i++;
        if (i > b) items.push_back(line.substr(b, i - b));
    }
    return items;
}

bool ConfigParse(const std::string& item, double& value) {
    const char* b = item.data();
    const char* e = b + item.size();
    if (b != e && *b == '+') b++;
    if (b == e) return false;
    double v = 0.0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ConfigParse(const std::string& item, float& value) {
    double v;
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
    if (!ConfigParse(item, v) || v < INT_MIN || v > INT_MAX) return false;
    value = (int)v;
    return true;
}
