#ifndef ORVEX_TEST_TESTTEMPDIR_H
#define ORVEX_TEST_TESTTEMPDIR_H

#include <string>

// A fresh folder (mkdtemp) removed with its contents when the object ends.
class TestTempDir {
public:
    TestTempDir();
    ~TestTempDir();
    TestTempDir(const TestTempDir&) = delete;
    TestTempDir& operator=(const TestTempDir&) = delete;
    const std::string& Path() const { return path_; }
    // Path of a file in the folder; writes content into it when content is not empty.
    std::string File(const std::string& name, const std::string& content = "") const;
    // Whole content of a file ("" when it cannot be read).
    static std::string Read(const std::string& path);

private:
    std::string path_;
};

#endif
