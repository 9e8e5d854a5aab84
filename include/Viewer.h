#ifndef ORVEX_VIEWER_H
#define ORVEX_VIEWER_H

// The console program's model viewer: a GLUT window that draws the room of
// `viewer` (ViewerState.h) and takes its keyboard commands.

#include "ViewerState.h"

// The viewer's process-wide state.
extern ViewerState viewer;

// Window and GL state; call once after glutInit.
void OpenGlInitialization();
// GLUT callbacks.
void display();
void key(unsigned char k, int x, int y);
void idle();
void resize(int width, int height);
// Text in the 24-point Times Roman bitmap font at the raster position (x, y, z).
void drawBitmapText(const char* texto, float x, float y, float z);

// Starts GLUT with the program's arguments and shows the room set up in
// `viewer` until the quit key or the window is closed. Without a display it
// ends the process with a message and exit code 1.
[[noreturn]] void RunViewer(int argc, char** argv);

#endif
