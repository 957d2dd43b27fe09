/*
 * Cuts a part out of a picture while keeping it readable as a screen. Crop copies the pixels at
 * once and, where the picture has a source, gives the part a source that holds its own copy of the
 * whole. The account is made only when that source is read: it asks the whole's source, then
 * shifts positions by the part's corner and renumbers pixel indices to the part's width. A crop of
 * a crop goes through the same steps once per level.
 */
#include "tests/support/ScreenSource.h"

#include <algorithm>
#include <utility>

namespace test {
namespace {

// A part of a screen: what the whole shows, moved into the part and cut to it.
class CroppedScreen : public ScreenSource {
public:
    CroppedScreen(Picture whole, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
        : m_whole(std::move(whole)), m_x(static_cast<int>(x)), m_y(static_cast<int>(y)),
          m_width(static_cast<int>(width)), m_height(static_cast<int>(height)) {}

    // The picture passed in is not used: the whole's source gets the whole picture it belongs to.
    ScreenAccount Read(const Picture&) const override {
        const ScreenAccount whole = m_whole.source->Read(m_whole);
        ScreenAccount part;
        part.width = static_cast<uint32_t>(m_width);
        part.height = static_cast<uint32_t>(m_height);
        part.faults = whole.faults;
        part.scene = whole.scene;
        for (const ShownText& t : whole.texts) {
            ShownText moved = t;
            moved.rect = Move(t.rect);
            moved.strokes.clear();
            moved.around.clear();
            moved.strokeColours.clear();
            moved.aroundColours.clear();
            Keep(t.strokes, t.strokeColours, moved.strokes, moved.strokeColours);
            Keep(t.around, t.aroundColours, moved.around, moved.aroundColours);
            // A stroke pixel inside the part is enough to keep the text, and so is a box that
            // reaches into it.
            if (!moved.strokes.empty() || Overlaps(moved.rect)) {
                part.texts.push_back(std::move(moved));
            }
        }
        for (const ShownPreview& p : whole.previews) {
            ShownPreview moved = p;
            moved.viewport = Move(p.viewport);
            moved.cell = Move(p.cell);
            moved.drawn = Move(p.drawn);
            if (Overlaps(moved.viewport)) {
                part.previews.push_back(moved);
            }
        }
        for (const ShownField& f : whole.fields) {
            ShownField moved = f;
            moved.rect = Move(f.rect);
            if (Overlaps(moved.rect)) {
                part.fields.push_back(moved);
            }
        }
        // Figures, marks and effects outside the part stay listed: a mark or an effect names its
        // owner by index into figures, so dropping one would shift the rest.
        part.figures = whole.figures;
        for (ShownFigure& f : part.figures) {
            f.crownX -= static_cast<float>(m_x);
            f.crownY -= static_cast<float>(m_y);
            f.feetX -= static_cast<float>(m_x);
            f.feetY -= static_cast<float>(m_y);
            f.box = Move(f.box);
            f.head = Move(f.head);
            // Keep wants a colour for each pixel; a figure's have none here, so zeros fill in and
            // keptColours is dropped.
            std::vector<uint32_t> colours(f.pixels.size()), kept, keptColours;
            Keep(f.pixels, colours, kept, keptColours);
            f.pixels = std::move(kept);
        }
        part.marks = whole.marks;
        for (ShownMark& m : part.marks) {
            m.box = Move(m.box);
        }
        part.effects = whole.effects;
        for (const ScreenRect& r : whole.lanes) {
            part.lanes.push_back(Move(r));
        }
        return part;
    }

private:
    ScreenRect Move(const ScreenRect& r) const {
        return ScreenRect{r.left - m_x, r.top - m_y, r.right - m_x, r.bottom - m_y};
    }
    // Edges are half-open: a box that only touches the part's border is outside.
    bool Overlaps(const ScreenRect& r) const {
        return r.left < m_width && r.right > 0 && r.top < m_height && r.bottom > 0;
    }
    // Colours must be as long as pixels. With a whole 800 wide and a part 200 wide at (100, 50),
    // index 48150 is (150, 60), becomes (50, 10) and is stored as 2050.
    void Keep(const std::vector<uint32_t>& pixels, const std::vector<uint32_t>& colours,
              std::vector<uint32_t>& out, std::vector<uint32_t>& outColours) const {
        for (size_t k = 0; k < pixels.size(); ++k) {
            const int x = static_cast<int>(pixels[k] % m_whole.width) - m_x;
            const int y = static_cast<int>(pixels[k] / m_whole.width) - m_y;
            if (x >= 0 && y >= 0 && x < m_width && y < m_height) {
                out.push_back(static_cast<uint32_t>(y * m_width + x));
                outColours.push_back(colours[k]);
            }
        }
    }

    Picture m_whole;
    int m_x, m_y, m_width, m_height;
};

} // namespace

Picture Crop(const Picture& whole, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    Picture part;
    part.width = width;
    part.height = height;
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t column = 0; column < width; ++column) {
            part.pixels.push_back(whole.At(x + column, y + row));
        }
    }
    if (whole.source != nullptr) {
        part.source = std::make_shared<CroppedScreen>(whole, x, y, width, height);
    }
    return part;
}

} // namespace test
