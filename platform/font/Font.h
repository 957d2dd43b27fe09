// Glyph rasterising for the client's fonts: a face is opened by name, size, weight and
// italic flag, and draws one character at a time into a cell of coverage bytes. The font
// layer above keeps its own cache of drawn characters; this layer only rasterises.
//
// The real backend is FreeType with fontconfig. Faces resolve to a Song (Ming) style CJK
// face whatever name is asked for: "SimSun" is an alias of "AR PL UMing CN" (crisp 12 px
// bitmaps), with "WenQuanYi Zen Hei" as the fallback. Cell metrics follow a Song font:
// the height is the requested size, every double-byte character takes the advance of
// "中", single-byte characters take the face's own advances.
//
// LIMITATIONS: no hinting choices, no kerning, no ligatures; a weight of 600 or more is
// bold (synthesised when the face has no bold), anything below is regular; glyphs that
// reach outside the cell are clipped to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat::font {

struct FaceRequest {
    std::string face; // any name, empty included
    int size = 12;    // cell height in pixels
    int weight = 400;
    bool italic = false;
};

struct FaceMetrics {
    int height = 0;       // the cell height: the requested size
    int maxCharWidth = 0; // the cell width: the advance of a double-byte character
    int aveCharWidth = 0; // the advance of 'x'
    int ascent = 0;       // baseline from the cell top
    int descent = 0;
    int weight = 400;
    bool italic = false;
    int charWidths[96] = {}; // advances of the bytes 32 to 127
};

class IFace {
public:
    virtual ~IFace() = default;
    virtual const FaceMetrics& Metrics() const = 0;
    // Draws one character (a Unicode code point) with its origin at the cell's top-left
    // corner into width x height coverage bytes (0 none .. 255 full), rows pitch bytes
    // apart; the cell is cleared first. False when the face has no glyph for it (the cell
    // stays clear).
    virtual bool Render(char32_t codePoint, uint8_t* cell, int width, int height, int pitch) = 0;
    // The font file the face was opened from.
    virtual const std::string& File() const = 0;
};

class IFontSystem {
public:
    virtual ~IFontSystem() = default;
    // Null when no face can be opened.
    virtual std::unique_ptr<IFace> Open(const FaceRequest& request) = 0;
    // Bytes held by the rasteriser's own caches (bounded).
    virtual std::size_t CacheBytes() const = 0;
    // Glyphs rasterised since start (every Render call that reached the rasteriser).
    virtual uint64_t RasterCount() const = 0;
};

// The process-wide system the fonts use: FreeType + fontconfig unless replaced.
IFontSystem& FontSystem();
// Replaces the system (tests); null returns to the real one. The caller keeps ownership.
void UseFontSystem(IFontSystem* system);

// A fixed-pitch stand-in with no font files: ASCII advances size / 2, every other
// character size; glyphs are filled boxes one pixel inside their advance.
std::unique_ptr<IFontSystem> MakeFakeFontSystem();

} // namespace plat::font
