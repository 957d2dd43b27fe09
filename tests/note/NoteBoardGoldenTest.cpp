// The note board as the player sees it, on the OpenGL device at a fixed fake time, against
// tests/golden/noteboard-*.png: the rising board mid-song (taps, a held long note, pressed
// receptors, combo 1234 and a grade) and the falling board.
#include <gtest/gtest.h>

#include "note/NoteEffect.h"
#include "tests/note/NoteBoardTest.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"

namespace {

using notetest::BoardStage;
using notetest::LongEnd;
using notetest::LongStart;
using notetest::Stage;
using notetest::Tap;

void PlayAndCompare(uint8_t subMode, const char* golden) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    BoardStage b(true, true);
    ASSERT_EQ(gfx::RecordOf(b.device), nullptr) << "expected the OpenGL device";
    b.config->SetNotesPadPos(1);
    b.stage.room.subMode = subMode;
    b.stage.room.noteSkin = 1;
    CNewNote& note = b.stage.Begin(b.stage.WriteChart(
        {
            {1, 2, {Tap(), 0, Tap(), 0, 0, Tap(), 0, Tap()}},
            {1, 3, {0, Tap(), 0, Tap()}},
            {1, 4, {LongStart(), 0, 0, 0}},
            {2, 4, {0, LongEnd(), 0, 0}},
            {2, 5, {Tap(), Tap(), Tap(), Tap()}},
            {2, 2, {0, 0, Tap(), 0, 0, 0, Tap(), 0, 0, 0, Tap(), 0, 0, 0, Tap(), 0}},
        },
        4));
    ASSERT_TRUE(b.stage.RunTo(200, Stage::TickCounts(120.0f)));
    // The long note on lane 2 is being held; lanes 0 and 3 are down.
    for (HeldNote& held : note.HeldList()) {
        held.state = HeldNote::HOLDING;
    }
    note.m_heldKeys[0] = note.m_heldKeys[3] = 1;
    b.Draw();
    b.stage.localTime->time += 100;
    note.Effects()->ShowCombo(100, 1234);
    note.Effects()->ShowGrade(5, 100);
    for (int i = 0; i < 8; ++i) {
        b.stage.localTime->time += 100;
        note.Effects()->Update();
    }
    // The fixture keeps a frame open: the shot draws whole frames of its own.
    b.render->EndScene();
    b.render->SwapBuffers();
    test::ExpectGolden(golden, test::Shot(b.device, [&b] {
                           EXPECT_TRUE(b.render->BeginScene());
                           b.render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101820, 1.0f, 0);
                           b.stage.controller.Render(true);
                           b.render->EndScene();
                       }));
    EXPECT_TRUE(b.render->BeginScene());
}

TEST(NoteBoardGolden, RisingBoardMidSong) {
    PlayAndCompare(0, "noteboard-rising");
}

TEST(NoteBoardGolden, FallingBoard) {
    PlayAndCompare(kSubModeDown, "noteboard-falling");
}

} // namespace
