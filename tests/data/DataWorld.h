// The data models as the client holds them, a kernel with a fake network and frame clock,
// a log whose warnings can be counted, and the game-state manager's route into the models.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "data/Banner.h"
#include "data/BulletinBoard.h"
#include "data/ChatMgr.h"
#include "data/FamilyInfo.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/NoticeQueue.h"
#include "data/RoomMgr.h"
#include "data/ServerList.h"
#include "data/UserMgr.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/StateMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace test {

struct DataWorld {
    DataWorld()
        : net(new FakeNetHandler), clock(new FakeLocalTime),
          kernel(std::make_unique<CKernel>(new FakeNormalTimer, clock, net)) {}

    // The route of the game-state manager (the models of the id, then the room model);
    // true when the state would see the message. 1003 goes to the server list as the
    // server selection passes it.
    bool Route(CMsg& msg) {
        if (msg.GetID() == 1003) {
            const bool accepted = servers.OnChannelListAck(msg);
            msg.Clear();
            return accepted && room.OnNetMessage(msg);
        }
        return CStateMgr::RouteToModels(msg);
    }

    // Events logged so far (compare before and after).
    static uint32_t Warnings() { return SharedLog().log.CurrentSink()->EventCount(); }

    // Makes the local player (as a first 2001 would).
    CPlayerInfo& Local(const char* name = "Alice") {
        CPlayerInfo rec;
        std::strncpy(rec.name, name, sizeof rec.name - 1);
        users.AddUser(&rec, true, true);
        return *users.GetLocalPlayer();
    }

    // One log for the whole test program, written into its own folder.
    struct Log {
        ScopedTempDir dir;
        CLogMgr log;
    };
    static Log& SharedLog() {
        static Log shared;
        return shared;
    }

    Log& log = SharedLog();
    FakeNetHandler* net;
    FakeLocalTime* clock;
    std::unique_ptr<CKernel> kernel;
    CItemBag bag;
    CUserMgr users;
    CRoomMgr room;
    CFamilyInfo family;
    CNoticeQueue notices;
    CMailBox mail;
    CServerList servers;
    CChatMgr chat;
    CBulletinBoard board;
    CBanner banner;
};

} // namespace test
