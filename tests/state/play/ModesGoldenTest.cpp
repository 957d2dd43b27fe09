// What a player of the team mode sees: round 2 of a six-player team room with its fighters
// on the centre spots, their life gauges and the team totals (OpenGL device under Xvfb,
// every clock exact).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "character/Dancer.h"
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

} // namespace
