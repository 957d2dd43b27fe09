// A 5 x 7 pixel font of capitals, digits and a few signs, for the words the sample's tools
// draw into pictures (judgement texts, banners, badges). Header-only, like the other
// shared pieces of the tools.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Rows top first, bit 4 the left column; null for a character the font lacks.
inline const uint8_t* PixelGlyph(char c) {
    static const uint8_t kLetters[26][7] = {
        {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
        {30, 17, 17, 17, 17, 17, 30}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
        {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
        {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
        {17, 27, 21, 21, 17, 17, 17}, {17, 25, 21, 19, 17, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
        {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
        {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
        {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
        {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},
    };
    static const uint8_t kDigits[10][7] = {
        {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},     {14, 17, 1, 2, 4, 8, 31},
        {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2},    {31, 16, 30, 1, 1, 17, 14},
        {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},      {14, 17, 17, 14, 17, 17, 14},
        {14, 17, 17, 15, 1, 2, 12},
    };
    static const uint8_t kBang[7] = {4, 4, 4, 4, 4, 0, 4};
    static const uint8_t kSpace[7] = {0, 0, 0, 0, 0, 0, 0};
    static const uint8_t kLess[7] = {2, 4, 8, 16, 8, 4, 2};
    static const uint8_t kMore[7] = {8, 4, 2, 1, 2, 4, 8};
    if (c == '<' || c == '>') {
        return c == '<' ? kLess : kMore;
    }
    if (c >= 'A' && c <= 'Z') {
        return kLetters[c - 'A'];
    }
    if (c >= 'a' && c <= 'z') {
        return kLetters[c - 'a'];
    }
    if (c >= '0' && c <= '9') {
        return kDigits[c - '0'];
    }
    return c == '!' ? kBang : c == ' ' ? kSpace : nullptr;
}

// Width in pixels of text at a scale: 6 columns a character (one of space), less the last.
inline int PixelTextWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * 6 - 1) * scale;
}

// Draws text into ARGB pixels (width w, height h, row by row) with its top left at (x, y),
// each font pixel a scale x scale square; an outline colour (when its alpha is not 0)
// rings every drawn pixel one scaled pixel wide, so the word reads on any background.
inline void DrawPixelText(std::vector<uint32_t>& pixels, int w, int h, const std::string& text,
                          int x, int y, int scale, uint32_t colour, uint32_t outline = 0) {
    auto put = [&](int px, int py, uint32_t argb) {
        if (px >= 0 && py >= 0 && px < w && py < h) {
            pixels[static_cast<std::size_t>(py) * w + px] = argb;
        }
    };
    for (int pass = outline >> 24 != 0 ? 0 : 1; pass < 2; ++pass) {
        int cx = x;
        for (char c : text) {
            const uint8_t* glyph = PixelGlyph(c);
            for (int row = 0; glyph != nullptr && row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if ((glyph[row] & (16 >> col)) == 0) {
                        continue;
                    }
                    const int edge = pass == 0 ? scale : 0;
                    for (int dy = -edge; dy < scale + edge; ++dy) {
                        for (int dx = -edge; dx < scale + edge; ++dx) {
                            put(cx + col * scale + dx, y + row * scale + dy,
                                pass == 0 ? outline : colour);
                        }
                    }
                }
            }
            cx += 6 * scale;
        }
    }
}

// Text centred in the picture, one line per '\n', at the largest scale (at least 1, at most
// maxScale) at which it fits.
inline void DrawPixelTextCentred(std::vector<uint32_t>& pixels, int w, int h,
                                 const std::string& text, uint32_t colour, uint32_t outline = 0,
                                 int maxScale = 8) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    const int count = static_cast<int>(lines.size());
    auto widest = [&](int scale) {
        int most = 0;
        for (const std::string& line : lines) {
            most = std::max(most, PixelTextWidth(line, scale));
        }
        return most;
    };
    int scale = maxScale;
    while (scale > 1 && (widest(scale) + 2 * scale > w || (9 * count - 1) * scale > h)) {
        --scale;
    }
    const int top = (h - (9 * count - 2) * scale) / 2;
    for (int i = 0; i < count; ++i) {
        DrawPixelText(pixels, w, h, lines[static_cast<std::size_t>(i)],
                      (w - PixelTextWidth(lines[static_cast<std::size_t>(i)], scale)) / 2,
                      top + 9 * i * scale, scale, colour, outline);
    }
}

} // namespace tools
