// The loopback world's stage road after the stage room's start: the five stages' data
// (2503 -> 2504, 2511 -> 2512 and 2506), the start (4027 -> 4028), the step reports (4014 ->
// the short 4015 to the room) with the scripted players' own, the milestones' relays, the
// stage ends (4060, 4022), the choices (4056 gathered into 4057), the ranking (4063, 2507)
// and leaving (3005). The rules are WorldStagePlay.h's. A client's request that is cut, too
// long or out of range is dropped.
#include "tools/loopback/WorldStagePlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldDance.h"
#include "tools/loopback/WorldMatchPlay.h"
#include "tools/loopback/WorldModes.h"
#include "tools/loopback/WorldPlay.h"

namespace world {

namespace {

// The float's bits unchanged, so that it can be sent as a 32-bit word: 1.0 gives 0x3F800000.
// memcpy avoids the undefined behaviour of a pointer cast.
uint32_t StageFloatBits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// A one-byte count, broken like Wire::Count.
uint8_t StageCount(std::size_t n, const Break& brk) {
    return brk.kind == Break::Count ? static_cast<uint8_t>(brk.value) : static_cast<uint8_t>(n);
}

} // namespace

CMsg StageReady(Break brk) {
    return Wire(2512, brk).Done();
}

// The rate travels as its raw float bits; the callers pass as score the place's total in the
// current stage, not the step's gain.
CMsg StageScore(uint8_t place, uint32_t step, float rate, uint32_t score, int32_t hp,
                uint32_t bonus, Break brk) {
    Wire w(4015, brk);
    w.Place(place).U32(step).U32(StageFloatBits(rate)).U32(score).I32(hp).U32(bonus);
    return w.Done();
}

// The verdict is the last byte of an entry, behind four fields that are constantly zero.
CMsg StageVerdicts(const std::vector<StageVerdict>& entries, Break brk) {
    Wire w(4060, brk);
    w.Count(static_cast<uint32_t>(entries.size()));
    for (const StageVerdict& e : entries) {
        w.Place(e.place);
        for (uint32_t c : e.counts) {
            w.U32(c);
        }
        w.U32(e.score).U32(0).U8(0).U32(0).U8(0).U8(e.verdict);
    }
    return w.Done();
}

CMsg StageChoices(const std::vector<StageChoice>& entries, Break brk) {
    Wire w(4057, brk);
    w.U8(StageCount(entries.size(), brk));
    for (const StageChoice& e : entries) {
        w.Place(e.place).U8(e.choice);
    }
    return w.Done();
}

CMsg StageRanking(const std::vector<StageRank>& entries, Break brk) {
    Wire w(4063, brk);
    w.U8(StageCount(entries.size(), brk));
    for (const StageRank& e : entries) {
        w.Place(e.place).U8(e.passed).U8(e.rank).U8(e.extra).U8(e.warning).I32(e.minutes);
    }
    return w.Done();
}

} // namespace world

// One stage run of a stage room, from the first 4027 to its ranking.
struct CLoopbackWorld::StagePlay {
    // Playing turns to Choosing when a stage before the last has ended, and back to Playing with
    // the next stage. Over is final: the next 4027 makes a new StagePlay.
    enum Phase : uint8_t { Playing, Choosing, Over };
    Phase phase = Playing;
    uint8_t stage = 0;
    uint64_t runStart = 0;
    uint64_t start = 0;     // the current stage's start, server ms
    uint64_t nextStart = 0; // the next stage's, as 4022 told it
    std::set<ConnId> clients; // sent 4027
    std::set<ConnId> out;     // died, stopped or left
    std::set<ConnId> ended;   // ended the current stage (4021, or 4016 in the fifth)
    std::map<ConnId, uint8_t> choices;
    std::vector<uint8_t> scripted; // player places without a client, opponent aside
    bool inRun[6] = {};            // the place still plays
    // stageScore and reported restart with each stage; counts, passed and dance run on through the
    // whole run.
    uint32_t stageScore[6] = {};
    uint32_t counts[6][4] = {};
    uint32_t passed[6] = {};
    uint32_t reported[6] = {};
    world::DanceState dance[6]; // the scripted players' whole run
    uint32_t stageSteps = 0;    // the scripted steps of the last stage its clients ended
};

namespace {

bool StageExact(const CMsg& request, std::size_t bytes) {
    return request.Body().size() == bytes;
}

} // namespace

// A stage room has no flag of its own here: it is known by the opponent's name in place 0.
bool CLoopbackWorld::InStageRoom(const Session& s) const {
    if (s.room < 0 || static_cast<std::size_t>(s.room) >= m_rooms.size()) {
        return false;
    }
    const world::PlaceEntry& opponent = m_rooms[static_cast<std::size_t>(s.room)].At(0);
    return opponent.state == 1 && opponent.player.name == world::kStagePlayOpponent;
}

// The run conn takes part in, or null when it is not in a stage room or has not sent 4027 for this
// run. find leaves the map alone, where operator[] would add an empty entry.
CLoopbackWorld::StagePlay* CLoopbackWorld::StageOf(ConnId conn) {
    Session& s = Get(conn);
    if (!InStageRoom(s)) {
        return nullptr;
    }
    const auto found = m_stagePlays.find(s.room);
    if (found == m_stagePlays.end() || found->second->clients.count(conn) == 0) {
        return nullptr;
    }
    return found->second.get();
}

// The place is tested before the inRun lookup because inRun has six entries and a spectator's
// place is 6 or more.
bool CLoopbackWorld::StageClientPlays(ConnId conn, const StagePlay& r) {
    const Session& s = Get(conn);
    return s.place < 6 && r.out.count(conn) == 0 && r.inRun[s.place];
}

// A client whose stage end the room waits for: a player still in, or a spectator.
bool CLoopbackWorld::StageClientWatches(ConnId conn, const StagePlay& r, int room) {
    const Session& s = Get(conn);
    return s.room == room && r.out.count(conn) == 0 && (s.place >= 6 || r.inRun[s.place]);
}

// Every client still in the stage has ended it: the verdicts, then the choices or the end.
void CLoopbackWorld::EndStage(int room, StagePlay& r) {
    using namespace world;
    // Callers come here after any event that may complete the stage. Outside Playing nothing
    // happens, so a repeated call cannot send the verdicts twice.
    if (r.phase != StagePlay::Playing) {
        return;
    }
    // all stays true when no client is left, so anyone is needed to tell an empty stage from a
    // finished one.
    bool anyone = false, all = true;
    for (ConnId c : r.clients) {
        if (StageClientWatches(c, r, room)) {
            anyone = true;
            all = all && r.ended.count(c) != 0;
        }
    }
    if (!anyone) {
        FinishStageRun(room, r); // nobody left to play or watch
        return;
    }
    if (!all) {
        return;
    }
    // Taken now because GatherStageChoices zeroes reported. TickStagePlay uses it as the length of
    // the fifth stage when no client plays in it.
    for (const uint8_t p : r.scripted) {
        r.stageSteps = std::max(r.stageSteps, r.reported[p]);
    }
    std::vector<StageVerdict> verdicts;
    for (uint8_t p = 1; p < 6; ++p) {
        if (!r.inRun[p]) {
            continue;
        }
        StageVerdict v;
        v.place = p;
        std::copy(std::begin(r.counts[p]), std::end(r.counts[p]), v.counts);
        v.score = r.stageScore[p];
        // Reaching the target exactly passes. The 0 or 1 is also added to passed, which the
        // ranking and the prizes use.
        v.verdict = r.stageScore[p] >= kStagePlayTargets[r.stage] ? 1 : 0;
        r.passed[p] += v.verdict;
        verdicts.push_back(v);
    }
    ToRoom(room, StageVerdicts(verdicts));
    if (r.stage + 1 >= kMatchRounds) {
        FinishStageRun(room, r);
        return;
    }
    // The same moment is told to the clients and kept for the next stage; the message gets only
    // its low 32 bits.
    r.nextStart = m_clock() + kStageBreakMs;
    ToRoom(room, TeamNextRound(static_cast<uint32_t>(r.nextStart)));
    r.phase = StagePlay::Choosing;
    r.choices.clear();
    // Called at once because there may be no one to wait for: with only spectators left, the
    // scripted choices go out immediately.
    GatherStageChoices(room, r);
}

void CLoopbackWorld::GatherStageChoices(int room, StagePlay& r) {
    using namespace world;
    if (r.phase != StagePlay::Choosing) {
        return;
    }
    for (ConnId c : r.clients) {
        if (StageClientPlays(c, r) && r.choices.count(c) == 0) {
            return; // still choosing
        }
    }
    std::vector<StageChoice> entries;
    for (ConnId c : r.clients) {
        // A client that chose and then left is skipped, as StageClientPlays is asked again here.
        const auto chosen = r.choices.find(c);
        if (chosen != r.choices.end() && StageClientPlays(c, r)) {
            entries.push_back({Get(c).place, chosen->second});
        }
    }
    // The first scripted player stops after the first stage and the others go on: with places 2
    // and 3 scripted, stage 0 gives place 2 a 0 and place 3 a 1.
    for (std::size_t i = 0; i < r.scripted.size(); ++i) {
        const uint8_t p = r.scripted[i];
        if (r.inRun[p]) {
            entries.push_back({p, static_cast<uint8_t>(i == 0 && r.stage == 0 ? 0 : 1)});
        }
    }
    bool onward = false;
    for (const StageChoice& e : entries) {
        r.inRun[e.place] = e.choice == 1;
        onward = onward || e.choice == 1;
    }
    // The entries so far stand in connection order with the scripted players last, so they are
    // sorted by place for the message.
    std::sort(entries.begin(), entries.end(),
              [](const StageChoice& a, const StageChoice& b) { return a.place < b.place; });
    ToRoom(room, StageChoices(entries));
    // Asked after inRun was updated, so a player who just chose 0 no longer counts, while a
    // spectator does.
    const bool anyClient = std::any_of(r.clients.begin(), r.clients.end(),
                                       [&](ConnId c) { return StageClientWatches(c, r, room); });
    if (!onward || !anyClient) {
        FinishStageRun(room, r);
        return;
    }
    // start takes the time already announced in 4022. Clearing ended matters: old entries would
    // let the new stage end at once.
    ++r.stage;
    r.start = r.nextStart;
    r.phase = StagePlay::Playing;
    r.ended.clear();
    std::fill(std::begin(r.reported), std::end(r.reported), 0u);
    std::fill(std::begin(r.stageScore), std::end(r.stageScore), 0u);
}

// Over is set first, which makes later calls of EndStage and GatherStageChoices return. The
// ranking goes to the whole room, then each client still there gets its own prize message.
void CLoopbackWorld::FinishStageRun(int room, StagePlay& r) {
    using namespace world;
    r.phase = StagePlay::Over;
    const LiveRoom& live = m_rooms[static_cast<std::size_t>(room)];
    // Whole minutes, rounded down: 150000 ms gives 2.
    const int32_t minutes = static_cast<int32_t>((m_clock() - r.runStart) / 60000);
    std::vector<StageRank> rows;
    for (uint8_t p = 0; p < 6; ++p) {
        if (live.At(p).state != 1) {
            continue;
        }
        StageRank row;
        row.place = p;
        row.minutes = minutes;
        if (p != 0) {
            row.passed = static_cast<uint8_t>(r.passed[p]);
            // The rank is one more than the number of occupied places with more passed stages, so
            // equals share it: 3, 3 and 1 passed rank 1, 1 and 3.
            row.rank = 1;
            for (uint8_t q = 1; q < 6; ++q) {
                row.rank = static_cast<uint8_t>(
                    row.rank + (live.At(q).state == 1 && r.passed[q] > r.passed[p] ? 1 : 0));
            }
        }
        rows.push_back(row);
    }
    ToRoom(room, StageRanking(rows));
    for (ConnId c : r.clients) {
        const Session& s = Get(c);
        if (s.room != room) {
            continue;
        }
        const uint8_t medal = s.place < 6 ? static_cast<uint8_t>(r.passed[s.place]) : 0;
        // Without the test, a medal count of 0 less one would become 255 in the byte.
        m_server->Push(c, MatchPrize(0, medal, 0, medal > 0 ? static_cast<uint8_t>(medal - 1) : 0));
    }
}

void CLoopbackWorld::TickStagePlay(uint64_t now) {
    using namespace world;
    const std::vector<ConnId> connected = m_server->Clients();
    for (auto& [room, run] : m_stagePlays) {
        StagePlay& r = *run;
        // A client whose connection ended is out: the stage no longer waits for it.
        for (ConnId c : r.clients) {
            if (r.phase != StagePlay::Over && r.out.count(c) == 0 &&
                std::find(connected.begin(), connected.end(), c) == connected.end()) {
                r.out.insert(c);
                // Both are called because either phase may be waiting for this client; each
                // returns when the phase is not its own.
                EndStage(room, r);
                GatherStageChoices(room, r);
            }
        }
        // Besides holding the dancers until the start, this keeps the unsigned now - r.start from
        // wrapping.
        if (r.phase != StagePlay::Playing || now < r.start) {
            continue;
        }
        // At least 1, so a step time of 0 cannot divide by zero.
        const uint32_t stepMs = std::max<uint32_t>(m_world.playTimes.step, 1);
        // Steps completed since the start: 5000 ms at 2000 ms a step make 2. Past the cap no
        // scripted player dances further, and a late tick catches up in the loop below.
        const uint64_t due = std::min<uint64_t>((now - r.start) / stepMs, kMatchScriptedSteps);
        const LiveRoom& live = m_rooms[static_cast<std::size_t>(room)];
        for (const uint8_t p : r.scripted) {
            DanceState& d = r.dance[p];
            while (r.inRun[p] && r.reported[p] < due) {
                const uint32_t step = r.reported[p]++;
                // d.score runs over all stages, so only its growth goes to stageScore: from 1200
                // to 1268 adds 68.
                const uint32_t before = d.score;
                const DanceStep danced =
                    Dance(m_world.SkillOf(live.At(p).player.name), d,
                          ClockStepNotes(kMatchLevels[r.stage]), kMatchLevels[r.stage]);
                r.stageScore[p] += d.score - before;
                for (int k = 0; k < 4; ++k) {
                    r.counts[p][k] += danced.counts[k];
                }
                if (d.Out()) {
                    r.inRun[p] = false; // out of the run
                    ToRoom(room, StageScore(p, step, 0, r.stageScore[p], kMatchDeadHp, 0));
                    break;
                }
                const float rate = static_cast<float>(stepMs) / 1000.0f;
                ToRoom(room, StageScore(p, step, rate, r.stageScore[p], d.life, danced.counts[0]));
            }
        }
        // A spectator sends no end of the fifth stage: with no client player left in it, the
        // stage ends when the scripted players have danced as long as the one before.
        const bool playing = std::any_of(r.clients.begin(), r.clients.end(),
                                         [&](ConnId c) { return StageClientPlays(c, r); });
        // This is true with no scripted player at all; stageSteps is then 0 and its test below
        // keeps the stage from ending here.
        const bool danced = std::all_of(r.scripted.begin(), r.scripted.end(), [&](uint8_t p) {
            return !r.inRun[p] || r.reported[p] >= r.stageSteps;
        });
        if (r.stage + 1 == kMatchRounds && r.stageSteps > 0 && !playing && danced) {
            for (ConnId c : r.clients) {
                r.ended.insert(c);
            }
            EndStage(room, r);
        }
    }
}

// Wraps the replies already set on the server, so the other rooms' replies must be set before this
// is called. The room is tested at each request, not when attaching.
void CLoopbackWorld::AttachStagePlay() {
    using namespace world;
    using Replies = std::vector<CMsg>;
    // Each id keeps its other rooms' answer; in a stage room the run's answers it.
    const auto stageOr = [this](uint16_t id, CLoopbackServer::Reply stage) {
        CLoopbackServer::Reply other = m_server->GetReply(id);
        m_server->SetReply(id, [this, stage, other](ConnId conn, CMsg& request) {
            if (InStageRoom(Get(conn))) {
                return stage(conn, request);
            }
            return other ? other(conn, request) : Replies{};
        });
    };
    stageOr(2503, [this](ConnId, CMsg& request) {
        uint8_t stage = 0;
        request >> stage;
        // stage indexes kMatchLevels below, so it is held under kMatchRounds.
        if (!StageExact(request, 1) || stage >= kMatchRounds) {
            return Replies{};
        }
        MatchRound r;
        r.level = kMatchLevels[stage];
        // Each stage gets the first loaded header in both slots; only the level changes.
        if (!m_world.chartHeaders.empty()) {
            r.headerA = m_world.chartHeaders.front();
            r.headerB = m_world.chartHeaders.front();
        }
        return Replies{MatchRoundData(r, false)};
    });
    stageOr(2511, [](ConnId, CMsg& request) {
        if (!StageExact(request, 0)) {
            return Replies{};
        }
        // The events: {stage, seconds left, kind}, stage s firing kind s; the rest empty.
        MatchStartEntry events[6];
        for (uint8_t s = 0; s < 4; ++s) {
            events[s] = {s, kStageEventAt, s};
        }
        return Replies{StageReady(), MatchStart(events)};
    });
    stageOr(4027, [this](ConnId conn, CMsg& request) {
        if (!StageExact(request, 0)) {
            return Replies{};
        }
        Session& s = Get(conn);
        auto& run = m_stagePlays[s.room];
        // A run is stale when each of its clients is out or in another room; a newcomer then
        // starts afresh instead of joining it.
        const bool stale = run && std::none_of(run->clients.begin(), run->clients.end(), [&](ConnId c) {
                               return run->out.count(c) == 0 && Get(c).room == s.room;
                           });
        if (!run || run->phase == StagePlay::Over || stale) {
            run = std::make_shared<StagePlay>();
            const LiveRoom& room = m_rooms[static_cast<std::size_t>(s.room)];
            run->runStart = m_clock();
            run->start = m_clock() + m_world.playTimes.matchLead;
            // From 1, so inRun[0] stays false and the opponent neither dances nor gets a verdict.
            for (uint8_t p = 1; p < 6; ++p) {
                // Any session on the place makes it a client's, even before its own 4027, so the
                // server does not dance for a player who has yet to send it.
                const bool client = std::any_of(m_sessions.begin(), m_sessions.end(), [&](const auto& c) {
                    return c.second.room == s.room && c.second.place == p;
                });
                run->inRun[p] = room.At(p).state == 1;
                if (run->inRun[p] && !client) {
                    run->scripted.push_back(p);
                }
            }
        }
        // A client whose 4027 comes later joins the existing run and is told its current start.
        run->clients.insert(conn);
        return Replies{StartAt(static_cast<uint32_t>(run->start))};
    });
    stageOr(4014, [this](ConnId conn, CMsg& request) {
        StagePlay* r = StageOf(conn);
        const Session& s = Get(conn);
        if (r == nullptr || r->phase != StagePlay::Playing || !StageClientPlays(conn, *r)) {
            return Replies{};
        }
        uint32_t step = 0, rateBits = 0, c[4] = {}, combo = 0;
        int32_t hp = 0;
        request >> step >> rateBits >> c[0] >> c[1] >> c[2] >> c[3] >> combo >> hp;
        float rate = 0;
        std::memcpy(&rate, &rateBits, 4);
        if (!StageExact(request, 32) || !std::isfinite(rate) || rate < 0) {
            return Replies{};
        }
        // The fourth count goes into the tally but not into the score.
        r->stageScore[s.place] += ScoreOf(c[0], c[1], c[2]);
        for (int k = 0; k < 4; ++k) {
            r->counts[s.place][k] += c[k];
        }
        // Sent before the death test, so the room also sees the report of a player's last step.
        ToRoom(s.room, StageScore(s.place, step, rate, r->stageScore[s.place], hp, c[0]));
        if (hp <= kMatchDeadHp) {
            r->out.insert(conn);
            r->inRun[s.place] = false;
            // The others may have ended already and be waiting only for this player.
            EndStage(s.room, *r);
        }
        return Replies{};
    });
    stageOr(4021, [this](ConnId conn, CMsg& request) {
        StagePlay* r = StageOf(conn);
        // The fifth stage is refused here, as 4016 ends it. Spectators may send this too, since
        // out is tested but not the place.
        if (r == nullptr || !StageExact(request, 0) || r->phase != StagePlay::Playing ||
            r->out.count(conn) != 0 || r->stage + 1 >= kMatchRounds) {
            return Replies{};
        }
        r->ended.insert(conn);
        EndStage(Get(conn).room, *r);
        return Replies{};
    });
    // The dialog's report: in the fifth stage it is the stage's end for that client.
    stageOr(4016, [this](ConnId conn, CMsg&) {
        StagePlay* r = StageOf(conn);
        if (r != nullptr && r->phase == StagePlay::Playing && r->stage + 1 == kMatchRounds &&
            r->out.count(conn) == 0) {
            r->ended.insert(conn);
            EndStage(Get(conn).room, *r);
        }
        return Replies{};
    });
    stageOr(4056, [this](ConnId conn, CMsg& request) {
        StagePlay* r = StageOf(conn);
        uint8_t choice = 0;
        request >> choice;
        if (r == nullptr || r->phase != StagePlay::Choosing || !StageExact(request, 1) || choice > 1 ||
            !StageClientPlays(conn, *r)) {
            return Replies{};
        }
        // emplace keeps the first choice; a second one changes nothing.
        r->choices.emplace(conn, choice);
        GatherStageChoices(Get(conn).room, *r);
        return Replies{};
    });
    stageOr(3005, [this](ConnId conn, CMsg&) {
        // Run, room and place are read before LeaveRoom, because StageOf finds the run through the
        // session's room.
        StagePlay* r = StageOf(conn);
        const int room = Get(conn).room;
        const uint8_t place = Get(conn).place;
        Replies replies = LeaveRoom(conn);
        if (r != nullptr) {
            r->out.insert(conn);
            if (place < 6) {
                r->inRun[place] = false;
            }
            // Called once the client is marked out, so whichever phase was waiting for it can
            // complete.
            EndStage(room, *r);
            GatherStageChoices(room, *r);
        }
        return replies;
    });
    // Milestones: to the room under the sender's place.
    for (const uint16_t id : {uint16_t{4035}, uint16_t{4044}}) {
        stageOr(id, [this, id](ConnId conn, CMsg& request) {
            StagePlay* r = StageOf(conn);
            uint16_t code = 0;
            request >> code;
            if (r == nullptr || !StageExact(request, 2) || code > (id == 4035 ? 4 : 8) ||
                !StageClientPlays(conn, *r)) {
                return Replies{};
            }
            const Session& s = Get(conn);
            ToRoom(s.room, id == 4035 ? ComboMilestone(s.place, code) : Milestone(s.place, code));
            return Replies{};
        });
    }
}
