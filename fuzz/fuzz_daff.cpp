// The DAFF reader: a file image, and every query of its content.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DAFFReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DAFFReader reader;
    // The input is read from memory, so unlike the other targets no file is written.
    if (reader.openBuffer(data, size) != DAFF_NO_ERROR) return 0;
    const DAFFProperties* props = reader.getProperties();
    DAFFContent* content = reader.getContent();
    if (!props || !content) return 0;
    // A few directions in both views, and each record's coordinates.
    const float angles[][2] = {{0, 0}, {90, 45}, {-180, -90}, {359.999f, 90}, {1e9f, -1e9f}};
    for (const auto& a : angles)
        for (int view : {DAFF_OBJECT_VIEW, DAFF_DATA_VIEW}) {
            // Starting at -1 means a lookup that sets nothing passes -1 on to getRecordCoords.
            int record = -1;
            bool outside = false;
            props->getNearestNeighbour(view, a[0], a[1], record, outside);
            float p = 0, q = 0;
            props->getRecordCoords(record, view, p, q);
        }
    const int records = props->getNumberOfRecords(), channels = props->getNumberOfChannels();
    // Only the first 64 records and 4 channels are queried, which bounds the time per input: 1000
    // records give 64, and 10 give 10.
    const int maxRecords = records < 64 ? records : 64;
    if (DAFFContentIR* ir = reader.getContentIR()) {
        // One buffer of the filter length serves every record and channel.
        std::vector<float> h((size_t)ir->getFilterLength());
        for (int r = 0; r < maxRecords; r++)
            for (int c = 0; c < channels && c < 4; c++) {
                int offset = 0, length = 0;
                ir->getEffectiveFilterBounds(r, c, offset, length);
                ir->getFilterCoeffs(r, c, h.data());
            }
    }
    if (DAFFContentMS* ms = reader.getContentMS()) {
        // One buffer, sized by the number of frequencies, serves every record and channel.
        std::vector<float> m((size_t)ms->getNumFrequencies());
        for (int r = 0; r < maxRecords; r++)
            for (int c = 0; c < channels && c < 4; c++) ms->getMagnitudes(r, c, m.data());
    }
    return 0;
}
