/*
 * Reads a binary file of directional audio data, held wholly in memory. The file holds a signature
 * and version, a table of blocks, a main header, a content header, record descriptors, sample or
 * spectrum data and optional metadata. openFile or openBuffer copies the bytes into image and
 * calls parse, which checks every count, offset and size against the file length before it fills
 * props and the content objects. The content objects then point into image, so they stay valid
 * only until closeFile or the next open. DAFFProperties maps object-view azimuth and elevation, or
 * data-view alpha and beta, onto a grid of rings, where each pole ring holds a single record.
 */
#include "DAFFReader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Degrees to radians.
const double kDeg = 3.14159265358979323846 / 180.0;

// ---------------------------------------------------------------- little-endian decoding
int32_t GetI32(const unsigned char* p) {
    // Bytes are taken in little-endian order whatever the host order is. memcpy reinterprets the
    // bits as signed without undefined behaviour.
    uint32_t v = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    int32_t r;
    std::memcpy(&r, &v, 4);
    return r;
}

uint64_t GetU64(const unsigned char* p) {
    uint64_t v = 0;
    // Byte 7 is the most significant.
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

float GetF32(const unsigned char* p) {
    uint32_t v = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    float r;
    std::memcpy(&r, &v, 4);
    return r;
}

float GetI16Sample(const unsigned char* p) {
    int16_t s = (int16_t)(uint16_t)((uint16_t)p[0] | ((uint16_t)p[1] << 8));
    // Scaled by 32767, so -32768 maps slightly below -1.
    return (float)s / 32767.0f;
}

float GetI24Sample(const unsigned char* p) {
    int32_t s = (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16));
    // Sign extension from 24 bits: bytes FF FF FF give 0xFFFFFF, which becomes -1.
    if (s & 0x800000) s -= 0x1000000;
    return (float)s / 8388607.0f;
}

// Half away from zero to 1/1000.
float Round3(float x) { return std::round(x * 1000.0f) / 1000.0f; }

// Index of the point nearest to offset on a row of points spaced res apart,
// rounded half away from zero and kept in [0, points - 1].
int GridIndex(double offset, double res, int points) {
    // A single point, or a resolution that is zero, negative or NaN, always gives index 0.
    if (points <= 1 || !(res > 0)) return 0;
    double q = std::round(offset / res);
    // Example: res 5 with 4 points gives round(14 / 5) = 3 for offset 14, while offset 40 gives 8,
    // which is clamped to 3. A negative or NaN quotient gives 0.
    if (!(q >= 0)) return 0;
    if (q > points - 1) return points - 1;
    return (int)q;
}

// Circular distance between two angles in degrees, in [0, 180].
double CircularDistance(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    // Example: 350 and 10 differ by 340, which is above 180, so the result is 20.
    return d > 180.0 ? 360.0 - d : d;
}

bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

struct Block {
    // count tallies every table entry with this id, while offset and size come from the first one,
    // so parse can refuse duplicates.
    int count = 0;
    uint64_t offset = 0, size = 0;
};

}  // namespace

// ---------------------------------------------------------------- errors

std::string DAFFUtils::StrError(int errorCode) {
    switch (errorCode) {
    case DAFF_NO_ERROR: return "No error";
    case DAFF_MODAL_ERROR: return "Modal error";
    case DAFF_INVALID_FILE: return "Invalid file (wrong signature, etc.)";
    case DAFF_INVALID_MAIN_HEADER_PARAMETER: return "Invalid main header parameter (num channels, etc. )";
    case DAFF_UNKNOWN_CONTENT_TYPE: return "File has unkown content type (IR, MS, DFT, etc)";
    case DAFF_INVALID_ALPHA_ANGLES: return "Invalid alpha angles or range problem";
    case DAFF_INVALID_BETA_ANGLES: return "Invalid beta angles or range problem";
    case DAFF_UNKNOWN_QUANTIZATION: return "Data uses unrecognized or wrong quantization";
    case DAFF_FILE_FORMAT_VERSION_UNSUPPORTED: return "File format version not supported";
    case DAFF_INVALID_CONTENT_PARAMETER:
        return "Content parameter invalid (sampling rate, num supporting frequencies, etc)";
    case DAFF_FILE_NOT_FOUND: return "File not found";
    case DAFF_UNKNOWN_METADATA_TYPE: return "Metadata type unkown (valid: bool, int, double, string)";
    case DAFF_FILE_CORRUPTED: return "File corrupted";
    case DAFF_INVALID_INDEX: return "Invalid index";
    default: return "Undefined error code '" + std::to_string(errorCode) + "' encountered";
    }
}

// ---------------------------------------------------------------- grid

void DAFFProperties::objectToData(float azimuth, float elevation, float& alpha, float& beta) const {
    // With no rotation, data view is object view with beta shifted: elevation -90 gives beta 0,
    // and elevation 90 gives beta 180.
    if (identityOrientation) {
        alpha = azimuth;
        beta = elevation + 90.0f;
        return;
    }
    double phi = azimuth * kDeg, theta = elevation * kDeg;
    // Unit direction from azimuth and elevation, with y up and z at azimuth 0, then rotated by
    // rot. u is clamped to [-1, 1] so rounding cannot push asin out of its domain.
    double o[3] = {std::cos(theta) * std::sin(phi), std::sin(theta), std::cos(theta) * std::cos(phi)};
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = rot[i][0] * o[0] + rot[i][1] * o[1] + rot[i][2] * o[2];
    double u = d[1] < -1.0 ? -1.0 : (d[1] > 1.0 ? 1.0 : d[1]);
    alpha = (float)(std::atan2(d[0], d[2]) / kDeg);
    beta = (float)(90.0 + std::asin(u) / kDeg);
}

void DAFFProperties::dataToObject(float alpha, float beta, float& azimuth, float& elevation) const {
    double a = alpha * kDeg, b = beta * kDeg;
    // In the data view, beta 0 points along -y. The loop applies the transpose of rot, undoing the
    // rotation used in objectToData.
    double d[3] = {std::sin(b) * std::sin(a), -std::cos(b), std::sin(b) * std::cos(a)};
    double o[3];
    for (int i = 0; i < 3; ++i) o[i] = rot[0][i] * d[0] + rot[1][i] * d[1] + rot[2][i] * d[2];
    double u = o[1] < -1.0 ? -1.0 : (o[1] > 1.0 ? 1.0 : o[1]);
    azimuth = (float)(std::atan2(o[0], o[2]) / kDeg);
    elevation = (float)(std::asin(u) / kDeg);
}

int DAFFProperties::recordFromIndices(int ia, int ib) const {
    int r;
    // Records run ring by ring from beta start. A south pole ring is record 0 alone, each further
    // ring holds alphaPoints records, and a north pole ring holds one. Example: 4 alpha points on
    // 3 rings with both poles gives records 0, 1–4 and 5, and ib 2 maps to 1 + 1 × 4 = 5.
    if (hasSouthPole()) {
        if (ib == 0)
            r = 0;
        else if (ib == betaPoints - 1 && hasNorthPole())
            r = 1 + (ib - 1) * alphaPoints;
        else
            r = 1 + (ib - 1) * alphaPoints + ia;
    } else {
        if (ib == betaPoints - 1 && hasNorthPole())
            r = ib * alphaPoints;
        else
            r = ib * alphaPoints + ia;
    }
    // Indices past the grid are clamped to the records that exist.
    if (r < 0) r = 0;
    if (r >= records) r = records - 1;
    return r;
}

void DAFFProperties::getNearestNeighbour(int view, float angle1, float angle2, int& record) const {
    bool oob;
    getNearestNeighbour(view, angle1, angle2, record, oob);
}

void DAFFProperties::getNearestNeighbour(int view, float angle1, float angle2, int& record, bool& outOfBounds) const {
    outOfBounds = false;
    // Non-finite angles are treated as 0 rather than spread as NaN through the index math.
    if (!std::isfinite(angle1)) angle1 = 0.0f;
    if (!std::isfinite(angle2)) angle2 = 0.0f;
    float alpha, beta;
    if (view == DAFF_OBJECT_VIEW) {
        // Azimuth is folded into (-180, 180], and elevation is clamped to [-90, 90]. Example: -190
        // stays -190 after fmod and becomes 170.
        float az = std::fmod(angle1, 360.0f);
        if (az > 180.0f) az -= 360.0f;
        if (az <= -180.0f) az += 360.0f;
        float el = angle2 < -90.0f ? -90.0f : (angle2 > 90.0f ? 90.0f : angle2);
        objectToData(az, el, alpha, beta);
    } else {
        alpha = angle1;
        beta = angle2;
    }
    // Canonical data-view form.
    float b = std::fmod(beta, 360.0f);
    // A beta above 180 after fmod is lowered by 180 with alpha turned half a circle.
    if (b > 180.0f) {
        alpha += 180.0f;
        b -= 180.0f;
    }
    float a = std::fmod(alpha, 360.0f);
    if (a < 0.0f) a += 360.0f;
    // At a pole alpha has no meaning, so it is fixed at 0, which puts both poles on ia 0.
    if (std::fabs(b) <= 1e-5f || std::fabs(b - 180.0f) <= 1e-5f) a = 0.0f;
    // Rounding to 1/1000 makes angles a hair off a grid midpoint from float error fall the same
    // way every time.
    a = Round3(a);
    b = Round3(b);

    int ia = 0;
    if (alphaPoints > 1) {
        double off = (double)a - alphaStart;
        // Alpha and alphaStart both lie in [0, 360), so one wrap brings the offset into [0, 360).
        if (off < 0) off += 360.0;
        if (coversFullAlphaRange()) {
            // The ring closes: an index past the last point is the first one.
            double q = alphaRes > 0 ? std::round(off / alphaRes) : 0.0;
            // Example: 36 points at res 10 with offset 356 give q 36, and 36 % 36 wraps to point
            // 0.
            ia = q >= 0 && q < 2.0 * alphaPoints ? (int)q % alphaPoints : 0;
        } else if (off <= alphaSpan) {
            ia = GridIndex(off, alphaRes, alphaPoints);
        } else {
            // Outside a partial alpha range, the end that is nearer on the circle is chosen and
            // the result is flagged out of bounds.
            ia = CircularDistance(a, alphaStart) <= CircularDistance(a, alphaEnd) ? 0 : alphaPoints - 1;
            outOfBounds = true;
        }
    }
    int ib = 0;
    if (betaPoints > 1) {
        if (InRange(b, betaStart, betaEnd)) {
            ib = GridIndex((double)b - betaStart, betaRes, betaPoints);
        } else {
            // A beta outside the stored rings takes the nearer end ring.
            ib = std::fabs(betaStart - b) <= std::fabs(betaEnd - b) ? 0 : betaPoints - 1;
            outOfBounds = true;
        }
    }
    record = recordFromIndices(ia, ib);
}

int DAFFProperties::getRecordCoords(int record, int view, float& angle1, float& angle2) const {
    if (record < 0 || record >= records) return DAFF_INVALID_INDEX;
    int ia, ib;
    if (hasSouthPole()) {
        // This is the inverse of recordFromIndices. The north pole record, which follows the last
        // full ring, comes out with ia 0 on the last ring.
        ia = record == 0 ? 0 : (record - 1) % alphaPoints;
        ib = record == 0 ? 0 : 1 + (record - 1) / alphaPoints;
    } else {
        ia = record % alphaPoints;
        ib = record / alphaPoints;
    }
    float alpha = (float)(alphaStart + ia * (double)alphaRes);
    float beta = (float)(betaStart + ib * (double)betaRes);
    // Only one wrap is done: start plus index times res can reach 360 or more on a full ring.
    if (alpha >= 360.0f) alpha -= 360.0f;
    if (view == DAFF_OBJECT_VIEW) {
        dataToObject(alpha, beta, angle1, angle2);
    } else {
        angle1 = alpha;
        angle2 = beta;
    }
    return DAFF_NO_ERROR;
}

// ---------------------------------------------------------------- contents

int DAFFContentIR::getEffectiveFilterBounds(int record, int channel, int& offset, int& length) const {
    if (!validIndex(record, channel)) return DAFF_INVALID_INDEX;
    // Descriptors are stored record-major: index record × channels + channel.
    const Desc& d = desc[(size_t)record * props->getNumberOfChannels() + channel];
    offset = d.zeros;
    length = d.length;
    return DAFF_NO_ERROR;
}

int DAFFContentIR::getFilterCoeffs(int record, int channel, float* dest, float gain) const {
    if (!validIndex(record, channel)) return DAFF_INVALID_INDEX;
    const Desc& d = desc[(size_t)record * props->getNumberOfChannels() + channel];
    int n = getFilterLength();
    int i = 0;
    // The output is leading zeros, then the stored samples times gain, then zeros up to
    // getFilterLength(). dest needs room for that many floats, and for zeros plus length, which
    // parse keeps within elements.
    for (; i < d.zeros; ++i) dest[i] = 0.0f;
    const unsigned char* p = data + d.offset;
    switch (props->getQuantization()) {
    case DAFF_INT16:
        for (int k = 0; k < d.length; ++k, ++i) dest[i] = GetI16Sample(p + 2 * (size_t)k) * gain;
        break;
    case DAFF_INT24:
        for (int k = 0; k < d.length; ++k, ++i) dest[i] = GetI24Sample(p + 3 * (size_t)k) * gain;
        break;
    // Any other quantization reads 32-bit floats, the only kind parse allows besides the two
    // integer ones.
    default:
        for (int k = 0; k < d.length; ++k, ++i) dest[i] = GetF32(p + 4 * (size_t)k) * gain;
        break;
    }
    for (; i < n; ++i) dest[i] = 0.0f;
    return DAFF_NO_ERROR;
}

int DAFFContentMS::getMagnitudes(int record, int channel, float* dest) const {
    if (!validIndex(record, channel)) return DAFF_INVALID_INDEX;
    const unsigned char* p = data + offset[(size_t)record * props->getNumberOfChannels() + channel];
    size_t n = frequencies.size();
    // dest needs room for frequencies.size() floats, which parse makes equal to elements.
    for (size_t k = 0; k < n; ++k) dest[k] = GetF32(p + 4 * k);
    return DAFF_NO_ERROR;
}

// ---------------------------------------------------------------- reader

DAFFContent* DAFFReader::getContent() {
    // Null until a file is open. Content types other than impulse responses and magnitude spectra
    // all share the plain content object.
    if (!opened) return nullptr;
    switch (props.contentType) {
    case DAFF_IMPULSE_RESPONSE: return &ir;
    case DAFF_MAGNITUDE_SPECTRUM: return &ms;
    default: return &other;
    }
}

int DAFFReader::openFile(const std::string& name) {
    // A reader that is already open refuses to open another until closeFile is called.
    if (opened) return DAFF_MODAL_ERROR;
    props = DAFFProperties();
    std::ifstream in(name, std::ios::binary);
    if (!in) return DAFF_FILE_NOT_FOUND;
    // The file header first: anything else is refused before it is read whole.
    char head[10];
    in.read(head, sizeof head);
    if (in.bad()) return DAFF_FILE_NOT_FOUND;
    std::vector<unsigned char> bytes(head, head + in.gcount());
    if (bytes.size() == sizeof head && bytes[0] == 'F' && bytes[1] == 'W' &&
        GetI32(bytes.data() + 2) == DAFF_FILE_FORMAT_VERSION) {
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return DAFF_FILE_NOT_FOUND;
    }
    // image owns the bytes, and every content pointer set by parse points into it.
    image.swap(bytes);
    int err = parse();
    if (err != DAFF_NO_ERROR) {
        // closeFile drops the partial state of the failed parse but keeps the version read.
        closeFile();
        return err;
    }
    fileName = name;
    opened = true;
    return DAFF_NO_ERROR;
}

int DAFFReader::openBuffer(const void* bytes, size_t size) {
    if (opened) return DAFF_MODAL_ERROR;
    props = DAFFProperties();
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    image.assign(b, b + size);
    int err = parse();
    if (err != DAFF_NO_ERROR) {
        closeFile();
        return err;
    }
    fileName.clear();
    opened = true;
    return DAFF_NO_ERROR;
}

void DAFFReader::closeFile() {
    opened = false;
    fileName.clear();
    // A swap with an empty vector releases the memory, which clear alone would keep.
    std::vector<unsigned char>().swap(image);
    int version = props.version;  // stays readable after a refused open
    props = DAFFProperties();
    props.version = version;
    other = DAFFContent();
    ir = DAFFContentIR();
    ms = DAFFContentMS();
    metadataSets = 0;
}

// Metadata is a series of sets until the block ends. Each set holds an int32 key count and then
// that many keys. A key is an int32 type 0–3 and a NUL-ended name, followed by a second NUL-ended
// string for type 3, 8 bytes for type 2 or 4 bytes for types 0 and 1. Only the sets are counted:
// nothing is stored.
int DAFFReader::parseMetadata(size_t offset, size_t size) {
    const unsigned char* p = image.data() + offset;
    size_t pos = 0;
    metadataSets = 0;
    auto cstring = [&](size_t& at) -> bool {
        // Finds the NUL within the remaining bytes and moves past it. It fails when no NUL is left
        // before the block end.
        const void* nul = at < size ? std::memchr(p + at, 0, size - at) : nullptr;
        if (!nul) return false;
        at = (size_t)(static_cast<const unsigned char*>(nul) - p) + 1;
        return true;
    };
    while (pos < size) {
        // pos never passes size, so size - pos cannot wrap.
        if (size - pos < 4) return DAFF_FILE_CORRUPTED;
        int32_t keys = GetI32(p + pos);
        pos += 4;
        if (keys < 0) return DAFF_FILE_CORRUPTED;
        for (int32_t k = 0; k < keys; ++k) {
            if (size - pos < 4) return DAFF_FILE_CORRUPTED;
            int32_t type = GetI32(p + pos);
            pos += 4;
            if (type < 0 || type > 3) return DAFF_UNKNOWN_METADATA_TYPE;
            if (!cstring(pos)) return DAFF_FILE_CORRUPTED;
            if (type == 3) {
                if (!cstring(pos)) return DAFF_FILE_CORRUPTED;
            } else {
                size_t n = type == 2 ? 8 : 4;
                if (size - pos < n) return DAFF_FILE_CORRUPTED;
                pos += n;
            }
        }
        // A set with zero keys still counts.
        ++metadataSets;
    }
    return DAFF_NO_ERROR;
}

int DAFFReader::parse() {
    const unsigned char* f = image.data();
    const uint64_t fileSize = image.size();

    // File header and block table.
    if (fileSize < 10) return DAFF_INVALID_FILE;
    // The first 10 bytes are a 2-byte signature, an int32 version and an int32 table entry count.
    if (f[0] != 'F' || f[1] != 'W') return DAFF_INVALID_FILE;
    props.version = GetI32(f + 2);
    if (props.version != DAFF_FILE_FORMAT_VERSION) return DAFF_FILE_FORMAT_VERSION_UNSUPPORTED;
    int32_t numEntries = GetI32(f + 6);
    if (numEntries <= 0) return DAFF_INVALID_FILE;
    // Each table entry is 20 bytes: an int32 id, a uint64 offset and a uint64 size. 64-bit math
    // keeps a huge count from overflowing.
    const uint64_t tableEnd = 10 + 20 * (uint64_t)numEntries;
    if (tableEnd > fileSize) return DAFF_INVALID_FILE;
    Block blocks[6];
    for (int32_t i = 0; i < numEntries; ++i) {
        const unsigned char* e = f + 10 + 20 * (size_t)i;
        int32_t id = GetI32(e);
        uint64_t off = GetU64(e + 4), size = GetU64(e + 12);
        // Every offset, even one for an ignored id, must lie past the table.
        if (off < tableEnd) return DAFF_INVALID_FILE;
        // Only ids 1–5 are kept, and blocks[0] stays unused.
        if (id < 1 || id > 5) continue;
        Block& b = blocks[id];
        if (b.count++ == 0) {
            b.offset = off;
            b.size = size;
        }
    }
    // A block lies wholly inside the file.
    auto inside = [&](const Block& b, uint64_t size) { return b.offset <= fileSize && size <= fileSize - b.offset; };

    // Main header.
    const Block& mainB = blocks[1];
    // inside compares size with fileSize minus offset, so an offset plus size that would overflow
    // cannot pass. The main header is 60 bytes, and bytes 20–23 are not read.
    if (mainB.count != 1 || !inside(mainB, 60)) return DAFF_INVALID_FILE;
    const unsigned char* m = f + mainB.offset;
    props.contentType = GetI32(m);
    props.quantization = GetI32(m + 4);
    props.channels = GetI32(m + 8);
    props.records = GetI32(m + 12);
    props.elements = GetI32(m + 16);
    props.alphaPoints = GetI32(m + 24);
    props.alphaStart = GetF32(m + 28);
    props.alphaEnd = GetF32(m + 32);
    props.betaPoints = GetI32(m + 36);
    props.betaStart = GetF32(m + 40);
    props.betaEnd = GetF32(m + 44);
    props.yaw = GetF32(m + 48);
    props.pitch = GetF32(m + 52);
    props.roll = GetF32(m + 56);
    const int type = props.contentType;
    if (type < DAFF_IMPULSE_RESPONSE || type > DAFF_DFT_SPECTRUM) return DAFF_UNKNOWN_CONTENT_TYPE;
    if (props.quantization < DAFF_INT16 || props.quantization > DAFF_FLOAT32) return DAFF_UNKNOWN_QUANTIZATION;
    // Only impulse responses are stored as integers.
    if (type != DAFF_IMPULSE_RESPONSE && props.quantization != DAFF_FLOAT32) return DAFF_UNKNOWN_QUANTIZATION;
    if (props.channels < 1 || props.records < 1 || props.elements < 1) return DAFF_INVALID_MAIN_HEADER_PARAMETER;
    if (type == DAFF_IMPULSE_RESPONSE && props.elements > DAFF_MAX_FILTER_LENGTH)
        return DAFF_INVALID_MAIN_HEADER_PARAMETER;
    if (!std::isfinite(props.yaw) || !std::isfinite(props.pitch) || !std::isfinite(props.roll))
        return DAFF_INVALID_MAIN_HEADER_PARAMETER;
    // alphaStart must lie in [0, 360), and alphaEnd in [0, 360].
    if (props.alphaPoints < 1 || !(props.alphaStart >= 0.0f && props.alphaStart < 360.0f) ||
        !InRange(props.alphaEnd, 0.0f, 360.0f))
        return DAFF_INVALID_ALPHA_ANGLES;
    if (props.betaPoints < 1 || !InRange(props.betaStart, 0.0f, 180.0f) || !InRange(props.betaEnd, 0.0f, 180.0f) ||
        props.betaStart > props.betaEnd)
        return DAFF_INVALID_BETA_ANGLES;
    // Rings must be apart from each other.
    if (props.betaPoints > 1 && props.betaStart == props.betaEnd) return DAFF_INVALID_BETA_ANGLES;
    // A block that runs past the end of the file: the file is cut short.
    for (int id = 2; id <= 5; ++id)
        if (blocks[id].count > 0 && !inside(blocks[id], blocks[id].size)) return DAFF_FILE_CORRUPTED;
    // Every count is held against the file before anything is built from
    // it: the file holds a descriptor of every record and channel, and one
    // whole record of one channel (a response or a spectrum of E elements).
    {
        // These bounds are coarse limits against the file length. They stop a huge records or
        // channels count from sizing the descriptor vector before the exact block checks below.
        const uint64_t descBytes = type == DAFF_IMPULSE_RESPONSE ? 20 : 12;
        uint64_t elementBytes = 4;
        if (type == DAFF_IMPULSE_RESPONSE && props.quantization == DAFF_INT16) elementBytes = 2;
        if (type == DAFF_IMPULSE_RESPONSE && props.quantization == DAFF_INT24) elementBytes = 3;
        if (type == DAFF_MAGNITUDE_PHASE_SPECTRUM || type == DAFF_DFT_SPECTRUM) elementBytes = 8;
        if ((uint64_t)props.records * (uint64_t)props.channels * descBytes > fileSize ||
            (uint64_t)props.elements * elementBytes > fileSize)
            return DAFF_INVALID_MAIN_HEADER_PARAMETER;
    }

    // Grid.
    props.alphaSpan = props.alphaEnd > props.alphaStart ? props.alphaEnd - props.alphaStart
                                                        : 360.0f - props.alphaStart + props.alphaEnd;
    // An end at or below the start wraps: start 350 with end 10 spans 20, and equal ends span 360.
    // A full ring has as many intervals as points, since the last point does not repeat the first.
    // A partial range has one interval fewer. Example: 36 points over 360 gives 10, and 19 beta
    // points over 0–180 gives 10.
    if (props.alphaPoints == 1)
        props.alphaRes = 0.0f;
    else if (props.alphaSpan == 360.0f)
        props.alphaRes = props.alphaSpan / props.alphaPoints;
    else
        props.alphaRes = props.alphaSpan / (props.alphaPoints - 1);
    props.betaRes = props.betaPoints == 1 ? 0.0f : (props.betaEnd - props.betaStart) / (props.betaPoints - 1);
    // A pole ring holds one record, every other ring one per alpha point.
    int64_t poles = 0;
    if (props.hasSouthPole()) ++poles;
    // A single ring that is both poles at once is counted only once.
    if (props.hasNorthPole() && (props.betaPoints > 1 || !props.hasSouthPole())) ++poles;
    // Example: 19 rings of 36 points with both poles expect 17 × 36 + 2 = 614 records.
    const int64_t expected = ((int64_t)props.betaPoints - poles) * props.alphaPoints + poles;
    if (expected != props.records) return DAFF_FILE_CORRUPTED;
    // With no rotation, objectToData skips the trigonometry.
    props.identityOrientation = props.yaw == 0.0f && props.pitch == 0.0f && props.roll == 0.0f;
    {
        double cY = std::cos(props.yaw * kDeg), sY = std::sin(props.yaw * kDeg);
        double cP = std::cos(props.pitch * kDeg), sP = std::sin(props.pitch * kDeg);
        double cR = std::cos(props.roll * kDeg), sR = std::sin(props.roll * kDeg);
        // Rotation built from yaw, pitch and roll in degrees. objectToData applies it, and
        // dataToObject applies its transpose.
        double M[3][3] = {{cY * cR - sY * sP * sR, -(cY * sR + sY * sP * cR), sY * cP},
                          {cP * sR, cP * cR, sP},
                          {-sY * cR - cY * sP * sR, sY * sR - cY * sP * cR, cY * cP}};
        std::memcpy(props.rot, M, sizeof M);
    }

    // Content header.
    const Block& contB = blocks[2];
    if (contB.count != 1 || !inside(contB, contB.size)) return DAFF_FILE_CORRUPTED;
    const unsigned char* c = f + contB.offset;
    const int E = props.elements;
    uint64_t need = 0;       // bytes one record-channel stores (IR: checked per descriptor)
    uint64_t descSize = 12;  // bytes of one record descriptor
    switch (type) {
    case DAFF_IMPULSE_RESPONSE: {
        if (contB.size < 12) return DAFF_FILE_CORRUPTED;
        ir.sampleRate = GetF32(c);
        ir.minOffset = GetI32(c + 4);
        ir.maxLength = GetI32(c + 8);
        // The sample rate must be non-negative and not NaN, and minOffset and maxLength must lie
        // in [0, elements].
        if (!(ir.sampleRate >= 0.0f) || ir.minOffset < 0 || ir.minOffset > E || ir.maxLength < 0 ||
            ir.maxLength > E)
            return DAFF_INVALID_CONTENT_PARAMETER;
        descSize = 20;
        break;
    }
    case DAFF_MAGNITUDE_SPECTRUM:
    case DAFF_MAGNITUDE_PHASE_SPECTRUM:
    case DAFF_PHASE_SPECTRUM: {
        // A phase spectrum header holds only the frequency count. Magnitude headers put a 4-byte
        // value before it, the maximum magnitude in the magnitude-only case, and the list of F
        // frequencies follows.
        const uint64_t head = type == DAFF_PHASE_SPECTRUM ? 4 : 8;
        if (contB.size < head) return DAFF_FILE_CORRUPTED;
        int32_t F = GetI32(c + head - 4);
        // There must be one frequency per stored element.
        if (F <= 0 || F != E) return DAFF_INVALID_CONTENT_PARAMETER;
        if (contB.size < head + 4 * (uint64_t)F) return DAFF_FILE_CORRUPTED;
        if (type == DAFF_MAGNITUDE_SPECTRUM) {
            ms.maxMagnitude = GetF32(c);
            ms.frequencies.resize(F);
            for (int32_t k = 0; k < F; ++k) ms.frequencies[k] = GetF32(c + 8 + 4 * (size_t)k);
        }
        // Magnitude-phase pairs take 8 bytes per frequency, and magnitude-only or phase-only
        // spectra take 4.
        need = (type == DAFF_MAGNITUDE_PHASE_SPECTRUM ? 8 : 4) * (uint64_t)F;
        break;
    }
    default: {  // DFT
        if (contB.size < 16) return DAFF_FILE_CORRUPTED;
        int32_t K = GetI32(c), N = GetI32(c + 4);
        // K coefficients must equal elements, for either the full spectrum or the half spectrum of
        // an N-point transform. Example: N 512 allows K 512 or 257, each an 8-byte coefficient.
        if (K != E || N <= 0 || !(K == N || K == N / 2 + 1)) return DAFF_INVALID_CONTENT_PARAMETER;
        need = 8 * (uint64_t)K;
        break;
    }
    }

    // Record descriptors and data.
    const Block& descB = blocks[3];
    const uint64_t numDesc = (uint64_t)props.records * (uint64_t)props.channels;
    // The descriptor block must hold every record-channel descriptor: 20 bytes each for impulse
    // responses, 12 bytes otherwise.
    if (descB.count != 1 || !inside(descB, descB.size) || descB.size < numDesc * descSize) return DAFF_FILE_CORRUPTED;
    const Block& dataB = blocks[4];
    if (dataB.count != 1 || !inside(dataB, dataB.size)) return DAFF_FILE_CORRUPTED;
    const Block& metaB = blocks[5];
    // Metadata is optional but may appear only once. An empty block is accepted and not parsed.
    if (metaB.count > 1 || (metaB.count == 1 && !inside(metaB, metaB.size))) return DAFF_FILE_CORRUPTED;
    if (metaB.count == 1 && metaB.size > 0) {
        int err = parseMetadata((size_t)metaB.offset, (size_t)metaB.size);
        if (err != DAFF_NO_ERROR) return err;
    }

    const unsigned char* d = f + descB.offset;
    const unsigned char* data = f + dataB.offset;
    const uint64_t dataSize = dataB.size;
    if (type == DAFF_IMPULSE_RESPONSE) {
        const uint64_t bytesPerSample = props.quantization == DAFF_INT16 ? 2 : (props.quantization == DAFF_INT24 ? 3 : 4);
        ir.desc.resize(numDesc);
        for (uint64_t i = 0; i < numDesc; ++i) {
            // Descriptor bytes 0–3 are not read. The data offset is at 4, the leading zero count
            // at 12 and the stored sample count at 16.
            const unsigned char* e = d + 20 * i;
            DAFFContentIR::Desc& x = ir.desc[i];
            x.offset = GetU64(e + 4);
            x.zeros = GetI32(e + 12);
            x.length = GetI32(e + 16);
            if (x.zeros < 0 || x.length < 0 || (int64_t)x.zeros + x.length > E) return DAFF_FILE_CORRUPTED;
            uint64_t stored = bytesPerSample * (uint64_t)x.length;
            // The test is written as a subtraction so that offset plus length cannot overflow.
            if (x.offset > dataSize || stored > dataSize - x.offset) return DAFF_FILE_CORRUPTED;
        }
    } else {
        std::vector<uint64_t> offsets(numDesc);
        for (uint64_t i = 0; i < numDesc; ++i) {
            // Each offset must leave room for a whole record-channel of need bytes.
            offsets[i] = GetU64(d + 12 * i + 4);
            if (offsets[i] > dataSize || need > dataSize - offsets[i]) return DAFF_FILE_CORRUPTED;
        }
        // Offsets are kept only for magnitude spectra. Other types are checked and then dropped.
        if (type == DAFF_MAGNITUDE_SPECTRUM) ms.offset.swap(offsets);
    }

    // All three content objects are wired to props and the data block, whichever one getContent
    // will return.
    DAFFContent* contents[3] = {&other, &ir, &ms};
    for (DAFFContent* x : contents) {
        x->parent = this;
        x->props = &props;
        x->data = data;
    }
    return DAFF_NO_ERROR;
}
