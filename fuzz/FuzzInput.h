#ifndef ORVEX_FUZZ_FUZZINPUT_H
#define ORVEX_FUZZ_FUZZINPUT_H

// The readers under test take file names: each input is written to one
// file in a folder of its own, made once per process and removed at its end.

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the input to `name` in the process's folder and returns its full
// name (empty when it cannot be written).
std::string FuzzInputFile(const uint8_t* data, size_t size, const char* name);
// A name in the process's folder for what a reader writes.
std::string FuzzOutputFile(const char* name);

#endif
