#include "VirtualDisplay.h"

#include <signal.h>

#include <cstdio>

#include "ProjectFiles.h"

VirtualDisplay::VirtualDisplay(const std::string& folder) {
    ChildOptions o;
    o.stdoutFile = folder + "/display-number";
    pid = StartChild({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, o);
    for (int k = 0; pid > 0 && k < 100 && name.empty(); k++) {
        std::string number = ReadTextFile(o.stdoutFile);
        if (number.find('\n') != std::string::npos)
            name = ":" + number.substr(0, number.find('\n'));
        else
            PauseMs(100);
    }
}

VirtualDisplay::~VirtualDisplay() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        WaitChildBounded(pid, 100, 50);
    }
}

ChildOptions VirtualDisplay::Env() const {
    ChildOptions o;
    o.setEnv = {"DISPLAY=" + name};
    return o;
}

ChildOptions VirtualDisplay::WindowEnv(const std::string& folder) const {
    ChildOptions o = Env();
    o.setEnv.push_back("ASAN_OPTIONS=detect_leaks=0");
    o.stdoutFile = folder + "/window.out";
    o.stderrFile = folder + "/window.err";
    return o;
}

std::string VirtualDisplay::WaitForWindow(const std::string& pattern, pid_t child, const std::string& folder) const {
    for (int k = 0; k < 200; k++) {
        int status = 0;
        if (ChildEnded(child, &status)) return "";
        ChildRun r = RunCaptured({"xdotool", "search", "--onlyvisible", "--name", pattern}, folder, Env());
        if (r.status == 0 && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
        PauseMs(100);
    }
    return "";
}

std::string VirtualDisplay::Picture(const std::string& window, const std::string& folder) const {
    const std::string shot = folder + "/picture.ppm";
    RunChild({"import", "-window", window, "-depth", "8", "ppm:" + shot}, Env());
    return ReadTextFile(shot);
}

std::array<int, 3> PixelOf(const std::string& ppm, int x, int y) {
    std::array<int, 3> rgb = {-1, -1, -1};
    int w = 0, h = 0, maxval = 0, used = 0;
    if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &used) != 3 || maxval != 255) return rgb;
    size_t at = (size_t)used + 1 + 3 * ((size_t)y * (size_t)w + (size_t)x);
    if (x >= w || y >= h || at + 3 > ppm.size()) return rgb;
    for (int k = 0; k < 3; k++) rgb[k] = (unsigned char)ppm[at + k];
    return rgb;
}
