/*
 * Writes a file through a temporary file beside it. Open creates a uniquely named file next to the
 * target and returns a stream for writing to it. Commit closes that file and renames it over the
 * target. Discard closes and deletes anything not committed; the destructor and each new Open call
 * it first. Failures are reported through Failed with an errno-style code.
 */
#include "AtomicFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "util.h"

TAtomicFile::TAtomicFile(const std::string& target) : target_(target), f_(nullptr) {}

TAtomicFile::~TAtomicFile() { Discard(); }

FILE* TAtomicFile::Open() {
    Discard();
    // mkstemp replaces the six trailing X characters in place and needs a writable, NUL-terminated
    // buffer; a target "out.txt" yields "out.txt." plus six chosen characters.
    std::string pattern = target_ + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    // errno is read at once, before close or later calls can change it.
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        f_ = fdopen(fd, "w");
        if (!f_) {
            err = errno;
            close(fd);
        }
        // The name is kept even when fdopen fails, so that the file mkstemp created can be removed
        // just below.
        temp_ = name.data();
        if (!f_) {
            std::error_code ec;
            std::filesystem::remove(temp_, ec);
            temp_.clear();
        }
    }
    if (!f_) Failed(err);
    return f_;
}

bool TAtomicFile::Commit() {
    if (!f_) return false;
    int err = utilCloseWritten(f_);
    f_ = nullptr;
    std::error_code ec;
    if (err == 0) {
        // mkstemp creates the file for its owner only; give it the
        // permissions of an ordinary result file.
        namespace fs = std::filesystem;
        fs::permissions(temp_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read, ec);
        // The rename's result replaces any permissions error in ec, so only a failed close or
        // rename makes Commit fail.
        std::filesystem::rename(temp_, target_, ec);
        err = ec.value();
    }
    if (err != 0) {
        Failed(err);
        std::filesystem::remove(temp_, ec);
    }
    temp_.clear();
    return err == 0;
}

void TAtomicFile::Failed(int err) const {
    ErrorMessage("\n O arquivo %s nao pode ser aberto para escrita! (%s)\n", target_.c_str(), utilReason(err).c_str());
}

void TAtomicFile::Discard() {
    if (f_) {
        fclose(f_);
        f_ = nullptr;
    }
    if (!temp_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
        temp_.clear();
    }
}
