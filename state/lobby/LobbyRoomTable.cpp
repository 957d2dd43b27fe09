/*
 * Turns room messages into entries of a table indexed by room number. Each handler reads the whole
 * body through CLobbyReader and touches the table only after Finish accepts it, so a short message
 * leaves the rooms as they were. List and update messages share one entry reader that checks the
 * number and the head counts; the count message makes the same checks itself, and a removal only
 * clears the status.
 */
#include "state/lobby/LobbyRoomTable.h"

#include <cstdio>
#include <string>

#include "data/WordFilter.h"
#include "state/lobby/LobbyReader.h"
#include "state/lobby/StateLobby.h"

namespace {

constexpr const char* kRoomTableWho = "CStateLobby::OnRoomListAck";
constexpr std::size_t kRoomNameBytes = 24;

// One room entry of 2003, 2006 (26 bytes at least) or 2020 (one kept byte less).
bool ReadRoomEntry(CLobbyReader& r, RoomEntry& e, bool shortForm) {
    std::string name;
    uint32_t number = r.Get<uint32_t>();
    r >> e.status;
    r.Shown(name, kRoomNameBytes);
    r >> e.badge >> e.priority >> e.password >> e.device >> e.mode >> e.subMode >> e.players >>
        e.malePlayers >> e.capacity >> e.kept >> e.songLevel >> e.keptBytes[0] >> e.keptBytes[1];
    if (!shortForm) {
        r >> e.keptBytes[2];
    }
    std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
    e.number = static_cast<int32_t>(number);
    // The number is compared unsigned, so 0xFFFFFFFF fails here instead of becoming -1. The
    // handlers index m_rooms with e.number and rely on this test.
    if (number >= static_cast<uint32_t>(CLobbyRoomTable::kRooms) || e.players > 6 ||
        e.malePlayers > e.players || e.capacity > 6) {
        r.Skipped("room entry out of range skipped");
        return false;
    }
    return true;
}

} // namespace

bool CLobbyRoomTable::OnRoomList(CMsg& msg) {
    CLobbyReader r(msg, kRoomTableWho);
    const uint32_t count = r.Get<uint32_t>();
    const uint8_t continuation = r.Get<uint8_t>();
    std::vector<RoomEntry> entries;
    // 26 bytes is the smallest full entry: 4 for the number, 1 status, 1 for an empty name's
    // terminator, 20 for the fields after it.
    if (r.Base().Count(count, 26)) {
        for (uint32_t i = 0; i < count && r.Base().Ok(); ++i) {
            RoomEntry e;
            if (ReadRoomEntry(r, e, false)) {
                entries.push_back(e);
            }
        }
    }
    if (!r.Finish()) {
        return false;
    }
    m_complete = continuation == 0;
    for (RoomEntry& e : entries) {
        std::string filtered;
        m_filter.Filter(filtered, e.name);
        std::snprintf(e.name, sizeof e.name, "%s", filtered.c_str());
        m_rooms[static_cast<std::size_t>(e.number)] = e;
    }
    return true;
}

bool CLobbyRoomTable::OnRoomUpdate(CMsg& msg) {
    const bool change = msg.GetID() == 2020;
    CLobbyReader r(msg, kRoomTableWho);
    RoomEntry e;
    const bool kept = ReadRoomEntry(r, e, change);
    if (!r.Finish() || !kept) {
        return false;
    }
    if (!change) {
        std::string filtered;
        m_filter.Filter(filtered, e.name);
        std::snprintf(e.name, sizeof e.name, "%s", filtered.c_str());
    }
    m_rooms[static_cast<std::size_t>(e.number)] = e;
    return true;
}

bool CLobbyRoomTable::OnRoomRemove(CMsg& msg, uint32_t* number) {
    CLobbyReader r(msg, kRoomTableWho);
    *number = r.Get<uint32_t>();
    if (!r.Finish()) {
        return false;
    }
    if (*number < static_cast<uint32_t>(kRooms)) {
        // Only the status goes to 0, which marks the slot as holding no room; the other fields
        // stay until the next entry overwrites them.
        m_rooms[*number].status = 0;
    }
    return true;
}

bool CLobbyRoomTable::OnRoomCount(CMsg& msg) {
    CLobbyReader r(msg, kRoomTableWho);
    const uint32_t number = r.Get<uint32_t>();
    const uint8_t players = r.Get<uint8_t>();
    const uint8_t males = r.Get<uint8_t>();
    const uint8_t capacity = r.Get<uint8_t>();
    const bool sound = players <= 6 && males <= players && capacity <= 6;
    if (number >= static_cast<uint32_t>(kRooms) || !sound) {
        r.Skipped("room counts out of range skipped");
    }
    // Skipped only notes the entry and Finish can still return true, so the range is tested again
    // before indexing.
    if (!r.Finish() || number >= static_cast<uint32_t>(kRooms) || !sound) {
        return false;
    }
    RoomEntry& e = m_rooms[number];
    e.players = players;
    e.malePlayers = males;
    e.capacity = capacity;
    return true;
}
