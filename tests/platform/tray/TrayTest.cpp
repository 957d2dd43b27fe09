// The XEmbed tray icon against our own tray host on a private X server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/tray/Tray.h"
#include "platform/window/Window.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TrayHost.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace plat::tray;

// Gives each test a display of its own, a tray opened on it and a list of the clicks received.
// Nothing runs in the background for the tray or its hosts, so a test has to go through Until for
// either side to make progress.
class TrayTest : public testing::Test {
protected:
    void SetUp() override {
        if (!m_display.Ok()) {
            // Skipping in SetUp also keeps the test body from running, so m_tray is not used while
            // it is null.
            GTEST_SKIP() << "Xvfb could not start";
        }
        std::string error;
        m_tray = OpenTray(&error);
        ASSERT_NE(m_tray, nullptr) << error;
    }

    bool Add() {
        // The callback keeps this and appends to m_clicks, so the fixture has to outlive the icon.
        return m_tray->Add(m_icon.data(), 16, 16, [this](const TrayClick& c) { m_clicks.push_back(c); });
    }

    // Pumps the tray and the hosts until done() (the tests' deadline at most).
    bool Until(const std::function<bool()>& done, std::vector<test::TrayHost*> hosts = {}) {
        // The deadline is checked after a round of pumping and a look at done(), so at least one
        // round takes place even if time is short.
        const auto end = std::chrono::steady_clock::now() + test::kDeadline;
        for (;;) {
            // Docking is an exchange between host and tray, so both are pumped in every round; a
            // test that leaves its host out would wait in vain for the icon to dock.
            for (test::TrayHost* h : hosts) {
                h->Pump();
            }
            m_tray->Pump();
            if (done()) {
                return true;
            }
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::vector<uint32_t> Messages() const {
        std::vector<uint32_t> out;
        for (const TrayClick& c : m_clicks) {
            out.push_back(c.mouseMessage);
        }
        return out;
    }

    // Declared before m_tray so that it is destroyed after it, and the tray closes while its X
    // server still runs.
    test::PrivateDisplay m_display;
    std::unique_ptr<ITray> m_tray;
    std::vector<uint32_t> m_icon = std::vector<uint32_t>(16 * 16, 0xFFE04080u);
    std::vector<TrayClick> m_clicks;
};

TEST_F(TrayTest, ClicksOnTheDockedIconReachTheCallback) {
    test::TrayHost host(100, 200);
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(Add());
    // The icon must be docked before its centre is asked for, since the clicks are aimed at that
    // point.
    ASSERT_TRUE(Until([&] { return m_tray->IsDocked(); }, {&host}));
    int x = 0, y = 0;
    ASSERT_TRUE(host.IconCentre(x, y));
    const std::string at = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y);
    // One left click, one right click and two left clicks 60 ms apart. The fast pair turns into
    // up, double click, up, which with the first two makes the five messages awaited below.
    ASSERT_EQ(m_display.Run(at + " click 1 click 3 click --repeat 2 --delay 60 1"), 0);
    ASSERT_TRUE(Until([&] { return m_clicks.size() >= 5; }, {&host}));
    // The right click between keeps the first left click single.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{plat::WM_LBUTTONUP, plat::WM_RBUTTONUP, plat::WM_LBUTTONUP,
                                                  plat::WM_LBUTTONDBLCLK, plat::WM_LBUTTONUP}));
    // The click carries screen coordinates, the same ones the pointer was moved to.
    EXPECT_EQ(m_clicks[1].x, x);
    EXPECT_EQ(m_clicks[1].y, y);
}

TEST_F(TrayTest, NoHostSaysSoOnceAndDocksWhenOneComes) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Add());
    // The second Add succeeds like the first but must not repeat the message; the newline count
    // below has to be exactly 1.
    ASSERT_TRUE(Add());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(m_tray->IsDocked());
    test::TrayHost later;
    EXPECT_TRUE(Until([&] { return m_tray->IsDocked(); }, {&later}));
}

TEST_F(TrayTest, HostThatLeavesAndOneThatComesLater) {
    auto first = std::make_unique<test::TrayHost>();
    ASSERT_TRUE(Add());
    ASSERT_TRUE(Until([&] { return m_tray->IsDocked(); }, {first.get()}));
    first->Leave();
    // No host is passed, so the tray has to notice the departure from its own pumping.
    ASSERT_TRUE(Until([&] { return !m_tray->IsDocked(); }));
    test::TrayHost second;
    EXPECT_TRUE(Until([&] { return m_tray->IsDocked(); }, {&second}));
    // One icon and not two: docking again must not leave a duplicate behind.
    EXPECT_EQ(second.Icons().size(), 1u);
}

// A host that announces itself and is gone before the icon's request reaches it: the
// request fails on the server, nothing ends, and the next host gets the icon.
TEST_F(TrayTest, HostGoneMidDockEndsNothing) {
    ASSERT_TRUE(Add());
    {
        test::TrayHost fleeting;
        // The host leaves without having been pumped, so it has not handled any request from the
        // icon.
        fleeting.Leave();
    }
    m_tray->Pump();
    EXPECT_FALSE(m_tray->IsDocked());
    test::TrayHost lasting;
    EXPECT_TRUE(Until([&] { return m_tray->IsDocked(); }, {&lasting}));
}

// Click only queues and Pump delivers, so the callback runs inside the caller's own Pump. After
// Remove a further click is lost, and the count stays at 1.
TEST(FakeTray, ClicksWaitForThePumpAndStopWithRemove) {
    FakeTray tray;
    std::vector<uint32_t> seen;
    const uint32_t pixel = 0xFFFFFFFFu;
    tray.Add(&pixel, 1, 1, [&](const TrayClick& c) { seen.push_back(c.mouseMessage); });
    tray.Click(plat::WM_RBUTTONUP);
    EXPECT_TRUE(seen.empty());
    tray.Pump();
    EXPECT_EQ(seen, std::vector<uint32_t>{plat::WM_RBUTTONUP});
    tray.Remove();
    tray.Click(plat::WM_LBUTTONUP);
    tray.Pump();
    EXPECT_EQ(seen.size(), 1u);
}

} // namespace
