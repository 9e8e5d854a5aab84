#ifndef ORVEX_TROOM_H
#define ORVEX_TROOM_H

#include <pthread.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "AirVolume.h"
#include "ConfigText.h"
#include "LoadError.h"
#include "TDirectivity.h"
#include "TLayer.h"
#include "PlaneIndex.h"
#include "RoomEnclosure.h"
#include "TLinearSource.h"
#include "TMaterial.h"
#include "TPlane.h"
#include "TPoint3D.h"
#include "TReceiver.h"
#include "TSource.h"
#include "TRay.h"
#include "TResult.h"

class TThreadPool;
class TOrderedTurns;

class ConfigText;

// Which settings template a new project file gets: the console program's
// template names every processing switch, the desktop program's leaves the
// three ray-file switches out (they read as 0 when absent).
enum class SetupTemplate { Console, Desktop };

// The acoustic model of one project: settings, the scene collections and the
// run state shared with the simulation worker.
//
// Collections are a count and an array; elements are heap objects held by
// pointer (plane layers: one array of objects) and refer to each other by
// index. Layers, sources and receivers point into the directivity table,
// which only grows: its entries never move while the room exists.
class TRoom {
    float Rho;                 // air density, kg/m3
    unsigned int BaseSize;     // FIR length of the octave-band filters
    float* AverageAbsorption[4];
    unsigned int NumRays;

public:
    std::atomic<bool> IsRunning;
    std::atomic<float> PercentageStatus;  // 0..100

    unsigned int NumPlanes;
    TPlane** plane;
    unsigned int NumSources;
    TSource** source;
    unsigned int NumLinearSources;
    TLinearSource* linsrc;
    unsigned int NumReceivers;
    TReceiver** receiver;
    unsigned int NumPlaneLayers;
    TPlaneLayer* planeLayer;
    unsigned int NumSourceLayers;
    TSourceLayer** sourceLayer;
    unsigned int NumReceiverLayers;
    TReceiverLayer** receiverLayer;
    unsigned int NumMaterials;
    TMaterial** material;
    unsigned int NumDirectivities;
    TDirectivity** directivity;

    unsigned int NumBands;
    float FSample;
    unsigned int MaxLength;  // impulse-response length, samples
    float StopDecay;         // dB
    float VSound;            // m/s
    double* AirAbs;          // Np/m per band
    double Temperature;      // degrees C
    double Humidity;         // %
    double Pressure;         // atm
    bool ResultsCreated;
    bool AverageAbsorptionCreated;
    int AirAbsorptionFlag;
    bool AuralizationFlag;
    bool ArtificialTailFlag;
    // Seed of the artificial tail's noise (setting TAIL_SEED): each pair's
    // tail draws from a generator seeded from it and the pair's indices, so
    // that a run repeats exactly; another seed gives another tail.
    static constexpr unsigned int kDefaultTailSeed = 1;
    unsigned int TailSeed = kDefaultTailSeed;
    bool ModalFlag;
    unsigned int HitFilesFlag;
    unsigned int PressureFilesFlag;
    unsigned int SaveLateRaysFlag;
    unsigned int SaveDiffuseRaysFlag;
    unsigned int DiffuseProcessing;
    unsigned int SaveLostRays;
    int MaxRayTracReflections;  // -1 unlimited
    int ClusterOrderGlobal;     // -1 chosen per pair
    int ForceVolumeFlag;
    double Volume;              // m3
    float* T60[4];
    float* RoomConstant;

    // Project paths: the working directory at load time, the folder of the
    // configuration file (every result file goes there) and its file name.
    std::string SoftwareFolder;
    std::string AcousticDataFolder;
    std::string ProjectFolder;
    std::string ProjectName;
    // The notes of the project file that was read: its lines before the
    // first section, which SaveRoom writes back above the sections. The
    // readers ignore them.
    std::vector<std::string> Notes;

    TRoom();
    TRoom(const TRoom&) = delete;
    TRoom& operator=(const TRoom&) = delete;
    ~TRoom();
    // Frees materials, source layers, plane layers, planes, sources and
    // receivers and sets their counts to 0.
    void LiberaMemoria();

    // ------------------------------------------------------------ collections
    void AddPlane(const TPlane* pl);
    void DelPlane(int index);
    void CreatePlanes(TPlane** pl, unsigned int n);
    void DeletePlanes();

    void AddSource(TSource* src);
    void AddSources(TSource** src, unsigned int n);
    void DelSource(int index);
    void CreateSources(TSource** src, unsigned int n);
    void DeleteSources();

    void AddReceiver(const TReceiver* rec);
    void DelReceiver(int index);
    void CreateReceivers(TReceiver** rec, unsigned int n);
    void DeleteReceivers();

    void AddSourceLayer(const TSourceLayer* layer);
    void AddSourceLayer(const char* name);
    bool DelSourceLayer(int index);
    void CreateSourceLayers(TSourceLayer** layer, unsigned int n);
    void DeleteSourceLayers();
    int FindSourceLayer(const char* name) const;

    void AddReceiverLayer(const TReceiverLayer* layer);
    void AddReceiverLayer(const char* name);
    bool DelReceiverLayer(int index);
    void CreateReceiverLayers(TReceiverLayer** layer, unsigned int n);
    void DeleteReceiverLayers();
    int FindReceiverLayer(const char* name) const;

    void AddMaterial(const TMaterial* mat);
    void DelMaterial(int index);
    void CreateMaterials(TMaterial** mat, unsigned int n);
    void DeleteMaterials();
    int GetMaterialID(const char* name) const;

    void AddPlaneLayer(const TPlaneLayer& layer);
    int DelPlaneLayer(int index);
    void DeletePlaneLayers();
    int FindPlaneLayer(const char* name) const;

    // Directivity names are compared whole: a DAFF file path or an analytic
    // pattern keyword.
    void AddDirectivity(const char* name);
    void DeleteDirectivities();
    int GetDirectivityID(const char* name) const;

    void AssociatePlaneToLayer(int planeIndex, const char* layer);
    void AssociatePlaneToLayer(int planeIndex, int layer);
    // Throws TLoadError (after its message) when no material has that name.
    void AssociateMaterialToLayer(const char* materialName, const char* layer);
    void AssociateMaterialToLayer(int materialIndex, int layer);

    void PrintSourceLayers() const;
    void PrintReceiverLayers() const;
    void PrintDirectivities() const;
    void gravatriangulos(const char* file) const;

    // ------------------------------------------------------------ settings
    float GetMaxTime() const;
    // -1 (MaxLength unchanged) when the time gives no sample count that fits
    // MaxLength, or a longer response while results exist.
    float SetMaxTime(float t);
    // Whether t seconds would lengthen the responses of the results that
    // exist: what SetMaxTime refuses.
    bool LengthensResults(float t) const;
    // The impulse-response length of t seconds at fs Hz as SetMaxTime counts
    // it (truncated); false when it does not fit an unsigned int.
    static bool SamplesOfTime(float t, float fs, unsigned int& samples);
    // Whether t seconds make an impulse response at fs Hz, as a project file
    // or the duration field may give them: one sample at least, and a count
    // of samples that MaxLength can hold.
    enum class DurationFit { Fits, TooShort, TooLong };
    static DurationFit FitOfDuration(float t, float fs);
    // The sample rates a project may have: 44100 and 48000 Hz, which the
    // band tables are made for.
    static bool SampleRateSupported(float fs) { return fs == 44100.0f || fs == 48000.0f; }
    // The air a project may hold, as the room keeps it (in single
    // precision): the reader refuses other values.
    static bool TemperatureValid(float t) { return t > -273.15f; }
    static bool PressureValid(float p) { return p > 0.0f; }
    static bool HumidityValid(float h) { return h >= 0.0f && h <= 100.0f; }
    // A ray ends when its energy has fallen by StopDecay dB: a fall, so
    // below 0 dB (0 or more would end every ray at its first reflection).
    static bool StopDecayValid(float dB) { return dB < 0.0f; }
    // A room volume given in the settings (SET_VOLUME), m3.
    static bool VolumeValid(double v) { return v > 0.0; }
    // The reflection limit a run traces with: with an artificial tail an
    // open limit (-1) becomes 6, since the tail is not traced.
    int TracedMaxReflections() const {
        return ArtificialTailFlag && MaxRayTracReflections == -1 ? 6 : MaxRayTracReflections;
    }
    unsigned int SetNumRays(unsigned int n);
    unsigned int GetNumRays();
    void SetProjectFolder(const char* folder) { ProjectFolder = folder ? folder : ""; }
    void SetProjectName(const char* name) { ProjectName = name ? name : ""; }

    // ------------------------------------------------------------ configuration file
    // Every reader opens the file itself and reads its own sections. A file
    // that cannot be opened (AddPlanesTxT only reports it) and the fatal
    // errors of the readers throw TLoadError after their message; a caller
    // that loads a project (Load, below) catches it once around the load.
    int Busca(FILE* fid, const char* tag);
    int GetNumberOfItens(FILE* fid, const char* section);
    int CheckNumberOfParams(FILE* fid, const char* tag, int NParam, bool msgFlag);
    float getDataTag(const char* VarName, const char* section, FILE* fid);

    void EnviromentSetupTXT(const char* file);
    void AddMaterialsTxt(const char* file);
    void ReadPlaneLayersTxt(const char* file);
    void AddPlaneLayersTxt(const char* file);
    void ReadColorLayers(const char* file);
    // Keeps the lines before the first section of the file in Notes (none
    // when the file has no section).
    void ReadNotesTxt(const char* file);
    void AssociatePlaneLayersTxT(const char* file);
    void ReadPlanesTxt(const char* file);
    void AddPlanesTxT(const char* file);
    void ReadPlanesTxtFrontBack(const char* file);
    void AddDirectivitiesTxt(const char* file);
    void AddSourceLayersTxt(const char* file);
    void AddSourcesTxt(const char* file);
    void AddReceiverLayersTxt(const char* file);
    void AddReceiversTxt(const char* file);
    // What a load reads of a project file, and in which order.
    enum class LoadParts {
        // Paths, settings, materials, plane layers, layer colours, the
        // association of plane layers and materials, planes, directivities,
        // source layers, sources, receiver layers and receivers.
        Whole,
        // Whole, with the external planes found right after the planes and
        // the directivities printed once they are read: the console's load
        // before its room statistics.
        Statistics,
        // What the replays need (paths, settings, directivities, source and
        // receiver layers, sources and receivers), with materials, plane
        // layers, association and planes to tell whether the saved results
        // are still those of the project.
        Replay,
        // The desktop's order: Whole with the receiver layers read before
        // the sources and the layer colours after the receivers, then the
        // notes.
        Desktop,
        // The scene sections of another file appended to the room as it is:
        // materials, plane layers, planes, directivities, receiver layers,
        // receivers, source layers and sources.
        AppendImported,
        // Paths, settings, materials, plane layers and planes replacing those
        // of the room (with their association in between), the external
        // planes, source layers, sources, receiver layers and receivers.
        Replacing,
        // Replacing without the receiver layers, as for a run whose receiver
        // layers were loaded beforehand.
        ReplacingWithoutReceiverLayers,
        // Paths and settings only: what a tool reads of a project's values.
        Settings,
    };
    // Reads the parts of the project file `file` into the room, reading the
    // file once. A reader's failure throws TLoadError (after its message);
    // the sections read before it stay in the room.
    void Load(const char* file, LoadParts parts);
    // Load(file, LoadParts::Replacing), or ReplacingWithoutReceiverLayers
    // when withReceiverLayers is false.
    void LoadFromTxtFile(const char* file, bool withReceiverLayers = true);
    // From HoldProjectText until DropProjectText, the readers above read the
    // project file `file` once, at the first of them, and every one takes its
    // sections from that text (a load reads it once, not once per section).
    void HoldProjectText(const char* file);
    void DropProjectText();
    // Holds the text of a project file while it lives.
    class ProjectTextHold {
    public:
        ProjectTextHold(TRoom& room, const char* file) : room_(room) { room_.HoldProjectText(file); }
        ~ProjectTextHold() { room_.DropProjectText(); }
        ProjectTextHold(const ProjectTextHold&) = delete;
        ProjectTextHold& operator=(const ProjectTextHold&) = delete;

    private:
        TRoom& room_;
    };

    // ------------------------------------------------------------ saving, paths, clean-up
    void PathSetup(const char* ConfigFile);
    // Writes the project into file; false (errno says why) when it was not
    // written whole. A saved file becomes the project's (TakeSavedFile)
    // unless becomesProject is false: the caller then hands it over itself.
    bool SaveRoom(const char* file, bool becomesProject = true);
    // The project is now the file that was saved: the room's paths follow
    // it, and its elements are numbered as the file lists them.
    void TakeSavedFile(const char* file);
    float SaveSetup(const char* file);
    // The settings sections as SaveSetup writes them.
    std::string SetupText() const;
    void SaveSourceLayers(const char* file);
    void SaveSources(const char* file);
    void SaveReceiverLayers(const char* file);
    void SaveReceivers(const char* file);
    void SaveMaterials(const char* file);
    void SavePlaneLayers(const char* file);
    void SavePlanes(const char* file);
    void WriteDefaultSetup(const char* file, SetupTemplate variant = SetupTemplate::Console);
    void WriteDefaultSections(const char* file, SetupTemplate variant = SetupTemplate::Console);
    // Whether a file of an earlier result set (its name) may go; none: all.
    using RemovalCheck = std::function<bool(const std::string& name)>;
    void CleanResultFiles(const RemovalCheck& mayRemove = nullptr);
    void CleanRayFiles();
    void CleanHitFiles(const RemovalCheck& mayRemove = nullptr);

private:
    void AllocateAbsorption();
    void DeleteAbsorption();
    // Index of the table entry for name, adding the entry when it is missing.
    int ResolveDirectivity(const char* name);
    // A new directivity for the name: a DAFF file as written (relative to the
    // working directory) or else relative to the project folder, an analytic
    // pattern, or OMNI in place of a file found in neither (after a message).
    TDirectivity* LoadDirectivity(const char* name);
    // The file that a directivity name stands for: the name as written or
    // relative to the project folder; "" for a pattern keyword or a file
    // found in neither place.
    std::string DirectivityFile(const char* name) const;
    TDirectivity* DirectivityFor(TDirectivity* held);
    void RenumberSources();
    void RenumberReceivers();
    // Shows the message through ErrorMessage and throws it as TLoadError.
    [[noreturn]] void LoadFailure(const char* format, ...);
    // Ends the load at a line that defines what other lines name (a
    // material, a plane layer, a source layer) and cannot be taken as
    // written: left out, it would end the load later as a name not found.
    [[noreturn]] void RefuseDefiningLine(const ConfigText& text, size_t index, const char* why);
    // Index of the material of that name; TLoadError when there is none.
    int RequireMaterial(const char* materialName, const char* layer);
    void OpenConfig(const char* file, ConfigText& text);
    // Notes a source or receiver line that the loader refused, saying why
    // (as any unusable line) when a reason is given: the elements after it
    // would take its number, so the project does not run until it is saved.
    void RefuseElementLine(const ConfigText& text, size_t index, const char* why = nullptr);
    // The text of the project file: the one held for it (read at the first
    // request), else the file read into `own` (TLoadError when it cannot be
    // opened).
    const ConfigText& ProjectText(const char* file, ConfigText& own);
    // The held text of the file, read now when it was not yet; null when no
    // text is held for it or the file cannot be read.
    const ConfigText* HeldText(const char* file);
    // True when the section is there and has lines.
    static bool HasSection(const ConfigText& text, const char* section, size_t& first, size_t& count);
    struct HeldProjectText {
        std::string file;
        ConfigText text;
        bool loaded = false;
    };
    std::unique_ptr<HeldProjectText> heldText;
    bool ReadPlaneLines(const ConfigText& text, TPlane**& planes, unsigned int& n, unsigned int* usedCount);

    // ---- ray directions, tracing geometry and statistics
public:
    double Area = 0.0;                         // m2
    float CriticalDistance = 0.0f;             // m
    float MeanFreePath = 0.0f;                 // m, 0 while no estimate exists
    TPoint3D Center;                           // middle of the bounding box
    // Lost-ray table: the viewers read the count while the tracer clears it,
    // so the count is atomic; the records themselves are released only by
    // DeleteLostRays (whatever the visible count says at that time).
    std::atomic<unsigned int> NumLostRays{0};
    Raio_st** lostRays = nullptr;
    bool LostRaysCreated = false;
    int MaxLostRaysRef = 0;                    // most reflections among the loaded records
    std::string LostFileName;                  // lost-ray file of the last run

    // Geodesic set of 10k^2 + 2 unit directions, k = trunc(sqrt((N - 2) / 10)):
    // the 12 icosahedron vertices, then the edge points, then the face points.
    // RaysDir holds at least max(10k^2 + 2, 12) entries.
    static void CreateRaysDirections(double NumberOfRays, TVector* RaysDir);
    // The geodesic count that a requested ray count becomes: 10k^2 + 2 with
    // k = round(sqrt((N - 2) / 10)) (integer quotient).
    static unsigned int RoundRayCount(unsigned int requested);
    // The order in which the tracer takes `count` directions (indices into
    // dirs): the rays taken by any moment cover the sphere evenly, every
    // first n of them about one of every count/n neighbouring directions,
    // so that a run stopped after n rays is a coarser run of n rays. Sets of
    // more than kSpreadSingly directions are spread in kSpreadBlocks blocks
    // of neighbouring directions (consecutive in the set, along an edge or a
    // row of a face), each taken whole: rays traced one after the other then
    // travel alike and find the tracer's memory warm.
    static constexpr unsigned int kSpreadSingly = 65536;
    static constexpr unsigned int kSpreadBlocks = 65536;
    static std::vector<unsigned int> SpreadingOrder(const TVector* dirs, unsigned int count);
    // A stretch of consecutive places [first, end) in the tracing order of
    // source S.
    struct RaySpan {
        unsigned int S, first, end;
    };
    // The order a run traces its sources' rays in: every source's places
    // (places[S] of them, its aimed[S] rays first) in spans of `span`
    // places, interleaved so that any moment finds every source at about
    // the same share of its rays. The first span of a source holds its
    // aimed rays and `span` places more; the first spans of all the sources
    // come first, in source order.
    static std::vector<RaySpan> InterleavedSpans(const std::vector<unsigned int>& places,
                                                 const std::vector<unsigned int>& aimed, unsigned int span);
    // Per receiver, the most rays of source S that can reach it directly: its
    // geodesic directions (of the source's ray count) whose line passes
    // through the receiver's sphere, and the rays aimed at the receivers.
    // Planes that hide a receiver only lower the count that a run finds.
    std::vector<unsigned int> DirectRayCeiling(unsigned int S) const;
    // Writes the first NumRays directions, one "n x y z" line each.
    void GravaRaios(const char* arquivo, const TVector* RaysDir) const;

    // Reception weight of receiver R for the ray: -1 when its centre is not
    // ahead, 1 - d/r when the ray's line passes at d <= r from it, else 0.
    double RayTracingReception(const Raio_st& y, int S, int R) const;
    // Specular reflection on plane P at the hit point p with the material's
    // absorption; with diffuse processing the scattered share goes to
    // scattEnergy (NumBands values, zeros otherwise). Returns 1.0.
    double PlaneInteraction(int P, Raio_st& ray, TPoint3D p, float* scattEnergy) const;
    // Reflection with renormalised direction and absorption only.
    void PlaneInteraction(int P, Raio_st& ray, TPoint3D p);
    // Reflection that absorbs by the mean absorption of all reflections so far.
    double PlaneInteractionACC(int P, Raio_st& ray, TPoint3D p, float* scattEnergy);
    // 1 when no plane hides recpos from p, else 0. Counts no hit.
    int CheckVisibility(TPoint3D p, TPoint3D recpos);
    // The same with plane `excluded` left out: the plane that p was computed
    // on. A reflection point lies on its plane only up to rounding, and a
    // point a hair behind it would otherwise be hidden by its own plane.
    int CheckVisibility(TPoint3D p, TPoint3D recpos, unsigned int excluded);
    // Whether the scattered energy of a reflection on plane P at hit reaches
    // the receiver centre recpos: the centre lies strictly on the side of the
    // plane that the reflected direction `outgoing` goes into, and no other
    // plane hides it from hit; `came` (when given) is where the ray came to
    // hit from through the room: the centre must also lie on came's side of
    // the plane, and at an edge the planes meeting there hide what lies
    // beyond them (PlaneIndex::Blocked). Uses the plane index as last built
    // (IndexPlanes); safe to call from several threads.
    bool ScatterReaches(unsigned int P, TPoint3D hit, const TVector& outgoing, TPoint3D recpos,
                        const TPoint3D* came = nullptr) const;
    // Share of a reflection's scattered energy that reaches the receiver
    // centre recpos from the reflection point hit: a Gaussian lobe
    // exp(-0.5 (theta / 0.15)^2) around the specular direction (unit vector),
    // theta = acos(|u . specular|) / pi with u the unit vector towards the
    // receiver, returned in toReceiver with the distance. The cosine is kept
    // within [0, 1]; a centre exactly at the reflection point has no
    // direction of its own: it gets the specular direction and weight 1.
    static float DiffuseAttenuation(TPoint3D hit, TPoint3D recpos, const TVector& specular, float& distance,
                                    TVector& toReceiver);
    // Arrival record of a ray: sample index, direction it comes from (radians)
    // and band energies.
    void ConvertRays(const Raio_st& in, TRay& out) const;
    // Nearest plane met strictly ahead of pos along dir, skipping plane
    // `excluded` (NumPlanes excludes none): its index, or -1. Of two planes at
    // the same distance the lower index wins. The plane found counts a hit
    // (a reflection: the room's own checks search planeIndex directly).
    // Uses the plane index, building it first when the planes have changed
    // since (the only time this allocates).
    int NearestPlane(TVector dir, TPoint3D pos, unsigned int excluded, TPoint3D& hit, double& distance);
    // Builds the plane index over the current planes. Every search of the
    // room goes through it; the tracer, its variants, the mean-free-path
    // estimate and the external-plane detection build it when they start,
    // and any change to the plane collection clears it. A plane changed in
    // place (vertices, normal) needs a new build.
    void IndexPlanes();
    const PlaneIndex& GetPlaneIndex() const { return planeIndex; }
    // Material of plane P through its plane layer, or nullptr when the plane
    // has no layer or its layer no material.
    const TMaterial* PlaneMaterial(unsigned int P) const;

    // Mean free path from 1002 rays traced from the room's centre; 0 when no
    // ray met a plane (no estimate).
    float MFP_Estimation();
    void LoadLostRaysTxt();
    void CreateLostRays(unsigned int NLost);
    void DeleteLostRays();
    void WriteLostRays(const char* filename);
    int AddLostRay(Raio_st ray);

    // Marks the planes that can be seen from outside the room (IsExternal).
    void GetExternalPlanes();

    // Where a point stands: Inside the room, the space (or spaces) the
    // planes close in around the sources; Apart, in a closed space that
    // holds no source (inside a solid column or seat block, in a closed void
    // under a raked floor, in a second room beside the first); Outside a
    // closed room (the notch of a U-shaped room, far away); or Open: where
    // the planes do not close around it (a plane missing, a gap, in front
    // of a stage shell). The external-plane marks play no part.
    enum class Placement { Inside, Outside, Open, Apart };
    Placement PlaceOf(const TPoint3D& p) const;
    // The first plane that p lies on to within `within` metres (its distance
    // from the plane, its projection inside the outline), or -1.
    int PlaneAt(const TPoint3D& p, double within) const;
    // A point this close to a plane stands in the wall.
    static const double kWallDistance;
    // The planes close the room in: the spaces of the sources that lie on
    // no plane are closed (when no source stands in one, those of the
    // receivers; with neither, some space is closed and the centre of the
    // planes' box is not in a room with a gap); free-standing panels, balcony
    // slabs and partitions inside do not open it, nor do faces drawn past
    // the edges they meet (eaves, a floor continued as a terrace); a source
    // or receiver outside it does not either (it is refused by
    // CheckPlacements).
    bool IsClosed() const;
    // The sides of each plane that face into the room (kFrontSide: the side
    // its normal points to, kBackSide: the other), for views that show the
    // inside: in a closed room a plane faces in on the sides from which some
    // part of it faces the room, whichever way its normal runs; where no
    // part does, on the sides that face another closed space (the walls of a
    // second room), else on both (a reflector outside); when the planes
    // close nothing in, a plane of the shell the external-plane detection
    // found faces in on its inner side; every other plane (panels, slabs,
    // partitions) on both.
    static const unsigned char kFrontSide = 1, kBackSide = 2;
    std::vector<unsigned char> InnerSides() const;
    // The line that says why the volume from polygons cannot be trusted,
    // or, of a closed room whose sources stand in separate closed spaces,
    // that its volume is theirs together; nothing otherwise (or when the
    // volume is given).
    std::string VolumeNotice() const;
    // That line, of a room that is not closed.
    static std::string UntrustedVolumeNotice();
    // How every line that says why the volume cannot be trusted begins.
    static constexpr const char* kUntrustedVolumeLead = "The volume from polygons cannot be trusted";
    // The line that says that the volume from polygons disagrees with the
    // air measured around the sources (naming both and the bound), or that
    // that air leaves the room; nothing when they agree or the air was not
    // measured.
    static std::string VolumeDisagreement(double polygons, const AirVolume& air);
    // The volume from polygons can be trusted: it is given, there are no
    // planes, or the room is closed and the air around its sources confirms
    // it (see CheckVolume).
    bool VolumeTrusted() const;
    // The volume of a closed room two ways: from its polygons, and as the
    // air around its sources measured on a grid (AirVolume, within a bound
    // that it states); they agree when the first lies within that bound,
    // give or take AirVolume::kMargin, and the air is closed in. Without a
    // point in the room to start from there is nothing to compare and the
    // check passes.
    struct VolumeCheck {
        double polygons = 0.0;
        AirVolume air;
        bool agree = true;
    };
    // Refuses, with one message naming each of them, a source or receiver
    // that lies in a plane, outside a closed room or in a closed space that
    // holds no source, and a source inside a receiver's sphere. A receiver's
    // sphere may reach through a wall; where it reaches into another closed
    // space, a warning says so (SphereCrossings) and the run goes on.
    bool CheckPlacements();
    // The receivers whose sphere reaches through a plane into another closed
    // space than the one their centre stands in (where they hear what passes
    // there), a warning line each, naming the receiver and the plane.
    std::vector<std::string> SphereCrossings() const;
    // A place for a new source (radius 0) or receiver (its radius): `from`
    // or the nearest of the places in rings around it at its height that
    // is in the room (or in a room that is not closed), not in a plane, and
    // keeps half a metre clear of every source and receiver sphere; `from`
    // when there is none.
    TPoint3D FreePosition(const TPoint3D& from, double radius) const;
    // After a run: the line that tells that more than 1 % of the rays, and
    // at least kFewLostRays, left the room, or nothing.
    static const unsigned int kFewLostRays;
    std::string LeakNotice() const;
    // After a run: a line for each receiver that no sound reached (no
    // direct sound and no arrival from any source), naming it and where it
    // may stand; nothing when every receiver heard something.
    std::string UnreachedReceiversNotice() const;
    // Adds text, after a blank line, to the room information of the run
    // that is being saved ("SIM-INFO.txt" in its own folder), when there is
    // one. False when it could not be written whole.
    bool AppendRunInfo(const std::string& text) const;
    // The same line for `lost` of `traced` rays; which (from
    // TracedRaysMade) says what the rays traced are made of.
    static std::string LeakNoticeOf(unsigned long long lost, unsigned long long traced, const std::string& which = "");
    unsigned long long TracedRays = 0;  // rays traced by the last run
    unsigned long long LeftRays = 0;    // of them, rays that met no plane
    // Rays the last run was to trace: every source's aimed and geodesic
    // rays. More than TracedRays when a stop ended its tracing early.
    unsigned long long PlannedRays = 0;
    unsigned long long AimedRays = 0;   // of the traced, rays aimed at the receivers
    // Per source traced, the count of its ray pattern (its ray count): the
    // traced rays of a whole run are these and the aimed ones.
    std::vector<unsigned int> PatternRays;

    double CalculateArea();
    double CalculateVolumeGeometry();
    float GetMaxVolume() const;
    double EstimateVolume();
    void CalculateAbsorptionArea();
    void CalcRoomConstant(float* out);
    void CalcCriticalDist();
    void AcousticParameters();
    void ShowAcousticParameters() const;
    void ShowRoomConstant() const;
    void ShowAbsorptionCoefficients() const;
    void ShowMaterialAreas() const;
    void ShowLayerAreas() const;
    void MaterialAreas(float* out) const;
    void ShowPlanes() const;
    TPoint3D GetCenter();
    float GetMaxRoomLength() const;
    int GetNumElements() const;
    int GetMaxTriangles() const;
    void ShowInfo();
    // The room information file's text ("SIMULATION INFO:", the date and
    // time now, the settings, the scene and the geometry).
    std::string InfoText() const;
    // Writes InfoText into the file `name` of the run's own folder when a run
    // is pending, else of the project folder. False (with a message naming
    // the file and the system's reason) when it was not written whole.
    bool SaveInfo(const char* name);
    // Writes text into the file `name` as SaveInfo does.
    bool SaveRunText(const char* name, const std::string& text) const;
    // Writes the room information of the run that just ended ("SIM-INFO.txt")
    // into its own folder, so that it goes with the run's results: info, and
    // after it the line that says that the results are partial when the run
    // was stopped (StopNotice of LastRunRemarks). False as SaveRunText.
    bool SaveRunInfo(const std::string& info) const;
    void AcousticParameters_Axes() {}
    // Row (0 Sabine, 1 Eyring, 2 Millington, 3 scattering-weighted) of the
    // averaged absorption, NumBands values.
    const float* GetAverageAbsorption(unsigned int row) const { return AverageAbsorption[row & 3u]; }

private:
    PlaneIndex planeIndex;
    // The judgement of which spaces the current planes close in, made anew
    // when the planes changed since the last one (their corners, triangles
    // or normals; the planes themselves).
    std::shared_ptr<const RoomEnclosure> Enclosure() const;
    mutable std::shared_ptr<const RoomEnclosure> enclosure;
    mutable unsigned long long enclosureKey = 0;
    mutable std::mutex enclosureLock;
    // What the judgement tells of this room: which closed spaces are the
    // room (RoomSpaces), whether the room is closed and whether a source
    // stands in a closed space.
    struct RoomJudgement {
        std::shared_ptr<const RoomEnclosure> enclosure;
        std::vector<char> room;  // by closed space
        unsigned int sourceSpaces = 0;  // closed spaces that hold a source
        bool closed = false;
    };
    RoomJudgement Judge() const;
    // Where p stands by that judgement; `space` (when given) gets the
    // closed space it stands in, or RoomEnclosure::kOutside.
    Placement PlaceIn(const RoomJudgement& j, const TPoint3D& p, unsigned int* space = nullptr) const;
    // The two volumes of a closed room (see VolumeCheck). The last check is
    // kept, for the judgement and the points it was made from.
    VolumeCheck CheckVolume(const RoomJudgement& j) const;
    mutable std::weak_ptr<const RoomEnclosure> volumeCheckedOn;
    mutable std::vector<TPoint3D> volumeCheckedFrom;
    mutable VolumeCheck volumeChecked;
    mutable std::mutex volumeCheckLock;
    // Builds the plane index unless it is built for the current planes.
    const PlaneIndex& IndexedPlanes();
    unsigned int LostRaysAllocated = 0;  // records held by lostRays
    // The environment and simulation blocks of the room information (the
    // console summary adds the band count and a remark on the cluster order).
    void WriteSettingsInfo(FILE* f, bool summary) const;
    // The materials and plane-layer blocks of the room information.
    void WriteSceneInfo(FILE* f) const;
    // ---- end of ray directions, tracing geometry and statistics

    // ---- result matrix and simulation run
public:
    // One result per pair, indexed [receiver][source]; exists while
    // ResultsCreated is true.
    TResult*** spcresult = nullptr;
    unsigned int ResultRec = 0;  // receivers of the matrix
    unsigned int ResultSrc = 0;  // sources of the matrix

    // Lengthens the impulse response when the longest source-receiver
    // distance does not fit into it.
    void CheckRoom();
    // The longest source-receiver distance (and the pair, when asked).
    float LongestPairDistance(unsigned int* srcMax = nullptr, unsigned int* recMax = nullptr) const;
    // Whether the response is too short for that distance; seconds gets the
    // length that CheckRoom then gives it.
    bool ResponseTooShort(float dmax, float& seconds) const;
    // Builds the matrix for a run (room check, room constant, mean free path,
    // clustering order per pair) and opens every pair's ray (and hit) files
    // in the run's own folder (see RunFilePath). An earlier matrix is
    // released first. False, with a message and without a matrix, while a
    // worker is active, for a sample rate without band filters, for a run
    // too large for the memory (RunFitsInMemory) or for the disk
    // (RunFitsOnDisk), when the project folder cannot be written or when
    // memory runs out.
    bool CreateResults();
    // Builds the matrix for a replay of saved ray files (with the room check
    // of a run, so that the responses have the run's length); the saved ray
    // and hit files are left as they are.
    bool CreateResultsForRaysFiles();
    // Frees the matrix (after the worker has ended) and discards the files
    // of a run that were not saved (DiscardRunFiles).
    void ClearResults();
    // Whether the responses of every pair (at the current length, sample
    // rate, band and channel counts) fit into the memory available;
    // false with a message that names MAX_TIME and the memory they need.
    bool ResponsesFitInMemory() const;
    // Whether a run fits into the memory: its responses, then the whole
    // run (RunMemoryBytes); false with a message that names MAX_TIME, the
    // recording, the room's planes or the ray count, whichever needs the
    // memory, and the memory needed.
    bool RunFitsInMemory() const;
    // Bytes a run takes at its peak: the program with the project's planes,
    // the responses, and the larger of what its rays take (RayBytes) and
    // what its auralization takes (AudioBytes), which come one after the
    // other.
    double RunMemoryBytes() const;
    // Bytes that the rays of a run take at once: the directions of the
    // source of most rays and the early arrivals that the clustering keeps
    // for every pair (estimated from the receivers' size and the volume).
    double RayBytes() const;
    // Bytes that the program holds with the project loaded: its code and
    // libraries, and every plane with its triangles as loaded, indexed for
    // the tracer and placed in the room's enclosure.
    double ProgramBytes() const;
    // Bytes that the auralization takes at once (0 when it is off): one
    // pair's recording, its convolution per channel with the copy that is
    // written and the convolution's transforms; or a receiver's pair files
    // of every source read back with their mix.
    double AudioBytes() const;
    // Samples of the recording that source s is auralized with (MaxLength
    // for a source without one: it is auralized with an impulse).
    unsigned int RecordingSamples(unsigned int s) const;
    // Early arrivals that a ray brings to receiver r of source s, on
    // average (ArrivalsOf): the specular ones and, with diffuse
    // processing, the scattered ones.
    double EarlyArrivalsPerRay(unsigned int s, unsigned int r) const;
    // How far the rays of source s go: the volume they fill, the mean
    // free path between reflections (0 without planes), the legs a ray
    // lives (until its energy has fallen by STOP_DECAY, the response ends
    // or it has made the reflections allowed) and the way the response
    // reaches, m. With an artificial tail, limitedShare of the rays (nine
    // in ten) keep to the reflection limit and live limitedLegs; the
    // others live legs.
    struct RayReach {
        double volume = 0.0, freePath = 0.0, legs = 0.0, reach = 0.0;
        double limitedLegs = 0.0, limitedShare = 0.0;
    };
    RayReach RayReachOf(unsigned int s) const;
    // The clustering order of pair (s, r) as a run chooses it, with the
    // mean free path of ray.
    double PairClusterOrder(unsigned int s, unsigned int r, const RayReach& ray) const;
    // What a ray brings to a receiver on average: its specular arrivals
    // from the first reflection up to the reflection after the pair's
    // clustering order (early) and beyond it (late) -- the way it travels,
    // no further than the response reaches and than the ray lives, times
    // the receiver's chance to be met per metre (its cross-section over the
    // volume) -- and, with diffuse processing, one scattered arrival per
    // reflection, early up to the order and late beyond it.
    struct PairArrivals {
        double early = 0.0, late = 0.0, scatteredEarly = 0.0, scatteredLate = 0.0;
    };
    PairArrivals ArrivalsOf(unsigned int s, unsigned int r, const RayReach& ray) const;
    // The share of the planes' area from which receiver r can be seen: the
    // share of reflections that scatter towards it.
    double ScatterVisibility(unsigned int r) const;
    // The memory a run may take: MemoryLimit when set, else what the
    // system has available (not its total) with what the program holds
    // already (the estimates count that too).
    double MemoryForRun() const;
    // Bytes a run may take, 0: the memory available on the machine.
    double MemoryLimit = 0.0;
    // Bytes that the responses of a run take: per pair, per channel of its
    // receiver, NumBands late responses and the summed response (with an
    // impulse-response directivity also the per-sample arrival sums), and
    // the early responses of each pair under synthesis at once.
    double ResponseBytes() const;
    // Bytes that the files of a run take on the disk, from the arrivals of
    // ArrivalsOf: the ray files (early and late arrivals, the clusters of
    // early ones), the hit files, the responses with their tables, the
    // room information, records and report (with the lost-ray file of a
    // source that the room does not close in), the audio; and the
    // clustering's scratch folders, which lie under the cache folder.
    struct DiskNeed {
        double rayFiles = 0.0, hitFiles = 0.0, responses = 0.0, audio = 0.0, other = 0.0, scratch = 0.0;
        // What goes into the project folder.
        double Project() const { return rayFiles + hitFiles + responses + audio + other; }
        double Total() const { return Project() + scratch; }
    };
    DiskNeed DiskForRun() const;
    // Clusters that the specular early arrivals of `rays` rays make at pair
    // (s, r): about one per image of the source within their way.
    double EarlyClusters(unsigned int s, unsigned int r, const RayReach& ray, double rays) const;
    // Clusters that its scattered early arrivals make, given how many they
    // are.
    double ScatteredClusters(unsigned int s, unsigned int r, const RayReach& ray, double arrivals) const;
    // Bytes of a line of a ray file, and of a hit file, as the run writes
    // them.
    double RayLineBytes() const;
    double HitLineBytes() const;
    // Whether the file systems that hold the project folder and the cache
    // folder have the disk space the run needs free (DiskForRun, each need
    // counted where it goes); false with a message that names the folder,
    // the space needed and the space free. A file system whose free space
    // cannot be told refuses nothing.
    bool RunFitsOnDisk() const;
    // Bytes free on every file system, for tests; 0: what each has free.
    double DiskLimit = 0.0;
    // Message and false when a plane has no plane layer or its layer no
    // material: the tracer reflects on both.
    bool CheckPlaneMaterials() const;

    // Threads of a run, for the tracing and the pairs: 0 (the default)
    // takes ORVEX_THREADS, else every hardware thread; 1 does all the work on
    // the worker alone. The result files are the same for every count.
    unsigned int Threads = 0;
    unsigned int RunThreads() const;
    // The order the tracer takes each source's rays in: spread (the
    // default; see SpreadingOrder) or the set's own numbering, kept to
    // compare the two. A whole run's result files are the same in both.
    enum class RayOrder { Spread, Numbered };
    RayOrder TracingOrder = RayOrder::Spread;

    // Starts the worker: Simulate, then the per-pair processing. False, with
    // IsRunning left false, when there is no result matrix, a plane lacks its
    // material, a worker is still active or the thread cannot be created. A
    // worker that has ended is joined first.
    bool StartSimulation();
    // Interrupts the run: clears IsRunning and records the request, so the
    // worker's own re-setting of the flag cannot undo it. Returns at once.
    void StopSimulation();
    // A seam for tests: when set, called by the tracer after each ray with
    // its source and its place in the tracing order (0 for the first ray
    // traced), in that order whatever the thread count, just
    // before the run looks for a stop. A stop raised there ends the tracing
    // with that ray (with more threads, with the rays handed over with it).
    std::function<void(unsigned int S, unsigned int place)> RayEndHook;
    // Waits until the worker of the last StartSimulation has ended (at once
    // when there is none). The caller's thread only; never the worker's.
    void WaitSimulation();
    // True while a started worker has not yet been joined and has not ended.
    bool WorkerActive() const { return WorkerStarted && !WorkerEnded; }
    // How a run ended, for the program that started it.
    enum class RunOutcome {
        // Every ray was traced and every pair has its responses.
        Completed,
        // A stop ended the tracing early; every pair has the responses of
        // what was traced.
        StoppedWithResults,
        // A stop ended the per-pair step: the responses are not whole, and
        // nothing of the run is to be saved.
        StoppedWithoutResults,
        // The run failed (FailureReason says why, and ErrorMessage has told
        // it) or could not trace at all (no matrix, no source or receiver, a
        // plane without material): no pair holds responses, nothing of it is
        // to be saved.
        Failed,
    };
    // The outcome of the last run, read once its worker has ended (or once
    // RunInThisThread has returned).
    RunOutcome Outcome() const;
    // Why the last run failed; empty unless Outcome() is Failed.
    const std::string& FailureReason() const { return FailureText; }
    // The steps of a run on the calling thread: Simulate, then
    // CalculateResponses unless the tracing failed. Whatever either throws
    // ends the run as failed; nothing leaves. The worker runs this, the
    // viewer calls it itself. Returns Outcome().
    RunOutcome RunInThisThread();
    // True when the last run ended on a failure (Outcome() is Failed).
    // Cleared when a run starts.
    bool LastRunFailed() const { return RunFailed; }
    // The ray tracer: every ray of every source, every arrival recorded.
    void Simulate();
    // The per-pair step after tracing, on the worker: sets IsRunning again
    // unless a stop has come in that the tracer did not see, processes each
    // pair's direct sound with progress 50 to 100, ends early when
    // interrupted and clears IsRunning at the end (the finished signal).
    void ProcessPairs();
    // Sets IsRunning unless a stop request is pending that the run has not
    // yet acted on; returns the flag set.
    bool ResumeRunning();

private:
    unsigned int MatrixRows = 0;       // receivers and sources the matrix was built with
    unsigned int MatrixCols = 0;
    pthread_t thread{};
    bool WorkerStarted = false;
    std::atomic<bool> WorkerEnded{true};
    std::atomic<bool> RunFailed{false};
    std::string FailureText;                 // the first failure's reason of the run
    std::atomic<bool> TracingStopped{false}; // a stop ended the last tracing early
    std::mutex RunStateMutex;          // stop requests against the worker's re-sets
    unsigned int StopRequests = 0;     // under RunStateMutex
    unsigned int StopsHandled = 0;     // under RunStateMutex
    static void* staticEntryPoint(void* c);
    // Ends the run as failed: takes every pair's response back, clears
    // IsRunning and reports what went wrong. A run that has failed already
    // keeps its first reason.
    void FailRun(const char* what);
    // FailRun without a report, for a run whose reason has been told; false.
    bool RefuseRun(const char* reason);
    // A new run has no failure yet.
    void ClearFailure();
    // FailRun with the exception's text (memory that ran out said as such).
    void FailRun(const std::exception& e);
    // The tracer has seen a stop: it counts as handled.
    void AcknowledgeStop();
    TResultParam MakeResultParam() const;
    // The result of pair (receiver r, source s) for a run or a replay: the
    // source's ray count and the pair's own seed of the artificial tail.
    TResult* NewPairResult(const TResultParam& param, unsigned int r, unsigned int s) const;
    // An empty matrix for the room's counts (every entry null).
    void AllocateResults();
    // Frees whatever the matrix holds, also one whose filling was cut short.
    void ReleaseMatrix();
    // The end of a creation that ran out of memory: the matrix and the run's
    // files go, and the message says so. Returns false.
    bool CreationOutOfMemory();
    // ---- end of result matrix and simulation run

    // ---- auralization, response calculation and saving
public:
    // The per-pair step after tracing, on the worker: sets IsRunning again
    // (unless a stop is pending that the tracer did not see), then per pair
    // the direct sound, the clustering and the response synthesis with
    // progress 50 to 100; a stop ends the current pair at its next step,
    // without a response, and the phase with it. Clears IsRunning at the end
    // (the finished signal).
    void CalculateResponses();
    // True when a stop of the caller ended the last per-pair step before
    // every pair was done: the pairs without a response were not calculated.
    bool StoppedByCaller() const { return RunStopped.load(); }
    // Every pair's responses and parameters from its saved late ray file,
    // as the run that saved it computed them. Needs the ray files of a run
    // that finished with SAVE_LATE_RAYS on (the run records that in
    // "RAYS-INFO.txt"); otherwise, or when a pair's ray file is missing,
    // nothing is computed and false is returned with a message.
    bool CalculateResponsesFromRayFiles();
    // Waits for the worker, then writes the response text files and the
    // parameter tables (per pair, per receiver, over all) and, with
    // auralization on, the audio files. Only computed pairs are saved; a
    // combined table needs all of its pairs. Every file goes into the run's
    // own folder first (a replay gets one here) and the whole set replaces
    // the project folder's earlier results only once every file of the run,
    // its ray and hit files included, was written whole (WriteResults, then
    // CommitResults). With listDeathPlanes the planes that no ray hit are
    // reported before (ListDeathPlanes). When stillWanted is given and says
    // no before the set is put in place, the run's files go instead. False
    // when the results were not saved (a file not written whole, said with
    // the system's reason, or stillWanted said no): the project folder is
    // then as it was. A run without any response saves nothing and is true;
    // one whose responses a stop cut short saves nothing and is false.
    bool SaveResults(bool listDeathPlanes = false, const std::function<bool()>& stillWanted = nullptr);
    // The first step of SaveResults: every result file into the run's own
    // folder. False when a file of the run was not written whole: the run's
    // files are then gone and the project folder is as it was.
    // stillWanted, when given, is asked before each pair's files: once it
    // says no, the run's files go and false is returned.
    bool WriteResults(const std::function<bool()>& stillWanted = nullptr);
    // Reads every pair's response text file into the existing matrix, and
    // keeps the direct-sound lines of each pair's saved table. True when the
    // room has pairs and every pair's file was read whole (a missing, cut,
    // empty or non-numeric file is reported with its line).
    bool ReadResultFromFiles();
    // Recreates the matrix without touching the ray and hit files, reads
    // every pair's response text file and computes its parameters. -1 (with
    // "Results file could not be loaded!") without sources or receivers.
    // problems, when given, names each pair whose file could not be read
    // whole ("S001-R002.txt (source 1, receiver 2): why"); such a pair holds
    // no response.
    int LoadResults(std::vector<std::string>* problems = nullptr);
    // True when every pair's response text file exists.
    bool CheckSavedResults() const;
    // The pairs whose response text file does not exist, named as
    // LoadResults names them.
    std::vector<std::string> MissingSavedResults() const;
    // Reports the planes that no ray hit; with writeReport also in
    // "report.txt" when there are any (RunFilePath: with the files of a
    // pending run). False when the report was not written whole.
    bool ListDeathPlanes(bool writeReport = true);
    // Pair audio "S%.3d-R%.3d.wav" (peak 1) and receiver mixes "SALL-R%.3d.wav".
    // False when a file was not written whole.
    bool Auralization();
    // Response WAV files "S%.3d-R%.3d-IR.wav", one gain for all; false
    // when a file was not written whole.
    bool SaveImpRespWAV();
    // The matrix for a replay of saved responses: like CreateResults, but
    // without the mean-free-path estimate and without creating (and so
    // emptying) the pairs' ray and hit files.
    bool CreateResultsForReplay();
    // Path in the project folder of the pair's file "<prefix>-S001-R001<tail>"
    // ("S001-R001<tail>" with an empty prefix); see PairFileName.
    std::string PairFile(const char* prefix, unsigned int S, unsigned int R, const char* tail) const;

private:
    // The matrix exists and matches the room's source and receiver counts.
    bool MatrixReady() const;
    // MatrixReady, or false after saying that the matrix was not made.
    bool RequireMatrix() const;
    // The room has a source and a receiver, or false after saying which is
    // missing (receivers first).
    bool RequirePairs() const;
    // Runs work on every pair, sources first, as the phase after the
    // tracing (progress from 50 to 100 %); work returns false when a stop
    // cut the pair short. A stop ends the phase after the current pair
    // (unless that pair was the last and finished) and is told on standard
    // output. A failure (an exception) of a pair's work ends the run as
    // failed. The run flag is cleared at the end. True when every pair was
    // worked. With more than one run thread the pairs are worked on at once,
    // their text printed whole and in pair order; a stop cuts every pair
    // under way short.
    bool ProcessEveryPair(const std::function<bool(TResult&)>& work);
    std::atomic<bool> RunStopped{false};
    // Both return the number of pairs that finished.
    unsigned int ProcessPairsInTurn(const std::function<bool(TResult&)>& work);
    unsigned int ProcessPairsInParallel(const std::function<bool(TResult&)>& work, unsigned int threads);
    // Progress after pair k (in pair order) when it finished; false when
    // the phase ends there (the pair was cut short, or a stop came before
    // the last pair).
    bool PairDone(unsigned int k, bool finished);
    // "RAYS-INFO.txt" in the project folder: what a finished run that saved
    // its late rays decided per pair (clustering order, direct rays) and per
    // source (traced rays), which its ray files do not hold.
    std::string RayRecordFile() const;
    void WriteRayRecord();
    bool ReceiverReady(unsigned int R) const;
    // Path of a receiver's result file (format takes the 1-based receiver
    // number) and of a pair's, where the run writes them (RunFilePath).
    std::string ReceiverFile(const char* format, unsigned int R) const;
    std::string RunPairFile(const char* prefix, unsigned int S, unsigned int R, const char* tail) const;
    // ---- end of auralization, response calculation and saving

    // ---- the files of a run and the record of saved results
public:
    // Where saved results in the project folder come from, as the record
    // that SaveResults writes beside them ("RESULTS-INFO.txt") tells.
    enum class ResultsOrigin {
        Unknown,      // no record (results of an older version) or none readable
        ThisProject,  // this project file, with its source and receiver counts
        OtherProject  // another project file, or this one with other counts
    };
    // The origin of the saved results; `maker` gets, for OtherProject, which
    // project made them (", with 2 sources and 3 receivers" when only the
    // counts differ).
    ResultsOrigin SavedResultsOrigin(std::string* maker = nullptr) const;
    // The project file that the record of the saved results names, or
    // nothing without a readable record.
    std::string SavedResultsProject() const;

    // What results are computed from: a hash (hex) of each part of the loaded
    // room that changes them, in the order of FingerprintParts.
    static constexpr int kFingerprintParts = 6;
    static const char* const FingerprintParts[kFingerprintParts];
    using Fingerprint = std::array<std::string, kFingerprintParts>;
    Fingerprint ResultFingerprint() const;
    static std::string FingerprintText(const Fingerprint& print);
    static bool ParseFingerprint(const std::string& text, Fingerprint& print);
    // The parts (FingerprintParts) in which the room now differs from the
    // fingerprint `print` (FingerprintText) taken of it earlier: what changed
    // the results computed then. False when print is no fingerprint.
    bool ChangesSince(const std::string& print, std::vector<std::string>& changed) const;
    // What the run that computed a set of results saw, which the results
    // carry as remarks: the rays it traced of those it was to trace (fewer
    // when a stop ended its tracing), how many of them left the room, and
    // whether the volume from polygons could be trusted (a room that is not
    // closed). Unknown for a record written before they were kept.
    struct RunRemarks {
        bool known = false;
        unsigned long long traced = 0, planned = 0, lost = 0;
        bool volumeTrusted = true;
        // Why the volume could not be trusted, as the run told it (the room
        // is not closed, or its volume disagrees with the air measured);
        // empty when unknown.
        std::string volumeNotice;
        // What the rays traced are made of: the rays aimed at the receivers
        // and, per source traced, the count of its ray pattern. No patterns
        // when that is unknown (a record written before it was kept).
        unsigned long long aimed = 0;
        std::vector<unsigned int> patterns;
        // The run was stopped: its results are those of part of its rays.
        bool Stopped() const { return known && traced < planned; }
    };
    // The remarks of the room's last run (for the record of its results).
    RunRemarks LastRunRemarks() const;
    // The remarks for the user, a line each ending in "\n", the stop first;
    // none for a run without remarks or remarks unknown. The same words for
    // the run that has just ended and for the remarks its record keeps.
    static std::vector<std::string> RemarkLines(const RunRemarks& remarks);
    // Of a whole run, the rays of the ray patterns and those aimed at the
    // receivers, as the leak line tells them ("" when unknown or stopped).
    static std::string TracedRaysMade(const RunRemarks& remarks);
    // The line that says that the results are partial, or nothing.
    static std::string StopNotice(const RunRemarks& remarks);
    // The line that the tables of a stopped run write after their values;
    // nothing for another run.
    static std::string StopTableLine(const RunRemarks& remarks);
    // The remarks of the results about to be saved: the last run's, or
    // those of the saved results that a replay computes again.
    RunRemarks SavedRemarks() const;
    // Tells every pair the rays of its source that the run of `remarks`
    // launched and traced (see TResult::SetTracedRays): a stop ended the
    // tracing within one source; those before it were traced whole, those
    // after it not at all. Nothing when the run was not stopped or its
    // count of rays is not that of the room's sources.
    void ShareTracedRays(const RunRemarks& remarks);
    // The saved results' record as far as it goes beyond the origin: when
    // they were computed and from what; sizes of the ray files they were
    // computed with ("S001-R001" -> late, early). Empty computed and
    // fingerprint for a record without them (an older version's).
    struct ResultRecord {
        std::string computed;  // "2026-12-15 05:40:12 UTC"
        std::string fingerprint;
        RunRemarks remarks;
        std::vector<std::pair<std::string, std::pair<unsigned long long, unsigned long long>>> rayFiles;
        // What the set holds, where the record says it (checked; an older
        // version's record does not): whether the run saved its late rays
        // (with "RAYS-INFO.txt"), each pair's count of direct rays (sources
        // first) and the checksum (FileChecksum.h) of every file a replay
        // reads, by name: ray files, responses, pair tables, "RAYS-INFO.txt".
        bool checked = false;
        bool lateRaysSaved = false;
        std::vector<unsigned> directRays;
        std::map<std::string, std::string> checksums;
    };
    // False without a readable record.
    bool ReadResultRecord(ResultRecord& record) const;
    // How the record of the saved results reads. Every line is checked
    // whole (a number is taken only when writing it gives the line again);
    // a file cut within a line, with a line too many or too few, or with a
    // line of another form is unreadable.
    enum class RecordState {
        Missing,     // no record in the project folder
        Unreadable,  // a file that is not a whole record (why says what is wrong)
        Older,       // exactly the three lines of an older version: project and counts only
        // Project, counts, time, fingerprint, (the run's remarks,) and the ray
        // files' sizes of every pair, as an older version wrote them: no
        // checksums, nor whether the late rays were saved.
        WithoutChecksums,
        Whole        // all of the above, whether the late rays were saved, the direct rays and the checksums
    };
    // The state of the project folder's record; why (when given) says why it
    // is missing or unreadable.
    RecordState SavedRecordState(std::string* why = nullptr) const;
    // Path of the record in the project folder.
    std::string ResultRecordFile() const;
    // For saved results of this project with a fingerprint: the parts of the
    // project that changed since they were computed (none: they are
    // current), and when they were computed. False for results without a
    // fingerprint or of another project.
    bool SavedResultsChanges(std::vector<std::string>& changed, std::string& computed) const;
    // Source and receiver lines that the loader refused ("line 12 of
    // x.txt"): their elements are missing, so the elements after them would
    // take their numbers. A room with any does not run or replay until it is
    // saved (the saved file then numbers its elements as the room does).
    std::vector<std::string> RefusedElementLines;
    bool RefuseRenumberedElements() const;
    // Loads "LostRays.txt" of the project folder (LoadLostRaysTxt) when the
    // folder's results are this project's or there are none; otherwise
    // empties the lost-ray table and gives the reason in why. False then.
    bool LoadOwnLostRays(std::string& why);
    // Path of a file that the run writes while it goes on (ray, hit and
    // lost-ray files, the ray files' record): in the run's own folder inside
    // the project folder until the run's results are saved, in the project
    // folder afterwards (and when no run is pending).
    std::string RunFilePath(const std::string& name) const;
    // Removes the files of the last run when they are not to be saved (a
    // stopped or failed run): the project folder stays as it was before the
    // run, unless the run's own folder cannot be removed (a folder made
    // read-only since the run began): that folder is then told, and kept in
    // LeftRunFolder. Waits for the worker first. Nothing when no run's files
    // are pending.
    void DiscardRunFiles();
    // The run's own folder that the last run or replay could not remove, ""
    // when it removed it (or had none); the next run in the project folder
    // removes it where it can.
    const std::string& LeftRunFolder() const { return LeftFolder; }
    // What the user is asked to do of LeftRunFolder ("The run's working
    // folder ... could not be removed (why): remove it. ..."), "" without one.
    std::string LeftRunFolderNotice() const;
    // For the messages of a run or replay whose files were discarded: "the
    // project folder is as it was", or, when its own folder could not be
    // removed, that this folder was left and is to be removed.
    std::string ProjectFolderAfterDiscard() const;
    // A new run begins: nothing is said of an earlier run's folder.
    void ForgetLeftRunFolder() {
        LeftFolder.clear();
        LeftFolderWhy.clear();
        CommitBroken = false;
    }
    // Closes every pair's ray and hit files; they stay where they are (in
    // the run's own folder until the results are saved).
    void CloseRunFiles();
    // The second step of SaveResults: the run's files take the places of
    // the earlier results in the project folder; after a run (not a replay)
    // every earlier result file goes, also those this run has no file for.
    // Nothing changes, and false is returned with a message, when a file
    // cannot take its place (a folder stands there). True without a
    // pending run.
    // At every moment of it, a kill or a power loss included, the folder
    // holds the whole earlier set with its record, or no record, or the
    // whole new set with its record and nothing else: the run's files are
    // synced; the earlier record goes; the new files take their places by
    // rename; the earlier files that the new set has no file of their name
    // for go (after a run); the new record comes last; then the run's folder.
    bool CommitResults();
    // A seam for tests: when set, called before each step of CommitResults
    // that changes the project folder, with the step's number (from 0) and
    // what it does ("remove RESULTS-INFO.txt", "rename S001-R001.txt", ...).
    // False stops the commit there as a kill would: nothing more is done,
    // the run's folder stays (unlocked) for the next run to remove, and
    // CommitResults returns false.
    std::function<bool(unsigned step, const std::string& what)> CommitStepHook;
    // The name that marks a run's own folder inside a project folder.
    static const char* RunFolderPrefix();

private:
    std::string RunFolder;  // the pending run's own folder, "" when none
    int RunFolderLock = -1;  // the open run folder, locked while the run goes on
    std::string LeftFolder, LeftFolderWhy;  // see LeftRunFolder
    // The last commit failed after the earlier record went: the project
    // folder holds no record of its results.
    bool CommitBroken = false;
    // Removes the run's own folder and lets its lock go; when it cannot be
    // removed whole, keeps it in LeftFolder and tells it.
    void RemoveRunFolder();
    bool RunReplacesAll = false;  // the pending run is a run, not a replay
    // A file that the worker writes for the run (lost rays, the ray files'
    // record) was not written whole; said when it happened.
    std::atomic<bool> RunWriteFailed{false};
    // A write to a file of the run failed (a full disk): the run stops at
    // its next ray or pair (StopForWriting) and fails (FailForWriting).
    std::atomic<bool> WriteStop{false};
    std::mutex WriteStopMutex;
    std::string WriteStopFile, WriteStopWhy;  // the first such file, under WriteStopMutex
    void StopForWriting(const std::string& file, const std::string& why);
    // Notes a pair's file that could not be written, when there is one.
    void StopForWriting(const TResult& pair);
    // The start of a phase of the run: no write has failed in it yet.
    void ClearWriteStop();
    // When a write failed: says which file and why, and ends the run as
    // failed (nothing of it is saved). Returns whether it did.
    bool FailForWriting();
    // Makes the run's own folder, after removing the folders of runs that
    // ended without cleaning up (their locks are free); false with a message
    // when the project folder cannot be written. wholeRun: a run, whose
    // results replace all earlier ones; else a replay's rewritten files.
    bool OpenRunFolder(bool wholeRun = true);
    // Closes the run's files and tells whether each was written whole.
    bool RunFilesWhole();
    // The record of the project (name and counts) that the saved results
    // belong to, with ResultStamp when it has one; false when it was not
    // written whole.
    bool WriteResultRecord() const;
    // When and from what the results about to be saved were computed: set
    // when a run's results are made (the room as the run uses it), taken
    // over from the saved record by a replay. Empty: none (an older record).
    ResultRecord ResultStamp;
    bool ResultStampOfRun = false;  // the ray files' sizes are measured when saved
    // Sets them for a run that starts now from the room as it is.
    void StampRunResults();
    // Sets them from the record of this project's saved results (a replay).
    void TakeOverResultStamp();
    // The checksum of the ray files' record that the run wrote ("" when it
    // wrote none: it did not save its late rays, or did not finish).
    std::string RayRecordChecksum;
    // What the results about to be saved hold (see ResultRecord), for the
    // record: a run's from its pairs and its ray files' record; a replay's
    // from the record it took over, with the checksums of the files it
    // wrote anew. Unchecked when the replayed record has none.
    ResultRecord SavedSetChecks() const;
    // Writes them after the ray files' sizes.
    static void WriteRecordChecks(FILE* f, const ResultRecord& checks, unsigned sources, unsigned receivers);
    // For a replay: why the file `name` of the project folder, read with
    // the given checksum ("" when it could not be read whole), is not a file
    // of the saved results as their record `saved` says; "" when it is, or
    // when the record holds no checksums.
    std::string RecordedFileMismatch(const ResultRecord& saved, const std::string& name,
                                     const std::string& checksum) const;
    // ---- end of the files of a run and the record of saved results

    // ---- tracer variants
public:
    // Mirror images of receiver RecIndex in every subset of the planes:
    // image k is reflected, in increasing plane index, in each plane i whose
    // bit (NumPlanes - 1 - i) of k is set. The caller owns the list (delete[]).
    // Returns 2^NumPlanes; 0 and a null list, with a message, for an unknown
    // receiver or more planes than the count can hold.
    int CreateImageList(unsigned int RecIndex, TPoint3D*& ImageList);
    // Fills every pair with a statistical exponential decay (one noise-
    // modulated arrival per sample from the direct-sound delay on), always
    // into the late responses.
    void SimulateDecay();
    // The ray tracer in which a receiver missed by a leg that starts beyond
    // the pair's MaxProbDistance still receives it as a plane wave.
    void SimulateWithPlaneWave();
    // One modal ray per plane (along its reversed normal, then through the
    // receiver's foot on it); late arrivals only. Nothing unless ModalFlag.
    void SimulateModes();

private:
    // Tracer shared by Simulate and SimulateWithPlaneWave, in its steps
    // (TRoomSimulate.cpp): one source's ray set, the per-ray work set and
    // the tracer's rules for the shared leg loop (RayLegs.h).
    struct SourceLaunch;
    struct RayWork;
    struct TracerRules;
    struct RayEnd;
    struct ArrivalLog;
    struct TraceProgress;
    struct TraceWindow;
    void Trace(bool planeWave);
    // The run's rays (spans of the sources' places, in the order of
    // InterleavedSpans) one after the other on the worker.
    void TraceInTurn(RayWork& w, const std::vector<SourceLaunch>& launches, const std::vector<RaySpan>& spans,
                     bool planeWave, TraceProgress& progress);
    // Rays of the spread order traced together on one thread, in the order
    // of their numbers: neighbours on the sphere, one after the other, travel
    // alike and find the tracer's memory and the processor's guesses warm.
    // Fewer where their arrivals would hold more than kWindowArrivals entries
    // of the log (with diffuse processing, a ray brings many); the log has
    // room for twice as many.
    static constexpr size_t kWindowRays = 16384;
    static constexpr size_t kWindowArrivals = 32768;
    // On several threads, each thread's share of a run is cut into at least
    // as many windows (the last windows keep every thread busy).
    static constexpr size_t kWindowsPerThread = 4;
    // The same in the spread order, in windows of consecutive spans: each
    // window's rays traced in the order of their numbers into the work
    // set's log, then handed to the pairs and ended in the spread order,
    // so that the pairs sum their arrivals as if traced in that order. A
    // stop ends the window's tracing and its hand-over at the first ray not
    // traced.
    void TraceInWindows(RayWork& w, const std::vector<SourceLaunch>& launches, const std::vector<RaySpan>& spans,
                        bool planeWave, TraceProgress& progress);
    // Entry k of a log (of rays of source S) into its pair.
    void DeliverLogged(ArrivalLog& log, size_t k, unsigned int S);
    // Sorts entries by key, equal keys in the order given (other: scratch).
    static void SortByKey(std::vector<std::pair<uint64_t, unsigned int>>& keyed,
                          std::vector<std::pair<uint64_t, unsigned int>>& other);
    // The run's spans on every thread of the pool, each span's arrivals kept
    // in its thread's log and handed to the pairs in span order; the spread
    // order's in windows (as TraceInWindows), one a thread at a time.
    void TraceInParallel(TThreadPool& pool, std::vector<std::unique_ptr<RayWork>>& works,
                         const std::vector<SourceLaunch>& launches, const std::vector<RaySpan>& spans,
                         bool planeWave, TraceProgress& progress);
    // Traces the ray at `place` in the tracing order of the launch's source
    // S, its number RAY (SourceLaunch::RayAt), in the work set.
    RayEnd TraceRay(RayWork& w, unsigned int S, const SourceLaunch& launch, bool planeWave, unsigned int place,
                    unsigned int RAY, float D);
    // What the run keeps after a ray of source S (lost-ray file, mean free
    // path, progress, the stop, which it acts on only when mayStop); false
    // when the run has been stopped.
    bool EndRay(TraceProgress& progress, unsigned int S, const RayEnd& end, bool mayStop);
    // Progress of the tracing, 0 to 50: done of the total rays of source S
    // of `sources`, every source counting alike. Shared by the tracers.
    static float TracingPercentage(unsigned int S, unsigned int sources, unsigned int done, unsigned int total);
    // Hands a log's arrivals (of the rays of the span `turn` of source S) to
    // the pairs and ends its rays, in ray order; false when the run is
    // dropped for a stop (or the hand-overs were aborted): nothing of it
    // reaches a pair. Each receiver's pairs and the bookkeeping take the
    // spans in turn order. A stop drops no span of the first round (the
    // first span of every source).
    bool HandOver(ArrivalLog& log, unsigned int S, TraceProgress& progress, unsigned long turn,
                  std::vector<TOrderedTurns>& pairTurns, TOrderedTurns& endTurns);
    // The same for a window of the spread order (its turn), in the spread
    // order: its rays ended first, up to the first at which a stop is seen,
    // then the arrivals of those rays handed to the pairs.
    bool HandOverWindow(ArrivalLog& log, const TraceWindow& window, TraceProgress& progress, unsigned long turn,
                        std::vector<TOrderedTurns>& pairTurns, TOrderedTurns& endTurns);
    // The start of a run: its checks and messages; false when nothing is traced.
    bool PrepareTrace();
    // Ray count, direction tables and launch energies of source S; the
    // direction tables of `same` (null: its own) when it has the same count.
    void LaunchSource(unsigned int S, SourceLaunch& launch, const SourceLaunch* same);
    // The distinct unit directions from source S to the receivers (its
    // aimed rays) into aimed (NumReceivers entries); their count.
    unsigned int AimDirections(unsigned int S, TVector* aimed) const;
    // Per source, the rays a run traces from it: its geodesic set and its
    // aimed rays.
    std::vector<unsigned long long> SourceRayCounts() const;
    // Starts the ray traced at `place` of the work set's source w.S (see
    // SourceLaunch::RayAt); false for a geodesic ray that an aimed ray
    // already takes (not traced).
    bool LaunchRay(RayWork& w, const SourceLaunch& launch, unsigned int place, unsigned int RAY) const;
    // Which receivers the leg from the ray's position passes.
    void ReceiveLeg(RayWork& w, bool planeWave) const;
    // The specular arrivals of a leg that ends on plane P (-1: none) at distance.
    void RecordLeg(RayWork& w, const SourceLaunch& launch, unsigned int n, int P, double distance);
    // Reflection on plane P and, with diffuse processing, its scattered
    // arrivals; the ray came to hit from `from` through the room.
    void ReflectRay(RayWork& w, unsigned int P, const TPoint3D& hit, unsigned int n, const TPoint3D& from);
    // One arrival of order `order` at receiver R into its pair: the direct
    // sound, the early ray file or the late part; lateHitLine adds a line to
    // the late hit file (with hit files on).
    void RecordArrival(RayWork& w, TRay& arrival, unsigned int R, unsigned int order, bool direct, bool lateHitLine);
    void DeliverArrival(unsigned int S, TRay& arrival, unsigned int R, unsigned int order, bool direct, bool lateHitLine,
                        const unsigned* layerHits, int layers, float cosProduct);
    // Adds per-plane counts of planes met to the planes' hit counters.
    void CountPlaneHits(const std::vector<unsigned>& counts);
    // ---- end of tracer variants
};

#endif
