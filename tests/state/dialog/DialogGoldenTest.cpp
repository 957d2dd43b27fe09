// What a player sees of the lobby dialogs: the pet dialog with a hungry carried pet at the
// bubble's 35th second on the head tab (read from the screen: the expiry word under the
// expired item only, the pet in its preview, the level's pips, the bubble's two lines
// inside it), and a married player's card with both avatars whole, head to feet and arm to
// arm, inside the preview over the couple background of their ring (OpenGL device under
// Xvfb, clocks stopped or stepped by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/ItemBag.h"
#include "data/UserMgr.h"
#include "state/dialog/PetInfoDlg.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/Skeleton.h"
#include "system/UIPicMgr.h"
#include "tests/state/dialog/DialogFixture.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/GoldenWindow.h"
#include "tests/support/PreviewPixels.h"
#include "tests/support/SampleClient.h"
#include "tests/support/TempDir.h"
#include "tools/loopback/WorldProfile.h"

namespace dlgtest {
namespace {

// A control's rectangle on the screen, as the layout places it.
RECT ScreenRect(const char* name) {
    Ctl2D::CCtlBase* c = g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr;
    if (c == nullptr) {
        ADD_FAILURE() << "no control " << name;
        return RECT{};
    }
    float x = 0, y = 0;
    c->LocalToScreen(&x, &y);
    const auto left = static_cast<int32_t>(x), top = static_cast<int32_t>(y);
    return RECT{left, top, left + c->Width(), top + c->Height()};
}

uint32_t Channel(uint32_t argb, int shift) {
    return (argb >> shift) & 0xFFu;
}

// Pixels of an area (clipped to the picture) that pass a test.
template <typename Test>
int CountPixels(const test::Picture& p, RECT r, Test test) {
    int n = 0;
    for (int32_t y = std::max<int32_t>(r.top, 0); y < std::min<int32_t>(r.bottom, static_cast<int32_t>(p.height)); ++y) {
        for (int32_t x = std::max<int32_t>(r.left, 0); x < std::min<int32_t>(r.right, static_cast<int32_t>(p.width)); ++x) {
            n += test(p.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y))) ? 1 : 0;
        }
    }
    return n;
}

bool Near(uint32_t argb, uint32_t rgb, uint32_t within) {
    for (int shift : {0, 8, 16}) {
        const uint32_t a = Channel(argb, shift), b = Channel(rgb, shift);
        if ((a > b ? a - b : b - a) > within) {
            return false;
        }
    }
    return true;
}

// White text on the dialog; black text in the bubble.
bool WhiteText(uint32_t argb) {
    return Channel(argb, 16) >= 220 && Channel(argb, 8) >= 220 && Channel(argb, 0) >= 220;
}
bool BlackText(uint32_t argb) {
    return Channel(argb, 16) < 12 && Channel(argb, 8) < 12 && Channel(argb, 0) < 12;
}

// The client's drawing on the sample pack, the local player "Mira"; each test shows one
// dialog frame by frame and compares what is drawn.
class DialogGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        client = std::make_unique<test::SampleClient>(true);
        ASSERT_TRUE(client->OpenGl()) << "expected the OpenGL device";
        config = std::make_unique<CClientConfig>();
        users = std::make_unique<CUserMgr>();
        bag = std::make_unique<CItemBag>();
        CPlayerInfo own;
        std::snprintf(own.name, sizeof own.name, "%s", "Mira");
        own.storageSlots[0] = 8; // head
        users->AddUser(&own, true, true);
        client->motions->Load();
        ASSERT_TRUE(test::LoadSampleDressTables()); // the pets' tables too, as the game loads them
        client->pictures->PreloadCommon();
    }
    void TearDown() override {
        test::ClearDressTables();
        bag.reset();
        users.reset();
        config.reset();
        client.reset();
    }
    void Frame(CDialogBase& dlg, uint32_t ms) {
        client->clock->time += ms;
        client->clock->elapsed = ms;
        client->stopped.ms += ms;
        dlg.Show();
        client->cameras->Update();
        client->ui->Update();
        client->queue->UpdateTransforms();
    }
    // The first frame and the opening effects.
    void Open(CDialogBase& dlg) {
        Frame(dlg, 16);
        for (int i = 0; i < 30; ++i) {
            Frame(dlg, 50);
        }
    }
    // The frame as it stands: a preview steps its motion by the frame's elapsed time at each
    // draw, and the shot draws the frame again to read it.
    test::Picture Shot() {
        client->clock->elapsed = 0;
        return client->Shot();
    }
    void Draw(const char* golden) { test::ExpectGolden(golden, Shot()); }

    test::ScopedTempDir dir;
    std::unique_ptr<test::SampleClient> client;
    std::unique_ptr<CClientConfig> config;
    std::unique_ptr<CUserMgr> users;
    std::unique_ptr<CItemBag> bag;
};

TEST_F(DialogGolden, AHungryCarriedPetAtTheBubblesThirtyFifthSecond) {
    CPlayerInfo* me = users->GetLocalPlayer();
    if (me->pets[0] == nullptr) {
        me->pets[0] = new CPetEntry;
    }
    me->pets[0]->petUid = 70002;
    me->pets[0]->fullness = 20; // hungry
    me->pets[0]->mood = 50;
    std::snprintf(me->pets[0]->petName, sizeof me->pets[0]->petName, "%s", "Tuft");
    me->ShowOwnPet(me->pets[0]);
    CPetInfoDlg dlg;
    Open(dlg);
    Bytes storage;
    storage.U32(2);
    storage.U16(1100).U32(1030002).U16(1).U8(0).Str("2027-05-01").U8(1).Str("Bell").U16(1);
    storage.U16(1101).U32(1030001).U16(1).U8(1).Str("2026-01-01").U8(1).Str("Cap").U16(1);
    CMsg items = MsgOf(11015, storage.b);
    items.Clear();
    dlg.OnNetMessage(items);
    Bytes pets;
    pets.U8(1).U32(70002).Str("Tuft").U32(1000000).U8(1).U8(12).U32(3100);
    pets.U16(20).U16(50).U16(40).U16(1100).U16(0).U16(0).U8(0).Str("2099-01-01");
    CMsg list = MsgOf(11011, pets.b);
    list.Clear();
    dlg.OnNetMessage(list);
    // To the bubble's 35th second, counted from the dialog's set-up.
    for (int i = 0; i < 70; ++i) {
        Frame(dlg, 500);
    }
    Frame(dlg, 100);
    const test::Picture screen = Shot();

    // Only the expired Cap's cell says "过期": not the unexpired Bell's, nor the empty ones.
    for (int cell = 1; cell <= 8; ++cell) {
        const std::string text = "ExpireText" + std::to_string(cell);
        const int white = CountPixels(screen, ScreenRect(text.c_str()), WhiteText);
        if (cell == 2) {
            EXPECT_GT(white, 20) << text;
        } else {
            EXPECT_EQ(white, 0) << text;
        }
    }
    // The carried pet stands in the preview: much of it is not the dialog's background.
    const RECT preview = ScreenRect("PetShow1");
    const RECT bubble = ScreenRect("Bubble");
    const uint32_t background = screen.At(static_cast<uint32_t>(preview.left + 10), 460);
    const int pet = CountPixels(screen, RECT{preview.left, std::max(preview.top, bubble.bottom), preview.right, preview.bottom},
                                [&](uint32_t c) { return !Near(c, background, 24); });
    EXPECT_GT(pet, 2000) << "the preview shows no pet";
    // Level 12: the first two pips of the second tier lit on the bar, the other eight dark.
    for (int pip = 1; pip <= 10; ++pip) {
        const std::string name = "lev" + std::to_string(pip);
        const RECT r = ScreenRect(name.c_str());
        const uint32_t middle = screen.At(static_cast<uint32_t>((r.left + r.right) / 2), static_cast<uint32_t>((r.top + r.bottom) / 2));
        EXPECT_EQ(Near(middle, 0x60E080, 40), pip <= 2) << name << std::hex << " " << middle;
    }
    // The hungry words stand on their two lines inside the bubble: no black text beside
    // it, and two rows of text within it.
    const RECT dialog = ScreenRect("PetInfo");
    EXPECT_EQ(CountPixels(screen, RECT{dialog.left, bubble.top, bubble.left, bubble.bottom}, BlackText), 0);
    EXPECT_EQ(CountPixels(screen, RECT{bubble.right, bubble.top, bubble.right + 60, bubble.bottom}, BlackText), 0);
    int lines = 0;
    bool inLine = false;
    for (int32_t y = bubble.top; y < bubble.bottom; ++y) {
        const bool ink = CountPixels(screen, RECT{bubble.left, y, bubble.right, y + 1}, BlackText) > 0;
        lines += ink && !inLine ? 1 : 0;
        inLine = ink;
    }
    EXPECT_EQ(lines, 2);
    test::ExpectGolden("dlg-pet", screen);
}

TEST_F(DialogGolden, AMarriedCardWithBothAvatarsOnTheFirstMedalPage) {
    CPlayerInformationDlg dlg("Kai");
    Open(dlg);
    world::Profile kai;
    kai.name = "Kai";
    kai.partner = "Mira";
    kai.couple = 2;
    kai.level = 30;
    kai.experience = 335000;
    kai.charm = 30;
    kai.mvp = 40;
    kai.wins = 90;
    kai.others = 5;
    kai.losses = 60;
    kai.perfect = 9000;
    kai.good = 4000;
    kai.bad = 300;
    kai.miss = 700;
    kai.danPoints = 500;
    kai.danGrade = 2;
    kai.medals = 0x3005;
    kai.luck = 999;
    kai.background = 200005;
    kai.device = 0;
    world::Profile mira;
    mira.name = "Mira";
    mira.sex = 0;
    mira.partner = "Kai";
    mira.couple = 2;
    mira.level = 27;
    mira.experience = 263700;
    CMsg first = world::ProfileInfo(kai, false);
    first.Clear();
    dlg.OnNetMessage(first);
    CMsg second = world::ProfileInfo(mira, false);
    second.Clear();
    dlg.OnNetMessage(second);
    for (int i = 0; i < 10; ++i) {
        Frame(dlg, 50);
    }
    Draw("dlg-profile-couple");
    // The picture's comparison skips the edges, and little figures are mostly edges: the
    // preview's drawn pixels and the figures' bones are read back instead. Its view is 128
    // units wide, centred on the origin; a bone's world place is a place in that view.
    auto* show = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("AvatarShow"));
    ASSERT_NE(show, nullptr);
    const std::vector<test::PreviewPixels> drawn =
        test::DrawnByPreviews({show}, [this] { return Shot(); });
    ASSERT_EQ(drawn.size(), 1u);
    const test::PreviewPixels& pixels = drawn[0];
    const RECT& view = show->GetDrawRect();
    const int32_t w = view.right - view.left;
    const int32_t h = view.bottom - view.top;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    float left = 0.0f;
    float top = 0.0f;
    show->LocalToScreen(&left, &top);
    const float right = left + static_cast<float>(w);
    const float bottom = top + static_cast<float>(h);
    const float unitsHigh = static_cast<float>(h * 128 / w);
    // Whole, head to feet and arm to arm: a figure an edge cuts is drawn up to that edge.
    EXPECT_EQ(pixels.CountIn(left, top, right, top + 1), 0) << "cut at the top";
    EXPECT_EQ(pixels.CountIn(left, bottom - 1, right, bottom), 0) << "cut at the bottom";
    EXPECT_EQ(pixels.CountIn(left, top, left + 1, bottom), 0) << "cut at the left";
    EXPECT_EQ(pixels.CountIn(right - 1, top, right, bottom), 0) << "cut at the right";
    const CAvatar* avatars[2] = {show->GetMainModel(), show->GetPairModel()};
    float headX[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(avatars[i], nullptr) << i;
        // Each figure's head, hands and feet stand inside the preview, drawn.
        for (const char* name :
             {"Bip01_Head", "Bip01_L_Hand", "Bip01_R_Hand", "Bip01_L_Foot", "Bip01_R_Foot"}) {
            SCOPED_TRACE(std::to_string(i) + " " + name);
            const Bone* bone = avatars[i]->FindBone(name);
            ASSERT_NE(bone, nullptr);
            const float x = left + (bone->world._41() / 128.0f + 0.5f) * static_cast<float>(w);
            const float y = top + (0.5f - bone->world._42() / unitsHigh) * static_cast<float>(h);
            EXPECT_TRUE(x > left + 1 && x < right - 1 && y > top + 1 && y < bottom - 1)
                << "at " << x << ", " << y;
            EXPECT_GT(pixels.CountIn(x - 3, y - 3, x + 3, y + 3), 0) << "at " << x << ", " << y;
        }
        headX[i] = avatars[i]->FindBone("Bip01_Head")->world._41();
    }
    EXPECT_GT(std::fabs(headX[0] - headX[1]), 10.0f) << "one avatar stands in the other";
}

} // namespace
} // namespace dlgtest
