#ifndef ORVEX_BENCH_BENCHSUPPORT_H
#define ORVEX_BENCH_BENCHSUPPORT_H

// Helpers of the benchmark programs that run the engine on traced rooms.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// A scratch folder for the ray files, removed at the end.
class Scratch {
public:
    Scratch() {
        char name[] = "/tmp/orvex-bench-XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~Scratch() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Keeps the engine's console output out of the benchmark table while alive.
class QuietStdout {
public:
    QuietStdout() {
        fflush(stdout);
        saved_ = dup(1);
        null_ = open("/dev/null", O_WRONLY);
        if (null_ >= 0) dup2(null_, 1);
    }
    ~QuietStdout() {
        fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
        if (null_ >= 0) close(null_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_ = -1, null_ = -1;
};

#endif
