#ifndef ORVEX_TOOLS_CONVERGENCESTUDY_H
#define ORVEX_TOOLS_CONVERGENCESTUDY_H

// How many rays a room needs: a project is run with the console program at
// several ray counts (for some clustering orders, with diffuse processing
// off and on), and the band parameters of every source-receiver pair and
// channel are set side by side. More rays should only take the noise out of
// the answer; the verdict says whether the answer has settled.

#include <cstdio>
#include <string>
#include <vector>

struct TStudySettings {
    std::vector<unsigned> rays{5000, 20000, 80000, 320000};  // per source, ascending
    std::vector<int> orders{-1};                             // CLUSTER_ORDER values
    std::vector<int> diffuse{0, 1};                          // DIFFUSE_PROCESSING values
    std::string orvex;    // the console program; empty: "Orvex" beside this program
    unsigned threads = 0; // ORVEX_THREADS of the runs; 0: as the environment says
    std::string work;     // where the runs' folders go; empty: a new folder in the temporary folder
    bool keep = false;    // keep the runs' folders
};

// The figures of one band (or of all bands together) of one channel.
struct TBandFigures {
    double spl = 0, edt = 0, t30 = 0, c80 = 0, d50 = 0;
};

// One channel of one source-receiver pair (numbers from 1): 9 octave bands
// from 63 Hz, then all bands together.
struct TChannelFigures {
    int source = 0, receiver = 0, channel = 0;
    std::vector<TBandFigures> bands;
};

struct TStudyRun {
    unsigned rays = 0;
    int order = 0, diffuse = 0;
    bool ok = false;
    std::string error;  // why the run gave no figures
    std::vector<TChannelFigures> channels;
};

// The limits an answer that has settled keeps.
struct TStudyLimits {
    double level = 1.0;        // dB: spread of a band's level over all ray counts
    double c80 = 1.0;          // dB, between the two largest counts
    double d50 = 5.0;          // points, between the two largest counts
    double decayDiffuse = 0.05;   // EDT and T30, relative, with diffuse processing
    double decaySpecular = 0.10;  // without
};

// The worst of each figure over the runs of one order and switch.
struct TStudyVerdict {
    int order = 0, diffuse = 0;
    bool ok = false;
    double level = 0, c80 = 0, d50 = 0, edt = 0, t30 = 0;  // worst spreads found
    // The smallest ray count from which every band's level of every channel
    // stays within the level limit at all larger counts; 0 when even the two
    // largest disagree (or a run failed). Below it, the receivers meet too
    // few rays for the level to be read from one run.
    unsigned levelsFrom = 0;
    std::vector<std::string> failures;                      // where a limit is passed
};

// The project text with the ray count of every source, CLUSTER_ORDER and
// DIFFUSE_PROCESSING replaced; auralization, hit files and saved late rays
// off (they change no figure and cost time).
std::string ProjectVariant(const std::string& text, unsigned rays, int order, int diffuse);

// The sample rate of the project file as a load of its settings reads it
// (SAMPLE_RATE, 44100 by default); 0 when the file cannot be read.
float ProjectSampleRate(const std::string& file);

// Figures of every channel of a saved impulse-response text file: each band
// cut out and measured as the parameter tables are, C80 and D50 counted from
// the onset (the first sample within 20 dB of the response's peak).
std::vector<std::vector<TBandFigures>> ResponseFigures(const std::string& file, float fs, std::string& error);

// Runs the project (its file's path) at the given settings in `folder`,
// with the console program; its output goes to "run.log" there.
TStudyRun RunVariant(const std::string& project, const std::string& folder, unsigned rays, int order, int diffuse,
                     const TStudySettings& settings);

// Every combination of the settings, in the order of orders, switches and
// ray counts; `progress` (may be null) gets a line per run.
std::vector<TStudyRun> RunStudy(const std::string& project, const TStudySettings& settings, FILE* progress);

// The verdicts, one per order and switch, of runs made by RunStudy.
std::vector<TStudyVerdict> JudgeStudy(const std::vector<TStudyRun>& runs, const TStudyLimits& limits = TStudyLimits());

// The tables and verdicts as text.
void PrintStudy(FILE* out, const std::vector<TStudyRun>& runs, const std::vector<TStudyVerdict>& verdicts,
                const TStudyLimits& limits = TStudyLimits());

#endif
