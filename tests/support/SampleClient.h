// The client a golden picture of a state or a dialog draws with on the sample pack: the
// archives of sample/Datas, a clock source stopped at 5000 ms (stepped by hand through
// ms), the fake kernel services with the frame clock at 5000 ms, the SDL window with the
// OpenGL device and the fonts; for a 3-D scene also the resource cache, the render queue,
// the cameras and the motions; then pictures, sound and the UI manager. The models a
// screen reads are the test's own. Torn down in the reverse order.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/clock/Clock.h"
#include "tests/support/Golden.h"

class CCameraMgr;
class CFontMgr;
class CKernel;
class CMotionLibrary;
class CRenderQueue;
class CRenderSysD3D;
class CResourceMgr;
class CSoundMgr;
class CUIPicMgr;
class CWindowWnd;
class CZorUIMgr;

namespace test {

class FakeLocalTime;
class FakeNormalTimer;

class SteppedMilliClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return 0; }
    uint64_t Frequency() override { return 1000; }
    uint32_t TickCount() override { return ms; }
    uint32_t MilliTime() override { return ms; }
    void Sleep(uint32_t) override {}
    uint32_t ms = 5000;
};

struct SampleClient {
    // serverClock: the kernel's server clock (taken), a plain fake one when null.
    explicit SampleClient(bool scene, FakeNormalTimer* serverClock = nullptr);
    ~SampleClient();
    SampleClient(const SampleClient&) = delete;
    SampleClient& operator=(const SampleClient&) = delete;

    // The device drawing is the OpenGL one.
    bool OpenGl() const;
    // One frame of the scene under the interface, as the room and the square draw it; false
    // when the scene could not begin.
    bool DrawSceneFrame();
    // That frame, read back with what it shows (for a golden).
    Picture Shot();

    SteppedMilliClock stopped;
    FakeLocalTime* clock = nullptr; // the kernel's frame clock
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CMotionLibrary> motions;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CSoundMgr> sound;
    std::unique_ptr<CZorUIMgr> ui;
};

} // namespace test
