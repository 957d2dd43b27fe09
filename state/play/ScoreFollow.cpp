/*
 * Reads and writes another player's running score and tells how that player's reported group
 * stands to the local step. Reader and writer choose the tail by the same test, sub-mode 3 before
 * ShowTime, so they must be changed together.
 */
#include "state/play/ScoreFollow.h"

#include <cmath>

#include "data/MsgReader.h"
#include "state/play/ScoreReport.h"

namespace play {

bool ReadPlaceScore(CMsg& msg, bool showTime, uint8_t subMode, PlaceScore* out) {
    CMsgReader r(msg);
    PlaceScore s;
    r >> s.place >> s.group;
    ReadF32(msg, &s.length);
    r >> s.score >> s.life >> s.counts[0] >> s.counts[1] >> s.counts[2] >> s.misses;
    if (subMode == 3) {
        r >> s.grade;
    } else if (showTime) {
        r >> s.bonus;
    }
    if (r.Ok() && s.place >= 6) {
        r.Fail("place");
    }
    if (r.Ok() && !std::isfinite(s.length)) {
        r.Fail("length");
    }
    if (!r.Ok()) {
        return r.Drop("CStateGameplay::OnPlayerScore");
    }
    *out = s;
    return true;
}

CMsg PlaceScoreMsg(const PlaceScore& s, bool showTime, uint8_t subMode) {
    CMsg msg;
    msg.ID(kMsgPlaceScore) << s.place << s.group;
    WriteF32(msg, s.length);
    msg << s.score << s.life << s.counts[0] << s.counts[1] << s.counts[2] << s.misses;
    if (subMode == 3) {
        msg << s.grade;
    } else if (showTime) {
        msg << s.bonus;
    }
    return msg;
}

Sync SyncOf(uint32_t group, uint32_t groupCount, uint32_t localStep, bool petRoom) {
    if (group >= groupCount) {
        return Sync::None;
    }
    const int64_t g = group;
    const int64_t s = localStep;
    // Outside pet rooms, S = 10 puts group 8 in step, 9 and above ahead, 7 and below behind. In a
    // pet room with 20 groups, S = 1 matches group 18. Signed 64-bit values keep s - 3 from
    // wrapping.
    const bool inStep = petRoom ? g == static_cast<int64_t>(groupCount) + s - 3 : g + 2 == s;
    if (inStep) {
        return Sync::InStep;
    }
    return g + 1 >= s ? Sync::Ahead : Sync::Behind;
}

} // namespace play
