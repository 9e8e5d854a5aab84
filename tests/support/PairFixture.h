#ifndef ORVEX_TEST_PAIRFIXTURE_H
#define ORVEX_TEST_PAIRFIXTURE_H

// One source-receiver pair ready for recording: directivities, source,
// receiver, settings block and result, with its ray files in a private
// temporary folder that is removed afterwards.

#include <memory>
#include <string>
#include <vector>

#include "MathFunctions.h"
#include "ProjectFiles.h"
#include "TDirectivity.h"
#include "TRay.h"
#include "TReceiver.h"
#include "TResult.h"
#include "TSource.h"

struct PairOptions {
    int order = 2;                 // clustering order
    unsigned maxLength = 4096;
    unsigned baseLength = 255;
    unsigned rays = 1000;          // source ray count (rounded to the geodesic form)
    bool noiseTail = false;
    bool hitFiles = false;
    unsigned receiverChannels = 1;  // 2: a two-channel magnitude file, 1 in every band
    std::vector<double> air;        // per band; empty: no air absorption
};

class PairFixture {
public:
    explicit PairFixture(const PairOptions& options = PairOptions());
    ~PairFixture();
    PairFixture(const PairFixture&) = delete;
    PairFixture& operator=(const PairFixture&) = delete;

    static constexpr unsigned kBands = 9;
    static constexpr float kSound = 343.0f;
    static constexpr float kRate = 44100.0f;

    TempFolder temp;
    std::string folder;
    std::string rayPrefix, hitPrefix;
    std::unique_ptr<TDirectivity> sourceDirectivity, receiverDirectivity;
    std::unique_ptr<TSource> source;
    std::unique_ptr<TReceiver> receiver;
    std::unique_ptr<TResultParam> param;
    std::unique_ptr<TResult> result;

    std::string LateRayFile() const { return rayPrefix + "-S001-R001.txt"; }
    std::string EarlyRayFile() const { return rayPrefix + "-S001-R001-EARLY.txt"; }
    std::string LateHitFile() const { return hitPrefix + "-S001-R001.txt"; }
};

// An arrival of kBands bands with the same energy in every band.
struct Arrival {
    unsigned index;
    float azim, elev;
    int reflections;
    float weight;
    float energy;
    int id;
};
void FillRay(TRay& ray, const Arrival& a);

// The lines of a ray file read back.
struct RayLine {
    unsigned index;
    float azim, elev, weight;
    int reflections, id;
    std::vector<float> energy;
};
std::vector<RayLine> ReadRayLines(const std::string& file);
// The lines of a text file.
std::vector<std::string> ReadTextLines(const std::string& file);

#endif
