/*
 * Exercises a named lock that tells a program whether another copy already holds it. Create
 * returns whether the call itself worked and reports through existed whether a holder was found,
 * so a taken lock is still a success. The tests cover holders in one process, a holder in a forked
 * child, and the choice of folder for the lock file. The fixture points XDG_RUNTIME_DIR at a
 * private folder, which keeps these names apart from locks of a running program.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "OsTestEnv.h"
#include "platform/os/Os.h"

namespace {

using plat::CInstanceMutex;

class InstanceMutexTest : public testing::Test {
protected:
    TempFolder m_dir;
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.Path().c_str()};
};

TEST_F(InstanceMutexTest, SecondHolderSeesTheFirst) {
    CInstanceMutex first;
    // Set to the opposite of what is expected, so a Create that leaves it untouched fails the
    // test.
    bool existed = true;
    ASSERT_TRUE(first.Create("ZorOnline", existed));
    EXPECT_FALSE(existed);
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() + "/ZorOnline.lock"));

    CInstanceMutex second;
    ASSERT_TRUE(second.Create("ZorOnline", existed));
    EXPECT_TRUE(existed);
    // The copy that found it taken holds nothing, so releasing it frees nothing.
    second.Release();
    CInstanceMutex third;
    ASSERT_TRUE(third.Create("ZorOnline", existed));
    EXPECT_TRUE(existed);

    first.Release();
    // The same object may try again after finding the lock taken.
    ASSERT_TRUE(third.Create("ZorOnline", existed));
    EXPECT_FALSE(existed);
}

TEST_F(InstanceMutexTest, OtherNamesDoNotConflict) {
    CInstanceMutex a;
    CInstanceMutex b;
    bool existed = true;
    ASSERT_TRUE(a.Create("ZorOnline", existed));
    ASSERT_TRUE(b.Create("Zazevav", existed));
    EXPECT_FALSE(existed);
}

TEST_F(InstanceMutexTest, HeldByAnotherProcess) {
    // toParent carries the child's report that it has the lock and toChild the word to let go.
    // Without them the parent could look too early or the child end too soon.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CInstanceMutex held;
        bool existed = true;
        const char ok = held.Create("ZorOnline", existed) && !existed ? 'y' : 'n';
        (void)!write(toParent[1], &ok, 1);
        char go = 0;
        (void)!read(toChild[0], &go, 1); // hold it until the parent has looked
        // _exit runs no destructors, so held is not released by its own code but by the end of the
        // process.
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(toParent[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    CInstanceMutex mine;
    bool existed = false;
    EXPECT_TRUE(mine.Create("ZorOnline", existed));
    EXPECT_TRUE(existed);

    // The lock dies with its holder.
    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    // Waiting for the child's end comes before the next Create, which would otherwise race with
    // the dying holder.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(mine.Create("ZorOnline", existed));
    EXPECT_FALSE(existed);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) {
        close(fd);
    }
}

TEST(InstanceMutexFolder, FallsBackToTmpWithoutRuntimeFolder) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    // /tmp is shared by the whole machine; the process id keeps parallel runs off each other's
    // file.
    const std::string name = "zor-test-" + std::to_string(getpid());
    const std::string path = "/tmp/" + name + ".lock";
    {
        CInstanceMutex m;
        bool existed = true;
        ASSERT_TRUE(m.Create(name.c_str(), existed));
        EXPECT_FALSE(existed);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    std::filesystem::remove(path);
}

TEST(InstanceMutexFolder, MissingFolderIsAFailure) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent-zor-folder");
    CInstanceMutex m;
    bool existed = true;
    EXPECT_FALSE(m.Create("ZorOnline", existed));
    // A failed Create also clears existed, so a failure cannot be mistaken for another running
    // copy.
    EXPECT_FALSE(existed);
}

} // namespace
