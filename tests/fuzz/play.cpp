// A playing state in the middle of a song (three dancers, the local one at place 0, a dance
// set of six groups, the replay recording) against any server bytes, fed as fuzz-world
// feeds the models: the real frame reader cuts the input into frames and each message the
// models keep goes on to the state. After every message each room place must point at a
// record of the user list.
#include <fcntl.h>
#include <sys/socket.h>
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
#include "platform/net/NetFrame.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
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

// The shop rewrites its caches after a download: into a folder of the fuzzer's own.
// The folder goes when the fuzzer exits.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char pattern[] = "/tmp/fuzz-play-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? std::string(made) + "/" : std::string("./");
    }
    ~ScratchFolder() {
        if (path != "./") {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

const std::string& ShopFolder() {
    static const ScratchFolder folder;
    return folder.path;
}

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
std::unique_ptr<CStateGameplay> PlayingState(Models& m) {
    static CPlayerInfo players[3];
    for (int p = 0; p < 3; ++p) {
        std::snprintf(players[p].name, sizeof players[p].name, "P%d", p);
        m.room.places[p] = m.users.AddUser(&players[p], p == 0, true);
    }
    m.room.ownPlace = 0;
    auto play = std::make_unique<CStateGameplay>();
    play->playPhase = 5;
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

void CheckPlaces(Models& m) {
    for (CPlayerInfo* place : m.room.places) {
        if (!place) {
            continue;
        }
        bool live = false;
        CUserMgr::Iterator it;
        for (CPlayerInfo* p = m.users.GetFirstUser(&it); p && !live; p = m.users.GetNextUser(&it)) {
            live = p == place;
        }
        if (!live) {
            std::fprintf(stderr, "a room place points at no user record\n");
            std::abort();
        }
    }
}

void Deliver(Models& m, CStateGameplay& play, std::span<const uint8_t> payload) {
    plat::net::CSessionCipher cipher;
    CMsg msg;
    bool sealed = false;
    std::string error;
    if (!plat::net::DecodeMsgPayload(payload, cipher, msg, sealed, error)) {
        return;
    }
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
    CheckPlaces(m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        return 0;
    }
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    plat::net::CNetLink link(fds[1]);
    auto models = std::make_unique<Models>();
    models->shop.SetCacheFolder(ShopFolder());
    std::unique_ptr<CStateGameplay> play = PlayingState(*models);

    std::size_t offset = 0;
    bool done = false;
    while (!done) {
        // Feed the socket a piece at a time, as the network would.
        if (offset < size) {
            const ssize_t n = ::send(fds[0], data + offset, size - offset, MSG_NOSIGNAL);
            if (n > 0) {
                offset += static_cast<std::size_t>(n);
            }
        }
        if (offset >= size) {
            ::shutdown(fds[0], SHUT_WR);
        }
        std::string error;
        const auto status = link.Receive(plat::net::kReadBudget, error);
        for (;;) {
            std::span<const uint8_t> payload;
            const auto frame = link.NextFrame(payload, error);
            if (frame == plat::net::CNetLink::FrameStatus::Frame) {
                Deliver(*models, *play, payload);
                continue;
            }
            if (frame == plat::net::CNetLink::FrameStatus::Bad) {
                done = true; // the client drops the connection here
            }
            break;
        }
        if (status != plat::net::CNetLink::ReadStatus::Open) {
            done = true;
        }
    }
    ::close(fds[0]);
    play->Leave();
    return 0;
}
