#ifndef ORVEX_TRAY_H
#define ORVEX_TRAY_H

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>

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

// An arrival of a ray at a receiver: its sample index, arrival and start
// directions (degrees), weight, reflection count and energy per band (owned;
// copies are deep).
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

    // ---- arrival record: filling, ray lines and reading them back
    // A record of NBands bands holding a copy of the energies; directions unset.
    TRay(const float* energies, unsigned NBands);
    TRay(TRay&& other) noexcept;
    TRay& operator=(TRay&& other) noexcept;
    // Adds num_bands values.
    void AddSpectrum(const float* value);
    void MultiplyBy(float value);
    // All energies 0, index 0, reflections -1.
    void Reset();
    void SetIndex(unsigned new_time) { index = new_time; }
    // Index, energies (num_bands values), arrival direction, reflections,
    // weight and start direction; then the azimuth is wrapped.
    void Set(unsigned Index, const float* Spectrum, TDirection Dir, unsigned NRef, float Fdist, TDirection StartDir);
    void Set(unsigned Index, const float* Spectrum, TDirection Dir, unsigned NRef, float Fdist);
    // Direction, index, reflections, weight and energies of inRay (not the
    // start direction, not the ID); then the azimuth is wrapped.
    void Set(const TRay& inRay);
    // Wraps dir.azim into [0, 360): 360 is added once to a negative value,
    // a value of 360 or more loses whole turns.
    void FixAzimuth();
    // Wraps the azimuth and writes the ray line:
    // "%u %1.6f %1.3f %1.3f %d %1.3f %1.3f " (index, weight, arrival azimuth
    // and elevation, reflections, start azimuth and elevation), "%g " per band
    // and "%d\n" with the ID.
    // False when the stream has failed (a write of it did not succeed).
    bool Save(FILE* filePointer);
    // The ray line as Save writes it (without wrapping the azimuth) into
    // buffer, cut to size - 1 characters; returns the line's full length.
    size_t FormatLine(char* buffer, size_t size) const;
    // What writing the record as a ray line and reading that line back gives
    // (values rounded to the line's precision, azimuth wrapped); returns as
    // Read does, 1 when the line reads back.
    int RoundTrip();
    // True when RoundTrip would change nothing in a record just filled from
    // this ray line (ParseLine): its numbers have no more digits than the
    // line format keeps, are finite and of ordinary size, and the azimuth
    // needs no wrapping. False does not mean that it would.
    bool RoundTripKeeps(const char* text, size_t length) const;
    // Reads the next line of the file as a ray line of this record's band
    // count. Returns 1 when the record was filled, 0 at the end of the file
    // and -1 when the line does not hold such a ray line (the line is consumed
    // and reported; the record is unchanged).
    int Read(FILE* filePointer);
    // Fills the record from one ray line (without its end of line); as Read.
    int ParseLine(const char* text, size_t length);
    // As ParseLine; a line that is no ray line is reported only when report.
    int ParseLine(const char* text, size_t length, bool report);
    // Whether every line of a ray file is a ray line of that band count with
    // finite values, and the file ends with a whole line; problem gets the
    // first fault ("line 12: ...") otherwise. An empty file passes.
    // lines gets the count of lines read; orders, when given, the count of
    // lines of each reflection order; checksum, when given, the checksum of
    // the file as read (FileChecksum.h) when it passes, else "".
    static bool CheckRayFile(const std::string& file, unsigned bands, std::string& problem, unsigned long& lines,
                             std::map<int, unsigned long>* orders = nullptr, std::string* checksum = nullptr);
    // Reads line `line` (from 0) of an open ray file into the record without
    // moving the file's read position; true when that line was a ray line.
    bool GetFromFile(FILE* filePointer, unsigned line);
    void Show() const;
};

// Compact entry of an early arrival that the clustering sorts.
class TSubRay {
    bool valid;
    int ID;

public:
    unsigned index;          // sample
    TDirection dir;          // degrees
    float fatordist;         // weight
    unsigned Reflections;
    unsigned FileListIndex;  // line of the early ray file it stands for

    TSubRay() : valid(false), ID(-1), index(0), fatordist(0.0f), Reflections(0), FileListIndex(0) {
        dir.Set(0.0f, 0.0f, 1.0f);
    }
    void Set(TDirection Dir, float Fdist, unsigned Index, int clusterindex, int ListIndex, unsigned Reflec);
    void Set(const TSubRay& sray);
    // Index, direction, weight and reflections of the arrival, FileListIndex
    // from ListIndex; the valid flag is left as it is.
    void Set(const TRay& sray, int ListIndex);
    // "%d\t%1.3f\t%1.3f\t%1.6f\t%d\t%d\n": index, azimuth, elevation, weight,
    // FileListIndex, Reflections.
    void WriteOnFile(FILE* outFile) const;
    void Show() const;
    void Remove() { valid = false; }
    bool IsValid() const { return valid; }
    void SetId(int Id) { ID = Id; }
    int GetId() const { return ID; }
};

// Angular distance (degrees) between the entries i and j of one block.
struct dist_st {
    float dist;
    int i;
    int j;
};
typedef dist_st TDist;

// Strict orders for sorting: true when the first entry belongs before the second.
// By index, then azimuth, then elevation.
bool SubRayCmp_Index(const TSubRay& r1, const TSubRay& r2);
bool SubRayCmp_Azim(const TSubRay& r1, const TSubRay& r2);
bool SubRayCmp_Elev(const TSubRay& r1, const TSubRay& r2);
bool SubRayCmp_FatorDist(const TSubRay& r1, const TSubRay& r2);
bool Dist_cmp(const TDist& a, const TDist& b);

#endif
