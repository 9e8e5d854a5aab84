/*
 * Splits text into lines at each '\n'; any '\r' stays part of its line.
 */
#ifndef ORVEX_TEST_TEXTLINES_H
#define ORVEX_TEST_TEXTLINES_H

#include <string>
#include <vector>

// The lines of a text, without their line ends.
inline std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        // Stepping past the '\n' means a trailing line end adds no empty last line: "a\nb\n" gives
        // two lines, and "" gives none.
        start = end + 1;
    }
    return out;
}

#endif
