/*
 * Works out positions, scores and winners from its arguments and two constant tables, keeping no
 * state between calls. StageTug weighs a score against the opponent's progress, the kinds of value
 * StageScore and OpponentProgress give, and its percent is in the form MarkerX takes. Scores and
 * bar values are computed in 64 bits and clamped before they are narrowed, so large counts cannot
 * wrap round.
 */
#include "state/match/StageRules.h"

#include <algorithm>
#include <cmath>

namespace stage {
namespace {

struct StageSpot {
    float x, y, z;
};

// Row n - 1 holds the slots of n dancers.
constexpr StageSpot kStagePositions[kMaxDancers][kMaxDancers] = {
    {{-25, 0, 0}},
    {{-25, 0, 0}, {-50, 0, 50}},
    {{-25, 0, 0}, {-50, 0, 50}, {50, 0, 50}},
    {{-25, 0, 0}, {-50, 0, 50}, {50, 0, 50}, {0, 0, 50}},
    {{0, 0, 0}, {-100, 0, 50}, {100, 0, 50}, {-50, 0, 50}, {50, 0, 50}},
    {{-25, 0, 0}, {-100, 0, 50}, {100, 0, 50}, {-50, 0, 50}, {50, 0, 50}, {0, 0, 50}},
};

constexpr StageSpot kOutSpotTable[kOutSpots] = {
    {-145, 0, 145}, {-114, 0, 189}, {-36, 0, 225}, {35, 0, 227}, {160, 0, 130},
};

void StageCopy(const StageSpot& p, float out[3]) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// An empty or negative span gives the middle, 50, which also avoids dividing by zero.
int32_t StagePercent(int64_t value, int64_t span) {
    if (span <= 0) {
        return 50;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value * 100 / span, 0, 100));
}

} // namespace

bool StagePosition(int dancerCount, int slot, float out[3]) {
    // The slot is checked against the dancer count, not the table width: shorter rows are padded
    // with zeros, which would pass for a real position at the origin.
    if (dancerCount < 1 || dancerCount > kMaxDancers || slot < 0 || slot >= dancerCount) {
        return false;
    }
    StageCopy(kStagePositions[dancerCount - 1][slot], out);
    return true;
}

bool OutSpotPosition(uint32_t spot, float out[3]) {
    if (spot >= kOutSpots) {
        return false;
    }
    StageCopy(kOutSpotTable[spot], out);
    return true;
}

std::vector<uint32_t> FreeOutSpots(uint32_t dancers) {
    // Counted down in signed arithmetic: under two dancers there is no spot, not 2^32.
    std::vector<uint32_t> spots;
    // Six dancers give 4, 3, 2, 1, 0, which are all the indexes OutSpotPosition accepts.
    for (int64_t s = int64_t{dancers} - 2; s >= 0; --s) {
        spots.push_back(static_cast<uint32_t>(s));
    }
    return spots;
}

int32_t StageScore(uint32_t maxCombo, uint32_t grade4, uint32_t grade3, uint32_t grade2,
                   uint32_t misses) {
    // Combo 10, three of grade 4 and two misses give 180 + 150 - 20 = 310. Misses alone would go
    // below zero and are clamped to 0.
    const int64_t score = 18 * int64_t{maxCombo} + 50 * int64_t{grade4} + 40 * int64_t{grade3} +
                          20 * int64_t{grade2} - 10 * int64_t{misses};
    return static_cast<int32_t>(std::clamp<int64_t>(score, 0, INT32_MAX));
}

int32_t OpponentProgress(int32_t target, uint32_t judged, uint32_t noteCount) {
    if (noteCount == 0) {
        return 0;
    }
    // Kept between 0 and the target before truncation.
    const double share = std::min(1.0, static_cast<double>(judged) / noteCount);
    const auto whole = static_cast<double>(target);
    // The bounds are ordered by min and max because a negative target would otherwise put the
    // lower one above the upper, which std::clamp does not allow. Target 1000 with 1 of 3 notes
    // judged gives 333.
    const double progress =
        std::clamp(whole * share, std::min(0.0, whole), std::max(0.0, whole));
    return static_cast<int32_t>(std::trunc(progress));
}

TugOfWar StageTug(int32_t target, int32_t score, int32_t progress, uint32_t noteCount,
                  bool ownDead) {
    TugOfWar tug;
    const int64_t t = target;
    const int64_t s = score;
    const int64_t n = progress;
    // A dead player gets the opponent's bar with the default range 0 to 1, at position 0 and
    // percent 0.
    if (ownDead) {
        tug.opponentBar = true;
        return tug;
    }
    // Behind the opponent, the bar spans twice the target. Target 1000, progress 600 and score 400
    // give position 800 of 2000, so 40 percent.
    if (s < n) {
        tug.opponentBar = true;
        const int64_t span = 2 * t;
        if (span <= 0) {
            tug.percent = 50;
            return tug;
        }
        const int64_t v = t - n + s;
        tug.rangeMax = static_cast<int32_t>(std::min<int64_t>(span, INT32_MAX));
        tug.position = static_cast<int32_t>(std::clamp<int64_t>(v, 0, tug.rangeMax));
        tug.percent = n == 0 ? 0 : StagePercent(v, span);
        return tug;
    }
    // Level or ahead, the scale comes from g, the points the chart can give beyond the target.
    // With 100 notes and target 1800, g is 5000 and the range 20000; score 600 against progress
    // 400 gives position 10200, so 51 percent. Equal values give exactly 50.
    const int64_t g = kBestNoteScore * int64_t{noteCount} - t;
    if (4 * g <= 0) {
        // A target no chart can beat: an empty range, the marker in the middle.
        tug.percent = 50;
        return tug;
    }
    const int64_t v = s - n + 2 * g;
    tug.rangeMax = static_cast<int32_t>(std::min<int64_t>(4 * g, INT32_MAX));
    tug.position = static_cast<int32_t>(std::clamp<int64_t>(v, 0, tug.rangeMax));
    tug.percent = t + s == 0 ? 0 : StagePercent(v, 4 * g);
    return tug;
}

int32_t MarkerX(int32_t left, int32_t width, int32_t markerWidth, int32_t percent) {
    // Centres the marker on its point: left 100, width 200, marker 20 and 50 percent give 190. It
    // multiplies before dividing, since percent / 100 alone would be 0 below 100.
    return left - markerWidth / 2 + percent * width / 100;
}

std::vector<bool> StageWinners(const std::vector<uint32_t>& scores, uint32_t target) {
    std::vector<bool> won(scores.size(), false);
    bool anyPlayer = false;
    // Starts at 1 because the opponent's own score is not compared. Scores 0, 500, 900 against 800
    // make only dancer 2 win; against 1000, only dancer 0.
    for (std::size_t i = 1; i < scores.size(); ++i) {
        won[i] = scores[i] >= target;
        anyPlayer = anyPlayer || won[i];
    }
    // An empty list has no dancer 0 to write to. With the opponent alone in the list, it wins.
    if (!scores.empty()) {
        won[0] = !anyPlayer;
    }
    return won;
}

} // namespace stage
