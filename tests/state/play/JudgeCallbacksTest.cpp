// The judge callbacks in a song, as the note engine calls them: what reaches the server
// (combo announcements 4035, milestones 4044, the revive 4074), the low-life voice's
// spacing and the revive's life, in rooms of two and six.
#include <gtest/gtest.h>

#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "note/NewNote.h"
#include "state/play/StateGameplay.h"
#include "tests/support/PlayHarness.h"

namespace {

using test::PlayHarness;
using Bytes = std::vector<uint8_t>;

// A harness in play, its frame clock an hour from its start, the local player on place 1.
struct JudgeRoom {
    explicit JudgeRoom(int players) : h(players, 1) {
        h.clock.counter += 3600 * test::ExactClock::kCountsPerSecond;
        EXPECT_TRUE(h.RunUntil([&] { return h.Play() != nullptr && h.Play()->playPhase == 5; }));
        play = h.Play();
    }
    // One judgement of the grade; the bodies of the ids it sent.
    std::vector<Bytes> Judge(uint32_t grade, uint16_t id) {
        const std::size_t before = h.AllSent().size();
        JudgeReport report{grade, 0};
        play->OnJudge(&report);
        std::vector<Bytes> out;
        for (std::size_t i = before; i < h.AllSent().size(); ++i) {
            if (h.AllSent()[i].GetID() == id) {
                out.push_back(h.AllSent()[i].Body());
            }
        }
        return out;
    }
    PlayHarness h;
    CStateGameplay* play = nullptr;
};

TEST(JudgeCallbacks, CombosAndMilestonesAreAnnouncedOnceEach) {
    for (int players : {2, 6}) {
        SCOPED_TRACE(players);
        JudgeRoom r(players);
        ASSERT_NE(r.play, nullptr);
        CDancer* own = r.play->ownDancer;
        ASSERT_NE(own, nullptr);
        // lastCombo before a judgement, its grade, the 4035 and 4044 bodies it sends.
        struct Case {
            uint32_t lastCombo, grade;
            std::vector<Bytes> combo, milestone;
        };
        const Case cases[] = {
            {99, 4, {{0, 0}}, {}},  {599, 3, {{4, 0}}, {}}, {199, 4, {{1, 0}}, {}},
            {99, 2, {}, {}},        {49, 4, {}, {{4, 0}}},  {50, 4, {}, {}},
            {149, 3, {}, {{5, 0}}}, {799, 4, {{4, 0}}, {{8, 0}}}, {1, 4, {}, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.lastCombo);
            r.play->lastCombo = c.lastCombo;
            const std::size_t before = r.h.AllSent().size();
            EXPECT_EQ(r.Judge(c.grade, 4035), c.combo);
            r.h.net->sent.resize(before);
            r.play->lastCombo = c.lastCombo;
            EXPECT_EQ(r.Judge(c.grade, 4044), c.milestone);
        }
        // Misses: the totals 10 and 100 are announced, a dead dancer's never.
        struct Miss {
            uint32_t before;
            int32_t hp;
            std::vector<Bytes> milestone;
        };
        for (const Miss& m : {Miss{9, 1000, {{0, 0}}}, Miss{99, 1000, {{3, 0}}},
                              Miss{100, 1000, {}}, Miss{9, -150, {}}}) {
            own->missCount = m.before;
            own->hp = m.hp;
            EXPECT_EQ(r.Judge(1, 4044), m.milestone) << m.before << " " << m.hp;
        }
    }
}

// Life falling below 100 sounds the voice (the dancer notes when) at most once in 30001 ms;
// life already below 100 stays silent.
TEST(JudgeCallbacks, TheLowLifeVoiceSpeaksAtMostOnceInThirtySeconds) {
    JudgeRoom r(2);
    ASSERT_NE(r.play, nullptr);
    CDancer* own = r.play->ownDancer;
    ASSERT_NE(own, nullptr);
    struct Step {
        uint32_t after; // ms since the previous step
        int32_t hp;     // before a miss (-50)
        bool voice;
    };
    const Step steps[] = {{0, 100, true},      {10000, 100, false}, {20000, 100, false},
                          {1, 100, true},      {40000, 90, false},  {0, 150, false},
                          {30001, 149, true}};
    uint32_t lastVoice = own->lastWarningTime;
    for (const Step& s : steps) {
        r.h.localTime->time += s.after;
        own->hp = s.hp;
        r.Judge(1, 0);
        const bool voiced = own->lastWarningTime != lastVoice;
        EXPECT_EQ(voiced, s.voice) << s.after << " " << s.hp;
        if (voiced) {
            EXPECT_EQ(own->lastWarningTime, r.h.localTime->time);
            lastVoice = own->lastWarningTime;
        }
    }
}

// With the revive item worn, a miss that ends the life sends 4074, sets life 500 and uses
// one revive; without revives left the dancer dies. 4075 brings the count back.
TEST(JudgeCallbacks, AReviveGivesLifeFiveHundredOncePerRevive) {
    JudgeRoom r(6);
    ASSERT_NE(r.play, nullptr);
    CDancer* own = r.play->ownDancer;
    CPlayerInfo* me = r.h.users.GetLocalPlayer();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(me, nullptr);
    me->functionItems[15].itemId = 100889;
    me->reviveCount = 2;
    for (int32_t left : {1, 0}) {
        own->hp = -100;
        EXPECT_EQ(r.Judge(1, 4074), std::vector<Bytes>{Bytes{}});
        EXPECT_EQ(own->hp, 500);
        EXPECT_EQ(me->reviveCount, left);
    }
    own->hp = -100;
    EXPECT_TRUE(r.Judge(1, 4074).empty());
    EXPECT_EQ(own->hp, -150);
    // The server's count: taken on result 0 only.
    CMsg counted;
    counted.ID(4075) << uint8_t{0} << uint32_t{5};
    r.play->OnNetMessage(counted);
    EXPECT_EQ(me->reviveCount, 5);
    CMsg refused;
    refused.ID(4075) << uint8_t{1} << uint32_t{9};
    r.play->OnNetMessage(refused);
    EXPECT_EQ(me->reviveCount, 5);
}

} // namespace
