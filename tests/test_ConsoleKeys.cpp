/*
 * Checks that ScanKeys tells a lone Escape press apart from the escape sequences that arrow and
 * function keys send. It also checks that ConsoleKeyWatch stays idle when standard input is a pipe
 * rather than a terminal.
 */
#include "ConsoleKeys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

// An ESC at the very end of the buffer is only trailing, because the rest of a sequence may still
// arrive. ESC followed by another ESC counts as a lone press.
TEST(ConsoleKeys, OnlyALoneEscapeCounts) {
    struct Case {
        std::string bytes;
        KeyScan scan;
    } cases[] = {
        {"\x1b", KeyScan::TrailingEscape},
        {"ab\x1b", KeyScan::TrailingEscape},
        {"\x1b[A", KeyScan::Nothing},               // arrow up
        {"\x1b[15~", KeyScan::Nothing},             // F5
        {"\x1bOP", KeyScan::Nothing},               // F1
        {"\x1bx", KeyScan::Nothing},                // Alt+x
        {"\x1b[A\x1b", KeyScan::TrailingEscape},    // arrow, then ESC
        {"\x1b[1;5C\x1b", KeyScan::TrailingEscape}, // ctrl+right, then ESC
        {"\x1b\x1b", KeyScan::LoneEscape},          // ESC pressed twice
        {"\x1b\x1b[A", KeyScan::LoneEscape},        // ESC, then an arrow
        {"q\r", KeyScan::Nothing},
        {"", KeyScan::Nothing},
        {"\x1b[", KeyScan::Nothing},                // the rest comes with the next read
    };
    for (const Case& c : cases) {
        const auto* b = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(ScanKeys(b, c.bytes.size()), c.scan) << testing::PrintToString(c.bytes);
    }
}

TEST(ConsoleKeys, InputThatIsNoTerminalNeverInterrupts) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    // Standard input is replaced by the pipe's read end, which holds a single ESC byte. It is
    // restored afterwards so later tests read the real input.
    ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    ASSERT_EQ(write(fds[1], "\x1b", 1), 1);
    close(fds[1]);  // and then end of input
    bool pressed = false;
    {
        ConsoleKeyWatch keys;
        EXPECT_FALSE(keys.IsReading());
        for (int k = 0; k < 3; k++) pressed = pressed || keys.EscapePressed(1);
    }
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(fds[0]);
    EXPECT_FALSE(pressed);
}

}  // namespace
