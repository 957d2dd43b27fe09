// The family window: its pagers, tabs, founding form, own family and application views,
// member and applicant lists, notice board, the server's lists, search, joining and the
// rankings, and replies cut short or over-counted.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "data/FamilyInfo.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/community/FamilyDlg.h"
#include "system/StateMgr.h"
#include "tests/data/WireBuilders.h"
#include "tests/state/CommunityFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/ScreenControls.h"

namespace commtest {
namespace {

// Drives one open family window with hand-built replies and checks what it shows, what it sends
// and what it leaves in the family model. A test first sets the own player's record and the member
// rows, then opens the window, clicks as a player would and gives a reply as the server would.
// Requests pile up in the sent list, so a test clears it before the step whose requests it wants
// to see. A message box likewise stays until it is answered or closed, so its text is read right
// after the step that raises it.
class FamilyDlgTest : public CommunityDialogWorld<CFamilyDlg> {
protected:
    // Starts as an ordinary member of Stars. A test that needs the head's controls sets familyPost
    // before Open(), and post 0 with a familyTitle stands for an application still pending.
    FamilyDlgTest() {
        std::snprintf(Own()->familyName, sizeof Own()->familyName, "%s", "Stars");
        Own()->familyPost = 1;
    }
    // Goes straight to the window and past the models' routing, unlike the last test. It takes a
    // non-const reference, so a reply from Info() or FamilyRows() must be put in a variable first.
    void Give(Msg& m) { dlg->OnNetMessage(m.m); }
    // A total the window shows: its number label's value, -1 when it is not a number label.
    static int32_t Total(const char* name) {
        auto* number = test::Find<Ctl2D::CCtlNumLabel>(name);
        return number != nullptr ? number->m_value : -1;
    }
    // For the replies whose whole body is one int32 result code.
    void Result(uint16_t id, int32_t result) {
        Msg m(id);
        m << result;
        Give(m);
    }
    // Runs a frame after the click, so that checks and further clicks meet the page already
    // turned.
    void Tab(int page) {
        Click(screenui::Named("Button%d", page));
        Frame();
    }
    // The player's answer to a box of one button.
    void Dismiss() { Answer(test::OneButtonResult(*ui)); }
    // The own family's members' page and the families' list, where their pagers stand.
    void MembersPage() {
        Tab(1);
        // Tab(1) has just asked for the own family. The answer is given before familyMem is
        // clicked, in the order a player would see it.
        Msg own = Info("Stars");
        Give(own);
        Click("familyMem");
        Frame();
    }
    // The ASSERT leaves only this helper, not the test that called it: with the list missing, the
    // test records a failure and goes on with no row pressed.
    void PressRow(const char* list, int row) {
        auto* l = test::Find<Ctl2D::CCtlReportList>(list);
        ASSERT_NE(l, nullptr) << list;
        test::PressRow(*ui, *l, row);
    }
    // Fills the model directly, with no packet, so an open window shows the rows only after a
    // member list reply. One loop makes both lists: with 3 members and 4 applicants, i = 0 to 2
    // gives m0 to m2 and i = 3 to 6 gives a0 to a3. Both are emptied first, so repeated calls do
    // not add up.
    void SetMembers(int members, int applicants) {
        FamilyRecord& rec = family.Family();
        rec.members.clear();
        rec.applicants.clear();
        for (int i = 0; i < members + applicants; ++i) {
            FamilyMemberRow row;
            std::snprintf(row.name, sizeof row.name, "%s%d", i < members ? "m" : "a",
                          i < members ? i : i - members);
            (i < members ? rec.members : rec.applicants).push_back(row);
        }
    }
    // Returns the numbers written on the visible buttons, in button order. Control names count
    // from 0 and labels from 1: MemNum2 reads 3 on the first eight pages, and Num0 reads 9 after a
    // turn to the right.
    std::vector<int> ShownLabels(const char* format) const {
        std::vector<int> out;
        for (int i = 0; i < CFamilyPager::kButtons; ++i) {
            const std::string name = screenui::Named(format, i);
            Ctl2D::CCtlBase* c = screenui::Find(name);
            if (c != nullptr && c->IsVisible()) { // its own flag: its page may be hidden
                out.push_back(std::atoi(LabelText(name).c_str()));
            }
        }
        return out;
    }
    // Finds the current button by its text colour and returns its index among the buttons, not its
    // page number: page 9 after a turn gives 0. -1 means that none is current. On the way it
    // checks that visible buttons have the outline that goes with their colour, and that no second
    // button is current.
    int CurrentButton(const char* format) const {
        int current = -1;
        for (int i = 0; i < CFamilyPager::kButtons; ++i) {
            auto* b = test::Find<Ctl2D::CCtlButton>(screenui::Named(format, i));
            if (b == nullptr) {
                continue;
            }
            const bool isCurrent = b->m_textColour == CFamilyPager::kCurrentColour;
            if (b->IsVisible()) { // laid out
                EXPECT_EQ(b->m_outlineColour, isCurrent ? CFamilyPager::kCurrentOutline
                                                        : CFamilyPager::kNormalOutline)
                    << format << i;
            }
            if (isCurrent) {
                EXPECT_EQ(current, -1) << "two current buttons";
                current = i;
            }
        }
        return current;
    }
    // The list holds GBK text, while the expected strings here are UTF-8, hence the conversion. A
    // missing list gives an empty string, which fails against a non-empty expectation instead of
    // crashing.
    std::string Cell(const char* list, int row, int col) const {
        std::string out;
        if (auto* l = test::Find<Ctl2D::CCtlReportList>(list)) {
            l->GetCellText(row, col, out);
        }
        return plat::GbkToUtf8(out);
    }
    // -1 tells a missing list from an empty one, which gives 0.
    int Rows(const char* list) const {
        auto* l = test::Find<Ctl2D::CCtlReportList>(list);
        return l != nullptr ? l->RowCount() : -1;
    }
    // The own family's 7505 as the world sends it.
    static Msg Info(const char* name, int32_t rank = 3) {
        // The order and width of the fields are the packet's layout, so a changed type here shifts
        // what follows it. The uint16 12 arrives as memberCount, and a rank of -1 is shown as
        // being outside the rankings.
        Msg m(7505);
        m << int32_t{0} << name << "Head" << "slogan" << "intro" << uint32_t{700}
          << uint16_t{5} << uint16_t{0} << uint16_t{12} << rank << "title" << "text" << "time";
        return m;
    }
    // Builds one 7528 search packet: count, flag, then rows named from the prefix, such as a0 to
    // a6 for a count of 7. The count is always true here; the over-counted packets are built by
    // hand.
    static Msg FamilyRows(uint32_t count, uint8_t flag, const char* prefix) {
        Msg m(7528);
        m << count << flag;
        for (uint32_t i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%s%u", prefix, i);
            m << name << "h" << uint16_t{3} << "2026-01-01" << uint32_t{i};
        }
        return m;
    }
    std::vector<uint8_t> Body(uint16_t id) const { return SentBody(id); }

    // The model the window works on: SetMembers() fills it for the window to list, and a 7505
    // given to the window stores its notice and member count here.
    CFamilyInfo family;
};

TEST_F(FamilyDlgTest, PagersShowTheirButtonsAndTurnOver) {
    // Pages are rows over rowsPerPage, rounded up, shown eight buttons at a time. 75 rows of 10
    // make exactly 8 pages, so Right has nowhere to go; 95 make 10, so Right shows 9 and 10; 100
    // rows of 9 make 12, so it shows 9 to 12.
    const struct {
        int rows;
        int rowsPerPage;
        std::vector<int> shown;
        std::vector<int> right; // after Right
    } cases[] = {
        {0, 9, {}, {}},
        {9, 9, {1}, {1}},
        {10, 9, {1, 2}, {1, 2}},
        {75, 10, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {95, 10, {1, 2, 3, 4, 5, 6, 7, 8}, {9, 10}},
        {100, 9, {1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12}},
    };
    Own()->familyPost = CFamilyDlg::kHeadRank;
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // The page size also picks the pager under test: 9 is the members' list, paged from rows
        // the model holds, and 10 is the families' list, whose pages are asked from the server.
        const bool members = c.rowsPerPage == 9;
        const char* format = members ? "MemNum%d" : "Num%d";
        members ? MembersPage() : Tab(2);
        if (members) {
            SetMembers(c.rows, 0);
            // The reply has no body, because the rows come from what SetMembers() put in the
            // model; it only makes the window list them again.
            Msg m(7509);
            dlg->OnMemberListAck(m.m);
        } else {
            // The total of families, which sizes the pager, comes before the total of players.
            Msg m(7524);
            m << int32_t{c.rows} << int32_t{500};
            Give(m);
        }
        EXPECT_EQ(ShownLabels(format), c.shown);
        EXPECT_EQ(CurrentButton(format), c.shown.empty() ? -1 : 0);
        ClearSent();
        Click(members ? "MemLeft" : "Left");
        EXPECT_EQ(ShownLabels(format), c.shown) << "Left on the first eight pages";
        Click(members ? "MemRight" : "Right");
        EXPECT_EQ(ShownLabels(format), c.right);
        // A real turn goes to the first page of the new eight, so button 0 is current. For members
        // that page starts at row 8 * 9 = 72, hence m72. For families it is asked from row 8 * 10
        // = 80, sent as a little-endian int32.
        if (c.right != c.shown) {
            EXPECT_EQ(CurrentButton(format), 0);
            if (members) {
                EXPECT_EQ(Cell("MemList", 0, 1), "m72");
            } else {
                EXPECT_EQ(Body(7516), (std::vector<uint8_t>{80, 0, 0, 0}));
            }
            // Turning back lands on button 7, page 8, the neighbour of the page just left, and not
            // on page 1.
            Click(members ? "MemLeft" : "Left");
            EXPECT_EQ(ShownLabels(format), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
            EXPECT_EQ(CurrentButton(format), 7);
        }
    }
    // A page button lists its rows.
    MembersPage();
    // The third button's page starts at 2 * 9 = 18, so it lists m18 to m26: nine full rows out of
    // 30.
    SetMembers(30, 0);
    Msg m(7509);
    dlg->OnMemberListAck(m.m);
    Click("MemNum2");
    EXPECT_EQ(CurrentButton("MemNum%d"), 2);
    EXPECT_EQ(Rows("MemList"), 9);
    EXPECT_EQ(Cell("MemList", 0, 1), "m18");
    EXPECT_EQ(Cell("MemList", 0, 0), "0");
}

// Follows the requests from page to page: opening asks 7523, page 3 asks nothing, page 2 asks 7516
// from row 0, and page 1 asks 7504 with the own family's name.
TEST_F(FamilyDlgTest, TabsAskWhatTheirPagesShow) {
    Open();
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{7523}));
    EXPECT_TRUE(Shown("Family0"));
    EXPECT_FALSE(Shown("Family1"));
    ClearSent();
    Tab(3);
    EXPECT_TRUE(SentIds().empty());
    EXPECT_TRUE(Shown("Family3"));
    Click("JoinFamily");
    Frame();
    EXPECT_EQ(dlg->Page(), 2);
    EXPECT_TRUE(Shown("WinFamilyList"));
    EXPECT_EQ(Body(7516), (std::vector<uint8_t>{0, 0, 0, 0}));
    ClearSent();
    Tab(1);
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{7504}));
    EXPECT_EQ(Body(7504), (std::vector<uint8_t>{'S', 't', 'a', 'r', 's', 0}));
    // With no family name, page 1 must refuse and leave the window where it was. Going to page 0
    // first makes "where it was" known, and clearing after that keeps page 0's own requests out of
    // the check.
    Own()->familyName[0] = '\0';
    Tab(0);
    ClearSent();
    Tab(1);
    EXPECT_EQ(BoxText(), "您没有家族");
    EXPECT_EQ(dlg->Page(), 0);
    EXPECT_TRUE(SentIds().empty());
}

// Walks the founding through its three exchanges: 7500 and 7501 ask whether the player may found
// at all, 7525 and 7526 check a name, and 7502 and 7503 send the form.
TEST_F(FamilyDlgTest, FoundingChecksInOrderThenAsks) {
    Open();
    Click("Accept");
    EXPECT_EQ(SentIds().back(), 7500);
    // The last row is a code without a message of its own: the text stays empty rather than
    // repeating an earlier refusal, which is why the box is closed before each reply.
    const struct {
        int32_t result;
        const char* text;
    } checks[] = {{-1, "您的等级尚未达到要求"}, {-3, "已加入其他家族"},
                  {-5, "已申请加入其他家族"},  {7, ""}};
    for (const auto& c : checks) {
        g_pZorUIMgr->CloseMessageBox();
        Result(7501, c.result);
        EXPECT_EQ(BoxText(), c.text);
    }
    Result(7501, 0);
    EXPECT_TRUE(Shown("WinCreate"));
    EXPECT_FALSE(Shown("WinRule"));
    // name check: '%' first passes, later refused
    ClearSent();
    SetEdit("EditFamilyName", "%ab");
    Click("Check");
    EXPECT_EQ(Body(7525), (std::vector<uint8_t>{'%', 'a', 'b', 0}));
    SetEdit("EditFamilyName", "a%b");
    ClearSent();
    Click("Check");
    EXPECT_EQ(BoxText(), "家族名称包含非法字符，请重新输入");
    EXPECT_TRUE(SentIds().empty());
    // The same step can also fail at the server, with a text different from the window's own
    // refusal of a%b, which sent nothing.
    Result(7526, -1);
    EXPECT_EQ(BoxText(), "家族名称不合法或已被使用");

    // Each row has a single fault, so the text tells which check refused it. The row without an
    // emblem must come first, since an emblem once clicked stays chosen for the rows after it.
    const struct {
        int check;
        const char *name, *slogan, *intro, *text;
    } forms[] = {
        {-1, "a", "b", "c", "请选择家族徽章"},
        {0, "", "b", "c", "请输入家族名称"},
        {0, "a", "", "c", "请输入家族口号"},
        {0, "a", "b", "", "请输入家族简介"},
        {0, "a%", "b", "c", "家族名称包含非法字符，请重新输入"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.text);
        Dismiss(); // the last refusal's, before the player types
        if (f.check >= 0) { // none is chosen until the first click
            Click("emblemcheck3");
        }
        SetEdit("EditFamilyName", f.name);
        SetEdit("EditSlogan", f.slogan);
        SetEdit("EditIntro", f.intro);
        ClearSent();
        Click("Apply");
        EXPECT_EQ(BoxText(), f.text);
        // A refused form leaves nothing waiting for the player's answer, so closing its box cannot
        // send it later.
        EXPECT_EQ(dlg->Pending(), nullptr);
    }
    Dismiss();
    Click("emblemcheck1");
    Click("emblemcheck2");
    EXPECT_FALSE(test::IsPushed("emblemcheck1"));
    EXPECT_TRUE(test::IsPushed("emblemcheck2"));
    // Only the name is typed anew: slogan b and intro c are still there from the last refused
    // form. The emblem sent is the scroll position plus the chosen check, 8 + 2 = 10, as a
    // little-endian 16-bit number. Were the scroll bar missing, the number would differ and the
    // 7502 check would fail.
    SetEdit("EditFamilyName", "Sun");
    if (auto* bar = test::Find<Ctl2D::CCtlScrollBar>("checkscroll")) {
        bar->SetPos(8);
    }
    Click("Apply");
    EXPECT_EQ(BoxText(), "确定要建立“Sun”家族吗？");
    Answer(1);
    EXPECT_EQ(Body(7502), (std::vector<uint8_t>{'S', 'u', 'n', 0, 'b', 0, 'c', 0, 10, 0}));
    ClearSent();
    // A taken name is refused without asking anything; only success sends 2000, and the window
    // goes back to the rules on the next frame.
    Result(7503, -2);
    EXPECT_EQ(BoxText(), "家族名称已经存在,请重新申请");
    Result(7503, 0);
    EXPECT_EQ(BoxText(), "家族创建成功！");
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{2000}));
    EXPECT_EQ(net->flags.back(), 0);
    Frame();
    EXPECT_TRUE(Shown("WinRule"));
}

TEST_F(FamilyDlgTest, OwnFamilyAsMemberApplicantAndFromAnotherPage) {
    Open();
    Tab(1);
    Msg own = Info("Stars", -1);
    // For a player with a post, the reply opens the family view with its notice board, and it is
    // stored in the model as well.
    Give(own);
    EXPECT_EQ(LabelText("Rank"), "排行榜外");
    EXPECT_EQ(LabelText("Shaikh"), "Head");
    EXPECT_EQ(LabelText("AfficePeople"), "Head");
    EXPECT_TRUE(Shown("WinAffice"));
    EXPECT_FALSE(Shown("WinFamilyApplication"));
    EXPECT_STREQ(family.Family().noticeTitle, "title");
    EXPECT_STREQ(family.Family().noticeTime, "time");
    EXPECT_EQ(family.Family().memberCount, 12);
    // an application pending
    Own()->familyPost = 0;
    std::snprintf(Own()->familyTitle, sizeof Own()->familyTitle, "%s", "2026-12-01");
    Msg pending = Info("Stars");
    Give(pending);
    EXPECT_TRUE(Shown("WinFamilyApplication"));
    EXPECT_EQ(LabelText("ApplicationTime"), "2026-12-01");
    EXPECT_EQ(LabelText("ApplicationType"), "加入家族申请");
    EXPECT_FALSE(Enabled("familyinfo"));
    ClearSent();
    Click("CancelApplication");
    Answer(1);
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{7531}));
    ClearSent();
    // An error changes nothing, so no request follows. Code 2 means the application was already
    // refused: the player's data is asked again with 2000, and the next frame returns to page 0.
    Result(7532, -100);
    EXPECT_EQ(BoxText(), "数据库错误");
    EXPECT_TRUE(SentIds().empty());
    Result(7532, 2);
    EXPECT_EQ(BoxText(), "您的申请已被拒绝");
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{2000}));
    Frame();
    EXPECT_EQ(dlg->Page(), 0);
    // on page 2 the same reply is another family's
    Dismiss();
    Tab(2);
    // The page decides whose family a 7505 is. Here it opens WinFamilyInfo over the disabled main
    // window, and Esc closes only that inner window and enables the main one again.
    Msg other = Info("Moons");
    Give(other);
    EXPECT_TRUE(Shown("WinFamilyInfo"));
    EXPECT_FALSE(Enabled("WinMain"));
    EXPECT_EQ(LabelText("FamilyName1"), "Moons");
    EXPECT_EQ(LabelText("Rank1"), "3");
    Click("FamilyJoin1");
    EXPECT_EQ(BoxText(), "确定要加入Moons吗?");
    Answer(1);
    EXPECT_EQ(Body(7510), (std::vector<uint8_t>{'M', 'o', 'o', 'n', 's', 0}));
    dlg->OnEscape();
    EXPECT_FALSE(Shown("WinFamilyInfo"));
    EXPECT_TRUE(Enabled("WinMain"));
    EXPECT_FALSE(dlg->IsClosed());
}

TEST_F(FamilyDlgTest, MembersAndApplicantsAreCheckedExpelledAndDecided) {
    Own()->familyPost = CFamilyDlg::kHeadRank;
    // Three members against four applicants, so that a check box or row count taken from the wrong
    // list shows up.
    SetMembers(3, 4);
    Open();
    Tab(1);
    Msg own = Info("Stars");
    Give(own);
    Click("familyMem");
    EXPECT_TRUE(Shown("WinMemList"));
    Msg lists(7509);
    dlg->OnMemberListAck(lists.m);
    EXPECT_TRUE(Shown("disemploy"));
    EXPECT_TRUE(Shown("Select2"));
    EXPECT_FALSE(Shown("Select3")) << "the checks follow the member rows";
    // one member at a time
    Click("Select0");
    Click("Select1");
    EXPECT_FALSE(test::IsPushed("Select0"));
    EXPECT_TRUE(test::IsPushed("Select1"));
    ClearSent();
    Click("disemploy");
    EXPECT_EQ(BoxText(), "确定要开除m1吗?");
    Answer(1);
    EXPECT_EQ(Body(7512), (std::vector<uint8_t>{'m', '1', 0, 0, 0, 0, 0}));
    Msg expelled(7513);
    expelled << int32_t{0} << "m1";
    // A successful expulsion makes the window ask for the lists again with 7508 instead of
    // dropping the row itself.
    ClearSent();
    Give(expelled);
    EXPECT_EQ(BoxText(), "开除m1成功");
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{7508}));
    // applicants: many checks, SelectAll
    Dismiss();
    Click("PrepMem");
    EXPECT_FALSE(Shown("disemploy"));
    EXPECT_TRUE(Shown("pass"));
    EXPECT_EQ(Rows("PrepMemList"), 4);
    ClearSent();
    // The question comes up even when nobody is checked; it is the yes that then sends nothing.
    Click("pass");
    EXPECT_EQ(BoxText(), "确定要通过该玩家的家族申请吗?");
    Answer(1);
    EXPECT_TRUE(SentIds().empty()) << "none checked";
    // Unlike members, applicants keep several checks at once. The request starts with the count,
    // 2, and names a0 and a2, leaving out the unchecked a1.
    Click("Select0");
    Click("Select2");
    EXPECT_TRUE(test::IsPushed("Select0"));
    Click("refuse");
    Answer(1);
    EXPECT_EQ(Body(7514), (std::vector<uint8_t>{2, 0, 0, 'a', '0', 0, 'a', '2', 0}));
    // The four applicants' boxes are pushed, and the remaining five of the nine must stay up, or a
    // decision could reach rows that do not exist.
    Click("SelectAll");
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(test::IsPushed(screenui::Named("Select%d", i)), i < 4) << i;
    }
    Msg decided(7515);
    decided << int32_t{4} << uint8_t{1};
    ClearSent();
    Give(decided);
    EXPECT_EQ(BoxText(), "通过了4个人的加入申请");
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{7508}));
    // A negative result is an error code and not a number of people, so it gets its own text.
    Msg full(7515);
    full << int32_t{-3} << uint8_t{1};
    Give(full);
    EXPECT_EQ(BoxText(), "对不起已经达到家族人口上限,请购买家族扩充卡");
    // quitting, from the family's own page
    Dismiss();
    Click("familyinfo");
    ClearSent();
    Click("FamilyQuit");
    Answer(1);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{7506}));
    EXPECT_EQ(net->flags.back(), 0);
    // Leaving the family empties the member rows in the model too, so that no old list remains,
    // and then asks for the player's data.
    Result(7507, 0);
    EXPECT_EQ(BoxText(), "退出家族成功");
    EXPECT_TRUE(family.Family().members.empty());
    EXPECT_EQ(SentIds().back(), 2000);
}

TEST_F(FamilyDlgTest, NoticeIsCheckedAndCloseAsksWhenEdited) {
    Own()->familyPost = CFamilyDlg::kHeadRank;
    Open();
    Tab(1);
    Msg own = Info("Stars");
    Give(own);
    // An empty field is refused and gets its last text back. That is why the later 7533 carries
    // "title" again although the title was cleared here.
    SetEdit("AfficeTitle", "");
    ClearSent();
    Click("afficeChange");
    EXPECT_EQ(BoxText(), "公告标题不能为空");
    EXPECT_EQ(test::EditText("AfficeTitle"), "title");
    Dismiss();
    SetEdit("AfficeText", "");
    Click("afficeChange");
    EXPECT_EQ(BoxText(), "公告内容不能为空");
    EXPECT_EQ(test::EditText("AfficeText"), "text");
    EXPECT_TRUE(SentIds().empty());
    Dismiss();
    SetEdit("AfficeText", "new");
    Click("afficeChange");
    EXPECT_EQ(Body(7533), (std::vector<uint8_t>{'t', 'i', 't', 'l', 'e', 0, 'n', 'e', 'w', 0}));
    // A refused save keeps the edit marked as unsaved, and this is what makes Close ask. Answering
    // no keeps the window open.
    Result(7534, -2);
    EXPECT_EQ(BoxText(), "您输入的字符过长");
    EXPECT_TRUE(dlg->NoticeDirty());
    Dismiss();
    Click("Close");
    EXPECT_EQ(BoxText(), "确定退出，而不改变修改？");
    Answer(2);
    EXPECT_FALSE(dlg->IsClosed());
    dlg->OnEscape();
    EXPECT_TRUE(dlg->IsClosed()) << "Esc closes without the question";
}

TEST_F(FamilyDlgTest, ListsChainAndPageAndSearch) {
    Open();
    ClearSent();
    // The totals start a chain: the window asks for list kind 2, each list's reply asks for the
    // next lower kind, and kind 0 ends it. Kind 1 fills HotList and kind 0 the honour ranking.
    Msg totals(7524);
    totals << int32_t{95} << int32_t{1200};
    Give(totals);
    EXPECT_EQ(Total("FamilyCount"), 95);
    EXPECT_EQ(Total("PlayerCount"), 1200);
    EXPECT_EQ(Body(7518), (std::vector<uint8_t>{2}));
    for (uint8_t kind : {uint8_t{2}, uint8_t{1}, uint8_t{0}}) {
        Msg list(7519);
        list << kind << uint32_t{12};
        for (int i = 0; i < 12; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "k%uf%d", unsigned{kind}, i);
            list << uint16_t{7} << name << uint16_t{4} << uint32_t{100u - i} << "d";
        }
        ClearSent();
        Give(list);
        if (kind != 0) {
            EXPECT_EQ(Body(7518), (std::vector<uint8_t>{static_cast<uint8_t>(kind - 1)}));
        } else {
            EXPECT_TRUE(SentIds().empty());
        }
    }
    EXPECT_EQ(Rows("NewList"), 12);
    EXPECT_EQ(Cell("HotList", 0, 1), "k1f0");
    EXPECT_EQ(dlg->HonourRanking().size(), 12u);
    // page 4 lists the honour ranking, the hot families on their button
    Tab(4);
    EXPECT_EQ(Cell("RankList", 0, 0), "1");
    EXPECT_EQ(Cell("RankList", 0, 2), "k0f0");
    EXPECT_EQ(ShownLabels("RankNum%d"), (std::vector<int>{1, 2}));
    Click("HotRank");
    EXPECT_EQ(Cell("RankList", 0, 2), "k1f0");
    // The second page of ten starts at place 11. Its row 1 is the twelfth family, k1f11, so the
    // join question shows that the page's offset is counted in.
    Click("RankNum1");
    EXPECT_EQ(Cell("RankList", 0, 0), "11");
    PressRow("RankList", 1);
    Click("Join2");
    EXPECT_EQ(BoxText(), "确定要加入k1f11吗?") << "the name column, not the place";
    Answer(2);

    // 7517 first indexes give their button the current colours
    Tab(2);
    // The button is first / 10, counted within its eight: 30 gives 3, and 90 gives page index 9,
    // which is button 1 of the second eight. A negative first belongs to no page, so no button is
    // current, yet its row is still listed.
    const struct {
        int32_t first;
        int current;
    } pages[] = {{0, 0}, {30, 3}, {90, 1}, {-10, -1}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.first);
        Msg page(7517);
        page << p.first << "F1" << "h" << uint16_t{2} << "date" << uint32_t{9} << "";
        Give(page);
        EXPECT_EQ(CurrentButton("Num%d"), p.current);
        EXPECT_EQ(Rows("FamilyList"), 1);
    }
    PressRow("FamilyList", 0);
    ClearSent();
    Click("Detail1");
    EXPECT_EQ(Body(7504), (std::vector<uint8_t>{'F', '1', 0}));

    // a search in two packets, then a second search
    SetEdit("SerchFamilyName", "");
    Click("Search");
    EXPECT_EQ(BoxText(), "请输入家族名称");
    Dismiss();
    SetEdit("SerchFamilyName", "F");
    Click("Search");
    EXPECT_EQ(BoxType(), 0);
    // The two packets add up to 7 + 8 = 15 rows. The first page holds ten of them, a0 to a6 and
    // then b0 in row 7, and the search's box is gone once both are in.
    Msg first = FamilyRows(7, 1, "a");
    Give(first);
    Msg last = FamilyRows(8, 2, "b");
    Give(last);
    EXPECT_FALSE(BoxOpen());
    EXPECT_EQ(dlg->SearchFound(), 15);
    EXPECT_EQ(Rows("FamilyList"), 10);
    EXPECT_EQ(Cell("FamilyList", 7, 0), "b0");
    EXPECT_EQ(ShownLabels("Num%d"), (std::vector<int>{1, 2}));
    // Search results are paged from the rows already received, so the button sends nothing. The
    // second page has the remaining 5 rows and starts at row 10, which is b3 because 10 - 7 = 3.
    ClearSent();
    Click("Num1");
    EXPECT_TRUE(SentIds().empty());
    EXPECT_EQ(Rows("FamilyList"), 5);
    EXPECT_EQ(Cell("FamilyList", 0, 0), "b3");
    Click("Search");
    Msg again = FamilyRows(3, 1, "c");
    Give(again);
    EXPECT_EQ(dlg->SearchFound(), 3) << "a new search counts again";
    EXPECT_EQ(ShownLabels("Num%d"), (std::vector<int>{1}));
    PressRow("FamilyList", 2);
    Click("Join1");
    Answer(1);
    EXPECT_EQ(Body(7510), (std::vector<uint8_t>{'c', '2', 0}));
    ClearSent();
    Result(7511, 0);
    EXPECT_EQ(BoxText(), "您的申请已经提交给家族族长,请耐心等待回复");
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{2000}));
    Result(7511, 2);
    EXPECT_EQ(BoxText(), "您所申请加入的家族不存在");
    Dismiss();
    // Leaving the page ends the search and drops its count, so the families' list does not come
    // back with old results.
    Tab(0);
    EXPECT_FALSE(dlg->SearchMode());
    EXPECT_EQ(dlg->SearchFound(), 0);
}

TEST_F(FamilyDlgTest, CutAndOverCountedRepliesChangeNothing) {
    Own()->familyPost = CFamilyDlg::kHeadRank;
    SetMembers(2, 1);
    Open();
    Tab(1);
    Msg own = Info("Stars");
    Give(own);
    // Gives the window values of its own to lose, a name and a total of 40, so that an overwrite
    // by a cut reply would show in the comparison.
    Msg total(7524);
    total << int32_t{40} << int32_t{3};
    Give(total);
    // The replies are valid as they stand, so that the cut alone makes them wrong.
    const std::vector<Msg> whole = {
        Info("Stars"),
        [] {
            Msg m(7519);
            m << uint8_t{0} << uint32_t{1} << uint16_t{1} << "x" << uint16_t{1} << uint32_t{1}
              << "d";
            return m;
        }(),
        [] {
            Msg m(7517);
            m << int32_t{0} << "F" << "h" << uint16_t{1} << "d" << uint32_t{1} << "";
            return m;
        }(),
        FamilyRows(2, 1, "s"),
        [] {
            Msg m(7513);
            m << int32_t{0} << "m0";
            return m;
        }(),
        [] {
            Msg m(7515);
            m << int32_t{1} << uint8_t{1};
            return m;
        }(),
        [] {
            Msg m(7524);
            m << int32_t{5} << int32_t{6};
            return m;
        }(),
    };
    const std::string before = LabelText("FamilyName") + std::to_string(Total("FamilyCount")) +
                               std::to_string(dlg->HonourRanking().size()) +
                               std::to_string(dlg->SearchFound());
    for (const Msg& w : whole) {
        CMsg full = w.m;
        const std::vector<uint8_t>& body = full.Body();
        // Stops one byte short of the full body: a whole reply would be accepted and would rightly
        // change the window.
        for (std::size_t cut = 0; cut < body.size(); ++cut) {
            SCOPED_TRACE(std::to_string(full.GetID()) + " cut at " + std::to_string(cut));
            CMsg part;
            part.ID(full.GetID());
            part.SetBody(std::vector<uint8_t>(body.begin(), body.begin() + cut));
            // Warnings are counted from here because they add up over the run. A cut reply may
            // warn once, but not once for each field it lacks.
            const uint32_t warned = Warnings();
            ClearSent();
            g_pZorUIMgr->CloseMessageBox();
            dlg->OnNetMessage(part);
            EXPECT_FALSE(BoxOpen());
            EXPECT_TRUE(SentIds().empty());
            EXPECT_LE(Warnings(), warned + 1);
        }
    }
    // The count claims 0x40000000 rows and none follow. In 7519 it comes after the kind, in 7528
    // before the flag, so each header is complete and only the rows are missing.
    for (uint16_t id : {uint16_t{7519}, uint16_t{7528}}) {
        Msg huge(id);
        if (id == 7519) {
            huge << uint8_t{0};
        }
        huge << uint32_t{0x40000000};
        if (id == 7528) {
            huge << uint8_t{1};
        }
        const uint32_t warned = Warnings();
        Give(huge);
        EXPECT_EQ(Warnings(), warned + 1) << id;
    }
    EXPECT_EQ(LabelText("FamilyName") + std::to_string(Total("FamilyCount")) +
                  std::to_string(dlg->HonourRanking().size()) +
                  std::to_string(dlg->SearchFound()),
              before);
}

// Every reply of the window from the wire builders, on every page, through the models as the
// state manager hands it on: cut at every length or with its count far beyond its body, it
// shows and sends nothing and warns at most once.
TEST_F(FamilyDlgTest, EveryBuiltReplyCutOrOverCountedOnEveryPage) {
    Own()->familyPost = CFamilyDlg::kHeadRank;
    SetMembers(2, 1);
    const std::vector<wire::FamilyListRow> rows(3);
    std::vector<wire::Built> built;
    for (uint16_t id : {7501, 7503, 7507, 7511, 7526, 7532, 7534}) {
        built.push_back(wire::FamilyResult(id, 0));
    }
    // Another family's: the model reads the own family's only up to the rank.
    built.push_back(wire::FamilyWhole7505("Other"));
    built.push_back(wire::Members7509(1, 1, {{"m0"}, {"m1"}}));
    built.push_back(wire::Expelled7513("m0"));
    built.push_back(wire::Decided7515(1, 1));
    built.push_back(wire::FamilyPage7517(0, rows));
    built.push_back(wire::FamilyList7519(0, rows));
    built.push_back(wire::Totals7524(40, 3));
    built.push_back(wire::Search7528(1, rows));
    for (int page = 0; page <= 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        Open();
        Tab(page);
        // Reads the window and the model afresh at each call; the page number is part of the text,
        // so a reply that turns the page is caught as well.
        const auto snapshot = [&] {
            return LabelText("FamilyName") + "|" + std::to_string(Total("FamilyCount")) + "|" +
                   std::to_string(Total("PlayerCount")) + "|" + std::to_string(dlg->Page()) + "|" +
                   std::to_string(dlg->HonourRanking().size()) + "|" +
                   std::to_string(dlg->SearchFound()) + "|" +
                   std::to_string(family.Family().members.size());
        };
        const std::string before = snapshot();
        // Takes a copy, so the built reply stays whole for the next cut. Clear() comes before each
        // of the two readers, so the window does not start where the models stopped. A reply the
        // models hold back never reaches the window.
        const auto give = [&](CMsg m) {
            m.Clear();
            if (CStateMgr::RouteToModels(m)) {
                m.Clear();
                dlg->OnNetMessage(m);
            }
        };
        for (const wire::Built& b : built) {
            for (std::size_t cut = 0; cut < b.msg.Body().size(); ++cut) {
                SCOPED_TRACE(std::to_string(b.msg.GetID()) + " cut at " + std::to_string(cut));
                const uint32_t warned = Warnings();
                ClearSent();
                give(wire::Cut(b.msg, cut));
                EXPECT_FALSE(BoxOpen());
                EXPECT_TRUE(SentIds().empty());
                EXPECT_LE(Warnings(), warned + 1);
            }
            for (std::size_t at : b.counts) {
                SCOPED_TRACE(std::to_string(b.msg.GetID()) + " over-counted");
                CMsg huge = b.msg;
                std::vector<uint8_t> body = huge.Body();
                // The count is a little-endian 32-bit number at offset at, so byte at + 3 is its
                // highest: a count of 3 becomes 0x40000003 while the body keeps its length.
                body[at + 3] = 0x40;
                huge.SetBody(body);
                const uint32_t warned = Warnings();
                ClearSent();
                give(huge);
                EXPECT_FALSE(BoxOpen());
                EXPECT_TRUE(SentIds().empty());
                // Exactly one warning for the models and the window together: none would mean the
                // count was believed, two that both complained.
                EXPECT_EQ(Warnings(), warned + 1);
            }
        }
        EXPECT_EQ(snapshot(), before);
        g_pZorUIMgr->CloseMessageBox();
        // Destroys the window, so the next page starts from a newly opened one with nothing
        // carried over.
        dlg.reset();
    }
}

} // namespace
} // namespace commtest
