/*
 * Builds the channel lobby's messages and supplies the loopback world's side of the lobby. The
 * builders write fields in a fixed order, and the functions after them fill those messages from
 * the world's rooms, users and settings. AttachLobby registers the request handlers, which answer
 * the sender directly or pass a line to the sessions through ToChannel. TickLobby adds timed
 * pushes, using counters and flags kept in the session. Every client plays the same world player,
 * so chat lines sent by any of them carry that player's name.
 */
#include "tools/loopback/WorldLobby.h"

#include <fstream>
#include <iterator>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldProfile.h"

namespace world {

namespace {

// One row layout serves 2003, 2006 and 2020, so a change here alters all three. The short form,
// used by 2020, leaves out the final byte.
void PutLobbyRoom(Wire& w, const LobbyRoom& r, bool shortForm) {
    w.U32(r.number).U8(r.status).Str(r.name).U8(r.badge).U32(r.priority).U8(r.password);
    w.U8(r.device).U8(r.mode).U8(r.subMode).U8(r.players).U8(r.males).U8(r.capacity);
    w.U32(r.kept).U8(r.songLevel).U8(0).U8(0);
    if (!shortForm) {
        w.U8(0);
    }
}

} // namespace

CMsg LobbyRooms(const std::vector<LobbyRoom>& rooms, bool last, Break brk) {
    Wire w(2003, brk);
    // The flag after the count is 1 while another list follows and 0 on the last one.
    w.Count(static_cast<uint32_t>(rooms.size())).U8(last ? 0 : 1);
    for (const LobbyRoom& r : rooms) {
        PutLobbyRoom(w, r, false);
    }
    return w.Done();
}

CMsg LobbyRoomUpdate(const LobbyRoom& room, Break brk) {
    Wire w(2006, brk);
    PutLobbyRoom(w, room, false);
    return w.Done();
}

CMsg LobbyRoomChange(const LobbyRoom& room, Break brk) {
    Wire w(2020, brk);
    PutLobbyRoom(w, room, true);
    return w.Done();
}

CMsg LobbyRoomRemove(uint32_t number, Break brk) {
    Wire w(2007, brk);
    w.U32(number);
    return w.Done();
}

// Carries the three numbers that change when somebody enters or leaves, without resending the
// whole row.
CMsg LobbyRoomCount(uint32_t number, uint8_t players, uint8_t males, uint8_t capacity,
                    Break brk) {
    Wire w(2009, brk);
    w.U32(number).U8(players).U8(males).U8(capacity);
    return w.Done();
}

// The fixed 1 precedes the reason code, so the code is the second value of the message.
CMsg JoinRefused(int32_t code, Break brk) {
    Wire w(3003, brk);
    w.I32(1).I32(code);
    return w.Done();
}

CMsg ChannelChat(const std::string& sender, const std::string& text, Break brk) {
    Wire w(2013, brk);
    w.Name(sender).Str(text).U8(0);
    return w.Done();
}

CMsg WhisperReply(int32_t result, const std::string& name, const std::string& text, uint8_t kind,
                  Break brk) {
    Wire w(2018, brk);
    w.I32(result).Name(name).Str(text).U8(kind);
    return w.Done();
}

CMsg WhisperPush(const std::string& sender, const std::string& text, Break brk) {
    Wire w(2019, brk);
    w.Name(sender).Str(text);
    return w.Done();
}

CMsg SpeakerLine(bool big, int32_t result, const std::string& sender, uint32_t colourItem,
                 const std::string& text, Break brk) {
    Wire w(big ? 2053 : 2046, brk);
    w.I32(result).Name(sender).U32(colourItem).Str(text);
    return w.Done();
}

CMsg FamilyChat(const std::string& family, const std::string& sender, const std::string& text,
                Break brk) {
    Wire w(7530, brk);
    w.Str(family).Name(sender).Str(text);
    return w.Done();
}

// The total is present just in the first part, so a reader must know which part it is at before it
// reads the byte count. That count covers this part alone, not the whole transfer.
CMsg ServerConfigPart(uint32_t kind, bool first, uint32_t total, const std::string& bytes,
                      Break brk) {
    Wire w(2072, brk);
    w.U32(kind);
    if (first) {
        w.U32(total);
    }
    w.Count(static_cast<uint32_t>(bytes.size()));
    for (char c : bytes) {
        // A plain char may be signed, and the cast keeps bytes from 0x80 upwards as the same 8
        // bits.
        w.U8(static_cast<uint8_t>(c));
    }
    return w.Done();
}

CMsg Prize(uint16_t id, int32_t value, Break brk) {
    Wire w(id, brk);
    w.I32(value);
    return w.Done();
}

CMsg UserStatus(const std::string& name, int32_t location, Break brk) {
    Wire w(2028, brk);
    w.Name(name).I32(location);
    return w.Done();
}

CMsg PlayerInfo(const std::string& name, uint8_t sex, const std::string& partner, uint32_t level,
                int32_t result, Break brk) {
    Wire w(2038, brk);
    w.I32(result);
    // A nonzero result ends the message here, and none of the record's fields follow.
    if (result != 0) {
        return w.Done();
    }
    w.Name(name).U8(sex).Str(partner).U8(0).U32(level);
    // Fields are identified by position alone, so these runs of zeros must keep their lengths or
    // everything after them shifts.
    for (int i = 0; i < 5; ++i) {
        w.U32(0);
    }
    w.U8(0);
    for (int i = 0; i < 7; ++i) {
        w.U32(0);
    }
    w.U8(2).U8(0);
    for (int i = 0; i < 4; ++i) {
        w.U32(0);
    }
    w.U16(0);
    for (int i = 0; i < 4 + 11; ++i) {
        w.U32(2147483647u);
    }
    return w.Done();
}

} // namespace world

// ---- The world's answers ----

using namespace world;

namespace {

// The room the timed 2007 removes: one that never reached this channel's list.
constexpr uint32_t kLobbyRoomClosedElsewhere = 199;

// The serverconfig.dat transfer in three parts.
std::vector<CMsg> ServerConfigParts(const std::string& bytes) {
    // The division rounds down and the last part takes the remainder: 10 bytes are split into 3, 3
    // and 4. With one or two bytes the first two parts are empty.
    const std::size_t third = bytes.size() / 3;
    return {ServerConfigPart(2, true, static_cast<uint32_t>(bytes.size()), bytes.substr(0, third)),
            ServerConfigPart(2, false, 0, bytes.substr(third, third)),
            ServerConfigPart(1, false, 0, bytes.substr(2 * third))};
}

// A file that can't be opened gives an empty string, which the 2071 handler treats like an empty
// file and leaves unanswered. Binary mode keeps line endings untouched, so the size matches the
// bytes sent.
std::string ReadWorldFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
              : std::string();
}

} // namespace

namespace world {

// Copies the header and counts the people from the room's places, so the row shows who is there at
// the moment of the call. The fields not set here keep their defaults.
LobbyRoom LobbyEntry(const LiveRoom& room) {
    const RoomHeader& h = room.Header();
    LobbyRoom e;
    e.number = h.number;
    e.status = h.status;
    e.name = h.name;
    e.badge = h.badge;
    e.priority = h.priority;
    // The list reveals that a password exists, not its text.
    e.password = h.password.empty() ? 0 : 1;
    e.device = h.device;
    e.mode = h.mode;
    e.subMode = h.subMode;
    e.songLevel = h.songLevel;
    e.capacity = h.capacity;
    // A new LobbyRoom starts with one player and one male, so both must be cleared before
    // counting.
    e.players = 0;
    e.males = 0;
    for (uint8_t p = 0; p < 6; ++p) {
        // Places in another state are skipped. Three places in state 1, two of them with sex 1,
        // give 3 players and 2 males.
        if (room.At(p).state == 1) {
            ++e.players;
            e.males = static_cast<uint8_t>(e.males + (room.At(p).player.sex == 1 ? 1 : 0));
        }
    }
    return e;
}

// Splits the rows over two messages: five rooms become 2 and 3. With no rooms both lists are
// empty, but the second still carries the closing flag.
std::vector<CMsg> LobbyLists(const std::vector<LobbyRoom>& rooms) {
    const auto half = static_cast<long>(rooms.size() / 2);
    return {LobbyRooms({rooms.begin(), rooms.begin() + half}, false),
            LobbyRooms({rooms.begin() + half, rooms.end()}, true)};
}

// The own player goes first, ahead of the world's users. With nobody else present, half is 0, so
// the first message is empty and the second holds the own player.
std::vector<CMsg> ChannelUsers(const World& w) {
    std::vector<User> users;
    User own;
    own.name = w.player.name;
    own.level = w.player.level;
    own.sex = w.player.sex;
    own.listed = w.player.listed;
    users.push_back(own);
    users.insert(users.end(), w.users.begin(), w.users.end());
    const auto half = static_cast<long>(users.size() / 2);
    return {UserList({users.begin(), users.begin() + half}, {}, false),
            UserList({users.begin() + half, users.end()})};
}

std::vector<CMsg> LobbyVisit(const World& w) {
    std::vector<CMsg> out{OwnInfo(w.player)};
    std::vector<LobbyRoom> rooms;
    for (const Room& r : w.rooms) {
        // These rows come from the world's room definitions through a temporary LiveRoom, whereas
        // the 2002 answer reads the running rooms in m_rooms.
        rooms.push_back(LobbyEntry(LiveRoom(r)));
    }
    for (std::vector<CMsg> part : {LobbyLists(rooms), ChannelUsers(w)}) {
        out.insert(out.end(), part.begin(), part.end());
    }
    out.push_back(NameList(2032, w.friends));
    out.push_back(Bag(w.bag));
    // A player with a partner shows the pair: the lobby asks for the partner's card.
    if (!w.player.partner.empty()) {
        out.push_back(ProfileOf(w, w.player.partner));
    }
    return out;
}

} // namespace world

// The order of the tests decides the code when several apply: a room with status 2 gives -4 even
// if the password is also wrong. The result 0 lets the player in.
int32_t CLoopbackWorld::JoinRefusal(const LiveRoom& room, const std::string& password) const {
    const RoomHeader& h = room.Header();
    if (h.status == 2) {
        return -4;
    }
    if (!h.password.empty() && password != h.password) {
        return -3;
    }
    // The capacity is checked separately from the free place: a room with capacity 4 and 4 players
    // is full although LobbyEntry counts over six places.
    if (room.FreePlace() >= 16 || LobbyEntry(room).players >= h.capacity) {
        return -2;
    }
    return 0;
}

// Sessions are not filtered by room, so a client inside a room gets the message too.
void CLoopbackWorld::ToChannel(const CMsg& msg, ConnId except) {
    for (const auto& [conn, s] : m_sessions) {
        if (conn != except) {
            m_server->Push(conn, msg);
        }
    }
}

// Room counts, update, change and removal; channel, small and big speaker, whisper and
// family lines.
constexpr uint32_t kLobbyPushKinds = 9;

void CLoopbackWorld::TickLobby(ConnId conn, Session& s, uint64_t now) {
    // The flag makes this prize come once per session, and a negative value switches it off.
    if (s.noticesStarted && !s.prizePushed && m_world.onlinePrize >= 0 &&
        now - s.channelAt >= m_world.onlinePrizeAfter) {
        s.prizePushed = true;
        m_server->Push(conn, Prize(2076, m_world.onlinePrize));
    }
    // The due time is counted from channelAt: with an interval of 1000 the first push is due at
    // 1000 and the second at 2000. One call sends at most one, so a late tick catches up over the
    // following calls. The check for empty rooms also protects the modulo below from dividing by
    // zero.
    const uint64_t every = m_world.lobbyPushEvery;
    if (every == 0 || !s.noticesStarted || s.room >= 0 || m_rooms.empty() ||
        now - s.channelAt < every * (uint64_t{s.lobbyPushes} + 1)) {
        return;
    }
    // A listed room as it is (its row stays where it was), in turn.
    const uint32_t n = s.lobbyPushes++;
    // The room changes after a full round of kinds. With two rooms, pushes 0-8 use the first, 9-17
    // the second, and 18 returns to the first.
    const LobbyRoom e = LobbyEntry(m_rooms[n / kLobbyPushKinds % m_rooms.size()]);
    const std::string who = m_world.chatUser.empty() ? std::string("Kai") : m_world.chatUser;
    // The text is written as GBK bytes, and the appended number makes successive lines distinct.
    const std::string line = "\xb4\xf3\xbc\xd2\xba\xc3 " + std::to_string(n); // 大家好
    // The cases and the default together must match kLobbyPushKinds: a new kind needs both a case
    // and a higher constant.
    switch (n % kLobbyPushKinds) {
    case 0:
        m_server->Push(conn, LobbyRoomCount(e.number, e.players, e.males, e.capacity));
        break;
    case 1:
        m_server->Push(conn, LobbyRoomUpdate(e));
        break;
    case 2:
        m_server->Push(conn, LobbyRoomChange(e));
        break;
    case 3:
        m_server->Push(conn, LobbyRoomRemove(kLobbyRoomClosedElsewhere));
        break;
    case 4:
        m_server->Push(conn, ChannelChat(who, line));
        break;
    case 5:
        m_server->Push(conn, SpeakerLine(false, 0, who, 100070, line));
        break;
    case 6:
        m_server->Push(conn, SpeakerLine(true, 0, who, 100071, line));
        break;
    case 7:
        // A whisper, as a friend's line also comes.
        m_server->Push(conn, WhisperPush(who, line));
        break;
    default:
        m_server->Push(conn, FamilyChat(m_world.player.familyName.empty()
                                            ? std::string("Moonstep")
                                            : m_world.player.familyName,
                                        who, line));
        break;
    }
}

void CLoopbackWorld::AttachLobby() {
    using Replies = std::vector<CMsg>;
    CLoopbackServer& server = *m_server;
    // A client that already has the current version gets no reply at all, and neither does one
    // when no file is set or the file yields no bytes.
    server.SetReply(2071, [this](ConnId, CMsg& request) {
        uint32_t version = 0;
        request >> version;
        if (m_world.serverConfigFile.empty() || version == m_world.serverConfigVersion) {
            return Replies{};
        }
        const std::string bytes = ReadWorldFile(m_world.serverConfigFile);
        return bytes.empty() ? Replies{} : ServerConfigParts(bytes);
    });
    server.SetReply(2073, [this](ConnId, CMsg&) {
        return m_world.levelPrize >= 0 ? Replies{Prize(2074, m_world.levelPrize)} : Replies{};
    });
    server.SetReply(2037, [this](ConnId, CMsg& request) {
        std::string name;
        request >> name;
        for (const User& u : m_world.users) {
            if (u.name == name) {
                return Replies{PlayerInfo(u.name, u.sex, "", static_cast<uint32_t>(u.level))};
            }
        }
        // An unknown name is answered with result 1, so the record after it is left out.
        return Replies{PlayerInfo(name, 0, "", 0, 1)};
    });
    // Rows are rebuilt for each request, so players who came or left since the last list are
    // counted correctly.
    server.SetReply(2002, [this](ConnId, CMsg&) {
        std::vector<LobbyRoom> rooms;
        for (const LiveRoom& r : m_rooms) {
            rooms.push_back(LobbyEntry(r));
        }
        return LobbyLists(rooms);
    });
    server.SetReply(2012, [this](ConnId, CMsg& request) {
        std::string text;
        request >> text;
        ToChannel(ChannelChat(m_world.player.name, text));
        return Replies{};
    });
    // The cases run from the most specific to the least: the own name, the chatting user, any
    // other listed user, and finally result 1 for a name nobody has.
    server.SetReply(2017, [this](ConnId conn, CMsg& request) {
        std::string target, text;
        uint8_t kind = 0;
        request >> target >> text >> kind;
        const std::string& me = m_world.player.name;
        if (target == me) {
            // Every client is the world's player: the others get it, the sender its echo.
            ToChannel(WhisperPush(me, text), conn);
            return Replies{WhisperReply(0, me, text, kind)};
        }
        // The test for an empty chatUser keeps an empty target from matching when no chatting user
        // is set.
        if (!m_world.chatUser.empty() && target == m_world.chatUser) {
            m_hold.Reach(Step::ChatAnswer);
            // The sender's echo comes before the answer, so the conversation reads in order.
            return Replies{WhisperReply(0, target, text, kind),
                           WhisperPush(m_world.chatUser, m_world.chatAnswer)};
        }
        // Any other listed user is in the channel but never answers.
        for (const world::User& u : m_world.users) {
            if (u.name == target) {
                return Replies{WhisperReply(0, target, text, kind)};
            }
        }
        return Replies{WhisperReply(1, target, text, kind)};
    });
    // Both speakers share one handler and differ by the captured id: 2045 leads to a small line
    // (2046), 2052 to a big one (2053).
    for (uint16_t id : {uint16_t{2045}, uint16_t{2052}}) {
        server.SetReply(id, [this, id](ConnId, CMsg& request) {
            uint32_t colour = 0;
            std::string text;
            request >> colour >> text;
            ToChannel(SpeakerLine(id == 2052, 0, m_world.player.name, colour, text));
            return Replies{};
        });
    }
    server.SetReply(7529, [this](ConnId, CMsg& request) {
        std::string family, text;
        request >> family >> text;
        // The family name is taken from the request as sent, not compared with the player's own.
        ToChannel(FamilyChat(family, m_world.player.name, text));
        return Replies{};
    });
}
