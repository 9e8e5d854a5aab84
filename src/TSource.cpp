#include "TSource.h"

#include <cmath>
#include <cstring>

#include "MathFunctions.h"
#include "TDirectivity.h"
#include "TGeneral.h"
#include "TWavTools.h"
#include "util.h"

bool SoundFileIsNone(const char* sndFile) {
    return sndFile == nullptr || strstr("NONE", sndFile) != nullptr;
}

TSource::TSource()
    : power(105.0f), NumBands(0), LayerID(-1), srcID(-1), PowerDivider(1), ElevRotation(0.0f),
      AzimRotation(0.0f), SoundFile("NONE"), SoundFileFlag(false), NumberOfRays(0), directivity(nullptr) {
    Name[0] = '\0';
}

TSource::TSource(TPoint3D loc, float Power, int layerID, unsigned int NRays, double Elev, double Azim,
                 unsigned int NBands, const char* sndFile)
    : power(Power), NumBands(NBands), LayerID(layerID), srcID(-1), PowerDivider(1), Position(loc),
      ElevRotation((float)Elev), AzimRotation((float)Azim), SoundFile("NONE"), SoundFileFlag(false),
      NumberOfRays(0), directivity(nullptr) {
    Name[0] = '\0';
    if (NRays < 12) {
        printf("Adjusting number of rays to minimum value: %d.\n", 12);
        NRays = 12;
    }
    SetNumRays(NRays);
    if (SoundFileIsNone(sndFile)) return;
    if (!utilFileExist(sndFile)) {
        ErrorMessage("Soundfile %s NOT FOUND!\nNo auralization will be performed for this source.", sndFile);
        return;
    }
    if (!WavIsCompatible(sndFile)) {
        ErrorMessage("Soundfile not compatible. No signal output!");
        return;
    }
    SoundFileFlag = true;
    SoundFile = sndFile;
}

TSource::TSource(const TSource* src)
    : power(src->power), NumBands(src->NumBands), LayerID(src->LayerID), srcID(-1), PowerDivider(1),
      Position(src->Position), ElevRotation(src->ElevRotation), AzimRotation(src->AzimRotation),
      SoundFile(src->SoundFile), SoundFileFlag(src->SoundFileFlag), NumberOfRays(src->NumberOfRays),
      directivity(src->directivity) {
    Name[0] = '\0';
}

float TSource::GetSPL() const { return Power2SPL(power); }

unsigned int TSource::GeodesicRayCount(unsigned int NRays) {
    // Counts below 12 would give k = 0 (or wrap around below 2): the
    // smallest geodesic set has k = 1, that is 12 rays.
    unsigned int q = NRays >= 2 ? (NRays - 2) / 10 : 0;
    int k = (int)Round(sqrt((double)q));
    if (k < 1) k = 1;
    return (unsigned int)(10.0 * k * k + 2.0);
}

unsigned int TSource::SetNumRays(unsigned int NRays) {
    NumberOfRays = GeodesicRayCount(NRays);
    return NumberOfRays;
}

bool TSource::SetSoundFile(const char* sndFile) {
    if (SoundFileIsNone(sndFile)) {
        SoundFileFlag = false;
        SoundFile = "NONE";
        return true;
    }
    if (!utilFileExist(sndFile)) {
        ErrorMessage("Soundfile %s NOT FOUND!\n", sndFile);
        return false;
    }
    if (!WavIsCompatible(sndFile)) {
        ErrorMessage("Soundfile not compatible!\n");
        return false;
    }
    SoundFileFlag = true;
    SoundFile = sndFile;
    return true;
}

void TSource::PrintSource() const {
    printf("Pos = (%1.2f,%1.2f,%1.2f) - LayerID = %d - NRaios = %d - Power = %1.2f e-6 - SPL_1m = %1.2f - "
           "Elev. = %1.2f - Azim. = %1.2f\n",
           Position.x, Position.y, Position.z, LayerID, NumberOfRays, power * 1000000.0f, GetSPL(),
           ElevRotation, AzimRotation);
    printf("Directivity = %s\n", directivity ? directivity->GetPatternName() : "NONE");
    printf("SoundFileFlag = %d FileName: %s\n", SoundFileFlag, SoundFileFlag ? SoundFile.c_str() : "NONE");
}

TVector TSource::GetRelativeDirection(TVector in) const { return TVector(in * vx, in * vy, in * vz); }
