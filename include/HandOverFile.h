#ifndef ORVEX_HANDOVERFILE_H
#define ORVEX_HANDOVERFILE_H

// The project file that a desktop dialog writes for the main window to load
// ("Temporary.txt"). It lives alone in a private folder made with mkdtemp
// under the system's temporary folder (TMPDIR when set), so that it neither
// needs a writable working directory nor overwrites a user's file, and two
// running programs never share it. The folder and its contents are removed
// when the object ends: the main window keeps the object until it has loaded
// the file.

#include <string>

class HandOverFile {
public:
    // Creates the private folder; Valid() tells whether that worked, Error()
    // says why not.
    HandOverFile();
    ~HandOverFile();
    HandOverFile(const HandOverFile&) = delete;
    HandOverFile& operator=(const HandOverFile&) = delete;

    bool Valid() const { return !folder_.empty(); }
    const std::string& Error() const { return error_; }
    // The private folder and the file in it ("" when the folder is missing).
    const std::string& Folder() const { return folder_; }
    const std::string& Path() const { return path_; }
    // Removes the folder now (also done by the destructor).
    void Remove();

    // True when the file holds a closing tag line "</TAG>" for every tag:
    // the check that each writer appended its section whole.
    static bool HasSections(const std::string& path, std::initializer_list<const char*> tags);

private:
    std::string folder_;
    std::string path_;
    std::string error_;
};

#endif
