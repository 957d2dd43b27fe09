// The online data models against any server bytes. The input is what the socket delivers:
// the real frame reader cuts it into frames, each plain frame becomes a message, and the
// game-state manager's dispatcher (without a state) hands it to the models; 1003 also
// goes to the server list as the server selection does. After every message each room
// place must point at a record of the user list. The notice line and the banner get their
// texts the same way; a shop catalogue gets the shop answers as the shop state passes them.
// When the sample pack is there (build/sample beside build/bin), the models are those of a
// whole client made once per process on the null window backend, running the lobby or, by
// the input's first byte, the match lobby of a match or a stage-match server: every
// message reaches that lobby through the game-state manager too. Each message also reaches
// a community square with one dialog open (the same byte picks it) and a mail dialog on
// its own, both unshown; to the lobby dialogs, unshown: pets, a new character, a married
// player's profile awaiting the partner's reply, and a room card; and to a house with one
// of its dialogs open (the byte again) and a bag dialog on its own; and to a shop whose
// records are its own, with one of its dialogs open (the byte again); and to a match room
// and a match playing state, both unshown, the state in the round phase the byte picks
// (0 loading, 3 the intro, 5 playing). A stage room and a stage run in play (three
// dancers, the own player on place 1) get every message too, the run with its stage
// dialog open when the byte's lowest bit is set.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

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
#include "state/StateBase.h"
#include "state/community/FamilyDlg.h"
#include "state/community/GamingDlg.h"
#include "state/community/MailDlg.h"
#include "state/community/StateCommunity.h"
#include "state/dialog/NewPlayerDlg.h"
#include "state/dialog/PetInfoDlg.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "state/dialog/RoomInFormationDlg.h"
#include "state/item/ItemDlg.h"
#include "state/item/ShopBuyAllDlg.h"
#include "state/item/ShopDlg.h"
#include "state/item/StateShop.h"
#include "state/item/StateMyHouse.h"
#include "character/Dancer.h"
#include "state/match/StateGameplayMatch.h"
#include "state/room/StateMatchRoom.h"
#include "state/match/StateGameplayMatch_Stage.h"
#include "state/room/StateMatchRoom_Stage.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/fuzz/common/FuzzFeed.h"
#include "tests/support/FakeServices.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/WorldProfile.h"

namespace {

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

    // The lobby (3) or the match lobby (4) of the server type running again (an input may
    // have led it into a room or elsewhere): the models are only emptied under a lobby,
    // which holds none of their records.
    void BackToLobby(uint32_t id = 3, uint16_t server = 0) {
        const bool otherServer = id == 4 && g_pRoomMgr->currentServer != server;
        if (g_pStateMgr->GetCurrentStateId() != id || otherServer) {
            if (id == 4) {
                g_pRoomMgr->currentServer = server;
            }
            g_pStateMgr->ChangeState(id);
        }
        // Its loader runs in real time: frames until it runs, under the tests' deadline.
        test::StepUntil(
            [id] {
                IState* state = g_pStateMgr->GetCurrentState();
                return g_pStateMgr->GetCurrentStateId() == id && state &&
                       state->GetPhase() == STATE_RUNNING;
            },
            [this] { game.Frame(); });
    }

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
        const std::string& folder = fuzz::ScratchFolder("fuzz-world");
        for (const auto& entry : std::filesystem::directory_iterator(sample, ignored)) {
            const std::string name = entry.path().filename().string();
            if (name != "serverconfig.dat" && name != "config.dat") {
                std::filesystem::create_symlink(std::filesystem::absolute(entry.path()),
                                                folder + name, ignored);
            }
        }
        if (chdir(folder.c_str()) != 0) {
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
        host->BackToLobby();
        // Shut down at exit before the statics the client made (registered last, run first)
        // and before the sound library's own clean-up.
        std::atexit([] {
            host->root.ShutdownSystems();
            host->root.DestroySingletons();
        });
        return host;
    }
};

// The square with the dialog the first byte picks (none, wedding hall, family on a page,
// card game in a game) and a mail dialog of its own.
struct Community {
    explicit Community(uint8_t pick) {
        switch (pick % 4) {
        case 1:
            square.OnWeddingClick();
            break;
        case 2: // the family window on the page the byte's higher bits pick
            square.OnFamilyClick();
            if (CFamilyDlg* family = square.FamilyDialog()) {
                family->OnTab((pick / 4) % CFamilyDlg::kPages);
            }
            break;
        case 3: // the card machine in a game
            square.OnBuildingClick();
            if (CGamingDlg* game = square.GamingDialog()) {
                game->OnLeverPress();
                game->OnLeverRelease();
            }
            break;
        default:
            break;
        }
    }
    void Deliver(const CMsg& msg) {
        CMsg forSquare = msg;
        forSquare.Clear();
        square.OnNetMessage(forSquare);
        CMsg forMail = msg;
        forMail.Clear();
        mail.OnNetMessage(forMail);
    }
    CStateCommunity square;
    CMailDlg mail;
};

// The lobby dialogs as their owners hand them messages; the profile has read the shown
// player's reply and awaits the partner's.
struct LobbyDialogs {
    LobbyDialogs() : newPlayer("Nova", 1), profile("Kai"), card(101) {
        world::Profile kai;
        kai.name = "Kai";
        kai.partner = "Mira";
        kai.couple = 2;
        CMsg first = world::ProfileInfo(kai, false);
        first.Clear();
        profile.OnNetMessage(first);
    }
    void Deliver(const CMsg& msg) {
        CMsg copy = msg;
        copy.Clear();
        pets.OnNetMessage(copy);
        copy.Clear();
        newPlayer.OnNetMessage(copy);
        copy.Clear();
        profile.OnNetMessage(copy);
        copy.Clear();
        card.OnNetMessage(copy);
    }
    CPetInfoDlg pets;
    CNewPlayerDlg newPlayer;
    CPlayerInformationDlg profile;
    CRoomInFormationDlg card;
};

// The house with the dialog the first byte picks (none, wardrobe, computer, music player,
// bag, television, mail) and a bag dialog of its own.
struct House {
    explicit House(uint8_t pick) {
        switch (pick % 7) {
        case 1:
            house.OnClothesPressClick();
            break;
        case 2:
            house.OnComputerClick();
            break;
        case 3:
            house.OnPlayerClick();
            break;
        case 4:
            house.OnItemCaseClick();
            break;
        case 5:
            house.OnTelevisionClick();
            break;
        case 6:
            house.OnBookShelfClick();
            break;
        default:
            break;
        }
    }
    void Deliver(const CMsg& msg) {
        CMsg forHouse = msg;
        forHouse.Clear();
        house.OnNetMessage(forHouse);
        CMsg forBag = msg;
        forBag.Clear();
        bag.OnNetMessage(forBag);
    }
    CStateMyHouse house;
    CItemDlg bag;
};

// The shop (unshown, as the house) with the dialog the first byte picks (none, buy, gift,
// on-sale, set, set gift, cart) over records of its own: a tagged coat with an option in
// each currency and a set of six with an empty member.
struct ShopArm {
    explicit ShopArm(uint8_t pick) {
        state.Data().SetCacheFolder(fuzz::ScratchFolder("fuzz-world-shopstate"));
        item.key = 1;
        item.itemId = 2201;
        item.category = CShopData::GetCategory(2201);
        item.currency = 1;
        item.tagged = 1;
        std::snprintf(item.name, sizeof item.name, "%s", "coat");
        for (uint8_t currency : {uint8_t{0}, uint8_t{1}}) {
            PriceOption o;
            o.key = currency + 1u;
            o.days = 30;
            o.count = 0xFFFF;
            o.price = 100;
            o.category = item.category;
            o.currency = currency;
            item.options[currency].push_back(o);
        }
        static_cast<ShopItemRecord&>(set) = item;
        set.itemId = 1900001;
        for (std::size_t i = 0; i < ShopSetRecord::kRows; ++i) {
            set.rows[i].itemId = i == 5 ? 0xFFFFFFFFu : 2201 + static_cast<uint32_t>(i);
        }
        const ShopItemRecord* tried[11] = {&item};
        switch (pick % 7) {
        case 1:
            dialog = std::make_unique<CShopDlg>(0, item, state);
            break;
        case 2:
            dialog = std::make_unique<CShopGiftDlg>(item, state);
            break;
        case 3:
            dialog = std::make_unique<CShopOnsaleDlg>(item, state);
            break;
        case 4:
            dialog = std::make_unique<CShopPackDlg>(set, state);
            break;
        case 5:
            dialog = std::make_unique<CShopPackGiftDlg>(set, state);
            break;
        case 6:
            cart = std::make_unique<CShopBuyAllDlg>(nullptr, tried, state);
            break;
        default:
            break;
        }
    }
    void Deliver(const CMsg& msg) {
        CMsg forShop = msg;
        forShop.Clear();
        state.OnNetMessage(forShop);
        CMsg forDialog = msg;
        forDialog.Clear();
        if (dialog) {
            dialog->OnNetMessage(forDialog);
        } else if (cart) {
            cart->OnNetMessage(forDialog);
        }
    }
    ShopItemRecord item;
    ShopSetRecord set;
    CStateShop state;
    std::unique_ptr<CShopDlg> dialog;
    std::unique_ptr<CShopBuyAllDlg> cart;
};

// The match room and the match state (places 0-2 dancing, the own place 1) as the state
// manager hands them messages; the state in round phase 0, 3 or 5 by the byte.
struct MatchArm {
    explicit MatchArm(uint8_t pick) {
        play.m_roundPhase = kPhases[pick % 3];
        for (uint8_t p = 0; p < 3; ++p) {
            play.m_dancers[p] = new CDancer(1, nullptr);
            play.m_placeToDancer[p] = p;
            play.m_boardRow[p] = p;
        }
        play.m_dancerCount = 3;
        play.m_myDancerIndex = 1;
        play.m_pMyDancer = play.m_dancers[1];
    }
    void Deliver(const CMsg& msg) {
        CMsg forRoom = msg;
        forRoom.Clear();
        room.OnNetMessage(forRoom);
        CMsg forPlay = msg;
        forPlay.Clear();
        play.OnNetMessage(forPlay);
    }
    static constexpr int32_t kPhases[3] = {0, 3, 5};
    CStateMatchRoom room;
    CStateGameplayMatch play;
};

// A stage room and a stage run in play, unshown as the house: the opponent's, a player's
// and the own dancer on places 0-2, the set-up done, phase 5; with the stage dialog open
// when the byte's lowest bit is set.
struct StageArm {
    explicit StageArm(uint8_t pick) {
        for (uint8_t p = 0; p < 3; ++p) {
            run.m_dancers[p] = new CDancer(1, nullptr);
            run.m_dancers[p]->hp = 1000;
            run.m_placeToDancer[p] = p;
            run.m_boardRow[p] = p;
        }
        run.m_dancerCount = 3;
        run.m_playerCountAtStart = 3;
        run.m_myDancerIndex = 1;
        run.m_pMyDancer = run.m_dancers[1];
        run.m_stageSetUp = true;
        run.m_roundPhase = 5;
        if ((pick & 1) != 0 && g_pZorUIMgr != nullptr) {
            run.OpenStageDialog(0);
        }
    }
    void Deliver(const CMsg& msg) {
        CMsg copy = msg;
        copy.Clear();
        room.OnNetMessage(copy);
        copy.Clear();
        run.OnNetMessage(copy);
    }
    CStateMatchRoom_Stage room;
    CStateGameplayMatch_Stage run;
};

// The models an input reaches: the lobby host's (emptied) or a fresh set of its own.
struct Models {
    // first: the input's first byte, which picks the lobby (0) or the match lobby of a
    // match (1) or stage-match (2) server.
    explicit Models(uint8_t first) {
        if (LobbyHost* host = LobbyHost::Get()) {
            net = host->net;
            users = g_pUserMgr;
            room = g_pRoomMgr;
            servers = g_pServerList;
            states = g_pStateMgr;
            const int pick = first % 3;
            host->BackToLobby(pick == 0 ? 3 : 4, pick == 2 ? 6 : 5);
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
    std::unique_ptr<Community> community;
    std::unique_ptr<LobbyDialogs> dialogs;
    std::unique_ptr<House> house;
    std::unique_ptr<ShopArm> shopArm;
    std::unique_ptr<MatchArm> matchArm;
    std::unique_ptr<StageArm> stageArm;
};

void Deliver(Models& m, CMsg& msg) {
    const CMsg copy = msg;
    m.states->OnNetMessage(msg);
    if (msg.GetID() == 1003) {
        msg.Clear();
        m.servers->OnChannelListAck(msg);
    }
    m.shop.OnNetMessage(msg);
    if (m.community) {
        m.community->Deliver(copy);
    }
    if (m.dialogs) {
        m.dialogs->Deliver(copy);
    }
    if (m.house) {
        m.house->Deliver(copy);
    }
    if (m.shopArm) {
        m.shopArm->Deliver(copy);
    }
    if (m.matchArm) {
        m.matchArm->Deliver(copy);
    }
    if (m.stageArm) {
        m.stageArm->Deliver(copy);
    }
    m.net->sent.clear();
    fuzz::CheckPlaces(*m.room, *m.users);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto models = std::make_unique<Models>(size > 0 ? data[0] : 0);
    models->shop.SetCacheFolder(fuzz::ScratchFolder("fuzz-world-shop"));
    models->community = std::make_unique<Community>(size > 0 ? data[0] : 0);
    models->dialogs = std::make_unique<LobbyDialogs>();
    models->house = std::make_unique<House>(size > 0 ? data[0] : 0);
    models->shopArm = std::make_unique<ShopArm>(size > 0 ? data[0] : 0);
    models->matchArm = std::make_unique<MatchArm>(size > 0 ? data[0] : 0);
    models->stageArm = std::make_unique<StageArm>(size > 0 ? data[0] : 0);
    fuzz::FeedFrames(data, size, [&models](CMsg& msg) { Deliver(*models, msg); });
    models->Step();
    // The square goes before the models it read into are emptied for the next input; a join
    // it answered leaves a fade that is not the lobby's.
    if (models->community && models->community->square.LeaveRequested() && g_pZorUIMgr) {
        g_pZorUIMgr->StopFade();
    }
    models->community.reset();
    models->dialogs.reset();
    if (models->house && models->house->house.LeaveRequested() && g_pZorUIMgr) {
        g_pZorUIMgr->StopFade();
    }
    models->house.reset();
    models->shopArm.reset();
    // A way out the match room or state took (a leave answer, a start, a refused round)
    // leaves its fade.
    if (models->matchArm && g_pZorUIMgr &&
        (models->matchArm->room.nextStateId != -1 || models->matchArm->play.m_pendingState != -1)) {
        g_pZorUIMgr->StopFade();
    }
    models->matchArm.reset();
    // A quit or a closed run leaves a fade that is not the lobby's.
    if (models->stageArm && g_pZorUIMgr != nullptr && g_pZorUIMgr->IsFading()) {
        g_pZorUIMgr->StopFade();
    }
    models->stageArm.reset();
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
    }
    return 0;
}
