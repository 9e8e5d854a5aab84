/*
 * Gives each run a private work folder under a per-user product folder and holds an exclusive
 * flock on it while the run lives. The constructor makes the folder under a random six-character
 * name and keeps the lock open. The destructor removes the folder while still holding the lock.
 * RemoveLeftFolders sweeps the product folder and removes folders with such names whose lock can
 * be taken at once, which only happens when no running program holds it.
 */
#include "WorkFolder.h"

#include "util.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* NonEmptyEnv(const char* name) {
    // An unset variable and an empty one are treated alike.
    const char* v = std::getenv(name);
    return (v != nullptr && v[0] != '\0') ? v : nullptr;
}

[[noreturn]] void FolderFailure(const std::string& text) {
    utilPrintf("cannot create sessionnamefolder error:%s\n", text.c_str());
    utilFlushOutput();
    throw std::runtime_error(text);
}

// Opens a folder and takes its lock: blocking, or only when it is free at
// once. The open folder, or -1 (errno says why).
int LockFolder(const fs::path& folder, bool wait) {
    // O_NOFOLLOW makes a symbolic link at the name fail to open, and O_DIRECTORY refuses anything
    // but a folder. The lock is retried when a signal interrupts it, and errno is saved across
    // close so the caller sees the lock's error.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    int rc;
    do rc = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// The folder is still the one that fd holds open (nobody removed it).
bool StillThere(const fs::path& folder, int fd) {
    struct stat held, named;
    // Comparing device and inode catches a folder removed, or removed and made again, since the
    // open.
    return fstat(fd, &held) == 0 && lstat(folder.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// A name that mkdtemp makes of "XXXXXX": six letters and digits.
bool WorkFolderName(const std::string& name) {
    // "a1B2c3" passes; "tmp" or a name with a dot does not.
    if (name.size() != 6) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

std::string MakeUniqueFolder(const fs::path& pattern, std::string& why) {
    const std::string text = pattern.string();
    std::vector<char> name(text.begin(), text.end());
    name.push_back('\0');
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs this writable copy. On failure
    // the result is empty and why holds the reason.
    if (mkdtemp(name.data()) == nullptr) {
        why = std::strerror(errno);
        return std::string();
    }
    return name.data();
}

int MakeLockedFolder(const fs::path& pattern, std::string& made, std::string& why) {
    made.clear();
    // Between mkdtemp and the lock, another process's sweep can lock the new, still unlocked
    // folder and remove it. StillThere catches that, and a new name is tried, up to 8 times.
    for (int attempt = 0; attempt < 8; attempt++) {
        const std::string folder = MakeUniqueFolder(pattern, why);
        if (folder.empty()) return -1;
        const int fd = LockFolder(folder, true);
        if (fd >= 0 && StillThere(folder, fd)) {
            made = folder;
            return fd;
        }
        // A lock taken on a folder that is no longer the named one is reported as ENOENT.
        why = utilReason(fd < 0 ? errno : ENOENT);
        if (fd >= 0) close(fd);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return -1;
}

std::vector<fs::path> RemoveUnlockedFolders(const fs::path& parent, const std::function<bool(const std::string&)>& ours,
                                            std::vector<std::pair<fs::path, std::string>>* kept) {
    std::error_code ec;
    std::vector<fs::path> found, removed;
    // An empty parent means the current folder, and the listing stops at its first error. Names
    // are collected before any removal so removing does not disturb the iteration.
    for (fs::directory_iterator it(parent.empty() ? fs::path(".") : parent, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code tec;
        if (ours(it->path().filename().string()) && it->is_directory(tec) && !it->is_symlink(tec))
            found.push_back(it->path());
    }
    for (const fs::path& folder : found) {
        // Without waiting: a held lock means the folder belongs to a live run and is left alone.
        const int fd = LockFolder(folder, false);
        if (fd < 0) continue;  // a running program's (or not ours to open)
        std::error_code rec;
        fs::remove_all(folder, rec);
        if (!rec)
            removed.push_back(folder);
        else if (kept != nullptr)
            kept->push_back({folder, utilReason(rec.value())});
        close(fd);
    }
    return removed;
}

fs::path TWorkFolder::ProductFolder() {
    // The first non-empty variable wins, in this order, then the system temporary folder.
    if (const char* appdata = NonEmptyEnv("APPDATA")) return fs::path(appdata) / "Orvex";
    if (const char* cache = NonEmptyEnv("XDG_CACHE_HOME")) return fs::path(cache) / "orvex";
    if (const char* home = NonEmptyEnv("HOME")) return fs::path(home) / ".cache" / "orvex";
    return fs::temp_directory_path() / "orvex";
}

void TWorkFolder::RemoveLeftFolders() {
    for (const fs::path& folder : RemoveUnlockedFolders(ProductFolder(), WorkFolderName))
        utilPrintf("Removed %s, left by a run that could not clean up.\n", folder.string().c_str());
}

TWorkFolder::TWorkFolder() {
    const fs::path product = ProductFolder();
    std::error_code ec;
    // Creating the product folder succeeds when it already exists, so the separate check catches a
    // non-folder at that path.
    fs::create_directories(product, ec);
    if (ec) FolderFailure(ec.message());
    if (!fs::is_directory(product, ec)) FolderFailure(std::strerror(ENOTDIR));

    std::string why, made;
    // The returned descriptor stays open for the object's life; closing it is what releases the
    // lock.
    lock_ = MakeLockedFolder(product / "XXXXXX", made, why);
    if (lock_ < 0) FolderFailure(why);
    path_ = made;
}

TWorkFolder::~TWorkFolder() {
    // Removed while still locked: a kill in the middle of it leaves a folder
    // whose lock is free, which the next run removes.
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec) fprintf(stderr, "Warning: work folder %s could not be removed: %s\n", path_.string().c_str(), ec.message().c_str());
    // The lock is released only after the removal, so a sweep never sees a half-removed folder as
    // free while this run is still removing it.
    if (lock_ >= 0) close(lock_);
}
