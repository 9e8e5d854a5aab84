/*
 * Holds a named material as per-band absorption and diffusion coefficients in two owned arrays,
 * with their mean absorption cached in avgabs. Constructors allocate and fill the arrays, then
 * refresh that mean. WriteOnFile emits the name, each absorption value and a single diffusion
 * value on one line.
 */
#include "TMaterial.h"

#include <string>

#include "ConfigText.h"

TMaterial::TMaterial() : mem_created(false), NumBands(0), abs(nullptr), dif(nullptr), ColorID(0), avgabs(0.0f) {}

// Leaves both arrays unfilled; every constructor fills them right after.
void TMaterial::Allocate(unsigned int NBands) {
    NumBands = NBands;
    abs = new float[NBands];
    dif = new float[NBands];
    mem_created = true;
}

// Defaults to a fully absorbing, non-diffusing material.
TMaterial::TMaterial(unsigned int NBands) : TMaterial() {
    Allocate(NBands);
    SetName("no_name");
    for (unsigned int b = 0; b < NBands; b++) {
        abs[b] = 1.0f;
        dif[b] = 0.0f;
    }
    AverageAbsortion();
}

// A source material without arrays gives zero coefficients.
TMaterial::TMaterial(const TMaterial* mat) : TMaterial() {
    Allocate(mat->NumBands);
    for (unsigned int b = 0; b < NumBands; b++) {
        abs[b] = mat->abs ? mat->abs[b] : 0.0f;
        dif[b] = mat->dif ? mat->dif[b] : 0.0f;
    }
    nome = mat->nome;
    AverageAbsortion();
}

TMaterial::TMaterial(const char* Name, unsigned int NBands, float allAbs, float allDif) : TMaterial() {
    Allocate(NBands);
    SetName(Name);
    for (unsigned int b = 0; b < NBands; b++) {
        abs[b] = allAbs;
        dif[b] = allDif;
    }
    AverageAbsortion();
}

TMaterial::TMaterial(const char* Name, unsigned int NBands, const float* allAbs, float allDif) : TMaterial() {
    Allocate(NBands);
    SetName(Name);
    SetCoefficients(allAbs, allDif);
    AverageAbsortion();
}

TMaterial::~TMaterial() {
    if (mem_created) {
        delete[] dif;
        delete[] abs;
    }
}

void TMaterial::WriteOnFile(FILE* fid) const {
    fprintf(fid, "%s ", nome.c_str());
    // Each coefficient as the room holds it: 0.999 is written so, not as the
    // 1.00 that a reader would take as 0.999 too.
    for (unsigned int b = 0; b < NumBands; b++) fprintf(fid, "%s ", CoefficientText(abs[b]).c_str());
    // Only the first band's diffusion is written; with no bands, 0 is written.
    fprintf(fid, "%s", CoefficientText(NumBands > 0 ? dif[0] : 0.0f).c_str());
    fprintf(fid, "\n");
}

std::string TMaterial::CoefficientText(float value) { return ConfigFloatText("%1.2f", value); }

// Mean over the bands, so 0.1 and 0.3 give 0.2. Zero bands give 0 instead of a division by zero.
float TMaterial::AverageAbsortion() {
    float sum = 0.0f;
    for (unsigned int b = 0; b < NumBands; b++) sum += abs[b];
    avgabs = NumBands > 0 ? sum / NumBands : 0.0f;
    return avgabs;
}

void TMaterial::SetName(const char* newname) { nome = newname ? newname : ""; }

// Does not refresh avgabs, so callers must call AverageAbsortion afterwards. allAbs must hold
// NumBands values.
void TMaterial::SetCoefficients(const float* allAbs, float allDif) {
    if (!mem_created) return;
    for (unsigned int b = 0; b < NumBands; b++) {
        abs[b] = allAbs[b];
        dif[b] = allDif;
    }
}
