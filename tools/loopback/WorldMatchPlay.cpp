// The loopback world's match road after the room's 4041: the five rounds' data (2503 ->
// 2504, 2511 -> 2506), the start (4027 -> 4028), the step reports (4014 -> 4015 to the room)
// with the scripted players' own, the relays of milestones, ShowTime dances and items, the
// round ends (4021 -> 4022 once the last client in play asked), leaving (3005) and the
// results (4016 -> 4018 and 2507). The rules are WorldMatchPlay.h's. A client's request
// that is cut, too long, out of range or names another place than its own is dropped.
#include "tools/loopback/WorldMatchPlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldDance.h"
#include "tools/loopback/WorldModes.h"
#include "tools/loopback/WorldPlay.h"

namespace world {

namespace {

constexpr std::size_t kMatchHeaderBytes = 84;
// These must agree with the modes MakeMatchRoom gives its rooms and with the numbers in
// MatchPlay::ShowTime and ItemBattle.
constexpr uint8_t kShowTimeMode = 4;
constexpr uint8_t kItemBattleMode = 5;

// Copies the float's bytes unchanged so the rate can travel as a 32-bit word: 1.0f becomes
// 0x3F800000. The 4014 handler does the reverse.
uint32_t MatchFloatBits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// Writes exactly 84 bytes: a shorter header is filled up with zeros, a longer one is cut. The
// fields after it would shift otherwise.
void PutMatchHeader(Wire& w, const std::vector<uint8_t>& header) {
    for (std::size_t i = 0; i < kMatchHeaderBytes; ++i) {
        w.U8(i < header.size() ? header[i] : 0);
    }
}

} // namespace

// Builds one cell from round and index alone, so every client asking for a round gets the same
// grid. The item, 1 to 15, sits in the low bits and the slot in the top two. In round 0, cell 1
// gives item 8 in slot 2, so 2 * 64 + 8 = 136; cell 2 gives item 15 in slot 1, so 79; cell 4 is
// empty.
uint8_t MatchGridByte(uint8_t round, uint32_t cell) {
    if ((cell + round) % 5 == 4) {
        return 0; // an empty cell now and then
    }
    const uint8_t item = static_cast<uint8_t>(1 + (cell * 7 + round * 3) % 15);
    const uint8_t slot = item >= 12 ? 1 : cell % 2 == 0 ? 0 : 2;
    return static_cast<uint8_t>(slot << 6 | item);
}

// Milliseconds between a round's start and its first step. TickMatchPlay adds it so that the
// scripted players do not report before the song runs.
uint32_t MatchSongLead(uint8_t roomMode) {
    return roomMode == kShowTimeMode ? 6200 : roomMode == kItemBattleMode ? 5000 : 0;
}

CMsg MatchRoundData(const MatchRound& r, bool itemBattle, Break brk) {
    Wire w(2504, brk);
    w.I32(r.result).U32(r.song).U8(r.level);
    PutMatchHeader(w, r.headerA);
    PutMatchHeader(w, r.headerB);
    if (itemBattle) {
        // No count is written for the cells, so the grid must hold exactly width times height
        // bytes, as the 2503 handler fills it.
        w.U8(r.gridWidth).U8(r.gridHeight);
        for (uint8_t b : r.grid) {
            w.U8(b);
        }
    }
    return w.Done();
}

CMsg MatchStart(const MatchStartEntry (&entries)[6], Break brk) {
    Wire w(2506, brk);
    // All six entries are written without a count, used or not.
    for (const MatchStartEntry& e : entries) {
        w.U8(e.marker).U32(e.value).U8(e.byte);
    }
    return w.Done();
}

CMsg MatchScore(const MatchScoreRow& r, bool showTime, Break brk) {
    Wire w(4015, brk);
    w.Place(r.place).U32(r.step).U32(MatchFloatBits(r.rate)).U32(r.score).I32(r.hp);
    w.U32(r.bonus).U32(r.extra[0]).U32(r.extra[1]).U32(r.extra[2]);
    // The extra word changes the message's length, so showTime must match the mode of the room the
    // row is sent to.
    if (showTime) {
        w.U32(r.showTimeBonus);
    }
    return w.Done();
}

CMsg MatchResults(const std::vector<MatchResultRow>& rows, bool showTime, bool itemBattle,
                  Break brk) {
    Wire w(4018, brk);
    w.Count(static_cast<uint32_t>(rows.size()));
    for (const MatchResultRow& e : rows) {
        w.Place(e.place);
        for (uint32_t c : e.counts) {
            w.U32(c);
        }
        w.U32(e.maxCombo).U32(e.score).U8(e.rank).U32(e.experience).U32(e.money);
        w.U8(0).U32(0).U8(0); // level-up, a stored value, mission pending
        // Each mode lengthens every row by its own fields. They are zero here but must be present,
        // or the next row would be read from the wrong place.
        if (showTime) {
            w.U8(0).U8(0).U8(0).U8(0).U8(0).U32(0);
        }
        if (itemBattle) {
            w.U16(0);
        }
        w.U8(0).U32(e.playMinutes).U32(0);
    }
    return w.Done();
}

CMsg MatchPrize(int32_t result, uint8_t medal, uint8_t group, uint8_t index, Break brk) {
    return Wire(2507, brk).I32(result).U8(medal).U8(group).U8(index).Done();
}

} // namespace world

// One match of a match room, from the first 4027 to its results.
struct CLoopbackWorld::MatchPlay {
    uint8_t mode = 0;
    // Counted from 0, so the last round is kMatchRounds - 1.
    uint8_t round = 0;
    uint64_t start = 0; // the current round's start, server ms
    bool finished = false;
    // Nobody is taken out of this set during a match. A client that dies or leaves is added to out
    // as well, and the checks look at both.
    std::set<ConnId> clients; // sent 4027
    std::set<ConnId> out;     // died or left
    std::set<ConnId> asked;   // sent 4021 for the current round
    std::vector<uint8_t> scripted; // player places without a client
    // Indexed by place, like the arrays below, so a place must be under 6 before it is used here.
    uint32_t scores[6] = {};
    uint32_t counts[6][4] = {};
    uint32_t maxCombo[6] = {};
    uint32_t reported[6] = {}; // scripted steps of the current round
    // Not reset between rounds: a scripted player's life, score and counts carry on, and one that
    // is out stays out.
    world::DanceState dance[6]; // the scripted players' whole match

    bool ShowTime() const { return mode == 4; }
    bool ItemBattle() const { return mode == 5; }
    // Adds one client report to the place's totals. The first three counts make the score and the
    // fourth is just tallied; maxCombo keeps the highest combo reported so far. The caller checks
    // that place is under 6.
    void Add(uint8_t place, const uint32_t (&c)[4], uint32_t combo) {
        scores[place] += world::ScoreOf(c[0], c[1], c[2]);
        for (int k = 0; k < 4; ++k) {
            counts[place][k] += c[k];
        }
        maxCombo[place] = std::max(maxCombo[place], combo);
    }
};

namespace {

bool MatchExact(const CMsg& request, std::size_t bytes) {
    return request.Body().size() == bytes;
}

// The packed grade log after a count: (count + 3) / 4 bytes, to the body's end.
bool MatchGradeLogFits(const CMsg& request, uint32_t count) {
    // The read position is capped at the body's size so that the subtraction cannot wrap below
    // zero.
    const std::size_t rest = request.Body().size() - std::min(request.Body().size(), request.ReadPos());
    // Four grades share a byte, so 5 grades need 2 bytes and 0 need none. The sum is done in 64
    // bits because a count near the 32-bit limit would otherwise wrap to a small one and pass.
    return (static_cast<uint64_t>(count) + 3) / 4 == rest;
}

bool MatchItemId(uint8_t item) {
    return item >= 1 && item <= 15;
}

} // namespace

// m_matchRooms maps a kind to an index in m_rooms, so the session's room is looked for among the
// values.
bool CLoopbackWorld::InMatchRoom(const Session& s) const {
    return s.room >= 0 && std::any_of(m_matchRooms.begin(), m_matchRooms.end(),
                                      [&](const auto& r) { return r.second == s.room; });
}

// Gives the running match of the client's room, or null when it is not in a match room, the room
// has no match, or this client has not sent 4027 for it. m_matchPlays owns the match, and a new
// match started by 4027 replaces it, so do not keep the pointer past the request.
CLoopbackWorld::MatchPlay* CLoopbackWorld::MatchOf(ConnId conn) {
    Session& s = Get(conn);
    if (!InMatchRoom(s)) {
        return nullptr;
    }
    const auto found = m_matchPlays.find(s.room);
    if (found == m_matchPlays.end() || found->second->clients.count(conn) == 0) {
        return nullptr;
    }
    return found->second.get();
}

// Every client still in play has asked for the next round: it starts for the room.
void CLoopbackWorld::NextMatchRound(int room, MatchPlay& m) {
    const bool all = std::all_of(m.clients.begin(), m.clients.end(), [&](ConnId c) {
        return m.out.count(c) != 0 || m.asked.count(c) != 0;
    });
    // With every client out, the test above is true though nobody asked, so an empty asked set
    // must stop here. With two clients, A asking and B then dying starts the round from B's
    // report. After the last round nothing more is started.
    if (m.asked.empty() || !all || m.round + 1 >= world::kMatchRounds) {
        return;
    }
    ++m.round;
    // The new start lies matchLead ahead, so the room hears of it before it comes.
    m.start = m_clock() + m_world.playTimes.matchLead;
    m.asked.clear();
    // The scripted players count their steps from 0 again, since the tick measures them from the
    // new start.
    std::fill(std::begin(m.reported), std::end(m.reported), 0u);
    ToRoom(room, world::TeamNextRound(static_cast<uint32_t>(m.start)));
}

// Ties the default times to the constants of the match rules: changing one side alone stops the
// build.
static_assert(world::PlayTimes{}.matchLead == world::kMatchStartDelay &&
              world::PlayTimes{}.step == world::kMatchStepMs &&
              world::PlayTimes{}.stageStart == world::kStageStartAfter);

void CLoopbackWorld::TickMatchPlay(uint64_t now) {
    using namespace world;
    const std::vector<ConnId> connected = m_server->Clients();
    for (auto& [room, match] : m_matchPlays) {
        MatchPlay& m = *match;
        // A client whose connection ended is out: the round no longer waits for it.
        for (ConnId c : m.clients) {
            // This runs for finished matches too. Adding to out and starting a round leave clients
            // untouched, so the loop over it stays valid.
            if (m.out.count(c) == 0 &&
                std::find(connected.begin(), connected.end(), c) == connected.end()) {
                m.out.insert(c);
                NextMatchRound(room, m);
            }
        }
        const uint64_t songAt = m.start + MatchSongLead(m.mode);
        if (m.finished || now < songAt) {
            continue;
        }
        // At least 1, because a step time of 0 would divide by zero below.
        const uint32_t stepMs = std::max<uint32_t>(m_world.playTimes.step, 1);
        // Whole steps elapsed since the song began, capped at the round's scripted length. At 400
        // ms a step, 1300 ms gives 3, and a late tick sends all the missing steps in the loop
        // below.
        const uint64_t due = std::min<uint64_t>((now - songAt) / stepMs, kMatchScriptedSteps);
        const LiveRoom& live = m_rooms[static_cast<std::size_t>(room)];
        for (const uint8_t p : m.scripted) {
            DanceState& d = m.dance[p];
            while (!d.Out() && m.reported[p] < due) {
                const uint32_t step = m.reported[p]++;
                // Life changes by the round's level; not in item battles.
                const uint8_t level = kMatchLevels[m.round];
                const DanceStep danced = Dance(m_world.SkillOf(live.At(p).player.name), d,
                                               ClockStepNotes(level), m.ItemBattle() ? -1 : level);
                // DanceState already holds totals for the whole match, so they are copied over.
                // Clients report single steps, which MatchPlay::Add sums up instead.
                std::copy(std::begin(d.counts), std::end(d.counts), m.counts[p]);
                m.scores[p] = d.score;
                m.maxCombo[p] = d.maxCombo;
                MatchScoreRow row;
                row.place = p;
                row.step = step;
                row.score = d.score;
                // The last row carries the score and the dead mark; rate, bonus and extra keep
                // their defaults. The outer loop then goes on with the next player.
                if (d.Out()) {
                    row.hp = kMatchDeadHp; // out for the rest of the match
                    ToRoom(room, MatchScore(row, m.ShowTime()));
                    break;
                }
                row.rate = static_cast<float>(stepMs) / 1000.0f;
                // In ShowTime this field is a gauge, not life: 40 after the first step, 1000 from
                // the 25th on. It starts over each round because step does.
                row.hp =
                    m.ShowTime() ? static_cast<int32_t>(std::min(40u * (step + 1), 1000u)) : d.life;
                // The counts of this step alone, laid out as in a client's relayed report; the
                // score above is the running total.
                row.bonus = danced.counts[0];
                row.extra[0] = danced.counts[1];
                row.extra[1] = danced.counts[2];
                row.extra[2] = danced.counts[3];
                ToRoom(room, MatchScore(row, m.ShowTime()));
            }
        }
    }
}

void CLoopbackWorld::AttachMatchPlay() {
    using namespace world;
    using Replies = std::vector<CMsg>;
    // Each id keeps its other rooms' answer; in a match room the match's answers it.
    const auto matchOr = [this](uint16_t id, CLoopbackServer::Reply match) {
        // Takes the answer registered at this moment, so the ordinary handlers must be attached
        // before AttachMatchPlay. Setting one of these ids again later would replace both answers.
        CLoopbackServer::Reply other = m_server->GetReply(id);
        m_server->SetReply(id, [this, match, other](ConnId conn, CMsg& request) {
            if (InMatchRoom(Get(conn))) {
                return match(conn, request);
            }
            return other ? other(conn, request) : Replies{};
        });
    };
    matchOr(2503, [this](ConnId conn, CMsg& request) {
        uint8_t round = 0;
        request >> round;
        // The length is checked after reading, against the whole body, so a cut request and one
        // with extra bytes both end here.
        if (!MatchExact(request, 1) || round >= kMatchRounds) {
            return Replies{};
        }
        const LiveRoom& room = m_rooms[static_cast<std::size_t>(Get(conn).room)];
        const bool items = room.Header().mode == kItemBattleMode;
        MatchRound r;
        r.level = kMatchLevels[round];
        // Both headers are filled from the first chart header the world has, whatever the round.
        if (!m_world.chartHeaders.empty()) {
            r.headerA = m_world.chartHeaders.front();
            r.headerB = m_world.chartHeaders.front();
        }
        if (items) {
            r.gridWidth = kMatchGridWidth;
            r.gridHeight = kMatchGridHeight;
            for (uint32_t cell = 0; cell < uint32_t{kMatchGridWidth} * kMatchGridHeight; ++cell) {
                r.grid.push_back(MatchGridByte(round, cell));
            }
        }
        return Replies{MatchRoundData(r, items)};
    });
    matchOr(2511, [](ConnId, CMsg& request) {
        if (!MatchExact(request, 0)) {
            return Replies{};
        }
        MatchStartEntry entries[6];
        // kMatchRounds must not exceed the six entries; those beyond it keep their defaults.
        for (uint8_t r = 0; r < kMatchRounds; ++r) {
            entries[r] = {r, kMatchSongWord, kMatchLevels[r]};
        }
        return Replies{MatchStart(entries)};
    });
    matchOr(4027, [this](ConnId conn, CMsg& request) {
        if (!MatchExact(request, 0)) {
            return Replies{};
        }
        Session& s = Get(conn);
        // The first request of a room creates an empty pointer here, which the test for a new
        // match below catches.
        auto& match = m_matchPlays[s.room];
        // A match is stale when none of its clients is both in play and still in this room. The
        // out test comes first, so a client already out is not looked up.
        const bool stale = match && std::none_of(match->clients.begin(), match->clients.end(), [&](ConnId c) {
                               return match->out.count(c) == 0 && Get(c).room == s.room;
                           });
        // When the match is neither finished nor stale, the client joins it as it stands and is
        // told the current round's start.
        if (!match || match->finished || stale) {
            // A new match: the players in the room without a client are the scripted ones.
            match = std::make_shared<MatchPlay>();
            const LiveRoom& room = m_rooms[static_cast<std::size_t>(s.room)];
            match->mode = room.Header().mode;
            match->start = m_clock() + m_world.playTimes.matchLead;
            for (uint8_t p = 0; p < 6; ++p) {
                // A place counts as a client's when some session sits there. Any other occupied
                // place will be played by TickMatchPlay.
                const bool client = std::any_of(m_sessions.begin(), m_sessions.end(), [&](const auto& c) {
                    return c.second.room == s.room && c.second.place == p;
                });
                if (room.At(p).state == 1 && !client) {
                    match->scripted.push_back(p);
                }
            }
        }
        match->clients.insert(conn);
        return Replies{StartAt(static_cast<uint32_t>(match->start))};
    });
    matchOr(4014, [this](ConnId conn, CMsg& request) {
        MatchPlay* m = MatchOf(conn);
        const Session& s = Get(conn);
        // SeatInMatchRoom allows places up to 15, but scores are kept for six, so a report from a
        // higher place is dropped before it can index them.
        if (m == nullptr || m->finished || s.place >= 6 || m->out.count(conn) != 0) {
            return Replies{};
        }
        uint32_t step = 0, rateBits = 0, c[4] = {}, combo = 0, logCount = 0;
        int32_t hp = 0;
        request >> step >> rateBits >> c[0] >> c[1] >> c[2] >> c[3] >> combo >> hp;
        bool whole = !request.IsShort();
        // A ShowTime report of a dead player has the plain form: eight 4-byte fields, 32 bytes. A
        // living one adds the log's count and the packed log, which must reach exactly to the
        // body's end.
        if (m->ShowTime() && hp != kMatchDeadHp) {
            request >> logCount; // the ShowTime form: the gauge, then the grade log
            whole = whole && !request.IsShort() && MatchGradeLogFits(request, logCount);
        } else {
            whole = whole && MatchExact(request, 32);
        }
        float rate = 0;
        std::memcpy(&rate, &rateBits, 4);
        // Infinite, NaN and negative rates are refused together with a wrong length, and before
        // Add, so a refused report leaves the totals as they were.
        if (!whole || !std::isfinite(rate) || rate < 0) {
            return Replies{};
        }
        m->Add(s.place, c, combo);
        MatchScoreRow row;
        row.place = s.place;
        row.step = step;
        row.rate = rate;
        row.score = m->scores[s.place];
        row.hp = hp;
        row.bonus = c[0];
        row.extra[0] = c[1];
        row.extra[1] = c[2];
        row.extra[2] = c[3];
        ToRoom(s.room, MatchScore(row, m->ShowTime()));
        // A dead client may have been the last one the others were waiting for, so the next round
        // is tried at once.
        if (hp <= kMatchDeadHp) {
            m->out.insert(conn);
            NextMatchRound(s.room, *m);
        }
        return Replies{};
    });
    matchOr(4021, [this](ConnId conn, CMsg& request) {
        MatchPlay* m = MatchOf(conn);
        if (m == nullptr || !MatchExact(request, 0) || m->out.count(conn) != 0) {
            return Replies{};
        }
        // A set, so asking twice counts once.
        m->asked.insert(conn);
        NextMatchRound(Get(conn).room, *m);
        return Replies{};
    });
    matchOr(4016, [this](ConnId conn, CMsg&) {
        MatchPlay* m = MatchOf(conn);
        const Session& s = Get(conn);
        // Results are given from the last round on, or earlier to a client that is already out.
        if (m == nullptr || (m->round + 1 < kMatchRounds && m->out.count(conn) == 0)) {
            return Replies{}; // the match is still on for this client
        }
        // An early request from a client that is out leaves the match running for the others;
        // finished is set in the last round.
        m->finished = m->finished || m->round + 1 == kMatchRounds;
        const LiveRoom& room = m_rooms[static_cast<std::size_t>(s.room)];
        std::vector<MatchResultRow> rows;
        for (uint8_t p = 0; p < 6; ++p) {
            if (room.At(p).state != 1) {
                continue;
            }
            MatchResultRow row;
            row.place = p;
            std::copy(std::begin(m->counts[p]), std::end(m->counts[p]), row.counts);
            row.maxCombo = m->maxCombo[p];
            row.score = m->scores[p];
            // One more than the number of better scores, so ties share a rank: 900, 700, 700 and
            // 100 rank 1, 2, 2 and 4.
            row.rank = 1;
            for (uint8_t q = 0; q < 6; ++q) {
                row.rank = static_cast<uint8_t>(
                    row.rank + (room.At(q).state == 1 && m->scores[q] > m->scores[p] ? 1 : 0));
            }
            row.experience = row.score / 100;
            rows.push_back(row);
        }
        // Stays 0 when the sender's place is not among the rows, as for a place above 5. The prize
        // index then stays 0 too, instead of wrapping to 255.
        uint8_t medal = 0;
        for (const MatchResultRow& row : rows) {
            medal = row.place == s.place ? row.rank : medal;
        }
        return Replies{MatchResults(rows, m->ShowTime(), m->ItemBattle()),
                       MatchPrize(0, medal, 0, medal > 0 ? static_cast<uint8_t>(medal - 1) : 0)};
    });
    // Leaving: the room's answer, and the match goes on without the client.
    matchOr(3005, [this](ConnId conn, CMsg&) {
        // The match and the room are taken before LeaveRoom, since both are looked up through the
        // session's room. NextMatchRound needs the room that was left.
        MatchPlay* m = MatchOf(conn);
        const int room = Get(conn).room;
        Replies replies = LeaveRoom(conn);
        if (m != nullptr) {
            m->out.insert(conn);
            NextMatchRound(room, *m);
        }
        return replies;
    });
    // The relays: to the room under the sender's own place.
    const auto relay = [this, matchOr](uint16_t id, bool (*fits)(const MatchPlay&, uint8_t, CMsg&),
                                       CMsg (*answer)(uint8_t, CMsg&)) {
        matchOr(id, [this, fits, answer](ConnId conn, CMsg& request) {
            MatchPlay* m = MatchOf(conn);
            const Session& s = Get(conn);
            if (m == nullptr || m->finished || s.place >= 6 || m->out.count(conn) != 0 ||
                !fits(*m, s.place, request)) {
                return Replies{};
            }
            // fits has read the body already and answer reads the same fields again from the
            // beginning, so the request must be reset in between.
            request.Clear();
            ToRoom(s.room, answer(s.place, request));
            return Replies{};
        });
    };
    relay(
        4035,
        [](const MatchPlay&, uint8_t, CMsg& r) {
            uint16_t level = 0;
            r >> level;
            // A body of another length fails here first, so the level of a cut request is never
            // judged.
            return MatchExact(r, 2) && level <= 4;
        },
        [](uint8_t place, CMsg& r) {
            uint16_t level = 0;
            r >> level;
            return ComboMilestone(place, level);
        });
    relay(
        4044,
        [](const MatchPlay&, uint8_t, CMsg& r) {
            uint16_t code = 0;
            r >> code;
            return MatchExact(r, 2) && code <= 8;
        },
        [](uint8_t place, CMsg& r) {
            uint16_t code = 0;
            r >> code;
            return Milestone(place, code);
        });
    relay(
        4046,
        [](const MatchPlay& m, uint8_t, CMsg& r) {
            uint8_t first = 0, steps = 0, level = 0;
            int32_t count = 0;
            r >> first >> steps >> level >> count;
            // The order matters: count must be known to be whole and not negative before it is
            // cast to unsigned. The log check also relies on the read position standing right
            // behind count.
            return m.ShowTime() && !r.IsShort() && level <= 2 && count >= 0 &&
                   MatchGradeLogFits(r, static_cast<uint32_t>(count));
        },
        [](uint8_t place, CMsg& r) {
            uint8_t first = 0, steps = 0, level = 0;
            // Count and grade log serve the check alone; the room gets the first three fields.
            r >> first >> steps >> level;
            return OtherShowTime(place, first, steps, level);
        });
    // 4048 {own, target, item, reflected}, 4050 {own, item, percent}, 4052 {attacker, own,
    // item, reflected}: item-battle rooms only, the own place the sender's.
    relay(
        4048,
        [](const MatchPlay& m, uint8_t place, CMsg& r) {
            uint8_t own = 0, target = 0, item = 0, reflected = 0;
            r >> own >> target >> item >> reflected;
            // The target may be any of the six places, and nothing here asks whether someone sits
            // there.
            return m.ItemBattle() && MatchExact(r, 4) && target < 6 && MatchItemId(item) && reflected <= 1 &&
                   own == place;
        },
        [](uint8_t, CMsg& r) {
            uint8_t own = 0, target = 0, item = 0, reflected = 0;
            r >> own >> target >> item >> reflected;
            return ItemAttack(own, target, item, reflected);
        });
    relay(
        4050,
        [](const MatchPlay& m, uint8_t place, CMsg& r) {
            uint8_t own = 0, item = 0, percent = 0;
            r >> own >> item >> percent;
            // The percentage has to be in range, but ItemEnd passes on just the place and the
            // item.
            return m.ItemBattle() && MatchExact(r, 3) && MatchItemId(item) && percent <= 100 && own == place;
        },
        [](uint8_t, CMsg& r) {
            uint8_t own = 0, item = 0;
            r >> own >> item;
            return ItemEnd(own, item);
        });
    relay(
        4052,
        [](const MatchPlay& m, uint8_t place, CMsg& r) {
            uint8_t attacker = 0, own = 0, item = 0, reflected = 0;
            r >> attacker >> own >> item >> reflected;
            // Here the sender is the player who was hit, so its own place is the second byte and
            // the first names the attacker.
            return m.ItemBattle() && MatchExact(r, 4) && attacker < 6 && MatchItemId(item) && reflected <= 1 &&
                   own == place;
        },
        [](uint8_t, CMsg& r) {
            uint8_t attacker = 0, own = 0, item = 0, reflected = 0;
            r >> attacker >> own >> item >> reflected;
            return ItemHit(attacker, own, item, reflected);
        });
}
