/*
 * Plays the keyboard for tests along two paths: messages posted to the window that feeds the
 * edits, and key records given straight to the UI manager. Posted messages do nothing until Pump
 * dispatches them, so the typing functions post, pump and then synchronize the edit's buffer.
 * PressKey uses both paths; the functions that take a key code use only the second.
 */
#include "tests/support/Keyboard.h"

#include "2DControl/CtlEdit.h"
#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "platform/window/WindowSdl.h"
#include "system/InputEvent.h"
#include "system/WindowWnd.h"
#include "tests/support/Mouse.h"

namespace test {
namespace {

// The window the edits were made on: their procedure is in front of its own.
plat::HWND EditsWindow() {
    // Takes the first edit that has a window; null when none has, and PressKey then sends only its
    // records.
    for (Ctl2D::CEditBuffer* edit : Ctl2D::RegisteredEdits()) {
        if (edit->m_ime.m_window != nullptr) {
            return edit->m_ime.m_window;
        }
    }
    return nullptr;
}

// Dispatches what waits in the queue, as the main loop does between frames; a quit
// request stays for the loop.
void Pump() {
    plat::MSG m;
    while (plat::PeekMessage(m)) {
        if (m.message == plat::WM_QUIT) {
            // Reading the quit request took it off the queue, so it is posted again with its exit
            // code. Without the break the loop would keep reading its own repost.
            plat::PostQuitMessage(static_cast<int>(static_cast<int64_t>(m.wParam)));
            break;
        }
        plat::DispatchMessage(m);
    }
}

// ASCII as characters, the rest as input-method text.
void PostText(plat::HWND keys, const std::string& utf8) {
    // A character outside ASCII spans several bytes, so they are gathered and converted together.
    // For "aéb", 'a' is posted at once, the two bytes of é wait here, and 'b' sends them ahead of
    // itself, which keeps the order.
    std::string run; // UTF-8 waiting to be committed
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            run.push_back(c);
            continue;
        }
        if (!run.empty()) {
            plat::PostImeResult(keys, plat::Utf8ToGbk(run));
            run.clear();
        }
        plat::PostMessage(keys, plat::WM_CHAR, static_cast<unsigned char>(c), 0);
    }
    // Text that ends outside ASCII has no later character to send its last run.
    if (!run.empty()) {
        plat::PostImeResult(keys, plat::Utf8ToGbk(run));
    }
}

} // namespace

KeyWindow::KeyWindow() {
    // With a game window open m_own stays false, and the destructor leaves window and backend
    // alone.
    if (g_pWindowWnd != nullptr) {
        return;
    }
    // Read before the switch below, which would make the answer true in every case.
    m_wasNull = plat::IsNullWindowBackend();
    plat::UseNullWindowBackend();
    m_window = plat::CreateGameWindow(plat::WindowDesc{}, &plat::DefWindowProc);
    m_own = m_window != nullptr;
    Ctl2D::SetEditWindow(m_window);
}

KeyWindow::~KeyWindow() {
    if (!m_own) {
        return;
    }
    // The edits let go of the window before it is destroyed.
    Ctl2D::SetEditWindow(nullptr);
    plat::DestroyWindow(m_window);
    if (!m_wasNull) {
        plat::UseSdlWindowBackend();
    }
}

::testing::AssertionResult TypeOver(CZorUIMgr& ui, const std::string& name, const std::string& utf8) {
    // Null both for an unknown name and for a control that is not an edit.
    auto* edit = dynamic_cast<Ctl2D::CCtlEdit*>(ui.FindControl(name));
    if (edit == nullptr) {
        return ::testing::AssertionFailure() << "no edit " << name;
    }
    return TypeOver(ui, *edit, utf8);
}

::testing::AssertionResult TypeOver(CZorUIMgr& ui, Ctl2D::CCtlEdit& edit, const std::string& utf8) {
    const std::string& name = edit.GetName();
    Ctl2D::CEditBuffer* buffer = edit.GetBuffer();
    if (buffer == nullptr) {
        return ::testing::AssertionFailure() << name << " was never made";
    }
    ClickMiddle(ui, edit);
    // The click alone proves nothing, so the edit must hold the edit focus, the keyboard focus and
    // an active buffer before a key is posted.
    if (Ctl2D::GetFocusedEdit() != buffer ||
        Ctl2D::GetKeyboardFocus() != static_cast<Ctl2D::IControl*>(&edit) || buffer->m_active == 0) {
        const std::string why = WhyUnreachable(ui, edit);
        return ::testing::AssertionFailure()
               << name << " takes no text: " << (why.empty() ? "another control over it?" : why);
    }
    const plat::HWND keys = buffer->m_ime.m_window;
    if (keys == nullptr) {
        return ::testing::AssertionFailure() << name << " was made before any window: no keys reach it";
    }
    // Selects from start to end and deletes, queued ahead of the new text; an empty utf8 therefore
    // just clears the edit.
    plat::PostMessage(keys, plat::WM_KEYDOWN, plat::VK_HOME, 0);
    plat::PostMessage(keys, plat::WM_KEYDOWN, plat::VK_END, plat::KEYMOD_SHIFT);
    plat::PostMessage(keys, plat::WM_KEYDOWN, plat::VK_DELETE, 0);
    PostText(keys, utf8);
    Pump();
    buffer->Synchronize(); // as the frame's drawing does
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Type(const std::string& utf8) {
    Ctl2D::CEditBuffer* buffer = Ctl2D::GetFocusedEdit();
    if (buffer == nullptr || buffer->m_ime.m_window == nullptr) {
        return ::testing::AssertionFailure() << "no edit has the keyboard";
    }
    PostText(buffer->m_ime.m_window, utf8);
    Pump();
    buffer->Synchronize();
    return ::testing::AssertionSuccess();
}

void PressKey(CZorUIMgr& ui, Key key) {
    struct Codes {
        uint32_t vk;
        uint32_t scan; // the input manager's key code
    };
    // Indexed by Key, so the rows must keep the order of that enum: Key::Up is 2 and picks the
    // VK_UP row.
    static constexpr Codes kCodes[] = {{plat::VK_RETURN, 0x1C}, {plat::VK_ESCAPE, 0x01},
                                       {plat::VK_UP, 0xC8},     {plat::VK_DOWN, 0xD0},
                                       {plat::VK_BACK, 0x0E}};
    const Codes codes = kCodes[static_cast<int>(key)];
    // The edit handles the key before the UI manager hears of it.
    if (const plat::HWND keys = EditsWindow()) {
        plat::PostMessage(keys, plat::WM_KEYDOWN, codes.vk, 0);
        Pump();
    }
    ui.ProcessInput(InputEvent{INPUT_KEY_DOWN, codes.scan, 0});
    ui.ProcessInput(InputEvent{INPUT_KEY_UP, codes.scan, 0});
}

void PressCode(CZorUIMgr& ui, uint32_t code, uint32_t flags) {
    // No window message is posted, so a focused edit gets no key from the queue.
    HoldCode(ui, code, flags);
    ReleaseCode(ui, code, flags);
}

void HoldCode(CZorUIMgr& ui, uint32_t code, uint32_t flags) {
    ui.ProcessInput(InputEvent{INPUT_KEY_DOWN, code, flags});
}

void ReleaseCode(CZorUIMgr& ui, uint32_t code, uint32_t flags) {
    ui.ProcessInput(InputEvent{INPUT_KEY_UP, code, flags});
}

} // namespace test
