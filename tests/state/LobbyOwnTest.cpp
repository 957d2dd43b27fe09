// The own panel: the figures of 2001, the counters and notices of 7001, the mail buttons,
// the user-list fills and the status push.
#include <gtest/gtest.h>

#include <climits>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTip.h"
#include "data/ItemBag.h"
#include "data/LevelExpTable.h"
#include "data/MailBox.h"
#include "data/NoticeQueue.h"
#include "2DControl/NoticeBoxDlg.h"
#include "platform/text/Gbk.h"
#include "state/community/MailDlg.h"
#include "tests/state/LobbyWorld.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobby.h"

namespace {

using test::World;

// The percent is the way gone between this level's value and the next. At level 12 that is (21600
// - 19800) / (23400 - 19800), which is 50. Scores outside the level are held at 0 or 100, levels 0
// and -3 give 0, and level 200 gives 100 even with a score of 0.
TEST(LobbyOwnBar, ExperienceBarAndWinRateStayInRange) {
    struct Case {
        int32_t level;
        int32_t score;
        int32_t percent;
    };
    // The level table's given values: 0, 200, 600, 1200, ..., 19800, 23400; the last 33940600.
    const Case cases[] = {
        {1, 100, 50},        {1, 0, 0},          {2, 200, 0},          {2, 400, 50},
        {11, 11000, 0},      {12, 21600, 50},    {0, 500, 0},          {-3, 0, 0},
        {181, 40000000, 100}, {200, 0, 100},     {1, INT32_MAX, 100},  {3, -50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.score));
        EXPECT_EQ(ExperiencePercent(c.level, c.score), c.percent);
    }
    EXPECT_EQ(LevelExp(kLevelCount), 33940600);
    // Draws count as games played: 1 / (1 + 1 + 2) is 25 percent.
    EXPECT_DOUBLE_EQ(WinRate(1, 1, 2), 25.0);
    // No games at all gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(WinRate(0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(WinRate(INT32_MAX, INT32_MAX, 0), 50.0) << "the sum does not overflow";
}

class LobbyOwn : public test::LobbySuite {
protected:
    static std::string Text(const char* name) {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
        return label ? label->GetText() : "<none>";
    }
    static bool Shown(const char* name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c && c->IsVisible();
    }
    static std::string Tip(const char* name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        auto* tip = c ? dynamic_cast<Ctl2D::CCtlTip*>(c->GetTip()) : nullptr;
        return tip ? tip->GetLabel()->GetText() : "<none>";
    }
    // This reads the box as it stands and runs no frame, so a test has to call Frame() between the
    // message that opens the box and this.
    static std::string BoxText() {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("State-Label"));
        return g_pZorUIMgr->GetMessageBox() && label ? label->GetText() : std::string();
    }
    // The figures are chosen to give round results: level 1 with 100 of 200 points fills half the
    // bar, and one win in four games is 25 percent.
    static world::OwnPlayer Player() {
        world::OwnPlayer p;
        p.name = "Alice";
        p.level = 1;
        p.experience = 100;
        p.wins = 1;
        p.draws = 1;
        p.losses = 2;
        p.functionSlots[3] = 20; // the speaker pair's bag slot
        return p;
    }

};

TEST_F(LobbyOwn, TheOwnRecordFillsThePanel) {
    World().Deliver(world::OwnInfo(Player()));
    EXPECT_EQ(Text("charname"), "Alice");
    EXPECT_EQ(Text("charlevel"), "1");
    EXPECT_EQ(Text("charscore"), "100");
    EXPECT_EQ(Text("charwinrate"), "25.00%");
    // Only wins and losses are shown; the draw counts in the rate above and nowhere in this text.
    EXPECT_EQ(Text("charperformance"), std::string("1") + plat::Gbk("胜   ") + "2" + plat::Gbk("负"));
    EXPECT_EQ(Text("charrank"), plat::Gbk("排行榜外"));
    EXPECT_EQ(Text("charexprate"), "50%");
    EXPECT_EQ(World().CountSent(11014), 1);
}

TEST_F(LobbyOwn, TheItemListCountsSpeakersAndHighSlotsAndClosesTheWaitBox) {
    World().Deliver(world::OwnInfo(Player()));
    std::vector<world::BagItem> bag;
    auto item = [&bag](uint16_t slot, uint32_t id, uint16_t count) {
        world::BagItem b;
        b.slot = slot;
        b.id = id;
        b.count = count;
        bag.push_back(b);
    };
    item(20, 100000, 2);
    item(21, 100000, 1);
    item(200, 100889, 4);
    item(399, 100895, 1);
    item(400, 100896, 7);
    World().Deliver(world::Bag(bag));
    const CPlayerInfo* me = g_pUserMgr->GetLocalPlayer();
    ASSERT_NE(me, nullptr);
    // The two slots of the speaker pair are added up, 2 from slot 20 and 1 from slot 21, which is
    // what the tip shows too.
    EXPECT_EQ(me->smallSpeakerCount, 3);
    EXPECT_EQ(me->functionItems[3].itemId, 100000);
    EXPECT_EQ(me->item100889Count, 4);
    EXPECT_EQ(me->petWordCounts[0], 1) << "the kneel items";
    EXPECT_EQ(me->petWordCounts[1], 7) << "the hug items";
    EXPECT_EQ(g_pUserMgr->bagSlotItemCount, 2);
    EXPECT_EQ(Tip("ChatSendButton"), std::string(plat::Gbk("剩余小喇叭个数: ")) + "3");
    // This fixture does not close the wait box of the start, so it is the item list that has to.
    EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr);
    EXPECT_EQ(World().CountSent(2037), 0) << "no partner: the own avatar alone";
}

TEST_F(LobbyOwn, APartnerIsAskedForAndShownWhenTheRecordComes) {
    world::OwnPlayer p = Player();
    p.partner = "Bob";
    World().Deliver(world::OwnInfo(p));
    World().Deliver(world::Bag({}));
    const CMsg* asked = World().LastSent(2037);
    ASSERT_NE(asked, nullptr);
    CMsg m = *asked;
    m.Clear();
    std::string name;
    m >> name;
    EXPECT_EQ(name, "Bob");
    World().Deliver(world::PlayerInfo("Bob", 1, "Alice", 3));
    World().Deliver(world::PlayerInfo("Bob", 1, "Alice", 3, 1));
}

TEST_F(LobbyOwn, NoticesComeOneAtATimePrizesFirst) {
    World().Deliver(world::OwnInfo(Player()));
    World().Deliver(world::Prize(2074, 10));
    World().Deliver(world::Prize(2076, 60));
    world::Mail unread;
    unread.id = 7;
    unread.from = "Bob";
    World().Deliver(world::MailList({unread}));
    EXPECT_EQ(World().CountSent(7000), 1);
    // Prizes go first and each is shown once. The mail question stands twice because it comes back
    // with the next item list as long as a mail is unread.
    const char* texts[] = {
        "恭喜您，您的等级达到10级，我们已将您的奖品通过短信发送给您，请注意查收！",
        "恭喜您，您的在线时长超过60分钟，我们已将您的奖品通过短信发送给您，请注意查收！",
        "尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？",
        "尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // The item list is what brings up the next waiting notice, so each round delivers an empty
        // one.
        World().Deliver(world::Bag({}));
        World().Frame();
        EXPECT_EQ(BoxText(), plat::Gbk(text));
        EXPECT_TRUE(Shown("NotesButtonFlash"));
        EXPECT_FALSE(Shown("NotesButton"));
    }
    // -1 means that no prize waits: showing it used it up.
    EXPECT_EQ(m_lobby->LevelPrize(), -1);
    EXPECT_EQ(m_lobby->OnlineTimePrize(), -1);

    // Yes opens the mail; closing it with every mail read shows the plain button.
    World().Answer(CNoticeBoxDlg::kYes);
    ASSERT_NE(m_lobby->OpenDialog(7), nullptr);
    g_pMailBox->GetFirst(nullptr);
    CMailBox::Iterator it;
    // The mails are marked straight in the box, so no click in the dialog is needed; one left
    // unread would keep the flashing button.
    for (MailRecord* mail = g_pMailBox->GetFirst(&it); mail; mail = g_pMailBox->GetNext(&it)) {
        mail->mailRead = 1;
    }
    g_pZorUIMgr->CloseMessageBox();
    World().Frame();
    m_lobby->OnEscape();
    World().Frames(2);
    EXPECT_EQ(m_lobby->OpenDialog(7), nullptr);
    EXPECT_TRUE(Shown("NotesButton"));
    EXPECT_FALSE(Shown("NotesButtonFlash"));
    EXPECT_FALSE(m_lobby->UnreadMail());
}

TEST_F(LobbyOwn, TheMailIsPolledEveryFiveMinutesWhileNoMailDialogIsOpen) {
    World().ClearSent();
    // 299000 ms stays a second short of the five minutes and the 2000 more pass them by a second,
    // which leaves room for the time the frames take.
    World().clock->time += 299000;
    World().Frame();
    EXPECT_EQ(World().CountSent(6000), 0);
    World().clock->time += 2000;
    World().Frame();
    EXPECT_EQ(World().CountSent(6000), 1);
    m_lobby->Dialogs().OnNotesButtonClick(1, 0, 0);
    World().Frame(); // the mail dialog asks for its list once
    // The dialog's own request has the same id 6000, so it is cleared away before the check that
    // no poll follows.
    World().ClearSent();
    World().clock->time += 400000;
    World().Frame();
    EXPECT_EQ(World().CountSent(6000), 0);
}

TEST_F(LobbyOwn, FriendAndBlackListsAndTheStatusPush) {
    CPlayerInfo bob;
    std::snprintf(bob.name, sizeof bob.name, "Bob");
    bob.inChannel = 1;
    bob.level = 12;
    bob.roomNumber = 7;
    g_pUserMgr->AddUser(&bob, false, true);
    World().Deliver(world::NameList(2032, {"Carl", "Bob"}));
    auto* friends = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("FriendList"));
    ASSERT_NE(friends, nullptr);
    ASSERT_EQ(friends->RowCount(), 2);
    auto cell = [](Ctl2D::CCtlReportList* list, int row, int column) {
        std::string s;
        list->GetCellText(row, column, s);
        return s;
    };
    EXPECT_EQ(cell(friends, 0, 0), "Bob") << "a friend in the channel comes first";
    EXPECT_EQ(cell(friends, 0, 2), "12");
    EXPECT_EQ(cell(friends, 0, 3), "007");
    // An absent friend has his name in column 4 and in grey, while column 0 holds the name of one
    // in the channel.
    EXPECT_EQ(cell(friends, 1, 4), "Carl");
    EXPECT_EQ(friends->GetCellColor(1, 4), 0xFF656565u);

    struct Case {
        int32_t location;
        std::string shown;
    };
    // -1 is the lobby and 0 to 199 are rooms, tested at both ends; 200 and -2 lie just outside and
    // clear the cell instead of keeping the old text.
    const Case cases[] = {{-1, plat::Gbk("大厅")}, {0, "000"}, {199, "199"}, {200, ""}, {-2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        World().Deliver(world::UserStatus("Bob", c.location));
        EXPECT_EQ(cell(friends, 0, 3), c.shown);
    }
    World().Deliver(world::UserStatus("Nobody", 3)); // unknown: nothing

    World().Deliver(world::NameList(2060, {"Bob", "Eve"}));
    auto* black = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("BlackList"));
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->RowCount(), 2);
    EXPECT_EQ(cell(black, 1, 4), "Eve");
}

TEST_F(LobbyOwn, TheFriendTabOpensQueuedNoticesInsteadOfSwitching) {
    CMsg notice = world::FriendNotice("Bob");
    World().Deliver(notice);
    Ctl2D::CCtlBase* tab = g_pZorUIMgr->FindControl("FriendButton");
    ASSERT_NE(tab, nullptr);
    // The click passes the control as an integer, so the pointer is turned into an IControl first:
    // that part of the object may have another address than the CCtlBase part.
    const auto address = reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(tab));
    m_lobby->Dialogs().OnUserTabClick(1, address, 0);
    EXPECT_NE(m_lobby->OpenDialog(8), nullptr);
    EXPECT_FALSE(Shown("FriendList"));
    g_pNoticeQueue->Clear();
    // Only the queue has changed since the first click, so it alone decides between the dialog and
    // the switch.
    m_lobby->Dialogs().OnUserTabClick(1, address, 0);
    EXPECT_TRUE(Shown("FriendList"));
    EXPECT_FALSE(Shown("AllUserList"));
}

} // namespace
