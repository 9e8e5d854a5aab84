// The private folder of the dialogs' hand-over file.
#include "HandOverFile.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "WorkFolder.h"
#include "util.h"

namespace fs = std::filesystem;

HandOverFile::HandOverFile() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    // If the temporary folder cannot be found, /tmp is used instead.
    if (ec) base = "/tmp";
    std::string why;
    folder_ = MakeUniqueFolder(base / "orvex-XXXXXX", why);
    // On failure error_ holds the reason and path_ is never set.
    if (folder_.empty()) {
        error_ = "Cannot create a private folder in " + base.string() + ": " + why;
        return;
    }
    path_ = (fs::path(folder_) / "Temporary.txt").string();
}

HandOverFile::~HandOverFile() { Remove(); }

void HandOverFile::Remove() {
    if (folder_.empty()) return;
    std::error_code ec;
    // Errors are ignored, and both names are cleared, so a second call or the destructor then does
    // nothing.
    fs::remove_all(folder_, ec);
    folder_.clear();
    path_.clear();
}

bool HandOverFile::HasSections(const std::string& path, std::initializer_list<const char*> tags) {
    FILE* f = fopen(path.c_str(), "rt");
    if (!f) return false;
    std::set<std::string> closed;
    std::string line;
    while (utilReadLine(f, line)) closed.insert(line);
    bool readOk = !ferror(f);
    fclose(f);
    // A read error counts as missing sections.
    if (!readOk) return false;
    for (const char* tag : tags)
        if (closed.count(std::string("</") + tag + ">") == 0) return false;
    return true;
}
