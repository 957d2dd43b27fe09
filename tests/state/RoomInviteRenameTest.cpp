// The invite and rename dialogs over the room, and the room dialogs against hostile
// messages.
#include <functional>
#include <string>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlEdit.h"
#include "data/FamilyInfo.h"
#include "data/WordFilter.h"
#include "platform/text/Gbk.h"
#include "system/UIPicMgr.h"
#include "tests/state/RoomDialogFixture.h"
#include "tests/support/Keyboard.h"
#include "tests/support/Mouse.h"

namespace roomtest {
namespace {

// One entry of a 2011. A roomNumber of -1 means the user sits in no room and can be invited; with
// a number, as Bob's 12, the dialog leaves him out.
struct ChannelUser {
    const char* name;
    int32_t level;
    uint8_t sex;
    int32_t roomNumber;
};

// A nonzero more tells the dialog that another part follows, so it holds back its friend list
// request (2031) until a part comes with 0.
Msg UserList(std::initializer_list<ChannelUser> users, uint8_t more) {
    Msg m(2011);
    m << static_cast<uint32_t>(users.size()) << more;
    for (const ChannelUser& u : users) {
        m << std::string(u.name) << u.level << u.sex << uint8_t{0} << u.roomNumber << int32_t{7};
    }
    return m;
}

Msg FriendList(int32_t result, std::initializer_list<const char*> names) {
    Msg m(2032);
    m << result;
    if (result == 0) {
        m << static_cast<uint32_t>(names.size());
        for (const char* n : names) {
            m << std::string(n);
        }
    }
    return m;
}

// Opens the dialog by the room's own button and runs the opening frames. If it doesn't come up,
// the ASSERT in SetUp keeps the test body from running on a null dialog.
class InviteDlgTest : public DialogWorld {
protected:
    void SetUp() override {
        EnterAsOwner(0);
        Click("invite");
        OpenFrames();
        ASSERT_NE(InviteDialog(), nullptr);
    }
    Ctl2D::CCtlReportList* List(const char* name) {
        return dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl(name));
    }
    std::vector<std::string> Names(const char* list) {
        std::vector<std::string> names;
        Ctl2D::CCtlReportList* l = List(list);
        for (int32_t r = 0; l != nullptr && r < l->RowCount(); ++r) {
            std::string cell;
            // Column 5 holds the name, 4 the level and 2 the sex picture.
            l->GetCellText(r, 5, cell);
            names.push_back(cell);
        }
        return names;
    }
    void SelectTab(int tab) { Click("ListTabCheck" + std::to_string(tab)); }
    void SelectRow(const char* list, int row) {
        Ctl2D::CCtlReportList* l = List(list);
        ASSERT_NE(l, nullptr);
        test::PressRow(*ui, *l, row);
        ASSERT_EQ(l->GetSelectedItem(), row) << list;
    }
};

using NameRows = std::vector<std::string>;

// Four users come in two parts and Bob is dropped for his room, which leaves three candidates. The
// lists are filled when the friend answer (2032) arrives, and that answer is also what enables the
// close buttons.
TEST_F(InviteDlgTest, UserListInPartsThenFriendsFillTheLists) {
    EXPECT_NE(LastSent(2010), nullptr);
    EXPECT_FALSE(Enabled("Close"));
    EXPECT_FALSE(Enabled("Close1"));
    ClearSent();
    Msg first = UserList({{"Amy", 3, 0, -1}, {"Bob", 5, 1, 12}}, 1);
    Deliver(first);
    EXPECT_EQ(LastSent(2031), nullptr) << "more parts follow";
    Msg last = UserList({{"cat", 9, 2, -1}, {"Dan", 1, 1, -1}}, 0);
    Deliver(last);
    EXPECT_NE(LastSent(2031), nullptr);
    EXPECT_EQ(InviteDialog()->CandidateCount(), 3u) << "Bob sits in a room";
    EXPECT_TRUE(Names("AllUserList").empty()) << "only the friend list rebuilds";

    // CAT finds cat whatever the case, and the list shows the channel's spelling. Bob sits in a
    // room and "nobody" isn't in the channel, so neither becomes a friend to invite.
    Msg friends = FriendList(0, {"CAT", "Bob", "nobody"});
    Deliver(friends);
    EXPECT_EQ(Names("AllUserList"), (NameRows{"Amy", "cat", "Dan"}));
    EXPECT_EQ(Names("FriendList"), (NameRows{"cat"}));
    EXPECT_TRUE(Enabled("Close"));
    EXPECT_TRUE(Enabled("Close1"));

    // Sex 1 male, 0 female, anything else no picture.
    Ctl2D::CCtlReportList* all = List("AllUserList");
    const uint32_t male = g_pUIPicMgr->GetPicture("invitedlg\\invitedlg27.an");
    const uint32_t female = g_pUIPicMgr->GetPicture("invitedlg\\invitedlg28.an");
    // Were the picture missing, male would be 0 and couldn't be told from a cell without a
    // picture.
    ASSERT_NE(male, 0u);
    EXPECT_EQ(all->Cell(0, 2)->picture, female);
    EXPECT_EQ(all->Cell(1, 2)->picture, 0u);
    EXPECT_EQ(all->Cell(2, 2)->picture, male);
    std::string level;
    all->GetCellText(2, 4, level);
    EXPECT_EQ(level, "1");
}

// Four members, one per outcome: kin1 is in the channel and in no room, kin2 is out of the
// channel, kin3 sits in room 4 and kin4 was never added to the user manager. Kin1 alone can be
// invited.
TEST_F(InviteDlgTest, FamilyMembersThroughTheUserManager) {
    CFamilyInfo family;
    FamilyRecord& rec = const_cast<FamilyRecord&>(family.Family());
    for (const char* n : {"kin1", "kin2", "kin3", "kin4"}) {
        FamilyMemberRow row;
        std::snprintf(row.name, sizeof row.name, "%s", n);
        rec.members.push_back(row);
    }
    auto add = [&](const char* name, uint8_t inChannel, int32_t roomNumber) {
        CPlayerInfo p;
        std::snprintf(p.name, sizeof p.name, "%s", name);
        CPlayerInfo* r = users->AddUser(&p, false, false);
        r->inChannel = inChannel;
        r->roomNumber = roomNumber;
    };
    add("kin1", 1, -1);
    add("kin2", 0, -1);
    add("kin3", 1, 4);
    // The answer names no friends; it is sent to make the dialog rebuild its lists. The second
    // delivery of the same message shows the effect of familyPost alone.
    Msg friends = FriendList(0, {});
    Deliver(friends);
    EXPECT_TRUE(Names("FamilyList").empty()) << "without the family flag";
    users->GetLocalPlayer()->familyPost = 1;
    Deliver(friends);
    EXPECT_EQ(Names("FamilyList"), (NameRows{"kin1"}));
}

// In GBK the name has 15 + 2 + 1 = 18 bytes. Keeping 16 would send the first half of the two-byte
// character, so the cut goes back to 15.
TEST_F(InviteDlgTest, InviteSendsTheNameCutOnACharacterBoundary) {
    // 15 single bytes then a double-byte character: the cut keeps 15 bytes.
    const std::string longName = "abcdefghijklmno" + G("舞") + "z";
    Msg list = UserList({{longName.c_str(), 2, 1, -1}, {"Eve", 2, 0, -1}}, 0);
    Deliver(list);
    // The lists have no rows until this answer comes. The friend eve matches Eve in the channel,
    // which gives the friend tab a row for the second invitation.
    Msg friends = FriendList(0, {"eve"});
    Deliver(friends);
    ClearSent();
    SelectTab(0);
    Click("Invite");
    EXPECT_EQ(LastSent(2057), nullptr) << "no row selected";
    SelectRow("AllUserList", 0);
    Click("Invite");
    const CMsg* sent = LastSent(2057);
    ASSERT_NE(sent, nullptr);
    CMsg copy = *sent;
    copy.Clear();
    char name[40] = {};
    copy >> name;
    EXPECT_EQ(std::string(name), "abcdefghijklmno");
    EXPECT_EQ(net->flags.back(), 0);
    EXPECT_EQ(BoxText(), "已向玩家abcdefghijklmno发送邀请");
    EXPECT_NE(InviteDialog(), nullptr) << "the dialog stays open";
    Answer(0);
    CloseFrames(8);
    ClearSent();
    SelectTab(1);
    SelectRow("FriendList", 0);
    Click("Invite");
    ASSERT_NE(LastSent(2057), nullptr);
}

// The user list is complete by then, but a result of 5 brings no rebuild, so Amy isn't listed.
TEST_F(InviteDlgTest, AFailedFriendListKeepsTheCloseButtonsDisabled) {
    Msg list = UserList({{"Amy", 3, 0, -1}}, 0);
    Deliver(list);
    Msg failed = FriendList(5, {});
    Deliver(failed);
    EXPECT_FALSE(Enabled("Close"));
    EXPECT_FALSE(Enabled("Close1"));
    EXPECT_TRUE(Names("AllUserList").empty());
    test::PressKey(*ui, test::Key::Escape);
    CloseFrames();
    EXPECT_EQ(InviteDialog(), nullptr) << "Esc closes it all the same";
}

class RenameDlgTest : public DialogWorld {
protected:
    void SetUp() override {
        EnterAsOwner(0);
        Click("changeroomname");
        OpenFrames();
        ASSERT_NE(RenameDialog(), nullptr);
    }
    void Type(const std::string& utf8) { SetEdit("RoomName", utf8); }
};

TEST_F(RenameDlgTest, SendsTheFilteredNameAndClosesQuickly) {
    Type("fuck room");
    ClearSent();
    Click("OK");
    const CMsg* sent = LastSent(3000);
    ASSERT_NE(sent, nullptr);
    CMsg copy = *sent;
    copy.Clear();
    char name[64] = {};
    copy >> name;
    std::string want;
    // The expected name comes from the same filter, so the test doesn't depend on what the filter
    // puts in. The later check that it differs from the typed text makes sure there was something
    // to filter.
    CWordFilter().Filter(want, "fuck room");
    EXPECT_EQ(std::string(name), want);
    EXPECT_NE(want, "fuck room");
    Frame(100);
    EXPECT_NE(RenameDialog(), nullptr) << "the 140 ms effects still run";
    CloseFrames(8);
    EXPECT_EQ(RenameDialog(), nullptr) << "but not for long";
}

TEST_F(RenameDlgTest, EmptyNameEscAndCancelSendNothing) {
    const char* closers[] = {"OK", "Cancle", "Esc"};
    for (const char* closer : closers) {
        SCOPED_TRACE(closer);
        if (RenameDialog() == nullptr) {
            Click("changeroomname");
            OpenFrames();
        }
        ASSERT_NE(RenameDialog(), nullptr);
        // OK is tried with an empty name, the other two with a real one, so a 3000 would show if
        // they sent it.
        Type(std::string(closer) == "OK" ? "" : "named");
        ClearSent();
        if (std::string(closer) == "Esc") {
            test::PressKey(*ui, test::Key::Escape);
        } else {
            Click(closer);
        }
        CloseFrames(8);
        EXPECT_EQ(RenameDialog(), nullptr);
        EXPECT_EQ(LastSent(3000), nullptr);
    }
}

// Every message the dialogs read, cut at every length and with bad counts, reaches each
// while it is open: nothing crashes, and a cut message changes no list.
TEST_F(DialogWorld, HostileMessagesWithTheDialogsOpen) {
    EnterAsOwner(0);
    std::vector<Msg> whole;
    whole.push_back(UserList({{"Amy", 3, 0, -1}, {"Bob", 3, 1, -1}}, 0));
    whole.push_back(FriendList(0, {"Amy", "Bob"}));
    Msg add(3016);
    add << int32_t{0};
    whole.push_back(add);
    Msg del(3018);
    del << int32_t{0};
    whole.push_back(del);
    // The ids carry 0x1000000 on top of the number OwnList gives, so these two read 1 and 3. This
    // message is last in whole, so its list is what stands when the whole ones have been
    // delivered.
    Msg own(3020);
    own << uint32_t{2} << uint32_t{0x1000001} << uint32_t{0x1000003};
    whole.push_back(own);
    // Cut at every length, then with counts no body can hold.
    auto hostile = [&](const std::function<void(const std::string&)>& unchanged) {
        // Three rounds: cut bodies, impossible counts, then the messages whole. The callback runs
        // after each delivery of the first two rounds; the changes of the third are checked by the
        // caller, which shows that the dialog still reads good messages.
        for (const Msg& m : whole) {
            const std::vector<uint8_t>& body = m.m.Body();
            for (std::size_t n = 0; n < body.size(); ++n) {
                CMsg cut;
                cut.ID(m.m.GetID());
                cut.SetBody(
                    std::vector<uint8_t>(body.begin(), body.begin() + static_cast<long>(n)));
                Deliver(cut);
                unchanged(std::to_string(m.m.GetID()) + " cut " + std::to_string(n));
            }
        }
        for (uint16_t id : {2011, 2032, 3020}) {
            Msg m(id);
            if (id == 2032) {
                m << int32_t{0};
            }
            // A count of 0x7FFFFFFF with 1 + 4 = 5 bytes behind it. In a 2032 the count follows
            // the result, hence the 0 in front of it there.
            m << uint32_t{0x7FFFFFFF} << uint8_t{0} << uint32_t{1};
            Deliver(m);
            unchanged(std::to_string(id) + " counted");
        }
        for (const Msg& m : whole) {
            Deliver(const_cast<Msg&>(m));
        }
    };

    CMusicSelDlg* song = OpenSongDialog({0x1000002});
    ASSERT_NE(song, nullptr);
    hostile([&](const std::string& what) {
        ASSERT_NE(SongDialog(), nullptr);
        EXPECT_EQ(song->OwnList(), (std::vector<int32_t>{2})) << what;
    });
    EXPECT_EQ(song->OwnList(), (std::vector<int32_t>{1, 3}));
    test::PressKey(*ui, test::Key::Escape);
    CloseFrames();
    ASSERT_EQ(SongDialog(), nullptr);

    Click("invite");
    OpenFrames();
    ASSERT_NE(InviteDialog(), nullptr);
    hostile([&](const std::string& what) {
        ASSERT_NE(InviteDialog(), nullptr);
        // The dialog is new and has had no whole user list. A cut 2011 can hold Amy's entry
        // complete, and she must not be taken in on her own.
        EXPECT_EQ(InviteDialog()->CandidateCount(), 0u) << what;
    });
    EXPECT_EQ(InviteDialog()->CandidateCount(), 2u);
    test::PressKey(*ui, test::Key::Escape);
    CloseFrames();

    Click("changeroomname");
    OpenFrames();
    ASSERT_NE(RenameDialog(), nullptr);
    // The rename dialog has no list to compare; that it stays open is the check.
    hostile([&](const std::string&) { ASSERT_NE(RenameDialog(), nullptr); });
}

} // namespace
} // namespace roomtest
