#ifndef ORVEX_CONSOLEKEYS_H
#define ORVEX_CONSOLEKEYS_H

#include <cstddef>

// The console keyboard while a simulation runs.
//
// When standard input is the controlling terminal and the process is in its
// foreground, an open watch puts the terminal in non-canonical mode without
// echo so that single keys can be read. The terminal's own settings come back
// when the watch closes, when the process exits (exit, the engine's fatal
// errors) and on SIGINT and SIGTERM, after which the signal takes its usual
// course. Elsewhere (pipes, files, CI, a background job) the watch reads
// nothing: end of input never interrupts a run.
class ConsoleKeyWatch {
public:
    ConsoleKeyWatch();
    ~ConsoleKeyWatch();
    ConsoleKeyWatch(const ConsoleKeyWatch&) = delete;
    ConsoleKeyWatch& operator=(const ConsoleKeyWatch&) = delete;

    // The watch reads the terminal.
    bool IsReading() const { return reading; }
    // Waits at most timeoutMs for keys; true when a lone ESC was pressed (the
    // first byte of an arrow or function key sequence is not one). Without a
    // terminal it only waits.
    bool EscapePressed(int timeoutMs);

private:
    bool reading;
};

// What the bytes of one read from the terminal hold. Arrow and function keys
// arrive as ESC '[' ... final byte, or ESC 'O' and one byte; ESC before
// another key is that key with Alt. An ESC that ends the read may still be
// the start of a sequence whose rest is on its way (TrailingEscape).
enum class KeyScan { Nothing, LoneEscape, TrailingEscape };
KeyScan ScanKeys(const unsigned char* b, size_t n);

#endif
