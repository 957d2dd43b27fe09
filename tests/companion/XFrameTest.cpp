// The main dialog on an X display of the test's own with the test tray host: the icon's
// double click hides and shows the dancer, its right click opens the menu at the pointer
// and "退出" sends the online report; another companion's hand-over hides the dancer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "companion/SkinDialog.h"
#include "companion/ZazevavDlg.h"
#include "platform/desktop/Desktop.h"
#include "platform/tray/Tray.h"
#include "platform/window/WindowSdl.h"
#include "tests/companion/CoreFixture.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TrayHost.h"
#include "tests/support/WaitFor.h"

namespace {

// Runs the companion's main dialog against a private X server and a test tray host, while the
// network, the timers, the login, the message box and the menu are scripted. Queued replies take
// the core through states 4, 6, 8 and 9; only then does xdotool click the docked icon. A single
// loop, pumpUntil, serves the tray host, the window messages and the dialog's idle pass, so each
// effect is awaited rather than assumed.
TEST(CompanionX, TrayClicksMenuAndHandOverOnAPrivateDisplay) {
    test::PrivateDisplay display(1024, 768);
    if (!display.Ok()) {
        GTEST_SKIP() << "Xvfb could not start";
    }
    test::ScopedTempDir dir;
    plat::UseSdlWindowBackend();
    {
        // This scope destroys the dialog, kernel, tray, desktop and host before the null window
        // backend is put back below.
        test::TrayHost host(0, 0);
        ASSERT_TRUE(host.Ok());
        std::string error;
        auto desktop = plat::desktop::OpenDesktop(&error);
        ASSERT_NE(desktop, nullptr) << error;
        auto tray = plat::tray::OpenTray(&error);
        ASSERT_NE(tray, nullptr) << error;
        auto* net = new comptest::ScriptedNet;
        auto* clock = new test::FakeLocalTime;
        CKernel kernel(new test::FakeNormalTimer, clock, net);
        // Declared after the desktop, tray and kernel, so it is destroyed before them.
        CZazevavDlg dlg(desktop.get(), tray.get());
        std::vector<std::pair<int, int>> menuAt;
        // Takes the place of the modal login: it fills in the account and returns at once, so
        // nothing waits for a user.
        dlg.loginDialog = [&] {
            dlg.Core().SetAccount("dancer1", "step1234");
            return IDOK;
        };
        dlg.messageBox = [](CNoticeDlg&) { return 1; };
        // Notes where the menu would open and returns ID_EXIT as the chosen command, so a right
        // click leads straight to the exit path.
        dlg.trackMenu = [&](int x, int y) {
            menuAt.emplace_back(x, y);
            return static_cast<uint32_t>(CZazevavDlg::ID_EXIT);
        };
        ASSERT_TRUE(dlg.Create());
        dlg.InstallTrayAndHook(nullptr);
        // Repeats until done() holds or the deadline passes. Each pass drains the whole message
        // queue and then runs one idle pass. The final done() counts a condition that came true in
        // the last pass.
        const auto pumpUntil = [&](const std::function<bool()>& done) {
            const auto end = std::chrono::steady_clock::now() + test::kDeadline;
            while (!done() && std::chrono::steady_clock::now() < end) {
                host.Pump();
                plat::WaitMessage(20);
                plat::MSG m;
                while (plat::PeekMessage(m)) {
                    plat::DispatchMessage(m);
                }
                dlg.IdlePass();
            }
            return done();
        };
        // The road on the fake network, as the core's own tests drive it.
        world::Account a;
        a.name = "dancer1";
        a.created = 1;
        // Each reply is queued only after the core reaches the state that expects it: the login
        // reply at 4, the channel and enter replies at 6, the bag, account and configuration at 8.
        ASSERT_TRUE(pumpUntil([&] { return dlg.Core().GetClientState() == 4; }));
        net->incoming.push_back(world::CompanionLoginReply(0, 6, a));
        ASSERT_TRUE(pumpUntil([&] { return dlg.Core().GetClientState() == 6; }));
        net->incoming.push_back(world::CompanionChannelParts({}, 0)[0]);
        net->incoming.push_back(world::EnterReply(0, 0));
        ASSERT_TRUE(pumpUntil([&] { return dlg.Core().GetClientState() == 8; }));
        world::OwnPlayer p;
        net->incoming.push_back(world::Bag({}));
        net->incoming.push_back(world::CompanionAccountInfo(p, "dancer1"));
        net->incoming.push_back(world::ServerConfigChunks(world::CompanionOffer{}, 0)[0]);
        ASSERT_TRUE(pumpUntil([&] { return dlg.Core().GetClientState() == 9; }));
        EXPECT_TRUE(plat::IsWindowVisible(dlg.GetSafeHwnd()));

        int x = 0, y = 0;
        // The click position comes from the host, so nothing can be clicked until the icon has
        // docked.
        ASSERT_TRUE(pumpUntil([&] { return host.IconCentre(x, y); })) << "never docked";
        const std::string at = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y);
        // Two presses of button 1, 80 ms apart, make the double click.
        ASSERT_EQ(display.Run(at + " click --repeat 2 --delay 80 1"), 0);
        EXPECT_TRUE(pumpUntil([&] { return dlg.Core().IsHidden(); }));
        EXPECT_FALSE(plat::IsWindowVisible(dlg.GetSafeHwnd())) << dlg.Core().IsRefreshPending();
        ASSERT_EQ(display.Run(at + " click --repeat 2 --delay 80 1"), 0);
        EXPECT_TRUE(pumpUntil([&] { return !dlg.Core().IsHidden(); }));

        // Another companion hands over: this one's dancer steps aside.
        auto other = plat::desktop::OpenDesktop(&error);
        ASSERT_NE(other, nullptr) << error;
        // A second desktop connection is enough to play the other companion; no second dialog is
        // needed.
        other->BroadcastSwitch();
        EXPECT_TRUE(pumpUntil([&] { return dlg.Core().IsHidden(); }));
        // The same double click also brings back a dancer hidden by a hand-over, not just one
        // hidden from the tray.
        ASSERT_EQ(display.Run(at + " click --repeat 2 --delay 80 1"), 0);
        EXPECT_TRUE(pumpUntil([&] { return !dlg.Core().IsHidden(); }));

        // Cleared so that sent[0] below is the first message that follows the menu choice.
        net->sent.clear();
        ASSERT_EQ(display.Run(at + " click 3"), 0);
        ASSERT_TRUE(pumpUntil([&] { return !menuAt.empty(); }));
        EXPECT_NEAR(menuAt[0].first, x, 2);
        EXPECT_NEAR(menuAt[0].second, y, 2);
        ASSERT_TRUE(pumpUntil([&] { return !net->sent.empty(); }));
        EXPECT_EQ(net->sent[0].GetID(), 3806);
        // Done while the host, desktop and tray still exist, since they go at the end of this
        // scope.
        dlg.RemoveTrayAndHook();
    }
    plat::UseNullWindowBackend();
}

} // namespace
