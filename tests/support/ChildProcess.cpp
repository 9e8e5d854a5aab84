/*
 * Test helpers on top of Subprocess.h. WaitChildBounded polls ChildEnded with PauseMs between
 * tries, and HaveProgram searches each PATH entry for an executable. RunCaptured sends a child's
 * output and error streams to numbered files in a folder and reads them back.
 */
#include "ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "ProjectFiles.h"

int WaitChildBounded(pid_t pid, int maxPolls, int pollMs) {
    if (pid <= 0) return -1;
    int status = -1;
    for (int k = 0; k < maxPolls; k++) {
        if (ChildEnded(pid, &status)) return status;
        PauseMs(pollMs);
    }
    // The child is reaped with WaitChild after the kill, so no zombie remains.
    kill(pid, SIGKILL);
    WaitChild(pid);
    return -1;
}

void PauseMs(int ms) { poll(nullptr, 0, ms); }

bool HaveProgram(const std::string& name) {
    const char* path = getenv("PATH");
    if (!path) return false;
    std::string all = path;
    size_t start = 0;
    // Using <= walks the empty entry after a trailing colon as well. PATH "a:" therefore checks
    // "a/name" and then "/name".
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

ChildRun RunCaptured(const std::vector<std::string>& argv, const std::string& folder, ChildOptions opt) {
    // The static counter gives every run its own pair of files: run1.out and run1.err, then
    // run2.*, and so on.
    static int serial = 0;
    std::string base = folder + "/run" + std::to_string(++serial);
    opt.stdoutFile = base + ".out";
    opt.stderrFile = base + ".err";
    ChildRun r;
    r.status = RunChild(argv, opt);
    r.out = ReadTextFile(opt.stdoutFile);
    r.err = ReadTextFile(opt.stderrFile);
    return r;
}
