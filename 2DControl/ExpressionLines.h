// The line layout of a chat text with expressions, shared by the label that draws it and
// the chat bubble that chooses its size: characters are measured one at a time in a font,
// an expression is a 24-pixel picture that is never split, a line break starts a new line,
// and a Latin word that does not fit moves whole to the next line unless it alone is wider
// than the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CExpressionHit;

namespace Ctl2D {

struct TextLine {
    std::size_t begin = 0; // bytes [begin, end) of the text; the blanks and line breaks
    std::size_t end = 0;   // where a line ends belong to neither line
};

struct ExpressionLayout {
    std::vector<TextLine> lines;
    // Per expression hit: the line it stands on, -1 when it overlaps one placed before it.
    std::vector<int32_t> hitLines;
};

// The single-line width of length bytes of text in a font; 0 when nothing can be measured.
int32_t TextWidth(uint32_t font, const char* text, int32_t length);

// hits: the text's expressions sorted by their first byte (CChatMgr::FindExpressions).
// Every line takes at least one character or expression, so a width below the first one
// still ends. font 0 is the default font.
ExpressionLayout LayOutExpressionText(const std::string& text,
                                      const std::vector<CExpressionHit*>& hits, int32_t width,
                                      uint32_t font);

} // namespace Ctl2D
