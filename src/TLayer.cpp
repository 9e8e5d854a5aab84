/*
 * Describes three kinds of scene layer. Plane layers hold a name, an RGB colour, a material index
 * and a plane count. Source layers own a per-band array of power gains and point at a directivity
 * pattern they never free. Receiver layers hold only a name and a pattern. Source and receiver
 * layers each write one text line, with OMNI standing in for a missing pattern, and source gains
 * are written back as dB levels.
 */
#include "TLayer.h"

#include <cmath>

#include "ConfigText.h"
#include "TDirectivity.h"

// A null pattern means omnidirectional, so a layer without a directivity still writes a pattern
// name.
const char* DirectivityName(const TDirectivity* dir) {
    return dir ? dir->GetPatternName() : "OMNI";
}

// Null becomes an empty name, since assigning a null char pointer to std::string is not allowed.
static void CopyName(std::string& dst, const char* src) { dst = src ? src : ""; }

// ---------------------------------------------------------------- plane layer
TPlaneLayer::TPlaneLayer() : NumBands(0), cor{-1, -1, -1}, MatID(-1), NumPlanes(0) { CopyName(nome, "NoName"); }

TPlaneLayer::TPlaneLayer(const char* Lname) : TPlaneLayer() { CopyName(nome, Lname); }

// Copies the name, colour, material and plane count; the target's NumBands is left unchanged.
TPlaneLayer& TPlaneLayer::operator=(const TPlaneLayer& pLayer) {
    if (this == &pLayer) return *this;
    MatID = pLayer.MatID;
    NumPlanes = pLayer.NumPlanes;
    nome = pLayer.nome;
    for (int c = 0; c < 3; c++) cor[c] = pLayer.cor[c];
    return *this;
}

void TPlaneLayer::Set(const char* LayerName, int matID, unsigned int NPlanes) {
    CopyName(nome, LayerName);
    MatID = matID;
    NumPlanes = NPlanes;
}

void TPlaneLayer::SetLayerName(const char* LayerName) { CopyName(nome, LayerName); }

void TPlaneLayer::SetColor(int R, int G, int B) {
    cor[0] = R;
    cor[1] = G;
    cor[2] = B;
}

// ---------------------------------------------------------------- source layer
TSourceLayer::TSourceLayer() : mem_created(false), directivity(nullptr), NumBands(0), spectrum(nullptr) {}

// Each constructor calls this once, after the delegated default constructor has set spectrum to
// null. mem_created tells the destructor to free the array. Every band starts at gain 1, that is 0
// dB.
void TSourceLayer::Allocate(unsigned int NBands) {
    NumBands = NBands;
    spectrum = new float[NBands];
    mem_created = true;
    for (unsigned int b = 0; b < NBands; b++) spectrum[b] = 1.0f;
}

TSourceLayer::TSourceLayer(unsigned int NBands) : TSourceLayer() {
    Allocate(NBands);
    CopyName(layername, "unnamed");
}

// The directivity pointer is shared with srcl, not copied. A srcl without a spectrum yields unit
// gains.
TSourceLayer::TSourceLayer(const TSourceLayer* srcl) : TSourceLayer() {
    Allocate(srcl->NumBands);
    layername = srcl->layername;
    directivity = srcl->directivity;
    for (unsigned int b = 0; b < NumBands; b++) spectrum[b] = srcl->spectrum ? srcl->spectrum[b] : 1.0f;
}

TSourceLayer::TSourceLayer(const char* name, TDirectivity* pattern, const float* spect, unsigned int NBands)
    : TSourceLayer() {
    Allocate(NBands);
    CopyName(layername, name);
    directivity = pattern;
    for (unsigned int b = 0; b < NBands; b++) spectrum[b] = spect[b];
}

// The spectrum keeps the unit gains set by Allocate.
TSourceLayer::TSourceLayer(const char* name, TDirectivity* pattern, unsigned int NBands) : TSourceLayer() {
    Allocate(NBands);
    CopyName(layername, name);
    directivity = pattern;
}

TSourceLayer::~TSourceLayer() {
    if (mem_created) delete[] spectrum;
}

// Keeps the band count and the array, resetting to omni and 0 dB in every band.
void TSourceLayer::SetDefaults(const char* name) {
    CopyName(layername, name);
    directivity = nullptr;
    if (spectrum)
        for (unsigned int b = 0; b < NumBands; b++) spectrum[b] = 1.0f;
}

// Converts a dB level to a power gain: 0 dB gives 1, 10 dB gives 10, and -3 dB gives about 0.501.
float TSourceLayer::GainOfLevel(float level) { return (float)std::pow(10.0, (double)(level / 10.0f)); }

void TSourceLayer::WriteOnFile(FILE* fid) const {
    fprintf(fid, "%s %s", layername.c_str(), GetDirPatternName());
    for (unsigned int b = 0; b < NumBands; b++) {
        const float gain = spectrum[b];
        // The 1e-6 offset keeps a zero gain finite, so it is shown as -60.0 instead of the log of
        // zero.
        const std::string shown = ConfigFormat("%1.1f", 10.0 * log10((double)gain + 1e-6));
        const float level = (float)(10.0 * log10((double)gain));
        // ConfigNumberText receives the rounded text, the unrounded level and a test. The test
        // holds only when parsing a text and converting it with GainOfLevel gives back exactly the
        // stored gain.
        const std::string text = ConfigNumberText(shown, level, [gain](const std::string& t) {
            float v;
            return ConfigParse(t, v) && GainOfLevel(v) == gain;
        });
        fprintf(fid, " %s", text.c_str());
    }
    fprintf(fid, "\n");
}

const char* TSourceLayer::GetDirPatternName() const { return DirectivityName(directivity); }

void TSourceLayer::SetLayerName(const char* LayerName) { CopyName(layername, LayerName); }

// ---------------------------------------------------------------- receiver layer
TReceiverLayer::TReceiverLayer() : directivity(nullptr) {}

TReceiverLayer::TReceiverLayer(const TReceiverLayer* recl) : directivity(recl->directivity) {
    layername = recl->layername;
}

TReceiverLayer::TReceiverLayer(const char* name, TDirectivity* pattern) : directivity(pattern) {
    CopyName(layername, name);
}

void TReceiverLayer::WriteOnFile(FILE* fid) const { fprintf(fid, "%s %s\n", layername.c_str(), GetDirPatternName()); }

const char* TReceiverLayer::GetDirPatternName() const { return DirectivityName(directivity); }

void TReceiverLayer::SetLayerName(const char* LayerName) { CopyName(layername, LayerName); }
