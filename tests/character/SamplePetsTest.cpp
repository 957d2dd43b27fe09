// The sample's pets and pet items as a player sees them in the previews, on the OpenGL
// device: every pet item (hats, coats, faces) and every pet whole and large enough to make
// out in every cell size the layouts show them in; a pet in the pet dance standing just
// under the name tag's anchor at 40 units; the carried pet's ears standing up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/Kernel.h"
#include "system/Motion.h"
#include "system/MotionLibrary.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kBackground = 0xFF203040u;

struct Size {
    int32_t w, h;
};

// Where a preview drew, in its own pixels.
struct Drawn {
    int top = -1, bottom = -1, left = -1, right = -1;
    int count = 0;
};

class SamplePets : public ::testing::Test {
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
        clock = new test::FakeLocalTime;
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
        ASSERT_TRUE(LoadPetDress());
        ASSERT_TRUE(LoadPetHeadEar());
    }
    void TearDown() override {
        Ctl2D::CCtlAvtShow::ReleaseHierarchy();
        GetPetDressTable().Clear();
        ui.reset();
        fonts.reset();
        cameras.reset();
        cache.reset();
        kernel.reset();
        render.Shutdown();
        CArcFile::EndArc();
    }

    // The preview drawn alone at (10, 10) over a cleared frame, after steps of 50 ms.
    Drawn Draw(Ctl2D::CCtlAvtShow& preview, const Size& size, int steps = 1) {
        test::Picture p;
        for (int i = 0; i < steps; ++i) {
            clock->step = 50;
            clock->Update();
            EXPECT_TRUE(render.BeginScene());
            render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
            preview.OnFrame();
            preview.Render(nullptr);
            render.EndScene();
        }
        p = test::ReadFrame(render.GetDevice());
        Drawn d;
        for (int y = 0; y < size.h; ++y) {
            for (int x = 0; x < size.w; ++x) {
                if (p.At(static_cast<uint32_t>(10 + x), static_cast<uint32_t>(10 + y)) ==
                    kBackground) {
                    continue;
                }
                ++d.count;
                d.top = d.top < 0 ? y : std::min(d.top, y);
                d.bottom = std::max(d.bottom, y);
                d.left = d.left < 0 ? x : std::min(d.left, x);
                d.right = std::max(d.right, x);
            }
        }
        return d;
    }

    std::unique_ptr<Ctl2D::CCtlAvtShow> Preview(const Size& size) {
        auto show = std::make_unique<Ctl2D::CCtlAvtShow>();
        const RECT r{10, 10, 10 + size.w, 10 + size.h};
        EXPECT_TRUE(show->Create(nullptr, &r, nullptr));
        return show;
    }

    // Whole in the cell, clear of its edges, and at least a third of its height or width.
    static void ExpectWhole(const Drawn& d, const Size& size, const std::string& what) {
        SCOPED_TRACE(what + " in a " + std::to_string(size.w) + "x" + std::to_string(size.h) +
                     " cell");
        ASSERT_GT(d.count, 0) << "nothing drawn";
        EXPECT_GT(d.top, 0) << "cut by the cell's top";
        EXPECT_LT(d.bottom, size.h - 1) << "cut by the cell's bottom";
        EXPECT_GT(d.left, 0) << "cut by the cell's left";
        EXPECT_LT(d.right, size.w - 1) << "cut by the cell's right";
        EXPECT_TRUE(3 * (d.bottom - d.top + 1) >= size.h || 3 * (d.right - d.left + 1) >= size.w)
            << "too small to make out: " << d.right - d.left + 1 << "x" << d.bottom - d.top + 1;
    }

    test::ScopedTempDir dir;
    CWindowWnd window;
    CRenderSysD3D render;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CZorUIMgr> ui;
};

// The shop's, the pet dialog's, the bag's and the packages' cells, and every pet item of
// the sample's shop, worlds and sales that a cell shows as a model: head items, cloth
// items on the shop's pet, and faces on it.
TEST_F(SamplePets, EveryPetItemShowsWholeInEveryCell) {
    const Size cells[] = {{70, 78}, {60, 60}, {56, 48}, {120, 120}, {44, 60}};
    const int32_t items[] = {1030001, 1030002, 1030004, 1030006, 1040001, 1040004,
                             1040006, 1040100, 1050001, 1050004, 1050006};
    for (const Size& size : cells) {
        for (int32_t item : items) {
            auto show = Preview(size);
            show->ShowItem(static_cast<uint32_t>(item), true);
            ASSERT_NE(show->GetMainModel(), nullptr) << item;
            ExpectWhole(Draw(*show, size), size, "item " + std::to_string(item));
        }
    }
}

// Every pet kind the sample dresses, as the previews show a pet (the pet dialog's, the
// shop's, the lobby's, the profile's and the play screen's cells): sitting, whole.
TEST_F(SamplePets, EveryPetSitsWholeInEveryPreview) {
    const Size cells[] = {{200, 200}, {70, 78}, {40, 36}, {90, 90}, {100, 120}};
    for (int32_t kind : {1000000, 1000002, 1000003, 1000004, 1000005, 1000006, 1000007}) {
        for (const Size& size : cells) {
            auto show = Preview(size);
            show->ShowItem(static_cast<uint32_t>(kind), true);
            ASSERT_NE(show->GetMainModel(), nullptr) << kind;
            ExpectWhole(Draw(*show, size), size, "pet " + std::to_string(kind));
        }
    }
    // The world's carried pet with its ears, in the pet dialog's preview.
    CPetEntry tuft;
    tuft.petKind = tuft.petValue = 1000007;
    tuft.petItems[2] = 1030002;
    const Size dialog{200, 200};
    auto show = Preview(dialog);
    show->SetState(5);
    SetCurrentArc("Datas\\PetAvatar.bin");
    show->SetModelKeepPet(CAvatar::CreatePet(&tuft, 0));
    ClearCurrentArc();
    ASSERT_NE(show->GetMainModel(), nullptr);
    ASSERT_NE(show->GetMainModel()->GetHeadNode(), nullptr) << "the ears";
    ExpectWhole(Draw(*show, dialog), dialog, "Tuft with its ears");
}

// The pet dance's clips stand a pet up just under the name tag's anchor, 40 units over the
// pet's feet: its crown within 12 units under it, never over it.
TEST_F(SamplePets, ADancingPetStandsJustUnderItsNameTag) {
    // A tall preview shows the pet at the previews' scale: 6.3 view units a unit, its feet
    // 57 view units under the middle, in a view 128 units across.
    const Size tall{100, 560};
    const float unitsPerPixel = 128.0f / static_cast<float>(tall.w);
    const auto height = [&](const Drawn& d) {
        const float view = (static_cast<float>(tall.h) / 2 - static_cast<float>(d.top)) * unitsPerPixel;
        return (view + 57.0f) / 6.3f;
    };
    for (const char* clip : {"pwalk001_laoshu.mot", "pdance001_all.mot", "pdance002_all.mot",
                             "pwalk001_all.mot", "prun001_all.mot"}) {
        SetCurrentArc("Datas\\petmotion.bin");
        CMotion* motion = cache->GetMotion(clip);
        ASSERT_NE(motion, nullptr) << clip;
        auto show = Preview(tall);
        show->ShowItem(1000000, true);
        ASSERT_NE(show->GetMainModel(), nullptr);
        show->GetMainModel()->PlayMotion(motion, 1, false, 0, 0);
        float lowest = 1e9f, highest = 0;
        for (int sample = 0; sample < 8; ++sample) {
            const Drawn d = Draw(*show, tall, 3);
            ASSERT_GT(d.count, 0) << clip;
            lowest = std::min(lowest, height(d));
            highest = std::max(highest, height(d));
        }
        EXPECT_LE(highest, 40.0f) << clip << ": the crown over the name tag's anchor";
        EXPECT_GE(lowest, 28.0f) << clip << ": the crown far under the name tag's anchor";
        motion->Release();
    }
}

// The carried pet's ears stand up from its head, as its head-ear record turns them.
TEST_F(SamplePets, TheCarriedPetsEarsStandUp) {
    CPetEntry tuft;
    tuft.petKind = tuft.petValue = 1000007;
    tuft.petItems[2] = 1030002;
    SetCurrentArc("Datas\\PetAvatar.bin");
    const std::unique_ptr<CAvatar> pet(CAvatar::CreatePet(&tuft, 0));
    ClearCurrentArc();
    ASSERT_NE(pet, nullptr);
    ASSERT_NE(pet->GetHeadNode(), nullptr);
    pet->OnUpdate();
    const D3DXMATRIX& ears = pet->GetHeadNode()->WorldMatrix();
    const D3DXVECTOR3 up(ears.m[1][0], ears.m[1][1], ears.m[1][2]);
    EXPECT_GT(up.y, 0.9f * D3DXVec3Length(&up)) << "the ears' up (" << up.x << ", " << up.y
                                                 << ", " << up.z << ")";
}

} // namespace
