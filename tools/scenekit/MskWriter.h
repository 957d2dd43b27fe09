// Walk masks (".msk") of the rooms: the 748 x 525 floor grid with the walkable cells set.
//   msk <out.msk> <x0> <z0> <x1> <z1> ...   (rectangles of walkable cells, ends included)
//   msk <out.msk> --counts <bits> <words> <word>...   (raw fields, for damaged fixtures)
#pragma once

#include <cstdint>
#include <vector>

namespace scenekit {

struct MskRect {
    uint32_t x0, z0, x1, z1; // cells, both ends included; clipped to the grid
};

// The file: bit count, word count, an unused word, then the words.
std::vector<uint8_t> BuildMsk(const std::vector<MskRect>& walkable);
// Raw fields as given (counts need not match the words).
std::vector<uint8_t> BuildMskRaw(uint32_t bits, uint32_t words, const std::vector<uint32_t>& data);

} // namespace scenekit
