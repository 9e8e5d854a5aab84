// The scripts that the README gives its figures with, run on the console
// program as it is built: what they print holds the figures the README
// states, and values the program does not give are printed as missing.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProjectFiles.h"
#include "TextLines.h"

namespace {

const std::string kOrvex = std::string(ORVEX_BINARY_DIR) + "/Orvex";
const std::string kScripts = std::string(ORVEX_SOURCE_DIR) + "/scripts/";
// Figures are printed with one decimal (levels) or two (times): a reading
// may lie that much beyond a bound of the same precision.
const double kTenth = 0.05, kHundredth = 0.005;

std::string Readme() { return ReadTextFile(std::string(ORVEX_SOURCE_DIR) + "/README.md"); }

// Runs the script with the built console program and the environment given.
ChildRun RunScript(const std::string& script, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const TempFolder& logs) {
    std::vector<std::string> argv = {"bash", kScripts + script};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildOptions opt;
    opt.setEnv = env;
    opt.setEnv.push_back("ORVEX=" + kOrvex);
    return RunCaptured(argv, logs.Path(), opt);
}

// The items after the first `skip` characters of a line, split at blanks.
std::vector<std::string> Items(const std::string& line, size_t skip) {
    std::istringstream in(line.size() > skip ? line.substr(skip) : "");
    std::vector<std::string> items;
    for (std::string item; in >> item;) items.push_back(item);
    return items;
}

// ---------------------------------------------------------------- free field

// A row of free-field.sh: the overall level, then the nine octaves' levels
// below the source's level at 1 m.
struct FreeFieldRow {
    double overall = 0.0;
    std::vector<double> below;
};

std::map<std::string, FreeFieldRow> FreeFieldRows(const std::string& out) {
    std::map<std::string, FreeFieldRow> rows;
    for (const std::string& line : TextLines(out)) {
        if (line.size() < 24 || (line.compare(0, 5, "white") != 0 && line.compare(0, 6, "tilted") != 0)) continue;
        const std::vector<std::string> items = Items(line, 24);
        if (items.size() != 10) continue;
        FreeFieldRow row;
        row.overall = std::stod(items[0]);
        for (size_t b = 1; b < 10; b++) row.below.push_back(std::stod(items[b]));
        std::string label = line.substr(0, 24);
        label.erase(label.find_last_not_of(' ') + 1);
        rows[label] = row;
    }
    return rows;
}

// At 1 m in a free field, white and tilted, each receiver reads the overall
// level and the octaves that the bands' widths give, within the README's
// 0.4 dB, but for 63 and 125 Hz, which read lower by the README's figures.
TEST(ReadmeScripts, FreeFieldReadsTheLevelsAtOneMetreTheReadmeGives) {
    const std::string readme = Readme();
    ASSERT_NE(readme.find("its octaves lie 27.0, 24.0, 21.0, 17.9, 14.9, 11.9, 8.9, 5.9, 3.1 dB below L"),
              std::string::npos);
    ASSERT_NE(readme.find("`./scripts/free-field.sh` reads both at 1 m in a free field within 0.4 dB (receivers of "
                          "0.2 to 0.5 m),\n  but 63 and 125 Hz 4.6 to 5.7 and 2.4 to 2.7 dB lower"),
              std::string::npos);
    const double within = 0.4, low63[2] = {4.6, 5.7}, low125[2] = {2.4, 2.7};
    const double tilt[9] = {12, 9, 6, 3, 0, -3, -6, -9, -12};

    TempFolder logs;
    ChildRun r = RunScript("free-field.sh", {}, {}, logs);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto rows = FreeFieldRows(r.out);
    ASSERT_EQ(rows.size(), 7u) << r.out;
    const FreeFieldRow& widths = rows.at("white, by band widths");
    const char* const widthsText[9] = {"27.0", "24.0", "21.0", "17.9", "14.9", "11.9", "8.9", "5.9", "3.1"};
    for (unsigned b = 0; b < 9; b++) EXPECT_EQ(widths.below[b], std::stod(widthsText[b])) << b;

    for (const auto& [label, row] : rows) {
        if (label == "white, by band widths") continue;
        const bool tilted = label.compare(0, 6, "tilted") == 0;
        double power = 0.0;
        for (unsigned b = 0; b < 9; b++) power += std::pow(10.0, ((tilted ? tilt[b] : 0.0) - widths.below[b]) / 10.0);
        EXPECT_NEAR(row.overall, 90.0 + 10.0 * std::log10(power), within + kTenth) << label;
        for (unsigned b = 0; b < 9; b++) {
            const double lower = row.below[b] - (widths.below[b] - (tilted ? tilt[b] : 0.0));
            if (b == 0) {
                EXPECT_GE(lower, low63[0] - kTenth) << label;
                EXPECT_LE(lower, low63[1] + kTenth) << label;
            } else if (b == 1) {
                EXPECT_GE(lower, low125[0] - kTenth) << label;
                EXPECT_LE(lower, low125[1] + kTenth) << label;
            } else {
                EXPECT_LE(std::fabs(lower), within + kTenth) << label << ", band " << b;
            }
        }
    }
}

// ---------------------------------------------------------------- box levels

// The rows of box-levels.sh named `row` ("T30 s", "T30/Eyring-1 %"), by the
// label of their run ("alpha 0.03 diffuse 0 20000 rays, 1.08 m").
std::map<std::string, std::vector<std::string>> BoxRows(const std::string& out, const std::string& row) {
    std::map<std::string, std::vector<std::string>> rows;
    for (const std::string& line : TextLines(out)) {
        const size_t at = line.find(" " + row + " ");
        if (line.compare(0, 6, "alpha ") != 0 || at == std::string::npos) continue;
        std::string label = line.substr(0, at);
        label.erase(label.find_last_not_of(' ') + 1);
        rows[label] = Items(line, at + row.size() + 1);
    }
    return rows;
}

const std::vector<std::string> kClassroom = {"BOX=9 7 3", "ALPHAS=0.03", "FLOOR_ALPHA=0.3", "CEILING_ALPHA=0.7",
                                             "SCATTERING=0.6"};

// The README's classroom: the runs are made long enough for the decay, and
// T30 from 500 Hz to 2 kHz reads what the README says, with and without
// diffuse processing.
TEST(ReadmeScripts, BoxLevelsRunsTheClassroomLongEnoughForTheReadmesFigures) {
    const std::string readme = Readme();
    ASSERT_NE(readme.find("A classroom, `BOX=\"9 7 3\" ALPHAS=0.03 FLOOR_ALPHA=0.3 CEILING_ALPHA=0.7 SCATTERING=0.6 "
                          "./scripts/box-levels.sh 20000`: T30 from 500 Hz to 2 kHz reads 3.7 to 4.5 s"),
              std::string::npos);
    ASSERT_NE(readme.find("  1.7 to 1.9 s with diffuse processing"), std::string::npos);
    const double reads[2][2] = {{3.7, 4.5}, {1.7, 1.9}};  // by DIFFUSE_PROCESSING

    TempFolder logs;
    ChildRun r = RunScript("box-levels.sh", {"20000"}, kClassroom, logs);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("alpha 0.03 diffuse 0 20000 rays: values are missing at MAX_TIME 2.0 s; run again at"),
              std::string::npos)
        << r.out;
    const auto rows = BoxRows(r.out, "T30 s");
    ASSERT_EQ(rows.size(), 4u) << r.out;
    for (const auto& [label, t30] : rows) {
        ASSERT_EQ(t30.size(), 9u) << label;
        for (const std::string& v : t30) EXPECT_NE(v, "-") << label;
        const int diffuse = label.find("diffuse 1") != std::string::npos ? 1 : 0;
        for (unsigned b = 3; b <= 5; b++) {
            EXPECT_GE(std::stod(t30[b]), reads[diffuse][0] - kTenth + kHundredth) << label << ", band " << b;
            EXPECT_LE(std::stod(t30[b]), reads[diffuse][1] + kTenth - kHundredth) << label << ", band " << b;
        }
    }
}

// A run that cannot be made long enough leaves values out: they are printed
// "-", never as a time of 0.00 s that is 100 % short of Eyring's.
TEST(ReadmeScripts, BoxLevelsPrintsValuesTheTablesLeaveOutAsMissing) {
    TempFolder logs;
    std::vector<std::string> env = kClassroom;
    env.insert(env.end(), {"DIFFUSE=0", "MAX_TIME=0.3", "LONGEST=0.3"});
    ChildRun r = RunScript("box-levels.sh", {"2000"}, env, logs);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("values are missing at MAX_TIME 0.3 s; no longer run is made"), std::string::npos) << r.out;
    size_t missing = 0;
    for (const char* row : {"T30 s", "T30/Eyring-1 %"}) {
        const auto rows = BoxRows(r.out, row);
        ASSERT_EQ(rows.size(), 2u) << row << "\n" << r.out;
        for (const auto& [label, values] : rows) {
            ASSERT_EQ(values.size(), 9u) << label;
            for (const std::string& v : values) {
                EXPECT_NE(v, "0.00") << label << ": " << row;
                EXPECT_NE(v, "-100") << label << ": " << row;
                missing += v == "-";
            }
        }
    }
    EXPECT_GE(missing, 16u) << r.out;
}

}  // namespace
