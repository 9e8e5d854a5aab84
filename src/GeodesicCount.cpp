#include "GeodesicCount.h"

#include <cmath>

unsigned int GeodesicFrequency(unsigned int requested) {
    const unsigned int q = requested >= 2u ? (requested - 2u) / 10u : 0u;
    return (unsigned int)std::floor(std::sqrt((double)q) + 0.5);
}
