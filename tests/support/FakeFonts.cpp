/*
 * Puts a font manager over fake faces while the object lives, and checks the weight a label draws
 * in by the font it holds. The font system is installed before the manager is made and taken away
 * after the manager is gone.
 */
#include "tests/support/FakeFonts.h"

#include "2DControl/CtlLabel.h"
#include "platform/font/Font.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"

namespace test {

FakeFonts::FakeFonts() : faces_(plat::font::MakeFakeFontSystem()) {
    plat::font::UseFontSystem(faces_.get());
    fonts_ = std::make_unique<CFontMgr>();
    fonts_->SetFactory(new CFontD3DWinFactory);
    fonts_->Init();
}

FakeFonts::~FakeFonts() {
    fonts_.reset();
    plat::font::UseFontSystem(nullptr);
}

::testing::AssertionResult FakeFonts::Draws(const Ctl2D::CCtlLabel& label, int32_t weight) {
    const CFontDC* drawn = fonts_->GetFontDC(label.m_font);
    if (drawn == nullptr) {
        return ::testing::AssertionFailure() << "no font for the label";
    }
    // Asks the manager for the label's face, height and slant in the wanted weight. The label must
    // hold that same font number, so the right weight in another face or height fails too.
    uint32_t wanted = 0;
    fonts_->GetFont(&wanted, label.m_face.c_str(), 0, label.m_fontHeight, weight, label.m_italic);
    if (drawn->tmWeight != weight || label.m_font != wanted) {
        return ::testing::AssertionFailure()
               << "drawn in weight " << drawn->tmWeight << ", not " << weight;
    }
    return ::testing::AssertionSuccess();
}

} // namespace test
