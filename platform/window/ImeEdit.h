// The text engine of an edit box: GBK text, caret, selection, scroll and the input
// method's composition. Every length, caret and selection counts bytes, and the caret
// always steps over whole characters. Its owner draws it and says how wide the view is
// and how wide a run of text is; it hears of every change the user made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/window/Window.h"

namespace plat {

class CImeEdit {
public:
    CImeEdit() = default;
    virtual ~CImeEdit() = default;
    CImeEdit(const CImeEdit&) = delete;
    CImeEdit& operator=(const CImeEdit&) = delete;

    // WM_IME_STARTCOMPOSITION / COMPOSITION / ENDCOMPOSITION; maxLength refuses a result
    // that does not fit whole; without acceptResults only the composition is followed.
    void OnImeMessage(HWND hwnd, uint32_t msg, uint64_t wParam, int64_t lParam, int32_t maxLength,
                      bool acceptResults);
    void OnKeyDown(uint32_t vk, bool shift, bool ctrl);
    void OnChar(uint8_t c);

    // Replaces the selection with text; the caret ends after it.
    void Insert(std::string_view text);
    void DeleteSelection();
    void MoveLeft();
    void MoveRight();
    void MoveHome();
    void MoveEnd();
    void Clear();
    void CancelComposition();
    void Copy() const;
    void Paste();
    void Cut();
    bool HasSelection() const { return m_caret != m_anchor; }
    // Lowers the scroll to the caret / advances it until the caret is in view.
    void ScrollBack();
    void ScrollForward(int32_t to);

    std::string m_text;
    int32_t m_caret = 0;
    int32_t m_anchor = 0;
    int32_t m_scroll = 0;
    std::string m_composition;
    // SDL gives no candidate lists: the count stays 0 (the desktop input method shows
    // its own candidate window).
    uint32_t m_candidateCount = 0;
    HWND m_window = nullptr;

    // The owner's side; each may be empty (no change heard, no scrolling).
    std::function<void()> onChange;
    std::function<int32_t(const char* text, int32_t len)> measure;
    std::function<int32_t()> viewWidth;

private:
    void FireChange();
};

} // namespace plat
