// The golden comparison on real pictures: a label missing, moved or of another length
// fails, and so does a text changed in place; the same picture drawn again passes, and so
// does what another machine's software renderer draws differently (edges a pixel off,
// every channel a few levels apart). The test command refuses to rewrite the goldens.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "2DControl/UIDrawList.h"
#include "ZorUIMgr.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/WindowWnd.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TempDir.h"

namespace {

using test::ComparePictures;
using test::Picture;
using test::PictureArea;

uint32_t Clamp(int v) {
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

// Every pixel moved by (dx, dy): every edge a pixel off. What comes in at the picture's
// border repeats the border, so that border is left out of the comparison.
Picture Shifted(const Picture& p, int dx, int dy) {
    Picture out = p;
    const int w = static_cast<int>(p.width), h = static_cast<int>(p.height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            out.pixels[static_cast<size_t>(y) * w + x] =
                p.At(static_cast<uint32_t>(std::clamp(x - dx, 0, w - 1)),
                     static_cast<uint32_t>(std::clamp(y - dy, 0, h - 1)));
        }
    }
    return out;
}

std::vector<PictureArea> Border(const Picture& p) {
    return {{0, 0, p.width, 1}, {0, p.height - 1, p.width, 1}, {0, 0, 1, p.height},
            {p.width - 1, 0, 1, p.height}};
}

// A pixel on an edge takes, one in `every`, the colour of a neighbour: edges a pixel off
// here and there, as rasterisers round them.
Picture Jittered(const Picture& p, int every, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> step(-1, 1);
    std::uniform_int_distribution<int> chance(1, every);
    Picture out = p;
    const int w = static_cast<int>(p.width), h = static_cast<int>(p.height);
    for (int y = 1; y + 1 < h; ++y) {
        for (int x = 1; x + 1 < w; ++x) {
            const uint32_t c = p.At(x, y);
            if ((p.At(x - 1, y) == c && p.At(x + 1, y) == c && p.At(x, y - 1) == c &&
                 p.At(x, y + 1) == c) ||
                chance(random) != 1) {
                continue;
            }
            out.pixels[static_cast<size_t>(y) * w + x] = p.At(x + step(random), y + step(random));
        }
    }
    return out;
}

// Every channel of every pixel up to `levels` off.
Picture Noisy(const Picture& p, int levels, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> off(-levels, levels);
    Picture out = p;
    for (uint32_t& c : out.pixels) {
        uint32_t n = c & 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            n |= Clamp(static_cast<int>((c >> shift) & 0xFF) + off(random)) << shift;
        }
        c = n;
    }
    return out;
}

// The area painted row by row with the colour just left of it: its background, where the
// background changes only from row to row.
Picture PaintedOver(const Picture& p, const PictureArea& a) {
    Picture out = p;
    for (uint32_t y = a.y; y < a.y + a.height; ++y) {
        std::fill_n(out.pixels.begin() + static_cast<std::ptrdiff_t>(y * p.width + a.x), a.width,
                    p.At(a.x - 1, y));
    }
    return out;
}

// The area's pixels that are not its background, set again (dx, dy) further.
Picture Stamped(const Picture& onto, const Picture& from, const PictureArea& a, int dx, int dy) {
    Picture out = onto;
    for (uint32_t y = a.y; y < a.y + a.height; ++y) {
        for (uint32_t x = a.x; x < a.x + a.width; ++x) {
            if (from.At(x, y) != from.At(a.x - 1, y)) {
                out.pixels[(y + dy) * from.width + x + dx] = from.At(x, y);
            }
        }
    }
    return out;
}

// What another machine's software renderer may draw instead: the whole picture a pixel
// off, or one pixel in four on its edges taking a neighbour's colour; every channel of
// every pixel a few levels off besides.
void ExpectPassesWithEdgeNoise(const Picture& p, const std::string& what) {
    for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {-1, -1}}) {
        EXPECT_EQ(ComparePictures(p, Noisy(Shifted(p, dx, dy), 4, 7), test::GoldenMode::Solid,
                                  Border(p)),
                  "")
            << what << " moved " << dx << ", " << dy;
    }
    for (uint32_t seed : {5u, 55u}) {
        EXPECT_EQ(ComparePictures(p, Noisy(Jittered(p, 4, seed), 4, seed + 1)), "")
            << what << " with its edges rounded otherwise, " << seed;
    }
}

// --- labels drawn on the device, the way every screen draws them ---

class DrawnLabels : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        plat::font::UseFontSystem(nullptr);
        plat::UseSdlWindowBackend();
        window = std::make_unique<CWindowWnd>();
        window->Initialize();
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        ASSERT_EQ(gfx::RecordOf(render->GetDevice()), nullptr) << "expected the OpenGL device";
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        ui = std::make_unique<CZorUIMgr>();
        ui->Initialize();
    }
    void TearDown() override {
        ui.reset();
        fonts.reset();
        if (render) {
            render->Shutdown();
        }
        render.reset();
        window.reset();
    }

    // A panel with a label at (x, y) over it and a line of text in another colour beside.
    Picture Draw(int x, int y, const char* label) {
        return test::Shot(render->GetDevice(), [this, x, y, label] { DrawFrame(x, y, label); });
    }
    void DrawFrame(int x, int y, const char* label) {
        EXPECT_TRUE(render->BeginScene());
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF182838, 1.0f, 0);
        ui->SetProjection(0);
        CUIDrawList* list = CUIDrawList::Instance();
        const float panel[6] = {240, 180, 560, 320, 0, 0};
        list->AddShape(panel, 0, 0xFF506070, nullptr, UISHAPE_RECT);
        list->AddText(RECT{260, 290, 540, 306}, 0, 0, plat::Gbk("确定 取消"), -1, 0, 0xFFFFE080,
                      0, 0, nullptr);
        list->AddText(RECT{x, y, x + 280, y + 16}, 0, 0, plat::Gbk(label), -1, 0, 0xFFFFFFFF,
                      0xFF000000, 1, nullptr);
        list->Flush();
        render->EndScene();
    }
    std::vector<std::string> Texts(const Picture& p) {
        return test::TextRecord(p.source->Read(p));
    }

    test::ScopedTempDir dir;
    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CZorUIMgr> ui;
};

TEST_F(DrawnLabels, ALabelMissingMovedOrOfAnotherLengthFails) {
    const char* text = "与服务器连接中断!";
    const Picture golden = Draw(260, 200, text);
    EXPECT_EQ(ComparePictures(golden, Draw(260, 200, text)), "") << "drawn again";
    struct Case {
        const char* what;
        int x, y;
        const char* text;
    };
    const Case cases[] = {
        {"missing", 260, 200, ""},
        {"three pixels right", 263, 200, text},
        {"two pixels down", 260, 202, text},
        {"a character fewer", 260, 200, "与服务器连接中断"},
        {"a character more", 260, 200, "与服务器连接中断!!"},
        {"a letter in place of another", 260, 200, "与服务器连接中止!"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(ComparePictures(golden, Draw(c.x, c.y, c.text)), "") << c.what;
    }
}

// A score's digit or a name's character changed in place fails on the texts the screen drew,
// whatever the pixel comparison lets through for another machine's renderer; drawn again, it
// passes.
TEST_F(DrawnLabels, ADigitOrACharacterChangedInPlaceFailsOnTheTextsDrawn) {
    const char* text = "Ren 11550 张大山";
    const Picture golden = Draw(260, 200, text);
    const std::vector<std::string> kept = Texts(golden);
    const Picture again = Draw(260, 200, text);
    EXPECT_EQ(ComparePictures(golden, again), "");
    EXPECT_EQ(test::CompareTexts(kept, Texts(again)), "") << "drawn again";
    for (const char* changed : {"Ren 11850 张大山", "Rem 11550 张大山", "Ren 11550 张大川"}) {
        SCOPED_TRACE(changed);
        EXPECT_NE(test::CompareTexts(kept, Texts(Draw(260, 200, changed))), "");
    }
}

// A text of two lines keeps one line of the record, which a golden keeps in a file of lines:
// what follows its break is kept and compared too.
TEST_F(DrawnLabels, ATextOfTwoLinesKeepsOneLineOfTheRecord) {
    const std::vector<std::string> kept = Texts(Draw(260, 200, "到期时间：\r\n2027-01-01"));
    ASSERT_FALSE(kept.empty());
    for (const std::string& line : kept) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    EXPECT_NE(kept.back().find("2027-01-01"), std::string::npos) << kept.back();
}

TEST_F(DrawnLabels, EdgesAPixelOffAndChannelsAFewLevelsApartPass) {
    ExpectPassesWithEdgeNoise(Draw(260, 200, "与服务器连接中断! Connection lost: 0123456789"),
                              "labels");
}

// --- goldens kept in tests/golden ---

TEST(GoldenCompare, AGoldenWithALabelPaintedOverMovedOrOfAnotherLengthFails) {
    const Picture golden = test::LoadGolden("ui-screen");
    ASSERT_EQ(golden.width, 800u);
    EXPECT_EQ(ComparePictures(golden, golden), "");
    // The message box's yellow line, its closing "。" and the glyph before it.
    const PictureArea line{268, 192, 180, 14}, mark{440, 192, 8, 14}, glyph{426, 192, 11, 14};
    struct Case {
        const char* what;
        Picture changed;
    };
    const Case cases[] = {
        {"painted over", PaintedOver(golden, line)},
        {"three pixels right", Stamped(PaintedOver(golden, line), golden, line, 3, 0)},
        {"two pixels up", Stamped(PaintedOver(golden, line), golden, line, 0, -2)},
        {"without its closing mark", PaintedOver(golden, mark)},
        {"a glyph longer", Stamped(golden, golden, glyph, 22, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_NE(ComparePictures(golden, c.changed), "") << c.what;
    }
}

TEST(GoldenCompare, GoldensWithEdgesAPixelOffAndChannelsAFewLevelsApartPass) {
    // Text on 2-D screens, a dancer on a lit stage, a whole play screen.
    for (const char* name : {"ui-screen", "text-labels", "scene-dancer", "play-measure5"}) {
        const Picture golden = test::LoadGolden(name);
        ASSERT_NE(golden.width, 0u) << name;
        ExpectPassesWithEdgeNoise(golden, name);
    }
}

// A test command that inherits ZOR_UPDATE_GOLDEN would rewrite every golden and pass: it
// refuses at once, saying why. Run without a PATH, a command that went on could not start
// a build.
TEST(GoldenCompare, TheTestCommandRefusesToRewriteTheGoldens) {
    const std::string command = "env -i PATH=/nonexistent ZOR_UPDATE_GOLDEN=1 /bin/sh " +
                                std::string(ZOR_SOURCE_DIR) + "/scripts/test.sh 2>&1";
    std::FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string said;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, run) != nullptr) {
        said += chunk;
    }
    const int status = pclose(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << said;
    EXPECT_NE(said.find("ZOR_UPDATE_GOLDEN is set"), std::string::npos) << said;
}

} // namespace
