/*
 * DAFF files are built in memory for tests. Bytes appends little-endian values. Assemble writes
 * the "FW" magic, version and a zeroed entry table, then the main header from the grid, the
 * caller's content header, the 16-byte-aligned descriptor and data blocks, and optional metadata;
 * only then does it fill the table with each block's offset and size. DAFFGrid maps a record index
 * to its angles, and the two BuildDAFF overloads fill impulse responses or spectra through the
 * file's callback. DAFFLayoutOf reads the table back.
 */
#include "DAFFWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Every value is split with shifts, so the byte order is little-endian whatever the host's is.
class Bytes {
public:
    std::vector<uint8_t> b;
    void I32(int32_t v) {
        uint32_t u;
        // memcpy reuses the signed value's bits, so -1 is written as ff ff ff ff.
        std::memcpy(&u, &v, 4);
        for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(u >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) b.push_back((uint8_t)(v >> (8 * i)));
    }
    void F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(u >> (8 * i)));
    }
    void F64(double f) {
        uint64_t u;
        std::memcpy(&u, &f, 8);
        U64(u);
    }
    void Str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    // The whole buffer is zero-filled up to the next multiple of 16.
    void Pad16() {
        while (b.size() % 16) b.push_back(0);
    }
    // Overwrites 8 bytes in place, so the caller must already have reserved them.
    void PutU64(size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
    }
};

uint64_t GetU64(const std::vector<uint8_t>& b, size_t at) {
    uint64_t v = 0;
    // Reads a little-endian value, folding in the bytes from the highest down.
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

int32_t Quantize(float x, double scale, int32_t lo, int32_t hi) {
    double s = std::round((double)x * scale);  // half away from zero
    // The result is clamped to [lo, hi]. With scale 32767, 1.0 gives 32767, -1.0 gives -32767, and
    // 1.5 rounds 49150.5 up to 49151 and is then clamped to 32767.
    if (s < lo) s = lo;
    if (s > hi) s = hi;
    return (int32_t)s;
}

// Writes everything except the content header, descriptors and data, which
// the callers fill through the three callbacks.
std::vector<uint8_t> Assemble(const DAFFFileCommon& f, int contentType, int quantization, int elements,
                              const std::function<void(Bytes&)>& contentHeader,
                              const std::function<void(Bytes& desc, Bytes& data)>& records) {
    const bool meta = !f.metadata.empty();
    // Metadata, when present, adds a fifth table entry.
    const int entries = meta ? 5 : 4;
    Bytes out;
    out.b.push_back('F');
    out.b.push_back('W');
    out.I32(f.version);
    out.I32(entries);
    // The magic, version and count take 10 bytes, so the table always starts at offset 10, as
    // DAFFLayoutOf expects. Each entry is 20 bytes: a 4-byte id, an 8-byte offset and an 8-byte
    // size.
    const size_t table = out.b.size();
    out.b.resize(table + 20 * entries, 0);

    // Both arrays are indexed by entry id from 1 to 5, and index 0 is unused.
    uint64_t off[6] = {}, size[6] = {};
    off[1] = out.b.size();
    const DAFFGrid& g = f.grid;
    out.I32(contentType);
    out.I32(quantization);
    out.I32(f.channels);
    out.I32(g.RecordCount());
    out.I32(elements);
    out.I32(-1);
    out.I32(g.alphaPoints);
    out.F32(g.alphaStart);
    out.F32(g.alphaEnd);
    out.I32(g.betaPoints);
    out.F32(g.betaStart);
    out.F32(g.betaEnd);
    out.F32(g.yaw);
    out.F32(g.pitch);
    out.F32(g.roll);
    size[1] = out.b.size() - off[1];

    off[2] = out.b.size();
    contentHeader(out);
    // The size is taken before padding, so the pad bytes are never counted in any block's size.
    size[2] = out.b.size() - off[2];
    out.Pad16();

    Bytes desc, data;
    // Descriptors and data are filled into separate buffers, so each descriptor's data offset is
    // relative to the start of the data block.
    records(desc, data);
    off[3] = out.b.size();
    size[3] = desc.b.size();
    out.b.insert(out.b.end(), desc.b.begin(), desc.b.end());
    out.Pad16();
    off[4] = out.b.size();
    size[4] = data.b.size();
    out.b.insert(out.b.end(), data.b.begin(), data.b.end());

    if (meta) {
        off[5] = out.b.size();
        out.I32((int32_t)f.metadata.size());
        for (const auto& kv : f.metadata) {
            out.I32(3);
            out.Str(kv.first);
            out.Str(kv.second);
        }
        size[5] = out.b.size() - off[5];
    }
    for (int id = 1; id <= entries; ++id) {
        size_t e = table + 20 * (id - 1);
        int32_t v = id;
        // The entry id is written as 4 little-endian bytes, ahead of the offset and size.
        for (int i = 0; i < 4; ++i) out.b[e + i] = (uint8_t)((uint32_t)v >> (8 * i));
        out.PutU64(e + 4, off[id]);
        out.PutU64(e + 12, size[id]);
    }
    return out.b;
}

}  // namespace

float DAFFGrid::AlphaResolution() const {
    // When alphaEnd does not exceed alphaStart, the span wraps: 350 to 10 gives 20, and equal ends
    // give 360. A full 360° circle is divided by the point count, since no point repeats at 360:
    // 36 points give 10. Any other span is divided by points − 1: 0 to 90 with 10 points gives 10.
    float span = alphaEnd > alphaStart ? alphaEnd - alphaStart : 360.0f - alphaStart + alphaEnd;
    if (alphaPoints <= 1) return 0.0f;
    return span == 360.0f ? span / alphaPoints : span / (alphaPoints - 1);
}

float DAFFGrid::BetaResolution() const {
    return betaPoints <= 1 ? 0.0f : (betaEnd - betaStart) / (betaPoints - 1);
}

int DAFFGrid::RecordCount() const {
    int r = 0;
    for (int i = 0; i < betaPoints; ++i) {
        // A row at beta 0 (first) or beta 180 (last) is a pole and holds a single record. For beta
        // 0–180 with 19 rows and 36 alpha points, that makes 17·36 + 2 = 614 records.
        bool pole = (i == 0 && betaStart == 0.0f) || (i == betaPoints - 1 && betaEnd == 180.0f);
        r += pole ? 1 : alphaPoints;
    }
    return r;
}

void DAFFGrid::RecordAngles(int r, float& alpha, float& beta) const {
    int ia, ib;
    // When betaStart is 0, record 0 is the pole and later records run row by row from 1. With 36
    // alpha points, r = 37 gives ia = 0 and ib = 2. Otherwise the layout is plain row-major.
    if (betaStart == 0.0f) {
        ia = r == 0 ? 0 : (r - 1) % alphaPoints;
        ib = r == 0 ? 0 : 1 + (r - 1) / alphaPoints;
    } else {
        ia = r % alphaPoints;
        ib = r / alphaPoints;
    }
    bool pole = (ib == 0 && betaStart == 0.0f) || (ib == betaPoints - 1 && betaEnd == 180.0f);
    alpha = pole ? alphaStart : alphaStart + ia * AlphaResolution();
    // Alpha values past a full turn wrap back below 360.
    if (alpha >= 360.0f) alpha -= 360.0f;
    beta = betaStart + ib * BetaResolution();
}

DAFFIRFile DAFFIRFile::Recipe(int channels) {
    DAFFIRFile f;
    f.channels = channels;
    // Each record gets distinct values from its index and angles. The filter writes h[0] to h[3],
    // so filterLength must be at least 4.
    f.filter = [](const DAFFRecordInfo& r, int, std::vector<float>& h) {
        h[0] = 1.0f;
        h[1] = (r.index + 1) / 64.0f;
        h[2] = r.alpha / 512.0f;
        h[3] = r.beta / 512.0f;
    };
    return f;
}

DAFFSpectrumFile DAFFSpectrumFile::Recipe() {
    DAFFSpectrumFile f;
    f.maxValue = 0.9765625f;
    f.metadata = {{"DESCRIPTION", "test"}};
    f.values = [](const DAFFRecordInfo& r, int, std::vector<float>& v) {
        // Values rise with both the record index and the bin. Record 0, bin 0 gets 16/1024 =
        // 0.015625.
        for (size_t k = 0; k < v.size(); ++k) v[k] = (16.0f * (r.index + 1) + k) / 1024.0f;
    };
    return f;
}

std::vector<uint8_t> BuildDAFF(const DAFFIRFile& f) {
    const int E = f.filterLength, C = f.channels, R = f.grid.RecordCount();
    // Responses first: the content header carries their overall bounds.
    std::vector<std::vector<float>> h((size_t)R * C, std::vector<float>(E, 0.0f));
    // Without trimming, every response starts at 0 and has full length E.
    std::vector<int> zeros((size_t)R * C, 0), length((size_t)R * C, E);
    int minOffset = E, maxLength = 0;
    for (int r = 0; r < R; ++r) {
        DAFFRecordInfo info{r, 0, 0};
        f.grid.RecordAngles(r, info.alpha, info.beta);
        for (int c = 0; c < C; ++c) {
            size_t i = (size_t)r * C + c;
            if (f.filter) f.filter(info, c, h[i]);
            if (f.trimZeros) {
                // Leading and trailing zeros are cut off, so 0, 0, 3, 4, 0 gives an offset of 2
                // and a length of 2. An all-zero response gets offset 0 and length 0.
                int first = 0, last = E - 1;
                while (first < E && h[i][first] == 0.0f) ++first;
                while (last >= first && h[i][last] == 0.0f) --last;
                zeros[i] = first < E ? first : 0;
                length[i] = first < E ? last - first + 1 : 0;
            }
            // These are the overall bounds written in the content header. With no records,
            // minOffset stays E.
            if (zeros[i] < minOffset) minOffset = zeros[i];
            if (length[i] > maxLength) maxLength = length[i];
        }
    }
    auto header = [&](Bytes& b) {
        b.F32(f.sampleRate);
        b.I32(minOffset);
        b.I32(maxLength);
    };
    auto records = [&](Bytes& desc, Bytes& data) {
        for (size_t i = 0; i < h.size(); ++i) {
            desc.I32(-1);
            // The data offset is taken before this record's samples are appended, so it points at
            // their first byte.
            desc.U64(data.b.size());
            desc.I32(zeros[i]);
            desc.I32(length[i]);
            for (int k = zeros[i]; k < zeros[i] + length[i]; ++k) {
                float x = h[i][k];
                // Quantization 0 stores 16-bit samples in 2 bytes and 1 stores 24-bit samples in 3
                // bytes, both little-endian. Any other value stores 32-bit floats.
                if (f.quantization == 0) {
                    int32_t s = Quantize(x, 32767.0, -32768, 32767);
                    data.b.push_back((uint8_t)(s & 0xff));
                    data.b.push_back((uint8_t)((s >> 8) & 0xff));
                } else if (f.quantization == 1) {
                    int32_t s = Quantize(x, 8388607.0, -8388608, 8388607);
                    for (int j = 0; j < 3; ++j) data.b.push_back((uint8_t)((s >> (8 * j)) & 0xff));
                } else {
                    data.F32(x);
                }
            }
        }
    };
    return Assemble(f, 0, f.quantization, E, header, records);
}

std::vector<uint8_t> BuildDAFF(const DAFFSpectrumFile& f) {
    const int F = (int)f.frequencies.size(), C = f.channels, R = f.grid.RecordCount();
    // Content type 3 stores two floats per frequency, and every other type stores one.
    const int perRecord = f.contentType == 3 ? 2 * F : F;
    auto header = [&](Bytes& b) {
        // The header of content type 2 has no maximum value.
        if (f.contentType != 2) b.F32(f.maxValue);
        b.I32(F);
        for (float x : f.frequencies) b.F32(x);
    };
    auto records = [&](Bytes& desc, Bytes& data) {
        std::vector<float> v(perRecord);
        for (int r = 0; r < R; ++r) {
            DAFFRecordInfo info{r, 0, 0};
            f.grid.RecordAngles(r, info.alpha, info.beta);
            for (int c = 0; c < C; ++c) {
                desc.I32(-1);
                desc.U64(data.b.size());
                // v is zeroed before each call, so a file without a values callback writes zeros.
                std::fill(v.begin(), v.end(), 0.0f);
                if (f.values) f.values(info, c, v);
                for (float x : v) data.F32(x);
            }
        }
    };
    // Spectra are always written with quantization code 2 and F elements.
    return Assemble(f, f.contentType, 2, F, header, records);
}

bool WriteDAFF(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The file is closed even when the write fails, and the result is true only when both succeed.
    return std::fclose(out) == 0 && ok;
}

DAFFLayout DAFFLayoutOf(const std::vector<uint8_t>& bytes) {
    DAFFLayout l{0, 0, 0, 0, 0};
    uint64_t* slot[6] = {nullptr, &l.mainHeader, &l.contentHeader, &l.descriptors, &l.data, &l.metadata};
    // The entry count sits at bytes 6 to 9, after the magic and version. bytes must therefore be
    // at least 10 long.
    int32_t n = (int32_t)((uint32_t)bytes[6] | ((uint32_t)bytes[7] << 8) | ((uint32_t)bytes[8] << 16) |
                          ((uint32_t)bytes[9] << 24));
    // Entries that would run past the end are not read, unknown ids are ignored, and any block
    // without an entry keeps offset 0.
    for (int32_t i = 0; i < n && 10 + 20 * (size_t)(i + 1) <= bytes.size(); ++i) {
        size_t e = 10 + 20 * (size_t)i;
        int id = bytes[e];
        if (id >= 1 && id <= 5) *slot[id] = GetU64(bytes, e + 4);
    }
    return l;
}
