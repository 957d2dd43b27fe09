/*
 * Keeps a list of text rows, cut to the width of the first column, and scrolls and draws them by
 * pixel offset. Text comes in through AddLine; AddWrapped measures and cuts it, and AppendRow
 * stores each piece with the expression hits that fall in it. Rows own those hits as raw pointers,
 * so removing a row has to go through ReleaseHits. The scroll bar hands its position back through
 * OnBarChanged into m_topOffset, from which RowAtY and Render find their rows. Columns need
 * defining before text is added, since rows are not cut again later.
 */
#include "2DControl/CtlTextList.h"

#include <algorithm>
#include <memory>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "2DControl/CtlScrollBar.h"
#include "ZorUIMgr.h"
#include "data/ChatMgr.h"
#include "data/WordFilter.h"
#include "platform/text/Gbk.h"
#include "platform/xml/Xml.h"
#include "system/FontMgr.h"
#include "system/FrameClock.h"
#include "system/ZorException.h"

namespace Ctl2D {

namespace {

constexpr const char* kTextListSource = ".\\2DControl\\CtlTextList";
constexpr const char* kTextListDefineColumn = "Ctl2D::CCtlTextList::DefineColumn";

// Ends in RaiseError and so must not return: ReadBool has no return after calling it. The quoted
// value is shortened to a prefix of at most 256 bytes, so a long attribute cannot swell the
// message.
[[noreturn]] void BadValue(const char* attribute, const std::string& value) {
    constexpr std::size_t kShownValue = 256;
    const std::string shown = value.substr(0, plat::GbkPrefixLength(value, kShownValue));
    RaiseError(kTextListSource, 0, kTextListDefineColumn, "xml error at %s=\"%s\"", attribute,
               shown.c_str());
}

uint32_t ReadUnsigned(const plat::XmlNode& node, const char* attribute, uint32_t fallback,
                      bool required) {
    const std::string* value = node.Attribute(attribute);
    if (value == nullptr) {
        if (required) {
            RaiseError(kTextListSource, 0, kTextListDefineColumn,
                       "xml error at %s must be specified", attribute);
        }
        return fallback;
    }
    const char* text = value->c_str();
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    // strtoull itself would accept a sign and turn "-1" into a huge number, so the first character
    // after the blanks must be a digit. This also rejects an empty value.
    if (*text < '0' || *text > '9') {
        BadValue(attribute, *value);
    }
    // strtoull sets errno only on failure; an old ERANGE left here would reject a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    // Three ways to fail: text after the number as in "12px", more than 64 bits, or a value such
    // as 4294967296 that fits 64 bits but not 32.
    if (*end != '\0' || errno == ERANGE || v > 0xFFFFFFFFull) {
        BadValue(attribute, *value);
    }
    return static_cast<uint32_t>(v);
}

bool ReadBool(const plat::XmlNode& node, const char* attribute, bool fallback) {
    const std::string* value = node.Attribute(attribute);
    if (value == nullptr) {
        return fallback;
    }
    // Blanks are dropped everywhere and letters lowered, so " True " reads as true. An empty value
    // does not give the fallback; it ends in BadValue.
    std::string lower;
    for (char c : *value) {
        if (c != ' ' && c != '\t') {
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    if (lower == "true" || lower == "1") {
        return true;
    }
    if (lower == "false" || lower == "0") {
        return false;
    }
    BadValue(attribute, *value);
}

// A byte from 0x80 up opens a two-byte character. The second byte may itself be below 0x80, so
// this test holds only for a byte known to start a character.
bool IsLead(unsigned char b) {
    return b >= 0x80;
}

} // namespace

CCtlTextList::CCtlTextList() = default;

CCtlTextList::~CCtlTextList() {
    DeleteAllItems();
}

void CCtlTextList::ReleaseHits(std::vector<CExpressionHit*>& hits) {
    for (CExpressionHit* hit : hits) {
        hit->ReleaseAnim();
        delete hit;
    }
    hits.clear();
}

bool CCtlTextList::DefineColumns(int32_t count) {
    // Columns are set up once: a second call changes nothing and returns false, as does a count of
    // 0 or less.
    if (!m_columns.empty() || count <= 0) {
        return false;
    }
    m_columns.resize(static_cast<std::size_t>(count));
    return true;
}

bool CCtlTextList::SetColumnWidth(int32_t column, int32_t width) {
    if (column < 0 || column >= static_cast<int32_t>(m_columns.size())) {
        return false;
    }
    m_columns[static_cast<std::size_t>(column)].width = width;
    return true;
}

void CCtlTextList::SetColumnColour(int32_t column, uint32_t colour) {
    if (column >= 0 && column < static_cast<int32_t>(m_columns.size())) {
        m_columns[static_cast<std::size_t>(column)].colour = colour;
    }
}

void CCtlTextList::DefineColumn(const plat::XmlNode& element) {
    const uint32_t count = ReadUnsigned(element, "count", 0, true);
    // A count beyond the children would only make columns nothing defines.
    const std::size_t made = std::min<std::size_t>(count, element.children.size());
    if (made == 0 || !DefineColumns(static_cast<int32_t>(made))) {
        return;
    }
    for (std::size_t i = 0; i < made; ++i) {
        const plat::XmlNode& child = element.children[i];
        if (!child.IsElement() || child.name != "Column") {
            continue;
        }
        // Every column starts from its own defaults.
        Column& column = m_columns[i];
        column.width = static_cast<int32_t>(
            std::min<uint32_t>(ReadUnsigned(child, "width", 0, true), 0x7FFFFFFFu));
        if (const std::string* colour = child.Attribute("color")) {
            column.colour = static_cast<uint32_t>(std::strtoul(colour->c_str(), nullptr, 16));
        }
        const std::string* face = child.Attribute("font");
        const uint32_t height = ReadUnsigned(child, "fontheight", 12, false);
        const int32_t weight = ReadBool(child, "bold", false) ? 700 : 400;
        const bool italic = ReadBool(child, "italic", false);
        if (g_pFontMgr) {
            g_pFontMgr->GetFont(&column.font, face ? face->c_str() : "SimSun", 0,
                                static_cast<int32_t>(std::min<uint32_t>(height, 0x7FFFu)),
                                weight, italic);
        }
    }
}

bool CCtlTextList::CreateScrollBar(const plat::XmlNode* element) {
    const std::string* background = element ? element->Attribute("background") : nullptr;
    const bool withButtons = element == nullptr || element->Attribute("need2bt") == nullptr;
    // The bar sits against the right edge: a width of 200 and a bar of 16 give left 184.
    // std::clamp needs Width() not to be negative.
    const int32_t w = std::clamp(m_barWidth, 0, Width());
    const RECT rect{Width() - w, 0, Width(), Height()};
    // Owned until built: a layout error inside Create throws.
    auto bar = std::make_unique<CCtlScrollBarV>();
    if (!bar->Create(background != nullptr ? background->c_str() : nullptr, &rect, this, element,
                     withButtons)) {
        return false;
    }
    m_scrollBar = bar.release();
    return true;
}

bool CCtlTextList::Create(const char* picture, const RECT* rect, CCtlBase* parent,
                          const plat::XmlNode* element) {
    // The rectangle has to be set first: CreateScrollBar takes the bar's place from Width() and
    // Height().
    if (!SetRect(nullptr, rect)) {
        return false;
    }
    if (element != nullptr) {
        for (const plat::XmlNode& child : element->children) {
            if (!child.IsElement()) {
                continue;
            }
            if (child.name == "ScrollBar" && m_scrollBar == nullptr) {
                if (!CreateScrollBar(&child)) {
                    return false;
                }
            } else if (child.name == "Columns" && m_columns.empty()) {
                DefineColumn(child);
            }
        }
    }
    // A layout without a ScrollBar element still gets a bar, so the code below can use m_scrollBar
    // without a null test.
    if (m_scrollBar == nullptr && !CreateScrollBar(nullptr)) {
        return false;
    }
    if (g_pFontMgr) {
        g_pFontMgr->GetFont(&m_font, "SimSun", 0, 12, 14, false);
    }
    m_itemRect = RECT{0, 0, std::max(0, Width() - m_scrollBar->Width()), Height()};
    m_visibleHeight = m_itemRect.bottom - m_itemRect.top;
    m_scrollBar->m_page = m_visibleHeight == 0 ? 1 : m_visibleHeight;
    m_scrollBar->m_step = 16;
    UpdateScrollRange();
    m_scrollBar->ChangeList().Append(MakeMemberDelegate(this, &CCtlTextList::OnBarChanged));
    if (picture != nullptr && !BuildBackground(picture, -1)) {
        return false;
    }
    if (parent != nullptr) {
        parent->AddChild(this);
    }
    return true;
}

// Font 0 stands for the default font. Failure gives 0, and such text never overflows a column by
// width; only the byte limit in AddWrapped breaks it.
int32_t CCtlTextList::MeasureWidth(uint32_t font, const char* text, int32_t length) const {
    if (g_pFontMgr == nullptr || length <= 0) {
        return 0;
    }
    int32_t w = 0, h = 0;
    const uint32_t handle = font != 0 ? font : g_pFontMgr->GetDefaultFont();
    if (g_pFontMgr->MeasureText(handle, text, length, FONT_SINGLELINE, &w, &h) < 0) {
        return 0;
    }
    return w;
}

int32_t CCtlTextList::AppendRow(std::string text, std::vector<CExpressionHit*> hits,
                                uint32_t font) {
    Row row;
    row.text = std::move(text);
    row.font = font;
    row.colour = m_columns.empty() ? 0xFF000000u : m_columns[0].colour;
    // Has to read hits before the move below empties it. Rows with at least one expression are as
    // high as the expression square, whatever their text.
    row.height = hits.empty() ? m_lineHeight : kExpressionSize;
    row.hits = std::move(hits);
    m_rows.push_back(std::move(row));
    return static_cast<int32_t>(m_rows.size()) - 1;
}

int32_t CCtlTextList::AddLine(const char* text, uint32_t font) {
    return AddWrapped(text, font, m_emoticons);
}

int32_t CCtlTextList::AddLine(const char* text, uint32_t colour, uint32_t flags) {
    const int32_t first = AddWrapped(text, m_font, (flags & kLineExpressions) != 0);
    if (first < 0) {
        return first;
    }
    for (int32_t row = first; row < GetItemCount(); ++row) {
        Row& line = m_rows[static_cast<std::size_t>(row)];
        line.colour = colour;
        if (flags & kLineRainbow) {
            line.flag = 1;
        }
    }
    return first;
}

// Lines are cut one after another from the text. Each takes at least one character or
// expression (an over-wide first item stands alone on its line) and at most
// kMaxLineBytes bytes, cut on a character boundary.
int32_t CCtlTextList::AddWrapped(const char* text, uint32_t font, bool expressions) {
    if (text == nullptr) {
        return -1;
    }
    // The current UI folder is shared, and the expression pictures are built while this one is
    // set; the caller's folder goes back only after the last row is made.
    const std::string savedFolder = GetCurrentUIFolder();
    SetCurrentUIFolder("Expressions\\");

    std::string clean;
    // Hits carry offsets into clean, so the search must run on the stripped text, not on the
    // caller's.
    CWordFilter::StripLineBreaks(clean, text);
    std::vector<CExpressionHit*> found;
    if (expressions) {
        CChatMgr::FindExpressions(clean.c_str(), &found);
    }
    const int32_t columnWidth = m_columns.empty() ? 0 : m_columns[0].width;
    const std::size_t n = clean.size();
    std::size_t next = 0; // the first hit not placed yet
    int32_t first = -1;
    std::size_t start = 0;
    // A do loop, so empty text still makes one empty row and first is valid.
    do {
        std::size_t pos = start;
        int32_t width = 0;
        // The line start counts as following a blank, so a word there has a start too. wordStart
        // marks the current single-byte word and is forgotten at a blank or a two-byte character.
        bool afterBlank = true;
        std::size_t wordStart = std::string::npos;
        bool overflow = false;
        std::size_t itemStart = start, itemEnd = start;
        bool itemIsWide = false; // an expression or a double-byte character
        std::size_t lineHits = next;
        while (pos < n) {
            const unsigned char b = static_cast<unsigned char>(clean[pos]);
            if (b == ' ' || b == '\t') {
                afterBlank = true;
                wordStart = std::string::npos;
            } else if (IsLead(b)) {
                afterBlank = false;
                wordStart = std::string::npos;
            } else if (afterBlank) {
                afterBlank = false;
                wordStart = pos;
            }
            // Hits overlapping one already placed are never shown.
            while (next < found.size() && static_cast<std::size_t>(found[next]->first) < pos) {
                // Say hits cover 2 to 5 and 4 to 6: after the first one pos is 6, so the second
                // starts behind it and is freed here, while found still owns it.
                CExpressionHit* dropped = found[next];
                found.erase(found.begin() + static_cast<std::ptrdiff_t>(next));
                dropped->ReleaseAnim();
                delete dropped;
            }
            itemStart = pos;
            if (next < found.size() && static_cast<std::size_t>(found[next]->first) == pos) {
                itemEnd = static_cast<std::size_t>(found[next]->last) + 1;
                itemIsWide = true;
                width += kExpressionSize;
                ++next;
            } else {
                // A lead byte that is the very last byte of the text counts as a single one, so no
                // second byte is read past the end.
                const std::size_t bytes = IsLead(b) && pos + 1 < n ? 2 : 1;
                itemEnd = pos + bytes;
                itemIsWide = bytes == 2;
                width += MeasureWidth(font, clean.c_str() + pos, static_cast<int32_t>(bytes));
            }
            pos = itemEnd;
            // Tested after the item is added: a line exactly as wide as the column still fits, and
            // itemStart marks the item that went over.
            if (width > columnWidth || pos - start > kMaxLineBytes) {
                overflow = true;
                break;
            }
        }
        std::size_t cut = n;
        if (overflow) {
            // A line may break right before a wide item; in a single-byte word the whole word
            // moves down. With room for 8 equal characters, "hello world" overflows at index 8,
            // wordStart is 6, and the row is "hello ". A word that began the line is cut at the
            // item instead.
            if (itemIsWide) {
                cut = itemStart;
            } else if (wordStart != std::string::npos && wordStart > start) {
                cut = wordStart;
            } else {
                cut = itemStart;
            }
            if (cut == start) {
                cut = itemEnd; // the over-wide first item alone
            }
        }
        // The hits before the cut go with the line; the rest wait for the next lines.
        std::vector<CExpressionHit*> hits;
        std::size_t taken = lineHits;
        while (taken < found.size() && static_cast<std::size_t>(found[taken]->first) < cut) {
            CExpressionHit* hit = found[taken];
            // Offsets become relative to the row's own text, as Render uses them: a hit at 12 to
            // 15 in a line starting at 10 is kept as 2 to 5.
            hit->first -= static_cast<int>(start);
            hit->last -= static_cast<int>(start);
            if (hit->anim != nullptr && hit->anim->GetBackground() == nullptr) {
                const RECT square{0, 0, kExpressionSize, kExpressionSize};
                // The interval must be set before Create, which reads it while building the
                // background. The null parent means no control takes the animation as a child, so
                // OnFrame and Render of this list drive it.
                hit->anim->SetFrameInterval(hit->elapse);
                hit->anim->Create(hit->name.c_str(), &square, nullptr, -1);
            }
            hits.push_back(hit);
            ++taken;
        }
        found.erase(found.begin() + static_cast<std::ptrdiff_t>(lineHits),
                    found.begin() + static_cast<std::ptrdiff_t>(taken));
        // Hits past the cut may already have been walked over; going back to lineHits lets the
        // next line measure and place them again.
        next = lineHits;
        const int32_t row = AppendRow(clean.substr(start, cut - start), std::move(hits),
                                      start == 0 ? font : m_font);
        if (first < 0) {
            first = row;
        }
        if (cut < n) {
            font = m_font; // the rest of the text goes on in the list's font
        }
        start = cut;
    } while (start < n);
    ReleaseHits(found);

    // The range must grow before SetPos, which takes the new maximum to bring the last row into
    // view.
    UpdateScrollRange();
    if (m_scrollBar != nullptr) {
        m_scrollBar->SetPos(m_scrollBar->m_max); // marks it changed: followed next frame
    }
    SetCurrentUIFolder(savedFolder);
    return first;
}

int32_t CCtlTextList::GetTotalHeight() const {
    int32_t total = 0;
    for (const Row& row : m_rows) {
        total += row.height;
    }
    return total;
}

void CCtlTextList::UpdateScrollRange() {
    if (m_scrollBar != nullptr) {
        // 500 pixels of rows in a 200 pixel window give a range of 0 to 300; rows that all fit
        // give 0 to 0.
        m_scrollBar->SetRange(0, std::max(0, GetTotalHeight() - m_visibleHeight));
    }
}

void CCtlTextList::OnBarChanged(uintptr_t, uintptr_t position) {
    m_topOffset = static_cast<int32_t>(static_cast<intptr_t>(position));
    m_scrolled.Fire2(reinterpret_cast<uintptr_t>(static_cast<IControl*>(this)),
                     static_cast<uintptr_t>(static_cast<intptr_t>(m_topOffset)));
}

void CCtlTextList::ScrollToOffset(int32_t offset) {
    const int32_t total = GetTotalHeight();
    // Stops where the last row reaches the bottom: with 500 pixels of rows and 200 visible, offset
    // 250 stays and 400 becomes 300. A list shorter than the window goes to 0.
    m_topOffset = total - offset >= m_visibleHeight ? offset : std::max(0, total - m_visibleHeight);
    if (m_scrollBar != nullptr) {
        m_scrollBar->SetPos(m_topOffset);
    }
}

int32_t CCtlTextList::RowAtY(int32_t y) const {
    // With rows 16 high, an offset of 20 and y at the top edge, o is 20; the bottoms run 16, 32,
    // so row 1 is hit. Below the last row the result is the row count, which callers must test
    // for.
    const int32_t o = m_topOffset + static_cast<int32_t>(static_cast<uint16_t>(y)) - m_itemRect.top;
    int32_t bottom = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        bottom += m_rows[i].height;
        if (bottom > o) {
            return static_cast<int32_t>(i);
        }
    }
    return static_cast<int32_t>(m_rows.size());
}

bool CCtlTextList::DeleteItem(int32_t row) {
    if (row < 0 || row >= GetItemCount()) {
        return false;
    }
    ReleaseHits(m_rows[static_cast<std::size_t>(row)].hits);
    m_rows.erase(m_rows.begin() + row);
    return true;
}

void CCtlTextList::DeleteAllItems() {
    for (Row& row : m_rows) {
        ReleaseHits(row.hits);
    }
    m_rows.clear();
}

const CCtlTextList::Row* CCtlTextList::GetRow(int32_t row) const {
    // The pointer is good only until rows are added or removed, since m_rows may move its
    // elements.
    return row >= 0 && row < GetItemCount() ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
}

bool CCtlTextList::SetItemData(int32_t row, int32_t data) {
    if (row < 0 || row >= GetItemCount()) {
        return false;
    }
    m_rows[static_cast<std::size_t>(row)].data = data;
    return true;
}

bool CCtlTextList::GetItemData(int32_t row, int32_t* out) const {
    const Row* r = GetRow(row);
    if (r == nullptr || out == nullptr) {
        return false;
    }
    *out = r->data;
    return true;
}

bool CCtlTextList::SetRowSender(int32_t row, const char* sender) {
    if (row < 0 || row >= GetItemCount()) {
        return false;
    }
    const std::string name = sender ? sender : "";
    m_rows[static_cast<std::size_t>(row)].sender =
        name.substr(0, plat::GbkPrefixLength(name, 16));
    return true;
}

void CCtlTextList::SetCellColor(int32_t row, int32_t column, uint32_t colour) {
    if (column == 0 && row >= 0 && row < GetItemCount()) {
        m_rows[static_cast<std::size_t>(row)].colour = colour;
    }
}

void CCtlTextList::SetCellFlag(int32_t row, int32_t column, uint8_t flag) {
    if (column == 0 && row >= 0 && row < GetItemCount()) {
        m_rows[static_cast<std::size_t>(row)].flag = flag;
    }
}

uint8_t CCtlTextList::GetCellFlag(int32_t row, int32_t column) const {
    const Row* r = GetRow(row);
    return r != nullptr && column == 0 ? r->flag : 0;
}

int32_t CCtlTextList::GetSelectedRow() const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].selected) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t CCtlTextList::RainbowColour(uint32_t t) {
    t %= kRainbowCycle;
    // Six ramps of 255 steps, each moving one channel: a t of 300 gives k 1 and v 45, so red has
    // fallen to 210 while green is full.
    const uint32_t k = t / 255, v = t % 255;
    uint32_t r = 0, g = 0, b = 0;
    switch (k) {
    case 0: r = 255, g = v; break;
    case 1: r = 255 - v, g = 255; break;
    case 2: g = 255, b = v; break;
    case 3: g = 255 - v, b = 255; break;
    case 4: r = v, b = 255; break;
    default: r = 255, b = 255 - v; break;
    }
    return 0xFF000000u | r << 16 | g << 8 | b;
}

bool CCtlTextList::OnInput(const InputEvent& record) {
    // The base class fires the key and wheel lists; its result is not used, because the list
    // decides by its item area rather than the whole control.
    CCtlStatic::OnInput(record);
    float x = static_cast<float>(record.b & 0xFFFF);
    float y = static_cast<float>(record.b >> 16);
    ScreenToLocal(&x, &y);
    const bool inside = x >= static_cast<float>(m_itemRect.left) &&
                        x <= static_cast<float>(m_itemRect.right) &&
                        y >= static_cast<float>(m_itemRect.top) &&
                        y <= static_cast<float>(m_itemRect.bottom);
    OnHover(record, inside);
    // The right button may come up anywhere: a capture left raised would keep every other
    // control from the mouse.
    if (record.type == INPUT_RBUTTON_UP && m_holdsRightCapture) {
        // Another control may have taken the capture since the press; its hold must not be
        // dropped.
        if (CtlCapture::control == this) {
            CtlCapture::held = false;
        }
        m_holdsRightCapture = false;
        return inside;
    }
    if (!inside || !TestCapture()) {
        return false;
    }
    const int32_t row = RowAtY(static_cast<int32_t>(y));
    const bool onLine = row < GetItemCount();
    // Indexes m_rows with row, so it may run only when onLine is true: under the last row RowAtY
    // returns the row count.
    auto select = [&] {
        if (m_multiSelect) {
            m_rows[static_cast<std::size_t>(row)].selected =
                !m_rows[static_cast<std::size_t>(row)].selected;
        } else {
            for (Row& r : m_rows) {
                r.selected = false;
            }
            m_rows[static_cast<std::size_t>(row)].selected = true;
        }
    };
    const auto self = reinterpret_cast<uintptr_t>(static_cast<IControl*>(this));
    if (record.type == INPUT_LBUTTON_DOWN && onLine) {
        select();
        m_pressed.Fire2(self, static_cast<uintptr_t>(row));
    } else if (record.type == INPUT_RBUTTON_DOWN && onLine) {
        SetCaptureControl(this);
        CtlCapture::held = true;
        m_holdsRightCapture = true;
        select();
        m_rightPressed.Fire2(self, static_cast<uintptr_t>(row));
    }
    return true;
}

void CCtlTextList::OnFrame() {
    UpdateTip();
    for (Row& row : m_rows) {
        for (CExpressionHit* hit : row.hits) {
            if (hit->anim != nullptr) {
                hit->anim->Update();
            }
        }
    }
}

bool CCtlTextList::Render(CUINode* parent) {
    if (!CCtlBase::Render(parent)) {
        return false;
    }
    const uint32_t rainbow = RainbowColour(FrameTime());
    std::size_t i = 0;
    int32_t bottom = 0;
    for (; i < m_rows.size(); ++i) {
        bottom += m_rows[i].height;
        if (bottom > m_topOffset) {
            break;
        }
    }
    const std::size_t firstShown = i;
    int32_t top = m_itemRect.top;
    // The first row shows only what is left of it: with rows 16 high and an offset of 20, bottom
    // is 32 and its rectangle gets 12 pixels.
    int32_t rectBottom = m_itemRect.top + (bottom - m_topOffset);
    for (; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (i != firstShown) {
            top = rectBottom;
            rectBottom = top + row.height;
        }
        // A row that would cross the lower edge ends the drawing; it is not clipped.
        if (rectBottom > m_itemRect.bottom) {
            break;
        }
        // A row scrolled partly out at the top is left blank but keeps its space. One missing
        // pixel is allowed: of 16, 15 still draws and 14 does not.
        const bool partly = rectBottom - top < row.height - 1;
        if (!partly && !row.text.empty()) {
            const uint32_t colour = row.flag != 0 ? rainbow : row.colour;
            if (row.hits.empty()) {
                DrawText(row.font, row.text.c_str(), -1,
                         RECT{m_itemRect.left, top, m_itemRect.right, top + row.height},
                         FONT_SINGLELINE, colour);
            } else {
                int32_t x = m_itemRect.left;
                std::size_t from = 0;
                auto piece = [&](std::size_t end) {
                    if (end <= from || end > row.text.size()) {
                        return 0;
                    }
                    const int32_t length = static_cast<int32_t>(end - from);
                    const int32_t w = MeasureWidth(row.font, row.text.c_str() + from, length);
                    DrawText(row.font, row.text.c_str() + from, length,
                             RECT{x, top, x + w + 1, top + row.height}, FONT_SINGLELINE, colour);
                    return w;
                };
                for (const CExpressionHit* hit : row.hits) {
                    x += piece(static_cast<std::size_t>(hit->first));
                    if (hit->anim != nullptr) {
                        hit->anim->m_x = static_cast<float>(x);
                        hit->anim->m_y = static_cast<float>(top);
                        hit->anim->Render(this);
                    }
                    // Space is kept even without an animation, to match the width AddWrapped
                    // counted.
                    x += kExpressionSize;
                    from = static_cast<std::size_t>(hit->last) + 1;
                }
                piece(row.text.size());
            }
        }
    }
    return true;
}

} // namespace Ctl2D
