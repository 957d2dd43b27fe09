// The couple heart display's pictures, as the playing and replay states both show them.
#pragma once

#include <cstdint>
#include <memory>

class CBillboardAnim;

namespace play {

// A display's moving parts: the big heart and its inner layer, the small hearts (0 tip,
// 1-20 member 1, 21-40 member 2, 41 middle) and each member's twinkle.
struct HeartChaseParts {
    CBillboardAnim& big;
    CBillboardAnim& inner;
    std::unique_ptr<CBillboardAnim> (&small)[42];
    uint32_t style;                  // 0 two runners, 1 every other heart
    uint32_t (&tick)[2];             // frame-clock stamps of the 200-ms steps
    uint32_t (&index)[2];            // each member's runner (style 1: member 1's count)
    const uint32_t (&limit)[2];      // each member's lit hearts
};

// One frame: 100-ms pictures, and the lit hearts of a member wink (picture `wink`, 0 for
// none) every 200 ms in the couple's style.
void AnimateHeartChase(const HeartChaseParts& h, uint32_t wink);

// The small hearts a display shows this frame, every other one hidden: the tip and the
// middle by their marks and each member's `lit` (up to 20) from the bottom of its half;
// `shown` records them. A heart whose clip is down to one picture shows `still`; each
// member's runner reaches one past the first of its lit hearts still playing its own clip.
void ShowLitHearts(std::unique_ptr<CBillboardAnim> (&small)[42], bool tip, bool middle,
                   const int32_t (&lit)[2], uint32_t (&limit)[2], uint32_t still,
                   bool (&shown)[42]);

} // namespace play
