// The avatar preview on the OpenGL device under a virtual display: the sample male avatar
// dressed in his default outfit, seen whole, turned a little as a drag would; and the shop's
// cells of pet items, each showing its item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/PlayerInfo.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"

namespace {

class AvtShowGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        ClearCurrentArc();
        CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
        plat::UseSdlWindowBackend();
        window.Initialize();
        render.Initialize();
        ASSERT_EQ(gfx::RecordOf(render.GetDevice()), nullptr) << "expected the OpenGL device";
        auto* clock = new test::FakeLocalTime;
        clock->time = 5000;
        kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        cache = std::make_unique<CResourceMgr>();
        cameras = std::make_unique<CCameraMgr>();
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        ui = std::make_unique<CZorUIMgr>();
        ui->Initialize();
        ui->SetProjection(0);
    }
    void TearDown() override {
        Ctl2D::CCtlAvtShow::ReleaseHierarchy();
        GetDressTable().Clear();
        GetPetDressTable().Clear();
        ui.reset();
        fonts.reset();
        cameras.reset();
        cache.reset();
        kernel.reset();
        render.Shutdown();
        CArcFile::EndArc();
    }
    // A frame step of each preview, then the previews drawn over one cleared frame.
    test::Picture Draw(const std::vector<Ctl2D::CCtlAvtShow*>& previews) {
        for (Ctl2D::CCtlAvtShow* preview : previews) {
            preview->OnFrame();
        }
        return test::Shot(render.GetDevice(), [this, previews] {
            EXPECT_TRUE(render.BeginScene());
            render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
            for (Ctl2D::CCtlAvtShow* preview : previews) {
                preview->Render(nullptr);
            }
            render.EndScene();
        });
    }

    static constexpr uint32_t kBackground = 0xFF203040u;
    CClientConfig config;
    CWindowWnd window;
    CRenderSysD3D render;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CZorUIMgr> ui;
};

TEST_F(AvtShowGolden, TheSampleAvatarSeenWhole) {
    ASSERT_TRUE(LoadDressTable());
    CPlayerInfo male;
    male.sex = 1;
    male.skinTone = 2;
    for (int i = 0; i < CAvatar::kSlotCount; ++i) {
        male.partIds[i] = kEmptyItem;
        male.equippedItems[i] = i < 6 ? 900001 + i : kEmptyItem;
    }
    SetCurrentArc("Datas\\avatar.bin");
    Ctl2D::CCtlAvtShow preview;
    const RECT r{250, 50, 550, 550};
    ASSERT_TRUE(preview.Create(nullptr, &r, nullptr));
    preview.SetModel(CAvatar::CreateFromPlayer(&male), true);
    ASSERT_NE(preview.GetMainModel(), nullptr);
    // The sample figure is about 65 units tall and stands 37 below the root: at 2.7
    // times over the view's 213 units of height the free camera frames it whole.
    preview.SetState(1);
    preview.SetOffset(0.0f, 10.0f, 0.0f);
    preview.m_freeScale = 2.7f;
    preview.m_yaw = 20.0f;
    preview.m_pitch = -10.0f;
    test::ExpectGolden("avtshow-sample-avatar", Draw({&preview}));
}

// The shop's pet tab: cells of 70 by 90 pixels, each an item on the shop's pet. A coat and
// a body (a mask's face on the pet) both show whole in their cells, clear of the edges, and
// large enough to make out.
TEST_F(AvtShowGolden, TheShopsPetCellsShowTheirItems) {
    ASSERT_TRUE(LoadPetDress());
    const uint32_t cells[] = {1040001, 1040006, 1050006};
    std::vector<std::unique_ptr<Ctl2D::CCtlAvtShow>> shows;
    std::vector<Ctl2D::CCtlAvtShow*> drawn;
    for (std::size_t i = 0; i < std::size(cells); ++i) {
        auto show = std::make_unique<Ctl2D::CCtlAvtShow>();
        const int32_t left = 100 + 120 * static_cast<int32_t>(i);
        const RECT r{left, 100, left + 70, 190};
        ASSERT_TRUE(show->Create(nullptr, &r, nullptr));
        show->ShowItem(cells[i], true);
        ASSERT_NE(show->GetMainModel(), nullptr) << cells[i];
        drawn.push_back(show.get());
        shows.push_back(std::move(show));
    }
    const test::Picture p = Draw(drawn);
    test::ExpectGolden("avtshow-pet-cells", p);
    for (std::size_t i = 0; i < std::size(cells); ++i) {
        SCOPED_TRACE(cells[i]);
        const uint32_t left = 100 + 120 * static_cast<uint32_t>(i);
        int shown = 0, top = 90, bottom = -1, leftmost = 70, rightmost = -1;
        for (uint32_t y = 0; y < 90; ++y) {
            for (uint32_t x = 0; x < 70; ++x) {
                if (p.At(left + x, 100 + y) == kBackground) {
                    continue;
                }
                ++shown;
                top = std::min(top, static_cast<int>(y));
                bottom = std::max(bottom, static_cast<int>(y));
                leftmost = std::min(leftmost, static_cast<int>(x));
                rightmost = std::max(rightmost, static_cast<int>(x));
            }
        }
        EXPECT_GT(top, 0) << "cut by the cell's top";
        EXPECT_LT(bottom, 89) << "cut by the cell's bottom";
        EXPECT_GT(leftmost, 0) << "cut by the cell's left";
        EXPECT_LT(rightmost, 69) << "cut by the cell's right";
        EXPECT_GE(std::max(bottom - top, rightmost - leftmost), 35) << "too small to make out";
        EXPECT_GT(shown, 300);
    }
}

} // namespace
