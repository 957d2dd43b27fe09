/*
 * Holds the rows, columns and selection of a list and draws them on the parent's canvas. A mouse
 * press is turned into a row by RowAt, and Press then applies the selection rules through
 * SetItemState, which stores the bits, asks for a repaint and calls onItemChanged. Code outside
 * the list changes states by the same route, and InPress tells the callback which of the two it
 * was. Drawing is not free of side effects, as DrawRow also updates the record of rows drawn as
 * selected.
 */
#include "companion/OwnerDrawList.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "companion/DataPack.h"

namespace {

constexpr uint32_t kSelectedFill = 0xFFFF00C6u; // RGB(255, 0, 198)
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kHighlightText = 0xFF00FFFFu; // RGB(0, 255, 255)
// Twice a blank of the list's 9-point font.
constexpr int kListTextOffset = 12;
// Where a fitted text stops getting smaller.
constexpr double kSmallestFitPoints = 6.0;

// A text wider than its space ends in an ellipsis, which also covers a fitted text that is still
// too wide at the smallest size.
plat::canvas::TextStyle RowText(uint32_t colour) {
    plat::canvas::TextStyle style;
    style.points = 9.0;
    style.colour = colour;
    style.vAlign = plat::canvas::VAlign::Centre;
    style.ellipsis = true;
    return style;
}

// The style made smaller, half a point at a time, until the text is no wider than width.
plat::canvas::TextStyle FittedStyle(const std::string& gbk, int width,
                                    plat::canvas::TextStyle style) {
    // From 9 points this takes at most six steps: 8.5, 8, 7.5, 7, 6.5 and 6.
    while (style.points > kSmallestFitPoints && plat::canvas::TextWidth(gbk, style) > width) {
        style.points -= 0.5;
    }
    return style;
}

} // namespace

void COwnerDrawList::InsertColumn(int index, const char* headingGbk, int width) {
    (void)headingGbk; // the list shows no header
    // An index out of range goes to the nearer end, and a negative width becomes 0.
    index = std::clamp(index, 0, GetColumnCount());
    m_columns.insert(m_columns.begin() + index, Column{std::max(0, width), false});
}

void COwnerDrawList::SetColumnFit(int column, bool fit) {
    if (column >= 0 && column < GetColumnCount()) {
        m_columns[static_cast<std::size_t>(column)].fit = fit;
        Invalidate();
    }
}

int COwnerDrawList::InsertItem(int index, const char* textGbk) {
    index = std::clamp(index, 0, GetItemCount());
    Row row;
    // At least one text, even before any column exists, because texts[0] is written next.
    row.texts.assign(std::max<std::size_t>(1, m_columns.size()), std::string());
    row.texts[0] = textGbk != nullptr ? textGbk : "";
    m_rows.insert(m_rows.begin() + index, std::move(row));
    Invalidate();
    return index;
}

void COwnerDrawList::SetItemText(int row, int column, const char* textGbk) {
    if (row < 0 || row >= GetItemCount() || column < 0) {
        return;
    }
    std::vector<std::string>& texts = m_rows[static_cast<std::size_t>(row)].texts;
    // A row can have fewer texts than the list has columns, for instance when a column was added
    // later, so it grows on demand. GetItemText reads a text not yet there as empty.
    if (static_cast<std::size_t>(column) >= texts.size()) {
        texts.resize(static_cast<std::size_t>(column) + 1);
    }
    texts[static_cast<std::size_t>(column)] = textGbk != nullptr ? textGbk : "";
    Invalidate();
}

std::string COwnerDrawList::GetItemText(int row, int column) const {
    if (row < 0 || row >= GetItemCount() || column < 0) {
        return {};
    }
    const std::vector<std::string>& texts = m_rows[static_cast<std::size_t>(row)].texts;
    return static_cast<std::size_t>(column) < texts.size() ? texts[static_cast<std::size_t>(column)]
                                                           : std::string();
}

void COwnerDrawList::DeleteAllItems() {
    m_rows.clear();
    Invalidate();
}

uint32_t COwnerDrawList::GetItemState(int row) const {
    return row >= 0 && row < GetItemCount() ? m_rows[static_cast<std::size_t>(row)].state : 0;
}

void COwnerDrawList::SetItemState(int row, uint32_t state, uint32_t mask) {
    if (row < 0 || row >= GetItemCount()) {
        return;
    }
    Row& r = m_rows[static_cast<std::size_t>(row)];
    const uint32_t old = r.state;
    // Bits outside the mask keep their old value: with old 0x1, state 0x2 and mask 0x2 the result
    // is 0x3.
    const uint32_t now = (old & ~mask) | (state & mask);
    // Without a real change there is neither a repaint nor a callback, so Press can run over the
    // whole list and report just the rows that change.
    if (now == old) {
        return;
    }
    r.state = now;
    Invalidate();
    // Called last, with the new state already stored. The row reference is not used afterwards, so
    // a callback that adds or deletes rows does not leave it dangling here.
    if (onItemChanged) {
        onItemChanged(row, old, now);
    }
}

void COwnerDrawList::SetCheckImage(const char* path) {
    m_check = LoadPackImage(path);
}

void COwnerDrawList::SetCheckedImage(const char* path) {
    m_checked = LoadPackImage(path);
}

void COwnerDrawList::SetBkImageFile(const char* path) {
    // The old picture goes first, so a null or empty path simply removes the background.
    m_background.reset();
    if (path == nullptr || path[0] == '\0') {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    m_background = plat::canvas::DecodeImage(bytes.data(), bytes.size());
}

void COwnerDrawList::SetHighlightItem(int row) {
    // The row is not checked against the list: -1, or a number beyond the end, highlights nothing.
    if (row != m_highlight) {
        m_highlight = row;
        Invalidate();
    }
}

int COwnerDrawList::RowAt(int y) const {
    // Needs its own test, since division rounds towards zero: y = 1 would give (1 - 2) / 14 = 0
    // and hit the first row.
    if (y < kTopMargin) {
        return -1;
    }
    // With a margin of 2 and rows of 14, y = 30 gives 28 / 14 = row 2. Below the last row the
    // result is -1.
    const int row = (y - kTopMargin) / kRowHeight;
    return row < GetItemCount() ? row : -1;
}

void COwnerDrawList::OnMouse(uint32_t msg, int x, int y) {
    (void)x;
    if (msg != plat::WM_LBUTTONDOWN && msg != plat::WM_LBUTTONDBLCLK) {
        return;
    }
    m_ctrl = GetParent() != nullptr && (GetParent()->MouseKeys() & plat::MK_CONTROL) != 0;
    // Raised just around Press, so that InPress and CtrlHeld answer correctly inside the
    // onItemChanged calls it causes.
    m_inPress = true;
    Press(RowAt(y));
    m_inPress = false;
}

void COwnerDrawList::Press(int hit) {
    if (m_ctrl) {
        if (hit < 0) {
            return;
        }
        for (int r = 0; r < GetItemCount(); ++r) {
            if (r != hit) {
                // With Ctrl the other rows lose the focus but keep their selection.
                SetItemState(r, 0, LVIS_FOCUSED);
            }
        }
        const bool selected = (GetItemState(hit) & LVIS_SELECTED) != 0;
        // Toggles the selection of the clicked row and gives it the focus either way.
        SetItemState(hit, (selected ? 0u : uint32_t{LVIS_SELECTED}) | LVIS_FOCUSED,
                     LVIS_SELECTED | LVIS_FOCUSED);
        return;
    }
    // A plain click: the others lose selection and focus first, as the list does.
    for (int r = 0; r < GetItemCount(); ++r) {
        // A click below the rows has hit = -1, which equals no row, so the whole selection is
        // cleared.
        if (r != hit) {
            SetItemState(r, 0, LVIS_SELECTED | LVIS_FOCUSED);
        }
    }
    if (hit >= 0) {
        SetItemState(hit, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

void COwnerDrawList::Draw(plat::canvas::ICanvas& canvas) {
    const plat::canvas::Rect& area = GetRect();
    // An empty picture must be kept out: with a width or height of 0 the tiling loops below would
    // never advance.
    if (m_background != nullptr && m_background->Width() > 0 && m_background->Height() > 0) {
        const int bw = m_background->Width(), bh = m_background->Height();
        for (int y = 0; y < area.h; y += bh) {
            for (int x = 0; x < area.w; x += bw) {
                // Tiles at the right and bottom edges are cut to the list's area.
                const int w = std::min(bw, area.w - x), h = std::min(bh, area.h - y);
                canvas.DrawImage(m_background.get(), {area.x + x, area.y + y, w, h}, {0, 0, w, h});
            }
        }
    }
    for (int row = 0; row < GetItemCount(); ++row) {
        DrawRow(canvas, row);
    }
}

void COwnerDrawList::DrawRow(plat::canvas::ICanvas& canvas, int row) {
    const plat::canvas::Rect& area = GetRect();
    const int top = kTopMargin + row * kRowHeight;
    // Rows below the list's bottom are not drawn: it does not scroll.
    if (top >= area.h) {
        return;
    }
    const bool selected = (GetItemState(row) & LVIS_SELECTED) != 0;
    int right = area.w;
    if (m_check != nullptr) {
        right -= m_check->Width();
    }
    uint32_t colour = kWhite;
    const auto listed = std::find(m_selectedRows.begin(), m_selectedRows.end(), row);
    // Selection wins over the highlight: a selected row keeps white text on its fill even when it
    // is the highlight row.
    if (selected) {
        canvas.FillRect({area.x, area.y + top, right, kRowHeight}, kSelectedFill);
        if (listed == m_selectedRows.end()) {
            m_selectedRows.push_back(row);
        }
    } else {
        if (row == m_highlight) {
            colour = kHighlightText;
        }
        if (listed != m_selectedRows.end()) {
            m_selectedRows.erase(listed);
        }
    }
    const plat::canvas::TextStyle style = RowText(colour);
    int x = 0;
    for (int column = 0; column < GetColumnCount(); ++column) {
        const Column& c = m_columns[static_cast<std::size_t>(column)];
        // The first column and fitted columns start 6 pixels in, the others 12.
        const int inset = column == 0 || c.fit ? kListTextOffset / 2 : kListTextOffset;
        // Limited by the column and by the space left before the check picture. In a first column
        // 100 wide with right at 80, the text gets min(94, 74) = 74.
        const int w = std::min(c.width - inset, right - x - inset);
        if (w > 0) {
            const std::string text = GetItemText(row, column);
            canvas.DrawText(text, {area.x + x + inset, area.y + top, w, kRowHeight},
                            c.fit ? FittedStyle(text, w, style) : style);
        }
        x += c.width;
    }
    const plat::canvas::Image* mark = selected && m_checked != nullptr ? m_checked.get() : m_check.get();
    if (mark != nullptr) {
        const int w = m_check != nullptr ? m_check->Width() : mark->Width();
        // The check picture is one tall strip behind the whole list, and each row shows its own
        // slice: row 3 takes the 14 lines from 42 on.
        canvas.DrawImage(mark, {area.x + right, area.y + top, w, kRowHeight},
                         {0, top - kTopMargin, w, kRowHeight});
    }
}
