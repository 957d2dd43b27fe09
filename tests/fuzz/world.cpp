// The online data models against any server bytes. The input is what the socket delivers:
// the real frame reader cuts it into frames, each plain frame becomes a message, and the
// game-state manager's dispatcher (without a state) hands it to the models; 1003 also
// goes to the server list as the server selection does. After every message each room
// place must point at a record of the user list. The notice line and the banner get their
// texts the same way; a shop catalogue gets the shop answers as the shop state passes them.
// Every message also reaches a running login state or, when the input's first byte is
// odd, a running server selection, or, when its second bit is set, a running web page
// state on the match page, built once per process from the sample pack (the build's
// sample folder beside the program's) on the null window backend.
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

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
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
#include "state/lobby/StateLobbySel.h"
#include "state/lobby/StateLogin.h"
#include "state/lobby/StateWeb.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/ResourceMgr.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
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

const std::string& ShopFolder() {
    static const ScratchFolder folder;
    return folder.path;
}

// The two entry states. One state screen holds one layout: the state an input chooses
// builds its screen again when the other one was built last.
struct EntryStates {
    std::unique_ptr<CClientConfig> config;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CZorUIMgr> ui;
    std::unique_ptr<CResourceMgr> resources;
    CStateLogin login;
    CStateLobbySel selection;
    CStateWeb web;
    IState* built = nullptr;
    bool ready = false;

    IState* Choose(uint8_t first) {
        IState* wanted = (first & 2) != 0   ? static_cast<IState*>(&web)
                         : (first & 1) != 0 ? static_cast<IState*>(&selection)
                                            : &login;
        if (built != wanted) {
            if (wanted == &web) {
                config->webPageCode = 10; // the match page, with its enter button
                web.PreLoad();
            }
            wanted->Load2DInterface();
            wanted->Initialize();
            if (wanted == &web) {
                web.MainStep(); // the page
            }
            built = wanted;
        }
        return wanted;
    }
};

// Null when the sample pack is not there (the models are fuzzed alone then).
EntryStates* Entry() {
    static EntryStates* entry = [] {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::filesystem::path sample = exe.parent_path().parent_path() / "sample";
        if (error || !std::filesystem::exists(sample / "Datas.sai")) {
            std::fprintf(stderr, "fuzz-world: no sample pack beside the program: "
                                 "the entry states are left out\n");
            return static_cast<EntryStates*>(nullptr);
        }
        // What the states write (config.dat, login.dat) lands in the scratch folder.
        if (chdir(ShopFolder().c_str()) != 0) {
            return static_cast<EntryStates*>(nullptr);
        }
        plat::UseNullWindowBackend();
        CArcFile::StartArc((sample / "Datas").c_str());
        auto* e = new EntryStates; // for the whole process
        e->config = std::make_unique<CClientConfig>();
        e->config->characterCreated = 1;
        e->pictures = std::make_unique<CUIPicMgr>();
        e->ui = std::make_unique<CZorUIMgr>();
        e->ui->Initialize();
        e->resources = std::make_unique<CResourceMgr>();
        e->ready = true;
        return e;
    }();
    return entry;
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

void Deliver(Models& m, std::span<const uint8_t> payload, IState* state) {
    plat::net::CSessionCipher cipher;
    CMsg msg;
    bool sealed = false;
    std::string error;
    if (!plat::net::DecodeMsgPayload(payload, cipher, msg, sealed, error)) {
        return;
    }
    m.states.OnNetMessage(msg);
    if (msg.GetID() == 1003) {
        msg.Clear();
        m.servers.OnChannelListAck(msg);
    }
    m.shop.OnNetMessage(msg);
    if (state) {
        msg.Clear();
        state->OnNetMessage(msg);
    }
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
    EntryStates* entry = size > 0 ? Entry() : nullptr;
    IState* state = entry ? entry->Choose(data[0]) : nullptr;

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
                Deliver(*models, payload, state);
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
    return 0;
}
