// A playing state in the middle of a song (three dancers, the local one at place 0, a dance
// set of six groups, the replay recording; by the input's first byte a normal, an item-battle
// or a ShowTime room) against any server bytes, fed as fuzz-world
// feeds the models: the real frame reader cuts the input into frames and each message the
// models keep goes on to the state. After every message each room place must point at a
// record of the user list.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "data/Banner.h"
#include "data/BulletinBoard.h"
#include "data/FamilyInfo.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/NoticeQueue.h"
#include "data/RoomMgr.h"
#include "data/ServerList.h"
#include "data/ShopData.h"
#include "data/UserMgr.h"
#include "character/Dancer.h"
#include "state/play/Replay.h"
#include "state/play/StateGameplay.h"
#include "system/PasFile.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "tests/fuzz/common/FuzzFeed.h"
#include "tests/support/FakeServices.h"

namespace {

struct Models {
    test::FakeNetHandler* net = new test::FakeNetHandler;
    CKernel kernel{new test::FakeNormalTimer, new test::FakeLocalTime, net};
    CItemBag bag;
    CUserMgr users;
    CRoomMgr room;
    CFamilyInfo family;
    CNoticeQueue notices;
    CMailBox mail;
    CServerList servers;
    CBulletinBoard board;
    CBanner banner;
    CShopData shop;
    CStateMgr states;
};

// A dance set of six groups of one step each, as its file holds it (version 0).
const std::vector<uint8_t>& DanceSetBytes() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b = {'P', 'A', 'S', '0', '0', '0', '0', '0'};
        b.resize(b.size() + 260, 0);
        const auto u32 = [&b](uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                b.push_back(static_cast<uint8_t>(v >> (8 * i)));
            }
        };
        u32(6);
        for (uint32_t g = 0; g < 6; ++g) {
            u32(g);
            u32(4);
            u32(1);
            b.resize(b.size() + 260, 0);
            u32(0);
            u32(15);
            u32(0x3F800000); // 1.0
        }
        return b;
    }();
    return bytes;
}

// A playing state in phase 5 of a song of three players.
std::unique_ptr<CStateGameplay> PlayingState(Models& m, uint8_t kind) {
    static CPlayerInfo players[3];
    for (int p = 0; p < 3; ++p) {
        std::snprintf(players[p].name, sizeof players[p].name, "P%d", p);
        m.room.places[p] = m.users.AddUser(&players[p], p == 0, true);
    }
    m.room.ownPlace = 0;
    auto play = std::make_unique<CStateGameplay>();
    play->playPhase = 5;
    play->gameMode = kind % 3 == 1 ? 5 : 0;
    play->showTime = kind % 3 == 2 ? 1 : 0;
    m.room.mode = static_cast<uint8_t>(play->gameMode);
    m.room.showTime = play->showTime;
    play->playerCount = 3;
    play->playersAtStart = 3;
    for (uint8_t i = 0; i < 3; ++i) {
        play->dancers[i] = new CDancer(1, nullptr);
        play->dancers[i]->hp = 1000;
        play->dancers[i]->maxHp = 1000;
        play->seatToDancer[i] = i;
    }
    play->ownDancer = play->dancers[0];
    play->ownDisplayIndex = 0;
    play->stepIndex = 2;
    play->replay = new CReplay;
    play->replay->Reset();
    play->replay->StartRecording();
    play->danceSet = std::make_unique<CPasFile>();
    play->danceSet->LoadFromMemory(DanceSetBytes().data(), DanceSetBytes().size());
    return play;
}

void Deliver(Models& m, CStateGameplay& play, CMsg& msg) {
    if (CStateMgr::RouteToModels(msg)) {
        play.OnNetMessage(msg);
        msg.Clear();
    }
    if (msg.GetID() == 1003) {
        msg.Clear();
        m.servers.OnChannelListAck(msg);
    }
    m.shop.OnNetMessage(msg);
    m.net->sent.clear();
    fuzz::CheckPlaces(m.room, m.users);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto models = std::make_unique<Models>();
    // The shop rewrites its caches after a download: into a folder of the fuzzer's own.
    models->shop.SetCacheFolder(fuzz::ScratchFolder("fuzz-play"));
    std::unique_ptr<CStateGameplay> play = PlayingState(*models, size > 0 ? data[0] : 0);
    fuzz::FeedFrames(data, size, [&](CMsg& msg) { Deliver(*models, *play, msg); });
    play->Leave();
    return 0;
}
