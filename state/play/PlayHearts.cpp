// The couple mode's hearts: a big heart over each couple whose outline lights with the
// partners' perfect rates, its chase of twinkling hearts, and the move of the best couple
// to the front slot. Every change is recorded for the replay.
#include <algorithm>

#include "character/Dancer.h"
#include "platform/clock/Utilix.h"
#include "state/play/CoupleRules.h"
#include "state/play/HeartChase.h"
#include "state/play/Replay.h"
#include "state/play/StateGameplay.h"
#include "system/BillboardAnim.h"
#include "system/BillboardSet.h"
#include "system/FrameClock.h"
#include "system/Random.h"
#include "system/UIPicMgr.h"

namespace {

// The outline's left half from the bottom up; the right half mirrors it.
constexpr float kHeartOutline[20][2] = {
    {-11, -77}, {-24, -70}, {-34, -62}, {-44, -53}, {-53, -44}, {-62, -35}, {-72, -24},
    {-80, -13}, {-85, -1},  {-89, 11},  {-91, 24},  {-91, 37},  {-87, 49},  {-81, 60},
    {-72, 69},  {-62, 76},  {-49, 80},  {-34, 78},  {-21, 72},  {-12, 63}};

std::unique_ptr<CBillboardAnim> HeartAnim(const char* clip, float size, float x, float y, float z,
                                          float scale, CSceneNode* parent, bool loop) {
    auto anim = std::make_unique<CBillboardAnim>();
    anim->Attach(clip, D3DXVECTOR2(size, size), x, y, z, scale, parent);
    anim->SetLoop(loop);
    return anim;
}

CSceneNode* HeartNode(const std::unique_ptr<CBillboardAnim>& anim) {
    return anim != nullptr ? static_cast<CSceneNode*>(anim->GetSet()) : nullptr;
}

} // namespace

// Builds one couple's hearts as a tree: the big heart at the couple's slot, the inner heart on it,
// the outline on the inner heart. Parents are made first because HeartNode needs their set, and
// moving the big heart carries all the others.
void CStateGameplay::CreateHearts(int c) {
    CoupleHearts& h = hearts[c];
    const play::CoupleSlot& slot = play::CoupleSlotOf(c);
    h.big = HeartAnim("Hearts\\big_heart.an", 256, slot.heart[0], slot.heart[1], slot.heart[2],
                      0.3f, nullptr, true);
    h.inner = HeartAnim("Hearts\\big_heart_f.an", 256, 0, 0, -1, 1, HeartNode(h.big), true);
    // Bit 17 of the random number picks one of two chase styles, 0 or 1.
    h.chaseStyle = (static_cast<uint32_t>(GameRandom()()) >> 17) % 2;
    h.chaseTick[0] = h.chaseTick[1] = FrameTime();
    h.chaseIndex[0] = h.chaseIndex[1] = 1;
    h.chaseLimit[0] = h.chaseLimit[1] = 0;
    // Heart 0 is the tip at the bottom, 1 to 20 climb the left half and 21 to 40 the right: 1
    // stands at (-11, -77), 21 at (11, -77).
    for (int k = 0; k < 41; ++k) {
        float x = 0, y = -87;
        if (k >= 1 && k <= 20) {
            x = kHeartOutline[k - 1][0];
            y = kHeartOutline[k - 1][1];
        } else if (k > 20) {
            x = -kHeartOutline[k - 21][0];
            y = kHeartOutline[k - 21][1];
        }
        h.small[k] = HeartAnim("Hearts\\small_heart.an", 16, x, y, -1, 1, HeartNode(h.inner), false);
        h.small[k]->SetVisible(false);
    }
    // The middle heart hangs on the tip heart, not on the inner one, so its 47 is counted from the
    // tip at y -87, which puts it at -40 in the inner heart.
    h.small[41] =
        HeartAnim("Hearts\\middle_heart.an", 32, 0, 47, -2, 1, HeartNode(h.small[0]), false);
    h.small[41]->SetVisible(false);
}

void CStateGameplay::ReleaseHeartBillboards() {
    for (int c = 0; c < 3; ++c) {
        ReleaseCoupleHearts(c);
    }
}

void CStateGameplay::ReleaseCoupleHearts(int couple) {
    CoupleHearts& h = hearts[couple];
    // Children first: each hangs on the one before it.
    for (int k = 41; k >= 0; --k) {
        h.small[k].reset();
    }
    h.inner.reset();
    h.big.reset();
}

// Either moves two couples that change places or rates the couples, not both in one update: while
// an exchange runs, no rate is taken and no event recorded. The dancers dance and update in both
// cases.
void CStateGameplay::UpdateHearts() {
    ILocalTime* clock = FrameClock();
    if (swapActive != 0) {
        const bool done = clock != nullptr && clock->IsTimeUp(&swapStart, 1000, 0);
        for (int k = 0; k < 6; ++k) {
            const D3DXVECTOR3 to{swapTargets[k][0], swapTargets[k][1], swapTargets[k][2]};
            // Entries 2 and 5 hold couple numbers, for hearts; the other four hold dancer indices.
            if (k == 2 || k == 5) {
                CBillboardAnim* heart = swapSlots[k] < 3 ? hearts[swapSlots[k]].big.get() : nullptr;
                if (heart != nullptr) {
                    // Each update covers a tenth of the way left: 100 away becomes 90, then 81.
                    // That alone would not arrive, so the end of the time sets the exact target.
                    heart->SetPosition(done ? to : to * 0.1f + heart->GetPosition() * 0.9f);
                }
                continue;
            }
            CDancer* d = swapSlots[k] < kPlayers ? dancers[swapSlots[k]] : nullptr;
            if (d != nullptr) {
                d->stagePosition = done ? to : to * 0.1f + d->stagePosition * 0.9f;
            }
        }
        if (done) {
            swapActive = 0;
        }
    } else {
        const auto t = static_cast<int32_t>(GetPlayTime());
        float sums[3] = {};
        for (int c = 0; c < coupleCount && c < 3; ++c) {
            CoupleHearts& h = hearts[c];
            float rates[2] = {};
            for (int seat = 0; seat < 2; ++seat) {
                const uint8_t j = couples[c][seat];
                const CDancer* d = j < kPlayers ? dancers[j] : nullptr;
                // A dancer who is missing or has a nonzero finishState adds 0 to the couple's sum.
                rates[seat] = d != nullptr && d->finishState == 0
                                  ? play::PerfectRate(d->perfectCount, noteCount)
                                  : 0.0f;
            }
            const float sum = rates[0] + rates[1];
            // Stored before the heart is tested, so a couple without a heart still competes for
            // the front.
            sums[c] = sum;
            if (h.big == nullptr) {
                continue;
            }
            if (sum > 0) {
                // The flag limits this to one event per couple, though the sum stays above 0 for
                // many updates.
                if (h.tipRecorded == 0 && replay != nullptr) {
                    replay->AddEvent(t, 240 + c, 12, 0, 0, 0, 0);
                }
                h.tipRecorded = 1;
            }
            // Two partners at 0.95 each just reach this.
            if (sum >= 1.9f) {
                if (h.middleRecorded == 0 && replay != nullptr) {
                    replay->AddEvent(t, 224 + c, 12, 0, 0, 0, 0);
                }
                h.middleRecorded = 1;
            }
            const int32_t lit[2] = {play::LitHearts(rates[0]), play::LitHearts(rates[1])};
            for (int side = 0; side < 2; ++side) {
                int32_t& recorded = side == 0 ? h.litLeft : h.litRight;
                // Only hearts beyond the recorded count give an event: from 3 to 5 lit adds two,
                // for couple 1's right side both with the number 3.
                for (int32_t k = recorded; k < lit[side] && replay != nullptr; ++k) {
                    replay->AddEvent(t, 2 * c + side, 12, 0, 0, 0, 0);
                }
                // The count never goes down, so a heart that goes out and lights again isn't
                // recorded twice.
                recorded = std::max(recorded, lit[side]);
            }
            bool shown[42];
            play::ShowLitHearts(h.small, sum > 0, sum >= 1.9f, lit, h.chaseLimit,
                                winkPictures.empty() ? 0 : winkPictures[0], shown);
        }
        const int best = play::BestCouple(sums, coupleCount);
        // Couple numbers name the places: the exchange below puts the best couple at frontCouple,
        // which itself stays the same, so the same leader doesn't start another move.
        if (best > 0 && best != frontCouple) {
            const int f = best;
            const int d = frontCouple;
            const play::CoupleSlot& slotF = play::CoupleSlotOf(f);
            const play::CoupleSlot& slotD = play::CoupleSlotOf(d);
            // Couple D's seats go to slot F, couple F's to slot D, and their hearts too.
            for (int seat = 0; seat < 2; ++seat) {
                // With f 2 and d 0, entries 0 and 1 send couple 0's dancers to slot 2, entries 3
                // and 4 send couple 2's to slot 0. The seats must be read before the swap of
                // couples below.
                swapSlots[seat] = couples[d][seat];
                swapSlots[3 + seat] = couples[f][seat];
                std::copy(slotF.seat[seat], slotF.seat[seat] + 3, swapTargets[seat]);
                std::copy(slotD.seat[seat], slotD.seat[seat] + 3, swapTargets[3 + seat]);
            }
            // The hearts change places with their couples: the heart now of couple D (after
            // the exchange below) moves to slot D, the other to slot F.
            swapSlots[2] = static_cast<uint8_t>(f);
            std::copy(slotF.heart, slotF.heart + 3, swapTargets[2]);
            swapSlots[5] = static_cast<uint8_t>(d);
            std::copy(slotD.heart, slotD.heart + 3, swapTargets[5]);
            std::swap(couples[f], couples[d]);
            // The recorded flags and the chase state go with the hearts, so a moved couple doesn't
            // record the same hearts again.
            std::swap(hearts[f], hearts[d]);
            swapActive = 1;
            swapStart = FrameTime();
            for (int p = 0; p < kPlayers && replay != nullptr; ++p) {
                // The replay names dancers by place, so each moving dancer is looked up through
                // seatToDancer; the event holds the end point, not the steps of the glide.
                for (int k : {0, 1, 3, 4}) {
                    if (swapSlots[k] < kPlayers && seatToDancer[p] == swapSlots[k]) {
                        replay->AddEvent(t, p, 2, swapTargets[k][0], swapTargets[k][1],
                                         swapTargets[k][2], 0);
                    }
                }
            }
            if (replay != nullptr) {
                replay->AddEvent(t, 240 + f, 2, swapTargets[2][0], swapTargets[2][1],
                                 swapTargets[2][2], 0);
                replay->AddEvent(t, 240 + d, 2, swapTargets[5][0], swapTargets[5][1],
                                 swapTargets[5][2], 0);
            }
        }
    }
    for (uint32_t i = 0; i < playerCount && i < kPlayers; ++i) {
        if (dancers[i] != nullptr) {
            dancers[i]->Dance(static_cast<int>(gameMode));
            dancers[i]->Update();
        }
    }
}

void CStateGameplay::AnimateHearts() {
    // The second wink picture, or 0 when there are fewer than two.
    const uint32_t wink = winkPictures.size() >= 2 ? winkPictures[1] : 0;
    for (CoupleHearts& h : hearts) {
        if (h.big == nullptr || h.inner == nullptr) {
            continue;
        }
        play::AnimateHeartChase({*h.big, *h.inner, h.small, h.chaseStyle, h.chaseTick,
                                 h.chaseIndex, h.chaseLimit},
                                wink);
    }
}
