/*
 * Breaks a text into lines greedily. The outer loop makes one line per pass; the inner loop takes
 * one item at a time, an expression, a two-byte character, a blank or a single Latin byte,
 * measures it and either adds it to the line or ends the line before it. The text position and the
 * next expression carry over from line to line. An empty text gives no lines, and a line break at
 * the very end adds no empty line after it.
 */
#include "2DControl/ExpressionLines.h"

#include <algorithm>

#include "2DControl/CtlLabel.h"
#include "data/ChatExpressions.h"
#include "system/FontMgr.h"

namespace Ctl2D {

namespace {

enum class Item { Expression, Wide, Blank, Latin };

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The line's end with the blanks before it left out.
std::size_t TrimmedEnd(const std::string& text, std::size_t begin, std::size_t end) {
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return end;
}

} // namespace

int32_t TextWidth(uint32_t font, const char* text, int32_t length) {
    int32_t w = 0, h = 0;
    if (g_pFontMgr == nullptr || length == 0 ||
        g_pFontMgr->MeasureText(font, text, length, FONT_SINGLELINE, &w, &h) < 0) {
        return 0;
    }
    return w;
}

ExpressionLayout LayOutExpressionText(const std::string& text,
                                      const std::vector<CExpressionHit*>& hits, int32_t width,
                                      uint32_t font) {
    ExpressionLayout out;
    out.hitLines.assign(hits.size(), -1);
    const std::size_t n = text.size();
    std::size_t next = 0; // the first expression not placed or passed over yet
    std::size_t i = 0;
    while (i < n) {
        const std::size_t begin = i;
        const auto line = static_cast<int32_t>(out.lines.size());
        int32_t w = 0;
        int items = 0;
        std::size_t word = std::string::npos; // where the Latin word at i began
        std::size_t end = n;
        while (i < n) {
            // An expression overlapping one already placed is never drawn.
            while (next < hits.size() && static_cast<std::size_t>(hits[next]->first) < i) {
                ++next;
            }
            if (text[i] == '\n' || (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
                end = i;
                i += text[i] == '\r' ? 2 : 1;
                break;
            }
            const bool isHit =
                next < hits.size() && static_cast<std::size_t>(hits[next]->first) == i;
            const auto b = static_cast<unsigned char>(text[i]);
            Item kind = Item::Latin;
            std::size_t step = 1;
            int32_t add = 0;
            if (isHit) {
                kind = Item::Expression;
                // The hit's last byte is part of it, so first 4 and last 6 make a step of 3.
                step = static_cast<std::size_t>(hits[next]->last) + 1 - i;
                add = CCtlLabel::kExpressionSize;
            } else {
                // A high byte with nothing after it, or with a line break after it, is measured
                // alone, so the break is not swallowed as its second half.
                if (b >= 0x80 && i + 1 < n && text[i + 1] != '\n') {
                    kind = Item::Wide;
                    step = 2;
                } else if (IsBlank(text[i])) {
                    kind = Item::Blank;
                }
                add = TextWidth(font, text.c_str() + i, static_cast<int32_t>(step));
            }
            // The first item is accepted whatever its width, which guarantees that each line moves
            // forward.
            if (items > 0 && w + add > width) {
                if (kind == Item::Blank) {
                    // The whole run of blanks is skipped, so the next line does not begin with
                    // them.
                    end = i;
                    while (i < n && IsBlank(text[i])) {
                        ++i;
                    }
                } else if (kind == Item::Latin && word != std::string::npos && word > begin &&
                           TrimmedEnd(text, begin, word) > begin) {
                    // The word goes whole to the next line.
                    end = word;
                    i = word;
                } else {
                    end = i;
                }
                break;
            }
            if (kind == Item::Latin) {
                if (word == std::string::npos) {
                    word = i;
                }
            } else {
                word = std::string::npos;
            }
            if (isHit) {
                out.hitLines[next] = line;
                ++next;
            }
            w += add;
            i += step;
            ++items;
        }
        out.lines.push_back(TextLine{begin, TrimmedEnd(text, begin, std::min(end, i))});
    }
    return out;
}

} // namespace Ctl2D
