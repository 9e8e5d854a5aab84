#ifndef ORVEX_BENCH_SCRATCH_H
#define ORVEX_BENCH_SCRATCH_H

// What the benchmarks share: a scratch folder and a quiet standard output.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace bench {

// A scratch folder for the result files, removed at the end.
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
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Standard output to /dev/null while alive.
class Quiet {
public:
    Quiet() {
        fflush(stdout);
        saved_ = dup(1);
        null_ = open("/dev/null", O_WRONLY);
        dup2(null_, 1);
    }
    ~Quiet() {
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        close(null_);
    }

private:
    int saved_, null_;
};

}  // namespace bench

#endif
