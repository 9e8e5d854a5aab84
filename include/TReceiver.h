#ifndef ORVEX_TRECEIVER_H
#define ORVEX_TRECEIVER_H

#include <cstddef>
#include <string>

#include "TPoint3D.h"
#include "TVector.h"

class TDirectivity;

// A spherical receiver. Its directivity belongs to the room's table.
class TReceiver {
    unsigned int IR_Length;
    float RecFactor;  // 1/(sqrt(pi)*Radius)
    TVector b0, b1, b2;
    unsigned int NumCollectedRays;

public:
    double Radius;        // m, within [0.2, 0.9] when set by the constructor
    double ElevRotation;  // degrees
    double AzimRotation;  // degrees
    TPoint3D Position;
    bool Headflag;        // the directivity has two channels (a head)
    int LayerID;          // index into the room's receiver layers, -1 none
    TDirectivity* directivity;  // not owned
    int recID;            // 0-based index, set by the room
    char Name[512];       // "rec %.2d", set by the room

    TReceiver();
    // The radius is kept within [0.2, 0.9] m (ClampRadius).
    TReceiver(TPoint3D loc, double raio, double AzRot, int layerID);
    // Receivers keep radii from kMinRadius to kMaxRadius m: a radius given
    // outside is taken as the nearer limit.
    static constexpr double kMinRadius = 0.2, kMaxRadius = 0.9;
    static double ClampRadius(double raio) { return raio < kMinRadius ? kMinRadius : raio > kMaxRadius ? kMaxRadius : raio; }
    // The range in the words of the messages that tell of a limited radius:
    // "from 0.20 to 0.90 m".
    static std::string RadiusRange();
    explicit TReceiver(const TReceiver* rec);
    ~TReceiver() {}

    float ReceiverFactor();
    float GetReceiverFactor() const { return RecFactor; }
    void SetDirectivity(TDirectivity* HDir);
    void GetIR(float azim, float elev, unsigned int ch, float* output);
    unsigned int GetIRLength() const;
    unsigned int GetNumChannels() const;
    float GetRadius() const { return (float)Radius; }
    // Pattern name of the directivity ("NONE" without one).
    const char* GetDaffFile() const;
    // Copies the pattern name into Name, which holds NameSize characters.
    void GetDaffFile(char* Name, size_t NameSize) const;
    void PrintReceiver() const;
};

#endif
