#include "VirtualDisplay.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "ProjectFiles.h"

VirtualDisplay::VirtualDisplay(const std::string& folder) { Start(folder); }

void VirtualDisplay::Start(const std::string& folder) {
    // A random display number, far above the ones that servers picking the
    // first free number take (0, 1 ...) and that xvfb-run takes (99 ...), so
    // that other servers on the machine rarely share it. A number in use ends
    // that server at once; a server that no client can reach is given up;
    // either way another number is tried.
    std::mt19937 pick((unsigned)getpid() ^ (unsigned)std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 6 && name.empty(); attempt++) {
        const std::string number = std::to_string(1000 + pick() % 30000);
        ChildOptions o;
        o.stdoutFile = folder + "/display-number";
        o.stderrFile = folder + "/xvfb.err";
        pid = StartChild({"Xvfb", ":" + number, "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, o);
        if (pid <= 0) break;
        // The server writes its number once it takes clients.
        for (int k = 0; k < 100 && pid > 0; k++) {
            if (ReadTextFile(o.stdoutFile).find('\n') != std::string::npos) {
                name = ":" + number;
                break;
            }
            int status = 0;
            if (ChildEnded(pid, &status))
                pid = -1;
            else
                PauseMs(100);
        }
        if (Reachable()) break;
        name.clear();
        Stop();
    }
}

void VirtualDisplay::Stop() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        WaitChildBounded(pid, 100, 50);
    }
    pid = -1;
}

bool VirtualDisplay::Reachable() const {
    return !name.empty() && RunChild({"xdotool", "getdisplaygeometry"}, Env()) == 0;
}

VirtualDisplay::~VirtualDisplay() { Stop(); }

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

std::string VirtualDisplay::OpenWindow(const std::vector<std::string>& argv, const std::string& pattern,
                                      const std::string& folder, pid_t* child) {
    for (int attempt = 0;; attempt++) {
        *child = StartChild(argv, WindowEnv(folder));
        if (*child <= 0) return "";
        std::string window = WaitForWindow(pattern, *child, folder);
        // A program that could not connect to the server at all tells
        // nothing of itself: once, it gets a new server.
        const bool lost = ReadTextFile(folder + "/window.err").find("failed to open display") != std::string::npos;
        if (!window.empty() || !lost || attempt == 1) return window;
        Stop();
        name.clear();
        Start(folder);
        if (name.empty()) return "";
    }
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
