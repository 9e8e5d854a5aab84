#ifndef ORVEX_TEST_OWNCACHEFOLDER_H
#define ORVEX_TEST_OWNCACHEFOLDER_H

#include <gtest/gtest.h>

#include <string>

// The cache folder of a test process: a fresh folder (mkdtemp) that
// XDG_CACHE_HOME names while the tests run, with APPDATA unset, so that the
// work folders of the engine, in the test process and in every program
// that a test starts, are made and cleaned up there. Folders that other
// programs left in the user's cache change no test's outcome. The folder is
// removed with its contents at the end, and the variables are as they were.
class OwnCacheFolder : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    // The folder while the tests run ("" before and after).
    static const std::string& Path();
};

#endif
