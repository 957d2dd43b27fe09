// The lobby's buttons as the player clicks them: each opens its dialog or starts its
// departure with its wait text, and the three panel buttons and the user-list tabs each
// keep one selected.
#include <gtest/gtest.h>

#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "platform/text/Gbk.h"
#include "tests/state/LobbyWorld.h"
#include "tests/support/Mouse.h"
#include "tools/loopback/World.h"

namespace {

using test::World;

class LobbyButtons : public test::LobbySuite {
protected:
    // The lobby as the server has filled it: its own record, and the item list that
    // closes the wait box.
    CStateLobby* Ready(CStateLobby* lobby) {
        World().Own("Alice");
        World().Deliver(world::Bag({}));
        World().Frame();
        return lobby;
    }
    static bool Shown(const std::string& name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c && c->IsVisible();
    }
    static bool Checked(const std::string& name) {
        auto* button = dynamic_cast<Ctl2D::CCtl3StateButton*>(g_pZorUIMgr->FindControl(name));
        return button != nullptr && button->IsChecked();
    }
    static std::string BoxText() {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("State-Label"));
        return g_pZorUIMgr->GetMessageBox() && label ? label->GetText() : std::string();
    }
};

TEST_F(LobbyButtons, EachButtonOpensItsDialogOrLeavesForItsScreen) {
    struct Case {
        const char* button;
        int dialog;         // the lobby's dialog it opens, or -1
        int32_t next;       // the state it leaves for, or -1
        const char* wait;   // the departure's wait text
        int webPage;        // the web page code it sets, or -1
    };
    const Case cases[] = {
        {"NotesButton", 7, -1, "", -1},
        {"ItemsButton", 10, -1, "", -1},
        {"DetailButton", 2, -1, "", -1},
        {"setting", 5, -1, "", -1},
        {"AddFriend", 9, -1, "", -1},
        {"entershop", -1, 13, "", -1},
        {"entermyhouse", -1, 14, "", -1},
        {"community", -1, 15, "", -1},
        {"help", -1, 16, "", 5},
        {"returnlubbysel", -1, 2, "退回服务器选择界面……", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        CStateLobby* lobby = Ready(World().EnterLobby());
        ASSERT_NE(lobby, nullptr);
        g_pClientConfig->webPageCode = 0;
        World().Mouse(c.button);
        World().Frame();
        if (c.dialog >= 0) {
            EXPECT_NE(lobby->OpenDialog(c.dialog), nullptr);
            EXPECT_FALSE(lobby->Departure().Started());
            continue;
        }
        EXPECT_TRUE(lobby->Departure().Started());
        EXPECT_EQ(lobby->Departure().NextState(), c.next);
        EXPECT_EQ(BoxText(), plat::Gbk(c.wait));
        if (c.webPage >= 0) {
            EXPECT_EQ(g_pClientConfig->webPageCode, c.webPage);
        }
    }
}

TEST_F(LobbyButtons, ThePanelButtonsAndTheUserTabsEachKeepOneSelected) {
    Ready(m_lobby);
    for (const char* pressed : {"win3", "win4", "win1"}) {
        SCOPED_TRACE(pressed);
        World().Mouse(pressed);
        for (const char* button : {"win1", "win3", "win4"}) {
            EXPECT_EQ(Checked(button), std::string(button) == pressed) << button;
        }
    }
    const std::pair<const char*, const char*> tabs[] = {{"BlacklistButton", "BlackList"},
                                                        {"FamilyButton", "FamilyList"},
                                                        {"FriendButton", "FriendList"},
                                                        {"AllUserButton", "AllUserList"}};
    for (const auto& [tab, list] : tabs) {
        SCOPED_TRACE(tab);
        World().Mouse(tab);
        for (const auto& [otherTab, otherList] : tabs) {
            EXPECT_EQ(Checked(otherTab), otherTab == tab) << otherTab;
            EXPECT_EQ(Shown(otherList), otherList == list) << otherList;
        }
    }
}

} // namespace
