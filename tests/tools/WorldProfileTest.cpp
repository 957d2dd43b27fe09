// The sample world's profile and room cards: 2037 answered with the asked player's 2038
// (the married pair each with its partner), the own details saved by 2043 and shown by
// the next 2038, a stranger's plain record, and 2084 answered with its room's 2085 (a
// random song, a full room and sub-mode 3 among them).
#include <gtest/gtest.h>

#include <string>

#include "data/MsgReader.h"
#include "data/PlayerBlock.h"
#include "data/UserMgr.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/LoopbackWorld.h"

namespace {

class WorldProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        std::string path = ZOR_SOURCE_DIR;
        path += "/sample/world.txt";
        ASSERT_TRUE(w.Load(path, error)) << error;
        served = std::make_unique<CLoopbackWorld>(w);
        served->Attach(server);
    }
    std::vector<CMsg> Ask(uint16_t id, CMsg request) {
        request.ID(id);
        request.Clear();
        return server.GetReply(id)(1, request);
    }
    // The one 2038 answering 2037 for name, read into out; false on a failure result.
    bool Profile(const std::string& name, CPlayerInfo& out) {
        CMsg request;
        request << name.c_str();
        std::vector<CMsg> replies = Ask(2037, request);
        EXPECT_EQ(replies.size(), 1u);
        if (replies.empty()) {
            return false;
        }
        CMsgReader r(replies[0]);
        if (r.Get<int32_t>() != 0) {
            return false;
        }
        ReadPlayerBlock(r, out);
        EXPECT_TRUE(r.Ok());
        EXPECT_EQ(r.Left(), 0u);
        return true;
    }

    world::World w;
    std::unique_ptr<CLoopbackWorld> served;
    CLoopbackServer server;
};

TEST_F(WorldProfileTest, TheMarriedPairAnswerWithEachOther) {
    CPlayerInfo kai, mira;
    ASSERT_TRUE(Profile("Kai", kai));
    EXPECT_STREQ(kai.partnerName, "Mira");
    EXPECT_EQ(kai.coupleLevel, 2);
    EXPECT_EQ(kai.openInfo, 0);
    ASSERT_NE(kai.shownPet, nullptr);
    EXPECT_EQ(kai.shownPet->petValue, 1000003);
    CUserMgr users; // the own block carries its details whatever the switch
    CPlayerInfo me;
    std::snprintf(me.name, sizeof me.name, "Mira");
    users.AddUser(&me, true, true);
    ASSERT_TRUE(Profile("Mira", mira));
    EXPECT_STREQ(mira.partnerName, "Kai");
    EXPECT_STREQ(mira.city, "Harbour");
    EXPECT_EQ(mira.badgeValues[0], 63);

    CMsg save;
    save << uint8_t{1} << uint8_t{0} << uint8_t{0} << uint8_t{33} << "Port"
         << "7"
         << "Lion";
    EXPECT_TRUE(Ask(2043, save).empty());
    CPlayerInfo again;
    ASSERT_TRUE(Profile("Mira", again));
    EXPECT_EQ(again.openBill, 1);
    EXPECT_EQ(again.age, 33);
    EXPECT_STREQ(again.city, "Port");
}

TEST_F(WorldProfileTest, AStrangerHasAPlainRecordAndAnUnknownNameFails) {
    CPlayerInfo bram;
    ASSERT_TRUE(Profile("Bram", bram));
    EXPECT_EQ(bram.level, 17);
    EXPECT_STREQ(bram.partnerName, "");
    CPlayerInfo none;
    EXPECT_FALSE(Profile("Nobody", none));
}

TEST_F(WorldProfileTest, TheRadarAndAMergeAnswer) {
    // A channel user is found, a known player not online (a profile, another account's
    // record) is offline, anyone else is not found; a searcher without a radar gets 3.
    const struct {
        const char* name;
        bool radar;
        int32_t result;
    } cases[] = {{"Bram", true, 0}, {"Ruby", true, 1},
                 {"Nobody", true, 2}, {"Bram", false, 3}, {"Nobody", false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.radar ? "" : " without a radar"));
        world::World searcher = w;
        searcher.player.radar = c.radar ? 1 : 0;
        CLoopbackWorld served2(searcher);
        CLoopbackServer server2;
        served2.Attach(server2);
        CMsg radar;
        radar << c.name;
        radar.ID(2050);
        radar.Clear();
        std::vector<CMsg> found = server2.GetReply(2050)(1, radar);
        ASSERT_EQ(found.size(), 1u);
        CMsgReader r(found[0]);
        EXPECT_EQ(r.String(), c.name);
        EXPECT_EQ(r.Get<int32_t>(), c.result);
        EXPECT_EQ(r.Left(), c.result == 0 ? 8u : 0u);
    }
    // Puzzle 0 of the own profile is complete: merged once (its mail listed after the
    // merge), then missing.
    const std::size_t mails = served->World().mails.size();
    for (int32_t expected : {0, 1}) {
        CMsg merge;
        merge << uint8_t{0};
        std::vector<CMsg> replies = Ask(3502, merge);
        ASSERT_EQ(replies.size(), 1u);
        CMsgReader m(replies[0]);
        EXPECT_EQ(m.Get<int32_t>(), expected);
        ASSERT_EQ(served->World().mails.size(), mails + 1);
        EXPECT_EQ(served->World().mails.back().title, "Puzzle 1");
    }
}

TEST_F(WorldProfileTest, ARoomAnswersWithItsCard) {
    CMsg request;
    request << int32_t{101};
    std::vector<CMsg> replies = Ask(2084, request);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].GetID(), 2085);
    CMsgReader r(replies[0]);
    EXPECT_EQ(r.String(), "Friday Practice");
    CMsg unknown;
    unknown << int32_t{9999};
    EXPECT_TRUE(Ask(2084, unknown).empty());
}

// The rooms whose cards differ: a random song, six of six places taken, sub-mode 3.
TEST_F(WorldProfileTest, TheCardsOfARandomSongAFullRoomAndSubModeThree) {
    struct Case {
        int32_t number;
        const char* name;
        uint8_t state, mode, subMode, players, places;
        bool chosenSong;
    };
    const Case cases[] = {
        {102, "Speed Run", 1, 5, 0, 1, 6, false},
        {18, "Six Of Six", 1, 1, 0, 6, 6, true},
        {3, "Diamond Hall", 1, 0, 3, 1, 6, true},
    };
    for (const Case& c : cases) {
        CMsg request;
        request << c.number;
        std::vector<CMsg> replies = Ask(2084, request);
        ASSERT_EQ(replies.size(), 1u) << c.number;
        CMsgReader r(replies[0]);
        EXPECT_EQ(r.String(), c.name);
        EXPECT_EQ(r.Get<uint8_t>(), c.state) << c.number;
        EXPECT_EQ(r.Get<uint8_t>(), c.mode) << c.number;
        EXPECT_EQ(r.Get<uint8_t>(), c.subMode) << c.number;
        const uint8_t players = r.Get<uint8_t>();
        EXPECT_EQ(players, c.players) << c.number;
        EXPECT_EQ(r.Get<uint8_t>(), c.places) << c.number;
        r.Get<uint8_t>();
        r.Get<uint8_t>();
        r.Get<int32_t>();
        r.Get<uint8_t>();
        EXPECT_EQ(r.Get<uint8_t>() == 255, c.chosenSong) << c.number;
        for (uint8_t p = 0; p < players; ++p) {
            r.Get<uint8_t>();
            EXPECT_FALSE(r.String().empty()) << c.number;
            r.Get<int32_t>();
        }
        EXPECT_TRUE(r.Ok()) << c.number;
        EXPECT_EQ(r.Left(), 0u) << c.number;
    }
}

} // namespace
