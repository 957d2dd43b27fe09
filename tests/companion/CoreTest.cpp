// The companion's state machine and server messages on fakes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/os/Process.h"
#include "tests/companion/CoreFixture.h"
#include "tests/support/WaitFor.h"

namespace {

using comptest::CoreTest;
using comptest::Gbk;

TEST_F(CoreTest, TheRoadGoesFromTheLoginDialogToTheDancerInOrder) {
    Road();
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{1000, 1002, 1017, 7000, 2000, 2071}));
    // 1000: account, password, protocol 6, 0, 1 (the companion's byte).
    CMsg login = net->sent[0];
    std::string name, password;
    uint16_t protocol = 0, zero = 9;
    uint8_t kind = 0;
    login >> name >> password >> protocol >> zero >> kind;
    EXPECT_EQ(name, "dancer1");
    EXPECT_EQ(password, "step1234");
    EXPECT_EQ(protocol, 6);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(kind, 1);
    EXPECT_FALSE(login.IsShort());
    EXPECT_FALSE(core->HasPassword()) << "the password is wiped once 1000 went out";
    // Requests carry exactly their fields.
    EXPECT_EQ(net->sent[1].Body().size(), 0u);
    EXPECT_EQ(net->sent[2].Body().size(), 4u);
    EXPECT_EQ(net->sent[3].Body().size(), 0u);
    EXPECT_EQ(net->sent[5].Body().size(), 4u);
    CMsg version = net->sent[5];
    int32_t v = 0;
    version >> v;
    EXPECT_EQ(v, -1) << "no serverconfig.dat: version -1";
    EXPECT_TRUE(frame.shown);
    EXPECT_EQ(core->GetCoupons(), 14u);
    char account[40] = {};
    core->GetAccountName(account);
    EXPECT_STREQ(account, "dancer1");
    for (int flag : net->flags) {
        EXPECT_EQ(flag, 1);
    }
}

TEST_F(CoreTest, LoginRefusalsShowTheirTextAndKeepTheConnection) {
    struct Case {
        int32_t result;
        uint8_t created;
        const char* text;
    };
    const Case cases[] = {
        {-5, 1, "错误的游戏版本！"}, {-4, 1, "该用户已被封！"},  {-3, 1, "该用户已登录！"},
        {-2, 1, "用户名密码错误！"}, {-1, 1, "数据库错误！"},    {-7, 1, "登录失败！"},
        {0, 0, "无法激活Zazevav，请先进入Korvalin建立角色！"},
    };
    LogIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        account.created = c.created;
        Push(world::CompanionLoginReply(c.result, 6, account));
        EXPECT_EQ(Tick(), CDancerCore::kLoginError);
        EXPECT_EQ(CDancerCore::LoginErrorText(core->GetLastLoginResult()), std::string(c.text));
        EXPECT_EQ(core->GetClientState(), 4);
        EXPECT_TRUE(net->IsConnected());
    }
    // Confirmed again: a new 1000 on the open connection.
    core->SetAccount("dancer1", "step1234");
    core->SendLogin();
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{1000, 1000}));
    EXPECT_EQ(net->connects, 1);
}

TEST_F(CoreTest, TheLoginNoticeShowsWhileItsSettingIsOnAndItsTickSavesIt) {
    LogIn();
    frame.answer = 0; // confirmed with the box ticked
    Push(world::CompanionLoginReply(0, 6, account));
    Tick();
    ASSERT_EQ(frame.boxes.size(), 1u);
    EXPECT_EQ(frame.boxes[0], Gbk("开启Zazevav可积累同帐号Korvalin的经验值。"));
    EXPECT_EQ(frame.styles[0], 1u);
    EXPECT_EQ(dir.Read("ZazevavConfig.dat"), std::string("\x00\x01\x02\x1e\x01\x01", 6));
    EXPECT_EQ(core->GetClientState(), 6) << "5, and in the same pass 1002 sent";
}

TEST_F(CoreTest, ConnectRefusedGoesBackToTheLoginDialog) {
    net->refuse = true;
    ASSERT_EQ(Tick(), CDancerCore::kLoginWanted);
    core->SetLoggedIn();
    Tick();
    EXPECT_EQ(core->GetClientState(), 0);
    ASSERT_EQ(frame.boxes.size(), 1u);
    EXPECT_EQ(frame.boxes[0], Gbk("与服务器连接失败！"));
    EXPECT_EQ(Tick(), CDancerCore::kLoginWanted);
}

TEST_F(CoreTest, ASilentServerIsGivenUpAfter30000Ms) {
    net->silent = true;
    ASSERT_EQ(Tick(), CDancerCore::kLoginWanted);
    core->SetLoggedIn();
    Tick();
    ASSERT_EQ(core->GetClientState(), 3);
    Tick(30000);
    EXPECT_EQ(core->GetClientState(), 3) << "30000 ms is not yet more than 30000";
    Tick(1);
    EXPECT_EQ(core->GetClientState(), 0);
    EXPECT_EQ(frame.boxes, (std::vector<std::string>{Gbk("与服务器连接失败！")}));
    EXPECT_TRUE(SentIds().empty());
}

// A refusal the network layer learns of after Connect (a closed port) is shown as soon
// as the layer reports it, with the frame clock standing still.
TEST(CompanionConnect, ARefusedConnectionIsShownAtOnce) {
    test::ScopedTempDir dir;
    plat::UseNullWindowBackend();
    int port = 0;
    {
        // A port nobody listens on: bound, its number taken, closed.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length), 0);
        port = ntohs(addr.sin_port);
        ::close(fd);
    }
    auto* clock = new test::FakeLocalTime;
    clock->step = 0;
    CKernel kernel(new test::FakeNormalTimer, clock, CreateNetvio());
    comptest::FakeFrame frame;
    CDancerCore core(&frame);
    core.StartCore();
    core.SetServer("127.0.0.1", port);
    ASSERT_EQ(core.Tick(), CDancerCore::kLoginWanted);
    core.SetAccount("dancer1", "step1234");
    core.SetLoggedIn();
    EXPECT_TRUE(test::WaitFor([&] {
        core.Tick();
        return !frame.boxes.empty();
    }));
    EXPECT_EQ(frame.boxes, (std::vector<std::string>{Gbk("与服务器连接失败！")}));
    EXPECT_EQ(core.Tick(), CDancerCore::kLoginWanted) << "the login dialog again";
    core.Shutdown();
}

// A server configuration of no bytes is dropped: the file on disk stays as it was and the
// road goes on to the dancer.
TEST_F(CoreTest, AnEmptyServerConfigurationLeavesTheFileAndShowsTheDancer) {
    world::CompanionOffer offer;
    offer.configSize = 300;
    const std::vector<uint8_t> file = world::OfferedServerConfig(offer);
    std::ofstream("serverconfig.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    ToLoading();
    Push(world::Bag({}));
    Push(world::CompanionAccountInfo(player, "dancer1"));
    CMsg empty;
    empty.ID(2072) << uint32_t{1} << uint32_t{0} << uint32_t{0};
    Push(empty);
    Tick();
    EXPECT_EQ(core->GetClientState(), 9);
    EXPECT_TRUE(frame.shown);
    EXPECT_EQ(dir.Read("serverconfig.dat"), std::string(file.begin(), file.end()));
}

TEST_F(CoreTest, ARefusedAccountRecordStillAsksForTheConfigurationAndTheDancerComes) {
    ToLoading();
    Push(world::Bag({}));
    Push(world::CompanionAccountInfo(player, "dancer1", -1));
    net->sent.clear();
    Tick();
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{2000, 2071}));
    EXPECT_EQ(core->GetCoupons(), 0u) << "the refused record is not taken";
    // The server answers 2071 as ever: the dancer shows and the menu's state is reached.
    Push(world::ServerConfigChunks(world::CompanionOffer{}, 0));
    Tick();
    EXPECT_EQ(core->GetClientState(), 9);
    EXPECT_TRUE(frame.shown);
    // Refused while dancing: nothing is asked again.
    net->sent.clear();
    Push(world::CompanionAccountInfo(player, "dancer1", -3));
    Tick();
    EXPECT_TRUE(net->sent.empty());
}

TEST_F(CoreTest, ADropInTheDancingStateResetsAndKeepsTheServer) {
    core->SetServer("10.0.0.7", 4321);
    Road();
    EXPECT_EQ(net->lastHost, "10.0.0.7");
    EXPECT_EQ(net->lastPort, 4321);
    net->connected = false;
    EXPECT_EQ(Tick(), CDancerCore::kLoginWanted) << "reset, and in the same pass the dialog";
    EXPECT_EQ(frame.boxes.back(), Gbk("与服务器连接中断"));
    EXPECT_EQ(core->GetClientState(), 1);
    EXPECT_FALSE(frame.shown);
    EXPECT_EQ(core->GetOwnedItemCount(), 0);
    EXPECT_EQ(core->GetVolume(), 30);
    EXPECT_STREQ(core->GetAccount(), "dancer1");
    core->SetLoggedIn();
    Tick();
    EXPECT_EQ(net->connects, 2);
    EXPECT_EQ(net->lastHost, "10.0.0.7");
    EXPECT_EQ(net->lastPort, 4321);
}

TEST_F(CoreTest, ChannelRefusalsShowTheirTextAndReset) {
    struct Case {
        int32_t result;
        const char* text;
    };
    for (const Case& c : {Case{-1, "频道已满失败！"}, Case{-2, "频道不存在！"},
                          Case{3, "进入频道失败！"}}) {
        SCOPED_TRACE(c.result);
        ToChannelChoice();
        Push(world::EnterReply(c.result, c.result));
        EXPECT_EQ(Tick(), CDancerCore::kLoginWanted);
        EXPECT_EQ(frame.boxes.back(), Gbk(c.text));
        EXPECT_EQ(core->GetClientState(), 1);
        EXPECT_FALSE(net->IsConnected());
    }
}

TEST_F(CoreTest, TheBestChannelIsTheLeastLoadedOfServer9FirstListedOnATie) {
    struct Case {
        const char* what;
        std::vector<world::Channel> first, last;
        uint16_t chosen;
    };
    auto ch = [](uint16_t server, uint16_t index, uint32_t load) {
        world::Channel c;
        c.server = server;
        c.index = index;
        c.users = load;
        return c;
    };
    const Case cases[] = {
        {"no server 9: channel 0", {ch(1, 3, 1)}, {ch(5, 4, 0)}, 0},
        {"equal loads: the first", {ch(9, 2, 10), ch(9, 5, 10)}, {ch(9, 7, 10)}, 2},
        {"lowest across parts", {ch(9, 2, 10)}, {ch(1, 0, 1), ch(9, 6, 4)}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (core->GetClientState() != 0) {
            core->ResetConnection();
        }
        ToChannelChoice();
        net->sent.clear();
        std::vector<world::Channel> all = c.first;
        all.insert(all.end(), c.last.begin(), c.last.end());
        const std::vector<CMsg> parts = world::CompanionChannelParts(
            all, static_cast<uint32_t>(c.first.size()));
        ASSERT_GE(parts.size(), 2u);
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            Push(parts[i]);
        }
        Tick();
        EXPECT_TRUE(net->sent.empty()) << "a part with flag 1 leaves the choice open";
        Push(parts.back());
        Tick();
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{1017});
        CMsg enter = net->sent[0];
        uint16_t server = 0, index = 0;
        enter >> server >> index;
        EXPECT_EQ(server, 9);
        EXPECT_EQ(index, c.chosen);
    }
}

TEST_F(CoreTest, TheOnlineTimeIsReportedEvery900000MsAfterTheChannelList) {
    Road();
    net->sent.clear();
    Tick(899999);
    EXPECT_TRUE(SentIds().empty());
    Tick(2);
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{3806});
    Tick(900000);
    EXPECT_EQ(SentIds().size(), 1u);
    Tick(1);
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{3806, 3806}));
}

TEST_F(CoreTest, AnExitEndsWithTheExperienceBoxOrAfter30000Ms) {
    Road();
    Tick(3723000); // online 1 h 2 min 3 s
    net->sent.clear();
    core->RequestExit();
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{3806});
    CMsg gained;
    gained.ID(3807) << static_cast<uint32_t>(250);
    Push(gained);
    Tick();
    EXPECT_EQ(frame.boxes.back(), Gbk("Zazevav在线时间1小时2分，共获得经验值250。"));
    EXPECT_EQ(frame.quits, 1);

    // Without an answer: the quit 30000 ms later, no box.
    core->ResetConnection();
    Road();
    const std::size_t boxes = frame.boxes.size();
    core->RequestExit();
    Tick(30000);
    EXPECT_EQ(frame.quits, 1);
    Tick(1);
    EXPECT_EQ(frame.quits, 2);
    EXPECT_EQ(frame.boxes.size(), boxes);
}

TEST_F(CoreTest, OnePassRaisesOneEventInOrder) {
    // Login wanted, size changed (the settings), topmost changed, all at once.
    core->SetTopmost(0);
    core->SetSizeIndex(1);
    EXPECT_EQ(Tick(), CDancerCore::kLoginWanted);
    EXPECT_EQ(Tick(), CDancerCore::kSizeChanged);
    EXPECT_EQ(Tick(), CDancerCore::kTopmostChanged);
    EXPECT_EQ(Tick(), CDancerCore::kNoEvent);
}

TEST_F(CoreTest, BrokenMessagesChangeNothing) {
    Road();
    const int items = core->GetOwnedItemCount();
    const uint32_t coupons = core->GetCoupons();
    net->sent.clear();
    // 7001 whose count promises more than its body; 2001 cut short; 1003 cut.
    CMsg bag;
    bag.ID(7001) << static_cast<uint32_t>(1000000);
    Push(bag);
    CMsg info = world::CompanionAccountInfo(player, "dancer1");
    std::vector<uint8_t> body = info.Body();
    body.resize(body.size() - 3);
    info.SetBody(body);
    Push(info);
    CMsg list;
    list.ID(1003) << static_cast<uint32_t>(3) << static_cast<uint8_t>(0);
    Push(list);
    Tick();
    EXPECT_EQ(core->GetOwnedItemCount(), items);
    EXPECT_EQ(core->GetCoupons(), coupons);
    EXPECT_TRUE(net->sent.empty());
    // Long strings are cut into their fields on a character boundary.
    player.name = std::string(40, 'x');
    Push(world::CompanionAccountInfo(player, std::string(50, 'a') + Gbk("星")));
    Tick();
    char account[40] = {};
    core->GetAccountName(account);
    EXPECT_EQ(std::strlen(account), 33u);
}

TEST_F(CoreTest, TheOwnedItemsDressTheRecord) {
    ToLoading();
    world::BagItem coat;
    coat.slot = 2;
    coat.id = 2203;
    world::BagItem bagOnly; // bag slots from 400 are not kept
    bagOnly.slot = 400;
    bagOnly.id = 100000;
    world::BagItem expired;
    expired.slot = 3;
    expired.id = 2305;
    expired.lastByte = 1;
    Push(world::Bag({coat, bagOnly, expired}));
    player.equipSlots[2] = 2;
    player.equipSlots[3] = 3;
    player.sex = 1;
    Push(world::CompanionAccountInfo(player, "dancer1"));
    Tick();
    ASSERT_EQ(core->GetOwnedItemCount(), 1);
    EXPECT_EQ(core->GetOwnedItem(0)->itemId, 2203u);
    EXPECT_EQ(core->GetOwnedItem(1), nullptr);
    EXPECT_EQ(core->GetOwnedItem(-1), nullptr);
    const zaz::CPlayerInfo& r = core->GetPlayerInfo();
    EXPECT_EQ(r.equippedItems[2], 2203);
    EXPECT_EQ(r.equippedItems[3], 900004) << "the expired trousers fall back to the default";
    EXPECT_EQ(r.equippedItems[0], 900001);
}

TEST_F(CoreTest, TheHandOverStartsTheLauncherWithAnArgumentList) {
    plat::RecordingProcessLauncher launcher;
    plat::UseProcessLauncher(&launcher);
    core->SetServer("host name; rm", 15011);
    core->SwitchToGame();
    ASSERT_EQ(launcher.calls.size(), 1u);
    const std::vector<std::string>& args = launcher.calls[0];
    ASSERT_EQ(args.size(), 5u);
    char cwd[512] = {};
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(args[0], std::string(cwd) + "/vktbugrep.bin");
    EXPECT_EQ(args[1], "host name; rm");
    EXPECT_EQ(args[2], "15011");
    EXPECT_EQ(args[3], "0");
    EXPECT_EQ(args[4], "0");
    EXPECT_EQ(frame.broadcasts, 1);
    EXPECT_EQ(frame.quits, 1);
    EXPECT_TRUE(SentIds().empty()) << "no exit report on the hand-over";

    launcher.succeed = false;
    core->SwitchToGame();
    EXPECT_EQ(frame.boxes.back(), Gbk("运行Korvalin失败！"));
    EXPECT_EQ(frame.quits, 1);
    plat::UseProcessLauncher(nullptr);
}

} // namespace
