#ifndef ORVEX_TEST_FOLDERSTATE_H
#define ORVEX_TEST_FOLDERSTATE_H

#include <sys/types.h>

#include <map>
#include <string>

// Every entry of a folder and what it holds: a file's name maps to its
// content, a sub-folder's name (with "/" after it) to "". Compared before and
// after an operation that must leave the folder as it was.
std::map<std::string, std::string> FolderSnapshot(const std::string& folder);

// While alive, the calling thread cannot write into the folder, also when the
// tests run as root: the folder allows reading and searching only, and a root
// thread takes the file-system identity of an ordinary user (setfsuid), which
// drops its power to override permission bits. The folder gets its old
// permissions and the thread its identity back at the end.
class ScopedReadOnlyFolder {
public:
    explicit ScopedReadOnlyFolder(const std::string& folder);
    ~ScopedReadOnlyFolder();
    ScopedReadOnlyFolder(const ScopedReadOnlyFolder&) = delete;
    ScopedReadOnlyFolder& operator=(const ScopedReadOnlyFolder&) = delete;

private:
    std::string folder_;
    mode_t mode_ = 0700;
    int fsuid_ = -1;  // the identity to give back; -1 when none was taken
};

#endif
