// Every room kind of the sample's worlds played through the loopback world as the road
// plays it: the own client presses nothing (four misses a measure, its life out in the
// sixth), the world's players dance by their skills. Each kind's results hold rows that
// differ and name a winner: not every row first.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "2DControl/Delegate.h"
#include "platform/net/Netvio.h"
#include "state/play/Results.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/SampleWorld.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"

namespace {

struct GamesHeard {
    std::map<uint16_t, std::vector<CMsg>> byId;
    void OnNetMessage(CMsg& msg) { byId[msg.GetID()].push_back(msg); }
};

// The sample's dance set has twelve groups; a measure of the song four notes at level 0.
constexpr uint32_t kGroups = 12;
constexpr uint32_t kMeasureNotes = 4;
constexpr uint32_t kStepMs = 2000;

// One client of the sample's worlds, logged in, on the world's driven clock.
class RoadGame {
public:
    RoadGame() {
        world::World w;
        EXPECT_TRUE(test::LoadSampleWorld(w, {"world-modes.txt"}));
        served = std::make_unique<CLoopbackWorld>(w, [this] { return now.load(); });
        served->Attach(server);
        EXPECT_TRUE(server.Start(0)) << server.LastError();
        net = CreateNetvio();
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime, net);
        net->m_receivers.Append(MakeMemberDelegate(&heard, &GamesHeard::OnNetMessage));
        EXPECT_TRUE(net->Connect("127.0.0.1", server.Port()));
        EXPECT_TRUE(test::WaitFor([&] {
            net->Poll();
            return net->IsConnected() && !server.Clients().empty();
        }));
        EXPECT_TRUE(test::LogInLoopback(*net));
    }
    ~RoadGame() {
        net->m_receivers.Remove(MakeMemberDelegate(&heard, &GamesHeard::OnNetMessage));
        server.Stop();
    }
    RoadGame(const RoadGame&) = delete;
    RoadGame& operator=(const RoadGame&) = delete;

    bool Got(uint16_t id, std::size_t count = 1) {
        return test::WaitFor([&] {
            net->Poll();
            return heard.byId[id].size() >= count;
        });
    }
    void Send(CMsg msg) { EXPECT_TRUE(net->SendMsg(msg, 1, 0)); }
    // Every answer and push of the time before is in: two round trips of a request the
    // world always answers (pushes go out on the server's turn after the answers).
    void Settle() {
        for (int i = 0; i < 2; ++i) {
            const std::size_t before = heard.byId[2032].size();
            Send(CMsg().ID(2031));
            EXPECT_TRUE(Got(2032, before + 1));
        }
    }
    // What was sent is answered before the clock moves on.
    void Advance(uint64_t ms) {
        Settle();
        now += ms;
        server.Wake();
        Settle();
    }

    std::atomic<uint64_t> now{1000};
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* net = nullptr; // owned by the kernel
    std::unique_ptr<CKernel> kernel;
    GamesHeard heard;
};

// A report of a measure of misses as the client sends it (the team mode's seventh field is
// the fighter's score, 0 as the others' combo); its death report names the dance set's
// group count with life -150, and in MoveUp carries a u32 0 where a measure's grade is.
CMsg MissedMeasure(uint32_t step, uint32_t misses, int32_t life, bool moveUp, bool death) {
    CMsg m;
    m.ID(4014) << step << uint32_t{0} << uint32_t{0} << uint32_t{0} << uint32_t{0} << misses
               << uint32_t{0} << life;
    if (moveUp && death) {
        m << uint32_t{0};
    } else if (moveUp) {
        m << uint8_t{0};
    }
    return m;
}

TEST(WorldGames, EveryRoomKindsResultsDifferRowByRowAndNameAWinner) {
    struct Kind {
        const char* what;
        uint32_t room;
        uint16_t start, answer;
        uint8_t mode, subMode;
        std::size_t players;
    };
    const Kind kinds[] = {
        {"the sample room", 100, 4010, 4011, 0, 0, 6}, {"three couples", 122, 4037, 4038, 2, 0, 6},
        {"the team road", 123, 4012, 4013, 1, 0, 4},   {"an item battle", 124, 4010, 4011, 5, 0, 3},
        {"a pet dance", 127, 4010, 4011, 6, 0, 2},     {"MoveUp", 128, 4010, 4011, 0, 3, 2},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        RoadGame game;
        CMsg enter;
        enter.ID(3002) << k.room << "";
        game.Send(enter);
        ASSERT_TRUE(game.Got(3003));
        game.Advance(3000); // the room's players in and ready
        CMsg start;
        start.ID(k.start);
        if (k.start == 4012) {
            start << uint32_t{0} << uint32_t{0} << ~0u << ~0u << ~0u;
        }
        game.Send(start);
        ASSERT_TRUE(game.Got(k.answer));
        game.Send(CMsg().ID(4027));
        ASSERT_TRUE(game.Got(4028));
        // The own player's measures: four misses each, 200 of its life (in item battles life
        // does not change, and it plays every group).
        const bool team = k.mode == 1, moveUp = k.subMode == 3, items = k.mode == 5;
        const uint32_t measures = items ? kGroups : 6;
        for (uint32_t m = 0; m < measures; ++m) {
            const bool death = !items && m + 1 == measures;
            const int32_t life = items   ? 1000
                                 : death ? -150
                                         : 1000 - 200 * static_cast<int32_t>(m + 1);
            const uint32_t step = death || (items && m + 2 >= kGroups) ? kGroups : m;
            game.Send(MissedMeasure(step, death ? 3 : kMeasureNotes, life, moveUp, death));
            game.Advance(kStepMs);
        }
        if (team) {
            game.Send(CMsg().ID(4019)); // the own fighter out
            game.Advance(4 * kStepMs);  // round 0 to its song's end
            game.Send(CMsg().ID(4021));
            game.Advance(3000 + 10 * kStepMs); // round 1, both fighters the world's
            game.Send(CMsg().ID(4021));
            ASSERT_TRUE(game.Got(4022, 2));
        } else {
            game.Advance(kGroups * kStepMs); // the groups left, on the world's clock
        }
        game.Send(CMsg().ID(4016) << uint8_t{0} << uint8_t{0});
        ASSERT_TRUE(game.Got(4018));
        CMsg results = game.heard.byId[4018].back();
        results.Clear();
        ResultsLayout layout;
        layout.petDance = k.mode == 6;
        layout.itemBattle = items;
        layout.moveUp = moveUp;
        std::vector<ResultRow> rows;
        ASSERT_TRUE(ReadResults(results, layout, &rows));
        ASSERT_EQ(rows.size(), k.players);
        std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>> seen;
        std::size_t first = 0;
        for (const ResultRow& r : rows) {
            SCOPED_TRACE(testing::Message() << "place " << int{r.place});
            EXPECT_TRUE(
                seen.insert({r.counts[0], r.counts[1], r.counts[2], r.counts[3], r.resultScore})
                    .second)
                << "a row like another";
            EXPECT_GE(r.rank, 1);
            first += r.rank == 1 ? 1 : 0;
            if (r.place == 0) {
                EXPECT_EQ(r.counts[0] + r.counts[1] + r.counts[2], 0u)
                    << "the own player hit nothing";
                EXPECT_GT(r.rank, 1) << "and won nothing";
            } else {
                EXPECT_GT(r.resultScore, 0u) << "a scripted player dances";
            }
        }
        EXPECT_GE(first, 1u);
        EXPECT_LT(first, rows.size()) << "a winner, not everybody first";
    }
}

} // namespace
