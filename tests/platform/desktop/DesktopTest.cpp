// The desktop on a private X server.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/Desktop.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/WaitFor.h"

extern char** environ;

namespace {

using namespace plat::desktop;
using Clock = std::chrono::steady_clock;

// Polls the condition every 5 ms until it first holds or the deadline passes. The condition is
// tested before the clock, so one that already holds succeeds without a sleep. It is not called
// again after it has returned true, which matters for conditions that consume something, such as
// TakeSwitch or waitpid.
bool Within(const std::function<bool()>& done) {
    const auto end = Clock::now() + test::kDeadline;
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Two parties meet on one private 320 x 200 server: m_desktop is the object under test, and
// m_other is a raw Xlib connection that paints, opens windows and asks the server what it holds.
// Nothing done through m_other passes through the window layer.
class DesktopTest : public testing::Test {
protected:
    // A skip or a failed assertion here leaves SetUp at once. The test body is then not run, but
    // TearDown still is, so TearDown has to cope with an m_other that was never opened.
    void SetUp() override {
        if (!m_display.Ok()) {
            GTEST_SKIP() << "Xvfb could not start";
        }
        m_other = XOpenDisplay(m_display.Name().c_str());
        ASSERT_NE(m_other, nullptr);
        std::string error;
        m_desktop = OpenDesktop(&error);
        ASSERT_NE(m_desktop, nullptr) << error;
    }
    void TearDown() override {
        m_desktop.reset();
        if (m_other != nullptr) {
            XCloseDisplay(m_other);
        }
    }
    int Markers() {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(m_other, DefaultRootWindow(m_other), &root, &parent, &children, &count);
        // False lets the server create the atom if nobody has used it yet. The comparison below
        // then simply matches nothing and the count is 0.
        const Atom marker = XInternAtom(m_other, "ZazevavSwitch", False);
        int found = 0;
        for (unsigned i = 0; i < count; ++i) {
            int n = 0;
            Atom* props = XListProperties(m_other, children[i], &n);
            for (int p = 0; p < n; ++p) {
                // The comparison adds 0 or 1, and a window holds a given property at most once, so
                // a window adds at most one to the count.
                found += props[p] == marker;
            }
            // A window without properties gives a null list.
            if (props != nullptr) {
                XFree(props);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    // Declared first and so destroyed last: both connections are closed in TearDown while the
    // server is still there.
    test::PrivateDisplay m_display{320, 200};
    Display* m_other = nullptr;
    std::unique_ptr<IDesktop> m_desktop;
};

TEST_F(DesktopTest, SizeAndCaptureOfAPaintedRoot) {
    int w = 0, h = 0;
    ASSERT_TRUE(m_desktop->ScreenSize(w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    const Window root = DefaultRootWindow(m_other);
    GC gc = XCreateGC(m_other, root, 0, nullptr);
    XSetForeground(m_other, gc, 0x204060);
    XFillRectangle(m_other, root, gc, 0, 0, 320, 200);
    XSetForeground(m_other, gc, 0xFF8000);
    // Covers x 10 to 39 and y 20 to 59. The checks below take its first pixel (10, 20), its last
    // (39, 59) and the first one diagonally outside (40, 60). The captured values carry 0xFF in
    // the top byte, which the painted colours do not have.
    XFillRectangle(m_other, root, gc, 10, 20, 30, 40);
    XFreeGC(m_other, gc);
    // The painting is only queued on this connection until the server has worked through it.
    // Without the round trip the capture, which does not go through m_other, could read the root
    // before the rectangles are there.
    XSync(m_other, False);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(m_desktop->Capture(pixels, w, h));
    ASSERT_EQ(pixels.size(), 320u * 200u);
    EXPECT_EQ(pixels[0], 0xFF204060u);
    EXPECT_EQ(pixels[20 * 320 + 10], 0xFFFF8000u);
    EXPECT_EQ(pixels[59 * 320 + 39], 0xFFFF8000u);
    EXPECT_EQ(pixels[60 * 320 + 40], 0xFF204060u);
}

TEST_F(DesktopTest, FlagRisesForOtherWindowsAndRootPictureOnly) {
    m_desktop->ResetChanged();
    EXPECT_FALSE(m_desktop->IsChanged());

    // Ours: a window of this process, shown; a second desktop's switch message marks the
    // point by which its events have arrived.
    plat::UseSdlWindowBackend();
    plat::SurfaceWindowDesc desc;
    desc.shown = true;
    plat::HWND mine = plat::CreateSurfaceWindow(desc, {});
    ASSERT_NE(mine, nullptr) << plat::LastWindowError();
    plat::MoveWindow(mine, 30, 30);
    std::unique_ptr<IDesktop> sender = OpenDesktop(nullptr);
    sender->BroadcastSwitch();
    EXPECT_TRUE(Within([&] { return m_desktop->TakeSwitch(); }));
    // That nothing happened can only be checked after a known point in the event stream, so this
    // follows the switch message. The checks that the flag rises need no such point and just poll.
    EXPECT_FALSE(m_desktop->IsChanged());
    plat::DestroyWindow(mine);

    // Another program's window mapped.
    m_desktop->ResetChanged();
    // Made over the raw connection and not by the window layer, so it has to count as foreign
    // although the same process makes it.
    const Window other = XCreateSimpleWindow(m_other, DefaultRootWindow(m_other), 5, 5, 20, 20, 0, 0, 0);
    XMapWindow(m_other, other);
    XSync(m_other, False);
    EXPECT_TRUE(Within([&] { return m_desktop->IsChanged(); }));

    // A new root picture.
    m_desktop->ResetChanged();
    // The property only carries a number, so no pixmap with this id needs to exist. Xlib takes
    // items of format 32 as an array of long, whatever the width of long, hence the type.
    const long pixmap = 1234;
    XChangeProperty(m_other, DefaultRootWindow(m_other), XInternAtom(m_other, "_XROOTPMAP_ID", False),
                    XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pixmap), 1);
    XSync(m_other, False);
    EXPECT_TRUE(Within([&] { return m_desktop->IsChanged(); }));
    // The flag stays up until reset.
    EXPECT_TRUE(m_desktop->IsChanged());
}

// A window of ours made and gone before the desktop reads its events (a menu picked at
// once, a box answered at once) is still ours: its process cannot be read any more, its
// maker can.
TEST_F(DesktopTest, OurWindowsGoneBeforeTheirEventsAreReadDoNotCount) {
    plat::UseSdlWindowBackend();
    plat::SurfaceWindowDesc desc;
    plat::HWND dancer = plat::CreateSurfaceWindow(desc, {});
    ASSERT_NE(dancer, nullptr) << plat::LastWindowError();
    m_desktop->IgnoreWindow(plat::NativeWindowId(dancer));
    // Reset after the first window was made and handed to IgnoreWindow, so that the final check
    // covers the short life of the popup alone.
    m_desktop->ResetChanged();
    desc.shown = true;
    plat::HWND popup = plat::CreateSurfaceWindow(desc, {});
    ASSERT_NE(popup, nullptr) << plat::LastWindowError();
    // The id is fetched while the window lives; afterwards it is the one thing left to look for on
    // the server.
    const auto id = static_cast<Window>(plat::NativeWindowId(popup));
    plat::DestroyWindow(popup);
    // Asks the server over the other connection whether the popup is still a child of the root.
    // With no children the searched range is empty and the answer is false.
    const auto onRoot = [&] {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(m_other, DefaultRootWindow(m_other), &root, &parent, &children, &count);
        const bool found = std::find(children, children + count, id) != children + count;
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    };
    // The window layer and the sender talk to the server over different connections, so the switch
    // message could overtake the destruction. Waiting until the server no longer lists the popup
    // fixes the order.
    ASSERT_TRUE(Within([&] { return !onRoot(); }));
    // Every event of the popup came before this message.
    std::unique_ptr<IDesktop> sender = OpenDesktop(nullptr);
    sender->BroadcastSwitch();
    ASSERT_TRUE(Within([&] { return m_desktop->TakeSwitch(); }));
    EXPECT_FALSE(m_desktop->IsChanged());
    plat::DestroyWindow(dancer);
}

// The child half of the next test: a second companion waiting for the hand-over.
// Another connection of the program (the window layer's) sends to a window that went
// meanwhile: the error is reported, and the program goes on.
TEST_F(DesktopTest, AWindowGoneUnderAnotherConnectionEndsNothing) {
    // Creating and destroying the window at once yields an id that was valid but names nothing
    // now, so sending to it makes the server answer with an error.
    const Window gone = XCreateSimpleWindow(m_other, DefaultRootWindow(m_other), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(m_other, gone);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = gone;
    e.xclient.format = 32;
    // X errors arrive later than the request that caused them. XSync waits for the server, so the
    // handler has run before the capture ends. Xlib's default handler would end the process, so
    // reaching the check at all shows that another one is installed.
    testing::internal::CaptureStderr();
    XSendEvent(m_other, gone, False, NoEventMask, &e);
    XSync(m_other, False);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("X error"), std::string::npos) << said;
}

// A plain test without the fixture, because it must join the display of the process that started
// it and not bring up a server of its own. In an ordinary run the variable is unset and it skips.
TEST(DesktopChild, WaitsForTheSwitch) {
    if (std::getenv("ZOR_DESKTOP_CHILD") == nullptr) {
        GTEST_SKIP() << "run by SwitchReachesASecondProcess";
    }
    auto desktop = OpenDesktop(nullptr);
    ASSERT_NE(desktop, nullptr);
    EXPECT_TRUE(Within([&] { return desktop->TakeSwitch(); }));
}

TEST_F(DesktopTest, SwitchReachesASecondProcess) {
    // Set before the spawn because the child gets a copy of the environment at that moment, and
    // removed right after so that this process does not keep it.
    setenv("ZOR_DESKTOP_CHILD", "1", 1);
    const char* argv[] = {"/proc/self/exe", "--gtest_filter=DesktopChild.WaitsForTheSwitch", nullptr};
    pid_t child = -1;
    // The child is this same test program, narrowed by the filter to the one waiting test.
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    unsetenv("ZOR_DESKTOP_CHILD");
    // One marker belongs to the fixture's desktop and the second to the child's. A broadcast sent
    // before the second appears would find nobody waiting.
    ASSERT_TRUE(Within([&] { return Markers() == 2; })) << "the second companion never came";
    m_desktop->BroadcastSwitch();
    EXPECT_FALSE(m_desktop->TakeSwitch()); // never to itself
    int status = -1;
    // With WNOHANG waitpid returns 0 while the child runs, so the test cannot hang on it. The exit
    // status is 0 only if the child's test did not fail, so a child that waited in vain shows up
    // here.
    ASSERT_TRUE(Within([&] { return waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
