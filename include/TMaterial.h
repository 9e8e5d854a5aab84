#ifndef ORVEX_TMATERIAL_H
#define ORVEX_TMATERIAL_H

#include <cstdio>
#include <string>

// A surface material: absorption and scattering per octave band. The two
// arrays are owned; copies are made only through TMaterial(const TMaterial*).
class TMaterial {
    bool mem_created;

public:
    unsigned int NumBands;
    float* abs;  // absorption per band, 0..1
    float* dif;  // scattering per band, 0..1
    int ColorID;
    float avgabs;  // mean absorption
    std::string nome;  // any length

    TMaterial();
    explicit TMaterial(unsigned int NBands);
    explicit TMaterial(const TMaterial* mat);
    TMaterial(const char* Name, unsigned int NBands, float allAbs, float allDif);
    TMaterial(const char* Name, unsigned int NBands, const float* allAbs, float allDif);
    TMaterial(const TMaterial&) = delete;
    TMaterial& operator=(const TMaterial&) = delete;
    ~TMaterial();

    // The material's line of the materials section: name, the absorption of
    // every band and the scattering of band 0, each as CoefficientText gives it.
    void WriteOnFile(FILE* fid) const;
    // A coefficient as the project file holds it and the materials table
    // shows it: "%1.2f" unless that would not read back as the value (0.999
    // stays 0.999, 0.125 stays 0.125).
    static std::string CoefficientText(float value);
    // The coefficients a material may have, read from a project file or
    // typed into the materials table: an absorption of 0 or more, and 1.0
    // and more are taken as 0.999 (AbsorptionFromFile); a scattering from 0
    // to 1. Other values are refused.
    static bool AbsorptionValid(float value) { return value >= 0.0f; }
    static bool ScatteringValid(float value) { return value >= 0.0f && value <= 1.0f; }
    // The absorption that a valid coefficient gives: 1.0 and more become 0.999.
    static float AbsorptionFromFile(float value) { return value >= 1.0f ? 0.999f : value; }
    float AverageAbsortion();
    void SetName(const char* newname);
    void SetCoefficients(const float* allAbs, float allDif);

private:
    void Allocate(unsigned int NBands);
};

#endif
