// A one-line edit drawn on its dialog: the shared text engine with a byte limit kept on
// whole GBK characters, an optional password mask, and the dialog's brush and text colour.
#pragma once

#include <cstdint>
#include <string>

#include "companion/SkinDialog.h"
#include "platform/window/ImeEdit.h"

class CSkinEdit : public CSkinControl {
public:
    CSkinEdit();

    void SetLimitText(int bytes) { m_limit = bytes; }
    void SetPassword(bool password) { m_password = password; }
    void SetColours(uint32_t text, uint32_t background) {
        m_textColour = text;
        m_backColour = background;
    }
    // Set from the program: not held to the limit, as a window text is not.
    void SetWindowText(const std::string& gbk);
    const std::string& GetWindowText() const { return m_engine.m_text; }
    plat::CImeEdit& Engine() { return m_engine; }

    void Draw(plat::canvas::ICanvas& canvas) override;
    void OnMouse(uint32_t msg, int x, int y) override;
    bool TakesFocus() const override { return true; }
    void OnKeyboard(uint32_t msg, uint64_t wParam, int64_t lParam) override;
    void OnFocus(bool focused) override { m_focused = focused; }

private:
    int RoomFor() const;
    plat::canvas::TextStyle Style() const;

    plat::CImeEdit m_engine;
    int m_limit = 0x7FFFFFFF;
    bool m_password = false;
    bool m_focused = false;
    uint32_t m_textColour = 0xFF000000u;
    uint32_t m_backColour = 0xFFFFFFFFu;
};
