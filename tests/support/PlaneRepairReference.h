#ifndef ORVEX_TESTS_PLANEREPAIRREFERENCE_H
#define ORVEX_TESTS_PLANEREPAIRREFERENCE_H

#include <vector>

#include "TPoint3D.h"

// The outline repair of TPlane::CheckForErrors as it was written first: a
// vertex at a time, each removal moving the rest of the outline down, and
// every vertex compared with every later one. Quadratic in the corners, and
// kept only as the oracle that the plane's own repair must agree with,
// vertex for vertex and bit for bit. Repairs `outline` in place and returns
// what CheckForErrors returns (0 when fewer than three vertices remain).
int ReferenceCheckForErrors(std::vector<TPoint3D>& outline);

#endif
