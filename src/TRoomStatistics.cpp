// Room statistics: area, volume, averaged absorption, room constant,
// critical distance, reverberation-time estimates, bounding box, and the
// room information on the console and in "SIM-INFO.txt".
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "TFilter.h"
#include "TGeneral.h"
#include "TRoom.h"

namespace {

// Starting bound of every box: the first point added replaces both limits on each axis.
const double kBig = 1.7976931348623158e+307;

// Coefficient of band b of a material array, 0 without a material or band.
float Coef(const TMaterial* mat, float* TMaterial::*arr, unsigned int b) {
    // A band index the material does not have reads as 0 instead of running past its arrays.
    if (!mat || b >= mat->NumBands) return 0.0f;
    return (mat->*arr)[b];
}

// Axis-aligned bounds of the points added so far; empty stays true until the first Add, because
// the limits alone do not show it.
struct Box {
    double mn[3] = {kBig, kBig, kBig};
    double mx[3] = {-kBig, -kBig, -kBig};
    bool empty = true;
    void Add(const TPoint3D& p) {
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; a++) {
            if (c[a] < mn[a]) mn[a] = c[a];
            if (c[a] > mx[a]) mx[a] = c[a];
        }
        empty = false;
    }
};

// Centre frequency of band b, rounded up to whole hertz.
int BandFrequency(unsigned int b) { return (int)std::ceil(OctaveCentre(b)); }

}  // namespace

// ---------------------------------------------------------------- bounding box
TPoint3D TRoom::GetCenter() {
    // The box takes plane vertices, receivers and sources together. With nothing in it the limits
    // cancel, so the centre comes out as (0, 0, 0).
    Box box;
    for (unsigned int i = 0; i < NumPlanes; i++)
        for (unsigned int j = 0; j < plane[i]->NumVert; j++) box.Add(plane[i]->GetVertex((int)j));
    for (unsigned int i = 0; i < NumReceivers; i++) box.Add(receiver[i]->Position);
    for (unsigned int i = 0; i < NumSources; i++) box.Add(source[i]->Position);
    // The result is also kept in Center, so later reads of Center see the box of this call.
    Center = TPoint3D::Make((box.mx[0] + box.mn[0]) * 0.5, (box.mx[1] + box.mn[1]) * 0.5,
                            (box.mx[2] + box.mn[2]) * 0.5);
    return Center;
}

float TRoom::GetMaxRoomLength() const {
    Box box;
    for (unsigned int i = 0; i < NumPlanes; i++)
        for (unsigned int j = 0; j < plane[i]->NumVert; j++) box.Add(plane[i]->GetVertex((int)j));
    for (unsigned int i = 0; i < NumReceivers; i++) box.Add(receiver[i]->Position);
    for (unsigned int i = 0; i < NumSources; i++) box.Add(source[i]->Position);
    // Without a single point the box would give a huge length, so 0 is returned. For a 10 × 6 × 3
    // box the diagonal is sqrt(145) = 12.04.
    if (box.empty) return 0.0f;
    return (float)Module(TPoint3D::Make(box.mx[0] - box.mn[0], box.mx[1] - box.mn[1], box.mx[2] - box.mn[2]));
}

// Only plane vertices count here, unlike the length: sources and receivers outside the walls do
// not enlarge it. A 10 × 6 × 3 box gives 180.
float TRoom::GetMaxVolume() const {
    Box box;
    for (unsigned int i = 0; i < NumPlanes; i++)
        for (unsigned int j = 0; j < plane[i]->NumVert; j++) box.Add(plane[i]->GetVertex((int)j));
    if (box.empty) return 0.0f;
    return (float)((box.mx[0] - box.mn[0]) * (box.mx[1] - box.mn[1]) * (box.mx[2] - box.mn[2]));
}

// ---------------------------------------------------------------- area and volume
double TRoom::CalculateArea() {
    double sum = 0.0;
    for (unsigned int i = 0; i < NumPlanes; i++) sum += plane[i]->PlaneArea();
    // The stored Area is the sum of PlaneArea() over all planes; a room without planes gets 1e-6
    // rather than 0.
    Area = (NumPlanes == 0) ? 1e-6 : sum;
    return Area;
}

double TRoom::CalculateVolumeGeometry() {
    // While ForceVolumeFlag is set, the stored Volume is returned unchanged and none of the steps
    // below run.
    if (ForceVolumeFlag) return Volume;
    Volume = 0.0;
    // Called for its side effect: Center is refreshed before the room is judged.
    GetCenter();
    if (NumPlanes == 0) {
        // A room without planes gets this very large fixed volume.
        Volume = 4.494232837155789e+300;
        return Volume;
    }
    // A closed room's volume is that of the spaces its sources stand in,
    // bounded by the parts of the planes between them and the rest, each
    // turned to face out, whatever the shape and however the normals were
    // drawn: solids, closed voids and other rooms are not part of it. Of a
    // room that is not closed the volume cannot be trusted; it is taken from
    // the external planes with their normals turned as the external-plane
    // probes found their sides. Triangles face along their plane's normal.
    const RoomJudgement j = Judge();
    if (j.closed) {
        Volume = j.enclosure->Volume(j.room);
        return Volume;
    }
    // Signed sum over the triangles of the external planes only. The contribution of a plane whose
    // FacesOut is set is negated, so both orientations add up the same way.
    double sum = 0.0;
    for (unsigned int i = 0; i < NumPlanes; i++) {
        const TPlane* pl = plane[i];
        if (!pl->IsExternal) continue;
        const double side = pl->FacesOut ? -1.0 : 1.0;
        for (unsigned int t = 0; t < pl->NumTriang; t++) {
            const TTriangle& tr = pl->triangulo[t];
            const TVector c = TVector(tr.p0 + tr.p1 + tr.p2) / 3.0;
            sum += side * (c * (TVector(tr.p2 - tr.p0) / TVector(tr.p1 - tr.p0)));
        }
    }
    // The magnitude of the sum over 6 is kept, so a room whose triangles all face the other way
    // still gets a positive volume.
    Volume = std::fabs(sum / 6.0);
    return Volume;
}

double TRoom::EstimateVolume() {
    // Inverts the mean free path 4V/S: a path of 2 m over 200 m² gives 100 m³. Unlike ShowInfo,
    // this overwrites Volume.
    Volume = MeanFreePath * Area / 4.0;
    printf("Done!\n");
    return Volume;
}

int TRoom::GetNumElements() const {
    int n = 0;
    // Total triangle count over all planes; 0 without planes.
    for (unsigned int i = 0; i < NumPlanes; i++) n += (int)plane[i]->NumTriang;
    return n;
}

int TRoom::GetMaxTriangles() const {
    int n = 0;
    for (unsigned int i = 0; i < NumPlanes; i++)
        if ((int)plane[i]->NumTriang > n) n = (int)plane[i]->NumTriang;
    return n;
}

// ---------------------------------------------------------------- absorption
void TRoom::CalculateAbsorptionArea() {
    // Refreshes the stored Area first, so S is the same sum that CalculateArea gives.
    const double S = CalculateArea();
    for (unsigned int b = 0; b < NumBands; b++) {
        // Without planes, every row of the band is set to 1.
        if (NumPlanes == 0) {
            for (int r = 0; r < 4; r++) AverageAbsorption[r][b] = 1.0f;
            continue;
        }
        double sumSA = 0.0, sumS = 0.0, sumMillington = 0.0, sumWeighted = 0.0, sumInverse = 0.0;
        for (unsigned int i = 0; i < NumPlanes; i++) {
            const TMaterial* mat = PlaneMaterial(i);
            const double Si = plane[i]->area;
            const double a = Coef(mat, &TMaterial::abs, b);
            const double s = Coef(mat, &TMaterial::dif, b);
            sumSA += Si * a;
            sumS += Si;
            sumMillington += -Si * std::log(1.0 - a);
            // A plane without surface (its outline could not be
            // triangulated) would weigh infinitely here.
            if (Si > 0.0) {
                sumWeighted += a * (1.0 - s) / Si;
                sumInverse += 1.0 / Si;
            }
        }
        // Row 0, the area-weighted mean. Planes of 10 m² at 0.2 and 30 m² at 0.6 give 20 / 40 =
        // 0.5.
        AverageAbsorption[0][b] = (float)(sumSA / S);
        // Row 1 takes the Eyring form of row 0: a mean of 0.5 gives -ln(0.5) = 0.693.
        AverageAbsorption[1][b] = (float)(-std::log(1.0 - sumSA / S));
        // Row 2 divides the sum of -S_i ln(1 - a_i) by the summed plane areas; 0 if no plane has
        // area.
        AverageAbsorption[2][b] = (float)(sumS > 0.0 ? sumMillington / sumS : 0.0);
        // Row 3 weights each plane by 1/S_i and scales its absorption by 1 - s. Small planes
        // therefore count most, and planes without area are left out.
        AverageAbsorption[3][b] = (float)(sumInverse > 0.0 ? sumWeighted / sumInverse : 0.0);
    }
    // Runs after the rows are filled; it recomputes its own total area from the planes.
    CalcRoomConstant(RoomConstant);
    ShowRoomConstant();
    ShowAbsorptionCoefficients();
}

void TRoom::CalcRoomConstant(float* out) {
    double S = 0.0;
    for (unsigned int i = 0; i < NumPlanes; i++) S += plane[i]->PlaneArea();
    for (unsigned int b = 0; b < NumBands; b++) {
        // Without planes nothing absorbs: the constant is 0.
        if (NumPlanes == 0) {
            out[b] = 0.0f;
            continue;
        }
        double sum = 0.0;
        for (unsigned int i = 0; i < NumPlanes; i++) sum += Coef(PlaneMaterial(i), &TMaterial::abs, b);
        // An unweighted mean over planes: a plane without a material adds 0 but still counts in
        // the divisor.
        const float mean = (float)(sum / NumPlanes);
        // R = ᾱ S / (1 - ᾱ): a mean of 0.5 over 40 m² gives 40.
        out[b] = (float)(mean * S / (1.0 - mean));
    }
}

void TRoom::CalcCriticalDist() {
    // Uses the fifth band when there are more than four bands, else the last band.
    const unsigned int band = NumBands > 4 ? 4 : NumBands - 1;
    // Reads row 3 and Area, so CalculateAbsorptionArea must have run. An Area of 100 and a
    // coefficient of 0.3 give 0.25 × sqrt(9.55) = 0.77 m.
    CriticalDistance = (float)(0.25 * std::sqrt(Area * AverageAbsorption[3][band] / M_PI));
}

void TRoom::AcousticParameters() {
    // Speed of sound from the temperature in °C: 20 °C gives 343.4 m/s.
    const double c = 0.6 * Temperature + 331.4;
    // CalculateAirAbsCoefs gives the attenuation of the sound pressure
    // (Np/m); the energy decays twice as fast, and the air term of the
    // reverberation formulas (4 m V) takes the energy coefficient m.
    std::vector<double> amplitude(NumBands);
    CalculateAirAbsCoefs((float)(Temperature + 273.15), (float)Pressure, (float)Humidity, NumBands, amplitude.data());
    CalculateAbsorptionArea();
    // The absorption rows are computed before the volume, and the area is taken again after them.
    // Both are used below.
    Volume = CalculateVolumeGeometry();
    Area = CalculateArea();
    const double V = Volume, S = Area;
    for (int k = 0; k < 2; k++) {
        for (unsigned int b = 0; b < NumBands; b++) {
            // Energy coefficient m, twice the pressure coefficient of that band.
            const double m = 2.0 * amplitude[b];
            // T60 = ln(10) × 24 V / (c (α S + 4 m V)). Row k = 0 uses the Sabine mean and k = 1
            // the Eyring term. With V = 100, S = 130, α = 0.2, m = 0 and c = 343.4 this gives 0.62
            // s.
            T60[k][b] = (float)((1.0 / c) * std::log(10.0) * 24.0 * V / (AverageAbsorption[k][b] * S + 4.0 * V * m));
        }
    }
}

// ---------------------------------------------------------------- printouts
void TRoom::ShowRoomConstant() const {
    printf("ROOM CONST.: ");
    for (unsigned int b = 0; b < NumBands; b++) printf("%1.3f ", RoomConstant[b]);
    printf("\n");
}

void TRoom::ShowAbsorptionCoefficients() const {
    printf("Averaged absorption coefficients:\n");
    printf("F.(Hz): ");
    // %.5d pads with zeros to five digits, so 125 Hz prints as 00125.
    for (unsigned int b = 0; b < NumBands; b++) printf("%.5d ", BandFrequency(b));
    printf("\nSABINE: ");
    for (unsigned int b = 0; b < NumBands; b++) printf("%1.3f ", AverageAbsorption[0][b]);
    printf("\nEYRING: ");
    for (unsigned int b = 0; b < NumBands; b++) printf("%1.3f ", AverageAbsorption[1][b]);
    printf("\n");
}

void TRoom::ShowAcousticParameters() const {
    printf("Estimated T60 (WITH AIR ABSORPTION):\n");
    printf("F.(Hz): ");
    for (unsigned int b = 0; b < NumBands; b++) printf("%.4d ", BandFrequency(b));
    printf("\nSabine: ");
    for (unsigned int b = 0; b < NumBands; b++) printf("%1.2f ", T60[0][b]);
    printf("\nEyring: ");
    for (unsigned int b = 0; b < NumBands; b++) printf("%1.2f ", T60[1][b]);
    printf("\n");
}

void TRoom::MaterialAreas(float* out) const {
    for (unsigned int m = 0; m < NumMaterials; m++) {
        out[m] = 0.0f;
        for (unsigned int i = 0; i < NumPlanes; i++)
            if (PlaneMaterial(i) == material[m]) out[m] += (float)plane[i]->area;
    }
}

void TRoom::ShowMaterialAreas() const {
    std::vector<float> areas(NumMaterials);
    // One slot per material; MaterialAreas writes NumMaterials values.
    MaterialAreas(areas.data());
    printf("=======================================\n");
    printf("Area by materials:\n");
    for (unsigned int m = 0; m < NumMaterials; m++) printf("Material %s - %1.2f m2\n", material[m]->nome.c_str(), areas[m]);
}

void TRoom::ShowLayerAreas() const {
    printf("=======================================\n");
    printf("Area by layers:\n");
    for (unsigned int l = 0; l < NumPlaneLayers; l++) {
        float area = 0.0f;
        for (unsigned int i = 0; i < NumPlanes; i++)
            if (plane[i]->LayerID == (int)l) area += (float)plane[i]->area;
        const int m = planeLayer[l].MatID;
        // A layer whose MatID is negative or beyond the materials is printed as having none.
        const char* matName = (m >= 0 && (unsigned int)m < NumMaterials) ? material[m]->nome.c_str() : "No Material associated";
        printf("Layer %s (%s)- %1.2f m2\n", planeLayer[l].nome.c_str(), matName, area);
    }
}

void TRoom::ShowPlanes() const {
    printf("Number of Planes = %d\n", (int)NumPlanes);
    for (unsigned int i = 0; i < NumPlanes; i++) {
        printf("\n======================= plane [%.2d]: ======================\n", (int)(i + 1));
        plane[i]->PrintPlane();
    }
}

void TRoom::WriteSettingsInfo(FILE* f, bool summary) const {
    fprintf(f, "\nENVIRONMENT SECTION:\n");
    fprintf(f, "Sound Speed = %1.2f\n", VSound);
    fprintf(f, "Temperature = %1.2f\n", Temperature);
    fprintf(f, "Pressure    = %1.2f\n", Pressure);
    fprintf(f, "Humidity    = %1.2f\n", Humidity);
    fprintf(f, "\nSIMULATION SECTION:\n");
    fprintf(f, "Stop Decay  = %1.2f\n", StopDecay);
    fprintf(f, "Freq.Sample = %1.2f\n", FSample);
    // MaxLength is in samples: 88200 at 44100 Hz prints 2.00.
    fprintf(f, "Max. Time   = %1.2f\n", MaxLength / FSample);
    // The summary form adds the band count and the note on -1 for automatic clustering.
    if (summary) fprintf(f, "Number of Bands = %d\n", (int)NumBands);
    fprintf(f, AirAbsorptionFlag ? "Air Absorption = ON\n" : "Air Absorption = OFF\n");
    fprintf(f, AuralizationFlag ? "Auralization = ON\n" : "Auralization = OFF\n");
    fprintf(f, ArtificialTailFlag ? "Artificial Tail = ON\n" : "Artificial Tail = OFF\n");
    fprintf(f, "Max Raytracing Reflections = %d (Not Limited = -1)\n", MaxRayTracReflections);
    if (summary)
        fprintf(f, "Cluster order = %d (-1 = AUTOMATIC CLUSTERING)\n", ClusterOrderGlobal);
    else
        fprintf(f, "Cluster order = %d\n", ClusterOrderGlobal);
}

void TRoom::WriteSceneInfo(FILE* f) const {
    fprintf(f, "\nMATERIALS SECTION:\n");
    fprintf(f, "Number of Materials = %d\n", (int)NumMaterials);
    for (unsigned int m = 0; m < NumMaterials; m++) fprintf(f, "[%.2d] - %s\n", (int)(m + 1), material[m]->nome.c_str());
    fprintf(f, "\nPLANE-LAYER SECTION:\n");
    fprintf(f, "Number of Plane Layers = %d\n", (int)NumPlaneLayers);
    for (unsigned int l = 0; l < NumPlaneLayers; l++) {
        const int m = planeLayer[l].MatID;
        if (m >= 0 && (unsigned int)m < NumMaterials)
            fprintf(f, "[%.2d] - %s \t<-> %s\n", (int)(l + 1), planeLayer[l].nome.c_str(), material[m]->nome.c_str());
        else
            fprintf(f, "[%.2d] - %s \t<-> No Material associated\n", (int)(l + 1), planeLayer[l].nome.c_str());
    }
}

void TRoom::ShowInfo() {
    WriteSettingsInfo(stdout, true);
    printf("\nSOURCE LAYERS: %d\n", (int)NumSourceLayers);
    for (unsigned int l = 0; l < NumSourceLayers; l++)
        printf("[%.2d] - %s\n", (int)(l + 1), sourceLayer[l]->GetLayerName());
    printf("\nSOURCE(S): %d\n", (int)NumSources);
    for (unsigned int i = 0; i < NumSources; i++) source[i]->PrintSource();
    printf("\nRECEIVER(S): %d\n", (int)NumReceivers);
    for (unsigned int i = 0; i < NumReceivers; i++) receiver[i]->PrintReceiver();
    WriteSceneInfo(stdout);
    printf("\nGEOMETRY INFO:\n");
    printf("Volume = %1.2f m3 (depends on the surface orientation)\n", Volume);
    printf("%s", VolumeNotice().c_str());
    printf("Area   = %1.2f m2 (check if there are no overlapping areas)\n", Area);
    printf("Estimating volume from Mean Free Path ...");
    fflush(stdout);
    // The estimate is computed only when the cached MeanFreePath is still 0; later calls reuse it.
    if (MeanFreePath == 0.0f) MeanFreePath = MFP_Estimation();
    // The carriage return overwrites the flushed progress text. The printed value is 4V/S
    // inverted, and Volume is left as it is.
    printf("\rVolume estimated from Mean Free Path = %1.2f m3\n", MeanFreePath * Area / 4.0);
}

std::string TRoom::InfoText() const {
    char* buffer = nullptr;
    size_t size = 0;
    // POSIX memory stream: buffer and size are valid only after fclose.
    FILE* f = open_memstream(&buffer, &size);
    if (!f) throw std::bad_alloc();
    const time_t now = time(nullptr);
    fprintf(f, "SIMULATION INFO:\n");
    // ctime's text ends with its own newline, so one more blank line follows.
    fprintf(f, "DATE/TIME: %s\n\n", ctime(&now));
    WriteSettingsInfo(f, false);
    WriteSceneInfo(f);
    fprintf(f, "\nGEOMETRY INFO:\n");
    fprintf(f, "Volume = %1.2f m3\n", Volume);
    fprintf(f, "%s", VolumeNotice().c_str());
    fprintf(f, "Area   = %1.2f m2\n", Area);
    // Closing the stream writes out the text; its result decides success.
    const bool written = fclose(f) == 0;
    std::string text = written && buffer ? std::string(buffer, size) : std::string();
    // The buffer is freed on both paths, before the failure is thrown.
    free(buffer);
    if (!written) throw std::bad_alloc();
    return text;
}

// Writes the same text that InfoText builds, through SaveRunText.
bool TRoom::SaveInfo(const char* name) { return SaveRunText(name, InfoText()); }
