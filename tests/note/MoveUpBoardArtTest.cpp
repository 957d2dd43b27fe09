// The MoveUp board as the sample draws it over the stage: a veil the dancers behind it show
// through, under notes and a judge line that stay clear; every key's note, light and line in
// the key's column.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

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

// The screen pixels a quad shows of its picture with at least that alpha (first and last
// column and row); empty when none.
struct Shown {
    int32_t left = 0, right = -1, top = 0, bottom = -1;
    bool Empty() const { return right < left; }
    int32_t Middle() const { return (top + bottom) / 2; }
};

Shown ShownOf(const DrawnQuad& q, uint32_t picture, uint8_t atLeast = 0x80) {
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> alphas = test::SurfaceAlphas(picture, &w, &h);
    // Quads are drawn half a pixel up and left of their pixels.
    const auto x0 = static_cast<int32_t>(std::lround(q.x + 0.5f));
    const auto y0 = static_cast<int32_t>(std::lround(q.y + 0.5f));
    Shown s;
    s.left = INT32_MAX;
    s.top = INT32_MAX;
    for (uint32_t y = 0; y < std::min<uint32_t>(h, static_cast<uint32_t>(q.h)); ++y) {
        for (uint32_t x = 0; x < std::min<uint32_t>(w, static_cast<uint32_t>(q.w)); ++x) {
            if (alphas[static_cast<std::size_t>(y) * w + x] >= atLeast) {
                s.left = std::min(s.left, x0 + static_cast<int32_t>(x));
                s.right = std::max(s.right, x0 + static_cast<int32_t>(x));
                s.top = std::min(s.top, y0 + static_cast<int32_t>(y));
                s.bottom = std::max(s.bottom, y0 + static_cast<int32_t>(y));
            }
        }
    }
    return s;
}

// The one quad of the picture, shown.
Shown ShownOnce(const std::vector<DrawnQuad>& quads, uint32_t picture) {
    const std::vector<DrawnQuad> drawn = BoardStage::With(quads, picture);
    EXPECT_EQ(drawn.size(), 1u);
    return drawn.empty() ? Shown{} : ShownOf(drawn[0], picture);
}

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

// A page with a note for every key, lane l's at tick 16 l of the page's second measure:
// when a note's tick comes, the judge line crosses it and no other, and it shows inside its
// key's column of the key row; the line runs across all six keys and a held key's light
// rises in its own column.
TEST(MoveUpBoardArt, EveryKeysNoteMeetsTheLineOverItsKey) {
    BoardStage b;
    b.stage.room.subMode = kSubModeMoveUp;
    std::vector<chartmaker::ChartRecordSource> records = {{1, 8, {0, 0, 0, Tap()}}};
    for (uint16_t lane = 0; lane < 6; ++lane) {
        std::vector<uint32_t> words(12, 0);
        words[lane] = Tap();
        records.push_back({1, static_cast<uint16_t>(2 + lane), words});
    }
    CNewNote& note = b.stage.Begin(b.stage.WriteChart(records, 3));
    Shown keys[6];
    for (int lane = 0; lane < 6; ++lane) {
        SCOPED_TRACE(testing::Message() << "lane " << lane);
        ASSERT_TRUE(b.stage.RunTo(192 + 16 * lane, kMoveUpTick));
        const std::vector<DrawnQuad> quads = b.Draw();
        ASSERT_EQ(note.m_moveUpLineShown, 1u);
        for (int k = 0; k < 6; ++k) {
            keys[k] = ShownOnce(quads, note.m_board.moveUpKeys[k][0]);
            ASSERT_FALSE(keys[k].Empty()) << "key " << k;
        }
        const uint32_t bar = note.m_pictures[0][17 + static_cast<std::size_t>(note.m_moveUpPhase)];
        const Shown line = ShownOnce(quads, bar);
        ASSERT_FALSE(line.Empty());
        EXPECT_LE(line.left, keys[0].left) << "the line runs across the keys";
        EXPECT_GE(line.right, keys[5].right);
        std::vector<Shown> crossed;
        for (const std::size_t index : {0u, 4u}) {
            const uint32_t picture =
                note.m_pictures[1][index + static_cast<std::size_t>(note.m_noteFrame)];
            for (const DrawnQuad& q : BoardStage::With(quads, picture)) {
                const Shown n = ShownOf(q, picture);
                if (!n.Empty() && n.top <= line.Middle() && line.Middle() <= n.bottom) {
                    crossed.push_back(n);
                }
            }
        }
        ASSERT_EQ(crossed.size(), 1u) << "the notes under the line's middle row " << line.Middle();
        EXPECT_GE(crossed[0].left, keys[lane].left);
        EXPECT_LE(crossed[0].right, keys[lane].right);
    }
    for (int k = 0; k < 6; ++k) {
        b.stage.Press(k);
    }
    b.stage.Frame(kMoveUpTick);
    const std::vector<DrawnQuad> quads = b.Draw();
    // The lights, left to right, any pixel of them.
    std::vector<Shown> lights;
    for (const uint32_t picture : note.m_board.moveUpKeyDown) {
        for (const DrawnQuad& q : BoardStage::With(quads, picture)) {
            lights.push_back(ShownOf(q, picture, 1));
        }
    }
    std::sort(lights.begin(), lights.end(),
              [](const Shown& a, const Shown& c) { return a.left < c.left; });
    ASSERT_EQ(lights.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(testing::Message() << "key " << k);
        ASSERT_FALSE(lights[k].Empty());
        EXPECT_GE(lights[k].left, keys[k].left);
        EXPECT_LE(lights[k].right, keys[k].right);
    }
}

} // namespace
