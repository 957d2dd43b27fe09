// The closing dances after a whole song of an item battle (OpenGL device under Xvfb, every
// clock exact): the clips at the plain speed, the pets back beside their players, the item
// displays gone and the alternate cameras over the dances until the results open.
#include <gtest/gtest.h>

#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/window/WindowSdl.h"
#include "state/play/StateGameplay.h"
#include "system/AnimPlayer.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "tests/support/Golden.h"
#include "tests/support/PlayPictures.h"

namespace {

CPetEntry g_closingPets[6];

TEST(ClosingDances, AnItemBattleEndsInPlainSpeedClipsWithPetsUnderTheAlternateCameras) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        room.mode = 5;
        for (int p = 0; p < 6; ++p) {
            g_closingPets[p] = CPetEntry{};
            g_closingPets[p].petKind = 1000000 + p;
            g_closingPets[p].petValue = 1000000 + p;
            room.places[p]->shownPet = &g_closingPets[p];
        }
    });
    ASSERT_TRUE(pictures.Ready());
    // The server's clock follows the frames.
    pictures.SetServe([](uint32_t, const std::vector<CMsg>&) { return std::vector<CMsg>{}; });
    ASSERT_NE(g_pClientConfig, nullptr);
    ASSERT_FALSE(g_pClientConfig->IsFixedView());
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    CStateGameplay* play = pictures.Play();
    Ctl2D::CCtlBase* timer = g_pZorUIMgr->FindControl("itemtimer");
    ASSERT_NE(timer, nullptr);
    timer->SetVisible(true);

    ASSERT_TRUE(pictures.RunUntil([&] { return play->resultStep == 5; }));
    EXPECT_FALSE(timer->IsVisible());
    EXPECT_TRUE(g_pCameraMgr->IsAlternateListActive()) << "the item cameras over the dances";
    for (const CDancer* d : play->dancers) {
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->GetAvatar()->GetAnimPlayer()->GetSpeed(), CAnimPlayer::kSpeed);
        ASSERT_NE(d->GetCompanion(), nullptr);
        EXPECT_NE(d->GetCompanion()->GetParent(), nullptr) << "the pet is back";
        EXPECT_NE(d->GetCompanion()->GetAnimPlayer()->GetMotion(), nullptr);
    }
    ASSERT_TRUE(pictures.RunUntil([&] { return play->resultsDialog != nullptr; }));
    EXPECT_FALSE(g_pCameraMgr->IsAlternateListActive());
}

} // namespace
