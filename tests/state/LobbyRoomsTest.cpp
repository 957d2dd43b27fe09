// The lobby's room list and the roads into a room: parts, order, both views, pages of six,
// pushes, joins, refusals, the quick-join search, the password and creation dialogs.
#include <gtest/gtest.h>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "platform/text/Gbk.h"
#include "state/dialog/QuickIntoDlg.h"
#include "state/dialog/RoomInFormationDlg.h"
#include "state/dialog/RoomDialogs.h"
#include "system/UIPicMgr.h"
#include "tests/state/LobbyWorld.h"
#include "tests/support/Mouse.h"
#include "tools/loopback/WorldLobby.h"
#include "tools/loopback/WorldLobbyUsers.h"

namespace {

using test::World;
using world::LobbyRoom;

class LobbyRooms : public test::LobbySuite {
protected:
    void SetUp() override {
        LobbySuite::SetUp();
        // An ASSERT that fails in the base SetUp() only leaves that function, so the failure is
        // checked here before the lobby is used.
        if (HasFatalFailure()) {
            return;
        }
        // The name matters: the room creation test expects it in the default room name.
        World().Own("Alice");
        g_pZorUIMgr->CloseMessageBox();
    }

    // Status 1 is a waiting room, 2 one that plays, and 0 in an update takes the room away.
    // Without other arguments a room has no badge, no priority, and its number in its name.
    static LobbyRoom Room(uint32_t number, uint8_t status = 1, uint8_t badge = 0,
                          uint32_t priority = 0) {
        LobbyRoom r;
        r.number = number;
        r.status = status;
        r.badge = badge;
        r.priority = priority;
        r.name = "room" + std::to_string(number);
        return r;
    }
    // Delivers the rooms as a single part that is also the last, so the rows are filled at once.
    void List(const std::vector<LobbyRoom>& rooms) {
        World().Deliver(world::LobbyRooms(rooms, true));
    }
    static bool Shown(const std::string& name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c && c->IsVisible();
    }
    static std::string Text(const std::string& name) {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
        return label ? label->GetText() : "<none>";
    }
    // Two overloads, because WaitingRooms() holds pointers to the lobby's entries and AllRooms()
    // holds copies of them; the count push test depends on this difference.
    static std::vector<int32_t> Numbers(const std::vector<const RoomEntry*>& rooms) {
        std::vector<int32_t> out;
        for (const RoomEntry* e : rooms) {
            out.push_back(e->number);
        }
        return out;
    }
    static std::vector<int32_t> Numbers(const std::vector<RoomEntry>& rooms) {
        std::vector<int32_t> out;
        for (const RoomEntry& e : rooms) {
            out.push_back(e.number);
        }
        return out;
    }
    static std::string BoxText() {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("State-Label"));
        return g_pZorUIMgr->GetMessageBox() && label ? label->GetText() : std::string();
    }
    static Ctl2D::CCtl3StateButton* Button(int row) {
        return dynamic_cast<Ctl2D::CCtl3StateButton*>(
            g_pZorUIMgr->FindControl("roomchk" + std::to_string(row)));
    }
    // The number picks the kind of click: in these tests 3 on a row is a double click and joins, 4
    // opens the room's card, and the default 2 presses a button.
    static void Mouse(const std::string& name, int list = 2) { World().Mouse(name, list); }
    // The join requests sent: room number and password.
    static std::vector<std::pair<uint32_t, std::string>> Joins() {
        std::vector<std::pair<uint32_t, std::string>> out;
        // Each message is taken as a copy, so reading its fields leaves the record as it was for
        // the next call.
        for (CMsg m : World().net->sent) {
            if (m.GetID() == 3002) {
                m.Clear();
                uint32_t room = 0;
                std::string password;
                m >> room >> password;
                out.emplace_back(room, password);
            }
        }
        return out;
    }

};

TEST_F(LobbyRooms, AListInTwoPartsFillsTheRowsOnlyAfterTheLastPart) {
    // The false says that more parts follow; until the last, the rooms are held back from both the
    // rows and WaitingRooms().
    World().Deliver(world::LobbyRooms({Room(3), Room(1)}, false));
    EXPECT_FALSE(m_lobby->RoomListComplete());
    EXPECT_TRUE(m_lobby->WaitingRooms().empty());
    EXPECT_FALSE(Shown("notemptywin0"));
    test::ClickMiddle(*g_pZorUIMgr, *g_pZorUIMgr->FindControl("createroom"));
    EXPECT_EQ(m_lobby->OpenDialog(0), nullptr) << "no room creation before the whole list";

    World().Deliver(world::LobbyRooms({Room(2)}, true));
    EXPECT_TRUE(m_lobby->RoomListComplete());
    // Rooms 3 and 1 from the first part and 2 from the second are merged and sorted, so row 0 is
    // room 1 and the third row is the last filled.
    EXPECT_EQ(Numbers(m_lobby->WaitingRooms()), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(Shown("notemptywin2"));
    EXPECT_FALSE(Shown("notemptywin3"));
    EXPECT_EQ(Text("roomname0"), "room1");
    Mouse("createroom");
    EXPECT_NE(m_lobby->OpenDialog(0), nullptr);
}

TEST_F(LobbyRooms, DiamondRoomsLeadByPriorityThenTheRestByNumber) {
    // Rooms 4, 7 and 8 carry badge 2. 7 leads with priority 50; 4 and 8 share 5 and fall back to
    // their numbers. Room 5 has badge 1, which earns no precedence, so it stands between 2 and 9.
    List({Room(9), Room(4, 1, 2, 5), Room(2), Room(7, 1, 2, 50), Room(5, 1, 1), Room(8, 1, 2, 5)});
    EXPECT_EQ(Numbers(m_lobby->WaitingRooms()), (std::vector<int32_t>{7, 4, 8, 2, 5, 9}));
    // Badge 1, 2, 6 names are left-aligned, the rest centred; each badge shows its icon.
    auto* name = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("roomname0"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_hAlign, 0u);
    EXPECT_TRUE(Shown("Diamond0"));
    EXPECT_FALSE(Shown("Ring0"));
    EXPECT_EQ(dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("roomname3"))->m_hAlign, 1u);
    EXPECT_TRUE(Shown("Ring4"));
}

TEST_F(LobbyRooms, BothViewsAndPagesOfSix) {
    std::vector<LobbyRoom> rooms;
    for (uint32_t n = 0; n < 10; ++n) {
        // Room 3 is the only one that plays, so the waiting view holds 9 rooms and the full view
        // 10.
        rooms.push_back(Room(n, n == 3 ? 2 : 1));
    }
    List(rooms);
    EXPECT_EQ(m_lobby->WaitingRooms().size(), 9u);
    EXPECT_EQ(m_lobby->AllRooms().size(), 10u);

    Mouse("showallroom");
    EXPECT_FALSE(Shown("showallroom"));
    EXPECT_TRUE(Shown("showwaitroom"));
    // Room 3 plays: its row shows the playing badge and number style.
    EXPECT_TRUE(Shown("roomstate3_playing"));
    EXPECT_FALSE(Shown("roomstate3_waitting"));
    // Row 3 uses "roomnum3" because its room plays; row 2 waits and uses the other style,
    // "roomnum0_2".
    EXPECT_TRUE(Shown("roomnum3"));
    EXPECT_FALSE(Shown("roomnum0_3"));
    EXPECT_TRUE(Shown("roomnum0_2"));

    // A page is held back so that six rows stay filled: with 10 rooms the last start is 10 - 6 =
    // 4, so 7 becomes 4.
    m_lobby->FillRoomPage(7);
    EXPECT_EQ(m_lobby->FirstShown(), 4);
    EXPECT_EQ(Text("roomname0"), "room4");

    Mouse("showwaitroom");
    EXPECT_EQ(m_lobby->FirstShown(), 0);
    // Here 9 - 6 = 3 is the last start. The waiting rooms run 0, 1, 2, 4, so index 3 is room 4.
    m_lobby->FillRoomPage(5);
    EXPECT_EQ(m_lobby->FirstShown(), 3);
    EXPECT_EQ(Text("roomname0"), "room4") << "room 3 is not waiting";

    // Four waiting rooms: rows 4 and 5 show the empty look, their buttons off.
    List({Room(20), Room(21), Room(22), Room(23)}); // the waiting view still
    std::vector<LobbyRoom> only;
    for (uint32_t n = 0; n < 10; ++n) {
        LobbyRoom gone = Room(n);
        // Status 0 drops rooms 0 to 9, which leaves 20 to 23 and two empty rows at the end of the
        // page. The page start of 3 no longer fits four rooms and must fall back, or row 3 would
        // be empty.
        gone.status = 0;
        World().Deliver(world::LobbyRoomUpdate(gone));
    }
    EXPECT_EQ(m_lobby->WaitingRooms().size(), 4u);
    EXPECT_TRUE(Shown("notemptywin3"));
    EXPECT_FALSE(Shown("notemptywin4"));
    EXPECT_TRUE(Shown("emptyroom5"));
    EXPECT_TRUE(Button(5)->IsDisabled());
}

TEST_F(LobbyRooms, PlayerIconsCountWomenFirstAndNeverPassSix) {
    LobbyRoom r = Room(1);
    // The player count includes everyone: 5 with 2 men leaves 3 women, who come first, then the
    // men, then one empty icon.
    r.players = 5;
    r.males = 2;
    List({r});
    const uint32_t female = g_pUIPicMgr->GetPicture("Lobby\\player_female.an");
    const uint32_t male = g_pUIPicMgr->GetPicture("Lobby\\player_male.an");
    const uint32_t empty = g_pUIPicMgr->GetPicture("Lobby\\empty.an");
    ASSERT_NE(female, male);
    auto icons = [](int row) {
        std::vector<uint32_t> out;
        for (int slot = 0; slot < 6; ++slot) {
            auto* c = dynamic_cast<Ctl2D::CCtlStatic*>(g_pZorUIMgr->FindControl(
                "roomplayer" + std::to_string(row) + "_" + std::to_string(slot)));
            out.push_back(c && c->GetBackground() && !c->GetBackground()->GetFrames().empty()
                              ? c->GetBackground()->GetFrames()[0]
                              : 0);
        }
        return out;
    };
    EXPECT_EQ(icons(0), (std::vector<uint32_t>{female, female, female, male, male, empty}));
    // Both numbers exceed the six icons, so the women alone fill the row and no man is shown.
    m_lobby->SetRoomPlayerIcons(0, 9, 40);
    EXPECT_EQ(icons(0), std::vector<uint32_t>(6, female));
}

TEST_F(LobbyRooms, CountPushesShowAtOnceInTheWaitingViewButNotInTheCopiesOfAllRooms) {
    List({Room(1), Room(2)});
    World().Deliver(world::LobbyRoomCount(2, 4, 1, 6));
    EXPECT_EQ(m_lobby->WaitingRooms()[1]->players, 4);
    EXPECT_EQ(m_lobby->AllRooms()[1].players, 1) << "until the next rebuild";
    // The new room 5 makes the lobby rebuild its copies, which brings in the 4 as well.
    World().Deliver(world::LobbyRoomUpdate(Room(5)));
    EXPECT_EQ(m_lobby->AllRooms()[1].players, 4);

    // A removed room leaves both lists; the pop-up showing it closes.
    Mouse("roomchk1", 4);
    ASSERT_NE(m_lobby->OpenDialog(11), nullptr);
    World().Frame();
    World().Deliver(world::LobbyRoomRemove(2));
    World().Frames(2);
    EXPECT_EQ(m_lobby->OpenDialog(11), nullptr);
    EXPECT_EQ(Numbers(m_lobby->WaitingRooms()), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(Numbers(m_lobby->AllRooms()), (std::vector<int32_t>{1, 5}));

    // 2020 keeps its name unfiltered; 2006 filters it.
    LobbyRoom rude = Room(6);
    rude.name = "shit";
    World().Deliver(world::LobbyRoomChange(rude));
    EXPECT_STREQ(m_lobby->Room(6).name, "shit");
    World().Deliver(world::LobbyRoomUpdate(rude));
    EXPECT_STRNE(m_lobby->Room(6).name, "shit");
}

TEST_F(LobbyRooms, RefusalsShowTheirTextAndAllowAnotherJoin) {
    List({Room(1), Room(2)});
    struct Case {
        int32_t code;
        const char* text; // null: no box
    };
    // Code -9 has no text, so no box opens, but the join must still end.
    const Case cases[] = {{-1, "该房间不存在"}, {-2, "该房间已满"}, {-3, "密码输入错误"},
                          {-4, "该房间正在游戏中"}, {-9, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        if (g_pZorUIMgr->GetMessageBox() != nullptr) {
            World().Dismiss();
        }
        World().ClearSent();
        Mouse("roomchk1", 3);
        (void)test::Press(*g_pZorUIMgr, "roomchk1", 3); // at once again
        // The second press comes while the first request is still open and must not send another.
        ASSERT_EQ(Joins().size(), 1u) << "one request while joining";
        EXPECT_EQ(Joins()[0], std::make_pair(2u, std::string()));
        World().Deliver(world::JoinRefused(c.code));
        World().Frame();
        // Without this reset the next row's click would send nothing.
        EXPECT_FALSE(m_lobby->Joining());
        EXPECT_EQ(BoxText(), c.text ? plat::Gbk(c.text) : "");
    }
}

TEST_F(LobbyRooms, APasswordRoomAsksForThePasswordAndSendsExactlyWhatWasTyped) {
    LobbyRoom locked = Room(4);
    locked.password = 1;
    List({locked});
    struct Case {
        const char* typed;
        bool ok;
        bool sends;
    };
    // The space has to survive; an empty password is not sent even on OK; and Cancel drops what
    // was typed. The dialog closes in all three cases.
    const Case cases[] = {{"Pa ss", true, true}, {"", true, false}, {"typed", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        World().ClearSent();
        Mouse("roomchk0", 3);
        ASSERT_NE(dynamic_cast<CPasswordDlg*>(m_lobby->OpenDialog(1)), nullptr);
        World().Type("Dialog-Password", c.typed);
        Mouse(c.ok ? "Dialog-OK" : "Dialog-Cancel");
        ASSERT_TRUE(World().FrameUntil([this] { return m_lobby->OpenDialog(1) == nullptr; }));
        const auto joins = Joins();
        ASSERT_EQ(joins.size(), c.sends ? 1u : 0u);
        if (c.sends) {
            EXPECT_EQ(joins[0], std::make_pair(4u, std::string(c.typed)));
            // The refusal ends the join that was just sent, so that the next row can click the
            // locked room again.
            World().Deliver(world::JoinRefused(-3));
            World().Dismiss();
        }
    }
}

TEST_F(LobbyRooms, AnAcceptedInvitationJoinsItsRoomOrAsksForItsPassword) {
    LobbyRoom locked = Room(6);
    locked.password = 1;
    List({Room(5), locked});
    // Declined: nothing is sent.
    World().ClearSent();
    // The last argument says if the room is locked: 0 here joins directly, 1 below asks for the
    // password.
    World().Deliver(world::Invite("Bob", 5, 0));
    World().Frame();
    EXPECT_EQ(BoxText(), plat::Gbk("玩家Bob邀请你进入房间5游戏，是否同意？"));
    Mouse("Dialog-Cancel");
    World().Frame();
    EXPECT_TRUE(Joins().empty());
    // Accepted: one request for the invited room, and the invitation is forgotten.
    World().Deliver(world::Invite("Bob", 5, 0));
    World().Frame();
    Mouse("Dialog-OK");
    World().Frame();
    const std::vector<std::pair<uint32_t, std::string>> open = {{5, ""}};
    EXPECT_EQ(Joins(), open);
    EXPECT_EQ(m_lobby->InvitedRoom(), -1);
    World().Deliver(world::JoinRefused(-2));
    World().Dismiss();
    // A locked room: the password dialog, whose password goes with the invited room.
    World().ClearSent();
    World().Deliver(world::Invite("Bob", 6, 1));
    World().Frame();
    Mouse("Dialog-OK");
    ASSERT_NE(dynamic_cast<CPasswordDlg*>(m_lobby->OpenDialog(1)), nullptr);
    EXPECT_TRUE(Joins().empty());
    // The invitation is already cleared while the password is still being typed, so the room to
    // join has to be kept elsewhere until OK.
    EXPECT_EQ(m_lobby->InvitedRoom(), -1);
    World().Type("Dialog-Password", "pw");
    Mouse("Dialog-OK");
    ASSERT_TRUE(World().FrameUntil([this] { return m_lobby->OpenDialog(1) == nullptr; }));
    const std::vector<std::pair<uint32_t, std::string>> withPassword = {{6, "pw"}};
    EXPECT_EQ(Joins(), withPassword);
}

TEST_F(LobbyRooms, TheRoomCardsEnterButtonJoinsTheRoomItShows) {
    LobbyRoom locked = Room(4);
    locked.password = 1;
    List({Room(3), locked});
    // The rows are in number order, so row 0 is room 3, open, and row 1 is room 4, locked.
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        World().ClearSent();
        Mouse("roomchk" + std::to_string(row), 4);
        ASSERT_NE(m_lobby->OpenDialog(11), nullptr);
        EXPECT_EQ(m_lobby->SelectedRoom(), 3 + row);
        // The card closes in both cases; only the locked room goes on to the password dialog.
        Mouse("enter");
        ASSERT_TRUE(World().FrameUntil([this] { return m_lobby->OpenDialog(11) == nullptr; }));
        if (row == 0) {
            const std::vector<std::pair<uint32_t, std::string>> sent = {{3, ""}};
            EXPECT_EQ(Joins(), sent);
            EXPECT_TRUE(m_lobby->Joining());
            World().Deliver(world::JoinRefused(-1));
            World().Dismiss();
        } else {
            EXPECT_TRUE(Joins().empty());
            ASSERT_NE(m_lobby->OpenDialog(1), nullptr) << "the locked room asks for its password";
            Mouse("Dialog-Cancel");
            ASSERT_TRUE(World().FrameUntil([this] { return m_lobby->OpenDialog(1) == nullptr; }));
        }
    }
}

TEST_F(LobbyRooms, QuickJoinSkipsRoomsItWasRefusedAndEndsWithABox) {
    LobbyRoom full = Room(1);
    // Room 1 is full and room 2 locked, so the search passes over both without a request and has
    // only 3 and 4 to ask.
    full.players = full.capacity = 6;
    LobbyRoom locked = Room(2);
    locked.password = 1;
    List({full, locked, Room(3), Room(4)});
    Mouse("qiuckintoroom");
    ASSERT_NE(dynamic_cast<CQuickIntoDlg*>(m_lobby->OpenDialog(6)), nullptr);
    World().ClearSent();
    Mouse("check_0", 3); // a double click on the first choice joins any room
    World().Frames(2);
    EXPECT_TRUE(m_lobby->Searching());
    // The first refusal sends the search on to room 4; the second leaves no room and ends it with
    // its own box in place of the text for -2.
    World().Deliver(world::JoinRefused(-2));
    World().Deliver(world::JoinRefused(-2));
    const std::vector<std::pair<uint32_t, std::string>> asked = {{3, ""}, {4, ""}};
    EXPECT_EQ(Joins(), asked);
    World().Frame();
    EXPECT_EQ(BoxText(), plat::Gbk("没找到符合条件的房间"));
    EXPECT_FALSE(m_lobby->Searching());
    EXPECT_FALSE(m_lobby->Joining());

    // After the search a plain join's refusal shows its own text again.
    World().Dismiss();
    // Row 2 is room 3, which refused the search but may still be joined by hand.
    Mouse("roomchk2", 3);
    World().Deliver(world::JoinRefused(-1));
    World().Frame();
    EXPECT_EQ(BoxText(), plat::Gbk("该房间不存在"));
}

TEST_F(LobbyRooms, CreatingARoomSendsTheNameAndEntersTheRoomAfterTheFade) {
    List({Room(1)});
    struct Case {
        const char* name;
        const char* password;
        std::string sentName;
    };
    const Case cases[] = {
        {"", "", std::string("Alice") + plat::Gbk("的舞蹈室")},
        {"my room", "pw", "my room"},
        {"shit", "", "****"},
    };
    // An empty name is replaced by one made from the player's own. The filtered name is checked
    // only for being changed and keeping its length of 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().ClearSent();
        Mouse("createroom");
        ASSERT_NE(dynamic_cast<CRoomCreateDlg*>(m_lobby->OpenDialog(0)), nullptr);
        World().Type("roomname", c.name);
        World().Type("password", c.password);
        Mouse("Dialog-OK");
        ASSERT_NE(World().LastSent(2004), nullptr);
        CMsg sent = *World().LastSent(2004);
        sent.Clear();
        std::string name, password;
        sent >> name >> password;
        if (std::string(c.name) == "shit") {
            EXPECT_NE(name, "shit");
            EXPECT_EQ(name.size(), 4u) << "masked, never refused";
        } else {
            EXPECT_EQ(name, c.sentName);
        }
        EXPECT_EQ(password, c.password);
        ASSERT_TRUE(World().FrameUntil([this] { return m_lobby->OpenDialog(0) == nullptr; }));
    }
    // Cancel sends nothing.
    World().ClearSent();
    Mouse("createroom");
    Mouse("Dialog-Cancel");
    ASSERT_TRUE(World().FrameUntil([this] { return m_lobby->OpenDialog(0) == nullptr; }));
    EXPECT_EQ(World().CountSent(2004), 0);

    // A larger step per frame gets through the fade in fewer frames; it is put back to 16 below
    // for the tests that follow.
    World().clock->step = 100;
    CMsg created;
    created.ID(2005) << int32_t{0};
    m_lobby->OnNetMessage(created);
    // The next state is fixed at once, while the current one changes only when the fade is over,
    // hence the wait that follows.
    EXPECT_EQ(m_lobby->Departure().NextState(), 6);
    EXPECT_TRUE(World().FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == 6; }));
    World().clock->step = 16;
}

} // namespace
