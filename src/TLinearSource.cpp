/*
 * Spreads point sources evenly by arc length along a polyline, either by a count or by a spacing
 * that is turned into a count. Both Create overloads return the resulting number of point sources.
 * On bad input they print a message and keep the sources they already had, because the polyline is
 * measured before the old array is released.
 */
#include "TLinearSource.h"

#include <cmath>
#include <vector>

#include "MathFunctions.h"
#include "util.h"

TLinearSource::TLinearSource(int N) : NumPointSources(0), src(nullptr) {
    if (N > 0) {
        src = new TSource[N];
        NumPointSources = N;
    }
}

void TLinearSource::Destroy() {
    delete[] src;
    src = nullptr;
    NumPointSources = 0;
}

// Length of the polyline; -1 (after a message) on a repeated vertex.
static double PolylineLength(int NumVert, const TPoint3D* lista, std::vector<double>& segLen) {
    double L = 0.0;
    segLen.clear();
    for (int n = 0; n + 1 < NumVert; n++) {
        double len = dist2Points(lista[n], lista[n + 1]);
        if (len == 0.0) {
            ErrorMessage("Linear source with repeated vertexes!\n");
            return -1.0;
        }
        segLen.push_back(len);
        L += len;
    }
    return L;
}

int TLinearSource::Create(int NumVert, const TPoint3D* lista, int NumNewSources) {
    if (NumVert < 1 || lista == nullptr) {
        ErrorMessage("Linear source without vertexes!\n");
        return NumPointSources;
    }
    if (NumNewSources < 1) NumNewSources = 1;
    std::vector<double> segLen;
    double L = PolylineLength(NumVert, lista, segLen);  // checked before anything changes
    if (L < 0.0) return NumPointSources;
    // One vertex has no segments and length 0, so only one source can be placed.
    if (NumVert == 1) NumNewSources = 1;

    Destroy();
    src = new TSource[NumNewSources];
    NumPointSources = NumNewSources;
    if (NumNewSources == 1) {
        src[0].Position = lista[NumVert - 1];
        return NumPointSources;
    }
    // Both ends get a source, so N sources leave N-1 gaps. For example, L=10 with 5 sources gives
    // Step 2.5 and arc lengths 0, 2.5, 5, 7.5 and 10.
    float Step = (float)(L / (NumNewSources - 1));
    src[0].Position = lista[0];
    src[NumNewSources - 1].Position = lista[NumVert - 1];
    // Points 1 .. N-2 at arc length j*Step, walking the segments.
    int seg = 0;
    double segStart = 0.0;  // arc length at the start of segment seg
    for (int j = 1; j < NumNewSources - 1; j++) {
        double s = (double)Step * j;
        // seg only moves forward because s grows with j. The seg+1 bound keeps seg on the last
        // segment when float rounding puts s past the end, and t is then clamped to 1.
        while (seg + 1 < (int)segLen.size() && s >= segStart + segLen[seg]) {
            segStart += segLen[seg];
            seg++;
        }
        // With segments of length 4 and 6 and s=5, seg is 1, segStart is 4, and t is 1/6 along the
        // second segment.
        double t = (s - segStart) / segLen[seg];
        if (t > 1.0) t = 1.0;
        TPoint3D a = lista[seg], b = lista[seg + 1];
        src[j].Position = a + (b - a) * t;
    }
    return NumPointSources;
}

int TLinearSource::Create(int NumVert, const TPoint3D* lista, float DistEntreFontes) {
    if (NumVert < 1 || lista == nullptr) {
        ErrorMessage("Linear source without vertexes!\n");
        return NumPointSources;
    }
    std::vector<double> segLen;
    double L = PolylineLength(NumVert, lista, segLen);
    if (L < 0.0) return NumPointSources;
    // The source count is floor(L/spacing)+1, so L=10 with spacing 3 gives 4 sources, actually
    // 3.33 apart. A zero, negative or NaN spacing, or a count above 1e7, is refused.
    double count = L / (double)DistEntreFontes;
    if (!(DistEntreFontes > 0.0f) || !std::isfinite(count) || count > 1e7) {
        ErrorMessage("Linear source: invalid spacing between sources.\n");
        return NumPointSources;
    }
    return Create(NumVert, lista, (int)count + 1);
}
