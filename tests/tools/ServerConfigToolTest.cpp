/*
 * Runs the built zorcfg as a child process and checks its exit code, its standard error and the
 * files it writes. Each test opens a ScopedTempDir first, and the bare file names given to
 * WriteText, to the tool and to the client's loader all resolve there. RunTool returns only after
 * the child has ended, so its files can be read at once. Output is compared as raw bytes or loaded
 * through CClientConfig, which holds the tool's writer to the client's reader.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "note/SongMgr.h"
#include "system/ClientConfig.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

using Ids = std::vector<uint32_t>;
using Bytes = std::vector<uint8_t>;

// Runs the built zorcfg in the current folder; its standard error goes to "stderr.txt".
int RunTool(std::vector<std::string> args) {
    const char* binaryDir = std::getenv("ZOR_BINARY_DIR");
    if (!binaryDir) {
        ADD_FAILURE() << "ZOR_BINARY_DIR is not set";
        // -1 lies outside the 0-255 of a real exit status, so no expected code can match it.
        return -1;
    }
    const std::string path = std::string(binaryDir) + "/bin/zorcfg";
    if (access(path.c_str(), X_OK) != 0) {
        ADD_FAILURE() << path << " is missing: build the zorcfg target";
        return -1;
    }
    args.insert(args.begin(), path);
    // argv points into the strings of args, so args must not change between this loop and the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The redirect happens in the child, so the test's own standard error is untouched. O_TRUNC
    // means stderr.txt holds the last run only.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "stderr.txt",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno.
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "spawn failed: " << rc;
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, so a crash never passes for an expected failure code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteText(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool starts.
    std::ofstream(name) << text;
}

Bytes ReadBytes(const test::ScopedTempDir& dir, const std::string& name) {
    const std::string text = dir.Read(name);
    return Bytes(text.begin(), text.end());
}

SongRecord Record(uint32_t id, uint32_t device) {
    SongRecord r;
    r.bytes[0] = 'v';
    r.SetSongId(id);
    r.SetDevice(device);
    return r;
}

TEST(ServerConfigTool, WritesAFileTheClientReads) {
    test::ScopedTempDir dir;
    // The two header1 lines add up to {1, 2, 4}; numbers may be decimal or hex, and # starts a
    // comment even after a pair.
    WriteText("source.txt", "# a small configuration\n"
                            "version 0x12\n"
                            "header1 1 2\n"
                            "header2 3\n"
                            "header1 4\n"
                            "group 0\n"
                            "e 4 0x00010001   # song 5 into lists A and C\n"
                            "f 9 9\n"
                            "group 2 flags 1 0 1\n"
                            "e 3 0\n"
                            "e 7 0x1000000\n"
                            "f 2 0x100\n"
                            "f 8 1\n");
    ASSERT_EQ(RunTool({"serverconfig", "source.txt", "serverconfig.dat"}), 0)
        << dir.Read("stderr.txt");
    const Bytes file = ReadBytes(dir, "serverconfig.dat");
    // Must stop the test here: with fewer than 4 bytes the unsigned subtraction would wrap and
    // begin() + 4 would run past the end.
    ASSERT_GE(file.size(), 4u);
    // After the 4-byte little-endian version, which stays readable, the body comes in whole 8-byte
    // blocks.
    EXPECT_EQ((file.size() - 4) % 8, 0u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0x12, 0, 0, 0}));

    CSongMgr songs;
    // The records must be in place before LoadServerConfig, since loading sets list flags on them.
    // Index 1 is id 10005, which song 5 of the source reaches; index 2, id 6, stays unflagged.
    songs.AllRecords() = {Record(5, 1), Record(10005, 0), Record(6, 1)};
    songs.MoveUpRecords() = {Record(4, 0), Record(8, 0)};
    CClientConfig config;
    config.LoadServerConfig();
    EXPECT_EQ(config.GetServerConfigVersion(), 0x12);
    EXPECT_EQ(config.GetHeaderList1(), (Ids{1, 2, 4}));
    EXPECT_EQ(config.GetHeaderList2(), (Ids{3}));
    EXPECT_EQ(config.GetGroup0List(), (Ids{4}));
    EXPECT_EQ(songs.AllRecords()[1].GetListFlag(0), 1);
    EXPECT_EQ(songs.AllRecords()[1].GetListFlag(2), 1);
    EXPECT_EQ(songs.AllRecords()[2].GetListFlag(0), 0);
    EXPECT_EQ(songs.GetCountA(1), 1u);
    EXPECT_EQ(songs.GetCountC(0), 1u);
    // The index is one below the group number: group 2 is read at 1, and group 1, absent from the
    // source, is the empty entry at 0.
    const ServerModeLists& mode2 = config.GetModeLists(1);
    EXPECT_TRUE(mode2.flags[0]);
    EXPECT_FALSE(mode2.flags[1]);
    EXPECT_TRUE(mode2.flags[2]);
    // "e 3 0" shows up in both a and e, "e 7 0x1000000" in both b and f, while the f pairs land
    // once each, 2 in c and 8 in d.
    EXPECT_EQ(mode2.a, (Ids{3}));
    EXPECT_EQ(mode2.b, (Ids{7}));
    EXPECT_EQ(mode2.c, (Ids{2}));
    EXPECT_EQ(mode2.d, (Ids{8}));
    EXPECT_EQ(mode2.e, (Ids{3}));
    EXPECT_EQ(mode2.f, (Ids{7}));
    EXPECT_TRUE(config.GetModeLists(0).a.empty());
}

TEST(ServerConfigTool, PlainBodyFollowsTheLayout) {
    test::ScopedTempDir dir;
    WriteText("source.txt", "version 2\ngroup 3 flags 1 2 3\ne 5 6\n");
    ASSERT_EQ(RunTool({"serverconfig", "--plain", "source.txt", "plain.dat"}), 0);
    Bytes want = {2, 0, 0, 0, /* body */ 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // All seven groups are written even if the source names one. An empty group takes 14 bytes:
    // three 16-bit flags and two 32-bit pair counts. Group 3 adds one 8-byte pair, making 22.
    for (int group = 0; group < 7; ++group) {
        const Bytes empty = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        const Bytes three = {1, 0, 2, 0, 3, 0, 1, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
        const Bytes& g = group == 3 ? three : empty;
        want.insert(want.end(), g.begin(), g.end());
    }
    // The body is padded with zeros to a multiple of 8: 12 + 6 * 14 + 22 = 118 bytes become 120,
    // so the file has 124.
    want.resize(4 + (want.size() - 4 + 7) / 8 * 8, 0);
    EXPECT_EQ(ReadBytes(dir, "plain.dat"), want);
}

TEST(ServerConfigTool, BadInputFailsWithTheLine) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"version\n", "line 1"},
        {"version 1\ne 1 2\n", "line 2: pair before the first group line"},
        {"group 7\n", "line 1"},
        {"group 1 flags 1 2\n", "line 1"},
        {"group 1 flags 1 2 65536\n", "line 1: bad flag"},
        {"group 0\nf 1 0x100000000\n", "line 2"},
        {"header1 1 -2\n", "line 1: bad number"},
        {"\n\nsongs 1\n", "line 3: unknown keyword"},
    };
    for (const auto& c : cases) {
        test::ScopedTempDir dir;
        WriteText("source.txt", c.source);
        EXPECT_EQ(RunTool({"serverconfig", "source.txt", "out.dat"}), 1) << c.source;
        EXPECT_NE(dir.Read("stderr.txt").find(c.message), std::string::npos)
            << c.source << " -> " << dir.Read("stderr.txt");
        EXPECT_FALSE(dir.Exists("out.dat")) << c.source;
    }
}

TEST(ServerConfigTool, KeyComesFromTheSettingsAndIsNeverPrinted) {
    test::ScopedTempDir dir;
    WriteText("source.txt", "version 1\n");
    WriteText("short.ini", "serverconfig_key = 0011223344\n");
    EXPECT_EQ(RunTool({"serverconfig", "--settings", "short.ini", "source.txt", "a.dat"}), 1);
    // Checked before the next RunTool, which would truncate stderr.txt.
    EXPECT_EQ(dir.Read("stderr.txt").find("0011223344"), std::string::npos);
    WriteText("other.ini", "serverconfig_key = 0102030405060708\n");
    ASSERT_EQ(RunTool({"serverconfig", "--settings", "other.ini", "source.txt", "b.dat"}), 0);
    ASSERT_EQ(RunTool({"serverconfig", "source.txt", "c.dat"}), 0);
    // Same source, different settings: differing bytes show that the configured key reaches the
    // output.
    EXPECT_NE(ReadBytes(dir, "b.dat"), ReadBytes(dir, "c.dat"));
}

TEST(ConfigDatTool, WritesTheGivenBytes) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        Bytes file;
    };
    // Exit 2 stands for an unknown command or a wrong number of values (two or three are
    // accepted), exit 1 for a value that is no number or exceeds a byte.
    const Case cases[] = {
        {{"configdat", "config.dat", "0", "0", "1"}, 0, {0, 0, 1}},
        {{"configdat", "config.dat", "1", "0"}, 0, {1, 0}},
        {{"configdat", "config.dat", "1"}, 2, {}},
        {{"configdat", "config.dat", "1", "0", "1", "1"}, 2, {}},
        {{"configdat", "config.dat", "1", "x"}, 1, {}},
        {{"configdat", "config.dat", "256", "0"}, 1, {}},
        {{"unknown"}, 2, {}},
    };
    for (const auto& c : cases) {
        test::ScopedTempDir dir;
        EXPECT_EQ(RunTool(c.args), c.exit) << c.args.size();
        if (c.exit == 0) {
            EXPECT_EQ(ReadBytes(dir, "config.dat"), c.file);
            CClientConfig config; // reads what the tool wrote
            EXPECT_EQ(config.fullScreen, c.file[0]);
            // Both good files expect 1, though the second has just two bytes, so the field must
            // not need a third byte.
            EXPECT_EQ(config.levelUpHelp, 1);
        } else {
            EXPECT_FALSE(dir.Exists("config.dat"));
        }
    }
}

} // namespace
