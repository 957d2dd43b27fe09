// The stage room: what differs from the match room (the countdown's tips, the start push
// with the stage lists, the costume opponent in place 0, the start rules, the scene kept).
#include <set>

#include "2DControl/CtlTextList.h"
#include "character/Avatar.h"
#include "character/RoomChar.h"
#include "data/ChatHistory.h"
#include "state/room/RoomUi.h"
#include "state/room/StateMatchRoom_Stage.h"
#include "system/AnimPlayer.h"
#include "system/MotionLibrary.h"
#include "system/StateMgr.h"
#include "tests/state/RoomFixture.h"
#include "tests/support/WaitFor.h"

namespace roomtest {
namespace {

// Fixture over RoomWorld. A test seats players, calls EnterStage to build the state, then drives
// it with Deliver and Frame and reads what was sent or shown. The seats have to be filled before
// EnterStage, as the tests check what the entry makes of them.
class StageRoom : public RoomWorld {
protected:
    void SetUp() override {
        room->currentServer = 6;
        SetLocal("own");
    }
    // The opponent in place 0 (the owner's place), the own player in place own.
    void SeatOpponentAnd(uint8_t own) {
        Seat(0, {"Queen", 0});
        room->masterPlace = 0;
        room->ownPlace = own;
        Seat(own, {"own"});
    }
    // PreLoad comes before Initialize. What the entry itself sends is dropped unless keepSent is
    // true, so later counts start from nothing. A second call replaces the state, and the new one
    // is constructed before the old one is destroyed.
    CStateMatchRoom_Stage& EnterStage(bool keepSent = false) {
        state = std::make_unique<CStateMatchRoom_Stage>();
        state->PreLoad();
        state->Initialize();
        if (!keepSent) {
            ClearSent();
        }
        return Stage();
    }
    // The cast is unchecked, so state must hold the object that EnterStage made.
    CStateMatchRoom_Stage& Stage() { return static_cast<CStateMatchRoom_Stage&>(*state); }
    // A control that does not exist counts as not shown, so a false result does not prove that the
    // control is there.
    bool Shown(const std::string& name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c != nullptr && c->IsShown();
    }
    // end is an absolute time in ms on the same clock as timer->now; callers add the entry time to
    // it.
    void Clock2501(uint32_t end) {
        Msg m(2501);
        m << end;
        Deliver(m);
    }
    // The kinds of the 2048s sent since the last ClearSent.
    std::vector<int> Tips() {
        // The loop takes each message by value, so the list can be built again after every frame.
        // A 2048 without its kind byte is recorded as -1, which no case expects, so it fails the
        // comparison instead of passing as some kind.
        std::vector<int> kinds;
        for (CMsg m : net->sent) {
            if (m.GetID() == 2048) {
                m.Clear();
                uint8_t kind = 255;
                m >> kind;
                kinds.push_back(m.IsShort() ? -1 : kind);
            }
        }
        return kinds;
    }
};

TEST_F(StageRoom, EntryAsksForTheMatchAndCountdownWithoutATipOnTheRoomLayout) {
    SeatOpponentAnd(1);
    timer->now = 123456;
    // Keeps the entry's own messages, whose order is checked next.
    EnterStage(true);
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{4039, 2500, 2031}));
    EXPECT_EQ(Stage().entryTime, 123456u);
    EXPECT_NE(g_pZorUIMgr->FindControl("AllChatList"), nullptr);
    EXPECT_NE(g_pZorUIMgr->FindControl("time_minute"), nullptr);
    for (const char* b : {"start", "ready", "look", "play"}) {
        EXPECT_FALSE(Shown(b)) << b;
    }
}

TEST_F(StageRoom, TipsGoOutByPlaceAndTiming) {
    // Frames 200 ms into every second after entry; the countdown end and the arrival of
    // 2501 in ms after entry (-1: never).
    const struct {
        const char* what;
        uint8_t own;
        // Divided by 1000 to find the second whose frame it comes before. 6500 falls in second 6,
        // after the frame of second 5 in which the first tip would have gone out, and then the
        // second tip is not expected either.
        int32_t clockAt;
        // The remaining time counts in whole seconds. With 40000, the frame at 19200 has 20800
        // left, which is 20, so the second tip goes out in second 19. With 25900, the frame at
        // 5200 has 20700 left, so both tips share second 5. With 24900, the 20 is reached at 4200,
        // before the first tip is due, and at 5200 only 19 are left, so the second tip never goes
        // out.
        uint32_t endAfter;
        std::vector<int> tips;
        std::vector<uint32_t> at; // the seconds after entry they went out in
    } cases[] = {
        {"place 1: the sixth second, then 20 left", 1, 0, 40000, {0, 1}, {5, 19}},
        {"another place asks for none", 2, 0, 40000, {}, {}},
        {"a spectator asks for none", 6, 0, 40000, {}, {}},
        {"exactly 20 left in the sixth second: both at once", 1, 0, 25900, {0, 1}, {5, 5}},
        {"fewer than 20 left: the first only", 1, 0, 24900, {0}, {5}},
        {"a late 2501: none at all", 1, 6500, 40000, {}, {}},
        {"no 2501: none", 1, -1, 40000, {}, {}},
        {"an end already passed: none", 1, 0, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before seated the own player in another place, and without this that player
        // would still sit there.
        for (auto& place : room->places) {
            place = nullptr;
        }
        SeatOpponentAnd(c.own);
        // The clock is not moved between this line and the entry, so the seconds below count from
        // the state's own entryTime.
        const uint32_t entry = timer->now;
        EnterStage();
        std::vector<uint32_t> at;
        for (uint32_t second = 0; second < 45; ++second) {
            timer->now = entry + second * 1000 + 200;
            // 2501 arrives before the frame of its second, so with clockAt 0 the first frame
            // already knows the end. The test for -1 comes first because the cast would turn it
            // into a huge number.
            if (c.clockAt >= 0 && static_cast<uint32_t>(c.clockAt) / 1000 == second) {
                Clock2501(entry + c.endAfter);
            }
            // The growth of the list over one frame tells how many tips that frame sent. Two in
            // one frame enter the same second twice, which is how {5, 5} comes about.
            const std::size_t before = Tips().size();
            Frame();
            for (std::size_t i = before; i < Tips().size(); ++i) {
                at.push_back(second);
            }
        }
        EXPECT_EQ(Tips(), c.tips);
        EXPECT_EQ(at, c.at);
        // Puts the next entry beyond this case's countdown, whose end is at most 40000 ms after
        // its own entry.
        timer->now = entry + 100000;
    }
}

TEST_F(StageRoom, StartPushFillsTheStageListsOnlyWhenWholeAndStarted) {
    SeatOpponentAnd(1);
    // Builds a 4041 from the result and a chosen number of 32-bit values. The first five are 1000
    // to 5000, the rest 1000001 + i, so the second list starts at 1000006 and the third at
    // 1000011. Each value tells its own index, so a shifted or swapped list would show.
    auto push = [](int32_t result, std::size_t values) {
        Msg m(4041);
        m << result;
        for (std::size_t i = 0; i < values; ++i) {
            m << static_cast<uint32_t>(i < 5 ? 1000 * (i + 1) : 1000001 + i);
        }
        return m;
    };
    const struct {
        const char* what;
        int32_t result;
        std::size_t values;
        bool started;
    } cases[] = {
        {"whole", 0, 15, true},
        {"refused: lists kept", 3, 15, false},
        {"refused without lists", 1, 0, false},
        {"no lists", 0, 0, false},
        {"one short", 0, 14, false},
        {"targets only", 0, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Marks that no push carries, so an untouched list can be told from a written one.
        for (int i = 0; i < 5; ++i) {
            room->StageTargetScores[i] = -7;
            room->StagePrizeItemsMale[i] = 7;
            room->StagePrizeItemsFemale[i] = 8;
        }
        EnterStage();
        // Set after the entry and just before the push, so that a change to off comes from the
        // push.
        config->SetLeanView(true);
        Msg m = push(c.result, c.values);
        Deliver(m);
        EXPECT_EQ(state->nextStateId, c.started ? 12 : -1);
        EXPECT_EQ(BoxText(), c.started ? "游戏开始……" : "");
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(room->StageTargetScores[i], c.started ? 1000 * (i + 1) : -7) << i;
            EXPECT_EQ(room->StagePrizeItemsMale[i], c.started ? 1000001u + 5 + i : 7u) << i;
            EXPECT_EQ(room->StagePrizeItemsFemale[i], c.started ? 1000001u + 10 + i : 8u) << i;
        }
        // A refusal still sets the lean view (not pressed: off); a short push sets nothing.
        EXPECT_EQ(config->IsLeanView(), c.values < 15 && c.result == 0) << "lean view";
        // Otherwise the next case would read this case's box text.
        g_pZorUIMgr->CloseMessageBox();
    }
    // Cut anywhere short of its 64 bytes, a started push changes nothing.
    room->StageTargetScores[4] = -7;
    EnterStage();
    // A whole body is 4 bytes of result and 15 values of 4 bytes, 64 in all, so the longest cut
    // here lacks a single byte. All cuts go to the same state, and nothing is reset between them.
    for (std::size_t len = 0; len < 64; ++len) {
        Msg cut(4041);
        cut << int32_t{0};
        // Read as a value this filler is 0x11111111, so a target written from a cut push would
        // differ from -7.
        cut.Bytes(60, 0x11);
        CMsg m;
        m.ID(4041);
        m.WriteData(cut.m.Body().data(), len);
        Deliver(m);
        ASSERT_EQ(state->nextStateId, -1) << len;
        // The last target fills bytes 20 to 23, so every cut from 24 bytes on carries it complete
        // and must still not store it.
        ASSERT_EQ(room->StageTargetScores[4], -7) << len;
    }
}

TEST_F(StageRoom, TheSceneShownAtEntryStays) {
    SeatOpponentAnd(1);
    // Has to be set before the entry, which picks the scene; the 4003 below then names scene 5 in
    // vain.
    room->sceneId = 3;
    EnterStage();
    Msg scene(4003);
    scene << uint32_t{5} << uint8_t{0};
    Deliver(scene);
    EXPECT_TRUE(Shown("scene3"));
    EXPECT_FALSE(Shown("scene5"));
}

TEST_F(StageRoom, PlaceZeroShowsTheOwnersPictureAndEmptiedPlacesLoseTheirMarks) {
    SeatOpponentAnd(2);
    Seat(4, {"ann"});
    EnterStage();
    Frame();
    EXPECT_TRUE(Shown("master0"));
    EXPECT_FALSE(Shown("charready0"));
    for (int p : {2, 4}) {
        EXPECT_TRUE(Shown("charready" + std::to_string(p))) << p;
        EXPECT_FALSE(Shown("master" + std::to_string(p))) << p;
    }
    state->RefreshPlaceNames();
    EXPECT_TRUE(Shown("master0")) << "the name refresh keeps it";
    Msg left(3007);
    // The first byte names place 4, whose mark is checked after the refresh.
    left << uint8_t{4} << uint8_t{0} << uint8_t{0};
    Deliver(left);
    state->RefreshControls();
    EXPECT_FALSE(Shown("charready4")) << "the match room would keep it";
    // Place 0 no longer held by a player of this room: its owner mark is left as it was.
    room->places[0]->roomNumber = 99;
    state->RefreshControls();
    EXPECT_FALSE(Shown("charready0"));
    EXPECT_TRUE(Shown("master0"));
}

TEST_F(StageRoom, TheOpponentIdlesInCostumeWithoutRandomActionsAndOpensNoProfile) {
    CMotionLibrary motions;
    SeatOpponentAnd(1);
    room->places[0]->functionItems[14].itemId = 1421; // a sticker the match room would show
    EnterStage();
    std::set<const CMotion*> trio;
    for (int i = 0; i < 40; ++i) {
        // Asked 40 times so that each of the three clips turns up. If the picks are even, a given
        // clip is missed with a chance of (2/3)^40, about one in eleven million.
        trio.insert(motions.GetRandomTrioMotion());
    }
    trio.erase(nullptr);
    ASSERT_EQ(trio.size(), 3u) << "the first costume's three clips";
    for (int i = 0; i < 3; ++i) {
        Frame();
    }
    CAvatar* avatar = state->roomChars[0]->GetAvatar();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(trio.count(avatar->GetAnimPlayer()->GetMotion()), 1u);
    EXPECT_EQ(state->roomChars[0]->idleStamp, -1) << "no idle step for the opponent";
    EXPECT_NE(state->roomChars[1]->idleStamp, -1);
    EXPECT_FALSE(Shown("AvatarDatoutie1")) << "no sticker for the opponent";

    // Takes the place of a click on place 0, which the next frame handles. The same steps for
    // place 1 do open the dialog, so the first check cannot pass merely because clicks are
    // ignored.
    state->clickedForInfo = {0};
    Frame();
    EXPECT_FALSE(state->Dialog(CStateRoom::kPlayerInfo)) << "the owner's place opens nothing";
    state->clickedForInfo = {1};
    Frame();
    EXPECT_TRUE(state->Dialog(CStateRoom::kPlayerInfo));
}

TEST_F(StageRoom, SpectatorsIdleOnceInOwnClothesAndLoopInOutfits) {
    CMotionLibrary motions;
    // Loaded before the entry, because the clips are checked right after it without a frame in
    // between.
    motions.Load();
    SeatOpponentAnd(6);
    Seat(8, {"pat", 0, 0, 0, 0, 2});
    EnterStage();
    const struct {
        int place;
        // The expected GetLoop: 0 for a clip played once, 1 for one that repeats.
        int32_t loop;
    } cases[] = {{6, 0}, {8, 1}};
    for (const auto& c : cases) {
        CAvatar* avatar = state->roomChars[c.place]->GetAvatar();
        ASSERT_NE(avatar, nullptr) << c.place;
        ASSERT_NE(avatar->GetAnimPlayer()->GetMotion(), nullptr) << c.place;
        EXPECT_EQ(avatar->GetAnimPlayer()->GetLoop(), c.loop) << c.place;
    }
}

TEST_F(StageRoom, StartRulesKnowModesZeroToTwoOnly) {
    const struct {
        uint8_t mode;
        uint16_t sent; // 0: none
        const char* box;
    } cases[] = {
        {0, 4010, ""},
        {1, 0, "2v2或者3v3,请检查参加人数!"},
        {2, 0, "情侣模式组队不正确!"},
        {5, 0, ""},
        {6, 0, ""},
        {3, 0, ""},
    };
    // One player faces one opponent in each case, so only the mode decides: 0 sends 4010, 1 and 2
    // answer with a box, and the others do neither.
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.mode});
        SeatOpponentAnd(1);
        room->mode = c.mode;
        EnterStage();
        // Called directly, so the rules are tested whether or not the button is shown.
        state->OnStartButtonClick();
        if (c.sent != 0) {
            EXPECT_EQ(SentIds(), (std::vector<uint16_t>{c.sent}));
        } else {
            EXPECT_TRUE(SentIds().empty());
        }
        EXPECT_EQ(BoxText(), c.box);
        g_pZorUIMgr->CloseMessageBox();
        ClearSent();
    }
}

TEST_F(StageRoom, ChatListsComeBackOnlyFromTheStagePlayingState) {
    const struct {
        uint32_t previous;
        std::size_t rows;
    } cases[] = {{12, 1}, {11, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.previous);
        SeatOpponentAnd(1);
        EnterStage();
        // This line has no sender and the next one has; of the two, one row is expected back after
        // state 12.
        roomui::ChatLine("AllChatList", "notice", 0xff00ff00, nullptr);
        roomui::ChatLine("AllChatList", "a:hi", 0xffffffff, "a");
        // The fixture's state is left and destroyed before the manager builds its own, so two
        // rooms never exist together.
        state->Leave();
        state.reset();
        CStateMgr mgr;
        mgr.ChangeState(c.previous);
        test::WaitFor([&] {
            mgr.Update();
            return mgr.GetCurrentState() && mgr.GetCurrentState()->GetPhase() == STATE_RUNNING;
        });
        mgr.ChangeState(8);
        // The id is checked as well, since the previous state may still be the running one during
        // the first updates.
        test::WaitFor([&] {
            mgr.Update();
            return mgr.GetCurrentStateId() == 8 &&
                   mgr.GetCurrentState()->GetPhase() == STATE_RUNNING;
        });
        auto* list = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl("AllChatList"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(static_cast<std::size_t>(list->GetItemCount()), c.rows);
        // Empty in both cases, so lines that were not shown again cannot turn up in a later room.
        EXPECT_TRUE(CChatHistory::For("AllChatList")->Entries().empty());
        mgr.Stop();
    }
}

TEST_F(StageRoom, SentLinesAndFriendNamesAreTheStageRoomsOwn) {
    SeatOpponentAnd(1);
    EnterStage();
    // The match room's list gets a line so that an empty History shows which of the two lists the
    // state uses.
    CStateMatchRoom::MatchHistory().lines = {"match"};
    CStateMatchRoom_Stage::StageHistory().lines.clear();
    EXPECT_TRUE(state->History().lines.empty());
    Msg friends(2032);
    friends << int32_t{0} << uint32_t{1} << "amy";
    Deliver(friends);
    EXPECT_EQ(CStateMatchRoom_Stage::StageFriendNames(), (std::vector<std::string>{"amy"}));
    EXPECT_TRUE(CStateMatchRoom::MatchFriendNames().empty());
    // These lists belong to the classes and outlive the state, so they are emptied for the tests
    // that follow.
    CStateMatchRoom::MatchHistory() = {};
    CStateMatchRoom_Stage::StageHistory() = {};
    CStateMatchRoom_Stage::StageFriendNames().clear();
}

TEST_F(StageRoom, TheItemBagFillsPairsSixteenAndSeventeenAtTheirSavedPositions) {
    SeatOpponentAnd(1);
    CPlayerInfo* me = users->GetLocalPlayer();
    // Bag position 5 with an old item id. The answer holds item 700 at position 5, so the position
    // stays and 888 becomes 700.
    me->functionItems[16] = {5, 888};
    me->functionItems[17] = {6, 999};
    me->functionItems[2] = {9, 42};
    EnterStage();
    Msg items(7001);
    items << uint32_t{2};
    // Two records, matching the count written above; the two must change together.
    for (const auto& [slot, item] : {std::pair{5, 700}, std::pair{6, 701}}) {
        items << static_cast<uint16_t>(slot) << static_cast<uint32_t>(item) << uint16_t{1}
              << uint8_t{0} << "" << uint8_t{0} << "" << uint16_t{0};
    }
    Deliver(items);
    EXPECT_EQ(me->functionItems[16].bagSlot, 5);
    EXPECT_EQ(me->functionItems[16].itemId, 700);
    EXPECT_EQ(me->functionItems[17].bagSlot, 6);
    EXPECT_EQ(me->functionItems[17].itemId, 701);
    EXPECT_EQ(me->functionItems[2].itemId, kEmptyItem) << "no record there: emptied";
}

} // namespace
} // namespace roomtest
