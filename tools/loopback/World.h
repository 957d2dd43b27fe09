// The loopback world: the own player, channel users, servers and channels, and rooms with
// scripted players, read from a text source (sample/world.txt), and the server messages
// that carry them. Texts are UTF-8 in the source and GBK on the wire.
//
// Source lines (words after '#' are a comment; values are key=value words, '_' in a text
// stands for a blank, '-' alone for an empty text):
//   player key=value...        the own player (one line); with account=A, the own record
//                              of account A, which then logs into it alone (every other
//                              account logs into the own player)
//   pet key=value...           one of the own player's pets
//   item key=value...          one bag item; equip=N wears it in equipment slot N
//   petitem key=value...       one item of the pets' storage, as an item line (slots from
//                              1000 items, 1100 head, 1200 cloth, 1300 face; last=1 expired)
//   family key=value...        the own family; member/applicant key=value... its rows;
//                              fill=N / fillapplicants=N add generated rows up to N,
//                              others=N other families, create=CODE the answer to 7500
//   friend name=N / black name=N / mail key=value...
//   user key=value...          a channel user (2011 pages)
//   channel key=value...       one server channel (1003)
//   room key=value...          a room; seat key=value... a player already in it (x= z=
//                              its spot on the floor, as a join's);
//                              petdance=N the pet-dance index its start reply gives
//   grid cells=C,C,...         one row of the last room's item grid (room mode 5), a
//                              cell slot:item (slot 0-2, item 1-63) or '-' for none
//   event key=value...         a scripted event of the last room, after= ms after entry:
//                              kind=join|leave|ready|team|move|pet|state|refresh|
//                              values|byte|lobby|walk|chat|gesture|looks (WorldRoom.h);
//                              a join stands the player at x= z= on the floor;
//                              in play (round=N, after= ms after that round's start):
//                              out (4020), cheer (4032, value the key), showtime
//                              (4047), item (4049, x=1 reflected) and turntable (4026,
//                              value every player's pose); chat and the others with round=
//   notice name=N after=MS     a friend notice pushed after entering the channel
//   account key=value...       a login: name, password, player (the character's name),
//                              sex, flag (account flag), prompt (options prompt), created
//                              (0: no character yet), banned, drop_on (a request id on
//                              which the server drops the connection)
//   protocol value=N           the login protocol the server speaks (6)
//   listpart size=N            channels per 1003 part (0: all in one)
//   server index=N name=T      a server name of 1019; channel lines take refuse=CODE,
//                              the channel's answer to 1004
//   serverconfig version=N file=PATH   the serverconfig.dat offered to the lobby
//   prize level=N minutes=M after=MS   the prizes of 2074 and of the timed 2076
//   chatuser name=N answer=TEXT        the channel user who answers whispers
//   userpush every=MS boxes=0|1 timed user pushes: arrival, status, departure, and with
//                              boxes=1 an invitation, a proposal, a ring change, an outing
//   match end= bonus= lock= unlock= seat=   the match lobby's script, ms after 2500
//   matchroom account=A kind=K place=P   the match lobby's seat for account A
//   stageprize text=T           one stage prize of 4059, in order ('-': refused)
//   partner name=N answer=A    the scripted partner: answers proposals and ring changes
//                              with A (1 yes, 0 no); mail lines take kind=, body=,
//                              attach=, attachname=, level= (the content of 6003)
//   dancer name=N perfect=P cool=C bad=B   how the scripted player named N dances, in
//                              whatever room, match or stage it plays: of every hundred
//                              notes P perfect, C cool, B bad, the rest missed
//                              (WorldDance.h; without a line 80, 10, 0)
//   playtimes key=MS...        the play's timings: lead= 4028's round start ahead of the
//                              world's clock in a room (1000), matchlead= the same, and
//                              4022's, in a match or stage run (3000), step= the scripted
//                              match and stage players' step (2000), stagestart= the stage
//                              room's start push after its 2500 (3000)
//   lobbypush every=MS          timed pushes to the lobby, one each MS in turn: a room's
//                              count (2009), update (2006), change (2020), a closed
//                              room's removal (2007), a channel, a speaker, a family line
//   shop, sale, saleset, bulletin, banner: the shop catalogue and the broadcasts
//                              (WorldShop.h)
//   ledger key=value...        the shop's money ledger (WorldLedger.h)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/loopback/WorldDance.h"
#include "tools/loopback/WorldLedger.h"
#include "tools/loopback/WorldShop.h"
#include "tools/loopback/WorldWire.h"

namespace world {

constexpr int32_t kNoItem = 2147483647;

struct Pet {
    int32_t kind = 1000000;
    std::string name;
    int32_t value = 0;
    int32_t uid = 0;
    std::string expiry;
    uint8_t carried = 0;
    uint8_t level = 1;
    int32_t exp = 0;
    int16_t fullness = 0;
    int16_t mood = 0;
    int16_t action = 0;
    int16_t extra[3] = {};
    uint8_t state = 0;
    int32_t items[3] = {kNoItem, kNoItem, kNoItem}; // dress items 0-2
    uint8_t expired = 0; // the pet dialog's list: its time has run out
};

// Everything 2001 carries.
struct OwnPlayer {
    std::string name;
    uint8_t sex = 1;
    uint8_t coupleLevel = 0;
    std::string partner;
    uint8_t listed = 1;
    int32_t level = 1, experience = 0, wins = 0, draws = 0, losses = 0, charm = 0, mvp = 0;
    int32_t perfect = 0, cool = 0, good = 0, miss = 0, gCoins = 0, mCoins = 0;
    uint8_t wearSlots = 0, itemSlots = 0;
    int32_t points = 0;
    uint8_t bodySize = 2, skinTone = 0;
    int16_t functionSlots[20]; // bag slots in pair order 0-19
    int32_t rank = 0;
    uint8_t appearance = 0;
    int32_t hair = kNoItem, coat = kNoItem, trousers = kNoItem, shoes = kNoItem;
    int16_t equipSlots[11]; // bag slot worn in each equipment slot, -1 none, -2 basic
    std::string familyName;
    int16_t familyId = -1;
    uint8_t familyByte = 0;
    int32_t contribution = 0;
    uint8_t familyPost = 0;
    std::string familyTitle;
    int32_t danPoints = 0, danGrade = 0, weekly = 0;
    int16_t profileShort = 0;
    int32_t yPoints = 0;
    uint16_t badges[8] = {};
    int16_t luck = 0;
    int32_t carriedPet = -1;
    std::vector<Pet> pets;
    uint8_t storage[4] = {};
    uint8_t onlineTimeMode = 0;
    int32_t onlineMinutes = 0;
    int32_t coupons = 0; // play coupons (the companion's record)
    uint8_t radar = 1;   // holds a super radar: without one 2050 is answered 3

    OwnPlayer();
};

struct BagItem {
    uint16_t slot = 0;
    uint32_t id = 0;
    uint16_t count = 1;
    uint8_t lastByte = 0;
    std::string text;
    uint8_t byteBefore = 0;
    std::string note;
    uint16_t value = 0;
};

struct FamilyRow {
    std::string name;
    uint32_t firstNumber = 0;
    std::string text;
    uint32_t secondNumber = 0;
};

struct Family {
    std::string name; // empty: no family
    std::string head, slogan, introduction, creationDate;
    uint32_t honour = 0;
    uint16_t emblemId = 0, aux = 0, memberCount = 0;
    int32_t rank = -1;
    std::string noticeTitle, noticeText, noticeTime;
    std::vector<FamilyRow> members;
    std::vector<FamilyRow> applicants;
    // The own family's line only (WorldFamily.cpp): the answer to 7500, and how many other
    // families the server lists.
    int32_t createCheck = 0;
    uint32_t others = 0;
};

struct Mail {
    uint32_t id = 0;
    std::string from, title, text;
    uint8_t read = 0;
    uint32_t time = 0;
    // The content of 6003 (WorldCommunity.h).
    uint8_t kind = 0;
    std::string body;
    uint32_t attach = 0xFFFFFFFF; // none
    std::string attachName;
    uint16_t level = 0;
};

// A channel user of 2011.
struct User {
    std::string name;
    int32_t level = 1;
    uint8_t sex = 1;
    uint8_t listed = 1;
    int32_t room = -1;
    int32_t icon = kNoItem;
};

// The server whose channels only the desktop companion enters.
constexpr uint16_t kCompanionServer = 9;

struct Channel {
    uint16_t server = 0;
    uint16_t index = 0;
    std::string name;
    uint32_t capacity = 200;
    uint32_t users = 0;
    int32_t refusal = 0; // 1005's reason; 0 lets the player in
    uint8_t picture = 0; // a match channel's picture byte (1005 of the web page state)
};

struct Account {
    std::string name;
    std::string password;
    std::string playerName;
    uint8_t sex = 1;
    uint16_t flag = 0;
    uint8_t prompt = 0;
    uint8_t created = 1;
    uint8_t banned = 0;
    uint16_t dropOn = 0;
    uint8_t tutorial = 0; // lessons passed (0-4)
};

// What the road into the lobby is answered with.
// What the companion's exchanges carry: the server configuration offered in 2072 and the
// experience 3807 reports.
struct CompanionOffer {
    uint32_t configVersion = 1;
    uint32_t configSize = 0; // 0: nothing new (one 2072 with flag 0)
    uint32_t chunk = 1024;
    uint32_t experience = 0;
    // The jukebox's songs (LoadCompanionSongs): the server's key block (16 hex digits of
    // songkey=), and per song number the chart header and vkmtool's head block.
    std::string songKey;
    std::map<uint32_t, std::vector<uint8_t>> songHeaders;
    std::map<uint32_t, std::vector<uint8_t>> songHeads;
};

struct Entry {
    uint16_t protocol = 6;
    uint32_t partSize = 0;
    std::vector<std::string> serverNames; // by server index
    std::vector<Account> accounts;
};

// One player block of a room place (3003, 3014, 3004).
struct RoomPlayer {
    std::string name;
    uint32_t level = 1, mvp = 0;
    uint8_t sex = 1, listed = 1, team = 0, ready = 0, bodySize = 2, skinTone = 0, pose = 255;
    // Standing (flagB 1) facing the room's camera (direction 2): the previews show faces.
    uint8_t flagA = 2, flagB = 1;
    uint32_t values[3] = {};
    uint8_t familyPost = 0;
    std::string familyName;
    uint16_t familyId = 0xFFFF;
    uint32_t function14 = static_cast<uint32_t>(kNoItem);
    uint32_t parts[4] = {static_cast<uint32_t>(kNoItem), static_cast<uint32_t>(kNoItem),
                         static_cast<uint32_t>(kNoItem), static_cast<uint32_t>(kNoItem)};
    uint32_t equipped[11];
    int32_t carriedPet = -1;
    Pet pet; // when carriedPet is not -1
    uint8_t antiKick = 0; // a kick of this player is refused (3009 with 255)

    RoomPlayer();
};

struct Seat {
    uint8_t place = 0;
    RoomPlayer player;
};

struct Event {
    // join 3004, leave 3007, ready 4009, team 4005, move 3022, pet 3032, state 3009,
    // refresh 3014, values 3037 (value three times, or words t1= t2= t3= when given: the
    // couple items of teams 1-3), byte 7522, lobby 3010.
    enum Kind : uint8_t {
        Join,
        Leave,
        Ready,
        Team,
        Move,
        Pet,
        State,
        Refresh,
        Values,
        Byte,
        Lobby,
        Walk,    // 4034: value direction, to action, x and z
        Chat,    // 3012: the place's player says text
        Gesture, // 3036: value the gesture
        Looks,   // 3024: the player's skin, body, fn14 (sticker) and eqN
        // In play, timed from the start of round round= (4028, then each 4022):
        Out,      // 4020: the place's fighter is out
        Cheer,    // 4032: the place's waiting member cheers with key value
        ShowTime, // 4047: the place's ShowTime of level value from step to, x steps long
        Item,     // 4049: the place aims item value at place to (x=1: reflected)
        TurnTable // 4026: every player's pose value
    };
    Kind kind = Join;
    uint32_t after = 0; // ms after the own player entered
    uint8_t place = 0;
    uint8_t to = 0;    // move
    uint8_t value = 0; // ready, team
    RoomPlayer player; // join; pet (its pet)
    int32_t x = 0, z = 0; // walk
    std::string text;     // chat
    int32_t round = -1;   // in play: the round whose start after= counts from
    uint32_t words[3] = {}; // values: t1= t2= t3=
};

struct RoomHeader {
    uint32_t number = 0;
    std::string name;
    uint8_t stateByte = 0;
    uint32_t song = 0;
    uint32_t scene = 0;
    uint32_t option = 0;
    uint8_t mode = 0, subMode = 0, songLevel = 0, kind = 0, headerByte = 0, master = 0;
    uint8_t filter = 255;
    uint8_t sceneByte = 0;
    uint8_t petDance = 0; // the start reply's pet-dance index (room mode 6)
    // What the lobby's list shows of the room (2003): status 1 waiting, 2 playing.
    uint8_t status = 1, badge = 0, device = 0, capacity = 6;
    uint32_t priority = 0;
    std::string password; // empty: an open room
};

struct Room {
    RoomHeader header;
    std::vector<Seat> seats;
    std::vector<Event> events;
    std::vector<Event> playEvents; // kinds out and cheer, or any event with round=
    std::vector<std::vector<uint8_t>> grid; // room mode 5: the start reply's item grid
};

struct Notice {
    std::string name;
    uint32_t after = 0;
};

// Where the match lobby's seat puts an account: the match room of a kind (0 normal, 1
// ShowTime, 2 item battle) and a place ("matchroom account=... kind=... place=...").
struct MatchSeat {
    std::string account;
    uint8_t kind = 0;
    uint8_t place = 0;
};

// The play's timings ("playtimes"), in ms; the match's defaults are WorldMatchPlay.h's.
struct PlayTimes {
    uint32_t lead = 1000;
    uint32_t matchLead = 3000;
    uint32_t step = 2000;
    uint32_t stageStart = 3000;
};

struct MatchScript {
    std::vector<MatchSeat> seats;
    uint32_t endIn = 0;
    uint32_t bonus = 0;
    uint32_t lockAfter = 0;
    uint32_t unlockAfter = 0;
    uint32_t seatAfter = 0;
    std::vector<std::string> prizes; // 4059, stages 0-4 ("": refused)
};

// A user's profile as 2038 carries it ("profile name=... "); a user without one answers
// with its user line's name, level and sex and an empty record.
struct Profile {
    std::string name, partner, family, city, qq, constellation;
    uint8_t sex = 1, couple = 0, device = 1, refuseBills = 0, refuseInvites = 0, open = 1, age = 0;
    int32_t level = 1, experience = 0, charm = 0, mvp = 0, wins = 0, others = 0, losses = 0;
    int32_t perfect = 0, good = 0, bad = 0, miss = 0, background = 0, danPoints = 0, danGrade = 0;
    int32_t weekly = 0, contribution = 0;
    uint16_t medals = 0;
    uint16_t puzzles[8] = {};
    int16_t luck = 0;
    int32_t petKind = -1; // a carried pet of that kind (1000000-1000009); -1 none
    std::string petName;
};

// An account's own player, apart from the world's own player: a second player online.
struct PlayerRecord {
    std::string account;
    OwnPlayer player;
    std::vector<BagItem> bag;
    std::vector<Mail> mails;
    std::vector<BagItem> petItems;
};

struct World {
    OwnPlayer player;
    std::vector<BagItem> bag;
    Family family;
    std::vector<std::string> friends;
    std::vector<std::string> blacklist;
    std::vector<Mail> mails;
    std::vector<User> users;
    std::vector<Channel> channels;
    std::vector<Room> rooms;
    std::vector<Notice> notices;
    Shop shop;
    Ledger ledger; // the shop's purchases (WorldLedger.h)
    std::vector<Broadcast> broadcasts;
    Entry entry;
    // The lobby: the serverconfig.dat offered (a file zorcfg wrote, read when asked for),
    // the prizes, and the channel user who answers whispers.
    std::string serverConfigFile;
    uint32_t serverConfigVersion = 0;
    int32_t levelPrize = -1;
    int32_t onlinePrize = -1;
    uint32_t onlinePrizeAfter = 0;
    std::string chatUser;
    std::string chatAnswer;
    // The spouse who answers proposals and ring changes (WorldCommunity.h).
    std::string partnerName;
    uint8_t partnerAnswer = 1;
    uint32_t lobbyPushEvery = 0; // 0: none
    // The user lists' and notices' timed pushes (WorldLobbyUsers.cpp); boxes: also the
    // pushes that open a box (invitation, proposal, ring change, pet outing).
    uint32_t userPushEvery = 0;
    uint8_t userPushBoxes = 0;
    // The match lobby: the match's end (ms after 2500), its bonus, the leave lock and its
    // release (1010) and the seat (2005), each ms after 2500 (0: never); stage prizes.
    MatchScript match;
    PlayTimes playTimes;
    // The chart headers the start answers carry (normal, MoveUp, drum); none: zeros.
    std::vector<std::vector<uint8_t>> chartHeaders;
    CompanionOffer companion;
    // The player's own song list (song ids as 3020 carries them): "ownsong id=...".
    std::vector<uint32_t> ownSongs;
    // The users' profiles (WorldProfile.cpp).
    std::vector<Profile> profiles;
    // The own pets' item storage (WorldPetAnswers.cpp), items as the bag's.
    std::vector<BagItem> petItems;
    // The accounts' own records ("player account=...").
    std::vector<PlayerRecord> records;
    // How the scripted players dance, by name ("dancer name=...").
    std::map<std::string, Skill> skills;

    // Reads a source; false with "line N: fault" in error.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);
    const Room* FindRoom(uint32_t number) const;
    // The skill of the scripted player of that name; the default one without a line.
    Skill SkillOf(const std::string& name) const;
};

// The place list of a room as 3003 and 3014 carry it: sixteen entries.
struct PlaceEntry {
    uint8_t place = 0;
    uint32_t state = 0; // 1: player follows
    RoomPlayer player;
};

// Server messages, one builder each (ids in the names' comments).
CMsg OwnInfo(const OwnPlayer& p, int32_t result = 0, Break brk = {}); // 2001
// 2011: one page of channel users.
CMsg UserList(const std::vector<User>& users, Break brk = {}, bool last = true);
// 2032 (friends), 2060 (black list).
CMsg NameList(uint16_t id, const std::vector<std::string>& names, int32_t result = 0,
              Break brk = {});
// 2034, 2036, 2062, 2064.
CMsg NameReply(uint16_t id, const std::string& name, int32_t result = 0, Break brk = {});
// 2005: the room header, then the own place's bytes and values.
CMsg CreateRoomReply(const RoomHeader& h, uint8_t ownPlace, uint8_t ownTeam, uint8_t flagA,
                     uint8_t flagB, const uint32_t (&values)[3], int32_t result = 0,
                     Break brk = {});
CMsg RoomName(const std::string& text, Break brk = {}); // 3001
// 3003 (with result) and 3014 (without).
CMsg RoomList(uint16_t id, const RoomHeader& h, uint8_t ownPlace, uint8_t ownTeam,
              const std::vector<PlaceEntry>& places, int32_t result = 0, Break brk = {});
CMsg PlayerIn(uint8_t master, uint8_t place, const RoomPlayer& p, Break brk = {}); // 3004
CMsg LeaveReply(int32_t result, Break brk = {});                                   // 3006
CMsg PlaceLeft(uint8_t place, uint8_t master, uint8_t stateByte, Break brk = {});  // 3007
CMsg PlaceState(uint8_t place, uint8_t state, Break brk = {});                     // 3009
CMsg BackToLobby(Break brk = {});                                                  // 3010
CMsg MovePlace(uint8_t from, uint8_t to, uint8_t master, uint8_t stateByte, uint8_t flagA,
               uint8_t flagB, const uint32_t (&values)[3], Break brk = {}); // 3022
CMsg Options(uint32_t value, Break brk = {});                               // 3026
// 3032: carriedPet -1 takes the pet away.
CMsg PetChange(uint8_t place, int32_t carriedPet, const Pet& pet, Break brk = {});
CMsg RoomValues(uint32_t a, uint32_t b, uint32_t c, Break brk = {});                        // 3037
CMsg Song(uint32_t song, uint8_t level, uint8_t kind, uint8_t filter, Break brk = {});      // 4001
CMsg Scene(uint32_t scene, uint8_t sceneByte, Break brk = {});                              // 4003
CMsg Team(uint8_t place, uint8_t team, Break brk = {});                                     // 4005
CMsg Mode(uint8_t mode, uint8_t subMode, uint8_t unused, uint8_t showTime, Break brk = {}); // 4007
CMsg Ready(uint8_t place, uint8_t ready, Break brk = {});                                   // 4009
CMsg GameStart(Break brk = {});                                                             // 4018
CMsg PushByte(uint8_t value, Break brk = {});                                               // 7522
CMsg Bag(const std::vector<BagItem>& items, Break brk = {});                                // 7001
CMsg FamilyInfo(const Family& f, int32_t result = 0, Break brk = {});                       // 7505
// 7509: kind 1 members, 0 applicants.
CMsg MemberList(uint8_t kind, bool clear, const std::vector<FamilyRow>& rows, Break brk = {});
// Generated member and applicant rows up to the counts (WorldFamily.cpp).
void FillFamilyRows(Family& family, uint32_t members, uint32_t applicants);
CMsg FriendNotice(const std::string& name, Break brk = {});                               // 2047
CMsg MailList(const std::vector<Mail>& mails, Break brk = {});                            // 6001
CMsg ChannelList(const std::vector<Channel>& channels, uint8_t flag = 1, Break brk = {}); // 1003
CMsg Bulletin(const std::string& text, Break brk = {});                                   // 2016

} // namespace world
