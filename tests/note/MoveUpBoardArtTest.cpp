// The MoveUp board as the sample draws it over the stage: a veil the dancers behind it show
// through, under notes and a judge line that stay clear.
#include <gtest/gtest.h>

#include "tests/note/NoteBoardTest.h"
#include "tests/support/PictureAlpha.h"

namespace {

using notetest::BoardStage;
using notetest::DrawnQuad;
using notetest::Stage;
using notetest::Tap;

// The most opaque pixel of what a quad shows of its picture.
uint32_t QuadAlpha(const DrawnQuad& q) {
    return test::MostOpaque(q.texture, static_cast<int32_t>(q.w), static_cast<int32_t>(q.h));
}

const uint64_t kMoveUpTick = Stage::TickCounts(120.0f);

// A page up with its judge line and a note ahead, a light and a dark key held: every veil the
// board lays over the stage above its key row (the board, the strip over it, the part the
// line has passed, the key lights) is at most half opaque; the notes and the line are not.
TEST(MoveUpBoardArt, TheBoardIsAVeilUnderClearNotesAndLine) {
    BoardStage b;
    b.stage.room.subMode = kSubModeMoveUp;
    CNewNote& note =
        b.stage.Begin(b.stage.WriteChart({{1, 8, {0, 0, 0, Tap()}}, {1, 3, {0, 0, Tap(), 0}}}, 3));
    ASSERT_TRUE(b.stage.RunTo(192 + 100, kMoveUpTick));
    ASSERT_EQ(note.m_moveUpPage, 1u);
    ASSERT_EQ(note.m_moveUpLineShown, 1u);
    b.stage.Press(0);
    b.stage.Press(4);
    b.stage.Frame(kMoveUpTick);
    const std::vector<DrawnQuad> quads = b.Draw();

    const auto& board = note.m_board;
    const struct {
        const char* what;
        uint32_t picture;
    } veils[] = {
        {"the board", board.moveUpBoard},
        {"the strip over the board", note.m_pictures[1][160 + note.m_noteFrame]},
        {"the part the line has passed", board.moveUpJudgeLine},
        {"a light key's light", board.moveUpKeyDown[0]},
        {"a dark key's light", board.moveUpKeyDown[1]},
    };
    for (const auto& veil : veils) {
        SCOPED_TRACE(veil.what);
        const std::vector<DrawnQuad> drawn = BoardStage::With(quads, veil.picture);
        ASSERT_FALSE(drawn.empty());
        for (const DrawnQuad& q : drawn) {
            EXPECT_LT(q.y, 557.0f);
            EXPECT_LE(QuadAlpha(q), 0x80u);
        }
    }
    const uint32_t line = note.m_pictures[0][17 + static_cast<std::size_t>(note.m_moveUpPhase)];
    const std::vector<DrawnQuad> lines = BoardStage::With(quads, line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(QuadAlpha(lines[0]), 0xFFu) << "the judge line";
    EXPECT_GE(lines[0].w, 240.0f) << "the judge line runs across the board";
    // The tap ahead on the dark key's lane.
    const std::vector<DrawnQuad> taps =
        BoardStage::With(quads, note.m_pictures[1][4 + note.m_noteFrame]);
    ASSERT_FALSE(taps.empty());
    EXPECT_EQ(QuadAlpha(taps[0]), 0xFFu) << "a note";
}

} // namespace
