/*
 * Builds one recording setup in a fixed order: directivities, source, receiver, settings, then a
 * result holding raw pointers to the settings, receiver and source, which must therefore outlive
 * it. FillRay turns an Arrival into a TRay, ReadRayLines reads ray files back as RayLines, and
 * ReadTextLines reads any file line by line.
 */
#include "PairFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "DAFFWriter.h"
#include "util.h"

PairFixture::PairFixture(const PairOptions& options) {
    // temp is declared before folder, so its folder already exists here.
    folder = temp.Path();
    rayPrefix = (std::filesystem::path(folder) / "RAYS").string();
    hitPrefix = (std::filesystem::path(folder) / "HITS").string();

    sourceDirectivity = std::make_unique<TDirectivity>("OMNI", kBands);
    if (options.receiverChannels == 2) {
        DAFFSpectrumFile file = DAFFSpectrumFile::Recipe();
        file.channels = 2;
        // Recipe adds a DESCRIPTION key; clearing it means no metadata block is written.
        file.metadata.clear();
        // Every value is 1 for every record and channel, so the two-channel receiver weighs all
        // bands and directions alike.
        file.values = [](const DAFFRecordInfo&, int, std::vector<float>& v) {
            for (float& x : v) x = 1.0f;
        };
        const std::string path = (std::filesystem::path(folder) / "binaural.daff").string();
        WriteDAFF(path, BuildDAFF(file));
        receiverDirectivity = std::make_unique<TDirectivity>(path.c_str(), kBands);
    } else {
        receiverDirectivity = std::make_unique<TDirectivity>("OMNI", kBands);
    }
    source = std::make_unique<TSource>(TPoint3D::Make(0, 0, 0), 0.01f, 0, options.rays, 0.0, 0.0, kBands, "NONE");
    source->SetNumRays(options.rays);
    source->SetDirectivity(sourceDirectivity.get());
    source->srcID = 0;
    receiver = std::make_unique<TReceiver>(TPoint3D::Make(3, 0, 0), 0.5, 0.0, 0);
    receiver->SetDirectivity(receiverDirectivity.get());
    receiver->recID = 0;

    std::vector<double> air = options.air;
    // Pads with zeros or cuts to kBands, so an empty list means no air absorption.
    air.resize(kBands, 0.0);
    std::vector<float> roomConst(kBands, 10.0f);
    param = std::make_unique<TResultParam>(kBands, options.order, kSound, kRate, roomConst.data(), options.baseLength,
                                           options.maxLength, air.data(), options.noiseTail);
    result = std::make_unique<TResult>(param.get(), receiver.get(), source.get());
    if (options.hitFiles) result->CreateHitFile(0, 0, hitPrefix.c_str());
    result->CreateRayFile(0, 0, rayPrefix.c_str());
}

// The result is released before the source, receiver and settings it points to, and before temp
// removes the folder holding its ray files.
PairFixture::~PairFixture() { result.reset(); }

void FillRay(TRay& ray, const Arrival& a) {
    std::vector<float> spectrum(PairFixture::kBands, a.energy);
    TDirection dir, start;
    dir.Set(a.azim, a.elev, 1.0f);
    start.Set(0.0f, 0.0f, 1.0f);
    ray.Set(a.index, spectrum.data(), dir, (unsigned)a.reflections, a.weight, start);
    ray.reflections = a.reflections;
    ray.SetId(a.id);
}

std::vector<RayLine> ReadRayLines(const std::string& file) {
    std::vector<RayLine> lines;
    FILE* f = fopen(file.c_str(), "rt");
    if (f == nullptr) return lines;
    TRay ray(PairFixture::kBands);
    int status;
    // Read returns 0 at the end of the file; lines with a negative status are skipped. A file that
    // cannot be opened gives an empty list.
    while ((status = ray.Read(f)) != 0) {
        if (status < 0) continue;
        RayLine l;
        l.index = ray.index;
        l.azim = ray.dir.azim;
        l.elev = ray.dir.elev;
        l.weight = ray.fatordist;
        l.reflections = ray.reflections;
        l.id = ray.GetId();
        l.energy.assign(ray.spectrum, ray.spectrum + PairFixture::kBands);
        lines.push_back(l);
    }
    fclose(f);
    return lines;
}

std::vector<std::string> ReadTextLines(const std::string& file) {
    std::vector<std::string> lines;
    FILE* f = fopen(file.c_str(), "rb");
    if (f == nullptr) return lines;
    std::string line;
    while (utilReadLine(f, line)) lines.push_back(line);
    fclose(f);
    return lines;
}
