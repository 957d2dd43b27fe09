// The 3-D notes board over a playing engine: where notes stand against the engine's
// position, what it queues, what the engine's judging and long notes do to it, the
// alternative style, and the hit effects started from the engine's lane-effect hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <memory>
#include <string>

#include "2DControl/CtlNotesShow.h"
#include "2DControl/NoteModelNode.h"
#include "note/NoteEffect.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/File.h"
#include "system/Mesh.h"
#include "system/Model.h"
#include "system/ModelNode.h"
#include "system/ResourceMgr.h"
#include "tests/note/NoteBoardTest.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"

namespace {

using Ctl2D::CCtlNotesShow;
using Ctl2D::CNoteModelNode;
using notetest::BoardStage;
using notetest::LongEnd;
using notetest::LongStart;
using notetest::Stage;
using notetest::Tap;

const uint64_t kShowTick = Stage::TickCounts(120.0f);

// The board's models beside the 2-D board's pictures, and a board of the playing state's
// size over an engine.
struct Board3d {
    explicit Board3d(bool alternative = false, bool openGl = false, int32_t side = 1)
        : b(true, openGl) {
        std::vector<noteart::ArtFile> files;
        std::string error;
        EXPECT_TRUE(noteart::Notes3dFiles(&files, &error)) << error;
        EXPECT_TRUE(noteart::WriteFiles("Datas", files, error)) << error;
        board = std::make_unique<CCtlNotesShow>(alternative);
        const RECT r{20, 40, 276, 552};
        EXPECT_TRUE(board->Create(nullptr, &r, nullptr));
        board->m_side = side;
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
        b.stage.Frame(kShowTick);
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
    // The draws one Render makes, one per queued model (each sample model is one subset).
    std::vector<gfx::RecordedDraw> RenderDraws() {
        const gfx::DeviceRecord* record = gfx::RecordOf(b.device);
        EXPECT_NE(record, nullptr);
        const std::size_t before = record->frame.draws.size();
        board->Render(nullptr);
        std::vector<gfx::RecordedDraw> draws(record->frame.draws.begin() +
                                                 static_cast<std::ptrdiff_t>(before),
                                             record->frame.draws.end());
        EXPECT_EQ(draws.size(), board->Queued().size());
        return draws;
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
            {4, 5, {Tap(), 0}}, {4, 4, {0, Tap()}}, {5, 3, {Tap(), 0}}},
           7);
    ASSERT_TRUE(t.b.stage.RunTo(384, kShowTick));
    t.board->Render(nullptr);
    // The view's limit of 120 is a world height: under the root's scale of 0.39375 and its
    // -0.7875 it reaches from -302.76 to 306.76 of the root's own units.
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
        {3, 4, 0, -215.2f, true},    // two measures ahead: still on the board
        {2, 4, 96, -292.0f, true},   // just within the far end
        {1, 5, 0, -368.8f, false},   // beyond it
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

TEST(NotesShow, TheRootStandsByTheBoardPadOptionTheRoomAndTheOffset) {
    struct Case {
        int32_t side;
        uint8_t pad, subMode, mode;
        uint16_t server;
        D3DXVECTOR3 offset;
        float x, y, z;
    };
    const D3DXVECTOR3 none{0, 0, 0};
    const D3DXVECTOR3 down{0, -10, 0};
    const Case cases[] = {
        {1, 0, 0, 0, 0, none, -37.7875f, -0.7875f, 0.0f},
        {1, 1, 0, 0, 0, none, 0.0f, -0.7875f, 0.0f},
        {1, 1, 1, 0, 0, none, -37.7875f, -0.7875f, 0.0f},
        {1, 1, 0, 5, 0, none, -37.7875f, -0.7875f, 0.0f},
        {1, 1, 0, 0, 6, none, -37.7875f, -0.7875f, 0.0f},
        {1, 1, 0, 0, 5, none, 0.0f, -0.7875f, 0.0f},
        // Slanted: turned 50 degrees about its judge-line edge.
        {-1, 1, 0, 0, 0, none, 0.0f, -12.94002f, 27.74996f},
        // A team room's board stands 10 lower, upright or slanted.
        {1, 0, 0, 0, 0, down, -37.7875f, -10.7875f, 0.0f},
        {-1, 0, 0, 0, 0, down, 0.0f, -22.94002f, 27.74996f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " " << int{c.pad} << int{c.subMode}
                                        << int{c.mode} << c.server << " " << c.offset.y);
        Board3d t(false, false, c.side);
        t.b.config->SetNotesPadPos(c.pad);
        t.b.stage.room.subMode = c.subMode;
        t.b.stage.room.mode = c.mode;
        t.b.stage.room.currentServer = c.server;
        t.board->m_offset = c.offset;
        t.Load({{2, 2, {Tap(), 0}}});
        const D3DXVECTOR3& p = t.board->Root()->GetLocalPosition();
        EXPECT_NEAR(p.x, c.x, 1e-3f);
        EXPECT_NEAR(p.y, c.y, 1e-3f);
        EXPECT_NEAR(p.z, c.z, 1e-3f);
    }
}

// Only a perfect takes a note off the board: a cool one scrolls on dimmed, a bad one as it
// was, both past the judge line and on until the far end of the view; a miss is hidden.
TEST(NotesShow, OnlyAPerfectTakesTheNoteAwayTheOthersScrollOnPastTheLine) {
    struct Case {
        int32_t pressAt; // the tick of the press; the note is at 384
        uint32_t grade;
        bool kept, dimmed;
    };
    const Case cases[] = {
        {384, GRADE_PERFECT, false, false},
        {376, GRADE_COOL, true, true},
        {370, GRADE_BAD, true, false},
        {-1, GRADE_MISS, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grade " << c.grade);
        Board3d t;
        CNewNote& note = t.Load({{2, 2, {Tap(), 0, 0, 0}}}, 8);
        if (c.pressAt >= 0) {
            ASSERT_TRUE(t.b.stage.RunTo(c.pressAt, kShowTick));
            t.Frame();
            t.b.stage.Press(0);
        }
        ASSERT_TRUE(t.b.stage.RunPast(384 + 120, kShowTick));
        t.Frame();
        const NoteRecord* graded = note.Chart().LaneCopy(2, 0);
        ASSERT_NE(graded, nullptr);
        ASSERT_EQ(graded->WordAt(0), c.grade);
        const CNoteModelNode* n = t.NoteAt(0, 2, 0);
        ASSERT_EQ(n != nullptr, c.kept);
        if (n == nullptr) {
            continue;
        }
        EXPECT_EQ(n->dimmed, c.dimmed);
        const float height = t.board->HeightOf(*n);
        EXPECT_GT(height, 92.0f + 0.8f * 119.0f) << "on past the judge line";
        EXPECT_EQ(t.Queued(n), c.grade != GRADE_MISS);
        // Out of the view 120 world units up: 306.76 of the root's units, 215 past the
        // line, 268.5 ticks after the note's.
        ASSERT_TRUE(t.b.stage.RunPast(384 + 272, kShowTick));
        t.Frame();
        EXPECT_FALSE(t.Queued(t.NoteAt(0, 2, 0)));
    }
}

TEST(NotesShow, AJudgedNoteIsGoneNextFrameAndStaysGone) {
    Board3d t;
    CNewNote& note = t.Load({{2, 2, {Tap(), 0, 0, 0}}, {2, 3, {0, 0, Tap(), 0}}});
    ASSERT_TRUE(t.b.stage.RunTo(384, kShowTick));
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
    ASSERT_TRUE(t.b.stage.RunTo(383, kShowTick));
    t.b.stage.Press(0);
    t.Frame();
    t.Frame();
    ASSERT_EQ(note.HeldList()[0].state, HeldNote::HOLDING);
    ASSERT_TRUE(t.b.stage.RunPast(480, kShowTick));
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
    EXPECT_NEAR(end->CutLength(), left / 1.1f, 1e-2f);
    EXPECT_TRUE(t.Queued(end));
    t.b.stage.Release(0);
    ASSERT_TRUE(t.b.stage.RunPast(600, kShowTick));
    t.Frame();
    EXPECT_NE(note.HeldList()[0].state, HeldNote::HOLDING);
}

// The cut's reach of 230 is a world drop: a body whose end lies 300 of the root's units
// below the line (118 in the world) is cut from the start of the hold, not left standing
// up past the line.
TEST(NotesShow, ALongHoldIsCutFromItsFirstHeldFrame) {
    Board3d t;
    CNewNote& note = t.Load({{2, 2, {LongStart(), 0}}, {4, 2, {LongEnd(), 0}}}, 6);
    ASSERT_TRUE(t.b.stage.RunTo(383, kShowTick));
    t.b.stage.Press(0);
    t.Frame();
    ASSERT_TRUE(t.b.stage.RunPast(400, kShowTick));
    t.Frame();
    ASSERT_EQ(note.HeldList()[0].state, HeldNote::HOLDING);
    const CNoteModelNode* end = t.NoteAt(0, 4, 0);
    ASSERT_NE(end, nullptr);
    const float left = 92.0f - t.board->HeightOf(*end);
    ASSERT_GT(left, 230.0f);
    EXPECT_NEAR(end->CutLength(), left / 1.1f, 1e-2f);
    t.b.stage.Release(0);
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
    ASSERT_TRUE(t.b.stage.RunTo(384, kShowTick));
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

// The alpha bytes of a draw's vertices (XYZ, normal, colour, one texture set).
std::pair<int, int> AlphaRange(const gfx::RecordedDraw& draw) {
    EXPECT_EQ(draw.fvf & D3DFVF_DIFFUSE, static_cast<uint32_t>(D3DFVF_DIFFUSE));
    int low = 255;
    int high = 0;
    for (std::size_t at = 0; at + draw.stride <= draw.vertices.size(); at += draw.stride) {
        const int alpha = draw.vertices[at + 24 + 3];
        low = std::min(low, alpha);
        high = std::max(high, alpha);
    }
    return {low, high};
}

TEST(NotesShow, TheSlantedBoardFadesNotesTowardItsFarEndAndScrollsItsTexture) {
    EXPECT_EQ(CNoteModelNode::FadeAlpha(-92.0f), 255);
    EXPECT_EQ(CNoteModelNode::FadeAlpha(40.0f), 255);
    EXPECT_EQ(CNoteModelNode::FadeAlpha(71.1f), 127);
    EXPECT_EQ(CNoteModelNode::FadeAlpha(102.0f), 0);
    // At position 384 a note of tick t stands 0.8 x (t - 384) above the slanted judge line.
    std::vector<uint32_t> ahead(96, 0);
    ahead[5] = Tap();  // tick 586: height 69.6, half faded
    std::vector<uint32_t> far(96, 0);
    far[29] = Tap();   // tick 634: height 108, gone
    const std::vector<chartmaker::ChartRecordSource> chart = {
        {2, 2, {Tap(), 0}}, {3, 3, ahead}, {3, 4, far}};
    struct Case {
        uint8_t lane;
        uint32_t measure, tick;
        int low, high; // alpha range over the note's vertices
    };
    const Case slanted[] = {{0, 2, 0, 255, 255}, {1, 3, 10, 105, 160}, {2, 3, 58, 0, 0}};
    for (int32_t side : {-1, 1}) {
        SCOPED_TRACE(side);
        Board3d t(false, false, side);
        t.Load(chart);
        ASSERT_TRUE(t.b.stage.RunTo(384, kShowTick));
        const auto first = t.RenderDraws();
        const auto draws = t.RenderDraws();
        ASSERT_EQ(draws.size(), t.board->Queued().size());
        for (const Case& c : slanted) {
            const CNoteModelNode* n = t.NoteAt(c.lane, c.measure, c.tick);
            ASSERT_NE(n, nullptr);
            const auto& q = t.board->Queued();
            const auto at = std::find(q.begin(), q.end(), n) - q.begin();
            ASSERT_LT(static_cast<std::size_t>(at), q.size()) << "lane " << int{c.lane};
            const auto [low, high] = AlphaRange(draws[static_cast<std::size_t>(at)]);
            SCOPED_TRACE(testing::Message() << "lane " << int{c.lane});
            // Upright, nothing fades.
            EXPECT_GE(low, side == -1 ? c.low : 255);
            EXPECT_LE(high, side == -1 ? c.high : 255);
            if (side == -1 && c.low != c.high) {
                EXPECT_LT(low, high) << "the alpha follows each vertex's height";
            }
        }
        for (int lane = 1; lane <= 4; ++lane) {
            EXPECT_EQ(AlphaRange(draws[static_cast<std::size_t>(lane)]).first, 255)
                << "judge lines stand in the opaque part";
        }
        // The board: its texture runs on 0.002 a frame on the slanted board; its near end
        // is clear, the rest opaque white.
        const gfx::RecordedDraw& board0 = first[0];
        const gfx::RecordedDraw& board1 = draws[0];
        ASSERT_EQ(board0.vertices.size(), board1.vertices.size());
        int clear = 0;
        int white = 0;
        for (std::size_t at = 0; at + board1.stride <= board1.vertices.size();
             at += board1.stride) {
            float v0 = 0;
            float v1 = 0;
            std::memcpy(&v0, &board0.vertices[at + board0.stride - 4], 4);
            std::memcpy(&v1, &board1.vertices[at + board1.stride - 4], 4);
            EXPECT_NEAR(v1 - v0, side == -1 ? 0.002f : 0.0f, 1e-5f);
            uint32_t colour = 0;
            std::memcpy(&colour, &board1.vertices[at + 24], 4);
            clear += colour == 0;
            white += colour == 0xFFFFFFFFu;
        }
        EXPECT_EQ(clear > 0, side == -1);
        EXPECT_GT(white, 0);
        EXPECT_EQ(clear + white, static_cast<int>(board1.vertices.size() / board1.stride));
    }
}

TEST(NotesShow, ALongNoteBodyRunsFromItsEndUpToItsStart) {
    for (int32_t side : {1, -1}) {
        SCOPED_TRACE(side);
        Board3d t(false, false, side);
        t.Load({{2, 2, {LongStart(), 0}}, {3, 2, {LongEnd(), 0}}});
        ASSERT_TRUE(t.b.stage.RunTo(300, kShowTick));
        const auto draws = t.RenderDraws();
        const CNoteModelNode* start = t.NoteAt(0, 2, 0);
        const CNoteModelNode* end = t.NoteAt(0, 3, 0);
        ASSERT_NE(start, nullptr);
        ASSERT_NE(end, nullptr);
        // Built 153.6 units long (a measure at speed 1) and trimmed from the loader's
        // 5-unit steps to that, in model units.
        EXPECT_NEAR(end->CutLength(), 153.6f / 1.1f, 1e-3f);
        const auto& q = t.board->Queued();
        const auto at = std::find(q.begin(), q.end(), end) - q.begin();
        ASSERT_LT(static_cast<std::size_t>(at), q.size()) << "the body shows while its start does";
        const gfx::RecordedDraw& body = draws[static_cast<std::size_t>(at)];
        float reach = 0;
        for (std::size_t v = 0; v + body.stride <= body.vertices.size(); v += body.stride) {
            float z = 0;
            std::memcpy(&z, &body.vertices[v + 8], 4);
            reach = std::max(reach, z);
        }
        EXPECT_NEAR(reach, end->CutLength(), 1e-3f) << "the body runs along z";
        // Its far end meets the start note on the board.
        D3DXMATRIX world;
        end->Node()->GetWorldMatrix(&world);
        D3DXMATRIX root;
        t.board->Root()->GetWorldMatrix(&root);
        D3DXMATRIX toRoot;
        ASSERT_NE(D3DXMatrixInverse(&toRoot, nullptr, &root), nullptr);
        D3DXMATRIX inRoot;
        D3DXMatrixMultiply(&inRoot, &world, &toRoot);
        const D3DXVECTOR3 tip(0.0f, 0.0f, reach);
        D3DXVECTOR3 onBoard;
        D3DXVec3TransformCoord(&onBoard, &tip, &inRoot);
        EXPECT_NEAR(onBoard.y, t.board->HeightOf(*start), 1e-2f);
        EXPECT_NEAR(onBoard.x, -40.2f, 1e-2f);
    }
}

TEST(NotesShow, ADestroyedBoardLeavesTheEnginesHooks) {
    Board3d t;
    CNewNote& note = t.Load({{2, 2, {Tap(), 0}}});
    CNoteEffect& effects = *note.Effects();
    const std::size_t started = effects.m_onHitStarted.Size();
    const std::size_t ended = effects.m_onHeldEnded.Size();
    t.board.reset();
    EXPECT_EQ(effects.m_onHitStarted.Size(), started - 1);
    EXPECT_EQ(effects.m_onHeldEnded.Size(), ended - 1);
    // Under the sanitizer a hook left behind would call into the freed board here.
    effects.m_onHitStarted.Fire2(0, 1);
    effects.m_onHeldEnded.Fire1(0);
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

// Every note the board draws lies on the board's picture: in the root's plane, inside the
// rectangle the board model's bounds cover there.
void ExpectNotesOnBoard(const CCtlNotesShow& board) {
    D3DXMATRIX root;
    board.Root()->GetWorldMatrix(&root);
    D3DXMATRIX toRoot;
    ASSERT_NE(D3DXMatrixInverse(&toRoot, nullptr, &root), nullptr);
    const auto inRoot = [&toRoot](const CNoteModelNode& n, const D3DXVECTOR3& at) {
        D3DXMATRIX world;
        n.Node()->GetWorldMatrix(&world);
        D3DXMATRIX m;
        D3DXMatrixMultiply(&m, &world, &toRoot);
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &at, &m);
        return out;
    };
    ASSERT_NE(board.Board(), nullptr);
    const CMeshBase* mesh = board.Board()->Node()->GetInstance()->GetModel()->GetMesh(0);
    ASSERT_NE(mesh, nullptr);
    const D3DXVECTOR3 lo = mesh->GetBound(0), hi = mesh->GetBound(1);
    const D3DXVECTOR3 a = inRoot(*board.Board(), lo), b = inRoot(*board.Board(), hi);
    const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const float bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
    for (const CNoteModelNode* n : board.Queued()) {
        if (n == board.Board()) {
            continue;
        }
        const D3DXVECTOR3 at = inRoot(*n, D3DXVECTOR3(0, 0, 0));
        EXPECT_TRUE(at.x > left && at.x < right && at.y > bottom && at.y < top)
            << "a note drawn at (" << at.x << ", " << at.y << ") off the board (" << left
            << ".." << right << ", " << bottom << ".." << top << ")";
    }
}

// Taps in every beat place, a long note and four taps in a row, mid-song, on either board.
void ExpectBoardImage(int32_t side, const char* golden) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    Board3d t(false, true, side);
    ASSERT_EQ(gfx::RecordOf(t.b.device), nullptr) << "expected the OpenGL device";
    t.Load({{2, 2, {Tap(), 0, Tap(), 0}}, {2, 3, {0, Tap(), 0, Tap()}}, {2, 4, {LongStart(), 0}},
            {3, 4, {LongEnd(), 0}}, {3, 5, {Tap(), Tap(), Tap(), Tap()}}});
    ASSERT_TRUE(t.b.stage.RunTo(360, kShowTick));
    // The fixture keeps a frame open: the shot draws whole frames of its own.
    t.b.render->EndScene();
    t.b.render->SwapBuffers();
    const test::Picture shown = test::Shot(t.b.device, [&t] {
        EXPECT_TRUE(t.b.render->BeginScene());
        t.b.render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101820, 1.0f, 0);
        t.board->Render(nullptr);
        t.b.render->EndScene();
    });
    ExpectNotesOnBoard(*t.board);
    test::ExpectGolden(golden, shown);
    EXPECT_TRUE(t.b.render->BeginScene());
}

TEST(NotesShowGolden, UprightBoard) {
    ExpectBoardImage(1, "notesshow-upright");
}

// Notes fade toward the far end; the board's near edge is clear.
TEST(NotesShowGolden, SlantedBoard) {
    ExpectBoardImage(-1, "notesshow-slanted");
}

} // namespace
