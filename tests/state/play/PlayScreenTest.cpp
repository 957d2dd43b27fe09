// The play layout of the sample, built as the loader builds it, on no device.
#include <gtest/gtest.h>

#include <string>

#include "2DControl/Control.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "state/play/StateGameplay.h"
#include "system/File.h"
#include "system/UIPicMgr.h"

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
