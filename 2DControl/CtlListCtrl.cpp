/*
 * Keeps a list as rows of cells and draws the part of it that fits an item rectangle. Create reads
 * the layout element, defining columns and a vertical bar. Rows added afterwards get one cell per
 * column, and input and code change their selection. The top row is the state that scrolling
 * shares: the bar reports a move to OnBarChanged, which stores it, and Render starts from it.
 * RowAt uses the same value to turn a point into a row. The item rectangle must be set before
 * Create, because the bar is placed beside it and its page comes from the visible rows.
 */
#include "2DControl/CtlListCtrl.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "data/ChatExpressions.h"
#include "ZorUIMgr.h"
#include "platform/xml/Xml.h"
#include "system/File.h"
#include "system/FontMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

namespace Ctl2D {

namespace {

constexpr const char* kListCtrlSource = ".\\2DControl\\CtlListCtrl";
constexpr const char* kReportListDefineColumn = "Ctl2D::CCtlReportList::DefineColumn";

// Accepts plain decimal digits only, so signs, spaces and an empty text fail. Ten digits cannot
// overflow the 64-bit parse, which leaves the range check to decide: 4294967295 passes and
// 4294967296 fails. On failure out keeps its old value.
bool ParseUnsigned(const std::string& text, uint32_t& out) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (v > 0xFFFFFFFFull) {
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

// Leaves out untouched for an unknown spelling, so a caller may pass a member directly, as
// DefineColumn does with the italic setting.
bool ParseBool(const std::string& text, bool& out) {
    if (text == "true" || text == "TRUE" || text == "True" || text == "1") {
        out = true;
        return true;
    }
    if (text == "false" || text == "FALSE" || text == "False" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

// Returns handle 0 when there is no font manager.
uint32_t Font(const char* face, int32_t height, int32_t weight, bool italic) {
    uint32_t handle = 0;
    if (g_pFontMgr != nullptr) {
        g_pFontMgr->GetFont(&handle, face, 0, height, weight, italic);
    }
    return handle;
}

} // namespace

// A cell gets a default font at once, so plain AddItem and InsertItem rows have one without any
// column style.
ListCell::ListCell() : font(Font("SimSun", 12, 0, false)) {}

// The cell owns its animation label, which is why the type cannot be copied: two copies would
// delete the same label.
ListCell::~ListCell() {
    delete animation;
}

// The row fixes its cell count here, and a later change to the list's column count does not resize
// it. AddItem and FindItem take the front cell without a check, so the count must be at least 1.
ListRow::ListRow(uint32_t count) : cellCount(static_cast<int32_t>(count)) {
    cells.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        cells.push_back(std::make_unique<ListCell>());
    }
}

ListRow::~ListRow() {
    for (CExpressionHit* hit : emoticons) {
        hit->ReleaseAnim();
        delete hit;
    }
}

CCtlListCtrl::~CCtlListCtrl() = default;

// The rows are a linked list, so this walks from the front and costs more the higher the index.
// Pointers to rows stay valid while other rows are inserted or deleted.
ListRow* CCtlListCtrl::Row(int32_t index) const {
    if (index < 0 || index >= RowCount()) {
        return nullptr;
    }
    auto it = m_rows.begin();
    std::advance(it, index);
    return it->get();
}

// Checks the column against the row's own count rather than the list's, since a row made before
// the columns were defined holds fewer cells.
ListCell* CCtlListCtrl::Cell(int32_t row, int32_t column) const {
    ListRow* r = Row(row);
    if (r == nullptr || column < 0 || column >= r->cellCount) {
        return nullptr;
    }
    return r->cells[static_cast<std::size_t>(column)].get();
}

// Finds the row by address and destroys it, so the caller's pointer is dead afterwards.
void CCtlListCtrl::DeleteRow(ListRow* row) {
    m_rows.remove_if([row](const std::unique_ptr<ListRow>& r) { return r.get() == row; });
}

bool CCtlListCtrl::CreateScrollBar(const plat::XmlNode& element) {
    if (m_scrollBar != nullptr) {
        return false; // one bar per list
    }
    const std::string* background = element.Attribute("background");
    // Only the presence of need2bt counts; its value is not read.
    const bool overWhole = element.Attribute("need2bt") != nullptr;
    // The bar starts one pixel right of the item rectangle and ends one past the list's width
    // measured from the item's left edge. With left 10, right 200 and a width of 220 it spans 201
    // to 231. The sums are done in 64 bits so that extreme layout values are refused instead of
    // overflowing.
    const int64_t left = int64_t{m_itemRect.right} + 1;
    const int64_t right = int64_t{m_itemRect.left} + Width() + 1;
    if (left > INT32_MAX || right > INT32_MAX || right - left > INT32_MAX) {
        return false;
    }
    const RECT rect{static_cast<int32_t>(left), m_itemRect.top, static_cast<int32_t>(right),
                    m_itemRect.bottom};
    auto bar = std::make_unique<CCtlScrollBarV>();
    if (!bar->Create(background != nullptr ? background->c_str() : nullptr, &rect, this, &element,
                     !overWhole)) {
        // The unfinished bar is destroyed here and the member stays null, so the list carries on
        // as one without a bar.
        return false;
    }
    m_scrollBar = bar.release();
    return true;
}

// ---- report list: rows ----

int32_t CCtlReportList::AddItem(const char* text) {
    if (text == nullptr) {
        return -1;
    }
    // The row takes the current column count, but only its first cell gets text. The scroll range
    // is not touched, so a caller adding rows this way has to call UpdateScrollRange itself.
    auto row = std::make_unique<ListRow>(m_columnCount);
    ListCell& cell = *row->cells.front();
    cell.hasText = true;
    cell.text = text;
    m_rows.push_back(std::move(row));
    return RowCount() - 1;
}

// Copies font and colour from column 0 into the first cell; a later change to the column does not
// reach the row. Without columns the cell keeps its defaults.
int32_t CCtlReportList::AddItemStyled(const char* text) {
    const int32_t index = AddItem(text);
    if (index >= 0 && !m_columns.empty()) {
        ListCell* cell = Cell(index, 0);
        cell->font = m_columns[0].font;
        cell->colour = m_columns[0].colour;
        cell->picture = 0;
    }
    UpdateScrollRange();
    return index;
}

int32_t CCtlReportList::AddItem(const char* text, bool select) {
    if (text == nullptr || m_columns.empty()) {
        return -1;
    }
    const int32_t index = AddItemStyled(text);
    // Selecting comes after the range update, so the bar already covers the new row when
    // SelectItem scrolls to it.
    if (select) {
        SelectItem(index);
    }
    return index;
}

// An index outside the rows appends instead, and the return value is where the row really went:
// inserting at 7 into a list of 3 returns 3. Like AddItem, it leaves the scroll range alone.
int32_t CCtlReportList::InsertItem(int32_t row, const char* text) {
    if (text == nullptr) {
        return -1;
    }
    if (row < 0 || row >= RowCount()) {
        return AddItem(text);
    }
    auto made = std::make_unique<ListRow>(m_columnCount);
    made->cells.front()->hasText = true;
    made->cells.front()->text = text;
    auto it = m_rows.begin();
    std::advance(it, row);
    m_rows.insert(it, std::move(made));
    return row;
}

int32_t CCtlReportList::InsertItemDefault(int32_t row, const char* text) {
    const int32_t index = InsertItem(row, text);
    // Styles the row at the returned index, not the requested one, because the two differ when the
    // row was appended.
    ListCell* cell = index >= 0 ? Cell(index, 0) : nullptr;
    if (cell == nullptr) {
        return -1;
    }
    if (!m_columns.empty()) {
        cell->font = m_columns[0].font;
        cell->colour = m_columns[0].colour;
    }
    cell->picture = 0;
    UpdateScrollRange();
    return index;
}

// Leaves the top row and the bar's range as they are. OnFrame pulls the top row back if needed,
// while the range changes only through UpdateScrollRange.
bool CCtlReportList::DeleteItem(int32_t row) {
    ListRow* r = Row(row);
    if (r == nullptr) {
        return false;
    }
    DeleteRow(r);
    return true;
}

void CCtlReportList::DeleteAllItems() {
    m_rows.clear();
}

// Compares the whole text of the first cell, case included, and returns the first of several equal
// rows. A cell without text does not match even an empty string.
int32_t CCtlReportList::FindItem(const char* text) const {
    if (text == nullptr) {
        return -1;
    }
    int32_t index = 0;
    for (const auto& row : m_rows) {
        const ListCell& cell = *row->cells.front();
        if (cell.hasText && cell.text == text) {
            return index;
        }
        ++index;
    }
    return -1;
}

bool CCtlReportList::SetItemData(int32_t row, int32_t data) {
    ListRow* r = Row(row);
    if (r == nullptr) {
        return false;
    }
    r->itemData = data;
    return true;
}

// On failure out is not written.
bool CCtlReportList::GetItemData(int32_t row, int32_t* out) const {
    ListRow* r = Row(row);
    if (r == nullptr || out == nullptr) {
        return false;
    }
    *out = r->itemData;
    return true;
}

// ---- cells ----

void CCtlReportList::SetCell(int32_t row, int32_t column, const char* text, uint32_t font,
                             uint32_t colour) {
    ListCell* cell = Cell(row, column);
    if (cell == nullptr) {
        return;
    }
    // A null text marks the cell as having none, so Render and FindItem skip it; an empty string
    // still counts as text.
    cell->hasText = text != nullptr;
    cell->text = text != nullptr ? text : "";
    cell->font = font;
    cell->colour = colour;
}

void CCtlReportList::SetItemText(int32_t row, int32_t column, const char* text, uint32_t font,
                                 uint32_t colour) {
    if (m_columns.empty()) {
        RaiseError(kListCtrlSource, 0, "Ctl2D::CCtlReportList::SetItemText", "m_pcolumn==Null");
    }
    // Colour 0 stands for the column's own colour, so a cell cannot be given the value 0 through
    // this method; SetCell and SetCellColor store it as passed.
    if (colour == 0 && column >= 0 && static_cast<std::size_t>(column) < m_columns.size()) {
        colour = m_columns[static_cast<std::size_t>(column)].colour;
    }
    SetCell(row, column, text, font, colour);
}

// A cell shows either a picture or an animation through these setters, so setting the picture
// drops the animation, and SetCellAnimation does the reverse.
void CCtlReportList::SetCellValue(int32_t row, int32_t column, uint32_t picture) {
    if (ListCell* cell = Cell(row, column)) {
        cell->picture = picture;
        delete cell->animation;
        cell->animation = nullptr;
    }
}

void CCtlReportList::SetCellColor(int32_t row, int32_t column, uint32_t colour) {
    if (ListCell* cell = Cell(row, column)) {
        cell->colour = colour;
    }
}

uint32_t CCtlReportList::GetCellColor(int32_t row, int32_t column) const {
    const ListCell* cell = Cell(row, column);
    return cell != nullptr ? cell->colour : 0;
}

uint32_t CCtlReportList::GetCellFont(int32_t row, int32_t column) const {
    const ListCell* cell = Cell(row, column);
    return cell != nullptr ? cell->font : 0;
}

void CCtlReportList::SetCellFontHandle(int32_t row, int32_t column, uint32_t font) {
    if (ListCell* cell = Cell(row, column)) {
        cell->font = font;
    }
}

void CCtlReportList::SetCellFlag(int32_t row, int32_t column, uint8_t flag) {
    if (ListCell* cell = Cell(row, column)) {
        cell->flag = flag;
    }
}

uint8_t CCtlReportList::GetCellFlag(int32_t row, int32_t column) const {
    const ListCell* cell = Cell(row, column);
    return cell != nullptr ? cell->flag : 0;
}

// Only turns bold on; false changes nothing. The new font is built from the list's height and
// italic setting with an empty face, so the cell's former font is not kept. The weight of 700 also
// stays in the list for fonts made later by DefineColumn.
void CCtlReportList::SetCellBold(int32_t row, int32_t column, bool bold) {
    ListCell* cell = Cell(row, column);
    if (!bold || cell == nullptr) {
        return;
    }
    m_fontWeight = 700;
    cell->font = Font("", m_fontHeight, 700, m_fontItalic);
}

// A cell without text gives an empty string and true; only a missing cell gives false, and then
// out is unchanged.
bool CCtlReportList::GetCellText(int32_t row, int32_t column, std::string& out) const {
    const ListCell* cell = Cell(row, column);
    if (cell == nullptr) {
        return false;
    }
    out = cell->hasText ? cell->text : std::string();
    return true;
}

void CCtlReportList::SetCellAnimation(int32_t row, int32_t column, const char* name) {
    ListCell* cell = Cell(row, column);
    if (cell == nullptr || name == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    // The old picture and label go before the new one is made, so the cell is left with neither if
    // the label cannot be created.
    cell->picture = 0;
    delete cell->animation;
    cell->animation = nullptr;
    // The left edge is the sum of the widths before the column: with the item left at 10 and
    // widths 50 and 80, column 2 starts at 140.
    int32_t x = m_itemRect.left;
    for (int32_t c = 0; c < column && static_cast<std::size_t>(c) < m_columns.size(); ++c) {
        x += static_cast<int32_t>(m_columns[static_cast<std::size_t>(c)].width);
    }
    const uint32_t width = static_cast<std::size_t>(column) < m_columns.size()
                               ? m_columns[static_cast<std::size_t>(column)].width
                               : 0;
    // The rectangle uses the top of the list whatever the row is, because Render moves the label
    // to its row's top before each draw.
    const RECT rect{x, m_itemRect.top, x + static_cast<int32_t>(width),
                    m_itemRect.top + static_cast<int32_t>(m_rowHeight)};
    auto label = std::make_unique<CCtlLabel>();
    if (label->Create(name, &rect, nullptr, -1)) {
        cell->animation = label.release();
    }
}

// ---- selection ----

void CCtlReportList::PressSelect(ListRow* row) {
    if (m_multiSelect) {
        row->selected = !row->selected;
        return;
    }
    for (auto& r : m_rows) {
        r->selected = false;
    }
    row->selected = true;
}

// In a single-select list an index without a row clears the selection; in a multi-select list it
// changes no row.
void CCtlReportList::SelectItem(int32_t row) {
    ListRow* r = Row(row);
    if (m_multiSelect) {
        if (r != nullptr) {
            r->selected = !r->selected;
        }
    } else {
        for (auto& each : m_rows) {
            each->selected = false;
        }
        if (r != nullptr) {
            r->selected = true;
        }
    }
    ScrollTo(row);
}

void CCtlReportList::ClearSelection() {
    for (auto& r : m_rows) {
        r->selected = false;
    }
}

int32_t CCtlReportList::GetSelectedItem() const {
    int32_t index = 0;
    for (const auto& r : m_rows) {
        if (r->selected) {
            return index;
        }
        ++index;
    }
    return -1;
}

// The value in row is both the start and the result, and the search begins just after it. Start
// with -1: with rows 1 and 4 selected, calls give 1, then 4, then false with 4 left in place.
bool CCtlReportList::GetNextSelectedItem(int32_t* row) const {
    if (row == nullptr) {
        return false;
    }
    int32_t index = 0;
    for (const auto& r : m_rows) {
        if (index > *row && r->selected) {
            *row = index;
            return true;
        }
        ++index;
    }
    return false;
}

int32_t CCtlReportList::GetSelectedCount() const {
    return static_cast<int32_t>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const auto& r) { return r->selected; }));
}

// ---- scrolling and geometry ----

void CCtlReportList::ScrollToRow(int32_t row) {
    const int64_t count = RowCount();
    int64_t barPos = 0;
    // The row becomes the top one if a full page follows it; otherwise the last page is shown.
    // With 20 rows and 8 visible, row 5 goes to the top, while row 15 gives a top row of 12. A row
    // past the end makes the difference negative, which is large as unsigned, so it takes the
    // first branch and OnFrame corrects it later.
    if (static_cast<uint32_t>(static_cast<int32_t>(count - row)) >= m_visibleRows) {
        m_topRow = row;
        barPos = row;
    } else {
        barPos = count - m_visibleRows;
        m_topRow = static_cast<int32_t>(std::max<int64_t>(0, barPos));
    }
    if (m_scrollBar != nullptr) {
        m_scrollBar->SetPos(static_cast<int32_t>(std::clamp<int64_t>(barPos, INT32_MIN, INT32_MAX)));
    }
}

// The largest position is the top row of the last full page: 20 rows with 8 visible give 0 to 12.
// A list that fits its page gets the range 0 to 0.
void CCtlReportList::UpdateScrollRange() {
    if (m_scrollBar == nullptr) {
        return;
    }
    const int64_t top = std::max<int64_t>(0, int64_t{RowCount()} - m_visibleRows);
    m_scrollBar->SetRange(0, static_cast<int32_t>(std::min<int64_t>(top, INT32_MAX)));
}

void CCtlReportList::OnFrame() {
    CCtlListCtrl::OnFrame();
    // Checked once a frame, not on each delete: a list emptied and refilled by one handler
    // keeps its place.
    const int64_t last = std::max<int64_t>(0, int64_t{RowCount()} - m_visibleRows);
    // Example: with 8 visible rows and a top row of 12, cutting the list to 10 rows makes the last
    // top row 2.
    if (m_topRow <= last) {
        return;
    }
    m_topRow = static_cast<int32_t>(last);
    if (m_scrollBar != nullptr) {
        m_scrollBar->SetPos(m_topRow);
        if (m_scrollBar->m_min != m_scrollBar->m_max) {
            return; // the bar reports the new top row in its own frame
        }
    }
    // A bar without a range reports nothing.
    m_scrolled.Fire2(Self(), static_cast<uintptr_t>(m_topRow));
}

// Counts whole rows only, so a height of 100 with rows of 16 gives 6, and an inverted rectangle
// gives 0. The bar's page and range are not refreshed here.
void CCtlReportList::SetItemRect(const RECT& rect) {
    m_itemRect = rect;
    if (m_rowHeight != 0) {
        m_visibleRows = static_cast<uint32_t>(std::max(0, rect.bottom - rect.top)) / m_rowHeight;
    }
}

void CCtlReportList::SetRowHeight(uint32_t height) {
    // A height of 0 would divide by zero: it reads as 1.
    m_rowHeight = height == 0 ? 1 : height;
    m_visibleRows =
        static_cast<uint32_t>(std::max(0, m_itemRect.bottom - m_itemRect.top)) / m_rowHeight;
}

// From this call on, Render stops using the plain fill for selected rows, even if no picture was
// found and the handle is 0.
void CCtlReportList::SetHighlightPicture(const char* name) {
    m_hasHighlight = true;
    m_highlight = 0;
    if (g_pUIPicMgr != nullptr && name != nullptr) {
        m_highlight = g_pUIPicMgr->GetPicture((GetCurrentUIFolder() + name).c_str());
    }
}

// ---- columns ----

bool CCtlReportList::DefineColumns(uint32_t count) {
    // A non-empty column table is the sign that columns are defined; the first definition stays.
    if (!m_columns.empty()) {
        return false;
    }
    m_columnCount = count;
    m_columns.assign(count, ListColumn{});
    return true;
}

// A width can be set once, with 0 meaning not yet set. Setting it also resets the column's font to
// 0 and its colour to the default, so any style must be given afterwards.
bool CCtlReportList::SetColumnWidth(int32_t column, uint32_t width) {
    if (column < 0 || static_cast<std::size_t>(column) >= m_columns.size()) {
        return false;
    }
    ListColumn& c = m_columns[static_cast<std::size_t>(column)];
    if (c.width != 0) {
        return false;
    }
    c = ListColumn{0, 0xFF000000u, width};
    return true;
}

void CCtlReportList::DefineColumn(const plat::XmlNode& columns) {
    const std::string* countText = columns.Attribute("count");
    // The code after each RaiseError relies on it not returning: the next step dereferences this
    // pointer.
    if (countText == nullptr) {
        RaiseError(kListCtrlSource, 0, kReportListDefineColumn,
                   "xml error at count must be specified");
    }
    uint32_t count = 0;
    // Every column needs its own child node: a count beyond them is a bad value (and never
    // sizes a table from the layout alone).
    if (!ParseUnsigned(*countText, count) || count == 0 || count > columns.children.size()) {
        RaiseError(kListCtrlSource, 0, kReportListDefineColumn, "xml error at count=\"%s\"",
                   countText->substr(0, 64).c_str());
    }
    if (!DefineColumns(count)) {
        return; // one table per list: a second Columns element is ignored
    }
    // Column i is read from child i, so a child that is not a Column element leaves its column at
    // the defaults, with width 0.
    for (uint32_t i = 0; i < count; ++i) {
        const plat::XmlNode& child = columns.children[i];
        if (!child.IsElement() || child.name != "Column") {
            continue;
        }
        const std::string* width = child.Attribute("width");
        if (width == nullptr) {
            RaiseError(kListCtrlSource, 0, kReportListDefineColumn,
                       "xml error at width must be specified");
        }
        ListColumn column;
        if (!ParseUnsigned(*width, column.width)) {
            RaiseError(kListCtrlSource, 0, kReportListDefineColumn, "xml error at width=\"%s\"",
                       width->substr(0, 64).c_str());
        }
        // Read as hexadecimal, with or without a 0x prefix. If no digit can be read, the default
        // colour stays.
        if (const std::string* colour = child.Attribute("color")) {
            char* end = nullptr;
            const unsigned long v = std::strtoul(colour->c_str(), &end, 16);
            if (end != colour->c_str()) {
                column.colour = static_cast<uint32_t>(v);
            }
        }
        // The face starts empty for each column, but height, weight and italic are kept in the
        // list and carry over to later columns until an attribute changes them. The weight is only
        // ever raised here, so a bold column also makes those after it bold.
        std::string face;
        if (const std::string* f = child.Attribute("font")) {
            face = *f;
        }
        if (const std::string* v = child.Attribute("fontheight")) {
            uint32_t h = 0;
            if (!ParseUnsigned(*v, h) || h > 1024) {
                RaiseError(kListCtrlSource, 0, kReportListDefineColumn,
                           "xml error at fontheight=\"%s\"", v->substr(0, 64).c_str());
            }
            m_fontHeight = static_cast<int32_t>(h);
        }
        if (const std::string* v = child.Attribute("bold")) {
            bool bold = false;
            if (!ParseBool(*v, bold)) {
                RaiseError(kListCtrlSource, 0, kReportListDefineColumn, "xml error at bold=\"%s\"",
                           v->substr(0, 64).c_str());
            }
            if (bold) {
                m_fontWeight = 700;
            }
        }
        if (const std::string* v = child.Attribute("italic")) {
            if (!ParseBool(*v, m_fontItalic)) {
                RaiseError(kListCtrlSource, 0, kReportListDefineColumn,
                           "xml error at italic=\"%s\"", v->substr(0, 64).c_str());
            }
        }
        // The font is requested once all attributes are read, since each of them shapes the
        // handle.
        column.font = Font(face.c_str(), m_fontHeight, m_fontWeight, m_fontItalic);
        m_columns[i] = column;
    }
}

// ---- creation, input, drawing ----

bool CCtlReportList::Create(const char* picture, const RECT* rect, CCtlBase* parent,
                            const plat::XmlNode* element) {
    if (!SetRect(picture, rect)) {
        return false;
    }
    if (element != nullptr) {
        for (const plat::XmlNode& child : element->children) {
            if (!child.IsElement()) {
                continue;
            }
            if (child.name == "ScrollBar") {
                // A second ScrollBar child makes CreateScrollBar fail, and with it the whole
                // Create.
                if (!CreateScrollBar(child)) {
                    return false;
                }
            } else if (child.name == "Columns") {
                DefineColumn(child);
            }
        }
    }
    if (m_scrollBar != nullptr) {
        // The page is at least 1, even when no whole row fits in the rectangle.
        m_scrollBar->m_page = m_visibleRows == 0 ? 1 : static_cast<int32_t>(std::min<uint32_t>(m_visibleRows, INT32_MAX));
        UpdateScrollRange();
        m_scrollBar->ChangeList().Append(MakeMemberDelegate(this, &CCtlReportList::OnBarChanged));
    }
    return SetBackground(picture, parent);
}

// The position travels as an unsigned word and is cast through the signed type to keep its sign.
// The top row is stored before the event fires, so handlers already see the new one.
void CCtlReportList::OnBarChanged(uintptr_t, uintptr_t position) {
    m_topRow = static_cast<int32_t>(static_cast<intptr_t>(position));
    m_scrolled.Fire2(Self(), static_cast<uintptr_t>(static_cast<intptr_t>(m_topRow)));
}

// Only the low 16 bits of each coordinate count, and all four edges belong to the rectangle. With
// an item top of 20, rows of 16 and top row 3, y = 55 gives 35 / 16 = 2, so row 5. The result may
// lie past the last row; callers check it through Row.
int32_t CCtlReportList::RowAt(int32_t x, int32_t y) {
    const int32_t ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
    if (ux < m_itemRect.left || ux > m_itemRect.right || uy < m_itemRect.top ||
        uy > m_itemRect.bottom) {
        return -1;
    }
    const int64_t row = (uy - m_itemRect.top) / static_cast<int64_t>(std::max<uint32_t>(m_rowHeight, 1)) + m_topRow;
    return static_cast<int32_t>(std::clamp<int64_t>(row, INT32_MIN, INT32_MAX));
}

bool CCtlReportList::OnInput(const InputEvent& record) {
    // The word packs x in its low 16 bits and y above them. HitTest gets the screen point, while
    // the item rectangle is compared with the local one.
    float lx = static_cast<float>(record.b & 0xFFFF), ly = static_cast<float>(record.b >> 16);
    const float sx = lx, sy = ly;
    ScreenToLocal(&lx, &ly);
    const bool inside = HitTest(sx, sy) && lx >= static_cast<float>(m_itemRect.left) &&
                        lx <= static_cast<float>(m_itemRect.right) &&
                        ly >= static_cast<float>(m_itemRect.top) &&
                        ly <= static_cast<float>(m_itemRect.bottom);
    // Runs before the early return so that hover handling also hears of the pointer being outside.
    OnHover(record, inside);
    if (!inside || !TestCapture()) {
        return false;
    }
    const int32_t index = RowAt(static_cast<int32_t>(lx), static_cast<int32_t>(ly));
    ListRow* row = Row(index);
    if (row == nullptr) {
        // Empty space below the last row still consumes the input.
        return true;
    }
    const uintptr_t value = static_cast<uintptr_t>(static_cast<intptr_t>(index));
    switch (record.type) {
    case INPUT_LBUTTON_DOWN:
        PressSelect(row);
        m_pressed.Fire2(Self(), value);
        break;
    case INPUT_RBUTTON_DOWN:
        m_rightPressed.Fire2(Self(), value);
        // The right-press handler may have changed the rows, so the pointer is used again only if
        // the same row still sits at this index. The pressed event fires in either case.
        if (Row(index) == row) {
            PressSelect(row);
        }
        m_pressed.Fire2(Self(), value);
        break;
    case INPUT_MOUSE_MOVE:
        // Hover selection fires no event, unlike a press.
        if (m_hoverSelect) {
            PressSelect(row);
        }
        break;
    case INPUT_LBUTTON_DBLCLK:
        if (m_doubleClick) {
            PressSelect(row);
            m_doubleClicked.Fire2(Self(), value);
        }
        break;
    default:
        break;
    }
    return true;
}

bool CCtlReportList::Render(CUINode* parent) {
    if (!CCtlBase::Render(parent)) {
        return false;
    }
    auto it = m_rows.begin();
    // Steps over the rows scrolled off the top; if there are fewer of them, nothing more is drawn.
    for (int32_t skip = 0; skip < m_topRow && it != m_rows.end(); ++skip) {
        ++it;
    }
    // Row height and column widths are capped before the cast, since a layout may give values that
    // would turn negative as signed numbers.
    const int32_t rowHeight = static_cast<int32_t>(std::min<uint32_t>(m_rowHeight, 0x7FFF));
    for (uint32_t i = 0; i < m_visibleRows && it != m_rows.end(); ++i, ++it) {
        ListRow& row = **it;
        const int32_t top = m_itemRect.top + static_cast<int32_t>(i) * rowHeight;
        const RECT rowRect{m_itemRect.left, top, m_itemRect.right, top + rowHeight};
        // Drawn before the cells so that the highlight lies behind their contents.
        if (row.selected) {
            if (m_hasHighlight) {
                DrawPicture(static_cast<float>(rowRect.left), static_cast<float>(top), m_highlight,
                            nullptr, 0xFFFFFFFFu);
            } else {
                FillRect(rowRect, 0xFF0000C8u);
            }
        }
        int32_t x = m_itemRect.left;
        // Takes the smaller count, because rows made before the columns were defined have fewer
        // cells than the list has columns.
        const std::size_t columns = std::min<std::size_t>(m_columnCount, row.cells.size());
        for (std::size_t c = 0; c < columns; ++c) {
            const int32_t width = c < m_columns.size()
                                      ? static_cast<int32_t>(std::min<uint32_t>(m_columns[c].width, 0x7FFF))
                                      : 0;
            ListCell& cell = *row.cells[c];
            if (cell.animation != nullptr) {
                cell.animation->Update();
                // Only the vertical place follows scrolling; the horizontal one was fixed by
                // SetCellAnimation.
                cell.animation->m_y = static_cast<float>(top);
                cell.animation->Render(this);
            }
            if (cell.picture != 0) {
                const RECT src{0, 0, width, rowHeight};
                DrawPicture(static_cast<float>(x), static_cast<float>(top), cell.picture, &src,
                            0xFFFFFFFFu);
            }
            if (cell.hasText) {
                // The two extra bits are added for every cell, whatever the list's text format
                // holds.
                DrawText(cell.font, cell.text.c_str(), -1, RECT{x, top, x + width, top + rowHeight},
                         m_textFormat | 4u | 32u, cell.colour);
            }
            x += width;
        }
    }
    return true;
}

} // namespace Ctl2D
