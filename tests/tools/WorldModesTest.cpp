// The world's play replies of the mode rooms over a real connection: in-play events timed
// from each round's start, the team rounds played by their fighters and ranked by the
// teams' totals, and the item, ShowTime and mirror relays.
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "2DControl/Delegate.h"
#include "platform/net/Netvio.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"

namespace {

constexpr const char* kModesWorld = R"(player name=Mira sex=0
account name=dancer1 password=step1234 player=Mira sex=0
item slot=3 id=100876 count=2
room number=7 name=Teams mode=1 master=0 capacity=4
seat place=1 name=A sex=0 team=1 ready=1
seat place=2 name=B sex=1 team=2 ready=1
seat place=3 name=C sex=1 team=2 ready=1
event kind=team after=0 place=0 value=1
event kind=out round=0 after=500 place=2
event kind=cheer round=1 after=200 place=3 value=4
event kind=showtime round=1 after=400 place=1 value=2 to=5 x=3
event kind=item round=1 after=400 place=2 value=12 to=0
dancer name=B perfect=0 cool=0 bad=0
)";

struct Heard {
    std::map<uint16_t, std::vector<std::vector<uint8_t>>> bodies;
    void OnNetMessage(CMsg& msg) { bodies[msg.GetID()].push_back(msg.Body()); }
};

class WorldModes : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(w.Parse(kModesWorld, error)) << error;
        served = std::make_unique<CLoopbackWorld>(w, [this] { return now.load(); });
        served->Attach(server);
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        net = CreateNetvio();
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime, net);
        net->m_receivers.Append(MakeMemberDelegate(&heard, &Heard::OnNetMessage));
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(test::WaitFor([&] {
            net->Poll();
            return net->IsConnected() && !server.Clients().empty();
        }));
        ASSERT_TRUE(test::LogInLoopback(*net));
        CMsg enter;
        enter.ID(3002) << uint32_t{7} << "";
        Send(enter);
        ASSERT_TRUE(Got(3003));
    }
    void TearDown() override {
        if (net != nullptr) {
            net->m_receivers.Remove(MakeMemberDelegate(&heard, &Heard::OnNetMessage));
        }
        server.Stop();
    }
    bool Got(uint16_t id, std::size_t count = 1) {
        return test::WaitFor([&] {
            net->Poll();
            return heard.bodies[id].size() >= count;
        });
    }
    void Send(CMsg msg) { ASSERT_TRUE(net->SendMsg(msg, 1, 0)); }
    void Send(uint16_t id) { Send(CMsg().ID(id)); }
    void Advance(uint64_t ms) {
        now += ms;
        server.Wake();
    }
    std::size_t Count(uint16_t id) {
        for (int i = 0; i < 20; ++i) {
            net->Poll();
        }
        return heard.bodies[id].size();
    }

    world::World w;
    std::atomic<uint64_t> now{1000};
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* net = nullptr; // owned by the kernel
    std::unique_ptr<CKernel> kernel;
    Heard heard;
};

using Bytes = std::vector<uint8_t>;

TEST_F(WorldModes, InPlayEventsCountFromEachRoundsStart) {
    Send(4027);
    ASSERT_TRUE(Got(4028)); // round 0 starts at 2000
    Advance(1400);          // 2400: before the out
    EXPECT_EQ(Count(4020), 0u);
    Advance(100);
    ASSERT_TRUE(Got(4020));
    EXPECT_EQ(heard.bodies[4020][0], Bytes{2});

    Advance(1000);
    Send(4021); // round 1 starts at 3500 + 3000
    ASSERT_TRUE(Got(4022));
    Advance(3000 + 199);
    EXPECT_EQ(Count(4032), 0u);
    Advance(1);
    ASSERT_TRUE(Got(4032));
    EXPECT_EQ(heard.bodies[4032][0], (Bytes{3, 4}));
    Advance(200);
    ASSERT_TRUE(Got(4047) && Got(4049));
    EXPECT_EQ(heard.bodies[4047][0], (Bytes{0, 0, 0, 0, 1, 5, 3, 2}));
    EXPECT_EQ(heard.bodies[4049][0], (Bytes{2, 0, 12, 0}));
    Advance(10000);
    EXPECT_EQ(Count(4020), 1u) << "each event once";
}

// One 4015 as the team mode reads it: place, step, length, team score, life, the counts.
struct TeamReport {
    uint8_t place = 0;
    uint32_t step = 0, score = 0, counts[4] = {};
    int32_t life = 0;
};
TeamReport ReadTeamReport(const Bytes& b) {
    CMsg m;
    m.ID(4015);
    m.WriteData(b.data(), b.size());
    m.Clear();
    TeamReport r;
    uint32_t length = 0;
    m >> r.place >> r.step >> length >> r.score >> r.life >> r.counts[0] >> r.counts[1] >>
        r.counts[2] >> r.counts[3];
    return r;
}

// The rounds as a server plays them: round 0 is the own player's (place 0) against B (2),
// round 1 A's (1) against C's (3); the scripted fighters dance on the world's clock, a step
// of four notes every 2 s from the round's start, waiting members never; B misses every
// note, 200 of his life a step, and is out (4020) on his sixth. The own player's death
// report names the dance set's four groups: round 1's fighters dance four steps, however
// long the round. The results rank every player by their team's total.
TEST_F(WorldModes, TeamRoundsArePlayedByTheirFightersToATeamsWin) {
    // step, length, the four counts, the fighter's score, life: four perfect notes
    const auto report = [](uint32_t step, int32_t life) {
        CMsg m;
        m.ID(4014) << step << uint32_t{0x40000000} << uint32_t{4} << uint32_t{0} << uint32_t{0}
                   << uint32_t{0} << uint32_t{0} << life;
        return m;
    };
    Send(4027);
    ASSERT_TRUE(Got(4028)); // round 0 starts at 2000
    Send(report(0, 1000));
    ASSERT_TRUE(Got(4015, 1));
    Advance(1000 + 7 * 2000);  // 16000: seven steps due, B's sixth his last
    ASSERT_TRUE(Got(4020, 2)); // the script's out at 2500, then B's
    EXPECT_EQ(heard.bodies[4020][1], Bytes{2});
    EXPECT_EQ(Count(4015), 1u + 6u);
    for (std::size_t i = 1; i < 7; ++i) {
        const TeamReport r = ReadTeamReport(heard.bodies[4015][i]);
        EXPECT_EQ(r.place, 2) << "only B fights for team 2";
        EXPECT_EQ(r.step, i - 1);
        EXPECT_EQ(r.score, 0u);
        // The third miss of the sixth step leaves him no life to judge the fourth with.
        EXPECT_EQ(r.counts[3], i < 6 ? 4u : 3u);
        EXPECT_EQ(r.life, i < 6 ? 1000 - 200 * static_cast<int32_t>(i) : -150);
    }
    Send(report(4, -150)); // out in group 2 of four
    ASSERT_TRUE(Got(4015, 8));

    Send(4021); // round 1 starts at 16000 + 3000
    ASSERT_TRUE(Got(4022));
    Advance(3000 + 6 * 2000);
    ASSERT_TRUE(Got(4015, 8 + 8));
    EXPECT_EQ(Count(4015), 8u + 8u) << "four steps each";
    // A and C dance the default skill: of notes 0-15, thirteen perfect, two cool, a miss.
    std::map<uint8_t, uint32_t> scores;
    for (std::size_t i = 8; i < 16; ++i) {
        const TeamReport r = ReadTeamReport(heard.bodies[4015][i]);
        EXPECT_TRUE(r.place == 1 || r.place == 3) << int{r.place};
        scores[r.place] = r.score;
    }
    EXPECT_EQ(scores[1], 1400u);
    EXPECT_EQ(scores[3], 1400u);

    Send(CMsg().ID(4016) << uint8_t{0} << uint8_t{0});
    ASSERT_TRUE(Got(4018));
    const Bytes& b = heard.bodies[4018].back();
    // count, then per record: place, 4 counts, combo, score, rank, ...
    const std::size_t record = 1 + 16 + 4 + 4 + 1 + 4 + 4 + 1 + 4 + 1 + 1 + 4 + 4;
    ASSERT_EQ(b.size(), 4 + 4 * record);
    // Team 1: 800 + 1400, team 2: 0 + 1400.
    const uint8_t ranks[4] = {1, 1, 2, 2};
    const uint32_t results[4] = {800, 1400, 0, 1400};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t at = 4 + i * record;
        ASSERT_LT(b[at], 4);
        uint32_t score = 0;
        std::memcpy(&score, &b[at + 1 + 16 + 4], 4);
        EXPECT_EQ(score, results[b[at]]) << "place " << int{b[at]};
        EXPECT_EQ(b[at + 1 + 16 + 4 + 4], ranks[b[at]]) << "place " << int{b[at]};
    }
}

TEST_F(WorldModes, ItemShowTimeAndMirrorRelays) {
    CMsg map;
    map.ID(4023);
    for (int i = 0; i < 60; ++i) {
        map << static_cast<uint16_t>(i);
    }
    Send(map);
    Send(map);
    ASSERT_TRUE(Got(4024));
    EXPECT_EQ(heard.bodies[4024][0].size(), 120u);
    EXPECT_EQ(heard.bodies[4024][0][2], 1);

    Send(CMsg().ID(4046) << uint8_t{4} << uint8_t{2} << uint8_t{1} << uint32_t{0});
    Send(CMsg().ID(4048) << uint8_t{0} << uint8_t{2} << uint8_t{13} << uint8_t{1});
    Send(CMsg().ID(4050) << uint8_t{0} << uint8_t{13} << uint8_t{80});
    Send(CMsg().ID(4052) << uint8_t{2} << uint8_t{0} << uint8_t{12} << uint8_t{7});
    Send(CMsg().ID(4070) << uint32_t{500});
    ASSERT_TRUE(Got(4047) && Got(4049) && Got(4051) && Got(4053) && Got(4071));
    EXPECT_EQ(heard.bodies[4047][0], (Bytes{0, 0, 0, 0, 0, 4, 2, 1}));
    EXPECT_EQ(heard.bodies[4049][0], (Bytes{0, 2, 13, 1}));
    EXPECT_EQ(heard.bodies[4051][0], (Bytes{0, 13}));
    EXPECT_EQ(heard.bodies[4053][0], (Bytes{2, 0, 12, 7}));
    EXPECT_EQ(heard.bodies[4071][0], (Bytes{0, 1, 0, 0, 0})); // two, one used
    EXPECT_EQ(Count(4024), 1u) << "only the first map";
}

} // namespace
