/*
 * Builds a walk mask as one bit per floor cell, packed row by row into 32-bit words, and serves
 * the msk command. RunMsk turns its arguments into rectangles for BuildMsk, which sets the bits
 * and hands the words to BuildMskRaw for the byte layout. With --counts the command goes straight
 * to BuildMskRaw with the fields it was given.
 */
#include "tools/scenekit/MskWriter.h"

#include <algorithm>
#include <string>

#include "tools/scenekit/SceneFile.h"
#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

constexpr uint32_t kWidth = 748;
constexpr uint32_t kHeight = 525;

int RunMsk(const std::vector<std::string>& args) {
    // Tested before the rectangle form, since --counts with one data word also makes five
    // arguments and would pass the count check below.
    if (args.size() >= 4 && args[1] == "--counts") {
        uint32_t bits = 0, words = 0;
        std::vector<uint32_t> data(args.size() - 4);
        bool ok = tools::ParseU32(args[2], bits) && tools::ParseU32(args[3], words);
        for (size_t i = 4; i < args.size(); ++i) {
            ok = ok && tools::ParseU32(args[i], data[i - 4]);
        }
        if (!ok) {
            return Fail("msk: bad number");
        }
        return WriteBytes(args[0], BuildMskRaw(bits, words, data)) ? 0 : Fail("cannot write");
    }
    if (args.empty() || (args.size() - 1) % 4 != 0) {
        return Fail("usage: msk <out.msk> [<x0> <z0> <x1> <z1>]...");
    }
    std::vector<MskRect> rects;
    for (size_t i = 1; i < args.size(); i += 4) {
        MskRect r{};
        if (!tools::ParseU32(args[i], r.x0) || !tools::ParseU32(args[i + 1], r.z0) ||
            !tools::ParseU32(args[i + 2], r.x1) || !tools::ParseU32(args[i + 3], r.z1)) {
            return Fail("msk: bad rectangle");
        }
        rects.push_back(r);
    }
    return WriteBytes(args[0], BuildMsk(rects)) ? 0 : Fail("cannot write " + args[0]);
}

} // namespace

std::vector<uint8_t> BuildMskRaw(uint32_t bits, uint32_t words, const std::vector<uint32_t>& data) {
    std::vector<uint8_t> out;
    tools::PutU32(out, bits);
    tools::PutU32(out, words);
    tools::PutU32(out, 0);
    for (uint32_t w : data) {
        tools::PutU32(out, w);
    }
    return out;
}

std::vector<uint8_t> BuildMsk(const std::vector<MskRect>& walkable) {
    const uint32_t bits = kWidth * kHeight;
    // Rounded up to whole words: 748 * 525 is 392700 bits, so 12272 words, the last with 4 spare
    // bits left zero.
    std::vector<uint32_t> words((bits + 31) / 32, 0);
    for (const MskRect& r : walkable) {
        for (uint32_t z = r.z0; z <= std::min(r.z1, kHeight - 1); ++z) {
            // Without the clip, column 748 of row 0 would set the bit of column 0 in row 1. A
            // start past the end sets nothing.
            for (uint32_t x = r.x0; x <= std::min(r.x1, kWidth - 1); ++x) {
                // Cell x 4, z 1 is bit 752: word 23, bit 16 counted from the lowest.
                const uint32_t bit = z * kWidth + x;
                words[bit / 32] |= 1u << (bit % 32);
            }
        }
    }
    return BuildMskRaw(bits, static_cast<uint32_t>(words.size()), words);
}

SCENEKIT_VERB("msk", "<out.msk> [<x0> <z0> <x1> <z1>]... | --counts <bits> <words> <word>...",
              RunMsk);

} // namespace scenekit
