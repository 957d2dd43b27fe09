// What the screen check reads off a painted window: each text with its font, place and
// strokes, the edit fields, the pixels a model adds, and a paint that does not repeat.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "platform/text/Gbk.h"
#include "tests/support/CanvasScreen.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/ScreenSource.h"

namespace {

using plat::canvas::ICanvas;
using plat::canvas::Image;
using plat::canvas::Rect;
using plat::canvas::TextStyle;

constexpr int kWidth = 160, kHeight = 80;

std::shared_ptr<const Image> Block(int width, int height) {
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFFC03020u);
    return plat::canvas::ImageFromArgb(width, height, pixels.data());
}

TextStyle Style(uint32_t colour) {
    TextStyle s;
    s.colour = colour;
    s.points = 12;
    return s;
}

TEST(CanvasScreen, ATextIsReadWithItsFontPlaceAndStrokes) {
    TextStyle style = Style(0xFFFFFFFFu);
    style.points = 10;
    style.bold = true;
    style.hAlign = plat::canvas::HAlign::Right;
    const std::string gbk = plat::Gbk("你好 12800");
    const test::Picture p = test::Painted(kWidth, kHeight, [&](ICanvas& c) {
        c.Clear(0xFF203040u);
        c.DrawTextAt(gbk, 30, 20, style);
    });
    const test::ScreenAccount a = p.source->Read(p);
    ASSERT_EQ(a.texts.size(), 1u);
    const test::ShownText& t = a.texts[0];
    EXPECT_EQ(t.text, "你好 12800");
    EXPECT_EQ(t.font, "SimSun 10 bold");
    EXPECT_EQ(t.flags, 2u);
    EXPECT_EQ(t.colour, 0xFFFFFFFFu);
    EXPECT_EQ(t.rect.left, 30);
    EXPECT_EQ(t.rect.top, 20);
    EXPECT_EQ(t.rect.Width(), plat::canvas::TextWidth(gbk, style));
    ASSERT_GT(t.strokes.size(), 20u);
    ASSERT_EQ(t.strokeColours.size(), t.strokes.size());
    for (size_t k = 0; k < t.strokes.size(); ++k) {
        const int x = static_cast<int>(t.strokes[k] % kWidth),
                  y = static_cast<int>(t.strokes[k] / kWidth);
        EXPECT_TRUE(x >= t.rect.left && x < t.rect.right && y >= t.rect.top && y < t.rect.top + 20)
            << x << ", " << y;
        EXPECT_EQ(t.strokeColours[k], p.pixels[t.strokes[k]]);
    }
    EXPECT_FALSE(t.around.empty());
}

TEST(CanvasScreen, TheCheckSeesWhatAPaintedWindowShows) {
    const std::shared_ptr<const Image> tall = Block(20, 40), flat = Block(20, 10);
    const Rect view{16, 8, 64, 64};
    const auto text = [](uint32_t back, uint32_t colour) -> test::Paint {
        return [=](ICanvas& c) {
            c.Clear(back);
            c.DrawText("Score 12800", Rect{8, 8, 140, 24}, Style(colour));
        };
    };
    const auto field = [](bool filled) -> test::Paint {
        return [=](ICanvas& c) {
            c.Clear(0xFF334588u);
            if (filled) {
                c.FillRect(Rect{20, 20, 100, 18}, 0xFFFFFFFFu);
            }
        };
    };
    const auto model = [](const Image* image, int x, int y) -> test::Paint {
        return [=](ICanvas& c) {
            c.Clear(0xFF203040u);
            c.DrawImage(image, x, y);
        };
    };
    const auto models = [&](const test::Paint& paint, const Image* image) {
        test::PaintedParts parts;
        parts.models.push_back({"a model", view, {}, test::PaintWithout(paint, image)});
        return parts;
    };
    const auto fields = [] {
        test::PaintedParts parts;
        parts.fields.push_back({"a field", Rect{20, 20, 100, 18}});
        return parts;
    };
    int paints = 0;
    const test::Paint changing = [&paints](ICanvas& c) {
        c.Clear(paints++ == 0 ? 0xFF000000u : 0xFFFFFFFFu);
    };
    struct Case {
        const char* what;
        test::Paint paint;
        test::PaintedParts parts;
        const char* fault; // "" for none
    };
    const Case cases[] = {
        {"black on white", text(0xFFFFFFFFu, 0xFF000000u), {}, ""},
        {"grey on grey", text(0xFF808080u, 0xFF909090u), {}, "contrasts"},
        {"a field drawn", field(true), fields(), ""},
        {"a field on the back", field(false), fields(), "has nothing drawn under it"},
        {"a model in its view", model(tall.get(), 30, 20),
         models(model(tall.get(), 30, 20), tall.get()), ""},
        {"a model on its view's edge", model(tall.get(), 16, 20),
         models(model(tall.get(), 16, 20), tall.get()), "is cut by its view's edge"},
        {"a small model", model(flat.get(), 30, 20), models(model(flat.get(), 30, 20), flat.get()),
         "fills 10 of its cell's 64 rows"},
        {"a paint that changes", changing, {}, "painted again is not its picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::Picture p = test::Painted(kWidth, kHeight, c.paint, c.parts);
        const std::vector<std::string> faults = test::CheckScreen(p, p.source->Read(p));
        if (std::string(c.fault).empty()) {
            EXPECT_TRUE(faults.empty()) << faults.front();
        } else {
            ASSERT_EQ(faults.size(), 1u);
            EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
        }
    }
}

} // namespace
