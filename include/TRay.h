#ifndef ORVEX_TRAY_H
#define ORVEX_TRAY_H

#include "MathFunctions.h"
#include "TPoint3D.h"
#include "TVector.h"

// Largest band count of a ray in flight; its band arrays hold one entry more.
const unsigned int MAX_NUMBANDS = 30;

// A ray in flight: where it is, where it goes, how far it has travelled and
// how much energy per band it still carries. Owns no memory, so the tracer
// can keep one and reuse it for every ray.
class Raio_st {
    int ID;  // number of the ray within its source's ray set, -1 unset

public:
    TPoint3D p;            // current position: the source, then the last reflection point
    TVector v;             // direction of travel; mirrored at reflections, not renormalised
    double dist;           // path length from the source to p, metres
    unsigned reflections;  // reflections undergone
    float e[MAX_NUMBANDS + 1];         // energy per band
    float alfa_acc[MAX_NUMBANDS + 1];  // sum of the absorption coefficients met, per band
    unsigned NumBands;                 // bands in use

    // An empty record with no bands (used for the lost-ray table).
    Raio_st();
    // A record of NBands bands with zero energy. More than MAX_NUMBANDS bands
    // ends the program.
    explicit Raio_st(unsigned NBands);
    ~Raio_st() { NumBands = 0; }

    // Position, direction, reflections, distance and the energies of the
    // first NumBands bands; the accumulated absorption is cleared. ID stays.
    void Set(TPoint3D pos, TVector vdir, unsigned NRef, float Dist, const float* Spectrum);
    // Sum of the band energies, accumulated in double precision.
    double GetEnergy() const;
    void SetId(int Id) { ID = Id; }
    int GetId() const { return ID; }
    // Travel time in seconds at the speed of sound Vsound.
    double Time(float Vsound) const { return dist / Vsound; }
    void Print() const;
    void MultiplyEnergyBy(double factor);
};

// An arrival of a ray at a receiver. Only what the ray-to-arrival conversion
// needs is here so far: the sample index, the arrival direction and the
// energy per band (owned).
class TRay {
    unsigned num_bands;
    int ID;

public:
    TDirection dir;       // arrival direction
    TDirection startDir;  // direction in which the ray left the source
    unsigned index;       // arrival time, samples
    float fatordist;      // weight of the arrival
    int reflections;      // reflections before the arrival
    float* spectrum;      // energy per band, num_bands values

    TRay();
    explicit TRay(unsigned NBands);
    TRay(const TRay& other);
    TRay& operator=(const TRay& other);
    ~TRay();

    unsigned GetNumBands() const { return num_bands; }
    // Sets one band; a band at or past the band count is ignored.
    void SetSpectrum(unsigned band, float value);
    // Copies num_bands values.
    void SetSpectrum(const float* value);
    float GetEnergy() const;
    void SetId(int Id) { ID = Id; }
    int GetId() const { return ID; }
};

#endif
