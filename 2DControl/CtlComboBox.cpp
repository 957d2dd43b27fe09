/*
 * Runs a drop-down chooser: a label showing the chosen text, with a child report list that scales
 * open and shut below or above it. Rows added before the list exists wait in m_pending and move
 * into it when the XML element builds it. Input and the list's pick delegate mostly set flags and
 * times; OnFrame turns these into visibility, capture and the final choice. While a scale runs,
 * m_inputReady blocks input until the effect's finish delegate sets it again.
 */
#include "2DControl/CtlComboBox.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlListCtrl.h"
#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "platform/xml/Xml.h"
#include "system/FrameClock.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

namespace Ctl2D {

namespace {

constexpr const char* kComboBoxSource = "CtlComboBox";

// An unsigned decimal attribute; false when it is not one.
bool ReadUnsigned(const std::string& value, uint32_t& out) {
    const char* text = value.c_str();
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    // strtoull accepts a sign and would wrap "-5" to a huge number, so the first character must be
    // a digit.
    if (*text < '0' || *text > '9') {
        return false;
    }
    // strtoull sets errno on overflow but doesn't clear it on success, so an old ERANGE would
    // reject a good value.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    if (*end != '\0' || errno == ERANGE || v > 0xFFFFFFFFull) {
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

// A missing or malformed attribute counts as 0, and large values are capped: 70000 becomes 32767,
// which keeps the later rectangle sums small.
int32_t Size(const std::string* value) {
    uint32_t v = 0;
    return value != nullptr && ReadUnsigned(*value, v)
               ? static_cast<int32_t>(std::min<uint32_t>(v, 0x7FFFu))
               : 0;
}

} // namespace

bool CCtlComboBox::Create(const char* picture, const RECT* rect, CCtlBase* parent,
                          const plat::XmlNode* element) {
    // The position and size must be set before the sub-controls are built, because CreateListBox
    // places the list from m_placement.
    if (!SetRect(picture, rect)) {
        return false;
    }
    m_placement = RECT{static_cast<int32_t>(m_x), static_cast<int32_t>(m_y),
                       static_cast<int32_t>(m_x) + Width(), static_cast<int32_t>(m_y) + Height()};
    if (!CreateSubControls(element, this)) {
        return false;
    }
    // m_list can't be null here: CreateSubControls succeeds only when the list exists.
    m_list->m_pressed.Append(MakeMemberDelegate(this, &CCtlComboBox::OnListPick));
    m_list->SetVisible(false);
    m_list->m_hoverSelect = m_hoverLight;
    return CCtlLabel::Create(picture, rect, parent, -1);
}

// A second ListBox child makes creation fail, because CreateListBox refuses an element once m_list
// is set.
bool CCtlComboBox::CreateSubControls(const plat::XmlNode* element, CCtlBase* owner) {
    bool met = false;
    if (element != nullptr) {
        for (const plat::XmlNode& child : element->children) {
            if (child.IsElement() && child.name == "ListBox") {
                met = true;
                if (!CreateListBox(&child, element, owner)) {
                    return false;
                }
            }
        }
    }
    if (!met) {
        RaiseError(kComboBoxSource, 0, "Ctl2D::CCtlComboBox::CreateSubControls",
                   "xml error: ListBox must be specified");
    }
    // With both elements null this builds nothing; it just reports whether the list exists.
    return CreateListBox(nullptr, nullptr, owner);
}

bool CCtlComboBox::CreateListBox(const plat::XmlNode* element, const plat::XmlNode* parentElement,
                                 CCtlBase* owner) {
    if (m_list != nullptr) {
        return element == nullptr && parentElement == nullptr;
    }
    if (element == nullptr) {
        return false;
    }
    const std::string* background = element->Attribute("background");
    int32_t w = Size(element->Attribute("w"));
    int32_t h = Size(element->Attribute("h"));
    // The background picture gives the size only when both attributes are absent. With w alone, h
    // stays 0.
    if (element->Attribute("w") == nullptr && element->Attribute("h") == nullptr &&
        background != nullptr && g_pUIPicMgr != nullptr) {
        uint32_t pw = 0, ph = 0;
        g_pUIPicMgr->GetPictureSize((GetCurrentUIFolder() + *background).c_str(), &pw, &ph);
        w = static_cast<int32_t>(std::min<uint32_t>(pw, 0x7FFFu));
        h = static_cast<int32_t>(std::min<uint32_t>(ph, 0x7FFFu));
    }
    auto* list = new CCtlReportList;
    list->SetRowHeight(20);
    if (const std::string* height = element->Attribute("height")) {
        uint32_t v = 0;
        if (!ReadUnsigned(*height, v)) {
            // The list has no owner yet, so it is freed before the error is raised.
            delete list;
            constexpr std::size_t kShownValue = 256;
            // The quoted value is cut to at most 256 bytes without splitting a two-byte GBK
            // character.
            const std::string shown = height->substr(0, plat::GbkPrefixLength(*height, kShownValue));
            RaiseError(kComboBoxSource, 0, "Ctl2D::CCtlComboBox::CreateListBox",
                       "xml error at height=\"%s\"", shown.c_str());
        }
        list->SetRowHeight(v); // 0 reads as 1
    }
    if (const std::string* hover = element->Attribute("hoverpic")) {
        list->SetHighlightPicture(hover->c_str());
    }
    // The list starts one unit below the label: a label bottom of 120 gives a list top of 121.
    // OnFrame replaces this position once the list is open.
    const RECT rect{m_placement.left, m_placement.bottom + 1, m_placement.left + w,
                    m_placement.bottom + 1 + h};
    // The rightmost 16 units stay free of items, so a width of 120 leaves a column of 104; max
    // stops narrow lists from going negative.
    list->SetItemRect(RECT{0, 2, std::max(0, w - 16), h + 2});
    list->DefineColumns(1);
    list->SetColumnWidth(0, static_cast<uint32_t>(std::max(0, w - 16)));
    // Every waiting row moves over, those AddString made without marks included.
    for (const PendingRow& p : m_pending) {
        const int32_t row = list->AddItemStyled(p.text.c_str());
        // The marks tell a value that was set from one left at its default, so a row given data 0
        // still passes it on.
        if (p.marks & kHasData) {
            list->SetItemData(row, p.data);
        }
        if (p.marks & kHasColour) {
            list->SetCellColor(row, 0, p.colour);
        }
        if (p.marks & kHasFont) {
            list->SetCellFontHandle(row, 0, p.font);
        }
    }
    m_pending.clear();
    m_list = list;
    if (!list->Create(background != nullptr ? background->c_str() : nullptr, &rect, owner,
                      element)) {
        // A failed list is deleted here only if it has no parent; one already attached is left to
        // its parent.
        if (list->GetParent() == nullptr) {
            delete list;
        }
        m_list = nullptr;
        return false;
    }
    return true;
}

// Returns the row number, or -1 for null text. Before the list exists, the number is the place in
// m_pending, which the setters accept too.
int32_t CCtlComboBox::AddString(const char* text) {
    if (text == nullptr) {
        return -1;
    }
    if (m_list != nullptr) {
        const int32_t row = m_list->AddItemStyled(text);
        m_list->UpdateScrollRange();
        return row;
    }
    PendingRow row;
    row.text = text;
    row.marks = kHasText;
    m_pending.push_back(std::move(row));
    return static_cast<int32_t>(m_pending.size()) - 1;
}

int32_t CCtlComboBox::AddItem(const char* text, int32_t data) {
    const int32_t row = AddString(text);
    if (row >= 0) {
        SetRowData(row, data);
    }
    return row;
}

CCtlComboBox::PendingRow* CCtlComboBox::Pending(int32_t row) {
    return row >= 0 && row < static_cast<int32_t>(m_pending.size())
               ? &m_pending[static_cast<std::size_t>(row)]
               : nullptr;
}

void CCtlComboBox::SetRowData(int32_t row, int32_t data) {
    if (m_list != nullptr) {
        m_list->SetItemData(row, data);
    } else if (PendingRow* p = Pending(row)) {
        p->data = data;
        p->marks |= kHasData;
    }
}

void CCtlComboBox::SetRowColour(int32_t row, uint32_t colour) {
    if (m_list != nullptr) {
        m_list->SetCellColor(row, 0, colour);
    } else if (PendingRow* p = Pending(row)) {
        p->colour = colour;
        p->marks |= kHasColour;
    }
}

void CCtlComboBox::SetRowFont(int32_t row, uint32_t font) {
    if (m_list != nullptr) {
        m_list->SetCellFontHandle(row, 0, font);
    } else if (PendingRow* p = Pending(row)) {
        p->font = font;
        p->marks |= kHasFont;
    }
}

// Only notes the time. OnFrame takes the choice once kPickDelay has passed, and another pick
// restarts the wait.
void CCtlComboBox::OnListPick(uintptr_t, uintptr_t) {
    m_pickTime = FrameTime();
}

void CCtlComboBox::OnOpened(uintptr_t) {
    m_inputReady = true;
}

void CCtlComboBox::OnClosed(uintptr_t) {
    // The list stays visible while it shrinks; this flag lets the next OnFrame hide it.
    m_closeDone = true;
    m_inputReady = true;
}

// Starts the opening or closing scale and flips m_open at once, so m_open names the state being
// moved to, not the one on screen.
void CCtlComboBox::Toggle() {
    if (m_list == nullptr) {
        return;
    }
    // One scale at a time: a finished one stays on the node and keeps reporting.
    if (m_scale != nullptr) {
        // The effect is detached before deletion so that the list doesn't keep a dangling pointer.
        m_list->RemoveEffect(m_scale);
        delete m_scale;
        m_scale = nullptr;
    }
    ScaleParams params;
    params.node = m_list;
    params.elapse = 50;
    params.period = kOpenTime;
    params.backward = false;
    params.limit = 1;
    params.running = true;
    params.startTime = m_list->m_clock;
    params.startX = params.endX = 1;
    params.centreX = 0;
    params.centreY = m_opensUpward ? 60.0f : 0.0f;
    if (m_open) {
        params.startY = 1;
        params.endY = 0;
    } else {
        params.startY = 0;
        params.endY = 1;
        m_openTime = FrameTime();
    }
    m_scale = new CEftScale(params);
    if (m_open) {
        m_scale->FinishList().Append(MakeMemberDelegate(this, &CCtlComboBox::OnClosed));
    } else {
        m_scale->FinishList().Append(MakeMemberDelegate(this, &CCtlComboBox::OnOpened));
    }
    m_inputReady = false;
    m_open = !m_open;
}

// Capture held by another control is left alone.
void CCtlComboBox::ReleaseListCapture() {
    if (CtlCapture::control == m_list) {
        CtlCapture::held = false;
        CtlCapture::control = nullptr;
    }
}

bool CCtlComboBox::OnInput(const InputEvent& record) {
    if (!m_inputReady) {
        return false;
    }
    // The low 16 bits are x and the high 16 are y: 0x00640032 means x 50, y 100.
    const float x = static_cast<float>(record.b & 0xFFFF), y = static_cast<float>(record.b >> 16);
    const bool hit = HitTest(x, y);
    OnHover(record, hit);
    if (hit) {
        if (CtlCapture::held && CtlCapture::control != this) {
            if (CtlCapture::control == m_list && m_list != nullptr &&
                record.type == INPUT_LBUTTON_DOWN) {
                // Pressing the label while the list holds the capture counts as a pick of the
                // currently selected row, so the list closes after the delay.
                m_pickTime = FrameTime();
                ReleaseListCapture();
                return true;
            }
            return false;
        }
        if (!CtlCapture::held) {
            TestCapture();
        }
        if (record.type == INPUT_LBUTTON_DOWN && m_list != nullptr) {
            // The list is brought back to the last confirmed row before it opens, whatever was
            // selected in it since.
            m_list->ScrollToRow(m_chosenRow);
            m_list->SelectItem(m_chosenRow);
            Toggle();
        }
        return true;
    }
    // A press outside both label and list closes it with the scale and sets no pick time, so this
    // press chooses nothing.
    if (m_list != nullptr && CtlCapture::control == m_list && !m_list->HitTest(x, y) &&
        record.type == INPUT_LBUTTON_DOWN) {
        Toggle();
        ReleaseListCapture();
        return true;
    }
    return false;
}

void CCtlComboBox::OnFrame() {
    UpdateTip();
    if (m_list == nullptr) {
        return;
    }
    const uint32_t now = FrameTime();
    if (m_open) {
        // Position and capture are renewed on each open frame, so a release in OnInput lasts only
        // while m_open is false. The position is relative to the label: a label 20 high puts the
        // list at y 20, and a list 100 high opening upward sits at -100.
        m_list->m_x = 0;
        m_list->m_y = m_opensUpward ? -static_cast<float>(m_list->Height())
                                    : static_cast<float>(Height());
        m_list->SetVisible(true);
        SetCaptureControl(m_list);
        CtlCapture::held = true;
    } else if (m_closeDone || m_closeNow) {
        m_list->SetVisible(false);
        ReleaseListCapture();
        m_closeNow = false;
    }
    m_closeDone = false;
    // Zero means no pick is waiting. Unsigned subtraction survives a clock wrap: 5 minus
    // 0xFFFFFFFB is 10.
    if (m_pickTime != 0 && now - m_pickTime > kPickDelay) {
        m_open = false;
        // This close skips the scale; the list is hidden on the next frame, since the visibility
        // step above has already run.
        m_closeNow = true;
        m_pickTime = 0;
        const int32_t row = m_list->GetSelectedItem();
        std::string text;
        if (m_list->GetCellText(row, 0, text)) {
            m_chosen = text;
            SetText(m_chosen.c_str());
            // Picking the same row again refreshes the text but fires nothing. The new row is
            // stored before firing, so handlers already find it in place.
            if (row != m_chosenRow) {
                m_chosenRow = row;
                // Cast to IControl* before the integer conversion, because a base's address can
                // differ from this and handlers get only the number.
                const auto self = reinterpret_cast<uintptr_t>(static_cast<IControl*>(this));
                m_selectionList.Fire(self, static_cast<uintptr_t>(row),
                                     static_cast<uintptr_t>(row));
            }
        }
        if (row >= 0) {
            m_list->ScrollToRow(row);
        }
    }
    // The background is released from its stopped state once the opening time has passed;
    // m_openTime stays 0 until the first opening.
    if (m_openTime != 0 && now - m_openTime > kOpenTime && m_background != nullptr) {
        m_background->SetStopped(false);
    }
}

} // namespace Ctl2D
