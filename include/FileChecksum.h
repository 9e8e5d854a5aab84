#ifndef ORVEX_FILECHECKSUM_H
#define ORVEX_FILECHECKSUM_H

// Checksums of result files: 64 bits of a file's bytes (XXH3), written as
// 16 hexadecimal digits. A file is summed while it is written or read,
// through a stream whose bytes pass the sum on their way: ray files of
// gigabytes are not read once more for it.

#include <cstddef>
#include <cstdio>
#include <string>

// The checksum of bytes in memory: that of a file holding them.
std::string ChecksumOf(const char* data, size_t size);
inline std::string ChecksumOf(const std::string& text) { return ChecksumOf(text.data(), text.size()); }

// A checksum as ChecksumOf writes it: 16 hexadecimal digits, small letters.
bool IsChecksumText(const std::string& text);

// What passed through a summed stream; set when the stream is closed.
struct TStreamSum {
    std::string checksum;  // of every byte that passed; "" until the stream is closed
    int last = EOF;        // the last byte that passed
    bool end = false;      // reading: the end of the file was met (the checksum is the whole file's)
};

// Opens a file for writing ("w": created or emptied) or reading ("r")
// through a stream whose every byte is summed; sum gets the result when the
// stream is closed, and must outlive it. The stream cannot seek, but tells
// its position (ftell). nullptr, with errno set, when the file cannot be
// opened.
FILE* OpenSummed(const std::string& path, const char* mode, TStreamSum* sum);

// Reads a stream to its end, so that a summed stream sums the whole file
// however far its reader went; false when a read fails.
bool ReadToEnd(FILE* f);

#endif
