// The lobby dialogs over a real connection to the loopback world of the sample: a new
// character is created, the pets are claimed, fed, carried, sent exploring and recalled,
// a stranger's card adds a friend the user model then knows, a married card shows both,
// the own details come back in the next card, a complete puzzle is merged, and the room
// cards of a random song, a full room and sub-mode 3 show them.
#include <functional>
#include <map>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"
#include "state/dialog/NewPlayerDlg.h"
#include "state/dialog/PetInfoDlg.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "state/dialog/RoomInFormationDlg.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/ModelInstance.h"
#include "system/ResourceMgr.h"
#include "system/StateMgr.h"
#include "tests/state/dialog/DialogFixture.h"
#include "tests/support/GoldenWindow.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"

namespace dlgtest {
namespace {

class DialogsLoopback : public DialogWorld {
protected:
    DialogsLoopback() : DialogWorld(CreateNetvio(), new test::FakeNormalTimer) {}
    void SetUp() override {
        std::string error;
        std::string path = ZOR_SOURCE_DIR;
        path += "/sample/world.txt";
        ASSERT_TRUE(w.Load(path, error)) << error;
        w.player.mCoins = 1000; // a claim costs 500
        served = std::make_unique<CLoopbackWorld>(w);
        served->Attach(server);
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        realNet = kernel->GetNetHandler();
        realNet->m_receivers.Append(MakeMemberDelegate(this, &DialogsLoopback::OnNet));
        ASSERT_TRUE(realNet->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(PollUntil([&] { return realNet->IsConnected() && !server.Clients().empty(); }));
    }
    void TearDown() override {
        realNet->m_receivers.Remove(MakeMemberDelegate(this, &DialogsLoopback::OnNet));
        dlg.reset();
        server.Stop();
    }
    // Logs in and brings the own record (2001) into the user model.
    void LogIn(const char* account = "dancer1") {
        ASSERT_TRUE(test::LogInLoopback(*realNet, account));
        Send(CMsgOf(2000));
        ASSERT_TRUE(PollUntil([&] { return received[2001] >= 1; }));
    }
    static CMsg CMsgOf(uint16_t id) {
        CMsg m;
        m.ID(id);
        return m;
    }
    void Send(CMsg m) { realNet->SendMsg(m, 1, 0); }
    void OnNet(CMsg* msg) {
        ++received[msg->GetID()];
        msg->Clear();
        const bool kept = CStateMgr::RouteToModels(*msg);
        msg->Clear();
        if (kept && forward && dlg && !dlg->IsClosed()) {
            forward(*msg);
        }
    }
    // Polls the connection and runs frames until done.
    bool PollUntil(const std::function<bool()>& done) {
        return test::WaitFor([&] {
            realNet->Poll();
            Step(50);
            return done();
        });
    }
    // Waits for the answer to a request the dialog sent: reply id one more time.
    bool Await(uint16_t reply) {
        const int before = seen[reply];
        const bool got = PollUntil([&] { return received[reply] > before; });
        seen[reply] = received[reply];
        return got;
    }
    int Requests(uint16_t id) const {
        int n = 0;
        for (const auto& r : server.ReceivedMessages()) {
            n += r.id == id ? 1 : 0;
        }
        return n;
    }
    void Confirm() { Answer(CNoticeBoxDlg::kOk); }
    // The control's own visibility (a page of a tab not selected hides its children).
    static bool Visible(const std::string& name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c != nullptr && c->IsVisible();
    }
    // Pages the pet dialog to entry i with its next button.
    void PageTo(CPetInfoDlg* d, int i) {
        for (int n = 0; n < CPetInfoDlg::kPets && d->Current() != i; ++n) {
            Fire("next");
        }
        ASSERT_EQ(d->Current(), i);
    }
    // The storage row of slot on the active tab (1-based), 0 when not shown.
    static int RowOf(const CPetInfoDlg* d, uint16_t slot) {
        const CPetInfoDlg::TabList& tab = d->TabItems(d->ActiveTab());
        for (std::size_t i = 0; i < tab.items.size(); ++i) {
            if (tab.items[i].bagSlot == slot) {
                return static_cast<int>(i) - tab.first + 1;
            }
        }
        return 0;
    }

    world::World w;
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* realNet = nullptr;
    std::map<uint16_t, int> received;
    std::map<uint16_t, int> seen;
    std::function<void(CMsg&)> forward;
};

TEST_F(DialogsLoopback, ANewCharacterIsCreatedAndTheDialogCloses) {
    LogIn("newbie1");
    auto* d = Open(new CNewPlayerDlg("Nova", 1));
    forward = [d](CMsg& m) { d->OnNetMessage(m); };
    Fire("right2");
    Fire("OK");
    ASSERT_TRUE(PollUntil([&] { return d->IsClosed(); }));
    EXPECT_EQ(Requests(1015), 1);
    EXPECT_EQ(received[1016], 1);
    EXPECT_TRUE(config->characterCreated);
}

TEST_F(DialogsLoopback, PetsAreClaimedFedCarriedSentExploringAndRecalled) {
    LogIn();
    CPlayerInfo* me = users->GetLocalPlayer();
    ASSERT_NE(me, nullptr);
    const int32_t m = me->mCoins;
    auto* d = Open(new CPetInfoDlg);
    forward = [d](CMsg& msg) { d->OnNetMessage(msg); };
    ASSERT_TRUE(Await(11011));
    ASSERT_TRUE(PollUntil([&] { return received[11015] >= 1; }));
    EXPECT_EQ(d->Count(), 5);
    EXPECT_EQ(d->Current(), 1); // the carried pet first

    // Claim Bolt, who ran away: 500 M and back resting.
    PageTo(d, 4);
    ASSERT_TRUE(Shown("claim"));
    Fire("claim");
    Fire("claimok");
    ASSERT_TRUE(Await(11001));
    ASSERT_TRUE(Await(11011));
    EXPECT_EQ(me->mCoins, m - 500);
    EXPECT_TRUE(Shown("resting"));

    // Feed Tuft, the carried pet, from the item tab: 28 -> 78 satiety.
    PageTo(d, 1);
    Fire("item");
    const int row = RowOf(d, 1001); // the high-grade food
    ASSERT_GT(row, 0);
    Fire("CabinetButton" + std::to_string(row), 3);
    Confirm();
    ASSERT_TRUE(Await(11005));
    ASSERT_TRUE(Await(11011));
    EXPECT_EQ(d->Slot(1).pet.fullness, 78);

    // Carrying Pip while Zip explores is refused; Zip recalled comes back carried (Tuft
    // rests), then Pip carried (Zip rests) goes exploring.
    PageTo(d, 0);
    Fire("takeon");
    ASSERT_TRUE(Await(11007));
    EXPECT_EQ(BoxText(), "已有宠物在探险，不能再携带其他宠物");
    g_pZorUIMgr->CloseMessageBox();
    PageTo(d, 3);
    Fire("callback");
    Confirm();
    ASSERT_TRUE(Await(11023));
    ASSERT_TRUE(Await(11011));
    EXPECT_EQ(d->Slot(3).state, 1);
    EXPECT_EQ(d->Slot(1).state, 0);
    PageTo(d, 0);
    Fire("takeon");
    ASSERT_TRUE(Await(11007));
    ASSERT_TRUE(Await(11011));
    EXPECT_EQ(d->Slot(0).state, 1);
    EXPECT_EQ(d->Slot(3).state, 0);
    Fire("gorisk");
    Confirm();
    ASSERT_TRUE(Await(11007));
    ASSERT_TRUE(Await(11011));
    EXPECT_EQ(d->Slot(0).state, 3);
    EXPECT_TRUE(Shown("risking"));
    d->OnEscape(); // Esc closes it
    CloseFrames();
    EXPECT_TRUE(d->IsClosed());
    server.Stop(); // the world is read after its thread ended
    EXPECT_EQ(served->World().player.pets[0].state, 3);
    EXPECT_EQ(served->World().player.pets[4].state, 0);
}

// The carried pet's worn items and the head tab's rows, as the world's lists fill them:
// a head item shows on the head-item model wearing the item's own mesh, a cloth or face
// item on the pet model.
TEST_F(DialogsLoopback, HeadItemsShowOnTheHeadItemModelClothAndFaceOnThePet) {
    ASSERT_TRUE(test::LoadSampleDressTables()); // as the game loads them
    LogIn();
    auto* d = Open(new CPetInfoDlg);
    forward = [d](CMsg& msg) { d->OnNetMessage(msg); };
    ASSERT_TRUE(Await(11011));
    ASSERT_TRUE(PollUntil([&] { return received[11015] >= 1; }));
    ASSERT_EQ(d->Current(), 1); // Tuft, carried
    const auto cell = [](const std::string& name) {
        return dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl(name));
    };
    // A head item's cell: the head-item view, the item's display mesh on the head-item body.
    const auto expectHeadItem = [&](const std::string& name, int32_t item) {
        SCOPED_TRACE(name + " " + std::to_string(item));
        Ctl2D::CCtlAvtShow* show = cell(name);
        ASSERT_NE(show, nullptr);
        EXPECT_EQ(show->m_viewKind, 7) << "the head-item model";
        ASSERT_NE(show->GetMainModel(), nullptr);
        ASSERT_NE(show->GetMainModel()->GetPart(1), nullptr);
        SetCurrentArc("Datas\\PetAvatar.bin");
        CModel* mesh =
            g_pResourceMgr->GetModel(GetPetDressTable().Get(item).displayModelName.c_str());
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(show->GetMainModel()->GetPart(1)->GetModel(), mesh);
        mesh->Release();
    };
    const CPetEntry& tuft = d->Slot(1).pet;
    expectHeadItem("Equip3", tuft.petItems[2]);
    for (const char* worn : {"Equip1", "Equip2"}) {
        ASSERT_NE(cell(worn), nullptr);
        EXPECT_EQ(cell(worn)->m_viewKind, 4) << worn << ": on the pet model";
    }
    ASSERT_EQ(d->ActiveTab(), CPetInfoDlg::kHeadTab);
    const CPetInfoDlg::TabList& heads = d->TabItems(CPetInfoDlg::kHeadTab);
    ASSERT_FALSE(heads.items.empty());
    for (std::size_t row = 0; row < heads.items.size() && row < CPetInfoDlg::kRows; ++row) {
        expectHeadItem("CabinetItem" + std::to_string(row + 1),
                       static_cast<int32_t>(heads.items[row].itemId));
    }
    test::ClearDressTables();
}

TEST_F(DialogsLoopback, AStrangersCardAddsAFriendTheUserModelKnows) {
    LogIn();
    // The channel's users, so that the model knows the stranger.
    Send(CMsgOf(2010));
    ASSERT_TRUE(PollUntil([&] { return users->FindUser("Ivy") != nullptr; }));
    auto* d = Open(new CPlayerInformationDlg("Ivy"));
    forward = [d](CMsg& msg) { d->OnNetMessage(msg); };
    ASSERT_TRUE(Await(2038));
    EXPECT_EQ(Text("name"), "Ivy");
    ASSERT_TRUE(Shown("AddFriend"));
    Fire("AddFriend");
    ASSERT_TRUE(Await(2034));
    EXPECT_EQ(BoxText(), "已将Ivy添加到好友列表");
    EXPECT_TRUE(Shown("DelFriend"));
    EXPECT_EQ(users->FindUser("Ivy")->isFriend, 1);
}

TEST_F(DialogsLoopback, AMarriedCardShowsBothAfterTheSecondReply) {
    LogIn();
    auto* d = Open(new CPlayerInformationDlg("Kai"));
    forward = [d](CMsg& msg) { d->OnNetMessage(msg); };
    ASSERT_TRUE(PollUntil([&] { return received[2038] >= 2; }));
    EXPECT_EQ(Requests(2037), 2);
    EXPECT_EQ(Text("couplename"), "Mira");
    EXPECT_TRUE(Enabled("checkcouple"));
    auto* avatar = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("AvatarShow"));
    ASSERT_NE(avatar, nullptr);
    EXPECT_NE(avatar->GetPairModel(), nullptr);
}

TEST_F(DialogsLoopback, OwnDetailsSavedComeBackAndAPuzzleMerges) {
    LogIn();
    auto* d = Open(new CPlayerInformationDlg("Mira"));
    forward = [d](CMsg& msg) { d->OnNetMessage(msg); };
    ASSERT_TRUE(PollUntil([&] { return received[2038] >= 2; })); // Mira is married
    // The complete first puzzle merges: the server clears it and sends 3503 with 0.
    ASSERT_TRUE(Visible("PinTu0"));
    Fire("playerTabCheck1"); // the puzzles' page
    Fire("PinTu0");
    Confirm();
    ASSERT_TRUE(Await(3503));
    EXPECT_EQ(BoxText(), "碎片拼合成功,请至短信收件箱查收");
    g_pZorUIMgr->CloseMessageBox();
    ASSERT_TRUE(PollUntil([&] { return Requests(6000) == 1; }));

    Fire("playerTabCheck0"); // the details' page
    SetEdit("city_edit", "Bay");
    Fire("Confirm");
    CloseFrames();
    ASSERT_TRUE(d->IsClosed());
    ASSERT_TRUE(PollUntil([&] { return Requests(2043) == 1; }));
    auto* again = Open(new CPlayerInformationDlg("Mira"));
    forward = [again](CMsg& msg) { again->OnNetMessage(msg); };
    const int before = received[2038];
    ASSERT_TRUE(PollUntil([&] { return received[2038] >= before + 2; }));
    EXPECT_STREQ(again->Shown().city, "Bay");
    EXPECT_FALSE(Visible("PinTu0"));
}

// The world's rooms whose cards differ: a random song, six of six places, sub-mode 3.
TEST_F(DialogsLoopback, RoomCardsShowARandomSongAFullRoomAndSubModeThree) {
    LogIn();
    struct Case {
        int32_t room;
        const char* name;
        const char* mode;
        const char* state;
        const char* players;
        int rows;
    };
    const Case cases[] = {
        {102, "Speed Run", "道具战", "(等待)", "1/6", 1},
        {18, "Six Of Six", "男女PK模式", "(满员)", "6/6", 6},
        {3, "Diamond Hall", "炫舞模式(高级)", "(等待)", "1/6", 1},
    };
    for (const Case& c : cases) {
        auto* d = Open(new CRoomInFormationDlg(c.room));
        forward = [d](CMsg& msg) { d->OnNetMessage(msg); };
        ASSERT_TRUE(Await(2085)) << c.room;
        EXPECT_EQ(Text("roomname"), c.name);
        EXPECT_EQ(Text("gamemode"), c.mode) << c.room;
        EXPECT_EQ(Text("gamestate"), c.state) << c.room;
        EXPECT_EQ(Text("playersnum"), c.players) << c.room;
        EXPECT_EQ(Text("musicname") == "随机", c.room == 102) << c.room;
        auto* list = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("RoomPlayerList"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->RowCount(), c.rows) << c.room;
        forward = nullptr;
        dlg.reset();
    }
}

} // namespace
} // namespace dlgtest
