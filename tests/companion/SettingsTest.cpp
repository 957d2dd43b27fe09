// ZazevavConfig.dat, the command line and the server configuration's download.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "companion/CompanionConfig.h"
#include "companion/ZazevavApp.h"
#include "system/Settings.h"
#include "tests/companion/CoreFixture.h"

namespace {

using comptest::FakeFrame;

// Checks three ways settings reach the companion: the six-byte config file through CDancerCore,
// the arguments through ParseCompanionCommandLine, and the server's configuration through
// CClientConfig, which joins 2072 messages and then saves them. The files have relative names, so
// the tests that touch them open a ScopedTempDir before anything is read or written. Expected and
// prepared file contents are spelled out with Bytes, and messages are built with Chunk.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s.push_back(static_cast<char>(v));
    }
    return s;
}

// Each row starts a fresh core on one state of the file. Byte 2 is the size index, 3 the volume
// and 4 topmost, and a byte the file lacks keeps its default: {0, 0, 0} gives size 0 from the
// file, but volume 30 and topmost 1.
TEST(CompanionSettings, ZazevavConfigDatIsReadWrittenAndDefaulted) {
    struct Case {
        const char* what;
        bool exists;
        std::string file;
        int sizeIndex;
        int volume;
        int topmost;
        // Only a missing file is written during loading. A volume of 200 is limited to 100 in
        // memory while the byte on disk stays 200.
        std::string after; // the file once loaded, empty: as it was
    };
    const Case cases[] = {
        {"missing: created", false, "", 2, 30, 1, Bytes({1, 1, 2, 30, 1, 1})},
        {"short: defaults for the rest", true, Bytes({0, 0, 0}), 0, 30, 1, ""},
        {"byte 4 = 2 is on", true, Bytes({1, 0, 1, 50, 2, 0}), 1, 50, 1, ""},
        {"nine bytes: the first six", true, Bytes({0, 1, 0, 10, 0, 1, 7, 7, 7}), 0, 10, 0, ""},
        {"volume 200: 100", true, Bytes({1, 1, 2, 200, 1, 1}), 2, 100, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedTempDir dir;
        if (c.exists) {
            // The stream is a temporary, so it is closed and flushed at the end of this statement,
            // before the core reads the file.
            std::ofstream(CDancerCore::kConfigFileName, std::ios::binary) << c.file;
        }
        FakeFrame frame;
        CDancerCore core(&frame);
        core.StartCore();
        EXPECT_EQ(core.GetSizeIndex(), c.sizeIndex);
        EXPECT_EQ(core.GetVolume(), c.volume);
        EXPECT_EQ(core.GetTopmost(), c.topmost);
        EXPECT_EQ(dir.Read(CDancerCore::kConfigFileName), c.after.empty() ? c.file : c.after);
        // Loading raises the size change, never the topmost change.
        EXPECT_EQ(core.Tick(), CDancerCore::kLoginWanted);
        // A tick returns one event, so the order of these calls matters: the login request comes
        // first, then the size change, then nothing. A file that had to be created raises no size
        // change.
        EXPECT_EQ(core.Tick(), c.exists ? CDancerCore::kSizeChanged : CDancerCore::kNoEvent);
        EXPECT_EQ(core.Tick(), CDancerCore::kNoEvent);
        core.Shutdown();
    }
}

TEST(CompanionSettings, SavingWritesTheWorkingCopiesAndAnUnwritableFileKeepsThem) {
    test::ScopedTempDir dir;
    FakeFrame frame;
    CDancerCore core(&frame);
    core.StartCore();
    core.SetSizeIndex(0);
    core.SetVolume(77);
    core.SetTopmost(0);
    core.SetNoticeEnabled(0);
    core.SaveConfig();
    // Bytes 0 and 1 were not set here and keep the 1 they have in a newly created file.
    EXPECT_EQ(dir.Read(CDancerCore::kConfigFileName), Bytes({1, 1, 0, 77, 0, 0}));
    // Kept: a reset sets the volume to 30 over a saved one.
    core.ResetConnection();
    EXPECT_EQ(core.GetVolume(), 30);
    // A file that cannot be written (a folder of that name): the values stay in memory.
    std::remove(CDancerCore::kConfigFileName);
    std::filesystem::create_directory(CDancerCore::kConfigFileName);
    core.SetVolume(12);
    core.SaveConfig();
    EXPECT_EQ(core.GetVolume(), 12);
    EXPECT_TRUE(std::filesystem::is_directory(CDancerCore::kConfigFileName));
    core.Shutdown();
}

TEST(CompanionSettings, TheCommandLine) {
    zor::LoadSettings("/nonexistent/settings.ini");
    struct Case {
        std::vector<const char*> args;
        bool ok;
        std::string host;
        int port;
    };
    // The longest accepted host has 259 characters; 260 is refused. Both strings must outlive the
    // table, which holds only their c_str pointers.
    const std::string longHost(259, 'h');
    const std::string tooLong(260, 'h');
    const Case cases[] = {
        {{"Zazevav"}, true, "127.0.0.1", 15010},
        {{"Zazevav", "example.org"}, true, "example.org", 15010},
        {{"Zazevav", "10.1.2.3", "4000"}, true, "10.1.2.3", 4000},
        {{"Zazevav", "h", "1"}, true, "h", 1},
        {{"Zazevav", "h", "65535"}, true, "h", 65535},
        {{"Zazevav", longHost.c_str()}, true, longHost, 15010},
        {{"Zazevav", tooLong.c_str()}, false, "", 0},
        {{"Zazevav", "h", "0"}, false, "", 0},
        {{"Zazevav", "h", "65536"}, false, "", 0},
        {{"Zazevav", "h", "12x"}, false, "", 0},
        {{"Zazevav", "h", "1", "2"}, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "none");
        CompanionCommandLine line;
        std::string error;
        // The count includes the program's name, so at most three arguments pass. The port must be
        // a number from 1 to 65535 with nothing after it, which is why 12x fails.
        EXPECT_EQ(ParseCompanionCommandLine(static_cast<int>(c.args.size()), c.args.data(), line,
                                            error),
                  c.ok);
        if (c.ok) {
            EXPECT_EQ(line.host, c.host);
            EXPECT_EQ(line.port, c.port);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// Builds one 2072 message: flag, total, size, then size bytes of fill. A negative total leaves
// that field out; the parameter is 64 bits wide so that -1 stays distinct from every 32-bit total.
CMsg Chunk(uint32_t flag, int64_t total, uint32_t size, uint8_t fill) {
    CMsg msg;
    msg.ID(2072) << flag;
    if (total >= 0) {
        msg << static_cast<uint32_t>(total);
    }
    msg << size;
    const std::vector<uint8_t> bytes(size, fill);
    msg.WriteData(bytes.data(), bytes.size());
    return msg;
}

TEST(CompanionSettings, TheServerConfigurationIsAssembledOrDroppedWhole) {
    using Result = zaz::CClientConfig::Chunk;
    struct Case {
        const char* what;
        std::vector<CMsg> chunks;
        Result last;
        std::string file; // serverconfig.dat afterwards
    };
    const std::string old = "old";
    // In these rows flag 2 opens a set and carries the total, and flag 1 closes it. With 3 + 2
    // bytes sent, a total of 5 fits, 4 is overrun and 9 is not reached. Anything but an exact fit
    // leaves the old file in place.
    const Case cases[] = {
        {"nothing new", {Chunk(0, -1, 0, 0)}, Result::Nothing, old},
        {"two chunks", {Chunk(2, 5, 3, 'a'), Chunk(1, -1, 2, 'b')}, Result::Last, "aaabb"},
        {"a chunk past the total", {Chunk(2, 4, 3, 'a'), Chunk(1, -1, 2, 'b')}, Result::Dropped, old},
        {"a last chunk short of it", {Chunk(2, 9, 3, 'a'), Chunk(1, -1, 2, 'b')}, Result::Dropped, old},
        {"a total above 1 MiB", {Chunk(2, 1024 * 1024 + 1, 3, 'a'), Chunk(1, -1, 2, 'b')},
         Result::Dropped, old},
        {"a size past the message", {Chunk(1, 5, 0, 'a')}, Result::Dropped, old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedTempDir dir;
        std::ofstream("serverconfig.dat", std::ios::binary) << old;
        zaz::CClientConfig config;
        std::vector<CMsg> chunks = c.chunks;
        if (std::string(c.what) == "a size past the message") {
            CMsg cut;
            // Chunk writes as many bytes as its size says, so this message is put together by
            // hand: it announces five bytes and ends before that many follow.
            cut.ID(2072) << uint32_t{1} << uint32_t{5} << uint32_t{5};
            chunks = {cut};
        }
        Result result = Result::Nothing;
        for (CMsg& m : chunks) {
            uint32_t flag = 0;
            // Only the result for the final chunk is kept, so a set refused at its first chunk
            // must still answer Dropped at its last.
            result = config.AddServerConfigChunk(m, &flag);
        }
        EXPECT_EQ(result, c.last);
        if (result == Result::Last) {
            EXPECT_TRUE(config.SaveServerConfig());
        }
        EXPECT_EQ(dir.Read("serverconfig.dat"), c.file);
        // No partial file may remain, whether the set was saved or dropped.
        EXPECT_FALSE(dir.Exists("serverconfig.dat.part"));
    }
}

TEST(CompanionSettings, ABrokenServerConfigReadsAsVersionMinusOneAndTheServersCopyReplacesIt) {
    test::ScopedTempDir dir;
    // The length is given because the text contains zero bytes; without it the string would end
    // after the first byte. Four bytes and the eight of "garbage!" make 12.
    std::ofstream("serverconfig.dat", std::ios::binary) << std::string("\x05\x00\x00\x00garbage!", 12);
    zaz::CClientConfig config;
    config.LoadServerConfig();
    EXPECT_EQ(config.GetServerConfigVersion(), -1);
    world::CompanionOffer offer;
    offer.configVersion = 2;
    offer.configSize = 2500;
    offer.chunk = 1000;
    // 0xFFFFFFFF is the version -1 as an unsigned number, the value just read from the broken
    // file. 2500 bytes in pieces of 1000 make three chunks: 1000, 1000 and 500.
    const std::vector<CMsg> chunks = world::ServerConfigChunks(offer, 0xFFFFFFFFu);
    ASSERT_EQ(chunks.size(), 3u);
    zaz::CClientConfig::Chunk result = zaz::CClientConfig::Chunk::Nothing;
    for (CMsg m : chunks) {
        uint32_t flag = 0;
        result = config.AddServerConfigChunk(m, &flag);
    }
    ASSERT_EQ(result, zaz::CClientConfig::Chunk::Last);
    ASSERT_TRUE(config.SaveServerConfig());
    const std::vector<uint8_t> offered = world::OfferedServerConfig(offer);
    EXPECT_EQ(dir.Read("serverconfig.dat"), std::string(offered.begin(), offered.end()));
}

} // namespace
