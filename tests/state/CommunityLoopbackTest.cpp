// The square over a real connection to the loopback world of the sample: the mail list in
// two parts and the invitation it brings, a locked room joined through the password, a
// proposal the scripted partner accepts, a mail sent to oneself and read back.
#include <cstdio>
#include <map>
#include <string>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/FamilyInfo.h"
#include "state/community/FamilyDlg.h"
#include "state/community/GamingDlg.h"
#include "state/community/MailDlg.h"
#include "state/community/MerryDlg.h"
#include "state/dialog/RoomDialogs.h"
#include "state/room/RoomUi.h"
#include "tests/support/LoopbackLogin.h"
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
        served = std::make_unique<CLoopbackWorld>(w);
        served->Attach(server);
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        realNet = kernel->GetNetHandler();
        realNet->m_receivers.Append(MakeMemberDelegate(this, &CommunityLoopback::OnNet));
        ASSERT_TRUE(realNet->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(PollUntil([&] { return realNet->IsConnected() && !server.Clients().empty(); }));
        ASSERT_TRUE(test::LogInLoopback(*realNet));
        CMsg own;
        own.ID(2000);
        realNet->SendMsg(own, 1, 0);
        ASSERT_TRUE(PollUntil([&] { return received[2001] >= 1; }));
        EnterSquare();
    }
    void TearDown() override {
        realNet->m_receivers.Remove(MakeMemberDelegate(this, &CommunityLoopback::OnNet));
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

    world::World w;
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* realNet = nullptr;
    std::map<uint16_t, int> received;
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
    square->PasswordDialog()->OnOk(0, 0, 0);
    ASSERT_TRUE(PollUntil([&] { return received[3003] >= 1 && square->LeaveRequested(); }));
    EXPECT_EQ(square->NextState(), 6);
}

TEST_F(CommunityLoopback, TheScriptedPartnerAcceptsAProposal) {
    CMsg bagAsk;
    bagAsk.ID(7000);
    realNet->SendMsg(bagAsk, 1, 0);
    ASSERT_TRUE(PollUntil([&] { return received[7001] >= 1; }));
    square->OnWeddingClick();
    OpenFrames();
    CMerryDlg* hall = square->MerryDialog();
    ASSERT_NE(hall, nullptr);
    ASSERT_FALSE(hall->OwnedRings().empty());
    hall->OnTab(3);
    Step();
    SetEdit("EditMailAddress", "Kai");
    auto* rings = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("Ring_List"));
    ASSERT_NE(rings, nullptr);
    rings->SelectItem(0);
    hall->OnRingPick();
    hall->OnSendClick();
    Answer(1);
    const int refreshed = received[2001];
    ASSERT_TRUE(PollUntil([&] { return received[6505] >= 1 && received[2001] > refreshed; }));
    EXPECT_EQ(received[6501], 1);
    EXPECT_EQ(Box(), "恭喜您与玩家Kai正式结为夫妻。请到邮件箱领取结婚礼品。");
}

TEST_F(CommunityLoopback, AMailSentToOneselfIsReadBack) {
    square->OnBuildingClick();
    square->GamingDialog()->mailRequested = true;
    square->GamingDialog()->OnEscape();
    Step();
    ASSERT_NE(square->MailDialog(), nullptr);
    OpenFrames();
    auto* rows = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("MailShowList"));
    ASSERT_NE(rows, nullptr);
    const int32_t before = static_cast<int32_t>(w.mails.size());
    ASSERT_TRUE(PollUntil([&] { return rows->RowCount() == before; }));
    CMailDlg* dlg = square->MailDialog();
    dlg->OnNewMailClick();
    SetEdit("EditMailAddress", "Mira");
    SetEdit("EditMailTitle", "Note");
    SetEdit("EditMailText", "Hello there");
    dlg->OnSendClick();
    ASSERT_TRUE(PollUntil([&] { return Box() == "邮件已发送"; }));
    g_pZorUIMgr->CloseMessageBox();
    CMsg list;
    list.ID(6000);
    realNet->SendMsg(list, 1, 0);
    ASSERT_TRUE(PollUntil([&] { return rows->RowCount() == before + 1; }));
    rows->SelectItem(before);
    dlg->OnMailSelect();
    ASSERT_TRUE(PollUntil([&] { return LabelText("MailTextLabel") == "Hello there"; }));
    EXPECT_EQ(LabelText("MailTitleLabel"), "Note");
}

TEST_F(CommunityLoopback, TheHeadApprovesTheWorldsApplicant) {
    CFamilyInfo family;
    // the login's record: the head of the world's family
    std::snprintf(Own()->familyName, sizeof Own()->familyName, "%s", w.family.name.c_str());
    Own()->familyPost = CFamilyDlg::kHeadRank;
    square->OnFamilyClick();
    OpenFrames();
    CFamilyDlg* dlg = square->FamilyDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(PollUntil([&] { return received[7519] >= 3; }));
    EXPECT_EQ(dlg->FamilyTotal(), 95);
    EXPECT_EQ(dlg->HonourRanking().size(), 95u);
    dlg->OnTab(1);
    ASSERT_TRUE(PollUntil([&] { return received[7509] >= 3 && received[7505] >= 1; }));
    ASSERT_EQ(family.Family().members.size(), 100u) << "both parts of the member list";
    ASSERT_EQ(family.Family().applicants.size(), 12u);
    dlg->OnMemberTabClick();
    dlg->OnApplicantsClick();
    roomui::SetPushed("Select0", true);
    dlg->OnApproveClick();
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
    square->OnBuildingClick();
    OpenFrames();
    CGamingDlg* game = square->GamingDialog();
    ASSERT_NE(game, nullptr);
    ASSERT_GT(Own()->yPoints, 0);
    const int lists = received[6001];
    game->OnLeverPress();
    game->OnLeverRelease();
    ASSERT_TRUE(PollUntil([&] { return received[3501] >= 1 && !game->Running(); }));
    EXPECT_EQ(game->Grade(), 1) << "the world's first game wins kind 0";
    ASSERT_TRUE(PollUntil([&] { return received[6001] >= lists + 2; }));
    game->OnMailClick();
    Step();
    ASSERT_NE(square->MailDialog(), nullptr);
    OpenFrames();
    bool listed = false;
    CMailBox::Iterator it;
    for (MailRecord* m = mail->GetFirst(&it); m != nullptr; m = mail->GetNext(&it)) {
        listed = listed || std::string(m->mailTitle) == "Grass Ring";
    }
    EXPECT_TRUE(listed);
}

} // namespace
} // namespace commtest
