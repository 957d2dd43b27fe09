// The loopback world's replies while a song is played in a room.
#include "tools/loopback/WorldPlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldDance.h"
#include "tools/loopback/WorldMatchPlay.h"
#include "tools/loopback/WorldModes.h"

namespace world {

namespace {

constexpr std::size_t kHeaderBytes = 84;

uint32_t FloatBits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits;
}

Wire& PutHeader(Wire& w, const std::vector<uint8_t>& header) {
    for (std::size_t i = 0; i < kHeaderBytes; ++i) {
        w.U8(i < header.size() ? header[i] : 0);
    }
    return w;
}

} // namespace

uint32_t ScoreOf(uint32_t perfect, uint32_t cool, uint32_t bad) {
    return 100 * perfect + 50 * cool + 10 * bad;
}

CMsg StartReply(int32_t result, const std::vector<uint8_t>& headerA,
                const std::vector<uint8_t>& headerB, uint8_t mode, uint8_t subMode, Break brk) {
    return StartReply(result, headerA, headerB, mode, subMode, StartExtras{}, brk);
}

CMsg StartReply(int32_t result, const std::vector<uint8_t>& headerA,
                const std::vector<uint8_t>& headerB, uint8_t mode, uint8_t subMode,
                const StartExtras& extras, Break brk) {
    Wire w(4011, brk);
    w.I32(result);
    if (result != 0) {
        return w.Done();
    }
    PutHeader(w, headerA);
    if (subMode != 3 && subMode != 4) {
        PutHeader(w, headerB);
    }
    if (mode == 5) {
        std::size_t width = 0;
        for (const std::vector<uint8_t>& row : extras.grid) {
            width = std::max(width, row.size());
        }
        width = std::min<std::size_t>(width, 255);
        const std::size_t height = std::min<std::size_t>(extras.grid.size(), 255);
        w.U8(static_cast<uint8_t>(width)).U8(static_cast<uint8_t>(height));
        for (std::size_t r = 0; r < height; ++r) {
            for (std::size_t c = 0; c < width; ++c) {
                w.U8(c < extras.grid[r].size() ? extras.grid[r][c] : 0);
            }
        }
    } else if (mode == 6) {
        w.U32(0).U8(extras.petDance);
    }
    return w.Done();
}

CMsg StartAt(uint32_t serverMs, Break brk) {
    return Wire(4028, brk).U32(serverMs).Done();
}

PlayLayout PlayLayoutOf(uint8_t roomMode, uint8_t subMode) {
    PlayLayout l;
    l.petDance = roomMode == 6;
    l.showTime = roomMode == 4;
    l.itemBattle = roomMode == 5;
    l.moveUp = subMode == 3;
    return l;
}

CMsg PlaceScore(const PlaceReport& r, Break brk) {
    return PlaceScoreIn(PlayLayout{}, r, brk);
}

CMsg PlaceScoreIn(const PlayLayout& l, const PlaceReport& r, Break brk) {
    Wire w(4015, brk);
    w.Place(r.place).U32(r.group).U32(FloatBits(r.length)).U32(r.score).I32(r.life);
    w.U32(r.counts[0]).U32(r.counts[1]).U32(r.counts[2]).U32(r.misses);
    if (l.moveUp) {
        w.U8(r.grade);
    } else if (l.showTime) {
        w.U32(r.bonus);
    }
    return w.Done();
}

CMsg Results(const std::vector<ResultEntry>& entries, Break brk) {
    return ResultsIn(PlayLayout{}, entries, brk);
}

CMsg ResultsIn(const PlayLayout& l, const std::vector<ResultEntry>& entries, Break brk) {
    Wire w(4018, brk);
    w.Count(static_cast<uint32_t>(entries.size()));
    for (const ResultEntry& e : entries) {
        w.Place(e.place);
        for (uint32_t c : e.counts) {
            w.U32(c);
        }
        w.U32(e.maxCombo).U32(e.score).U8(e.rank);
        // Experience, or the pet's value; the shown value; the level gained or the pet byte.
        w.U32(l.petDance ? 0 : e.experience).U32(0).U8(0);
        if (l.petDance) {
            w.U32(0).U32(0);
        } else {
            w.U32(0); // privity
        }
        w.U8(0);
        if (l.showTime) {
            for (int k = 0; k < 5; ++k) {
                w.U8(255);
            }
            w.U32(0);
        }
        if (l.itemBattle) {
            w.I16(0);
        }
        w.U8(0).U32(0); // online time
        if (!l.petDance) {
            w.U32(0);
        }
        if (l.moveUp) {
            for (int k = 0; k < 5; ++k) {
                w.U32(0);
            }
        }
    }
    return w.Done();
}

CMsg ComboMilestone(uint8_t place, uint16_t code, Break brk) {
    return Wire(4036, brk).Place(place).U16(code).Done();
}

CMsg Milestone(uint8_t place, uint16_t code, Break brk) {
    return Wire(4045, brk).Place(place).U16(code).Done();
}

CMsg ReviveReply(uint8_t result, uint32_t left, Break brk) {
    Wire w(4075, brk);
    w.U8(result);
    if (result == 0) {
        w.U32(left);
    }
    return w.Done();
}

void AppendSamplePlay(const World& w, std::vector<CMsg>& out) {
    const std::vector<uint8_t> none(84, 0);
    const std::vector<uint8_t>& a =
        !w.chartHeaders.empty() && !w.chartHeaders[0].empty() ? w.chartHeaders[0] : none;
    out.push_back(StartReply(0, a, a, 0, 0));
    out.push_back(StartAt(11000));
    uint32_t score = 0;
    for (uint32_t group = 0; group < 2; ++group) {
        for (uint8_t place = 0; place < 6; ++place) {
            PlaceReport r;
            r.place = place;
            r.group = group;
            r.length = 2.0f;
            score += 850;
            r.score = score;
            r.life = 900;
            r.counts[0] = 8;
            r.counts[1] = 1;
            r.misses = 1;
            out.push_back(PlaceScore(r));
        }
    }
    out.push_back(ComboMilestone(1, 2));
    out.push_back(Milestone(2, 3));
    out.push_back(ReviveReply(0, 2));
    std::vector<ResultEntry> entries;
    for (uint8_t place = 0; place < 6; ++place) {
        ResultEntry e;
        e.place = place;
        e.counts[0] = 30;
        e.counts[1] = 4;
        e.counts[3] = 2;
        e.maxCombo = 20;
        e.score = 10000u - 100u * place;
        e.rank = static_cast<uint8_t>(place + 1);
        e.experience = 10;
        entries.push_back(e);
    }
    out.push_back(Results(entries));
}

} // namespace world

// One room's song: the running scores by place, the clients' as they report and the
// scripted players' as they dance, and how the scripted players keep time.
struct CLoopbackWorld::PlayScores {
    uint8_t mode = 0, subMode = 0, level = 0;
    uint32_t scores[6] = {};
    uint32_t counts[6][4] = {};
    uint32_t maxCombo[6] = {};
    world::DanceState dance[6]; // the scripted players'
    bool clientOut[6] = {};     // the client there sent its death report
    // The reports of the room's first client in play step the scripted players over the
    // same notes; when no client is left in play, the world's clock takes them through the
    // groups of the dance set left, each of the mean notes a report held.
    uint32_t paced = 0, pacedNotes = 0;
    uint32_t clockSteps = 0, clockGroup = 0;
    // The dance set's group count, once a client's report names it (its death report, or
    // the report of one of the last two groups); 0 until then.
    uint32_t groupCount = 0;
    uint32_t reports[6] = {}; // by client place
    uint64_t clockAt = 0;
    // The team mode's rounds (game mode 1): the fighters of round r are places r and
    // players / 2 + r (the start answer keeps the places in order); the scripted ones
    // dance on the world's clock from the round's start until a client ends the round, a
    // step a group of the dance set at most.
    bool started = false;
    uint32_t players = 0;
    uint32_t round = 0;
    uint64_t roundAt = 0;
    uint32_t roundSteps[6] = {};
    std::map<ConnId, uint32_t> roundsEnded; // 4021s by client

    bool Teams() const { return mode == 1; }
    // Life changes by the room's level, but in item battles.
    int LifeLevel() const { return mode == 5 ? -1 : level; }
};

void CLoopbackWorld::StartScores(int room) {
    m_plays[room].reset();
    PlayOf(room);
    m_roundScripts.erase(room);
}

CLoopbackWorld::PlayScores& CLoopbackWorld::PlayOf(int room) {
    std::shared_ptr<PlayScores>& play = m_plays[room];
    if (!play) {
        play = std::make_shared<PlayScores>();
        const world::LiveRoom& live = m_rooms[static_cast<std::size_t>(room)];
        play->mode = live.Header().mode;
        play->subMode = live.Header().subMode;
        play->level = live.Header().songLevel;
        for (uint8_t p = 0; p < 6; ++p) {
            play->players += live.At(p).state == 1 ? 1 : 0;
        }
    }
    return *play;
}

bool CLoopbackWorld::ClientAt(int room, uint8_t place) const {
    return std::any_of(m_sessions.begin(), m_sessions.end(), [&](const auto& c) {
        return c.second.room == room && c.second.place == place;
    });
}

bool CLoopbackWorld::Scripted(int room, uint8_t place) const {
    return place < 6 && m_rooms[static_cast<std::size_t>(room)].At(place).state == 1 &&
           !ClientAt(room, place);
}

void CLoopbackWorld::ScriptedStep(int room, PlayScores& play, uint32_t group, uint32_t notes) {
    using namespace world;
    const LiveRoom& live = m_rooms[static_cast<std::size_t>(room)];
    const PlayLayout layout = PlayLayoutOf(play.mode, play.subMode);
    for (uint8_t p = 0; p < 6; ++p) {
        if (!Scripted(room, p) || play.dance[p].Out()) {
            continue;
        }
        DanceState& d = play.dance[p];
        const DanceStep step =
            Dance(m_world.SkillOf(live.At(p).player.name), d, notes, play.LifeLevel());
        play.scores[p] = d.score;
        std::copy(std::begin(d.counts), std::end(d.counts), play.counts[p]);
        play.maxCombo[p] = d.maxCombo;
        // ShowTime rooms report the gauge there: it fills a little each step.
        const int32_t life =
            layout.showTime ? static_cast<int32_t>(std::min(40u * (group + 1), 1000u)) : d.life;
        ToRoom(room, PlaceScoreIn(layout, {p,
                                           group,
                                           step.length,
                                           d.score,
                                           life,
                                           {step.counts[0], step.counts[1], step.counts[2]},
                                           step.counts[3],
                                           step.grade}));
    }
}

void CLoopbackWorld::TeamStep(int room, PlayScores& play, uint64_t now) {
    using namespace world;
    const uint32_t rounds = play.players / 2;
    if (!play.Teams() || !play.started || play.round >= rounds || now < play.roundAt) {
        return;
    }
    const uint32_t stepMs = std::max<uint32_t>(m_world.playTimes.step, 1);
    const uint64_t steps = play.groupCount > 0 ? play.groupCount : kMatchScriptedSteps;
    const uint64_t due = std::min<uint64_t>((now - play.roundAt) / stepMs, steps);
    const LiveRoom& live = m_rooms[static_cast<std::size_t>(room)];
    for (const uint32_t fighter : {play.round, rounds + play.round}) {
        const auto p = static_cast<uint8_t>(fighter);
        if (!Scripted(room, p)) {
            continue;
        }
        DanceState& d = play.dance[p];
        while (!d.Out() && play.roundSteps[p] < due) {
            const uint32_t group = play.roundSteps[p]++;
            const DanceStep step = Dance(m_world.SkillOf(live.At(p).player.name), d,
                                         ClockStepNotes(play.level), play.LifeLevel());
            play.scores[p] = d.score;
            std::copy(std::begin(d.counts), std::end(d.counts), play.counts[p]);
            play.maxCombo[p] = d.maxCombo;
            ToRoom(room, PlaceScore({p,
                                     group,
                                     step.length,
                                     d.score,
                                     d.life,
                                     {step.counts[0], step.counts[1], step.counts[2]},
                                     step.counts[3]}));
            if (d.Out()) {
                ToRoom(room, TeamPlayerOut(p));
            }
        }
    }
}

void CLoopbackWorld::TickPlay(uint64_t now) {
    for (auto& [room, entry] : m_plays) {
        if (!entry) {
            continue;
        }
        PlayScores& play = *entry;
        const uint32_t stepMs = std::max<uint32_t>(m_world.playTimes.step, 1);
        while (play.clockSteps > 0 && now >= play.clockAt) {
            const uint32_t group =
                play.clockGroup + 2 < play.groupCount ? play.clockGroup : play.groupCount;
            const uint32_t notes = play.paced > 0 ? (play.pacedNotes + play.paced / 2) / play.paced
                                                  : world::ClockStepNotes(play.level);
            ScriptedStep(room, play, group, notes);
            ++play.clockGroup;
            --play.clockSteps;
            play.clockAt += stepMs;
        }
        TeamStep(room, play, now);
    }
}

void CLoopbackWorld::EndTeamRound(ConnId conn) {
    Session& s = Get(conn);
    if (s.room < 0) {
        return;
    }
    PlayScores& play = PlayOf(s.room);
    // The first client to end a round starts the next; the others' ends of it are late.
    if (play.roundsEnded[conn]++ < play.round) {
        return;
    }
    const uint64_t at = m_clock() + 3000;
    ToRoom(s.room, world::TeamNextRound(static_cast<uint32_t>(at)));
    ++play.round;
    play.roundAt = at;
    std::fill(std::begin(play.roundSteps), std::end(play.roundSteps), 0u);
    StartRound(s.room, play.round, at);
}

void CLoopbackWorld::AttachPlay() {
    using namespace world;
    using Replies = std::vector<CMsg>;
    // The room's own-place actions, answered to the whole room.
    const auto roomOf = [this](ConnId conn) -> LiveRoom* {
        Session& s = Get(conn);
        return s.room >= 0 ? &m_rooms[static_cast<std::size_t>(s.room)] : nullptr;
    };
    m_server->SetReply(4027, [this](ConnId conn, CMsg&) {
        const uint64_t at = m_clock() + m_world.playTimes.lead;
        const int room = Get(conn).room;
        if (room >= 0) {
            StartRound(room, 0, at);
            PlayScores& play = PlayOf(room);
            if (!play.started) {
                play.started = true;
                play.roundAt = at;
            }
        }
        return Replies{StartAt(static_cast<uint32_t>(at))};
    });
    m_server->SetReply(4014, [this, roomOf](ConnId conn, CMsg& request) {
        LiveRoom* room = roomOf(conn);
        Session& s = Get(conn);
        if (room == nullptr || s.place >= 6) {
            return Replies{};
        }
        PlayScores& play = PlayOf(s.room);
        const PlayLayout layout = PlayLayoutOf(play.mode, play.subMode);
        uint32_t step = 0, valueBits = 0, c[4] = {}, maxCombo = 0, fighterScore = 0;
        int32_t life = 0;
        uint8_t grade = 0;
        // A team fight's report carries the fighter's score where the others carry the
        // maximum combo.
        uint32_t& seventh = play.Teams() ? fighterScore : maxCombo;
        request >> step >> valueBits >> c[0] >> c[1] >> c[2] >> c[3] >> seventh >> life;
        float length = 0;
        if (layout.moveUp) {
            request >> grade; // a measure's report: its hit count, not a length
        } else {
            std::memcpy(&length, &valueBits, 4);
        }
        // The first client in play paces the scripted players (before this report's death).
        uint8_t pacer = 255;
        for (uint8_t p = 0; p < 6 && pacer == 255; ++p) {
            pacer = ClientAt(s.room, p) && !play.clientOut[p] ? p : pacer;
        }
        play.scores[s.place] += ScoreOf(c[0], c[1], c[2]);
        for (int k = 0; k < 4; ++k) {
            play.counts[s.place][k] += c[k];
        }
        play.maxCombo[s.place] = std::max(play.maxCombo[s.place], maxCombo);
        ToRoom(s.room, PlaceScoreIn(layout, {s.place,
                                             step,
                                             length,
                                             play.scores[s.place],
                                             life,
                                             {c[0], c[1], c[2]},
                                             c[3],
                                             grade}));
        const bool death = life <= kOutLife;
        play.clientOut[s.place] = play.clientOut[s.place] || death;
        // A step past the reports so far names the group count (MoveUp counts measures).
        if (!layout.moveUp && (death || step > play.reports[s.place] + 1)) {
            play.groupCount = step;
        }
        ++play.reports[s.place];
        if (play.Teams() || s.place != pacer) {
            return Replies{}; // team fighters keep the world's time
        }
        const uint32_t notes = c[0] + c[1] + c[2] + c[3];
        // A death report names the dance set's group count: the scripted players dance the
        // notes of the group under way, and when nobody is left to pace them, the rest.
        ScriptedStep(s.room, play, death ? (play.paced + 2 < step ? play.paced : step) : step,
                     notes);
        ++play.paced;
        play.pacedNotes += notes;
        bool anyone = false;
        for (uint8_t p = 0; p < 6; ++p) {
            anyone = anyone || (ClientAt(s.room, p) && !play.clientOut[p]);
        }
        if (death && !anyone && !layout.moveUp && step > play.paced) {
            play.clockGroup = play.paced;
            play.clockSteps = step - play.paced;
            play.clockAt = m_clock() + std::max<uint32_t>(m_world.playTimes.step, 1);
        }
        return Replies{};
    });
    m_server->SetReply(4016, [this, roomOf](ConnId conn, CMsg&) {
        LiveRoom* room = roomOf(conn);
        if (room == nullptr) {
            return Replies{};
        }
        const int index = Get(conn).room;
        PlayScores& play = PlayOf(index);
        play.clockSteps = 0; // the song is over
        // Teams and couples rank by the teams' totals: every player of the team with the
        // most ranks 1 (the client counts rank 1 of two teams a win), the next team 2, and
        // teams that tie share a rank. Elsewhere each player ranks by score, a tie shared.
        const bool teams = play.mode == 1 || play.mode == 2;
        const auto teamOf = [&](uint8_t p) {
            return std::min<uint8_t>(room->At(p).player.team, 3);
        };
        uint64_t totals[4] = {};
        for (uint8_t p = 0; p < 6; ++p) {
            if (room->At(p).state == 1) {
                totals[teamOf(p)] += play.scores[p];
            }
        }
        std::vector<ResultEntry> entries;
        for (uint8_t p = 0; p < 6; ++p) {
            if (room->At(p).state != 1) {
                continue;
            }
            ResultEntry e;
            e.place = p;
            std::copy(std::begin(play.counts[p]), std::end(play.counts[p]), e.counts);
            e.maxCombo = play.maxCombo[p];
            e.score = play.scores[p];
            e.rank = 1;
            if (teams) {
                for (uint64_t total : totals) {
                    e.rank += total > totals[teamOf(p)] ? 1 : 0;
                }
            } else {
                for (uint8_t q = 0; q < 6; ++q) {
                    e.rank += room->At(q).state == 1 && play.scores[q] > play.scores[p] ? 1 : 0;
                }
            }
            e.experience = e.score / 100;
            entries.push_back(e);
        }
        ToRoom(index, ResultsIn(PlayLayoutOf(play.mode, play.subMode), entries));
        return Replies{};
    });
    m_server->SetReply(3013, [this](ConnId conn, CMsg&) {
        Session& s = Get(conn);
        if (s.room < 0) {
            return Replies{};
        }
        return Replies{m_rooms[static_cast<std::size_t>(s.room)].Refresh(s.place)};
    });
    m_server->SetReply(4035, [this](ConnId conn, CMsg& request) {
        Session& s = Get(conn);
        uint16_t code = 0;
        request >> code;
        if (s.room >= 0) {
            ToRoom(s.room, ComboMilestone(s.place, code));
        }
        return Replies{};
    });
    m_server->SetReply(4044, [this](ConnId conn, CMsg& request) {
        Session& s = Get(conn);
        uint16_t code = 0;
        request >> code;
        if (s.room >= 0) {
            ToRoom(s.room, Milestone(s.place, code));
        }
        return Replies{};
    });
    m_server->SetReply(4074, [](ConnId, CMsg&) { return Replies{ReviveReply(0, 0)}; });
}
