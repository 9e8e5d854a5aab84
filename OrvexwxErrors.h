#ifndef ORVEXWXERRORS_H
#define ORVEXWXERRORS_H

// ErrorMessage of the desktop program: a modal box titled "Error" shown on
// the GUI thread. A message raised on another thread (the simulation worker)
// is queued for the GUI thread, which shows it from its event loop; the
// worker goes on at once, so it never waits for a box to be closed.
void OrvexInstallErrorBox();

#endif
