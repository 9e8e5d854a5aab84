#ifndef ORVEX_TGRAPH_H
#define ORVEX_TGRAPH_H

#include <string>

#include "TPoint3D.h"

// One curve of the 2-D plot canvas: a sequence of points (x and y are used)
// with a colour, a visibility flag and the name that the legend gives it
// (none: the legend leaves it out). The graph owns its points.
class TGraph {
public:
    TPoint3D* data;
    unsigned int Length;
    float color[3];
    TPoint3D DataMax;  // largest finite x and y of the points
    TPoint3D DataMin;  // smallest finite x and y of the points
    bool viewState;
    std::string name;

    TGraph();
    explicit TGraph(unsigned int N);
    TGraph(const float* gph, unsigned int N);
    TGraph(const float* x, const float* y, unsigned int N);
    // Copies the points only: the copy is red, visible and without a name.
    explicit TGraph(const TGraph* g);
    ~TGraph();
    TGraph(const TGraph&) = delete;
    TGraph& operator=(const TGraph&) = delete;

    void SetData(const TPoint3D* p, int N);
    TPoint3D GetData(unsigned int i) const;
    void CalcMaxMins();

    void SetColor(float r, float g, float b);
    TPoint3D GetColor() const;
    void SetViewState(bool state) { viewState = state; }
    bool GetViewState() const { return viewState; }
    unsigned int GetLength() const { return Length; }

    double GetXmin() const { return DataMin.x; }
    double GetXmax() const { return DataMax.x; }
    double GetYmin() const { return DataMin.y; }
    double GetYmax() const { return DataMax.y; }

private:
    void Allocate(unsigned int N);
};

#endif
