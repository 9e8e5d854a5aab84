#ifndef ORVEX_WORKFOLDER_H
#define ORVEX_WORKFOLDER_H

// A private scratch folder for one piece of work, removed with everything in
// it when the object goes out of scope (on every path, exceptions included).
//
// The folder is made with mkdtemp inside the product's cache folder:
// "$APPDATA/Orvex" when APPDATA is set, else "$XDG_CACHE_HOME/orvex", else
// "$HOME/.cache/orvex" (the product folder is created when missing).

#include <filesystem>
#include <string>

// Makes a new folder, readable by its owner only, whose name is pattern (a
// path ending in "XXXXXX") with the X's replaced so that it is unique
// (mkdtemp). Returns its path; "" when it cannot be made, with the system's
// reason in why.
std::string MakeUniqueFolder(const std::filesystem::path& pattern, std::string& why);

class TWorkFolder {
public:
    // Creates the product folder (when missing) and a new unique folder in it.
    // When either cannot be made, prints "cannot create sessionnamefolder
    // error:" with the system's error text on standard output and throws
    // std::runtime_error carrying that text.
    TWorkFolder();
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Path of a file inside the folder.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

    // The folder under which the unique folders are made (not created here).
    static std::filesystem::path ProductFolder();

private:
    std::filesystem::path path_;
};

#endif
