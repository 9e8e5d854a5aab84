/*
 * Keeps an owned array of Length points together with a colour triple and a view flag. Each
 * non-default constructor starts from the default one, sizes the array through Allocate, fills it
 * and calls CalcMaxMins so DataMin and DataMax follow the points. SetData does the same for an
 * existing graph, and the destructor frees the array.
 */
#include "TGraph.h"

#include "PlotMath.h"

namespace {
const double kDefaultExtent = 1.7976931348623158e307;
}

TGraph::TGraph() : data(nullptr), Length(0), color{1.0f, 0.0f, 0.0f}, viewState(true) {
    DataMax = TPoint3D::Make(kDefaultExtent, kDefaultExtent, 0.0);
    DataMin = TPoint3D::Make(-kDefaultExtent, -kDefaultExtent, 0.0);
}

TGraph::TGraph(unsigned int N) : TGraph() {
    Allocate(N);
    CalcMaxMins();
}

TGraph::TGraph(const float* gph, unsigned int N) : TGraph() {
    Allocate(N);
    for (unsigned int i = 0; i < Length; i++) data[i] = TPoint3D::Make((double)i, gph[i], 0.0);
    CalcMaxMins();
}

TGraph::TGraph(const float* x, const float* y, unsigned int N) : TGraph() {
    Allocate(N);
    for (unsigned int i = 0; i < Length; i++) data[i] = TPoint3D::Make(x[i], y[i], 0.0);
    CalcMaxMins();
}

// Copies only the points; colour and view flag keep their defaults.
TGraph::TGraph(const TGraph* g) : TGraph() {
    Allocate(g->Length);
    for (unsigned int i = 0; i < Length; i++) data[i] = g->data[i];
    CalcMaxMins();
}

TGraph::~TGraph() { delete[] data; }

// Discards the old points. With N = 0 data stays null and Length is 0.
void TGraph::Allocate(unsigned int N) {
    delete[] data;
    data = nullptr;
    Length = N;
    if (N > 0) data = new TPoint3D[N];
}

// A negative N counts as zero. The array is reallocated only when the size changes, and p must
// hold N points.
void TGraph::SetData(const TPoint3D* p, int N) {
    unsigned int n = N > 0 ? (unsigned int)N : 0u;
    if (n != Length) Allocate(n);
    for (unsigned int i = 0; i < Length; i++) data[i] = p[i];
    CalcMaxMins();
}

// An out-of-range index gives a default TPoint3D instead of reading past the array.
TPoint3D TGraph::GetData(unsigned int i) const {
    if (i >= Length) return TPoint3D();
    return data[i];
}

void TGraph::CalcMaxMins() { PlotFiniteExtents(data, Length, DataMin, DataMax); }

void TGraph::SetColor(float r, float g, float b) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
}

TPoint3D TGraph::GetColor() const { return TPoint3D(color[0], color[1], color[2]); }
