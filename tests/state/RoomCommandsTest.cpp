// Room settings and commands: speed, hit effect, mode and song panels, kicks, leaving,
// teams, pets and the exploration result, the item bag and the new-mail question.
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTip.h"
#include "character/RoomChar.h"
#include "data/ItemBag.h"
#include "platform/text/Gbk.h"
#include "system/ZorException.h"
#include "tests/state/RoomFixture.h"

namespace roomtest {
namespace {

// Works the room's settings and commands through their buttons, through handlers called directly
// and through server messages, then checks the room data, the messages sent and the controls
// shown. The fixture only names the local player: each test seats its players and sets what the
// room should find on opening before it calls Enter. After that a click usually leads to a
// request, and the delivered answer changes the labels. Tests that look for a new message clear
// the recorded ones first.
class RoomCommands : public RoomWorld {
protected:
    void SetUp() override { SetLocal("own"); }
    bool Shown(const std::string& name) {
        // A control that does not exist counts as not shown, so a wrong name would also satisfy a
        // check that something is hidden.
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c != nullptr && c->IsShown();
    }
    std::string Text(const char* name) {
        auto* l = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
        // A missing label reads as an empty text, the same as a label with nothing in it.
        return l != nullptr ? plat::GbkToUtf8(l->GetText()) : "";
    }
    // The labels of a family that are shown.
    std::vector<int> ShownOf(const char* format, int from, int to) {
        std::vector<int> shown;
        // Both ends are included. The tests compare the whole result, which proves that the
        // expected label is shown and that its neighbours are not.
        for (int i = from; i <= to; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, format, i);
            if (Shown(name)) {
                shown.push_back(i);
            }
        }
        return shown;
    }
};

TEST_F(RoomCommands, SpeedWrapsAndSynchronisesOnlyThroughTheOwner) {
    Seat(0, {"own"});
    room->roomKind = 8;
    room->songId = 5;
    Enter();
    // The speed runs from 0 to 8 and wraps at both ends: next from 8 gives 0, shown as 1.0, and
    // previous from 0 gives 8 again, shown as 8.0.
    Click("songnext");
    EXPECT_EQ(room->roomKind, 0);
    EXPECT_EQ(Text("songspeed"), "1.0");
    EXPECT_EQ(room->speedChangedLocally, 1);
    Click("songpre");
    EXPECT_EQ(room->roomKind, 8);
    EXPECT_EQ(Text("songspeed"), "8.0");
    EXPECT_TRUE(SentIds().empty()) << "no synchronisation: local only";
    room->speedSync = 1;
    Click("songnext");
    ASSERT_NE(LastSent(4000), nullptr);
    CMsg m = *LastSent(4000);
    uint32_t word = 0;
    uint8_t level = 9, speed = 9;
    m >> word >> level >> speed;
    // The low part of the word is the song id 5 set above.
    EXPECT_EQ(word, 0x01000005u);
    EXPECT_EQ(speed, 0);
    // With synchronisation on, the click sends the wrapped speed 0 and leaves the label at the old
    // value until the server answers.
    EXPECT_EQ(Text("songspeed"), "8.0") << "the label follows 4001";
    // The local player is moved off the owner's place, so the same arrow has to stay without
    // effect.
    room->ownPlace = 1;
    ClearSent();
    Click("songnext");
    EXPECT_TRUE(SentIds().empty()) << "a synced non-owner's arrows do nothing";
}

TEST_F(RoomCommands, HitEffectRangesByModeAndDrumSounds) {
    // Each row sets a mode and a start value, presses one arrow and gives the result. Mode 0 with
    // sub-mode 0 wraps between 0 and 11. Sub-mode 1 goes from 10 back to 0, and mode 5 from 0 to
    // 10, so both end at 10. Sub-mode 2 still reaches 11, and sub-mode 3 keeps its 4.
    const struct {
        uint8_t mode, subMode;
        int32_t from;
        const char* button;
        int32_t expected;
    } cases[] = {{0, 0, 11, "eftnext", 0}, {0, 0, 0, "eftpre", 11}, {0, 1, 10, "eftnext", 0},
                 {5, 0, 0, "eftpre", 10},  {0, 2, 10, "eftnext", 11}, {0, 3, 4, "eftnext", 4}};
    Seat(0, {"own"});
    Enter();
    for (const auto& c : cases) {
        room->mode = c.mode;
        room->subMode = c.subMode;
        room->noteSkin = c.from;
        Click(c.button);
        EXPECT_EQ(room->noteSkin, c.expected) << int{c.mode} << "/" << int{c.subMode};
        if (c.subMode != 3) {
            // The labels count from 1 and the values from 0: value 11 shows hiteft12.
            EXPECT_EQ(ShownOf("hiteft%d", 1, 12), std::vector<int>{c.expected + 1});
        }
    }
    // In this sub-mode the same arrow steps the drum kit, which wraps from 2 to 0.
    room->subMode = 4;
    room->drumKit = 2;
    Click("eftnext");
    EXPECT_EQ(room->drumKit, 0);
    EXPECT_EQ(ShownOf("drumsound%d", 1, 3), std::vector<int>{1});
}

TEST_F(RoomCommands, ModeLabelsAndTeamButtons) {
    // One row for each combination, with the one label it must show and whether the team buttons
    // work. The rows with ShowTime have no teams, and neither has mode 5, which comes without it.
    const struct {
        uint8_t mode, sub, showTime;
        int label;
        bool teams;
    } cases[] = {{0, 0, 0, 1, true}, {0, 0, 1, 6, false}, {0, 1, 1, 8, false}, {0, 1, 0, 4, true},
                 {0, 2, 0, 5, true}, {2, 1, 0, 7, true},  {2, 0, 0, 3, true},  {5, 0, 0, 9, false},
                 {6, 0, 0, 10, true}, {1, 0, 0, 2, true}};
    Seat(0, {"own"});
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.mode} << "/" << int{c.sub} << "/" << int{c.showTime});
        Msg m(4007);
        m << c.mode << c.sub << uint8_t{0} << c.showTime;
        Deliver(m);
        // The whole range is compared, so a label left over from the row before fails the test.
        EXPECT_EQ(ShownOf("mode%d", 1, 12), std::vector<int>{c.label});
        EXPECT_EQ(!g_pZorUIMgr->FindControl("teamA")->IsDisabled(), c.teams);
    }
    Msg four(4007);
    four << uint8_t{4} << uint8_t{0} << uint8_t{0} << uint8_t{0};
    Deliver(four);
    EXPECT_EQ(ShownOf("mode%d", 1, 12), std::vector<int>{6}) << "mode 4: mode 0 with ShowTime";
    EXPECT_TRUE(g_pZorUIMgr->FindControl("teamA")->IsDisabled());
}

TEST_F(RoomCommands, RandomSongTextsAndScenes) {
    Seat(0, {"own"});
    Enter();
    // The same filter 0 reads differently by mode: "Easy" in mode 1, "1-5" in mode 0.
    const struct {
        uint8_t mode, kind;
        const char* text;
    } cases[] = {{1, 0, "随机难度 Easy"}, {0, 0, "随机难度 1-5"}, {0, 5, "随机难度 9级以上"},
                 {1, 3, "随机难度 全部"}};
    for (const auto& c : cases) {
        room->mode = c.mode;
        room->levelFilter = c.kind;
        // The fields are written straight into the room with no message behind them, so the panel
        // has to be told to read them.
        state->RefreshSongPanel();
        EXPECT_EQ(Text("songname"), c.text);
        EXPECT_EQ(Text("songid"), "");
        EXPECT_FALSE(Shown("songlevel"));
    }
    // The second argument chooses the random picture, and scene 3 itself is not shown.
    state->SetScene(3, 1);
    EXPECT_TRUE(ShownOf("scene%d", 0, 25).empty());
    EXPECT_TRUE(Shown("randomscene"));
    state->SetScene(4, 0);
    EXPECT_EQ(ShownOf("scene%d", 0, 25), std::vector<int>{4});
    state->SetScene(99, 0); // beyond the list: nothing shown, nothing ends
    EXPECT_TRUE(ShownOf("scene%d", 0, 25).empty());
}

TEST_F(RoomCommands, TeamsFromTheButtonsAndFromTheServer) {
    Seat(0, {"own"});
    Seat(1, {"b"});
    Enter();
    Click("teamB");
    ASSERT_NE(LastSent(4004), nullptr);
    CMsg sent = *LastSent(4004);
    uint32_t team = 9;
    sent >> team;
    EXPECT_EQ(team, 2u);
    Msg other(4005);
    other << uint8_t{1} << uint8_t{3};
    Deliver(other);
    // The colour for team 3; it is checked again below to show that the later messages changed
    // nothing here.
    EXPECT_EQ(state->nameLabels[1]->m_textColour, 0xff53c8ffu);
    Msg spectator(4005);
    spectator << uint8_t{9} << uint8_t{1};
    Deliver(spectator); // a spectator place has no "AvatarName" label
    Msg beyond(4005);
    beyond << uint8_t{1} << uint8_t{7};
    Deliver(beyond); // a team beyond 3: ignored
    EXPECT_EQ(state->nameLabels[1]->m_textColour, 0xff53c8ffu);
    // The handler throws for this first argument and does not take it as the number of a team.
    EXPECT_THROW(state->OnTeamButton(1, 0, 0), CZorException);
}

TEST_F(RoomCommands, KicksTakeTheNearestAndNeverTheOwner) {
    Seat(0, {"own"});
    Seat(1, {"b"});
    Seat(2, {"c"});
    Enter();
    // The smallest depth is the nearest character: 0.1 for the owner, then 0.3 on place 2 and 0.5
    // on place 1.
    state->roomChars[1]->screenDepth = 0.5f;
    state->roomChars[2]->screenDepth = 0.3f;
    state->roomChars[0]->screenDepth = 0.1f;
    // Double clicks are collected and decided together in ProcessCharClicks, so the order in which
    // they come does not matter.
    for (int p : {1, 2, 0}) {
        state->OnCharDoubleClick(reinterpret_cast<uintptr_t>(state->roomChars[p]), 0, 0);
    }
    state->ProcessCharClicks();
    // The nearest hit decides alone. When it is the owner, the kick does not pass on to the next
    // character behind him.
    EXPECT_TRUE(SentIds().empty()) << "the nearest is the owner himself";
    // The same two characters without the owner: 0.3 beats 0.5 and place 2 is kicked. The owner's
    // click must be gone by now, or it would win again.
    for (int p : {1, 2}) {
        state->OnCharDoubleClick(reinterpret_cast<uintptr_t>(state->roomChars[p]), 0, 0);
    }
    state->ProcessCharClicks();
    ASSERT_NE(LastSent(3008), nullptr);
    CMsg kick = *LastSent(3008);
    EXPECT_EQ(kick.Body(), (std::vector<uint8_t>{2, 0, 0, 0})) << "u32 place";
    room->ownPlace = 1;
    room->masterPlace = 0;
    ClearSent();
    state->OnCharDoubleClick(reinterpret_cast<uintptr_t>(state->roomChars[2]), 0, 0);
    state->ProcessCharClicks();
    EXPECT_TRUE(SentIds().empty()) << "only the owner kicks";
    Click("AvatarCtl3");
    // The handler gets the control as a plain integer, which carries no type. The pointer is
    // therefore turned into an IControl before it becomes a number, as that base may lie at
    // another address within the object.
    state->OnAvatarPanelPlace(reinterpret_cast<uintptr_t>(
                                  static_cast<Ctl2D::IControl*>(g_pZorUIMgr->FindControl("AvatarCtl4"))),
                              0);
    ASSERT_NE(LastSent(3008), nullptr);
    // The panel uses the same message id with a body of one byte. Its controls count from 1, so
    // AvatarCtl4 stands for place 3.
    EXPECT_EQ(LastSent(3008)->Body(), (std::vector<uint8_t>{3})) << "u8 place";
}

TEST_F(RoomCommands, AReadyNonOwnerCannotLeave) {
    Seat(0, {"boss"});
    // The last value seats the player as ready, which is what holds him in the room until it is
    // cleared below.
    Seat(1, {"own", 1, 0, 1});
    room->ownPlace = 1;
    MakeCurrent();
    Enter();
    Click("leaveroom");
    PressEsc();
    EXPECT_TRUE(SentIds().empty()) << "neither the button nor Esc";
    room->places[1]->ready = 0;
    Click("leaveroom");
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{3005});
    // A result other than 0 is a refusal: no box opens and no next state is chosen, so the player
    // can ask again.
    Msg refused(3006);
    refused << int32_t{1};
    Deliver(refused);
    EXPECT_FALSE(BoxOpen());
    EXPECT_EQ(state->nextStateId, -1);
    ClearSent();
    PressEsc();
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{3005}) << "Esc asks as the button does";
    Msg ok(3006);
    ok << int32_t{0};
    Deliver(ok);
    EXPECT_EQ(state->nextStateId, 3);
}

TEST_F(RoomCommands, EscClosesTheMoveUpHelpCardTheRoomOpensByItself) {
    Seat(0, {"own"});
    room->subMode = 3;
    config->levelUpHelp = 1;
    MakeCurrent(); // the room could take the Esc
    Enter();
    // The card waits for its button, so the test steps until it is there, for at most 100 frames
    // or 5 seconds.
    for (int i = 0; i < 100 && !state->Dialog(CStateRoom::kMoveUpHelp); ++i) {
        Frame(50);
    }
    ASSERT_TRUE(state->Dialog(CStateRoom::kMoveUpHelp)) << "the card opens after its button shows";
    for (int i = 0; i < 20; ++i) {
        Frame(50); // its opening effects
    }
    // From here on a leave request could only come from the Esc below.
    ClearSent();
    PressEsc();
    // Gives the card up to 1.5 seconds to close, as it need not be gone at once.
    for (int i = 0; i < 30; ++i) {
        Frame(50);
    }
    EXPECT_FALSE(state->Dialog(CStateRoom::kMoveUpHelp));
    EXPECT_EQ(LastSent(3005), nullptr) << "the card takes the Esc, not the room";
}

// Where a control's top left corner stands on the screen.
std::pair<float, float> OnScreen(const char* name) {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    EXPECT_NE(c, nullptr) << name;
    float x = 0, y = 0;
    if (c != nullptr) {
        // Starts from the control's own corner 0, 0 and turns it into a screen position.
        c->LocalToScreen(&x, &y);
    }
    return {x, y};
}

// The whole control stands inside the screen, or wholly outside it.
bool Inside(const char* name) {
    const auto [x, y] = OnScreen(name);
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    return x >= 0 && y >= 0 && x + static_cast<float>(c->Width()) <= 800 &&
           y + static_cast<float>(c->Height()) <= 600;
}
bool Outside(const char* name) {
    const auto [x, y] = OnScreen(name);
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    // Being past one edge is enough, and touching it counts: x = 800 is already outside. A control
    // cut by an edge is neither inside nor outside and fails both checks.
    return x >= 800 || y >= 600 || x + static_cast<float>(c->Width()) <= 0 ||
           y + static_cast<float>(c->Height()) <= 0;
}

// "uihide" sends the player panels, the song panel and the chat off the screen and gives
// way to "uidisplay", which brings them back where they were, and "uihide" with them.
TEST_F(RoomCommands, ThePanelsSlideOffTheScreenAndBack) {
    const auto slide = [this] {
        // One second in steps of 50 ms, enough for the slide to end before positions are compared.
        for (int i = 0; i < 20; ++i) {
            Frame(50);
        }
    };
    const char* panels[] = {"AvatarView1", "AvatarCtl6", "servername",
                            "hiteft1",     "ChatEdit",   "expression1"};
    Seat(0, {"own"});
    Enter();
    slide(); // the opening
    // Taken once, before the first round, so a panel that comes back slightly off in either round
    // is found.
    std::vector<std::pair<float, float>> shown;
    for (const char* name : panels) {
        EXPECT_TRUE(Inside(name)) << name;
        shown.push_back(OnScreen(name));
    }
    // The second round shows that hiding works again after the panels have come back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Click("uihide");
        slide();
        for (const char* name : panels) {
            EXPECT_TRUE(Outside(name)) << name;
        }
        EXPECT_FALSE(Shown("uihide"));
        ASSERT_TRUE(Shown("uidisplay"));
        Click("uidisplay");
        slide();
        for (std::size_t i = 0; i < std::size(panels); ++i) {
            // The floats are compared exactly: the slide has to end on the old position, not
            // merely near it.
            EXPECT_EQ(OnScreen(panels[i]), shown[i]) << panels[i];
        }
        EXPECT_FALSE(Shown("uidisplay"));
        EXPECT_TRUE(Shown("uihide"));
    }
}

// The level-up help button comes with the fixed-speed song list and goes with the next
// mode, sliding on its own: the song panel stays where the layout puts it, the button ends
// on the screen when shown.
TEST_F(RoomCommands, TheHelpButtonComesAndGoesWithoutMovingTheSongPanel) {
    const auto slide = [this] {
        for (int i = 0; i < 20; ++i) {
            Frame(50);
        }
    };
    Seat(0, {"own"});
    room->subMode = 3;
    Enter();
    slide();
    const auto panel = OnScreen("servername");
    ASSERT_TRUE(Shown("ButtonMoveUpHelp"));
    EXPECT_TRUE(Inside("ButtonMoveUpHelp"));
    const auto help = OnScreen("ButtonMoveUpHelp");
    // The room starts in sub-mode 3, so the button goes with 0, comes back with 3 and goes again
    // with 1.
    for (uint8_t sub : {uint8_t{0}, uint8_t{3}, uint8_t{1}}) {
        SCOPED_TRACE(testing::Message() << "sub-mode " << int{sub});
        Msg m(4007);
        m << uint8_t{0} << sub << uint8_t{0} << uint8_t{0};
        Deliver(m);
        slide();
        EXPECT_EQ(Shown("ButtonMoveUpHelp"), sub == 3);
        EXPECT_EQ(OnScreen("servername"), panel) << "the song panel stays";
        if (sub == 3) {
            EXPECT_EQ(OnScreen("ButtonMoveUpHelp"), help) << "back where it shows";
        }
    }
}

TEST_F(RoomCommands, ExplorationResultKeepsFiveIdsAndTheMoneyInAFreeOne) {
    Seat(0, {"own"});
    CPlayerInfo* me = users->GetLocalPlayer();
    me->gCoins = 10;
    Enter();
    // Items sent, money, entries kept and the id of the last one. 150 with no items gives one
    // money entry. Seven items fill all five places, so the last is item 5 and the money gets no
    // entry. Two items leave the third place to the money, whose id differs between 150 and 300.
    const struct {
        std::vector<uint32_t> items;
        int32_t money;
        int32_t count;
        uint32_t last;
    } cases[] = {{{}, 150, 1, 1090901}, {{1, 2, 3, 4, 5, 6, 7}, 50, 5, 5}, {{1, 2}, 300, 3, 1090902}};
    for (const auto& c : cases) {
        // The card of the case before is taken away, so finding one after the message proves that
        // it was opened anew.
        state->Dialog(CStateRoom::kExplorationResult).reset();
        Msg m(11013);
        m << int32_t{0} << int32_t{1} << static_cast<int32_t>(c.items.size());
        for (uint32_t id : c.items) {
            m << id;
        }
        m << c.money;
        ClearSent();
        Deliver(m);
        EXPECT_EQ(state->explorationCount, c.count);
        EXPECT_EQ(state->explorationItems[c.count - 1], c.last);
        EXPECT_TRUE(state->Dialog(CStateRoom::kExplorationResult));
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{2000});
    }
    // The balance ends at 510: the 50 of the second case is paid although it had no entry on the
    // card.
    EXPECT_EQ(me->gCoins, 10 + 150 + 50 + 300);
    Msg nothing(11013);
    nothing << int32_t{0} << int32_t{1} << int32_t{0} << int32_t{0};
    Deliver(nothing);
    EXPECT_EQ(BoxText(), "很遗憾,您的宠物一无所获,下次努力吧!  ");
    Msg huge(11013);
    // The message ends after the count, so not one of the announced ids is there to read. The
    // request 2000 still goes out.
    huge << int32_t{0} << int32_t{1} << int32_t{100000000};
    ClearSent();
    Deliver(huge);
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{2000}) << "a count the body cannot hold: dropped";
    // The largest sums a hostile server can send stop at the ends of the balance.
    for (const auto& [money, balance] :
         {std::pair{INT32_MAX, INT32_MAX}, std::pair{INT32_MIN, -1},
          std::pair{INT32_MIN, INT32_MIN}}) {
        state->Dialog(CStateRoom::kExplorationResult).reset();
        g_pZorUIMgr->CloseMessageBox();
        Msg most(11013);
        most << int32_t{0} << int32_t{1} << int32_t{0} << money;
        Deliver(most);
        // The balance carries over from row to row. 510 plus the maximum stops at the maximum,
        // adding the minimum to that gives -1, and adding the minimum once more stops at the
        // minimum.
        EXPECT_EQ(me->gCoins, balance) << money;
    }
}

TEST_F(RoomCommands, ThePetButtonGoesByThePetsThePlayerOwns) {
    Seat(0, {"own"});
    Enter();
    CPlayerInfo* me = users->GetLocalPlayer();
    for (const uint8_t pets : {uint8_t{0}, uint8_t{2}}) {
        SCOPED_TRACE(static_cast<int>(pets));
        me->petCount = pets;
        Click("RoomPet");
        EXPECT_EQ(BoxText(), pets == 0 ? "您还没有宠物，快去商店抱一只回来吧！" : "");
        EXPECT_EQ(static_cast<bool>(state->Dialog(CStateRoom::kPetInfo)), pets != 0);
        // The box of the first pass has to be closed, because the second pass expects no box text.
        if (BoxOpen()) {
            Answer(0);
        }
    }
}

TEST_F(RoomCommands, ThePetItemListDressesTheOwnPetInWhatItWears) {
    Seat(0, {"own", 1, 0, 0, 0, 255, true});
    Enter();
    CPlayerInfo* me = users->GetLocalPlayer();
    ASSERT_NE(me->shownPet, nullptr);
    me->shownPet->petKind = 1000002;
    // Worn parts in bag slots 12, 10 and 11; slot 13 is only stored.
    me->shownPet->petExtra[0] = 12;
    // These fields hold bag slots and not item ids; the message below tells which item lies in
    // which slot.
    me->shownPet->petExtra[1] = 10;
    me->shownPet->petExtra[2] = 11;
    Msg items(11015);
    items << uint32_t{4};
    // The slots come in another order than they are worn, and slot 13 comes first, so taking the
    // items in their order of arrival would give the wrong parts.
    for (const auto& [slot, item] : {std::pair{13, 1040009}, std::pair{10, 1040001},
                                     std::pair{11, 1040002}, std::pair{12, 1040003}}) {
        items << static_cast<uint16_t>(slot) << static_cast<uint32_t>(item) << uint16_t{1}
              << uint8_t{0} << "" << uint8_t{0} << "" << uint16_t{0};
    }
    Deliver(items);
    EXPECT_EQ(me->shownPet->petItems[0], 1040003);
    EXPECT_EQ(me->shownPet->petItems[1], 1040001);
    EXPECT_EQ(me->shownPet->petItems[2], 1040002);
}

TEST_F(RoomCommands, ItemBagSetsTheHornTipAndAsksAboutNewMail) {
    Seat(0, {"own"});
    CPlayerInfo* me = users->GetLocalPlayer();
    // The equipped horn has the same id as the item delivered below, which ties that item's count
    // to the tip on the send button.
    me->functionItems[3].itemId = 100140;
    Enter();
    Msg mails(6001);
    mails << int32_t{1} << uint8_t{0} << uint32_t{4} << "x" << "t" << "body" << uint8_t{0}
          << uint32_t{0};
    Deliver(mails);
    Msg items(7001);
    // One item: slot 3, its id, then the quantity 3 that the tip shows.
    items << uint32_t{1} << uint16_t{3} << uint32_t{100140} << uint16_t{3} << uint8_t{0} << ""
          << uint8_t{0} << "" << uint16_t{0};
    Deliver(items);
    EXPECT_EQ(me->itemCounts[0], 3);
    auto* tip = dynamic_cast<Ctl2D::CCtlTip*>(g_pZorUIMgr->FindControl("ChatSendButton")->GetTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(plat::GbkToUtf8(tip->GetLabel()->GetText()), "剩余大喇叭个数: 3");
    EXPECT_EQ(BoxText(), "尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？");
    EXPECT_TRUE(Shown("NotesButtonFlash"));
}

} // namespace
} // namespace roomtest

namespace roomtest {
namespace {

TEST_F(RoomCommands, ARandomSceneComesOnlyFromAListThatHasOne) {
    Seat(0, {"own"});
    room->sceneByte = 1;
    room->sceneId = 7;
    room->currentServer = 9; // no lists beyond the six server kinds
    Enter(true);
    // Server 9 has no list to draw from, so no scene is asked for although the room is set to a
    // random one.
    EXPECT_EQ(LastSent(4002), nullptr) << "an empty list keeps the scene";
    room->currentServer = 0;
    // The config hands its lists out as const; the cast lets the test put two scenes in without
    // loading a file.
    const_cast<ServerModeLists&>(config->GetModeLists(0)).c = {3, 4};
    CMsg refresh;
    refresh.ID(3014);
    state->OnRoomRefreshAck(refresh);
    ASSERT_NE(LastSent(4002), nullptr);
    CMsg sent = *LastSent(4002);
    uint32_t scene = 0;
    uint8_t flag = 0;
    sent >> scene >> flag;
    // The draw is random, so either scene of the list is right.
    EXPECT_TRUE(scene == 3 || scene == 4) << scene;
    EXPECT_EQ(flag, 1);
}

} // namespace
} // namespace roomtest

namespace roomtest {
namespace {

TEST_F(RoomCommands, APetShownAgainOnAPlaceStaysAlive) {
    Seat(0, {"own"});
    // The last value gives the player a pet from the start, so the message below replaces one that
    // is already shown.
    CPlayerInfo* rec = Seat(1, {"b", 1, 0, 0, 0, 255, true});
    Enter();
    Msg m(3032);
    m << uint8_t{1} << int32_t{7} << "Dot" << uint32_t{1} << uint32_t{7} << "-" << uint8_t{1}
      << uint8_t{2} << uint32_t{0} << uint16_t{0} << uint16_t{0} << uint16_t{0} << uint32_t{0}
      << uint32_t{0} << uint32_t{0};
    Deliver(m);
    ASSERT_NE(rec->shownPet, nullptr);
    // Level 2 comes from the message, which tells the new pet from the seated one, and reading it
    // needs a pet that still exists.
    EXPECT_EQ(rec->shownPet->petLevel, 2) << "the new pet, alive";
    Msg gone(3032);
    // An id of -1 takes the pet away, and the message carries nothing after it.
    gone << uint8_t{1} << int32_t{-1};
    Deliver(gone);
    EXPECT_EQ(rec->shownPet, nullptr);
}

} // namespace
} // namespace roomtest
