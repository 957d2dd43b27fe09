// The login and the server selection against any server bytes, as fuzz-world feeds the
// models: the real frame reader cuts the input into frames, the game-state manager's
// dispatcher hands each message to the models (1003 also to the server list), and then to
// a running login state or, when the input's first byte is odd, a running server
// selection, or, when its second bit is set, a running web page state on the match page,
// built once per process from the sample pack (the build's sample folder beside the
// program's) on the null window backend. The whole client of fuzz-world runs the lobby;
// these states share its screen and managers, so they run here.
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
            std::fprintf(stderr, "fuzz-entry: no sample pack beside the program: "
                                 "the entry states are left out\n");
            return static_cast<EntryStates*>(nullptr);
        }
        // What the states write (config.dat, login.dat) lands in the scratch folder.
        if (chdir(fuzz::ScratchFolder("fuzz-entry").c_str()) != 0) {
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

void Deliver(Models& m, CMsg& msg, IState* state) {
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
    fuzz::CheckPlaces(m.room, m.users);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto models = std::make_unique<Models>();
    models->shop.SetCacheFolder(fuzz::ScratchFolder("fuzz-entry"));
    EntryStates* entry = size > 0 ? Entry() : nullptr;
    IState* state = entry ? entry->Choose(data[0]) : nullptr;
    fuzz::FeedFrames(data, size, [&](CMsg& msg) { Deliver(*models, msg, state); });
    return 0;
}
