#ifndef ORVEX_ATOMICFILE_H
#define ORVEX_ATOMICFILE_H

#include <cstdio>
#include <string>

// A result file that is written whole or not at all: the text goes to a
// unique temporary file in the target's folder, which replaces the target
// only when Commit succeeds. Without Commit (or when writing failed) the
// temporary file is removed and an older target stays untouched.
class TAtomicFile {
public:
    explicit TAtomicFile(const std::string& target);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // The stream to write to, or nullptr when the temporary file cannot be
    // created (the file-opening message has then been shown).
    FILE* Open();
    // Flushes and closes the stream and puts the file in place. Returns
    // false (with a message naming the target and the system's reason) when
    // anything failed, a write that came up short included; the target is
    // then unchanged.
    bool Commit();

private:
    void Discard();
    // Says that the target could not be written, with the system's reason.
    void Failed(int err) const;
    std::string target_;
    std::string temp_;
    FILE* f_;
};

#endif
