/*
 * Turns the program's command-line arguments into a ConsoleCommand: a mode and file names, or a
 * refusal that carries a message to print. Three options in a table each take exactly one file,
 * "-dxf2txt" takes an input and an output file, and any other first argument is run as a
 * configuration file. The argument count is checked before the name length, so surplus arguments
 * are reported first. Usage printing and elapsed-time formatting are kept alongside.
 */
#include "ConsoleCommand.h"

#include <cstring>

namespace {

// Builds a command in Refused mode that carries only the message.
ConsoleCommand Refuse(const std::string& message) {
    ConsoleCommand c;
    c.mode = ConsoleMode::Refused;
    c.message = message;
    return c;
}

struct FileOption {
    const char* option;
    ConsoleMode mode;
    const char* usage;
};

const FileOption kFileOptions[] = {
    {"-view", ConsoleMode::View, "Please check usage: Orvex -view ConfigFile.txt"},
    {"-rayfiles", ConsoleMode::RayFiles, "Please check usage: Orvex -rayfiles TXTfile.txt"},
    {"-auralize", ConsoleMode::Auralize, "Please check usage: Orvex -auralize TXTfile.txt"},
};
const char* const kRunUsage = "Please check usage: Orvex ConfigFile.txt";
const char* const kDxfUsage = "Please check usage: Orvex -dxf2txt dxffile outfile";

// Only the first 40 characters of the long name are quoted in the message.
std::string TooLong(const char* name) {
    return "Please check usage: the file name " + std::string(name, 40) + "... is longer than " +
           std::to_string(kMaxConfigName) + " characters\n";
}

// The mode's usage line, and the first of the arguments after the
// mode's last (from argv[used] on) that it does not take.
std::string TooMany(const char* usage, int argc, const char* const* argv, int used) {
    // A null argument is shown as empty. Example: for arguments "-view a b c", used is 3, surplus
    // is 2, and the message says 2 arguments too many, from "b".
    std::string first = argv[used] ? argv[used] : "";
    if (first.size() > 40) first = first.substr(0, 40) + "...";
    const int surplus = argc - used;
    return std::string(usage) + " (" + std::to_string(surplus) + " argument" + (surplus > 1 ? "s" : "") +
           " too many, from \"" + first + "\"): nothing was done\n";
}

}  // namespace

ConsoleCommand ParseConsoleCommand(int argc, const char* const* argv) {
    ConsoleCommand c;
    // With no arguments, or a null argv or first argument, a default-constructed command is
    // returned.
    if (argc < 2 || !argv || !argv[1]) return c;
    const char* first = argv[1];

    // Options match only exactly, through strcmp.
    for (const FileOption& o : kFileOptions) {
        if (strcmp(first, o.option) != 0) continue;
        if (argc < 3) return Refuse(std::string(o.usage) + "\n");
        if (argc > 3) return Refuse(TooMany(o.usage, argc, argv, 3));
        // Only the file name's length is checked against kMaxConfigName.
        if (strlen(argv[2]) > kMaxConfigName) return Refuse(TooLong(argv[2]));
        c.mode = o.mode;
        c.file = argv[2];
        return c;
    }
    if (strcmp(first, "-dxf2txt") == 0) {
        if (argc < 4) return Refuse(std::string(kDxfUsage) + "\n");
        if (argc > 4) return Refuse(TooMany(kDxfUsage, argc, argv, 4));
        // Only the output name argv[3] is length-checked, not the DXF input name.
        if (strlen(argv[3]) > kMaxConfigName) return Refuse(TooLong(argv[3]));
        c.mode = ConsoleMode::Dxf2Txt;
        c.dxfFile = argv[2];
        c.file = argv[3];
        return c;
    }
    // Any first argument that matched no option, even one starting with '-', is taken as a
    // configuration file to run. A plain run takes it alone.
    if (argc > 2) return Refuse(TooMany(kRunUsage, argc, argv, 2));
    if (strlen(first) > kMaxConfigName) return Refuse(TooLong(first));
    c.mode = ConsoleMode::Run;
    c.file = first;
    return c;
}

void PrintConsoleUsage(FILE* out, const char* date, const char* time) {
    static const char* const kPieces[] = {
        "USAGE: Orvex [option] ConfigFile.txt\n",
        "To RUN the simulation:\n",
        "       Orvex ConfigFile.txt\n",
        "\n",
        "To view the model:\n",
        "       Orvex [-view] ConfigFile.txt\n",
        "\n",
        "To extract planes from DXF files to TXT files:\n",
        "       Orvex [-dxf2txt] DXFfile [TXTfile].txt\n",
        "\n",
        "To get impulse responses from simulated geometry:\n",
        "       Orvex [-rayfiles] TXTfile.txt\n",
        "\n",
        "To auralize using previous simulation:\n",
        "       Orvex [-auralize] TXTfile.txt\n",
        "\n",
    };
    for (const char* piece : kPieces) fputs(piece, out);
    fprintf(out, "ORVEX - Version compiled on %s (%s)\n", date, time);
}

// Each part is truncated toward zero. Example: 3725.9 s gives hour 1. Then (int)125.9 / 60 is 125
// / 60 in integer division, which gives mn 2, and (int)(3725.9 - 120 - 3600) gives sec 5.
ElapsedTime SplitElapsed(double elapsed_secs) {
    ElapsedTime t;
    t.hour = (int)(elapsed_secs / 3600.0);
    t.mn = (int)(elapsed_secs - 3600.0 * t.hour) / 60;
    t.sec = (int)(elapsed_secs - 60.0 * t.mn - 3600.0 * t.hour);
    return t;
}

std::string FormatProcessingTime(double elapsed_secs) {
    ElapsedTime t = SplitElapsed(elapsed_secs);
    char buf[96];
    // "%.2d" pads each field to at least two digits, so 5 s prints as 05, and hours above 99 print
    // wider.
    snprintf(buf, sizeof buf, "Processing Time: %.2d:%.2d:%.2d (H:M:S)\n", t.hour, t.mn, t.sec);
    return buf;
}
