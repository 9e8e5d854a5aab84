#ifndef ORVEX_REDIRECTEDOUTPUT_H
#define ORVEX_REDIRECTEDOUTPUT_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// While alive, the standard output of the process (and its standard error
// when `errors` is true) goes to the end of the file `path`, /dev/null for
// output that nobody reads. When the file cannot be opened the output stays
// where it was.
class RedirectedOutput {
public:
    explicit RedirectedOutput(const char* path, bool errors = false) {
        fflush(stdout);
        fflush(stderr);
        const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) return;
        for (int k = 0; k < (errors ? 2 : 1); k++) {
            saved_[k] = fcntl(1 + k, F_DUPFD_CLOEXEC, 0);
            if (saved_[k] >= 0) dup2(fd, 1 + k);
        }
        close(fd);
    }
    ~RedirectedOutput() {
        fflush(stdout);
        fflush(stderr);
        for (int k = 0; k < 2; k++)
            if (saved_[k] >= 0) {
                dup2(saved_[k], 1 + k);
                close(saved_[k]);
            }
    }
    RedirectedOutput(const RedirectedOutput&) = delete;
    RedirectedOutput& operator=(const RedirectedOutput&) = delete;

private:
    int saved_[2] = {-1, -1};
};

#endif
