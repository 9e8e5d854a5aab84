// The room designer's standard hall: its planes, layers, materials and file.
#include "HallDesign.h"

#include <cstdlib>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "HandOverFile.h"
#include "TRoom.h"

const int kHallPlaneCorners[kHallNumPlanes][4] = {
    {1, 2, -2, -1},    // end wall of the first part (x = 0)
    {1, -1, -4, 4},    // floor of the first part
    {2, 3, -3, -2},    // ceiling of the first part
    {1, 4, 3, 2},      // side wall of the first part, +y
    {-1, -2, -3, -4},  // side wall of the first part, -y
    {3, 4, 5, 6},      // step wall at x = L1 between the side walls, +y
    {-3, -6, -5, -4},  // the same, -y
    {5, 4, -4, -5},    // step wall at x = L1 below the first part's floor
    {5, 8, 7, 6},      // side wall of the middle part, +y
    {-8, -5, -6, -7},  // side wall of the middle part, -y
    {5, -5, -8, 8},    // floor of the middle part
    {6, 7, -7, -6},    // ceiling of the middle part
    {7, 8, 9, 10},     // side wall of the last part, +y
    {-8, -7, -10, -9}, // side wall of the last part, -y
    {8, -8, -9, 9},    // rising floor of the last part
    {7, 10, -10, -7},  // ceiling of the last part
    {9, -9, -10, 10},  // end wall of the last part
};

const int kHallPlaneLayer[kHallNumPlanes] = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 1, 2, 0};

namespace {

struct HallMaterial {
    const char* name;
    float abs[9];
    float dif;
};

const HallMaterial kMaterials[3] = {
    {"Absorptive_mat", {0.60f, 0.65f, 0.65f, 0.70f, 0.70f, 0.85f, 0.90f, 0.85f, 0.80f}, 0.01f},
    {"Generic_mat", {0.30f, 0.55f, 0.45f, 0.50f, 0.50f, 0.45f, 0.50f, 0.50f, 0.40f}, 0.05f},
    {"Reflective_mat", {0.02f, 0.02f, 0.03f, 0.04f, 0.05f, 0.05f, 0.04f, 0.04f, 0.04f}, 0.10f},
};

struct HallLayer {
    const char* name;
    const char* material;
    int rgb[3];
};

const HallLayer kLayers[3] = {
    {"Walls", "Generic_mat", {50, 50, 255}},
    {"Floor", "Absorptive_mat", {0, 128, 255}},
    {"Ceiling", "Reflective_mat", {50, 128, 20}},
};

}  // namespace

void HallCornerPoints(const HallDimensions& d, TPoint3D vert[10]) {
    const double L1 = d.L1, L = d.L, L2 = d.L2;
    const double w1 = (double)d.W1 / 2.0, w = (double)d.W / 2.0, w2 = (double)d.W2 / 2.0;
    const double H1 = d.H1, H = d.H, H2 = d.H2;
    vert[0] = TPoint3D::Make(0.0, w1, H1);
    vert[1] = TPoint3D::Make(0.0, w1, H);
    vert[2] = TPoint3D::Make(L1, w1, H);
    vert[3] = TPoint3D::Make(L1, w1, H1);
    vert[4] = TPoint3D::Make(L1, w, 0.0);
    vert[5] = TPoint3D::Make(L1, w, H);
    vert[6] = TPoint3D::Make(L1 + L, w, H);
    vert[7] = TPoint3D::Make(L1 + L, w, 0.0);
    vert[8] = TPoint3D::Make(L1 + L + L2, w2, H2);
    vert[9] = TPoint3D::Make(L1 + L + L2, w2, H);
}

void HallSetupRoom(TRoom& room) {
    for (const HallMaterial& m : kMaterials) {
        TMaterial mat(m.name, 9, m.abs, m.dif);
        room.AddMaterial(&mat);
    }
    for (const HallLayer& l : kLayers) {
        TPlaneLayer layer(l.name);
        layer.SetColor(l.rgb[0], l.rgb[1], l.rgb[2]);
        room.AddPlaneLayer(layer);
        room.AssociateMaterialToLayer(l.material, l.name);
    }
}

void HallBuildPlanes(TRoom& room, const HallDimensions& d) {
    if (room.NumPlanes > 0) room.DeletePlanes();
    TPoint3D vert[10];
    HallCornerPoints(d, vert);
    TPlane work(4);
    for (int r = 0; r < kHallNumPlanes; r++) {
        for (int c = 0; c < 4; c++) {
            int k = kHallPlaneCorners[r][c];
            TPoint3D p = vert[std::abs(k) - 1];
            if (k < 0) p.y = -p.y;
            work.SetVertex((unsigned)c, p);
        }
        work.LayerID = kHallPlaneLayer[r];
        room.AddPlane(&work);
    }
}

std::string HallDimensionProblem(const HallDimensions& d) {
    char text[200];
    // A length, width or height of 0 folds that part of the hall flat.
    const struct {
        float value;
        const char* what;
    } sizes[] = {{d.L1, "The length of the first part (L1)"},
                 {d.L, "The length of the middle part (L)"},
                 {d.L2, "The length of the last part (L2)"},
                 {d.W1, "The width of the first part (W1)"},
                 {d.W, "The width of the middle part (W)"},
                 {d.W2, "The width of the last part at its end wall (W2)"},
                 {d.H, "The ceiling height (H)"}};
    for (const auto& s : sizes)
        if (!(s.value > 0.0f)) {
            snprintf(text, sizeof text, "%s must be greater than 0 m.", s.what);
            return text;
        }
    // A floor at or above the ceiling leaves that part no height, or turns
    // it inside out.
    if (d.H1 >= d.H) {
        snprintf(text, sizeof text,
                 "The floor height of the first part (H1 = %.2f m) is not below the ceiling (H = %.2f m).", d.H1, d.H);
        return text;
    }
    if (d.H2 >= d.H) {
        snprintf(text, sizeof text,
                 "The floor height of the last part (H2 = %.2f m) is not below the ceiling (H = %.2f m).", d.H2, d.H);
        return text;
    }
    return "";
}

bool WriteHallProject(TRoom& room, const std::string& path, std::string& error) {
    FILE* f = fopen(path.c_str(), "wt");
    if (!f || fclose(f) != 0) {
        error = "Cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const char* file = path.c_str();
    room.WriteDefaultSetup(file, SetupTemplate::Desktop);
    room.SavePlaneLayers(file);
    room.SavePlanes(file);
    room.SaveMaterials(file);
    if (!HandOverFile::HasSections(path, {"ENVIRONMENT", "SIMULATION", "LAYERS::PLANE", "LAYERS::COLOR", "PLANES",
                                          "MATERIALS"})) {
        error = "The file " + path + " could not be written whole.";
        return false;
    }
    return true;
}
