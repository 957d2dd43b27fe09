// The loopback world's answers while a song is played, over a real connection.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "2DControl/Delegate.h"
#include "platform/net/Netvio.h"
#include "state/play/Results.h"
#include "state/play/ScoreFollow.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldRoom.h"
#include "tools/loopback/WorldPlay.h"

namespace {

// Logs a real client handler into a loopback world over a local connection and checks what the
// world answers while a song is played, then checks the message builders on their own, without a
// connection. The fixture writes a chart header file, builds the world from it, starts the server,
// connects, logs in and only then hooks up this inbox, which files each incoming message under its
// id. Ask sends a request and polls until a new reply with the wanted id is filed. The builder
// tests compare raw bodies or hand them to the client's own readers, and the last test parses grid
// lines.
struct Received {
    std::map<uint16_t, std::vector<CMsg>> byId;
    void OnNetMessage(CMsg& msg) { byId[msg.GetID()].push_back(msg); }
};

class WorldPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories("headers");
        std::ofstream out("headers/vktm0001.vgn.hdr", std::ios::binary);
        header.assign(84, 0);
        // The largest value is 83 * 3 = 249, which still fits a byte, so all 84 bytes differ and a
        // shifted or swapped byte shows up in the comparison.
        for (size_t i = 0; i < header.size(); ++i) {
            header[i] = static_cast<uint8_t>(i * 3);
        }
        out.write(reinterpret_cast<const char*>(header.data()), 84);
        // Closing flushes the bytes to disk; the load below could otherwise find a short file.
        out.close();
        world::World w;
        w.entry.accounts.push_back({.name = "dancer1", .password = "step1234", .playerName = "Mira"});
        std::string error;
        ASSERT_TRUE(world::LoadChartHeaders("headers", w, error)) << error;
        // The world reads the time through this lambda, so it sees the fixture's fixed 5000 and
        // not the real clock.
        served = std::make_unique<CLoopbackWorld>(w, [this] { return now; });
        served->Attach(server);
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        net = CreateNetvio();
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime, net);
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
        // Both ends must know of the connection before the login: the client reports it and the
        // server has listed it.
        ASSERT_TRUE(Until([&] { return net->IsConnected() && !server.Clients().empty(); }));
        ASSERT_TRUE(test::LogInLoopback(*net));
        net->m_receivers.Append(MakeMemberDelegate(&got, &Received::OnNetMessage));
    }
    // gtest runs this even after a fatal failure in SetUp, and net is still null if that came
    // before CreateNetvio. The delegate points at got, so it has to go before the fixture's
    // members are destroyed.
    void TearDown() override {
        if (net) {
            net->m_receivers.Remove(MakeMemberDelegate(&got, &Received::OnNetMessage));
        }
        server.Stop();
    }
    bool Until(const std::function<bool()>& done) {
        return test::WaitFor([&] {
            net->Poll();
            return done();
        });
    }
    // The count is taken before sending, so an older reply with the same id can't end the wait. On
    // a timeout the test fails but goes on, with an older reply or an empty message as the answer.
    CMsg Ask(CMsg msg, uint16_t reply) {
        const size_t before = got.byId[reply].size();
        EXPECT_TRUE(net->SendMsg(msg, 0, 0));
        EXPECT_TRUE(Until([&] { return got.byId[reply].size() > before; })) << reply;
        CMsg answer = got.byId[reply].empty() ? CMsg{} : got.byId[reply].back();
        answer.Clear();
        return answer;
    }

    test::ScopedTempDir dir;
    std::vector<uint8_t> header;
    uint64_t now = 5000;
    // Declared before served and so destroyed after it; TearDown has stopped the server before
    // either goes.
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* net = nullptr;
    std::unique_ptr<CKernel> kernel;
    Received got;
};

TEST_F(WorldPlayTest, AnswersASongFromStartToResults) {
    CMsg create;
    create.ID(2004) << "Practice";
    Ask(create, 2005);

    CMsg start = Ask(CMsg().ID(4010), 4011);
    int32_t result = -1;
    start >> result;
    ASSERT_EQ(result, 0);
    // The folder holds a single chart, so both headers in the reply must be copies of it.
    std::vector<uint8_t> a(84), b(84);
    start.ReadData(a.data(), 84);
    start.ReadData(b.data(), 84);
    EXPECT_EQ(a, header);
    EXPECT_EQ(b, header);
    EXPECT_FALSE(start.IsShort());

    CMsg at = Ask(CMsg().ID(4027), 4028);
    uint32_t when = 0;
    at >> when;
    // The clock stands at 5000, so the song is set to start 1000 later.
    EXPECT_EQ(when, 6000u);

    // A step of 9 perfect and 1 cool scores 950.
    CMsg report;
    // In order: step 2, the length as the bits of a float (3.0), 9 perfect, 1 cool, two more
    // counts, a combo of 10 and 1000 life.
    report.ID(4014) << uint32_t{2} << uint32_t{0x40400000} << uint32_t{9} << uint32_t{1}
                    << uint32_t{0} << uint32_t{0} << uint32_t{10} << int32_t{1000};
    CMsg score = Ask(report, 4015);
    uint8_t place = 9;
    uint32_t group = 0, length = 0, total = 0;
    score >> place >> group >> length >> total;
    EXPECT_EQ(place, 0);
    // The step and the length come back as they were sent; only the total is worked out by the
    // world.
    EXPECT_EQ(group, 2u);
    EXPECT_EQ(length, 0x40400000u);
    EXPECT_EQ(total, world::ScoreOf(9, 1, 0));

    // One player means one entry with rank 1, and its score is that of the single step reported
    // above.
    CMsg results = Ask(CMsg().ID(4016) << uint8_t{0} << uint8_t{0}, 4018);
    uint32_t n = 0;
    results >> n >> place;
    EXPECT_EQ(n, 1u);
    uint32_t counts[4] = {}, maxCombo = 0, resultScore = 0;
    uint8_t rank = 0;
    results >> counts[0] >> counts[1] >> counts[2] >> counts[3] >> maxCombo >> resultScore >> rank;
    EXPECT_EQ(counts[0], 9u);
    EXPECT_EQ(maxCombo, 10u);
    EXPECT_EQ(resultScore, 950u);
    EXPECT_EQ(rank, 1);

    CMsg combo = Ask(CMsg().ID(4035) << uint16_t{2}, 4036);
    uint16_t code = 0;
    combo >> place >> code;
    EXPECT_EQ(code, 2);
    CMsg milestone = Ask(CMsg().ID(4044) << uint16_t{7}, 4045);
    milestone >> place >> code;
    EXPECT_EQ(code, 7);
    CMsg revive = Ask(CMsg().ID(4074), 4075);
    // Preset to 1, so the 0 expected below has to come from the reply.
    uint8_t ok = 1;
    revive >> ok;
    EXPECT_EQ(ok, 0);
    Ask(CMsg().ID(3013), 3014);
}

// A Break spoils one thing in an otherwise normal message: Cut shortens the body to the given
// size, Place replaces the place byte and Count replaces the leading count.
TEST(WorldPlayBuilders, EveryBreakStaysReadableAsAFault) {
    // A cut start reply is short of its headers.
    const std::vector<uint8_t> h(84, 1);
    CMsg whole = world::StartReply(0, h, h, 5, 0);
    EXPECT_EQ(whole.Body().size(), 4u + 84 + 84 + 2);
    CMsg cut = world::StartReply(0, h, h, 5, 0, {world::Break::Cut, 50});
    EXPECT_EQ(cut.Body().size(), 50u);
    // With a result other than 0 the reply ends after those four bytes, and the headers passed in
    // are left out.
    CMsg refused = world::StartReply(1, h, h, 0, 0);
    EXPECT_EQ(refused.Body().size(), 4u);
    CMsg far = world::PlaceScore({}, {world::Break::Place, 16});
    EXPECT_EQ(far.Body()[0], 16);
    CMsg many = world::Results({}, {world::Break::Count, 0xFFFFFFF});
    uint32_t n = 0;
    many >> n;
    EXPECT_EQ(n, 0xFFFFFFFu);
}

// The start reply's tail by room mode: the item grid (rows padded to the longest) and the
// pet-dance index.
TEST(WorldPlayBuilders, TheStartReplyCarriesTheRoomModesTail) {
    const std::vector<uint8_t> h(84, 1);
    world::StartExtras extras;
    extras.grid = {{0x4E, 0x03}, {0x05}};
    extras.petDance = 1;
    const std::vector<uint8_t> items = world::StartReply(0, h, h, 5, 0, extras).Body();
    // The tail is two size bytes and 2 * 2 cells; the one-cell row gets a 0 to reach the length of
    // the other.
    ASSERT_EQ(items.size(), 4u + 84 + 84 + 6);
    EXPECT_EQ(std::vector<uint8_t>(items.end() - 6, items.end()),
              (std::vector<uint8_t>{2, 2, 0x4E, 0x03, 0x05, 0}));
    const std::vector<uint8_t> pets = world::StartReply(0, h, h, 6, 0, extras).Body();
    ASSERT_EQ(pets.size(), 4u + 84 + 84 + 5);
    EXPECT_EQ(std::vector<uint8_t>(pets.end() - 5, pets.end()),
              (std::vector<uint8_t>{0, 0, 0, 0, 1}));
    // The mode alone picks the tail: mode 4 has none, although the extras hold both a grid and an
    // index.
    EXPECT_EQ(world::StartReply(0, h, h, 4, 0, extras).Body().size(), 4u + 84 + 84);
}

// Each room kind's scores and results read back whole by the client's readers of that kind.
TEST(WorldPlayBuilders, ScoresAndResultsInEachRoomKindsLayout) {
    const struct {
        uint8_t mode, subMode;
    } kinds[] = {{0, 0}, {4, 0}, {5, 0}, {6, 0}, {0, 3}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(testing::Message() << "mode " << int(k.mode) << " sub " << int(k.subMode));
        const world::PlayLayout l = world::PlayLayoutOf(k.mode, k.subMode);
        world::PlaceReport r;
        r.place = 2;
        r.score = 850;
        r.length = 1.0f;
        r.grade = 4;
        CMsg score = world::PlaceScoreIn(l, r);
        play::PlaceScore read;
        ASSERT_TRUE(play::ReadPlaceScore(score, k.mode == 4, k.subMode, &read));
        EXPECT_EQ(read.score, 850u);
        // The grade is set to 4 for every kind, but only sub-mode 3 carries it across.
        EXPECT_EQ(read.grade, k.subMode == 3 ? 4 : 0);
        world::ResultEntry e;
        e.place = 1;
        e.score = 4200;
        e.rank = 1;
        CMsg results = world::ResultsIn(l, {e, e});
        // These flags must describe the same kind as PlayLayoutOf above. An entry written and read
        // at different widths would shift the second row or leave bytes over, which is why two
        // entries are sent.
        ResultsLayout layout;
        layout.petDance = k.mode == 6;
        layout.showTime = k.mode == 4;
        layout.itemBattle = k.mode == 5;
        layout.moveUp = k.subMode == 3;
        std::vector<ResultRow> rows;
        ASSERT_TRUE(ReadResults(results, layout, &rows));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].resultScore, 4200u);
        EXPECT_EQ(results.ReadPos(), results.Body().size()) << "nothing left over";
    }
}

// A cell is slot:item, packed with the slot above the low six bits: 1:14 gives 64 + 14 = 0x4E. A
// dash gives 0, the value that 0:0 would also pack to.
TEST(WorldSource, GridRows) {
    const struct {
        const char* line;
        bool ok;
        std::vector<uint8_t> row;
    } cases[] = {
        {"grid cells=1:14,-,0:3", true, {0x4E, 0, 0x03}},
        {"grid cells=3:1", false, {}},  // no slot 3
        {"grid cells=0:0", false, {}},  // no item 0
        {"grid cells=0:64", false, {}}, // six bits
        {"grid cells=1:2x", false, {}},
        {"grid cells=1", false, {}},
    };
    for (const auto& c : cases) {
        world::World w;
        std::string error;
        // The grid line belongs to the room line before it, so the row is looked for in that room.
        const bool ok = w.Parse(std::string("player name=Mira\nroom number=1 name=R\n") + c.line + "\n", error);
        EXPECT_EQ(ok, c.ok) << c.line << ": " << error;
        if (ok) {
            ASSERT_EQ(w.rooms.size(), 1u);
            ASSERT_EQ(w.rooms[0].grid.size(), 1u);
            EXPECT_EQ(w.rooms[0].grid[0], c.row) << c.line;
        }
    }
}

} // namespace
