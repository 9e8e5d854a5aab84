#ifndef ORVEX_TDIRECTIVITY_H
#define ORVEX_TDIRECTIVITY_H

#include <fftw3.h>

#include <mutex>
#include <string>
#include <vector>

#include "MathFunctions.h"

class DAFFReader;
class DAFFContentIR;
class DAFFContentMS;
class DAFFContentMPS;
class DAFFProperties;

// Pattern types.
const int DIRECTIVITY_DAFF = 100;
const int DIRECTIVITY_OMNI = 101;
const int DIRECTIVITY_CARDIOID = 102;
const int DIRECTIVITY_HYPERCARD = 103;
const int DIRECTIVITY_SUPERCARD = 104;
const int DIRECTIVITY_EIGHTFIG = 105;
const int DIRECTIVITY_OMNI2CARD = 106;

// How a source radiates or a receiver picks up sound by direction: a DAFF
// file (impulse responses per channel, or magnitude spectra) or one of the
// analytic patterns "OMNI", "CARDIOID", "HYPERCARD", "SUPERCARD", "EIGHTFIG"
// and "OMNI2CARD" (per-band magnitudes). Angles are in degrees: azimuth from
// +x towards +y, elevation above the x-y plane; (0, 0) is the front. Any
// angles are accepted: azimuths are wrapped and elevations clamped to
// [-90, 90] before a file's grid is searched.
//
// Queries may run on several threads at once (the pairs of a run share
// their directivities): the magnitudes of a file are read into a scratch
// array of the calling thread, and the queries that use the object's own
// scratch arrays or transform take ScratchLock.
// Not copyable: the object owns its open file and its transform buffer.
class TDirectivity {
private:
    DAFFReader* pDAFF;
    DAFFContentIR* pContentIR;
    DAFFContentMS* pContentMS;
    DAFFContentMPS* pContentMPS;  // magnitude-phase content is refused: never set
    const DAFFProperties* daffprops;
    int DaffNumFreqs;
    std::vector<float> DaffFreqs;
    std::vector<int> freqIndex;       // per band: index into DaffFreqs, -1 when none
    std::vector<float> Spectrum;      // scratch: one record's magnitudes
    float FrontEnergy;
    unsigned int FrontDelay;
    std::string PatternName;  // any length: a DAFF file path or a pattern keyword
    int NumChannels;
    int Headflag;
    int PatternType;
    std::vector<float> DirectionalIR;  // scratch: one record's impulse response
    std::vector<float> BandMagnitudes;  // scratch: NumBands magnitudes for the energy
    int FFTSize;
    fftw_complex* IRTransform;
    fftw_plan IRTransform_FFT_plan;
    fftw_plan IRTransform_IFFT_plan;
    // Held around every use of DirectionalIR, BandMagnitudes and IRTransform
    // (recursive: the energy query reads magnitudes through the transform).
    std::recursive_mutex ScratchLock;

    void Init(unsigned int NBands);
    // Frees the reader and the transform (the destructor's work).
    void Release();
    // Loads Name; true when it named nothing known and became "OMNI".
    bool Load(const char* Name);
    void LoadDirectivityPatternDAFF(const char* sInputFile);
    bool LoadStandartDirectivityPattern(const char* Name);
    void SetFrontValues();
    // Transform bin standing for band B of an impulse-response file.
    int BandBin(unsigned int B) const;
    void ImpulseResponseMagnitudes(float azim, float elev, unsigned int ch, float* output);

public:
    unsigned int NumBands;
    int DAFFType;  // 0 impulse response, 1 magnitude spectrum (and the analytic patterns), -1 none
    int IRLength;
    int LayerID;

    TDirectivity();
    // Loads the DAFF file Name when such a file exists, otherwise the
    // analytic pattern of that name. A name that is neither becomes "OMNI"
    // after a message, and the caller's text is rewritten to "OMNI" when it
    // has room for it (at least four characters). An unreadable or unusable
    // DAFF file throws TLoadError (LoadError.h) after its message, with the
    // exit status that a console run ends with; memory that cannot be had
    // throws std::bad_alloc.
    TDirectivity(char* Name, unsigned int NBands);
    // The same, leaving the caller's text alone.
    TDirectivity(const char* Name, unsigned int NBands);
    ~TDirectivity();
    TDirectivity(const TDirectivity&) = delete;
    TDirectivity& operator=(const TDirectivity&) = delete;

    // NumBands magnitudes for the direction.
    void GetMagnitudes(float azim, float elev, unsigned int ch, float* output);
    // IRLength samples of channel ch for the direction, scaled by FrontEnergy.
    // A directivity of magnitudes (DAFFType 1) has no impulse response: a
    // unit impulse stands for it (GetMagnitudes serves such a directivity).
    void GetDirectionalIR(float azim, float elev, unsigned int ch, float* output);
    int GetIRLength() const { return IRLength; }
    // The record of an impulse-response file that GetDirectionalIR uses for
    // the direction; -1 for other contents.
    int NearestRecord(float azim, float elev) const;
    // Records of an impulse-response file, 0 for other contents.
    int GetNumRecords() const;
    int GetNumChannels() const { return NumChannels; }
    int GetPatternType() const { return PatternType; }
    int GetFFTSize() const { return FFTSize; }
    const char* GetPatternName() const { return PatternName.c_str(); }
    // Gives the pattern the name a project knows it by (a DAFF file found
    // in the project folder, or a missing file that OMNI stands in for).
    void SetPatternName(const char* name);
    // True for the names of the analytic patterns ("OMNI", "CARDIOID", ...).
    static bool IsPatternKeyword(const char* name);
    // Whether a file is a DAFF file that can serve as a directivity of
    // NBands bands: false, with the reason, for one that loading would
    // refuse (and end the process over); exitStatus, when given, receives
    // the status that loading would end the process with.
    static bool CheckDAFFFile(const char* file, unsigned int NBands, std::string& problem,
                              int* exitStatus = nullptr);
    // Index of the first largest |sample| of the channel's response; 0 for
    // contents without impulse responses.
    unsigned int GetDelay(float azim, float elev, unsigned int ch);
    // GetMinDelay(0, 0), computed when the directivity was loaded.
    unsigned int GetFrontDelay() const { return FrontDelay; }
    unsigned int GetMinDelay(float azim, float elev);
    // Reciprocal square root of the channel's energy for the direction; 0
    // when the channel carries no energy there.
    float GetEnergy(float azim, float elev, unsigned int ch);
    float GetMaxEnergy(float azim, float elev);
    float GetFrontEnergy() const { return FrontEnergy; }
    // Frequency used for band B (0 when the band has none).
    float getFreq(int B) const;
    TDirection GetMaxEnergyDirection();
    float GetMaxEnergy();
    float SaveXYZ(char* filename);
    void PrintDirectivity();
};

#endif
