// The pushes that reach a player outside a room, as the square answers them: invitations
// and the join, proposals and ring changes with their answers, pet work results, the mail
// list.
#include <climits>

#include "2DControl/NoticeBoxDlg.h"
#include "data/MailBox.h"
#include "platform/text/Gbk.h"
#include "state/community/GamingDlg.h"
#include "state/dialog/RiskResultDlg.h"
#include "state/dialog/RoomDialogs.h"
#include "tests/state/CommunityFixture.h"

namespace commtest {
namespace {

// Feeds pushes to a square that has just been entered and checks the box shown, the reply sent and
// the state left behind. Most messages go through Hand, so the models see them before the square;
// Answer then plays the button, and SentBody is compared with bytes built by hand. Tables of cases
// share one square within a test, so they close the last box or clear the sent messages before the
// next row.
class CommunityPushes : public CommunityWorld {
protected:
    void SetUp() override { EnterSquare(); }
};

// The body is the inviter's name, the room and the lock flag, in that order.
Msg Invite(const char* inviter, int32_t room, uint8_t locked) {
    Msg m(2058);
    m << inviter << room << locked;
    return m;
}

TEST_F(CommunityPushes, InvitationsDroppedOrAskedAndTheJoinThatFollows) {
    CPlayerInfo bad;
    std::snprintf(bad.name, sizeof bad.name, "Nox");
    bad.isBlacklisted = 1;
    users->AddUser(&bad, false, false);
    // One is dropped because its sender is blacklisted, the other because its room is negative;
    // neither leaves a box or a remembered room.
    for (Msg dropped : {Invite("Nox", 7, 0), Invite("Kai", -1, 0)}) {
        Hand(dropped);
        EXPECT_EQ(BoxType(), -1);
        EXPECT_EQ(square->Pushes().InvitedRoom(), -1);
    }

    Msg open = Invite("Kai", 7, 0);
    Hand(open);
    EXPECT_EQ(BoxType(), 3);
    EXPECT_EQ(BoxText(), "玩家Kai邀请你进入房间7游戏，是否同意？");
    Answer(2); // Cancel keeps the invitation and sends nothing
    EXPECT_EQ(CountSent(3002), 0);
    EXPECT_EQ(square->Pushes().InvitedRoom(), 7);

    Msg later = Invite("Kai", 9, 0); // a later one replaces it
    Hand(later);
    Answer(1);
    // Accepting an unlocked room sends the join at once with an empty password: 09 00 00 00 for
    // the room, then the single zero that ends the empty string. The remembered room goes back to
    // -1.
    EXPECT_EQ(SentBody(3002), Bytes().U32(9).Str("").b);
    EXPECT_EQ(square->Pushes().InvitedRoom(), -1);

    ClearSent();
    Msg locked = Invite("Kai", 12, 1);
    Hand(locked);
    // For a locked room, yes only opens the password dialog and notes room 12; the join has to
    // wait for the password.
    Answer(1);
    ASSERT_NE(square->PasswordDialog(), nullptr);
    EXPECT_EQ(square->PasswordRoom(), 12);
    EXPECT_EQ(CountSent(3002), 0);
}

TEST_F(CommunityPushes, ThePasswordDialogJoinsOnlyWithAPasswordAndTakesTheScreen) {
    Click("building"); // an open dialog gives the screen to the password dialog
    Msg locked = Invite("Kai", 12, 1);
    Hand(locked);
    Answer(1);
    EXPECT_EQ(square->GamingDialog(), nullptr);
    OpenFrames();
    square->PasswordDialog()->OnEscape(); // closed without a password
    // Ten steps of 50 ms let the dialog finish closing before its pointer is checked for null.
    for (int i = 0; i < 10; ++i) {
        Step(50);
    }
    EXPECT_EQ(square->PasswordDialog(), nullptr);
    EXPECT_EQ(CountSent(3002), 0);

    // Hand takes the message by value, so the same invitation can be delivered again.
    Hand(locked);
    Answer(1);
    OpenFrames();
    SetEdit("Dialog-Password", "abc");
    square->PasswordDialog()->OnOk(0, 0, 0);
    for (int i = 0; i < 10; ++i) {
        Step(50);
    }
    EXPECT_EQ(SentBody(3002), Bytes().U32(12).Str("abc").b);
}

TEST_F(CommunityPushes, JoinResults) {
    // The first field is nonzero for a refusal and a code follows; zero means joined and nothing
    // more is read. A code without a text of its own, such as -5, leaves the text empty.
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {{-1, "该房间不存在"}, {-2, "该房间已满"}, {-3, "密码输入错误"},
                 {-4, "该房间正在游戏中"}, {-5, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        g_pZorUIMgr->CloseMessageBox();
        Msg refused(3003);
        refused << uint32_t{1} << c.code;
        // Calls the reader directly, so the models do not get this message.
        square->Pushes().OnJoinRoomAck(refused.m);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_FALSE(square->LeaveRequested());
    }
    Msg joined(3003);
    joined << uint32_t{0};
    square->Pushes().OnJoinRoomAck(joined.m);
    EXPECT_TRUE(square->LeaveRequested());
    EXPECT_EQ(square->NextState(), 6);
    EXPECT_EQ(BoxType(), 0);
}

TEST_F(CommunityPushes, ProposalsAnsweredByTheBox) {
    Msg other(6501);
    // A leading value other than 1 is not a proposal to this player, so no box may open.
    other << int32_t{0};
    Hand(other);
    EXPECT_EQ(BoxType(), -1); // the wedding hall's reply
    // Button 3 is yes and 4 is no. The reply carries 1 or 0, then the proposer's name and the ring
    // from the proposal, here 5.
    const struct {
        int result;
        std::vector<uint8_t> body;
    } cases[] = {{3, Bytes().U8(1).Str("Kai").U8(5).b}, {4, Bytes().U8(0).Str("Kai").U8(5).b}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        Msg proposal(6501);
        proposal << int32_t{1} << "Kai" << uint8_t{5} << G("嫁给我");
        Hand(proposal);
        EXPECT_EQ(BoxType(), 4);
        EXPECT_EQ(BoxText(), "玩家Kai向你求婚:\n嫁给我\n你愿意吗？");
        ClearSent();
        Answer(c.result);
        ASSERT_EQ(CountSent(6504), 1);
        EXPECT_EQ(SentBody(6504), c.body);
    }
}

TEST_F(CommunityPushes, ALongProposalIsCutOnACharacterInItsBuffer) {
    std::string name, text;
    // Each character takes two bytes, so name and text are 98 bytes each. With the 25 bytes of
    // fixed wording the full sentence would be 221 bytes, more than the 199 allowed below, which
    // forces a cut.
    for (int i = 0; i < 49; ++i) {
        name += G("王");
        text += G("爱");
    }
    Msg proposal(6501);
    proposal << int32_t{1} << name << uint8_t{1} << text;
    Hand(proposal);
    const std::string shown = g_pZorUIMgr->GetMessageBox()->GetText();
    EXPECT_LE(shown.size(), 199u);
    // The longest prefix of whole characters must be the entire string; half a character at the
    // end would make it shorter.
    EXPECT_EQ(plat::GbkPrefixLength(shown, shown.size()), shown.size());
    EXPECT_EQ(shown.compare(0, 4, G("玩家")), 0);
}

TEST_F(CommunityPushes, MarriageResults) {
    // Result 0 is silent, 1 goes by the answer byte, and other values go by the code, with a
    // common text for unknown ones. An answer of 7 is neither yes nor no and gives a box with
    // empty text.
    const struct {
        uint8_t answer;
        int32_t result;
        const char* text;
        bool box;
    } cases[] = {
        {1, 0, "", false},
        {1, 1, "恭喜您与玩家Kai正式结为夫妻。请到邮件箱领取结婚礼品。", true},
        {0, 1, "玩家Kai已经谢绝了您的求婚申请~", true},
        {7, 1, "", true},
        {0, -2, "同性别不能结婚", true},
        {0, -10, "未知错误。", true},
        {0, -18, "对方正处于游戏房间中，无法对其发出申请", true},
        {0, 5, "未知错误。", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        g_pZorUIMgr->CloseMessageBox();
        ClearSent();
        Msg m(6505);
        m << c.answer << c.result;
        // The name is on the wire only with result 1, so the other rows end after the result.
        if (c.result == 1) {
            m << "Kai";
        }
        Hand(m);
        EXPECT_EQ(BoxType(), c.box ? 1 : -1);
        EXPECT_EQ(BoxText(), c.text);
        // The player's record is asked for again after each outcome, even the one that shows no
        // box.
        EXPECT_EQ(CountSent(2000), 1);
    }
}

TEST_F(CommunityPushes, RingChangesAskedAndAnswered) {
    Msg other(6507);
    other << int32_t{0};
    Hand(other);
    EXPECT_EQ(BoxType(), -1);
    Msg ask(6507);
    ask << int32_t{1} << uint8_t{6};
    Hand(ask);
    EXPECT_EQ(BoxText(), "您的另一半希望把戒指换为永恒 海洋之心");
    Answer(3);
    EXPECT_EQ(SentBody(6510), Bytes().U8(1).U8(6).b);
    Hand(ask);
    Answer(4);
    // SentBody gives the last reply, so the earlier yes need not be cleared. Both replies repeat
    // the ring asked for.
    EXPECT_EQ(SentBody(6510), Bytes().U8(0).U8(6).b);

    // As with marriages, the ring is sent only with result 1. Ring 9 has no name, so the sentence
    // closes with nothing in the name's place.
    const struct {
        uint8_t answer;
        int32_t result;
        uint8_t ring;
        const char* text;
        int box;
    } cases[] = {
        {1, -1, 0, "结婚双方需同时在线且处于同一频道中", 1},
        {1, 0, 0, "", -1},
        {1, 1, 3, "结婚戒指已成功更换成足金戒指。", 1},
        {1, 1, 9, "结婚戒指已成功更换成。", 1},
        {0, 1, 3, "您的另一半拒绝了更换戒指", 1},
        {2, 1, 3, "", 1},
        {1, -7, 0, "未知错误。", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        g_pZorUIMgr->CloseMessageBox();
        ClearSent();
        Msg m(6511);
        m << c.answer << c.result;
        if (c.result == 1) {
            m << c.ring;
        }
        Hand(m);
        EXPECT_EQ(BoxType(), c.box);
        EXPECT_EQ(BoxText(), c.text);
        ASSERT_EQ(CountSent(2000), 1);
        EXPECT_EQ(net->flags.back(), 0);
    }
}

// The second field is 1 for a haul and 0 for a story. The item count precedes the ids, and the
// coins come last.
Msg Haul(std::vector<uint32_t> items, int32_t coins) {
    Msg m(11013);
    m << int32_t{0} << uint32_t{1} << static_cast<uint32_t>(items.size());
    for (uint32_t id : items) {
        m << id;
    }
    m << coins;
    return m;
}

TEST_F(CommunityPushes, PetStoriesAndHauls) {
    const char* stories[] = {"宠物终于摆脱了火星人,安全返回! ", "宠物在外打工，经验值增加了"};
    const uint32_t storyIds[] = {0, 7};
    for (int i = 0; i < 2; ++i) {
        Msg story(11013);
        story << int32_t{0} << uint32_t{0} << storyIds[i];
        Hand(story);
        EXPECT_EQ(BoxText(), stories[i]);
    }
    g_pZorUIMgr->CloseMessageBox();
    // A story id without a text shows no box, yet the player's record is still requested.
    Msg unknown(11013);
    unknown << int32_t{0} << uint32_t{0} << uint32_t{8};
    ClearSent();
    Hand(unknown);
    EXPECT_EQ(BoxType(), -1);
    EXPECT_EQ(CountSent(2000), 1);

    // Coins take an entry of their own after the items, with a picture chosen by amount: 100 gives
    // 1090900, 150 gives 1090901 and 201 gives 1090902. Four items and 50 coins fill all five
    // entries. Seven items keep the first five and leave no room for the coin entry, but the 30
    // coins still reach the balance.
    const struct {
        std::vector<uint32_t> items;
        int32_t coins;
        int32_t entries;
        std::vector<uint32_t> kept;
        int32_t balance;
    } cases[] = {
        {{}, 150, 1, {1090901, 0, 0, 0, 0}, 1150},
        {{}, 100, 1, {1090900, 0, 0, 0, 0}, 1100},
        {{}, 201, 1, {1090902, 0, 0, 0, 0}, 1201},
        {{11, 12, 13}, 0, 3, {11, 12, 13, 0, 0}, 1000},
        {{11, 12, 13, 14}, 50, 5, {11, 12, 13, 14, 1090900}, 1050},
        {{1, 2, 3, 4, 5, 6, 7}, 30, 5, {1, 2, 3, 4, 5}, 1030},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items.size());
        Own()->gCoins = 1000;
        Msg m = Haul(c.items, c.coins);
        Hand(m);
        ASSERT_NE(square->PetResultDialog(), nullptr);
        EXPECT_EQ(square->PetResultDialog()->count, c.entries);
        EXPECT_EQ(std::vector<uint32_t>(square->PetResultDialog()->items,
                                        square->PetResultDialog()->items + 5),
                  c.kept);
        EXPECT_EQ(Own()->gCoins, c.balance);
        // The dialog must be gone before the next row, since a result that arrives while one is
        // shown is held back.
        square->PetResultDialog()->OnEscape();
        for (int i = 0; i < 10; ++i) {
            Step(50);
        }
        ASSERT_EQ(square->PetResultDialog(), nullptr);
    }
    Msg nothing = Haul({}, 0);
    Hand(nothing);
    EXPECT_EQ(BoxText(), "很遗憾,您的宠物一无所获,下次努力吧!  ");
    EXPECT_EQ(square->PetResultDialog(), nullptr);

    // Adding 100 to INT_MAX - 5 would overflow a signed int, so the balance has to stop at
    // INT_MAX.
    Own()->gCoins = INT_MAX - 5; // the balance saturates
    Msg rich = Haul({}, 100);
    Hand(rich);
    EXPECT_EQ(Own()->gCoins, INT_MAX);
}

TEST_F(CommunityPushes, APetResultWaitsUntilEveryDialogIsShut) {
    Click("building");
    Msg m = Haul({11}, 0);
    Hand(m);
    EXPECT_EQ(square->PetResultDialog(), nullptr);
    EXPECT_TRUE(square->Pushes().PetResultPending());
    Step();
    EXPECT_EQ(square->PetResultDialog(), nullptr);
    square->GamingDialog()->OnEscape();
    // Two steps are given after the dialog is closed; by then the held result must be on screen.
    Step();
    Step();
    ASSERT_NE(square->PetResultDialog(), nullptr);
    EXPECT_EQ(square->PetResultDialog()->items[0], 11u);
    // A second result while the first is shown waits for it.
    Msg second = Haul({22}, 0);
    Hand(second);
    EXPECT_EQ(square->PetResultDialog()->items[0], 11u);
    square->PetResultDialog()->OnEscape();
    Step();
    Step();
    ASSERT_NE(square->PetResultDialog(), nullptr);
    EXPECT_EQ(square->PetResultDialog()->items[0], 22u);
}

// Mail 5 is already known, read and loaded, so the list must not overwrite its title or flags.
// Mail 6 is new and is added with its content not yet loaded.
TEST_F(CommunityPushes, TheMailListKeepsKnownMailsAsTheyAre) {
    MailRecord known;
    known.mailId = 5;
    known.mailRead = 1;
    known.contentLoaded = 1;
    known.kind = 99;
    std::snprintf(known.mailTitle, sizeof known.mailTitle, "old");
    mail->AddMail(known);
    Msg list(6001);
    list << int32_t{2} << uint8_t{0};
    list << uint32_t{5} << "Kai" << "new" << "note" << uint8_t{0} << uint32_t{1};
    list << uint32_t{6} << "Kai" << "fresh" << "note" << uint8_t{0} << uint32_t{1};
    Hand(list);
    ASSERT_EQ(mail->GetCount(), 2);
    const MailRecord* kept = mail->FindMail(5);
    EXPECT_STREQ(kept->mailTitle, "old");
    EXPECT_EQ(kept->mailRead, 1);
    EXPECT_EQ(kept->contentLoaded, 1);
    EXPECT_EQ(mail->FindMail(6)->contentLoaded, 0);
    Msg none(6001);
    // A negative count is taken as an empty list: no mail is added or removed and nothing is
    // logged.
    none << int32_t{-3} << uint8_t{0};
    const uint32_t before = Warnings();
    Hand(none);
    EXPECT_EQ(mail->GetCount(), 2);
    EXPECT_EQ(Warnings(), before);
}

} // namespace
} // namespace commtest
