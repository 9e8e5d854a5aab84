/*
 * Runs a project through the console program at every combination of clustering order, diffuse
 * switch and ray count, then compares the band figures read back from the impulse responses each
 * run saved. RunStudy calls RunVariant for each combination. RunVariant writes a rewritten copy of
 * the project (ProjectVariant), runs the program, reads the sample rate back and measures every
 * S###-R###.txt file with ResponseFigures. JudgeStudy groups the runs by order and switch, orders
 * each group by ray count with RunsOf and checks the spreads against the limits. PrintStudy prints
 * tables and verdicts for the same groups, using only the runs and verdicts passed to it.
 */
#include "ConvergenceStudy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <tuple>

#include "RedirectedOutput.h"
#include "Subprocess.h"
#include "TParameters.h"
#include "TRoom.h"
#include "WorkFolder.h"

namespace fs = std::filesystem;

namespace {

// Band arrays hold kBands + 1 entries, the last for all bands together, so the band loops run with
// b <= kBands.
const unsigned kBands = 9;
// The band filters of the parameter tables.
const unsigned kBandFilterLength = 2047;
// Indexed like a channel's bands: 0 to 8 are the octave bands and 9 is the combined one.
// PrintStudy prints one column per entry.
const char* const kBandNames[kBands + 1] = {"63 Hz", "125 Hz", "250 Hz", "500 Hz", "1 kHz",
                                            "2 kHz", "4 kHz",  "8 kHz",  "16 kHz", "all"};

// Strips spaces, tabs, CR and LF from both ends, and an all-blank string gives "". For example "
// A = 1 \r" becomes "A = 1".
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// The key of a "KEY = value" line, empty for other lines.
std::string KeyOf(const std::string& line) {
    // Only the first '=' splits the line, so the key stays intact even when the value contains
    // '='.
    const size_t eq = line.find('=');
    return eq == std::string::npos ? "" : Trim(line.substr(0, eq));
}

// ok reports only whether the file opened. The content is copied whole in binary mode, so CR line
// ends reach ProjectVariant unchanged.
std::string ReadFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = (bool)in;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes the folder of the running executable from /proc/self/exe. When that link cannot be read,
// the bare name is returned.
std::string ProgramBesideThis(const char* name) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(name) : (self.parent_path() / name).string();
}

// Runs args[0] with its arguments in the working folder `cwd`, standard
// output and error into `log`, with ORVEX_THREADS set to `threads` (when
// not 0); the exit status as RunChild gives it.
int RunProgram(const std::vector<std::string>& args, const std::string& cwd, const std::string& log,
               unsigned threads) {
    ChildOptions opt;
    opt.workdir = cwd;
    opt.stdoutFile = log;
    opt.stderrToStdout = true;
    // With 0 the variable is not set here.
    if (threads > 0) opt.setEnv.push_back("ORVEX_THREADS=" + std::to_string(threads));
    return RunChild(args, opt);
}

// The runs of one clustering order and diffuse switch, by ray count.
std::vector<const TStudyRun*> RunsOf(const std::vector<TStudyRun>& runs, int order, int diffuse) {
    std::vector<const TStudyRun*> g;
    for (const TStudyRun& r : runs)
        if (r.order == order && r.diffuse == diffuse) g.push_back(&r);
    // stable_sort keeps runs with equal ray counts in their order within runs. The pointers point
    // into runs, so they are valid only while that vector is unchanged.
    std::stable_sort(g.begin(), g.end(), [](const TStudyRun* a, const TStudyRun* b) { return a->rays < b->rays; });
    return g;
}

std::string Join(const std::vector<std::string>& items, const char* sep) {
    std::string s;
    for (size_t i = 0; i < items.size(); i++) s += (i ? sep : "") + items[i];
    return s;
}

}  // namespace

// Copies the text line by line while tracking whether it is inside <SIMULATION> or <SOURCES>.
// Inside SIMULATION, a line whose key is one of the five keys is rewritten, and keys never met are
// added just before </SIMULATION>. Inside SOURCES, every line with at least nine
// whitespace-separated items gets its item at index 3 replaced by the ray count.
std::string ProjectVariant(const std::string& text, unsigned rays, int order, int diffuse) {
    const std::vector<std::pair<std::string, int>> keys = {
        {"CLUSTER_ORDER", order}, {"DIFFUSE_PROCESSING", diffuse}, {"AURALIZATION", 0},
        {"HIT_FILES", 0},         {"SAVE_LATE_RAYS", 0},
    };
    std::vector<bool> seen(keys.size(), false);
    std::istringstream in(text);
    std::string out, line;
    enum { None, Simulation, Sources } section = None;
    while (std::getline(in, line)) {
        // A line ending in CR is processed without the CR and written back with CRLF, so the
        // file's line ends are kept. Added keys take the line end of the closing tag's line.
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        const std::string t = Trim(line);
        // The opening tag lines fall through and are copied. <SIMULATION> has no '=', so KeyOf
        // gives "" and no key matches it, while the t != "<SOURCES>" test below keeps the SOURCES
        // tag out of the item rewrite.
        if (t == "<SIMULATION>") section = Simulation;
        if (t == "<SOURCES>") section = Sources;
        if (t == "</SIMULATION>") {
            for (size_t k = 0; k < keys.size(); k++)
                if (!seen[k]) out += keys[k].first + " = " + std::to_string(keys[k].second) + (cr ? "\r\n" : "\n");
            section = None;
        } else if (t == "</SOURCES>") {
            section = None;
        } else if (section == Simulation) {
            const std::string key = KeyOf(line);
            for (size_t k = 0; k < keys.size(); k++)
                if (key == keys[k].first) {
                    // The whole line is replaced, so its indentation and anything after the value
                    // are dropped.
                    line = key + " = " + std::to_string(keys[k].second);
                    seen[k] = true;
                }
        } else if (section == Sources && t != "<SOURCES>") {
            std::istringstream items(t);
            std::vector<std::string> v;
            for (std::string item; items >> item;) v.push_back(item);
            // Shorter lines, such as blank ones, are copied unchanged. With 20000 rays, "a b c
            // 1000 e f g h i" becomes "a b c 20000 e f g h i", rejoined with single spaces.
            if (v.size() >= 9) {
                v[3] = std::to_string(rays);
                line = Join(v, " ");
            }
        }
        out += line + (cr ? "\r\n" : "\n");
    }
    return out;
}

// Loads only the settings of the file into a fresh TRoom, with the loader's output redirected to
// /dev/null for the duration of the load. A TLoadError gives 0, which RunVariant treats as a
// failure.
float ProjectSampleRate(const std::string& file) {
    // The run of the project has shown the readers' messages in its log:
    // they stay out of the study's output.
    TRoom room;
    try {
        const RedirectedOutput quiet("/dev/null", true);
        room.Load(file.c_str(), TRoom::LoadParts::Settings);
    } catch (const TLoadError&) {
        return 0.0f;
    }
    return room.FSample;
}

// Reads a whitespace-separated table with one line per sample and one column per channel. Blank
// lines are skipped, and the first non-blank line fixes the channel count; a later line with
// another count fails the whole file. A file that opens but holds no numbers gives an empty result
// with no error.
std::vector<std::vector<TBandFigures>> ResponseFigures(const std::string& file, float fs, std::string& error) {
    std::vector<std::vector<float>> ch;
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return {};
    }
    for (std::string line; std::getline(in, line);) {
        std::istringstream items(line);
        std::vector<float> v;
        // Extraction stops at the first item that is not a number, so "1 2 x 3" yields two values.
        for (float x; items >> x;) v.push_back(x);
        if (v.empty()) continue;
        if (ch.empty()) ch.resize(v.size());
        if (v.size() != ch.size()) {
            error = file + ": lines of different channel counts";
            return {};
        }
        for (size_t c = 0; c < v.size(); c++) ch[c].push_back(v[c]);
    }
    std::vector<std::vector<TBandFigures>> out;
    for (const std::vector<float>& x : ch) {
        const float* channel = x.data();
        // ResponseOnset takes an array of channel pointers and is given one channel at a time
        // here, so each channel gets its own onset.
        const unsigned onset = ResponseOnset(&channel, 1, (unsigned)x.size());
        // The extra entry lets GetResponseParams fill in the combined band as well.
        std::vector<TMonoParams> p(kBands + 1);
        GetResponseParams(x.data(), (unsigned)x.size(), onset, fs, kBandFilterLength, kBands, p.data());
        std::vector<TBandFigures> bands;
        for (const TMonoParams& m : p) bands.push_back({m.SPL, m.EDT, m.T30, m.C80, m.D50});
        out.push_back(bands);
    }
    return out;
}

// ok is set only at the very end. Every early return leaves it false, with error naming the step
// that failed.
TStudyRun RunVariant(const std::string& project, const std::string& folder, unsigned rays, int order, int diffuse,
                     const TStudySettings& settings) {
    TStudyRun run;
    run.rays = rays;
    run.order = order;
    run.diffuse = diffuse;
    bool read = false;
    const std::string text = ReadFile(project, read);
    if (!read) {
        run.error = "cannot read " + project;
        return run;
    }
    std::error_code ec;
    // The error is ignored here, because a folder that cannot be made shows up as the write
    // failure below.
    fs::create_directories(folder, ec);
    const fs::path file = fs::path(folder) / fs::path(project).filename();
    {
        std::ofstream out(file, std::ios::binary);
        out << ProjectVariant(text, rays, order, diffuse);
        if (!out) {
            run.error = "cannot write " + file.string();
            return run;
        }
    }
    // Run from the project's own folder, where its directivity files are
    // looked for.
    const std::string orvex =
        settings.orvex.empty() ? ProgramBesideThis("Orvex") : fs::absolute(settings.orvex, ec).string();
    // The child's working folder is the original project's folder, so the variant's path is passed
    // as an absolute path.
    fs::path home = fs::absolute(project, ec).parent_path();
    const std::string log = (fs::path(folder) / "run.log").string();
    const int status = RunProgram({orvex, fs::absolute(file, ec).string()}, home.string(), log, settings.threads);
    if (status != 0) {
        run.error = orvex + " ended with status " + std::to_string(status) + " (see " + log + ")";
        return run;
    }
    // The rate is read from the written variant, so it matches the settings the program ran with.
    const float rate = ProjectSampleRate(file.string());
    if (rate <= 0.0f) {
        run.error = "cannot read the settings of " + file.string();
        return run;
    }
    // Exactly three digits each: S001-R002.txt matches as source 1, receiver 2, while S1-R2.txt
    // and S0001-R002.txt do not.
    const std::regex name("S([0-9]{3})-R([0-9]{3})\\.txt");
    std::vector<std::tuple<int, int, std::string>> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        std::smatch m;
        const std::string n = e.path().filename().string();
        if (std::regex_match(n, m, name)) files.emplace_back(std::stoi(m[1]), std::stoi(m[2]), e.path().string());
    }
    // Tuples sort by source, then receiver, then path, so channels come out grouped by pair in
    // ascending order whatever the directory order.
    std::sort(files.begin(), files.end());
    for (const auto& [S, R, path] : files) {
        std::string error;
        const std::vector<std::vector<TBandFigures>> figures = ResponseFigures(path, rate, error);
        if (!error.empty()) {
            run.error = error;
            return run;
        }
        // Channels are numbered from 1 within each file.
        for (size_t c = 0; c < figures.size(); c++) run.channels.push_back({S, R, (int)c + 1, figures[c]});
    }
    // Reached when no file matched or every matching file held no numbers.
    if (run.channels.empty()) {
        run.error = "no impulse-response file in " + folder;
        return run;
    }
    run.ok = true;
    return run;
}

// Orders form the outer loop, then switches, then ray counts, each in settings order. Folder names
// keep variants apart, e.g. order -1, switch 0, 5000 rays gives "order-1-diffuse0-rays5000".
std::vector<TStudyRun> RunStudy(const std::string& project, const TStudySettings& settings, FILE* progress) {
    std::string work = settings.work;
    bool made = false;
    if (work.empty()) {
        std::string why;
        // An empty result leaves made false, so nothing is removed at the end, and the run folders
        // then resolve relative to the current folder.
        work = MakeUniqueFolder(fs::temp_directory_path() / "orvex-rays-XXXXXX", why);
        made = !work.empty();
    }
    std::vector<TStudyRun> runs;
    for (int order : settings.orders)
        for (int diffuse : settings.diffuse)
            for (unsigned rays : settings.rays) {
                const std::string folder = (fs::path(work) / ("order" + std::to_string(order) + "-diffuse" +
                                                             std::to_string(diffuse) + "-rays" + std::to_string(rays)))
                                               .string();
                runs.push_back(RunVariant(project, folder, rays, order, diffuse, settings));
                if (progress != nullptr) {
                    fprintf(progress, "CLUSTER_ORDER = %d, DIFFUSE_PROCESSING = %d, %u rays: %s\n", order, diffuse,
                            rays, runs.back().ok ? "done" : runs.back().error.c_str());
                    fflush(progress);
                }
                std::error_code ec;
                // Failed runs' folders survive even without keep, so the run.log named in their
                // error stays available.
                if (!settings.keep && runs.back().ok) fs::remove_all(folder, ec);
            }
    std::error_code ec;
    // Only a folder made by this call is removed. A given work folder stays, though its successful
    // run folders are already gone.
    if (made && !settings.keep) fs::remove_all(work, ec);
    return runs;
}

namespace {

// The smallest ray count of the runs (ascending) from which every band's
// level spread over that count and all larger ones stays within the limit.
unsigned LevelsAgreeFrom(const std::vector<const TStudyRun*>& g, double limit) {
    // Any failed run, or a run whose channel count differs from the largest run's, gives 0.
    if (g.empty()) return 0;
    const size_t channels = g.back()->channels.size();
    for (const TStudyRun* r : g)
        if (!r->ok || r->channels.size() != channels) return 0;
    size_t from = g.size() - 1;
    // Moves the start down while the spread over runs [start, end) holds.
    for (size_t start = g.size() - 1; start-- > 0;) {
        bool holds = true;
        for (size_t c = 0; c < channels && holds; c++)
            for (unsigned b = 0; b <= kBands && holds; b++) {
                double lo = 1e300, hi = -1e300;
                for (size_t k = start; k < g.size(); k++) {
                    const double spl = g[k]->channels[c].bands[b].spl;
                    lo = std::min(lo, spl);
                    hi = std::max(hi, spl);
                }
                holds = hi - lo <= limit;
            }
        if (!holds) break;
        from = start;
    }
    // An unchanged from means even the two largest counts disagree. A single run counts as
    // agreeing from its own ray count.
    if (from == g.size() - 1 && g.size() > 1) return 0;
    return g[from]->rays;
}

}  // namespace

// Groups runs by order and switch in order of first appearance. A group with any failed run gets
// only those failure messages, ok false and levelsFrom 0. Otherwise every channel and band of the
// largest run is checked: the level spread over all counts, and the C80, D50 and relative EDT and
// T30 differences between the two largest counts. The worst of each is collected in the verdict.
std::vector<TStudyVerdict> JudgeStudy(const std::vector<TStudyRun>& runs, const TStudyLimits& limits) {
    std::vector<TStudyVerdict> verdicts;
    std::vector<std::pair<int, int>> order;
    for (const TStudyRun& r : runs) {
        const auto key = std::make_pair(r.order, r.diffuse);
        if (std::find(order.begin(), order.end(), key) == order.end()) order.push_back(key);
    }
    for (const auto& key : order) {
        const std::vector<const TStudyRun*> g = RunsOf(runs, key.first, key.second);
        TStudyVerdict v;
        v.order = key.first;
        v.diffuse = key.second;
        for (const TStudyRun* r : g)
            if (!r->ok) v.failures.push_back(std::to_string(r->rays) + " rays: " + r->error);
        if (!v.failures.empty() || g.empty()) {
            verdicts.push_back(v);
            continue;
        }
        const TStudyRun& last = *g.back();
        // With a single run, before is last, so every difference is 0.
        const TStudyRun& before = g.size() > 1 ? *g[g.size() - 2] : last;
        const double decay = key.second ? limits.decayDiffuse : limits.decaySpecular;
        char where[256];
        for (size_t c = 0; c < last.channels.size(); c++) {
            const TChannelFigures& ch = last.channels[c];
            for (unsigned b = 0; b <= kBands; b++) {
                // %.3d gives three digits, matching the file names.
                snprintf(where, sizeof where, "S%.3d-R%.3d channel %d, %s", ch.source, ch.receiver, ch.channel,
                         kBandNames[b]);
                double lo = 1e300, hi = -1e300;
                bool complete = true;
                for (const TStudyRun* r : g) {
                    // Channels are matched by index, not by source and receiver, so a run with
                    // fewer channels fails here.
                    if (c >= r->channels.size()) {
                        complete = false;
                        break;
                    }
                    lo = std::min(lo, r->channels[c].bands[b].spl);
                    hi = std::max(hi, r->channels[c].bands[b].spl);
                }
                if (!complete) {
                    v.failures.push_back(std::string(where) + ": not in every run");
                    continue;
                }
                const TBandFigures& x = before.channels[c].bands[b];
                const TBandFigures& y = ch.bands[b];
                const double level = hi - lo, c80 = std::fabs(x.c80 - y.c80), d50 = std::fabs(x.d50 - y.d50);
                // The difference is relative to the largest count's value: EDT 2.00 against 1.90
                // gives 0.10 / 1.90 ≈ 0.053, over a 0.05 diffuse limit.
                const double edt = std::fabs(x.edt - y.edt) / std::fabs(y.edt);
                const double t30 = std::fabs(x.t30 - y.t30) / std::fabs(y.t30);
                auto check = [&](const char* name, double value, double limit, double& worst, const char* unit,
                                 double scale, bool unmeasured) {
                    // A figure that cannot be measured in either run (a decay
                    // that never falls far enough) has not moved.
                    if (unmeasured) return;
                    // A non-finite value stays out of the worst figure, but it fails value <=
                    // limit below and is still reported.
                    if (std::isfinite(value)) worst = std::max(worst, value);
                    if (value <= limit) return;
                    char text[384];
                    snprintf(text, sizeof text, "%s: %s %.2f %s (limit %.2f)", where, name, value * scale, unit,
                             limit * scale);
                    v.failures.push_back(text);
                };
                check("level spread", level, limits.level, v.level, "dB", 1.0, false);
                check("C80", c80, limits.c80, v.c80, "dB", 1.0, false);
                check("D50", d50, limits.d50, v.d50, "points", 1.0, false);
                check("EDT", edt, decay, v.edt, "%", 100.0, !std::isfinite(x.edt) && !std::isfinite(y.edt));
                check("T30", t30, decay, v.t30, "%", 100.0, !std::isfinite(x.t30) && !std::isfinite(y.t30));
            }
        }
        // Computed independently of the failures, so ok does not depend on it.
        v.levelsFrom = LevelsAgreeFrom(g, limits.level);
        v.ok = v.failures.empty();
        verdicts.push_back(v);
    }
    return verdicts;
}

// For each verdict, prints one table per channel of the largest successful run. Each of the five
// figures gets one row per successful run in ascending rays, with the figure's name on the first
// row only. The worst figures, the levels sentence and the failures follow.
void PrintStudy(FILE* out, const std::vector<TStudyRun>& runs, const std::vector<TStudyVerdict>& verdicts,
                const TStudyLimits& limits) {
    for (const TStudyVerdict& v : verdicts) {
        fprintf(out, "\nCLUSTER_ORDER = %d, DIFFUSE_PROCESSING = %d\n", v.order, v.diffuse);
        std::vector<const TStudyRun*> g = RunsOf(runs, v.order, v.diffuse);
        g.erase(std::remove_if(g.begin(), g.end(), [](const TStudyRun* r) { return !r->ok; }), g.end());
        if (!g.empty())
            for (size_t c = 0; c < g.back()->channels.size(); c++) {
                const TChannelFigures& ch = g.back()->channels[c];
                fprintf(out, "\n  S%.3d-R%.3d", ch.source, ch.receiver);
                // The channel label appears only when the file has more than one channel: a mono
                // pair prints "S001-R001", and a stereo one prints "channel 1" and "channel 2".
                if (ch.channel > 1 || (c + 1 < g.back()->channels.size() && g.back()->channels[c + 1].channel > 1))
                    fprintf(out, " channel %d", ch.channel);
                fprintf(out, "\n  %-17s", "rays");
                for (const char* name : kBandNames) fprintf(out, " %7s", name);
                fprintf(out, "\n");
                const struct {
                    const char* name;
                    // A pointer to member picks each row's field out of every band.
                    double TBandFigures::*field;
                    const char* format;
                } rows[] = {{"SPL (dB)", &TBandFigures::spl, " %7.1f"},
                            {"EDT (s)", &TBandFigures::edt, " %7.2f"},
                            {"T30 (s)", &TBandFigures::t30, " %7.2f"},
                            {"C80 (dB)", &TBandFigures::c80, " %7.1f"},
                            {"D50 (%)", &TBandFigures::d50, " %7.1f"}};
                for (const auto& row : rows)
                    for (const TStudyRun* r : g) {
                        if (c >= r->channels.size()) continue;
                        fprintf(out, "  %-9s %7u", r == g.front() ? row.name : "", r->rays);
                        for (const TBandFigures& b : r->channels[c].bands) fprintf(out, row.format, b.*row.field);
                        fprintf(out, "\n");
                    }
            }
        const double decay = v.diffuse ? limits.decayDiffuse : limits.decaySpecular;
        fprintf(out, "\n  Worst: level spread %.2f dB (limit %.1f); between the two largest counts C80 %.2f dB (%.1f), "
                     "D50 %.1f points (%.0f), EDT %.1f %% (%.0f), T30 %.1f %% (%.0f).\n",
                v.level, limits.level, v.c80, limits.c80, v.d50, limits.d50, 100.0 * v.edt, 100.0 * decay,
                100.0 * v.t30, 100.0 * decay);
        // levelsFrom above the smallest count gives "agree from", any other nonzero value gives
        // "every count", and 0 gives "disagree". When every run failed, g is empty and no sentence
        // is printed.
        if (v.levelsFrom > 0 && !g.empty() && v.levelsFrom > g.front()->rays)
            fprintf(out, "  Levels agree within %.1f dB from %u rays on: below that the receivers meet too few rays "
                         "for one run's level (a smaller receiver needs more).\n",
                    limits.level, v.levelsFrom);
        else if (v.levelsFrom > 0)
            fprintf(out, "  Levels agree within %.1f dB at every count.\n", limits.level);
        else if (!g.empty())
            fprintf(out, "  Levels disagree by more than %.1f dB even between the two largest counts: run more rays.\n",
                    limits.level);
        fprintf(out, "  %s\n", v.ok ? "Settled." : "Not settled:");
        for (const std::string& f : v.failures) fprintf(out, "    %s\n", f.c_str());
    }
}
