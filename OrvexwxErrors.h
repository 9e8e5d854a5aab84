#ifndef ORVEXWXERRORS_H
#define ORVEXWXERRORS_H

// ErrorMessage of the desktop program: a modal box titled "Error" shown on
// the GUI thread. A message raised on another thread (the simulation worker)
// is queued for the GUI thread, which shows it from its event loop; the
// worker goes on at once, so it never waits for a box to be closed.
void OrvexInstallErrorBox();

// While one is alive, the error boxes of the GUI thread are held; when it
// goes they are shown as one box, each message once: one that another
// message holds whole (a step's reason that the next message repeats at its
// end) is left out.
class ErrorBoxBatch {
public:
    ErrorBoxBatch();
    ~ErrorBoxBatch();
    ErrorBoxBatch(const ErrorBoxBatch&) = delete;
    ErrorBoxBatch& operator=(const ErrorBoxBatch&) = delete;
};

#endif
