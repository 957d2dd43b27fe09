// What a player sees of the sample song with six players: the countdown's banner, measure
// 5 (six dancers with their tags, the board, the combo, the scoreboard) and the results
// once every row is revealed, and measure 5 on the 3-D note board (OpenGL device under
// Xvfb, every clock exact).
#include <gtest/gtest.h>

#include "2DControl/CtlNotesShow.h"
#include "data/RoomMgr.h"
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

// A room on note skin 11 plays on the 3-D note board: the board over the stage with the
// song's chart, the 2-D lanes drawing only their effects; a ShowTime room keeps a second,
// hidden board for the ShowTime.
TEST(PlayGolden, SkinElevenPlaysOnTheThreeDimensionalBoard) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    for (uint8_t showTime : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int{showTime});
        test::PlayPictures pictures([showTime](CRoomMgr& room) {
            room.noteSkin = 11;
            room.showTime = showTime;
        });
        ASSERT_TRUE(pictures.Ready());
        // The server's clock follows the frames.
        pictures.SetServe([](uint32_t, const std::vector<CMsg>&) { return std::vector<CMsg>{}; });
        ASSERT_TRUE(pictures.RunUntil([&] {
            const CNewNote* note = NoteOf(pictures.Play());
            return note != nullptr && note->GetPosition() >= 5 * 192 + 96;
        }));
        CStateGameplay* play = pictures.Play();
        EXPECT_EQ(play->notes3DOn, 1);
        const CNewNote* note = NoteOf(play);
        EXPECT_EQ(note->m_notesHidden, 1) << "the lanes draw only their effects";
        ASSERT_NE(play->notes3D[0], nullptr);
        EXPECT_TRUE(play->notes3D[0]->IsLoaded());
        EXPECT_TRUE(play->notes3D[0]->IsVisible());
        EXPECT_FALSE(play->notes3D[0]->Notes().empty());
        if (showTime == 0) {
            EXPECT_EQ(play->notes3D[1], nullptr);
            const test::Picture picture = pictures.Draw();
            EXPECT_FALSE(play->notes3D[0]->Queued().empty()) << "notes in view mid-song";
            test::ExpectGolden("play-notes3d-measure5", picture);
        } else {
            ASSERT_NE(play->notes3D[1], nullptr);
            EXPECT_FALSE(play->notes3D[1]->IsVisible());
            // ShowTime plays on the second board, and back on the first at its end.
            play->SwapNotes3D(true);
            EXPECT_FALSE(play->notes3D[0]->IsVisible());
            EXPECT_TRUE(play->notes3D[1]->IsVisible());
            play->SwapNotes3D(false);
            EXPECT_TRUE(play->notes3D[0]->IsVisible());
            EXPECT_FALSE(play->notes3D[1]->IsVisible());
        }
    }
}

} // namespace
