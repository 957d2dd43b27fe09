/*
 * Paints a window onto a canvas and hands back its pixels as a picture that can later say what it
 * shows. Painted attaches a CanvasScreen holding the paint function; its Read runs that paint
 * again through WatchingCanvas, which passes the calls on and compares the pixels before and after
 * each text. The texts found this way then help to read the edit fields, and a model's extent
 * comes from one more painting without it. The paint must draw the same thing on every run, or
 * Read records a fault.
 */
#include "tests/support/CanvasScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/text/Gbk.h"
#include "tests/support/FieldColours.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TextStrokes.h"

namespace test {
namespace {

using plat::canvas::Canvas;
using plat::canvas::ICanvas;
using plat::canvas::Image;
using plat::canvas::Rect;
using plat::canvas::TextStyle;

// The canvas's premultiplied pixels as straight ARGB.
std::vector<uint32_t> Straight(Canvas& canvas) {
    // Both sides are widened before multiplying, so the product is formed in size_t and not in
    // int.
    const size_t count = static_cast<size_t>(canvas.Width()) * static_cast<size_t>(canvas.Height());
    const uint32_t* pixels = canvas.Pixels();
    std::vector<uint32_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        // Undoes the premultiplication, rounding to nearest through a / 2: c 64 under alpha 128
        // gives (16320 + 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by
        // zero; the cap holds a channel larger than its alpha to 255.
        const auto un = [a](uint32_t c) {
            return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a);
        };
        out[i] = a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
    }
    return out;
}

Picture PictureOf(Canvas& canvas) {
    Picture p;
    p.width = static_cast<uint32_t>(canvas.Width());
    p.height = static_cast<uint32_t>(canvas.Height());
    p.pixels = Straight(canvas);
    return p;
}

// Turns a size into edges, right and bottom exclusive: x 10, y 20, w 30, h 5 becomes 10,20 to
// 40,25.
ScreenRect ScreenRectOf(const Rect& r) {
    return ScreenRect{r.x, r.y, r.x + r.w, r.y + r.h};
}

// %g drops trailing zeros, so 9.0 points reads "9" and 10.5 stays "10.5".
std::string FontOf(const TextStyle& style) {
    char points[32];
    std::snprintf(points, sizeof points, "%g", style.points);
    return plat::GbkToUtf8(style.familyGbk) + " " + points + (style.bold ? " bold" : "");
}

// Two bits hold the horizontal alignment and the vertical one starts at bit 2, so horizontal
// values must stay below 4 to keep the parts apart. Horizontal 1, vertical 1 and wrap give 1 + 4 +
// 16 = 21.
uint32_t FlagsOf(const TextStyle& style) {
    return static_cast<uint32_t>(style.hAlign) | static_cast<uint32_t>(style.vAlign) << 2 |
           (style.wrap ? 16u : 0u) | (style.ellipsis ? 32u : 0u) | (style.disabled ? 64u : 0u);
}

// Hands every call to a real canvas and reads the pixels around each text.
class WatchingCanvas : public ICanvas {
public:
    explicit WatchingCanvas(Canvas& inner) : m_inner(inner) {}
    int Width() const override { return m_inner.Width(); }
    int Height() const override { return m_inner.Height(); }
    void Clear(uint32_t colour) override { m_inner.Clear(colour); }
    void FillRect(const Rect& r, uint32_t colour) override { m_inner.FillRect(r, colour); }
    void DrawImage(const Image* image, const Rect& dst, const Rect& src) override {
        m_inner.DrawImage(image, dst, src);
    }
    using ICanvas::DrawImage;
    // The copy has to be taken before the text reaches the inner canvas, since Note finds the
    // strokes by comparing it with the pixels afterwards. Each text costs two full copies of the
    // canvas.
    void DrawText(const std::string& gbk, const Rect& box, const TextStyle& style) override {
        const std::vector<uint32_t> before = Straight(m_inner);
        m_inner.DrawText(gbk, box, style);
        Note(gbk, ScreenRectOf(box), style, before);
    }
    void DrawTextAt(const std::string& gbk, int x, int y, const TextStyle& style) override {
        const std::vector<uint32_t> before = Straight(m_inner);
        m_inner.DrawTextAt(gbk, x, y, style);
        // Points to pixels at 96 to the inch: 9 points make a line of 12, 10 points one of 13.
        const int line = static_cast<int>(std::lround(style.points * 4 / 3));
        Note(gbk, ScreenRect{x, y, x + plat::canvas::TextWidth(gbk, style), y + line}, style,
             before);
    }

    std::vector<ShownText> texts;

private:
    // Runs after the inner draw, while the canvas holds this text and nothing later. The fields
    // are filled in before ReadStrokes gets the entry, and the entry is moved into texts last.
    void Note(const std::string& gbk, const ScreenRect& rect, const TextStyle& style,
              const std::vector<uint32_t>& before) {
        ShownText s;
        s.text = plat::GbkToUtf8(gbk);
        s.font = FontOf(style);
        s.rect = rect;
        s.flags = FlagsOf(style);
        s.colour = style.colour;
        const auto w = static_cast<uint32_t>(Width()), h = static_cast<uint32_t>(Height());
        // A text is clipped to its box or to the canvas: its strokes lie anywhere on it.
        ReadStrokes(before, Straight(m_inner), w, h, ScreenRect{0, 0, Width(), Height()},
                    style.colour, s);
        texts.push_back(std::move(s));
    }

    Canvas& m_inner;
};

// Hands every call on but the draws of one picture.
class LeavingOut : public ICanvas {
public:
    LeavingOut(ICanvas& inner, const Image* left) : m_inner(inner), m_left(left) {}
    int Width() const override { return m_inner.Width(); }
    int Height() const override { return m_inner.Height(); }
    void Clear(uint32_t colour) override { m_inner.Clear(colour); }
    void FillRect(const Rect& r, uint32_t colour) override { m_inner.FillRect(r, colour); }
    void DrawImage(const Image* image, const Rect& dst, const Rect& src) override {
        // The picture is known by its address alone: another Image with equal pixels is still
        // drawn.
        if (image != m_left) {
            m_inner.DrawImage(image, dst, src);
        }
    }
    using ICanvas::DrawImage;
    void DrawText(const std::string& gbk, const Rect& box, const TextStyle& style) override {
        m_inner.DrawText(gbk, box, style);
    }
    void DrawTextAt(const std::string& gbk, int x, int y, const TextStyle& style) override {
        m_inner.DrawTextAt(gbk, x, y, style);
    }

private:
    ICanvas& m_inner;
    const Image* m_left;
};

// The box of the pixels two pictures of one size differ in; empty: none.
ScreenRect Added(const Picture& with, const Picture& without) {
    ScreenRect box;
    bool any = false;
    // Pictures of different sizes have no matching pixels to compare, so the box stays as it was
    // made, the same answer as for no difference.
    if (with.width != without.width || with.height != without.height) {
        return box;
    }
    for (uint32_t y = 0; y < with.height; ++y) {
        for (uint32_t x = 0; x < with.width; ++x) {
            // Colours up to a distance of 6 count as equal, so slight shifts do not widen the box.
            if (ColourDistance(with.At(x, y), without.At(x, y)) <= 6) {
                continue;
            }
            const int px = static_cast<int>(x), py = static_cast<int>(y);
            // The first differing pixel sets all four edges; growing from the default box would
            // let its own edges into the minimum and maximum. Pixels 5,7 and 9,8 give 5,7 to 10,9.
            if (!any) {
                box = ScreenRect{px, py, px + 1, py + 1};
                any = true;
            }
            box.left = std::min(box.left, px);
            box.top = std::min(box.top, py);
            box.right = std::max(box.right, px + 1);
            box.bottom = std::max(box.bottom, py + 1);
        }
    }
    return box;
}

// Owns its copies of the paint and the parts, so a picture can be read long after Painted
// returned. Whatever the paint refers to must still be there by then.
class CanvasScreen : public ScreenSource {
public:
    CanvasScreen(int width, int height, Paint paint, PaintedParts parts)
        : m_width(width), m_height(height), m_paint(std::move(paint)), m_parts(std::move(parts)) {}

    ScreenAccount Read(const Picture& shown) const override {
        ScreenAccount account;
        account.width = shown.width;
        account.height = shown.height;
        // Leaves before a canvas is made, so a window without area yields a fault and no texts,
        // fields or previews.
        if (m_width <= 0 || m_height <= 0) {
            account.faults.push_back("a window of " + std::to_string(m_width) + " x " +
                                     std::to_string(m_height) + " pixels has nothing to read");
            return account;
        }
        Canvas canvas(m_width, m_height);
        WatchingCanvas watching(canvas);
        m_paint(watching);
        // The comparison is exact, because the same paint on a canvas of the same size should
        // repeat each pixel. A difference is recorded and the reading goes on.
        const std::string changed = ComparePictures(shown, PictureOf(canvas), GoldenMode::Exact);
        if (!changed.empty()) {
            account.faults.push_back("the window painted again is not its picture: " + changed);
        }
        // The texts must be in the account before the loop below, which passes them to
        // FieldColours.
        account.texts = std::move(watching.texts);
        for (const PaintedParts::Field& f : m_parts.fields) {
            account.fields.push_back(
                FieldColours(shown, account.texts, ScreenRectOf(f.rect), f.what));
        }
        for (const PaintedParts::Model& m : m_parts.models) {
            ShownPreview p;
            p.what = m.what;
            p.viewport = ScreenRectOf(m.view);
            // A cell without width or height falls back to the whole viewport.
            p.cell = m.cell.w > 0 && m.cell.h > 0 ? ScreenRectOf(m.cell) : p.viewport;
            // Each model gets a fresh canvas. With no paint to leave it out, the canvas stays as
            // created, and drawn then spans whatever in the window differs from that.
            Canvas bare(m_width, m_height);
            if (m.without) {
                m.without(bare);
            }
            p.drawn = Added(shown, PictureOf(bare));
            account.previews.push_back(p);
        }
        return account;
    }

private:
    int m_width, m_height;
    Paint m_paint;
    PaintedParts m_parts;
};

} // namespace

// Without a positive size the paint is not run, but the source is still attached, so a later Read
// can report the size. The paint is used here first and moved into the source only afterwards.
Picture Painted(int width, int height, Paint paint, PaintedParts parts) {
    Picture p;
    if (width > 0 && height > 0) {
        Canvas canvas(width, height);
        paint(canvas);
        p = PictureOf(canvas);
    }
    p.source = std::make_shared<CanvasScreen>(width, height, std::move(paint), std::move(parts));
    return p;
}

// left is only compared, never dereferenced or owned. The result is a Paint itself, so wrapping it
// again leaves out a second picture.
Paint PaintWithout(Paint paint, const Image* left) {
    return [paint = std::move(paint), left](ICanvas& canvas) {
        LeavingOut leaving(canvas, left);
        paint(leaving);
    };
}

} // namespace test
