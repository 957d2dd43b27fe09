// The world's play replies of the mode rooms over a real connection: in-play events timed
// from each round's start, the team results ranked by the teams' totals, and the item,
// ShowTime and mirror relays.
#include <atomic>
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

TEST_F(WorldModes, TeamResultsRankEveryPlayerByTheirTeamsTotal) {
    // Team 1 is the own player (place 0) and A (1), team 2 B (2) and C (3). Each own report
    // also scores 850 for each of the three others, so team 2 gains 850 on team 1 for every
    // report the own player scores less than that in. Rows run in order; scores add up.
    const struct {
        const char* what;
        int reports;
        uint32_t perfect, cool; // of each own report
        uint8_t ranks[4];       // by place
    } rows[] = {
        {"850 against 850 each: a tie ranks everybody first", 1, 8, 1, {1, 1, 1, 1}},
        {"5550 against 3400: both of team 1 first", 1, 30, 0, {1, 1, 2, 2}},
        {"8100 against 8500: both of team 2 first", 3, 0, 0, {2, 2, 1, 1}},
    };
    std::size_t scores = 0, results = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (int n = 0; n < row.reports; ++n) {
            // step, length, the four counts, the fighter's score, life
            CMsg report;
            report.ID(4014) << uint32_t{0} << uint32_t{0} << row.perfect << row.cool << uint32_t{0}
                            << uint32_t{0} << uint32_t{123456} << int32_t{1000};
            Send(report);
            scores += 4;
            ASSERT_TRUE(Got(4015, scores));
        }
        Send(CMsg().ID(4016) << uint8_t{0} << uint8_t{0});
        ASSERT_TRUE(Got(4018, ++results));
        const Bytes& b = heard.bodies[4018].back();
        // count, then per record: place, 4 counts, combo, score, rank, ...
        const std::size_t record = 1 + 16 + 4 + 4 + 1 + 4 + 4 + 1 + 4 + 1 + 1 + 4 + 4;
        ASSERT_EQ(b.size(), 4 + 4 * record);
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = 4 + i * record;
            ASSERT_LT(b[at], 4);
            EXPECT_EQ(b[at + 1 + 16 + 4 + 4], row.ranks[b[at]]) << "place " << int{b[at]};
            if (b[at] == 0) {
                EXPECT_EQ(b[at + 1 + 16], 0) << "the fighter's score is no combo";
            }
        }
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
