// Summed streams: the checksum of what passed is that of the file's bytes
// however they were written or read, a read that stops early says so, and
// the errors of the file reach the stream's writer.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "FileChecksum.h"
#include "ProjectFiles.h"
#include "util.h"

namespace {

// Bytes with every value, and lines, longer than a stream's buffer.
std::string Contents() {
    std::string text;
    for (unsigned k = 0; k < 40000; k++) text += std::to_string(k * 2654435761u) + (k % 7 ? " " : "\n");
    for (int c = 0; c < 256; c++) text.push_back((char)c);
    return text + "\n";
}

}  // namespace

TEST(FileChecksum, WrittenAndReadStreamsSumTheFilesBytes) {
    TempFolder dir;
    const std::string text = Contents(), file = dir.File("RAYS-S001-R001.txt");
    const std::string whole = ChecksumOf(text);
    EXPECT_TRUE(IsChecksumText(whole)) << whole;
    EXPECT_NE(whole, ChecksumOf(text.substr(1))) << "a byte fewer";

    // Written in pieces of every size (through fprintf and fwrite), with the
    // position asked for on the way, as the clustering does.
    TStreamSum written;
    FILE* f = OpenSummed(file, "w", &written);
    ASSERT_NE(f, nullptr);
    size_t at = 0;
    for (size_t piece = 1; at < text.size(); piece = piece * 3 % 9973 + 1) {
        const size_t n = std::min(piece, text.size() - at);
        if (piece % 2) {
            fwrite(text.data() + at, 1, n, f);
        } else {
            fprintf(f, "%.*s", (int)n, text.data() + at);
        }
        at += n;
        EXPECT_EQ(ftell(f), (long)at);
    }
    EXPECT_TRUE(written.checksum.empty()) << "known only once the stream is closed";
    ASSERT_EQ(utilCloseWritten(f), 0);
    EXPECT_EQ(written.checksum, whole);
    EXPECT_EQ(ReadTextFile(file), text);

    // Read line by line to the end: the same checksum.
    TStreamSum read;
    f = OpenSummed(file, "r", &read);
    ASSERT_NE(f, nullptr);
    std::string line, back;
    while (utilReadLine(f, line)) back += line + "\n";
    fclose(f);
    EXPECT_TRUE(read.end);
    EXPECT_EQ(read.checksum, whole);
    EXPECT_EQ(read.last, '\n');

    // A reader that stops early sums only what it read, and says so; read to
    // its end, the stream sums the whole file.
    for (const bool rest : {false, true}) {
        f = OpenSummed(file, "r", &read);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(utilReadLine(f, line));
        if (rest) {
            EXPECT_TRUE(ReadToEnd(f));
        }
        fclose(f);
        EXPECT_EQ(read.end, rest);
        EXPECT_EQ(read.checksum == whole, rest);
    }
}

// A file that cannot be opened, a disk that is full: the stream's user
// learns it, with the system's reason.
TEST(FileChecksum, FailuresOfTheFileReachTheStreamsUser) {
    TempFolder dir;
    TStreamSum sum;
    errno = 0;
    EXPECT_EQ(OpenSummed(dir.File("none/RAYS-S001-R001.txt"), "w", &sum), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(OpenSummed(dir.File("missing.txt"), "r", &sum), nullptr);
    EXPECT_EQ(errno, ENOENT);

    FILE* f = OpenSummed("/dev/full", "w", &sum);
    if (f == nullptr) GTEST_SKIP() << "no /dev/full here";
    const std::string text = Contents();
    fwrite(text.data(), 1, text.size(), f);
    EXPECT_EQ(utilCloseWritten(f), ENOSPC);

    // A folder read as a file.
    f = OpenSummed(dir.Path(), "r", &sum);
    ASSERT_NE(f, nullptr);
    std::string line;
    EXPECT_FALSE(utilReadLine(f, line));
    EXPECT_TRUE(ferror(f));
    fclose(f);
    EXPECT_FALSE(sum.end);
}
