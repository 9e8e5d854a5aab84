#ifndef ORVEX_CONSOLECOMMAND_H
#define ORVEX_CONSOLECOMMAND_H

#include <cstdio>
#include <string>

// The command line of the console program.
enum class ConsoleMode { Usage, Refused, Run, View, Dxf2Txt, RayFiles, Auralize };

struct ConsoleCommand {
    ConsoleMode mode = ConsoleMode::Usage;
    std::string file;     // the configuration file (for -dxf2txt the output file)
    std::string dxfFile;  // -dxf2txt: the drawing
    std::string message;  // Refused: why, in the words of the usage check
};

// Longest configuration file name the program takes.
const size_t kMaxConfigName = 259;

// The first argument is compared whole and case-sensitively with the options;
// anything else is the configuration file of a run. No argument: Usage. An
// option without its file, an argument more than the mode takes, or a file
// name longer than kMaxConfigName: Refused, with the mode's usage line.
ConsoleCommand ParseConsoleCommand(int argc, const char* const* argv);

// The usage text and the build line.
void PrintConsoleUsage(FILE* out, const char* date, const char* time);

// Elapsed seconds split into whole hours, minutes and seconds.
struct ElapsedTime {
    int hour;
    int mn;
    int sec;
};
ElapsedTime SplitElapsed(double elapsed_secs);
// "Processing Time: %.2d:%.2d:%.2d (H:M:S)\n"
std::string FormatProcessingTime(double elapsed_secs);

#endif
