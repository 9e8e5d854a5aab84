#ifndef ORVEX_TESTS_DAFFWRITER_H
#define ORVEX_TESTS_DAFFWRITER_H

// Writer of small DAFF v1.7 files for tests: impulse-response and spectrum
// contents on any regular grid, laid out as the format's reference writer
// does (blocks 1-5 in order, descriptor and data blocks 16-byte aligned).
//
//   DAFFIRFile ir = DAFFIRFile::Recipe(2);          // 30-degree sphere, 2 channels
//   ir.filterLength = 256;
//   ir.filter = [](const DAFFRecordInfo& r, int ch, std::vector<float>& h) { h[r.index % 256] = 1; };
//   WriteDAFF(path, BuildDAFF(ir));

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The spherical grid and orientation of a file. The defaults are the full
// sphere on a 30-degree grid (12 x 7 points, 62 records).
struct DAFFGrid {
    int alphaPoints = 12;
    float alphaStart = 0.0f, alphaEnd = 360.0f;
    int betaPoints = 7;
    float betaStart = 0.0f, betaEnd = 180.0f;
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;

    float AlphaResolution() const;
    float BetaResolution() const;
    // Records of the grid (one record per pole ring).
    int RecordCount() const;
    // Data-view direction of record r: alpha in [0, 360), beta 0 = down.
    void RecordAngles(int r, float& alpha, float& beta) const;
};

// A record as handed to the value generators; alpha/beta in the data view
// (with orientation 0, azimuth = alpha (mod 360) and elevation = beta - 90).
struct DAFFRecordInfo {
    int index;
    float alpha, beta;
};

// Things common to every file.
struct DAFFFileCommon {
    DAFFGrid grid;
    int channels = 1;
    int version = 170;
    // Written as one global metadata set of string keys; none: no metadata block.
    std::vector<std::pair<std::string, std::string>> metadata;
};

struct DAFFIRFile : DAFFFileCommon {
    int filterLength = 4;
    float sampleRate = 44100.0f;
    int quantization = 2;  // 0 int16, 1 int24, 2 float32
    // Store only each response's span between its first and last non-zero
    // sample (leading zeros and element length), not the whole response.
    bool trimZeros = false;
    // Fills h (filterLength samples, zero on entry) for a record and channel.
    std::function<void(const DAFFRecordInfo&, int channel, std::vector<float>& h)> filter;

    // The fixture of the format description: 30-degree sphere, 44100 Hz,
    // 4 float32 taps [1, (r+1)/64, alpha/512, beta/512] in every channel.
    static DAFFIRFile Recipe(int channels = 1);
};

struct DAFFSpectrumFile : DAFFFileCommon {
    int contentType = 1;  // 1 magnitude, 2 phase, 3 magnitude-phase (cartesian pairs)
    float maxValue = 1.0f;  // "max" field of the magnitude headers
    std::vector<float> frequencies{63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    // Fills v (one value per frequency, two for magnitude-phase; zero on
    // entry) for a record and channel.
    std::function<void(const DAFFRecordInfo&, int channel, std::vector<float>& v)> values;

    // The fixture of the format description: 30-degree sphere, the nine
    // frequencies above, value (16 (r+1) + k) / 1024 for frequency k, one
    // metadata key DESCRIPTION = "test".
    static DAFFSpectrumFile Recipe();
};

std::vector<uint8_t> BuildDAFF(const DAFFIRFile& file);
std::vector<uint8_t> BuildDAFF(const DAFFSpectrumFile& file);
// Writes bytes to path; false when the file cannot be written.
bool WriteDAFF(const std::string& path, const std::vector<uint8_t>& bytes);

// Offsets of a built file for tests that corrupt it on purpose.
struct DAFFLayout {
    uint64_t mainHeader, contentHeader, descriptors, data, metadata;
};
// Reads the block table of a file built above.
DAFFLayout DAFFLayoutOf(const std::vector<uint8_t>& bytes);

#endif
