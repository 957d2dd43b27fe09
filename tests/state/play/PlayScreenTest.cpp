// The play layout of the sample, built as the loader builds it, on no device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "note/SongRecord.h"
#include "state/play/Results.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/File.h"
#include "system/UIPicMgr.h"
#include "tools/chartmaker/ChartWriter.h"

namespace {

TEST(PlayScreen, BuildsForPlayersAndSpectatorsAndLeavesTheLayersEmpty) {
    // Appended in place: g++ 12 at -O3 wrongly warns (-Warray-bounds) on a temporary plus a
    // literal.
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    {
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        CRoomMgr room;
        for (uint8_t own : {uint8_t{0}, uint8_t{7}}) {
            room.ownPlace = own;
            CStateGameplay play;
            play.PreLoad();
            play.Load2DInterface();
            ASSERT_NE(ui.FindControl("nick5"), nullptr);
            Ctl2D::CCtlBase* audience = ui.FindControl("AudiLabel");
            ASSERT_NE(audience, nullptr);
            EXPECT_EQ(audience->IsVisible(), own >= 6) << int(own);
            EXPECT_FALSE(ui.FindControl("win2")->IsVisible());
            EXPECT_FALSE(ui.FindControl("PKgame")->IsVisible());
            EXPECT_NE(ui.GetLayer(3)->GetFirstChild(), nullptr); // a name-tag anchor
            play.Leave();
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
        song.SetLevel(1, 7);
        const std::vector<uint8_t> list = chartmaker::BuildSongList({song});
        songs.LoadSongListFromMemory(list.data(), list.size());
        CRoomMgr room;
        room.songId = 0;
        room.deviceList = 1;
        room.songLevel = 1;
        const struct {
            uint8_t speed;
            const char* shown;
        } speeds[] = {{2, "2.0"}, {8, "8.0"}, {9, "1.0"}, {255, "1.0"}};
        for (const auto& s : speeds) {
            room.roomKind = s.speed;
            CStatisticDlg dlg(0, 0, 0);
            dlg.Show(); // builds the layout
            const auto text = [&](const char* name) {
                auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(ui.FindControl(name));
                return label != nullptr ? std::string(label->GetText()) : std::string("?");
            };
            EXPECT_EQ(text("songname"), "Sample");
            EXPECT_EQ(text("songlevel"), "7");
            EXPECT_EQ(text("songspeed"), s.shown) << int(s.speed);
            ResultRow mat, keys;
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
