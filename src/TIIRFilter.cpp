/*
 * Implements cascaded IIR filters and the sources of their coefficients. TIIRFilter2ndOrder holds
 * one three-term section, and TMultiStageIIR chains such sections from arrays or from a text file.
 * TIIR chains variable-length direct-form sections (TIIR_DFII) read from a file, with one overall
 * gain factor. Both file readers parse through CoefReader and end as a zero-stage object on any
 * error. The Get*Param functions copy precomputed section sets for 44100 or 48000 Hz into caller
 * arrays, while the two IIRDesign functions compute band-pass sections from band edges by
 * pre-warping, prototype-pole transformation and the bilinear map.
 */
#include "TIIRFilter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "util.h"

// ---------------------------------------------------------------- TIIRFilter2ndOrder

TIIRFilter2ndOrder::TIIRFilter2ndOrder(const float* bb, const float* aa, float gain)
    : buffer1(0.0f), buffer2(0.0f), a(new float[3]), b(new float[3]), g(gain) {
    // bb and aa must each hold at least three values. They are copied element by element, so the
    // caller keeps its own arrays.
    for (int i = 0; i < 3; i++) {
        b[i] = bb[i];
        a[i] = aa[i];
    }
}

TIIRFilter2ndOrder::~TIIRFilter2ndOrder() {
    delete[] a;
    delete[] b;
}

// IR needs Length entries. Nothing is reset before the impulse is fed, so the response follows on
// from the object's current state and leaves that state advanced.
void TIIRFilter2ndOrder::ImpulseResponse(float* IR, unsigned Length) {
    for (unsigned n = 0; n < Length; n++) IR[n] = filter(n == 0 ? 1.0f : 0.0f);
}

// Writes Length values of an impulse response, one per line, with the given
// format; the response values come from next(first).
template <typename Next>
static void SaveResponse(const char* filename, unsigned Length, const char* format, Next next) {
    FILE* f = utilOpenFile(filename, "wt");
    if (!f) return;
    // next(true) is passed only for the first sample, which gives the impulse. A file that cannot
    // be opened writes nothing, and Length 0 leaves an empty file.
    for (unsigned n = 0; n < Length; n++) fprintf(f, format, (double)next(n == 0));
    fclose(f);
}

void TIIRFilter2ndOrder::SaveImpulseResponse(const char* filename, unsigned Length) {
    SaveResponse(filename, Length, "%1.3f\n", [this](bool first) { return filter(first ? 1.0f : 0.0f); });
}

// ---------------------------------------------------------------- coefficient files

namespace {
// Reads the whole of a coefficient file and walks its tokens in the "C" locale.
class CoefReader {
public:
    // p_ is the read position in s_ and never passes s_.size(). Each reader skips whitespace first
    // and moves p_ past its token only on success, so after a failure only the whitespace has been
    // consumed.
    explicit CoefReader(std::string text) : s_(std::move(text)), p_(0) {}

    // Matches a literal, allowing whitespace before it.
    bool Literal(const char* lit) {
        SkipSpace();
        const size_t n = std::strlen(lit);
        // A compare that runs past the end only sees the shorter tail, so a literal matches only
        // when all of its characters are present. No word boundary is required, so "NSTAGES=2"
        // passes the same as "NSTAGES = 2".
        if (s_.compare(p_, n, lit) != 0) return false;
        p_ += n;
        return true;
    }
    bool Int(long& v) {
        SkipSpace();
        // from_chars reads independent of locale and accepts a leading '-' but not '+'. Overflow
        // sets ec, so the read fails and p_ stays put.
        auto r = std::from_chars(s_.data() + p_, s_.data() + s_.size(), v);
        if (r.ec != std::errc()) return false;
        p_ = r.ptr - s_.data();
        return true;
    }
    bool Float(float& v) {
        SkipSpace();
        const char* begin = s_.data() + p_;
        // from_chars rejects a leading '+', so one is stepped over here; "+2.5" reads as 2.5.
        if (p_ < s_.size() && s_[p_] == '+') begin++;
        auto r = std::from_chars(begin, s_.data() + s_.size(), v);
        // Overflow fails through ec. "inf" and "nan", which from_chars accepts, fail the isfinite
        // test, so every value a caller accepts is finite.
        if (r.ec != std::errc() || !std::isfinite(v)) return false;
        p_ = r.ptr - s_.data();
        return true;
    }

private:
    void SkipSpace() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n')) p_++;
    }
    std::string s_;
    size_t p_;
};

// Largest stage count and polynomial length a coefficient file may give.
const long kMaxFileStages = 10000;
// These limits bound what a file can make the readers allocate, e.g. at most 3 × 10000 floats each
// for the numerator and denominator lists of TMultiStageIIR.
const long kMaxFileCoefs = 10000;

// Appends the file to text in 4096-byte reads. Returns false if the file cannot be opened or a
// read error is flagged, and in that case text may hold part of the file.
bool ReadWholeFile(const char* FileName, std::string& text) {
    FILE* f = utilOpenFile(FileName, "rt");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}
}  // namespace

// ---------------------------------------------------------------- TMultiStageIIR

TMultiStageIIR::TMultiStageIIR(unsigned NStages, const float* num_list, const float* den_list, const float* gain_list)
    : NumStages(NStages), section(new TIIRFilter2ndOrder*[NStages]), y(new float[NStages]) {
    // num_list and den_list hold three values per stage and gain_list one. Stage k takes
    // num_list[3k..3k+2], so stage 2 starts at index 6.
    for (unsigned k = 0; k < NStages; k++) {
        section[k] = new TIIRFilter2ndOrder(&num_list[3 * k], &den_list[3 * k], gain_list[k]);
        y[k] = 0.0f;
    }
}

// Expected text is "NSTAGES = n" with 1 ≤ n ≤ 10000, then for each stage three numerator values
// followed by three denominator values, separated by whitespace. Nothing is allocated until every
// stage has parsed, so any failure returns with NumStages 0 and null arrays, and the destructor
// then only deletes null pointers.
TMultiStageIIR::TMultiStageIIR(const char* FileName) : NumStages(0), section(nullptr), y(nullptr) {
    std::string text;
    if (!ReadWholeFile(FileName, text)) return;
    CoefReader r(std::move(text));
    long n = 0;
    // The checks run left to right and stop at the first failure; "NSTAGES = 0" or a negative
    // count is rejected like a missing line.
    if (!r.Literal("NSTAGES") || !r.Literal("=") || !r.Int(n) || n < 1 || n > kMaxFileStages) {
        ErrorMessage("TMultiStageIIR : %s has no valid \"NSTAGES = n\" line\n", FileName);
        return;
    }
    std::vector<float> num(3 * n), den(3 * n), gains(n, 1.0f);
    for (long k = 0; k < n; k++) {
        bool ok = true;
        // All three numerator values must come before the denominator ones, and the "&& ok" stops
        // reading at the first bad token.
        for (int i = 0; i < 3 && ok; i++) ok = r.Float(num[3 * k + i]);
        for (int i = 0; i < 3 && ok; i++) ok = r.Float(den[3 * k + i]);
        if (!ok) {
            ErrorMessage("TMultiStageIIR : %s: stage %d lacks its three numerator and three denominator values\n",
                         FileName, (int)k + 1);
            return;
        }
    }
    NumStages = (unsigned)n;
    section = new TIIRFilter2ndOrder*[NumStages];
    y = new float[NumStages];
    // Sections are built with unit gain because this format carries no gain values.
    for (unsigned k = 0; k < NumStages; k++) {
        section[k] = new TIIRFilter2ndOrder(&num[3 * k], &den[3 * k], 1.0f);
        y[k] = 0.0f;
    }
}

TMultiStageIIR::~TMultiStageIIR() {
    for (unsigned k = 0; k < NumStages; k++) delete section[k];
    delete[] section;
    delete[] y;
}

// Filters the buffer in place through the per-sample Process and returns the last output, or 0
// when size_x is 0.
float TMultiStageIIR::Process(float* x, unsigned size_x) {
    float last = 0.0f;
    for (unsigned n = 0; n < size_x; n++) last = x[n] = Process(x[n]);
    return last;
}

// IR needs Length entries, and the cascade state is not reset before the impulse.
void TMultiStageIIR::ImpulseResponse(float* IR, unsigned Length) {
    for (unsigned n = 0; n < Length; n++) IR[n] = Process(n == 0 ? 1.0f : 0.0f);
}

void TMultiStageIIR::SaveImpulseResponse(const char* filename, unsigned Length) {
    // Written with %g, while the single-section and TIIR_DFII versions use three fixed decimals.
    SaveResponse(filename, Length, "%g\n", [this](bool first) { return Process(first ? 1.0f : 0.0f); });
}

// ---------------------------------------------------------------- TIIR_DFII

// A section has at least one coefficient per polynomial (a zero N gives one zero pair).
TIIR_DFII::TIIR_DFII(unsigned N, const float* num, const float* den, float gain)
    : a(new float[N ? N : 1]()), b(new float[N ? N : 1]()), buffer(new float[N ? N : 1]()), g(gain), NC(N ? N : 1) {
    // num and den must each hold N values. a[0] is copied but Process never reads it, so the
    // denominator acts as if its leading term were 1.
    for (unsigned i = 0; i < N; i++) {
        b[i] = num[i];
        a[i] = den[i];
    }
}

TIIR_DFII::~TIIR_DFII() {
    delete[] a;
    delete[] b;
    delete[] buffer;
}

// Direct form II: buffer[0] becomes the new state w = x − Σ a[n]·buffer[n], the output is Σ
// b[n]·buffer[n] using that new w, and the line then shifts one place. For example, with NC = 2, b
// = {1, 0}, a = {1, −0.5} and g = 1, x = 1 gives w = 1 and output 1. The next x = 0 gives w =
// 0.5·1 = 0.5 and output 0.5.
float TIIR_DFII::Process(float x) {
    buffer[0] = x;
    for (unsigned n = 1; n < NC; n++) buffer[0] = buffer[0] - a[n] * buffer[n];
    float out = 0.0f;
    for (unsigned n = 0; n < NC; n++) out += b[n] * buffer[n];
    // Shifts from the top down so each slot is copied before it is overwritten. With NC = 1 the
    // loop does not run.
    for (unsigned n = NC; n-- > 1;) buffer[n] = buffer[n - 1];
    return g * out;
}

void TIIR_DFII::ImpulseResponse(float* IR, unsigned Length) {
    for (unsigned n = 0; n < Length; n++) IR[n] = Process(n == 0 ? 1.0f : 0.0f);
}

void TIIR_DFII::SaveImpulseResponse(const char* filename, unsigned Length) {
    SaveResponse(filename, Length, "%1.3f\n", [this](bool first) { return Process(first ? 1.0f : 0.0f); });
}

// Prints NC, then the NC numerator values, then the NC denominator values including a[0].
void TIIR_DFII::Show() const {
    printf("NC = %d\nNum = ", NC);
    for (unsigned i = 0; i < NC; i++) printf("%f ", b[i]);
    printf("\n");
    printf("Den = ");
    for (unsigned i = 0; i < NC; i++) printf("%f ", a[i]);
    printf("\n");
}

// ---------------------------------------------------------------- TIIR

TIIR::TIIR(const char* FileName)
    : NumStages(0), NNum(nullptr), NDen(nullptr), num_list(nullptr), den_list(nullptr), gain(1.0f), section(nullptr),
      y(nullptr) {
    // Expected text is "NSTAGES = n", then for each stage "NUM/DEN = nn nd" followed by nn
    // numerator and nd denominator values, with 1 ≤ nn, nd ≤ 10000. Each stage runs with both
    // lists padded to max(nn, nd). gain collects the reciprocal of utilGetMaxAbs of every
    // denominator, while the sections themselves get unit gain.
    std::string text;
    if (!ReadWholeFile(FileName, text)) return;
    CoefReader r(std::move(text));
    long n = 0;
    if (!r.Literal("NSTAGES") || !r.Literal("=") || !r.Int(n) || n < 1 || n > kMaxFileStages) {
        ErrorMessage("TIIR : %s has no valid \"NSTAGES = n\" line\n", FileName);
        return;
    }
    NumStages = (unsigned)n;
    // Every per-stage array starts zeroed, so Clear can free a half-built object, because the
    // pointers of stages not reached yet are null.
    NNum = new unsigned[NumStages]();
    NDen = new unsigned[NumStages]();
    num_list = new float*[NumStages]();
    den_list = new float*[NumStages]();
    section = new TIIR_DFII*[NumStages]();
    y = new float[NumStages]();
    for (unsigned k = 0; k < NumStages; k++) {
        long nn = 0, nd = 0;
        // Each stage must start with its own header. A failure here frees the stages already built
        // through Clear, which leaves NumStages 0 and null pointers, so the later Clear in the
        // destructor does nothing more.
        if (!r.Literal("NUM/DEN") || !r.Literal("=") || !r.Int(nn) || !r.Int(nd) || nn < 1 || nd < 1 ||
            nn > kMaxFileCoefs || nd > kMaxFileCoefs) {
            ErrorMessage("TIIR : %s: stage %d has no valid \"NUM/DEN = n d\" line\n", FileName, (int)k + 1);
            Clear();
            return;
        }
        // Both lists are kept as long as the longer one, padded with zeros.
        const unsigned len = (unsigned)std::max(nn, nd);
        NNum[k] = (unsigned)nn;
        NDen[k] = (unsigned)nd;
        // For example, nn = 3 and nd = 2 give len = 3 with den_list[k][2] = 0, so the section gets
        // two lists of equal length.
        num_list[k] = new float[len]();
        den_list[k] = new float[len]();
        bool ok = true;
        for (long i = 0; i < nn && ok; i++) ok = r.Float(num_list[k][i]);
        for (long i = 0; i < nd && ok; i++) ok = r.Float(den_list[k][i]);
        if (!ok) {
            ErrorMessage("TIIR : %s: stage %d lacks some of its %d numerator and %d denominator values\n", FileName,
                         (int)k + 1, (int)nn, (int)nd);
            Clear();
            return;
        }
        // utilGetMaxAbs is given only the nd values that were read. A zero result is rejected
        // before 1/m is taken.
        const float m = utilGetMaxAbs(den_list[k], nd);
        if (m == 0.0f) {
            ErrorMessage("TIIR : %s: stage %d has an all-zero denominator\n", FileName, (int)k + 1);
            Clear();
            return;
        }
        // gain is the product over stages of 1/m; stages with m = 2 and m = 4 give 0.125. The
        // stored den_list values are not divided by m.
        gain *= 1.0f / m;
        section[k] = new TIIR_DFII(len, num_list[k], den_list[k], 1.0f);
    }
}

// Frees each stage's lists and section, then the arrays, and returns to the empty state with
// NumStages 0 and gain 1. Deleting the null pointers of stages never built does nothing, so Clear
// works after a partial build and may run twice.
void TIIR::Clear() {
    for (unsigned k = 0; k < NumStages; k++) {
        if (num_list) delete[] num_list[k];
        if (den_list) delete[] den_list[k];
        if (section) delete section[k];
    }
    delete[] NNum;
    delete[] NDen;
    delete[] num_list;
    delete[] den_list;
    delete[] section;
    delete[] y;
    NNum = NDen = nullptr;
    num_list = den_list = nullptr;
    section = nullptr;
    y = nullptr;
    NumStages = 0;
    gain = 1.0f;
}

TIIR::~TIIR() { Clear(); }

// With no stages the output is 0. Each sample passes from section 0 to the last, y[k] keeps each
// section's latest output, and only the final value is multiplied by gain.
float TIIR::Process(float x) {
    if (NumStages == 0) return 0.0f;
    y[0] = section[0]->Process(x);
    for (unsigned k = 1; k < NumStages; k++) y[k] = section[k]->Process(y[k - 1]);
    return y[NumStages - 1] * gain;
}

// Filters x in place, so each sample becomes the last section's output as produced. Returns the
// last value written, or 0 when Length is 0 or there are no stages, in which case every sample is
// set to 0.
float TIIR::Process(float* x, unsigned Length) {
    float last = 0.0f;
    for (unsigned n = 0; n < Length; n++) {
        if (NumStages == 0) {
            x[n] = 0.0f;
            continue;
        }
        y[0] = section[0]->Process(x[n]);
        for (unsigned k = 1; k < NumStages; k++) y[k] = section[k]->Process(y[k - 1]);
        last = x[n] = y[NumStages - 1];
    }
    return last;
}

// Goes through Process(float), so each value written includes gain.
void TIIR::ImpulseResponse(float* IR, unsigned Length) {
    for (unsigned n = 0; n < Length; n++) IR[n] = Process(n == 0 ? 1.0f : 0.0f);
}

void TIIR::SaveImpulseResponse(const char* filename, unsigned Length) {
    SaveResponse(filename, Length, "%g\n", [this](bool first) { return Process(first ? 1.0f : 0.0f); });
}

// Prints the header layout of the file, then each section's own listing, whose coefficient lists
// have the padded length.
void TIIR::Show() const {
    printf("NSTAGES = %d\n", NumStages);
    for (unsigned k = 0; k < NumStages; k++) {
        printf("NUM/DEN = %d %d\n", NNum[k], NDen[k]);
        section[k]->Show();
    }
}

// ---------------------------------------------------------------- band tables

namespace {
// GetOctaveIIRParamButter turns one set into four sections with numerator scale × [1, 2·sign, 1],
// where scale is k for section 0 and 1 for the others, and denominator [1, a1, a2].
struct ButterSet {
    float k;          // section 1's numerator scale
    float a[4][2];    // a1, a2 per section, increasing pole radius
    signed char sign[4];  // middle numerator entry of each section: +-2 (times k for section 1)
};

// All resonator sections share the numerator [1, 0, −1] set by ResonatorInit. In the two-section
// tables the third a pair and gain are zero.
struct ResonatorSet {
    float a[3][2];  // a1, a2 per section (2 or 3 used)
    float g[3];
};

// 8-pole Butterworth octave band-passes: k, then a1, a2 of the four sections,
// then the sign of the middle numerator entry of each section.
static const ButterSet kButter[2][10] = {
    {   // 44100 Hz, bands -1..8
        {6.1150529e-12f, {{-1.9966588f, 0.99668515f}, {-1.9974912f, 0.99750614f}, {-1.9983817f, 0.99841952f}, {-1.9991621f, 0.99917245f}}, {1, 1, -1, -1}},
        {9.7440174e-11f, {{-1.9932762f, 0.99338132f}, {-1.994959f, 0.99501848f}, {-1.9966904f, 0.99684161f}, {-1.9983041f, 0.99834555f}}, {1, 1, -1, -1}},
        {1.5463304e-09f, {{-1.9863874f, 0.98680633f}, {-1.9898243f, 0.99006158f}, {-1.9930893f, 0.99369341f}, {-1.996528f, 0.99669379f}}, {1, 1, -1, -1}},
        {2.4341366e-08f, {{-1.9721211f, 0.97378594f}, {-1.9792755f, 0.98022014f}, {-1.9850199f, 0.98742813f}, {-1.9927362f, 0.99339801f}}, {1, 1, -1, -1}},
        {3.7709069e-07f, {{-1.9416816f, 0.9482531f}, {-1.9570765f, 0.96081746f}, {-1.9654597f, 0.97502702f}, {-1.9841971f, 0.98683536f}}, {1, 1, -1, -1}},
        {5.6631825e-06f, {{-1.8735410f, 0.89913911f}, {-1.9083952f, 0.92306185f}, {-1.9130636f, 0.95077640f}, {-1.9633334f, 0.97381037f}}, {1, 1, -1, -1}},
        {8.0211386e-05f, {{-1.7110337f, 0.80813336f}, {-1.7948924f, 0.85123444f}, {-1.7587854f, 0.90473121f}, {-1.9067857f, 0.94804198f}}, {1, 1, -1, -1}},
        {0.001023887f, {{-1.3021238f, 0.6511631f}, {-1.5115883f, 0.71885586f}, {-1.2853497f, 0.82414663f}, {-1.7376574f, 0.89670652f}}, {1, 1, -1, -1}},
        {0.011121345f, {{-0.29673681f, 0.41884127f}, {-0.79269582f, 0.47765961f}, {0.024571996f, 0.72084695f}, {-1.2118509f, 0.78694677f}}, {1, -1, 1, -1}},
        {0.028911564f, {{0.43147835f, 0.22880486f}, {1.1825485f, 0.44425467f}, {0.11463013f, 0.61352354f}, {1.6179236f, 0.80684596f}}, {-1, -1, 1, 1}},
    },
    {   // 48000 Hz, bands -1..8
        {4.358475e-12f, {{-1.9969319f, 0.99695408f}, {-1.9976959f, 0.99770856f}, {-1.998516f, 0.99854785f}, {-1.9992309f, 0.99923968f}}, {1, 1, -1, -1}},
        {6.9473129e-11f, {{-1.9938287f, 0.99391741f}, {-1.9953721f, 0.9954223f}, {-1.9969702f, 0.99709785f}, {-1.9984449f, 0.9984799f}}, {1, 1, -1, -1}},
        {1.1032368e-09f, {{-1.987518f, 0.98787177f}, {-1.990665f, 0.99086541f}, {-1.9936943f, 0.99420428f}, {-1.9968221f, 0.99696207f}}, {1, 1, -1, -1}},
        {1.738927e-08f, {{-1.9744833f, 0.97589004f}, {-1.9810148f, 0.98181289f}, {-1.9864095f, 0.98844337f}, {-1.9933741f, 0.9939329f}}, {1, 1, -1, -1}},
        {2.7008539e-07f, {{-1.9467978f, 0.95235682f}, {-1.9607828f, 0.96394563f}, {-1.9689453f, 0.97703016f}, {-1.9856712f, 0.9878993f}}, {1, 1, -1, -1}},
        {4.076353e-06f, {{-1.8852477f, 0.90694839f}, {-1.9166859f, 0.92910659f}, {-1.9227527f, 0.95466477f}, {-1.9670646f, 0.97591889f}}, {1, 1, -1, -1}},
        {5.8270114e-05f, {{-1.7396313f, 0.82230389f}, {-1.8147311f, 0.86260509f}, {-1.7880769f, 0.91197479f}, {-1.9172945f, 0.95221192f}}, {1, 1, -1, -1}},
        {0.00075562682f, {{-1.3748062f, 0.67462009f}, {-1.5621395f, 0.73955369f}, {-1.374768f, 0.83609402f}, {-1.7699606f, 0.90509409f}}, {1, 1, -1, -1}},
        {0.0083931861f, {{-0.46800056f, 0.44970855f}, {-0.91773522f, 0.51603836f}, {-0.20029439f, 0.73146379f}, {-1.3111409f, 0.80606115f}}, {1, 1, -1, -1}},
        {0.078112647f, {{0.065605663f, 0.060357302f}, {-0.10761698f, 0.50524133f}, {1.6522145f, 0.68894929f}, {1.8553622f, 0.88686103f}}, {-1, -1, 1, 1}},
    },
};

// Octave resonator cascades of 2 sections: a1, a2 per section, gains.
static const ResonatorSet kOctave2[2][10] = {
    {   // 44100 Hz, bands -1..8 (band 8: the 48000 Hz set)
        {{{-1.9971673f, 0.99720109f}, {-1.9983026f, 0.9983148f}, {0.0f, 0.0f}}, {0.0015854837f, 0.0015854837f, 0.0f}},
        {{{-1.9942893f, 0.99442321f}, {-1.9965918f, 0.99664038f}, {0.0f, 0.0f}}, {0.0031599319f, 0.0031599319f, 0.0f}},
        {{{-1.9883722f, 0.98890388f}, {-1.9931148f, 0.99330777f}, {0.0f, 0.0f}}, {0.0062909191f, 0.0062909191f, 0.0f}},
        {{{-1.975879f, 0.97798377f}, {-1.985925f, 0.98669058f}, {0.0f, 0.0f}}, {0.012496835f, 0.012496835f, 0.0f}},
        {{{-1.9482771f, 0.95656198f}, {-1.9705838f, 0.973611f}, {0.0f, 0.0f}}, {0.0247181f, 0.0247181f, 0.0f}},
        {{{-1.8830382f, 0.9152715f}, {-1.9360808f, 0.9479683f}, {0.0f, 0.0f}}, {0.048484065f, 0.048484065f, 0.0f}},
        {{{-1.7162075f, 0.83858067f}, {-1.8523326f, 0.89833736f}, {0.0f, 0.0f}}, {0.093613662f, 0.093613662f, 0.0f}},
        {{{-1.2669698f, 0.70751876f}, {-1.6311913f, 0.80346328f}, {0.0f, 0.0f}}, {0.17578314f, 0.17578314f, 0.0f}},
        {{{-0.12464133f, 0.53175759f}, {-1.0268239f, 0.61691689f}, {0.0f, 0.0f}}, {0.31635401f, 0.31635401f, 0.0f}},
        {{{1.706413f, 0.75210887f}, {-0.02558158f, 0.23196355f}, {0.0f, 0.0f}}, {0.51153123f, 0.51153123f, 0.0f}},
    },
    {   // 48000 Hz, bands -1..8 (band 8: the 48000 Hz set)
        {{{-1.9973998f, 0.99742818f}, {-1.9984413f, 0.99845165f}, {0.0f, 0.0f}}, {0.0014567957f, 0.0014567957f, 0.0f}},
        {{{-1.9947621f, 0.99487519f}, {-1.9968719f, 0.99691296f}, {0.0f, 0.0f}}, {0.0029037143f, 0.0029037143f, 0.0f}},
        {{{-1.9893519f, 0.98980081f}, {-1.9936869f, 0.99384987f}, {0.0f, 0.0f}}, {0.0057818685f, 0.0057818685f, 0.0f}},
        {{{-1.9779758f, 0.97975409f}, {-1.987119f, 0.98776555f}, {0.0f, 0.0f}}, {0.011489691f, 0.011489691f, 0.0f}},
        {{{-1.9530118f, 0.9600181f}, {-1.9731725f, 0.9757306f}, {0.0f, 0.0f}}, {0.022741852f, 0.022741852f, 0.0f}},
        {{{-1.8945546f, 0.921866f}, {-1.9420495f, 0.95210636f}, {0.0f, 0.0f}}, {0.044667542f, 0.044667542f, 0.0f}},
        {{{-1.7464497f, 0.85056174f}, {-1.8672847f, 0.90630043f}, {0.0f, 0.0f}}, {0.08645913f, 0.08645913f, 0.0f}},
        {{{-1.3487153f, 0.72691673f}, {-1.6717185f, 0.81866473f}, {0.0f, 0.0f}}, {0.16303578f, 0.16303578f, 0.0f}},
        {{{-0.31932521f, 0.55222082f}, {-1.1358231f, 0.64800656f}, {0.0f, 0.0f}}, {0.29512075f, 0.29512075f, 0.0f}},
        {{{1.706413f, 0.75210887f}, {-0.02558158f, 0.23196355f}, {0.0f, 0.0f}}, {0.51153123f, 0.51153123f, 0.0f}},
    },
};

// Octave resonator cascades of 3 sections: a1, a2 per section, gains.
static const ResonatorSet kOctave3[2][10] = {
    {   // 44100 Hz, bands -1..8 (band 8: the 48000 Hz set)
        {{{-1.9979082f, 0.99794555f}, {-1.9988717f, 0.99888265f}, {-1.9968102f, 0.99683052f}}, {0.0015860039f, 0.0015860039f, 0.0015847487f}},
        {{{-1.9957567f, 0.99590504f}, {-1.997728f, 0.99777186f}, {-1.9936054f, 0.99368596f}}, {0.0031619973f, 0.0031619973f, 0.003157018f}},
        {{{-1.991257f, 0.99184638f}, {-1.9953846f, 0.9955591f}, {-1.9871215f, 0.98744118f}}, {0.0062990948f, 0.0062990948f, 0.0062794113f}},
        {{{-1.9814624f, 0.98379904f}, {-1.9904649f, 0.99115813f}, {-1.9738318f, 0.97509652f}}, {0.012529015f, 0.012529015f, 0.012451744f}},
        {{{-1.9587257f, 0.96794891f}, {-1.979683f, 0.98242998f}, {-1.9459389f, 0.9509117f}}, {0.024843354f, 0.024843354f, 0.024544155f}},
        {{{-1.9011048f, 0.9371729f}, {-1.9543709f, 0.9652045f}, {-1.8850222f, 0.9043341f}}, {0.04896088f, 0.04896088f, 0.047832925f}},
        {{{-1.7411997f, 0.8793394f}, {-1.8891448f, 0.93142617f}, {-1.7441939f, 0.81737936f}}, {0.095351756f, 0.095351756f, 0.091310315f}},
        {{{-1.2759169f, 0.77935708f}, {-1.704246f, 0.86516708f}, {-1.3992171f, 0.66316378f}}, {0.18161556f, 0.18161556f, 0.16841811f}},
        {{{-0.033060063f, 0.64986533f}, {-1.1582292f, 0.72784388f}, {-0.55344534f, 0.40719759f}}, {0.33317125f, 0.33317125f, 0.2964012f}},
        {{{1.7873462f, 0.83101386f}, {-0.092630744f, 0.40429881f}, {0.1433524f, 0.0051374775f}}, {0.54557234f, 0.54557234f, 0.47271398f}},
    },
    {   // 48000 Hz, bands -1..8 (band 8: the 48000 Hz set)
        {{{-1.9980808f, 0.99811232f}, {-1.9989641f, 0.99897343f}, {-1.9970706f, 0.99708766f}}, {0.0014572351f, 0.0014572351f, 0.0014561752f}},
        {{{-1.9961119f, 0.9962371f}, {-1.9979156f, 0.9979527f}, {-1.9941294f, 0.99419749f}}, {0.0029054584f, 0.0029054584f, 0.0029012528f}},
        {{{-1.9920086f, 0.99250633f}, {-1.9957719f, 0.99591923f}, {-1.9881858f, 0.98845571f}}, {0.0057887761f, 0.0057887761f, 0.0057721417f}},
        {{{-1.9831315f, 0.98510522f}, {-1.9912884f, 0.99187374f}, {-1.9760282f, 0.97709692f}}, {0.011516905f, 0.011516905f, 0.011451532f}},
        {{{-1.9627154f, 0.97051167f}, {-1.9815266f, 0.98384702f}, {-1.9506054f, 0.95481145f}}, {0.022847969f, 0.022847969f, 0.022594275f}},
        {{{-1.9115709f, 0.94210696f}, {-1.9588357f, 0.96799451f}, {-1.895408f, 0.91177511f}}, {0.045072954f, 0.045072954f, 0.044112433f}},
        {{{-1.7710509f, 0.88842344f}, {-1.9010761f, 0.93688548f}, {-1.7687708f, 0.8310442f}}, {0.087947309f, 0.087947309f, 0.084477894f}},
        {{{-1.3626468f, 0.7941727f}, {-1.7390324f, 0.87593824f}, {-1.4603554f, 0.68679631f}}, {0.16809563f, 0.16809563f, 0.15660185f}},
        {{{-0.24602869f, 0.66380471f}, {-1.259786f, 0.75141335f}, {-0.69892681f, 0.44548193f}}, {0.31005993f, 0.31005993f, 0.27725905f}},
        {{{1.7873462f, 0.83101386f}, {-0.092630744f, 0.40429881f}, {0.1433524f, 0.0051374775f}}, {0.54557234f, 0.54557234f, 0.47271398f}},
    },
};

// Third-octave resonator cascades of 2 sections.
static const ResonatorSet kThird2[2][29] = {
    {   // 44100 Hz, bands 0..28 (band 28: the 48000 Hz set)
        {{{-1.9991813f, 0.9992051f}, {-1.9993078f, 0.99932504f}, {0.0f, 0.0f}}, {0.00051966845f, 0.00051966845f, 0.0f}},
        {{{-1.9989616f, 0.99899942f}, {-1.999123f, 0.99915034f}, {0.0f, 0.0f}}, {0.00065416162f, 0.00065416162f, 0.0f}},
        {{{-1.9986805f, 0.99874055f}, {-1.9988872f, 0.99893045f}, {0.0f, 0.0f}}, {0.00082344207f, 0.00082344207f, 0.0f}},
        {{{-1.9983196f, 0.9984147f}, {-1.9985851f, 0.99865371f}, {0.0f, 0.0f}}, {0.0010364959f, 0.0010364959f, 0.0f}},
        {{{-1.9978539f, 0.99800462f}, {-1.9981967f, 0.99830538f}, {0.0f, 0.0f}}, {0.0013046234f, 0.0013046234f, 0.0f}},
        {{{-1.9972498f, 0.99748862f}, {-1.9976948f, 0.99786705f}, {0.0f, 0.0f}}, {0.0016420316f, 0.0016420316f, 0.0f}},
        {{{-1.9964612f, 0.9968394f}, {-1.9970427f, 0.99731553f}, {0.0f, 0.0f}}, {0.0020665743f, 0.0020665743f, 0.0f}},
        {{{-1.9954234f, 0.99602264f}, {-1.9961894f, 0.99662161f}, {0.0f, 0.0f}}, {0.0026006794f, 0.0026006794f, 0.0f}},
        {{{-1.9940462f, 0.99499547f}, {-1.9950639f, 0.9957487f}, {0.0f, 0.0f}}, {0.0032725043f, 0.0032725043f, 0.0f}},
        {{{-1.9922004f, 0.99370378f}, {-1.9935662f, 0.99465078f}, {0.0f, 0.0f}}, {0.0041173738f, 0.0041173738f, 0.0f}},
        {{{-1.9896995f, 0.99208021f}, {-1.9915526f, 0.99327022f}, {0.0f, 0.0f}}, {0.0051795668f, 0.0051795668f, 0.0f}},
        {{{-1.9862713f, 0.99004006f}, {-1.9888152f, 0.99153483f}, {0.0f, 0.0f}}, {0.006514519f, 0.006514519f, 0.0f}},
        {{{-1.9815136f, 0.98747796f}, {-1.985049f, 0.98935413f}, {0.0f, 0.0f}}, {0.0081915408f, 0.0081915408f, 0.0f}},
        {{{-1.9748275f, 0.98426253f}, {-1.9798026f, 0.986615f}, {0.0f, 0.0f}}, {0.01029713f, 0.01029713f, 0.0f}},
        {{{-1.9653141f, 0.98023045f}, {-1.9724015f, 0.98317629f}, {0.0f, 0.0f}}, {0.012938995f, 0.012938995f, 0.0f}},
        {{{-1.9516166f, 0.97518021f}, {-1.9618311f, 0.97886199f}, {0.0f, 0.0f}}, {0.016250871f, 0.016250871f, 0.0f}},
        {{{-1.9316797f, 0.96886373f}, {-1.9465567f, 0.97345299f}, {0.0f, 0.0f}}, {0.020398224f, 0.020398224f, 0.0f}},
        {{{-1.9023879f, 0.96097893f}, {-1.9242506f, 0.96667689f}, {0.0f, 0.0f}}, {0.025584858f, 0.025584858f, 0.0f}},
        {{{-1.8590292f, 0.95116138f}, {-1.8913819f, 0.95819551f}, {0.0f, 0.0f}}, {0.032060385f, 0.032060385f, 0.0f}},
        {{{-1.7945271f, 0.93897969f}, {-1.8426124f, 0.94758821f}, {0.0f, 0.0f}}, {0.040128373f, 0.040128373f, 0.0f}},
        {{{-1.6983966f, 0.92393565f}, {-1.7699406f, 0.93433034f}, {0.0f, 0.0f}}, {0.050154764f, 0.050154764f, 0.0f}},
        {{{-1.5554703f, 0.90547913f}, {-1.661566f, 0.91776121f}, {0.0f, 0.0f}}, {0.062575839f, 0.062575839f, 0.0f}},
        {{{-1.3447137f, 0.8830505f}, {-1.500587f, 0.89703262f}, {0.0f, 0.0f}}, {0.077904701f, 0.077904701f, 0.0f}},
        {{{-1.0391283f, 0.85618407f}, {-1.2640404f, 0.87101448f}, {0.0f, 0.0f}}, {0.096734807f, 0.096734807f, 0.0f}},
        {{{-0.60926342f, 0.82475078f}, {-0.92379886f, 0.83809298f}, {0.0f, 0.0f}}, {0.11973904f, 0.11973904f, 0.0f}},
        {{{-0.035652947f, 0.78958189f}, {-0.45308387f, 0.79565841f}, {0.0f, 0.0f}}, {0.14766307f, 0.14766307f, 0.0f}},
        {{{0.6611197f, 0.75450951f}, {0.15312459f, 0.73842472f}, {0.0f, 0.0f}}, {0.18131395f, 0.18131395f, 0.0f}},
        {{{1.3696643f, 0.73772401f}, {0.82504123f, 0.64966011f}, {0.0f, 0.0f}}, {0.22154902f, 0.22154902f, 0.0f}},
        {{{1.7515942f, 0.80312771f}, {1.1471615f, 0.53255302f}, {0.0f, 0.0f}}, {0.25078091f, 0.25078091f, 0.0f}},
    },
    {   // 48000 Hz, bands 0..28 (band 28: the 48000 Hz set)
        {{{-1.9992496f, 0.99926972f}, {-1.9993653f, 0.99937981f}, {0.0f, 0.0f}}, {0.00047745963f, 0.00047745963f, 0.0f}},
        {{{-1.9990487f, 0.99908072f}, {-1.9991963f, 0.99921936f}, {0.0f, 0.0f}}, {0.00060103356f, 0.00060103356f, 0.0f}},
        {{{-1.9987922f, 0.99884278f}, {-1.9989808f, 0.9990173f}, {0.0f, 0.0f}}, {0.00075657316f, 0.00075657316f, 0.0f}},
        {{{-1.9984632f, 0.99854338f}, {-1.9987051f, 0.99876302f}, {0.0f, 0.0f}}, {0.00095233729f, 0.00095233729f, 0.0f}},
        {{{-1.9980394f, 0.99816656f}, {-1.9983512f, 0.99844295f}, {0.0f, 0.0f}}, {0.0011987126f, 0.0011987126f, 0.0f}},
        {{{-1.9974909f, 0.99769241f}, {-1.9978949f, 0.9980402f}, {0.0f, 0.0f}}, {0.0015087588f, 0.0015087588f, 0.0f}},
        {{{-1.9967765f, 0.99709582f}, {-1.997303f, 0.99753338f}, {0.0f, 0.0f}}, {0.0018988905f, 0.0018988905f, 0.0f}},
        {{{-1.9958394f, 0.99634522f}, {-1.9965308f, 0.99689567f}, {0.0f, 0.0f}}, {0.0023897311f, 0.0023897311f, 0.0f}},
        {{{-1.9945997f, 0.99540114f}, {-1.9955153f, 0.99609345f}, {0.0f, 0.0f}}, {0.0030071782f, 0.0030071782f, 0.0f}},
        {{{-1.9929445f, 0.99421388f}, {-1.9941686f, 0.99508435f}, {0.0f, 0.0f}}, {0.0037837317f, 0.0037837317f, 0.0f}},
        {{{-1.990711f, 0.99272126f}, {-1.9923651f, 0.99381542f}, {0.0f, 0.0f}}, {0.0047601415f, 0.0047601415f, 0.0f}},
        {{{-1.9876628f, 0.9908455f}, {-1.9899235f, 0.99222004f}, {0.0f, 0.0f}}, {0.0059874519f, 0.0059874519f, 0.0f}},
        {{{-1.9834518f, 0.98848927f}, {-1.9865793f, 0.99021506f}, {0.0f, 0.0f}}, {0.0075295148f, 0.0075295148f, 0.0f}},
        {{{-1.9775614f, 0.98553145f}, {-1.9819423f, 0.98769629f}, {0.0f, 0.0f}}, {0.0094660744f, 0.0094660744f, 0.0f}},
        {{{-1.9692178f, 0.98182118f}, {-1.9754311f, 0.98453349f}, {0.0f, 0.0f}}, {0.011896518f, 0.011896518f, 0.0f}},
        {{{-1.9572557f, 0.97717184f}, {-1.9661732f, 0.98056442f}, {0.0f, 0.0f}}, {0.014944387f, 0.014944387f, 0.0f}},
        {{{-1.9399116f, 0.97135347f}, {-1.9528513f, 0.97558689f}, {0.0f, 0.0f}}, {0.018762749f, 0.018762749f, 0.0f}},
        {{{-1.9145119f, 0.96408474f}, {-1.9334689f, 0.96934944f}, {0.0f, 0.0f}}, {0.023540471f, 0.023540471f, 0.0f}},
        {{{-1.8770081f, 0.95502508f}, {-1.9049969f, 0.9615398f}, {0.0f, 0.0f}}, {0.02950939f, 0.02950939f, 0.0f}},
        {{{-1.8213f, 0.94376796f}, {-1.8628469f, 0.95176983f}, {0.0f, 0.0f}}, {0.036952242f, 0.036952242f, 0.0f}},
        {{{-1.7382962f, 0.92983913f}, {-1.800115f, 0.93955624f}, {0.0f, 0.0f}}, {0.046211045f, 0.046211045f, 0.0f}},
        {{{-1.6147069f, 0.91270447f}, {-1.7065469f, 0.92429298f}, {0.0f, 0.0f}}, {0.057695333f, 0.057695333f, 0.0f}},
        {{{-1.4317596f, 0.89180011f}, {-1.5672667f, 0.90520883f}, {0.0f, 0.0f}}, {0.071889326f, 0.071889326f, 0.0f}},
        {{{-1.1645137f, 0.86660755f}, {-1.3615868f, 0.881293f}, {0.0f, 0.0f}}, {0.089356765f, 0.089356765f, 0.0f}},
        {{{-0.7836048f, 0.83683044f}, {-1.0629407f, 0.85114533f}, {0.0f, 0.0f}}, {0.11074175f, 0.11074175f, 0.0f}},
        {{{-0.26354593f, 0.80282682f}, {-0.64266932f, 0.81262136f}, {0.0f, 0.0f}}, {0.13676429f, 0.13676429f, 0.0f}},
        {{{0.39481661f, 0.76687557f}, {-0.083927393f, 0.76178747f}, {0.0f, 0.0f}}, {0.16821033f, 0.16821033f, 0.0f}},
        {{{1.1196351f, 0.7386663f}, {0.58093214f, 0.68851727f}, {0.0f, 0.0f}}, {0.20591953f, 0.20591953f, 0.0f}},
        {{{1.7515942f, 0.80312771f}, {1.1471615f, 0.53255302f}, {0.0f, 0.0f}}, {0.25078091f, 0.25078091f, 0.0f}},
    },
};

// Third-octave resonator cascades of 3 sections.
static const ResonatorSet kThird3[2][29] = {
    {   // 44100 Hz, bands 0..28 (band 28: the 48000 Hz set)
        {{{-1.9994037f, 0.99942851f}, {-1.9995154f, 0.99953204f}, {-1.9989406f, 0.99896079f}}, {0.00051972439f, 0.00051972439f, 0.0005195894f}},
        {{{-1.9992414f, 0.99928063f}, {-1.9993845f, 0.99941087f}, {-1.9986597f, 0.99869192f}}, {0.00065425021f, 0.00065425021f, 0.00065403635f}},
        {{{-1.9990321f, 0.99909443f}, {-1.9992167f, 0.9992584f}, {-1.9983026f, 0.99835354f}}, {0.00082358241f, 0.00082358241f, 0.00082324364f}},
        {{{-1.9987614f, 0.99886012f}, {-1.9990003f, 0.99906647f}, {-1.997847f, 0.99792767f}}, {0.0010367183f, 0.0010367183f, 0.0010361816f}},
        {{{-1.9984089f, 0.99856514f}, {-1.99872f, 0.99882489f}, {-1.9972638f, 0.99739176f}}, {0.0013049758f, 0.0013049758f, 0.0013041258f}},
        {{{-1.9979463f, 0.99819398f}, {-1.9983548f, 0.99852085f}, {-1.9965148f, 0.99671751f}}, {0.0016425897f, 0.0016425897f, 0.0016412433f}},
        {{{-1.9973345f, 0.99772692f}, {-1.9978751f, 0.99813825f}, {-1.9955482f, 0.99586934f}}, {0.0020674581f, 0.0020674581f, 0.0020653263f}},
        {{{-1.9965174f, 0.99713922f}, {-1.9972397f, 0.9976567f}, {-1.994294f, 0.99480259f}}, {0.0026020787f, 0.0026020787f, 0.0025987043f}},
        {{{-1.9954147f, 0.99639982f}, {-1.9963901f, 0.99705088f}, {-1.9926558f, 0.99346125f}}, {0.0032747195f, 0.0032747195f, 0.0032693793f}},
        {{{-1.9939095f, 0.99546987f}, {-1.9952419f, 0.9962886f}, {-1.9904997f, 0.99177516f}}, {0.0041208793f, 0.0041208793f, 0.0041124322f}},
        {{{-1.9918289f, 0.99430037f}, {-1.9936717f, 0.9953298f}, {-1.9876374f, 0.98965651f}}, {0.0051851114f, 0.0051851114f, 0.0051717553f}},
        {{{-1.9889166f, 0.99283016f}, {-1.9914978f, 0.99412388f}, {-1.9838002f, 0.98699564f}}, {0.0065232855f, 0.0065232855f, 0.0065021813f}},
        {{{-1.984787f, 0.99098271f}, {-1.9884491f, 0.99260759f}, {-1.9786006f, 0.98365587f}}, {0.0082053924f, 0.0082053924f, 0.0081720706f}},
        {{{-1.9788572f, 0.98866236f}, {-1.9841185f, 0.99070156f}, {-1.9714738f, 0.97946709f}}, {0.010318999f, 0.010318999f, 0.010266439f}},
        {{{-1.9702401f, 0.98575002f}, {-1.9778887f, 0.98830628f}, {-1.9615885f, 0.97421861f}}, {0.012973487f, 0.012973487f, 0.012890682f}},
        {{{-1.9575802f, 0.98209816f}, {-1.9688199f, 0.98529732f}, {-1.947711f, 0.96765012f}}, {0.016305206f, 0.016305206f, 0.01617495f}},
        {{{-1.938802f, 0.97752446f}, {-1.9554743f, 0.98151881f}, {-1.9280016f, 0.95944166f}}, {0.020483682f, 0.020483682f, 0.020279177f}},
        {{{-1.910728f, 0.97180587f}, {-1.9356488f, 0.97677559f}, {-1.8997076f, 0.94920266f}}, {0.025718998f, 0.025718998f, 0.025398685f}},
        {{{-1.8685093f, 0.96467209f}, {-1.9059682f, 0.97082287f}, {-1.8587115f, 0.93645954f}}, {0.032270428f, 0.032270428f, 0.031770218f}},
        {{{-1.8048021f, 0.95580137f}, {-1.8612804f, 0.96335274f}, {-1.7988838f, 0.92064399f}}, {0.040456254f, 0.040456254f, 0.039678f}},
        {{{-1.7086374f, 0.94482106f}, {-1.7937858f, 0.95397455f}, {-1.7111992f, 0.90108138f}}, {0.050664607f, 0.050664607f, 0.04945932f}},
        {{{-1.5640246f, 0.93131977f}, {-1.6918533f, 0.942186f}, {-1.5826385f, 0.87698251f}}, {0.063364811f, 0.063364811f, 0.061508745f}},
        {{{-1.3486196f, 0.91488463f}, {-1.5385977f, 0.92732459f}, {-1.3950992f, 0.84744f}}, {0.079118289f, 0.079118289f, 0.076279983f}},
        {{{-1.0335449f, 0.89519513f}, {-1.3106574f, 0.90847701f}, {-1.125047f, 0.81143141f}}, {0.09858764f, 0.09858764f, 0.094284281f}},
        {{{-0.58714437f, 0.87224758f}, {-0.97856438f, 0.8842867f}, {-0.74581528f, 0.76783061f}}, {0.12254177f, 0.12254177f, 0.1160847f}},
        {{{0.011335853f, 0.84693998f}, {-0.51231915f, 0.85246688f}, {-0.23676564f, 0.71542603f}}, {0.15185466f, 0.15185466f, 0.14228697f}},
        {{{0.73811555f, 0.82295716f}, {0.099629521f, 0.80823117f}, {0.3928878f, 0.65293878f}}, {0.1874958f, 0.1874958f, 0.17353061f}},
        {{{1.4658458f, 0.81656975f}, {0.79966402f, 0.73648405f}, {1.0556066f, 0.57902139f}}, {0.23051265f, 0.23051265f, 0.21048929f}},
        {{{1.8245757f, 0.87081987f}, {1.1723737f, 0.64113194f}, {1.3925046f, 0.52575636f}}, {0.26200026f, 0.26200026f, 0.23712182f}},
    },
    {   // 48000 Hz, bands 0..28 (band 28: the 48000 Hz set)
        {{{-1.999454f, 0.99947494f}, {-1.9995561f, 0.99957001f}, {-1.9990281f, 0.99904519f}}, {0.00047750684f, 0.00047750684f, 0.00047739292f}},
        {{{-1.9993058f, 0.99933904f}, {-1.9994365f, 0.99945873f}, {-1.998771f, 0.99879813f}}, {0.00060110836f, 0.00060110836f, 0.0006009278f}},
        {{{-1.9991155f, 0.99916798f}, {-1.9992834f, 0.99931866f}, {-1.9984442f, 0.99848717f}}, {0.00075669168f, 0.00075669168f, 0.00075640564f}},
        {{{-1.9988694f, 0.99895269f}, {-1.9990865f, 0.99914229f}, {-1.9980277f, 0.99809587f}}, {0.00095252506f, 0.00095252506f, 0.00095207192f}},
        {{{-1.9985497f, 0.99868166f}, {-1.9988319f, 0.99892032f}, {-1.9974954f, 0.99760342f}}, {0.0011990101f, 0.0011990101f, 0.0011982924f}},
        {{{-1.9981315f, 0.99834061f}, {-1.9985007f, 0.99864095f}, {-1.9968127f, 0.99698383f}}, {0.00150923f, 0.00150923f, 0.0015080932f}},
        {{{-1.9975801f, 0.99791139f}, {-1.9980671f, 0.99828941f}, {-1.9959333f, 0.99620432f}}, {0.0018996367f, 0.0018996367f, 0.0018978367f}},
        {{{-1.9968464f, 0.99737132f}, {-1.9974948f, 0.9978469f}, {-1.9947945f, 0.99522388f}}, {0.0023909127f, 0.0023909127f, 0.0023880629f}},
        {{{-1.9958602f, 0.99669182f}, {-1.9967324f, 0.99729019f}, {-1.9933108f, 0.9939909f}}, {0.003009049f, 0.003009049f, 0.0030045388f}},
        {{{-1.9945197f, 0.99583715f}, {-1.995706f, 0.99658966f}, {-1.9913639f, 0.99244088f}}, {0.0037866922f, 0.0037866922f, 0.0037795566f}},
        {{{-1.9926755f, 0.99476218f}, {-1.9943086f, 0.99570847f}, {-1.9887878f, 0.99049294f}}, {0.0047648256f, 0.0047648256f, 0.0047535412f}},
        {{{-1.9901061f, 0.99341071f}, {-1.9923828f, 0.99460012f}, {-1.985347f, 0.98804593f}}, {0.0059948587f, 0.0059948587f, 0.0059770234f}},
        {{{-1.98648f, 0.99171209f}, {-1.989695f, 0.99320638f}, {-1.9807036f, 0.98497391f}}, {0.0075412206f, 0.0075412206f, 0.0075130523f}},
        {{{-1.9812969f, 0.98957825f}, {-1.9858948f, 0.99145418f}, {-1.9743663f, 0.98111975f}}, {0.0094845621f, 0.0094845621f, 0.0094401129f}},
        {{{-1.9737971f, 0.98689932f}, {-1.9804531f, 0.98925197f}, {-1.9656148f, 0.97628874f}}, {0.011925689f, 0.011925689f, 0.011855627f}},
        {{{-1.9628216f, 0.98353887f}, {-1.9725652f, 0.98648518f}, {-1.9533828f, 0.97023982f}}, {0.01499036f, 0.01499036f, 0.014880085f}},
        {{{-1.946596f, 0.97932804f}, {-1.9610021f, 0.98301029f}, {-1.9360834f, 0.96267635f}}, {0.018835101f, 0.018835101f, 0.018661834f}},
        {{{-1.9224035f, 0.97405964f}, {-1.943881f, 0.97864771f}, {-1.9113435f, 0.95323503f}}, {0.023654131f, 0.023654131f, 0.023382491f}},
        {{{-1.886091f, 0.96748126f}, {-1.9183164f, 0.97317225f}, {-1.8756115f, 0.94147432f}}, {0.029687537f, 0.029687537f, 0.029262839f}},
        {{{-1.8313475f, 0.95929056f}, {-1.8798959f, 0.96630108f}, {-1.8235884f, 0.92686212f}}, {0.03723067f, 0.03723067f, 0.036568943f}},
        {{{-1.7486891f, 0.94913292f}, {-1.8219153f, 0.95767677f}, {-1.7474327f, 0.90876406f}}, {0.046644654f, 0.046644654f, 0.045617972f}},
        {{{-1.6241447f, 0.93660855f}, {-1.7343098f, 0.94684249f}, {-1.6357309f, 0.8864339f}}, {0.05836761f, 0.05836761f, 0.056783054f}},
        {{{-1.4378275f, 0.92129833f}, {-1.6022978f, 0.93320215f}, {-1.4723561f, 0.85900778f}}, {0.072925873f, 0.072925873f, 0.070496112f}},
        {{{-1.1631254f, 0.90283108f}, {-1.4049898f, 0.91594976f}, {-1.2357073f, 0.82550466f}}, {0.090943955f, 0.090943955f, 0.087247655f}},
        {{{-0.76851809f, 0.88104582f}, {-1.1149095f, 0.89392585f}, {-0.89969707f, 0.7848348f}}, {0.11315139f, 0.11315139f, 0.1075826f}},
        {{{-0.22663891f, 0.85639656f}, {-0.70100969f, 0.86527926f}, {-0.43968949f, 0.7358157f}}, {0.14038412f, 0.14038412f, 0.13209215f}},
        {{{0.46075869f, 0.83113289f}, {-0.14132629f, 0.82648373f}, {0.15022133f, 0.67719179f}}, {0.17357819f, 0.17357819f, 0.16140412f}},
        {{{1.2120532f, 0.81421107f}, {0.54139721f, 0.76831502f}, {0.81878638f, 0.60764337f}}, {0.21375468f, 0.21375468f, 0.19617832f}},
        {{{1.8245757f, 0.87081987f}, {1.1723737f, 0.64113194f}, {1.3925046f, 0.52575636f}}, {0.26200026f, 0.26200026f, 0.23712182f}},
    },
};

// Index of a rate in the tables: 0 for 44100 Hz, 1 for 48000 Hz, -1 otherwise.
int RateIndex(float Fsample) {
    // The comparison is exact, so only those two rates match and 44100.5 yields −1; every caller
    // that uses it turns −1 into std::invalid_argument.
    if (Fsample == 44100.0f) return 0;
    if (Fsample == 48000.0f) return 1;
    return -1;
}

// Sets each section's numerator to 1, 0, −1 and its leading denominator term to 1, and leaves a1,
// a2 and gain for ResonatorStore. Callers run this before their checks, so these entries are
// written even when an exception follows; b and a need 3·NumStages entries.
void ResonatorInit(float* b, float* a, unsigned NumStages) {
    for (unsigned s = 0; s < NumStages; s++) {
        b[3 * s] = 1.0f;
        b[3 * s + 1] = 0.0f;
        b[3 * s + 2] = -1.0f;
        a[3 * s] = 1.0f;
    }
}

// Throws std::invalid_argument unless NumStages is 2 or 3 and the rate is 44100 or 48000 Hz. Once
// it returns, RateIndex is 0 or 1 and can index the tables.
void ResonatorCheck(unsigned NumStages, float Fsample) {
    if (NumStages != 2 && NumStages != 3) throw std::invalid_argument("Only 2 or 3 stages for IIR Filter Design!!");
    if (RateIndex(Fsample) < 0) throw std::invalid_argument("Wrong Frequency Sample for IIR Filter Design");
}

// Copies a1 and a2 into slots 1 and 2 of each three-value section, so section 1 fills a[4] and
// a[5], and copies the section's gain.
void ResonatorStore(const ResonatorSet& set, float* a, float* gain, unsigned NumStages) {
    for (unsigned s = 0; s < NumStages; s++) {
        a[3 * s + 1] = set.a[s][0];
        a[3 * s + 2] = set.a[s][1];
        gain[s] = set.g[s];
    }
}
}  // namespace

// The rate is checked first, with a message that names it. b and a need 12 entries and gain 4, and
// a band whose index comes out above 9 returns with all three untouched.
void GetOctaveIIRParamButter(float* b, float* a, float* gain, unsigned Band, float Fsample) {
    const int r = RateIndex(Fsample);
    if (r < 0) {
        char text[128];
        snprintf(text, sizeof text, "Frequency Sample %f NOT supported for filter design!", (double)Fsample);
        throw std::invalid_argument(text);
    }
    const unsigned idx = Band + 1u;  // band -1 (all bits set) becomes 0
    if (idx > 9) return;
    const ButterSet& set = kButter[r][idx];
    // For example, band −1 at 44100 Hz has signs {1, 1, −1, −1}, so section 0 gets b = k, 2k, k
    // and section 2 gets b = 1, −2, 1. Every gain is 1, and only section 0 carries the k scale.
    for (int s = 0; s < 4; s++) {
        const float scale = (s == 0) ? set.k : 1.0f;
        b[3 * s] = scale;
        b[3 * s + 1] = set.sign[s] * 2.0f * scale;
        b[3 * s + 2] = scale;
        a[3 * s] = 1.0f;
        a[3 * s + 1] = set.a[s][0];
        a[3 * s + 2] = set.a[s][1];
        gain[s] = 1.0f;
    }
}

// Bands −1..8 map to table row Band + 1, and NumStages picks the two- or three-section table. An
// index above 9 returns after ResonatorInit, so numerators and leading denominator terms are set
// while a1, a2 and gain stay as they were.
void GetOctaveIIRParam(float* b, float* a, float* gain, unsigned Band, float Fsample, unsigned NumStages) {
    ResonatorInit(b, a, NumStages);
    ResonatorCheck(NumStages, Fsample);
    const unsigned idx = Band + 1u;
    if (idx > 9) return;
    const int r = RateIndex(Fsample);
    ResonatorStore(NumStages == 2 ? kOctave2[r][idx] : kOctave3[r][idx], a, gain, NumStages);
}

// Third-octave bands run 0..28 and index the table directly. A larger Band returns after
// ResonatorInit, as in the octave version.
void Get3rdOctaveIIRParam(float* b, float* a, float* gain, unsigned Band, float Fsample, unsigned NumStages) {
    ResonatorInit(b, a, NumStages);
    ResonatorCheck(NumStages, Fsample);
    if (Band > 28) return;
    const int r = RateIndex(Fsample);
    ResonatorStore(NumStages == 2 ? kThird2[r][Band] : kThird3[r][Band], a, gain, NumStages);
}

// Always three sections, so b and a need 9 entries and gain 3. The rate is checked here directly
// and kAudio is indexed by rate alone.
void GetAudioRangeIIRParam(float* b, float* a, float* gain, float Fsample) {
    static const ResonatorSet kAudio[2] = {
        {{{-1.9971471f, 0.99715513f}, {1.6742839f, 0.74834436f}, {-0.25369695f, -0.74134004f}},
         {0.92426133f, 0.92426133f, 0.87067f}},
        {{{1.549385f, 0.7572495f}, {-1.997837f, 0.9978505f}, {-0.5936918f, -0.39754292f}},
         {0.9083706f, 0.9083706f, 0.6987715f}},
    };
    ResonatorInit(b, a, 3);
    const int r = RateIndex(Fsample);
    if (r < 0) throw std::invalid_argument("Wrong Frequency Sample for IIR Filter Design");
    ResonatorStore(kAudio[r], a, gain, 3);
}

// Returns kDelay[Band + 1] for bands −1..8 and 0 otherwise, and b is never written. Only band 4
// writes coefficients: three a1, a2 pairs at stride 5 into a[1], a[2], a[6], a[7], a[11] and
// a[12], so a needs 13 entries, plus gain[0..2]. Other bands leave a and gain as they were.
unsigned GetCompensatorParam(float* /*b*/, float* a, float* gain, unsigned Band) {
    static const unsigned kDelay[10] = {2466, 1358, 740, 420, 256, 144, 72, 36, 18, 9};
    const unsigned idx = Band + 1u;
    if (idx > 9) return 0;
    if (Band == 4) {
        const float pairs[3][2] = {{-1.8795536f, 0.90582216f}, {-1.9034911f, 0.9216f}, {-1.8845543f, 0.9216f}};
        for (int s = 0; s < 3; s++) {
            a[5 * s + 1] = pairs[s][0];
            a[5 * s + 2] = pairs[s][1];
        }
        gain[0] = 0.014889665f;
        gain[1] = 1.0f;
        gain[2] = 1.0f;
    }
    return kDelay[idx];
}

// ---------------------------------------------------------------- design rules

namespace {
typedef std::complex<double> cplx;

struct BandPassAnalog {
    double K;   // 2*fs
    double BW;  // pre-warped band width (rad/s)
    double w02; // pre-warped centre squared
};

// Pre-warps both edges with W = K·tan(π·f/fs) so the bilinear map lands them back on f1 and f2; f
// = fs/4 gives W = K. BW is the difference of the two and w02 their product, the square of the
// geometric centre.
BandPassAnalog PreWarp(double f1, double f2, double fs) {
    BandPassAnalog r;
    r.K = 2.0 * fs;
    const double W1 = r.K * std::tan(M_PI * f1 / fs);
    const double W2 = r.K * std::tan(M_PI * f2 / fs);
    r.BW = W2 - W1;
    r.w02 = W1 * W2;
    return r;
}

// The two band-pass poles of one low-pass prototype pole p.
void BandPassPoles(const BandPassAnalog& an, cplx p, cplx& sPlus, cplx& sMinus) {
    // Roots of s² − p·BW·s + w02 = 0, the low-pass to band-pass substitution for pole p. Each
    // prototype pole yields two band-pass poles whose product is w02.
    const cplx pb = p * an.BW;
    const cplx disc = std::sqrt(pb * pb - 4.0 * an.w02);
    sPlus = (pb + disc) / 2.0;
    sMinus = (pb - disc) / 2.0;
}

// Bilinear transform with K = 2·fs; any s with negative real part lands inside the unit circle.
cplx Bilinear(const BandPassAnalog& an, cplx s) { return (an.K + s) / (an.K - s); }

// Prototype pole k (0..n-1) of an n-th order Butterworth low-pass, left half plane.
cplx PrototypePole(unsigned n, unsigned k) { return std::polar(1.0, M_PI * (2.0 * k + n + 1) / (2.0 * n)); }
}  // namespace

// The fourth-order prototype gives eight band-pass poles. After mapping to z, only those with
// positive imaginary part are kept, one per conjugate pair, and they are sorted so section 0 has
// the smallest radius. Section s gets 1, −2·Re z, |z|², the expansion of (1 − z·d)(1 − conj(z)·d)
// for a unit delay d, and a needs 12 entries. Sections beyond the poles kept get zero a1 and a2.
void IIRDesignButterBandPass(double f1, double f2, double fs, double* a, double* k) {
    const unsigned order = 4;
    const BandPassAnalog an = PreWarp(f1, f2, fs);
    std::vector<cplx> z;
    for (unsigned i = 0; i < order; i++) {
        cplx sp, sm;
        BandPassPoles(an, PrototypePole(order, i), sp, sm);
        for (cplx s : {sp, sm}) {
            const cplx zz = Bilinear(an, s);
            if (zz.imag() > 0) z.push_back(zz);
        }
    }
    std::sort(z.begin(), z.end(), [](cplx x, cplx y) { return std::abs(x) < std::abs(y); });
    // Centre: pre-warped value at the geometric mean of the pre-warped edges.
    const double w = 2.0 * std::atan(std::sqrt(an.w02) / an.K);
    const cplx e1 = std::polar(1.0, -w), e2 = e1 * e1;
    // H starts as four numerators 1 − z⁻² taken at the centre and is divided by each section's
    // denominator. k = 1/|H| therefore gives such a cascade unit magnitude at the centre.
    cplx H = std::pow(1.0 - e2, 4);
    for (unsigned s = 0; s < order; s++) {
        a[3 * s] = 1.0;
        a[3 * s + 1] = s < z.size() ? -2.0 * z[s].real() : 0.0;
        a[3 * s + 2] = s < z.size() ? std::norm(z[s]) : 0.0;
        H /= 1.0 + a[3 * s + 1] * e1 + a[3 * s + 2] * e2;
    }
    *k = 1.0 / std::abs(H);
}

// Produces NumStages sections. For example, 2 has one upper-half prototype pole that gives two
// sections, and 3 adds the real pole for a third, so a needs 3·NumStages entries and gain
// NumStages. Each section's gain is BW·K / (|K − s₊|·|K − s₋|), taken from its band-pass pole
// pair.
void IIRDesignResonatorBandPass(unsigned NumStages, double f1, double f2, double fs, double* a, double* gain) {
    const BandPassAnalog an = PreWarp(f1, f2, fs);
    unsigned s = 0;
    // put writes section s and then advances s, so sections fill in the order of the calls.
    auto put = [&](cplx zz, double g) {
        a[3 * s] = 1.0;
        a[3 * s + 1] = -2.0 * zz.real();
        a[3 * s + 2] = std::norm(zz);
        gain[s] = g;
        s++;
    };
    // Complex prototype poles (upper half plane): the section above the
    // centre, then the one below; both share the square root of the pair's gain.
    for (unsigned i = 0; i < NumStages; i++) {
        const cplx p = PrototypePole(NumStages, i);
        // The real pole at angle π has an imaginary part of about 1e−16 rather than 0, so the
        // small threshold keeps it out of this loop. Lower-half poles are conjugates of poles
        // already used.
        if (p.imag() <= 1e-12) continue;
        cplx sp, sm;
        BandPassPoles(an, p, sp, sm);
        const double g = an.BW * an.K / (std::abs(an.K - sp) * std::abs(an.K - sm));
        const cplx zp = Bilinear(an, sp), zm = Bilinear(an, sm);
        // The pole with the larger |arg| lies higher in frequency and is written first, so with
        // NumStages = 2 it becomes section 0 and the other section 1.
        const cplx upper = std::abs(std::arg(zp)) > std::abs(std::arg(zm)) ? zp : zm;
        const cplx lower = (upper == zp) ? zm : zp;
        put(upper, g);
        put(lower, g);
    }
    // The real prototype pole of an odd order.
    if (NumStages % 2 == 1) {
        cplx sp, sm;
        // For the real prototype pole −1 the two band-pass poles are conjugates when BW² < 4·w02.
        // The one with non-negative imaginary part gives the last section.
        BandPassPoles(an, cplx(-1.0, 0.0), sp, sm);
        // |(K − s₊)(K − s₋)| equals the product of the two magnitudes, the same gain rule as for
        // the pairs.
        const double g = an.BW * an.K / std::abs((an.K - sp) * (an.K - sm));
        put(Bilinear(an, sp.imag() >= 0 ? sp : sm), g);
    }
}
