// The floor of a room as a bit mask: which cells of the 748 x 525 grid a room character
// may stand on. Stored in a ".msk" file inside the scene archive, little-endian:
//   0   u32 bit count
//   4   u32 word count
//   8   u32 (not used)
//   12  u32 words of the mask, bit i being bit (i mod 32), low first, of word i / 32
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CWalkMask {
public:
    static constexpr int32_t kGridWidth = 748;
    static constexpr int32_t kGridHeight = 525;
    static constexpr uint32_t kHeaderSize = 12;

    // One zero word and one bit: nothing walkable.
    CWalkMask() = default;
    ~CWalkMask() { Free(); }
    CWalkMask(const CWalkMask&) = delete;
    CWalkMask& operator=(const CWalkMask&) = delete;

    // Reads the file through the current archive selection. A file that does not open, or
    // that is shorter than its header, leaves the mask as it was.
    bool Load(const char* name);
    // The same from bytes in memory. Words the counts promise beyond the bytes are not
    // read: the mask keeps the words present.
    bool LoadFromMemory(const uint8_t* data, size_t size);
    // Back to the empty mask.
    void Free();

    // Bits beyond the bit count or the words held are clear.
    bool IsSet(uint32_t bit) const;
    // Cell (x, z) of the floor grid; outside the grid nothing is walkable.
    bool IsWalkable(int32_t x, int32_t z) const;

    // The whole floor grid, cell (x, z) at z x 748 + x: what the room characters walk on.
    std::vector<bool> ToGrid() const;

    uint32_t GetBitCount() const { return m_bitCount; }
    uint32_t GetWordCount() const { return m_wordCount; }
    const uint32_t* GetWords() const { return m_words; }
    // True while the mask lives in its inline word (at most one word).
    bool IsInline() const { return m_words == &m_inline; }

private:
    uint32_t* m_words = &m_inline;
    uint32_t m_inline = 0;
    uint32_t m_wordCount = 1;
    uint32_t m_bitCount = 1;
};
