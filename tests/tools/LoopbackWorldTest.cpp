// The client's models against the loopback world over a real connection: the test sends
// what the states will send, and the dispatcher (without a state) feeds the models.
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "2DControl/Delegate.h"
#include "data/FamilyInfo.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/NoticeQueue.h"
#include "data/RoomMgr.h"
#include "data/ServerList.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "system/ClientConfig.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldMatchPlay.h"

namespace {

using namespace world;

// What the server-selection state does with 1003, and a count of every id received.
struct StateStandIn {
    std::map<uint16_t, int> received;
    // A copy may carry a read position that another receiver has moved, so the tests call Clear()
    // before reading one. Clear() rewinds the reading and leaves the body in place.
    std::map<uint16_t, CMsg> last; // the last of each id
    void OnNetMessage(CMsg& msg) {
        ++received[msg.GetID()];
        last[msg.GetID()] = msg;
        // The dispatcher may have read from the message already, hence the rewind before the
        // channel list is parsed from its start.
        if (msg.GetID() == 1003 && g_pServerList) {
            msg.Clear();
            g_pServerList->OnChannelListAck(msg);
        }
    }
};

class LoopbackWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Appended in place: g++ 12 at -O3 wrongly warns (-Warray-bounds) on a temporary plus
        // a literal.
        std::string path = ZOR_SOURCE_DIR;
        path += "/sample/world.txt";
        ASSERT_TRUE(w.Load(path, error)) << error;
        served = std::make_unique<CLoopbackWorld>(w, [this] { return now.load(); });
        // The world's replies are attached before the server starts, so no connection can find the
        // table without them.
        served->Attach(server);
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        net = CreateNetvio();
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime, net);
        states = std::make_unique<CStateMgr>();
        net->m_receivers.Append(MakeMemberDelegate(states.get(), &CStateMgr::OnNetMessage));
        net->m_receivers.Append(MakeMemberDelegate(&standIn, &StateStandIn::OnNetMessage));
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
        // Both ends have to know the connection: the client reports it, and the server lists it.
        ASSERT_TRUE(PollUntil([&] { return net->IsConnected() && !server.Clients().empty(); }));
        ASSERT_TRUE(test::LogInLoopback(*net)); // the world answers nothing before
    }

    void TearDown() override {
        // TearDown also runs after a failed SetUp, for example when the world file did not load;
        // net is then still null. Once net is set, states is set too, as nothing between the two
        // can leave SetUp.
        if (net) {
            net->m_receivers.Remove(MakeMemberDelegate(states.get(), &CStateMgr::OnNetMessage));
            net->m_receivers.Remove(MakeMemberDelegate(&standIn, &StateStandIn::OnNetMessage));
        }
        // served is declared after server and so is destroyed before it. The server is stopped
        // first because its replies call into served.
        server.Stop();
    }

    bool PollUntil(const std::function<bool()>& done) {
        return test::WaitFor([&] {
            net->Poll();
            return done();
        });
    }
    // The count runs from the start of the connection, not from the last call. A second reply to
    // the same request is therefore waited for with a count of 2; a plain Got would succeed at
    // once on the old one.
    bool Got(uint16_t id, int count = 1) {
        return PollUntil([&] { return standIn.received[id] >= count; });
    }
    // ASSERT_TRUE returns from the function it stands in and needs a void one, so the helpers
    // built on it return nothing.
    void Send(CMsg msg) { ASSERT_TRUE(net->SendMsg(msg, 1, 0)); }
    void Send(uint16_t id) {
        CMsg msg;
        msg.ID(id);
        Send(msg);
    }
    // Moves the world's clock and lets the script run.
    void Advance(uint64_t ms) {
        // The clock moves before the wake, so the round that follows sees the new time.
        now += ms;
        server.Wake();
    }

    // The own information, bag, lists, family and channels, as the lobby asks for them.
    void EnterLobby() {
        // These replies set the counts that later steps build on. 2032, for instance, has come
        // once by the end, so a test that sends 2031 again waits for Got(2032, 2).
        Send(1002);
        Send(7000); // the bag first, so 2001 wears its items
        Send(2000);
        Send(2010);
        Send(2031);
        Send(2059);
        // 2001 asks for the family (7504) and 7505 for its rows (7508).
        ASSERT_TRUE(Got(7509, 2) && Got(2011, 2) && Got(2060) && Got(2032) && Got(1003));
        ASSERT_NE(users.GetLocalPlayer(), nullptr);
    }

    // The stage server's first channel; the clock then past 0, where a 2500 would read as none.
    void EnterStageServer() {
        CMsg channel;
        // The types in the braces set the width of the fields on the wire; a plain 6 would be
        // written as an int.
        channel.ID(1004) << uint16_t{6} << uint16_t{0};
        Send(channel);
        ASSERT_TRUE(Got(1005));
        Advance(1);
    }

    void EnterRoom(uint32_t number) {
        CMsg enter;
        enter.ID(3002) << number << "";
        Send(enter);
        ASSERT_TRUE(Got(3003));
    }

    // The models as text, to compare before and after.
    std::string Snapshot() {
        // A change in a field not written here passes unnoticed, so a new model field that broken
        // messages could touch has to be added to this text. Users are listed in the model's own
        // order, which makes a reordering show as well.
        std::ostringstream s;
        CUserMgr::Iterator it;
        for (CPlayerInfo* p = users.GetFirstUser(&it); p; p = users.GetNextUser(&it)) {
            // The casts to int make byte-sized fields print as numbers; a stream would write them
            // as characters, some of them unprintable.
            s << p->name << ' ' << p->level << ' ' << int(p->sex) << ' ' << p->roomNumber << ' '
              << int(p->isFriend) << int(p->isBlacklisted) << int(p->inChannel) << int(p->team)
              << int(p->ready) << ' ' << (p->shownPet ? p->shownPet->petUid : -1) << '\n';
        }
        for (int i = 0; i < CRoomMgr::kPlaceCount; ++i) {
            // An empty place prints as "-", so a player appearing in or vanishing from a place
            // changes the text even when its state does not.
            s << room.placeStates[i] << ':' << (room.places[i] ? room.places[i]->name : "-") << ' ';
        }
        s << '\n'
          << room.roomNumber << ' ' << room.roomName << ' ' << room.songId << ' ' << room.sceneId
          << ' ' << int(room.mode) << ' ' << int(room.ownPlace) << ' ' << int(room.masterPlace)
          << ' ' << int(room.pushByte) << ' ' << room.roomChatText << '\n';
        for (const BagItemRecord& b : bag.Items()) {
            s << b.bagSlot << '/' << b.itemId << '/' << b.count << ' ';
        }
        const FamilyRecord& f = family.Family();
        // Family members, applicants and notices enter as counts alone; their contents are not
        // compared.
        s << '\n'
          << f.name << ' ' << f.members.size() << ' ' << f.applicants.size() << ' '
          << notices.GetCount() << '\n';
        for (int i = 0; i < servers.GetServerCount(); ++i) {
            s << servers.GetServerId(i) << ':' << servers.GetChannelCount(i) << ' ';
        }
        return s.str();
    }

    World w;
    // Atomic because the world reads the clock through the function given to it while the test
    // moves it.
    std::atomic<uint64_t> now{0};
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* net = nullptr; // owned by the kernel
    std::unique_ptr<CKernel> kernel;
    // The models are declared before states, so the dispatcher is destroyed before the models it
    // feeds.
    CItemBag bag;
    CUserMgr users;
    CRoomMgr room;
    CFamilyInfo family;
    CNoticeQueue notices;
    CMailBox mail;
    CServerList servers;
    std::unique_ptr<CStateMgr> states;
    StateStandIn standIn;
};

// Compares the models field by field with the world that was loaded from the file, so values in
// that file can change without touching most of these checks. The literals further down, such as
// the worn parts and the item count of 3, do depend on it.
TEST_F(LoopbackWorldTest, LobbyModelsEqualTheWorld) {
    EnterLobby();
    const OwnPlayer& o = w.player;
    const CPlayerInfo& me = *users.GetLocalPlayer();
    EXPECT_STREQ(me.name, o.name.c_str());
    EXPECT_EQ(me.sex, o.sex);
    EXPECT_EQ(me.coupleLevel, o.coupleLevel);
    EXPECT_STREQ(me.partnerName, o.partner.c_str());
    // The two arrays are matched by index alone, so a value has to be added at the same position
    // in both. A failure prints that index: "value 13" is points, counted from level at 0.
    const int32_t values[] = {
        me.level,    me.experience,    me.wins,         me.draws,     me.losses,    me.charm,
        me.mvpCount, me.perfectCount,  me.coolCount,    me.goodCount, me.missCount, me.gCoins,
        me.mCoins,   me.points,        me.rankPosition, me.danPoints, me.danGrade,  me.weeklyScore,
        me.yPoints,  me.onlineMinutes, me.carriedPetId};
    const int32_t expected[] = {
        o.level,   o.experience, o.wins,     o.draws,  o.losses,  o.charm,         o.mvp,
        o.perfect, o.cool,       o.good,     o.miss,   o.gCoins,  o.mCoins,        o.points,
        o.rank,    o.danPoints,  o.danGrade, o.weekly, o.yPoints, o.onlineMinutes, o.carriedPet};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(values[i], expected[i]) << "value " << i;
    }
    EXPECT_EQ(me.bodySize, o.bodySize);
    EXPECT_EQ(me.skinTone, o.skinTone);
    EXPECT_EQ(me.wearSlots, o.wearSlots);
    EXPECT_EQ(me.itemSlots, o.itemSlots);
    for (int pair = 0; pair < 20; ++pair) {
        EXPECT_EQ(me.functionItems[pair].bagSlot, o.functionSlots[pair]) << "pair " << pair;
    }
    EXPECT_EQ(me.partIds[1], o.hair);
    EXPECT_EQ(me.partIds[2], o.coat);
    EXPECT_EQ(me.partIds[3], o.trousers);
    EXPECT_EQ(me.partIds[5], o.shoes);
    // Worn from the bag by bag slot; slots 0 and 4 take the default parts of her sex.
    const int32_t worn[] = {900007, 2101, 2203, 2305, 900011, 2507};
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(me.equippedItems[slot], worn[slot]) << "slot " << slot;
    }
    EXPECT_STREQ(me.familyName, o.familyName.c_str());
    EXPECT_EQ(me.familyId, o.familyId);
    EXPECT_EQ(me.familyPost, o.familyPost);
    EXPECT_STREQ(me.familyTitle, o.familyTitle.c_str());
    EXPECT_EQ(me.luck, o.luck);
    EXPECT_EQ(me.profileShort, o.profileShort);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(me.badgeValues[i], o.badges[i]);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(me.storageSlots[i], o.storage[i]);
    }
    // Fatal, because the loop below indexes the model's pets by the world's count.
    ASSERT_EQ(me.petCount, o.pets.size());
    for (std::size_t i = 0; i < o.pets.size(); ++i) {
        const Pet& want = o.pets[i];
        const CPetEntry& got = *me.pets[i];
        EXPECT_EQ(got.petKind, want.kind);
        EXPECT_STREQ(got.petName, want.name.c_str());
        EXPECT_EQ(got.petUid, want.uid);
        EXPECT_STREQ(got.petExpiry, want.expiry.c_str());
        EXPECT_EQ(got.carried, want.carried);
        EXPECT_EQ(got.petLevel, want.level);
        EXPECT_EQ(got.petExp, want.exp);
        EXPECT_EQ(got.fullness, want.fullness);
        EXPECT_EQ(got.mood, want.mood);
        EXPECT_EQ(got.actionPoints, want.action);
        EXPECT_EQ(got.petState, want.state);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(got.petExtra[k], want.extra[k]);
        }
    }
    // Compares pointers: the shown pet has to be the entry in the list itself, not an equal copy.
    EXPECT_EQ(me.shownPet, me.pets[1]); // the carried one

    // Looked up by name, as the model's order need not be the world's and it holds the own player
    // and list names too.
    for (const User& u : w.users) {
        const CPlayerInfo* p = users.FindUser(u.name.c_str());
        ASSERT_NE(p, nullptr) << u.name;
        EXPECT_EQ(p->level, u.level) << u.name;
        EXPECT_EQ(p->sex, u.sex) << u.name;
        EXPECT_EQ(p->roomNumber, u.room) << u.name;
        // The user's icon lands as the item of function pair 1.
        EXPECT_EQ(p->functionItems[1].itemId, u.icon) << u.name;
        EXPECT_EQ(p->inChannel, 1) << u.name;
    }
    for (const std::string& name : w.friends) {
        const CPlayerInfo* p = users.FindUser(name.c_str());
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->isFriend, 1) << name;
    }
    for (const std::string& name : w.blacklist) {
        const CPlayerInfo* p = users.FindUser(name.c_str());
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->isBlacklisted, 1) << name;
        // The two lists exclude each other here: a blacklisted name must not carry the friend flag
        // as well.
        EXPECT_EQ(p->isFriend, 0) << name;
    }

    for (const Channel& c : w.channels) {
        if (c.server == world::kCompanionServer) {
            continue; // the companion's own, never in the game's list
        }
        EXPECT_EQ(servers.GetChannelFlag(c.server, c.index), 1) << c.name;
        const ServerRecord* s = servers.FindServer(c.server);
        ASSERT_NE(s, nullptr);
        // The channel's index is its position in the server's vector, so the size is checked
        // before it is used.
        ASSERT_GT(s->channels.size(), c.index);
        EXPECT_STREQ(s->channels[c.index].channelName, c.name.c_str());
        EXPECT_EQ(s->channels[c.index].channelCapacity, c.capacity);
        EXPECT_EQ(s->channels[c.index].channelUsers, c.users);
    }

    // Unlike the users, bag items keep the world's order and are compared by position.
    ASSERT_EQ(bag.Items().size(), w.bag.size());
    for (std::size_t i = 0; i < w.bag.size(); ++i) {
        const BagItemRecord& got = bag.Items()[i];
        const BagItem& want = w.bag[i];
        EXPECT_EQ(got.bagSlot, want.slot);
        EXPECT_EQ(got.itemId, want.id);
        EXPECT_EQ(got.count, want.count);
        EXPECT_STREQ(got.expiry, want.text.c_str());
        EXPECT_STREQ(got.name, want.note.c_str());
        EXPECT_EQ(got.levelLimit, want.value);
        EXPECT_EQ(got.currency, want.byteBefore);
        EXPECT_EQ(got.expired, want.lastByte);
    }
    // The bag came before the own record: asked again, its counted item reaches the record.
    Send(7000);
    ASSERT_TRUE(Got(7001, 2));
    EXPECT_EQ(users.GetLocalPlayer()->item100876Count, 3);

    const FamilyRecord& f = family.Family();
    EXPECT_STREQ(f.name, w.family.name.c_str());
    EXPECT_STREQ(f.headName, w.family.head.c_str());
    EXPECT_STREQ(f.slogan, w.family.slogan.c_str());
    EXPECT_STREQ(f.introduction, w.family.introduction.c_str());
    EXPECT_EQ(f.honour, w.family.honour);
    EXPECT_EQ(f.rank, w.family.rank);
    ASSERT_EQ(f.members.size(), w.family.members.size());
    ASSERT_EQ(f.applicants.size(), w.family.applicants.size());
    for (std::size_t i = 0; i < f.members.size(); ++i) {
        EXPECT_STREQ(f.members[i].name, w.family.members[i].name.c_str());
        EXPECT_EQ(f.members[i].firstNumber, w.family.members[i].firstNumber);
        EXPECT_STREQ(f.members[i].text, w.family.members[i].text.c_str());
        EXPECT_EQ(f.members[i].secondNumber, w.family.members[i].secondNumber);
    }
    // Equal sizes would also hold for two empty lists, so the world file has to keep at least one
    // applicant for this access.
    EXPECT_STREQ(f.applicants[0].name, w.family.applicants[0].name.c_str());

    // The friend requests change the lists both ways.
    CMsg add;
    add.ID(2033) << "Ivy";
    Send(add);
    CMsg unblock;
    unblock.ID(2063) << "Spammer";
    Send(unblock);
    ASSERT_TRUE(Got(2034) && Got(2064));
    // The request said "Ivy" and the lookup says "ivy": FindUser has to match names without regard
    // to case.
    EXPECT_EQ(users.FindUser("ivy")->isFriend, 1);
    EXPECT_EQ(users.FindUser("Spammer")->isBlacklisted, 0);
}

// The timed lobby pushes come one a period, rooms and lines in turn.
TEST_F(LoopbackWorldTest, LobbyPushesComeInTurn) {
    // The step to 1999 below is worked out from this period, so a changed world file stops the
    // test here instead of failing obscurely later.
    ASSERT_EQ(w.lobbyPushEvery, 2000u);
    EnterLobby();
    // EnterLobby runs with the clock at 0, so this ends one millisecond short of the first period.
    // The steps that follow land on 3999, 5999, 7999 and so on, and each crosses a single multiple
    // of 2000.
    Advance(1999);
    for (uint16_t id : {2009, 2006, 2020, 2007, 2013, 2046, 2053, 2019, 7530}) {
        // Some of these ids may have come already as replies, so the push is recognised by a rise
        // in the count.
        const int before = standIn.received[id];
        Advance(w.lobbyPushEvery);
        // Waiting here before the next step keeps two periods from falling into one round of the
        // world, which would blur the order being tested.
        EXPECT_TRUE(Got(id, before + 1)) << id;
    }
}

TEST_F(LoopbackWorldTest, UserPushesComeInTurnAndTheNoticeAndMatchRequestsAreAnswered) {
    ASSERT_EQ(w.userPushEvery, 2500u);
    EnterLobby();
    // One millisecond before the first user push; the next steps reach 4999, 7499 and 9999, one
    // push in each.
    Advance(2499);
    for (uint16_t id : {2026, 2028, 2027}) {
        const int before = standIn.received[id];
        Advance(w.userPushEvery);
        EXPECT_TRUE(Got(id, before + 1)) << id;
    }
    CMsg yes;
    yes.ID(6504) << uint8_t{1} << "Kai" << uint8_t{5};
    Send(yes);
    CMsg ring;
    ring.ID(6510) << uint8_t{0} << uint8_t{6};
    Send(ring);
    for (uint16_t id : {11014, 11018, 11010, 2509, 4058, 2500}) {
        Send(id);
    }
    // The eight replies carry the id of their request plus one, such as 6505 for 6504. They are
    // counted as they come, so this order need not match the order of sending.
    for (uint16_t id : {6505, 6511, 11015, 11019, 11011, 2510, 4059, 2501}) {
        EXPECT_TRUE(Got(id)) << id;
    }
}

// Held at a step, the world pushes nothing of its own however far its clock runs, still
// answers requests, and goes on after the release as if no time had passed.
TEST_F(LoopbackWorldTest, HeldTheWorldPushesNothingAnswersAndItsClockStandsStill) {
    // Set before the lobby is entered, so the world cannot run past the step before the hold is in
    // place.
    served->HoldAt(Step::UserStatus);
    EnterLobby();
    // Covers two pushes: 2026 at 2500 ms and 2028 at 5000 ms, the step at which the world then
    // stops.
    Advance(2 * w.userPushEvery); // the guest comes, then its status
    ASSERT_TRUE(Got(2028));
    ASSERT_TRUE(served->Held());
    // The ids the world sent in a round of its own and before its answer to a request made
    // after that round, the answer left out.
    const auto sentInARound = [&] {
        // No Poll runs between an Advance and this copy, so whatever the world pushed in between
        // is still unread and counts as new.
        const std::map<uint16_t, int> before = standIn.received;
        // EXPECT and not ASSERT, since a lambda that returns a value cannot hold a fatal
        // assertion.
        EXPECT_TRUE(server.Settle(test::kDeadline));
        // The request serves as a marker. Its reply is sent after anything the world pushed
        // earlier, so once 2032 is in, all of that is in as well.
        Send(2031);
        // at() needs a 2032 received before; EnterLobby has seen to that.
        EXPECT_TRUE(Got(2032, before.at(2032) + 1));
        std::vector<uint16_t> sent;
        for (const auto& [id, count] : standIn.received) {
            const auto was = before.find(id);
            // An id absent from the copy counts from 0. For 2032 a rise of one is the awaited
            // reply: from 1 to 2 is not reported, from 1 to 3 would be. Ids that were merely
            // looked up stand at 0 and do not show.
            if (count - (was != before.end() ? was->second : 0) > (id == 2032 ? 1 : 0)) {
                sent.push_back(id);
            }
        }
        return sent;
    };
    // Ten periods, 25 seconds of world time, in which a world that was not held would have pushed
    // many times.
    Advance(10 * w.userPushEvery);
    EXPECT_EQ(sentInARound(), std::vector<uint16_t>{}) << "pushed while held";
    served->Release();
    const int departures = standIn.received[2027];
    // The returned list is not needed; the call makes sure that a wrongly sent departure has
    // arrived before the count is compared.
    sentInARound();
    EXPECT_EQ(standIn.received[2027], departures) << "the time held counted";
    // A full period counted from the release is needed, which shows that the 25 seconds were left
    // out of the schedule.
    Advance(w.userPushEvery);
    EXPECT_TRUE(Got(2027, departures + 1)) << "no departure after the release";
}

// Three players add the player in turn after the channel is entered; one is a friend already.
TEST_F(LoopbackWorldTest, FriendNoticesComeInTurnOneFromAFriend) {
    EnterLobby();
    // By 1599 ms a single notice may have come. The exact count below would catch a second that
    // came too early.
    Advance(1599);
    ASSERT_TRUE(Got(2047));
    EXPECT_EQ(notices.GetCount(), 1);
    // Brings the clock to 1700 ms, by which all three notices are due.
    Advance(101);
    ASSERT_TRUE(Got(2047, 3));
    std::vector<std::string> names;
    std::vector<int> friends;
    // The front is read before it is popped, so the names come out in the order of arrival.
    while (notices.GetCount() > 0) {
        std::string name;
        notices.GetFront(name);
        notices.Pop();
        const CPlayerInfo* user = users.FindUser(name.c_str());
        ASSERT_NE(user, nullptr) << name;
        names.push_back(name);
        // Kept in step with names: the 1 in the middle of the expected list belongs to Nox, the
        // one who is a friend already.
        friends.push_back(user->isFriend);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Ivy", "Nox", "Bram"}));
    EXPECT_EQ(friends, (std::vector<int>{0, 1, 0}));
}

TEST_F(LoopbackWorldTest, TheMatchSeatPutsTheAccountInItsMatchRoomWhichTheServerStarts) {
    // The checks below use seats[0], so the world file has to define exactly this one seat.
    ASSERT_EQ(w.match.seats.size(), 1u);
    EnterLobby();
    Advance(1); // a 2500 at clock 0 would read as none
    Send(2500);
    ASSERT_TRUE(Got(2501));
    // The wait is counted from the 2500 just answered, not from entering the lobby.
    Advance(w.match.seatAfter);
    ASSERT_TRUE(Got(3003));
    EXPECT_EQ(room.ownPlace, w.match.seats[0].place);
    EXPECT_EQ(room.mode, 0);
    int players = 0;
    for (int p = 0; p < 6; ++p) {
        players += room.places[p] != nullptr ? 1 : 0;
    }
    EXPECT_EQ(players, 5) << "five scripted players";
    // The same id as the first request, but sent from inside the room it starts the time to the
    // end of the match.
    Send(2500); // the room's countdown
    ASSERT_TRUE(Got(2501, 2));
    Advance(w.match.endIn - 1);
    // Absence cannot be waited for, so a request is used as a marker: a 4041 sent too early would
    // have arrived before this reply.
    Send(2031);
    ASSERT_TRUE(Got(2032, 2));
    EXPECT_EQ(standIn.received[4041], 0);
    Advance(1);
    ASSERT_TRUE(Got(4041));
    // Runs through a second full span to show that the end is not sent again.
    Advance(w.match.endIn);
    Send(2031);
    ASSERT_TRUE(Got(2032, 3));
    EXPECT_EQ(standIn.received[4041], 1) << "once";
}

TEST_F(LoopbackWorldTest, OnTheStageServerTheAccountSitsBesideTheCostumeOpponentUntilTheRunStarts) {
    EnterLobby();
    EnterStageServer();
    Send(2500); // the match lobby's
    ASSERT_TRUE(Got(2501));
    // On the stage server one millisecond after the answer is enough for the seat; the match lobby
    // waits for seatAfter.
    Advance(1);
    ASSERT_TRUE(Got(3003));
    EXPECT_EQ(room.ownPlace, w.match.seats[0].place);
    ASSERT_NE(room.places[0], nullptr);
    EXPECT_STREQ(room.places[0]->name, "Queen");
    EXPECT_EQ(room.places[0]->equippedItems[2], 20112) << "the costume's gown";
    int players = 0;
    // Starts at 1 because the opponent in place 0 has been checked by name.
    for (int p = 1; p < 6; ++p) {
        players += room.places[p] != nullptr ? 1 : 0;
    }
    EXPECT_EQ(players, 2) << "two scripted players";
    Send(2500); // the room's countdown
    ASSERT_TRUE(Got(2501, 2));
    CMsg tip;
    tip.ID(2048) << uint8_t{1};
    Send(tip);
    ASSERT_TRUE(Got(2049));
    // 3 s after the room's own 2500 the run starts: a client still loading the room when
    // it was seated would not hear it.
    Advance(w.playTimes.stageStart - 1);
    Send(2031);
    ASSERT_TRUE(Got(2032, 2));
    EXPECT_EQ(standIn.received[4041], 0);
    Advance(1);
    ASSERT_TRUE(Got(4041));
    ASSERT_EQ(standIn.last.count(4041), 1u);
    CMsg start = standIn.last[4041];
    // The kept copy may have been read to its end by the dispatcher.
    start.Clear();
    // Starts at a value other than 0, so a read that delivers nothing cannot pass for success.
    int32_t result = -1;
    start >> result;
    EXPECT_EQ(result, 0);
    // Fifteen 32-bit values follow the result, 64 bytes in all. IsShort after the loop tells
    // whether the body held that many.
    std::vector<uint32_t> values(15);
    for (uint32_t& v : values) {
        start >> v;
    }
    EXPECT_FALSE(start.IsShort());
    for (int i = 0; i < 5; ++i) {
        // Within a full combo of the sample chart's 36 notes (68 a note).
        EXPECT_GT(values[static_cast<std::size_t>(i)], 0u);
        // The upper bound is 68 times 36, or 2448.
        EXPECT_LE(values[static_cast<std::size_t>(i)], 68u * 36u);
    }
    Advance(5000);
    Send(2031);
    ASSERT_TRUE(Got(2032, 3));
    EXPECT_EQ(standIn.received[4041], 1) << "once";
}

// A round that comes late after the match lobby's 2500 (a loaded machine) may find the
// match lobby's own seat due too: the stage server still seats in the stage room.
TEST_F(LoopbackWorldTest, OnTheStageServerALateRoundStillSeatsInTheStageRoom) {
    EnterLobby();
    EnterStageServer();
    // The clock moves between the answer and the world's next round.
    const CLoopbackServer::Reply answer = server.GetReply(2500);
    ASSERT_TRUE(answer);
    // The wrapper holds its own copy of the former reply, so replacing the table entry does not
    // take away what it calls.
    server.SetReply(2500, [this, answer](CLoopbackServer::ConnId conn, CMsg& msg) {
        auto replies = answer(conn, msg);
        // Moved after the answer was made, so the answer carries the old time while the next round
        // finds both seats due. No Advance follows, as the request itself sets the world going.
        now += w.match.seatAfter;
        return replies;
    });
    Send(2500);
    ASSERT_TRUE(Got(3003));
    ASSERT_NE(room.places[0], nullptr);
    // Queen in place 0 marks the stage room, as in the test before.
    EXPECT_STREQ(room.places[0]->name, "Queen");
    EXPECT_EQ(room.ownPlace, w.match.seats[0].place);
}

TEST_F(LoopbackWorldTest, RoomScriptLandsInTheRoomModel) {
    EnterLobby();
    EnterRoom(101);
    const CPlayerInfo* me = users.GetLocalPlayer();
    EXPECT_EQ(room.roomNumber, 101);
    EXPECT_EQ(room.ownPlace, 1);
    EXPECT_EQ(room.places[1], me);
    EXPECT_STREQ(room.roomName, "Friday Practice");
    EXPECT_EQ(me->shownPet, me->pets[1]);
    EXPECT_EQ(room.places[0], users.FindUser("Kai"));
    EXPECT_EQ(room.places[0]->pose, 4);
    EXPECT_EQ(room.places[2]->shownPet->petUid, 80001);
    EXPECT_EQ(room.GetPlayerCount(), 4);

    // Enough for the first step of the script alone: one arrival, which takes the count from 4 to
    // 5.
    Advance(200);
    ASSERT_TRUE(Got(3004));
    EXPECT_EQ(room.places[4], users.FindUser("Ivy"));
    EXPECT_EQ(room.GetPlayerCount(), 5);

    Advance(2400); // the rest of the script
    // This id is awaited as the last of the script; the earlier steps are then in the model
    // without being waited for one by one.
    ASSERT_TRUE(Got(3014));
    EXPECT_EQ(room.GetPlayerCount(), 5); // four scripted players and the own one
    EXPECT_EQ(room.places[4]->ready, 1);
    EXPECT_EQ(room.places[3]->team, 1);
    EXPECT_EQ(room.places[4]->shownPet->petUid, 80007);
    EXPECT_EQ(room.places[2]->shownPet, nullptr);
    EXPECT_EQ(room.places[5], nullptr); // moved in from 9, then left
    EXPECT_EQ(room.places[9], nullptr);
    EXPECT_EQ(room.placeStates[13], CRoomMgr::kPlaceClosed);
    EXPECT_EQ(room.roomValues3037[0], 7u);
    EXPECT_EQ(room.pushByte, 1);
    EXPECT_EQ(room.GetTeamCount(), 3);
    EXPECT_EQ(room.places[1], me);

    // The own requests come back to the whole room.
    CMsg team;
    team.ID(4004) << uint8_t{3};
    Send(team);
    Send(4008);
    ASSERT_TRUE(Got(4005) && Got(4009, 2));
    EXPECT_EQ(me->team, 3);
    EXPECT_EQ(me->ready, 1);

    ServerModeLists lists;
    // With a single song in the list the random choice can give no other result.
    lists.a = {2077};
    room.RequestRandomSong(lists, 0, 0, 0);
    ASSERT_TRUE(Got(4001));
    EXPECT_EQ(room.songId, 2077u);

    Send(3005);
    ASSERT_TRUE(Got(3006));
    // Leaving clears the own player from the model together with the others.
    EXPECT_EQ(room.GetPlayerCount(), 0);
}

// The sample room's scripted line and the own line reach the room as world.txt wrote them:
// GBK once, however many bytes their characters take.
TEST_F(LoopbackWorldTest, RoomChatArrivesAsTheWorldWroteIt) {
    EnterLobby();
    EnterRoom(100);
    Advance(2000); // the sample room's line comes 2 s after the entry
    ASSERT_TRUE(Got(3012));
    CMsg said = standIn.last[3012];
    said.Clear();
    std::string sender, text;
    said >> sender >> text;
    // The file is UTF-8 and the wire GBK, so the expected text is converted once here. A second
    // conversion on the world's side would give different bytes.
    EXPECT_EQ(sender, plat::Utf8ToGbk("张大山"));
    EXPECT_EQ(text, plat::Utf8ToGbk("大家好!"));

    CMsg own;
    // Already GBK when sent; the world has to pass the bytes on as they are.
    own.ID(3011) << plat::Utf8ToGbk("你好");
    Send(own);
    ASSERT_TRUE(Got(3012, 2));
    // Taken again because last now holds the newer 3012, the own line.
    CMsg back = standIn.last[3012];
    back.Clear();
    back >> sender >> text;
    EXPECT_EQ(sender, "Mira");
    EXPECT_EQ(text, plat::Utf8ToGbk("你好"));
}

TEST_F(LoopbackWorldTest, CreatedRoomTakesTheOwnersSettings) {
    EnterLobby();
    CMsg create;
    create.ID(2004) << "Late Night"
                    << "";
    Send(create);
    ASSERT_TRUE(Got(2005));
    const CPlayerInfo* me = users.GetLocalPlayer();
    EXPECT_EQ(room.places[0], me);
    EXPECT_EQ(room.roomNumber, 103); // after the world's rooms
    EXPECT_STREQ(room.roomName, "Late Night");

    CMsg name;
    name.ID(3000) << "Early Morning";
    CMsg options;
    // 5 is 2 times 2 plus 1: it comes back as option word 2 and option bit 1.
    options.ID(3025) << uint32_t{5};
    CMsg scene;
    scene.ID(4002) << uint32_t{7} << uint8_t{1};
    CMsg mode;
    mode.ID(4006) << uint8_t{5} << uint8_t{0} << uint8_t{0} << uint8_t{0};
    // Send takes its message by value, so the list can hold pointers to the four named messages.
    for (CMsg* msg : {&name, &options, &scene, &mode}) {
        Send(*msg);
    }
    Send(3021); // to the spectators
    ASSERT_TRUE(Got(3001) && Got(3026) && Got(4003) && Got(4007) && Got(3022));
    // The new name is looked for in roomChatText; roomName is not checked after the rename.
    EXPECT_EQ(room.roomChatText, "Early Morning");
    EXPECT_EQ(room.optionWord, 2u);
    EXPECT_EQ(room.optionBit, 1);
    EXPECT_EQ(room.sceneId, 7u);
    EXPECT_EQ(room.mode, 5);
    // The move is checked from both sides: place 6 holds the own player, and place 0, where the
    // owner began, is empty.
    EXPECT_EQ(room.ownPlace, 6);
    EXPECT_EQ(room.places[6], me);
    EXPECT_EQ(room.places[0], nullptr);
}

// Sends well-formed messages with one field broken and expects the models to be the same before
// and after. A message that is refused halfway must not leave the part already read behind.
TEST_F(LoopbackWorldTest, HostileMessagesLeaveModelsAndConnection) {
    EnterLobby();
    EnterRoom(101);
    // Goes past the end of the room script, so no scripted push can change the models between the
    // two snapshots.
    Advance(3000);
    ASSERT_TRUE(Got(3014));
    const std::string before = Snapshot();

    const uint32_t values[3] = {1, 2, 3};
    // A name the world does not have: if a broken arrival were partly applied, a new user would
    // appear in the snapshot.
    const RoomPlayer stranger = [] {
        RoomPlayer p;
        p.name = "Stranger";
        return p;
    }();
    // Places run from 0 to 15, so 16 is the first outside the range and 255 the largest a byte can
    // hold. The large counts announce far more entries than the body carries, and the cuts end the
    // body inside a field.
    const std::vector<CMsg> hostile = {
        OwnInfo(w.player, 0, {Break::LongName}),
        OwnInfo(w.player, 0, {Break::Cut, 100}),
        UserList(w.users, {Break::Count, 0x10000000}),
        NameList(2032, w.friends, 0, {Break::Count, 5000}),
        NameReply(2036, "Kai", 0, {Break::NoTerminator}),
        NameReply(2062, "Kai", 0, {Break::EmptyName}),
        PlayerIn(0, 7, stranger, {Break::Place, 16}),
        PlayerIn(0, 7, stranger, {Break::LongName}),
        PlayerIn(0, 7, stranger, {Break::Cut, 30}),
        PlaceLeft(0, 0, 0, {Break::Place, 255}),
        PlaceState(2, 3, {Break::Place, 16}),
        MovePlace(0, 7, 0, 0, 1, 1, values, {Break::Place, 16}),
        MovePlace(0, 7, 0, 0, 1, 1, values, {Break::Cut, 5}),
        PetChange(2, -1, Pet{}, {Break::Place, 255}),
        Team(0, 3, {Break::Place, 16}),
        Ready(0, 0, {Break::Cut, 1}),
        Song(2, 0, 0, 0, {Break::Cut, 3}),
        RoomName("renamed", {Break::NoTerminator}),
        Bag(w.bag, {Break::Cut, 40}),
        Bag(w.bag, {Break::Count, 0xFFFFFFFF}),
        FamilyInfo(w.family, 0, {Break::Cut, 12}),
        MemberList(1, true, w.family.members, {Break::Count, 100000}),
        FriendNotice("Ivy", {Break::NoTerminator}),
        ChannelList(w.channels, 1, {Break::Count, 70000}),
        LeaveReply(0, {Break::Cut, 2}),
    };
    const CLoopbackServer::ConnId conn = server.Clients().front();
    for (const CMsg& msg : hostile) {
        server.Push(conn, msg);
    }
    // A valid message that changes one visible value. It arrives after the broken ones, so once 9
    // shows in the model they have all been handled.
    server.Push(conn, PushByte(9)); // after all of them
    ASSERT_TRUE(PollUntil([&] { return room.pushByte == 9; }));
    // The script had left 1 here and the snapshot includes this byte, so the marker's own change
    // is undone before comparing.
    room.pushByte = 1;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(net->IsConnected());

    // And the connection still answers.
    Send(2000);
    // The first 2001 came with EnterLobby, so a second proves that the request was answered now.
    EXPECT_TRUE(Got(2001, 2));
}

} // namespace

namespace {

TEST(WorldSource, FaultsNameTheirLine) {
    // The whole error text is compared, line number included. Faults that show only once the text
    // has been read, such as a missing player name, carry no line. A seat belongs to a room given
    // before it, and 256 is refused because it does not fit a byte.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"player name=A level=x\n", "line 1: bad number level=x"},
        {"player name=A\nuser name=B colour=3\n", "line 2: unknown key colour"},
        {"player name=A\nseat place=1 name=B\n", "line 2: seat before any room"},
        {"player name=A\nroom number=1\nevent kind=dance\n", "line 3: unknown event kind 'dance'"},
        {"player name=A\nroom number=1\nseat place=16 name=B\n", "line 3: place above 15"},
        {"player name=A sex=256\n", "line 1: bad number sex=256"},
        {"player name=A\nfriend Kai\n", "line 2: 'Kai' is not key=value"},
        {"pet name=P\n", "no player line with a name"},
        {"player name=A\nplayer account=b level=2\n", "no name for the player of account b"},
        {"player name=A\nplaytimes lead=-1\n", "line 2: bad number lead=-1"},
    };
    for (const auto& c : cases) {
        // A fresh world for each case, so nothing parsed earlier can hide a fault.
        world::World w;
        std::string error;
        EXPECT_FALSE(w.Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    world::World w;
    std::string error;
    // One line covers three rules of the format: an underscore stands for a space, a lone "-" for
    // an empty text, and "#" starts a comment.
    ASSERT_TRUE(w.Parse("player name=A_B title=- # the own player\n", error)) << error;
    EXPECT_EQ(w.player.name, "A B");
    EXPECT_EQ(w.player.familyTitle, "");
    ASSERT_TRUE(w.Parse("player name=A\nplayer account=b name=B\nplayer account=b level=7\n", error))
        << error;
    // Two lines for the same account fill one record, the first giving the name and the second the
    // level.
    ASSERT_EQ(w.records.size(), 1u);
    EXPECT_EQ(w.records[0].player.name, "B");
    EXPECT_EQ(w.records[0].player.level, 7);
    EXPECT_EQ(w.player.level, 1) << "an account's line is not the own player's";
    world::World timed;
    // Keys left out of the line keep their defaults, as matchLead does. A lead of 0 is accepted,
    // while the -1 among the cases above is not.
    ASSERT_TRUE(timed.Parse("player name=A\nplaytimes lead=0 step=500 stagestart=200\n", error))
        << error;
    EXPECT_EQ(timed.playTimes.lead, 0u);
    EXPECT_EQ(timed.playTimes.matchLead, world::kMatchStartDelay) << "left as it was";
    EXPECT_EQ(timed.playTimes.step, 500u);
    EXPECT_EQ(timed.playTimes.stageStart, 200u);
}

TEST(WorldWire, BreaksHitTheirField) {
    const std::vector<world::User> users = {{"Kai", 3, 1, 1, -1, 0}, {"Nox", 4, 1, 1, -1, 0}};
    const CMsg whole = world::UserList(users);
    // Seven bytes are the 4-byte count, one flag byte and the first two letters of a name, so the
    // cut falls inside a string.
    EXPECT_EQ(world::UserList(users, {world::Break::Cut, 7}).Body(),
              std::vector<uint8_t>(whole.Body().begin(), whole.Body().begin() + 7));
    // The count says 9 while two users follow; the rest of the body is left as it was.
    CMsg counted = world::UserList(users, {world::Break::Count, 9});
    uint32_t count = 0;
    counted >> count;
    EXPECT_EQ(count, 9u);
    CMsg longName = world::UserList(users, {world::Break::LongName});
    std::string first;
    uint8_t flag = 0;
    // The reads follow the order of the wire: the count, then the flag and the name of the first
    // user.
    longName >> count >> flag >> first;
    EXPECT_EQ(first, std::string(40, 'N'));
    // The place passed is 2, and the break writes 16 over it.
    CMsg placed = world::Team(2, 1, {world::Break::Place, 16});
    uint8_t place = 0;
    placed >> place;
    EXPECT_EQ(place, 16);
    // The body ends inside the last string.
    const CMsg open = world::FriendNotice("Ivy", {world::Break::NoTerminator});
    EXPECT_EQ(open.Body(), (std::vector<uint8_t>{'I', 'v', 'y'}));
}

} // namespace
