/*
 * Checks a material's configuration line, which holds the name, the absorption of each band and a
 * final coefficient. It also checks that copies own their arrays and that long names are kept
 * whole. A material made with only a band count is named no_name, with every absorption at 1.00
 * and 0.00 last.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ProjectFiles.h"
#include "TMaterial.h"

TEST(TMaterial, ConfigurationLines) {
    const float abs[9] = {0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.82f, 0.85f};
    struct Case {
        std::unique_ptr<TMaterial> mat;
        const char* line;
    } cases[] = {
        {std::make_unique<TMaterial>(9u), "no_name 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 0.00\n"},
        {std::make_unique<TMaterial>("DEFAULT_MAT", 9u, abs, 0.05f),
         "DEFAULT_MAT 0.50 0.55 0.60 0.65 0.70 0.75 0.80 0.82 0.85 0.05\n"},
        {std::make_unique<TMaterial>("FLAT", 3u, 0.125f, 0.5f), "FLAT 0.125 0.125 0.125 0.50\n"},
        // What 1 and more are taken as, written as it is.
        {std::make_unique<TMaterial>("HEAVY", 3u, TMaterial::AbsorptionFromFile(1.5f), 0.5f),
         "HEAVY 0.999 0.999 0.999 0.50\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(WrittenText(*c.mat), c.line);
}

// The original is freed before the copy is read. The copy keeps its name, absorption and
// diffusion, and its avgabs is 0.5, the mean of 0.1 to 0.9 (4.5 / 9). ColorID is not carried over
// and reads 0.
TEST(TMaterial, CopiesOwnTheirArrays) {
    const float abs[9] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    auto original = std::make_unique<TMaterial>("WOOD", 9u, abs, 0.2f);
    original->ColorID = 5;
    TMaterial copy(original.get());
    original.reset();
    EXPECT_EQ(copy.nome, "WOOD");
    EXPECT_EQ(copy.ColorID, 0);
    EXPECT_FLOAT_EQ(copy.abs[8], 0.9f);
    EXPECT_FLOAT_EQ(copy.dif[4], 0.2f);
    EXPECT_FLOAT_EQ(copy.avgabs, 0.5f);
    const float other[9] = {0};
    copy.SetCoefficients(other, 0.0f);
    EXPECT_EQ(copy.abs[8], 0.0f);

    // A default-constructed material holds null arrays, so SetCoefficients writes nothing into it.
    TMaterial empty;
    empty.SetCoefficients(abs, 0.5f);  // owns no arrays: nothing happens
    EXPECT_EQ(empty.abs, nullptr);
}

TEST(TMaterial, LongNamesAreKeptWhole) {
    // A 700-character name must survive both SetName and the copy constructor.
    std::string longName(700, 'x');
    TMaterial m(9u);
    m.SetName(longName.c_str());
    EXPECT_EQ(m.nome, longName);
    EXPECT_EQ(TMaterial(&m).nome, longName);
}
