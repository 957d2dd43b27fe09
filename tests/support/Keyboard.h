// The keyboard as an edit receives it: keys and input-method text posted to the window
// whose procedure feeds the focused edit, after a click has given that edit the focus.
// An edit a player cannot focus (hidden, disabled, covered) takes no text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/window/Window.h"

class CZorUIMgr;
namespace Ctl2D {
class CCtlEdit;
}

namespace test {

// The window the edits attach to: the game window when one is open, else one of the null
// backend. Made before the first edit of a world (the first edit puts its procedure in
// front of the window's), gone after the last.
class KeyWindow {
public:
    KeyWindow();
    ~KeyWindow();
    KeyWindow(const KeyWindow&) = delete;
    KeyWindow& operator=(const KeyWindow&) = delete;

private:
    plat::HWND m_window = nullptr;
    bool m_own = false;
    bool m_wasNull = false;
};

// Types utf8 over the whole text of the edit of that name as a player does: a click on
// it, Home and Shift+End, then the keys (ASCII as characters, the rest as input-method
// text). Fails naming the edit when it does not take the focus.
::testing::AssertionResult TypeOver(CZorUIMgr& ui, const std::string& name, const std::string& utf8);
::testing::AssertionResult TypeOver(CZorUIMgr& ui, Ctl2D::CCtlEdit& edit, const std::string& utf8);
// Types utf8 at the caret of the edit that has the keyboard, without a click (an edit a key
// opened); fails when none has it.
::testing::AssertionResult Type(const std::string& utf8);
// A key as the player presses it: the window's key message (to the focused edit), then
// its down and up records through the UI manager as the input manager reports them.
enum class Key { Enter, Escape, Up, Down, Backspace };
void PressKey(CZorUIMgr& ui, Key key);
// A key the game reads from its screens (shortcuts, not typed text), by the input
// manager's key code with its modifier flags: its down and up records through the UI
// manager.
void PressCode(CZorUIMgr& ui, uint32_t code, uint32_t flags = 0);
// The same key held down (its down record only), and let go later (its up record).
void HoldCode(CZorUIMgr& ui, uint32_t code, uint32_t flags = 0);
void ReleaseCode(CZorUIMgr& ui, uint32_t code, uint32_t flags = 0);

} // namespace test
