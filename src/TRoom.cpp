// The room object: construction, the scene collections and their links.
#include "TRoom.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "util.h"

namespace {

// Deletes each element and the array, then sets the pointer to null and the count to 0; with n = 0
// and a null array it only resets them.
template <class T>
void FreeArray(T**& arr, unsigned int& n) {
    for (unsigned int i = 0; i < n; i++) delete arr[i];
    delete[] arr;
    arr = nullptr;
    n = 0;
}

// Appends m elements, taking ownership of them.
template <class T>
void AppendOwned(T**& arr, unsigned int& n, T** items, unsigned int m) {
    // Takes the elements, not the items array, which the caller still frees; m = 0 leaves the
    // collection untouched.
    if (m == 0) return;
    T** next = new T*[n + m];
    for (unsigned int i = 0; i < n; i++) next[i] = arr[i];
    for (unsigned int i = 0; i < m; i++) next[n + i] = items[i];
    delete[] arr;
    arr = next;
    n += m;
}

// The copy is made with T's pointer-taking constructor and then appended.
template <class T>
void AppendCopy(T**& arr, unsigned int& n, const T* item) {
    T* copy = new T(item);
    AppendOwned(arr, n, &copy, 1);
}

// Destroys element i and closes the gap.
template <class T>
void RemoveAt(T**& arr, unsigned int& n, unsigned int i) {
    // i must be below n; callers check. The array is not shrunk: the stale last slot is only
    // released when the count reaches 0.
    delete arr[i];
    for (unsigned int k = i + 1; k < n; k++) arr[k - 1] = arr[k];
    n--;
    if (n == 0) {
        delete[] arr;
        arr = nullptr;
    }
}

// Replaces the collection by copies of the n given elements (n = 0: unchanged).
template <class T>
void ReplaceByCopies(T**& arr, unsigned int& count, T** items, unsigned int n) {
    // Copies are made before the old elements are freed, so items may point at the collection's
    // own elements.
    if (n == 0) return;
    T** next = new T*[n];
    for (unsigned int i = 0; i < n; i++) next[i] = new T(items[i]);
    FreeArray(arr, count);
    arr = next;
    count = n;
}

bool SameName(const char* a, const char* b) { return strcmp(a, b) == 0; }

// Removes layer index unless an element still uses it ("Layer %s is in use
// by <kind> %d"); the elements above it move down one index. An index out of
// range changes nothing and counts as done.
template <class Layer, class Element>
bool DeleteUnusedLayer(Layer**& layers, unsigned int& numLayers, Element** elements, unsigned int numElements,
                       int index, const char* kind) {
    // A negative index casts to a large unsigned value and falls out of range: -1 returns true and
    // changes nothing.
    if ((unsigned int)index >= numLayers) return true;
    for (unsigned int e = 0; e < numElements; e++)
        if (elements[e]->LayerID == index) {
            ErrorMessage("Layer %s is in use by %s %d", layers[index]->GetLayerName(), kind, (int)e + 1);
            return false;
        }
    RemoveAt(layers, numLayers, (unsigned int)index);
    // Removing layer 1 of 3 moves an element on layer 2 to layer 1.
    for (unsigned int e = 0; e < numElements; e++)
        if (elements[e]->LayerID > index) elements[e]->LayerID--;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- construction
TRoom::TRoom()
    : Rho(1.2041f), BaseSize(2047), AverageAbsorption{nullptr, nullptr, nullptr, nullptr}, NumRays(0),
      IsRunning(false), PercentageStatus(0.0f), NumPlanes(0), plane(nullptr), NumSources(0), source(nullptr),
      NumLinearSources(0), linsrc(nullptr), NumReceivers(0), receiver(nullptr), NumPlaneLayers(0),
      planeLayer(nullptr), NumSourceLayers(0), sourceLayer(nullptr), NumReceiverLayers(0), receiverLayer(nullptr),
      NumMaterials(0), material(nullptr), NumDirectivities(0), directivity(nullptr), NumBands(9), FSample(44100.0f),
      MaxLength(44100), StopDecay(-60.0f), VSound(343.0f), AirAbs(nullptr), Temperature(25.0), Humidity(40.0),
      Pressure(1.0), ResultsCreated(false), AverageAbsorptionCreated(false), AirAbsorptionFlag(1),
      AuralizationFlag(false), ArtificialTailFlag(false), ModalFlag(false), HitFilesFlag(0), PressureFilesFlag(0),
      SaveLateRaysFlag(0), SaveDiffuseRaysFlag(0), DiffuseProcessing(0), SaveLostRays(1), MaxRayTracReflections(-1),
      ClusterOrderGlobal(0), ForceVolumeFlag(0), Volume(0.0), T60{nullptr, nullptr, nullptr, nullptr},
      RoomConstant(nullptr), ProjectFolder("."), ProjectName("Untitled.txt") {
    // Runs after the initializers, so the arrays get NumBands = 9 entries.
    AllocateAbsorption();
}

TRoom::~TRoom() {
    // A worker still running reads the scene and writes the results.
    WaitSimulation();
    printf("absorption ...");
    DeleteAbsorption();
    printf("done.\n");
    printf("results ...");
    ClearResults();
    printf("done.\n");
    printf("receivers ...");
    DeleteReceivers();
    printf("done.\n");
    printf("sources ...");
    DeleteSources();
    printf("done.\n");
    printf("directivities ...");
    DeleteDirectivities();
    printf("done.\n");
    printf("planes ...");
    DeletePlanes();
    printf("done.\n");
    printf("planelayers ...");
    DeletePlaneLayers();
    printf("done.\n");
    printf("sourcelayers ...");
    DeleteSourceLayers();
    printf("done.\n");
    printf("materials ...");
    DeleteMaterials();
    printf("done.\n");
    printf("lost rays ...");
    DeleteLostRays();
    printf("done.\n");
    DeleteReceiverLayers();
    // Only the array is released; elements of linsrc are not deleted here.
    delete[] linsrc;
    linsrc = nullptr;
    NumLinearSources = 0;
    ResultsCreated = false;
}

// Clears results, refused lines, materials, source and plane layers, planes, sources and
// receivers; directivities, receiver layers and absorption arrays remain.
void TRoom::LiberaMemoria() {
    ClearResults();
    RefusedElementLines.clear();
    DeleteMaterials();
    DeleteSourceLayers();
    DeletePlaneLayers();
    DeletePlanes();
    DeleteSources();
    DeleteReceivers();
}

// Frees any previous arrays, then makes zero-filled arrays of NumBands; must be called again
// whenever NumBands changes.
void TRoom::AllocateAbsorption() {
    DeleteAbsorption();
    for (int r = 0; r < 4; r++) {
        AverageAbsorption[r] = new float[NumBands]();
        T60[r] = new float[NumBands]();
    }
    AirAbs = new double[NumBands]();
    RoomConstant = new float[NumBands]();
    AverageAbsorptionCreated = true;
}

void TRoom::DeleteAbsorption() {
    // The flag guards against a double free when nothing was allocated.
    if (!AverageAbsorptionCreated) return;
    for (int r = 0; r < 4; r++) {
        delete[] AverageAbsorption[r];
        delete[] T60[r];
        AverageAbsorption[r] = T60[r] = nullptr;
    }
    delete[] AirAbs;
    delete[] RoomConstant;
    AirAbs = nullptr;
    RoomConstant = nullptr;
    AverageAbsorptionCreated = false;
}

// ---------------------------------------------------------------- planes
void TRoom::AddPlane(const TPlane* pl) {
    // The plane index is cleared on every change to the planes so it is rebuilt before use.
    planeIndex.Clear();
    TPlane* copy = new TPlane(pl);
    AppendOwned(plane, NumPlanes, &copy, 1);
}

// An out-of-range index only clears the plane index.
void TRoom::DelPlane(int index) {
    planeIndex.Clear();
    if ((unsigned int)index < NumPlanes) RemoveAt(plane, NumPlanes, (unsigned int)index);
}

// n = 0 leaves the planes and the plane index unchanged; otherwise copies are made before the old
// planes are deleted.
void TRoom::CreatePlanes(TPlane** pl, unsigned int n) {
    if (n == 0) return;
    TPlane** next = new TPlane*[n];
    for (unsigned int i = 0; i < n; i++) next[i] = new TPlane(pl[i]);
    DeletePlanes();
    plane = next;
    NumPlanes = n;
}

void TRoom::DeletePlanes() {
    planeIndex.Clear();
    FreeArray(plane, NumPlanes);
}

// ---------------------------------------------------------------- sources
void TRoom::RenumberSources() {
    // IDs and names follow position: after deleting the first of three sources, the former second
    // becomes srcID 0 named "src 01".
    for (unsigned int i = 0; i < NumSources; i++) {
        source[i]->srcID = (int)i;
        snprintf(source[i]->Name, sizeof source[i]->Name, "src %.2d", i + 1);
    }
}

void TRoom::AddSource(TSource* src) {
    // A missing or out-of-range layer creates a new layer named after the new count, such as
    // SRC_LAYER_1 when there are none, and writes its index into the caller's src.
    if (src->LayerID < 0 || (unsigned int)src->LayerID >= NumSourceLayers) {
        char name[64];
        snprintf(name, sizeof name, "SRC_LAYER_%d", NumSourceLayers + 1);
        AddSourceLayer(name);
        src->LayerID = (int)NumSourceLayers - 1;
    }
    AppendCopy(source, NumSources, static_cast<const TSource*>(src));
    RenumberSources();
}

// Unlike AddSource, layers are not checked here; the copies' array is freed after the copies are
// handed over.
void TRoom::AddSources(TSource** src, unsigned int n) {
    if (n == 0) return;
    TSource** copies = new TSource*[n];
    for (unsigned int i = 0; i < n; i++) copies[i] = new TSource(static_cast<const TSource*>(src[i]));
    AppendOwned(source, NumSources, copies, n);
    delete[] copies;
    RenumberSources();
}

void TRoom::DelSource(int index) {
    if ((unsigned int)index >= NumSources) return;
    RemoveAt(source, NumSources, (unsigned int)index);
    RenumberSources();
}

void TRoom::CreateSources(TSource** src, unsigned int n) {
    if (n == 0) return;
    ReplaceByCopies(source, NumSources, src, n);
    RenumberSources();
}

void TRoom::DeleteSources() { FreeArray(source, NumSources); }

// ---------------------------------------------------------------- receivers
void TRoom::RenumberReceivers() {
    for (unsigned int i = 0; i < NumReceivers; i++) {
        receiver[i]->recID = (int)i;
        snprintf(receiver[i]->Name, sizeof receiver[i]->Name, "rec %.2d", i + 1);
    }
}

void TRoom::AddReceiver(const TReceiver* rec) {
    AppendCopy(receiver, NumReceivers, rec);
    RenumberReceivers();
}

void TRoom::DelReceiver(int index) {
    if ((unsigned int)index >= NumReceivers) return;
    RemoveAt(receiver, NumReceivers, (unsigned int)index);
    RenumberReceivers();
}

void TRoom::CreateReceivers(TReceiver** rec, unsigned int n) {
    if (n == 0) return;
    ReplaceByCopies(receiver, NumReceivers, rec, n);
    RenumberReceivers();
}

void TRoom::DeleteReceivers() { FreeArray(receiver, NumReceivers); }

// ---------------------------------------------------------------- directivities
int TRoom::GetDirectivityID(const char* name) const {
    for (unsigned int i = 0; i < NumDirectivities; i++)
        if (SameName(directivity[i]->GetPatternName(), name)) return (int)i;
    return -1;
}

// A keyword gives an empty string, a file found as written gives the name unchanged, a relative
// name found under ProjectFolder gives the joined path, and anything else gives an empty string.
std::string TRoom::DirectivityFile(const char* name) const {
    namespace fs = std::filesystem;
    if (TDirectivity::IsPatternKeyword(name)) return std::string();
    if (utilFileExist(name)) return name;
    // A DAFF file named relative to the project folder rather than the
    // working directory is found there.
    std::error_code ec;
    const fs::path written(name);
    const fs::path inProject = fs::path(ProjectFolder) / written;
    // The error_code overload does not throw when the path cannot be checked; it just reports no
    // file.
    if (written.is_relative() && !ProjectFolder.empty() && fs::is_regular_file(inProject, ec)) return inProject.string();
    return std::string();
}

TDirectivity* TRoom::LoadDirectivity(const char* name) {
    const std::string file = DirectivityFile(name);
    // file equals name only when the file was found as written.
    if (TDirectivity::IsPatternKeyword(name) || file == name) return new TDirectivity(name, NumBands);
    // The entry keeps the name as written.
    if (!file.empty()) {
        TDirectivity* dir = new TDirectivity(file.c_str(), NumBands);
        dir->SetPatternName(name);
        return dir;
    }
    // A missing file: the run uses OMNI, the project keeps the name.
    if (std::strpbrk(name, "./") != nullptr) {
        ErrorMessage("Directivity file %s was found neither in the working directory nor in the project folder %s.\n"
                     "The OMNI pattern is used in its place; the project keeps the file name.",
                     name, ProjectFolder.c_str());
        TDirectivity* dir = new TDirectivity("OMNI", NumBands);
        dir->SetPatternName(name);
        return dir;
    }
    return new TDirectivity(name, NumBands);
}

// Always returns a valid index: an existing name, an existing entry under the loaded pattern's
// name, or a new entry.
int TRoom::ResolveDirectivity(const char* name) {
    int id = GetDirectivityID(name);
    if (id >= 0) return id;
    // The pattern loader may rename an unknown keyword ("OMNI"); a name that
    // is then already in the table reuses that entry.
    TDirectivity* dir = LoadDirectivity(name);
    id = GetDirectivityID(dir->GetPatternName());
    if (id >= 0) {
        delete dir;
        return id;
    }
    AppendOwned(directivity, NumDirectivities, &dir, 1);
    return (int)NumDirectivities - 1;
}

void TRoom::AddDirectivity(const char* name) { ResolveDirectivity(name); }

void TRoom::DeleteDirectivities() { FreeArray(directivity, NumDirectivities); }

// A held directivity pointer that belongs to this room's table, or the table
// entry of the same name.
TDirectivity* TRoom::DirectivityFor(TDirectivity* held) {
    for (unsigned int i = 0; i < NumDirectivities; i++)
        if (directivity[i] == held) return held;
    // ResolveDirectivity may reallocate the table, so it is indexed only after that call.
    int id = ResolveDirectivity(DirectivityName(held));  // may grow the table
    return directivity[id];
}

void TRoom::PrintDirectivities() const {
    for (unsigned int i = 0; i < NumDirectivities; i++) directivity[i]->PrintDirectivity();
}

// ---------------------------------------------------------------- source layers
int TRoom::FindSourceLayer(const char* name) const {
    for (unsigned int i = 0; i < NumSourceLayers; i++)
        if (SameName(sourceLayer[i]->GetLayerName(), name)) return (int)i;
    return -1;
}

void TRoom::AddSourceLayer(const TSourceLayer* layer) {
    // A duplicate name is ignored without a message, unlike receiver layers.
    if (FindSourceLayer(layer->GetLayerName()) >= 0) return;
    TSourceLayer* copy = new TSourceLayer(layer);
    // The copy's pattern is pointed at an entry of this room's table, not at the one it arrived
    // with.
    copy->SetDirPattern(DirectivityFor(copy->GetDirectivity()));
    AppendOwned(sourceLayer, NumSourceLayers, &copy, 1);
}

void TRoom::AddSourceLayer(const char* name) {
    if (FindSourceLayer(name) >= 0) return;
    // The new layer takes entry 0, which is OMNI only when the table was empty before.
    if (NumDirectivities == 0) AddDirectivity("OMNI");
    TSourceLayer* layer = new TSourceLayer(NumBands);
    layer->SetDefaults(name);
    layer->SetDirPattern(directivity[0]);
    AppendOwned(sourceLayer, NumSourceLayers, &layer, 1);
}

bool TRoom::DelSourceLayer(int index) {
    return DeleteUnusedLayer(sourceLayer, NumSourceLayers, source, NumSources, index, "source");
}

void TRoom::CreateSourceLayers(TSourceLayer** layer, unsigned int n) {
    // The copies' directivity pointers are not rebound to this room's table, unlike receiver
    // layers.
    ReplaceByCopies(sourceLayer, NumSourceLayers, layer, n);
}

void TRoom::DeleteSourceLayers() { FreeArray(sourceLayer, NumSourceLayers); }

// ---------------------------------------------------------------- receiver layers
int TRoom::FindReceiverLayer(const char* name) const {
    for (unsigned int i = 0; i < NumReceiverLayers; i++)
        if (SameName(receiverLayer[i]->GetLayerName(), name)) return (int)i;
    return -1;
}

void TRoom::AddReceiverLayer(const TReceiverLayer* layer) {
    // A duplicate name is reported and ignored.
    if (FindReceiverLayer(layer->GetLayerName()) >= 0) {
        ErrorMessage("Layer %s already defined.", layer->GetLayerName());
        return;
    }
    TReceiverLayer* copy = new TReceiverLayer(layer);
    copy->SetDirPattern(DirectivityFor(copy->GetDirectivity()));
    AppendOwned(receiverLayer, NumReceiverLayers, &copy, 1);
}

void TRoom::AddReceiverLayer(const char* name) {
    if (FindReceiverLayer(name) >= 0) return;
    if (NumDirectivities == 0) AddDirectivity("OMNI");
    TReceiverLayer* layer = new TReceiverLayer(name, directivity[0]);
    AppendOwned(receiverLayer, NumReceiverLayers, &layer, 1);
}

bool TRoom::DelReceiverLayer(int index) {
    return DeleteUnusedLayer(receiverLayer, NumReceiverLayers, receiver, NumReceivers, index, "receiver");
}

void TRoom::CreateReceiverLayers(TReceiverLayer** layer, unsigned int n) {
    ReplaceByCopies(receiverLayer, NumReceiverLayers, layer, n);
    // n = 0 leaves the layers as they were, so there is nothing to rebind.
    if (n == 0) return;
    for (unsigned int i = 0; i < NumReceiverLayers; i++)
        receiverLayer[i]->SetDirPattern(DirectivityFor(receiverLayer[i]->GetDirectivity()));
}

void TRoom::DeleteReceiverLayers() { FreeArray(receiverLayer, NumReceiverLayers); }

// ---------------------------------------------------------------- materials
int TRoom::GetMaterialID(const char* name) const {
    for (unsigned int i = 0; i < NumMaterials; i++)
        if (SameName(material[i]->nome.c_str(), name)) return (int)i;
    return -1;
}

void TRoom::AddMaterial(const TMaterial* mat) {
    // A duplicate name is ignored.
    if (GetMaterialID(mat->nome.c_str()) >= 0) return;
    AppendCopy(material, NumMaterials, mat);
}

void TRoom::DelMaterial(int index) {
    if ((unsigned int)index >= NumMaterials) return;
    for (unsigned int l = 0; l < NumPlaneLayers; l++) {
        int m = planeLayer[l].MatID;
        if (m < 0 || (unsigned int)m >= NumMaterials) continue;
        // Compares names, so any plane layer whose material has the same name blocks the removal.
        if (material[m]->nome == material[index]->nome) {
            ErrorMessage("Material \"%s\" cannot be removed because is associated with plane layer \"%s\".\n",
                         material[index]->nome.c_str(), planeLayer[l].nome.c_str());
            return;
        }
    }
    RemoveAt(material, NumMaterials, (unsigned int)index);
    // Layers above the removed material move down one index.
    for (unsigned int l = 0; l < NumPlaneLayers; l++)
        if (planeLayer[l].MatID > index) planeLayer[l].MatID--;
}

void TRoom::CreateMaterials(TMaterial** mat, unsigned int n) { ReplaceByCopies(material, NumMaterials, mat, n); }

void TRoom::DeleteMaterials() { FreeArray(material, NumMaterials); }

// ---------------------------------------------------------------- plane layers
int TRoom::FindPlaneLayer(const char* name) const {
    for (unsigned int i = 0; i < NumPlaneLayers; i++)
        if (SameName(planeLayer[i].nome.c_str(), name)) return (int)i;
    return -1;
}

void TRoom::AddPlaneLayer(const TPlaneLayer& layer) {
    if (FindPlaneLayer(layer.nome.c_str()) >= 0) {
        ErrorMessage("Layer %s already defined.", layer.nome.c_str());
        return;
    }
    // Plane layers are held by value and copied by assignment into an array one longer.
    TPlaneLayer* next = new TPlaneLayer[NumPlaneLayers + 1];
    for (unsigned int i = 0; i < NumPlaneLayers; i++) next[i] = planeLayer[i];
    next[NumPlaneLayers] = layer;
    delete[] planeLayer;
    planeLayer = next;
    NumPlaneLayers++;
}

int TRoom::DelPlaneLayer(int index) {
    // Returns 1 for an out-of-range index and for a removal; 0 only when the layer is in use.
    if ((unsigned int)index >= NumPlaneLayers) return 1;
    // A plane that still names the layer blocks it as well, so that no plane
    // is left with the index of a removed layer.
    unsigned int inUse = planeLayer[index].NumPlanes;
    if (inUse == 0)
        for (unsigned int p = 0; p < NumPlanes; p++)
            if (plane[p]->LayerID == index) inUse++;
    if (inUse != 0) {
        ErrorMessage("Layer %s cannot be removed because is associated to %d plane(s).", planeLayer[index].nome.c_str(),
                     (int)inUse);
        return 0;
    }
    // Removing the last layer leaves a null array.
    TPlaneLayer* next = NumPlaneLayers > 1 ? new TPlaneLayer[NumPlaneLayers - 1] : nullptr;
    for (unsigned int i = 0, k = 0; i < NumPlaneLayers; i++)
        if (i != (unsigned int)index) next[k++] = planeLayer[i];
    delete[] planeLayer;
    planeLayer = next;
    NumPlaneLayers--;
    for (unsigned int p = 0; p < NumPlanes; p++)
        if (plane[p]->LayerID > index) plane[p]->LayerID--;
    return 1;
}

void TRoom::DeletePlaneLayers() {
    delete[] planeLayer;
    planeLayer = nullptr;
    NumPlaneLayers = 0;
}

// ---------------------------------------------------------------- links
void TRoom::AssociatePlaneToLayer(int planeIndex, const char* layer) {
    if ((unsigned int)planeIndex >= NumPlanes) return;
    // An unknown layer name leaves the plane unchanged.
    int l = FindPlaneLayer(layer);
    if (l >= 0) plane[planeIndex]->LayerID = l;
}

void TRoom::AssociatePlaneToLayer(int planeIndex, int layer) {
    // The layer index is not checked against the plane layers.
    if ((unsigned int)planeIndex < NumPlanes) plane[planeIndex]->LayerID = layer;
}

int TRoom::RequireMaterial(const char* materialName, const char* layer) {
    // LoadFailure is called for an unknown name, and the lookup result, -1 in that case, is
    // returned.
    int m = GetMaterialID(materialName);
    if (m < 0)
        LoadFailure("Error: Material '%s' associated to layer '%s' was not found in the material list.", materialName,
                    layer);
    return m;
}

void TRoom::AssociateMaterialToLayer(const char* materialName, const char* layer) {
    int m = RequireMaterial(materialName, layer);
    int l = FindPlaneLayer(layer);
    // The layer gets m even when it is -1.
    if (l >= 0) planeLayer[l].MatID = m;
}

void TRoom::AssociateMaterialToLayer(int materialIndex, int layer) {
    if ((unsigned int)materialIndex < NumMaterials && (unsigned int)layer < NumPlaneLayers)
        planeLayer[layer].MatID = materialIndex;
    else
        ErrorMessage("Material association to layer out of range!!");
}

// ---------------------------------------------------------------- listings
void TRoom::PrintSourceLayers() const {
    printf("SOURCE LAYERS:\n");
    for (unsigned int i = 0; i < NumSourceLayers; i++) {
        const TSourceLayer* l = sourceLayer[i];
        printf("[%d] - name = %s - pattern = %s - spectrum = ", (int)i + 1, l->GetLayerName(), l->GetDirPatternName());
        for (unsigned int b = 0; b < NumBands && b < l->GetNumBands(); b++)
            printf("%1.2f ", 10.0 * log10(l->spectrum[b] + 1e-6));
        printf("\n");
    }
}

void TRoom::PrintReceiverLayers() const {
    printf("RECEIVER LAYERS:\n");
    for (unsigned int i = 0; i < NumReceiverLayers; i++)
        printf("[%d] - name = %s - pattern = %s\n", (int)i + 1, receiverLayer[i]->GetLayerName(),
               receiverLayer[i]->GetDirPatternName());
}

// Writes the triangles of each plane in order to one text file.
void TRoom::gravatriangulos(const char* file) const {
    FILE* f = fopen(file, "wt");
    if (!f) {
        printf("N\xc3\xa3o foi possivel abrir o arquivo %s para grava\xc3\xa7\xc3\xa3o\n", file);
        return;
    }
    for (unsigned int p = 0; p < NumPlanes; p++) plane[p]->SaveTriangles(f);
    fclose(f);
}

// ---------------------------------------------------------------- settings
float TRoom::GetMaxTime() const { return (float)MaxLength / FSample; }

bool TRoom::SamplesOfTime(float t, float fs, unsigned int& samples) {
    const float product = fs * t;
    // Rejects negative values, NaN and products of 2^32 or more, then truncates: 1.5 s at 44100 Hz
    // gives 66150.
    if (!(product >= 0.0f) || product >= 4294967296.0f) return false;
    samples = (unsigned int)product;
    return true;
}

TRoom::DurationFit TRoom::FitOfDuration(float t, float fs) {
    // The negated test also sends NaN to TooShort.
    if (!(t > 0.0f)) return DurationFit::TooShort;
    unsigned int n = 0;
    if (!SamplesOfTime(t, fs, n)) return DurationFit::TooLong;
    // A time below one sample truncates to 0: 1e-6 s at 44100 Hz gives 0.0441, so TooShort.
    return n == 0 ? DurationFit::TooShort : DurationFit::Fits;
}

bool TRoom::LengthensResults(float t) const {
    unsigned int n;
    // True only when results exist and the new length exceeds the current one.
    return ResultsCreated && SamplesOfTime(t, FSample, n) && n > MaxLength;
}

// Returns the time after truncation to whole samples, or -1 on failure: 0.1 s at 44100 Hz gives
// 4410 samples and 0.1. A time of 0 is accepted and gives length 0.
float TRoom::SetMaxTime(float t) {
    unsigned int n;
    if (!SamplesOfTime(t, FSample, n)) return -1.0f;
    if (LengthensResults(t)) {
        ErrorMessage("Increasing Impulse Response Length Not Possible YET!!");
        return -1.0f;
    }
    MaxLength = n;
    return (float)MaxLength / FSample;
}

unsigned int TRoom::SetNumRays(unsigned int n) {
    NumRays = n;
    return NumRays;
}

unsigned int TRoom::GetNumRays() {
    // A count of 0 becomes 20000 on first read and is stored.
    if (NumRays == 0) NumRays = 20000;
    return NumRays;
}
