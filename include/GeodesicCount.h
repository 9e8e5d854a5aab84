#ifndef ORVEX_GEODESICCOUNT_H
#define ORVEX_GEODESICCOUNT_H

// Ray counts of geodesic direction sets. A set of subdivision frequency k
// has 10k^2 + 2 directions; a requested ray count N is rounded to the set of
// frequency k = round(sqrt(q)), q being the integer quotient of N - 2 by 10
// (0 below 2). The tracer, the sources and the direction table all take
// their counts from here.

// 10k^2 + 2.
inline unsigned int GeodesicCount(unsigned int k) { return 10u * k * k + 2u; }

// The frequency a requested ray count rounds to (0 below 12).
unsigned int GeodesicFrequency(unsigned int requested);

// The count of a geodesic set (12 at least) nearest to a requested count;
// of two as near, the smaller. Near the middle between two counts the
// rounding above gives the other one (30 rounds to 12, 42 is nearer).
unsigned int NearestGeodesicCount(unsigned int requested);

#endif
