#ifndef ORVEX_TRESULT_H
#define ORVEX_TRESULT_H

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileChecksum.h"
#include "PairPressure.h"
#include "TParameters.h"

class TRay;
class TReceiver;
class TSource;

// Settings that the room hands to every pair result of one creation. The
// two band arrays are the block's own copies.
class TResultParam {
public:
    unsigned NumBands;                  // octave bands
    int FirstROrder;                    // clustering order: more reflections are late
    float VSound;                       // m/s
    float FSample;                      // Hz
    unsigned BaseLength;                // taps of the early-response band filters
    unsigned MaxLength;                 // impulse-response length, samples
    std::vector<double> AirAbsorption;  // attenuation per band and metre
    std::vector<float> RoomConst;       // room constant per band
    bool NoiseTail;                     // artificial tail switch
    float StopDecay = 0.0f;             // dB, the fall at which a ray ends (0: not known)

    // AirAbs and RoomCTE hold NBands values each; a null array reads as zeros.
    TResultParam(unsigned NBands, int FROrder, float VS, float FS, const float* RoomCTE, unsigned BLength,
                 unsigned MLength, const double* AirAbs, bool ArtifTailFlag);
};

// How much work the grouping of one block may do by each of its methods.
// The groups never depend on these; the defaults suit real runs, smaller
// values send small blocks down the paths meant for large ones.
struct TClusterLimits {
    // Blocks with at most this many pairs get their threshold from one
    // scan over every pair; larger ones first try to settle it from the
    // distances of a few reference entries to all others.
    size_t allPairs = size_t(1) << 16;
    unsigned references = 8;
    // Distances computed while bounding the largest distance of a block.
    size_t boundPairs = size_t(1) << 24;
    // Pairs gathered per distance window of the pass (at least four per
    // entry).
    size_t windowPairs = size_t(1) << 16;
    // Heaviest entries times entries at most this: the seed pair is found
    // by scanning their distances to all others.
    size_t seedPairs = size_t(1) << 16;
    // Groups compared one by one before their centres are indexed by
    // position.
    unsigned centreScan = 64;
};

// Everything known about one source-receiver pair: the arrivals recorded by
// the tracer, the pair's ray and hit files, the direct sound, the response
// arrays per channel and band, the summed response per channel, the
// parameter records and the auralized audio.
//
// Used by one thread at a time (the simulation worker during a run, the
// caller afterwards). Never copied: it owns its files, buffers and plans.
class TResult {
    // ---- pair data
    float Rho;                   // air density, kg/m3
    unsigned EarlyRefCount;      // early arrivals counted
    unsigned LateRefCount;       // late arrivals inserted
    bool ClusterDone;            // the early reflections have been clustered
    unsigned MaxProbIndex;       // sample of the maximum effective tracing distance
    unsigned noiseStart;         // first sample of the artificial tail
    unsigned MaxReflectionIndex; // sample of the arrival with the most reflections
    unsigned MaxReflection;      // most reflections inserted so far
    bool NoiseTail;              // artificial tail switch
    float RoomArea;
    float VSound;                // m/s
    unsigned BaseLength;         // taps of the early-response band filters
    unsigned NumReflections;     // arrivals inserted, those read back from a ray file included: once each
    unsigned DirectSoundIndex;   // sample of the direct sound (see MeasureFromFirstArrival)
    bool FromFirstArrival = false;  // no direct sound: measured from the first arrival
    float StopDecay = 0.0f;         // dB where the rays end (0: not known); bounds the C80 given

    FILE* HitFile;               // late hit file
    FILE* RayFile;               // late ray file
    FILE* EarlyRayFile;          // early ray file
    FILE* EarlyHitFile;          // early hit file
    std::string RayFileName;
    std::string EarlyFileName;
    std::string HitFileName;
    std::string EarlyHitFileName;
    std::string WriteFailedName, WriteFailedWhy;
    // What the ray files held when they were closed after writing (their
    // checksums), and the checksums of the response text file and the
    // parameter table last written whole.
    TStreamSum RayFileSum, EarlyFileSum;
    std::string ResponseSum, TableSum;
    // Closes a ray or hit file and notes when it was not written whole (the
    // run that owns the files tells it).
    void CloseWritten(FILE*& f, const std::string& name);
    // Notes, without a message, the file when a write to it has just failed
    // (the first such file of the pair, with the system's reason): the run
    // tells it and stops.
    void CheckWritten(FILE* f, const std::string& name);

    std::vector<double> AirAbs;        // per band: attenuation per metre
    std::vector<float> T60_estimate;   // per band: s, fitted by the artificial tail
    std::vector<float> octaveFreqs;    // per band: centre / Nyquist
    std::vector<float> RoomConst;      // per band
    TReceiver* receiver;               // not owned
    TSource* source;                   // not owned
    float RecFactor;                   // receiver's reception factor
    std::vector<float> LayerSpectrum;  // per band: source layer gains (1 by default)
    unsigned MaxFirstIndex;            // latest early arrival
    unsigned MinFirstIndex;            // earliest arrival, MaxLength at first
    std::vector<float> AirAbsFactor;   // per band: work values of the air absorption
    unsigned NumBands;
    unsigned MaxLength;                // response length, samples
    float FSample;                     // Hz
    unsigned NumRays;                  // the source's ray count
    unsigned NumChannels;              // the receiver directivity's channels
    // Responses indexed [channel][band][sample]: the late ones for the whole
    // life of the object, the early ones only while the synthesis needs them
    // (empty otherwise).
    TBandResponses IR;
    TBandResponses IR_Early;
    // The arrivals' pressure state: their sums until the synthesis makes
    // pressures of them (into IR), with the source and receiver
    // directivities. The early arrivals, read back at the synthesis, join
    // the late ones there: from then on the two are one response. The direct
    // sound is kept apart, so that it stays a positive pulse of its own;
    // after the synthesis it is in IR_Early.
    TPairPressure Pressure;
    unsigned LaunchedRays = 0;         // see SetLaunchedRays
    unsigned TracedRays = 0;           // see SetTracedRays
    float energiatotal;
    std::vector<float> BGain;          // per band: 1 / 2^b
    std::vector<std::vector<float>> Audio;  // per channel: auralized audio
    bool AudioCreated;
    bool EarlyMissingReported;         // an early arrival met no early responses

public:
    std::unique_ptr<TRay> DirectSoundRay;  // strongest direct ray; energies of all of them
    int RayFileOpen;                       // 1 while the ray files are open
    int HitFileCreated;                    // 1 while the hit files are open
    std::vector<std::vector<float>> globalIR;  // per channel: the summed response
    float SrcRecDistance;                  // m
    std::vector<TMonoParams> Param;        // one per band, then all bands together
    std::vector<TParamReach> Reach;        // as Param: the values the response is too short for
    // dB, the level of the direct sound alone at the receiver, as the table's
    // SPL is of the whole response (94 dB + 10 log10 of the sum of its
    // squared samples); NaN without a direct sound. Set by the synthesis.
    float DirectSoundLevel;
    unsigned AudioOutputLength;            // samples, 0 without audio
    unsigned ClusterOrder;                 // the block's order; -1 makes every arrival early
    float MaxProbDistance;                 // m, maximum effective tracing distance

    TResult(const TResultParam* params, TReceiver* rec, TSource* src);
    // An empty result: counters at their starting values, nothing allocated.
    TResult();
    ~TResult();
    TResult(const TResult&) = delete;
    TResult& operator=(const TResult&) = delete;

    // ---- arrivals
    // Adds one arrival to the response as energies summed per sample and
    // weighted by the source and receiver directivities: each arrival's
    // energy counts once, however many arrivals share a sample. The first
    // arrival without reflections is the direct sound, kept apart. Late
    // arrivals (more reflections than ClusterOrder) are taken at any time;
    // early ones only while the early responses exist (the synthesis). The
    // synthesis turns the sums into pressures. Allocates nothing.
    void InsertRay(const TRay* ray);
    // Turns the summed arrivals into a pressure response in IR, before its
    // scaling and filtering: each sample becomes a pulse (or the directional
    // taps of its strongest arrival) with the square root of its energy and
    // a sign of its own, drawn from the pair and the sample, so that the
    // arrivals of different samples add as energies too. The direct sound
    // becomes a positive pulse (or taps) of its own, kept by the pressure
    // state until the synthesis filters it into IR_Early.
    // The reflections carry the source's power shared among the rays traced
    // (see SetTracedRays).
    void ComposePressures() { Pressure.Compose(IR, ReflectionGain()); }
    // Sign (+1 or -1) of sample n of the pair's response.
    float SampleSign(unsigned n) const { return Pressure.SampleSign(n); }

    // Adds one direct ray to the direct-sound record.
    void AcumulateDirectSound(const TRay* ray);
    // Reports the direct sound and writes it to the early ray file.
    void ProcessDirectSound(int NumPlaneLayers);

    // ---- ray and hit files
    // "<prefix>-S%.3d-R%.3d.txt" and "<prefix>-S%.3d-R%.3d-EARLY.txt" with the
    // 1-based source S + 1 and receiver R + 1. False (with a message) when a
    // file cannot be created; neither file is then open.
    bool CreateRayFile(int S, int R, const char* prefix);
    void CloseRayFile();
    // Closes the ray and hit files of a run that is discarded, without
    // telling whether they were written whole.
    void DropPairFiles();
    // The first of the pair's ray and hit files that was not written whole
    // ("" when every one was) and the system's reason: known as soon as a
    // write to it fails (a full disk), at the latest once it is closed.
    const std::string& WriteFailedFile() const { return WriteFailedName; }
    const std::string& WriteFailedReason() const { return WriteFailedWhy; }
    // Checksums (FileChecksum.h) of what the pair wrote: its late and early
    // ray files (known once they are closed), its response text file
    // (SaveGlobalIR) and the direct-sound lines of its parameter table
    // (SaveParams of the pair), which is all of the table that a replay
    // reads. "" for a file not written (whole).
    const std::string& RayFileChecksum() const { return RayFileSum.checksum; }
    const std::string& EarlyFileChecksum() const { return EarlyFileSum.checksum; }
    const std::string& ResponseChecksum() const { return ResponseSum; }
    const std::string& TableChecksum() const { return TableSum; }
    // Appends a ray line to the early (flag 0) or late (flag 1) ray file
    // (the record's azimuth is wrapped on the way).
    void SaveRay(TRay* ray, int flag);
    void SaveRay(FILE* outfile, TRay* ray);
    // The hit files as CreateRayFile makes the ray files (prefix "HITS").
    bool CreateHitFile(int S, int R, const char* prefix);
    void CloseHitFile();
    // Appends a hit line to the early (flag 0) or late (flag 1) hit file:
    // index, direction, count 1, acum_costheta and the HitSize counters.
    void InsertHit(const TRay* ray, const unsigned* Hit, int HitSize, int flag, float acum_costheta);
    // Copies line `line` of the early hit file to the late hit file with the
    // count replaced by NumRClustered; the early file's position is kept.
    // Finds the line through IndexEarlyHitLines' index when there is one,
    // else by reading from the start of the file.
    void CopyHit(unsigned line, int NumRClustered);
    // Notes where every line of the early hit file (open for reading)
    // starts; reopening or closing the hit files drops the index. Asks
    // stopped, when given, every few thousand lines; once it says stop, the
    // index is cut short.
    void IndexEarlyHitLines(const std::function<bool()>& stopped = nullptr);
    // Closes the early hit file after writing and opens it again for
    // reading, as CopyHit needs; false (with a message) when it cannot.
    bool ReopenEarlyHitFileForReading();
    void SetRayFileName(const char* Filename);
    // Names the pair's late and early ray files as CreateRayFile does,
    // without opening (or emptying) them.
    void SetRayFileNames(int S, int R, const char* prefix);
    // Puts the pair, before its responses are rebuilt from its late ray file,
    // in the state the run left it in before its synthesis: the run's
    // clustering order, and the direct sound from the early ray file with
    // the run's count of direct rays. False (with a message) when the early
    // ray file cannot be read.
    bool PrepareRayReplay(unsigned order, unsigned directRays);
    const std::string& GetRayFileName() const { return RayFileName; }
    const std::string& GetEarlyFileName() const { return EarlyFileName; }
    // Scans a ray file for its earliest arrival (into DirectSoundIndex) and
    // counts its lines; returns that count (0 when it cannot be read). The
    // lines are not arrivals of the pair: GetNumReflections stays as it was.
    unsigned GetInfoFromRaysFile(const char* rayfilename);

    // ---- early responses
    // Creates the early responses (zeros) when they are absent.
    void CreateEarlyResponses();
    void FreeEarlyResponses();
    bool HasEarlyResponses() const { return !IR_Early.empty(); }

    // ---- accessors
    void SetNumRays(unsigned NRays) { NumRays = NRays; }
    // Rays the tracer launched from the pair's source (the aimed ones
    // included): the direct sound's energy is their share that meets the
    // receiver's sphere. 0 (never set): the direct rays' own sum.
    void SetLaunchedRays(unsigned n) { LaunchedRays = n; }
    // Of those, the rays traced: fewer when a stop ended the tracing. Every
    // ray was launched with the power of one of the launched rays; the
    // reflections of a run stopped after n rays are raised to that of one
    // of n, as in a whole run of n rays. 0 (never set): all were traced.
    void SetTracedRays(unsigned n) { TracedRays = n; }
    unsigned GetTracedRays() const { return TracedRays; }
    // The factor of the reflections' energies: launched / traced, or 1.
    double ReflectionGain() const {
        return TracedRays > 0 && TracedRays < LaunchedRays ? (double)LaunchedRays / (double)TracedRays : 1.0;
    }
    unsigned GetNumRays() const { return NumRays; }
    void SetLayerSpectrum(const float* spectrum);
    float GetSPL() const;
    void SetDirectSoundIndex(unsigned value) { DirectSoundIndex = value; }
    unsigned GetDirectSoundIndex() const { return DirectSoundIndex; }
    // Where C80, D50 and the centre time are measured from. With a direct
    // sound (the default): C80 and D50 from the direct-sound index, the
    // centre time from the emission (sample 0). A pair that no direct ray
    // reached measures all three from its first arrival, which the
    // direct-sound index then holds: `index`, lowered by every earlier
    // arrival inserted afterwards; MaxLength while nothing has arrived.
    void MeasureFromFirstArrival(unsigned index) {
        FromFirstArrival = true;
        DirectSoundIndex = index;
    }
    bool MeasuredFromFirstArrival() const { return FromFirstArrival; }
    // Measured from the first arrival, and nothing arrived.
    bool NothingArrived() const { return FromFirstArrival && DirectSoundIndex >= MaxLength; }
    unsigned GetNumChannels() const { return NumChannels; }
    unsigned GetNumBands() const { return NumBands; }
    unsigned GetMaxLength() const { return MaxLength; }
    float GetRecFactor() const { return RecFactor; }
    unsigned GetEarlyRefCount() const { return EarlyRefCount; }
    unsigned GetLateRefCount() const { return LateRefCount; }
    unsigned GetNumReflections() const { return NumReflections; }
    unsigned GetMinFirstIndex() const { return MinFirstIndex; }
    unsigned GetMaxFirstIndex() const { return MaxFirstIndex; }
    unsigned GetSpectrumLength() const { return Pressure.GetSpectrumLength(); }
    // Late response of channel ch, band b (MaxLength samples).
    const std::vector<float>& GetLateIR(unsigned ch, unsigned b) const { return IR[ch][b]; }
    // Largest absolute sample of the summed responses over all channels.
    float GetMaxIRAmplitude() const;
    void FreeAudio();

    // ---- later processing steps
    // The clustering of the early reflections, the response synthesis, the
    // parameter tables and the audio output add their members here, each
    // topic implemented in its own source file.

    // ---- stopping
    // The run flag that the clustering and the synthesis watch: once it reads
    // false they end at their next step (within a few thousand lines read
    // back or a few thousand direction pairs compared by the clustering; a
    // block or a group of it; a ray read back, the scaling, the tail or a
    // band of the synthesis) and report that they did not finish. Null (the
    // default): they always finish.
    void WatchRunFlag(const std::atomic<bool>* running) { RunFlag = running; }
    // Called at every check of the watched run flag, just before it is read:
    // lets a caller act at a chosen check of a long step.
    void SetStopProbe(std::function<void()> probe) { StopProbe = std::move(probe); }

    // ---- clustering, synthesis and parameter tables
    // Groups the early reflections of each order into blocks (index gaps of
    // more than 10 samples, or arrivals more than 10 samples after a block's
    // first) and groups of close directions, and appends one
    // representative per group, with the group's summed energies, to the late
    // ray file; closes the pair's ray and hit files. False when the watched
    // run flag stopped it before every order was done.
    bool Cluster();
    // Bytes the clustering holds per early arrival of a pair with this many
    // bands: its record and its entry in the list of its order.
    static double EarlyArrivalBytes(unsigned bands);
    // Positions in a block-sorted entry list where blocks start, followed by
    // the list's length.
    static std::vector<unsigned> ClusterBlockStarts(const std::vector<class TSubRay>& sorted);
    // Group threshold (degrees) of a block from its pair distances sorted in
    // ascending order; expected receives the expected group count.
    static double ClusterThreshold(const std::vector<struct dist_st>& sorted, unsigned& expected);
    // Groups of a block (positions, ascending, groups in creation order).
    // Memory grows linearly with the block. A large block asks stopped, when
    // given, every few thousand direction pairs; once it answers true, no
    // groups are returned.
    static std::vector<std::vector<unsigned>> ClusterGroups(const std::vector<class TSubRay>& block,
                                                            double* threshold = nullptr,
                                                            const TClusterLimits& limits = TClusterLimits(),
                                                            const std::function<bool()>& stopped = nullptr);

    // Synthesis of the summed responses from the late ray file (when the pair
    // recorded anything) and from the late responses. False when the watched
    // run flag stopped it: the summed responses are then left as they were.
    bool GetImpulseResponses();
    bool GetImpulseResponsesfromRAYS(const char* rayfilename);
    void GetGlobalIR();
    void AddArtificialTail_LateRays();
    void AddArtificialTail();
    void SetNoiseStart(unsigned value);
    unsigned CalculateNoiseStart();
    // Fixes the seed of the artificial tail's noise, so that a synthesis can
    // be repeated exactly: the noise is that of the C library's rand() after
    // srand(seed).
    void SetNoiseSeed(unsigned seed);
    // Moves the summed responses D samples earlier; the vacated end is 0.
    void RemoveFrontDelay(unsigned D);

    // Parameters of the summed response, the parameter table and the
    // response text file.
    void GetMonoParams();
    // The parameter table: a value that the response cannot give is written
    // as kNoParameter. The direct sound of one pair (ofPair) lies at the
    // distance between its source and receiver; that of a sum of pairs at
    // its direct-sound index. Both false (with a message naming the file and
    // the system's reason) when the file was not written whole; it is then
    // removed.
    bool SaveParams(const char* filename, bool ofPair = true);
    // A line that the tables write after their values (a stopped run's
    // remark, ending in "\n"); empty: none.
    std::string TableRemark;
    // The values of the table that the response was too short to give, as
    // "T30 (0500 1000 Global), T60 (all)"; "" when none. noLength: those
    // that no length of response gives instead.
    std::string ValuesLeftOut(bool noLength = false) const;
    // Seconds of response that would give them; 0 when none is left out.
    // atLeast, when given, says whether that is only the least length that
    // could (the response does not tell how long its decay lasts).
    double LengthForValuesLeftOut(bool* atLeast = nullptr) const;
    static constexpr const char* kNoParameter = "-";
    bool SaveGlobalIR(const char* filename);
    // Reads a response text file into globalIR. Samples the file does not
    // hold (short file, short lines, values that are not numbers) are set to
    // 0 with a warning, and false is returned; a file that cannot be opened
    // leaves globalIR as it was. problem, when given, gets the first fault
    // with its line ("line 12: ..."), a file longer than the response included
    // unless longerIsFault is false (its first samples are then the response).
    // checksum, when given, gets the checksum of the whole file as read ("" when
    // it could not be read to its end).
    bool GetImpulseResponsesfromFile(const char* SRFileName, std::string* problem = nullptr,
                                     bool longerIsFault = true, std::string* checksum = nullptr);
    // The direct-sound lines of a saved parameter table that a replay, which
    // does not trace, keeps as they were; empty: SaveParams computes them.
    std::string KeptDirectSoundLines;
    // Takes them from a saved parameter table; false (none kept) when the
    // table cannot be read or does not hold them exactly as SaveParams
    // writes them, one "Direct Sound: ..." line followed by one "Expected
    // NumRays: ..." line; problem (when given) then says why. checksum, when
    // given, gets the checksum of the two lines as they stand in the table
    // ("" when they are not kept), as TableChecksum tells it.
    bool KeepDirectSoundLines(const char* paramsFile, std::string* problem = nullptr,
                              std::string* checksum = nullptr);
    void SaveIR_HTML(const char* filename);

    // ---- auralization, response calculation and saving
    // True once the pair's summed response has been computed: synthesised
    // after tracing, rebuilt from its ray file or read whole from its text
    // file. Nothing is saved from a pair without it.
    bool ResponsesReady = false;
    // Convolves the source's recording (a unit impulse of MaxLength samples
    // when the source has none) with every channel's summed response into
    // Audio. A recording with more than one channel, or that cannot be read,
    // ends the process with code 1; one whose sample rate is not the
    // project's is refused with a message. False (no audio) when refused.
    bool Auralize();
    bool Auralize(const char* SoundFile);
    // "<prefix>.wav": Audio times Amplitude, 32-bit float, interleaved.
    // False (with "No audio was processed!!.") without audio or when the
    // file cannot be written.
    bool SaveAudios(const char* prefix, float Amplitude);
    // The summed responses times gain as a 32-bit float WAV file.
    bool WaveWriteIR(const char* filename, float gain);
    // Audio[ch][sample], 0 outside the audio.
    float GetAudio(int ch, int sample) const;
    // Largest absolute audio sample over all channels, 0 without audio.
    float GetMaxAudioAmplitude() const;
    bool HasAudio() const { return AudioCreated; }

private:
    static int ElementoTemGrupo(int** grupo, unsigned grupos_criados, unsigned elem);
    static unsigned findPosMinFloat(const float* list, unsigned list_size);
    static void showgrupos(int** grupo, unsigned grupos_criados, unsigned NE);
    static float getMaxFatorDist(const class TSubRay* subset, unsigned NE);
    static unsigned getIndiceMaxFatorDist(const class TSubRay* subset, unsigned NE);
    // Copies the early hit line of an early-file line to the late hit file;
    // the direct sound, which has no early hit line, gets one of its own.
    void CopyClusterHit(unsigned line, int count, const TRay& ray);
    void AverageChannels(float* out) const;
    // The seed of the artificial tail's noise: the fixed one, else one drawn
    // from the C library's generator. Each tail draws from a generator of its
    // own, so that pairs computed at once give what one after the other give.
    unsigned TailNoiseSeed() const;
    unsigned EarlyHitLines = 0;   // lines of the early hit file while clustering
    unsigned EarlyHitLayers = 0;  // plane-layer counters per hit line
    std::vector<long> EarlyHitLineStarts;  // file position of every early hit line, while clustering
    unsigned NoiseSeed = 0;
    bool NoiseSeedFixed = false;
    const std::atomic<bool>* RunFlag = nullptr;  // see WatchRunFlag
    std::function<void()> StopProbe;             // see SetStopProbe
    // The run flag watched is cleared, or a file of the pair could not be
    // written (the pair's work is then lost anyway).
    bool StopRequested() const {
        if (StopProbe) StopProbe();
        return (RunFlag != nullptr && !RunFlag->load(std::memory_order_relaxed)) || !WriteFailedName.empty();
    }


private:
    void InitCounters();
    // Opens both files of a pair ("wt"); false (with a message and both
    // closed) on failure. With lateSum and earlySum the files are summed as
    // they are written (OpenSummed).
    bool OpenPairFiles(int S, int R, const char* prefix, std::string& lateName, FILE*& late,
                       std::string& earlyName, FILE*& early, const char* failMessage,
                       TStreamSum* lateSum = nullptr, TStreamSum* earlySum = nullptr);
};

#endif
