// End-to-end runs of the engine on small rooms, from a project file to the
// result files, checked against references computed here from acoustics
// textbook formulas (Eyring, ISO 9613-1, free-field spreading), not against
// the engine's own output.
//
// Tolerances and why:
// - T30 within 10 % of Eyring in the 500 Hz, 1 kHz and 2 kHz bands: a room
//   with uniform absorption and scattering has a nearly diffuse field, where
//   Eyring's formula holds to a few percent. Full scattering (1.0) with
//   diffuse processing makes the field diffuse, as Eyring assumes; a purely
//   specular box decays more slowly along its axial paths (about +35 % here).
//   The rest is the ray count kept small for CI (4002 rays: a single
//   receiver's T30 scatters by about 10 % from band to band, so the value
//   checked is the mean over three receivers, as a measurement would take)
//   and the Schroeder integration over a finite response.
// - Direct sound within 0.5 dB of free-field spreading of the source power
//   (a white spectrum, through air after ISO 9613-1) (6 dB per doubling of
//   distance): the direct sound is the sum of the rays that cross the
//   receiver sphere; with enough rays for about a hundred crossings at the
//   farthest receiver the count is within a few percent of the expected
//   one, and the sphere's cap differs from its cross-section by < 0.1 dB at
//   the distances used (2 m and more for a 0.5 m sphere).
// - Direct sound at its sample within 1 sample: the arrival is rounded to
//   the nearest sample, and the band filters are centred on it.
// - Replay tables within the last printed digit (0.01 s, 0.01 dB, 0.1 ms)
//   plus the rounding of the response text file ("%g", six digits).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DAFFWriter.h"
#include "ProjectFiles.h"
#include "TParameters.h"
#include "TRoom.h"
#include "TWavTools.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- references
// ISO 9613-1 pure-tone attenuation of air in dB per metre.
double IsoAirAttenuationDb(double f, double tempC, double rh, double pa) {
    const double T = tempC + 273.15, T0 = 293.15, T01 = 273.16;
    const double pr = pa;  // ambient / reference pressure
    const double C = -6.8346 * std::pow(T01 / T, 1.261) + 4.6151;
    const double h = rh * std::pow(10.0, C) / pr;
    const double frO = pr * (24.0 + 4.04e4 * h * (0.02 + h) / (0.391 + h));
    const double frN = pr * std::pow(T / T0, -0.5) * (9.0 + 280.0 * h * std::exp(-4.170 * (std::pow(T / T0, -1.0 / 3.0) - 1.0)));
    return 8.686 * f * f *
           (1.84e-11 / pr * std::sqrt(T / T0) +
            std::pow(T / T0, -2.5) * (0.01275 * std::exp(-2239.1 / T) / (frO + f * f / frO) +
                                      0.1068 * std::exp(-3352.0 / T) / (frN + f * f / frN)));
}

// Eyring's reverberation time with the energy attenuation m (1/m) of air.
double EyringT60(double V, double S, double alpha, double m) {
    return 0.161 * V / (-S * std::log(1.0 - alpha) + 4.0 * m * V);
}

// ---------------------------------------------------------------- project files
struct Box {
    double X, Y, Z;
};

std::string Planes(const Box& b) {
    struct Wall {
        double o[3], u[3], v[3];
    } walls[] = {
        {{0, 0, 0}, {0, b.Y, 0}, {b.X, 0, 0}}, {{0, 0, b.Z}, {b.X, 0, 0}, {0, b.Y, 0}},
        {{0, 0, 0}, {b.X, 0, 0}, {0, 0, b.Z}}, {{0, b.Y, 0}, {0, 0, b.Z}, {b.X, 0, 0}},
        {{0, 0, 0}, {0, 0, b.Z}, {0, b.Y, 0}}, {{b.X, 0, 0}, {0, b.Y, 0}, {0, 0, b.Z}},
    };
    std::ostringstream s;
    for (const Wall& w : walls) {
        s << "4";
        const double k[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : k)
            for (int i = 0; i < 3; i++) s << " " << w.o[i] + c[0] * w.u[i] + c[1] * w.v[i];
        s << " WALLS\n";
    }
    return s.str();
}

struct Project {
    Box box{7, 5, 3};
    double alpha = 0.25, scattering = 0.5;
    double maxTime = 0.8;
    int diffuse = 1, auralization = 0, hitFiles = 0;
    std::string extraPlanes;
    std::vector<std::string> sources;    // "x y z rays azim elev spl SPK [file]"
    std::vector<std::string> receivers;  // "x y z radius azim LAYER"
    std::string receiverLayers = "MIC OMNI\n";
};

std::string ProjectText(const Project& p) {
    std::ostringstream s;
    s << "<ENVIRONMENT>\nTEMPERATURE = 20.0\nPRESSURE = 1.0\nHUMIDITY = 50\n</ENVIRONMENT>\n\n";
    s << "<SIMULATION>\nMAX_TIME = " << p.maxTime << "\nSTOP_DECAY = -70\nMAX_RAYTRAC_REF = -1\n"
      << "SAVE_LATE_RAYS = 0\nDIFFUSE_PROCESSING = " << p.diffuse << "\nSAVE_DIFFUSE_RAYS = 0\n"
      << "ARTIFICIAL_TAIL = 0\nAURALIZATION = " << p.auralization << "\nCLUSTER_ORDER = 1\nHIT_FILES = " << p.hitFiles
      << "\nSAVE_LOST_RAYS = 1\n</SIMULATION>\n\n";
    s << "<MATERIALS>\nWALL";
    for (int b = 0; b < 9; b++) s << " " << p.alpha;
    s << " " << p.scattering << "\n</MATERIALS>\n\n";
    s << "<LAYERS::PLANE>\nWALLS WALL\n</LAYERS::PLANE>\n\n";
    s << "<PLANES>\n" << Planes(p.box) << p.extraPlanes << "</PLANES>\n\n";
    s << "<LAYERS::SOURCE>\nSPK OMNI 0 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n\n<SOURCES>\n";
    for (const std::string& l : p.sources) s << l << "\n";
    s << "</SOURCES>\n\n<LAYERS::RECEIVER>\n" << p.receiverLayers << "</LAYERS::RECEIVER>\n\n<RECEIVERS>\n";
    for (const std::string& l : p.receivers) s << l << "\n";
    s << "</RECEIVERS>\n";
    return s.str();
}

// A sandbox for a run: the working directory, the product's work-folder
// root (APPDATA) and the project folder, all inside one fresh folder; the
// previous working directory and environment come back at the end.
class Sandbox {
public:
    Sandbox() : old_(fs::current_path()) {
        fs::create_directories(Cwd());
        fs::create_directories(AppData());
        fs::create_directories(ProjectDir());
        setenv("APPDATA", AppData().c_str(), 1);
        fs::current_path(Cwd());
    }
    ~Sandbox() {
        fs::current_path(old_);
        unsetenv("APPDATA");
    }
    fs::path Root() const { return fs::path(root_.Path()); }
    fs::path Cwd() const { return Root() / "cwd"; }
    fs::path AppData() const { return Root() / "appdata"; }
    fs::path ProjectDir() const { return Root() / "project"; }
    std::string ProjectFile() const { return (ProjectDir() / "room.txt").string(); }

private:
    TempFolder root_;
    fs::path old_;
};

// Loads, traces on the worker, calculates and saves, as a console run does.
void RunProject(TRoom& room, const std::string& file) {
    room.LoadFromTxtFile(file.c_str());
    room.GetExternalPlanes();
    room.SaveInfo((fs::path(room.ProjectFolder) / "SIM-INFO.txt").string().c_str());
    ASSERT_TRUE(room.CreateResults());
    ASSERT_TRUE(room.StartSimulation());
    while (room.IsRunning) usleep(1000);
    room.StopSimulation();
    room.SaveResults();
    room.ListDeathPlanes();
}

std::vector<std::string> Lines(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::vector<double> Numbers(const std::string& line) {
    std::istringstream s(line);
    std::vector<double> v;
    std::string item;
    while (s >> item) {
        char* end = nullptr;
        const double x = std::strtod(item.c_str(), &end);
        if (end != item.c_str() && *end == '\0') v.push_back(x);
    }
    return v;
}

// Table rows of a PARAMS file: name -> values (9 bands, then Global).
std::vector<std::vector<double>> TableRows(const fs::path& p) {
    std::vector<std::vector<double>> rows;
    const std::vector<std::string> lines = Lines(p);
    for (size_t i = 1; i < lines.size() && i <= 9; i++) rows.push_back(Numbers(lines[i]));
    return rows;
}

// The summed response of a pair as saved: samples per channel.
std::vector<std::vector<double>> Response(const fs::path& p) {
    std::vector<std::vector<double>> ch;
    for (const std::string& l : Lines(p)) {
        const std::vector<double> v = Numbers(l);
        if (ch.size() < v.size()) ch.resize(v.size());
        for (size_t c = 0; c < v.size(); c++) ch[c].push_back(v[c]);
    }
    return ch;
}

}  // namespace

// ---------------------------------------------------------------- reverberation
TEST(Validation, ReverberationTimeOfAUniformBoxFollowsEyring) {
    Sandbox box;
    ErrorLog log;
    Project p;
    p.scattering = 1.0;
    p.sources = {"2 2.5 1.5 4002 0 0 90 SPK NONE"};
    p.receivers = {"5 3 1.2 0.5 0 MIC", "4.5 1.5 1.8 0.5 0 MIC", "6 4 1.5 0.5 0 MIC"};
    WriteTextFile(box.ProjectFile(), ProjectText(p));
    TRoom room;
    testing::internal::CaptureStdout();
    RunProject(room, box.ProjectFile());
    testing::internal::GetCapturedStdout();

    const double V = p.box.X * p.box.Y * p.box.Z;
    const double S = 2 * (p.box.X * p.box.Y + p.box.X * p.box.Z + p.box.Y * p.box.Z);
    // T30 averaged over the three receivers, as a measurement would be.
    std::vector<double> t30(10, 0.0);
    for (int R = 1; R <= 3; R++) {
        char name[32];
        snprintf(name, sizeof name, "PARAMS-S001-R%.3d.txt", R);
        const std::vector<std::vector<double>> rows = TableRows(box.ProjectDir() / name);
        ASSERT_GE(rows.size(), 2u);
        ASSERT_EQ(rows[1].size(), 10u);
        for (int b = 0; b < 10; b++) t30[b] += rows[1][b] / 3.0;
    }
    for (int b : {3, 4, 5}) {
        const double f = 62.5 * std::pow(2.0, b);
        const double m = IsoAirAttenuationDb(f, 20.0, 50.0, 1.0) / (10.0 * std::log10(std::exp(1.0)));
        const double expected = EyringT60(V, S, p.alpha, m);
        EXPECT_NEAR(t30[b], expected, 0.10 * expected) << "band " << f << " Hz";
    }
}

// ---------------------------------------------------------------- energy and decay at any ray count
namespace {

// The octave bands' shares of a white spectrum, as the engine splits the
// source's power: each band by its width within 44 Hz to half the sample
// rate.
std::vector<double> WhiteShares(double fs) {
    std::vector<double> w;
    double covered = 0.0;
    for (int b = 0; b < 9; b++) {
        const double fc = 62.5 * std::pow(2.0, b);
        w.push_back(std::min(fc * M_SQRT2, fs / 2) - fc / M_SQRT2);
        covered += w.back();
    }
    for (double& x : w) x /= covered;
    return w;
}

// Energy decay of a rectangular room whose walls reflect specularly and all
// absorb alpha, with the energy attenuation m (1/m) of air: every direction
// of travel meets the walls at its own rate, so the room decays as the mean
// of their exponentials (the slowest, along the walls, last). Schroeder's
// curve of that decay up to `length` seconds; its T30 in seconds.
double SpecularBoxT30(const Box& box, double alpha, double m, double c, double length) {
    const double dt = 1e-3;
    const unsigned steps = (unsigned)(length / dt);
    std::vector<double> energy(steps, 0.0);
    // Directions of one octant (the others mirror it), uniform on the sphere:
    // uniform in cos(theta) and in phi.
    const unsigned n = 120;
    for (unsigned i = 0; i < n; i++)
        for (unsigned j = 0; j < n; j++) {
            const double z = (i + 0.5) / n, phi = (j + 0.5) / n * M_PI / 2, s = std::sqrt(1 - z * z);
            const double rate = c * (-std::log(1 - alpha) * (s * std::cos(phi) / box.X + s * std::sin(phi) / box.Y + z / box.Z) + m);
            for (unsigned k = 0; k < steps; k++) energy[k] += std::exp(-rate * k * dt);
        }
    std::vector<float> edc(steps);
    double sum = 0.0;
    for (unsigned k = steps; k-- > 0;) {
        sum += energy[k];
        edc[k] = (float)(10.0 * std::log10(sum));
    }
    return GetRevTime(edc.data(), steps, -30.0f) * dt;
}

}  // namespace

// A box whose walls all absorb the same, without scattering: at every ray
// count the response carries the energy of classical room acoustics (the
// direct sound and the diffuse field's 4/R of the source's power), and from
// 20 000 rays on its T30 is the specular box's decay. Eyring's formula,
// which assumes a diffuse field, is 25 to 30 % shorter here: a specular box
// keeps its rays along the walls longest.
TEST(Validation, UniformBoxCarriesTheDiffuseFieldEnergyAndTheSpecularDecayAtEveryRayCount) {
    Project p;
    p.alpha = 0.1;
    p.scattering = 0.0;
    p.diffuse = 0;
    p.maxTime = 2.0;
    // Six receivers: T30 is checked as their mean, as a measurement would take it.
    p.receivers = {"5 3 1.2 0.5 0 MIC", "4.5 1.5 1.8 0.5 0 MIC", "6 4 1.5 0.5 0 MIC",
                   "1.2 4 1 0.5 0 MIC",  "3.5 0.9 2.2 0.5 0 MIC", "6.2 0.8 0.8 0.5 0 MIC"};
    const int receivers = 6;
    const double spl1m = 90.0, c = 331.4 + 0.6 * 20.0, fs = 44100.0;
    const double V = p.box.X * p.box.Y * p.box.Z;
    const double S = 2 * (p.box.X * p.box.Y + p.box.X * p.box.Z + p.box.Y * p.box.Z);
    const double src[3] = {2, 2.5, 1.5};
    const double rec[6][3] = {{5, 3, 1.2}, {4.5, 1.5, 1.8}, {6, 4, 1.5}, {1.2, 4, 1}, {3.5, 0.9, 2.2}, {6.2, 0.8, 0.8}};
    const std::vector<double> share = WhiteShares(fs);
    std::vector<double> m(9), specular(9);
    for (int b = 0; b < 9; b++) {
        m[b] = IsoAirAttenuationDb(62.5 * std::pow(2.0, b), 20.0, 50.0, 1.0) / (10.0 * std::log10(std::exp(1.0)));
        if (b >= 3 && b <= 6) specular[b] = SpecularBoxT30(p.box, p.alpha, m[b], c, p.maxTime);
    }
    for (unsigned rays : {5000u, 20000u, 80000u}) {
        SCOPED_TRACE(rays);
        Sandbox box;
        p.sources = {"2 2.5 1.5 " + std::to_string(rays) + " 0 0 90 SPK NONE"};
        WriteTextFile(box.ProjectFile(), ProjectText(p));
        TRoom room;
        testing::internal::CaptureStdout();
        RunProject(room, box.ProjectFile());
        testing::internal::GetCapturedStdout();
        std::vector<double> t30(9, 0.0);
        for (int R = 0; R < receivers; R++) {
            char name[32];
            snprintf(name, sizeof name, "PARAMS-S001-R%.3d.txt", R + 1);
            const std::vector<std::vector<double>> rows = TableRows(box.ProjectDir() / name);
            ASSERT_GE(rows.size(), 8u);
            const double r = std::sqrt(std::pow(rec[R][0] - src[0], 2) + std::pow(rec[R][1] - src[1], 2) +
                                       std::pow(rec[R][2] - src[2], 2));
            // Direct sound through air plus the diffuse field, per band and
            // over all bands.
            double total = 0.0;
            for (int b = 0; b < 9; b++) {
                const double a = p.alpha + 4.0 * m[b] * V / S, roomConstant = S * a / (1.0 - a);
                const double e = share[b] * (std::exp(-m[b] * r) / (r * r) + 16.0 * M_PI / roomConstant);
                total += e;
                // The band-pass FIRs (2047 taps) of the two lowest bands are
                // narrower than their octaves: they pass 1.5 to 4 dB less.
                if (b >= 2) {
                    EXPECT_NEAR(rows[7][b], spl1m + 10.0 * std::log10(e), 1.5) << "receiver " << R + 1 << " band " << b;
                }
                t30[b] += rows[1][b] / receivers;
            }
            EXPECT_NEAR(rows[7][9], spl1m + 10.0 * std::log10(total), 1.5) << "receiver " << R + 1 << ", all bands";
        }
        if (rays < 20000) continue;
        for (int b = 3; b <= 6; b++)
            EXPECT_NEAR(t30[b], specular[b], 0.05 * specular[b]) << "band " << b << ", Eyring "
                                                                  << EyringT60(V, S, p.alpha, m[b]);
    }
}

// ---------------------------------------------------------------- direct sound
TEST(Validation, DirectSoundArrivesOnTimeAndFallsSixDecibelsPerDoubling) {
    Sandbox box;
    ErrorLog log;
    Project p;
    p.box = {20, 20, 12};
    p.alpha = 1.0;  // anechoic: only the direct sound arrives
    p.scattering = 0.0;
    p.diffuse = 0;
    p.maxTime = 0.1;
    const double spl1m = 90.0;
    p.sources = {"10 10 6 163842 0 0 90 SPK NONE"};
    const double r[] = {2.0, 4.0, 8.0};
    p.receivers = {"12 10 6 0.5 0 MIC", "10 14 6 0.5 0 MIC", "2 10 6 0.5 0 MIC"};
    WriteTextFile(box.ProjectFile(), ProjectText(p));
    TRoom room;
    testing::internal::CaptureStdout();
    RunProject(room, box.ProjectFile());
    testing::internal::GetCapturedStdout();

    const double c = 331.4 + 0.6 * 20.0, fs = 44100.0;
    const double rho = 1.2041;
    const double W = std::pow(10.0, (spl1m + 10.0 * std::log10(4.0 * M_PI)) / 10.0) * 1e-12;
    double level[3], air[3];
    for (int i = 0; i < 3; i++) {
        char name[32];
        snprintf(name, sizeof name, "S001-R%.3d.txt", i + 1);
        const std::vector<std::vector<double>> ir = Response(box.ProjectDir() / name);
        ASSERT_EQ(ir.size(), 1u);
        size_t peak = 0;
        double energy = 0.0;
        for (size_t n = 0; n < ir[0].size(); n++) {
            energy += ir[0][n] * ir[0][n];
            if (std::fabs(ir[0][n]) > std::fabs(ir[0][peak])) peak = n;
        }
        EXPECT_NEAR((double)peak, std::round(r[i] / c * fs), 1.0) << r[i] << " m";
        // Free-field level of the source power, less the air absorption of
        // a white spectrum: each octave band weighs by its share of the
        // frequency range the bands cover (44 Hz to half the sample rate).
        air[i] = 0.0;
        double covered = 0.0;
        for (int b = 0; b < 9; b++) {
            const double fc = 62.5 * std::pow(2.0, b);
            const double width = std::min(fc * M_SQRT2, fs / 2) - fc / M_SQRT2;
            covered += width;
            air[i] += width * std::pow(10.0, -IsoAirAttenuationDb(fc, 20, 50, 1) * r[i] / 10.0);
        }
        air[i] = 10.0 * std::log10(air[i] / covered);
        const double expected = 10.0 * std::log10(rho * c * W / (4.0 * M_PI * r[i] * r[i]) / 4e-10) + air[i];
        level[i] = 10.0 * std::log10(energy / 4e-10);
        EXPECT_NEAR(level[i], expected, 0.5) << r[i] << " m";
        EXPECT_NEAR(level[i], spl1m - 20.0 * std::log10(r[i]) + air[i], 0.5) << r[i] << " m";
    }
    // Spreading alone: 6 dB per doubling once the air's share is taken out.
    EXPECT_NEAR((level[0] - air[0]) - (level[1] - air[1]), 6.02, 0.5);
    EXPECT_NEAR((level[1] - air[1]) - (level[2] - air[2]), 6.02, 0.5);
}

// ---------------------------------------------------------------- a whole project
namespace {

std::string Name(const char* format, int a, int b = 0) {
    char n[64];
    snprintf(n, sizeof n, format, a, b);
    return n;
}

void ExpectTable(const fs::path& p) {
    const std::vector<std::string> lines = Lines(p);
    ASSERT_EQ(lines.size(), 12u) << p;
    EXPECT_EQ(lines[0], "-----\t0062\t0125\t0250\t0500\t1000\t2000\t4000\t8000\t16000\tGlobal");
    const char* names[] = {"T20(s)", "T30(s)", "T60(s)", "EDT(s)", "C80(dB)", "D50(%)", "CT(ms) ", "SPL(dB)", "SPL(A)"};
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(lines[i + 1].rfind(std::string(names[i]) + "\t", 0), 0u) << lines[i + 1];
        // A decay value, C80, D50 or centre time that the response is too
        // short for is "-"; the levels are always given.
        size_t missing = 0;
        for (size_t at = lines[i + 1].find("\t-"); at != std::string::npos; at = lines[i + 1].find("\t-", at + 1))
            missing += at + 2 == lines[i + 1].size() || lines[i + 1][at + 2] == '\t';
        EXPECT_EQ(Numbers(lines[i + 1]).size() + missing, 10u) << lines[i + 1];
        if (i >= 7) {
            EXPECT_EQ(missing, 0u) << lines[i + 1];
        }
    }
    EXPECT_EQ(lines[10].rfind("Direct Sound: Distance = ", 0), 0u);
    EXPECT_EQ(lines[11].rfind("Expected NumRays: ", 0), 0u);
}

// A float WAV file's header and largest absolute sample.
WaveHeader ExpectFloatWav(const fs::path& p, unsigned channels, unsigned frames, float* peak) {
    WaveHeader h;
    std::string error;
    EXPECT_TRUE(wavReadHeader(p.c_str(), h, error)) << error;
    EXPECT_EQ(h.PcmFormat, 3u) << p;
    EXPECT_EQ(h.BitsPerSample, 32u) << p;
    EXPECT_EQ(h.SampleRate, 44100u) << p;
    EXPECT_EQ(h.NumCh, channels) << p;
    EXPECT_EQ(h.NumSamples, frames) << p;
    EXPECT_EQ(fs::file_size(p), 44u + 4u * channels * frames) << p;
    std::vector<float> data((size_t)h.NumSamples * h.NumCh);
    EXPECT_TRUE(wavReadSamples(p.c_str(), data.data(), data.size(), h, error)) << error;
    *peak = 0.0f;
    size_t notFinite = 0;
    for (float v : data) {
        if (!std::isfinite(v)) notFinite++;
        *peak = std::max(*peak, std::fabs(v));
    }
    EXPECT_EQ(notFinite, 0u) << p;
    return h;
}

}  // namespace

TEST(Validation, ProjectWithABinauralReceiverWritesEveryResultFileAndReplaysItsTables) {
    Sandbox box;
    ErrorLog log;
    // A head whose right ear hears every direction at half the left's pressure.
    const fs::path head = box.ProjectDir() / "head.daff";
    DAFFIRFile ir = DAFFIRFile::Recipe(2);
    ir.filterLength = 32;
    ir.filter = [](const DAFFRecordInfo&, int ch, std::vector<float>& h) { h[0] = ch == 0 ? 1.0f : 0.5f; };
    ASSERT_TRUE(WriteDAFF(head.string(), BuildDAFF(ir)));
    // A dry recording: 2000 samples of a decaying tone.
    const unsigned dryFrames = 2000;
    std::vector<float> dry(dryFrames);
    for (unsigned n = 0; n < dryFrames; n++) dry[n] = (float)(0.5 * std::sin(0.05 * n) * std::exp(-(double)n / 500.0));
    ASSERT_TRUE(writeWAVData<float>((box.ProjectDir() / "dry.wav").c_str(), dry.data(), dryFrames, 44100, 1));

    Project p;
    p.alpha = 0.3;
    p.maxTime = 0.3;
    p.auralization = 1;
    p.hitFiles = 1;
    p.sources = {"2 2.5 1.5 1002 0 0 90 SPK dry.wav", "5.5 1.5 1.2 1002 0 0 84 SPK NONE"};
    p.receiverLayers = "MIC OMNI\nHEAD " + head.string() + "\n";
    p.receivers = {"5 3.5 1.2 0.5 0 MIC", "3 3.5 1.5 0.5 0 HEAD"};
    WriteTextFile(box.ProjectFile(), ProjectText(p));
    TRoom room;
    testing::internal::CaptureStdout();
    RunProject(room, box.ProjectFile());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
    const unsigned L = room.MaxLength;
    ASSERT_EQ(L, 13230u);
    const fs::path dir = box.ProjectDir();

    float irPeak = 0.0f;
    for (int S = 1; S <= 2; S++) {
        for (int R = 1; R <= 2; R++) {
            const unsigned channels = R == 2 ? 2 : 1;
            // Response text: L lines of one "%g " value per channel.
            const std::vector<std::string> lines = Lines(dir / Name("S%.3d-R%.3d.txt", S, R));
            ASSERT_EQ(lines.size(), L);
            EXPECT_EQ(Numbers(lines[100]).size(), channels);
            EXPECT_EQ(lines[100].back(), ' ');
            if (R == 2) {
                const std::vector<std::vector<double>> resp = Response(dir / Name("S%.3d-R%.3d.txt", S, R));
                double energy = 0.0;
                for (unsigned n = 0; n < L; n++) {
                    EXPECT_NEAR(resp[1][n], 0.5 * resp[0][n], 1e-5 * std::fabs(resp[0][n]) + 1e-12) << n;
                    energy += resp[0][n] * resp[0][n];
                }
                EXPECT_GT(energy, 0.0);
            }
            ExpectTable(dir / Name("PARAMS-S%.3d-R%.3d.txt", S, R));
            for (const char* f : {"RAYS-S%.3d-R%.3d.txt", "RAYS-S%.3d-R%.3d-EARLY.txt", "HITS-S%.3d-R%.3d.txt",
                                  "HITS-S%.3d-R%.3d-EARLY.txt"})
                EXPECT_TRUE(fs::exists(dir / Name(f, S, R))) << Name(f, S, R);
            float peak = 0.0f;
            // Pair audio: the recording (or a unit impulse) convolved, peak 1.
            ExpectFloatWav(dir / Name("S%.3d-R%.3d.wav", S, R), channels, (S == 1 ? dryFrames : L) + L - 1, &peak);
            EXPECT_NEAR(peak, 1.0f, 1e-5f);
            ExpectFloatWav(dir / Name("S%.3d-R%.3d-IR.wav", S, R), channels, L, &peak);
            irPeak = std::max(irPeak, peak);
        }
    }
    EXPECT_NEAR(irPeak, 1.0f, 1e-5f) << "one gain for every response file, the largest peak at 1";
    for (int R = 1; R <= 2; R++) {
        float peak = 0.0f;
        ExpectFloatWav(dir / Name("SALL-R%.3d.wav", R), R == 2 ? 2 : 1, 2 * L - 1, &peak);
        EXPECT_GT(peak, 0.0f);
        EXPECT_LE(peak, 1.0f);
        ExpectTable(dir / Name("PARAMS-SALL-R%.3d.txt", R));
    }
    ExpectTable(dir / "PARAMS-SALL-RALL.txt");
    EXPECT_TRUE(fs::exists(dir / "LostRays.txt"));
    EXPECT_TRUE(fs::exists(dir / "SIM-INFO.txt"));
    // Every wall reflected rays: no report. One left unhit is reported.
    EXPECT_FALSE(fs::exists(dir / "report.txt"));
    room.plane[5]->hits = 0;
    testing::internal::CaptureStdout();
    room.ListDeathPlanes();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("There are 1 non-refleting planes!"), std::string::npos);
    const std::vector<std::string> report = Lines(dir / "report.txt");
    ASSERT_GE(report.size(), 6u);
    EXPECT_EQ(report[0], "Planes without reflections: 1");
    EXPECT_EQ(report[1], "IDs: 6 ");
    EXPECT_EQ(report[3], "<NON REFLECTIVE PLANES>");
    EXPECT_EQ(report[4], "4 7.00 0.00 0.00 7.00 5.00 0.00 7.00 5.00 3.00 7.00 0.00 3.00 WALLS");
    EXPECT_EQ(report[5], "</NON REFLECTIVE PLANES>");

    // Nothing but the project folder and the (emptied) work-folder root.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(box.Root())) {
        EXPECT_EQ(e.path().filename().string().find('\\'), std::string::npos) << e.path();
        const std::string rel = fs::relative(e.path(), box.Root()).string();
        const bool allowed = rel == "cwd" || rel == "appdata" || rel == "appdata/Orvex" || rel == "project" ||
                             rel.rfind("project/", 0) == 0;
        EXPECT_TRUE(allowed) << rel;
    }

    // Replays from the saved responses leave the ray and hit files alone and
    // give the same parameters.
    std::vector<std::pair<fs::path, uintmax_t>> kept;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("RAYS-", 0) == 0 || n.rfind("HITS-", 0) == 0) kept.push_back({e.path(), e.file_size()});
    }
    ASSERT_FALSE(kept.empty());
    std::vector<std::vector<std::vector<double>>> tables;
    std::vector<fs::path> tableFiles;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("PARAMS-", 0) == 0) tableFiles.push_back(e.path());
    ASSERT_EQ(tableFiles.size(), 7u);
    for (const fs::path& t : tableFiles) tables.push_back(TableRows(t));
    for (const fs::path& t : tableFiles) fs::remove(t);

    TRoom replay;
    testing::internal::CaptureStdout();
    replay.LoadFromTxtFile(box.ProjectFile().c_str());
    ASSERT_TRUE(replay.CheckSavedResults());
    ASSERT_NE(replay.LoadResults(), -1);
    replay.ClearResults();
    ASSERT_TRUE(replay.CreateResultsForReplay());
    replay.ReadResultFromFiles();
    replay.SaveResults();
    testing::internal::GetCapturedStdout();
    for (const auto& k : kept) EXPECT_EQ(fs::file_size(k.first), k.second) << k.first;
    // Rows T20 ... SPL(A); the last printed digit may move with the
    // six-digit response text.
    const double tolerance[9] = {0.011, 0.011, 0.011, 0.011, 0.03, 0.3, 0.2, 0.011, 0.011};
    for (size_t t = 0; t < tableFiles.size(); t++) {
        const std::vector<std::vector<double>> again = TableRows(tableFiles[t]);
        ASSERT_EQ(again.size(), tables[t].size()) << tableFiles[t];
        for (size_t row = 0; row < again.size(); row++)
            for (size_t b = 0; b < again[row].size(); b++)
                EXPECT_NEAR(again[row][b], tables[t][row][b], tolerance[row])
                    << tableFiles[t].filename() << " row " << row << " band " << b;
    }
}
