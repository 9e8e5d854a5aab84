#ifndef ORVEX_TEST_VIRTUALDISPLAY_H
#define ORVEX_TEST_VIRTUALDISPLAY_H

// An X server of its own (Xvfb) on a free display number, for tests that
// open windows in child processes, and the pixels of pictures taken of them.

#include <sys/types.h>

#include <array>
#include <string>
#include <vector>

#include "ChildProcess.h"

class VirtualDisplay {
public:
    // Starts Xvfb on a free display that a client can reach; its
    // display-number file and error output go into folder.
    explicit VirtualDisplay(const std::string& folder);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    // Options that run a child on this display.
    ChildOptions Env() const;
    // The same for a program that opens a window: its standard output and
    // error go to "window.out" and "window.err" in folder, and a sanitizer
    // build reports no leaks (the GL driver keeps its context memory to the
    // end of the process).
    ChildOptions WindowEnv(const std::string& folder) const;
    // Starts the program with WindowEnv(folder) and waits for its window as
    // WaitForWindow does. When the program could not connect to the display
    // at all, the server is started afresh and the program once more.
    std::string OpenWindow(const std::vector<std::string>& argv, const std::string& pattern, const std::string& folder,
                           pid_t* child);
    // A picture of the window as binary PPM (ImageMagick's import).
    std::string Picture(const std::string& window, const std::string& folder) const;

    pid_t pid = -1;
    std::string name;  // ":N", empty when the server did not start

private:
    // Id of the first visible window whose name matches the pattern
    // (xdotool), once it is mapped; "" when the child program ends first or
    // none shows up within about 20 s. folder takes the tools' output.
    std::string WaitForWindow(const std::string& pattern, pid_t child, const std::string& folder) const;
    void Start(const std::string& folder);
    // A client can connect to the server now.
    bool Reachable() const;
    void Stop();
};

// The colour of one pixel of a binary PPM picture, or -1s.
std::array<int, 3> PixelOf(const std::string& ppm, int x, int y);

#endif
