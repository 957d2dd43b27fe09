// A font manager over the fake faces, for the scope of a test: the labels made while it
// lives take fonts whose weight a test reads back, as the player sees it drawn (a weight
// set on a label without a new font is not drawn).
#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

class CFontMgr;
namespace Ctl2D {
class CCtlLabel;
}
namespace plat::font {
class IFontSystem;
}

namespace test {

class FakeFonts {
public:
    FakeFonts();
    ~FakeFonts();
    FakeFonts(const FakeFonts&) = delete;
    FakeFonts& operator=(const FakeFonts&) = delete;

    // The label draws in the font of its face and height in that weight.
    ::testing::AssertionResult Draws(const Ctl2D::CCtlLabel& label, int32_t weight);

private:
    std::unique_ptr<plat::font::IFontSystem> faces_;
    std::unique_ptr<CFontMgr> fonts_;
};

} // namespace test
