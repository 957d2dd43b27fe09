// The list control base (rows of cells in an item rectangle, a selection, a top row that
// scrolls through a vertical bar, four event lists) and the report list built on it:
// defined columns, a row height, a highlight behind selected rows, hover selection and
// double clicks.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlStatic.h"

struct CExpressionHit;

namespace plat {
struct XmlNode;
}

namespace Ctl2D {

class CCtlLabel;
class CCtlScrollBarV;

struct ListCell {
    ListCell();
    ~ListCell();
    ListCell(const ListCell&) = delete;
    ListCell& operator=(const ListCell&) = delete;

    bool hasText = false;
    std::string text;
    uint32_t font = 0;
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t picture = 0; // borrowed from the picture manager
    CCtlLabel* animation = nullptr;
    uint8_t flag = 0;
};

struct ListRow {
    explicit ListRow(uint32_t cellCount);
    ~ListRow();
    ListRow(const ListRow&) = delete;
    ListRow& operator=(const ListRow&) = delete;

    int32_t cellCount = 0;
    int32_t itemData = 0;
    bool selected = false;
    std::vector<CExpressionHit*> emoticons; // owned; the text list's
    std::vector<std::unique_ptr<ListCell>> cells;
};

struct ListColumn {
    uint32_t font = 0;
    uint32_t colour = 0xFF000000u;
    uint32_t width = 0;
};

class CCtlListCtrl : public CCtlStatic {
public:
    CCtlListCtrl() = default;
    ~CCtlListCtrl() override;

    virtual int32_t RowAt(int32_t x, int32_t y) = 0;
    virtual void ScrollTo(int32_t row) { SetTopRow(row); }

    int32_t GetType() override { return CTL_LIST; }
    bool OnInput(const InputEvent&) override { return true; }
    void OnFrame() override { UpdateTip(); }

    void SetTopRow(int32_t row) { m_topRow = row; }
    int32_t RowCount() const { return static_cast<int32_t>(m_rows.size()); }
    // The row at the index, or null.
    ListRow* Row(int32_t index) const;
    ListCell* Cell(int32_t row, int32_t column) const;
    CCtlScrollBarV* GetScrollBar() const { return m_scrollBar; }
    // The event lists: pressed, right-pressed, double-clicked, scrolled; each fired with
    // (list, row or top row).
    CDelegateList m_pressed;
    CDelegateList m_rightPressed;
    CDelegateList m_doubleClicked;
    CDelegateList m_scrolled;

    std::list<std::unique_ptr<ListRow>> m_rows;
    int32_t m_topRow = 0;
    uint32_t m_columnCount = 1;
    bool m_multiSelect = false;
    RECT m_itemRect{};
    std::vector<ListColumn> m_columns; // empty until defined
    CCtlScrollBarV* m_scrollBar = nullptr;

protected:
    uintptr_t Self() { return reinterpret_cast<uintptr_t>(static_cast<IControl*>(this)); }
    // The list's own "ScrollBar" child: a vertical bar right of the item rectangle.
    bool CreateScrollBar(const plat::XmlNode& element);
    void DeleteRow(ListRow* row);
};

class CCtlReportList : public CCtlListCtrl {
public:
    CCtlReportList() = default;
    ~CCtlReportList() override = default;

    int32_t RowAt(int32_t x, int32_t y) override;
    void ScrollTo(int32_t row) override { ScrollToRow(row); }
    virtual int32_t GetTopRow() { return m_topRow; }
    virtual void SetCellFontHandle(int32_t row, int32_t column, uint32_t font);
    virtual void SetCellAnimation(int32_t row, int32_t column, const char* name);

    bool Create(const char* picture, const RECT* rect, CCtlBase* parent,
                const plat::XmlNode* element);
    bool OnInput(const InputEvent& record) override;
    // A list left scrolled past its rows (rows deleted, or refilled with fewer) comes back to
    // its last full page, and its bar with it.
    void OnFrame() override;
    bool Render(CUINode* parent) override;

    int32_t AddItem(const char* text);
    int32_t AddItemStyled(const char* text);
    // A styled row (AddItemStyled), selected as SelectItem does when select is set; -1 for
    // a null text or a list without columns, which has no style to give it.
    int32_t AddItem(const char* text, bool select);
    int32_t InsertItem(int32_t row, const char* text);
    int32_t InsertItemDefault(int32_t row, const char* text);
    bool DeleteItem(int32_t row);
    void DeleteAllItems();
    int32_t FindItem(const char* text) const;
    bool SetItemData(int32_t row, int32_t data);
    bool GetItemData(int32_t row, int32_t* out) const;

    void SetCell(int32_t row, int32_t column, const char* text, uint32_t font, uint32_t colour);
    void SetItemText(int32_t row, int32_t column, const char* text, uint32_t font,
                     uint32_t colour);
    void SetCellValue(int32_t row, int32_t column, uint32_t picture);
    void SetCellColor(int32_t row, int32_t column, uint32_t colour);
    void SetCellTextColour(int32_t row, int32_t column, uint32_t colour) {
        SetCellColor(row, column, colour);
    }
    uint32_t GetCellColor(int32_t row, int32_t column) const;
    void SetCellFont(int32_t row, int32_t column, uint32_t font) {
        SetCellFontHandle(row, column, font);
    }
    // 0 for a missing cell.
    uint32_t GetCellFont(int32_t row, int32_t column) const;
    void SetCellFlag(int32_t row, int32_t column, uint8_t flag);
    uint8_t GetCellFlag(int32_t row, int32_t column) const;
    void SetCellBold(int32_t row, int32_t column, bool bold);
    bool GetCellText(int32_t row, int32_t column, std::string& out) const;

    // Selects the row (toggles it in a multi-select list) and scrolls to it; fires no
    // event, so code that selects is not called back as if the player had pressed.
    void SelectItem(int32_t row);
    void ClearSelection();
    int32_t GetSelectedItem() const;
    bool GetNextSelectedItem(int32_t* row) const;
    int32_t GetSelectedCount() const;

    void ScrollToRow(int32_t row);
    void UpdateScrollRange();
    void SetItemRect(const RECT& rect);
    void SetRowHeight(uint32_t height);
    void SetHighlightPicture(const char* name);

    bool DefineColumns(uint32_t count);
    bool SetColumnWidth(int32_t column, uint32_t width);
    void DefineColumn(const plat::XmlNode& columns);

    bool m_hoverSelect = false;
    bool m_hasHighlight = false;
    uint32_t m_highlight = 0;
    uint32_t m_rowHeight = 16;
    uint32_t m_visibleRows = 0;
    uint32_t m_textFormat = 1;
    bool m_doubleClick = true;
    int32_t m_fontHeight = 12;
    int32_t m_fontWeight = 400;
    bool m_fontItalic = false;

protected:
    // Selects as a press does: toggles in a multi-select list, else selects only this row.
    void PressSelect(ListRow* row);
    void OnBarChanged(uintptr_t bar, uintptr_t position);
};

} // namespace Ctl2D
