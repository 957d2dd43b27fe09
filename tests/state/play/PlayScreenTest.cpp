// The play layout of the sample, built as the loader builds it, on no device.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/SongMgr.h"
#include "note/SongRecord.h"
#include "state/match/StateGameplayMatch.h"
#include "state/match/StateGameplayMatch_Stage.h"
#include "state/play/Results.h"
#include "state/play/PlayScreen.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/File.h"
#include "system/Skeleton.h"
#include "system/UIPicMgr.h"
#include "tools/chartmaker/ChartWriter.h"

namespace {

// The screen is built twice in one run, first for a player's place and then for a spectator's. The
// second pass also depends on the first one's Leave, since controls left in the layers would be
// found by the same names.
TEST(PlayScreen, BuildsForPlayersAndSpectatorsAndLeavesTheLayersEmpty) {
    // Appended in place: g++ 12 at -O3 wrongly warns (-Warray-bounds) on a temporary plus a
    // literal.
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    {
        // The managers live in a block of their own so that they are destroyed before EndArc
        // closes the archive their pictures and layouts come from. The tests below keep the same
        // order.
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        // CStateGameplay is handed neither the managers nor the room, so all of them have to exist
        // before it is constructed.
        CRoomMgr room;
        // Places 0 to 5 belong to players and those from 6 on to spectators, so 0 and 7 cover one
        // of each.
        for (uint8_t own : {uint8_t{0}, uint8_t{7}}) {
            room.ownPlace = own;
            CStateGameplay play;
            play.PreLoad();
            play.Load2DInterface();
            ASSERT_NE(ui.FindControl("nick5"), nullptr);
            Ctl2D::CCtlBase* audience = ui.FindControl("AudiLabel");
            // An ASSERT and not an EXPECT, because the next line goes through the pointer.
            ASSERT_NE(audience, nullptr);
            EXPECT_EQ(audience->IsVisible(), own >= 6) << int(own);
            EXPECT_FALSE(ui.FindControl("win2")->IsVisible());
            EXPECT_FALSE(ui.FindControl("PKgame")->IsVisible());
            EXPECT_NE(ui.GetLayer(3)->GetFirstChild(), nullptr); // a name-tag anchor
            play.Leave();
            // Leave has to empty all sixteen layers, including layer 3, where the name-tag anchors
            // were just seen.
            for (uint32_t i = 0; i < 16; ++i) {
                EXPECT_EQ(ui.GetLayer(i)->GetFirstChild(), nullptr) << i;
            }
        }
    }
    CArcFile::EndArc();
    ClearCurrentArc();
}

} // namespace

namespace {

// The results layout of the sample: the song's labels from the room's song, difficulty and
// speed (an index past the table reads as the first factor), the dance-mat mark by device.
TEST(PlayScreen, ResultsShowTheSongAndTheDanceMatMark) {
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    {
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        CSongMgr songs;
        SongRecord song;
        song.SetFileName("vktm0001.vkm");
        song.SetSongName("Sample");
        song.SetSongId(1);
        song.SetDevice(1);
        // The record keeps a level per difficulty. Only difficulty 1 is set here, and the room
        // asks for difficulty 1 below, so the label can show 7 only if the room's difficulty picks
        // the entry.
        song.SetLevel(1, 7);
        const std::vector<uint8_t> list = chartmaker::BuildSongList({song});
        // The song list goes through the chart writer's bytes and the loader, so the record
        // reaches the screen the way a list read from disk would.
        songs.LoadSongListFromMemory(list.data(), list.size());
        CRoomMgr room;
        // This is the position in the loaded list, not the record's own id, which is 1.
        room.songId = 0;
        room.deviceList = 1;
        room.songLevel = 1;
        const struct {
            uint8_t speed;
            const char* shown;
        } speeds[] = {{2, "2.0"}, {8, "8.0"}, {9, "1.0"}, {255, "1.0"}};
        for (const auto& s : speeds) {
            // The results take the song's speed from roomKind. Index 8 is still in the table; 9 is
            // the first one past it.
            room.roomKind = s.speed;
            CStatisticDlg dlg(0, 0, 0);
            dlg.Show(); // builds the layout
            // A control that is missing or is not a label reads as "?", which keeps it apart from
            // a label that is there but empty.
            const auto text = [&](const char* name) {
                auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(ui.FindControl(name));
                return label != nullptr ? std::string(label->GetText()) : std::string("?");
            };
            EXPECT_EQ(text("songname"), "Sample");
            EXPECT_EQ(text("songlevel"), "7");
            EXPECT_EQ(text("songspeed"), s.shown) << int(s.speed);
            ResultRow mat, keys;
            // The mark follows isListed of each row: 0 shows the dance mat, 1 hides it. Row
            // indices count from 0 while the control names count from 1, so row 0 drives pad1.
            mat.record.isListed = 0;
            keys.record.isListed = 1;
            dlg.SetPlayerRow(mat, 0);
            dlg.SetPlayerRow(keys, 1);
            ASSERT_NE(ui.FindControl("pad1"), nullptr);
            EXPECT_TRUE(ui.FindControl("pad1")->IsVisible());
            EXPECT_FALSE(ui.FindControl("pad2")->IsVisible());
        }
    }
    CArcFile::EndArc();
    ClearCurrentArc();
}

} // namespace

#include "data/PetExpTable.h"
#include "2DControl/CtlProgressBar.h"
#include "system/Kernel.h"
#include "tests/state/PlayScreenStates.h"
#include "tests/support/FakeServices.h"

namespace {

// The own row's money labels, and the pet layout's experience step: a level-up empties the
// bar, a gain adds to the pet's experience and shows it, no gain shows "+0 EXP" and skips
// the pause before the banner.
TEST(PlayScreen, ResultsShowTheOwnMoneyAndThePetsExperience) {
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    {
        // The fakes are handed to the kernel as raw pointers and never deleted by the test. The
        // clock's pointer is kept because moving its time is what drives the reveal below.
        auto* clock = new test::FakeLocalTime;
        CKernel kernel(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        CRoomMgr room;
        room.mode = 6;
        room.ownPlace = 0;
        CPlayerInfo me;
        room.places[0] = &me;
        const auto text = [&](const char* name) {
            auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(ui.FindControl(name));
            return label != nullptr ? std::string(label->GetText()) : std::string("?");
        };
        // The bar is a whole percentage of the table's value for level 10, with 102 as the
        // experience before the song. The gain is added first, then multiplied by 100 and divided,
        // so the expected value is cut in the same order as the code's.
        const struct {
            uint32_t gained;
            uint8_t levelUp;
            int32_t bar;
            const char* label;
            int phaseAfter;
        } cases[] = {
            {30, 0, (102 + 30) * 100 / PetExpTable[10], "+30 EXP", 3},
            {30, 1, 0, "", 3},
            {0, 0, 102 * 100 / PetExpTable[10], "+0 EXP", 4},
        };
        for (const auto& c : cases) {
            CPetEntry pet;
            pet.petExp = 102;
            ResultRow row;
            row.record.shownPet = &pet;
            row.place = 0;
            row.rank = 1;
            row.shownValue = 120;
            row.record.privity = 35;
            row.petValue = c.gained;
            row.petByte = c.levelUp;
            // This picks PetExpTable[10] for the bar, so changing it means changing the expected
            // bars in the table above.
            row.resultByte = 10; // the pet's level
            row.petValues[0] = 7;
            row.petValues[1] = 3;
            std::snprintf(row.record.name, sizeof row.record.name, "Owner");
            std::snprintf(row.record.partnerName, sizeof row.record.partnerName, "Wolfy");
            CStatisticDlg dlg(6, 0, 0);
            dlg.SetSpectator(false);
            // The first Show builds the layout, so it has to come before the row is filled in:
            // SetPlayerRow writes into controls that must already exist. Whether the viewer is a
            // spectator is settled before that. Later calls of Show move the reveal on by the
            // clock.
            dlg.Show();
            dlg.SetRowCount(1);
            dlg.SetPlayerRow(row, 0);
            // The row lets go of the pet before the reveal runs, yet the bar below still starts
            // from its 102. SetPlayerRow has therefore already taken what the reveal needs, and
            // the row may change afterwards.
            row.record.shownPet = nullptr;
            EXPECT_EQ(text("G1"), "120");
            EXPECT_EQ(text("G2"), "35");
            // The total is the sum of the two amounts above it, 120 + 35.
            EXPECT_EQ(text("G"), "155");
            auto* cookies = dynamic_cast<Ctl2D::CCtlNumLabel*>(ui.FindControl("CookyNum"));
            auto* mood = dynamic_cast<Ctl2D::CCtlNumLabel*>(ui.FindControl("PetMood"));
            ASSERT_NE(cookies, nullptr) << "a number label";
            ASSERT_NE(mood, nullptr) << "a number label";
            EXPECT_EQ(cookies->m_value, 7);
            EXPECT_EQ(mood->m_value, 3);
            EXPECT_EQ(text("nick1"), "Wolfy") << "the pet layout names the pet";
            EXPECT_TRUE(ui.FindControl("PetMood")->IsVisible());
            // Each turn is a 10 ms frame. The loop stops at phase 3 or later, and the limit of 200
            // turns, 2 seconds in all, keeps a reveal that stands still from hanging the test.
            // Without a gain the reveal steps over phase 3, so the loop ends at 4.
            for (int i = 0; i < 200 && dlg.RevealPhase() < 3; ++i) {
                clock->time += 10;
                dlg.Show();
            }
            EXPECT_EQ(dlg.RevealPhase(), c.phaseAfter) << c.gained << int(c.levelUp);
            auto* bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(ui.FindControl("pro_exp"));
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->m_pos, c.bar) << c.gained << int(c.levelUp);
            // On a level-up the label is empty, not "+0 EXP". The "?" of a missing label would
            // fail here.
            EXPECT_EQ(text("petexp_num"), c.label);
            EXPECT_FALSE(ui.FindControl("exp")->IsVisible()) << "the pet layout counts no own exp";
        }
    }
    CArcFile::EndArc();
    ClearCurrentArc();
}

} // namespace

#include "system/ClientConfig.h"

namespace {

// The screen's start by mode, sub-mode, ShowTime and the lane option: the moves of the
// tilt view, the level test and centred lanes, the life panel's and item timers'
// visibility and the pet preview's place; and the local pet's block chance.
TEST(PlayScreen, TheModesMoveAndHideTheirPanels) {
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    {
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        CClientConfig config;
        CRoomMgr room;
        room.ownPlace = 0;
        // The lane option moves the life panel by 243 only in the plain mode; with mode 5,
        // ShowTime or a sub-mode it stays put. The pet's preview goes to 0 with centred lanes, but
        // ShowTime keeps it at 270 although the option is set.
        const struct {
            uint32_t mode;
            uint8_t subMode, showTime, lanes;
            float hpDx, attrDx, lookersDx, musicDy;
            bool hpNormal, myHp, timeBack;
            float petX;
        } cases[] = {
            {0, 0, 0, 0, 0, 0, 0, 0, true, true, false, 270},
            {0, 0, 0, 1, 243, 0, 0, 0, true, true, false, 0},
            {5, 0, 0, 1, 0, 0, 0, 0, true, false, false, 0},
            {0, 0, 1, 1, 0, 0, 0, 0, true, false, false, 270},
            {0, 1, 0, 1, 0, 420, play::kLeanLookersMove[0], 0, true, true, true, 0},
            {0, 3, 0, 0, 0, -192, 0, -30, false, true, false, 0},
            {0, 4, 0, 1, 0, 0, 0, 0, false, true, false, 0},
        };
        // A missing control reads as a place far off the screen, so no null pointer is followed.
        const auto at = [&](const char* name) {
            Ctl2D::CCtlBase* c = ui.FindControl(name);
            return c != nullptr ? std::pair<float, float>{c->m_x, c->m_y}
                                : std::pair<float, float>{-9999, -9999};
        };
        const auto shown = [&](const char* name) {
            Ctl2D::CCtlBase* c = ui.FindControl(name);
            return c != nullptr && c->IsVisible();
        };
        std::pair<float, float> hp0, attr0, look0, music0, pet0;
        {
            // The layout's own places.
            CStateGameplay plain;
            // Loaded while the room still has its default mode and sub-mode. The first row of the
            // table asks for no moves at all and so confirms this reference.
            plain.Load2DInterface();
            hp0 = at("WinMyHp");
            attr0 = at("MusicAttr");
            look0 = at("Playersandlookers");
            music0 = at("winmusicname");
            pet0 = at("PetShow");
            plain.Leave();
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " sub-mode " << int(c.subMode)
                                            << " ShowTime " << int(c.showTime) << " lanes "
                                            << int(c.lanes));
            room.mode = c.mode;
            room.subMode = c.subMode;
            room.showTime = c.showTime;
            // The room's words and the option are set before the screen is constructed, so that
            // building and loading both see the row's values.
            config.SetNotesPadPos(c.lanes);
            CStateGameplay play;
            play.Load2DInterface();
            EXPECT_EQ(at("WinMyHp").first, hp0.first + c.hpDx);
            EXPECT_EQ(at("MusicAttr").first, attr0.first + c.attrDx);
            EXPECT_EQ(at("Playersandlookers").first, look0.first + c.lookersDx);
            EXPECT_EQ(at("winmusicname").second, music0.second + c.musicDy);
            if (c.subMode == 3) {
                // The song's lines stand off the MoveUp board (at 275, 339, its keys on row
                // 557 to the screen's foot, 250 wide), where the notes would hide them.
                Ctl2D::CCtlBase* lines = ui.FindControl("winmusicname");
                ASSERT_NE(lines, nullptr);
                // The rectangle starts in the control's own coordinates, and RectToScreen turns it
                // into screen coordinates. Comparing m_x and m_y directly would leave out the
                // parents' places.
                RECT r{0, 0, lines->Width(), lines->Height()};
                lines->RectToScreen(&r);
                // The board spans 275 to 525, so the lines may end left of it, start right of it
                // or end above row 339. There is no case for below it, because the board reaches
                // the foot of the screen.
                EXPECT_TRUE(r.left >= 525 || r.right <= 275 || r.bottom <= 339)
                    << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom
                    << ") on the MoveUp board";
            }
            EXPECT_EQ(shown("WinHpNormal"), c.hpNormal);
            EXPECT_EQ(shown("WinMyHp"), c.myHp);
            EXPECT_EQ(shown("TimeBack1"), c.timeBack);
            // The item timers and their tilt-view counterparts replace each other, so exactly one
            // of the two is visible in each row.
            EXPECT_EQ(shown("ItemTimer1"), !c.timeBack);
            EXPECT_EQ(at("PetShow").first, c.petX);
            // Only two sub-modes lift the preview, 3 by 30 and 4 by 450. Screen rows grow
            // downwards, so the lift is subtracted.
            const float up = c.subMode == 3 ? 30 : c.subMode == 4 ? 450 : 0;
            EXPECT_EQ(at("PetShow").second, pet0.second - up);
            for (const char* hidden : {"WinMyEnergy", "WinMyEnergyLean", "ItemBattle", "winitem",
                                       "PetCooky", "MoveUpSpace", "WinMoveUpLogo", "DrumSpace",
                                       "getitem315", "PKFlag4"}) {
                EXPECT_FALSE(shown(hidden)) << hidden;
            }
            EXPECT_TRUE(shown("PetCookyNum1"));
            // The same -1 that BlockChance returns for a pet that blocks nothing, so a player
            // without a pet needs no case of its own.
            EXPECT_EQ(play.blockChance, -1) << "no pet";
            play.Leave();
        }
    }
    CArcFile::EndArc();
    ClearCurrentArc();
}

} // namespace

namespace {

// The level test's rows: "good" and the hit count from the further counts, full marks
// only for a ranked row without bad, miss or further misses; ShowTime rows show the bonus.
TEST(PlayScreen, LevelTestAndShowTimeRows) {
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    {
        CKernel kernel(new test::FakeNormalTimer, new test::FakeLocalTime,
                       new test::FakeNetHandler);
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        CRoomMgr room;
        room.ownPlace = 0;
        const auto text = [&](const char* name) {
            auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(ui.FindControl(name));
            return label != nullptr ? std::string(label->GetText()) : std::string("?");
        };
        const auto shown = [&](const char* name) {
            Ctl2D::CCtlBase* c = ui.FindControl(name);
            return c != nullptr && c->IsVisible();
        };
        {
            room.subMode = 3;
            CStatisticDlg dlg(0, 0, 0);
            dlg.Show();
            // The two rows differ in what costs the full marks: the first has only good hits, the
            // second has entries 3 and 4 of the further counts, whose sum 2 + 3 is the hit count
            // shown.
            ResultRow clean, missed;
            clean.rank = 1;
            clean.moveUpCounts[0] = 9;
            missed.rank = 2;
            missed.place = 1;
            missed.moveUpCounts[3] = 2;
            missed.moveUpCounts[4] = 3;
            dlg.SetPlayerRow(clean, 0);
            dlg.SetPlayerRow(missed, 1);
            EXPECT_EQ(text("good1"), "9");
            EXPECT_TRUE(shown("AllCombo1"));
            // With nothing missed the hit label stays hidden instead of showing a 0.
            EXPECT_FALSE(shown("hit1"));
            EXPECT_EQ(text("hit2"), "5");
            EXPECT_TRUE(shown("hit2"));
            EXPECT_FALSE(shown("AllCombo2"));
            EXPECT_FALSE(shown("level2")) << "no grade picture";
        }
        {
            // The sub-mode goes back to 0 so that the rows are built as ordinary ones, with
            // ShowTime as the only difference.
            room.subMode = 0;
            room.showTime = 1;
            CStatisticDlg dlg(0, 0, 0);
            dlg.Show();
            // Loading the layout alone must not show the bonus; it appears only once a row has
            // been filled in.
            EXPECT_FALSE(shown("bonus1"));
            ResultRow row;
            row.rank = 1;
            row.showTimeBonus = 340;
            dlg.SetPlayerRow(row, 0);
            EXPECT_TRUE(shown("bonus1"));
            EXPECT_EQ(text("bonus1"), "340");
        }
    }
    CArcFile::EndArc();
    ClearCurrentArc();
}


// The countdown makes the energy gauge: ShowTime's in the normal view shown with its panel,
// MoveUp's hidden when the logo goes; in play MoveUp's follows the note engine's page, with
// the Space hint for the first measures. The item panel's views show one place at a time
// and go when their clip has ended.
TEST(PlayScreen, TheEnergyGaugesAndTheItemViews) {
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    {
        CKernel kernel(new test::FakeNormalTimer, new test::FakeLocalTime,
                       new test::FakeNetHandler);
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        CRoomMgr room;
        room.ownPlace = 0;
        const auto shown = [&](const char* name) {
            Ctl2D::CCtlBase* c = ui.FindControl(name);
            return c != nullptr && c->IsVisible();
        };
        {
            room.showTime = 1;
            CStateGameplay play;
            play.Load2DInterface();
            // No match is started here, so the thresholds of the gauge are given by hand, in
            // rising order, before the step that makes it.
            play.gaugeLevelValues[0] = 100;
            play.gaugeLevelValues[1] = 200;
            play.gaugeLevelValues[2] = 300;
            // The steps take the time since the countdown began. 700 is still too early and 800 is
            // the first moment that makes the gauge.
            play.StepShowTimeIntro(700);
            EXPECT_EQ(play.energyGauge, nullptr);
            play.StepShowTimeIntro(800);
            ASSERT_NE(play.energyGauge, nullptr);
            EXPECT_TRUE(play.energyGauge->m_shown);
            EXPECT_TRUE(shown("WinMyEnergy"));
            EXPECT_EQ(play.gaugeIntroStep, 1);
            EXPECT_NE(play.gaugeIntroClock, 0u);
            play.Leave();
            // The gauge belongs to the screen: Leave destroys it and clears the pointer, so
            // nothing may hold on to it across a Leave.
            EXPECT_EQ(play.energyGauge, nullptr);
        }
        {
            room.showTime = 0;
            room.subMode = 3;
            CStateGameplay play;
            play.Load2DInterface();
            play.StepMoveUpIntro(0);
            play.StepMoveUpIntro(4999);
            EXPECT_EQ(play.energyGauge, nullptr);
            // 4999 against 5000 fixes the limit to the millisecond. The gauge is made in the same
            // step that takes the logo away.
            play.StepMoveUpIntro(5000);
            ASSERT_NE(play.energyGauge, nullptr);
            EXPECT_FALSE(play.energyGauge->m_shown) << "made hidden";
            EXPECT_FALSE(shown("WinMoveUpLogo"));
            // The controller becomes the screen's own and is not deleted here. Create can fail, so
            // its result is checked before the note engine is asked for.
            play.noteController = (new CNoteController)->Create();
            ASSERT_NE(play.noteController, nullptr);
            CNewNote* note = play.noteController->GetNote();
            ASSERT_NE(note, nullptr);
            struct Case {
                uint32_t page;
                int32_t reports;
                bool gauge, hint;
            };
            // Page 1 shows the gauge. The hint comes with it only while fewer than five measures
            // have been reported: 4 still shows it, 5 no longer does. Page 0 hides both, even with
            // no measure reported yet.
            for (const Case& c : {Case{1, 0, true, true}, Case{1, 4, true, true},
                                  Case{1, 5, true, false}, Case{0, 0, false, false}}) {
                note->m_moveUpPage = c.page;
                play.measureReports = c.reports;
                play.StepMoveUpGauge();
                EXPECT_EQ(play.energyGauge->m_shown, c.gauge) << c.page << " " << c.reports;
                EXPECT_EQ(shown("MoveUpSpace"), c.hint) << c.page << " " << c.reports;
            }
            play.Leave();
        }
        {
            room.subMode = 0;
            room.mode = 5;
            CPlayerInfo records[2];
            records[1].sex = 1;
            room.places[0] = &records[0];
            room.places[1] = &records[1];
            CStateGameplay play;
            play.Load2DInterface();
            CSkeleton* skeleton = new CSkeleton;
            CAvatar* model = CAvatar::Create(skeleton);
            // The test gives up its own reference once the model is made. The model goes on being
            // used below, so it has to hold a reference of its own to the skeleton.
            skeleton->Release();
            ASSERT_NE(model, nullptr);
            ASSERT_NE(play.ItemPortrait(1), nullptr);
            play.ItemPortrait(1)->SetModel(model, true);
            // The view of place 0 is turned on first, so that the next call has something to hide
            // and the check that only one view shows means something.
            play.ItemPortrait(0)->SetVisible(true);
            play.ShowItemPortrait(1, 13);
            EXPECT_FALSE(shown("avttarget0"));
            EXPECT_TRUE(shown("avttarget1")) << "the view of the place";
            EXPECT_TRUE(shown("itemavtar"));
            // No clip plays here: the view goes at the next step, and the panel with it.
            play.StepItemPortraits();
            EXPECT_FALSE(shown("avttarget1"));
            EXPECT_FALSE(shown("itemavtar"));
            // Six places have a view, 0 to 5. Asking for one past them gives null, which callers
            // have to check.
            EXPECT_EQ(play.ItemPortrait(6), nullptr);
            play.Leave();
            // The records end with this block while the room lives on, so its pointers to them are
            // cleared here.
            room.places[0] = room.places[1] = nullptr;
        }
    }
    CArcFile::EndArc();
    ClearCurrentArc();
}
} // namespace

namespace {

// The item battle's countdown banner and stars come one a frame when their time has come;
// the chained effects then follow each other (each star's second and third scale
// alternate), a slot's get-item flash ends by hiding its marks, and the lean ShowTime
// light turns through its three steps.
TEST(PlayScreen, TheIntroAndTheChainedEffectsFollowEachOther) {
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    {
        // Two clocks are kept apart on purpose: the server's time decides whether the intro is
        // still on, the frame clock moves the pictures.
        auto* clock = new test::FakeLocalTime;
        auto* server = new test::FakeNormalTimer;
        CKernel kernel(server, clock, new test::FakeNetHandler);
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        CRoomMgr room;
        room.ownPlace = 0;
        const auto shown = [&](const char* name) {
            Ctl2D::CCtlBase* c = ui.FindControl(name);
            return c != nullptr && c->IsVisible();
        };
        // A missing effect is reported as a failure here but still returned as null, so the two
        // helpers below check for it and the test can go on.
        const auto effect = [&](const std::string& name) {
            auto* e = dynamic_cast<Ctl2D::CEftBase*>(ui.FindEffect(name.c_str()));
            EXPECT_NE(e, nullptr) << name;
            return e;
        };
        const auto running = [&](const std::string& name) {
            Ctl2D::CEftBase* e = effect(name);
            return e != nullptr && !e->IsStopped();
        };
        const auto stop = [&](const std::string& name) {
            if (Ctl2D::CEftBase* e = effect(name)) {
                e->SetStopped(true);
            }
        };
        {
            room.mode = 5;
            CStateGameplay play;
            play.Load2DInterface();
            const std::vector<std::string> chain = {
                "TransItemBattle1", "CirItem2",        "CirItem3",        "ScaleItem1",
                "ScaleItem2",       "CirItem1",        "ScaleItem3",      "ScaleItem4",
                "ScaleItemStar3",   "ScaleItemStar13", "ScaleItemStar23", "ScaleGetItem2"};
            // Loading the layout may leave effects running. They are all stopped first, so one
            // found running later was started by the step under test.
            for (const std::string& name : chain) {
                stop(name);
            }
            // Before its time nothing; then one element a frame, in order.
            play.StepItemBattleIntro(0);
            EXPECT_TRUE(shown("ItemBattle1"));
            EXPECT_TRUE(running("TransItemBattle1"));
            EXPECT_TRUE(running("CirItem2"));
            play.StepItemBattleIntro(1000);
            EXPECT_FALSE(shown("ItemBattle2"));
            // At 2200 the time of several elements has come, but one call brings only the first of
            // them. The next three calls use the same time and still bring more, so it is the
            // number of calls that paces the intro.
            play.StepItemBattleIntro(2200); // the banner's second part, one element only
            EXPECT_TRUE(shown("ItemBattle2"));
            EXPECT_FALSE(shown("ItemBattle3"));
            for (int frame = 0; frame < 3; ++frame) {
                play.StepItemBattleIntro(2200);
            }
            EXPECT_TRUE(shown("ItemBattle3"));
            EXPECT_TRUE(running("CirItem1"));
            EXPECT_TRUE(shown("ItemStar2"));
            EXPECT_FALSE(shown("ItemStar3")) << "one element a frame";

            // Within 5 s of the start the chains run: the start is a server time, the frame
            // clock has a base of its own.
            clock->time = 713000;
            play.startTime = 90000;
            server->now = 93000;
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("ScaleItem2")));
            EXPECT_TRUE(running("ScaleItem3"));
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("ScaleItem3")));
            EXPECT_TRUE(running("ScaleItem4"));
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("ScaleItemStar3")));
            EXPECT_TRUE(running("ScaleItemStar13"));
            EXPECT_FALSE(running("ScaleItemStar23"));
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("ScaleItemStar13")));
            EXPECT_TRUE(running("ScaleItemStar23"));
            // This effect is still running from the step before. Without stopping it the check
            // below would pass even if nothing started it again.
            stop("ScaleItemStar13");
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("ScaleItemStar23")));
            EXPECT_TRUE(running("ScaleItemStar13")) << "the second and third alternate";
            // The end of the banner's second part takes the whole banner panel away, not just that
            // part.
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("TransItemBattle2")));
            EXPECT_FALSE(shown("ItemBattle"));
            // Later the intro's chains stop; the get-item flash still ends its slot's marks.
            server->now = 95001;
            clock->time = 12000;
            // Left running by the alternation above; it is stopped so that the check shows whether
            // the late call starts it.
            stop("ScaleItemStar23");
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("ScaleItemStar13")));
            EXPECT_FALSE(running("ScaleItemStar23"));
            // Made visible by hand, because no item was received here and the flash needs a mark
            // to hide.
            ui.FindControl("getitem27")->SetVisible(true);
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("AlphaGetItem2")));
            EXPECT_FALSE(running("AlphaGetItem2"));
            // It is the end of the scaling that hides the slot's marks. This works after the 5
            // seconds too, since items are received throughout the song.
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("ScaleGetItem2")));
            EXPECT_FALSE(shown("getitem27"));
            play.Leave();
        }
        {
            room.mode = 0;
            room.showTime = 1;
            room.subMode = 1;
            CStateGameplay play;
            play.Load2DInterface();
            for (const char* name : {"CirShowTimeLean1", "CirShowTimeLean2", "CirShowTimeLean3"}) {
                stop(name);
            }
            // The energy panel 800 ms into the countdown, the score moved aside.
            const float scoreX = ui.FindControl("ShowTimeScore")->m_x;
            play.StepShowTimeIntro(700);
            EXPECT_FALSE(shown("WinMyEnergyLean"));
            play.StepShowTimeIntro(800);
            // A second call after the panel is shown. If the move were repeated on each frame, the
            // score would stand 500 to the left instead of 250.
            play.StepShowTimeIntro(900);
            EXPECT_TRUE(shown("WinMyEnergyLean"));
            EXPECT_TRUE(shown("ShowTimeScore"));
            EXPECT_EQ(ui.FindControl("ShowTimeScore")->m_x, scoreX - 250) << "moved once";
            // The light starts turning when the panel has slid in, and each step is started by the
            // end of the one before. Breaking one link would stop all that follow it.
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("TransShowTimeLean2")));
            EXPECT_TRUE(running("CirShowTimeLean1"));
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("CirShowTimeLean1")));
            EXPECT_TRUE(running("CirShowTimeLean2"));
            play.OnEffectEnd(reinterpret_cast<uintptr_t>(effect("CirShowTimeLean2")));
            EXPECT_TRUE(running("CirShowTimeLean3"));
            play.Leave();
        }
    }
    CArcFile::EndArc();
    ClearCurrentArc();
}

} // namespace

#include "2DControl/CtlNumLabel.h"
#include "state/play/ScoreFollow.h"
#include "tests/support/Mouse.h"

namespace {

// The sample archive, a fake frame clock and the interface, for the screen and the results.
struct SampleScreen {
    // The order matters: the archive is open before anything loads from it, and the kernel with
    // its clock is there before the interface. The clock starts at 70000, so a time of 0 cannot be
    // mistaken for a real one.
    SampleScreen() {
        std::string archive = ZOR_BINARY_DIR;
        archive += "/sample/Datas";
        CArcFile::StartArc(archive.c_str());
        clock = new test::FakeLocalTime;
        clock->time = 70000;
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, clock,
                                           new test::FakeNetHandler);
        pictures = std::make_unique<CUIPicMgr>();
        ui = std::make_unique<CZorUIMgr>();
        ui->Initialize();
    }
    // The members are reset by hand, last made first. Left to themselves they would be destroyed
    // only after this body, when the archive is already closed.
    ~SampleScreen() {
        ui.reset();
        pictures.reset();
        kernel.reset();
        CArcFile::EndArc();
        ClearCurrentArc();
    }
    // Frames of 50 ms for the given time.
    void Run(uint32_t ms) {
        // The time is rounded up to whole frames: 1100 ms make 22 frames, and 120 ms would make 3.
        // Only the interface is updated, so a dialog that moves on through Show needs its own
        // calls.
        for (uint32_t t = 0; t < ms; t += 50) {
            clock->time += 50;
            ui->Update();
        }
    }
    // Only a way to set the time: the kernel was given this same object, and the fixture does not
    // delete it.
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CZorUIMgr> ui;
};

// The own score counts up to what the server's 4015 says in every mode of the normal
// screen; a team game's song panel shows its first round's song; a press on the chat
// window gives the chat lists the wheel.
TEST(PlayScreen, TheOwnScoreTheTeamSongAndTheChatWheel) {
    SampleScreen s;
    CSongMgr songs;
    std::vector<SongRecord> list(2);
    for (int i = 0; i < 2; ++i) {
        list[i].SetFileName(i == 0 ? "vktm0001.vkm" : "vktm0002.vkm");
        list[i].SetSongName(i == 0 ? "First" : "Second");
        list[i].SetSongId(static_cast<uint32_t>(i + 1));
        list[i].SetDevice(1);
    }
    const std::vector<uint8_t> bytes = chartmaker::BuildSongList(list);
    songs.LoadSongListFromMemory(bytes.data(), bytes.size());
    CPlayerInfo me;
    CRoomMgr room;
    room.places[0] = &me;
    room.ownPlace = 2;
    room.deviceList = 1;
    room.songId = 0;
    // The first round's song, again as a position in the list: 1 is the second record, while
    // songId 0 is the first. The two differ so that the label tells which one was read.
    room.songWords[0] = 1;
    const auto text = [&](const char* name) {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(s.ui->FindControl(name));
        return label != nullptr ? std::string(label->GetText()) : std::string("?");
    };
    for (uint8_t mode : {0, 1, 2, 5, 6}) {
        room.mode = mode;
        room.places[0] = &me; // the state's leaving empties the places
        room.ownPlace = 2;
        CStateGameplay play;
        play.PreLoad();
        play.Load2DInterface();
        EXPECT_EQ(text("s_musicname"), mode == 1 ? "Second" : "First") << int(mode);
        // The team mode is checked for its song only and leaves early. Leave is still called, so
        // that the next mode starts from empty layers.
        if (mode == 1) {
            play.Leave();
            continue;
        }
        play::PlaceScore score;
        // The place must equal the room's ownPlace, or the score would belong to another player's
        // row and not to the own counter.
        score.place = 2;
        score.score = 1234;
        CMsg msg = play::PlaceScoreMsg(score, false, 0);
        play.OnNetMessage(msg);
        // Long enough for the count to end; right after the message the label may still be on its
        // way to 1234.
        s.Run(1100);
        auto* mine = dynamic_cast<Ctl2D::CCtlNumLabel*>(s.ui->FindControl("myscore"));
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->m_value, 1234) << int(mode);

        Ctl2D::CCtlBase* window = s.ui->FindControl("winchat");
        ASSERT_NE(window, nullptr);
        // The wheel's window is kept in a static, shared by all screens, so it is checked before
        // the click that it is not already this one.
        EXPECT_NE(Ctl2D::CCtlStatic::WheelWindow(), window);
        test::ClickAt(*s.ui, *window, 2, 60); // on its border, beside the lists
        EXPECT_EQ(Ctl2D::CCtlStatic::WheelWindow(), window) << int(mode);
        play.Leave();
    }
}

// A levelled-up row: off the match server its rank gives way to the level-up mark, on it
// the rank stays; the own experience counts up; the heart shows in couple rooms only;
// "继续" cannot be pressed.
TEST(PlayScreen, ResultsOfALevelledUpPlayerOnBothServers) {
    SampleScreen s;
    CPlayerInfo me;
    CRoomMgr room;
    room.places[0] = &me;
    room.ownPlace = 0;
    const struct {
        uint8_t server;
        uint8_t mode;
    } cases[] = {{0, 0}, {0, 2}, {5, 0}};
    for (const auto& c : cases) {
        room.currentServer = c.server;
        room.mode = c.mode;
        CStatisticDlg dlg(c.mode, 0, 0);
        dlg.SetSpectator(false);
        dlg.Show();
        ResultRow row;
        row.place = 0;
        row.rank = 1;
        row.levelGained = 1;
        row.experience = 250;
        // The own experience shows 250 alone, and the total adds these 50 to make 300.
        row.tailValue = 50;
        dlg.SetRowCount(1);
        dlg.SetPlayerRow(row, 0);
        const bool match = c.server == 5;
        EXPECT_EQ(s.ui->FindControl("rank1")->IsVisible(), match) << int(c.server);
        Ctl2D::CCtlBase* levelUp = s.ui->FindControl("levelup1");
        EXPECT_EQ(levelUp != nullptr && levelUp->IsVisible(), !match) << int(c.server);
        EXPECT_EQ(s.ui->FindControl("statis_heart")->IsVisible(), c.mode == 2) << int(c.mode);
        EXPECT_TRUE(s.ui->FindControl("continute")->IsDisabled());

        auto* exp = dynamic_cast<Ctl2D::CCtlNumLabel*>(s.ui->FindControl("exp"));
        auto* all = dynamic_cast<Ctl2D::CCtlNumLabel*>(s.ui->FindControl("expall"));
        ASSERT_NE(exp, nullptr);
        ASSERT_NE(all, nullptr);
        // Both calls are needed in each turn: dlg.Show moves the reveal on until it shows the
        // number, and the interface's Update moves the controls themselves. The limit of 200 turns
        // ends the wait if the number never appears.
        for (int i = 0; i < 200 && !exp->IsVisible(); ++i) {
            s.clock->time += 10;
            dlg.Show();
            s.ui->Update();
        }
        ASSERT_TRUE(exp->IsVisible());
        // From here the dialog is no longer called, so the counting is done by the label alone.
        // After 100 ms it must be strictly between 0 and 250, which a number set at once would
        // fail, and after another second it is full.
        s.Run(100);
        EXPECT_GT(exp->m_value, 0) << "counting";
        EXPECT_LT(exp->m_value, 250) << "counting";
        s.Run(1000);
        EXPECT_EQ(exp->m_value, 250);
        EXPECT_EQ(all->m_value, 300);
    }
}

// Where a control stands on the screen, its parents' places added.
RECT OnScreen(CZorUIMgr& ui, const std::string& name) {
    // For a name that is not found, the rectangle is empty and far off the screen. A panel then
    // fails the check against the screen's edges, while a scoreboard name that a screen lacks
    // counts as apart from everything.
    RECT r{-9999, -9999, -9999, -9999};
    if (Ctl2D::CCtlBase* c = ui.FindControl(name.c_str())) {
        r = {0, 0, c->Width(), c->Height()};
        c->RectToScreen(&r);
    }
    return r;
}

bool Apart(const RECT& a, const RECT& b) {
    // Touching edges count as apart, because right and bottom lie just outside a rectangle: one
    // ending at 275 and one starting at 275 share no pixel.
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

// The lean view as a player picks it (the room's view option, which the playing screens
// take for their sub-mode), in a plain and in a team room of the play, match and stage
// screens: the chat entry with its buttons, the chat list, the spectators and the
// two portraits stand whole on the 800 x 600 screen, off the scoreboard's plate and
// rows, the own score's row and the team panel, and off each other.
TEST(PlayScreen, TheLeanViewKeepsItsPanelsOnTheScreenAndApart) {
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    {
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        CClientConfig config;
        config.SetLeanView(true);
        CRoomMgr room;
        room.ownPlace = 0;
        const char* const screens[] = {"play", "match", "stage"};
        for (int screen = 0; screen < 3; ++screen) {
            for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
                SCOPED_TRACE(testing::Message() << screens[screen] << " room mode " << int(mode));
                room.mode = mode;
                // Put back to 0 in each pass, since making the screen writes the lean view's 1
                // into it. Without this the check below would pass on the value left by the pass
                // before.
                room.subMode = 0;
                // The screens go with servers 0, 5 and 6; 4 + screen gives the last two.
                room.currentServer = static_cast<uint16_t>(screen == 0 ? 0 : 4 + screen);
                const std::unique_ptr<IState> state = roomtest::PlayScreenState(screen);
                EXPECT_EQ(room.subMode, 1) << "the option is the lean view";
                state->PreLoad();
                state->Load2DInterface();
                std::vector<std::string> panels = {"ChatEdit", "chatmode", "ChatSendButton",
                                                   "expression1", "ChatList", "Playersandlookers"};
                // Only the stage screen has the two portraits, so on the others they are not asked
                // for.
                if (screen == 2) {
                    panels.push_back("touxiangL");
                    panels.push_back("touxiangR");
                }
                std::vector<std::string> board = {"win2", "normalgame", "PKgame"};
                for (int row = 0; row < 6; ++row) {
                    board.push_back("nick" + std::to_string(row));
                    board.push_back("score" + std::to_string(row));
                }
                for (std::size_t i = 0; i < panels.size(); ++i) {
                    const RECT r = OnScreen(ui, panels[i]);
                    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 800 && r.bottom <= 600)
                        << panels[i] << " at " << r.left << "," << r.top << " to " << r.right
                        << "," << r.bottom;
                    for (const std::string& b : board) {
                        EXPECT_TRUE(Apart(r, OnScreen(ui, b))) << panels[i] << " over " << b;
                    }
                    // Starting at i + 1 compares each pair once and no panel with itself: six
                    // panels make 15 pairs, the stage screen's eight make 28.
                    for (std::size_t j = i + 1; j < panels.size(); ++j) {
                        EXPECT_TRUE(Apart(r, OnScreen(ui, panels[j])))
                            << panels[i] << " over " << panels[j];
                    }
                }
                // Leaves the layers empty for the next pass, which looks its controls up by the
                // same names in the same interface.
                state->Leave();
            }
        }
    }
    CArcFile::EndArc();
    ClearCurrentArc();
}

} // namespace
