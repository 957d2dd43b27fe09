// The lobby's personal notices: the proposal and its answers, the results of a proposal
// and of a ring change, the pet's outings and explorations (with their dialog now or
// later), the pet panel, the pet's status and poll, and the mood cycle on an exact clock.
#include <gtest/gtest.h>

#include <cstring>

#include "2DControl/CtlLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "platform/clock/Clock.h"
#include "platform/text/Gbk.h"
#include "state/community/CommunityUi.h"
#include "state/dialog/RiskResultDlg.h"
#include "tests/state/LobbyWorld.h"
#include "tests/support/ExactClock.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobbyUsers.h"

namespace {

using test::World;

// The box's text once its screen is built (a frame).
std::string LnBoxText() {
    World().Frame();
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("State-Label"));
    // With no box open this is an empty string, so comparing with "" cannot tell a missing box
    // from a silent one; tests that care check GetMessageBox() itself.
    return g_pZorUIMgr->GetMessageBox() && label ? label->GetText() : std::string();
}

std::string LnLabel(const char* name) {
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
    return label ? label->GetText() : "<none>";
}

bool LnShown(const char* name) {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    return c && c->IsVisible();
}

class LobbyNotices : public test::LobbySuite {
protected:
    void SetUp() override {
        LobbySuite::SetUp();
        g_pZorUIMgr->CloseMessageBox(); // the wait box of the start
    }
    void TearDown() override {
        // The clock tests install the address of a local ExactClock, so it is taken back here
        // before anything else asks for the time.
        plat::SetClockSource(nullptr);
        g_pZorUIMgr->CloseMessageBox();
    }
    // The own player with a shown pet (its worn items keyed by bag slots 40, 41, 42).
    CPetEntry& OwnPet(int16_t satiety = 50, int16_t mood = 50) {
        CPlayerInfo& me = World().Own();
        // Only the first call allocates; later calls in the same test overwrite the same pet with
        // new figures.
        if (!me.pets[0]) {
            me.pets[0] = new CPetEntry;
        }
        CPetEntry* pet = me.pets[0];
        pet->petKind = 1000000;
        pet->carried = 1;
        pet->fullness = satiety;
        pet->mood = mood;
        pet->petExtra[0] = 40;
        pet->petExtra[1] = 41;
        pet->petExtra[2] = 42;
        me.petCount = 1;
        me.ShowOwnPet(me.pets[0]);
        return *me.shownPet;
    }
    CRiskResultDlg* Exploration() const {
        return dynamic_cast<CRiskResultDlg*>(m_lobby->OpenDialog(4));
    }
};

TEST_F(LobbyNotices, ProposalResultsShowTheirTextsAndAskForTheOwnRecord) {
    struct Case {
        uint8_t answer;
        int32_t result;
        const char* text; // "" no text, null no box
    };
    // With result 1 the answer picks the text: 1 married, 0 refused, 7 nothing. Result 0 opens no
    // box at all. Negative results have their own texts, and a code without one, such as -10 or 5,
    // falls back to the general error.
    const Case cases[] = {
        {1, 1, "恭喜您与玩家Pam正式结为夫妻。请到邮件箱领取结婚礼品。"},
        {0, 1, "玩家Pam已经谢绝了您的求婚申请~"},
        {7, 1, ""},
        {1, 0, nullptr},
        {0, -1, "昵称或誓言过长"},
        {0, -8, "自己在游戏房间里"},
        {0, -15, "结婚双方需同时在线且处于同一频道中"},
        {0, -18, "对方正处于游戏房间中，无法对其发出申请"},
        {0, -10, "未知错误。"},
        {0, 5, "未知错误。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        g_pZorUIMgr->CloseMessageBox();
        World().ClearSent();
        World().Deliver(world::ProposalResult(c.answer, c.result, "Pam"));
        if (c.text) {
            EXPECT_EQ(LnBoxText(), plat::Gbk(c.text));
        } else {
            EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr);
        }
        // The whole list is compared, so each row must send exactly one 2000 and nothing else,
        // even where no box opens.
        EXPECT_EQ(World().SentIds(), std::vector<uint16_t>{2000});
    }
    struct Ring {
        uint8_t answer;
        int32_t result;
        const char* text;
    };
    // The codes do not carry over from the proposal: the text that stands for -15 there is -1
    // here, and -2 is already the general error.
    for (const Ring& c : {Ring{1, 1, "结婚戒指已成功更换成足金戒指。"},
                          Ring{0, 1, "您的另一半拒绝了更换戒指"}, Ring{3, 1, ""},
                          Ring{0, -1, "结婚双方需同时在线且处于同一频道中"},
                          Ring{0, 0, nullptr}, Ring{0, -2, "未知错误。"}}) {
        SCOPED_TRACE(c.result);
        g_pZorUIMgr->CloseMessageBox();
        World().ClearSent();
        World().Deliver(world::RingChangeResult(c.answer, c.result, 3));
        if (c.text) {
            EXPECT_EQ(LnBoxText(), plat::Gbk(c.text));
        } else {
            EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr);
        }
        EXPECT_EQ(World().SentIds(), std::vector<uint16_t>{2000});
    }
}

TEST_F(LobbyNotices, AProposalIsAnsweredWithTheStoredNameAndRing) {
    World().Deliver(world::Proposal(2, "Pam", 5, "always"));
    EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr) << "only kind 1";
    struct Answer {
        uintptr_t result;
        int accept; // -1: no fields
    };
    for (const Answer& a : {Answer{CNoticeBoxDlg::kYes, 1}, Answer{CNoticeBoxDlg::kNo, 0},
                            Answer{CNoticeBoxDlg::kClose, -1}}) {
        SCOPED_TRACE(a.result);
        World().Deliver(world::Proposal(1, "Pam", 5, "always"));
        EXPECT_EQ(LnBoxText(), std::string(plat::Gbk("玩家Pam向你求婚:\nalways\n你愿意吗？")));
        World().ClearSent();
        if (a.result == CNoticeBoxDlg::kClose) {
            // The question has no close button: the box closed otherwise.
            m_lobby->OnProposalAnswer(a.result);
        } else {
            World().Answer(static_cast<int>(a.result)); // the player's button
        }
        const CMsg* sent = World().LastSent(6504);
        ASSERT_NE(sent, nullptr);
        // Reading works on a copy, which leaves the recorded message untouched. Clear() does not
        // drop the body, as the fields read after it show.
        CMsg m = *sent;
        m.Clear();
        // A box that closes without a choice still sends 6504, but with an empty body, so there
        // are no fields to read.
        if (a.accept < 0) {
            EXPECT_TRUE(m.Body().empty());
            continue;
        }
        uint8_t accept = 9, ring = 0;
        std::string name;
        m >> accept >> name >> ring;
        EXPECT_EQ(accept, a.accept);
        EXPECT_EQ(name, "Pam");
        EXPECT_EQ(ring, 5);
    }

    // An over-long vow is cut to 99 bytes on a character boundary.
    std::string vow;
    // 爱 takes two bytes in GBK, so "x" and 60 of them make 121 bytes. The 99 kept are the "x" and
    // 49 characters, 1 + 98, which is the substr(0, 98) below.
    for (int i = 0; i < 60; ++i) {
        vow += plat::Gbk("爱");
    }
    World().Deliver(world::Proposal(1, "Pam", 5, "x" + vow));
    EXPECT_EQ(LnBoxText(), std::string(plat::Gbk("玩家Pam向你求婚:\n")) + "x" + vow.substr(0, 98) +
                             plat::Gbk("\n你愿意吗？"));

    World().Deliver(world::RingChange(1, 4));
    EXPECT_EQ(LnBoxText(), std::string(plat::Gbk("您的另一半希望把戒指换为红宝石戒指")));
    World().Answer(CNoticeBoxDlg::kYes);
    CMsg m = *World().LastSent(6510);
    m.Clear();
    uint8_t accept = 0, ring = 0;
    m >> accept >> ring;
    EXPECT_EQ(accept, 1);
    EXPECT_EQ(ring, 4);
    EXPECT_STREQ(commui::RingName(8), "");
}

TEST_F(LobbyNotices, ExplorationsKeepFiveItemsAndRewardPointsOnlyIntoAFreeSlot) {
    struct Case {
        std::vector<uint32_t> items;
        int32_t points;
        int32_t count; // -1: no dialog
        std::vector<uint32_t> shown;
    };
    // Points become one more item after the found ones: {11, 12} with 150 gives a count of 3 with
    // 1090901 in third place. Five slots are all there is, so of seven items 6 and 7 are dropped,
    // and five items with 500 points leave no room for the reward. Nothing found and no points
    // opens a box instead of the dialog.
    const Case cases[] = {
        {{11, 12}, 150, 3, {11, 12, 1090901, 0, 0}},
        {{}, 300, 1, {1090902, 0, 0, 0, 0}},
        {{}, 100, 1, {1090900, 0, 0, 0, 0}},
        {{1, 2, 3, 4, 5, 6, 7}, 0, 5, {1, 2, 3, 4, 5}},
        {{1, 2, 3, 4, 5}, 500, 5, {1, 2, 3, 4, 5}},
        {{}, 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items.size());
        g_pZorUIMgr->CloseMessageBox();
        World().ClearSent();
        World().Deliver(world::PetExploration(c.items, c.points));
        EXPECT_EQ(World().CountSent(2000), 1);
        CRiskResultDlg* dlg = Exploration();
        if (c.count < 0) {
            EXPECT_EQ(dlg, nullptr);
            EXPECT_EQ(LnBoxText(), plat::Gbk("很遗憾,您的宠物一无所获,下次努力吧!  "));
            continue;
        }
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->count, c.count);
        EXPECT_EQ(std::vector<uint32_t>(dlg->items, dlg->items + 5), c.shown);
        // The dialog has to be gone before the next row, whose result would otherwise wait behind
        // it, as the part after the loop shows.
        World().PressEsc();
        World().Frame();
        EXPECT_EQ(Exploration(), nullptr);
    }

    // With a dialog open the result waits for it to close.
    m_lobby->Dialogs().OnSettingClick(0, 0, 0);
    World().Deliver(world::PetExploration({11, 12}, 150));
    World().Frame();
    EXPECT_EQ(Exploration(), nullptr);
    m_lobby->OpenDialog(5)->OnEscape();
    World().Frames(2);
    ASSERT_NE(Exploration(), nullptr);
    EXPECT_EQ(Exploration()->count, 3);

    World().ClearSent();
    World().Deliver(world::PetOuting(6));
    EXPECT_EQ(LnBoxText(), plat::Gbk("宠物在网吧玩了会【Korvalin】，心情大好 "));
    World().Deliver(world::PetOuting(0, 1));
    EXPECT_EQ(World().CountSent(2000), 2);
}

TEST_F(LobbyNotices, ThePetsItemsDressThePetAndShowThePanel) {
    // Slot 41 is one of the slots OwnPet() gives the pet, slot 7 is not; so one item is worn and
    // the other merely lies in the bag.
    world::BagItem worn;
    worn.slot = 41;
    worn.id = 1040000;
    world::BagItem other;
    other.slot = 7;
    other.id = 1020002;
    World().Own();
    World().Deliver(world::PetItems({worn, other}));
    EXPECT_TRUE(LnShown("Pet"));
    EXPECT_FALSE(LnShown("PetShow"));
    EXPECT_FALSE(LnShown("PetAvatarShow"));
    EXPECT_EQ(m_lobby->Pets().Items().size(), 2u);

    CPetEntry& pet = OwnPet();
    World().Deliver(world::PetItems({worn, other}));
    EXPECT_FALSE(LnShown("Pet"));
    EXPECT_TRUE(LnShown("PetBG"));
    EXPECT_TRUE(g_pZorUIMgr->FindControl("PetBG")->IsDisabled());
    EXPECT_TRUE(LnShown("PetShow"));
    EXPECT_TRUE(LnShown("PetAvatarShow"));
    EXPECT_FALSE(LnShown("expre"));
    // The worn item lands at the index of its slot: petExtra[1] is 41, so petItems[1] gets
    // 1040000. Slots 40 and 42 have no item in the message and come out as kEmptyItem.
    EXPECT_EQ(pet.petItems[0], kEmptyItem);
    EXPECT_EQ(pet.petItems[1], 1040000);
    EXPECT_EQ(pet.petItems[2], kEmptyItem);

    World().Deliver(world::PetStatusMsg(4, 900, 35, 80, 12));
    EXPECT_EQ(pet.petLevel, 4);
    EXPECT_EQ(pet.petExp, 900);
    EXPECT_EQ(pet.fullness, 35);
    EXPECT_EQ(pet.mood, 80);
    EXPECT_EQ(pet.actionPoints, 12);
}

// The panel's two pet buttons, clicked as the pet items show them: without a pet the one
// shown says so, with a pet the other opens its information.
TEST_F(LobbyNotices, ThePetButtonsSayThereIsNoPetOrOpenItsInformation) {
    World().Own();
    World().Deliver(world::PetItems({}));
    World().Mouse("Pet");
    EXPECT_EQ(LnBoxText(), plat::Gbk("您还没有宠物，快去商店抱一只回来吧！"));
    World().Dismiss();
    EXPECT_EQ(m_lobby->OpenDialog(3), nullptr);
    OwnPet();
    World().Deliver(world::PetItems({}));
    World().Mouse("PetShow");
    EXPECT_NE(m_lobby->OpenDialog(3), nullptr);
}

TEST_F(LobbyNotices, ThePetIsPolledEveryFiveMinutesOnlyWhileShown) {
    test::ExactClock clock;
    // The exact clock starts at the present time, turned from milliseconds into counts, and is set
    // before the switch because afterwards timeGetTime() would read from it. The widening to 64
    // bits keeps the product from wrapping.
    clock.counter = uint64_t{plat::timeGetTime()} * test::ExactClock::kCountsPerSecond / 1000;
    plat::SetClockSource(&clock);
    g_pUserMgr->lastPetReport = plat::timeGetTime();
    World().Own();
    clock.Sleep(400000);
    World().Frame();
    EXPECT_EQ(World().CountSent(11018), 0) << "no pet";
    OwnPet();
    // The pause of 400000 ms without a pet already exceeds the five minutes, so the first frame
    // with a pet polls at once.
    World().Frame();
    EXPECT_EQ(World().CountSent(11018), 1);
    clock.Sleep(300000);
    World().Frame();
    // Exactly 300000 ms is not enough: the poll needs more than that, and the single millisecond
    // added next brings the second one.
    EXPECT_EQ(World().CountSent(11018), 1);
    clock.Sleep(1);
    World().Frame();
    EXPECT_EQ(World().CountSent(11018), 2);
}

TEST_F(LobbyNotices, ThePetSpeaksBySatietyAndMoodOncePerCycle) {
    struct Case {
        int16_t satiety, mood;
        const char* first;  // the satiety half's text ("" silent)
        const char* second; // the mood half's
    };
    // Satiety speaks at 40 (hungry) and 95 (full) but is silent at 0 and 60; mood speaks at 80 and
    // 10 and is silent at 50 and 30. Each half decides alone, so the pet at 0 and 10 complains
    // only about its mood.
    const Case cases[] = {
        {40, 50, "主人，我好饿啊!\n去商城给我买点吃的好吗~ ", ""},
        {95, 80, "吃的好撑，好满足啊！\n主人你真好~", "心情真好，\n亲爱的主人，么么~"},
        {0, 10, "", "不开心！\n我要跳宠舞模式啦~ "},
        {60, 30, "", ""},
    };
    test::ExactClock clock;
    clock.counter = uint64_t{plat::timeGetTime()} * test::ExactClock::kCountsPerSecond / 1000;
    plat::SetClockSource(&clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.satiety) + " " + std::to_string(c.mood));
        OwnPet(c.satiety, c.mood);
        m_lobby->Pets().Bind();
        const std::string first = *c.first ? plat::Gbk(c.first) : "";
        const std::string second = *c.second ? plat::Gbk(c.second) : "";
        // The second round checks that the cycle repeats, which is why the start is read anew each
        // time.
        for (int cycle = 0; cycle < 2; ++cycle) {
            const uint32_t start = m_lobby->Pets().CycleStart();
            auto at = [&](uint32_t t) {
                clock.counter = uint64_t{start + t} * test::ExactClock::kCountsPerSecond / 1000;
                World().Frame();
            };
            // The satiety half shows the bubble by 29501, the expression by 30001, the text by
            // 35001 and nothing by 38001. The mood half follows the same steps 30000 ms later:
            // 59501, 60001, 65001 and 68001.
            at(29501);
            EXPECT_EQ(LnShown("Bubble"), !first.empty());
            at(30001);
            EXPECT_EQ(LnShown("expre"), !first.empty());
            at(35001);
            EXPECT_FALSE(LnShown("expre"));
            EXPECT_EQ(LnLabel("labeltext"), first);
            at(38001);
            EXPECT_FALSE(LnShown("Bubble"));
            EXPECT_EQ(LnLabel("labeltext"), "");
            at(59501);
            EXPECT_EQ(LnShown("Bubble"), !second.empty());
            at(60001);
            EXPECT_EQ(LnShown("expre"), !second.empty());
            at(65001);
            EXPECT_EQ(LnLabel("labeltext"), second);
            at(68001);
            EXPECT_FALSE(LnShown("Bubble"));
            // The next cycle counts from the frame that ended this one, not from a round 68000, so
            // a late frame shifts all that follows.
            EXPECT_EQ(m_lobby->Pets().CycleStart(), start + 68001);
        }
    }
}

} // namespace
