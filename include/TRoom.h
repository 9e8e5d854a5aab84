#ifndef ORVEX_TROOM_H
#define ORVEX_TROOM_H

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>

#include "TDirectivity.h"
#include "TLayer.h"
#include "TLinearSource.h"
#include "TMaterial.h"
#include "TPlane.h"
#include "TPoint3D.h"
#include "TReceiver.h"
#include "TSource.h"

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

    TRoom();
    TRoom(const TRoom&) = delete;
    TRoom& operator=(const TRoom&) = delete;
    ~TRoom();
    // Frees materials, source layers, plane layers, planes, sources and
    // receivers before a fatal exit while reading a configuration file.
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
    void AssociateMaterialToLayer(const char* materialName, const char* layer);
    void AssociateMaterialToLayer(int materialIndex, int layer);

    void PrintSourceLayers() const;
    void PrintReceiverLayers() const;
    void PrintDirectivities() const;
    void gravatriangulos(const char* file) const;

    // ------------------------------------------------------------ settings
    float GetMaxTime() const;
    float SetMaxTime(float t);
    unsigned int SetNumRays(unsigned int n);
    unsigned int GetNumRays();
    void SetProjectFolder(const char* folder) { ProjectFolder = folder ? folder : ""; }
    void SetProjectName(const char* name) { ProjectName = name ? name : ""; }

    // ------------------------------------------------------------ configuration file
    // Every reader opens the file itself and reads its own sections; a file
    // that cannot be opened, and the errors named by each reader, end the
    // process with exit code 1 (the room is consistent at that point).
    int Busca(FILE* fid, const char* tag);
    int GetNumberOfItens(FILE* fid, const char* section);
    int CheckNumberOfParams(FILE* fid, const char* tag, int NParam, bool msgFlag);
    float getDataTag(const char* VarName, const char* section, FILE* fid);

    void EnviromentSetupTXT(const char* file);
    void AddMaterialsTxt(const char* file);
    void ReadPlaneLayersTxt(const char* file);
    void AddPlaneLayersTxt(const char* file);
    void ReadColorLayers(const char* file);
    void AssociatePlaneLayersTxT(const char* file);
    void ReadPlanesTxt(const char* file);
    void AddPlanesTxT(const char* file);
    void ReadPlanesTxtFrontBack(const char* file);
    void AddDirectivitiesTxt(const char* file);
    void AddSourceLayersTxt(const char* file);
    void AddSourcesTxt(const char* file);
    void AddReceiverLayersTxt(const char* file);
    void AddReceiversTxt(const char* file);
    // PathSetup, settings, materials, plane layers, association, planes,
    // source layers, sources, receiver layers (unless withReceiverLayers is
    // false, as for a run whose receiver layers were loaded beforehand) and
    // receivers.
    void LoadFromTxtFile(const char* file, bool withReceiverLayers = true);

    // ------------------------------------------------------------ saving, paths, clean-up
    void PathSetup(const char* ConfigFile);
    bool SaveRoom(const char* file);
    float SaveSetup(const char* file);
    void SaveSourceLayers(const char* file);
    void SaveSources(const char* file);
    void SaveReceiverLayers(const char* file);
    void SaveReceivers(const char* file);
    void SaveMaterials(const char* file);
    void SavePlaneLayers(const char* file);
    void SavePlanes(const char* file);
    void WriteDefaultSetup(const char* file, SetupTemplate variant = SetupTemplate::Console);
    void WriteDefaultSections(const char* file, SetupTemplate variant = SetupTemplate::Console);
    void CleanResultFiles();
    void CleanRayFiles();
    void CleanHitFiles();

private:
    void AllocateAbsorption();
    void DeleteAbsorption();
    // Index of the table entry for name, adding the entry when it is missing.
    int ResolveDirectivity(const char* name);
    TDirectivity* DirectivityFor(TDirectivity* held);
    void RenumberSources();
    void RenumberReceivers();
    [[noreturn]] void FatalExit(bool release);
    void OpenConfig(const char* file, ConfigText& text);
    // Reads the file (ending the process when it cannot be opened); true
    // when the section has lines.
    bool ReadSection(const char* file, const char* section, ConfigText& text, size_t& first, size_t& count);
    bool ReadPlaneLines(const ConfigText& text, TPlane**& planes, unsigned int& n, unsigned int* usedCount);
};

#endif
