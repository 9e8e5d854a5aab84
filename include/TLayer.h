#ifndef ORVEX_TLAYER_H
#define ORVEX_TLAYER_H

#include <cstdio>
#include <string>

class TDirectivity;

// A named group of planes with a material (by index) and a display colour.
class TPlaneLayer {
    unsigned int NumBands;

public:
    std::string nome;  // any length
    int cor[3];          // R, G, B 0..255; -1 in every component: no colour
    int MatID;           // index into the room's materials, -1 none
    unsigned int NumPlanes;

    TPlaneLayer();
    explicit TPlaneLayer(const char* Lname);
    TPlaneLayer(const TPlaneLayer&) = default;
    ~TPlaneLayer() {}
    TPlaneLayer& operator=(const TPlaneLayer& pLayer);

    void Set(const char* LayerName, int matID, unsigned int NPlanes);
    void SetLayerName(const char* LayerName);
    void SetMaterialID(int matID) { MatID = matID; }
    void SetNumPlanes(unsigned int NPlanes) { NumPlanes = NPlanes; }
    void SetColor(int R, int G, int B);
    // A colour component a project may give a layer: 0 to 255.
    static bool ColourValid(int c) { return c >= 0 && c <= 255; }
    bool IsAssociated() const { return MatID >= 0; }
};

// A source type: a directivity and a linear gain per band. The spectrum is
// owned; copies are made only through TSourceLayer(const TSourceLayer*).
class TSourceLayer {
    std::string layername;
    bool mem_created;
    TDirectivity* directivity;  // not owned
    unsigned int NumBands;

public:
    float* spectrum;  // linear band gains, 1.0 = 0 dB

    TSourceLayer();
    explicit TSourceLayer(unsigned int NBands);
    explicit TSourceLayer(const TSourceLayer* srcl);
    TSourceLayer(const char* name, TDirectivity* pattern, const float* spect, unsigned int NBands);
    TSourceLayer(const char* name, TDirectivity* pattern, unsigned int NBands);
    TSourceLayer(const TSourceLayer&) = delete;
    TSourceLayer& operator=(const TSourceLayer&) = delete;
    ~TSourceLayer();

    // Name, no directivity and gain 1.0 in every band.
    void SetDefaults(const char* name);
    // The layer's line: name, pattern name and the band levels in dB, each
    // "%1.1f" unless that would not read back as the stored gain.
    void WriteOnFile(FILE* fid) const;
    // The linear gain of a band level in dB read from a project file.
    static float GainOfLevel(float level);
    const char* GetDirPatternName() const;
    const char* GetLayerName() const { return layername.c_str(); }
    void SetLayerName(const char* LayerName);
    void SetDirPattern(TDirectivity* DirPattern) { directivity = DirPattern; }
    TDirectivity* GetDirectivity() const { return directivity; }
    unsigned int GetNumBands() const { return NumBands; }

private:
    void Allocate(unsigned int NBands);
};

// A receiver type: a directivity.
class TReceiverLayer {
    std::string layername;
    TDirectivity* directivity;  // not owned

public:
    TReceiverLayer();
    explicit TReceiverLayer(const TReceiverLayer* recl);
    TReceiverLayer(const char* name, TDirectivity* pattern);
    ~TReceiverLayer() {}

    void WriteOnFile(FILE* fid) const;
    const char* GetDirPatternName() const;
    const char* GetLayerName() const { return layername.c_str(); }
    void SetLayerName(const char* LayerName);
    void SetDirPattern(TDirectivity* DirPattern) { directivity = DirPattern; }
    TDirectivity* GetDirectivity() const { return directivity; }
};

// Pattern name of a directivity; a layer without one radiates as "OMNI".
const char* DirectivityName(const TDirectivity* dir);

#endif
