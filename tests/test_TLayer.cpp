/*
 * Checks that source, receiver and plane layers write their configuration lines, keep their own
 * data when copied and reset to their defaults. A source layer writes its name, its directivity
 * pattern's name, and then one level per band. Copies must still hold their name, pattern name and
 * spectrum after the layer they came from is destroyed. Plane layers start unassociated, with -1
 * in their colour and material fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "ProjectFiles.h"
#include "TDirectivity.h"
#include "TLayer.h"

namespace {

// Layers are given the address of cardioid, so each test keeps one Patterns alive for as long as
// its layers are used.
struct Patterns {
    char cardName[16] = "CARDIOID";
    TDirectivity cardioid{cardName, 9};
};
}  // namespace

TEST(TSourceLayer, ConfigurationLineHoldsBandLevelsInDecibels) {
    Patterns p;
    // Each gain is set on all 9 bands and written as 10·log10(gain). So 0.5 becomes -3.0103 and 10
    // becomes 10.0, while a gain of 0 is written as -60.0 instead of minus infinity.
    struct Case {
        float gain;
        const char* level;
    } cases[] = {{1.0f, "0.0"},
                 {0.0f, "-60.0"},
                 {TSourceLayer::GainOfLevel(3.0f), "3.0"},
                 {10.0f, "10.0"},
                 {0.5f, "-3.0103"}};  // "-3.0" would read back as 0.501
    for (const Case& c : cases) {
        TSourceLayer layer("SPK", &p.cardioid, 9);
        for (int b = 0; b < 9; b++) layer.spectrum[b] = c.gain;
        std::string expected = "SPK CARDIOID";
        for (int b = 0; b < 9; b++) expected += std::string(" ") + c.level;
        EXPECT_EQ(WrittenText(layer), expected + "\n") << c.gain;
    }
}

// Resetting the original frees it before the copy is read, so the copy must own its name and
// spectrum. SetDefaults renames the layer, drops its directivity and sets every band back to 1.
TEST(TSourceLayer, CopiesOwnTheirSpectrum) {
    Patterns p;
    const float spect[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto original = std::make_unique<TSourceLayer>("LOUD", &p.cardioid, spect, 9u);
    TSourceLayer copy(original.get());
    original.reset();
    EXPECT_STREQ(copy.GetLayerName(), "LOUD");
    EXPECT_STREQ(copy.GetDirPatternName(), "CARDIOID");
    EXPECT_EQ(copy.spectrum[8], 9.0f);
    copy.SetDefaults("PLAIN");
    EXPECT_STREQ(copy.GetLayerName(), "PLAIN");
    EXPECT_EQ(copy.GetDirectivity(), nullptr);
    EXPECT_EQ(copy.spectrum[8], 1.0f);
    TSourceLayer fresh(9u);
    EXPECT_STREQ(fresh.GetLayerName(), "unnamed");
}

TEST(TReceiverLayer, ConfigurationLineAndCopy) {
    Patterns p;
    TReceiverLayer layer("EARS", &p.cardioid);
    EXPECT_EQ(WrittenText(layer), "EARS CARDIOID\n");
    // Renaming the copy leaves the original's name unchanged, so the two do not share the name.
    TReceiverLayer copy(&layer);
    EXPECT_EQ(WrittenText(copy), "EARS CARDIOID\n");
    copy.SetLayerName("OTHER");
    EXPECT_STREQ(layer.GetLayerName(), "EARS");
}

TEST(TPlaneLayer, DefaultsAndAssignment) {
    TPlaneLayer none;
    EXPECT_EQ(none.nome, "NoName");
    EXPECT_EQ(none.cor[0], -1);
    EXPECT_EQ(none.MatID, -1);
    EXPECT_FALSE(none.IsAssociated());
    TPlaneLayer walls("WALLS");
    walls.SetColor(10, 20, 30);
    walls.SetMaterialID(2);
    walls.SetNumPlanes(4);
    // Assignment carries over the name, colour, material id and plane count, and after it the
    // layer reports that it is associated.
    none = walls;
    EXPECT_EQ(none.nome, "WALLS");
    EXPECT_EQ(none.cor[2], 30);
    EXPECT_EQ(none.MatID, 2);
    EXPECT_EQ(none.NumPlanes, 4u);
    EXPECT_TRUE(none.IsAssociated());
}
