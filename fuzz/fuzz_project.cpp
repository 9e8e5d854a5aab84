// The project file readers: the sequence of a project's load, as the
// console program runs it, on any text.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "TRoom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = FuzzInputFile(data, size, "project.txt");
    if (file.empty()) return 0;
    TRoom room;
    try {
        room.LoadFromTxtFile(file.c_str());
        room.GetExternalPlanes();
    } catch (const TLoadError&) {
        // A refusal with its message: what a bad project gets.
    }
    return 0;
}
