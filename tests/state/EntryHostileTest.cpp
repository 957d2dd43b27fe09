// Hostile answers to the login and the server selection: every message of theirs cut at
// every length, or ending inside its last string, leaves the state as it was and logs one
// warning.
#include <gtest/gtest.h>

#include <sstream>

#include "data/RoomMgr.h"
#include "state/lobby/StateLobbySel.h"
#include "state/lobby/StateLogin.h"
#include "system/LogMgr.h"
#include "tests/state/EntryClient.h"
#include "tools/loopback/WorldEntry.h"

namespace {

using entrytest::EntryClient;
using ConnId = CLoopbackServer::ConnId;

// Feeds damaged server messages straight to the current state's OnNetMessage and compares what can
// be observed before and after. Broken makes the damaged copies from a builder, and ExpectIgnored
// hands them over one by one, taking a Snapshot and this event count around each. A test must
// first bring the client into the state it examines: the login is simply waited for, while the
// server selection needs a whole login against the loopback server.
uint32_t LoggedEvents() {
    return g_pLogMgr->CurrentSink()->EventCount();
}

// What a message could change, written out to compare.
std::string Snapshot() {
    std::ostringstream s;
    IState* state = g_pStateMgr->GetCurrentState();
    // The cast picks the fields to print: a state that is neither of these two adds none, and only
    // the box, fade, scene and configuration parts remain.
    if (auto* login = dynamic_cast<CStateLogin*>(state)) {
        s << "login " << login->IsRequestSent() << ' ' << login->GetConnectStart() << ' ';
    }
    if (auto* sel = dynamic_cast<CStateLobbySel*>(state)) {
        s << "sel " << sel->IsSelectionEnabled() << sel->IsRequestInFlight()
          << sel->IsSwitchPending() << ' ' << sel->GetNextState() << ' '
          << (sel->GetTeachingDlg() != nullptr) << ' ';
        for (const std::string& name : sel->GetServerNames()) {
            s << name << ',';
        }
    }
    CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox();
    // The int{} conversions print narrow fields as numbers; a byte written as a character could be
    // unreadable in a failure.
    s << " box " << (box ? box->GetText() : std::string("-")) << " fade " << g_pZorUIMgr->IsFading()
      << " scene " << int{g_pRoomMgr->stageVariantByte} << " config "
      << int{g_pClientConfig->characterCreated} << int{g_pClientConfig->optionsPrompt}
      << int{g_pClientConfig->startingSet} << int{g_pClientConfig->tutorialProgress} << ' '
      << g_pClientConfig->playerName;
    return s.str();
}

// The message cut at every length short of whole, and ending inside its last string.
std::vector<CMsg> Broken(const std::function<CMsg(world::Break)>& build, bool hasString) {
    // An undamaged build gives the full length. The loop stops one short of it, as a whole message
    // would be valid: a body of 4 bytes gives cuts of 0, 1, 2 and 3.
    const std::size_t whole = build({}).Body().size();
    std::vector<CMsg> out;
    for (uint32_t n = 0; n < whole; ++n) {
        out.push_back(build({world::Break::Cut, n}));
    }
    // Callers pass false for messages without a string, such as the login reply with -2, where
    // there is no last string to end in.
    if (hasString) {
        out.push_back(build({world::Break::NoTerminator, 0}));
    }
    return out;
}

class HostileEntry : public EntryClient {
protected:
    void ExpectIgnored(const std::vector<CMsg>& messages) {
        // Each message is copied, so clearing and reading it leaves the caller's list as it was.
        for (CMsg msg : messages) {
            SCOPED_TRACE(std::to_string(msg.GetID()) + " of " + std::to_string(msg.Body().size()) +
                         " bytes");
            // Taken anew for every message, so a change is blamed on the message that caused it
            // and not on those after it.
            const std::string before = Snapshot();
            const uint32_t events = LoggedEvents();
            msg.Clear();
            g_pStateMgr->GetCurrentState()->OnNetMessage(msg);
            EXPECT_EQ(Snapshot(), before);
            // The count must rise by exactly one: a message dropped silently fails, and so does
            // one that logs twice.
            EXPECT_EQ(LoggedEvents(), events + 1) << "one warning";
        }
    }
};

TEST_F(HostileEntry, TheLoginStateKeepsItselfAgainstBrokenAnswers) {
    ASSERT_TRUE(RunningState(1));
    world::Account account;
    // Snapshot prints playerName, so a reply applied in part would show this name.
    account.playerName = "Mira";
    account.created = 0;
    ExpectIgnored(Broken([&](world::Break b) { return world::LoginReply(0, 6, account, b); }, true));
    ExpectIgnored(Broken([&](world::Break b) { return world::LoginReply(-2, 6, account, b); }, false));
    ExpectIgnored(Broken([](world::Break b) { return world::SceneByte(3, b); }, false));
}

TEST_F(HostileEntry, TheServerSelectionKeepsItselfAgainstBrokenAnswers) {
    // Both replies are set before OK is clicked, because the client reaches state 2 only through a
    // login that the server answers.
    server.SetReply(1000, [](ConnId, CMsg&) {
        world::Account a;
        return std::vector<CMsg>{world::LoginReply(0, 6, a)};
    });
    server.SetReply(2066, [](ConnId, CMsg&) { return std::vector<CMsg>{world::SceneByte(0)}; });
    ASSERT_TRUE(RunningState(1));
    TypeLogin("dancer1", "step1234");
    Click("OK");
    ASSERT_TRUE(RunningState(2));
    std::vector<std::string> names;
    // S0 to S49 hold 10 * 2 + 40 * 3 = 140 characters, so the cuts fall inside and between many
    // names.
    for (int i = 0; i < 50; ++i) {
        // Appended in place: "S" + to_string(i) trips a false g++ 12 warning at -O3.
        names.emplace_back("S");
        names.back() += std::to_string(i);
    }
    ExpectIgnored(Broken([&](world::Break b) { return world::ServerNames(names, b); }, true));
    ExpectIgnored(Broken([](world::Break b) { return world::EnterReply(1, -1, b); }, false));
    ExpectIgnored(Broken([](world::Break b) { return world::EnterReply(0, 0, b); }, false));
    ExpectIgnored(Broken([](world::Break b) { return world::TeachingInfo(2, b); }, false));
    ExpectIgnored(Broken([](world::Break b) { return world::SceneByte(1, b); }, false));
}

} // namespace
