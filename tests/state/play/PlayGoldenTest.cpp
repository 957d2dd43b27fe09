// What a player sees of the sample song with six players: the countdown's banner, measure
// 5 (six dancers with their tags, the board, the combo, the scoreboard) and the results
// once every row is revealed (OpenGL device under Xvfb, every clock exact).
#include <gtest/gtest.h>

#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/NoteEffect.h"
#include "platform/window/WindowSdl.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/FrameClock.h"
#include "system/UIPicMgr.h"
#include "tests/support/Golden.h"
#include "tests/support/PlayPictures.h"

namespace {

CNewNote* NoteOf(const CStateGameplay* play) {
    return play != nullptr && play->noteController != nullptr ? play->noteController->GetNote()
                                                              : nullptr;
}

TEST(PlayGolden, CountdownMeasureFiveAndResults) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures;
    ASSERT_TRUE(pictures.Ready());

    ASSERT_TRUE(pictures.RunUntil([&] {
        const CNewNote* note = NoteOf(pictures.Play());
        return note != nullptr && note->Effects() != nullptr &&
               note->Effects()->m_state == CNoteEffect::STATE_GO;
    }));
    test::ExpectGolden("play-countdown", pictures.Draw());

    // The middle of measure 5 (192 ticks a measure).
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CNewNote* note = NoteOf(pictures.Play());
        return note != nullptr && note->GetPosition() >= 5 * 192 + 96;
    }));
    EXPECT_EQ(pictures.Play()->playPhase, 5u);
    test::ExpectGolden("play-measure5", pictures.Draw());

    // A milestone over the first dancer's head: its frames every 200 ms, then, from 3 s on
    // at its last frame, the empty picture again.
    CStateGameplay* play = pictures.Play();
    std::vector<uint32_t> frames;
    ASSERT_NE(g_pUIPicMgr, nullptr);
    g_pUIPicMgr->GetPicture("PlayingExp\\Miss10.an", &frames);
    ASSERT_EQ(frames.size(), 2u);
    const uint32_t empty = play->ExpressionPicture(0);
    EXPECT_NE(empty, frames[0]);
    play->ShowMilestoneAnimation(0, 0);
    std::vector<uint32_t> shown;
    const uint32_t start = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] {
        const uint32_t now = play->ExpressionPicture(0);
        if (shown.empty() || shown.back() != now) {
            shown.push_back(now);
        }
        return FrameTime() - start > 3400;
    }));
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], empty);
    EXPECT_EQ(shown[1], frames[1]) << "the first step shows the next frame";
    EXPECT_EQ(shown.back(), empty) << "empty again after 3 s";
    EXPECT_GE(shown.size(), 15u) << "a frame each 200 ms";

    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* play = pictures.Play();
        return play != nullptr && play->resultsDialog != nullptr &&
               play->resultsDialog->RevealPhase() >= 7;
    }));
    test::ExpectGolden("play-results", pictures.Draw());
}

} // namespace
