// The mean-free-path estimate and the table of rays that left the room.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "RayLegs.h"
#include "TRoom.h"
#include "util.h"

namespace {

// The estimate's rules for the shared leg loop: no receivers, at most 51
// reflections. Its rays are not those of a run: the planes met do not
// count as hits.
struct FreePathRules {
    const TRoom& room;
    float* scattered;
    double Emin;
    float D;

    void Receive(const Raio_st&, unsigned) {}
    int Accept(int P, unsigned) const { return P; }
    void Record(const Raio_st&, unsigned, int, double) {}
    void Reflect(Raio_st& ray, int P, const TPoint3D& hit, unsigned, const TPoint3D&) {
        room.PlaneInteraction(P, ray, hit, scattered);
    }
    void Met(int) {}
    bool Stop(const Raio_st& ray, unsigned n, int P) const {
        return n > 50 || ray.dist > D || Emin > ray.GetEnergy() || P < 0;
    }
};

}  // namespace

float TRoom::MFP_Estimation() {
    const float D = (float)MaxLength / FSample * VSound;
    Raio_st ray(NumBands);
    float ones[MAX_NUMBANDS + 1];
    float scattered[MAX_NUMBANDS + 1];
    for (unsigned int b = 0; b <= MAX_NUMBANDS; b++) ones[b] = 1.0f;

    IsRunning = true;
    IndexPlanes();
    const TPoint3D centre = GetCenter();
    const unsigned int count = RoundRayCount(1002);
    std::vector<TVector> dirs(count);
    CreateRaysDirections(count, dirs.data());
    FreePathRules rules{*this, scattered, (double)NumBands * std::pow(10.0, StopDecay / 10.0), D};

    float totalDistance = 0.0f;
    unsigned int totalReflections = 0;
    for (unsigned int i = 0; i < count; i++) {
        ray.Set(centre, dirs[i], 0, 0.0f, ones);
        ray.SetId((int)i);
        const unsigned int n = FollowRay(planeIndex, ray, rules);
        if (ray.dist > 0.0 && n > 0) {
            totalDistance += (float)ray.dist;
            totalReflections += n;
        }
    }
    IsRunning = false;

    // Without a single reflection there is no estimate; 0 says so (as in a
    // room that has none yet) instead of the 0/0 that would follow.
    if (totalReflections == 0) {
        ErrorMessage("The mean free path cannot be estimated: no ray from the room's centre met a plane.");
        return 0.0f;
    }
    return totalDistance / (float)totalReflections;
}

// ---------------------------------------------------------------- lost rays
namespace {

// One "x y z vx vy vz reflections source" line; false when it is not one.
bool ParseLostRay(const std::string& line, Raio_st& rec) {
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    double px, py, pz, vx, vy, vz;
    long refl, src;
    if (!(in >> px >> py >> pz >> vx >> vy >> vz >> refl >> src)) return false;
    std::string rest;
    if (in >> rest) return false;
    if (refl < 0 || refl > 2147483647L) return false;
    rec.p = TPoint3D::Make(px, py, pz);
    rec.v = Normal(TVector(vx, vy, vz));
    rec.reflections = (unsigned int)refl;
    return true;
}

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

void TRoom::LoadLostRaysTxt() {
    if (LostRaysCreated) DeleteLostRays();
    const std::string name = (std::filesystem::path(ProjectFolder) / "LostRays.txt").string();
    FILE* f = fopen(name.c_str(), "r");
    if (!f) {
        ErrorMessage("\nFile with lost rays cannot be opened (%s)!\n", name.c_str());
        return;
    }
    MaxLostRaysRef = 0;
    std::vector<Raio_st> records;
    std::string line;
    unsigned int lineNumber = 0;
    while (utilReadLine(f, line)) {
        lineNumber++;
        if (IsBlank(line)) continue;
        Raio_st rec;
        if (!ParseLostRay(line, rec)) {
            ErrorMessage("Line %u of the lost-ray file %s is not a lost ray; the lines from there on are ignored.",
                         lineNumber, name.c_str());
            break;
        }
        records.push_back(rec);
    }
    fclose(f);

    CreateLostRays((unsigned int)records.size());
    for (size_t i = 0; i < records.size(); i++) {
        Raio_st* r = lostRays[i];
        r->p = records[i].p;
        r->v = records[i].v;
        r->reflections = records[i].reflections;
        if ((int)r->reflections > MaxLostRaysRef) MaxLostRaysRef = (int)r->reflections;
    }
}

void TRoom::CreateLostRays(unsigned int NLost) {
    DeleteLostRays();
    lostRays = new Raio_st*[NLost > 0 ? NLost : 1];
    for (unsigned int i = 0; i < NLost; i++) lostRays[i] = new Raio_st();
    LostRaysAllocated = NLost;
    LostRaysCreated = true;
    NumLostRays = NLost;
}

void TRoom::DeleteLostRays() {
    // The visible count may have been cleared by a run; every record that was
    // created is released all the same.
    NumLostRays = 0;
    if (LostRaysCreated) {
        for (unsigned int i = 0; i < LostRaysAllocated; i++) delete lostRays[i];
        delete[] lostRays;
    }
    lostRays = nullptr;
    LostRaysAllocated = 0;
    LostRaysCreated = false;
}

void TRoom::WriteLostRays(const char* /*filename*/) {}

int TRoom::AddLostRay(Raio_st /*ray*/) { return 0; }
