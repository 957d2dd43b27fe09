// The note board as drawn: layout by pad and room, notes by distance, speed and beat,
// judged taps and broken long notes, overlays, presses and item slots, the falling board,
// the effect layer's popups and the item battle's transforms and disturbances.
#include <gtest/gtest.h>

#include "note/NoteEffect.h"
#include "system/File.h"
#include "system/Mesh.h"
#include "system/Model.h"
#include "system/ResourceMgr.h"
#include "tests/note/NoteBoardTest.h"

namespace {

using notetest::BoardStage;
using notetest::DrawnQuad;
using notetest::LongEnd;
using notetest::LongStart;
using notetest::Stage;
using notetest::Tap;

const uint64_t kTick = Stage::TickCounts(120.0f);

std::vector<uint32_t> Steps(std::initializer_list<std::pair<int, uint32_t>> at, int count) {
    std::vector<uint32_t> words(static_cast<std::size_t>(count), 0);
    for (const auto& [step, word] : at) {
        words[static_cast<std::size_t>(step)] = word;
    }
    return words;
}

TEST(NoteBoard, LayoutFollowsThePadUnlessTheRoomKeepsItLeft) {
    struct Case {
        uint8_t pad, mode, showTime;
        float boardX, laneX;
    };
    const Case cases[] = {
        {1, 0, 0, 243, 242}, {0, 0, 0, 0, -1}, {1, 5, 0, 0, -1}, {1, 0, 1, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pad " << int(c.pad) << " mode " << int(c.mode));
        BoardStage b;
        b.config->SetNotesPadPos(c.pad);
        b.stage.room.mode = c.mode;
        b.stage.room.showTime = c.showTime;
        CNewNote& note = b.stage.Begin(b.stage.WriteChart({{1, 2, {Tap()}}}, 2));
        ASSERT_TRUE(b.stage.RunTo(96, kTick));
        const std::vector<DrawnQuad> quads = b.Draw();
        const uint32_t board = c.mode == 5 ? note.m_board.board4 : note.m_board.board1;
        const auto boards = BoardStage::With(quads, board);
        ASSERT_EQ(boards.size(), 1u);
        EXPECT_FLOAT_EQ(boards[0].x, c.boardX - 0.5f);
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(note.m_laneOrigin[lane].x, static_cast<int32_t>(c.laneX) + 69 * lane);
        }
        const auto receptors =
            BoardStage::With(quads, note.m_pictures[0][static_cast<std::size_t>(note.m_receptorPhase)]);
        ASSERT_EQ(receptors.size(), 1u);
        EXPECT_FLOAT_EQ(receptors[0].x, c.laneX - 0.5f);
    }
}

TEST(NoteBoard, NotesSitByDistanceSpeedAndBeat) {
    struct Case {
        uint32_t speedIndex;
        bool drawn;
    };
    for (const Case c : {Case{0, true}, Case{8, false}}) {
        SCOPED_TRACE(c.speedIndex);
        BoardStage b;
        b.config->SetNotesPadPos(0);
        // Ticks 192 (quarter), 204 (sixteenth), 216 (eighth).
        CNewNote& note = b.stage.Begin(
            b.stage.WriteChart({{1, 2, Steps({{0, Tap()}, {1, Tap()}, {2, Tap()}}, 16)}}, 2),
            c.speedIndex);
        ASSERT_TRUE(b.stage.RunTo(96, kTick));
        const std::vector<DrawnQuad> quads = b.Draw();
        const uint32_t f = static_cast<uint32_t>(note.m_noteFrame);
        // 96 ticks ahead at speed 1: 198 pixels from the judge line, mirrored upward.
        const struct {
            uint32_t index;
            float top;
        } expected[] = {{f, 273.5f}, {f + 80, 297.5f}, {f + 64, 321.5f}};
        for (const auto& e : expected) {
            const auto found = BoardStage::With(quads, note.m_pictures[1][e.index]);
            if (!c.drawn) {
                EXPECT_TRUE(found.empty());
                continue;
            }
            ASSERT_EQ(found.size(), 1u) << e.index;
            EXPECT_FLOAT_EQ(found[0].x, -1.5f);
            EXPECT_FLOAT_EQ(found[0].y, e.top);
            EXPECT_FLOAT_EQ(found[0].h, 40.0f);
        }
    }
}

TEST(NoteBoard, PerfectTapsLeaveAndBrokenLongNotesTurnGrey) {
    BoardStage b;
    b.config->SetNotesPadPos(0);
    CNewNote& note = b.stage.Begin(b.stage.WriteChart(
        {{1, 2, {Tap(), Tap()}}, {1, 3, {LongStart()}}, {2, 3, {LongEnd()}}}, 3));
    ASSERT_TRUE(b.stage.RunTo(150, kTick));
    NoteRecord* copy = note.Chart().LaneCopy(1, 0);
    ASSERT_NE(copy, nullptr);
    copy->words[0] = GRADE_PERFECT; // tick 192: gone
    copy->words[1] = GRADE_COOL;    // tick 288: scrolls on
    std::vector<DrawnQuad> quads = b.Draw();
    const uint32_t f = static_cast<uint32_t>(note.m_noteFrame);
    const auto taps = BoardStage::With(quads, note.m_pictures[1][f]);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_FLOAT_EQ(taps[0].y, 357.5f);

    ASSERT_EQ(note.HeldList().size(), 1u);
    const auto startCaps = BoardStage::With(quads, note.m_pictures[1][f + 4 + 32]);
    ASSERT_FALSE(startCaps.empty());
    EXPECT_EQ(startCaps[0].colours[0], 0xFFFFFFFFu);
    // Held: the start cap is pinned to the judge line (y 490, mirrored to the top).
    note.HeldList()[0].state = HeldNote::HOLDING;
    quads = b.Draw();
    const auto pinned = BoardStage::With(quads, note.m_pictures[1][note.m_noteFrame + 4 + 32]);
    ASSERT_EQ(pinned.size(), 1u);
    EXPECT_FLOAT_EQ(pinned[0].y, 600.0f - 490.0f - 40.0f - 0.5f);
    note.HeldList()[0].state = HeldNote::BROKEN;
    quads = b.Draw();
    const auto grey = BoardStage::With(quads, note.m_pictures[1][note.m_noteFrame + 4 + 32]);
    ASSERT_FALSE(grey.empty());
    for (const DrawnQuad& q : grey) {
        EXPECT_EQ(q.colours[0], 0xFF808080u);
    }
}

TEST(NoteBoard, OverlaysPressesAndItemSlots) {
    BoardStage b;
    b.config->SetNotesPadPos(0);
    b.stage.room.mode = 5;
    CNewNote& note = b.stage.Begin(b.stage.WriteChart({{1, 2, {Tap()}}}, 3));
    ASSERT_TRUE(b.stage.RunTo(96, kTick));
    uint32_t& now = b.stage.localTime->time;

    // A judged press on lane 2 lights click overlay 3 for 200 ms.
    note.m_laneFlashTime[2] = static_cast<int32_t>(now);
    auto clicks = BoardStage::With(b.Draw(), note.m_board.click[2]);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_FLOAT_EQ(clicks[0].x, 152.5f);
    EXPECT_EQ(clicks[0].colours[0], 0xB2FFFFFFu);
    now += 201;
    b.Draw();
    EXPECT_TRUE(BoardStage::With(b.Draw(), note.m_board.click[2]).empty());
    // A miss covers all four lanes and hides the clicks meanwhile.
    note.m_missFlashTime = static_cast<int32_t>(now);
    note.m_laneFlashTime[1] = static_cast<int32_t>(now);
    std::vector<DrawnQuad> quads = b.Draw();
    EXPECT_EQ(BoardStage::With(quads, note.m_board.miss).size(), 4u);
    EXPECT_TRUE(BoardStage::With(quads, note.m_board.click[1]).empty());

    // One press animation per press, however long the key is held.
    auto pressFrames = [&](int column) {
        std::vector<int> frames;
        const std::vector<DrawnQuad> drawn = b.Draw();
        for (int k = 0; k < 5; ++k) {
            if (!BoardStage::With(drawn, note.m_pictures[2][static_cast<std::size_t>(5 * column + k)])
                     .empty()) {
                frames.push_back(k);
            }
        }
        return frames;
    };
    note.m_heldKeys[1] = 1;
    EXPECT_TRUE(pressFrames(1).empty()); // the edge is seen after this frame's receptors
    int shown = 0;
    for (int i = 0; i < 10; ++i) {
        now += 50;
        shown += static_cast<int>(pressFrames(1).size());
    }
    EXPECT_EQ(shown, 4) << "frames 1-4 after frame 0, then the animation stops";
    note.m_heldKeys[1] = 0;
    b.Draw();
    note.m_heldKeys[1] = 1;
    b.Draw();
    EXPECT_EQ(pressFrames(1), std::vector<int>{0});

    // Items: blinking from 15 s, gone at 20 s; an id beyond the pictures draws nothing.
    note.m_itemSlotOpen[0] = note.m_itemSlotOpen[1] = 1;
    note.m_itemIds[0] = 3;
    note.m_itemTimes[0] = now - 16000;
    note.m_itemIds[1] = 40;
    note.m_itemTimes[1] = now;
    quads = b.Draw();
    const auto items = BoardStage::With(quads, note.m_board.items[3]);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FLOAT_EQ(items[0].x, 291.5f);
    EXPECT_FLOAT_EQ(items[0].y, 44.5f);
    EXPECT_EQ(items[0].colours[0] >> 24, 160u);
    now += 4000;
    b.Draw();
    EXPECT_EQ(note.m_itemIds[0], 0);
    EXPECT_EQ(note.m_itemIds[1], 40) << "its 20 s are not over";
}

TEST(NoteBoard, FallingBoardScrollsItsLayersAndFadesTheTop) {
    BoardStage b;
    b.stage.room.subMode = kSubModeDown;
    CNewNote& note = b.stage.Begin(b.stage.WriteChart({{1, 2, {Tap(), 0, Tap(), 0}}}, 3));
    ASSERT_TRUE(b.stage.RunTo(99, kTick));
    std::vector<DrawnQuad> quads = b.Draw();
    // The tap at tick 288 lies 100 rows below the top: alpha 127 there, whatever its colour.
    const auto taps = BoardStage::With(quads, note.m_pictures[1][note.m_noteFrame]);
    ASSERT_FALSE(taps.empty());
    bool faded = false;
    for (const DrawnQuad& q : taps) {
        if (q.y == 99.5f) {
            faded = true;
            EXPECT_EQ(q.colours[0] >> 24, 127u);
            EXPECT_EQ(q.colours[2] >> 24, 178u);
        }
    }
    EXPECT_TRUE(faded);
    EXPECT_FALSE(BoardStage::With(quads, note.m_board.board2).empty());
    EXPECT_FALSE(BoardStage::With(quads, note.m_board.board3).empty());
    // 120 BPM at speed 1: one row per 30 ms step, in opposite directions.
    const int32_t s2 = note.m_scroll2, s3 = note.m_scroll3;
    b.stage.localTime->time += 30;
    b.Draw();
    EXPECT_EQ(note.m_scroll2, s2 - 1);
    EXPECT_EQ(note.m_scroll3, s3 + 1 >= 600 ? 0 : s3 + 1);
}

TEST(NoteBoard, MoveUpPagesStandStillAndTheDrumTurns) {
    {
        BoardStage b;
        b.stage.room.subMode = kSubModeMoveUp;
        // Measure 1 starts a page (its marker at three quarters); a tap at tick 288.
        CNewNote& note = b.stage.Begin(
            b.stage.WriteChart({{1, 8, {0, 0, 0, Tap()}}, {1, 2, {0, 0, Tap(), 0}}}, 3));
        ASSERT_TRUE(b.stage.RunTo(192 + 100, kTick));
        std::vector<DrawnQuad> quads = b.Draw();
        EXPECT_EQ(note.m_moveUpPage, 1u);
        EXPECT_EQ(note.m_moveUpLineShown, 1u);
        EXPECT_EQ(note.m_moveUpLineY, 361);
        ASSERT_EQ(BoardStage::With(quads, note.m_board.moveUpBoard).size(), 1u);
        const uint32_t tap = note.m_pictures[1][note.m_noteFrame];
        auto taps = BoardStage::With(quads, tap);
        ASSERT_EQ(taps.size(), 1u);
        EXPECT_FLOAT_EQ(taps[0].x, 244.5f);
        // 288 ticks into the page (which starts at tick 0): its picture's bottom 288 - 145
        // rows above the screen's.
        const float top = 600.0f - (288.0f - 145.0f) -
                          static_cast<float>(g_pTextureMgr->GetHeight(tap)) - 0.5f;
        EXPECT_FLOAT_EQ(taps[0].y, top);
        // The judge line climbs through the page; the notes stay.
        ASSERT_TRUE(b.stage.RunTo(192 + 110, kTick));
        quads = b.Draw();
        EXPECT_EQ(note.m_moveUpLineY, 351);
        taps = BoardStage::With(quads, note.m_pictures[1][note.m_noteFrame]);
        ASSERT_EQ(taps.size(), 1u);
        EXPECT_FLOAT_EQ(taps[0].y, top);
    }
    {
        BoardStage b;
        b.stage.room.subMode = kSubModeDrum;
        CNewNote& note = b.stage.Begin(b.stage.WriteChart({{1, 2, {Tap()}}}, 3));
        ASSERT_TRUE(b.stage.RunTo(96, kTick));
        const auto receptors = BoardStage::With(
            b.Draw(), note.m_pictures[0][static_cast<std::size_t>(note.m_receptorPhase)]);
        ASSERT_EQ(receptors.size(), 1u);
        // (-1, 119 - 64) turned by -90 degrees about the origin and moved by (70, 500).
        EXPECT_NEAR(receptors[0].x, 54.5f + 70.0f, 0.01f);
        EXPECT_NEAR(receptors[0].y, 500.0f + 1.5f, 0.01f);
    }
}

// A MoveUp key pressed with the game's keys shows its key-down picture on the panel and its
// pressed picture in the key row, until it is let go.
TEST(NoteBoard, MoveUpKeysShowTheirPressWhileHeld) {
    BoardStage b;
    b.stage.room.subMode = kSubModeMoveUp;
    CNewNote& note = b.stage.Begin(b.stage.WriteChart({{1, 8, {0, 0, 0, Tap()}}}, 3));
    ASSERT_TRUE(b.stage.RunTo(192 + 100, kTick));
    ASSERT_EQ(note.m_moveUpPage, 1u);
    const float keyRowX[6] = {276, 313, 348, 383, 418, 453};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const uint32_t down = note.m_board.moveUpKeyDown[k == 1 || k == 4 ? 1 : 0];
        b.stage.Press(k);
        b.stage.Frame(kTick);
        std::vector<DrawnQuad> quads = b.Draw();
        const auto shown = BoardStage::With(quads, down);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_FLOAT_EQ(shown[0].x, 278.0f + 35.0f * static_cast<float>(k) - 0.5f);
        EXPECT_FLOAT_EQ(shown[0].y, 347.0f - 0.5f);
        const auto pressed = BoardStage::With(quads, note.m_board.moveUpKeys[k][1]);
        ASSERT_EQ(pressed.size(), 1u);
        EXPECT_FLOAT_EQ(pressed[0].x, keyRowX[k] - 0.5f);
        EXPECT_FLOAT_EQ(pressed[0].y, 557.0f - 0.5f);
        EXPECT_TRUE(BoardStage::With(quads, note.m_board.moveUpKeys[k][0]).empty());

        b.stage.Release(k);
        b.stage.Frame(kTick);
        quads = b.Draw();
        EXPECT_TRUE(BoardStage::With(quads, down).empty());
        EXPECT_TRUE(BoardStage::With(quads, note.m_board.moveUpKeys[k][1]).empty());
        EXPECT_EQ(BoardStage::With(quads, note.m_board.moveUpKeys[k][0]).size(), 1u);
    }
}

TEST(NoteBoard, EffectLayerCombosGradesBannersAndEvents) {
    BoardStage b;
    b.config->SetNotesPadPos(0);
    b.stage.controller.Create();
    CNoteEffect& fx = *b.stage.controller.GetNote()->Effects();
    auto render = [&]() {
        b.NewFrame();
        fx.Render(0, 0);
        return b.Quads();
    };
    const std::vector<uint32_t>& digits = fx.List(CNoteEffect::kListComboLabel + 1);
    ASSERT_EQ(digits.size(), 10u);
    struct Case {
        int value;
        std::vector<std::pair<int, float>> digitLefts; // digit, left edge
    };
    const Case cases[] = {{7, {{7, 145.5f}}},
                          {1234, {{4, 215.5f}, {3, 165.5f}, {2, 115.5f}, {1, 65.5f}}}};
    for (const Case& c : cases) {
        fx.ShowCombo(100, c.value);
        const std::vector<DrawnQuad> quads = render();
        for (const auto& [digit, left] : c.digitLefts) {
            const auto found = BoardStage::With(quads, digits[static_cast<std::size_t>(digit)]);
            ASSERT_EQ(found.size(), 1u) << c.value << " digit " << digit;
            EXPECT_FLOAT_EQ(found[0].x, left);
            EXPECT_FLOAT_EQ(found[0].y, 315.5f);
        }
    }
    fx.ClearCombo();

    // The grade popup: alpha 0x66 at first, full after 14 frames.
    fx.ShowGrade(5, 100);
    const std::vector<uint32_t>& grade = fx.List(5);
    EXPECT_EQ(BoardStage::With(render(), grade[0])[0].colours[0], 0x66FFFFFFu);
    for (int i = 0; i < 14; ++i) {
        b.stage.localTime->time += 100;
        fx.Update();
    }
    EXPECT_EQ(BoardStage::With(render(), grade[14])[0].colours[0], 0xFFFFFFFFu);

    // The banner slides in, rests 20 steps, slides on (300 wide: 36 pixels a step).
    fx.StartBanner(0, 100);
    const uint32_t banner = fx.List(CNoteEffect::kListBanner)[0];
    for (const auto& [step, left] : std::vector<std::pair<int, float>>{
             {0, -300.5f}, {15, 239.5f}, {35, 239.5f}, {36, 275.5f}}) {
        fx.m_bannerStep = step;
        const auto found = BoardStage::With(render(), banner);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_FLOAT_EQ(found[0].x, left) << step;
    }
    fx.ClearSlot(CNoteEffect::kBannerSlot);

    // A stage event shows at its corner; hidden lane effects start no sparks.
    fx.StartStageEvent(2, 50);
    const auto event = BoardStage::With(render(), fx.List(CNoteEffect::kListStageEvent + 2)[0]);
    ASSERT_EQ(event.size(), 1u);
    EXPECT_FLOAT_EQ(event[0].x, 127.5f);
    fx.m_hideLaneEffects = 1;
    fx.StartHit(100, 100, 50, CNoteEffect::kListHit, 0);
    EXPECT_TRUE(BoardStage::With(render(), fx.List(CNoteEffect::kListHit)[0]).empty());
}

TEST(NoteBoard, ItemEffectsMoveThePictures) {
    BoardStage b;
    b.config->SetNotesPadPos(0);
    b.stage.room.mode = 5;
    CNewNote& note = b.stage.Begin(b.stage.WriteChart({{1, 2, {Tap()}}}, 3));
    const uint32_t picture = note.m_pictures[1][0];
    const RECT source{0, 0, 64, 40};
    struct Case {
        uint8_t effect;
        uint32_t t;
        float x, screenY; // picture's left and its top on the screen
        float expectX, expectY;
        uint32_t alpha;
    };
    const Case cases[] = {
        {11, 0, 206, 97, 176, 97, 255},    // lane 3, 70 rows down: 30 to the left
        {11, 0, 206, 20, 206, 20, 255},    // above row 27: stays
        {11, 0, -1, 97, -1, 97, 255},      // lane 0 never moves
        {10, 0, 206, 300, 206, 500, 255},  // lane 3 twice as fast
        {10, 0, 68, 300, 68, 300, 255},    // lane 1 as it is
        {3, 83, 68, 300, 98, 300, 255},    // shake at its peak
        {5, 250, 68, 300, 68, 300, 127},   // breathing
        {12, 1000, 68, 300, 84, 300, 255}, // pulse at half size about (x + w / 2, 300)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << int(c.effect) << " x " << c.x);
        note.m_itemEffect = c.effect;
        note.m_itemEffectStart = b.stage.localTime->time - c.t;
        b.NewFrame();
        // The walk's y before the board's mirror.
        note.DrawNotePicture(c.x, 600.0f - c.screenY - 40.0f, picture, &source, false, false,
                             false, -10000, true, 0xFFFFFFFFu);
        const auto found = BoardStage::With(b.Quads(), picture);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].x, c.expectX - 0.5f, 0.3f);
        EXPECT_NEAR(found[0].y, c.expectY - 0.5f, 0.3f);
        EXPECT_EQ(found[0].colours[0] >> 24, c.alpha);
    }
}

TEST(NoteBoard, DisturbancesLastTwentySecondsThroughTheWalk) {
    BoardStage b;
    b.stage.room.mode = 5;
    CNewNote& note = b.stage.Begin(b.stage.WriteChart({{1, 2, {Tap()}}}, 30));
    ASSERT_TRUE(b.stage.RunTo(96, kTick));
    uint32_t& now = b.stage.localTime->time;
    CNoteEffect& fx = *note.Effects();

    // Flashing notes: exactly 100 colour steps, one per 200 ms.
    note.OnStageEventDone(1);
    int frames = 0;
    while (note.m_flashNotes && frames < 1000) {
        b.Draw();
        now += 200;
        ++frames;
    }
    EXPECT_EQ(frames, 100);
    EXPECT_EQ(note.m_flashSteps, 0u);

    // Fog: five clouds for 20 s.
    note.OnStageEventDone(2);
    b.Draw();
    EXPECT_TRUE(fx.Slot(CNoteEffect::kFogSlot + 4).active);
    EXPECT_FALSE(BoardStage::With(b.Draw(), fx.List(CNoteEffect::kListFog)[0]).empty());
    now += 19999;
    b.Draw();
    EXPECT_TRUE(fx.Slot(CNoteEffect::kFogSlot).active);
    now += 1;
    b.Draw();
    EXPECT_FALSE(fx.Slot(CNoteEffect::kFogSlot).active);
    EXPECT_EQ(note.m_fogRequested, 0u);

    // Random speed: the speed before the change returns after 20 s.
    note.SetSpeed(3);
    note.OnStageEventDone(0);
    b.Draw();
    EXPECT_TRUE(note.GetSpeed() == 4.0f || note.GetSpeed() == 1.5f) << note.GetSpeed();
    now += 20000;
    b.Draw();
    EXPECT_FLOAT_EQ(note.GetSpeed(), 2.5f);
}

TEST(NoteBoard, TheThreeDimensionalSetLoads) {
    BoardStage b(false);
    std::vector<noteart::ArtFile> files;
    std::string error;
    ASSERT_TRUE(noteart::Notes3dFiles(&files, &error)) << error;
    ASSERT_TRUE(noteart::WriteFiles("Datas", files, error)) << error;
    CResourceMgr resources;
    SetCurrentArc("Datas\\3DNotes.bin");
    for (const noteart::ArtFile& file : files) {
        const std::string name = file.path.substr(file.path.find('/') + 1);
        const std::string ext = name.substr(name.size() - 4);
        SCOPED_TRACE(name);
        if (ext == ".msh") {
            CModel* model = resources.GetModel(name.c_str());
            EXPECT_NE(model, nullptr);
            if (model != nullptr) {
                model->Release(); // a stretched body below takes the name's entry
            }
        } else if (ext == ".hrc") {
            EXPECT_NE(resources.GetSkeleton(name.c_str()), nullptr);
        } else if (ext == ".mot") {
            EXPECT_NE(resources.GetMotion(name.c_str()), nullptr);
        } else {
            const uint32_t texture = g_pTextureMgr->LoadTexture(nullptr, name.c_str());
            EXPECT_NE(texture, 0u);
            g_pTextureMgr->ReleaseTexture(texture);
        }
    }
    // The bodies stretch as the loader grows them: 12 units are two more 5-unit steps.
    for (const char* body : {"long.msh", "slong1.msh"}) {
        SCOPED_TRACE(body);
        CModel* model = resources.LoadLongNoteModel(body, 12.0f);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->GetMeshCount(), 1u);
        EXPECT_EQ(model->GetMesh(0)->GetVertexCount(), 11u);
        EXPECT_EQ(model->GetMesh(0)->GetIndexCount(), 21u);
        model->Release();
    }
    ClearCurrentArc();
}

} // namespace
