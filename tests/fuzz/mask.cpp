// Button hit masks: mask file bytes -> a mask whose bits are read only within its words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "2DControl/CtlButton.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Ctl2D::ButtonMask mask;
    if (!Ctl2D::ParseButtonMask(data, size, mask)) {
        return 0;
    }
    // Never more words than the bytes after the header hold (one for the short form).
    if (mask.words.size() > (size - 12) / 4 && mask.words.size() > 1) {
        std::abort();
    }
    // Every bit of a 40-pixel-wide button over 64 rows, and far beyond the words.
    uint32_t set = 0;
    for (uint64_t k = 0; k < 40 * 64; ++k) {
        set += mask.Bit(k) ? 1u : 0u;
    }
    if (mask.Bit(~0ull) || mask.Bit(static_cast<uint64_t>(mask.words.size()) * 32)) {
        std::abort();
    }
    (void)set;
    return 0;
}
