// The world's replies in item-battle, ShowTime and mirror rooms: the room's first tick map
// (4023 -> 4024 to the room), ShowTime starts (4046 -> 4047), items aimed (4048 -> 4049),
// items ended (4050 -> 4051) and hits (4052 -> 4053), each to the room, and the full-life
// item's count (4070 -> 4071, the bag's item 100876 one fewer).
#include <algorithm>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldModes.h"
#include "tools/loopback/WorldPlay.h"

namespace world {

namespace {

// The one bag item that request 4070 spends, looked up by this id in the live player's bag.
constexpr uint32_t kWorldFullLifeItem = 100876;
// Shared by the sender and the reader: TickMap writes exactly this many bytes and the 4023 handler
// reads exactly this many, so both have to change together.
constexpr std::size_t kWorldTickMapBytes = 120;

} // namespace

// Fits the map to its fixed size: a shorter vector is filled up with 0xFF and bytes past the 120th
// are dropped, so an empty one goes out as 120 times 0xFF.
CMsg TickMap(const std::vector<uint8_t>& bytes, Break brk) {
    Wire w(4024, brk);
    for (std::size_t i = 0; i < kWorldTickMapBytes; ++i) {
        w.U8(i < bytes.size() ? bytes[i] : 0xFF);
    }
    return w.Done();
}

// The leading zero is a result word, as in the other replies that open with I32; the place and the
// three step bytes follow it.
CMsg OtherShowTime(uint8_t place, uint8_t step, uint8_t steps, uint8_t level, Break brk) {
    return Wire(4047, brk).I32(0).Place(place).U8(step).U8(steps).U8(level).Done();
}

CMsg ItemAttack(uint8_t sender, uint8_t target, uint8_t item, uint8_t reflected, Break brk) {
    return Wire(4049, brk).Place(sender).U8(target).U8(item).U8(reflected).Done();
}

CMsg ItemEnd(uint8_t place, uint8_t item, Break brk) {
    return Wire(4051, brk).Place(place).U8(item).Done();
}

CMsg ItemHit(uint8_t sender, uint8_t target, uint8_t item, uint8_t flag, Break brk) {
    return Wire(4053, brk).Place(sender).U8(target).U8(item).U8(flag).Done();
}

CMsg FullLifeCount(uint32_t count, Break brk) {
    return Wire(4071, brk).U8(0).U32(count).Done();
}

// One message of each kind with fixed values, independent of any world. The map has 3 and 0 in its
// first two bytes and keeps 0xFF in the other 118.
void AppendSampleModes(std::vector<CMsg>& out) {
    std::vector<uint8_t> map(kWorldTickMapBytes, 0xFF);
    map[0] = 3;
    map[1] = 0;
    out.push_back(TickMap(map));
    const uint8_t poses[6] = {3, 255, 7, 255, 255, 255};
    out.push_back(TurnTable(poses, 3));
    out.push_back(OtherShowTime(1, 2, 2, 1));
    out.push_back(ItemAttack(1, 0, 5, 0));
    out.push_back(ItemAttack(2, 0, 4, 1));
    out.push_back(ItemAttack(0, 0, 14, 0));
    out.push_back(ItemEnd(1, 5));
    out.push_back(ItemHit(0, 1, 3, 0));
    out.push_back(FullLifeCount(2));
    out.push_back(TeamPlayerOut(2));
    out.push_back(TeamNextRound(20000));
    out.push_back(TeamCheer(1, 3));
    const float at[3] = {-30, 0, 20};
    out.push_back(TeamWalk(1, 2, 0, at));
}

} // namespace world

// Needs a valid index into the rooms, since only the script lookup is bounds-checked. A room past
// the end of the script list, or one whose entry is negative, has no world room behind it and
// starts with an empty grid. One chart header serves as both A and B.
CMsg CLoopbackWorld::RoomStartReply(int room, int32_t result, const std::vector<uint8_t>& header) {
    const world::RoomHeader& h = m_rooms[static_cast<std::size_t>(room)].Header();
    world::StartExtras extras;
    const int source = static_cast<std::size_t>(room) < m_scripts.size()
                           ? m_scripts[static_cast<std::size_t>(room)]
                           : -1;
    if (source >= 0) {
        extras.grid = m_world.rooms[static_cast<std::size_t>(source)].grid;
    }
    extras.petDance = h.petDance;
    return world::StartReply(result, header, header, h.mode, h.subMode, extras);
}

// The handlers for room messages send through ToRoom and return an empty list, so nothing is
// answered twice. The server pointer must be set before this runs.
void CLoopbackWorld::AttachPlayItems() {
    using namespace world;
    using Replies = std::vector<CMsg>;
    m_server->SetReply(4023, [this](ConnId conn, CMsg& request) {
        Session& s = Get(conn);
        std::vector<uint8_t> bytes(kWorldTickMapBytes);
        // All 120 bytes are read before the short test, because a request shows itself as short
        // only after the reads have run past its end.
        for (uint8_t& b : bytes) {
            request >> b;
        }
        if (s.room < 0 || request.IsShort()) {
            return Replies{};
        }
        // The room's first map is everybody's.
        RoundScript& script = m_roundScripts[s.room];
        // The flag makes the first map win: clients of one room may each send their own, and
        // passing on a second would leave the room with two. The room test above has to come
        // first, as the script is looked up by room number.
        if (!script.tickMapSent) {
            script.tickMapSent = true;
            ToRoom(s.room, TickMap(bytes));
        }
        return Replies{};
    });
    m_server->SetReply(4046, [this](ConnId conn, CMsg& request) {
        Session& s = Get(conn);
        uint8_t step = 0, steps = 0, level = 0;
        request >> step >> steps >> level;
        // The place comes from the session, as the request has no place of its own, and it has to
        // be one of the six dancers' places, 0 to 5.
        if (s.room >= 0 && s.place < 6 && !request.IsShort()) {
            ToRoom(s.room, OtherShowTime(s.place, step, steps, level));
        }
        return Replies{};
    });
    m_server->SetReply(4048, [this](ConnId conn, CMsg& request) {
        Session& s = Get(conn);
        uint8_t sender = 0, target = 0, item = 0, reflected = 0;
        request >> sender >> target >> item >> reflected;
        if (s.room >= 0 && !request.IsShort()) {
            ToRoom(s.room, ItemAttack(sender, target, item, reflected));
        }
        return Replies{};
    });
    m_server->SetReply(4050, [this](ConnId conn, CMsg& request) {
        Session& s = Get(conn);
        uint8_t place = 0, item = 0, percent = 0;
        // The percent is read although 4051 has no field for it; a request that lacks it counts as
        // short and is not passed on.
        request >> place >> item >> percent;
        if (s.room >= 0 && !request.IsShort()) {
            ToRoom(s.room, ItemEnd(place, item));
        }
        return Replies{};
    });
    m_server->SetReply(4052, [this](ConnId conn, CMsg& request) {
        Session& s = Get(conn);
        uint8_t sender = 0, target = 0, item = 0, extra = 0;
        request >> sender >> target >> item >> extra;
        if (s.room >= 0 && !request.IsShort()) {
            ToRoom(s.room, ItemHit(sender, target, item, extra));
        }
        return Replies{};
    });
    // Takes one from the first entry of the item that still has some and answers what that entry
    // has left: 3 becomes 2 and 2 is sent. A used-up entry stays in the bag with count 0 and is
    // passed over next time. With none left the answer is 0, the same as after spending the last
    // one.
    m_server->SetReply(4070, [this](ConnId, CMsg&) {
        uint32_t count = 0;
        for (BagItem& item : m_world.bag) {
            if (item.id == kWorldFullLifeItem && item.count > 0) {
                --item.count;
                count = item.count;
                break;
            }
        }
        return Replies{FullLifeCount(count)};
    });
}
