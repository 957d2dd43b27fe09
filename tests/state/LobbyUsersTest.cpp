// The user lists as users come and go: the channel list's pages, arrivals in their rows,
// departures turning rows grey, friend and black-list moves, the family list and the
// invitation; the web button.
#include <gtest/gtest.h>

#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "data/FamilyInfo.h"
#include "platform/text/Gbk.h"
#include "tests/state/LobbyWorld.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobbyUsers.h"

namespace {

using test::World;

// The name colour of a user who is not in the channel; those who are there show white.
constexpr uint32_t kGrey = 0xFF656565u;

// Gives null when the control is missing or is not a report list. The helpers below allow for
// that; tests that use the list directly assert it first.
Ctl2D::CCtlReportList* LuList(const char* name) {
    return dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl(name));
}

// The rows' keys in order.
std::vector<std::string> LuKeys(const char* name) {
    std::vector<std::string> keys;
    Ctl2D::CCtlReportList* list = LuList(name);
    // Column 0 holds the user's name, which is also the key FindItem looks for. A missing list
    // gives the same empty result as a list without rows.
    for (int32_t row = 0; list && row < list->RowCount(); ++row) {
        std::string key;
        list->GetCellText(row, 0, key);
        keys.push_back(key);
    }
    return keys;
}

// Column 2 is the level and column 3 the room or the lobby. The marker returned for a missing row
// differs from an empty string, because the rows of absent users do have empty cells that tests
// check.
std::string LuCell(const char* list, const char* key, int column) {
    Ctl2D::CCtlReportList* l = LuList(list);
    const int32_t row = l ? l->FindItem(key) : -1;
    std::string text;
    if (row < 0 || !l->GetCellText(row, column, text)) {
        return "<none>";
    }
    return text;
}

// The name's colour is read from column 4. A missing row gives 0, which equals neither the grey
// nor the white the tests compare with.
uint32_t LuNameColour(const char* list, const char* key) {
    Ctl2D::CCtlReportList* l = LuList(list);
    const int32_t row = l ? l->FindItem(key) : -1;
    return row < 0 ? 0 : l->GetCellColor(row, 4);
}

// The box's text once its screen is built (a frame).
std::string LuBoxText() {
    World().Frame();
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("State-Label"));
    return g_pZorUIMgr->GetMessageBox() && label ? label->GetText() : std::string();
}

// The level is fixed at 7, which later checks rely on. A keyboard value of 0 makes a dance-mat
// player, and room -1 means the user is in the lobby itself.
world::User LuChannelUser(const char* name, uint8_t keyboard, int32_t room = -1) {
    world::User u;
    u.name = name;
    u.level = 7;
    u.listed = keyboard;
    u.room = room;
    return u;
}

// A page of 2011 that says more follow.
CMsg LuMorePage(const char* name) {
    CMsg m;
    // The explicit integer types matter: they choose the width of each field written, and the
    // reader expects exactly this layout.
    m.ID(2011) << uint32_t{1} << uint8_t{1} << name << int32_t{3} << uint8_t{1} << uint8_t{1}
               << int32_t{-1} << int32_t{world::kNoItem};
    return m;
}

// The tests deliver server messages one at a time and compare the lists after each, so the row
// orders they expect build on the messages before them.
class LobbyUsers : public test::LobbySuite {
protected:
    void SetUp() override {
        // The base set-up runs first because it starts the lobby, which puts up the wait box. With
        // that box closed, any box a test finds was raised by its own messages.
        LobbySuite::SetUp();
        g_pZorUIMgr->CloseMessageBox(); // the wait box of the start
    }
    // The own player with a partner, in the channel with Bob (dance mat) and Carl.
    void Channel(const char* family = "") {
        // The partner and the family are set before the user list arrives. Later arrivals are
        // placed with regard to the partner, and the family list test needs the own player's
        // family name to match.
        CPlayerInfo& me = World().Own();
        std::strncpy(me.partnerName, "Pam", sizeof me.partnerName - 1);
        std::strncpy(me.familyName, family, sizeof me.familyName - 1);
        World().Deliver(world::UserList({LuChannelUser("Alice", 1), LuChannelUser("Bob", 0, 12),
                                         LuChannelUser("Carl", 1)}));
    }
};

TEST_F(LobbyUsers, AnArrivalBeforeTheLastPageChangesNothing) {
    World().Own();
    World().Deliver(LuMorePage("Zed"));
    // Despite its name, Complete() is 1 while pages are still to come and 0 once the last has
    // arrived.
    EXPECT_EQ(m_lobby->Users().Complete(), 1);
    World().Deliver(world::ChannelEnter("Eve", 3, 0, 1, world::kNoItem));
    EXPECT_EQ(g_pUserMgr->FindUser("Eve"), nullptr);
    // Zed's page has arrived too, but nothing is shown before the last page.
    EXPECT_TRUE(LuKeys("AllUserList").empty());
    World().Deliver(world::UserList({LuChannelUser("Alice", 1)}));
    EXPECT_EQ(m_lobby->Users().Complete(), 0);
    EXPECT_EQ(LuKeys("AllUserList"), (std::vector<std::string>{"Alice", "Zed"}));
    World().Deliver(world::UserList({LuChannelUser("Alice", 1)}));
    EXPECT_EQ(LuKeys("AllUserList").size(), 2u) << "a last page again lists nobody twice";
    for (world::Break::Kind kind : {world::Break::LongName, world::Break::EmptyName}) {
        World().Deliver(world::ChannelEnter("Eve", 3, 0, 1, world::kNoItem, {kind, 0}));
    }
    EXPECT_EQ(LuKeys("AllUserList").size(), 2u) << "no name, or one over 32 bytes: dropped";
    // Only Alice and Zed have records: neither the early arrival nor the two malformed ones left
    // one for Eve.
    EXPECT_EQ(g_pUserMgr->GetUserCount(), 2);
}

// A right click on a user's row opens that user's profile, which asks for the user.
// Departures from the list's last page leave it a page long: it comes back to its first
// row, every user in view.
TEST_F(LobbyUsers, DeparturesFromTheLastPageKeepEveryUserInView) {
    Channel();
    Ctl2D::CCtlReportList* list = LuList("AllUserList");
    ASSERT_NE(list, nullptr);
    // The numbers follow the layout's page size. With 10 visible rows, 3 channel users and 10
    // guests make 13 rows, and three clicks on the down arrow bring row 3 to the top. When Guest7
    // to Guest9 leave, 10 rows remain, exactly one page, so the top row must be 0 again.
    const auto page = static_cast<int>(list->m_visibleRows);
    for (int i = 0; i < page; ++i) {
        World().Deliver(world::ChannelEnter("Guest" + std::to_string(i), 5, 0, 1, world::kNoItem));
    }
    ASSERT_EQ(list->RowCount(), page + 3);
    Ctl2D::CCtlScrollBarV* bar = list->GetScrollBar();
    ASSERT_TRUE(bar != nullptr && bar->m_second != nullptr);
    // The clicks go through the mouse path, so the list must first be reachable on the screen.
    ASSERT_TRUE(World().FrameUntil([] { return test::Reachable(*g_pZorUIMgr, "AllUserList"); }));
    for (int i = 0; i < 3; ++i) {
        test::ClickMiddle(*g_pZorUIMgr, *bar->m_second); // the down arrow
        World().Frame();
    }
    ASSERT_EQ(list->GetTopRow(), 3);
    for (int i = page - 3; i < page; ++i) {
        World().Deliver(world::ChannelLeave("Guest" + std::to_string(i)));
    }
    World().Frame();
    ASSERT_EQ(list->RowCount(), page);
    EXPECT_EQ(list->GetTopRow(), 0);
    // Clicking the middle of the first visible row must select item 0, which shows that the mouse
    // agrees with the corrected top row.
    test::ClickAt(*g_pZorUIMgr, *list, static_cast<float>(list->m_itemRect.left + 4),
                  static_cast<float>(list->m_itemRect.top + list->m_rowHeight / 2));
    EXPECT_EQ(list->GetSelectedItem(), 0);
}

TEST_F(LobbyUsers, ARightClickOnARowOpensThatUsersProfile) {
    Channel();
    Ctl2D::CCtlReportList* list = LuList("AllUserList");
    ASSERT_NE(list, nullptr);
    const int32_t row = list->FindItem("Carl");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(World().FrameUntil([] { return test::Reachable(*g_pZorUIMgr, "AllUserList"); }));
    // Clearing here ensures that the 2037 found below was caused by the click.
    World().ClearSent();
    const auto height = static_cast<int32_t>(list->m_rowHeight);
    // The row's place is counted from the top visible row, then half a row is added to hit its
    // middle. Carl is row 2, so with the list unscrolled and a row height of 20 the click lands 50
    // below the top of the items. The last argument makes it a right click.
    test::ClickAt(
        *g_pZorUIMgr, *list, static_cast<float>(list->m_itemRect.left + 4),
        static_cast<float>(list->m_itemRect.top + (row - list->GetTopRow()) * height + height / 2),
        true);
    EXPECT_NE(m_lobby->OpenDialog(2), nullptr);
    ASSERT_TRUE(World().FrameUntil([] { return World().LastSent(2037) != nullptr; }));
    // The message is copied so that reading it leaves the recorded one alone. Clear() comes before
    // the read and does not remove the body, since the name is still read after it.
    CMsg asked = *World().LastSent(2037);
    asked.Clear();
    std::string name;
    asked >> name;
    EXPECT_EQ(name, "Carl");
}

TEST_F(LobbyUsers, ArrivalsTakeTheirRowsAndDeparturesLeaveTheChannelList) {
    Channel();
    EXPECT_EQ(LuKeys("AllUserList"), (std::vector<std::string>{"Alice", "Bob", "Carl"}));
    // The room number is padded to three digits, so 12 shows as 012.
    EXPECT_EQ(LuCell("AllUserList", "Bob", 3), "012");
    EXPECT_EQ(LuCell("AllUserList", "Alice", 3), plat::Gbk("大厅"));
    // A dance-mat player goes to row 1 while the partner is away, to row 2 once she is in.
    World().Deliver(world::ChannelEnter("Mat1", 4, 1, 0, world::kNoItem));
    World().Deliver(world::ChannelEnter("Kay", 5, 0, 1, world::kNoItem));
    World().Deliver(world::ChannelEnter("Pam", 9, 0, 1, world::kNoItem));
    World().Deliver(world::ChannelEnter("Mat2", 4, 1, 0, world::kNoItem));
    // Mat1 takes row 1, under Alice, and Kay goes to the end. Pam, the partner, then takes row 1
    // and pushes Mat1 down, so Mat2 goes to row 2, between Pam and Mat1.
    EXPECT_EQ(LuKeys("AllUserList"),
              (std::vector<std::string>{"Alice", "Pam", "Mat2", "Mat1", "Bob", "Carl", "Kay"}));
    EXPECT_EQ(LuCell("AllUserList", "Pam", 2), "9");
    // A second arrival of a listed user updates the row, here the level from 5 to 6, and adds
    // none.
    World().Deliver(world::ChannelEnter("Kay", 6, 0, 1, world::kNoItem));
    EXPECT_EQ(LuKeys("AllUserList").size(), 7u) << "one row a user";
    EXPECT_EQ(LuCell("AllUserList", "Kay", 2), "6");

    World().Deliver(world::ChannelLeave("Bob"));
    World().Deliver(world::ChannelLeave("Nobody"));
    EXPECT_EQ(LuKeys("AllUserList"),
              (std::vector<std::string>{"Alice", "Pam", "Mat2", "Mat1", "Carl", "Kay"}));
    ASSERT_NE(g_pUserMgr->FindUser("Bob"), nullptr) << "the record stays";
    // The row goes but the record stays, marked as out of the channel.
    EXPECT_EQ(g_pUserMgr->FindUser("Bob")->inChannel, 0);
}

TEST_F(LobbyUsers, FriendsAndBlackListedPlayersMoveBetweenTheLists) {
    Channel();
    // Zed is not in the channel; a friend is listed all the same.
    World().Deliver(world::NameList(2032, {"Carl", "Zed"}));
    EXPECT_EQ(LuKeys("FriendList"), (std::vector<std::string>{"Carl", "Zed"}));
    const int32_t friends = g_pUserMgr->friendCount;
    EXPECT_EQ(friends, 2) << "the list's count, for friend lines in rooms and in play";

    World().Deliver(world::NameReply(2062, "Carl"));
    EXPECT_EQ(LuBoxText(), std::string(plat::Gbk("已将")) + "Carl" + plat::Gbk("添加到黑名单"));
    EXPECT_EQ(LuKeys("BlackList"), (std::vector<std::string>{"Carl"}));
    // The reply is built from a name only, so the level 7 comes from Carl's channel record.
    EXPECT_EQ(LuCell("BlackList", "Carl", 2), "7");
    EXPECT_EQ(LuKeys("FriendList"), (std::vector<std::string>{"Zed"}));

    World().Deliver(world::NameReply(2034, "Carl"));
    EXPECT_EQ(LuBoxText(), std::string(plat::Gbk("已将")) + "Carl" + plat::Gbk("添加到好友列表"));
    EXPECT_EQ(LuKeys("FriendList"), (std::vector<std::string>{"Carl", "Zed"})) << "online: top";
    EXPECT_TRUE(LuKeys("BlackList").empty());
    World().Deliver(world::NameReply(2034, "Yan"));
    EXPECT_EQ(LuKeys("FriendList"), (std::vector<std::string>{"Carl", "Zed", "Yan"}))
        << "offline: the end";
    EXPECT_EQ(LuNameColour("FriendList", "Yan"), kGrey);
    EXPECT_EQ(LuCell("FriendList", "Yan", 2), "");
    // The count rises with each accepted 2034 and falls with 2036, but black-listing does not
    // lower it. It was 2, stayed 2 when Carl was black-listed, and is 4 after Carl and Yan are
    // added, although the list shows three rows.
    EXPECT_EQ(g_pUserMgr->friendCount, friends + 2);

    World().Deliver(world::NameReply(2036, "Yan"));
    EXPECT_EQ(LuBoxText(), std::string(plat::Gbk("已将")) + "Yan" + plat::Gbk("从好友列表删除"));
    EXPECT_EQ(LuKeys("FriendList"), (std::vector<std::string>{"Carl", "Zed"}));
    EXPECT_EQ(g_pUserMgr->friendCount, friends + 1);
    // Black-listing Zed takes him off the friend list, and removing him from the black list does
    // not put him back. Carl is then the one friend left for the refusals below.
    World().Deliver(world::NameReply(2062, "Zed"));
    World().Deliver(world::NameReply(2064, "Zed"));
    EXPECT_EQ(LuBoxText(), std::string(plat::Gbk("已将")) + "Zed" + plat::Gbk("从黑名单中删除"));
    EXPECT_TRUE(LuKeys("BlackList").empty());

    struct Refused {
        uint16_t id;
        const char* text;
    };
    // The last argument of 1 turns the reply into a refusal. Each id has its own text, and the
    // friend list must stay as it was.
    for (const Refused& r : {Refused{2034, "添加好友失败或该用户已在好友列表中"},
                             Refused{2036, "删除好友失败"},
                             Refused{2062, "添加黑名单失败或该用户已在黑名单中"},
                             Refused{2064, "删除黑名单失败"}}) {
        SCOPED_TRACE(r.id);
        World().Deliver(world::NameReply(r.id, "Carl", 1));
        EXPECT_EQ(LuBoxText(), plat::Gbk(r.text));
        EXPECT_EQ(LuKeys("FriendList"), (std::vector<std::string>{"Carl"}));
    }
}

TEST_F(LobbyUsers, ADepartedUserStaysGreyInTheOtherListsAndComesBackWhite) {
    Channel("Moon");
    World().Deliver(world::NameList(2032, {"Bob"}));
    World().Deliver(world::NameList(2060, {"Carl"}));
    world::Family f;
    f.name = "Moon";
    World().Deliver(world::FamilyInfo(f));
    std::vector<world::FamilyRow> rows(4);
    rows[0].name = "Ghost";
    rows[1].name = "Bob";
    rows[2].name = "Alice";
    rows[3].name = "Carl";
    World().Deliver(world::MemberList(1, true, rows));
    // The same page is sent again to show that members already listed get no second row.
    World().Deliver(world::MemberList(1, true, rows));
    EXPECT_EQ(LuKeys("FamilyList"), (std::vector<std::string>{"Bob", "Alice", "Carl", "Ghost"}))
        << "online first, each group in order, nobody twice";
    EXPECT_EQ(LuNameColour("FamilyList", "Ghost"), kGrey);
    // A first argument of 0 marks a list of applicants, which must not empty or change the members
    // shown here.
    World().Deliver(world::MemberList(0, true, {}));
    EXPECT_EQ(LuKeys("FamilyList").size(), 4u) << "applicants are the family dialogs'";

    World().Deliver(world::ChannelLeave("Bob"));
    World().Deliver(world::ChannelLeave("Carl"));
    for (const char* list : {"FriendList", "BlackList", "FamilyList"}) {
        SCOPED_TRACE(list);
        // Carl is the one name on the black list; Bob is on the other two.
        const char* who = std::strcmp(list, "BlackList") == 0 ? "Carl" : "Bob";
        EXPECT_EQ(LuNameColour(list, who), kGrey);
        EXPECT_EQ(LuCell(list, who, 3), "");
    }
    // Each departure moves the row to the end. Bob's leaves Alice, Carl, Ghost, Bob, and Carl's
    // then gives the order expected here.
    EXPECT_EQ(LuKeys("FamilyList"), (std::vector<std::string>{"Alice", "Ghost", "Bob", "Carl"}));

    World().Deliver(world::ChannelEnter("Bob", 8, 1, 0, world::kNoItem));
    World().Deliver(world::ChannelEnter("Carl", 8, 1, 1, world::kNoItem));
    EXPECT_EQ(LuNameColour("FriendList", "Bob"), 0xFFFFFFFFu);
    EXPECT_EQ(LuCell("FriendList", "Bob", 2), "8");
    EXPECT_EQ(LuCell("BlackList", "Carl", 3), plat::Gbk("大厅"));
    EXPECT_EQ(LuNameColour("BlackList", "Carl"), 0xFFFFFFFFu);
    // Both return to the online part, Bob above Alice and Carl below her, ahead of Ghost, who is
    // still away.
    EXPECT_EQ(LuKeys("FamilyList"), (std::vector<std::string>{"Bob", "Alice", "Carl", "Ghost"}));
}

TEST_F(LobbyUsers, InvitationsFromBlackListedPlayersOrWithoutARoomAreDropped) {
    Channel();
    World().Deliver(world::NameList(2060, {"Carl"}));
    World().Deliver(world::Invite("Carl", 12, 0));
    World().Deliver(world::Invite("Bob", -1, 0));
    // Carl's invitation fails on the black list and Bob's on room -1. Neither may record a room or
    // raise a box.
    EXPECT_EQ(m_lobby->InvitedRoom(), -1);
    EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr);
    World().Deliver(world::Invite("Bob", 12, 1));
    EXPECT_EQ(m_lobby->InvitedRoom(), 12);
    // The box shows the plain room number, without the padding used in the user list.
    EXPECT_EQ(LuBoxText(), std::string(plat::Gbk("玩家")) + "Bob" + plat::Gbk("邀请你进入房间") +
                             "12" + plat::Gbk("游戏，是否同意？"));
}

TEST_F(LobbyUsers, TheWebButtonAsksForTheAccountsPage) {
    // The space and the ampersand would show any escaping of the name; it must reach the address
    // unchanged.
    g_loginAccountName = "a b&c";
    m_lobby->Departure().OnWeb1Click(0, 0, 0);
    EXPECT_EQ(g_pClientConfig->webPageCode, 7);
    EXPECT_EQ(g_pClientConfig->webPageAddress, "id=a b&c") << "the raw query";
    // The click stores the page and picks state 16 as the next one; the switch itself is not
    // waited for.
    EXPECT_EQ(m_lobby->Departure().NextState(), 16);
}

} // namespace
