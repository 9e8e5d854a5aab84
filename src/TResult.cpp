/*
 * Gathers a source-receiver pair's ray arrivals into impulse responses indexed by channel, band
 * and sample. TResultParam carries the simulation settings, and the TResult constructor copies
 * them and sizes each response to MaxLength samples. InsertRay feeds Pressure with arrivals. Those
 * with at most ClusterOrder reflections count as early and are added only after
 * CreateEarlyResponses has allocated IR_Early. Direct-sound rays are summed by
 * AcumulateDirectSound, then scaled and saved once by ProcessDirectSound. The destructor closes
 * any open hit or ray file and frees the audio.
 */
#include "TResult.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "BandEnergy.h"
#include "TDirectivity.h"
#include "TFilter.h"
#include "TGeneral.h"
#include "TRay.h"
#include "TReceiver.h"
#include "TSource.h"
#include "util.h"

// ---------------------------------------------------------------- settings block
TResultParam::TResultParam(unsigned NBands, int FROrder, float VS, float FS, const float* RoomCTE,
                           unsigned BLength, unsigned MLength, const double* AirAbs, bool ArtifTailFlag)
    : NumBands(NBands),
      FirstROrder(FROrder),
      VSound(VS),
      FSample(FS),
      BaseLength(BLength),
      MaxLength(MLength),
      AirAbsorption(NBands, 0.0),
      RoomConst(NBands, 0.0f),
      NoiseTail(ArtifTailFlag) {
    // A null AirAbs or RoomCTE leaves the zeros the vectors were built with.
    for (unsigned b = 0; b < NBands; b++) {
        if (AirAbs) AirAbsorption[b] = AirAbs[b];
        if (RoomCTE) RoomConst[b] = RoomCTE[b];
    }
}

// ---------------------------------------------------------------- construction
void TResult::InitCounters() {
    Rho = 1.2041f;
    EarlyRefCount = LateRefCount = 0;
    ClusterDone = false;
    MaxProbIndex = 0;
    noiseStart = 0;
    MaxReflectionIndex = MaxReflection = 0;
    NoiseTail = false;
    RoomArea = 1.0f;
    VSound = 0.0f;
    BaseLength = 0;
    NumReflections = 0;
    DirectSoundIndex = 0;
    HitFile = RayFile = EarlyRayFile = EarlyHitFile = nullptr;
    receiver = nullptr;
    source = nullptr;
    RecFactor = 0.0f;
    MaxFirstIndex = 0;
    MinFirstIndex = 0;
    NumBands = 0;
    MaxLength = 0;
    FSample = 0.0f;
    NumRays = 0;
    NumChannels = 0;
    energiatotal = 0.0f;
    // DirectSoundLevel stays NaN until a level is set.
    DirectSoundLevel = std::numeric_limits<float>::quiet_NaN();
    AudioCreated = false;
    EarlyMissingReported = false;
    RayFileOpen = 0;
    HitFileCreated = 0;
    SrcRecDistance = 0.0f;
    AudioOutputLength = 0;
    // With the default constructor, ClusterOrder is the largest unsigned value, so every arrival
    // counts as early.
    ClusterOrder = (unsigned)-1;
    MaxProbDistance = 0.0f;
}

TResult::TResult() { InitCounters(); }

// params, rec and src are dereferenced and must not be null.
TResult::TResult(const TResultParam* params, TReceiver* rec, TSource* src) {
    InitCounters();
    receiver = rec;
    source = src;
    MaxLength = params->MaxLength;
    BaseLength = params->BaseLength;
    NumBands = params->NumBands;
    FSample = params->FSample;
    VSound = params->VSound;
    NoiseTail = params->NoiseTail;
    StopDecay = params->StopDecay;
    ClusterOrder = (unsigned)params->FirstROrder;

    NumChannels = receiver->GetNumChannels();
    LayerSpectrum.assign(NumBands, 1.0f);

    TPoint3D d = receiver->Position - source->Position;
    SrcRecDistance = (float)Module(d);

    MaxProbDistance = MaxProbRayDistance(source->NumberOfRays, receiver->GetRadius());
    // Example: 34.3 m at VSound 343 and FSample 44100 truncates to 34 and gives 34 / 343 * 44100 ≈
    // 4371.4, stored as 4371.
    double probIndex = std::trunc((double)MaxProbDistance) / VSound * FSample;
    // A source with too few rays to expect any arrival gives no finite distance.
    MaxProbIndex = (probIndex >= 0.0 && probIndex < 4294967295.0) ? (unsigned)probIndex : (unsigned)-1;

    RecFactor = receiver->ReceiverFactor();

    DirectSoundRay.reset(new TRay(NumBands));
    DirectSoundRay->index = 0;
    DirectSoundRay->reflections = 0;
    DirectSoundRay->fatordist = 0.0f;

    Param.assign(NumBands + 1, TMonoParams());
    Reach.assign(NumBands + 1, TParamReach());

    AirAbs = params->AirAbsorption;
    // Resizing makes the tables exactly NumBands long, padding with zeros or cutting.
    AirAbs.resize(NumBands, 0.0);
    RoomConst = params->RoomConst;
    RoomConst.resize(NumBands, 0.0f);
    T60_estimate.assign(NumBands, 0.0f);
    // MinFirstIndex starts at MaxLength, so the first inserted arrival lowers it.
    MinFirstIndex = MaxLength;
    MaxFirstIndex = 0;
    AirAbsFactor.assign(NumBands, 0.0f);
    BGain.resize(NumBands);
    octaveFreqs.resize(NumBands);
    for (unsigned b = 0; b < NumBands; b++) {
        // Each band's gain halves the previous one: 1, 0.5, 0.25 and so on.
        BGain[b] = 1.0f / std::ldexp(1.0f, (int)b);
        // The centre frequency is divided by half the sample rate. For example, 1000 Hz at 44100
        // Hz gives about 0.045.
        octaveFreqs[b] = (float)(OctaveCentre(b) / (FSample / 2.0));
    }

    // Without a directivity, NumChannels is 0 and IR is empty.
    IR.assign(NumChannels, std::vector<std::vector<float>>(NumBands, std::vector<float>(MaxLength, 0.0f)));

    globalIR.assign(NumChannels, std::vector<float>(MaxLength, 0.0f));
    Pressure = TPairPressure(source, receiver, NumChannels, NumBands, MaxLength, BaseLength, FSample, octaveFreqs);
}

TResult::~TResult() {
    if (HitFileCreated) CloseHitFile();
    if (RayFileOpen) CloseRayFile();
    FreeAudio();
}

// ---------------------------------------------------------------- arrivals
void TResult::InsertRay(const TRay* ray) {
    const unsigned idx = ray->index;
    // An arrival at or beyond MaxLength is dropped before any counter changes.
    if (idx >= MaxLength) return;
    if (idx < DirectSoundIndex) DirectSoundIndex = idx;

    // A negative reflection count wraps: -1 compares as the largest unsigned value and counts as
    // late unless ClusterOrder is also that value.
    const bool late = (unsigned)ray->reflections > ClusterOrder;
    if (late)
        LateRefCount++;
    else
        EarlyRefCount++;
    if (idx > MaxFirstIndex && !late) MaxFirstIndex = idx;
    if (idx < MinFirstIndex) MinFirstIndex = idx;
    if ((unsigned)ray->reflections > MaxReflection) {
        MaxReflection = (unsigned)ray->reflections;
        MaxReflectionIndex = idx;
    }
    // An arrival with no reflections sets the direct index even when it is later than the current
    // one, and replaces the direct spectrum.
    if (ray->reflections == 0) {
        DirectSoundIndex = idx;
        DirectSoundRay->SetSpectrum(ray->spectrum);
    }

    // The patterns are read in the source's and the receiver's own frames:
    // the arrival directions are turned as their bodies are.
    const TDirection atReceiver =
        InBodyFrame(ray->dir.azim, ray->dir.elev, (float)receiver->AzimRotation, (float)receiver->ElevRotation);
    const float e = atReceiver.elev;
    const float a = FixAzimuth(atReceiver.azim);
    NumReflections++;
    const TDirection atSource =
        InBodyFrame(ray->startDir.azim, ray->startDir.elev, source->AzimRotation, source->ElevRotation);
    const float sa = atSource.azim;
    const float se = atSource.elev;

    // The counters above have already been updated, so a skipped early arrival still counts. The
    // message is printed once per result.
    if (!late && IR_Early.empty()) {
        // Early arrivals are added only while the early responses exist.
        if (!EarlyMissingReported) {
            EarlyMissingReported = true;
            ErrorMessage("Early arrival without early responses: not added.\n");
        }
        return;
    }
    // Pressure.Add takes the directions in this order: receiver azimuth and elevation, then source
    // azimuth and elevation.
    const float dirs[4] = {a, e, sa, se};
    Pressure.Add(idx, ray->reflections, ray->spectrum, dirs, IR, ray->GetId());
}

// The ray with the largest fatordist gives the direct sound its index and directions. Every ray's
// spectrum is summed, and reflections is used as a count of the rays gathered.
void TResult::AcumulateDirectSound(const TRay* ray) {
    TRay& d = *DirectSoundRay;
    // Of rays as near the centre, the lower number gives the direct sound
    // its direction, whatever order they were traced in.
    if (ray->fatordist > d.fatordist ||
        (ray->fatordist == d.fatordist && d.reflections > 0 && ray->GetId() < d.GetId())) {
        d.index = ray->index;
        d.dir = ray->dir;
        d.startDir = ray->startDir;
        d.fatordist = ray->fatordist;
        d.SetId(ray->GetId());
        DirectSoundIndex = ray->index;
    }
    for (unsigned b = 0; b < NumBands; b++) d.spectrum[b] += ray->spectrum[b];
    d.reflections += 1;
}

void TResult::ProcessDirectSound(int /*NumPlaneLayers*/) {
    TRay& d = *DirectSoundRay;
    // No ray was gathered, so the response is measured from the earliest arrival instead.
    if (d.reflections == 0) {
        utilPrintf("No Direct Sound!\n");
        // Measured from the first arrival: the earliest of those inserted
        // while tracing, lowered by those read back later.
        MeasureFromFirstArrival(MinFirstIndex);
        return;
    }
    // The direct sound carries the share of the source's rays that the
    // receiver's sphere subtends. The rays that met it, the one aimed at it
    // among them, show that it is heard and from where; counted as its
    // energy, a far receiver of a source of few rays would hear its aimed ray
    // as if several had come.
    if (LaunchedRays > 0 && receiver != nullptr) {
        // A receiver whose sphere holds the source gets q = 1, so half of the launched rays are
        // expected.
        const double r = receiver->GetRadius(), q = SrcRecDistance > r ? r / SrcRecDistance : 1.0;
        // Example: r 0.2 at 10 m gives q 0.02 and (1 - sqrt(0.9996)) / 2 ≈ 0.0001. With 100000
        // rays that expects 10, so 40 gathered rays give a factor of 0.25.
        const double expected = (1.0 - std::sqrt(1.0 - q * q)) / 2.0 * LaunchedRays;
        const double factor = expected / d.reflections;
        for (unsigned b = 0; b < NumBands; b++) d.spectrum[b] = (float)(d.spectrum[b] * factor);
    }
    // Its level is told once the response is made (SPL(dir)).
    utilPrintf("Direct Sound: ");
    utilPrintf("Index: %d (%1.2f m)", DirectSoundIndex, DirectSoundIndex / FSample * VSound);
    utilPrintf(" - ");
    utilPrintf("Rays: %d\n", d.reflections);
    utilPrintf("\n");
    // The count is cleared only while saving, so the line is written as a direct arrival, and then
    // the count is restored.
    int count = d.reflections;
    d.reflections = 0;
    SaveRay(&d, 0);
    d.reflections = count;
    EarlyRefCount++;
    DirectSoundIndex = d.index;
}

// ---------------------------------------------------------------- early responses
void TResult::CreateEarlyResponses() {
    // Allocates only on the first call and leaves existing responses untouched afterwards.
    if (IR_Early.empty()) {
        IR_Early.assign(NumChannels, std::vector<std::vector<float>>(NumBands, std::vector<float>(MaxLength, 0.0f)));
        Pressure.OpenDirect();
    }
}

void TResult::FreeEarlyResponses() {
    IR_Early.clear();
    IR_Early.shrink_to_fit();
    // Closing the early responses also closes Pressure's direct part and frees its composed
    // buffers.
    Pressure.CloseDirect();
    Pressure.FreeComposed();
}

// ---------------------------------------------------------------- accessors
void TResult::SetLayerSpectrum(const float* spectrum) {
    for (unsigned b = 0; b < NumBands; b++) LayerSpectrum[b] = spectrum[b];
}

// Param holds one entry per band plus a final entry, whose SPL is returned. The result is 0 when
// Param is empty.
float TResult::GetSPL() const { return Param.empty() ? 0.0f : Param.back().SPL; }

float TResult::GetMaxIRAmplitude() const {
    // The peak absolute sample over all channels, or 0 with no channels.
    float m = 0.0f;
    for (const std::vector<float>& ch : globalIR) {
        float v = utilGetMaxAbs(ch.data(), ch.size());
        if (v > m) m = v;
    }
    return m;
}

void TResult::FreeAudio() {
    Audio.clear();
    Audio.shrink_to_fit();
    AudioCreated = false;
    AudioOutputLength = 0;
}
