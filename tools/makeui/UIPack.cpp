/*
 * Turns a line-based text description of picture folders into PNG frames plus three binary tables
 * per folder (pid.dat, ani.dat, ann.dat), and converts UTF-8 XML layouts to GBK. Data flows one
 * way: ParseUISource checks the text and fills the folder list, PackFolder walks it and calls
 * DrawFrame and EncodePng for each frame, and WritePackedFiles puts the results on disk. The
 * drawing routines paint 0xAARRGGBB pixels onto a Canvas that overwrites and does not blend, so
 * the order of their calls decides what lies on top. DrawFrame does few checks of its own and
 * relies on the rules ParseUISource enforces, such as one colour per frame for a swatch.
 */
#include "tools/makeui/UIPack.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>

#include "platform/text/Gbk.h"
#include "platform/xml/Xml.h"
#include "tools/common/PixelFont.h"
#include "tools/common/SourceText.h"

namespace makeui {

namespace {

// Bounds a picture's width and height and the plate's coordinates. Even enlarged four times for
// smoothing, a side is 4096 and the pixel count (16777216) still fits the 32-bit product in
// Canvas.
constexpr uint32_t kMaxSide = 1024;
constexpr uint32_t kMaxFrames = 64;
// Bytes of a fixed-length name field in pid.dat and ani.dat. The last byte stays zero, so a name
// holds at most 259 characters.
constexpr std::size_t kNameRecord = 260;

// Folds only the ASCII capitals, whatever the locale; other bytes pass unchanged.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Splits "S_Expression{1..48}.an" into its numbered names; a name without a range is one.
bool ExpandRange(const std::string& name, std::vector<std::pair<std::string, uint32_t>>& out) {
    // The number goes out beside the name as its seed: "S_Expression{1..48}.an" yields
    // S_Expression1.an with seed 1 up to S_Expression48.an with seed 48, while a plain name gets
    // seed 0.
    const std::size_t open = name.find('{');
    if (open == std::string::npos) {
        out.emplace_back(name, 0);
        return true;
    }
    const std::size_t dots = name.find("..", open);
    const std::size_t close = name.find('}', open);
    uint32_t first = 0, last = 0;
    // The two missing-mark tests come first because the lengths below are computed from those
    // positions. "{5..5}" gives one name and "{5..3}" is refused; the limit of 9999 bounds how
    // many names one line can make.
    if (dots == std::string::npos || close == std::string::npos || dots > close ||
        !tools::ParseU32(name.substr(open + 1, dots - open - 1), first, 9999) ||
        !tools::ParseU32(name.substr(dots + 2, close - dots - 2), last, 9999) || last < first) {
        return false;
    }
    for (uint32_t n = first; n <= last; ++n) {
        out.emplace_back(name.substr(0, open) + std::to_string(n) + name.substr(close + 1), n);
    }
    return true;
}

// Blends each of the four bytes on its own, opacity included: t = 0 gives a and t = 1 gives b.
// Mix(0xFF000000, 0xFFFFFFFF, 0.5f) is 0xFF808080, since 127.5 rounds up to 128. The clamp keeps
// every result within a byte, so the OR below cannot spill into the next channel.
uint32_t Mix(uint32_t a, uint32_t b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float x = static_cast<float>((a >> shift) & 0xFF);
        const float y = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(std::lround(x + (y - x) * t)) << shift;
    }
    return out;
}

// Darkens towards black at the same opacity: Shade(0xFF804020, 0.5f) is 0xFF402010. Mix clamps f,
// so a factor above 1 leaves the colour as it is and cannot lighten it.
uint32_t Shade(uint32_t colour, float f) {
    return Mix(colour & 0xFF000000u, colour, f) | (colour & 0xFF000000u);
}

// A picture that starts fully clear. Set drops points outside it, so the shapes may hang over an
// edge without clipping themselves, and a later pixel replaces an earlier one whatever its
// opacity.
class Canvas {
public:
    Canvas(uint32_t w, uint32_t h) { m_picture = {w, h, std::vector<uint32_t>(w * h, 0)}; }
    void Set(int x, int y, uint32_t argb) {
        // The signs are tested first: cast to an unsigned index, a negative coordinate would
        // become a huge one.
        if (x >= 0 && y >= 0 && x < static_cast<int>(m_picture.width) &&
            y < static_cast<int>(m_picture.height)) {
            m_picture.argb[static_cast<std::size_t>(y) * m_picture.width + x] = argb;
        }
    }
    // The right and bottom bounds are excluded, so x1 - x0 is the width; an empty or reversed
    // rectangle draws nothing.
    void Fill(int x0, int y0, int x1, int y1, uint32_t argb) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                Set(x, y, argb);
            }
        }
    }
    // A pixel belongs to the disc when its centre does, hence the halves. The box reaches one
    // pixel further on each side to make up for the truncating casts. A radius of 1 hits at least
    // one pixel wherever the centre lies, because the nearest pixel centre is at most about 0.71
    // away; that is why several callers floor small radii at 1.
    void Disc(float cx, float cy, float r, uint32_t argb) {
        for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y) {
            for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
                if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= r) {
                    Set(x, y, argb);
                }
            }
        }
    }
    int W() const { return static_cast<int>(m_picture.width); }
    int H() const { return static_cast<int>(m_picture.height); }
    // Moves the pixels out, so this must be the last use of a canvas: nothing may be drawn on it
    // afterwards.
    Picture Take() { return std::move(m_picture); }

private:
    Picture m_picture;
};

// A 3 x 5 pixel font for the digits, one row a nibble (bit 2 is the left column); the
// eleventh frame of a digit animation is the minus sign.
constexpr uint8_t kDigits[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    {0, 0, 7, 0, 0},
};

void DrawPanel(Canvas& c, uint32_t colour) {
    for (int y = 0; y < c.H(); ++y) {
        // Rows run from the full colour at the top to 65% of it at the bottom; with 11 rows, row 5
        // has the factor 0.825. The max keeps a picture one row high from dividing by zero.
        c.Fill(0, y, c.W(), y + 1, Shade(colour, 1.0f - 0.35f * y / std::max(1, c.H() - 1)));
    }
    // The edge goes over the stripes, so it has to be drawn after them.
    const uint32_t edge = Shade(colour, 0.4f);
    c.Fill(0, 0, c.W(), 1, edge);
    c.Fill(0, c.H() - 1, c.W(), c.H(), edge);
    c.Fill(0, 0, 1, c.H(), edge);
    c.Fill(c.W() - 1, 0, c.W(), c.H(), edge);
}

// A heart filling the picture's width, clear outside: its inside at the colour, a rim a
// few pixels thick at twice the colour's opacity.
void DrawHeart(Canvas& c, uint32_t colour) {
    // (x^2 + y^2 - 1)^3 <= x^2 y^3 with x within +-1.14 and y from -1 to 1.24.
    const auto inside = [](float x, float y) {
        // Cubing keeps the sign of r. Above the middle a point within the unit circle always
        // passes, while below it the right side turns negative, which pulls the lower half in to a
        // point.
        const float r = x * x + y * y - 1.0f;
        return r * r * r <= x * x * y * y * y;
    };
    // The picture spans 2.6 units each way, x from -1.3 to 1.3 and y from 1.42 down to -1.18,
    // which leaves a clear margin of about 6% around the shape.
    const float sx = 2.6f / static_cast<float>(c.W());
    const float sy = 2.6f / static_cast<float>(c.H());
    // The factor by which the inner outline is smaller than the outer, so the rim is counted in
    // pixels and not in a share of the size: at 104 by 104 pixels a step is 0.025 and the factor
    // 0.9.
    const float rim = 1.0f - 2.0f * std::max(sx, sy) * 2.0f;
    // Doubled but capped at a full byte: 0x60 becomes 0xC0, and 0x90 becomes 0xFF instead of
    // overflowing.
    const uint32_t alpha = std::min<uint32_t>(0xFF, (colour >> 24) * 2);
    const uint32_t edge = alpha << 24 | (colour & 0x00FFFFFFu);
    for (int y = 0; y < c.H(); ++y) {
        for (int x = 0; x < c.W(); ++x) {
            const float u = (static_cast<float>(x) + 0.5f) * sx - 1.3f;
            const float v = 1.42f - (static_cast<float>(y) + 0.5f) * sy;
            if (inside(u, v)) {
                // Dividing the point by rim tests it against a shrunken heart. The shrinking is
                // centred on y = 0.12, half-way between the shape's lowest point (-1) and its
                // highest (1.24), so that the rim is even above and below.
                c.Set(x, y, inside(u / rim, (v - 0.12f) / rim + 0.12f) ? colour : edge);
            }
        }
    }
}

// A marker pointing down at what it marks: a shaft over a head as wide as the picture, the
// tip at the bottom's middle, in the colour with a dark rim so it reads over any ground.
// Clear outside the shape; the second frame a shade lighter, so that it glints.
void DrawArrow(Canvas& c, uint32_t colour, uint32_t frame) {
    const float w = static_cast<float>(c.W()), h = static_cast<float>(c.H());
    const float neck = h * 0.45f, shaft = w * 0.2f;
    // Tells whether a point lies in the arrow with its outline pulled in by inset. Inset 0 is the
    // whole shape and 1.5 its filling; what passes the first test but not the second becomes the
    // rim.
    const auto inside = [&](float x, float y, float inset) {
        // The tip draws back by 1.6 times the inset, more than the shaft's sides do, because the
        // slanting sides meet there in a narrow point.
        if (y < inset || y > h - inset * 1.6f) {
            return false;
        }
        // With an inset the head starts that much lower, so the strip between counts as shaft only
        // and the head's shoulders get their rim.
        if (y < neck + inset) {
            // The shaft, and inside the rim its colour runs on into the head's.
            return std::abs(x - w / 2) <= shaft - inset;
        }
        // The head narrows from the full width at its neck to the tip.
        const float half = (w / 2 - inset) * (h - inset * 1.6f - y) / (h - inset * 1.6f - neck);
        // The half width falls evenly to zero at the tip. In a picture 20 by 40 with no inset the
        // neck is at 18, and at y = 29 the half width is 10 * 11 / 22 = 5.
        return std::abs(x - w / 2) <= half;
    };
    const uint32_t fill = frame % 2 == 1 ? Mix(colour, 0xFFFFFFFFu, 0.3f) : colour;
    // The rim takes over the colour's opacity, so a half-clear arrow gets no solid outline.
    const uint32_t rim = (colour & 0xFF000000u) | 0x302008u;
    for (int y = 0; y < c.H(); ++y) {
        for (int x = 0; x < c.W(); ++x) {
            const float u = static_cast<float>(x) + 0.5f, v = static_cast<float>(y) + 0.5f;
            if (inside(u, v, 0)) {
                c.Set(x, y, inside(u, v, 1.5f) ? fill : rim);
            }
        }
    }
}

// States: 0 normal, 1 hover (lighter), 2 pressed (bevel inverted), 3 disabled (grey).
void DrawButton(Canvas& c, uint32_t colour, uint32_t state) {
    uint32_t face = colour;
    // The remainder lets an animation have more than four frames: frame 5 is drawn as hover again.
    if (state % 4 == 1) {
        face = Mix(colour, 0xFFFFFFFFu, 0.3f);
    } else if (state % 4 == 3) {
        // The disabled face ignores the given colour and its opacity.
        face = 0xFF909090u;
    }
    c.Fill(0, 0, c.W(), c.H(), face);
    const bool pressed = state % 4 == 2;
    const uint32_t light = Mix(face, 0xFFFFFFFFu, 0.6f), dark = Shade(face, 0.45f);
    // An eighth of the shorter side, at least one pixel: a button of 80 by 24 gets a bevel of 3.
    const int bevel = std::max(1, std::min(c.W(), c.H()) / 8);
    // Each turn draws one ring, a pixel further in. The bottom and right strips come last and so
    // take the two corner pixels they share with the left and top strips.
    for (int i = 0; i < bevel; ++i) {
        c.Fill(i, i, c.W() - i, i + 1, pressed ? dark : light);
        c.Fill(i, i, i + 1, c.H() - i, pressed ? dark : light);
        c.Fill(i, c.H() - 1 - i, c.W() - i, c.H() - i, pressed ? light : dark);
        c.Fill(c.W() - 1 - i, i, c.W() - i, c.H() - i, pressed ? light : dark);
    }
}

void DrawDigit(Canvas& c, uint32_t colour, uint32_t digit) {
    // Fits the 3 by 5 glyph into a 4 by 6 cell to leave a margin, at whole multiples so that its
    // pixels stay square. A picture of 16 by 24 gets scale 4, a glyph of 12 by 20 placed at (2,
    // 2). Below 4 by 6 the scale stays 1 and Canvas clips what hangs over.
    const int scale = std::max(1, std::min(c.W() / 4, c.H() / 6));
    const int x0 = (c.W() - 3 * scale) / 2, y0 = (c.H() - 5 * scale) / 2;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
            // 4 >> col walks from the left column's bit to the right one's: row 1 of the digit 1
            // is 6, binary 110, which lights the left and middle columns. The remainder keeps a
            // high firstDigit plus frame inside the table.
            if (kDigits[digit % 11][row] & (4 >> col)) {
                c.Fill(x0 + col * scale, y0 + row * scale, x0 + (col + 1) * scale,
                       y0 + (row + 1) * scale, colour);
            }
        }
    }
}

// The winners' mark among the ranks' digits: a crown of the colour, as tall as a digit and
// wider, its three points tipped with balls, a dark rim so that it reads on any ground and
// a red stone in its band.
void DrawCrown(Canvas& c, uint32_t colour) {
    const float w = static_cast<float>(c.W()), h = static_cast<float>(c.H());
    const float left = w * 0.12f, right = w * 0.88f;
    // These grow downwards: top is the height of the points and valley the lowest part of the
    // notches between them.
    const float top = h * 0.22f, valley = h * 0.5f, bottom = h * 0.84f;
    // The upper edge: up to a point at either side and the middle, down between them.
    const auto edge = [&](float x) {
        // u runs from 0 to 4 over four slopes, falling on the even ones and rising on the odd
        // ones, so the points lie at 0, 2 and 4. At the right end u is 4 and k is 0, which is even
        // and gives the point's full height.
        const float u = std::clamp((x - left) / (right - left), 0.0f, 1.0f) * 4.0f;
        const float k = u - std::floor(u);
        const bool rising = static_cast<int>(u) % 2 == 1;
        return rising ? valley + (top - valley) * k : top + (valley - top) * k;
    };
    const auto inside = [&](int x, int y) {
        const float u = static_cast<float>(x) + 0.5f, v = static_cast<float>(y) + 0.5f;
        return u >= left && u <= right && v >= edge(u) && v <= bottom;
    };
    const uint32_t rim = (colour & 0xFF000000u) | 0x402000u;
    const float ball = std::max(1.0f, w * 0.07f);
    // The balls go down before the body, which then covers their lower part. The outer two are
    // shifted inwards by half a radius.
    for (const float x : {left + ball * 0.5f, w * 0.5f, right - ball * 0.5f}) {
        c.Disc(x, top - ball * 0.6f, ball + 1.0f, rim);
        c.Disc(x, top - ball * 0.6f, ball, colour);
    }
    for (int y = 0; y < c.H(); ++y) {
        for (int x = 0; x < c.W(); ++x) {
            if (!inside(x, y)) {
                continue;
            }
            // A pixel is border when one of its four neighbours is outside the shape. The test
            // works on the geometry and not on drawn pixels, so neighbours beyond the picture's
            // edge are no special case.
            const bool border =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            c.Set(x, y, border ? rim : colour);
        }
    }
    // The band under the points, a shade darker, and its stone.
    const int bandTop = static_cast<int>(h * 0.64f), bandBottom = static_cast<int>(bottom) - 1;
    c.Fill(static_cast<int>(left) + 1, bandTop, static_cast<int>(right), bandTop + 1,
           Shade(colour, 0.6f));
    const float stone = std::max(1.0f, h * 0.07f);
    c.Disc(w * 0.5f, (static_cast<float>(bandTop) + static_cast<float>(bandBottom)) * 0.5f + 0.5f,
           stone, 0xFFE02030u);
}

// A speech bubble's tail under its plate (drawn alone as inner and set at plate's corner):
// from a base on the plate's bottom edge, above the tip where it can, down to the tip, in
// the colour just inside the plate's edge with the edge's colour along its sides, the edge
// opened where the tail leaves the plate.
void DrawTail(Canvas& c, const Picture& inner, const uint32_t (&plate)[4],
              const uint32_t (&tip)[2]) {
    // The colours are sampled from the second-last row and a column at least one short of the
    // right edge, so a plate under three pixels either way has no inside to sample.
    if (inner.width < 3 || inner.height < 3) {
        return;
    }
    const float plateW = static_cast<float>(plate[2] - plate[0]);
    // Half the tail's width at the plate: 9 pixels at most, or a sixth of a narrow plate, so 5 for
    // a plate 30 wide.
    const float half = std::min(9.0f, plateW / 6.0f);
    const float tipX = static_cast<float>(tip[0]) + 0.5f;
    // The base stays two pixels clear of the plate's corners even when the tip lies beyond them,
    // and the tail then slants. For a plate from 10 to 70 and a tip at x = 5, the half width is 9
    // and the base 21, so the tail leans left to 5.5.
    const float base = std::clamp(tipX, static_cast<float>(plate[0]) + 2.0f + half,
                                  static_cast<float>(plate[2]) - 2.0f - half);
    const uint32_t middle =
        std::min<uint32_t>(inner.width - 2, static_cast<uint32_t>(base) - plate[0]);
    // Both colours are read from the plate as drawn for this frame, so the tail follows a button
    // through its states without knowing how the plate was painted.
    const uint32_t fill = inner.argb[std::size_t{inner.height - 2} * inner.width + middle];
    const uint32_t rim = inner.argb[std::size_t{inner.height - 1} * inner.width + middle];
    // plate[3] is the first row below the plate, so this is the plate's own last row; painting the
    // fill over it is what opens the edge.
    const int top = static_cast<int>(plate[3]) - 1, end = static_cast<int>(tip[1]);
    const auto inside = [&](int x, int y) {
        if (y < top || y > end) {
            return false;
        }
        // t goes from 0 at the plate to 1 at the tip, moving the centre and thinning the tail
        // together. The least half width of 0.5 keeps at least one pixel in every row, so a long
        // tail does not break up near its tip.
        const float t = static_cast<float>(y - top) / static_cast<float>(std::max(1, end - top));
        const float centre = base + (tipX - base) * t;
        return std::abs(static_cast<float>(x) + 0.5f - centre) <= std::max(0.5f, half * (1 - t));
    };
    for (int y = top; y <= end; ++y) {
        for (int x = 0; x < c.W(); ++x) {
            if (!inside(x, y)) {
                continue;
            }
            const bool side = !inside(x - 1, y) || !inside(x + 1, y) || y == end;
            c.Set(x, y, side ? rim : fill);
        }
    }
}

// A digit led by a slash, each in the left and right half: the count after a rank.
void DrawCount(Canvas& c, uint32_t colour, uint32_t digit) {
    const int half = c.W() / 2;
    // Sized for the half and not the whole width, as slash and digit each have one half to fit in.
    const int scale = std::max(1, std::min(half / 4, c.H() / 6));
    const int top = (c.H() - 5 * scale) / 2;
    // The slash: one step of the digits' pixels a row, from the bottom left up.
    for (int row = 0; row < 5; ++row) {
        // Multiplied before the division so that small scales keep their slant: at scale 5 the
        // rows are shifted by 12, 9, 6, 3 and 0 pixels.
        const int x = (half - 3 * scale) / 2 + (4 - row) * 3 * scale / 5;
        c.Fill(x, top + row * scale, x + scale, top + (row + 1) * scale, colour);
    }
    // A canvas of its own lets DrawDigit centre the digit as if the right half were a whole
    // picture; only its lit pixels are then copied across.
    Canvas right(static_cast<uint32_t>(c.W() - half), static_cast<uint32_t>(c.H()));
    DrawDigit(right, colour, digit);
    const Picture glyph = right.Take();
    for (int y = 0; y < c.H(); ++y) {
        for (int x = 0; x < static_cast<int>(glyph.width); ++x) {
            const uint32_t argb = glyph.argb[static_cast<std::size_t>(y) * glyph.width + x];
            if (argb != 0) {
                c.Set(half + x, y, argb);
            }
        }
    }
}

// A border a twenty-fourth of the shorter side wide, lit on its outer edge and dark on its
// inner one, around a clear inside that the screen shows through.
void DrawFrameBorder(Canvas& c, uint32_t colour) {
    // At least 2 pixels; a picture of 1024 by 768 gets 768 / 24 = 32.
    const int band = std::max(2, std::min(c.W(), c.H()) / 24);
    for (int i = 0; i < band; ++i) {
        const uint32_t ring = Shade(colour, 1.0f - 0.5f * i / band);
        c.Fill(i, i, c.W() - i, i + 1, ring);
        c.Fill(i, c.H() - 1 - i, c.W() - i, c.H() - i, ring);
        c.Fill(i, i, i + 1, c.H() - i, ring);
        c.Fill(c.W() - 1 - i, i, c.W() - i, c.H() - i, ring);
    }
    // The dark line lies just inside the band and not on it, so the border takes band + 1 pixels
    // on each side.
    const uint32_t inner = Shade(colour, 0.3f);
    c.Fill(band, band, c.W() - band, band + 1, inner);
    c.Fill(band, c.H() - band - 1, c.W() - band, c.H() - band, inner);
    c.Fill(band, band, band + 1, c.H() - band, inner);
    c.Fill(c.W() - band - 1, band, c.W() - band, c.H() - band, inner);
}

// "left,top,right,bottom" with left < right and top < bottom.
bool ParsePlate(const std::string& text, uint32_t (&out)[4]) {
    std::istringstream in(text);
    std::string word;
    for (uint32_t& v : out) {
        // Right and bottom are the first column and row past the plate, which is why the full
        // kMaxSide is allowed here and not for a tail's tip.
        if (!std::getline(in, word, ',') || !tools::ParseU32(word, v, kMaxSide)) {
            return false;
        }
    }
    // Text left after the fourth number is refused. As left is at least 0 and smaller than right,
    // an accepted plate has plate[2] of 1 or more; the code below reads plate[2] == 0 as "no
    // plate".
    return in.peek() == std::char_traits<char>::eof() && out[0] < out[2] && out[1] < out[3];
}

// "x,y" into a point of a picture.
bool ParseTip(const std::string& text, uint32_t (&out)[2]) {
    const std::size_t comma = text.find(',');
    return comma != std::string::npos &&
           tools::ParseU32(text.substr(0, comma), out[0], kMaxSide - 1) &&
           tools::ParseU32(text.substr(comma + 1), out[1], kMaxSide - 1);
}

// "0xAARRGGBB|0xAARRGGBB|..." into its colours; false for a word that is none.
bool ParseColours(const std::string& text, std::vector<uint32_t>& out) {
    out.clear();
    std::size_t begin = 0;
    while (true) {
        const std::size_t bar = text.find('|', begin);
        uint32_t colour = 0;
        // For the last word bar is npos, and npos - begin is still longer than the text, so substr
        // takes all that is left.
        if (!tools::ParseU32(text.substr(begin, bar - begin), colour)) {
            return false;
        }
        out.push_back(colour);
        if (bar == std::string::npos) {
            return true;
        }
        begin = bar + 1;
    }
}

// A round face: the seed picks its colour and mouth, the frame blinks and moves it.
void DrawFace(Canvas& c, uint32_t seed, uint32_t frame) {
    const float w = static_cast<float>(c.W()), h = static_cast<float>(c.H());
    const float r = std::min(w, h) / 2 - 1;
    // Seven skin tones and, further down, three mouths. As 7 and 3 share no factor, seeds 0 to 20
    // all give a different pair and seed 21 looks like seed 0.
    const uint32_t skin = Mix(0xFFFFD040u, 0xFFFF8080u, static_cast<float>(seed % 7) / 6);
    // Odd frames sit a little lower; eyes and mouth add the same shift, so the face moves as one
    // piece.
    const float bob = frame % 2 ? r * 0.06f : 0;
    c.Disc(w / 2, h / 2 + bob, r, 0xFF402000u);
    c.Disc(w / 2, h / 2 + bob, r - std::max(1.0f, r / 10), skin);
    const float eyeY = h / 2 - r * 0.25f + bob, eyeR = std::max(1.0f, r * 0.12f);
    // Frames 2, 5, 8 and so on close the eyes to lines one pixel high. Together with the two-frame
    // bob the sequence repeats after six frames.
    if (frame % 3 == 2) {
        c.Fill(static_cast<int>(w / 2 - r * 0.5f), static_cast<int>(eyeY),
               static_cast<int>(w / 2 - r * 0.2f), static_cast<int>(eyeY + 1), 0xFF000000u);
        c.Fill(static_cast<int>(w / 2 + r * 0.2f), static_cast<int>(eyeY),
               static_cast<int>(w / 2 + r * 0.5f), static_cast<int>(eyeY + 1), 0xFF000000u);
    } else {
        c.Disc(w / 2 - r * 0.35f, eyeY, eyeR, 0xFF000000u);
        c.Disc(w / 2 + r * 0.35f, eyeY, eyeR, 0xFF000000u);
    }
    // Mouth: a smile, a flat line or an open mouth by the seed.
    const float mouthY = h / 2 + r * 0.4f + bob;
    const int mood = static_cast<int>(seed % 3);
    for (int x = static_cast<int>(w / 2 - r * 0.4f); x <= static_cast<int>(w / 2 + r * 0.4f); ++x) {
        // t runs from about -1 to 1 along the mouth. For the smile its square lifts the ends and
        // leaves the middle, y growing downwards.
        const float t = (x + 0.5f - w / 2) / (r * 0.4f);
        const float dy = mood == 0 ? -r * 0.2f * t * t : 0;
        c.Set(x, static_cast<int>(mouthY + dy), 0xFF600000u);
    }
    if (mood == 2) {
        c.Disc(w / 2, mouthY, std::max(1.0f, r * 0.15f), 0xFF600000u);
    }
}

// Pets' moods and the room pet's balloon are drawn this many times over and averaged down,
// so that a face of 16 pixels keeps round eyes and a mouth that reads.
constexpr int kSmooth = 4;

// The picture averaged down by k in each direction, opacity-weighted.
Picture Downsample(const Picture& big, uint32_t k) {
    // The division leaves no remainder here, since DrawFrame enlarges both sides by the same k.
    Picture out{big.width / k, big.height / k, {}};
    out.argb.resize(std::size_t{out.width} * out.height);
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (uint32_t dy = 0; dy < k; ++dy) {
                for (uint32_t dx = 0; dx < k; ++dx) {
                    const uint32_t p = big.argb[std::size_t{y * k + dy} * big.width + x * k + dx];
                    const float pa = static_cast<float>(p >> 24);
                    // Clear pixels are stored as black, so a plain average would darken every
                    // outline. Weighted by opacity they count for nothing in the colour: a block
                    // of 16 with 8 opaque white pixels and 8 clear ones becomes 0x80FFFFFF, half
                    // clear but still white.
                    a += pa;
                    r += pa * static_cast<float>((p >> 16) & 0xFF);
                    g += pa * static_cast<float>((p >> 8) & 0xFF);
                    b += pa * static_cast<float>(p & 0xFF);
                }
            }
            // A block with no opacity stays 0, which also avoids dividing by zero.
            if (a > 0) {
                const auto channel = [a](float v) {
                    return static_cast<uint32_t>(std::lround(v / a));
                };
                out.argb[std::size_t{y} * out.width + x] =
                    static_cast<uint32_t>(std::lround(a / static_cast<float>(k * k))) << 24 |
                    channel(r) << 16 | channel(g) << 8 | channel(b);
            }
        }
    }
    return out;
}

// Shapes in the picture's own units (0 to 1 across and down) on a canvas.
class Sketch {
public:
    // Keeps a reference to the canvas, which must outlive the sketch; the size is read once, here.
    explicit Sketch(Canvas& c)
        : m_c(c), m_w(static_cast<float>(c.W())), m_h(static_cast<float>(c.H())) {}
    // The position scales with width and height but the radius with the width alone, so a dot
    // stays round in a picture that is not square.
    void Dot(float u, float v, float r, uint32_t argb) {
        m_c.Disc(u * m_w, v * m_h, r * m_w, argb);
    }
    // A stroke of width t through the points.
    void Stroke(std::initializer_list<std::pair<float, float>> points, float t, uint32_t argb) {
        // Each segment runs from the point before, so a list of one point draws nothing.
        const std::pair<float, float>* last = nullptr;
        for (const auto& p : points) {
            if (last != nullptr) {
                // Dots about a pixel apart, measured by the width, run together into a line. The
                // floor of 1 keeps two equal points from dividing by zero.
                const float steps = std::max(
                    1.0f, std::hypot(p.first - last->first, p.second - last->second) * m_w);
                for (float i = 0; i <= steps; ++i) {
                    Dot(last->first + (p.first - last->first) * i / steps,
                        last->second + (p.second - last->second) * i / steps, t / 2, argb);
                }
            }
            last = &p;
        }
    }
    // A bow from (u0, v) to (u1, v) whose middle lies depth lower (negative: higher).
    void Bow(float u0, float u1, float v, float depth, float t, uint32_t argb) {
        const float steps = std::max(2.0f, (u1 - u0) * m_w);
        for (float i = 0; i <= steps; ++i) {
            // s goes from -1 to 1, so 1 - s * s is 0 at both ends and 1 in the middle. As v grows
            // downwards, a positive depth makes a smile and a negative one a frown.
            const float s = 2 * i / steps - 1;
            Dot(u0 + (u1 - u0) * i / steps, v + depth * (1 - s * s), t / 2, argb);
        }
    }

private:
    Canvas& m_c;
    float m_w, m_h;
};

constexpr uint32_t kInk = 0xFF301810u;

// A pet's face of the colour with two ears, reading as its mood, and the mood's sign (a
// heart, a tear, a drop, a bubble, a coin) moving on over the frames, so that no two frames
// draw alike.
void DrawMood(Canvas& c, uint32_t colour, const std::string& mood, uint32_t frame,
              uint32_t frames) {
    Sketch k(c);
    const uint32_t rim = Shade(colour, 0.45f), light = Mix(colour, 0xFFFFFFFFu, 0.5f);
    // Progress from 0 at the first frame to 1 at the last, which moves the mood's sign. A single
    // frame stays at 0 and does not divide by zero.
    const float t = frames > 1 ? static_cast<float>(frame) / static_cast<float>(frames - 1) : 0;
    // The ears come before the head, whose discs then cover their lower parts. Rim, colour and
    // light are stacked from the largest disc to the smallest, each leaving a ring of the one
    // below.
    for (const float u : {0.27f, 0.73f}) {
        k.Dot(u, 0.24f, 0.13f, rim);
        k.Dot(u, 0.24f, 0.10f, colour);
        k.Dot(u, 0.25f, 0.05f, light);
    }
    k.Dot(0.5f, 0.56f, 0.40f, rim);
    k.Dot(0.5f, 0.56f, 0.36f, mood == "money" ? Mix(colour, 0xFFFFFFFFu, 0.2f) : colour);
    const float ink = 0.06f;
    if (mood == "happy") {
        k.Stroke({{0.29f, 0.52f}, {0.36f, 0.44f}, {0.43f, 0.52f}}, ink, kInk);
        k.Stroke({{0.57f, 0.52f}, {0.64f, 0.44f}, {0.71f, 0.52f}}, ink, kInk);
        k.Dot(0.27f, 0.64f, 0.06f, 0xFFFF6080u);
        k.Dot(0.73f, 0.64f, 0.06f, 0xFFFF6080u);
        k.Bow(0.36f, 0.64f, 0.64f, 0.12f, ink, 0xFF902020u);
        // A heart rising at the side.
        const float v = 0.42f - 0.30f * t;
        // Two dots and a V-shaped stroke make the heart. Over five frames v is 0.42, 0.345, 0.27,
        // 0.195 and 0.12.
        k.Dot(0.83f, v, 0.055f, 0xFFE02040u);
        k.Dot(0.91f, v, 0.055f, 0xFFE02040u);
        k.Stroke({{0.79f, v + 0.02f}, {0.87f, v + 0.11f}, {0.95f, v + 0.02f}}, 0.07f, 0xFFE02040u);
    } else if (mood == "unhappy") {
        k.Dot(0.37f, 0.52f, 0.045f, kInk);
        k.Dot(0.63f, 0.52f, 0.045f, kInk);
        // The outer ends lie lower than the inner ones, which slants the brows into a worried
        // look.
        k.Stroke({{0.28f, 0.46f}, {0.43f, 0.40f}}, 0.045f, kInk);
        k.Stroke({{0.72f, 0.46f}, {0.57f, 0.40f}}, 0.045f, kInk);
        k.Bow(0.38f, 0.62f, 0.76f, -0.08f, ink, kInk);
        // A tear running down from the eye.
        const float v = 0.60f + 0.28f * t;
        // The white pair is drawn wider and first, so that the blue one leaves a light outline
        // that shows against a face of any colour.
        k.Stroke({{0.33f, v - 0.09f}, {0.33f, v}}, 0.08f, 0xFFFFFFFFu);
        k.Dot(0.33f, v, 0.07f, 0xFFFFFFFFu);
        k.Stroke({{0.33f, v - 0.08f}, {0.33f, v}}, 0.04f, 0xFF90D8FFu);
        k.Dot(0.33f, v, 0.05f, 0xFF90D8FFu);
    } else if (mood == "hungry") {
        k.Dot(0.37f, 0.49f, 0.05f, kInk);
        k.Dot(0.63f, 0.49f, 0.05f, kInk);
        k.Dot(0.5f, 0.70f, 0.10f, 0xFF701818u);
        k.Dot(0.5f, 0.74f, 0.05f, 0xFFE06070u);
        // A drop of drool growing at the mouth's corner.
        k.Dot(0.60f, 0.78f + 0.12f * t, 0.03f + 0.03f * t, 0xFF80D0FFu);
    } else if (mood == "full") {
        k.Bow(0.29f, 0.43f, 0.48f, 0.05f, ink, kInk);
        k.Bow(0.57f, 0.71f, 0.48f, 0.05f, ink, kInk);
        k.Bow(0.34f, 0.66f, 0.66f, 0.08f, ink, kInk);
        k.Dot(0.5f, 0.75f, 0.045f, 0xFFE06070u);
        // A bubble of contentment rising.
        const float v = 0.62f - 0.40f * t, r = 0.05f + 0.03f * t;
        // The white disc is larger by a fixed amount, so the bubble's outline keeps its thickness
        // while r grows from 0.05 to 0.08.
        k.Dot(0.86f, v, r + 0.025f, 0xFFFFFFFFu);
        k.Dot(0.86f, v, r, Mix(colour, 0xFFFFFFFFu, 0.7f));
    } else {
        // Money: coins for eyes and a grin, and a coin dropping in.
        for (const float u : {0.36f, 0.64f}) {
            // This branch takes whatever the tests above leave. ParseUISource admits five moods,
            // so for its output that is "money"; a new mood needs a branch before this one.
            k.Dot(u, 0.50f, 0.085f, 0xFF806000u);
            k.Dot(u, 0.50f, 0.06f, 0xFFFFE060u);
            k.Stroke({{u, 0.46f}, {u, 0.54f}}, 0.025f, 0xFF806000u);
        }
        k.Bow(0.34f, 0.66f, 0.66f, 0.10f, ink, kInk);
        const float v = 0.08f + 0.30f * t;
        k.Dot(0.87f, v, 0.09f, 0xFF806000u);
        k.Dot(0.87f, v, 0.065f, 0xFFFFE060u);
    }
}

// A small thought balloon of the colour rising from the middle of the picture's bottom edge
// (where the pet's head is): first a dot, then a second and the balloon growing to its full
// size at the last frame, just over them in the lower half, where a face is laid.
void DrawBalloon(Canvas& c, uint32_t colour, uint32_t frame, uint32_t frames) {
    Sketch k(c);
    const uint32_t rim = 0xFF404448u;
    const float edge = 0.02f;
    k.Dot(0.5f, 0.955f, 0.03f + edge, rim);
    k.Dot(0.5f, 0.955f, 0.03f, colour);
    // The first frame, and the only frame of a still picture, ends with the dot. Returning here
    // also keeps frames - 1 below from being zero.
    if (frame == 0 || frames < 2) {
        return;
    }
    k.Dot(0.46f, 0.875f, 0.045f + edge, rim);
    k.Dot(0.46f, 0.875f, 0.045f, colour);
    // Runs up to 1 at the last frame: with five frames 0.25, 0.5, 0.75 and 1.
    const float s = static_cast<float>(frame) / static_cast<float>(frames - 1);
    // Each puff is an offset across, an offset down and a radius, all multiplied by s so that the
    // cloud keeps its shape while it grows.
    static constexpr float kPuffs[][3] = {{0, 0, 0.17f},           {-0.155f, 0.025f, 0.10f},
                                          {0.155f, 0.025f, 0.10f}, {-0.085f, -0.10f, 0.10f},
                                          {0.085f, -0.10f, 0.10f}, {0, 0.08f, 0.10f}};
    // All rims are laid down first and all insides after them. Drawn puff by puff, the rims would
    // cut across their neighbours; this way only the outline of the whole cloud is left.
    for (const bool inside : {false, true}) {
        for (const auto& p : kPuffs) {
            k.Dot(0.5f + p[0] * s, 0.60f + p[1] * s, p[2] * s + (inside ? 0 : edge),
                  inside ? colour : rim);
        }
    }
}

// The stage's portraits by frame: a woman and a man (the own player by sex), then the
// four costumes.
struct PortraitLook {
    bool longHair;
    uint32_t hair, clothes;
    int headwear; // 0 none, 1 crown, 2 circlet
    bool beard;
};
constexpr PortraitLook kPortraitLooks[] = {
    {true, 0xFF4A2A18u, 0xFFD04888u, 0, false},  // woman
    {false, 0xFF202020u, 0xFF3C64C8u, 0, false}, // man
    {true, 0xFFE8C860u, 0xFF7A2898u, 1, false},  // queen
    {true, 0xFFB06030u, 0xFFF088C0u, 2, false},  // princess
    {false, 0xFF808080u, 0xFFB02424u, 1, true},  // king
    {false, 0xFF6A4020u, 0xFF208898u, 2, false}, // prince
};

void DrawPortrait(Canvas& c, uint32_t colour, uint32_t frame) {
    // The frame number is the index, so the table's order is part of the result; a seventh frame
    // starts over with the first look.
    const PortraitLook& look = kPortraitLooks[frame % std::size(kPortraitLooks)];
    DrawPanel(c, colour);
    const float w = static_cast<float>(c.W()), h = static_cast<float>(c.H());
    const float cx = w / 2, headY = h * 0.40f, r = std::min(w, h) * 0.20f;
    // Shoulders, cut by the bottom edge.
    c.Disc(cx, h * 1.02f, w * 0.40f, look.clothes);
    // Long hair goes behind the face and is drawn before it, while short hair must cover the top
    // of the head and so follows the face.
    if (look.longHair) {
        c.Disc(cx, headY, r * 1.25f, look.hair);
        c.Fill(static_cast<int>(cx - r * 1.25f), static_cast<int>(headY),
               static_cast<int>(cx + r * 1.25f), static_cast<int>(headY + r * 1.7f), look.hair);
    }
    c.Disc(cx, headY, r, 0xFFF0C8A0u);
    if (!look.longHair) {
        // Short hair: the top of the head.
        for (int y = static_cast<int>(headY - r - 1); y < static_cast<int>(headY - r * 0.35f);
             ++y) {
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
                if (std::hypot(x + 0.5f - cx, y + 0.5f - headY) <= r + 1) {
                    c.Set(x, y, look.hair);
                }
            }
        }
    }
    if (look.beard) {
        c.Disc(cx, headY + r * 0.75f, r * 0.6f, look.hair);
    }
    const float eyeY = headY - r * 0.05f, eyeR = std::max(1.0f, r * 0.14f);
    c.Disc(cx - r * 0.4f, eyeY, eyeR, 0xFF000000u);
    c.Disc(cx + r * 0.4f, eyeY, eyeR, 0xFF000000u);
    // The beard's disc covers the place of the mouth, so a bearded figure gets none.
    if (!look.beard) {
        c.Fill(static_cast<int>(cx - r * 0.3f), static_cast<int>(headY + r * 0.5f),
               static_cast<int>(cx + r * 0.3f) + 1, static_cast<int>(headY + r * 0.5f) + 1,
               0xFF902020u);
    }
    const uint32_t gold = 0xFFF0C020u;
    const int top = static_cast<int>(headY - r * 1.05f);
    if (look.headwear == 1) {
        // A crown: a band and three points.
        const int left = static_cast<int>(cx - r * 0.9f), right = static_cast<int>(cx + r * 0.9f);
        // The headwear is measured in fixed pixels, unlike the rest of the figure: a band three
        // rows high, with points three wide and four high at its left end, middle and right end.
        c.Fill(left, top - 2, right + 1, top + 1, gold);
        for (int k = 0; k < 3; ++k) {
            const int x = left + (right - left) * k / 2;
            c.Fill(x - 1, top - 6, x + 2, top - 2, gold);
        }
    } else if (look.headwear == 2) {
        // A circlet with one stone.
        c.Fill(static_cast<int>(cx - r * 0.8f), top, static_cast<int>(cx + r * 0.8f) + 1, top + 2,
               gold);
        c.Fill(static_cast<int>(cx) - 1, top - 2, static_cast<int>(cx) + 2, top + 1, 0xFF30C0F0u);
    }
}

// Appends four bytes, lowest first, whatever the machine's own order: 0x0102 is written as 02 01
// 00 00. The three .dat tables use this form, while PNG needs the reverse order of WriteBe32.
void WriteWord(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(v >> (8 * i)));
    }
}

void WriteBe32(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
}

// Length, type, data, and the CRC of type and data.
void AppendPngChunk(std::string& png, const char* type, const uint8_t* data, std::size_t size) {
    uint8_t word[4];
    // The length counts the data alone, without the type or the CRC.
    WriteBe32(word, static_cast<uint32_t>(size));
    png.append(reinterpret_cast<const char*>(word), 4);
    png.append(type, 4);
    png.append(reinterpret_cast<const char*>(data), size);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (size != 0) { // a null buffer would restart the CRC
        crc = crc32(crc, data, static_cast<uInt>(size));
    }
    WriteBe32(word, static_cast<uint32_t>(crc));
    png.append(reinterpret_cast<const char*>(word), 4);
}

// The animation's name without its extension, in lower case: "S_Expression1.an" gives
// "s_expression1". Only the last dot counts, and a name without one is kept whole.
std::string PictureBase(const std::string& animName) {
    const std::size_t dot = animName.rfind('.');
    return Lower(dot == std::string::npos ? animName : animName.substr(0, dot));
}

} // namespace

// Reads line by line and stops at the first bad one with the line number in error; out then still
// holds what was read before it. Each picture line is checked against its kind, so the drawing
// code can use the fields without testing them again.
bool ParseUISource(const std::string& text, std::vector<FolderSource>& out, std::string& error) {
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::vector<std::string> words = tools::SourceWords(line);
        const std::string where = "line " + std::to_string(number) + ": ";
        if (words.empty()) {
            continue;
        }
        if (words[0] == "folder") {
            if (words.size() != 2) {
                error = where + "folder takes one name";
                return false;
            }
            std::string name = words[1];
            // PackFolder adds its own separator, so the ones written at the end are dropped.
            while (!name.empty() && (name.back() == '\\' || name.back() == '/')) {
                name.pop_back();
            }
            out.push_back({name, {}});
            continue;
        }
        // A kind added here also needs a branch in DrawFrame, whose last else would otherwise draw
        // it as a plain panel.
        static const char* const kKinds[] = {"panel", "button",   "digits", "count",   "face",
                                             "badge", "portrait", "swatch", "pulse",   "frame",
                                             "heart", "fill",     "mood",   "balloon", "arrow"};
        if (std::find(std::begin(kKinds), std::end(kKinds), words[0]) == std::end(kKinds)) {
            error = where + "unknown kind " + words[0];
            return false;
        }
        // Pictures go to out.back() below, which needs a folder to exist.
        if (out.empty()) {
            error = where + "a picture before the first folder";
            return false;
        }
        AnimSource anim;
        anim.kind = words[0];
        std::vector<std::string> fields = words;
        bool tailed = false;
        // The options are taken off the end one by one, tail first and from= last, so a line must
        // give them in the order the usage message shows. The size test keeps the five required
        // words from being read as options.
        if (fields.size() > 5 && fields.back().rfind("tail=", 0) == 0) {
            // Only noted for now: whether the tip is allowed depends on the plate and the
            // picture's size, which are read further down.
            tailed = true;
            if (!ParseTip(fields.back().substr(5), anim.tail)) {
                error = where + "tail= takes x,y";
                return false;
            }
            fields.pop_back();
        }
        if (fields.size() > 5 && fields.back().rfind("plate=", 0) == 0) {
            if (!ParsePlate(fields.back().substr(6), anim.plate) ||
                (anim.kind != "panel" && anim.kind != "button" && anim.kind != "mood")) {
                error = where + "plate= takes left,top,right,bottom and only for a panel, button "
                                "or mood";
                return false;
            }
            fields.pop_back();
        }
        if (fields.size() > 5 && fields.back().rfind("mood=", 0) == 0) {
            anim.mood = fields.back().substr(5);
            static const char* const kMoods[] = {"happy", "unhappy", "hungry", "full", "money"};
            if (anim.kind != "mood" ||
                std::find(std::begin(kMoods), std::end(kMoods), anim.mood) == std::end(kMoods)) {
                error = where + "mood= takes happy, unhappy, hungry, full or money, and only for "
                                "a mood";
                return false;
            }
            fields.pop_back();
        }
        if (anim.kind == "mood" && anim.mood.empty()) {
            error = where + "a mood takes mood=happy, unhappy, hungry, full or money";
            return false;
        }
        if (fields.size() > 5 && fields.back().rfind("text=", 0) == 0) {
            anim.text = fields.back().substr(5);
            bool known = (anim.kind == "panel" || anim.kind == "badge" || anim.kind == "portrait" ||
                          anim.kind == "swatch" || anim.kind == "pulse") &&
                         anim.text.find_first_not_of('|') != std::string::npos;
            for (char c : anim.text) {
                // Every character must be a line break, a frame separator or have a glyph. This
                // looks for '_' and therefore has to run before the replacement below. "A_B|C"
                // then means "A" over "B" on frame 0 and "C" on frame 1.
                known = known && (c == '_' || c == '|' || tools::PixelGlyph(c) != nullptr);
            }
            std::replace(anim.text.begin(), anim.text.end(), '_', '\n');
            if (!known) {
                error = where + "text= takes capitals, digits and '!' ('_' breaks the line, '|' "
                                "parts frames), and only for a panel, badge, swatch, pulse or "
                                "portrait";
                return false;
            }
            fields.pop_back();
        }
        if (fields.size() > 5 && fields.back().rfind("crown=", 0) == 0) {
            uint32_t frame = 0;
            if (anim.kind != "digits" || !tools::ParseU32(fields.back().substr(6), frame, 10)) {
                error = where + "crown= takes a frame from 0 to 10 and only for digits";
                return false;
            }
            anim.crownFrame = static_cast<int32_t>(frame);
            fields.pop_back();
        }
        if (fields.size() > 5 && fields.back().rfind("from=", 0) == 0) {
            // The first frame's digit: from=1 with 9 frames draws 1 to 9.
            if ((anim.kind != "digits" && anim.kind != "count") ||
                !tools::ParseU32(fields.back().substr(5), anim.firstDigit, 9)) {
                error = where + "from= takes a digit and only for digits or a count";
                return false;
            }
            fields.pop_back();
        }
        // What remains is the five required words and perhaps a colour. An option that is unknown
        // or out of order was not taken off, so it fails here by the count or below as a bad
        // colour.
        if (fields.size() != 5 && fields.size() != 6) {
            error = where +
                    "expected <kind> <name.an> <w> <h> <frames> [colour] [from=N] [crown=N] "
                    "[text=...] [mood=...] [plate=l,t,r,b] [tail=x,y]";
            return false;
        }
        // A swatch and a heart carry a list of colours in the sixth word, so it is left for
        // ParseColours.
        if (!tools::ParseU32(fields[2], anim.width, kMaxSide) || anim.width == 0 ||
            !tools::ParseU32(fields[3], anim.height, kMaxSide) || anim.height == 0 ||
            !tools::ParseU32(fields[4], anim.frames, kMaxFrames) ||
            (fields.size() == 6 && anim.kind != "swatch" && anim.kind != "heart" &&
             !tools::ParseU32(fields[5], anim.colour))) {
            error = where + "bad size, frame count or colour";
            return false;
        }
        // Can only be checked now that the size is known. Equality is allowed, as right and bottom
        // are excluded bounds.
        if (anim.plate[2] != 0 && (anim.plate[2] > anim.width || anim.plate[3] > anim.height)) {
            error = where + "the plate reaches past the picture";
            return false;
        }
        // Frames count from 0, so crown=10 needs 11 of them.
        if (anim.crownFrame >= static_cast<int32_t>(anim.frames)) {
            error = where + "the crown's frame is past the last";
            return false;
        }
        // The tip must not be above the plate's bottom, which is at least 1, so an accepted tail
        // has tail[1] above 0; DrawFrame takes tail[1] == 0 to mean that there is none.
        if (tailed && (anim.plate[2] == 0 || anim.kind == "mood" || anim.tail[1] < anim.plate[3] ||
                       anim.tail[0] >= anim.width || anim.tail[1] >= anim.height)) {
            error = where + "a tail's tip stands below the plate of a panel or button, in the "
                            "picture";
            return false;
        }
        const bool perFrame = anim.kind == "swatch" || anim.kind == "heart";
        if (perFrame && (fields.size() != 6 || !ParseColours(fields[5], anim.colours) ||
                         anim.colours.size() != anim.frames)) {
            error = where + "a " + anim.kind +
                    " takes one colour a frame, as 0xAARRGGBB|0xAARRGGBB|...";
            return false;
        }
        // ParseColours returns true only with at least one colour in the list, so front() here and
        // the remainder by the list's size in DrawFrame have something to work on.
        if (perFrame) {
            anim.colour = anim.colours.front();
        }
        const auto parts =
            static_cast<uint32_t>(std::count(anim.text.begin(), anim.text.end(), '|'));
        // Three bars make four words, one for each of four frames; no bar at all puts the same
        // text on every frame.
        if (parts != 0 && parts + 1 != anim.frames) {
            error = where + "text= gives one word for every frame or one for each";
            return false;
        }
        std::vector<std::pair<std::string, uint32_t>> names;
        if (!ExpandRange(words[1], names)) {
            error = where + "bad range in " + words[1];
            return false;
        }
        // All names of a range share the settings of their line and differ only in name and seed,
        // so among the kinds only the faces look different from one another.
        for (const auto& [name, seed] : names) {
            anim.name = name;
            anim.seed = seed;
            out.back().anims.push_back(anim);
        }
    }
    return true;
}

std::string FrameText(const AnimSource& anim, uint32_t frame) {
    if (anim.text.find('|') == std::string::npos) {
        return anim.text;
    }
    std::size_t begin = 0;
    // Steps past one bar per frame: in "A|B|C" frame 1 starts at index 2 and ends before the next
    // bar, giving "B".
    for (uint32_t f = 0; f < frame && begin != std::string::npos; ++f) {
        begin = anim.text.find('|', begin);
        begin = begin == std::string::npos ? begin : begin + 1;
    }
    // Fewer words than the frame asks for means no text, not the last word again.
    if (begin == std::string::npos) {
        return {};
    }
    return anim.text.substr(begin, anim.text.find('|', begin) - begin);
}

Picture DrawFrame(const AnimSource& anim, uint32_t frame) {
    if (anim.plate[2] != 0) {
        // The plate drawn alone, then set into a clear picture of the full size.
        AnimSource plate = anim;
        // The copy is as large as the plate alone, so border, bevel and text are laid out for the
        // plate and not for the whole picture.
        plate.width = anim.plate[2] - anim.plate[0];
        plate.height = anim.plate[3] - anim.plate[1];
        // Marks the copy as having no plate, which ends the recursion after one level.
        plate.plate[2] = 0;
        const Picture inner = DrawFrame(plate, frame);
        Canvas canvas(anim.width, anim.height);
        for (uint32_t y = 0; y < inner.height; ++y) {
            for (uint32_t x = 0; x < inner.width; ++x) {
                canvas.Set(static_cast<int>(anim.plate[0] + x), static_cast<int>(anim.plate[1] + y),
                           inner.argb[std::size_t{y} * inner.width + x]);
            }
        }
        // Needs the plate in place already, since the tail paints over its bottom edge.
        if (anim.tail[1] != 0) {
            DrawTail(canvas, inner, anim.plate, anim.tail);
        }
        return canvas.Take();
    }
    Canvas canvas(anim.width, anim.height);
    if (anim.kind == "button") {
        DrawButton(canvas, anim.colour, frame);
    } else if (anim.kind == "digits" && static_cast<int32_t>(frame) == anim.crownFrame) {
        // This case stands before the plain digits, which would otherwise take the crown's frame
        // too.
        DrawCrown(canvas, anim.colour);
    } else if (anim.kind == "digits") {
        DrawDigit(canvas, anim.colour, anim.firstDigit + frame);
    } else if (anim.kind == "face") {
        DrawFace(canvas, anim.seed, frame);
    } else if (anim.kind == "badge") {
        // Best first: the last frame is the colour's grey.
        const uint32_t alpha = anim.colour & 0xFF000000u;
        const float t = anim.frames > 1 ? static_cast<float>(frame) / (anim.frames - 1) : 0;
        // The share of grey climbs evenly to 85%: four frames use 0, 0.28, 0.57 and 0.85. The
        // colour's own opacity goes into the grey as well, so it does not change on the way.
        DrawPanel(canvas, Mix(anim.colour, alpha | 0x606060u, 0.85f * t));
    } else if (anim.kind == "portrait") {
        DrawPortrait(canvas, anim.colour, frame);
    } else if (anim.kind == "count") {
        DrawCount(canvas, anim.colour, anim.firstDigit + frame);
    } else if (anim.kind == "swatch") {
        DrawPanel(canvas, anim.colours[frame % anim.colours.size()]);
    } else if (anim.kind == "pulse") {
        // Dark at frame 0, the colour half-way through, dark again at the end.
        const float t = anim.frames > 1 ? static_cast<float>(frame) / anim.frames : 1;
        // t is frame / frames and never reaches 1 in an animation, so the dark frame is not shown
        // twice when it loops. Four frames have the factors 0.35, 0.81, 1 and 0.81.
        DrawPanel(canvas, Shade(anim.colour, 0.35f + 0.65f * std::sin(t * 3.14159265f)));
    } else if (anim.kind == "frame") {
        DrawFrameBorder(canvas, anim.colour);
    } else if (anim.kind == "heart") {
        DrawHeart(canvas, anim.colours[frame % anim.colours.size()]);
    } else if (anim.kind == "arrow") {
        DrawArrow(canvas, anim.colour, frame);
    } else if (anim.kind == "fill") {
        canvas.Fill(0, 0, canvas.W(), canvas.H(), anim.colour);
    } else if (anim.kind == "mood" || anim.kind == "balloon") {
        Canvas fine(anim.width * kSmooth, anim.height * kSmooth);
        if (anim.kind == "mood") {
            DrawMood(fine, anim.colour, anim.mood, frame, anim.frames);
        } else {
            DrawBalloon(fine, anim.colour, frame, anim.frames);
        }
        // Returns without the text step below, as the parser refuses text= for these two kinds.
        return Downsample(fine.Take(), kSmooth);
    } else {
        DrawPanel(canvas, anim.colour);
    }
    Picture picture = canvas.Take();
    const std::string text = FrameText(anim, frame);
    const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
    if (!text.empty() && anim.kind == "portrait") {
        // A name strip along the bottom, the figure above it.
        tools::DrawPixelText(picture.argb, w, h, text, (w - tools::PixelTextWidth(text, 1)) / 2,
                             h - 9, 1, 0xFFFFFFFFu, 0xFF101018u);
    } else if (!text.empty()) {
        // A badge keeps its colour around its words, the grade's other sign.
        tools::DrawPixelTextCentred(picture.argb, w, h, text, 0xFFFFFFFFu, 0xFF101018u,
                                    anim.kind == "panel" || anim.kind == "swatch" ? 8 : 2);
    }
    return picture;
}

// Filter 0 on every row and zlib's fastest level: the pictures are flat fills and stripes,
// which compress well without filters, and the tests draw hundreds of them per process.
std::string EncodePng(const Picture& picture) {
    // One deflate state and scratch buffer per thread, reset between pictures: setting up
    // fresh ones cost more than the compression itself.
    struct Scratch {
        // ready records whether zlib set the stream up, so that the destructor ends only a stream
        // that was begun.
        Scratch() { ready = deflateInit(&stream, 1) == Z_OK; }
        ~Scratch() {
            if (ready) {
                deflateEnd(&stream);
            }
        }
        z_stream stream{};
        bool ready = false;
        std::vector<uint8_t> raw, packed;
    };
    thread_local Scratch scratch;
    // The reset drops the state of the previous picture while keeping its memory. An empty string
    // is the sign of failure here and after deflate.
    if (!scratch.ready || deflateReset(&scratch.stream) != Z_OK) {
        return {};
    }
    // Four bytes a pixel and one in front for the row's filter type: a picture 16 wide takes 65
    // bytes a row.
    const std::size_t rowBytes = std::size_t{picture.width} * 4 + 1;
    scratch.raw.resize(rowBytes * picture.height);
    const uint32_t* src = picture.argb.data();
    for (uint32_t y = 0; y < picture.height; ++y) {
        uint8_t* row = scratch.raw.data() + rowBytes * y;
        *row++ = 0;
        for (uint32_t x = 0; x < picture.width; ++x, row += 4) {
            const uint32_t p = *src++;
            // Turns the 0xAARRGGBB word into the byte order red, green, blue, opacity: 0x80FF0000
            // becomes FF 00 00 80. Shifting makes this the same on any machine.
            row[0] = static_cast<uint8_t>(p >> 16);
            row[1] = static_cast<uint8_t>(p >> 8);
            row[2] = static_cast<uint8_t>(p);
            row[3] = static_cast<uint8_t>(p >> 24);
        }
    }
    z_stream& z = scratch.stream;
    // deflateBound gives a size that is enough for the whole result, so one call with Z_FINISH
    // must reach the end of the stream and anything else counts as failure.
    scratch.packed.resize(deflateBound(&z, static_cast<uLong>(scratch.raw.size())));
    z.next_in = scratch.raw.data();
    z.avail_in = static_cast<uInt>(scratch.raw.size());
    z.next_out = scratch.packed.data();
    z.avail_out = static_cast<uInt>(scratch.packed.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
        return {};
    }
    std::string png("\x89PNG\r\n\x1A\n", 8);
    // The signature is 8 bytes, the header chunk 25 (13 of data and 12 around it), and the data
    // and end chunks add 12 each.
    png.reserve(8 + 25 + 12 + z.total_out + 12);
    uint8_t header[13];
    WriteBe32(header, picture.width);
    WriteBe32(header + 4, picture.height);
    // 8-bit RGBA, deflate, the standard filter set, not interlaced.
    const uint8_t format[5] = {8, 6, 0, 0, 0};
    std::memcpy(header + 8, format, 5);
    AppendPngChunk(png, "IHDR", header, sizeof(header));
    // The buffer is as large as the bound, so the length comes from total_out and not from its
    // size.
    AppendPngChunk(png, "IDAT", scratch.packed.data(), z.total_out);
    AppendPngChunk(png, "IEND", nullptr, 0);
    return png;
}

// Cuts the name to 259 bytes and pads it with zeros to 260, so that it always ends in a zero and
// record n starts at byte 260 * n.
void AppendPictureRecord(std::string& pid, const std::string& name) {
    std::string record = name.substr(0, kNameRecord - 1);
    record.resize(kNameRecord, '\0');
    pid += record;
}

// One record of 268 bytes: the name, then where the animation's entries begin in ann.dat, in
// bytes, and how many there are.
void AppendAnimRecord(std::string& ani, const std::string& name, uint32_t offset, uint32_t frames) {
    AppendPictureRecord(ani, name);
    WriteWord(ani, offset);
    WriteWord(ani, frames);
}

void AppendIndex(std::string& ann, uint32_t index) {
    WriteWord(ann, index);
}

std::vector<PackedFile> PackFolder(const FolderSource& folder) {
    const std::string prefix = Lower(folder.folder) + "\\";
    std::string pid, ani, ann;
    std::vector<PackedFile> files;
    // Numbers the pictures through the whole folder and not per animation, so that each number in
    // ann.dat is the place of its record in pid.dat.
    uint32_t pictures = 0;
    for (const AnimSource& anim : folder.anims) {
        // The offset is ann's size before this animation's entries are added, so the record must
        // be written ahead of the loop. Animations of 3 and 2 frames get the offsets 0 and 12, and
        // ann.dat holds the numbers 0 to 4.
        AppendAnimRecord(ani, prefix + Lower(anim.name), static_cast<uint32_t>(ann.size()),
                         anim.frames);
        for (uint32_t f = 0; f < anim.frames; ++f) {
            const std::string path =
                prefix + PictureBase(anim.name) + "_" + std::to_string(f) + ".png";
            // The name record and its index go in together, one pair a frame; skipping either
            // would shift all later pictures against their numbers.
            AppendPictureRecord(pid, path);
            AppendIndex(ann, pictures++);
            files.push_back({path, EncodePng(DrawFrame(anim, f))});
        }
    }
    files.push_back({prefix + "pid.dat", pid});
    files.push_back({prefix + "ani.dat", ani});
    files.push_back({prefix + "ann.dat", ann});
    return files;
}

bool WritePackedFiles(const std::vector<PackedFile>& files, const std::string& uiDir,
                      std::string& error) {
    namespace fs = std::filesystem;
    // Stops at the first file that fails and leaves those written before it in place.
    for (const PackedFile& file : files) {
        std::string relative = file.path;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const fs::path path = fs::path(uiDir) / relative;
        std::error_code ec;
        // The error code is not looked at: without its directory the file cannot be opened, and
        // the stream test below reports that.
        fs::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary);
        out.write(file.data.data(), static_cast<std::streamsize>(file.data.size()));
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

bool WriteFolders(const std::vector<FolderSource>& folders, const std::string& uiDir,
                  std::string& error) {
    for (const FolderSource& folder : folders) {
        if (!WritePackedFiles(PackFolder(folder), uiDir, error)) {
            return false;
        }
    }
    return true;
}

bool LayoutToGbk(const std::string& utf8, std::string& gbk, std::string& error) {
    gbk = plat::Utf8ToGbk(utf8);
    // The converter skips what it cannot map: a round trip shows the loss.
    if (plat::GbkToUtf8(gbk) != utf8) {
        error = "a character has no GBK form";
        return false;
    }
    plat::XmlNode root;
    // Only the verdict matters here and the parsed tree is dropped. It is the converted text that
    // is parsed, since that is what gets packed.
    if (!plat::ParseXml(gbk, root)) {
        error = "not well-formed XML";
        return false;
    }
    return true;
}

bool ListLayouts(const std::string& layoutDir, std::vector<std::string>& out, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    // The error code is tested on every turn, so an unreadable directory ends the loop and is
    // reported below instead of throwing.
    for (fs::recursive_directory_iterator it(layoutDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".xml") {
            files.push_back(it->path());
        }
    }
    if (ec) {
        error = "cannot read " + layoutDir + ": " + ec.message();
        return false;
    }
    // A directory is listed in no set order; sorting makes the packed result the same from run to
    // run.
    std::sort(files.begin(), files.end());
    out.assign(files.begin(), files.end());
    return true;
}

bool PackLayouts(const std::string& layoutDir, std::vector<PackedFile>& out, std::string& error) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    if (!ListLayouts(layoutDir, names, error)) {
        return false;
    }
    const std::vector<fs::path> files(names.begin(), names.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        PackedFile packed;
        std::string reason;
        if (!in || !LayoutToGbk(text.str(), packed.data, reason)) {
            // The stream's state tells the two failures apart: a file that could not be read has
            // no conversion reason to show.
            error = file.string() + ": " + (in ? reason : "cannot read");
            return false;
        }
        // The path is taken relative to the layout directory and given backslashes, the form
        // PackFolder uses too; WritePackedFiles turns them back.
        packed.path = fs::relative(file, layoutDir).generic_string();
        std::replace(packed.path.begin(), packed.path.end(), '/', '\\');
        out.push_back(std::move(packed));
    }
    return true;
}

bool WriteLayouts(const std::string& layoutDir, const std::string& uiDir, std::string& error) {
    std::vector<PackedFile> files;
    // Every layout is converted before the first is written, so one bad layout leaves the output
    // directory untouched.
    return PackLayouts(layoutDir, files, error) && WritePackedFiles(files, uiDir, error);
}

} // namespace makeui
