// The online data models against any server bytes. The input is what the socket delivers:
// the real frame reader cuts it into frames, each plain frame becomes a message, and the
// game-state manager's dispatcher (without a state) hands it to the models; 1003 also
// goes to the server list as the server selection does. After every message each room
// place must point at a record of the user list. The notice line and the banner get their
// texts the same way; a shop catalogue gets the shop answers as the shop state passes them.
// When the sample pack is there (build/sample beside build/bin), the models are those of a
// whole client made once per process on the null window backend, running the lobby: every
// message reaches the lobby through the game-state manager too.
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
#include "platform/net/NetFrame.h"
#include "platform/window/Window.h"
#include "state/StateBase.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/FakeServices.h"

namespace {

// The shop rewrites its caches after a download: into a folder of the fuzzer's own.
// The folder goes when the fuzzer exits.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char pattern[] = "/tmp/fuzz-world-shop-XXXXXX";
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

// The models of their own, made for each input.
struct OwnModels {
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
    CStateMgr states;
};

// A whole client running the lobby, once per process; null without the sample pack.
struct LobbyHost {
    CSysRoot root;
    CGameMgr game;
    std::unique_ptr<CClientConfig> config;
    test::FakeNetHandler* net = nullptr;

    static LobbyHost* Get() {
        static LobbyHost* host = Make();
        return host;
    }

private:
    static LobbyHost* Make() {
        const std::filesystem::path sample =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "sample";
        std::error_code ignored;
        if (!std::filesystem::exists(sample / "Datas.sai", ignored)) {
            return nullptr;
        }
        // The client writes files where it runs (serverconfig.dat): a folder of its own
        // that links to the pack's files.
        static const ScratchFolder folder;
        for (const auto& entry : std::filesystem::directory_iterator(sample, ignored)) {
            const std::string name = entry.path().filename().string();
            if (name != "serverconfig.dat" && name != "config.dat") {
                std::filesystem::create_symlink(std::filesystem::absolute(entry.path()),
                                                folder.path + name, ignored);
            }
        }
        if (chdir(folder.path.c_str()) != 0) {
            return nullptr;
        }
        plat::UseNullWindowBackend();
        static LobbyHost* host = new LobbyHost;
        host->config = std::make_unique<CClientConfig>();
        host->root.CreateSingletons();
        host->root.Startup1();
        host->root.Startup2();
        // The fake clock goes on from the real one: the effect system steps every 10 ms
        // from its last step and must not see time run backwards.
        const uint32_t now = g_pKernel->GetLocalTime()->GetTime();
        delete g_pKernel;
        host->net = new test::FakeNetHandler;
        host->net->connected = true;
        auto* clock = new test::FakeLocalTime;
        clock->time = now > 10000 ? now : 10000;
        new CKernel(new test::FakeNormalTimer, clock, host->net);
        g_pStateMgr->ChangeState(3);
        for (int i = 0; i < 5000; ++i) {
            host->game.Frame();
            IState* state = g_pStateMgr->GetCurrentState();
            if (g_pStateMgr->GetCurrentStateId() == 3 && state &&
                state->GetPhase() == STATE_RUNNING) {
                break;
            }
            usleep(1000);
        }
        // Shut down at exit before the statics the client made (registered last, run first)
        // and before the sound library's own clean-up.
        std::atexit([] {
            host->root.ShutdownSystems();
            host->root.DestroySingletons();
        });
        return host;
    }
};

// The models an input reaches: the lobby host's (emptied) or a fresh set of its own.
struct Models {
    Models() {
        if (LobbyHost* host = LobbyHost::Get()) {
            net = host->net;
            users = g_pUserMgr;
            room = g_pRoomMgr;
            servers = g_pServerList;
            states = g_pStateMgr;
            users->Clear();
            room->ResetRoom();
            g_pMailBox->Clear();
            g_pNoticeQueue->Clear();
            g_pFamilyInfo->Clear();
            g_pItemBag->Items().clear();
            return;
        }
        own = std::make_unique<OwnModels>();
        net = own->net;
        users = &own->users;
        room = &own->room;
        servers = &own->servers;
        states = &own->states;
    }
    // One frame of the client after each input (the lobby steps its dialogs).
    void Step() {
        if (LobbyHost* host = own ? nullptr : LobbyHost::Get()) {
            host->game.Frame();
        }
    }
    std::unique_ptr<OwnModels> own;
    test::FakeNetHandler* net = nullptr;
    CUserMgr* users = nullptr;
    CRoomMgr* room = nullptr;
    CServerList* servers = nullptr;
    CStateMgr* states = nullptr;
    CShopData shop;
};

const std::string& ShopFolder() {
    static const ScratchFolder folder;
    return folder.path;
}

void CheckPlaces(Models& m) {
    for (CPlayerInfo* place : m.room->places) {
        if (!place) {
            continue;
        }
        bool live = false;
        CUserMgr::Iterator it;
        for (CPlayerInfo* p = m.users->GetFirstUser(&it); p && !live;
             p = m.users->GetNextUser(&it)) {
            live = p == place;
        }
        if (!live) {
            std::fprintf(stderr, "a room place points at no user record\n");
            std::abort();
        }
    }
}

void Deliver(Models& m, std::span<const uint8_t> payload) {
    plat::net::CSessionCipher cipher;
    CMsg msg;
    bool sealed = false;
    std::string error;
    if (!plat::net::DecodeMsgPayload(payload, cipher, msg, sealed, error)) {
        return;
    }
    m.states->OnNetMessage(msg);
    if (msg.GetID() == 1003) {
        msg.Clear();
        m.servers->OnChannelListAck(msg);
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
                Deliver(*models, payload);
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
    models->Step();
    ::close(fds[0]);
    return 0;
}
