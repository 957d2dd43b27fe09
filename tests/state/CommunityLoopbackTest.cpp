// The square over a real connection to the loopback world of the sample: the mail list in
// two parts and the invitation it brings, a locked room joined through the password, a
// proposal the scripted partner accepts, a mail sent to oneself and read back; and with a
// second player online over its own bare connection, proposals between the two and a
// family application the head approves.
#include <cstdio>
#include <map>
#include <string>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/FamilyInfo.h"
#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "state/community/FamilyDlg.h"
#include "state/community/GamingDlg.h"
#include "state/community/MailDlg.h"
#include "state/community/MerryDlg.h"
#include "state/dialog/RoomDialogs.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/Mouse.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldCommunity.h"
#include "tools/loopback/WorldLobbyUsers.h"
#include "tests/state/CommunityFixture.h"

namespace commtest {
namespace {

class CommunityLoopback : public CommunityWorld {
protected:
    CommunityLoopback() : CommunityWorld(CreateNetvio(), new test::FakeNormalTimer) {}
    void SetUp() override {
        std::string error;
        std::string path = ZOR_SOURCE_DIR;
        path += "/sample/world.txt";
        ASSERT_TRUE(w.Load(path, error)) << error;
        if (single) { // not married yet: the hall offers the proposal
            w.player.coupleLevel = 0;
            w.player.partner.clear();
        }
        served = std::make_unique<CLoopbackWorld>(w);
        served->Attach(server);
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        realNet = kernel->GetNetHandler();
        realNet->m_receivers.Append(MakeMemberDelegate(this, &CommunityLoopback::OnNet));
        ASSERT_TRUE(realNet->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(PollUntil([&] { return realNet->IsConnected() && !server.Clients().empty(); }));
        ASSERT_TRUE(test::LogInLoopback(*realNet, account));
        CMsg own;
        own.ID(2000);
        realNet->SendMsg(own, 1, 0);
        ASSERT_TRUE(PollUntil([&] { return received[2001] >= 1; }));
        EnterSquare();
    }
    void TearDown() override {
        if (realNet != nullptr) {
            realNet->m_receivers.Remove(MakeMemberDelegate(this, &CommunityLoopback::OnNet));
        }
        if (square) {
            square->Leave();
            square.reset();
        }
        server.Stop();
    }
    void OnNet(CMsg* msg) {
        ++received[msg->GetID()];
        if (square) {
            Hand(*msg);
        }
    }
    bool PollUntil(const std::function<bool()>& done) {
        return test::WaitFor([&] {
            realNet->Poll();
            if (square) {
                Step();
            }
            return done();
        });
    }
    std::string Box() const { return BoxText(); }

    const char* account = "dancer1";
    bool single = false;
    world::World w;
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* realNet = nullptr;
    std::map<uint16_t, int> received;
};

// The other player online: a bare connection logged in as account, keeping what it is sent.
class Peer {
public:
    Peer(int port, const char* account) : m_net(CreateNetvio()) {
        m_net->m_receivers.Append(MakeMemberDelegate(this, &Peer::OnNet));
        if (m_net->Connect("127.0.0.1", port) && test::WaitFor([&] {
                m_net->Poll();
                return m_net->IsConnected();
            })) {
            m_in = static_cast<bool>(test::LogInLoopback(*m_net, account));
        }
    }
    ~Peer() {
        m_net->m_receivers.Remove(MakeMemberDelegate(this, &Peer::OnNet));
        delete m_net;
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool LoggedIn() const { return m_in; }
    void Send(CMsg msg) { m_net->SendMsg(msg, 1, 0); }
    void Poll() { m_net->Poll(); }
    void Forget() { m_got.clear(); }
    // The last message with id, read from its start; null none.
    CMsg* Last(uint16_t id) {
        for (auto it = m_got.rbegin(); it != m_got.rend(); ++it) {
            if (it->GetID() == id) {
                it->Clear();
                return &*it;
            }
        }
        return nullptr;
    }

private:
    void OnNet(CMsg& msg) {
        m_got.push_back(msg);
    }

    INetHandler* m_net;
    bool m_in = false;
    std::vector<CMsg> m_got;
};

TEST_F(CommunityLoopback, TheMailListComesInTwoPartsAndALockedRoomIsJoinedWithItsPassword) {
    ASSERT_TRUE(PollUntil([&] { return received[6001] >= 2 && BoxType() == 3; }));
    EXPECT_EQ(mail->GetCount(), static_cast<int>(w.mails.size()));
    EXPECT_EQ(Box(), "玩家Kai邀请你进入房间101游戏，是否同意？");
    Answer(2);
    server.Push(server.Clients().front(), world::Invite("Kai", 8, 1));
    ASSERT_TRUE(PollUntil([&] { return BoxType() == 3; }));
    Answer(1);
    ASSERT_NE(square->PasswordDialog(), nullptr);
    OpenFrames();
    SetEdit("Dialog-Password", "1234");
    Click("Dialog-OK");
    ASSERT_TRUE(PollUntil([&] { return received[3003] >= 1 && square->LeaveRequested(); }));
    EXPECT_EQ(square->NextState(), 6);
}

class CommunityLoopbackSingle : public CommunityLoopback {
protected:
    CommunityLoopbackSingle() { single = true; }
};

TEST_F(CommunityLoopbackSingle, TheScriptedPartnerAcceptsAProposal) {
    ASSERT_TRUE(PollUntil([&] { return received[6001] >= 2 && BoxType() == 3; }));
    Answer(2); // the square's invitation, declined before the player types
    CMsg bagAsk;
    bagAsk.ID(7000);
    realNet->SendMsg(bagAsk, 1, 0);
    ASSERT_TRUE(PollUntil([&] { return received[7001] >= 1; }));
    Own()->coupleLevel = 0; // the login's record
    Click("wedding");
    OpenFrames();
    CMerryDlg* hall = square->MerryDialog();
    ASSERT_NE(hall, nullptr);
    ASSERT_FALSE(hall->OwnedRings().empty());
    Click("button3");
    Step();
    SetEdit("EditMailAddress", "Kai");
    Click("Ring");
    auto* rings = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("Ring_List"));
    ASSERT_NE(rings, nullptr);
    test::PressRow(*ui, *rings, 0);
    Click("send");
    Answer(1);
    const int refreshed = received[2001];
    ASSERT_TRUE(PollUntil([&] { return received[6505] >= 1 && received[2001] > refreshed; }));
    EXPECT_EQ(received[6501], 1);
    EXPECT_EQ(Box(), "恭喜您与玩家Kai正式结为夫妻。请到邮件箱领取结婚礼品。");
}

TEST_F(CommunityLoopback, AMailSentToOneselfIsReadBack) {
    ASSERT_TRUE(PollUntil([&] { return received[6001] >= 2 && BoxType() == 3; }));
    Answer(2); // the square's invitation, declined before the player types
    Click("building");
    OpenFrames();
    ASSERT_NE(square->GamingDialog(), nullptr);
    Click("Mail"); // the card machine's mail button: the machine closes, the mail opens
    ASSERT_TRUE(PollUntil([&] { return square->MailDialog() != nullptr; }));
    OpenFrames();
    auto* rows = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("MailShowList"));
    ASSERT_NE(rows, nullptr);
    const int32_t before = static_cast<int32_t>(w.mails.size());
    ASSERT_TRUE(PollUntil([&] { return rows->RowCount() == before; }));
    Click("NewMail");
    SetEdit("EditMailAddress", "Mira");
    SetEdit("EditMailTitle", "Note");
    SetEdit("EditMailText", "Hello there");
    Click("SendMail");
    ASSERT_TRUE(PollUntil([&] { return Box() == "邮件已发送"; }));
    Answer(test::OneButtonResult(*ui));
    CMsg list;
    list.ID(6000);
    realNet->SendMsg(list, 1, 0);
    ASSERT_TRUE(PollUntil([&] { return rows->RowCount() == before + 1; }));
    // Below the list's page: a press in the list gives it the wheel, the wheel turned
    // towards the player to the list's end shows the new mail.
    test::PressRow(*ui, *rows, rows->GetTopRow());
    test::Wheel(*ui, -before);
    ASSERT_TRUE(PollUntil([&] { return rows->GetTopRow() > 0; }));
    test::PressRow(*ui, *rows, before);
    ASSERT_TRUE(PollUntil([&] { return LabelText("MailTextLabel") == "Hello there"; }));
    EXPECT_EQ(LabelText("MailTitleLabel"), "Note");
}

TEST_F(CommunityLoopback, TheHeadApprovesTheWorldsApplicant) {
    CFamilyInfo family;
    ASSERT_TRUE(PollUntil([&] { return received[6001] >= 2 && BoxType() == 3; }));
    Answer(2); // the square's invitation
    // the login's record: the head of the world's family
    std::snprintf(Own()->familyName, sizeof Own()->familyName, "%s", w.family.name.c_str());
    Own()->familyPost = CFamilyDlg::kHeadRank;
    Click("family");
    OpenFrames();
    CFamilyDlg* dlg = square->FamilyDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(PollUntil([&] { return received[7519] >= 3; }));
    EXPECT_EQ(dlg->FamilyTotal(), 95);
    EXPECT_EQ(dlg->HonourRanking().size(), 95u);
    Click("Button1");
    ASSERT_TRUE(PollUntil([&] { return received[7509] >= 3 && received[7505] >= 1; }));
    ASSERT_EQ(family.Family().members.size(), 100u) << "both parts of the member list";
    ASSERT_EQ(family.Family().applicants.size(), 12u);
    Click("familyMem");
    Click("PrepMem");
    Click("Select0");
    Click("pass");
    Answer(1);
    ASSERT_TRUE(PollUntil([&] { return received[7515] >= 1 && received[7509] >= 6; }));
    EXPECT_EQ(Box(), "通过了1个人的加入申请");
    ASSERT_EQ(family.Family().members.size(), 101u);
    EXPECT_STREQ(family.Family().members.back().name, "Hopeful0");
    EXPECT_EQ(family.Family().applicants.size(), 11u);
}

TEST_F(CommunityLoopback, TheCardMachinePlaysUntilAPrizeAndItsMailIsListed) {
    ASSERT_TRUE(PollUntil([&] { return received[6001] >= 2; }));
    g_pZorUIMgr->CloseMessageBox(); // the square's invitation
    Own()->yPoints = w.player.yPoints; // the login's record: the world's coupons
    Click("building");
    OpenFrames();
    CGamingDlg* game = square->GamingDialog();
    ASSERT_NE(game, nullptr);
    ASSERT_GT(Own()->yPoints, 0);
    const int lists = received[6001];
    Ctl2D::CCtlBase* lever = g_pZorUIMgr->FindControl("PullDown");
    ASSERT_NE(lever, nullptr);
    test::PressMiddle(*ui, *lever);
    Step();
    test::ReleaseMiddle(*ui, *lever);
    ASSERT_TRUE(PollUntil([&] { return received[3501] >= 1 && !game->Running(); }));
    EXPECT_EQ(game->Grade(), 1) << "the world's first game wins kind 0";
    ASSERT_TRUE(PollUntil([&] { return received[6001] >= lists + 2; }));
    // The new mail list brings the square's invitation again: declined, the prize show
    // goes on to the prize's box, and then the machine takes clicks again.
    ASSERT_TRUE(PollUntil([&] { return BoxType() == 3; }));
    Answer(2);
    ASSERT_TRUE(PollUntil([&] { return BoxType() == 5; }));
    Answer(test::OneButtonResult(*ui));
    ASSERT_TRUE(PollUntil([&] { return test::Reachable(*ui, "Mail"); }));
    Click("Mail");
    ASSERT_TRUE(PollUntil([&] { return square->MailDialog() != nullptr; }));
    OpenFrames();
    bool listed = false;
    CMailBox::Iterator it;
    for (MailRecord* m = mail->GetFirst(&it); m != nullptr; m = mail->GetNext(&it)) {
        listed = listed || std::string(m->mailTitle) == "Grass Ring";
    }
    EXPECT_TRUE(listed);
}

// Ruby, online on her own connection, proposes; Mira answers in her square's box and both
// hear the outcome; a yes weds both records, and then a ring change passes between them.
TEST_F(CommunityLoopback, AProposalFromAnotherPlayerIsAnsweredInTheBox) {
    ASSERT_TRUE(PollUntil([&] { return received[6001] >= 2; }));
    g_pZorUIMgr->CloseMessageBox(); // the square's invitation
    const struct {
        int button; // Yes 3, No 4
        const char* miraBox;
        uint8_t rubyHears;
        uint8_t rubyCouple;
    } rows[] = {{4, "", 0, 0}, {3, "恭喜您与玩家Ruby正式结为夫妻。请到邮件箱领取结婚礼品。", 1, 2}};
    Peer ruby(server.Port(), "dancer2");
    ASSERT_TRUE(ruby.LoggedIn());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        ruby.Forget();
        CMsg propose;
        propose.ID(6500) << "Mira" << "Dance with me" << uint8_t{2};
        ruby.Send(propose);
        ASSERT_TRUE(PollUntil([&] { return BoxType() == 4; }));
        EXPECT_EQ(Box(), "玩家Ruby向你求婚:\nDance with me\n你愿意吗？");
        const int results = received[6505];
        Answer(row.button);
        ASSERT_TRUE(PollUntil([&] {
            ruby.Poll();
            return received[6505] > results && ruby.Last(6505) != nullptr;
        }));
        EXPECT_EQ(BoxType() == -1 ? std::string() : Box(), row.miraBox);
        g_pZorUIMgr->CloseMessageBox();
        CMsg& heard = *ruby.Last(6505);
        uint8_t answer = 9;
        int32_t result = 0;
        std::string name;
        heard >> answer >> result >> name;
        EXPECT_EQ(answer, row.rubyHears);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(name, "Mira");
        CMsg ask;
        ask.ID(2000);
        ruby.Forget();
        ruby.Send(ask);
        ASSERT_TRUE(PollUntil([&] {
            ruby.Poll();
            return ruby.Last(2001) != nullptr;
        }));
        CMsg& own = *ruby.Last(2001);
        uint8_t sex = 0, couple = 9;
        own >> result >> name >> sex >> couple;
        EXPECT_EQ(name, "Ruby");
        EXPECT_EQ(couple, row.rubyCouple);
    }
    // Wed now: Ruby asks for ring 3, Mira's box asks her, and her yes reaches Ruby.
    ruby.Forget();
    CMsg change;
    change.ID(6506) << uint8_t{3} << "A new ring";
    ruby.Send(change);
    ASSERT_TRUE(PollUntil([&] { return BoxType() == 4; }));
    const int changes = received[6511];
    Answer(3);
    ASSERT_TRUE(PollUntil([&] {
        ruby.Poll();
        return received[6511] > changes && ruby.Last(6511) != nullptr;
    }));
    EXPECT_NE(Box().find("结婚戒指已成功更换成"), std::string::npos) << Box();
    uint8_t answer = 9, ring = 0;
    int32_t result = 0;
    *ruby.Last(6511) >> answer >> result >> ring;
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ring, 3);
}

// Mira, single, proposes from the wedding hall to Ruby online, who refuses on her connection.
TEST_F(CommunityLoopbackSingle, AProposalToAnotherPlayerReachesHerAndHerAnswerComesBack) {
    ASSERT_TRUE(PollUntil([&] { return received[6001] >= 2 && BoxType() == 3; }));
    Answer(2); // the square's invitation, declined before the player types
    Peer ruby(server.Port(), "dancer2");
    ASSERT_TRUE(ruby.LoggedIn());
    CMsg bagAsk;
    bagAsk.ID(7000);
    realNet->SendMsg(bagAsk, 1, 0);
    ASSERT_TRUE(PollUntil([&] { return received[7001] >= 1; }));
    Own()->coupleLevel = 0; // the login's record
    Click("wedding");
    OpenFrames();
    ASSERT_NE(square->MerryDialog(), nullptr);
    Click("button3");
    Step();
    SetEdit("EditMailAddress", "Ruby");
    Click("Ring");
    Step();
    auto* rings = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("Ring_List"));
    ASSERT_NE(rings, nullptr);
    test::PressRow(*ui, *rings, 0);
    Click("send");
    Answer(1);
    ASSERT_TRUE(PollUntil([&] {
        ruby.Poll();
        return ruby.Last(6501) != nullptr;
    }));
    CMsg& proposal = *ruby.Last(6501);
    uint32_t kind = 0;
    std::string from;
    uint8_t ring = 0;
    proposal >> kind >> from >> ring;
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(from, "Mira");
    CMsg refuse;
    refuse.ID(6504) << uint8_t{0} << from << ring;
    ruby.Send(refuse);
    ASSERT_TRUE(PollUntil([&] { return received[6505] >= 1; }));
    EXPECT_EQ(Box(), "玩家Ruby已经谢绝了您的求婚申请~");
}

class CommunityLoopbackAsRuby : public CommunityLoopback {
protected:
    CommunityLoopbackAsRuby() { account = "dancer2"; }
};

// Ruby applies to Mira's family from the search, Mira (the head, online on her own
// connection) approves, and Ruby's own family page lists her among the members.
TEST_F(CommunityLoopbackAsRuby, AnApplicantApprovedByTheHeadSeesHerFamilysMembers) {
    CFamilyInfo family;
    const int refreshed = received[2001];
    CMsg own;
    own.ID(2000);
    realNet->SendMsg(own, 1, 0);
    ASSERT_TRUE(PollUntil([&] { return received[2001] > refreshed; }));
    ASSERT_STREQ(Own()->name, "Ruby");
    ASSERT_STREQ(Own()->familyName, "");
    ASSERT_TRUE(PollUntil([&] { return received[6001] >= 2; }));
    g_pZorUIMgr->CloseMessageBox(); // the square's invitation
    Click("family");
    OpenFrames();
    CFamilyDlg* dlg = square->FamilyDialog();
    ASSERT_NE(dlg, nullptr);
    Click("Button2");
    Step(); // the page shows in the next frame
    SetEdit("SerchFamilyName", w.family.name.c_str());
    Click("Search");
    ASSERT_TRUE(PollUntil([&] { return received[7528] >= 1; }));
    auto* found = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("FamilyList"));
    ASSERT_NE(found, nullptr);
    test::PressRow(*ui, *found, 0);
    const int applied = received[2001];
    Click("Join1");
    Answer(1);
    ASSERT_TRUE(PollUntil([&] { return received[7511] >= 1 && received[2001] > applied; }));
    EXPECT_EQ(Box(), "您的申请已经提交给家族族长,请耐心等待回复");
    Answer(test::OneButtonResult(*ui));
    EXPECT_EQ(std::string(Own()->familyName), w.family.name);
    EXPECT_EQ(Own()->familyPost, 0) << "pending";

    Peer mira(server.Port(), "dancer1");
    ASSERT_TRUE(mira.LoggedIn());
    CMsg approve;
    approve.ID(7514) << uint16_t{1} << uint8_t{1} << "Ruby";
    mira.Send(approve);
    ASSERT_TRUE(PollUntil([&] {
        mira.Poll();
        return mira.Last(7515) != nullptr;
    }));
    int32_t decided = 0;
    *mira.Last(7515) >> decided;
    EXPECT_EQ(decided, 1);

    const int approved = received[2001];
    realNet->SendMsg(own, 1, 0);
    ASSERT_TRUE(PollUntil([&] { return received[2001] > approved; }));
    EXPECT_NE(Own()->familyPost, 0) << "a full member";
    const int lists = received[7509];
    // Back from the family's details the search showed, to the tabs.
    for (const char* back : {"FamilyBack1", "FamilyBack2"}) {
        if (test::Reachable(*ui, back)) {
            Click(back);
        }
    }
    Click("Button1");
    ASSERT_TRUE(PollUntil([&] { return received[7509] >= lists + 3; }));
    const auto& members = family.Family().members;
    ASSERT_EQ(members.size(), w.family.members.size() + 1);
    EXPECT_STREQ(members.back().name, "Ruby");
    EXPECT_TRUE(family.Family().applicants.size() == w.family.applicants.size());
}

} // namespace
} // namespace commtest
