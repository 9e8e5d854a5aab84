#ifndef ORVEX_TEST_FILESIZELIMIT_H
#define ORVEX_TEST_FILESIZELIMIT_H

#include <signal.h>
#include <sys/resource.h>

#include <cstring>

// While alive, files that this process and the programs it starts write
// cannot grow beyond `bytes`, and a write past that fails (EFBIG) instead of
// ending the writer (SIGXFSZ ignored; both are inherited by the children):
// the writer meets what a full disk would give it.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        struct sigaction ignore;
        memset(&ignore, 0, sizeof ignore);
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &savedAction_);
        struct rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &savedAction_, nullptr);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    struct rlimit saved_;
    struct sigaction savedAction_;
};

#endif
