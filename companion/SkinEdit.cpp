/*
 * Draws a one-line edit and passes its input to the shared text engine. The engine holds the text,
 * caret, selection anchor and scroll as byte offsets into GBK text, and calls back here for
 * redraws, text widths and the visible width. This class adds the byte limit, the password mask
 * and the colours. Input is checked against the limit before it reaches the engine where possible,
 * and the text is trimmed afterwards for the rest.
 */
#include "companion/SkinEdit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text/Gbk.h"

namespace {

// The dialogs' template font, drawn with the face list like every family.
constexpr double kEditPoints = 9.0;

} // namespace

CSkinEdit::CSkinEdit() {
    // These callbacks capture this object's address, so the edit must stay where it was
    // constructed.
    m_engine.onChange = [this] { Invalidate(); };
    m_engine.measure = [this](const char* text, int32_t len) {
        // A negative length would turn into a huge size, so it counts as 0.
        std::string part(text, static_cast<std::size_t>(std::max(len, 0)));
        if (m_password) {
            part.assign(part.size(), '*');
        }
        return plat::canvas::TextWidth(part, Style());
    };
    // Two pixels less for the margin of one on each side that Draw leaves.
    m_engine.viewWidth = [this] { return GetRect().w - 2; };
}

plat::canvas::TextStyle CSkinEdit::Style() const {
    plat::canvas::TextStyle style;
    style.familyGbk = "SimSun";
    style.points = kEditPoints;
    style.colour = m_textColour;
    return style;
}

void CSkinEdit::SetWindowText(const std::string& gbk) {
    m_engine.Clear();
    m_engine.Insert(gbk);
    m_engine.MoveHome();
    // A distance between caret and anchor counts as a selection, so the anchor goes to the start
    // as well.
    m_engine.m_anchor = 0;
    Invalidate();
}

// Bytes that may still come in, counting the selection as free because typing replaces it. With a
// limit of 20, 18 bytes of text and 5 selected, it is 20 - (18 - 5) = 7. The floor of 0 is for
// texts set by the program beyond the limit.
int CSkinEdit::RoomFor() const {
    const int selected = std::abs(m_engine.m_caret - m_engine.m_anchor);
    return std::max(0, m_limit - (static_cast<int>(m_engine.m_text.size()) - selected));
}

void CSkinEdit::Draw(plat::canvas::ICanvas& canvas) {
    const plat::canvas::Rect& r = GetRect();
    canvas.FillRect(r, m_backColour);
    const std::string& text = m_engine.m_text;
    // Both offsets are forced into the text, with the caret not before the scroll; otherwise
    // substr could throw or get a negative length.
    const int scroll = std::clamp(m_engine.m_scroll, 0, static_cast<int>(text.size()));
    const int caret = std::clamp(m_engine.m_caret, scroll, static_cast<int>(text.size()));
    const plat::canvas::TextStyle style = Style();
    auto shownOf = [this](const std::string& part) {
        if (!m_password) {
            return part;
        }
        std::string masked;
        for (std::size_t i = 0; i < part.size();) {
            masked += '*';
            // A two-byte character shows as one star. A lead byte at the very end counts alone, so
            // the step never passes the end.
            i += plat::IsGbkLeadByte(static_cast<unsigned char>(part[i])) && i + 1 < part.size() ? 2 : 1;
        }
        return masked;
    };
    std::string visible = shownOf(text.substr(static_cast<std::size_t>(scroll)));
    // The unfinished input-method text is put only into the shown copy, not into the engine's
    // text, and is left out of a password.
    if (!m_engine.m_composition.empty() && !m_password) {
        visible.insert(static_cast<std::size_t>(caret - scroll), m_engine.m_composition);
    }
    canvas.DrawText(visible, plat::canvas::Rect{r.x + 1, r.y, r.w - 2, r.h},
                    [&] {
                        plat::canvas::TextStyle s = style;
                        s.vAlign = plat::canvas::VAlign::Centre;
                        return s;
                    }());
    // The caret stands after the shown text between scroll and caret, and is not drawn past the
    // right edge.
    if (m_focused && IsEnabled()) {
        const int x = r.x + 1 +
                      plat::canvas::TextWidth(shownOf(text.substr(static_cast<std::size_t>(scroll),
                                                                  static_cast<std::size_t>(caret - scroll))),
                                              style);
        if (x < r.x + r.w) {
            canvas.FillRect(plat::canvas::Rect{x, r.y + 1, 1, r.h - 2}, m_textColour);
        }
    }
}

void CSkinEdit::OnMouse(uint32_t msg, int, int) {
    if (msg == plat::WM_LBUTTONDOWN) {
        Invalidate();
    }
}

// Input that is refused returns early and so skips the trim and the redraw at the end.
void CSkinEdit::OnKeyboard(uint32_t msg, uint64_t wParam, int64_t lParam) {
    switch (msg) {
    case plat::WM_KEYDOWN: {
        const bool ctrl = (lParam & plat::KEYMOD_CTRL) != 0;
        // A password never leaves through the clipboard.
        if (m_password && ctrl && (wParam == 'C' || wParam == 'X')) {
            return;
        }
        m_engine.OnKeyDown(static_cast<uint32_t>(wParam), (lParam & plat::KEYMOD_SHIFT) != 0, ctrl);
        break;
    }
    case plat::WM_CHAR: {
        const auto c = static_cast<uint8_t>(wParam);
        // Codes below 32, such as Backspace, pass even when the edit is full.
        if (c >= 32 && RoomFor() < 1) {
            return;
        }
        m_engine.OnChar(c);
        break;
    }
    case plat::WM_IME_COMPOSITION:
        if ((lParam & plat::GCS_RESULTSTR) != 0) {
            // As much of the result as fits, in whole characters.
            std::string result = plat::ImeResultString(GetParent()->GetSafeHwnd(), wParam);
            // With 5 bytes of room, three two-byte characters are cut to two.
            result.resize(plat::GbkPrefixLength(result, static_cast<std::size_t>(RoomFor())));
            if (!result.empty()) {
                m_engine.Insert(result);
            }
            if (m_engine.onChange) {
                m_engine.onChange();
            }
        }
        // Only the composition flag is passed on, because the finished result has been inserted
        // above.
        if ((lParam & plat::GCS_COMPSTR) != 0) {
            m_engine.OnImeMessage(GetParent()->GetSafeHwnd(), msg, wParam, plat::GCS_COMPSTR, m_limit, false);
        }
        break;
    case plat::WM_IME_STARTCOMPOSITION:
    case plat::WM_IME_ENDCOMPOSITION:
        m_engine.OnImeMessage(GetParent()->GetSafeHwnd(), msg, wParam, lParam, m_limit, false);
        break;
    default:
        return;
    }
    // A paste may bring more than the limit: kept to whole characters.
    if (static_cast<int>(m_engine.m_text.size()) > m_limit) {
        m_engine.m_text.resize(plat::GbkPrefixLength(m_engine.m_text, static_cast<std::size_t>(m_limit)));
        // Caret, anchor and scroll may point into the part cut off, so they are drawn back to the
        // new end.
        const int len = static_cast<int>(m_engine.m_text.size());
        m_engine.m_caret = std::min(m_engine.m_caret, len);
        m_engine.m_anchor = std::min(m_engine.m_anchor, len);
        m_engine.m_scroll = std::min(m_engine.m_scroll, len);
    }
    Invalidate();
}
