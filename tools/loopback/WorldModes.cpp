// The world's replies in team and couple rooms: a fighter's own out (4019 -> 4020 to all),
// the round's end (4021 -> 4022, 3 s later, to all: WorldPlay.cpp), the turntable (4025 -> 4026
// with the costumes asked for), the waiting members' cheers and walks echoed to the room, and the
// couple winners (4042), kept with the room.
#include <cstdint>
#include <cstring>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldModes.h"

namespace world {

namespace {

uint32_t ModeFloatBits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits;
}

} // namespace

CMsg TeamPlayerOut(uint8_t place, Break brk) {
    return Wire(4020, brk).Place(place).Done();
}

CMsg TeamNextRound(uint32_t serverMs, Break brk) {
    return Wire(4022, brk).U32(serverMs).Done();
}

CMsg TurnTable(const uint8_t poses[6], uint32_t count, Break brk) {
    Wire w(4026, brk);
    for (uint32_t i = 0; i < count && i < 6; ++i) {
        w.U8(poses[i]);
    }
    return w.Done();
}

CMsg TeamCheer(uint8_t place, uint8_t key, Break brk) {
    return Wire(4032, brk).Place(place).U8(key).Done();
}

CMsg TeamWalk(uint8_t place, uint8_t direction, uint8_t kind, const float at[3], Break brk) {
    Wire w(4034, brk);
    w.Place(place).U8(direction).U8(kind);
    for (int k = 0; k < 3; ++k) {
        w.U32(ModeFloatBits(at[k]));
    }
    return w.Done();
}

} // namespace world

void CLoopbackWorld::StartRound(int room, uint32_t round, uint64_t serverMs) {
    RoundScript& script = m_roundScripts[room];
    if (script.starts.size() <= round) {
        script.starts.resize(round + 1, UINT64_MAX);
    }
    script.starts[round] = serverMs;
}

void CLoopbackWorld::TickModes(uint64_t now) {
    for (auto& [room, script] : m_roundScripts) {
        const int source = room >= 0 && static_cast<std::size_t>(room) < m_scripts.size()
                               ? m_scripts[static_cast<std::size_t>(room)]
                               : -1;
        if (source < 0) {
            continue;
        }
        const std::vector<world::Event>& events =
            m_world.rooms[static_cast<std::size_t>(source)].playEvents;
        script.sent.resize(events.size(), false);
        for (std::size_t i = 0; i < events.size(); ++i) {
            const world::Event& e = events[i];
            const auto round = static_cast<std::size_t>(e.round);
            if (script.sent[i] || round >= script.starts.size() ||
                script.starts[round] == UINT64_MAX || now < script.starts[round] + e.after) {
                continue;
            }
            script.sent[i] = true;
            if (e.kind == world::Event::Out) {
                ToRoom(room, world::TeamPlayerOut(e.place));
            } else if (e.kind == world::Event::Cheer) {
                ToRoom(room, world::TeamCheer(e.place, e.value));
            } else if (e.kind == world::Event::ShowTime) {
                ToRoom(room,
                       world::OtherShowTime(e.place, e.to, static_cast<uint8_t>(e.x), e.value));
            } else if (e.kind == world::Event::Item) {
                ToRoom(room, world::ItemAttack(e.place, e.to, e.value, e.x != 0 ? 1 : 0));
            } else if (e.kind == world::Event::TurnTable) {
                ToRoom(room, TurnTablePush(room, e.value));
            } else {
                CMsg msg;
                if (m_rooms[static_cast<std::size_t>(room)].Apply(e, msg)) {
                    ToRoom(room, msg);
                }
            }
        }
    }
}

CMsg CLoopbackWorld::TurnTablePush(int room, uint8_t pose) const {
    uint8_t poses[6] = {};
    uint32_t players = 0;
    const world::LiveRoom& live = m_rooms[static_cast<std::size_t>(room)];
    for (uint8_t p = 0; p < 6; ++p) {
        if (live.At(p).state == 1) {
            poses[players++] = pose;
        }
    }
    return world::TurnTable(poses, players);
}

void CLoopbackWorld::AttachModes() {
    using namespace world;
    using Replies = std::vector<CMsg>;
    AttachPlayItems();
    m_server->SetReply(4019, [this](ConnId conn, CMsg&) {
        Session& s = Get(conn);
        if (s.room >= 0 && s.place < 6) {
            ToRoom(s.room, TeamPlayerOut(s.place));
        }
        return Replies{};
    });
    m_server->SetReply(4021, [this](ConnId conn, CMsg&) {
        EndTeamRound(conn);
        return Replies{};
    });
    m_server->SetReply(4025, [this](ConnId conn, CMsg& request) {
        Session& s = Get(conn);
        uint8_t poses[6] = {255, 255, 255, 255, 255, 255};
        for (uint8_t& pose : poses) {
            request >> pose;
        }
        if (s.room >= 0 && !request.IsShort()) {
            uint32_t players = 0;
            const LiveRoom& room = m_rooms[static_cast<std::size_t>(s.room)];
            for (uint8_t p = 0; p < 6; ++p) {
                players += room.At(p).state == 1 ? 1 : 0;
            }
            ToRoom(s.room, TurnTable(poses, players));
        }
        return Replies{};
    });
    m_server->SetReply(4031, [this](ConnId conn, CMsg& request) {
        Session& s = Get(conn);
        uint8_t key = 0;
        request >> key;
        if (s.room >= 0 && s.place < 6 && !request.IsShort()) {
            ToRoom(s.room, TeamCheer(s.place, key));
        }
        return Replies{};
    });
    m_server->SetReply(4033, [this](ConnId conn, CMsg& request) {
        Session& s = Get(conn);
        uint8_t direction = 0, kind = 0;
        uint32_t bits[3] = {};
        request >> direction >> kind >> bits[0] >> bits[1] >> bits[2];
        if (s.room >= 0 && s.place < 6 && !request.IsShort()) {
            float at[3];
            std::memcpy(at, bits, sizeof at);
            ToRoom(s.room, TeamWalk(s.place, direction, kind, at));
        }
        return Replies{};
    });
    m_server->SetReply(4042, [this](ConnId conn, CMsg& request) {
        Session& s = Get(conn);
        std::array<uint8_t, 6> winners{};
        for (uint8_t& w : winners) {
            request >> w;
        }
        if (s.room >= 0 && !request.IsShort()) {
            m_coupleWinners[s.room] = winners;
        }
        return Replies{};
    });
}
