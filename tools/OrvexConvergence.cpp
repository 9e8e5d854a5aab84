// OrvexConvergence: runs a project at several ray counts with the console
// program and prints how each pair's band parameters move, so that a user
// can see how many rays the room needs.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ConvergenceStudy.h"

namespace {

// Printed in full whenever main returns 2, after any more specific message.
const char* const kUsage =
    "Usage: OrvexConvergence [options] project.txt\n"
    "Runs the project with Orvex at several ray counts per source and prints,\n"
    "for every source-receiver pair and channel, the level, EDT, T30, C80 and\n"
    "D50 of each octave band at each count, and whether they have settled:\n"
    "every band's level within 1 dB over all counts; between the two largest\n"
    "counts C80 within 1 dB, D50 within 5 points, EDT and T30 within 5 % (10 %\n"
    "without diffuse processing).\n"
    "  --rays N,N,...      ray counts per source (default 5000,20000,80000,320000)\n"
    "  --orders N,N,...    CLUSTER_ORDER values (default -1, automatic)\n"
    "  --diffuse N,N,...   DIFFUSE_PROCESSING values (default 0,1)\n"
    "  --threads N         threads of each run (default: ORVEX_THREADS or all)\n"
    "  --keep FOLDER       keep every run's files in FOLDER\n"
    "  --orvex PROGRAM     the console program (default: Orvex beside this one)\n"
    "Exit status: 0 settled, 1 not settled or a run failed, 2 wrong usage.\n";

// Splits text at commas into base-10 numbers, so "5000,20000" gives {5000, 20000}; returns false
// if any item is empty or has trailing characters, or if nothing was read.
bool ParseList(const char* text, std::vector<long>& out) {
    out.clear();
    std::string s(text);
    size_t start = 0;
    // The <= lets an empty text, or the empty item after a trailing comma, reach the check below
    // and fail.
    while (start <= s.size()) {
        const size_t end = s.find(',', start);
        const std::string item = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        char* stop = nullptr;
        const long v = std::strtol(item.c_str(), &stop, 10);
        // stop must reach the item's end, so "12x" is rejected while "-1" is accepted.
        if (item.empty() || *stop != '\0') return false;
        out.push_back(v);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
    TStudySettings settings;
    std::string project;
    // Options are read in order, so a repeated list option replaces the earlier list.
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // A value-taking option given as the last argument falls through to the usage error.
        const bool hasValue = i + 1 < argc;
        std::vector<long> list;
        if ((a == "--rays" || a == "--orders" || a == "--diffuse") && hasValue) {
            if (!ParseList(argv[++i], list)) {
                fprintf(stderr, "%s takes a list of whole numbers separated by commas.\n%s", a.c_str(), kUsage);
                return 2;
            }
            if (a == "--rays") {
                settings.rays.clear();
                for (long v : list) {
                    // One out-of-range count rejects the whole command.
                    if (v < 12 || v > 100000000) {
                        fprintf(stderr, "A ray count from 12 to 100000000, please: %ld.\n", v);
                        return 2;
                    }
                    settings.rays.push_back((unsigned)v);
                }
            } else if (a == "--orders") {
                // Orders are taken unchecked, so negative values such as -1 pass through.
                settings.orders.assign(list.begin(), list.end());
            } else {
                settings.diffuse.clear();
                // Any nonzero value becomes 1, so "0,2" gives {0, 1}.
                for (long v : list) settings.diffuse.push_back(v != 0 ? 1 : 0);
            }
        } else if (a == "--threads" && hasValue) {
            // strtoul is unchecked here: a non-numeric value yields 0.
            settings.threads = (unsigned)std::strtoul(argv[++i], nullptr, 10);
        } else if (a == "--keep" && hasValue) {
            settings.work = argv[++i];
            settings.keep = true;
        } else if (a == "--orvex" && hasValue) {
            settings.orvex = argv[++i];
        } else if (!a.empty() && a[0] != '-' && project.empty()) {
            project = a;
        } else {
            fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (project.empty()) {
        fprintf(stderr, "%s", kUsage);
        return 2;
    }
    // Progress and run messages go to stderr, keeping stdout for the printed table.
    const std::vector<TStudyRun> runs = RunStudy(project, settings, stderr);
    const std::vector<TStudyVerdict> verdicts = JudgeStudy(runs);
    PrintStudy(stdout, runs, verdicts);
    // Exit 1 if any verdict is not ok; an empty verdict list ends with 0.
    for (const TStudyVerdict& v : verdicts)
        if (!v.ok) return 1;
    return 0;
}
