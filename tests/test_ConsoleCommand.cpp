/*
 * Checks how ParseConsoleCommand turns an argument vector into a mode, a target file, an optional
 * DXF file and a refusal message, and how FormatProcessingTime prints a duration. Each test runs a
 * table of cases through the Parse helper, which rebuilds the argc/argv shape that main receives.
 */
#include "ConsoleCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The program name comes first and a null pointer ends the list, so argc is the argument count
// plus one. The c_str pointers stay valid because args lives for the whole call.
ConsoleCommand Parse(std::vector<std::string> args) {
    std::vector<const char*> argv = {"Orvex"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return ParseConsoleCommand((int)args.size() + 1, argv.data());
}

TEST(ConsoleCommand, FirstArgumentChoosesTheMode) {
    // A 259-character name is accepted as a file, but one more character is refused, both alone
    // and after -view, so the length limit falls between the two.
    const std::string name259(259, 'n');
    struct Case {
        std::vector<std::string> args;
        ConsoleMode mode;
        std::string file, dxf;
    } cases[] = {
        {{}, ConsoleMode::Usage, "", ""},
        {{"room.txt"}, ConsoleMode::Run, "room.txt", ""},
        {{"-view", "room.txt"}, ConsoleMode::View, "room.txt", ""},
        {{"-rayfiles", "room.txt", "extra"}, ConsoleMode::Refused, "", ""},
        {{"-auralize", "room.txt"}, ConsoleMode::Auralize, "room.txt", ""},
        {{"-dxf2txt", "in.dxf", "out.txt"}, ConsoleMode::Dxf2Txt, "out.txt", "in.dxf"},
        {{"-VIEW"}, ConsoleMode::Run, "-VIEW", ""},
        {{name259}, ConsoleMode::Run, name259, ""},
        {{"-view"}, ConsoleMode::Refused, "", ""},
        {{"-dxf2txt", "in.dxf"}, ConsoleMode::Refused, "", ""},
        {{"-view", name259 + "x"}, ConsoleMode::Refused, "", ""},
        {{name259 + "x"}, ConsoleMode::Refused, "", ""},
    };
    for (const Case& c : cases) {
        ConsoleCommand cmd = Parse(c.args);
        // Failures are labelled with only the first twelve characters, so the long names do not
        // flood the output.
        std::string shown = c.args.empty() ? "(none)" : c.args[0].substr(0, 12);
        EXPECT_EQ(cmd.mode, c.mode) << shown;
        EXPECT_EQ(cmd.file, c.file) << shown;
        EXPECT_EQ(cmd.dxfFile, c.dxf) << shown;
        // In every case a message is present exactly when the command is refused.
        EXPECT_EQ(cmd.mode == ConsoleMode::Refused, !cmd.message.empty()) << shown;
    }
}

// An argument more than the mode takes is refused with the mode's usage
// line, rather than passed over.
TEST(ConsoleCommand, SurplusArgumentsAreRefusedWithTheUsageLine) {
    // The surplus argument is quoted only up to its first forty characters plus an ellipsis, as
    // the last case expects.
    const std::string long50(50, 'z');
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"room.txt", "other.txt"},
         "Please check usage: Orvex ConfigFile.txt (1 argument too many, from \"other.txt\"): nothing was done\n"},
        {{"-view", "room.txt", "-display", ":1"},
         "Please check usage: Orvex -view ConfigFile.txt (2 arguments too many, from \"-display\"): nothing was "
         "done\n"},
        {{"-rayfiles", "room.txt", "x"},
         "Please check usage: Orvex -rayfiles TXTfile.txt (1 argument too many, from \"x\"): nothing was done\n"},
        {{"-auralize", "room.txt", ""},
         "Please check usage: Orvex -auralize TXTfile.txt (1 argument too many, from \"\"): nothing was done\n"},
        {{"-dxf2txt", "in.dxf", "out.txt", long50},
         "Please check usage: Orvex -dxf2txt dxffile outfile (1 argument too many, from \"" + long50.substr(0, 40) +
             "...\"): nothing was done\n"},
    };
    for (const Case& c : cases) {
        ConsoleCommand cmd = Parse(c.args);
        EXPECT_EQ(cmd.mode, ConsoleMode::Refused) << c.args[0];
        EXPECT_EQ(cmd.message, c.message);
        EXPECT_TRUE(cmd.file.empty()) << c.args[0];
    }
    // The modes without a surplus argument are taken.
    EXPECT_EQ(Parse({"-dxf2txt", "in.dxf", "out.txt"}).mode, ConsoleMode::Dxf2Txt);
    EXPECT_EQ(Parse({"room.txt"}).mode, ConsoleMode::Run);
}

TEST(ConsoleCommand, ProcessingTimeSplitsIntoHoursMinutesSeconds) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0.4, "Processing Time: 00:00:00 (H:M:S)\n"},
        {59.99, "Processing Time: 00:00:59 (H:M:S)\n"},
        {3725.5, "Processing Time: 01:02:05 (H:M:S)\n"},
        {360000.0, "Processing Time: 100:00:00 (H:M:S)\n"},
    };
    // Fractions of a second are dropped, not rounded: 59.99 shows 59, and 3725.5 = 3600 + 120 +
    // 5.5 shows 01:02:05. Hours are not limited to two digits, so 360000 s shows 100.
    for (const Case& c : cases) EXPECT_EQ(FormatProcessingTime(c.seconds), c.text) << c.seconds;
}

}  // namespace
