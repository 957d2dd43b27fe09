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

    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* play = pictures.Play();
        return play != nullptr && play->resultsDialog != nullptr &&
               play->resultsDialog->RevealPhase() >= 7;
    }));
    test::ExpectGolden("play-results", pictures.Draw());
}

} // namespace
