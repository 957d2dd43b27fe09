/*
 * Edits a string of GBK bytes through a caret, an anchor and a scroll offset, all of them byte
 * positions in m_text. The selection is the span between anchor and caret, whichever comes first,
 * and is empty when they are equal. The Move methods shift the caret and leave the anchor, so
 * OnKeyDown and OnChar decide whether a move extends the selection, drops it or marks what to
 * delete. Insertions go in at the caret after the selection is removed, and scrolling then follows
 * the caret.
 */
#include "platform/window/ImeEdit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text/Gbk.h"

namespace plat {
namespace {

// A lead byte before the end does not pair with it.
int32_t NextChar(const std::string& text, int32_t pos) {
    const auto len = static_cast<int32_t>(text.size());
    if (pos >= len) {
        return len;
    }
    // A pair needs a second byte that exists and is not zero; a lone lead byte counts as one
    // character, so a walk always advances until the end.
    const bool pair = IsGbkLeadByte(static_cast<unsigned char>(text[static_cast<std::size_t>(pos)])) &&
                      pos + 1 < len && text[static_cast<std::size_t>(pos + 1)] != '\0';
    return pos + (pair ? 2 : 1);
}

// Walks from the start, because a GBK second byte can look like a lead byte and reading backwards
// would be ambiguous. For "A" followed by one pair, position 3 gives 1.
int32_t PrevChar(const std::string& text, int32_t pos) {
    int32_t prev = 0;
    for (int32_t q = 0; q < pos; q = NextChar(text, q)) {
        prev = q;
    }
    return prev;
}

} // namespace

void CImeEdit::FireChange() {
    if (onChange) {
        onChange();
    }
}

void CImeEdit::ScrollBack() {
    if (m_scroll > m_caret) {
        m_scroll = m_caret;
    }
}

// Drops whole characters from the left until the text from the scroll offset to the given position
// fits the view. With 10 pixels a byte, a view of 50 and four pairs, position 8 measures 80, then
// 60, then 40, so the offset stops at 4.
void CImeEdit::ScrollForward(int32_t to) {
    const int32_t width = viewWidth ? viewWidth() : 0;
    // The text may have become shorter than the old offset, and measuring from beyond its end
    // would read outside the string.
    m_scroll = std::clamp(m_scroll, 0, static_cast<int32_t>(m_text.size()));
    while (m_scroll < to && measure && measure(m_text.c_str() + m_scroll, to - m_scroll) > width) {
        m_scroll = NextChar(m_text, m_scroll);
    }
}

void CImeEdit::DeleteSelection() {
    const int32_t lo = std::min(m_caret, m_anchor);
    const int32_t hi = std::max(m_caret, m_anchor);
    // With nothing selected this erases zero bytes, so callers need not check first.
    m_text.erase(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
    m_caret = m_anchor = lo;
    ScrollBack();
}

void CImeEdit::Insert(std::string_view text) {
    DeleteSelection();
    m_text.insert(static_cast<std::size_t>(m_caret), text);
    m_caret += static_cast<int32_t>(text.size());
    m_anchor = m_caret;
    ScrollForward(m_caret);
}

void CImeEdit::MoveLeft() {
    if (m_caret <= 0) {
        return;
    }
    const char before = m_text[static_cast<std::size_t>(m_caret - 1)];
    if (before == '\r') {
        m_caret -= 1;
    } else if (before == '\n') {
        // A CR LF pair is crossed in one step: in "a\r\nb" the caret goes from 3 to 1, and
        // MoveRight takes it from 1 back to 3.
        m_caret -= (m_caret >= 2 && m_text[static_cast<std::size_t>(m_caret - 2)] == '\r') ? 2 : 1;
    } else {
        m_caret = PrevChar(m_text, m_caret);
    }
    ScrollBack();
}

void CImeEdit::MoveRight() {
    const auto len = static_cast<int32_t>(m_text.size());
    if (m_caret >= len) {
        return;
    }
    const char at = m_text[static_cast<std::size_t>(m_caret)];
    if (at == '\n') {
        m_caret += 1;
    } else if (at == '\r') {
        m_caret += (m_caret + 1 < len && m_text[static_cast<std::size_t>(m_caret + 1)] == '\n') ? 2 : 1;
    } else {
        m_caret = NextChar(m_text, m_caret);
    }
    ScrollForward(m_caret);
}

void CImeEdit::MoveHome() {
    m_caret = 0;
    m_scroll = 0;
}

void CImeEdit::MoveEnd() {
    m_caret = static_cast<int32_t>(m_text.size());
    ScrollForward(m_caret);
}

void CImeEdit::Clear() {
    m_text.clear();
    m_caret = m_anchor = m_scroll = 0;
}

// Both copies go: the window's composition, and the one kept here from the last composition
// message.
void CImeEdit::CancelComposition() {
    ImeCancelComposition(m_window);
    m_composition.clear();
    m_candidateCount = 0;
}

void CImeEdit::Copy() const {
    if (!HasSelection()) {
        return;
    }
    const int32_t lo = std::min(m_caret, m_anchor);
    const int32_t hi = std::max(m_caret, m_anchor);
    SetClipboardText(m_text.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo)));
}

void CImeEdit::Paste() {
    const std::string text = GetClipboardText();
    if (!text.empty()) {
        Insert(text);
    }
}

void CImeEdit::Cut() {
    Copy();
    DeleteSelection();
}

void CImeEdit::OnKeyDown(uint32_t vk, bool shift, bool ctrl) {
    if (shift) {
        switch (vk) {
        case VK_END: MoveEnd(); break;
        case VK_HOME: MoveHome(); break;
        case VK_LEFT: MoveLeft(); break;
        case VK_RIGHT: MoveRight(); break;
        default: break;
        }
        // Returns before the anchor is moved to the caret, which is what makes shift extend the
        // selection. Shift is tested first, so with ctrl also held the shortcuts below do not run.
        return;
    }
    if (ctrl) {
        if (vk == 'C') {
            Copy();
        } else if (vk == 'V') {
            Paste();
        } else if (vk == 'X') {
            Cut();
        } else {
            return;
        }
        FireChange();
        return;
    }
    switch (vk) {
    case VK_END: MoveEnd(); break;
    case VK_HOME: MoveHome(); break;
    case VK_LEFT: MoveLeft(); break;
    case VK_RIGHT: MoveRight(); break;
    case VK_DELETE:
        // With no selection, the caret's step makes one of the next character, which is then
        // deleted; a pair or a CR LF goes whole. At the end of the text nothing is selected or
        // erased.
        if (!HasSelection()) {
            MoveRight();
        }
        DeleteSelection();
        return;
    default: return;
    }
    // A plain move drops the selection by bringing the anchor along.
    m_anchor = m_caret;
}

void CImeEdit::OnChar(uint8_t c) {
    if (c == 8) {
        // Backspace selects the character before the caret in the same way, so half a pair is not
        // left behind.
        if (!HasSelection()) {
            MoveLeft();
        }
        DeleteSelection();
    } else if (c >= 32) {
        // One character put in place, not through Insert: g++ 12 at -O3 warns falsely
        // (-Wrestrict) about a one-byte view inserted into the string.
        DeleteSelection();
        m_text.insert(m_text.begin() + m_caret, static_cast<char>(c));
        m_anchor = ++m_caret;
        ScrollForward(m_caret);
    }
    FireChange();
}

void CImeEdit::OnImeMessage(HWND hwnd, uint32_t msg, uint64_t wParam, int64_t lParam, int32_t maxLength,
                            bool acceptResults) {
    switch (msg) {
    case WM_IME_STARTCOMPOSITION:
        // The selection gives way as soon as composing starts, before any result arrives.
        DeleteSelection();
        break;
    case WM_IME_ENDCOMPOSITION:
        m_composition.clear();
        break;
    case WM_IME_COMPOSITION:
        if ((lParam & GCS_COMPSTR) != 0) {
            m_composition = ImeCompositionString(hwnd);
            if (m_composition.size() > 256) {
                m_composition.resize(GbkPrefixLength(m_composition, 256));
            }
        }
        // One message may carry both flags, so this is not an alternative to the branch above. For
        // a result, wParam is the id its text is stored under.
        if ((lParam & GCS_RESULTSTR) != 0) {
            std::string result = ImeResultString(hwnd, wParam);
            if (result.size() > 256) {
                result.resize(GbkPrefixLength(result, 256));
            }
            // Inserted whole or not at all, so a character is never cut at the limit.
            const int32_t selected = std::abs(m_caret - m_anchor);
            // The selected bytes are about to be replaced, so they do not count: with a limit of
            // 10, 8 bytes of text and 2 selected, a result of 4 fits exactly and one of 6 is
            // dropped.
            if (acceptResults && !result.empty() &&
                static_cast<int64_t>(m_text.size()) - selected + static_cast<int64_t>(result.size()) <=
                    maxLength) {
                Insert(result);
                FireChange();
            }
        }
        break;
    default:
        break;
    }
}

} // namespace plat
