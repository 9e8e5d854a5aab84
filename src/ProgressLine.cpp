/*
 * Limits how often a progress line is redrawn. When stdout is a terminal, Due allows a redraw once
 * Shown has recorded one at least half a second ago. Otherwise only marked updates are due, and
 * Shown does nothing.
 */
#include "ProgressLine.h"

#include <unistd.h>

#include <cstdio>

namespace {
const std::chrono::milliseconds kShowEvery(500);
}

ProgressLine::ProgressLine() : terminal_(isatty(fileno(stdout)) != 0) {}

bool ProgressLine::Due(bool mark) {
    if (mark) return true;
    if (!terminal_) return false;
    // Before the first Shown call, shown_ is false, so the first check on a terminal is always
    // due.
    return !shown_ || std::chrono::steady_clock::now() - last_ >= kShowEvery;
}

void ProgressLine::Shown() {
    if (!terminal_) return;
    fflush(stdout);
    shown_ = true;
    last_ = std::chrono::steady_clock::now();
}
