// The match state's cast, items and keys fed directly: relays and shields, the row icons'
// marks, the scoreboard's rows, the results list without a dialog, Ctrl+Q, F2 and 3006.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlTip.h"
#include "character/Dancer.h"
#include "data/ChatHistory.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/text/Gbk.h"
#include "state/match/MatchScreen.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/Replay.h"
#include "state/play/Results.h"
#include "state/play/ScoreReport.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/File.h"
#include "system/Eft3DMgr.h"
#include "system/PasFile.h"
#include "tests/state/RoomFixture.h"
#include "tests/state/match/ShownText.h"
#include "tests/state/match/ThreePlayers.h"
#include "tests/support/Keyboard.h"
#include "tests/support/Mouse.h"

namespace {

using roomtest::Msg;

// Tests the match state from outside its normal run: a test fills the state's members, feeds it a
// network message, a key press or a frame, and then reads its members, the controls and the
// messages sent. Build seats three players and makes a fresh state already in phase 5, with no
// screen; LoadScreen has to follow before a key can reach it. Later tests seat their own players
// instead and let the state set itself up from messages. Time stands still unless a test moves the
// clock, usually by 16 ms a frame.
class MatchCast : public matchtest::ThreePlayers {
protected:
    // Places 0-2 play, the local player on own; dancers in place order, rows by place.
    void Build(uint8_t own, uint8_t mode = 5) {
        // The local name has to be the one seated on the own place: places 0 to 2 are ann, bob and
        // cid, and another place makes the local player eve, who watches and does not dance.
        SetLocal(own == 0 ? "ann" : own == 1 ? "bob" : own == 2 ? "cid" : "eve");
        SeatThree({"ann", "bob", "cid"}, own, mode);
        // The new state is constructed before the assignment destroys the previous one, so for a
        // moment two exist. Anything lent to the old state has to be taken back before Build is
        // called again.
        m = std::make_unique<CStateGameplayMatch>();
        for (uint8_t p = 0; p < 3; ++p) {
            m->m_dancers[p] = new CDancer(1, nullptr);
            m->m_placeToDancer[p] = p;
            m->m_boardRow[p] = p;
        }
        m->m_dancerCount = 3;
        // A watcher has no dancer, hence kNone. The tests use place 7 for one; places from 6 up
        // are watching places.
        m->m_myDancerIndex = own < 3 ? own : CStateGameplayMatch::kNone;
        m->m_isSpectator = own >= 6 ? 1 : 0;
        m->m_roundPhase = 5;
        // Comes last, so that messages sent while seating and constructing do not count as answers
        // to what a test does next.
        ClearSent();
    }
    void TearDown() override { m.reset(); }
    // The play screen, whose shortcut window hands the keys to the state.
    void LoadScreen() {
        m->PreLoad();
        m->Load2DInterface();
    }
    // Flattens each message to {id low, id high, body...}, so that whole lists of messages compare
    // with == and their order and number are checked as well.
    std::vector<std::vector<uint8_t>> Sent() const {
        std::vector<std::vector<uint8_t>> out;
        for (const CMsg& s : net->sent) {
            std::vector<uint8_t> row = {static_cast<uint8_t>(s.GetID() & 0xFF),
                                        static_cast<uint8_t>(s.GetID() >> 8)};
            const std::vector<uint8_t> body = s.Body();
            row.insert(row.end(), body.begin(), body.end());
            out.push_back(row);
        }
        return out;
    }
    std::unique_ptr<CStateGameplayMatch> m;
};

// A dance routine of groups without steps, whose group values are given (version 0).
std::unique_ptr<CPasFile> Routine(const std::vector<uint32_t>& values) {
    // Builds the file in memory: an 8-byte tag, 260 zero bytes, the group count, then three 32-bit
    // numbers per group with the given value in the middle. Eight values make 8 + 260 + 4 + 8 * 12
    // = 368 bytes.
    std::vector<uint8_t> bytes = {'P', 'A', 'S', '0', '0', '0', '0', '0'};
    bytes.resize(bytes.size() + 260);
    // Appends the number low byte first, whatever the byte order of the machine.
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    u32(static_cast<uint32_t>(values.size()));
    for (uint32_t v : values) {
        u32(0);
        u32(v);
        u32(0);
    }
    auto pas = std::make_unique<CPasFile>();
    // EXPECT and not ASSERT, because googletest's fatal assertions can stand only in functions
    // that return void.
    EXPECT_TRUE(pas->LoadFromMemory(bytes.data(), bytes.size()));
    return pas;
}

// One row in the form of Sent(), for expected messages that are built by the game's own code and
// not written out as bytes.
std::vector<uint8_t> Wire(const CMsg& msg) {
    std::vector<uint8_t> row = {static_cast<uint8_t>(msg.GetID() & 0xFF),
                                static_cast<uint8_t>(msg.GetID() >> 8)};
    const std::vector<uint8_t> body = msg.Body();
    row.insert(row.end(), body.begin(), body.end());
    return row;
}

// 4054 and 4048 as {id low, id high, body...}.
const std::vector<uint8_t> kTook = {4054 & 0xFF, 4054 >> 8};
// The id splits into constants that fit a byte, as the braces require: 4048 is 0x0FD0, so a row
// starts with 0xD0, 0x0F.
std::vector<uint8_t> Use(uint8_t user, uint8_t target, uint8_t item, uint8_t reflected) {
    return {4048 & 0xFF, 4048 >> 8, user, target, item, reflected};
}

// Bob on place 1 is hit by the player on place 2. Without a shield the attack waits in
// m_pendingItem; shield 12 only answers 4054, 13 also passes the attack to the player one board
// row ahead, and 14 returns it to its user. What is passed on carries 1 in its last byte, and an
// attack that arrives with that 1 is not reflected again, which keeps two shields from playing it
// back and forth.
TEST_F(MatchCast, AttacksMeetShieldsOrWait) {
    struct Case {
        const char* what;
        uint8_t mode;
        int32_t phase;
        uint8_t shield;
        std::vector<uint8_t> relay; // user, target, item, reflected
        std::vector<std::vector<uint8_t>> sent;
        uint8_t pending;
    };
    const Case cases[] = {
        {"no shield", 5, 5, 0, {2, 1, 3, 0}, {}, 3},
        {"blocks", 5, 5, 12, {2, 1, 3, 0}, {kTook}, 0},
        {"to the player ahead", 5, 5, 13, {2, 1, 3, 0}, {kTook, Use(1, 0, 3, 1)}, 0},
        {"back to the attacker", 5, 5, 14, {2, 1, 3, 0}, {kTook, Use(1, 2, 3, 1)}, 0},
        {"back to no player", 5, 5, 14, {9, 1, 3, 0}, {kTook}, 0},
        {"a reflection waits", 5, 5, 13, {2, 1, 3, 1}, {}, 3},
        {"on another player", 5, 5, 0, {2, 0, 3, 0}, {}, 0},
        {"outside play", 5, 3, 0, {2, 1, 3, 0}, {}, 0},
        {"outside the item battle", 0, 5, 0, {2, 1, 3, 0}, {}, 0},
        {"no item", 5, 5, 0, {2, 1, 16, 0}, {}, 0},
        {"target past the players", 5, 5, 0, {2, 6, 3, 0}, {}, 0},
        {"cut short", 5, 5, 0, {2, 1, 3}, {}, 0},
    };
    for (const Case& c : cases) {
        // A new state per case, so that no waiting attack or shield is carried over.
        Build(1, c.mode);
        m->m_roundPhase = c.phase;
        // A running self item is what makes the shield; the items 12, 13 and 14 are shields here.
        m->m_selfItemOf[1] = c.shield;
        Msg relay(4049);
        for (uint8_t b : c.relay) {
            relay << b;
        }
        m->OnItemUseAck(relay.m);
        EXPECT_EQ(Sent(), c.sent) << c.what;
        EXPECT_EQ(m->m_pendingItem, c.pending) << c.what;
        // With nothing waiting the attacker and the reflected mark have no meaning, so they are
        // compared only beside a waiting item.
        if (c.pending != 0) {
            EXPECT_EQ(m->m_pendingAttacker, c.relay[0]) << c.what;
            EXPECT_EQ(m->m_pendingReflected, c.relay[3]) << c.what;
        }
    }
}

// Slot 0 attacks the player ahead, slot 2 the one behind and slot 1 acts on the own player. A cell
// keeps its slot in the top two bits and the item in the low six: 2 << 6 | 7 is 135, item 7 for
// slot 2. With no one ahead or behind the item is used up and nothing is sent, yet UseItemSlot
// still returns true; it returns false when the neighbour already carries an attack, the slot is
// empty or a self item is running.
TEST_F(MatchCast, ItemSlotsByRowAndShields) {
    struct Case {
        const char* what;
        uint8_t own;
        uint8_t slot;
        uint8_t cell;         // the grid cell taken into the slot (slot in the top bits)
        uint8_t targetAttack; // an attack the neighbour already carries
        uint8_t pendingItem;  // an attack waiting on the local player, from place 2
        uint8_t selfRunning;  // the local self item already running
        bool acts;
        std::vector<std::vector<uint8_t>> sent;
    };
    const Case cases[] = {
        {"ahead", 1, 0, 0 << 6 | 3, 0, 0, 0, true, {Use(1, 0, 3, 0)}},
        {"behind", 1, 2, 2 << 6 | 7, 0, 0, 0, true, {Use(1, 2, 7, 0)}},
        {"the leader spends it silently", 0, 0, 0 << 6 | 3, 0, 0, 0, true, {}},
        {"the last spends it silently", 2, 2, 2 << 6 | 7, 0, 0, 0, true, {}},
        {"a neighbour already hit", 1, 0, 0 << 6 | 3, 4, 0, 0, false, {}},
        {"an empty slot", 1, 0, 0, 0, 0, 0, false, {}},
        {"a self item", 1, 1, 1 << 6 | 15, 0, 0, 0, true, {Use(1, 1, 15, 0)}},
        {"a self item running", 1, 1, 1 << 6 | 12, 0, 0, 12, false, {}},
        {"a shield takes the waiting attack",
         1,
         1,
         1 << 6 | 12,
         0,
         5,
         0,
         true,
         {Use(1, 1, 12, 0), kTook}},
        {"and reflects it ahead",
         1,
         1,
         1 << 6 | 13,
         0,
         5,
         0,
         true,
         {Use(1, 1, 13, 0), kTook, Use(1, 0, 5, 1)}},
        {"or back to the attacker",
         1,
         1,
         1 << 6 | 14,
         0,
         5,
         0,
         true,
         {Use(1, 1, 14, 0), kTook, Use(1, 2, 5, 1)}},
    };
    // One chart engine for every case (made once: it is slow to make), lent to each state.
    auto controller = std::make_unique<CNoteController>();
    controller->Create();
    CNewNote* note = controller->GetNote();
    ASSERT_NE(note, nullptr);
    for (const Case& c : cases) {
        // The slot's owning pointer would delete the shared controller together with the old
        // state, so it is released before Build replaces that state. The release after the loop
        // does the same for the last case.
        if (m != nullptr && m->m_roundSlots != nullptr) {
            (void)m->m_roundSlots[0].controller.release();
        }
        Build(c.own);
        // The same cell in all three entries, so that the own row holds the tested item whether
        // the local player is on place 0, 1 or 2.
        room->SetItemGrid(1, {c.cell, c.cell, c.cell});
        m->m_roundSlots = std::make_unique<MatchRoundSlot[]>(CStateGameplayMatch::kRounds);
        m->m_roundSlots[0].controller.reset(controller.get());
        // Empties the three slots, since the shared engine may still hold an item from the case
        // before. A slot is opened for this and closed again afterwards.
        for (uint32_t s = 0; s < 3; ++s) {
            note->SetItemSlotOpen(s, 1);
            note->UseItem(s);
            note->SetItemSlotOpen(s, 0);
        }
        note->TakeGridItem(c.own, 0);
        // Only the tested slot is opened, and only after the item has been taken into it.
        note->SetItemSlotOpen(c.slot, 1);
        // Place 0 has no one ahead: 0 - 1 becomes 255 in a uint8_t. Place 2 has no one behind and
        // gives 3. The test against 3 below drops both before they index the array.
        const uint8_t neighbour = c.slot == 0 ? c.own - 1 : c.own + 1;
        if (neighbour < 3) {
            m->m_attackItemOf[neighbour] = c.targetAttack;
        }
        m->m_selfItemOf[c.own] = c.selfRunning;
        m->m_pendingItem = c.pendingItem;
        m->m_pendingAttacker = 2;
        EXPECT_EQ(m->UseItemSlot(c.slot), c.acts) << c.what;
        EXPECT_EQ(Sent(), c.sent) << c.what;
        // A shield used while an attack waits has to consume it, whether it blocks or reflects.
        if (c.pendingItem != 0) {
            EXPECT_EQ(m->m_pendingItem, 0) << c.what;
        }
        // Holds only in the case of the neighbour already hit. Using the slot directly then still
        // returns item 3, the low six bits of the cell, which proves that the refused use did not
        // spend it.
        if (!c.acts && c.cell != 0 && c.selfRunning == 0) {
            EXPECT_EQ(note->UseItem(c.slot), c.cell & 0x3F) << c.what << ": the item stays";
        }
    }
    (void)m->m_roundSlots[0].controller.release();
}

// Step values 1, 1, 1, 4, 3, 5, 6, then a step of no length; a unit of 1000 ms.
TEST_F(MatchCast, ShowTimeStartCountsStepsToTheLevelsLength) {
    struct Case {
        const char* what;
        uint8_t showTime, level, spectator, active;
        int32_t step;
        bool starts;
        uint8_t steps;
        uint32_t ms;
    };
    // The dance starts with the step after the current one and adds steps until the level's length
    // is reached. From step 2 the next values are 4, 3, 5 and 6: for 8 s, 4 + 3 = 7 is too short,
    // so three steps give 12 s; 12 s is met exactly by the same three; 18 s takes four. From step
    // 4 only 5, 6 and 0 are left, so three steps last 11 s. From step 6 only the step of no length
    // is left, and nothing starts.
    const Case cases[] = {
        {"level 0: 8 s", 1, 0, 0, 0, 2, true, 3, 12000},
        {"level 1: 12 s", 1, 1, 0, 0, 2, true, 3, 12000},
        {"level 2: 18 s", 1, 2, 0, 0, 2, true, 4, 18000},
        {"the routine ends first", 1, 2, 0, 0, 4, true, 3, 11000},
        {"no step left", 1, 0, 0, 0, 6, false, 0, 0},
        {"below the first level", 1, 255, 0, 0, 2, false, 0, 0},
        {"not a ShowTime room", 0, 0, 0, 0, 2, false, 0, 0},
        {"running already", 1, 0, 0, 1, 2, false, 0, 0},
    };
    for (const Case& c : cases) {
        Build(1, 0);
        m->m_roundPas.clear();
        m->m_roundPas.push_back(Routine({1, 1, 1, 4, 3, 5, 6, 0}));
        m->m_showTime = c.showTime;
        m->m_stepUnitMs = 1000;
        m->m_stepIndex = c.step;
        m->m_pMyDancer = m->m_dancers[1];
        m->m_gaugeLevel = c.level;
        m->m_showTimeActive = c.active;
        m->m_showTimeLengths[0] = 8000;
        m->m_showTimeLengths[1] = 12000;
        m->m_showTimeLengths[2] = 18000;
        m->m_gradeLog = {4, 3, 2, 1, 4};
        // Copied before the key press, because a start sends the grade log and then empties it.
        const std::vector<uint8_t> log = m->m_gradeLog;
        LoadScreen();
        // Goes through the loaded screen's shortcut window, so the key's way to the state is
        // tested as well as the start itself.
        test::PressCode(*ui, 57);
        if (!c.starts) {
            EXPECT_TRUE(Sent().empty()) << c.what;
            EXPECT_EQ(m->m_showTimeActive, c.active) << c.what;
            continue;
        }
        // The message names the first step of the dance, one past the current step, and not the
        // current step itself.
        const CMsg want =
            play::ShowTimeStart(static_cast<uint8_t>(c.step + 1), c.steps, c.level, log);
        EXPECT_EQ(Sent(), std::vector<std::vector<uint8_t>>{Wire(want)}) << c.what;
        EXPECT_EQ(m->m_showTimeLength, c.ms) << c.what;
        EXPECT_EQ(m->m_showTimeActive, 1u) << c.what;
        EXPECT_TRUE(m->m_gradeLog.empty()) << c.what;
    }
}

TEST_F(MatchCast, OtherShowTimeCountsByTheOwnLevelElseTheSenders) {
    // An own level of 0 to 2 decides the length even if the sender's differs: own 0 with sent 2
    // aims at 8 s and gets 12 s. An own level of 255 is none, so the sent one counts. Nothing is
    // noted for the own place, for a result other than 0, or for a sent level of 3, which is
    // refused even though the own level would have served.
    struct Case {
        uint8_t ownLevel, place, sentLevel;
        int32_t result;
        uint32_t ms;
    };
    // From step 3: 4 s, 7 s, 12 s, 18 s, then the routine's end.
    for (const Case& c :
         {Case{0, 2, 2, 0, 12000}, Case{255, 2, 2, 0, 18000}, Case{255, 2, 0, 0, 12000},
          Case{0, 1, 2, 0, 0}, Case{0, 2, 2, 3, 0}, Case{0, 2, 3, 0, 0}}) {
        Build(1, 0);
        m->m_roundPas.clear();
        m->m_roundPas.push_back(Routine({1, 1, 1, 4, 3, 5, 6, 0}));
        m->m_stepUnitMs = 1000;
        m->m_gaugeLevel = c.ownLevel;
        m->m_showTimeLengths[0] = 8000;
        m->m_showTimeLengths[1] = 12000;
        m->m_showTimeLengths[2] = 18000;
        Msg relay(4047);
        relay << c.result << c.place << uint8_t{2} << uint8_t{5} << c.sentLevel;
        m->OnShowTimeAck(relay.m);
        EXPECT_EQ(m->m_remoteShowTimeLength[2], c.ms)
            << "own " << int(c.ownLevel) << " sent " << int(c.sentLevel);
        if (c.ms != 0) {
            // The message carries a first step of 2 and a count of 5, so the end is 2 + 5 = 7. The
            // level kept is the sender's, not the one the length was counted by.
            EXPECT_EQ(m->m_remoteShowTimeFirst[2], 2);
            EXPECT_EQ(m->m_remoteShowTimeEnd[2], 7);
            EXPECT_EQ(m->m_remoteShowTimeLevel[2], c.sentLevel);
        }
    }
}

// Every message this cast handles, cut at every length, in phases 0, 3 and 5: dropped
// whole (nothing sent, nothing marked, nothing pending, no leaving).
TEST_F(MatchCast, CutMessagesChangeNothing) {
    struct Whole {
        uint16_t id;
        std::vector<uint8_t> body;
    };
    // The bodies are chosen so that guessed bytes would show. Four zero bytes make 3006 an
    // accepted leave, so a reader that took missing bytes for zeros would set m_pendingState. The
    // place bytes are not the own one where another player is meant, and the attack in 4049 is on
    // the own place, 1.
    const Whole wholes[] = {
        {3006, {0, 0, 0, 0}}, {4047, {0, 0, 0, 0, 2, 1, 3, 0}},
        {4049, {2, 1, 3, 0}}, {4051, {2, 3}},
        {4053, {2, 0, 3, 0}}, {2030, {1, 0, 0, 0, 2, 0, 0, 0}},
    };
    for (int32_t phase : {0, 3, 5}) {
        for (const Whole& w : wholes) {
            // Stops one byte short of the full size, so a complete message is never fed here.
            for (std::size_t n = 0; n < w.body.size(); ++n) {
                Build(1);
                m->m_roundPas.clear();
                // Routine, step unit, length and level are what a 4047 needs for a length above 0;
                // without them that check would pass whatever the handler did.
                m->m_roundPas.push_back(Routine({1, 1, 1, 4, 3, 5, 6, 0}));
                m->m_stepUnitMs = 1000;
                m->m_showTimeLengths[0] = 8000;
                m->m_gaugeLevel = 0;
                m->m_roundPhase = phase;
                Msg cut(w.id);
                for (std::size_t i = 0; i < n; ++i) {
                    cut << w.body[i];
                }
                m->OnNetMessage(cut.m);
                // A lambda, since googletest evaluates the streamed text only when a check fails;
                // the strings are not built for the many that pass.
                const auto what = [&] {
                    return std::to_string(w.id) + " cut to " + std::to_string(n) + " in phase " +
                           std::to_string(phase);
                };
                EXPECT_TRUE(Sent().empty()) << what();
                EXPECT_EQ(m->m_pendingItem, 0) << what();
                EXPECT_EQ(m->m_pendingState, -1) << what();
                EXPECT_EQ(m->m_remoteShowTimeLength[2], 0u) << what();
                EXPECT_EQ((std::vector<uint8_t>(m->m_attackItemOf, m->m_attackItemOf + 6)),
                          std::vector<uint8_t>(6, 0))
                    << what();
                EXPECT_EQ((std::vector<uint8_t>(m->m_selfItemOf, m->m_selfItemOf + 6)),
                          std::vector<uint8_t>(6, 0))
                    << what();
            }
        }
    }
}

// Follows the marks of the other players through a start, a hit and an end. Item 12 used by place
// 2 on itself is a self mark, item 5 on place 0 an attack mark, and a 4051 clears the mark of the
// place it names. Place 6 is past the six players and has to be dropped before it indexes the
// arrays.
TEST_F(MatchCast, OtherPlayersItemMarks) {
    Build(1);
    Msg self(4049);
    self << uint8_t{2} << uint8_t{2} << uint8_t{12} << uint8_t{0};
    m->OnItemUseAck(self.m);
    EXPECT_EQ(m->m_selfItemOf[2], 12);
    Msg hit(4053);
    hit << uint8_t{1} << uint8_t{0} << uint8_t{5} << uint8_t{0};
    m->OnItemHitAck(hit.m);
    EXPECT_EQ(m->m_attackItemOf[0], 5);
    Msg ownEnd(4051);
    ownEnd << uint8_t{1} << uint8_t{5};
    m->m_attackItemOf[1] = 5;
    m->OnItemEndAck(ownEnd.m);
    EXPECT_EQ(m->m_attackItemOf[1], 5) << "the own marks end by the own timers";
    Msg end(4051);
    end << uint8_t{0} << uint8_t{5};
    m->OnItemEndAck(end.m);
    Msg selfEnd(4051);
    selfEnd << uint8_t{2} << uint8_t{12};
    m->OnItemEndAck(selfEnd.m);
    EXPECT_EQ(m->m_attackItemOf[0], 0);
    EXPECT_EQ(m->m_selfItemOf[2], 0);
    Msg stray(4051);
    stray << uint8_t{6} << uint8_t{12};
    m->OnItemEndAck(stray.m);
    // These messages only update marks; none of them may cause an answer.
    EXPECT_TRUE(Sent().empty());
}

// m_boardRow gives the row of a place, not the place of a row. With 500, 700 and 700 the tie goes
// to the lower place, so place 1 is on row 0, place 2 on row 1 and place 0 on row 2.
TEST_F(MatchCast, ScoreboardRowsByRankAndTeams) {
    Build(1, 0);
    const int32_t scores[3] = {500, 700, 700};
    for (int i = 0; i < 3; ++i) {
        m->m_dancers[i]->score = scores[i];
    }
    m->RefreshScoreBoard();
    EXPECT_EQ((std::vector<uint8_t>(m->m_boardRow, m->m_boardRow + 3)),
              (std::vector<uint8_t>{2, 0, 1}));
    // A keyboard player comes after the dance-mat players.
    m->m_dancers[1]->isListed = 1;
    // Bob's isListed makes him a keyboard player, so his 700 falls behind ann's 500 on the mat:
    // cid 0, ann 1, bob 2.
    m->RefreshScoreBoard();
    EXPECT_EQ((std::vector<uint8_t>(m->m_boardRow, m->m_boardRow + 3)),
              (std::vector<uint8_t>{1, 2, 0}));

    // Three teams of two with a leader missing: two teams of two from then on.
    m->m_teamPlay = 3;
    m->m_leaderSlot[0] = 0;
    m->m_leaderSlot[1] = 2;
    m->m_leaderSlot[2] = -1;
    m->m_dancers[0]->ringLevel = 1;
    m->m_dancers[1]->ringLevel = 1;
    m->m_dancers[2]->ringLevel = 2;
    // ringLevel holds the team here. Cid is the best ranked, so team 2 takes the first pair of
    // rows although team 1 has 1200 points together. Cid stands on row 0, row 1 stays empty for
    // want of a second member, and ann and bob get rows 2 and 3, the mat player first again.
    m->RefreshScoreBoard();
    EXPECT_EQ(m->m_teamPlay, 1);
    EXPECT_EQ((std::vector<uint8_t>(m->m_boardRow, m->m_boardRow + 3)),
              (std::vector<uint8_t>{2, 3, 0}));
}

TEST_F(MatchCast, ResultsListWaitsForItsDialog) {
    Build(1, 0);
    // Set to 1 because taking a results list clears it, so a list handled without a dialog would
    // show here.
    room->gameStarted = 1;
    Msg list(4018);
    list << uint32_t{1};
    list.Bytes(49);
    m->OnResultListAck(list.m);
    EXPECT_EQ(room->gameStarted, 1) << "no dialog: nothing changes";
}

// The leave key works only for a watcher and only together with the flag: a player with it and a
// watcher without it must send nothing. A leave asks the server with 3005 and opens a message box;
// the state itself changes only when 3006 comes back.
TEST_F(MatchCast, KeysLeaveCameraAndLeaving) {
    struct Case {
        uint8_t own;
        uintptr_t flags;
        bool leaves;
    };
    for (const Case& c : {Case{1, 8, false}, Case{7, 0, false}, Case{7, 8, true}}) {
        Build(c.own, 0);
        LoadScreen();
        test::PressCode(*ui, 16, static_cast<uint32_t>(c.flags));
        EXPECT_EQ(!net->sent.empty() && net->sent.back().GetID() == 3005, c.leaves)
            << "place " << int(c.own);
        EXPECT_EQ(BoxText() == "退回大厅……", c.leaves) << "place " << int(c.own);
        // Closed here, or the box would still be open when the next case checks for one.
        if (BoxOpen()) {
            g_pZorUIMgr->CloseMessageBox();
        }
    }

    Build(1, 0);
    LoadScreen();
    std::vector<int32_t> seen;
    // Seven presses go once round the cycle: the six places, then -1 for no chosen dancer.
    for (int i = 0; i < 7; ++i) {
        test::PressCode(*ui, 60);
        seen.push_back(m->m_cameraIndex);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, -1}));

    // A result other than 0 is a refusal, and the state stays where it is. With 0 the next state
    // is set and the screen starts to fade.
    Msg refused(3006);
    refused << uint32_t{1};
    m->OnLeaveAck(refused.m);
    EXPECT_EQ(m->m_pendingState, -1);
    Msg accepted(3006);
    accepted << uint32_t{0};
    m->OnLeaveAck(accepted.m);
    EXPECT_EQ(m->m_pendingState, 3);
    EXPECT_TRUE(g_pZorUIMgr->IsFading());
}

// The match's chat is the playing states' panel: lines sent in any playing state are
// recalled here, Enter arms and focuses the entry, speaker lines wait out the loading.
TEST_F(MatchCast, ChatSharesSentLinesAndWaitsOutLoading) {
    Build(1, 0);
    room->deviceList = 1;
    // The recall is static and shared by the playing states, so it is emptied before it is filled
    // and again at the end of the test. Its index of 2 stands one past the last line, so the first
    // recall gives lines[1], "second", and the next one "first".
    CStateGameplay::ChatRecall() = {};
    CStateGameplay::ChatRecall().lines = {"first", "second"};
    CStateGameplay::ChatRecall().index = 2;
    LoadScreen();
    auto* edit = dynamic_cast<Ctl2D::CCtlEdit*>(g_pZorUIMgr->FindControl("ChatEdit"));
    auto* list = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl("ChatList"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(list, nullptr);

    // Focus is taken away first, so that finding it on the entry can only come from the key press.
    Ctl2D::SetKeyboardFocus(nullptr);
    test::PressCode(*ui, 28);
    EXPECT_EQ(Ctl2D::GetKeyboardFocus(), static_cast<Ctl2D::IControl*>(edit));
    test::PressCode(*ui, 200);
    EXPECT_EQ(edit->GetText(), "second");
    test::PressCode(*ui, 200);
    EXPECT_EQ(edit->GetText(), "first");

    CMsg speaker;
    speaker.ID(2046) << int32_t{0} << std::string("dan") << uint32_t{100069} << std::string("loud");
    // Counted after loading, because the list may already hold lines by then; the checks below
    // look only at the change.
    const int32_t rows = list->GetItemCount();
    // Phase 1 is still loading. The same message is fed again in phase 5, so the phase alone makes
    // the difference.
    m->m_roundPhase = 1;
    m->OnNetMessage(speaker);
    EXPECT_EQ(list->GetItemCount(), rows) << "dropped while the rounds load";
    m->m_roundPhase = 5;
    m->OnNetMessage(speaker);
    EXPECT_EQ(list->GetItemCount(), rows + 1);

    // A press in the chat window, on its lists too, gives its lists the wheel; a press on
    // the entry below it does not.
    m->FindControls();
    Ctl2D::CCtlBase* window = g_pZorUIMgr->FindControl("winchat");
    ASSERT_NE(window, nullptr);
    // The entry is clicked first, while the wheel does not belong to the chat window yet; after a
    // click on the list this check could not tell anything.
    test::ClickMiddle(*ui, *edit);
    EXPECT_NE(Ctl2D::CCtlStatic::WheelWindow(), window);
    test::ClickMiddle(*ui, *list);
    EXPECT_EQ(Ctl2D::CCtlStatic::WheelWindow(), window);

    Ctl2D::SetKeyboardFocus(nullptr);
    m->SaveChatLists();
    CStateGameplay::ChatRecall() = {};
    // The histories are looked up by name and outlive this state, so they are cleared after
    // SaveChatLists, or the lines would reach later tests.
    for (const char* name : {"AllChatList", "FriendChatList", "FamilyChatList"}) {
        CChatHistory::For(name)->Clear();
    }
}

// The send button tells the speakers left once the screen is loaded.
TEST_F(MatchCast, TheSpeakerButtonTellsTheSpeakersLeftAtLoad) {
    Build(1, 0);
    CPlayerInfo* own = users->GetLocalPlayer();
    // Both the item and its count are set before the interface is loaded, because the tip's text
    // is made then. The 4 in the expected text is itemCounts[0].
    own->functionItems[3].itemId = 100140;
    own->itemCounts[0] = 4;
    m->Load2DInterface();
    Ctl2D::CCtlBase* button = g_pZorUIMgr->FindControl("ChatSendButton");
    ASSERT_NE(button, nullptr);
    auto* tip = dynamic_cast<Ctl2D::CCtlTip*>(button->GetTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetLabel()->GetText(), plat::Gbk("剩余大喇叭个数: 4"));
    m->SaveChatLists();
}

std::string LabelText(const char* name) {
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
    return label != nullptr ? label->GetText() : "<none>";
}

TEST_F(MatchCast, BoardLabelsAndTenSpectators) {
    Build(1, 0);
    // The archive has to be current before the screen's layout is opened from it, and FindControls
    // can find the controls only after that.
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenStateScreen("GamePlay\\ZorGamePlayMatch.xml");
    m->FindControls();
    const int32_t scores[3] = {500, 700, 300};
    for (int i = 0; i < 3; ++i) {
        m->m_dancers[i]->score = scores[i];
    }
    // Labels are numbered by board row, not by place: 700 puts bob on row 0, ann's 500 comes next
    // and cid's 300 last. Row 3 has no player, so its label has to be empty.
    m->RefreshScoreBoard();
    EXPECT_EQ(LabelText("nick0"), "bob");
    EXPECT_EQ(LabelText("score0"), "700");
    EXPECT_EQ(LabelText("nick1"), "ann");
    EXPECT_EQ(LabelText("nick2"), "cid");
    EXPECT_EQ(LabelText("score2"), "300");
    EXPECT_EQ(LabelText("nick3"), "");
    auto* own = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("nick0"));
    auto* other = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("nick1"));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    // The local player's name has its own colour; bob is local and on row 0, ann on row 1 gets the
    // colour of the others.
    EXPECT_EQ(own->m_textColour, 0xFFFEFF96u);
    EXPECT_EQ(other->m_textColour, 0xFFFFAE11u);

    m->RefreshSpectators();
    EXPECT_FALSE(g_pZorUIMgr->FindControl("lookerTitle")->IsVisible());
    // Ten watchers fill places 6 to 15, so label k shows place k + 6: looker0 is look6 and looker9
    // is look15.
    for (int p = 6; p < 16; ++p) {
        roomtest::SeatedPlayer s;
        // Seat gets a pointer into this string, so the string has to live until the call is done.
        const std::string name = "look" + std::to_string(p);
        s.name = name.c_str();
        Seat(p, s);
    }
    m->RefreshSpectators();
    EXPECT_TRUE(g_pZorUIMgr->FindControl("lookerTitle")->IsVisible());
    for (int k = 0; k < 10; ++k) {
        const std::string label = "looker" + std::to_string(k);
        EXPECT_EQ(LabelText(label.c_str()), "look" + std::to_string(k + 6));
    }
}

// Three players without teams: the master (place 0) stands in front at (-25, 0, 0).
TEST_F(MatchCast, ALeaderOvertakenSwapsOverOneSecond) {
    Build(1, 0);
    const float front[3] = {-25, 0, 0};
    const float side[3] = {50, 0, 50};
    m->m_dancers[0]->stagePosition = {front[0], front[1], front[2]};
    // Places 0 and 2 stand on known spots far apart, so that both ends of the swap can be computed
    // below.
    m->m_dancers[2]->stagePosition = {side[0], side[1], side[2]};
    m->m_leaderPlace[0] = 0;
    m->m_dancers[0]->score = 500;
    m->m_dancers[2]->score = 500;
    m->UpdateLeaders();
    EXPECT_EQ(m->m_leaderPlace[0], 0) << "equal scores never swap";
    EXPECT_EQ(m->m_leaderSwaps[0].running, 0u);

    m->m_dancers[2]->score = 501;
    m->UpdateLeaders();
    ASSERT_EQ(m->m_leaderPlace[0], 2);
    // The slot is the dancer's index and the leader the place; both are 2 because dancers are in
    // place order.
    EXPECT_EQ(m->m_leaderSlot[0], 2);
    clock->time += 16;
    m->UpdateLeaders();
    // The first frame of a swap takes both dancers a tenth of the way to each other's spot: cid's
    // x is 0.9 * 50 + 0.1 * -25 = 42.5 and ann's z is 0.9 * 0 + 0.1 * 50 = 5.
    EXPECT_FLOAT_EQ(m->m_dancers[2]->stagePosition.x, 0.9f * side[0] + 0.1f * front[0]);
    EXPECT_FLOAT_EQ(m->m_dancers[0]->stagePosition.z, 0.9f * front[2] + 0.1f * side[2]);
    // Ann's 900 would win the front back at once if a running swap did not hold the leaders fixed.
    m->m_dancers[0]->score = 900;
    clock->time += 500;
    m->UpdateLeaders();
    EXPECT_EQ(m->m_leaderPlace[0], 2) << "no new leader while a swap runs";
    // Now 16 + 500 + 500 = 1016 ms have passed, more than the second a swap lasts. Both dancers
    // have to stand exactly on the exchanged spots, without a rest from the blending, and the call
    // that ends the swap does not begin the next one, though ann is ahead again.
    clock->time += 500;
    m->UpdateLeaders();
    EXPECT_EQ(m->m_dancers[2]->stagePosition.x, front[0]);
    EXPECT_EQ(m->m_dancers[0]->stagePosition.x, side[0]);
    EXPECT_EQ(m->m_leaderSwaps[0].running, 0u);
}

// Without teams the master takes the front point and the others follow in place order: with place
// 2 as master, places 0, 1, 3 and 4 get the points 1, 2, 3 and 4 of the five-player layout. With
// teams the rows go by first appearance, so team 2, seated first, stands on the left. Layout 4 is
// not known and falls back to the layout without teams.
TEST_F(MatchCast, DancersStandByLayoutInPlaceOrder) {
    struct Case {
        const char* what;
        int32_t layout;
        uint8_t master;
        std::vector<uint8_t> teams; // by place 0 to n - 1
        std::vector<std::vector<float>> at;
        std::vector<int32_t> leaders;
    };
    const Case cases[] = {
        {"five without teams",
         0,
         2,
         {0, 0, 0, 0, 0},
         {{-100, 0, 50}, {100, 0, 50}, {0, 0, 0}, {-50, 0, 50}, {50, 0, 50}},
         {2, -1, -1}},
        {"two teams of two",
         1,
         0,
         {2, 1, 2, 1},
         {{-25, 0, 0}, {25, 0, 0}, {-75, 0, 50}, {75, 0, 50}},
         {0, 1, -1}},
        {"a layout past three plays as none",
         4,
         0,
         {1, 1},
         {{-25, 0, 0}, {-50, 0, 50}},
         {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SetLocal("ann");
        for (std::size_t p = 0; p < c.teams.size(); ++p) {
            roomtest::SeatedPlayer s;
            std::string name = "p";
            name += std::to_string(p);
            s.name = name.c_str();
            s.team = c.teams[p];
            Seat(static_cast<int>(p), s);
        }
        room->ownPlace = 0;
        room->masterPlace = c.master;
        room->teamLayout = c.layout;
        m = std::make_unique<CStateGameplayMatch>();
        m->CreateDancers();
        for (std::size_t p = 0; p < c.teams.size(); ++p) {
            ASSERT_EQ(m->m_placeToDancer[p], p) << c.what;
            const CDancer* d = m->m_dancers[p];
            ASSERT_NE(d, nullptr) << c.what;
            EXPECT_EQ(
                (std::vector<float>{d->stagePosition.x, d->stagePosition.y, d->stagePosition.z}),
                c.at[p])
                << c.what << " place " << p;
            // m_dancerByPlace has to lead to a dancer on the same spot as m_dancers does, since
            // the two are indexed differently, by place and by dancer.
            ASSERT_NE(m->m_dancerByPlace[p], nullptr) << c.what;
            EXPECT_EQ(m->m_dancerByPlace[p]->stagePosition.x, d->stagePosition.x) << c.what;
            EXPECT_EQ(d->maxHp, 1000) << c.what;
        }
        // The leaders column counts only for the layouts 1 to 3; in the rows for 0 and 4 it is not
        // compared.
        if (c.layout != 0 && c.layout <= 3) {
            EXPECT_EQ((std::vector<int32_t>(m->m_leaderPlace, m->m_leaderPlace + 3)), c.leaders)
                << c.what;
        }
        m.reset();
        // Emptied by hand, because the cases seat five, four and then two players: the third would
        // otherwise find two players left over from the second.
        for (std::size_t p = 0; p < c.teams.size(); ++p) {
            room->places[p] = nullptr;
        }
    }
}

// A list of no rows or of seven is taken like one of three, but a list one byte short is dropped
// as a whole. Whether it was taken shows in two places that change together: the room's
// gameStarted and the state of the replay.
TEST_F(MatchCast, ResultsListFillsTheOpenDialogOnceWhole) {
    struct Case {
        const char* what;
        std::size_t rows;
        std::size_t cut; // bytes cut off the end
        bool taken;
    };
    for (const Case& c : {Case{"three rows", 3, 0, true}, Case{"seven rows", 7, 0, true},
                          Case{"cut short", 3, 1, false}, Case{"no rows", 0, 0, true}}) {
        Build(1, 5);
        room->gameStarted = 1;
        room->placeBytesA[0] = room->placeBytesA[1] = room->placeBytesA[2] = 0;
        m->m_pReplay = new CReplay;
        // The replay has to be recording first, or its change to CLOCK when a list is taken could
        // not be seen.
        m->m_pReplay->StartRecording();
        m->m_pResultDlg = new CStatisticDlg(5, 0, 0);
        std::vector<ResultRow> rows(c.rows);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].place = static_cast<uint8_t>(i % 8);
            rows[i].rank = static_cast<uint8_t>(i + 1);
        }
        ResultsLayout layout;
        // The row layout has to match the mode 5 of the room and the dialog, as the body is read
        // back by that mode.
        layout.itemBattle = true;
        CMsg whole = ResultsMsg(rows, layout);
        const std::vector<uint8_t> body = whole.Body();
        Msg list(4018);
        // Adding the cut to the index, and not taking it from the size, cannot wrap below zero
        // when the body is shorter than the cut.
        for (std::size_t i = 0; i + c.cut < body.size(); ++i) {
            list << body[i];
        }
        m->OnResultListAck(list.m);
        EXPECT_EQ(room->gameStarted, c.taken ? 0 : 1) << c.what;
        EXPECT_EQ(m->m_pReplay->GetState() == CReplay::CLOCK, c.taken) << c.what;
    }
}

// Two teams of two (places 0 and 2 in row 0, 1 and 3 in row 1): each row swaps its own
// front; a teammate out of play may still take the front.
TEST_F(MatchCast, TeamRowsSwapTheirOwnFronts) {
    Build(1, 0);
    roomtest::SeatedPlayer s;
    s.name = "dan";
    Seat(3, s);
    m->m_dancers[3] = new CDancer(1, nullptr);
    m->m_placeToDancer[3] = 3;
    m->m_dancerCount = 4;
    m->m_teamPlay = 1;
    m->m_teamLayout = 1;
    const float at[4][3] = {{-25, 0, 0}, {25, 0, 0}, {-75, 0, 50}, {75, 0, 50}};
    for (uint8_t p = 0; p < 4; ++p) {
        m->m_dancers[p]->stagePosition = {at[p][0], at[p][1], at[p][2]};
        // Rows alternate with the places, 0 and 2 against 1 and 3, so a swap that ignored the rows
        // would pick a wrong partner.
        m->m_rowOfPlace[p] = p % 2;
    }
    m->m_leaderPlace[0] = 0;
    m->m_leaderPlace[1] = 1;
    // Cid's 100 beats ann in row 0 although finishState marks cid as out of play. In row 1 dan's 0
    // does not beat bob, who has no score either, so that front stays. The third row has no leader
    // and keeps -1.
    m->m_dancers[2]->score = 100;
    m->m_dancers[2]->finishState = 1;
    m->m_dancers[3]->score = 0;
    m->UpdateTeamLeaders();
    EXPECT_EQ((std::vector<int32_t>(m->m_leaderPlace, m->m_leaderPlace + 3)),
              (std::vector<int32_t>{2, 1, -1}));
    EXPECT_EQ(m->m_leaderSwaps[0].running, 1u);
    EXPECT_EQ(m->m_leaderSwaps[1].running, 0u);
    // A whole second in one step ends the swap, so the two spots are exchanged exactly.
    clock->time += 1000;
    m->UpdateTeamLeaders();
    EXPECT_EQ(m->m_dancers[2]->stagePosition.x, -25.0f);
    EXPECT_EQ(m->m_dancers[0]->stagePosition.x, -75.0f);
}

// Looks at a watcher's state. The dialog opens at once if one player started or in mode 1; modes 0
// and 5 first go to result phase 1. An out state of 2 holds everything back, and m_resultShown
// stays 0 so that a later call can still succeed; with 3 the dialog opens even with three players.
TEST_F(MatchCast, MatchResultOpensOnceByModeAndOutState) {
    struct Case {
        const char* what;
        uint8_t mode;
        uint32_t playersAtStart, outState;
        bool shown, dialog;
        int32_t resultPhase;
    };
    const Case cases[] = {
        {"normal room: the end sequence first", 0, 3, 0, true, false, 1},
        {"item battle: the same", 5, 3, 0, true, false, 1},
        {"alone: the dialog at once", 0, 1, 0, true, true, 0},
        {"team battle: the dialog at once", 1, 3, 0, true, true, 0},
        {"out, animation running: not yet", 0, 3, 2, false, false, 0},
        {"out, animation done: the dialog", 0, 3, 3, true, true, 0},
    };
    for (const Case& c : cases) {
        Build(7, c.mode);
        m->m_roomMode = c.mode;
        m->m_playerCountAtStart = c.playersAtStart;
        m->m_outState = c.outState;
        room->roomMessagesOn = 1;
        // Called twice, as a repeated call must neither open a second dialog nor move the phase
        // on.
        m->ShowMatchResult();
        m->ShowMatchResult();
        EXPECT_EQ(m->m_resultShown != 0, c.shown) << c.what;
        EXPECT_EQ(m->m_pResultDlg != nullptr, c.dialog) << c.what;
        EXPECT_EQ(m->m_resultPhase, c.resultPhase) << c.what;
        // The room's messages are switched off together with the opening of the dialog, not
        // already when the end sequence begins.
        EXPECT_EQ(room->roomMessagesOn, c.dialog ? 0 : 1) << c.what;
    }
}

// A team's front dancer leaves: its best teammate walks to the front spot of the room's own
// layout (a three-team room with two teams keeps its three-team rows, though its board
// counts two teams), and the team keeps its names and scores on the board. A team that
// leaves whole takes no other team's rows with it.
TEST_F(MatchCast, ALeavingFrontHandsItsSpotToItsBestTeammate) {
    struct Case {
        const char* what;
        int32_t layout;
        uint8_t own;
        std::vector<uint8_t> teams;   // by place
        std::vector<uint32_t> scores; // by place
        std::vector<uint8_t> leaving; // in this order
        uint8_t heir;                 // kNone: the team has gone
        std::vector<float> front;
    };
    constexpr uint8_t kGone = CStateGameplayMatch::kNone;
    // In the first case place 0 leads team 1 and leaves, so place 2 walks to (-60, 0, 0), the
    // first front of layout 3 and not of layout 1, whose front is at -25. In the second place 1
    // leaves, and place 5 with 90 points goes before place 3 with 70. In the third places 3 and 0
    // empty team 1, so there is no heir and only the board is checked.
    const Case cases[] = {
        {"three-team rows, two teams", 3, 1, {1, 2, 1, 2}, {300, 200, 100, 50}, {0}, 2,
         {-60, 0, 0}},
        {"two teams of three", 2, 0, {1, 2, 1, 2, 1, 2}, {100, 400, 50, 70, 60, 90}, {1}, 5,
         {60, 0, 0}},
        {"three teams of two, one leaves whole", 3, 1, {1, 2, 3, 1, 2, 3},
         {300, 200, 100, 50, 40, 30}, {3, 0}, kGone, {}},
    };
    // One frame of the match's own upkeep as its step runs it: the board, then the fronts.
    const auto frame = [this] {
        clock->time += 16;
        clock->elapsed = 16;
        m->RefreshScoreBoard();
        m->UpdateTeamLeaders();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto name = [](std::size_t p) { return "p" + std::to_string(p); };
        SetLocal(name(c.own).c_str());
        for (std::size_t p = 0; p < c.teams.size(); ++p) {
            roomtest::SeatedPlayer seat;
            const std::string n = name(p);
            seat.name = n.c_str();
            seat.team = c.teams[p];
            Seat(static_cast<int>(p), seat);
        }
        room->ownPlace = c.own;
        room->masterPlace = 0;
        room->mode = 0;
        room->teamLayout = c.layout;
        m = std::make_unique<CStateGameplayMatch>();
        m->PreLoad();
        m->Load2DInterface();
        m->m_roundPhase = 0;
        Msg start(2506);
        for (uint8_t i = 0; i < 6; ++i) {
            start << i << uint32_t{0} << uint8_t{0};
        }
        m->OnNetMessage(start.m);
        m->m_roundPhase = 5;
        for (std::size_t p = 0; p < c.teams.size(); ++p) {
            Msg score(4015);
            score << static_cast<uint8_t>(p) << uint32_t{0};
            score.F(1.0f) << c.scores[p] << int32_t{1000} << uint32_t{0} << uint32_t{0}
                          << uint32_t{0} << uint32_t{0};
            m->OnNetMessage(score.m);
        }
        // 70 frames of 16 ms are 1120 ms, so a swap begun by the scores is over before anyone
        // leaves.
        for (int i = 0; i < 70; ++i) {
            frame();
        }
        const CDancer* heir = m->DancerAt(m->DancerOf(c.heir));
        // For kNone the lookup has to give no dancer, and for the other cases it must find one
        // before its position is read.
        ASSERT_EQ(heir != nullptr, c.heir != kGone);
        // The heir's spot before the leaving, to tell below that it has begun to move.
        const D3DXVECTOR3 back = heir != nullptr ? heir->stagePosition : D3DXVECTOR3{};

        for (uint8_t place : c.leaving) {
            Msg left(3007);
            left << place;
            m->OnNetMessage(left.m);
            frame();
        }
        std::vector<std::string> board;
        for (int r = 0; r < 6; ++r) {
            board.push_back(LabelText(("nick" + std::to_string(r)).c_str()));
        }
        for (std::size_t p = 0; p < c.teams.size(); ++p) {
            const bool left =
                std::find(c.leaving.begin(), c.leaving.end(), p) != c.leaving.end();
            // Exactly once: counting finds a name that was lost from the board as well as one that
            // stands on two rows.
            EXPECT_EQ(std::count(board.begin(), board.end(), name(p)), left ? 0 : 1)
                << name(p) << " on the board";
        }
        if (heir != nullptr) {
            EXPECT_NE(heir->stagePosition, back) << "on its way to the front";
            // Another 1120 ms, enough for the second the walk takes, after which the front spot is
            // met exactly.
            for (int i = 0; i < 70; ++i) {
                frame();
            }
            EXPECT_EQ((std::vector<float>{heir->stagePosition.x, heir->stagePosition.y,
                                          heir->stagePosition.z}),
                      c.front);
        }
        m.reset();
        for (std::size_t p = 0; p < c.teams.size(); ++p) {
            room->places[p] = nullptr;
        }
    }
}

// The own rank and the player count on the board of every player, in a team fight too
// (whose board sets them as well); a watcher sees neither, not even after the go shows the
// board.
TEST_F(MatchCast, TheOwnRankShowsForEveryPlayerNotForAWatcher) {
    struct Case {
        uint8_t mode, own;
        bool shown;
    };
    for (const Case& c : {Case{0, 1, true}, Case{1, 1, true}, Case{0, 7, false},
                          Case{1, 7, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " own " << int{c.own});
        SetLocal(c.own == 1 ? "bob" : "eve");
        SeatThree({"ann", "bob", "cid"}, c.own, c.mode);
        room->masterPlace = 0;
        m = std::make_unique<CStateGameplayMatch>();
        LoadScreen();
        // The start and the go are fed as messages from phase 0, since showing the board, where a
        // watcher's numbers could wrongly appear, is part of what they do.
        m->m_roundPhase = 0;
        Msg start(2506);
        for (uint8_t i = 0; i < 6; ++i) {
            start << i << uint32_t{0} << uint8_t{0};
        }
        m->OnNetMessage(start.m);
        Msg go(4028);
        go << uint32_t{5000};
        m->OnNetMessage(go.m);
        for (uint8_t p = 0; p < 3; ++p) {
            Msg score(4015);
            score << p << uint32_t{0};
            score.F(1.0f) << uint32_t{100u * (p + 1)} << int32_t{1000} << uint32_t{0}
                          << uint32_t{0} << uint32_t{0} << uint32_t{0};
            m->OnNetMessage(score.m);
        }
        // Asserted first, because on a hidden board the numbers would be hidden for everyone and
        // the watcher's cases would prove nothing.
        ASSERT_TRUE(g_pZorUIMgr->FindControl("win2")->IsShown());
        const auto number = [](const char* name) {
            return dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl(name));
        };
        for (const char* name : {"MyCurRank", "PlayerCount"}) {
            ASSERT_NE(number(name), nullptr) << name;
            EXPECT_EQ(number(name)->IsShown(), c.shown) << name;
        }
        // The slash between them hides with them: no lone one stands on a watcher's board.
        EXPECT_FALSE(!c.shown && test::ShowsText(*g_pZorUIMgr->FindControl("win2"), "/"));
        if (c.shown) {
            // The scores are 100, 200 and 300 by place. Bob has 200 and one player above him; the
            // label counts from 1, so it shows 2.
            EXPECT_EQ(number("MyCurRank")->m_value, 2) << "bob's 200 of 100, 200, 300";
            EXPECT_EQ(number("PlayerCount")->m_value, 3);
        }
        m.reset();
        // Clears all sixteen places and not just three, as the watcher sits on place 7.
        for (int p = 0; p < 16; ++p) {
            room->places[p] = nullptr;
        }
    }
}

// Where an effect of the ShowTime start must stand: over the interface (the pass drawn after
// the screens), seen through the view of the 800 x 600 screen, the lean view's tilted.
void ExpectOverTheScreen(CEft3DMgr& effects, const CEft3DHandle& e, bool lean, const char* what) {
    // A negative instance means that no effect is running, and it must not be used as an index. A
    // failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_GE(e.GetInstance(), 0) << what;
    const EftInstance& in = effects.Instance(e.GetInstance());
    const D3DXVECTOR3 eye = lean ? D3DXVECTOR3(-25, 0, -1000) : D3DXVECTOR3(0, 0, -1000);
    const D3DXVECTOR3 target = lean ? D3DXVECTOR3(-25, -300, 1700) : D3DXVECTOR3(0, 0, 0);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMATRIX view;
    // The width and height are those of the view at the near plane. In the normal view that plane
    // is 800 from the eye and z = 0 is 1000 away, so 800 x 600 there grows to 1000 x 750 units at
    // z = 0.
    D3DXMATRIX projection;
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    D3DXMatrixPerspectiveLH(&projection, 800, 600, lean ? 1056.0f : 800.0f,
                            lean ? 3300.0f : 1200.0f);
    EXPECT_EQ(in.pass, 2) << what;
    EXPECT_TRUE(in.hasMatrices) << what;
    // Matrices are compared exactly, so the expected ones have to be built by the same calls from
    // the same numbers.
    EXPECT_TRUE(in.view == view) << what;
    EXPECT_TRUE(in.projection == projection) << what;
}

// Space starts the ShowTime dance: its banner and its two side effects stand over the
// screen in the normal view, the side effects on the tilted boards in the lean view.
TEST_F(MatchCast, TheShowTimeStartsEffectsStandOverTheScreen) {
    CEft3DMgr effects;
    effects.StopAll(); // every instance free
    for (uint8_t lean : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(lean));
        // Set before the state is made and PreLoad runs, so that the screen is loaded for the view
        // being tested.
        room->subMode = lean;
        Build(1, 0);
        m->PreLoad();
        m->Load2DInterface();
        m->m_roundPas.clear();
        m->m_roundPas.push_back(Routine({1, 1, 1, 4, 3, 5, 6, 0}));
        m->m_showTime = 1;
        m->m_stepUnitMs = 1000;
        m->m_pMyDancer = m->m_dancers[1];
        m->m_gaugeLevel = 0;
        m->m_showTimeLengths[0] = 8000;
        test::PressCode(*ui, 57);
        ASSERT_EQ(m->m_showTimeActive, 1u);
        // In the lean view only the two side effects are checked; the banner is looked at in the
        // normal view alone.
        if (lean == 0) {
            ExpectOverTheScreen(effects, m->m_showTimeEffect, false, "the banner");
        }
        ExpectOverTheScreen(effects, m->m_itemEffects[0], lean != 0, "the left side");
        ExpectOverTheScreen(effects, m->m_itemEffects[1], lean != 0, "the right side");
    }
    room->subMode = 0;
}

// The lean view's dial follows the own gauge as notes are judged: once the gauge rests at
// the second level's value it turns there (129 degrees) within frames and stays. The frame
// clock on the millisecond clock's base, ahead of it and behind it.
TEST_F(MatchCast, TheLeanDialTurnsToTheGaugesAngle) {
    for (int32_t frameAhead : {0, 5000, -40000}) {
        SCOPED_TRACE(frameAhead);
        room->showTime = 1;
        room->subMode = 1;
        Build(1, 0);
        LoadScreen();
        ASSERT_EQ(m->m_leanView, 1);
        // Computed in 64 bits, as a frame clock behind by 40000 can fall below zero; the cast to
        // uint32_t then wraps, for example 1000 - 40000 to 4294928296. The dial has to turn
        // correctly from there too.
        clock->time = static_cast<uint32_t>(static_cast<int64_t>(milli.ms) + frameAhead);
        CDancer& me = *m->m_dancers[1];
        m->m_pMyDancer = &me;
        me.gaugeLevel1 = 60;
        me.gaugeLevel2 = 92;
        me.gaugeMax = 160;
        auto* dial = dynamic_cast<Ctl2D::CEftCircumgyrate*>(m->m_screen->cirShowTimeLean);
        ASSERT_NE(dial, nullptr);
        // The round's intro 800 ms in: the lean panel shown, its dial started.
        m->StepShowTimeIntro(800);
        // On a hidden panel the dial could stand still without a fault of its own, so its
        // visibility is settled first.
        ASSERT_TRUE(m->m_screen->winMyEnergyLean->IsVisible());
        const auto frame = [&] {
            // Both clocks move by the same 16 ms, which keeps their distance at frameAhead for the
            // whole run.
            clock->time += 16;
            clock->elapsed = 16;
            milli.ms += 16;
            m->StepGaugeDisplay();
            ui->Update();
        };
        // A perfect a frame raises the gauge by 2 up to 92.
        for (int note = 0; note < 46; ++note) {
            // 46 notes of 2 each bring the gauge to 92, the value of gaugeLevel2, where it has to
            // stop short of gaugeMax.
            JudgeReport perfect{GRADE_PERFECT, 0};
            m->OnJudge(&perfect);
            frame();
        }
        ASSERT_EQ(me.gauge, 92);
        const float target = 129.0f * 3.14159265f / 180.0f;
        int frames = 0;
        // At most 120 frames, 1920 ms, so a dial that never arrives fails the check below and does
        // not hang the test.
        while (std::abs(dial->GetAngle() - target) > 0.05f && frames < 120) {
            frame();
            ++frames;
        }
        EXPECT_NEAR(dial->GetAngle(), target, 0.05f) << "after " << frames << " frames";
        // Another 480 ms, to catch a dial that only passes through the angle or swings back.
        for (int i = 0; i < 30; ++i) {
            frame();
        }
        EXPECT_NEAR(dial->GetAngle(), target, 0.05f) << "it stays";
        m.reset();
    }
}

// Items taken from marked notes (the own board row of the round's grid): a slot waits until
// its taking effect has run, then Space uses it; the next item waits and is used the same
// way. The first is a self item, whose effects stand over the screen.
TEST_F(MatchCast, ASlotIsUsedAfterItsTakingEffectEndsTheSecondToo) {
    CEft3DMgr effects;
    effects.StopAll(); // every instance free
    Build(1, 5);
    m->PreLoad();
    m->Load2DInterface();
    m->m_pMyDancer = m->m_dancers[1];
    m->m_roundSlots = std::make_unique<MatchRoundSlot[]>(CStateGameplayMatch::kRounds);
    // Here the state owns its controller and deletes it, unlike the shared one in the slot test
    // above.
    m->m_roundSlots[0].controller = std::make_unique<CNoteController>();
    m->m_roundSlots[0].controller->Create();
    // Row 1 (the own): a self item 15 in column 0, an attack 3 on the player ahead in 1.
    room->SetRoundGrid(0, 2, {0, 0, 1 << 6 | 15, 0 << 6 | 3});
    // The item panel as the song's start shows it in an item battle.
    ASSERT_NE(m->m_screen->winItem, nullptr);
    m->m_screen->winItem->SetVisible(true);
    // Space every frame until a slot acts: the frames it took.
    const auto spaceUntilUsed = [&] {
        int frames = 0;
        ClearSent();
        // Stops at the first message sent, or after 600 frames, 9.6 s, if the slot never acts.
        while (net->sent.empty() && frames < 600) {
            // Pressed before the clock moves, so a slot that did not wait would act in the first
            // frame and give a count of 1.
            test::PressCode(*ui, 57);
            clock->time += 16;
            clock->elapsed = 16;
            milli.ms += 16;
            ui->Update();
            ++frames;
        }
        return frames;
    };
    // Column 0 holds 1 << 6 | 15, item 15 in slot 1, which is used on the own place. Column 1
    // holds 0 << 6 | 3, item 3 in slot 0, which goes to place 0 ahead. The second item is taken
    // only after the first was used, so it shows that the waiting starts anew for another slot.
    for (const auto& [column, used] :
         {std::pair<int32_t, std::vector<uint8_t>>{0, Use(1, 1, 15, 0)}, {1, Use(1, 0, 3, 0)}}) {
        SCOPED_TRACE(column);
        // OnMarkedNote takes the address of a changeable number, and the loop's own value is
        // const, so it gets a copy.
        int32_t col = column;
        m->OnMarkedNote(&col);
        const int frames = spaceUntilUsed();
        EXPECT_GT(frames, 1) << "used before its taking effect ended";
        ASSERT_EQ(Sent(), std::vector<std::vector<uint8_t>>{used});
    }
    ExpectOverTheScreen(effects, m->m_itemEffects[0], false, "the self item's left effect");
    ExpectOverTheScreen(effects, m->m_itemEffects[1], false, "the self item's right effect");
}

} // namespace
