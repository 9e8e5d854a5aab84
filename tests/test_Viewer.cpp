// The console program's model viewer drawn on a virtual display.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ChildProcess.h"
#include "ProjectFiles.h"
#include "VirtualDisplay.h"

namespace {

const std::string kOrvex = std::string(ORVEX_BINARY_DIR) + "/Orvex";
const std::string kShoebox = std::string(ORVEX_SOURCE_DIR) + "/examples/shoebox/shoebox.txt";

}  // namespace

// The two far walls of the example room share one colour but face different
// ways: under the viewer's light they show two shades, neither of them the
// white of the background.
TEST(Viewer, PlanesAreShadedByTheWayTheyFace) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed: no display to test the viewer on";
    TempFolder folder, logs;
    const std::string project = folder.File("shoebox.txt");
    WriteTextFile(project, ReadTextFile(kShoebox));
    VirtualDisplay display(logs.Path());
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";

    pid_t orvex = -1;
    const std::string window = display.OpenWindow({kOrvex, "-view", project}, "^ORVEX VIEWER$", logs.Path(), &orvex);
    const ChildOptions env = display.WindowEnv(logs.Path());
    ASSERT_GT(orvex, 0);
    ASSERT_FALSE(window.empty()) << "no viewer window: " << ReadTextFile(env.stderrFile);

    // The start camera looks at the room from +x +y: the wall y = 0 (6 m)
    // fills the left half of the window, the wall x = 0 (4 m) the right.
    const std::array<int, 3> white = {255, 255, 255};
    std::string picture = display.Picture(window, logs.Path());
    for (int k = 0; k < 100 && PixelOf(picture, 5, 5) != white; k++) {
        PauseMs(50);
        picture = display.Picture(window, logs.Path());
    }
    ASSERT_EQ(PixelOf(picture, 5, 5), white) << "the room was not drawn";
    const std::array<int, 3> left = PixelOf(picture, 330, 230), right = PixelOf(picture, 720, 250);
    EXPECT_NE(left, white);
    EXPECT_NE(right, white);
    EXPECT_NE(left, right);

    RunChild({"xdotool", "key", "--window", window, "q"}, display.Env());
    EXPECT_EQ(WaitChildBounded(orvex, 200, 50), 0) << ReadTextFile(env.stderrFile);
}
