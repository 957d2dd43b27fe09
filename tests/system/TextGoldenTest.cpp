// Text as the player sees it: the real font on the OpenGL device, through the draw list
// and the font manager, against tests/golden/text-labels.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "2DControl/UIDrawList.h"
#include "ZorUIMgr.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/FontD3DWin.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/WindowWnd.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TempDir.h"

namespace {

using plat::Gbk;

TEST(TextGolden, LabelsAlignmentsAndOutlinesThroughTheSongFace) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    // Drops any substitute font system, because the stored picture depends on real glyphs.
    plat::font::UseFontSystem(nullptr);
    test::ScopedTempDir dir;
    plat::UseSdlWindowBackend();
    auto window = std::make_unique<CWindowWnd>();
    window->Initialize();
    auto render = std::make_unique<CRenderSysD3D>();
    render->Initialize();
    IDirect3DDevice9* device = render->GetDevice();
    // A recording device would give a non-null record here, and its output could not be compared
    // with the stored picture.
    ASSERT_EQ(gfx::RecordOf(device), nullptr) << "expected the OpenGL device";
    auto fonts = std::make_unique<CFontMgr>();
    fonts->SetFactory(new CFontD3DWinFactory);
    fonts->Init();
    auto ui = std::make_unique<CZorUIMgr>();
    ui->Initialize();

    auto* font = dynamic_cast<CFontD3DWin*>(fonts->GetFontObject(0));
    ASSERT_NE(font, nullptr);
    // The picture is compared exactly, so another font file would fail it for a reason that is
    // hard to read from the pixels. Checking the path first names the cause.
    const std::string file = font->FontFile();
    EXPECT_NE(file.find("/arphic/uming.ttc"), std::string::npos) << file;
    const uint32_t bold = fonts->GetFont(nullptr, "SimSun", 0, 12, 700, false);
    const uint32_t large = fonts->GetFont(nullptr, "SimSun", 0, 16, 400, false);

    // The list is looked up at each draw: reading the screen draws through one of its own.
    auto text = [](int l, int t, int r, int b, uint32_t f, const char* utf8, uint32_t flags,
                   uint32_t colour, uint32_t outline = 0, int32_t style = 0) {
        CUIDrawList::Instance()->AddText(RECT{l, t, r, b}, 0, f, Gbk(utf8), -1, flags, colour,
                                         outline, style, nullptr);
    };
    const test::Picture shown = test::Shot(device, [&] {
        EXPECT_TRUE(render->BeginScene());
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        // Ends batching, so the calls below draw at once in call order. That puts the band under
        // the labels that follow it, although everything has depth 0.
        ui->SetProjection(0);
        text(8, 8, 392, 24, 0, "与服务器连接中断!", 0, 0xFFFFFFFF);
        text(8, 26, 392, 42, 0, "Connection lost: 0123456789 AaBbQq,.;!?", 0, 0xFFFFE080);
        // A grey band under the alignments and outlines, so every outline colour shows.
        const float band[6] = {0, 46, 400, 150, 0, 0};
        CUIDrawList::Instance()->AddShape(band, 0, 0xFF808890, nullptr, UISHAPE_RECT);
        // The next three labels share one rectangle, 384 pixels wide, and differ by alignment
        // flag, so they must land at its left, middle and right without touching.
        text(8, 48, 392, 64, 0, "左对齐 Left", 0, 0xFF000000);
        text(8, 48, 392, 64, 0, "居中 Centre", FONT_CENTER, 0xFF000000);
        text(8, 48, 392, 64, 0, "右对齐 Right", FONT_RIGHT, 0xFF000000);
        text(8, 70, 392, 86, 0, "阴影 Shadow 1", 0, 0xFFFFFFFF, 0xFF000000, 1);
        text(8, 92, 392, 108, 0, "描边 Outline 2", 0, 0xFFFFFF00, 0xFF800000, 2);
        text(8, 114, 392, 130, 0, "粗描边 Thick 3", 0, 0xFFFFFFFF, 0xFF0000C0, 3);
        text(200, 70, 392, 130, bold, "粗体字 Bold 700", FONT_CENTER | FONT_VCENTER, 0xFF000000);
        // The fourteen Chinese characters need about 14 x 16 = 224 pixels and the rectangle is 132
        // wide, which forces a line break.
        text(8, 156, 140, 220, large, "十六像素的长句子会在这里换行 wrap", 0, 0xFF80FF80);
        text(200, 156, 392, 220, 0, "居底 bottom-right", FONT_RIGHT | FONT_BOTTOM, 0xFFFF8080);
        CUIDrawList::Instance()->Flush();
        render->EndScene();
    });
    // 400 x 224 takes in each rectangle used above, the lowest of which ends at row 220.
    test::ExpectGolden("text-labels", test::Crop(shown, 0, 0, 400, 224), test::GoldenMode::Exact);

    // Users go before what they use. The explicit resets make room for Shutdown, which has to run
    // after the fonts are gone and before the render system is deleted.
    ui.reset();
    fonts.reset();
    render->Shutdown();
    render.reset();
    window.reset();
}

} // namespace
