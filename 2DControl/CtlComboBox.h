// The drop-down picker: a label showing the chosen text over a report list of rows. A press
// opens the list (upwards) with a short scale; a row click, or a second press on the box,
// takes the row 100 ms later; the selection list fires only when the row changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"

namespace plat {
struct XmlNode;
}

namespace Ctl2D {

class CCtlReportList;
class CEftScale;

class CCtlComboBox : public CCtlLabel {
public:
    static constexpr uint32_t kPickDelay = 100;
    static constexpr uint32_t kOpenTime = 300;

    CCtlComboBox() = default;
    ~CCtlComboBox() override = default;

    // The element needs a "ListBox" child, the drop-down list.
    bool Create(const char* picture, const RECT* rect, CCtlBase* parent,
                const plat::XmlNode* element);
    bool CreateSubControls(const plat::XmlNode* element, CCtlBase* owner);
    bool CreateListBox(const plat::XmlNode* element, const plat::XmlNode* parentElement,
                       CCtlBase* owner);

    // Rows added before the list exists wait and are moved into it when it is built.
    int32_t AddString(const char* text);
    // AddString, then the row's data (screens keep record ids there); -1 for a null text.
    int32_t AddItem(const char* text, int32_t data);
    void SetRowData(int32_t row, int32_t data);
    void SetRowColour(int32_t row, uint32_t colour);
    void SetRowFont(int32_t row, uint32_t font);
    // The list's row-click notification: the pick follows kPickDelay ms later.
    virtual void OnListPick(uintptr_t, uintptr_t);

    CCtlReportList* GetList() const { return m_list; }
    const std::string& GetChosenText() const { return m_chosen; }
    int32_t GetChosenRow() const { return m_chosenRow; }
    bool IsOpen() const { return m_open; }
    // Fired with (this box, row, row) when the chosen row changes.
    CDelegateList& SelectionList() { return m_selectionList; }

    int32_t GetType() override { return CTL_COMBOBOX; }
    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;

    bool m_opensUpward = true;
    bool m_hoverLight = true;

private:
    struct PendingRow {
        std::string text;
        int32_t data = 0;
        uint32_t colour = 0;
        uint32_t font = 0;
        uint8_t marks = 0; // kHas* bits
    };
    static constexpr uint8_t kHasText = 1, kHasData = 2, kHasColour = 4, kHasFont = 8;

    void Toggle();
    void OnOpened(uintptr_t);
    void OnClosed(uintptr_t);
    void ReleaseListCapture();
    PendingRow* Pending(int32_t row);

    CCtlReportList* m_list = nullptr; // a child: the tree owns it
    std::string m_chosen;
    bool m_open = false;
    RECT m_placement{0, 0, 0, 0};
    uint32_t m_pickTime = 0;
    uint32_t m_openTime = 0;
    int32_t m_chosenRow = 0;
    bool m_closeDone = false;
    bool m_inputReady = true;
    bool m_closeNow = false;
    std::vector<PendingRow> m_pending;
    CEftScale* m_scale = nullptr; // on the list; the latest opening or closing
    CDelegateList m_selectionList;
};

} // namespace Ctl2D
