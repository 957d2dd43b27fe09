// GBK text: the client's texts are GBK bytes in memory; our sources are UTF-8.
// Conversion happens only here, at the edges (source literals, SDL, file names).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// The GBK bytes of a UTF-8 source text. Converted once and cached: the pointer stays
// valid for the whole process.
const char* Gbk(const char* utf8);

std::string Utf8ToGbk(std::string_view utf8);
// The same, but a character without GBK form (an emoji, a malformed byte) is left out
// instead of becoming "?": for typed and pasted text.
std::string Utf8ToGbkDropping(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

// The Unicode code point of one GBK character: a single byte below 0x80 is itself; a lead
// byte with its trail byte is the double-byte character. 0 when it has no mapping.
char32_t GbkCodePoint(unsigned char lead, unsigned char trail = 0);

// The wide form of a GBK text, one code point a character (GbkCodePoint's); a character
// without a mapping, or a lead byte cut off at the end, becomes '?'.
std::wstring GbkToWide(std::string_view gbk);
// The GBK form of a wide text; a character without GBK form becomes '?'.
std::string WideToGbk(std::wstring_view wide);

// True when b starts a double-byte GBK character (code page 936 lead byte).
constexpr bool IsGbkLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

// The longest prefix of text, at most maxBytes long, that does not split a
// double-byte character.
std::size_t GbkPrefixLength(std::string_view text, std::size_t maxBytes);

} // namespace plat
