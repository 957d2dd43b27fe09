// The lobby of the sample's world as dancer1 finds it, against tests/golden/world-lobby.png:
// the world's answers as the lobby comes in (the own record with its level and worn
// clothes, the room list with the Sample Room, the channel's users, the friends, the bag,
// the partner's record for the pair in the own panel), taken by the models and the lobby as
// the game takes them, on the sample pack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "state/lobby/StateLobby.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "tests/state/LobbyGoldenParts.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/PreviewPixels.h"
#include "tests/support/SampleClient.h"
#include "tests/support/SampleWorld.h"
#include "tests/support/TempDir.h"
#include "tools/loopback/LoopbackWorld.h"

namespace {

TEST(SampleWorldLobbyGolden, Dancer1sLobby) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    world::World w;
    ASSERT_TRUE(test::LoadSampleWorld(w));
    test::ScopedTempDir dir;
    test::SampleClient scene(true);
    ASSERT_TRUE(scene.OpenGl()) << "expected the OpenGL device";
    const lobbygolden::DressTables dress;
    ASSERT_TRUE(dress.loaded);
    scene.motions->Load(); // as the game has them when the lobby comes in
    auto models = std::make_unique<lobbygolden::LobbyModels>();
    auto lobby = std::make_unique<CStateLobby>();
    lobby->PreLoad();
    lobby->Load2DInterface();
    lobby->Initialize();
    for (const CMsg& msg : world::LobbyVisit(w)) {
        lobbygolden::Route(*lobby, msg);
    }
    // The Sample Room, the road's next step, is on the page shown.
    bool sampleRoom = false;
    for (int row = 0; row < 6; ++row) {
        const std::string name = "roomname" + std::to_string(row);
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name.c_str()));
        ASSERT_NE(label, nullptr) << name;
        sampleRoom = sampleRoom || (label->IsVisible() && label->GetText() == "Sample Room");
    }
    EXPECT_TRUE(sampleRoom);
    // Mira is married: the own panel shows the pair, the couple's pose played a while
    // (half a second of frames), so that the two stand side by side.
    auto* show = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("AvatarShow"));
    ASSERT_NE(show, nullptr);
    ASSERT_NE(show->GetPairModel(), nullptr) << "Kai beside her";
    for (int frame = 0; frame < 10; ++frame) {
        scene.clock->time += 50;
        scene.clock->elapsed = 50;
        scene.ui->Update();
        scene.queue->UpdateTransforms();
    }
    scene.clock->elapsed = 0;
    // The figures are 3-D: compared as drawn pictures are, edges within a pixel.
    test::ExpectGolden("world-lobby", lobbygolden::Draw(scene));
    const std::vector<test::PreviewPixels> drawn =
        test::DrawnByPreviews({show}, [&scene] { return lobbygolden::Draw(scene); });
    EXPECT_TRUE(test::DrawsFigureFromHead(*show, drawn.front()));

    lobby->Leave();
    lobby.reset();
    models.reset();
}

} // namespace
