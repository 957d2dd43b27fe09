// The profile card: the one or two 2037/2038 exchanges, the page from a record, the social
// actions and their replies, the own details, the puzzles' merge, and hostile replies.
#include <cstring>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTip.h"
#include "2DControl/NoticeBoxDlg.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/dialog/PetSkillText.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "system/UIPicMgr.h"
#include "tests/state/dialog/ProfileFixture.h"
#include "tests/support/FakeFonts.h"
#include "tests/support/ScreenControls.h"

namespace dlgtest {
namespace {

using wire::Profile;
using wire::Profile2038;

// Holds one profile card at a time and feeds it replies directly, so a test decides when each
// answer arrives and whose it is.
class ProfileTest : public ProfileWorld {
protected:
    // Card and message box go while the fixture's world still stands, since closing them needs its
    // UI.
    void TearDown() override {
        dlg.reset();
        g_pZorUIMgr->CloseMessageBox();
    }
    // The new card is constructed before the assignment destroys the old one, and is opened after
    // that. The returned reference is good until the next call or a reset of dlg.
    CPlayerInformationDlg& OpenCard(const char* name) {
        dlg = std::make_unique<CPlayerInformationDlg>(name);
        Open(*dlg);
        return *dlg;
    }
    void Reply(const Profile& p) {
        CMsg m = Profile2038(p).msg;
        dlg->OnNetMessage(m);
    }
    // Takes the message by value, so clearing and reading it leave the caller's copy as it was and
    // the same reply can be used again.
    void Hand(CMsg m) {
        m.Clear();
        dlg->OnNetMessage(m);
    }
    static Ctl2D::CCtlAvtShow* Preview() {
        return dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("AvatarShow"));
    }
    // The base hair the avatar was dressed from (the records below differ in it).
    static int32_t HairOf(const CAvatar* avatar) {
        // The first base part slot stands for the hair; -1 means there is no avatar.
        return avatar != nullptr ? avatar->GetBasicParts()[CPlayerInfo::kBasicPartSlots[0]] : -1;
    }
    // Another player's record with the defaults of wire::Profile. Tests read several of these
    // back, such as level 12, so a changed default shows up here.
    static Profile Stranger(const char* name = "Zed") {
        Profile p;
        p.name = name;
        return p;
    }
    std::unique_ptr<CPlayerInformationDlg> dlg;
};

TEST_F(ProfileTest, ASinglePlayerIsAskedForOnceAndFilled) {
    OpenCard("Zed");
    EXPECT_EQ(Asked(), std::vector<std::string>{"Zed"});
    // Confirm stays disabled until the page is filled. The tests below use it as the sign of
    // whether a reply was accepted.
    EXPECT_FALSE(Enabled("Confirm"));
    Reply(Stranger());
    // The record names no partner, so no second request may follow.
    EXPECT_EQ(Asked().size(), 1u);
    EXPECT_FALSE(Enabled("checkcouple"));
    EXPECT_EQ(LabelText("name"), "Zed");
    EXPECT_EQ(LabelText("level"), "Level:12");
    EXPECT_TRUE(Shown("PlayerTWT")); // device 0: the dance mat
    EXPECT_TRUE(Enabled("Confirm"));
    EXPECT_TRUE(Shown("AddFriend"));
    EXPECT_FALSE(Shown("DelFriend"));
    EXPECT_TRUE(Shown("Radar"));
    EXPECT_FALSE(Enabled("OpenBill"));
    EXPECT_EQ(dlg->ReplyStep(), 0);
    // Without a partner the preview has a main model, no pair, and action 3.
    Ctl2D::CCtlAvtShow* show = Preview();
    ASSERT_NE(show, nullptr);
    EXPECT_NE(show->GetMainModel(), nullptr);
    EXPECT_EQ(show->GetPairModel(), nullptr);
    EXPECT_EQ(show->m_action, 3);
}

TEST_F(ProfileTest, TheCarriedPetsTipNamesItsSkillByItsType) {
    OpenCard("Zed");
    Profile p = Stranger();
    wire::Pet pet;
    // Uid, kind and value are three different numbers, and only the kind belongs to a skill
    // family, so a tip built from either of the others would lack the text.
    pet.uid = 1; // the server's pet id, not its type
    pet.kind = 1000003;
    pet.value = 0;
    pet.level = 12;
    p.pets = {pet};
    Reply(p);
    const std::string skill = plat::GbkToUtf8(GetPetSkillText(1000003, 12));
    // An empty text would let the comparison below pass without a skill in the tip.
    ASSERT_FALSE(skill.empty());
    Ctl2D::CCtlBase* area = g_pZorUIMgr->FindControl("PetTipShow");
    ASSERT_NE(area, nullptr);
    auto* tip = dynamic_cast<Ctl2D::CCtlTip*>(area->GetTip());
    ASSERT_NE(tip, nullptr) << "the layout's tip area";
    EXPECT_EQ(plat::GbkToUtf8(tip->GetLabel()->GetText()), "Dot\nLV:12\n" + skill);
}

TEST_F(ProfileTest, AMarriedPlayerIsFilledOnlyAfterThePartnersReply) {
    OpenCard("Zed");
    Profile p = Stranger();
    p.partner = "Ann";
    // A partner's name in the record is what starts the second request. The page waits for that
    // answer, so the first reply alone enables the couple box but not Confirm.
    p.coupleKind = 7;
    Reply(p);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"Zed", "Ann"}));
    EXPECT_TRUE(Enabled("checkcouple"));
    EXPECT_FALSE(Enabled("Confirm"));
    // A late reply for another name leaves the page empty.
    Reply(Stranger("Bob"));
    EXPECT_FALSE(Enabled("Confirm"));
    EXPECT_EQ(LabelText("couplename"), "");
    // Sex and level differ from the defaults, so the couple fields cannot be filled from the first
    // record unnoticed.
    Profile ann = Stranger("Ann");
    ann.sex = 0;
    ann.level = 30;
    Reply(ann);
    EXPECT_TRUE(Enabled("Confirm"));
    EXPECT_EQ(LabelText("couplename"), "Ann");
    EXPECT_EQ(LabelText("couplelevel"), "Level:30");
    for (const char* back : {"CoupleBack", "CoupleBack1", "CoupleBack3", "CoupleFore"}) {
        EXPECT_TRUE(Shown(back)) << back;
    }
    EXPECT_STREQ(dlg->Partner().name, "Ann");
}

// Both avatars stand in the one preview, the shown player's as the main model and the
// partner's as the pair, with the couple pose of the shown player's sex.
TEST_F(ProfileTest, AMarriedCardShowsBothAvatarsInTheCouplePose) {
    // The action depends on the sex of the player whose card it is: 22 for sex 1 and 23 for sex 0,
    // whichever way the partner is dressed.
    struct Case {
        uint8_t shownSex;
        int32_t action;
    } const cases[] = {{1, 22}, {0, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.shownSex});
        OpenCard("Zed");
        Profile zed = Stranger();
        zed.sex = c.shownSex;
        zed.partner = "Ann";
        zed.coupleKind = 2;
        // The two records differ in their hair, 5101 and 5201, so swapped models would be noticed.
        zed.parts[0] = 5101;
        Reply(zed);
        Ctl2D::CCtlAvtShow* show = Preview();
        ASSERT_NE(show, nullptr);
        EXPECT_EQ(show->GetMainModel(), nullptr); // nothing before the partner's reply
        EXPECT_EQ(show->GetPairModel(), nullptr);
        Profile ann = Stranger("Ann");
        ann.sex = c.shownSex == 1 ? 0 : 1;
        ann.partner = "Zed";
        ann.parts[0] = 5201;
        Reply(ann);
        ASSERT_NE(show->GetMainModel(), nullptr);
        ASSERT_NE(show->GetPairModel(), nullptr);
        EXPECT_EQ(HairOf(show->GetMainModel()), 5101);
        EXPECT_EQ(HairOf(show->GetPairModel()), 5201);
        EXPECT_EQ(show->m_viewKind, 3);
        EXPECT_EQ(show->m_male, c.shownSex == 1);
        EXPECT_EQ(show->m_action, c.action);
        EXPECT_TRUE(show->m_pendingAction);
        dlg.reset();
    }
}

TEST_F(ProfileTest, AFailedReplyShowsTheBoxAndCloses) {
    OpenCard("Zed");
    Profile p;
    // Any exchange can end here: a result other than 0 opens the box, and the card then closes by
    // itself within some frames.
    p.result = 1;
    Reply(p);
    EXPECT_EQ(BoxText(), "读取用户信息失败");
    EXPECT_TRUE(ClosesWithin(*dlg));
}

TEST_F(ProfileTest, AMismatchedReplyIsIgnoredAndTheNameIsComparedExactly) {
    OpenCard("Zed");
    // The names differ in case only, which is enough for the reply to be taken as someone else's.
    Reply(Stranger("zed"));
    EXPECT_EQ(LabelText("name"), "");
    EXPECT_FALSE(Enabled("Confirm"));
}

TEST_F(ProfileTest, ALongNicknameIsCutOnACharacterBoundary) {
    // 15 ASCII bytes then a two-byte character: the character does not fit in 16.
    const std::string name = std::string(15, 'a') + roomtest::G("玩");
    // The card is constructed but not opened, so the cut is the constructor's work. Keeping one
    // byte of the pair would leave a broken character at the end.
    CPlayerInformationDlg card(name.c_str());
    EXPECT_EQ(std::string(card.Shown().name), std::string(15, 'a'));
}

// Records to controls: one row a record.
struct PageCase {
    int32_t charm, luck, mvp, level, experience, tier, points;
    int32_t wins, others, losses;
    int charmIcons, luckIcons, expBar, tierBar, winBar;
};

TEST_F(ProfileTest, ThePageFollowsTheRecordAtItsEdges) {
    // Charm shows one icon a point, up to 24. Luck shows luck * 24 / 1000 rounded down: 41 gives
    // 0.98 and no icon, 42 gives 1.008 and one. The win bar is the share of all games, 1 of 4
    // being 25, and stops at 99. Levels and tiers past the top stand at 99, those below the bottom
    // at 0. Three counts of INT32_MAX must still give 33, so their sum needs more than 32 bits.
    const PageCase cases[] = {
        // charm 30 and luck 999 (23: the float factor) / 1000 / 41 / 42
        {30, 999, 40, 1, 100, 2, 500, 1, 1, 2, 24, 23, 50, 50, 25},
        {0, 1000, -1, 2, 400, 0, 0, 0, 0, 0, 0, 24, 50, 0, 0},
        {5, 41, 0, 180, 33940600, 99, 980200, 3, 0, 0, 5, 0, 99, 50, 99},
        {5, 42, 0, 181, 0, 100, 0, INT32_MAX, INT32_MAX, INT32_MAX, 5, 1, 99, 99, 33},
        {5, 42, 0, 0, 0, -1, 0, 0, 0, 0, 5, 1, 0, 0, 0},
        {INT32_MIN, -5, 0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX, 0, 0, 1, 0, 0, 0, 0, 0},
    };
    for (const PageCase& c : cases) {
        OpenCard("Zed");
        Profile p = Stranger();
        p.charm = c.charm;
        // Luck travels as 16 bits; the values in the table all fit.
        p.luck = static_cast<int16_t>(c.luck);
        p.mvp = c.mvp;
        p.level = c.level;
        p.experience = c.experience;
        p.tier = c.tier;
        p.tierPoints = c.points;
        p.wins = c.wins;
        p.others = c.others;
        p.losses = c.losses;
        Reply(p);
        SCOPED_TRACE(testing::Message() << "charm " << c.charm << " luck " << c.luck << " level "
                                        << c.level << " tier " << c.tier);
        EXPECT_EQ(CountShown("Charm%d", 1, 24), c.charmIcons);
        EXPECT_EQ(CountShown("lucky%d", 1, 24), c.luckIcons);
        EXPECT_EQ(Bar("pro_exp"), c.expBar);
        EXPECT_EQ(Bar("pro_duanwei"), c.tierBar);
        EXPECT_EQ(Bar("pro_winrate"), c.winBar);
        EXPECT_EQ(CountShown("duanwei%d", 1, 24), 0);
    }
}

TEST_F(ProfileTest, NoGamesLeaveEveryRateAtItsMinimumAndTheRankOutside) {
    OpenCard("Zed");
    Profile p = Stranger();
    // With no games and no notes each rate would divide by zero, so the bars must fall back to 0.
    p.wins = p.others = p.losses = p.perfect = p.good = p.bad = p.miss = 0;
    Reply(p);
    for (const char* bar : {"pro_winrate", "pro_hitrate", "pro_perfectrate", "pro_goodrate",
                            "pro_badrate", "pro_missrate"}) {
        EXPECT_EQ(Bar(bar), 0) << bar;
    }
    EXPECT_EQ(LabelText("rank"), "排行榜外");
    EXPECT_EQ(LabelText("duanweitip"), "LV: 2");
}

TEST_F(ProfileTest, ButtonsFollowWhoseCardItIs) {
    struct Case {
        const char* name;
        bool isFriend, black;
        bool addFriend, delFriend, addEnemy, delEnemy, radar, privacy;
    };
    // The own card offers none of the social buttons and is the one whose privacy settings can be
    // changed. For others, add and delete exclude each other: a friend can be deleted, a
    // blacklisted player unlisted.
    const Case cases[] = {
        {"Mira", false, false, false, false, false, false, false, true},
        {"Zed", true, false, false, true, true, false, true, false},
        {"Zed", false, true, true, false, false, true, true, false},
        {"Zed", false, false, true, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        // Set again on each pass, before the card opens, so one row's friend or blacklist mark
        // does not reach the next.
        Know("Zed", c.isFriend, c.black);
        OpenCard(c.name);
        Reply(Stranger(c.name));
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shown("AddFriend"), c.addFriend);
        EXPECT_EQ(Shown("DelFriend"), c.delFriend);
        EXPECT_EQ(Shown("AddEnemy"), c.addEnemy);
        EXPECT_EQ(Shown("DelEnemy"), c.delEnemy);
        EXPECT_EQ(Shown("Radar"), c.radar);
        EXPECT_EQ(Enabled("OpenBill"), c.privacy);
        EXPECT_EQ(Enabled("city_edit"), c.privacy);
    }
}

TEST_F(ProfileTest, OnTheCardOfTheOwnPartnerTheDetailsShowButStayClosed) {
    OpenCard("Kai");
    Profile kai = Stranger("Kai");
    // The local player is Mira, so her own record arrives here as the partner's.
    kai.partner = "Mira";
    Reply(kai);
    Profile me = Stranger("Mira");
    me.city = "Harbour";
    Reply(me);
    // Ticking the box selects the partner's record. Its details then show, but editing depends on
    // whose card was opened, and that is Kai's. The friend button goes because the selected player
    // is oneself.
    Click("checkcouple");
    EXPECT_EQ(test::EditText("city_edit"), "Harbour");
    EXPECT_FALSE(Enabled("OpenBill"));
    EXPECT_FALSE(Enabled("city_edit"));
    EXPECT_FALSE(Shown("AddFriend"));
}

TEST_F(ProfileTest, FriendAndBlackListRepliesChangeOnlyTheSelectedRecord) {
    struct Case {
        uint16_t id;
        const char* name;
        int32_t result;
        const char* box;
        bool addFriendShown, delEnemyShown;
    };
    // A late reply for Bob must not touch Zed's buttons. The 2034 reply still reports it in a box,
    // while 2062 for another name, or with a failure, opens none.
    const Case cases[] = {
        {2034, "Zed", 0, "已将Zed添加到好友列表", false, false},
        {2034, "Bob", 0, "已将Bob添加到好友列表", true, false}, // a late reply: the box only
        {2034, "Zed", 3, "添加好友失败或该用户已在好友列表中", true, false},
        {2036, "Zed", 1, "删除好友失败", true, false},
        {2062, "Zed", 0, "已将玩家Zed添加至黑名单", true, true},
        {2062, "Bob", 0, "", true, false},
        {2062, "Zed", 1, "", true, false},
        {2064, "Zed", 1, "", true, false},
    };
    for (const Case& c : cases) {
        // A fresh card for each row, so the buttons start as those of a stranger.
        OpenCard("Zed");
        Reply(Stranger());
        Hand(wire::NameResult(c.id, c.name, c.result).msg);
        SCOPED_TRACE(testing::Message() << c.id << " " << c.name << " " << c.result);
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_EQ(Shown("AddFriend"), c.addFriendShown);
        EXPECT_EQ(Shown("DelEnemy"), c.delEnemyShown);
        g_pZorUIMgr->CloseMessageBox();
    }
    OpenCard("Zed");
    Reply(Stranger());
    // Adding and then deleting on the same card checks that the flag in the record follows the
    // replies both ways, not just the buttons.
    Hand(wire::NameResult(2034, "Zed").msg);
    EXPECT_EQ(dlg->Shown().isFriend, 1);
    Hand(wire::NameResult(2036, "Zed").msg);
    EXPECT_EQ(BoxText(), "已将Zed从好友列表删除");
    EXPECT_TRUE(Shown("AddFriend"));
    EXPECT_EQ(dlg->Shown().isFriend, 0);
}

TEST_F(ProfileTest, BlackListChangesAreConfirmedFirst) {
    // Zed is a friend here, which decides the wording of the first question.
    Know("Zed", true);
    OpenCard("Zed");
    Reply(Stranger());
    Click("AddEnemy");
    EXPECT_EQ(BoxText(), "确定要将该好友放入黑名单吗？");
    EXPECT_EQ(BoxType(), 3);
    // Answer 2 declines and must send nothing; answer 1 accepts. The name goes out with its
    // closing zero.
    Answer(2);
    EXPECT_EQ(CountSent(2061), 0);
    Click("AddEnemy");
    Answer(1);
    EXPECT_EQ(SentBody(2061), (std::vector<uint8_t>{'Z', 'e', 'd', 0}));
    Hand(wire::NameResult(2062, "Zed").msg); // the server took it: the button turns
    g_pZorUIMgr->CloseMessageBox();
    Click("DelEnemy");
    EXPECT_EQ(BoxText(), "确定要将该玩家从黑名单中删除吗？");
    Answer(1);
    EXPECT_EQ(CountSent(2063), 1);
}

TEST_F(ProfileTest, TheRadarNamesZoneAndChannel) {
    struct Case {
        int32_t result, server;
        const char* text;
    };
    // Server -1 is the selection screen, 0 and 5 are named zones, and 6 has no name, so the text
    // ends after the line break. Results 1 to 3 have texts of their own whatever the server; 4
    // opens no box.
    const Case cases[] = {
        {0, -1, "超级雷达搜索到玩家Zed在\r\n服务器选择界面"},
        {0, 0, "超级雷达搜索到玩家Zed在\r\n同城相约"},
        {0, 5, "超级雷达搜索到玩家Zed在\r\n比赛星球"},
        {0, 6, "超级雷达搜索到玩家Zed在\r\n"},
        {1, 0, "超级雷达搜索到玩家Zed不在线"},
        {2, 0, "超级雷达未搜索到玩家Zed"},
        {3, 0, "请去商城购买超级雷达"},
        {4, 0, ""},
    };
    OpenCard("Zed");
    Reply(Stranger());
    Click("Radar");
    EXPECT_EQ(SentBody(2050), (std::vector<uint8_t>{'Z', 'e', 'd', 0}));
    for (const Case& c : cases) {
        // Channel 99 is sent with each row and appears in none of the texts.
        Hand(wire::Radar2051("Zed", c.result, c.server, 99).msg);
        EXPECT_EQ(BoxText(), c.text) << c.result << " " << c.server;
        g_pZorUIMgr->CloseMessageBox();
    }
}

TEST_F(ProfileTest, TheOwnCardTogglesPrivacyAndSavesTheDetails) {
    OpenCard("Mira");
    Profile me = Stranger("Mira");
    // The record stores a refusal while the button offers the opposite, so a 1 here leaves
    // OpenBill unpushed.
    me.refuseBills = 1;
    me.refuseInvites = 0;
    me.openDetails = 1;
    me.age = 20;
    Reply(me);
    EXPECT_FALSE(test::IsPushed("OpenBill"));
    EXPECT_EQ(test::EditText("age_edit"), "20");
    // The clicks turn the refusal of bills from 1 to 0 and the open details from 1 to 0. With
    // invites already 0, the saved message starts with three zeros.
    Click("OpenBill");
    Click("OpenInfo");
    SetEdit("age_edit", "300");
    SetEdit("city_edit", "Port");
    Click("Confirm");
    // 300 cut to 8 bits is 44.
    EXPECT_EQ(SentBody(2043), (std::vector<uint8_t>{0, 0, 0, 44, 'P', 'o', 'r', 't', 0, '1', '2',
                                                    '3', '4', '5', 0, 'L', 'e', 'o', 0}));
    EXPECT_TRUE(ClosesWithin(*dlg));

    // On someone else's card Confirm merely closes; it must not send that player's details as
    // one's own.
    ClearSent();
    OpenCard("Zed");
    Reply(Stranger());
    EXPECT_FALSE(Enabled("OpenBill")) << "another's settings are not ours to change";
    Click("Confirm");
    EXPECT_EQ(CountSent(2043), 0);
}

TEST_F(ProfileTest, ChatAndMailTargetsFollowTheTickedRecord) {
    OpenCard("Zed");
    Reply(Stranger());
    std::string out;
    EXPECT_FALSE(dlg->TakeChatTarget(out));
    Click("Dialog"); // the check box ticks itself
    // Taking a target uses it up, so the second call fails. A failed call also empties the string,
    // as the mail check shows. Chat gets the name in brackets with a space, mail the bare name.
    EXPECT_TRUE(dlg->TakeChatTarget(out));
    EXPECT_EQ(out, "[Zed] ");
    EXPECT_FALSE(dlg->TakeChatTarget(out));
    EXPECT_FALSE(dlg->TakeMailTarget(out));
    EXPECT_EQ(out, "");
    Click("SendMail");
    EXPECT_TRUE(dlg->TakeMailTarget(out));
    EXPECT_EQ(out, "Zed");
}

TEST_F(ProfileTest, ThePetRefreshRunsOnlyWithAPetValue) {
    // Without a shown pet no report goes out, however long the time.
    Own()->ShowOwnPet(nullptr);
    OpenCard("Zed");
    Frame(*dlg, 300001);
    EXPECT_EQ(CountSent(11018), 0);
    if (Own()->pets[0] == nullptr) {
        Own()->pets[0] = new CPetEntry();
    }
    CPetEntry* pet = Own()->pets[0];
    pet->petValue = 1000003;
    Own()->ShowOwnPet(pet);
    // The interval has to be exceeded, not just reached: at exactly 300000 nothing is sent, one
    // millisecond later the report goes out.
    milli.ms = users->lastPetReport + 300000;
    Frame(*dlg, 0);
    EXPECT_EQ(CountSent(11018), 0);
    Frame(*dlg, 1);
    EXPECT_EQ(CountSent(11018), 1);
}

TEST_F(ProfileTest, PuzzlesShowCountsAndACompletePuzzleMergesOnTheOwnCardOnly) {
    OpenCard("Zed");
    Profile p = Stranger();
    // Each bit is a piece. The first puzzle is complete with six, 0x3f; the eighth needs twelve
    // and has eight, 0x0ff.
    p.puzzles[0] = 0x3f;
    p.puzzles[7] = 0x0ff;
    Reply(p);
    EXPECT_TRUE(Visible("PinTuTabCheck0"));
    EXPECT_TRUE(Visible("PinTuComplete0"));
    // Complete or not, a stranger's puzzle offers no merge, so the grey button stands in its
    // place.
    EXPECT_FALSE(Visible("PinTu0"));
    EXPECT_TRUE(Visible("BtnDuiHuanGray"));
    EXPECT_FALSE(Visible("PinTuComplete7"));
    EXPECT_EQ(CountShown("PinTu7_%d", 0, 11), 8);

    OpenCard("Mira");
    Profile me = Stranger("Mira");
    me.puzzles[7] = 0xfff;
    Reply(me);
    EXPECT_TRUE(Visible("PinTu7"));
    EXPECT_FALSE(Visible("BtnDuiHuanGray"));
    Click("playerTabCheck1"); // the puzzles' page, then the eighth puzzle
    Click("PinTuTabCheck7");
    Click("PinTu7");
    EXPECT_EQ(BoxText(), "确定要合并该碎片吗?");
    // Declining leaves the puzzle as it is, so it can be clicked again.
    Answer(2);
    EXPECT_EQ(CountSent(3502), 0);
    Click("PinTu7");
    Answer(1);
    EXPECT_EQ(SentBody(3502), std::vector<uint8_t>{7});
    // The pieces go as soon as the request is sent, without waiting for the reply, so the same
    // puzzle cannot be merged twice.
    EXPECT_FALSE(Visible("PinTu7"));
    EXPECT_FALSE(Visible("PinTuTabCheck7"));
    EXPECT_EQ(CountShown("PinTu7_%d", 0, 11), 0);
    EXPECT_TRUE(Visible("BtnDuiHuanGray"));

    // Code 9 stands for the codes without a text of their own, which are reported as a database
    // error.
    const std::pair<int32_t, const char*> replies[] = {{0, "碎片拼合成功,请至短信收件箱查收"},
                                                       {1, "您的碎片没凑齐"},
                                                       {2, "您的道具栏满了"},
                                                       {9, "数据库错误"}};
    for (const auto& [code, text] : replies) {
        ClearSent();
        Hand(wire::Words(3503, {static_cast<uint32_t>(code)}).msg);
        EXPECT_EQ(BoxText(), text);
        // Success alone sends 6000, but each reply, failed ones too, asks for the own record
        // again. That is how pieces cleared too early can come back.
        EXPECT_EQ(CountSent(6000), code == 0 ? 1 : 0);
        EXPECT_EQ(Asked(), std::vector<std::string>{"Mira"});
        EXPECT_FALSE(Visible("PinTu7")); // cleared when the request went
    }
}

TEST_F(ProfileTest, MedalPagesShowTheirMedals) {
    OpenCard("Zed");
    Profile p = Stranger();
    // Medal n is bit n - 1: 0x3001 has bits 0, 12 and 13.
    p.medals = 0x3001; // medals 1, 13 and 14
    Reply(p);
    EXPECT_TRUE(Enabled("BtnXunzhang1"));
    EXPECT_FALSE(Enabled("BtnXunzhang2"));
    // Medal 13 is owned but belongs to the second page, so it must be neither shown nor enabled
    // while the first is open. Turning the page reverses this for medal 1.
    EXPECT_FALSE(Enabled("BtnXunzhang13"));
    EXPECT_FALSE(Shown("AvtXunzhang13"));
    EXPECT_TRUE(Shown("AvtXunzhang1"));
    Click("xunzhang1");
    EXPECT_TRUE(Shown("AvtXunzhang13"));
    EXPECT_FALSE(Shown("AvtXunzhang1"));
    EXPECT_FALSE(Enabled("BtnXunzhang1"));
    EXPECT_TRUE(Enabled("BtnXunzhang14"));
    Click("xunzhang0");
    EXPECT_TRUE(Shown("AvtXunzhang1"));
    EXPECT_FALSE(Enabled("BtnXunzhang13"));
}

// The card and couple backgrounds come from the folder the card itself loads while it is
// open (the world loads none); the bars' captions and the tier's tip are drawn in the card's
// colours, in the bold weight.
TEST_F(ProfileTest, BackgroundsShowFromTheCardsOwnFolderAndBarCaptionsAreStyled) {
    ASSERT_TRUE(LoadDressTable());
    test::FakeFonts fonts;
    OpenCard("Zed");
    Profile p = Stranger();
    p.partner = "Ann";
    p.coupleKind = 1;
    p.background = 200100;
    Reply(p);
    Profile ann = Stranger("Ann");
    ann.sex = 0;
    Reply(ann);
    // Gives an empty list for a missing control or background, so the comparison below fails
    // cleanly instead of crashing.
    auto frames = [](const char* control) {
        auto* c = dynamic_cast<Ctl2D::CCtlStatic*>(g_pZorUIMgr->FindControl(control));
        return c != nullptr && c->GetBackground() != nullptr ? c->GetBackground()->GetFrames()
                                                             : std::vector<uint32_t>{};
    };
    const struct {
        const char* control;
        const char* picture;
    } backs[] = {{"CharBack", "200100_kapian.an"},
                 {"CoupleBack", "202001_CoupleBack1_B.an"},
                 {"CoupleFore", "202001_CoupleBack1_F.an"}};
    for (const auto& back : backs) {
        SCOPED_TRACE(back.control);
        const uint32_t picture = g_pUIPicMgr->GetPicture(
            (std::string(CPlayerInformationDlg::kItemFolder) + back.picture).c_str());
        // Checked on its own, because 0 is what an unknown picture gives and two zeros would
        // otherwise compare equal.
        EXPECT_NE(picture, 0u);
        EXPECT_EQ(frames(back.control), std::vector<uint32_t>{picture});
        EXPECT_TRUE(Shown(back.control));
    }
    for (const char* name : {"pro_exp", "pro_winrate", "pro_hitrate", "pro_perfectrate",
                             "pro_goodrate", "pro_badrate", "pro_missrate", "pro_duanwei"}) {
        SCOPED_TRACE(name);
        auto* bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(g_pZorUIMgr->FindControl(name));
        ASSERT_TRUE(bar != nullptr && bar->m_caption != nullptr);
        EXPECT_EQ(bar->m_caption->m_textColour, 0xff990497u);
        EXPECT_TRUE(fonts.Draws(*bar->m_caption, 700));
    }
    auto* tip = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("duanweitip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->m_textColour, 0xff6011c2u);
    EXPECT_TRUE(fonts.Draws(*tip, 700));
    // Closing the card must release the folder it loaded; after that the same path finds no
    // picture.
    dlg.reset();
    EXPECT_EQ(g_pUIPicMgr->GetPicture("Datas\\Item2D\\200100_kapian.an"), 0u)
        << "gone with the card";
}

TEST_F(ProfileTest, HostileRepliesChangeNothingAndWarnOnce) {
    OpenCard("Zed");
    Profile p = Stranger();
    // With a pet in the record, some of the cuts fall inside the pet's data as well.
    p.pets = {wire::Pet{}};
    const CMsg whole = Profile2038(p).msg;
    const std::vector<CMsg> replies = {whole, wire::NameResult(2034, "Zed").msg,
                                       wire::NameResult(2062, "Zed").msg,
                                       wire::Words(3503, {0}).msg,
                                       wire::Radar2051("Zed", 0, 2, 1).msg};
    for (const CMsg& reply : replies) {
        // Covers each shorter length from the empty body on, leaving out the complete one.
        for (std::size_t n = 0; n < reply.Body().size(); ++n) {
            const uint32_t before = Warnings();
            Hand(wire::Cut(reply, n));
            EXPECT_EQ(Warnings() - before, 1u) << reply.GetID() << " cut at " << n;
        }
    }
    // None of the cut records may have filled the page, which also means the card is still waiting
    // when the full record arrives below.
    EXPECT_EQ(LabelText("name"), "");
    EXPECT_FALSE(Enabled("Confirm"));
    EXPECT_EQ(BoxText(), "");
    // Nine pets: all read, eight kept.
    p.pets.assign(9, wire::Pet{});
    Reply(p);
    EXPECT_EQ(dlg->Shown().petCount, 8);
}

} // namespace
} // namespace dlgtest
