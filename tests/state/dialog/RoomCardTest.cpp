// The room card: 2085 to its labels and list, the player menu, the profile it owns (one
// at a time, handed the messages, the card back and refilled once it is gone), and the
// buttons.
#include "2DControl/CtlListCtrl.h"
#include "data/NoticeQueue.h"
#include "state/ScreenUi.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "state/dialog/RoomInFormationDlg.h"
#include "tests/state/dialog/ProfileFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/ScreenControls.h"

namespace dlgtest {
namespace {

// The defaults make one consistent reply. players goes out as set, not taken from list.size(), so
// a test that changes one has to change the other to keep the body whole.
struct RoomDetails {
    std::string name = "Dance Hall";
    uint8_t state = 1, mode = 0, subMode = 0, players = 2, places = 6, audience = 1, seats = 4;
    int32_t song = 0;
    uint8_t difficulty = 0, choice = 0;
    std::vector<std::pair<uint8_t, std::string>> list = {{1, "Zed"}, {0, "Ann"}};
};

// n rows of one name. Kept out of line: g++ 12 at -O3 warns falsely on the strings of an
// inlined fill.
[[gnu::noinline]] void FillRows(RoomDetails& d, std::size_t n, uint8_t kind, const char* name) {
    d.list.clear();
    for (std::size_t i = 0; i < n; ++i) {
        d.list.emplace_back(kind, name);
    }
}

// Writes the fields in the order the card reads them, then one row per list entry. Levels are not
// in RoomDetails: they count up from 10 by row, so "Zed" gets 10 and "Ann" 11.
CMsg Details(const RoomDetails& d) {
    wire::Writer w(2085);
    w.Str(d.name).U8(d.state).U8(d.mode).U8(d.subMode).U8(d.players).U8(d.places);
    w.U8(d.audience).U8(d.seats).I32(d.song).U8(d.difficulty).U8(d.choice);
    int level = 10;
    for (const auto& [sex, name] : d.list) {
        w.U8(sex).Str(name).I32(level++);
    }
    return w.Done().msg;
}

class RoomCardTest : public ProfileWorld {
protected:
    // The card goes while the UI manager is still there, then a question box that a test left open
    // is closed.
    void TearDown() override {
        card.reset();
        g_pZorUIMgr->CloseMessageBox();
    }
    // On a second call the old card is destroyed by the assignment, before Open runs the frame
    // that builds the new one. Tests can therefore call this in a loop without closing the last
    // card.
    void OpenCard() {
        card = std::make_unique<CRoomInFormationDlg>(31);
        Open(*card);
    }
    // Works on a copy, so one message can be handed over several times. Clear comes before the
    // reading, as in Asked.
    void Hand(const CMsg& m) {
        CMsg copy = m;
        copy.Clear();
        card->OnNetMessage(copy);
    }
    // A missing list gives -1, so it cannot pass for an empty one.
    int Rows() {
        auto* list = test::Find<Ctl2D::CCtlReportList>("RoomPlayerList");
        return list != nullptr ? list->RowCount() : -1;
    }
    // The assertion leaves only this helper; the calling test runs on after a failure.
    void PickRow(int row) {
        auto* list = test::Find<Ctl2D::CCtlReportList>("RoomPlayerList");
        ASSERT_NE(list, nullptr);
        test::PressRow(*ui, *list, row);
    }
    std::unique_ptr<CRoomInFormationDlg> card;
};

TEST_F(RoomCardTest, TheCardAsksForItsRoomAndShowsTheDetails) {
    OpenCard();
    // Room 31 as a four-byte integer, low byte first.
    EXPECT_EQ(SentBody(2084), (std::vector<uint8_t>{31, 0, 0, 0}));
    EXPECT_FALSE(Shown("Pop_Menu"));
    Hand(Details(RoomDetails{}));
    EXPECT_EQ(LabelText("roomname"), "Dance Hall");
    EXPECT_EQ(LabelText("playersnum"), "2/6");
    EXPECT_EQ(LabelText("audinum"), "1/4");
    EXPECT_EQ(LabelText("musicname"), "随机");
    ASSERT_EQ(Rows(), 2);
    auto* list = test::Find<Ctl2D::CCtlReportList>("RoomPlayerList");
    std::string cell;
    // Rows and columns count from 0: row 1 is "Ann", column 2 her level (10 + 1) and column 3 her
    // name.
    list->GetCellText(1, 2, cell);
    EXPECT_EQ(cell, "lv.11");
    list->GetCellText(1, 3, cell);
    EXPECT_EQ(cell, "Ann");
}

TEST_F(RoomCardTest, ModeAndStateFollowTheirTable) {
    struct Case {
        uint8_t mode, subMode, difficulty, state, players;
        const char* modeText;
        const char* stateText;
    };
    // With places at 6, state 1 reads as full at 6 players and as waiting at 5. An unknown
    // sub-mode of mode 0 falls back to the normal name, while one of mode 4 leaves the label
    // alone.
    const Case cases[] = {
        {0, 0, 0, 1, 6, "普通模式", "(满员)"},
        {0, 1, 0, 1, 5, "倾斜模式", "(等待)"},
        {0, 2, 0, 2, 1, "反键模式", "(游戏)"},
        {0, 3, 0, 1, 1, "炫舞模式(普通)", "(等待)"},
        {0, 3, 1, 1, 1, "炫舞模式(高级)", "(等待)"},
        {0, 7, 0, 1, 1, "普通模式", "(等待)"},
        {1, 0, 0, 1, 1, "男女PK模式", "(等待)"},
        {2, 0, 0, 1, 1, "情侣模式", "(等待)"},
        {2, 1, 0, 1, 1, "倾斜情侣模式", "(等待)"},
        {3, 0, 0, 1, 1, "倾斜模式", "(等待)"},
        {4, 0, 0, 1, 1, "ShowTime", "(等待)"},
        {4, 1, 0, 1, 1, "倾斜ShowTime", "(等待)"},
        {4, 2, 0, 1, 1, "", "(等待)"}, // left as it was
        {5, 0, 0, 1, 1, "道具战", "(等待)"},
        {6, 0, 0, 1, 1, "宠舞模式", "(等待)"},
        {10, 0, 0, 3, 1, "炫舞模式(普通)", ""},
        {11, 0, 0, 1, 1, "", "(等待)"}, // past the names: left as it was
    };
    for (const Case& c : cases) {
        // A fresh card for each case: the rows that expect "" rely on a label no earlier reply has
        // filled.
        OpenCard();
        RoomDetails d;
        d.mode = c.mode;
        d.subMode = c.subMode;
        d.difficulty = c.difficulty;
        d.state = c.state;
        d.players = c.players;
        FillRows(d, c.players < 6 ? c.players : 6, 1, "p");
        Hand(Details(d));
        EXPECT_EQ(LabelText("gamemode"), c.modeText) << int{c.mode} << "/" << int{c.subMode};
        EXPECT_EQ(LabelText("gamestate"), c.stateText) << int{c.state};
    }
}

TEST_F(RoomCardTest, EmptyAndCrowdedRoomsAndCutReplies) {
    OpenCard();
    RoomDetails d;
    d.players = 0;
    d.list.clear();
    Hand(Details(d));
    EXPECT_EQ(Rows(), 0);
    // Seven players are sent but six rows are kept, with a single warning for the whole reply.
    d.players = 7;
    FillRows(d, 7, 0, "q");
    const uint32_t before = Warnings();
    Hand(Details(d));
    EXPECT_EQ(Rows(), 6);
    EXPECT_EQ(Warnings() - before, 1u);
    const CMsg whole = Details(RoomDetails{});
    // Cuts the two-row reply at each length short of the whole. The six rows from before must
    // stay, so the card may not touch its list until a reply has been read to the end; a partial
    // fill would show as 0, 1 or 2 rows.
    for (std::size_t n = 0; n < whole.Body().size(); ++n) {
        const uint32_t w = Warnings();
        Hand(wire::Cut(whole, n));
        EXPECT_EQ(Warnings() - w, 1u) << n;
        EXPECT_EQ(Rows(), 6) << n;
    }
}

TEST_F(RoomCardTest, TheMenuActsOnTheSelectedName) {
    OpenCard();
    Hand(Details(RoomDetails{}));
    EXPECT_FALSE(Shown("Pop_Menu")) << "no menu before a name is picked";
    PickRow(1);
    EXPECT_EQ(card->Selected(), "Ann");
    EXPECT_TRUE(Shown("Pop_Menu"));
    Click("Pop_Button0");
    EXPECT_EQ(SentBody(2033), (std::vector<uint8_t>{'A', 'n', 'n', 0}));
    EXPECT_FALSE(Shown("Pop_Menu")) << "a choice closes the menu";
    // Each choice closes the menu, so a row is picked again before the next one.
    PickRow(1);
    Click("Pop_Button4");
    EXPECT_EQ(BoxText(), "确定要将该玩家加入黑名单吗？");
    // The black-list request is looked for only after the question has been answered with 1.
    Answer(1);
    EXPECT_EQ(SentBody(2061), (std::vector<uint8_t>{'A', 'n', 'n', 0}));
    std::string out;
    EXPECT_FALSE(card->TakeChatTarget(out));
    PickRow(1);
    Click("Pop_Button2");
    // Taking a target also empties it, so the second call fails. Chat gets the name in brackets
    // with a space after it, mail the bare name.
    EXPECT_TRUE(card->TakeChatTarget(out));
    EXPECT_EQ(out, "[Ann] ");
    EXPECT_FALSE(card->TakeChatTarget(out));
    EXPECT_FALSE(card->TakeMailTarget(out));
    PickRow(1);
    Click("Pop_Button3");
    EXPECT_TRUE(card->TakeMailTarget(out));
    EXPECT_EQ(out, "Ann");
    EXPECT_TRUE(ClosesWithin(*card));
}

TEST_F(RoomCardTest, OneProfileAtATimeAndTheCardComesBackAfterIt) {
    OpenCard();
    Hand(Details(RoomDetails{}));
    PickRow(0);
    Click("Pop_Button1");
    CPlayerInformationDlg* first = card->Profile();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(Shown("Pop_Button1")) << "no second while one is open";
    EXPECT_EQ(card->Profile(), first);
    // Only the card is given frames; it runs the profile it owns, which sends its one request for
    // "Zed" meanwhile.
    for (int i = 0; i < 12; ++i) {
        Frame(*card, 50);
    }
    EXPECT_EQ(Asked(), std::vector<std::string>{"Zed"});
    // Messages reach the profile, 2085 included, while the card touches no control.
    wire::Profile zed;
    zed.name = "Zed";
    Hand(wire::Profile2038(zed).msg);
    EXPECT_EQ(LabelText("name"), "Zed");
    RoomDetails later;
    later.name = "Later";
    // The card's own controls are gone while the profile is up, so this reply cannot be shown yet.
    // Its name has to turn up once the profile has closed and the card is built again.
    Hand(Details(later));
    EXPECT_EQ(g_pZorUIMgr->FindControl("roomname"), nullptr);
    Click("close");
    // Stops as soon as the card has let go of the profile, with 12 frames as the limit.
    for (int i = 0; i < 12 && card->Profile() != nullptr; ++i) {
        Frame(*card, 50);
    }
    EXPECT_EQ(card->Profile(), nullptr);
    EXPECT_EQ(LabelText("roomname"), "Later");
    EXPECT_EQ(Rows(), 2);
    PickRow(1);
    Click("Pop_Button1");
    EXPECT_NE(card->Profile(), nullptr);
}

TEST_F(RoomCardTest, EnterJoinsAndTheOtherButtonsOnlyClose) {
    for (const char* button : {"enter", "cancel", "close"}) {
        OpenCard();
        Click(button);
        // The flag is read before the closing frames, and each button gets a new card, so the join
        // from "enter" cannot carry over to the others.
        EXPECT_EQ(card->IsJoinRequested(), std::string(button) == "enter") << button;
        EXPECT_TRUE(ClosesWithin(*card)) << button;
    }
}

} // namespace
} // namespace dlgtest
