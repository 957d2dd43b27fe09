// What a player sees of the sample song with six players: the countdown's banner, measure
// 5 (six dancers with their tags, the board, the combo, the scoreboard) and the results
// once every row is revealed, and measure 5 on the 3-D note board (OpenGL device under
// Xvfb, every clock exact).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <utility>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlNotesShow.h"
#include "2DControl/CtlNumLabel.h"
#include "ZorUIMgr.h"
#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/NoteEffect.h"
#include "platform/window/WindowSdl.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/FrameClock.h"
#include "system/SceneNode.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "tests/support/Golden.h"
#include "tests/support/OwnArrow.h"
#include "tests/support/PlayPictures.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/ScreenSource.h"

namespace {

CNewNote* NoteOf(const CStateGameplay* play) {
    return play != nullptr && play->noteController != nullptr ? play->noteController->GetNote()
                                                              : nullptr;
}

RECT OnScreen(const Ctl2D::CCtlBase& c) {
    RECT r = c.m_rect;
    c.RectToScreen(&r);
    return r;
}

bool Meet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// The READY and GO signs as the effect layer draws them: centred on their slot.
std::vector<RECT> DrawnSigns(const CNoteEffect& fx) {
    std::vector<RECT> signs;
    for (int slot : {CNoteEffect::kReadySlot, CNoteEffect::kGoSlot}) {
        const NoteEffectSlot& s = fx.Slot(slot);
        if (!s.active || (slot == CNoteEffect::kReadySlot && fx.m_showReady == 0) || s.list < 0 ||
            s.list >= CNoteEffect::kListCount || s.frame < 0 ||
            static_cast<size_t>(s.frame) >= fx.List(s.list).size()) {
            continue;
        }
        const uint32_t picture = fx.List(s.list)[static_cast<size_t>(s.frame)];
        const auto w = static_cast<int32_t>(g_pTextureMgr->GetWidth(picture));
        const auto h = static_cast<int32_t>(g_pTextureMgr->GetHeight(picture));
        const auto x = static_cast<int32_t>(s.x), y = static_cast<int32_t>(s.y);
        signs.push_back(RECT{x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h});
    }
    return signs;
}

// The song until the countdown's GO shows.
bool RunUntilGo(test::PlayPictures& pictures) {
    return pictures.RunUntil([&] {
        const CNewNote* note = NoteOf(pictures.Play());
        return note != nullptr && note->Effects() != nullptr &&
               note->Effects()->m_state == CNoteEffect::STATE_GO;
    });
}

// The song until the middle of measure 5 (192 ticks a measure).
bool RunUntilMeasureFive(test::PlayPictures& pictures) {
    return pictures.RunUntil([&] {
        const CNewNote* note = NoteOf(pictures.Play());
        return note != nullptr && note->GetPosition() >= 5 * 192 + 96;
    });
}

// The song's name, level and tempo lines and the countdown's letters stand apart: in no
// frame of the countdown does a shown line meet a drawn READY or GO, and while GO shows
// the lines stand on the screen.
TEST(PlayGolden, SongLinesStandClearOfTheCountdownLetters) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures;
    ASSERT_TRUE(pictures.Ready());
    ASSERT_NE(g_pTextureMgr, nullptr);
    int together = 0;
    bool clash = false;
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* play = pictures.Play();
        const CNewNote* note = NoteOf(play);
        if (note == nullptr || note->Effects() == nullptr) {
            return false;
        }
        const CNoteEffect& fx = *note->Effects();
        const std::vector<RECT> signs = DrawnSigns(fx);
        for (const char* name : {"s_musicname", "s_musiclevel", "s_musicbpm"}) {
            Ctl2D::CCtlBase* line = g_pZorUIMgr->FindControl(name);
            if (line == nullptr || !line->IsShown() || signs.empty()) {
                continue;
            }
            ++together;
            const RECT r = OnScreen(*line);
            for (const RECT& sign : signs) {
                if (Meet(r, sign)) {
                    ADD_FAILURE() << name << " " << Text(r) << " over the letters " << Text(sign);
                    clash = true;
                }
            }
            if (fx.Slot(CNoteEffect::kGoSlot).active) {
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 800 && r.bottom <= 600)
                    << name << " " << Text(r) << " off the screen";
            }
        }
        return clash || (play->playPhase >= 5 && signs.empty());
    }));
    EXPECT_GT(together, 0) << "the lines never showed beside the letters";
}

// The state's screen, with the scoreboard, is drawn after the layers of the name tags: a
// tag that stands half over the board's plate shows beside it and not on it.
TEST(PlayGolden, TheScoreboardCoversTheNameTags) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures;
    ASSERT_TRUE(pictures.Ready());
    Ctl2D::CCtlBase* board = nullptr;
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* play = pictures.Play();
        board = g_pZorUIMgr->FindControl("win2");
        return play != nullptr && play->playPhase == 5 && board != nullptr && board->IsShown();
    }));
    // The first player's tag: its anchor is the first child of layer 0.
    Ctl2D::CCtlBase* anchor = g_pZorUIMgr->GetLayer(0)->GetFirstChild();
    ASSERT_NE(anchor, nullptr);
    const RECT plate = OnScreen(*board);
    anchor->m_x = static_cast<float>(plate.left);
    anchor->m_y = static_cast<float>(plate.top + 60);
    anchor->SetVisible(true);
    // Its children: the arrow (made last, so first) and the tag.
    const Ctl2D::CCtlBase* label = nullptr;
    for (const Ctl2D::CCtlBase* c = anchor->GetFirstChild(); c != nullptr;
         c = c->GetNextSibling()) {
        label = c;
    }
    ASSERT_NE(label, nullptr);
    const RECT tag = OnScreen(*label);
    const test::Picture with = pictures.Draw();
    ASSERT_TRUE(tag.left >= 0 && tag.top >= 0 && tag.right <= static_cast<int32_t>(with.width) &&
                tag.bottom <= static_cast<int32_t>(with.height))
        << Text(tag);
    anchor->SetVisible(false);
    const test::Picture without = pictures.Draw();
    int beside = 0, on = 0;
    for (int32_t y = tag.top; y < tag.bottom; ++y) {
        for (int32_t x = tag.left; x < tag.right; ++x) {
            const bool differs = with.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) !=
                                 without.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            (x < plate.left ? beside : on) += differs ? 1 : 0;
        }
    }
    EXPECT_GT(beside, 0) << "the tag shows left of the board";
    EXPECT_EQ(on, 0) << "the tag shows on the board " << Text(plate);
}

// The marker over the local dancer of a display slot: the anchor of layer `slot` carries
// it as its first child (made after the tag).
Ctl2D::CCtlBase* ArrowOfSlot(int slot) {
    Ctl2D::CCtlBase* anchor = g_pZorUIMgr->GetLayer(static_cast<uint32_t>(slot))->GetFirstChild();
    return anchor != nullptr ? anchor->GetFirstChild() : nullptr;
}

// The local player (the first record) on place p of the room of six.
void OwnPlace(CRoomMgr& room, uint8_t place) {
    std::swap(room.places[0], room.places[place]);
    std::swap(room.placeNames[0], room.placeNames[place]);
    room.ownPlace = place;
}

// In play the local player's arrow stands over its own dancer and no other, drawn, from
// every place of the room of six and in both views, on the sample's cameras: the first
// frame of the song where the arrow stands still, clear of the lanes and the board, shows
// every mark over its owner and the own dancer clear of the board. A team room hangs its
// marks on the dancers instead (ModesGolden).
TEST(PlayGolden, TheOwnArrowStandsOverTheOwnDancer) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    for (uint8_t subMode : {uint8_t{0}, uint8_t{1}}) {
        for (uint8_t place = 0; place < CStateGameplay::kPlayers; ++place) {
            SCOPED_TRACE(std::string(subMode == 0 ? "normal view" : "lean view") + ", place " +
                         std::to_string(place));
            test::PlayPictures pictures([subMode, place](CRoomMgr& room) {
                room.subMode = subMode;
                OwnPlace(room, place);
            });
            ASSERT_TRUE(pictures.Ready());
            test::MarkerWatch watch;
            ASSERT_TRUE(pictures.RunUntil([&] {
                const CStateGameplay* play = pictures.Play();
                if (play == nullptr || play->playPhase != 5 || play->ownDancer == nullptr) {
                    return false;
                }
                float x = 0, y = 0;
                play->ownDancer->GetHeadScreenPos(&x, &y);
                return watch.SteadyInTheClear(x, y);
            }));
            CStateGameplay* play = pictures.Play();
            ASSERT_NE(play->ownDancer, nullptr);
            int own = -1;
            for (int slot = 0; slot < CStateGameplay::kPlayers; ++slot) {
                Ctl2D::CCtlBase* arrow = ArrowOfSlot(slot);
                ASSERT_NE(arrow, nullptr) << slot;
                ASSERT_EQ(arrow->Width(), 20) << "the marker, not the tag, of slot " << slot;
                const bool mine = play->dancers[slot] == play->ownDancer;
                own = mine ? slot : own;
                EXPECT_EQ(arrow->IsVisible(), mine) << slot;
            }
            ASSERT_GE(own, 0);
            float x = 0, y = 0;
            play->ownDancer->GetHeadScreenPos(&x, &y);
            test::ExpectArrowOverHead(*ArrowOfSlot(own), x, y, [&] { return pictures.Draw(); });
            test::ExpectScreenClear(pictures.Draw());
        }
    }
}

TEST(PlayGolden, CountdownMeasureFiveAndResults) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures;
    ASSERT_TRUE(pictures.Ready());

    ASSERT_TRUE(RunUntilGo(pictures));
    test::ExpectGolden("play-countdown", pictures.Draw());

    ASSERT_TRUE(RunUntilMeasureFive(pictures));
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

// The own score counter, drawn with digit pictures, with its hundreds changed in place: the
// golden of measure 5 fails on the record of the numbers drawn, whatever the pixels let
// through.
TEST(PlayGolden, TheOwnScoreChangedInPlaceFailsItsGolden) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures;
    ASSERT_TRUE(pictures.Ready());
    ASSERT_TRUE(RunUntilGo(pictures));
    pictures.Draw(); // as the golden's own test draws GO: a frame drawn ends the flashes it shows
    ASSERT_TRUE(RunUntilMeasureFive(pictures));
    auto* score = dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl("myscore"));
    ASSERT_NE(score, nullptr);
    const int32_t shown = score->m_value;
    ASSERT_GE(shown, 100) << "the score has its hundreds by measure 5";
    const int32_t hundreds = shown / 100 % 10;
    const int32_t changed = shown + ((hundreds + 1) % 10 - hundreds) * 100;
    score->SetNumber(static_cast<uint32_t>(changed));
    const std::string found = test::CompareGolden("play-measure5", pictures.Draw());
    EXPECT_NE(found.find("| " + std::to_string(changed) + "\", kept: "), std::string::npos)
        << found;
    EXPECT_NE(found.find("| " + std::to_string(shown) + "\""), std::string::npos) << found;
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
            // The scene of notes moved over the own dancer stands over it.
            const std::vector<test::ScreenRect> lanes = picture.source->Read(picture).lanes;
            ASSERT_EQ(lanes.size(), 1u) << "the scene of notes as drawn";
            Ctl2D::CCtlNotesShow& board = *play->notes3D[0];
            CSceneNode& root = *board.Root();
            const D3DXVECTOR3 offset = root.GetLocalPosition();
            const auto middle = [](const test::ScreenRect& r) { return (r.left + r.right) / 2.0f; };
            // How far the scene moves on the screen for a unit of its own.
            root.SetPositionXYZ(offset.x + 10, offset.y, offset.z);
            const test::Picture moved = pictures.Draw();
            const std::vector<test::ScreenRect> after = moved.source->Read(moved).lanes;
            ASSERT_EQ(after.size(), 1u);
            const float perUnit = (middle(after[0]) - middle(lanes[0])) / 10;
            ASSERT_GT(std::abs(perUnit), 0.1f);
            float headX = 0, headY = 0;
            play->ownDancer->GetHeadScreenPos(&headX, &headY);
            root.SetPositionXYZ(offset.x + (headX - middle(lanes[0])) / perUnit, offset.y,
                                offset.z);
            const test::Picture over = pictures.Draw();
            const std::vector<std::string> faults =
                test::CheckScreen(over, over.source->Read(over));
            EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [](const std::string& f) {
                return f.find("stands under the note lanes") != std::string::npos;
            })) << "the own dancer under the scene of notes";
            root.SetPositionXYZ(offset.x, offset.y, offset.z);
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
