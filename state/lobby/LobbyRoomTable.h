// The table of a channel's rooms as the room messages keep it (2003, 2006, 2020, 2007,
// 2009): read whole, entries out of range skipped with one warning, names through the
// owning state's filter. The channel lobby shows it; the match lobby only keeps it.
#pragma once

#include <cstdint>
#include <vector>

class CMsg;
class CWordFilter;

// One room as the lobby keeps it.
struct RoomEntry {
    int32_t number = 0;
    uint8_t status = 0; // 0 none, 1 waiting, 2 playing
    char name[25] = {};
    uint8_t password = 0;
    uint8_t mode = 0;
    uint8_t subMode = 0;
    uint8_t device = 0; // 0 dance mat
    uint8_t players = 0;
    uint8_t malePlayers = 0;
    uint8_t capacity = 0;
    uint32_t kept = 0;
    uint8_t songLevel = 0;
    uint8_t keptBytes[3] = {};
    uint8_t badge = 0; // 1 ring, 2 diamond, 6 master double
    uint32_t priority = 0;
};

class CLobbyRoomTable {
public:
    static constexpr int kRooms = 200;

    // rooms: kRooms entries, numbered, owned by the state's parts.
    CLobbyRoomTable(std::vector<RoomEntry>& rooms, CWordFilter& filter)
        : m_rooms(rooms), m_filter(filter) {}

    // Each false when the message was dropped or changes nothing.
    bool OnRoomList(CMsg& msg);   // 2003; Complete() after its last part
    bool OnRoomUpdate(CMsg& msg); // 2006, 2020
    // 2007: the number read (also one out of range, which removes nothing).
    bool OnRoomRemove(CMsg& msg, uint32_t* number);
    bool OnRoomCount(CMsg& msg); // 2009
    bool Complete() const { return m_complete; }

private:
    std::vector<RoomEntry>& m_rooms;
    CWordFilter& m_filter;
    bool m_complete = false;
};
