/*
 * Encodes the messages of a room, plays a scripted visit to one, and answers what clients do while
 * they wait there. The handlers find the room through the session, change its place entries and
 * send the result to the room, while refusals go back to the requester alone. The three ways to
 * start a song share one check of readiness, teams and devices, and set up the scores before the
 * room hears of the start. Chart headers are loaded once into three slots, and the start answers
 * take their blocks from these.
 */
#include "tools/loopback/WorldRoom.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/text/Gbk.h"
#include "tools/loopback/LoopbackWorld.h"

namespace world {

namespace {

// Sends the float's bit pattern unchanged as a 32-bit word, so 1.0 goes out as 0x3F800000; a plain
// conversion would send 1.
Wire& F32(Wire& w, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return w.U32(bits);
}

// Writes exactly size bytes whatever it is given: missing ones become 0 and surplus ones are left
// out, so the fields behind the block keep their offsets.
Wire& Block(Wire& w, const std::vector<uint8_t>& bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        w.U8(i < bytes.size() ? bytes[i] : 0);
    }
    return w;
}

constexpr std::size_t kHeaderSize = 84;

} // namespace

CMsg RoomChat(const std::string& sender, const std::string& text, Break brk) {
    Wire w(3012, brk);
    w.Name(sender).Str(text);
    return w.Done();
}

CMsg PlaceGesture(uint8_t place, uint8_t gesture, Break brk) {
    Wire w(3036, brk);
    w.Place(place).U8(gesture);
    return w.Done();
}

// The remaining count and the gesture belong to a success; any other result goes out alone.
CMsg GestureReply(int32_t result, int32_t remaining, uint8_t gesture, Break brk) {
    Wire w(3035, brk);
    w.I32(result);
    if (result == 0) {
        w.I16(0).Count(static_cast<uint32_t>(remaining)).U8(gesture);
    }
    return w.Done();
}

CMsg PlaceWalk(uint8_t place, uint8_t direction, uint8_t action, float x, float y, float z,
               Break brk) {
    Wire w(4034, brk);
    w.Place(place).U8(direction).U8(action);
    F32(w, x);
    F32(w, y);
    F32(w, z);
    return w.Done();
}

CMsg PlaceLooks(uint8_t place, const RoomPlayer& p, Break brk) {
    Wire w(3024, brk);
    w.Place(place).U8(p.skinTone).U8(p.bodySize).U32(static_cast<uint32_t>(kNoItem)).U32(p.function14);
    for (uint32_t item : p.equipped) {
        w.U32(item);
    }
    return w.Done();
}

CMsg Tip(const std::string& text, Break brk) {
    Wire w(2049, brk);
    w.Str(text);
    return w.Done();
}

// The id is a parameter because 4011 and 4038 share this form. A failure has no blocks, and withB
// decides whether a second header follows the first.
CMsg StartAnswer(uint16_t id, int32_t result, const std::vector<uint8_t>& a,
                 const std::vector<uint8_t>& b, bool withB, Break brk) {
    Wire w(id, brk);
    w.I32(result);
    if (result == 0) {
        Block(w, a, kHeaderSize);
        if (withB) {
            Block(w, b, kHeaderSize);
        }
    }
    return w.Done();
}

// The header count goes first, since the number of blocks varies; the five words and the six
// places behind them are fixed in number.
CMsg BattleAnswer(int32_t result, const std::vector<std::vector<uint8_t>>& headers,
                  const uint32_t (&words)[5], const uint8_t (&order)[6], uint8_t difficulty,
                  Break brk) {
    Wire w(4013, brk);
    w.I32(result);
    if (result == 0) {
        w.Count(static_cast<uint32_t>(headers.size()));
        for (const std::vector<uint8_t>& h : headers) {
            Block(w, h, kHeaderSize);
        }
        for (uint32_t word : words) {
            w.U32(word);
        }
        for (uint8_t o : order) {
            w.Place(o);
        }
        w.U8(difficulty);
    }
    return w.Done();
}

// Plays the room's events on a LiveRoom built for this call and returns each message with the time
// it is due. An unknown room or one without a free place gives an empty list.
std::vector<VisitMessage> RoomVisit(const World& w, uint32_t number, bool settled) {
    std::vector<VisitMessage> out;
    const Room* room = w.FindRoom(number);
    if (room == nullptr) {
        return out;
    }
    LiveRoom live(*room);
    const uint8_t place = live.FreePlace();
    if (place >= 16) {
        return out;
    }
    // Enter also fills a message for the players already there; a visit shows the newcomer's side,
    // so it is not used.
    CMsg others;
    out.push_back({0, live.Enter(place, OwnRoomPlayer(w), others)});
    uint32_t last = 0;
    for (const Event& e : room->events) {
        CMsg msg;
        if (e.kind == Event::Refresh) {
            out.push_back({e.after, live.Refresh(place)});
        } else if (live.Apply(e, msg)) {
            out.push_back({e.after, msg});
        }
        // The latest time counts even for an event that gave no message. Events at 500, 2000 and
        // 1500 leave 2000, which puts the settled refresh behind all of them.
        last = std::max(last, e.after);
    }
    if (settled) {
        out.push_back({last, live.Refresh(place)});
    }
    return out;
}

// Sub-mode 3 takes slot 1, sub-mode 4 slot 2 and all others slot 0, in the order LoadChartHeaders
// fills them. A slot that is not there gives an empty header.
std::vector<uint8_t> StartHeader(const World& w, uint8_t subMode) {
    const std::size_t which = subMode == 3 ? 1 : subMode == 4 ? 2 : 0;
    return which < w.chartHeaders.size() ? w.chartHeaders[which] : std::vector<uint8_t>{};
}

// Adds nothing at all, not even the tip, when room 100 cannot be visited.
void AppendSampleRoom(const World& w, std::vector<CMsg>& out) {
    const std::vector<VisitMessage> visit = RoomVisit(w, 100);
    if (visit.empty()) {
        return;
    }
    for (const VisitMessage& m : visit) {
        out.push_back(m.msg);
    }
    out.push_back(Tip(plat::Utf8ToGbk("提示")));
    const std::vector<uint8_t> header =
        w.chartHeaders.empty() ? std::vector<uint8_t>{} : w.chartHeaders.front();
    out.push_back(StartAnswer(4011, 0, header, header, true));
}

bool LoadChartHeaders(const std::string& dir, World& w, std::string& error) {
    // The keyboard chart's header: the sample's "K.gn" name, or an older ".vgn" one.
    const char* const suffixes[3] = {"K.gn.hdr", "m.newGn.hdr", "d.newGn.hdr"};
    // The three slots exist from here on, even if the directory cannot be read. A chart without a
    // file keeps an empty slot and is not an error; only a failed directory read returns false.
    w.chartHeaders.assign(3, {});
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        files.push_back(entry.path());
    }
    if (ec) {
        error = "cannot read " + dir;
        return false;
    }
    // Directory order is not fixed, so sorting makes the choice repeatable: the first fitting name
    // in path order wins.
    std::sort(files.begin(), files.end());
    for (int k = 0; k < 3; ++k) {
        for (const std::filesystem::path& f : files) {
            const std::string name = f.filename().string();
            auto endsWith = [&name](const std::string& suffix) {
                // The name must be longer than the suffix, which also keeps the subtraction from
                // wrapping below zero.
                return name.size() > suffix.size() &&
                       name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
            };
            // Slot 0 alone accepts the second ending, and it refuses names containing .newGn. So
            // song1K.gn.hdr or song1.vgn.hdr lands in slot 0, and song1m.newGn.hdr in slot 1.
            if ((endsWith(suffixes[k]) || (k == 0 && endsWith(".vgn.hdr"))) &&
                !(k == 0 && name.find(".newGn") != std::string::npos)) {
                std::ifstream in(f, std::ios::binary);
                w.chartHeaders[k].assign(std::istreambuf_iterator<char>(in), {});
                break;
            }
        }
    }
    return true;
}

// Updates the place entry and builds the matching message in one step, so the stored state and
// what clients are told agree. It returns false, with out untouched, when the place has no player
// or the event is of a kind not handled here.
bool ApplyScriptedAct(const Event& e, PlaceEntry& p, CMsg& out) {
    if (p.state != 1) {
        return false;
    }
    switch (e.kind) {
    case Event::Walk: {
        const float x = static_cast<float>(e.x), z = static_cast<float>(e.z);
        p.player.flagA = e.value;
        p.player.flagB = e.to;
        // The position is stored as the floats' raw bits, the same form the 4033 handler stores.
        std::memcpy(&p.player.values[0], &x, 4);
        std::memcpy(&p.player.values[2], &z, 4);
        out = PlaceWalk(e.place, e.value, e.to, x, 0, z);
        return true;
    }
    case Event::Chat:
        // The world's texts are GBK from the moment they are read.
        out = RoomChat(p.player.name, e.text);
        return true;
    case Event::Gesture:
        out = PlaceGesture(e.place, e.value);
        return true;
    case Event::Looks:
        // Only the body and the worn items are taken from the event; the player's name, team and
        // other fields stay.
        p.player.skinTone = e.player.skinTone;
        p.player.bodySize = e.player.bodySize;
        p.player.function14 = e.player.function14;
        std::memcpy(p.player.equipped, e.player.equipped, sizeof p.player.equipped);
        out = PlaceLooks(e.place, p.player);
        return true;
    default:
        return false;
    }
}

// Returns 0 when the song may start, 1 when a player other than the master is not ready, 2 for
// uneven teams and 3 for mixed devices. The tests run in that order, so an unready player hides a
// team fault. Only places 0 to 5 are looked at.
int32_t StartCheck(const PlaceEntry* places, uint8_t master, uint8_t mode) {
    int teams[4] = {};
    int devices[2] = {};
    for (uint8_t i = 0; i < 6; ++i) {
        const PlaceEntry& p = places[i];
        if (p.state != 1) {
            continue;
        }
        if (i != master && p.player.ready == 0) {
            return 1;
        }
        // A team number above 3 counts as no team, which keeps the index inside the array.
        ++teams[p.player.team < 4 ? p.player.team : 0];
        ++devices[p.player.listed != 0 ? 1 : 0];
    }
    const int a = teams[1], b = teams[2], c = teams[3];
    const bool teamed = a + b + c > 0;
    if (teamed && mode != 2) {
        // Two teams must both have two players or both have three: 2 and 2 passes, 2 and 1 gives
        // 2. Three teams of two pass as well, since one matching pair is enough. Players without a
        // team are not weighed, and mode 2 skips this test.
        const bool pairs = (a == 2 && b == 2) || (a == 2 && c == 2) || (b == 2 && c == 2);
        const bool threes = (a == 3 && b == 3) || (a == 3 && c == 3) || (b == 3 && c == 3);
        if (!pairs && !threes) {
            return 2;
        }
    }
    // Device kinds may mix freely while nobody has a team; this test holds in mode 2 as well.
    if (teamed && devices[0] > 0 && devices[1] > 0) {
        return 3;
    }
    return 0;
}

} // namespace world

using world::Event;
using world::LiveRoom;

void CLoopbackWorld::AttachRoom(CLoopbackServer& server) {
    using Replies = std::vector<CMsg>;
    server.SetReply(2048, [](ConnId, CMsg&) {
        return Replies{world::Tip(plat::Utf8ToGbk("按方向键可以在房间里走动"))};
    });
    server.SetReply(3034, [this](ConnId conn, CMsg& request) {
        uint8_t gesture = 0;
        request >> gesture;
        Session& s = Get(conn);
        if (s.room < 0) {
            return Replies{};
        }
        // The room gets the gesture under the sender's place, and the sender's connection is
        // handed along; the sender has its own answer, 3035, with a fixed 9 remaining.
        ToRoom(s.room, world::PlaceGesture(s.place, gesture), conn);
        return Replies{world::GestureReply(0, 9, gesture)};
    });
    server.SetReply(4033, [this](ConnId conn, CMsg& request) {
        uint8_t direction = 0, action = 0;
        uint32_t bits[3] = {};
        request >> direction >> action >> bits[0] >> bits[1] >> bits[2];
        Session& s = Get(conn);
        if (s.room >= 0 && s.place < 16) {
            LiveRoom& room = m_rooms[static_cast<std::size_t>(s.room)];
            world::PlaceEntry& p = room.At(s.place);
            p.player.flagA = direction;
            p.player.flagB = action;
            // The bits are kept as received and only a copy is read as floats, so the stored
            // position is exactly the one the client sent.
            std::memcpy(p.player.values, bits, sizeof bits);
            float xyz[3];
            std::memcpy(xyz, bits, sizeof xyz);
            ToRoom(s.room, world::PlaceWalk(s.place, direction, action, xyz[0], xyz[1], xyz[2]));
        }
        return Replies{};
    });
    server.SetReply(3008, [this](ConnId conn, CMsg& request) {
        // One byte from an avatar panel, four from a double click.
        uint8_t place = request.Body().empty() ? 255 : request.Body()[0];
        Session& s = Get(conn);
        if (s.room < 0 || place >= 16) {
            return Replies{};
        }
        LiveRoom& room = m_rooms[static_cast<std::size_t>(s.room)];
        world::PlaceEntry& p = room.At(place);
        uint8_t state = 0;
        if (p.state == 1) {
            // The own place and a player with the anti-kick mark cannot be removed; state 255
            // tells this to the requester alone and the room hears nothing.
            if (place == s.place || p.player.antiKick != 0) {
                return Replies{world::PlaceState(place, 255)};
            }
            state = 3;
            // A fresh entry wipes everything about the removed player, including the place number,
            // so that has to be written back.
            p = world::PlaceEntry{};
            p.place = place;
        } else {
            // For a place without a player the request is a switch: 2 goes to 0 and any other
            // state goes to 2.
            state = p.state == 2 ? 0 : 2;
            p.state = state;
        }
        ToRoom(s.room, world::PlaceState(place, state));
        return Replies{};
    });
    server.SetReply(3011, [this](ConnId conn, CMsg& request) {
        std::string text;
        request >> text;
        Session& s = Get(conn);
        if (s.room >= 0) {
            // The name is the live player's, which is the sender's because its record is swapped
            // in before the request is served.
            ToRoom(s.room, world::RoomChat(m_world.player.name, text));
        }
        return Replies{};
    });
    // Gives a copy, or an empty header when the slot does not exist, so callers need no test of
    // their own.
    auto header = [this](std::size_t i) {
        return i < m_world.chartHeaders.size() ? m_world.chartHeaders[i] : std::vector<uint8_t>{};
    };
    // A null return means the session is in no room and leaves the result as it was; callers must
    // test it first. Otherwise the result holds the check's code, and a room is returned even when
    // the start is refused.
    auto starts = [this](ConnId conn, int32_t* result) -> LiveRoom* {
        Session& s = Get(conn);
        if (s.room < 0) {
            return nullptr;
        }
        LiveRoom& room = m_rooms[static_cast<std::size_t>(s.room)];
        world::PlaceEntry places[16];
        for (uint8_t i = 0; i < 16; ++i) {
            places[i] = room.At(i);
        }
        *result = world::StartCheck(places, room.Header().master, room.Header().mode);
        return &room;
    };
    server.SetReply(4010, [this, starts](ConnId conn, CMsg&) {
        int32_t result = 0;
        LiveRoom* room = starts(conn, &result);
        if (room == nullptr) {
            return Replies{};
        }
        CMsg answer = RoomStartReply(Get(conn).room, result,
                                     world::StartHeader(m_world, room->Header().subMode));
        // A refusal goes to the requester alone, before any scores are touched. On success the
        // scores are set up first, so they are ready when the room receives the start.
        if (result != 0) {
            return Replies{answer};
        }
        StartScores(Get(conn).room);
        ToRoom(Get(conn).room, answer);
        return Replies{};
    });
    server.SetReply(4037, [this, header, starts](ConnId conn, CMsg&) {
        int32_t result = 0;
        if (starts(conn, &result) == nullptr) {
            return Replies{};
        }
        // The first chart header fills both blocks here whatever the sub-mode, unlike 4010, which
        // picks by it.
        CMsg answer = world::StartAnswer(4038, result, header(0), header(0), true);
        if (result != 0) {
            return Replies{answer};
        }
        StartScores(Get(conn).room);
        ToRoom(Get(conn).room, answer);
        return Replies{};
    });
    server.SetReply(4012, [this, header, starts](ConnId conn, CMsg& request) {
        int32_t result = 0;
        LiveRoom* room = starts(conn, &result);
        if (room == nullptr) {
            return Replies{};
        }
        uint32_t words[5] = {};
        for (uint32_t& w : words) {
            request >> w;
        }
        // Each occupied place is listed as its own number and the rest stay 255: players in 0 and
        // 2 give 0, 255, 2, 255, 255, 255.
        uint8_t order[6] = {255, 255, 255, 255, 255, 255};
        for (uint8_t i = 0; i < 6; ++i) {
            if (room->At(i).state == 1) {
                order[i] = i;
            }
        }
        std::vector<std::vector<uint8_t>> headers;
        for (uint32_t w : words) {
            // A word of 0xffffffff is an unused entry and gets no header. With three words in use
            // the answer has three headers, each a copy of the first chart's, and still all five
            // words as they were read.
            if (w != 0xffffffffu) {
                headers.push_back(header(0));
            }
        }
        CMsg answer = world::BattleAnswer(result, headers, words, order, room->Header().songLevel);
        if (result != 0) {
            return Replies{answer};
        }
        StartScores(Get(conn).room);
        ToRoom(Get(conn).room, answer);
        return Replies{};
    });
}
