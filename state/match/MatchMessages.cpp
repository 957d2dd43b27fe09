/*
 * Turns message bodies into plain structs and works out the round's start time and gauge levels.
 * Each reader fills a local value through CMsgReader and writes the caller's output only once the
 * read has succeeded, so a failed read leaves that output untouched. BoardScoreMsg writes the
 * fields in the order ReadBoardScore takes them, so the two must change together. The functions
 * share no state and can be called in any order.
 */
#include "state/match/MatchMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/MsgReader.h"
#include "state/play/ScoreReport.h"

namespace match {

bool ReadRoundData(CMsg& msg, bool itemBattle, RoundData* out) {
    CMsgReader r(msg);
    RoundData d;
    d.result = r.Get<int32_t>();
    if (!r.Ok()) {
        return r.Drop("CStateGameplayMatch::OnDEDODOZUMusicDataAck");
    }
    if (d.result != 0) {
        *out = d;
        return true;
    }
    d.song = r.Get<uint32_t>();
    d.difficulty = r.Get<uint8_t>();
    for (NoteHeader& h : d.headers) {
        msg.ReadData(h.bytes, NoteHeader::kSize);
    }
    if (itemBattle) {
        d.gridWidth = r.Get<uint8_t>();
        d.gridHeight = r.Get<uint8_t>();
        // Two bytes multiply to at most 65025 cells. The count is tested against the body before
        // the resize, so a short message cannot force a large grid.
        const uint32_t cells = uint32_t{d.gridWidth} * d.gridHeight;
        if (r.Ok() && !r.Count(cells, 1)) {
            return r.Drop("CStateGameplayMatch::OnDEDODOZUMusicDataAck");
        }
        d.grid.resize(cells);
        if (cells != 0) {
            msg.ReadData(d.grid.data(), cells);
        }
    }
    if (!r.Ok()) {
        return r.Drop("CStateGameplayMatch::OnDEDODOZUMusicDataAck");
    }
    *out = std::move(d);
    return true;
}

uint32_t SongIndexOf(uint32_t song) {
    // For example 0x0100002A becomes 0x2A, while 0x0200002A stays as it is.
    return (song >> 24) == 1 ? song & 0x00FFFFFFu : song;
}

bool ReadStartEntries(CMsg& msg, std::vector<StartEntry>* out) {
    CMsgReader r(msg);
    StartEntry e[6];
    for (StartEntry& x : e) {
        r >> x.marker >> x.value >> x.extra;
    }
    if (!r.Ok()) {
        return r.Drop("CStateGameplayMatch::OnMatchStartAck");
    }
    out->clear();
    for (int i = 0; i < 6; ++i) {
        // Skipped entries leave no gap, so a position in the output need not be the entry's
        // position in the message.
        if (i == 0 || e[i].marker != 255) {
            out->push_back(e[i]);
        }
    }
    return true;
}

bool ReadBoardScore(CMsg& msg, bool showTime, BoardScore* out) {
    CMsgReader r(msg);
    BoardScore s;
    r >> s.place >> s.step;
    play::ReadF32(msg, &s.rate);
    r >> s.score >> s.hp >> s.bonus >> s.unused[0] >> s.unused[1] >> s.unused[2];
    if (showTime) {
        r >> s.showTimeBonus;
    }
    if (r.Ok() && !std::isfinite(s.rate)) {
        r.Fail("rate not finite");
    }
    if (!r.Ok()) {
        return r.Drop("CStateGameplayMatch::OnScoreBoardAck");
    }
    *out = s;
    return true;
}

CMsg BoardScoreMsg(const BoardScore& s, bool showTime) {
    CMsg msg;
    msg.ID(4015) << s.place << s.step;
    play::WriteF32(msg, s.rate);
    msg << s.score << s.hp << s.bonus << s.unused[0] << s.unused[1] << s.unused[2];
    if (showTime) {
        msg << s.showTimeBonus;
    }
    return msg;
}

// 450 notes give 450 / 200 = 2, so k is 3 and the levels are 180, 276 and 480. From 1200 notes on
// k stays 7: 420, 644 and 1120.
RoundThresholds ThresholdsOfNotes(uint32_t notes) {
    // 60/92/160 for each step of 200 notes, up to seven steps.
    const int32_t k = static_cast<int32_t>(std::min<uint32_t>(notes / 200, 6)) + 1;
    return {60 * k, 92 * k, 160 * k};
}

// A clock of 5 and a start of 0xFFFFFFFB give 10 elapsed across the wrap; a clock of 1000 and a
// start of 1500 give false and 0.
bool StartReached(uint32_t now, uint32_t start, uint32_t* elapsed) {
    const uint32_t d = now - start;
    // A difference past half the range is a start ahead of the clock.
    if (d >= 0x80000000u) {
        *elapsed = 0;
        return false;
    }
    *elapsed = d;
    return true;
}

} // namespace match
