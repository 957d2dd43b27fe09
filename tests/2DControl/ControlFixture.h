// What the control tests share: a frame clock they drive by hand, the millisecond clock,
// and an initialised UI manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "ZorUIMgr.h"
#include "platform/clock/Clock.h"
#include "platform/xml/Xml.h"
#include "system/InputEvent.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"

namespace test {

class FakeMilliClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return 0; }
    uint64_t Frequency() override { return 0; }
    uint32_t TickCount() override { return ms; }
    uint32_t MilliTime() override { return ms; }
    void Sleep(uint32_t) override {}
    uint32_t ms = 0;
};

class ControlWorld {
public:
    ControlWorld()
        : clock(new FakeLocalTime), kernel(new FakeNormalTimer, clock, new FakeNetHandler) {
        clock->time = 1000;
        clock->elapsed = 0;
        plat::SetClockSource(&milli);
        ui.Initialize();
    }
    ~ControlWorld() { plat::SetClockSource(nullptr); }
    // One frame of ms milliseconds on the frame clock.
    void Advance(uint32_t ms) {
        clock->time += ms;
        clock->elapsed = ms;
    }

    FakeLocalTime* clock; // owned by the kernel
    CKernel kernel;
    FakeMilliClock milli;
    CZorUIMgr ui;
};

inline InputEvent Mouse(uint32_t type, int x, int y) {
    return {type, 0, static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16};
}

// A layout element from its text; text that does not parse fails the test.
inline plat::XmlNode Element(const char* xml) {
    plat::XmlNode node;
    EXPECT_TRUE(plat::ParseXml(xml, node)) << xml;
    return node;
}

} // namespace test
