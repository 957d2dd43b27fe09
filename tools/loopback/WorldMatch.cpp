// The match room of the loopback world: the match lobby's seat puts an account with a
// "matchroom" line into the match room of its kind, beside five scripted players; the
// room's 2500 answers the countdown and, once it has run out, the server starts the game
// with 4041 {0}.
#include <algorithm>

#include "tools/loopback/LoopbackWorld.h"

using namespace world;

namespace {

// The scripted players of a match room, in places 0-5 around the own place.
const char* const kMatchPlayers[5] = {"Kai", "Nox", "Ivy", "Bram", "Quill"};

Room MakeMatchRoom(uint8_t kind, uint32_t number) {
    Room room;
    room.header.number = number;
    room.header.name = "Match";
    // ShowTime arrives as mode 4, the item battle is mode 5.
    room.header.mode = kind == 1 ? 4 : kind == 2 ? 5 : 0;
    room.header.master = 0;
    return room;
}

} // namespace

bool CLoopbackWorld::SeatInMatchRoom(ConnId conn, Session& s, uint64_t now) {
    if (s.account < 0 ||
        static_cast<std::size_t>(s.account) >= m_world.entry.accounts.size()) {
        return false;
    }
    const std::string& account = m_world.entry.accounts[static_cast<std::size_t>(s.account)].name;
    const auto& seats = m_world.match.seats;
    const auto line = std::find_if(seats.begin(), seats.end(),
                                   [&](const MatchSeat& m) { return m.account == account; });
    if (line == seats.end() || line->place >= 16 || line->kind > 2) {
        return false;
    }
    auto found = m_matchRooms.find(line->kind);
    if (found == m_matchRooms.end()) {
        uint32_t number = 1;
        for (const LiveRoom& r : m_rooms) {
            number = std::max(number, r.Header().number + 1);
        }
        m_rooms.emplace_back(MakeMatchRoom(line->kind, number));
        m_scripts.push_back(-1);
        const int index = static_cast<int>(m_rooms.size()) - 1;
        LiveRoom& live = m_rooms.back();
        int next = 0;
        for (uint8_t place = 0; place < 6 && next < 5; ++place) {
            if (place == line->place) {
                continue;
            }
            RoomPlayer p;
            p.name = kMatchPlayers[next];
            p.level = static_cast<uint32_t>(10 + next);
            p.sex = static_cast<uint8_t>(next % 2 == 0 ? 1 : 0);
            ++next;
            CMsg ignored;
            live.Enter(place, p, ignored);
        }
        found = m_matchRooms.emplace(line->kind, index).first;
    }
    LiveRoom& live = m_rooms[static_cast<std::size_t>(found->second)];
    if (live.At(line->place).state == 1) {
        return false; // taken by another client: the ordinary seat
    }
    CMsg others;
    m_server->Push(conn, live.Enter(line->place, OwnRoomPlayer(m_world), others));
    ToRoom(found->second, others, conn);
    s.room = found->second;
    s.place = line->place;
    s.enteredAt = now;
    s.nextEvent = 0;
    s.matchStartPushed = false;
    return true;
}

void CLoopbackWorld::TickMatch(ConnId conn, Session& s, uint64_t now) {
    // The room's own 2500 restarted the match clock; its end starts the game.
    const bool inMatchRoom =
        s.room >= 0 && std::any_of(m_matchRooms.begin(), m_matchRooms.end(),
                                   [&](const auto& r) { return r.second == s.room; });
    if (!inMatchRoom || s.matchStartPushed || s.matchAt == 0 ||
        now - s.matchAt < m_world.match.endIn) {
        return;
    }
    s.matchStartPushed = true;
    CMsg start;
    start.ID(4041) << int32_t{0};
    m_server->Push(conn, start);
}
