// Names of the files of a source-receiver pair.

#include "PairFileName.h"

#include <cstdio>

std::string PairFileName(const char* prefix, int S, int R, const char* tail) {
    char pair[64];
    snprintf(pair, sizeof pair, "S%.3d-R%.3d", S + 1, R + 1);
    std::string name = prefix && *prefix ? std::string(prefix) + "-" : std::string();
    return name + pair + (tail ? tail : "");
}
