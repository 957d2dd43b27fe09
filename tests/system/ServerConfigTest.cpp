/*
 * Checks how CClientConfig turns serverconfig.dat into lists, mode flags and song flags. Body
 * builds the plain contents, FileImage pads and enciphers them behind a four-byte header, and
 * WriteFile puts the result in the current directory, where LoadServerConfig reads it. Loading
 * also writes into the live song manager, so the fixture fills one with a few songs first. Group 0
 * drives the song flags, while group 1 fills GetModeLists(0). Further tests cover repeated loads,
 * damaged or missing input, and loading from memory with no song manager.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "note/SongMgr.h"
#include "system/ClientConfig.h"
#include "system/Des.h"
#include "system/LogMgr.h"
#include "system/Settings.h"
#include "tests/support/TempDir.h"

namespace {

using Ids = std::vector<uint32_t>;

// A deciphered body, written field by field.
struct Body {
    std::vector<uint8_t> bytes;
    // Writes the low byte first by shifting, so the layout doesn't depend on the host: 0x0201
    // becomes 01 02. Like the other writers it returns the body, so calls chain in file order.
    Body& U16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Body& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    // A 32-bit count comes before the values, so {10, 20} takes 12 bytes and an empty list still
    // takes 4.
    Body& List(const Ids& values) {
        U32(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) {
            U32(v);
        }
        return *this;
    }
    // Three 16-bit fields, then two counted lists of 8-byte pairs. A group with no pairs is
    // therefore 14 bytes long, which the truncation cases below depend on.
    Body& Group(uint16_t f0, uint16_t f1, uint16_t f2,
                const std::vector<std::pair<uint32_t, uint32_t>>& e,
                const std::vector<std::pair<uint32_t, uint32_t>>& f) {
        U16(f0).U16(f1).U16(f2).U32(static_cast<uint32_t>(e.size()));
        for (const auto& [id, value] : e) {
            U32(id).U32(value);
        }
        U32(static_cast<uint32_t>(f.size()));
        for (const auto& [id, value] : f) {
            U32(id).U32(value);
        }
        return *this;
    }
    // Fills a body up to the seven groups that each complete body here has.
    Body& EmptyGroups(int n) {
        for (int i = 0; i < n; ++i) {
            Group(0, 0, 0, {}, {});
        }
        return *this;
    }
};

// The file image: four header bytes, then the body enciphered with the configured key.
std::vector<uint8_t> FileImage(std::vector<uint8_t> body) {
    // The cipher works on 8-byte blocks, so the body is rounded up with zeros: the 186 bytes of
    // FullBody become 192. The parameter is a copy, so the caller's bytes keep their length.
    body.resize((body.size() + 7) / 8 * 8, 0);
    const std::vector<uint8_t> key = zor::GetSettingBytes(zor::kServerConfigKey);
    EXPECT_EQ(key.size(), 8u);
    std::vector<uint8_t> image = {'h', 'e', 'a', 'd'};
    // Only the part after the four header bytes is enciphered; the header stays as plain text.
    image.resize(4 + body.size());
    if (!body.empty()) {
        DesCryptBuffer(image.data() + 4, body.data(), body.size(), key.data(), key.size(), false);
    }
    return image;
}

// Opening the stream truncates an existing file, so a second call replaces the first image. The
// stream closes on return, which means a load that follows sees all the bytes.
void WriteFile(const std::vector<uint8_t>& image) {
    std::ofstream out("serverconfig.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
}

SongRecord Record(uint32_t id, uint32_t device, bool available = true) {
    SongRecord r;
    // The first byte marks whether a record is available: 'v' if it is, 0 if not.
    r.bytes[0] = available ? 'v' : 0;
    r.SetSongId(id);
    r.SetDevice(device);
    return r;
}

Ids Flags(const SongRecord& r) {
    return {r.GetListFlag(0), r.GetListFlag(1), r.GetListFlag(2)};
}

// Song 5 exists as 5, 10005 and 20005; songs 4, 6 and 8 once.
class ServerConfigLoad : public ::testing::Test {
protected:
    // The device numbers matter to the list checks: among the full list's copies of song 5, the
    // records 5 and 20005 are on device 1 and 10005 is on device 0. Songs 4 and 8 are only in the
    // MoveUp and drum lists, in different orders, so the tests can tell whose order a result
    // follows.
    void SetUp() override {
        m_songs.AllRecords() = {Record(5, 1), Record(10005, 0), Record(6, 1), Record(20005, 1)};
        m_songs.KeyboardRecords() = {Record(5, 1), Record(6, 1)};
        m_songs.MatRecords() = {Record(10005, 0)};
        m_songs.MoveUpRecords() = {Record(4, 0), Record(8, 0), Record(20005, 0),
                                   Record(3, 0, false)};
        m_songs.DrumRecords() = {Record(5, 0), Record(8, 0), Record(4, 0)};
    }

    // Version 7, header lists {10, 20} and {30}; group 0 lists song id 4 (song 5); group 1
    // has flags 1, 2, 1 and one pair of each kind per list.
    static Body FullBody() {
        Body body;
        body.U32(7).List({10, 20}).List({30});
        // Ids in the file are one below the song number, so 4 means song 5. The value packs three
        // flags from the low byte up: 0x00030201 gives 1, 2 and 3.
        body.Group(0, 0, 0, {{4, 0x00030201}}, {{9, 9}});
        // The values sit on both sides of a boundary: 5 and 0xFFFFFF go to list a, 0x1000000 and
        // 0xFF000000 to list b. In the second list, 0x100 sends id 2 to c and 1 sends id 8 to d.
        body.Group(1, 2, 1, {{3, 5}, {7, 0x1000000}, {2, 0xFFFFFF}, {4, 0xFF000000}},
                   {{2, 0x100}, {8, 1}});
        body.EmptyGroups(5);
        return body;
    }

    // Declared first, so the directory is set up before the song manager and the config and
    // outlives both.
    test::ScopedTempDir m_dir;
    CSongMgr m_songs;
    CClientConfig m_config;
};

TEST_F(ServerConfigLoad, ReadsVersionListsAndSongFlags) {
    WriteFile(FileImage(FullBody().bytes));
    m_config.LoadServerConfig();

    EXPECT_EQ(m_config.GetServerConfigVersion(), 7);
    EXPECT_EQ(m_config.GetHeaderList1(), (Ids{10, 20}));
    EXPECT_EQ(m_config.GetHeaderList2(), (Ids{30}));
    EXPECT_EQ(m_config.GetGroup0List(), (Ids{4}));

    // Id 4 is song 5 in every list but the drums.
    const Ids set = {1, 2, 3}, clear = {0, 0, 0};
    EXPECT_EQ(Flags(m_songs.AllRecords()[0]), set);
    EXPECT_EQ(Flags(m_songs.AllRecords()[1]), set);
    EXPECT_EQ(Flags(m_songs.AllRecords()[2]), clear);
    EXPECT_EQ(Flags(m_songs.AllRecords()[3]), set);
    EXPECT_EQ(Flags(m_songs.KeyboardRecords()[0]), set);
    EXPECT_EQ(Flags(m_songs.MatRecords()[0]), set);
    EXPECT_EQ(Flags(m_songs.MoveUpRecords()[2]), set);
    EXPECT_EQ(Flags(m_songs.DrumRecords()[0]), clear);
    // The song manager's lists were rebuilt from the new flags.
    EXPECT_EQ(m_songs.GetList(CSongMgr::LIST_A, 1), (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(m_songs.GetList(CSongMgr::LIST_C, 0), (std::vector<int32_t>{4}));
    EXPECT_EQ(m_songs.GetMoveUpList(CSongMgr::LIST_B), (std::vector<int32_t>{4}));

    const ServerModeLists& mode1 = m_config.GetModeLists(0);
    EXPECT_TRUE(mode1.flags[0]);
    EXPECT_FALSE(mode1.flags[1]); // only exactly 1 counts
    EXPECT_TRUE(mode1.flags[2]);
    EXPECT_EQ(mode1.a, (Ids{3, 2}));
    EXPECT_EQ(mode1.b, (Ids{7, 4}));
    EXPECT_EQ(mode1.c, (Ids{2}));
    EXPECT_EQ(mode1.d, (Ids{8}));
    // Available MoveUp songs 4 and 8 (ids 3 and 7), in the MoveUp list's order; the
    // unavailable song 3 (id 2) is left out. Song 20005 is id 4, listed in b.
    EXPECT_EQ(mode1.e, (Ids{3}));
    EXPECT_EQ(mode1.f, (Ids{7, 4}));
    // The drum list is split in the same way: ids found in b go to h, the others to g. Its order
    // is songs 5, 8, 4, so h is {4, 7} although b itself is {7, 4}.
    EXPECT_EQ(mode1.g, (Ids{3}));
    EXPECT_EQ(mode1.h, (Ids{4, 7}));
    for (int k = 1; k < CClientConfig::kModeCount; ++k) {
        EXPECT_TRUE(m_config.GetModeLists(k).a.empty()) << k;
        EXPECT_FALSE(m_config.GetModeLists(k).flags[0]) << k;
    }
}

TEST_F(ServerConfigLoad, ReadsOnceUntilANewCopyIsSaved) {
    WriteFile(FileImage(FullBody().bytes));
    m_config.LoadServerConfig();
    Body second = FullBody();
    // The version is the first field and is stored low byte first, so changing byte 0 is enough.
    second.bytes[0] = 8; // version 8
    WriteFile(FileImage(second.bytes));
    // Header lists that are already filled make this call keep the loaded data, even though the
    // file has changed.
    m_config.LoadServerConfig();
    EXPECT_EQ(m_config.GetServerConfigVersion(), 7);
    EXPECT_EQ(m_config.GetGroup0List(), (Ids{4}));

    // The lobby hands over the downloaded copy.
    m_config.serverConfigBuffer = FileImage(second.bytes);
    // Received and total are both set to the buffer's size, as after a completed download.
    m_config.serverConfigReceived = m_config.serverConfigTotal =
        static_cast<uint32_t>(m_config.serverConfigBuffer.size());
    // Saving empties the buffer and clears the lists and mode flags. The cleared header lists are
    // what let the next load read the file again.
    m_config.SaveServerConfig();
    EXPECT_TRUE(m_config.serverConfigBuffer.empty());
    EXPECT_EQ(m_config.serverConfigReceived, 0u);
    EXPECT_TRUE(m_config.GetHeaderList1().empty());
    EXPECT_TRUE(m_config.GetGroup0List().empty());
    EXPECT_TRUE(m_config.GetModeLists(0).a.empty());
    EXPECT_FALSE(m_config.GetModeLists(0).flags[0]);
    m_config.LoadServerConfig();
    EXPECT_EQ(m_config.GetServerConfigVersion(), 8);
    // One entry, not two: the second read replaces the old lists and doesn't append to them.
    EXPECT_EQ(m_config.GetGroup0List(), (Ids{4}));
    EXPECT_EQ(m_config.GetModeLists(0).a, (Ids{3, 2}));
}

TEST_F(ServerConfigLoad, EmptyHeaderListsAreReadAgainEachTime) {
    Body first;
    // Both header lists are empty, and that is the state the loader takes as not loaded yet, so
    // the second load below reads the new file.
    first.U32(1).List({}).List({}).EmptyGroups(7);
    WriteFile(FileImage(first.bytes));
    m_config.LoadServerConfig();
    EXPECT_EQ(m_config.GetServerConfigVersion(), 1);
    Body second = FullBody();
    WriteFile(FileImage(second.bytes));
    m_config.LoadServerConfig();
    EXPECT_EQ(m_config.GetServerConfigVersion(), 7);
    EXPECT_EQ(m_config.GetGroup0List(), (Ids{4}));
}

// A damaged file stops the reading where the damage is; what came before stays.
TEST_F(ServerConfigLoad, DamageStopsWithAnErrorAndKeepsWhatWasRead) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int version;
        std::size_t group0;
        std::size_t mode1a;
        bool logged;
    };
    Body longCount; // group 1's e-count claims far more pairs than the file holds
    longCount.U32(3).List({1}).List({});
    longCount.Group(0, 0, 0, {{4, 1}}, {});
    // The count is chosen so that its size in bytes, 0x20000000 * 8, wraps to 0 in 32 bits. A
    // check on that product would let it through. One real pair follows, and the expected empty
    // list a shows that it isn't taken either.
    longCount.U16(1).U16(0).U16(0).U32(0x20000000).U32(3).U32(1);
    Body truncated = FullBody();
    // Leaves 146 of 186 bytes. Group 4 starts at byte 144, so groups 0 to 3 are still whole.
    truncated.bytes.resize(truncated.bytes.size() - 40); // ends inside group 4
    Body badList;
    badList.U32(5).U32(0xFFFFFFFF);
    std::vector<uint8_t> unaligned = FileImage(FullBody().bytes);
    // The 189 body bytes left hold 23 whole blocks, or 184 bytes, two short of what the last group
    // needs.
    unaligned.resize(unaligned.size() - 3);
    // Version -1 means that none was read. A bare header is logged as an error, but a file too
    // short for the header is passed over silently.
    const Case cases[] = {
        {"over-long e-count", FileImage(longCount.bytes), 3, 1, 0, true},
        {"truncated body", FileImage(truncated.bytes), 7, 1, 2, true},
        {"over-long header list", FileImage(badList.bytes), 5, 0, 0, true},
        {"header only", {'h', 'e', 'a', 'd'}, -1, 0, 0, true},
        {"body not whole blocks", unaligned, 7, 1, 2, true},
        {"shorter than the header", {'h', 'e'}, -1, 0, 0, false},
        {"empty", {}, -1, 0, 0, false},
    };
    for (const auto& c : cases) {
        // Each case gets its own directory, so the log searched below can't come from an earlier
        // case.
        test::ScopedTempDir dir;
        WriteFile(c.image);
        uint32_t errors = 0;
        CClientConfig config;
        {
            // The log manager lives only in this block. The event count has to be taken before it
            // goes, while the log file is read after it has been destroyed.
            CLogMgr log;
            config.LoadServerConfig();
            errors = log.CurrentSink()->EventCount();
        }
        EXPECT_EQ(config.GetServerConfigVersion(), c.version) << c.name;
        EXPECT_EQ(config.GetGroup0List().size(), c.group0) << c.name;
        EXPECT_EQ(config.GetModeLists(0).a.size(), c.mode1a) << c.name;
        EXPECT_EQ(errors, c.logged ? 1u : 0u) << c.name;
        if (c.logged) {
            const std::string log = dir.Read("DefaultLog.xml");
            EXPECT_NE(log.find("<Function>CClientConfig::LoadServerConfig</Function>"),
                      std::string::npos)
                << c.name;
            EXPECT_NE(log.find("Error"), std::string::npos) << c.name;
        }
    }
}

TEST_F(ServerConfigLoad, OverLongCountKeepsTheModeFlagsAndSongFlagsReadBefore) {
    Body body;
    body.U32(3).List({1}).List({});
    body.Group(0, 0, 0, {{4, 0x010101}}, {});
    // The flags come before the impossible count, so they are already stored when reading stops.
    body.U16(1).U16(1).U16(0).U32(0xFFFFFFFF);
    WriteFile(FileImage(body.bytes));
    m_config.LoadServerConfig();
    EXPECT_TRUE(m_config.GetModeLists(0).flags[1]);
    EXPECT_EQ(Flags(m_songs.AllRecords()[0]), (Ids{1, 1, 1}));
    // Songs 5 and 20005 are the two flagged records on device 1.
    EXPECT_EQ(m_songs.GetCountB(1), 2u); // the lists were rebuilt all the same
}

TEST_F(ServerConfigLoad, MissingFileChangesNothing) {
    m_config.LoadServerConfig();
    EXPECT_EQ(m_config.GetServerConfigVersion(), -1);
    EXPECT_TRUE(m_config.GetHeaderList1().empty());
    EXPECT_EQ(Flags(m_songs.AllRecords()[0]), (Ids{0, 0, 0}));
}

TEST(ServerConfigWithoutSongs, ReadsListsWithoutASongManager) {
    test::ScopedTempDir dir;
    // The lists must load without any song manager, so this is a plain TEST and not part of the
    // fixture, which owns one.
    ASSERT_EQ(g_pSongMgr, nullptr);
    CClientConfig config;
    Body body;
    body.U32(2).List({1}).List({2}).Group(0, 0, 0, {{4, 1}}, {}).Group(1, 0, 0, {{3, 0}}, {});
    body.EmptyGroups(5);
    const auto image = FileImage(body.bytes);
    config.LoadServerConfigFromMemory(image.data(), image.size());
    EXPECT_EQ(config.GetGroup0List(), (Ids{4}));
    EXPECT_EQ(config.GetModeLists(0).a, (Ids{3}));
    // List e is drawn from the MoveUp songs, so it stays empty here.
    EXPECT_TRUE(config.GetModeLists(0).e.empty());
}

} // namespace
