#include "WorkFolder.h"

#include "util.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

const char* NonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && v[0] != '\0') ? v : nullptr;
}

[[noreturn]] void FolderFailure(const std::string& text) {
    utilPrintf("cannot create sessionnamefolder error:%s\n", text.c_str());
    utilFlushOutput();
    throw std::runtime_error(text);
}

}  // namespace

std::string MakeUniqueFolder(const std::filesystem::path& pattern, std::string& why) {
    const std::string text = pattern.string();
    std::vector<char> name(text.begin(), text.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        why = std::strerror(errno);
        return std::string();
    }
    return name.data();
}

std::filesystem::path TWorkFolder::ProductFolder() {
    if (const char* appdata = NonEmptyEnv("APPDATA")) return std::filesystem::path(appdata) / "Orvex";
    if (const char* cache = NonEmptyEnv("XDG_CACHE_HOME")) return std::filesystem::path(cache) / "orvex";
    if (const char* home = NonEmptyEnv("HOME")) return std::filesystem::path(home) / ".cache" / "orvex";
    return std::filesystem::temp_directory_path() / "orvex";
}

TWorkFolder::TWorkFolder() {
    const std::filesystem::path product = ProductFolder();
    std::error_code ec;
    std::filesystem::create_directories(product, ec);
    if (ec) FolderFailure(ec.message());
    if (!std::filesystem::is_directory(product, ec)) FolderFailure(std::strerror(ENOTDIR));

    std::string why;
    const std::string made = MakeUniqueFolder(product / "XXXXXX", why);
    if (made.empty()) FolderFailure(why);
    path_ = made;
}

TWorkFolder::~TWorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (ec) fprintf(stderr, "Warning: work folder %s could not be removed: %s\n", path_.string().c_str(), ec.message().c_str());
}
