// The 3-D notes board over a playing engine: where notes stand against the engine's
// position, what it queues, what the engine's judging and long notes do to it, the
// alternative style, and the hit effects started from the engine's lane-effect hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "2DControl/CtlNotesShow.h"
#include "2DControl/NoteModelNode.h"
#include "note/NoteEffect.h"
#include "system/File.h"
#include "system/ModelNode.h"
#include "system/ResourceMgr.h"
#include "tests/note/NoteBoardTest.h"
#include "tests/support/Golden.h"

namespace {

using Ctl2D::CCtlNotesShow;
using Ctl2D::CNoteModelNode;
using notetest::BoardStage;
using notetest::LongEnd;
using notetest::LongStart;
using notetest::Stage;
using notetest::Tap;

const uint64_t kTick = Stage::TickCounts(120.0f);

// The board's models beside the 2-D board's pictures, and a board of the playing state's
// size over an engine.
struct Board3d {
    explicit Board3d(bool alternative = false, bool openGl = false) : b(true, openGl) {
        std::vector<noteart::ArtFile> files;
        std::string error;
        EXPECT_TRUE(noteart::Notes3dFiles(&files, &error)) << error;
        EXPECT_TRUE(noteart::WriteFiles("Datas", files, error)) << error;
        board = std::make_unique<CCtlNotesShow>(alternative);
        const RECT r{20, 40, 276, 552};
        EXPECT_TRUE(board->Create(nullptr, &r, nullptr));
    }
    ~Board3d() {
        board.reset();
        ClearCurrentArc();
    }
    // The engine on the chart, then the board over it as the playing state loads it.
    CNewNote& Load(const std::vector<chartmaker::ChartRecordSource>& records, uint32_t last = 4) {
        const std::string song = b.stage.WriteChart(records, last);
        Stage& stage = b.stage;
        stage.controller.Create();
        CNewNote& note = *stage.controller.GetNote();
        note.SetSoundSink(&stage.sounds);
        note.SetSpeed(0);
        note.SetDifficulty(0);
        // The board reads the header the engine's load descrambled.
        NoteHeader header = stage.header;
        EXPECT_TRUE(note.LoadNote(song.c_str(), &header));
        stage.judges.Attach(note);
        note.Start(0);
        board->m_noteScale = 1.1f;
        board->AttachNoteEngine(&note);
        EXPECT_TRUE(board->LoadNote(song.c_str(), 0, 0, header));
        return note;
    }
    void Frame() {
        b.stage.Frame(kTick);
        board->OnFrame();
        board->Render(nullptr);
    }
    const CNoteModelNode* NoteAt(uint8_t lane, uint32_t measure, uint32_t tick) const {
        for (const auto& n : board->Notes()) {
            if (n->lane == lane && n->measure == measure && n->tick == tick) {
                return n.get();
            }
        }
        return nullptr;
    }
    bool Queued(const CNoteModelNode* n) const {
        const auto& q = board->Queued();
        return std::find(q.begin(), q.end(), n) != q.end();
    }

    BoardStage b;
    CResourceMgr resources;
    std::unique_ptr<CCtlNotesShow> board;
};

TEST(NotesShow, NotesMeetTheJudgeLineWithTheEngineAndOnlyNearOnesAreQueued) {
    Board3d t;
    t.Load({{2, 2, {Tap(), 0, 0, 0}}, {2, 3, {0, 0, Tap(), 0}}, {3, 4, {Tap(), 0}},
            {4, 5, {Tap(), 0}}});
    ASSERT_TRUE(t.b.stage.RunTo(384, kTick));
    t.board->Render(nullptr);
    struct Case {
        uint8_t lane;
        uint32_t measure, tick;
        float height; // 0.8 x (position - tick) + 92 at speed 1
        bool queued;
    };
    const Case cases[] = {
        {0, 2, 0, 92.0f, true},      // its tick: at the judge line
        {1, 2, 96, 15.2f, true},     // half a measure ahead
        {2, 3, 0, -61.6f, true},     // a measure ahead
        {3, 4, 0, -215.2f, false},   // beyond -120
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lane " << int{c.lane});
        const CNoteModelNode* n = t.NoteAt(c.lane, c.measure, c.tick);
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(t.board->HeightOf(*n), c.height, 1e-3f);
        EXPECT_EQ(t.Queued(n), c.queued);
    }
    // The judge lines stand at the same height, one per lane, 26.8 apart.
    for (int lane = 0; lane < 4; ++lane) {
        const D3DXVECTOR3& p = t.board->JudgeLine(lane)->Node()->GetLocalPosition();
        EXPECT_FLOAT_EQ(p.y, 92.0f);
        EXPECT_NEAR(p.x, -40.2f + 26.8f * static_cast<float>(lane), 1e-4f);
        EXPECT_TRUE(t.Queued(t.board->JudgeLine(lane)));
    }
    EXPECT_TRUE(t.Queued(t.board->Board()));
    // Stopped and finished engines draw nothing.
    t.b.stage.controller.GetNote()->m_stopped = 1;
    t.board->Render(nullptr);
    EXPECT_TRUE(t.board->Queued().empty());
}

TEST(NotesShow, AJudgedNoteIsGoneNextFrameAndStaysGone) {
    Board3d t;
    CNewNote& note = t.Load({{2, 2, {Tap(), 0, 0, 0}}, {2, 3, {0, 0, Tap(), 0}}});
    ASSERT_TRUE(t.b.stage.RunTo(384, kTick));
    t.Frame();
    ASSERT_NE(t.NoteAt(0, 2, 0), nullptr);
    t.b.stage.Press(0);
    t.Frame();
    t.Frame();
    const NoteRecord* graded = note.Chart().LaneCopy(2, 0);
    ASSERT_NE(graded, nullptr);
    EXPECT_NE(graded->WordAt(0), 0u) << "the engine graded the press";
    EXPECT_EQ(t.NoteAt(0, 2, 0), nullptr);
    EXPECT_NE(t.NoteAt(1, 2, 96), nullptr);
    for (int i = 0; i < 5; ++i) {
        t.Frame();
    }
    EXPECT_EQ(t.NoteAt(0, 2, 0), nullptr);
}

TEST(NotesShow, AHeldStartIsPinnedAndItsBodyCutThroughTheBoardsHeldEntries) {
    Board3d t;
    t.b.stage.room.noteSkin = 11;
    CNewNote& note = t.Load({{2, 2, {LongStart(), 0}}, {3, 2, {LongEnd(), 0}}});
    // The board handed the engine its long note.
    ASSERT_EQ(note.HeldList().size(), 1u);
    EXPECT_EQ(note.HeldList()[0].startTick, 384u);
    EXPECT_EQ(note.HeldList()[0].endTick, 576u);
    ASSERT_TRUE(t.b.stage.RunTo(383, kTick));
    t.b.stage.Press(0);
    t.Frame();
    t.Frame();
    ASSERT_EQ(note.HeldList()[0].state, HeldNote::HOLDING);
    ASSERT_TRUE(t.b.stage.RunPast(480, kTick));
    t.Frame();
    const CNoteModelNode* start = t.NoteAt(0, 2, 0);
    const CNoteModelNode* end = t.NoteAt(0, 3, 0);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_FLOAT_EQ(t.board->HeightOf(*start), 92.0f);
    EXPECT_TRUE(t.Queued(start));
    // What is left of the body: from its end up to the line, in model units.
    const float left = 92.0f - t.board->HeightOf(*end);
    EXPECT_GT(left, 0.0f);
    EXPECT_NEAR(end->CutLength(), left / 1.1f * 2.5396824f, 1e-2f);
    EXPECT_TRUE(t.Queued(end));
    t.b.stage.Release(0);
    ASSERT_TRUE(t.b.stage.RunPast(600, kTick));
    t.Frame();
    EXPECT_NE(note.HeldList()[0].state, HeldNote::HOLDING);
}

TEST(NotesShow, TheAlternativeStyleGivesEachNoteTwoModels) {
    Board3d t(true);
    CNewNote& note = t.Load({{2, 2, {Tap(), 0, Tap(), 0}}, {2, 3, {LongStart(), 0}},
                             {3, 3, {LongEnd(), 0}}});
    // Two taps and a long start: a second model each; the long end is a body alone.
    EXPECT_EQ(t.board->Notes().size(), 4u);
    EXPECT_EQ(t.board->SecondNotes().size(), 3u);
    // The engine's table gets nothing from the alternative board.
    EXPECT_TRUE(note.HeldList().empty());
    ASSERT_TRUE(t.b.stage.RunTo(384, kTick));
    t.Frame();
    int seconds = 0;
    for (const CNoteModelNode* q : t.board->Queued()) {
        for (const auto& s : t.board->SecondNotes()) {
            seconds += s.get() == q;
        }
    }
    EXPECT_EQ(seconds, 3);
}

TEST(NotesShow, LaneEffectsStartFromTheEnginesHooks) {
    struct Case {
        bool alternative;
        bool ended;
        uint32_t lane, flag;
        int effect; // -1: none
    };
    const Case cases[] = {
        {false, false, 0, 0, 88}, {false, false, 3, 1, 89}, {false, true, 2, 0, 90},
        {true, false, 1, 0, 94},  {true, false, 1, 1, 95},  {true, true, 2, 0, -1},
        {false, false, 4, 0, -1}, // lanes beyond 3 are not the board's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alternative << c.ended << c.lane << c.flag);
        Board3d t(c.alternative);
        CNewNote& note = t.Load({{2, 2, {Tap(), 0}}});
        if (c.ended) {
            note.Effects()->m_onHeldEnded.Fire1(c.lane);
        } else {
            note.Effects()->m_onHitStarted.Fire2(c.lane, c.flag);
        }
        const int started = c.lane < 4 ? t.board->Effect(static_cast<int>(c.lane)).GetTemplate()
                                       : -1;
        EXPECT_EQ(started, c.effect);
        if (c.lane < 4) {
            // Hidden, the board stops the lane's effect and starts none.
            t.board->SetVisible(false);
            note.Effects()->m_onHitStarted.Fire2(c.lane, c.flag);
            EXPECT_EQ(t.board->Effect(static_cast<int>(c.lane)).GetTemplate(), -1);
        }
    }
}

TEST(NotesShow, MissingChartsLoadNothing) {
    Board3d t;
    const std::string song = t.b.stage.WriteChart({{2, 2, {Tap(), 0}}}, 4);
    CNewNote& note = t.b.stage.Begin(song);
    t.board->AttachNoteEngine(&note);
    EXPECT_FALSE(t.board->LoadNote("other.ogg", 0, 0, t.b.stage.header));
    EXPECT_FALSE(t.board->LoadNote("g", 0, 0, t.b.stage.header));
    EXPECT_FALSE(t.board->IsLoaded());
    t.board->Render(nullptr);
    EXPECT_TRUE(t.board->Queued().empty());
}

TEST(NotesShowGolden, UprightBoard) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    Board3d t(false, true);
    ASSERT_EQ(gfx::RecordOf(t.b.device), nullptr) << "expected the OpenGL device";
    t.Load({{2, 2, {Tap(), 0, Tap(), 0}}, {2, 3, {0, Tap(), 0, Tap()}}, {2, 4, {LongStart(), 0}},
            {3, 4, {LongEnd(), 0}}, {3, 5, {Tap(), Tap(), Tap(), Tap()}}});
    ASSERT_TRUE(t.b.stage.RunTo(360, kTick));
    t.b.NewFrame();
    t.b.render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101820, 1.0f, 0);
    t.board->Render(nullptr);
    t.b.render->EndScene();
    test::ExpectGolden("notesshow-upright", test::ReadFrame(t.b.device));
    EXPECT_TRUE(t.b.render->BeginScene());
}

} // namespace
