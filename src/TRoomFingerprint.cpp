// The fingerprint of what a project's results are computed from.
//
// Each part of the loaded room that changes results (settings, the materials
// of the planes' layers, planes, sources with their ray counts, receivers,
// the files of their directivities) is written as a canonical text, every number exactly
// ("%a"), and hashed. The notes of a project file, its colours and its text
// layout take no part: a project saved unchanged has the fingerprint it had.
// Values that a run adjusts in the room (a source's ray count rounded to a
// geodesic count, the reflection limit of an artificial tail) are taken as
// the run will use them, so that saving after a run changes nothing either.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TRoom.h"

namespace fs = std::filesystem;

namespace {

// 64-bit FNV-1a.
uint64_t Hash(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string Hex(uint64_t h) {
    char text[17];
    snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
    return text;
}

class Canon {
public:
    Canon& operator<<(double v) {
        char t[48];
        snprintf(t, sizeof t, "%a ", v);
        text += t;
        return *this;
    }
    Canon& operator<<(long long v) {
        text += std::to_string(v) + " ";
        return *this;
    }
    Canon& operator<<(const std::string& s) {
        // Length first: names with blanks cannot run into each other.
        text += std::to_string(s.size()) + ":" + s + " ";
        return *this;
    }
    Canon& operator<<(const TPoint3D& p) { return *this << p.x << p.y << p.z; }
    void End() { text += "\n"; }
    std::string Digest() const { return Hex(Hash(text)); }

private:
    std::string text;
};

std::string FileDigest(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "missing";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() ? "unreadable" : Hex(Hash(bytes));
}

}  // namespace

const char* const TRoom::FingerprintParts[TRoom::kFingerprintParts] = {
    "settings", "materials", "planes", "sources", "receivers", "directivities"};

TRoom::Fingerprint TRoom::ResultFingerprint() const {
    Fingerprint print;
    {
        Canon c;
        const int maxRef = TracedMaxReflections();
        float seconds = 0.0f;
        const unsigned int length =
            ResponseTooShort(LongestPairDistance(), seconds) ? (unsigned int)(FSample * seconds) : MaxLength;
        c << Temperature << Pressure << Humidity << (double)FSample << (long long)length << (long long)NumBands
          << (double)StopDecay << (long long)maxRef << (long long)DiffuseProcessing << (long long)ArtificialTailFlag
          << (long long)AuralizationFlag << (long long)ClusterOrderGlobal << (long long)ModalFlag
          << (long long)TailSeed << (long long)ForceVolumeFlag << (ForceVolumeFlag ? Volume : 0.0);
        c.End();
        print[0] = c.Digest();
    }
    {
        // The materials of the plane layers that planes use, by layer name:
        // materials and layers that no plane uses change no result.
        std::map<std::string, const TMaterial*> used;
        for (unsigned int i = 0; i < NumPlanes; i++) {
            const int layer = plane[i]->LayerID;
            if (plane[i]->NumVert <= 2 || layer < 0 || (unsigned int)layer >= NumPlaneLayers) continue;
            const int m = planeLayer[layer].MatID;
            used[planeLayer[layer].nome] = m >= 0 && (unsigned int)m < NumMaterials ? material[m] : nullptr;
        }
        Canon c;
        for (const auto& entry : used) {
            c << entry.first;
            if (entry.second) {
                c << entry.second->nome;
                for (unsigned int b = 0; b < NumBands; b++) c << (double)entry.second->abs[b] << (double)entry.second->dif[b];
            }
            c.End();
        }
        print[1] = c.Digest();
    }
    {
        Canon c;
        for (unsigned int i = 0; i < NumPlanes; i++) {
            const TPlane* p = plane[i];
            if (p->NumVert <= 2) continue;
            const bool known = p->LayerID >= 0 && (unsigned int)p->LayerID < NumPlaneLayers;
            c << (known ? planeLayer[p->LayerID].nome : std::string("-")) << (long long)p->NumVert;
            for (unsigned int v = 0; v < p->NumVert; v++) c << p->GetVertex((int)v);
            c.End();
        }
        print[2] = c.Digest();
    }
    {
        Canon c;
        for (unsigned int i = 0; i < NumSources; i++) {
            const TSource* s = source[i];
            const unsigned int rays = TSource::GeodesicRayCount(s->NumberOfRays);
            c << s->Position << (long long)rays << (double)s->AzimRotation << (double)s->ElevRotation
              << (double)s->GetPower();
            // The recording by its name in the project folder and its bytes:
            // the folder may move.
            if (SoundFileIsNone(s->SoundFile.c_str())) {
                c << std::string("NONE");
            } else {
                const fs::path rel = fs::path(s->SoundFile).lexically_relative(fs::path(ProjectFolder));
                c << (rel.empty() ? s->SoundFile : rel.string()) << FileDigest(s->SoundFile);
            }
            if (s->LayerID >= 0 && (unsigned int)s->LayerID < NumSourceLayers) {
                const TSourceLayer* l = sourceLayer[s->LayerID];
                c << std::string(l->GetLayerName()) << std::string(l->GetDirPatternName());
                for (unsigned int b = 0; b < l->GetNumBands(); b++) c << (double)l->spectrum[b];
            }
            c.End();
        }
        print[3] = c.Digest();
    }
    {
        Canon c;
        for (unsigned int i = 0; i < NumReceivers; i++) {
            const TReceiver* r = receiver[i];
            c << r->Position << r->Radius << r->AzimRotation << r->ElevRotation;
            if (r->LayerID >= 0 && (unsigned int)r->LayerID < NumReceiverLayers) {
                const TReceiverLayer* l = receiverLayer[r->LayerID];
                c << std::string(l->GetLayerName()) << std::string(l->GetDirPatternName());
            }
            c.End();
        }
        print[4] = c.Digest();
    }
    {
        // The files of the directivities that the sources and receivers use.
        std::set<std::string> names;
        for (unsigned int i = 0; i < NumSources; i++) {
            const int layer = source[i]->LayerID;
            if (layer >= 0 && (unsigned int)layer < NumSourceLayers)
                names.insert(sourceLayer[layer]->GetDirPatternName());
        }
        for (unsigned int i = 0; i < NumReceivers; i++) {
            const int layer = receiver[i]->LayerID;
            if (layer >= 0 && (unsigned int)layer < NumReceiverLayers)
                names.insert(receiverLayer[layer]->GetDirPatternName());
        }
        Canon c;
        for (const std::string& name : names) {
            const std::string file = DirectivityFile(name.c_str());
            c << name << (file.empty() ? std::string("-") : FileDigest(file));
            c.End();
        }
        print[5] = c.Digest();
    }
    return print;
}

std::string TRoom::FingerprintText(const Fingerprint& print) {
    std::string text;
    for (int k = 0; k < kFingerprintParts; k++) {
        if (k > 0) text += " ";
        text += std::string(FingerprintParts[k]) + ":" + print[k];
    }
    return text;
}

bool TRoom::ParseFingerprint(const std::string& text, Fingerprint& print) {
    size_t pos = 0;
    for (int k = 0; k < kFingerprintParts; k++) {
        const std::string key = std::string(FingerprintParts[k]) + ":";
        if (k > 0) {
            if (pos >= text.size() || text[pos] != ' ') return false;
            pos++;
        }
        if (text.compare(pos, key.size(), key) != 0) return false;
        pos += key.size();
        const size_t end = text.find(' ', pos);
        print[k] = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (print[k].empty()) return false;
        pos = end == std::string::npos ? text.size() : end;
    }
    return pos == text.size();
}

bool TRoom::ChangesSince(const std::string& print, std::vector<std::string>& changed) const {
    changed.clear();
    Fingerprint then;
    if (print.empty() || !ParseFingerprint(print, then)) return false;
    const Fingerprint now = ResultFingerprint();
    for (int k = 0; k < kFingerprintParts; k++)
        if (then[k] != now[k]) changed.push_back(FingerprintParts[k]);
    return true;
}
