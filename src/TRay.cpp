/*
 * Builds, copies and totals two ray records that carry a per-band energy spectrum. Raio_st holds
 * slots for up to MAX_NUMBANDS bands and counts how many are in use, so its setters and sums walk
 * only the first NumBands entries. TRay owns a heap array of num_bands floats. Its copy
 * constructor and copy assignment give each copy its own array, and its destructor frees it.
 * Energy totals in both are plain sums over the bands in use.
 */
#include "TRay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "util.h"

// ---------------------------------------------------------------- Raio_st
Raio_st::Raio_st() : ID(-1), dist(0.0), reflections(0), NumBands(0) {
    // NumBands is still 0 here, so every slot is zeroed whatever count is set later.
    for (unsigned b = 0; b <= MAX_NUMBANDS; b++) {
        e[b] = 0.0f;
        alfa_acc[b] = 0.0f;
    }
}

Raio_st::Raio_st(unsigned NBands) : Raio_st() {
    // The default constructor has already zeroed everything before this check, and a count of
    // exactly MAX_NUMBANDS is accepted.
    if (NBands > MAX_NUMBANDS) throw std::invalid_argument("Raio_st error: Nbands > MAX_NUMBANDS");
    NumBands = NBands;
}

// Spectrum must hold at least NumBands values, and the accumulated absorption of each band
// restarts at zero.
void Raio_st::Set(TPoint3D pos, TVector vdir, unsigned NRef, float Dist, const float* Spectrum) {
    p = pos;
    v = vdir;
    reflections = NRef;
    dist = Dist;
    for (unsigned b = 0; b < NumBands; b++) {
        e[b] = Spectrum[b];
        alfa_acc[b] = 0.0f;
    }
}

double Raio_st::GetEnergy() const {
    double sum = 0.0;
    for (unsigned b = 0; b < NumBands; b++) sum += e[b];
    return sum;
}

void Raio_st::Print() const {
    printf("P(%f;%f;%f) - V(%f;%f;%f) - dist = %f - E = %g\n", p.x, p.y, p.z, v.x, v.y, v.z, dist, GetEnergy());
}

void Raio_st::MultiplyEnergyBy(double factor) {
    for (unsigned b = 0; b < NumBands; b++) e[b] = (float)(e[b] * factor);
}

// ---------------------------------------------------------------- TRay
TRay::TRay() : num_bands(0), ID(-1), index(0), fatordist(0.0f), reflections(0), spectrum(nullptr) {
    dir.Set(0.0f, 0.0f, 1.0f);
    startDir.Set(0.0f, 0.0f, 1.0f);
}

TRay::TRay(unsigned NBands) : TRay() {
    num_bands = NBands;
    // The "()" value-initialises the array, so every band starts at 0. With no bands, spectrum
    // stays null and every band loop does nothing.
    if (num_bands > 0) spectrum = new float[num_bands]();
}

TRay::TRay(const TRay& other)
    : num_bands(other.num_bands),
      ID(other.ID),
      dir(other.dir),
      startDir(other.startDir),
      index(other.index),
      fatordist(other.fatordist),
      reflections(other.reflections),
      spectrum(nullptr) {
    if (num_bands > 0) {
        spectrum = new float[num_bands];
        memcpy(spectrum, other.spectrum, num_bands * sizeof(float));
    }
}

TRay& TRay::operator=(const TRay& other) {
    if (this == &other) return *this;
    // The array is reallocated only when the band counts differ. The new array is allocated before
    // the old one is freed, so a throwing new leaves this ray unchanged.
    if (num_bands != other.num_bands) {
        float* fresh = other.num_bands > 0 ? new float[other.num_bands] : nullptr;
        delete[] spectrum;
        spectrum = fresh;
        num_bands = other.num_bands;
    }
    if (num_bands > 0) memcpy(spectrum, other.spectrum, num_bands * sizeof(float));
    ID = other.ID;
    dir = other.dir;
    startDir = other.startDir;
    index = other.index;
    fatordist = other.fatordist;
    reflections = other.reflections;
    return *this;
}

TRay::~TRay() { delete[] spectrum; }

void TRay::SetSpectrum(unsigned band, float value) {
    // A band outside the range is ignored silently.
    if (band < num_bands) spectrum[band] = value;
}

void TRay::SetSpectrum(const float* value) {
    // value must hold num_bands floats.
    for (unsigned b = 0; b < num_bands; b++) spectrum[b] = value[b];
}

float TRay::GetEnergy() const {
    float sum = 0.0f;
    for (unsigned b = 0; b < num_bands; b++) sum += spectrum[b];
    return sum;
}
