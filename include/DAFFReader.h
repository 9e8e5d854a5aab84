#ifndef ORVEX_DAFFREADER_H
#define ORVEX_DAFFREADER_H

// Reader of DAFF v1.7 directivity files (file format version 170).
//
// The whole file is read into memory when it is opened and every count,
// offset, size and index in it is checked against the file before it is
// used: a truncated or corrupted file is refused with an error code, and
// the queries of an open file never read outside it. Supported contents:
// impulse responses (int16, int24 or float32 samples) and magnitude spectra
// with full access; phase, magnitude-phase and DFT spectra are validated and
// report their content type only.
//
// Angles are in degrees. Object view: azimuth 0 is the front, positive
// towards the left (counter-clockwise seen from above), elevation +90 up.
// Data view: alpha in [0, 360), beta 0 at the south pole (down), 180 at the
// north pole (up).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum DAFF_CONTENT_TYPES {
    DAFF_IMPULSE_RESPONSE = 0,
    DAFF_MAGNITUDE_SPECTRUM = 1,
    DAFF_PHASE_SPECTRUM = 2,
    DAFF_MAGNITUDE_PHASE_SPECTRUM = 3,
    DAFF_DFT_SPECTRUM = 4
};

enum DAFF_QUANTIZATIONS { DAFF_INT16 = 0, DAFF_INT24 = 1, DAFF_FLOAT32 = 2 };

enum DAFF_VIEWS { DAFF_DATA_VIEW = 0, DAFF_OBJECT_VIEW = 1 };

enum DAFF_ERRORS {
    DAFF_NO_ERROR = 0,
    DAFF_MODAL_ERROR = 10001,
    DAFF_INVALID_FILE = 10002,
    DAFF_INVALID_MAIN_HEADER_PARAMETER = 10003,
    DAFF_UNKNOWN_CONTENT_TYPE = 10004,
    DAFF_INVALID_ALPHA_ANGLES = 10005,
    DAFF_INVALID_BETA_ANGLES = 10006,
    DAFF_UNKNOWN_QUANTIZATION = 10007,
    DAFF_FILE_FORMAT_VERSION_UNSUPPORTED = 10008,
    DAFF_INVALID_CONTENT_PARAMETER = 10009,
    DAFF_FILE_NOT_FOUND = 10010,
    DAFF_UNKNOWN_METADATA_TYPE = 10011,
    DAFF_FILE_CORRUPTED = 10012,
    DAFF_INVALID_INDEX = 10013
};

// The one file format version this reader understands.
const int DAFF_FILE_FORMAT_VERSION = 170;
// Longest impulse response accepted (samples, about 24 s at 44.1 kHz): the
// filter length decides the size of every buffer built from a file.
const int DAFF_MAX_FILTER_LENGTH = 1 << 20;

class DAFFUtils {
public:
    // The text of an error code.
    static std::string StrError(int errorCode);
};

// The file-wide values of an open file and its spherical grid.
class DAFFProperties {
public:
    int getFileFormatVersion() const { return version; }
    int getContentType() const { return contentType; }
    int getQuantization() const { return quantization; }
    int getNumberOfChannels() const { return channels; }
    int getNumberOfRecords() const { return records; }
    int getElementsPerRecord() const { return elements; }

    int getAlphaPoints() const { return alphaPoints; }
    float getAlphaStart() const { return alphaStart; }
    float getAlphaEnd() const { return alphaEnd; }
    float getAlphaResolution() const { return alphaRes; }
    int getBetaPoints() const { return betaPoints; }
    float getBetaStart() const { return betaStart; }
    float getBetaEnd() const { return betaEnd; }
    float getBetaResolution() const { return betaRes; }

    bool coversFullAlphaRange() const { return alphaSpan == 360.0f; }
    bool hasSouthPole() const { return betaStart == 0.0f; }
    bool hasNorthPole() const { return betaEnd == 180.0f; }

    // Record whose grid direction is nearest to (angle1, angle2): azimuth and
    // elevation in the object view, alpha and beta in the data view. Any
    // input gives a valid record: object-view azimuths are wrapped,
    // elevations clamped to [-90, 90]; outOfBounds tells whether the
    // direction lay outside a partial grid. On a full circle the alpha index
    // wraps, so a direction just right of the front finds the front record.
    void getNearestNeighbour(int view, float angle1, float angle2, int& record) const;
    void getNearestNeighbour(int view, float angle1, float angle2, int& record, bool& outOfBounds) const;
    // Grid direction of a record; DAFF_INVALID_INDEX for a record outside the file.
    int getRecordCoords(int record, int view, float& angle1, float& angle2) const;

private:
    friend class DAFFReader;
    int version = 0, contentType = -1, quantization = -1;
    int channels = 0, records = 0, elements = 0;
    int alphaPoints = 0, betaPoints = 0;
    float alphaStart = 0, alphaEnd = 0, alphaSpan = 0, alphaRes = 0;
    float betaStart = 0, betaEnd = 0, betaRes = 0;
    float yaw = 0, pitch = 0, roll = 0;
    bool identityOrientation = true;
    double rot[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // object (l, u, f) -> data

    void objectToData(float azimuth, float elevation, float& alpha, float& beta) const;
    void dataToObject(float alpha, float beta, float& azimuth, float& elevation) const;
    int recordFromIndices(int ia, int ib) const;
};

class DAFFReader;

// What every content offers: the grid lookups of its file.
class DAFFContent {
public:
    const DAFFProperties* getProperties() const { return props; }
    int getNumberOfRecords() const { return props->getNumberOfRecords(); }
    int getNumberOfChannels() const { return props->getNumberOfChannels(); }
    void getNearestNeighbour(int view, float angle1, float angle2, int& record) const {
        props->getNearestNeighbour(view, angle1, angle2, record);
    }
    void getNearestNeighbour(int view, float angle1, float angle2, int& record, bool& outOfBounds) const {
        props->getNearestNeighbour(view, angle1, angle2, record, outOfBounds);
    }
    int getRecordCoords(int record, int view, float& angle1, float& angle2) const {
        return props->getRecordCoords(record, view, angle1, angle2);
    }

protected:
    friend class DAFFReader;
    DAFFReader* parent = nullptr;
    const DAFFProperties* props = nullptr;
    const unsigned char* data = nullptr;  // start of the data block inside the file image
    bool validIndex(int record, int channel) const {
        return record >= 0 && record < props->getNumberOfRecords() && channel >= 0 &&
               channel < props->getNumberOfChannels();
    }
};

// Impulse-response content.
class DAFFContentIR : public DAFFContent {
public:
    int getFilterLength() const { return props->getElementsPerRecord(); }
    float getSamplerate() const { return sampleRate; }
    int getMinEffectiveFilterOffset() const { return minOffset; }
    int getMaxEffectiveFilterLength() const { return maxLength; }
    // Leading zeros and stored length of one record's channel.
    int getEffectiveFilterBounds(int record, int channel, int& offset, int& length) const;
    // Writes getFilterLength() samples, each stored sample times gain, into
    // dest. DAFF_INVALID_INDEX (dest untouched) for a record or channel
    // outside the file.
    int getFilterCoeffs(int record, int channel, float* dest, float gain = 1.0f) const;

private:
    friend class DAFFReader;
    struct Desc {
        uint64_t offset;  // within the data block
        int32_t zeros, length;
    };
    float sampleRate = 0;
    int minOffset = 0, maxLength = 0;
    std::vector<Desc> desc;  // record-major: record * channels + channel
};

// Magnitude-spectrum content.
class DAFFContentMS : public DAFFContent {
public:
    int getNumFrequencies() const { return (int)frequencies.size(); }
    const std::vector<float>& getFrequencies() const { return frequencies; }
    float getOverallMagnitudeMaximum() const { return maxMagnitude; }
    // Writes getNumFrequencies() magnitudes into dest. DAFF_INVALID_INDEX
    // (dest untouched) for a record or channel outside the file.
    int getMagnitudes(int record, int channel, float* dest) const;

private:
    friend class DAFFReader;
    float maxMagnitude = 0;
    std::vector<float> frequencies;
    std::vector<uint64_t> offset;  // within the data block, record-major
};

class DAFFReader {
public:
    DAFFReader() = default;
    DAFFReader(const DAFFReader&) = delete;
    DAFFReader& operator=(const DAFFReader&) = delete;
    static DAFFReader* create() { return new DAFFReader(); }

    // Reads and checks a whole file. Returns DAFF_NO_ERROR or an error code;
    // DAFF_MODAL_ERROR when a file is already open, DAFF_FILE_CORRUPTED when
    // a block runs past the end of the file (a file cut short), and
    // DAFF_INVALID_MAIN_HEADER_PARAMETER for record, channel or element
    // counts that the file is too small to hold.
    int openFile(const std::string& fileName);
    // The same for a file image in memory (the bytes are copied).
    int openBuffer(const void* bytes, size_t size);
    void closeFile();
    bool isFileOpened() const { return opened; }
    const std::string& getFilename() const { return fileName; }

    // The version field of the last file header read, also after an open
    // that failed with DAFF_FILE_FORMAT_VERSION_UNSUPPORTED; 0 when none.
    int getFileFormatVersion() const { return props.version; }
    // The following return -1, null or an empty list while no file is open.
    int getContentType() const { return opened ? props.contentType : -1; }
    const DAFFProperties* getProperties() const { return opened ? &props : nullptr; }
    // The content; take it as DAFFContentIR or DAFFContentMS by the content
    // type, or use the typed accessors, which return null for other types.
    DAFFContent* getContent();
    DAFFContentIR* getContentIR() { return opened && props.contentType == DAFF_IMPULSE_RESPONSE ? &ir : nullptr; }
    DAFFContentMS* getContentMS() { return opened && props.contentType == DAFF_MAGNITUDE_SPECTRUM ? &ms : nullptr; }
    // Number of metadata sets in the file.
    int getNumberOfMetadataSets() const { return opened ? metadataSets : 0; }

private:
    bool opened = false;
    std::string fileName;
    std::vector<unsigned char> image;
    DAFFProperties props;
    DAFFContent other;  // phase, magnitude-phase and DFT spectra
    DAFFContentIR ir;
    DAFFContentMS ms;
    int metadataSets = 0;

    int parse();
    int parseMetadata(size_t offset, size_t size);
};

#endif
