// The sample archive on the OpenGL device under a virtual display: a window, the render
// system, the kernel on fake clocks, the resource cache, a render queue lit by one white
// sun from above and in front, the motion library and the dress table. Figure tests build
// their scene on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "character/DressTable.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/LightNode.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"

namespace test {

class SampleLitScene : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        ClearCurrentArc();
        CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
        plat::UseSdlWindowBackend();
        window = std::make_unique<CWindowWnd>();
        window->Initialize();
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        ASSERT_EQ(gfx::RecordOf(render->GetDevice()), nullptr) << "expected the OpenGL device";
        clock = new FakeLocalTime;
        clock->time = 5000;
        kernel = std::make_unique<CKernel>(new FakeNormalTimer, clock, new FakeNetHandler);
        cache = std::make_unique<CResourceMgr>();
        queue = std::make_unique<CRenderQueue>();
        queue->ReserveBuckets();
        library = std::make_unique<CMotionLibrary>();
        library->Load();
        GetDressTable().Clear();
        ASSERT_TRUE(LoadDressTable());
        auto* sun = new CLightNode;
        sun->direction = D3DXVECTOR3(0.3f, -0.8f, 0.5f);
        sun->diffuse = D3DCOLORVALUE{1, 1, 1, 1};
        queue->GetRoot()->AddChild(sun);
    }
    void TearDown() override {
        queue.reset();
        library.reset();
        cache.reset();
        kernel.reset();
        if (render) {
            render->Shutdown();
            render.reset();
        }
        window.reset();
        GetDressTable().Clear();
        CArcFile::EndArc();
    }
    // Whether the scene stands ready for a test's own part of the set-up.
    bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }

    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CMotionLibrary> library;
};

} // namespace test
