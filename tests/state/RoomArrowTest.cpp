// The own player's arrow in the room: drawn over the own character's head on the screen,
// and over it again after the character has walked; the family emblems beside the name tags
// walk with them (OpenGL device under Xvfb, the clocks stepped by the test).
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "character/RoomChar.h"
#include "data/ChatMgr.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "state/room/StateRoom.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/Keyboard.h"
#include "tests/support/OwnArrow.h"
#include "tests/support/SampleClient.h"
#include "tests/support/TempDir.h"

namespace roomtest {
namespace {

CMsg WalkEcho(uint8_t place, uint8_t direction, uint8_t action, const D3DXVECTOR3& at) {
    CMsg m;
    m.ID(4034) << place << direction << action;
    for (float v : {at.x, at.y, at.z}) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        m << bits;
    }
    m.Clear();
    return m;
}

// Where a place's emblem stands on the screen against its tag's point, and what it draws
// there: the pixels that change once it is hidden.
void ExpectEmblemBesideTag(Ctl2D::CCtlBase& emblem, float tagX, float tagY,
                           const std::function<test::Picture()>& draw) {
    const auto x = static_cast<int32_t>(tagX), y = static_cast<int32_t>(tagY);
    RECT r{0, 0, emblem.Width(), emblem.Height()};
    emblem.RectToScreen(&r);
    // The tag's point is rounded where the emblem is placed.
    EXPECT_NEAR(r.left, x - 50, 1);
    EXPECT_NEAR(r.top, y - 20, 1);
    EXPECT_NEAR(r.right, x - 30, 1);
    EXPECT_NEAR(r.bottom, y, 1);
    ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 800 && r.bottom <= 600);
    const test::Picture with = draw();
    emblem.SetVisible(false);
    const test::Picture without = draw();
    emblem.SetVisible(true);
    int changed = 0;
    for (int32_t py = r.top; py < r.bottom; ++py) {
        for (int32_t px = r.left; px < r.right; ++px) {
            const auto ux = static_cast<uint32_t>(px), uy = static_cast<uint32_t>(py);
            changed += (with.At(ux, uy) & 0xFFFFFF) != (without.At(ux, uy) & 0xFFFFFF);
        }
    }
    EXPECT_GT(changed, 100) << "of the emblem's 400 pixels";
}

// A room of three with the local player on place 4 beside the owner on 0 and a player on
// 2: only the own place's arrow shows, over the own head; the player walks right with the
// arrow key, the server echoing, the camera following him as the others pass by, and the
// arrow stands over the head where the walk ends. The own player belongs to a family: its emblem stands
// beside its tag, before and after the walk.
TEST(RoomArrow, StandsOverTheOwnPlayerAndWalksWithIt) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    test::SampleClient client(true);
    ASSERT_TRUE(client.OpenGl()) << "expected the OpenGL device";
    auto config = std::make_unique<CClientConfig>();
    auto room = std::make_unique<CRoomMgr>();
    auto users = std::make_unique<CUserMgr>();
    auto chat = std::make_unique<CChatMgr>();
    auto mail = std::make_unique<CMailBox>();
    auto bag = std::make_unique<CItemBag>();
    constexpr uint8_t kOwn = 4;
    {
        CPlayerInfo own;
        std::snprintf(own.name, sizeof own.name, "%s", "Mira");
        users->AddUser(&own, true, true);
    }
    room->roomNumber = 7;
    room->ownPlace = kOwn;
    room->masterPlace = 0;
    const struct {
        uint8_t place;
        const char* name;
        float x;
    } seated[] = {{kOwn, "Mira", -60.0f}, {0, "Kai", 0.0f}, {2, "Ivy", 50.0f}};
    for (const auto& s : seated) {
        CPlayerInfo rec;
        std::snprintf(rec.name, sizeof rec.name, "%s", s.name);
        CPlayerInfo* r =
            s.place == kOwn ? users->GetLocalPlayer() : users->AddUser(&rec, false, false);
        r->sex = static_cast<uint8_t>(s.place % 2);
        r->level = 10;
        r->roomNumber = 7;
        r->pose = 255;
        for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
            r->partIds[slot] = kEmptyItem;
            r->equippedItems[slot] = kEmptyItem;
        }
        r->FillDefaultParts();
        if (s.place == kOwn) {
            r->familyPost = 1;
            r->familyId = 2;
        }
        const float x = s.x, z = 20.0f;
        std::memcpy(&r->roomValues[0], &x, 4);
        std::memcpy(&r->roomValues[2], &z, 4);
        r->roomFlagB = 1;
        room->places[s.place] = r;
        room->placeStates[s.place] = CRoomMgr::kPlaceTaken;
    }
    client.motions->Load();
    ASSERT_TRUE(LoadDressTable());
    auto state = std::make_unique<CStateRoom>();
    state->PreLoad();
    state->Initialize();
    client.ui->StopFade();
    const auto frame = [&](uint32_t ms) {
        client.clock->time += ms;
        client.clock->elapsed = ms;
        client.stopped.ms += ms;
        client.cameras->Update();
        state->MainStep();
        client.ui->Update();
        client.queue->UpdateTransforms();
    };
    const auto draw = [&] {
        EXPECT_TRUE(client.DrawSceneFrame());
        return test::ReadFrame(client.render->GetDevice());
    };
    frame(50);
    frame(50); // the second frame sees placed tags
    for (int p = 0; p < CStateRoom::kPlaces; ++p) {
        ASSERT_NE(state->arrowPictures[p], nullptr) << p;
        EXPECT_EQ(state->arrowPictures[p]->IsVisible(), p == kOwn) << p;
    }
    CRoomChar* me = state->ownRoomChar;
    ASSERT_NE(me, nullptr);
    float x0 = 0, y0 = 0;
    me->GetNameTagPos(&x0, &y0);
    CRoomChar* kai = state->roomChars[0];
    ASSERT_NE(kai, nullptr);
    float kaiX0 = 0, kaiY0 = 0;
    kai->GetNameTagPos(&kaiX0, &kaiY0);
    {
        SCOPED_TRACE("standing");
        test::ExpectArrowOverHead(*state->arrowPictures[kOwn], x0, y0, draw);
        ExpectEmblemBesideTag(*state->emblemPictures[kOwn], x0, y0, draw);
    }

    // The right arrow key held for a second, the server echoing the walk and its stop.
    constexpr uint32_t kRight = 205;
    test::HoldCode(*client.ui, kRight);
    frame(50);
    CMsg walk = WalkEcho(kOwn, 3, 0, me->position);
    state->OnNetMessage(walk);
    for (int i = 0; i < 20; ++i) {
        frame(50);
    }
    test::ReleaseCode(*client.ui, kRight);
    frame(50);
    CMsg stop = WalkEcho(kOwn, 3, 1, me->position);
    state->OnNetMessage(stop);
    frame(50);
    frame(50);
    EXPECT_EQ(me->walking, 0);
    float x1 = 0, y1 = 0;
    me->GetNameTagPos(&x1, &y1);
    EXPECT_GT(me->position.x, -20.0f) << "walked right";
    // The camera follows the own dancer across the floor: the others pass by on the screen.
    float kaiX1 = 0, kaiY1 = 0;
    kai->GetNameTagPos(&kaiX1, &kaiY1);
    EXPECT_LT(kaiX1 - kaiX0, -20) << "the room passed by";
    {
        SCOPED_TRACE("after the walk");
        test::ExpectArrowOverHead(*state->arrowPictures[kOwn], x1, y1, draw);
        ExpectEmblemBesideTag(*state->emblemPictures[kOwn], x1, y1, draw);
    }
    state->Leave();
    state.reset();
}

} // namespace
} // namespace roomtest
