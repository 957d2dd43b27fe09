// The MoveUp board as the sample draws it over the stage: a veil the dancers behind it show
// through, under notes and a judge line that stay clear.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/note/NoteBoardTest.h"

namespace {

const uint64_t kMoveUpTick = notetest::Stage::TickCounts(120.0f);

// The most opaque pixel of the part of a picture a quad shows.
uint32_t ShownAlpha(const notetest::DrawnQuad& quad) {
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (quad.texture == nullptr || quad.texture->GetLevelDesc(0, &desc) != D3D_OK ||
        desc.Format != D3DFMT_A8R8G8B8 ||
        quad.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        ADD_FAILURE() << "a picture that cannot be read";
        return 0xFF;
    }
    const auto w = std::min(desc.Width, static_cast<uint32_t>(std::max(0.0f, quad.w)));
    const auto h = std::min(desc.Height, static_cast<uint32_t>(std::max(0.0f, quad.h)));
    uint32_t alpha = 0;
    for (uint32_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch);
        for (uint32_t x = 0; x < w; ++x) {
            alpha = std::max(alpha, row[x] >> 24);
        }
    }
    quad.texture->UnlockRect(0);
    return alpha;
}

// A page up with its judge line and a note ahead, a light and a dark key held: every veil the
// board lays over the stage above its key row (the board, the strip over it, the part the
// line has passed, the key lights) is at most half opaque; the notes and the line are not.
TEST(MoveUpBoardArt, TheBoardIsAVeilUnderClearNotesAndLine) {
    notetest::BoardStage b;
    b.stage.room.subMode = kSubModeMoveUp;
    CNewNote& note = b.stage.Begin(
        b.stage.WriteChart({{1, 8, {0, 0, 0, notetest::Tap()}}, {1, 3, {0, 0, notetest::Tap(), 0}}}, 3));
    ASSERT_TRUE(b.stage.RunTo(192 + 100, kMoveUpTick));
    ASSERT_EQ(note.m_moveUpPage, 1u);
    ASSERT_EQ(note.m_moveUpLineShown, 1u);
    b.stage.Press(0);
    b.stage.Press(4);
    b.stage.Frame(kMoveUpTick);
    const std::vector<notetest::DrawnQuad> quads = b.Draw();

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
        const std::vector<notetest::DrawnQuad> drawn = notetest::BoardStage::With(quads, veil.picture);
        ASSERT_FALSE(drawn.empty());
        for (const notetest::DrawnQuad& q : drawn) {
            EXPECT_LT(q.y, 557.0f);
            EXPECT_LE(ShownAlpha(q), 0x80u);
        }
    }
    const uint32_t line = note.m_pictures[0][17 + static_cast<std::size_t>(note.m_moveUpPhase)];
    const std::vector<notetest::DrawnQuad> lines = notetest::BoardStage::With(quads, line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ShownAlpha(lines[0]), 0xFFu) << "the judge line";
    EXPECT_GE(lines[0].w, 240.0f) << "the judge line runs across the board";
    // The tap ahead on the dark key's lane.
    const std::vector<notetest::DrawnQuad> taps =
        notetest::BoardStage::With(quads, note.m_pictures[1][4 + note.m_noteFrame]);
    ASSERT_FALSE(taps.empty());
    EXPECT_EQ(ShownAlpha(taps[0]), 0xFFu) << "a note";
}

} // namespace
