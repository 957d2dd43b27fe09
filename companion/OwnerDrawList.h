// A report list drawn on its dialog: rows of column texts without a header or scrolling,
// selection by click (Ctrl adds), a highlight row, and at each row's right end a slice of
// the check picture (the checked one for selected rows). The rows it last drew as
// selected are kept, each once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "companion/SkinDialog.h"

class COwnerDrawList : public CSkinControl {
public:
    enum : uint32_t { LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2 };
    static constexpr int kRowHeight = 14;
    static constexpr int kTopMargin = 2;

    void InsertColumn(int index, const char* headingGbk, int width);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    // The column's texts show whole: one that the list's font would cut is drawn smaller,
    // half a point at a time, and half the text offset from the column's edge.
    void SetColumnFit(int column, bool fit);
    // The row at index (clamped to the end) with its first column's text; its index.
    int InsertItem(int index, const char* textGbk);
    void SetItemText(int row, int column, const char* textGbk);
    std::string GetItemText(int row, int column) const;
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    uint32_t GetItemState(int row) const;
    // Changes the masked bits; every change is told to onItemChanged.
    void SetItemState(int row, uint32_t state, uint32_t mask);

    void SetCheckImage(const char* path);
    void SetCheckedImage(const char* path);
    // A picture file on disk tiled behind the rows.
    void SetBkImageFile(const char* path);
    void SetHighlightItem(int row);
    int GetHighlightItem() const { return m_highlight; }
    // The rows drawn as selected at the last draw, each once.
    const std::vector<int>& DrawnSelection() const { return m_selectedRows; }
    // While a press on the list is handled: it comes from the user, and whether Ctrl is
    // held. Changes the dialog makes come outside a press.
    bool InPress() const { return m_inPress; }
    bool CtrlHeld() const { return m_inPress && m_ctrl; }
    int RowAt(int y) const;

    // (row, old state, new state)
    std::function<void(int, uint32_t, uint32_t)> onItemChanged;

    void Draw(plat::canvas::ICanvas& canvas) override;
    void OnMouse(uint32_t msg, int x, int y) override;

private:
    struct Row {
        std::vector<std::string> texts;
        uint32_t state = 0;
    };
    struct Column {
        int width = 0;
        bool fit = false;
    };
    void DrawRow(plat::canvas::ICanvas& canvas, int row);
    void Press(int hit);

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    std::vector<int> m_selectedRows;
    std::unique_ptr<plat::canvas::Image> m_check;
    std::unique_ptr<plat::canvas::Image> m_checked;
    std::unique_ptr<plat::canvas::Image> m_background;
    int m_highlight = -1;
    bool m_ctrl = false;
    bool m_inPress = false;
};
