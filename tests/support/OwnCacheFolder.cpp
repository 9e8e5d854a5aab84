/*
 * Keeps, between SetUp and TearDown, the made folder's path and the two variables' earlier values,
 * so TearDown can put everything back.
 */
#include "OwnCacheFolder.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

std::string g_path;
// nullopt means the variable was unset, so Restore unsets it again rather than setting it to an
// empty value.
std::optional<std::string> g_cache, g_appdata;  // their values before the tests

std::optional<std::string> Variable(const char* name) {
    const char* v = getenv(name);
    return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

void OwnCacheFolder::SetUp() {
    g_cache = Variable("XDG_CACHE_HOME");
    g_appdata = Variable("APPDATA");
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "orvexcacheXXXXXX").string();
    // mkdtemp rewrites the six X's in place, so on success pattern holds the new folder's path; on
    // failure the run aborts before any test can use the user's own cache.
    if (ec || mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "No cache folder of the tests' own could be made in %s\n", pattern.c_str());
        std::abort();
    }
    g_path = pattern;
    setenv("XDG_CACHE_HOME", g_path.c_str(), 1);
    unsetenv("APPDATA");
}

void OwnCacheFolder::TearDown() {
    std::error_code ec;
    // The error-code form does not throw, even when the folder is already gone.
    fs::remove_all(g_path, ec);
    g_path.clear();
    Restore("XDG_CACHE_HOME", g_cache);
    Restore("APPDATA", g_appdata);
}

const std::string& OwnCacheFolder::Path() { return g_path; }
