#ifndef ORVEX_CONFIGTEXT_H
#define ORVEX_CONFIGTEXT_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The lines of a project configuration file, read whole (CR LF or LF line
// ends, lines of any length), with the section lookups the readers share.
class ConfigText {
public:
    std::string path;
    std::vector<std::string> lines;  // without their line ends

    // Reads the whole file; false when it cannot be opened or is a folder.
    bool Load(const char* file);
    // Reads the lines from the current position of fid to its end.
    void LoadFrom(FILE* fid);
    // The lines between the first line that contains "<name>" and the next
    // line that contains "</name>" (the end of the text when it has none):
    // first is the index of the first of them. False when the section is missing.
    bool Section(const char* name, size_t& first, size_t& count) const;
    // 1-based line number of line index in the file.
    static int FileLine(size_t index) { return (int)index + 1; }
};

// A line that holds nothing for a reader: blank (or only blanks and tabs),
// or a note whose first character other than a blank is '#'. Every section
// passes such lines over.
bool ConfigLineIsBlankOrNote(const std::string& line);

// The items of a line: any run of blanks and tabs (or other white space)
// separates two items, and blanks before the first or after the last
// separate nothing.
std::vector<std::string> ConfigSplit(const std::string& line);
// Whole-item number conversions in the "C" locale; false when the item is not
// such a number (or is out of range).
bool ConfigParse(const std::string& item, double& value);
bool ConfigParse(const std::string& item, float& value);
bool ConfigParse(const std::string& item, long& value);
bool ConfigParse(const std::string& item, int& value);


// ---------------------------------------------------------------- writing numbers
// value printed with a printf format that takes one double ("%1.2f").
std::string ConfigFormat(const char* format, double value);
// Text of a number for a project file that the reader turns back into the
// stored value: `preferred` (the file format's own form) when readsBack
// accepts it, else the shortest text of `exact` (fewest significant digits)
// or of one of the nearest neighbours of `exact` in its type that readsBack
// accepts; `preferred`
// when none does (a value the reader cannot give, such as an absorption of 1).
using ConfigReadsBack = std::function<bool(const std::string& text)>;
std::string ConfigNumberText(const std::string& preferred, float exact, const ConfigReadsBack& readsBack);
std::string ConfigNumberText(const std::string& preferred, double exact, const ConfigReadsBack& readsBack);
// The common cases: a value that the reader reads as a float (a setting, an
// angle) or as a double (a coordinate), written in format when that is exact.
std::string ConfigFloatText(const char* format, float value);
std::string ConfigDoubleText(const char* format, double value);

#endif
