// The friend notice over its queue and the add-friend dialog.
#include "data/NoticeQueue.h"
#include "state/dialog/AddFriendDlg.h"
#include "state/dialog/FriendNoticeDlg.h"
#include "tests/state/dialog/ProfileFixture.h"

namespace dlgtest {
namespace {

// The tests drive two dialogs through named controls and check what they show and send. Queue
// fills the notice queue as the network would, with one 2047 message per name, and does so before
// the dialog is created, because the dialog shows the first entry once it opens. Next and Confirm
// then use up the entries, and a dialog with none left closes itself.
class FriendDialogsTest : public ProfileWorld {
protected:
    void TearDown() override { g_pZorUIMgr->CloseMessageBox(); }
    void Queue(const std::vector<std::string>& names) {
        for (const std::string& n : names) {
            CMsg m = wire::Notice2047(n).msg;
            m.Clear();
            notices.OnNetMessage(m);
        }
    }
    CNoticeQueue notices;
};

TEST_F(FriendDialogsTest, AnEmptyQueueClosesTheNoticeAtOnce) {
    CFriendNoticeDlg dlg;
    Frame(dlg);
    EXPECT_TRUE(ClosesWithin(dlg));
}

TEST_F(FriendDialogsTest, ThreeNoticesAreShownInTurnAndConfirmEmptiesTheQueue) {
    Know("Bob", true);
    Queue({"Ann", "Bob", "Cy"});
    CFriendNoticeDlg dlg;
    Open(dlg);
    EXPECT_EQ(LabelText("Text"), "Ann已将你添加为好友");
    EXPECT_TRUE(Shown("Next"));
    EXPECT_TRUE(Enabled("AddFriend"));
    Click("AddFriend");
    // The body is the bare name and a closing zero, without a length: four bytes for Ann.
    EXPECT_EQ(SentBody(2033), (std::vector<uint8_t>{'A', 'n', 'n', 0}));
    Click("Next");
    // The wording does not depend on friendship: Cy, no friend, gets Bob's sentence, and the first
    // notice alone reads differently.
    EXPECT_EQ(LabelText("Text"), "Bob已将你添加至好友列表");
    EXPECT_FALSE(Enabled("AddFriend")); // already a friend
    Click("Next");
    EXPECT_EQ(LabelText("Text"), "Cy已将你添加至好友列表");
    EXPECT_FALSE(Shown("Next"));
    EXPECT_TRUE(Enabled("AddFriend")); // not a friend: enabled again
    // One more frame shows that the dialog's own update does not disable the button again.
    Frame(dlg);
    EXPECT_TRUE(Enabled("AddFriend"));
    Click("Confirm");
    EXPECT_EQ(notices.GetCount(), 0);
    EXPECT_TRUE(ClosesWithin(dlg));
}

TEST_F(FriendDialogsTest, OneNoticeHidesNextAndEscConsumesIt) {
    Queue({"Ann"});
    CFriendNoticeDlg dlg;
    Open(dlg);
    EXPECT_FALSE(Shown("Next"));
    dlg.OnEscape();
    EXPECT_EQ(notices.GetCount(), 0);
    EXPECT_EQ(dlg.Current(), "");
}

TEST_F(FriendDialogsTest, AddFriendAsksForANameThenSendsIt) {
    CAddFriendDlg dlg;
    Open(dlg);
    Click("Dialog-AddFriend");
    EXPECT_EQ(BoxText(), "请输入玩家昵称");
    EXPECT_EQ(CountSent(2033), 0);
    EXPECT_FALSE(dlg.IsClosed());
    // The refusal left the dialog open, so the same instance takes the name next.
    g_pZorUIMgr->CloseMessageBox();
    SetEdit("Dialog-PlayerName", "Zed");
    Click("Dialog-AddFriend");
    EXPECT_EQ(SentBody(2033), (std::vector<uint8_t>{'Z', 'e', 'd', 0}));
    EXPECT_TRUE(ClosesWithin(dlg));

    CAddFriendDlg other;
    Open(other);
    Click("Dialog-Cancel");
    EXPECT_TRUE(ClosesWithin(other));
    CAddFriendDlg third;
    Open(third);
    third.OnEscape();
    EXPECT_TRUE(ClosesWithin(third));
}

} // namespace
} // namespace dlgtest
