// The disk a run needs: its files estimated from the same arrivals as its
// memory, against what the file systems that hold them have free.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TRoom.h"
#include "TSource.h"
#include "WorkFolder.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

// Characters of a number written with "%u" (or "%d" when positive).
double Digits(double n) { return n >= 10.0 ? std::floor(std::log10(n)) + 1.0 : 1.0; }

// Bytes of a table of parameters, and of the files written once per run
// (room information, records, report), besides one line per plane that
// the report may list.
const double kTableBytes = 1024.0;
const double kRunTextBytes = 16384.0;
const double kReportLineBytes = 32.0;
// A line of the lost-ray file.
const double kLostRayBytes = 48.0;
// A folder's own entry (the clustering's scratch folders hold no files).
const double kFolderBytes = 4096.0;
// A WAV file's header.
const double kWavHeaderBytes = 44.0;

// The file system that holds path (or the nearest folder above it that
// exists): its device and the bytes free to this program; false when it
// cannot be told.
bool FileSystemOf(const fs::path& path, dev_t& device, double& free) {
    fs::path at = path.empty() ? fs::path(".") : path;
    std::error_code ec;
    while (!fs::exists(at, ec) && at.has_parent_path() && at.parent_path() != at) at = at.parent_path();
    struct stat st;
    struct statvfs vfs;
    // A file system that tells no size (some virtual ones) tells nothing.
    if (stat(at.c_str(), &st) != 0 || statvfs(at.c_str(), &vfs) != 0 || vfs.f_blocks == 0) return false;
    device = st.st_dev;
    // What the system keeps for its administrator is free to it alone.
    free = (double)(geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail) * (double)vfs.f_frsize;
    return true;
}

std::string Size(double bytes) {
    char text[64];
    if (bytes >= 1073741824.0)
        snprintf(text, sizeof text, "%1.1f GiB", bytes / 1073741824.0);
    else if (bytes >= 1048576.0)
        snprintf(text, sizeof text, "%1.1f MiB", bytes / 1048576.0);
    else
        snprintf(text, sizeof text, "%1.0f KiB", std::ceil(bytes / 1024.0));
    return text;
}

}  // namespace

double TRoom::RayLineBytes() const {
    // "%u %1.6f %1.3f %1.3f %d %1.3f %1.3f ", "%g " per band, "%d\n": the
    // sample index, the weight "0.xxxxxx", azimuths and elevations of up to
    // seven characters, a reflection count of one or two digits, energies of
    // eleven ("1.17352e-07") and the ray's number.
    unsigned int rays = 0;
    for (unsigned int s = 0; s < NumSources; s++) rays = std::max(rays, source[s]->NumberOfRays);
    return Digits(MaxLength) + 1.0 + 9.0 + 4.0 * 8.0 + 3.0 + 12.0 * NumBands + Digits(rays) + 1.0;
}

double TRoom::HitLineBytes() const {
    // "%d %f %f %d %f ", then "%d " per plane layer and "\n".
    return Digits(MaxLength) + 1.0 + 11.0 + 11.0 + 2.0 + 9.0 + 2.0 * NumPlaneLayers + 1.0;
}

double TRoom::EarlyClusters(unsigned int s, unsigned int r, const RayReach& ray, double rays) const {
    // The specular arrivals of one path (one image of the source) are
    // clustered into one. The images whose sound comes within the way of
    // the early reflections, up to the reflection after the pair's order
    // and no further than the response reaches, are about as many as such
    // a sphere holds rooms (4 pi d^3 / 3 V); no more are met than arrive.
    const double arrivals = rays * ArrivalsOf(s, r, ray).early;
    if (!(ray.volume > 0.0) || !(ray.freePath > 0.0)) return arrivals;
    auto images = [&ray](double reflections) {
        const double d = std::min(ray.reach, reflections * ray.freePath);
        return 4.0 * M_PI * d * d * d / (3.0 * ray.volume);
    };
    const double order = PairClusterOrder(s, r, ray);
    if (!(ray.limitedShare > 0.0) || !(ray.limitedLegs < order + 1.0)) return std::min(arrivals, images(order + 1.0));
    // With an artificial tail most rays end at the reflection limit, before
    // the order: every ray meets the images up to the limit, and only the
    // few that go on meet those beyond it, mostly one arrival per image.
    RayReach cut = ray, whole = ray;
    cut.legs = ray.limitedLegs;
    cut.limitedShare = whole.limitedShare = 0.0;
    const double near = ArrivalsOf(s, r, cut).early;
    const double beyond = (1.0 - ray.limitedShare) * std::max(0.0, ArrivalsOf(s, r, whole).early - near);
    const double nearImages = images(ray.limitedLegs);
    return std::min(rays * near, nearImages) + std::min(rays * beyond, std::max(0.0, images(order + 1.0) - nearImages));
}

double TRoom::ScatteredClusters(unsigned int s, unsigned int r, const RayReach& ray, double arrivals) const {
    // Scattered arrivals of one order come from everywhere on the walls,
    // spread over about the time that sound takes to cross the room twice;
    // the clustering groups those of one order within a block of 10 samples
    // by their directions. The more of them share a block, the fewer groups
    // per arrival (measured on shoeboxes, a corridor and the hall, 500 to
    // 200 000 rays: about the count per block to the power -0.32).
    const double orders = std::max(1.0, PairClusterOrder(s, r, ray));
    const double blocks = std::max(1.0, 2.0 * GetMaxRoomLength() / VSound * FSample / 10.0);
    const double perBlock = arrivals / (orders * blocks);
    return perBlock > 1.0 ? arrivals * std::pow(perBlock, -0.32) : arrivals;
}

TRoom::DiskNeed TRoom::DiskForRun() const {
    DiskNeed need;
    const double rayLine = RayLineBytes(), hitLine = HitLineBytes();
    // Samples of each source's responses that hold sound: while its rays
    // live, and about as long again while the longest-living ones arrive
    // and the band filters ring down (measured); with an artificial tail,
    // the whole response. The samples after them are written "0".
    std::vector<double> sounding(NumSources, (double)MaxLength);
    for (unsigned int s = 0; s < NumSources; s++) {
        const double rays = (double)TSource::GeodesicRayCount(source[s]->NumberOfRays) + NumReceivers;
        const RayReach ray = RayReachOf(s);
        if (!ArtificialTailFlag && ray.freePath > 0.0)
            sounding[s] = std::min(sounding[s], 2.0 * ray.legs * ray.freePath / VSound * FSample);
        for (unsigned int r = 0; r < NumReceivers; r++) {
            const PairArrivals a = ArrivalsOf(s, r, ray);
            // The early ray file: every early arrival, then the direct sound;
            // the late one: the late arrivals when they are saved, then one
            // arrival per cluster of early ones.
            const double early = rays * (a.early + a.scatteredEarly);
            const double clusters =
                EarlyClusters(s, r, ray, rays) + ScatteredClusters(s, r, ray, rays * a.scatteredEarly) + 1.0;
            const double late = SaveLateRaysFlag ? rays * (a.late + a.scatteredLate) : 0.0;
            need.rayFiles += (early + 1.0 + late + clusters) * rayLine;
            if (HitFilesFlag) {
                // A hit line per early arrival, per late specular arrival
                // (and, when asked, per scattered one) and per cluster.
                double hits = early + rays * a.late + clusters;
                if (SaveDiffuseRaysFlag) hits += rays * (a.scatteredEarly + a.scatteredLate);
                need.hitFiles += hits * hitLine;
            }
        }
        // Rays that leave a room that does not close the source in.
        if (SaveLostRays && NumPlanes > 0 && PlaceOf(source[s]->Position) != Placement::Inside)
            need.other += rays * kLostRayBytes;
    }
    // Per pair its response ("%g " per channel and sample, a line per
    // sample) and its table; a table per receiver and one over all.
    std::vector<double> samples(NumSources);
    if (AuralizationFlag)
        for (unsigned int s = 0; s < NumSources; s++) samples[s] = RecordingSamples(s);
    for (unsigned int r = 0; r < NumReceivers; r++) {
        const double ch = receiver[r]->GetNumChannels();
        for (unsigned int s = 0; s < NumSources; s++)
            need.responses += sounding[s] * (13.0 * ch + 1.0) + (MaxLength - sounding[s]) * (2.0 * ch + 1.0) + kTableBytes;
        need.responses += kTableBytes;
        if (!AuralizationFlag) continue;
        // Per pair its auralized recording and its response; per receiver
        // the mix of every source.
        double longest = 0.0;
        for (unsigned int s = 0; s < NumSources; s++) {
            const double frames = samples[s] + MaxLength - 1.0;
            need.audio += 2.0 * kWavHeaderBytes + 4.0 * ch * (frames + MaxLength);
            longest = std::max(longest, frames);
        }
        need.audio += kWavHeaderBytes + 4.0 * ch * longest;
    }
    need.responses += kTableBytes + kRunTextBytes + NumPlanes * kReportLineBytes;
    // The clustering makes a scratch folder per pair under way.
    need.scratch = std::min(RunThreads(), NumSources * NumReceivers) * kFolderBytes;
    return need;
}

bool TRoom::RunFitsOnDisk() const {
    const DiskNeed need = DiskForRun();
    // The run's files go into the project folder (the run's own folder lies
    // inside it); the clustering's scratch folders under the cache folder,
    // which may lie on another file system.
    struct Place {
        fs::path folder;
        dev_t device;
        double free, need;
    };
    std::vector<Place> places;
    const fs::path project = ProjectFolder.empty() ? fs::path(".") : fs::path(ProjectFolder);
    const std::pair<fs::path, double> wanted[] = {{project, need.Project()},
                                                  {TWorkFolder::ProductFolder(), need.scratch}};
    for (const auto& w : wanted) {
        Place p{w.first, 0, 0.0, w.second};
        if (!FileSystemOf(w.first, p.device, p.free)) continue;  // cannot be told: not refused
        if (DiskLimit > 0.0) p.free = DiskLimit;
        bool shared = false;
        for (Place& q : places)
            if (q.device == p.device) {
                q.need += p.need;
                shared = true;
            }
        if (!shared) places.push_back(p);
    }
    for (const Place& p : places) {
        if (p.need <= p.free || !std::isfinite(p.need)) continue;
        std::string parts;
        const std::pair<const char*, double> kinds[] = {{"the ray files", need.rayFiles},
                                                        {"the hit files", need.hitFiles},
                                                        {"the responses and tables", need.responses},
                                                        {"the audio", need.audio}};
        if (p.folder == project)
            for (const auto& k : kinds)
                if (k.second > 0.0) parts += (parts.empty() ? "" : ", ") + Size(k.second) + " for " + k.first;
        if (parts.empty()) parts = "the clustering's scratch folders";
        // The switches that are on and make files grow: scattered arrivals
        // fill the ray files, the others add files.
        std::string switches;
        const std::pair<const char*, bool> on[] = {{"DIFFUSE_PROCESSING", DiffuseProcessing != 0},
                                                   {"SAVE_LATE_RAYS", SaveLateRaysFlag != 0},
                                                   {"HIT_FILES", HitFilesFlag != 0},
                                                   {"AURALIZATION", AuralizationFlag != 0}};
        for (const auto& sw : on)
            if (sw.second) switches += std::string(switches.empty() ? "" : ", ") + sw.first;
        if (!switches.empty()) switches = " (or turn " + switches + " off)";
        ErrorMessage("Not enough disk space: the run's files would need %s in %s (%s), and its file system has %s "
                     "free.\nLower the number of rays%s, or free space on that disk: nothing was started.\n",
                     Size(p.need).c_str(), p.folder.string().c_str(), parts.c_str(), Size(p.free).c_str(),
                     switches.c_str());
        return false;
    }
    return true;
}
