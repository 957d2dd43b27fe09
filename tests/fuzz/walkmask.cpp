// Walk masks: the bytes are read as a ".msk" file, then every cell of the floor grid and a
// band around it is asked whether it is walkable, and bits far beyond the counts.
#include <cstddef>
#include <cstdint>

#include "character/WalkMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    CWalkMask mask;
    if (!mask.LoadFromMemory(data, size)) {
        return 0;
    }
    uint32_t walkable = 0;
    for (int32_t z = -2; z < CWalkMask::kGridHeight + 2; ++z) {
        for (int32_t x = -2; x < CWalkMask::kGridWidth + 2; ++x) {
            walkable += mask.IsWalkable(x, z) ? 1 : 0;
        }
    }
    for (uint32_t bit : {mask.GetBitCount(), mask.GetBitCount() - 1, 0xFFFFFFFFu,
                         mask.GetWordCount() * 32u, mask.GetWordCount() * 32u - 1}) {
        walkable += mask.IsSet(bit) ? 1 : 0;
    }
    volatile uint32_t sink = walkable;
    (void)sink;
    return 0;
}
