// The loopback server speaking a world: it logs accounts in, answers the entry's, the
// lobby's, the room's and the family's requests from the world and plays each room's
// script to the players in it. A client that logged in plays its account's own record when
// the world gives one, else the world's own player; requests before a successful login are
// ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldHold.h"
#include "tools/loopback/WorldLobby.h"

namespace world {

// One room as it is now: header and sixteen places; the clients in it by place.
class LiveRoom {
public:
    explicit LiveRoom(const Room& room);

    const RoomHeader& Header() const { return m_header; }
    // The free place for a newcomer (players first, then spectators); 255 when full.
    uint8_t FreePlace() const;
    // Puts player at place: 3003 for the newcomer, 3004 for the others.
    CMsg Enter(uint8_t place, const RoomPlayer& player, CMsg& toOthers);
    // The place list as it is now, for the player at ownPlace (3014).
    CMsg Refresh(uint8_t ownPlace) const;
    // Applies a scripted event; false when it cannot apply (its place is empty or taken).
    bool Apply(const Event& e, CMsg& out);
    // Changes of one place made by its player's requests (4005, 4009, 3022, 3007).
    CMsg SetTeam(uint8_t place, uint8_t team);
    CMsg ToggleReady(uint8_t place);
    bool Move(uint8_t from, CMsg& out, uint8_t& to);
    CMsg Leave(uint8_t place);
    RoomHeader& MutableHeader() { return m_header; }
    const PlaceEntry& At(uint8_t place) const { return m_places[place < 16 ? place : 0]; }
    PlaceEntry& At(uint8_t place) { return m_places[place < 16 ? place : 0]; }

private:
    std::vector<PlaceEntry> Places() const;

    RoomHeader m_header;
    PlaceEntry m_places[16];
};

// The own player's block in a room place.
RoomPlayer OwnRoomPlayer(const World& w);

// The lobby's entry for a live room (2003, 2006, 2020).
LobbyRoom LobbyEntry(const LiveRoom& room);
// The room list (2003) in its two parts: the first half, then the rest marked the last.
std::vector<CMsg> LobbyLists(const std::vector<LobbyRoom>& rooms);
// The channel's users (2011) in two pages, the own player first.
std::vector<CMsg> ChannelUsers(const World& w);
// What the lobby is answered as a client comes in (2000, 2002, 2010, 2031, 7000, and the
// partner's 2037): the own record, the room list of the world's rooms as they start, the
// users, the friends, the bag and the partner's card (WorldProfile.h).
std::vector<CMsg> LobbyVisit(const World& w);

// Every message one visit brings a client (lobby lists, family, mail, channels, a notice,
// the first room with its whole script, the room settings, leaving), in order.
std::vector<CMsg> SampleMessages(const World& w);

} // namespace world

class CLoopbackWorld {
public:
    using Clock = std::function<uint64_t()>; // ms

    // clock null: the steady clock. A test passes a clock it drives and calls
    // CLoopbackServer::Wake after moving it.
    explicit CLoopbackWorld(world::World w, Clock clock = nullptr);
    // The steady clock in ms, the default clock.
    static uint64_t SteadyMs();
    CLoopbackWorld(const CLoopbackWorld&) = delete;
    CLoopbackWorld& operator=(const CLoopbackWorld&) = delete;

    // Installs the replies and the script ticker on server (before Start or after).
    void Attach(CLoopbackServer& server);
    const world::World& World() const { return m_world; }

    // Holds the world the next time it takes step, until Release (WorldHold.h).
    void HoldAt(world::Step step) { m_hold.At(step); }
    bool Held() const { return m_hold.Held(); }
    // Ends the hold; ReleaseAll also forgets the holds at steps not yet taken.
    void Release();
    void ReleaseAll();

private:
    using ConnId = CLoopbackServer::ConnId;
    struct Session {
        int room = -1; // index into m_rooms
        uint8_t place = 255;
        uint64_t enteredAt = 0;
        std::size_t nextEvent = 0;
        bool noticesStarted = false;
        uint64_t channelAt = 0;
        std::size_t nextNotice = 0;
        std::size_t nextBroadcast = 0;
        std::vector<std::string> friends;
        std::vector<std::string> blacklist;
        int account = -1; // logged in as m_world.entry.accounts[account]
        uint8_t device = 1;
        bool prizePushed = false;
        bool companion = false; // logged in by the desktop companion
        uint32_t lobbyPushes = 0; // timed lobby pushes sent
        uint32_t userPushes = 0;  // timed user pushes sent
        uint64_t matchAt = 0;     // 2500's arrival, 0 none
        uint8_t matchSteps = 0;   // the match script's pushes sent: lock, unlock, seat
        bool matchStartPushed = false; // the match room's 4041 (WorldMatch.cpp)
        uint16_t server = 0xFFFF;      // the server kind of the channel entered (1004)
        uint64_t stageSeatedAt = 0;    // the stage room's seat, 0 none (WorldStage.cpp)
        bool stageStartPushed = false; // the stage room's 4041
    };

    void Tick();
    // The accounts' records (WorldRecords.cpp): m_world's player, bag, mails, pets' items
    // and family are those of the player served now. Become makes conn's player the live
    // one; the others stay parked until their connection is served.
    void Become(ConnId conn);
    int RecordOf(int account) const; // index into m_world.records; -1 the own player
    world::OwnPlayer& PlayerOf(int record);
    // The open connection of the logged-in player named name; 0 none.
    ConnId ConnOf(const std::string& name);
    // The family of that name, live or parked; null none.
    world::Family* FamilyNamed(const std::string& name);
    // The live player's family follows its family name (after joining or leaving one).
    void FollowFamily();
    void FollowFamily(const std::string& name);
    // The live head decided on the applicant named name: a player's record becomes a full
    // member of the live family, or is free again.
    void Decide(const std::string& name, bool approved);
    int m_live = -1;               // the record live in m_world
    world::PlayerRecord m_parked;  // the own player while another record is live
    std::map<std::string, world::Family> m_families; // families parked, by name
    std::string m_parkedFamily;    // the own player's family while parked
    // The room's own requests: walks, chat, gestures, places, the start (WorldRoom.cpp).
    void AttachRoom(CLoopbackServer& server);
    Session& Get(ConnId conn);
    // The login and the road into a channel (WorldEntry.cpp).
    void AttachEntry(CLoopbackServer& server);
    bool Admit(ConnId conn, const CMsg& request);
    // The desktop companion's replies (WorldCompanion.cpp).
    void AttachCompanion(CLoopbackServer& server);
    // The jukebox's 3804 and the wardrobe's 7002 (WorldCompanionSongs.cpp).
    void AttachCompanionSongs(CLoopbackServer& server);
    // Sends msg to every client in the room.
    void ToRoom(int room, const CMsg& msg, ConnId except = 0);
    std::vector<CMsg> EnterRoom(ConnId conn, int room);
    std::vector<CMsg> LeaveRoom(ConnId conn);
    // The lobby's replies and pushes (WorldLobby.cpp).
    void AttachLobby();
    void TickLobby(ConnId conn, Session& s, uint64_t now);
    // The user lists', notices', pets' and match lobby's replies and pushes
    // (WorldLobbyUsers.cpp).
    void AttachLobbyUsers();
    void TickLobbyUsers(ConnId conn, Session& s, uint64_t now);
    // The match room: the seat by the account's line and the start push (WorldMatch.cpp).
    bool SeatInMatchRoom(ConnId conn, Session& s, uint64_t now);
    void TickMatch(ConnId conn, Session& s, uint64_t now);
    std::map<uint8_t, int> m_matchRooms; // live room by kind
    // The match's play after 4041: rounds, reports, relays, results (WorldMatchPlay.cpp).
    struct MatchPlay;
    void AttachMatchPlay();
    void TickMatchPlay(uint64_t now);
    bool InMatchRoom(const Session& s) const;
    MatchPlay* MatchOf(ConnId conn);
    void NextMatchRound(int room, MatchPlay& m);
    std::map<int, std::shared_ptr<MatchPlay>> m_matchPlays; // by live room
    // The stage run's play in a room with the costume opponent (WorldStagePlay.cpp).
    struct StagePlay;
    void AttachStagePlay();
    void TickStagePlay(uint64_t now);
    bool InStageRoom(const Session& s) const;
    StagePlay* StageOf(ConnId conn);
    bool StageClientPlays(ConnId conn, const StagePlay& r);
    bool StageClientWatches(ConnId conn, const StagePlay& r, int room);
    void EndStage(int room, StagePlay& r);
    void GatherStageChoices(int room, StagePlay& r);
    void FinishStageRun(int room, StagePlay& r);
    std::map<int, std::shared_ptr<StagePlay>> m_stagePlays; // by live room
    // The stage room: the seat on a stage server after the match lobby's 2500 and the
    // start push (WorldStage.cpp).
    bool SeatInStageRoom(ConnId conn, Session& s, uint64_t now);
    void TickStage(ConnId conn, Session& s, uint64_t now);
    int m_stageRoom = -1; // live room, -1 none
    // A join refusal (0: none) for a password.
    int32_t JoinRefusal(const world::LiveRoom& room, const std::string& password) const;
    // Sends msg to every client but one.
    void ToChannel(const CMsg& msg, ConnId except = 0);
    // The replies of a song played in a room (WorldPlay.cpp).
    void AttachPlay();
    // The pet dialog's list (WorldPets.cpp).
    void AttachPets(CLoopbackServer& server);
    // The tutorial's progress per account: 1011 and 1013 (WorldTutorial.cpp).
    void AttachTutorial(CLoopbackServer& server);
    // The replies of team and couple rooms (WorldModes.cpp).
    void AttachModes();
    // A round of the live room's song starts at serverMs (4028 for round 0, then 4022):
    // the in-play events of its script are timed from there (WorldModes.cpp).
    void StartRound(int room, uint32_t round, uint64_t serverMs);
    void TickModes(uint64_t now);
    // The item-battle, ShowTime and mirror rooms' replies (WorldPlayItems.cpp).
    void AttachPlayItems();
    struct RoundScript {
        std::vector<uint64_t> starts; // by round
        std::vector<bool> sent;       // by play event
        bool tickMapSent = false;     // the song's first 4023 answered
    };
    std::map<int, RoundScript> m_roundScripts; // by live room
    // The profile card's and the room card's answers (WorldProfile.cpp).
    void AttachProfile(CLoopbackServer& server);
    // The mail, the wedding hall and the square's invitation (WorldCommunity.cpp).
    void AttachCommunity(CLoopbackServer& server);
    // The shop's purchases and bills (WorldLedger.cpp); LedgerDrop closes the connection
    // when the ledger's drop line names this receipt.
    void AttachLedger(CLoopbackServer& server);
    bool LedgerDrop(ConnId conn, uint16_t id, bool applied);
    // The house computer's answers and the bag's and wardrobe's sales, space and renewals
    // (WorldHouse.cpp).
    void AttachHouse(CLoopbackServer& server);
    // The family window's requests and the card machine (WorldFamily.cpp).
    void AttachFamily(CLoopbackServer& server);
    // 4011 for the live room: its mode's item grid or pet-dance index (WorldPlayItems.cpp).
    CMsg RoomStartReply(int room, int32_t result, const std::vector<uint8_t>& header);
    // 4026 pushed by a script: every player of the live room on the same pose.
    CMsg TurnTablePush(int room, uint8_t pose) const;
    // A song starts in the live room: its running scores begin at zero (WorldPlay.cpp).
    void StartScores(int room);
    struct PlayScores;
    PlayScores& PlayOf(int room); // made at the first need
    // A client sits at the live room's place; a player without one is scripted.
    bool ClientAt(int room, uint8_t place) const;
    bool Scripted(int room, uint8_t place) const;
    // Every scripted player still in dances a step of notes and reports it to the room.
    void ScriptedStep(int room, PlayScores& play, uint32_t group, uint32_t notes);
    // The scripted fighters of the team round under way report the steps due by now.
    void TeamStep(int room, PlayScores& play, uint64_t now);
    // The steps the world's clock makes: team rounds, and songs nobody paces any more.
    void TickPlay(uint64_t now);
    // A client ended the team round (4021): the next starts 3 s on (4022).
    void EndTeamRound(ConnId conn);

    world::World m_world;
    world::Hold m_hold;
    Clock m_clock; // the given clock less the time held
    CLoopbackServer* m_server = nullptr;
    // Touched only on the server thread.
    std::vector<world::LiveRoom> m_rooms;
    std::vector<int> m_scripts; // index into m_world.rooms per live room, -1 none
    std::map<ConnId, Session> m_sessions;
    std::map<int, std::shared_ptr<PlayScores>> m_plays; // by live room
    std::map<int, std::array<uint8_t, 6>> m_coupleWinners; // the last 4042, by live room
};
