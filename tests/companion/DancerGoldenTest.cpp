// The dancer as the desktop shows it: the sample avatar drawn on the OpenGL device at 256
// and 128 pixels over a known desktop picture, at a fixed time, his head inside the window.
#include <gtest/gtest.h>

#include <unistd.h>

#include "companion/DancerCore.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "tests/companion/CoreFixture.h"
#include "tests/companion/HeadInView.h"
#include "tests/support/CanvasScreen.h"
#include "tests/support/Golden.h"

namespace {

constexpr uint32_t kDark = 0xFF30A040u;
constexpr uint32_t kLight = 0xFFE0D0B0u;

// Squares of 32 pixels in two colours.
class PatternFrame : public comptest::FakeFrame {
public:
    static uint32_t At(int x, int y) { return ((x / 32 + y / 32) % 2) != 0 ? kDark : kLight; }
    bool CaptureScreen(std::vector<uint32_t>& pixels, int& width, int& height) override {
        width = screenW;
        height = screenH;
        pixels.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[static_cast<std::size_t>(y) * width + x] = At(x, y);
            }
        }
        return true;
    }
};

// The window as the core composed it; the dancer is what it adds to the desktop under it.
test::Picture Composed(const CDancerCore& core, const PatternFrame& frame) {
    const int w = core.GetWindowWidth(), h = core.GetWindowHeight();
    std::shared_ptr<const plat::canvas::Image> composed =
        plat::canvas::ImageFromArgb(w, h, core.GetComposed().data());
    std::vector<uint32_t> desktop(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            desktop[static_cast<std::size_t>(y) * w + x] =
                PatternFrame::At(frame.rect.left + x, frame.rect.top + y);
        }
    }
    std::shared_ptr<const plat::canvas::Image> under =
        plat::canvas::ImageFromArgb(w, h, desktop.data());
    const test::Paint window = [composed](plat::canvas::ICanvas& c) {
        c.DrawImage(composed.get(), 0, 0);
    };
    const test::Paint desktopOnly = [under](plat::canvas::ICanvas& c) {
        c.DrawImage(under.get(), 0, 0);
    };
    test::PaintedParts parts;
    parts.models.push_back({"the dancer", {0, 0, w, h}, {}, desktopOnly});
    return test::Painted(w, h, window, parts);
}

// The second pass looks from (0, 32, -95) at (0, 32, 0): the dancer's head, hair over face,
// with the desktop above it.
void ExpectHeadInWindow(const CDancerCore& core, const PatternFrame& frame) {
    const test::Picture p = Composed(core, frame);
    const int w = static_cast<int>(p.width), h = static_cast<int>(p.height);
    comptest::ExpectHeadInView(
        comptest::HeadBoneInView(core.GetAvatar(), 32, -95, w, h), w, h,
        [&](int x, int y) {
            const uint32_t c = p.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            return c == kDark || c == kLight;
        },
        [&](int x, int y) { return p.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)); });
}

TEST(DancerGolden, TheSampleDancerAt256And128OverAKnownDesktop) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    const std::string sample = std::string(ZOR_BINARY_DIR) + "/sample/";
    for (const char* name : {"Datas.sai", "Datas.sac"}) {
        ASSERT_EQ(symlink((sample + name).c_str(), name), 0) << name;
    }
    plat::UseSdlWindowBackend();
    plat::WindowDesc desc;
    desc.hidden = true;
    desc.width = desc.height = 256;
    plat::HWND device = plat::CreateGameWindow(desc, [](plat::HWND h, uint32_t m, uint64_t w,
                                                         int64_t l) {
        return plat::DefWindowProc(h, m, w, l);
    });
    ASSERT_NE(device, nullptr);
    {
        auto* net = new test::FakeNetHandler;
        auto* clock = new test::FakeLocalTime;
        clock->time = 5000;
        clock->step = 16; // a fixed step a pass: the same pose every run
        CKernel kernel(new test::FakeNormalTimer, clock, net);
        PatternFrame frame;
        CDancerCore core(&frame);
        core.Initialize(device);
        int w = 0, h = 0;
        frame.ScreenSize(w, h);
        core.CaptureDesktop(w, h);
        // The road, with the sample's male avatar in his default parts.
        core.Tick();
        core.SetAccount("dancer1", "step1234");
        core.SetLoggedIn();
        core.Tick();
        core.Tick();
        world::Account a;
        a.name = "dancer1";
        net->incoming.push_back(world::CompanionLoginReply(0, 6, a));
        core.Tick();
        net->incoming.push_back(world::CompanionChannelParts({}, 0)[0]);
        net->incoming.push_back(world::EnterReply(0, 0));
        core.Tick();
        world::OwnPlayer player;
        player.sex = 1;
        player.skinTone = 0;
        net->incoming.push_back(world::Bag({}));
        net->incoming.push_back(world::CompanionAccountInfo(player, "dancer1"));
        net->incoming.push_back(world::ServerConfigChunks(world::CompanionOffer{}, 0)[0]);
        core.Tick();
        ASSERT_EQ(core.GetClientState(), 9);
        ASSERT_NE(core.GetAvatar(), nullptr);
        for (int i = 0; i < 10; ++i) {
            core.Tick(); // the idle clip under way
        }
        ASSERT_EQ(frame.presented > 0, true);
        test::ExpectGolden("companion-dancer-256", Composed(core, frame));
        {
            SCOPED_TRACE("256");
            ExpectHeadInWindow(core, frame);
        }

        core.SetSizeIndex(0);
        core.SetWindowSize();
        frame.rect = plat::WinRect{100, 100, 228, 228};
        core.Tick();
        test::ExpectGolden("companion-dancer-128", Composed(core, frame));
        {
            SCOPED_TRACE("128");
            ExpectHeadInWindow(core, frame);
        }
        core.Shutdown();
    }
    plat::DestroyWindow(device);
}

} // namespace
