// A match room for the match playing state's tests: the kernel on fake clocks and a fake
// network, a room of players, a six-song list and the messages the match server sends.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "note/SongRecord.h"
#include "platform/net/Netvio.h"
#include "state/match/StateGameplayMatch.h"
#include "system/ClientConfig.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "character/Dancer.h"
#include "system/PasFile.h"
#include "tools/chartmaker/ChartWriter.h"
#include "tools/scenekit/PasWriter.h"

namespace test {

// Sets up a match playing state without a window or a server. The constructor makes the fake
// clocks and the fake network, gives them to a real kernel, loads a song list through the real
// parser and fills the room. Start must come next, since it creates the state; LoadRounds then
// answers the round requests and empties the record of sent messages, so a test counts only what
// it causes itself. Seated does both and adds the dancers. Messages go in through the state's
// OnNetMessage, and what the state sends is read back from the fake network.
class MatchWorld {
public:
    // Players on places 0 to players - 1; the local one at own (6 or more: a spectator).
    MatchWorld(int players, uint8_t own, uint8_t mode, uint8_t showTime, uint8_t subMode) {
        // The kernel gets these three pointers and the fixture never deletes them; the private
        // members are kept only so a test can move the clocks and read what was sent.
        m_local = new FakeLocalTime;
        m_net = new FakeNetHandler;
        m_net->connected = true;
        m_server = new FakeNormalTimer;
        kernel = std::make_unique<CKernel>(m_server, m_local, m_net);
        std::vector<SongRecord> list;
        static constexpr uint32_t kNotes[3] = {150, 450, 1300};
        for (uint32_t i = 0; i < 6; ++i) {
            SongRecord r;
            r.SetFileName("vktm0001.vkm");
            r.SetDanceFileName("vktm0001.dps");
            r.SetSongName("Sample");
            r.SetSongId(i + 1);
            r.SetDevice(1);
            r.SetTempo(120.0f);
            for (int d = 0; d < 3; ++d) {
                // Difficulties 0, 1 and 2 get levels 1, 2 and 3.
                r.SetLevel(d, static_cast<uint16_t>(d + 1));
                r.SetNoteCount(d, kNotes[d]);
                r.SetLastMeasure(d, 10);
                r.SetSongLength(d, 20);
            }
            list.push_back(r);
        }
        // The records go through the file format and back, so the songs in the manager are what
        // the real loader makes of them.
        const std::vector<uint8_t> bytes = chartmaker::BuildSongList(list);
        songs.LoadSongListFromMemory(bytes.data(), bytes.size());
        room.deviceList = 1;
        room.ownPlace = own;
        room.masterPlace = 0;
        room.mode = mode;
        room.showTime = showTime;
        room.subMode = subMode;
        room.currentServer = 5;
        // The parameter hides the member array of the same name, hence this->. The limit of 6 is
        // the size of that array.
        for (int p = 0; p < players && p < 6; ++p) {
            std::snprintf(this->players[p].name, sizeof this->players[p].name, "Dancer%d", p);
            room.places[p] = &this->players[p];
            room.placeStates[p] = CRoomMgr::kPlaceTaken;
        }
        // Places 6 to 15 are for spectators. With an own place below 6 no looker is seated, and
        // the local player is one of the dancers above.
        if (own >= 6 && own < 16) {
            std::snprintf(looker.name, sizeof looker.name, "Looker");
            room.places[own] = &looker;
            room.placeStates[own] = CRoomMgr::kPlaceTaken;
        }
    }

    CStateGameplayMatch& Start() {
        // A second call replaces the state and leaves references to the first one dangling.
        state = std::make_unique<CStateGameplayMatch>();
        state->Initialize();
        return *state;
    }

    // The first MainStep and the five rounds' answers, then nothing sent.
    void LoadRounds(CStateGameplayMatch& s) {
        s.MainStep();
        for (uint8_t r = 0; r < 5; ++r) {
            // The levels run 0, 1, 2, 0, 1 over the five rounds, so each difficulty is loaded at
            // least once.
            CMsg answer = RoundData(0x01000000u + r, static_cast<uint8_t>(r % 3));
            s.OnNetMessage(answer);
        }
        s.MainStep();
        // Drops what loading sent; without this the counts in the tests would include it.
        m_net->sent.clear();
        m_net->flags.clear();
    }

    // 2504: in item-battle rooms a grid of width x height with item 5 of slot 1 at row 5,
    // column 3.
    CMsg RoundData(uint32_t song, uint8_t level, uint8_t width = 4, uint8_t height = 6) const {
        CMsg msg;
        msg.ID(2504) << int32_t{0} << song << level;
        const std::vector<uint8_t> headers(168, 0);
        msg.WriteData(headers.data(), headers.size());
        if (room.mode == 5) {
            msg << width << height;
            // The grid is 24 bytes whatever size is announced. Row 5, column 3 at width 4 is index
            // 23, the last byte.
            std::vector<uint8_t> grid(4u * 6u, 0);
            grid[5 * 4 + 3] = 0x40 | 5;
            msg.WriteData(grid.data(), grid.size());
        }
        return msg;
    }

    // 2506: six entries, markers 0 to 5.
    static CMsg StartEntries(int) {
        CMsg msg;
        msg.ID(2506);
        for (uint8_t i = 0; i < 6; ++i) {
            msg << i << uint32_t{100u + i} << uint8_t{7};
        }
        return msg;
    }

    std::vector<uint16_t> Ids() const {
        std::vector<uint16_t> ids;
        for (const CMsg& m : m_net->sent) {
            ids.push_back(m.GetID());
        }
        return ids;
    }
    std::size_t Count(uint16_t id) const {
        std::size_t n = 0;
        for (const CMsg& m : m_net->sent) {
            n += m.GetID() == id ? 1 : 0;
        }
        return n;
    }
    // Returns copies, so the result stays valid after the record is cleared.
    std::vector<CMsg> Sent(uint16_t id) const {
        std::vector<CMsg> out;
        for (const CMsg& m : m_net->sent) {
            if (m.GetID() == id) {
                out.push_back(m);
            }
        }
        return out;
    }

    FakeNetHandler& net() { return *m_net; }
    FakeNormalTimer& server() { return *m_server; }
    FakeLocalTime& local() { return *m_local; }

    // Destroyed in reverse: the state before the room and the kernel.
    std::unique_ptr<CKernel> kernel;
    CClientConfig config;
    CRoomMgr room;
    CSongMgr songs;
    // The room's places point straight at these records, so they have to live as long as the room
    // is used.
    CPlayerInfo players[6];
    CPlayerInfo looker;
    std::unique_ptr<CStateGameplayMatch> state;

private:
    FakeLocalTime* m_local = nullptr;
    FakeNetHandler* m_net = nullptr;
    FakeNormalTimer* m_server = nullptr;
};

// Steps run from 0 to 7; tests use this number for the first step past the routine.
constexpr int kGroups = 8;

// Five rounds loaded, n dancers on places 0 to n - 1, a routine of eight groups of 4 units
// (header 4) in round 0 and a step unit of 500 ms.
inline CStateGameplayMatch& Seated(MatchWorld& w, int n, uint8_t own) {
    CStateGameplayMatch& s = w.Start();
    w.LoadRounds(s);
    scenekit::PasSource dance;
    dance.header = 4;
    for (int g = 0; g < kGroups; ++g) {
        scenekit::PasGroupSource group;
        group.first = static_cast<uint32_t>(g);
        group.second = 4;
        // The last value runs from 1.0 in group 0 to 8.0 in group 7, so that a mix-up of groups
        // can show.
        group.steps.push_back({"dance_a", 0, 0, 1.0f + static_cast<float>(g)});
        dance.groups.push_back(group);
    }
    const std::vector<uint8_t> bytes = scenekit::BuildPasFile(dance);
    // ASSERT_TRUE would not compile here, because it returns without a value and this function
    // returns a reference.
    EXPECT_TRUE(s.m_roundPas[0]->LoadFromMemory(bytes.data(), bytes.size()));
    s.m_stepUnitMs = 500;
    for (int i = 0; i < n; ++i) {
        auto* d = new CDancer(static_cast<uint8_t>(i % 2), nullptr);
        d->hp = d->maxHp = 1000;
        d->maxEnergy = 400;
        s.m_dancers[i] = d;
        // Place, dancer index and board row are the same number at the start; a test that needs
        // them to differ changes the tables afterwards.
        s.m_placeToDancer[i] = static_cast<uint8_t>(i);
        s.m_boardRow[i] = static_cast<uint8_t>(i);
    }
    s.m_dancerCount = static_cast<uint32_t>(n);
    s.m_playerCountAtStart = static_cast<uint32_t>(n);
    // An own place without a dancer makes the local player a spectator, and m_pMyDancer is not set
    // here.
    if (own < n) {
        s.m_myDancerIndex = own;
        s.m_pMyDancer = s.m_dancers[own];
    } else {
        s.m_isSpectator = 1;
    }
    return s;
}

} // namespace test
