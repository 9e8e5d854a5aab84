#ifndef ORVEX_FILECLOSER_H
#define ORVEX_FILECLOSER_H

// A C stream that is closed when its owner goes out of scope.

#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr) fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

#endif
