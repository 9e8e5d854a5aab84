#ifndef ORVEX_LOADERROR_H
#define ORVEX_LOADERROR_H

#include <stdexcept>
#include <string>

// A fatal error in a project configuration file (the file cannot be opened,
// an undefined material or layer, planes before their plane layers, a wrong
// item count in the materials or the sources) or in a directivity file that
// it names. The reader has already shown the message through ErrorMessage;
// what() carries the same text. The reader that throws adds nothing to the
// room; what earlier readers read stays, so the room is consistent and its
// owner may keep it, empty it or delete it. A console run ends with
// ExitStatus(): 1, or the status that goes with the error (a DAFF file's
// reader error, for instance).
class TLoadError : public std::runtime_error {
public:
    explicit TLoadError(const std::string& text, int exitStatus = 1)
        : std::runtime_error(text), exitStatus_(exitStatus) {}
    int ExitStatus() const { return exitStatus_; }

private:
    int exitStatus_;
};

#endif
