// Names of the files of a source-receiver pair.

#include <gtest/gtest.h>

#include "PairFileName.h"

// The names that result files have always had, which the clean-up patterns
// and every reader of saved results rely on.
TEST(PairFileName, NamesThePairWithItsOneBasedNumbers) {
    const struct {
        const char* prefix;
        int S, R;
        const char* tail;
        const char* name;
    } cases[] = {
        {"RAYS", 0, 1, ".txt", "RAYS-S001-R002.txt"},
        {"RAYS", 0, 1, "-EARLY.txt", "RAYS-S001-R002-EARLY.txt"},
        {"/p/HITS", 11, 2, ".txt", "/p/HITS-S012-R003.txt"},
        {"PARAMS", 0, 0, ".txt", "PARAMS-S001-R001.txt"},
        {"", 0, 0, ".txt", "S001-R001.txt"},
        {"", 2, 0, "-IR.wav", "S003-R001-IR.wav"},
        {nullptr, 0, 0, "", "S001-R001"},
        {"", 999, 1233, ".wav", "S1000-R1234.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(PairFileName(c.prefix, c.S, c.R, c.tail), c.name);
}
