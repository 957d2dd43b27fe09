// Masks banned words in texts typed by players (chat lines, room names and texts, banner
// texts) before they are shown or sent. Matching works on whole characters, so a banned
// word never matches half of a double-byte character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CWordFilter {
public:
    CWordFilter() = default;

    // out = text with every banned word masked; null gives an empty string. Moves this
    // filter's mask cursor once per masked word. Invalid double-byte text passes unchanged.
    void Filter(std::string& out, const char* text);
    // out = text without carriage returns and line feeds; null gives an empty string.
    static void StripLineBreaks(std::string& out, const char* text);
    // Whether one of the mask characters stands in text as a character of its own (the
    // second byte of a double-byte character is none).
    static bool HasMaskCharacter(std::string_view text);

    // Number of banned words (the table ends at its "over" entry).
    static int CountWords();
    int GetCursor() const { return m_cursor; }

    // A text as characters: one byte, or a lead and a trail byte as lead << 8 | trail.
    using Chars = std::vector<uint16_t>;

private:
    // Masks n characters at at: one run starting one mask after the previous run's start.
    void Mask(uint16_t* at, std::size_t n);
    // False when no word hits (text unchanged).
    bool ReplaceWords(Chars& text);

    int32_t m_cursor = 0; // 0-7
    // Reused between calls.
    Chars m_chars;
    std::vector<uint8_t> m_hits; // by word number: hits the text as given
};

extern CWordFilter g_wordFilter;
