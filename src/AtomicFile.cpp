#include "AtomicFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "util.h"

TAtomicFile::TAtomicFile(const std::string& target) : target_(target), f_(nullptr) {}

TAtomicFile::~TAtomicFile() { Discard(); }

FILE* TAtomicFile::Open() {
    Discard();
    std::string pattern = target_ + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd >= 0) {
        f_ = fdopen(fd, "w");
        if (!f_) close(fd);
        temp_ = name.data();
        if (!f_) {
            std::error_code ec;
            std::filesystem::remove(temp_, ec);
            temp_.clear();
        }
    }
    if (!f_) ErrorMessage("\n O arquivo %s nao pode ser aberto para %s!\n", target_.c_str(), "escrita");
    return f_;
}

bool TAtomicFile::Commit() {
    if (!f_) return false;
    bool ok = !ferror(f_);
    ok = (fclose(f_) == 0) && ok;
    f_ = nullptr;
    std::error_code ec;
    if (ok) {
        // mkstemp creates the file for its owner only; give it the
        // permissions of an ordinary result file.
        namespace fs = std::filesystem;
        fs::permissions(temp_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read, ec);
        std::filesystem::rename(temp_, target_, ec);
        ok = !ec;
    }
    if (!ok) {
        ErrorMessage("\n O arquivo %s nao pode ser aberto para %s!\n", target_.c_str(), "escrita");
        std::filesystem::remove(temp_, ec);
    }
    temp_.clear();
    return ok;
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
