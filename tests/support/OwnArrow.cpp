/*
 * Judges the marker over the player's head by where it stands and by what it paints. MarkerWatch
 * tells a test when the head point has held still and the marker's place is free;
 * ExpectArrowOverHead then compares the control's rectangle with that point. For the painting,
 * ReadArrow draws the scene with and without the arrow and counts the pixels that differ.
 */
#include "tests/support/OwnArrow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "2DControl/Control.h"
#include "ZorUIMgr.h"

namespace test {
namespace {

int ArrowChannel(uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

// The sample's marker is 0xFFFFE040 (and a shade lighter): red and green well above blue,
// also where something translucent is drawn over it.
bool Yellowish(uint32_t argb) {
    const int r = ArrowChannel(argb, 16), g = ArrowChannel(argb, 8), b = ArrowChannel(argb, 0);
    // The marker's 0xFFFFE040 passes with red 255 > 64 + 64 and green 224 > 64 + 48; white fails,
    // as its blue is as high as its red.
    return r > b + 0x40 && g > b + 0x30;
}

std::string ArrowRectText(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

} // namespace

// A square of 20 pixels whose lower edge is 45 above the point: a head at (400, 300) gives (390,
// 235)-(410, 255).
RECT MarkerOver(float headX, float headY) {
    const auto x = static_cast<int32_t>(headX), y = static_cast<int32_t>(headY);
    return RECT{x - 10, y - 65, x + 10, y - 45};
}

bool MarkerInTheClear(float headX, float headY) {
    const RECT m = MarkerOver(headX, headY);
    // The lanes of the left note pad end at x 315.
    if (m.left < 320 || m.top < 0 || m.right > 800 || m.bottom > 600) {
        return false;
    }
    Ctl2D::CCtlBase* board = g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl("win2") : nullptr;
    if (board == nullptr || !board->IsShown()) {
        return true;
    }
    RECT b{0, 0, board->Width(), board->Height()};
    board->RectToScreen(&b);
    // Two rectangles are apart as soon as one lies wholly to one side of the other; edges that
    // merely touch count as clear.
    return m.right <= b.left || b.right <= m.left || m.bottom <= b.top || b.bottom <= m.top;
}

// The first call is false, having nothing to compare with. The point is stored on every call, also
// on a failing one, so each comparison is with the call before, and a drift of up to one pixel on
// each axis still counts as steady.
bool MarkerWatch::SteadyInTheClear(float headX, float headY) {
    const bool steady = m_seen && std::abs(headX - m_x) <= 1 && std::abs(headY - m_y) <= 1;
    m_seen = true;
    m_x = headX;
    m_y = headY;
    return steady && MarkerInTheClear(headX, headY);
}

ArrowReading ReadArrow(Ctl2D::CCtlBase& arrow, const std::function<Picture()>& draw) {
    ArrowReading out;
    out.rect = RECT{0, 0, arrow.Width(), arrow.Height()};
    arrow.RectToScreen(&out.rect);
    const Picture with = draw();
    // Remembered so that an arrow that was hidden already is hidden again afterwards.
    const bool was = arrow.IsVisible();
    arrow.SetVisible(false);
    const Picture without = draw();
    arrow.SetVisible(was);
    // Clipped to the picture: only pixels inside it are counted, and a marker wholly outside
    // leaves the area at 0.
    const int left = std::max(0, static_cast<int>(out.rect.left));
    const int top = std::max(0, static_cast<int>(out.rect.top));
    const int right = std::min(static_cast<int>(with.width), static_cast<int>(out.rect.right));
    const int bottom = std::min(static_cast<int>(with.height), static_cast<int>(out.rect.bottom));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            ++out.area;
            const uint32_t a = with.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            // The alpha byte is masked off, so only a change of colour counts.
            if ((a & 0xFFFFFF) !=
                (without.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & 0xFFFFFF)) {
                ++out.changed;
                out.yellow += Yellowish(a) ? 1 : 0;
            }
        }
    }
    return out;
}

void ExpectArrowOverHead(Ctl2D::CCtlBase& arrow, float headX, float headY,
                         const std::function<Picture()>& draw) {
    for (Ctl2D::CCtlBase* c = &arrow; c != nullptr; c = c->GetParent()) {
        EXPECT_TRUE(c->IsVisible()) << "the arrow or a control above it is hidden";
    }
    const ArrowReading r = ReadArrow(arrow, draw);
    EXPECT_TRUE(r.rect.left >= 0 && r.rect.top >= 0 && r.rect.right <= 800 && r.rect.bottom <= 600)
        << "off the screen: " << ArrowRectText(r.rect);
    const float middle = static_cast<float>(r.rect.left + r.rect.right) / 2;
    EXPECT_NEAR(middle, headX, 2.0f) << ArrowRectText(r.rect) << " over the head at " << headX;
    EXPECT_LT(static_cast<float>(r.rect.bottom), headY)
        << ArrowRectText(r.rect) << " above " << headY;
    EXPECT_GT(static_cast<float>(r.rect.bottom), headY - 60)
        << ArrowRectText(r.rect) << " near " << headY;
    // Leaves the function at once: with an area of 0 both ratios below would pass as 0 against 0.
    ASSERT_GT(r.area, 0);
    // The arrow's shape fills some two fifths of its square, its yellow inside a dark rim.
    EXPECT_GE(r.changed * 3, r.area) << "drawn: " << r.changed << " of " << r.area << " pixels";
    // For a square of 400 pixels the two ratios ask for at least 134 changed pixels and, of 134,
    // at least 67 yellow ones.
    EXPECT_GE(r.yellow * 2, r.changed)
        << "in the marker's colour: " << r.yellow << " of " << r.changed;
}

} // namespace test
