/*
 * Checks folder listing, readability and file removal against real files in a temporary directory
 * made for each test. The relative names work because that directory is the current one while the
 * test runs. Each test builds its tree first and then compares the listing as one string or
 * vector, so order and content are checked together.
 */
#include "platform/fs/Folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Folders end in a slash, so one string shows names, kinds and order.
std::string Names(const std::vector<plat::FolderEntry>& entries) {
    std::string out;
    for (const plat::FolderEntry& e : entries) {
        out += e.name + (e.folder ? "/ " : " ");
    }
    return out;
}

TEST(FolderList, FoldersFirstSortedLinksFollowedDanglingLeftOut) {
    test::ScopedTempDir dir;
    fs::create_directories("top/b");
    fs::create_directories("top/A");
    std::ofstream("top/z.gn") << "x";
    std::ofstream("top/c.GN") << "x";
    // A link's target is relative to the folder holding the link, so this one leads to top/b and
    // is listed as a folder.
    fs::create_symlink("b", "top/linkdir");
    fs::create_symlink("missing", "top/dangling");
    std::vector<plat::FolderEntry> entries;
    ASSERT_TRUE(plat::ListFolder("top", entries));
    EXPECT_EQ(Names(entries), "A/ b/ linkdir/ c.GN z.gn ");
    ASSERT_TRUE(plat::ListFolder(dir.Path() + "/top/", entries)) << "absolute, trailing '/'";
    // Still five: a second listing replaces the entries and does not add to them.
    EXPECT_EQ(entries.size(), 5u);
    EXPECT_FALSE(plat::ListFolder("nothing", entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(plat::ListFolder("top/z.gn", entries)) << "a file is no folder";
    EXPECT_EQ(plat::CurrentFolder(), fs::current_path().string());
}

TEST(FolderList, AnUnreadableFolderIsNotReadable) {
    test::ScopedTempDir dir;
    fs::create_directories("shut");
    ::chmod("shut", 0);
    std::vector<plat::FolderEntry> entries;
    if (::geteuid() != 0) { // root reads it all the same
        EXPECT_FALSE(plat::IsReadableFolder("shut"));
        EXPECT_FALSE(plat::ListFolder("shut", entries));
    }
    EXPECT_TRUE(plat::IsReadableFolder(""));
    EXPECT_FALSE(plat::IsReadableFolder("none"));
    ::chmod("shut", 0700);
}

} // namespace

namespace {

TEST(FolderFiles, SuffixIgnoresAsciiCaseAndRemovalReportsFailure) {
    test::ScopedTempDir dir;
    // A folder whose name ends in the suffix, which must not appear among the files.
    fs::create_directories("Record/sub.rec");
    std::ofstream("Record/b.REC") << "x";
    std::ofstream("Record/a.rec") << "x";
    std::ofstream("Record/c.rec.txt") << "x";
    std::ofstream("Record/\xE5\xBD\x95.rec") << "x"; // a Chinese name comes out in GBK
    std::vector<std::string> names;
    ASSERT_TRUE(plat::ListFilesWithSuffix("record", ".rec", names));
    EXPECT_EQ(names, (std::vector<std::string>{"a.rec", "b.REC", "\xC2\xBC.rec"}));
    EXPECT_TRUE(plat::RemoveFile("record\\a.rec"));
    // The file went with the first call, so the second has nothing to remove.
    EXPECT_FALSE(plat::RemoveFile("record\\a.rec"));
    EXPECT_FALSE(fs::exists("Record/a.rec"));
    EXPECT_FALSE(plat::ListFilesWithSuffix("missing", ".rec", names));
    EXPECT_TRUE(names.empty());
}

} // namespace
