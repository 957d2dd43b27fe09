/*
 * Sums dance step lengths into a ShowTime's duration and reads the relayed start of another
 * player's ShowTime.
 */
#include "state/play/ShowTimeRules.h"

#include "data/MsgReader.h"

namespace play {

ShowTimeSpan ShowTimeSpanFrom(uint32_t firstStep, uint32_t target,
                              const std::function<uint32_t(uint32_t)>& stepMs) {
    ShowTimeSpan span;
    uint32_t s = firstStep;
    for (;; ++s) {
        const uint32_t length = stepMs(s);
        if (length == 0) {
            break;
        }
        // Steps of 2000 ms from step 8 with target 5000 sum to 6000, so the count stops at step 10
        // and ms exceeds the target.
        span.ms += length;
        if (span.ms >= target) {
            break;
        }
    }
    span.lastStep = s;
    return span;
}

bool ReadShowTimeStartAck(CMsg& msg, const char* who, ShowTimeStartAck* out) {
    CMsgReader r(msg);
    ShowTimeStartAck v;
    v.result = r.Get<int32_t>();
    if (!r.Ok()) {
        return r.Drop(who);
    }
    // Only the result is kept here; the other members stay 0.
    if (v.result != 0) {
        *out = v;
        return true;
    }
    r >> v.place >> v.first >> v.steps >> v.level;
    if (!r.Ok() || !r.Place(v.place, 6) || v.level > 2) {
        if (r.Ok()) {
            r.Fail("level above 2");
        }
        return r.Drop(who);
    }
    *out = v;
    return true;
}

} // namespace play
