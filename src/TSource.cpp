/*
 * Describes a sound source: position, power, rotations, a ray count rounded to a geodesic set, and
 * an optional recording. The two-argument constructor and SetSoundFile check the recording through
 * RecordingProblem. On a refusal, SoundFileFlag stays false and SoundFile stays "NONE". The copy
 * constructor takes every setting but srcID, PowerDivider and Name, which start afresh.
 */
#include "TSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GeodesicCount.h"
#include "MathFunctions.h"
#include "TDirectivity.h"
#include "TGeneral.h"
#include "TWavTools.h"
#include "util.h"

// A null name counts as no recording.
bool SoundFileIsNone(const char* sndFile) {
    return sndFile == nullptr || strstr("NONE", sndFile) != nullptr;
}

namespace {

// Empty when the recording can be used, else why not (the message to show).
std::string RecordingProblem(const char* sndFile, float rate, const char* missing, const char* refused) {
    // The missing-file message is a format whose %s takes the file name; this buffer truncates
    // longer text.
    char text[1200];
    if (!utilFileExist(sndFile)) {
        snprintf(text, sizeof text, missing, sndFile);
        return text;
    }
    std::string why;
    // The rate reaches the check truncated to whole hertz. On failure its reason comes first, then
    // the refusal text.
    if (wavCheckRecording(sndFile, (unsigned)rate, why)) return std::string();
    return why + "\n" + refused;
}

}  // namespace

TSource::TSource()
    : power(105.0f), NumBands(0), LayerID(-1), srcID(-1), PowerDivider(1), ElevRotation(0.0f),
      AzimRotation(0.0f), SoundFile("NONE"), SoundFileFlag(false), NamedSoundFile("NONE"), NumberOfRays(0),
      directivity(nullptr) {
    Name[0] = '\0';
}

TSource::TSource(TPoint3D loc, float Power, int layerID, unsigned int NRays, double Elev, double Azim,
                 unsigned int NBands, const char* sndFile, float rate)
    : power(Power), NumBands(NBands), LayerID(layerID), srcID(-1), PowerDivider(1), Position(loc),
      ElevRotation((float)Elev), AzimRotation((float)Azim), SoundFile("NONE"), SoundFileFlag(false),
      NamedSoundFile("NONE"), NumberOfRays(0), directivity(nullptr) {
    Name[0] = '\0';
    // Requests below 12 are raised to 12 before SetNumRays rounds to a geodesic count.
    if (NRays < 12) {
        printf("Adjusting number of rays to minimum value: %d.\n", 12);
        NRays = 12;
    }
    SetNumRays(NRays);
    if (SoundFileIsNone(sndFile)) return;
    // The requested name is kept even if the recording is refused below.
    NamedSoundFile = sndFile;
    const std::string problem =
        RecordingProblem(sndFile, rate, "Soundfile %s NOT FOUND!\nNo auralization will be performed for this source.",
                         "Soundfile not compatible. No signal output!");
    if (!problem.empty()) {
        ErrorMessage("%s", problem.c_str());
        return;
    }
    SoundFileFlag = true;
    SoundFile = sndFile;
}

// The copy points to the same directivity object as src.
TSource::TSource(const TSource* src)
    : power(src->power), NumBands(src->NumBands), LayerID(src->LayerID), srcID(-1), PowerDivider(1),
      Position(src->Position), ElevRotation(src->ElevRotation), AzimRotation(src->AzimRotation),
      SoundFile(src->SoundFile), SoundFileFlag(src->SoundFileFlag), NamedSoundFile(src->NamedSoundFile),
      NumberOfRays(src->NumberOfRays),
      directivity(src->directivity) {
    Name[0] = '\0';
}

float TSource::GetSPL() const { return Power2SPL(power); }

unsigned int TSource::GeodesicRayCount(unsigned int NRays) {
    // Counts below 12 would give k = 0 (or wrap around below 2): the
    // smallest geodesic set has k = 1, that is 12 rays.
    return GeodesicCount(std::max(GeodesicFrequency(NRays), 1u));
}

unsigned int TSource::SetNumRays(unsigned int NRays) {
    // The stored count can differ from the one asked for; callers should use the returned value.
    NumberOfRays = GeodesicRayCount(NRays);
    return NumberOfRays;
}

bool TSource::SetSoundFile(const char* sndFile, float rate) {
    if (SoundFileIsNone(sndFile)) {
        SoundFileFlag = false;
        SoundFile = "NONE";
        NamedSoundFile = "NONE";
        return true;
    }
    // On failure all three recording fields keep their earlier values.
    const std::string problem = RecordingProblem(sndFile, rate, "Soundfile %s NOT FOUND!\n", "Soundfile not compatible!\n");
    if (!problem.empty()) {
        ErrorMessage("%s", problem.c_str());
        return false;
    }
    SoundFileFlag = true;
    SoundFile = sndFile;
    NamedSoundFile = sndFile;
    return true;
}

void TSource::PrintSource() const {
    // Power is printed multiplied by 10^6, hence the e-6 label.
    printf("Pos = (%1.2f,%1.2f,%1.2f) - LayerID = %d - NRaios = %d - Power = %1.2f e-6 - SPL_1m = %1.2f - "
           "Elev. = %1.2f - Azim. = %1.2f\n",
           Position.x, Position.y, Position.z, LayerID, NumberOfRays, power * 1000000.0f, GetSPL(),
           ElevRotation, AzimRotation);
    printf("Directivity = %s\n", directivity ? directivity->GetPatternName() : "NONE");
    printf("SoundFileFlag = %d FileName: %s\n", SoundFileFlag, SoundFileFlag ? SoundFile.c_str() : "NONE");
}

// Each component is in dotted with vx, vy and vz in turn.
TVector TSource::GetRelativeDirection(TVector in) const { return TVector(in * vx, in * vy, in * vz); }
