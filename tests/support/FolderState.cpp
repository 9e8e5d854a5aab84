/*
 * Snapshots a folder's entries with their contents, and keeps a folder unwritable for a scope by
 * clearing its write bits and, for root, switching the thread's file-system user.
 */
#include "FolderState.h"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

std::map<std::string, std::string> FolderSnapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    // Reading stops quietly at the first error, so a missing folder gives an empty map;
    // sub-folders are listed but not entered.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec)) {
            entries[name + "/"] = "";
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        entries[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return entries;
}

namespace {
const uid_t kOrdinaryUser = 65534;  // "nobody"
}

ScopedReadOnlyFolder::ScopedReadOnlyFolder(const std::string& folder) : folder_(folder) {
    struct stat st;
    // If stat fails, mode_ keeps its default 0700 for the restore.
    if (stat(folder.c_str(), &st) == 0) mode_ = st.st_mode & 07777;
    chmod(folder.c_str(), 0555);
    if (geteuid() == 0) fsuid_ = setfsuid(kOrdinaryUser);
}

ScopedReadOnlyFolder::~ScopedReadOnlyFolder() {
    // Root's identity comes back before chmod, since the folder may not belong to the ordinary
    // user.
    if (fsuid_ >= 0) setfsuid((uid_t)fsuid_);
    chmod(folder_.c_str(), mode_);
}
