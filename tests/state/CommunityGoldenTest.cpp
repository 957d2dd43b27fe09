// What a player sees of the community square with "myhouse" hovered: the scene through the
// square's camera and the six buildings (OpenGL device under Xvfb, every clock stopped).
#include <algorithm>
#include <cstdlib>

#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "character/StageScene.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/UserMgr.h"
#include "platform/gfx/D3d9.h"
#include "state/community/StateCommunity.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "tests/support/Golden.h"
#include "tests/support/SampleClient.h"
#include "tests/support/TempDir.h"

namespace commtest {
namespace {

// Brings up a sample client on the OpenGL device, creates the config, user, mail and bag managers,
// and runs a square through PreLoad and Initialize over them. Two frames with the house hovered
// then lead to a single screenshot, which goes to the golden check named "community". Without a
// display the test is skipped.
TEST(CommunityGolden, TheSquareWithMyHouseHovered) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    test::SampleClient client(true);
    ASSERT_TRUE(client.OpenGl()) << "expected the OpenGL device";
    auto config = std::make_unique<CClientConfig>();
    auto users = std::make_unique<CUserMgr>();
    auto mail = std::make_unique<CMailBox>();
    auto bag = std::make_unique<CItemBag>();
    {
        CPlayerInfo own;
        std::snprintf(own.name, sizeof own.name, "%s", "Mira");
        users->AddUser(&own, true, true);
    }
    // A fixed seed makes std::rand give the same sequence in each run, so the picture can be
    // compared.
    std::srand(1);
    {
        CStateCommunity state;
        state.PreLoad();
        state.Initialize();
        ASSERT_NE(state.Scene(), nullptr);
        // The light program's frame textures in the sample: six series, 34 client.pictures.
        std::size_t frames = 0;
        for (const std::vector<uint32_t>& series : state.Scene()->frames) {
            // A handle of 0 is left out, so the total is of textures present, not of slots.
            frames += static_cast<std::size_t>(std::count_if(
                series.begin(), series.end(), [](uint32_t h) { return h != 0; }));
        }
        EXPECT_EQ(frames, 34u);
        client.ui->StopFade();
        state.OnMyHouseHover(0, 0);
        for (int frame = 0; frame < 2; ++frame) {
            client.cameras->Update();
            state.MainStep();
            client.ui->Update();
            client.queue->UpdateTransforms();
        }
        test::ExpectGolden("community", client.Shot());
        // The square leaves and is destroyed at the end of this block while the managers still
        // exist; they are then reset in reverse order of creation.
        state.Leave();
    }
    bag.reset();
    mail.reset();
    users.reset();
    config.reset();
}

} // namespace
} // namespace commtest
