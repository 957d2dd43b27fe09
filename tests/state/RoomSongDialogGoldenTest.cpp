// The song selection dialog over a six-player room: tab 0 of the dialogs' test list, the
// chosen song's details and pictures (OpenGL device under Xvfb, clocks stopped or stepped
// by hand).
#include <cstdlib>
#include <cstring>

#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "character/RoomChar.h"
#include "data/ChatMgr.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/gfx/D3d9.h"
#include "state/room/StateRoom.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "tests/state/RoomDialogFixture.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/Mouse.h"
#include "tests/support/SampleClient.h"
#include "tests/support/TempDir.h"

namespace roomtest {
namespace {

// Draws the room with its song dialog open and compares the picture with the stored one. The
// managers are built by hand, six players are seated, the room state is entered, the song button
// is clicked and twelve frames of 100 ms pass before the shot. The picture must not depend on real
// time or chance, so the random seed is fixed and the loop moves the clocks itself. The managers
// are released only after the state has left and its block has ended.
TEST(RoomSongDialogGolden, TheDialogOverTheRoomWithAChosenSong) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    test::SampleClient client(true);
    ASSERT_TRUE(client.OpenGl()) << "expected the OpenGL device";
    auto config = std::make_unique<CClientConfig>();
    auto songs = std::make_unique<CSongMgr>();
    LoadDialogSongs(*songs, *config);
    auto room = std::make_unique<CRoomMgr>();
    auto users = std::make_unique<CUserMgr>();
    auto chat = std::make_unique<CChatMgr>();
    auto mail = std::make_unique<CMailBox>();
    auto bag = std::make_unique<CItemBag>();
    {
        CPlayerInfo own;
        std::snprintf(own.name, sizeof own.name, "%s", "Mira");
        // The local player goes in first, because the loop below fetches place 0 through
        // GetLocalPlayer instead of adding it again.
        users->AddUser(&own, true, true);
    }
    room->roomNumber = 7;
    room->ownPlace = 0;
    room->masterPlace = 0;
    room->songId = 14; // the last entry of kind 0: page 1, row 0
    room->deviceList = 0;
    const char* names[6] = {"Mira", "Kai", "Ivy", "Nox", "Sol", "Ren"};
    for (int p = 0; p < 6; ++p) {
        CPlayerInfo rec;
        std::snprintf(rec.name, sizeof rec.name, "%s", names[p]);
        CPlayerInfo* r = p == 0 ? users->GetLocalPlayer() : users->AddUser(&rec, false, false);
        r->sex = static_cast<uint8_t>(p % 2);
        // Places 0 to 5 get the teams 1, 1, 2, 2, 0, 0; for place 3 the integer division gives 1 +
        // 3 / 2 = 2.
        r->team = static_cast<uint8_t>(p < 4 ? 1 + p / 2 : 0);
        r->ready = p == 2 || p == 3 ? 1 : 0;
        r->level = 10 + p;
        r->roomNumber = 7;
        r->pose = 255;
        for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
            r->partIds[slot] = kEmptyItem;
            r->equippedItems[slot] = kEmptyItem;
        }
        r->FillDefaultParts(); // the sex's basic look
        // On the room's floor around the own player, as in the room's own picture.
        const float spots[6][2] = {{0, 20}, {43, 40}, {-45, 44}, {56, 5}, {-57, 10}, {18, 0}};
        // The four bytes of each float are copied unconverted: the first coordinate into value 0,
        // the second into value 2. Value 1 is not set here.
        std::memcpy(&r->roomValues[0], &spots[p][0], 4);
        std::memcpy(&r->roomValues[2], &spots[p][1], 4);
        r->roomFlagB = 1;
        room->places[p] = r;
        room->placeStates[p] = CRoomMgr::kPlaceTaken;
    }
    // Seeded before the motions load and the state starts, so that random draws repeat from run to
    // run.
    std::srand(1);
    client.motions->Load();
    ASSERT_TRUE(LoadDressTable());
    {
        CStateRoom state;
        state.PreLoad();
        state.Initialize();
        client.ui->StopFade();
        ASSERT_TRUE(test::Click(*client.ui, "songselect"));
        for (int frame = 0; frame < 12; ++frame) { // the dialog's opening effects end
            // The own song list, one song long, arrives in the second frame, when the dialog is
            // already open.
            if (frame == 1) {
                Msg own(3020);
                own << uint32_t{1} << uint32_t{0x1000005};
                state.OnNetMessage(own.m);
            }
            // Both clocks and the elapsed step advance by the same 100 ms, so whichever one an
            // effect reads, it has run 1200 ms by the shot.
            client.clock->time += 100;
            client.clock->elapsed = 100;
            client.stopped.ms += 100;
            client.cameras->Update();
            state.MainStep();
            client.ui->Update();
            client.queue->UpdateTransforms();
        }

        test::ExpectGolden("room-songdialog", client.Shot());
        state.Leave();
    }
    songs.reset();
    bag.reset();
    mail.reset();
    chat.reset();
    users.reset();
    room.reset();
    config.reset();
}

} // namespace
} // namespace roomtest
