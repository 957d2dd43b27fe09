/*
 * Builds a player's card and a room's card from the world's data and answers the requests that
 * read or change them. A name is looked up first among the profile lines and then among the user
 * lines, while the looks are searched for separately in the rooms' seats and join events. Saved
 * details and merged puzzles are written back into the profile line of the live player, so the
 * next card is built from the changed line. The radar also asks the open connections and the
 * parked records, which know players that have no profile line.
 */
#include "tools/loopback/WorldProfile.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldWire.h"

namespace world {

namespace {

// Fills item fields that have nothing to show: the four parts and eleven worn items of a card
// without looks, and three fields of the pet block.
constexpr int32_t kProfileNoItem = 2147483647;

} // namespace

// The fields go out untagged, so their order and widths are the format: adding or moving one
// shifts everything behind it. Two blocks vary in presence, the personal details and the pet.
CMsg ProfileInfo(const Profile& p, bool ownBlock, Break brk, const RoomPlayer* looks) {
    Wire w(2038, brk);
    w.I32(0).Str(p.name).U8(p.sex).Str(p.partner).U8(p.couple);
    w.I32(p.level).I32(p.experience).I32(0).I32(0).I32(p.charm).I32(p.mvp).U8(p.device);
    for (int32_t v : {p.wins, p.others, p.losses, p.perfect, p.good, p.bad, p.miss}) {
        w.I32(v);
    }
    // Without looks the card falls back to body size 2 and skin tone 0.
    w.U8(looks != nullptr ? looks->bodySize : 2).U8(looks != nullptr ? looks->skinTone : 0);
    w.I32(p.background).I32(p.danPoints).I32(p.danGrade).I32(p.weekly);
    w.U16(p.medals);
    for (int i = 0; i < 4; ++i) {
        w.U32(looks != nullptr ? looks->parts[i] : static_cast<uint32_t>(kProfileNoItem));
    }
    for (int i = 0; i < 11; ++i) {
        w.U32(looks != nullptr ? looks->equipped[i] : static_cast<uint32_t>(kProfileNoItem));
    }
    // An empty family name turns the fields around it to their no-family values, 65535 and 255
    // here and 0 after the contribution; with a name all three are 1.
    w.Str(p.family).U16(p.family.empty() ? 65535 : 1).U8(p.family.empty() ? 255 : 1);
    w.I32(p.contribution).U8(p.family.empty() ? 0 : 1).Str("");
    w.U8(p.refuseBills).U8(p.refuseInvites).U8(p.open);
    // The open switch is sent just above, yet the own card has the details even when it is 0, so a
    // reader has to know whose card it asked for to find the fields that follow.
    if (p.open != 0 || ownBlock) {
        w.U8(p.age).Str(p.city).Str(p.qq).Str(p.constellation);
    }
    w.I32(0);
    for (uint16_t m : p.puzzles) {
        w.U16(m);
    }
    w.I32(0).I16(p.luck).I32(0);
    // A negative kind means no pet: a single 0 ends the message. Otherwise a 1 announces the pet
    // block.
    if (p.petKind < 0) {
        return w.U8(0).Done();
    }
    w.U8(1).I32(1).Str(p.petName).I32(p.petKind).I32(0).Str("").U8(1).U8(1).U32(0);
    w.I16(50).I16(50).I16(10).I32(kProfileNoItem).I32(kProfileNoItem).I32(kProfileNoItem).U8(0);
    return w.Done();
}

CMsg ProfileMissing(int32_t result) {
    Wire w(2038);
    w.I32(result);
    return w.Done();
}

// The looks are the first match in room order, each room's seats before its join events; later
// matches do not replace it. They point into the world and are used only within this call.
CMsg ProfileOf(const World& w, const std::string& name) {
    const RoomPlayer* looks = nullptr;
    for (const Room& r : w.rooms) {
        for (const Seat& s : r.seats) {
            looks = looks == nullptr && s.player.name == name ? &s.player : looks;
        }
        for (const Event& e : r.events) {
            const bool joins = e.kind == Event::Join && e.player.name == name;
            looks = looks == nullptr && joins ? &e.player : looks;
        }
    }
    // The own player is whoever is live in the world's fields at this moment, so the requester's
    // record has to be swapped in first.
    const bool own = name == w.player.name;
    for (const Profile& p : w.profiles) {
        if (p.name == name) {
            return ProfileInfo(p, own, {}, looks);
        }
    }
    for (const User& u : w.users) {
        if (u.name == name) {
            // Only the four fields a user line can supply are set; the rest keep the defaults of a
            // fresh Profile.
            Profile plain;
            plain.name = u.name;
            plain.sex = u.sex;
            plain.level = u.level;
            plain.device = u.listed;
            return ProfileInfo(plain, own, {}, looks);
        }
    }
    return ProfileMissing();
}

} // namespace world

using namespace world;

namespace {

// The room card's answer of one room.
CMsg RoomCard(const LiveRoom& room) {
    const RoomHeader& h = room.Header();
    Wire w(2085);
    // The count is sent ahead of the entries, so this loop and the one that writes them must use
    // the same test, state 1 in places 0 to 5.
    uint8_t players = 0;
    for (uint8_t p = 0; p < 6; ++p) {
        players = static_cast<uint8_t>(players + (room.At(p).state == 1 ? 1 : 0));
    }
    w.Str(h.name).U8(h.status).U8(h.mode).U8(h.subMode).U8(players).U8(h.capacity).U8(0).U8(4);
    // Just the low 24 bits of the song word are sent: 0x05001234 goes out as 0x001234. The level
    // follows in a byte of its own.
    w.U32(h.song & 0xFFFFFF).U8(h.songLevel).U8(h.filter);
    for (uint8_t p = 0; p < 6; ++p) {
        const PlaceEntry& e = room.At(p);
        if (e.state == 1) {
            w.U8(e.player.sex).Str(e.player.name).U32(e.player.level);
        }
    }
    return w.Done();
}

} // namespace

void CLoopbackWorld::AttachProfile(CLoopbackServer& server) {
    using Replies = std::vector<CMsg>;
    server.SetReply(2037, [this](ConnId, CMsg& request) {
        std::string name;
        request >> name;
        return Replies{ProfileOf(m_world, name)};
    });
    // No reply is sent; the change shows in the next 2038. The texts are cut by bytes, not
    // characters, so 12 bytes hold six two-byte GBK characters. A player without a profile line
    // has nothing to save into.
    server.SetReply(2043, [this](ConnId, CMsg& request) {
        uint8_t bills = 0, invites = 0, open = 0, age = 0;
        std::string city, qq, constellation;
        request >> bills >> invites >> open >> age >> city >> qq >> constellation;
        for (Profile& p : m_world.profiles) {
            if (p.name == m_world.player.name) {
                p.refuseBills = bills;
                p.refuseInvites = invites;
                p.open = open;
                p.age = age;
                p.city = city.substr(0, 12);
                p.qq = qq.substr(0, 12);
                p.constellation = constellation.substr(0, 6);
            }
        }
        return Replies{};
    });
    // The super radar: a channel user or a player online is found on the first server's
    // first channel; a profile or a player's record not online is offline (1); a searcher
    // without a radar is answered 3.
    server.SetReply(2050, [this](ConnId, CMsg& request) {
        std::string name;
        request >> name;
        // Each answer begins with the name asked for, so it is written before the first test can
        // return.
        Wire w(2051);
        w.Str(name);
        if (m_world.player.radar == 0) {
            w.I32(3);
            return Replies{w.Done()};
        }
        const bool user = std::any_of(m_world.users.begin(), m_world.users.end(),
                                      [&](const User& u) { return u.name == name; });
        if (user || ConnOf(name) != 0) {
            w.I32(0).I32(0).U32(0);
            return Replies{w.Done()};
        }
        bool known = std::any_of(m_world.profiles.begin(), m_world.profiles.end(),
                                 [&](const Profile& p) { return p.name == name; });
        // Starting at -1 takes in the parked first player as well as the numbered records, and
        // PlayerOf finds the live one in the world's own fields.
        for (int record = -1; record < static_cast<int>(m_world.records.size()); ++record) {
            known = known || PlayerOf(record).name == name;
        }
        w.I32(known ? 1 : 2);
        return Replies{w.Done()};
    });
    // A puzzle merge: a complete puzzle of the own profile is cleared (0), else 1.
    server.SetReply(3502, [this](ConnId, CMsg& request) {
        uint8_t puzzle = 0;
        request >> puzzle;
        int32_t result = 1;
        for (Profile& p : m_world.profiles) {
            // The range test keeps the index inside the eight puzzles; a higher number falls
            // through to result 1.
            if (p.name != m_world.player.name || puzzle >= 8) {
                continue;
            }
            // One bit stands for each piece: puzzles 0 to 6 are whole with six bits set, puzzle 7
            // with twelve. For puzzle 2, 0x3f merges and is cleared to 0, while 0x1f lacks a bit
            // and stays as it is.
            const uint16_t whole = puzzle < 7 ? 0x3f : 0xfff;
            if ((p.puzzles[puzzle] & whole) == whole) {
                p.puzzles[puzzle] = 0;
                result = 0;
            }
        }
        if (result == 0) { // the merged picture waits in the mailbox
            Mail merged;
            for (const Mail& m : m_world.mails) {
                // The new mail gets an id one above the highest in the box, so ids 3 and 7 give 8;
                // an empty box leaves the default id.
                merged.id = std::max(merged.id, m.id + 1);
            }
            merged.from = "System";
            merged.title = "Puzzle " + std::to_string(puzzle + 1);
            merged.text = "merged";
            merged.body = "The pieces are whole.";
            m_world.mails.push_back(merged);
        }
        Wire w(3503);
        w.I32(result);
        return Replies{w.Done()};
    });
    server.SetReply(2084, [this](ConnId, CMsg& request) {
        int32_t number = 0;
        request >> number;
        // A number that no live room has is left without an answer.
        for (const LiveRoom& r : m_rooms) {
            if (static_cast<int32_t>(r.Header().number) == number) {
                return Replies{RoomCard(r)};
            }
        }
        return Replies{};
    });
}
