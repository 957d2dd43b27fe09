// Fixed short texts shown by the bag, profile and new-character dialogs: card kinds, star
// signs with the two medals, and the new character's appearance choices. The appearance
// tables are indexed by sex byte x rows per sex + choice.
#pragma once

#include <cstddef>

class CNameTable {
public:
    template <std::size_t N>
    constexpr CNameTable(const char* const (&utf8)[N]) : m_utf8(utf8), m_size(N) {}

    // The GBK text of a row; "" for a row outside the table.
    const char* operator[](std::size_t index) const;
    std::size_t size() const { return m_size; }

private:
    const char* const* m_utf8;
    std::size_t m_size;
};

extern const CNameTable CardKindNames;   // 16, by card kind
extern const CNameTable StarSignNames;   // 14: twelve signs, then two medals
extern const CNameTable SkinToneNames;   // 6: 3 per sex
extern const CNameTable BodyShapeNames;  // 6: 3 per sex
extern const CNameTable HairStyleNames;  // 4: 2 per sex
extern const CNameTable TopNames;        // 4: 2 per sex
extern const CNameTable TrousersNames;   // 4: 2 per sex
extern const CNameTable ShoesNames;      // 4: 2 per sex
