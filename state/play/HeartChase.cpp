/*
 * Lights, hides and winks the small hearts around a pulsing big one. ShowLitHearts sets how far
 * each runner may go, and AnimateHeartChase moves the runners within that limit and advances the
 * clips. Within one frame the still picture has to be set before the wink, or it overwrites the
 * wink on one-picture hearts.
 */
#include "state/play/HeartChase.h"

#include <algorithm>

#include "system/BillboardAnim.h"
#include "system/FrameClock.h"

namespace play {

void AnimateHeartChase(const HeartChaseParts& h, uint32_t wink) {
    ILocalTime* clock = FrameClock();
    h.big.Update(100, true, false);
    // Tested after the big heart's update, so the inner layer follows the frame just reached.
    h.inner.SetContinue(h.big.GetFrame() == 0);
    h.inner.Update(100, false, true);
    if (h.style == 0) {
        for (int side = 0; side < 2; ++side) {
            const uint32_t end = side == 0 ? 41 : 21;
            const uint32_t i = h.index[side];
            // Index 0 is a pause with no wink; for member 2, index 21 would be picture 41, the
            // middle heart.
            if (i != 0 && i != end && wink != 0) {
                const uint32_t k = side == 0 ? i : 20 + i;
                if (k < 42) {
                    h.small[k]->SetFrame(wink);
                }
            }
            if (clock != nullptr && clock->IsTimeUp(&h.tick[side], 200, 1)) {
                ++h.index[side];
                // With a limit of 3 the runner goes 1, 2, 3, 0, a lap of four steps.
                if (h.index[side] > h.limit[side]) {
                    h.index[side] = 0;
                }
            }
        }
    } else {
        for (uint32_t k = 1; k <= 20 && wink != 0; ++k) {
            // Only the parity of the count matters, so it may grow without a reset; both members
            // share it.
            if (k % 2 != h.index[0] % 2) {
                continue;
            }
            if (k <= h.limit[0]) {
                h.small[k]->SetFrame(wink);
            }
            if (k <= h.limit[1]) {
                h.small[20 + k]->SetFrame(wink);
            }
        }
        if (clock != nullptr && clock->IsTimeUp(&h.tick[0], 200, 1)) {
            ++h.index[0];
        }
    }
    for (auto& small : h.small) {
        small->Update(100, true, false);
    }
}

void ShowLitHearts(std::unique_ptr<CBillboardAnim> (&small)[42], bool tip, bool middle,
                   const int32_t (&lit)[2], uint32_t (&limit)[2], uint32_t still,
                   bool (&shown)[42]) {
    std::fill(std::begin(shown), std::end(shown), false);
    shown[0] = tip;
    shown[41] = middle;
    for (int side = 0; side < 2; ++side) {
        const int base = side == 0 ? 0 : 20;
        const int32_t n = std::clamp(lit[side], 0, 20);
        for (int32_t k = 1; k <= n; ++k) {
            shown[base + k] = true;
        }
        // Past the first lit heart that still plays its own clip; none leaves the runner.
        for (int32_t k = 1; k <= n; ++k) {
            // If hearts 1 and 2 are down to one picture and 3 still plays, the limit becomes 4.
            const CBillboardAnim* heart = small[base + k].get();
            if (heart != nullptr && heart->GetFrameCount() >= 2 &&
                heart->GetFrame() < heart->GetFrameCount()) {
                limit[side] = static_cast<uint32_t>(k) + 1;
                break;
            }
        }
    }
    for (int k = 0; k < 42; ++k) {
        if (small[k] == nullptr) {
            continue;
        }
        small[k]->SetVisible(shown[k]);
        // A heart the runner has passed stands on the still wink.
        if (k >= 1 && still != 0 && small[k]->GetFrameCount() == 1) {
            small[k]->SetFrame(still);
        }
    }
}

} // namespace play
