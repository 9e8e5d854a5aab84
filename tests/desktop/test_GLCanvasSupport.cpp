#include <gtest/gtest.h>

#include "GLCanvasSupport.h"

namespace {

// Bitmap text before GLUT is initialised would end the process inside GLUT;
// the helper draws nothing instead.
TEST(GLCanvasSupport, TextBeforeGlutInitialisationDrawsNothing) {
    EXPECT_FALSE(OrvexGlutReady());
    OrvexBitmapText(OrvexFont::TimesRoman10, "25.00");
    OrvexBitmapText(OrvexFont::TimesRoman24, nullptr);
    EXPECT_FALSE(OrvexGlutReady());
}

}  // namespace
