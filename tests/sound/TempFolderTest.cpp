// The temporary song files live in a per-user folder that nobody else can enter.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "sound/TempFolder.h"
#include "tests/sound/SoundTestSupport.h"

namespace soundtest {
namespace {

namespace fs = std::filesystem;

std::string OwnName() {
    return "zoronline-" + std::to_string(geteuid());
}

// lstat looks at the entry itself, so a link is not followed to its target. The mask drops the
// file type and keeps the permission bits: a folder's 040700 comes out as 0700.
mode_t Mode(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class TempFolderTest : public testing::Test {
protected:
    // Member order matters: dir gives tmp and runtime their paths, and those strings must exist
    // before the environment entries take their c_str().
    test::ScopedTempDir dir;
    std::string tmp = dir.Path() + "/tmp";
    std::string runtime = dir.Path() + "/runtime";
    ScopedEnv tmpEnv{"TMPDIR", tmp.c_str()};
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", nullptr};

    // Only tmp is made; runtime stays a bare path until a test creates it.
    void SetUp() override { fs::create_directory(tmp); }
};

TEST_F(TempFolderTest, MadePrivateUnderTheRuntimeFolderOnlyWhenThatIsPrivate) {
    EXPECT_EQ(PrivateTempFolder(), tmp + "/" + OwnName());
    EXPECT_EQ(Mode(tmp + "/" + OwnName()), 0700u);

    fs::create_directory(runtime);
    ScopedEnv set("XDG_RUNTIME_DIR", runtime.c_str());
    // chmod sets the exact bits, whereas a new folder's mode depends on the umask. The same folder
    // is passed over at 0755 and chosen at 0700.
    chmod(runtime.c_str(), 0755);
    EXPECT_EQ(PrivateTempFolder(), tmp + "/" + OwnName());
    chmod(runtime.c_str(), 0700);
    EXPECT_EQ(PrivateTempFolder(), runtime + "/" + OwnName());
    EXPECT_EQ(Mode(runtime + "/" + OwnName()), 0700u);
}

TEST_F(TempFolderTest, WhatStandsAtTheNameIsUsedOnlyWhenItIsOurFolder) {
    const std::string folder = tmp + "/" + OwnName();
    // Ours but open to others: closed and used.
    fs::create_directory(folder);
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(PrivateTempFolder(), folder);
    EXPECT_EQ(Mode(folder), 0700u);
    fs::remove(folder);

    // A link to a folder, or a file: refused.
    fs::create_directory(dir.Path() + "/elsewhere");
    fs::create_directory_symlink(dir.Path() + "/elsewhere", folder);
    EXPECT_EQ(PrivateTempFolder(), "");
    // Removes the link, not the folder it points to, which frees the name for the next case.
    fs::remove(folder);
    WriteBytes(folder, {1});
    EXPECT_EQ(PrivateTempFolder(), "");
    fs::remove(folder);

    // Someone else's folder: refused (only root can set one up here).
    if (geteuid() == 0) {
        fs::create_directory(folder);
        // Any owner other than the running user would do. If the change fails the folder is still
        // our own, so the test ends here.
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        // With mode 0700 the owner is the only thing left to refuse.
        chmod(folder.c_str(), 0700);
        EXPECT_EQ(PrivateTempFolder(), "");
        EXPECT_EQ(Mode(folder), 0700u);
    }
}

TEST_F(TempFolderTest, ThePlayersTemporarySongsAreThereAndDeletedAtExit) {
    const std::string folder = tmp + "/" + OwnName();
    std::vector<std::string> paths;
    {
        // The player's life ends with this block, which triggers the deletion; paths is declared
        // outside so the names can still be checked.
        CSysMusic music;
        for (int i = 0; i < CSysMusic::kTempFileCount; ++i) {
            paths.push_back(music.GetTempPath(i));
            EXPECT_EQ(fs::path(paths.back()).parent_path(), fs::path(folder));
            WriteBytes(paths.back(), {1});
        }
        WriteBytes(folder + "/other", {2});
    }
    // Comparing whole vectors fixes the number of paths as well as their order by index.
    EXPECT_EQ(paths, (std::vector<std::string>{folder + "/gamemusic.ogg", folder + "/bgmusic.ogg",
                                               folder + "/expmusic.ogg"}));
    for (const std::string& path : paths) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    EXPECT_TRUE(fs::exists(folder + "/other"));

    // Without a private folder there are no paths, and nothing is deleted.
    fs::remove_all(folder);
    WriteBytes(folder, {3});
    CSysMusic music;
    EXPECT_EQ(music.GetTempPath(CSysMusic::TEMP_GAME_MUSIC), "");
}

} // namespace
} // namespace soundtest
