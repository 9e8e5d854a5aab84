#ifndef ORVEX_TEST_SCOPEDTMPDIR_H
#define ORVEX_TEST_SCOPEDTMPDIR_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// While alive: TMPDIR names dir (so private temporary folders are made
// there) and, when cwd is given, the working directory is cwd. Both are
// restored at the end.
class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::string& dir, const std::string& cwd = "") {
        const char* old = getenv("TMPDIR");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TMPDIR", dir.c_str(), 1);
        if (!cwd.empty()) {
            oldCwd_ = std::filesystem::current_path().string();
            if (chdir(cwd.c_str()) != 0) oldCwd_.clear();
        }
    }
    ~ScopedTmpDir() {
        if (had_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) std::abort();
    }
    ScopedTmpDir(const ScopedTmpDir&) = delete;
    ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;

private:
    bool had_ = false;
    std::string old_, oldCwd_;
};

#endif
