#ifndef ORVEX_PROGRESSLINE_H
#define ORVEX_PROGRESSLINE_H

#include <chrono>

// The console's progress line of a tracer ("\r12.34 % - SOURCE ..."). The
// tracer prints it at its own marks (every tenth of the rays); on a
// terminal the line is also printed between the marks, at least every half
// second, and each printed line is flushed, so that it shows while the
// tracing goes on. Into a file or a pipe only the marks are printed, and
// the output is buffered as any other.
class ProgressLine {
public:
    // Whether standard output is a terminal is asked once, here.
    ProgressLine();
    explicit ProgressLine(bool terminal) : terminal_(terminal) {}

    bool OnTerminal() const { return terminal_; }
    // Whether a line is to be printed now: at a mark; on a terminal also
    // when the last line shown is half a second old (or none was shown).
    bool Due(bool mark);
    // After a line was printed: on a terminal, shows it (flushes standard
    // output) and starts the half second anew.
    void Shown();

private:
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_;
};

#endif
