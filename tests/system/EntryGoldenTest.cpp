// The login screen, the server selection and the lesson choice as the player sees them,
// built by the states themselves on the sample pack, over the backgrounds the game shows
// under them: the login's with its effects, then the lobby's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/BGMgr.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "data/ServerList.h"
#include "platform/gfx/D3d9.h"
#include "state/lobby/StateLobbySel.h"
#include "state/lobby/StateLogin.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/Eft3DMgr.h"
#include "system/Kernel.h"
#include "system/Random.h"
#include "system/RenderSysD3D.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Golden.h"
#include "tests/support/GoldenWindow.h"
#include "tests/support/Keyboard.h"
#include "tests/support/Mouse.h"
#include "tests/support/PreviewPixels.h"
#include "tests/support/SampleClient.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TempDir.h"

namespace {

class EntryGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        // The background's effects draw their particles as in a process of their own,
        // whatever ran before.
        GameRandom() = NewGameRandom();
        std::srand(1);
        test::WriteWindowedConfig();
        config = std::make_unique<CClientConfig>();
        config->characterCreated = 1; // no new-player dialog over the list
        scene = std::make_unique<test::SampleClient>(true);
        ASSERT_TRUE(scene->OpenGl()) << "expected the OpenGL device";
        ASSERT_TRUE(test::LoadSampleDressTables()); // as the game loads them at start
        effects = std::make_unique<CEft3DMgr>();
        effects->Load();
        background = std::make_unique<CBGMgr>();
    }
    void TearDown() override {
        test::ClearDressTables();
        background.reset();
        effects.reset();
        scene.reset();
        config.reset();
    }
    // Frames of the UI with the node clocks moving 20 ms each.
    void Settle(IState& state, int frames) {
        scene->clock->elapsed = 20;
        for (int i = 0; i < frames; ++i) {
            scene->clock->time += 20;
            scene->cameras->Update();
            background->Update();
            state.MainStep();
            scene->ui->Update();
            effects->Update();
        }
        scene->clock->elapsed = 0;
    }
    // The background the game shows under the state: the login's, or the one the login asks
    // for as it hands over to the selection (the connection is up by then).
    void ShowBackground(int type) {
        if (type == CBGMgr::kLogin) {
            background->ResetToLogin();
        } else {
            static_cast<test::FakeNetHandler*>(g_pKernel->GetNetHandler())->connected = true;
            background->SetType(type);
        }
        background->Update();
    }
    // One frame of the interface as the player sees it.
    test::Picture Frame() {
        test::SampleClient& client = *scene;
        CEft3DMgr& fx = *effects;
        return test::Shot(client.render->GetDevice(), [&client, &fx] {
            CRenderSysD3D& render = *client.render;
            EXPECT_TRUE(render.BeginScene());
            render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            client.ui->RenderBackground();
            client.cameras->ApplyViewProjection();
            render.SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
            render.SetAlphaTest(CMP_ALWAYS, 0);
            fx.Render(0);
            client.ui->RenderLayers();
            render.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            client.ui->RenderScreens();
            client.cameras->ApplyViewProjection();
            render.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            render.SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
            render.SetAlphaTest(CMP_ALWAYS, 0);
            fx.Render(2);
            client.ui->RenderFade();
            client.ui->RenderTopScreen();
            render.EndScene();
        });
    }
    // The lessons' dancers are 3-D: compared as drawn pictures are, edges within a pixel.
    void ExpectScreen(const char* golden) {
        test::ExpectGolden(golden, Frame());
    }
    // The selection with server 0 of 31 channels (every tenth busy) and servers 1 and 5.
    void OpenSelection(CStateLobbySel& sel) {
        ShowBackground(2);
        CStateLobbySel::ResetRemembered();
        sel.PreLoad();
        sel.Load2DInterface();
        sel.Initialize();
        CMsg names;
        names.ID(1019);
        for (const char* name : {"Sunrise", "Novice", "", "", "", "Match"}) {
            names << name;
        }
        for (int i = 6; i < 50; ++i) {
            names << "";
        }
        sel.OnNetMessage(names);
        CMsg list;
        list.ID(1003) << uint32_t{33} << uint8_t{0};
        for (uint16_t i = 0; i < 31; ++i) {
            list << uint16_t{0} << i << ("Channel " + std::to_string(i + 1)) << uint32_t{100}
                 << static_cast<uint32_t>(i % 10 == 0 ? 95 : i * 3) << uint32_t{0} << uint32_t{0};
        }
        list << uint16_t{1} << uint16_t{0} << "Novice 1" << uint32_t{100} << uint32_t{5}
             << uint32_t{0} << uint32_t{0};
        list << uint16_t{5} << uint16_t{0} << "Match 1" << uint32_t{100} << uint32_t{40}
             << uint32_t{0} << uint32_t{0};
        sel.OnNetMessage(list);
        Settle(sel, 40); // the panels slide in
    }

    test::ScopedTempDir dir;
    std::unique_ptr<CClientConfig> config;
    std::unique_ptr<test::SampleClient> scene;
    std::unique_ptr<CEft3DMgr> effects;
    std::unique_ptr<CBGMgr> background;
    CServerList servers;
    CRoomMgr room;
};

TEST_F(EntryGolden, TheLoginScreenWithAnAccountTypedAndRemembered) {
    test::KeyWindow keys; // before the login's edits
    ShowBackground(CBGMgr::kLogin);
    CStateLogin login;
    login.PreLoad();
    login.Load2DInterface();
    login.Initialize();
    scene->ui->FindControl("WebPos")->SetVisible(false); // a page drawn by another program
    Settle(login, 50);                                   // the background's effects a second on
    ASSERT_TRUE(test::TypeOver(*scene->ui, "UserName", "dancer1"));
    ASSERT_TRUE(test::TypeOver(*scene->ui, "Password", "step1234"));
    ASSERT_TRUE(test::Click(*scene->ui, "SaveID"));
    Settle(login, 3);
    ExpectScreen("entry-login");
}

TEST_F(EntryGolden, TheServerPageWithItsLoadBarsAndBusyMarkers) {
    CStateLobbySel sel;
    OpenSelection(sel);
    ExpectScreen("entry-servers");
}

TEST_F(EntryGolden, TheThirdPageOfThirtyOneChannels) {
    CStateLobbySel sel;
    OpenSelection(sel);
    sel.ShowChannelPage(3);
    Settle(sel, 2);
    ExpectScreen("entry-channels");
}

// The server's answer to NewerTeach at progress 2: lessons 0 and 1 passed, 2 open, 3 locked;
// each lesson's dancer stands in its preview, head included.
TEST_F(EntryGolden, TheLessonChoiceAtProgressTwo) {
    CStateLobbySel sel;
    OpenSelection(sel);
    CMsg progress;
    progress.ID(1012) << uint8_t{2};
    sel.OnNetMessage(progress);
    Settle(sel, 20); // the dialog's opening fade
    ExpectScreen("teaching-dlg");
    std::vector<Ctl2D::CCtlAvtShow*> dancers;
    for (int i = 0; i < 4; ++i) {
        auto* preview = dynamic_cast<Ctl2D::CCtlAvtShow*>(
            scene->ui->FindControl(("Avt" + std::to_string(i)).c_str()));
        ASSERT_NE(preview, nullptr) << i;
        dancers.push_back(preview);
    }
    const std::vector<test::PreviewPixels> drawn =
        test::DrawnByPreviews(dancers, [this] { return Frame(); });
    for (size_t i = 0; i < dancers.size(); ++i) {
        EXPECT_TRUE(test::DrawsFigureFromHead(*dancers[i], drawn[i])) << "lesson " << i;
    }
}

} // namespace
