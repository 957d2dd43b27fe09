// A hostile server: every message the lobby reads, in every way a builder can break it.
// A dropped message leaves the lobby as it was and costs one warning; a bad name costs at
// most one; nothing crashes or reads out of bounds.
#include <gtest/gtest.h>

#include <sstream>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTextList.h"
#include "data/MailBox.h"
#include "system/ClientConfig.h"
#include "system/LogMgr.h"
#include "tests/state/LobbyWorld.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobby.h"
#include "tools/loopback/WorldLobbyUsers.h"

namespace {

using test::World;
using world::Break;

// The value is a running total, so tests read it before and after a delivery and compare the
// difference; what earlier cases logged then doesn't matter.
uint32_t LobbyWarnings() {
    return g_pLogMgr->CurrentSink()->EventCount();
}

// Everything a message could change that a player or the server would see.
std::string Snapshot(const CStateLobby& lobby) {
    // Builds one flat text, its later parts led by a short tag, so a plain string comparison
    // covers the whole state and a failure prints where the two differ. A new field that a message
    // can change must be added here, or the test below can't notice it.
    std::ostringstream out;
    for (int n = 0; n < CStateLobby::kRooms; ++n) {
        const RoomEntry& e = lobby.Room(n);
        // Slots with status 0 are left out, so a room that appears or goes changes the text just
        // as a changed field does.
        if (e.status != 0) {
            out << n << ':' << int{e.status} << ':' << e.name << ':' << int{e.players} << ':'
                << int{e.malePlayers} << ':' << int{e.capacity} << ';';
        }
    }
    out << "|w";
    for (const RoomEntry* e : lobby.WaitingRooms()) {
        out << e->number << ',';
    }
    out << "|a";
    for (const RoomEntry& e : lobby.AllRooms()) {
        out << e.number << ',' << int{e.players} << ',';
    }
    for (const char* name : {"roomname0", "roomname1", "roommusic0", "charname", "charlevel",
                             "charwinrate", "State-Label"}) {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
        // A control that isn't found is written as "-", and a missing text list below as -1, so
        // the snapshot works in any layout and still differs if a control comes or goes.
        out << '|' << (label ? label->GetText() : "-");
    }
    for (const char* name : {"AllChatList", "FriendChatList", "FamilyChatList"}) {
        auto* list = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl(name));
        // Only the number of chat rows is compared, not their text: an added line shows, a line
        // rewritten in place doesn't.
        out << '|' << (list ? list->GetItemCount() : -1);
    }
    for (const char* name : {"AllUserList", "FriendList", "BlackList", "FamilyList"}) {
        auto* list = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl(name));
        for (int32_t row = 0; list && row < list->RowCount(); ++row) {
            for (int column : {0, 2, 3}) {
                std::string cell;
                list->GetCellText(row, column, cell);
                out << '|' << cell;
            }
            // The colour of column 4 is taken beside the texts, so a change that only recolours a
            // user's row still counts.
            out << ',' << list->GetCellColor(row, 4);
        }
    }
    out << "|u" << g_pUserMgr->GetUserCount() << ',' << g_pUserMgr->friendCount << "|i"
        << lobby.InvitedRoom() << "|r" << lobby.Proposer() << "|b"
        << (g_pZorUIMgr->GetMessageBox() != nullptr) << "|e"
        << const_cast<CStateLobby&>(lobby).Pets().Exploration().count << ','
        << const_cast<CStateLobby&>(lobby).Pets().Items().size();
    // This part is written only while a pet is shown, so losing the pet changes the text as well
    // as a new fullness or first item would.
    if (const CPlayerInfo* own = g_pUserMgr->GetLocalPlayer(); own && own->shownPet) {
        out << "|t" << own->shownPet->fullness << ',' << own->shownPet->petItems[0];
    }
    // The count of sent messages catches a lobby that answers a broken message, even when nothing
    // on screen has changed.
    out << "|m" << g_pMailBox->GetCount() << "|p" << lobby.LevelPrize() << ','
        << lobby.OnlineTimePrize() << "|s" << World().net->sent.size() << "|c"
        << g_pClientConfig->serverConfigTotal << "|d" << lobby.Departure().Started() << "|j"
        << lobby.Joining();
    const CPlayerInfo* me = g_pUserMgr->GetLocalPlayer();
    out << "|o" << (me ? me->smallSpeakerCount : -1);
    return out.str();
}

using Builder = CMsg (*)(Break);

// One row of the table below: what labels failures, and build makes the message with the given
// break, or whole when given an empty one. Since build is a plain function pointer, the lambdas
// can capture nothing and must make their data themselves.
struct HostileCase {
    const char* what;
    Builder build;
};

// Only the number and name are set, as "r5" for room 5; the other fields keep the defaults of
// LobbyRoom, and tests override just the one they want to be wrong.
world::LobbyRoom HostileRoom(uint32_t number) {
    world::LobbyRoom r;
    r.number = number;
    // Formatted, not concatenated: g++ 12 at -O3 wrongly warns (-Wstringop-overflow) on
    // the strings joined here.
    char name[16];
    // The 16 bytes suffice for any number: the letter, at most ten digits and the terminator make
    // 12.
    std::snprintf(name, sizeof name, "r%u", number);
    r.name = name;
    return r;
}

world::OwnPlayer HostilePlayer() {
    world::OwnPlayer p;
    p.name = "Alice";
    p.level = 2;
    return p;
}

// Many rows refer to the state the first test sets up, so that a broken message wrongly applied
// would show: 2007 removes room 1, which is listed, 2009 gives that room 3 players, and several
// name Bob, who is already a known user. Whoever changes that setup should check these rows too.
// The label is only for the trace and is not compared with the message's ID.
const HostileCase kHostileCases[] = {
    {"2003", [](Break b) { return world::LobbyRooms({HostileRoom(5), HostileRoom(6)}, true, b); }},
    {"2006", [](Break b) { return world::LobbyRoomUpdate(HostileRoom(7), b); }},
    {"2020", [](Break b) { return world::LobbyRoomChange(HostileRoom(1), b); }},
    {"2007", [](Break b) { return world::LobbyRoomRemove(1, b); }},
    {"2009", [](Break b) { return world::LobbyRoomCount(1, 3, 1, 6, b); }},
    {"3003", [](Break b) { return world::JoinRefused(-2, b); }},
    {"2013", [](Break b) { return world::ChannelChat("Bob", "hi", b); }},
    {"2018", [](Break b) { return world::WhisperReply(0, "Bob", "hi", 0, b); }},
    {"2019", [](Break b) { return world::WhisperPush("Bob", "hi", b); }},
    {"2046", [](Break b) { return world::SpeakerLine(false, 0, "Bob", 100070, "hi", b); }},
    {"2053", [](Break b) { return world::SpeakerLine(true, 0, "Alice", 100070, "hi", b); }},
    {"7530", [](Break b) { return world::FamilyChat("", "Bob", "hi", b); }},
    {"2028", [](Break b) { return world::UserStatus("Bob", 3, b); }},
    {"2032", [](Break b) { return world::NameList(2032, {"Bob", "Carl"}, 0, b); }},
    {"2060", [](Break b) { return world::NameList(2060, {"Bob"}, 0, b); }},
    {"2038", [](Break b) { return world::PlayerInfo("Bob", 1, "Alice", 3, 0, b); }},
    {"2072", [](Break b) { return world::ServerConfigPart(2, true, 8, "ABCD", b); }},
    {"2074", [](Break b) { return world::Prize(2074, 5, b); }},
    {"2076", [](Break b) { return world::Prize(2076, 9, b); }},
    {"6001", [](Break b) {
         world::Mail m;
         m.id = 3;
         m.from = "Bob";
         m.title = "t";
         return world::MailList({m}, b);
     }},
    {"7001", [](Break b) {
         world::BagItem item;
         item.slot = 20;
         item.id = 100000;
         return world::Bag({item}, b);
     }},
    {"2001", [](Break b) { return world::OwnInfo(HostilePlayer(), 0, b); }},
    {"2011", [](Break b) {
         world::User u;
         u.name = "Dan";
         return world::UserList({u}, b);
     }},
    {"2026", [](Break b) { return world::ChannelEnter("Eve", 3, 0, 0, world::kNoItem, b); }},
    {"2027", [](Break b) { return world::ChannelLeave("Bob", b); }},
    {"2034", [](Break b) { return world::NameReply(2034, "Carl", 0, b); }},
    {"2036", [](Break b) { return world::NameReply(2036, "Bob", 0, b); }},
    {"2062", [](Break b) { return world::NameReply(2062, "Bob", 0, b); }},
    {"2064", [](Break b) { return world::NameReply(2064, "Bob", 0, b); }},
    {"7509", [](Break b) {
         std::vector<world::FamilyRow> rows(2);
         rows[0].name = "Bob";
         rows[1].name = "Fay";
         return world::MemberList(1, true, rows, b);
     }},
    {"2058", [](Break b) { return world::Invite("Bob", 12, 0, b); }},
    {"6501", [](Break b) { return world::Proposal(1, "Pam", 5, "always", b); }},
    {"6505", [](Break b) { return world::ProposalResult(1, 1, "Pam", b); }},
    {"6507", [](Break b) { return world::RingChange(1, 3, b); }},
    {"6511", [](Break b) { return world::RingChangeResult(1, 1, 3, b); }},
    {"11013 outing", [](Break b) { return world::PetOuting(3, 0, b); }},
    {"11013 exploration", [](Break b) { return world::PetExploration({11, 12}, 150, b); }},
    {"11015", [](Break b) {
         world::BagItem item;
         item.slot = 40;
         item.id = 1040000;
         return world::PetItems({item}, b);
     }},
    {"11019", [](Break b) { return world::PetStatusMsg(3, 100, 20, 90, 5, b); }},
};

// The tests share one LobbyWorld, built before the first and deleted after the last, so each
// enters the lobby itself and delivers the data it depends on.
class LobbyHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_world = new test::LobbyWorld; }
    static void TearDownTestSuite() {
        delete s_world;
        s_world = nullptr;
    }
    static test::LobbyWorld* s_world;
};
test::LobbyWorld* LobbyHostile::s_world = nullptr;

// Fills the lobby with known data, then runs each table row through two groups of breaks. Those in
// the first must be dropped with the snapshot unchanged and exactly one warning; the name breaks
// in the second may be applied, so only their warnings are limited.
TEST_F(LobbyHostile, EveryBrokenMessageIsDroppedWithOneWarningOrAppliesWithAtMostOne) {
    CStateLobby* lobby = World().EnterLobby();
    ASSERT_NE(lobby, nullptr);
    World().Deliver(world::OwnInfo(HostilePlayer()));
    World().Deliver(world::LobbyRooms({HostileRoom(1), HostileRoom(2)}, true));
    CPlayerInfo bob;
    std::snprintf(bob.name, sizeof bob.name, "Bob");
    bob.inChannel = 1;
    g_pUserMgr->AddUser(&bob, false, true);
    World().Deliver(world::NameList(2032, {"Bob"}));
    World().Deliver(world::UserList({}));
    world::Family family;
    family.name = "Moon";
    // The family name is put on the own record before the family data for the same name, "Moon",
    // arrives.
    std::snprintf(g_pUserMgr->GetLocalPlayer()->familyName, 8, "Moon");
    World().Deliver(world::FamilyInfo(family));
    CPlayerInfo* own = g_pUserMgr->GetLocalPlayer();
    // A record that already has a pet in the first slot keeps it; a new entry is made only when
    // the slot is empty, and its fields are then set either way.
    if (!own->pets[0]) {
        own->pets[0] = new CPetEntry;
    }
    own->pets[0]->carried = 1;
    own->pets[0]->petExtra[0] = 40;
    own->ShowOwnPet(own->pets[0]);
    lobby->Dialogs().OnItemsButtonClick(0, 0, 0); // keeps 7001 from closing boxes and showing notices
    // An exploration result the broken 11013s must leave alone: two items and the reward.
    World().Deliver(world::PetExploration({11, 12}, 150));
    // Stops here if the result didn't load: with nothing stored, an unchanged count in the
    // snapshots would prove little about the broken 11013s.
    ASSERT_EQ(lobby->Pets().Exploration().count, 3);

    for (const HostileCase& c : kHostileCases) {
        // The whole message is not delivered; it gives the body size for the cuts and the bytes
        // each broken one is compared with.
        const CMsg whole = c.build({});
        const std::size_t size = whole.Body().size();
        std::vector<Break> drops = {{Break::NoTerminator, 0}, {Break::Count, 0x40000000u}};
        // The cut values cover both ends and the middle: for a body of 10 bytes they are 0, 1, 5
        // and 9. A message added to the table needs a body of at least one byte, as size is
        // unsigned and size - 1 would wrap.
        for (std::size_t cut : {std::size_t{0}, std::size_t{1}, size / 2, size - 1}) {
            drops.push_back({Break::Cut, static_cast<uint32_t>(cut)});
        }
        for (const Break& b : drops) {
            const CMsg broken = c.build(b);
            // An identical body is still a valid message, so delivering it could rightly change
            // the lobby and fail the checks below.
            if (broken.Body() == whole.Body()) {
                continue; // nothing of that kind in this message
            }
            SCOPED_TRACE(std::string(c.what) + " break " + std::to_string(b.kind) + " " +
                         std::to_string(b.value));
            // Taken anew for each break, because the name breaks of earlier rows may have changed
            // the lobby legitimately.
            const std::string before = Snapshot(*lobby);
            const uint32_t warnings = LobbyWarnings();
            World().Deliver(broken);
            EXPECT_EQ(Snapshot(*lobby), before);
            // Exactly one: a message dropped in silence fails here, and so does one that warns
            // twice.
            EXPECT_EQ(LobbyWarnings() - warnings, 1u);
        }
        // These run after the drops of the same row and compare no snapshot, since a message with
        // an odd name may still apply.
        for (Break::Kind kind : {Break::LongName, Break::EmptyName}) {
            const CMsg broken = c.build({kind, 0});
            if (broken.Body() == whole.Body()) {
                continue;
            }
            SCOPED_TRACE(std::string(c.what) + " name break " + std::to_string(kind));
            const uint32_t warnings = LobbyWarnings();
            World().Deliver(broken);
            EXPECT_LE(LobbyWarnings() - warnings, 1u);
        }
    }
    // Checked once at the end: none of the messages may have made the client drop its connection.
    EXPECT_TRUE(World().net->connected);
}

// Checks ranges inside well-formed messages: a bad entry in a list is skipped by itself, while its
// neighbours are still taken.
TEST_F(LobbyHostile, RoomsOutOfRangeAreSkippedAndTheOthersApply) {
    CStateLobby* lobby = World().EnterLobby();
    ASSERT_NE(lobby, nullptr);
    world::LobbyRoom far = HostileRoom(200);
    world::LobbyRoom crowded = HostileRoom(3);
    crowded.players = 7;
    world::LobbyRoom men = HostileRoom(4);
    men.players = 2;
    // Three males among two players contradict each other, though each number alone would be
    // acceptable.
    men.males = 3;
    world::LobbyRoom big = HostileRoom(5);
    big.capacity = 9;
    world::LobbyRoom longName = HostileRoom(6);
    longName.name = std::string(30, 'n');
    const uint32_t warnings = LobbyWarnings();
    World().Deliver(world::LobbyRooms({far, HostileRoom(1), crowded, men, big, longName}, true));
    // Four of the six entries are bad (rooms 200, 3, 4 and 5), yet the message costs one warning,
    // not one for each.
    EXPECT_EQ(LobbyWarnings() - warnings, 1u);
    std::vector<int32_t> kept;
    for (const RoomEntry* e : lobby->WaitingRooms()) {
        kept.push_back(e->number);
    }
    EXPECT_EQ(kept, (std::vector<int32_t>{1, 6}));
    // An overlong name doesn't cost the room its place: of the 30 letters the first 24 are kept.
    EXPECT_EQ(std::string(lobby->Room(6).name), std::string(24, 'n'));

    // Nine players don't fit a capacity of 6, and 250 is no room of the lobby, so room 1 must
    // still show its single player.
    World().Deliver(world::LobbyRoomCount(1, 9, 1, 6));
    World().Deliver(world::LobbyRoomCount(250, 1, 1, 6));
    EXPECT_EQ(lobby->Room(1).players, 1);
    World().Deliver(world::LobbyRoomRemove(250));
    EXPECT_EQ(lobby->WaitingRooms().size(), 2u);
}

} // namespace
