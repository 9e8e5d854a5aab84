#ifndef ORVEX_TLINEARSOURCE_H
#define ORVEX_TLINEARSOURCE_H

#include "TPoint3D.h"
#include "TSource.h"

// A line source: a row of point sources spread evenly along a polyline.
class TLinearSource {
public:
    int NumPointSources;
    TSource* src;  // NumPointSources default point sources, owned

    TLinearSource() : NumPointSources(0), src(nullptr) {}
    explicit TLinearSource(int N);
    TLinearSource(const TLinearSource&) = delete;
    TLinearSource& operator=(const TLinearSource&) = delete;
    ~TLinearSource() { Destroy(); }

    void Destroy();
    // Places NumNewSources point sources along lista[0] .. lista[NumVert-1]
    // at equal arc-length spacing, the first at the first vertex and the last
    // at the last one. Returns NumPointSources. A polyline with a repeated
    // vertex is refused with a message and leaves the points as they were.
    int Create(int NumVert, const TPoint3D* lista, int NumNewSources);
    // The same with the count derived from a spacing in metres.
    int Create(int NumVert, const TPoint3D* lista, float DistEntreFontes);
};

#endif
