#ifndef ORVEX_TSOURCE_H
#define ORVEX_TSOURCE_H

#include <cstdio>
#include <string>

#include "TPoint3D.h"
#include "TVector.h"

class TDirectivity;

// A point sound source. Its directivity belongs to the room's directivity
// table; the source only points at it.
class TSource {
    TVector vx, vy, vz;  // local axes (kept zero)
    float power;         // acoustic power, W

public:
    unsigned int NumBands;
    int LayerID;          // index into the room's source layers
    int srcID;            // 0-based index in the room, set by the room
    char Name[512];       // "src %.2d", set by the room
    int PowerDivider;
    TPoint3D Position;
    float ElevRotation, AzimRotation;  // degrees
    std::string SoundFile;             // dry recording; "NONE" when there is none
    bool SoundFileFlag;                // SoundFile names an existing, compatible WAV file
    // The recording the project names ("NONE": none), kept for saving even
    // when the source cannot use it (auralization off, file missing or refused).
    std::string NamedSoundFile;
    unsigned int NumberOfRays;         // geodesic ray count, 10*k^2 + 2
    TDirectivity* directivity;         // not owned

    TSource();
    // The recording sndFile is used when it is a mono WAV file at rate Hz
    // (wavCheckRecording); otherwise the source has none, after a message.
    TSource(TPoint3D loc, float Power, int layerID, unsigned int NRays, double Elev, double Azim,
            unsigned int NBands, const char* sndFile, float rate = 44100.0f);
    explicit TSource(const TSource* src);
    ~TSource() {}

    float GetPower() const { return power; }
    void SetPower(float pwr) { power = pwr; }
    // Sound pressure level at 1 m.
    float GetSPL() const;

    // Rounds a ray count to the geodesic form 10*k^2 + 2 (k at least 1),
    // stores and returns it.
    unsigned int SetNumRays(unsigned int NRays);
    unsigned int GetNumRays() const { return NumberOfRays; }
    // The geodesic ray count for a wished count.
    static unsigned int GeodesicRayCount(unsigned int NRays);

    void SetDirectivity(TDirectivity* sDir) { directivity = sDir; }
    // Clears the recording for a name contained in "NONE"; otherwise keeps
    // the name only when the file exists and is a mono WAV file at rate Hz.
    // Returns false, keeping the previous recording, when it is refused.
    bool SetSoundFile(const char* sndFile, float rate = 44100.0f);

    void PrintSource() const;
    TVector GetRelativeDirection(TVector in) const;
};

// True when the name stands for "no sound file": it occurs within "NONE".
bool SoundFileIsNone(const char* sndFile);

#endif
