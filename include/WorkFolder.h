#ifndef ORVEX_WORKFOLDER_H
#define ORVEX_WORKFOLDER_H

// A private scratch folder for one piece of work, removed with everything in
// it when the object goes out of scope (on every path, exceptions included).
//
// The folder is made with mkdtemp inside the product's cache folder:
// "$APPDATA/Orvex" when APPDATA is set, else "$XDG_CACHE_HOME/orvex", else
// "$HOME/.cache/orvex" (the product folder is created when missing). It is
// locked (flock) while the object lives, so that a folder left behind by a
// program that was killed (its lock is free) can be told from one in use and
// removed by the next run (RemoveLeftFolders).

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Makes a new folder, readable by its owner only, whose name is pattern (a
// path ending in "XXXXXX") with the X's replaced so that it is unique
// (mkdtemp). Returns its path; "" when it cannot be made, with the system's
// reason in why.
std::string MakeUniqueFolder(const std::filesystem::path& pattern, std::string& why);

// A folder made as MakeUniqueFolder makes it, and locked: the open folder
// holds an exclusive flock until it is closed (a killed program's locks go
// with it). Another program's clean-up (RemoveUnlockedFolders) may take the
// folder between its making and its locking: it is then made again.
// Returns the open folder, with its path in made; -1 when it cannot be
// made, with the system's reason in why.
int MakeLockedFolder(const std::filesystem::path& pattern, std::string& made, std::string& why);

// Removes the folders in parent whose names `ours` accepts and whose locks
// are free: no running program uses them. Each is removed while this
// process holds its lock, so a program that is just making it (and waits
// for the lock) sees that it is gone. Links and files are left alone.
// Returns the folders removed; kept, when given, gets those whose lock was
// free but that could not be removed whole, each with the system's reason.
std::vector<std::filesystem::path> RemoveUnlockedFolders(
    const std::filesystem::path& parent, const std::function<bool(const std::string&)>& ours,
    std::vector<std::pair<std::filesystem::path, std::string>>* kept = nullptr);

class TWorkFolder {
public:
    // Creates the product folder (when missing) and a new unique folder in
    // it, locked while the object lives. When either cannot be made, prints
    // "cannot create sessionnamefolder error:" with the system's error text
    // on standard output and throws std::runtime_error carrying that text.
    TWorkFolder();
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Path of a file inside the folder.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

    // The folder under which the unique folders are made (not created here).
    static std::filesystem::path ProductFolder();
    // Removes the work folders in the product folder that programs which
    // could not clean up left there (killed while working, or while
    // removing them): those whose locks are free. Each one removed is told
    // on the console.
    static void RemoveLeftFolders();

private:
    std::filesystem::path path_;
    int lock_ = -1;  // the open folder, holding its lock
};

#endif
