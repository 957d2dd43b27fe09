// Entering and leaving the room: what survives a trip through the playing state, the way
// back to the lobby, Esc, the dialog step and the mail poll.
#include "2DControl/CtlTextList.h"
#include "data/ChatHistory.h"
#include "system/StateMgr.h"
#include "tests/state/RoomFixture.h"
#include "state/room/RoomUi.h"
#include "tests/support/WaitFor.h"

namespace roomtest {
namespace {

using roomui::ChatLine;

// The local player is registered and seated before each test; entering the room is left to the
// test, so it can change the models first.
class RoomEntry : public RoomWorld {
protected:
    void SetUp() override {
        SetLocal("own");
        Seat(0, {"own"});
    }
    Ctl2D::CCtlTextList* List(const char* name) {
        return dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl(name));
    }
};

// Each case leaves a room, runs another state in between and comes back through a real state
// manager. The chat row returns for state 10, but not for 16 or 3.
TEST_F(RoomEntry, ChatLinesWithSendersSurviveOnlyATripThroughThePlayingState) {
    const struct {
        uint32_t previous;
        std::size_t rows;
    } cases[] = {{10, 1}, {16, 0}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.previous);
        Enter();
        // The line without a sender is the one that must be missing from the history after Leave.
        ChatLine("AllChatList", "notice", 0xff00ff00, nullptr);
        ChatLine("AllChatList", "a:hi", 0xffffffff, "a");
        state->Leave();
        state.reset();
        ASSERT_EQ(CChatHistory::For("AllChatList")->Entries().size(), 1u) << "senders only";

        CStateMgr mgr;
        mgr.ChangeState(c.previous);
        test::WaitFor([&] {
            mgr.Update();
            return mgr.GetCurrentState() && mgr.GetCurrentState()->GetPhase() == STATE_RUNNING;
        });
        // Cleared after the state in between has run, so the value checked below comes from the
        // way back into the room.
        sound->bgmForceNext = 0;
        mgr.ChangeState(6);
        test::WaitFor([&] {
            mgr.Update();
            // The phase alone would not do: the previous state is already running, so the wait
            // could end before the change to 6 happened.
            return mgr.GetCurrentStateId() == 6 &&
                   mgr.GetCurrentState()->GetPhase() == STATE_RUNNING;
        });
        ASSERT_NE(List("AllChatList"), nullptr);
        ASSERT_EQ(static_cast<std::size_t>(List("AllChatList")->GetItemCount()), c.rows);
        if (c.rows == 1) {
            EXPECT_EQ(List("AllChatList")->GetRow(0)->sender, "a");
        }
        // The history is used up by entering, also in the cases where no row was shown.
        EXPECT_TRUE(CChatHistory::For("AllChatList")->Entries().empty());
        EXPECT_EQ(sound->bgmForceNext, c.previous == 16 ? 0 : 1) << "music switch";
        const std::vector<uint16_t> sent = SentIds();
        const std::vector<uint16_t> order = {2048, 4039, 6000, 2031};
        // The four ids must follow one another directly in this order; messages before and after
        // them are allowed.
        EXPECT_TRUE(std::search(sent.begin(), sent.end(), order.begin(), order.end()) !=
                    sent.end());
        ClearSent();
        mgr.Stop();
    }
}

TEST_F(RoomEntry, NoRoomGoesBackToTheLobby) {
    // Replaces the valid number 7 from the fixture, and must come before Enter for the state to
    // see it.
    room->roomNumber = -1;
    CStateMgr mgr;
    Enter();
    EXPECT_EQ(state->nextStateId, 3);
    // Up to 15 frames give 1500 ms, enough for the fade, and the loop ends early once the request
    // arrives. The manager is not updated here, so the request stays readable and no lobby is
    // built.
    for (int i = 0; i < 15 && mgr.GetRequestedStateId() == 0; ++i) {
        Frame(100); // the fade-out of 1000 ms ends first
    }
    EXPECT_EQ(mgr.GetRequestedStateId(), 3u);
    EXPECT_EQ(g_pZorUIMgr->FindControl("AllChatList"), nullptr) << "no screen built";
}

TEST_F(RoomEntry, EscGoesToTheFirstOpenDialogElseLeaves) {
    // Without a current state the Esc from the UI manager would reach nothing.
    MakeCurrent();
    Enter();
    std::vector<std::string> log;
    OpenRecording(*state, CStateRoom::kMail, &log, "mail");
    OpenRecording(*state, CStateRoom::kItem, &log, "item"); // the later one is not the first
    PressEsc();
    EXPECT_EQ(log, std::vector<std::string>{"mail esc"});
    // Both slots are emptied so that the second Esc finds no dialog and falls to the room itself,
    // which sends 3005 and opens the box.
    state->Dialog(CStateRoom::kMail).reset();
    state->Dialog(CStateRoom::kItem).reset();
    ClearSent();
    PressEsc();
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{3005});
    EXPECT_EQ(BoxText(), "退回大厅……");
}

// The dialogs are opened as pet, music, mail but log as mail, music, pet: the order of delivery is
// not the order of opening. The @0 shows that each one gets the message at its start.
TEST_F(RoomEntry, MessagesReachTheOpenDialogsRewoundInOrder) {
    Enter();
    std::vector<std::string> log;
    OpenRecording(*state, CStateRoom::kPetInfo, &log, "pet");
    OpenRecording(*state, CStateRoom::kMusicSel, &log, "music");
    OpenRecording(*state, CStateRoom::kMail, &log, "mail");
    Msg tip(2049);
    tip << "tip";
    Deliver(tip);
    EXPECT_EQ(log, (std::vector<std::string>{"mail 2049@0", "music 2049@0", "pet 2049@0"}));
}

TEST_F(RoomEntry, ASecondOpenerOfATakenSlotDoesNothing) {
    Enter();
    Click("setting");
    CDialogBase* first = state->Dialog(CStateRoom::kOptions).get();
    ASSERT_NE(first, nullptr);
    // Taken after the first opening as the baseline: a second dialog that was built and then
    // dropped could leave the slot unchanged and still show up here.
    const std::size_t stacked = g_pZorUIMgr->GetDialogStack().size();
    Click("setting");
    EXPECT_EQ(state->Dialog(CStateRoom::kOptions).get(), first);
    EXPECT_EQ(g_pZorUIMgr->GetDialogStack().size(), stacked) << "nothing left on the stack";
}

TEST_F(RoomEntry, MailListIsAskedForAgainAfterFiveMinutesWithTheBoxEmptied) {
    Enter();
    MailRecord m;
    mail->AddMail(m);
    // Entering asks for the list once, but Enter clears what was sent, so a 6000 found from here
    // on is a new request. One second brings none; the next 300000 ms pass the five minutes.
    Frame(1000);
    EXPECT_EQ(LastSent(6000), nullptr);
    Frame(300000);
    ASSERT_NE(LastSent(6000), nullptr);
    EXPECT_EQ(mail->GetCount(), 0);
}

TEST_F(RoomEntry, ClosedMailDialogWithUnreadMailFlashesTheButton) {
    Enter();
    MailRecord m;
    m.mailRead = 0;
    mail->AddMail(m);
    Click("NotesButton");
    ASSERT_TRUE(state->Dialog(CStateRoom::kMail));
    state->Dialog(CStateRoom::kMail).dialog->Close();
    // The slot is checked after a frame, since the room clears away a closed dialog in its own
    // step.
    Frame();
    EXPECT_FALSE(state->Dialog(CStateRoom::kMail));
    // The two controls stand in for each other: while the flashing one is shown, the plain button
    // is hidden.
    EXPECT_TRUE(g_pZorUIMgr->FindControl("NotesButtonFlash")->IsShown());
    EXPECT_FALSE(g_pZorUIMgr->FindControl("NotesButton")->IsShown());
}

} // namespace
} // namespace roomtest
