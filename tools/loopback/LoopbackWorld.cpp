/*
 * Plays the part of a game world behind a loopback server. LiveRoom holds sixteen places and turns
 * scripted events and client requests into both a change of its state and the message that tells
 * clients about it. CLoopbackWorld keeps a session per connection, which points at a room by index
 * and at a place in it. Attach hangs the replies and the ticker on the server; from then on
 * requests change sessions and rooms as they arrive, while Tick pushes what the scripts have due
 * by the clock. SampleMessages needs no server: it walks a world once and returns examples of the
 * messages it can produce.
 */
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldModes.h"
#include "tools/loopback/WorldPlay.h"
#include "tools/loopback/WorldRoom.h"
#include "tools/loopback/WorldSongList.h"

#include <algorithm>
#include <chrono>

namespace world {

// Numbers all sixteen places before seating anyone, because an open place is sent in the lists too
// and must carry its own index. Seat places must be below 16; they index the array directly.
LiveRoom::LiveRoom(const Room& room) : m_header(room.header) {
    for (uint8_t i = 0; i < 16; ++i) {
        m_places[i].place = i;
    }
    for (const Seat& s : room.seats) {
        m_places[s.place].state = 1;
        m_places[s.place].player = s.player;
    }
}

// Takes the lowest place with state 0, so the players' places 0 to 5 fill before the spectators' 6
// to 15. A place with another state, such as one set by a State event, is passed over.
uint8_t LiveRoom::FreePlace() const {
    for (uint8_t i = 0; i < 16; ++i) {
        if (m_places[i].state == 0) {
            return i;
        }
    }
    // No place is free; callers test the result against 16 before indexing with it.
    return 255;
}

std::vector<PlaceEntry> LiveRoom::Places() const {
    return std::vector<PlaceEntry>(std::begin(m_places), std::end(m_places));
}

// Gives two views of one arrival: the returned list, built after the seating so that it includes
// the newcomer, is for the one entering, and toOthers is for those already there. The place must
// be below 16 and free, as neither is checked here.
CMsg LiveRoom::Enter(uint8_t place, const RoomPlayer& player, CMsg& toOthers) {
    m_places[place].state = 1;
    m_places[place].player = player;
    toOthers = PlayerIn(m_header.master, place, player);
    return RoomList(3003, m_header, place, player.team, Places());
}

// Builds the list anew for one client, since it names that client's own place and team. An
// ownPlace of 255, meaning no seat, gives team 0 instead of reading past the array.
CMsg LiveRoom::Refresh(uint8_t ownPlace) const {
    const uint8_t team = ownPlace < 16 ? m_places[ownPlace].player.team : 0;
    return RoomList(3014, m_header, ownPlace, team, Places());
}

// Applies one event to the room and, when it returns true, leaves in out the message to send. On
// false there is nothing to send, and out must not be used.
bool LiveRoom::Apply(const Event& e, CMsg& out) {
    // Tested before the kind is looked at, because the reference below is taken for all kinds.
    // Values, Byte and Lobby therefore also need a place below 16, though they don't use it.
    if (e.place >= 16) {
        return false;
    }
    PlaceEntry& p = m_places[e.place];
    switch (e.kind) {
    case Event::Join:
        if (p.state == 1) {
            return false;
        }
        p.state = 1;
        p.player = e.player;
        out = PlayerIn(m_header.master, e.place, e.player);
        return true;
    case Event::Leave:
        if (p.state != 1) {
            return false;
        }
        out = Leave(e.place);
        return true;
    case Event::Ready:
        if (p.state != 1) {
            return false;
        }
        p.player.ready = e.value;
        out = Ready(e.place, e.value);
        return true;
    case Event::Team:
        if (p.state != 1) {
            return false;
        }
        out = SetTeam(e.place, e.value);
        return true;
    case Event::Move: {
        // This also refuses a move onto the same place, which is taken by the mover. So p and to
        // below are two different entries, and clearing one can't harm the other.
        if (p.state != 1 || e.to >= 16 || m_places[e.to].state == 1) {
            return false;
        }
        PlaceEntry& to = m_places[e.to];
        to.state = 1;
        to.player = p.player;
        // Cleared only after the player has been copied out. The fresh entry has lost its index,
        // so that is written again.
        p = PlaceEntry{};
        p.place = e.place;
        if (e.to == m_header.master || e.place > 5) {
            to.player.ready = 0;
        }
        // Crossing into or out of the spectators' places costs both team and ready. From 2 to 7
        // both become 0; from 2 to 4 both stay, unless 4 is the master's place, where ready alone
        // is cleared. MovePlace is given neither value, so the reset shows in later place lists.
        if (e.to > 5 || e.place > 5) {
            to.player.team = 0;
            to.player.ready = 0;
        }
        out = MovePlace(e.place, e.to, m_header.master, m_header.stateByte, to.player.flagA,
                        to.player.flagB, to.player.values);
        return true;
    }
    case Event::Pet:
        if (p.state != 1) {
            return false;
        }
        p.player.carriedPet = e.player.carriedPet;
        p.player.pet = e.player.pet;
        out = PetChange(e.place, e.player.carriedPet, e.player.pet);
        return true;
    case Event::State:
        // A taken place accepts value 3 alone, which empties it; other values are for places
        // without a player.
        if (p.state == 1 && e.value != 3) {
            return false;
        }
        p.state = e.value == 3 ? 0 : e.value; // an emptied place is open again here
        // The message carries the value as scripted: for 3 the room stores 0, but clients are sent
        // 3.
        out = PlaceState(e.place, e.value);
        return true;
    case Event::Refresh:
        return false; // answered per client
    case Event::Values:
        // With all three words 0 the single value stands for each of them: value 5 sends 5, 5, 5.
        // One word other than 0 is enough to send the words as they are, so 0, 7, 0 goes out
        // unchanged.
        if (e.words[0] != 0 || e.words[1] != 0 || e.words[2] != 0) {
            out = RoomValues(e.words[0], e.words[1], e.words[2]);
        } else {
            out = RoomValues(e.value, e.value, e.value);
        }
        return true;
    case Event::Byte:
        out = PushByte(e.value);
        return true;
    case Event::Lobby:
        // Only the players' places are emptied; spectators in 6 to 15 stay seated. Tick follows
        // the same split when it decides whether a session leaves the room.
        for (uint8_t i = 0; i < 6; ++i) {
            m_places[i] = PlaceEntry{};
            m_places[i].place = i;
        }
        out = BackToLobby();
        return true;
    case Event::Walk:
    case Event::Chat:
    case Event::Gesture:
    case Event::Looks:
        return ApplyScriptedAct(e, p, out);
    case Event::Out: // in play only (WorldModes.cpp)
    case Event::Cheer:
    case Event::ShowTime:
    case Event::Item:
    case Event::TurnTable:
        return false;
    }
    return false;
}

// Stores the team as well as announcing it, so that lists built later by Enter and Refresh agree
// with the message already sent.
CMsg LiveRoom::SetTeam(uint8_t place, uint8_t team) {
    m_places[place].player.team = team;
    return Team(place, team);
}

// Flips the stored value, so the client doesn't say which state it wants. A ready value other than
// 0 counts as set and goes to 0.
CMsg LiveRoom::ToggleReady(uint8_t place) {
    uint8_t& ready = m_places[place].player.ready;
    ready = ready ? 0 : 1;
    return Ready(place, ready);
}

// Looks for the first open place on the other side and lets Apply make the move, so requests and
// scripts share the same reset rules. From 2 it searches 6 to 15, from 8 it searches 0 to 5. The
// new place in to counts only when the result is true; a from of 255 is turned down by Apply.
bool LiveRoom::Move(uint8_t from, CMsg& out, uint8_t& to) {
    // Players become spectators and spectators players.
    const uint8_t first = from < 6 ? 6 : 0;
    const uint8_t last = from < 6 ? 16 : 6;
    for (uint8_t i = first; i < last; ++i) {
        if (m_places[i].state == 0) {
            Event e;
            e.kind = Event::Move;
            e.place = from;
            e.to = i;
            to = i;
            return Apply(e, out);
        }
    }
    return false;
}

// Empties the place without looking at its state, so the caller must know that it is taken. The
// index is written back because the fresh entry has lost it.
CMsg LiveRoom::Leave(uint8_t place) {
    m_places[place] = PlaceEntry{};
    m_places[place].place = place;
    return PlaceLeft(place, m_header.master, m_header.stateByte);
}

// Turns the account's own record into the form a room place holds. Equipment and pet are stored
// there as references, so they are looked up in the bag and the pet list; whatever finds no match
// keeps its default.
RoomPlayer OwnRoomPlayer(const World& w) {
    const OwnPlayer& o = w.player;
    RoomPlayer p;
    p.name = o.name;
    p.level = static_cast<uint32_t>(o.level);
    p.mvp = static_cast<uint32_t>(o.mvp);
    p.sex = o.sex;
    p.listed = o.listed;
    p.bodySize = o.bodySize;
    p.skinTone = o.skinTone;
    p.familyPost = o.familyPost;
    p.familyName = o.familyName;
    p.familyId = static_cast<uint16_t>(o.familyId);
    const int32_t parts[4] = {o.hair, o.coat, o.trousers, o.shoes};
    for (int i = 0; i < 4; ++i) {
        p.parts[i] = static_cast<uint32_t>(parts[i]);
    }
    for (int slot = 0; slot < 11; ++slot) {
        for (const BagItem& item : w.bag) {
            // An equip slot holds the number of a bag slot, not an item id: if equipSlots[2] is 14
            // and the item in bag slot 14 has id 900, equipped[2] becomes 900. A negative number
            // means nothing is worn, and must be tested before the cast, which would turn -1 into
            // 65535.
            if (o.equipSlots[slot] >= 0 && item.slot == static_cast<uint16_t>(o.equipSlots[slot])) {
                p.equipped[slot] = item.id;
                break;
            }
        }
    }
    p.carriedPet = o.carriedPet;
    for (const Pet& pet : o.pets) {
        if (pet.uid == o.carriedPet) {
            p.pet = pet;
        }
    }
    return p;
}

// Works on the world as given and changes nothing in it: the room part plays its script on a
// LiveRoom built for this call. Parts of the world that are empty leave out the messages that need
// an entry from them.
std::vector<CMsg> SampleMessages(const World& w) {
    std::vector<CMsg> out;
    out.push_back(ChannelList(w.channels));
    out.push_back(OwnInfo(w.player));
    // The users go out as two lists to give an example of a list sent in pieces. Seven users make
    // 3 and 4; a single user makes an empty list and one of 1.
    const std::size_t half = w.users.size() / 2;
    out.push_back(UserList({w.users.begin(), w.users.begin() + static_cast<long>(half)}));
    out.push_back(UserList({w.users.begin() + static_cast<long>(half), w.users.end()}));
    out.push_back(NameList(2032, w.friends));
    out.push_back(NameList(2060, w.blacklist));
    out.push_back(OwnSongList(w.ownSongs));
    out.push_back(SongListResult(3016, 0));
    out.push_back(SongListResult(3018, 0));
    out.push_back(Bag(w.bag));
    out.push_back(FamilyInfo(w.family));
    out.push_back(MemberList(1, true, w.family.members));
    out.push_back(MemberList(0, true, w.family.applicants));
    out.push_back(MailList(w.mails));
    for (const Notice& n : w.notices) {
        out.push_back(FriendNotice(n.name));
    }
    if (w.friends.size() > 0) {
        out.push_back(NameReply(2036, w.friends.front()));
        out.push_back(NameReply(2034, w.friends.front()));
    }
    if (w.blacklist.size() > 0) {
        out.push_back(NameReply(2064, w.blacklist.front()));
        out.push_back(NameReply(2062, w.blacklist.front()));
    }
    if (!w.rooms.empty()) {
        const Room& room = w.rooms.front();
        // Enter, the script and the later requests all act on this one room, so each message
        // reflects the ones before it.
        LiveRoom live(room);
        const uint8_t place = live.FreePlace();
        // A room with no free place skips the whole visit; the create reply and the return to the
        // lobby below are still added.
        if (place < 16) {
            CMsg others;
            out.push_back(live.Enter(place, OwnRoomPlayer(w), others));
            for (const Event& e : room.events) {
                CMsg msg;
                if (e.kind == Event::Refresh) {
                    out.push_back(live.Refresh(place));
                } else if (live.Apply(e, msg)) {
                    out.push_back(msg);
                }
            }
            out.push_back(RoomName(room.header.name));
            out.push_back(Options(3));
            out.push_back(Song(room.header.song | (1u << 24), 1, room.header.kind, 255));
            out.push_back(Scene(room.header.scene, 1));
            out.push_back(Mode(room.header.mode, room.header.subMode, 0, 0));
            out.push_back(live.SetTeam(place, 1));
            out.push_back(live.ToggleReady(place));
            out.push_back(RoomValues(1, 2, 3));
            out.push_back(PushByte(1));
            out.push_back(GameStart());
            out.push_back(LeaveReply(0));
        }
        const uint32_t values[3] = {0, 0, 0};
        out.push_back(CreateRoomReply(room.header, 0, 0, 1, 1, values));
        out.push_back(BackToLobby());
    }
    AppendSampleRoom(w, out);
    AppendSamplePlay(w, out);
    AppendSampleModes(out);
    out.push_back(Bulletin("hello"));
    for (const Broadcast& b : w.broadcasts) {
        out.push_back(BroadcastMsg(b));
    }
    // A whole shop download: the version, every item page, every set page.
    for (const uint16_t id : {5012, 5014, 5010}) {
        // The number each request carries, starting at 0 for each id. For 5014 it is the last key
        // already received, for 5010 the page wanted.
        uint32_t value = 0;
        for (bool more = true; more;) {
            CMsg request;
            request.ID(id);
            request << value;
            std::vector<CMsg> answer = ShopReply(w.shop, request);
            // Cleared before the answer is read, so the loop ends unless a page says that more
            // follows. An empty answer ends it too, and 5012 is asked just once because neither
            // branch below handles it.
            more = false;
            for (CMsg& m : answer) {
                // The copy is stored before m is cleared and read below.
                out.push_back(m);
                m.Clear();
                if (id == 5014) {
                    uint32_t count = 0;
                    uint8_t hasMore = 0;
                    m >> count >> hasMore;
                    // An empty page ends the download even if it claims more: value would not
                    // advance, and the same request would repeat forever.
                    more = hasMore != 0 && count != 0;
                    // The next page follows the last key of this one.
                    for (const ShopEntry& e : w.shop.entries) {
                        // Counts off as many keys above value as the page held and stops at the
                        // last one. With value 0, keys 3, 5, 8, 9 and a count of 2, value becomes
                        // 5 and the next page starts at 8. This relies on the entries being in
                        // ascending key order.
                        if (e.key > value && count > 0) {
                            --count;
                            if (count == 0) {
                                value = e.key;
                            }
                        }
                    }
                } else if (id == 5010) {
                    uint32_t page = 0, count = 0;
                    uint8_t hasMore = 0;
                    m >> page >> count >> hasMore;
                    more = hasMore != 0;
                    value = page + 1;
                }
            }
        }
    }
    return out;
}

} // namespace world

namespace {

std::string ReadName(CMsg& request) {
    std::string name;
    request >> name;
    return name;
}

} // namespace

using namespace world;

// A steady clock doesn't jump when the system time is changed. Tick subtracts start times from now
// in unsigned numbers, so a clock that went back would wrap to a huge age and make everything due
// at once.
uint64_t CLoopbackWorld::SteadyMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// An empty clock falls back to the steady one. Times are read through m_hold and not from the
// given clock directly, so holding and releasing governs them all. The lambda captures this, so
// the object must stay at its address.
CLoopbackWorld::CLoopbackWorld(world::World w, Clock clock)
    : m_world(std::move(w)), m_hold(clock ? std::move(clock) : Clock(&SteadyMs)),
      m_clock([this] { return m_hold.Now(); }) {
    for (std::size_t i = 0; i < m_world.rooms.size(); ++i) {
        // m_rooms and m_scripts run in parallel: the script number is the index of the world room
        // whose events the live room plays. Whatever adds a room must add to both.
        m_rooms.emplace_back(m_world.rooms[i]);
        m_scripts.push_back(static_cast<int>(i));
    }
}

// Makes the session on first use, so no request has to come first. Each session starts with its
// own copy of the friends and the blacklist; edits by one client don't show in another's lists.
CLoopbackWorld::Session& CLoopbackWorld::Get(ConnId conn) {
    auto it = m_sessions.find(conn);
    if (it == m_sessions.end()) {
        Session s;
        s.friends = m_world.friends;
        s.blacklist = m_world.blacklist;
        it = m_sessions.emplace(conn, std::move(s)).first;
    }
    return it->second;
}

// Goes by the room stored in each session, so s.room must be right before the call: a session
// already set to -1 gets nothing. Needs Attach to have run, as m_server is used unchecked.
void CLoopbackWorld::ToRoom(int room, const CMsg& msg, ConnId except) {
    for (const auto& [conn, s] : m_sessions) {
        if (s.room == room && conn != except) {
            m_server->Push(conn, msg);
        }
    }
}

// Seats the client in the room with this index and restarts the script for it. The caller must
// have taken the client out of its former room, or the old place would stay taken. When no place
// is free the answer is -2 and the session is left as it was.
std::vector<CMsg> CLoopbackWorld::EnterRoom(ConnId conn, int room) {
    Session& s = Get(conn);
    LiveRoom& live = m_rooms[static_cast<std::size_t>(room)];
    const uint8_t place = live.FreePlace();
    if (place >= 16) {
        return {JoinRefused(-2)};
    }
    CMsg others;
    CMsg reply = live.Enter(place, OwnRoomPlayer(m_world), others);
    ToRoom(room, others, conn);
    s.room = room;
    s.place = place;
    s.enteredAt = m_clock();
    s.nextEvent = 0;
    return {reply};
}

// Frees the place while s.place still names it, then clears the session and tells those who
// remain. The room index is kept aside because the session no longer has it by then. Without a
// room the answer is 1 and nothing changes.
std::vector<CMsg> CLoopbackWorld::LeaveRoom(ConnId conn) {
    Session& s = Get(conn);
    if (s.room < 0) {
        return {LeaveReply(1)};
    }
    const int room = s.room;
    CMsg left = m_rooms[static_cast<std::size_t>(room)].Leave(s.place);
    s.room = -1;
    s.place = 255;
    ToRoom(room, left, conn);
    return {LeaveReply(0)};
}

void CLoopbackWorld::Release() {
    m_hold.Release();
    // The world can be released before it is attached, when there is no server to wake. Otherwise
    // waking it makes the ticker run now instead of at its next regular round.
    if (m_server != nullptr) {
        m_server->Wake();
    }
}

void CLoopbackWorld::ReleaseAll() {
    m_hold.ReleaseAll();
    if (m_server != nullptr) {
        m_server->Wake();
    }
}

// Sends whatever has come due for each session, then runs the parts that belong to no single
// session. The loops catch up after a late round by sending all that is due, in list order. An
// entry waits for those before it: with times 100, 500 and 300, the third goes out at 500.
void CLoopbackWorld::Tick() {
    if (m_hold.Held()) {
        return;
    }
    // Read once, so that all sessions and all later steps of this round agree on the time.
    const uint64_t now = m_clock();
    for (auto& [conn, s] : m_sessions) {
        Become(conn);
        // Notices and broadcasts count from the session's first 2000 request; before that
        // channelAt means nothing.
        if (s.noticesStarted) {
            while (s.nextNotice < m_world.notices.size() &&
                   now - s.channelAt >= m_world.notices[s.nextNotice].after) {
                m_server->Push(conn, FriendNotice(m_world.notices[s.nextNotice++].name));
            }
            while (s.nextBroadcast < m_world.broadcasts.size() &&
                   now - s.channelAt >= m_world.broadcasts[s.nextBroadcast].after) {
                m_server->Push(conn, BroadcastMsg(m_world.broadcasts[s.nextBroadcast++]));
            }
        }
        TickLobby(conn, s, now);
        // The stage server seats at once: however late this round, before the match
        // lobby's own seat puts the player in a match room.
        TickStage(conn, s, now);
        TickLobbyUsers(conn, s, now);
        // A step above may have begun a hold since the check at the top. Returning here also
        // leaves the remaining sessions and the steps after the loop for a later round.
        if (m_hold.Held()) {
            return; // it stops at the step it holds at
        }
        TickMatch(conn, s, now);
        if (s.room < 0) {
            continue;
        }
        const int script = m_scripts[static_cast<std::size_t>(s.room)];
        // Rooms made by a client have script -1 and play no events.
        if (script < 0) {
            continue;
        }
        const std::vector<Event>& events = m_world.rooms[static_cast<std::size_t>(script)].events;
        LiveRoom& live = m_rooms[static_cast<std::size_t>(s.room)];
        // Each session has its own position in the script, but the room it acts on is shared. The
        // room is tested on each turn because a Lobby event inside the loop can set it to -1.
        while (s.room >= 0 && s.nextEvent < events.size() &&
               now - s.enteredAt >= events[s.nextEvent].after) {
            const Event& e = events[s.nextEvent++];
            CMsg msg;
            if (e.kind == Event::Refresh) {
                // Goes to this client alone, since the list names its own place; the other events
                // are news for the whole room.
                m_server->Push(conn, live.Refresh(s.place));
            } else if (live.Apply(e, msg)) {
                ToRoom(s.room, msg);
                // Apply has just emptied places 0 to 5, so a session seated there is no longer in
                // the room, while a spectator stays and goes on with the script. This comes after
                // ToRoom, which would otherwise skip the session.
                if (e.kind == Event::Lobby && s.place < 6) {
                    s.room = -1;
                    s.place = 255;
                }
            }
        }
    }
    TickModes(now);
    TickPlay(now);
    TickMatchPlay(now);
    TickStagePlay(now);
}

// Registers the replies and the ticker, which run on the server's thread and capture this, so the
// world must outlive the server's use of them. SetReply keeps one reply per id; a later step that
// wraps an earlier one must therefore come after it.
void CLoopbackWorld::Attach(CLoopbackServer& server) {
    m_server = &server;
    using Replies = std::vector<CMsg>;
    server.SetReply(2000, [this](ConnId conn, CMsg&) {
        Session& s = Get(conn);
        // Only the first request starts the channel time; asking again must not push back the
        // notices still to come.
        if (!s.noticesStarted) {
            s.noticesStarted = true;
            s.channelAt = m_clock();
        }
        return Replies{OwnInfo(m_world.player)};
    });
    server.SetReply(2010, [this](ConnId, CMsg&) { return ChannelUsers(m_world); });
    server.SetReply(
        2031, [this](ConnId conn, CMsg&) { return Replies{NameList(2032, Get(conn).friends)}; });
    server.SetReply(
        2059, [this](ConnId conn, CMsg&) { return Replies{NameList(2060, Get(conn).blacklist)}; });
    struct NameRequest {
        uint16_t request, reply;
        bool friends, add;
    };
    // Four requests share one handler: add and remove, for friends and for the blacklist. The
    // struct is captured by value because the loop variable is gone when a request arrives.
    for (NameRequest r :
         {NameRequest{2033, 2034, true, true}, NameRequest{2035, 2036, true, false},
          NameRequest{2061, 2062, false, true}, NameRequest{2063, 2064, false, false}}) {
        server.SetReply(r.request, [this, r](ConnId conn, CMsg& request) {
            const std::string name = ReadName(request);
            Session& s = Get(conn);
            std::vector<std::string>& list = r.friends ? s.friends : s.blacklist;
            const auto it = std::find(list.begin(), list.end(), name);
            int32_t result = 0;
            // Refuses a request that would change nothing: adding a name already listed (true ==
            // true) or removing one that isn't there (false == false) gives result 1, as does an
            // empty name.
            if (name.empty() || r.add == (it != list.end())) {
                result = 1;
            } else if (r.add) {
                list.push_back(name);
                // A player online hears who added them as a friend.
                const ConnId other = r.friends ? ConnOf(name) : 0;
                // ConnOf gives 0 when there is nobody to tell, and clients who add their own name
                // get no notice.
                if (other != 0 && other != conn) {
                    m_server->Push(other, FriendNotice(m_world.player.name));
                }
            } else {
                list.erase(it);
            }
            return Replies{NameReply(r.reply, name, result)};
        });
    }
    for (uint16_t id : {5012, 5014, 5010}) {
        server.SetReply(id, [this](ConnId, CMsg& request) { return ShopReply(m_world.shop, request); });
    }
    server.SetReply(7000, [this](ConnId, CMsg&) { return Replies{Bag(m_world.bag)}; });
    server.SetReply(7504, [this](ConnId, CMsg& request) {
        const std::string name = ReadName(request);
        const Family* known = FamilyNamed(name);
        // An unknown name is still answered with a full message, filled from the world's own
        // family, and code 1 marks it as not found.
        return Replies{FamilyInfo(known != nullptr ? *known : m_world.family, known ? 0 : 1)};
    });
    server.SetReply(7508, [this](ConnId, CMsg&) {
        return Replies{MemberList(1, true, m_world.family.members),
                       MemberList(0, true, m_world.family.applicants)};
    });
    server.SetReply(2004, [this](ConnId conn, CMsg& request) {
        Room room;
        request >> room.header.name;
        // One above the highest number in use: 1 when there are no rooms, 5 when rooms 1 and 4
        // exist.
        room.header.number = 1;
        for (const LiveRoom& r : m_rooms) {
            room.header.number = std::max(room.header.number, r.Header().number + 1);
        }
        Session& s = Get(conn);
        // The old place is given up first, since the session can point at one room only.
        if (s.room >= 0) {
            LeaveRoom(conn);
        }
        m_rooms.emplace_back(room);
        m_scripts.push_back(-1);
        CMsg others;
        // The room is new, so the creator gets place 0 and nobody is there to receive others. The
        // list Enter returns is dropped because the create reply answers instead.
        m_rooms.back().Enter(0, OwnRoomPlayer(m_world), others);
        s.room = static_cast<int>(m_rooms.size()) - 1;
        s.place = 0;
        s.enteredAt = m_clock();
        const uint32_t values[3] = {0, 0, 0};
        ToChannel(LobbyRoomUpdate(LobbyEntry(m_rooms.back())), conn);
        return Replies{CreateRoomReply(room.header, 0, 0, 1, 1, values)};
    });
    server.SetReply(3002, [this](ConnId conn, CMsg& request) {
        uint32_t number = 0;
        std::string password;
        request >> number >> password;
        for (std::size_t i = 0; i < m_rooms.size(); ++i) {
            if (m_rooms[i].Header().number == number) {
                // Asked before the client leaves its present room, so one refused here stays where
                // it was. A code of 0 means the room may be entered.
                if (const int32_t code = JoinRefusal(m_rooms[i], password)) {
                    return Replies{JoinRefused(code)};
                }
                if (Get(conn).room >= 0) {
                    LeaveRoom(conn);
                }
                return EnterRoom(conn, static_cast<int>(i));
            }
        }
        return Replies{JoinRefused(-1)};
    });
    server.SetReply(3005, [this](ConnId conn, CMsg&) { return LeaveRoom(conn); });
    // The own song list: asked for, added to, removed from.
    server.SetReply(3019, [this](ConnId, CMsg&) { return Replies{OwnSongList(m_world.ownSongs)}; });
    for (uint16_t edit : {uint16_t{3015}, uint16_t{3017}}) {
        server.SetReply(edit, [this, edit](ConnId, CMsg& request) {
            uint32_t id = 0;
            request >> id;
            // Edits the world's list and not one in the session, so a later 3019 request sees the
            // result. The reply id is one above the request: 3015 is answered with 3016.
            const int32_t result = EditOwnSongs(m_world.ownSongs, edit, id);
            return Replies{SongListResult(static_cast<uint16_t>(edit + 1), result)};
        });
    }
    // The room's requests: answered to the whole room.
    auto inRoom = [this](uint16_t id, std::function<CMsg(Session&, LiveRoom&, CMsg&)> answer) {
        // The answer is pushed to the whole room, the asker included, which is why the direct
        // reply is empty. Outside a room the request is passed over in silence. The handler holds
        // its own copy of answer, as inRoom itself ends with Attach.
        m_server->SetReply(id, [this, answer](ConnId conn, CMsg& request) {
            Session& s = Get(conn);
            if (s.room >= 0) {
                ToRoom(s.room, answer(s, m_rooms[static_cast<std::size_t>(s.room)], request));
            }
            return Replies{};
        });
    };
    // Like the next few, this writes the new value into the room's header, so that messages built
    // from the header later carry it too.
    inRoom(3000, [](Session&, LiveRoom& room, CMsg& request) {
        request >> room.MutableHeader().name;
        return RoomName(room.Header().name);
    });
    inRoom(3025, [](Session&, LiveRoom& room, CMsg& request) {
        uint32_t value = 0;
        request >> value;
        room.MutableHeader().option = value;
        return Options(value);
    });
    inRoom(4000, [](Session&, LiveRoom& room, CMsg& request) {
        uint32_t song = 0;
        uint8_t level = 0, kind = 0, filter = 0;
        request >> song >> level >> kind >> filter;
        room.MutableHeader().song = song;
        return Song(song, level, kind, filter);
    });
    inRoom(4002, [](Session&, LiveRoom& room, CMsg& request) {
        uint32_t scene = 0;
        uint8_t flag = 0;
        request >> scene >> flag;
        room.MutableHeader().scene = scene;
        return Scene(scene, flag);
    });
    inRoom(4004, [](Session& s, LiveRoom& room, CMsg& request) {
        uint8_t team = 0;
        request >> team;
        return room.SetTeam(s.place, team);
    });
    inRoom(4006, [](Session&, LiveRoom& room, CMsg& request) {
        uint8_t mode = 0, sub = 0, unused = 0, show = 0;
        request >> mode >> sub >> unused >> show;
        // Only the mode and its sub mode are kept; the last two bytes are just passed on.
        room.MutableHeader().mode = mode;
        room.MutableHeader().subMode = sub;
        return Mode(mode, sub, unused, show);
    });
    inRoom(4008, [](Session& s, LiveRoom& room, CMsg&) { return room.ToggleReady(s.place); });
    // Not made with inRoom, because a move can fail and then nothing may be sent. The session's
    // place must follow the move, or later requests would act on the place left behind.
    server.SetReply(3021, [this](ConnId conn, CMsg&) {
        Session& s = Get(conn);
        CMsg moved;
        uint8_t to = 0;
        if (s.room >= 0 && m_rooms[static_cast<std::size_t>(s.room)].Move(s.place, moved, to)) {
            s.place = to;
            ToRoom(s.room, moved);
        }
        return Replies{};
    });
    AttachEntry(server);
    AttachLobby();
    AttachLobbyUsers();
    AttachRoom(server);
    AttachPlay();
    AttachModes();
    AttachCompanion(server);
    AttachCommunity(server);
    AttachTutorial(server);
    AttachLedger(server);
    AttachHouse(server);
    // After the house: the pets' storage answers hand other slots on to the house's.
    AttachPets(server);
    AttachFamily(server);
    AttachProfile(server);
    // Last: they hand other rooms' requests on to their answers.
    AttachMatchPlay();
    AttachStagePlay();
    // Set last, so that the first Tick finds all the replies above in place.
    server.SetTicker([this] { Tick(); });
}
