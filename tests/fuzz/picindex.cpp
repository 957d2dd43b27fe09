// The UI picture index reader: pid.dat, ani.dat and ann.dat from one input. Two
// little-endian u32 words give the lengths of pid.dat and ani.dat (cut to what follows);
// ann.dat is the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "system/UIPicMgr.h"

namespace {

uint32_t Word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 8) {
        return 0;
    }
    std::size_t rest = size - 8;
    const std::size_t pidSize = Word(data) < rest ? Word(data) : rest;
    rest -= pidSize;
    const std::size_t aniSize = Word(data + 4) < rest ? Word(data + 4) : rest;
    rest -= aniSize;
    const uint8_t* pid = data + 8;
    const uint8_t* ani = pid + pidSize;
    const uint8_t* ann = ani + aniSize;
    const std::vector<UIPicAnim> anims = ParseUIPicIndex(pid, pidSize, ani, aniSize, ann, rest);
    // Every frame names a record of pid.dat: never longer than one.
    for (const UIPicAnim& anim : anims) {
        if (anim.name.size() > kUIPicNameRecord) {
            std::abort();
        }
        for (const std::string& frame : anim.frames) {
            if (frame.size() > kUIPicNameRecord) {
                std::abort();
            }
        }
    }
    return 0;
}
