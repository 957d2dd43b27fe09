// The room state against any server bytes. One room of six players and two spectators is
// built once per process on the recording device with the sample's room screen; the input
// is cut into frames by the real frame reader, and each message goes through the models'
// dispatcher to the state (which hands it on to its open dialogs). After every message each
// character must still stand for a record of the user list.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "ZorUIMgr.h"
#include "character/RoomChar.h"
#include "data/ChatMgr.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "sound/SoundMgr.h"
#include "state/room/StateRoom.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "tests/fuzz/common/FuzzFeed.h"
#include "tests/support/FakeServices.h"

namespace {

struct Room {
    test::FakeNetHandler* net = new test::FakeNetHandler;
    CKernel kernel{new test::FakeNormalTimer, new test::FakeLocalTime, net};
    CRenderSysD3D render;
    CResourceMgr cache;
    CRenderQueue queue;
    CCameraMgr cameras;
    CUIPicMgr pictures;
    CSoundMgr sound;
    CZorUIMgr ui;
    CClientConfig config;
    CItemBag bag;
    CUserMgr users;
    CRoomMgr room;
    CChatMgr chat;
    CMailBox mail;
    std::unique_ptr<CStateRoom> state;

    Room() {
        // The sample archive of the fuzzer's own build (bin/../sample).
        const std::string archive =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().string() +
            "/../sample/Datas";
        CArcFile::StartArc(archive.c_str());
        render.Initialize();
        queue.ReserveBuckets();
        ui.Initialize();
        net->connected = true;
        CPlayerInfo own;
        std::snprintf(own.name, sizeof own.name, "%s", "own");
        users.AddUser(&own, true, true);
        room.roomNumber = 1;
        const char* names[] = {"own", "a", "b", "c", "d", "e", "s1", "s2"};
        const int places[] = {0, 1, 2, 3, 4, 5, 7, 12};
        for (int i = 0; i < 8; ++i) {
            CPlayerInfo rec;
            std::snprintf(rec.name, sizeof rec.name, "%s", names[i]);
            rec.sex = static_cast<uint8_t>(i % 2);
            rec.team = static_cast<uint8_t>(i < 6 ? i % 3 : 0);
            CPlayerInfo* r = i == 0 ? users.GetLocalPlayer() : users.AddUser(&rec, false, false);
            r->roomNumber = 1;
            room.places[places[i]] = r;
            room.placeStates[places[i]] = CRoomMgr::kPlaceTaken;
        }
        state = std::make_unique<CStateRoom>();
        state->PreLoad();
        state->Initialize();
        // The owner's dialogs, open so that forwarded messages reach them.
        state->OnSongSelectClick();
        state->OnInviteClick();
        state->OnChangeRoomNameClick();
        state->MainStep();
    }
};

Room& TheRoom() {
    // Kept for the whole run and taken down at exit, before the pools it draws from.
    static const std::unique_ptr<Room> room = std::make_unique<Room>();
    return *room;
}

void CheckCharacters(Room& r) {
    for (CRoomChar* ch : r.state->roomChars) {
        if (ch == nullptr) {
            continue;
        }
        bool live = false;
        CUserMgr::Iterator it;
        for (CPlayerInfo* p = r.users.GetFirstUser(&it); p && !live; p = r.users.GetNextUser(&it)) {
            live = p == ch->GetRecord();
        }
        if (!live) {
            std::fprintf(stderr, "a room character stands for no user record\n");
            std::abort();
        }
    }
}

void Deliver(Room& r, CMsg& msg) {
    if (CStateMgr::RouteToModels(msg)) {
        msg.Clear();
        r.state->OnNetMessage(msg);
    }
    r.state->MainStep();
    r.net->sent.clear();
    CheckCharacters(r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Room& room = TheRoom();
    fuzz::FeedFrames(data, size, [&room](CMsg& msg) { Deliver(room, msg); });
    return 0;
}
