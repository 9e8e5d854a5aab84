/*
 * Picks the count nearest a requested number: it estimates a frequency from the square root of
 * (requested - 2) / 10, rounded, then compares that frequency's count with its two neighbours'.
 */
#include "GeodesicCount.h"

#include <algorithm>
#include <cmath>

unsigned int GeodesicFrequency(unsigned int requested) {
    // Requests below 2 give q = 0; 250 gives q = 24, sqrt 4.90, frequency 5.
    const unsigned int q = requested >= 2u ? (requested - 2u) / 10u : 0u;
    return (unsigned int)std::floor(std::sqrt((double)q) + 0.5);
}

unsigned int NearestGeodesicCount(unsigned int requested) {
    const unsigned int k = std::max(GeodesicFrequency(requested), 1u);
    unsigned int best = GeodesicCount(k);
    auto distance = [requested](unsigned long long count) {
        return count > requested ? count - requested : requested - count;
    };
    // The nearest lies next to the rounded one; counts beyond 32 bits do
    // not exist.
    for (unsigned int f : {k - 1, k + 1}) {
        if (f < 1 || 10ull * f * f + 2 > 0xFFFFFFFFull) continue;
        const unsigned int count = GeodesicCount(f);
        // On a tie the smaller count wins.
        if (distance(count) < distance(best) || (distance(count) == distance(best) && count < best)) best = count;
    }
    return best;
}
