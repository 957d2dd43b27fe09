/*
 * Builds the lobby's and match lobby's messages on Wire, answers the client's requests about them,
 * and pushes the timed ones. AttachLobbyUsers hangs the answers on the server, and TickLobbyUsers,
 * called with the current time, does the pushes for one session. The two meet in the session:
 * request 2500 sets matchAt and clears matchSteps, and the tick then runs lock, leave and seat
 * from that moment. While matchAt is set or the session is in a room, the regular user pushes are
 * held back.
 */
#include "tools/loopback/WorldLobbyUsers.h"

#include <algorithm>
#include <chrono>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldLobby.h"

namespace world {

CMsg ChannelEnter(const std::string& name, int32_t level, uint8_t sex, uint8_t keyboard,
                  int32_t title, Break brk) {
    Wire w(2026, brk);
    w.Name(name).I32(level).U8(sex).U8(keyboard).I32(title);
    return w.Done();
}

CMsg ChannelLeave(const std::string& name, Break brk) {
    Wire w(2027, brk);
    w.Name(name);
    return w.Done();
}

CMsg Invite(const std::string& inviter, int32_t room, uint8_t password, Break brk) {
    Wire w(2058, brk);
    w.Name(inviter).I32(room).U8(password);
    return w.Done();
}

CMsg Proposal(uint32_t kind, const std::string& name, uint8_t ring, const std::string& vow,
              Break brk) {
    Wire w(6501, brk);
    w.U32(kind).Name(name).U8(ring).Str(vow);
    return w.Done();
}

CMsg ProposalResult(uint8_t answer, int32_t result, const std::string& name, Break brk) {
    Wire w(6505, brk);
    w.U8(answer).I32(result);
    // The name follows a result of 1 and nothing else, so the refusal ProposalResult(0, 0, name)
    // ends after the result although a name is passed in.
    if (result == 1) {
        w.Name(name);
    }
    return w.Done();
}

CMsg RingChange(uint32_t kind, uint8_t ring, Break brk) {
    Wire w(6507, brk);
    w.U32(kind).U8(ring);
    return w.Done();
}

CMsg RingChangeResult(uint8_t answer, int32_t result, uint8_t ring, Break brk) {
    Wire w(6511, brk);
    w.U8(answer).I32(result);
    if (result == 1) {
        w.U8(ring);
    }
    return w.Done();
}

CMsg PetOuting(int32_t code, int32_t result, Break brk) {
    Wire w(11013, brk);
    w.I32(result);
    if (result == 0) {
        // The word after the result tells the two forms of 11013 apart: 0 here for an outing, 1 in
        // PetExploration.
        w.I32(0).I32(code);
    }
    return w.Done();
}

CMsg PetExploration(const std::vector<uint32_t>& items, int32_t points, Break brk) {
    Wire w(11013, brk);
    w.I32(0).I32(1).Count(static_cast<uint32_t>(items.size()));
    for (uint32_t id : items) {
        w.U32(id);
    }
    w.I32(points);
    return w.Done();
}

CMsg PetItems(const std::vector<BagItem>& items, Break brk) {
    Wire w(11015, brk);
    w.Count(static_cast<uint32_t>(items.size()));
    for (const BagItem& i : items) {
        w.U16(i.slot).U32(i.id).U16(i.count).U8(i.lastByte).Str(i.text).U8(i.byteBefore);
        w.Str(i.note).U16(i.value);
    }
    return w.Done();
}

CMsg PetStatusMsg(uint8_t level, uint32_t value, int16_t satiety, int16_t mood, int16_t third,
                  Break brk) {
    Wire w(11019, brk);
    w.U8(level).U32(value).I16(satiety).I16(mood).I16(third);
    return w.Done();
}

CMsg MatchTime(uint32_t endTime, Break brk) {
    Wire w(2501, brk);
    w.U32(endTime);
    return w.Done();
}

CMsg MatchBonus(uint32_t bonus, Break brk) {
    Wire w(2510, brk);
    w.U32(bonus);
    return w.Done();
}

CMsg LeaveLock(Break brk) {
    return Wire(2508, brk).Done();
}

CMsg MatchLeave(Break brk) {
    return Wire(1010, brk).Done();
}

CMsg StagePrizes(const std::vector<std::string>& texts, Break brk) {
    Wire w(4059, brk);
    // The reader gets no count, so five entries go out whatever the list holds. Texts {"a", ""}
    // give 0 "a" 1 1 1 1; a sixth text is ignored.
    for (std::size_t i = 0; i < 5; ++i) {
        const bool given = i < texts.size() && !texts[i].empty();
        w.I32(given ? 0 : 1);
        if (given) {
            w.Str(texts[i]);
        }
    }
    return w.Done();
}

} // namespace world

// ---- The world's replies and pushes ----

namespace {

// The clock 2030 reports: the match's end is told in it.
uint32_t MatchServerMs() {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the value wraps about every 49.7 days.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Returns the first pet whose carried is exactly 1, or null when there is none. The pointer leads
// into the player's own list, so use it before that list changes.
const world::Pet* CarriedPet(const world::World& w) {
    for (const world::Pet& p : w.player.pets) {
        if (p.carried == 1) {
            return &p;
        }
    }
    return nullptr;
}

// Bits of Session::matchSteps. Each marks a step as done so that later ticks do not repeat it; the
// next 2500 clears them all.
constexpr uint8_t kMatchLocked = 1;
constexpr uint8_t kMatchUnlocked = 2;
constexpr uint8_t kMatchSeated = 4;

} // namespace

using namespace world;

void CLoopbackWorld::AttachLobbyUsers() {
    using Replies = std::vector<CMsg>;
    CLoopbackServer& server = *m_server;
    // A proposer online hears the answer (and both are wed on a yes); else the answer
    // comes back to its sender as the other's result.
    server.SetReply(6504, [this](ConnId conn, CMsg& request) {
        uint8_t accept = 0, ring = 0;
        std::string name;
        request >> accept >> name >> ring;
        // A cut request is dropped before anything in the world is changed.
        if (request.IsShort()) {
            return Replies{};
        }
        const ConnId proposer = ConnOf(name);
        // A connection of 0 means nobody by that name is online. Answering oneself takes the same
        // way, and neither case changes a couple record.
        if (proposer == 0 || proposer == conn) {
            return Replies{ProposalResult(accept, 1, name)};
        }
        const std::string own = m_world.player.name;
        if (accept == 1) {
            m_world.player.coupleLevel = ring;
            m_world.player.partner = name;
            // Both records are written together: the answering player gets the proposer's name and
            // the proposer gets own, with the same ring on each side.
            OwnPlayer& other = PlayerOf(RecordOf(Get(proposer).account));
            other.coupleLevel = ring;
            other.partner = own;
        }
        // The proposer gets result 1 for a yes and a no, so the name arrives either way and the
        // answer byte tells which. On a no the two sides get {0, 1, own} and {0, 0}.
        m_server->Push(proposer, ProposalResult(accept, 1, own));
        return Replies{accept == 1 ? ProposalResult(1, 1, name) : ProposalResult(0, 0, name)};
    });
    // The spouse online who asked hears the answer (and both rings change on a yes); else
    // the answer comes back to its sender.
    server.SetReply(6510, [this](ConnId conn, CMsg& request) {
        uint8_t accept = 0, ring = 0;
        request >> accept >> ring;
        if (request.IsShort()) {
            return Replies{};
        }
        // The request carries no name, so the asker is found through the stored partner.
        const ConnId asker = ConnOf(m_world.player.partner);
        if (asker == 0 || asker == conn) {
            return Replies{RingChangeResult(accept, 1, ring)};
        }
        if (accept == 1) {
            m_world.player.coupleLevel = ring;
            PlayerOf(RecordOf(Get(asker).account)).coupleLevel = ring;
        }
        m_server->Push(asker, RingChangeResult(accept, 1, ring));
        return Replies{accept == 1 ? RingChangeResult(1, 1, ring) : RingChangeResult(0, 0, ring)};
    });
    server.SetReply(11014, [this](ConnId, CMsg&) {
        // The pets' storage when the world has one, else the carried pet's worn items.
        std::vector<BagItem> items = m_world.petItems;
        if (!items.empty()) {
            return Replies{PetItems(items)};
        }
        if (const Pet* pet = CarriedPet(m_world)) {
            for (int k = 0; k < 3; ++k) {
                if (pet->items[k] != kNoItem) {
                    BagItem item;
                    // The item's slot comes from extra at the same index, so items and extra must
                    // stay in step.
                    item.slot = static_cast<uint16_t>(pet->extra[k]);
                    item.id = static_cast<uint32_t>(pet->items[k]);
                    items.push_back(item);
                }
            }
        }
        return Replies{PetItems(items)};
    });
    server.SetReply(11018, [this](ConnId, CMsg&) {
        const Pet* pet = CarriedPet(m_world);
        if (!pet) {
            return Replies{};
        }
        return Replies{PetStatusMsg(pet->level, static_cast<uint32_t>(pet->exp), pet->fullness,
                                    pet->mood, pet->action)};
    });
    server.SetReply(2500, [this](ConnId conn, CMsg&) {
        Session& s = Get(conn);
        // Starts the wait that TickLobbyUsers measures. When the session already sits in a match
        // room, the same field starts TickMatch's countdown instead. It is taken from m_clock,
        // while the end told to the client is on the steady clock.
        s.matchAt = m_clock();
        s.matchSteps = 0;
        return Replies{MatchTime(MatchServerMs() + m_world.match.endIn)};
    });
    server.SetReply(2509, [this](ConnId, CMsg&) { return Replies{MatchBonus(m_world.match.bonus)}; });
    server.SetReply(4058, [this](ConnId, CMsg&) { return Replies{StagePrizes(m_world.match.prizes)}; });
}

void CLoopbackWorld::TickLobbyUsers(ConnId conn, Session& s, uint64_t now) {
    if (s.companion) {
        return; // the desktop companion is in no lobby
    }
    const MatchScript& m = m_world.match;
    // Once the session is in a room, matchAt is no longer the lobby's to read. A delay of 0 below
    // switches its step off.
    if (s.matchAt != 0 && s.room < 0) {
        const uint64_t since = now - s.matchAt;
        if (m.lockAfter != 0 && since >= m.lockAfter && !(s.matchSteps & kMatchLocked)) {
            s.matchSteps |= kMatchLocked;
            const bool held = m_hold.Reach(Step::LeaveLock);
            m_server->Push(conn, LeaveLock());
            if (held) {
                return; // the seat, however late, waits for the release
            }
        }
        // Lock and leave can both fall due in one tick and then go out in that order. If the seat
        // is due as well, the leave wins, since it clears matchAt and returns.
        if (m.unlockAfter != 0 && since >= m.unlockAfter && !(s.matchSteps & kMatchUnlocked)) {
            s.matchSteps |= kMatchUnlocked;
            s.matchAt = 0; // the player leaves the match lobby
            m_server->Push(conn, MatchLeave());
            return;
        }
        if (m.seatAfter != 0 && since >= m.seatAfter && !(s.matchSteps & kMatchSeated)) {
            // The server seats the player in a room of its own making.
            s.matchSteps |= kMatchSeated;
            // Cleared before seating so that TickMatch does not count the lobby's wait as the
            // room's countdown; the room's own 2500 sets it again.
            s.matchAt = 0;
            if (SeatInMatchRoom(conn, s, now)) {
                return;
            }
            Room room;
            room.header.name = "Match";
            // The new number is one above the highest in use: rooms 3 and 7 give 8, no rooms give
            // 1.
            room.header.number = 1;
            for (const LiveRoom& r : m_rooms) {
                room.header.number = std::max(room.header.number, r.Header().number + 1);
            }
            m_rooms.emplace_back(room);
            // m_scripts runs parallel to m_rooms, so a room added to one needs an entry in the
            // other.
            m_scripts.push_back(-1);
            CMsg others;
            m_rooms.back().Enter(0, OwnRoomPlayer(m_world), others);
            // The session keeps the index into m_rooms, not the room number shown to clients.
            s.room = static_cast<int>(m_rooms.size()) - 1;
            s.place = 0;
            s.enteredAt = now;
            const uint32_t values[3] = {0, 0, 0};
            m_server->Push(conn, CreateRoomReply(room.header, 0, 0, 1, 1, values));
            return;
        }
    }
    // Push n falls due at channelAt + every * (n + 1): with 1000 that is 1000, 2000, 3000 after
    // entering. A late tick sends one push, and the following ticks catch up.
    const uint64_t every = m_world.userPushEvery;
    if (every == 0 || !s.noticesStarted || s.room >= 0 || s.matchAt != 0 ||
        now - s.channelAt < every * (uint64_t{s.userPushes} + 1)) {
        return;
    }
    const uint32_t n = s.userPushes++;
    const uint32_t turns = m_world.userPushBoxes ? 7 : 3;
    // Each visitor stays for one full round of turns. With 3 turns, pushes 0, 1 and 2 are Guest0
    // entering, changing status and leaving, and push 3 brings Guest1. The boxes from case 3 on
    // come up with 7 turns.
    const uint32_t k = n / turns;
    const std::string visitor = "Guest" + std::to_string(k % 100);
    switch (n % turns) {
    case 0:
        m_server->Push(conn, ChannelEnter(visitor, static_cast<int32_t>(10 + k % 20),
                                          static_cast<uint8_t>(k % 2), static_cast<uint8_t>(k % 2),
                                          kNoItem));
        break;
    case 1:
        m_hold.Reach(Step::UserStatus);
        m_server->Push(conn, UserStatus(visitor, 100));
        break;
    case 2:
        m_server->Push(conn, ChannelLeave(visitor));
        break;
    case 3:
        m_server->Push(conn, Invite(visitor, 100, 0));
        break;
    case 4:
        m_hold.Reach(Step::Proposal);
        // A player who already has a partner is proposed to by that partner, otherwise by the
        // current visitor.
        m_server->Push(conn, Proposal(1, m_world.player.partner.empty() ? visitor
                                                                        : m_world.player.partner,
                                      5, "\xd3\xc0\xd4\xb6")); // 永远
        break;
    case 5:
        m_server->Push(conn, RingChange(1, 6));
        break;
    default:
        // Walks through the codes 0 to 7, one for each visitor, then starts over.
        m_server->Push(conn, PetOuting(static_cast<int32_t>(k % 8)));
        break;
    }
}
