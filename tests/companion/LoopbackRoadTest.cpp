// The core over a real connection to the loopback world of the sample: the road of the
// sample account to the dancer and the orderly exit, and the account without a character.
#include <gtest/gtest.h>

#include <memory>

#include "companion/CompanionConfig.h"
#include "platform/net/Netvio.h"
#include "system/Kernel.h"
#include "tests/companion/CoreFixture.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"

namespace {

using comptest::Gbk;

class LoopbackRoadTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        world::World w;
        // Built in place: g++ 12 warns falsely on the concatenation at -O3.
        std::string path = ZOR_SOURCE_DIR;
        path += "/sample/world.txt";
        ASSERT_TRUE(w.Load(path, error)) << error;
        served = std::make_unique<CLoopbackWorld>(w);
        served->Attach(server);
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        SetEncMsgId(CKernel::kEncMsgIds, CKernel::kEncMsgIdCount);
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime,
                                           CreateNetvio());
        core = std::make_unique<CDancerCore>(&frame);
        core->StartCore();
        core->SetServer("127.0.0.1", server.Port());
    }
    void TearDown() override {
        core->Shutdown();
        core.reset();
        kernel.reset();
        server.Stop();
    }
    // Ticks until done (the login dialog confirmed with the account whenever it is asked).
    bool TickUntil(const std::function<bool()>& done, const char* user = "dancer1") {
        return test::WaitFor([&] {
            if (core->Tick() == CDancerCore::kLoginWanted) {
                core->SetAccount(user, "step1234");
                core->SetLoggedIn();
            }
            return done();
        });
    }
    std::vector<uint16_t> Received() const {
        std::vector<uint16_t> ids;
        for (const auto& r : server.ReceivedMessages()) {
            ids.push_back(r.id);
        }
        return ids;
    }

    test::ScopedTempDir dir;
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    std::unique_ptr<CKernel> kernel;
    comptest::FakeFrame frame;
    std::unique_ptr<CDancerCore> core;
};

TEST_F(LoopbackRoadTest, TheSampleAccountDancesAndLeaves) {
    frame.answer = 0; // the login notice ticked away
    ASSERT_TRUE(TickUntil([&] { return core->GetClientState() == 9; }));
    EXPECT_EQ(Received(), (std::vector<uint16_t>{1000, 1002, 1017, 7000, 2000, 2071}));
    EXPECT_TRUE(frame.shown);
    EXPECT_EQ(core->GetCoupons(), 14u);
    EXPECT_EQ(core->GetPlayerInfo().equippedItems[1], 2101) << "the hair worn from the bag";
    // The least loaded channel of server 9 (Desk_Two, index 1).
    const auto received = server.ReceivedMessages();
    ASSERT_EQ(received[2].body.size(), 4u);
    EXPECT_EQ(received[2].body[0], 9);
    EXPECT_EQ(received[2].body[2], 1);
    // The served configuration (3000 bytes) replaced the missing one.
    EXPECT_EQ(dir.Read("serverconfig.dat").size(), 3000u);
    core->RequestExit();
    ASSERT_TRUE(TickUntil([&] { return frame.quits == 1; }));
    EXPECT_EQ(frame.boxes.back(), Gbk("Zazevav在线时间0小时0分，共获得经验值120。"));
}

TEST_F(LoopbackRoadTest, AnAccountWithoutACharacterIsSentToTheGame) {
    ASSERT_TRUE(TickUntil([&] { return core->GetLastLoginResult() == -18; }, "newbie1"));
    EXPECT_EQ(core->GetClientState(), 4);
    EXPECT_EQ(CDancerCore::LoginErrorText(-18),
              std::string("无法激活Zazevav，请先进入Korvalin建立角色！"));
}

} // namespace
