// Software drawing for the companion's skinned windows: pictures decoded from memory,
// fills, and text laid out in a rectangle or at a point. Texts are GBK. Colours are
// 0xAARRGGBB; pixels are premultiplied 0xAARRGGBB words, top row first.
//
// The real canvas is Cairo with Pango. Every family a caller names ("SimSun" and the
// rest) draws with the face list "AR PL UMing CN", then "WenQuanYi Zen Hei": fontconfig
// alone would pick a face without Chinese glyphs. Sizes are points at 96 dpi.
//
// LIMITATIONS: no Windows fonts; a text taller than its rectangle starts at the top and
// is cut at the bottom (whatever the vertical alignment); no mnemonic prefixes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::canvas {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// A decoded picture, premultiplied.
class Image {
public:
    Image(int width, int height, std::vector<uint32_t> premultiplied);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }
    uint8_t AlphaAt(int x, int y) const;

private:
    int m_width;
    int m_height;
    std::vector<uint32_t> m_pixels;
};

// PNG, JPEG, BMP or TGA held in memory; null when the bytes do not decode.
std::unique_ptr<Image> DecodeImage(const void* bytes, std::size_t size);
// A picture from straight (not premultiplied) 0xAARRGGBB pixels.
std::unique_ptr<Image> ImageFromArgb(int width, int height, const uint32_t* straight);

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Centre, Bottom };

struct TextStyle {
    std::string familyGbk = "SimSun";
    double points = 9.0;
    bool bold = false;
    uint32_t colour = 0xFF000000u;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wrap = false;     // break lines at the rectangle's width
    bool ellipsis = false; // "…" where the text is cut
    bool disabled = false; // the embossed grey of a disabled item; colour is not used
};

class ICanvas {
public:
    virtual ~ICanvas() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Every pixel becomes colour (transparent included).
    virtual void Clear(uint32_t colour) = 0;
    virtual void FillRect(const Rect& r, uint32_t colour) = 0;
    // The src part of the picture scaled into dst; a null picture draws nothing.
    virtual void DrawImage(const Image* image, const Rect& dst, const Rect& src) = 0;
    // The whole picture at its own size.
    void DrawImage(const Image* image, int x, int y);
    // The text laid out in the rectangle and clipped to it.
    virtual void DrawText(const std::string& gbk, const Rect& box, const TextStyle& style) = 0;
    // One line from (x, y), its top-left corner; nothing clips it but the canvas.
    virtual void DrawTextAt(const std::string& gbk, int x, int y, const TextStyle& style) = 0;
};

// The real canvas: an image in memory.
class Canvas : public ICanvas {
public:
    Canvas(int width, int height);
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Width() const override;
    int Height() const override;
    void Clear(uint32_t colour) override;
    void FillRect(const Rect& r, uint32_t colour) override;
    void DrawImage(const Image* image, const Rect& dst, const Rect& src) override;
    using ICanvas::DrawImage;
    void DrawText(const std::string& gbk, const Rect& box, const TextStyle& style) override;
    void DrawTextAt(const std::string& gbk, int x, int y, const TextStyle& style) override;

    // Premultiplied pixels, Width() x Height(), rows Width() words apart.
    const uint32_t* Pixels();
    uint32_t PixelAt(int x, int y);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The width in pixels of one line of text as DrawTextAt draws it.
int TextWidth(const std::string& gbk, const TextStyle& style);

// The font file the text of a family is drawn from (the first face of the list).
std::string ResolvedFontFile(const std::string& familyGbk);

// A canvas that draws nothing and keeps what it was asked, for tests of what a window
// draws and where.
class RecordingCanvas : public ICanvas {
public:
    struct Op {
        enum Kind { Clear, Fill, Image, Text, TextAt } kind = Fill;
        Rect rect;
        Rect src;
        uint32_t colour = 0;
        const canvas::Image* image = nullptr;
        std::string text;
        TextStyle style;
    };
    RecordingCanvas(int width, int height) : m_width(width), m_height(height) {}
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void Clear(uint32_t colour) override { ops.push_back({Op::Clear, {}, {}, colour, nullptr, {}, {}}); }
    void FillRect(const Rect& r, uint32_t colour) override {
        ops.push_back({Op::Fill, r, {}, colour, nullptr, {}, {}});
    }
    void DrawImage(const canvas::Image* image, const Rect& dst, const Rect& src) override {
        if (image != nullptr) {
            ops.push_back({Op::Image, dst, src, 0, image, {}, {}});
        }
    }
    using ICanvas::DrawImage;
    void DrawText(const std::string& gbk, const Rect& box, const TextStyle& style) override {
        ops.push_back({Op::Text, box, {}, style.colour, nullptr, gbk, style});
    }
    void DrawTextAt(const std::string& gbk, int x, int y, const TextStyle& style) override {
        ops.push_back({Op::TextAt, {x, y, 0, 0}, {}, style.colour, nullptr, gbk, style});
    }
    std::vector<Op> ops;

private:
    int m_width;
    int m_height;
};

} // namespace plat::canvas
