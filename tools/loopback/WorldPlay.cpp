// The loopback world's replies while a song is played in a room.
#include "tools/loopback/WorldPlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "tools/loopback/LoopbackWorld.h"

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

// The running scores of one room's song, by place.
struct CLoopbackWorld::PlayScores {
    uint32_t scores[6] = {};
    uint32_t counts[6][4] = {};
    uint32_t maxCombo[6] = {};
};

void CLoopbackWorld::StartScores(int room) {
    m_plays[room] = std::make_shared<PlayScores>();
    m_roundScripts.erase(room);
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
        if (Get(conn).room >= 0) {
            StartRound(Get(conn).room, 0, at);
        }
        return Replies{StartAt(static_cast<uint32_t>(at))};
    });
    m_server->SetReply(4014, [this, roomOf](ConnId conn, CMsg& request) {
        LiveRoom* room = roomOf(conn);
        Session& s = Get(conn);
        if (room == nullptr || s.place >= 6) {
            return Replies{};
        }
        auto& play = m_plays[s.room];
        if (!play) {
            play = std::make_shared<PlayScores>();
        }
        const PlayLayout layout = PlayLayoutOf(room->Header().mode, room->Header().subMode);
        uint32_t step = 0, valueBits = 0, c[4] = {}, maxCombo = 0, fighterScore = 0;
        int32_t life = 0;
        uint8_t grade = 0;
        // A team fight's report carries the fighter's score where the others carry the
        // maximum combo.
        uint32_t& seventh = room->Header().mode == 1 ? fighterScore : maxCombo;
        request >> step >> valueBits >> c[0] >> c[1] >> c[2] >> c[3] >> seventh >> life;
        float length = 0;
        if (layout.moveUp) {
            request >> grade; // a measure's report: its hit count, not a length
        } else {
            std::memcpy(&length, &valueBits, 4);
        }
        play->scores[s.place] += ScoreOf(c[0], c[1], c[2]);
        for (int k = 0; k < 4; ++k) {
            play->counts[s.place][k] += c[k];
        }
        play->maxCombo[s.place] = std::max(play->maxCombo[s.place], maxCombo);
        ToRoom(s.room, PlaceScoreIn(layout, {s.place, step, length, play->scores[s.place], life,
                                             {c[0], c[1], c[2]}, c[3], grade}));
        for (uint8_t p = 0; p < 6; ++p) {
            if (p == s.place || room->At(p).state != 1) {
                continue;
            }
            play->scores[p] += ScoreOf(kScriptedPerfect, kScriptedCool, 0);
            play->counts[p][0] += kScriptedPerfect;
            play->counts[p][1] += kScriptedCool;
            play->counts[p][3] += kScriptedMiss;
            ToRoom(s.room, PlaceScoreIn(layout, {p,
                                                 step,
                                                 1.0f,
                                                 play->scores[p],
                                                 900,
                                                 {kScriptedPerfect, kScriptedCool, 0},
                                                 kScriptedMiss,
                                                 4}));
        }
        return Replies{};
    });
    m_server->SetReply(4016, [this, roomOf](ConnId conn, CMsg&) {
        LiveRoom* room = roomOf(conn);
        if (room == nullptr) {
            return Replies{};
        }
        const int index = Get(conn).room;
        auto& play = m_plays[index];
        if (!play) {
            play = std::make_shared<PlayScores>();
        }
        // A team fight ranks by the teams' totals: every player of the team with the most
        // ranks 1 (the client counts rank 1 of two teams a win), the next team 2, and teams
        // that tie share a rank. Elsewhere each player ranks by score, a tie shared.
        const bool teams = room->Header().mode == 1;
        const auto teamOf = [&](uint8_t p) {
            return std::min<uint8_t>(room->At(p).player.team, 3);
        };
        uint64_t totals[4] = {};
        for (uint8_t p = 0; p < 6; ++p) {
            if (room->At(p).state == 1) {
                totals[teamOf(p)] += play->scores[p];
            }
        }
        std::vector<ResultEntry> entries;
        for (uint8_t p = 0; p < 6; ++p) {
            if (room->At(p).state != 1) {
                continue;
            }
            ResultEntry e;
            e.place = p;
            std::copy(std::begin(play->counts[p]), std::end(play->counts[p]), e.counts);
            e.maxCombo = play->maxCombo[p];
            e.score = play->scores[p];
            e.rank = 1;
            if (teams) {
                for (uint64_t total : totals) {
                    e.rank += total > totals[teamOf(p)] ? 1 : 0;
                }
            } else {
                for (uint8_t q = 0; q < 6; ++q) {
                    e.rank += room->At(q).state == 1 && play->scores[q] > play->scores[p] ? 1 : 0;
                }
            }
            e.experience = e.score / 100;
            entries.push_back(e);
        }
        ToRoom(index, ResultsIn(PlayLayoutOf(room->Header().mode, room->Header().subMode),
                                entries));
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
