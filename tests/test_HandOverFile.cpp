/*
 * Tests HandOverFile. Each object makes its own owner-only folder under the temporary base that
 * ScopedTmpDir sets, holding a Temporary.txt, and deletes that folder with its contents on Remove
 * or on destruction. HasSections reports whether a file closes every listed tag.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "HandOverFile.h"
#include "ScopedTmpDir.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(HandOverFile, PrivateFolderPerObjectRemovedWithItsContents) {
    TestTempDir base;
    // Points the temporary base at base, so the folders can be found and counted.
    ScopedTmpDir tmp(base.Path());
    std::string folder;
    {
        HandOverFile a, b;
        ASSERT_TRUE(a.Valid()) << a.Error();
        ASSERT_TRUE(b.Valid()) << b.Error();
        EXPECT_NE(a.Folder(), b.Folder());
        EXPECT_EQ(fs::path(base.Path()), fs::path(a.Folder()).parent_path());
        EXPECT_EQ(fs::path(a.Folder()) / "Temporary.txt", fs::path(a.Path()));
        struct stat st;
        ASSERT_EQ(0, stat(a.Folder().c_str(), &st));
        EXPECT_EQ(0700u, st.st_mode & 0777u);
        folder = a.Folder();
        FILE* f = fopen(a.Path().c_str(), "wt");
        ASSERT_NE(nullptr, f);
        fputs("x\n", f);
        fclose(f);
        b.Remove();
        EXPECT_FALSE(b.Valid());
        EXPECT_EQ("", b.Path());
    }
    // The destructor removed a's folder even though a file was written in it; the empty base shows
    // b's folder went too.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::is_empty(base.Path()));
}

TEST(HandOverFile, SectionsAreCompleteOnlyWithTheirClosingTags) {
    TestTempDir dir;
    struct Case {
        const char* text;
        bool complete;
    } cases[] = {
        {"<A>\nx\n</A>\n<B>\n</B>\n", true},
        {"<A>\r\n</A>\r\n<B>\r\n</B>\r\n", true},
        {"<A>\nx\n</A>\n<B>\n", false},
        {"<A>\n</A> \n<B>\n</B>", false},
        {"", false},
    };
    // The fourth case is refused, with a space after </A> and no newline after </B>; the CR LF
    // ends in the second case are accepted.
    for (const Case& c : cases) {
        std::string path = dir.File("t.txt", c.text);
        if (!*c.text) path = dir.File("empty.txt");
        EXPECT_EQ(c.complete, HandOverFile::HasSections(path, {"A", "B"})) << c.text;
    }
    EXPECT_FALSE(HandOverFile::HasSections(dir.Path() + "/missing.txt", {"A"}));
}

}  // namespace
