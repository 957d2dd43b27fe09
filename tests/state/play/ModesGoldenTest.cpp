// What a player of the team mode sees: round 2 of a six-player team room with its fighters
// on the centre spots, their life gauges and the team totals (OpenGL device under Xvfb,
// every clock exact).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/window/WindowSdl.h"
#include "state/play/CoupleRules.h"
#include "state/play/StateGameplay.h"
#include "system/FrameClock.h"
#include "tests/support/Golden.h"
#include "tests/support/PlayPictures.h"

namespace {

TEST(ModesGolden, TeamRoundTwoOfSix) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        room.mode = 1;
        for (int p = 0; p < 6; ++p) {
            const uint8_t team = p < 3 ? 1 : 2;
            room.placeBytesA[p] = team;
            room.places[p]->team = team;
            room.places[p]->sex = team == 1 ? 0 : 1;
        }
        for (int j = 0; j < 3; ++j) {
            room.songWords[j] = 0;
        }
        for (int j = 1; j < 3; ++j) {
            room.SetNoteHeader(j, room.noteHeaders[0]); // the header of every round's song
        }
    });
    ASSERT_TRUE(pictures.Ready());
    // The server's round switch; the test's own messages go out with the next frame.
    std::vector<CMsg> pending;
    std::size_t served = 0;
    pictures.SetServe([&](uint32_t serverMs, const std::vector<CMsg>& sent) {
        std::vector<CMsg> out;
        out.swap(pending);
        for (; served < sent.size(); ++served) {
            if (sent[served].GetID() == 4021) {
                CMsg next;
                next.ID(4022) << serverMs + 3000;
                out.push_back(next);
            }
        }
        return out;
    });
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    // Round 1's fighters (places 0 and 3) are out.
    for (uint8_t place : {uint8_t{0}, uint8_t{3}}) {
        CMsg out;
        out.ID(4020) << place;
        pending.push_back(out);
    }
    CStateGameplay* play = pictures.Play();
    ASSERT_TRUE(pictures.RunUntil([&] { return play->round == 1 && play->playPhase == 5; }));
    ASSERT_TRUE(
        pictures.RunUntil([&] { return play->swapA.entering < 0 && play->swapB.entering < 0; }));
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 1500; }));
    EXPECT_EQ(play->fighterA, play->dancers[1]);
    EXPECT_EQ(play->fighterB, play->dancers[4]);
    test::ExpectGolden("modes-team", pictures.Draw());
}

// Three couples on stage 0, the camera on the local dancer's couple: the partner's half
// with 19 small hearts lit (perfect rate 0.94), the local half all lit (rate 1, which the
// local judging cannot move), the tip and the middle heart (sum 1.94).
TEST(ModesGolden, CoupleHearts) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        room.mode = 2;
        for (int p = 0; p < 6; ++p) {
            const auto team = static_cast<uint8_t>(1 + p / 2); // a man and a woman each
            room.placeBytesA[p] = team;
            room.places[p]->team = team;
        }
    });
    ASSERT_TRUE(pictures.Ready());
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5 && p->inputEnabled != 0;
    }));
    CStateGameplay* play = pictures.Play();
    ASSERT_EQ(play->coupleCount, 3);
    int own = -1;
    for (int c = 0; c < 3; ++c) {
        if (play->couples[c][0] == play->ownDisplayIndex ||
            play->couples[c][1] == play->ownDisplayIndex) {
            own = c;
        }
    }
    ASSERT_GE(own, 0);
    const uint32_t notes = play->noteCount;
    ASSERT_GT(notes, 0u);
    const auto hold = [&] {
        for (uint8_t j : play->couples[own]) {
            play->dancers[j]->perfectCount = j == play->ownDisplayIndex ? notes : notes * 94 / 100;
        }
    };
    const uint32_t start = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] {
        hold();
        return FrameTime() - start >= 1500;
    }));
    hold();
    pictures.Frame(); // drawn as this frame left the hearts
    for (uint8_t j : play->couples[own]) {
        const int32_t lit =
            play::LitHearts(play::PerfectRate(play->dancers[j]->perfectCount, notes));
        EXPECT_EQ(lit, j == play->ownDisplayIndex ? 20 : 19);
    }
    test::ExpectGolden("modes-hearts", pictures.Draw());
}

// The server clock follows the frames (a serve hook), as the rooms' intros wait on it.
void FollowTheFrames(test::PlayPictures& pictures) {
    pictures.SetServe([](uint32_t, const std::vector<CMsg>&) { return std::vector<CMsg>{}; });
}

// The item battle of six: the attack of slot 0 held, the protection of slot 1 in use with
// its timer running.
TEST(ModesGolden, ItemBattleSlotAndTimer) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        room.mode = 5;
        std::vector<uint8_t> cells;
        for (int row = 0; row < 6; ++row) {
            cells.push_back(0 << 6 | 3);  // window 0: attack 3 in slot 0
            cells.push_back(1 << 6 | 14); // window 1: protection 14 in slot 1
        }
        room.SetItemGrid(2, cells);
    });
    ASSERT_TRUE(pictures.Ready());
    FollowTheFrames(pictures);
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    CStateGameplay* play = pictures.Play();
    for (int32_t window : {0, 1}) {
        int32_t lane = window;
        play->OnItemNoteHit(&lane);
    }
    // Each slot opens once its flash has ended; then the protection is used.
    ASSERT_TRUE(pictures.RunUntil([&] { return play->UseItemKey(1); }));
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 1500; }));
    EXPECT_EQ(play->longItem, 14);
    test::ExpectGolden("play-itembattle", pictures.Draw());
}

// A ShowTime room once the own gauge has reached its first level.
TEST(ModesGolden, ShowTimeLevelReached) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) { room.showTime = 1; });
    ASSERT_TRUE(pictures.Ready());
    FollowTheFrames(pictures);
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5 && p->showTimeLevel != 255;
    }));
    CStateGameplay* play = pictures.Play();
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 700; }));
    EXPECT_NE(play->showTimeLevel, 255);
    test::ExpectGolden("play-showtime", pictures.Draw());
}

// A pet room of six shown pets dancing the sample's second pet routine, the cookie bar at
// 80 (four cookies).
TEST(ModesGolden, PetCookieBarAtEighty) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    static CPetEntry pets[6];
    test::PlayPictures pictures([](CRoomMgr& room) {
        room.mode = 6;
        room.petGameByte = 1;
        for (int p = 0; p < 6; ++p) {
            pets[p].petKind = 1000002;
            pets[p].petValue = 1000002;
            room.places[p]->shownPet = &pets[p];
        }
    });
    ASSERT_TRUE(pictures.Ready());
    FollowTheFrames(pictures);
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    CStateGameplay* play = pictures.Play();
    for (int k = 0; k < 4; ++k) {
        play->OnPetCookyNote(nullptr);
    }
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 1500; }));
    EXPECT_EQ(play->cookyCount, 4);
    test::ExpectGolden("modes-pet", pictures.Draw());
}

} // namespace
