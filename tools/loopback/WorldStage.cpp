// The stage room of the loopback world: on a stage server (6) the match lobby's 2500 seats
// an account at once in the stage room, on the place of its "matchroom" line, beside the
// costume opponent in place 0 and two scripted players. The room's 2500 answers the
// countdown as on a match server; 3 s after it (playtimes stagestart=) the server starts
// the run with the long 4041: the five stage targets (each within a full combo's score on
// the sample chart) and the male and female prizes.
#include <algorithm>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldStagePlay.h"

using namespace world;

namespace {

constexpr uint16_t kStageServerKind = 6;
constexpr uint32_t kStagePrizesMale[5] = {1000001, 1000002, 1000003, 1000004, 1000005};
constexpr uint32_t kStagePrizesFemale[5] = {1000006, 1000007, 1000008, 1000009, 1000010};
// The opponent wears the first costume: its crowned hair and gown.
constexpr uint32_t kStageCostumeHair = 20111;
constexpr uint32_t kStageCostumeGown = 20112;
const char* const kStagePlayers[2] = {"Kai", "Ivy"};

RoomPlayer StageOpponent() {
    RoomPlayer p;
    p.name = kStagePlayOpponent;
    p.level = 50;
    p.sex = 0;
    p.parts[0] = kStageCostumeHair;
    p.parts[1] = kStageCostumeGown;
    p.equipped[1] = kStageCostumeHair;
    p.equipped[2] = kStageCostumeGown;
    return p;
}

} // namespace

bool CLoopbackWorld::SeatInStageRoom(ConnId conn, Session& s, uint64_t now) {
    if (s.server != kStageServerKind || s.account < 0 ||
        static_cast<std::size_t>(s.account) >= m_world.entry.accounts.size()) {
        return false;
    }
    const std::string& account = m_world.entry.accounts[static_cast<std::size_t>(s.account)].name;
    const auto& seats = m_world.match.seats;
    const auto line = std::find_if(seats.begin(), seats.end(),
                                   [&](const MatchSeat& m) { return m.account == account; });
    // Place 0 is the opponent's.
    if (line == seats.end() || line->place == 0 || line->place >= 16) {
        return false;
    }
    if (m_stageRoom < 0) {
        Room room;
        room.header.name = "Stage";
        room.header.number = 1;
        for (const LiveRoom& r : m_rooms) {
            room.header.number = std::max(room.header.number, r.Header().number + 1);
        }
        room.header.master = 0;
        m_rooms.emplace_back(room);
        m_scripts.push_back(-1);
        m_stageRoom = static_cast<int>(m_rooms.size()) - 1;
        LiveRoom& live = m_rooms.back();
        CMsg ignored;
        live.Enter(0, StageOpponent(), ignored);
        int next = 0;
        for (uint8_t place = 1; place < 6 && next < 2; ++place) {
            if (place == line->place) {
                continue;
            }
            RoomPlayer p;
            p.name = kStagePlayers[next];
            p.level = static_cast<uint32_t>(20 + next);
            p.sex = static_cast<uint8_t>(next == 0 ? 1 : 0);
            ++next;
            live.Enter(place, p, ignored);
        }
    }
    LiveRoom& live = m_rooms[static_cast<std::size_t>(m_stageRoom)];
    if (live.At(line->place).state == 1) {
        return false; // taken by another client
    }
    CMsg others;
    m_server->Push(conn, live.Enter(line->place, OwnRoomPlayer(m_world), others));
    ToRoom(m_stageRoom, others, conn);
    s.room = m_stageRoom;
    s.place = line->place;
    s.enteredAt = now;
    s.nextEvent = 0;
    s.stageSeatedAt = now;
    s.stageStartPushed = false;
    return true;
}

void CLoopbackWorld::TickStage(ConnId conn, Session& s, uint64_t now) {
    if (s.server == kStageServerKind && s.room < 0 && s.matchAt != 0 && !s.companion) {
        if (SeatInStageRoom(conn, s, now)) {
            s.matchAt = 0; // out of the match lobby
        }
        return;
    }
    // Counted from the room's own 2500 (matchAt again): a client slow to load the room
    // would not hear a push made while it was still on its way from the match lobby.
    if (s.stageSeatedAt == 0 || s.stageStartPushed || s.room != m_stageRoom || s.matchAt == 0 ||
        now - s.matchAt < m_world.playTimes.stageStart) {
        return;
    }
    s.stageStartPushed = true;
    CMsg start;
    start.ID(4041) << int32_t{0};
    // A full combo of the sample chart's 36 notes scores 68 each.
    for (uint32_t target : kStagePlayTargets) {
        start << target;
    }
    for (uint32_t item : kStagePrizesMale) {
        start << item;
    }
    for (uint32_t item : kStagePrizesFemale) {
        start << item;
    }
    m_server->Push(conn, start);
}
