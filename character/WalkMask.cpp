/*
 * Turns the bytes of a mask file into an array of 32-bit words and answers cell queries from it.
 * Load hands what it read to LoadFromMemory, which replaces words and counts together. IsWalkable
 * and ToGrid both go through IsSet, so the check against the counts sits in one place.
 */
#include "character/WalkMask.h"

#include <vector>

#include "system/File.h"

namespace {

uint32_t U32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

bool CWalkMask::Load(const char* name) {
    CArcEntryFile file;
    if (name == nullptr || !file.Open(name)) {
        return false;
    }
    const uint32_t size = file.GetSize();
    std::vector<uint8_t> data(size);
    const uint32_t got = size == 0 ? 0 : file.Read(data.data(), size);
    file.Close();
    return LoadFromMemory(data.data(), got);
}

bool CWalkMask::LoadFromMemory(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kHeaderSize) {
        return false;
    }
    const uint32_t bitCount = U32At(data);
    uint32_t wordCount = U32At(data + 4);
    // Whole words only: 22 bytes less the header leave 10, which hold 2 words.
    const size_t present = (size - kHeaderSize) / 4;
    if (wordCount > present) {
        wordCount = static_cast<uint32_t>(present);
    }
    // Free points m_words at the inline word, so masks of at most one word need no allocation.
    Free();
    if (wordCount > 1) {
        m_words = new uint32_t[wordCount];
    }
    for (uint32_t i = 0; i < wordCount; ++i) {
        m_words[i] = U32At(data + kHeaderSize + static_cast<size_t>(i) * 4);
    }
    m_wordCount = wordCount;
    m_bitCount = bitCount;
    return true;
}

void CWalkMask::Free() {
    if (m_words != &m_inline) {
        delete[] m_words;
    }
    m_words = &m_inline;
    m_inline = 0;
    m_wordCount = 1;
    m_bitCount = 1;
}

bool CWalkMask::IsSet(uint32_t bit) const {
    // The file gives both counts independently: with 100 bits but 2 words, bit 64 would need word
    // 2 and is clear.
    if (bit >= m_bitCount || bit / 32 >= m_wordCount) {
        return false;
    }
    return (m_words[bit / 32] >> (bit % 32) & 1u) != 0;
}

bool CWalkMask::IsWalkable(int32_t x, int32_t z) const {
    if (x < 0 || z < 0 || x >= kGridWidth || z >= kGridHeight) {
        return false;
    }
    // Cell (2, 1) is bit 750: word 23, bit 14.
    return IsSet(static_cast<uint32_t>(z) * kGridWidth + static_cast<uint32_t>(x));
}

std::vector<bool> CWalkMask::ToGrid() const {
    std::vector<bool> grid(static_cast<size_t>(kGridWidth) * kGridHeight);
    for (uint32_t bit = 0; bit < grid.size(); ++bit) {
        grid[bit] = IsSet(bit);
    }
    return grid;
}
