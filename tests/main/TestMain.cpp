// The main of the tests that open no window: the tests run with a cache
// folder of their own.

#include <gtest/gtest.h>

#include "OwnCacheFolder.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new OwnCacheFolder);
    return RUN_ALL_TESTS();
}
