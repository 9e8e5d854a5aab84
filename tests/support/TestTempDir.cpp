/*
 * Makes a unique folder under the system temp directory, hands out paths of files in it, and
 * removes the folder with its contents on destruction.
 */
#include "TestTempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TestTempDir::TestTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "orvextestXXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; if it fails, path_ stays empty.
    if (mkdtemp(tmpl.data())) path_ = tmpl;
}

TestTempDir::~TestTempDir() {
    std::error_code ec;
    // The error_code keeps a failed removal from throwing.
    if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string TestTempDir::File(const std::string& name, const std::string& content) const {
    const std::string p = (fs::path(path_) / name).string();
    if (!content.empty()) std::ofstream(p, std::ios::binary) << content;
    return p;
}

std::string TestTempDir::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
