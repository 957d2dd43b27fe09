/*
 * Drives the login dialog through posted window messages and checks what it leaves behind: the
 * edit texts, the tick, login.dat in the working folder and the account held by the core. A dialog
 * reads the file when it is made and touches it again only when confirmed, so several tests make
 * one dialog after another to see what the last one left. Posted input has no effect until the
 * queue is pumped, which the helpers do after each action. The last test swaps the window backend
 * for a real one and sends its input from outside the process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "companion/DancerCore.h"
#include "companion/LoginDialog.h"
#include "platform/text/Gbk.h"
#include "platform/window/WindowSdl.h"
#include "tests/companion/CompanionFixture.h"
#include "tests/support/CanvasScreen.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/WaitFor.h"

namespace {

using comptest::At;
using comptest::Pump;

class LoginTest : public comptest::CompanionTest {
protected:
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before a dialog is made. An existing file is replaced.
    void WriteLoginDat(const std::string& bytes) { std::ofstream("login.dat", std::ios::binary) << bytes; }
    static void Click(CLoginDialog& dlg, int x, int y) {
        plat::PostMessage(dlg.GetSafeHwnd(), plat::WM_LBUTTONDOWN, 0, At(x, y));
        plat::PostMessage(dlg.GetSafeHwnd(), plat::WM_LBUTTONUP, 0, At(x, y));
        Pump();
    }
    // One WM_CHAR for each GBK byte. The cast matters for bytes from 0x80 up: where char is signed
    // they would otherwise be sign-extended into a huge wParam.
    static void Type(CLoginDialog& dlg, const std::string& gbk) {
        for (char c : gbk) {
            plat::PostMessage(dlg.GetSafeHwnd(), plat::WM_CHAR, static_cast<uint8_t>(c), 0);
        }
        Pump();
    }
    // Delivers the whole text as one input method result, unlike Type, which hands it over byte by
    // byte.
    static void Compose(CLoginDialog& dlg, const std::string& gbk) {
        plat::PostImeResult(dlg.GetSafeHwnd(), gbk);
        Pump();
    }
    // A button's corner plus an offset that lands inside it. Both buttons are on the same row, so
    // kLoginY serves for the exit button too.
    static constexpr int kLoginX = 36 + 30, kLoginY = 132 + 10;
    static constexpr int kExitX = 124 + 30;
    // The tests never pass this core to a dialog, yet a confirmed login shows up in it. It is made
    // without a frame.
    CDancerCore m_core{nullptr};
};

// The name is at most the first 20 bytes of the file and ends at a zero byte; the tick is set only
// if a name is left. The leading zero case gives its length explicitly, since a plain literal
// would already end at that zero and write an empty file.
TEST_F(LoginTest, RememberedNameFromLoginDat) {
    struct Case {
        const char* what;
        bool exists;
        std::string bytes;
        std::string name;
        bool ticked;
    };
    const Case cases[] = {
        {"missing", false, "", "", false},
        {"empty", true, "", "", false},
        {"three bytes", true, "abc", "abc", true},
        {"twenty bytes", true, "abcdefghijklmnopqrst", "abcdefghijklmnopqrst", true},
        {"twenty-five bytes: the first twenty", true, "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst", true},
        {"leading zero", true, std::string("\0abc", 4), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the file an earlier one left; the missing case depends on it.
        std::remove("login.dat");
        if (c.exists) {
            WriteLoginDat(c.bytes);
        }
        CLoginDialog dlg;
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.UserEdit().GetWindowText(), c.name);
        EXPECT_EQ(dlg.IsRemembered(), c.ticked);
    }
}

// The blocks build on each other: the first writes "bob", the cancelled dialogs must find and keep
// it, the unticked confirmation deletes it, and the last cancel starts with no file. They cannot
// be reordered.
TEST_F(LoginTest, ConfirmWritesOrDeletesAndCancelTouchesNothing) {
    {
        CLoginDialog dlg;
        ASSERT_TRUE(dlg.Create());
        Click(dlg, 78, 116); // the tick square
        EXPECT_TRUE(dlg.IsRemembered());
        // No click is needed before typing, as the account edit has the focus once the dialog is
        // made. Tab then moves it to the password.
        Type(dlg, "bob");
        plat::PostMessage(dlg.GetSafeHwnd(), plat::WM_KEYDOWN, plat::VK_TAB, 0);
        Type(dlg, "secret");
        Click(dlg, kLoginX, kLoginY);
        ASSERT_TRUE(dlg.IsEnded());
        EXPECT_EQ(dlg.GetResult(), IDOK);
        EXPECT_EQ(m_dir.Read("login.dat"), "bob");
        EXPECT_STREQ(m_core.GetAccount(), "bob");
        EXPECT_TRUE(m_core.HasPassword());
        // Emptied so that the check after the cancelled dialogs can tell whether one of them
        // handed an account over.
        m_core.SetAccount("", "");
    }
    // Cancelled by the exit button and by Escape: the file stays as it was.
    for (bool escape : {false, true}) {
        CLoginDialog dlg;
        ASSERT_TRUE(dlg.Create());
        // The remembered name opens the dialog ticked, so this click unticks it. Confirming now
        // would delete the file; its survival shows that cancelling ignores the changed tick.
        Click(dlg, 78, 116);
        if (escape) {
            plat::PostMessage(dlg.GetSafeHwnd(), plat::WM_KEYDOWN, plat::VK_ESCAPE, 0);
            Pump();
        } else {
            Click(dlg, kExitX, kLoginY);
        }
        EXPECT_EQ(dlg.GetResult(), IDCANCEL);
        EXPECT_EQ(m_dir.Read("login.dat"), "bob");
    }
    EXPECT_STREQ(m_core.GetAccount(), "") << "a cancelled dialog hands nothing over";
    {
        // Unticked and confirmed with Enter: the file goes.
        CLoginDialog dlg;
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(dlg.IsRemembered());
        Click(dlg, 78, 116);
        plat::PostMessage(dlg.GetSafeHwnd(), plat::WM_KEYDOWN, plat::VK_RETURN, 0);
        Pump();
        EXPECT_EQ(dlg.GetResult(), IDOK);
        EXPECT_FALSE(m_dir.Exists("login.dat"));
    }
    // Cancel without a file creates none.
    CLoginDialog dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, kExitX, kLoginY);
    EXPECT_FALSE(m_dir.Exists("login.dat"));
}

// The points (74, 112) and (82, 120) both toggle the tick while x = 83 does not, which fixes the
// right edge of the square between 82 and 83.
TEST_F(LoginTest, TickSquareTogglesAndTheRestOfTheBackgroundDrags) {
    CLoginDialog dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, 74, 112);
    EXPECT_TRUE(dlg.IsRemembered());
    Click(dlg, 82, 120);
    EXPECT_FALSE(dlg.IsRemembered());
    // Only the press is posted, because the drag has to be seen while the button is down. The
    // release below ends it before the next press.
    plat::PostMessage(dlg.GetSafeHwnd(), plat::WM_LBUTTONDOWN, 0, At(83, 116)); // just outside
    Pump();
    EXPECT_FALSE(dlg.IsRemembered());
    EXPECT_TRUE(plat::IsWindowDragging(dlg.GetSafeHwnd()));
    plat::PostMessage(dlg.GetSafeHwnd(), plat::WM_LBUTTONUP, 0, At(83, 116));
    Pump();
    // Over an edit: no drag, the edit takes the focus.
    plat::PostMessage(dlg.GetSafeHwnd(), plat::WM_LBUTTONDOWN, 0, At(90, 85));
    Pump();
    EXPECT_FALSE(plat::IsWindowDragging(dlg.GetSafeHwnd()));
    EXPECT_EQ(dlg.GetFocus(), &dlg.PasswordEdit());
}

// Limits count GBK bytes and keep whole characters.
TEST_F(LoginTest, TypedTextIsHeldToTheLimitsInWholeCharacters) {
    const std::string ten = plat::Gbk("一二三四五六七八九十");
    struct Case {
        bool password;
        std::string typed;    // ASCII, one WM_CHAR a byte
        std::string composed; // an input method's result
        std::string kept;
    };
    const Case cases[] = {
        {false, "", ten, plat::Gbk("一二三四五六七八")},
        {false, "a", ten, std::string("a").append(plat::Gbk("一二三四五六七"))},
        {false, "abcdefghijklmnopqr", "", "abcdefghijklmnop"},
        {true, "", ten + ten, ten},
        {true, "a", ten, std::string("a").append(plat::Gbk("一二三四五六七八九"))},
    };
    for (const Case& c : cases) {
        CLoginDialog dlg;
        ASSERT_TRUE(dlg.Create());
        if (c.password) {
            // A point inside the password edit; without this click the text would go to the
            // account edit.
            Click(dlg, 90, 85);
        }
        Type(dlg, c.typed);
        if (!c.composed.empty()) {
            Compose(dlg, c.composed);
        }
        CSkinEdit& edit = c.password ? dlg.PasswordEdit() : dlg.UserEdit();
        EXPECT_EQ(edit.GetWindowText(), c.kept);
    }
}

// The remembered name is what makes the dialog open ticked and with the account filled in, so only
// the password has to be typed for the picture.
TEST_F(LoginTest, GoldenTicked) {
    WriteLoginDat("dancer");
    CLoginDialog dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, 90, 85);
    Type(dlg, "pass");
    test::PaintedParts parts;
    parts.fields = {{"the account field", dlg.UserEdit().GetRect()},
                    {"the password field", dlg.PasswordEdit().GetRect()}};
    const test::Picture shown = test::Painted(
        CLoginDialog::kWidth, CLoginDialog::kHeight,
        [&dlg](plat::canvas::ICanvas& canvas) { dlg.Render(canvas); }, parts);
    test::ExpectGolden("companion-login-ticked", shown, test::GoldenMode::Exact);
}

} // namespace

namespace {

// On a real display: the dialog is a window of its own, text typed on the keyboard
// reaches the focused edit, and the background drags the window.
TEST_F(LoginTest, TypingAndDraggingOnAPrivateDisplay) {
    test::PrivateDisplay display;
    if (!display.Ok()) {
        GTEST_SKIP() << "Xvfb could not start";
    }
    // Chosen before the dialog is made, so that its window is a real one. The inner block destroys
    // the dialog before the null backend is put back.
    plat::UseSdlWindowBackend();
    {
        CLoginDialog dlg;
        ASSERT_TRUE(dlg.Create());
        // The mouse positions below are screen positions and rely on this corner: (110, 110) is
        // the point (10, 10) of the dialog.
        dlg.MoveWindow(100, 100);
        dlg.ShowWindow(true);
        const uint64_t id = plat::NativeWindowId(dlg.GetSafeHwnd());
        ASSERT_EQ(display.Run("xdotool mousemove 200 155 type bob"), 0);
        // Input from xdotool arrives some time after the command returns, so one pump is not
        // enough: this keeps pumping until the condition holds or the deadline passes. The final
        // call to done gives the state after the last pump.
        const auto pumpUntil = [](const std::function<bool()>& done) {
            const auto end = std::chrono::steady_clock::now() + test::kDeadline;
            while (!done() && std::chrono::steady_clock::now() < end) {
                plat::WaitMessage(20);
                comptest::Pump();
            }
            return done();
        };
        EXPECT_TRUE(pumpUntil([&] { return dlg.UserEdit().GetWindowText() == "bob"; }))
            << dlg.UserEdit().GetWindowText();
        // From a point of the background well away from the controls.
        ASSERT_EQ(display.Run("xdotool mousemove 110 110 mousedown 1 mousemove 150 130 mouseup 1"), 0);
        plat::WinRect r;
        // The pointer moves by (40, 20) with the button down, so the corner goes from (100, 100)
        // to (140, 120). The condition fills r each time it is asked, and the check of r.top uses
        // the last reading.
        EXPECT_TRUE(pumpUntil([&] { return plat::GetWindowRect(dlg.GetSafeHwnd(), r) && r.left == 140; }))
            << r.left << "," << r.top;
        EXPECT_EQ(r.top, 120);
        // Drawn in place: the window is still the one it was made as.
        EXPECT_EQ(plat::NativeWindowId(dlg.GetSafeHwnd()), id);
    }
    plat::UseNullWindowBackend();
}

} // namespace
