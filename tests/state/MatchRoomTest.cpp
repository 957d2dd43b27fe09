// The match room: what differs from the room state (entry requests, the countdown, the
// server's start, buttons by role, spectator spots, the dispatcher).
#include <functional>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlTip.h"
#include "character/RoomChar.h"
#include "note/NoteFile.h"
#include "platform/text/Gbk.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "state/room/StateMatchRoom.h"
#include "state/room/StateMatchRoom_Stage.h"
#include "system/MotionLibrary.h"
#include "tests/state/RoomFixture.h"

namespace roomtest {
namespace {

// Drives the match room directly: a test seats players and fills the room record, EnterMatch
// builds and starts the state, and then messages, clicks and frames go in. Results are read from
// named controls, sent messages, the room record and the sounds played. Seats and room fields must
// be set before entering, since the state builds its characters and buttons from them as it
// starts. The last test builds the plain room and the stage room beside it to compare the three.
class MatchRoom : public RoomWorld {
protected:
    void SetUp() override {
        // Set before a state is built; the last test replaces it for each kind of room.
        room->currentServer = 5;
        SetLocal("own");
        sound->played = &played;
    }
    // The sound manager writes into this fixture's vector, so its pointer is taken back before the
    // vector is destroyed.
    void TearDown() override { sound->played = nullptr; }
    // Replaces the current state, so a loop may enter again and again. What the start sent and its
    // opening sound are thrown away, so later checks see only what the test itself causes;
    // keepSent leaves the entry requests in place.
    CStateMatchRoom& EnterMatch(bool keepSent = false) {
        state = std::make_unique<CStateMatchRoom>();
        state->PreLoad();
        state->Initialize();
        if (!keepSent) {
            ClearSent();
        }
        Frame(); // the opening sound
        played.clear();
        return Match();
    }
    // An unchecked cast, valid only while the state is one made by EnterMatch.
    CStateMatchRoom& Match() { return static_cast<CStateMatchRoom&>(*state); }
    bool Shown(const std::string& name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c != nullptr && c->IsShown();
    }
    // False for a missing control as well as for a disabled one.
    bool Enabled(const std::string& name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c != nullptr && !c->IsDisabled();
    }
    // Converted to UTF-8 to compare with the literals in the tests; the marker text sets a missing
    // label apart from an empty one.
    std::string Text(const char* name) {
        auto* l = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
        return l != nullptr ? plat::GbkToUtf8(l->GetText()) : std::string("<none>");
    }
    int32_t Number(const char* name) {
        auto* l = dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl(name));
        return l != nullptr ? l->m_value : -1;
    }
    // Reading empties the record, so each call gives the sounds since the last one, and a second
    // call in a row gives none.
    std::vector<int> Sounds() {
        std::vector<int> out;
        for (const auto& s : played) {
            out.push_back(s.value);
        }
        played.clear();
        return out;
    }
    // Sends the match end as an absolute time on the timer's scale, not as a time left.
    void Clock2501(uint32_t end) {
        Msg m(2501);
        m << end;
        Deliver(m);
    }
    std::vector<CSoundMgr::PlayedSound> played;
};

TEST_F(MatchRoom, EntryAsksForTipMatchCountdownAndFriendsOnlyEvenAsARandomSceneOwner) {
    Seat(0, {"own"});
    // Place 0 with scene byte 1 is the owner of a random scene. The exact list below shows that
    // even this adds no fifth request.
    room->sceneByte = 1;
    room->levelFilter = 2;
    EnterMatch(true);
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{2048, 4039, 2500, 2031}));
    EXPECT_EQ(Text("songname"), " 赛事指定歌曲 ");
    EXPECT_EQ(Text("songid"), " ");
    EXPECT_FALSE(Shown("songlevel"));
    EXPECT_NE(g_pZorUIMgr->FindControl("ChatList"), nullptr);
    EXPECT_EQ(g_pZorUIMgr->FindControl("AllChatList"), nullptr);
}

TEST_F(MatchRoom, OnlyTheRoomsMatchModeMarkShows) {
    for (uint8_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(int{mode});
        Seat(0, {"own"});
        room->MatchMode = mode;
        EnterMatch();
        // One mark has to show and three have to stay hidden: mode 2 gives matchmode2 alone.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Shown("matchmode" + std::to_string(i)), i == mode) << i;
        }
    }
}

TEST_F(MatchRoom, NoRoleEverGetsStartReadyLookPlayOrTheRoomCommands) {
    // The three roles: the master himself, a player beside a master, and a spectator, whose places
    // begin at 6.
    const struct {
        uint8_t own, master;
    } cases[] = {{0, 0}, {2, 0}, {6, 0}};
    MakeCurrent(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.own});
        // The room record outlives the state, so the players of the previous case are taken out
        // before new ones sit down.
        for (auto& p : room->places) {
            p = nullptr;
        }
        room->ownPlace = c.own;
        room->masterPlace = c.master;
        Seat(c.own, {"own"});
        if (c.own != c.master) {
            Seat(c.master, {"boss"});
        }
        EnterMatch();
        // The refresh and the frame can both set the buttons; the second round shows that neither
        // brings one back after the other has run.
        for (int frame = 0; frame < 2; ++frame) {
            state->RefreshControls();
            Frame();
            for (const char* b : {"start", "ready", "look", "play"}) {
                EXPECT_FALSE(Shown(b)) << b;
            }
            for (const char* b : {"leaveroom", "tools", "songselect", "changeroomname", "invite",
                                  "teamA", "teamB", "teamC", "teamFreedom"}) {
                EXPECT_FALSE(Enabled(b)) << b;
            }
        }
        for (int p = 0; p < 6; ++p) {
            EXPECT_FALSE(Shown("master" + std::to_string(p))) << p;
        }
        PressEsc();
        EXPECT_TRUE(SentIds().empty()) << "Esc with no dialog open does nothing";
        EXPECT_EQ(state->nextStateId, -1);
        std::vector<std::string> log;
        // A recording dialog takes the options slot and logs the key it receives. The slot is
        // emptied at the end of the case.
        OpenRecording(*state, CStateRoom::kOptions, &log, "options");
        PressEsc();
        EXPECT_EQ(log, std::vector<std::string>{"options esc"}) << "an open one takes it";
        state->Dialog(CStateRoom::kOptions).reset();
    }
}

TEST_F(MatchRoom, CountdownShowsMinutesAndSecondsAndTicksTheLastNineOnce) {
    Seat(0, {"own"});
    EnterMatch();
    Frame();
    EXPECT_EQ(Number("time_minute"), 0) << "nothing before 2501";
    EXPECT_TRUE(Sounds().empty());
    const uint32_t start = timer->now;
    // 75000 ms are 1 minute and 15 seconds, still outside the last nine, so no tick is heard.
    Clock2501(start + 75000);
    Frame();
    EXPECT_EQ(Number("time_minute"), 1);
    EXPECT_EQ(Number("time_second"), 15);
    EXPECT_TRUE(Sounds().empty());
    // One frame in each of the last eleven seconds.
    const uint32_t end = start + 75000;
    std::vector<int> heard;
    // The test is made before the decrement, so left runs from 10 to 0 without the unsigned value
    // wrapping in the body. Each frame falls in the middle of a second: 10500 ms left is silent,
    // 9500 down to 1500 give nine times sound 16, and 500 gives the closing sound 17.
    for (uint32_t left = 11; left-- > 0;) {
        timer->now = end - left * 1000 - 500;
        Frame();
        for (int s : Sounds()) {
            heard.push_back(s);
        }
    }
    // Five seconds past the end.
    timer->now = start + 80000;
    Frame();
    EXPECT_EQ(heard, (std::vector<int>{16, 16, 16, 16, 16, 16, 16, 16, 16, 17}));
    EXPECT_TRUE(Sounds().empty()) << "after the end nothing more plays";
    EXPECT_EQ(Number("time_second"), 0) << "the labels keep their last values";
    Clock2501(timer->now + 30000);
    // Of the new 30 seconds 21 pass, which leaves 9: the label follows the new end, but the ticks
    // of this visit are used up.
    timer->now += 21000;
    Frame();
    EXPECT_EQ(Number("time_second"), 9);
    EXPECT_TRUE(Sounds().empty()) << "the tick counter is never reset within a visit";
}

TEST_F(MatchRoom, CountdownBeyondAnHourShowsTheRemainderAndASkippedSecondIsLost) {
    Seat(0, {"own"});
    EnterMatch();
    // 3725000 ms are 1 hour, 2 minutes and 5 seconds; the hour is not shown.
    Clock2501(timer->now + 3600000 + 125000);
    Frame();
    EXPECT_EQ(Number("time_minute"), 2);
    EXPECT_EQ(Number("time_second"), 5);
    const uint32_t end = timer->now + 9500;
    Clock2501(end);
    timer->now = end - 9000; // 9 left: tick
    Frame();
    timer->now = end - 7000; // 8 skipped: it and all later ticks are lost
    Frame();
    // The closing sound 17 would be due here, but the countdown still waits for second 8, so the
    // first tick is all that is heard.
    timer->now = end - 500;
    Frame();
    EXPECT_EQ(Sounds(), (std::vector<int>{16}));
}

TEST_F(MatchRoom, StartPushSetsTheLeanViewBySubModeAndButtonWhateverItsResult) {
    const struct {
        // Only 0 starts the game; 1 still sets the view.
        int32_t result;
        uint8_t subMode;
        bool leanPressed;
        bool lean;
    } cases[] = {
        {0, 0, true, true},  {0, 1, false, false}, {0, 2, false, false}, {0, 4, false, false},
        {1, 0, true, true},  {1, 3, false, false}, {1, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.result << " sub " << int{c.subMode} << " lean "
                                        << c.leanPressed);
        Seat(0, {"own"});
        room->subMode = c.subMode;
        EnterMatch();
        // Set to the opposite of the expected view, so that the final check can pass only if the
        // message writes it.
        config->SetLeanView(!c.lean);
        // In sub-modes 2 to 4 the Lean button is disabled, which is why those rows press Normal.
        const bool flat = c.subMode >= 2 && c.subMode <= 4;
        EXPECT_EQ(g_pZorUIMgr->FindControl("Lean")->IsDisabled(), flat) << "no lean view to pick";
        Click(c.leanPressed ? "Lean" : "Normal");
        EXPECT_EQ(config->IsLeanView(), !c.lean) << "a click alone changes no configuration";
        Msg m(4041);
        m << c.result;
        Deliver(m);
        EXPECT_EQ(config->IsLeanView(), c.lean);
        // Result 0 leads to state 11, marks the leave as pending and opens the box; result 1 does
        // none of the three.
        EXPECT_EQ(state->nextStateId, c.result == 0 ? 11 : -1);
        EXPECT_EQ(state->leavePending, c.result == 0 ? 1 : 0);
        EXPECT_EQ(BoxText(), c.result == 0 ? "游戏开始……" : "");
    }
}

TEST_F(MatchRoom, StartPushCopiesTheRosterAndEmptyPlacesKeepAnEarlierGame) {
    Seat(0, {"own", 1, 2, 0, 1});
    Seat(3, {"ann", 0, 3});
    // Nobody sits in place 5, so this name can only survive if the copy passes over empty places
    // instead of clearing them.
    room->placeNames[5] = "earlier";
    room->teamLayout = 2;
    EnterMatch();
    Msg m(4041);
    m << int32_t{0};
    Deliver(m);
    EXPECT_EQ(room->placeNames[0], "own");
    // The first byte comes from the team given to Seat, here 2, and the second from the device,
    // here 1.
    EXPECT_EQ(room->placeBytesA[0], 2);
    EXPECT_EQ(room->placeBytesB[0], 1);
    EXPECT_EQ(room->placeNames[3], "ann");
    EXPECT_EQ(room->placeBytesA[3], 3);
    EXPECT_EQ(room->placeNames[5], "earlier");
    // It was 2 before entering; the start puts it back to 0.
    EXPECT_EQ(room->teamLayout, 0);
}

TEST_F(MatchRoom, ShortClockAndStartMessagesChangeNothing) {
    Seat(0, {"own"});
    EnterMatch();
    for (uint16_t id : {uint16_t{2501}, uint16_t{4041}}) {
        // Both messages carry one value of 4 bytes, so each length from 0 to 3 is too short. No
        // countdown and no next state means that they were dropped before a value was used.
        for (int len = 0; len < 4; ++len) {
            SCOPED_TRACE(testing::Message() << id << " cut at " << len);
            Msg m(id);
            m.Bytes(static_cast<std::size_t>(len));
            Deliver(m);
            EXPECT_EQ(Match().countdownActive, 0);
            EXPECT_EQ(state->nextStateId, -1);
        }
    }
}

TEST_F(MatchRoom, SpectatorsStandAtTheirSpotsAndTheOwnViewStartsClamped) {
    room->ownPlace = 6;
    Seat(0, {"boss"});
    Seat(6, {"own", 1, 0, 0, 0, 255});
    Seat(12, {"pat", 0, 0, 0, 0, 2});
    EnterMatch();
    ASSERT_NE(state->roomChars[6], nullptr);
    EXPECT_FLOAT_EQ(state->roomChars[6]->position.x, -152);
    EXPECT_FLOAT_EQ(state->roomChars[6]->position.z, 118);
    EXPECT_FLOAT_EQ(state->roomChars[6]->tagAnchor.z, 98);
    ASSERT_NE(state->roomChars[12], nullptr);
    EXPECT_FLOAT_EQ(state->roomChars[12]->position.x, 67) << "no outfit seat";
    EXPECT_FLOAT_EQ(state->roomChars[12]->position.z, 225);
    EXPECT_FLOAT_EQ(state->spectatorPosition.x, -152);
    // The spot lies at z 118, beyond the limit of 70, so the view starts at 70 while the previous
    // position keeps the unclamped 118.
    EXPECT_FLOAT_EQ(state->spectatorPosition.z, 70);
    EXPECT_FLOAT_EQ(state->previousSpectatorPosition.z, 118);
    // A spectator's tag is styled like a player's: white for team 0, the made height.
    ASSERT_NE(state->nameLabels[12], nullptr);
    EXPECT_EQ(state->nameLabels[12]->m_textColour, 0xffffffffu);
    EXPECT_EQ(state->nameLabels[12]->m_fontHeight, state->nameLabels[0]->m_fontHeight);
    EXPECT_EQ(state->nameLabels[12]->m_outlineColour, 0xff000000u);
    const struct {
        float x, z, cx, cz;
    } clamps[] = {{-400, -100, -300, -70}, {300, 100, 258, 70}, {0, 0, 0, 0}};
    for (const auto& c : clamps) {
        D3DXVECTOR3 p(c.x, 0, c.z);
        state->ClampSpectatorPosition(p);
        EXPECT_FLOAT_EQ(p.x, c.cx);
        EXPECT_FLOAT_EQ(p.z, c.cz);
    }
}

TEST_F(MatchRoom, EveryOccupiedPlaceShowsTheFirstReadyFrameUntilTheStateEnds) {
    Seat(0, {"own"});
    // The fourth value is 0 for ann and 1 for bob, and it must make no difference to the mark.
    Seat(2, {"ann", 1, 0, 0});
    Seat(4, {"bob", 1, 0, 1});
    EnterMatch();
    Frame();
    for (int p : {0, 2, 4}) {
        EXPECT_TRUE(Shown("charready" + std::to_string(p))) << p;
    }
    // Place 1 is empty and shows none.
    EXPECT_FALSE(Shown("charready1"));
    Msg left(3007);
    left << uint8_t{2} << uint8_t{0} << uint8_t{0};
    Deliver(left);
    Frame();
    EXPECT_TRUE(Shown("charready2")) << "a leaver's mark stays";
}

TEST_F(MatchRoom, HitEffectArrowsWrapThroughElevenEffects) {
    const struct {
        int32_t from;
        const char* arrow;
        int32_t to;
    } cases[] = {{10, "eftnext", 0}, {0, "eftpre", 10}, {4, "eftnext", 5}, {5, "eftpre", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrow);
        Seat(0, {"own"});
        room->subMode = 3; // no sub-mode rules here
        room->noteSkin = c.from;
        EnterMatch();
        Click(c.arrow);
        EXPECT_EQ(room->noteSkin, c.to);
        // Effects count from 0 to 10 and their pictures from 1: going back from effect 0 gives 10
        // and shows hiteft11.
        EXPECT_TRUE(Shown("hiteft" + std::to_string(c.to + 1)));
    }
}

TEST_F(MatchRoom, RoomOnlyAnswersAreIgnoredAndTheWayOutLeadsToTheMatchLobby) {
    Seat(0, {"own"});
    EnterMatch();
    for (uint16_t id : {uint16_t{4013}, uint16_t{4038}, uint16_t{4007}, uint16_t{6001}}) {
        Msg m(id);
        m << int32_t{0};
        // The padding makes the messages long, so they are not simply turned away as too short;
        // the room has to ignore them by their id.
        m.Bytes(200);
        Deliver(m);
        EXPECT_EQ(state->nextStateId, -1) << id;
    }
    Msg kicked(3010);
    Deliver(kicked);
    EXPECT_EQ(state->nextStateId, 4);
    // The kick has already set 4, so the value is put back; otherwise the refused leave could not
    // be told from it.
    state->nextStateId = -1;
    Msg refused(3006);
    refused << int32_t{1};
    Deliver(refused);
    EXPECT_EQ(state->nextStateId, -1);
    // The same message with 0 is the granted leave and leads to state 4.
    Msg left(3006);
    left << int32_t{0};
    Deliver(left);
    EXPECT_EQ(state->nextStateId, 4);
}

TEST_F(MatchRoom, RefreshAndPlaceMovesAskForNothingAndShowNoPlaceButtons) {
    Seat(0, {"own"});
    room->sceneByte = 1; // an owner's random scene would be asked for in the room state
    room->levelFilter = 1;
    EnterMatch();
    CMsg refresh;
    refresh.ID(3014);
    state->OnRoomRefreshAck(refresh);
    EXPECT_TRUE(SentIds().empty());
    for (const char* t : {"teamA", "teamB", "teamC", "teamFreedom"}) {
        EXPECT_FALSE(Enabled(t)) << t;
    }
    Msg moved(3022);
    // The own player goes from place 0 to 7, a spectator's place, and still gets neither the look
    // nor the play button.
    moved << uint8_t{0} << uint8_t{7} << uint8_t{0};
    state->OnPlaceMoved(moved.m);
    EXPECT_FALSE(Shown("look"));
    EXPECT_FALSE(Shown("play"));
}

TEST_F(MatchRoom, StartAnswerAlwaysReadsBothHeadersAndChoosesByDeviceAlone) {
    const struct {
        uint8_t subMode, device;
        // 0x11 marks the first header and 0x22 the second. Device 1 takes the second in sub-mode 3
        // and in sub-mode 0 alike, and device 0 takes the first.
        uint8_t expect; // the fill byte of the header taken
    } cases[] = {{3, 1, 0x22}, {4, 0, 0x11}, {0, 1, 0x22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.subMode} << " device " << int{c.device});
        Seat(0, {"own", 1, 0, 0, c.device});
        room->subMode = c.subMode;
        room->mode = 5; // no item grid follows here
        EnterMatch();
        Msg m(4011);
        m << int32_t{0};
        m.Bytes(NoteHeader::kSize, 0x11).Bytes(NoteHeader::kSize, 0x22);
        Deliver(m);
        EXPECT_EQ(state->nextStateId, 10);
        ASSERT_NE(room->noteHeaders[0], nullptr);
        // Each header is filled with a single value, so one byte from inside tells which of them
        // was copied.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(room->noteHeaders[0])[10], c.expect);
    }
    Seat(0, {"own"});
    EnterMatch();
    Msg cut(4011);
    cut << int32_t{0};
    // The first header is whole and the second has only ten bytes. Both are read before one is
    // chosen, so the message is dropped.
    cut.Bytes(NoteHeader::kSize + 10, 0x11);
    Deliver(cut);
    EXPECT_EQ(state->nextStateId, -1) << "a header short: dropped";
}

TEST_F(MatchRoom, MailFromTheProfileIsRefusedWithoutAMailDialog) {
    Seat(0, {"own"});
    Seat(1, {"ann"});
    EnterMatch();
    auto* dlg = new CPlayerInformationDlg("ann");
    // The slot takes ownership. The raw pointer serves only for the direct call below, since
    // closing the profile deletes the dialog.
    state->Dialog(CStateRoom::kPlayerInfo).dialog.reset(dlg);
    Frame();
    dlg->OnSendMail(0, 0, 0);
    // Closing may take several frames; the loop ends as soon as the slot is empty and gives up
    // after 120.
    for (int i = 0; i < 120 && state->Dialog(CStateRoom::kPlayerInfo); ++i) {
        Frame();
    }
    ASSERT_FALSE(state->Dialog(CStateRoom::kPlayerInfo)) << "the profile closed";
    EXPECT_FALSE(state->Dialog(CStateRoom::kMail));
    EXPECT_EQ(BoxText(), "游戏等待房间禁止发送短信");
}

TEST_F(MatchRoom, StartRulesHaveNoShowTimeBranchAndNoPetMode) {
    const struct {
        uint8_t mode, showTime, team;
        bool sends;
    } cases[] = {
        {0, 1, 0, true},   // ShowTime flag set: the team rule alone (free players start)
        {0, 1, 1, false},  // one team of one: refused as a VS room, not as ShowTime
        {0, 0, 0, true},
        {6, 0, 0, false},  // the pet mode is not handled here
        {3, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.mode} << " st " << int{c.showTime} << " team "
                                        << int{c.team});
        Seat(0, {"own", 1, c.team});
        room->mode = c.mode;
        room->showTime = c.showTime;
        EnterMatch();
        // Called directly, because this room never shows the start button that would lead here.
        state->OnStartButtonClick();
        EXPECT_EQ(LastSent(4010) != nullptr, c.sends);
        // Only the refusal in mode 0 has a text to compare; for modes 6 and 3 it is enough that
        // nothing is sent.
        if (c.mode == 0 && !c.sends) {
            EXPECT_EQ(BoxText(), "VS模式无法开局,请检查组队是否正确！");
        }
        // A box left open would be read as the answer of the next case.
        g_pZorUIMgr->CloseMessageBox();
    }
}

TEST_F(MatchRoom, SentLinesAndFriendNamesAreTheMatchRoomsOwn) {
    Seat(0, {"own"});
    EnterMatch();
    // The two histories are static and belong to different rooms. One line goes into the room's
    // and none into the match room's, so an empty history shows which one the state uses.
    CStateRoom::RoomHistory().lines = {"room"};
    CStateMatchRoom::MatchHistory().lines.clear();
    EXPECT_TRUE(state->History().lines.empty());
    Msg friends(2032);
    friends << int32_t{0} << uint32_t{1} << "amy";
    Deliver(friends);
    EXPECT_EQ(CStateMatchRoom::MatchFriendNames(), (std::vector<std::string>{"amy"}));
    // Static data outlives the state, so it is emptied for the tests that follow.
    CStateRoom::RoomHistory() = {};
    CStateMatchRoom::MatchHistory() = {};
    CStateMatchRoom::MatchFriendNames().clear();
}

TEST_F(MatchRoom, ItemBagRefillsTheTwentyPairsButElevenSixteenAndSeventeen) {
    Seat(0, {"own"});
    CPlayerInfo* me = users->GetLocalPlayer();
    // The slots 100 to 119 match none of the records sent below, so a pair that the table does not
    // set has to come out empty.
    for (int pair = 0; pair < PlayerValues::kFunctionItems; ++pair) {
        me->functionItems[pair] = {static_cast<int16_t>(100 + pair), 42}; // no record there
    }
    const struct {
        int pair;
        int16_t savedSlot;
        int32_t before;
        int16_t slotAfter;
        int32_t after;
    } cases[] = {
        {0, 3, 42, 3, 500},               // filled from the record at its position
        {2, 9, 42, 9, kEmptyItem},        // no record there: emptied
        {3, 7, 100000, 7, 100140},        // the horn, filled before the tip reads it
        {11, 4, 777, 4, 777},             // neither emptied nor filled
        {16, 5, 888, -1, kEmptyItem},     // its record fills nothing
        {17, 6, 999, -1, kEmptyItem},
        {19, -1, 42, -1, 65},             // an unsaved pair meets the record at 65535
    };
    for (const auto& c : cases) {
        me->functionItems[c.pair] = {c.savedSlot, c.before};
    }
    EnterMatch();
    state->newMail = 1; // as the room state's 6001 would leave it
    const struct {
        uint16_t slot;
        uint32_t item;
        uint16_t count;
    } records[] = {{3, 500, 1}, {4, 600, 1}, {5, 700, 1}, {6, 701, 1}, {7, 100140, 2}, {65535, 65, 1}};
    // The last record's slot, 65535, is what -1 becomes in 16 unsigned bits; that is how pair 19,
    // saved as -1, comes by item 65.
    Msg items(7001);
    items << uint32_t{std::size(records)};
    for (const auto& r : records) {
        items << r.slot << r.item << r.count << uint8_t{0} << "" << uint8_t{0} << "" << uint16_t{0};
    }
    Deliver(items);
    // Pair 0 is saved at slot 3, whose record holds 500, so its 42 becomes 500. Pair 11 is saved
    // at slot 4, which holds 600, and keeps 777 all the same. Pair 16 has a record at slot 5 but
    // loses both its slot and its item.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pair " << c.pair);
        EXPECT_EQ(me->functionItems[c.pair].bagSlot, c.slotAfter);
        EXPECT_EQ(me->functionItems[c.pair].itemId, c.after);
    }
    EXPECT_EQ(me->functionItems[1].itemId, kEmptyItem) << "pairs outside the table emptied too";
    // This is the count in the record of item 100140, and the tip below has to show the same
    // number.
    EXPECT_EQ(me->itemCounts[0], 2);
    auto* tip = dynamic_cast<Ctl2D::CCtlTip*>(g_pZorUIMgr->FindControl("ChatSendButton")->GetTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(plat::GbkToUtf8(tip->GetLabel()->GetText()), "剩余大喇叭个数: 2");
    EXPECT_EQ(BoxText(), "") << "no new-mail question";
}

// What only the room state does with a couple-effect pose, a pet word in room chat and a
// refused kick; the match and stage rooms do none of it.
TEST_F(MatchRoom, TheCoupleEffectPetWordsAndTheRefusedKickBelongToTheRoomAlone) {
    CMotionLibrary motions;
    const struct {
        const char* kind;
        uint8_t server;
        // A factory, so each state is built only in its turn, after the previous one has left.
        std::function<CStateRoom*()> make;
        bool room;
    } kinds[] = {
        {"room", 0, [] { return new CStateRoom; }, true},
        {"match room", 5, [] { return new CStateMatchRoom; }, false},
        {"stage room", 6, [] { return new CStateMatchRoom_Stage; }, false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        room->currentServer = k.server;
        Seat(0, {"own"});
        Seat(1, {"bob", 1, 0, 0, 0, 254, true});
        state.reset(k.make());
        state->PreLoad();
        state->Initialize();
        Frame();
        CRoomChar* bob = state->roomChars[1];
        ASSERT_NE(bob, nullptr);
        // The effect has two ways in, the building of a character and a change of its looks; both
        // are checked, as each could start it.
        EXPECT_EQ(bob->IsCoupleRunning(), k.room) << "built in pose 254";
        Msg looks(3024);
        looks << uint8_t{1} << uint8_t{0} << uint8_t{2} << uint32_t{2147483647}
              << uint32_t{2147483647};
        for (int i = 0; i < 11; ++i) {
            looks << uint32_t{2147483647};
        }
        Deliver(looks);
        EXPECT_EQ(bob->IsCoupleRunning(), k.room) << "new looks in pose 254";
        Msg line(3012);
        line << "bob" << plat::Utf8ToGbk("跑");
        Deliver(line);
        EXPECT_EQ(bob->petCommandPlaying, k.room ? 1 : 0) << "a pet word";
        Msg kick(3009);
        // The first byte is the place, 1 for bob; 255 is the refusal that the room puts into words
        // and the other two pass over.
        kick << uint8_t{1} << uint8_t{255};
        Deliver(kick);
        EXPECT_EQ(BoxText(), k.room ? "该玩家装备防踢卡，无法踢出房间" : "");
        ui->CloseMessageBox();
        // The box is closed and the state left before it is destroyed, so that the next kind
        // starts from a clear screen.
        state->Leave();
        state.reset();
    }
}

} // namespace
} // namespace roomtest
