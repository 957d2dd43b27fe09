#include "state/play/HeartChase.h"

#include "system/BillboardAnim.h"
#include "system/FrameClock.h"

namespace play {

void AnimateHeartChase(const HeartChaseParts& h, uint32_t wink) {
    ILocalTime* clock = FrameClock();
    h.big.Update(100, true, false);
    h.inner.SetContinue(h.big.GetFrame() == 0);
    h.inner.Update(100, false, true);
    if (h.style == 0) {
        for (int side = 0; side < 2; ++side) {
            const uint32_t end = side == 0 ? 41 : 21;
            const uint32_t i = h.index[side];
            if (i != 0 && i != end && wink != 0) {
                const uint32_t k = side == 0 ? i : 20 + i;
                if (k < 42) {
                    h.small[k]->SetFrame(wink);
                }
            }
            if (clock != nullptr && clock->IsTimeUp(&h.tick[side], 200, 1)) {
                ++h.index[side];
                if (h.index[side] > h.limit[side]) {
                    h.index[side] = 0;
                }
            }
        }
    } else {
        for (uint32_t k = 1; k <= 20 && wink != 0; ++k) {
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

} // namespace play
