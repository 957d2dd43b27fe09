/*
 * Keeps the text, caret, focus and drawing of edit boxes. EditWndProc stands in for the window's
 * procedure and passes messages to the one buffer that is both focused and owned by the key-focus
 * control. The buffer lets its engine, m_ime, change the live text; Synchronize then copies that
 * into m_text, cut to the byte limit, and Render lays out and draws the copy. Focus, the list of
 * buffers and the replaced procedure are shared through G(). A buffer needs Create before
 * SetMaxLength, since the limit depends on the rectangle and character width.
 */
#include "2DControl/CtlEdit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "2DControl/QuitDlg.h"
#include "ZorUIMgr.h"
#include "platform/net/NetCrypto.h"
#include "platform/text/Gbk.h"
#include "system/FontMgr.h"
#include "system/FrameClock.h"
#include "system/Gbk936.h"
#include "system/StateMgr.h"
#include "system/WindowWnd.h"

namespace Ctl2D {
namespace {

// A password edit's strings are reserved once (never moved, so no copy is left behind),
// their spare bytes zeroed after every change and everything zeroed at the end.
constexpr std::size_t kSecretReserve = 256;

// Growing the string to its capacity makes the spare bytes part of it, so they can be written
// without a reallocation. With 5 bytes used of a capacity of 256, the other 251 are wiped and the
// size returns to 5.
void ScrubSpare(std::string& text) {
    const std::size_t used = text.size();
    text.resize(text.capacity());
    plat::net::WipeBytes(text.data() + used, text.size() - used);
    text.resize(used);
}

// Wipes to the capacity, not just the size, because a longer earlier text may have reached further
// than the present one.
void WipeWhole(std::string& text) {
    text.resize(text.capacity());
    plat::net::WipeBytes(text.data(), text.size());
    text.clear();
}

} // namespace

namespace {

// The first colour backs the selection of the edit that has the keys and the composition text, the
// second a selection in an edit without them.
constexpr uint32_t kSelectColour = 0xFF9CBADEu;
constexpr uint32_t kSelectIdleColour = 0xFFAEAEA1u;
constexpr uint32_t kSelectedTextColour = 0xFF000000u;

// Two kinds of focus live here: focused is the buffer that would take text, keyFocus the control
// that has the keyboard. Keys reach a buffer only when both name the same edit. The order of edits
// is the order of construction, and Tab follows it.
struct EditGlobals {
    std::vector<CEditBuffer*> edits;
    CEditBuffer* focused = nullptr;
    IControl* keyFocus = nullptr;
    plat::HWND window = nullptr;
    plat::HWND replaced = nullptr; // the window whose procedure the edits replaced
    plat::WNDPROC previous;
    plat::HWND override = nullptr;
};

// A function-local static is built on first use, so an edit constructed during static
// initialisation still finds it ready.
EditGlobals& G() {
    static EditGlobals g;
    return g;
}

// A window given to SetEditWindow wins over the main window; with neither the result is null, and
// Create then leaves the window procedure alone.
plat::HWND EditWindow() {
    if (G().override != nullptr) {
        return G().override;
    }
    return g_pWindowWnd ? g_pWindowWnd->GetHandle() : nullptr;
}

// Width of len bytes of text in the default font.
int32_t TextWidth(const char* text, int32_t len) {
    if (len <= 0 || g_pFontMgr == nullptr) {
        return 0;
    }
    int32_t w = 0;
    int32_t h = 0;
    if (g_pFontMgr->MeasureText(0, text, len, FONT_SINGLELINE, &w, &h) < 0) {
        return 0;
    }
    return w;
}

// Steps one character, one or two bytes, and stays at the end of the text once there, so loops
// over it cannot run past the string.
int32_t Next(const std::string& text, int32_t pos) {
    if (pos >= static_cast<int32_t>(text.size())) {
        return static_cast<int32_t>(text.size());
    }
    return static_cast<int32_t>(MbsInc(text.c_str() + pos) - text.c_str());
}

// Null when there is no manager or its shared edit is not a CCtlEdit; callers store the result as
// the focus, so a null focus is a normal state.
CEditBuffer* SharedEditBuffer() {
    if (g_pZorUIMgr == nullptr) {
        return nullptr;
    }
    auto* shared = dynamic_cast<CCtlEdit*>(g_pZorUIMgr->GetSharedEdit());
    return shared != nullptr ? shared->GetBuffer() : nullptr;
}

// keyFocus holds IControl pointers, so the owner is converted to that base before the two are
// compared.
IControl* ControlOf(const CEditBuffer* edit) {
    return edit != nullptr ? static_cast<IControl*>(edit->m_owner) : nullptr;
}

bool IsShownEnabled(CCtlEdit* control) {
    return control != nullptr && control->IsShown() && !control->IsDisabled();
}

} // namespace

const std::vector<CEditBuffer*>& RegisteredEdits() {
    return G().edits;
}

CEditBuffer* GetFocusedEdit() {
    return G().focused;
}

// Changes only the buffer side of the focus; without a matching SetKeyboardFocus the edit gets no
// keys.
void SetFocusedEdit(CEditBuffer* edit) {
    G().focused = edit;
}

IControl* GetKeyboardFocus() {
    return G().keyFocus;
}

void SetKeyboardFocus(IControl* control) {
    G().keyFocus = control;
}

void SetEditWindow(plat::HWND hwnd) {
    G().override = hwnd;
}

// ---- the buffer ----

CEditBuffer::CEditBuffer(CCtlEdit* owner) : m_owner(owner) {
    m_ime.onChange = [owner] {
        if (owner != nullptr) {
            owner->ChangeList().Fire1(reinterpret_cast<uintptr_t>(static_cast<IControl*>(owner)));
        }
    };
    m_ime.measure = [](const char* text, int32_t len) { return TextWidth(text, len); };
    m_ime.viewWidth = [owner] { return owner != nullptr ? owner->Width() : 0; };
    // Registration makes the buffer reachable by Tab and by mouse presses; the destructor must
    // take it out again, as the list holds plain pointers.
    G().edits.push_back(this);
}

CEditBuffer::~CEditBuffer() {
    // The wipe has to come before the members are destroyed, because their memory is handed back
    // with whatever it still holds.
    if ((m_flags & EditPassword) != 0) {
        WipeWhole(m_text);
        WipeWhole(m_ime.m_text);
        WipeWhole(m_ime.m_composition);
    }
    auto& g = G();
    g.edits.erase(std::remove(g.edits.begin(), g.edits.end(), this), g.edits.end());
    // The focus falls back to the shared edit's buffer, unless that is the very one being
    // destroyed.
    if (g.focused == this) {
        CEditBuffer* shared = SharedEditBuffer();
        g.focused = shared != this ? shared : nullptr;
    }
    if (g.keyFocus == ControlOf(this)) {
        g.keyFocus = nullptr;
    }
    // The last buffer to go puts the window's own procedure back; clearing replaced lets a later
    // edit install EditWndProc again.
    if (g.edits.empty()) {
        g.focused = nullptr;
        if (g.replaced != nullptr) {
            plat::SetWindowProc(g.replaced, g.previous);
            g.replaced = nullptr;
            g.previous = nullptr;
        }
    }
}

void CEditBuffer::Create(plat::HWND window, const RECT& rect, uint32_t flags, uint32_t textColour,
                         uint32_t backColour) {
    m_ime.m_window = window;
    // The conversion-mode switch to alphanumeric input has no counterpart under SDL.
    m_flags = flags;
    // Reserved before any text arrives, so that strings up to this size grow in place.
    if ((flags & EditPassword) != 0) {
        m_text.reserve(kSecretReserve);
        m_ime.m_text.reserve(kSecretReserve);
        m_ime.m_composition.reserve(kSecretReserve);
    }
    m_textColour = textColour;
    m_backColour = backColour;
    m_caretColour = 0x00FFFFFFu;
    if (g_pFontMgr != nullptr) {
        int32_t w = 0;
        int32_t h = 0;
        if (g_pFontMgr->MeasureText(0, "x", 1, FONT_SINGLELINE, &w, &h) >= 0 && w > 0 && h > 0) {
            m_avgCharWidth = w;
            m_charHeight = h;
        }
    }
    m_rect = rect;
    // The limit is 0 until SetMaxLength is called, and Synchronize cuts the text to it.
    m_maxLength = 0;
    m_firstLine = 1;
    int32_t lineHeight = m_charHeight;
    if (g_pFontMgr != nullptr) {
        int32_t w = 0;
        int32_t h = 0;
        if (g_pFontMgr->MeasureText(0, "1", 1, FONT_SINGLELINE, &w, &h) >= 0 && h > 0) {
            lineHeight = h;
        }
    }
    // A rectangle 84 high with lines of 16 shows (84 - 4) / 16 = 5 lines. A box too low for one
    // line still counts one, and a line height of 0 cannot divide.
    m_visibleLines = std::max<int32_t>(1, (rect.bottom - rect.top - 4) / std::max(lineHeight, 1));
    m_passwordChar = (flags & EditPassword) != 0 ? '*' : 0;
    G().focused = this;
    auto& g = G();
    // Only the first edit replaces the procedure. Doing it again would store EditWndProc as
    // previous, and passing a message on would then call itself without end.
    if (g.replaced == nullptr && window != nullptr) {
        g.previous = plat::SetWindowProc(window, &EditWndProc);
        g.replaced = window;
    }
}

void CEditBuffer::SetMaxLength(int32_t bytes) {
    const int32_t fit = (m_rect.right - m_rect.left - 4) / std::max(m_avgCharWidth, 1);
    m_maxLength = (m_maxLength < 0 || m_maxLength > fit) ? fit : bytes;
    if (m_maxLength < 0) {
        m_maxLength = 0;
    }
}

// Replaces the engine's text as a whole; the caller cancels a running composition first and scrubs
// afterwards.
void CEditBuffer::Reload(std::string_view text) {
    m_ime.Clear();
    m_ime.Insert(text);
}

// A null text empties both copies. Otherwise the text is cut to the limit and loaded into the
// engine too, since Synchronize overwrites m_text with the engine's text at the next drawing.
void CEditBuffer::SetText(const char* text) {
    const bool focused = G().focused == this;
    if (text == nullptr) {
        m_text.clear();
        if (focused) {
            m_ime.CancelComposition();
        }
        m_ime.Clear();
        return;
    }
    m_text.assign(text, plat::GbkPrefixLength(text, static_cast<std::size_t>(std::max(m_maxLength, 0))));
    // A composition left running would be inserted into the new text by the next Synchronize.
    if (focused) {
        m_ime.CancelComposition();
    }
    Reload(m_text);
    ScrubSecret();
}

void CEditBuffer::SetTextCaretEnd(const char* text) {
    if (text == nullptr) {
        SetText(nullptr);
        return;
    }
    const bool focused = G().focused == this;
    // Cut on a character: half a double-byte character would reach the chat.
    m_text.assign(text, plat::GbkPrefixLength(text, static_cast<std::size_t>(std::max(m_maxLength, 0))));
    const auto len = static_cast<int32_t>(m_text.size());
    // In the focused edit the anchor goes to 0 and the caret to the end, which selects the whole
    // new text; otherwise both engine positions go to the end.
    if (focused) {
        m_ime.CancelComposition();
        Reload(m_text);
        m_ime.m_anchor = 0;
        m_ime.m_caret = len;
    } else {
        // The engine holds the text too: focusing the edit later reads it back from there
        // (set without it, a remembered account vanished when the edit got the focus).
        Reload(m_text);
        m_ime.m_anchor = len;
        m_ime.m_caret = len;
        m_selStart = 0;
        m_selEnd = len;
    }
    ScrubSecret();
}

void CEditBuffer::ScrubSecret() {
    if ((m_flags & EditPassword) != 0) {
        ScrubSpare(m_text);
        ScrubSpare(m_ime.m_text);
        ScrubSpare(m_ime.m_composition);
    }
}

// Makes m_text the engine's text with any unfinished composition inserted at the caret, and copies
// the selection. The engine's own text is changed only when it is over the limit, so m_text must
// not be edited directly and expected to last.
void CEditBuffer::Synchronize() {
    std::string text = m_ime.m_text;
    if (!m_ime.m_composition.empty()) {
        text.insert(static_cast<std::size_t>(std::clamp<int32_t>(m_ime.m_caret, 0, static_cast<int32_t>(text.size()))),
                    m_ime.m_composition);
    }
    const int32_t maxLength = std::max(m_maxLength, 0);
    if (static_cast<int32_t>(text.size()) > maxLength) {
        // With a limit of 5 and three double-byte characters, 6 bytes, the cut falls at 4. The
        // engine's text loses 2 bytes, a caret at 6 moves to 4 and a scroll of 2 drops to 0.
        const auto cut = static_cast<int32_t>(plat::GbkPrefixLength(text, static_cast<std::size_t>(maxLength)));
        text.resize(static_cast<std::size_t>(cut));
        if (static_cast<int32_t>(m_ime.m_text.size()) > cut) {
            const int32_t removed = static_cast<int32_t>(m_ime.m_text.size()) - cut;
            m_ime.m_text.resize(static_cast<std::size_t>(cut));
            if (m_ime.m_caret > cut) {
                m_ime.m_caret = cut;
                m_ime.m_scroll = std::max(0, m_ime.m_scroll - removed);
            }
            m_ime.m_anchor = std::min(m_ime.m_anchor, cut);
        }
    }
    if ((m_flags & EditPassword) != 0) {
        m_text.assign(text); // in place: the reserved buffer stays
        // The local copy holds the password as well and would otherwise leave it in freed memory.
        WipeWhole(text);
    } else {
        m_text = std::move(text);
    }
    ScrubSecret();
    m_selStart = std::min(m_ime.m_anchor, maxLength);
    m_selEnd = std::min(m_ime.m_caret, maxLength);
}

// The focused edit is synchronised first, so its result includes composition text not yet
// accepted; another edit returns m_text as last stored.
std::string CEditBuffer::GetText() {
    if (G().focused == this) {
        Synchronize();
    }
    return m_text;
}

// Splits m_text into lines by byte count. Each count includes the line's break bytes, so adding up
// the counts of earlier lines gives a line's start. A single-line edit gets an empty list.
void CEditBuffer::LayoutLines() {
    m_lines.clear();
    if (m_owner != nullptr && m_owner->IsSingleLine()) {
        return;
    }
    const int32_t limit = m_rect.right - m_rect.left - 7;
    const auto len = static_cast<int32_t>(m_text.size());
    int32_t lineStart = 0;
    int32_t wordStart = -1;
    bool prevBlank = true;
    int32_t number = 1;
    auto endLine = [&](int32_t end) {
        m_lines.push_back(EditLine{number++, end - lineStart});
        lineStart = end;
        wordStart = -1;
        prevBlank = true;
    };
    int32_t pos = 0;
    while (pos < len) {
        const auto b = static_cast<unsigned char>(m_text[static_cast<std::size_t>(pos)]);
        if (b == '\r' || b == '\n') {
            int32_t end = pos + 1;
            // A CR LF pair is one break of two bytes, not two lines.
            if (b == '\r' && end < len && m_text[static_cast<std::size_t>(end)] == '\n') {
                ++end;
            }
            endLine(end);
            pos = end;
            continue;
        }
        // Double-byte text may wrap between any two characters, so it has no word start to go back
        // to.
        if (b >= 0x80) {
            wordStart = -1;
            prevBlank = false;
            const int32_t step = (MbsIsLead(b) && pos + 1 < len) ? 2 : 1;
            // The pos > lineStart test lets a character wider than the box take a line by itself;
            // without it the loop would add empty lines for ever.
            if (pos > lineStart && TextWidth(m_text.c_str() + lineStart, pos + step - lineStart) > limit) {
                endLine(pos);
                continue;
            }
            pos += step;
            continue;
        }
        const bool blank = b == ' ' || b == '\t';
        if (!blank && prevBlank) {
            wordStart = pos;
        }
        if (blank) {
            wordStart = -1;
        }
        prevBlank = blank;
        if (pos > lineStart && TextWidth(m_text.c_str() + lineStart, pos + 1 - lineStart) > limit) {
            // Wraps at the start of the current word. With glyphs 10 wide and a limit of 50, "ab
            // cdef" overflows at the e; wordStart is 3, so "ab " becomes a line of 3 bytes and the
            // scan restarts at c. A word that fills the line from its start is broken at pos
            // instead.
            if (wordStart > lineStart) {
                const int32_t word = wordStart;
                endLine(word);
                pos = word;
            } else {
                endLine(pos);
            }
            continue;
        }
        ++pos;
    }
    // An empty text still gets one line of 0 bytes, so that the caret has a line to be drawn on.
    if (pos > lineStart || m_lines.empty()) {
        m_lines.push_back(EditLine{number, pos - lineStart});
    }
}

int32_t CEditBuffer::CaretLine(int32_t caret, int32_t* column) const {
    int32_t start = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const int32_t end = start + m_lines[i].bytes;
        const bool last = i + 1 == m_lines.size();
        if (caret < end || last) {
            if (column != nullptr) {
                *column = caret - start;
            }
            return static_cast<int32_t>(i);
        }
        start = end;
    }
    if (column != nullptr) {
        *column = caret;
    }
    return 0;
}

// Moves the caret one line up or down, keeping its byte column where the target line is long
// enough. The lines are laid out afresh because keys may have changed the text since the last
// drawing.
void CEditBuffer::MoveLine(int direction, bool keepAnchor) {
    Synchronize();
    LayoutLines();
    if (m_lines.size() < 2) {
        return;
    }
    int32_t column = 0;
    const int32_t line = CaretLine(m_ime.m_caret, &column);
    const int32_t target = line + direction;
    if (target < 0 || target >= static_cast<int32_t>(m_lines.size())) {
        return;
    }
    int32_t start = 0;
    for (int32_t i = 0; i < target; ++i) {
        start += m_lines[static_cast<std::size_t>(i)].bytes;
    }
    int32_t length = m_lines[static_cast<std::size_t>(target)].bytes;
    const auto at = [&](int32_t i) { return m_ime.m_text[static_cast<std::size_t>(start + i)]; };
    const auto textLen = static_cast<int32_t>(m_ime.m_text.size());
    // The lines measure m_text, which can contain composition text the engine's text lacks, so the
    // length is limited to what the engine holds.
    length = std::min(length, textLen - start);
    // The break bytes are left out so the caret lands before them, not on the following line.
    if (length > 0 && at(length - 1) == '\n') {
        --length;
    }
    if (length > 0 && at(length - 1) == '\r') {
        --length;
    }
    int32_t col = std::min(column, length);
    // A column inside a double-byte character moves back one byte.
    int32_t walk = 0;
    // For column 3 in a line of two double-byte characters the walk reaches 2, sees that the next
    // step would pass 3, and stays at 2.
    while (walk < col) {
        const int32_t step = (MbsIsLead(static_cast<unsigned char>(at(walk))) && walk + 1 < length) ? 2 : 1;
        if (walk + step > col) {
            break;
        }
        walk += step;
    }
    col = walk;
    m_ime.m_caret = start + col;
    // With Shift the anchor stays where it was, which extends the selection; otherwise both move
    // and no selection is left.
    if (!keepAnchor) {
        m_ime.m_anchor = m_ime.m_caret;
    }
    m_ime.ScrollBack();
}

int64_t CEditBuffer::HandleMessage(plat::HWND hwnd, uint32_t msg, uint64_t wParam, int64_t lParam,
                                   const plat::WNDPROC& previous) {
    auto& engine = m_ime;
    const int32_t maxLength = std::max(m_maxLength, 0);
    // The engine sees input-method messages only if there is room for two more bytes, a
    // double-byte character, or a selection that can be replaced.
    if ((m_flags & EditNoIme) == 0 &&
        (static_cast<int32_t>(engine.m_text.size()) + 2 <= maxLength || engine.HasSelection())) {
        engine.OnImeMessage(hwnd, msg, wParam, lParam, maxLength, (m_flags & EditNoIme) == 0);
    }
    switch (msg) {
    case plat::WM_KEYDOWN: {
        if (g_uiInputBlocked != 0) {
            return 0;
        }
        const bool ctrl = (lParam & plat::KEYMOD_CTRL) != 0;
        const bool shift = (lParam & plat::KEYMOD_SHIFT) != 0;
        const uint32_t vk = static_cast<uint32_t>(wParam);
        // In password and digit edits a key pressed with Ctrl goes to neither the line move nor
        // the engine, which keeps clipboard shortcuts away from them. Return still fires below.
        const bool guarded = ctrl && (m_flags & (EditPassword | EditDigits)) != 0;
        if (!guarded) {
            if (vk == plat::VK_UP || vk == plat::VK_DOWN) {
                if (m_owner == nullptr || !m_owner->IsSingleLine()) {
                    MoveLine(vk == plat::VK_UP ? -1 : 1, shift);
                }
            } else if (static_cast<int32_t>(engine.m_text.size()) > maxLength) {
                // While the engine's text is over the limit the key is dropped and m_text is
                // loaded back instead.
                Reload(m_text);
            } else {
                engine.OnKeyDown(vk, shift, ctrl);
                if (static_cast<int32_t>(engine.m_text.size()) > maxLength) {
                    // A paste longer than the room: its first piece, cut at a character.
                    const std::string text = engine.m_text;
                    Reload(std::string_view(text).substr(0, plat::GbkPrefixLength(text, static_cast<std::size_t>(maxLength))));
                }
            }
        }
        if (vk == plat::VK_RETURN && m_owner != nullptr) {
            m_owner->EnterList().Fire2(reinterpret_cast<uintptr_t>(static_cast<IControl*>(m_owner)), 0);
        }
        break;
    }
    case plat::WM_CHAR: {
        auto c = static_cast<uint8_t>(wParam);
        // Tab is never inserted as text. It searches the list from the next buffer round to the
        // one before this: with three edits, from index 2 it tries 0 and then 1. Buffers that are
        // inactive, hidden, disabled or flagged EditNoCycle are skipped, and if none fits the
        // focus stays.
        if (c == plat::VK_TAB) {
            if ((m_flags & EditKeepFocus) == 0) {
                auto& edits = G().edits;
                auto it = std::find(edits.begin(), edits.end(), this);
                if (it != edits.end()) {
                    const std::size_t self = static_cast<std::size_t>(it - edits.begin());
                    for (std::size_t step = 1; step < edits.size(); ++step) {
                        CEditBuffer* next = edits[(self + step) % edits.size()];
                        if (next->m_active != 0 && (next->m_flags & EditNoCycle) == 0 &&
                            IsShownEnabled(next->m_owner)) {
                            G().focused = next;
                            G().keyFocus = ControlOf(next);
                            break;
                        }
                    }
                }
            }
            break;
        }
        if (c >= 0x20 && c <= 0x7F) {
            // At most one of the three modes applies. A refused non-digit returns at once, so the
            // previous procedure does not see it either; codes outside this range, such as
            // backspace, skip the filter.
            const uint32_t caseFlags = m_flags & 0x7000;
            if (caseFlags == EditUpper && c >= 'a' && c <= 'z') {
                c = static_cast<uint8_t>(c - 'a' + 'A');
            } else if (caseFlags == EditLower && c >= 'A' && c <= 'Z') {
                c = static_cast<uint8_t>(c - 'A' + 'a');
            } else if (caseFlags == EditDigits && (c < '0' || c > '9')) {
                return 0;
            }
        }
        const auto len = static_cast<int32_t>(engine.m_text.size());
        // Over the limit only backspace (8) gets through. Exactly at the limit a character is
        // inserted only if a selection can make room; if not it is still passed to the previous
        // procedure.
        if (len > maxLength) {
            if (c != 8) {
                return 0;
            }
            engine.OnChar(c);
        } else if (!(len == maxLength && !engine.HasSelection() && c != 8)) {
            engine.OnChar(c);
        }
        return plat::CallWindowProc(previous, hwnd, msg, c, lParam);
    }
    // The engine has already had its chance at these above; returning 0 keeps the previous
    // procedure from handling them too.
    case plat::WM_IME_STARTCOMPOSITION:
    case plat::WM_IME_COMPOSITION:
    case plat::WM_IME_ENDCOMPOSITION:
        return 0;
    case plat::WM_LBUTTONDOWN:
        if ((m_flags & EditKeepFocus) == 0) {
            // The halves of lParam are signed, so a position left of or above the window stays
            // negative: 0xFFFB is -5, not 65531.
            const auto x = static_cast<float>(static_cast<int16_t>(lParam & 0xFFFF));
            const auto y = static_cast<float>(static_cast<int16_t>((lParam >> 16) & 0xFFFF));
            for (CEditBuffer* edit : G().edits) {
                // The control's screen rectangle: the stored one is in its own coordinates.
                if (edit->m_owner != nullptr && edit->m_owner->HitTest(x, y)) {
                    // The first edit under the pointer ends the search even if it may not take the
                    // focus. Only the buffer changes here; CCtlEdit::OnInput sets the key focus.
                    if (edit->m_active != 0 && (edit->m_flags & EditNoCycle) == 0) {
                        G().focused = edit;
                    }
                    break;
                }
            }
        }
        break;
    default:
        break;
    }
    return plat::CallWindowProc(previous, hwnd, msg, wParam, lParam);
}

void CEditBuffer::DrawRun(const std::string& shown, int32_t runStart, int32_t runEnd, int32_t y,
                          bool focused, bool blinkOn, bool caretLine) {
    if (m_owner == nullptr) {
        return;
    }
    const RECT inner{m_rect.left + 2, m_rect.top + 2, m_rect.right - 2, m_rect.bottom - 2};
    const uint32_t format = m_owner->IsSingleLine() ? uint32_t{FONT_SINGLELINE} : 0u;
    const char* base = shown.c_str();
    const RECT lineRect{inner.left, y, inner.right, y + m_charHeight};
    // Positions are byte offsets into shown, and x is measured from the start of the run, so
    // runStart must lie on a character boundary.
    const auto xOf = [&](int32_t pos) { return inner.left + TextWidth(base + runStart, pos - runStart); };
    m_owner->DrawText(m_font, base + runStart, runEnd - runStart, lineRect, format, m_textColour);

    // Clips the range to this run, so callers can pass a selection that spans lines: for a run of
    // 10 to 20, a selection of 5 to 12 paints 10 to 12. The text is drawn again because the fill
    // covers it.
    const auto paint = [&](int32_t lo, int32_t hi, uint32_t back, uint32_t fore) {
        lo = std::max(lo, runStart);
        hi = std::min(hi, runEnd);
        if (lo >= hi) {
            return;
        }
        const RECT r{xOf(lo), y, xOf(hi), y + m_charHeight};
        if (back != 0) {
            m_owner->FillRect(r, back);
        }
        m_owner->DrawText(m_font, base + lo, hi - lo, RECT{r.left, y, inner.right, y + m_charHeight}, format, fore);
    };
    const int32_t selLo = std::min(m_selStart, m_selEnd);
    const int32_t selHi = std::max(m_selStart, m_selEnd);
    if (selLo < selHi) {
        paint(selLo, selHi, focused ? kSelectColour : kSelectIdleColour, kSelectedTextColour);
    }
    const std::string& comp = m_ime.m_composition;
    // Synchronize put the composition into the text at the caret, so its bytes in shown begin
    // there.
    if (G().focused == this && !comp.empty()) {
        const int32_t at = m_ime.m_caret;
        const int32_t end = std::min<int32_t>(at + static_cast<int32_t>(comp.size()), static_cast<int32_t>(shown.size()));
        if (blinkOn) {
            paint(at, end, kSelectColour, kSelectedTextColour);
        }
    }
    const int32_t caret = m_ime.m_caret;
    if (caretLine && caret >= runStart && caret <= runEnd) {
        m_caretX = xOf(caret) - inner.left;
        if (G().focused == this) {
            const int x = inner.left + m_caretX;
            float sx = static_cast<float>(x);
            float sy = static_cast<float>(y);
            m_owner->LocalToScreen(&sx, &sy);
            const int rect[4] = {static_cast<int>(sx), static_cast<int>(sy), 1, m_charHeight};
            // The input method is told the caret's screen position only when it differs from the
            // last one sent, not on every frame.
            if (!std::equal(rect, rect + 4, m_imeRect)) {
                std::copy(rect, rect + 4, m_imeRect);
                plat::ImeSetCaretRect(m_ime.m_window, rect[0], rect[1], rect[2], rect[3]);
            }
            if (comp.empty() && blinkOn) {
                // A one-pixel bar: the font's "|" glyph comes out blank at this size.
                m_owner->FillRect(RECT{x, y, x + 1, y + m_charHeight}, m_caretColour);
            }
        }
    }
}

void CEditBuffer::RenderSingleLine(const std::string& shown, bool focused, bool blinkOn) {
    const auto len = static_cast<int32_t>(shown.size());
    const int32_t start = std::clamp(m_ime.m_scroll, 0, len);
    const int32_t width = m_rect.right - m_rect.left;
    int32_t end = start;
    // Takes whole characters from the scroll offset until the next would pass the width, so no
    // double-byte character is split.
    while (end < len) {
        const int32_t next = Next(shown, end);
        if (TextWidth(shown.c_str() + start, next - start) > width) {
            break;
        }
        end = next;
    }
    DrawRun(shown, start, end, m_rect.top + 2, focused, blinkOn, true);
}

void CEditBuffer::RenderLines(const std::string& shown, bool focused, bool blinkOn) {
    const int32_t caretIndex = CaretLine(m_ime.m_caret, nullptr);
    const int32_t caretLine = caretIndex + 1;
    if (caretLine < m_firstLine) {
        m_firstLine = caretLine;
    } else if (caretLine >= m_firstLine + m_visibleLines) {
        m_firstLine = caretLine - m_visibleLines + 1;
    }
    m_firstLine = std::max(m_firstLine, 1);
    int32_t start = 0;
    int32_t row = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const int32_t bytes = std::min<int32_t>(m_lines[i].bytes, static_cast<int32_t>(shown.size()) - start);
        const auto number = static_cast<int32_t>(i) + 1;
        if (number >= m_firstLine && row < m_visibleLines) {
            int32_t end = start + bytes;
            while (end > start && (shown[static_cast<std::size_t>(end - 1)] == '\n' ||
                                   shown[static_cast<std::size_t>(end - 1)] == '\r')) {
                --end;
            }
            // A caret at a wrap point ends one line and starts the next: it shows on its own.
            DrawRun(shown, start, end, m_rect.top + 2 + row * m_charHeight, focused, blinkOn,
                    static_cast<int32_t>(i) == caretIndex);
            ++row;
        }
        start += bytes;
    }
}

void CEditBuffer::Render() {
    // The order matters: the lines are measured on the m_text that Synchronize has just stored,
    // and the drawing uses both.
    Synchronize();
    LayoutLines();
    // One mask character stands for each byte, not each character, so the caret and selection
    // offsets also fit the masked text.
    const std::string shown =
        m_passwordChar != 0 ? std::string(m_text.size(), static_cast<char>(m_passwordChar)) : m_text;
    const bool focused = G().focused == this && G().keyFocus == ControlOf(this) && m_owner != nullptr &&
                         !m_owner->IsDisabled();
    // On in even periods: a frame time of 1200 gives 2 and shows the caret, 1700 gives 3 and hides
    // it.
    const bool blinkOn = (FrameTime() / 500) % 2 == 0;
    if (m_owner != nullptr && m_owner->IsSingleLine()) {
        RenderSingleLine(shown, focused, blinkOn);
    } else {
        RenderLines(shown, focused, blinkOn);
    }
}

// ---- the control ----

CCtlEdit::~CCtlEdit() {
    // The control owns its buffer. It is deleted here, while the control still exists, because the
    // buffer's destructor converts m_owner to compare it with the key focus.
    delete m_buffer;
    m_buffer = nullptr;
}

bool CCtlEdit::Create(const char* picture, const RECT* rect, CCtlBase* parent) {
    // SetRect comes first because the buffer's rectangle is made from Width() and Height(). That
    // rectangle starts at 0, 0: it is in the control's own coordinates.
    if (!SetRect(picture, rect)) {
        return false;
    }
    m_buffer = new CEditBuffer(this);
    m_buffer->Create(EditWindow(), RECT{0, 0, Width(), Height()}, m_flags, m_textColour, m_backColour);
    m_buffer->SetTextCaretEnd(nullptr);
    m_buffer->SetMaxLength(m_maxLength);
    m_buffer->m_caretColour = 0xFFFFFFFFu;
    G().focused = m_buffer;
    return CCtlStatic::Create(picture, rect, parent, -1);
}

bool CCtlEdit::Render(CUINode* parent) {
    if (!CCtlStatic::Render(parent)) {
        return false;
    }
    if (m_buffer != nullptr) {
        // Copied at every drawing, so a colour changed on the control shows in the next frame.
        m_buffer->m_textColour = m_textColour;
        m_buffer->Render();
    }
    return true;
}

bool CCtlEdit::OnInput(const InputEvent& record) {
    // Keys reach the buffer through EditWndProc, not through this path, and are reported as
    // unhandled here.
    if (record.type == INPUT_KEY_DOWN || record.type == INPUT_KEY_UP || record.type == INPUT_WHEEL) {
        return false;
    }
    const bool hit = HitTest(static_cast<float>(record.b & 0xFFFF), static_cast<float>(record.b >> 16));
    OnHover(record, hit);
    if (record.type != INPUT_LBUTTON_DOWN || m_buffer == nullptr) {
        return false;
    }
    if (!hit) {
        // A press elsewhere hands the buffer focus to the shared edit, or to none, and returns
        // false so that the press is not consumed. keyFocus is left as it is.
        if (G().focused == m_buffer) {
            G().focused = SharedEditBuffer();
        }
        return false;
    }
    if (!IsShown()) {
        return false;
    }
    G().focused = m_buffer;
    G().keyFocus = this;
    return true;
}

void CCtlEdit::OnFrame() {
    UpdateTip();
    if (m_buffer != nullptr) {
        // Refreshed each frame from the disabled state; EditWndProc and the Tab search both test
        // it, so a disabled edit gets no keys.
        m_buffer->m_active = IsDisabled() ? 0 : 1;
    }
}

void CCtlEdit::SetFocus() {
    G().keyFocus = this;
    G().focused = m_buffer;
}

void CCtlEdit::GetText(std::string& out) {
    out = m_buffer != nullptr ? m_buffer->GetText() : std::string();
}

std::string CCtlEdit::GetText() {
    return m_buffer != nullptr ? m_buffer->GetText() : std::string();
}

void CCtlEdit::SetText(const char* text) {
    if (m_buffer != nullptr) {
        m_buffer->SetText(text);
    }
}

void CCtlEdit::SetTextCaretEnd(const char* text) {
    if (m_buffer != nullptr) {
        m_buffer->SetTextCaretEnd(text);
    }
}

void CCtlEdit::SetLimitText(int32_t bytes) {
    // Kept in the control as well, so a limit set before Create is applied when the buffer is
    // made.
    m_maxLength = bytes;
    if (m_buffer != nullptr) {
        m_buffer->SetMaxLength(bytes);
    }
}

// ---- the window procedure ----

int64_t EditWndProc(plat::HWND hwnd, uint32_t msg, uint64_t wParam, int64_t lParam) {
    const plat::WNDPROC previous = G().previous; // a copy: the call may restore the window's
    // With a state manager present, closing is not passed on: it asks for a quit box and returns
    // 0, leaving the window open.
    if (msg == plat::WM_CLOSE) {
        if (g_pStateMgr == nullptr) {
            return plat::CallWindowProc(previous, hwnd, msg, wParam, lParam);
        }
        // A request while a quit box waits (even one not shown yet) makes no second one.
        if (g_uiInputBlocked == 0 && g_pStateMgr->quitDlg == nullptr) {
            g_pStateMgr->quitDlg = new CQuitDlg;
        }
        return 0;
    }
    CEditBuffer* focused = G().focused;
    // All the conditions must hold, so a buffer that is focused without its control having the
    // keyboard lets messages through to the previous procedure.
    if (focused != nullptr && focused->m_active != 0 && G().keyFocus != nullptr &&
        G().keyFocus == ControlOf(focused)) {
        return focused->HandleMessage(hwnd, msg, wParam, lParam, previous);
    }
    // When no edit has the keys, Tab gives the keyboard to the focused buffer's control, and later
    // keys go there. The Tab itself is still passed on.
    if (msg == plat::WM_CHAR && wParam == plat::VK_TAB && focused != nullptr) {
        G().keyFocus = ControlOf(focused);
    }
    return plat::CallWindowProc(previous, hwnd, msg, wParam, lParam);
}

} // namespace Ctl2D
