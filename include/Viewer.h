#ifndef ORVEX_VIEWER_H
#define ORVEX_VIEWER_H

// The console program's model viewer: a GLUT window that draws the room of
// `viewer` (ViewerState.h) and takes its keyboard commands.

#include "ViewerState.h"

// The viewer's process-wide state.
extern ViewerState viewer;

// Starts GLUT with the program's arguments and shows the room set up in
// `viewer` until the quit key or the window is closed. Without a display it
// ends the process with a message and exit code 1; when the command's own
// work was done before (doneWithoutDisplay, a converted drawing), with that
// note after the message and exit code 0.
[[noreturn]] void RunViewer(int argc, char** argv, const char* doneWithoutDisplay = nullptr);

#endif
