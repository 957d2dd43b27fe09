// The tab control: binds the check boxes "<name>Check<i>" and the windows
// "<name>Window<i>" of its screen on its first frame and shows the page of the checked
// tab only. It draws nothing of its own.
#pragma once

#include <cstdint>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtl3StateButton;

class CCtlTab : public CCtlStatic {
public:
    static constexpr int32_t kMaxTabs = 20;

    bool Create(const RECT* rect, CCtlBase* parent);
    void Initialize();
    bool SelectTab(int32_t index);
    // The lowest checked tab, kMaxTabs when none is.
    int32_t GetCheckedTab() const;
    void HideAllPages();
    void ClearTabs();
    void OnTabNotify(uintptr_t code, uintptr_t sender, uintptr_t value);

    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;

    CCtlBase* m_pages[kMaxTabs] = {};
    bool m_initialized = false;
    int32_t m_tabCount = 0;
    CCtl3StateButton* m_tabs[kMaxTabs] = {};
};

} // namespace Ctl2D
