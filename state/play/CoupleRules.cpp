/*
 * Works out the couple mode's seats, poses and scoreboard from plain values, keeping no state
 * between calls. Seating groups the dancers by team first and sorts the two seats by sex
 * afterwards. The pose choice turns a perfect rate and a note tier into a clip category, and the
 * show shift is keyed on category and clip index. The scoreboard builds in steps that depend on
 * each other: overall ranks, one representative per team, then display rows.
 */
#include "state/play/CoupleRules.h"

#include <algorithm>
#include <cstddef>

namespace play {

namespace {

constexpr CoupleSlot kCoupleSlots[3] = {
    {{{-20, 0, -20}, {20, 0, -20}}, {-90, 90}, {0, 60, 10}},
    {{{-105, 0, 75}, {-65, 0, 75}}, {-90, 90}, {-90, 60, 105}},
    {{{65, 0, 75}, {105, 0, 75}}, {-90, 90}, {90, 60, 105}}};

} // namespace

// An index outside 0-2 falls back to slot 0, so the reference always points into the table.
const CoupleSlot& CoupleSlotOf(int slot) {
    return kCoupleSlots[slot >= 0 && slot < 3 ? slot : 0];
}

// Teams get couple slots in order of first appearance, not by team number. With four players of
// teams 3, 1, 3, 1, team 3 takes slot 0 and team 1 slot 1, so before the exchange by sex coupleOf
// starts 0, 1, 0, 1 and seatOf 0, 0, 1, 1.
Seating SeatCouples(uint32_t players, const std::vector<SeatPlayer>& slots) {
    Seating s;
    if (players != 2 && players != 4 && players != 6) {
        s.failed = true;
        return s;
    }
    uint8_t teamSlot[4] = {kNoSeat, kNoSeat, kNoSeat, kNoSeat};
    uint8_t seated[4] = {};
    uint32_t count = 0;
    for (std::size_t j = 0; j < slots.size() && j < 6; ++j) {
        uint8_t couple = kNoSeat;
        uint8_t seat = kNoSeat;
        // Two players sit together whatever their teams say; count hands out seats 0 and 1 in slot
        // order.
        if (players == 2) {
            couple = 0;
            seat = static_cast<uint8_t>(count);
        } else {
            const uint8_t t = slots[j].team;
            if (t < 1 || t > 3) {
                continue;
            }
            if (teamSlot[t] == kNoSeat) {
                for (uint8_t c = 0; c < 3; ++c) {
                    bool taken = false;
                    for (uint8_t u = 1; u <= 3; ++u) {
                        taken = taken || teamSlot[u] == c;
                    }
                    if (!taken) {
                        teamSlot[t] = c;
                        break;
                    }
                }
            }
            couple = teamSlot[t];
            seat = seated[t];
        }
        // A third member of a team (or of a two-player room) has no seat.
        if (couple == kNoSeat || seat >= 2) {
            continue;
        }
        ++count;
        if (players != 2) {
            ++seated[slots[j].team];
        }
        s.couples[couple][seat] = static_cast<uint8_t>(j);
        s.coupleOf[j] = couple;
        s.seatOf[j] = seat;
        if (seat == 0) {
            // Set before the exchange below, so it names the first dancer in slot order, who may
            // end up on seat 1.
            s.firstOfTeam[players == 2 ? 0 : slots[j].team - 1] = static_cast<uint8_t>(j);
        }
    }
    // Man to seat 1, woman to seat 0: the two entries are exchanged, so two of one sex
    // still sit on two seats.
    for (uint32_t c = 0; c < players / 2 && c < 3; ++c) {
        // An empty seat counts as neither sex: a lone man moves to seat 1 and leaves seat 0 empty,
        // a lone woman stays. seatOf has to follow the exchange or it would disagree with couples.
        const uint8_t a = s.couples[c][0];
        const uint8_t b = s.couples[c][1];
        const bool aMan = a != kNoSeat && slots[a].male != 0;
        const bool bWoman = b != kNoSeat && slots[b].male == 0;
        if (aMan || bWoman) {
            s.couples[c][0] = b;
            s.couples[c][1] = a;
            if (b != kNoSeat) {
                s.seatOf[b] = 0;
            }
            if (a != kNoSeat) {
                s.seatOf[a] = 1;
            }
        }
    }
    return s;
}

float PerfectRate(uint32_t perfect, uint32_t notes) {
    return notes == 0 ? 0.0f : static_cast<float>(perfect) / static_cast<float>(notes);
}

// The cast drops the fraction: a rate of 0.5 gives 10.53, so 10 hearts, and a rate of 1 gives 21,
// held at 20.
int32_t LitHearts(float rate) {
    // In double: a rate of 0.95 stays just below 20 hearts.
    const auto n = static_cast<int32_t>(static_cast<double>(rate) * 100.0 *
                                             static_cast<double>(0.21052632f));
    return n > 20 ? 20 : (n < 0 ? 0 : n);
}

int BestCouple(const float sums[3], uint32_t couples) {
    int best = -1;
    float top = 0;
    for (uint32_t c = 0; c < couples && c < 3; ++c) {
        if (sums[c] > top) {
            top = sums[c];
            best = static_cast<int>(c);
        }
    }
    return best;
}

// With an item the rate decides nothing but photo, and out suppresses the clip. Without one the
// rate and tier decide, and out is not read.
LoverPose ChooseLoverPose(float rate, uint32_t item, uint8_t tier, bool out) {
    LoverPose p;
    p.photo = rate >= 0.8f;
    if (item != 0) {
        static constexpr float kX0[3] = {-29.958f, -28.406f, -23.87f};
        static constexpr float kX1[3] = {4.5f, 12.196f, 10.663f};
        static constexpr float kZ[3] = {-20, 30, -10};
        if (item >= 100892 && item <= 100894) {
            // Item 100893 gives k = 1: category 38, x of -28.406 and 12.196, z of 30, and the
            // lover camera.
            const uint32_t k = item - 100892;
            p.category = static_cast<uint8_t>(37 + k);
            p.loverCamera = item == 100893;
            p.placed = true;
            p.x[0] = kX0[k];
            p.x[1] = kX1[k];
            p.z = kZ[k];
        } else {
            p.category = 0;
        }
        p.pose = !out;
        return p;
    }
    if (rate <= 0.7f) {
        return p;
    }
    p.pose = true;
    if (rate < 0.8f) {
        p.category = 13;
        p.index = 0;
    } else if (rate < 0.9f) {
        p.category = tier == 2 ? 14 : 13;
        p.index = tier == 2 ? -1 : 0;
    } else if (rate < 0.98f) {
        p.category = tier == 2 ? 15 : 14;
    } else {
        // Tiers 0, 1 and 2 give categories 14, 15 and 16; index stays -1, so the clip is drawn at
        // random.
        p.category = static_cast<uint8_t>(14 + (tier > 2 ? 2 : tier));
        p.fireworks = tier == 2;
    }
    return p;
}

// Category 14, index 0 shifts both partners by -15, so their distance holds; category 15, index 0
// shifts them 3.5 in opposite directions.
float ShowShift(int seat, uint8_t category, uint32_t index) {
    if (seat == 0) {
        if (category == 14 && index == 0) {
            return -15;
        }
        if (category == 15 && index == 0) {
            return 3.5f;
        }
        if (category == 16 && index <= 1) {
            return 5;
        }
        return 0;
    }
    if (category == 14) {
        return index == 0 ? -15.0f : (index == 1 ? -40.0f : 0.0f);
    }
    if (category == 15) {
        return index == 0 ? -3.5f : (index == 1 ? -40.0f : 0.0f);
    }
    if (category == 16 && index == 1) {
        return -35;
    }
    return 0;
}

uint8_t NoteTier(uint32_t notes) {
    return notes < 300 ? 0 : (notes < 500 ? 1 : 2);
}

CoupleBoard ComputeCoupleBoard(const CoupleBoardInput& in) {
    CoupleBoard out;
    const uint32_t n = std::min<uint32_t>(in.players, 6);
    int32_t inGroup0 = 0;
    for (uint32_t i = 0; i < n; ++i) {
        inGroup0 += in.present[i] && in.groups[i] == 0 ? 1 : 0;
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (!in.present[i] || in.groups[i] > 1) {
            continue;
        }
        int32_t rank = 0;
        for (uint32_t j = 0; j < n; ++j) {
            // Equal scores rank the lower slot first, so no two slots share a rank. Scores 500,
            // 700, 700 in groups 0, 0, 1 give ranks 1, 0 and 2, as group 1 starts after the two of
            // group 0.
            if (j != i && in.present[j] && in.groups[j] == in.groups[i] &&
                (in.scores[j] > in.scores[i] || (j < i && in.scores[j] == in.scores[i]))) {
                ++rank;
            }
        }
        out.overall[i] = in.groups[i] == 0 ? rank : rank + inGroup0;
    }
    auto usable = [&](uint8_t slot) { return slot < n && in.present[slot]; };
    uint8_t byTeam[3] = {kNoSeat, kNoSeat, kNoSeat};
    for (const auto& couple : in.couples) {
        uint8_t candidate = kNoSeat;
        if (usable(couple[0]) && out.overall[couple[0]] >= 0) {
            candidate = couple[0];
        }
        const uint8_t second = couple[1];
        // Seat 1 replaces seat 0 when it ranks better, or when seat 0 gave no candidate.
        if (usable(second) &&
            (candidate == kNoSeat ||
             (out.overall[second] >= 0 && out.overall[second] <= out.overall[candidate]))) {
            candidate = second;
        }
        if (candidate != kNoSeat && in.teams[candidate] >= 1 && in.teams[candidate] <= 3) {
            byTeam[in.teams[candidate] - 1] = candidate;
        }
    }
    // Walking byTeam puts the representatives in team order, which later settles equal scores.
    for (uint8_t slot : byTeam) {
        if (slot != kNoSeat) {
            out.reps[out.repCount++] = slot;
        }
    }
    if (in.pairing != 1 && in.pairing != 3) {
        for (uint32_t i = 0; i < n; ++i) {
            if (out.overall[i] >= 0) {
                out.rows[i] = static_cast<uint8_t>(out.overall[i]);
            }
        }
        return out;
    }
    // Here overall and reps are already filled, but rows and teamPosition stay at 255.
    if (in.pairing == 3 && out.repCount < 3) {
        out.fallback = true;
        return out;
    }
    const uint32_t counted = in.pairing == 1 ? std::min<uint32_t>(out.repCount, 2) : 3;
    uint8_t order[3] = {out.reps[0], out.reps[1], out.reps[2]};
    // Highest score first; equal scores keep the representatives' order.
    std::stable_sort(order, order + counted,
                     [&](uint8_t a, uint8_t b) { return in.scores[a] > in.scores[b]; });
    for (uint32_t k = 0; k < counted; ++k) {
        const uint8_t rep = order[k];
        // Each team takes two rows, the representative above the partner. Representatives with 900
        // and 1200 points get rows 2 and 0, and their partners rows 3 and 1.
        out.rows[rep] = static_cast<uint8_t>(2 * k);
        out.teamPosition[in.teams[rep]] = static_cast<uint8_t>(k);
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (!in.present[i] || out.rows[i] != kNoSeat || in.teams[i] > 3) {
            continue;
        }
        for (uint32_t k = 0; k < counted; ++k) {
            if (in.teams[order[k]] == in.teams[i]) {
                out.rows[i] = static_cast<uint8_t>(2 * k + 1);
            }
        }
    }
    return out;
}

} // namespace play
