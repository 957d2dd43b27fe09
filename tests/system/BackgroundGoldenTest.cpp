// On the OpenGL device with the sample archive: the login background with its four effects
// at 1 s and 3 s of fake time, and an effect gauge drawn inside its rectangle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "2DControl/BGMgr.h"
#include "2DControl/EftGauge.h"
#include "ZorUIMgr.h"
#include "platform/clock/Clock.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/Kernel.h"
#include "system/Random.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/UIPicMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TempDir.h"

namespace {

// Draws the login background and one effect gauge on the OpenGL device and compares each picture
// with a stored golden. SetUp builds the kernel, window, renderer and managers, and TearDown takes
// them down in exactly the reverse order. Two clocks are kept apart: the platform clock stands
// still at 5000, while the frame clock moves only inside RunTo. A test therefore sets up its
// subject, calls RunTo to a chosen time and then Draw, which renders one frame without advancing
// anything.
class StoppedMilliClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return 0; }
    uint64_t Frequency() override { return 0; }
    uint32_t TickCount() override { return 5000; }
    uint32_t MilliTime() override { return 5000; }
    void Sleep(uint32_t) override {}
};

class BackgroundGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
        plat::SetClockSource(&milli);
        plat::font::UseFontSystem(nullptr);
        plat::UseSdlWindowBackend();
        // The bare pointer is kept after the kernel is given the clock, because RunTo moves the
        // time through it.
        clock = new test::FakeLocalTime;
        clock->time = 1000;
        kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        window = std::make_unique<CWindowWnd>();
        window->Initialize();
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        // A recording device would have a record here. The pictures need real rendering, so the
        // set-up stops if one was chosen.
        ASSERT_EQ(gfx::RecordOf(render->GetDevice()), nullptr) << "expected the OpenGL device";
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        cache = std::make_unique<CResourceMgr>();
        cameras = std::make_unique<CCameraMgr>();
        cameras->Update();
        pictures = std::make_unique<CUIPicMgr>();
        ui = std::make_unique<CZorUIMgr>();
        ui->Initialize();
        // Both random sources start afresh before any effect is built, so numbers drawn by an
        // earlier test in the same process cannot change the picture.
        GameRandom() = NewGameRandom();
        std::srand(1);
        effects = std::make_unique<CEft3DMgr>();
        effects->Load();
    }
    void TearDown() override {
        effects.reset();
        ui.reset();
        pictures.reset();
        cameras.reset();
        cache.reset();
        fonts.reset();
        // Null when SetUp skipped for want of a display, since TearDown runs in that case too.
        if (render) {
            render->Shutdown();
            render.reset();
        }
        window.reset();
        kernel.reset();
        CArcFile::EndArc();
        ClearCurrentArc();
        // The platform must let go of milli, which is destroyed with the fixture.
        plat::SetClockSource(nullptr);
    }
    // Frames of 16 ms until the frame clock reaches ms.
    void RunTo(uint32_t ms, CEftGauge* gauge = nullptr) {
        // Stops before a frame would pass ms. From 1000, RunTo(2000) makes 62 steps and ends at
        // 1992, as 2008 would be too far.
        while (clock->time + 16 <= ms) {
            clock->time += 16;
            clock->elapsed = 16;
            cameras->Update();
            ui->Update();
            if (gauge != nullptr) {
                gauge->Update();
            }
            effects->Update();
        }
    }
    // The frame's passes that the background and effects take part in.
    test::Picture Draw(uint32_t clearColour) {
        return test::Shot(render->GetDevice(), [this, clearColour] {
            EXPECT_TRUE(render->BeginScene());
            render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColour, 1.0f, 0);
            ui->RenderBackground();
            cameras->ApplyViewProjection();
            render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
            render->SetAlphaTest(CMP_ALWAYS, 0);
            effects->Render(0);
            cameras->ApplyViewProjection();
            // Only depth is cleared, so the colours drawn so far stay and the next pass is not
            // hidden behind depth left by the first.
            render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
            render->SetAlphaTest(CMP_ALWAYS, 0);
            effects->Render(2);
            render->EndScene();
        });
    }

    test::ScopedTempDir dir;
    StoppedMilliClock milli;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CZorUIMgr> ui;
    std::unique_ptr<CEft3DMgr> effects;
};

TEST_F(BackgroundGolden, TheLoginBackgroundAtOneAndThreeSeconds) {
    CBGMgr bg;
    bg.ResetToLogin();
    bg.Update();
    ASSERT_EQ(bg.GetType(), 1);
    RunTo(2000);
    test::ExpectGolden("bg-login-1s", Draw(0xFF000000));
    // Continues from 1992 with 125 more frames to 3992. The background is not reset in between.
    RunTo(4000);
    test::ExpectGolden("bg-login-3s", Draw(0xFF000000));
    bg.Shutdown();
}

TEST_F(BackgroundGolden, AGaugeInsideItsRectangle) {
    CEftGauge gauge;
    const int templates[3] = {28, 3, 79};
    const int limits[3] = {30, 60, 100};
    gauge.Init(templates, RECT{300, 150, 500, 450}, 0, limits, 5.0f, true);
    gauge.m_shown = true;
    // 45 is above the first limit, 30, but not above the second, 60, so the second template, 3, is
    // expected below.
    gauge.SetValue(45);
    RunTo(2000, &gauge);
    ASSERT_EQ(gauge.GetEffect().GetTemplate(), 3);
    test::ExpectGolden("ui-gauge", Draw(0xFF202830));
    // Done while the effect manager still lives, as TearDown frees it only after the test body.
    gauge.Reset();
}

} // namespace
