/*
 * Gives a sound source's radiation, either from a DAFF file read through DAFFReader or from an
 * analytic pattern chosen by keyword. Construction runs Init, then Load, which picks file or
 * keyword, then SetFrontValues. The DAFF loader checks the file with RefusalOf and keeps one of
 * two contents. An impulse response content is transformed with FFTW per query; a magnitude
 * spectrum content gets a file frequency index per band. Queries give per-band magnitudes, impulse
 * responses, peak delays and energy factors for a direction and channel, and the grid scans repeat
 * them over the file's angle grid or a 2-degree grid.
 */
#include "TDirectivity.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "DAFFReader.h"
#include "LoadError.h"
#include "FFTWLock.h"
#include "TComplex.h"
#include "TFilter.h"
#include "TVector.h"
#include "util.h"

namespace {

const double kPi = 3.14159265358979323846;

// Exit status for a reader error: the shell sees only the low 8 bits of an
// exit code, so the reader's codes (10001 ...) are reported as 1 ...
int ExitCodeOf(int daffError) {
    // Examples: 10003 gives 3, 42 stays 42, and 0, negatives or 10300 give 1.
    if (daffError >= 1 && daffError <= 255) return daffError;
    if (daffError > 10000 && daffError <= 10255) return daffError - 10000;
    return 1;
}

float BandCentre(unsigned int B) { return (float)OctaveCentre(B); }

const char* const kPatternNames[] = {"OMNI", "CARDIOID", "SUPERCARD", "HYPERCARD", "EIGHTFIG", "OMNI2CARD"};
const int kPatternTypes[] = {DIRECTIVITY_OMNI,      DIRECTIVITY_CARDIOID, DIRECTIVITY_SUPERCARD,
                             DIRECTIVITY_HYPERCARD, DIRECTIVITY_EIGHTFIG, DIRECTIVITY_OMNI2CARD};

fftw_complex* AllocTransform(size_t n, const char* file) {
    fftw_complex* p = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
    if (!p) {
        ErrorMessage("Not enough memory for the directivity %s.\n", file);
        throw std::bad_alloc();
    }
    return p;
}

// Why an opened DAFF file cannot serve as a directivity of NBands bands,
// and the exit status that a project needing it ends with; an empty message
// when it can.
struct DAFFRefusal {
    std::string message;
    int exitCode = 0;
};

DAFFRefusal RefusalOf(DAFFReader* reader, int err, const char* file, unsigned int NBands) {
    char text[512];
    // Version 170 is the only one accepted, whether the reader refused the file for its version or
    // opened it.
    if (err == DAFF_FILE_FORMAT_VERSION_UNSUPPORTED || (err == DAFF_NO_ERROR && reader->getFileFormatVersion() != 170)) {
        std::snprintf(text, sizeof text, "Wrong DAFF File version: %d\nOnly DAFF File Version 170 implemented.\n",
                      reader->getFileFormatVersion());
        return {text, 1};
    }
    if (err != DAFF_NO_ERROR) {
        std::snprintf(text, sizeof text, "DAFF Error: %s for file %s\n", DAFFUtils::StrError(err).c_str(), file);
        return {text, ExitCodeOf(err)};
    }
    // Phase spectra are refused; impulse responses and other content types pass without a band
    // check.
    if (reader->getContentType() == DAFF_MAGNITUDE_PHASE_SPECTRUM)
        return {"DAFF_MAGNITUDE_PHASE_SPECTRUM NOT IMPLEMENTED\n", 1};
    if (reader->getContentType() != DAFF_MAGNITUDE_SPECTRUM) return {};
    const DAFFContentMS* content = reader->getContentMS();
    const int count = content->getNumFrequencies();
    // Too few frequencies, e.g. 8 for 10 bands, refuse at once with exit status 1.
    if (count < (int)NBands) {
        std::snprintf(text, sizeof text, "Number of bands (%d) in DAFF file is less than %d!. Aborting!", count,
                      (int)NBands);
        return {text, 1};
    }
    // Each band needs a file frequency at or above its centre.
    const std::vector<float> freqs = content->getFrequencies();
    DAFFRefusal missing;
    for (unsigned int B = 0; B < NBands; ++B) {
        bool found = false;
        for (float f : freqs) found = found || BandCentre(B) <= f;
        if (found) continue;
        std::snprintf(text, sizeof text, "Band %f not found in DAFF File!\n", BandCentre(B));
        missing.message += text;
        // Each missing band adds a line, and the whole refusal carries -1.
        missing.exitCode = -1;
    }
    return missing;
}

}  // namespace

bool TDirectivity::CheckDAFFFile(const char* file, unsigned int NBands, std::string& problem, int* exitStatus) {
    // The status starts at 1 and is replaced by the refusal's code only when there is a problem.
    if (exitStatus) *exitStatus = 1;
    if (file == nullptr || !utilFileExist(file)) {
        problem = std::string("No DAFF file ") + (file ? file : "") + ".";
        return false;
    }
    DAFFReader* reader = DAFFReader::create();
    const int err = reader->openFile(file);
    const DAFFRefusal refusal = RefusalOf(reader, err, file, NBands);
    problem = refusal.message;
    if (exitStatus && !problem.empty()) *exitStatus = refusal.exitCode;
    // The file is closed only when it was opened; the reader is deleted either way.
    if (err == DAFF_NO_ERROR) reader->closeFile();
    delete reader;
    return problem.empty();
}

// ---------------------------------------------------------------- construction

void TDirectivity::Init(unsigned int NBands) {
    pDAFF = nullptr;
    pContentIR = nullptr;
    pContentMS = nullptr;
    pContentMPS = nullptr;
    daffprops = nullptr;
    DaffNumFreqs = (int)NBands;
    FrontEnergy = 1.0f;
    FrontDelay = 0;
    PatternName.clear();
    NumChannels = 0;
    Headflag = 0;
    PatternType = -1;
    // Until something is loaded, the directivity is a one-sample unit response with no channels,
    // and freqIndex -1 marks bands without a file frequency.
    DirectionalIR.assign(1, 1.0f);
    FFTSize = -1;
    IRTransform = nullptr;
    IRTransform_FFT_plan = nullptr;
    IRTransform_IFFT_plan = nullptr;
    NumBands = NBands;
    DAFFType = -1;
    IRLength = 1;
    LayerID = 0;
    freqIndex.assign(NBands, -1);
    BandMagnitudes.assign(NBands, 0.0f);
}

TDirectivity::TDirectivity() { Init(0); }

TDirectivity::TDirectivity(char* Name, unsigned int NBands) {
    Init(NBands);
    // A constructor that throws never reaches the destructor, so Release frees what Load had taken
    // before the exception goes on.
    try {
        // The caller's text reads "OMNI" afterwards when it named nothing
        // known and is long enough to hold it.
        if (Load(Name) && Name && std::strlen(Name) >= 4) std::strcpy(Name, "OMNI");
        SetFrontValues();
    } catch (...) {
        Release();
        throw;
    }
}

TDirectivity::TDirectivity(const char* Name, unsigned int NBands) {
    Init(NBands);
    try {
        Load(Name);
        SetFrontValues();
    } catch (...) {
        Release();
        throw;
    }
}

TDirectivity::~TDirectivity() { Release(); }

void TDirectivity::Release() {
    if (pDAFF) {
        pDAFF->closeFile();
        delete pDAFF;
    }
    DaffFreqs.clear();
    // Plans go through FFTWDestroyPlan, and the buffer, which came from fftw_malloc, through
    // fftw_free.
    if (IRTransform_FFT_plan) FFTWDestroyPlan(IRTransform_FFT_plan);
    if (IRTransform_IFFT_plan) FFTWDestroyPlan(IRTransform_IFFT_plan);
    if (IRTransform) fftw_free(IRTransform);
    pDAFF = nullptr;
    IRTransform_FFT_plan = IRTransform_IFFT_plan = nullptr;
    IRTransform = nullptr;
}

// A channel without energy gives no normalisation: the responses stay as stored.
void TDirectivity::SetFrontValues() {
    // GetMaxEnergy(0, 0) is the largest energy factor over the channels at azimuth 0, elevation 0.
    // GetMinDelay(0, 0) is the earliest peak index there.
    float e = GetMaxEnergy(0, 0);
    FrontEnergy = e > 0.0f && std::isfinite(e) ? e : 1.0f;
    FrontDelay = GetMinDelay(0, 0);
}

bool TDirectivity::Load(const char* Name) {
    if (!Name) Name = "";
    // An existing file is always read as DAFF, even when its name matches a keyword. The return
    // value says whether an unknown keyword was replaced by OMNI, which never happens for a file.
    if (utilFileExist(Name)) {
        LoadDirectivityPatternDAFF(Name);
        return false;
    }
    return LoadStandartDirectivityPattern(Name);
}

void TDirectivity::LoadDirectivityPatternDAFF(const char* sInputFile) {
    pDAFF = DAFFReader::create();
    int err = pDAFF->openFile(sInputFile);
    const DAFFRefusal refusal = RefusalOf(pDAFF, err, sInputFile, NumBands);
    if (!refusal.message.empty()) {
        ErrorMessage("%s", refusal.message.c_str());
        // TLoadError carries the exit status. pDAFF is already set, so Release deletes the reader.
        throw TLoadError(refusal.message, refusal.exitCode);
    }
    PatternType = DIRECTIVITY_DAFF;
    PatternName = sInputFile;
    DAFFType = pDAFF->getContentType();
    daffprops = pDAFF->getProperties();
    NumChannels = daffprops->getNumberOfChannels();

    switch (DAFFType) {
    case DAFF_IMPULSE_RESPONSE: {
        pContentIR = pDAFF->getContentIR();
        IRLength = pContentIR->getFilterLength();
        DirectionalIR.assign(IRLength, 0.0f);
        // Next power of two at or above the response length, doubled, so the zero padding is at
        // least as long as the response: 300 taps give 512, then 1024.
        int p = 1;
        while (p < IRLength) p <<= 1;
        FFTSize = 2 * p;
        IRTransform = AllocTransform((size_t)FFTSize, sInputFile);
        DaffNumFreqs = (int)NumBands;
        utilPrintf("Source Type (DAFF): DAFF_IMPULSE_RESPONSE\n");
        // The reader's content type is replaced by the internal code that every query tests: 0
        // impulse response, 1 magnitude spectrum, -1 anything else.
        DAFFType = 0;
        break;
    }
    case DAFF_MAGNITUDE_SPECTRUM: {
        pContentMS = pDAFF->getContentMS();
        DaffNumFreqs = pContentMS->getNumFrequencies();
        DaffFreqs = pContentMS->getFrequencies();
        IRLength = 1;
        FFTSize = -1;
        DirectionalIR.assign(1, 1.0f);
        IRTransform = AllocTransform(1, sInputFile);
        utilPrintf("Directivity Type (DAFF): DAFF_MAGNITUDE_SPECTRUM\n");
        DAFFType = 1;
        break;
    }
    default:
        utilPrintf("Directivity Type (DAFF): NOT_DEFINED !!\n");
        DAFFType = -1;
        IRLength = 1;
        DirectionalIR.assign(1, 1.0f);
        DaffNumFreqs = (int)NumBands;
        break;
    }

    if (DAFFType == 1) {
        // Each band takes the lowest file frequency at or above its centre
        // (every band has one: the file was checked above).
        for (unsigned int B = 0; B < NumBands; ++B) {
            float fB = BandCentre(B);
            for (size_t n = 0; n < DaffFreqs.size(); ++n)
                if (fB <= DaffFreqs[n]) {
                    freqIndex[B] = (int)n;
                    break;
                }
        }
    }
    // One slot per file frequency, at least one; its size sets the scratch of GetMagnitudes.
    Spectrum.assign(DaffNumFreqs > 0 ? DaffNumFreqs : 1, 0.0f);
    SetFrontValues();
}

void TDirectivity::SetPatternName(const char* name) {
    PatternName = name ? name : "";
}

bool TDirectivity::IsPatternKeyword(const char* name) {
    for (const char* keyword : kPatternNames)
        if (name && std::strcmp(name, keyword) == 0) return true;
    return false;
}

bool TDirectivity::LoadStandartDirectivityPattern(const char* Name) {
    PatternType = -1;
    for (size_t i = 0; i < sizeof kPatternNames / sizeof kPatternNames[0]; ++i)
        if (std::strcmp(Name, kPatternNames[i]) == 0) {
            PatternType = kPatternTypes[i];
            break;
        }
    bool renamed = PatternType == -1;
    if (renamed) {
        PatternType = DIRECTIVITY_OMNI;
        ErrorMessage("No directivity pattern %s found!\nSetting to internal OMNI pattern.", Name);
        Name = "OMNI";
    }
    PatternName = Name;
    // Analytic patterns pose as a magnitude spectrum whose frequencies are the band centres, one
    // per band, so getFreq returns each centre. pContentMS stays null, and PatternType is not
    // DIRECTIVITY_DAFF, so GetMagnitudes computes the values from the pattern.
    DAFFType = 1;
    NumChannels = 1;
    DaffNumFreqs = (int)NumBands;
    Spectrum.assign(NumBands > 0 ? NumBands : 1, 0.0f);
    DaffFreqs.clear();
    for (unsigned int B = 0; B < NumBands; ++B) {
        DaffFreqs.push_back(BandCentre(B));
        freqIndex[B] = (int)B;
    }
    IRLength = 1;
    DirectionalIR.assign(1, 1.0f);
    utilPrintf("Directivity Type (INTERNAL %s): DAFF_MAGNITUDE_SPECTRUM\n", PatternName.c_str());
    return renamed;
}

// ---------------------------------------------------------------- queries

void TDirectivity::GetMagnitudes(float azim, float elev, unsigned int ch, float* output) {
    if (PatternType == DIRECTIVITY_DAFF) {
        if (DAFFType == 1 && pContentMS) {
            // The record's magnitudes go into the calling thread's scratch.
            thread_local std::vector<float> magnitudes;
            if (magnitudes.size() < Spectrum.size()) magnitudes.resize(Spectrum.size());
            int record = 0;
            // The nearest stored direction answers; records are not interpolated.
            pContentMS->getNearestNeighbour(DAFF_OBJECT_VIEW, azim, elev, record);
            if (pContentMS->getMagnitudes(record, (int)ch, magnitudes.data()) != DAFF_NO_ERROR) {
                ErrorMessage("Directivity %s has no channel %u.\n", PatternName.c_str(), ch);
                for (unsigned int B = 0; B < NumBands; ++B) output[B] = 0.0f;
                return;
            }
            // freqIndex picks, for each band, the file frequency chosen at load time.
            for (unsigned int B = 0; B < NumBands; ++B) output[B] = magnitudes[freqIndex[B]];
        } else if (DAFFType == 0 && pContentIR) {
            ImpulseResponseMagnitudes(azim, elev, ch, output);
        } else {
            for (unsigned int B = 0; B < NumBands; ++B) output[B] = 1.0f;
        }
        return;
    }
    // Pattern types outside the range CARDIOID to OMNI2CARD give 1 in every band.
    if (PatternType < DIRECTIVITY_CARDIOID || PatternType > DIRECTIVITY_OMNI2CARD) {
        for (unsigned int B = 0; B < NumBands; ++B) output[B] = 1.0f;
        return;
    }
    // Cosine of the angle to the front.
    TVector v = sph2cart(azim / 180.0 * kPi, elev / 180.0 * kPi, 1.0);
    v.Normalize();
    float c = (float)v.x;
    // Clamped into the domain of acos against rounding in sph2cart and Normalize.
    if (c > 1.0f) c = 1.0f;
    if (c < -1.0f) c = -1.0f;
    float m = 1.0f;
    switch (PatternType) {
    // Front (c = 1) and back (c = -1): cardioid 1 and 0, hypercardioid 1 and 0.5, supercardioid 1
    // and 0.26.
    case DIRECTIVITY_CARDIOID: m = (c + 1.0f) / 2.0f; break;
    case DIRECTIVITY_HYPERCARD: m = std::fabs(3.0f * c + 1.0f) / 4.0f; break;
    case DIRECTIVITY_SUPERCARD: m = std::fabs(0.63f * c + 0.37f); break;
    case DIRECTIVITY_EIGHTFIG: m = std::fabs(std::cos((float)(kPi / 2) + std::acos(c))); break;
    default: break;
    }
    for (unsigned int B = 0; B < NumBands; ++B) {
        if (PatternType == DIRECTIVITY_OMNI2CARD) {
            // Grows more directional with the band. B = 0 gives w = 0 and 1 everywhere. B = 4
            // gives w = log10 2 ≈ 0.301: 1 at the front and about 0.398 at the back.
            float w = (float)std::log10(B / 4.0 + 1.0);
            output[B] = std::fabs(w * c + (1.0f - w));
        } else {
            output[B] = m;
        }
    }
}

void TDirectivity::GetDirectionalIR(float azim, float elev, unsigned int ch, float* output) {
    // output must hold IRLength floats.
    const int record = NearestRecord(azim, elev);
    if (record >= 0) {
        if (pContentIR->getFilterCoeffs(record, (int)ch, output, 1.0f) != DAFF_NO_ERROR) {
            ErrorMessage("Directivity %s has no channel %u.\n", PatternName.c_str(), ch);
            for (int i = 0; i < IRLength; ++i) output[i] = 0.0f;
            return;
        }
        // The stored filter is scaled by FrontEnergy after reading.
        for (int i = 0; i < IRLength; ++i) output[i] *= FrontEnergy;
        return;
    }
    // No impulse response (magnitudes or none): a unit impulse.
    for (int i = 1; i < IRLength; ++i) output[i] = 0.0f;
    output[0] = 1.0f;
}

int TDirectivity::NearestRecord(float azim, float elev) const {
    if (DAFFType != 0 || !pContentIR) return -1;
    int record = 0;
    pContentIR->getNearestNeighbour(DAFF_OBJECT_VIEW, azim, elev, record);
    return record;
}

int TDirectivity::GetNumRecords() const { return DAFFType == 0 && pContentIR ? pContentIR->getNumberOfRecords() : 0; }

// Example: a 1000 Hz centre with FFTSize 1024 at 44100 Hz gives round(23.2) = 23. Bins are capped
// at FFTSize / 2, and a missing or zero sample rate gives bin 0.
int TDirectivity::BandBin(unsigned int B) const {
    double fs = pContentIR ? pContentIR->getSamplerate() : 0.0;
    if (!(fs > 0.0)) return 0;
    double bin = std::round(BandCentre(B) * (double)FFTSize / fs);
    if (bin > FFTSize / 2) bin = FFTSize / 2;
    return bin < 0 ? 0 : (int)bin;
}

// Magnitude of each band's centre bin in the response's transform.
void TDirectivity::ImpulseResponseMagnitudes(float azim, float elev, unsigned int ch, float* output) {
    // ScratchLock guards the plan, the transform buffer and DirectionalIR between callers.
    std::lock_guard<std::recursive_mutex> lock(ScratchLock);
    // The plan for the in-place transform is made once, on first use.
    if (!IRTransform_FFT_plan)
        IRTransform_FFT_plan = FFTWPlanDFT1d(FFTSize, IRTransform, IRTransform, FFTW_FORWARD, FFTW_ESTIMATE);
    GetDirectionalIR(azim, elev, ch, DirectionalIR.data());
    // The response is zero-padded to FFTSize, with zero imaginary parts.
    for (int n = 0; n < FFTSize; ++n) {
        IRTransform[n][0] = n < IRLength ? DirectionalIR[n] : 0.0;
        IRTransform[n][1] = 0.0;
    }
    fftw_execute(IRTransform_FFT_plan);
    for (unsigned int B = 0; B < NumBands; ++B) {
        const fftw_complex& X = IRTransform[BandBin(B)];
        output[B] = (float)TComplex(X[0], X[1]).Module();
    }
}

unsigned int TDirectivity::GetDelay(float azim, float elev, unsigned int ch) {
    if (DAFFType != 0 || !pContentIR) return 0;
    std::lock_guard<std::recursive_mutex> lock(ScratchLock);
    GetDirectionalIR(azim, elev, ch, DirectionalIR.data());
    unsigned int index = 0;
    // Ties keep the earliest sample, since only a strictly larger magnitude moves the index.
    float peak = std::fabs(DirectionalIR[0]);
    for (int i = 1; i < IRLength; ++i)
        if (std::fabs(DirectionalIR[i]) > peak) {
            peak = std::fabs(DirectionalIR[i]);
            index = (unsigned int)i;
        }
    return index;
}

unsigned int TDirectivity::GetMinDelay(float azim, float elev) {
    // With no channels the result stays at 2147483647.
    unsigned int d = 2147483647u;
    for (int ch = 0; ch < NumChannels; ++ch) {
        unsigned int x = GetDelay(azim, elev, (unsigned int)ch);
        if (x < d) d = x;
    }
    return d;
}

// The result is 1 / sqrt(E), not E itself. E sums the squared samples for impulse responses and
// the band magnitudes for spectra. The result is 1 for analytic patterns and unknown content, and
// 0 for a direction without energy.
float TDirectivity::GetEnergy(float azim, float elev, unsigned int ch) {
    if (PatternType != DIRECTIVITY_DAFF) return 1.0f;
    float E = 0.0f;
    std::lock_guard<std::recursive_mutex> lock(ScratchLock);
    if (DAFFType == 0 && pContentIR) {
        GetDirectionalIR(azim, elev, ch, DirectionalIR.data());
        for (int i = 0; i < IRLength; ++i) E += DirectionalIR[i] * DirectionalIR[i];
    } else if (DAFFType == 1 && pContentMS) {
        GetMagnitudes(azim, elev, ch, BandMagnitudes.data());
        for (unsigned int B = 0; B < NumBands; ++B) E += BandMagnitudes[B];
    } else {
        return 1.0f;
    }
    // Silence (or a broken record) has nothing to normalise.
    if (!(E > 0.0f)) return 0.0f;
    return 1.0f / std::sqrt(E);
}

// Largest factor over the channels; 0 when there are none.
float TDirectivity::GetMaxEnergy(float azim, float elev) {
    float m = 0.0f;
    for (int ch = 0; ch < NumChannels; ++ch) {
        float e = GetEnergy(azim, elev, (unsigned int)ch);
        if (e > m) m = e;
    }
    return m;
}

float TDirectivity::getFreq(int B) const {
    if (B < 0 || B >= (int)NumBands) return 0.0f;
    int i = freqIndex[B];
    // A file or band-centre frequency when the band has one. For impulse responses it is the
    // frequency of the band's FFT bin: bin 23 of 1024 at 44100 Hz is about 990.5 Hz.
    if (i >= 0 && i < (int)DaffFreqs.size()) return DaffFreqs[i];
    if (DAFFType == 0 && pContentIR && pContentIR->getSamplerate() > 0)
        return (float)(BandBin((unsigned int)B) * (double)pContentIR->getSamplerate() / FFTSize);
    return 0.0f;
}

// ---------------------------------------------------------------- grid scans

namespace {

// One axis of a grid scan: the values start + i * step (i = 0, 1, ...) that
// lie below end, at most `points` of them; a step that does not advance
// gives the start only. The values are counted, not summed, so the scan ends
// however small the step is next to the start (a sum in single precision
// stops growing when the step falls below half a unit of its last place).
struct ScanAxis {
    float start, end, step;
    int points;

    int Count() const {
        // start >= end, or NaN, gives no values; a step that is zero, negative or NaN gives start
        // alone.
        if (!(start < end)) return 0;
        if (!(step > 0.0f)) return 1;
        int n = 0;
        while (n < points && At(n) < end) n++;
        return n;
    }
    // Computed in double from the index, so rounding does not build up over the scan.
    float At(int i) const { return (float)((double)start + i * (double)step); }
};

// Calls visit(outer value, inner value) over the two axes, the outer one outer.
template <class F>
void Scan(const ScanAxis& outer, const ScanAxis& inner, F visit) {
    const int no = outer.Count(), ni = inner.Count();
    for (int i = 0; i < no; i++)
        for (int j = 0; j < ni; j++) visit(outer.At(i), inner.At(j));
}

// The azimuth and elevation axes of a file's grid (elevation = beta - 90),
// or of the analytic patterns: azimuth 0 to below 359, elevation -90 to
// below 90, in steps of 2 degrees.
ScanAxis AzimuthAxis(const DAFFProperties* p) {
    // Without properties: 180 azimuths 0, 2, ..., 358 and 90 elevations -90, -88, ..., 88.
    if (!p) return {0.0f, 359.0f, 2.0f, 180};
    return {p->getAlphaStart(), p->getAlphaEnd(), p->getAlphaResolution(), p->getAlphaPoints()};
}

ScanAxis ElevationAxis(const DAFFProperties* p) {
    if (!p) return {-90.0f, 90.0f, 2.0f, 90};
    return {p->getBetaStart() - 90.0f, p->getBetaEnd() - 90.0f, p->getBetaResolution(), p->getBetaPoints()};
}

}  // namespace

// Azimuth is the outer axis; null properties select the analytic-pattern grid.
template <class F>
static void ScanDirectivityGrid(const DAFFProperties* p, F visit) {
    Scan(AzimuthAxis(p), ElevationAxis(p), visit);
}

TDirection TDirectivity::GetMaxEnergyDirection() {
    TDirection best;
    best.Set(0.0f, 0.0f, 0.0f);
    // The first direction with the largest factor wins. best stays (0, 0, 0) when no factor is
    // above 0, and carries 1 as third value otherwise.
    float m = 0.0f;
    for (int ch = 0; ch < NumChannels; ++ch)
        ScanDirectivityGrid(daffprops, [&](float az, float el) {
            float e = GetEnergy(az, el, (unsigned int)ch);
            if (e > m) {
                m = e;
                best.Set(az, el, 1.0f);
            }
        });
    return best;
}

float TDirectivity::GetMaxEnergy() {
    float m = 0.0f;
    for (int ch = 0; ch < NumChannels; ++ch)
        ScanDirectivityGrid(daffprops, [&](float az, float el) {
            float e = GetEnergy(az, el, (unsigned int)ch);
            if (e > m) m = e;
        });
    return m;
}

float TDirectivity::SaveXYZ(char* filename) {
    // Returns 0 in every case, also when the file cannot be opened.
    if (NumBands == 0) return 0.0f;
    FILE* f = utilOpenFile(filename, "w");
    if (!f) return 0.0f;
    std::vector<float> mags(NumBands);
    for (int ch = 0; ch < NumChannels; ++ch) {
        // Elevation outer, azimuth inner.
        auto point = [&](float az, float el) {
            GetMagnitudes(az, el, (unsigned int)ch, mags.data());
            // Each point lies in the scanned direction, at the first band's magnitude from the
            // origin.
            TVector p = sph2cart(az * kPi / 180.0, el * kPi / 180.0, mags[0]);
            fprintf(f, "%1.2f %1.2f %1.2f\n", p.x, p.y, p.z);
        };
        Scan(ElevationAxis(daffprops), AzimuthAxis(daffprops), [&](float el, float az) { point(az, el); });
    }
    fclose(f);
    return 0.0f;
}

void TDirectivity::PrintDirectivity() { utilPrintf("PatternName = %s\n", PatternName.c_str()); }
