// A layout's edit boxes on a real SDL window (Xvfb): typed text, input-method text and
// composition arrive as SDL events; a close request from the X server. Skipped without
// a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/QuitDlg.h"
#include "2DControl/XMLInterfacePharse.h"
#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/StateMgr.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/platform/input/SdlInjection.h"
#include "tests/platform/window/XCloseRequest.h"
#include "tests/support/WaitFor.h"

using namespace Ctl2D;

namespace {

// Owns the SDL window for one test and puts the null backend back afterwards, also when no window
// was made.
struct SdlEditWindow {
    SdlEditWindow() {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || display[0] == '\0') {
            // Leaves hwnd null, which the fixture's SetUp takes as the sign to skip.
            return;
        }
        plat::UseSdlWindowBackend();
        plat::WindowDesc desc;
        desc.width = 320;
        desc.height = 240;
        // The window's own handler counts the close messages that get through to it; the test
        // expects none.
        hwnd = plat::CreateGameWindow(desc, [this](plat::HWND, uint32_t msg, uint64_t, int64_t) {
            if (msg == plat::WM_CLOSE) {
                ++closesPassedOn;
            }
            return int64_t{0};
        });
        SetEditWindow(hwnd);
    }
    ~SdlEditWindow() {
        // The edits are cut off from the window before it is destroyed.
        SetEditWindow(nullptr);
        if (hwnd != nullptr) {
            plat::DestroyWindow(hwnd);
        }
        plat::UseNullWindowBackend();
    }
    plat::HWND hwnd = nullptr;
    int closesPassedOn = 0;
};

class EditOnSdl : public ::testing::Test {
protected:
    // Declared first, so it is built before the world and the controls and destroyed after them.
    SdlEditWindow window;
    test::ControlWorld world;
    CCtlStatic root;

    void SetUp() override {
        if (window.hwnd == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        // The text is converted to GBK to agree with the encoding that its XML header declares.
        const std::string layout = plat::Utf8ToGbk(R"(<?xml version="1.0" encoding="gb2312"?>
<Screen name="s">
  <EditBox name="Edit-Name" x="10" y="10" w="200" h="24" limittext="16"/>
  <EditBox name="Edit-Pass" x="10" y="50" w="200" h="24" limittext="16" ispassword="true"/>
</Screen>)");
        ASSERT_TRUE(world.ui.GetReader()->CreateScreenFromText(&root, layout));
        name = dynamic_cast<CCtlEdit*>(world.ui.FindControl("Edit-Name"));
        pass = dynamic_cast<CCtlEdit*>(world.ui.FindControl("Edit-Pass"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(pass, nullptr);
        // Injected events carry this window's id, so the window must already exist.
        injection = std::make_unique<test::ScopedInputInjection>(
            SDL_GetWindowID(plat::SdlWindowOf(window.hwnd)));
    }
    // Dropped here, while the window is still alive.
    void TearDown() override { injection.reset(); }

    // Dispatches everything that waits: the injected events are in SDL's queue at once,
    // and after a round trip to the X server so is every event it made before.
    void Pump() {
        std::string error;
        EXPECT_TRUE(SyncWithServer(plat::SdlWindowOf(window.hwnd), error)) << error;
        plat::MSG m;
        while (plat::PeekMessage(m)) {
            plat::DispatchMessage(m);
        }
    }
    // Sends the press and the release with the same modifiers and dispatches nothing; the caller
    // runs Pump when its keys are queued.
    void Press(SDL_Scancode sc, uint16_t mod = 0) {
        injection->Key(sc, true, false, mod);
        injection->Key(sc, false, false, mod);
    }

    CCtlEdit* name = nullptr;
    CCtlEdit* pass = nullptr;
    std::unique_ptr<test::ScopedInputInjection> injection;
};

TEST_F(EditOnSdl, TypesChineseAndLettersAndStepsWholeCharacters) {
    name->SetFocus();
    injection->Editing("ni", 2);
    Pump();
    EXPECT_EQ(name->GetText(), "ni") << "the composition shows inline";
    // The empty composition takes the inline "ni" away before the committed text arrives,
    // otherwise both would stay in the edit.
    injection->Editing("", 0);
    injection->Text("你好");
    injection->Text("abc");
    Pump();
    EXPECT_EQ(name->GetText(), plat::Utf8ToGbk("你好abc"));

    // Three steps left pass c, b and a, so Backspace meets the second Chinese character and must
    // remove both of its bytes.
    Press(SDL_SCANCODE_LEFT);
    Press(SDL_SCANCODE_LEFT);
    Press(SDL_SCANCODE_LEFT);
    Press(SDL_SCANCODE_BACKSPACE);
    Pump();
    EXPECT_EQ(name->GetText(), plat::Utf8ToGbk("你abc"));
    Press(SDL_SCANCODE_HOME);
    // One Shift+Right from the start selects the whole first character, and the clipboard hands it
    // back in GBK.
    Press(SDL_SCANCODE_RIGHT, KMOD_LSHIFT);
    Press(SDL_SCANCODE_C, KMOD_LCTRL);
    Pump();
    EXPECT_EQ(plat::GetClipboardText(), plat::Utf8ToGbk("你"));
}

TEST_F(EditOnSdl, APasswordNeverReachesTheClipboard) {
    // A known value on the clipboard shows that the copy was ignored and did not just put an empty
    // string there.
    SDL_SetClipboardText("before");
    pass->SetFocus();
    injection->Text("secret");
    Press(SDL_SCANCODE_HOME);
    Press(SDL_SCANCODE_END, KMOD_LSHIFT);
    Press(SDL_SCANCODE_C, KMOD_LCTRL);
    Pump();
    EXPECT_EQ(pass->GetText(), "secret");
    EXPECT_EQ(plat::GetClipboardText(), "before");
}

TEST_F(EditOnSdl, ARealCloseRequestOpensOneQuitBox) {
    CStateMgr states;
    std::string error;
    ASSERT_TRUE(SendDeleteWindow(plat::SdlWindowOf(window.hwnd), error)) << error;
    // The request comes from the X server in its own time, so the queue is pumped until the box
    // appears.
    test::StepUntil([&] { return states.quitDlg != nullptr; }, [this] { Pump(); });
    CQuitDlg* first = states.quitDlg;
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(SendDeleteWindow(plat::SdlWindowOf(window.hwnd), error)) << error;
    // One Pump is enough for the second request, because it waits for a round trip to the server
    // before it dispatches.
    Pump();
    EXPECT_EQ(states.quitDlg, first);
    EXPECT_EQ(window.closesPassedOn, 0) << "the window never closes from its close button";
    // The pointer is cleared first, so that states, which is destroyed later, does not refer to a
    // deleted box.
    states.quitDlg = nullptr;
    delete first;
}

} // namespace
