#ifndef ORVEX_TESTS_GUITEST_H
#define ORVEX_TESTS_GUITEST_H

// Support for the tests that open windows. The main of these tests starts a
// test application before the tests run and ends it afterwards; wx
// assertions fail the running test instead of opening a modal box; GLUT is
// initialised as the program does at start-up.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/glcanvas.h>
#include <wx/wx.h>

// True when the test application is running (an X display was found).
bool GuiAvailable();

// Number of wx assertions seen so far in this process.
int GuiAssertionCount();

// Processes pending events and idle handlers, a bounded number of rounds.
void GuiPump(int rounds = 5);

// Pumps events until the window is shown on screen (at most a bounded number
// of rounds); returns whether it is.
bool GuiWaitShown(wxWindow* w);

// Pumps events until done() holds or `seconds` have passed, and returns
// done(). What the toolkit settles in its own time (a window's size and
// place, what is shown on screen) is waited for with it before it is
// checked: on a busy machine a fixed number of rounds can come too early.
bool GuiPumpUntil(const std::function<bool()>& done, double seconds = 10.0);

// RGB pixels of the current OpenGL context's back buffer: width x height from
// the bottom left corner, rows bottom up, 3 bytes a pixel.
struct GuiPixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Pixel at a window position (origin top left, as the toolkit counts).
    const unsigned char* AtView(int x, int y) const { return &rgb[3 * ((height - 1 - y) * width + x)]; }
};
GuiPixels GuiReadBackBuffer(int width, int height);
// Pixels of dark red ink (as a plot's notice is written) in a rectangle of
// the pixels (window pixels, origin bottom left).
int GuiRedInk(const GuiPixels& px, const wxRect& r);
// Writes the pixels as a binary PPM picture (for looking at a failing frame).
bool GuiSavePpm(const GuiPixels& px, const char* path);
// Copies the window as the screen shows it into a PNG picture (to look at);
// true when the picture was written.
bool GuiSaveWindowPicture(wxWindow* w, const std::string& path);

// Base of the window tests: skipped without a display; every assertion of wx
// during the test fails it.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A frame of the given client size for the test's windows, destroyed in TearDown.
    wxFrame* frame = nullptr;
    wxFrame* MakeFrame(int w, int h);
};

#endif
