/*
 * Writes each fuzz input to a file in one temporary folder per process, made on the first call
 * through a function-local static and removed with all its contents when the process exits. Every
 * failure, an empty folder path included, comes back as an empty string.
 */
#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "WorkFolder.h"

namespace {

class Folder {
public:
    Folder() {
        std::error_code ec;
        std::string base = std::filesystem::temp_directory_path(ec).string();
        if (ec || base.empty()) base = "/tmp";
        std::string why;
        path_ = MakeUniqueFolder(std::filesystem::path(base) / "orvex-fuzz-XXXXXX", why);
    }
    ~Folder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const std::string& FolderPath() {
    static Folder folder;
    return folder.Path();
}

}  // namespace

std::string FuzzOutputFile(const char* name) {
    if (FolderPath().empty()) return "";
    return FolderPath() + "/" + name;
}

std::string FuzzInputFile(const uint8_t* data, size_t size, const char* name) {
    const std::string path = FuzzOutputFile(name);
    if (path.empty()) return "";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "";
    // An empty input writes nothing and still counts as whole.
    const bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !whole) return "";
    return path;
}
