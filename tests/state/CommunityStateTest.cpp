// The square: entering (the mail list asked for, the fixed camera), the buildings' hover
// and clicks, leaving through a fade, the dialogs it steps and what it empties when it
// leaves.
#include "2DControl/CtlListCtrl.h"
#include "character/StageScene.h"
#include "data/MailBox.h"
#include "state/community/GamingDlg.h"
#include "state/community/MailDlg.h"
#include "state/community/MerryDlg.h"
#include "system/AnimPlayer.h"
#include "system/Camera.h"
#include "system/ModelInstance.h"
#include "system/ModelNode.h"
#include "system/Skeleton.h"
#include "tests/state/CommunityFixture.h"
#include "tests/support/Mouse.h"

namespace commtest {
namespace {

// Drives a CStateCommunity with mouse clicks, the Esc key, time steps and messages handed in, then
// reads the outcome from the square, the camera manager, the mail box, the configuration and the
// UI manager. Apart from the first test, which calls PreLoad and Initialize itself, each test
// starts with EnterSquare. A dialog is opened by clicking its building, and OpenFrames then runs
// before its own controls are used. The tests share the fixture's square pointer, and the UI
// manager is reached both through ui and through g_pZorUIMgr.
class CommunityState : public CommunityWorld {};

TEST_F(CommunityState, EnteringAsksForTheMailAndSetsTheSquaresCamera) {
    square = std::make_unique<CStateCommunity>();
    square->PreLoad();
    square->Initialize();
    ASSERT_EQ(CountSent(6000), 1);
    EXPECT_EQ(SentBody(6000), Bytes().U32(0).b);
    ASSERT_NE(square->Scene(), nullptr);
    EXPECT_EQ(cameras->currentCamera, square->Camera());
    // 1.1868240 radians is 68 degrees; Leave puts back 0.7853982, which is 45 degrees.
    EXPECT_NEAR(cameras->fieldOfView, 1.1868240f, 1e-6f);
    EXPECT_TRUE(Shown("wedding"));

    // A record goes in before Leave so that the count of 0 afterwards proves the box was emptied;
    // a box that had been empty all along would pass too.
    MailRecord m;
    m.mailId = 3;
    mail->AddMail(m);
    // Cleared here so that the 1 read after Leave can only come from Leave changing the field of
    // view back.
    cameras->projectionDirty = 0;
    square->Leave();
    EXPECT_EQ(cameras->currentCamera, nullptr);
    EXPECT_NEAR(cameras->fieldOfView, 0.7853982f, 1e-6f);
    EXPECT_EQ(cameras->projectionDirty, 1u);
    EXPECT_EQ(mail->GetCount(), 0);
    EXPECT_EQ(square->Scene(), nullptr);
    square.reset();
}

TEST_F(CommunityState, LeavingFadesOutAndSwitchesOnceTheFadeIsDone) {
    const struct {
        const char* how;
        int32_t next;
    } cases[] = {{"exit", 3}, {"esc", 3}, {"myhouse", 14}, {"ranking", 16}};
    // The lambda reads square when it is called, not now, so one registration serves the new
    // square that each case creates.
    MakeCurrent(15, [this] { return square.get(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        EnterSquare();
        // Zeroed so that each case shows only its own write: ranking, with next state 16, leaves 4
        // and the other three leave 0.
        config->webPageCode = 0;
        if (std::string(c.how) == "esc") {
            PressEsc();
        } else {
            Click(c.how);
        }
        EXPECT_TRUE(square->LeaveRequested());
        EXPECT_EQ(square->NextState(), c.next);
        EXPECT_EQ(BoxType(), 0);
        EXPECT_TRUE(ui->IsFading());
        EXPECT_EQ(config->webPageCode, c.next == 16 ? 4 : 0);
        // The fade is still unfinished after 500 and done by 500 + 600 = 1100, so Leave comes only
        // after its end.
        Step(500);
        EXPECT_FALSE(ui->IsFadeDone());
        Step(600);
        EXPECT_TRUE(ui->IsFadeDone());
        square->Leave();
        square.reset();
        // The box and the fade are closed by hand, or the BoxType and IsFading checks of the next
        // case could pass on what this one left.
        g_pZorUIMgr->CloseMessageBox();
        ui->StopFade();
    }
}

TEST_F(CommunityState, HoveringSetsTheBuildingsFlagUnlessItsDialogIsOpen) {
    EnterSquare();
    const struct {
        const char* button;
        int flag;
    } cases[] = {{"myhouse", CStageScene::kHome},   {"ranking", CStageScene::kBoard},
                 {"family", CStageScene::kLamps},   {"exit", CStageScene::kExit},
                 {"building", CStageScene::kPlayZone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Ctl2D::CCtlBase* b = g_pZorUIMgr->FindControl(c.button);
        ASSERT_NE(b, nullptr);
        test::Hover(*ui, *b);
        EXPECT_EQ(square->Scene()->highlightFlags[c.flag], 1);
        // With true as its last argument Hover ends the hovering, and the flag must drop back to
        // 0.
        test::Hover(*ui, *b, true);
        EXPECT_EQ(square->Scene()->highlightFlags[c.flag], 0);
    }
    // The loop left the kLamps flag at 0, so a 0 after this hover means that the open dialog kept
    // it from being raised.
    Click("family");
    test::Hover(*ui, *g_pZorUIMgr->FindControl("family"));
    EXPECT_EQ(square->Scene()->highlightFlags[CStageScene::kLamps], 0);
}

// Goes from node to model instance to skeleton to player. The result is null when object k is not
// a CModelNode or its model has no skeleton, so callers can assert on it.
CAnimPlayer* PlayerOfObject(CStageScene& scene, uint32_t k) {
    auto* node = dynamic_cast<CModelNode*>(scene.nodes.at(k));
    return node != nullptr && node->GetInstance()->GetSkeleton() != nullptr
               ? node->GetInstance()->GetSkeleton()->GetAnimPlayer()
               : nullptr;
}

TEST_F(CommunityState, HoveredObjectsMoveWhileObjectFifteenRestsAndGoesOnWhereItStopped) {
    EnterSquare();
    CStageScene& scene = *square->Scene();
    ASSERT_EQ(scene.GetObjectCount(), 16u);
    CAnimPlayer* house = PlayerOfObject(scene, 1);
    CAnimPlayer* turning = PlayerOfObject(scene, 15);
    ASSERT_NE(house, nullptr);
    ASSERT_NE(turning, nullptr);
    for (uint32_t k : {1u, 3u, 4u, 6u, 8u, 10u, 11u, 12u, 14u}) {
        EXPECT_FALSE(PlayerOfObject(scene, k)->IsPlaying()) << k; // at rest
    }
    EXPECT_TRUE(turning->IsPlaying());
    // Lets object 15 run on for a while before its time is noted, so that going on from there can
    // be told from starting again at 0.
    for (int i = 0; i < 5; ++i) {
        Step(100);
        queue->UpdateTransforms();
    }
    const float turned = turning->GetTime();
    Ctl2D::CCtlBase* myhouse = g_pZorUIMgr->FindControl("myhouse");
    ASSERT_NE(myhouse, nullptr);
    test::Hover(*ui, *myhouse);
    EXPECT_TRUE(house->IsPlaying());
    EXPECT_FALSE(turning->IsPlaying());
    EXPECT_FLOAT_EQ(square->PausedTime(), turned);
    test::Hover(*ui, *myhouse, true);
    EXPECT_FALSE(house->IsPlaying());
    // The two players end a hover differently: the house is rewound to 0, while object 15 takes up
    // the time saved in PausedTime.
    EXPECT_EQ(house->GetTime(), 0.0f);
    EXPECT_TRUE(turning->IsPlaying());
    EXPECT_FLOAT_EQ(turning->GetTime(), turning->WrapTime(turned));
    // The wedding objects stay at rest while the hall is open.
    Click("wedding");
    OpenFrames();
    test::Hover(*ui, *g_pZorUIMgr->FindControl("wedding"));
    EXPECT_FALSE(PlayerOfObject(scene, 4)->IsPlaying());
    EXPECT_TRUE(turning->IsPlaying());
}

TEST_F(CommunityState, TheCardGamesMailButtonOpensTheMailAndClosingItReturnsToTheGame) {
    EnterSquare();
    Click("building");
    CGamingDlg* game = square->GamingDialog();
    ASSERT_NE(game, nullptr);
    Click("building"); // a second click before the machine shows: ignored
    EXPECT_EQ(square->GamingDialog(), game);
    OpenFrames();
    Click("Mail");
    // Waits at most 20 steps of 50, 1000 in all, and stops as soon as the mail dialog exists; the
    // asserts below catch a wait that ran out.
    for (int i = 0; i < 20 && square->MailDialog() == nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(square->GamingDialog(), nullptr);
    ASSERT_NE(square->MailDialog(), nullptr);
    OpenFrames();
    EXPECT_EQ(CountSent(6000), 1);
    Click("Close");
    for (int i = 0; i < 10 && square->MailDialog() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(square->MailDialog(), nullptr);
    // Only a non-null dialog is asked for. The first one was gone once the mail opened, so the old
    // game pointer must not be compared or used here.
    EXPECT_NE(square->GamingDialog(), nullptr);
}

TEST_F(CommunityState, OpenDialogsReadEachMessageFromItsStart) {
    EnterSquare();
    Click("wedding");
    OpenFrames();
    Msg friends(2032);
    // A zero, the number 2 and two names must give two rows; reading that began further in would
    // take other bytes for these fields.
    friends << int32_t{0} << uint32_t{2} << "Kai" << "Nox";
    Hand(friends);
    auto* list = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("Friend_List"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->RowCount(), 2);
}

TEST_F(CommunityState, LeaveDeletesEveryDialog) {
    EnterSquare();
    Click("wedding");
    OpenFrames();
    // The dialog is still open at this point, so its removal, and that of its control merry0, is
    // the work of Leave and not of a close button.
    square->Leave();
    EXPECT_EQ(square->MerryDialog(), nullptr);
    EXPECT_EQ(g_pZorUIMgr->FindControl("merry0"), nullptr);
    square.reset();
}

} // namespace
} // namespace commtest
