// The checked WAV reader: the header, then every sample.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "TWavTools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = FuzzInputFile(data, size, "sound.wav");
    if (file.empty()) return 0;
    WaveHeader header;
    std::string error;
    if (!wavReadHeader(file.c_str(), header, error)) return 0;
    // The samples fit in what the file holds; a header that claims more
    // is refused by the reader, whatever room it is given.
    std::vector<float> samples(size + 16);
    wavReadSamples(file.c_str(), samples.data(), samples.size(), header, error);
    return 0;
}
