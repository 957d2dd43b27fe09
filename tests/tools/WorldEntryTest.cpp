// The loopback world's road into a channel, over a real connection: the answer to each
// sample account, the gate before a login, the channel list in parts and the refusal of
// a full channel.
#include <algorithm>
#include <map>
#include <stdexcept>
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

// Keeps a copy of each message its connection delivers, in order of arrival, so a test can pick
// out an answer or show that something never came. The copy is rewound, so reading starts at its
// first field.
struct EntryRecorder {
    std::vector<CMsg> got;
    void OnNetMessage(CMsg& msg) {
        got.push_back(msg);
        got.back().Clear();
    }
};

// Each test gets a fresh world from the sample file behind a real local server and opens the
// clients it needs with Connect. Ask is the usual round trip on one of them.
class WorldEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        std::string path = ZOR_SOURCE_DIR;
        path += "/sample/world.txt";
        world::World w;
        ASSERT_TRUE(w.Load(path, error)) << error;
        served = std::make_unique<CLoopbackWorld>(w);
        served->Attach(server);
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        // The kernel gets no connection here, since a test may open several; the fixture keeps
        // them in clients and deletes them itself.
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime,
                                           nullptr);
    }
    void TearDown() override {
        for (auto& [net, recorder] : clients) {
            // Built from the same recorder and method as in Connect, and taken off while the
            // recorder is still alive in clients.
            net->m_receivers.Remove(MakeMemberDelegate(recorder.get(), &EntryRecorder::OnNetMessage));
            delete net;
        }
        server.Stop();
    }
    INetHandler* Connect() {
        INetHandler* net = CreateNetvio();
        auto recorder = std::make_unique<EntryRecorder>();
        net->m_receivers.Append(MakeMemberDelegate(recorder.get(), &EntryRecorder::OnNetMessage));
        EXPECT_TRUE(net->Connect("127.0.0.1", server.Port()));
        EXPECT_TRUE(test::WaitFor([&] {
            net->Poll();
            return net->IsConnected();
        }));
        // The delegate already holds the recorder's address. Moving the unique_ptr leaves the
        // recorder where it is, also when the vector grows with the next client.
        clients.emplace_back(net, std::move(recorder));
        return net;
    }
    EntryRecorder& Of(INetHandler* net) {
        for (auto& [n, r] : clients) {
            if (n == net) {
                return *r;
            }
        }
        throw std::logic_error("unknown client");
    }
    // Sends id (no body) and waits for count answers with the reply id.
    std::vector<CMsg> Ask(INetHandler* net, CMsg request, uint16_t reply, std::size_t count = 1) {
        EntryRecorder& r = Of(net);
        // Starting empty keeps answers to earlier requests out of the count. What arrives from
        // here on, under any id, stays in the recorder for the test to look at afterwards.
        r.got.clear();
        net->SendMsg(request, 1, 0);
        std::vector<CMsg> answers;
        test::WaitFor([&] {
            net->Poll();
            // Rebuilt on each turn, because got keeps growing and appending would count the same
            // answer twice.
            answers.clear();
            for (const CMsg& m : r.got) {
                if (m.GetID() == reply) {
                    answers.push_back(m);
                }
            }
            // A dropped connection ends the wait at once. The outcome isn't checked here: callers
            // compare the size, which may be below count or above it.
            return answers.size() >= count || !net->IsConnected();
        });
        return answers;
    }
    // The default protocol, 6, is the one the sample accounts get in with; with 5 the right
    // account and password still get -5.
    static CMsg Login(const char* account, const char* password, uint16_t protocol = 6) {
        CMsg m;
        m.ID(1000) << account << password << protocol << uint16_t{0} << uint8_t{0};
        return m;
    }
    static CMsg Bare(uint16_t id) {
        CMsg m;
        m.ID(id);
        return m;
    }

    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    std::unique_ptr<CKernel> kernel;
    std::vector<std::pair<INetHandler*, std::unique_ptr<EntryRecorder>>> clients;
};

TEST_F(WorldEntryTest, EachSampleAccountGetsItsAnswer) {
    struct Row {
        const char* account;
        const char* password;
        uint16_t protocol;
        int32_t result;
        uint16_t flag;
        uint8_t created;
    };
    // An unknown account and a wrong password get the same -2. The last two columns matter only
    // where the result is 0, since nothing after the result is read from a refusal.
    const Row rows[] = {{"dancer1", "step1234", 6, 0, 0, 1}, {"newbie1", "step1234", 6, 0, 0, 0},
                        {"oldver1", "step1234", 6, 0, 2, 1}, {"dancer1", "wrong", 6, -2, 0, 0},
                        {"nobody", "step1234", 6, -2, 0, 0}, {"banned1", "step1234", 6, -4, 0, 0},
                        {"dancer1", "step1234", 5, -5, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.account) + " " + row.password);
        INetHandler* net = Connect();
        const std::vector<CMsg> answers = Ask(net, Login(row.account, row.password, row.protocol), 1001);
        ASSERT_EQ(answers.size(), 1u);
        CMsg reply = answers[0];
        int32_t result = 1;
        uint16_t protocol = 0, flag = 9;
        uint8_t prompt = 9, created = 9;
        reply >> result;
        EXPECT_EQ(result, row.result);
        if (row.result == 0) {
            reply >> protocol >> flag >> prompt >> created;
            EXPECT_EQ(protocol, 6);
            EXPECT_EQ(flag, row.flag);
            EXPECT_EQ(created, row.created);
        }
        // Without this the dancer1 of the first row would still be online when the login after the
        // loop needs that account.
        net->Close();
    }
    // Logged in on one connection: a second one is refused as online elsewhere.
    INetHandler* first = Connect();
    ASSERT_TRUE(test::LogInLoopback(*first));
    INetHandler* second = Connect();
    const std::vector<CMsg> answers = Ask(second, Login("dancer1", "step1234"), 1001);
    ASSERT_EQ(answers.size(), 1u);
    CMsg reply = answers[0];
    int32_t result = 0;
    reply >> result;
    EXPECT_EQ(result, -3);
}

TEST_F(WorldEntryTest, NothingIsAnsweredBeforeALoginAndGhostsAreDropped) {
    INetHandler* net = Connect();
    Of(net).got.clear();
    CMsg names = Bare(1018);
    CMsg options = Bare(2041);
    net->SendMsg(names, 1, 0);
    net->SendMsg(options, 1, 0);
    // Waiting for both requests to reach the server makes sure they met a connection that had not
    // logged in yet.
    ASSERT_TRUE(test::WaitFor([&] { return server.ReceivedMessages().size() >= 2; }));
    ASSERT_TRUE(test::LogInLoopback(*net));
    for (const CMsg& m : Of(net).got) {
        EXPECT_TRUE(m.GetID() == 1001) << "answered before the login: " << m.GetID();
    }
    EXPECT_EQ(Ask(net, Bare(1018), 1019).size(), 1u) << "after it";

    INetHandler* ghost = Connect();
    // No answer comes because the world hangs up, which also ends Ask early; the next check tells
    // that apart from a mere time-out.
    EXPECT_TRUE(Ask(ghost, Login("ghost1", "step1234"), 1001).empty());
    EXPECT_FALSE(ghost->IsConnected());
}

TEST_F(WorldEntryTest, TheChannelListComesInPartsAndAFullChannelRefuses) {
    INetHandler* net = Connect();
    ASSERT_TRUE(test::LogInLoopback(*net));
    // Six sample channels, two a part: flags 1, 1, 0.
    const std::vector<CMsg> parts = Ask(net, Bare(1002), 1003, 3);
    ASSERT_EQ(parts.size(), 3u);
    uint32_t total = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Reading moves a message's read position, so a copy of the const part is read. Flag 1
        // promises another part and 0 marks the last: parts 0 and 1 carry 1, part 2 carries 0.
        CMsg part = parts[i];
        uint32_t count = 0;
        uint8_t flag = 9;
        part >> count >> flag;
        total += count;
        EXPECT_EQ(flag, i + 1 == parts.size() ? 0 : 1) << i;
    }
    EXPECT_EQ(total, 6u);

    struct Row {
        uint16_t server, channel;
        int32_t result, reason;
    };
    // All three go over one connection, the accepted entry first, so the refusals also hold for a
    // client that already entered a channel. A reason follows only a result other than 0.
    for (const Row& row : {Row{0, 1, 0, 0}, Row{1, 1, 1, -1}, Row{3, 0, 1, -2}}) {
        SCOPED_TRACE(row.server * 100 + row.channel);
        CMsg enter;
        enter.ID(1004) << row.server << row.channel;
        const std::vector<CMsg> answers = Ask(net, enter, 1005);
        ASSERT_EQ(answers.size(), 1u);
        CMsg reply = answers[0];
        int32_t result = 9, reason = 0;
        reply >> result;
        EXPECT_EQ(result, row.result);
        if (result != 0) {
            reply >> reason;
            EXPECT_EQ(reason, row.reason);
        }
    }
}

} // namespace

namespace {

// The tutorial's progress is the account's: a first pass (1013) is confirmed (1014) and
// answered by the next 1011; a lesson that does not exist changes nothing.
TEST_F(WorldEntryTest, TutorialProgressIsKeptPerAccount) {
    INetHandler* net = Connect();
    ASSERT_TRUE(test::LogInLoopback(*net));
    // Returns 99 when no answer came, which matches neither progress the test expects. Each call
    // goes through Ask and so empties the recorder first.
    const auto progress = [&] {
        const std::vector<CMsg> info = Ask(net, Bare(1011), 1012);
        uint8_t value = 99;
        if (!info.empty()) {
            CMsg m = info[0];
            m >> value;
        }
        return value;
    };
    EXPECT_EQ(progress(), 0);
    CMsg first;
    first.ID(1013) << uint8_t{1};
    EXPECT_EQ(Ask(net, first, 1014).size(), 1u);
    EXPECT_EQ(progress(), 1);
    // The values just outside the lessons 1 to 4. No answer is expected, so they are sent without
    // a wait.
    for (uint8_t bad : {uint8_t{0}, uint8_t{5}}) {
        CMsg wrong;
        wrong.ID(1013) << bad;
        net->SendMsg(wrong, 1, 0);
    }
    // This request follows the two bad ones on the same connection, so its answer shows they were
    // handled. A wrong 1014 would be left in the recorder for the loop below.
    EXPECT_EQ(progress(), 1);
    for (const CMsg& m : Of(net).got) {
        EXPECT_NE(m.GetID(), 1014) << "a lesson past the four was confirmed";
    }
}

// Two accounts online together: one with a record of its own is its own player, the
// other the world's; what one spends (the card machine's coupons) the other keeps.
TEST_F(WorldEntryTest, AnAccountWithItsOwnRecordIsAnotherPlayer) {
    INetHandler* mira = Connect();
    ASSERT_TRUE(test::LogInLoopback(*mira));
    INetHandler* ruby = Connect();
    ASSERT_TRUE(test::LogInLoopback(*ruby, "dancer2"));
    const auto name = [&](INetHandler* net) {
        const std::vector<CMsg> info = Ask(net, Bare(2000), 2001);
        int32_t result = -1;
        std::string text;
        if (!info.empty()) {
            CMsg m = info[0];
            m >> result >> text;
        }
        return text;
    };
    const auto play = [&](INetHandler* net) {
        const std::vector<CMsg> answer = Ask(net, Bare(3500), 3501);
        int32_t result = -9;
        if (!answer.empty()) {
            CMsg m = answer[0];
            m >> result;
        }
        return result;
    };
    // The players take turns, so each second row shows that the other's play in between changed
    // nothing: Mira still has a coupon and Ruby still has none.
    const struct {
        INetHandler* net;
        const char* name;
        int32_t play; // 1: no coupon
    } rows[] = {{mira, "Mira", 0}, {ruby, "Ruby", 1}, {mira, "Mira", 0}, {ruby, "Ruby", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(name(row.net), row.name);
        EXPECT_EQ(play(row.net), row.play);
    }    // Adding a player online as a friend tells that player (2047); a black-list entry does not.
    Of(ruby).got.clear();
    CMsg black;
    // The black-list entry goes first, so a push it caused would raise the count at the end from 1
    // to 2.
    black.ID(2061) << "Ruby";
    EXPECT_EQ(Ask(mira, black, 2062).size(), 1u);
    CMsg add;
    add.ID(2033) << "Ruby";
    EXPECT_EQ(Ask(mira, add, 2034).size(), 1u);
    const auto heard = [&] {
        std::vector<std::string> names; // the 2047 pushes Ruby got
        for (CMsg m : Of(ruby).got) {
            std::string from;
            m.Clear();
            m >> from;
            if (m.GetID() == 2047) {
                names.push_back(from);
            }
        }
        return names;
    };
    ASSERT_TRUE(test::WaitFor([&] {
        ruby->Poll();
        const std::vector<std::string> names = heard();
        return std::find(names.begin(), names.end(), "Mira") != names.end();
    }));
    const std::vector<std::string> names = heard();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Mira"), 1) << "once, for the friend";
}

} // namespace
