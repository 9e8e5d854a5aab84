/*
 * Watches the terminal for a lone Escape key press while other work goes on. The ConsoleKeyWatch
 * constructor puts standard input into non-canonical, no-echo mode and keeps the previous settings
 * in globals. Those settings are put back by the destructor, by an atexit hook and by a
 * SIGINT/SIGTERM handler that then re-raises the signal. EscapePressed waits up to a timeout for
 * input, reads one burst and uses ScanKeys to tell a bare ESC from the ESC-led sequences of other
 * keys.
 */
#include "ConsoleKeys.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

const unsigned char kEscape = 0x1B;
// Bytes of a key sequence arrive together; an ESC with nothing behind it
// within this time was pressed alone.
const int kSequenceGapMs = 40;
const int kSignals[] = {SIGINT, SIGTERM};

struct termios g_saved;
// Read and cleared inside the signal handler, hence volatile sig_atomic_t; it is nonzero while
// g_saved must still be written back.
volatile sig_atomic_t g_changed = 0;
// Entry k holds the disposition kSignals[k] had before the watch installed its handler.
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
// The atexit hook is registered once, however many watches are made.
bool g_atexitRegistered = false;

// Async-signal-safe: tcsetattr is.
void RestoreTerminal() {
    if (g_changed) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
        // Cleared so that the destructor, the handler and the exit hook together restore the
        // settings at most once per change.
        g_changed = 0;
    }
}

void RestoreAtExit() { RestoreTerminal(); }

void RestoreAndResignal(int sig) {
    int saved = errno;
    RestoreTerminal();
    // The earlier disposition is put back before raise. The signal stays blocked while its handler
    // runs, so it is delivered with that disposition (for example, default termination) once the
    // handler returns.
    for (size_t k = 0; k < sizeof kSignals / sizeof kSignals[0]; k++)
        if (kSignals[k] == sig) sigaction(sig, &g_previous[k], nullptr);
    raise(sig);
    errno = saved;
}

bool WaitReadable(int timeoutMs) {
    struct pollfd p;
    p.fd = STDIN_FILENO;
    p.events = POLLIN;
    p.revents = 0;
    int n = poll(&p, 1, timeoutMs);
    // A timeout or a poll error both give false.
    return n > 0 && (p.revents & POLLIN);
}

}  // namespace

// Skips the byte sequences of other keys: "ESC [" sequences run to a final byte in 0x40–0x7E, "ESC
// O" sequences take one more byte, and ESC with any other byte takes two. Example: up arrow 1B 5B
// 41 stops at 0x41 and ends with Nothing. A double ESC counts as a lone press, and an ESC as the
// last byte is reported as trailing, for the caller to settle. A sequence cut off by the end of
// the buffer just ends the scan.
KeyScan ScanKeys(const unsigned char* b, size_t n) {
    size_t i = 0;
    while (i < n) {
        if (b[i] != kEscape) {
            i++;
            continue;
        }
        if (i + 1 == n) return KeyScan::TrailingEscape;
        unsigned char next = b[i + 1];
        if (next == '[') {
            i += 2;
            while (i < n && !(b[i] >= 0x40 && b[i] <= 0x7E)) i++;
            i++;
        } else if (next == 'O') {
            i += 3;
        } else if (next == kEscape) {
            return KeyScan::LoneEscape;
        } else {
            i += 2;
        }
    }
    return KeyScan::Nothing;
}

ConsoleKeyWatch::ConsoleKeyWatch() : reading(false) {
    // Without a terminal, reading stays false and EscapePressed only waits.
    if (!isatty(STDIN_FILENO)) return;
    // A background job that changed the terminal would be stopped (SIGTTOU).
    if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
    if (tcgetattr(STDIN_FILENO, &g_saved) != 0) return;

    if (!g_atexitRegistered) {
        atexit(RestoreAtExit);
        g_atexitRegistered = true;
    }
    struct sigaction action;
    action.sa_handler = RestoreAndResignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (size_t k = 0; k < sizeof kSignals / sizeof kSignals[0]; k++)
        sigaction(kSignals[k], &action, &g_previous[k]);

    struct termios raw = g_saved;
    // With VMIN 1 and VTIME 0, read returns once one byte is there; EscapePressed reads only after
    // poll reports input.
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // The flag is set before tcsetattr, so a signal during the call still restores the saved
    // settings. On failure the flag and the handlers are undone.
    g_changed = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        g_changed = 0;
        for (size_t k = 0; k < sizeof kSignals / sizeof kSignals[0]; k++) sigaction(kSignals[k], &g_previous[k], nullptr);
        return;
    }
    reading = true;
}

ConsoleKeyWatch::~ConsoleKeyWatch() {
    if (!reading) return;
    RestoreTerminal();
    for (size_t k = 0; k < sizeof kSignals / sizeof kSignals[0]; k++) sigaction(kSignals[k], &g_previous[k], nullptr);
}

bool ConsoleKeyWatch::EscapePressed(int timeoutMs) {
    if (!reading) {
        // A poll with no descriptors just sleeps, so callers that pace a loop by timeoutMs see the
        // same delay either way.
        poll(nullptr, 0, timeoutMs);
        return false;
    }
    if (!WaitReadable(timeoutMs)) return false;
    unsigned char buf[64];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        // The terminal went away: stop reading it, keep waiting.
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            RestoreTerminal();
            reading = false;
        }
        return false;
    }
    KeyScan scan = ScanKeys(buf, (size_t)n);
    if (scan == KeyScan::LoneEscape) return true;
    bool lone = scan == KeyScan::TrailingEscape;
    // Escape sequences can arrive in several reads. If more bytes follow within 40 ms, the ESC
    // began a sequence and those bytes are read off and dropped.
    if (lone && WaitReadable(kSequenceGapMs)) {
        // More bytes right behind the ESC: a key sequence; drop them.
        unsigned char rest[64];
        ssize_t dropped = read(STDIN_FILENO, rest, sizeof rest);
        (void)dropped;
        lone = false;
    }
    return lone;
}
