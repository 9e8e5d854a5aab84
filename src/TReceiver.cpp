/*
 * Keeps a spherical receiver's position, radius and rotation, plus an optional directivity
 * pattern, and derives from the radius a factor stored in RecFactor. Every constructor ends by
 * computing that factor. A later change of Radius needs another ReceiverFactor call to keep the
 * two in step. The directivity pointer is shared: the pointer-copy constructor takes the same one,
 * and nothing here frees it. Queries for impulse-response length, channels and pattern name
 * forward to the directivity, and give 0 or "NONE" when there is none.
 */
#include "TReceiver.h"

#include <cstdio>

#include "TDirectivity.h"

TReceiver::TReceiver()
    : IR_Length(0), RecFactor(0.0f), NumCollectedRays(0), Radius(0.2), ElevRotation(0.0), AzimRotation(0.0),
      Headflag(false), LayerID(-1), directivity(nullptr), recID(-1) {
    Name[0] = '\0';
    ReceiverFactor();
}

TReceiver::TReceiver(TPoint3D loc, double raio, double AzRot, int layerID)
    : IR_Length(0), RecFactor(0.0f), NumCollectedRays(0), Radius(raio), ElevRotation(0.0), AzimRotation(AzRot),
      Position(loc), Headflag(false), LayerID(layerID), directivity(nullptr), recID(-1) {
    Name[0] = '\0';
    // Only this constructor clamps: the default 0.2 and a copied radius are used as they are.
    Radius = ClampRadius(Radius);
    ReceiverFactor();
}

// The name is not copied, recID and IR_Length restart, and the collected-ray count is carried
// over.
TReceiver::TReceiver(const TReceiver* rec)
    : IR_Length(0), RecFactor(0.0f), NumCollectedRays(rec->NumCollectedRays), Radius(rec->Radius),
      ElevRotation(rec->ElevRotation), AzimRotation(rec->AzimRotation), Position(rec->Position),
      Headflag(rec->Headflag), LayerID(rec->LayerID), directivity(rec->directivity), recID(-1) {
    Name[0] = '\0';
    ReceiverFactor();
}

float TReceiver::ReceiverFactor() {
    // Example: a radius of 0.2 gives about 2.82. A radius of zero would divide by zero.
    RecFactor = (float)(0.5641895835477563 / Radius);
    return RecFactor;
}

void TReceiver::SetDirectivity(TDirectivity* HDir) {
    directivity = HDir;
    // Headflag is set only for a two-channel pattern, and a null pattern clears it.
    Headflag = HDir != nullptr && HDir->GetNumChannels() == 2;
}

void TReceiver::GetIR(float azim, float elev, unsigned int ch, float* output) {
    // Without a pattern, output is left untouched.
    if (directivity) directivity->GetDirectionalIR(azim, elev, ch, output);
}

unsigned int TReceiver::GetIRLength() const { return directivity ? (unsigned int)directivity->GetIRLength() : 0; }

unsigned int TReceiver::GetNumChannels() const {
    return directivity ? (unsigned int)directivity->GetNumChannels() : 0;
}

const char* TReceiver::GetDaffFile() const { return directivity ? directivity->GetPatternName() : "NONE"; }

void TReceiver::GetDaffFile(char* Name, size_t NameSize) const {
    // The name is cut to NameSize - 1 characters, and NameSize 0 writes nothing.
    if (NameSize > 0) snprintf(Name, NameSize, "%s", GetDaffFile());
}

void TReceiver::PrintReceiver() const {
    printf("Pos = (%1.2f,%1.2f,%1.2f) - ", Position.x, Position.y, Position.z);
    printf("Radius = %1.2f - ", Radius);
    printf("Azim. Rotation = %1.2f - ", AzimRotation);
    printf("HeadFlag = %d - ", Headflag);
    printf("Pattern = %s - ", GetDaffFile());
    printf("\n");
}

std::string TReceiver::RadiusRange() {
    char text[64];
    snprintf(text, sizeof text, "from %1.2f to %1.2f m", kMinRadius, kMaxRadius);
    return text;
}
