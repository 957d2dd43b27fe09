// What a player sees of the card machine once a pattern-0 game has stopped and the banners
// are up (OpenGL device under Xvfb, the sample archive, clocks stepped by the test only).
#include <cstdlib>

#include "ZorUIMgr.h"
#include "data/MailBox.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/gfx/D3d9.h"
#include "state/community/CardTables.h"
#include "state/community/GamingDlg.h"
#include "system/File.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/SampleClient.h"
#include "tests/support/TempDir.h"

namespace commtest {
namespace {

// A seed whose first rand() picks a pattern-0 entry of the first prize table.
unsigned PatternZeroSeed() {
    // Tries seeds 1, 2, 3 and so on, and ends only if the table holds a pattern-0 entry. The
    // search itself uses up a rand(), so the caller must seed again with the result.
    const auto& table = cards::PrizeTable(0);
    unsigned seed = 1;
    for (;; ++seed) {
        std::srand(seed);
        // The draw is the remainder by table size: with 100 entries, a first rand() of 1234 would
        // pick entry 34.
        if (table[static_cast<std::size_t>(std::rand()) % table.size()].pattern == 0) {
            return seed;
        }
    }
}

TEST(CardsGolden, APatternZeroGameStoppedWithTheBannersUp) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    test::SampleClient client(false);
    ASSERT_TRUE(client.OpenGl()) << "expected the OpenGL device";
    auto users = std::make_unique<CUserMgr>();
    auto mail = std::make_unique<CMailBox>();
    {
        CPlayerInfo own;
        std::snprintf(own.name, sizeof own.name, "%s", "Mira");
        own.yPoints = 3;
        users->AddUser(&own, true, true);
    }
    SetCurrentArc("Datas\\UI.bin");
    client.pictures->LoadPics("GamingDlg\\");
    {
        auto dlg = std::make_unique<CGamingDlg>();
        // One frame: all three clocks move by the same step before the dialog and the controls
        // run, so they agree on the time. Nothing else here moves the clocks, so the number of
        // calls fixes how far an animation gets.
        const auto frame = [&] {
            client.clock->time += CGamingDlg::kStepMs;
            client.clock->elapsed = CGamingDlg::kStepMs;
            client.stopped.ms += CGamingDlg::kStepMs;
            dlg->Show();
            client.ui->Update();
        };
        for (int i = 0; i < 10; ++i) {
            frame();
        }
        dlg->OnLeverPress();
        dlg->OnLeverRelease();
        for (int i = 0; i < 30; ++i) {
            frame();
        }
        // Seeded right before the reply, because any rand() in between would shift the draw. The
        // pattern check below confirms that the dialog drew the wanted entry.
        std::srand(PatternZeroSeed());
        CMsg reply;
        // The explicit integer types fix which overload writes each field, and so its width in the
        // message.
        reply.ID(3501) << int32_t{0} << uint32_t{1425} << "Ring" << uint8_t{0};
        dlg->OnNetMessage(reply);
        // The limit of 400 frames keeps a game that never stops from hanging the test; the
        // assertion after the loop then reports it.
        for (int i = 0; i < 400 && dlg->Running(); ++i) {
            frame();
        }
        ASSERT_FALSE(dlg->Running());
        ASSERT_EQ(dlg->Pattern(), 0);
        Ctl2D::CCtlBase* banner = g_pZorUIMgr->FindControl("BinGo-Left");
        ASSERT_NE(banner, nullptr);
        // The banner may come up some frames after the game stops, so it gets up to 100 more. The
        // picture is taken on the first frame that shows it.
        for (int i = 0; i < 100 && !banner->IsShown(); ++i) {
            frame();
        }
        ASSERT_TRUE(banner->IsShown());
        // The callback draws one complete scene. Clearing colour and depth first keeps earlier
        // frames out of the picture, and the drawing order puts the top screen over the rest.
        test::ExpectGolden("cards-prize", test::Shot(client.render->GetDevice(), [&client] {
                               EXPECT_TRUE(client.render->BeginScene());
                               client.render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                                                    0xFF000000, 1.0f, 0);
                               client.ui->RenderBackground();
                               client.ui->RenderLayers();
                               client.ui->RenderScreens();
                               client.ui->RenderTopScreen();
                               client.render->EndScene();
                           }));
        // Closed while the dialog still exists, as dlg is destroyed at the end of this block.
        client.ui->CloseMessageBox();
    }
    // The dialog is already gone, so the models it could use are released after it and before the
    // client.
    mail.reset();
    users.reset();
}

} // namespace
} // namespace commtest
