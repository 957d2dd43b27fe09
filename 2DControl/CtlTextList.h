// The chat-style list: a column of text lines growing at the bottom. Long texts wrap at
// the column width (between words, between double-byte characters, never inside one),
// chat expressions show as small animations inside a line, flagged lines cycle through
// rainbow colours, and the view scrolls by pixels, following the newest line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/CtlStatic.h"

struct CExpressionHit;

namespace plat {
struct XmlNode;
}

namespace Ctl2D {

class CCtlScrollBarV;

class CCtlTextList : public CCtlStatic {
public:
    static constexpr int32_t kExpressionSize = 24;
    // Bytes of text one line holds at most.
    static constexpr std::size_t kMaxLineBytes = 249;
    static constexpr uint32_t kRainbowCycle = 1530;
    // AddLine flags.
    static constexpr uint32_t kLineExpressions = 1; // expression codes show as animations
    static constexpr uint32_t kLineRainbow = 2;     // every row drawn in rainbow colours

    struct Column {
        int32_t width = 0;
        uint32_t colour = 0xFF000000u;
        uint32_t font = 0;
    };

    struct Row {
        Row() = default;
        Row(Row&&) = default;
        Row& operator=(Row&&) = default;
        Row(const Row&) = delete;
        Row& operator=(const Row&) = delete;

        std::string text;
        uint32_t font = 0;
        uint32_t colour = 0xFF000000u;
        uint8_t flag = 0; // set: drawn in rainbow colours
        bool selected = false;
        int32_t data = 0;
        std::string sender; // the chat line's sender, at most 16 bytes
        std::vector<CExpressionHit*> hits; // positions within text; owned
        int32_t height = 16;
    };

    CCtlTextList();
    ~CCtlTextList() override;

    // Places the list; the element's "ScrollBar" and "Columns" children make its bar and
    // columns (a bar without pictures when there is no "ScrollBar"). The item rectangle is
    // the whole control less the bar's width on the right.
    bool Create(const char* picture, const RECT* rect, CCtlBase* parent,
                const plat::XmlNode* element);
    // Reads a "Columns" element; raises the layout error path on bad attributes.
    void DefineColumn(const plat::XmlNode& element);
    // False when the columns are already defined.
    bool DefineColumns(int32_t count);
    bool SetColumnWidth(int32_t column, int32_t width);
    void SetColumnColour(int32_t column, uint32_t colour);

    // Adds the text as one or more lines and follows the newest line from the next frame
    // on; answers the index of the first row added (-1 for a null text).
    int32_t AddLine(const char* text, uint32_t font);
    // A chat line in the list's font: every row it takes gets the colour; the flags
    // (kLine*) say whether expressions show, whatever the list's switch, and whether the
    // rows are rainbow rows. The first row added, or -1 for a null text.
    int32_t AddLine(const char* text, uint32_t colour, uint32_t flags);
    void UpdateScrollRange();
    void ScrollToOffset(int32_t offset);
    // The row under the control-local y; the row count below the last row.
    int32_t RowAtY(int32_t y) const;

    bool DeleteItem(int32_t row);
    void DeleteAllItems();
    int32_t GetItemCount() const { return static_cast<int32_t>(m_rows.size()); }
    bool SetItemData(int32_t row, int32_t data);
    bool GetItemData(int32_t row, int32_t* out) const;
    bool SetRowSender(int32_t row, const char* sender);
    void SetCellColor(int32_t row, int32_t column, uint32_t colour);
    void SetCellFlag(int32_t row, int32_t column, uint8_t flag);
    uint8_t GetCellFlag(int32_t row, int32_t column) const;
    void SetCellFontHandle(int32_t, int32_t, uint32_t) {} // lines keep the font they got
    const Row* GetRow(int32_t row) const;
    int32_t GetSelectedRow() const;

    int32_t GetTopOffset() const { return m_topOffset; }
    int32_t GetTotalHeight() const;
    // The colour of rainbow lines at frame time t (ms).
    static uint32_t RainbowColour(uint32_t t);

    CCtlScrollBarV* GetScrollBar() const { return m_scrollBar; }

    int32_t GetType() override { return CTL_LIST; }
    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;
    bool Render(CUINode* parent) override;

    // Event lists, fired with (the list's IControl, row) or (the list, new top offset).
    CDelegateList m_pressed;
    CDelegateList m_rightPressed;
    CDelegateList m_scrolled;

    std::vector<Column> m_columns;
    int32_t m_lineHeight = 16;
    int32_t m_visibleHeight = 0;
    RECT m_itemRect{0, 0, 0, 0};
    bool m_emoticons = false;
    bool m_multiSelect = false;
    uint32_t m_font = 0;
    // Width of the bar at the right edge (the layout's "scrollwidth").
    int32_t m_barWidth = 16;

private:
    bool CreateScrollBar(const plat::XmlNode* element);
    // The bar reported a new position (pixels from the top of the first row).
    void OnBarChanged(uintptr_t bar, uintptr_t position);
    static void ReleaseHits(std::vector<CExpressionHit*>& hits);
    int32_t MeasureWidth(uint32_t font, const char* text, int32_t length) const;
    int32_t AppendRow(std::string text, std::vector<CExpressionHit*> hits, uint32_t font);
    int32_t AddWrapped(const char* text, uint32_t font, bool expressions);

    CCtlScrollBarV* m_scrollBar = nullptr; // a child: the tree owns it
    std::vector<Row> m_rows;
    int32_t m_topOffset = 0;
    bool m_holdsRightCapture = false;
};

} // namespace Ctl2D
